// The characters that SecretMask takes out of a text before it looks for secrets in it, and that
// every text torvik shows loses: characters that draw nothing, so that two names would read alike,
// words a model reads could hide in a name, or a text could turn around.

#include "masking/SecretMask.h"
#include "masking/SecretMaskKnown.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <array>

namespace torvik::SecretMask {

namespace {

constexpr char32_t kZeroWidthNonJoiner = 0x200C;
constexpr char32_t kZeroWidthJoiner = 0x200D;
constexpr char32_t kMongolianVowelSeparator = 0x180E;
constexpr char32_t kBlackFlag = 0x1F3F4;
constexpr char32_t kCancelTag = 0xE007F;

// How far back a joiner looks past the marks of the letter before it.
constexpr int kMarksLookedPast = 32;

struct Scalar {
  char32_t value = 0;
  std::size_t length = 0;
};

unsigned char byteAt(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]);
}

// The well-formed scalar that begins at `at`; nothing where none does.
std::optional<Scalar> scalarAt(std::string_view text, std::size_t at) {
  if (at >= text.size()) {
    return std::nullopt;
  }
  const unsigned char lead = byteAt(text, at);
  if (lead < 0x80) {
    return Scalar{lead, 1};
  }
  const std::size_t length = lead >= 0xF5 ? 0 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (length == 0 || at + length > text.size()) {
    return std::nullopt;
  }
  char32_t value = lead & (0x7F >> length);
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char next = byteAt(text, at + i);
    if ((next & 0xC0) != 0x80) {
      return std::nullopt;
    }
    value = (value << 6) | (next & 0x3F);
  }
  constexpr std::array<char32_t, 5> kShortest = {0, 0, 0x80, 0x800, 0x10000};
  if (value < kShortest[length] || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    return std::nullopt;
  }
  return Scalar{value, length};
}

// The well-formed scalar that ends at `end`; nothing where none does.
std::optional<Scalar> scalarBefore(std::string_view text, std::size_t end) {
  std::size_t begin = end;
  while (begin > 0 && end - begin < 4) {
    --begin;
    if ((byteAt(text, begin) & 0xC0) != 0x80) {
      const auto scalar = scalarAt(text, begin);
      return scalar && begin + scalar->length == end ? scalar : std::nullopt;
    }
  }
  return std::nullopt;
}

enum class Kind : std::uint8_t {
  none,
  always,             ///< never drawn, wherever it stands
  joiner,             ///< U+200C, U+200D: kept where they join or part letters, or join emoji
  mongolianSeparator, ///< U+180E: kept between two Mongolian letters
  mongolianSelector,  ///< U+180B–U+180D, U+180F: kept after a Mongolian letter
  variationSelector,  ///< U+FE00–U+FE0F, U+E0100–U+E01EF: kept where they make an emoji
  tag                 ///< U+E0000–U+E007F: kept in the flags that are written with them
};

// The characters that draw nothing (Default_Ignorable_Code_Point) and the interlinear
// annotation characters, which hide the text they annotate.
Kind kindOf(char32_t c) {
  if (c < 0xAD) {
    return Kind::none;
  }
  if (c == kZeroWidthNonJoiner || c == kZeroWidthJoiner) {
    return Kind::joiner;
  }
  if (c == kMongolianVowelSeparator) {
    return Kind::mongolianSeparator;
  }
  if ((c >= 0x180B && c <= 0x180D) || c == 0x180F) {
    return Kind::mongolianSelector;
  }
  if ((c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF)) {
    return Kind::variationSelector;
  }
  if (c >= 0xE0000 && c <= 0xE007F) {
    return Kind::tag;
  }
  const bool always = c == 0xAD || c == 0x34F || c == 0x61C || c == 0x115F || c == 0x1160 || c == 0x17B4 ||
                      c == 0x17B5 || c == 0x200B || c == 0x200E || c == 0x200F ||
                      (c >= 0x202A && c <= 0x202E) || (c >= 0x2060 && c <= 0x206F) || c == 0x3164 ||
                      c == 0xFEFF || c == 0xFFA0 || (c >= 0xFFF0 && c <= 0xFFFB) ||
                      (c >= 0x1BCA0 && c <= 0x1BCA3) || (c >= 0x1D173 && c <= 0x1D17A) ||
                      (c >= 0xE0000 && c <= 0xE0FFF);
  return always ? Kind::always : Kind::none;
}

// The first bytes of those characters in UTF-8: every other byte is passed over at once.
constexpr std::array<bool, 256> kLeadBytes = [] {
  std::array<bool, 256> leads{};
  for (const unsigned char lead : {0xC2, 0xCD, 0xD8, 0xE1, 0xE2, 0xE3, 0xEF, 0xF0, 0xF3}) {
    leads[lead] = true;
  }
  return leads;
}();

