// SPDX-License-Identifier: MIT
// Any bytes as the content of a settings file. The loader gives settings or
// refuses with a Failure, nothing else, and:
// - a refusal names the file, says how to make a hash, never repeats a
//   value from the file, and holds no control character but its own line
//   breaks (standard error and a message box show it as it is);
// - each hash it gives is a value of the file, its text reads back as the
//   same hash, libsodium reads it too, and it costs no more than allowed.
// It never verifies a password: argon2 is slow, and a hash may ask for up
// to 1 GiB of memory.
#include "gate/PasswordHash.h"
#include "gate/Settings.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QSet>
#include <QString>

#include <sodium.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>

namespace {

const QString Path = QStringLiteral("/fuzz/coingrab.ini");

[[noreturn]] void fail(const char *what, const QString &detail)
{
    std::fprintf(stderr, "fuzz_settings: %s\n%s\n", what, detail.toUtf8().constData());
    std::abort();
}

// The message of the refusal of `content`, or nothing if it loads.
std::optional<QString> refusal(const QByteArray &content)
{
    try {
        parseSettings(content, Path);
        return std::nullopt;
    } catch (const Failure &error) {
        return error.message();
    }
}

// Where a line of the file holds a value: what follows its first '=', or
// the whole of a line with none that is neither a comment nor a section;
// trimmed, never empty.
struct Span {
    qsizetype start;
    qsizetype size;
};

bool isSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

QList<Span> valueSpans(const QByteArray &content)
{
    QList<Span> spans;
    const auto add = [&](qsizetype start, qsizetype end) {
        while (start < end && isSpace(content[start]))
            ++start;
        while (end > start && isSpace(content[end - 1]))
            --end;
        if (start < end)
            spans.append({start, end - start});
    };
    for (qsizetype start = 0; start <= content.size();) {
        qsizetype end = content.indexOf('\n', start);
        if (end < 0)
            end = content.size();
        const QByteArrayView line(content.constData() + start, end - start);
        const qsizetype equals = line.indexOf('=');
        if (equals >= 0) {
            add(start + equals + 1, end);
        } else {
            qsizetype first = start;
            while (first < end && isSpace(content[first]))
                ++first;
            if (QByteArrayView(content.constData() + first, end - first).startsWith("\xEF\xBB\xBF"))
                first += 3;
            while (first < end && isSpace(content[first]))
                ++first;
            if (first < end && content[first] != '[' && content[first] != ';' && content[first] != '#')
                add(first, end);
        }
        start = end + 1;
    }
    return spans;
}

// `content` with each value that is `value` overwritten by a filler of the
// same length, the lines otherwise as they were. A value that only holds
// it is left as it was: changed in its middle, a hash would bring another
// refusal rather than the same one without the value.
QByteArray withValueHidden(QByteArray content, const QList<Span> &spans, const QByteArray &value)
{
    const QByteArray filler(value.size(), value.count('x') == value.size() ? 'y' : 'x');
    for (const Span &span : spans)
        if (QByteArrayView(content).sliced(span.start, span.size) == value)
            content.replace(span.start, span.size, filler);
    return content;
}

// The message repeats a value when hiding it wherever it is a whole value
// shows it fewer times in the message: the times it still shows are the
// message's own words or another part of the file, a name or the line
// number, that happen to hold the same text.
void checkNoValueRepeated(const QByteArray &content, const QString &message)
{
    const QList<Span> spans = valueSpans(content);
    QSet<QByteArray> checked;
    for (const Span &span : spans) {
        const QByteArray value = content.mid(span.start, span.size);
        if (checked.contains(value))
            continue;
        checked.insert(value);
        const QString shown = QString::fromUtf8(value);
        const qsizetype times = message.count(shown);
        if (times == 0)
            continue;
        const std::optional<QString> hidden = refusal(withValueHidden(content, spans, value));
        if (!hidden || hidden->count(shown) < times)
            fail("the refusal repeats a value from the file", shown + QStringLiteral("\n---\n") + message);
    }
}

void checkRefusal(const QByteArray &content, const QString &message)
{
    if (!message.contains(Path))
        fail("the refusal does not name the file", message);
    if (!message.contains(QStringLiteral("coingrab --hash-password")))
        fail("the refusal does not say how to make a hash", message);
    for (QChar c : message)
        if (c.category() == QChar::Other_Control && c != u'\n')
            fail("the refusal holds a control character", message);
    checkNoValueRepeated(content, message);
}

void checkHash(const QByteArray &content, const PasswordHash &hash)
{
    const std::string text = hash.text();
    const QString shown = QString::fromStdString(text);
    if (!content.contains(QByteArray::fromStdString(text)))
        fail("a loaded hash is not in the file", shown);
    const std::optional<PasswordHash> again = PasswordHash::parse(text);
    if (!again)
        fail("a loaded hash does not read back", shown);
    if (again->text() != text)
        fail("a loaded hash reads back as another", shown);
    if (hash.isTooCostly())
        fail("a loaded hash costs more than allowed", shown);
    // What the grammar takes, libsodium's own reading of a hash takes too.
    if (sodium_init() < 0
        || crypto_pwhash_argon2id_str_needs_rehash(text.c_str(), 1, crypto_pwhash_argon2id_MEMLIMIT_MIN) < 0)
        fail("libsodium does not read a loaded hash", shown);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const QByteArray content(reinterpret_cast<const char *>(data), qsizetype(size));
    try {
        const Settings settings = parseSettings(content, Path);
        checkHash(content, settings.Password1);
        checkHash(content, settings.Password2);
    } catch (const Failure &error) {
        checkRefusal(content, error.message());
    }
    return 0;
}
