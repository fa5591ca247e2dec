#pragma once
// Timers of the user-interface thread. A timer ticks every `Interval` milliseconds while it
// is enabled; the interval may change on each tick. Setting the interval of a running
// timer starts its period again (so a tick handler that sets a new interval gets the next
// tick that much later); enabling a running timer changes nothing.
//
// Timers tick from the event loop. While a ManualClock exists, timers created after it
// tick only when the clock is advanced, without any event loop: tests step time exactly.
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace plat {

class ManualClock;

class Timer {
 public:
  Timer();
  ~Timer();
  Timer(const Timer&) = delete;
  Timer& operator=(const Timer&) = delete;

  // An interval of 0 or less never ticks.
  void SetInterval(int milliseconds);
  int Interval() const { return interval_; }
  void SetEnabled(bool enabled);
  bool Enabled() const { return enabled_; }
  // The tick handler. It may change the interval, disable the timer, or destroy it.
  void SetOnTick(std::function<void()> handler) { onTick_ = std::move(handler); }

 private:
  friend class ManualClock;
  void Restart();
  void Fire();

  struct Impl;
  std::unique_ptr<Impl> impl_;
  std::function<void()> onTick_;
  int interval_ = 1000;
  bool enabled_ = false;
  ManualClock* clock_ = nullptr;
  std::int64_t due_ = 0;        // manual clock: time of the next tick
  std::uint64_t startSeq_ = 0;  // manual clock: order of starts among equal due times
  std::shared_ptr<bool> alive_;
};

// A clock that tests advance by hand. Only one may exist at a time; timers that use it
// stop ticking when it is destroyed.
class ManualClock {
 public:
  ManualClock();
  ~ManualClock();
  ManualClock(const ManualClock&) = delete;
  ManualClock& operator=(const ManualClock&) = delete;

  // Milliseconds since the clock was made.
  std::int64_t Now() const { return now_; }
  // Moves time forward, running every tick that falls due on the way, in time order
  // (timers due at the same time in the order they were started).
  void Advance(std::int64_t milliseconds);

  // The clock timers created now use, or null.
  static ManualClock* Current();

 private:
  friend class Timer;
  void Attach(Timer* timer);
  void Detach(Timer* timer);
  std::int64_t now_ = 0;
  std::uint64_t seq_ = 0;
  std::vector<Timer*> timers_;
};

}  // namespace plat
