/*
 * Answers questions about UTF-8 text with the help of ICU: grapheme boundaries, case mapping,
 * normalization, collation, search and character properties. The grapheme functions share one
 * walker that hands each boundary to a callback. Code-point functions read the bytes directly with
 * ICU's macros, while case mapping, normalization and search go through a UTF-16 string. Break
 * iterators and collators are built on first use and kept per thread, so they need no locks, and a
 * collator keeps the locale that was the default when it was made.
 */
#include "platform/Unicode.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <unicode/brkiter.h>
#include <unicode/coll.h>
#include <unicode/normalizer2.h>
#include <unicode/uchar.h>
#include <unicode/unistr.h>
#include <unicode/uscript.h>
#include <unicode/utext.h>
#include <unicode/utf8.h>

namespace torvik::Unicode {

namespace {

// Break iterators are expensive to create and not thread-safe: keep one per thread.
icu::BreakIterator* characterIterator() {
  // The initializer runs once per thread, so a failure is remembered as null and not tried again.
  thread_local std::unique_ptr<icu::BreakIterator> iterator = [] {
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::BreakIterator> made(
        icu::BreakIterator::createCharacterInstance(icu::Locale::getRoot(), status));
    return U_SUCCESS(status) ? std::move(made) : nullptr;
  }();
  return iterator.get();
}

// Calls visit with the byte offset of each boundary after the start, up to and including
// text.size(), until it returns false. Offset 0 is not reported: "e" with a combining acute (3
// bytes) followed by "x" gives 3 and 4. The iterator is shared by the whole thread, so visit must
// not call a grapheme function itself.
template <typename Visit> void forEachBoundary(std::string_view text, Visit visit) {
  if (text.empty()) {
    return;
  }
  icu::BreakIterator* iterator = characterIterator();
  UErrorCode status = U_ZERO_ERROR;
  UText* utext = utext_openUTF8(nullptr, text.data(), static_cast<int64_t>(text.size()), &status);
  if (iterator == nullptr || U_FAILURE(status)) {
    // The text may be null here if opening it failed; utext_close accepts that.
    utext_close(utext);
    // Without ICU data every byte counts as a character; never happens on a normal system.
    for (std::size_t i = 1; i <= text.size(); ++i) {
      if (!visit(i)) {
        return;
      }
    }
    return;
  }
  iterator->setText(utext, status);
  // Positions in a UTF-8 UText are byte offsets, so they can be used on the original view as they
  // are.
  for (int32_t pos = iterator->next(); pos != icu::BreakIterator::DONE; pos = iterator->next()) {
    if (!visit(static_cast<std::size_t>(pos))) {
      break;
    }
  }
  // Detach the iterator from the text before the text goes away.
  iterator->setText(icu::UnicodeString());
  utext_close(utext);
}

// Malformed sequences become U+FFFD in this conversion, so every function that goes through it
// sees, and may return, the replacement in place of the original bytes.
icu::UnicodeString toUnicode(std::string_view text) {
  return icu::UnicodeString::fromUTF8(icu::StringPiece(text.data(), static_cast<int32_t>(text.size())));
}

std::string toUTF8(const icu::UnicodeString& text) {
  std::string out;
  text.toUTF8String(out);
  return out;
}

// Collators are costly to create and not meant to be shared across threads: one per thread.
icu::Collator* userCollator(bool numeric) {
  // Numeric ordering is an attribute of the collator object, so each of the two orders needs its
  // own instance.
  thread_local std::unique_ptr<icu::Collator> plain;
  thread_local std::unique_ptr<icu::Collator> byValue;
  std::unique_ptr<icu::Collator>& collator = numeric ? byValue : plain;
  // A failed creation leaves the slot null, so unlike the break iterator it is tried again on the
  // next call.
  if (collator) {
    return collator.get();
  }
  collator = [numeric] {
    UErrorCode status = U_ZERO_ERROR;
    // The C and POSIX locales map to ICU's POSIX collation, which puts every capital letter first;
    // they say nothing about the user's language, so the root collation serves them.
    icu::Locale locale = icu::Locale::getDefault();
    if (std::string_view(locale.getVariant()) == "POSIX") {
      locale = icu::Locale::getRoot();
    }
    std::unique_ptr<icu::Collator> made(icu::Collator::createInstance(locale, status));
    if (U_FAILURE(status) || !made) {
      return std::unique_ptr<icu::Collator>();
    }
    // Secondary strength: letter case is ignored, accents still count.
    made->setStrength(icu::Collator::SECONDARY);
    if (numeric) {
      made->setAttribute(UCOL_NUMERIC_COLLATION, UCOL_ON, status);
    }
    return U_SUCCESS(status) ? std::move(made) : std::unique_ptr<icu::Collator>();
  }();
  return collator.get();
}

// Without a collator, or when its comparison fails, the lower-cased bytes decide. That path may
// return values other than -1, 0 and 1, so callers may rely on the sign only.
int compareWith(icu::Collator* collator, std::string_view a, std::string_view b) {
  if (collator != nullptr) {
    UErrorCode status = U_ZERO_ERROR;
    const UCollationResult result =
        collator->compareUTF8(icu::StringPiece(a.data(), static_cast<int32_t>(a.size())),
                              icu::StringPiece(b.data(), static_cast<int32_t>(b.size())), status);
    if (U_SUCCESS(status)) {
      return result == UCOL_LESS ? -1 : result == UCOL_GREATER ? 1 : 0;
    }
  }
  const std::string lowerA = lowercased(a);
  const std::string lowerB = lowercased(b);
  return lowerA.compare(lowerB);
}

// A code point has exactly one general category, which the macro turns into one bit; a mask such
// as U_GC_L_MASK unites several, so a single AND tests the whole group.
bool inCategory(char32_t c, uint32_t mask) {
  return (U_GET_GC_MASK(static_cast<UChar32>(c)) & mask) != 0;
}

} // namespace

std::size_t graphemeCount(std::string_view text) {
  std::size_t count = 0;
  forEachBoundary(text, [&](std::size_t) {
    ++count;
    return true;
  });
  return count;
}

std::string graphemePrefix(std::string_view text, std::size_t count) {
  // The callback below counts from 1 and would never meet 0, which would return the whole text.
  if (count == 0) {
    return {};
  }
  // Stays at the full length when the text has fewer than count characters.
  std::size_t end = text.size();
  std::size_t seen = 0;
  forEachBoundary(text, [&](std::size_t boundary) {
    if (++seen == count) {
      end = boundary;
      return false;
    }
    return true;
  });
  return std::string(text.substr(0, end));
}

std::vector<std::size_t> graphemeBoundaries(std::string_view text) {
  // The walker does not report the start, so it is added here: n characters give n + 1 offsets,
  // and empty text gives just 0.
  std::vector<std::size_t> boundaries{0};
  forEachBoundary(text, [&](std::size_t boundary) {
    boundaries.push_back(boundary);
    return true;
  });
  return boundaries;
}

std::string lowercased(std::string_view text) {
  icu::UnicodeString value = toUnicode(text);
  // The root locale keeps the result the same for every user; Turkish rules, for one, would turn
  // "I" into a dotless i.
  value.toLower(icu::Locale::getRoot());
  return toUTF8(value);
}

std::string uppercased(std::string_view text) {
  icu::UnicodeString value = toUnicode(text);
  value.toUpper(icu::Locale::getRoot());
  return toUTF8(value);
}

std::string nfc(std::string_view text) {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* normalizer = icu::Normalizer2::getNFCInstance(status);
  if (U_FAILURE(status)) {
    // If ICU fails, here or in the normalization below, the text comes back unchanged.
    return std::string(text);
  }
  icu::UnicodeString normalized = normalizer->normalize(toUnicode(text), status);
  return U_SUCCESS(status) ? toUTF8(normalized) : std::string(text);
}

std::vector<char32_t> codePoints(std::string_view text) {
  std::vector<char32_t> out;
  // There are never more code points than bytes, so the vector does not have to grow.
  out.reserve(text.size());
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    UChar32 c;
    // Moves i past the sequence, by at least one byte even when it is malformed, and reports
    // malformed input as a negative c.
    U8_NEXT(bytes, i, length, c);
    out.push_back(c < 0 ? U'\uFFFD' : static_cast<char32_t>(c));
  }
  return out;
}

