// Commands of the points: a free point, a point on a line, binding and releasing a point,
// the coordinate-term point where a point stands, and the coordinate dialog of such a
// point.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>
#include <system_error>

#include "base/GlobVars.h"
#include "control/CmdExecuter.h"
#include "control/CommandTable.h"
#include "model/KindInterfaces.h"
#include "model/RezLine.h"
#include "model/RezPoint.h"

namespace {

using enum TInputType;

// A number as the term parser reads it whatever the system's separator: "." and every
// digit needed to give the same value back.
std::string FileNumberText(double value) {
  // Infinity and NaN have no digits a term could hold, so they become 0.
  if (!std::isfinite(value)) return "0";
  char buf[400];
  // Fixed format without a precision gives the shortest digits that read back as the same double,
  // and no exponent: 1e21 becomes a 1 with 21 zeros. The extreme values need over 300 characters,
  // hence the large buffer.
  const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
  if (r.ec != std::errc()) return "0";
  return std::string(buf, r.ptr);
}

bool IsPoint(const TRezObj* obj) { return obj && obj->InheritsFrom(TGPoint::StaticClass()); }

void FreePointAt(TCmdExecuter& ex, const TCommandRow&, plat::Point at) {
  TRezObjListe* list = ex.Construction.get();
  if (!list) return;
  double wx = 0, wy = 0;
  list->ScreenToWorld(at.x, at.y, wx, wy);
  ex.AddNew(TGPoint::CreateAtWorld(list, wx, wy, true));
}

void PointOnLine(TCmdExecuter& ex, const TCommandRow&, plat::Point at) {
  TRezObjListe* list = ex.Construction.get();
  TRezObj* line = ex.InputObject(0);
  if (!list || !line) return;
  double wx = 0, wy = 0;
  list->ScreenToWorld(at.x, at.y, wx, wy);
  // The point joins the construction before it is bound, because binding sorts the list and drags
  // the point. A null result needs no test here, since BindPointToLine returns on it.
  TRezObj* p = ex.AddNew(TGPoint::CreateAtWorld(list, wx, wy, true));
  ex.BindPointToLine(p, line);
}

void Bind(TCmdExecuter& ex, const TCommandRow&, plat::Point) { ex.BindPointToLine(ex.InputObject(0), ex.InputObject(1)); }

void Unbind(TCmdExecuter& ex, const TCommandRow&, plat::Point) { ex.UnbindPoint(ex.InputObject(0)); }

void SetTracePoint(TCmdExecuter& ex, const TCommandRow&, plat::Point) {
  TRezObjListe* list = ex.Construction.get();
  TRezObj* source = ex.InputObject(0);
  if (!list || !source) return;
  // The current values are frozen as constant terms: a source at (1.5, -2) gives the terms 1.5 and
  // -2, and the source itself is not handed over.
  TRezObj* p = ex.AddNew(
      TGXPoint::Create(list, FileNumberText(source->GetValue(1)), FileNumberText(source->GetValue(2)), true));
  if (p) p->ApplyStyle(0, p->Shape, static_cast<plat::Color>(0x0000FF), 1);
}

void EditCoordinateTerms(TCmdExecuter& ex, const TCommandRow&, plat::Point) { ex.EditObjectValues(); }

constexpr TKindOf kPoint[] = {&TGPoint::StaticClass};
constexpr TKindOf kCoordinatePoint[] = {&TGXPoint::StaticClass};

constexpr TCommandRow kPointRows[] = {
    {.Id = TCommandId::FreePoint, .Run = FreePointAt, .Makes = kPoint},
    {.Id = TCommandId::PointOnLine, .Inputs = {Carrier}, .Run = PointOnLine, .Makes = kPoint},
    {.Id = TCommandId::BindPoint, .Inputs = {BasicPoint, Carrier}, .Run = Bind},
    {.Id = TCommandId::UnbindPoint, .Inputs = {BasicPoint}, .Run = Unbind},
    {.Id = TCommandId::SetTracePoint, .Inputs = {BasicPoint}, .Run = SetTracePoint, .Makes = kCoordinatePoint},
    {.Id = TCommandId::EditCoordinateTerms, .Run = EditCoordinateTerms, .Stays = true},
};

}  // namespace

REGISTER_COMMAND_ROWS(kPointRows)

void TCmdExecuter::BindPointToLine(TRezObj* point, TRezObj* line) {
  auto* p = dynamic_cast<TGPoint*>(point);
  if (!p || !line || !Construction) return;
  // The mark serves as a dependency test: it spreads to what is made from the point, so a line
  // found dirty afterwards would close a circle of parents.
  p->SetDirty(true);
  if (line->IsDirty()) {
    // The line is made from the point.
    p->SetDirty(false);
    ShowMessageBox(plat::MessageKind::Error, MsgText[8]);
    return;
  }
  // A first parent that is a point of a derived kind, not a plain TGPoint, refuses the binding and
  // stays as it is.
  if (p->Parents.Count() > 0 && IsPoint(p->Parents[0]) && !p->Parents[0]->IsClass(TGPoint::StaticClass())) {
    ShowMessageBox(plat::MessageKind::Information, MsgText[43]);
    return;
  }
  UnbindPoint(p);
  p->AddParent(line);
  // The new parent may stand later in the list than the point, for instance at 12 against 7, so
  // the order is restored before the drag to the last mouse position places the point.
  Construction->SortParentsFirst();
  Construction->StartDrag(p);
  Construction->DragTo(LastPoint.x, LastPoint.y, false);
  p->UpdateChildLinesFree();
  InvalidatePaintBox();
}

void TCmdExecuter::UnbindPoint(TRezObj* point) {
  if (!point || !Construction || !point->IsClass(TGPoint::StaticClass()) || point->Parents.Count() == 0) return;
  TRezObj* carrier = point->Parents[0];
  // Lines, circles, curves and polygons are all line-like.
  if (!carrier || !carrier->InheritsFrom(TGLine::StaticClass())) return;
  TRezObjListe& list = *Construction;
  // Starts at the smaller of the two bounds, so with LastActive 12 and Count 10 it begins at 9;
  // entries 0 to 4 are not looked at. The loci let go of the point while it still has its carrier.
  for (int i = std::min(list.LastActive(), list.Count() - 1); i >= 5; --i)
    if (TLocus* locus = list.Get(i)->AsLocus()) locus->ReleaseDriver(point);
  point->RemoveParent(carrier);
  static_cast<TGPoint*>(point)->UpdateChildLinesFree();
}
