#pragma once

#include "helper/MCPStatusServer.h"
#include "helper/StdinLineReader.h"
#include "platform/Expected.h"
#include "platform/Paths.h"

#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace torvik::HelperEntry {

// The torvik-mcp executable: with no arguments a stdio MCP server over the status file, as
// "filter --hide-file <path> -- <command> [arguments]" the tool-filter proxy.

/// The version torvik-mcp announces: the build's version, the same the application's probes
/// announce ("0" when the build has none).
std::string clientVersion();
/// The cap on one request line in bytes.
inline constexpr std::int64_t kMaxLineBytes = 1'048'576;

enum class Mode { filter, help, version, server };

/// "filter" as the first argument wins over everything; then "--help" or "-h" anywhere; then
/// "--version"; no argument runs the server. Any other argument is refused, also after
/// "--version", with one line for standard error ("unknown argument: --verbose").
Expected<Mode, std::string> chooseMode(const std::vector<std::string>& arguments);

/// The usage lines printed to standard error after a refused argument.
std::string usage();

/// The status file: $TORVIK_STATUS_FILE, else $QUABEL_STATUS_FILE (an empty value counts as unset;
/// a relative path is taken from the current folder), else status.json in the data folder.
std::filesystem::path statusFileLocation(const std::map<std::string, std::string>& environment,
                                         const Paths& paths);

/// The help: five lines about the status server, the fifth naming the status file, then a blank
/// line and how the tool filter is started, the form of its hide file and its exit statuses, then
/// a blank line and the options.
std::string helpText(const std::filesystem::path& statusFile);

/// A random UUID in upper-case 8-4-4-4-12 form.
std::string randomUUID();

/// The one server record over a status file; requests go to the data folder's asks folder
/// whatever the status file's location.
MCPStatusServer makeServer(const std::filesystem::path& statusFile, const Paths& paths);

/// Answers one reader event: the reply and a line feed in one write, or nothing.
void answer(const MCPStatusServer& server, const StdinLineReader::Event& event, int outputFd);

/// Reads requests from `inputFd` until its end and answers each in turn; returns 0.
int serve(const MCPStatusServer& server, int inputFd, int outputFd);

/// The whole program; returns the exit status (the proxy ends the process itself).
int run(int argc, char** argv);

} // namespace torvik::HelperEntry
