// SPDX-License-Identifier: MIT
#include "shell/NoDisplay.h"

#include "shell/core/ExitStatus.h"
#include "shell/core/ShownText.h"

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>

namespace {

// How Qt 6 (qguiapplication.cpp, init_platform) begins the message it
// gives to qFatal.
constexpr QStringView NoPlatform = u"This application failed to start because no Qt platform plugin "
                                   u"could be initialized.";

// The handler in place before beginOpeningDisplay: onQtMessage passes messages on to it, and
// endOpeningDisplay puts it back.
QtMessageHandler qtHandler = nullptr;
int endStatus = ExitFailure;

// Tells an unset variable from one set to nothing: "DISPLAY is not set" as against "DISPLAY is
// “”".
QString describe(const char *variable)
{
    const QString name = QString::fromLatin1(variable);
    if (!qEnvironmentVariableIsSet(variable))
        return QStringLiteral("%1 is not set").arg(name);
    return QStringLiteral("%1 is “%2”").arg(name, shownText(qEnvironmentVariable(variable)));
}

void onQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    // Other fatal messages take this path as well, and Qt then aborts once the handler returns.
    if (type != QtFatalMsg || !message.startsWith(NoPlatform)) {
        qtHandler(type, context, shownText(message));
        return;
    }
    if (endStatus != ExitSettings) {
        QStringList tried{describe("DISPLAY"), describe("WAYLAND_DISPLAY")};
        if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
            tried.append(describe("QT_QPA_PLATFORM"));
        std::fprintf(stderr,
                     "coingrab: no display could be opened (%s). Coin Grab shows its windows on an "
                     "X11 or Wayland desktop: start it from a desktop session.\n",
                     qPrintable(tried.join(QStringLiteral(", "))));
    }
    // Returning would let Qt abort. _Exit also skips static destructors and atexit handlers, which
    // would otherwise run while the QApplication is still being constructed.
    std::_Exit(endStatus);
}

} // namespace

void beginOpeningDisplay(int status)
{
    // Set before the handler is installed, since onQtMessage may need it from the first message
    // on.
    endStatus = status;
    qtHandler = qInstallMessageHandler(onQtMessage);
}

void endOpeningDisplay()
{
    qInstallMessageHandler(qtHandler);
}
