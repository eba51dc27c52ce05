#include "masking/SecretMask.h"

#include "masking/SecretMaskPatterns.h"
#include "masking/SecretMaskTokens.h"
#include "platform/Regex.h"
#include "platform/URLComponents.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <array>

namespace torvik::SecretMask {

namespace {

using detail::characterCount;
using detail::isMixedWord;
using detail::isUsableKnownValue;

constexpr std::array<std::string_view, 14> kSecretWords = {
    "key",    "token",      "secret", "password", "passwd",  "pwd",       "auth",
    "bearer", "credential", "cookie", "session",  "private", "signature", "access"};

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

bool contains(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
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

// The usable known values, longest first; equal lengths keep their given order.
std::vector<std::string> usableLongestFirst(const std::vector<std::string>& known) {
  std::vector<std::pair<std::size_t, std::string>> sized;
  for (const auto& value : known) {
    if (isUsableKnownValue(value)) {
      sized.emplace_back(characterCount(value), value);
    }
  }
  std::stable_sort(sized.begin(), sized.end(),
                   [](const auto& a, const auto& b) { return a.first > b.first; });
  std::vector<std::string> values;
  values.reserve(sized.size());
  for (auto& entry : sized) {
    values.push_back(std::move(entry.second));
  }
  return values;
}

// Every non-overlapping occurrence, left to right, on the text as it was before this value.
std::string replaceEvery(const std::string& text, std::string_view value) {
  std::size_t at = text.find(value);
  if (at == std::string::npos) {
    return text;
  }
  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;
  while (at != std::string::npos) {
    out.append(text, copied, at - copied);
    out += dots;
    copied = at + value.size();
    at = text.find(value, copied);
  }
  out.append(text, copied, std::string::npos);
  return out;
}

std::string maskKnownValues(std::string text, const std::vector<std::string>& usable) {
  for (const auto& value : usable) {
    text = replaceEvery(text, value);
  }
  return text;
}

std::string_view slice(std::string_view text, const Regex::Range& range) {
  return text.substr(range.begin, range.size());
}

// A path segment that reads as a credential, or that holds a known secret.
bool isSecretSegment(std::string_view segment, const std::vector<std::string>& usableKnown) {
  if (looksLikeToken(segment)) {
    return true;
  }
  const std::size_t count = characterCount(segment);
  if (count >= 10 && isMixedWord(segment)) {
    return true;
  }
  if (count >= 16) {
    std::string letters;
    for (char c : segment) {
      if (c != '-' && c != '_') {
        letters += c;
      }
    }
    if (characterCount(letters) >= 12 && isMixedWord(letters)) {
      return true;
    }
  }
  return std::any_of(usableKnown.begin(), usableKnown.end(),
                     [&](const std::string& value) { return contains(segment, value); });
}

// Judged as written and as it reads once decoded, so a percent-escaped secret is still caught.
bool isSecretSegmentInAnyForm(std::string_view segment, const std::vector<std::string>& usableKnown) {
  if (isSecretSegment(segment, usableKnown)) {
    return true;
  }
  const auto decoded = percentDecoded(segment);
  return decoded && *decoded != segment && isSecretSegment(*decoded, usableKnown);
}

std::vector<std::string_view> splitKeepingEmpty(std::string_view text, char separator) {
  std::vector<std::string_view> pieces;
  while (true) {
    const auto at = text.find(separator);
    pieces.push_back(text.substr(0, at));
    if (at == std::string_view::npos) {
      return pieces;
    }
    text.remove_prefix(at + 1);
  }
}

std::string maskedPath(std::string_view path, const std::vector<std::string>& usableKnown) {
  std::string out;
  bool first = true;
  for (std::string_view segment : splitKeepingEmpty(path, '/')) {
    if (!first) {
      out += '/';
    }
    first = false;
    if (isSecretSegmentInAnyForm(segment, usableKnown)) {
      out += dots;
    } else {
      out += segment;
    }
  }
  return out;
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

// The decoded form first, then the text as written when it differs; only usable ones.
void addCandidate(std::vector<std::string>& out, std::string_view written) {
  const auto decoded = percentDecoded(written);
  if (decoded && isUsableKnownValue(*decoded)) {
    out.push_back(*decoded);
  }
  if ((!decoded || *decoded != written) && isUsableKnownValue(written)) {
    out.emplace_back(written);
  }
}

// A URL the parser refuses because its authority cannot be read (a port that is a variable, an
// unclosed bracket): the reader still sees its user information, so that is masked all the same,
// and what follows the authority is judged as any URL's path, query and fragment are. Scheme,
// host and port stay as written.
std::string maskUnreadableURL(std::string_view text, const std::vector<std::string>& known) {
  const auto marker = text.find("://");
  if (marker == std::string_view::npos) {
    return std::string(text);
  }
  const std::size_t authorityBegin = marker + 3;
  const std::size_t authorityEnd = std::min(text.find_first_of("/?#", authorityBegin), text.size());
  const std::string_view authority = text.substr(authorityBegin, authorityEnd - authorityBegin);
  std::string out(text.substr(0, authorityBegin));
  std::string_view hostAndPort = authority;
  if (const auto at = authority.rfind('@'); at != std::string_view::npos) {
    const std::string_view userInfo = authority.substr(0, at);
    const auto colon = userInfo.find(':');
    if (!userInfo.substr(0, colon).empty()) {
      out += dots;
    }
    if (colon != std::string_view::npos) {
      out += ":" + std::string(dots);
    }
    out += "@";
    hostAndPort = authority.substr(at + 1);
  }
  out += hostAndPort;
  const std::string_view rest = text.substr(authorityEnd);
  if (rest.empty()) {
    return out;
  }
  // The rest behind an authority the parser reads, which is then taken off again.
  const std::string standIn = std::string(text.substr(0, authorityBegin)) + "host";
  const std::string withStandIn = standIn + std::string(rest);
  const auto parts = URLComponents::parse(withStandIn);
  const std::string masked = parts && parts->scheme ? url(withStandIn, known) : std::string();
  out += masked.starts_with(standIn) ? masked.substr(standIn.size()) : std::string(dots);
  return out;
}

bool isControlByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

bool isSchemeByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '.' ||
         c == '-';
}

// Where the first URL of a stretch of a URL match begins. The stretch holds nothing that ends a
// match, so the URL runs to its end: it begins at the first letter of the scheme characters
// right before a "://" that something follows.
std::optional<std::size_t> firstURLStart(std::string_view stretch) {
  for (auto marker = stretch.find("://"); marker != std::string_view::npos && marker + 3 < stretch.size();
       marker = stretch.find("://", marker + 1)) {
    std::size_t start = marker;
    while (start > 0 && isSchemeByte(stretch[start - 1])) {
      --start;
    }
    while (start < marker && !((stretch[start] >= 'a' && stretch[start] <= 'z') ||
                               (stretch[start] >= 'A' && stretch[start] <= 'Z'))) {
      ++start;
    }
    if (start < marker) {
      return start;
    }
  }
  return std::nullopt;
}

// One match of the URL pattern, masked. A control character cannot stand in a URL (a program's
// output often puts a colour code right after one), so the URL ends before it and what follows
// is free text again, in which a further URL runs to the end of the match.
std::string maskURLMatch(std::string_view candidate, const std::vector<std::string>& known) {
  std::string out;
  while (true) {
    const auto control = std::find_if(candidate.begin(), candidate.end(), isControlByte);
    const std::string_view head = candidate.substr(0, static_cast<std::size_t>(control - candidate.begin()));
    const auto parts = URLComponents::parse(head);
    out += parts && parts->scheme ? url(head, known) : maskUnreadableURL(head, known);
    if (control == candidate.end()) {
      return out;
    }
    const std::string_view rest = candidate.substr(head.size());
    const auto next = firstURLStart(rest);
    if (!next) {
      return out + std::string(rest);
    }
    out += rest.substr(0, *next);
    candidate = rest.substr(*next);
  }
}

} // namespace

std::string scrub(std::string_view text, const std::vector<std::string>& known) {
  std::string current = maskKnownValues(std::string(text), usableLongestFirst(known));

  current = rebuilt(current, detail::authSchemeMatches(current), [&](const Regex::Match& match) {
    // The scheme word as written (the match up to its first white space), then the mask.
    return std::string(slice(current, *match.groups[0])) + " " + std::string(dots);
  });

  current = rebuilt(current, detail::secretPairMatches(current), [&](const Regex::Match& match) {
    const std::string_view whole = slice(current, match.whole);
    const auto separator = detail::patterns().pairSeparator.find(whole);
    const std::size_t keep = separator ? separator->whole.end : whole.size();
    return std::string(whole.substr(0, keep)) + std::string(dots);
  });

  current = rebuilt(current, detail::urlMatches(current), [&](const Regex::Match& match) {
    return maskURLMatch(slice(current, match.whole), known);
  });

  return rebuilt(current, detail::tokenLikeMatches(current), [&](const Regex::Match& match) {
    const std::string_view word = slice(current, match.whole);
    return looksLikeToken(word) ? std::string(dots) : std::string(word);
  });
}

std::string url(std::string_view text, const std::vector<std::string>& known) {
  auto parts = URLComponents::parse(text);
  if (!parts || !parts->scheme) {
    return scrub(text, known);
  }
  const std::vector<std::string> usable = usableLongestFirst(known);
  if (parts->password) {
    parts->password = std::string(dots);
  }
  if (parts->user && !parts->user->empty()) {
    parts->user = std::string(dots);
  }
  if (auto items = parts->queryItems(); !items.empty()) {
    for (auto& item : items) {
      if (item.value) {
        item.value = std::string(dots);
      }
    }
    parts->setQueryItems(items);
  }
  if (!parts->path.empty()) {
    parts->path = maskedPath(parts->path, usable);
  }
  if (parts->fragment && !parts->fragment->empty()) {
    parts->fragment = std::string(dots);
  }
  const std::string rebuilt = parts->text();
  const auto decoded = percentDecoded(rebuilt);
  // Decoding can spell out a known secret that was escaped in a part that is otherwise kept
  // (the host, a query name), so the known values are masked once more in the final text.
  return maskKnownValues(decoded ? *decoded : rebuilt, usable);
}

std::string maskHeaderLine(std::string_view line) {
  if (const auto colon = line.find(':'); colon != std::string_view::npos) {
    const std::string name = Unicode::trimmed(line.substr(0, colon));
    if (!name.empty()) {
      return name + ": " + std::string(dots);
    }
  }
  return std::string(dots);
}

namespace {

std::string maskArgumentByShape(std::string_view argument,
                                const std::optional<std::string>& after,
                                const std::vector<std::string>& known) {
  // The value of a flag given as the argument before it.
  if (after && after->starts_with("-") && !contains(*after, "=") && !argument.starts_with("-")) {
    const std::string_view flag = trimmedOf(*after, '-');
    const std::string lowerFlag = detail::lowercased(flag);
    if (std::find(kHeaderFlags.begin(), kHeaderFlags.end(), lowerFlag) != kHeaderFlags.end()) {
      return maskHeaderLine(argument);
    }
    if (isSecretName(flag) || flag == "k") {
      return std::string(dots);
    }
  }

  if (!argument.starts_with("-") || !contains(argument, "=")) {
    const auto eq = argument.find('=');
    if (!argument.starts_with("-") && eq != std::string_view::npos && eq > 0) {
      const std::string_view name = argument.substr(0, eq);
      if (namePassesAssignmentStep(name) && isSecretName(name)) {
        return std::string(name) + "=" + std::string(dots);
      }
    }
    if (const auto colon = argument.find(':');
        colon != std::string_view::npos && !contains(argument, "://")) {
      if (isSecretName(argument.substr(0, colon))) {
        return maskHeaderLine(argument);
      }
    }
    if (contains(argument, "://")) {
      return url(argument, known);
    }
    if (looksLikeToken(argument)) {
      return std::string(dots);
    }
    return scrub(argument, known);
  }

  // A flag with its value: "--name=value".
  const auto eq = argument.find('=');
  const std::string_view name = argument.substr(0, eq);
  const std::string_view value = argument.substr(eq + 1);
  std::string masked;
  if (isSecretName(name)) {
    masked = std::string(dots);
  } else if (detail::lowercased(trimmedOf(name, '-')).starts_with("header")) {
    masked = maskHeaderLine(value);
  } else if (contains(value, "://")) {
    masked = url(value, known);
  } else if (looksLikeToken(value)) {
    masked = std::string(dots);
  } else {
    masked = scrub(value, known);
  }
  return std::string(name) + "=" + masked;
}

} // namespace

std::string maskArgument(std::string_view argument,
                         const std::optional<std::string>& after,
                         const std::vector<std::string>& known) {
  // The rules above keep names (of flags, variables, headers) and judge a "--name=value" value
  // alone, so a known secret that spans the "=" or sits in a name would survive them.
  return maskKnownValues(maskArgumentByShape(argument, after, known), usableLongestFirst(known));
}

std::string commandLine(const std::optional<std::string>& command,
                        const std::vector<std::string>& args,
                        const std::vector<std::string>& known) {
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
    append(scrub(*command, known));
  }
  for (std::size_t i = 0; i < args.size(); ++i) {
    append(maskArgument(args[i], i == 0 ? std::nullopt : std::optional<std::string>(args[i - 1]), known));
  }
  // A known value with a space in it can span two arguments.
  return maskKnownValues(std::move(out), usableLongestFirst(known));
}

std::vector<std::string> knownSecrets(const TextMap& env, const TextMap& headers) {
  std::vector<std::string> found;
  for (const auto& [name, raw] : env) {
    const std::string_view value = trimmedBlanks(raw);
    if (!isUsableKnownValue(value)) {
      continue;
    }
    if (contains(value, "://")) {
      for (auto& part : urlSecrets(value)) {
        found.push_back(std::move(part));
      }
    }
    if (isSecretName(name) || looksLikeToken(value)) {
      found.emplace_back(value);
    }
  }
  for (const auto& [name, raw] : headers) {
    const std::string_view value = trimmedBlanks(raw);
    if (isUsableKnownValue(value)) {
      found.emplace_back(value);
    }
    std::string_view last;
    for (std::string_view piece : splitKeepingEmpty(value, ' ')) {
      if (!piece.empty()) {
        last = piece;
      }
    }
    if (!last.empty() && last != value && isUsableKnownValue(last)) {
      found.emplace_back(last);
    }
  }
  return found;
}

std::vector<std::string> urlSecrets(std::string_view text) {
  std::vector<std::string> found;
  const auto parts = URLComponents::parse(text);
  if (!parts || !parts->scheme) {
    return found;
  }
  if (parts->user) {
    addCandidate(found, *parts->user);
  }
  if (parts->password) {
    addCandidate(found, *parts->password);
  }
  for (const auto& item : parts->queryItems()) {
    if (item.value) {
      addCandidate(found, *item.value);
    }
  }
  for (std::string_view segment : splitKeepingEmpty(parts->path, '/')) {
    if (!segment.empty() && isSecretSegmentInAnyForm(segment, {})) {
      addCandidate(found, segment);
    }
  }
  return found;
}

bool isSecretName(std::string_view name) {
  const std::string lower = detail::lowercased(name);
  return std::any_of(kSecretWords.begin(), kSecretWords.end(),
                     [&](std::string_view word) { return contains(lower, word); });
}

} // namespace torvik::SecretMask
