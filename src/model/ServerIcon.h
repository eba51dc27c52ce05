#pragma once

#include <string>

namespace torvik {

/// The icon chosen for a server: a logo of the application, a symbol of the design, an icon
/// file of the user, or the application's own glyph.
struct ServerIcon {
  enum class Kind { asset, symbol, file, fallback };

  Kind kind = Kind::fallback;
  std::string name; ///< asset or symbol name, or the file's full path; empty for the fallback

  static ServerIcon asset(std::string name) { return {Kind::asset, std::move(name)}; }
  static ServerIcon symbol(std::string name) { return {Kind::symbol, std::move(name)}; }
  static ServerIcon file(std::string path) { return {Kind::file, std::move(path)}; }
  static ServerIcon fallback() { return {}; }

  bool operator==(const ServerIcon&) const = default;
};

} // namespace torvik
