#pragma once

#include <cstdint>
#include <functional>
#include <utility>
#include <vector>

namespace torvik {

/// Tells observers that something changed. Lives on one thread (the main loop's); a slot may
/// connect or disconnect slots while it is being told, which takes effect from the next emit.
template <class... Args> class Signal {
public:
  using Slot = std::function<void(const Args&...)>;
  using Connection = uint64_t;

  /// Adds an observer; keep the id to remove it again.
  Connection connect(Slot slot) {
    const Connection id = m_next++;
    m_slots.emplace_back(id, std::move(slot));
    return id;
  }

  /// Removes an observer; unknown ids are ignored.
  void disconnect(Connection id) {
    std::erase_if(m_slots, [id](const auto& entry) { return entry.first == id; });
  }

  /// Calls every observer, in the order they connected.
  void emit(const Args&... args) const {
    const auto slots = m_slots; // a slot may change the list while we walk it
    for (const auto& entry : slots) {
      entry.second(args...);
    }
  }

private:
  std::vector<std::pair<Connection, Slot>> m_slots;
  Connection m_next = 1;
};

} // namespace torvik
