/*
 * Turns numbers into short texts and implements the number boxes on the drawing: a slider with a
 * knob and step buttons, and a display that shows the value of a term. The shared base holds the
 * world position, its pixel counterpart, the erase-change-draw pattern and the position part of
 * the files. A hit test stores its result in LastDistance, and the slider's recomputation later
 * reads that code to decide between moving the knob, moving the box and stepping a bound.
 * UpdateScreen derives the pixel layout from the world position and must run after a change to
 * position, size or text, since drawing and erasing use the stored rectangles.
 */
#include "model/RezNumbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "base/Declar.h"
#include "model/DrawUtils.h"
#include "base/Errors.h"
#include "base/GlobVars.h"
#include "base/Utility.h"
#include "model/RezObjListe.h"
#include "model/XmlAttr.h"
#include "numerics/MathLib.h"
#include "model/terms/TBaum.h"
#include "numerics/Vector3.h"
#include "platform/Canvas.h"
#include "platform/ComponentReader.h"
#include "platform/Dialogs.h"
#include "platform/XmlDom.h"

REZ_ABSTRACT_CLASS_IMPL(TGNumber, TGParentObj, .PickRank = 9, .DrawPass = TDrawPass::Texts)
REZ_REGISTER_CLASS(TGNumber)
REZ_CLASS_IMPL(TGNumberObj, TGNumber)
REZ_REGISTER_CLASS(TGNumberObj)

// ---- Number texts -----------------------------------------------------------------------

namespace {

// The significant digits of |v| rounded to `digits` places, and the decimal exponent of
// the form d1.d2d3... x 10^exp.
void Decompose(double v, int digits, std::string& mantissa, int& exp) {
  char buf[64];
  // The rounding is left to printf, so a carry into a new digit already shows in the exponent:
  // 9.996 with 3 digits prints as 1.00e+01, giving mantissa "100" and exponent 1.
  std::snprintf(buf, sizeof buf, "%.*e", std::max(0, digits - 1), std::fabs(v));
  std::string s(buf);
  std::size_t e = s.find('e');
  mantissa.clear();
  for (std::size_t i = 0; i < e; ++i)
    if (s[i] != '.') mantissa += s[i];
  exp = std::atoi(s.c_str() + e + 1);
}

}  // namespace

std::string FormatGeneral(double v, int digits) { return FormatGeneral(v, digits, DisplayDecimalSeparator()); }

std::string FormatGeneral(double v, int digits, char sep) {
  // At least one digit must remain, as the code below reads m[0]; 17 significant digits are enough
  // to tell any two doubles apart.
  digits = std::clamp(digits, 1, 17);
  if (!std::isfinite(v)) return std::isnan(v) ? "NAN" : (v > 0 ? "INF" : "-INF");
  // Zero leaves early because stripping the trailing zeros and placing the point need a leading
  // digit that is not zero; negative zero also ends here and loses its sign.
  if (v == 0) return "0";
  std::string m;
  int exp = 0;
  Decompose(v, digits, m, exp);
  while (m.size() > 1 && m.back() == '0') m.pop_back();
  std::string out = v < 0 ? "-" : "";
  const int e = exp + 1;  // the value is 0.d1d2... x 10^e
  // Plain notation covers values from 0.0001 up to as many integer digits as were asked for. With
  // 3 digits, 0.000123 stays plain (e = -3), 0.0000123 becomes 1.23E-5, and 1234567 (e = 7)
  // becomes 1.23E6.
  if (e >= -3 && e <= digits) {
    if (e <= 0) {
      out += '0';
      out += sep;
      // The zeros between the point and the first significant digit: 0.00123 has e = -2, so two
      // zeros go before "123".
      out.append(static_cast<std::size_t>(-e), '0');
      out += m;
    } else {
      std::string intPart = m.substr(0, std::min<std::size_t>(m.size(), static_cast<std::size_t>(e)));
      // Gives back the integer zeros that were stripped above: 1200 with 4 digits has the mantissa
      // "12" and e = 4, so two zeros are appended.
      intPart.append(static_cast<std::size_t>(e) - intPart.size(), '0');
      out += intPart;
      if (m.size() > static_cast<std::size_t>(e)) {
        out += sep;
        out += m.substr(static_cast<std::size_t>(e));
      }
    }
    return out;
  }
  out += m[0];
  if (m.size() > 1) {
    out += sep;
    out += m.substr(1);
  }
  out += 'E';
  if (exp < 0) out += '-';
  // No plus sign and no padding here, unlike FormatExponent, which writes the sign in both cases.
  out += std::to_string(std::abs(exp));
  return out;
}

std::string FormatExponent(double v, int digits) { return FormatExponent(v, digits, DisplayDecimalSeparator()); }

std::string FormatExponent(double v, int digits, char separator) {
  digits = std::clamp(digits, 1, 17);
  if (!std::isfinite(v)) return std::isnan(v) ? "NAN" : (v > 0 ? "INF" : "-INF");
  std::string m;
  int exp = 0;
  if (v == 0) {
    // Zero has no exponent to compute; filling the mantissa with zeros gives 0.00E+0 for 3 digits.
    m.assign(static_cast<std::size_t>(digits), '0');
  } else {
    Decompose(v, digits, m, exp);
  }
  std::string out = v < 0 ? "-" : "";
  out += m[0];
  out += separator;
  out += m.substr(1);
  out += exp < 0 ? "E-" : "E+";
  out += std::to_string(std::abs(exp));
  return out;
}

