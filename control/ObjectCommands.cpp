// Commands on any object: the pick of a context menu's object, hiding and showing,
// renaming, deleting, and the attribute items of the context menus (colour, point shape,
// line style, fill, line width). Saving, which the control carries out, is here too.
#include <algorithm>
#include <vector>

#include "base/GlobVars.h"
#include "control/CmdExecuter.h"
#include "control/CommandTable.h"
#include "model/KindInterfaces.h"
#include "model/RezCoord.h"
#include "model/RezLine.h"
#include "model/RezObj.h"
#include "model/RezPoint.h"

namespace {

using enum TInputType;

void HideOrShow(TCmdExecuter& ex, const TCommandRow&, plat::Point) {
  if (TRezObj* obj = ex.InputObject(0)) ex.ToggleVisibility(obj);
  ex.InvalidatePaintBox();
}

void RenameOrEditText(TCmdExecuter& ex, const TCommandRow&, plat::Point) {
  TRezObj* obj = ex.InputObject(0);
  // The text box test comes first, so an object that accepts both kinds of input gets its text
  // edited and not its name.
  if (obj && obj->AcceptsInput(TextBox))
    ex.EditComment(obj);
  else if (obj)
    ex.RenameObject(obj);
}

void Delete(TCmdExecuter& ex, const TCommandRow&, plat::Point) { ex.DeleteWithConfirm(ex.InputObject(0)); }

// The attribute commands work on CurrentObject, not on a picked input. AttributeValue means
// something different in each: a colour here, then a point shape, a line kind or a fill pattern.
void ChangeColor(TCmdExecuter& ex, const TCommandRow&, plat::Point) {
  if (TRezObj* obj = ex.CurrentObject) obj->SetColor(static_cast<plat::Color>(ex.AttributeValue));
  ex.InvalidatePaintBox();
}

// The line kind of the style menus that gives the object's pen back; -1, which leaves the
// pen style, for a pen no kind makes (a dashed one made wide).
int LineKindOf(const TRezObj& obj) {
  // Solid pens of width 1, 3 and 5 are kinds 0, 1 and 2; pen styles 1 to 3 at width 1 are kinds 3
  // to 5. Style 2 at width 1 gives 4, while style 2 at width 3 gives -1.
  if (obj.PenStyle == 0 && obj.LineWidth == 1) return 0;
  if (obj.PenStyle == 0 && obj.LineWidth == 3) return 1;
  if (obj.PenStyle == 0 && obj.LineWidth == 5) return 2;
  if (obj.PenStyle >= 1 && obj.PenStyle <= 3 && obj.LineWidth == 1) return obj.PenStyle + 2;
  return -1;
}

// A point shape or a fill pattern: the outline keeps its pen. (A point takes the pen of
// its shape.)
void ApplyKeepingPen(TRezObj& obj, int shape, int brush) {
  // Kind and width are read before ApplyStyle, because afterwards the object may hold a different
  // width.
  const int kind = LineKindOf(obj);
  const int width = obj.LineWidth;
  obj.ApplyStyle(kind, shape, obj.Color, brush);
  // Kind -1 cannot carry the width through ApplyStyle, so a dashed pen of width 3 gets it back
  // here if it was changed. The other kinds already stand for a width.
  if (kind < 0 && !obj.InheritsFrom(TGPoint::StaticClass()) && obj.LineWidth != width) {
    // The object is erased while it still has the width ApplyStyle left, then drawn with the old
    // one. Setting the width first would erase with a pen that differs from the drawn one.
    obj.EraseInOwner();
    obj.LineWidth = width;
    obj.DrawInOwner();
  }
}

void ChangePointShape(TCmdExecuter& ex, const TCommandRow&, plat::Point) {
  if (TRezObj* obj = ex.CurrentObject) ApplyKeepingPen(*obj, ex.AttributeValue, obj->BrushStyle);
  ex.InvalidatePaintBox();
}

void ChangeLineStyle(TCmdExecuter& ex, const TCommandRow&, plat::Point) {
  // Here the pen is meant to change, so the line kind goes directly to ApplyStyle, with shape,
  // colour and fill passed back unchanged.
  if (TRezObj* obj = ex.CurrentObject) obj->ApplyStyle(ex.AttributeValue, obj->Shape, obj->Color, obj->BrushStyle);
  ex.InvalidatePaintBox();
}

void ChangeFill(TCmdExecuter& ex, const TCommandRow&, plat::Point) {
  if (TRezObj* obj = ex.CurrentObject) ApplyKeepingPen(*obj, obj->Shape, ex.AttributeValue);
  ex.InvalidatePaintBox();
}

void ToggleLineWidth(TCmdExecuter& ex, const TCommandRow&, plat::Point) {
  // Width 1 becomes 3, while 3 and 5 both become 1. The pen style stays, so a dashed pen can
  // become wide, which is the case LineKindOf answers with -1.
  if (TRezObj* obj = ex.CurrentObject) obj->LineWidth = obj->LineWidth < 2 ? 3 : 1;
  ex.InvalidatePaintBox();
}

constexpr TCommandRow kObjectRows[] = {
    {.Id = TCommandId::ObjectPick, .Use = TCommandUse::ByControl, .Click = TCommandClick::Cancel},
    {.Id = TCommandId::HideOrShow, .Inputs = {Any}, .Run = HideOrShow},
    {.Id = TCommandId::RenameOrEditText, .Inputs = {Nameable}, .Run = RenameOrEditText},
    {.Id = TCommandId::Delete, .Inputs = {Any}, .Run = Delete},
    {.Id = TCommandId::ChangeColor, .Run = ChangeColor},
    {.Id = TCommandId::ChangePointShape, .Run = ChangePointShape},
    {.Id = TCommandId::ChangeLineStyle, .Run = ChangeLineStyle},
    {.Id = TCommandId::ChangeFill, .Run = ChangeFill},
    {.Id = TCommandId::ToggleLineWidth, .Run = ToggleLineWidth},
    {.Id = TCommandId::SaveAs, .Use = TCommandUse::ByControl},
};

}  // namespace

