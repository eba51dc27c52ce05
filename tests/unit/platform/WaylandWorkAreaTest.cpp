#include "platform/WaylandWorkArea.h"

#include "support/WaylandWire.h"

#include <gtest/gtest.h>
#include <optional>
#include <thread>

namespace torvik::wayland_work_area_test {
namespace {

using namespace std::chrono_literals;
using test::WaylandPair;
using test::WaylandRequest;
using test::WaylandWire;

// The client's objects, in the order it makes them: the registry (2) and its sync (3), the
// compositor (4) and the shell (5) it binds, the surface (6), its xdg_surface (7) and toplevel (8).
constexpr uint32_t kSurface = 6;
constexpr uint32_t kXdgSurface = 7;
constexpr uint32_t kToplevel = 8;
constexpr uint16_t kCommit = 6;
constexpr uint16_t kSetMaximized = 9;

/// How the compositor answers the first commit of the window asked to be maximized.
struct Answer {
  std::optional<std::pair<int32_t, int32_t>> bounds;
  std::pair<int32_t, int32_t> size;
  std::vector<uint32_t> states;
};

/// A compositor that announces `globals`, reads the client's requests up to the window's first
/// commit (noting whether it asked to be maximized before it), and answers with `answer`.
std::thread compositor(int fd, WaylandWire globals, std::optional<Answer> answer, bool& askedMaximized) {
  return std::thread([fd, globals = std::move(globals), answer, &askedMaximized] {
    std::vector<WaylandRequest> seen;
    ASSERT_TRUE(test::readRequestsUntil(fd, {1, 0}, seen)); // the sync
    test::sendAll(fd, globals);
    if (!answer) {
      // The client gives up before it makes a window; the stream ends.
      test::readRequestsUntil(fd, {0, 0}, seen);
      return;
    }
    ASSERT_TRUE(test::readRequestsUntil(fd, {kSurface, kCommit}, seen));
    askedMaximized =
        std::find(seen.begin(), seen.end(), WaylandRequest{kToplevel, kSetMaximized}) != seen.end();
    WaylandWire reply;
    if (answer->bounds) {
      reply.event(kToplevel, 2, [&](WaylandWire& w) {
        w.word(static_cast<uint32_t>(answer->bounds->first));
        w.word(static_cast<uint32_t>(answer->bounds->second));
      });
    }
    reply.event(kToplevel, 0, [&](WaylandWire& w) {
      w.word(static_cast<uint32_t>(answer->size.first));
      w.word(static_cast<uint32_t>(answer->size.second));
      w.array(answer->states);
    });
    reply.event(kXdgSurface, 0, [](WaylandWire& w) { w.word(17); });
    test::sendAll(fd, reply);
    // Reads on until the client has gone, so that nothing it sends meets a closed stream.
    test::readRequestsUntil(fd, {0, 0}, seen);
  });
}

TEST(WaylandWorkArea, ReadsTheSizeOfAMaximizedWindowElseTheAdvisedBounds) {
  struct Case {
    const char* name;
    uint32_t shellVersion;
    Answer answer;
    std::optional<WaylandWorkArea::Size> size;
  };
  constexpr uint32_t kMaximized = 1;
  constexpr uint32_t kActivated = 4;
  const Case cases[] = {
      {"maximized below a bar of 32 (weston)", 3, {std::nullopt, {1280, 768}, {kMaximized}}, {{1280, 768}}},
      {"maximized among other states, bounds too",
       5,
       {{{1000, 700}}, {1366, 736}, {kActivated, kMaximized}},
       {{1366, 736}}},
      {"no maximized state, but bounds (a tiling compositor)", 4, {{{1000, 700}}, {0, 0}, {}}, {{1000, 700}}},
      {"a size without the maximized state", 3, {std::nullopt, {800, 600}, {kActivated}}, std::nullopt},
      {"neither", 4, {std::nullopt, {0, 0}, {}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaylandPair pair = WaylandPair::connected();
    WaylandWire globals;
    globals.global(1, "wl_compositor", 4)
        .global(2, "wl_seat", 7)
        .global(3, "xdg_wm_base", c.shellVersion)
        .done();
    bool askedMaximized = false;
    std::thread peer = compositor(pair.compositor.get(), globals, c.answer, askedMaximized);
    const auto size = WaylandWorkArea::sizeOver(pair.client.get(), 30s);
    pair.client.reset();
    ::shutdown(pair.compositor.get(), SHUT_RDWR);
    peer.join();
    EXPECT_TRUE(askedMaximized) << "the window was not asked to be maximized before its first commit";
    if (c.size) {
      ASSERT_TRUE(size) << size.error();
      EXPECT_EQ(*size, *c.size);
    } else {
      ASSERT_FALSE(size);
      EXPECT_EQ(size.error(), "the compositor gave a maximized window no size");
    }
  }
}

TEST(WaylandWorkArea, SaysWhyItHasNoSize) {
  WaylandPair pair = WaylandPair::connected();
  WaylandWire globals;
  globals.global(1, "wl_compositor", 4).done();
  bool askedMaximized = false;
  std::thread peer = compositor(pair.compositor.get(), globals, std::nullopt, askedMaximized);
  const auto size = WaylandWorkArea::sizeOver(pair.client.get(), 30s);
  pair.client.reset();
  ::shutdown(pair.compositor.get(), SHUT_RDWR);
  peer.join();
  ASSERT_FALSE(size);
  EXPECT_EQ(size.error(), "the compositor offers no windows of the xdg shell");

  const auto missing = WaylandWorkArea::size("/nonexistent/wayland-test", 1s);
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().find("cannot reach the compositor at"), std::string::npos) << missing.error();
}

} // namespace
} // namespace torvik::wayland_work_area_test
