#include "masking/KnownSet.h"
#include "masking/SecretMask.h"
#include "platform/Unicode.h"
#include "support/PrintedForms.h"
#include "support/ValuePieces.h"

#include <algorithm>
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

using test::printed::codePointEscaped;
using test::printed::coloured;
using test::printed::hex;
using test::printed::markupEscaped;
using test::printed::octalEscaped;
using test::printed::pythonBytes;
using test::printed::shellDoubleQuoted;
using test::printed::shellSingleQuoted;

const std::string kEscape = "\x1b";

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
    } else if (c < 0x20) {
      out += "\\u" + hex(c, 4, upper);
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

// Markup with HTML's names for the characters that have one here, as PHP's htmlentities() writes
// them, and decimal references for the rest beyond ASCII.
std::string namedEntities(std::string_view text) {
  const std::vector<std::pair<char32_t, std::string>> names = {
      {0xE4, "auml"},   {0xFC, "uuml"},  {0xDF, "szlig"},  {0xD6, "Ouml"},   {0xE9, "eacute"},
      {0xE8, "egrave"}, {0xFB, "ucirc"}, {0xC9, "Eacute"}, {0x3A9, "Omega"}, {0xC2, "Acirc"},
      {0xA9, "copy"},   {0xB0, "deg"},   {'<', "lt"},      {'>', "gt"},      {'&', "amp"},
      {'"', "quot"},    {'\'', "apos"}};
  std::string out;
  for (const char32_t c : Unicode::codePoints(text)) {
    const auto named =
        std::find_if(names.begin(), names.end(), [c](const auto& entry) { return entry.first == c; });
    if (named != names.end()) {
      out += "&" + named->second + ";";
    } else {
      out += c >= 0x80 ? "&#" + std::to_string(static_cast<unsigned>(c)) + ";" : Unicode::encode(c);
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
      {"HTML names as htmlentities writes them", namedEntities, "<td>", "</td>"},
      {"HTML escaped twice", [](std::string_view v) { return markupEscaped(markupEscaped(v, false), false); },
       "", ""},
      {"Python's repr of bytes", pythonBytes, "b'", "'"},
      {"Python's ascii()", [](std::string_view v) { return codePointEscaped(v, '\'', false); }, "'", "'"},
      {"YAML double-quoted", [](std::string_view v) { return codePointEscaped(v, '"', true); }, "title: \"",
       "\""},
      {"C's octal escapes", [](std::string_view v) { return octalEscaped(v, '"'); }, "\"", "\""},
      {"JSON escaped twice",
       [](std::string_view v) { return jsonEscaped(jsonEscaped(v, false, false), false, false); },
       "{\\\"detail\\\": \\\"", "\\\"}"},
      {"percent twice",
       [](std::string_view v) { return percentEncoded(percentEncoded(v, true, false), true, false); },
       "state=", "&x=1"},
      {"shell single quotes as set -x writes them", [](std::string_view v) { return shellSingleQuoted(v); },
       "+ curl -H 'X-Trace: ", "'"},
      {"shell single quotes as Python's shlex writes them",
       [](std::string_view v) { return shellSingleQuoted(v, true); }, "'", "'"},
      {"shell double quotes", shellDoubleQuoted, "\"", "\""},
      {"shell ANSI-C quotes", [](std::string_view v) { return octalEscaped(v, '\''); }, "$'", "'"},
      {"colour codes inside", [](std::string_view v) { return coloured(v); }, kEscape + "[1m",
       kEscape + "[0m"},
      {"colour codes written as \\e",
       [](std::string_view v) { return coloured(shellDoubleQuoted(v), "\\e"); }, "\"\\e[1m", "\\e[0m\""},
      {"colour codes in a JSON log",
       [](std::string_view v) { return jsonEscaped(coloured(v), false, false); }, "\\u001b[1m", "\\u001b[0m"},
      {"colour codes in Python's repr",
       [](std::string_view v) { return codePointEscaped(coloured(v), '\'', false); }, "'\\x1b[1m",
       "\\x1b[0m'"},
      {"colour codes in C's octal escapes",
       [](std::string_view v) { return octalEscaped(coloured(v), '\''); }, "$'\\033[1m", "\\033[0m'"},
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
      {"beyond ASCII, up to U+00FF", "B\u00e4cker-Stra\u00dfe-\u00d6l-77",
       "B\u00e4cker-Stra\u00dfe-\u00d6l-77"},
      {"up to U+00FF, pairs that spell UTF-8 as bytes", "Ma\u00df\u00b0-\u00c2\u00a9-Rohr-58",
       "Ma\u00df\u00b0-\u00c2\u00a9-Rohr-58"},
      {"ASCII that a shell quotes", "it's-Curlew$Dunlin-41 `x`", "it's-Curlew$Dunlin-41 `x`"},
      {"ASCII that a URL escapes", "Plover/Sandpiper+Knot=93", "Plover/Sandpiper+Knot=93"},
      {"a key stored with \\n, printed with line breaks",
       "-----BEGIN KEY-----\\nMIIBVwIBADANBgkqhkiG9w0BAQEFAASC\\nq7BFUpkGp3+LQmlQ\\n-----END KEY-----",
       "-----BEGIN KEY-----\nMIIBVwIBADANBgkqhkiG9w0BAQEFAASC\nq7BFUpkGp3+LQmlQ\n-----END KEY-----"},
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

struct Case {
  const char* name;
  std::string text;
  std::string shown;
  std::vector<std::string> known;
};

void expectMasked(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(maskKnown(c.text, c.known), c.shown);
    EXPECT_EQ(KnownSet(c.known).masked(c.text), c.shown);
  }
}

TEST(SecretMaskForms, TheFormsProgramsPrintValuesInAreMasked) {
  expectMasked({
      {"a JSON writer that escapes beyond ASCII",
       "{\"pw\": \"K\\u00e4tzchen-W\\u00fcrfel-S\\u00e4ge\"}",
       "{\"pw\": \"" + D + "\"}",
       {"K\u00e4tzchen-W\u00fcrfel-S\u00e4ge"}},
      {"an OAuth error body",
       "{\"error_description\":\"abc\\/Tern-Gannet\\/Skua-Petrel\"}",
       "{\"error_description\":\"" + D + "\"}",
       {"abc/Tern-Gannet/Skua-Petrel"}},
      {"a JSON log",
       "{\"msg\":\"denied\",\"detail\":\"wJalrXUtnFEMI\\/K7MDENG\\/bPxRfiCYEXAMPLEKEY\"}",
       "{\"msg\":\"denied\",\"detail\":\"" + D + "\"}",
       {"wJalrXUtnFEMI/K7MDENG/bPxRfiCYEXAMPLEKEY"}},
      {"a JSON log of a key with a plus sign",
       "got \"wJalr\\/K7MD+bPx\\/EXAMPLEKEY\"",
       "got \"" + D + "\"",
       {"wJalr/K7MD+bPx/EXAMPLEKEY"}},
      {"an upstream JSON error quoted in a message",
       "server said: {\"error\":{\"message\":\"token \\\"Tern-Gannet\\/Skua\\\" revoked\"}}",
       "server said: {\"error\":{\"message\":\"token \\\"" + D + "\\\" revoked\"}}",
       {"Tern-Gannet/Skua"}},
      {"percent escapes outside a URL", "pw=p%40ss%20w%2Frd%26Key%2B1", "pw=" + D, {"p@ss w/rd&Key+1"}},
      {"a plus sign for a space", "pw=p%40ss+w%2Frd%26Key%2B1", "pw=" + D, {"p@ss w/rd&Key+1"}},
      {"plus signs for a run of spaces", "q=correct++horse%21", "q=" + D, {"correct horse!"}},
      {"lower-case percent escapes", "pw=p%40ss%20w%2frd%26Key%2b1", "pw=" + D, {"p@ss w/rd&Key+1"}},
      {"percent escapes of UTF-8", "q=K%C3%A4tzchen-W%c3%bcrfel", "q=" + D, {"K\u00e4tzchen-W\u00fcrfel"}},
      {"named entities",
       "<td>Pipit&lt;Lark&gt;&amp;Shrike</td>",
       "<td>" + D + "</td>",
       {"Pipit<Lark>&Shrike"}},
      {"numeric references",
       "<td>Pipit&#60;Lark&#x3e;&#X26;Shrike</td>",
       "<td>" + D + "</td>",
       {"Pipit<Lark>&Shrike"}},
      {"composed in the entry, decomposed in the text",
       "key Cre\u0300me-Bru\u0302le\u0301e-Passe\u0301 ok",
       "key " + D + " ok",
       {"Cr\u00e8me-Br\u00fbl\u00e9e-Pass\u00e9"}},
      {"a value broken at a width", "Smew-Eider-S\ncoter-Teal-Wigeon", D, {"Smew-Eider-Scoter-Teal-Wigeon"}},
      {"a value broken and indented",
       "x: Smew-Eider-S\r\n        coter-Teal-Wigeon y",
       "x: " + D + " y",
       {"Smew-Eider-Scoter-Teal-Wigeon"}},
      {"a value broken twice", "Smew-\n Eider-Scoter-Te\n al-Wigeon", D, {"Smew-Eider-Scoter-Teal-Wigeon"}},
      {"a value broken between a letter and its mark",
       "Sme\n  \u0301w-\u00c9ider-Scoter",
       D,
       {"Sm\u00e9w-\u00c9ider-Scoter"}},
      {"a value broken before a letter with its mark",
       "x=\n  E\u0301-Smew-Scoter",
       "x" + D,
       {"=\u00c9-Smew-Scoter"}},
      {"a JSON escape for a line break",
       "\"Smew-Eider-S\\ncoter-Teal-Wigeon\"",
       "\"" + D + "\"",
       {"Smew-Eider-Scoter-Teal-Wigeon"}},
      {"the beginning of an escaped value before a cut",
       "said K\\u00e4tzchen-W\\u00fc\u2026",
       "said " + D + "\u2026",
       {"K\u00e4tzchen-W\u00fcrfel-S\u00e4ge"}},
      {"a cut inside an escape before it",
       "said K\\u00e4tzchen-W\\u00\u2026",
       "said " + D + "\u2026",
       {"K\u00e4tzchen-W\u00fcrfel-S\u00e4ge"}},
      {"a cut inside an escape after it",
       "\u2026fcrfel-S\\u00e4ge said",
       "\u2026" + D + " said",
       {"K\u00e4tzchen-W\u00fcrfel-S\u00e4ge"}},
      {"a cut inside a percent-escaped character",
       "q=K%C3%A4tzchen-W%C3\u2026",
       "q=" + D + "\u2026",
       {"K\u00e4tzchen-W\u00fcrfel-S\u00e4ge"}},
      {"a cut inside the indentation of a wrapped line",
       "zz\u2026\tcoter-Teal-Wigeon ok",
       "zz\u2026" + D + " ok",
       {"Smew-Eider-Scoter-Teal-Wigeon"}},
      {"a cut inside a pair of escapes",
       "\u2026DE\\uDD8A-Fuchs\\/Bau-\\u03a9 ok",
       "\u2026" + D + " ok",
       {"\U0001F98A-Fuchs/Bau-\u03a9"}},
      {"a cut between a letter and its mark",
       "said Cre\u0300me-Bru\u0302le\u2026 and \u2026\u0300me-Bru\u0302le\u0301e ok",
       "said " + D + "\u2026 and \u2026" + D + " ok",
       {"Cr\u00e8me-Br\u00fbl\u00e9e"}},
      {"a cut inside the reference of a letter's mark",
       "<p>Cr&#xe8;me-Bre&#x030\u2026",
       "<p>" + D + "\u2026",
       {"Cr\u00e8me-Br\u00fbl\u00e9e"}},
      {"each reading of what a cut left may find a piece",
       "\u2026t;Gannet-Skua-Petrel ok",
       "\u2026" + D + " ok",
       {"Smew-t;Gannet", "Lark>Gannet-Skua-Petrel"}},
      {"a cut inside an escaped invisible character before a mark",
       "\u20262%80%8D%CC%80me-Br%C3%BBl%C3%A9e ok",
       "\u2026" + D + " ok",
       {"Cr\u00e8me-Br\u00fbl\u00e9e"}},
      {"a cut inside a reference", "Pipit&lt;Lark&g\u2026", D + "\u2026", {"Pipit<Lark>&Shrike"}},
      {"the end of an escaped value after a cut",
       "\u2026rfel-S\\u00e4ge said",
       "\u2026" + D + " said",
       {"K\u00e4tzchen-W\u00fcrfel-S\u00e4ge"}},
      {"HTML's names beyond the markup ones",
       "<p>Plover&sol;Sandpiper&dollar;Knot&equals;93</p>",
       "<p>" + D + "</p>",
       {"Plover/Sandpiper$Knot=93"}},
      {"HTML's names of two characters", "&fjlig;ord-&NotEqualTilde;-Kite", D, {"fjord-\u2242\u0338-Kite"}},
      {"a cut between two byte escapes of a character",
       "said b'B\\xc3\\xa4cker-Stra\\xc3\u2026",
       "said b'" + D + "\u2026",
       {"B\u00e4cker-Stra\u00dfe-\u00d6l-77"}},
      {"a cut inside a byte escape of a character beyond the basic plane",
       "said b'\\xf0\\x9f\\xa6\\x8a-Fuchs-\\xf0\\x9f\\xa6\\x\u2026",
       "said b'" + D + "\u2026",
       {"\U0001F98A-Fuchs-\U0001F98A-Bau"}},
      {"a cut inside an octal escape after it",
       "\u202603\\244cker-Stra\\303\\237e-\\303\\226l-77' ok",
       "\u2026" + D + "' ok",
       {"B\u00e4cker-Stra\u00dfe-\u00d6l-77"}},
      {"a cut inside a long reference name",
       "Ring-Eider&CounterClockwiseContourInteg\u2026",
       D + "\u2026",
       {"Ring-Eider\u2233-Integral"}},
      {"a cut inside a colour code before it",
       "said Plover-\x1b[22m\x1b[3\u2026",
       "said " + D + "\u2026",
       {"Plover-Sandpiper-Knot-93"}},
      {"a cut inside a colour code after it",
       "\u20262m\x1b[33mSandpiper-Knot-93\x1b[0m ok",
       "\u2026" + D + "\x1b[0m ok",
       {"Plover-Sandpiper-Knot-93"}},
      {"a cut inside a colour code written as \\e",
       "printf '\\e[1mPlover-\\e[22m\\e[\u2026",
       "printf '\\e[1m" + D + "\u2026",
       {"Plover-Sandpiper-Knot-93"}},
      {"a cut inside a quoted quote before it",
       "+ echo 'Sandpiper'\\'\u2026",
       "+ echo '" + D + "\u2026",
       {"Sandpiper's-Knot-93"}},
      {"a cut inside a quoted quote after it",
       "\u2026''s-Knot-93' ok",
       "\u2026" + D + "' ok",
       {"Sandpiper's-Knot-93"}},
      {"a cut inside JSON escaped twice",
       "{\\\"detail\\\": \\\"B\\\\u00e4cker-Stra\\\\u00d\u2026",
       "{\\\"detail\\\": \\\"" + D + "\u2026",
       {"B\u00e4cker-Stra\u00dfe-\u00d6l-77"}},
      {"a cut inside percent escaped twice",
       "state=Plover%252FSandpiper%252\u2026",
       "state=" + D + "\u2026",
       {"Plover/Sandpiper+Knot=93"}},
      {"a cut inside a reference escaped twice",
       "\u2026mp;#201;cole-Kite-41 ok",
       "\u2026" + D + " ok",
       {"\u00c9cole-Kite-41"}},
      {"a value with a backslash, as markup escaped twice",
       "<p>Kite\\$Tern&amp;lt;Skua&amp;gt;</p>",
       "<p>" + D + "</p>",
       {"Kite\\$Tern<Skua>"}},
      {"a value with a backslash, in single quotes as set -x writes them",
       "+ echo 'Tern\\'\\''s-Kite\\$41'",
       "+ echo '" + D + "'",
       {"Tern\\'s-Kite\\$41"}},
      {"a value with a backslash, in single quotes as shlex writes them",
       "'Tern\\'\"'\"'s-Kite\\$41'",
       "'" + D + "'",
       {"Tern\\'s-Kite\\$41"}},
      {"a decomposed letter after a percent sign, in single quotes as set -x writes them",
       "+ echo 'Tern%0E\u0301-Kite'\\''s'",
       "+ echo '" + D + "'",
       {"Tern%0\u00c9-Kite's"}},
      {"a decomposed letter after a backslash, in single quotes as shlex writes them",
       "'Tern\\E\u0301-Kite'\"'\"'s'",
       "'" + D + "'",
       {"Tern\\\u00c9-Kite's"}},
      {"a value with a backslash and a percent sign, as markup",
       "<p>it&apos;s\\%A0-Tern\\$Kite</p>",
       "<p>" + D + "</p>",
       {"it's\\%A0-Tern\\$Kite"}},
      {"a cut inside percent escapes escaped twice, each escaped",
       "q=Tern%25%32%\u2026",
       "q=" + D + "\u2026",
       {"Tern/Kite-Skua"}},
      {"a value with a backslash, coloured, as markup escaped twice",
       "<p>Kite\\\x1b[1m$Tern&amp;lt;Skua&amp;gt;</p>",
       "<p>" + D + "</p>",
       {"Kite\\$Tern<Skua>"}},
      {"a cut inside an escaped colour code, then an escaped mark",
       "\u20261b[0m\\u0301$Kite-Skua ok",
       "\u2026" + D + " ok",
       {"Tern-E\u0301$Kite-Skua"}},
      {"JSON in a query string",
       "q=%7B%22k%22%3A%22B%5Cu00e4cker-Stra%5Cu00dfe-%5Cu00d6l-77%22%7D",
       "q=%7B%22k%22%3A%22" + D + "%22%7D",
       {"B\u00e4cker-Stra\u00dfe-\u00d6l-77"}},
      {"a line of a key stored with \\n",
       "bad base64: q7BFUpkGp3+LQmlQ at 3",
       "bad base64: " + D + " at 3",
       {"-----BEGIN KEY-----\\nMIIBVwIBADANBgkqhkiG9w0BAQEFAASC\\nq7BFUpkGp3+LQmlQ\\n-----END KEY-----"}},
      {"a key with line breaks printed with \\n",
       "key: \"-----BEGIN KEY-----\\nMIIBVwIBADANBgkqhkiG9w0BAQEFAASC\\r\\nq7BFUpkGp3+LQmlQ\\n-----END "
       "KEY-----\"",
       "key: \"" + D + "\"",
       {"-----BEGIN KEY-----\nMIIBVwIBADANBgkqhkiG9w0BAQEFAASC\r\nq7BFUpkGp3+LQmlQ\n-----END KEY-----"}},
  });
}

// A character that draws nothing, written as an escape inside a value, reads as nothing as it does
// written as itself: a tag, an interlinear annotation, the grapheme joiner, a Hangul filler, a
// stray variation selector, a soft hyphen as HTML writes one.
TEST(SecretMaskForms, AnEscapedCharacterThatDrawsNothingReadsAsNothing) {
  const std::vector<std::string> plover = {"Plover-Sandpiper-Knot-93"};
  expectMasked({
      {"a tag as a JSON pair of escapes", "\"Plover-\\udb40\\udc41Sandpiper-Knot-93\"", "\"" + D + "\"",
       plover},
      {"the tag that ends a run, as a long escape", "'Plover-Sandpiper\\U000e007f-Knot-93'", "'" + D + "'",
       plover},
      {"a tag percent-escaped", "q=Plover-%F3%A0%81%81Sandpiper-Knot-93", "q=" + D, plover},
      {"an interlinear annotation", "\"Plover-\\ufff9Sandpiper-Knot-93\"", "\"" + D + "\"", plover},
      {"the grapheme joiner percent-escaped", "q=Plover-%CD%8FSandpiper-Knot-93", "q=" + D, plover},
      {"a Hangul filler as byte escapes", "b'Plover-\\xe3\\x85\\xa4Sandpiper-Knot-93'", "b'" + D + "'",
       plover},
      {"a stray variation selector", "'Plover-\\ufe0fSandpiper-Knot-93'", "'" + D + "'", plover},
      {"the Mongolian vowel separator as a reference", "<p>Plover-&#x180E;Sandpiper-Knot-93</p>",
       "<p>" + D + "</p>", plover},
      {"a soft hyphen as HTML names it", "<p>Plover-Sand&shy;piper-Knot-93</p>", "<p>" + D + "</p>", plover},
  });
}

TEST(SecretMaskForms, NothingButTheValueIsMasked) {
  const std::vector<std::string> smew = {"Smew-Eider-Scoter-Teal-Wigeon"};
  expectMasked({
      {"the line after a value", "Smew-Eider-Scoter-Teal-Wigeon\n    next line", D + "\n    next line", smew},
      {"a line break after the beginning of a value", "Smew-Eider-S\n    parrow-Owl",
       "Smew-Eider-S\n    parrow-Owl", smew},
      {"lines that end and begin like a value", "Smew-Eider\nline\nTeal-Wigeon",
       "Smew-Eider\nline\nTeal-Wigeon", smew},
      {"escapes around a value", "\\\"Smew-Eider-Scoter-Teal-Wigeon\\\"%20", "\\\"" + D + "\\\"%20", smew},
      {"escapes that spell no value stay as written", "C:\\new\\table 100% &amp; \\u00e4 %41 &#60;",
       "C:\\new\\table 100% &amp; \\u00e4 %41 &#60;", smew},
      {"escapes of other forms that spell no value stay as written",
       "it's '\\'' \\x41\\303\\244 &auml;&fjlig; %2541 \\e[1mbold\\e[0m \x1b[1mbold\x1b(B",
       "it's '\\'' \\x41\\303\\244 &auml;&fjlig; %2541 \\e[1mbold\\e[0m \x1b[1mbold\x1b(B", smew},
      {"colour codes around a value stay", "\x1b[1mSmew-Eider-Scoter-Teal-Wigeon\x1b[0m\x1b[K",
       "\x1b[1m" + D + "\x1b[0m\x1b[K", smew},
      {"a folder of a Windows path is no line of a value",
       "C:\\Users\\new-Eider-Scoter and a renew-Eider-Scoter",
       D + " and a renew-Eider-Scoter",
       {"C:\\Users\\new-Eider-Scoter"}},
      {"a broken escape", "Smew-Eider-Scoter-Teal-Wigeo\\u006", "Smew-Eider-Scoter-Teal-Wigeo\\u006", smew},
      {"another letter case", "SMEW-EIDER-SCOTER-TEAL-WIGEON", "SMEW-EIDER-SCOTER-TEAL-WIGEON", smew},
      // The usability rule holds in every form: too short, or a number.
      {"a short value escaped", "K\\u00e4tze", "K\\u00e4tze", {"K\u00e4tze"}},
      {"a number escaped", "%31%32%33%34%35%36%37", "%31%32%33%34%35%36%37", {"1234567"}},
      {"a short value broken", "Ab\ncde", "Ab\ncde", {"Abcde"}},
  });
}

TEST(SecretMaskForms, AKnownSetMasksAsItsListDoes) {
  const std::vector<std::string> known = {"Wizard-Falcon", "plumbago-Wizard-Falcon-2291", "abcde",
                                          "line1-Ruby\nline2-Topaz", "correct horse battery"};
  const KnownSet set(known);
  EXPECT_FALSE(set.empty());
  EXPECT_EQ(set.values(), (std::vector<std::string>{"plumbago-Wizard-Falcon-2291", "line1-Ruby line2-Topaz",
                                                    "correct horse battery", "Wizard-Falcon", "line2-Topaz",
                                                    "line1-Ruby"}));
  for (const std::string text :
       {"a plumbago-Wizard-Falcon-2291 b", "x \u2026umbago-Wizard-Falcon-2291",
        "line1-Ruby\n  line2-Topaz and Authorization: Bearer abcdefgh12345678",
        "correct+horse+battery at https://me:correct%20horse%20battery@h.example/", "abcde plain"}) {
    SCOPED_TRACE(text);
    EXPECT_EQ(set.masked(text), maskKnown(text, known));
    EXPECT_EQ(scrub(text, set), scrub(text, known));
  }
  EXPECT_TRUE(KnownSet({"abcde", "12345678", "${HOME}"}).empty());
  EXPECT_TRUE(KnownSet().empty());
  EXPECT_EQ(KnownSet().masked("plain \u200btext"), "plain text");
}

TEST(SecretMaskForms, EachOfThousandsOfValuesIsFound) {
  std::vector<std::string> known;
  for (int i = 0; i < 3000; ++i) {
    known.push_back("srv" + std::to_string(i) + "/Kestrel-" + std::to_string(i * 7919 % 10007));
  }
  const KnownSet set(known);
  for (const int i : {0, 17, 1234, 2999}) {
    const std::string& value = known[static_cast<std::size_t>(i)];
    SCOPED_TRACE(value);
    EXPECT_EQ(set.masked("a " + value + " b"), "a " + D + " b");
    const std::size_t slash = value.find('/');
    EXPECT_EQ(set.masked("a \"" + value.substr(0, slash) + "\\/" + value.substr(slash + 1) + "\""),
              "a \"" + D + "\"");
    EXPECT_EQ(set.masked("cut " + value.substr(0, 8) + "\u2026"), "cut " + D + "\u2026");
  }
  EXPECT_EQ(set.masked("srv3000/Kestrel-1 srv12/Kestrel-9"), "srv3000/Kestrel-1 srv12/Kestrel-9");
}

} // namespace
} // namespace torvik::secret_mask_forms_test