REGISTER_COMMAND_ROWS(kObjectRows)

void TCmdExecuter::RenameObject(TRezObj* obj) {
  // A name label or a filled area stands for its first parent, so the dialog renames that object.
  if (obj && (obj->IsNameLabel() || obj->FillsArea()) && obj->Parents.Count() > 0) obj = obj->Parents[0];
  // Text objects carry no name of their own.
  const bool text = obj && !obj->AcceptsInput(Nameable);
  // The target and the text test are settled before the reset, and the reset precedes the exit, so
  // a refused object also ends the command.
  ResetCommand();
  if (!obj || text) return;
  const TDialogScope dialog(*this);
  dialogs_->AskName(*obj, ScreenPos(LastPoint), "Objektnamen \xE4ndern");
}

void TCmdExecuter::ToggleVisibility(TRezObj* obj) {
  if (!obj || !Construction) return;
  if (IsCoordSystemObject(obj)) {
    TRezObj* origin = nullptr;
    // The parts of the coordinate system are looked for among the first five entries only; the
    // second bound covers a shorter list.
    for (int i = 0; i < 5 && i < Construction->Count(); ++i)
      if (Construction->Get(i)->IsClass(TGOrigin::StaticClass())) origin = Construction->Get(i);
    if (origin) {
      // The origin alone decides the new state. If it is visible and one axis is hidden,
      // everything is hidden, so the parts end up alike. Gauge points are hidden even when the
      // rest is shown.
      const bool show = !origin->IsVisible();
      for (int i = 0; i < 5 && i < Construction->Count(); ++i) {
        TRezObj* o = Construction->Get(i);
        if (o->IsClass(TGOrigin::StaticClass()) || o->IsClass(TGAxis::StaticClass()))
          o->SetVisible(show);
        else if (o->IsClass(TGaugePoint::StaticClass()))
          o->SetVisible(false);
      }
    }
  } else {
    // The label must be handled before the object's state flips. Hiding an object hides its label
    // too, but showing the object again does not bring the label back.
    if (obj->IsVisible())
      if (TRezObj* label = obj->GetNameLabel()) label->SetVisible(false);
    obj->SetVisible(!obj->IsVisible());
    // A label that has just been shown also shows its parent; hiding a label leaves the parent as
    // it is.
    if (obj->IsNameLabel() && obj->IsVisible() && obj->Parents.Count() > 0) obj->Parents[0]->SetVisible(true);
  }
  InvalidatePaintBox();
}

void TCmdExecuter::DeleteWithConfirm(TRezObj* obj) {
  if (!obj || !Construction || !Construction->IsActive(obj)) return;
  TRezObjListe& list = *Construction;
  // The coordinate system is not deleted: its origin and axes are hidden, and the coordinate
  // points become free points.
  if (IsCoordSystemObject(obj)) {
    bool yes = false;
    {
      const TDialogScope dialog(*this);
      yes = dialogs_->AskYesNo(MsgText[41]);
    }
    if (yes) {
      for (int i = 0; i < 5 && i < list.Count(); ++i) {
        TRezObj* o = list.Get(i);
        if (o->IsClass(TGOrigin::StaticClass()) || o->IsClass(TGAxis::StaticClass())) o->SetVisible(false);
      }
      std::vector<TRezObj*> fixed;
      // LastActive is an index that belongs to the range, hence "<=". The points are collected
      // first, so this loop does not run over the list while MakeFreePoint works on it.
      for (int i = 0; i <= list.LastActive() && i < list.Count(); ++i)
        if (list.Get(i)->IsClass(TGCoordPt::StaticClass())) fixed.push_back(list.Get(i));
      for (TRezObj* p : fixed) list.MakeFreePoint(p);
      DropGoneReferences();
    }
  } else {
    obj->SetMarked(true);
    bool confirmed = true;
    // The question is asked only when at least two objects carry a mark; a single marked object is
    // deleted without asking.
    if (list.CountMarked() >= 2) {
      const TDialogScope dialog(*this);
      confirmed = dialogs_->AskYesNo(MsgText[1]);
    }
    // The marks are removed whatever the answer, so a refused deletion leaves none behind.
    for (int i = 0; i < list.Count(); ++i)
      if (list.Get(i)->IsMarked()) list.Get(i)->SetMarked(false);
    if (confirmed) {
      // A line or circle fitted to a locus stands for the locus.
      if (obj->InheritsFrom(TGLine::StaticClass()) && obj->Parents.Count() > 0 && obj->Parents[0] &&
          obj->Parents[0]->AsLocus())
        obj = obj->Parents[0];
      // CurrentObject is cleared before the object goes, so it cannot be left pointing at a
      // deleted one. The locus test below sees the object after the exchange above, so a fitted
      // line takes the path of its locus.
      CurrentObject = nullptr;
      TLocus* locus = obj->AsLocus();
      if (locus && locus->RecordsTrace())
        FreeFromConstruction(obj);
      else
        list.DeleteObject(obj);
    }
  }
  InvalidatePaintBox();
}
