/*
 * Fills a launch with the temporary home's paths, a bus connection name not opened here and a
 * grabber without keys.
 */
#include "support/DemoLaunch.h"

#include "ui/desktop/KeyGrabber.h"

#include <QDBusConnection>

namespace torvik::test {

TorvikApp::Launch demoLaunch(const TempHome& home) {
  return TorvikApp::Launch{
      {"torvik", "--demo"},
      {},
      home.paths(),
      home.path() / "torvik",
      QDBusConnection(QStringLiteral("none")),
      std::make_unique<NoKeyGrabber>(),
  };
}

} // namespace torvik::test
