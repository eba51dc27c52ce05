/*
 * Picks one of four modes from the command line and carries it out. The run function hands the
 * filter mode to the proxy, which ends the process itself, and answers the version mode before the
 * environment or any path is looked at. Help and server mode both need the status file's location
 * first. In server mode the record of callbacks built by makeServer goes to serve, which reads
 * chunks from the input, lets the line reader cut them into events and has answer write each reply
 * before it takes the next event. A refused argument is the only case here with a non-zero exit
 * status.
 */
#include "helper/HelperEntry.h"

#include "helper/AppRunning.h"
#include "helper/FilterProxy.h"
#include "helper/LockedHandle.h"
#include "helper/StatusFileLoad.h"
#include "masking/SecretMask.h"
#include "platform/CommandLineOptions.h"
#include "platform/UUID.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <unistd.h>

// POSIX leaves this declaration to the program. It stands at global scope because inside the
// namespace it would name a different variable.
extern char** environ;

namespace torvik::HelperEntry {

namespace {

// Cuts each entry at its first "=", so "A=b=c" gives the name "A" and the value "b=c". An entry
// without "=" is skipped, the first of two entries with the same name is kept, and a null environ
// gives an empty map.
std::map<std::string, std::string> environmentSnapshot() {
  std::map<std::string, std::string> snapshot;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    const std::string_view text(*entry);
    const auto equals = text.find('=');
    if (equals != std::string_view::npos) {
      snapshot.emplace(std::string(text.substr(0, equals)), std::string(text.substr(equals + 1)));
    }
  }
  return snapshot;
}

// One write may take only part of the bytes, so the loop drops what was taken and goes on with the
// rest. An interrupted write is tried again; any other failure, or a write of nothing, gives up
// silently, so the caller cannot tell that output was lost.
void writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written <= 0) {
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

} // namespace

std::string clientVersion() {
  const std::string_view version = TORVIK_VERSION;
  return version.empty() ? std::string("0") : std::string(version);
}

Expected<Mode, std::string> chooseMode(const std::vector<std::string>& arguments) {
  // Must come before the options are read: in "filter --hide-file f -- prog --help" the "--help"
  // belongs to prog and must not select this program's help.
  if (!arguments.empty() && arguments.front() == "filter") {
    return Mode::filter;
  }
  // --version reads on, so that a word after it is refused rather than passed over.
  static constexpr CommandLineOptions::Option kOptions[] = {{"--help"}, {"-h"}, {"--version"}};
  const auto given = CommandLineOptions::read(arguments, kOptions);
  if (!given) {
    // The help answers wherever it stands, even after an argument that means nothing here.
    const bool help = std::any_of(arguments.begin(), arguments.end(),
                                  [](const std::string& a) { return a == "--help" || a == "-h"; });
    if (help) {
      return Mode::help;
    }
    return Unexpected(given.error());
  }
  if (given->empty()) {
    return Mode::server;
  }
  return given->front().name == "--version" ? Mode::version : Mode::help;
}

std::string usage() {
  return "usage: torvik-mcp\n"
         "       torvik-mcp filter --hide-file <path> -- <command> [arguments]\n"
         "       torvik-mcp --help | --version\n";
}

std::filesystem::path statusFileLocation(const std::map<std::string, std::string>& environment,
                                         const Paths& paths) {
  for (const char* name : {"TORVIK_STATUS_FILE", "QUABEL_STATUS_FILE"}) {
    // An empty value counts as unset, as an empty variable does for a shell's defaults.
    if (const auto found = environment.find(name); found != environment.end() && !found->second.empty()) {
      std::error_code error;
      auto path = std::filesystem::absolute(found->second, error);
      // Making the path absolute fails when the current folder cannot be determined; the value is
      // then used as it was given instead of being dropped for the default.
      return error ? std::filesystem::path(found->second) : path;
    }
  }
  return paths.statusFile();
}

// The second mode, which the entries torvik writes into agents' configs use: told here too, so
// that a reader of the wrapped entry learns what it does.
constexpr char kFilterHelp[] =
    "\n"
    "Tool filter: torvik-mcp filter --hide-file <path> -- <command> [arguments]\n"
    "starts <command> as the agent's MCP server and hides from the agent the tools named in\n"
    "<path>; torvik sets the filter up and writes that file from a server's card.\n"
    "The hide file is a JSON object whose \"hide\" list names the tools to hide, such as\n"
    "{\"hide\": [\"delete_file\", \"run_query\"]}. It is read again whenever it changes; while it is\n"
    "missing or not in that form, the tools hidden before stay hidden (none at the start), and\n"
    "standard error says so.\n"
    "The filter ends with <command>'s exit status; with 126 when <command> is not executable,\n"
    "127 when it is not found.\n";

