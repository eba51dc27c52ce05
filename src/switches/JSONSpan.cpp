/*
 * Looks up members by key in a parsed span tree: the path walk repeats the single-key lookup once
 * per key, and the pointers returned point into the tree itself.
 */
#include "switches/JSONSpan.h"

namespace torvik {

const JSONSpan::Member* JSONSpan::member(std::string_view key) const {
  if (kind != Kind::object) {
    return nullptr;
  }
  for (const Member& candidate : members) {
    if (candidate.key == key) {
      return &candidate;
    }
  }
  return nullptr;
}

const JSONSpan* JSONSpan::value(const std::vector<std::string>& path) const {
  const JSONSpan* current = this;
  for (const std::string& key : path) {
    const Member* next = current->member(key);
    if (next == nullptr) {
      return nullptr;
    }
    current = &next->value;
  }
  return current;
}

} // namespace torvik
