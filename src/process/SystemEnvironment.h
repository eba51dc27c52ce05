#pragma once

#include "platform/TextMap.h"

#include <optional>
#include <string>

namespace torvik {

/// What the probes read of the application's own process: its environment, the home folder and
/// the user's account record.
class SystemEnvironment {
public:
  virtual ~SystemEnvironment() = default;
  /// The process environment as it is now.
  virtual TextMap variables() const = 0;
  /// The user's home folder.
  virtual std::string home() const = 0;
  /// The shell of the account record of the real user id; nothing when it names none.
  virtual std::optional<std::string> accountShell() const = 0;
};

/// The real process environment and password database.
class ProcessSystemEnvironment final : public SystemEnvironment {
public:
  TextMap variables() const override;
  std::string home() const override;
  std::optional<std::string> accountShell() const override;
};

} // namespace torvik
