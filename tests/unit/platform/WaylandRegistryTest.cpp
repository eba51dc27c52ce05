#include "platform/WaylandRegistry.h"

#include "platform/UniqueFd.h"
#include "support/TempHome.h"
#include "support/WaylandWire.h"

#include <cstring>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <thread>

namespace torvik::wayland_registry_test {
namespace {

using namespace std::chrono_literals;

// The wire format of the core protocol, to play a compositor.
using Wire = test::WaylandWire;

// What a client must send first: get_registry with the new id 2, then sync with the new id 3.
std::vector<unsigned char> expectedRequests() {
  Wire wire;
  for (const auto& [opcode, id] : {std::pair<uint32_t, uint32_t>{1, 2}, {0, 3}}) {
    wire.word(1);
    wire.word((12u << 16) | opcode);
    wire.word(id);
  }
  return wire.bytes;
}

using Pair = test::WaylandPair;

Pair connectedPair() {
  return Pair::connected();
}

std::vector<unsigned char> readRequests(int fd) {
  std::vector<unsigned char> got(24);
  size_t have = 0;
  while (have < got.size()) {
    const ssize_t n = ::recv(fd, got.data() + have, got.size() - have, 0);
    if (n <= 0) {
      break;
    }
    have += static_cast<size_t>(n);
  }
  got.resize(have);
  return got;
}

// Answers the requests with `answer`, sent in pieces of `piece` bytes, then leaves the connection
// open or closes it.
std::thread compositor(int fd, std::vector<unsigned char> answer, size_t piece, bool closeAfter) {
  return std::thread([fd, answer = std::move(answer), piece, closeAfter] {
    const auto requests = readRequests(fd);
    EXPECT_EQ(requests, expectedRequests());
    for (size_t at = 0; at < answer.size(); at += piece) {
      const size_t size = std::min(piece, answer.size() - at);
      ASSERT_EQ(::send(fd, answer.data() + at, size, MSG_NOSIGNAL), static_cast<ssize_t>(size));
      if (piece < answer.size()) {
        std::this_thread::sleep_for(1ms); // lets the reader see the message split
      }
    }
    if (closeAfter) {
      ::shutdown(fd, SHUT_RDWR);
    }
  });
}

TEST(WaylandRegistry, ReadsTheAnnouncedGlobalsUpToTheRoundTripsEnd) {
  struct Case {
    const char* name;
    size_t piece;
  };
  Wire answer;
  answer.global(1, "wl_compositor", 4)
      .global(2, "zwp_text_input_manager_v1")
      .global(3, "wl_seat", 7)
      .event(2, 1, [](Wire& w) { w.word(2); }) // a global removed: not a name
      .done()
      .global(9, "after_the_round_trip");
  for (const Case& c : {Case{"in one write", 4096}, Case{"split inside headers and strings", 5}}) {
    SCOPED_TRACE(c.name);
    Pair pair = connectedPair();
    std::thread peer = compositor(pair.compositor.get(), answer.bytes, c.piece, false);
    const auto names = WaylandRegistry::globalsOver(pair.client.get(), 30s);
    peer.join();
    ASSERT_TRUE(names) << names.error();
    EXPECT_EQ(*names, (std::vector<std::string>{"wl_compositor", "zwp_text_input_manager_v1", "wl_seat"}));
  }
}

TEST(WaylandRegistry, SaysWhyTheCompositorGaveNoList) {
  struct Case {
    const char* name;
    std::vector<unsigned char> answer;
    bool closeAfter;
    std::string error;
  };
  Wire refused;
  refused.global(1, "wl_compositor").event(1, 0, [](Wire& w) {
    w.word(1);
    w.word(3);
    w.string("out of memory");
  });
  Wire malformedSize;
  malformedSize.word(2);
  malformedSize.word(6u << 16);
  Wire stringPastTheMessage;
  stringPastTheMessage.event(2, 0, [](Wire& w) {
    w.word(1);
    w.word(400); // a length that runs past the message's end
    w.word(0);
  });
  const std::vector<Case> cases = {
      {"an error event", refused.bytes, false, "the compositor refused: error 3 on wl_display"},
      {"a size below the header", malformedSize.bytes, false, "the compositor sent a malformed message"},
      {"a string past the message", stringPastTheMessage.bytes, false,
       "the compositor sent a malformed message"},
      {"closed before the round trip ended", Wire().global(1, "wl_shm").bytes, true,
       "the compositor closed the connection"},
      {"silent", {}, false, "the compositor did not answer in time"},
      {"silent after a global", Wire().global(1, "wl_shm").bytes, false,
       "the compositor did not answer in time"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Pair pair = connectedPair();
    std::thread peer = compositor(pair.compositor.get(), c.answer, 4096, c.closeAfter);
    const auto names = WaylandRegistry::globalsOver(pair.client.get(), 300ms);
    peer.join();
    ASSERT_FALSE(names);
    EXPECT_EQ(names.error(), c.error);
  }
}

TEST(WaylandRegistry, ConnectsToTheSocketOnItsPath) {
  test::TempHome home;
  const std::filesystem::path socket = home.path() / "wayland-test";
  UniqueFd listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(listener.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ASSERT_EQ(::listen(listener.get(), 1), 0);
  std::thread peer([&] {
    UniqueFd accepted(::accept(listener.get(), nullptr, nullptr));
    Wire answer;
    answer.global(1, "xdg_wm_base").done();
    compositor(accepted.get(), answer.bytes, 4096, false).join();
  });
  const auto names = WaylandRegistry::globals(socket, 30s);
  peer.join();
  ASSERT_TRUE(names) << names.error();
  EXPECT_EQ(*names, std::vector<std::string>{"xdg_wm_base"});

  const auto missing = WaylandRegistry::globals(home.path() / "no-compositor", 30s);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("cannot reach the compositor at"), std::string::npos) << missing.error();
}

TEST(WaylandRegistry, FindsTheSocketAsClientsDo) {
  struct Case {
    const char* display;
    const char* runtime;
    std::optional<std::filesystem::path> socket;
  };
  const std::vector<Case> cases = {
      {"wayland-1", "/run/user/1000", "/run/user/1000/wayland-1"},
      {"", "/run/user/1000", "/run/user/1000/wayland-0"},
      {"/tmp/compositor.sock", "", "/tmp/compositor.sock"},
      {"wayland-1", "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.display) + " in " + c.runtime);
    EXPECT_EQ(WaylandRegistry::socketPath(c.display, c.runtime), c.socket);
  }
}

} // namespace
} // namespace torvik::wayland_registry_test
