#include "StartUp.h"

#include "toolkit/Accessibility.h"
#include "CommandLine.h"
#include "HashPasswordCommand.h"
#include "toolkit/Lifecycle.h"
#include "toolkit/Toolkit.h"
#include "Windows.h"
#include "gate/Form2.h"
#include "gate/Settings.h"
#include "shell/ProgramInfo.h"

#include <QApplication>

#include <cstdio>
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

void setProgramIcon()
{
    QApplication::setWindowIcon(Toolkit::loadIcon(QStringLiteral(":/assets/coingrab.svg"),
                                                QStringLiteral("the program icon")));
}

int play(const QString &settingsPath, char *programName)
{
    std::optional<Settings> settings;
    QString settingsError;
    try {
        settings = loadSettings(findSettingsFile(settingsPath));
    } catch (const SettingsError &error) {
        settingsError = error.message();
    } catch (const std::exception &error) {
        settingsError = QStringLiteral("Cannot use the settings: %1.").arg(QString::fromLocal8Bit(error.what()));
    }
    // Said before the window system is needed, so it is said even without one.
    if (!settings)
        std::fprintf(stderr, "coingrab: %s\n", qPrintable(settingsError));

    // Qt sees no argument of ours: a settings file name is not a Qt option.
    int qtArgc = 1;
    char *qtArgv[] = {programName, nullptr};
    QApplication application(qtArgc, qtArgv);
    Toolkit::installAccessibility();
    std::optional<Windows> windows;
    const std::optional<int> ended = Toolkit::runHandler([&] {
        if (!settings) {
            setProgramIcon();
            Toolkit::showMessage(nullptr, settingsError);
            Toolkit::EndProgram(Toolkit::ExitSettings);
        }
        windows.emplace(*settings);
        windows->showPasswordWindow();
        // The desktop wants the icon; drawing the first window does not.
        Toolkit::afterFirstFrame(windows->passwordWindow(), setProgramIcon);
    });
    return ended ? *ended : application.exec();
}

} // namespace

int startProgram(int argc, char *argv[])
{
    describeApplication();
    QStringList arguments;
    for (int i = 1; i < argc; ++i)
        arguments.append(QString::fromLocal8Bit(argv[i]));
    const CommandLine command = parseCommandLine(arguments);
    switch (command.action) {
    case CommandLine::Action::Help:
        std::fputs(qPrintable(helpText()), stdout);
        return Toolkit::ExitSuccess;
    case CommandLine::Action::Version:
        std::printf("%s (%s) %s\n", qPrintable(QCoreApplication::applicationName()),
                    qPrintable(Toolkit::programTitle()), qPrintable(QCoreApplication::applicationVersion()));
        return Toolkit::ExitSuccess;
    case CommandLine::Action::HashPassword:
        return runHashPassword();
    case CommandLine::Action::UsageError:
        std::fprintf(stderr, "coingrab: %s\nTry “coingrab --help”.\n", qPrintable(command.error));
        return Toolkit::ExitUsage;
    case CommandLine::Action::Play:
        break;
    }
    return play(command.settingsPath, argv[0]);
}
