/*
 * Reads and writes the JSON text that lists hidden tool names. Reading tells a text without a
 * usable list from one whose list is empty; writing gives the same text for the same set of names.
 */
#include "model/HideFileText.h"

#include "platform/Json.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <vector>

namespace torvik::HideFileText {

namespace {

using json = nlohmann::json;

// The platform's string order: code points after canonical composition.
bool nameOrder(const std::string& a, const std::string& b) {
  const std::string na = Unicode::nfc(a);
  const std::string nb = Unicode::nfc(b);
  // Names that differ only in composition, such as é as one code point or as two, are separate set
  // members; comparing their bytes breaks the tie and keeps the order strict.
  return na != nb ? na < nb : a < b;
}

// A name's JSON string literal; "" when it cannot be encoded.
std::string nameLiteral(const std::string& name) {
  // The strict handler throws on invalid UTF-8. The empty literal keeps the file valid JSON, and
  // parsedHidden() skips it.
  try {
    return json(name).dump(-1, ' ', false, json::error_handler_t::strict);
  } catch (const json::exception&) {
    return "\"\"";
  }
}

} // namespace

std::optional<ToolNames> parsedHidden(std::optional<std::string_view> fileText) {
  if (!fileText) {
    return std::nullopt;
  }
  const auto value = Json::parseContainer(*fileText);
  if (!value || !value->is_object()) {
    return std::nullopt;
  }
  const auto hide = value->find("hide");
  if (hide == value->end() || !hide->is_array()) {
    return std::nullopt;
  }
  ToolNames names;
  for (const auto& item : *hide) {
    // Unfit items are skipped without rejecting the list: ["a", 3, ""] gives just "a".
    if (item.is_string() && !item.get_ref<const std::string&>().empty()) {
      names.insert(item.get<std::string>());
    }
  }
  return names;
}

std::string fileText(const ToolNames& hidden) {
  if (hidden.empty()) {
    return "{\n  \"hide\": []\n}\n";
  }
  // The set is ordered by plain bytes, so the names are copied out and sorted again by nameOrder.
  std::vector<std::string> sorted(hidden.begin(), hidden.end());
  std::sort(sorted.begin(), sorted.end(), nameOrder);
  std::string text = "{\n  \"hide\": [\n";
  for (std::size_t i = 0; i < sorted.size(); ++i) {
    text += "    " + nameLiteral(sorted[i]);
    // JSON allows no comma after the last item.
    text += i + 1 < sorted.size() ? ",\n" : "\n";
  }
  text += "  ]\n}\n";
  return text;
}

} // namespace torvik::HideFileText
