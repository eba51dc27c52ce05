#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace torvik::Unicode {

/// Number of user-perceived characters (extended grapheme clusters) in UTF-8 text.
/// Every "N characters" limit of the system counts these; CR LF is one character.
std::size_t graphemeCount(std::string_view text);

/// The first `count` user-perceived characters of the text (all of it when it is shorter).
std::string graphemePrefix(std::string_view text, std::size_t count);

/// Byte offsets of the grapheme boundaries, from 0 to text.size() inclusive.
std::vector<std::size_t> graphemeBoundaries(std::string_view text);

/// Full, locale-independent lower-casing (one character may become several).
std::string lowercased(std::string_view text);

/// Full, locale-independent upper-casing.
std::string uppercased(std::string_view text);

/// Canonical composition (NFC).
std::string nfc(std::string_view text);

/// The code points of UTF-8 text; a malformed sequence reads as U+FFFD.
std::vector<char32_t> codePoints(std::string_view text);

/// UTF-8 encoding of one code point.
std::string encode(char32_t codePoint);

/// Replaces malformed UTF-8 sequences with U+FFFD.
std::string sanitizedUTF8(std::string_view text);

/// True when the text is well-formed UTF-8.
bool isValidUTF8(std::string_view text);

// General-category tests, as the platform's character properties define them.
bool isLetter(char32_t c);         ///< L*
bool isNumber(char32_t c);         ///< N*
bool isMark(char32_t c);           ///< M*
bool isSpaceSeparator(char32_t c); ///< Zs
/// The Alphabetic property (letters, letter numbers and alphabetic marks).
bool isAlphabetic(char32_t c);
/// The code point has a numeric value (any Numeric_Type but None).
bool hasNumericType(char32_t c);
/// White space and line breaks (the White_Space property).
bool isWhitespaceOrNewline(char32_t c);
/// A character that emoji sequences join (the Extended_Pictographic property).
bool isExtendedPictographic(char32_t c);
/// A character that has an emoji form (the Emoji property: pictographs, and also the digits, "#",
/// "*", "©" and "®", which a variation selector may ask to draw as emoji).
bool isEmoji(char32_t c);
/// The character's script as its four-letter ISO 15924 code ("Latn", "Arab", "Deva"); "Zinh" for
/// marks that take the script of their letter, "Zyyy" for characters common to scripts.
std::string_view scriptCode(char32_t c);

/// Localized, case-insensitive order of two texts (the user's collation at secondary strength:
/// letter case is ignored, accents count): negative, zero or positive.
int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b);
/// A key whose byte order is the order of localizedCaseInsensitiveCompare: equal keys for texts
/// that compare equal. Made once per text, it lets many comparisons skip the collation.
std::string localizedCaseInsensitiveSortKey(std::string_view text);

/// The order a file manager lists names in: the user's collation with letter case ignored and
/// runs of digits compared by their value ("file2" before "File10"): negative, zero or positive.
int localizedStandardCompare(std::string_view a, std::string_view b);

/// Whether `text` contains `query` the way a search field matches: letter case and accents are
/// ignored ("CAFE" finds "Café"), compatibility forms fold to their plain letters. An empty
/// query is contained in every text.
bool localizedStandardContains(std::string_view text, std::string_view query);

/// The text without white space and line breaks at either end.
std::string trimmed(std::string_view text);

} // namespace torvik::Unicode
