// The characters that SecretMask takes out of a text before it looks for secrets in it.

#include "masking/SecretMask.h"
#include "masking/SecretMaskKnown.h"
#include "platform/Unicode.h"

namespace torvik::SecretMask {

namespace {

constexpr std::string_view kZeroWidthJoiner = "\u200D";

unsigned char byteAt(std::string_view text, std::size_t at) {
  return static_cast<unsigned char>(text[at]);
}

// The scalar that begins at `at`, or nothing where no well-formed one does.
std::optional<char32_t> scalarBeginningAt(std::string_view text, std::size_t at) {
  const unsigned char lead = byteAt(text, at);
  const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 0;
  if (length == 0 || at + length > text.size()) {
    return std::nullopt;
  }
  const auto scalars = Unicode::codePoints(text.substr(at, length));
  if (scalars.size() != 1 || scalars.front() == U'\uFFFD') {
    return std::nullopt;
  }
  return scalars.front();
}

// Whether what `kept` ends with is an emoji, after any variation selector or skin tone that
// completes it.
bool endsWithPictograph(std::string_view kept) {
  std::size_t end = kept.size();
  while (end > 0) {
    std::size_t begin = end - 1;
    while (begin > 0 && (byteAt(kept, begin) & 0xC0) == 0x80 && end - begin < 4) {
      --begin;
    }
    const auto scalar = scalarBeginningAt(kept.substr(0, end), begin);
    if (!scalar) {
      return false;
    }
    const bool completes = *scalar == 0xFE0F || (*scalar >= 0x1F3FB && *scalar <= 0x1F3FF);
    if (!completes) {
      return Unicode::isExtendedPictographic(*scalar);
    }
    end = begin;
  }
  return false;
}

bool beginsWithPictograph(std::string_view text, std::size_t at) {
  if (at >= text.size()) {
    return false;
  }
  const auto scalar = scalarBeginningAt(text, at);
  return scalar && Unicode::isExtendedPictographic(*scalar);
}

} // namespace

namespace detail {

// In UTF-8: U+061C is D8 9C; U+200B to U+200F are E2 80 8B to 8F; U+202A to U+202E are E2 80 AA
// to AE; U+2060 is E2 81 A0 and U+2066 to U+2069 are E2 81 A6 to A9; U+FEFF is EF BB BF.
std::size_t invisibleLength(std::string_view text, std::size_t at) {
  const unsigned char lead = byteAt(text, at);
  if (lead == 0xD8) {
    return at + 1 < text.size() && byteAt(text, at + 1) == 0x9C ? 2 : 0;
  }
  if ((lead != 0xE2 && lead != 0xEF) || at + 2 >= text.size()) {
    return 0;
  }
  const unsigned char second = byteAt(text, at + 1);
  const unsigned char third = byteAt(text, at + 2);
  if (lead == 0xEF) {
    return second == 0xBB && third == 0xBF ? 3 : 0;
  }
  const bool invisible =
      (second == 0x80 && ((third >= 0x8B && third <= 0x8F) || (third >= 0xAA && third <= 0xAE))) ||
      (second == 0x81 && (third == 0xA0 || (third >= 0xA6 && third <= 0xA9)));
  return invisible ? 3 : 0;
}

} // namespace detail

std::string withoutInvisibles(std::string_view text) {
  std::string out;
  std::size_t copied = 0;
  bool changed = false;
  for (std::size_t at = 0; at < text.size(); ++at) {
    const auto lead = static_cast<unsigned char>(text[at]);
    if (lead != 0xD8 && lead != 0xE2 && lead != 0xEF) {
      continue; // no invisible character begins with another byte
    }
    const std::size_t length = detail::invisibleLength(text, at);
    if (length == 0) {
      continue;
    }
    if (text.substr(at, length) == kZeroWidthJoiner) {
      out.append(text, copied, at - copied);
      copied = at;
      // The joiner of an emoji sequence draws it as one picture.
      if (endsWithPictograph(out) && beginsWithPictograph(text, at + length)) {
        at += length - 1;
        continue;
      }
    } else {
      out.append(text, copied, at - copied);
    }
    changed = true;
    at += length - 1;
    copied = at + 1;
  }
  if (!changed) {
    return std::string(text);
  }
  out.append(text, copied, std::string_view::npos);
  return out;
}

} // namespace torvik::SecretMask
