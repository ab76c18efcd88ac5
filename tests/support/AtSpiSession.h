// SPDX-License-Identifier: MIT
// A D-Bus session of the test's own with the AT-SPI bus on it, as a
// desktop session has for its screen reader: a session bus and the AT-SPI
// bus launcher, with a home and runtime folder of their own.
#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QTemporaryDir>

class AtSpiSession {
public:
    // Starts the buses for programs shown on the X display `display`;
    // check isRunning().
    explicit AtSpiSession(const QString &display);
    ~AtSpiSession();
    AtSpiSession(const AtSpiSession &) = delete;
    AtSpiSession &operator=(const AtSpiSession &) = delete;

    // What this machine lacks to run one, as "at-spi2-core is not
    // installed", or nothing.
    static QString missing();

    bool isRunning() const { return m_error.isEmpty(); }
    QString error() const { return m_error; }

    // `environment`, a desktop session's, with this session's bus and Qt's
    // accessibility on as with a screen reader running.
    QProcessEnvironment environment(QProcessEnvironment environment) const;

private:
    QTemporaryDir m_runtime;
    QString m_display;
    QString m_address;
    QProcess m_bus;
    QProcess m_launcher;
    QString m_error;
};
