// SPDX-License-Identifier: MIT
// The command line, read before any window system is needed.
#pragma once

#include <QString>
#include <QStringList>

struct CommandLine {
    enum class Action { Play, Help, Version, HashPassword, SetPasswords, UsageError };

    Action action = Action::Play;
    QString settingsPath; // empty: the user's own settings file
    bool force = false; // --set-passwords may replace a file
    QString error; // what is wrong, for UsageError, as a message may show it
};

// arguments: without the program name.
CommandLine parseCommandLine(const QStringList &arguments);

QString helpText();
