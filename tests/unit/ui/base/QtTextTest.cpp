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

} // namespace
} // namespace torvik::qt_text_test
