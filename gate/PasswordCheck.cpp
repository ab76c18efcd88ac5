// SPDX-License-Identifier: MIT
#include "gate/PasswordCheck.h"

#include <QMetaObject>
#include <QScopeGuard>

#include <sodium.h>
#include <sys/mman.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <future>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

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

namespace {

// Whether this thread derives a key for PasswordChecking.
thread_local bool deriving = false;

} // namespace

// AddressSanitizer's own mmap, by GCC's mark or clang's, is left in the way.
#if defined(__SANITIZE_ADDRESS__)
#define COINGRAB_OWN_MMAP 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define COINGRAB_OWN_MMAP 0
#endif
#endif
#if !defined(COINGRAB_OWN_MMAP) && defined(__LP64__)
#define COINGRAB_OWN_MMAP 1
#endif

#if COINGRAB_OWN_MMAP
// libsodium maps argon2's memory with MAP_POPULATE, so that the kernel
// fills all of it, 1 GiB at the largest cost, before mmap returns: about
// 300 ms in which it holds the address space's lock, and any other thread
// that maps or unmaps memory meanwhile waits, the window thread's malloc
// among them (it froze the window for half a second at every costly
// check). A derivation for PasswordChecking maps it without populating:
// its pages then come as argon2 first writes them, one fault at a time,
// each holding that lock only for a moment. For every other caller this
// is mmap itself (mmap64 is the same function, not replaced here).
extern "C" void *mmap(void *address, size_t length, int protection, int flags, int fd, off_t offset) noexcept
{
    if (deriving)
        flags &= ~MAP_POPULATE;
    return mmap64(address, length, protection, flags, fd, offset);
}
#endif

namespace {

// A copy of the typed text's bytes that wipes itself when it goes. Moving
// it moves the pointer alone, so that no stray copy of the bytes is left
// where it was, as a short std::string's would be.
class SecretBytes {
public:
    explicit SecretBytes(std::string_view bytes)
        : m_size(bytes.size())
        , m_bytes(std::make_unique<char[]>(std::max<size_t>(bytes.size(), 1)))
    {
        std::memcpy(m_bytes.get(), bytes.data(), bytes.size());
    }
    SecretBytes(SecretBytes &&) noexcept = default;
    SecretBytes &operator=(SecretBytes &&) = delete;
    ~SecretBytes() { wipe(); }

    std::string_view view() const { return {m_bytes.get(), m_bytes ? m_size : 0}; }
    void wipe()
    {
        if (m_bytes)
            sodium_memzero(m_bytes.get(), m_size);
    }

private:
    size_t m_size;
    std::unique_ptr<char[]> m_bytes;
};

// One hash to check: Password1's (0) or Password2's (1).
struct Derivation {
    int which;
    PasswordHash hash;
};

} // namespace

// What the derivations and the object that waits for them share; the
// derivations hold it as long as they run, the object until it goes.
struct PasswordChecking::Shared {
    std::mutex mutex;
    // Null once the check is abandoned; else where the answer goes.
    PasswordChecking *owner = nullptr;
    int running = 2;
    std::array<bool, 2> matches{};
    std::array<std::optional<std::string>, 2> failures;

    // The last derivation to end sends the answer to the owner's thread;
    // under the lock, so that the owner cannot go meanwhile.
    void ended(const Derivation &derivation, bool match, std::optional<std::string> failure)
    {
        const std::lock_guard lock(mutex);
        matches[size_t(derivation.which)] = match;
        failures[size_t(derivation.which)] = std::move(failure);
        if (--running == 0 && owner)
            QMetaObject::invokeMethod(
                owner, [owner = owner] { owner->deliver(); }, Qt::QueuedConnection);
    }
};

namespace {

void derive(const std::shared_ptr<PasswordChecking::Shared> &shared,
            const std::vector<Derivation> &derivations, SecretBytes text)
{
    std::vector<std::pair<bool, std::optional<std::string>>> outcomes;
    deriving = true;
    for (const Derivation &derivation : derivations) {
        try {
            outcomes.emplace_back(derivation.hash.verifies(text.view()), std::nullopt);
        } catch (const std::exception &error) {
            outcomes.emplace_back(false, error.what());
        }
    }
    // Also where no thread was to be had, and this is the window thread.
    deriving = false;
    // Gone before the answer, which may end the process.
    text.wipe();
    for (size_t i = 0; i < derivations.size(); ++i)
        shared->ended(derivations[i], outcomes[i].first, std::move(outcomes[i].second));
}

// Runs `function` with `arguments` on a thread of its own, which is never
// waited for; false when no thread was to be had, for want of a thread
// (std::system_error) or of the memory to start one (std::bad_alloc).
template <typename Function, typename... Arguments>
bool onThread(Function function, Arguments &&...arguments)
{
    try {
        std::thread(function, std::forward<Arguments>(arguments)...).detach();
        return true;
    } catch (const std::exception &) {
        return false;
    }
}

// On a thread of its own: starts the second derivation on another, then
// derives the first. So the window thread makes one thread alone, before
// either derivation has taken its memory: while the kernel gives a
// derivation 1 GiB, the thread that maps anything more waits for it.
void deriveBoth(const std::shared_ptr<PasswordChecking::Shared> &shared, const Derivation &first,
                const Derivation &second, SecretBytes text, SecretBytes secondText)
{
    if (!onThread(derive, shared, std::vector{second}, std::move(secondText)))
        return derive(shared, {first, second}, std::move(text));
    derive(shared, {first}, std::move(text));
}

} // namespace

PasswordChecking::PasswordChecking(const Settings &settings, const QString &text, QObject *parent)
    : QObject(parent)
    , m_shared(std::make_shared<Shared>())
{
    m_shared->owner = this;
    // A lone surrogate equals no password, as in PasswordCheck.
    if (!text.isValidUtf16()) {
        m_shared->running = 0;
        QMetaObject::invokeMethod(
            this, [this] { deliver(); }, Qt::QueuedConnection);
        return;
    }
    QByteArray typed = text.toUtf8();
    const auto wipe = qScopeGuard([&] { sodium_memzero(typed.data(), size_t(typed.size())); });
    const std::string_view bytes(typed.constData(), size_t(typed.size()));
    const Derivation first{0, settings.Password1};
    const Derivation second{1, settings.Password2};
    // With one thread to be had, it takes both, one after the other.
    if (!onThread(deriveBoth, m_shared, first, second, SecretBytes(bytes), SecretBytes(bytes)))
        derive(m_shared, {first, second}, SecretBytes(bytes));
}

PasswordChecking::~PasswordChecking()
{
    // Once this is null no derivation sends an answer; one sent already is
    // dropped with this object's events.
    const std::lock_guard lock(m_shared->mutex);
    m_shared->owner = nullptr;
}

void PasswordChecking::deliver()
{
    CheckAnswer answer;
    {
        const std::lock_guard lock(m_shared->mutex);
        const auto &failures = m_shared->failures;
        answer.failure = failures[0] ? failures[0] : failures[1];
        if (m_shared->matches[0])
            answer.result = CheckResult::FirstPassword;
        else if (m_shared->matches[1])
            answer.result = CheckResult::SecondPassword;
    }
    Q_EMIT answered(answer);
}
