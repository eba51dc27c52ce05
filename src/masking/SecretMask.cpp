#include "masking/SecretMask.h"

#include "masking/KnownMatcher.h"
#include "masking/SecretMaskHidden.h"
#include "masking/SecretMaskKnown.h"
#include "masking/SecretMaskPatterns.h"
#include "masking/SecretMaskTokens.h"
#include "platform/Regex.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <array>

namespace torvik::SecretMask {

namespace {

using detail::decodedWhereURLsHideKnownValues;
using detail::Hidden;
using detail::hide;
using detail::holds;
using detail::isUsableKnownValue;
using detail::KnownMatcher;

constexpr std::array<std::string_view, 3> kHeaderFlags = {"header", "headers", "h"};

// The text rebuilt from its unmatched stretches and each match's replacement.
template <typename Replace>
std::string rebuilt(const std::string& text, const std::vector<Regex::Match>& matches, Replace replace) {
  if (matches.empty()) {
    return text;
  }
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  for (const Regex::Match& match : matches) {
    out.append(text, copied, match.whole.begin - copied);
    out += replace(match);
    copied = match.whole.end;
  }
  out.append(text, copied, std::string::npos);
  return out;
}

std::string_view trimmedOf(std::string_view text, char c) {
  while (!text.empty() && text.front() == c) {
    text.remove_prefix(1);
  }
  while (!text.empty() && text.back() == c) {
    text.remove_suffix(1);
  }
  return text;
}

// Spaces and tabs only: a value that spans lines keeps its line breaks.
std::string_view trimmedBlanks(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) {
    text.remove_prefix(1);
  }
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) {
    text.remove_suffix(1);
  }
  return text;
}

std::string_view slice(std::string_view text, const Regex::Range& range) {
  return text.substr(range.begin, range.size());
}

bool namePassesAssignmentStep(std::string_view name) {
  if (std::all_of(name.begin(), name.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; })) {
    return std::all_of(name.begin(), name.end(), [](char c) {
      return c == '_' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    });
  }
  const auto boundaries = Unicode::graphemeBoundaries(name);
  for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
    const std::string_view character = name.substr(boundaries[i], boundaries[i + 1] - boundaries[i]);
    if (character != "_" && !detail::isLetterOrNumberCharacter(character)) {
      return false;
    }
  }
  return true;
}

bool isTokenCharacter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '+' || c == '=' || c == '.';
}

// Where one of the names stands whole in a text: not part of a longer run of token characters,
// though full stops may follow it (they end a sentence, and a token-shaped match takes them in).
class NameStretches {
public:
  NameStretches(std::string_view text, const std::vector<std::string>& names) {
    for (const std::string& name : names) {
      if (name.empty()) {
        continue;
      }
      for (std::size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
        std::size_t end = at + name.size();
        while (end < text.size() && text[end] == '.') {
          ++end;
        }
        if ((at == 0 || !isTokenCharacter(text[at - 1])) &&
            (end == text.size() || !isTokenCharacter(text[end]))) {
          m_stretches.push_back({at, end});
        }
      }
    }
  }
  /// Whether the range lies inside one of them.
  bool cover(const Regex::Range& range) const {
    return std::any_of(m_stretches.begin(), m_stretches.end(), [&](const Regex::Range& stretch) {
      return stretch.begin <= range.begin && range.end <= stretch.end;
    });
  }

private:
  std::vector<Regex::Range> m_stretches;
};

} // namespace

namespace detail {

std::string scrubbed(std::string_view text,
                     const KnownMatcher& known,
                     Hidden* hidden,
                     const std::vector<std::string>& names) {
  // Known values first, on the whole text: the shapes below would take the parts of one apart.
  std::string current = maskedKnown(text, known);

  current = rebuilt(current, authSchemeMatches(current), [&](const Regex::Match& match) {
    // The scheme word as written (the match up to its first white space), then the mask.
    const Regex::Range& scheme = *match.groups[0];
    hide(hidden, Unicode::trimmed(slice(current, {scheme.end, match.whole.end})));
    return std::string(slice(current, scheme)) + " " + std::string(dots);
  });

  current = rebuilt(current, secretPairMatches(current), [&](const Regex::Match& match) {
    const std::string_view whole = slice(current, match.whole);
    const auto separator = patterns().pairSeparator.find(whole);
    const std::size_t keep = separator ? separator->whole.end : whole.size();
    hide(hidden, whole.substr(keep));
    return std::string(whole.substr(0, keep)) + std::string(dots);
  });

  current = rebuilt(current, urlMatches(current), [&](const Regex::Match& match) {
    return maskedURLMatch(slice(current, match.whole), known, hidden);
  });

  // A name a server gave (its tool's, say) has a token's shape as often as not, and is shown as it
  // is; a known value in it was masked above, and then the name no longer stands there whole.
  std::optional<NameStretches> nameStretches;
  return rebuilt(current, tokenLikeMatches(current), [&](const Regex::Match& match) {
    const std::string_view word = slice(current, match.whole);
    if (!looksLikeToken(word)) {
      return std::string(word);
    }
    if (!names.empty()) {
      if (!nameStretches) {
        nameStretches.emplace(current, names);
      }
      if (nameStretches->cover(match.whole)) {
        return std::string(word);
      }
    }
    hide(hidden, word);
    return std::string(dots);
  });
}

} // namespace detail

