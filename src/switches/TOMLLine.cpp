/*
 * Splits one TOML line into its comment-free content, table header, key, value and bracket depths,
 * and remembers the result per thread. Callers enter through `of`, which runs `read` only for a
 * line it does not hold. The returned reference points into per-thread storage, so a later call on
 * that thread may overwrite or drop it; copy what must outlast that.
 */
#include "switches/TOMLLine.h"

#include "formats/MCPServersTOML.h"
#include "platform/Text.h"
#include "switches/ConfigLines.h"

#include <functional>
#include <unordered_map>

namespace torvik::TOMLLine {

namespace {

// Bound the memory of the remembered lines: a file's lines, many times over, each of a length
// that config lines have.
constexpr std::size_t kRememberedLines = 4096;
constexpr std::size_t kLongestRemembered = 4096;

// Transparent, together with `std::equal_to<>`, so a lookup by `string_view` builds no
// `std::string`.
struct LineHash {
  using is_transparent = void;
  std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>()(text); }
};

Facts read(std::string_view line) {
  Facts facts;
  facts.content = MCPServersTOML::stripComment(ConfigLines::body(line));
  const std::string_view content(facts.content);
  const std::string_view trimmed = Text::trimBlanks(content);
  // Offsets into the content, end exclusive: "  a = 1 " gives 2 and 7.
  facts.trimmedFrom = static_cast<std::size_t>(trimmed.data() - content.data());
  facts.trimmedTo = facts.trimmedFrom + trimmed.size();
  if (!trimmed.empty() && trimmed.front() == '[') {
    const std::size_t close = trimmed.find(']');
    if (close == std::string_view::npos) {
      facts.headerUnclosed = true;
    } else {
      facts.arrayOfTables = trimmed.substr(0, 2) == "[[";
      // For "[[a.b]]", open is 2 and the first ']' is at 5, so the name is "a.b".
      const std::size_t open = facts.arrayOfTables ? 2 : 1;
      const std::string_view name = close >= open ? trimmed.substr(open, close - open) : std::string_view();
      facts.header = MCPServersTOML::splitKey(name);
    }
  }
  facts.contentDepth = MCPServersTOML::bracketDepth(content);
  facts.equals = MCPServersTOML::firstUnquotedIndex('=', content);
  if (facts.equals) {
    const std::string_view key = content.substr(0, *facts.equals);
    facts.keyText = std::string(Text::trimBlanks(key));
    facts.keyParts = MCPServersTOML::splitKey(key);
    facts.value = std::string(Text::trimBlanks(content.substr(*facts.equals + 1)));
    facts.valueDepth = MCPServersTOML::bracketDepth(facts.value);
  }
  return facts;
}

} // namespace

const Facts& of(std::string_view line) {
  if (line.size() > kLongestRemembered) {
    thread_local Facts once;
    once = read(line);
    return once;
  }
  thread_local std::unordered_map<std::string, Facts, LineHash, std::equal_to<>> remembered;
  if (const auto found = remembered.find(line); found != remembered.end()) {
    return found->second;
  }
  // A full map is emptied whole before the new line goes in, which ends every reference handed out
  // from it.
  if (remembered.size() >= kRememberedLines) {
    remembered.clear();
  }
  return remembered.emplace(std::string(line), read(line)).first->second;
}

} // namespace torvik::TOMLLine
