// SPDX-License-Identifier: MIT
#include "shell/commands/HashPasswordCommand.h"

#include "gate/PasswordHash.h"
#include "shell/commands/PasswordInput.h"
#include "shell/commands/PasswordsFile.h"
#include "shell/commands/StandardStreams.h"
#include "shell/core/ExitStatus.h"
#include "shell/core/Failure.h"

#include <QScopeGuard>

#include <sodium.h>

#include <cstdio>
#include <string>

// Reads one password, checks its form, hashes it and prints the hash with a line end. A step that
// fails returns its own exit status before anything reaches standard output.
int runHashPassword()
{
    std::string password;
    // Runs on every return below, so a refused password is wiped too; the capture by reference
    // makes it take the string's size at that moment, not the empty one here.
    const auto wipe = qScopeGuard([&] { sodium_memzero(password.data(), password.size()); });
    if (readPasswordLine("Password: ", password) != PasswordLine::Read || !isPasswordForm(password)) {
        std::fputs("coingrab: a password must be exactly nine capital letters A to Z; "
                   "nothing was hashed\n",
                   stderr);
        return ExitUsage;
    }
    std::string hash;
    try {
        hash = hashChosenPassword(password).text();
    } catch (const Failure &failure) {
        std::fprintf(stderr, "coingrab: %s\n", qPrintable(failure.message()));
        return failure.status();
    }
    return writeStandardOutput(hash + '\n');
}
