#pragma once

#include "support/TempHome.h"
#include "ui/app/TorvikApp.h"

namespace torvik::test {

/// A demo run of the application in a temporary home, with no session bus and no key grabs.
TorvikApp::Launch demoLaunch(const TempHome& home);

} // namespace torvik::test
