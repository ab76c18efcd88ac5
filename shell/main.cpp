// SPDX-License-Identifier: MIT
#include "shell/StartUp.h"

// Hands the command line to startProgram and returns its exit status.
int main(int argc, char *argv[])
{
    return startProgram(argc, argv);
}
