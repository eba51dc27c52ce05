#include "ui/desktop/SingleInstance.h"

#include "support/DBusFakes.h"
#include "support/PrivateBus.h"
#include "support/ViewHarness.h"
#include "ui/desktop/WidgetReloadSignal.h"

#include <QCoreApplication>
#include <QDBusConnectionInterface>
#include <QDBusMessage>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>

namespace torvik::single_instance_test {
namespace {

using test::PrivateBus;
using test::ViewHarness;

TEST(SingleInstance, ASecondStartAsksTheFirstToOpenItsPanel) {
  PrivateBus bus;
  ASSERT_FALSE(bus.address().isEmpty()) << "dbus-daemon did not start";
  std::atomic<int> opened = 0;
  SingleInstance first(bus.connect(QStringLiteral("first")));
  first.onOpenPanel = [&] { ++opened; };
  ASSERT_EQ(first.claim(), SingleInstance::Outcome::primary);

  // The second instance runs in another process and blocks on its call; here the first one
  // answers from a thread of its own.
  QThread firstThread;
  first.moveToThread(&firstThread);
  firstThread.start();
  SingleInstance second(bus.connect(QStringLiteral("second")));
  EXPECT_EQ(second.claim(), SingleInstance::Outcome::forwarded);
  EXPECT_TRUE(ViewHarness::waitFor([&] { return opened == 1; }));
  firstThread.quit();
  firstThread.wait();
}

TEST(SingleInstance, AStartThatHandsNothingOverLeavesTheRunningOneAsItIs) {
  PrivateBus bus;
  ASSERT_FALSE(bus.address().isEmpty());
  int opened = 0;
  const QDBusConnection firstBus = bus.connect(QStringLiteral("first"));
  SingleInstance first(firstBus);
  first.onOpenPanel = [&] { ++opened; };
  ASSERT_EQ(first.claim(), SingleInstance::Outcome::primary);

  SingleInstance demo(bus.connect(QStringLiteral("demo")));
  EXPECT_EQ(demo.claim(SingleInstance::Handover::none), SingleInstance::Outcome::held);
  QCoreApplication::processEvents();
  EXPECT_EQ(opened, 0) << "the running torvik's panel stays shut";
  // The name stays the first one's.
  EXPECT_EQ(bus.connect(QStringLiteral("later")).interface()->serviceOwner(SingleInstance::kService).value(),
            firstBus.baseService());
}

TEST(SingleInstance, ANameHeldByAnOwnerThatDoesNotAnswerIsAFailureNotASecondEngine) {
  PrivateBus bus;
  ASSERT_FALSE(bus.address().isEmpty());
  QDBusConnection squatter = bus.connect(QStringLiteral("squatter"));
  ASSERT_TRUE(squatter.registerService(SingleInstance::kService));
  SingleInstance late(bus.connect(QStringLiteral("late")));
  EXPECT_EQ(late.claim(), SingleInstance::Outcome::failed);
}

TEST(SingleInstance, WithoutABusEveryStartRuns) {
  SingleInstance alone(QDBusConnection(QStringLiteral("not connected")));
  EXPECT_EQ(alone.claim(), SingleInstance::Outcome::noBus);
}

TEST(WidgetReloadSignal, ReachesAListenerOnTheBus) {
  PrivateBus bus;
  ASSERT_FALSE(bus.address().isEmpty());
  test::SignalCounter listener;
  QDBusConnection widgets = bus.connect(QStringLiteral("widgets"));
  ASSERT_TRUE(widgets.connect(QString(), WidgetReloadSignal::kPath, WidgetReloadSignal::kInterface,
                              WidgetReloadSignal::kName, &listener, SLOT(count())));
  WidgetReloadSignal reload(bus.connect(QStringLiteral("app")));
  EXPECT_TRUE(reload.send());
  ASSERT_TRUE(ViewHarness::waitFor([&] { return listener.received == 1; }));

  EXPECT_FALSE(WidgetReloadSignal(QDBusConnection(QStringLiteral("not connected"))).send());
}

} // namespace
} // namespace torvik::single_instance_test