std::string encode(char32_t codePoint) {
  uint8_t buffer[U8_MAX_LENGTH];
  int32_t length = 0;
  UBool error = false;
  U8_APPEND(buffer, length, U8_MAX_LENGTH, static_cast<UChar32>(codePoint), error);
  // Set for surrogates and for values above U+10FFFF, which have no UTF-8 form; the bytes returned
  // instead are U+FFFD.
  if (error) {
    return "\xEF\xBF\xBD";
  }
  return std::string(reinterpret_cast<const char*>(buffer), static_cast<std::size_t>(length));
}

std::string sanitizedUTF8(std::string_view text) {
  // Well-formed text skips the round trip; otherwise codePoints puts in the replacements and
  // encode writes them out.
  if (isValidUTF8(text)) {
    return std::string(text);
  }
  std::string out;
  for (char32_t c : codePoints(text)) {
    out += encode(c);
  }
  return out;
}

bool isValidUTF8(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t i = 0;
  while (i < length) {
    // Config files are mostly ASCII: eight bytes at a time while no high bit is set.
    if (length - i >= 8) {
      uint64_t word = 0;
      // The length test above keeps the read inside the text, and memcpy allows any alignment. The
      // mask picks the top bit of each of the eight bytes, so byte order does not matter.
      std::memcpy(&word, bytes + i, sizeof word);
      if ((word & 0x8080808080808080ULL) == 0) {
        i += 8;
        continue;
      }
    }
    // Reached near the end of the text, or when the next eight bytes hold a non-ASCII one; steps
    // over plain ASCII until that byte is met.
    if (bytes[i] < 0x80) {
      ++i;
      continue;
    }
    UChar32 c;
    U8_NEXT(bytes, i, length, c);
    if (c < 0) {
      return false;
    }
  }
  return true;
}

