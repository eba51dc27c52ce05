/*
 * Builds the fixed list of history readers, giving each its agent name and the place of that
 * agent's history.
 */
#include "usage/UsageReaders.h"

#include "usage/ClaudeCodeUsageReader.h"
#include "usage/CursorUsageReader.h"
#include "usage/GrokUsageReader.h"
#include "usage/HermesUsageReader.h"

#include <memory>

namespace torvik::UsageReaders {

namespace {

constexpr int64_t kCursorBatchSize = 2000;

} // namespace

UsageStore::Readers all(const Paths& paths) {
  // Cursors are filed under these names, so renaming one would cut its reader off from the
  // position saved in usage.json.
  return {
      std::make_shared<ClaudeCodeUsageReader>("Code", paths.home() / ".claude" / "projects"),
      std::make_shared<GrokUsageReader>("Grok", paths.home() / ".grok" / "sessions"),
      std::make_shared<CursorUsageReader>(
          "Cursor",
          paths.resolveHomeRelative("Library/Application Support/Cursor/User/globalStorage/state.vscdb"),
          kCursorBatchSize),
      std::make_shared<HermesUsageReader>("Hermes", paths.expandTilde("~/.hermes")),
  };
}

} // namespace torvik::UsageReaders
