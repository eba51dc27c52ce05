#pragma once

#include "model/FilterCommandLine.h"
#include "model/HideFileText.h"

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <string_view>

namespace torvik::ToolFilterCore {

// The filter's per-line message rules. The wrapped command line (FilterCommandLine) and the hide
// file's text (HideFileText) live in model/, where discovery and the switches read them too.

using ToolNames = HideFileText::ToolNames;

/// The tool names in force for the proxy.
struct HideList {
  ToolNames names;

  bool operator==(const HideList&) const = default;
};

/// What the proxy does with one line from the agent.
struct ClientAction {
  enum class Kind { forward, drop, reply };
  Kind kind = Kind::forward;
  std::string text; ///< the line to write back to the agent (only for `reply`)

  /// Pass the agent's line to the server exactly as it arrived.
  static ClientAction forward() { return {Kind::forward, {}}; }
  /// Pass nothing on and answer nothing.
  static ClientAction drop() { return {Kind::drop, {}}; }
  /// Pass nothing on; write `text` back to the agent as one line.
  static ClientAction reply(std::string text) { return {Kind::reply, std::move(text)}; }

  bool operator==(const ClientAction&) const = default;
};

/// Decides on one line from the agent: calls to hidden tools are refused, all else forwarded. A
/// line that may name a hidden tool and that no JSON reader takes is answered with `kParseError`.
ClientAction fromClient(std::string_view line, const ToolNames& hidden);

/// The answer to a line that no JSON reader takes, the same a server gives.
inline constexpr std::string_view kParseError =
    R"({"error":{"code":-32700,"message":"Parse error"},"id":null,"jsonrpc":"2.0"})";

/// One line from the server with hidden tools removed from tool lists; the same text when
/// nothing is hidden from it.
std::string fromServer(std::string_view line, const ToolNames& hidden);

/// The rewritten server line, or nothing when the line stays as it is (the proxy then forwards
/// the bytes as received without a copy). A line the strict reader takes is written anew, compact;
/// one it refuses but a lenient reader takes keeps every byte but the hidden tools' own; one no
/// reader takes stays as it is. The line is the bytes as received, UTF-8 or not.
std::optional<std::string> changedFromServer(std::string_view line, const ToolNames& hidden);

/// The bytes as UTF-8 text: themselves when they are well formed, else a copy in `storage` with
/// each malformed sequence replaced by U+FFFD.
std::string_view asText(std::string_view bytes, std::string& storage);

/// True when an agent line may call a tool and must be parsed: it names "tools/call", with or
/// without an escaped slash, or it holds a \u escape, which could spell any of its letters.
bool mayCallTool(std::string_view line);

/// True when an agent line may name one of the hidden tools: one of them appears in it as
/// written, or the line holds an escape that could spell a name differently.
bool mayNameHidden(std::string_view line, const ToolNames& hidden);

/// True when a server line may hold a tool list and must be parsed: it names "tools", or it
/// holds a \u escape, which could spell that key without its letters appearing.
bool mayListTools(std::string_view line);

/// The refusal for a call to a hidden tool, naming it.
std::string refusalMessage(std::string_view tool);

} // namespace torvik::ToolFilterCore
