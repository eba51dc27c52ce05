/*
 * Asks the yul agent for its server list over HTTP and turns the answer into records. The listener
 * check comes first, and no request is sent when it fails. The body is then parsed into raw
 * entries, with local command lines rewritten to a program and its arguments, and each entry goes
 * through the parser supplied by the services. Failures end in an empty list; a refusal for lack
 * of access is kept apart on its way up, so that the shared access flag can be set from it.
 */
#include "probe/YulSource.h"

#include "platform/Json.h"
#include "platform/MonotonicClock.h"
#include "platform/Paths.h"
#include "platform/URLComponents.h"
#include "platform/Unicode.h"
#include "probe/HTTPExchange.h"
#include "probe/ProbeSession.h"
#include "probe/YulListener.h"
#include "process/PathResolver.h"

#include <filesystem>

namespace torvik::YulSource {

namespace {

using nlohmann::json;

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The pointer leads into `object` and is valid only while that stays alive and unchanged; a
// missing key and a value that is not a string both give null.
const std::string* text(const json& object, const char* key) {
  const auto found = object.find(key);
  return found != object.end() && found->is_string() ? found->get_ptr<const std::string*>() : nullptr;
}

std::optional<DiscoveredEntry> entry(const json& server, const std::string& bun) {
  // Only an explicit boolean true counts as enabled; a missing key or a string such as "true"
  // leaves the server out.
  const auto enabled = server.find("enabled");
  if (enabled == server.end() || !enabled->is_boolean() || !enabled->get<bool>()) {
    return std::nullopt;
  }
  const std::string* name = text(server, "name");
  const std::string* rawPath = text(server, "path");
  if (name == nullptr || name->empty() || rawPath == nullptr) {
    return std::nullopt;
  }
  const std::string path = Unicode::trimmed(*rawPath);
  if (path.empty()) {
    return std::nullopt;
  }
  DiscoveredEntry result;
  result.name = *name;
  if (path.rfind("http://", 0) == 0 || path.rfind("https://", 0) == 0) {
    result.entry["type"] = "http";
    result.entry["url"] = path;
    const std::string* apiKey = text(server, "apiKey");
    const std::string key = apiKey != nullptr ? *apiKey : std::string();
    const std::string* authType = text(server, "authType");
    // Without an "authType", the presence of a key decides between "bearer" and "none". A stated
    // type wins over that, so a key given with any type other than "bearer" is not sent.
    const std::string kind = authType != nullptr ? *authType : (key.empty() ? "none" : "bearer");
    if (kind == "bearer" && !key.empty()) {
      result.entry["headers"] = json{{"Authorization", "Bearer " + key}};
    }
    return result;
  }
  auto launch = stdioLaunch(path, bun);
  if (!launch) {
    return std::nullopt;
  }
  result.entry["type"] = "stdio";
  result.entry["command"] = launch->first;
  result.entry["args"] = launch->second;
  const auto env = server.find("env");
  if (env != server.end() && env->is_object() && !env->empty()) {
    result.entry["env"] = *env;
  }
  return result;
}

// Both fields empty means that no usable answer arrived.
struct Fetched {
  std::optional<int64_t> status;
  std::optional<std::string> body;
};

Fetched fetch(const std::string& url, HTTPClient& http, const MonotonicClock& clock) {
  ProbeSession session(http, clock, {});
  HTTPRequest request;
  request.url = url;
  request.timeout =
      std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::duration<double>(kRequestTimeout));
  // Set before sending, so the request and the reading of the body share one allowance of 1.5 s
  // instead of getting it twice.
  const auto deadline = clock.now() + request.timeout;
  auto sent = session.send(std::move(request));
  if (!sent) {
    return {};
  }
  HTTPStream& stream = *sent.value();
  auto body = HTTPProbe::collect(stream, kBodyLimit, clock, deadline, true);
  if (!body) {
    return {};
  }
  Fetched fetched;
  // A status below 100 is not a valid HTTP status and stays unset, which answer() treats like no
  // answer at all.
  if (stream.response().status >= 100) {
    fetched.status = stream.response().status;
  }
  if (!body.value().empty()) {
    fetched.body = std::move(body).value();
  }
  return fetched;
}

} // namespace

ServerSource source(const std::string& home) {
  return ServerSource{std::string(kLabel),
                      Paths(home).resolveHomeRelative("Library/Application Support/ostrin")};
}

std::vector<std::string> splitCommandLine(std::string_view line) {
  std::vector<std::string> words;
  std::string current;
  // Holds the open quote character, or 0 outside quotes. The other kind of quote is plain text
  // inside, and a quote that is never closed runs to the end of the line.
  char quote = 0;
  for (const char c : line) {
    if (quote != 0) {
      if (c == quote) {
        quote = 0;
      } else {
        current += c;
      }
      continue;
    }
    if (c == '"' || c == '\'') {
      // A quote does not end a word: a"b c"d becomes the single word ab cd.
      quote = c;
    } else if (c == ' ' || c == '\t') {
      // Runs of separators add no empty words, and neither does an empty pair of quotes, so every
      // word returned has at least one character.
      if (!current.empty()) {
        words.push_back(std::move(current));
        current.clear();
      }
    } else {
      current += c;
    }
  }
  if (!current.empty()) {
    words.push_back(std::move(current));
  }
  return words;
}

