// Settings for tests: Password1 is GOLDCOINS and Password2 TREASURES.
#pragma once

#include "gate/PasswordCheck.h"

#include <QString>

inline const QString TestPassword1 = QStringLiteral("GOLDCOINS");
inline const QString TestPassword2 = QStringLiteral("TREASURES");

// Hashed once per test program.
const Settings &testSettings();
