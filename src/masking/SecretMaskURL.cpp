// The URL side of SecretMask: URLs masked part by part, the URLs met in free text, and the secret
// parts of a URL as known values.

#include "masking/KnownMatcher.h"
#include "masking/SecretMask.h"
#include "masking/SecretMaskHidden.h"
#include "masking/SecretMaskKnown.h"
#include "masking/SecretMaskPatterns.h"
#include "masking/SecretMaskTokens.h"
#include "platform/URLComponents.h"

#include <algorithm>

namespace torvik::SecretMask {

namespace detail {

namespace {

// A path segment that reads as a credential, or that holds a known secret.
bool isSecretSegment(std::string_view segment, const KnownMatcher& known) {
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
  return known.holdsAsWritten(segment);
}

// Judged as written and as it reads once decoded, so a percent-escaped secret is still caught.
bool isSecretSegmentInAnyForm(std::string_view segment, const KnownMatcher& known) {
  if (isSecretSegment(segment, known)) {
    return true;
  }
  const auto decoded = percentDecoded(segment);
  return decoded && *decoded != segment && isSecretSegment(*decoded, known);
}

std::string maskedPath(std::string_view path, const KnownMatcher& known, Hidden* hidden) {
  std::string out;
  bool first = true;
  for (std::string_view segment : splitKeepingEmpty(path, '/')) {
    if (!first) {
      out += '/';
    }
    first = false;
    if (isSecretSegmentInAnyForm(segment, known)) {
      out += dots;
      if (hidden != nullptr) {
        hidden->addURLPart(segment);
      }
    } else {
      out += segment;
    }
  }
  return out;
}

// A URL the parser refuses because its authority cannot be read (a port that is a variable, an
// unclosed bracket): the reader still sees its user information, so that is masked all the same,
// and what follows the authority is judged as any URL's path, query and fragment are. Scheme,
// host and port stay as written.
std::string maskUnreadableURL(std::string_view text, const KnownMatcher& known, Hidden* hidden) {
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
      hide(hidden, userInfo.substr(0, colon));
    }
    if (colon != std::string_view::npos) {
      out += ":" + std::string(dots);
      hide(hidden, userInfo.substr(colon + 1));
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
  const std::string masked = parts && parts->scheme ? maskedURL(withStandIn, known, hidden) : std::string();
  out += masked.starts_with(standIn) ? masked.substr(standIn.size()) : std::string(dots);
  return out;
}

bool isControlByte(char c) {
  const auto byte = static_cast<unsigned char>(c);
  return byte < 0x20 || byte == 0x7F;
}

bool isURLSchemeByte(char c) {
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
    while (start > 0 && isURLSchemeByte(stretch[start - 1])) {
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

} // namespace

std::string maskedURL(std::string_view text, const KnownMatcher& known, Hidden* hidden) {
  auto parts = URLComponents::parse(text);
  if (!parts || !parts->scheme) {
    return scrubbed(text, known, hidden);
  }
  const auto hideURLPart = [hidden](std::string_view written) {
    if (hidden != nullptr) {
      hidden->addURLPart(written);
    }
  };
  if (parts->user && !parts->user->empty()) {
    hideURLPart(*parts->user);
    parts->user = std::string(dots);
  }
  if (parts->password) {
    hideURLPart(*parts->password);
    parts->password = std::string(dots);
  }
  if (auto items = parts->queryItems(); !items.empty()) {
    for (auto& item : items) {
      if (item.value) {
        hideURLPart(*item.value);
        item.value = std::string(dots);
      }
    }
    parts->setQueryItems(items);
  }
  if (!parts->path.empty()) {
    parts->path = maskedPath(parts->path, known, hidden);
  }
  if (parts->fragment && !parts->fragment->empty()) {
    hideURLPart(*parts->fragment);
    parts->fragment = std::string(dots);
  }
  const std::string rebuilt = parts->text();
  const auto decoded = percentDecoded(rebuilt);
  // Decoding can spell out a known secret that was escaped in a part that is otherwise kept
  // (the host, a query name), so the known values are masked once more in the final text.
  return known.masked(decoded ? *decoded : rebuilt);
}

// A control character cannot stand in a URL (a program's output often puts a colour code right
// after one), so the URL ends before it and what follows is free text again, in which a further
// URL runs to the end of the match.
std::string maskedURLMatch(std::string_view candidate, const KnownMatcher& known, Hidden* hidden) {
  std::string out;
  while (true) {
    const auto control = std::find_if(candidate.begin(), candidate.end(), isControlByte);
    const std::string_view head = candidate.substr(0, static_cast<std::size_t>(control - candidate.begin()));
    const auto parts = URLComponents::parse(head);
    out += parts && parts->scheme ? maskedURL(head, known, hidden) : maskUnreadableURL(head, known, hidden);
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

std::string decodedWhereURLsHideKnownValues(std::string text, const KnownMatcher& known) {
  if (known.empty()) {
    return text;
  }
  const auto matches = urlMatches(text);
  // Right to left, so that a decoded URL moves none of the matches still to come.
  for (auto match = matches.rbegin(); match != matches.rend(); ++match) {
    const std::size_t begin = match->whole.begin;
    const std::size_t end = match->whole.end;
    const auto decoded = percentDecoded(std::string_view(text).substr(begin, end - begin));
    if (!decoded || decoded->size() == end - begin) {
      continue; // nothing escaped
    }
    // The decoded URL read with as much of the text around it as the longest value could take.
    const std::size_t before = std::min(begin, known.longest());
    const std::string around =
        text.substr(begin - before, before) + *decoded + text.substr(end, known.longest());
    const bool hides = known.findsOverlapping(around, before, before + decoded->size());
    if (hides) {
      text.replace(begin, end - begin, *decoded);
    }
  }
  return text;
}

} // namespace detail

std::string url(std::string_view text, const std::vector<std::string>& known) {
  return detail::maskedURL(text, *detail::matcherFor(known), nullptr);
}

std::vector<std::string> urlSecrets(std::string_view text) {
  std::vector<std::string> found;
  const auto parts = URLComponents::parse(text);
  if (!parts || !parts->scheme) {
    return found;
  }
  // The decoded form first, then the text as written when it differs; only usable ones.
  const auto add = [&found](std::string_view written) {
    const auto decoded = percentDecoded(written);
    if (decoded && detail::isUsableKnownValue(*decoded)) {
      found.push_back(*decoded);
    }
    if ((!decoded || *decoded != written) && detail::isUsableKnownValue(written)) {
      found.emplace_back(written);
    }
  };
  if (parts->user) {
    add(*parts->user);
  }
  if (parts->password) {
    add(*parts->password);
  }
  for (const auto& item : parts->queryItems()) {
    if (item.value) {
      add(*item.value);
    }
  }
  for (std::string_view segment : detail::splitKeepingEmpty(parts->path, '/')) {
    if (!segment.empty() && detail::isSecretSegmentInAnyForm(segment, *detail::matcherFor({}))) {
      add(segment);
    }
  }
  return found;
}

std::vector<std::string> hiddenInURL(std::string_view text, const std::vector<std::string>& known) {
  detail::Hidden hidden;
  detail::maskedURL(text, *detail::matcherFor(known), &hidden);
  return hidden.take();
}

} // namespace torvik::SecretMask
