/*
 * Builds the sentences that present an ask to the user and gathers what is needed to mask them.
 * `title` and `when` only format; `title` masks nothing, so its caller does. `knownSecrets` and
 * `toolNames` collect a server's secret values and tool names, which callers hand to
 * `quotedReason`. `secretsOnceKnown` wraps `knownSecrets` and tells "not known yet" from "known to
 * have none".
 */
#include "exchange/AskText.h"

#include "exchange/AskCenter.h"
#include "masking/SecretMask.h"
#include "model/NormalizedName.h"
#include "model/RelativeAge.h"
#include "model/SecretMaskConfig.h"
#include "platform/Numbers.h"

#include <algorithm>

namespace torvik::AskText {

std::string title(const AgentAsk& ask, bool namesServer) {
  const std::string tool = ask.tool.value_or("a tool");
  const std::string inServer = namesServer ? " in " + ask.server : std::string();
  const std::string server = namesServer ? ask.server : std::string("this server");
  std::string change;
  switch (ask.action) {
  case AgentAsk::Action::hideTool:
    change = "hide " + tool + inServer;
    break;
  case AgentAsk::Action::showTool:
    change = "show " + tool + " again" + inServer;
    break;
  case AgentAsk::Action::turnOff:
    change = "turn " + server + " off";
    break;
  case AgentAsk::Action::turnOn:
    change = "turn " + server + " on";
    break;
  }
  return ask.agent + " asks to " + change;
}

std::string when(const AgentAsk& ask, Date now) {
  // Clamped at zero, so an ask past its deadline still reads as "1 min" and never as a negative
  // time.
  const auto left = std::max(std::chrono::duration_cast<std::chrono::seconds>(AskCenter::deadline(ask) - now),
                             std::chrono::seconds(0));
  const int64_t hours = left.count() / 3600;
  // Both units round down: 7199 s left gives "1 h", 3599 s gives "59 min", and 30 s gives 0
  // minutes, raised to "1 min".
  const std::string remaining = hours >= 1 ? Numbers::text(hours) + " h"
                                           : Numbers::text(std::max<int64_t>(left.count() / 60, 1)) + " min";
  return "Asked " + RelativeAge::text(ask.asked, now) + " \u00B7 ends in " + remaining +
         " if you don't answer";
}

std::optional<std::vector<std::string>> knownSecrets(const std::vector<ServerSnapshot>& servers,
                                                     std::string_view server) {
  const std::string key = normalizedName(server);
  std::optional<std::vector<std::string>> known;
  for (const ServerSnapshot& snapshot : servers) {
    if (normalizedName(snapshot.config.name) == key) {
      // The first matching entry creates the list even if it holds no secrets, so an empty result
      // means "found, nothing to mask" and a missing one means "no such entry". Several entries of
      // the same name are merged into one list.
      if (!known) {
        known.emplace();
      }
      SecretMask::appendNew(*known, SecretMask::knownSecrets(snapshot));
    }
  }
  return known;
}

std::optional<std::vector<std::string>> secretsOnceKnown(const std::vector<ServerSnapshot>& servers,
                                                         std::string_view server,
                                                         bool knownSetIsCurrent,
                                                         bool firstPassDone) {
  if (!knownSetIsCurrent) {
    return std::nullopt;
  }
  auto known = knownSecrets(servers, server);
  // Before the first pass ends, an absent server may still turn up, so the result stays
  // empty-handed and the caller keeps waiting. Afterwards an empty list lets the ask go ahead;
  // without it, an ask about an unknown server would wait for good.
  if (!known && firstPassDone) {
    return std::vector<std::string>{};
  }
  return known;
}

std::vector<std::string> toolNames(const std::vector<ServerGroup>& groups, std::string_view server) {
  const std::string key = normalizedName(server);
  std::vector<std::string> names;
  for (const ServerGroup& group : groups) {
    // There is no early exit: groups whose names normalize alike all add their tools.
    if (normalizedName(group.name) == key) {
      for (const MCPToolInfo& tool : group.tools) {
        names.push_back(tool.name);
      }
    }
  }
  return names;
}

std::string quotedReason(const AgentAsk& ask,
                         const std::vector<std::string>& known,
                         const SecretMask::KnownSet* computer,
                         const std::vector<std::string>& tools) {
  // The quotes are added after masking, so they are not part of the text that is scanned.
  return "\u201C" + SecretMask::scrub(ask.reason, computer, known, tools) + "\u201D";
}

} // namespace torvik::AskText
