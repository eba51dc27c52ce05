/*
 * Sends HTTP requests through libcurl's multi interface, returning once the headers are in and
 * leaving the body to be read piece by piece. A session holds one multi handle; each request
 * becomes a transfer registered on it, which the returned stream then owns. No thread runs in the
 * background: bytes move while send or read is inside drive, and such a call advances all
 * transfers of the session. As a multi handle must not be used by two threads at once, calls on a
 * session and its streams must not overlap.
 */
#include "probe/CurlHTTPClient.h"

#include "process/SystemEnvironment.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <curl/curl.h>
#include <functional>
#include <mutex>

namespace torvik {

namespace {

using Clock = std::chrono::steady_clock;

// A reader that has not taken this much pauses its transfer until it does.
constexpr std::size_t kPauseAbove = 1024 * 1024;
// Longest single wait inside libcurl's poll, so a stop request is never missed for long.
constexpr int kMaxPollMilliseconds = 200;
// What libcurl is given beyond a request's own timeout before the caller stops waiting.
constexpr auto kSendMargin = std::chrono::seconds(1);

// The connection cache and transfers of one session; kept alive by every stream it handed out.
struct MultiCore {
  CURLM* multi = curl_multi_init();
  // Written by the thread that requests the stop and read inside drive, hence atomic. It is not
  // reset, so a stopped session stays stopped.
  std::atomic<bool> stopped{false};

  MultiCore() = default;
  MultiCore(const MultiCore&) = delete;
  MultiCore& operator=(const MultiCore&) = delete;
  ~MultiCore() { curl_multi_cleanup(multi); }
};

// One request with its answer. libcurl holds raw pointers to this object, its body and its header
// list, so it must stay at one address: it lives on the heap and cannot be copied. Its share in
// the core keeps the multi handle alive after the session is gone.
struct Transfer {
  std::shared_ptr<MultiCore> core;
  CURL* easy = nullptr;
  curl_slist* headerList = nullptr;
  std::string requestBody; // libcurl reads it in place
  bool added = false;

  HTTPResponse response;
  int64_t pendingStatus = 0;
  HTTPHeaderList pendingHeaders;
  bool headersDone = false;

  std::string received;
  bool paused = false;
  bool finished = false;
  CURLcode result = CURLE_OK;

  explicit Transfer(std::shared_ptr<MultiCore> owner) : core(std::move(owner)), easy(curl_easy_init()) {}
  Transfer(const Transfer&) = delete;
  Transfer& operator=(const Transfer&) = delete;
  // The order is libcurl's: leave the multi handle, clean up the easy handle, and free the header
  // list once nothing uses it.
  ~Transfer() {
    if (added) {
      curl_multi_remove_handle(core->multi, easy);
    }
    curl_easy_cleanup(easy);
    curl_slist_free_all(headerList);
  }
};

std::string trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) {
    return {};
  }
  const auto last = text.find_last_not_of(" \t\r\n");
  return std::string(text.substr(first, last - first + 1));
}

// libcurl calls this for one header line at a time, without a terminating zero. A status line
// starts a new block, fields collect in it, and the blank line decides whether it is the final
// answer. Returning a length other than the one given would make libcurl fail the transfer.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  const size_t length = size * count;
  if (transfer->headersDone) {
    return length; // trailers
  }
  const std::string_view line(data, length);
  if (line.rfind("HTTP/", 0) == 0) {
    transfer->pendingHeaders.clear();
    transfer->pendingStatus = 0;
    const auto space = line.find(' ');
    if (space != std::string_view::npos) {
      int64_t status = 0;
      // Reads the digits after the first space: "HTTP/1.1 404 Not Found" gives 404, "HTTP/2 200"
      // gives 200.
      for (size_t i = space + 1; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i) {
        status = status * 10 + (line[i] - '0');
      }
      transfer->pendingStatus = status;
    }
    return length;
  }
  if (line == "\r\n" || line == "\n") {
    // Interim answers are passed over and the next block is awaited: 103 fails both tests, 200
    // passes the first. A status line without a number leaves 0, which counts as final.
    if (transfer->pendingStatus >= 200 || transfer->pendingStatus < 100) {
      transfer->response.status = transfer->pendingStatus;
      transfer->response.headers = std::move(transfer->pendingHeaders);
      transfer->headersDone = true;
    }
    return length;
  }
  if ((line.front() == ' ' || line.front() == '\t') && !transfer->pendingHeaders.empty()) {
    transfer->pendingHeaders.back().second += " " + trimmed(line);
    return length;
  }
  const auto colon = line.find(':');
  if (colon != std::string_view::npos) {
    transfer->pendingHeaders.emplace_back(trimmed(line.substr(0, colon)), trimmed(line.substr(colon + 1)));
  }
  return length;
}

