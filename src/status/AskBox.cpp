#include "status/AskBox.h"

#include "masking/VisibleText.h"
#include "platform/FileIO.h"
#include "platform/Json.h"
#include "platform/UUID.h"
#include "platform/Unicode.h"
#include "platform/UniqueFd.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <system_error>
#include <unistd.h>
#include <utility>

namespace torvik::AskBox {

namespace {

constexpr std::string_view kSuffix = ".json";

constexpr std::array<std::string_view, 7> kRequestKeys{"id",     "server", "tool", "action",
                                                       "reason", "agent",  "asked"};

bool endsWith(std::string_view text, std::string_view suffix) {
  return text.size() >= suffix.size() && text.substr(text.size() - suffix.size()) == suffix;
}

// The names in the folder, or nothing when it cannot be listed.
std::optional<std::vector<std::string>> listNames(const std::filesystem::path& folder) {
  std::error_code error;
  std::filesystem::directory_iterator it(folder, error);
  if (error) {
    return std::nullopt;
  }
  std::vector<std::string> names;
  for (; it != std::filesystem::directory_iterator(); it.increment(error)) {
    if (error) {
      break;
    }
    names.push_back(it->path().filename().string());
  }
  return names;
}

// Reads the opened file whole, giving up one byte past the limit.
std::optional<std::string> readLimited(int fd, std::size_t limit) {
  std::string content;
  std::array<char, 1024> buffer{};
  while (content.size() <= limit) {
    const std::size_t want = std::min(buffer.size(), limit + 1 - content.size());
    const ssize_t got = ::read(fd, buffer.data(), want);
    if (got < 0) {
      if (errno == EINTR) {
        continue;
      }
      return std::nullopt;
    }
    if (got == 0) {
      return content;
    }
    content.append(buffer.data(), static_cast<std::size_t>(got));
  }
  return std::nullopt;
}

// True when the text holds a control character or a line or paragraph separator (Cc, Zl, Zp):
// names are shown on one line in notifications, the panel and the status file.
bool holdsBreaks(std::string_view text) {
  return VisibleText::holdsControl(text);
}

// Why the reader would refuse the request, or nothing when it would take it.
std::optional<Refusal> refusalOf(const AgentAsk& ask) {
  const std::size_t serverLength = Unicode::graphemeCount(ask.server);
  if (serverLength > kMaxServerCharacters) {
    return Refusal::serverTooLong;
  }
  if (ask.tool && Unicode::graphemeCount(*ask.tool) > kMaxToolCharacters) {
    return Refusal::toolTooLong;
  }
  if (serverLength == 0 || ask.reason.empty() ||
      ask.reason != AgentAsk::oneLine(ask.reason, kMaxReasonCharacters) ||
      ask.tool.has_value() != AgentAsk::needsTool(ask.action) ||
      Unicode::graphemeCount(ask.agent) > kMaxAgentCharacters || holdsBreaks(ask.server) ||
      (ask.tool && holdsBreaks(*ask.tool)) || holdsBreaks(ask.agent)) {
    return Refusal::notAcceptable;
  }
  return std::nullopt;
}

bool acceptable(const AgentAsk& ask) {
  return !refusalOf(ask).has_value();
}

double secondsBetween(Date from, Date to) {
  return std::chrono::duration<double>(to - from).count();
}

} // namespace

bool isUUID(std::string_view text) {
  return UUID::isValid(text);
}

bool isRequestFileName(std::string_view name) {
  return endsWith(name, kSuffix) && isUUID(name.substr(0, name.size() - kSuffix.size()));
}

std::string encode(const AgentAsk& ask) {
  const std::string compact = Json::dump(ask.toJson());
  // Request files escape "/" as "\/". In compact JSON a slash can only stand inside a string,
  // and no byte of a multi-byte UTF-8 sequence is a slash, so a plain replacement is exact.
  std::string escaped;
  escaped.reserve(compact.size() + 8);
  for (const char c : compact) {
    if (c == '/') {
      escaped += "\\/";
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::optional<AgentAsk> readOne(const std::filesystem::path& file) {
  return readOne(file, ::geteuid());
}

namespace {

/// A request read strictly, with when its file was written.
struct ReadRequest {
  AgentAsk ask;
  std::pair<int64_t, int64_t> written; ///< the file's modification time: seconds, nanoseconds
};

std::optional<ReadRequest> readRequest(const std::filesystem::path& file, uid_t owner) {
  // Open first and judge the opened file, so that nothing can be swapped in between the checks
  // and the read: a symbolic link fails to open, and a FIFO opens without blocking and is then
  // refused by its type.
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | O_NOCTTY));
  if (fd.get() < 0) {
    return std::nullopt;
  }
  struct stat info {};
  if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_uid != owner ||
      (info.st_mode & 077) != 0 || info.st_size < 0 ||
      static_cast<std::size_t>(info.st_size) > kMaxFileBytes) {
    return std::nullopt;
  }
  const auto content = readLimited(fd.get(), kMaxFileBytes);
  if (!content) {
    return std::nullopt;
  }
  const auto object = Json::parseObject(*content);
  if (!object) {
    return std::nullopt;
  }
  // Decoding alone ignores unknown keys; a request file may hold only its own.
  for (const auto& item : object->items()) {
    if (std::find(kRequestKeys.begin(), kRequestKeys.end(), item.key()) == kRequestKeys.end()) {
      return std::nullopt;
    }
  }
  auto decoded = AgentAsk::fromJson(*object);
  if (!decoded || !acceptable(*decoded)) {
    return std::nullopt;
  }
  return ReadRequest{std::move(decoded).value(), {info.st_mtim.tv_sec, info.st_mtim.tv_nsec}};
}

} // namespace

std::optional<AgentAsk> readOne(const std::filesystem::path& file, uid_t owner) {
  auto request = readRequest(file, owner);
  if (!request) {
    return std::nullopt;
  }
  return std::move(request->ask);
}

Contents read(const std::filesystem::path& folder, Date now) {
  return read(folder, now, ::geteuid());
}

Contents read(const std::filesystem::path& folder, Date now, uid_t owner) {
  Contents contents;
  auto names = listNames(folder);
  if (!names) {
    return contents;
  }
  std::sort(names->begin(), names->end());
  std::vector<std::pair<FoundAsk, std::pair<int64_t, int64_t>>> waiting;
  for (const std::string& name : *names) {
    if (name.starts_with('.')) {
      continue;
    }
    if (!isRequestFileName(name)) {
      contents.rejected.push_back(name);
      continue;
    }
    auto request = readRequest(folder / name, owner);
    if (!request ||
        Unicode::lowercased(request->ask.id) + std::string(kSuffix) != Unicode::lowercased(name)) {
      contents.rejected.push_back(name);
      continue;
    }
    const AgentAsk& ask = request->ask;
    if (secondsBetween(ask.asked, now) > static_cast<double>(kExpirySeconds)) {
      contents.expired.push_back({std::move(request->ask), name});
    } else if (secondsBetween(now, ask.asked) > static_cast<double>(kFutureSkewSeconds)) {
      contents.rejected.push_back(name);
    } else {
      waiting.push_back({{std::move(request->ask), name}, request->written});
    }
  }
  // Oldest first. The time asked has whole seconds, and an agent may ask twice within one: the
  // file written first (each is written once, as it is made) goes first, then the name.
  std::stable_sort(waiting.begin(), waiting.end(), [](const auto& a, const auto& b) {
    return a.first.ask.asked != b.first.ask.asked ? a.first.ask.asked < b.first.ask.asked
                                                  : a.second < b.second;
  });
  for (auto& [found, written] : waiting) {
    contents.asks.push_back(std::move(found));
  }
  return contents;
}

std::optional<Refusal> write(const AgentAsk& ask, const std::filesystem::path& folder) {
  // The folder is made private through a descriptor of the folder itself: a chmod of the path
  // would change whatever a link there points at (a shared 1777 folder, say).
  if (FileIO::ensurePrivateDirectory(folder, FileIO::LinkPolicy::refuse)) {
    return Refusal::cannotWrite;
  }

  if (const auto names = listNames(folder)) {
    const auto waiting = std::count_if(names->begin(), names->end(),
                                       [](const std::string& name) { return isRequestFileName(name); });
    if (static_cast<std::size_t>(waiting) >= kMaxWaiting) {
      return Refusal::full;
    }
  }

  // The id names the file: anything but a UUID could point outside the folder, and the reader
  // would refuse such a file anyway.
  if (!isUUID(ask.id)) {
    return Refusal::notAcceptable;
  }
  if (const auto refusal = refusalOf(ask)) {
    return refusal;
  }
  const std::string content = encode(ask);
  if (content.size() > kMaxFileBytes) {
    return Refusal::tooLarge;
  }

  // Write under a dot name, which readers skip and nobody counts, and publish the complete
  // file under its final name only afterwards, so that a reader never sees half a request.
  std::string temporary = (folder / ("." + ask.id + ".XXXXXX")).string();
  UniqueFd fd(::mkostemp(temporary.data(), O_CLOEXEC));
  if (fd.get() < 0) {
    return Refusal::cannotWrite;
  }
  const auto discard = [&temporary] {
    ::unlink(temporary.c_str());
    return Refusal::cannotWrite;
  };
  if (::fchmod(fd.get(), 0600) != 0) {
    return discard();
  }
  const ssize_t written = ::write(fd.get(), content.data(), content.size());
  if (written < 0 || static_cast<std::size_t>(written) != content.size() || ::fsync(fd.get()) != 0 ||
      !fd.close()) {
    return discard();
  }

  // Publish without ever replacing a file of that name.
  const std::string final = (folder / (ask.id + std::string(kSuffix))).string();
  if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, final.c_str(), RENAME_NOREPLACE) == 0) {
    return std::nullopt;
  }
  if (errno != EINVAL && errno != ENOSYS) {
    return discard();
  }
  // File systems without RENAME_NOREPLACE: a hard link fails on an existing name as well.
  if (::link(temporary.c_str(), final.c_str()) != 0) {
    return discard();
  }
  ::unlink(temporary.c_str());
  return std::nullopt;
}

} // namespace torvik::AskBox
