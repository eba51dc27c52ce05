/*
 * Checks the wording shown before a file opens, and that the request map carries the same path,
 * title and details as the separate functions return.
 */
#include "ui/base/OpenConfirmation.h"

#include <gtest/gtest.h>

namespace torvik::open_confirmation_test {
namespace open_confirmation_test {
namespace {

TEST(OpenConfirmation, NamesTheFileAndWarnsBeforeItOpens) {
  const QString path = QStringLiteral("/home/ana/.codex/config.toml");
  // The title has only the file's name; the full path comes first in the details.
  EXPECT_EQ(OpenConfirmation::title(path), QStringLiteral("Open config.toml?"));
  const QString details = OpenConfirmation::details(path);
  // Only the beginning and the end are fixed, so the text between them may change without breaking
  // this test.
  EXPECT_TRUE(details.startsWith(path + QStringLiteral("\n\nIt opens in its default app.")))
      << details.toStdString();
  EXPECT_TRUE(details.endsWith(QStringLiteral("torvik itself only reads it."))) << details.toStdString();

  const QVariantMap request = OpenConfirmation::request(path);
  EXPECT_EQ(request.value(QStringLiteral("path")).toString(), path);
  EXPECT_EQ(request.value(QStringLiteral("title")).toString(), OpenConfirmation::title(path));
  EXPECT_EQ(request.value(QStringLiteral("details")).toString(), details);
}

} // namespace
} // namespace open_confirmation_test
} // namespace torvik::open_confirmation_test
