/*
 * Runs the notification client against a fake server on a private message bus, so real D-Bus
 * traffic is checked without the desktop's own server. Fixture puts the fake on one connection and
 * the client on another: posts travel to the fake, which records them, and the tests send its
 * signals back by hand. An id reads 0 until the server's reply has come in, so a test waits for it
 * before it clicks or compares numbers. Later tests add a second sender, replace the server or
 * leave it out.
 */
#include "ui/desktop/FreedesktopNotifications.h"

#include "support/DBusFakes.h"
#include "support/PrivateBus.h"
#include "support/ViewHarness.h"

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace torvik::freedesktop_notifications_test {
namespace {

using test::FakeNotificationServer;
using test::PrivateBus;
using test::ViewHarness;

// Only builds the message: the sender is whichever connection sends it, so a test can send the
// same signal as the server or as somebody else. Callers append the id as a uint and then a
// string, the argument types of both ActionInvoked and ActivationToken.
QDBusMessage signalFromServer(const QString& name) {
  return QDBusMessage::createSignal(FreedesktopNotifications::kPath,
                                    QStringLiteral("org.freedesktop.Notifications"), name);
}

// The bus is declared first and so destroyed last, after the connections and the client that use
// it.
struct Fixture {
  Fixture() {
    server = bus.connect(QStringLiteral("server"));
    // The object goes up before the service name, so whoever finds the name finds its methods too.
    server.registerObject(FreedesktopNotifications::kPath, &fake, QDBusConnection::ExportAllSlots);
    server.registerService(FreedesktopNotifications::kService);
    app = bus.connect(QStringLiteral("app"));
    notifications = std::make_unique<FreedesktopNotifications>(app);
  }
  PrivateBus bus;
  // QDBusConnection has no default constructor; this name only fills the place until the
  // constructor assigns the real connection.
  QDBusConnection server{QStringLiteral("unset")};
  QDBusConnection app{QStringLiteral("unset")};
  FakeNotificationServer fake;
  std::unique_ptr<FreedesktopNotifications> notifications;
  std::vector<std::string> opened;
  std::vector<std::string> tokens;
  /// The click action of a notification about a server.
  DesktopNotifications::OnClick opener(std::string name) {
    // The name is copied into the callback, but the fixture is held by pointer and must outlive
    // it. Both lists grow by one per click, so the same index in each means the same click.
    return [this, name](const std::string& token) {
      opened.push_back(name);
      tokens.push_back(token);
    };
  }
};

TEST(FreedesktopNotifications, PostsWithAnEscapedBodyAndOpensTheAskOnItsDefaultAction) {
  Fixture f;
  ASSERT_FALSE(f.bus.address().isEmpty()) << "dbus-daemon did not start";
  f.notifications->post({"ask-1", "Claude Code asks to hide <b>a</b> tool", "Hide <i>write_file</i> & more?"},
                        f.opener("filesystem"));
  // post returns before the server has replied; the fake's record and the id can be read only
  // after this wait.
  ASSERT_TRUE(ViewHarness::waitFor([&] { return f.notifications->notificationID("ask-1") != 0; }));
  ASSERT_EQ(f.fake.shown.size(), 1u);
  EXPECT_EQ(f.fake.shown[0].summary, QStringLiteral("Claude Code asks to hide <b>a</b> tool"));
  EXPECT_EQ(f.fake.shown[0].body, QStringLiteral("Hide &lt;i&gt;write_file&lt;/i&gt; &amp; more?"));
  // The list holds pairs of key and label: default is the key that comes back in ActionInvoked,
  // Open is the text to show.
  EXPECT_EQ(f.fake.shown[0].actions, (QStringList{QStringLiteral("default"), QStringLiteral("Open")}));

  // An agent's name or reason cannot turn the sentence around.
  f.notifications->post({"ask-2", "torvik", "evil\u202E asks to turn docs off: \u201Cthe \u2066reason\u201D"},
                        f.opener("docs"));
  ASSERT_TRUE(ViewHarness::waitFor([&] { return f.notifications->notificationID("ask-2") != 0; }));
  ASSERT_EQ(f.fake.shown.size(), 2u);
  // U+202E and U+2066, which steer the text direction, are dropped, while the curly quotes stay.
  EXPECT_EQ(f.fake.shown[1].body, QString::fromUtf8("evil asks to turn docs off: \u201Cthe reason\u201D"));

  const uint id = f.notifications->notificationID("ask-1");
  // Another action key, or another notification's id, opens nothing.
  f.server.send(signalFromServer(QStringLiteral("ActionInvoked")) << id << QStringLiteral("other"));
  f.server.send(signalFromServer(QStringLiteral("ActionInvoked")) << (id + 7) << QStringLiteral("default"));
  f.server.send(signalFromServer(QStringLiteral("ActionInvoked")) << id << QStringLiteral("default"));
  // Signals of one connection arrive in the order sent, so when the third click opens something,
  // the two before it have been dealt with.
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !f.opened.empty(); }));
  EXPECT_EQ(f.opened, (std::vector<std::string>{"filesystem"}));
  EXPECT_EQ(f.tokens, (std::vector<std::string>{""})) << "the server sent no activation token";
}

