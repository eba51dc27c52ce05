#pragma once

#include "platform/UserDefaults.h"

#include <mutex>
#include <string>

namespace torvik {

/// A defaults store that lives only in memory: for tests and for demo runs, which must neither
/// read nor change the user's real settings.
class MemoryDefaults final : public UserDefaults {
public:
  explicit MemoryDefaults(std::string suite = "memory");

  std::string suiteName() const override { return m_suite; }
  std::optional<DefaultsValue> object(std::string_view key) const override;
  void set(std::string_view key, DefaultsValue value) override;
  void removeObject(std::string_view key) override;
  DefaultsValue::Dictionary dictionaryRepresentation() const override;

private:
  const std::string m_suite;
  mutable std::mutex m_mutex;
  DefaultsValue::Dictionary m_values;
};

} // namespace torvik
