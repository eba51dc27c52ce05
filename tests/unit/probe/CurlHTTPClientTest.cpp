#include "probe/CurlHTTPClient.h"

#include <arpa/inet.h>
#include <cstdlib>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <optional>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

namespace torvik::curl_http_client_test {
namespace {

// A proxy on loopback that accepts one tunnel and then hangs up, as a proxy does when the server
// behind it cannot be reached.
class TunnelThatHangsUp {
public:
  TunnelThatHangsUp() {
    m_socket = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(m_socket, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(m_socket, 1) != 0 ||
        ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      return;
    }
    m_port = ntohs(address.sin_port);
    m_thread = std::thread([this] {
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
      const std::string answer = "HTTP/1.1 200 Connection established\r\n\r\n";
      [[maybe_unused]] const auto written = ::write(peer, answer.data(), answer.size());
      ::close(peer);
    });
  }
  ~TunnelThatHangsUp() {
    ::shutdown(m_socket, SHUT_RDWR);
    if (m_thread.joinable()) {
      m_thread.join();
    }
    ::close(m_socket);
  }
  int port() const { return m_port; }

private:
  int m_socket = -1;
  int m_port = 0;
  std::thread m_thread;
};

// Sets an environment variable for the scope of a test.
class ScopedVariable {
public:
  ScopedVariable(const char* name, const std::string& value) : m_name(name) {
    if (const char* old = std::getenv(name)) {
      m_old = old;
    }
    ::setenv(name, value.c_str(), 1);
  }
  ~ScopedVariable() {
    if (m_old) {
      ::setenv(m_name, m_old->c_str(), 1);
    } else {
      ::unsetenv(m_name);
    }
  }

private:
  const char* m_name;
  std::optional<std::string> m_old;
};

TEST(CurlHTTPClient, TheProxysTunnelAnswerIsNotTheServersAnswer) {
  // Behind a proxy the status of its tunnel must not pass for the server's status: a request
  // whose server never answered fails.
  TunnelThatHangsUp proxy;
  ASSERT_GT(proxy.port(), 0);
  const std::string proxyURL = "http://127.0.0.1:" + std::to_string(proxy.port());
  const ScopedVariable lower("https_proxy", proxyURL);
  const ScopedVariable upper("HTTPS_PROXY", proxyURL);
  const ScopedVariable noProxy("no_proxy", "");
  CurlHTTPClient client;
  auto session = client.makeSession();
  HTTPRequest request;
  request.url = "https://mcp.example.test/mcp";
  request.timeout = std::chrono::seconds(5);
  const auto answer = session->send(request);
  EXPECT_FALSE(answer.has_value()) << "status " << answer.value()->response().status;
}

} // namespace
} // namespace torvik::curl_http_client_test
