/*
 * Names, locates and reads the store of parked entries, and decides whether a store belongs to a
 * given config file. Reading keeps an entry when its raw text is there and treats its place and
 * lines as extras that may be missing. Ownership is checked by the recorded path first and then by
 * the path below the home folder. The lookup of raw texts chains the two steps, reading and then
 * the ownership check, and gives an empty map when either fails.
 */
#include "discovery/ParkedStore.h"

#include "platform/FileIO.h"
#include "platform/Json.h"
#include "platform/Paths.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <cerrno>
#include <sys/stat.h>

namespace torvik::ParkedStore {

namespace {

using nlohmann::json;

// A field of another type counts as absent, so a damaged optional field costs that field and
// raises no error.
std::optional<std::string> optionalText(const json& object, const char* key) {
  const auto it = object.find(key);
  return it != object.end() && it->is_string() ? std::optional<std::string>(it->get<std::string>())
                                               : std::nullopt;
}

/// The entry's lines, when both halves are there as texts.
std::optional<Lines> lines(const json& member) {
  std::optional<std::string> lead = optionalText(member, "lead");
  std::optional<std::string> trail = optionalText(member, "trail");
  if (!lead || !trail) {
    return std::nullopt;
  }
  std::optional<Gap> gap;
  // A gap that is missing or no object leaves the rest of the lines usable; one that is an object
  // must have its text.
  if (const auto stored = member.find("gap"); stored != member.end() && stored->is_object()) {
    std::optional<std::string> text = optionalText(*stored, "text");
    if (!text) {
      return std::nullopt; // half a record: the entry goes back without it
    }
    gap = Gap{std::move(*text), optionalText(*stored, "after"), optionalText(*stored, "before")};
  }
  Lines lines{std::move(*lead), std::move(*trail), std::move(gap)};
  // An absent value compares unequal to both texts, so a line break other than these two is left
  // unset.
  if (std::optional<std::string> lineBreak = optionalText(member, "lineBreak");
      lineBreak == "\n" || lineBreak == "\r\n") {
    lines.lineBreak = std::move(lineBreak);
  }
  // Only spaces and tabs may form the level; an empty text passes too, since the search finds
  // nothing in it.
  if (std::optional<std::string> level = optionalText(member, "level");
      level && level->find_first_not_of(" \t") == std::string::npos) {
    lines.level = std::move(level);
  }
  // The comma fields are read only for lines without a gap, so an entry that has one leaves here
  // with them at their defaults.
  if (lines.gap) {
    return lines;
  }
  lines.toComma = optionalText(member, "toComma");
  lines.previousToComma = optionalText(member, "previousToComma").value_or("");
  // Stores written before what stands before a comma was kept hold a trailing comma, written
  // right after the value, at the start of the trail; no trail past a comma starts with another.
  if (!lines.toComma && lines.trail.starts_with(',')) {
    // A trail of ", // note" becomes an empty toComma and the trail " // note". The empty text
    // says that a comma follows directly, which differs from no toComma at all.
    lines.toComma = "";
    lines.trail.erase(0, 1);
  }
  return lines;
}

bool endsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

} // namespace

std::string fileName(std::string_view agent) {
  const std::string lower = Unicode::lowercased(agent);
  const auto boundaries = Unicode::graphemeBoundaries(lower);
  std::string name;
  name.reserve(lower.size() + 5);
  // Neighbouring boundaries enclose one character, so "VS Code" gives "vs-code.json". With fewer
  // than two boundaries the loop does not run and the name is just ".json".
  for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
    const std::string_view character(lower.data() + boundaries[i], boundaries[i + 1] - boundaries[i]);
    // A character is judged by its first scalar; every other character becomes one hyphen.
    const auto scalars = Unicode::codePoints(character.substr(0, std::min<std::size_t>(4, character.size())));
    const bool keep = !scalars.empty() &&
                      (Unicode::isAlphabetic(scalars.front()) || Unicode::hasNumericType(scalars.front()));
    if (keep) {
      // The whole character is copied, so marks that combine with a kept letter stay with it.
      name.append(character);
    } else {
      name.push_back('-');
    }
  }
  return name + ".json";
}

