/*
 * Runs the grabber against a fake portal on a private message bus, so real D-Bus traffic flows
 * without touching the user's session. A grab is answered in steps: the portal creates a session,
 * binds the shortcut in it, and later sends activations that end in onPressed. A failure along
 * that path ends in onRefused, with the reason kept in refusal(). Since the answers arrive through
 * the event loop, the tests wait on the fake's event log or on the fixture's counters before they
 * check anything.
 */
#include "ui/desktop/PortalKeyGrabber.h"

#include "model/AppPreferences.h"
#include "platform/MemoryDefaults.h"
#include "support/DBusFakes.h"
#include "support/PrivateBus.h"
#include "support/ViewHarness.h"
#include "ui/base/QtLoop.h"
#include "ui/desktop/GlobalHotKey.h"

#include <QDBusMessage>
#include <functional>
#include <gtest/gtest.h>

namespace torvik::portal_key_grabber_test {
namespace {

using test::FakeGlobalShortcutsPortal;
using test::PrivateBus;
using test::ViewHarness;

const QString kID = PortalKeyGrabber::kShortcutID;

// Puts portal and grabber on separate connections of one bus, as two processes would be. The
// callbacks capture this, so a fixture must stay where it was built. Members are destroyed in
// reverse order, so grabber and portal go before the connections and the bus they use.
struct Fixture {
  // Without a portal the pointer stays null, offersShortcuts has no effect, and the helpers that
  // read the portal's events must not be called.
  explicit Fixture(bool withPortal = true,
                   std::chrono::milliseconds deadline = PortalKeyGrabber::kAnswerDeadline,
                   bool offersShortcuts = true) {
    portalBus = bus.connect(QStringLiteral("portal"));
    if (withPortal) {
      portal = std::make_unique<FakeGlobalShortcutsPortal>(portalBus, offersShortcuts);
    }
    app = bus.connect(QStringLiteral("app"));
    grabber = std::make_unique<PortalKeyGrabber>(app, deadline);
    grabber->onPressed = [this] { ++presses; };
    grabber->onRefused = [this] { ++refusals; };
  }

  /// Grabs and waits until the portal has bound the shortcut.
  bool grabAndBind(const PanelShortcut& shortcut = PanelShortcut::defaultShortcut()) {
    // The count from before the grab keeps the bind of an earlier grab from ending the wait at
    // once. It also guards last(), which needs a list that is not empty.
    const qsizetype before = portal->events.size();
    return grabber->grab(shortcut) && ViewHarness::waitFor([&] {
             return portal->events.size() > before &&
                    portal->events.last().startsWith(QStringLiteral("bind "));
           });
  }

  /// Waits until the portal was asked to close the session.
  bool waitForClose(const QString& session) {
    // Searches the whole log, so a close that happened earlier counts too; the session must be one
    // not yet closed.
    return ViewHarness::waitFor([&] { return portal->events.contains(QStringLiteral("close ") + session); });
  }

  /// Activates the session's shortcut as a marker, which reaches the grabber after everything
  /// the portal sent before. The presses counted before the marker; -1 when it never came.
  int pressesAfterAMarkerActivation(const QString& session) {
    const int before = presses;
    portal->activate(session, kID);
    if (!ViewHarness::waitFor([&] { return presses > before; })) {
      return -1;
    }
    return before;
  }

