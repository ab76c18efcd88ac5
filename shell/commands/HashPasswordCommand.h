// SPDX-License-Identifier: MIT
// coingrab --hash-password: reads one password from standard input and
// prints its hash for the settings file. Writes no file.
#pragma once

// Returns the exit status: ExitSuccess, ExitUsage when the password is
// refused, ExitOutOfMemory, or ExitOutputError when the hash cannot be written.
int runHashPassword();
