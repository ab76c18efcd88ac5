// SPDX-License-Identifier: MIT
// Settings for tests and benchmarks: Password1 is GOLDCOINS and Password2
// TREASURES.
#pragma once

#include "gate/Settings.h"

#include <QByteArray>
#include <QString>

inline const QString TestPassword1 = QStringLiteral("GOLDCOINS");
inline const QString TestPassword2 = QStringLiteral("TREASURES");

enum class HashCost {
    Program, // what the program makes: a check takes tens of milliseconds
    Lowest, // libsodium's lowest: a check takes microseconds, for tests that check thousands
    // 256 MiB and 4 passes: a check takes long enough to watch the window
    // meanwhile (half a second); a wrong password's two derivations at once
    // need 512 MiB.
    Costly,
};

// A fresh hash of `password`, with a random salt.
PasswordHash testHash(const QString &password, HashCost cost = HashCost::Program);

// Both passwords hashed at `cost`, once per test program.
const Settings &testSettings(HashCost cost = HashCost::Program);

// Writes `content` as the settings file at `path`; false when it cannot.
[[nodiscard]] bool writeSettingsFile(const QString &path, const QByteArray &content);
// Writes a settings file that sets Password1 and Password2 to the hashes of `settings`.
[[nodiscard]] bool writeSettingsFile(const QString &path, const Settings &settings = testSettings());

// Password1 hashed at libsodium's largest memory limit, 1 GiB, and 1 pass:
// what a process with less address space than that cannot check.
inline const std::string Password1HashAt1GiB
    = "$argon2id$v=19$m=1048576,t=1,p=1$xuvInW3o5XKPlqTPfBV8nA$8ZWxxu/zembL1xGzHE3GVIiAC0j8Q8U1srbLqsObDXE";
