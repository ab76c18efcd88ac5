#include "gate/PasswordCheck.h"
#include "support/TestSettings.h"

#include <QTest>

Q_DECLARE_METATYPE(CheckResult)

class PasswordCheckTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void check_data();
    void check();
    void firstPasswordWinsWhenBothHoldIt();
    void loneSurrogateIsNotTheReplacementCharacter();
};

void PasswordCheckTest::check_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<CheckResult>("expected");

    QTest::newRow("first password") << TestPassword1 << CheckResult::FirstPassword;
    QTest::newRow("second password") << TestPassword2 << CheckResult::SecondPassword;
    QTest::newRow("small letters") << TestPassword1.toLower() << CheckResult::NoMatch;
    QTest::newRow("one small letter") << QStringLiteral("GOLDCOINs") << CheckResult::NoMatch;
    QTest::newRow("blank after") << TestPassword1 + u' ' << CheckResult::NoMatch;
    QTest::newRow("blank before") << u' ' + TestPassword1 << CheckResult::NoMatch;
    QTest::newRow("line end after") << TestPassword1 + u'\n' << CheckResult::NoMatch;
    QTest::newRow("prefix") << TestPassword1.left(8) << CheckResult::NoMatch;
    QTest::newRow("empty") << QString() << CheckResult::NoMatch;
    QTest::newRow("the prompt") << QStringLiteral("Type in password") << CheckResult::NoMatch;
    QTest::newRow("both passwords") << TestPassword1 + TestPassword2 << CheckResult::NoMatch;
    QTest::newRow("very long") << TestPassword1.repeated(100000) << CheckResult::NoMatch;
    QTest::newRow("NUL inside") << TestPassword1.left(4) + QChar(0) + TestPassword1.mid(4)
                                << CheckResult::NoMatch;
    // Fullwidth capitals look like the password but are other code units.
    QTest::newRow("fullwidth letters") << QStringLiteral("ＧＯＬＤＣＯＩＮＳ") << CheckResult::NoMatch;
    QTest::newRow("non-ASCII") << QStringLiteral("GÖLDCOINS") << CheckResult::NoMatch;
    QTest::newRow("lone surrogate") << TestPassword1 + QChar(0xD800) << CheckResult::NoMatch;
}

void PasswordCheckTest::check()
{
    QFETCH(QString, text);
    QFETCH(CheckResult, expected);
    QCOMPARE(PasswordCheck(testSettings(), text), expected);
}

void PasswordCheckTest::firstPasswordWinsWhenBothHoldIt()
{
    const Settings same{PasswordHash::make("SAMESECRT"), PasswordHash::make("SAMESECRT")};
    QCOMPARE(PasswordCheck(same, QStringLiteral("SAMESECRT")), CheckResult::FirstPassword);
}

void PasswordCheckTest::loneSurrogateIsNotTheReplacementCharacter()
{
    // Encoded to UTF-8, a lone surrogate would turn into U+FFFD and match
    // a password that ends in U+FFFD, though the code units differ.
    const Settings settings{PasswordHash::make("GOLDCOINS\xEF\xBF\xBD"), PasswordHash::make("TREASURES")};
    QCOMPARE(PasswordCheck(settings, TestPassword1 + QChar(0xFFFD)), CheckResult::FirstPassword);
    QCOMPARE(PasswordCheck(settings, TestPassword1 + QChar(0xD800)), CheckResult::NoMatch);
}

QTEST_GUILESS_MAIN(PasswordCheckTest)
#include "tst_passwordcheck.moc"
