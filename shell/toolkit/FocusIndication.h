// SPDX-License-Identifier: MIT
// How the program draws the focus: in a window that opens after a key, at
// once, as Qt draws it after Tab; and on any palette in a colour that
// stands out from the window.
#pragma once

namespace Toolkit {

// Makes each window that is shown after a key draw its focus at once,
// where Qt would wait for the next key in that window; after a click Qt's
// own rule stays, and the focus is drawn once a key moves it. And where
// the style is Fusion, whose focus ring is a darker shade of the
// palette's highlight, draws that ring in the first of the palette's
// highlight, link and window text colours that stands out at 3:1 from the
// window wherever the shade does not. Once per process, after the
// application is made and before any widget.
void installFocusIndication();

} // namespace Toolkit
