/*
 * Pins the trees that a small, tolerant YAML reader builds, by parsing short texts and comparing a
 * one-line picture of each tree with the expected one. The picture keeps order and repeated keys,
 * so it shows what the parser read before flattening. Later tests check the limits on length and
 * depth, then the layers on top: subscripts, the flattened Value and the entries of one section.
 * Text that cannot be read as a structure is expected to fall back to a plain scalar or to be
 * passed over.
 */
#include "formats/YAMLBlock.h"

#include "support/TempHome.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <string>

namespace torvik::yaml_block_test {
namespace {

using YAMLBlock::Node;
using YAMLBlock::Value;

// A compact picture of a tree: scalars as JSON strings, [items], {key: value, ...}.
std::string render(const Node& node) {
  std::string out;
  switch (node.kind) {
  case Node::Kind::scalar:
    // Dumping as JSON adds quotes and escapes, so line breaks and blanks in a scalar are visible
    // in the expected text.
    return nlohmann::json(node.text).dump();
  case Node::Kind::sequence:
    out = "[";
    for (std::size_t i = 0; i < node.items.size(); ++i) {
      out += (i ? ", " : "") + render(node.items[i]);
    }
    return out + "]";
  case Node::Kind::mapping:
    out = "{";
    for (std::size_t i = 0; i < node.pairs.size(); ++i) {
      out += (i ? ", " : "") + node.pairs[i].key + ": " + render(node.pairs[i].value);
    }
    return out + "}";
  }
  return out;
}

std::string rendered(std::string_view text) {
  const auto node = YAMLBlock::parse(text);
  // A scalar that reads none would be printed with quotes, so it cannot be confused with a text
  // that has no content.
  return node ? render(*node) : "none";
}

struct Case {
  const char* name;
  std::string text;
  std::string expected;
};

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(rendered(c.text), c.expected) << c.text;
  }
}

TEST(YAMLBlock, TextsWithoutContentParseToNothing) {
  // Blank lines, comments, directives and document markers give no node at all, not an empty
  // scalar. The last case is the contrast.
  check({
      {"empty", "", "none"},
      {"blank lines", "\n   \n\t\n", "none"},
      {"comments", "# one\n  # two\n", "none"},
      {"document markers", "---\n...\n%YAML 1.2\n--- # note\n", "none"},
      {"one pair", "key: word", R"({key: "word"})"},
  });
}

TEST(YAMLBlock, LineEndsMarkersAndByteOrderMarkDoNotChangeTheTree) {
  const std::string clean = "a: 1\nb:\n  - x\n";
  // Trees compare by content, so line ends, a leading byte order mark and a missing last line
  // break must leave no trace.
  EXPECT_EQ(YAMLBlock::parse("a: 1\r\nb:\r\n  - x\r\n"), YAMLBlock::parse(clean));
  EXPECT_EQ(YAMLBlock::parse("\xEF\xBB\xBF" + clean), YAMLBlock::parse(clean));
  EXPECT_EQ(YAMLBlock::parse("a: 1\nb:\n  - x"), YAMLBlock::parse(clean));
  check({
      {"marker with comment", "--- # doc\na: 1", R"({a: "1"})"},
      {"marker with text is content", "--- text", R"("--- text")"},
  });
}

