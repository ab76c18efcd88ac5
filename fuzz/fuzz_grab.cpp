// SPDX-License-Identifier: MIT
// Any text as a grab's number, read in one of a few locales. The first byte
// picks the locale (its low three bits, an index into Locales) and how the
// rest becomes text (bit 3: clear, UTF-8; set, UTF-16 in little-endian
// order, lone surrogates and all). So the seed "3٢" is "٢" in ar_EG.
//
// For each text: at most one pile takes it; a grab answers true exactly
// when it takes its pile and touches no other; one grab never wins; and
// grabbing again with the same text answers the same and changes nothing.
#include "game/CoinGame.h"

#include <QLocale>
#include <QString>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

const std::array<QLocale, 8> Locales{
    QLocale::c(),
    QLocale(QStringLiteral("en_US")),
    QLocale(QStringLiteral("de_DE")),
    QLocale(QStringLiteral("ar_EG")), // Arabic-Indic digits
    QLocale(QStringLiteral("fr_FR")), // a narrow no-break space between groups
    QLocale(QStringLiteral("fa_IR")), // Persian digits
    QLocale(QStringLiteral("de_CH")), // a right single quote between groups
    QLocale(QStringLiteral("sv_SE")), // U+2212 for minus
};

[[noreturn]] void fail(const char *what, int pile, const QString &text)
{
    std::fprintf(stderr, "fuzz_grab: %s (pile %d, locale %s, text \"%s\")\n", what, pile,
                 QLocale().name().toUtf8().constData(), text.toUtf8().constData());
    std::abort();
}

QString textOf(const std::uint8_t *data, std::size_t size, bool utf16)
{
    if (!utf16)
        return QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    QString text(qsizetype(size / 2), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        text[i] = QChar(char16_t(data[2 * i] | data[2 * i + 1] << 8));
    return text;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    if (size == 0)
        return 0;
    QLocale::setDefault(Locales[data[0] & 7]);
    const QString text = textOf(data + 1, size - 1, (data[0] & 8) != 0);

    int takers = 0;
    for (int pile = 0; pile < 3; ++pile) {
        CoinGame game([] { return std::uint32_t(0); });
        const bool took = game.Grab(pile, text);
        std::array<bool, 3> expected{};
        expected[pile] = took;
        if (game.PileTaken() != expected)
            fail(took ? "the grab answered true but took another pile or none"
                      : "the grab answered false but took a pile",
                 pile, text);
        if (game.AllTaken())
            fail("one grab won", pile, text);
        if (game.Grab(pile, text) != took || game.PileTaken() != expected)
            fail("grabbing again with the same text answered otherwise", pile, text);
        takers += took;
    }
    if (takers > 1)
        fail("more than one pile takes the text", -1, text);
    return 0;
}
