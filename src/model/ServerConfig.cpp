#include "model/ServerConfig.h"

#include <filesystem>

namespace torvik {

namespace {

// The last path component as the platform's path type gives it: trailing slashes are ignored.
std::string lastPathComponent(const std::string& path) {
  std::string trimmed = path;
  while (trimmed.size() > 1 && trimmed.back() == '/') {
    trimmed.pop_back();
  }
  if (trimmed == "/") {
    return "/";
  }
  const auto slash = trimmed.rfind('/');
  return slash == std::string::npos ? trimmed : trimmed.substr(slash + 1);
}

} // namespace

std::string ServerConfig::displaySource() const {
  if (projectPath && !projectPath->empty()) {
    return source.label + " (" + lastPathComponent(*projectPath) + ")";
  }
  return source.label;
}

ServerConfig ServerConfig::withHeaders(TextMap newHeaders) const {
  ServerConfig copy = *this;
  copy.headers = std::move(newHeaders);
  return copy;
}

std::size_t ServerConfig::hash() const {
  return hashing::all(id, name, source, projectPath, static_cast<int>(transport), command, args, env, url,
                      headers, builtin, headersHelper, turnedOff, filterFile, filterHelper, commandWasList);
}

} // namespace torvik
