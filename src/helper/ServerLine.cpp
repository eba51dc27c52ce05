#include "helper/ServerLine.h"

#include "helper/LenientJson.h"
#include "platform/Unicode.h"

#include <cstdint>
#include <utility>
#include <vector>

namespace torvik::ServerLine {

namespace {

// What an open container is to the tool lists. Only the first five levels can matter (a batch, a
// message in it, its result, the tools list, a tool); everything deeper is only read past.
enum class Part : std::uint8_t { other, batch, message, result, tools, tool };

// What a member's value is to the tool lists.
enum class Member : std::uint8_t { none, result, tools, name };

constexpr std::size_t kPartDepths = 6; // depth 0 is outside every container

/// One item of a tools list: where its text lies, and whether it names a hidden tool.
struct Item {
  std::size_t start = 0;
  std::size_t end = 0;
  bool hidden = false;
};

// Follows each message's result.tools and collects the spans of text to cut.
class ToolListReader final : public LenientJson::Handler {
public:
  explicit ToolListReader(const HideFileText::ToolNames& hidden) : m_hidden(hidden) {}

  /// The spans to cut, in text order and apart from one another.
  const std::vector<std::pair<std::size_t, std::size_t>>& cuts() const { return m_cuts; }

  void open(bool object, std::size_t start) override {
    const Part part = partOpening(object);
    ++m_depth;
    if (m_depth < kPartDepths) {
      m_parts[m_depth] = part;
      m_keys[m_depth].clear();
    }
    if (part == Part::message) {
      m_list = {};
    } else if (part == Part::tools) {
      m_list = List{true, true, {}};
    } else if (part == Part::tool) {
      m_list.items.push_back(Item{start, start, false});
    }
  }

  void close(std::size_t end) override {
    const Part part = partAt(m_depth);
    if (part == Part::tool) {
      m_list.items.back().end = end;
    } else if (part == Part::message) {
      cutHidden();
    }
    --m_depth;
  }

  bool wantsText(bool key) override {
    if (key) {
      const Part part = partAt(m_depth);
      return part == Part::message || part == Part::result || part == Part::tool;
    }
    return currentMember() == Member::name;
  }

  void key(std::string_view text) override {
    if (m_depth < kPartDepths) {
      m_keys[m_depth] = text;
    }
  }

  void scalar(LenientJson::Scalar kind, std::size_t, std::size_t, std::string_view text) override {
    if (partAt(m_depth) == Part::tools) {
      m_list.objectsOnly = false;
      return;
    }
    switch (currentMember()) {
    case Member::result:
    case Member::tools:
      m_list.live = false; // a later member of that name in another shape: no list
      break;
    case Member::name:
      m_list.items.back().hidden = kind == LenientJson::Scalar::string && isHidden(text);
      break;
    case Member::none:
      break;
    }
  }

private:
  struct List {
    bool live = false;       ///< the message's last result holds this list as its last tools
    bool objectsOnly = true; ///< every item is an object
    std::vector<Item> items; ///< the objects among them, in order
  };

  Part partAt(std::size_t depth) const { return depth < kPartDepths ? m_parts[depth] : Part::other; }

  // What the value that starts now is to the tool lists, from the container it is in and its key.
  Member currentMember() const {
    const Part part = partAt(m_depth);
    if (part != Part::message && part != Part::result && part != Part::tool) {
      return Member::none;
    }
    const std::string& key = m_keys[m_depth];
    switch (part) {
    case Part::message:
      return key == "result" ? Member::result : Member::none;
    case Part::result:
      return key == "tools" ? Member::tools : Member::none;
    case Part::tool:
      return key == "name" ? Member::name : Member::none;
    default:
      return Member::none;
    }
  }

  // The part of the container that opens now; a repeated member counts with its last value, so a
  // container in the place of result, tools or a tool's name undoes what an earlier one said.
  Part partOpening(bool object) {
    const Part around = partAt(m_depth);
    if (m_depth == 0) {
      return object ? Part::message : Part::batch;
    }
    if (around == Part::batch) {
      return object ? Part::message : Part::other;
    }
    if (around == Part::tools) {
      m_list.objectsOnly = m_list.objectsOnly && object;
      return object ? Part::tool : Part::other;
    }
    switch (currentMember()) {
    case Member::result:
      m_list.live = false;
      return object ? Part::result : Part::other;
    case Member::tools:
      m_list.live = false;
      return object ? Part::other : Part::tools;
    case Member::name:
      m_list.items.back().hidden = false;
      return Part::other;
    case Member::none:
      return Part::other;
    }
    return Part::other;
  }

  bool isHidden(std::string_view name) const {
    if (Unicode::isValidUTF8(name)) {
      return m_hidden.find(name) != m_hidden.end();
    }
    // Bytes that are not UTF-8 read as U+FFFD, as the strict path reads the whole line.
    return m_hidden.find(Unicode::sanitizedUTF8(name)) != m_hidden.end();
  }

  // At the end of a message: the hidden items of its tools list, each with the separator after it,
  // or, past the last item that stays, with the separator before it, so that the commas and the
  // spacing around the items that stay are the server's own.
  void cutHidden() {
    const auto& items = m_list.items;
    if (!m_list.live || !m_list.objectsOnly) {
      return;
    }
    std::size_t lastKept = items.size();
    bool anyHidden = false;
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (items[i].hidden) {
        anyHidden = true;
      } else {
        lastKept = i;
      }
    }
    if (!anyHidden) {
      return;
    }
    if (lastKept == items.size()) {
      m_cuts.emplace_back(items.front().start, items.back().end);
      return;
    }
    for (std::size_t i = 0; i < items.size(); ++i) {
      if (!items[i].hidden) {
        continue;
      }
      if (i < lastKept) {
        m_cuts.emplace_back(items[i].start, items[i + 1].start);
      } else {
        m_cuts.emplace_back(items[i - 1].end, items[i].end);
      }
    }
  }

  const HideFileText::ToolNames& m_hidden;
  std::size_t m_depth = 0;         ///< open containers
  Part m_parts[kPartDepths] = {};  ///< of the open containers at depths 1 to 5
  std::string m_keys[kPartDepths]; ///< the last key read in a message, result or tool at that depth
  List m_list;                     ///< of the message being read
  std::vector<std::pair<std::size_t, std::size_t>> m_cuts;
};

} // namespace

std::optional<std::string> withoutHidden(std::string_view line, const HideFileText::ToolNames& hidden) {
  ToolListReader reader(hidden);
  if (hidden.empty() || !LenientJson::read(line, reader) || reader.cuts().empty()) {
    return std::nullopt;
  }
  std::string text;
  text.reserve(line.size());
  std::size_t from = 0;
  for (const auto& [start, end] : reader.cuts()) {
    text.append(line, from, start - from);
    from = end;
  }
  text.append(line, from);
  return text;
}

} // namespace torvik::ServerLine
