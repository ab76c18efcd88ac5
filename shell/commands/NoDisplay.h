// SPDX-License-Identifier: MIT
// What the program says when it can open no display.
#pragma once

#include <QString>

// From this call, made before the QApplication, until the first window or
// box is shown, a fatal error of Qt's (no platform plugin could be
// initialised, no screen, no device, whatever its words) ends the program
// with `status` instead of aborting, after saying which display was tried
// and what Qt said; unless the status is ExitSettings: the settings' own
// message is then said instead, `settingsMessage` when it is not empty, or
// it has been said already. Qt's other messages, which may quote the
// display's name, go on to Qt's own handler with that text made safe to show.
void beginOpeningDisplay(int status, const QString &settingsMessage = {});

// Called once the QApplication exists: the opening ends when its first
// window is shown, its platform window made.
void endOpeningDisplayAtFirstWindow();
