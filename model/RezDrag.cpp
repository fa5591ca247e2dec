// The drag: its state (the mouse, the dragged object), the construction's drag operations
// (start, step, end), and the replacing of an object by a free point that is then dragged.
#include <algorithm>
#include <climits>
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
#include "model/RezDrag.h"
#include "model/RezGroup.h"
#include "model/RezPoint.h"
#include "numerics/MathLib.h"
#include "numerics/Random.h"
#include "platform/Messages.h"

namespace {

// Sent to the control window when the view changed.
constexpr unsigned MSG_DRAWING_NOTIFY = 0x84BC;

}  // namespace

// ---- The drag's state ------------------------------------------------------------------------

TDragStep TRezDrag::Track(plat::Point pixel, const TRezView& view) {
  const plat::Point last = last_.Pixel;
  const long long dx = static_cast<long long>(pixel.x) - last.x, dy = static_cast<long long>(pixel.y) - last.y;
  const long long c = dx * deltaX_ + dy * deltaY_;
  last_.Direction = c == 0 ? kMoveUnrelated : (c < 0 ? kMoveTurnedBack : kMoveOnward);
  deltaX_ = static_cast<std::int32_t>(std::clamp<long long>(dx, INT32_MIN, INT32_MAX));
  deltaY_ = static_cast<std::int32_t>(std::clamp<long long>(dy, INT32_MIN, INT32_MAX));
  last_.DX = view.ScaleX() != 0 ? deltaX_ / view.ScaleX() : 0;
  last_.DY = view.ScaleY() != 0 ? deltaY_ / view.ScaleY() : 0;
  view.ScreenToWorld(pixel.x, pixel.y, last_.X, last_.Y);
  last_.Pixel = pixel;
  TDragStep step = last_;
  step.Dragged = dragged_;
  return step;
}

void TRezDrag::Forget(const TRezObj* obj) {
  if (dragged_ == obj) dragged_ = nullptr;
  if (root_ == obj) root_ = nullptr;
  if (traced_ == obj) traced_ = nullptr;
}

// ---- Dragging -----------------------------------------------------------------------------------

namespace {

// The drag step's recomputation of one object, which lets no exception through either.
void SafeRecomputeInDrag(TRezObj* o, const TDragStep& step) {
  try {
    o->RecomputeInDrag(step);
  } catch (const std::exception&) {
    o->SetValid(false);
  }
}

}  // namespace

void TRezObjListe::StartDrag(TRezObj* obj) {
  if (obj && !Contains(obj)) obj = nullptr;
  EndDrag(true);
  drag_.dragged_ = obj;
  if (!obj) return;
  const bool area = obj->FillsArea();
  if (area) {
    const double step = obj->GetValue(8);
    drag_.AreaDragRefX = RoundToStep(drag_.MouseX(), step);
    drag_.AreaDragRefY = RoundToStep(drag_.MouseY(), step);
  }
  drag_.root_ = obj;
  BuildDragList(obj);
}

void TRezObjListe::BuildDragList(TRezObj* obj) {
  TObjPtrList& list = drag_.list_;
  list.Clear();
  obj->CollectDependents(list);
  list.SortByParents();
  // Loci that only record the dragged object's path are not recomputed while it moves.
  for (int i = list.Count() - 1; i >= 0; --i) {
    TRezObj* e = list.Get(i);
    TLocus* path = e ? e->AsLocus() : nullptr;
    if (path && path->RecordsTrace() && (e->Parents.IsEmpty() || e->Parents.First() == obj)) list.Delete(i);
  }
  if (obj->FillsArea()) list.MoveFreePointsFirst();
  list.MoveSetsquaresFirst();
  drag_.listVersion_ = structureVersion_;
}

