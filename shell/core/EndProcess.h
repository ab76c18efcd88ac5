// SPDX-License-Identifier: MIT
#pragma once

#include <QString>

// Ends the process at once with `status`, after saying `message`, when
// there is one, on standard error as "coingrab: message". Every stream is
// flushed first; no destructor runs, so nothing waits on a display that is
// gone or on Qt's threads. Every way out of the program ends here.
[[noreturn]] void endProcess(int status, const QString &message = {});
