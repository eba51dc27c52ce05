/*
 * Finds the MCP servers that running Claude Code sessions have lost. Session files are first
 * reduced to those whose process is alive and started early enough to be the session's own; the
 * survivors are then grouped by project log folder. For each server folder in a project, the tails
 * of recent logs are turned into events, and the latest event per session decides: only a loss
 * becomes a drop. The reader class at the end runs this whole chain on an executor and posts the
 * result to the loop.
 */
#include "engine/SessionDrops.h"

#include "engine/LogLine.h"
#include "model/NormalizedName.h"
#include "platform/FileIO.h"
#include "platform/Json.h"
#include "platform/Paths.h"
#include "platform/Unicode.h"
#include "platform/UniqueFd.h"
#include "process/ProcProcessTable.h"

#include <algorithm>
#include <cmath>
#include <fcntl.h>
#include <limits>
#include <map>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace torvik::SessionDrops {

namespace fs = std::filesystem;

namespace {

// Session files are a few hundred bytes.
constexpr std::size_t kMaxSessionFileBytes = 1024 * 1024;
constexpr std::string_view kServerFolderPrefix = "mcp-logs-";

// The names in a folder, sorted; nothing when it cannot be listed.
std::vector<std::string> listing(const fs::path& folder) {
  // Directory order is unspecified, so the sort is what makes the later rules repeatable: which of
  // two sessions with the same id wins, and which of two events with the same time counts as the
  // later. An error in the middle of the walk ends it and keeps the names found so far.
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(folder, error), end; !error && it != end; it.increment(error)) {
    names.push_back(it->path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Accepts a whole number in either JSON form: 4321 and 4321.0 both give 4321, while 4321.5, text
// and values outside the 32-bit range give nothing.
std::optional<int32_t> pidValue(const nlohmann::json& value) {
  if (value.is_number_integer()) {
    const auto number = value.get<int64_t>();
    if (number >= std::numeric_limits<int32_t>::min() && number <= std::numeric_limits<int32_t>::max()) {
      return static_cast<int32_t>(number);
    }
    return std::nullopt;
  }
  if (value.is_number_float()) {
    const double number = value.get<double>();
    // The range is tested before the cast because converting a double that does not fit an int32_t
    // is undefined behaviour.
    if (std::trunc(number) == number && number >= std::numeric_limits<int32_t>::min() &&
        number <= std::numeric_limits<int32_t>::max()) {
      return static_cast<int32_t>(number);
    }
  }
  return std::nullopt;
}

std::optional<std::string> nonEmptyText(const nlohmann::json& object, const char* key) {
  const auto found = object.find(key);
  // The type test must come before get_ref, which throws when the value is not a string.
  if (found == object.end() || !found->is_string() || found->get_ref<const std::string&>().empty()) {
    return std::nullopt;
  }
  return found->get<std::string>();
}

std::optional<Date> modificationDate(const fs::path& file) {
  struct stat info {};
  // lstat does not follow links, so a symbolic link counts as not regular and gets no date, which
  // leaves it out of the logs.
  if (::lstat(file.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
    return std::nullopt;
  }
  return Date{std::chrono::duration_cast<Date::duration>(std::chrono::seconds(info.st_mtim.tv_sec) +
                                                         std::chrono::nanoseconds(info.st_mtim.tv_nsec))};
}

// The logs of a server log folder modified since shortly before `since`.
std::vector<fs::path> recentLogs(const fs::path& folder, Date since) {
  std::vector<fs::path> logs;
  const Date earliest = since - kSlack;
  for (const auto& name : listing(folder)) {
    if (!name.ends_with(".jsonl")) {
      continue;
    }
    const fs::path log = folder / name;
    // A log without a date is skipped like an old one. The modification time is a cheap test that
    // spares opening logs last written before these sessions began.
    if (const auto modified = modificationDate(log); modified && *modified >= earliest) {
      logs.push_back(log);
    }
  }
  return logs;
}

// The last kTailBytes of a file; nothing when it cannot be read.
std::optional<std::string> tail(const fs::path& log, bool& cut) {
  // O_NONBLOCK keeps the open from hanging should the path be a FIFO without a writer; O_CLOEXEC
  // keeps the descriptor out of programs started meanwhile.
  const UniqueFd fd(::open(log.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
  if (!fd.valid()) {
    return std::nullopt;
  }
  const off_t size = ::lseek(fd.get(), 0, SEEK_END);
  // A 300 KiB log is read from offset 44 KiB and counts as cut; one of exactly 256 KiB is read
  // whole. If the size could not be found, start is 0 and the seek below fails as well.
  const off_t start = size > static_cast<off_t>(kTailBytes) ? size - static_cast<off_t>(kTailBytes) : 0;
  cut = start > 0;
  if (::lseek(fd.get(), start, SEEK_SET) < 0) {
    return std::nullopt;
  }
  std::string bytes;
  char buffer[64 * 1024];
  // The bound holds even when the log grows during the read: bytes added after the size was taken
  // cannot push the result past kTailBytes.
  while (bytes.size() < kTailBytes) {
    const ssize_t got = ::read(fd.get(), buffer, std::min(sizeof buffer, kTailBytes - bytes.size()));
    if (got < 0) {
      return std::nullopt;
    }
    if (got == 0) {
      break;
    }
    bytes.append(buffer, static_cast<std::size_t>(got));
  }
  return bytes;
}

// A coarse filter for event(): each message recognised there must contain one of these texts. A
// new kind of message needs its text here too, or its lines are discarded before they are parsed.
constexpr std::string_view kEventTexts[] = {"Failed to fetch tools", "Connection failed",
                                            "Successfully connected", "completed successfully",
                                            "Connection closed"};

bool mentionsEvent(std::string_view line) {
  return std::any_of(std::begin(kEventTexts), std::end(kEventTexts),
                     [line](std::string_view text) { return line.find(text) != std::string_view::npos; });
}

} // namespace

SessionDropsByName read(const fs::path& home) {
  return read(home, [](int32_t pid, Date started) { return isRunning(pid, started); });
}

SessionDropsByName read(const fs::path& home, const IsRunning& running) {
  const auto sessions = openSessions(home / ".claude/sessions", running);
  if (sessions.empty()) {
    return {};
  }
  return drops(sessions, Paths(home).resolveHomeRelative("Library/Caches/claude-cli-nodejs"));
}

std::vector<OpenSession> openSessions(const fs::path& folder, const IsRunning& running) {
  std::vector<OpenSession> sessions;
  for (const auto& name : listing(folder)) {
    if (!name.ends_with(".json")) {
      continue;
    }
    const auto text = FileIO::readRegularFile(folder / name, {.maxBytes = kMaxSessionFileBytes});
    const auto object = text ? Json::parseObject(*text) : std::nullopt;
    if (!object) {
      continue;
    }
    const auto pid = object->contains("pid") ? pidValue(object->at("pid")) : std::nullopt;
    const auto id = nonEmptyText(*object, "sessionId");
    const auto cwd = nonEmptyText(*object, "cwd");
    const auto startedAt = object->find("startedAt");
    // All four fields are required; a file that lacks one, or has it in the wrong form, is skipped
    // without affecting the other sessions.
    if (!pid || !id || !cwd || startedAt == object->end() || !startedAt->is_number()) {
      continue;
    }
    // The file holds milliseconds since 1970: 1700000000500 becomes 1700000000.5 seconds.
    const Date started = dateFromSecondsSince1970(startedAt->get<double>() / 1000.0);
    if (running(*pid, started)) {
      sessions.push_back(OpenSession{*id, *cwd, started});
    }
  }
  return sessions;
}

std::optional<Date> processStart(int32_t pid) {
  const auto ticks = ProcProcessTable().startTime(pid);
  if (!ticks) {
    return std::nullopt;
  }
  // Boot as a wall-clock date: now on the wall clock minus the time since boot.
  timespec wall{};
  // CLOCK_BOOTTIME includes time spent suspended. A clock that stops during suspend would put the
  // boot, and so each process start, too late, and live sessions would fail the test in isRunning.
  timespec boot{};
  ::clock_gettime(CLOCK_REALTIME, &wall);
  ::clock_gettime(CLOCK_BOOTTIME, &boot);
  const auto sinceEpoch = std::chrono::seconds(wall.tv_sec) + std::chrono::nanoseconds(wall.tv_nsec);
  const auto sinceBoot = std::chrono::seconds(boot.tv_sec) + std::chrono::nanoseconds(boot.tv_nsec);
  const auto ticksPerSecond = static_cast<uint64_t>(::sysconf(_SC_CLK_TCK));
  if (ticksPerSecond == 0) {
    return std::nullopt;
  }
  // Multiplying before dividing keeps the fraction of a second: 12345 ticks at 100 per second give
  // 123.45 s, not 123 s.
  const auto afterBoot = std::chrono::nanoseconds(ticks->ticks * 1'000'000'000ULL / ticksPerSecond);
  return Date{std::chrono::duration_cast<Date::duration>(sinceEpoch - sinceBoot + afterBoot)};
}

bool isRunning(int32_t pid, Date started) {
  if (pid <= 0) {
    return false;
  }
  const auto start = processStart(pid);
  // There is only an upper bound, as a process may run long before its session begins. For a
  // session recorded at 12:00:00, a process started at 11:00:00 or 12:00:45 matches, and one
  // started at 12:01:30 does not.
  return start && *start <= started + kSlack;
}

std::string logFolderName(std::string_view folder) {
  std::string name;
  name.reserve(folder.size());
  // Walking code points rather than bytes gives one "-" per character, however many bytes it
  // takes: "/home/é" becomes "-home--".
  for (const char32_t c : Unicode::codePoints(folder)) {
    const bool keep = (c >= U'a' && c <= U'z') || (c >= U'A' && c <= U'Z') || (c >= U'0' && c <= U'9');
    name += keep ? static_cast<char>(c) : '-';
  }
  return name;
}

// Different working folders can share a log folder, since "my_app" and "my-app" both become
// "my-app". Sessions are therefore grouped by that name first, so that each log folder is read
// once for all of them.
SessionDropsByName drops(const std::vector<OpenSession>& sessions, const fs::path& logsRoot) {
  // Sessions by project log folder, in order of first appearance.
  std::vector<std::pair<std::string, std::vector<const OpenSession*>>> projects;
  for (const auto& session : sessions) {
    const std::string name = logFolderName(session.folder);
    auto project =
        std::find_if(projects.begin(), projects.end(), [&](const auto& p) { return p.first == name; });
    if (project == projects.end()) {
      projects.emplace_back(name, std::vector<const OpenSession*>{});
      // emplace_back may move the elements and invalidate the iterator, so it is taken afresh.
      project = std::prev(projects.end());
    }
    // The groups hold pointers into the caller's vector, which must stay unchanged until this
    // function returns.
    project->second.push_back(&session);
  }

  SessionDropsByName result;
  for (const auto& [name, members] : projects) {
    const fs::path projectFolder = logsRoot / name;
    std::error_code error;
    if (!fs::is_directory(projectFolder, error)) {
      continue;
    }
    std::map<std::string, const OpenSession*> byID;
    // A group is created only together with its first session, so front() always exists.
    Date since = members.front()->started;
    for (const auto* session : members) {
      byID.try_emplace(session->id, session); // the first listed wins
      since = std::min(since, session->started);
    }
    for (const auto& entry : listing(projectFolder)) {
      if (!entry.starts_with(kServerFolderPrefix)) {
        continue;
      }
      const std::string server = entry.substr(kServerFolderPrefix.size());
      // Starts empty for each server folder, so an event from one server never overrides
      // another's.
      std::map<std::string, Event> latest;
      for (const auto& log : recentLogs(projectFolder / entry, since)) {
        for (auto& event : events(log)) {
          if (!byID.contains(event.session)) {
            continue;
          }
          // On equal times the event read later replaces the stored one. Logs come in name order
          // and events in file order, so a loss and a reconnect with the same timestamp resolve to
          // the one written further down the log.
          const auto stored = latest.find(event.session);
          if (stored == latest.end()) {
            latest.emplace(event.session, std::move(event));
          } else if (!(stored->second.at > event.at)) {
            stored->second = std::move(event);
          }
        }
      }
      for (const auto& [session, event] : latest) {
        if (!event.up) {
          // Folder names that normalize to the same key add to one list.
          result[normalizedName(server)].push_back(SessionDrop{byID.at(session)->folder, event.at});
        }
      }
    }
  }
  for (auto& [key, list] : result) {
    // Drops with equal times keep the order in which they were found.
    std::stable_sort(list.begin(), list.end(),
                     [](const SessionDrop& a, const SessionDrop& b) { return a.at > b.at; });
  }
  return result;
}

std::vector<Event> events(const fs::path& log) {
  bool cut = false;
  auto bytes = tail(log, cut);
  if (!bytes) {
    return {};
  }
  std::string_view text = *bytes;
  if (cut) {
    // The cut may fall inside a line, even inside a character: drop that line.
    const auto newline = text.find('\n');
    // A tail without a newline is all one partial line, so nothing of it is left to parse.
    text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
  }
  // This check has to follow the removal of the partial first line, because a character split by
  // the cut would fail it. Invalid text anywhere gives up the events of the whole log, not just
  // those of its line.
  if (!Unicode::isValidUTF8(text)) {
    return {};
  }
  std::vector<Event> found;
  std::size_t begin = 0;
  while (begin < text.size()) {
    auto end = text.find('\n', begin);
    if (end == std::string_view::npos) {
      // A last line without a newline is still parsed; begin then moves past the end and the loop
      // stops.
      end = text.size();
    }
    if (end > begin) {
      if (auto parsed = event(text.substr(begin, end - begin))) {
        found.push_back(std::move(*parsed));
      }
    }
    begin = end + 1;
  }
  return found;
}

std::optional<Event> event(std::string_view line) {
  // Most lines are about other things: only those that name a session and carry one of the
  // texts that make an event are parsed.
  if (line.find("\"sessionId\"") == std::string_view::npos || !mentionsEvent(line)) {
    return std::nullopt;
  }
  const auto fields = LogLine::read(line);
  if (!fields || !fields->sessionId || !fields->timestamp) {
    return std::nullopt;
  }
  const auto at = IsoDate::parse(*fields->timestamp, true);
  if (!at) {
    return std::nullopt;
  }
  // Stays unset for a message that says nothing about the connection, which is different from
  // false, a loss.
  std::optional<bool> up;
  // The error text takes precedence: when a line has one, its debug text is not looked at, even if
  // the error is not a known loss.
  if (const auto& text = fields->error) {
    if (text->starts_with("Failed to fetch tools") || text->starts_with("Connection failed")) {
      up = false;
    }
  } else if (const auto& debug = fields->debug) {
    // A completed tool call counts as up, because the server must have answered. After a loss, a
    // later successful call therefore clears the drop even when no new connection was logged.
    if (debug->starts_with("Successfully connected")) {
      up = true;
    } else if (debug->starts_with("Tool '") && debug->find("completed successfully") != std::string::npos) {
      up = true;
    } else if (debug->starts_with("Tool '") && debug->ends_with("Connection closed")) {
      up = false;
    }
  }
  if (!up) {
    return std::nullopt;
  }
  return Event{std::move(*fields->sessionId), *at, *up};
}

} // namespace torvik::SessionDrops

namespace torvik {

SessionDropsReader::SessionDropsReader(Executor& executor, Loop& loop, std::filesystem::path home)
    : SessionDropsReader(executor, loop, [home = std::move(home)] { return SessionDrops::read(home); }) {}

SessionDropsReader::SessionDropsReader(Executor& executor, Loop& loop, Read read)
    : m_executor(executor), m_loop(loop), m_read(std::move(read)) {}

void SessionDropsReader::read(std::function<void(SessionDropsByName)> onResult) {
  // The job owns a copy of m_read, so it does not touch the reader, which may be destroyed while
  // the read is running.
  runThenPost(
      m_executor, m_loop, m_owner.weak(), [read = m_read](std::stop_token) { return read(); },
      [onResult = std::move(onResult)](SessionDropsByName drops) { onResult(std::move(drops)); });
}

} // namespace torvik
