// SPDX-License-Identifier: MIT
// Which accepted password, if any, a typed text is.
#pragma once

#include "gate/Settings.h"

#include <QString>

enum class CheckResult { FirstPassword, SecondPassword, NoMatch };

// Exact equality, code unit by code unit: nothing is trimmed and case
// counts. Password1 comes first, so a word both hold is FirstPassword.
// PasswordCheckFailure when either hash could not be computed, as when
// there is not enough memory: the text was not checked.
CheckResult PasswordCheck(const Settings &settings, const QString &text);
