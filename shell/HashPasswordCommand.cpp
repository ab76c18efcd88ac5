// SPDX-License-Identifier: MIT
#include "shell/HashPasswordCommand.h"

#include "gate/PasswordHash.h"
#include "shell/PasswordInput.h"
#include "shell/StandardStreams.h"
#include "shell/core/ExitStatus.h"

#include <QScopeGuard>

#include <sodium.h>

#include <cstdio>
#include <stdexcept>
#include <string>

int runHashPassword()
{
    std::string password;
    const auto wipe = qScopeGuard([&] { sodium_memzero(password.data(), password.size()); });
    if (readPasswordLine("Password: ", password) != PasswordLine::Read || !isPasswordForm(password)) {
        std::fputs("coingrab: a password must be exactly nine capital letters A to Z; "
                   "nothing was hashed\n",
                   stderr);
        return ExitUsage;
    }
    std::string hash;
    try {
        hash = PasswordHash::make(password).text();
    } catch (const std::exception &error) {
        std::fprintf(stderr, "coingrab: %s\n", error.what());
        return ExitOutOfMemory;
    }
    return writeStandardOutput(hash + '\n');
}
