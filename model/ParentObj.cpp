/*
 * Supplies the defaults that animated and carrier kinds fall back on. The animation calls throw
 * until a kind overrides them, while the label anchor, the random parameter and the context menu
 * work as they stand. Two helpers bound the animation value and its step, and AdoptChildren hands
 * over another object's children by rewriting both the parent and the child lists.
 */
#include "model/ParentObj.h"

#include <cmath>

#include "base/DebugLog.h"
#include "base/Declar.h"
#include "base/Errors.h"
#include "base/Format.h"
#include "base/GlobVars.h"
#include "model/RezObjListe.h"
#include "numerics/Random.h"

REZ_ABSTRACT_CLASS_IMPL(TGParentObj, TRezObj)
REZ_REGISTER_CLASS(TGParentObj)

namespace {
[[noreturn]] void Abstract(const char* operation) {
  throw EAbstractError(FormatMsg(MsgText[28], {operation}));
}
}  // namespace

double TGParentObj::GetAniValue() const { Abstract("GetAniValue"); }
void TGParentObj::SetAniValue(double) { Abstract("SetAniValue"); }
void TGParentObj::SetAniParams(double, double, double, double) { Abstract("SetAniParams"); }

plat::Point TGParentObj::GetLabelAnchor(double, double) const {
  if (!Owner) return {10, 10};
  plat::Point p = Owner->WorldToScreen(X, Y);
  return {p.x + 10, p.y + 10};
}

void TGParentObj::ResetOLCPList(TVector3List&) {
  DebugLog("ERROR: Carrier line %s is unable to reset OLCP list.", GetName());
}

double TGParentObj::RandomParam() const { return RandomUniform(); }

bool TGParentObj::AcceptsInput(TInputType code) const {
  return code == TInputType::Nameable || code == TInputType::TextBoxAnchor || TRezObj::AcceptsInput(code);
}

void TGParentObj::BuildContextMenu(TPopupMenu& menu) {
  menu.Clear();
  auto click = [this](const TMenuItem& item) { ContextMenuClick(item); };
  menu.Add(LoadResString(64683), 112, click);  // "Verbergen"
  menu.Add(LoadResString(64684), 113, click);  // "Benennen..."
  menu.AddSeparator();
  menu.Add(LoadResString(64685), 61, click);   // "Farbe..."
}

double TGParentObj::ClampAniValue(double value) const {
  // The comparison with the maximum is false for NaN, so NaN is tested apart and becomes the
  // maximum.
  if (std::isnan(value) || value > GetAniMax()) return GetAniMax();
  if (value < GetAniMin()) return GetAniMin();
  return value;
}

void TGParentObj::ScaleAniStep(double factor) {
  double f = std::fabs(factor);
  // The limits are tested before the multiplication, so one call can pass them: 0.09 doubled gives
  // 0.18, which then grows no further.
  if (f > 1 && std::fabs(AniStep) < 0.1)
    AniStep *= f;
  else if (f < 1 && std::fabs(AniStep) > 1e-5)
    AniStep *= f;
}

void TGParentObj::AdoptChildren(TGParentObj& other) {
  if (&other == this) return;
  for (int i = 0; i < other.Children.Count(); ++i) {
    TRezObj* child = other.Children.Get(i);
    if (!child) continue;
    int at = child->Parents.IndexOf(&other);
    if (at < 0) {
      DebugLog("Fatal relation error: missing parent %s in child %s", other.GetName(), child->GetName());
      continue;
    }
    // A child must not list this object twice, so the old entry goes if it already does. Otherwise
    // the replacement keeps the index, since kinds read their parents by position.
    if (child->Parents.Contains(this))
      child->Parents.Delete(at);
    else
      child->Parents.Replace(at, this);
    Children.AddObj(child);
  }
  other.Children.Clear();
}
