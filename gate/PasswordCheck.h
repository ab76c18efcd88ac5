// Which accepted password, if any, a typed text is.
#pragma once

#include "PasswordHash.h"

#include <QString>

struct Settings {
    PasswordHash Password1;
    PasswordHash Password2;
};

enum class CheckResult { FirstPassword, SecondPassword, NoMatch };

// Exact equality, code unit by code unit: nothing is trimmed and case
// counts. Password1 comes first, so a word both hold is FirstPassword.
CheckResult PasswordCheck(const Settings &settings, const QString &text);