TEST(YAMLBlock, ReadsMappingsAndSequences) {
  // A list at its key's own column belongs to that key, but a dash at the column of another dash
  // starts the next item, so "-\n- a" is an empty item and then a. A colon makes a key only when a
  // blank or the line's end follows, which keeps URLs and a:b whole. A deeper line continues a
  // plain value but is passed over after a quoted one. A key line at the column of a list ends the
  // list, and the rest is not read.
  check({
      {"duplicate keys stay in order", "a: 1\na: 2", R"({a: "1", a: "2"})"},
      {"list at the key's column", "k:\n- a\n- b\nj: c", R"({k: ["a", "b"], j: "c"})"},
      {"no level list under a dash", "-\n- a", R"(["", "a"])"},
      {"dash with keys", "- name: one\n  value: 1\n- plain", R"([{name: "one", value: "1"}, "plain"])"},
      {"nested sequence", "- - a\n  - b\n- c", R"([["a", "b"], "c"])"},
      {"empty value", "a:\nb: x", R"({a: "", b: "x"})"},
      {"tilde and null stay text", "a: ~\nb: null\nc: true", R"({a: "~", b: "null", c: "true"})"},
      {"url is no key", "url: http://example.com:8080/p", R"({url: "http://example.com:8080/p"})"},
      {"word colon word", "a:b", R"("a:b")"},
      {"quoted keys", "\"a b\": 1\n'it''s': 2", R"({a b: "1", it's: "2"})"},
      {"deeper line continues a plain value", "a: 1\n   more\nb: 2", R"({a: "1 more", b: "2"})"},
      {"deeper line is passed over", "a: \"q\"\n   stray\n     below\nb: 2", R"({a: "q", b: "2"})"},
      {"key line inside sequence ends it", "- a\nb: c", R"(["a"])"},
      {"complex key skipped", "a: 1\n? k\n  : v\nb: 2", R"({a: "1", b: "2"})"},
      {"tab after dash", "-\tx", R"(["x"])"},
      {"comments deeper than the keys", "a:\n    # note\n  b: true\n      # why\n  c: 1",
       R"({a: {b: "true", c: "1"}})"},
  });
}

TEST(YAMLBlock, ReadsPlainScalarsOverLines) {
  // A single line break folds into a space and a blank line into a break. A comment ends the value
  // for good: in the last case two is still added, but three is not.
  check({
      {"comment ends value", "a: one # note\n  two", R"({a: "one"})"},
      {"continuation", "a: one\n  two\n\n  three\nb: x", R"({a: "one two\nthree", b: "x"})"},
      {"continuation stops at comment line", "a: one\n  # c\n  two", R"({a: "one"})"},
      {"continuation with comment is last", "a: one\n  two # c\n  three", R"({a: "one two"})"},
  });
}

TEST(YAMLBlock, ReadsQuotedScalars) {
  check({
      {"escapes", R"(a: "t\tx\u00e9\x41\/\\\"")", R"({a: "t\txéA/\\\""})"},
      {"short hex escape stays", R"(a: "\u12")", R"({a: "\\u12"})"},
      {"surrogate escape stays", R"(a: "\ud800")", R"({a: "\\ud800"})"},
      {"unknown escape stays", R"(a: "\q")", R"({a: "\\q"})"},
      {"one line keeps spaces", "a: \"  x  \"", R"({a: "  x  "})"},
      {"folded over lines", "a: \"one\n  two\n\n  three\"", R"({a: "one two\nthree"})"},
      {"escaped line break", "a: \"one\\\n  two\"", R"({a: "onetwo"})"},
      {"two backslashes", "a: \"one\\\\\n  two\"", R"({a: "one\\ two"})"},
      {"escaped blank kept", "a: \"one\\ \n  two\"", R"({a: "one  two"})"},
      {"closing quote alone", "a: \"one\n\"", R"({a: "one "})"},
      {"single quotes", "a: 'it''s\n  here'", R"({a: "it's here"})"},
      {"text after closing quote ignored", "a: \"x\" y", R"({a: "x"})"},
  });
  std::string longQuote = "a: \"open\n";
  for (int i = 0; i < 51; ++i) {
    longQuote += "  more\n";
  }
  // The closing quote is now 52 lines below the opening one.
  longQuote += "  end\"";
  const auto node = YAMLBlock::parse(longQuote);
  ASSERT_TRUE(node);
  const Node* value = (*node)["a"];
  ASSERT_TRUE(value && value->isScalar());
  // Too long for a quoted scalar, so the text is read as plain and keeps its opening quote.
  EXPECT_TRUE(value->text.starts_with("\"open more more"));
}

TEST(YAMLBlock, ReadsBlockScalars) {
  // By default one final line break is kept, - removes it, and + keeps the blank lines as well.
  // Folding leaves the breaks around a deeper line alone, so more keeps its own line and its two
  // extra spaces. With |2 the content starts at column 2, so a line indented by 4 keeps 2 blanks.
  // A header that does not parse, such as |x or |-+, makes the value plain text.
  check({
      {"literal clip", "a: |\n  x\n   y\nb: 1", R"({a: "x\n y\n", b: "1"})"},
      {"literal strip", "a: |-\n  x\n\nb: 1", R"({a: "x", b: "1"})"},
      {"literal keep", "a: |+\n  x\n\n\nb: 1", R"({a: "x\n\n\n", b: "1"})"},
      {"folded", "a: >\n  one\n  two\n\n  three\n    more\n  four\n",
       R"({a: "one two\nthree\n  more\nfour\n"})"},
      {"explicit indentation", "a: |2\n    x\n  y\n", R"({a: "  x\ny\n"})"},
      {"indicators in either order", "a: |2-\n    x\nb: >-1\n y", R"({a: "  x", b: "y"})"},
      {"bad header is plain", "a: |x\n  more", R"({a: "|x more"})"},
      {"two chomping indicators", "a: |-+\n  more", R"({a: "|-+ more"})"},
      {"end of text without line break", "a: |\n  x", R"({a: "x"})"},
      {"no content", "a: |\nb: 1", R"({a: "", b: "1"})"},
      {"keep with no content", "a: |+\n\n", R"({a: "\n"})"},
  });
}

TEST(YAMLBlock, ReadsFlowCollections) {
  // A pair inside a list becomes a mapping of its own, and a key without a colon gets an empty
  // value. Anchors and tags are dropped, but an alias is not looked up and stays as text. A
  // bracket closed by the wrong sign turns the whole value into a plain scalar.
  check({
      {"nested", "a: [x, [y, z], {k: v}]", R"({a: ["x", ["y", "z"], {k: "v"}]})"},
      {"over lines", "a: [\n  one, # c\n  \"two, three\"\n]\nb: 1", R"({a: ["one", "two, three"], b: "1"})"},
      {"pair item", "a: [k: v, w]", R"({a: [{k: "v"}, "w"]})"},
      {"keys without colons", "a: {x, y}", R"({a: {x: "", y: ""}})"},
      {"url values", "a: {u: http://h/p}", R"({a: {u: "http://h/p"}})"},
      {"quoted hash", "a: ['x # y', z]", R"({a: ["x # y", "z"]})"},
      {"anchor and tag", "a: &x !t [!!str b]", R"({a: ["b"]})"},
      {"alias stays text", "a: *ref", R"({a: "*ref"})"},
      {"unreadable is plain", "a: [x, }", R"({a: "[x, }"})"},
  });
  std::string open = "a: [x,\n";
  for (int i = 0; i < 50; ++i) {
    open += "  y,\n";
  }
  const auto node = YAMLBlock::parse(open + "  z]");
  ASSERT_TRUE(node && (*node)["a"]);
  // The list closes 51 lines below its start, which is one too many, so it is read as plain text.
  EXPECT_TRUE((*node)["a"]->isScalar());
  EXPECT_TRUE((*node)["a"]->text.starts_with("[x, y,"));
  // Cutting the last 5 characters removes one "  y," line with its break. The list now closes 50
  // lines below its start and is read as a list.
  const auto closed = YAMLBlock::parse(open.substr(0, open.size() - 5) + "  z]");
  ASSERT_TRUE(closed && (*closed)["a"]);
  EXPECT_TRUE((*closed)["a"]->isSequence());
}

TEST(YAMLBlock, DropsAnchorsAndTagsBeforeValues) {
  check({
      {"anchor", "a: &x value", R"({a: "value"})"},
      {"tag then quoted", "a: !!str \"q\"", R"({a: "q"})"},
      {"anchor then nested", "a: &x\n  b: 1", R"({a: {b: "1"}})"},
  });
}

TEST(YAMLBlock, DeepNestingIsCutAndDoesNotExhaustTheStack) {
  std::string deep;
  for (int i = 0; i < 200; ++i) {
    // One key per line, each a column deeper than the last, which nests 200 mappings.
    deep += std::string(static_cast<std::size_t>(i), ' ') + "k:\n";
  }
  const auto node = YAMLBlock::parse(deep);
  ASSERT_TRUE(node);
  int depth = 0;
  const Node* at = &*node;
  while (at->isMapping()) {
    at = (*at)["k"];
    ASSERT_TRUE(at);
    ++depth;
  }
  // The tree has 64 mappings; what lies below them is cut and leaves an empty scalar.
  EXPECT_EQ(depth, 64);
  EXPECT_EQ(*at, Node::scalar(""));

  // Only a result is asked for here: 100,000 open brackets must not take the parser one call
  // deeper each.
  const std::string dashes = "a: " + std::string(100000, '[');
  EXPECT_TRUE(YAMLBlock::parse(dashes));
  std::string seq;
  for (int i = 0; i < 5000; ++i) {
    seq += "- ";
  }
  EXPECT_TRUE(YAMLBlock::parse(seq + "x"));
  std::string tags;
  for (int i = 0; i < 100000; ++i) {
    tags += "!t ";
  }
  // Tags in front of a value have to be skipped in a loop, or this many would exhaust the stack.
  EXPECT_EQ(rendered("a: " + tags + "v"), R"({a: "v"})");
}

TEST(YAMLBlock, SubscriptFindsTheFirstPairOfAMapping) {
  const auto node = YAMLBlock::parse("a: 1\na: 2");
  ASSERT_TRUE(node);
  ASSERT_TRUE((*node)["a"]);
  EXPECT_EQ((*node)["a"]->text, "1");
  // A missing key, or a subscript on a node that is not a mapping, gives a null pointer, so
  // callers must check before they use it.
  EXPECT_EQ((*node)["b"], nullptr);
  EXPECT_EQ(Node::scalar("x")["x"], nullptr);
}

TEST(YAMLBlock, NodesAndValuesCompareByContent) {
  // The kind counts even when both nodes are empty.
  EXPECT_NE(Node::scalar(""), Node::sequence({}));
  EXPECT_NE(Node::sequence({}), Node::mapping({}));
  // The pairs of a node are ordered, so the same pairs in another order differ. The flattened
  // TextMap below does not record the order.
  EXPECT_NE(Node::mapping({{"a", Node::scalar("1")}, {"b", Node::scalar("2")}}),
            Node::mapping({{"b", Node::scalar("2")}, {"a", Node::scalar("1")}}));
  EXPECT_EQ(Value(TextMap{{"a", "1"}, {"b", "2"}}), Value(TextMap{{"b", "2"}, {"a", "1"}}));
  EXPECT_NE(Value(std::string("a")), Value(std::vector<std::string>{"a"}));
}

TEST(YAMLBlock, ValueFlattensScalarsOnly) {
  const auto node = YAMLBlock::parse("- a\n- k: v\n- b");
  ASSERT_TRUE(node);
  // The mapping between the two scalars is left out, and no gap marks its place.
  EXPECT_EQ(Value(*node), Value(std::vector<std::string>{"a", "b"}));
  const auto map = YAMLBlock::parse("a: 1\nn:\n  x: y\na: 2");
  ASSERT_TRUE(map);
  // The nested n is dropped, and of the repeated key the last value wins, whereas the subscript on
  // a node finds the first.
  EXPECT_EQ(Value(*map), Value(TextMap{{"a", "2"}}));
  EXPECT_EQ(Value(Node::scalar("s")), Value(std::string("s")));
}

TEST(YAMLBlock, EntriesFlattenOneSection) {
  const std::string text = "other: 1\nservers:\n  a:\n    command: x\n    args: [p, q]\n    env: {K: v}\n"
                           "  scalar: 1\n  list: [1]\n  a:\n    command: y\n";
  const auto entries = YAMLBlock::entries(text, "servers");
  ASSERT_EQ(entries.size(), 1u);
  const auto& fields = entries.at("a");
  // The second a replaces the first as a whole and does not merge with it, so args and env are
  // gone. The entries scalar and list are no mappings and are left out.
  ASSERT_EQ(fields.size(), 1u);
  EXPECT_EQ(fields.at("command"), Value(std::string("y")));
  const auto first =
      YAMLBlock::entries("servers:\n  a:\n    command: x\n    args: [p, q]\n    env: {K: v}\n", "servers");
  EXPECT_EQ(first.at("a").at("args"), Value(std::vector<std::string>{"p", "q"}));
  EXPECT_EQ(first.at("a").at("env"), Value(TextMap{{"K", "v"}}));

  // The section key has to stand unquoted at column 0 and hold a mapping. These are, in turn, an
  // indented key, a quoted key, a scalar, a list and a text without the section.
  for (const char* unusable : {"  servers:\n    a:\n      k: v\n", "\"servers\":\n  a:\n    k: v\n",
                               "servers: 1\n", "servers:\n  - a\n", "x: 1\n"}) {
    SCOPED_TRACE(unusable);
    EXPECT_TRUE(YAMLBlock::entries(unusable, "servers").empty());
  }
  // The mark's three bytes must not count as part of the key or push it away from column 0.
  EXPECT_EQ(YAMLBlock::entries("\xEF\xBB\xBFservers:\n  a:\n    k: v\n", "servers").size(), 1u);
}

TEST(YAMLBlock, IndentCountsSpacesOnly) {
  EXPECT_EQ(YAMLBlock::indent("\tword"), 0u);
  EXPECT_EQ(YAMLBlock::indent("    word"), 4u);
  // Counting stops at the tab, so the blank behind it does not add to the two in front.
  EXPECT_EQ(YAMLBlock::indent("  \t x"), 2u);
}

TEST(YAMLBlock, ReadsAgentConfigFixtures) {
  const auto goose = YAMLBlock::entries(test::fixture("formats/goose-config.yaml"), "extensions");
  EXPECT_EQ(goose.size(), 4u);
  EXPECT_EQ(goose.at("github").at("args"),
            Value(std::vector<std::string>{"-y", "@modelcontextprotocol/server-github"}));
  const auto hermes = YAMLBlock::entries(test::fixture("formats/hermes-config.yaml"), "mcp_servers");
  // The nested headers mapping arrives flattened to text pairs.
  EXPECT_EQ(hermes.at("remote").at("headers"), Value(TextMap{{"Authorization", "Bearer token"}}));
}

} // namespace
} // namespace torvik::yaml_block_test
