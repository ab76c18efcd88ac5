// SPDX-License-Identifier: MIT
#include "shell/commands/NoDisplay.h"

#include "shell/core/EndProcess.h"
#include "shell/core/ExitStatus.h"
#include "shell/core/ShownText.h"

#include <QCoreApplication>
#include <QEvent>
#include <QString>
#include <QStringList>
#include <QtGlobal>

namespace {

// How Qt 6 (qguiapplication.cpp, init_platform) begins the message it
// gives to qFatal when no platform plugin could be initialised. The rest
// is advice to reinstall, which does not help here, so it is not repeated.
constexpr QStringView NoPlatform = u"This application failed to start because no Qt platform plugin "
                                   u"could be initialized.";

QtMessageHandler qtHandler = nullptr;
int endStatus = ExitFailure;
QString unsaidSettingsMessage;

QString describe(const char *variable)
{
    const QString name = QString::fromLatin1(variable);
    if (!qEnvironmentVariableIsSet(variable))
        return QStringLiteral("%1 is not set").arg(name);
    return QStringLiteral("%1 is “%2”").arg(name, shownText(qEnvironmentVariable(variable)));
}

QString noDisplayMessage(const QString &qtSays)
{
    QStringList tried{describe("DISPLAY"), describe("WAYLAND_DISPLAY")};
    if (qEnvironmentVariableIsSet("QT_QPA_PLATFORM"))
        tried.append(describe("QT_QPA_PLATFORM"));
    QString message
        = QStringLiteral("no display could be opened (%1).").arg(tried.join(QStringLiteral(", ")));
    if (!qtSays.startsWith(NoPlatform))
        message += QStringLiteral(" Qt says: “%1”.").arg(shownText(qtSays.simplified()));
    return message
        + QStringLiteral(" Coin Grab shows its windows on an X11 or Wayland desktop: start it "
                         "from a desktop session.");
}

// Qt aborts once a handler returns from a fatal message, so this one ends
// the program itself.
void onQtMessage(QtMsgType type, const QMessageLogContext &context, const QString &message)
{
    if (type != QtFatalMsg) {
        qtHandler(type, context, shownText(message));
        return;
    }
    endProcess(endStatus, endStatus != ExitSettings ? noDisplayMessage(message) : unsaidSettingsMessage);
}

// Every platform window is made before it is shown: the first to be shown
// has been made.
class FirstWindowWatch : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *object, QEvent *event) override
    {
        if (event->type() == QEvent::Show && object->isWindowType()) {
            qInstallMessageHandler(qtHandler);
            parent()->removeEventFilter(this);
            deleteLater();
        }
        return false;
    }
};

} // namespace

void beginOpeningDisplay(int status, const QString &settingsMessage)
{
    endStatus = status;
    unsaidSettingsMessage = settingsMessage;
    qtHandler = qInstallMessageHandler(onQtMessage);
}

void endOpeningDisplayAtFirstWindow()
{
    QCoreApplication *application = QCoreApplication::instance();
    application->installEventFilter(new FirstWindowWatch(application));
}
