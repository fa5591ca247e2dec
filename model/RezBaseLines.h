#pragma once
// Unbounded lines that do not hang on two points: the free base line (dragged parallel to
// itself; also the base of the coordinate axes), the image of a straight line under a
// transformation, and the reflected, translated, rotated and stretched lines of older
// files, which the loader later replaces by mapped lines.
#include "model/RezLine.h"

class TGBaseLine : public TGLongLine {
  REZ_CLASS(TGBaseLine)
 public:
  explicit TGBaseLine(TRezObjListe* owner) : TGLongLine(owner) {}

  double DirX = 0, DirY = 0;  // from the first to the second defining position

  // A free base line through two pixels. Descendants pass any pixels and set up their
  // geometry themselves.
  static TOwned<TGBaseLine> Create(TRezObjListe* owner, int x1, int y1, int x2, int y2, bool draw);
  void InitBaseLine(int x1, int y1, int x2, int y2, bool draw);

  // The free base line itself is always valid; descendants follow their recomputation.
  void SetValid(bool b) override;
  void Recompute() override;
  void RecomputeInDrag(const TDragStep& step) override;
  bool IsSameAs(const TRezObj&) const override { return false; }
  bool AcceptsInput(TInputType code) const override;
  int GetCursor(plat::Point pixel) const override;
  bool AllParentsFree(TObjPtrList* list) const override;
  TRezObj* PointOnByConstruction(int) const override { return nullptr; }
  // Parameters of bound points: the signed distance from the foot of the world origin.
  bool PointAtParam(double t, double& x, double& y) const override;
  bool ParamAtPoint(double x, double y, double& t) const override;
  void ConvertLegacyCoords() override;
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  void CreateFromBinary(plat::ByteReader& stream, TRezObjListe* owner) override;
  void CreateFromReader(plat::ComponentReader& reader, TRezObjListe* owner) override;
  void AfterLoad(bool fromXml) override;

 protected:
  // The foot of the world origin and the unit direction; false when undefined.
  bool CarrierFrame(TFloatPoint& foot, TFloatPoint& dir) const;
  // The equation through (X1, Y1) with (DirX, DirY).
  bool EquationFromDirection();
  // Two defining positions from the images of the source line's two positions.
  void SetFromImages(TFloatPoint q1, TFloatPoint q2);
};

class TGMappedLine : public TGBaseLine {
  REZ_CLASS(TGMappedLine)
 public:
  explicit TGMappedLine(TRezObjListe* owner) : TGBaseLine(owner) {}
  static TOwned<TGMappedLine> Create(TRezObjListe* owner, TRezObj* source, TRezObj* transformation, bool draw);

  void Recompute() override;
  bool IsSameAs(const TRezObj& other) const override;
  void CopyAppearance(const TRezObj& other) override;
  // The image of the source line's defining object i (0 or 1): a hidden mapped point,
  // or its existing twin; null when the source has no such object.
  TRezObj* GetDefiningObject(int i) override;
};

// Older kinds, replaced by mapped lines after loading. Their parents: the source line,
// then the mirror (a straight line or a point), the vector, or the centre and the angle or
// factor object.
class TGMirrorLine : public TGLongLine {
  REZ_CLASS(TGMirrorLine)
 public:
  explicit TGMirrorLine(TRezObjListe* owner) : TGLongLine(owner) {}
  void Recompute() override;
  bool IsSameAs(const TRezObj& other) const override;
};

class TGMirrorLongLine : public TGBaseLine {
  REZ_CLASS(TGMirrorLongLine)
 public:
  explicit TGMirrorLongLine(TRezObjListe* owner) : TGBaseLine(owner) {}
  void Recompute() override;
  bool IsSameAs(const TRezObj& other) const override;
};

class TGMovedLongLine : public TGBaseLine {
  REZ_CLASS(TGMovedLongLine)
 public:
  explicit TGMovedLongLine(TRezObjListe* owner) : TGBaseLine(owner) {}
  void Recompute() override;
  bool IsSameAs(const TRezObj& other) const override;
};

class TGRotatedLongLine : public TGBaseLine {
  REZ_CLASS(TGRotatedLongLine)
 public:
  explicit TGRotatedLongLine(TRezObjListe* owner) : TGBaseLine(owner) {}
  double Factor = 0;  // angle in radians of the last recomputation
  void Recompute() override;
  bool IsSameAs(const TRezObj& other) const override;
  void PushState() override;
  void PopState() override;
};

class TGStretchedLongLine : public TGBaseLine {
  REZ_CLASS(TGStretchedLongLine)
 public:
  explicit TGStretchedLongLine(TRezObjListe* owner) : TGBaseLine(owner) {}
  double Factor = 0;  // stretch factor of the last recomputation
  void Recompute() override;
  bool IsSameAs(const TRezObj& other) const override;
  void PushState() override;
  void PopState() override;
};