void DrawNumber(plat::Canvas& canvas, const plat::Rect& rect, const std::string& prefix, int digits, double v,
                char separator) {
  // The formats take at most 17 digits; the length test uses the same count, and any
  // count a file holds stays clear of an overflow there.
  digits = std::clamp(digits, 1, 17);
  std::string t = FormatGeneral(v, digits, separator);
  // The limit leaves three characters beyond the digits for a sign, a leading zero and a
  // separator. With 3 digits, 0.0123 has 6 characters and stays, while 0.00123 has 7 and turns
  // into 1.23E-3. The prefix is added afterwards, so a long label does not force the exponent
  // form.
  if (static_cast<int>(t.size()) > digits + 3) t = FormatExponent(v, digits, separator);
  t = prefix + t;
  plat::Extent size = canvas.TextExtent(t);
  canvas.TextOut((rect.left + rect.right - size.width) / 2, (rect.top + rect.bottom - size.height) / 2, t);
}

// ---- TGNumber ---------------------------------------------------------------------------

namespace {
int Scaled(double value, double s) { return RoundClamped(value * s); }

std::string GeneralFileText(double v) {
  // Files keep 15 significant digits with "."; never the display separator.
  return FormatGeneral(v, 15, '.');
}

}  // namespace

plat::Point TGNumber::ScreenPixel() const { return {ScreenX, ScreenY}; }

// Takes the pixel position as given and derives the world position from it, the reverse of what
// UpdateScreen does. The conversion has to come first, or UpdateScreen would put the box back at
// the old world position.
void TGNumber::SyncWorldPos() {
  if (Owner) Owner->ScreenToWorld(ScreenX, ScreenY, X, Y);
  UpdateScreen();
}

void TGNumber::SetShowName(bool b) {
  if (b == ShowName) return;
  bool shown = IsShown();
  // Erase fills the stored box, so it has to run before UpdateScreen lays out a box of a different
  // size; otherwise parts of the old one would stay on screen.
  if (shown) EraseInOwner();
  ShowName = b;
  UpdateScreen();
  if (shown) DrawInOwner();
}

void TGNumber::AfterZoom() {
  // A hit code from before the zoom refers to the old layout, so it is reset to the value for "not
  // hit".
  LastDistance = 1e300;
  if (Owner) {
    // In output modes 3 and 4 the world position is kept and the pixels follow. In the others the
    // box keeps its pixel place and gets a new world position.
    if (Owner->View().OutputMode() == 3 || Owner->View().OutputMode() == 4) {
      plat::Point p = Owner->WorldToScreen(X, Y);
      ScreenX = p.x;
      ScreenY = p.y;
    } else {
      Owner->ScreenToWorld(ScreenX, ScreenY, X, Y);
    }
  }
  UpdateScreen();
}

void TGNumber::ConvertLegacyCoords() {
  if (Owner) Owner->ScreenToWorld(ScreenX, ScreenY, X, Y);
}

void TGNumber::SetupPenBrush(const TDrawContext& dc, bool drawing) {
  TGParentObj::SetupPenBrush(dc, drawing);
  plat::Canvas* canvas = &dc.Canvas;
  const double s = dc.View.OutputScale();
  canvas->pen.style = plat::PenStyle::Solid;
  // Small output scales would round the width to 0, so the pen is held at one pixel or more.
  canvas->pen.width = std::max(1, RoundClamped(s));
  canvas->brush = plat::Brush(dc.BackColor, plat::BrushStyle::Solid);
  if (Owner) canvas->font = Owner->StartFont;
  canvas->font.height = RoundClamped(-12 * s);
  // Taken from the pen as it stands after the base call; when erasing, text takes the background
  // colour.
  canvas->font.color = drawing ? canvas->pen.color : dc.BackColor;
}

bool TGNumber::AcceptsInput(TInputType code) const {
  using enum TInputType;
  return code == Draggable || code == AngleSize || code == Number || TGParentObj::AcceptsInput(code);
}

void TGNumber::BuildContextMenu(TPopupMenu& menu) {
  // The menu is emptied here, so derived classes call this method first and append their own items
  // afterwards.
  menu.Clear();
  auto click = [this](const TMenuItem& item) { ContextMenuClick(item); };
  menu.Add(LoadResString(64683), 112, click);
  menu.Add(LoadResString(64684), 113, click);
  menu.Add(LoadResString(64685), 61, click);
}

void TGNumber::SetName(const std::string& text) {
  bool shown = IsShown();
  if (shown) EraseInOwner();
  TGParentObj::SetName(text);
  // Forgets the last hit so that the Recompute below cannot take it for a mouse action on the
  // slider. Recompute also rebuilds the layout, which depends on the name.
  LastDistance = 1e300;
  Recompute();
  if (shown) DrawInOwner();
}

void TGNumber::ReadPosition(const plat::XmlNode& element) {
  plat::XmlNode pos = element.FirstChildElement("position");
  if (!pos) throw EConvertError("Element fehlt: position");
  // The world position is the one that counts in a file; the pixel position is derived from it
  // below and depends on the present view.
  X = objxml::RequiredNumber(pos, "x");
  Y = objxml::RequiredNumber(pos, "y");
  BoxWidth = std::clamp(objxml::Integer(pos, "width", BoxWidth), 1, 10000);
  BoxHeight = std::clamp(objxml::Integer(pos, "height", BoxHeight), 1, 10000);
  if (Owner) {
    plat::Point p = Owner->WorldToScreen(X, Y);
    ScreenX = p.x;
    ScreenY = p.y;
  }
}

void TGNumber::WritePosition(plat::XmlNode& element) const {
  plat::XmlNode pos = element.AppendElement("position");
  pos.SetAttribute("x", GeneralFileText(X));
  pos.SetAttribute("y", GeneralFileText(Y));
  pos.SetAttribute("width", std::to_string(BoxWidth));
  pos.SetAttribute("height", std::to_string(BoxHeight));
}

// ---- TGNumberObj ----------------------------------------------------------------------------

