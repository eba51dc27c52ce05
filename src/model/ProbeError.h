#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace torvik {

/// The failure of one probe, with the one-line message the user sees.
class ProbeError {
public:
  enum class Kind {
    spawnFailed,
    timeout,
    handshakeRejected,
    nonZeroExit,
    exitedAfterStart,
    invalidURL,
    httpError,
    protocolError,
    headerHelper,
    noData,
  };

  static ProbeError spawnFailed(std::string text) { return ProbeError(Kind::spawnFailed, std::move(text)); }
  static ProbeError timeout(double seconds);
  static ProbeError handshakeRejected(std::string text) {
    return ProbeError(Kind::handshakeRejected, std::move(text));
  }
  static ProbeError nonZeroExit(int32_t status);
  static ProbeError exitedAfterStart(int32_t status);
  static ProbeError invalidURL(std::string text) { return ProbeError(Kind::invalidURL, std::move(text)); }
  static ProbeError httpError(int64_t status, std::string body);
  static ProbeError protocolError(std::string text) {
    return ProbeError(Kind::protocolError, std::move(text));
  }
  static ProbeError headerHelper(std::string text) { return ProbeError(Kind::headerHelper, std::move(text)); }
  static ProbeError noData() { return ProbeError(Kind::noData, {}); }

  Kind kind() const { return m_kind; }
  /// The text of spawnFailed, handshakeRejected, invalidURL, protocolError and headerHelper,
  /// or the response body of httpError.
  const std::string& text() const { return m_text; }
  /// The duration of timeout, in seconds.
  double seconds() const { return m_seconds; }
  /// The exit status of nonZeroExit and exitedAfterStart, or the HTTP status of httpError.
  int64_t status() const { return m_status; }

  /// The user-facing message. Every text it quotes is masked with the server's known values (and
  /// by shape) as a whole, and only then cut to the quote's length.
  std::string message(const std::vector<std::string>& known) const;

private:
  ProbeError(Kind kind, std::string text) : m_kind(kind), m_text(std::move(text)) {}

  Kind m_kind;
  std::string m_text;
  double m_seconds = 0;
  int64_t m_status = 0;
};

} // namespace torvik
