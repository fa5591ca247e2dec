// Commands of the points derived from other objects: the intersection points of two
// lines or curves, and the midpoint of two points (or of a segment's end points).
#include <algorithm>

#include "control/CmdExecuter.h"
#include "control/CommandTable.h"
#include "model/RezLine.h"
#include "objects/RezCircle.h"
#include "objects/RezConic.h"
#include "objects/RezDerivedPoints.h"
#include "objects/RezHelper.h"

namespace {

using enum TInputType;

void MakeMeets(TCmdExecuter& ex, const TCommandRow&, plat::Point) {
  ex.MakeIntersection(ex.InputObject(0), ex.InputObject(1));
}

constexpr TKindOf kMeets[] = {&TGDoubleIntersection::StaticClass, &TGQuadIntersection::StaticClass,
                              &TGIntersectPt::StaticClass, &TGLxLPt::StaticClass};
constexpr TKindOf kMidpoint[] = {&TGMiddlePt::StaticClass};

constexpr TCommandRow kDerivedPointRows[] = {
    // Clicking the crossing twice takes the other line for the second input.
    {.Id = TCommandId::Intersection,
     .Inputs = {Intersectable, Intersectable},
     .Run = MakeMeets,
     .Makes = kMeets,
     .SecondInputTakesAnother = true},
    {.Id = TCommandId::Midpoint, .Inputs = {PointOrSegment, Point}, .Run = MakeFromInputs, .Makes = kMidpoint},
};

bool IsConic(const TRezObj* obj) { return obj && obj->InheritsFrom(TGConic::StaticClass()); }
bool IsCircle(const TRezObj* obj) { return obj && obj->InheritsFrom(TGCircle::StaticClass()); }

}  // namespace

REGISTER_COMMAND_ROWS(kDerivedPointRows)

void TCmdExecuter::MakeIntersection(TRezObj* a, TRezObj* b) {
  if (!Construction || !a || !b || a == b) return;
  TRezObjListe* owner = Construction.get();
  // The helper and its points; the points' results are reported.
  auto addPoints = [&](TRezObj* helper, int count) {
    int larger = 0;
    bool allNonZero = true;
    for (int i = 0; i < count; ++i) {
      AddNew(TGIntersectPt::Create(owner, helper, i, true));
      larger = std::max(larger, lastAddResult_);
      allNonZero = allNonZero && lastAddResult_ != 0;
    }
    lastAddResult_ = allNonZero ? larger : 0;
  };
  if (IsConic(a) || IsConic(b)) {
    // The conic is curve 2.
    if (IsConic(a)) std::swap(a, b);
    if (IsConic(a) || IsCircle(a)) {
      if (TRezObj* helper = AddNew(TGQuadIntersection::Create(owner, a, b))) addPoints(helper, 4);
    } else if (TRezObj* helper = AddNew(TGDoubleIntersection::Create(owner, a, b, true))) {
      addPoints(helper, 2);
    }
    return;
  }
  if (IsCircle(a) || IsCircle(b)) {
    // The circle is curve 2; of two circles the second chosen.
    if (IsCircle(a) && !IsCircle(b)) std::swap(a, b);
    TRezObj* helper = AddNew(TGDoubleIntersection::Create(owner, a, b, true));
    if (!helper) return;
    // A point known to lie on both curves is no meet to make again: only the other one.
    if (helper->Parents.Count() <= 2)
      addPoints(helper, 2);
    else
      AddNew(TGIntersectPt::Create(owner, helper, 0, true));
    return;
  }
  AddNew(TGLxLPt::Create(owner, a, b, true));
}