TOwned<TGNumberObj> TGNumberObj::Create(TRezObjListe* owner, bool visible, double minValue, double value,
                                        double maxValue, int width) {
  TOwned<TGNumberObj> n = NewRezObj<TGNumberObj>(owner, false);
  if (owner) {
    plat::Point p = owner->FindNumberPlace();
    n->ScreenX = p.x;
    n->ScreenY = p.y;
    // The free place comes in pixels, but UpdateScreen overwrites ScreenX and ScreenY from X and
    // Y, so the world position must be set before it runs.
    owner->ScreenToWorld(p.x, p.y, n->X, n->Y);
  }
  n->BoxWidth = std::max(width, 250);
  n->BoxHeight = 33;
  n->MinValue = minValue;
  n->Value = value;
  n->MaxValue = maxValue;
  n->RepairRange();
  n->Quant = DefaultNumberQuant;
  n->AniStep = DefaultAniStep;
  n->Color = plat::MakeColor(128, 128, 128);
  n->ShowName = true;
  n->UpdateScreen();
  if (visible) n->Flags |= gfVisible;
  return n;
}

// Makes the bounds finite, ordered and at least Epsilon apart, so that the knob arithmetic has a
// range to divide by. Bounds 8 and 2 are swapped to 2 and 8; bounds 5 and 5 become 5 and 6. A
// finite Value outside the range is left alone here; ValueToKnob pulls it in.
void TGNumberObj::RepairRange() {
  if (!std::isfinite(MinValue)) MinValue = 0;
  if (!std::isfinite(MaxValue)) MaxValue = MinValue + 1;
  if (MaxValue < MinValue) std::swap(MinValue, MaxValue);
  if (MaxValue - MinValue < Epsilon) MaxValue = MinValue + 1;
  if (!std::isfinite(Value)) Value = MinValue;
  // The track needs room between its ends.
  BoxWidth = std::max(BoxWidth, 40);
  // At scale 1 a width of 40 leaves a track of 27 pixels after the insets of 6 and 7 that
  // UpdateScreen takes off.
  BoxHeight = std::max(BoxHeight, 20);
}

// During a drag of this slider Value snaps to the step while Param keeps the unrounded position,
// and the knob is left to the UpdateScreen that ends RecomputeSlider. Otherwise Value is not
// rounded here, and the knob follows at once. Changes within Epsilon are ignored, knob included.
void TGNumberObj::SetSliderValue(double x) {
  if (std::fabs(x - Value) <= Epsilon) return;
  if (Owner && Owner->Drag().Dragged() == this) {
    Value = ClampAniValue(RoundToStep(x, Quant));
    Param = ClampAniValue(x);
  } else {
    Value = ClampAniValue(x);
    ValueToKnob();
  }
}

// Places the knob for Value and, if it lands off the track, moves Value to that end of the range
// through SetSliderValue. That call may come back here once more, now with a value that lies on
// the track.
void TGNumberObj::ValueToKnob() {
  if (TrackRight <= TrackLeft) {
    // No room for a track: the knob has one place.
    KnobX = TrackLeft;
    return;
  }
  const double range = MaxValue - MinValue;
  // With a range of 0 to 10 and a track of 100 pixels, a value of 2.5 puts the knob 25 pixels from
  // the left end.
  const double pos = range > 0 ? (Value - MinValue) * (TrackRight - TrackLeft) / range : 0;
  KnobX = TrackLeft + RoundClamped(pos);
  if (KnobX < TrackLeft) {
    KnobX = TrackLeft;
    SetSliderValue(MinValue);
  } else if (KnobX > TrackRight) {
    KnobX = TrackRight;
    SetSliderValue(MaxValue);
  }
}

void TGNumberObj::SetSliderRange(double min, double value, double max, double quant) {
  // The dependents are collected for the recomputation that follows; a file being read
  // has none yet.
  if (Owner && !Owner->IsLoading()) Owner->StartDrag(this);
  MinValue = min;
  MaxValue = max;
  RepairRange();
  // The test looks at the step held so far, not at the new one: a slider whose Quant is clearly
  // negative keeps it.
  if (Quant > -Epsilon) Quant = quant;
  SetSliderValue(RoundToStep(value, Quant));
  const bool shown = IsShown();
  if (shown) EraseInOwner();
  // Needed even after SetSliderValue, which returns early when the value hardly changes. A value
  // of 5 sits in the middle of 0 to 10 but at a quarter of 0 to 20, so a new range alone moves the
  // knob.
  ValueToKnob();
  if (shown) DrawInOwner();
}

void TGNumberObj::SetAniParams(double min, double value, double max, double step) {
  if (Owner && !Owner->IsLoading()) Owner->StartDrag(this);
  MinValue = min;
  MaxValue = max;
  RepairRange();
  AniStep = step;
  // A value outside the bounds passed in is dropped and the old one stays, which ValueToKnob then
  // pulls to an end if it falls off the new track. Unlike in SetSliderRange, the value is not
  // rounded to Quant.
  if (min <= value && value <= max) SetSliderValue(ClampAniValue(value));
  const bool shown = IsShown();
  if (shown) EraseInOwner();
  ValueToKnob();
  if (shown) DrawInOwner();
}

void TGNumberObj::SetAniValue(double x) {
  // An exact comparison rather than one with Epsilon, so that very small animation steps still
  // take effect.
  if (x == Value) return;
  Value = ClampAniValue(x);
  ValueToKnob();
  if (Owner) Owner->RecomputeDragList();
}

void TGNumberObj::ResetOLCPList(TVector3List& list) { list.InitParams(50, MinValue, MaxValue); }

bool TGNumberObj::PressStepButton() {
  // Codes below -1.5 are the step buttons; -1 is the middle of the box and must not count as a
  // press.
  if (LastDistance >= -1.5) return false;
  stepPending_ = true;
  Recompute();
  return true;
}

bool TGNumberObj::RepeatSliderButton() {
  if (LastDistance >= -1.5) return false;
  // Auto-repeat runs outside the usual redraw after a press, so each repetition erases, steps and
  // draws the slider itself.
  EraseInOwner();
  stepPending_ = true;
  Recompute();
  DrawImmediately();
  return true;
}

