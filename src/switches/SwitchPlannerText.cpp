// The words of a server switch plan, its preview lines and the plain file reader.
#include "masking/SecretMask.h"
#include "model/SecretMaskConfig.h"
#include "platform/FileIO.h"
#include "platform/Unicode.h"
#include "switches/ConfigLines.h"
#include "switches/SwitchPlanner.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <limits>
#include <map>
#include <system_error>

namespace torvik::SwitchPlanner {

namespace {

using Kind = SwitchMechanism::Kind;

// The columns a line's leading white space takes: a tab to the next multiple of four, any other
// space one.
std::size_t indentWidth(std::string_view indent) {
  std::size_t columns = 0;
  // Counting code points rather than bytes makes a no-break space, two bytes in UTF-8, take one
  // column.
  for (const char32_t c : Unicode::codePoints(indent)) {
    // The integer division drops the remainder, so a tab after two columns ends at (2 / 4 + 1) * 4
    // = 4, and one already at column 4 moves on to 8.
    columns = c == U'\t' ? (columns / 4 + 1) * 4 : columns + 1;
  }
  return columns;
}

} // namespace

// Must end as a full sentence: `plan` appends each leftover note after it with a single space.
std::string what(const SwitchMechanism& mechanism, bool turnOn) {
  switch (mechanism.kind()) {
  case Kind::parkOutside:
    return turnOn
               ? "Moved back into its config from torvik's folder."
               : "Moved out of its config into torvik's own folder, keys and all, so the app can't lose it "
                 "when it rewrites its file.";
  case Kind::park:
    return turnOn ? "Moved back to where it was." : "Parked inside its config, keys and all.";
  case Kind::claudeDeny:
    return turnOn ? "Comes off Claude Code's blocked list." : "Goes on Claude Code's blocked list.";
  // These kinds leave the entry where it is and share the sentence after the switch. With no
  // default case, a compiler that warns about unhandled enum values can point out a newly added
  // kind.
  case Kind::yaml:
  case Kind::toml:
  case Kind::openCode:
  case Kind::jsonDisabled:
    break;
  }
  return turnOn ? "Marked on in its config." : "Marked off in its config.";
}

// Matches the agent by its exact registry label, not its display label. `word` comes capitalised
// ("On" or "Off") because it mostly opens the phrase; where it follows a colon the lowercased copy
// is used, so "Cursor", "Off" and running give "Cursor is open: off after it reopens".
std::string when(std::string_view agent, std::string_view word, bool running) {
  const std::string state(word);
  // `running` has no effect on the agents answered here, nor on Hermes or the fallback at the end.
  if (agent == "Code" || agent == "Goose") {
    return state + " in new sessions";
  }
  if (agent == "Hermes") {
    return state + " after Hermes reloads its servers";
  }
  const std::string lower = Unicode::lowercased(word);
  if (agent == "Claude Desktop") {
    return running ? "Claude Desktop is open: " + lower + " after you quit and open it again"
                   : state + " the next time Claude Desktop opens";
  }
  if (agent == "Cursor" || agent == "VS Code" || agent == "Windsurf") {
    return running ? std::string(agent) + " is open: " + lower + " after it reopens"
                   : state + " the next time " + std::string(agent) + " opens";
  }
  return state + " from its next run";
}

bool isRunning(std::string_view agent, const std::vector<std::string>& executables) {
  // The transparent comparator `std::less<>` lets `find` take the string view without building a
  // string first.
  static const std::map<std::string, std::vector<std::string>, std::less<>> programs = {
      {"Claude Desktop", {"claude-desktop"}},
      {"Cursor", {"cursor"}},
      {"VS Code", {"code"}},
      {"Windsurf", {"windsurf"}},
  };
  const auto names = programs.find(agent);
  if (names == programs.end()) {
    return false;
  }
  return std::any_of(executables.begin(), executables.end(), [&](const std::string& executable) {
    // Only the last path component counts, and it must match whole and in the same case:
    // "/usr/share/code/code" is VS Code, "/usr/bin/code-helper" is not.
    const std::string file = std::filesystem::path(executable).filename().string();
    return std::find(names->second.begin(), names->second.end(), file) != names->second.end();
  });
}

std::vector<std::string> plainDiff(const std::optional<std::string>& before,
                                   std::string_view after,
                                   const std::vector<std::string>& known,
                                   const SecretMask::KnownSet* computer,
                                   const std::vector<std::string>& names) {
  // A file that does not exist yet is compared as an empty text, so its preview consists of added
  // lines only.
  const std::string_view old = before ? std::string_view(*before) : std::string_view();
  const std::vector<std::string> oldLines = ConfigLines::split(old);
  const std::vector<std::string> newLines = ConfigLines::split(after);
  // With old lines a, b, c and new lines a, x, y, c, the prefix is 1, one line is removed and two
  // are added: the preview reads "- b", "+ x", "+ y".
  const ConfigLines::ChangedLines changed = ConfigLines::changedLines(old, after);
  struct Shown {
    const char* sign;
    std::size_t indent;
    std::string text;
  };
  std::vector<Shown> shown;
  const auto add = [&](const std::vector<std::string>& from, std::size_t count, const char* sign) {
    // Both calls start at the same prefix, since the lines before it are equal in both texts. They
    // also share the limit of ten, so ten removed lines leave no room for added ones; blank lines
    // use up no place.
    for (std::size_t i = changed.prefix; i < changed.prefix + count && shown.size() < 10; ++i) {
      // Any Unicode white space counts, so a line of no-break or ideographic spaces shows nothing.
      std::string text = Unicode::trimmed(from[i]);
      if (!text.empty()) {
        // The trimmed text begins with a character that is not white space, so its first
        // occurrence is where the indentation ends. This has to be measured before masking, as the
        // masked text may no longer occur in the line.
        const std::size_t indent = indentWidth(std::string_view(from[i]).substr(0, from[i].find(text)));
        shown.push_back({sign, indent, SecretMask::scrub(text, computer, known, names)});
      }
    }
  };
  add(oldLines, changed.removed, "- ");
  add(newLines, changed.added, "+ ");
  // The lines keep their indentation as the file has it, less what all of them share, so that a
  // new file reads as it is written and a change deep inside one does not start half way across.
  std::size_t shared = std::numeric_limits<std::size_t>::max();
  for (const Shown& line : shown) {
    // If nothing is shown, `shared` keeps its huge starting value, which does no harm because the
    // loop that subtracts it does not run either.
    shared = std::min(shared, line.indent);
  }
  std::vector<std::string> lines;
  lines.reserve(shown.size());
  for (const Shown& line : shown) {
    // `shared` is the smallest indent, so the unsigned subtraction cannot wrap. Indents of 4 and 6
    // come out as 0 and 2 spaces, placed after the sign.
    lines.push_back(line.sign + std::string(line.indent - shared, ' ') + line.text);
  }
  return lines;
}

// The caller cannot tell from the empty result why there is no text; `unreadRefusal` looks at the
// path again to separate a missing file from an unreadable one.
std::optional<std::string> readText(const std::string& path) {
  auto bytes = FileIO::readRegularFile(path);
  if (!bytes || !Unicode::isValidUTF8(*bytes)) {
    return std::nullopt;
  }
  return std::move(*bytes);
}

bool isMissing(const std::string& path) {
  std::error_code error;
  // The overload with an error code reports failure without throwing. A link whose target is gone
  // counts as missing, while a path that may not be looked into does not. `planFile` depends on
  // that difference, as it writes a parked entry into a new file only when this is true.
  return std::filesystem::status(path, error).type() == std::filesystem::file_type::not_found;
}

EditRefusal unreadRefusal(const std::string& path) {
  // A file that exists but is not valid UTF-8 ends up as `unreadFile`, the same as one that could
  // not be opened.
  return {isMissing(path) ? EditRefusal::Kind::missingFile : EditRefusal::Kind::unreadFile, {}, 0};
}

std::string cannotChangeProblem(std::string_view displayLabel, const std::optional<EditRefusal>& refusal) {
  std::string line =
      std::string(displayLabel) + ": torvik can't change its file safely, so it is left alone.";
  if (refusal) {
    line += " " + refusal->sentence();
  }
  return line;
}

std::string unreadSettingsProblem(std::string_view displayLabel) {
  return std::string(displayLabel) +
         ": its settings file has comments or trailing commas, which Claude Code does not read, so it is "
         "left alone.";
}

std::string unreadFieldProblem(std::string_view displayLabel, const ServerSwitch::UnreadField& field) {
  // Picks the article by the field's first letter: "an" before "env", "a" before "hooks". The
  // empty check comes first because `front()` on an empty string is undefined.
  const bool vowel = !field.name.empty() &&
                     std::string_view("aeiouAEIOU").find(field.name.front()) != std::string_view::npos;
  // `expected` is placed straight after "that is not", so it has to bring its own article.
  return std::string(displayLabel) + ": its settings file has " + (vowel ? "an `" : "a `") + field.name +
         "` value that is not " + field.expected + ", which Claude Code does not read, so it is left alone.";
}

// The error from `planFile` carries only the list's name; `problemLine` adds the server and the
// direction asked for.
std::string unreadListProblem(std::string_view displayLabel,
                              std::string_view list,
                              std::string_view server,
                              bool turnOn) {
  return std::string(displayLabel) + ": its " + std::string(list) + " list would not read " +
         std::string(server) + " as " + (turnOn ? "on" : "off") +
         " after this change, so its settings file is left alone.";
}

} // namespace torvik::SwitchPlanner
