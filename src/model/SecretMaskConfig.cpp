/*
 * Gathers the values to be masked for a server's config and applies them to texts. One collector,
 * secretsOf, serves both the full and the shared set, and the overloads for several configs and
 * for a snapshot build on the full one. The masking overloads add a computer-wide KnownSet to an
 * entry's own values, and fall back to the own values when that set is null or empty.
 */
#include "model/SecretMaskConfig.h"

#include "masking/KnownSet.h"
#include "masking/SecretMask.h"
#include "model/ServerConfig.h"
#include "model/ServerSnapshot.h"

#include <algorithm>

namespace torvik::SecretMask {

// Keeps the order of first appearance. Each value is searched for in the growing list, so
// duplicates within `more` are dropped too.
void appendNew(std::vector<std::string>& known, std::vector<std::string> more) {
  for (auto& value : more) {
    if (std::find(known.begin(), known.end(), value) == known.end()) {
      known.push_back(std::move(value));
    }
  }
}

namespace {

// The order of steps matters: environment, header and URL values are collected first, because the
// launch text search at the end takes them as its known values. `headers` picks between the full
// set and the shared one, and is also handed to the command line search.
std::vector<std::string> secretsOf(const ServerConfig& config, HeaderValues headers) {
  std::vector<std::string> known = headers == HeaderValues::all ? knownSecrets(config.env, config.headers)
                                                                : sharedSecrets(config.env, config.headers);
  if (config.url) {
    auto fromURL = urlSecrets(*config.url);
    known.insert(known.end(), std::make_move_iterator(fromURL.begin()),
                 std::make_move_iterator(fromURL.end()));
  }
  // Whatever the launch text hides is known too: a server that prints the arguments or the URL
  // it was given must show them masked as that text does, in its failure reasons and everywhere.
  if (config.transport == TransportKind::stdio) {
    appendNew(known, hiddenInCommandLine(config.command, config.args, known, headers));
  } else if (config.url) {
    // Only a transport other than stdio gets here, matching the choice launchText makes between
    // command line and URL.
    appendNew(known, hiddenInURL(*config.url, known));
  }
  return known;
}

} // namespace

std::vector<std::string> knownSecrets(const ServerConfig& config) {
  return secretsOf(config, HeaderValues::all);
}

std::vector<std::string> sharedSecrets(const ServerConfig& config) {
  return secretsOf(config, HeaderValues::secretByNameOrShape);
}

std::vector<std::string> knownSecrets(const std::vector<ServerConfig>& configs) {
  std::vector<std::string> known;
  for (const ServerConfig& config : configs) {
    // Entries of one server often repeat the same values, so they are merged through appendNew
    // rather than joined.
    appendNew(known, knownSecrets(config));
  }
  return known;
}

std::vector<std::string> knownSecrets(const ServerSnapshot& snapshot) {
  std::vector<std::string> known = knownSecrets(snapshot.config);
  appendNew(known, snapshot.filledInSecrets);
  return known;
}

std::string launchText(const ServerConfig& config, const std::vector<std::string>& known) {
  if (config.transport == TransportKind::stdio) {
    return commandLine(config.command, config.args, known);
  }
  return config.url ? url(*config.url, known) : std::string();
}

namespace {

// A null pointer and an empty set are treated alike, so callers may pass either, and `computer` is
// dereferenced only after this returns true.
bool holdsValues(const KnownSet* computer) {
  return computer != nullptr && !computer->empty();
}

} // namespace

std::string scrub(std::string_view text, const KnownSet* computer, const std::vector<std::string>& own) {
  if (!holdsValues(computer)) {
    return scrub(text, own);
  }
  // The computer's set must see the unaltered text: masking `own` first could change part of a
  // longer value, which the set would then no longer match.
  return scrub(computer->masked(text), own);
}

std::string scrub(std::string_view text,
                  const KnownSet* computer,
                  const std::vector<std::string>& own,
                  const std::vector<std::string>& names) {
  if (!holdsValues(computer)) {
    return scrub(text, own, names);
  }
  return scrub(computer->masked(text), own, names);
}

std::string maskKnown(std::string_view text, const KnownSet* computer, const std::vector<std::string>& own) {
  if (!holdsValues(computer)) {
    return maskKnown(text, own);
  }
  return maskKnown(computer->masked(text), own);
}

std::string
launchText(const ServerConfig& config, const std::vector<std::string>& own, const KnownSet* computer) {
  // Here `own` goes first, since it is applied while the launch text is being built, and the
  // computer's values then run over the finished string.
  std::string text = launchText(config, own);
  return holdsValues(computer) ? computer->masked(text) : text;
}

} // namespace torvik::SecretMask
