#pragma once

#include "platform/Loop.h"
#include "platform/Signal.h"
#include "platform/UserDefaults.h"

#include <memory>
#include <string>

namespace torvik {

/// A defaults store that tells observers which key changed, for the services that follow a
/// preference by themselves (the appearance, the global hot key) whoever writes it. Reads and
/// writes go to the store it wraps; a write that changes a value tells `changed()` with its key
/// on the loop's thread, soon after, from whichever thread it was made.
class ObservedDefaults final : public UserDefaults {
public:
  /// The loop must outlive the store.
  ObservedDefaults(std::shared_ptr<UserDefaults> store, Loop& loop);
  ~ObservedDefaults() override;
  ObservedDefaults(const ObservedDefaults&) = delete;
  ObservedDefaults& operator=(const ObservedDefaults&) = delete;

  std::string suiteName() const override { return m_store->suiteName(); }
  std::optional<DefaultsValue> object(std::string_view key) const override { return m_store->object(key); }
  void set(std::string_view key, DefaultsValue value) override;
  void removeObject(std::string_view key) override;
  DefaultsValue::Dictionary dictionaryRepresentation() const override {
    return m_store->dictionaryRepresentation();
  }

  /// The key of a changed value; main loop thread only.
  Signal<std::string>& changed() { return m_changed; }

private:
  void tell(std::string_view key);

  const std::shared_ptr<UserDefaults> m_store;
  Loop& m_loop;
  Signal<std::string> m_changed;
  /// Told changes check it on the loop: none reaches a store that is gone.
  std::shared_ptr<ObservedDefaults*> m_self;
};

} // namespace torvik
