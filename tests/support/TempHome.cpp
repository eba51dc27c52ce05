#include "support/TempHome.h"

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <system_error>

namespace torvik::test {

TempHome::TempHome() {
  std::string pattern = (std::filesystem::temp_directory_path() / "torvik-home-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) {
    throw std::runtime_error("mkdtemp failed");
  }
  m_path = std::filesystem::canonical(pattern);
}

TempHome::~TempHome() {
  std::error_code ignored;
  // Folders made read-only by a test must not stop the clean-up.
  for (auto it = std::filesystem::recursive_directory_iterator(m_path, ignored);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ignored)) {
    if (it->is_directory(ignored) && !it->is_symlink(ignored)) {
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ignored);
    }
  }
  std::filesystem::remove_all(m_path, ignored);
}

std::filesystem::path TempHome::write(std::string_view relative, std::string_view content) const {
  const std::filesystem::path target = m_path / std::string(relative);
  std::filesystem::create_directories(target.parent_path());
  std::ofstream out(target, std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  return target;
}

std::string TempHome::read(std::string_view relative) const {
  std::ifstream in(m_path / std::string(relative), std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

std::filesystem::path fixturePath(std::string_view relative) {
  return std::filesystem::path(TORVIK_FIXTURES_DIR) / std::string(relative);
}

std::string fixture(std::string_view relative) {
  std::ifstream in(fixturePath(relative), std::ios::binary);
  if (!in) {
    throw std::runtime_error("missing fixture " + std::string(relative));
  }
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

} // namespace torvik::test
