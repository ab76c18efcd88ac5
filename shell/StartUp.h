// SPDX-License-Identifier: MIT
#pragma once

// The whole program: reads the command line and the settings, shows the
// password window and runs until the program ends. Returns the exit status.
int startProgram(int argc, char *argv[]);
