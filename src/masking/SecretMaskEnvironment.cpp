// Which variables of an environment hold a secret. Every process started from the environment
// inherits them and may print them, so their values mask every text; a desktop's environment
// also holds many names that merely contain a secret word ("pwd" in OLDPWD, "session" in
// DESKTOP_SESSION, "auth" in SSH_AUTH_SOCK), whose values are ordinary words and paths that
// every text names.

#include "masking/SecretMask.h"
#include "masking/SecretMaskTokens.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <system_error>

namespace torvik::SecretMask {

namespace {

// What the desktop, the login and the shell set for themselves: where they are, which session
// runs, the sockets of their agents. None holds a secret, and their values are words and paths
// that every text may name. Compared upper-cased.
constexpr std::array<std::string_view, 28> kDesktopVariables = {
    // The shell's folders.
    "PWD", "OLDPWD",
    // The session and its manager.
    "DESKTOP_SESSION", "GDMSESSION", "SESSIONTYPE", "SESSION_MANAGER", "UPSTART_SESSION",
    "GNOME_DESKTOP_SESSION_ID", "GNOME_SHELL_SESSION_MODE", "MATE_DESKTOP_SESSION_ID", "XRDP_SESSION",
    "KDE_FULL_SESSION", "KDE_SESSION_UID", "KDE_SESSION_VERSION", "HYPRLAND_INSTANCE_SIGNATURE",
    // The display server's and the agents' files and sockets: where a secret lies, not one.
    "XAUTHORITY", "ICEAUTHORITY", "SSH_AUTH_SOCK", "SSH_AGENT_PID", "GPG_AGENT_INFO", "KRB5CCNAME",
    // Terminals, multiplexers and shell helpers naming their own session.
    "KONSOLE_DBUS_SESSION", "SHELL_SESSION_ID", "TERM_SESSION_ID", "WT_SESSION", "ZELLIJ_SESSION_NAME",
    "KITTY_PUBLIC_KEY", "STARSHIP_SESSION_KEY"};

// Families of them, by the beginning of the name.
constexpr std::array<std::string_view, 3> kDesktopPrefixes = {"XDG_", "GNOME_KEYRING_", "DBUS_"};

// The pager's key bindings file and text.
constexpr std::array<std::string_view, 3> kPagerVariables = {"LESSKEY", "LESSKEYIN", "LESSKEY_CONTENT"};

// The secret words a longer word may end in and still name a secret: PGPASSWORD, APIKEY,
// MYSQLPWD, OAUTH. Not "session", "access" and "private", which end ordinary words
// (GDMSESSION, NOACCESS).
constexpr std::array<std::string_view, 11> kEndings = {"key",        "token",  "secret",   "password",
                                                       "passwd",     "pwd",    "auth",     "bearer",
                                                       "credential", "cookie", "signature"};

// Ordinary words that end in one of them.
constexpr std::array<std::string_view, 2> kOrdinaryWords = {"hotkey", "hotkeys"};

std::string upperCased(std::string_view name) {
  std::string upper(name);
  std::transform(upper.begin(), upper.end(), upper.begin(),
                 [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; });
  return upper;
}

template <std::size_t N> bool isAmong(std::string_view word, const std::array<std::string_view, N>& words) {
  return std::find(words.begin(), words.end(), word) != words.end();
}

bool isDesktopVariable(std::string_view name) {
  const std::string upper = upperCased(name);
  return isAmong(upper, kDesktopVariables) || isAmong(upper, kPagerVariables) ||
         std::any_of(kDesktopPrefixes.begin(), kDesktopPrefixes.end(),
                     [&](std::string_view prefix) { return upper.starts_with(prefix); });
}

// One word of a name, lower-cased, without a number at its end (TOKEN2) or a plural's "s".
bool isSecretWord(std::string word) {
  while (!word.empty() && word.back() >= '0' && word.back() <= '9') {
    word.pop_back();
  }
  if (word.empty() || isAmong(std::string_view(word), kOrdinaryWords)) {
    return false;
  }
  std::string_view stem = word;
  if (stem.size() > 1 && stem.back() == 's') {
    stem.remove_suffix(1);
  }
  return std::any_of(detail::secretWords.begin(), detail::secretWords.end(),
                     [&](std::string_view secret) { return word == secret || stem == secret; }) ||
         std::any_of(kEndings.begin(), kEndings.end(), [&](std::string_view ending) {
           return word.ends_with(ending) || stem.ends_with(ending);
         });
}

} // namespace

bool isSecretVariable(std::string_view name) {
  if (isDesktopVariable(name)) {
    return false;
  }
  const std::string lower = detail::lowercased(name);
  std::size_t begin = 0;
  while (begin <= lower.size()) {
    const std::size_t end = std::min(lower.find_first_of("_-.", begin), lower.size());
    if (isSecretWord(lower.substr(begin, end - begin))) {
      return true;
    }
    begin = end + 1;
  }
  return false;
}

bool namesAnExistingPath(std::string_view value) {
  if (!value.starts_with('/') ||
      value.find_first_of(std::string_view("\0\n\r", 3)) != std::string_view::npos) {
    return false;
  }
  std::error_code error;
  // The link itself counts: a link whose file is gone still says where the secret was.
  return std::filesystem::exists(std::filesystem::symlink_status(std::filesystem::path(value), error));
}

std::vector<std::string> environmentSecrets(const TextMap& environment) {
  std::vector<std::string> found;
  for (const auto& [name, value] : environment) {
    if (isSecretVariable(name) && !namesAnExistingPath(value)) {
      found.push_back(value);
    }
  }
  return found;
}

} // namespace torvik::SecretMask
