#pragma once

#include <string>
#include <string_view>

/// The last step of every text that others wrote (a server's name and output, a tool's name, an
/// agent's name, a config file's words) on its way out of torvik: into a view, a status file, an
/// answer of torvik-mcp or a copy. The invisible characters and direction overrides go
/// (`SecretMask::withoutInvisibles`), and the characters that would act instead of showing (a
/// terminal's escapes, a carriage return, a backspace, a NUL that ends a string) are shown as
/// marks that every desktop's fonts draw:
/// - a line break (LF, CR, VT, FF, NEL, U+2028, U+2029; a CR LF pair is one) as "↵" (U+21B5);
/// - a tab as "⇥" (U+21E5);
/// - every other control character (the rest of C0, DEL, C1) as "�" (U+FFFD).
/// Bytes that are not UTF-8 stay as they are: every writer of the text replaces them.
namespace torvik::VisibleText {

/// The text on one line: every control character and separator shown as its mark, line feeds
/// and tabs too. For names and every other field that a line holds.
std::string line(std::string_view text);

/// A text of several lines: a line feed and a tab stay (a CR LF pair becomes one line feed), every
/// other control character and separator is shown as its mark.
std::string lines(std::string_view text);

/// Whether `line` would show a mark in the text: it holds a control character or separator.
bool holdsControl(std::string_view text);

/// A JSON text (as a writer gave it) with every character that `line` takes out or marks, and that
/// the writer left as it is (DEL, the C1 controls, U+2028, U+2029, the invisible characters and
/// direction overrides), written as its \u escape (a pair of them beyond the first plane, as the
/// tags): every reader gets the same strings, and a terminal or an editor shows the escapes. A
/// character that `line` keeps only beside others (a joiner, a variation selector, a flag's tags)
/// is escaped wherever it stands. Only for JSON, where such characters stand nowhere but inside
/// strings.
std::string escapedInJSON(std::string_view json);

} // namespace torvik::VisibleText
