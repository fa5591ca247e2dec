#pragma once
// The animation of a construction: the object it drives (a point on a carrier, a
// slider) and whether an animation runs. The animation prepares a drag of its source
// (StartDrag), so the drag list starts with it; each step moves the source's value one
// step on and recomputes the rest of the drag list (TRezObjListe::AniStep).
#include <cstdint>

class TGParentObj;

// The directions of an animation step, as the control's commands give them.
enum : int { kAniBackwards = 214, kAniForwards = 215 };

class TRezAnimation {
 public:
  // The object the animation drives, null when there is none.
  TGParentObj* Source() const { return source_; }
  // An animation runs: 1 while the control posts its steps, 0 otherwise.
  std::uint8_t Animating = 0;

  // The value one step of `step` on from `value` in `direction` (kAniBackwards or
  // kAniForwards) between `min` and `max`: on a closed carrier it wraps round past a
  // bound; on an open one `direction` becomes 0 when the bound is reached (the value is
  // clamped by the source).
  static double NextValue(double value, double step, double min, double max, bool closed, int& direction);

 private:
  friend class TRezObjListe;
  TGParentObj* source_ = nullptr;
};
