#include "model/DemoData.h"

#include "platform/MemoryDefaults.h"

#include <algorithm>

namespace torvik::DemoData {

bool isActive(const std::vector<std::string>& arguments, const TextMap& environment) {
  if (std::find(arguments.begin(), arguments.end(), "--demo") != arguments.end()) {
    return true;
  }
  const auto found = environment.find("TORVIK_DEMO");
  return found != environment.end() && found->second == "1";
}

std::shared_ptr<UserDefaults> makeThrowawayDefaults() {
  return std::make_shared<MemoryDefaults>(std::string(kSuiteName));
}

} // namespace torvik::DemoData
