// SPDX-License-Identifier: MIT
// Why the program cannot do what was asked, told to the user, and the exit
// status that says so: what the settings, the saved file and the toolkit
// throw.
#pragma once

#include "shell/core/ExitStatus.h"

#include <QString>

#include <stdexcept>

class Failure : public std::runtime_error {
public:
    // message: what the user is told; it names what failed, never a password.
    Failure(int status, const QString &message)
        : std::runtime_error(message.toStdString())
        , m_status(status)
        , m_message(message)
    {
    }
    int status() const { return m_status; }
    QString message() const { return m_message; }

private:
    int m_status;
    QString m_message;
};
