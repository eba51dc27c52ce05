#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace torvik::SecretMask {

/// Known secret values made ready for matching once, so that a text is masked with many values in
/// one pass over it rather than one pass per value. It is built whenever the values change and
/// then only read, from any thread.
class KnownSet {
public:
  KnownSet();
  explicit KnownSet(const std::vector<std::string>& values);
  ~KnownSet();
  KnownSet(const KnownSet&) = delete;
  KnownSet& operator=(const KnownSet&) = delete;

  /// The usable values, each once (a value too short or made only of references is left out).
  const std::vector<std::string>& values() const;
  bool empty() const;

  /// The text with every occurrence of a value masked; the invisible characters are taken out
  /// first, as `maskKnown` does.
  std::string masked(std::string_view text) const;

private:
  // Masks with the matcher itself, which no caller needs to see.
  friend std::string scrub(std::string_view text, const KnownSet& known);
  struct Compiled;
  std::unique_ptr<const Compiled> compiled_;
};

/// `scrub` with a compiled set: the known values of the set, then every secret shape.
std::string scrub(std::string_view text, const KnownSet& known);

} // namespace torvik::SecretMask
