// The construction keeping its objects consistent when something moves: the dirty walk
// after one change, dragging, animation, the coordinate system of older files, area
// styles, reference checks, and the construction's side of the task check.
#include <algorithm>
#include <cmath>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "base/GlobVars.h"
#include "model/ParentObj.h"
#include "model/RezCoord.h"
#include "model/KindInterfaces.h"
#include "model/RezLine.h"
#include "model/RezNumbers.h"
#include "model/RezObj.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "numerics/MathLib.h"
#include "numerics/Random.h"
#include "platform/Messages.h"

namespace {

// Sent to the control window when the view or the animation source changed.
constexpr unsigned MSG_DRAWING_NOTIFY = 0x84BC;

// A recomputation never lets an exception through: the object is then undefined.
void SafeRecompute(TRezObj* o) {
  try {
    o->Recompute();
  } catch (const std::exception&) {
    o->SetValid(false);
  }
}

bool IsNumberObj(const TRezObj* o) { return o->IsClass(TGNumberObj::StaticClass()); }

}  // namespace

// ---- Recomputation ------------------------------------------------------------------------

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
  for (int i = 0; i <= LastActive && i < Count(); ++i) {
    TRezObj* locus = Get(i);
    TLocus* path = locus->AsLocus();
    if (!path) continue;
    if (locus->IsShown()) locus->Erase();
    TracedObject = locus;
    bool dynamic = false;
    try {
      dynamic = path->Resample();
    } catch (const std::exception&) {
      locus->SetValid(false);
    }
    if (dynamic)
      if (TRezObj* label = locus->GetNameLabel()) locus->PlaceAttached(*label);
    TracedObject = nullptr;
    if (locus->IsShown()) locus->Draw();
  }
}

// ---- Dragging -----------------------------------------------------------------------------------

void TRezObjListe::StartDrag(TRezObj* obj) {
  if (obj && !Contains(obj)) obj = nullptr;
  EndDrag(true);
  DraggedObject = obj;
  if (!obj) return;
  const bool area = obj->FillsArea();
  if (area) {
    const double step = obj->GetValue(8);
    AreaDragRefX = RoundToStep(MouseX, step);
    AreaDragRefY = RoundToStep(MouseY, step);
  }
  dragRoot_ = obj;
  BuildDragList(obj);
}

void TRezObjListe::BuildDragList(TRezObj* obj) {
  DragList.Clear();
  obj->CollectDependents(DragList);
  DragList.SortByParents();
  // Loci that only record the dragged object's path are not recomputed while it moves.
  for (int i = DragList.Count() - 1; i >= 0; --i) {
    TRezObj* e = DragList.Get(i);
    TLocus* path = e ? e->AsLocus() : nullptr;
    if (path && path->RecordsTrace() && (e->Parents.IsEmpty() || e->Parents.First() == obj)) DragList.Delete(i);
  }
  if (obj->FillsArea()) DragList.MoveFreePointsFirst();
  DragList.MoveSetsquaresFirst();
  dragListVersion_ = structureVersion_;
}

