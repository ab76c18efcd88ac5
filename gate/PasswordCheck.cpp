// SPDX-License-Identifier: MIT
#include "gate/PasswordCheck.h"

#include <QScopeGuard>

#include <sodium.h>

#include <future>
#include <system_error>

namespace {

// Verifies `password` against both hashes at once, the second on a thread
// of its own: a wrong password, which needs both, then costs the time of
// one verification, and every answer takes as long as any other. A
// failure on either thread is thrown once both have ended.
std::pair<bool, bool> verifyBoth(const Settings &settings, std::string_view password)
{
    std::future<bool> second;
    try {
        second = std::async(std::launch::async, [&] { return settings.Password2.verifies(password); });
    } catch (const std::system_error &) {
        // No thread to be had: one after the other.
    }
    const bool first = settings.Password1.verifies(password);
    return {first, second.valid() ? second.get() : settings.Password2.verifies(password)};
}

} // namespace

CheckResult PasswordCheck(const Settings &settings, const QString &text)
{
    // UTF-8 maps valid UTF-16 one to one, so comparing the UTF-8 bytes is
    // comparing code units; a lone surrogate equals no password.
    if (!text.isValidUtf16())
        return CheckResult::NoMatch;
    QByteArray typed = text.toUtf8();
    const auto wipe = qScopeGuard([&] { sodium_memzero(typed.data(), size_t(typed.size())); });
    const auto [first, second] = verifyBoth(settings,
                                            std::string_view(typed.constData(), size_t(typed.size())));
    if (first)
        return CheckResult::FirstPassword;
    return second ? CheckResult::SecondPassword : CheckResult::NoMatch;
}
