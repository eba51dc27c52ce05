#pragma once

#include "model/ProbeError.h"
#include "platform/Expected.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace torvik {

/// A failure of the network layer, in the terms the probes judge it by.
struct NetworkError {
  enum class Code {
    timedOut,
    networkConnectionLost,
    notConnectedToInternet,
    cannotConnectToHost,
    cannotFindHost,
    secureConnectionFailed,
    tooManyRedirects,
    unsupportedURL,
    invalidHeader,
    cancelled,
    other,
  };

  Code code = Code::other;
  std::string description;

  /// The failure of a request that ran out of time, with its usual wording.
  static NetworkError timedOut();
  /// The failure of a request that was cancelled.
  static NetworkError cancelled();
};

/// Why one HTTP exchange failed: a probe error, a network failure, a body that is not JSON, or
/// an event-stream endpoint on another origin.
class HTTPFailure {
public:
  enum class Kind { probe, network, json, foreignEndpoint };

  HTTPFailure(ProbeError error) : m_kind(Kind::probe), m_error(std::move(error)) {}       // NOLINT: implicit
  HTTPFailure(NetworkError error) : m_kind(Kind::network), m_network(std::move(error)) {} // NOLINT: implicit
  /// A body that did not parse as JSON, with the parser's description.
  static HTTPFailure json(std::string description);
  /// An event stream that named an endpoint on another origin.
  static HTTPFailure foreignEndpoint();

  Kind kind() const { return m_kind; }
  const std::optional<ProbeError>& probeError() const { return m_error; }
  const std::optional<NetworkError>& network() const { return m_network; }

  /// The text a user reads: a probe error's message (masked with the server's known values), else
  /// the failure's own description.
  std::string description(const std::vector<std::string>& known) const;
  /// The failure may pass by itself: a probe time-out, or a request that timed out, lost its
  /// connection or found no network.
  bool isTransient() const;
  /// An HTTP status 401 or 403: the server wants a sign-in.
  bool needsAttention() const;
  bool isCancelled() const { return m_network && m_network->code == NetworkError::Code::cancelled; }

private:
  explicit HTTPFailure(Kind kind, std::string text) : m_kind(kind), m_text(std::move(text)) {}

  Kind m_kind;
  std::optional<ProbeError> m_error;
  std::optional<NetworkError> m_network;
  std::string m_text;
};

/// A value or the failure that prevented it.
template <class T> using HTTPOutcome = Expected<T, HTTPFailure>;

} // namespace torvik
