// The task check's snapshot, and the construction's side of the task check: storing,
// moving and restoring the free objects, and running the check object's test.
#include "model/TaskSnapshot.h"

#include <algorithm>
#include <exception>
#include <unordered_map>

#include "base/GlobVars.h"
#include "model/KindInterfaces.h"
#include "model/ParentObj.h"
#include "model/RezNumbers.h"
#include "model/RezObj.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "numerics/Random.h"

// Keeps the starting state of a construction's free objects so that a task check can shift them
// and put them back. SnapshotStart fills the parallel lists with points and numbers and links
// coupled points to their free friends. MoveFreeObjects then uses each row as both store and work
// space: slots 4 and 5 hold the saved values, slots 0 to 3 the start and target of the current
// move. ResetToStart undoes the links, restores the saved values and empties the snapshot, so it
// has to come last.
void TTaskSnapshot::Clear() {
  rows_.clear();
  objects_.clear();
  ids_.clear();
}

void TTaskSnapshot::Add(TRezObj* obj, const TRow& row) {
  rows_.push_back(row);
  objects_.push_back(obj);
  ids_.push_back(obj->Id);
}

// An empty snapshot matches any list, so callers test IsEmpty separately. Activity is tested
// before the Id is read, and the Id comparison catches a different object found at a stored
// address.
bool TTaskSnapshot::Matches(const TRezObjListe& list) const {
  for (std::size_t i = 0; i < objects_.size(); ++i)
    if (!list.IsActive(objects_[i]) || objects_[i]->Id != ids_[i]) return false;
  return true;
}

namespace {

bool IsNumberObj(const TRezObj* o) { return o->IsClass(TGNumberObj::StaticClass()); }

}  // namespace

// ---- The construction's side of the task check ------------------------------------------------

void TRezObjListe::SnapshotStart() {
  snapshot_.Clear();
  std::vector<TGPoint*> freePoints;
  for (int i = 5; i <= LastActive() && i < Count(); ++i) {
    TRezObj* o = Get(i);
    auto* p = dynamic_cast<TGPoint*>(o);
    const bool point = p && p->IsPlain();
    if (!point && !IsNumberObj(o)) continue;
    TTaskSnapshot::TRow row{};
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
    // A point that has parents but no carrier is stored too, with a row of zeros; MoveFreeObjects
    // only recomputes such points and never reads those zeros back into them.
    snapshot_.Add(o, row);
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

// The kind is worked out afresh on each call because links change it: a friend stored as a free
// point counts as Coupled once SnapshotStart has given it a parent, and as Free again after
// ResetToStart removes that parent.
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

// Mode 0 moves from the current values to random ones, mode 1 from the current values back to the
// saved ones, and mode 2 from the saved values to the current ones. Without animation there is one
// step, which goes straight to the target.
void TRezObjListe::MoveFreeObjects(bool animate, int mode) {
  // The rows must still belong to the objects they were taken from.
  if (snapshot_.IsEmpty() || !snapshot_.Matches(*this)) return;
  const std::vector<TRezObj*>& objects = snapshot_.Objects();
  std::unordered_map<const TRezObj*, std::size_t> row;
  for (std::size_t i = 0; i < objects.size(); ++i) row[objects[i]] = i;
  // Starts and targets are all fixed before anything moves, so random values are drawn once per
  // move and not once per step.
  for (std::size_t i = 0; i < snapshot_.Size(); ++i) {
    TRezObj* o = objects[i];
    TTaskSnapshot::TRow& r = snapshot_.Row(i);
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
        rnd0 = RandomInRange(view_.WorldXMin(), view_.WorldXMax());
        rnd1 = RandomInRange(view_.WorldYMin(), view_.WorldYMax());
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
  // At least one step is needed, or the loop would not run and no target would be reached.
  const int n = animate ? std::max(1, MoveAnimationSteps) : 1;
  for (int k = 1; k <= n; ++k) {
    const double t = static_cast<double>(k) / n;
    // The last step lands on the target exactly.
    auto at = [k, n, t](double start, double target) { return k == n ? target : start + (target - start) * t; };
    for (int i = 5; i <= LastActive() && i < Count(); ++i) {
      TRezObj* o = Get(i);
      auto it = row.find(o);
      if (it == row.end()) {
        // Objects without a row are recomputed in the same pass, so they follow the objects moved
        // before them in the list.
        SafeRecompute(o);
        continue;
      }
      const TTaskSnapshot::TRow& r = snapshot_.Row(it->second);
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
    if (animate) Redraw(LastActive(), true);
  }
}

void TRezObjListe::ResetToStart() {
  for (int i = 5; i <= LastActive() && i < Count(); ++i) {
    auto* p = dynamic_cast<TGPoint*>(Get(i));
    if (!p || !p->HasFriendAsParent()) continue;
    // Runs backwards because removing a parent shifts the entries after it.
    for (int k = p->Parents.Count() - 1; k >= 0; --k) {
      TRezObj* parent = p->Parents.Get(k);
      if (parent && parent->InheritsFrom(TGPoint::StaticClass())) p->RemoveParent(parent);
    }
  }
  // Without a snapshot (a check that could not be set up) nothing moves.
  MoveFreeObjects(false, 1);
  RedrawAll();
  snapshot_.Clear();
}

// Returns 3 if there is no check object and 1 if the check throws a standard exception; otherwise
// the result of RunCheck is passed on.
int TRezObjListe::RunValidation(const std::vector<TRezObj*>& objects) {
  TRezObj* check = FindCheckControl();
  if (!check) return 3;
  try {
    return check->AsTaskCheck()->RunCheck(objects);
  } catch (const std::exception&) {
    return 1;
  }
}
