/*
 * Tests a repeating timer in two settings. While a manual clock exists, time moves only through
 * Advance, which runs the due handlers on the way, so tick times can be compared exactly. Without
 * one, the timer ticks from Qt's event loop, and only the number of ticks is checked. Several
 * tests change or destroy timers inside their own handler.
 */
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>

#include <memory>
#include <string>
#include <vector>

#include "platform/Timer.h"

namespace {

using plat::ManualClock;
using plat::Timer;

TEST(ManualClockTimerTest, TicksEveryIntervalWhileEnabled) {
  ManualClock clock;
  Timer t;
  std::vector<std::int64_t> ticks;
  t.SetOnTick([&] { ticks.push_back(clock.Now()); });
  t.SetInterval(100);
  clock.Advance(500);
  EXPECT_TRUE(ticks.empty());  // not enabled yet
  t.SetEnabled(true);
  clock.Advance(350);
  // Enabled at 500, so the first tick is due at 600. The handler sees the time its tick was due,
  // not 850, where the advance ends.
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{600, 700, 800}));
  t.SetEnabled(false);
  clock.Advance(1000);
  EXPECT_EQ(ticks.size(), 3u);
  EXPECT_EQ(clock.Now(), 1850);
}

TEST(ManualClockTimerTest, IntervalSetInTheHandlerAppliesToTheNextTick) {
  ManualClock clock;
  Timer t;
  std::vector<std::int64_t> ticks;
  t.SetOnTick([&] {
    ticks.push_back(clock.Now());
    t.SetInterval(t.Interval() / 2);
  });
  t.SetInterval(400);
  t.SetEnabled(true);
  clock.Advance(1000);
  // Each tick halves the interval with integer division: 400, 200, 100, 50, 25, 12, 6, 3, 1. The
  // tick at 797 halves 1 to 0, which stops the series.
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{400, 600, 700, 750, 775, 787, 793, 796, 797}));
  // Interval 0 never ticks again.
  EXPECT_EQ(t.Interval(), 0);
}

TEST(ManualClockTimerTest, NewIntervalRestartsThePeriodEnablingAgainDoesNot) {
  ManualClock clock;
  Timer t;
  std::vector<std::int64_t> ticks;
  t.SetOnTick([&] { ticks.push_back(clock.Now()); });
  t.SetInterval(100);
  t.SetEnabled(true);
  clock.Advance(60);
  t.SetEnabled(true);
  t.SetInterval(100);  // the same value: nothing changes
  // The clock reaches exactly 100. A tick due at the very end of an advance still runs, and the
  // repeated calls at 60 have not moved it.
  clock.Advance(40);
  EXPECT_EQ(ticks, std::vector<std::int64_t>{100});
  clock.Advance(30);
  t.SetInterval(80);  // at 130: next tick at 210
  clock.Advance(100);
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{100, 210}));
  t.SetEnabled(false);
  clock.Advance(5);
  t.SetEnabled(true);  // at 235: the period starts again
  clock.Advance(80);
  EXPECT_EQ(ticks, (std::vector<std::int64_t>{100, 210, 315}));
}

TEST(ManualClockTimerTest, SeveralTimersTickInTimeOrder) {
  ManualClock clock;
  Timer a, b, c;
  std::string order;
  a.SetOnTick([&] { order += 'a'; });
  b.SetOnTick([&] { order += 'b'; });
  c.SetOnTick([&] { order += 'c'; });
  a.SetInterval(30);
  b.SetInterval(20);
  c.SetInterval(60);
  // Started in another order than declared, so the tie at 60 shows which order decides.
  c.SetEnabled(true);
  a.SetEnabled(true);
  b.SetEnabled(true);
  // 20 b, 30 a, 40 b, 60: c, a, b in the order they were started.
  clock.Advance(60);
  EXPECT_EQ(order, "babcab");
}

TEST(ManualClockTimerTest, HandlerMayDestroyItsTimerOrAnother) {
  ManualClock clock;
  auto self = std::make_unique<Timer>();
  auto other = std::make_unique<Timer>();
  int selfTicks = 0, otherTicks = 0;
  self->SetOnTick([&] {
    ++selfTicks;
    other.reset();
    // Must stay the last statement, since destroying the timer can destroy this running handler
    // and its captures.
    self.reset();
  });
  other->SetOnTick([&] { ++otherTicks; });
  self->SetInterval(10);
  other->SetInterval(10);
  // Started first, so of the two ticks due at 10 this one runs first and removes the other timer
  // before its turn.
  self->SetEnabled(true);
  other->SetEnabled(true);
  clock.Advance(100);
  EXPECT_EQ(selfTicks, 1);
  EXPECT_EQ(otherTicks, 0);
}

TEST(ManualClockTimerTest, TimerThatOutlivesItsClockStaysQuiet) {
  auto clock = std::make_unique<ManualClock>();
  Timer t;
  int ticks = 0;
  t.SetOnTick([&] { ++ticks; });
  t.SetInterval(10);
  t.SetEnabled(true);
  clock.reset();
  EXPECT_EQ(ManualClock::Current(), nullptr);
  // These calls must cope with the clock being gone. No events are processed here, so nothing can
  // tick.
  t.SetInterval(20);
  t.SetEnabled(false);
  t.SetEnabled(true);
  EXPECT_EQ(ticks, 0);
}

// The real timer runs from Qt's event loop.
TEST(EventLoopTimerTest, TicksFromTheEventLoopAndFollowsIntervalChanges) {
  // A manual clock left over from another test would keep the timer off the event loop.
  ASSERT_EQ(ManualClock::Current(), nullptr);
  auto t = std::make_unique<Timer>();
  int ticks = 0;
  t->SetOnTick([&] {
    ++ticks;
    // The intervals grow from 5 to 10 to 15 milliseconds.
    t->SetInterval(t->Interval() + 5);
    if (ticks == 3) t.reset();  // destroyed inside its own tick
  });
  t->SetInterval(5);
  t->SetEnabled(true);
  // Ends the loop after 10 seconds if ticks fail to come, so the test fails instead of hanging.
  QElapsedTimer guard;
  guard.start();
  while (t && guard.elapsed() < 10000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
  EXPECT_EQ(ticks, 3);
  // Nothing ticks after the timer is gone.
  QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
  // Outside a running event loop processEvents leaves deferred deletions pending, so they are
  // carried out here.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(ticks, 3);
}

}  // namespace