void TRezObjListe::DragTo(int px, int py, bool rotate) {
  // The construction changed since the drag list was made (or the list was emptied when
  // an object was freed): it is made again.
  if (dragRoot_ && (dragListVersion_ != structureVersion_ || DragList.IsEmpty()) && Contains(dragRoot_))
    BuildDragList(dragRoot_);
  if (DragList.IsEmpty()) return;
  // Dragging the origin pans the view.
  TRezObj* first = DragList.First();
  if (first && first == Get(0) && first->IsClass(TGOrigin::StaticClass())) {
    SetOrigin({px, py});
    plat::SendMessage(Window, MSG_DRAWING_NOTIFY, 0, 1);
    return;
  }
  const double lastX = MouseX, lastY = MouseY;
  TrackMouse({px, py});

  TRezObj* dragged = DraggedObject;
  if (dragged && dragged->FillsArea()) {
    // The free vertices (put first by StartDrag) move by one displacement or rotation.
    const double step = dragged->GetValue(8);
    std::vector<TGPoint*> vertices;
    for (const auto& e : DragList) {
      auto* p = dynamic_cast<TGPoint*>(e.Obj);
      if (!p || !p->IsPlain() || !p->Parents.IsEmpty()) break;
      vertices.push_back(p);
    }
    if (!rotate) {
      double dx = 0, dy = 0;
      if (!(step >= 1e-12)) {
        dx = MouseDX;
        dy = MouseDY;
      } else {
        const double rx = RoundToStep(MouseX, step), ry = RoundToStep(MouseY, step);
        if (std::fabs(rx - AreaDragRefX) > step / 2 || std::fabs(ry - AreaDragRefY) > step / 2) {
          dx = rx - AreaDragRefX;
          dy = ry - AreaDragRefY;
          AreaDragRefX = rx;
          AreaDragRefY = ry;
        }
      }
      for (TGPoint* p : vertices) p->MoveBy(dx, dy);
    } else {
      TFloatPoint c{dragged->X, dragged->Y};
      if (dragged->Parents.Count() == 1) {
        TRezObj* boundary = dragged->Parents.First();
        // A circle boundary turns the area about its centre.
        TVector3 e;
        if (auto* line = dynamic_cast<TGLine*>(boundary); line && line->CarrierClass() == TGLine::TCarrierClass::Circle) {
          line->GetEquation(e);
          if (e.State == 1) c = {e.X, e.Y};
        } else if (boundary) {
          c = {boundary->X, boundary->Y};
        }
      }
      double angle = 0;
      if (!(step >= 1e-12)) angle = SignedAngleDiff({lastX - c.x, lastY - c.y}, {MouseX - c.x, MouseY - c.y});
      for (TGPoint* p : vertices) p->RotateAbout(c.x, c.y, angle);
    }
  }

  // While a locus is recorded by hand, the carrier of the dragged point stays in view.
  if (TraceRecordState == 4 && dragged) {
    TGParentObj* carrier = nullptr;
    if (auto* p = dynamic_cast<TGParentObj*>(dragged); p && p->GetCarrier(carrier) && carrier) carrier->Draw();
  }

  if (Buffered && BackBuffer) {
    for (const auto& e : DragList)
      if (e.Obj) SafeRecompute(e.Obj);
    RedrawDragStep();  // draws the logo and copies the buffer to the screen
  } else {
    for (const auto& e : DragList) {
      if (!e.Obj || !IsActive(e.Obj)) continue;
      e.Obj->Erase();
      SafeRecompute(e.Obj);
      e.Obj->Draw();
    }
    RedrawIfGroupsChanged();
    DrawLogo();
  }
}

void TRezObjListe::EndDrag(bool clearDirty) {
  // Coupled points are each other's parents only while a drag runs.
  for (const auto& e : DragList) {
    auto* p = dynamic_cast<TGPoint*>(e.Obj);
    if (p && Contains(p) && p->IsPlain()) p->DropFriendParents();
  }
  DragList.Clear();
  if (clearDirty)
    for (int i = 0; i < Count(); ++i) Get(i)->Flags &= ~gfDirty;
  DraggedObject = nullptr;
  TracedObject = nullptr;
  dragRoot_ = nullptr;
  DropDragLayer();
  dragLayer_.reset();
}

// ---- Animation ------------------------------------------------------------------------------

void TRezObjListe::SetAniSource(TGParentObj* obj) {
  if (obj == AniSource) return;
  AniSource = obj;
  if (obj && obj->AniStep < 1e-12) {
    try {
      obj->SetAniParams(obj->GetAniMin(), obj->GetAniValue(), obj->GetAniMax(), DefaultAniStep);
    } catch (const std::exception&) {
      AniSource = nullptr;  // a kind that cannot be animated
    }
  }
  plat::PostMessage(Window, MSG_DRAWING_NOTIFY, 0, 212);
}

int TRezObjListe::AniStep(int direction) {
  if (DragList.IsEmpty() || !AniSource || DragList.First() != AniSource) return 0;
  DraggedObject = nullptr;
  TGParentObj* s = AniSource;
  const double min = s->GetAniMin(), max = s->GetAniMax();
  bool closed = false;
  if (auto* p = dynamic_cast<TGPoint*>(s)) {
    TGParentObj* carrier = nullptr;
    if (p->GetCarrier(carrier))
      if (auto* line = dynamic_cast<TGLine*>(carrier)) closed = line->IsClosedCurve();
  }
  int result = direction;
  double v = 0;
  if (direction == 214) {
    v = s->GetAniValue() - s->AniStep;
    if (v <= min) {
      if (closed)
        v += max - min;
      else
        result = 0;
    }
  } else if (direction == 215) {
    v = s->GetAniValue() + s->AniStep;
    if (v >= max) {
      if (closed)
        v -= max - min;
      else
        result = 0;
    }
  } else {
    return 0;
  }
  s->SetAniValue(s->ClampAniValue(v));
  RedrawAll();
  return result;
}

