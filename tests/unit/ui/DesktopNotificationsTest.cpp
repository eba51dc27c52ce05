/*
 * Checks desktop notifications over D-Bus against a fake server on a private bus, so the user's
 * own session is not involved. Posting sends a call whose answer brings an id later, and a click
 * comes back as a signal with that id, which leads to the name given when posting. Because the
 * answers arrive through the event loop, the tests wait for a state instead of checking right
 * after a call. They also cover asks removed before their id is known and a bus with no server.
 */
#include "ui/DesktopNotifications.h"

#include "support/DBusFakes.h"
#include "support/PrivateBus.h"
#include "support/ViewHarness.h"

#include <QDBusAbstractAdaptor>
#include <QDBusMessage>
#include <QVariantMap>
#include <gtest/gtest.h>

namespace torvik {
namespace {

using test::FakeNotificationServer;
using test::PrivateBus;
using test::ViewHarness;

// Carries no arguments yet; the caller appends the id and the action key with `<<`, in that order.
QDBusMessage signalFromServer(const QString& name) {
  return QDBusMessage::createSignal(DesktopNotifications::kPath,
                                    QStringLiteral("org.freedesktop.Notifications"), name);
}

// The fake server is registered before the notifications object is made, so the service is on the
// bus from the first post.
struct Fixture {
  Fixture() {
    server = bus.connect(QStringLiteral("server"));
    server.registerObject(DesktopNotifications::kPath, &fake, QDBusConnection::ExportAllSlots);
    server.registerService(DesktopNotifications::kService);
    app = bus.connect(QStringLiteral("app"));
    notifications = std::make_unique<DesktopNotifications>(app);
    notifications->open = [this](const std::string& name) { opened.push_back(name); };
  }
  PrivateBus bus;
  // QDBusConnection has no default constructor, so an unconnected one holds the place until the
  // constructor assigns the real one.
  QDBusConnection server{QStringLiteral("unset")};
  QDBusConnection app{QStringLiteral("unset")};
  FakeNotificationServer fake;
  std::unique_ptr<DesktopNotifications> notifications;
  std::vector<std::string> opened;
};

TEST(DesktopNotifications, PostsWithAnEscapedBodyAndOpensTheAskOnItsDefaultAction) {
  Fixture f;
  ASSERT_FALSE(f.bus.address().isEmpty()) << "dbus-daemon did not start";
  f.notifications->post("ask-1", "Claude Code asks to hide <b>a</b> tool", "Hide <i>write_file</i> & more?",
                        "filesystem");
  // An id of 0 means that the server has not answered; the clicks below need the real one.
  ASSERT_TRUE(ViewHarness::waitFor([&] { return f.notifications->notificationID("ask-1") != 0; }));
  ASSERT_EQ(f.fake.shown.size(), 1u);
  EXPECT_EQ(f.fake.shown[0].summary, QStringLiteral("Claude Code asks to hide <b>a</b> tool"));
  // The body may hold markup, so the tool's text is escaped to show literally. The summary is
  // plain text and must stay unescaped.
  EXPECT_EQ(f.fake.shown[0].body, QStringLiteral("Hide &lt;i&gt;write_file&lt;/i&gt; &amp; more?"));
  // Actions alternate between key and label: "default" is the key and "Open" its label.
  EXPECT_EQ(f.fake.shown[0].actions, (QStringList{QStringLiteral("default"), QStringLiteral("Open")}));

  const uint id = f.notifications->notificationID("ask-1");
  // Another action key, or another notification's id, opens nothing.
  f.server.send(signalFromServer(QStringLiteral("ActionInvoked")) << id << QStringLiteral("other"));
  f.server.send(signalFromServer(QStringLiteral("ActionInvoked")) << (id + 7) << QStringLiteral("default"));
  // The three signals leave on one connection and arrive in order, so when this one has opened
  // something, the two before it have been handled.
  f.server.send(signalFromServer(QStringLiteral("ActionInvoked")) << id << QStringLiteral("default"));
  ASSERT_TRUE(ViewHarness::waitFor([&] { return !f.opened.empty(); }));
  // Exactly one entry, and it is the last argument of post(), not the id of the ask.
  EXPECT_EQ(f.opened, (std::vector<std::string>{"filesystem"}));
}

TEST(DesktopNotifications, IgnoresClicksSignalledByAnyoneButTheNotificationServer) {
  Fixture f;
  ASSERT_FALSE(f.bus.address().isEmpty());
  f.notifications->post("ask-1", "title", "body", "github");
  ASSERT_TRUE(ViewHarness::waitFor([&] { return f.notifications->notificationID("ask-1") != 0; }));
  const uint id = f.notifications->notificationID("ask-1");

  // The signal has the right id, key, path and interface; its sender is the one thing that
  // differs.
  QDBusConnection intruder = f.bus.connect(QStringLiteral("intruder"));
  intruder.send(signalFromServer(QStringLiteral("ActionInvoked")) << id << QStringLiteral("default"));
  // A round trip of the intruder's makes sure the bus has routed its signal; one of the app's
  // then makes sure the app has read it.
  intruder.call(QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
  f.notifications->post("ask-2", "title", "body", "marker");
  ASSERT_TRUE(ViewHarness::waitFor([&] { return f.notifications->notificationID("ask-2") != 0; }));
  EXPECT_TRUE(f.opened.empty());
}

TEST(DesktopNotifications, AnsweredAsksCloseTheirNotificationAlsoBeforeTheServerAnswered) {
  Fixture f;
  ASSERT_FALSE(f.bus.address().isEmpty());
  f.notifications->post("ask-1", "t", "b", "a");
  f.notifications->post("ask-2", "t", "b", "b");
  // No event loop has run since the posts, so there is no id to close yet. The wish to close must
  // be kept until the answer brings it.
  f.notifications->remove({"ask-1"}); // the server has not answered yet
  ASSERT_TRUE(ViewHarness::waitFor([&] { return f.notifications->notificationID("ask-2") != 0; }));
  ASSERT_TRUE(ViewHarness::waitFor([&] { return f.fake.closed.size() == 1; }));
  EXPECT_EQ(f.fake.closed[0], f.fake.shown[0].id);

  f.notifications->remove({"ask-2", "never-posted"});
  ASSERT_TRUE(ViewHarness::waitFor([&] { return f.fake.closed.size() == 2; }));
  // A name that was not posted is skipped and does not stop ask-2 from being closed.
  EXPECT_EQ(f.fake.closed[1], f.fake.shown[1].id);
  EXPECT_EQ(f.notifications->notificationID("ask-2"), 0u);
}

TEST(DesktopNotifications, WithoutANotificationServerNothingIsKept) {
  PrivateBus bus;
  ASSERT_FALSE(bus.address().isEmpty());
  // Nobody registers the notification service on this bus, so the post gets an error instead of an
  // id.
  DesktopNotifications notifications(bus.connect(QStringLiteral("lonely")));
  notifications.post("ask-1", "t", "b", "s");
  // The call fails; removing afterwards must not wait for an id that never comes.
  ASSERT_TRUE(ViewHarness::waitFor([&] {
    notifications.remove({"probe"});
    return notifications.notificationID("ask-1") == 0;
  }));
}

} // namespace
} // namespace torvik
