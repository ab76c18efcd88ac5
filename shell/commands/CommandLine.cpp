// SPDX-License-Identifier: MIT
#include "shell/commands/CommandLine.h"

#include "shell/ProgramInfo.h"
#include "shell/core/ShownText.h"

namespace {

// The path stays empty and force false, so nothing parsed before the error is passed on to the
// caller.
CommandLine usageError(const QString &error)
{
    return CommandLine{CommandLine::Action::UsageError, {}, false, error};
}

} // namespace

// One pass collects the options and the action is settled afterwards, so their order is free. A
// wrong argument returns at once, even after --help: "--help --bogus" is a usage error.
// Combinations are judged only after the pass, when all flags are known. With no action flag the
// result is Play.
CommandLine parseCommandLine(const QByteArrayList &arguments)
{
    CommandLine command;
    bool help = false;
    bool version = false;
    bool hashPassword = false;
    bool setPasswords = false;
    bool settingsGiven = false;
    bool optionsEnded = false;
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        // Arguments stay bytes, so a file name that is not valid text still reaches the system
        // unchanged; shownText is applied only where one is quoted in a message.
        const QByteArray &argument = arguments[i];
        // After "--" every argument is an operand, even one that starts
        // with "-", and the program takes none.
        if (optionsEnded) {
            return usageError(QStringLiteral("unexpected argument “%1”").arg(shownText(argument)));
        } else if (argument == "--") {
            // A "--" with nothing after it is accepted and changes nothing.
            optionsEnded = true;
        } else if (argument == "--help" || argument == "-h") {
            help = true;
        } else if (argument == "--version") {
            version = true;
        } else if (argument == "--hash-password") {
            hashPassword = true;
        } else if (argument == "--set-passwords") {
            setPasswords = true;
        } else if (argument == "--force") {
            // Stored straight away, but whether it is allowed is decided at the end, because
            // --set-passwords may come later on the line.
            command.force = true;
        } else if (argument == "--config" || argument.startsWith("--config=")) {
            // A repeated --config is refused rather than letting the last one win, even when both
            // name the same file.
            if (settingsGiven)
                return usageError(QStringLiteral("--config is given more than once"));
            settingsGiven = true;
            if (argument == "--config") {
                // The next argument is the name, whatever it is ("--" too),
                // as getopt takes an option's argument.
                if (++i == arguments.size())
                    return usageError(QStringLiteral("--config needs a file name"));
                // Indexed again with the stepped i: argument still refers to "--config" itself.
                command.settingsPath = arguments[i];
            } else {
                // sizeof includes the closing NUL, so 10 - 1 = 9 bytes are skipped:
                // "--config=a.ini" gives "a.ini", and "--config=" gives an empty name, refused
                // below.
                command.settingsPath = argument.mid(qsizetype(sizeof("--config=") - 1));
            }
            // An empty path must not get through: callers take it to mean that no file was named,
            // and would read or save the user's own file instead.
            if (command.settingsPath.isEmpty())
                return usageError(QStringLiteral("--config needs a file name"));
        } else if (argument.startsWith('-') && argument != "-") {
            // A lone "-" does not come here; it is reported as an unexpected argument, since it is
            // an operand by convention and not an option.
            return usageError(QStringLiteral("unknown option “%1”").arg(shownText(argument)));
        } else {
            return usageError(QStringLiteral("unexpected argument “%1”").arg(shownText(argument)));
        }
    }
    // The order of these tests sets the precedence. Help and version come before the conflict
    // test, so "--help --hash-password --set-passwords" shows the help instead of an error.
    if (help)
        command.action = CommandLine::Action::Help;
    else if (version)
        command.action = CommandLine::Action::Version;
    else if (hashPassword && setPasswords)
        return usageError(QStringLiteral("--hash-password and --set-passwords cannot be given together"));
    else if (hashPassword)
        command.action = CommandLine::Action::HashPassword;
    else if (setPasswords)
        command.action = CommandLine::Action::SetPasswords;
    // Help and Version are left out, so --force beside them is ignored; on its own or with
    // --hash-password it is an error. Usage errors have already returned by this point.
    if (command.force
        && (command.action == CommandLine::Action::Play
            || command.action == CommandLine::Action::HashPassword))
        return usageError(QStringLiteral("--force goes only with --set-passwords"));
    return command;
}

// The option list and the exit statuses are written out by hand here: a change to parseCommandLine
// or to the status values has to be repeated in this text.
QString helpText()
{
    return QStringLiteral("Usage: coingrab [--config FILE]\n"
                          "       coingrab --set-passwords [--config FILE] [--force]\n"
                          "       coingrab --hash-password\n"
                          "\n"
                          "Coin Grab: a small coin-grabbing game behind a password window.\n"
                          "Choose its two passwords, nine capital letters A to Z each, with\n"
                          "  coingrab --set-passwords\n"
                          "\n"
                          "Options:\n"
                          "  --set-passwords  ask for the two passwords, each typed twice (four lines\n"
                          "                   of standard input when it is not a terminal), and save\n"
                          "                   their hashes in the settings file\n"
                          "  --force          let --set-passwords replace a settings file that exists\n"
                          "  --config FILE    the settings file to read, or to save with\n"
                          "                   --set-passwords, instead of\n"
                          "                   $XDG_CONFIG_HOME/coingrab/coingrab.ini\n"
                          "  --hash-password  read a password from standard input and print its hash\n"
                          "                   for the settings; writes no file\n"
                          "  -h, --help       show this help and exit\n"
                          "  --version        show the version and the licence and exit\n"
                          "  --               end the options; no argument may follow, since\n"
                          "                   coingrab takes none\n"
                          "\n"
                          "Exit status:\n"
                          "   0  the game ended (won, or a window was closed), or the command did\n"
                          "      what it was asked\n"
                          "   1  the program could not go on and said why: no display could be\n"
                          "      opened, a window-system operation failed, or there was not enough\n"
                          "      memory to hash or check a password\n"
                          "   2  a usage error; a password that is not nine capital letters, typed\n"
                          "      twice differently, or input that ended early; or a settings file\n"
                          "      that --set-passwords would replace without --force\n"
                          "  74  the output or the settings file could not be written\n"
                          "  78  the settings could not be used\n");
}

// Only %1 is filled in, with the version that startProgram also gives to Qt, so the two cannot
// differ.
QString versionText()
{
    return QStringLiteral("coingrab (Coin Grab) %1\n"
                          "Copyright (C) 2026 The Coin Grab developers\n"
                          "License MIT: <https://opensource.org/licenses/MIT>\n"
                          "This is free software: you are free to change and redistribute it.\n"
                          "There is NO WARRANTY, to the extent permitted by law.\n")
        .arg(QLatin1String(ProgramInfo::Version));
}
