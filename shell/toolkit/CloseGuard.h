// SPDX-License-Identifier: MIT
// Close requests are input: a window that a modal window blocks refuses
// them as it refuses clicks and keys.
#pragma once

namespace Toolkit {

// From now on, until the application ends, a close request to a window
// that a modal window blocks changes nothing. Qt holds most of them back
// itself, but not the compositor's close on Wayland with Qt 6.4, which
// closes the window directly. Calling it again changes nothing.
void refuseClosingBlockedWindows();

} // namespace Toolkit
