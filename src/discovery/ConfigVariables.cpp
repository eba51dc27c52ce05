/*
 * Replaces the ${...} variables in a server's launch fields by their values. expand hands each
 * field to expandText, which scans the text once and asks value about every closed ${...} it
 * meets. What value cannot answer goes back into the text as written and onto a list, from which
 * reason builds a sentence for the user. Nothing is kept between calls: results depend on the
 * arguments and the home folder that `paths` gives.
 */
#include "discovery/ConfigVariables.h"

#include "platform/Text.h"
#include "platform/Unicode.h"

#include <algorithm>

namespace torvik::ConfigVariables {

namespace {

// substr cuts its count to what is there, so a text shorter than the prefix compares unequal
// instead of reading past its end.
bool startsWith(std::string_view text, std::string_view prefix) {
  return text.substr(0, prefix.size()) == prefix;
}

// The project folder with "~" expanded; nothing without one.
std::optional<std::string> projectFolder(const std::optional<std::string>& projectPath, const Paths& paths) {
  if (!projectPath) {
    return std::nullopt;
  }
  std::string folder = paths.expandTilde(*projectPath);
  // An empty folder counts as no project; otherwise "${workspaceFolder}/x" would turn into "/x", a
  // path at the root.
  if (folder.empty()) {
    return std::nullopt;
  }
  return folder;
}

// A null result means the variable is not set, which callers must tell apart from one set to an
// empty text. The pointer refers into `environment`.
const std::string* lookup(const TextMap& environment, std::string_view name) {
  const auto it = environment.find(std::string(name));
  return it == environment.end() ? nullptr : &it->second;
}

// The fixed names are tested before the environment, so a variable that happens to be called
// "userHome" cannot replace them. nullopt means unresolved and gets reported; an empty string is a
// valid value and does not.
std::optional<std::string> value(std::string_view name,
                                 const TextMap& environment,
                                 const std::optional<std::string>& projectPath,
                                 const Paths& paths) {
  if (name == "workspaceFolder" || name == "workspaceRoot") {
    return projectFolder(projectPath, paths);
  }
  if (name == "workspaceFolderBasename") {
    const std::optional<std::string> folder = projectFolder(projectPath, paths);
    return folder ? std::optional<std::string>(Text::lastPathComponent(*folder)) : std::nullopt;
  }
  if (name == "userHome") {
    return paths.home().string();
  }
  if (name == "pathSeparator" || name == "/") {
    return "/";
  }
  if (startsWith(name, "env:")) {
    // Everything after the four characters of "env:" is the name, with neither the name check nor
    // the ":-" split applied: "env:A:-b" looks up "A:-b".
    const std::string* found = lookup(environment, name.substr(4));
    return found ? std::optional<std::string>(*found) : std::nullopt;
  }
  const auto fallback = name.find(":-");
  if (fallback == std::string_view::npos) {
    // A prefix not handled above, as in "input:token", is left unresolved without a look into the
    // environment.
    if (name.find(':') != std::string_view::npos || !isVariableName(name)) {
      return std::nullopt;
    }
    const std::string* found = lookup(environment, name);
    return found ? std::optional<std::string>(*found) : std::nullopt;
  }
  const std::string_view variable = name.substr(0, fallback);
  if (!isVariableName(variable)) {
    return std::nullopt;
  }
  // With a default, a variable set to an empty text counts as unset, unlike in the plain form:
  // with PORT="", "${PORT}" gives "" but "${PORT:-80}" gives "80".
  if (const std::string* found = lookup(environment, variable); found && !found->empty()) {
    return *found;
  }
  // For "PORT:-8080" the split is at 4, so the default starts at 6. "PORT:-" yields an empty text
  // that still counts as resolved.
  return std::string(name.substr(fallback + 2));
}

void appendDistinct(std::vector<std::string>& list, const std::vector<std::string>& more) {
  for (const std::string& item : more) {
    if (std::find(list.begin(), list.end(), item) == list.end()) {
      list.push_back(item);
    }
  }
}

} // namespace

bool isVariableName(std::string_view name) {
  if (name.empty()) {
    return false;
  }
  const auto boundaries = Unicode::graphemeBoundaries(name);
  // Neighbouring boundaries enclose one character, so there is one step fewer than there are
  // boundaries.
  for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
    const std::string_view character = name.substr(boundaries[i], boundaries[i + 1] - boundaries[i]);
    // One code point takes at most four bytes in UTF-8, so this is enough to get the first one
    // without decoding a long cluster.
    const auto scalars = Unicode::codePoints(character.substr(0, std::min<std::size_t>(4, character.size())));
    if (scalars.empty()) {
      return false;
    }
    // A character is judged by its first scalar, as the platform's character properties do.
    const char32_t first = scalars.front();
    const bool letter = Unicode::isAlphabetic(first);
    const bool number = Unicode::hasNumericType(first);
    // Numbers are accepted from the second character on: "A1" passes and "1A" does not.
    if (!(first == U'_' || letter || (i > 0 && number))) {
      return false;
    }
  }
  return true;
}

