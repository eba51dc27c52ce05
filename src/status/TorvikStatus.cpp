/*
 * Converts the status record and its nested parts to JSON and back. On the way in, `decode` parses
 * the text and `fromJson` hands a read function to `RecordCoding::decodeDocument`; `readStatus`
 * then passes the other read functions on for the nested objects and lists. On the way out, each
 * `toJson` builds its own object from those of its parts, and `encoded` turns the result into
 * text. Each key stands once in a read function and once in a `toJson`, and the two must match: a
 * required key changed on one side fails the reading, an optional one is silently lost.
 */
#include "status/TorvikStatus.h"

#include "masking/VisibleText.h"
#include "platform/Json.h"
#include "status/RecordCoding.h"

namespace torvik {

using StrictJson::ObjectReader;
using StrictJson::putOptional;

namespace {

// Starts from an explicit array so that no items give `[]`. A default JSON value is null, which a
// required list such as `servers` refuses when it is read back.
template <class T> nlohmann::json listJson(const std::vector<T>& items) {
  nlohmann::json list = nlohmann::json::array();
  for (const auto& item : items) {
    list.push_back(item.toJson());
  }
  return list;
}

// The last four counts are optional and stay unset when the key is absent, so "not told" remains
// distinct from 0. As in the other read functions, the result means something only while the
// reader has no error.
TorvikStatus::Counts readCounts(ObjectReader& r) {
  TorvikStatus::Counts c;
  c.total = r.integer("total");
  c.broken = r.integer("broken");
  c.slow = r.integer("slow");
  c.needsSignIn = r.integer("needsSignIn");
  c.differs = r.integer("differs");
  c.checking = r.integer("checking");
  c.fine = r.integer("fine");
  c.paused = r.integer("paused");
  c.selfManaged = r.integer("selfManaged");
  c.hidden = r.integer("hidden");
  c.needsAppOpen = r.optionalInteger("needsAppOpen");
  c.lostInSession = r.optionalInteger("lostInSession");
  c.notChecked = r.optionalInteger("notChecked");
  c.turnedOff = r.optionalInteger("turnedOff");
  return c;
}

// `target` and the two name lists must be present but may be empty; the report leaves out its
// "runs:", "env:" and "headers:" lines for empty ones. `failure` is the one key that may be
// absent.
TorvikStatus::Source readSource(ObjectReader& r) {
  TorvikStatus::Source s;
  s.agent = r.text("agent");
  s.configPath = r.text("configPath");
  s.transport = r.text("transport");
  s.target = r.text("target");
  s.envNames = r.texts("envNames");
  s.headerNames = r.texts("headerNames");
  s.state = r.text("state");
  s.failure = r.optionalText("failure");
  s.differs = r.boolean("differs");
  return s;
}

TorvikStatus::ToolCalls readToolCalls(ObjectReader& r) {
  TorvikStatus::ToolCalls t;
  t.name = r.text("name");
  t.calls = r.integer("calls");
  // Read as plain text and not as a date, so its wording is not checked; the report prints it as
  // it stands.
  t.lastUsed = r.optionalText("lastUsed");
  return t;
}

// One bad field anywhere in a server, its sources or its tool calls fails the whole document, not
// just that server.
TorvikStatus::Server readServer(ObjectReader& r) {
  TorvikStatus::Server s;
  s.name = r.text("name");
  s.state = r.text("state");
  s.status = r.text("status");
  s.needsAttention = r.boolean("needsAttention");
  s.reason = r.optionalText("reason");
  s.nextStep = r.optionalText("nextStep");
  s.hidden = r.boolean("hidden");
  s.pinned = r.boolean("pinned");
  s.transports = r.texts("transports");
  s.toolCount = r.integer("toolCount");
  s.tools = r.texts("tools");
  s.lastChecked = r.optionalDate("lastChecked");
  s.agents = r.texts("agents");
  s.configPaths = r.texts("configPaths");
  // A text here, while the key of the same name in a source is a boolean.
  s.differs = r.optionalText("differs");
  s.differsOnPurpose = r.optionalText("differsOnPurpose");
  s.note = r.optionalText("note");
  s.needsApp = r.optionalText("needsApp");
  s.offIn = r.optionalTexts("offIn");
  s.hiddenTools = r.optionalTextLists("hiddenTools");
  // Each element gets a reader of its own with its index in the path, so an error names the exact
  // entry, such as "servers[0].toolCalls[3].calls".
  s.toolCalls = r.optionalList("toolCalls", readToolCalls);
  s.sources = r.list("sources", readSource);
  return s;
}

TorvikStatus::AgentStatus readAgentStatus(ObjectReader& r) {
  TorvikStatus::AgentStatus a;
  a.name = r.text("name");
  a.serverCount = r.integer("serverCount");
  a.problemCount = r.integer("problemCount");
  a.fineCount = r.integer("fineCount");
  a.brokenCount = r.optionalInteger("brokenCount");
  a.offCount = r.optionalInteger("offCount");
  return a;
}

// The order of the reads decides which problem is reported when there are several: with both
// `schema` and `pid` wrong, the message names `schema`.
TorvikStatus readStatus(ObjectReader& r) {
  TorvikStatus s;
  s.schema = r.integer("schema");
  s.generated = r.date("generated");
  s.appVersion = r.text("appVersion");
  // The only number here held to 32 bits; a larger one fails the document and is not cut down.
  s.pid = r.integer32("pid");
  s.checking = r.boolean("checking");
  s.firstCheckDone = r.boolean("firstCheckDone");
  s.checkEverySeconds = r.integer("checkEverySeconds");
  s.summary = r.text("summary");
  s.counts = r.object("counts", readCounts);
  s.servers = r.list("servers", readServer);
  s.perAgent = r.optionalList("perAgent", readAgentStatus);
  s.usageWindow = r.optionalText("usageWindow");
  s.asks = r.optionalList("asks", RecordCoding::readAskRecord);
  return s;
}

} // namespace

// The order of the assignments does not show in the output, because `nlohmann::json` keeps the
// keys of an object sorted.
nlohmann::json TorvikStatus::Counts::toJson() const {
  nlohmann::json o = nlohmann::json::object();
  o["total"] = total;
  o["broken"] = broken;
  o["slow"] = slow;
  o["needsSignIn"] = needsSignIn;
  o["differs"] = differs;
  o["checking"] = checking;
  o["fine"] = fine;
  o["paused"] = paused;
  o["selfManaged"] = selfManaged;
  o["hidden"] = hidden;
  // A count that is set to 0 is still written; only an unset one leaves its key out, which is what
  // `optionalInteger` expects on reading.
  putOptional(o, "needsAppOpen", needsAppOpen);
  putOptional(o, "lostInSession", lostInSession);
  putOptional(o, "notChecked", notChecked);
  putOptional(o, "turnedOff", turnedOff);
  return o;
}

nlohmann::json TorvikStatus::Source::toJson() const {
  nlohmann::json o = nlohmann::json::object();
  o["agent"] = agent;
  o["configPath"] = configPath;
  o["transport"] = transport;
  o["target"] = target;
  o["envNames"] = envNames;
  o["headerNames"] = headerNames;
  o["state"] = state;
  putOptional(o, "failure", failure);
  o["differs"] = differs;
  return o;
}

nlohmann::json TorvikStatus::ToolCalls::toJson() const {
  nlohmann::json o = nlohmann::json::object();
  o["name"] = name;
  o["calls"] = calls;
  putOptional(o, "lastUsed", lastUsed);
  return o;
}

nlohmann::json TorvikStatus::Server::toJson() const {
  nlohmann::json o = nlohmann::json::object();
  o["name"] = name;
  o["state"] = state;
  o["status"] = status;
  o["needsAttention"] = needsAttention;
  putOptional(o, "reason", reason);
  putOptional(o, "nextStep", nextStep);
  o["hidden"] = hidden;
  o["pinned"] = pinned;
  o["transports"] = transports;
  o["toolCount"] = toolCount;
  o["tools"] = tools;
  // Written by hand because `putOptional` would store the date itself, and it has to become text
  // first.
  if (lastChecked) {
    o["lastChecked"] = StrictJson::dateText(*lastChecked);
  }
  o["agents"] = agents;
  o["configPaths"] = configPaths;
  putOptional(o, "differs", differs);
  putOptional(o, "differsOnPurpose", differsOnPurpose);
  putOptional(o, "note", note);
  putOptional(o, "needsApp", needsApp);
  putOptional(o, "offIn", offIn);
  // A map that is set but empty is written as `{}` and read back as set, so it stays distinct from
  // no map at all.
  if (hiddenTools) {
    nlohmann::json map = nlohmann::json::object();
    for (const auto& [agent, hiddenNames] : *hiddenTools) {
      map[agent] = hiddenNames;
    }
    o["hiddenTools"] = std::move(map);
  }
  // The difference between unset and empty matters to the report: without the key it says the
  // calls are not counted, while `[]` together with a usage window gives "none".
  if (toolCalls) {
    o["toolCalls"] = listJson(*toolCalls);
  }
  o["sources"] = listJson(sources);
  return o;
}

nlohmann::json TorvikStatus::AgentStatus::toJson() const {
  nlohmann::json o = nlohmann::json::object();
  o["name"] = name;
  o["serverCount"] = serverCount;
  o["problemCount"] = problemCount;
  o["fineCount"] = fineCount;
  putOptional(o, "brokenCount", brokenCount);
  putOptional(o, "offCount", offCount);
  return o;
}

// Mirrors `readStatus`. The required parts are written even when empty, since reading fails
// without their keys; the optional lists are written only when set.
nlohmann::json TorvikStatus::toJson() const {
  nlohmann::json o = nlohmann::json::object();
  o["schema"] = schema;
  o["generated"] = StrictJson::dateText(generated);
  o["appVersion"] = appVersion;
  o["pid"] = pid;
  o["checking"] = checking;
  o["firstCheckDone"] = firstCheckDone;
  o["checkEverySeconds"] = checkEverySeconds;
  o["summary"] = summary;
  o["counts"] = counts.toJson();
  o["servers"] = listJson(servers);
  if (perAgent) {
    o["perAgent"] = listJson(*perAgent);
  }
  putOptional(o, "usageWindow", usageWindow);
  if (asks) {
    o["asks"] = listJson(*asks);
  }
  return o;
}

// Uses the same read function as the full document, so a record decoded by itself follows the same
// rules. The other nested types do likewise.
Decoded<TorvikStatus::Counts> TorvikStatus::Counts::fromJson(const nlohmann::json& value) {
  return RecordCoding::decodeDocument<Counts>(value, readCounts);
}

Decoded<TorvikStatus::Source> TorvikStatus::Source::fromJson(const nlohmann::json& value) {
  return RecordCoding::decodeDocument<Source>(value, readSource);
}

Decoded<TorvikStatus::ToolCalls> TorvikStatus::ToolCalls::fromJson(const nlohmann::json& value) {
  return RecordCoding::decodeDocument<ToolCalls>(value, readToolCalls);
}

Decoded<TorvikStatus::Server> TorvikStatus::Server::fromJson(const nlohmann::json& value) {
  return RecordCoding::decodeDocument<Server>(value, readServer);
}

Decoded<TorvikStatus::AgentStatus> TorvikStatus::AgentStatus::fromJson(const nlohmann::json& value) {
  return RecordCoding::decodeDocument<AgentStatus>(value, readAgentStatus);
}

Decoded<TorvikStatus> TorvikStatus::fromJson(const nlohmann::json& value) {
  return RecordCoding::decodeDocument<TorvikStatus>(value, readStatus);
}

std::string TorvikStatus::prettyText(const nlohmann::json& value) {
  return Json::dump(value, 2);
}

// Escaping has to come after the JSON text is built. Done on the single strings before, the
// backslashes would be escaped again, and a reader would get the letters of the escape and not the
// character.
std::string TorvikStatus::encoded() const {
  // Names and paths from config files keep every character, for the readers that look them up;
  // one read as text (cat, an editor) shows their direction overrides and controls as escapes.
  return VisibleText::escapedInJSON(prettyText(toJson()));
}

// Text that does not parse gets one fixed message without a position. Text that parses but has the
// wrong shape, such as `[]`, gets past this test and is left to `fromJson`.
Decoded<TorvikStatus> TorvikStatus::decode(std::string_view text) {
  const auto value = Json::parse(text);
  if (!value) {
    return Unexpected(std::string("the file is not valid JSON"));
  }
  return fromJson(*value);
}

} // namespace torvik
