/*
 * Passes writes to the wrapped store and posts the key to the loop when the value really changed.
 * Observers therefore run after the writing call's own work, on the loop's thread.
 */
#include "platform/ObservedDefaults.h"

namespace torvik {

ObservedDefaults::ObservedDefaults(std::shared_ptr<UserDefaults> store, Loop& loop)
    : m_store(std::move(store)), m_loop(loop), m_self(std::make_shared<ObservedDefaults*>(this)) {}

ObservedDefaults::~ObservedDefaults() = default;

void ObservedDefaults::set(std::string_view key, DefaultsValue value) {
  // Compared before the write, which replaces the old value; setting a missing key counts as a
  // change.
  const bool changes = m_store->object(key) != value;
  m_store->set(key, std::move(value));
  if (changes) {
    tell(key);
  }
}

void ObservedDefaults::removeObject(std::string_view key) {
  const bool changes = m_store->contains(key);
  m_store->removeObject(key);
  if (changes) {
    tell(key);
  }
}

void ObservedDefaults::tell(std::string_view key) {
  // The key is copied because the caller's text may be gone when the task runs.
  m_loop.post([weak = std::weak_ptr<ObservedDefaults*>(m_self), key = std::string(key)] {
    if (const auto self = weak.lock()) {
      (*self)->m_changed.emit(key);
    }
  });
}

} // namespace torvik
