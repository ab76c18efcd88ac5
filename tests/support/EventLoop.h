// SPDX-License-Identifier: MIT
// Runs the application's event loop as the program does, so that a test
// sees how the program ends.
#pragma once

#include <functional>

// Runs QApplication::exec() after starting `start` from inside it, and
// returns its exit status; -1 when it had not ended after `watchdogMs`.
int runUntilProgramEnds(const std::function<void()> &start, int watchdogMs = 10000);
