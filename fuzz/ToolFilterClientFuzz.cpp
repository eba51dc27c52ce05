// Feeds arbitrary lines from an agent through the filter's client rules. Nothing is decided
// without hidden names; no line that holds a call to a hidden tool is ever forwarded, and none
// that holds a request with an id goes unanswered, whatever the bytes around the call (nesting of
// any depth, lone surrogates, garbage); a reply is one line, strict JSON whenever the line was.
#include "helper/FilterLineSplitter.h"
#include "helper/ToolFilterCore.h"
#include "platform/Json.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using namespace torvik;
using ToolFilterCore::ClientAction;

const ToolFilterCore::ToolNames kHidden{"echo", "a/b", "\xC3\xA9"};

void check(bool holds) {
  if (!holds) {
    std::abort();
  }
}

bool isRefusal(const nlohmann::json& reply) {
  return reply.is_object() && reply.size() == 3 && reply.value("jsonrpc", "") == "2.0" &&
         reply.contains("id") && !reply["id"].is_null() && reply["error"]["code"] == -32602;
}

bool isParseError(const nlohmann::json& reply) {
  return reply.is_object() && reply.value("jsonrpc", "") == "2.0" && reply.contains("id") &&
         reply["id"].is_null() && reply["error"]["code"] == -32700;
}

// A hidden call in the strictly read value, found here without the filter's own reader.
bool holdsHiddenCall(const nlohmann::json& value) {
  const auto calls = [](const nlohmann::json& item) {
    if (!item.is_object() || item.value("method", nlohmann::json()) != "tools/call") {
      return false;
    }
    const auto params = item.find("params");
    if (params == item.end() || !params->is_object()) {
      return false;
    }
    const auto name = params->find("name");
    return name != params->end() && name->is_string() &&
           kHidden.count(name->get_ref<const std::string&>()) > 0;
  };
  if (value.is_array()) {
    return std::any_of(value.begin(), value.end(), calls);
  }
  return calls(value);
}

// Any line: the screens must not let a hidden call pass unread, and replies are well formed.
void decide(std::string_view bytes) {
  const std::string line = Unicode::sanitizedUTF8(bytes);
  check(ToolFilterCore::fromClient(line, {}) == ClientAction::forward());
  const auto action = ToolFilterCore::fromClient(line, kHidden);
  const auto strict = Json::parseContainer(line);
  if (action.kind == ClientAction::Kind::forward) {
    check(!strict || !holdsHiddenCall(*strict));
  }
  if (action.kind != ClientAction::Kind::reply) {
    return;
  }
  check(action.text.find('\n') == std::string::npos);
  const auto reply = Json::parseContainer(action.text);
  if (!reply) {
    // Only an id that the strict reader refuses, echoed as received, makes a reply it refuses.
    check(!strict);
    return;
  }
  if (reply->is_array()) {
    check(!reply->empty() && std::all_of(reply->begin(), reply->end(), isRefusal));
  } else {
    check(isRefusal(*reply) || (isParseError(*reply) && !strict));
  }
}

// The bytes embedded in a call to a hidden tool with an id, where they cannot take the call's
// keys over (they hold no quote): as nesting and values among its arguments, and as the text of
// a string in them. Every reader that takes such a line sees the call, so the line is answered:
// with the refusal to its id, or, when no reader takes it, with the parse error.
void embed(std::string_view bytes) {
  std::string unquoted = Unicode::sanitizedUTF8(bytes);
  std::erase(unquoted, '"');
  std::erase(unquoted, '\n');
  std::string text = unquoted;
  if (!text.empty() && text.back() == '\\') {
    text.pop_back(); // would escape the string's closing quote
  }
  const std::string head =
      R"({"jsonrpc":"2.0","id":41,"method":"tools/call","params":{"name":"echo","arguments":)";
  for (const std::string& line : {head + unquoted + "}}", head + "{\"s\":\"" + text + "\"}}}",
                                  "[{\"id\":40,\"method\":\"ping\"}," + head + unquoted + "}}]"}) {
    const auto action = ToolFilterCore::fromClient(line, kHidden);
    check(action.kind == ClientAction::Kind::reply);
    const auto reply = Json::parseContainer(action.text);
    check(reply.has_value());
    if (reply->is_object() && isRefusal(*reply)) {
      check((*reply)["id"] == 41);
    } else if (reply->is_array()) {
      check(reply->size() == 2 && (*reply)[0]["id"] == 40 && (*reply)[1]["id"] == 41);
    } else {
      check(isParseError(*reply));
    }
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  FilterLineSplitter splitter;
  splitter.feed(bytes, decide);
  if (const auto last = splitter.finish()) {
    decide(*last);
  }
  embed(bytes);
  return 0;
}