TEST(FreedesktopNotifications, HandsTheClickItsActivationTokenOnce) {
  Fixture f;
  ASSERT_FALSE(f.bus.address().isEmpty());
  f.notifications->post({"ask-1", "t", "b"}, f.opener("github"));
  f.notifications->post({"ask-2", "t", "b"}, f.opener("docs"));
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    return f.notifications->notificationID("ask-1") != 0 && f.notifications->notificationID("ask-2") != 0;
  }));
  const uint first = f.notifications->notificationID("ask-1");
  const uint second = f.notifications->notificationID("ask-2");
  // The server sends the token of a click just before the click itself.
  f.server.send(signalFromServer(QStringLiteral("ActivationToken"))
                << first << QStringLiteral("torvik_TIME42"));
  f.server.send(signalFromServer(QStringLiteral("ActionInvoked")) << first << QStringLiteral("default"));
  // One token, three clicks: this one is on the other notification and the next repeats the first,
  // so a token that crossed ids or outlived its click would show up in the list.
  f.server.send(signalFromServer(QStringLiteral("ActionInvoked")) << second << QStringLiteral("default"));
  f.server.send(signalFromServer(QStringLiteral("ActionInvoked")) << first << QStringLiteral("default"));
  ASSERT_TRUE(ViewHarness::waitFor([&] { return f.opened.size() == 3; }));
  EXPECT_EQ(f.opened, (std::vector<std::string>{"github", "docs", "github"}));
  EXPECT_EQ(f.tokens, (std::vector<std::string>{"torvik_TIME42", "", ""}))
      << "a token goes with its own notification's next click only";
}

