/*
 * Builds one hash from a record's fields: all() hashes each field through the matching of()
 * overload and folds the results together with combine(). Types without an overload here go to
 * std::hash, which the macro at the end supplies for records, so records can nest.
 */
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace torvik::hashing {

// Hash values over every field of a record, so that equal values hash equally.

inline void combine(std::size_t& seed, std::size_t value) {
  // The shifted seed takes part, so the result depends on the order in which values are combined.
  seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2);
}

// Declared ahead so that the container overloads below can find it for element types such as
// std::string.
template <typename T> std::size_t of(const T& value);

template <typename T> std::size_t of(const std::optional<T>& value) {
  // A present value whose hash is 0 gives 1, which keeps it apart from an absent one.
  return value ? of(*value) * 31 + 1 : 0;
}

template <typename T> std::size_t of(const std::vector<T>& values) {
  std::size_t seed = values.size();
  for (const auto& value : values) {
    combine(seed, of(value));
  }
  return seed;
}

template <typename K, typename V> std::size_t of(const std::map<K, V>& values) {
  std::size_t seed = values.size();
  // A map iterates in key order, so equal maps hash equally whatever the order of insertion.
  for (const auto& [key, value] : values) {
    combine(seed, of(key));
    combine(seed, of(value));
  }
  return seed;
}

template <typename T> std::size_t of(const T& value) {
  return std::hash<T>{}(value);
}

template <typename... Fields> std::size_t all(const Fields&... fields) {
  std::size_t seed = 0;
  (combine(seed, of(fields)), ...);
  return seed;
}

} // namespace torvik::hashing

/// Declares std::hash<Type> through a member function `std::size_t hash() const`.
#define TORVIK_HASHABLE(Type)                                                                                \
  template <> struct std::hash<Type> {                                                                       \
    std::size_t operator()(const Type& value) const noexcept { return value.hash(); }                        \
  }
