// SPDX-License-Identifier: MIT
#include "gate/PasswordHash.h"

#include <sodium.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace {

// Makes, reads and checks Argon2id password hashes in their text form. parse takes the text apart
// with HashReader and keeps its costs, salt and hash; verifies derives a hash from a password with
// those same values and compares the two. make lets libsodium write a new text and sends it
// through parse, so both ways fill the object alike. parse accepts costs above the upper limits,
// so a caller who wants them kept asks isTooCostly before verifies.
constexpr unsigned long long HashPasses = 2;
// In bytes, while the text form counts KiB: a hash made here reads m=19456,t=2.
constexpr size_t HashMemory = 19 * 1024 * 1024;

// libsodium states its limits in bytes, the header in KiB. If the two ever differ, the build stops
// here.
static_assert(PasswordHash::LargestMemoryKiB == crypto_pwhash_argon2id_MEMLIMIT_SENSITIVE / 1024);
static_assert(PasswordHash::LargestWork
              == crypto_pwhash_argon2id_OPSLIMIT_SENSITIVE
                  * (crypto_pwhash_argon2id_MEMLIMIT_SENSITIVE / 1024));

void initSodium()
{
    // Initialised once, even when two threads verifying at the same time get here together: the
    // second waits for the first. sodium_init answers 1 when it was already done, which counts as
    // success.
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

// Reads a hash string from left to right: each step takes what it expects
// from the front of the rest, or answers false and takes nothing.
class HashReader {
public:
    explicit HashReader(std::string_view text)
        : m_rest(text)
    {
    }

    bool word(std::string_view expected)
    {
        if (!m_rest.starts_with(expected))
            return false;
        m_rest.remove_prefix(expected.size());
        return true;
    }

    // Decimal digits without a leading zero, for a number of at least `least` below 2^32.
    bool number(std::uint32_t &value, std::uint32_t least)
    {
        // find_first_not_of gives npos when the rest is all digits; the minimum turns that into
        // the length.
        const size_t digits = std::min(m_rest.find_first_not_of("0123456789"), m_rest.size());
        // Ten digits are enough for 4294967295, and the cap keeps the 64-bit sum below from
        // overflowing. "0" passes this test, "07" does not.
        if (digits == 0 || digits > 10 || (digits > 1 && m_rest[0] == '0'))
            return false;
        std::uint64_t read = 0;
        for (char c : m_rest.substr(0, digits))
            read = read * 10 + std::uint64_t(c - '0');
        if (read < least || read > UINT32_MAX)
            return false;
        value = std::uint32_t(read);
        m_rest.remove_prefix(digits);
        return true;
    }

    // Exactly as many digits of unpadded standard base64 as `bytes` needs,
    // the bits of the last digit beyond them zero, as an encoder writes
    // them: libsodium's decoder refuses any other digit, and stray bits.
    template <size_t N>
    bool base64(std::array<unsigned char, N> &bytes)
    {
        constexpr size_t digits = (N * 8 + 5) / 6;
        size_t decoded = 0;
        if (m_rest.size() < digits
            || sodium_base642bin(bytes.data(), bytes.size(), m_rest.data(), digits, nullptr, &decoded,
                                 nullptr, sodium_base64_VARIANT_ORIGINAL_NO_PADDING)
                != 0
            || decoded != N)
            return false;
        m_rest.remove_prefix(digits);
        return true;
    }

    bool atEnd() const { return m_rest.empty(); }

private:
    std::string_view m_rest;
};

} // namespace

// The steps must stay in this order, as each starts where the last one stopped. The lower bounds
// are libsodium's own minimums, and atEnd refuses anything after the hash.
std::optional<PasswordHash> PasswordHash::parse(std::string_view text)
{
    PasswordHash hash;
    HashReader reader(text);
    if (!reader.word("$argon2id$v=19$m=")
        || !reader.number(hash.m_memoryKiB, crypto_pwhash_argon2id_MEMLIMIT_MIN / 1024) || !reader.word(",t=")
        || !reader.number(hash.m_passes, crypto_pwhash_argon2id_OPSLIMIT_MIN) || !reader.word(",p=1$")
        || !reader.base64(hash.m_salt) || !reader.word("$") || !reader.base64(hash.m_hash) || !reader.atEnd())
        return std::nullopt;
    hash.m_text = text;
    return hash;
}

PasswordHash PasswordHash::make(std::string_view password)
{
    initSodium();
    // The text is shorter than the buffer and ends in a zero. parse is given the pointer, so its
    // view stops there; a view of the whole array would fail at atEnd.
    std::array<char, crypto_pwhash_STRBYTES> text{};
    if (crypto_pwhash_argon2id_str(text.data(), password.data(), password.size(), HashPasses, HashMemory)
        != 0)
        throw std::runtime_error("not enough memory to hash the password");
    // What libsodium makes is what parse reads.
    return parse(text.data()).value();
}

bool PasswordHash::isTooCostly() const
{
    // Widened before multiplying, as the product of two 32-bit numbers may not fit in 32 bits.
    // Half the largest memory allows twice the passes.
    return m_memoryKiB > LargestMemoryKiB || std::uint64_t(m_memoryKiB) * m_passes > LargestWork;
}

bool PasswordHash::verifies(std::string_view password) const
{
    initSodium();
    // crypto_pwhash_str_verify would answer a failed allocation as a
    // mismatch; deriving the hash here tells them apart.
    decltype(m_hash) derived{};
    if (crypto_pwhash(derived.data(), derived.size(), password.data(), password.size(), m_salt.data(),
                      m_passes, size_t(m_memoryKiB) * 1024, crypto_pwhash_ALG_ARGON2ID13)
        != 0) {
        // Copied at once, before another call can change errno.
        const int error = errno;
        throw PasswordCheckFailure(error == ENOMEM ? "not enough memory" : std::strerror(error));
    }
    // sodium_memcmp takes the same time wherever the first difference lies. The result is kept so
    // that the derived hash can be zeroed before returning.
    const bool same = sodium_memcmp(derived.data(), m_hash.data(), derived.size()) == 0;
    sodium_memzero(derived.data(), derived.size());
    return same;
}

bool isPasswordForm(std::string_view password)
{
    // Counts bytes, which equals letters here, since a character outside ASCII has UTF-8 bytes
    // that all fall outside A to Z.
    return password.size() == 9
        && std::all_of(password.begin(), password.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}