bool isLetter(char32_t c) {
  return inCategory(c, U_GC_L_MASK);
}
bool isNumber(char32_t c) {
  return inCategory(c, U_GC_N_MASK);
}
bool isMark(char32_t c) {
  return inCategory(c, U_GC_M_MASK);
}
bool isSpaceSeparator(char32_t c) {
  return inCategory(c, U_GC_ZS_MASK);
}
bool isAlphabetic(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_ALPHABETIC) != 0;
}
// Wider than isNumber: the Chinese numeral "五" has a numeric type, yet its general category is a
// letter.
bool hasNumericType(char32_t c) {
  return u_getIntPropertyValue(static_cast<UChar32>(c), UCHAR_NUMERIC_TYPE) != U_NT_NONE;
}
// Wider than isSpaceSeparator: tab and line feed count here, although their general category is
// control.
bool isWhitespaceOrNewline(char32_t c) {
  return u_isUWhiteSpace(static_cast<UChar32>(c)) != 0;
}
bool isExtendedPictographic(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EXTENDED_PICTOGRAPHIC) != 0;
}

bool isEmoji(char32_t c) {
  return u_hasBinaryProperty(static_cast<UChar32>(c), UCHAR_EMOJI) != 0;
}

std::string_view scriptCode(char32_t c) {
  UErrorCode status = U_ZERO_ERROR;
  const UScriptCode script = uscript_getScript(static_cast<UChar32>(c), &status);
  const char* name = U_SUCCESS(status) ? uscript_getShortName(script) : nullptr;
  // Both views refer to static strings, so the caller may keep them; "Zzzz" is the ISO 15924 code
  // for an unknown script.
  return name != nullptr ? std::string_view(name) : std::string_view("Zzzz");
}

