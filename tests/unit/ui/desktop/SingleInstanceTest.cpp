/*
 * Checks who ends up with the bus name SingleInstance::kService when several starts want it, and
 * that a widget reload signal arrives. The tests that need a bus start a PrivateBus and give each
 * side its own connection, so the two are separate peers although they share a process. claim()
 * reports the outcome; ownerOf() and queuedFor() then ask the daemon whether its owner and queue
 * agree. Where a quick end is expected, the wait is 60 seconds and the limit 30, so a pass shows
 * that the wait was not sat out.
 */
#include "ui/desktop/SingleInstance.h"

#include "support/DBusFakes.h"
#include "support/PrivateBus.h"
#include "support/ViewHarness.h"
#include "ui/desktop/WidgetReloadSignal.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QElapsedTimer>
#include <QThread>
#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <thread>

namespace torvik::single_instance_test {
namespace {

using test::PrivateBus;
using test::ViewHarness;

using namespace std::chrono_literals;

/// The unique names waiting in the daemon's queue for the name.
QStringList queuedFor(PrivateBus& bus) {
  // The call goes to the daemon itself, which keeps the queue, and not to the owner of the name.
  QDBusMessage call = QDBusMessage::createMethodCall(
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("/org/freedesktop/DBus"),
      QStringLiteral("org.freedesktop.DBus"), QStringLiteral("ListQueuedOwners"));
  call.setArguments({SingleInstance::kService});
  const QDBusMessage reply = bus.connect(QStringLiteral("look")).call(call);
  // The owner is in the list as well, so a single entry means that nobody waits behind it. An
  // error reply, which the daemon sends when the name has no owner, gives an empty list.
  return reply.type() == QDBusMessage::ReplyMessage ? reply.arguments().at(0).toStringList() : QStringList();
}

// Gives the owner's unique name, which can be compared with the baseService() of a connection.
QString ownerOf(PrivateBus& bus) {
  return bus.connect(QStringLiteral("look")).interface()->serviceOwner(SingleInstance::kService).value();
}

TEST(SingleInstance, ASecondStartAsksTheFirstToOpenItsPanelAtOnce) {
  PrivateBus bus;
  ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
  // Atomic because onOpenPanel runs in firstThread while this thread reads the count.
  std::atomic<int> opened = 0;
  const QDBusConnection firstBus = bus.connect(QStringLiteral("first"));
  SingleInstance first(firstBus);
  first.onOpenPanel = [&] { ++opened; };
  ASSERT_EQ(first.claim(), SingleInstance::Outcome::primary);

  // The second instance runs in another process and blocks on its call; here the first one
  // answers from a thread of its own.
  QThread firstThread;
  // The claim is done and onOpenPanel is set before the move. From here on the event loop of
  // firstThread handles calls to the first instance and stays free while the second blocks this
  // thread. On one shared thread the second would block the very loop that has to answer it.
  first.moveToThread(&firstThread);
  firstThread.start();
  // An owner that answers is never waited for, however long a silent one would be.
  SingleInstance second(bus.connect(QStringLiteral("second")), 60s);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(second.claim(), SingleInstance::Outcome::forwarded);
  EXPECT_LT(clock.elapsed(), 30000);
  // The count changes on the other thread, so it is waited for and not read just once.
  EXPECT_TRUE(ViewHarness::waitFor([&] { return opened == 1; }));
  EXPECT_EQ(ownerOf(bus), firstBus.baseService());
  EXPECT_TRUE(queuedFor(bus) == QStringList{firstBus.baseService()}) << "the second start left the queue";
  // The thread has to end before firstThread leaves the scope, as Qt aborts when a running QThread
  // is destroyed. A failing ASSERT after start() would return past these two lines.
  firstThread.quit();
  firstThread.wait();
}

TEST(SingleInstance, ANameThatStaysHeldEndsTheStartAfterTheWaitAndStaysTheHolders) {
  struct Case {
    const char* name;
    SingleInstance::Handover handover;
    SingleInstance::Outcome outcome;
  };
  // Both cases meet the same kind of holder and the same 300 ms; the handover alone decides
  // between failed and held.
  const Case cases[] = {
      // A holder that does not answer (here: serves no panel) is not a second engine.
      {"a start", SingleInstance::Handover::openPanel, SingleInstance::Outcome::failed},
      // A demo asks nothing of the running torvik: its panel stays shut.
      {"a demo", SingleInstance::Handover::none, SingleInstance::Outcome::held},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new bus for each case, so that no owner or queue entry is carried over.
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QDBusConnection holder = bus.connect(QStringLiteral("holder"));
    // The holder takes the name but registers no object, so a request to open the panel finds
    // nothing there that could serve it.
    ASSERT_TRUE(holder.registerService(SingleInstance::kService));
    SingleInstance late(bus.connect(QStringLiteral("late")), 300ms);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(late.claim(c.handover), c.outcome);
    EXPECT_GE(clock.elapsed(), 300) << "it gave up before the wait ended";
    EXPECT_EQ(ownerOf(bus), holder.baseService());
    EXPECT_TRUE(queuedFor(bus) == QStringList{holder.baseService()}) << "the late start left the queue";
  }
}

TEST(SingleInstance, ADemoLeavesTheRunningOnesPanelShut) {
  PrivateBus bus;
  ASSERT_FALSE(bus.address().isEmpty());
  int opened = 0;
  SingleInstance first(bus.connect(QStringLiteral("first")));
  first.onOpenPanel = [&] { ++opened; };
  ASSERT_EQ(first.claim(), SingleInstance::Outcome::primary);

  // Both instances can share this thread: a demo asks nothing of the first one, so nobody needs
  // its event loop while claim() blocks.
  SingleInstance demo(bus.connect(QStringLiteral("demo")), 100ms);
  EXPECT_EQ(demo.claim(SingleInstance::Handover::none), SingleInstance::Outcome::held);
  // Handles what may be waiting for the first instance. Without it a request sent by mistake could
  // lie unhandled, and the count would be 0 for the wrong reason.
  QCoreApplication::processEvents();
  EXPECT_EQ(opened, 0) << "the running torvik's panel stays shut";
}

TEST(SingleInstance, AHolderThatLetsGoDuringTheWaitHandsTheNameOver) {
  for (const auto handover : {SingleInstance::Handover::openPanel, SingleInstance::Handover::none}) {
    SCOPED_TRACE(handover == SingleInstance::Handover::none ? "a demo" : "a start");
    PrivateBus bus;
    ASSERT_FALSE(bus.address().isEmpty());
    QDBusConnection holder = bus.connect(QStringLiteral("holder"));
    ASSERT_TRUE(holder.registerService(SingleInstance::kService));
    // Made before the thread starts, because the thread looks for this connection's unique name in
    // the queue.
    const QDBusConnection lateBus = bus.connect(QStringLiteral("late"));
    // The holder quits once the late start waits for the name: its place in the queue shows it.
    std::thread quitting([&] {
      // The deadline lets the thread end, and join() return, even if the late start never queues.
      const auto until = std::chrono::steady_clock::now() + 30s;
      while (!queuedFor(bus).contains(lateBus.baseService()) && std::chrono::steady_clock::now() < until) {
        std::this_thread::sleep_for(10ms);
      }
      holder.unregisterService(SingleInstance::kService);
    });
    SingleInstance late(lateBus, 60s);
    QElapsedTimer clock;
    clock.start();
    EXPECT_EQ(late.claim(handover), SingleInstance::Outcome::primary);
    // The join has to come before the end of the loop body: the thread uses bus, holder and
    // lateBus by reference, and destroying a std::thread that is not joined ends the process.
    quitting.join();
    EXPECT_LT(clock.elapsed(), 30000) << "it waited on past the release";
    EXPECT_EQ(ownerOf(bus), lateBus.baseService());
  }
}

TEST(SingleInstance, AReleasedNameIsFreeForTheNextStartAtOnce) {
  PrivateBus bus;
  ASSERT_FALSE(bus.address().isEmpty());
  SingleInstance first(bus.connect(QStringLiteral("first")));
  ASSERT_EQ(first.claim(), SingleInstance::Outcome::primary);
  // The first instance stays alive, so it is release() that frees the name and not its
  // destruction.
  first.release();
  const QDBusConnection nextBus = bus.connect(QStringLiteral("next"));
  SingleInstance next(nextBus, 60s);
  QElapsedTimer clock;
  clock.start();
  // A demo gets held while the name is taken, so primary shows that it was free.
  EXPECT_EQ(next.claim(SingleInstance::Handover::none), SingleInstance::Outcome::primary);
  EXPECT_LT(clock.elapsed(), 30000);
  EXPECT_EQ(ownerOf(bus), nextBus.baseService());
}

TEST(SingleInstance, WithoutABusEveryStartRuns) {
  SingleInstance alone(QDBusConnection(QStringLiteral("not connected")));
  EXPECT_EQ(alone.claim(), SingleInstance::Outcome::noBus);
}

TEST(SingleInstance, ARefusedStartSaysWhatItWaitedFor) {
  // The text depends on the outcome passed in, so no claim() is needed first. The 5 seconds belong
  // to an instance built without a wait of its own.
  SingleInstance instance(QDBusConnection(QStringLiteral("not connected")));
  EXPECT_EQ(instance.refusal(SingleInstance::Outcome::failed),
            "another torvik runs in this session but did not answer within 5 seconds.");
  EXPECT_EQ(instance.refusal(SingleInstance::Outcome::held),
            "torvik is already running in this session; quit it to start the demo.");
  // These outcomes are no refusals and have no text. That includes forwarded: this start ends too,
  // but the running one took its request.
  for (const auto ran : {SingleInstance::Outcome::primary, SingleInstance::Outcome::forwarded,
                         SingleInstance::Outcome::noBus}) {
    EXPECT_EQ(instance.refusal(ran), std::nullopt);
  }
}

TEST(WidgetReloadSignal, ReachesAListenerOnTheBus) {
  PrivateBus bus;
  ASSERT_FALSE(bus.address().isEmpty());
  test::SignalCounter listener;
  QDBusConnection widgets = bus.connect(QStringLiteral("widgets"));
  ASSERT_TRUE(widgets.connect(QString(), WidgetReloadSignal::kPath, WidgetReloadSignal::kInterface,
                              WidgetReloadSignal::kName, &listener, SLOT(count())));
  WidgetReloadSignal reload(bus.connect(QStringLiteral("app")));
  // A true result does not show that the signal arrived, so the listener's count is waited for as
  // well.
  EXPECT_TRUE(reload.send());
  ASSERT_TRUE(ViewHarness::waitFor([&] { return listener.received == 1; }));

  EXPECT_FALSE(WidgetReloadSignal(QDBusConnection(QStringLiteral("not connected"))).send());
}

} // namespace
} // namespace torvik::single_instance_test
