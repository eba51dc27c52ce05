#include "ui/base/QtText.h"

#include <gtest/gtest.h>

namespace torvik::qt_text_test {
namespace {

// What a view shows has no invisible characters; what it hands back names what the core gave it.
TEST(QtText, ShowsTextWithoutInvisibleCharactersAndTakesItBackAsTheCoreHadIt) {
  const std::string name = "docs\u202Eevil";
  const QString shown = QtText::text(name);
  EXPECT_EQ(shown, QStringLiteral("docsevil"));
  EXPECT_EQ(QtText::core(shown), name);
  const std::string zeroWidth = "fi\u200Ble\u2060s";
  EXPECT_EQ(QtText::text(zeroWidth), QStringLiteral("files"));
  EXPECT_EQ(QtText::core(QStringLiteral("files")), zeroWidth);

  EXPECT_EQ(QtText::text(std::string("caf\u00e9 \u05E9\u05DC\u05D5\u05DD")),
            QString::fromUtf8("caf\u00e9 \u05E9\u05DC\u05D5\u05DD"));
  EXPECT_EQ(QtText::core(QStringLiteral("typed by the user")), "typed by the user");
  EXPECT_EQ(QtText::text(std::optional<std::string>()), QString());
  EXPECT_EQ(QtText::text(std::string("bad \xff")), QString::fromUtf8("bad \uFFFD"));
}

// A joiner that changes how letters are written shows, so that two names that differ by it show
// apart and each view hands back its own; the line of a preview shows what the file gets.
TEST(QtText, ShowsTheJoinersThatSpellANameAndTakesEachNameBack) {
  const std::string joined = "\u0645\u06CC\u200C\u062E\u0648\u0627\u0647\u0645";
  const std::string unjoined = "\u0645\u06CC\u062E\u0648\u0627\u0647\u0645";
  const QString shownJoined = QtText::line(joined);
  const QString shownUnjoined = QtText::line(unjoined);
  EXPECT_EQ(shownJoined, QString::fromUtf8(joined));
  EXPECT_NE(shownJoined, shownUnjoined);
  EXPECT_EQ(QtText::core(shownJoined), joined);
  EXPECT_EQ(QtText::core(shownUnjoined), unjoined);
  EXPECT_EQ(QtText::text("\"serverName\": \"" + joined + "\""),
            QString::fromUtf8("\"serverName\": \"" + joined + "\""));
  EXPECT_EQ(QtText::line(std::string("github\u3164\U000E0041")), QStringLiteral("github"));
}

// A control character shows as a mark, never as a box or the end of a screen reader's text; a name
// shows on one line. The core gets the text back as it had it.
TEST(QtText, ShowsControlCharactersAsMarksAndNamesOnOneLine) {
  using namespace std::string_literals;
  const std::string name = "evil\n## Servers\0\x1B[2J\tx"s;
  const QString asText = QtText::text(name);
  EXPECT_EQ(asText, QStringLiteral("evil\n## Servers\uFFFD\uFFFD[2J\tx"));
  EXPECT_FALSE(asText.contains(QChar(0)));
  EXPECT_EQ(QtText::core(asText), name);
  const QString asLine = QtText::line(name);
  EXPECT_EQ(asLine, QStringLiteral("evil\u21B5## Servers\uFFFD\uFFFD[2J\u21E5x"));
  EXPECT_EQ(QtText::core(asLine), name);
  EXPECT_EQ(QtText::line(std::string("\u202Emetsyselif")), QStringLiteral("metsyselif"));
  EXPECT_EQ(QtText::text(std::string("one\r\ntwo\u2028")), QStringLiteral("one\ntwo\u21B5"));
  EXPECT_EQ(QtText::line(std::string("plain")), QStringLiteral("plain"));
}

} // namespace
} // namespace torvik::qt_text_test
