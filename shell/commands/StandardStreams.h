// SPDX-License-Identifier: MIT
// The standard streams of a command that writes its answer to standard
// output, so that an answer that could not be written is never taken
// for one that was.
#pragma once

#include <string_view>

// Puts a placeholder on each of standard input, output and error that is
// closed, so that no file the program opens takes its place; the
// placeholder fails every read or write, as the closed stream would.
void holdClosedStandardStreams();

// Writes `text` to standard output and closes it. Returns ExitSuccess, or
// ExitOutputError after saying on standard error why it could not.
int writeStandardOutput(std::string_view text);
