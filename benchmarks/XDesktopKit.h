#pragma once

// A desktop for the torvik executable as a user's X session gives it: a virtual X display (Xvfb), a
// tray host (trayer), a session bus, and no graphics driver, so Qt Quick draws through Mesa's
// software OpenGL. For the benchmarks that watch the application from outside.

#include "support/SpawnWords.h"
#include "support/WaitUntil.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <optional>
#include <poll.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>
#include <xcb/xcb.h>

namespace torvik::bench {

/// A helper program of the desktop, ended (and reaped) with the object. What it writes on the
/// descriptor 3 it is given (an address, a display number) is read with `firstLine`.
class DesktopProgram {
public:
  DesktopProgram(std::vector<std::string> words, const std::map<std::string, std::string>& variables) {
    int report[2] = {-1, -1};
    if (::pipe2(report, O_CLOEXEC) != 0) {
      return;
    }
    m_report = report[0];
    std::map<std::string, std::string> environment = test::inheritedEnvironment();
    for (const auto& [name, value] : variables) {
      environment[name] = value;
    }
    std::vector<std::string> texts = test::environmentWords(environment);
    std::vector<char*> envp = test::nullTerminated(texts);
    std::vector<char*> argv = test::nullTerminated(words);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, report[1], 3);
    if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) {
      m_pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    ::close(report[1]);
  }
  ~DesktopProgram() {
    if (m_pid > 0) {
      ::kill(m_pid, SIGTERM);
      ::waitpid(m_pid, nullptr, 0);
    }
    ::close(m_report);
  }
  DesktopProgram(const DesktopProgram&) = delete;
  DesktopProgram& operator=(const DesktopProgram&) = delete;

  bool started() const { return m_pid > 0; }

  /// False once the program has ended (it is reaped then).
  bool running() {
    if (m_pid > 0 && ::waitpid(m_pid, nullptr, WNOHANG) == m_pid) {
      m_pid = -1;
    }
    return m_pid > 0;
  }

  /// The first line the program writes on descriptor 3; nothing when none comes in time.
  std::optional<std::string> firstLine(std::chrono::milliseconds limit) {
    const auto deadline = std::chrono::steady_clock::now() + limit;
    std::string text;
    while (text.find('\n') == std::string::npos) {
      const auto left =
          std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
      if (left.count() <= 0) {
        return std::nullopt;
      }
      pollfd watched{m_report, POLLIN, 0};
      const int ready = ::poll(&watched, 1, static_cast<int>(left.count()));
      if (ready < 0 && errno == EINTR) {
        continue;
      }
      if (ready <= 0) {
        return std::nullopt;
      }
      char buffer[256];
      const ssize_t count = ::read(m_report, buffer, sizeof buffer);
      if (count == 0 || (count < 0 && errno != EINTR && errno != EAGAIN)) {
        return std::nullopt;
      }
      text.append(buffer, static_cast<std::size_t>(std::max<ssize_t>(count, 0)));
    }
    return text.substr(0, text.find('\n'));
  }

private:
  pid_t m_pid = -1;
  int m_report = -1;
};

/// True once something owns the X screen's system tray selection: a tray icon made now is shown.
inline bool trayIsHosted(const std::string& display) {
  int screen = 0;
  xcb_connection_t* connection = xcb_connect(display.c_str(), &screen);
  bool hosted = false;
  if (xcb_connection_has_error(connection) == 0) {
    const std::string name = "_NET_SYSTEM_TRAY_S" + std::to_string(screen);
    xcb_intern_atom_reply_t* atom = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, static_cast<uint16_t>(name.size()), name.c_str()),
        nullptr);
    if (atom != nullptr) {
      xcb_get_selection_owner_reply_t* owner =
          xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atom->atom), nullptr);
      hosted = owner != nullptr && owner->owner != XCB_NONE;
      std::free(owner);
    }
    std::free(atom);
  }
  xcb_disconnect(connection);
  return hosted;
}

/// The X display with its tray host, made once and shared by every run of the application; each
/// run gets a session bus of its own (`SessionBus`), as each login does.
class XDesktop {
public:
  /// `runtime` is the XDG runtime folder the application is given (made here, mode 0700).
  explicit XDesktop(std::filesystem::path runtime) : m_runtime(std::move(runtime)) {
    using namespace std::chrono_literals;
    std::filesystem::create_directories(m_runtime);
    std::filesystem::permissions(m_runtime, std::filesystem::perms::owner_all);
    // Never reset: a server that starts over as its last client leaves drops one connecting then.
    m_server.emplace(std::vector<std::string>{"Xvfb", "-displayfd", "3", "-screen", "0", "1280x800x24",
                                              "-nolisten", "tcp", "-noreset"},
                     std::map<std::string, std::string>{});
    const auto number = m_server->firstLine(30s);
    if (!number) {
      return;
    }
    m_display = ":" + *number;
    // trayer may die at its start on a loaded machine before it hosts anything: start it again,
    // three times at the most.
    for (int attempt = 0; attempt < 3 && !m_ready; ++attempt) {
      m_tray.reset();
      m_tray.emplace(std::vector<std::string>{"trayer", "--edge", "top", "--align", "right", "--widthtype",
                                              "request", "--height", "24", "--SetDockType", "false"},
                     std::map<std::string, std::string>{{"DISPLAY", m_display}});
      test::waitUntil([this] { return trayIsHosted(m_display) || !m_tray->running(); }, 60s);
      m_ready = trayIsHosted(m_display);
    }
  }

  /// True when the display answers and its tray is hosted.
  bool ready() const { return m_ready; }
  const std::string& display() const { return m_display; }

  /// The application's environment on this desktop with the given session bus: the X platform,
  /// drawn by Qt Quick's default (OpenGL) renderer.
  std::map<std::string, std::string> variables(const std::string& busAddress) const {
    return {{"DISPLAY", m_display},
            {"QT_QPA_PLATFORM", "xcb"},
            {"DBUS_SESSION_BUS_ADDRESS", busAddress},
            {"XDG_RUNTIME_DIR", m_runtime.string()}};
  }

private:
  std::filesystem::path m_runtime;
  std::optional<DesktopProgram> m_server;
  std::optional<DesktopProgram> m_tray;
  std::string m_display;
  bool m_ready = false;
};

/// A session bus of its own (dbus-daemon), ended with the object.
class SessionBus {
public:
  SessionBus() : m_daemon({"dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=3"}, {}) {
    m_address = m_daemon.firstLine(std::chrono::seconds(30)).value_or("");
  }

  /// Empty when the daemon did not start.
  const std::string& address() const { return m_address; }

private:
  DesktopProgram m_daemon;
  std::string m_address;
};

} // namespace torvik::bench