  PrivateBus bus;
  // QDBusConnection has no default constructor, so both members start as handles to an unconnected
  // name until the constructor body replaces them.
  QDBusConnection portalBus{QStringLiteral("unset")};
  QDBusConnection app{QStringLiteral("unset")};
  std::unique_ptr<FakeGlobalShortcutsPortal> portal;
  // Held by pointer so that a test can move the grabber into a GlobalHotKey.
  std::unique_ptr<PortalKeyGrabber> grabber;
  int presses = 0;
  int refusals = 0;
};

TEST(PortalKeyGrabber, BindsTheShortcutInASessionAndRunsOnItsActivation) {
  Fixture f;
  ASSERT_FALSE(f.bus.address().isEmpty()) << "dbus-daemon did not start";
  ASSERT_TRUE(f.grabAndBind());
  const QString session = f.portal->lastSession;
  // Comparing the full list also shows that nothing else was asked, such as a second session or an
  // early close. The default shortcut reads CTRL+ALT+m in the portal's notation.
  EXPECT_EQ(f.portal->events, (QStringList{QStringLiteral("create ") + session,
                                           QStringLiteral("bind %1 toggle-panel CTRL+ALT+m").arg(session)}));
  EXPECT_EQ(f.portal->descriptions.value(kID).toString(), QStringLiteral("Open or close the torvik panel"));

  f.portal->activate(session, kID);
  ASSERT_TRUE(ViewHarness::waitFor([&] { return f.presses == 1; }));
  EXPECT_EQ(f.refusals, 0);
}

TEST(PortalKeyGrabber, IgnoresActivationsOfOtherSessionsOrShortcutsAndFromAnyoneButThePortal) {
  Fixture f;
  ASSERT_FALSE(f.bus.address().isEmpty());
  ASSERT_TRUE(f.grabAndBind());
  const QString session = f.portal->lastSession;

  QDBusConnection intruder = f.bus.connect(QStringLiteral("intruder"));
  // Path, interface, session and shortcut all match a genuine activation; only the sending
  // connection differs.
  intruder.send(QDBusMessage::createSignal(PortalKeyGrabber::kPath, PortalKeyGrabber::kInterface,
                                           QStringLiteral("Activated"))
                << QVariant::fromValue(QDBusObjectPath(session)) << kID << quint64(1) << QVariantMap());
  // A round trip of the intruder's makes sure the bus has routed its signal before the portal's.
  intruder.call(QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("GetId")));
  f.portal->activate(session + QStringLiteral("_other"), kID);
  f.portal->activate(session, QStringLiteral("another-shortcut"));
  EXPECT_EQ(f.pressesAfterAMarkerActivation(session), 0);
}

TEST(PortalKeyGrabber, AShortcutThePortalDoesNotBindIsRefusedAndItsSessionClosed) {
  struct Case {
    const char* name;
    std::function<void(FakeGlobalShortcutsPortal&)> setUp;
    // Whether the portal had a session by the time it refused, and so whether there is one to
    // close.
    bool sessionMade;
  };
  // In the last two cases only the list of bound shortcuts is changed, not the response code: the
  // grabber has to find its own shortcut in that list before it counts as bound.
  const Case cases[] = {
      {"the user cancels the session", [](auto& p) { p.createResponse = 1; }, false},
      {"the portal fails the session", [](auto& p) { p.createResponse = 2; }, false},
      {"the user cancels the binding", [](auto& p) { p.bindResponse = 1; }, true},
      {"the portal fails the binding", [](auto& p) { p.bindResponse = 2; }, true},
      {"the binding leaves our shortcut out",
       [](auto& p) { p.boundIDs = QStringList{QStringLiteral("other")}; }, true},
      {"the binding lists nothing", [](auto& p) { p.boundIDs = QStringList{}; }, true},
  };
  // A new fixture for each case brings a new bus and zeroed counters, so the single refusal
  // belongs to that case.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    ASSERT_FALSE(f.bus.address().isEmpty());
    c.setUp(*f.portal);
    // True means only that the request is under way; the refusal follows through onRefused.
    ASSERT_TRUE(f.grabber->grab(PanelShortcut::defaultShortcut()));
    ASSERT_TRUE(ViewHarness::waitFor([&] { return f.refusals == 1; }));
    EXPECT_EQ(f.grabber->refusal(), GrabRefusal::taken) << "the desktop has global shortcuts";
    if (c.sessionMade) {
      ASSERT_TRUE(f.waitForClose(f.portal->lastSession));
    } else {
      // The fake logs no create for a session it did not make, so an empty log means that neither
      // a bind nor a close was sent.
      EXPECT_TRUE(f.portal->events.isEmpty());
    }
  }
}

