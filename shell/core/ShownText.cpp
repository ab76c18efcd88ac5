// SPDX-License-Identifier: MIT
#include "shell/core/ShownText.h"

namespace {

// Replaces suspect characters one for one, so the text keeps its length: "a", newline, "b" becomes
// "a", U+FFFD, "b". Bytes are decoded first and then take the same path.
bool isForging(QChar c)
{
    if (c.category() == QChar::Other_Control)
        return true;
    const char16_t u = c.unicode();
    return u == 0x061C || u == 0x200E || u == 0x200F || (u >= 0x202A && u <= 0x202E)
        || (u >= 0x2066 && u <= 0x2069) || u == 0x2028 || u == 0x2029;
}

} // namespace

QString shownText(QStringView text)
{
    QString shown = text.toString();
    for (QChar &c : shown)
        if (isForging(c))
            c = QChar::ReplacementCharacter;
    return shown;
}

QString shownText(const QByteArray &bytes)
{
    return shownText(QString::fromUtf8(bytes));
}
