#pragma once

#include "platform/Paths.h"

#include <filesystem>
#include <string>
#include <string_view>

namespace torvik::test {

/// A temporary home folder for one test, removed with everything in it at the end.
class TempHome {
public:
  TempHome();
  ~TempHome();
  TempHome(const TempHome&) = delete;
  TempHome& operator=(const TempHome&) = delete;

  const std::filesystem::path& path() const { return m_path; }
  Paths paths() const { return Paths(m_path); }

  /// Writes a file below the home folder, creating its folders; returns its full path.
  std::filesystem::path write(std::string_view relative, std::string_view content) const;
  /// Reads a file below the home folder; empty when it is missing.
  std::string read(std::string_view relative) const;

private:
  std::filesystem::path m_path;
};

/// The content of a file under tests/fixtures.
std::string fixture(std::string_view relative);
/// The path of a file under tests/fixtures.
std::filesystem::path fixturePath(std::string_view relative);

} // namespace torvik::test