TEST(PortalKeyGrabber, ADesktopWithoutTheGlobalShortcutsPortalRefusesAsNotOffered) {
  // Covers both ways of lacking the interface: nobody owns the portal's name, or a portal runs but
  // has no global shortcuts. Both must read as notOffered, which tells the user that choosing
  // another key will not help.
  for (const bool portalRuns : {false, true}) {
    SCOPED_TRACE(portalRuns ? "a portal without global shortcuts" : "no portal");
    Fixture f(portalRuns, PortalKeyGrabber::kAnswerDeadline, false);
    ASSERT_FALSE(f.bus.address().isEmpty());
    ASSERT_TRUE(f.grabber->grab(PanelShortcut::defaultShortcut()));
    ASSERT_TRUE(ViewHarness::waitFor([&] { return f.refusals == 1; }));
    EXPECT_EQ(f.grabber->refusal(), GrabRefusal::notOffered);
  }
  // Without a session bus there is no portal either.
  PortalKeyGrabber unconnected(QDBusConnection(QStringLiteral("torvik-no-such-bus")));
  // With no connection there is nothing to wait for, so grab itself returns false and the reason
  // can be read at once.
  EXPECT_FALSE(unconnected.grab(PanelShortcut::defaultShortcut()));
  EXPECT_EQ(unconnected.refusal(), GrabRefusal::notOffered);
}

TEST(PortalKeyGrabber, AKeyWithoutAKeySymbolIsRefusedAtOnce) {
  Fixture f;
  ASSERT_FALSE(f.bus.address().isEmpty());
  PanelShortcut unknown;
  // Only the key code differs from a default PanelShortcut. The failure is found before the portal
  // is involved, so no waiting is needed.
  unknown.keyCode = 200;
  EXPECT_FALSE(f.grabber->grab(unknown));
  EXPECT_EQ(f.grabber->refusal(), GrabRefusal::taken) << "another key may do";
}

TEST(PortalKeyGrabber, NoAnswerInTimeIsARefusalAndASessionMadeAfterwardsIsClosed) {
  // A short deadline of 200 ms in place of kAnswerDeadline lets the grabber give up quickly.
  Fixture f(true, std::chrono::milliseconds(200));
  ASSERT_FALSE(f.bus.address().isEmpty());
  f.portal->answerCreate = false;
  ASSERT_TRUE(f.grabber->grab(PanelShortcut::defaultShortcut()));
  ASSERT_TRUE(ViewHarness::waitFor([&] { return f.refusals == 1; }));

  // The answer now reaches a grabber that has already reported its refusal. The session exists all
  // the same, and unless the grabber closes it, it would stay open in the portal with nobody using
  // it.
  f.portal->answerHeldSessions();
  const QString session = f.portal->lastSession;
  ASSERT_TRUE(f.waitForClose(session));
  // The late answer must not be reported as a second refusal.
  EXPECT_EQ(f.refusals, 1);
}

TEST(PortalKeyGrabber, ReleaseClosesTheSessionAlsoBeforeThePortalAnswered) {
  Fixture f;
  ASSERT_FALSE(f.bus.address().isEmpty());
  ASSERT_TRUE(f.grabAndBind());
  const QString bound = f.portal->lastSession;
  f.grabber->release();
  ASSERT_TRUE(f.waitForClose(bound));

  // Released while the portal still makes the session.
  f.portal->answerCreate = false;
  ASSERT_TRUE(f.grabber->grab(PanelShortcut::defaultShortcut()));
  // Waits until the request has reached the portal, so that the release falls between request and
  // answer.
  ASSERT_TRUE(ViewHarness::waitFor([&] { return f.portal->holdsSessions(); }));
  f.grabber->release();
  f.portal->answerHeldSessions();
  const QString late = f.portal->lastSession;
  // Were the two names equal, waitForClose would find the first session's close in the log and
  // prove nothing about the second.
  ASSERT_NE(late, bound);
  ASSERT_TRUE(f.waitForClose(late));
  EXPECT_EQ(f.refusals, 0) << "a release is no refusal";
}