// ---- Coordinate system, styles, references -------------------------------------------------

void TRezObjListe::CreateCoordSystem(int originX, int originY, bool visible, int originType, plat::Rect rect) {
  auto usable = [](double v, double fallback) { return v > 0 && std::isfinite(v) ? v : fallback; };
  const double sx = usable(PixelsPerCmX, usable(ScaleX, 1));
  const double sy = usable(PixelsPerCmY, usable(std::fabs(ScaleY), sx));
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
    for (int k = 5; k <= LastActive && k < Count() && !taken; ++k) {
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

// ---- Task check hooks ---------------------------------------------------------------------------

void TRezObjListe::SnapshotStart() {
  Snapshot.clear();
  SnapshotObjects.clear();
  SnapshotIds.clear();
  std::vector<TGPoint*> freePoints;
  for (int i = 5; i <= LastActive && i < Count(); ++i) {
    TRezObj* o = Get(i);
    auto* p = dynamic_cast<TGPoint*>(o);
    const bool point = p && p->IsPlain();
    if (!point && !IsNumberObj(o)) continue;
    std::array<double, 6> row{};
    if (point) {
      TGParentObj* carrier = nullptr;
      if (p->GetCarrier(carrier)) {
        row[4] = p->Param;
      } else if (p->Parents.IsEmpty()) {
        row[4] = p->X;
        row[5] = p->Y;
        freePoints.push_back(p);
      }
    } else {
      row[4] = o->GetValue(0);
    }
    Snapshot.push_back(row);
    SnapshotObjects.push_back(o);
    SnapshotIds.push_back(o->Id);
  }
  // Coupled points follow their free friend during the check. Every point was classified
  // above, before any link; each pair is linked once, so no pair of points becomes each
  // other's parent.
  for (TGPoint* p : freePoints) {
    for (const auto& e : p->Friends) {
      auto* f = dynamic_cast<TGPoint*>(e.Obj);
      if (!f || p->Parents.Contains(f) || f->Parents.Contains(p)) continue;
      f->AddParent(p);
    }
  }
}

namespace {

enum class RowKind { Bound, Coupled, Free, Number, Other };

RowKind KindOf(const TRezObj* o) {
  if (auto* p = dynamic_cast<const TGPoint*>(o); p && p->IsPlain()) {
    TGParentObj* carrier = nullptr;
    if (p->GetCarrier(carrier)) return RowKind::Bound;
    if (p->HasFriendAsParent()) return RowKind::Coupled;
    if (p->Parents.IsEmpty()) return RowKind::Free;
    return RowKind::Other;
  }
  return o->IsClass(TGNumberObj::StaticClass()) ? RowKind::Number : RowKind::Other;
}

}  // namespace

void TRezObjListe::MoveFreeObjects(bool animate, int mode) {
  // The rows must still belong to the objects they were taken from.
  if (Snapshot.empty() || Snapshot.size() != SnapshotObjects.size() || SnapshotIds.size() != Snapshot.size())
    return;
  std::unordered_map<const TRezObj*, std::size_t> row;
  for (std::size_t i = 0; i < SnapshotObjects.size(); ++i) {
    const TRezObj* o = SnapshotObjects[i];
    if (!IsActive(o) || o->Id != SnapshotIds[i]) return;
    row[o] = i;
  }
  for (std::size_t i = 0; i < Snapshot.size(); ++i) {
    TRezObj* o = SnapshotObjects[i];
    auto& r = Snapshot[i];
    double cur0 = 0, cur1 = 0, rnd0 = 0, rnd1 = 0;
    switch (KindOf(o)) {
      case RowKind::Bound: {
        auto* p = static_cast<TGPoint*>(o);
        TGParentObj* carrier = nullptr;
        p->GetCarrier(carrier);
        cur0 = p->Param;
        rnd0 = carrier->RandomParam();
        break;
      }
      case RowKind::Free:
        cur0 = o->X;
        cur1 = o->Y;
        rnd0 = RandomInRange(WorldXMin, WorldXMax);
        rnd1 = RandomInRange(WorldYMin, WorldYMax);
        break;
      case RowKind::Number:
        cur0 = o->GetValue(0);
        rnd0 = RandomInRange(o->GetValue(6), o->GetValue(7));
        break;
      default: break;
    }
    const double start0 = mode == 2 ? r[4] : cur0, start1 = mode == 2 ? r[5] : cur1;
    const double target0 = mode == 0 ? rnd0 : mode == 1 ? r[4] : cur0;
    const double target1 = mode == 0 ? rnd1 : mode == 1 ? r[5] : cur1;
    r[0] = start0;
    r[1] = start1;
    r[2] = target0;
    r[3] = target1;
  }
  const int n = animate ? std::max(1, MoveAnimationSteps) : 1;
  for (int k = 1; k <= n; ++k) {
    const double t = static_cast<double>(k) / n;
    // The last step lands on the target exactly.
    auto at = [k, n, t](double start, double target) { return k == n ? target : start + (target - start) * t; };
    for (int i = 5; i <= LastActive && i < Count(); ++i) {
      TRezObj* o = Get(i);
      auto it = row.find(o);
      if (it == row.end()) {
        SafeRecompute(o);
        continue;
      }
      const auto& r = Snapshot[it->second];
      switch (KindOf(o)) {
        case RowKind::Bound:
          static_cast<TGPoint*>(o)->Param = at(r[0], r[2]);
          SafeRecompute(o);
          break;
        case RowKind::Free:
          o->X = at(r[0], r[2]);
          o->Y = at(r[1], r[3]);
          o->UpdateScreen();
          break;
        case RowKind::Number:
          if (auto* number = dynamic_cast<TGParentObj*>(o)) number->SetParam(at(r[0], r[2]));
          o->UpdateScreen();
          break;
        default: SafeRecompute(o); break;
      }
    }
    if (animate) Redraw(LastActive, true);
  }
}

void TRezObjListe::ResetToStart() {
  for (int i = 5; i <= LastActive && i < Count(); ++i) {
    auto* p = dynamic_cast<TGPoint*>(Get(i));
    if (!p || !p->HasFriendAsParent()) continue;
    for (int k = p->Parents.Count() - 1; k >= 0; --k) {
      TRezObj* parent = p->Parents.Get(k);
      if (parent && parent->InheritsFrom(TGPoint::StaticClass())) p->RemoveParent(parent);
    }
  }
  // Without a snapshot (a check that could not be set up) nothing moves.
  MoveFreeObjects(false, 1);
  RedrawAll();
  Snapshot.clear();
  SnapshotObjects.clear();
  SnapshotIds.clear();
}

int TRezObjListe::RunValidation(const std::vector<TRezObj*>& objects) {
  TRezObj* check = FindCheckControl();
  if (!check) return 3;
  try {
    return check->AsTaskCheck()->RunCheck(objects);
  } catch (const std::exception&) {
    return 1;
  }
}

// ---- Replacing an object by a free point -----------------------------------------------------

void TRezObjListe::RelinkFixLines(std::int32_t id) {
  for (int i = 0; i < Count(); ++i) {
    TRezObj* obj = Get(i);
    const TRezObj* a = nullptr;
    const TRezObj* b = nullptr;
    double length = 0;
    if (obj && obj->GetFixedLength(a, b, length) && ((a && a->Id == id) || (b && b->Id == id))) obj->LinkEndPoints();
  }
}

TRezObj* TRezObjListe::MakeFreePoint(TRezObj* obj) {
  if (!obj || !Contains(obj)) return nullptr;
  EndDrag(true);
  const int at = IndexOf(obj);
  TOwned<TGPoint> made = TGPoint::CreateFreeFrom(*obj);
  TGPoint* point = made.get();
  InsertAt(at, std::move(made));
  RelinkFixLines(point->Id);
  ReplaceInLoci(obj, point);
  FreeObject(obj);
  StartDrag(point);
  if (point->IsShown()) point->Draw();
  return point;
}
