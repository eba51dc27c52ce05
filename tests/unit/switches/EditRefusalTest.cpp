// What a refusal says: what torvik met, at which key, on which line.
#include "switches/EditRefusal.h"

#include <gtest/gtest.h>

namespace torvik::edit_refusal_test {
namespace {

using Kind = EditRefusal::Kind;

// A refusal is a kind, a key and a line. An empty key or a line of 0 means there is none, and the
// sentence leaves that part out.
TEST(EditRefusal, SaysWhatWasMetAndWhere) {
  struct Case {
    EditRefusal refusal;
    const char* sentence;
  };
  const std::vector<Case> cases = {
      {{Kind::anchorOrAlias, "docs", 2}, "It found an anchor or alias at `docs`, line 2."},
      {{Kind::severalDocuments, {}, 7}, "It found a second document on line 7."},
      {{Kind::notJSON, {}, 0}, "It found text that does not read as JSON."},
      {{Kind::notJSON, {}, 4}, "It found text that does not read as JSON on line 4."},
      {{Kind::notObject, "servers", 3}, "It found a value that is not an object at `servers`, line 3."},
      {{Kind::notObject, {}, 0}, "It found a top level that is not an object."},
      {{Kind::everyToolHidden, "available_tools", 0},
       "An empty `available_tools` list shows every tool, so at least one tool must stay available."},
      {{Kind::notFound, "docs", 0}, "It found no entry it can edit at `docs`."},
      {{Kind::unreadFile, {}, 0}, "It could not read the file."},
      {{Kind::missingFile, {}, 0}, "The file is missing."},
      {{Kind::readsDifferently, "enabled", 4},
       "The changed file would not read back as planned (at `enabled`, line 4)."},
      {{Kind::notUndone, "docs", 3},
       "Switching it back would not give the file back as it was (at `docs`, line 3)."},
      // A key shows no control character, and a long one is cut.
      {{Kind::tab, "a\tb\x1b", 1}, "It found a tab at `a?b?`, line 1."},
      {{Kind::duplicateKey, std::string(60, 'k'), 9},
       "It found a key written a second time at `kkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkkk\u2026`, line 9."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.refusal.sentence(), c.sentence);
  }
  EXPECT_EQ(refusalAt(Kind::tag, "enabled", 4), (EditRefusal{Kind::tag, "enabled", 5}))
      << "lines count from 1";
}

} // namespace
} // namespace torvik::edit_refusal_test
