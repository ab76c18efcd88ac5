// SPDX-License-Identifier: MIT
// Which accepted password, if any, a typed text is.
#pragma once

#include "gate/Settings.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>
#include <string>

enum class CheckResult { FirstPassword, SecondPassword, NoMatch };

// Exact equality, code unit by code unit: nothing is trimmed and case
// counts. Password1 comes first, so a word both hold is FirstPassword.
// PasswordCheckFailure when either hash could not be computed, as when
// there is not enough memory: the text was not checked.
CheckResult PasswordCheck(const Settings &settings, const QString &text);

// What a check gives: its result, or why the text could not be checked
// (PasswordCheckFailure's words, as "not enough memory").
struct CheckAnswer {
    CheckResult result = CheckResult::NoMatch;
    std::optional<std::string> failure;
};

// PasswordCheck without waiting for it: both derivations run on threads of
// their own, each with its own copy of the hash and of the text, and
// `answered` is emitted on the thread that made this object, from its
// event loop, once both have ended. Destroying the object abandons the
// check: `answered` is never emitted, nothing waits for the derivations,
// and each ends on its own, wiping its copy of the text (or with the
// process, if that ends first). Where no thread can be had, the
// derivations run here, before the constructor returns.
class PasswordChecking : public QObject {
    Q_OBJECT

public:
    PasswordChecking(const Settings &settings, const QString &text, QObject *parent = nullptr);
    ~PasswordChecking() override;

    // What the derivations share with the check.
    struct Shared;

Q_SIGNALS:
    void answered(const CheckAnswer &answer);

private:
    void deliver();

    const std::shared_ptr<Shared> m_shared;
};
