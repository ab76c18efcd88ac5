// SPDX-License-Identifier: MIT
// Password hashes as the settings hold them: argon2id hash strings exactly
// as libsodium's crypto_pwhash_str makes them, never a password in the clear.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

// A password could not be checked against a hash, as when argon2 cannot
// get its memory: neither a match nor a mismatch. what() says why, as
// "not enough memory".
class PasswordCheckFailure : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class PasswordHash {
public:
    // The most a hash may cost to check, libsodium's "sensitive" limits in
    // the hash's own units: memory in KiB, and memory times passes.
    static constexpr std::uint32_t LargestMemoryKiB = 1024 * 1024;
    static constexpr std::uint64_t LargestWork = 4 * std::uint64_t(LargestMemoryKiB);

    // The hash in `text` if it is exactly of the form crypto_pwhash_str makes,
    //   $argon2id$v=19$m=MEMORY,t=PASSES,p=1$SALT$HASH
    // with the numbers in decimal without leading zeros, below 2^32 (MEMORY
    // at least 8, PASSES at least 1), SALT 22 and HASH 43 characters of
    // canonical unpadded base64 (A-Z a-z 0-9 + /) for 16 and 32 bytes, and
    // nothing after. Of any cost: see isTooCostly.
    static std::optional<PasswordHash> parse(std::string_view text);

    // A new hash of `password` at OWASP's minimum cost for argon2id
    // (19 MiB, 2 passes), with a fresh random salt.
    static PasswordHash make(std::string_view password);

    // Whether checking a password would take more memory than
    // LargestMemoryKiB, or more memory times passes than LargestWork.
    bool isTooCostly() const;

    // Whether `password` is the one this hash was made from, or
    // PasswordCheckFailure when its hash could not be computed.
    bool verifies(std::string_view password) const;

    std::string text() const { return m_text; }

private:
    PasswordHash() = default;

    std::string m_text;
    std::uint32_t m_memoryKiB = 0;
    std::uint32_t m_passes = 0;
    std::array<unsigned char, 16> m_salt{};
    std::array<unsigned char, 32> m_hash{};
};

// The accepted passwords' own form: exactly nine capital letters A to Z.
bool isPasswordForm(std::string_view password);
