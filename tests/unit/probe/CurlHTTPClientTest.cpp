#include "probe/CurlHTTPClient.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace torvik::curl_http_client_test {
namespace {

// A listener on a loopback address that records the first line of every request it gets and
// answers it with `answer`, then hangs up. As a proxy it sees the request line of what it is
// asked to pass on ("GET http://host/path …", "CONNECT host:port …"); as a server, the path.
class LoggingListener {
public:
  explicit LoggingListener(
      const char* address,
      std::string answer = "HTTP/1.1 200 OK\r\nContent-Length: 2\r\nConnection: close\r\n\r\nok")
      : m_answer(std::move(answer)) {
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in bound{};
    bound.sin_family = AF_INET;
    if (::inet_pton(AF_INET, address, &bound.sin_addr) != 1) {
      return;
    }
    socklen_t length = sizeof bound;
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&bound), sizeof bound) != 0 ||
        ::listen(m_socket, 8) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&bound), &length) != 0) {
      return;
    }
    m_port = ntohs(bound.sin_port);
    m_url = "http://" + std::string(address) + ":" + std::to_string(m_port);
    m_thread = std::thread([this] { serve(); });
  }
  ~LoggingListener() {
    ::shutdown(m_socket, SHUT_RDWR); // ends the accept
    if (m_thread.joinable()) {
      m_thread.join();
    }
    ::close(m_socket);
  }
  int port() const { return m_port; }
  const std::string& url() const { return m_url; }
  std::vector<std::string> requestLines() const {
    const std::lock_guard lock(m_mutex);
    return m_lines;
  }

private:
  void serve() {
    for (;;) {
      const int peer = ::accept(m_socket, nullptr, nullptr);
      if (peer < 0) {
        return;
      }
      std::string request;
      char buffer[1024];
      while (request.find("\r\n\r\n") == std::string::npos) {
        const ssize_t count = ::read(peer, buffer, sizeof buffer);
        if (count <= 0) {
          break;
        }
        request.append(buffer, static_cast<std::size_t>(count));
      }
      {
        // Recorded before the answer goes out, so a client that has its answer finds it here.
        const std::lock_guard lock(m_mutex);
        m_lines.push_back(request.substr(0, request.find("\r\n")));
      }
      [[maybe_unused]] const auto written = ::write(peer, m_answer.data(), m_answer.size());
      ::close(peer);
    }
  }

  std::string m_answer;
  int m_socket = -1;
  int m_port = 0;
  std::string m_url;
  std::thread m_thread;
  mutable std::mutex m_mutex;
  std::vector<std::string> m_lines;
};

HTTPRequest get(std::string url) {
  HTTPRequest request;
  request.url = std::move(url);
  request.timeout = std::chrono::seconds(5);
  return request;
}

TEST(CurlHTTPClient, TheUsersNoProxyHostsAndLoopbackGoDirectAndOthersThroughTheProxy) {
  LoggingListener proxy("127.0.0.1");
  LoggingListener listed("127.0.0.2"); // a server the user's NO_PROXY names
  LoggingListener loopback("127.0.0.1");
  ASSERT_GT(proxy.port(), 0);
  ASSERT_GT(listed.port(), 0);
  ASSERT_GT(loopback.port(), 0);
  CurlHTTPClient client(
      {{"http_proxy", proxy.url()}, {"HTTPS_PROXY", proxy.url()}, {"NO_PROXY", "127.0.0.2"}});
  auto session = client.makeSession();

  struct Case {
    const char* name;
    std::string url;
    const LoggingListener* reached;
    std::string requestLine;
  };
  const Case cases[] = {
      {"a host in NO_PROXY goes direct", listed.url() + "/a", &listed, "GET /a HTTP/1.1"},
      {"another host goes through the proxy", "http://127.0.0.3:9/b", &proxy,
       "GET http://127.0.0.3:9/b HTTP/1.1"},
      {"loopback goes direct whatever NO_PROXY says", loopback.url() + "/c", &loopback, "GET /c HTTP/1.1"},
      {"https goes through its own proxy", "https://127.0.0.3:9/d", &proxy, "CONNECT 127.0.0.3:9 HTTP/1.1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::size_t before = c.reached->requestLines().size();
    const auto proxied = proxy.requestLines().size();
    (void)session->send(get(c.url)); // the https case fails once its tunnel ends
    const auto lines = c.reached->requestLines();
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_EQ(lines.back(), c.requestLine);
    if (c.reached != &proxy) {
      EXPECT_EQ(proxy.requestLines().size(), proxied) << "nothing went through the proxy";
    }
  }
}

TEST(CurlHTTPClient, TheProxysTunnelAnswerIsNotTheServersAnswer) {
  // Behind a proxy the status of its tunnel must not pass for the server's status: a request
  // whose server never answered fails.
  LoggingListener proxy("127.0.0.1", "HTTP/1.1 200 Connection established\r\n\r\n");
  ASSERT_GT(proxy.port(), 0);
  CurlHTTPClient client({{"https_proxy", proxy.url()}});
  auto session = client.makeSession();
  const auto answer = session->send(get("https://mcp.example.test/mcp"));
  EXPECT_FALSE(answer.has_value()) << "status " << answer.value()->response().status;
  EXPECT_EQ(proxy.requestLines(), std::vector<std::string>{"CONNECT mcp.example.test:443 HTTP/1.1"});
}

} // namespace
} // namespace torvik::curl_http_client_test
