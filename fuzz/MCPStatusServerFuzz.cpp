// Feeds arbitrary bytes, in chunks of varying size, through the status server's line reader and
// line handler, and checks that every reply is one line holding one JSON-RPC response.
#include "helper/MCPStatusServer.h"
#include "helper/StdinLineReader.h"
#include "masking/VisibleText.h"
#include "platform/Json.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

namespace {

using namespace torvik;

constexpr std::string_view kStatus = R"({"appVersion":"1","checkEverySeconds":300,"checking":false,
"counts":{"broken":1,"checking":0,"differs":0,"fine":0,"hidden":0,"needsSignIn":0,"paused":0,"selfManaged":0,
"slow":0,"total":1},"firstCheckDone":true,"generated":"2026-03-01T09:30:00Z","pid":0,"schema":1,
"servers":[{"agents":["Claude Code"],"configPaths":["/h/.claude.json"],"hidden":false,"name":"github",
"hiddenTools":{"Claude Code":["delete_repo"]},"needsAttention":true,"pinned":false,"sources":[{"agent":"Claude Code",
"configPath":"/h/.claude.json","differs":false,"envNames":[],"headerNames":[],"state":"broken","target":"npx gh",
"transport":"stdio"}],"state":"broken","status":"broken","toolCount":3,"tools":["search","delete_repo",
"ctl\u202etool\u001b]52;c;x\u0007\n## x"],
"transports":["stdio"]}],"summary":"1 broken"})";

// Built on the first call and shared by later inputs, so the ID counter and the ask folder carry
// over from one input to the next within a process.
const MCPStatusServer& server() {
  static const MCPStatusServer instance = [] {
    MCPStatusServer made;
    const auto decoded = TorvikStatus::decode(kStatus);
    if (!decoded) {
      std::abort();
    }
    const StatusLoad load = StatusLoad(*decoded);
    made.loadStatus = [load] { return load; };
    // The same moment as kStatus's "generated" time, 2026-03-01T09:30:00Z, so replies don't vary
    // with the real clock.
    made.now = [] { return dateFromSecondsSince1970(1'772'357'400); };
    made.isRunning = [](const TorvikStatus&) { return false; };
    made.version = std::string(1, '0');
    // Requests land in a folder of their own; after ten the mailbox refuses more.
    std::string folder = (std::filesystem::temp_directory_path() / "torvik-fuzz-asks-XXXXXX").string();
    // mkdtemp overwrites the X's in place, so folder holds the real name from here on.
    if (::mkdtemp(folder.data()) == nullptr) {
      std::abort();
    }
    made.askFolder = folder;
    // An atexit handler can't capture, so the path is static. It is initialised before the handler
    // is registered, and so is destroyed only after the handler has run.
    static const std::filesystem::path kFolder = folder;
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(kFolder, ignored);
    });
    made.newID = [] {
      static unsigned counter = 0;
      char text[40];
      // The text is 36 characters and a terminator, which fits in 40; the first ID ends in
      // 000000000001.
      std::snprintf(text, sizeof text, "00000000-0000-4000-8000-%012u", ++counter);
      return std::string(text);
    };
    return made;
  }();
  return instance;
}

void check(const std::string& reply) {
  if (reply.find('\n') != std::string::npos) {
    std::abort();
  }
  const auto parsed = Json::parseObject(reply);
  if (!parsed || parsed->value("jsonrpc", "") != "2.0" || !parsed->contains("id") ||
      parsed->contains("result") == parsed->contains("error")) {
    std::abort();
  }
  // What the agent reads is shown already: nothing in it acts in a terminal or turns text around.
  const auto error = parsed->find("error");
  if (error != parsed->end() && error->is_object()) {
    const std::string message = error->value("message", "");
    // Compared after parsing, so a control character that the reply carries as a JSON escape is
    // seen as the character itself.
    if (VisibleText::line(message) != message) {
      std::abort();
    }
  }
  const auto result = parsed->find("result");
  if (result == parsed->end() || !result->is_object()) {
    return;
  }
  const auto content = result->find("content");
  if (content != result->end() && content->is_array()) {
    for (const auto& item : *content) {
      const std::string text = item.value("text", "");
      if (VisibleText::lines(text) != text) {
        std::abort();
      }
    }
  }
}

void answer(const StdinLineReader::Event& event) {
  if (event.kind == StdinLineReader::Event::Kind::tooLong) {
    check(MCPStatusServer::encodeError(-32600, "Message too long (over 1 MB)", {nullptr, std::nullopt}));
  } else if (const auto reply = server().handle(event.text)) {
    check(*reply);
  }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  // The first byte sets the chunk size, 1 to 97, and stays in the input: 'A' (65) gives 66, and 97
  // gives 1.
  const std::size_t chunk = input.empty() ? 1 : static_cast<unsigned char>(input.front()) % 97 + 1;
  StdinLineReader reader;
  // A low limit lets small inputs reach the tooLong branch.
  reader.maxBytes = 2048;
  while (!input.empty()) {
    for (const auto& event : reader.feed(input.substr(0, chunk))) {
      answer(event);
    }
    // substr clamps at the end by itself, but remove_prefix past the end is undefined.
    input.remove_prefix(std::min(chunk, input.size()));
  }
  if (const auto last = reader.finish()) {
    answer(*last);
  }
  return 0;
}
