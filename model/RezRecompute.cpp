// The construction keeping its objects consistent: recomputation of all objects and the
// dirty walk after one change, the coordinate system of older files, area styles and the
// reference check of older files.
#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "base/GlobVars.h"
#include "model/KindInterfaces.h"
#include "model/ParentObj.h"
#include "model/RezCoord.h"
#include "model/RezGroup.h"
#include "model/RezLine.h"
#include "model/RezNumbers.h"
#include "model/RezObj.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "numerics/MathLib.h"
#include "numerics/Random.h"

void TRezObjListe::SafeRecompute(TRezObj* o) {
  // A recomputation never lets an exception through: the object is then undefined.
  try {
    o->Recompute();
  } catch (const std::exception&) {
    o->SetValid(false);
  }
}

// ---- Recomputation ------------------------------------------------------------------------

void TRezObjListe::RecomputeAll() {
  for (int i = 0; i <= LastActive() && i < Count(); ++i) {
    TRezObj* o = Get(i);
    try {
      o->Recompute();
    } catch (const std::exception&) {
      // A kind that cannot compute is not shown; the error goes no further.
      o->SetValid(false);
    }
  }
  // Term groups follow the objects their conditions read.
  if (GroupList) GroupList->Update();
}

void TRezObjListe::UpdateDependents(TRezObj* obj) {
  if (!obj || !Contains(obj)) return;
  // The descendants are collected explicitly (dirty bits that are already set, or that
  // friends of points carry, must not stop the walk), then recomputed parents first, each
  // once, when all its changed parents are done.
  std::vector<TRezObj*> found;
  std::unordered_set<TRezObj*> set;
  std::deque<TRezObj*> queue{obj};
  while (!queue.empty()) {
    TRezObj* o = queue.front();
    queue.pop_front();
    for (const auto& e : o->Children) {
      TRezObj* c = e.Obj;
      if (!c || c == obj || !Contains(c) || !set.insert(c).second) continue;
      found.push_back(c);
      queue.push_back(c);
    }
  }
  std::unordered_map<TRezObj*, int> waiting;
  for (TRezObj* c : found) {
    c->Flags |= gfDirty;
    std::unordered_set<TRezObj*> parents;
    for (const auto& e : c->Parents)
      if (e.Obj && e.Obj != c && set.count(e.Obj)) parents.insert(e.Obj);
    waiting[c] = static_cast<int>(parents.size());
  }
  obj->Flags &= ~gfDirty;
  std::deque<TRezObj*> ready;
  for (TRezObj* c : found)
    if (waiting[c] == 0) ready.push_back(c);
  std::unordered_set<TRezObj*> done;
  while (!ready.empty()) {
    TRezObj* c = ready.front();
    ready.pop_front();
    SafeRecompute(c);
    c->Flags &= ~gfDirty;
    done.insert(c);
    std::unordered_set<TRezObj*> seen;
    for (const auto& e : c->Children) {
      TRezObj* d = e.Obj;
      if (!d || !set.count(d) || done.count(d) || !seen.insert(d).second) continue;
      if (--waiting[d] == 0) ready.push_back(d);
    }
  }
  // Objects on a cycle of parents (only a damaged file makes one): once, in list order.
  if (done.size() < found.size()) {
    for (int i = 0; i < Count(); ++i) {
      TRezObj* o = Get(i);
      if (!set.count(o) || done.count(o)) continue;
      SafeRecompute(o);
      o->Flags &= ~gfDirty;
    }
  }
  if (GroupList) GroupList->Update();
}

void TRezObjListe::RecomputeLongLines(const TObjPtrList& list) {
  for (const auto& e : list) {
    auto* line = dynamic_cast<TGLongLine*>(e.Obj);
    if (!line || !Contains(line)) continue;
    const TFloatPoint before{line->X2 - line->X1, line->Y2 - line->Y1};
    SafeRecompute(line);
    const TFloatPoint after{line->X2 - line->X1, line->Y2 - line->Y1};
    line->TurnedOver = Dot(before, after) < 0 ? 1 : 0;
  }
}

void TRezObjListe::RecomputeLoci() {
  for (int i = 0; i <= LastActive() && i < Count(); ++i) {
    TRezObj* locus = Get(i);
    TLocus* path = locus->AsLocus();
    if (!path) continue;
    if (locus->IsShown()) locus->EraseInOwner();
    drag_.traced_ = locus;
    bool dynamic = false;
    try {
      dynamic = path->Resample();
    } catch (const std::exception&) {
      locus->SetValid(false);
    }
    if (dynamic)
      if (TRezObj* label = locus->GetNameLabel()) locus->PlaceAttached(*label);
    drag_.traced_ = nullptr;
    if (locus->IsShown()) locus->DrawInOwner();
  }
}

// ---- Coordinate system, styles, references -------------------------------------------------

void TRezObjListe::CreateCoordSystem(int originX, int originY, bool visible, int originType, plat::Rect rect) {
  auto usable = [](double v, double fallback) { return v > 0 && std::isfinite(v) ? v : fallback; };
  const double sx = usable(PixelsPerCmX, usable(view_.ScaleX(), 1));
  const double sy = usable(PixelsPerCmY, usable(std::fabs(view_.ScaleY()), sx));
  SetViewport({originX, originY}, rect, sx, sy);
  if (Count() > 0 && Get(0)->IsClass(TGOrigin::StaticClass())) {
    if (Count() > 5) return;
    // The origin stays the world origin; only its pixel moved with the viewport.
    for (int i = 0; i < Count(); ++i) SafeRecompute(Get(i));
    Modified = false;
    return;
  }
  TRezObj* origin = InsertAt(0, TGOrigin::Create(this, visible, originType));
  TRezObj* xAxis = InsertAt(1, TGAxis::Create(this, visible, 0, 1, origin));
  TRezObj* yAxis = InsertAt(2, TGAxis::Create(this, visible, 1, 0, origin));
  InsertAt(3, TGaugePoint::Create(this, false, xAxis));
  InsertAt(4, TGaugePoint::Create(this, false, yAxis));
}

void TRezObjListe::PickAreaStyle(plat::Color& colour, int& brush) {
  int i = -1;
  for (int k = 2; k <= 8; ++k)
    if (ColorPalette[static_cast<std::size_t>(k)] == colour) i = k;
  if (i < 0) {
    i = 2;
    colour = ColorPalette[2];
  }
  brush = 2;
  for (;;) {
    bool taken = false;
    for (int k = 5; k <= LastActive() && k < Count() && !taken; ++k) {
      const TRezObj* o = Get(k);
      taken = o->HasAreaStyle() && o->Color == colour && o->BrushStyle == brush;
    }
    if (!taken) return;
    if (++brush > 7) {
      brush = 2;
      if (++i > 7) break;
      colour = ColorPalette[static_cast<std::size_t>(i)];
    }
  }
  colour = ColorPalette[static_cast<std::size_t>(RandomInt(8))];
  brush = 2 + RandomInt(6);
}

bool TRezObjListe::CheckReferences() {
  bool sound = true;
  for (int i = 0; i < Count(); ++i) {
    TRezObj* o = Get(i);
    for (int k = 0; k < std::min(3, o->Parents.Count()); ++k)
      if (!o->Parents.Get(k)) sound = false;
    for (int k = o->Children.Count() - 1; k >= 0; --k)
      if (!o->Children.Get(k)) {
        o->Children.Delete(k);
        sound = false;
      }
  }
  return sound;
}
