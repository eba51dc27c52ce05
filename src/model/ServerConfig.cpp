/*
 * Provides the display label, a copy with other headers, and the hash of a server entry.
 */
#include "model/ServerConfig.h"

#include "platform/Text.h"

#include <filesystem>

namespace torvik {

namespace {} // namespace

std::string ServerConfig::displaySource() const {
  // An empty project path counts as none, so the label gets no empty parentheses.
  if (projectPath && !projectPath->empty()) {
    return source.label + " (" + Text::lastPathComponent(*projectPath) + ")";
  }
  return source.label;
}

ServerConfig ServerConfig::withHeaders(TextMap newHeaders) const {
  ServerConfig copy = *this;
  copy.headers = std::move(newHeaders);
  return copy;
}

std::size_t ServerConfig::hash() const {
  // Lists the same fields the defaulted equality compares; a new field belongs here too, or
  // entries differing only in it will collide.
  return hashing::all(id, name, source, projectPath, static_cast<int>(transport), transportInferred, command,
                      args, env, url, headers, builtin, headersHelper, turnedOff, filterFile, filterHelper,
                      commandWasList);
}

} // namespace torvik
