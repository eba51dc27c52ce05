#pragma once

// The words of a program started with posix_spawn: its environment and the NULL-terminated arrays
// that posix_spawn takes.

#include <map>
#include <string>
#include <unistd.h> // environ
#include <vector>

namespace torvik::test {

/// This process's environment by name.
inline std::map<std::string, std::string> inheritedEnvironment() {
  std::map<std::string, std::string> environment;
  for (char** entry = environ; *entry != nullptr; ++entry) {
    const std::string text(*entry);
    const auto equals = text.find('=');
    environment[text.substr(0, equals)] = equals == std::string::npos ? "" : text.substr(equals + 1);
  }
  return environment;
}

/// An environment as NAME=value words.
inline std::vector<std::string> environmentWords(const std::map<std::string, std::string>& environment) {
  std::vector<std::string> words;
  for (const auto& [name, value] : environment) {
    words.push_back(name + "=" + value);
  }
  return words;
}

/// The words as the NULL-terminated array posix_spawn takes; it points into `words`, which must
/// outlive it.
inline std::vector<char*> nullTerminated(std::vector<std::string>& words) {
  std::vector<char*> pointers;
  for (auto& word : words) {
    pointers.push_back(word.data());
  }
  pointers.push_back(nullptr);
  return pointers;
}

} // namespace torvik::test
