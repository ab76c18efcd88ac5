// SPDX-License-Identifier: MIT
// coingrab --set-passwords: asks for the two passwords, each typed twice,
// and saves their hashes as the settings file. The program writes no other
// file, and this one only when asked.
#pragma once

#include <QByteArray>

// path: the settings file to save, or empty for the user's own, whose
// missing folders are then made (ExitOutputError when there is no home
// folder for it). An existing file is replaced only when
// `replace` is set. Returns the exit status: ExitSuccess; ExitUsage for a
// refused password, entries that differ, input that ended early or a file
// that is kept; ExitOutOfMemory; or ExitOutputError when it cannot be saved.
int runSetPasswords(const QByteArray &path, bool replace);
