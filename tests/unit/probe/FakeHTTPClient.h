#pragma once

// An HTTP client on virtual time for the unit tests of the HTTP probes: each request is answered
// by a handler of the test, bodies come as scripted pieces, and a read that finds nothing moves
// the clock on by the time it would have waited.

#include "platform/MonotonicClock.h"
#include "probe/HTTPClient.h"

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace torvik::test {

/// A clock that moves only when told to.
class ManualClock final : public MonotonicClock {
public:
  Duration now() const override { return Duration(m_now.load()); }
  void advance(Duration by) { m_now += by.count(); }

private:
  std::atomic<int64_t> m_now{1000000000000};
};

/// A body that the test (or another request's handler) fills while it is read.
struct FakeBody {
  std::deque<std::string> pieces;
  bool closed = false;
  std::optional<NetworkError> failure; ///< given once the pieces are read, instead of the end

  void push(std::string piece) { pieces.push_back(std::move(piece)); }
};

/// What one request is answered with.
struct FakeAnswer {
  int64_t status = 200;
  HTTPHeaderList headers;
  std::shared_ptr<FakeBody> body = std::make_shared<FakeBody>();
  std::optional<NetworkError> sendFailure; ///< the request fails before an answer

  static FakeAnswer json(int64_t status, std::string text, HTTPHeaderList headers = {}) {
    FakeAnswer answer;
    answer.status = status;
    answer.headers = std::move(headers);
    answer.headers.emplace_back("Content-Type", "application/json");
    answer.body->push(std::move(text));
    answer.body->closed = true;
    return answer;
  }
  static FakeAnswer events(std::string text, bool closed = true) {
    FakeAnswer answer;
    answer.headers = {{"Content-Type", "text/event-stream"}};
    answer.body->push(std::move(text));
    answer.body->closed = closed;
    return answer;
  }
  static FakeAnswer empty(int64_t status) {
    FakeAnswer answer;
    answer.status = status;
    answer.body->closed = true;
    return answer;
  }
};

class FakeStream final : public HTTPStream {
public:
  FakeStream(HTTPResponse response, std::shared_ptr<FakeBody> body, ManualClock& clock)
      : m_response(std::move(response)), m_body(std::move(body)), m_clock(clock) {}

  const HTTPResponse& response() const override { return m_response; }

  HTTPOutcome<BodyChunk> read(std::chrono::nanoseconds wait) override {
    if (!m_body->pieces.empty()) {
      BodyChunk chunk{BodyChunk::Kind::data, std::move(m_body->pieces.front())};
      m_body->pieces.pop_front();
      return chunk;
    }
    if (m_body->closed) {
      if (m_body->failure) {
        return Unexpected(*m_body->failure);
      }
      return BodyChunk{BodyChunk::Kind::end, {}};
    }
    m_clock.advance(std::max(wait, std::chrono::nanoseconds(1)));
    return BodyChunk{BodyChunk::Kind::waiting, {}};
  }

private:
  HTTPResponse m_response;
  std::shared_ptr<FakeBody> m_body;
  ManualClock& m_clock;
};

/// Answers every request through the handler and records what was sent.
class FakeHTTPClient final : public HTTPClient {
public:
  using Handler = std::function<FakeAnswer(const HTTPRequest&)>;

  explicit FakeHTTPClient(ManualClock& clock, Handler handler = {})
      : m_clock(clock), m_handler(std::move(handler)) {}

  void setHandler(Handler handler) { m_handler = std::move(handler); }
  std::vector<HTTPRequest> requests() const {
    std::lock_guard lock(m_mutex);
    return m_requests;
  }
  /// The requests with this method.
  std::vector<HTTPRequest> requests(const std::string& method) const {
    std::vector<HTTPRequest> found;
    for (auto& request : requests()) {
      if (request.method == method) {
        found.push_back(request);
      }
    }
    return found;
  }

  std::unique_ptr<HTTPSession> makeSession(std::stop_token) override {
    return std::make_unique<Session>(*this);
  }

private:
  class Session final : public HTTPSession {
  public:
    explicit Session(FakeHTTPClient& owner) : m_owner(owner) {}
    HTTPOutcome<std::unique_ptr<HTTPStream>> send(const HTTPRequest& request) override {
      {
        std::lock_guard lock(m_owner.m_mutex);
        m_owner.m_requests.push_back(request);
      }
      FakeAnswer answer = m_owner.m_handler ? m_owner.m_handler(request) : FakeAnswer::empty(404);
      if (answer.sendFailure) {
        return Unexpected(*answer.sendFailure);
      }
      HTTPResponse response{answer.status, answer.headers, request.url};
      return std::unique_ptr<HTTPStream>(
          std::make_unique<FakeStream>(response, answer.body, m_owner.m_clock));
    }

  private:
    FakeHTTPClient& m_owner;
  };

  ManualClock& m_clock;
  Handler m_handler;
  mutable std::mutex m_mutex;
  std::vector<HTTPRequest> m_requests;
};

} // namespace torvik::test
