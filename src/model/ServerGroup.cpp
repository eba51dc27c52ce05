/*
 * Answers what a group of server entries needs from the user, and writes the report the user can
 * copy. The finer causes of a degraded state are not stored: they are read from how the issues'
 * reason texts begin, so those wordings act as a contract with the code that writes them.
 * needsHelp combines these answers with the state, the differences and the session drops.
 */
#include "model/ServerGroup.h"

#include "masking/SecretMask.h"
#include "masking/VisibleText.h"
#include "model/UntrustedText.h"

#include <algorithm>
#include <string_view>

namespace torvik {

// Differences count only while the group is in use: a paused, off or self-managed group stays
// quiet about them.
bool ServerGroup::differsNeedsAttention() const {
  return !differs.empty() && state != HealthState::selfManaged && state != HealthState::paused &&
         state != HealthState::off;
}

bool ServerGroup::needsHelp() const {
  switch (state) {
  case HealthState::broken:
    return true;
  case HealthState::degraded:
    // A degraded server is left out when it waits for a variable or its agent signs in for it; a
    // plain sign-in request still counts as needing help.
    return !needsVariable() && !signedInByAgent();
  case HealthState::healthy:
    return attentionWhileHealthy();
  default:
    return false;
  }
}

bool ServerGroup::attentionWhileHealthy() const {
  // Session drops are looked at only when there are no differences.
  if (!differs.empty()) {
    return differsNeedsAttention();
  }
  return state == HealthState::healthy && !sessionDrops.empty();
}

bool ServerGroup::isPausedByUser() const {
  for (const auto& source : sources) {
    // A source that is paused because its file awaits an OK was not paused by the user, so it does
    // not count.
    if (source.state == HealthState::paused && !source.awaitingFileOK) {
      return true;
    }
  }
  return false;
}

std::vector<std::string> ServerGroup::offLabels() const {
  std::vector<std::string> labels;
  for (const auto& source : sources) {
    if (source.state == HealthState::off) {
      labels.push_back(source.label);
    }
  }
  return labels;
}

// Builds the untrusted part as one body first, so that it can be fenced whole, then puts the fixed
// preamble in front of it, outside the fence.
std::string ServerGroup::copyText() const {
  // Everything below the preamble comes from config files and server output, which whoever can
  // write a project file controls: single-line fields stay on one line, and the whole report
  // sits in a fence the text cannot close, so pasted into an agent it reads as data.
  std::string body =
      "MCP server: " + VisibleText::line(name) + "\nStatus: " + std::string(rawValue(state)) + "\nSources: ";
  for (std::size_t i = 0; i < sourceLabels.size(); ++i) {
    body += (i == 0 ? "" : " \u00B7 ") + VisibleText::line(sourceLabels[i]);
  }
  if (!issues.empty()) {
    body += issues.size() == 1 ? "\n\nError:" : "\n\nErrors:";
    for (const auto& issue : issues) {
      body += "\n- " + VisibleText::line(issue.label) + ": " + issue.reason;
      if (!issue.command.empty()) {
        body += "\n  command: " + VisibleText::line(issue.command);
      }
    }
  }
  std::string text =
      "This is an automated health report from torvik, a desktop tray app that periodically launches my "
      "configured MCP servers to check they start correctly. "
      "The server below is failing its startup check \u2014 please help me diagnose and fix it.\n";
  for (const auto& line : UntrustedText::fenced(body, "", UntrustedText::kConfigDataLabel)) {
    text += "\n" + line;
  }
  // Masking runs over the finished report, so labels, reasons and commands all pass through it,
  // whichever line they ended up on.
  return VisibleText::lines(SecretMask::scrub(text));
}

namespace {

bool someReasonStartsWith(const ServerGroup& group, std::string_view prefix) {
  for (const auto& issue : group.issues) {
    // substr stops at the end of a reason shorter than the prefix, which then simply compares
    // unequal.
    if (std::string_view(issue.reason).substr(0, prefix.size()) == prefix) {
      return true;
    }
  }
  return false;
}

} // namespace

bool ServerGroup::needsSignIn() const {
  // ProbeError::message opens with these words for HTTP 401 and 403, so the two texts must change
  // together.
  return state == HealthState::degraded && someReasonStartsWith(*this, "Needs authentication");
}

bool ServerGroup::incompleteConfig() const {
  return state == HealthState::degraded &&
         someReasonStartsWith(*this, "Not checked: no command or url in the config");
}

bool ServerGroup::signedInByAgent() const {
  return state == HealthState::degraded && someReasonStartsWith(*this, "Signed in by the agent");
}

bool ServerGroup::needsVariable() const {
  // Sign-in wins when a group has reasons of both kinds, which keeps it among those that need
  // help.
  return state == HealthState::degraded && !needsSignIn() && someReasonStartsWith(*this, "Uses ${");
}

std::vector<std::string> ServerGroup::agents() const {
  std::vector<std::string> seen;
  for (const auto& source : sources) {
    // Each agent is listed once, in the order of its first source.
    if (std::find(seen.begin(), seen.end(), source.agent) == seen.end()) {
      seen.push_back(source.agent);
    }
  }
  return seen;
}

std::size_t ServerGroup::hash() const {
  return hashing::all(
      name, static_cast<int>(state), sourceLabels, tools, issues, variantCount, differs, acknowledgedDiffers,
      sources, lastChecked ? std::optional<int64_t>(lastChecked->time_since_epoch().count()) : std::nullopt,
      slowStartSeconds, needsAppName, sessionDrops);
}

std::optional<Date> ServerGroup::newestCheck(const std::vector<ServerGroup>& groups) {
  std::optional<Date> newest;
  for (const auto& group : groups) {
    // Groups without a check are skipped, so the result is empty only when no group has a date.
    if (group.lastChecked && (!newest || *group.lastChecked > *newest)) {
      newest = group.lastChecked;
    }
  }
  return newest;
}

} // namespace torvik
