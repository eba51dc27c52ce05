#pragma once

#include "settings/GeneralPane.h"

#include <optional>
#include <string>

namespace torvik {

/// Open at login kept in memory for the length of a run: the demo's switch acts on the demo
/// alone, and no desktop starts anything because of it.
class MemoryLoginItem final : public LoginItem {
public:
  bool isEnabled() const override { return m_enabled; }
  std::optional<std::string> setEnabled(bool enabled) override {
    m_enabled = enabled;
    return std::nullopt;
  }

private:
  bool m_enabled = false;
};

} // namespace torvik