std::string helpText(const std::filesystem::path& statusFile) {
  return "torvik-mcp: torvik's MCP server (stdio).\n"
         "Add it to an agent's MCP config as a stdio server with this file's path as the command.\n"
         "Tools: torvik_status, torvik_problems, torvik_server, torvik_switches (read only), and\n"
         "torvik_ask (asks the user in torvik; changes nothing on its own).\n"
         "Reads: " +
         statusFile.string() + "\n" + kFilterHelp +
         "\n"
         "Options: -h or --help prints this help, --version the version.\n";
}

std::string randomUUID() {
  return UUID::random();
}

MCPStatusServer makeServer(const std::filesystem::path& statusFile, const Paths& paths) {
  MCPStatusServer server;
  // The path is captured by value, because the callback lives on in the returned server after the
  // reference parameter may have gone. The file is read at each call, not here.
  server.loadStatus = [statusFile] { return loadStatusFile(statusFile); };
  server.now = [] { return std::chrono::system_clock::now(); };
  server.isRunning = [](const TorvikStatus& status) {
    static const AppRunning::ProcProcessLookup lookup;
    return AppRunning::isRunning(status.pid, status.generated, lookup);
  };
  server.version = clientVersion();
  server.askFolder = paths.asksDir();
  server.newID = randomUUID;
  // Taken from the environment once, when the server is made; a later change to the environment
  // does not reach this field.
  server.environmentSecrets = SecretMask::environmentSecrets(environmentSnapshot());
  return server;
}

void answer(const MCPStatusServer& server, const StdinLineReader::Event& event, int outputFd) {
  if (event.kind == StdinLineReader::Event::Kind::tooLong) {
    // An overlong line is answered with JSON-RPC's code for an invalid request and a null id,
    // since the request's own id is not known here.
    writeLineTo(outputFd,
                MCPStatusServer::encodeError(-32600, "Message too long (over 1 MB)", {nullptr, {}}));
    return;
  }
  if (const auto reply = server.handle(event.text)) {
    writeLineTo(outputFd, *reply);
  }
}

// Lines and reads need not match: one read can hold several lines, and a line at the cap of
// 1,048,576 bytes takes at least 16 reads of 65,536. The reader therefore has to live across the
// whole loop. A read error other than an interruption is treated like the end of input and also
// returns 0.
int serve(const MCPStatusServer& server, int inputFd, int outputFd) {
  StdinLineReader reader;
  reader.maxBytes = kMaxLineBytes;
  std::string buffer(64 * 1024, '\0');
  for (;;) {
    const ssize_t count = ::read(inputFd, buffer.data(), buffer.size());
    if (count < 0 && errno == EINTR) {
      continue;
    }
    if (count <= 0) {
      break;
    }
    for (const auto& event : reader.feed(std::string_view(buffer.data(), static_cast<std::size_t>(count)))) {
      answer(server, event, outputFd);
    }
  }
  // The input may end without a final line feed; what the reader still holds is answered here
  // rather than lost.
  if (const auto last = reader.finish()) {
    answer(server, *last, outputFd);
  }
  return 0;
}

int run(int argc, char** argv) {
  std::vector<std::string> arguments;
  for (int i = 1; i < argc; ++i) {
    arguments.emplace_back(argv[i]);
  }
  const auto mode = chooseMode(arguments);
  if (!mode) {
    // Goes to standard error because standard output is the channel that carries the protocol's
    // replies.
    writeAll(STDERR_FILENO, "torvik-mcp: " + mode.error() + "\n" + usage());
    return CommandLineOptions::kUsageStatus;
  }
  if (*mode == Mode::filter) {
    // Does not return, so the code below runs only for the other three modes.
    FilterProxy::run(arguments);
  }
  if (*mode == Mode::version) {
    writeAll(STDOUT_FILENO, CommandLineOptions::versionLine("torvik-mcp", clientVersion()));
    return 0;
  }
  const auto environment = environmentSnapshot();
  const Paths paths = Paths::fromEnvironment();
  const auto statusFile = statusFileLocation(environment, paths);
  if (*mode == Mode::help) {
    writeAll(STDOUT_FILENO, helpText(statusFile));
    return 0;
  }
  const MCPStatusServer server = makeServer(statusFile, paths);
  return serve(server, STDIN_FILENO, STDOUT_FILENO);
}

} // namespace torvik::HelperEntry