void TGNumberObj::StepRangeBound(bool up, bool maximum) {
  // Both bounds 0 give no magnitude to take a step size from: the step is then 1.
  const double sum = std::fabs(MinValue) + std::fabs(MaxValue);
  // The step is a power of ten one order below the size of the bounds: 0 and 123 add up to 123,
  // whose logarithm less 1 is about 1.09, so the step is 10.
  double step = sum > 0 && std::isfinite(sum) ? std::pow(10.0, std::floor(std::log10(sum) - 1)) : 1.0;
  if (!up) step = -step;
  // Rounding to two significant digits brings crooked bounds onto even ones: 123 plus 10 is 133,
  // which becomes 130.
  auto round2 = [](double v) { return StrToFloatDot(FormatGeneral(v, 2, '.')); };
  if (maximum) {
    const double candidate = round2(MaxValue + step);
    // The bounds may neither meet nor cross; a step that would do so is refused with a beep and
    // leaves the bound unchanged.
    if (candidate > MinValue)
      MaxValue = candidate;
    else
      plat::Beep();
  } else {
    const double candidate = round2(MinValue + step);
    if (candidate < MaxValue)
      MinValue = candidate;
    else
      plat::Beep();
  }
}

// The codes are those DistanceTo gives for the step buttons: -2 and -3 raise and lower the
// minimum, -4 and -5 the maximum.
void TGNumberObj::ApplyButton(int code) {
  switch (code) {
    case -2: StepRangeBound(true, false); break;
    case -3: StepRangeBound(false, false); break;
    case -4: StepRangeBound(true, true); break;
    case -5: StepRangeBound(false, true); break;
    default: break;
  }
}

void TGNumberObj::Recompute() { RecomputeSlider(nullptr); }

// The drag step is passed on only when this slider is the object being dragged; as a mere
// dependent it must not follow the mouse.
void TGNumberObj::RecomputeInDrag(const TDragStep& step) { RecomputeSlider(step.Dragged == this ? &step : nullptr); }

void TGNumberObj::RecomputeSlider(const TDragStep* drag) {
  SetValid(true);
  const bool dragged = drag != nullptr;
  const double code = LastDistance;
  const double scale = Owner ? Owner->View().ScaleX() : 0;
  // DistanceTo stores the knob distance in world units, so the pixel tolerance is divided by the
  // same scale. With a scale of 0 both become 0 and the comparison still works.
  const double tolerance = scale != 0 ? HitTolerance / scale : 0;
  // The hit code of the last press acts only while this slider is dragged (knob and
  // box) or when a step was asked for (press and auto-repeat); a hover alone or a
  // resize never changes the slider.
  if (code <= tolerance) {
    if (code >= 0 && dragged) {
      const int mouseX = drag->Pixel.x;
      KnobX = std::clamp(mouseX, TrackLeft, std::max(TrackLeft, TrackRight));
      const int track = TrackRight - TrackLeft;
      // Inverse of the formula in ValueToKnob: on a track from 100 to 200 with a range of 0 to 10,
      // the mouse at 125 gives 2.5. Beyond the ends the clamped knob yields the bound itself.
      const double v = track > 0 ? MinValue + (MaxValue - MinValue) * (KnobX - TrackLeft) / track : MinValue;
      // Rounded to the step as the value is set; the unrounded value stays in Param.
      SetSliderValue(v);
    } else if (code < 0 && code > -1.5 && dragged) {
      X += drag->DX;
      Y += drag->DY;
    } else if (code <= -1.5 && stepPending_) {
      ApplyButton(static_cast<int>(std::lround(code)));
    }
  }
  // Cleared whether or not a button acted, so one press makes one step and later recomputations
  // leave the bounds alone.
  stepPending_ = false;
  // Also runs ValueToKnob, which snaps a dragged knob to the rounded value and pulls Value inside
  // when a bound has just moved past it.
  UpdateScreen();
}

// BoxWidth and BoxHeight are unscaled sizes here; the scale enters only through the rectangles.
// Below lies the track strip, above it from left to right the minimum's buttons, minimum, value,
// maximum and the maximum's buttons.
void TGNumberObj::UpdateScreen() {
  const double s = Owner ? Owner->View().OutputScale() : 1.0;
  const int f = RoundClamped(s), g = RoundClamped(12 * s);
  if (Owner) {
    plat::Point p = Owner->WorldToScreen(X, Y);
    ScreenX = p.x;
    ScreenY = p.y;
  }
  BoxRect = {ScreenX, ScreenY, ScreenX + Scaled(BoxWidth, s), ScreenY + Scaled(BoxHeight, s)};
  TrackRect = {BoxRect.left, BoxRect.bottom - g - 2 * f, BoxRect.right, BoxRect.bottom};
  MinButtons = {BoxRect.left, BoxRect.top, BoxRect.left + g, TrackRect.top - f};
  MaxButtons = {BoxRect.right - g, BoxRect.top, BoxRect.right, TrackRect.top - f};
  // Each bound gets 27 percent of the space between the button columns. For a box 250 wide at
  // scale 1 starting at 0, that is 226 * 27 / 100 = 61, so the minimum spans 13 to 73, the value
  // 74 to 176 and the maximum 177 to 237.
  const int w = (MaxButtons.left - MinButtons.right) * 27 / 100;
  MinTextRect = {MinButtons.right + f, BoxRect.top, MinButtons.right + w, TrackRect.top - f};
  MaxTextRect = {MaxButtons.left - w, BoxRect.top, MaxButtons.left - f, TrackRect.top - f};
  TextRect = {MinTextRect.right + f, BoxRect.top, MaxTextRect.left - f, TrackRect.top - f};
  KnobY = (TrackRect.top + TrackRect.bottom) / 2;
  TrackLeft = TrackRect.left + 6;
  TrackRight = TrackRect.right - 7;
  SetInWindow(true);
  // Has to come last, as it needs the new track ends; it may also change Value.
  ValueToKnob();
}

