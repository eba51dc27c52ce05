#include "platform/Json.h"

namespace torvik::Json {

namespace {

// Depth check over the raw text before parsing: brackets outside strings.
bool withinDepth(std::string_view text) {
  int depth = 0;
  bool inString = false;
  bool escaped = false;
  for (char c : text) {
    if (inString) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        inString = false;
      }
      continue;
    }
    if (c == '"') {
      inString = true;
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

} // namespace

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
