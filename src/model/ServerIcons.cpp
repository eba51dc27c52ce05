/*
 * Resolves a server's name and launch targets to an icon, asking the user's folder on each call
 * before the memoized search of the built-in tables. The search normalizes the names of its index
 * and the name asked for with the same function, so spelling variants meet on one key. Two mutexes
 * guard separate state, one the result cache, the other the folder, its index and the time of its
 * last read, and neither is taken while the other is held. The search runs without a lock, since
 * it works on its arguments and static tables.
 */
#include "model/ServerIcons.h"

#include "platform/Text.h"
#include "platform/URLComponents.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <set>
#include <system_error>

namespace torvik {

namespace {

constexpr char kUnitSeparator = '\x1f';

// The size test comes first because the subtraction is unsigned and would wrap around for a text
// shorter than the suffix.
bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

bool separatesWords(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

/// The words of every target, split on white space and line breaks, with quotes taken off both
/// ends of each.
std::vector<std::string> commandWords(const std::vector<std::string>& targets) {
  std::vector<std::string> words;
  for (const std::string& target : targets) {
    std::size_t at = 0;
    while (at < target.size()) {
      while (at < target.size() && separatesWords(target[at])) {
        ++at;
      }
      std::size_t end = at;
      while (end < target.size() && !separatesWords(target[end])) {
        ++end;
      }
      // An empty range is left only when the target ends in white space, so no word is added for
      // it.
      if (end > at) {
        std::string_view word(target.data() + at, end - at);
        while (!word.empty() && (word.front() == '"' || word.front() == '\'')) {
          word.remove_prefix(1);
        }
        while (!word.empty() && (word.back() == '"' || word.back() == '\'')) {
          word.remove_suffix(1);
        }
        words.emplace_back(word);
      }
      at = end;
    }
  }
  return words;
}

std::vector<std::string> urlHosts(const std::vector<std::string>& targets) {
  std::vector<std::string> hosts;
  for (const std::string& target : targets) {
    const std::string_view trimmed = Text::trimSpacesAndTabs(target);
    if (!trimmed.starts_with("http://") && !trimmed.starts_with("https://")) {
      continue;
    }
    const auto url = URLComponents::parse(trimmed);
    // Hosts are compared in lower case later, so they are folded here. A target that does not
    // parse or has no host adds nothing.
    if (url && url->host && !url->host->empty()) {
      hosts.push_back(Unicode::lowercased(*url->host));
    }
  }
  return hosts;
}

// Relies on emplace leaving an existing key alone: when two table entries share a name, the
// earlier one keeps it.
template <class Map> void addFirst(Map& map, std::string key, const ServerIcon& icon) {
  map.emplace(std::move(key), icon);
}

} // namespace

std::string ServerIcons::normalize(std::string_view name) {
  std::string result = Unicode::lowercased(name);
  std::replace(result.begin(), result.end(), '_', '-');
  std::replace(result.begin(), result.end(), ' ', '-');
  // The longest suffix is tried first and the loop stops at the first match. "github-mcp-server"
  // therefore becomes "github"; with "-server" tried first it would stay "github-mcp". A name that
  // is nothing but the suffix is kept, so the result is not emptied.
  for (const std::string_view suffix : {"-mcp-server", "-mcp", "-server"}) {
    if (endsWith(result, suffix)) {
      if (result.size() > suffix.size()) {
        result.erase(result.size() - suffix.size());
      }
      break;
    }
  }
  // Works on what the suffix step left, and again removes one prefix at most: "mcp-server-git"
  // becomes "server-git", not "git".
  for (const std::string_view prefix : {"mcp-", "server-"}) {
    if (result.starts_with(prefix)) {
      if (result.size() > prefix.size()) {
        result.erase(0, prefix.size());
      }
      break;
    }
  }
  return result;
}

// Applied to icon file names and to server names alike, so both sides of the comparison drop the
// same characters: "My_DB MCP" and "my-db" both give "mydb". A name without letters or digits
// gives an empty key.
std::string ServerIcons::userKey(std::string_view name) {
  std::string key;
  for (const char32_t c : Unicode::codePoints(normalize(name))) {
    if (Unicode::isLetter(c) || Unicode::isNumber(c)) {
      key += Unicode::encode(c);
    }
  }
  return key;
}

ServerIcon ServerIcons::lookUp(std::string_view name, const std::vector<std::string>& targets) {
  // Built once, on the first call, and thread-safe as a function-local static. One map holds the
  // listed names as they are, the other their normalized forms.
  static const auto indexes = [] {
    std::pair<std::map<std::string, ServerIcon>, std::map<std::string, ServerIcon>> built;
    for (const Entry& entry : table()) {
      for (const std::string& listed : entry.names) {
        addFirst(built.first, listed, entry.icon);
        addFirst(built.second, normalize(listed), entry.icon);
      }
    }
    return built;
  }();
  const auto& [byName, byNormalizedName] = indexes;

  // The exact name is tried before the normalized one, so an entry listed with a prefix or suffix
  // can win over another entry that normalizes to the same key.
  if (const auto found = byName.find(Unicode::lowercased(name)); found != byName.end()) {
    return found->second;
  }
  const std::string normalized = normalize(name);
  if (const auto found = byNormalizedName.find(normalized); found != byNormalizedName.end()) {
    return found->second;
  }

  const std::vector<std::string> words = commandWords(targets);
  for (const Entry& entry : table()) {
    for (const std::string& package : entry.packages) {
      for (const std::string& word : words) {
        // A version or tag may follow the package after "@".
        if (word == package ||
            (word.starts_with(package) && word.size() > package.size() && word[package.size()] == '@')) {
          return entry.icon;
        }
      }
    }
  }

  const std::vector<std::string> hosts = urlHosts(targets);
  for (const Entry& entry : table()) {
    for (const std::string& host : entry.hosts) {
      for (const std::string& found : hosts) {
        // The added dot limits suffix matches to whole labels: "api.example.com" matches
        // "example.com", "notexample.com" does not.
        if (found == host || endsWith(found, "." + host)) {
          return entry.icon;
        }
      }
    }
  }

  std::set<std::string, std::less<>> nameWords;
  std::size_t at = 0;
  while (at <= normalized.size()) {
    // Without a further dash, find returns npos and min turns it into the end of the text. The
    // last word is then taken and the next start lies past the end, which stops the loop.
    const std::size_t dash = std::min(normalized.find('-', at), normalized.size());
    if (dash > at) {
      nameWords.insert(normalized.substr(at, dash - at));
    }
    at = dash + 1;
  }
  // The order of the keywords decides, not the order of the words in the name.
  for (const auto& [word, icon] : keywords()) {
    if (nameWords.contains(word)) {
      return icon;
    }
  }
  return ServerIcon::fallback();
}

ServerIcons::ServerIcons(std::function<Clock::time_point()> now) : m_now(std::move(now)) {}

ServerIcon ServerIcons::icon(const ServerGroup& group) {
  std::vector<std::string> targets;
  targets.reserve(group.sources.size());
  for (const GroupSource& source : group.sources) {
    targets.push_back(source.target);
  }
  return icon(group.name, targets);
}

ServerIcon ServerIcons::icon(std::string_view name, const std::vector<std::string>& targets) {
  // User icons are never cached, so a dropped file is used at the next folder read.
  if (auto own = userIcon(name, m_now())) {
    return *own;
  }
  std::string key(name);
  for (const std::string& target : targets) {
    // The separator keeps the parts of the key apart: name "ab" with target "c" would otherwise
    // share an entry with name "a" and target "bc".
    key += kUnitSeparator;
    key += target;
  }
  {
    std::lock_guard lock(m_cacheMutex);
    if (const auto found = m_cache.find(key); found != m_cache.end()) {
      return found->second;
    }
  }
  // The search is done between the two locks, so a slow lookup does not block other threads. Two
  // threads may compute the same key at once; both get the same icon, so it does not matter which
  // one is stored last.
  ServerIcon result = lookUp(name, targets);
  std::lock_guard lock(m_cacheMutex);
  // The whole cache is dropped rather than single entries; each entry can be computed again from
  // its key's parts.
  if (m_cache.size() > kMaxCacheEntries) {
    m_cache.clear();
  }
  m_cache.insert_or_assign(std::move(key), result);
  return result;
}

std::optional<ServerIcon> ServerIcons::userIcon(std::string_view name, Clock::time_point now) {
  std::lock_guard lock(m_userMutex);
  if (!m_userFolder) {
    return std::nullopt;
  }
  // The last test covers a time before the last read, which would otherwise delay the next read
  // until the clock had caught up.
  if (!m_userRead || now > *m_userRead + kUserFolderReadInterval || now < *m_userRead) {
    std::vector<std::string> names;
    std::error_code error;
    for (std::filesystem::directory_iterator it(*m_userFolder, error), end; !error && it != end;
         it.increment(error)) {
      names.push_back(it->path().filename().string());
    }
    // Directory order is unspecified, so sorting makes the choice between files with the same key
    // repeatable. The order is by bytes: "GitHub.png" comes before "github.svg" and wins.
    std::sort(names.begin(), names.end());
    std::map<std::string, std::string> index;
    for (const std::string& file : names) {
      const std::size_t dot = file.rfind('.');
      if (dot == std::string::npos) {
        continue;
      }
      const std::string extension = Unicode::lowercased(std::string_view(file).substr(dot + 1));
      if (extension != "svg" && extension != "pdf" && extension != "png") {
        continue;
      }
      std::string key = userKey(std::string_view(file).substr(0, dot));
      // A file such as ".png" has nothing before its dot and so no key to be found by.
      if (!key.empty()) {
        index.emplace(std::move(key), (*m_userFolder / file).string()); // the first in order wins
      }
    }
    m_userIndex = std::move(index);
    // Set even when the folder could not be read, so a failing folder is also tried again only
    // after the interval.
    m_userRead = now;
  }
  if (const auto found = m_userIndex.find(userKey(name)); found != m_userIndex.end()) {
    return ServerIcon::file(found->second);
  }
  return std::nullopt;
}

void ServerIcons::setUserDirectory(std::optional<std::filesystem::path> folder) {
  std::lock_guard lock(m_userMutex);
  m_userFolder = std::move(folder);
  m_userIndex.clear();
  // Clearing the time forces a read at the next lookup, even within the interval. The result cache
  // can stay, since it holds table results only.
  m_userRead.reset();
}

} // namespace torvik
