/*
 * Parses a JSON-RPC line and keeps the exact text of ids that the parser turns into floating
 * point, so that a reply can repeat them as received. A line is parsed normally first, and only
 * when such an id turns up does a second, event-driven walk collect the raw text beside the parsed
 * value. The encoding functions then take that text in place of the number.
 */
#include "helper/JsonRpcLine.h"

#include "platform/Json.h"

#include <vector>

namespace torvik::JsonRpcLine {

namespace {

using json = nlohmann::json;

// Walks the line once more, only when an id was read as floating point, and keeps the received
// text of the ids at the top level and in the objects of a top-level array.
class RawIdFinder {
public:
  explicit RawIdFinder(ParsedLine& out) : m_out(out) {}

  bool null() { return scalar(nullptr); }
  bool boolean(bool) { return scalar(nullptr); }
  bool number_integer(json::number_integer_t) { return scalar(nullptr); }
  bool number_unsigned(json::number_unsigned_t) { return scalar(nullptr); }
  bool number_float(json::number_float_t, const std::string& text) { return scalar(&text); }
  bool string(std::string&) { return scalar(nullptr); }
  bool binary(json::binary_t&) { return scalar(nullptr); }
  bool start_object(std::size_t) {
    m_frames.push_back(Frame{true, {}, 0});
    return true;
  }
  bool key(std::string& name) {
    m_frames.back().key = name;
    return true;
  }
  bool end_object() { return endContainer(); }
  bool start_array(std::size_t) {
    m_frames.push_back(Frame{false, {}, 0});
    return true;
  }
  bool end_array() { return endContainer(); }
  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) { return false; }

private:
  struct Frame {
    bool isObject;
    std::string key;
    std::size_t index;
  };

  // Depth decides where an id belongs: one open frame means the message itself, two with an array
  // outermost mean an item of a batch, and deeper ids are ignored. In [{"id":1},{"id":1.50}]
  // closing the first object moves the array's index to 1, so "1.50" is stored for item 1.
  bool scalar(const std::string* floatText) {
    if (floatText != nullptr && !m_frames.empty() && m_frames.back().isObject &&
        m_frames.back().key == "id") {
      if (m_frames.size() == 1) {
        m_out.top = *floatText; // a repeated key: the last one wins, as in the parsed value
      } else if (m_frames.size() == 2 && !m_frames.front().isObject) {
        m_out.items[m_frames.front().index] = *floatText;
      }
    }
    advance();
    return true;
  }

  // The frame is removed first, so that the finished container counts as one element of the array
  // around it.
  bool endContainer() {
    m_frames.pop_back();
    advance();
    return true;
  }

  void advance() {
    if (!m_frames.empty() && !m_frames.back().isObject) {
      ++m_frames.back().index;
    }
  }

  ParsedLine& m_out;
  std::vector<Frame> m_frames;
};

// An integer too large for 64 bits counts as well, because the library reads it as floating point.
bool hasFloatId(const json& value) {
  if (!value.is_object()) {
    return false;
  }
  const auto id = value.find("id");
  return id != value.end() && id->is_number_float();
}

} // namespace

std::optional<ParsedLine> parse(std::string_view line) {
  auto value = Json::parseContainer(line);
  if (!value) {
    return std::nullopt;
  }
  ParsedLine parsed{std::move(*value), std::nullopt, {}};
  bool needsRaw = hasFloatId(parsed.value);
  if (!needsRaw && parsed.value.is_array()) {
    for (const auto& item : parsed.value) {
      if (hasFloatId(item)) {
        needsRaw = true;
        break;
      }
    }
  }
  if (needsRaw) {
    RawIdFinder finder(parsed);
    json::sax_parse(line.begin(), line.end(), &finder, nlohmann::detail::input_format_t::json, true, false);
  }
  return parsed;
}

std::string idText(const json& id, const std::optional<std::string>& raw) {
  // The type is checked because raw text can be stale: in [{"id":1.5,"id":2},{"id":2.5}] the walk
  // stores "1.5" for item 0, whose parsed id is 2.
  if (raw && id.is_number_float()) {
    return *raw;
  }
  return Json::dump(id);
}

std::string encodeMessage(json& message, const std::optional<std::string>& rawId) {
  if (!rawId || !message.is_object()) {
    return Json::dump(message);
  }
  const auto id = message.find("id");
  if (id == message.end() || !id->is_number_float()) {
    return Json::dump(message);
  }
  // Changes the caller's message, which has no id afterwards. With the raw id 1.50, a rest of
  // {"method":"x"} loses its opening brace and becomes {"id":1.50,"method":"x"}; a rest of {} is
  // two characters long, so no comma is added and the result is {"id":1.50}.
  message.erase(id);
  std::string rest = Json::dump(message); // "{...}" without the id
  std::string text = "{\"id\":" + *rawId;
  if (rest.size() > 2) {
    text += ',';
  }
  text.append(rest, 1, std::string::npos);
  return text;
}

std::string quoted(std::string_view text) {
  return Json::dump(json(std::string(text)));
}

} // namespace torvik::JsonRpcLine
