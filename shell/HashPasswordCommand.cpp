#include "HashPasswordCommand.h"

#include "PasswordInput.h"
#include "StandardStreams.h"
#include "gate/PasswordHash.h"
#include "toolkit/Lifecycle.h"

#include <sodium.h>

#include <cstdio>
#include <stdexcept>
#include <string>

int runHashPassword()
{
    std::string password;
    const bool accepted = readPasswordLine("Password: ", password) == PasswordLine::Read
        && isPasswordForm(password);
    std::string hash;
    try {
        if (accepted)
            hash = PasswordHash::make(password).text();
    } catch (const std::exception &error) {
        sodium_memzero(password.data(), password.size());
        std::fprintf(stderr, "coingrab: %s\n", error.what());
        return Toolkit::ExitOutOfMemory;
    }
    sodium_memzero(password.data(), password.size());
    if (!accepted) {
        std::fputs("coingrab: a password must be exactly nine capital letters A to Z; "
                   "nothing was hashed\n",
                   stderr);
        return Toolkit::ExitUsage;
    }
    return writeStandardOutput(hash + '\n');
}