TEST(FreedesktopNotifications, IgnoresClicksSignalledByAnyoneButTheNotificationServer) {
  Fixture f;
  ASSERT_FALSE(f.bus.address().isEmpty());
  f.notifications->post({"ask-1", "title", "body"}, f.opener("github"));
  ASSERT_TRUE(ViewHarness::waitFor([&] { return f.notifications->notificationID("ask-1") != 0; }));
  const uint id = f.notifications->notificationID("ask-1");

  // Its signal has the path, interface, name and id of a real click; the sending connection is the
  // one thing that differs.
  QDBusConnection intruder = f.bus.connect(QStringLiteral("intruder"));
  intruder.send(signalFromServer(QStringLiteral("ActionInvoked")) << id << QStringLiteral("default"));
  // A round trip of the intruder's makes sure the bus has routed its signal; one of the app's
  // then makes sure the app has read it.
  intruder.call(QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
  f.notifications->post({"ask-2", "title", "body"}, f.opener("marker"));
  ASSERT_TRUE(ViewHarness::waitFor([&] { return f.notifications->notificationID("ask-2") != 0; }));
  EXPECT_TRUE(f.opened.empty());
}

TEST(FreedesktopNotifications, AnsweredAsksCloseTheirNotificationAlsoBeforeTheServerAnswered) {
  Fixture f;
  ASSERT_FALSE(f.bus.address().isEmpty());
  f.notifications->post({"ask-1", "t", "b"}, f.opener("a"));
  f.notifications->post({"ask-2", "t", "b"}, f.opener("b"));
  // No number is known yet to close by, so the removal has to be remembered until the reply to
  // ask-1 brings its id.
  f.notifications->remove({"ask-1"}); // the server has not answered yet
  ASSERT_TRUE(ViewHarness::waitFor([&] { return f.notifications->notificationID("ask-2") != 0; }));
  ASSERT_TRUE(ViewHarness::waitFor([&] { return f.fake.closed.size() == 1; }));
  EXPECT_EQ(f.fake.closed[0], f.fake.shown[0].id);

  // An ask that was never posted may stand in the same list without disturbing the close of ask-2.
  f.notifications->remove({"ask-2", "never-posted"});
  ASSERT_TRUE(ViewHarness::waitFor([&] { return f.fake.closed.size() == 2; }));
  EXPECT_EQ(f.fake.closed[1], f.fake.shown[1].id);
  EXPECT_EQ(f.notifications->notificationID("ask-2"), 0u);
}

// A desktop reload restarts its notification server, which takes its notifications along and
// numbers from 1 again: a click on the new server's first notification opens its own ask.
TEST(FreedesktopNotifications, ARestartedServersNumbersNeverOpenTheAsksOfTheOneBefore) {
  Fixture f;
  ASSERT_FALSE(f.bus.address().isEmpty());
  f.notifications->post({"ask-alpha", "t", "b"}, f.opener("alpha"));
  ASSERT_TRUE(ViewHarness::waitFor([&] { return f.notifications->notificationID("ask-alpha") != 0; }));
  const uint alphaID = f.notifications->notificationID("ask-alpha");

  // Gives up the name but keeps the connection, so the old server can still send a late click
  // further down.
  ASSERT_TRUE(f.server.unregisterService(FreedesktopNotifications::kService));
  ASSERT_TRUE(ViewHarness::waitFor([&] { return f.notifications->notificationID("ask-alpha") == 0; }))
      << "the numbers of a server that left are forgotten";
  QDBusConnection restarted = f.bus.connect(QStringLiteral("restarted"));
  FakeNotificationServer again;
  restarted.registerObject(FreedesktopNotifications::kPath, &again, QDBusConnection::ExportAllSlots);
  ASSERT_TRUE(restarted.registerService(FreedesktopNotifications::kService));
  f.notifications->post({"ask-beta", "t", "b"}, f.opener("beta"));
  ASSERT_TRUE(ViewHarness::waitFor([&] { return f.notifications->notificationID("ask-beta") != 0; }));
  // The rest of the test depends on both asks having had the same number; with different ones, a
  // mix-up of the two servers could not show.
  ASSERT_EQ(f.notifications->notificationID("ask-beta"), alphaID) << "the restarted server numbers anew";
  ASSERT_EQ(again.shown.size(), 1u);
  EXPECT_EQ(again.shown[0].id, alphaID);

  // Answering alpha's ask closes nothing of the new server's.
  f.notifications->remove({"ask-alpha"});
  f.server.send(signalFromServer(QStringLiteral("ActionInvoked")) << alphaID << QStringLiteral("default"));
  // A round trip of the old server's makes sure the bus has routed its click before the new one's.
  f.server.call(QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
  restarted.send(signalFromServer(QStringLiteral("ActionInvoked")) << alphaID << QStringLiteral("default"));
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !f.opened.empty(); }));
  // Had removing ask-alpha closed its old number, that number would now be closed twice, since
  // beta's notification bears it too.
  f.notifications->remove({"ask-beta"});
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !again.closed.empty(); }));
  EXPECT_EQ(f.opened, std::vector<std::string>{"beta"});
  EXPECT_EQ(again.closed, std::vector<uint>{alphaID}) << "closed once, for beta's ask";
}

TEST(FreedesktopNotifications, WithoutANotificationServerNothingIsKept) {
  PrivateBus bus;
  ASSERT_FALSE(bus.address().isEmpty());
  FreedesktopNotifications notifications(bus.connect(QStringLiteral("lonely")));
  // Nobody owns the service name on this bus, so no click can come and an empty callback will do.
  notifications.post({"ask-1", "t", "b"}, {});
  // The call fails; removing afterwards must not wait for an id that never comes.
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    notifications.remove({"probe"});
    return notifications.notificationID("ask-1") == 0;
  }));
}

} // namespace
} // namespace torvik::freedesktop_notifications_test
