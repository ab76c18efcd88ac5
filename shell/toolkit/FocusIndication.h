// SPDX-License-Identifier: MIT
// How the program draws the focus: in a window that opens after a key, at
// once, as Qt draws it after Tab.
#pragma once

namespace Toolkit {

// Makes each window that is shown after a key draw its focus at once,
// where Qt would wait for the next key in that window; after a click Qt's
// own rule stays, and the focus is drawn once a key moves it. Once per
// process, after the application is made.
void installFocusIndication();

} // namespace Toolkit
