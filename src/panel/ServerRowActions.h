#pragma once

#include <functional>

namespace torvik {

/// The commands of one server's rows, context menu and card title, built by the panel state for
/// the server's name. Each does nothing once the panel state is gone. Main thread.
struct ServerRowActions {
  std::function<void()> select;          ///< select it and open its card, or close the open card
  std::function<void()> checkAgain;      ///< check it again now
  std::function<void()> hide;            ///< hide it, with a few seconds to undo
  std::function<void()> togglePause;     ///< pause or resume its checks
  std::function<void()> allowFile;       ///< allow its scanned config files, then check it
  std::function<void()> togglePin;       ///< pin or unpin it
  std::function<void(bool)> setIntended; ///< mark its launch differences as intended, or unmark
  std::function<void()> askAgent;        ///< copy the ask-an-agent prompt
};

} // namespace torvik
