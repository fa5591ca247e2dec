#pragma once
// Measurements on the drawing: texts that show a measured value with its unit and hang
// on what they measure. TGDistLine shows the distance between two points, straight lines
// or circles together with the measured segment; TGAngleWidth the width of an angle mark
// in degrees; TGAreaSize the area of what has one (its value of kind 5). Only the label
// reacts to the mouse, and dragging it moves it against what it hangs from: a distance
// label keeps its offset in pixels from the segment's midpoint, an angle or area label
// its offset in world units from its anchor.
#include <cstdint>
#include <string>
#include <vector>

#include "objects/RezText.h"

class TGDistLine : public TGTextObj {
  REZ_CLASS(TGDistLine)
 public:
  explicit TGDistLine(TRezObjListe* owner) : TGTextObj(owner) {}

  // What a measured object is (files store these numbers).
  enum : std::int32_t { kEndOther = 0, kEndPoint = 29, kEndLine = 39, kEndCircle = 49 };
  static std::int32_t EndKindOf(const TRezObj* obj);

  // The distance of a and b (points, straight lines, circles), the one that picks first
  // as parent 0: linked, computed and drawn. Null objects leave it without parents.
  static TOwned<TGDistLine> Create(TRezObjListe* owner, bool visible, TRezObj* a, TRezObj* b);

  // Screen midpoint of the measured segment and centre of the label.
  double MidX = 0, MidY = 0;
  double LabelX = 0, LabelY = 0;
  // Where the measured segment enters and leaves the label box (screen).
  double Cut1X = 0, Cut1Y = 0, Cut2X = 0, Cut2Y = 0;
  std::string LabelText;
  bool HasCut1 = false, HasCut2 = false;
  // World units; radians for angles, area units for areas.
  double MeasuredValue = 0;
  // World end points of the measured segment; for angles and areas (X1, Y1) is the
  // label centre.
  double X1 = 0, Y1 = 0, X2 = 0, Y2 = 0;
  // The label's offset: pixels from the midpoint for distances, world units from the
  // anchor for angles and areas (apart from the text's own offsets OffsetX, OffsetY).
  double DX = 0, DY = 0;
  // Screen pixels of the end points; angles and areas use only the first, as the label
  // centre.
  std::int32_t End1X = 0, End1Y = 0, End2X = 0, End2Y = 0;
  std::int32_t EndKind1 = kEndOther, EndKind2 = kEndOther;

  // ---- Object base ----
  void InitWithParents(const std::vector<TRezObj*>& parents) override;
  void SetColor(plat::Color color) override { Color = color; }
  using TRezObj::GetName;
  void GetName(std::string& text) const override;
  void SetMarked(bool b) override;
  void UpdateScreen() override;
  void SetupPenBrush(const TDrawContext& dc, bool drawing) override;
  void Draw(const TDrawContext& dc) override;
  void Erase(const TDrawContext& dc) override;
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
  void CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) override;
  void CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) override;
  void AfterLoad(bool fromXml) override;
  void Recompute() override;
  void RecomputeInDrag(const TDragStep& step) override;
  bool AcceptsInput(TInputType code) const override {
    return code == TInputType::Number || TGTextObj::AcceptsInput(code);
  }
  void PushState() override;
  void PopState() override;
  void BuildContextMenu(TPopupMenu& menu) override;
  double GetValue(int kind) const override;

  // ---- Label dragging ----
  void TrackTextDrag(plat::Point mouse) override;
  void StartTextDrag(int x, int y) override;
  void EndTextDrag() override;

 protected:
  // Colour 0, dotted, width 1, the grab offsets 0 (the part of creation that all three
  // kinds share).
  void InitMeasureLook();
  // LabelText with the construction's decimals, separator and unit.
  virtual std::string ValueText() const;
  // The label box centred on the pixel, sized to LabelText in the start font at the
  // output scale.
  void PlaceLabelBox(double cx, double cy);
  // Whether the world segment comes within twice the view circle.
  bool SegmentNearView() const;
  // The measured segment from the parents by their end kinds; false when it is undefined.
  bool MeasuredSegment();
  // The lines of the measurement, in the pen set up (drawing or erasing).
  void DrawLines(const TDrawContext& dc, int style);
  // The label's text and, with FrameMeasureTexts, its frame.
  void DrawLabel(const TDrawContext& dc);
};

class TGAngleWidth : public TGDistLine {
  REZ_CLASS(TGAngleWidth)
 public:
  explicit TGAngleWidth(TRezObjListe* owner) : TGDistLine(owner) {}

  // The width of `angle`: linked, computed and drawn.
  static TOwned<TGAngleWidth> Create(TRezObjListe* owner, bool visible, TRezObj* angle);

  void InitWithParents(const std::vector<TRezObj*>& parents) override;
  using TRezObj::GetName;
  void GetName(std::string& text) const override;
  void InsertNameInto(TFormatEdit& editor) const override;
  void UpdateScreen() override;
  void Draw(const TDrawContext& dc) override;
  void Erase(const TDrawContext& dc) override;
  void AfterLoad(bool fromXml) override;
  void Recompute() override;
  bool AcceptsInput(TInputType code) const override {
    return code == TInputType::AngleSize || TGDistLine::AcceptsInput(code);
  }
  double GetValue(int kind) const override;

  void TrackTextDrag(plat::Point mouse) override;
  void StartTextDrag(int x, int y) override;

 protected:
  std::string ValueText() const override;
  // The value and the anchor (X, Y) from the parent; false when it gives none.
  virtual bool MeasureParent();
  // The anchor pixel, the label centre End1 and the box around it.
  void PlaceAtAnchor();
  // The text, the frame and the connector from the anchor, in the pen set up.
  void Paint(const TDrawContext& dc, bool drawing);
};

class TGAreaSize : public TGAngleWidth {
  REZ_CLASS(TGAreaSize)
 public:
  explicit TGAreaSize(TRezObjListe* owner) : TGAngleWidth(owner) {}

  // The area of `area`: linked, computed and drawn.
  static TOwned<TGAreaSize> Create(TRezObjListe* owner, bool visible, TRezObj* area);

  using TRezObj::GetName;
  void GetName(std::string& text) const override;
  void InsertNameInto(TFormatEdit& editor) const override;

 protected:
  std::string ValueText() const override;
  bool MeasureParent() override;
};
