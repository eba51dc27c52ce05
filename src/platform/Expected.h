#pragma once

#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

namespace torvik {

/// The error half of an Expected, spelled at the return site: `return Unexpected(WriteError::x);`.
template <class E> struct Unexpected {
  // A constructor rather than an aggregate, so that `Unexpected(e)` also compiles with compilers
  // that cannot initialise aggregates from parentheses (clang before 16, used for the fuzzers).
  explicit Unexpected(E failure) : error(std::move(failure)) {}
  E error;
};
template <class E> Unexpected(E) -> Unexpected<E>;

/// A value or the reason there is none. Each layer keeps its own error type; this is the one
/// shape every "value or error" result takes, so callers learn it once.
template <class T, class E> class Expected {
public:
  using value_type = T;
  using error_type = E;

  template <class U = T, std::enable_if_t<std::is_constructible_v<T, U&&>, int> = 0>
  Expected(U&& value) : m_state(std::in_place_index<0>, std::forward<U>(value)) {}
  template <class G>
  Expected(Unexpected<G> failure) : m_state(std::in_place_index<1>, std::move(failure.error)) {}

  bool has_value() const { return m_state.index() == 0; }
  explicit operator bool() const { return has_value(); }

  T& value() & { return std::get<0>(m_state); }
  const T& value() const& { return std::get<0>(m_state); }
  T&& value() && { return std::get<0>(std::move(m_state)); }
  T& operator*() & { return value(); }
  const T& operator*() const& { return value(); }
  T&& operator*() && { return std::move(*this).value(); }
  T* operator->() { return &value(); }
  const T* operator->() const { return &value(); }

  E& error() & { return std::get<1>(m_state); }
  const E& error() const& { return std::get<1>(m_state); }
  E&& error() && { return std::get<1>(std::move(m_state)); }

  template <class U> T value_or(U&& fallback) const& {
    return has_value() ? value() : static_cast<T>(std::forward<U>(fallback));
  }

private:
  std::variant<T, E> m_state;
};

/// Success without a value, or the reason for failure.
template <class E> class Expected<void, E> {
public:
  using value_type = void;
  using error_type = E;

  Expected() = default;
  template <class G> Expected(Unexpected<G> failure) : m_error(std::in_place, std::move(failure.error)) {}

  bool has_value() const { return !m_error.has_value(); }
  explicit operator bool() const { return has_value(); }

  E& error() & { return *m_error; }
  const E& error() const& { return *m_error; }
  E&& error() && { return std::move(*m_error); }

private:
  std::optional<E> m_error;
};

} // namespace torvik