std::optional<std::pair<std::string, std::vector<std::string>>> stdioLaunch(std::string_view line,
                                                                            const std::string& bun) {
  std::vector<std::string> words = splitCommandLine(line);
  if (words.empty()) {
    return std::nullopt;
  }
  const std::string first = words.front();
  std::vector<std::string> rest(words.begin() + 1, words.end());
  // Puts the given words before the remaining arguments: "./s.ts --port 1" becomes bun with "run",
  // "./s.ts", "--port", "1".
  const auto with = [&rest](std::vector<std::string> front) {
    front.insert(front.end(), rest.begin(), rest.end());
    return front;
  };
  // A slash marks a file path, except after a leading "@", where it belongs to a scoped package
  // name: "@scope/tool" is run as a package. Reading the first character is valid because no word
  // is empty.
  if (first.front() != '@' && first.find('/') != std::string::npos) {
    if (endsWith(first, ".py")) {
      return std::make_pair(std::string("python"), with({first}));
    }
    if (endsWith(first, ".ts") || endsWith(first, ".js") || endsWith(first, ".mjs")) {
      return std::make_pair(bun, with({"run", first}));
    }
    return std::make_pair(first, rest);
  }
  return std::make_pair(bun, with({"x", "-y", first}));
}

std::vector<DiscoveredEntry> entries(std::string_view body, const std::string& bun) {
  const auto parsed = Json::parseObject(body);
  if (!parsed) {
    return {};
  }
  const auto servers = parsed->find("servers");
  if (servers == parsed->end() || !servers->is_array()) {
    return {};
  }
  // One element that is not an object voids the whole list, so this is checked before anything is
  // collected. An object that merely lacks a usable name or path is skipped on its own further
  // down.
  for (const json& server : *servers) {
    if (!server.is_object()) {
      return {};
    }
  }
  std::vector<DiscoveredEntry> found;
  for (const json& server : *servers) {
    if (auto one = entry(server, bun)) {
      found.push_back(std::move(*one));
    }
  }
  return found;
}

std::string defaultBun(const PathResolver& resolver) {
  const std::string found = resolver.resolveCommand("bun", {});
  // The result counts only if it is a path to an executable file; a bare name means falling
  // through to the usual install folders.
  if (found.find('/') != std::string::npos && resolver.isExecutableFile(found)) {
    return found;
  }
  std::vector<std::string> candidates;
  const TextMap environment = resolver.fallbackEnvironment();
  if (const auto install = environment.find("BUN_INSTALL");
      install != environment.end() && !install->second.empty()) {
    candidates.push_back((std::filesystem::path(install->second) / "bin/bun").string());
  }
  candidates.push_back((std::filesystem::path(resolver.home()) / ".bun/bin/bun").string());
  for (const auto& candidate : candidates) {
    if (resolver.isExecutableFile(candidate)) {
      return candidate;
    }
  }
  // The last resort is the bare name, so the entries are still built and a missing program only
  // shows when one is started.
  return "bun";
}

// Nothing and an empty list mean different things here: nothing stands for a refusal, while an
// empty list covers no answer, other statuses and a missing body.
std::optional<std::vector<ServerConfig>> answer(std::optional<int64_t> statusCode,
                                                const std::optional<std::string>& data,
                                                const std::string& bun,
                                                const Services& services) {
  if (!statusCode) {
    return std::vector<ServerConfig>();
  }
  if (*statusCode == 401 || *statusCode == 403) {
    return std::nullopt;
  }
  std::vector<ServerConfig> records;
  // The parser is a std::function that may be empty, and calling an empty one would throw.
  if (*statusCode != 200 || !data || !services.parseEntry) {
    return records;
  }
  const ServerSource from = source(services.resolver.home());
  for (const DiscoveredEntry& raw : entries(*data, bun)) {
    if (auto record = services.parseEntry(raw.name, raw.entry, from, std::nullopt, std::string(kIDPrefix),
                                          std::nullopt)) {
      records.push_back(std::move(*record));
    }
  }
  return records;
}

std::vector<ServerConfig> discover(const std::string& endpointURL,
                                   const std::function<bool()>& listenerIsYul,
                                   const Services& services) {
  if (!listenerIsYul()) {
    // Clears a refusal left by an earlier answer, since the current listener is not yul.
    services.access.set(false);
    return {};
  }
  const Fetched fetched = fetch(endpointURL, services.http, services.clock);
  auto records = answer(fetched.status, fetched.body, defaultBun(services.resolver), services);
  // Only a refusal sets the flag; any other outcome, a failed request included, clears it.
  services.access.set(!records.has_value());
  return records ? std::move(*records) : std::vector<ServerConfig>();
}

std::vector<ServerConfig> discover(const std::string& endpointURL, const Services& services) {
  const auto parts = URLComponents::parse(endpointURL);
  const auto port = parts ? parts->portNumber() : std::nullopt;
  // The check must cover the port the request will go to; the default port is used when the URL
  // yields none.
  const int listenerPort = port ? static_cast<int>(*port) : kPort;
  return discover(
      endpointURL, [listenerPort] { return YulListener::isYul(listenerPort); }, services);
}

} // namespace torvik::YulSource
