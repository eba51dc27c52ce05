#include "platform/Json.h"

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

namespace torvik::Json {

namespace {

/// The position of the quote that ends the string whose text starts at `from`: the next quote
/// not escaped by an odd run of backslashes; the end of the text when there is none.
std::size_t stringEnd(std::string_view text, std::size_t from) {
  while (from < text.size()) {
    const void* found = std::memchr(text.data() + from, '"', text.size() - from);
    if (found == nullptr) {
      return text.size();
    }
    const auto quote = static_cast<std::size_t>(static_cast<const char*>(found) - text.data());
    std::size_t backslashes = 0;
    while (quote - backslashes > from && text[quote - backslashes - 1] == '\\') {
      ++backslashes;
    }
    if (backslashes % 2 == 0) {
      return quote;
    }
    from = quote + 1;
  }
  return text.size();
}

// Depth check over the raw text before parsing: brackets outside strings. Strings are skipped a
// quote at a time; configs of megabytes are mostly string text.
bool withinDepth(std::string_view text) {
  int depth = 0;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char c = text[at];
    if (c == '"') {
      at = stringEnd(text, at + 1);
    } else if (c == '{' || c == '[') {
      if (++depth > kMaxDepth) {
        return false;
      }
    } else if (c == '}' || c == ']') {
      --depth;
    }
  }
  return true;
}

/// Reads a text's events against an expected document, node by node, and stops at the first
/// thing it cannot vouch for: a difference, a repeated key, an error.
class Matcher final : public nlohmann::json_sax<nlohmann::json> {
public:
  using json = nlohmann::json;

  explicit Matcher(const json& expected) : m_expected(expected) {}

  /// Every value was read and matched, and the document ended.
  bool matched() const { return m_done; }

  bool null() override { return scalar(json(nullptr)); }
  bool boolean(bool value) override { return scalar(json(value)); }
  bool number_integer(number_integer_t value) override { return scalar(json(value)); }
  bool number_unsigned(number_unsigned_t value) override { return scalar(json(value)); }
  bool number_float(number_float_t value, const string_t&) override { return scalar(json(value)); }
  bool string(string_t& value) override {
    // Held against the expected text in place: configs are mostly long strings.
    const json* node = next();
    if (node == nullptr || !node->is_string() || node->get_ref<const string_t&>() != value) {
      return false;
    }
    m_done = m_frames.empty();
    return true;
  }
  bool binary(binary_t&) override { return false; }

  bool start_object(std::size_t) override { return open(true); }
  bool key(string_t& name) override {
    Frame& frame = m_frames.back();
    const auto found = frame.node->find(name);
    if (found == frame.node->end()) {
      return false;
    }
    frame.pending = &*found;
    frame.read.push_back(frame.pending);
    return true;
  }
  bool end_object() override { return close(); }
  bool start_array(std::size_t) override { return open(false); }
  bool end_array() override { return close(); }

  bool parse_error(std::size_t, const std::string&, const nlohmann::detail::exception&) override {
    return false;
  }

private:
  struct Frame {
    const json* node;
    /// The children read so far: an object's members as their keys came, an array's elements.
    std::vector<const json*> read;
    const json* pending = nullptr; ///< the member whose key was read last
  };

  /// The expected node the next value is held against; none where the document has no more.
  const json* next() {
    if (m_frames.empty()) {
      return std::exchange(m_atTop, false) ? &m_expected : nullptr;
    }
    Frame& frame = m_frames.back();
    if (frame.node->is_object()) {
      return std::exchange(frame.pending, nullptr);
    }
    const std::size_t index = frame.read.size();
    if (index >= frame.node->size()) {
      return nullptr;
    }
    frame.read.push_back(&(*frame.node)[index]);
    return frame.read.back();
  }

  bool open(bool object) {
    const json* node = next();
    if (node == nullptr || (object ? !node->is_object() : !node->is_array())) {
      return false;
    }
    m_frames.push_back({node, {}, nullptr});
    return true;
  }

  bool scalar(const json& value) {
    const json* node = next();
    if (node == nullptr || *node != value) {
      return false;
    }
    m_done = m_frames.empty();
    return true;
  }

  bool close() {
    std::vector<const json*>& read = m_frames.back().read;
    if (m_frames.back().node->is_object()) {
      // A repeated key names one member twice, and the document keeps only its last value.
      std::sort(read.begin(), read.end());
      if (std::adjacent_find(read.begin(), read.end()) != read.end()) {
        return false;
      }
    }
    if (read.size() != m_frames.back().node->size()) {
      return false;
    }
    m_frames.pop_back();
    m_done = m_frames.empty();
    return true;
  }

  const json& m_expected;
  std::vector<Frame> m_frames;
  bool m_atTop = true;
  bool m_done = false;
};

} // namespace

bool matches(std::string_view text, const nlohmann::json& expected) {
  if (text.find('\0') != std::string_view::npos || !withinDepth(text)) {
    return false;
  }
  Matcher matcher(expected);
  return nlohmann::json::sax_parse(text.begin(), text.end(), &matcher, nlohmann::json::input_format_t::json,
                                   true, false) &&
         matcher.matched();
}

std::string dump(const nlohmann::json& value, int indent) {
  return value.dump(indent, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::optional<nlohmann::json> parse(std::string_view text) {
  // nlohmann takes a NUL byte for the end of the input and would accept "{}\0junk"; a raw NUL
  // is valid nowhere in JSON, so refuse it up front.
  if (text.find('\0') != std::string_view::npos || !withinDepth(text)) {
    return std::nullopt;
  }
  nlohmann::json value = nlohmann::json::parse(text.begin(), text.end(), nullptr, false, false);
  if (value.is_discarded()) {
    return std::nullopt;
  }
  return value;
}

std::optional<nlohmann::json> parseContainer(std::string_view text) {
  auto value = parse(text);
  if (!value || !(value->is_object() || value->is_array())) {
    return std::nullopt;
  }
  return value;
}

std::optional<nlohmann::json> parseObject(std::string_view text) {
  auto value = parse(text);
  if (!value || !value->is_object()) {
    return std::nullopt;
  }
  return value;
}

} // namespace torvik::Json
