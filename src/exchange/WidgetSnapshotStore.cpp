/*
 * Puts a snapshot on disk in two steps, folder first and then file; when the folder step fails,
 * its message is returned and the file is not touched.
 */
#include "exchange/WidgetSnapshotStore.h"

#include "platform/FileIO.h"

namespace torvik::WidgetSnapshotStore {

std::optional<std::string> write(const TorvikWidgetSnapshot& snapshot,
                                 const std::filesystem::path& container) {
  if (const auto error = FileIO::ensurePrivateDirectory(container)) {
    return error->message();
  }
  if (const auto error = FileIO::writeAtomically(container / kFileName, snapshot.encoded(), 0600)) {
    return error->message();
  }
  return std::nullopt;
}

} // namespace torvik::WidgetSnapshotStore
