#pragma once

#include "platform/Paths.h"
#include "settings/GeneralPane.h"

#include <filesystem>

namespace torvik {

/// Open at login as the desktop keeps it: the XDG autostart entry of this executable. Its state
/// is read from the file each time, so an entry removed by hand shows as off.
class AutostartLoginItem final : public LoginItem {
public:
  AutostartLoginItem(Paths paths, std::filesystem::path executable)
      : m_paths(std::move(paths)), m_executable(std::move(executable)) {}

  bool isEnabled() const override;
  std::optional<std::string> setEnabled(bool enabled) override;

private:
  Paths m_paths;
  std::filesystem::path m_executable;
};

} // namespace torvik
