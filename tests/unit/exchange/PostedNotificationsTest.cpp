#include "exchange/PostedNotifications.h"

#include <gtest/gtest.h>
#include <vector>

namespace torvik::posted_notifications_test {
namespace {

using Numbered = PostedNotifications::Numbered;

// The notifications of a run, with what each click opened.
struct Book {
  PostedNotifications posted;
  std::vector<std::string> opened;

  std::uint32_t post(const std::string& id) {
    return posted.posting(id, [this, id](const std::string& token) { opened.push_back(id + "|" + token); });
  }
  // A click of that server on that number: true when it ran an action.
  bool click(const std::string& server, std::uint32_t number) {
    auto click = posted.clicked(server, number);
    if (!click) {
      return false;
    }
    click->onClick(click->activationToken);
    return true;
  }
};

// A notification server that leaves (a desktop reload restarts it) takes its notifications along,
// and the next one numbers from 1 again: its number 1 is the new ask's, never the old one's.
TEST(PostedNotifications, ANumberCountsOnlyFromTheServerThatGaveIt) {
  Book book;
  book.post("alpha");
  ASSERT_EQ(book.posted.numbered("alpha", ":1.5", 1), Numbered::keep);
  book.posted.ownerChanged("");
  EXPECT_EQ(book.posted.number("alpha"), 0u) << "forgotten with its server";
  book.posted.ownerChanged(":1.9");
  EXPECT_EQ(book.post("beta"), 0u);
  ASSERT_EQ(book.posted.numbered("beta", ":1.9", 1), Numbered::keep);

  EXPECT_FALSE(book.click(":1.5", 1)) << "the server that left";
  EXPECT_FALSE(book.click(":1.7", 1)) << "a server that never numbered it";
  EXPECT_TRUE(book.click(":1.9", 1));
  EXPECT_EQ(book.opened, std::vector<std::string>{"beta|"});
  EXPECT_EQ(book.posted.withdraw("alpha"), std::nullopt) << "nothing of the new server's is closed for it";
  EXPECT_EQ(book.posted.withdraw("beta"), (PostedNotifications::Shown{":1.9", 1}));
}

// The name passes straight from one server to the next, and an answer of the old one may still be
// on its way when the new one takes the name.
TEST(PostedNotifications, AnAnswerOfAServerThatLeftIsForgotten) {
  struct Case {
    const char* name;
    std::vector<std::string> ownersBefore; ///< the changes of owner before the answer comes
    std::string answeredBy;
    Numbered expected;
  };
  const std::vector<Case> cases = {
      {"the first answer tells who owns the name", {}, ":1.5", Numbered::keep},
      {"answered by the owner", {":1.5"}, ":1.5", Numbered::keep},
      {"answered by the one before", {":1.5", ":1.9"}, ":1.5", Numbered::forget},
      {"answered while nobody owns the name", {":1.5", ""}, ":1.5", Numbered::forget},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Book book;
    book.post("alpha");
    for (const std::string& owner : c.ownersBefore) {
      book.posted.ownerChanged(owner);
    }
    EXPECT_EQ(book.posted.numbered("alpha", c.answeredBy, 4), c.expected);
    EXPECT_EQ(book.posted.number("alpha"), c.expected == Numbered::keep ? 4u : 0u);
    EXPECT_EQ(book.click(c.answeredBy, 4), c.expected == Numbered::keep);
  }
  // Once an answer told the owner, another server's answer is stale too.
  Book book;
  book.post("alpha");
  book.post("beta");
  EXPECT_EQ(book.posted.numbered("alpha", ":1.5", 1), Numbered::keep);
  EXPECT_EQ(book.posted.numbered("beta", ":1.9", 1), Numbered::forget);
}

TEST(PostedNotifications, TheTokenAndTheClosingCountOnlyFromTheServerThatGaveTheNumber) {
  Book book;
  book.post("alpha");
  book.post("beta");
  book.posted.numbered("alpha", ":1.5", 1);
  book.posted.numbered("beta", ":1.5", 2);
  book.posted.activationToken(":1.8", 1, "foreign");
  book.posted.activationToken(":1.5", 1, "torvik_TIME42");
  book.posted.closed(":1.8", 2);
  EXPECT_TRUE(book.click(":1.5", 1));
  EXPECT_TRUE(book.click(":1.5", 1));
  EXPECT_TRUE(book.click(":1.5", 2)) << "another's closing leaves it";
  EXPECT_EQ(book.opened, (std::vector<std::string>{"alpha|torvik_TIME42", "alpha|", "beta|"}))
      << "a token goes with its own notification's next click only";
  book.posted.closed(":1.5", 2);
  EXPECT_FALSE(book.click(":1.5", 2));
  EXPECT_EQ(book.posted.number("alpha"), 1u);
}

TEST(PostedNotifications, AWithdrawnNotificationIsClosedOnceItsNumberIsKnown) {
  Book book;
  book.post("alpha");
  EXPECT_EQ(book.posted.withdraw("alpha"), std::nullopt) << "no number yet";
  EXPECT_EQ(book.posted.numbered("alpha", ":1.5", 3), Numbered::close);
  EXPECT_FALSE(book.click(":1.5", 3));
  EXPECT_EQ(book.posted.withdraw("alpha"), std::nullopt) << "closed once";

  // Posted again before the answer came, it shows.
  book.post("beta");
  book.posted.withdraw("beta");
  book.post("beta");
  EXPECT_EQ(book.posted.numbered("beta", ":1.5", 4), Numbered::keep);
  EXPECT_EQ(book.post("beta"), 4u) << "a post again replaces it at the server";

  book.post("gamma");
  book.posted.failed("gamma");
  EXPECT_EQ(book.posted.numbered("gamma", ":1.5", 5), Numbered::forget) << "no longer posted";
}

} // namespace
} // namespace torvik::posted_notifications_test
