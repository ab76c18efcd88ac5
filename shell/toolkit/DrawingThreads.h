// SPDX-License-Identifier: MIT
// Qt draws large areas on threads of a pool and waits for them; where the
// pool cannot create a thread, it waits for ever, and the window with it.
#pragma once

namespace Toolkit {

// Before the application is made. Qt 6.5 and later then draw on the
// calling thread; Qt 6.4 cannot be told to.
void drawWithoutThreadPool();

// Once the application is made. With Qt 6.4, starts the threads that Qt
// draws on and keeps them for the whole run, so that drawing never needs
// a new one; a Failure when not one can be started.
void startDrawingThreads();

} // namespace Toolkit
