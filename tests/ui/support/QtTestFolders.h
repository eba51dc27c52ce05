#pragma once

#include <QTemporaryDir>

namespace torvik::test {

/// The folders Qt writes to or asks for, made temporary for one run of the Qt tests or benchmarks:
/// the QML cache (XDG_CACHE_HOME), so nothing reaches the real home, and the runtime folder
/// (XDG_RUNTIME_DIR) where the session has none, so Qt finds one without a warning. Made before
/// the application, kept until after it.
class QtTestFolders {
public:
  QtTestFolders();
  QtTestFolders(const QtTestFolders&) = delete;
  QtTestFolders& operator=(const QtTestFolders&) = delete;

private:
  QTemporaryDir m_cache;
  QTemporaryDir m_runtime;
};

} // namespace torvik::test
