// Fuzzes the readers of Claude Code's MCP log lines and of desktop entries: any text reads
// without crashing, and the field reader agrees with the full JSON parser on every line that
// parser accepts.
#include "engine/DesktopEntry.h"
#include "engine/LogLine.h"
#include "engine/SessionDrops.h"
#include "platform/Json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

std::optional<std::string> textField(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  if (found == object.end() || !found->is_string()) {
    return std::nullopt;
  }
  return found->get<std::string>();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto fields = torvik::LogLine::read(text);
  if (const auto object = torvik::Json::parseObject(text)) {
    const torvik::LogLine expected{textField(*object, "sessionId"), textField(*object, "timestamp"),
                                   textField(*object, "error"), textField(*object, "debug")};
    if (!fields || *fields != expected) {
      std::abort();
    }
  } else if (fields && torvik::Json::parse(text)) {
    std::abort(); // a JSON value that is not an object
  }
  (void)torvik::SessionDrops::event(text);
  if (const auto entry = torvik::DesktopEntry::parse(text)) {
    (void)entry->program();
  }
  return 0;
}
