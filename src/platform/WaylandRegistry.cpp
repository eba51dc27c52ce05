#include "platform/WaylandRegistry.h"

#include "platform/UniqueFd.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>

namespace torvik::WaylandRegistry {
namespace {

using Clock = std::chrono::steady_clock;

// The core protocol's fixed objects and opcodes: the display is object 1; the ids a client makes
// count up from 2.
constexpr uint32_t kDisplay = 1;
constexpr uint32_t kRegistry = 2;
constexpr uint32_t kCallback = 3;
constexpr uint16_t kDisplaySync = 0;
constexpr uint16_t kDisplayGetRegistry = 1;
constexpr uint16_t kDisplayError = 0;
constexpr uint16_t kRegistryGlobal = 0;
constexpr uint16_t kCallbackDone = 0;
constexpr size_t kHeader = 8;
// A registry is a few dozen globals; more than this is no compositor we want to wait for.
constexpr size_t kMostBytes = 1 << 20;

uint32_t wordAt(const std::vector<unsigned char>& bytes, size_t at) {
  uint32_t word = 0;
  std::memcpy(&word, bytes.data() + at, sizeof word);
  return word;
}

void appendWord(std::vector<unsigned char>& bytes, uint32_t word) {
  unsigned char raw[sizeof word];
  std::memcpy(raw, &word, sizeof word);
  bytes.insert(bytes.end(), raw, raw + sizeof word);
}

// A request to the display that makes one new object: header, then the new id.
void appendNewIdRequest(std::vector<unsigned char>& bytes, uint16_t opcode, uint32_t id) {
  appendWord(bytes, kDisplay);
  appendWord(bytes, (12u << 16) | opcode);
  appendWord(bytes, id);
}

/// The string argument at `at` of a message ending at `end` (length with its NUL, then the bytes
/// padded to whole words); none when it runs past the message.
std::optional<std::string> stringAt(const std::vector<unsigned char>& bytes, size_t at, size_t end) {
  if (at + 4 > end) {
    return std::nullopt;
  }
  const uint32_t length = wordAt(bytes, at);
  if (length == 0 || length > end - at - 4) {
    return std::nullopt;
  }
  const char* text = reinterpret_cast<const char*>(bytes.data() + at + 4);
  return std::string(text, strnlen(text, length - 1));
}

Expected<bool, std::string> sendAll(int fd, const std::vector<unsigned char>& bytes) {
  size_t sent = 0;
  while (sent < bytes.size()) {
    const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) {
      continue;
    }
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      pollfd writable{fd, POLLOUT, 0};
      ::poll(&writable, 1, 100);
      continue;
    }
    if (n <= 0) {
      return Unexpected(std::string("cannot write to the compositor: ") + std::strerror(errno));
    }
    sent += static_cast<size_t>(n);
  }
  return true;
}

} // namespace

std::optional<std::filesystem::path> socketPath(std::string_view waylandDisplay,
                                                std::string_view runtimeDir) {
  const std::string_view name = waylandDisplay.empty() ? std::string_view("wayland-0") : waylandDisplay;
  if (name.front() == '/') {
    return std::filesystem::path(name);
  }
  if (runtimeDir.empty()) {
    return std::nullopt;
  }
  return std::filesystem::path(runtimeDir) / name;
}

Expected<std::vector<std::string>, std::string> globalsOver(int fd, std::chrono::milliseconds deadline) {
  const Clock::time_point until = Clock::now() + deadline;
  std::vector<unsigned char> requests;
  appendNewIdRequest(requests, kDisplayGetRegistry, kRegistry);
  appendNewIdRequest(requests, kDisplaySync, kCallback);
  if (auto sent = sendAll(fd, requests); !sent) {
    return Unexpected(sent.error());
  }

  // The compositor answers in order: every global of the registry, then the callback's done.
  std::vector<std::string> names;
  std::vector<unsigned char> bytes;
  size_t parsed = 0;
  while (true) {
    while (bytes.size() - parsed >= kHeader) {
      const uint32_t object = wordAt(bytes, parsed);
      const uint32_t sizeAndOpcode = wordAt(bytes, parsed + 4);
      const size_t size = sizeAndOpcode >> 16;
      const uint16_t opcode = sizeAndOpcode & 0xffff;
      if (size < kHeader || size % 4 != 0) {
        return Unexpected(std::string("the compositor sent a malformed message"));
      }
      if (bytes.size() - parsed < size) {
        break;
      }
      const size_t end = parsed + size;
      if (object == kCallback && opcode == kCallbackDone) {
        return names;
      }
      if (object == kDisplay && opcode == kDisplayError) {
        const std::optional<std::string> message = stringAt(bytes, parsed + kHeader + 8, end);
        return Unexpected("the compositor refused: " + message.value_or(std::string("no reason given")));
      }
      if (object == kRegistry && opcode == kRegistryGlobal) {
        const std::optional<std::string> interface = stringAt(bytes, parsed + kHeader + 4, end);
        if (!interface) {
          return Unexpected(std::string("the compositor sent a malformed global"));
        }
        names.push_back(*interface);
      }
      parsed = end;
    }
    if (bytes.size() > kMostBytes) {
      return Unexpected(std::string("the compositor's registry is too large"));
    }
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - Clock::now());
    if (left.count() <= 0) {
      return Unexpected(std::string("the compositor did not answer in time"));
    }
    pollfd readable{fd, POLLIN, 0};
    const int ready = ::poll(&readable, 1, static_cast<int>(left.count()) + 1);
    if (ready < 0 && errno != EINTR) {
      return Unexpected(std::string("cannot wait for the compositor: ") + std::strerror(errno));
    }
    if (ready <= 0) {
      continue;
    }
    std::array<unsigned char, 4096> chunk{};
    // Descriptors a compositor might pass along are not asked for, so the kernel drops them.
    const ssize_t n = ::recv(fd, chunk.data(), chunk.size(), MSG_DONTWAIT);
    if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) {
      continue;
    }
    if (n < 0) {
      return Unexpected(std::string("cannot read from the compositor: ") + std::strerror(errno));
    }
    if (n == 0) {
      return Unexpected(std::string("the compositor closed the connection"));
    }
    bytes.erase(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(parsed));
    parsed = 0;
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + n);
  }
}

Expected<std::vector<std::string>, std::string> globals(const std::filesystem::path& socket,
                                                        std::chrono::milliseconds deadline) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  const std::string& path = socket.native();
  if (path.size() >= sizeof address.sun_path) {
    return Unexpected("the compositor's socket path is too long: " + path);
  }
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  // Not blocking: a compositor whose queue of new connections is full must not hold the start.
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) {
    return Unexpected(std::string("cannot make a socket: ") + std::strerror(errno));
  }
  if (::connect(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
    return Unexpected("cannot reach the compositor at " + path + ": " + std::strerror(errno));
  }
  return globalsOver(fd.get(), deadline);
}

} // namespace torvik::WaylandRegistry
