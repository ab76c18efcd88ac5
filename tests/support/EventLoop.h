// SPDX-License-Identifier: MIT
// Runs the application's event loop as the program does, so that a test
// sees how the program ends.
#pragma once

#include "shell/toolkit/Lifecycle.h"

#include <functional>
#include <vector>

// Runs QApplication::exec() after starting `start` from inside it, and
// returns its exit status; -1 when it had not ended after `watchdogMs`.
int runUntilProgramEnds(const std::function<void()> &start, int watchdogMs = 10000);

// Does at once the work that the program does ahead of time
// (Toolkit::workAhead): each step until it is done.
void doWorkAhead(const std::vector<Toolkit::WorkStep> &steps);
