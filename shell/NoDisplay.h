// SPDX-License-Identifier: MIT
// What the program says when it can open no display.
#pragma once

// Between these two calls, around making the QApplication, Qt's fatal
// error for a window system it cannot reach (no platform plugin could be
// initialised: no display, or one that names no server) ends the program
// with `status` instead of aborting, after saying which display was tried,
// unless the status is ExitSettings: the settings' own message has then
// been said. Qt's other messages, which may quote the display's name, go
// on to Qt's own handler with that text made safe to show.
void beginOpeningDisplay(int status);
void endOpeningDisplay();
