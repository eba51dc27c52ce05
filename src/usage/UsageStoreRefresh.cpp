#include "model/NormalizedName.h"
#include "platform/FileIO.h"
#include "usage/UsageStore.h"

#include <cerrno>
#include <string>
#include <sys/stat.h>
#include <unordered_map>

namespace torvik {

namespace {

// Histories repeat a handful of names many times; normalizing each only once keeps a refresh
// over a large history cheap.
class NameKeys {
public:
  const std::string& operator()(const std::string& name) {
    auto found = m_keys.find(name);
    if (found == m_keys.end()) {
      found = m_keys.emplace(name, normalizedName(name)).first;
    }
    return found->second;
  }

private:
  std::unordered_map<std::string, std::string> m_keys;
};

void addTool(
    const UsageEvent& event, const std::string& server, int64_t day, ToolBuckets& into, NameKeys& keys) {
  if (!event.tool) {
    return;
  }
  const std::string& tool = keys(*event.tool);
  if (!tool.empty()) {
    addCount(into[ToolKey{event.agent, server, tool}], day, 1);
  }
}

// False when the unreadable file is still in place: nothing may be written over it. A copy kept
// from an earlier time is never replaced: this one takes the next free numbered name.
bool moveAside(const std::filesystem::path& file) {
  return FileIO::renameToFreeName(file, file.parent_path(), file.filename().string() + ".unreadable") ||
         errno == ENOENT;
}

// Failures only mean the file stays as it was; the next refresh tries again.
bool writeFile(const UsageStore::RefreshOutput& output, const std::filesystem::path& directory) {
  const std::string bytes = UsageFile::encode(output.buckets, output.toolBuckets, output.cursors);
  if (!FileIO::ensureDirectory(directory, 0700) || ::chmod(directory.c_str(), 0700) != 0) {
    return false;
  }
  return !FileIO::writeAtomically(directory / "usage.json", bytes, 0600);
}

} // namespace

UsageStore::RefreshOutput UsageStore::process(const RefreshInput& input, std::stop_token stop) {
  RefreshOutput output{input.buckets, input.backfillTools ? ToolBuckets{} : input.toolBuckets, input.cursors,
                       false};
  NameKeys keys;
  const auto dayOf = [&](const UsageEvent& event) { return dayIndex(event.date, *input.zone); };
  for (const auto& reader : input.readers) {
    if (stop.stop_requested()) {
      return output;
    }
    if (input.backfillTools) {
      // Tool counts started later than call counts: rebuild them from the whole history once.
      for (const auto& event : reader->read(UsageCursor{}, input.knownServers).events) {
        addTool(event, keys(event.server), dayOf(event), output.toolBuckets, keys);
      }
    }
    const auto stored = output.cursors.find(reader->agent());
    auto [events, cursor] =
        reader->read(stored == output.cursors.end() ? UsageCursor{} : stored->second, input.knownServers);
    output.cursors.insert_or_assign(reader->agent(), std::move(cursor));
    for (const auto& event : events) {
      const std::string& server = keys(event.server);
      const int64_t day = dayOf(event);
      addCount(output.buckets[BucketKey{event.agent, server}], day, 1);
      if (!input.backfillTools) {
        addTool(event, server, day, output.toolBuckets, keys);
      }
    }
  }
  if (!input.isHostingTests) {
    const std::filesystem::path file = input.directory / "usage.json";
    if (input.moveAsideUnreadable && !moveAside(file)) {
      output.unreadableRemains = true;
    } else {
      writeFile(output, input.directory);
    }
  }
  return output;
}

} // namespace torvik
