/*
 * Runs whole JSON lines through ServerLine::withoutHidden and compares the result byte for byte,
 * because the cut must leave the rest of the line exactly as the server wrote it. The function
 * answers nullopt when there is nothing to cut, which is a different result from a line whose tool
 * list became empty. The first table varies the list inside a fixed response and so covers items,
 * separators and names. The second varies the message around the list and so covers which "tools"
 * keys count at all.
 */
#include "helper/ServerLine.h"

#include <gtest/gtest.h>

namespace torvik::server_line_test {
namespace {

// The second name is U+FFFD in UTF-8. Names with undecodable bytes or a lone surrogate read as
// that character, so the set needs it for such items to match.
const HideFileText::ToolNames kHidden{"h", "\xEF\xBF\xBD"};

TEST(ServerLine, CutsHiddenItemsWithOneSeparatorEachAndKeepsTheRest) {
  struct Case {
    const char* name;
    std::string tools; // the text of result.tools
    // Empty means that nullopt is expected. This cannot be confused with a list that lost every
    // item, since that one still has its brackets, as in "[  ]".
    std::string kept;
  };
  // A cut before a kept item runs up to that item, and a cut after the last kept item starts right
  // behind it. So in "around the one kept" the spaces on both sides of "a" go with the commas and
  // [{"name":"a"}] is left.
  const Case cases[] = {
      {"the first", R"([{"name":"h"},{"name":"a"},{"name":"b"}])", R"([{"name":"a"},{"name":"b"}])"},
      {"one in the middle", R"([{"name":"a"},{"name":"h"},{"name":"b"}])", R"([{"name":"a"},{"name":"b"}])"},
      {"the last", R"([{"name":"a"},{"name":"b"},{"name":"h"}])", R"([{"name":"a"},{"name":"b"}])"},
      {"all of them", R"([ {"name":"h"} , {"name":"h"} ])", "[  ]"},
      {"around the one kept", R"([{"name":"h"},{"name":"h"}, {"name":"a"} ,{"name":"h"},{"name":"h"}])",
       R"([{"name":"a"}])"},
      {"spacing of the server's own", "[\n  {\"name\":\"a\"} ,\n  {\"name\":\"h\"} ,\n  {\"name\":\"b\"}\n]",
       "[\n  {\"name\":\"a\"} ,\n  {\"name\":\"b\"}\n]"},
      {"a repeated name counts with its last value",
       R"([{"name":"h","name":"a"},{"name":"a","name":"h"},{"name":"h","name":7},{"name":"h","name":{}}])",
       R"([{"name":"h","name":"a"},{"name":"h","name":7},{"name":"h","name":{}}])"},
      {"bytes that are not UTF-8 read as U+FFFD",
       "[{\"name\":\"\xFF\"},{\"name\":\"\\ud800\"},{\"name\":\"a\"}]", R"([{"name":"a"}])"},
      {"a name deep inside a tool is no name", R"([{"name":"a","x":{"name":"h","y":[{"name":"h"}]}}])", ""},
      {"a tool list with an item that is not an object", R"([{"name":"h"},[{"name":"h"}]])", ""},
      {"a tool list with a scalar item", R"([{"name":"h"},null])", ""},
      {"nothing hidden", R"([{"name":"a"},{"name":"H"}])", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto cut =
        ServerLine::withoutHidden(R"({"id":1,"result":{"x":1,"tools":)" + c.tools + "}}", kHidden);
    if (c.kept.empty()) {
      EXPECT_EQ(cut, std::nullopt);
    } else {
      EXPECT_EQ(cut, R"({"id":1,"result":{"x":1,"tools":)" + c.kept + "}}");
    }
  }
}

TEST(ServerLine, FindsToolListsWhereTheStrictPathFindsThem) {
  struct Case {
    const char* name;
    std::string line;
    std::optional<std::string> cut;
  };
  // When a key repeats, its last value decides. In the first case the earlier result keeps its "h"
  // and only the later list is cut; when the later value is no object or no list, nothing is cut.
  const Case cases[] = {
      {"a later result counts",
       R"({"result":{"tools":[{"name":"h"}]},"result":{"tools":[{"name":"a"},{"name":"h"}]}})",
       R"({"result":{"tools":[{"name":"h"}]},"result":{"tools":[{"name":"a"}]}})"},
      {"a later result that is no object undoes the list",
       R"({"result":{"tools":[{"name":"h"}]},"result":[]})", std::nullopt},
      {"a later tools that is no list undoes it", R"({"result":{"tools":[{"name":"h"}],"tools":1}})",
       std::nullopt},
      {"tools outside result", R"({"id":1,"tools":[{"name":"h"}]})", std::nullopt},
      {"tools deeper inside result", R"({"id":1,"result":{"x":{"tools":[{"name":"h"}]}}})", std::nullopt},
      {"a batch: each message alone, other items left",
       R"([7,{"id":1,"result":{"tools":[{"name":"h"}]}},[{"result":{"tools":[{"name":"h"}]}}],{"id":2,"result":{"tools":[{"name":"a"},{"name":"h"}]}}])",
       R"([7,{"id":1,"result":{"tools":[]}},[{"result":{"tools":[{"name":"h"}]}}],{"id":2,"result":{"tools":[{"name":"a"}]}}])"},
      {"a scalar", R"("result tools h")", std::nullopt},
      {"not one value", R"({"result":{"tools":[{"name":"h"}]}}{})", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(ServerLine::withoutHidden(c.line, kHidden), c.cut);
  }
  // With no hidden names even a well-formed tool list gives nullopt.
  EXPECT_EQ(ServerLine::withoutHidden(R"({"result":{"tools":[{"name":"h"}]}})", {}), std::nullopt);
}

} // namespace
} // namespace torvik::server_line_test
