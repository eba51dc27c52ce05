#pragma once

#include <functional>

/// The quit's teardown for the ways out that skip the quit. Qt ends the process itself when its
/// display goes (as at the end of a session): for X11 it says "The X11 connection broke" and calls
/// exit(); for Wayland (Qt 6.4) it says "The Wayland connection broke" and calls _exit(), which
/// runs no exit handler, so its words are the only notice. A fatal Qt message ends the process
/// too. Each way the children are stopped first, as a quit stops them, instead of being left
/// running under init. One per process.
namespace torvik::ExitTeardown {

/// Runs `stopChildren` when the process ends by exit(), as Qt is about to end it because its
/// display went, or on a fatal Qt message; on the thread that ends it, before the end, however
/// many threads end it at once: `stopChildren` must run one teardown at a time and return only
/// once it is done (`LiveRunners::stopper`). Where the display went, the process then ends at once
/// with Qt's status, 1, saying so once. Installed once, before the application runs; a normal quit
/// has stopped the children already, and the stop at its exit finds nothing left to do.
void install(std::function<void()> stopChildren);

} // namespace torvik::ExitTeardown
