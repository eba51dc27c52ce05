#include "model/ProbeError.h"

#include "masking/SecretMask.h"
#include "platform/Numbers.h"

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

bool isSpace(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The length in bytes of a line break or space at `at` beyond ASCII: NEL, LINE and PARAGRAPH
// SEPARATOR; 0 for anything else.
std::size_t unicodeBreakLength(std::string_view text, std::size_t at) {
  const std::string_view rest = text.substr(at);
  if (rest.starts_with("\xc2\x85")) {
    return 2;
  }
  if (rest.starts_with("\xe2\x80\xa8") || rest.starts_with("\xe2\x80\xa9")) {
    return 3;
  }
  return 0;
}

// Server text on one line: every run of spaces and line breaks becomes one space, and the ends
// are trimmed. An HTML error page would otherwise put its line breaks into what every view shows
// as a single line.
std::string oneLine(std::string_view text) {
  std::string line;
  line.reserve(text.size());
  bool pendingSpace = false;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t breakLength = unicodeBreakLength(text, at);
    if (breakLength > 0 || isSpace(text[at])) {
      pendingSpace = !line.empty();
      at += breakLength > 0 ? breakLength : 1;
      continue;
    }
    if (pendingSpace) {
      line += ' ';
      pendingSpace = false;
    }
    line += text[at++];
  }
  return line;
}

// Server output this far beyond a quote's start is never shown. A longer text (an error message
// may run to megabytes) is cut here before it is masked, on a character boundary and marked as a
// cut, so that the piece of a value the cut leaves is masked too; masking it all would cost seconds.
constexpr std::size_t kQuotedWindowBytes = 64 * 1024;

std::string quotedWindow(const std::string& text) {
  if (text.size() <= kQuotedWindowBytes) {
    return text;
  }
  std::size_t end = kQuotedWindowBytes;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) {
    --end;
  }
  return text.substr(0, end) + "\u2026";
}

// The first `limit` characters of server output as the user reads them: masked as a whole, on
// one line, then cut. A value that the cut would split is masked before, so no piece of it shows.
std::string quote(const std::string& text, const std::vector<std::string>& known, std::size_t limit) {
  std::string quoted = SecretMask::cut(oneLine(SecretMask::scrub(quotedWindow(text), known)), limit);
  while (!quoted.empty() && quoted.back() == ' ') {
    quoted.pop_back();
  }
  return quoted;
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

std::string ProbeError::message(const std::vector<std::string>& known) const {
  switch (m_kind) {
  case Kind::spawnFailed:
    return "Spawn error: " + SecretMask::scrub(m_text, known);
  case Kind::timeout:
    return "Timed out after " + secondsText(m_seconds) + "s";
  case Kind::handshakeRejected:
    return "Handshake rejected: " + quote(m_text, known, kHandshakeQuoteLength);
  case Kind::nonZeroExit:
    return "Non-zero exit (" + Numbers::text(m_status) + ")";
  case Kind::exitedAfterStart:
    return "Exited after start (" + Numbers::text(m_status) + ")";
  case Kind::invalidURL:
    return "Invalid URL: " + SecretMask::scrub(m_text, known);
  case Kind::httpError: {
    if (m_status == 401 || m_status == 403) {
      return "Needs authentication (HTTP " + Numbers::text(m_status) + ")";
    }
    std::string message = "HTTP " + Numbers::text(m_status);
    const std::string body = quote(m_text, known, kHttpBodyQuoteLength);
    if (!body.empty()) {
      message += ": " + body;
    }
    return message;
  }
  case Kind::protocolError:
    return "Protocol error: " + oneLine(SecretMask::scrub(m_text, known));
  case Kind::headerHelper:
    return "Header helper " + SecretMask::scrub(m_text, known);
  case Kind::noData:
    return "No response from server";
  }
  return "No response from server";
}

} // namespace torvik
