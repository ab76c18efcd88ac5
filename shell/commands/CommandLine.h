// SPDX-License-Identifier: MIT
// The command line, read before any window system is needed.
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QString>

struct CommandLine {
    enum class Action { Play, Help, Version, HashPassword, SetPasswords, UsageError };

    Action action = Action::Play;
    QByteArray settingsPath; // the bytes given, as the system takes them; empty: the user's own file
    bool force = false; // --set-passwords may replace a file
    QString error; // what is wrong, for UsageError, as a message may show it
};

// arguments: as the program was given them, without its name.
CommandLine parseCommandLine(const QByteArrayList &arguments);

QString helpText();
// What --version prints: the name and version, the copyright and the licence.
QString versionText();
