// SPDX-License-Identifier: MIT
#include "shell/core/EndProcess.h"

#include <cstdio>
#include <cstdlib>

void endProcess(int status, const QString &message)
{
    if (!message.isEmpty())
        std::fprintf(stderr, "coingrab: %s\n", qPrintable(message));
    std::fflush(nullptr);
    std::_Exit(status);
}
