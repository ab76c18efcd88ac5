// SPDX-License-Identifier: MIT
#include "shell/commands/PasswordsFile.h"

#include "gate/Settings.h"
#include "shell/core/ExitStatus.h"
#include "shell/core/Failure.h"
#include "shell/core/ShownText.h"

#include <QByteArray>

#include <exception>

// Turns chosen passwords into hashes and writes two of them as the text of a settings file,
// through saveFile. Errors travel as Failure, with an exit status for the command line, until
// saveFirstPasswords turns them into plain text for its window. A standard exception while hashing
// counts as out of memory.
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

std::optional<QString> saveFirstPasswords(std::string_view first, std::string_view second)
{
    try {
        const QByteArray target = userSettingsPath();
        try {
            // Both hashes are made before savePasswords is entered, so one that fails leaves no
            // file or folder behind. With Existing::Keep, a file found at the target comes back as
            // ExitUsage.
            savePasswords(target, hashChosenPassword(first), hashChosenPassword(second), Existing::Keep,
                          true);
        } catch (const Failure &error) {
            // There was none when the window opened: never replaced, and
            // no advice of the command line's.
            if (error.status() == ExitUsage)
                return QStringLiteral("the settings file “%1” has been made meanwhile; nothing was saved")
                    .arg(shownText(target));
            // Leaves for the outer handler, which returns the message unchanged.
            throw;
        }
    } catch (const Failure &error) {
        return error.message();
    }
    return std::nullopt;
}
