#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "control/RezTimer.h"
#include "control/Startup.h"
#include "support/TestKinds.h"

namespace {

class Recorder : public plat::MessageTarget {
 public:
  std::intptr_t HandleMessage(const plat::WindowMessage& m) override {
    messages.push_back(m);
    return 0;
  }
  std::vector<plat::WindowMessage> messages;
};

class RezTimerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    PlanoxaStartup();
    plat::ProcessPendingMessages();
    slider = c.Add();
    TRezTimerHooks hooks;
    hooks.CurrentConstruction = [this] { return shown; };
    hooks.BlinkStep = [this](TRezObjListe& l) { blinks.push_back({clock.Now(), &l}); };
    hooks.StopBlinking = [this](TRezObjListe&) { ++blinkStops; };
    hooks.RepeatSliderButton = [this](TRezObj& s) {
      EXPECT_EQ(&s, slider);
      repeats.push_back(clock.Now());
      return held;
    };
    timer = std::make_unique<TRezTimer>(plat::WindowHandle(control), hooks);
  }
  void TearDown() override {
    timer.reset();
    plat::ProcessPendingMessages();
  }
  // Advances the clock and lets posted messages arrive.
  void Advance(int ms) {
    clock.Advance(ms);
    plat::ProcessPendingMessages();
  }

  plat::ManualClock clock;  // before the timer, so that the timer uses it
  std::shared_ptr<Recorder> control = std::make_shared<Recorder>();
  TestConstruction c;
  TRezObjListe* shown = &c.list;
  TTestObj* slider = nullptr;
  bool held = true;
  int blinkStops = 0;
  std::vector<std::pair<std::int64_t, TRezObjListe*>> blinks;
  std::vector<std::int64_t> repeats;
  std::unique_ptr<TRezTimer> timer;
};

TEST_F(RezTimerTest, LoadRequestPostsOneMessageAfterItsDelay) {
  timer->StartLoad();
  EXPECT_EQ(timer->Mode(), TRezTimer::kModeLoad);
  Advance(100);
  timer->StartLoad();  // a repeated request keeps the pending time
  Advance(100);
  timer->StartLoad();
  Advance(49);
  EXPECT_TRUE(control->messages.empty());
  Advance(1);
  ASSERT_EQ(control->messages.size(), 1u);
  EXPECT_EQ(control->messages[0].Msg, MSG_LOAD_DATAFILE);
  EXPECT_EQ(control->messages[0].WParam, 0);
  EXPECT_EQ(control->messages[0].LParam, 0);
  EXPECT_EQ(timer->Mode(), TRezTimer::kIdle);
  EXPECT_FALSE(timer->Enabled());
  Advance(1000);
  EXPECT_EQ(control->messages.size(), 1u);
}

TEST_F(RezTimerTest, LoadRequestStopsBlinkingFirst) {
  timer->StartBlink();
  ASSERT_EQ(blinkStops, 0);
  timer->StartLoad();
  EXPECT_EQ(blinkStops, 1);  // no chosen input stays in its erased phase
  EXPECT_EQ(timer->Mode(), TRezTimer::kModeLoad);
  Advance(400);
  EXPECT_TRUE(blinks.empty());
  EXPECT_EQ(control->messages.size(), 1u);
}

TEST_F(RezTimerTest, HeldSliderButtonRepeatsFasterDownTo48Ms) {
  timer->StartAutoRepeat(*slider);
  Advance(2000);
  // Once at once, then after 500, 375, 281, 210, 157, 117, 87, 65 ms and every 48 ms.
  const std::vector<std::int64_t> expected = {0,    500,  875,  1156, 1366, 1523, 1640, 1727,
                                              1792, 1840, 1888, 1936, 1984};
  EXPECT_EQ(repeats, expected);
  EXPECT_EQ(timer->Interval(), 48);

  held = false;  // the button is released: the next tick stops
  Advance(48);
  EXPECT_EQ(timer->Mode(), TRezTimer::kIdle);
  const std::size_t n = repeats.size();
  Advance(1000);
  EXPECT_EQ(repeats.size(), n);
}

TEST_F(RezTimerTest, AutoRepeatStartsOnceAndStopsWhenNoButtonIsHeld) {
  timer->StartAutoRepeat(*slider);
  Advance(200);
  timer->StartAutoRepeat(*slider);  // already repeating: no extra step, same timing
  Advance(300);
  EXPECT_EQ(repeats, (std::vector<std::int64_t>{0, 500}));
  timer->Stop();

  held = false;
  repeats.clear();
  timer->StartAutoRepeat(*slider);
  EXPECT_EQ(repeats, std::vector<std::int64_t>{clock.Now()});
  EXPECT_EQ(timer->Mode(), TRezTimer::kIdle);
  // A press on a step button right after it is repeated again.
  held = true;
  timer->StartAutoRepeat(*slider);
  EXPECT_EQ(timer->Mode(), TRezTimer::kModeAutoRepeat);
}

TEST_F(RezTimerTest, AutoRepeatEndsWhenTheConstructionIsReplaced) {
  timer->StartAutoRepeat(*slider);
  // A reload frees the construction: the timer finds no slider of that id in the new one
  // and never touches the old object.
  TestConstruction other;
  shown = &other.list;
  Advance(500);
  EXPECT_EQ(repeats.size(), 1u);
  EXPECT_EQ(timer->Mode(), TRezTimer::kIdle);

  timer->StartAutoRepeat(*slider);
  shown = nullptr;
  Advance(500);
  EXPECT_EQ(timer->Mode(), TRezTimer::kIdle);
}

TEST_F(RezTimerTest, BlinkStepsEvery333MsOnTheCurrentConstruction) {
  timer->StartBlink();
  Advance(100);
  timer->StartBlink();  // already blinking: the period is not restarted
  Advance(566);
  TestConstruction other;
  shown = &other.list;
  Advance(333);
  shown = nullptr;  // without a construction a tick does nothing
  Advance(333);
  const std::vector<std::pair<std::int64_t, TRezObjListe*>> expected = {
      {333, &c.list}, {666, &c.list}, {999, &other.list}};
  EXPECT_EQ(blinks, expected);
  EXPECT_EQ(timer->Mode(), TRezTimer::kModeBlink);

  shown = &c.list;
  timer->Stop();
  EXPECT_EQ(blinkStops, 1);
  EXPECT_FALSE(timer->Enabled());
  Advance(1000);
  EXPECT_EQ(blinks.size(), 3u);
  timer->Stop();  // idle: nothing more
  EXPECT_EQ(blinkStops, 1);
}

TEST_F(RezTimerTest, BannerShowsForTwoAndAHalfSecondsThenRedraws) {
  timer->StartBanner();
  EXPECT_TRUE(c.list.View().CopyrightShown);
  const int draws = slider->draws;
  Advance(2499);
  EXPECT_TRUE(c.list.View().CopyrightShown);
  Advance(1);
  EXPECT_FALSE(c.list.View().CopyrightShown);
  EXPECT_GT(slider->draws, draws);
  EXPECT_EQ(timer->Mode(), TRezTimer::kIdle);
}

TEST_F(RezTimerTest, OtherModeDuringTheBannerTakesItDown) {
  timer->StartBanner();
  Advance(1000);
  timer->StartBlink();
  EXPECT_FALSE(c.list.View().CopyrightShown);
  EXPECT_EQ(timer->Mode(), TRezTimer::kModeBlink);
  Advance(333);
  EXPECT_EQ(blinks.size(), 1u);
}

}  // namespace
