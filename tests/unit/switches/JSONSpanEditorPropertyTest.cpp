// Random edits of random JSON documents (comments, trailing commas, CRLF, tabs, a byte-order
// mark), checked against Python's own JSON reader: every result parses, exactly the intended
// change is made, and no byte outside the edited object or array changes.
#include "FormatOracle.h"
#include "platform/Json.h"
#include "support/JSONMeaning.h"
#include "support/JSONUndo.h"
#include "switches/JSONSpanEditor.h"

#include <gtest/gtest.h>
#include <random>

namespace torvik::json_span_editor_property_test {
namespace {

using JSONSpanEditor::Path;

/// Renders random documents in one random layout each.
class DocumentMaker {
public:
  // Keeps a reference, so the generator must outlive the maker. The tests draw from one generator
  // through the maker, and one seed therefore repeats the whole run.
  explicit DocumentMaker(std::mt19937& random) : m_random(random) {}

  // Draws the layout once and then writes the whole text in it. The top level is an object in each
  // document, which is why collect finds at least one object to edit. Adding or reordering draws
  // changes which documents an existing seed gives.
  std::string document() {
    m_unit = pickOf<std::string>({"  ", "    ", "\t"});
    m_break = chance(0.3) ? "\r\n" : "\n";
    m_compact = chance(0.2);
    m_comments = chance(0.6);
    m_trailing = chance(0.3);
    std::string text = chance(0.1) ? "\xEF\xBB\xBF" : "";
    if (m_comments && !m_compact && chance(0.3)) {
      text += "// settings" + m_break;
    }
    text += object(0, "");
    if (chance(0.7)) {
      text += m_break;
    }
    return text;
  }

  // Text for a value that an edit puts in: a scalar, an object on one line or an object over three
  // lines. The last form uses the indentation and line break of the latest document, so call this
  // after document(). Its lines are not indented to the depth where it will land.
  std::string valueText() {
    if (chance(0.6)) {
      return scalar();
    }
    return chance(0.5) ? "{\"z\": [1, \"two\"]}" : "{" + m_break + m_unit + "\"z\": true" + m_break + "}";
  }

  bool chance(double p) { return std::uniform_real_distribution<double>(0, 1)(m_random) < p; }
  // Gives 0 to n - 1. n must be at least 1, as the distribution has no valid range otherwise;
  // callers test for an empty list first.
  int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(m_random); }
  // Takes the list and returns the item by value, so the result stays valid when the list was a
  // temporary.
  template <class T> T pickOf(std::vector<T> items) {
    return items[static_cast<std::size_t>(pick(static_cast<int>(items.size())))];
  }

private:
  // Draws are independent, so one object can get the same key twice, and duplicates are part of
  // what is tested. The names "fresh" and "missing" used by the tests must stay out of this list.
  std::string key() {
    // Some keys are written with escapes; the editor compares decoded keys.
    return pickOf<std::string>({"\"a\"", "\"b\"", "\"c\"", "\"mcpServers\"", "\"servers\"", "\"x y\"",
                                "\"\xC3\xA9\"", "\"\\u00e9t\xC3\xA9\"", "\"\xF0\x9F\x98\x80\"",
                                "\"\\/home\\/u\"", "\"q\\\"u\"", "\"tab\\t\"", "\"k1\"", "\"k2\""});
  }

  // Some strings contain comment marks, which a reader must leave alone inside quotes.
  std::string scalar() {
    return pickOf<std::string>({"0", "-12", "3.5e2", "true", "false", "null", "\"npx\"",
                                "\"a // not a comment\"", "\"/* nor this */\"", "\"\\u00e9\\n\"",
                                "\"\xE2\x82\xAC\"", "\"\""});
  }

  std::string value(int depth, const std::string& indent) {
    // Of the five kinds, 0 to 2 give a scalar, 3 an object and 4 an array. From depth 4 on only
    // scalars are made, which ends the recursion: with the top object at depth 0, containers nest
    // at most four deep.
    const int kind = depth >= 4 ? 0 : pick(5);
    if (kind == 3) {
      return object(depth, indent);
    }
    if (kind == 4) {
      return array(depth, indent);
    }
    return scalar();
  }