// Whether one of those characters may begin at `at`: a look at its first two bytes in UTF-8, which
// almost every other character with the same first byte fails (“ ” — … and kana among them).
bool mayBeginInvisible(std::string_view text, std::size_t at) {
  const unsigned char lead = byteAt(text, at);
  if (!kLeadBytes[lead] || at + 1 >= text.size()) {
    return false;
  }
  const unsigned char second = byteAt(text, at + 1);
  switch (lead) {
  case 0xC2: // U+00AD
    return second == 0xAD;
  case 0xCD: // U+034F
    return second == 0x8F;
  case 0xD8: // U+061C
    return second == 0x9C;
  case 0xE1: // U+115F, U+1160, U+17B4, U+17B5, U+180B to U+180F
    return second == 0x85 || second == 0x9E || second == 0xA0;
  case 0xE2: // U+200B to U+200F, U+202A to U+202E, U+2060 to U+206F
    return second == 0x80 || second == 0x81;
  case 0xE3: // U+3164
    return second == 0x85;
  case 0xEF: // U+FE00 to U+FE0F, U+FEFF, U+FFA0, U+FFF0 to U+FFFB
    return second == 0xB8 || second == 0xBB || second == 0xBE || second == 0xBF;
  case 0xF0: // U+1BCA0 to U+1BCA3, U+1D173 to U+1D17A
    return second == 0x9B || second == 0x9D;
  case 0xF3: // U+E0000 to U+E0FFF
    return second == 0xA0;
  default:
    return false;
  }
}

bool isLetterOrMark(char32_t c) {
  return Unicode::isLetter(c) || Unicode::isMark(c);
}

bool takesScriptOfItsLetter(char32_t c) {
  const std::string_view script = Unicode::scriptCode(c);
  return script == "Zinh" || script == "Zyyy";
}

// The scripts whose letters a joiner or non-joiner between them joins or parts: those that join
// letters in writing (Arabic and its kin, Syriac, Mongolian, N'Ko, …) and the Brahmic scripts,
// whose conjuncts and half forms they choose. Between Latin or Han letters they change nothing a
// reader sees.
bool joinersMatterIn(std::string_view script) {
  static constexpr std::array<std::string_view, 50> kScripts = {
      "Adlm", "Arab", "Bali", "Beng", "Bhks", "Brah", "Cakm", "Chrs", "Deva", "Diak", "Dogr", "Gong", "Gonm",
      "Gran", "Gujr", "Guru", "Java", "Kawi", "Khmr", "Khoj", "Kthi", "Knda", "Lana", "Mahj", "Mand", "Mani",
      "Mlym", "Modi", "Mong", "Mymr", "Nand", "Newa", "Nkoo", "Orya", "Ougr", "Phag", "Phlp", "Rohg", "Shrd",
      "Sidd", "Sind", "Sinh", "Sogd", "Sund", "Syrc", "Takr", "Taml", "Telu", "Tirh", "Yezi"};
  return std::find(kScripts.begin(), kScripts.end(), script) != kScripts.end();
}

// The script of the letter that `kept` ends with, past the marks that take its script; nothing
// where it ends with no letter or mark.
std::optional<std::string_view> scriptBefore(std::string_view kept) {
  std::size_t end = kept.size();
  for (int marks = 0; marks <= kMarksLookedPast; ++marks) {
    const auto before = scalarBefore(kept, end);
    if (!before || !isLetterOrMark(before->value)) {
      return std::nullopt;
    }
    if (!Unicode::isMark(before->value) || !takesScriptOfItsLetter(before->value)) {
      return Unicode::scriptCode(before->value);
    }
    end -= before->length;
  }
  return std::nullopt;
}

// Whether the joiner or non-joiner stands between two letters (or marks) of one script in which
// it changes how they are written: the Persian "می‌خواهم" is another word without it.
bool joinsLetters(std::string_view kept, std::string_view text, std::size_t after) {
  const auto next = scalarAt(text, after);
  if (!next || !isLetterOrMark(next->value)) {
    return false;
  }
  const auto script = scriptBefore(kept);
  if (!script || !joinersMatterIn(*script)) {
    return false;
  }
  return Unicode::scriptCode(next->value) == *script ||
         (Unicode::isMark(next->value) && takesScriptOfItsLetter(next->value));
}

bool endsWithMongolianLetter(std::string_view kept) {
  const auto before = scalarBefore(kept, kept.size());
  return before && Unicode::isLetter(before->value) && Unicode::scriptCode(before->value) == "Mong";
}

