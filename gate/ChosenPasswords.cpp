// SPDX-License-Identifier: MIT
#include "gate/ChosenPasswords.h"

#include "gate/PasswordHash.h"

namespace {

// Turns typed passwords into a clause that says what is wrong, or into nothing when they pass.
// refuseChosenPasswords takes the first password's pair before the second's and checks form before
// repetition, so only the earliest problem is reported. The wording comes from the two single
// checks, which name the password through nameOf.
QString nameOf(ChosenPassword which)
{
    return which == ChosenPassword::First ? QStringLiteral("first") : QStringLiteral("second");
}

} // namespace

std::optional<QString> refuseChosenPassword(ChosenPassword which, std::string_view password)
{
    if (isPasswordForm(password))
        return std::nullopt;
    return QStringLiteral("the %1 password must be exactly nine capital letters A to Z").arg(nameOf(which));
}

std::optional<QString> refuseRepetition(ChosenPassword which, std::string_view password,
                                        std::string_view again)
{
    if (again == password)
        return std::nullopt;
    return QStringLiteral("the %1 password was typed differently the second time").arg(nameOf(which));
}

std::optional<EntryRefusal> refuseChosenPasswords(const std::array<std::string_view, 4> &entries)
{
    for (const ChosenPassword which : {ChosenPassword::First, ChosenPassword::Second}) {
        // Index of the password itself; its repetition is the next entry. A malformed second
        // password is reported as entry 2, a differing repetition of it as entry 3.
        const int entry = which == ChosenPassword::First ? 0 : 2;
        if (const auto reason = refuseChosenPassword(which, entries[entry]))
            return EntryRefusal{entry, *reason};
        if (const auto reason = refuseRepetition(which, entries[entry], entries[entry + 1]))
            return EntryRefusal{entry + 1, *reason};
    }
    return std::nullopt;
}