namespace detail {

std::string maskedKnown(std::string_view text, const KnownMatcher& known) {
  // A character that shows nothing could hide a value from the match, and would be taken out
  // where the text is shown anyway, leaving the value whole.
  std::string visible = withoutInvisibles(text);
  if (known.empty()) {
    return visible;
  }
  return known.masked(decodedWhereURLsHideKnownValues(std::move(visible), known));
}

} // namespace detail

std::string scrub(std::string_view text, const std::vector<std::string>& known) {
  return detail::scrubbed(text, *detail::matcherFor(known), nullptr);
}

std::string
scrub(std::string_view text, const std::vector<std::string>& known, const std::vector<std::string>& names) {
  return detail::scrubbed(text, *detail::matcherFor(known), nullptr, names);
}

std::string maskKnown(std::string_view text, const std::vector<std::string>& known) {
  return detail::maskedKnown(text, *detail::matcherFor(known));
}

namespace {

// A header line's value: trimmed, and its last word apart, as a header's known values are.
void hideHeaderValue(Hidden* hidden, std::string_view name, std::string_view value) {
  if (hidden != nullptr) {
    hidden->addHeader(name, value);
  }
}

std::string maskedHeaderLine(std::string_view line, Hidden* hidden) {
  if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    const std::string name = Unicode::trimmed(line.substr(0, colon));
    if (!name.empty()) {
      hideHeaderValue(hidden, name, Unicode::trimmed(line.substr(colon + 1)));
      return name + ": " + std::string(dots);
    }
  }
  hideHeaderValue(hidden, {}, line);
  return std::string(dots);
}

// The whole of a value that a rule masks by where it stands.
std::string hiddenWhole(std::string_view value, Hidden* hidden) {
  hide(hidden, value);
  return std::string(dots);
}

std::string maskArgumentByShape(std::string_view argument,
                                const std::optional<std::string>& after,
                                const KnownMatcher& known,
                                Hidden* hidden) {
  // The value of a flag given as the argument before it.
  if (after && after->starts_with("-") && !holds(*after, "=") && !argument.starts_with("-")) {
    const std::string_view flag = trimmedOf(*after, '-');
    const std::string lowerFlag = detail::lowercased(flag);
    if (std::find(kHeaderFlags.begin(), kHeaderFlags.end(), lowerFlag) != kHeaderFlags.end()) {
      return maskedHeaderLine(argument, hidden);
    }
    if (isSecretName(flag) || flag == "k") {
      return hiddenWhole(argument, hidden);
    }
  }

  if (!argument.starts_with("-") || !holds(argument, "=")) {
    const auto eq = argument.find('=');
    if (!argument.starts_with("-") && eq != std::string_view::npos && eq > 0) {
      const std::string_view name = argument.substr(0, eq);
      if (namePassesAssignmentStep(name) && isSecretName(name)) {
        return std::string(name) + "=" + hiddenWhole(argument.substr(eq + 1), hidden);
      }
    }
    if (const auto colon = argument.find(':'); colon != std::string_view::npos && !holds(argument, "://")) {
      if (isSecretName(argument.substr(0, colon))) {
        return maskedHeaderLine(argument, hidden);
      }
    }
    if (holds(argument, "://")) {
      return detail::maskedURL(argument, known, hidden);
    }
    if (looksLikeToken(argument)) {
      return hiddenWhole(argument, hidden);
    }
    return detail::scrubbed(argument, known, hidden);
  }

  // A flag with its value: "--name=value".
  const auto eq = argument.find('=');
  const std::string_view name = argument.substr(0, eq);
  const std::string_view value = argument.substr(eq + 1);
  std::string masked;
  if (isSecretName(name)) {
    masked = hiddenWhole(value, hidden);
  } else if (detail::lowercased(trimmedOf(name, '-')).starts_with("header")) {
    masked = maskedHeaderLine(value, hidden);
  } else if (holds(value, "://")) {
    masked = detail::maskedURL(value, known, hidden);
  } else if (looksLikeToken(value)) {
    masked = hiddenWhole(value, hidden);
  } else {
    masked = detail::scrubbed(value, known, hidden);
  }
  return std::string(name) + "=" + masked;
}

