#include "model/ProbeError.h"

#include "model/SecretMask.h"
#include "platform/Numbers.h"
#include "platform/Unicode.h"

#include <cmath>

namespace torvik {

namespace {

constexpr std::size_t kHandshakeQuoteLength = 240;
constexpr std::size_t kHttpBodyQuoteLength = 120;

std::string secondsText(double seconds) {
  if (std::isfinite(seconds) && seconds == std::floor(seconds) && std::fabs(seconds) < 9.0e15) {
    return Numbers::text(static_cast<int64_t>(seconds));
  }
  return Numbers::fixed(seconds, 1);
}

} // namespace

ProbeError ProbeError::timeout(double seconds) {
  ProbeError error(Kind::timeout, {});
  error.m_seconds = seconds;
  return error;
}

ProbeError ProbeError::nonZeroExit(int32_t status) {
  ProbeError error(Kind::nonZeroExit, {});
  error.m_status = status;
  return error;
}

ProbeError ProbeError::exitedAfterStart(int32_t status) {
  ProbeError error(Kind::exitedAfterStart, {});
  error.m_status = status;
  return error;
}

ProbeError ProbeError::httpError(int64_t status, std::string body) {
  ProbeError error(Kind::httpError, std::move(body));
  error.m_status = status;
  return error;
}

std::string ProbeError::message() const {
  switch (m_kind) {
  case Kind::spawnFailed:
    return "Spawn error: " + m_text;
  case Kind::timeout:
    return "Timed out after " + secondsText(m_seconds) + "s";
  case Kind::handshakeRejected:
    return "Handshake rejected: " + SecretMask::scrub(Unicode::graphemePrefix(m_text, kHandshakeQuoteLength));
  case Kind::nonZeroExit:
    return "Non-zero exit (" + Numbers::text(m_status) + ")";
  case Kind::exitedAfterStart:
    return "Exited after start (" + Numbers::text(m_status) + ")";
  case Kind::invalidURL:
    return "Invalid URL: " + m_text;
  case Kind::httpError: {
    if (m_status == 401 || m_status == 403) {
      return "Needs authentication (HTTP " + Numbers::text(m_status) + ")";
    }
    std::string message = "HTTP " + Numbers::text(m_status);
    const std::string body = SecretMask::scrub(Unicode::graphemePrefix(m_text, kHttpBodyQuoteLength));
    if (!body.empty()) {
      message += ": " + body;
    }
    return message;
  }
  case Kind::protocolError:
    return "Protocol error: " + m_text;
  case Kind::headerHelper:
    return "Header helper " + m_text;
  case Kind::noData:
    return "No response from server";
  }
  return "No response from server";
}

} // namespace torvik
