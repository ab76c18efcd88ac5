// SPDX-License-Identifier: MIT
#include "shell/StartUp.h"

#include "game/Form1.h"
#include "gate/Form2.h"
#include "gate/Form3.h"
#include "gate/Settings.h"
#include "shell/ProgramInfo.h"
#include "shell/Windows.h"
#include "shell/commands/CommandLine.h"
#include "shell/commands/HashPasswordCommand.h"
#include "shell/commands/NoDisplay.h"
#include "shell/commands/PasswordsFile.h"
#include "shell/commands/SetPasswordsCommand.h"
#include "shell/commands/StandardStreams.h"
#include "shell/core/EndProcess.h"
#include "shell/core/ExitStatus.h"
#include "shell/core/Failure.h"
#include "shell/core/ShownText.h"
#include "shell/toolkit/Accessibility.h"
#include "shell/toolkit/DrawingThreads.h"
#include "shell/toolkit/FocusIndication.h"
#include "shell/toolkit/Lifecycle.h"
#include "shell/toolkit/Toolkit.h"

#include <QApplication>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <stdexcept>

namespace {

// The display name stays unset: on X11 Qt would append it to every
// window title, and the windows' captions are exactly "Password" and "Form1".
void describeApplication()
{
    QCoreApplication::setApplicationName(QStringLiteral("coingrab"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(ProgramInfo::Version));
    QGuiApplication::setDesktopFileName(QString::fromLatin1(ProgramInfo::DesktopId));
}

// Long enough for the first window to be drawn and shown without the icon's
// rendering in its way; desktops show the desktop file's icon until then.
constexpr int ProgramIconDelayMs = 500;

void setProgramIcon()
{
    QApplication::setWindowIcon(
        Toolkit::loadIcon(QStringLiteral(":/assets/coingrab.svg"), QStringLiteral("the program icon")));
}

// What drawing the first window does not need, done once it is drawn: Qt
// 6.4's drawing threads, and the icon that the desktop wants.
void finishStartingAfter(QWidget *firstWindow)
{
    Toolkit::afterFirstFrame(firstWindow, Toolkit::startDrawingThreads);
    Toolkit::afterFirstFrame(firstWindow, setProgramIcon, 200, ProgramIconDelayMs);
}

// Ends the process with `status` once the windows are gone, without
// destroying the QApplication: with Qt's Wayland platform that can wait for
// ever on its event thread, and nothing of the program is left to do. The
// leak check runs here, where everything of the program's own is gone.
[[noreturn]] void endAfterTheWindows(int status)
{
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
    endProcess(status);
}

// The settings, or the message that says why they cannot be used.
struct SettingsRead {
    std::optional<Settings> settings;
    QString error;
    // Nothing at all is where the settings file was looked for; without a
    // usable home folder it is not known, and this is false.
    bool missing = false;
    QByteArray file; // where it was looked for, when that is known
};

SettingsRead readSettings(const QByteArray &settingsPath)
{
    QByteArray file;
    const auto refused = [&](const QString &error) {
        return SettingsRead{std::nullopt, error, !file.isEmpty() && isMissingFile(file), file};
    };
    try {
        file = findSettingsFile(settingsPath);
        return {loadSettings(file), {}, false, file};
    } catch (const Failure &error) {
        return refused(error.message());
    } catch (const std::exception &error) {
        return refused(
            QStringLiteral("Cannot use the settings: %1.").arg(QString::fromLocal8Bit(error.what())));
    }
}

[[noreturn]] void refuseSettings(const QString &error)
{
    Toolkit::startDrawingThreads();
    setProgramIcon();
    Toolkit::showMessage(nullptr, error);
    Toolkit::EndProgram(ExitSettings);
}

[[noreturn]] void play(const QByteArray &settingsPath, char *programName)
{
    // Started without --config where no settings file is, the program
    // first asks for the two passwords in a window; a file that is there
    // is never replaced, even one that cannot be used. Without a usable
    // home folder it is no first start: the settings' message says why.
    SettingsRead read = readSettings(settingsPath);
    const bool firstStart = settingsPath.isEmpty() && read.missing;
    // Said before the window system is needed, so it is said even without
    // one; on a first start only if it ends without settings.
    if (!read.settings && !firstStart)
        std::fprintf(stderr, "coingrab: %s\n", qPrintable(read.error));

    // Qt sees no argument of ours: a settings file name is not a Qt option.
    int qtArgc = 1;
    char *qtArgv[] = {programName, nullptr};
    Toolkit::drawWithoutThreadPool();
    beginOpeningDisplay(read.settings ? ExitFailure : ExitSettings, firstStart ? read.error : QString());
    QApplication application(qtArgc, qtArgv);
    endOpeningDisplayAtFirstWindow();
    Toolkit::installAccessibility();
    Toolkit::installFocusIndication();
    Toolkit::endWhenAWindowIsDestroyed();
    std::unique_ptr<Form3> choosePasswords;
    std::optional<Windows> windows;
    const auto showPasswordWindow = [&] {
        if (!read.settings)
            refuseSettings(read.error);
        windows.emplace(*read.settings);
        windows->showPasswordWindow();
        Toolkit::workAhead(windows->passwordWindow(), windows->passwordWindow()->preparation());
        Toolkit::workAhead(windows->passwordWindow(), Form1::preparation(windows->passwordWindow()));
    };
    const std::optional<int> ended = Toolkit::runHandler([&] {
        if (!firstStart) {
            showPasswordWindow();
            finishStartingAfter(windows->passwordWindow());
            return;
        }
        const auto saved = [&] {
            read = readSettings(settingsPath);
            if (!read.settings)
                std::fprintf(stderr, "coingrab: %s\n", qPrintable(read.error));
            showPasswordWindow();
        };
        const auto cancelled = [&] {
            // Another program may have saved the file while the window was
            // open, which the message read before it would deny.
            if (!read.file.isEmpty() && !isMissingFile(read.file))
                std::fprintf(stderr,
                             "coingrab: no passwords were chosen here, but the settings file “%s” has "
                             "appeared meanwhile; it is used the next time Coin Grab starts.\n",
                             qPrintable(shownText(read.file)));
            else
                std::fprintf(stderr, "coingrab: %s\n", qPrintable(read.error));
            Toolkit::EndProgram(ExitSettings);
        };
        choosePasswords = std::make_unique<Form3>(saveFirstPasswords, saved, cancelled);
        choosePasswords->show();
        finishStartingAfter(choosePasswords.get());
    });
    const int status = ended ? *ended : application.exec();
    windows.reset();
    choosePasswords.reset();
    endAfterTheWindows(status);
}

} // namespace

int startProgram(int argc, char *argv[])
{
    holdClosedStandardStreams();
    describeApplication();
    QByteArrayList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QByteArray(argv[i]));
    const CommandLine command = parseCommandLine(arguments);
    switch (command.action) {
    case CommandLine::Action::Help:
        return writeStandardOutput(helpText().toStdString());
    case CommandLine::Action::Version:
        return writeStandardOutput(versionText().toStdString());
    case CommandLine::Action::HashPassword:
        return runHashPassword();
    case CommandLine::Action::SetPasswords:
        return runSetPasswords(command.settingsPath, command.force);
    case CommandLine::Action::UsageError:
        std::fprintf(stderr, "coingrab: %s\nTry “coingrab --help”.\n", qPrintable(command.error));
        return ExitUsage;
    case CommandLine::Action::Play:
        break;
    }
    play(command.settingsPath, argv[0]);
}
