#include "masking/SecretMaskPatterns.h"

#include "platform/Unicode.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string>

namespace torvik::SecretMask::detail {

namespace {

constexpr std::array<std::string_view, 8> kPairWords = {"key",    "token", "secret", "password",
                                                        "passwd", "pwd",   "auth",   "credential"};
constexpr std::array<std::string_view, 3> kSchemeWords = {"bearer", "basic", "token"};

bool isAscii(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

std::string asciiLowercased(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

struct Scalar {
  char32_t value;
  std::size_t size;
};

// One well-formed UTF-8 sequence, or U+FFFD for a single byte that does not begin one.
Scalar scalarAt(std::string_view text, std::size_t i) {
  const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    return {lead, 1};
  }
  const std::size_t left = text.size() - i;
  const auto continuation = [&](std::size_t k) { return (byte(k) & 0xC0) == 0x80; };
  if (lead >= 0xC2 && lead <= 0xDF && left >= 2 && continuation(i + 1)) {
    return {static_cast<char32_t>(((lead & 0x1F) << 6) | (byte(i + 1) & 0x3F)), 2};
  }
  if (lead >= 0xE0 && lead <= 0xEF && left >= 3 && continuation(i + 1) && continuation(i + 2)) {
    const char32_t c = ((lead & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
    if (c >= 0x800 && (c < 0xD800 || c > 0xDFFF)) {
      return {c, 3};
    }
  }
  if (lead >= 0xF0 && lead <= 0xF4 && left >= 4 && continuation(i + 1) && continuation(i + 2) &&
      continuation(i + 3)) {
    const char32_t c = ((lead & 0x07) << 18) | ((byte(i + 1) & 0x3F) << 12) | ((byte(i + 2) & 0x3F) << 6) |
                       (byte(i + 3) & 0x3F);
    if (c >= 0x10000 && c <= 0x10FFFF) {
      return {c, 4};
    }
  }
  return {U'\uFFFD', 1};
}

// A superset of what can stand in the name of a secret pair or in a scheme word: under
// case-insensitive matching [A-Za-z] also takes the Kelvin sign and the long s, and the secret
// words also take the sharp s; all of these are letters.
bool isNameScalar(char32_t c) {
  if (c < 0x80) {
    return c == '_' || c == '-' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
  }
  return Unicode::isLetter(c);
}

// What \s takes: the White_Space property.
bool isSpaceScalar(char32_t c) {
  if (c < 0x80) {
    return c == ' ' || (c >= '\t' && c <= '\r');
  }
  return Unicode::isWhitespaceOrNewline(c);
}

bool isSpaceAt(std::string_view text, std::size_t at) {
  return at < text.size() && isSpaceScalar(scalarAt(text, at).value);
}

struct Run {
  std::size_t begin = 0;
  std::size_t end = 0;
  bool ascii = true;
};

bool isAsciiNameByte(unsigned char c) {
  return c == '_' || c == '-' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The size of the name character at `at`, or 0 when there is none.
std::size_t nameCharacterSize(std::string_view text, std::size_t at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) {
    return isAsciiNameByte(byte) ? 1 : 0;
  }
  const Scalar scalar = scalarAt(text, at);
  return isNameScalar(scalar.value) ? scalar.size : 0;
}

// The next maximal run of name characters at or after `i`, or an empty run at the text's end.
Run nextNameRun(std::string_view text, std::size_t i) {
  while (i < text.size() && nameCharacterSize(text, i) == 0) {
    i += static_cast<unsigned char>(text[i]) < 0x80 ? 1 : scalarAt(text, i).size;
  }
  Run run{i, i, true};
  while (run.end < text.size()) {
    const std::size_t size = nameCharacterSize(text, run.end);
    if (size == 0) {
      break;
    }
    run.ascii = run.ascii && size == 1;
    run.end += size;
  }
  return run;
}

// Where the character `count` characters before the run's end begins, if the run is that long.
std::optional<std::size_t> characterStartBefore(std::string_view text, const Run& run, std::size_t count) {
  if (run.ascii) {
    return run.end - run.begin >= count ? std::optional<std::size_t>(run.end - count) : std::nullopt;
  }
  std::size_t at = run.end;
  for (std::size_t k = 0; k < count; ++k) {
    if (at == run.begin) {
      return std::nullopt;
    }
    // The run holds well-formed characters only, so stepping over continuation bytes is exact.
    do {
      --at;
    } while (at > run.begin && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80);
  }
  return at;
}

bool isSchemeByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '+' || c == '.' ||
         c == '-';
}

bool isTokenByte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-' ||
         c == '+' || c == '=' || c == '.';
}

// After a pair's name: an optional quote, white space, then ":" or "=".
bool separatorFollows(std::string_view text, std::size_t at) {
  if (at < text.size() && (text[at] == '"' || text[at] == '\'')) {
    ++at;
  }
  while (isSpaceAt(text, at)) {
    at += scalarAt(text, at).size;
  }
  return at < text.size() && (text[at] == ':' || text[at] == '=');
}

bool holdsPairWord(std::string_view name) {
  if (!isAscii(name)) {
    return true; // folded letters may spell a word; let the pattern decide
  }
  const std::string lower = asciiLowercased(name);
  return std::any_of(kPairWords.begin(), kPairWords.end(),
                     [&](std::string_view word) { return lower.find(word) != std::string::npos; });
}

constexpr std::size_t kShortestSchemeWord = 5;
constexpr std::size_t kLongestSchemeWord = 6;

// The letter a character stands for when the scheme words are matched in any letter case: ASCII
// letters, and the two other characters that fold to one of the words' letters (checked over all
// of Unicode): the Kelvin sign (k) and the long s (s).
char schemeLetter(char32_t c) {
  if (c >= 'A' && c <= 'Z') {
    return static_cast<char>(c - 'A' + 'a');
  }
  if (c >= 'a' && c <= 'z') {
    return static_cast<char>(c);
  }
  if (c == 0x212A) {
    return 'k';
  }
  if (c == 0x017F) {
    return 's';
  }
  return 0;
}

bool spellsSchemeWord(std::string_view characters) {
  std::string folded;
  for (std::size_t i = 0; i < characters.size();) {
    const Scalar scalar = scalarAt(characters, i);
    const char letter = schemeLetter(scalar.value);
    if (letter == 0) {
      return false;
    }
    folded += letter;
    i += scalar.size;
  }
  return std::find(kSchemeWords.begin(), kSchemeWords.end(), folded) != kSchemeWords.end();
}

} // namespace

const Patterns& patterns() {
  static const Patterns compiled{
      Regex(R"((?i)\b(bearer|basic|token)\s+[A-Za-z0-9._~+/=\-]{6,})"),
      Regex(
          R"((?i)\b([A-Za-z_\-]*(?:key|token|secret|password|passwd|pwd|auth|credential)[A-Za-z_\-]*)(["']?\s*[:=]\s*["']?)([^\s"'&,;]{3,}))"),
      Regex(R"([A-Za-z][A-Za-z0-9+.\-]*://[^\s"'<>]+)"),
      Regex(R"([A-Za-z0-9_\-+=.]{16,})"),
      Regex(R"(["']?\s*[:=]\s*["']?)"),
  };
  return compiled;
}

std::vector<Regex::Match> authSchemeMatches(std::string_view text) {
  // The scheme word is a run of letters that ends right before white space, so a match can only
  // begin five or six characters before the end of such a run, where they spell the word.
  const Regex& pattern = patterns().authScheme;
  std::vector<Regex::Match> matches;
  std::size_t from = 0;
  for (Run run = nextNameRun(text, 0); run.begin < text.size();
       run = nextNameRun(text, std::max(run.end, from))) {
    if (!isSpaceAt(text, run.end)) {
      continue;
    }
    for (const std::size_t length : {kLongestSchemeWord, kShortestSchemeWord}) {
      const auto start = characterStartBefore(text, run, length);
      if (!start || *start < from || !spellsSchemeWord(text.substr(*start, run.end - *start))) {
        continue;
      }
      if (auto match = pattern.matchAt(text, *start)) {
        from = match->whole.end;
        matches.push_back(std::move(*match));
        break;
      }
    }
  }
  return matches;
}

std::vector<Regex::Match> secretPairMatches(std::string_view text) {
  // The name is a run of name characters that ends right before the separator, so a match can
  // only begin inside such a run.
  const Regex& pattern = patterns().secretPair;
  std::vector<Regex::Match> matches;
  std::size_t from = 0;
  for (Run run = nextNameRun(text, 0); run.begin < text.size();
       run = nextNameRun(text, std::max(run.end, from))) {
    if (!separatorFollows(text, run.end) || !holdsPairWord(text.substr(run.begin, run.end - run.begin))) {
      continue;
    }
    for (std::size_t start = run.begin; start < run.end; start += scalarAt(text, start).size) {
      if (auto match = pattern.matchAt(text, start)) {
        from = match->whole.end;
        matches.push_back(std::move(*match));
        break;
      }
    }
  }
  return matches;
}

std::vector<Regex::Match> urlMatches(std::string_view text) {
  // The scheme is the run of scheme characters right before "://"; the first letter of that run
  // (not yet consumed by an earlier match) is where the search would find the match.
  const Regex& pattern = patterns().url;
  std::vector<Regex::Match> matches;
  std::size_t from = 0;
  for (auto marker = text.find("://"); marker != std::string_view::npos;
       marker = text.find("://", marker + 1)) {
    if (marker <= from) {
      continue;
    }
    std::size_t runStart = marker;
    while (runStart > from && isSchemeByte(text[runStart - 1])) {
      --runStart;
    }
    while (runStart < marker && !((text[runStart] >= 'a' && text[runStart] <= 'z') ||
                                  (text[runStart] >= 'A' && text[runStart] <= 'Z'))) {
      ++runStart;
    }
    if (runStart == marker) {
      continue;
    }
    if (auto match = pattern.matchAt(text, runStart)) {
      from = match->whole.end;
      matches.push_back(std::move(*match));
    }
  }
  return matches;
}

std::vector<Regex::Match> tokenLikeMatches(std::string_view text) {
  const Regex& pattern = patterns().tokenLike;
  std::vector<Regex::Match> matches;
  std::size_t i = 0;
  while (i < text.size()) {
    if (!isTokenByte(text[i])) {
      ++i;
      continue;
    }
    const std::size_t runStart = i;
    while (i < text.size() && isTokenByte(text[i])) {
      ++i;
    }
    if (i - runStart >= 16) {
      if (auto match = pattern.matchAt(text, runStart)) {
        matches.push_back(std::move(*match));
      }
    }
  }
  return matches;
}

} // namespace torvik::SecretMask::detail
