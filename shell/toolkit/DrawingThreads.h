// SPDX-License-Identifier: MIT
// Qt draws large areas on threads of a pool and waits for them; where the
// pool cannot create a thread, it waits for ever, and the window with it.
#pragma once

namespace Toolkit {

// Before the application is made and before any thread is started. Qt 6.5
// and later then draw on the calling thread; Qt 6.4 cannot be told to. Every
// thread shares one malloc arena, so that no thread reserves 64 MiB of
// address space for an arena of its own.
void drawWithoutThreadPool();

// Once the application is made, and once the first window has been drawn,
// which needs none of them. With Qt 6.4, starts the threads that Qt draws
// on, with small stacks, and keeps them for the whole run, so that drawing
// never needs a new one; a Failure when not one can be started. Only the
// first call does anything.
void startDrawingThreads();

} // namespace Toolkit
