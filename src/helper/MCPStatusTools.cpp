// The five tools of the status server: four reports and torvik_ask.
#include "helper/MCPStatusServer.h"
#include "masking/SecretMask.h"
#include "platform/Unicode.h"
#include "status/AgentAsk.h"
#include "status/AskBox.h"
#include "status/StatusReport.h"

#include <vector>

namespace torvik {

namespace {

using json = nlohmann::json;

// Counted in graphemes by shortReason. The ask schema repeats the number as a literal maxLength,
// so a change here needs the same change there.
constexpr std::size_t kReasonLimit = 200;

// The reason on one line, at most kReasonLimit characters. A longer one ends in "…" where it was
// cut: torvik, which masks the asked server's secret values in it, then also masks the piece of
// one that the cut left (this helper knows none of them).
std::string shortReason(std::string_view given) {
  // The unlimited pass comes first so that the length is measured on the one-line form, not on the
  // text as given.
  const std::string line = AgentAsk::oneLine(given, std::string_view::npos);
  if (Unicode::graphemeCount(line) <= kReasonLimit) {
    return line;
  }
  // One less than the limit leaves room for the ellipsis: a reason of 250 characters is cut to
  // 199, plus "…" makes 200.
  return AgentAsk::oneLine(line, kReasonLimit - 1) + "\u2026";
}

// Removes spaces and tabs, not line breaks, from both ends, as the tools trim names.
std::string trimmedSpaces(std::string_view text) {
  // Works on code points, not bytes, so that spaces encoded in several bytes are recognised too.
  // For "\t github " start stops at 2 and end at 8, which leaves "github".
  const std::vector<char32_t> points = Unicode::codePoints(text);
  // The tab is tested by itself because Unicode classes it as a control character, not as a space
  // separator.
  auto isSpace = [](char32_t c) { return c == U'\t' || Unicode::isSpaceSeparator(c); };
  std::size_t start = 0;
  std::size_t end = points.size();
  while (start < end && isSpace(points[start])) {
    ++start;
  }
  // If the text is all spaces, start has already reached end, so this loop does not run and the
  // result is empty.
  while (end > start && isSpace(points[end - 1])) {
    --end;
  }
  // Only well-formed text with nothing to trim is returned as it came. Malformed text is rebuilt
  // from its code points below even when no space was removed.
  if (start == 0 && end == points.size() && Unicode::isValidUTF8(text)) {
    return std::string(text);
  }
  std::string out;
  for (std::size_t i = start; i < end; ++i) {
    out += Unicode::encode(points[i]);
  }
  return out;
}

// A missing key and a value of another type both give nothing, so {"name": 5} is treated like no
// name at all. An empty string is still returned as a string; callers that need text test for that
// themselves.
std::optional<std::string> stringArgument(const json& arguments, const char* key) {
  const auto member = arguments.find(key);
  if (member == arguments.end() || !member->is_string()) {
    return std::nullopt;
  }
  return member->get<std::string>();
}

json readOnlyAnnotations() {
  return {{"readOnlyHint", true}, {"idempotentHint", true}, {"openWorldHint", false}};
}

// The empty properties object is spelled out with json::object() because empty braces would not
// produce one.
json noArguments() {
  return {{"type", "object"}, {"properties", json::object()}, {"additionalProperties", false}};
}

json describe(const char* name, const char* title, const char* description, json schema, json annotations) {
  return {{"name", name},
          {"title", title},
          {"description", description},
          {"inputSchema", std::move(schema)},
          {"annotations", std::move(annotations)}};
}

// Each name here needs a matching branch in callTool, which otherwise returns nothing for it. The
// schemas only tell the agent what to send: callTool and ask check the arguments themselves.
json buildTools() {
  // A brace list made up entirely of pairs that begin with a string becomes a JSON object. Lists
  // that must stay arrays, such as required, therefore use json::array.
  json serverSchema = {
      {"type", "object"},
      {"properties",
       {{"name",
         {{"type", "string"},
          {"description", "The server's name as torvik shows it, e.g. \"firecrawl\"."}}}}},
      {"additionalProperties", false},
      {"required", json::array({"name"})},
  };
  // tool is not required because turn_off and turn_on concern a whole server. The enum has to stay
  // in step with what AgentAsk::actionFromRaw accepts. A reason over maxLength is shortened by
  // shortReason rather than refused.
  json askSchema = {
      {"type", "object"},
      {"properties",
       {
           {"server",
            {{"type", "string"}, {"description", "The server's name as torvik shows it, e.g. \"github\"."}}},
           {"tool",
            {{"type", "string"}, {"description", "The tool's name, for hide_tool and show_tool only."}}},
           {"action",
            {{"type", "string"},
             {"enum", json::array({"hide_tool", "show_tool", "turn_off", "turn_on"})},
             {"description", "hide_tool, show_tool, turn_off or turn_on."}}},
           {"reason",
            {{"type", "string"},
             {"maxLength", 200},
             {"description", "One short line the user reads, e.g. \"never used in 30 days\"."}}},
       }},
      {"additionalProperties", false},
      {"required", json::array({"server", "action", "reason"})},
  };
  // Not read-only, since ask stores a request. Idempotent, since repeating a request that still
  // waits returns the earlier one's id instead of storing a second.
  json askAnnotations = {{"readOnlyHint", false},
                         {"destructiveHint", false},
                         {"idempotentHint", true},
                         {"openWorldHint", false}};

  return json::array({
      describe(
          "torvik_status", "torvik summary",
          "Counts from torvik: how many MCP servers are fine, broken, slow, waiting for a sign-in or set up "
          "differently across agents, and when torvik last checked.",
          noArguments(), readOnlyAnnotations()),
      describe(
          "torvik_problems", "torvik problems",
          "Every MCP server that needs attention (broken, slow, needs sign-in, set up differently) with its "
          "reasons, the command or URL it runs (secrets masked), its config file paths and the agents that "
          "use it. Call this when the user says \"check my torvik\".",
          noArguments(), readOnlyAnnotations()),
      describe(
          "torvik_server", "torvik server details",
          "Everything torvik knows about one MCP server: state, every declaration with its config file, "
          "command or URL (secrets masked), env and header names, errors and tools, and each tool's calls "
          "in the last 30 days with its last use (when Usage counts are on in torvik).",
          std::move(serverSchema), readOnlyAnnotations()),
      describe(
          "torvik_switches", "torvik on and off",
          "Which MCP servers are turned off, and in which agents, which single tools are hidden, and what "
          "became of requests made with torvik_ask (waiting, yes, no, or ended after a day). Read-only: "
          "only the user turns a server on or off or hides a tool, in the torvik app.",
          noArguments(), readOnlyAnnotations()),
      describe(
          "torvik_ask", "Ask the user in torvik",
          "Ask the user to hide or show one tool of an MCP server, or to turn a server off or on. Changes "
          "nothing: torvik shows the user your request with your reason, and only their Yes runs the switch "
          "(they see every file first). Then tell the user you asked and that they answer in torvik. A "
          "request with no answer ends after one day. Read the answer with torvik_switches.",
          std::move(askSchema), std::move(askAnnotations)),
  });
}

} // namespace

// Built on the first call and kept until the program ends, so the returned reference stays valid
// between calls.
const json& MCPStatusServer::tools() {
  static const json kTools = buildTools();
  return kTools;
}

// Returns nothing only when the name matches no tool. A missing argument is answered with a
// sentence the agent can act on, so the caller can tell an unknown tool from a badly made call.
std::optional<std::string> MCPStatusServer::callTool(std::string_view name, const json& arguments) const {
  if (name == "torvik_status" || name == "torvik_problems" || name == "torvik_switches") {
    const StatusLoad load = loadStatus();
    const Date time = now();
    if (name == "torvik_status") {
      return StatusReport::statusText(load, time, isRunning);
    }
    if (name == "torvik_problems") {
      return StatusReport::problemsText(load, time, isRunning);
    }
    // Reached only for torvik_switches. A name added to the outer condition without its own test
    // above would get this report.
    return StatusReport::switchesText(load, time, isRunning);
  }
  if (name == "torvik_server") {
    // A missing, non-string or blank name all end up empty here, and are answered before the
    // status is loaded.
    const std::string server = trimmedSpaces(stringArgument(arguments, "name").value_or(""));
    if (server.empty()) {
      return std::string("Pass the server's name, e.g. {\"name\": \"firecrawl\"}.");
    }
    const StatusLoad load = loadStatus();
    return StatusReport::serverText(load, server, now(), isRunning);
  }
  if (name == "torvik_ask") {
    return ask(arguments);
  }
  return std::nullopt;
}

// The switch has no default, so a compiler that warns about unhandled enumerators points out a new
// one. Until it has a case, it would get the sentence after the switch, the one meant for
// cannotWrite.
std::string MCPStatusServer::refusalText(AskBox::Refusal refusal) const {
  const std::string limit = std::to_string(AskBox::kMaxServerCharacters);
  switch (refusal) {
  case AskBox::Refusal::full:
    return std::to_string(AskBox::kMaxWaiting) +
           " requests already wait for the user. Ask again once they have answered some.";
  case AskBox::Refusal::serverTooLong:
    return "torvik can't take a request about a server whose name is longer than " + limit +
           " characters. Nothing changed.";
  case AskBox::Refusal::toolTooLong:
    return "torvik can't take a request about a tool whose name is longer than " +
           std::to_string(AskBox::kMaxToolCharacters) + " characters. Nothing changed.";
  case AskBox::Refusal::tooLarge:
    return "The request is too large for torvik to store (at most " + std::to_string(AskBox::kMaxFileBytes) +
           " bytes). Use a shorter reason. Nothing changed.";
  case AskBox::Refusal::notAcceptable:
    return "torvik can't store this request as it stands. Nothing changed.";
  case AskBox::Refusal::cannotWrite:
    break;
  }
  return "torvik couldn't save the request (its folder " + askFolder.string() +
         " can't be written). Nothing changed.";
}

// The checks run from cheap to costly: the arguments, then the loaded status, then the requests
// already waiting. The first that fails returns its sentence, and nothing is stored before
// AskBox::write near the end.
std::string MCPStatusServer::ask(const json& arguments) const {
  const auto actionText = stringArgument(arguments, "action");
  // A missing action and an unknown one both become nothing, so one sentence that lists the valid
  // values answers both.
  const auto action = actionText ? AgentAsk::actionFromRaw(*actionText) : std::nullopt;
  if (!action) {
    return "Pass an action: hide_tool, show_tool, turn_off or turn_on.";
  }
  const std::string server = trimmedSpaces(stringArgument(arguments, "server").value_or(""));
  std::optional<std::string> tool;
  if (auto given = stringArgument(arguments, "tool")) {
    tool = trimmedSpaces(*given);
  }
  const std::string reason = shortReason(stringArgument(arguments, "reason").value_or(""));
  if (server.empty()) {
    return "Pass the server's name, e.g. {\"server\": \"github\"}.";
  }
  if (reason.empty()) {
    return "Pass a short reason the user will read, e.g. \"never used in 30 days\".";
  }
  const StatusLoad load = loadStatus();
  // Points into load, which must therefore outlive every use of status down to the last line.
  const TorvikStatus* status = load ? &*load : nullptr;
  if (status == nullptr) {
    return "torvik isn't running or hasn't checked yet. Start torvik if it isn't running (it checks as soon "
           "as "
           "it starts), then ask again in a minute.";
  }
  // A blank tool name counts as none given, so {"tool": " "} with turn_off is checked as a request
  // about the whole server.
  if (tool && tool->empty()) {
    tool.reset();
  }
  // From here on the server and tool names come from the accepted check, not from the arguments,
  // so the search for duplicates and the stored request use the same names.
  const auto check = StatusReport::checkAsk(*status, server, tool, *action);
  if (const auto* refused = std::get_if<StatusReport::AskCheck::Refused>(&check.value)) {
    return refused->sentence;
  }
  const auto& accepted = std::get<StatusReport::AskCheck::Accepted>(check.value);

  // The reason is not compared: asking again with other words still finds the earlier request, and
  // the new reason is dropped.
  for (const auto& waiting : AskBox::read(askFolder, now()).asks) {
    const AgentAsk& earlier = waiting.ask;
    if (earlier.server == accepted.server && earlier.tool == accepted.tool && earlier.action == *action) {
      return "Already asked: the user hasn't answered request " + earlier.id +
             " yet. Read the answer later with torvik_switches.";
    }
  }

  AgentAsk request;
  request.id = newID();
  request.server = accepted.server;
  request.tool = accepted.tool;
  request.action = *action;
  request.reason = reason;
  request.agent = AgentAsk::agentLabel(session->client);
  request.asked = now();
  // A value here means the request was refused; no value means it was stored.
  if (const auto refusal = AskBox::write(request, askFolder)) {
    return refusalText(*refusal);
  }
  // The answer repeats the reason to the agent that wrote it: masked all the same, as every text
  // torvik gives out is, the server's tools it names shown as they are. The request keeps it as
  // written; torvik masks it where it shows it.
  std::vector<std::string> tools;
  // No early exit, so the tools of all entries with this name are collected, should there be more
  // than one.
  for (const auto& listed : status->servers) {
    if (listed.name == accepted.server) {
      tools.insert(tools.end(), listed.tools.begin(), listed.tools.end());
    }
  }
  // Masking is done on a copy made after the write, so it changes only the answer.
  AgentAsk echoed = request;
  echoed.reason = SecretMask::scrub(request.reason, environmentSecrets, tools);
  return StatusReport::askedText(echoed, isRunning(*status));
}

} // namespace torvik
