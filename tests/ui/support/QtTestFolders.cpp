#include "support/QtTestFolders.h"

#include <QFile>

namespace torvik::test {

QtTestFolders::QtTestFolders() {
  qputenv("XDG_CACHE_HOME", QFile::encodeName(m_cache.path()));
  // A temporary folder is made for its owner alone, as a runtime folder must be.
  if (qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) {
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
  }
}

} // namespace torvik::test
