#include "masking/SecretMaskTokens.h"

#include "masking/SecretMask.h"
#include "platform/Unicode.h"

#include <algorithm>
#include <array>
#include <clocale>
#include <cstdlib>
#include <locale.h>

namespace torvik::SecretMask {

namespace {

// Beginnings of the published token formats of well-known services. A word of 16 or more
// characters that starts with one of them is a token whatever else it holds.
//
// Compared with the lower-cased word.
constexpr std::array<std::string_view, 31> kCaseInsensitivePrefixes = {
    // Secret API keys of AI-model providers ("sk-proj-…", "sk-ant-api03-…"):
    // https://platform.openai.com/docs/api-reference/authentication,
    // https://docs.anthropic.com/en/api/overview
    "sk-",
    // Stripe secret, publishable and restricted keys ("sk_live_…", "pk_test_…", "rk_live_…"):
    // https://docs.stripe.com/keys
    "sk_",
    "pk_",
    "rk_",
    // GitHub classic personal access, OAuth access, user-to-server, server-to-server and refresh
    // tokens, and fine-grained personal access tokens:
    // https://docs.github.com/en/authentication/keeping-your-account-and-data-secure/about-authentication-to-github#githubs-token-formats
    "ghp_",
    "gho_",
    "ghu_",
    "ghs_",
    "ghr_",
    "github_pat_",
    // GitLab personal access tokens: https://docs.gitlab.com/security/tokens/#token-prefixes
    "glpat-",
    // Slack bot, user and app-level tokens: https://api.slack.com/authentication/token-types
    "xoxb-",
    "xoxp-",
    "xapp-",
    // Slack session tokens, held by the signed-in web client. The token page above gives the
    // family's "xox?-" shape but does not list this member.
    "xoxc-",
    // Notion integration tokens, and the "secret_" form issued before September 2024:
    // https://developers.notion.com/docs/authorization
    "ntn_",
    "secret_",
    // Linear personal API keys: https://linear.app/developers/graphql
    "lin_api_",
    // Perplexity API keys: https://docs.perplexity.ai/guides/getting-started
    "pplx-",
    // GroqCloud API keys: https://console.groq.com/docs/quickstart
    "gsk_",
    // Hugging Face user access tokens: https://huggingface.co/docs/hub/security-tokens
    "hf_",
    // Replicate API tokens: https://replicate.com/docs/topics/security/api-tokens
    "r8_",
    // Tavily API keys: https://docs.tavily.com/documentation/quickstart
    "tvly-",
    // Firecrawl API keys: https://docs.firecrawl.dev/introduction
    "fc-",
    // Square access tokens and application secrets ("sq0atp-…", "sq0csp-…"):
    // https://developer.squareup.com/docs/build-basics/access-tokens
    "sq0",
    // Shopify Admin API access tokens and shared secrets:
    // https://shopify.dev/docs/apps/build/authentication-authorization/access-tokens
    "shpat_",
    "shpss_",
    // Webhook signing secrets ("whsec_…"): https://docs.stripe.com/webhooks#verify-official-libraries
    "whsec_",
    // npm access tokens: https://docs.npmjs.com/about-access-tokens
    "npm_",
    // DigitalOcean personal access tokens:
    // https://docs.digitalocean.com/reference/api/create-personal-access-token/
    "dop_v1_",
    // SendGrid API keys ("SG.…"): https://www.twilio.com/docs/sendgrid/ui/account-and-settings/api-keys
    "sg.",
};

// Compared with the word as it is written.
constexpr std::array<std::string_view, 4> kCaseSensitivePrefixes = {
    // AWS long-term ("AKIA") and temporary ("ASIA") access key ids:
    // https://docs.aws.amazon.com/IAM/latest/UserGuide/reference_identifiers.html#identifiers-unique-ids
    "AKIA",
    "ASIA",
    // Google API keys: https://cloud.google.com/docs/authentication/api-keys
    "AIza",
    // JSON Web Tokens in compact form: every header is a JSON object, so its Base64url text
    // begins with the encoding of "{\"" (https://www.rfc-editor.org/rfc/rfc7519#section-3.1).
    "eyJ",
};

constexpr std::array<std::string_view, 4> kPlainWords = {"true", "false", "production", "development"};

bool isAscii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) {
      return false;
    }
  }
  return true;
}

bool isAsciiLetter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool isAsciiDigit(char c) {
  return c >= '0' && c <= '9';
}

