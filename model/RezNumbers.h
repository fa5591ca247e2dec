#pragma once
// Number objects: boxes anchored to the screen rather than to the world. A slider holds a
// value set by dragging its knob or pressing its step buttons; a term display shows the
// value of a term over the construction.
#include <algorithm>
#include <memory>
#include <string>

#include "model/ParentObj.h"

class TTBaum;

// Number texts in the system's two forms, with the given decimal separator (the system's
// display separator when none is given; objects pass their construction's).
// General format: `digits` significant digits, trailing zeros dropped, exponent notation
// outside 0.0001 .. 10^digits ("1.2E2", "1.5E-7").
std::string FormatGeneral(double v, int digits);
std::string FormatGeneral(double v, int digits, char separator);
// Exponent format: one digit, the separator, digits - 1 further digits, "E", sign, exponent.
std::string FormatExponent(double v, int digits);
std::string FormatExponent(double v, int digits, char separator);
// A number written centred in a rectangle: the general form, or the exponent form when
// that is longer than digits + 3 characters, behind a prefix.
void DrawNumber(plat::Canvas& canvas, const plat::Rect& rect, const std::string& prefix, int digits, double v,
                char separator);

class TGNumber : public TGParentObj {
  REZ_CLASS(TGNumber)
 public:
  // No hit code yet: the first recomputation must not act on a press that never was.
  explicit TGNumber(TRezObjListe* owner) : TGParentObj(owner) { LastDistance = 1e300; }

  std::int32_t BoxWidth = 150;
  std::int32_t BoxHeight = 32;
  bool ShowName = true;
  plat::Rect TextRect;
  plat::Rect BoxRect;

  // World position := the world point of the unchanged screen pixel.
  virtual void SyncWorldPos();
  void SetShowName(bool b);

  void SetShape(std::int32_t) override {}
  // A number display stays where it is on the screen when the view is panned.
  bool KeepsPixelOnPan() const override { return true; }
  void AfterZoom() override;
  void ConvertLegacyCoords() override;
  void SetupPenBrush(const TDrawContext& dc, bool drawing) override;
  bool AcceptsInput(TInputType code) const override;
  void BuildContextMenu(TPopupMenu& menu) override;
  void SetName(const std::string& text) override;
  bool GetScreenBox(plat::Rect& box) const override {
    box = BoxRect;
    return true;
  }

 protected:
  // Reads "position" (world top-left "x", "y" and the box "width", "height").
  void ReadPosition(const plat::XmlNode& element);
  void WritePosition(plat::XmlNode& element) const;
  plat::Point ScreenPixel() const;
};

class TGNumberObj : public TGNumber {
  REZ_CLASS(TGNumberObj)
 public:
  explicit TGNumberObj(TRezObjListe* owner) : TGNumber(owner) {}
  // A new slider at a free place of the drawing area (hidden until `visible`).
  static TOwned<TGNumberObj> Create(TRezObjListe* owner, bool visible, double minValue, double value,
                                    double maxValue, int width);

  std::int32_t KnobX = 0;
  std::int32_t TrackLeft = 0, TrackRight = 0;
  std::int32_t KnobY = 0;
  double MinValue = 0, Value = 0, MaxValue = 1;
  double Quant = 0;
  plat::Rect MinButtons, MaxButtons, MinTextRect, MaxTextRect, TrackRect;

  void SetSliderValue(double x);
  void ValueToKnob();
  void SetSliderRange(double min, double value, double max, double quant);
  // The timer's auto-repeat of a held step button: false when no button is held.
  bool RepeatSliderButton();
  // A press on a step button performs its step once, at once; the timer repeats it.
  bool PressStepButton();

  std::string_view NamePrefix() const override { return "Z"; }
  bool IsSameAs(const TRezObj&) const override { return false; }
  void UpdateScreen() override;
  void Draw(const TDrawContext& dc) override;
  void Erase(const TDrawContext& dc) override;
  void SoftDelete() override;
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
  void CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) override;
  void Recompute() override;
  void RecomputeInDrag(const TDragStep& step) override;
  bool AcceptsInput(TInputType code) const override {
    return code == TInputType::Slider || TGNumber::AcceptsInput(code);
  }
  void PushState() override;
  void PopState() override;
  void BuildContextMenu(TPopupMenu& menu) override;
  double DistanceTo(double x, double y) override;
  double GetValue(int kind) const override;
  const double* ValueField(int kind) const override { return kind == 0 ? &Value : nullptr; }
  int GetCursor(plat::Point pixel) const override;
  double GetAniMin() const override { return MinValue; }
  double GetAniMax() const override { return MaxValue; }
  double GetAniValue() const override { return Value; }
  void SetAniValue(double x) override;
  bool GetCarrier(TGParentObj*& carrier) const override {
    carrier = const_cast<TGNumberObj*>(this);
    return true;
  }
  void ResetOLCPList(TVector3List& list) override;
  bool SetParam(double t) override {
    Value = t;
    return true;
  }
  void SetAniParams(double min, double value, double max, double step) override;

 private:
  // Keeps the range usable: a range read from outside with max <= min, or a box too
  // narrow for a track, would make the knob position undefined.
  void RepairRange();
  void StepRangeBound(bool up, bool maximum);
  void ApplyButton(int code);
  // The recomputation; `drag` is the mouse move of a drag step that drags this slider,
  // null otherwise.
  void RecomputeSlider(const TDragStep* drag);
  bool stepPending_ = false;
};

class TGTermObj : public TGNumber {
  REZ_CLASS(TGTermObj)
 public:
  explicit TGTermObj(TRezObjListe* owner);
  ~TGTermObj() override;
  // A new display of a term (degree mode) at a free place of the drawing area.
  static TOwned<TGTermObj> Create(TRezObjListe* owner, bool visible, bool showTerm, const std::string& comment,
                                  const std::string& termText);

  std::int32_t TextWidth = 0;
  std::string HeaderText;
  std::string Comment;
  std::unique_ptr<TTBaum> Term;
  double Value = 0;
  bool ShowTerm = true;

  // The digits of the value live in the shape field; style changes never touch them.
  // They are kept as given (the term dialog offers 2 to 8; files may hold more); the
  // number texts limit what they format.
  int GetDigits() const { return Shape; }
  void SetDigits(int n) { Shape = n; }
  void SetShowTerm(bool b);
  std::string GetTermText();
  void SetTermText(const std::string& text);
  void SetComment(const std::string& text) { Comment = text; }

  bool IsShown() const override;
  std::string_view NamePrefix() const override { return "T"; }
  bool IsSameAs(const TRezObj& other) const override;
  void UpdateScreen() override;
  void Draw(const TDrawContext& dc) override;
  void Erase(const TDrawContext& dc) override;
  void SoftDelete() override;
  void Undelete() override;
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
  void CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) override;
  void AfterLoad(bool fromXml) override;
  void Recompute() override;
  void RecomputeInDrag(const TDragStep& step) override;
  void PushState() override;
  void PopState() override;
  void BuildContextMenu(TPopupMenu& menu) override;
  double DistanceTo(double x, double y) override;
  double GetValue(int kind) const override;
  int GetCursor(plat::Point pixel) const override;
  void NamesChanged() override;
  void SyncWorldPos() override;
  void BeforeDestroy() override;

 private:
  std::string ValueText() const;
};
