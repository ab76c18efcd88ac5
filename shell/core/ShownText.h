// SPDX-License-Identifier: MIT
// Text from outside the program (an option, a path, an environment value,
// a name from the settings file) as a message shows it.
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// `text` with every character that could forge or hide part of a message
// replaced by U+FFFD: control characters, which a terminal obeys and which
// start a new line; the bidirectional controls, which reorder what follows;
// and the line and paragraph separators.
QString shownText(QStringView text);

// `bytes` (a name from the command line, the environment or the file
// system) read as UTF-8, every byte that is not UTF-8 shown as U+FFFD,
// then as shownText shows it.
QString shownText(const QByteArray &bytes);
