#include "helper/ToolFilterCore.h"

#include "helper/ClientLine.h"
#include "helper/JsonRpcLine.h"
#include "helper/ServerLine.h"
#include "platform/Json.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace torvik::ToolFilterCore {

namespace {

using json = nlohmann::json;

// The hidden tool that a request calls, if it calls one.
const std::string* hiddenCall(const ClientLine::Request& request, const ToolNames& hidden) {
  if (!request.callsTool || !request.tool || hidden.find(*request.tool) == hidden.end()) {
    return nullptr;
  }
  return &*request.tool;
}

std::string refusal(const std::string& id, std::string_view tool) {
  return "{\"error\":{\"code\":-32602,\"message\":" + JsonRpcLine::quoted(refusalMessage(tool)) +
         "},\"id\":" + id + ",\"jsonrpc\":\"2.0\"}";
}

// A single call to a hidden tool is refused. In a batch, one hidden call refuses the whole
// batch, every request in it named after the first hidden tool, so that no part of it reaches the
// server. Requests without an id (notifications) get no answer.
ClientAction decided(const ClientLine::Read& read, const ToolNames& hidden) {
  const std::string* first = nullptr;
  for (const auto& request : read.requests) {
    if ((first = hiddenCall(request, hidden))) {
      break;
    }
  }
  if (first == nullptr) {
    return ClientAction::forward();
  }
  std::string answers;
  for (const auto& request : read.requests) {
    if (request.id) {
      answers += answers.empty() ? "" : ",";
      answers += refusal(*request.id, *first);
    }
  }
  if (answers.empty()) {
    return ClientAction::drop();
  }
  return ClientAction::reply(read.batch ? "[" + answers + "]" : std::move(answers));
}

// Removes hidden tools from a tools/list result; true when something was removed. Only a result
// whose tools are all objects is touched.
bool withoutHidden(json& message, const ToolNames& hidden) {
  if (!message.is_object()) {
    return false;
  }
  const auto result = message.find("result");
  if (result == message.end() || !result->is_object()) {
    return false;
  }
  const auto tools = result->find("tools");
  if (tools == result->end() || !tools->is_array()) {
    return false;
  }
  auto isHidden = [&hidden](const json& tool) {
    const auto name = tool.find("name");
    return name != tool.end() && name->is_string() &&
           hidden.find(name->get_ref<const std::string&>()) != hidden.end();
  };
  bool any = false;
  for (const auto& tool : *tools) {
    if (!tool.is_object()) {
      return false;
    }
    any = any || isHidden(tool);
  }
  if (!any) {
    return false;
  }
  auto& list = tools->get_ref<json::array_t&>();
  list.erase(std::remove_if(list.begin(), list.end(), isHidden), list.end());
  return true;
}

// The quick tests run on every line while tools are hidden: memchr and memmem look at a line's
// bytes far faster than a search character by character.
bool contains(std::string_view text, std::string_view part) {
  return ::memmem(text.data(), text.size(), part.data(), part.size()) != nullptr;
}

bool hasEscape(std::string_view text) {
  return std::memchr(text.data(), '\\', text.size()) != nullptr;
}

} // namespace

std::string refusalMessage(std::string_view tool) {
  return "The tool " + std::string(tool) + " is turned off in torvik.";
}

ClientAction fromClient(std::string_view line, const ToolNames& hidden) {
  if (hidden.empty() || !mayCallTool(line) || !mayNameHidden(line, hidden)) {
    return ClientAction::forward();
  }
  auto read = ClientLine::strict(line);
  if (!read) {
    // Servers' own readers take more than the strict one (nesting past its limit, a lone
    // surrogate escape, a number beyond a double), so a line it refuses may still be a hidden
    // call to them: it is decided on as they read it.
    read = ClientLine::lenient(line);
  }
  if (!read) {
    // No reader takes it, yet it names tools/call and a hidden tool: answered as a server
    // answers what it cannot parse, rather than passed on in case some reader makes a call of it.
    return ClientAction::reply(std::string(kParseError));
  }
  return decided(*read, hidden);
}

bool mayCallTool(std::string_view line) {
  return contains(line, "tools/call") ||
         (hasEscape(line) && (contains(line, "tools\\/call") || contains(line, "\\u")));
}

bool mayNameHidden(std::string_view line, const ToolNames& hidden) {
  if (hasEscape(line) && (contains(line, "\\u") || contains(line, "\\/"))) {
    return true;
  }
  // Without those two escapes a name can only be written as itself, unless it holds a character
  // that JSON must escape (or U+FFFD, which decoding may make of bytes that are not UTF-8).
  for (const auto& name : hidden) {
    const bool plain =
        std::all_of(name.begin(), name.end(),
                    [](char c) { return static_cast<unsigned char>(c) >= 0x20 && c != '"' && c != '\\'; }) &&
        name.find("\xEF\xBF\xBD") == std::string::npos;
    if (!plain || contains(line, name)) {
      return true;
    }
  }
  return false;
}

bool mayListTools(std::string_view line) {
  return contains(line, "\"tools\"") || (hasEscape(line) && contains(line, "\\u"));
}

std::string_view asText(std::string_view bytes, std::string& storage) {
  if (Unicode::isValidUTF8(bytes)) {
    return bytes;
  }
  storage = Unicode::sanitizedUTF8(bytes);
  return storage;
}

std::optional<std::string> changedFromServer(std::string_view line, const ToolNames& hidden) {
  if (hidden.empty() || !mayListTools(line)) {
    return std::nullopt;
  }
  std::string storage;
  auto parsed = JsonRpcLine::parse(asText(line, storage));
  if (!parsed) {
    // The agent's reader may well take what the strict one refuses (a description cut inside an
    // emoji, a number beyond a double, a deep schema) and would list a hidden tool in it: such a
    // line loses the hidden tools and keeps every other byte, the server's own UTF-8 or not.
    return ServerLine::withoutHidden(line, hidden);
  }
  json& value = parsed->value;
  if (value.is_object()) {
    if (!withoutHidden(value, hidden)) {
      return std::nullopt;
    }
    return JsonRpcLine::encodeMessage(value, parsed->top);
  }
  bool changed = false;
  for (auto& item : value) {
    changed = withoutHidden(item, hidden) || changed;
  }
  if (!changed) {
    return std::nullopt;
  }
  std::string text = "[";
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (i > 0) {
      text += ',';
    }
    const auto raw = parsed->items.find(i);
    text += JsonRpcLine::encodeMessage(value[i], raw == parsed->items.end() ? std::nullopt
                                                                            : std::optional(raw->second));
  }
  return text + "]";
}

std::string fromServer(std::string_view line, const ToolNames& hidden) {
  auto changed = changedFromServer(line, hidden);
  return changed ? std::move(*changed) : std::string(line);
}

} // namespace torvik::ToolFilterCore
