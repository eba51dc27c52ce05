/*
 * Turns an argument list into the options found, and builds the version line; reading stops at the
 * first argument that cannot be accepted, so the caller gets either the complete list or one
 * error.
 */
#include "platform/CommandLineOptions.h"

#include <algorithm>

namespace torvik::CommandLineOptions {

Expected<std::vector<Given>, std::string> read(const std::vector<std::string>& arguments,
                                               std::span<const Option> options) {
  std::vector<Given> given;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& argument = arguments[i];
    const auto option = std::find_if(options.begin(), options.end(),
                                     [&argument](const Option& o) { return o.name == argument; });
    if (option == options.end()) {
      return Unexpected("unknown argument: " + argument);
    }
    if (!option->takesValue) {
      // The name is a view taken from the option table, so the table's text must outlive the
      // result.
      given.push_back({option->name, {}});
      continue;
    }
    const bool twice =
        std::any_of(given.begin(), given.end(), [&option](const Given& g) { return g.name == option->name; });
    if (twice) {
      return Unexpected(argument + " is given twice");
    }
    if (i + 1 >= arguments.size()) {
      return Unexpected(argument + " needs a value");
    }
    // Stepping past the value keeps it from being matched as an option: "--add --demo" gives --add
    // the value "--demo".
    given.push_back({option->name, arguments[++i]});
  }
  return given;
}

std::string versionLine(std::string_view program, std::string_view version) {
  std::string line(program);
  line += ' ';
  line += version;
  line += '\n';
  return line;
}

} // namespace torvik::CommandLineOptions
