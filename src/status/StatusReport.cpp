/*
 * Builds the plain-text status and problem reports, and the helpers that the other reports share
 * for joining names, finding a server and ordering agents. A report starts from a lead, which
 * holds either the complete failure answer and no status, or an optional freshness note and a
 * pointer to the status. The report then appends its own lines to the lead and joins them into one
 * text. Both reports take their problems from the same filtered and ranked list, so their counts
 * agree.
 */
#include "status/StatusReport.h"

#include "masking/VisibleText.h"
#include "model/NormalizedName.h"
#include "model/RelativeAge.h"
#include "platform/Numbers.h"
#include "platform/Unicode.h"
#include "status/StatusReportText.h"

#include <algorithm>
#include <chrono>

namespace torvik {

namespace StatusReportText {

// A null status in the result means that the lines are already the whole answer, and callers must
// stop there. Otherwise the status points into `load`, which must therefore outlive the result.
Lead lead(const StatusLoad& load, Date now, const StatusReport::IsRunning& isRunning) {
  Lead result;
  if (!load && load.error().kind == StatusLoadFailure::Kind::missing) {
    result.lines.push_back("torvik isn't running or hasn't checked yet. Start torvik if it isn't running (it "
                           "checks as soon as it starts), then ask again in a minute.");
    return result;
  }
  if (!load) {
    result.lines.push_back("torvik's status file at " + load.error().path + " couldn't be read (" +
                           load.error().detail + "). Open torvik so it writes a fresh one.");
    return result;
  }
  result.status = &*load;
  // An empty function counts as running; calling it would throw std::bad_function_call.
  const bool running = isRunning ? isRunning(*result.status) : true;
  if (auto note = StatusReport::freshnessNote(*result.status, now, running)) {
    result.lines.push_back(std::move(*note));
    result.lines.emplace_back();
  }
  return result;
}

std::string countText(std::size_t count) {
  return Numbers::text(static_cast<uint64_t>(count));
}

std::string joined(const std::vector<std::string>& lines, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (i > 0) {
      text.append(separator);
    }
    text += lines[i];
  }
  return text;
}

// Unlike joined, this passes each name through oneLine, so a line break inside a name cannot split
// the report's line. The separator goes in unchanged.
std::string joinedNames(const std::vector<std::string>& names, std::string_view separator) {
  std::string text;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) {
      text.append(separator);
    }
    text += StatusReport::oneLine(names[i]);
  }
  return text;
}

// Compares normalized keys, and the first server in file order wins when two share a key. The
// pointer leads into `status` and lives no longer than it.
const TorvikStatus::Server* findServer(const TorvikStatus& status, std::string_view name) {
  const std::string key = StatusReport::normalized(name);
  // Without this test, a name with no key would match the first server that has no key either.
  if (key.empty()) {
    return nullptr;
  }
  for (const auto& server : status.servers) {
    if (StatusReport::normalized(server.name) == key) {
      return &server;
    }
  }
  return nullptr;
}

namespace {

// The length of a text inside a JSON string, at most: its bytes, and the extra bytes of the
// escapes a JSON writer puts in for quotes, backslashes and control characters.
std::size_t jsonTextLength(std::string_view text) {
  std::size_t length = text.size();
  for (const char c : text) {
    // The cast below matters where char is signed: a UTF-8 byte from 0x80 up would be negative and
    // count as a control character. As an example, the four bytes a, quote, b, line feed give 4 +
    // 1 + 5 = 10.
    if (c == '"' || c == '\\') {
      length += 1;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      length += 5; // \u00XX; a few have a two-character escape, which this overcounts
    }
  }
  return length;
}

} // namespace

