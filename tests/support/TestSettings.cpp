// SPDX-License-Identifier: MIT
#include "tests/support/TestSettings.h"

#include <QFile>

#include <sodium.h>

#include <array>

PasswordHash testHash(const QString &password, HashCost cost)
{
    const QByteArray bytes = password.toUtf8();
    if (cost == HashCost::Program)
        return PasswordHash::make(bytes.toStdString());
    const bool costly = cost == HashCost::Costly;
    std::array<char, crypto_pwhash_STRBYTES> text{};
    if (sodium_init() < 0
        || crypto_pwhash_argon2id_str(text.data(), bytes.constData(), size_t(bytes.size()),
                                      costly ? 4 : crypto_pwhash_argon2id_OPSLIMIT_MIN,
                                      costly ? size_t(256) << 20 : crypto_pwhash_argon2id_MEMLIMIT_MIN)
            != 0)
        qFatal("cannot hash a test password");
    return PasswordHash::parse(text.data()).value();
}

const Settings &testSettings(HashCost cost)
{
    if (cost == HashCost::Lowest) {
        static const Settings lowest{testHash(TestPassword1, cost), testHash(TestPassword2, cost)};
        return lowest;
    }
    if (cost == HashCost::Costly) {
        static const Settings costly{testHash(TestPassword1, cost), testHash(TestPassword2, cost)};
        return costly;
    }
    static const Settings program{testHash(TestPassword1, cost), testHash(TestPassword2, cost)};
    return program;
}

bool writeSettingsFile(const QString &path, const QByteArray &content)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size() && file.flush();
}

bool writeSettingsFile(const QString &path, const Settings &settings)
{
    return writeSettingsFile(path,
                             "Password1 = " + QByteArray::fromStdString(settings.Password1.text())
                                 + "\nPassword2 = " + QByteArray::fromStdString(settings.Password2.text())
                                 + "\n");
}
