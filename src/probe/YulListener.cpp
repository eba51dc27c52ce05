/*
 * Checks who is listening on a port before its answers are used. The process ids on the port are
 * turned into records read from /proc, and a rule over those records then decides. The rule gets
 * its file reader and signature lookup as arguments, so it touches the system only through them.
 * One listener that fails is enough to reject the port, and details that could not be read count
 * against the process.
 */
#include "probe/YulListener.h"

#include "platform/FileIO.h"
#include "platform/Json.h"
#include "platform/ListeningPorts.h"
#include "platform/Numbers.h"

#include <filesystem>
#include <unistd.h>

namespace torvik::YulListener {

namespace {

constexpr double kListenerTimeout = 3;

std::optional<std::string> linkTarget(const std::filesystem::path& link) {
  std::error_code error;
  auto target = std::filesystem::read_symlink(link, error);
  if (error) {
    return std::nullopt;
  }
  return target.string();
}

std::optional<std::string> readWholeFile(const std::string& path) {
  auto read = FileIO::readRegularFile(path);
  return read ? std::optional<std::string>(std::move(read).value()) : std::nullopt;
}

} // namespace

bool isYul(int port) {
  std::vector<Process> processes;
  for (const int32_t pid : ListeningPorts::pids(port, kListenerTimeout)) {
    processes.push_back(process(pid));
  }
  return isYul(processes, static_cast<uint32_t>(::getuid()), readWholeFile, validSigningIdentifier);
}

bool isYul(const std::vector<Process>& processes,
           uint32_t uid,
           const ReadFile& readFile,
           const SigningID& signingID) {
  // Without this check the loop below would accept a port on which no process was found.
  if (processes.empty()) {
    return false;
  }
  for (const Process& listener : processes) {
    // An unknown owner is stored as UINT32_MAX, so it does not match an ordinary user id and is
    // rejected.
    if (listener.uid != uid) {
      return false;
    }
    bool passes = false;
    constexpr std::string_view bundleMark = ".app/Contents/";
    if (listener.executable) {
      const auto at = listener.executable->find(bundleMark);
      if (at != std::string::npos) {
        // Cuts the path at the first bundle mark, which yields the outermost bundle:
        // "/x/A.app/Contents/MacOS/A" becomes "/x/A.app".
        const std::string bundle = listener.executable->substr(0, at) + ".app";
        const auto identifier = signingID(bundle);
        passes = identifier && *identifier == kSigningIdentifier;
      }
    }
    // A process without a matching signature can still pass through its working directory, which
    // is looked at only in that case.
    if (!passes && !isYulCheckout(listener.workingDirectory, readFile)) {
      return false;
    }
  }
  return true;
}

Process process(int32_t pid) {
  Process found;
  const std::filesystem::path folder = std::filesystem::path("/proc") / std::to_string(pid);
  if (const auto status = FileIO::readRegularFile(folder / "status")) {
    // "Uid:" real, effective, saved and file-system ids; the effective one owns the socket.
    const auto at = status->find("\nUid:");
    if (at != std::string::npos) {
      const auto end = status->find('\n', at + 1);
      // Skips the five characters of "\nUid:" and stops before the line's end, or at the end of
      // the text when no newline follows.
      std::string line = status->substr(at + 5, end == std::string::npos ? std::string::npos : end - at - 5);
      std::vector<std::string> ids;
      std::string current;
      // The added tab closes the last id, which would otherwise stay in `current`. From
      // "\t1000\t1001\t1000\t1000" the second id, 1001, is used.
      for (const char c : line + "\t") {
        if (c == '\t' || c == ' ') {
          if (!current.empty()) {
            ids.push_back(current);
          }
          current.clear();
        } else {
          current += c;
        }
      }
      if (ids.size() >= 2) {
        // UINT32_MAX is left out because it stands for an unknown owner; text that does not parse
        // leaves that default in place.
        if (const auto uid = Numbers::parseInt(ids[1]); uid && *uid >= 0 && *uid < UINT32_MAX) {
          found.uid = static_cast<uint32_t>(*uid);
        }
      }
    }
  }
  found.executable = linkTarget(folder / "exe");
  found.workingDirectory = linkTarget(folder / "cwd");
  return found;
}

std::optional<std::string> validSigningIdentifier(const std::string&) {
  // No code signing on Linux: an executable's identity cannot be verified, so this never vouches
  // for a listener. The same-user and checkout rules still apply; nothing is trusted by default.
  return std::nullopt;
}

// A missing folder, an unreadable file, invalid JSON and a name that is not a string all give
// false.
bool isYulCheckout(const std::optional<std::string>& folder, const ReadFile& readFile) {
  if (!folder || folder->empty()) {
    return false;
  }
  const auto text = readFile((std::filesystem::path(*folder) / "package.json").string());
  if (!text) {
    return false;
  }
  const auto package = Json::parseObject(*text);
  if (!package) {
    return false;
  }
  const auto name = package->find("name");
  return name != package->end() && name->is_string() && name->get<std::string>() == kPackageName;
}

} // namespace torvik::YulListener
