#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace torvik::ClientLine {

// What the tool filter reads of one line from the agent: only what decides whether the line calls
// a tool, which one, and how to answer it. Two readers fill it: the strict one, which takes
// nearly every line, and a lenient one for the lines the strict one refuses, which reads them as
// servers' own JSON readers do.

/// One request object of a line.
struct Request {
  bool callsTool = false;          ///< `method` is the string "tools/call"
  std::optional<std::string> tool; ///< `params.name`, when `params` is an object and `name` a string
  std::optional<std::string> id;   ///< the id as reply text; nothing without an id or with a null one

  bool operator==(const Request&) const = default;
};

/// A line read as one JSON value.
struct Read {
  bool batch = false;            ///< the top level is an array
  std::vector<Request> requests; ///< the top-level object, or the objects of a batch in order

  bool operator==(const Read&) const = default;
};

/// Strict JSON with an object or an array at the top level; nothing otherwise.
std::optional<Read> strict(std::string_view line);

/// One JSON value of any kind, read as leniently as servers read: nesting of any depth, a lone
/// surrogate escape (read as U+FFFD, as the readers that do not keep it read it), numbers of any
/// size and NaN or Infinity, control characters inside strings. A repeated key counts with its
/// last value, as everywhere. Nothing when the line is not one such value (not JSON at all, a
/// value cut short, more after the value).
std::optional<Read> lenient(std::string_view line);

} // namespace torvik::ClientLine
