// SPDX-License-Identifier: MIT
// Reading the two password settings from an INI file whose top level
// (before any [section]) sets Password1 and Password2 to argon2id hashes.
#pragma once

#include "gate/PasswordHash.h"
#include "shell/core/Failure.h"

#include <QByteArray>
#include <QString>

// The two accepted passwords, as hashes.
struct Settings {
    PasswordHash Password1;
    PasswordHash Password2;
};

// Paths are bytes, as the command line, the environment and the system
// give and take them; only messages decode them.

// The user's own settings file: $XDG_CONFIG_HOME/coingrab/coingrab.ini, or
// ~/.config/coingrab/coingrab.ini when XDG_CONFIG_HOME is unset, empty or
// not an absolute path. The home folder ~ is HOME when it is an absolute
// path, or else the one the password database gives; a Failure with
// ExitSettings when neither is.
QByteArray userSettingsPath();

// The settings file to read: `named` (the one --config names) when it is
// not empty. Otherwise the user's own file, unless it does not exist and a
// coingrab/coingrab.ini does under a folder of $XDG_CONFIG_DIRS (by
// default /etc/xdg; entries that are not absolute paths are skipped): then
// the first of those.
QByteArray findSettingsFile(const QByteArray &named = {});

// Whether nothing at all is at path: a file that cannot be read, or a
// folder, is there.
bool isMissingFile(const QByteArray &path);

// The settings in the regular file at path, or a Failure with ExitSettings
// whose message names the file and the setting and never repeats a value.
Settings loadSettings(const QByteArray &path);

// The settings in `content`, the bytes of the file at path, or the same
// Failure; path only names the file in messages.
Settings parseSettings(const QByteArray &content, const QString &path);
