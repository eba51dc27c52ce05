#pragma once

#include "model/HideFileText.h"

#include <optional>
#include <string>
#include <string_view>

namespace torvik::ServerLine {

// A server line that the filter's strict reader refuses may still be a tool list to the agent,
// whose reader takes more (a description cut inside an emoji, a number beyond a double, a schema
// nested deeper than the strict reader goes). Such a line is read leniently and its hidden tools
// are cut out of its text, so that everything else reaches the agent as the server wrote it.

/// The line with the hidden tools' elements, and the commas that separated them, cut out of
/// `result.tools` of the message, or of each message of a batch, leaving every other byte as it
/// was. A tool list counts as the strict path counts it: a repeated key with its last value, and
/// only a list whose items are all objects. Nothing when nothing is hidden in it, or when the line
/// is not one JSON value even to a lenient reader.
std::optional<std::string> withoutHidden(std::string_view line, const HideFileText::ToolNames& hidden);

} // namespace torvik::ServerLine
