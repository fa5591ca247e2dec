#include "control/RezTimer.h"

#include "model/RezObj.h"
#include "model/RezObjListe.h"

TRezTimer::TRezTimer(plat::WindowHandle controlWindow, TRezTimerHooks hooks)
    : ControlWindow(std::move(controlWindow)), hooks_(std::move(hooks)) {
  timer_.SetOnTick([this] { Tick(); });
}

namespace {

TRezObjListe* Current(const TRezTimerHooks& hooks) {
  return hooks.CurrentConstruction ? hooks.CurrentConstruction() : nullptr;
}

}  // namespace

void TRezTimer::Begin(int mode, int interval) {
  mode_ = mode;
  timer_.SetInterval(interval);
  timer_.SetEnabled(true);
}

void TRezTimer::StartLoad() {
  if (mode_ == kModeLoad) return;
  // Stopped first like every other mode, so no chosen input is left in its erased phase.
  Stop();
  Begin(kModeLoad, kLoadDelay);
}

void TRezTimer::StartBlink() {
  if (mode_ == kModeBlink) return;
  Stop();
  Begin(kModeBlink, kBlinkInterval);
}

void TRezTimer::StartAutoRepeat(TRezObj& slider) {
  if (mode_ == kModeAutoRepeat) return;
  Stop();
  // The id is kept instead of the pointer, since the slider may be gone by the next tick; Tick
  // looks it up again and stops if it finds none.
  sliderId_ = slider.Id;
  Begin(kModeAutoRepeat, kFirstRepeatInterval);
  // The first step at once; a press that holds no button needs no repetition.
  if (!hooks_.RepeatSliderButton || !hooks_.RepeatSliderButton(slider)) Stop();
}

void TRezTimer::StartBanner() {
  if (mode_ == kModeBanner) return;
  Stop();
  if (TRezObjListe* c = Current(hooks_)) c->View().CopyrightShown = true;
  Begin(kModeBanner, kBannerTime);
}

void TRezTimer::Stop() {
  if (mode_ == kIdle) return;
  const int was = mode_;
  // Set to idle before any hook runs, so a hook that calls Stop again returns at once.
  mode_ = kIdle;
  timer_.SetEnabled(false);
  TRezObjListe* c = Current(hooks_);
  if (!c) return;
  if (hooks_.StopBlinking) hooks_.StopBlinking(*c);
  if (was == kModeBanner && c->View().CopyrightShown) {
    c->View().CopyrightShown = false;
    c->RedrawAll();
  }
}

void TRezTimer::Tick() {
  switch (mode_) {
    case kModeLoad:
      // Posted, not handled here: the load runs from the control's own message handler.
      plat::PostMessage(ControlWindow, MSG_LOAD_DATAFILE, 0, 0);
      Stop();
      break;
    case kModeBlink:
      if (TRezObjListe* c = Current(hooks_); c && hooks_.BlinkStep) hooks_.BlinkStep(*c);
      break;
    case kModeAutoRepeat: {
      TRezObjListe* c = Current(hooks_);
      TRezObj* slider = c ? c->FindActiveById(sliderId_) : nullptr;
      if (!slider || !hooks_.RepeatSliderButton || !hooks_.RepeatSliderButton(*slider)) {
        Stop();
        break;
      }
      // Speeds up by a quarter per step until the interval is below 51: 100 goes to 75, 56 and 42,
      // then stays. The mode is checked again because the hook may have stopped or switched the
      // timer.
      if (mode_ == kModeAutoRepeat && timer_.Interval() >= 51) timer_.SetInterval((timer_.Interval() * 3) >> 2);
      break;
    }
    case kModeBanner:
      if (TRezObjListe* c = Current(hooks_)) {
        c->View().CopyrightShown = false;
        c->RedrawAll();
      }
      Stop();
      break;
    default: break;
  }
}
