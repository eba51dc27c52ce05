#pragma once

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

// The hide file: the tool names a wrapped server hides, written by the application's switches and
// read by the filter proxy on every start.
namespace torvik::HideFileText {

/// A set of tool names; looked up with views so that a line's bytes need no copy.
using ToolNames = std::set<std::string, std::less<>>;

/// The hidden names of a hide file's text: its "hide" array's non-empty strings. Nothing when the
/// text is absent or is not an object with a "hide" array.
std::optional<ToolNames> parsedHidden(std::optional<std::string_view> fileText);

/// The hide file's text as the application writes it: names sorted, one per line.
std::string fileText(const ToolNames& hidden);

} // namespace torvik::HideFileText
