#pragma once

#include "platform/Expected.h"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace torvik::CommandLineOptions {

// The one reader of the executables' own options: the arguments after the program's name, read
// left to right against the options a program takes, every one of them: an argument a program
// does not take is refused wherever it stands, after --help too. What the options mean, and which
// go together, stays with each program.

/// The exit status of a program refusing its arguments (EX_USAGE).
inline constexpr int kUsageStatus = 64;

/// One option a program takes, written as it is typed ("--demo", "-h").
struct Option {
  std::string_view name;
  bool takesValue = false; ///< the next argument is its value; giving it twice is an error
};

/// One option found, with its value when it takes one.
struct Given {
  std::string_view name; ///< the option's name as listed
  std::string value;

  bool operator==(const Given&) const = default;
};

/// The options found, in order; the error is one line for standard error: "unknown argument: x",
/// "--add needs a value", "--add is given twice".
Expected<std::vector<Given>, std::string> read(const std::vector<std::string>& arguments,
                                               std::span<const Option> options);

/// What a program prints for --version: "<program> <version>" and a line feed.
std::string versionLine(std::string_view program, std::string_view version);

} // namespace torvik::CommandLineOptions