  std::string blockComment() { return m_comments && chance(0.15) ? "/* c */ " : ""; }

  /// Members or elements of a container, in the document's layout.
  std::string container(char open, char close, int depth, const std::string& indent, bool members) {
    const int count = pick(5);
    if (count == 0) {
      // An empty container comes as "{}", as "{ }" or, when the document has comments, with a
      // comment between the brackets. An edit has to fill each of these forms.
      return pickOf<std::string>(
          {std::string{open, close}, std::string{open, ' ', close},
           m_comments ? std::string{open} + " /* none */ " + close : std::string{open, close}});
    }
    const std::string inner = indent + m_unit;
    // Objects go on one line only in a compact document, arrays also by chance in the others. A
    // one-line array can still contain an object that spreads over several lines.
    const bool oneLine = m_compact || (!members && chance(0.5));
    std::string text(1, open);
    // True while the next member opens a line and so needs its indentation written first. It must
    // be kept right in each branch below, as it also decides where a comment line may stand.
    bool lineStart = !oneLine;
    if (!oneLine) {
      text += m_break;
    }
    for (int i = 0; i < count; ++i) {
      const bool last = i + 1 == count;
      if (lineStart) {
        if (m_comments && chance(0.15)) {
          text += inner + "// about the next one" + m_break;
        }
        text += inner;
      }
      text += blockComment();
      text += members ? key() + ": " + value(depth + 1, inner) : value(depth + 1, inner);
      // A comma is required between members and optional after the last one, where it appears only
      // in documents that allow trailing commas.
      if (!last || (m_trailing && chance(0.5))) {
        text += ",";
      }
      // No line comment is written in a one-line container, because it would swallow the members
      // and the bracket that follow on the line.
      if (oneLine) {
        text += last ? "" : " ";
        lineStart = false;
      } else if (m_comments && chance(0.2)) {
        // The break ends the comment, so the next member or the closing bracket cannot fall into
        // it.
        text += " // note" + m_break;
        lineStart = true;
      } else if (last && chance(0.1)) {
        // Returns at once, since the line after the loop would put the indentation before the
        // bracket.
        return text + close; // the closing bracket on the last member's line
      } else if (!last && chance(0.15)) {
        // The next member stays on this line in a container that otherwise uses several lines, a
        // mixed layout that editors have to cope with.
        text += " ";
        lineStart = false;
      } else {
        text += m_break;
        lineStart = true;
      }
    }
    return text + (oneLine ? "" : indent) + close;
  }

  std::string object(int depth, const std::string& indent) {
    return container('{', '}', depth, indent, true);
  }
  std::string array(int depth, const std::string& indent) {
    return container('[', ']', depth, indent, false);
  }

