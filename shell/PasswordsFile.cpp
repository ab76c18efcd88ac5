// SPDX-License-Identifier: MIT
#include "shell/PasswordsFile.h"

#include "shell/core/ExitStatus.h"
#include "shell/core/Failure.h"

#include <QByteArray>

#include <exception>

PasswordHash hashChosenPassword(std::string_view password)
{
    try {
        return PasswordHash::make(password);
    } catch (const std::exception &error) {
        throw Failure(ExitOutOfMemory, QString::fromLocal8Bit(error.what()));
    }
}

void savePasswords(const QByteArray &path, const PasswordHash &first, const PasswordHash &second,
                   Existing existing, bool makeFolders)
{
    const QByteArray content = "# Coin Grab's two accepted passwords, as argon2id hashes.\n"
                               "# Choose new ones with: coingrab --set-passwords --force\n"
                               "Password1 = "
        + QByteArray::fromStdString(first.text())
        + "\nPassword2 = " + QByteArray::fromStdString(second.text()) + "\n";
    saveFile(path, content, existing, makeFolders);
}
