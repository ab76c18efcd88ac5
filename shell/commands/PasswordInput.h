// SPDX-License-Identifier: MIT
// Reading a password from standard input, as --hash-password and
// --set-passwords do. Needs no window system.
#pragma once

#include <string>

enum class PasswordLine {
    Read, // a line, maybe without its line end at the end of the input
    TooLong, // longer than any password could be; the rest is not read
    Ended, // the input ended before anything was read
};

// Reads the next line of standard input into `line`, without its line
// end. At a terminal, `prompt` is shown on standard error and what is
// typed is not shown. As readpassphrase does: a suspend (Ctrl-Z) gives
// the terminal back as it was; on resuming, echo is off again and the read
// starts over with a fresh prompt, what was typed before discarded.
PasswordLine readPasswordLine(const char *prompt, std::string &line);
