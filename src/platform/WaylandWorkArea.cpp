/*
 * Learns the usable window size by holding a short xdg-shell conversation with the compositor.
 * Both entry points lead through sizeOn, which sets one deadline for the whole exchange, to ask,
 * which first collects the globals and then configures an undrawn maximized window. The listeners
 * write what arrives into a single Answer, and ask reads it between its two waits. The protocol
 * tables at the top stand in for generated code, so their order and counts must agree with the
 * opcodes and listener structs further down.
 */
#include "platform/WaylandWorkArea.h"

#include "platform/WaylandConnection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <wayland-client.h>

namespace torvik::WaylandWorkArea {
namespace {

using WaylandConnection::Clock;

// The few messages of the stable xdg-shell protocol that the question needs, described as
// wayland-scanner would: requests and events in the protocol's order, up to the last one used.
extern const wl_interface kXdgSurface;
// The tables refer to interfaces defined after them; extern lets these constants be declared
// before they have their values.
extern const wl_interface kXdgToplevel;

// libwayland looks up one type per argument, so this needs as many entries as the longest
// signature using it: the four of "ouii".
const wl_interface* kNoTypes[] = {nullptr, nullptr, nullptr, nullptr};
// One entry per argument of "no": the new xdg_surface, then the existing wl_surface.
const wl_interface* kGetXdgSurfaceTypes[] = {&kXdgSurface, &wl_surface_interface};
const wl_interface* kGetToplevelTypes[] = {&kXdgToplevel};

// A request's position is its opcode, so requests that are not sent must still hold their places.
const wl_message kWmBaseRequests[] = {
    {"destroy", "", kNoTypes},
    {"create_positioner", "n", kNoTypes},
    {"get_xdg_surface", "no", kGetXdgSurfaceTypes},
    {"pong", "u", kNoTypes},
};
const wl_message kWmBaseEvents[] = {{"ping", "u", kNoTypes}};
// The numbers are the interface version, the count of requests and the count of events; the counts
// must follow the arrays when these change.
const wl_interface kXdgWmBase = {"xdg_wm_base", 4, 4, kWmBaseRequests, 1, kWmBaseEvents};

const wl_message kSurfaceRequests[] = {
    {"destroy", "", kNoTypes},
    {"get_toplevel", "n", kGetToplevelTypes},
};
const wl_message kSurfaceEvents[] = {{"configure", "u", kNoTypes}};
const wl_interface kXdgSurface = {"xdg_surface", 4, 2, kSurfaceRequests, 1, kSurfaceEvents};

const wl_message kToplevelRequests[] = {
    {"destroy", "", kNoTypes},       {"set_parent", "?o", kNoTypes},         {"set_title", "s", kNoTypes},
    {"set_app_id", "s", kNoTypes},   {"show_window_menu", "ouii", kNoTypes}, {"move", "ou", kNoTypes},
    {"resize", "ouu", kNoTypes},     {"set_max_size", "ii", kNoTypes},       {"set_min_size", "ii", kNoTypes},
    {"set_maximized", "", kNoTypes},
};
// These are the events up to version 4, and the "4" in "4ii" marks the one added then. A later
// version could send an event whose opcode lies past this table, which is why the bind in ask is
// capped.
const wl_message kToplevelEvents[] = {
    {"configure", "iia", kNoTypes},
    {"close", "", kNoTypes},
    {"configure_bounds", "4ii", kNoTypes},
};
const wl_interface kXdgToplevel = {"xdg_toplevel", 4, 10, kToplevelRequests, 3, kToplevelEvents};

// Opcodes are indexes into the request tables above: set_maximized is the tenth toplevel request,
// hence 9.
constexpr uint32_t kWmBasePong = 3;
constexpr uint32_t kWmBaseGetXdgSurface = 2;
constexpr uint32_t kSurfaceGetToplevel = 1;
constexpr uint32_t kToplevelSetMaximized = 9;
constexpr uint32_t kDestroy = 0;
/// xdg_toplevel's state "maximized".
constexpr uint32_t kStateMaximized = 1;

/// What the conversation gathers.
struct Answer {
  // The registry's number for the global, needed to bind it; ask takes 0 to mean it was not
  // announced.
  uint32_t compositorName = 0;
  uint32_t compositorVersion = 0;
  uint32_t wmBaseName = 0;
  uint32_t wmBaseVersion = 0;
  bool globalsRead = false;
  Size configured;
  bool maximized = false;
  // The advised limits, used only when no maximized size was configured.
  Size bounds;
  bool configuredSurface = false;
};

void onGlobal(void* data, wl_registry*, uint32_t name, const char* interface, uint32_t version) {
  auto* answer = static_cast<Answer*>(data);
  if (answer->globalsRead || interface == nullptr) {
    return;
  }
  if (std::strcmp(interface, wl_compositor_interface.name) == 0) {
    answer->compositorName = name;
    answer->compositorVersion = version;
  } else if (std::strcmp(interface, kXdgWmBase.name) == 0) {
    answer->wmBaseName = name;
    answer->wmBaseVersion = version;
  }
}
void onGlobalRemove(void*, wl_registry*, uint32_t) {}
// The compositor handles requests in order, so this answer arrives after the globals it announced
// for the earlier registry request.
void onSyncDone(void* data, wl_callback*, uint32_t) {
  static_cast<Answer*>(data)->globalsRead = true;
}

// A compositor may take a client that leaves pings unanswered for hung, so the pong is sent even
// in this brief exchange.
void onPing(void*, wl_proxy* wmBase, uint32_t serial) {
  wl_proxy_marshal_flags(wmBase, kWmBasePong, nullptr, wl_proxy_get_version(wmBase), 0, serial);
}
// This event closes a configure sequence: the toplevel's size, states and bounds come before it,
// so once the flag is set they are in place. The serial is not acknowledged, as nothing is
// committed afterwards.
void onSurfaceConfigure(void* data, wl_proxy*, uint32_t) {
  static_cast<Answer*>(data)->configuredSurface = true;
}
void onToplevelConfigure(void* data, wl_proxy*, int32_t width, int32_t height, wl_array* states) {
  auto* answer = static_cast<Answer*>(data);
  answer->configured = {width, height};
  // Each configure carries the full list of states, so the earlier result is dropped first.
  answer->maximized = false;
  const auto* state = static_cast<const uint32_t*>(states->data);
  // The array's size is in bytes: 8 bytes hold two states.
  for (size_t at = 0; at < states->size / sizeof(uint32_t); ++at) {
    answer->maximized = answer->maximized || state[at] == kStateMaximized;
  }
}
void onToplevelClose(void*, wl_proxy*) {}
void onConfigureBounds(void* data, wl_proxy*, int32_t width, int32_t height) {
  static_cast<Answer*>(data)->bounds = {width, height};
}

// libwayland calls listeners by event opcode, treating the struct as a plain array of function
// pointers. The members of this and the next two structs must therefore keep the order of the
// event tables.
struct WmBaseListener {
  void (*ping)(void*, wl_proxy*, uint32_t);
};
struct SurfaceListener {
  void (*configure)(void*, wl_proxy*, uint32_t);
};
struct ToplevelListener {
  void (*configure)(void*, wl_proxy*, int32_t, int32_t, wl_array*);
  void (*close)(void*, wl_proxy*);
  void (*configureBounds)(void*, wl_proxy*, int32_t, int32_t);
};
const WmBaseListener kWmBaseListener{onPing};
const SurfaceListener kSurfaceListener{onSurfaceConfigure};
const ToplevelListener kToplevelListener{onToplevelConfigure, onToplevelClose, onConfigureBounds};
const wl_registry_listener kRegistryListener{onGlobal, onGlobalRemove};
const wl_callback_listener kSyncListener{onSyncDone};

/// A proxy of the protocol above, destroyed with its destructor request.
struct XdgDestroy {
  // The flag sends the request and frees the proxy in one step, so no separate wl_proxy_destroy
  // may follow.
  void operator()(wl_proxy* proxy) const {
    wl_proxy_marshal_flags(proxy, kDestroy, nullptr, wl_proxy_get_version(proxy), WL_MARSHAL_FLAG_DESTROY);
  }
};
// For the registry, the callback and the compositor bound at version 1, which have no destructor
// request: only the client's side is freed.
struct ProxyDestroy {
  void operator()(wl_proxy* proxy) const { wl_proxy_destroy(proxy); }
};
struct SurfaceDestroy {
  void operator()(wl_surface* surface) const { wl_surface_destroy(surface); }
};
using XdgProxy = std::unique_ptr<wl_proxy, XdgDestroy>;

// libwayland stores both pointers without copying, so the listener and the answer must outlive the
// proxy. The const_cast only satisfies the C signature.
template <class Listener> void listen(wl_proxy* proxy, const Listener& listener, Answer& answer) {
  wl_proxy_add_listener(proxy, reinterpret_cast<void (**)(void)>(const_cast<Listener*>(&listener)), &answer);
}

Expected<Size, std::string> ask(wl_display* display, Clock::time_point until) {
  // Declared before the proxies so that it is destroyed after them, since their listeners point to
  // it.
  Answer answer;
  const std::unique_ptr<wl_proxy, ProxyDestroy> registry(
      reinterpret_cast<wl_proxy*>(wl_display_get_registry(display)));
  const std::unique_ptr<wl_proxy, ProxyDestroy> sync(reinterpret_cast<wl_proxy*>(wl_display_sync(display)));
  if (!registry || !sync) {
    return Unexpected(std::string("cannot ask the compositor: ") + std::strerror(errno));
  }
  wl_registry_add_listener(reinterpret_cast<wl_registry*>(registry.get()), &kRegistryListener, &answer);
  wl_callback_add_listener(reinterpret_cast<wl_callback*>(sync.get()), &kSyncListener, &answer);
  if (auto read = WaylandConnection::dispatchUntil(display, until, [&] { return answer.globalsRead; });
      !read) {
    return Unexpected(read.error());
  }
  if (answer.compositorName == 0 || answer.wmBaseName == 0) {
    return Unexpected(std::string("the compositor offers no windows of the xdg shell"));
  }
  auto* rawRegistry = reinterpret_cast<wl_registry*>(registry.get());
  // Version 1 is enough, as creating a surface is all that is asked of it.
  const std::unique_ptr<wl_proxy, ProxyDestroy> compositor(static_cast<wl_proxy*>(
      wl_registry_bind(rawRegistry, answer.compositorName, &wl_compositor_interface, 1)));
  const XdgProxy wmBase(static_cast<wl_proxy*>(wl_registry_bind(
      rawRegistry, answer.wmBaseName, &kXdgWmBase, std::min<uint32_t>(answer.wmBaseVersion, 4))));
  if (!compositor || !wmBase) {
    return Unexpected(std::string("cannot ask the compositor: ") + std::strerror(errno));
  }
  listen(wmBase.get(), kWmBaseListener, answer);
  const std::unique_ptr<wl_surface, SurfaceDestroy> surface(
      wl_compositor_create_surface(reinterpret_cast<wl_compositor*>(compositor.get())));
  if (!surface) {
    return Unexpected(std::string("cannot ask the compositor: ") + std::strerror(errno));
  }
  // Declaration order matters here: destruction runs backwards, toplevel, xdg_surface, wl_surface,
  // then wm_base, and the protocol demands that a role object go before its surface and wm_base
  // after its surfaces. The null argument holds the place of the new object's id.
  const XdgProxy xdgSurface(wl_proxy_marshal_flags(wmBase.get(), kWmBaseGetXdgSurface, &kXdgSurface,
                                                   wl_proxy_get_version(wmBase.get()), 0, nullptr,
                                                   surface.get()));
  const XdgProxy toplevel(xdgSurface
                              ? wl_proxy_marshal_flags(xdgSurface.get(), kSurfaceGetToplevel, &kXdgToplevel,
                                                       wl_proxy_get_version(xdgSurface.get()), 0, nullptr)
                              : nullptr);
  if (!xdgSurface || !toplevel) {
    return Unexpected(std::string("cannot ask the compositor: ") + std::strerror(errno));
  }
  listen(xdgSurface.get(), kSurfaceListener, answer);
  listen(toplevel.get(), kToplevelListener, answer);
  // Sent before the first commit, so that the first configuration can already answer it.
  wl_proxy_marshal_flags(toplevel.get(), kToplevelSetMaximized, nullptr, wl_proxy_get_version(toplevel.get()),
                         0);
  // The first commit, without a picture: the compositor answers with the window's first
  // configuration, and the window is never shown.
  wl_surface_commit(surface.get());
  // The same `until` as in the first wait: time spent on the globals is no longer available here.
  if (auto read = WaylandConnection::dispatchUntil(display, until, [&] { return answer.configuredSurface; });
      !read) {
    return Unexpected(read.error());
  }
  // Without the maximized state the size is only that of an ordinary window, and a zero leaves the
  // choice to the client. A configure of 0 by 0 with bounds of 1920 by 1040 thus yields the
  // bounds.
  if (answer.maximized && answer.configured.width > 0 && answer.configured.height > 0) {
    return answer.configured;
  }
  if (answer.bounds.width > 0 && answer.bounds.height > 0) {
    return answer.bounds;
  }
  return Unexpected(std::string("the compositor gave a maximized window no size"));
}

Expected<Size, std::string> sizeOn(UniqueFd fd, std::chrono::milliseconds deadline) {
  // Fixed before the display is opened, so the waits in ask share one time budget.
  const Clock::time_point until = Clock::now() + deadline;
  auto display = WaylandConnection::open(std::move(fd));
  if (!display) {
    return Unexpected(display.error());
  }
  auto result = ask(display->get(), until);
  // The objects are gone; their destruction reaches the compositor before the connection ends.
  wl_display_flush(display->get());
  return result;
}

} // namespace

Expected<Size, std::string> sizeOver(int fd, std::chrono::milliseconds deadline) {
  // The display closes its descriptor when it ends, so it gets a duplicate; both refer to the same
  // stream, and the caller's stays open.
  UniqueFd own(::fcntl(fd, F_DUPFD_CLOEXEC, 0));
  if (!own.valid()) {
    return Unexpected(std::string("cannot use the compositor's connection: ") + std::strerror(errno));
  }
  return sizeOn(std::move(own), deadline);
}

Expected<Size, std::string> size(const std::filesystem::path& socket, std::chrono::milliseconds deadline) {
  auto fd = WaylandConnection::connectTo(socket);
  if (!fd) {
    return Unexpected(fd.error());
  }
  return sizeOn(std::move(*fd), deadline);
}

} // namespace torvik::WaylandWorkArea
