#include "PasswordHash.h"

#include <sodium.h>

#include <algorithm>
#include <stdexcept>

namespace {

constexpr unsigned long long HashPasses = 2;
constexpr size_t HashMemory = 19 * 1024 * 1024;

void initSodium()
{
    static const bool ready = sodium_init() >= 0;
    if (!ready)
        throw std::runtime_error("libsodium could not be initialised");
}

} // namespace

static_assert(crypto_pwhash_STRBYTES == 128, "PasswordHash keeps 128 bytes");

std::optional<PasswordHash> PasswordHash::parse(std::string_view text)
{
    initSodium();
    const std::string_view prefix = crypto_pwhash_argon2id_STRPREFIX;
    PasswordHash hash;
    if (!text.starts_with(prefix) || text.size() >= hash.m_text.size()
        || text.find('\0') != std::string_view::npos)
        return std::nullopt;
    std::copy(text.begin(), text.end(), hash.m_text.begin());
    // needs_rehash decodes the whole string and answers -1 when it is malformed.
    if (crypto_pwhash_argon2id_str_needs_rehash(hash.m_text.data(), HashPasses, HashMemory) < 0)
        return std::nullopt;
    return hash;
}

PasswordHash PasswordHash::make(std::string_view password)
{
    initSodium();
    PasswordHash hash;
    if (crypto_pwhash_argon2id_str(hash.m_text.data(), password.data(), password.size(),
                                   HashPasses, HashMemory)
        != 0)
        throw std::runtime_error("not enough memory to hash the password");
    return hash;
}

bool PasswordHash::verifies(std::string_view password) const
{
    initSodium();
    return crypto_pwhash_argon2id_str_verify(m_text.data(), password.data(), password.size()) == 0;
}

std::string PasswordHash::text() const
{
    return m_text.data();
}

bool isPasswordForm(std::string_view password)
{
    return password.size() == 9
        && std::all_of(password.begin(), password.end(), [](char c) { return c >= 'A' && c <= 'Z'; });
}