std::string maskedArgument(std::string_view argument,
                           const std::optional<std::string>& after,
                           const KnownMatcher& known,
                           Hidden* hidden) {
  // The rules above keep names (of flags, variables, headers) and judge a "--name=value" value
  // alone, so a known secret that spans the "=" or sits in a name would survive them.
  return known.masked(maskArgumentByShape(argument, after, known, hidden));
}

std::string maskedCommandLine(const std::optional<std::string>& command,
                              const std::vector<std::string>& args,
                              const KnownMatcher& known,
                              Hidden* hidden) {
  std::string out;
  bool first = true;
  const auto append = [&](const std::string& part) {
    if (!first) {
      out += ' ';
    }
    first = false;
    out += part;
  };
  if (command && !command->empty()) {
    append(detail::scrubbed(*command, known, hidden));
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    append(maskedArgument(args[i], i == 0 ? std::nullopt : std::optional<std::string>(args[i - 1]), known,
                          hidden));
  }
  // A known value with a space in it can span two arguments.
  return known.masked(out);
}

} // namespace

std::string maskHeaderLine(std::string_view line) {
  return maskedHeaderLine(line, nullptr);
}

std::string maskArgument(std::string_view argument,
                         const std::optional<std::string>& after,
                         const std::vector<std::string>& known) {
  return maskedArgument(argument, after, *detail::matcherFor(known), nullptr);
}

std::string commandLine(const std::optional<std::string>& command,
                        const std::vector<std::string>& args,
                        const std::vector<std::string>& known) {
  return maskedCommandLine(command, args, *detail::matcherFor(known), nullptr);
}

std::vector<std::string> hiddenInCommandLine(const std::optional<std::string>& command,
                                             const std::vector<std::string>& args,
                                             const std::vector<std::string>& known,
                                             HeaderValues headers) {
  Hidden hidden(headers);
  maskedCommandLine(command, args, *detail::matcherFor(known), &hidden);
  return hidden.take();
}

namespace detail {

std::vector<std::string_view>
headerValues(std::string_view name, std::string_view value, HeaderValues which) {
  value = trimmedBlanks(value);
  std::string_view last;
  for (std::string_view piece : splitKeepingEmpty(value, ' ')) {
    if (!piece.empty()) {
      last = piece;
    }
  }
  const bool secretName = which == HeaderValues::all || isSecretName(name);
  std::vector<std::string_view> values;
  if (secretName || looksLikeToken(value)) {
    values.push_back(value);
  }
  if (!last.empty() && last != value && (secretName || looksLikeToken(last))) {
    values.push_back(last);
  }
  return values;
}

} // namespace detail

namespace {

std::vector<std::string> secretsOf(const TextMap& env, const TextMap& headers, HeaderValues which) {
  std::vector<std::string> found;
  for (const auto& [name, raw] : env) {
    const std::string_view value = trimmedBlanks(raw);
    if (!isUsableKnownValue(value)) {
      continue;
    }
    if (holds(value, "://")) {
      for (auto& part : urlSecrets(value)) {
        found.push_back(std::move(part));
      }
    }
    if (isSecretName(name) || looksLikeToken(value)) {
      found.emplace_back(value);
    }
  }
  for (const auto& [name, raw] : headers) {
    for (std::string_view value : detail::headerValues(name, raw, which)) {
      if (isUsableKnownValue(value)) {
        found.emplace_back(value);
      }
    }
  }
  return found;
}

} // namespace

std::vector<std::string> knownSecrets(const TextMap& env, const TextMap& headers) {
  return secretsOf(env, headers, HeaderValues::all);
}

std::vector<std::string> sharedSecrets(const TextMap& env, const TextMap& headers) {
  return secretsOf(env, headers, HeaderValues::secretByNameOrShape);
}

bool isSecretName(std::string_view name) {
  const std::string lower = detail::lowercased(name);
  return std::any_of(detail::secretWords.begin(), detail::secretWords.end(),
                     [&](std::string_view word) { return holds(lower, word); });
}

} // namespace torvik::SecretMask
