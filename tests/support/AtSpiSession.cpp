// SPDX-License-Identifier: MIT
#include "tests/support/AtSpiSession.h"

#include "tests/support/DisplayWaits.h"
#include "tests/support/Processes.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QFile>
#include <QStandardPaths>

namespace {

// Runs a private dbus-daemon and then at-spi-bus-launcher on it, as child processes. The
// constructor works in stages that each need the one before: runtime folder, daemon, the address
// it prints, launcher, and the launcher's name on the bus. The first stage to fail writes m_error
// and ends the start, and isRunning() only asks whether that text is empty. environment() hands
// the address on to client programs.
constexpr char Launcher[] = "/usr/libexec/at-spi-bus-launcher";

} // namespace

QString AtSpiSession::missing()
{
    if (!QFile::exists(QString::fromLatin1(Launcher)))
        return QStringLiteral("at-spi2-core is not installed (no %1)").arg(QString::fromLatin1(Launcher));
    if (QStandardPaths::findExecutable(QStringLiteral("dbus-daemon")).isEmpty())
        return QStringLiteral("dbus-daemon is not installed");
    return {};
}

AtSpiSession::AtSpiSession(const QString &display)
    : m_display(display)
{
    if (!m_runtime.isValid()) {
        m_error = QStringLiteral("no runtime folder: ") + m_runtime.errorString();
        return;
    }
    const QProcessEnvironment base = sessionEnvironment(m_runtime.path());
    m_bus.setProcessEnvironment(base);
    // With --nofork the daemon stays the process that m_bus holds, so the destructor can stop it.
    // It prints its address on standard output, where firstLine() reads it.
    m_bus.start(QStringLiteral("dbus-daemon"),
                {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                 QStringLiteral("--print-address=1")});
    if (!m_bus.waitForStarted(10000)) {
        m_error = QStringLiteral("cannot start dbus-daemon: ") + m_bus.errorString();
        return;
    }
    m_address = QString::fromUtf8(firstLine(m_bus, 10000));
    if (m_address.isEmpty()) {
        m_error = QStringLiteral("dbus-daemon gave no address: ")
            + QString::fromLocal8Bit(m_bus.readAllStandardError());
        return;
    }
    // environment() inserts m_address, so this has to come after the address is read, or the
    // launcher would not find this bus.
    m_launcher.setProcessEnvironment(environment(base));
    m_launcher.setStandardOutputFile(QProcess::nullDevice());
    m_launcher.start(QString::fromLatin1(Launcher), {QStringLiteral("--launch-immediately")});
    if (!m_launcher.waitForStarted(10000)) {
        m_error = QStringLiteral("cannot start at-spi-bus-launcher: ") + m_launcher.errorString();
        return;
    }
    // Up once it has taken its name on the session bus.
    QDBusConnection bus = QDBusConnection::connectToBus(m_address, QStringLiteral("AtSpiSession"));
    // isConnected() is tested before interface() is used, so a failed connection counts as not up.
    const bool up = waitFor(10000, [&] {
        return m_launcher.state() == QProcess::Running && bus.isConnected()
            && bus.interface()->isServiceRegistered(QStringLiteral("org.a11y.Bus")).value();
    });
    // Qt keeps connections by name for the whole process; left open, this one would be handed to
    // the next AtSpiSession in place of a connection to its own bus.
    QDBusConnection::disconnectFromBus(QStringLiteral("AtSpiSession"));
    if (!up)
        m_error = QStringLiteral("at-spi-bus-launcher did not start: ")
            + QString::fromLocal8Bit(m_launcher.readAllStandardError());
}

AtSpiSession::~AtSpiSession()
{
    stopProcess(m_launcher);
    stopProcess(m_bus);
}

QProcessEnvironment AtSpiSession::environment(QProcessEnvironment environment) const
{
    environment.insert(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"), m_address);
    environment.insert(QStringLiteral("DISPLAY"), m_display);
    environment.insert(QStringLiteral("QT_LINUX_ACCESSIBILITY_ALWAYS_ON"), QStringLiteral("1"));
    return environment;
}
