#pragma once

#include "platform/Paths.h"
#include "usage/UsageStore.h"

namespace torvik::UsageReaders {

/// The readers of the agents' histories below a home folder, in the order a refresh runs them:
/// Claude Code ("Code"), Grok, Cursor and Hermes.
UsageStore::Readers all(const Paths& paths);

} // namespace torvik::UsageReaders
