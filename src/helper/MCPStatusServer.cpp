#include "helper/MCPStatusServer.h"

#include "helper/JsonRpcLine.h"
#include "masking/VisibleText.h"
#include "platform/Unicode.h"

#include <algorithm>

namespace torvik {

namespace {

using json = nlohmann::json;

// Serialization that refuses invalid UTF-8 instead of replacing it, so that a reply which cannot
// be written faithfully becomes the internal error.
std::string strictDump(const json& value) {
  return value.dump(-1, ' ', false, json::error_handler_t::strict);
}

constexpr std::string_view kInstructions =
    "torvik is a desktop tray app that checks the MCP servers the user's agents use. Call torvik_problems "
    "when the user says \"check my torvik\" (or asks what is wrong with their MCP servers), then tell the "
    "user what it reports and ask before changing any config file. torvik changes a config only when the "
    "user flips a switch in the app. Only the user turns servers on or off, or hides single tools, there; "
    "do not edit a config unless the user says yes. To suggest hiding or showing a tool, or turning a "
    "server off or on, call torvik_ask with a short reason: it changes nothing, torvik asks the user, and "
    "only their Yes runs the switch. Then tell the user you asked and that they answer in torvik. Read the "
    "answer later with torvik_switches. The other tools only read.";

const MCPStatusServer::ReplyId kNullId{nullptr, std::nullopt};

// The reply object with the id put in; a number held as floating point goes in as received.
std::string withId(json reply, const MCPStatusServer::ReplyId& id) {
  if (id.raw && id.value.is_number_float()) {
    const std::string rest = MCPStatusServer::line(reply);
    if (rest == MCPStatusServer::kInternalError) {
      return rest;
    }
    return "{\"id\":" + *id.raw + "," + rest.substr(1);
  }
  reply["id"] = id.value;
  return MCPStatusServer::line(reply);
}

} // namespace

std::string_view MCPStatusServer::instructions() {
  return kInstructions;
}

std::string MCPStatusServer::line(const json& reply) {
  try {
    return strictDump(reply);
  } catch (const json::exception&) {
    return std::string(kInternalError);
  }
}

std::string MCPStatusServer::encode(json result, const ReplyId& id) {
  return withId(json{{"jsonrpc", "2.0"}, {"result", std::move(result)}}, id);
}

std::string MCPStatusServer::encodeError(int code, std::string_view message, const ReplyId& id) {
  return withId(json{{"jsonrpc", "2.0"}, {"error", {{"code", code}, {"message", std::string(message)}}}}, id);
}

std::optional<std::string> MCPStatusServer::handle(std::string_view input) const {
  try {
    const std::string text = Unicode::trimmed(input);
    if (text.empty()) {
      return std::nullopt;
    }
    auto parsed = JsonRpcLine::parse(text);
    if (!parsed || !parsed->value.is_object()) {
      return encodeError(-32700, "Parse error", kNullId); // batches included: they are not supported
    }
    const json& request = parsed->value;
    const auto method = request.find("method");
    if (method == request.end() || !method->is_string()) {
      return std::nullopt;
    }
    const auto idMember = request.find("id");
    if (idMember == request.end() || idMember->is_null()) {
      return std::nullopt; // a notification: no answer and no effect
    }
    const ReplyId id{*idMember, parsed->top};
    static const json kNoParams = json::object();
    const auto paramsMember = request.find("params");
    const json& params =
        paramsMember != request.end() && paramsMember->is_object() ? *paramsMember : kNoParams;

    const auto& name = method->get_ref<const std::string&>();
    if (name == "initialize") {
      return initialize(params, id);
    }
    if (name == "ping") {
      return encode(json::object(), id);
    }
    if (name == "tools/list") {
      return encode(json{{"tools", tools()}}, id);
    }
    if (name == "tools/call") {
      return toolCallReply(params, id);
    }
    if (name == "resources/list") {
      return encode(json{{"resources", json::array()}}, id);
    }
    if (name == "prompts/list") {
      return encode(json{{"prompts", json::array()}}, id);
    }
    return encodeError(-32601, "Method not found: " + VisibleText::line(name), id);
  } catch (...) {
    // Nothing a line holds may end the server.
    return std::string(kInternalError);
  }
}

std::string MCPStatusServer::initialize(const json& params, const ReplyId& id) const {
  session->client.reset();
  if (const auto info = params.find("clientInfo"); info != params.end() && info->is_object()) {
    if (const auto name = info->find("name"); name != info->end() && name->is_string()) {
      session->client = name->get<std::string>();
    }
  }
  std::string_view chosen = kSupportedVersions.front();
  if (const auto asked = params.find("protocolVersion"); asked != params.end() && asked->is_string()) {
    const auto& text = asked->get_ref<const std::string&>();
    if (std::find(kSupportedVersions.begin(), kSupportedVersions.end(), text) != kSupportedVersions.end()) {
      chosen = text;
    }
  }
  json result = {
      {"protocolVersion", std::string(chosen)},
      {"capabilities", {{"tools", {{"listChanged", false}}}}},
      {"serverInfo", {{"name", "torvik"}, {"title", "torvik"}, {"version", version}}},
      {"instructions", std::string(kInstructions)},
  };
  return encode(std::move(result), id);
}

std::string MCPStatusServer::toolCallReply(const json& params, const ReplyId& id) const {
  std::string name;
  if (const auto member = params.find("name"); member != params.end() && member->is_string()) {
    name = member->get<std::string>();
  }
  static const json kNoArguments = json::object();
  const auto member = params.find("arguments");
  const json& arguments = member != params.end() && member->is_object() ? *member : kNoArguments;
  const auto text = callTool(name, arguments);
  if (!text) {
    return encodeError(-32602, "Unknown tool: " + VisibleText::line(name), id);
  }
  // Names, paths and what servers said reach the agent as text it may print in a terminal: no
  // escape, carriage return or direction override of theirs acts there.
  json result = {
      {"content", json::array({{{"type", "text"}, {"text", VisibleText::lines(*text)}}})},
      {"isError", false},
  };
  return encode(std::move(result), id);
}

} // namespace torvik
