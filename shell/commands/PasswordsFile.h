// SPDX-License-Identifier: MIT
// Saving the two chosen passwords as a settings file: --set-passwords and
// the window of the first start save them the same way.
#pragma once

#include "gate/PasswordHash.h"
#include "shell/commands/SaveFile.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <string_view>

// The hash of a chosen password, or Failure with ExitOutOfMemory when it
// cannot be made; --hash-password makes its hash the same way.
PasswordHash hashChosenPassword(std::string_view password);

// Saves the two hashes as the settings file at path, a name in bytes, with
// saveFile, which makes the missing folders when makeFolders is set; a
// Failure when it cannot.
void savePasswords(const QByteArray &path, const PasswordHash &first, const PasswordHash &second,
                   Existing existing, bool makeFolders);

// Saves the passwords chosen in the window of a first start as
// --set-passwords saves them in the user's own file, which is never
// replaced: there was none when the window opened. Says why it could not,
// as the window shows it; nothing is then saved.
std::optional<QString> saveFirstPasswords(std::string_view first, std::string_view second);
