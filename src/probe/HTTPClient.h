#pragma once

#include "probe/HTTPFailure.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace torvik {

/// Header fields in the order they are sent or were received; names as written.
using HTTPHeaderList = std::vector<std::pair<std::string, std::string>>;

/// The first value of a header, its name compared without regard to letter case.
std::optional<std::string> headerValue(const HTTPHeaderList& headers, std::string_view name);

/// One request as the probes build it.
struct HTTPRequest {
  std::string method = "GET";
  std::string url;
  HTTPHeaderList headers;
  std::string body;
  /// The request fails with timedOut when it has not finished within this time.
  std::chrono::nanoseconds timeout = std::chrono::seconds(10);
};

/// The status line and header fields of an answer.
struct HTTPResponse {
  int64_t status = 0;
  HTTPHeaderList headers;
  std::string url; ///< the URL that gave this answer

  std::optional<std::string> header(std::string_view name) const { return headerValue(headers, name); }
};

/// What one read of a body gave.
struct BodyChunk {
  enum class Kind { data, end, waiting };
  Kind kind = Kind::end;
  std::string bytes; ///< the bytes of a data chunk
};

/// An answer whose status and headers have arrived and whose body streams in. Destroying it
/// abandons the transfer: an unfinished body closes its connection.
class HTTPStream {
public:
  virtual ~HTTPStream() = default;
  virtual const HTTPResponse& response() const = 0;
  /// The next bytes of the body as they arrive; `waiting` when none came within `wait`, `end`
  /// after the last byte. Fails with the transfer's network failure.
  virtual HTTPOutcome<BodyChunk> read(std::chrono::nanoseconds wait) = 0;
};

/// The connections of one probe. Requests of one session may stream at the same time (an event
/// stream stays open while messages are posted), but the session is used by one thread at a time.
/// Destroying it closes every connection it holds. It follows no redirect and keeps no cookies.
class HTTPSession {
public:
  virtual ~HTTPSession() = default;
  /// Sends the request and waits for the answer's status and headers.
  virtual HTTPOutcome<std::unique_ptr<HTTPStream>> send(const HTTPRequest& request) = 0;
};

/// Makes sessions; shared by every probe of the process and safe to use from several threads.
class HTTPClient {
public:
  virtual ~HTTPClient() = default;
  /// A new session; its transfers end with `cancelled` as soon as `stop` is requested.
  virtual std::unique_ptr<HTTPSession> makeSession(std::stop_token stop = {}) = 0;
};

} // namespace torvik
