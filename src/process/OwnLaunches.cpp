#include "process/OwnLaunches.h"

#include "platform/Numbers.h"
#include "process/ChildMarker.h"

#include <algorithm>
#include <cstdlib>
#include <mutex>
#include <vector>

extern char** environ;

namespace torvik::OwnLaunches {

namespace {

struct Sessions {
  std::mutex mutex;
  std::vector<pid_t> ids; // a handful: one per program opened for the user
};

// Never destroyed: an exit handler that ends children may still ask.
Sessions& sessions() {
  static Sessions* const shared = new Sessions;
  return *shared;
}

std::string instanceText() {
  const auto self = ChildMarker::self();
  return self ? Numbers::text(self->pid) + "-" + Numbers::text(self->started.ticks) : std::string("0-0");
}

} // namespace

void markOwnEnvironment() {
  ::setenv(kVariable, instanceText().c_str(), 1);
}

LaunchResult launchForUser(SpawnRequest request, ProcessLauncher& launcher) {
  request.newSession = true;
  request.outlivesParent = true;
  if (!request.environment) {
    TextMap own;
    for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
      const std::string_view text(*entry);
      const auto equals = text.find('=');
      if (equals != std::string_view::npos) {
        own.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
      }
    }
    request.environment = std::move(own);
  }
  // A runner's mark in this process's own environment (it was started by another torvik's server)
  // would have the program taken for that server's.
  request.environment->erase(ChildMarker::kVariable);
  request.environment->insert_or_assign(kVariable, instanceText());
  Sessions& shared = sessions();
  // Held across the launch, so that no look at an orphan can come between the start of the
  // session and its memory.
  const std::lock_guard lock(shared.mutex);
  const LaunchResult launched = launcher.launch(request);
  if (launched.pid > 0) {
    shared.ids.push_back(launched.pid);
  }
  return launched;
}

bool isOwn(pid_t pid, const ProcessTable& table) {
  if (table.variableOf(pid, kVariable)) {
    return true;
  }
  const auto session = table.sessionOf(pid);
  if (!session) {
    return false;
  }
  Sessions& shared = sessions();
  const std::lock_guard lock(shared.mutex);
  return std::find(shared.ids.begin(), shared.ids.end(), *session) != shared.ids.end();
}

} // namespace torvik::OwnLaunches