bool beginsWithMongolianLetter(std::string_view text, std::size_t at) {
  const auto next = scalarAt(text, at);
  return next && Unicode::isLetter(next->value) && Unicode::scriptCode(next->value) == "Mong";
}

// Whether what `kept` ends with is an emoji, after any variation selector or skin tone that
// completes it.
bool endsWithPictograph(std::string_view kept) {
  std::size_t end = kept.size();
  while (end > 0) {
    const auto scalar = scalarBefore(kept, end);
    if (!scalar) {
      return false;
    }
    const bool completes = scalar->value == 0xFE0F || (scalar->value >= 0x1F3FB && scalar->value <= 0x1F3FF);
    if (!completes) {
      return Unicode::isExtendedPictographic(scalar->value);
    }
    end -= scalar->length;
  }
  return false;
}

bool beginsWithPictograph(std::string_view text, std::size_t at) {
  const auto scalar = scalarAt(text, at);
  return scalar && Unicode::isExtendedPictographic(scalar->value);
}

// The length of the tag sequence at `at` that, after the black flag, draws the flag of a part of a
// country (England, Scotland, Wales: the only ones that are emoji); 0 for any other. Tags spell
// text that nothing shows, so every other run of them is taken out.
std::size_t flagTagsLength(std::string_view kept, std::string_view text, std::size_t at) {
  const auto before = scalarBefore(kept, kept.size());
  if (!before || before->value != kBlackFlag) {
    return 0;
  }
  std::string spelled;
  std::size_t end = at;
  while (spelled.size() <= 6) {
    const auto tag = scalarAt(text, end);
    if (!tag || kindOf(tag->value) != Kind::tag) {
      return 0;
    }
    end += tag->length;
    if (tag->value == kCancelTag) {
      break;
    }
    spelled += static_cast<char>(tag->value - 0xE0000);
  }
  const bool flag = spelled == "gbeng" || spelled == "gbsct" || spelled == "gbwls";
  return flag ? end - at : 0;
}

// How many bytes of the character at `at` stay: 0 when it goes, its length when it stays, or
// more when a whole sequence from it stays.
std::size_t keptLength(std::string_view kept, std::string_view text, std::size_t at, const Scalar& scalar) {
  const std::size_t after = at + scalar.length;
  switch (kindOf(scalar.value)) {
  case Kind::none:
    return scalar.length;
  case Kind::always:
    return 0;
  case Kind::joiner: {
    // The joiner of an emoji sequence draws it as one picture.
    const bool emoji =
        scalar.value == kZeroWidthJoiner && endsWithPictograph(kept) && beginsWithPictograph(text, after);
    return emoji || joinsLetters(kept, text, after) ? scalar.length : 0;
  }
  case Kind::mongolianSeparator:
    return endsWithMongolianLetter(kept) && beginsWithMongolianLetter(text, after) ? scalar.length : 0;
  case Kind::mongolianSelector:
    return endsWithMongolianLetter(kept) ? scalar.length : 0;
  case Kind::variationSelector: {
    // U+FE0E and U+FE0F choose between a character's text and emoji pictures.
    const auto before = scalarBefore(kept, kept.size());
    const bool emoji =
        (scalar.value == 0xFE0E || scalar.value == 0xFE0F) && before && Unicode::isEmoji(before->value);
    return emoji ? scalar.length : 0;
  }
  case Kind::tag:
    return flagTagsLength(kept, text, at);
  }
  return scalar.length;
}

} // namespace

namespace detail {

std::size_t invisibleLength(std::string_view text, std::size_t at) {
  if (at >= text.size() || !mayBeginInvisible(text, at)) {
    return 0;
  }
  const auto scalar = scalarAt(text, at);
  return scalar && kindOf(scalar->value) != Kind::none ? scalar->length : 0;
}

} // namespace detail

std::string withoutInvisibles(std::string_view text) {
  std::string out;
  std::size_t copied = 0;
  bool changed = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (!kLeadBytes[byteAt(text, at)] || !mayBeginInvisible(text, at)) {
      continue;
    }
    const auto scalar = scalarAt(text, at);
    if (!scalar || kindOf(scalar->value) == Kind::none) {
      continue;
    }
    // What stays before it decides whether it stays.
    out.append(text, copied, at - copied);
    copied = at;
    const std::size_t kept = keptLength(out, text, at, *scalar);
    if (kept > 0) {
      out.append(text, at, kept);
      at += kept - 1;
      copied = at + 1;
      continue;
    }
    changed = true;
    at += scalar->length - 1;
    copied = at + 1;
  }
  if (!changed) {
    return std::string(text);
  }
  out.append(text, copied, std::string_view::npos);
  return out;
}

} // namespace torvik::SecretMask
