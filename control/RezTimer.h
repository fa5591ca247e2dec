#pragma once
// The control's one timer. It serves one purpose at a time, chosen by its mode: the
// delayed load request, the blinking of chosen command inputs, the auto-repeat of a
// slider's held step button, and the timed copyright banner. The timer keeps no pointer
// to a construction or an object: it asks for the current construction whenever it acts
// (a reload frees the old one), and finds the held slider by its id.
#include <cstdint>
#include <functional>

#include "platform/Messages.h"
#include "platform/Timer.h"

class TRezObj;
class TRezObjListe;

// Posted to the control window when the timer's load delay is over.
inline constexpr unsigned MSG_LOAD_DATAFILE = 0x8066;

// What the timer does to the construction; the executer provides these.
struct TRezTimerHooks {
  // The construction shown now; null when none is loaded.
  std::function<TRezObjListe*()> CurrentConstruction;
  // One blink step of the chosen inputs, and switching their blinking off.
  std::function<void(TRezObjListe&)> BlinkStep;
  std::function<void(TRezObjListe&)> StopBlinking;
  // Performs the held step button's action once more; false when no button is held.
  std::function<bool(TRezObj& slider)> RepeatSliderButton;
};

class TRezTimer {
 public:
  enum : int { kIdle = 0, kModeAutoRepeat = 7, kModeBlink = 8, kModeBanner = 9, kModeLoad = 102 };
  static constexpr int kLoadDelay = 250;
  static constexpr int kBlinkInterval = 333;
  static constexpr int kFirstRepeatInterval = 500;
  static constexpr int kBannerTime = 2500;

  // `controlWindow` receives the load message. Idle and disabled at first.
  TRezTimer(plat::WindowHandle controlWindow, TRezTimerHooks hooks);
  TRezTimer(const TRezTimer&) = delete;
  TRezTimer& operator=(const TRezTimer&) = delete;

  int Mode() const { return mode_; }
  int Interval() const { return timer_.Interval(); }
  bool Enabled() const { return timer_.Enabled(); }

  // Posts the load message after 250 ms. A request while one is pending changes nothing
  // (the pending one keeps its time); any other mode is stopped first.
  void StartLoad();
  // Blink steps every 333 ms until stopped.
  void StartBlink();
  // Repeats the slider's held step button: once at once, then after 500 ms, each later
  // wait three quarters of the one before while it is 51 ms or more (down to 48 ms).
  // When the first repetition finds no button held, the timer stays idle.
  void StartAutoRepeat(TRezObj& slider);
  // Shows the copyright banner for 2.5 s, then redraws the drawing.
  void StartBanner();
  // Back to idle; unless the timer was idle, the construction's blinking is switched
  // off, and a banner still on is taken down (the drawing is shown again).
  void Stop();
  // The tick handler (the platform timer calls it; tests may too).
  void Tick();

  plat::WindowHandle ControlWindow;

 private:
  void Begin(int mode, int interval);

  TRezTimerHooks hooks_;
  plat::Timer timer_;
  int mode_ = kIdle;
  std::int32_t sliderId_ = 0;
};
