// SPDX-License-Identifier: MIT
#include "shell/SetPasswordsCommand.h"

#include "gate/PasswordHash.h"
#include "gate/Settings.h"
#include "shell/PasswordInput.h"
#include "shell/SaveFile.h"
#include "shell/core/ExitStatus.h"
#include "shell/core/Failure.h"
#include "shell/core/ShownText.h"

#include <QScopeGuard>

#include <sodium.h>

#include <cstdio>
#include <stdexcept>
#include <string>

namespace {

// One password, typed twice, as its hash; a Failure when it is refused
// or cannot be hashed.
std::string askForPassword(const QString &which)
{
    const QString prompt = QStringLiteral("%1 password: ").arg(which);
    const QString again = QStringLiteral("%1 password again: ").arg(which);
    std::string password;
    std::string confirmation;
    // Both strings are wiped however the function is left, including when refuse or the hashing
    // throws.
    const auto wipe = qScopeGuard([&] {
        sodium_memzero(password.data(), password.size());
        sodium_memzero(confirmation.data(), confirmation.size());
    });
    // Throws, so the checks below need no return: each line is reached only when the earlier ones
    // passed.
    const auto refuse = [](const QString &problem) {
        throw Failure(ExitUsage, problem + QStringLiteral("; nothing was saved"));
    };
    // Lower case for use inside a sentence: "First" gives "the first password must be ...".
    const QString name = which.toLower();
    const PasswordLine read = readPasswordLine(qPrintable(prompt), password);
    if (read == PasswordLine::Ended)
        refuse(QStringLiteral("the input ended before the %1 password").arg(name));
    if (read == PasswordLine::TooLong || !isPasswordForm(password))
        refuse(QStringLiteral("the %1 password must be exactly nine capital letters A to Z").arg(name));
    if (readPasswordLine(qPrintable(again), confirmation) == PasswordLine::Ended)
        refuse(QStringLiteral("the input ended before the %1 password was typed again").arg(name));
    // Only the first entry is checked for its form; equality with it then covers the second.
    if (confirmation != password)
        refuse(QStringLiteral("the %1 password was typed differently the second time").arg(name));
    // Turned into a Failure so that runSetPasswords handles it like a refusal: one message and one
    // exit status.
    try {
        return PasswordHash::make(password).text();
    } catch (const std::exception &error) {
        throw Failure(ExitOutOfMemory, QString::fromLocal8Bit(error.what()));
    }
}

} // namespace

// An empty path means the user's own settings file. Only then are missing folders made; a folder
// in a path named with --config has to exist already. Both hashes are ready before saveFile is
// called, so a refusal of the second password leaves the disk as it was.
int runSetPasswords(const QByteArray &path, bool replace)
{
    const bool ownFile = path.isEmpty();
    const Existing existing = replace ? Existing::Replace : Existing::Keep;
    QByteArray target = path;
    // Kept apart from the try below, which would return the Failure's own status. Here that is
    // ExitSettings, which stands for settings that cannot be read, whereas this command failed to
    // write.
    try {
        if (ownFile)
            target = userSettingsPath();
    } catch (const Failure &error) {
        // No home folder: a file that cannot be saved.
        std::fprintf(stderr, "coingrab: %s Nothing was saved.\n", qPrintable(error.message()));
        return ExitOutputError;
    }
    try {
        // Said before anything is typed; saving checks again.
        checkSave(target, existing, ownFile);
        const std::string first = askForPassword(QStringLiteral("First"));
        const std::string second = askForPassword(QStringLiteral("Second"));
        // The two keys stand before any [section], where the settings reader expects them, and
        // must keep the names it looks for.
        const QByteArray content = "# Coin Grab's two accepted passwords, as argon2id hashes,\n"
                                   "# saved by coingrab --set-passwords.\n"
                                   "Password1 = "
            + QByteArray::fromStdString(first) + "\nPassword2 = " + QByteArray::fromStdString(second) + "\n";
        saveFile(target, content, existing, ownFile);
    } catch (const Failure &error) {
        std::fprintf(stderr, "coingrab: %s\n", qPrintable(error.message()));
        // The status comes with the Failure: ExitUsage for a refused password or an existing file,
        // ExitOutputError for a failed save, ExitOutOfMemory for a failed hash.
        return error.status();
    }
    // Goes to standard error like the other messages here, so this function itself writes nothing
    // to standard output.
    std::fprintf(stderr, "coingrab: the two passwords are saved in “%s”.\n", qPrintable(shownText(target)));
    return ExitSuccess;
}