// The level is checked before appending, so the buffer can exceed the limit by one delivery. On a
// pause libcurl keeps the refused bytes and delivers them again once read resumes the transfer, so
// none are lost.
size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto* transfer = static_cast<Transfer*>(user);
  if (transfer->received.size() >= kPauseAbove) {
    transfer->paused = true;
    return CURL_WRITEFUNC_PAUSE;
  }
  transfer->received.append(data, size * count);
  return size * count;
}

// Cancellation reaches a running transfer here: libcurl calls this often while it works.
int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<MultiCore*>(user)->stopped.load() ? 1 : 0;
}

NetworkError networkError(CURLcode code, CURL* easy) {
  long osError = 0;
  curl_easy_getinfo(easy, CURLINFO_OS_ERRNO, &osError);
  switch (code) {
  case CURLE_OPERATION_TIMEDOUT:
    return NetworkError::timedOut();
  case CURLE_ABORTED_BY_CALLBACK:
    return NetworkError::cancelled();
  case CURLE_COULDNT_CONNECT:
    // libcurl has one code for failed connects; the system error tells a machine without a network
    // (ENETUNREACH) from a server that refuses (ECONNREFUSED).
    if (osError == ENETUNREACH || osError == ENETDOWN) {
      return {NetworkError::Code::notConnectedToInternet, "The Internet connection appears to be offline."};
    }
    return {NetworkError::Code::cannotConnectToHost, "Could not connect to the server."};
  case CURLE_COULDNT_RESOLVE_HOST:
  case CURLE_COULDNT_RESOLVE_PROXY:
    return {NetworkError::Code::cannotFindHost, "A server with the specified hostname could not be found."};
  case CURLE_SEND_ERROR:
  case CURLE_RECV_ERROR:
  case CURLE_GOT_NOTHING:
  case CURLE_PARTIAL_FILE:
  case CURLE_HTTP2:
  case CURLE_HTTP2_STREAM:
    return {NetworkError::Code::networkConnectionLost, "The network connection was lost."};
  case CURLE_SSL_CONNECT_ERROR:
  case CURLE_PEER_FAILED_VERIFICATION:
  case CURLE_SSL_CERTPROBLEM:
  case CURLE_SSL_CIPHER:
  case CURLE_SSL_CACERT_BADFILE:
  case CURLE_SSL_ISSUER_ERROR:
    return {NetworkError::Code::secureConnectionFailed,
            "An SSL error has occurred and a secure connection to the server cannot be made."};
  case CURLE_UNSUPPORTED_PROTOCOL:
  case CURLE_URL_MALFORMAT:
    return {NetworkError::Code::unsupportedURL, "unsupported URL"};
  default:
    return {NetworkError::Code::other, curl_easy_strerror(code)};
  }
}

bool isHeaderToken(std::string_view name) {
  return !name.empty() && std::all_of(name.begin(), name.end(), [](char c) {
    const auto byte = static_cast<unsigned char>(c);
    return byte > 0x20 && byte < 0x7F && c != ':';
  });
}

// A zero byte is refused too, because the header line goes to libcurl as a C string and would end
// there.
bool isHeaderValue(std::string_view value) {
  return std::none_of(value.begin(), value.end(), [](char c) { return c == '\r' || c == '\n' || c == '\0'; });
}

enum class Drive { done, timedOut, cancelled };

