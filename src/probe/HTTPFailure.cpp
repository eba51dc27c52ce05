/*
 * Words the failures of an exchange and sorts them for the probes. `m_kind` selects the text,
 * while the two judgements look at which optional is filled; the constructors set both together,
 * so they agree.
 */
#include "probe/HTTPFailure.h"

namespace torvik {

NetworkError NetworkError::timedOut() {
  return {Code::timedOut, "The request timed out."};
}

NetworkError NetworkError::cancelled() {
  return {Code::cancelled, "cancelled"};
}

HTTPFailure HTTPFailure::json(std::string description) {
  return HTTPFailure(Kind::json, std::move(description));
}

HTTPFailure HTTPFailure::foreignEndpoint() {
  return HTTPFailure(Kind::foreignEndpoint, "The event stream named an endpoint on another origin");
}

std::string HTTPFailure::description(const std::vector<std::string>& known) const {
  switch (m_kind) {
  case Kind::probe:
    // `known` is used for this kind alone; the others return their stored text unmasked.
    return m_error->message(known);
  case Kind::network:
    return m_network->description;
  case Kind::json:
  case Kind::foreignEndpoint:
    return m_text;
  }
  return m_text;
}

bool HTTPFailure::isTransient() const {
  if (m_error) {
    // A probe error carrying HTTP status 503 is therefore not transient: its kind is `httpError`,
    // not `timeout`.
    return m_error->kind() == ProbeError::Kind::timeout;
  }
  if (m_network) {
    switch (m_network->code) {
    case NetworkError::Code::timedOut:
    case NetworkError::Code::networkConnectionLost:
    case NetworkError::Code::notConnectedToInternet:
      return true;
    default:
      return false;
    }
  }
  return false;
}

bool HTTPFailure::needsAttention() const {
  return m_error && m_error->kind() == ProbeError::Kind::httpError &&
         (m_error->status() == 401 || m_error->status() == 403);
}

} // namespace torvik
