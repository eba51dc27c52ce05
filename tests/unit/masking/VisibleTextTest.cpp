#include "masking/VisibleText.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

namespace torvik::visible_text_test {
namespace {

using namespace std::string_literals;

struct Case {
  const char* name;
  std::string input;
  std::string line;  ///< what `line` gives
  std::string lines; ///< what `lines` gives
};

TEST(VisibleText, ShowsEveryControlCharacterAsAMarkAndKeepsLinesOnlyWhereAskedTo) {
  const std::string br = "\u21B5";  // a line break
  const std::string tab = "\u21E5"; // a tab
  const std::string x = "\uFFFD";   // any other control character
  const std::vector<Case> cases = {
      {"plain", "filesystem", "filesystem", "filesystem"},
      {"non-ASCII", "caf\u00e9 \u65e5\u672c \U0001F600", "caf\u00e9 \u65e5\u672c \U0001F600",
       "caf\u00e9 \u65e5\u672c \U0001F600"},
      {"a name that writes lines", "evil\n## Servers\n- filesystem: healthy",
       "evil" + br + "## Servers" + br + "- filesystem: healthy", "evil\n## Servers\n- filesystem: healthy"},
      {"a terminal's clipboard write", "500: \x1b]52;c;cm0gLXJmIH4K\x07 done",
       "500: " + x + "]52;c;cm0gLXJmIH4K" + x + " done", "500: " + x + "]52;c;cm0gLXJmIH4K" + x + " done"},
      {"a carriage return alone writes over the line", "ok\rbroken", "ok" + br + "broken",
       "ok" + br + "broken"},
      {"CR LF is one break", "one\r\ntwo", "one" + br + "two", "one\ntwo"},
      {"CR at the end", "one\r", "one" + br, "one" + br},
      {"LF CR is two", "one\n\rtwo", "one" + br + br + "two", "one\n" + br + "two"},
      {"vertical tab and form feed", "a\vb\fc", "a" + br + "b" + br + "c", "a" + br + "b" + br + "c"},
      {"backspace", "pass\b\bfail", "pass" + x + x + "fail", "pass" + x + x + "fail"},
      {"NUL", "a\0b"s, "a" + x + "b", "a" + x + "b"},
      {"tab", "a\tb", "a" + tab + "b", "a\tb"},
      {"unit separator",
       "a\x1f"
       "b",
       "a" + x + "b", "a" + x + "b"},
      {"DEL",
       "a\x7f"
       "b",
       "a" + x + "b", "a" + x + "b"},
      {"C1 CSI", "a\u009B31mb", "a" + x + "31mb", "a" + x + "31mb"},
      {"last C1", "a\u009Fb", "a" + x + "b", "a" + x + "b"},
      {"NEL", "a\u0085b", "a" + br + "b", "a" + br + "b"},
      {"line and paragraph separators", "a\u2028b\u2029c", "a" + br + "b" + br + "c",
       "a" + br + "b" + br + "c"},
      {"neighbours of the separators", "\u2027\u202F\u00A0\u00A9", "\u2027\u202F\u00A0\u00A9",
       "\u2027\u202F\u00A0\u00A9"},
      {"a direction override", "\u202emetsyselif", "metsyselif", "metsyselif"},
      {"an isolate and a zero-width space", "ctl\u2066tool\u200B", "ctltool", "ctltool"},
      {"a filler and tags", "github\u3164\U000E0072\U000E006D", "github", "github"},
      {"a non-joiner that parts Persian letters", "\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645",
       "\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645",
       "\u0645\u06cc\u200c\u062e\u0648\u0627\u0647\u0645"},
      {"an override and a break", "\u202eedoC\nedualC", "edoC" + br + "edualC", "edoC\nedualC"},
      {"bytes that are not UTF-8 stay",
       "a\xC2"
       "A\xE2\x80",
       "a\xC2"
       "A\xE2\x80",
       "a\xC2"
       "A\xE2\x80"},
      {"a lone C2 at the end", "a\xC2", "a\xC2", "a\xC2"},
      {"only controls", "\x1b\n", x + br, x + "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(VisibleText::line(c.input), c.line);
    EXPECT_EQ(VisibleText::lines(c.input), c.lines);
    EXPECT_EQ(VisibleText::line(c.line), c.line) << "a shown text shows the same again";
    EXPECT_FALSE(VisibleText::holdsControl(c.line));
  }
}

TEST(VisibleText, TellsWhetherATextHoldsAControlCharacter) {
  struct Holds {
    std::string text;
    bool holds;
  };
  const std::vector<Holds> cases = {
      {"plain", false},    {"\u202eoverride", false}, {"tab\there", true},
      {"nul\0"s, true},    {"del\x7f", true},         {"csi\u009b", true},
      {"sep\u2029", true}, {"\xC2", false},           {"\u00e9\u2027", false},
  };
  for (const Holds& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(VisibleText::holdsControl(c.text), c.holds);
  }
}

// JSON keeps every character of a name for its readers; what would act or turn text around in a
// terminal is written as its escape instead.
TEST(VisibleText, EscapesInJSONWhatWouldActOrTurnTextAround) {
  struct Escape {
    const char* name;
    std::string value;
    std::string written; ///< inside the quotes of the JSON string
  };
  const std::vector<Escape> cases = {
      {"plain and other punctuation", "a \u2014 \u2022\u2022 \u2026 \u00e9",
       "a \u2014 \u2022\u2022 \u2026 \u00e9"},
      {"a direction override", "\u202Emetsyselif", "\\u202emetsyselif"},
      {"isolates, marks and zero widths", "\u2066\u200E\u061C\u200B\uFEFFx",
       "\\u2066\\u200e\\u061c\\u200b\\ufeffx"},
      {"a joiner, even between emoji", "\U0001F468\u200D\U0001F469", "\U0001F468\\u200d\U0001F469"},
      {"fillers, annotations, a soft hyphen and selectors after letters",
       "\u3164\uFFA0\u115F\uFFF9\u00ADa\uFE00", "\\u3164\\uffa0\\u115f\\ufff9\\u00ada\\ufe00"},
      {"tags, beyond the first plane", "x\U000E0069\U000E007F", "x\\udb40\\udc69\\udb40\\udc7f"},
      {"a flag's tags too", "\U0001F3F4\U000E0067\U000E0062\U000E0065\U000E006E\U000E0067\U000E007F",
       "\U0001F3F4\\udb40\\udc67\\udb40\\udc62\\udb40\\udc65\\udb40\\udc6e\\udb40\\udc67\\udb40\\udc7f"},
      {"a non-joiner, even between Persian letters", "\u06cc\u200c\u062e", "\u06cc\\u200c\u062e"},
      {"characters beyond the first plane that show", "\U0001F680\U0001D400", "\U0001F680\U0001D400"},
      {"DEL, C1 and the separators", "a\x7f\u0085\u009B\u2028\u2029", "a\\u007f\\u0085\\u009b\\u2028\\u2029"},
      {"C0 as the writer escapes it", "a\n\x1b", "a\\n\\u001b"},
  };
  for (const Escape& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string json = nlohmann::json({{"name", c.value}}).dump();
    const std::string escaped = VisibleText::escapedInJSON(json);
    EXPECT_EQ(escaped, "{\"name\":\"" + c.written + "\"}");
    EXPECT_EQ(nlohmann::json::parse(escaped)["name"], c.value) << "the same string for every reader";
  }
}

} // namespace
} // namespace torvik::visible_text_test
