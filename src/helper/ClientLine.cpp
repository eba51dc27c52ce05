/*
 * Turns a line into the requests the tool filter decides on, a lone object as one request and an
 * array as a batch. Members of the wrong type leave the request's defaults instead of refusing the
 * line. JsonRpcLine supplies both the parsed value and the raw ids.
 */
#include "helper/ClientLine.h"

#include "helper/JsonRpcLine.h"

namespace torvik::ClientLine {

namespace {

using json = nlohmann::json;

Request requestOf(const json& message, const std::optional<std::string>& rawId) {
  Request request;
  const auto method = message.find("method");
  // get_ref throws on a type mismatch, so is_string has to come first.
  request.callsTool =
      method != message.end() && method->is_string() && method->get_ref<const std::string&>() == "tools/call";
  const auto params = message.find("params");
  if (params != message.end() && params->is_object()) {
    const auto name = params->find("name");
    if (name != params->end() && name->is_string()) {
      request.tool = name->get_ref<const std::string&>();
    }
  }
  const auto id = message.find("id");
  if (id != message.end() && !id->is_null()) {
    request.id = JsonRpcLine::idText(*id, rawId);
  }
  return request;
}

} // namespace

std::optional<Read> strict(std::string_view line) {
  const auto parsed = JsonRpcLine::parse(line);
  if (!parsed) {
    return std::nullopt;
  }
  Read read;
  if (parsed->value.is_object()) {
    read.requests.push_back(requestOf(parsed->value, parsed->top));
    return read;
  }
  read.batch = true;
  // Elements that are not objects are skipped but still count in `i`, the key into `items`: in
  // [1,{}] the object looks up entry 1.
  for (std::size_t i = 0; i < parsed->value.size(); ++i) {
    const json& item = parsed->value[i];
    if (item.is_object()) {
      const auto raw = parsed->items.find(i);
      read.requests.push_back(
          requestOf(item, raw == parsed->items.end() ? std::nullopt : std::optional(raw->second)));
    }
  }
  return read;
}

} // namespace torvik::ClientLine
