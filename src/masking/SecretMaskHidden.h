#pragma once

#include "masking/SecretMask.h"

#include <string>
#include <string_view>
#include <vector>

// Known values inside SecretMask, and the record of what a mask hid, from which the known values
// of a whole server entry are made; not for use outside it.
namespace torvik::SecretMask::detail {

class KnownMatcher;

/// The values a mask replaced, collected when a caller asks what a text hides. Only values worth
/// masking wherever they appear are kept (`isUsableKnownValue`), each once, in the order met.
class Hidden {
public:
  /// Collects the values of headers that `headers` counts.
  explicit Hidden(HeaderValues headers = HeaderValues::all) : m_headers(headers) {}
  /// A value as the text held it, trimmed of spaces and tabs; nothing that holds a mask already.
  void add(std::string_view value);
  /// A header's values (`headerValues`) that count.
  void addHeader(std::string_view name, std::string_view value);
  /// A part of a URL: its decoded text, then the text as written when that differs.
  void addURLPart(std::string_view written);
  /// The values collected so far.
  std::vector<std::string> take() { return std::move(m_values); }

private:
  HeaderValues m_headers;
  std::vector<std::string> m_values;
};

/// The known values of one header: its value trimmed of spaces and tabs, and its last word apart
/// when that differs (the credential after a scheme word). With `secretByNameOrShape`, each only
/// when the header's name looks secret or the value looks like a token. Not yet checked for use.
std::vector<std::string_view> headerValues(std::string_view name, std::string_view value, HeaderValues which);

/// Records a value when a caller collects them (`hidden` not null).
inline void hide(Hidden* hidden, std::string_view value) {
  if (hidden != nullptr) {
    hidden->add(value);
  }
}

/// The pieces of a text between separators, empty ones kept.
std::vector<std::string_view> splitKeepingEmpty(std::string_view text, char separator);
/// Whether a text holds a part.
inline bool holds(std::string_view text, std::string_view part) {
  return text.find(part) != std::string_view::npos;
}

// The masks themselves, each recording what it replaced into `hidden` when that is not null.

/// `scrub` (SecretMask.cpp); a token-shaped word where one of `names` stands whole is left as it is.
std::string scrubbed(std::string_view text,
                     const KnownMatcher& known,
                     Hidden* hidden,
                     const std::vector<std::string>& names = {});
/// `url` (SecretMaskURL.cpp).
std::string maskedURL(std::string_view text, const KnownMatcher& known, Hidden* hidden);
/// The text with every URL percent-decoded whose decoding, read with the text around it, spells a
/// usable known value in or across it: a URL is shown decoded, so a value escaped there, also one
/// that runs on past the URL's end or begins before it, is found as it will read
/// (SecretMaskURL.cpp).
std::string decodedWhereURLsHideKnownValues(std::string text, const KnownMatcher& known);
/// One match of the URL pattern in free text (SecretMaskURL.cpp).
std::string maskedURLMatch(std::string_view candidate, const KnownMatcher& known, Hidden* hidden);
/// `maskKnown` with a matcher: the invisible characters out, URLs decoded where they hide a value,
/// then the values masked (SecretMask.cpp).
std::string maskedKnown(std::string_view text, const KnownMatcher& known);

} // namespace torvik::SecretMask::detail
