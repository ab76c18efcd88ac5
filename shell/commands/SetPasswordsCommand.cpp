// SPDX-License-Identifier: MIT
#include "shell/commands/SetPasswordsCommand.h"

#include "gate/ChosenPasswords.h"
#include "gate/PasswordHash.h"
#include "gate/Settings.h"
#include "shell/commands/PasswordInput.h"
#include "shell/commands/PasswordsFile.h"
#include "shell/commands/SaveFile.h"
#include "shell/core/ExitStatus.h"
#include "shell/core/Failure.h"
#include "shell/core/ShownText.h"

#include <QScopeGuard>

#include <sodium.h>

#include <cstdio>
#include <optional>
#include <string>

namespace {

// One password, typed twice, as its hash; a Failure when it is refused
// or cannot be hashed.
PasswordHash askForPassword(ChosenPassword which)
{
    const QString title = which == ChosenPassword::First ? QStringLiteral("First") : QStringLiteral("Second");
    const QString prompt = QStringLiteral("%1 password: ").arg(title);
    const QString again = QStringLiteral("%1 password again: ").arg(title);
    std::string password;
    std::string confirmation;
    const auto wipe = qScopeGuard([&] {
        sodium_memzero(password.data(), password.size());
        sodium_memzero(confirmation.data(), confirmation.size());
    });
    const auto refuseIf = [](const std::optional<QString> &problem) {
        if (problem)
            throw Failure(ExitUsage, *problem + QStringLiteral("; nothing was saved"));
    };
    const QString name = title.toLower();
    // A line too long to be read whole is cut at far more than nine letters.
    if (readPasswordLine(qPrintable(prompt), password) == PasswordLine::Ended)
        refuseIf(QStringLiteral("the input ended before the %1 password").arg(name));
    refuseIf(refuseChosenPassword(which, password));
    if (readPasswordLine(qPrintable(again), confirmation) == PasswordLine::Ended)
        refuseIf(QStringLiteral("the input ended before the %1 password was typed again").arg(name));
    refuseIf(refuseRepetition(which, password, confirmation));
    return hashChosenPassword(password);
}

} // namespace

int runSetPasswords(const QByteArray &path, bool replace)
{
    const bool ownFile = path.isEmpty();
    const Existing existing = replace ? Existing::Replace : Existing::Keep;
    QByteArray target = path;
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
        const PasswordHash first = askForPassword(ChosenPassword::First);
        const PasswordHash second = askForPassword(ChosenPassword::Second);
        savePasswords(target, first, second, existing, ownFile);
    } catch (const Failure &error) {
        std::fprintf(stderr, "coingrab: %s\n", qPrintable(error.message()));
        return error.status();
    }
    std::fprintf(stderr, "coingrab: the two passwords are saved in “%s”.\n", qPrintable(shownText(target)));
    return ExitSuccess;
}
