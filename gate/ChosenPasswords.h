// SPDX-License-Identifier: MIT
// The rules for the two passwords a user chooses, each typed twice, and
// the messages that refuse them: --set-passwords and the window that
// chooses them on a first start say the same.
#pragma once

#include <QString>

#include <array>
#include <optional>
#include <string_view>

enum class ChosenPassword { First, Second };

// Why `password` cannot be chosen, as a clause ("the first password must
// be exactly nine capital letters A to Z"), or nothing.
std::optional<QString> refuseChosenPassword(ChosenPassword which, std::string_view password);

// Why `again`, typed to confirm `password`, refuses it, or nothing.
std::optional<QString> refuseRepetition(ChosenPassword which, std::string_view password,
                                        std::string_view again);

// The first wrong one of four entries (0 the first password, 1 it again,
// 2 the second, 3 it again) and why it is refused.
struct EntryRefusal {
    int entry;
    QString reason;
};

// The first entry that is wrong, or nothing when all four are right.
std::optional<EntryRefusal> refuseChosenPasswords(const std::array<std::string_view, 4> &entries);
