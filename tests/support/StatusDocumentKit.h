#pragma once

#include "status/TorvikStatus.h"

#include <string>
#include <utility>
#include <vector>

namespace torvik::test {

/// One server of a status document with its status word; it needs attention unless fine or off.
inline TorvikStatus::Server
statusServer(const std::string& name, const std::string& status, std::vector<std::string> agents = {}) {
  TorvikStatus::Server s;
  s.name = name;
  s.status = status;
  s.needsAttention = status != "fine" && status != "turned off";
  s.agents = std::move(agents);
  return s;
}

/// A status document after the first check, at a fixed moment, checked every 300 s.
inline TorvikStatus statusDocumentOf(std::vector<TorvikStatus::Server> servers) {
  TorvikStatus status;
  status.generated = dateFromSecondsSince1970(1'780'000'000);
  status.firstCheckDone = true;
  status.checkEverySeconds = 300;
  status.servers = std::move(servers);
  status.counts.total = static_cast<int64_t>(status.servers.size());
  return status;
}

} // namespace torvik::test