std::filesystem::path storePath(std::string_view agent, const std::filesystem::path& directory) {
  return directory / fileName(agent);
}

ReadResult read(std::string_view agent, const std::filesystem::path& directory) {
  const std::filesystem::path path = storePath(agent, directory);
  struct stat info {};
  // Followed through links: a store linked elsewhere and not made there yet is no store yet.
  if (::stat(path.c_str(), &info) != 0) {
    // ENOTDIR means that a parent in the path is no folder, so the store cannot exist there
    // either. Other failures, such as a denied permission, must not pass for an empty store.
    if (errno == ENOENT || errno == ENOTDIR) {
      return Contents{}; // no store yet: not an error
    }
    return Unexpected(StoreError::unreadable());
  }
  const auto bytes = FileIO::readRegularFile(path);
  if (!bytes) {
    return Unexpected(StoreError::unreadable());
  }
  const std::optional<json> root = Json::parse(*bytes);
  if (!root || !root->is_object()) {
    return Unexpected(StoreError::unreadable());
  }
  Contents contents;
  contents.file = optionalText(*root, "file").value_or("");
  contents.fileInHome = optionalText(*root, "fileInHome");
  const auto servers = root->find("servers");
  if (servers != root->end() && servers->is_object()) {
    for (const auto& [name, member] : servers->items()) {
      if (!member.is_object()) {
        continue;
      }
      std::optional<std::string> raw = optionalText(member, "raw");
      if (!raw) {
        continue; // malformed members are skipped and dropped by the next save
      }
      // Lines that cannot be read leave the entry in place with its raw text and its place.
      contents.servers.emplace(
          name, Entry{std::move(*raw), Place{optionalText(member, "after"), optionalText(member, "before")},
                      lines(member)});
    }
  }
  return contents;
}

std::optional<std::filesystem::path> homeOf(const std::filesystem::path& directory) {
  const std::filesystem::path folder = directory.lexically_normal();
  // The parked folder is four levels below the home: .local/share/torvik/parked.
  std::filesystem::path home = folder;
  for (int level = 0; level < 4; ++level) {
    home = home.parent_path();
  }
  // Four parents up from "/home/u/.local/share/torvik/parked" is "/home/u". Building the parked
  // folder again from that result and comparing proves that the folder names fit, not merely the
  // depth.
  if (home.empty() || Paths(home).parkedDir().lexically_normal() != folder) {
    return std::nullopt;
  }
  return home;
}

std::optional<std::string> pathInHome(std::string_view configPath, const std::filesystem::path& directory) {
  const std::optional<std::filesystem::path> home = homeOf(directory);
  if (!home) {
    return std::nullopt;
  }
  const std::filesystem::path relative =
      std::filesystem::path(configPath).lexically_normal().lexically_relative(*home);
  // The comparison is by text alone and touches no disk. An empty result means no relative path
  // exists, "." is the home itself, and a leading ".." lies outside it; "/home/u/.cursor/mcp.json"
  // gives ".cursor/mcp.json".
  if (relative.empty() || relative == "." || *relative.begin() == "..") {
    return std::nullopt;
  }
  return relative.string();
}

bool recordsFile(const Contents& contents,
                 std::string_view configPath,
                 const std::filesystem::path& directory) {
  if (contents.file == configPath) {
    return true;
  }
  const std::optional<std::string> inHome = pathInHome(configPath, directory);
  if (!inHome) {
    return false;
  }
  // A recorded relative path settles the matter; the looser test by ending is only for stores
  // without one.
  if (contents.fileInHome) {
    return *contents.fileInHome == *inHome;
  }
  // The slash in front makes the match start at a whole folder name: "/x/my.cursor/mcp.json" does
  // not match ".cursor/mcp.json".
  return endsWith(contents.file, "/" + *inHome);
}

std::map<std::string, std::string>
entries(std::string_view agent, std::string_view configPath, const std::filesystem::path& directory) {
  const ReadResult contents = read(agent, directory);
  std::map<std::string, std::string> raw;
  if (!contents || !recordsFile(*contents, configPath, directory)) {
    return raw;
  }
  for (const auto& [name, entry] : contents->servers) {
    raw.emplace(name, entry.raw);
  }
  return raw;
}

} // namespace torvik::ParkedStore
