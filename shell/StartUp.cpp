// SPDX-License-Identifier: MIT
#include "shell/StartUp.h"

#include "gate/Form2.h"
#include "gate/Settings.h"
#include "shell/CommandLine.h"
#include "shell/HashPasswordCommand.h"
#include "shell/NoDisplay.h"
#include "shell/ProgramInfo.h"
#include "shell/SetPasswordsCommand.h"
#include "shell/StandardStreams.h"
#include "shell/Windows.h"
#include "shell/toolkit/Accessibility.h"
#include "shell/toolkit/DrawingThreads.h"
#include "shell/toolkit/Lifecycle.h"
#include "shell/toolkit/Toolkit.h"

#include <QApplication>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/lsan_interface.h>
#endif

#include <cstdio>
#include <cstdlib>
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

// Ends the process with `status` once the windows are gone, without
// destroying the QApplication: with Qt's Wayland platform that can wait for
// ever on its event thread, and nothing of the program is left to do.
[[noreturn]] void endProcess(int status)
{
    std::fflush(nullptr);
#if defined(__SANITIZE_ADDRESS__)
    __lsan_do_leak_check();
#endif
    std::_Exit(status);
}

[[noreturn]] void play(const QByteArray &settingsPath, char *programName)
{
    std::optional<Settings> settings;
    QString settingsError;
    try {
        settings = loadSettings(findSettingsFile(settingsPath));
    } catch (const Failure &error) {
        settingsError = error.message();
    } catch (const std::exception &error) {
        settingsError
            = QStringLiteral("Cannot use the settings: %1.").arg(QString::fromLocal8Bit(error.what()));
    }
    // Said before the window system is needed, so it is said even without one.
    if (!settings)
        std::fprintf(stderr, "coingrab: %s\n", qPrintable(settingsError));

    // Qt sees no argument of ours: a settings file name is not a Qt option.
    int qtArgc = 1;
    char *qtArgv[] = {programName, nullptr};
    Toolkit::drawWithoutThreadPool();
    beginOpeningDisplay(settings ? ExitFailure : ExitSettings);
    QApplication application(qtArgc, qtArgv);
    endOpeningDisplayAtFirstWindow();
    Toolkit::installAccessibility();
    std::optional<Windows> windows;
    const std::optional<int> ended = Toolkit::runHandler([&] {
        Toolkit::startDrawingThreads();
        if (!settings) {
            setProgramIcon();
            Toolkit::showMessage(nullptr, settingsError);
            Toolkit::EndProgram(ExitSettings);
        }
        windows.emplace(*settings);
        windows->showPasswordWindow();
        // The desktop wants the icon; drawing the first window does not.
        Toolkit::afterFirstFrame(windows->passwordWindow(), setProgramIcon, 200, ProgramIconDelayMs);
    });
    const int status = ended ? *ended : application.exec();
    windows.reset();
    endProcess(status);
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
        return writeStandardOutput(QStringLiteral("%1 (%2) %3\n")
                                       .arg(QCoreApplication::applicationName(), Toolkit::programTitle(),
                                            QCoreApplication::applicationVersion())
                                       .toStdString());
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
