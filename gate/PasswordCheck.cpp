#include "PasswordCheck.h"

#include <sodium.h>

CheckResult PasswordCheck(const Settings &settings, const QString &text)
{
    // UTF-8 maps valid UTF-16 one to one, so comparing the UTF-8 bytes is
    // comparing code units; a lone surrogate equals no password.
    if (!text.isValidUtf16())
        return CheckResult::NoMatch;
    QByteArray typed = text.toUtf8();
    const std::string_view password(typed.constData(), typed.size());
    CheckResult result = CheckResult::NoMatch;
    if (settings.Password1.verifies(password))
        result = CheckResult::FirstPassword;
    else if (settings.Password2.verifies(password))
        result = CheckResult::SecondPassword;
    sodium_memzero(typed.data(), typed.size());
    return result;
}
