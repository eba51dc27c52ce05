/*
 * Condenses a full status document into the few rows and totals a widget shows, and carries that
 * summary to and from JSON text. build fills a snapshot from a status, and encoded writes it
 * through toJson. decode goes the other way: it parses the text and has readSnapshot collect the
 * fields, with readProblem and readAgent reading the nested rows. Writer and readers each spell
 * out the keys themselves, so a key renamed on one side has to be renamed on the other.
 */
#include "status/TorvikWidgetSnapshot.h"

#include "model/AgentBadge.h"
#include "platform/Json.h"
#include "platform/Text.h"
#include "status/RecordCoding.h"
#include "status/StatusReport.h"
#include "status/StrictJson.h"

#include <algorithm>
#include <set>

namespace torvik {

using StrictJson::ObjectReader;
using StrictJson::putOptional;

namespace {

// "Claude Code (project)" gives "Claude Code": the text before the first "(" that is not empty,
// trimmed.
std::string withoutDetail(const std::string& name) {
  // An empty piece is skipped, so a name that opens with "(" still gives something: "(project)"
  // gives "project)". When nothing but "(" is there, the loop runs out and the whole name is kept.
  std::string_view rest = name;
  std::string_view first = rest;
  while (!rest.empty()) {
    const auto at = rest.find('(');
    const std::string_view piece = rest.substr(0, at);
    if (!piece.empty()) {
      first = piece;
      break;
    }
    if (at == std::string_view::npos) {
      break;
    }
    rest.remove_prefix(at + 1);
  }
  return std::string(Text::trimBlanks(first));
}

// Turns one server into a list row. The status word is reworded for display, so isBroken keeps the
// fact that a reader could no longer get by comparing the word with "broken".
TorvikWidgetSnapshot::Problem problemOf(const TorvikStatus::Server& server) {
  TorvikWidgetSnapshot::Problem row;
  row.name = server.name;
  const bool broken = server.status == "broken";
  row.isBroken = broken;
  row.status = broken ? "not answering" : server.status;
  std::vector<std::string> agents;
  for (const std::string& agent : server.agents) {
    // Entries that differ only in their detail fall together: "Claude Code (project)" and "Claude
    // Code (user)" leave one "Claude Code". The linear search keeps the order of first appearance,
    // which a set would lose, and a name with nothing left is dropped.
    std::string name = withoutDetail(agent);
    if (!name.empty() && std::find(agents.begin(), agents.end(), name) == agents.end()) {
      agents.push_back(std::move(name));
    }
  }
  row.agents = std::move(agents);
  return row;
}

// isBroken and agents are read as optional, so a row without them still decodes, with both fields
// unset.
TorvikWidgetSnapshot::Problem readProblem(ObjectReader& r) {
  TorvikWidgetSnapshot::Problem p;
  p.name = r.text("name");
  p.status = r.text("status");
  p.isBroken = r.optionalBoolean("isBroken");
  p.agents = r.optionalTexts("agents");
  return p;
}

TorvikWidgetSnapshot::Agent readAgent(ObjectReader& r) {
  TorvikWidgetSnapshot::Agent a;
  a.name = r.text("name");
  a.logo = r.optionalText("logo");
  a.serverCount = r.integer("serverCount");
  a.problemCount = r.integer("problemCount");
  a.fineCount = r.integer("fineCount");
  a.brokenCount = r.optionalInteger("brokenCount");
  a.offCount = r.optionalInteger("offCount");
  return a;
}

TorvikWidgetSnapshot readSnapshot(ObjectReader& r) {
  TorvikWidgetSnapshot s;
  // Any number is read: a newer torvik adds keys beside those of this one, and the widgets must
  // keep showing while it runs.
  s.schema = r.integer("schema");
  s.generated = r.date("generated");
  s.checking = r.boolean("checking");
  s.firstCheckDone = r.boolean("firstCheckDone");
  s.totalServers = r.integer("totalServers");
  s.problemCount = r.integer("problemCount");
  s.fineCount = r.integer("fineCount");
  s.problems = r.list("problems", readProblem);
  s.agents = r.list("agents", readAgent);
  s.brokenCount = r.optionalInteger("brokenCount");
  s.checkEverySeconds = r.optionalInteger("checkEverySeconds");
  s.inUse = r.optionalInteger("inUse");
  s.toolsOff = r.optionalInteger("toolsOff");
  s.agentCount = r.optionalInteger("agentCount");
  return s;
}

} // namespace

std::string TorvikWidgetSnapshot::agentOf(std::string_view rowName) {
  return AgentBadge::bareAgent(rowName);
}

// An interval of 300 s gives 900 s; one of 60 s would give 180 s and is raised to 600 s. An
// interval of 0 or below counts as no interval. The value becomes a double before it is
// multiplied, so a huge interval read from a file can't overflow an integer.
double TorvikWidgetSnapshot::staleAfterSeconds() const {
  if (checkEverySeconds && *checkEverySeconds >= 1) {
    return std::max(600.0, 3.0 * static_cast<double>(*checkEverySeconds));
  }
  return 7200.0;
}

nlohmann::json TorvikWidgetSnapshot::Problem::toJson() const {
  nlohmann::json o = nlohmann::json::object();
  o["name"] = name;
  o["status"] = status;
  putOptional(o, "isBroken", isBroken);
  putOptional(o, "agents", agents);
  return o;
}

nlohmann::json TorvikWidgetSnapshot::Agent::toJson() const {
  nlohmann::json o = nlohmann::json::object();
  o["name"] = name;
  putOptional(o, "logo", logo);
  o["serverCount"] = serverCount;
  o["problemCount"] = problemCount;
  o["fineCount"] = fineCount;
  putOptional(o, "brokenCount", brokenCount);
  putOptional(o, "offCount", offCount);
  return o;
}

nlohmann::json TorvikWidgetSnapshot::toJson() const {
  nlohmann::json o = nlohmann::json::object();
  o["schema"] = schema;
  o["generated"] = StrictJson::dateText(generated);
  o["checking"] = checking;
  o["firstCheckDone"] = firstCheckDone;
  o["totalServers"] = totalServers;
  o["problemCount"] = problemCount;
  o["fineCount"] = fineCount;
  // Set to an empty array first, so the key is written even when there are no rows: readSnapshot
  // reads both lists as required keys.
  o["problems"] = nlohmann::json::array();
  for (const auto& problem : problems) {
    o["problems"].push_back(problem.toJson());
  }
  o["agents"] = nlohmann::json::array();
  for (const auto& agent : agents) {
    o["agents"].push_back(agent.toJson());
  }
  putOptional(o, "brokenCount", brokenCount);
  putOptional(o, "checkEverySeconds", checkEverySeconds);
  putOptional(o, "inUse", inUse);
  putOptional(o, "toolsOff", toolsOff);
  putOptional(o, "agentCount", agentCount);
  return o;
}

std::string TorvikWidgetSnapshot::encoded() const {
  return Json::dump(toJson());
}

// Fails in two ways: text that does not parse gets the fixed message below, while a value of the
// wrong shape gets its error from decodeDocument.
Decoded<TorvikWidgetSnapshot> TorvikWidgetSnapshot::decode(std::string_view text) {
  const auto value = Json::parse(text);
  if (!value) {
    return Unexpected(std::string("the file is not valid JSON"));
  }
  return RecordCoding::decodeDocument<TorvikWidgetSnapshot>(*value, readSnapshot);
}

// The two limits shorten only the rows. Totals come from the complete lists or from the status
// counts, so with 8 problems and a problemLimit of 3 the snapshot holds 3 rows and a problemCount
// of 8.
TorvikWidgetSnapshot
TorvikWidgetSnapshot::build(const TorvikStatus& status,
                            std::size_t problemLimit,
                            std::size_t agentLimit,
                            std::optional<int64_t> toolsOff,
                            const std::function<std::optional<std::string>(const std::string&)>& logo) {
  // These pointers refer to servers inside status and are used only during this call; the snapshot
  // gets copies of what it needs.
  const std::vector<const TorvikStatus::Server*> all = StatusReport::problemsIn(status);
  TorvikWidgetSnapshot snapshot;
  for (std::size_t i = 0; i < all.size() && i < problemLimit; ++i) {
    snapshot.problems.push_back(problemOf(*all[i]));
  }
  if (status.perAgent) {
    for (std::size_t i = 0; i < status.perAgent->size() && i < agentLimit; ++i) {
      const auto& row = (*status.perAgent)[i];
      Agent agent;
      agent.name = row.name;
      // Calling an empty std::function throws, so a caller that passes none gets rows without a
      // logo.
      agent.logo = logo ? logo(row.name) : std::nullopt;
      agent.serverCount = row.serverCount;
      agent.problemCount = row.problemCount;
      agent.fineCount = row.fineCount;
      agent.brokenCount = row.brokenCount;
      agent.offCount = row.offCount;
      snapshot.agents.push_back(std::move(agent));
    }
    // Runs over every row again, not just those kept under agentLimit. The set merges rows of the
    // same agent: "Cursor" and "Cursor · work-mcp.json" count as one. Without perAgent the count
    // stays unset rather than 0.
    std::set<std::string> agents;
    for (const auto& row : *status.perAgent) {
      agents.insert(agentOf(row.name));
    }
    snapshot.agentCount = static_cast<int64_t>(agents.size());
  }
  snapshot.schema = kSchema;
  snapshot.generated = status.generated;
  snapshot.checking = status.checking;
  snapshot.firstCheckDone = status.firstCheckDone;
  snapshot.totalServers = status.counts.total;
  snapshot.problemCount = static_cast<int64_t>(all.size());
  snapshot.fineCount = status.counts.fine;
  // Counts over the servers themselves, not the rows built above: those are cut at the limit and
  // no longer carry the word "broken".
  snapshot.brokenCount =
      std::count_if(all.begin(), all.end(), [](const auto* s) { return s->status == "broken"; });
  snapshot.checkEverySeconds = status.checkEverySeconds;
  // A status without a turnedOff count is taken as having none off: a total of 12 gives 12, and
  // with turnedOff at 2 it gives 10.
  snapshot.inUse = status.counts.total - status.counts.turnedOff.value_or(0);
  snapshot.toolsOff = toolsOff;
  return snapshot;
}

} // namespace torvik
