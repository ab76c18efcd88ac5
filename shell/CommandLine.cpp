#include "CommandLine.h"

namespace {

CommandLine usageError(const QString &error)
{
    return CommandLine{CommandLine::Action::UsageError, {}, error};
}

} // namespace

CommandLine parseCommandLine(const QStringList &arguments)
{
    CommandLine command;
    bool help = false;
    bool version = false;
    bool hashPassword = false;
    bool settingsGiven = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        const QString &argument = arguments[i];
        if (argument == u"--help" || argument == u"-h") {
            help = true;
        } else if (argument == u"--version") {
            version = true;
        } else if (argument == u"--hash-password") {
            hashPassword = true;
        } else if (argument == u"--config" || argument.startsWith(u"--config=")) {
            if (settingsGiven)
                return usageError(QStringLiteral("--config is given more than once"));
            settingsGiven = true;
            if (argument == u"--config") {
                if (++i == arguments.size())
                    return usageError(QStringLiteral("--config needs a file name"));
                command.settingsPath = arguments[i];
            } else {
                command.settingsPath = argument.mid(qsizetype(sizeof("--config=") - 1));
            }
            if (command.settingsPath.isEmpty())
                return usageError(QStringLiteral("--config needs a file name"));
        } else if (argument.startsWith(u'-') && argument != u"-") {
            return usageError(QStringLiteral("unknown option “%1”").arg(argument));
        } else {
            return usageError(QStringLiteral("unexpected argument “%1”").arg(argument));
        }
    }
    if (help)
        command.action = CommandLine::Action::Help;
    else if (version)
        command.action = CommandLine::Action::Version;
    else if (hashPassword)
        command.action = CommandLine::Action::HashPassword;
    return command;
}

QString helpText()
{
    return QStringLiteral(
        "Usage: coingrab [--config FILE]\n"
        "       coingrab --hash-password\n"
        "\n"
        "Coin Grab: a small coin-grabbing game behind a password window.\n"
        "\n"
        "Options:\n"
        "  --config FILE    read the password settings from FILE instead of\n"
        "                   $XDG_CONFIG_HOME/coingrab/coingrab.ini\n"
        "  --hash-password  read a password (nine capital letters A to Z) from\n"
        "                   standard input and print its hash for the settings\n"
        "  -h, --help       show this help and exit\n"
        "  --version        show the version and exit\n"
        "\n"
        "Exit status: 0 when the game ends normally, 1 after a failure of the\n"
        "window system, 2 for a usage error or a refused password, 78 when\n"
        "the settings cannot be used.\n");
}
