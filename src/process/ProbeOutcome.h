#pragma once

#include "model/ProbeError.h"
#include "platform/Expected.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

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
  /// The user-facing description: the probe error's message (masked with the server's known
  /// values), or the text itself.
  std::string description(const std::vector<std::string>& known) const {
    return m_error ? m_error->message(known) : m_text;
  }

private:
  ProbeFailure(Kind kind, std::string text) : m_kind(kind), m_text(std::move(text)) {}

  Kind m_kind;
  std::optional<ProbeError> m_error;
  std::string m_text;
};

/// A value or the failure that prevented it.
template <class T> using ProbeOutcome = Expected<T, ProbeFailure>;

} // namespace torvik
