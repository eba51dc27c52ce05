/*
 * Checks when WaylandInput::moduleFor() picks the compose input module. Each case starts from the
 * same Wayland environment, changes it, and gives a fake answer for the compositor's globals. The
 * test compares the module chosen, and also whether the compositor was asked and at which socket,
 * since many environments must be settled without asking.
 */
#include "ui/base/WaylandInput.h"

#include <gtest/gtest.h>

namespace torvik::wayland_input_test {
namespace {

using Globals = Expected<std::vector<std::string>, std::string>;

// Has a text input manager but no wl_seat, and the missing seat is what leads to compose; kDesktop
// has one and gets no module.
const std::vector<std::string> kHeadless = {"wl_compositor", "zwp_text_input_manager_v1", "xdg_wm_base"};
const std::vector<std::string> kDesktop = {"wl_compositor", "wl_seat", "zwp_text_input_manager_v2"};

// With kHeadless this environment leads to compose, so each case that expects no module owes it to
// its own change or its own globals.
WaylandInput::Environment onWayland() {
  WaylandInput::Environment environment;
  environment.qpaPlatform = "wayland";
  environment.waylandDisplay = "wayland-1";
  environment.runtimeDir = "/run/user/1000";
  return environment;
}

TEST(WaylandInput, ComposeStandsInOnlyWhereQtWouldMeetACompositorWithoutASeat) {
  struct Case {
    const char* name;
    std::function<void(WaylandInput::Environment&)> change;
    Globals globals;
    std::optional<std::string> module;
    // The cases with false all use kHeadless, whose answer would give compose, so the variables
    // alone must have ruled it out.
    bool asked;
  };
  const auto same = [](WaylandInput::Environment&) {};
  const std::vector<Case> cases = {
      {"a headless compositor", same, kHeadless, "compose", true},
      {"a desktop with a seat", same, kDesktop, std::nullopt, true},
      {"a compositor that cannot be asked", same, Unexpected(std::string("no answer")), std::nullopt, true},
      {"the session's type, with no platform named",
       [](auto& e) {
         // Cleared because a named platform decides by itself; only without one do the session
         // type and the display count.
         e.qpaPlatform.clear();
         e.sessionType = "wayland";
       },
       kHeadless, "compose", true},
      {"Wayland first in a list of platforms", [](auto& e) { e.qpaPlatform = "wayland-egl;xcb"; }, kHeadless,
       "compose", true},
      {"X11 named first", [](auto& e) { e.qpaPlatform = "xcb;wayland"; }, kHeadless, std::nullopt, false},
      {"the offscreen platform", [](auto& e) { e.qpaPlatform = "offscreen"; }, kHeadless, std::nullopt,
       false},
      {"a Wayland display named in an X11 session, which Qt still tries first",
       [](auto& e) {
         e.qpaPlatform.clear();
         e.sessionType = "x11";
       },
       kHeadless, "compose", true},
      {"an X11 session without a Wayland display",
       [](auto& e) {
         e.qpaPlatform.clear();
         e.sessionType = "x11";
         e.waylandDisplay.clear();
       },
       kHeadless, std::nullopt, false},
      {"a module the user chose", [](auto& e) { e.imModule = "ibus"; }, kHeadless, std::nullopt, false},
      {"a compositor handed down as a descriptor", [](auto& e) { e.waylandSocket = "5"; }, kHeadless,
       std::nullopt, false},
      {"a relative display without a runtime folder", [](auto& e) { e.runtimeDir.clear(); }, kHeadless,
       std::nullopt, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WaylandInput::Environment environment = onWayland();
    c.change(environment);
    // Stays empty if the callback is not called, which tells "not asked" apart from "asked without
    // an answer".
    std::optional<std::filesystem::path> asked;
    const auto module = WaylandInput::moduleFor(environment, [&](const std::filesystem::path& socket) {
      asked = socket;
      return c.globals;
    });
    EXPECT_EQ(module, c.module);
    EXPECT_EQ(asked.has_value(), c.asked);
    if (asked) {
      // The runtime folder joined with the display name; the cases that ask leave both as
      // onWayland() set them.
      EXPECT_EQ(*asked, "/run/user/1000/wayland-1");
    }
  }
}

} // namespace
} // namespace torvik::wayland_input_test
