// Feeds arbitrary text, as one history line and as one tool name, to the line and name rules of
// every history reader: none may fail, and what they find must name a server. The single-pass
// reading of a transcript line must agree with the document parser's, in one piece and in many.
#include "usage/ClaudeCodeUsageReader.h"
#include "usage/CursorUsageReader.h"
#include "usage/GrokUsageReader.h"
#include "usage/HermesUsageReader.h"
#include "usage/TranscriptLine.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace torvik;
  static const KnownServers known{"github", "myserver", "tools", "ab"};
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)ClaudeCodeUsageReader::events(text, "Code", known);
  const auto reference = TranscriptLine::decodeDocument(text);
  HistoryLines::Line pieces(text, 1 + size % 7);
  if (TranscriptLine::decode(text) != reference || TranscriptLine::decode(pieces) != reference) {
    std::abort();
  }
  (void)ClaudeCodeUsageReader::resolveServerName(text, known);
  if (const auto event = GrokUsageReader::parseEvent(text); event && event->server.empty()) {
    std::abort();
  }
  if (const auto split = CursorUsageReader::split(text, known); split && split->first.empty()) {
    std::abort();
  }
  if (const auto split = HermesUsageReader::split(text, known); split && split->first.empty()) {
    std::abort();
  }
  return 0;
}