// Parses as strtod does in the C locale, with nothing left over and no white space skipped
// first: decimal and hexadecimal notation, inf, infinity and nan included.
bool readsAsNumber(std::string_view text) {
  if (text.empty()) {
    return false;
  }
  switch (text.front()) {
  case ' ':
  case '\t':
  case '\n':
  case '\v':
  case '\f':
  case '\r':
    return false;
  default:
    break;
  }
  static const locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
  const std::string copy(text);
  char* end = nullptr;
  strtod_l(copy.c_str(), &end, cLocale);
  return end == copy.c_str() + copy.size();
}

// Applies `visit` to the first scalar of every user-perceived character.
template <typename Visit> void forEachCharacterStart(std::string_view word, Visit visit) {
  if (isAscii(word)) {
    for (char c : word) {
      visit(static_cast<char32_t>(c));
    }
    return;
  }
  const auto boundaries = Unicode::graphemeBoundaries(word);
  for (std::size_t i = 0; i + 1 < boundaries.size(); ++i) {
    const auto scalars = Unicode::codePoints(word.substr(boundaries[i], boundaries[i + 1] - boundaries[i]));
    if (!scalars.empty()) {
      visit(scalars.front());
    }
  }
}

bool isTokenScalar(char32_t c) {
  return c == '-' || c == '_' || c == '+' || c == '=' || c == '.' || Unicode::isLetter(c) ||
         Unicode::isMark(c) || Unicode::isNumber(c);
}

} // namespace

namespace detail {

std::size_t characterCount(std::string_view text) {
  if (!isAscii(text)) {
    return Unicode::graphemeCount(text);
  }
  // In ASCII only a CR LF pair joins two bytes into one character.
  std::size_t count = text.size();
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (text[i] == '\n' && text[i - 1] == '\r') {
      --count;
    }
  }
  return count;
}

std::string lowercased(std::string_view text) {
  if (!isAscii(text)) {
    return Unicode::lowercased(text);
  }
  std::string out(text);
  for (char& c : out) {
    if (c >= 'A' && c <= 'Z') {
      c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

bool isMixedWord(std::string_view word) {
  int letters = 0;
  int digits = 0;
  for (char c : word) {
    if (isAsciiLetter(c)) {
      ++letters;
    } else if (isAsciiDigit(c)) {
      ++digits;
    } else {
      return false;
    }
  }
  return letters >= 2 && digits >= 2;
}

namespace {

// Nothing but `${…}` references, one after another: what a config writes for a value that is
// filled in when the server starts. Their names are no secret, and the reason that tells of an
// unset variable must show them; the values they stand for are masked where they are known.
bool isOnlyVariableReferences(std::string_view value) {
  if (value.empty()) {
    return false;
  }
  while (!value.empty()) {
    const auto close = value.find('}');
    if (!value.starts_with("${") || close == std::string_view::npos) {
      return false;
    }
    value.remove_prefix(close + 1);
  }
  return true;
}

} // namespace

bool isUsableKnownValue(std::string_view value) {
  if (characterCount(value) < 6 || isOnlyVariableReferences(value)) {
    return false;
  }
  const std::string lower = lowercased(value);
  for (std::string_view plain : kPlainWords) {
    if (lower == plain) {
      return false;
    }
  }
  return !readsAsNumber(value);
}

bool isLetterOrNumberCharacter(std::string_view character) {
  const auto scalars = Unicode::codePoints(character.substr(0, std::min<std::size_t>(4, character.size())));
  return !scalars.empty() &&
         (Unicode::isAlphabetic(scalars.front()) || Unicode::hasNumericType(scalars.front()));
}

} // namespace detail

bool looksLikeToken(std::string_view word) {
  const std::size_t count = detail::characterCount(word);
  if (count >= 16) {
    const std::string lower = detail::lowercased(word);
    for (std::string_view prefix : kCaseInsensitivePrefixes) {
      if (lower.starts_with(prefix)) {
        return true;
      }
    }
    for (std::string_view prefix : kCaseSensitivePrefixes) {
      if (word.starts_with(prefix)) {
        return true;
      }
    }
    if (detail::isMixedWord(word)) {
      return true;
    }
  }
  if (count < 32) {
    return false;
  }
  for (char32_t c : Unicode::codePoints(word)) {
    if (!isTokenScalar(c)) {
      return false;
    }
  }
  bool hasNumber = false;
  bool hasLetter = false;
  forEachCharacterStart(word, [&](char32_t c) {
    hasNumber = hasNumber || Unicode::hasNumericType(c);
    hasLetter = hasLetter || Unicode::isAlphabetic(c);
  });
  return hasNumber && hasLetter;
}

} // namespace torvik::SecretMask
