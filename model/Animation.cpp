// The animation of a construction: its source and the steps that move it.
#include "model/Animation.h"

#include <exception>

#include "base/GlobVars.h"
#include "model/ParentObj.h"
#include "model/RezLine.h"
#include "model/RezGroup.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "platform/Messages.h"

// Moves an animated value step by step and keeps the construction's animation source. SetAniSource
// chooses the source and sees to its step size; AniStep gets the next value from NextValue, stores
// it in the source through ClampAniValue and redraws, provided the drag list starts with that
// source. With a range of 0 to 10 and step 3, 9 forwards gives 2 on a closed carrier, but 12 with
// direction 0 on an open one.
double TRezAnimation::NextValue(double value, double step, double min, double max, bool closed, int& direction) {
  double v = value;
  if (direction == kAniBackwards) {
    v = value - step;
    if (v <= min) {
      if (closed)
        v += max - min;
      else
        direction = 0;
    }
  } else if (direction == kAniForwards) {
    v = value + step;
    if (v >= max) {
      if (closed)
        v -= max - min;
      else
        direction = 0;
    }
  } else {
    direction = 0;
  }
  return v;
}

namespace {

// Sent to the control window when the animation source changed.
constexpr unsigned MSG_DRAWING_NOTIFY = 0x84BC;

}  // namespace

// ---- The construction's animation ------------------------------------------------------------

void TRezObjListe::SetAniSource(TGParentObj* obj) {
  if (obj == animation_.source_) return;
  animation_.source_ = obj;
  // A step this small, zero or negative counts as unset and is replaced by the default; range and
  // value stay.
  if (obj && obj->AniStep < 1e-12) {
    try {
      obj->SetAniParams(obj->GetAniMin(), obj->GetAniValue(), obj->GetAniMax(), DefaultAniStep);
    } catch (const std::exception&) {
      animation_.source_ = nullptr;  // a kind that cannot be animated
    }
  }
  plat::PostMessage(Window, MSG_DRAWING_NOTIFY, 0, 212);
}

int TRezObjListe::AniStep(int direction) {
  const TObjPtrList& list = drag_.list_;
  TGParentObj* s = animation_.source_;
  if (list.IsEmpty() || !s || list.First() != s) return 0;
  // No object follows the mouse while the animation moves the source.
  drag_.dragged_ = nullptr;
  if (direction != kAniBackwards && direction != kAniForwards) return 0;
  bool closed = false;
  if (auto* p = dynamic_cast<TGPoint*>(s)) {
    TGParentObj* carrier = nullptr;
    if (p->GetCarrier(carrier))
      if (auto* line = dynamic_cast<TGLine*>(carrier)) closed = line->IsClosedCurve();
  }
  // NextValue turns this to 0 at an open bound; that last value is still stored and drawn before 0
  // is returned.
  int result = direction;
  const double v =
      TRezAnimation::NextValue(s->GetAniValue(), s->AniStep, s->GetAniMin(), s->GetAniMax(), closed, result);
  s->SetAniValue(s->ClampAniValue(v));
  if (GroupList) GroupList->Update();
  RedrawAll();
  return result;
}