std::string noServerLine(const TorvikStatus& status, std::string_view name) {
  // Every name, in file order, so that the agent can call again with any of them: no other tool
  // names the healthy ones. Only a list that would not fit the 1 MB line of a reply (names far
  // longer or far more than any machine has) is cut, and the rest counted.
  std::string names;
  std::size_t listed = 0;
  std::size_t encoded = 0;
  for (const auto& server : status.servers) {
    const std::string shown = StatusReport::oneLine(server.name);
    // The 2 stands for the ", " separator. It is charged for the first name too, so the sum errs
    // on the high side.
    encoded += jsonTextLength(shown) + 2;
    // The name that crosses the limit is left out, and the loop ends there even if a later name
    // were short enough. The names left out are thus the tail of the list, which the subtraction
    // below counts.
    if (encoded > kMaxKnownServersBytes) {
      break;
    }
    names += listed++ == 0 ? "" : ", ";
    names += shown;
  }
  // With five servers of which three fit, the text ends in ", and 2 more"; when not even the first
  // fits, it is just "and 5 more".
  if (listed < status.servers.size()) {
    names +=
        (listed == 0 ? "" : ", ") + std::string("and ") + countText(status.servers.size() - listed) + " more";
  }
  return "No server named \"" + StatusReport::oneLine(name) +
         "\" in torvik. Known servers: " + (status.servers.empty() ? std::string("none yet") : names) + ".";
}

// Equal bytes skip the normalization. NFC makes a composed and a decomposed "é" equal, while a
// difference in case still counts as a different text.
bool sameText(std::string_view a, std::string_view b) {
  return a == b || Unicode::nfc(a) == Unicode::nfc(b);
}

// Sorts by the NFC form but returns the keys exactly as the map holds them, so callers can look
// them up again. The map's own order is not enough: a decomposed "é" starts with the byte of "e"
// and sorts before "f", while its composed form sorts after "z".
std::vector<std::string> sortedAgents(const std::map<std::string, std::vector<std::string>>& byAgent) {
  std::vector<std::pair<std::string, std::string>> keyed;
  for (const auto& entry : byAgent) {
    keyed.emplace_back(Unicode::nfc(entry.first), entry.first);
  }
  // UTF-8 byte order is Unicode scalar order.
  std::stable_sort(keyed.begin(), keyed.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<std::string> agents;
  for (auto& entry : keyed) {
    agents.push_back(std::move(entry.second));
  }
  return agents;
}

} // namespace StatusReportText

