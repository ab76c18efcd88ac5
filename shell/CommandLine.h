// The command line, read before any window system is needed.
#pragma once

#include <QString>
#include <QStringList>

struct CommandLine {
    enum class Action { Play, Help, Version, HashPassword, UsageError };

    Action action = Action::Play;
    QString settingsPath; // empty: the default settings file
    QString error;        // what is wrong, for UsageError
};

// arguments: without the program name.
CommandLine parseCommandLine(const QStringList &arguments);

QString helpText();
