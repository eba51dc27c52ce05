#pragma once

#include "probe/ClaudeConnector.h"

#include <vector>

namespace torvik::DemoData {

/// The Claude account connectors of demo mode: Gmail and Canva connected (Canva switched off in
/// the project "shop"), Linear failing; in the connector list's order (Linear, Canva, Gmail).
const std::vector<ClaudeConnector>& connectors();

} // namespace torvik::DemoData