// Runs the session's transfers until `done` holds, the wait ends or the session is stopped.
template <class Done> Drive drive(MultiCore& core, Clock::time_point until, Done done) {
  for (;;) {
    int running = 0;
    curl_multi_perform(core.multi, &running);
    int left = 0;
    while (CURLMsg* message = curl_multi_info_read(core.multi, &left)) {
      if (message->msg != CURLMSG_DONE) {
        continue;
      }
      // Gets back the pointer stored by configure, so the end is noted on the right transfer even
      // while another stream is waiting. libcurl reports each end once, so it has to be recorded
      // here.
      Transfer* transfer = nullptr;
      curl_easy_getinfo(message->easy_handle, CURLINFO_PRIVATE, reinterpret_cast<char**>(&transfer));
      if (transfer != nullptr) {
        transfer->finished = true;
        transfer->result = message->data.result;
      }
    }
    // Tested before the stop flag and the deadline, so a result from this pass is still delivered,
    // and even an expired deadline allows one round of work.
    if (done()) {
      return Drive::done;
    }
    if (core.stopped.load()) {
      return Drive::cancelled;
    }
    const auto now = Clock::now();
    if (now >= until) {
      return Drive::timedOut;
    }
    // Rounded up, so a remainder of 0.3 ms polls for 1 ms instead of spinning with 0; 5 s is cut
    // to 200 ms.
    const auto wait = std::chrono::ceil<std::chrono::milliseconds>(until - now).count();
    curl_multi_poll(core.multi, nullptr, 0, static_cast<int>(std::min<int64_t>(wait, kMaxPollMilliseconds)),
                    nullptr);
  }
}

class CurlStream final : public HTTPStream {
public:
  explicit CurlStream(std::unique_ptr<Transfer> transfer) : m_transfer(std::move(transfer)) {}

  const HTTPResponse& response() const override { return m_transfer->response; }

  // Buffered bytes go out before an error or the end is reported, so data that came ahead of a
  // failure still reaches the caller. It waits only when the buffer is empty and the transfer is
  // running. A wait that runs out gives `waiting`, after which the caller can read again; a zero
  // or negative wait does a single round.
  HTTPOutcome<BodyChunk> read(std::chrono::nanoseconds wait) override {
    Transfer& transfer = *m_transfer;
    const auto ready = [&transfer] { return !transfer.received.empty() || transfer.finished; };
    if (!ready()) {
      const auto until = Clock::now() + std::max(wait, std::chrono::nanoseconds::zero());
      const Drive outcome = drive(*transfer.core, until, ready);
      if (outcome == Drive::cancelled) {
        return Unexpected(NetworkError::cancelled());
      }
      if (outcome == Drive::timedOut) {
        return BodyChunk{BodyChunk::Kind::waiting, {}};
      }
    }
    if (!transfer.received.empty()) {
      BodyChunk chunk{BodyChunk::Kind::data, std::move(transfer.received)};
      // A moved-from string has no promised content, so it is emptied here. Buffer and flag are
      // both reset before curl_easy_pause, which may call onBody at once and fill or set them
      // again.
      transfer.received.clear();
      if (transfer.paused) {
        transfer.paused = false;
        curl_easy_pause(transfer.easy, CURLPAUSE_CONT);
      }
      return chunk;
    }
    if (transfer.result != CURLE_OK) {
      return Unexpected(networkError(transfer.result, transfer.easy));
    }
    return BodyChunk{BodyChunk::Kind::end, {}};
  }

private:
  std::unique_ptr<Transfer> m_transfer;
};

class CurlSession final : public HTTPSession {
public:
  CurlSession(std::shared_ptr<const ProxySettings> proxies, std::stop_token stop)
      : m_proxies(std::move(proxies)), m_core(std::make_shared<MultiCore>()),
        m_wake(stop, [core = m_core.get()] {
          // Runs on the thread that requests the stop, or during construction if that has already
          // happened. The flag is set first so that the woken drive finds it; curl_multi_wakeup
          // may be called from another thread.
          core->stopped = true;
          curl_multi_wakeup(core->multi);
        }) {}

