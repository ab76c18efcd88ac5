// SPDX-License-Identifier: MIT
// The program's exit statuses, one table for every path; the README, the
// manual page and --help list them. Qt Core only, like everything in
// shell/core/, so that the commands and the settings need no widgets.
#pragma once

enum ExitStatus : int {
    ExitSuccess = 0,
    // The program could not go on and said why: no display could be
    // opened, or a window-system operation failed.
    ExitFailure = 1,
    // Not enough memory to hash or check a password: a failure like the
    // others, told apart by its message.
    ExitOutOfMemory = 1,
    // A usage error, or a password or a file that a command refused.
    ExitUsage = 2,
    ExitOutputError = 74, // EX_IOERR: the output or a file could not be written
    ExitSettings = 78, // EX_CONFIG: the settings could not be used
};