namespace {
void DrawStepButtons(plat::Canvas& c, const plat::Rect& r, int a) {
  const int mx = (r.left + r.right) / 2, my = (r.top + r.bottom) / 2;
  const plat::Point up[] = {{r.left + a + 1, my - a}, {r.right - a - 2, my - a}, {mx, r.top + a + 1}};
  const plat::Point down[] = {{r.left + a + 1, my + a}, {r.right - a - 2, my + a}, {mx, r.bottom - a - 2}};
  c.Polygon(up);
  c.Polygon(down);
}
}  // namespace

void TGNumberObj::Draw(const TDrawContext& dc) {
  if (!IsShown()) return;
  plat::Canvas* c = &dc.Canvas;
  SetupPenBrush(dc, true);
  const double s = dc.View.OutputScale();
  std::string label;
  // Short names get room around the equals sign, longer ones save the space: "a = " but "abc=".
  if (ShowName) label = Name.size() < 3 ? Name + " = " : Name + "=";
  c->Rectangle(TrackRect);
  c->Rectangle(MinButtons.left, MinButtons.top, MinTextRect.right, MinTextRect.bottom);
  c->Rectangle(TextRect);
  c->Rectangle(MaxTextRect.left, MaxTextRect.top, MaxButtons.right, MaxButtons.bottom);
  c->MoveTo(TrackLeft, KnobY);
  c->LineTo(TrackRight, KnobY);
  const char sep = DecimalSeparatorOf(Owner);
  DrawNumber(*c, MinTextRect, "", 3, MinValue, sep);
  DrawNumber(*c, MaxTextRect, "", 3, MaxValue, sep);
  c->font.color = DarkenColor(c->pen.color, 0.5);
  DrawNumber(*c, TextRect, label, 3, Value, sep);
  // The fill changes only now, because the frames above need the background brush that
  // SetupPenBrush set.
  c->brush = plat::Brush(LightenColor(c->pen.color, 0.5), plat::BrushStyle::Solid);
  const int a = RoundClamped(s);
  DrawStepButtons(*c, MinButtons, a);
  DrawStepButtons(*c, MaxButtons, a);
  // The pen is darkened for the knob's outline, so its colour is kept for the fill.
  const plat::Color own = c->pen.color;
  c->pen.color = DarkenColor(own, 0.5);
  c->brush = plat::Brush(own, plat::BrushStyle::Solid);
  const int r = RoundClamped(4 * s);
  c->Ellipse(KnobX - r + 1, KnobY - r + 1, KnobX + r, KnobY + r);
}

void TGNumberObj::Erase(const TDrawContext& dc) {
  if (!IsShown()) return;
  SetupPenBrush(dc, false);
  dc.Canvas.FillRect(BoxRect);
}

void TGNumberObj::SoftDelete() {
  // An animation must not go on driving a slider that has been deleted, so it loses its source
  // first.
  if (Owner && Owner->Animation().Source() == this) Owner->SetAniSource(nullptr);
  TGNumber::SoftDelete();
}

void TGNumberObj::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGNumber::CreateFromXml(owner, element);
  ShowName = objxml::IsTrue(element, "show_name");
  ReadPosition(element);
  plat::XmlNode value = element.FirstChildElement("value");
  if (!value) throw EConvertError("Element fehlt: value");
  const double min = objxml::RequiredNumber(value, "min");
  const double actual = objxml::RequiredNumber(value, "actual");
  const double max = objxml::RequiredNumber(value, "max");
  const double quant = objxml::Number(value, "quant", 0);
  AniStep = objxml::Number(value, "ani_step", 0);
  // A step of 0 passes the test in SetSliderRange, so the step read from the file is taken over.
  Quant = 0;
  RepairRange();
  // Computes the track ends, which SetSliderRange needs to place the knob.
  UpdateScreen();
  SetSliderRange(min, actual, max, quant);
}

plat::XmlNode TGNumberObj::WriteXml(plat::XmlDocument& document) {
  plat::XmlNode e = TGNumber::WriteXml(document);
  if (!e) return e;
  e.SetAttribute("show_name", objxml::BoolText(ShowName));
  WritePosition(e);
  plat::XmlNode v = e.AppendElement("value");
  v.SetAttribute("min", GeneralFileText(MinValue));
  v.SetAttribute("actual", GeneralFileText(Value));
  v.SetAttribute("max", GeneralFileText(MaxValue));
  v.SetAttribute("quant", GeneralFileText(Quant));
  v.SetAttribute("ani_step", GeneralFileText(AniStep));
  return e;
}

// The order of the reads is the stream format and must not change.
void TGNumberObj::CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) {
  TGNumber::CreateFromReader(reader, owner);
  ScreenX = reader.ReadInteger();
  ScreenY = reader.ReadInteger();
  if (Owner) Owner->ScreenToWorld(ScreenX, ScreenY, X, Y);
  // Reads a string and a number that older streams may lack. If that fails, the stream goes back
  // to where the attempt began, so the next field is read from the right place, and the fallback
  // is used.
  auto optionalPair = [&](double& target, double fallback) {
    std::size_t at = reader.Stream().Position();
    try {
      reader.ReadString();
      target = reader.ReadFloat();
    } catch (const plat::StreamError&) {
      reader.Stream().Seek(at);
      target = fallback;
    }
  };
  optionalPair(AniStep, DefaultAniStep);
  BoxWidth = reader.ReadInteger();
  BoxHeight = reader.ReadInteger();
  Value = reader.ReadFloat();
  MinValue = reader.ReadFloat();
  MaxValue = reader.ReadFloat();
  optionalPair(Quant, DefaultNumberQuant);
  ShowName = reader.ReadBoolean();
  LastDistance = 1e300;
  // The value goes through the range as when a saved file is read (rounded to the step),
  // so that the saved construction reads back as the one loaded.
  RepairRange();
  // Put aside because UpdateScreen already runs ValueToKnob, which could pull Value to an end of
  // the range before it is set properly.
  const double value = Value;
  Value = 0;
  UpdateScreen();
  SetSliderRange(MinValue, value, MaxValue, Quant);
}

