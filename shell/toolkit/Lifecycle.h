// SPDX-License-Identifier: MIT
// How handlers run and how the program ends.
#pragma once

#include "shell/core/ExitStatus.h"

#include <QObject>

#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QWidget;

namespace Toolkit {

// Ends the program at once with `status`: every window, shown or hidden,
// goes away and no further handler runs. Only valid inside runHandler.
[[noreturn]] void EndProgram(int status = ExitSuccess);

// Ends the program with a message and ExitFailure as soon as another X11
// client destroys one of its windows (xdotool windowclose, XDestroyWindow),
// as a lost display does: else it would run on with no window, for good.
// Install once, after the QApplication is made.
void endWhenAWindowIsDestroyed();

// The one guard every handler runs under. A Failure is shown in a message
// box and ends the program with its status; any other exception likewise,
// with ExitFailure.
// Returns the exit status when the handler ended the program.
std::optional<int> runHandler(const std::function<void()> &handler);

// Runs `work` under the guard delayMs after `window` has been drawn for
// the first time, or after latestMs if it has not been by then (as when it
// starts minimized): for work that drawing the window does not need.
void afterFirstFrame(QWidget *window, std::function<void()> work, int latestMs = 200, int delayMs = 0);

// Work done ahead of time, on this thread while the program waits for the
// user: once `window` has been drawn (as afterFirstFrame), runs each step
// in turns of the event loop of its own until it returns false, so that
// input waits at most one turn. A step reports nothing and ends nothing:
// what it prepares is done again, with its failures, where it is needed.
using WorkStep = std::function<bool()>;
void workAhead(QWidget *window, std::vector<WorkStep> steps);

// Runs window->*handler under the guard whenever sender emits signal,
// with as many of the signal's arguments as the handler takes. Every
// handler of the program is connected this way, so that no exception, not
// even EndProgram's, ever reaches Qt's event loop.
template <typename Sender, typename Signal, typename Window, typename... Args>
void onSignal(Sender *sender, Signal signal, Window *window, void (Window::*handler)(Args...))
{
    QObject::connect(sender, signal, window, [window, handler](Args... args) {
        runHandler([&] { (window->*handler)(std::forward<Args>(args)...); });
    });
}

} // namespace Toolkit
