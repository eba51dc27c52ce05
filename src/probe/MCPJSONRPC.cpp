/*
 * Builds the JSON-RPC messages of an MCP handshake and interprets the answers. In handshake order,
 * isResponse matches an answer to its request, validateInitializeResponse accepts or rejects it,
 * retryVersion looks for another version in a rejection, negotiatedVersion reads the agreed one
 * and parseTools turns the later list into tool records. Lookups go through member and
 * stringMember, so a missing key or a value of the wrong kind becomes an absent result, not an
 * exception.
 */
#include "probe/MCPJSONRPC.h"

#include "platform/Json.h"
#include "platform/Numbers.h"
#include "platform/Regex.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace torvik::MCPJSONRPC {

namespace {

using nlohmann::json;

// Has no anchors, so it finds dates inside longer text: "use 2025-03-26 instead" yields
// 2025-03-26.
const Regex& dateAnywhere() {
  static const Regex regex("[0-9]{4}-[0-9]{2}-[0-9]{2}");
  return regex;
}

const Regex& wholeDate() {
  static const Regex regex("^[0-9]{4}-[0-9]{2}-[0-9]{2}$");
  return regex;
}

// The pointer leads into the given object and is valid only while that object lives unchanged. A
// key whose value is JSON null still gives a non-null pointer, so a bare presence test counts it
// as there.
const json* member(const json& object, const char* key) {
  if (!object.is_object()) {
    return nullptr;
  }
  const auto it = object.find(key);
  return it == object.end() ? nullptr : &*it;
}

std::optional<std::string> stringMember(const json& object, const char* key) {
  const json* value = member(object, key);
  if (value == nullptr || !value->is_string()) {
    return std::nullopt;
  }
  return value->get<std::string>();
}

// The error's own message, or the whole error rendered when it has no text message.
std::string errorText(const json& error) {
  if (auto message = stringMember(error, "message")) {
    return *message;
  }
  return render(error);
}

// Integer value of a JSON number; a fraction is cut off, as the handshake compares numbers.
std::optional<int64_t> integerValue(const json& value) {
  if (value.is_number_integer()) {
    // Unsigned numbers need their own check because they can exceed int64_t: 9223372036854775808
    // gives no value instead of turning negative.
    if (value.is_number_unsigned()) {
      const auto unsignedValue = value.get<uint64_t>();
      if (unsignedValue > static_cast<uint64_t>(std::numeric_limits<int64_t>::max())) {
        return std::nullopt;
      }
      return static_cast<int64_t>(unsignedValue);
    }
    return value.get<int64_t>();
  }
  if (value.is_number_float()) {
    const double number = std::trunc(value.get<double>());
    // The bounds lie just inside the int64_t range, which ends near 9.22e18, because converting a
    // double from outside that range is undefined. NaN and infinity also give no value.
    if (!std::isfinite(number) || number < -9.2e18 || number > 9.2e18) {
      return std::nullopt;
    }
    return static_cast<int64_t>(number);
  }
  return std::nullopt;
}

} // namespace

const std::string& clientVersion() {
  static const std::string version = [] {
    const std::string text = TORVIK_VERSION;
    return text.empty() ? std::string("0") : text;
  }();
  return version;
}

json initializeRequest(int64_t id, std::string_view protocolVersion) {
  // The empty capabilities are written as json::object() because empty braces would become null in
  // this initializer.
  return json{{"jsonrpc", "2.0"},
              {"id", id},
              {"method", "initialize"},
              {"params",
               {{"protocolVersion", std::string(protocolVersion)},
                {"capabilities", json::object()},
                {"clientInfo", {{"name", "torvik"}, {"version", clientVersion()}}}}}};
}

json toolsListRequest(int64_t id) {
  return json{{"jsonrpc", "2.0"}, {"id", id}, {"method", "tools/list"}, {"params", json::object()}};
}

json initializedNotification() {
  return json{{"jsonrpc", "2.0"}, {"method", "notifications/initialized"}};
}

// JSON escapes line feeds inside strings, so the one added here is the only raw line feed and
// marks the end of the message.
std::string line(const json& message) {
  std::string text = Json::dump(message);
  text.push_back('\n');
  return text;
}

bool isResponse(const json& message, int64_t expected) {
  // Requests and notifications sent by the server have neither member, so one that happens to
  // carry the expected id is not taken for the answer.
  if (member(message, "result") == nullptr && member(message, "error") == nullptr) {
    return false;
  }
  const json* id = member(message, "id");
  if (id != nullptr && id->is_number()) {
    const auto value = integerValue(*id);
    return value && *value == expected;
  }
  if (id != nullptr && id->is_string()) {
    return id->get<std::string>() == Numbers::text(expected);
  }
  // A server that could not read the id of the very first request may still reject it.
  const bool noID = id == nullptr || id->is_null();
  return expected == 1 && member(message, "error") != nullptr && noID;
}