  // Ends when the final headers are complete or the transfer is over. An early return destroys the
  // transfer, whose destructor takes it out of the multi handle if it was added.
  HTTPOutcome<std::unique_ptr<HTTPStream>> send(const HTTPRequest& request) override {
    if (m_core->stopped.load()) {
      return Unexpected(NetworkError::cancelled());
    }
    auto transfer = std::make_unique<Transfer>(m_core);
    if (m_core->multi == nullptr || transfer->easy == nullptr) {
      return Unexpected(NetworkError{NetworkError::Code::other, "Could not create an HTTP request"});
    }
    for (const auto& [name, value] : request.headers) {
      if (!isHeaderToken(name) || !isHeaderValue(value)) {
        // A line break in a value would start a header of its own (or a second request).
        return Unexpected(
            NetworkError{NetworkError::Code::invalidHeader, "Invalid HTTP header field: " + name});
      }
      // libcurl sends a header without a value only in the form "Name;", since "Name:" means
      // leaving that header out.
      const std::string line = value.empty() ? name + ";" : name + ": " + value;
      transfer->headerList = curl_slist_append(transfer->headerList, line.c_str());
    }
    // No "Expect: 100-continue" round trip before a body.
    transfer->headerList = curl_slist_append(transfer->headerList, "Expect:");
    configure(*transfer, request);
    if (curl_multi_add_handle(m_core->multi, transfer->easy) != CURLM_OK) {
      return Unexpected(NetworkError{NetworkError::Code::other, "Could not start an HTTP request"});
    }
    transfer->added = true;
    Transfer& running = *transfer;
    // A request with a 30 s timeout is given up here after 31 s, so libcurl's own limit normally
    // ends it first.
    const auto until = Clock::now() + request.timeout + kSendMargin;
    const Drive outcome =
        drive(*m_core, until, [&running] { return running.headersDone || running.finished; });
    if (outcome == Drive::cancelled) {
      return Unexpected(NetworkError::cancelled());
    }
    if (outcome == Drive::timedOut) {
      return Unexpected(NetworkError::timedOut());
    }
    if (!running.headersDone) {
      if (running.result != CURLE_OK) {
        return Unexpected(networkError(running.result, running.easy));
      }
      running.headersDone = true; // an answer without a status line: judged by the caller
    }
    running.response.url = request.url;
    return std::unique_ptr<HTTPStream>(std::make_unique<CurlStream>(std::move(transfer)));
  }

private:
  // libcurl copies the URL and proxy strings, so temporaries will do for them. The header list,
  // the body and the callback data are kept as pointers and must live as long as the transfer.
  void configure(Transfer& transfer, const HTTPRequest& request) {
    CURL* easy = transfer.easy;
    // At least 1, because libcurl takes a total timeout of 0 as no limit. The limit covers the
    // whole transfer, reading the body included.
    const auto milliseconds =
        std::max<int64_t>(1, std::chrono::ceil<std::chrono::milliseconds>(request.timeout).count());
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, static_cast<long>(milliseconds));
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(milliseconds));
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
    // Both set, so libcurl reads no proxy variable of its own: an empty proxy is none.
    curl_easy_setopt(easy, CURLOPT_PROXY, m_proxies->proxyFor(request.url).c_str());
    curl_easy_setopt(easy, CURLOPT_NOPROXY, m_proxies->noProxy.c_str());
    // Behind a proxy, the answer to its CONNECT is not the server's answer.
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, transfer.headerList);
    curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer);
    curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(easy, CURLOPT_XFERINFODATA, transfer.core.get());
    if (request.method == "GET") {
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    } else if (request.method == "HEAD") {
      curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    } else if (request.method == "POST" || !request.body.empty()) {
      // CURLOPT_POSTFIELDS does not copy, so the transfer keeps the body. Its size is given
      // explicitly, which allows zero bytes inside. A PUT with a body takes this path too and then
      // replaces just the method name.
      transfer.requestBody = request.body;
      curl_easy_setopt(easy, CURLOPT_POST, 1L);
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(transfer.requestBody.size()));
      curl_easy_setopt(easy, CURLOPT_POSTFIELDS, transfer.requestBody.c_str());
      if (request.method != "POST") {
        curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
      }
    } else {
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.c_str());
    }
  }

  std::shared_ptr<const ProxySettings> m_proxies;
  std::shared_ptr<MultiCore> m_core;
  // Declared last and so destroyed first: its destructor waits for a callback running on another
  // thread, which uses a raw pointer to the core that m_core still keeps alive.
  std::stop_callback<std::function<void()>> m_wake;
};

} // namespace

CurlHTTPClient::CurlHTTPClient() : CurlHTTPClient(ProcessSystemEnvironment().variables()) {}

CurlHTTPClient::CurlHTTPClient(const TextMap& environment)
    : m_proxies(std::make_shared<const ProxySettings>(ProxySettings::from(environment))) {
  // libcurl's global set-up has to come before the first handle and is needed once per process,
  // however many clients are made.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

std::unique_ptr<HTTPSession> CurlHTTPClient::makeSession(std::stop_token stop) {
  return std::make_unique<CurlSession>(m_proxies, std::move(stop));
}

} // namespace torvik
