#pragma once

#include "platform/UniqueFd.h"

#include <cstdint>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <sys/socket.h>
#include <vector>

namespace torvik::test {

/// The wire format of the Wayland protocol, to play a compositor: events written word by word.
struct WaylandWire {
  std::vector<unsigned char> bytes;

  void word(uint32_t value) {
    unsigned char raw[4];
    std::memcpy(raw, &value, 4);
    bytes.insert(bytes.end(), raw, raw + 4);
  }
  void string(const std::string& text) {
    word(static_cast<uint32_t>(text.size() + 1));
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    while (bytes.size() % 4 != 0) {
      bytes.push_back(0);
    }
  }
  void array(const std::vector<uint32_t>& words) {
    word(static_cast<uint32_t>(words.size() * 4));
    for (const uint32_t value : words) {
      word(value);
    }
  }
  /// One event: header, then the arguments `write` adds.
  template <class Arguments> WaylandWire& event(uint32_t object, uint16_t opcode, Arguments write) {
    const size_t start = bytes.size();
    word(object);
    word(0);
    write(*this);
    const uint32_t sizeAndOpcode = static_cast<uint32_t>((bytes.size() - start) << 16) | opcode;
    std::memcpy(bytes.data() + start + 4, &sizeAndOpcode, 4);
    return *this;
  }
  /// A global announced on the registry (object 2, the first a client asks for).
  WaylandWire& global(uint32_t name, const std::string& interface, uint32_t version = 1) {
    return event(2, 0, [&](WaylandWire& w) {
      w.word(name);
      w.string(interface);
      w.word(version);
    });
  }
  /// The answer to the client's first sync (object 3).
  WaylandWire& done() {
    return event(3, 0, [](WaylandWire& w) { w.word(0); });
  }
};

/// Two ends of a stream: the client's and the compositor's.
struct WaylandPair {
  UniqueFd client;
  UniqueFd compositor;

  static WaylandPair connected() {
    int fds[2];
    EXPECT_EQ(::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    return {UniqueFd(fds[0]), UniqueFd(fds[1])};
  }
};

/// One request as a compositor reads it: the object it is sent to and its opcode.
struct WaylandRequest {
  uint32_t object = 0;
  uint16_t opcode = 0;
  bool operator==(const WaylandRequest&) const = default;
};

/// Reads requests from `fd` until one to `object` with `opcode` has come (true), or the stream
/// ends (false); every request read is added to `seen`.
inline bool readRequestsUntil(int fd, WaylandRequest wanted, std::vector<WaylandRequest>& seen) {
  std::vector<unsigned char> pending;
  unsigned char chunk[4096];
  for (;;) {
    while (pending.size() >= 8) {
      uint32_t object = 0;
      uint32_t sizeAndOpcode = 0;
      std::memcpy(&object, pending.data(), 4);
      std::memcpy(&sizeAndOpcode, pending.data() + 4, 4);
      const size_t size = sizeAndOpcode >> 16;
      if (size < 8 || pending.size() < size) {
        break;
      }
      const WaylandRequest request{object, static_cast<uint16_t>(sizeAndOpcode & 0xffff)};
      seen.push_back(request);
      pending.erase(pending.begin(), pending.begin() + static_cast<std::ptrdiff_t>(size));
      if (request == wanted) {
        return true;
      }
    }
    const ssize_t n = ::recv(fd, chunk, sizeof chunk, 0);
    if (n <= 0) {
      return false;
    }
    pending.insert(pending.end(), chunk, chunk + n);
  }
}

/// Sends every byte of `wire` to `fd`.
inline void sendAll(int fd, const WaylandWire& wire) {
  ASSERT_EQ(::send(fd, wire.bytes.data(), wire.bytes.size(), MSG_NOSIGNAL),
            static_cast<ssize_t>(wire.bytes.size()));
}

} // namespace torvik::test
