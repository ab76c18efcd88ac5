// coingrab --hash-password: reads one password from standard input and
// prints its hash for the settings file. Writes no file.
#pragma once

// Returns the exit status: 0, or 2 when the password is refused.
int runHashPassword();
