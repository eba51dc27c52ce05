/*
 * Holds the wording, text cleaning and JSON form of an agent's request. oneLine() flattens free
 * text and agentLabel() builds on it to name the asking client. toJson() and fromJson() use the
 * same field names and the same action table, so that what is written can be read back. Decoding
 * checks the presence and form of fields; limits on length and the match of tool and action are
 * checked by refusalOf in AskBox.cpp.
 */
#include "status/AgentAsk.h"

#include "model/NormalizedName.h"
#include "platform/Unicode.h"
#include "status/RecordCoding.h"

#include <array>
#include <utility>
#include <vector>

namespace torvik {

namespace {

struct ActionName {
  AgentAsk::Action action;
  std::string_view raw;
};

// Read in both directions, by rawValue and actionFromRaw. An action without an entry here would be
// written as an empty string, which the reader then refuses.
constexpr std::array<ActionName, 4> kActions{{
    {AgentAsk::Action::hideTool, "hide_tool"},
    {AgentAsk::Action::showTool, "show_tool"},
    {AgentAsk::Action::turnOff, "turn_off"},
    {AgentAsk::Action::turnOn, "turn_on"},
}};

// Client names as MCP clients send them (letters and digits only, lower case) → agent label.
constexpr std::array<std::pair<std::string_view, std::string_view>, 16> kAgentLabels{{
    {"claudecode", "Claude Code"},
    {"claudeai", "Claude Desktop"},
    {"claudedesktop", "Claude Desktop"},
    {"cursor", "Cursor"},
    {"codex", "Codex"},
    {"codexmcpclient", "Codex"},
    {"grok", "Grok"},
    {"grokcli", "Grok"},
    {"goose", "Goose"},
    {"hermes", "Hermes"},
    {"opencode", "OpenCode"},
    {"vscode", "VS Code"},
    {"visualstudiocode", "VS Code"},
    {"windsurf", "Windsurf"},
    {"gemini", "Gemini CLI"},
    {"geminicli", "Gemini CLI"},
}};

bool isControlOrSeparator(char32_t c) {
  // Cc, Zl (U+2028) and Zp (U+2029).
  return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0x2028 || c == 0x2029;
}

} // namespace

std::string_view AgentAsk::rawValue(Action action) {
  for (const auto& entry : kActions) {
    if (entry.action == action) {
      return entry.raw;
    }
  }
  return {};
}

std::optional<AgentAsk::Action> AgentAsk::actionFromRaw(std::string_view raw) {
  for (const auto& entry : kActions) {
    if (entry.raw == raw) {
      return entry.action;
    }
  }
  return std::nullopt;
}

bool AgentAsk::needsTool(Action action) {
  return action == Action::hideTool || action == Action::showTool;
}

std::string AgentAsk::words(Action action, std::string_view server, const std::optional<std::string>& tool) {
  const std::string toolName = tool ? *tool : std::string("a tool");
  const std::string name(server);
  switch (action) {
  case Action::hideTool:
    return "hide " + toolName + " in " + name;
  case Action::showTool:
    return "show " + toolName + " in " + name + " again";
  case Action::turnOff:
    return "turn " + name + " off";
  case Action::turnOn:
    return "turn " + name + " on";
  }
  // Reached only by a value outside the enum, as each enumerator returns above.
  return {};
}

// Works in three steps: flatten breaks to spaces, split into pieces, join with single spaces and
// cut. "a\n\n b" becomes "a   b" and then "a b". refusalOf in AskBox.cpp compares a reason with
// its own oneLine() result, so a change here also changes which request files are accepted.
std::string AgentAsk::oneLine(std::string_view text, std::size_t limit) {
  std::string flat;
  flat.reserve(text.size());
  for (const char32_t c : Unicode::codePoints(text)) {
    // Done before the text is divided into characters: CR LF counts as one character and would not
    // equal a space, but here it turns into two plain spaces.
    flat += isControlOrSeparator(c) ? std::string(" ") : Unicode::encode(c);
  }
  // Split at characters that are exactly a space or a tab: a space that carries a combining
  // mark is one character and not a separator.
  const auto bounds = Unicode::graphemeBoundaries(flat);
  // The pieces are views into flat, which must not change until they are joined.
  std::vector<std::string_view> pieces;
  std::size_t pieceStart = 0;
  for (std::size_t i = 0; i + 1 < bounds.size(); ++i) {
    const std::string_view character(flat.data() + bounds[i], bounds[i + 1] - bounds[i]);
    if (character == " " || character == "\t") {
      // Empty pieces are skipped, which trims leading spaces and collapses runs.
      if (bounds[i] > pieceStart) {
        pieces.emplace_back(flat.data() + pieceStart, bounds[i] - pieceStart);
      }
      pieceStart = bounds[i + 1];
    }
  }
  // The last piece has no separator after it, so the loop has not stored it.
  if (flat.size() > pieceStart) {
    pieces.emplace_back(flat.data() + pieceStart, flat.size() - pieceStart);
  }
  std::string joined;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    if (i > 0) {
      joined += ' ';
    }
    joined.append(pieces[i]);
  }
  // The limit counts characters as a reader sees them, not bytes. A cut can fall just after a
  // joining space: "ab cd" with limit 3 gives "ab ", and the space is dropped. One removal is
  // enough, since pieces are joined by single spaces.
  if (Unicode::graphemeCount(joined) > limit) {
    joined = Unicode::graphemePrefix(joined, limit);
    if (!joined.empty() && joined.back() == ' ') {
      joined.pop_back();
    }
  }
  return joined;
}

std::string AgentAsk::agentLabel(const std::optional<std::string>& clientName) {
  const std::string line = oneLine(clientName ? *clientName : std::string(), 40);
  const std::string key = normalizedName(line);
  // The whole key must match, not a prefix, which is why variants such as "codexmcpclient" have
  // entries of their own.
  for (const auto& [known, label] : kAgentLabels) {
    if (key == known) {
      return std::string(label);
    }
  }
  // An unknown client keeps its own spelling, cleaned and cut to 40 characters; a missing or blank
  // name becomes "An agent".
  return line.empty() ? std::string("An agent") : line;
}

// A key added here must also be added to kRequestKeys in AskBox.cpp, or readRequest there refuses
// the file.
nlohmann::json AgentAsk::toJson() const {
  nlohmann::json object = nlohmann::json::object();
  object["id"] = id;
  object["server"] = server;
  StrictJson::putOptional(object, "tool", tool);
  object["action"] = std::string(rawValue(action));
  object["reason"] = reason;
  object["agent"] = agent;
  object["asked"] = StrictJson::dateText(asked);
  return object;
}

Decoded<AgentAsk> AgentAsk::fromJson(const nlohmann::json& value) {
  return RecordCoding::decodeDocument<AgentAsk>(value, RecordCoding::readAgentAsk);
}

AgentAsk RecordCoding::readAgentAsk(StrictJson::ObjectReader& reader) {
  AgentAsk ask;
  ask.id = reader.text("id");
  ask.server = reader.text("server");
  ask.tool = reader.optionalText("tool");
  const std::string action = reader.text("action");
  if (const auto known = AgentAsk::actionFromRaw(action)) {
    ask.action = *known;
  } else if (reader.ok()) {
    reader.invalid("action", "is not hide_tool, show_tool, turn_off or turn_on");
  }
  ask.reason = reader.text("reason");
  ask.agent = reader.text("agent");
  ask.asked = reader.date("asked");
  return ask;
}

} // namespace torvik