TEST(PortalKeyGrabber, AGrabOfAnotherShortcutClosesTheOldSessionFirst) {
  Fixture f;
  ASSERT_FALSE(f.bus.address().isEmpty());
  ASSERT_TRUE(f.grabAndBind());
  const QString first = f.portal->lastSession;

  PanelShortcut other;
  // Traced to the log below: cmdKey becomes LOGO, shiftKey becomes SHIFT, and the key K is sent as
  // a lower-case k, giving SHIFT+LOGO+k.
  other.keyCode = 40;
  other.key = "K";
  other.modifiers = PanelShortcut::cmdKey | PanelShortcut::shiftKey;
  ASSERT_TRUE(f.grabAndBind(other));
  const QString second = f.portal->lastSession;
  ASSERT_NE(first, second);
  // The order matters here: the first session's close stands before the second one's create, so
  // the two are never open together.
  EXPECT_EQ(f.portal->events,
            (QStringList{QStringLiteral("create ") + first,
                         QStringLiteral("bind %1 toggle-panel CTRL+ALT+m").arg(first),
                         QStringLiteral("close ") + first, QStringLiteral("create ") + second,
                         QStringLiteral("bind %1 toggle-panel SHIFT+LOGO+k").arg(second)}));

  f.portal->activate(first, kID);
  EXPECT_EQ(f.pressesAfterAMarkerActivation(second), 0) << "the old session's shortcut is gone";
}

TEST(PortalKeyGrabber, ASessionThePortalEndsReadsAsRefused) {
  // The session can end by the portal's own message or by the portal vanishing, in which case no
  // such message comes. Either way the key no longer works, and the owner has to hear it once.
  for (const bool portalLeaves : {false, true}) {
    SCOPED_TRACE(portalLeaves ? "the portal leaves the bus" : "the portal closes the session");
    Fixture f;
    ASSERT_FALSE(f.bus.address().isEmpty());
    ASSERT_TRUE(f.grabAndBind());
    if (portalLeaves) {
      // The connection closes only with its last handle.
      const QString name = f.portalBus.name();
      f.portal.reset();
      f.portalBus = QDBusConnection(QStringLiteral("unset"));
      QDBusConnection::disconnectFromBus(name);
    } else {
      f.portal->closeSessionItself(f.portal->lastSession);
    }
    ASSERT_TRUE(ViewHarness::waitFor([&] { return f.refusals == 1; }));
  }
}

TEST(PortalKeyGrabber, TheHotKeyReadsTakenWhenThePortalRefuses) {
  Fixture f;
  ASSERT_FALSE(f.bus.address().isEmpty());
  f.portal->bindResponse = 1;
  QtLoop loop;
  auto defaults = std::make_shared<ObservedDefaults>(std::make_shared<MemoryDefaults>(), loop);
  // The hot key takes the grabber over, leaving f.grabber null, so from here on the state is read
  // from hotKey. Being declared last, it is destroyed before the loop and the bus.
  GlobalHotKey hotKey(std::move(f.grabber), loop);
  hotKey.start(defaults, [] {});
  EXPECT_FALSE(hotKey.isTaken()) << "not known before the portal answers";
  ASSERT_TRUE(ViewHarness::waitFor([&] { return hotKey.isTaken(); }));
  EXPECT_FALSE(hotKey.registered());
  EXPECT_FALSE(hotKey.notOffered()) << "the user declined the key; the desktop offers shortcuts";

  // The next sync tries again, and this time the portal binds it.
  f.portal->bindResponse = 0;
  hotKey.sync();
  EXPECT_FALSE(hotKey.isTaken());
  // The refused attempt logged a bind as well, so the second attempt is the one that brings the
  // count to 2.
  ASSERT_TRUE(
      ViewHarness::waitFor([&] { return f.portal->events.filter(QStringLiteral("bind ")).size() == 2; }));
  EXPECT_FALSE(hotKey.isTaken());
}

} // namespace
} // namespace torvik::portal_key_grabber_test