void TGNumberObj::PushState() {
  TGNumber::PushState();
  StateStack.PushFields(std::tie(Value));
}

// Restores in the reverse order of PushState: the own fields were pushed last and so come off
// first.
void TGNumberObj::PopState() {
  StateStack.PopFields(std::tie(Value));
  TGNumber::PopState();
}

void TGNumberObj::BuildContextMenu(TPopupMenu& menu) {
  TGNumber::BuildContextMenu(menu);
  menu.AddSeparator();
  menu.Add(LoadResString(63001), 73,
           [this](const TMenuItem& item) { ContextMenuClick(item); });
}

// Returns and remembers what the point hits: 1e300 for nothing, 0 or more for the world distance
// to the knob, -1 for the texts, -2 to -5 for the step buttons. RecomputeSlider and the button
// methods act on the stored code, so a change to these numbers must be made there too.
double TGNumberObj::DistanceTo(double x, double y) {
  if (!Owner) return LastDistance = 1e300;
  const plat::Point p = Owner->WorldToScreen(x, y);
  auto in = [&](const plat::Rect& r) { return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom; };
  if (!in(BoxRect)) return LastDistance = 1e300;
  if (in(TrackRect)) {
    const double d = std::hypot(p.x - KnobX, p.y - KnobY);
    const double scale = Owner->View().ScaleX();
    return LastDistance = scale != 0 ? d / scale : 0;
  }
  if (in({MinTextRect.left, MinTextRect.top, MaxTextRect.right, MaxTextRect.bottom})) return LastDistance = -1;
  // In a box 33 high at scale 1 the button column is 18 pixels high, so 9 parts the upper triangle
  // from the lower.
  if (in(MinButtons)) return LastDistance = p.y < MinButtons.top + 9 ? -2 : -3;
  return LastDistance = p.y < MaxButtons.top + 9 ? -4 : -5;
}

double TGNumberObj::GetValue(int kind) const {
  switch (kind) {
    case 0: return Value;
    case 6: return MinValue;
    case 7: return MaxValue;
    case 8: return Quant;
    // Kind 9 reads the value as degrees and returns radians: 180 becomes pi.
    case 9: return Value * PiDiv180;
    default: return TGNumber::GetValue(kind);
  }
}

int TGNumberObj::GetCursor(plat::Point pixel) const {
  const plat::Rect upper{MinTextRect.left, MinTextRect.top, MaxTextRect.right, MaxTextRect.bottom};
  if (upper.Contains(pixel)) return HandCursor;
  if (std::hypot(pixel.x - KnobX, pixel.y - KnobY) < HitTolerance) return DragCursor;
  return -2;
}

// ---- TGTermObj ------------------------------------------------------------------------------

REZ_CLASS_IMPL(TGTermObj, TGNumber)
REZ_REGISTER_CLASS(TGTermObj)

TGTermObj::TGTermObj(TRezObjListe* owner) : TGNumber(owner), Term(std::make_unique<TTBaum>(owner, 0)) {}

// Defined here because destroying the owned Term needs the complete type TTBaum.
TGTermObj::~TGTermObj() = default;

void TGTermObj::BeforeDestroy() {
  // The term's links to other objects must go while Term still exists to name them.
  if (Term) Term->RemoveParentsFrom(this);
  TGNumber::BeforeDestroy();
}

TOwned<TGTermObj> TGTermObj::Create(TRezObjListe* owner, bool visible, bool showTerm, const std::string& comment,
                                    const std::string& termText) {
  TOwned<TGTermObj> t = NewRezObj<TGTermObj>(owner, false);
  if (owner) {
    plat::Point p = owner->FindNumberPlace();
    t->ScreenX = p.x;
    t->ScreenY = p.y;
    owner->ScreenToWorld(p.x, p.y, t->X, t->Y);
  }
  t->BoxWidth = 150;
  t->BoxHeight = 32;
  t->SetDigits(DefaultTermDigits);
  t->ShowTerm = showTerm;
  t->Comment = comment;
  // Parses the term and lays out the box, so digits, ShowTerm and Comment have to be set before.
  t->SetTermText(termText);
  if (visible) t->Flags |= gfVisible;
  return t;
}

bool TGTermObj::IsShown() const {
  // A display stays on screen while its term is invalid (it shows the invalid text), but
  // not from the undo range and not when its groups are hidden.
  if (!(Flags & (gfVisible | gfGhost))) return false;
  if (Owner) return Owner->IsActive(this) && Owner->ShowsGroups(Groups);
  return true;
}

bool TGTermObj::IsSameAs(const TRezObj& other) const {
  auto* o = dynamic_cast<const TGTermObj*>(&other);
  // A constant term never counts as equal, so several displays of the same plain number can exist
  // side by side.
  return o && Term && o->Term && !Term->IsConstant() && Term->IsSameTerm(*o->Term);
}

void TGTermObj::SetShowTerm(bool b) {
  if (b == ShowTerm) return;
  const bool shown = IsShown();
  if (shown) EraseInOwner();
  ShowTerm = b;
  UpdateScreen();
  if (shown) DrawInOwner();
}

std::string TGTermObj::GetTermText() {
  Term->UpdateText(false);
  return Term->Text;
}

