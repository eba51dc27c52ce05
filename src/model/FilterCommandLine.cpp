/*
 * Takes a wrapped filter command line apart and builds one, both with the same fixed order of
 * words.
 */
#include "model/FilterCommandLine.h"

namespace torvik::FilterCommandLine {

std::optional<Invocation> invocation(const std::vector<std::string>& arguments) {
  // The size test comes first because it guards the fixed indexes after it. For example, filter
  // --hide-file /h.json -- npx -y pkg gives the path /h.json, the command npx and the arguments -y
  // and pkg.
  if (arguments.size() < 5 || arguments[0] != "filter" || arguments[1] != "--hide-file" ||
      arguments[3] != "--" || arguments[2].empty() || arguments[4].empty()) {
    return std::nullopt;
  }
  return Invocation{arguments[2], arguments[4],
                    std::vector<std::string>(arguments.begin() + 5, arguments.end())};
}

std::vector<std::string> wrappedArguments(const std::string& hideFile,
                                          const std::string& command,
                                          const std::vector<std::string>& arguments) {
  std::vector<std::string> wrapped{"filter", "--hide-file", hideFile, "--", command};
  wrapped.insert(wrapped.end(), arguments.begin(), arguments.end());
  return wrapped;
}

} // namespace torvik::FilterCommandLine
