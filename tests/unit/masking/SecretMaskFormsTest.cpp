#include "masking/KnownSet.h"
#include "masking/SecretMask.h"
#include "platform/Unicode.h"
#include "support/ValuePieces.h"

#include <array>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// The forms a program prints a known value in (escaped for JSON, a URL or markup, composed or
// decomposed, broken over lines) and the value is masked in each, whole, escapes and all.
namespace torvik::secret_mask_forms_test {
namespace {

using namespace SecretMask;

const std::string D(dots);

std::string hex(unsigned value, std::size_t digits, bool upper) {
  const char* const digitsOf = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  std::string out(digits, '0');
  for (std::size_t i = digits; i > 0; --i, value >>= 4) {
    out[i - 1] = digitsOf[value & 0xF];
  }
  return out;
}

// JSON string escapes: `\"`, `\\` and `\/` always, a line break as `\n`, and every character
// beyond ASCII (or every character, where `everyCharacter`) as `\uXXXX`, in surrogate pairs above
// U+FFFF.
std::string jsonEscaped(std::string_view text, bool everyCharacter, bool upper) {
  std::string out;
  for (const char32_t c : Unicode::codePoints(text)) {
    if (c == '"' || c == '\\' || c == '/') {
      out += '\\';
      out += static_cast<char>(c);
    } else if (c == '\n') {
      out += "\\n";
    } else if (c > 0xFFFF) {
      const char32_t offset = c - 0x10000;
      out +=
          "\\u" + hex(0xD800 + (offset >> 10), 4, upper) + "\\u" + hex(0xDC00 + (offset & 0x3FF), 4, upper);
    } else if (c >= 0x80 || everyCharacter) {
      out += "\\u" + hex(c, 4, upper);
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Percent escapes for every byte but letters, digits and "-._~"; a space as "+" or "%20".
std::string percentEncoded(std::string_view text, bool upper, bool plusForSpace) {
  std::string out;
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' || c == '.' ||
        c == '_' || c == '~') {
      out += c;
    } else if (c == ' ' && plusForSpace) {
      out += '+';
    } else {
      out += "%" + hex(byte, 2, upper);
    }
  }
  return out;
}

// Markup: the names for "<>&\"'" and decimal references beyond ASCII; or hexadecimal references
// for every character but letters and digits.
std::string markupEscaped(std::string_view text, bool hexEverything) {
  std::string out;
  for (const char32_t c : Unicode::codePoints(text)) {
    const bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (hexEverything && !alnum) {
      out += "&#x" + hex(c, c > 0xFFFF ? 5 : c > 0xFF ? 4 : 2, false) + ";";
    } else if (c == '<') {
      out += "&lt;";
    } else if (c == '>') {
      out += "&gt;";
    } else if (c == '&') {
      out += "&amp;";
    } else if (c == '"') {
      out += "&quot;";
    } else if (c == '\'') {
      out += "&apos;";
    } else if (c >= 0x80) {
      out += "&#" + std::to_string(static_cast<unsigned>(c)) + ";";
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

struct Form {
  const char* name;
  std::function<std::string(std::string_view)> escape;
  std::string before; ///< what the form writes around the value
  std::string after;
};

const std::vector<Form>& forms() {
  static const std::vector<Form> all = {
      {"as printed", [](std::string_view v) { return std::string(v); }, "", ""},
      {"JSON, beyond ASCII escaped", [](std::string_view v) { return jsonEscaped(v, false, false); }, "", ""},
      {"JSON, every character escaped, upper case",
       [](std::string_view v) { return jsonEscaped(v, true, true); }, "", ""},
      {"JSON inside a JSON error body", [](std::string_view v) { return jsonEscaped(v, false, false); },
       "{\"error\":{\"message\":\"refused ", "\"}}"},
      {"percent, upper case, + for a space", [](std::string_view v) { return percentEncoded(v, true, true); },
       "", ""},
      {"percent, lower case, %20 for a space",
       [](std::string_view v) { return percentEncoded(v, false, false); }, "", ""},
      {"percent in a form field", [](std::string_view v) { return percentEncoded(v, true, true); },
       "pw=", "&x=1"},
      {"HTML names and decimal references", [](std::string_view v) { return markupEscaped(v, false); }, "",
       ""},
      {"XML hexadecimal references", [](std::string_view v) { return markupEscaped(v, true); }, "<p>",
       "</p>"},
  };
  return all;
}

struct Value {
  const char* name;
  std::string known;      ///< as the entry holds it
  std::string printed;    ///< as the server prints it, before a form escapes it
  std::size_t wrapAt = 0; ///< where a server that breaks its lines at a width broke it, if it did
  std::string lineBreak = {};

  // The value in a form: where the server broke it, a line break it wrote after escaping.
  std::string in(const Form& form) const {
    if (wrapAt == 0) {
      return form.escape(printed);
    }
    return form.escape(printed.substr(0, wrapAt)) + lineBreak + form.escape(printed.substr(wrapAt));
  }
};

const std::vector<Value>& values() {
  static const std::vector<Value> all = {
      {"ASCII with every character the forms escape", "Tern/Gannet \"Skua\" <Lark> & p@ss\\Key+1",
       "Tern/Gannet \"Skua\" <Lark> & p@ss\\Key+1"},
      {"beyond ASCII", "K\u00e4tzchen-W\u00fcrfel-S\u00e4ge", "K\u00e4tzchen-W\u00fcrfel-S\u00e4ge"},
      {"beyond the basic plane", "\U0001F98A-Fuchs/Bau-\u03a9", "\U0001F98A-Fuchs/Bau-\u03a9"},
      {"composed in the entry, printed decomposed", "Cr\u00e8me-Br\u00fbl\u00e9e-Pass\u00e9",
       "Cre\u0300me-Bru\u0302le\u0301e-Passe\u0301"},
      {"decomposed in the entry, printed composed", "Cre\u0300me-Bru\u0302le\u0301e-Passe\u0301",
       "Cr\u00e8me-Br\u00fbl\u00e9e-Pass\u00e9"},
      {"ASCII with marks inside", "Pipit<Lark>&Shrike-77", "Pip\u200bit<La\u2066rk>&Sh\u200erike-77"},
      {"beyond ASCII with marks inside", "K\u00e4tzchen-W\u00fcrfel",
       "K\u00e4t\u200dzchen-W\u202e\u00fcrfel"},
      {"hard-wrapped and indented", "Smew-Eider-Scoter-Teal-Wigeon", "Smew-Eider-Scoter-Teal-Wigeon", 12,
       "\n    "},
      {"hard-wrapped beyond ASCII, decomposed", "Sm\u00e9w-\u00c9ider-Scoter",
       "Sme\u0301w-E\u0301ider-Scoter", 10, "\r\n"},
  };
  return all;
}

TEST(SecretMaskForms, AValueIsMaskedWholeInEachFormItIsPrintedIn) {
  for (const Value& value : values()) {
    const KnownSet set({value.known});
    for (const Form& form : forms()) {
      SCOPED_TRACE(std::string(value.name) + ", " + form.name);
      const std::string text = "said: " + form.before + value.in(form) + form.after + " ok";
      const std::string shown = scrub(text, {value.known});
      EXPECT_EQ(shown, "said: " + form.before + D + form.after + " ok");
      EXPECT_EQ(scrub(text, set), shown);
      EXPECT_FALSE(test::pieceShown(shown, value.known, 5)) << shown;
      // A shown text is cut afterwards: no cut shows a piece either.
      const std::size_t length = Unicode::graphemeCount(shown);
      for (std::size_t limit = 0; limit <= length; ++limit) {
        const std::string cutText = cut(shown, limit);
        ASSERT_FALSE(test::pieceShown(cutText, value.known, 5)) << cutText;
        ASSERT_FALSE(test::holdsCutMask(cutText)) << cutText;
      }
    }
  }
}

} // namespace
} // namespace torvik::secret_mask_forms_test
