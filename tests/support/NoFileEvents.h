#pragma once

#include "platform/FileEventSource.h"

#include <filesystem>
#include <vector>

namespace torvik::test {

/// An event source that watches nothing, so that only timers and explicit reads see changes.
class NoFileEvents final : public FileEventSource {
public:
  int add(const std::filesystem::path&, Kind) override { return -1; }
  void remove(int) override {}
  int descriptor() const override { return -1; }
  std::vector<FileEvent> read() override { return {}; }
};

} // namespace torvik::test