int localizedCaseInsensitiveCompare(std::string_view a, std::string_view b) {
  return compareWith(userCollator(false), a, b);
}

std::string localizedCaseInsensitiveSortKey(std::string_view text) {
  icu::Collator* collator = userCollator(false);
  if (collator == nullptr) {
    return lowercased(text); // the order compareWith falls back to
  }
  const icu::UnicodeString source = toUnicode(text);
  std::string key(64, '\0');
  for (;;) {
    // getSortKey returns the full length even when the buffer is too small. A key of 100 bytes
    // fails with the first 64, the buffer grows to 100 and the second round fits.
    const int32_t needed = collator->getSortKey(source, reinterpret_cast<uint8_t*>(key.data()),
                                                static_cast<int32_t>(key.size()));
    if (needed <= static_cast<int32_t>(key.size())) {
      key.resize(static_cast<std::size_t>(std::max(needed, 0)));
      return key;
    }
    key.resize(static_cast<std::size_t>(needed));
  }
}

int localizedStandardCompare(std::string_view a, std::string_view b) {
  return compareWith(userCollator(true), a, b);
}

namespace {

// Compatibility decomposition, nonspacing marks dropped, full case folding: the key under which
// search matches ignore case and accents.
icu::UnicodeString searchKey(std::string_view text) {
  // "Café" decomposes to "Cafe" plus a combining acute, loses the accent and folds to "cafe", the
  // same key as for "CAFE".
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* decompose = icu::Normalizer2::getNFKDInstance(status);
  icu::UnicodeString source = toUnicode(text);
  icu::UnicodeString decomposed = U_SUCCESS(status) ? decompose->normalize(source, status) : source;
  // Covers a missing normalizer as well as a failed normalization: the search then still ignores
  // case, but no longer precomposed accents.
  if (U_FAILURE(status)) {
    decomposed = source;
  }
  icu::UnicodeString kept;
  for (int32_t i = 0; i < decomposed.length();) {
    const UChar32 c = decomposed.char32At(i);
    if (u_charType(c) != U_NON_SPACING_MARK) {
      kept.append(c);
    }
    // Code points above U+FFFF take two UTF-16 units, so the step depends on the character.
    i += U16_LENGTH(c);
  }
  // Full folding may lengthen the text: "Straße" and "STRASSE" both become "strasse".
  return kept.foldCase();
}

} // namespace

bool localizedStandardContains(std::string_view text, std::string_view query) {
  // Answered here because ICU's indexOf does not find an empty pattern.
  if (query.empty()) {
    return true;
  }
  return searchKey(text).indexOf(searchKey(query)) >= 0;
}

std::string trimmed(std::string_view text) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(text.data());
  const auto length = static_cast<int32_t>(text.size());
  int32_t start = 0;
  while (start < length) {
    // Reads ahead on a copy, so start moves only once the character is known to be white space. A
    // malformed sequence ends the trimming and is kept.
    int32_t next = start;
    UChar32 c;
    U8_NEXT(bytes, next, length, c);
    if (c < 0 || !isWhitespaceOrNewline(static_cast<char32_t>(c))) {
      break;
    }
    start = next;
  }
  int32_t end = length;
  // Scans backwards no further than start. For "  a b" plus a line feed, start is 2 and end goes
  // from 6 to 5, which leaves "a b"; for text of white space only, start has already reached the
  // end and the result is empty.
  while (end > start) {
    int32_t previous = end;
    UChar32 c;
    U8_PREV(bytes, start, previous, c);
    if (c < 0 || !isWhitespaceOrNewline(static_cast<char32_t>(c))) {
      break;
    }
    end = previous;
  }
  return std::string(text.substr(static_cast<std::size_t>(start), static_cast<std::size_t>(end - start)));
}

} // namespace torvik::Unicode