  std::mt19937& m_random;
  std::string m_unit;
  std::string m_break;
  bool m_compact = false;
  bool m_comments = false;
  bool m_trailing = false;
};

/// The paths of the objects and arrays that a path of keys reaches (first members only).
void collect(const JSONSpan& span, Path& path, std::vector<Path>& objects, std::vector<Path>& arrays) {
  if (span.isArray()) {
    // An array is recorded but not entered: a path consists of keys, so nothing inside an array
    // can be named by one.
    arrays.push_back(path);
    return;
  }
  if (!span.isObject()) {
    return;
  }
  // The path is one shared buffer, pushed and popped around each descent, so the lists receive
  // copies. For the root the copy is an empty path.
  objects.push_back(path);
  for (const auto& member : span.members) {
    if (span.member(member.key) != &member) {
      continue; // a later duplicate is not reachable
    }
    path.push_back(member.key);
    collect(member.value, path, objects, arrays);
    path.pop_back();
  }
}

// Makes random edits until 1000 have succeeded, then has the oracle check them together. Expected
// refusals are checked on the spot and not counted, so more than 1000 documents may be drawn.
TEST(JSONSpanEditorProperty, RandomEditsOfRandomDocumentsMakeExactlyTheIntendedChange) {
  const std::uint32_t seed = test::propertySeed();
  SCOPED_TRACE("TORVIK_PROPERTY_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  DocumentMaker maker(random);
  nlohmann::json cases = nlohmann::json::array();
  // Runs on across documents, so each new key gets a number of its own.
  int fresh = 0;
  while (cases.size() < 1000) {
    const std::string before = maker.document();
    const auto root = JSONSpanEditor::parse(before);
    ASSERT_TRUE(root) << before;
    std::vector<Path> objects;
    std::vector<Path> arrays;
    Path path;
    collect(*root, path, objects, arrays);
    const bool onArray = !arrays.empty() && maker.chance(0.3);
    const Path target = onArray ? maker.pickOf(arrays) : maker.pickOf(objects);
    // Cannot be null, because collect lists only paths that lead to a container by first members.
    // The reference points into root and describes the text before the edit.
    const JSONSpan& container = *root->value(target);
    // A description of the edit for the oracle to replay. It must be given the same arguments as
    // the editor call beside it.
    nlohmann::json edit = {{"path", target}};
    JSONSpanEditor::Edited result = std::string();
    // Uses a new key in about a third of the draws, and whenever the object is empty; otherwise
    // one that is there. Inserts thus also meet present keys, and removals absent ones.
    const auto someKey = [&] {
      return container.members.empty() || maker.chance(0.3) ? "fresh" + std::to_string(++fresh)
                                                            : maker.pickOf(container.members).key;
    };
    // Gives no neighbour, one that is not in the object, or a real one. The two neighbours of an
    // insert are drawn separately, so they may be the same member or stand in the wrong order.
    const auto neighbour = [&]() -> std::optional<std::string> {
      if (maker.chance(0.3)) {
        return std::nullopt;
      }
      return container.members.empty() || maker.chance(0.3) ? "missing" : maker.pickOf(container.members).key;
    };
    if (onArray) {
      const int count = static_cast<int>(container.elements.size());
      if (count > 0 && maker.chance(0.5)) {
        const int index = maker.pick(count);
        edit.update({{"op", "removeAt"}, {"index", index}});
        result = JSONSpanEditor::removeElement(before, target, index);
      } else {
        const std::string element = maker.valueText();
        edit.update({{"op", "append"}, {"valueText", element}});
        result = JSONSpanEditor::appendElement(before, target, element);
      }
    } else {
      const std::string key = someKey();
      // Read from the object as it was before the edit, to tell below whether a refusal is due.
      const bool present = container.member(key) != nullptr;
      const std::string valueText = maker.valueText();
      switch (maker.pick(4)) {
      case 0: {
        edit.update({{"op", "insert"}, {"key", key}, {"valueText", valueText}});
        result = JSONSpanEditor::insertMember(before, target, key, valueText);
        break;
      }
      case 1: {
        const auto after = neighbour();
        const auto beforeKey = neighbour();
        edit.update({{"op", "insert"}, {"key", key}, {"valueText", valueText}});
        if (after) {
          edit["after"] = *after;
        }
        if (beforeKey) {
          edit["before"] = *beforeKey;
        }
        result = JSONSpanEditor::insertMember(before, target, key, valueText, after, beforeKey);
        break;
      }
      case 2:
        edit.update({{"op", "remove"}, {"key", key}});
        if (auto removed = JSONSpanEditor::removeMember(before, target, key)) {
          result = removed->text;
        } else {
          result = Unexpected(removed.error());
        }
        break;
      default:
        edit.update({{"op", "set"}, {"key", key}, {"valueText", valueText}});
        result = JSONSpanEditor::setMember(before, target, key, valueText);
      }
      const std::string op = edit["op"];
      // A refused insert or removal leaves no text to compare, so the loop moves on after checking
      // the error. Setting a value has no such case: it must succeed whether the key is there or
      // not.
      if (op == "insert" && present) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), JSONSpanEditor::EditError::alreadyThere(key));
        continue;
      }
      if (op == "remove" && !present) {
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error().kind, JSONSpanEditor::EditError::Kind::missing);
        continue;
      }
    }
    // Must come before the uses of *result below, which are valid only for an edit that succeeded.
    ASSERT_TRUE(result) << before << "\n" << edit.dump();
    // The container's bounds count code points of the old text and are turned into bytes before
    // the comparison.
    EXPECT_TRUE(test::changedOnlyWithin(before, *result, test::codePointByte(before, container.start),
                                        test::codePointByte(before, container.end)))
        << before << "\n---\n"
        << *result << "\n"
        << edit.dump();
    cases.push_back({{"format", "json"}, {"before", before}, {"after", *result}, {"edit", edit}});
  }
  // Sent in one call after the loop, so nothing reaches the oracle if an assertion ends the test
  // early.
  test::expectOracleAgrees(cases);
}