void TGTermObj::SetTermText(const std::string& text) {
  EraseInOwner();
  // Must precede parsing: the links to remove are those of the old term, which ParseTerm replaces.
  Term->RemoveParentsFrom(this);
  Term->ParseTerm(text);
  // After a syntax error there is no usable term to take parents from, so the display stays
  // without links.
  if (Term->Status > TTBaum::stSyntaxError) Term->AddParentsTo(this);
  Recompute();
  DrawInOwner();
}

// UpdateScreen measures this text to size the box. With 3 digits, 0.005 gives 5.00E-3 and 1234
// gives 1.23E3.
std::string TGTermObj::ValueText() const {
  if (!IsValid()) return MsgText[10];
  if (std::fabs(Value) <= Epsilon) return " 0 ";
  const char sep = DecimalSeparatorOf(Owner);
  if (std::fabs(Value) < 0.01) return FormatExponent(Value, GetDigits(), sep);
  return FormatGeneral(Value, GetDigits(), sep);
}

// Unlike the slider, this class rebuilds BoxWidth and BoxHeight in scaled pixels on every call,
// starting from a minimum and growing to fit the texts.
void TGTermObj::UpdateScreen() {
  const double s = Owner ? Owner->View().OutputScale() : 1.0;
  if (Owner) {
    plat::Point p = Owner->WorldToScreen(X, Y);
    ScreenX = p.x;
    ScreenY = p.y;
  }
  const bool header = ShowName || ShowTerm || !Comment.empty();
  HeaderText.clear();
  if (header) {
    BoxWidth = RoundClamped(150 * s);
    BoxHeight = RoundClamped(32 * s);
    if (ShowName) HeaderText = Name;
    if (ShowTerm) {
      Term->UpdateText(false);
      HeaderText += HeaderText.empty() ? Term->Text : " = " + Term->Text;
    }
    // A name T1, a term a+b and a comment sum give "T1 = a+b  {sum}"; a comment alone appears
    // without braces.
    if (!Comment.empty()) HeaderText += HeaderText.empty() ? Comment : "  {" + Comment + "}";
  } else {
    BoxWidth = RoundClamped(75 * s);
    BoxHeight = RoundClamped(16 * s);
  }
  // Text sizes come from the canvas; without one (a construction that draws nothing) the
  // box keeps its minimum size.
  if (Owner && Owner->View().Canvas()) {
    plat::Canvas& c = *Owner->View().Canvas();
    const plat::Font saved = c.font;
    c.font = Owner->StartFont;
    c.font.height = RoundClamped(-12 * s);
    const std::string value = ValueText();
    TextWidth = std::max(c.TextWidth(HeaderText), c.TextWidth(value));
    // Leaves 5 pixels on either side: a text of 170 pixels widens a box of 150 to 180.
    if (BoxWidth - 10 < TextWidth) BoxWidth = TextWidth + 10;
    // With a header the box holds two lines. "My" stands in for an empty text, having both a tall
    // letter and a descender.
    const int needed = header ? 2 * c.TextHeight(HeaderText.empty() ? "My" : HeaderText) + 5 : c.TextHeight("My") + 5;
    BoxHeight = std::max(BoxHeight, needed);
    // The canvas is shared with other drawing, so its font is put back after measuring.
    c.font = saved;
  }
  BoxRect = {ScreenX, ScreenY, ScreenX + BoxWidth, ScreenY + BoxHeight};
  // With a header the value goes into the lower half; without one it has the whole box.
  TextRect = header ? plat::Rect{ScreenX, ScreenY + BoxHeight / 2 + 2, BoxRect.right, BoxRect.bottom} : BoxRect;
  SetInWindow(true);
}

void TGTermObj::Draw(const TDrawContext& dc) {
  if (!IsShown()) return;
  plat::Canvas* c = &dc.Canvas;
  SetupPenBrush(dc, true);
  const double s = dc.View.OutputScale();
  c->Rectangle(BoxRect);
  if (!HeaderText.empty()) c->TextOut(BoxRect.left + (BoxWidth - TextWidth) / 2, BoxRect.top + RoundClamped(s), HeaderText);
  if (IsValid()) {
    DrawNumber(*c, TextRect, "", GetDigits(), Value, DecimalSeparatorOf(Owner));
  } else {
    const std::string& t = MsgText[10];
    plat::Extent e = c->TextExtent(t);
    c->TextOut((TextRect.left + TextRect.right - e.width) / 2, (TextRect.top + TextRect.bottom - e.height) / 2, t);
  }
}

void TGTermObj::Erase(const TDrawContext& dc) {
  if (!IsShown()) return;
  SetupPenBrush(dc, false);
  dc.Canvas.FillRect(BoxRect);
}

void TGTermObj::SoftDelete() {
  Term->RemoveParentsFrom(this);
  TGNumber::SoftDelete();
}

void TGTermObj::Undelete() {
  Term->AddParentsTo(this);
  TGNumber::Undelete();
  // The objects in the term may have changed while this display was unlinked, so its value is
  // computed afresh.
  Recompute();
}

void TGTermObj::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGNumber::CreateFromXml(owner, element);
  Term = std::make_unique<TTBaum>(owner, 0);
  ShowName = objxml::IsTrue(element, "show_name", true);
  ShowTerm = objxml::IsTrue(element, "show_term", true);
  ReadPosition(element);
  plat::XmlNode value = element.FirstChildElement("value");
  if (!value) throw EConvertError("Element fehlt: value");
  Comment = value.AttributeOr("comment");
  // Only the text is stored; AfterLoad parses it, since the term may name objects that have not
  // been read yet.
  Term->Text = XmlUnescape(value.AttributeOr("term"));
  // The digits stand in the shape attribute, which the shape setter of number objects
  // ignores.
  Shape = 0;
  if (plat::XmlNode appearance = element.FirstChildElement("appearance"))
    Shape = objxml::Decimal(appearance, "shape", 0);
  // A shape of 4 means 4 digits; 0 and 1 stand for no stored count and give the default.
  SetDigits(Shape < 2 ? DefaultTermDigits : Shape);
}