std::string expandText(const std::string& text,
                       const TextMap& environment,
                       const std::optional<std::string>& projectPath,
                       const Paths& paths,
                       std::vector<std::string>& missing) {
  if (text.find("${") == std::string::npos) {
    return text;
  }
  std::string out;
  out.reserve(text.size());
  std::size_t position = 0;
  while (true) {
    const std::size_t open = text.find("${", position);
    if (open == std::string::npos) {
      break;
    }
    out.append(text, position, open - position);
    // The first "}" ends the name, whatever stands before it. In "a${X}b", open is 1 and close is
    // 4, so the name is the one character at 3 and scanning resumes at 5.
    const std::size_t close = text.find('}', open + 2);
    if (close == std::string::npos) {
      // An unclosed variable is copied literally and not reported.
      position = open;
      break;
    }
    const std::string_view name(text.data() + open + 2, close - open - 2);
    if (const std::optional<std::string> found = value(name, environment, projectPath, paths)) {
      out += *found;
    } else {
      const std::string variable = text.substr(open, close - open + 1);
      out += variable;
      missing.push_back(variable);
    }
    // Scanning goes on in the input, not in `out`, so a "${" inside an inserted value is not
    // expanded again and cannot cause an endless loop.
    position = close + 1;
  }
  out.append(text, position, std::string::npos);
  return out;
}

// The result is filled field by field, so a field added to ServerConfig has to be copied here too
// or it stays at its default. Fields outside the launch data, and headersHelper, are copied
// without expansion.
Expanded expand(const ServerConfig& config, const TextMap& environment, const Paths& paths) {
  Expanded result;
  std::vector<std::string> missing;
  const auto& project = config.projectPath;
  ServerConfig& out = result.config;
  out.id = config.id;
  out.name = config.name;
  out.source = config.source;
  out.projectPath = config.projectPath;
  out.transport = config.transport;
  out.transportInferred = config.transportInferred;
  out.builtin = config.builtin;
  out.headersHelper = config.headersHelper;
  if (config.command) {
    out.command = expandText(*config.command, environment, project, paths, missing);
  }
  for (const std::string& argument : config.args) {
    out.args.push_back(expandText(argument, environment, project, paths, missing));
  }
  if (config.url) {
    out.url = expandText(*config.url, environment, project, paths, missing);
  }
  // Only the values of headers and environment entries are expanded; their names are taken as they
  // are.
  for (const auto& [name, headerValue] : config.headers) {
    out.headers.emplace(name, expandText(headerValue, environment, project, paths, missing));
  }
  // An unresolved variable in an environment value never prevents the probe: the agent may
  // fill it in from its own environment, and the server may not even read it.
  for (const auto& [name, envValue] : config.env) {
    std::vector<std::string> ignored;
    out.env.emplace(name, expandText(envValue, environment, project, paths, ignored));
  }
  // `missing` follows the order of the calls above (command, arguments, URL, headers) and may name
  // a variable repeatedly; this keeps the first of each.
  appendDistinct(result.unresolved, missing);
  return result;
}

// One sentence covers the whole list, so the order of the tests decides: a single "${input:"
// variable selects the first ending even when others are merely unset.
std::string reason(const std::vector<std::string>& unresolved) {
  std::string text = "Uses ";
  for (std::size_t i = 0; i < unresolved.size(); ++i) {
    text += (i == 0 ? "" : ", ") + unresolved[i];
  }
  const auto any = [&](auto test) { return std::any_of(unresolved.begin(), unresolved.end(), test); };
  if (any([](const std::string& v) { return startsWith(v, "${input:"); })) {
    return text + ": your agent asks you for it when it starts the server, so torvik does not check it";
  }
  if (any([](const std::string& v) {
        // The prefix has no closing brace, so it matches "${workspaceFolderBasename}" as well as
        // "${workspaceFolder}".
        return startsWith(v, "${workspaceFolder") || v == "${workspaceRoot}";
      })) {
    return text + ": filled in only inside an open project, so torvik does not check it";
  }
  return text +
         ", which is not set where torvik runs, so it was not checked. Your agent fills it in from its "
         "own environment";
}

} // namespace torvik::ConfigVariables
