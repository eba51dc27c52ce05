#include "platform/URLComponents.h"

#include <gtest/gtest.h>

namespace torvik::url_components_test {
namespace {

using Item = URLComponents::QueryItem;

TEST(URLComponents, SplitsEveryPart) {
  const auto parts =
      URLComponents::parse("https://al%20ice:pa%3Ass@Example.com:8443/a/b%2Fc/?x=1&y&=z#frag%21");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->scheme, "https");
  EXPECT_EQ(parts->user, "al%20ice");
  EXPECT_EQ(parts->password, "pa%3Ass");
  EXPECT_EQ(parts->host, "Example.com");
  EXPECT_EQ(parts->port, "8443");
  EXPECT_EQ(parts->portNumber(), 8443);
  EXPECT_EQ(parts->path, "/a/b%2Fc/");
  EXPECT_EQ(parts->query, "x=1&y&=z");
  EXPECT_EQ(parts->fragment, "frag%21");
  EXPECT_EQ(parts->queryItems(), (std::vector<Item>{{"x", "1"}, {"y", std::nullopt}, {"", "z"}}));
}

TEST(URLComponents, RebuildsTheTextItWasReadFrom) {
  for (const char* text : {
           "https://u:p@h:1/p?q#f",
           "https://h",
           "https://@h/",
           "https://:pw@h",
           "http://h:/x",
           "http://[::1]:8080/mcp",
           "mailto:someone@example.com",
           "file:///tmp/a%20b",
           "urn:isbn:0451450523",
           "/relative/path?x#y",
           "a/b",
           "",
           "?only=query",
           "#only-fragment",
           "https://h/p?",
           "https://h/p#",
           "https://h/p?a&&b=",
           "https://h/caf\u00e9/{x}|y",
       }) {
    SCOPED_TRACE(text);
    const auto parts = URLComponents::parse(text);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->text(), text);
  }
}

TEST(URLComponents, KeepsAbsentAndEmptyPartsApart) {
  const auto noQuery = URLComponents::parse("https://h/p");
  const auto emptyQuery = URLComponents::parse("https://h/p?");
  ASSERT_TRUE(noQuery && emptyQuery);
  EXPECT_FALSE(noQuery->query);
  EXPECT_EQ(emptyQuery->query, "");
  EXPECT_TRUE(emptyQuery->queryItems().empty());

  const auto noAuthority = URLComponents::parse("mailto:x@y");
  ASSERT_TRUE(noAuthority);
  EXPECT_FALSE(noAuthority->host);
  EXPECT_FALSE(noAuthority->user);
  EXPECT_EQ(noAuthority->path, "x@y");

  const auto emptyUser = URLComponents::parse("https://@h");
  ASSERT_TRUE(emptyUser);
  EXPECT_EQ(emptyUser->user, "");
  EXPECT_FALSE(emptyUser->password);
  EXPECT_FALSE(emptyUser->port);

  const auto emptyPort = URLComponents::parse("https://h:");
  ASSERT_TRUE(emptyPort);
  EXPECT_EQ(emptyPort->port, "");
  EXPECT_FALSE(emptyPort->portNumber());
}

TEST(URLComponents, UserInformationEndsAtTheLastAt) {
  // A password with an unescaped "@" must not spill into the host.
  const auto parts = URLComponents::parse("https://me:p@ss@host/x");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->user, "me");
  EXPECT_EQ(parts->password, "p@ss");
  EXPECT_EQ(parts->host, "host");
}

TEST(URLComponents, ReadsBracketedHosts) {
  const auto parts = URLComponents::parse("http://u@[fe80::1%25en0]:9/");
  ASSERT_TRUE(parts);
  EXPECT_EQ(parts->host, "[fe80::1%25en0]");
  EXPECT_EQ(parts->port, "9");
  EXPECT_EQ(parts->user, "u");
}

TEST(URLComponents, RefusesWhatCannotBeAReference) {
  for (const char* text : {
           "https://h/a b",
           "https://h/a\tb",
           "https://h/\x01",
           "1http://h",
           "ht tp://h",
           ":nothing",
           "https://h:80x/",
           "https://h:-1/",
           "http://[::1/",
           "http://[::1]x/",
       }) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(URLComponents::parse(text));
  }
}

TEST(URLComponents, PortNumberStaysInRange) {
  struct Case {
    const char* text;
    std::optional<uint16_t> port;
  };
  for (const Case& c :
       {Case{"http://h:0", 0}, Case{"http://h:65535", 65535}, Case{"http://h:65536", std::nullopt},
        Case{"http://h:0080", 80}, Case{"http://h:99999999999999999999", std::nullopt}}) {
    SCOPED_TRACE(c.text);
    const auto parts = URLComponents::parse(c.text);
    ASSERT_TRUE(parts);
    EXPECT_EQ(parts->portNumber(), c.port);
  }
}

TEST(URLComponents, SettingQueryItemsRebuildsTheQuery) {
  auto parts = URLComponents::parse("https://h/p?a=1&b#f");
  ASSERT_TRUE(parts);
  parts->setQueryItems({{"a", "x"}, {"b", std::nullopt}, {"c", ""}});
  EXPECT_EQ(parts->text(), "https://h/p?a=x&b&c=#f");
  parts->setQueryItems({});
  EXPECT_EQ(parts->text(), "https://h/p#f");
}

TEST(URLComponents, SetPartsComposeAnAuthority) {
  URLComponents parts;
  parts.scheme = "https";
  parts.host = "h";
  parts.password = "pw";
  parts.path = "p";
  EXPECT_EQ(parts.text(), "https://:pw@h/p");
}

TEST(PercentDecoding, DecodesEscapesIntoUTF8) {
  EXPECT_EQ(percentDecoded("a%2Bb%2fc"), "a+b/c");
  EXPECT_EQ(percentDecoded("%E2%80%A2"), "\u2022");
  EXPECT_EQ(percentDecoded("plain+text"), "plain+text");
  EXPECT_EQ(percentDecoded(""), "");
}

TEST(PercentDecoding, RefusesMalformedEscapesAndBrokenUTF8) {
  for (const char* text : {"%", "%2", "a%zz", "%G0", "%FF", "%C3", "%C3%28"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(percentDecoded(text));
  }
}

} // namespace
} // namespace torvik::url_components_test