plat::XmlNode TGTermObj::WriteXml(plat::XmlDocument& document) {
  plat::XmlNode e = TGNumber::WriteXml(document);
  if (!e) return e;
  e.SetAttribute("show_name", objxml::BoolText(ShowName));
  e.SetAttribute("show_term", objxml::BoolText(ShowTerm));
  WritePosition(e);
  plat::XmlNode v = e.AppendElement("value");
  // Brings the text up to date with the present names before it is saved.
  Term->UpdateText(false);
  v.SetAttribute("term", XmlEscape(Term->Text));
  if (!Comment.empty()) v.SetAttribute("comment", Comment);
  return e;
}

void TGTermObj::CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) {
  TGNumber::CreateFromReader(reader, owner);
  ScreenX = reader.ReadInteger();
  ScreenY = reader.ReadInteger();
  if (Owner) Owner->ScreenToWorld(ScreenX, ScreenY, X, Y);
  std::size_t at = reader.Stream().Position();
  try {
    Comment = reader.ReadString();
    HeaderText = reader.ReadString();
  } catch (const plat::StreamError&) {
    // The two strings belong together: if either fails, both are dropped and reading resumes
    // before the first.
    reader.Stream().Seek(at);
    Comment.clear();
    HeaderText.clear();
  }
  BoxWidth = reader.ReadInteger();
  BoxHeight = reader.ReadInteger();
  BoxRect = {ScreenX, ScreenY, ScreenX + BoxWidth, ScreenY + BoxHeight};
  at = reader.Stream().Position();
  int h = 0;
  try {
    h = reader.ReadInteger();
  } catch (const plat::StreamError&) {
    reader.Stream().Seek(at);
  }
  // A number that could not be read leaves h at 0, so the term is shown by default.
  ShowTerm = h == 0;
  ShowName = reader.ReadBoolean();
  Term = TTBaum::CreateFromReader(owner, reader);
  // Other methods use Term without a null test, so an empty one takes its place.
  if (!Term) Term = std::make_unique<TTBaum>(owner, 0);
  LastDistance = 1e300;
  if (Shape < 2) SetDigits(DefaultTermDigits);
  SetDigits(Shape);
}

void TGTermObj::AfterLoad(bool fromXml) {
  TGNumber::AfterLoad(fromXml);
  // The XML route leaves only the text behind, so the tree is built here; a term that already has
  // its tree is not parsed again.
  if (!Term->Root) Term->ParseTerm(Term->Text);
  // Links that came with the file are kept; adding them again would enter the parents twice.
  if (Parents.IsEmpty()) Term->AddParentsTo(this);
}

void TGTermObj::RecomputeInDrag(const TDragStep& step) {
  // Dragged, the display moves with the mouse and keeps its value.
  if (IsShown() && step.Dragged == this) {
    X += step.DX;
    Y += step.DY;
    UpdateScreen();
    return;
  }
  Recompute();
}

void TGTermObj::Recompute() {
  double v = 0;
  // A result that is infinite or not a number counts as invalid too, and Value is then 0 so that
  // no such number reaches the objects that read it.
  const bool ok = Term->Evaluate(0, v) && std::isfinite(v);
  Value = ok ? v : 0;
  SetValid(ok);
  // Comes after SetValid, because the width is measured from ValueText, which depends on validity.
  UpdateScreen();
}

namespace {
// The term display's state after the base items, in push order.
auto TermStateFields(TGTermObj& t) { return std::tie(t.Value, t.ShowTerm, t.Term->Status); }
}  // namespace

void TGTermObj::PushState() {
  TGNumber::PushState();
  StateStack.PushFields(TermStateFields(*this));
}

// Both directions use the one field list of TermStateFields, so the order of saving and restoring
// cannot drift apart.
void TGTermObj::PopState() {
  StateStack.PopFields(TermStateFields(*this));
  TGNumber::PopState();
}

void TGTermObj::BuildContextMenu(TPopupMenu& menu) {
  TGNumber::BuildContextMenu(menu);
  menu.AddSeparator();
  menu.Add(LoadResString(63002), 74, [this](const TMenuItem& item) { ContextMenuClick(item); });
}

// The display has no parts to tell apart: a hit anywhere in the box is -1, the code for moving it.
double TGTermObj::DistanceTo(double x, double y) {
  if (!Owner) return LastDistance = 1e300;
  return LastDistance = BoxRect.Contains(Owner->WorldToScreen(x, y)) ? -1 : 1e300;
}

double TGTermObj::GetValue(int kind) const {
  if (kind == 0) return Value;
  if (kind == 9) return Value * PiDiv180;
  return TGNumber::GetValue(kind);
}

int TGTermObj::GetCursor(plat::Point) const {
  const double scale = Owner ? Owner->View().ScaleX() : 0;
  const double tolerance = scale != 0 ? HitTolerance / scale : 0;
  // Ignores the pixel passed in and relies on the last DistanceTo call, which must have run for
  // the same mouse position.
  return LastDistance <= tolerance ? HandCursor : -2;
}

void TGTermObj::NamesChanged() {
  Term->UpdateText(false);
  Recompute();
  // New names can change the width of the box, so the drawing is renewed as a whole instead of
  // this box alone.
  if (IsShown() && Owner) Owner->Redraw(Owner->LastActive(), true);
}

void TGTermObj::SyncWorldPos() {
  Term->UpdateText(false);
  double v = 0;
  const bool ok = Term->Evaluate(0, v) && std::isfinite(v);
  Value = ok ? v : 0;
  SetValid(ok);
  // Runs last, since it calls UpdateScreen, which measures the value and term text refreshed
  // above.
  TGNumber::SyncWorldPos();
}
