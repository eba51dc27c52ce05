#pragma once

#include "process/ChildProcess.h"

#include <optional>

namespace torvik::FilterProxy {

// How the end of the real server's keeper (`FilterKeeper`), the proxy's child, is read. The proxy
// never reaps it (ChildProcess observes the exit without reaping), so its id cannot be given to
// another process while the proxy may still signal it.

/// The exit status the proxy takes over from its child: the child's own when it exited, else 1
/// (ended by a signal, or its end could not be read).
int statusOf(const std::optional<Termination>& end);

} // namespace torvik::FilterProxy
