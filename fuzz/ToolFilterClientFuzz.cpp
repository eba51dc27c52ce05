// Feeds arbitrary lines from an agent through the filter's client rules: a reply must be JSON
// refusing the call, and nothing is ever decided without hidden names.
#include "helper/FilterLineSplitter.h"
#include "helper/ToolFilterCore.h"
#include "platform/Json.h"
#include "platform/Unicode.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

using namespace torvik;

void checkRefusal(const nlohmann::json& refusal) {
  if (!refusal.is_object() || refusal.size() != 3 || refusal.value("jsonrpc", "") != "2.0" ||
      !refusal.contains("id") || refusal["id"].is_null() || refusal["error"]["code"] != -32602) {
    std::abort();
  }
}

void decide(std::string_view bytes) {
  static const ToolFilterCore::ToolNames hidden{"echo", "a/b", "\xC3\xA9"};
  const std::string line = Unicode::sanitizedUTF8(bytes);
  if (ToolFilterCore::fromClient(line, {}) != ToolFilterCore::ClientAction::forward()) {
    std::abort();
  }
  const auto action = ToolFilterCore::fromClient(line, hidden);
  if (action.kind != ToolFilterCore::ClientAction::Kind::reply) {
    return;
  }
  if (action.text.find('\n') != std::string::npos) {
    std::abort();
  }
  const auto reply = Json::parseContainer(action.text);
  if (!reply) {
    std::abort();
  }
  if (reply->is_array()) {
    if (reply->empty()) {
      std::abort();
    }
    for (const auto& item : *reply) {
      checkRefusal(item);
    }
  } else {
    checkRefusal(*reply);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FilterLineSplitter splitter;
  splitter.feed(std::string_view(reinterpret_cast<const char*>(data), size), decide);
  if (const auto last = splitter.finish()) {
    decide(*last);
  }
  return 0;
}
