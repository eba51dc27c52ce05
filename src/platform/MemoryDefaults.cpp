/*
 * Holds the values in one map behind a mutex that each lookup, change and listing locks. Results
 * leave as copies, so a caller's value stays unchanged when another thread writes later.
 */
#include "platform/MemoryDefaults.h"

namespace torvik {

MemoryDefaults::MemoryDefaults(std::string suite) : m_suite(std::move(suite)) {}

std::optional<DefaultsValue> MemoryDefaults::object(std::string_view key) const {
  const std::lock_guard lock(m_mutex);
  const auto found = m_values.find(std::string(key));
  if (found == m_values.end()) {
    return std::nullopt;
  }
  return found->second;
}

void MemoryDefaults::set(std::string_view key, DefaultsValue value) {
  const std::lock_guard lock(m_mutex);
  m_values.insert_or_assign(std::string(key), std::move(value));
}

void MemoryDefaults::removeObject(std::string_view key) {
  const std::lock_guard lock(m_mutex);
  // Removing a key that is not there does nothing.
  m_values.erase(std::string(key));
}

DefaultsValue::Dictionary MemoryDefaults::dictionaryRepresentation() const {
  const std::lock_guard lock(m_mutex);
  return m_values;
}

} // namespace torvik
