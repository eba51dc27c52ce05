/*
 * Turns the text of the widgets file into placed widgets and back, keeping whole the entries it
 * cannot use. Decoding splits the text into usable widgets, other entries and the rest of the
 * document; add, remove and move touch only the first, and encoding joins all three again. Changes
 * stay in memory until save is called. Ids stay unique because both decode and add check them.
 */
#include "widgets/core/PlacedWidgets.h"

#include "platform/Json.h"

#include <algorithm>

namespace torvik {
namespace {

constexpr std::size_t kMaxFileBytes = 1024 * 1024;
/// Farther out than any desktop reaches: a position beyond is not one.
constexpr int64_t kMaxCoordinate = 1'000'000;

// None for a missing key, a fraction, a text or a value out of range; 1000000 still passes,
// 1000001 does not. The range is checked in 64 bits, before the narrowing to int.
std::optional<int> coordinate(const nlohmann::json& entry, const char* key) {
  const auto found = entry.find(key);
  if (found == entry.end() || !found->is_number_integer()) {
    return std::nullopt;
  }
  const auto value = found->get<int64_t>();
  if (value < -kMaxCoordinate || value > kMaxCoordinate) {
    return std::nullopt;
  }
  return static_cast<int>(value);
}

// The pointer leads into `entry` and is valid only as long as that is; null when the key is
// missing or holds no string.
const std::string* textOf(const nlohmann::json& entry, const char* key) {
  const auto found = entry.find(key);
  return found != entry.end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

std::optional<PlacedWidget> widgetOf(const nlohmann::json& entry) {
  if (!entry.is_object()) {
    return std::nullopt;
  }
  const std::string* id = textOf(entry, "id");
  const std::string* kind = textOf(entry, "kind");
  const std::string* family = textOf(entry, "family");
  if (!id || id->empty() || !kind || !family) {
    return std::nullopt;
  }
  const TorvikWidget* widget = TorvikWidgetsBundle::byKind(*kind);
  const auto size = TorvikWidgetsBundle::familyNamed(*family);
  // Two known names are not enough, the pair must fit: "TorvikStatusWidget" with "systemMedium" is
  // refused, since that widget has only the small family.
  if (!widget || !size || !widget->supports(*size)) {
    return std::nullopt;
  }
  PlacedWidget placed{*id, widget->id, *size, coordinate(entry, "x"), coordinate(entry, "y")};
  // Half a position is none: an x without a usable y drops both, and the widget is kept as one not
  // yet placed.
  if (!placed.x || !placed.y) {
    placed.x.reset();
    placed.y.reset();
  }
  return placed;
}

nlohmann::json jsonOf(const PlacedWidget& widget) {
  nlohmann::json entry = nlohmann::json::object();
  entry["id"] = widget.id;
  entry["kind"] = std::string(TorvikWidgetsBundle::widget(widget.kind).kind);
  entry["family"] = std::string(TorvikWidgetsBundle::familyName(widget.family));
  if (widget.x && widget.y) {
    entry["x"] = *widget.x;
    entry["y"] = *widget.y;
  }
  return entry;
}

} // namespace

PlacedWidgets PlacedWidgets::load(const std::filesystem::path& file) {
  const auto text = FileIO::readRegularFile(file, {.maxBytes = kMaxFileBytes});
  return text ? decode(*text) : PlacedWidgets{};
}

PlacedWidgets PlacedWidgets::decode(std::string_view text) {
  PlacedWidgets placed;
  auto document = Json::parseObject(text);
  if (!document) {
    return placed;
  }
  const auto list = document->find("widgets");
  if (list != document->end() && list->is_array()) {
    for (const nlohmann::json& entry : *list) {
      auto widget = widgetOf(entry);
      // The first entry with an id wins; a repeat joins the unusable entries and is written back
      // with them.
      const bool repeated = widget && std::any_of(placed.m_widgets.begin(), placed.m_widgets.end(),
                                                  [&](const PlacedWidget& w) { return w.id == widget->id; });
      if (widget && !repeated) {
        placed.m_widgets.push_back(std::move(*widget));
      } else {
        placed.m_unknown.push_back(entry);
      }
    }
  }
  // Taken out here because encoded() builds the list anew from the widgets and the kept entries.
  document->erase("widgets");
  placed.m_document = std::move(*document);
  return placed;
}

bool PlacedWidgets::add(PlacedWidget widget) {
  const bool taken = std::any_of(m_widgets.begin(), m_widgets.end(),
                                 [&](const PlacedWidget& w) { return w.id == widget.id; });
  // An empty id is refused as widgetOf() refuses it; otherwise the widget would be saved and then
  // not recognised on the next load.
  if (taken || widget.id.empty() || !TorvikWidgetsBundle::widget(widget.kind).supports(widget.family)) {
    return false;
  }
  m_widgets.push_back(std::move(widget));
  return true;
}

bool PlacedWidgets::remove(std::string_view id) {
  return std::erase_if(m_widgets, [&](const PlacedWidget& w) { return w.id == id; }) > 0;
}

bool PlacedWidgets::move(std::string_view id, int x, int y) {
  for (PlacedWidget& widget : m_widgets) {
    if (widget.id == id) {
      widget.x = x;
      widget.y = y;
      return true;
    }
  }
  return false;
}

std::string PlacedWidgets::encoded() const {
  nlohmann::json document = m_document;
  nlohmann::json list = nlohmann::json::array();
  for (const PlacedWidget& widget : m_widgets) {
    list.push_back(jsonOf(widget));
  }
  // Kept entries follow the placed widgets, so one that stood first in the file moves behind them
  // on the next save.
  for (const nlohmann::json& entry : m_unknown) {
    list.push_back(entry);
  }
  document["widgets"] = std::move(list);
  return Json::dump(document, 2) + "\n";
}

std::optional<FileIO::WriteError> PlacedWidgets::save(const std::filesystem::path& file) const {
  // The folder has to exist before the file can be written into it; when that fails, the file is
  // left untouched. No error means that it was written.
  if (const auto error = FileIO::ensurePrivateDirectory(file.parent_path())) {
    return error;
  }
  return FileIO::writeAtomically(file, encoded(), 0600);
}

} // namespace torvik