std::optional<std::string> nullIDError(const json& message) {
  const json* id = member(message, "id");
  if (id != nullptr && !id->is_null()) {
    return std::nullopt;
  }
  const json* error = member(message, "error");
  if (error == nullptr || !error->is_object()) {
    return std::nullopt;
  }
  return stringMember(*error, "message").value_or("Error with no id");
}

std::optional<ProbeError> validateInitializeResponse(const json& answer) {
  // An error object wins over a result that stands beside it. An error of any other kind is passed
  // over here, and the presence of a result then decides.
  if (const json* error = member(answer, "error"); error != nullptr && error->is_object()) {
    return ProbeError::handshakeRejected(errorText(*error));
  }
  if (member(answer, "result") != nullptr) {
    return std::nullopt;
  }
  return ProbeError::handshakeRejected("Missing result in initialize response");
}

// Collects version candidates from the known data keys and from every date in the message and
// data, then returns the latest that differs from the one sent. With 2024-11-05 sent and
// "supported" listing 2024-11-05 and 2025-03-26, the first is skipped and 2025-03-26 is returned.
// No usable candidate means no retry.
std::optional<std::string> retryVersion(const json& answer, std::string_view sent) {
  const json* error = member(answer, "error");
  if (error == nullptr || !error->is_object()) {
    return std::nullopt;
  }
  std::vector<std::string> candidates;
  const json* data = member(*error, "data");
  if (data != nullptr && data->is_object()) {
    for (const char* key :
         {"supported", "supportedVersions", "supported_versions", "protocolVersion", "supportedVersion"}) {
      const json* value = member(*data, key);
      if (value == nullptr) {
        continue;
      }
      if (value->is_string()) {
        candidates.push_back(value->get<std::string>());
      } else if (value->is_array() &&
                 std::all_of(value->begin(), value->end(), [](const json& v) { return v.is_string(); })) {
        for (const auto& v : *value) {
          candidates.push_back(v.get<std::string>());
        }
      }
    }
  }
  // The space keeps the end of the message and the start of the data from joining into a date that
  // neither contains.
  const std::string text =
      stringMember(*error, "message").value_or("") + " " + (data != nullptr ? render(*data) : std::string());
  for (const auto& match : dateAnywhere().findAll(text)) {
    candidates.push_back(text.substr(match.whole.begin, match.whole.size()));
  }
  std::optional<std::string> best;
  for (const auto& candidate : candidates) {
    // Dates written year first with fixed widths sort as text in calendar order, so a plain string
    // comparison finds the latest. Listed values such as "v2" fail the whole-date test.
    if (candidate != sent && wholeDate().fullMatch(candidate) && (!best || candidate > *best)) {
      best = candidate;
    }
  }
  return best;
}

std::string negotiatedVersion(const json& answer, std::string_view sent) {
  if (const json* result = member(answer, "result"); result != nullptr) {
    // A missing or oddly formed version does not fail the handshake; the version that was sent
    // stays in force.
    if (auto version = stringMember(*result, "protocolVersion"); version && wholeDate().fullMatch(*version)) {
      return *version;
    }
  }
  return std::string(sent);
}

ProbeOutcome<std::vector<MCPToolInfo>> parseTools(const json& answer) {
  if (const json* error = member(answer, "error"); error != nullptr && error->is_object()) {
    return Unexpected(ProbeError::protocolError(errorText(*error)));
  }
  const json* result = member(answer, "result");
  if (result == nullptr || !result->is_object()) {
    return Unexpected(ProbeError::protocolError("tools/list missing result"));
  }
  std::vector<MCPToolInfo> tools;
  const json* list = member(*result, "tools");
  // A missing list, or one with any element that is not an object, counts as success with no
  // tools; only an error object or an unusable result is a failure.
  if (list == nullptr || !list->is_array() ||
      !std::all_of(list->begin(), list->end(), [](const json& v) { return v.is_object(); })) {
    return tools;
  }
  for (const auto& element : *list) {
    // A tool without a text name is skipped, while a missing description becomes empty text.
    if (auto name = stringMember(element, "name")) {
      tools.push_back(MCPToolInfo{*name, stringMember(element, "description").value_or("")});
    }
  }
  return tools;
}

// Recurses through objects and arrays, so {"a":"x","b":[1,2]} becomes {a: x, b: [1, 2]}. The
// result is for reading and searching and is not valid JSON, since keys and strings lose their
// quotes.
std::string render(const json& value) {
  switch (value.type()) {
  case json::value_t::string:
    return value.get<std::string>();
  case json::value_t::object: {
    std::string text = "{";
    bool first = true;
    for (const auto& [key, item] : value.items()) {
      text += first ? "" : ", ";
      text += key + ": " + render(item);
      first = false;
    }
    return text + "}";
  }
  case json::value_t::array: {
    std::string text = "[";
    bool first = true;
    for (const auto& item : value) {
      text += first ? "" : ", ";
      text += render(item);
      first = false;
    }
    return text + "]";
  }
  default:
    return Json::dump(value);
  }
}

} // namespace torvik::MCPJSONRPC
