/*
 * Turns one transcript line into its timestamp, role and tool uses. A single pass over the line's
 * pieces comes first; only when it is unsure is the line fetched whole and parsed as a JSON
 * document. The document route looks up each listed key with its expected type and gives up on the
 * whole line at the first one that does not fit.
 */
#include "usage/TranscriptLine.h"

#include "platform/Json.h"
#include "usage/TranscriptLineParser.h"

namespace torvik {

namespace {

// A listed key holding another JSON type than its own makes the whole line unreadable; null
// counts as absent.
enum class Member { absent, present, wrongType };

// Sets out only when the member is present, so callers start with a null pointer and can test that
// later. The pointer leads into object and must not outlive it.
Member member(const nlohmann::json& object,
              const char* key,
              nlohmann::json::value_t type,
              const nlohmann::json*& out) {
  const auto found = object.find(key);
  if (found == object.end() || found->is_null()) {
    return Member::absent;
  }
  if (found->type() != type) {
    return Member::wrongType;
  }
  out = &*found;
  return Member::present;
}

// Every block is checked, not just the tool uses: one bad block of any type loses the whole list.
std::optional<std::vector<TranscriptLine::ToolUse>> decodeContent(const nlohmann::json& content) {
  std::vector<TranscriptLine::ToolUse> uses;
  for (const auto& block : content) {
    if (!block.is_object()) {
      return std::nullopt;
    }
    const nlohmann::json* type = nullptr;
    const nlohmann::json* name = nullptr;
    // A missing or null type is refused, while a missing or null name is let through and leaves a
    // tool use unnamed.
    if (member(block, "type", nlohmann::json::value_t::string, type) != Member::present ||
        member(block, "name", nlohmann::json::value_t::string, name) == Member::wrongType) {
      return std::nullopt;
    }
    if (type->get_ref<const std::string&>() == "tool_use") {
      uses.push_back({name ? std::optional(name->get<std::string>()) : std::nullopt});
    }
  }
  return uses;
}

} // namespace

std::optional<TranscriptLine> TranscriptLine::decodeDocument(std::string_view text) {
  const auto object = Json::parseObject(text);
  if (!object) {
    return std::nullopt;
  }
  TranscriptLine line;
  const nlohmann::json* timestamp = nullptr;
  const nlohmann::json* message = nullptr;
  if (member(*object, "timestamp", nlohmann::json::value_t::string, timestamp) == Member::wrongType ||
      member(*object, "message", nlohmann::json::value_t::object, message) == Member::wrongType) {
    return std::nullopt;
  }
  if (timestamp) {
    line.timestamp = timestamp->get<std::string>();
  }
  if (message) {
    const nlohmann::json* role = nullptr;
    const nlohmann::json* content = nullptr;
    if (member(*message, "role", nlohmann::json::value_t::string, role) == Member::wrongType ||
        member(*message, "content", nlohmann::json::value_t::array, content) == Member::wrongType) {
      return std::nullopt;
    }
    line.isAssistant = role && role->get_ref<const std::string&>() == "assistant";
    // An empty array still gives a list, an empty one; without content toolUses stays unset.
    if (content) {
      line.toolUses = decodeContent(*content);
      if (!line.toolUses) {
        return std::nullopt;
      }
    }
  }
  return line;
}

std::optional<TranscriptLine> TranscriptLine::decode(HistoryLines::Line& line) {
  TranscriptLine decoded;
  using TranscriptLineParser::Verdict;
  switch (TranscriptLineParser::parse(line, decoded)) {
  case Verdict::decoded:
    // The parser takes running out of bytes as the end of the text, so a line can look complete
    // although reading it failed.
    if (line.failed()) {
      return std::nullopt;
    }
    return decoded;
  case Verdict::undecodable:
    return std::nullopt;
  case Verdict::unsure:
    break;
  }
  std::string storage;
  const auto text = line.whole(storage);
  return text ? decodeDocument(*text) : std::nullopt;
}

std::optional<TranscriptLine> TranscriptLine::decode(std::string_view text) {
  HistoryLines::Line line(text);
  return decode(line);
}

} // namespace torvik