// Switching a server off and on again undoes itself through the editor's opposite edits, as
// support/JSONUndo.h says: an element appended or a member inserted and taken away again, a member
// taken out and put back by its neighbours.
TEST(JSONSpanEditorProperty, EveryEditOfRandomDocumentsIsUndoneByItsOpposite) {
  // Each round takes one of three ways: append and remove an element, remove a member and put it
  // back, or insert a member and remove it. The helpers compare against the original text and its
  // container.
  const std::uint32_t seed = test::propertySeed();
  SCOPED_TRACE("TORVIK_PROPERTY_SEED=" + std::to_string(seed));
  std::mt19937 random(seed);
  DocumentMaker maker(random);
  for (int round = 0; round < 1000; ++round) {
    const std::string text = maker.document();
    const auto root = JSONSpanEditor::parse(text);
    ASSERT_TRUE(root) << text;
    std::vector<Path> objects;
    std::vector<Path> arrays;
    Path path;
    collect(*root, path, objects, arrays);
    const Path target = !arrays.empty() && maker.chance(0.3) ? maker.pickOf(arrays) : maker.pickOf(objects);
    const JSONSpan& container = *root->value(target);
    SCOPED_TRACE(text);
    if (container.isArray()) {
      const auto appended = JSONSpanEditor::appendElement(text, target, maker.valueText());
      ASSERT_TRUE(appended);
      // The old element count is the index of the appended element: with three elements before,
      // the new one is at index 3.
      const auto back =
          JSONSpanEditor::removeElement(*appended, target, static_cast<long>(container.elements.size()));
      ASSERT_TRUE(back);
      EXPECT_EQ(test::takenAwayFault(text, *back, container), "");
      continue;
    }
    const auto& members = container.members;
    // A removal by key takes the first member with that key. With duplicates, the index drawn here
    // could name a later one, and the put-back would be checked at the wrong place.
    if (!members.empty() && test::keysAreUnique(container) && maker.chance(0.7)) {
      const std::size_t index = static_cast<std::size_t>(maker.pick(static_cast<int>(members.size())));
      const auto removed = JSONSpanEditor::removeMember(text, target, members[index].key);
      ASSERT_TRUE(removed);
      EXPECT_EQ(test::putBackFault(text, removed->text, removed->valueText, container, target, index), "");
      continue;
    }
    const auto inserted = JSONSpanEditor::insertMember(text, target, "fresh", maker.valueText());
    // With "fresh" already in the object the insert would be refused and there would be nothing to
    // undo. The maker's key list does not contain it, so this matters only if that list grows.
    if (container.member("fresh") != nullptr) {
      continue;
    }
    ASSERT_TRUE(inserted);
    const auto back = JSONSpanEditor::removeMember(*inserted, target, "fresh");
    ASSERT_TRUE(back);
    EXPECT_EQ(test::takenAwayFault(text, back->text, container), "");
  }
}

} // namespace
} // namespace torvik::json_span_editor_property_test
