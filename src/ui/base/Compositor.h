#pragma once

namespace torvik::Compositor {

/// Whether a compositing manager runs, so that translucent windows show what lies behind them:
/// always on Wayland; on X11 when the screen's `_NET_WM_CM_S0` selection has an owner; never on
/// platforms without a desktop (offscreen).
bool running();

} // namespace torvik::Compositor