void TRezObjListe::DragTo(int px, int py, bool rotate) {
  // The construction changed since the drag list was made (or the list was emptied when
  // an object was freed): it is made again.
  TRezObj* root = drag_.root_;
  TObjPtrList& list = drag_.list_;
  if (root && (drag_.listVersion_ != structureVersion_ || list.IsEmpty()) && Contains(root)) BuildDragList(root);
  if (list.IsEmpty()) return;
  // Dragging the origin pans the view.
  TRezObj* first = list.First();
  if (first && first == Get(0) && first->IsClass(TGOrigin::StaticClass())) {
    SetOrigin({px, py});
    plat::SendMessage(Window, MSG_DRAWING_NOTIFY, 0, 1);
    return;
  }
  const TDragStep last = drag_.LastMove();
  const TDragStep step = drag_.Track({px, py}, view_);

  TRezObj* dragged = drag_.dragged_;
  if (dragged && dragged->FillsArea()) {
    // The free vertices (put first by StartDrag) move by one displacement or rotation.
    const double grid = dragged->GetValue(8);
    std::vector<TGPoint*> vertices;
    for (const auto& e : list) {
      auto* p = dynamic_cast<TGPoint*>(e.Obj);
      if (!p || !p->IsPlain() || !p->Parents.IsEmpty()) break;
      vertices.push_back(p);
    }
    if (!rotate) {
      double dx = 0, dy = 0;
      if (!(grid >= 1e-12)) {
        dx = step.DX;
        dy = step.DY;
      } else {
        double& refX = drag_.AreaDragRefX;
        double& refY = drag_.AreaDragRefY;
        const double rx = RoundToStep(step.X, grid), ry = RoundToStep(step.Y, grid);
        if (std::fabs(rx - refX) > grid / 2 || std::fabs(ry - refY) > grid / 2) {
          dx = rx - refX;
          dy = ry - refY;
          refX = rx;
          refY = ry;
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
      if (!(grid >= 1e-12)) angle = SignedAngleDiff({last.X - c.x, last.Y - c.y}, {step.X - c.x, step.Y - c.y});
      for (TGPoint* p : vertices) p->RotateAbout(c.x, c.y, angle);
    }
  }

  // While a locus is recorded by hand, the carrier of the dragged point stays in view.
  if (TraceRecordState == 4 && dragged) {
    TGParentObj* carrier = nullptr;
    if (auto* p = dynamic_cast<TGParentObj*>(dragged); p && p->GetCarrier(carrier) && carrier) carrier->DrawInOwner();
  }

  if (view_.IsBuffered() && view_.BackBuffer()) {
    for (const auto& e : list)
      if (e.Obj) SafeRecomputeInDrag(e.Obj, step);
    // A changed group mask changes the drag layer's stamp: the step is then drawn in full.
    if (GroupList) GroupList->Update();
    RedrawDragStep();  // draws the logo and copies the buffer to the screen
  } else {
    for (const auto& e : list) {
      if (!e.Obj || !IsActive(e.Obj)) continue;
      e.Obj->EraseInOwner();
      SafeRecomputeInDrag(e.Obj, step);
      e.Obj->DrawInOwner();
    }
    RedrawIfGroupsChanged();
    DrawLogo();
  }
}

void TRezObjListe::RecomputeDragList() {
  const TObjPtrList& list = drag_.list_;
  for (int i = 1; i < list.Count(); ++i)
    if (TRezObj* o = list.Get(i)) o->Recompute();
}

void TRezObjListe::EndDrag(bool clearDirty) {
  // Coupled points are each other's parents only while a drag runs.
  TObjPtrList& list = drag_.list_;
  for (const auto& e : list) {
    auto* p = dynamic_cast<TGPoint*>(e.Obj);
    if (p && Contains(p) && p->IsPlain()) p->DropFriendParents();
  }
  list.Clear();
  if (clearDirty)
    for (int i = 0; i < Count(); ++i) Get(i)->Flags &= ~gfDirty;
  drag_.dragged_ = nullptr;
  drag_.traced_ = nullptr;
  drag_.root_ = nullptr;
  DropDragLayer();
  drag_.layer_.reset();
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
  if (point->IsShown()) point->DrawInOwner();
  return point;
}
