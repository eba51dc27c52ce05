#pragma once

#include "platform/Regex.h"

#include <string_view>
#include <vector>

// The regular expressions of SecretMask and fast ways to run them; not for use outside it.
namespace torvik::SecretMask::detail {

/// The four shapes of secrets in free text and the pair separator, compiled once on first use.
struct Patterns {
  Regex authScheme;
  Regex secretPair;
  Regex url;
  Regex tokenLike;
  Regex pairSeparator;
};
const Patterns& patterns();

// Each gives exactly what `findAll` of its pattern gives (non-overlapping, left to right), but
// tries the pattern only where a match can begin, which a plain search of the text, trying
// every position, makes many times slower.

/// The matches of `authScheme`.
std::vector<Regex::Match> authSchemeMatches(std::string_view text);
/// The matches of `secretPair`.
std::vector<Regex::Match> secretPairMatches(std::string_view text);
/// The matches of `url`.
std::vector<Regex::Match> urlMatches(std::string_view text);
/// The matches of `tokenLike`.
std::vector<Regex::Match> tokenLikeMatches(std::string_view text);

} // namespace torvik::SecretMask::detail
