/*
 * Runs periodic callbacks from one of two sources, picked once in the constructor: a Qt timer, or
 * the manual clock current at that moment. Both end in Fire, which calls the handler. The clock
 * and its timers hold raw pointers to each other, so each destructor clears the other side's.
 */
#include "platform/Timer.h"

#include <QObject>
#include <QTimer>

#include <algorithm>

namespace plat {

namespace {
ManualClock* gCurrentClock = nullptr;
}

struct Timer::Impl {
  QTimer* timer = nullptr;
  bool firing = false;

  ~Impl() {
    if (!timer) return;
    timer->stop();
    QObject::disconnect(timer, nullptr, nullptr, nullptr);
    // A timer destroyed by its own tick handler is still inside the signal: Qt frees it
    // once the handler has returned.
    if (firing) timer->deleteLater();
    else delete timer;
  }
};

Timer::Timer() : alive_(std::make_shared<bool>(true)) {
  clock_ = ManualClock::Current();
  if (clock_) {
    clock_->Attach(this);
    return;
  }
  impl_ = std::make_unique<Impl>();
  impl_->timer = new QTimer();
  impl_->timer->setTimerType(Qt::PreciseTimer);
  QObject::connect(impl_->timer, &QTimer::timeout, [this] { Fire(); });
}

Timer::~Timer() {
  *alive_ = false;
  if (clock_) clock_->Detach(this);
}

void Timer::SetInterval(int milliseconds) {
  if (milliseconds == interval_) return;
  interval_ = milliseconds;
  if (enabled_) Restart();
}

void Timer::SetEnabled(bool enabled) {
  if (enabled == enabled_) return;
  enabled_ = enabled;
  Restart();
}

void Timer::Restart() {
  const bool run = enabled_ && interval_ > 0;
  if (clock_) {
    if (run) {
      // Counted from the clock's present time, so a restart drops the part of the period already
      // elapsed.
      due_ = clock_->now_ + interval_;
      startSeq_ = ++clock_->seq_;
    }
    return;
  }
  if (!impl_) return;
  if (run) impl_->timer->start(interval_);
  else impl_->timer->stop();
}

void Timer::Fire() {
  if (!enabled_ || interval_ <= 0) return;
  // Moved on before the handler runs, so that a restart inside it wins: a tick at 100 with
  // interval 100 sets 200, and SetInterval(250) in the handler then makes it 350.
  if (clock_) due_ += interval_;
  if (!onTick_) return;
  // This copy outlives the timer, so the flag can still be read after a handler that destroyed it.
  const std::shared_ptr<bool> alive = alive_;
  if (impl_) impl_->firing = true;
  // The handler may replace itself: run a copy.
  const std::function<void()> handler = onTick_;
  handler();
  if (*alive && impl_) impl_->firing = false;
}

// ---- ManualClock ----------------------------------------------------------------------

ManualClock::ManualClock() { gCurrentClock = this; }

ManualClock::~ManualClock() {
  // With neither clock nor impl_, Restart and Fire have nothing left to drive these timers.
  for (Timer* t : timers_) t->clock_ = nullptr;
  if (gCurrentClock == this) gCurrentClock = nullptr;
}

ManualClock* ManualClock::Current() { return gCurrentClock; }

void ManualClock::Attach(Timer* timer) { timers_.push_back(timer); }

void ManualClock::Detach(Timer* timer) { timers_.erase(std::remove(timers_.begin(), timers_.end(), timer), timers_.end()); }

void ManualClock::Advance(std::int64_t milliseconds) {
  if (milliseconds < 0) return;
  const std::int64_t target = now_ + milliseconds;
  // Searched afresh after each tick, since a handler may add, restart or destroy timers.
  for (;;) {
    Timer* next = nullptr;
    for (Timer* t : timers_) {
      if (!t->enabled_ || t->interval_ <= 0 || t->due_ > target) continue;
      if (!next || t->due_ < next->due_ || (t->due_ == next->due_ && t->startSeq_ < next->startSeq_)) next = t;
    }
    if (!next) break;
    now_ = next->due_;
    next->Fire();
  }
  now_ = target;
}

}  // namespace plat
