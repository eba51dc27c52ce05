#pragma once

#include "model/ProbeError.h"

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace torvik {

/// Why one step of a probe failed: a probe error, the caller's cancellation, or an error of the
/// operating system that has no probe error of its own (its description is shown as it stands).
class ProbeFailure {
public:
  enum class Kind { error, cancelled, system };

  ProbeFailure(ProbeError error) : m_kind(Kind::error), m_error(std::move(error)) {} // NOLINT: implicit
  static ProbeFailure cancelled() { return ProbeFailure(Kind::cancelled, "Cancelled"); }
  static ProbeFailure system(std::string description) {
    return ProbeFailure(Kind::system, std::move(description));
  }

  Kind kind() const { return m_kind; }
  bool isCancelled() const { return m_kind == Kind::cancelled; }
  /// The probe error; present exactly for Kind::error.
  const std::optional<ProbeError>& error() const { return m_error; }
  /// True for ProbeError::timeout.
  bool isTimeout() const { return m_error && m_error->kind() == ProbeError::Kind::timeout; }
  /// The user-facing description: the probe error's message, or the text itself.
  std::string description() const { return m_error ? m_error->message() : m_text; }

private:
  ProbeFailure(Kind kind, std::string text) : m_kind(kind), m_text(std::move(text)) {}

  Kind m_kind;
  std::optional<ProbeError> m_error;
  std::string m_text;
};

/// A value or the failure that prevented it.
template <class T> class ProbeOutcome {
public:
  ProbeOutcome(T value) : m_value(std::in_place_index<0>, std::move(value)) {}                // NOLINT
  ProbeOutcome(ProbeFailure failure) : m_value(std::in_place_index<1>, std::move(failure)) {} // NOLINT
  ProbeOutcome(ProbeError error)
      : m_value(std::in_place_index<1>, ProbeFailure(std::move(error))) {} // NOLINT

  bool ok() const { return m_value.index() == 0; }
  explicit operator bool() const { return ok(); }

  /// The value; only when ok().
  T& value() & { return std::get<0>(m_value); }
  const T& value() const& { return std::get<0>(m_value); }
  T&& value() && { return std::get<0>(std::move(m_value)); }

  /// The failure; only when !ok().
  const ProbeFailure& failure() const { return std::get<1>(m_value); }

private:
  std::variant<T, ProbeFailure> m_value;
};

} // namespace torvik
