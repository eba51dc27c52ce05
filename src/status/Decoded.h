#pragma once

#include <optional>
#include <string>
#include <utility>

namespace torvik {

/// The outcome of strictly decoding a shared JSON record: the value, or why the document was
/// refused (a human-readable description naming the bad key).
template <class T> struct Decoded {
  std::optional<T> value;
  std::string error; ///< set exactly when `value` is not

  static Decoded success(T decoded) { return Decoded{std::move(decoded), {}}; }
  static Decoded failure(std::string why) { return Decoded{std::nullopt, std::move(why)}; }

  explicit operator bool() const { return value.has_value(); }
  const T& operator*() const { return *value; }
  const T* operator->() const { return &*value; }
};

} // namespace torvik
