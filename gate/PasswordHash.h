// Password hashes as the settings hold them: argon2id hash strings in
// libsodium's format, never a password in the clear.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

class PasswordHash {
public:
    // The hash in `text`, if it is a valid argon2id hash string of any cost.
    static std::optional<PasswordHash> parse(std::string_view text);

    // A new hash of `password` at OWASP's minimum cost for argon2id
    // (19 MiB, 2 passes), with a fresh random salt.
    static PasswordHash make(std::string_view password);

    // Whether `password` is the one this hash was made from.
    bool verifies(std::string_view password) const;

    std::string text() const;

private:
    PasswordHash() = default;
    std::array<char, 128> m_text{}; // NUL-terminated, as libsodium reads it
};

// The accepted passwords' own form: exactly nine capital letters A to Z.
bool isPasswordForm(std::string_view password);