namespace StatusReport {

namespace {

std::string ageWords(const TorvikStatus& status, Date now) {
  return RelativeAge::text(status.generated, now);
}

// The words are matched exactly; any other status ranks last, after the sign-in problems.
int rank(const std::string& status) {
  if (status == "broken") {
    return 0;
  }
  if (status == "slow") {
    return 1;
  }
  if (status == "needs sign-in") {
    return 2;
  }
  return 3;
}

} // namespace

std::vector<TorvikStatus::Server> problems(const TorvikStatus& status) {
  std::vector<TorvikStatus::Server> found;
  for (const TorvikStatus::Server* server : problemsIn(status)) {
    found.push_back(*server);
  }
  return found;
}

// The pointers lead into `status`, so they hold only while its server list is neither changed nor
// destroyed. Hidden servers are skipped here, and problemLines names them separately.
std::vector<const TorvikStatus::Server*> problemsIn(const TorvikStatus& status) {
  std::vector<const TorvikStatus::Server*> found;
  for (const auto& server : status.servers) {
    if (server.needsAttention && !server.hidden) {
      found.push_back(&server);
    }
  }
  // The sort must be stable, since servers of equal rank are to stay in file order.
  std::stable_sort(found.begin(), found.end(),
                   [](const auto* a, const auto* b) { return rank(a->status) < rank(b->status); });
  return found;
}

std::string intervalText(int64_t seconds) {
  // Zero has to be handled first: it divides evenly by 3600 and would otherwise read "every 0
  // hours".
  if (seconds == 0) {
    return "only when asked";
  }
  if (seconds == 3600) {
    return "every hour";
  }
  if (seconds == 60) {
    return "every minute";
  }
  // Hours are tried before minutes because each multiple of 3600 is also one of 60. So 7200 gives
  // "every 2 hours", 5400 gives "every 90 min" and 90 gives "every 90 s".
  if (seconds % 3600 == 0) {
    return "every " + Numbers::text(seconds / 3600) + " hours";
  }
  if (seconds % 60 == 0) {
    return "every " + Numbers::text(seconds / 60) + " min";
  }
  return "every " + Numbers::text(seconds) + " s";
}

// The first matching reason wins, so at most one note appears. A stopped application comes first,
// as waiting or a running check cannot help then; an unfinished first check comes before any
// judgement by age.
std::optional<std::string> freshnessNote(const TorvikStatus& status, Date now, bool isRunning) {
  // A snapshot dated after `now` gives a negative age, which passes both age limits below as
  // fresh.
  const double age = std::chrono::duration<double>(now - status.generated).count();
  if (!isRunning) {
    return "torvik isn't running. This is what it saw last (" + ageWords(status, now) +
           "); open torvik for fresh results.";
  }
  if (!status.firstCheckDone) {
    return std::string(
        "torvik is still on its first check, so some servers aren't checked yet. Ask again in a "
        "minute.");
  }
  // Manual mode needs its own limit: three times an interval of zero would leave only the
  // ten-minute minimum, and the advice about a stuck application would not fit.
  if (status.checkEverySeconds == 0) {
    if (age > 3600) {
      return "torvik checks only when asked (Manual). These results are from " + ageWords(status, now) +
             "; press Refresh in torvik for fresh ones.";
    }
    return std::nullopt;
  }
  // Three missed checks, but never less than ten minutes, before a snapshot counts as old.
  const double limit = std::max(600.0, 3.0 * static_cast<double>(status.checkEverySeconds));
  // With checks every 60 s the limit is max(600, 180) = 600 s; with checks every 300 s it is 900
  // s. An age exactly at the limit is not old yet.
  if (age > limit) {
    return "This snapshot is old (" + ageWords(status, now) +
           "); torvik may be asleep or stuck. Press Refresh in torvik for fresh results.";
  }
  return std::nullopt;
}

std::string statusText(const StatusLoad& load, Date now, const IsRunning& isRunning) {
  auto lead = StatusReportText::lead(load, now, isRunning);
  if (lead.status == nullptr) {
    return StatusReportText::joined(lead.lines);
  }
  const TorvikStatus& status = *lead.status;
  auto& lines = lead.lines;
  lines.push_back("torvik " + status.appVersion + ": " + status.summary);
  lines.push_back("Updated " + ageWords(status, now) + (status.checking ? " (a check is running)" : "") +
                  " \u00B7 checks " + intervalText(status.checkEverySeconds));
  lines.emplace_back();

  const auto& c = status.counts;
  const auto always = [&lines](const char* label, int64_t count) {
    lines.push_back(label + Numbers::text(count));
  };
  // An absent count and a zero both leave the line out, unlike the counts above that are printed
  // even at zero.
  const auto some = [&lines](const char* label, std::optional<int64_t> count) {
    if (count && *count >= 1) {
      lines.push_back(label + Numbers::text(*count));
    }
  };
  always("Servers: ", c.total);
  always("- broken: ", c.broken);
  always("- slow: ", c.slow);
  always("- needs sign-in: ", c.needsSignIn);
  some("- waiting for their desktop app to be opened (not broken): ", c.needsAppOpen);
  always("- set up differently: ", c.differs);
  some("- lost in an open Claude Code session: ", c.lostInSession);
  always("- fine: ", c.fine);
  some("- not checked yet: ", c.checking);
  some("- not checked by torvik, nothing to fix: ", c.notChecked);
  some("- paused in torvik: ", c.paused);
  some("- turned off by the user in every agent that has them: ", c.turnedOff);
  some("- managed by their own app: ", c.selfManaged);
  some("- hidden in torvik: ", c.hidden);
  lines.emplace_back();

  // Counted from the server list rather than from the stored counts, so that the number matches
  // what torvik_problems will list.
  const auto count = problemsIn(status).size();
  if (count == 0) {
    lines.push_back("Nothing needs attention.");
  } else {
    lines.push_back(Numbers::text(static_cast<uint64_t>(count)) + (count == 1 ? " needs" : " need") +
                    " attention: call torvik_problems for the details.");
  }
  return StatusReportText::joined(lines);
}

std::string problemsText(const StatusLoad& load, Date now, const IsRunning& isRunning) {
  auto lead = StatusReportText::lead(load, now, isRunning);
  if (lead.status != nullptr) {
    for (auto& line : problemLines(*lead.status, now)) {
      lead.lines.push_back(std::move(line));
    }
  }
  return StatusReportText::joined(lead.lines);
}

// Lists the problems first, then up to three groups that are set apart from them: servers waiting
// for an app, servers not checked, and hidden problems. A group with no members adds neither its
// sentence nor its blank line.
std::vector<std::string> problemLines(const TorvikStatus& status, Date now) {
  std::vector<std::string> lines;
  const auto found = problemsIn(status);
  const std::string age = ageWords(status, now);
  if (found.empty()) {
    lines.push_back("Nothing needs attention. " + status.summary + " (updated " + age + ").");
  } else {
    const auto n = found.size();
    lines.push_back(Numbers::text(static_cast<uint64_t>(n)) + " MCP server" + (n == 1 ? " needs" : "s need") +
                    " attention (" + status.summary + "; updated " + age + ").");
    for (std::size_t k = 0; k < n; ++k) {
      lines.emplace_back();
      // Each block is numbered from 1 and uses the short form, without a usage window.
      for (auto& line : serverLines(*found[k], static_cast<int64_t>(k + 1), false, now, std::nullopt)) {
        lines.push_back(std::move(line));
      }
    }
    lines.emplace_back();
    lines.push_back("Fix each server in the config file(s) listed with it. torvik does not fix a config: it "
                    "changes one only when the user flips a switch in the app. After a fix, torvik sees the "
                    "changed config within seconds and checks that server again; with checks set to Manual, "
                    "its Refresh button does.");
  }

  std::vector<std::string> waiting;
  std::vector<std::string> notChecked;
  std::vector<std::string> hiddenProblems;
  // The tests are independent, so a shown server that needs its app and is "not checked" goes into
  // two groups. A hidden server can reach only the last one. Names pass through oneLine here,
  // which is why plain joined is enough below.
  for (const auto& server : status.servers) {
    if (server.needsApp && !server.hidden) {
      waiting.push_back(oneLine(server.name) + " needs " + oneLine(*server.needsApp) + " open");
    }
    if (server.status == "not checked" && !server.hidden) {
      notChecked.push_back(oneLine(server.name));
    }
    if (server.needsAttention && server.hidden) {
      hiddenProblems.push_back(oneLine(server.name));
    }
  }
  if (!waiting.empty()) {
    lines.emplace_back();
    lines.push_back(
        "Not broken, waiting for their desktop app: " + StatusReportText::joined(waiting, "; ") +
        ". Ask the user to open the app instead of fixing a config; torvik checks again once it runs.");
  }
  if (!notChecked.empty()) {
    lines.emplace_back();
    lines.push_back(
        "Not checked by torvik, nothing to fix here: " + StatusReportText::joined(notChecked, ", ") +
        ". Each uses a variable or a sign-in only its agent has.");
  }
  if (!hiddenProblems.empty()) {
    lines.emplace_back();
    lines.push_back("Hidden in torvik and left out: " + StatusReportText::joined(hiddenProblems, ", ") +
                    ". Call torvik_server with a name for its details.");
  }
  return lines;
}

std::string oneLine(std::string_view text) {
  return VisibleText::line(text);
}

// The key can be empty for a name that shows nothing, so callers that compare keys test for that
// first.
std::string normalized(std::string_view name) {
  return normalizedName(name);
}

} // namespace StatusReport

} // namespace torvik
