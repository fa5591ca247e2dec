#pragma once
// The coordinate system: the origin (list index 0), which draws ticks, numbers, axis
// arrows and the grid; the two axes (indices 1 and 2), unbounded lines through the world
// origin; and the two unit points (indices 3 and 4), which are never drawn.
#include <cmath>
#include <string>

#include "model/RezBaseLines.h"
#include "model/RezPoint.h"

class TGOrigin : public TGPoint {
  REZ_CLASS(TGOrigin)
 public:
  explicit TGOrigin(TRezObjListe* owner) : TGPoint(owner) {}

  static TOwned<TGOrigin> Create(TRezObjListe* owner, bool visible, int cosysType);

  // Background picture data of a 2.0-2.6 file (the stored bitmap bytes), kept until a
  // picture kind converts it.
  std::string LegacyPicture;
  plat::Rect LegacyPictureRect;
  double LegacyPictureWorld[4] = {0, 0, 0, 0};
  double TickX = 1, TickY = 1;  // tick steps in world units
  std::int32_t CosysType = 0;    // |value| is the tick base in cm (0 counts as 1); 0: no grid
  std::int32_t GridMarks = 0;    // 0 crosses, 1 lines, 2 dotted lines

  bool NumbersHidden() const { return IsReversed(); }
  void SetNumbersHidden(bool hidden) { SetReversed(hidden); }
  // There are axes and both are visible.
  bool AxesShown() const;
  void SetGridPen(plat::Canvas& canvas) const;

  bool IsSameAs(const TRezObj& other) const override;
  void UpdateScreen() override;
  void SetupPenBrush(const TDrawContext& dc, bool drawing) override;
  void Draw(const TDrawContext& dc) override;
  void Erase(const TDrawContext& dc) override;
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
  void CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) override;
  void CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) override;
  void AfterLoad(bool) override {}
  void Recompute() override;
  bool AcceptsInput(TInputType code) const override;
  int GetCursor(plat::Point) const override;

  // The background picture of a 2.0-2.6 file becomes a picture object at list index 5
  // (the active range grows by one) between the stored world corners, or, when those are
  // not set, the stored pixel rectangle scaled by LegacyCoordFactor; LegacyPicture is
  // released. Nothing without a picture; one of no area, or one that cannot be read, is
  // dropped. A failure to make the object raises, and nothing is inserted then.
  void ConvertLegacyBackground();

  // One step along the series ..., 0.1, 0.2, 0.5, 1, 2, 5, 10, ...
  static void StepTickSize(bool up, double& step);
  // The tick step for a base in cm at a scale (pixels per world unit) and a screen
  // density (pixels per cm): its spacing on screen lies between 0.95 and 1.95 bases.
  static double TickStep(double base, double scale, double pixelsPerCm);

 private:
  void DrawAxesAndGrid(const TDrawContext& dc);
};

// The maker of the picture object that an older file's background picture becomes: the
// picture kind installs it when the program starts (the model cannot include the kinds
// above it); without one a background picture is dropped.
using TLegacyPictureMaker = TRezObjPtr (*)(TRezObjListe* owner, double left, double top, double right,
                                           double bottom, const plat::Bitmap& bitmap);
void SetLegacyPictureMaker(TLegacyPictureMaker maker);

class TGAxis : public TGBaseLine {
  REZ_CLASS(TGAxis)
 public:
  explicit TGAxis(TRezObjListe* owner) : TGBaseLine(owner) {}

  // The x axis when |a| < |b|, else the y axis.
  static TOwned<TGAxis> Create(TRezObjListe* owner, bool visible, double a, double b, TRezObj* origin);

  std::string AxisLabel;  // written at the axis arrow

  bool IsXAxis() const { return std::fabs(DirX) > std::fabs(DirY); }

  void SetColor(plat::Color color) override;
  bool IsSameAs(const TRezObj& other) const override;
  // An axis made by a macro keeps the recorded axis's name.
  void InitFromPrototype(const TRezObj& prototype, TMakro& macro) override { Name = prototype.Name; }
  void ConvertLegacyCoords() override;
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
  void CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) override;
  void Recompute() override;
  bool AcceptsInput(TInputType code) const override;
  TRezObj* PointOnByConstruction(int i) const override;

 private:
  // A direction of (almost) no length, or not finite, becomes the one of the axis the
  // label names.
  void DirectionFromLabelWhenNone();
};

class TGaugePoint : public TGPoint {
  REZ_CLASS(TGaugePoint)
 public:
  explicit TGaugePoint(TRezObjListe* owner) : TGPoint(owner) {}

  static TOwned<TGaugePoint> Create(TRezObjListe* owner, bool visible, TRezObj* axis);

  std::int32_t AxisKind = 1;  // 1 the x axis, 2 the y axis

  // Never shown and never picked; it stays valid, so objects built on it stay valid.
  bool IsShown() const override { return false; }
  double DistanceTo(double, double) override { return LastDistance = 1e300; }
  void SetMarked(bool b) override;
  void Draw(const TDrawContext&) override {}
  void Erase(const TDrawContext&) override {}
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  void CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) override;
  void CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) override;
  void AfterLoad(bool fromXml) override;
  void Recompute() override;
  void RecomputeInDrag(const TDragStep& step) override;
};
