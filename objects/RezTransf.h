#pragma once
// The transformation kinds: similarities (reflections in a line or a point, translations,
// rotations, central dilations) and affine maps, both held as a 2x3 matrix, and the
// inversion in a circle. Each is an invisible member of the construction whose mapping
// follows its parents; mapped objects ask it for their images. Also the search for an
// existing transformation and the conversion of the older mapped kinds.
#include <array>
#include <memory>
#include <string>
#include <vector>

#include "model/RezTransformation.h"
#include "numerics/MathLib.h"
#include "numerics/Vector3.h"

class TTBaum;

// The map x' = a11 x + a21 y + a31, y' = a12 x + a22 y + a32, its entries stored in the
// order a11, a12, a21, a22, a31, a32 (row r, column c at 2r + c).
class TGMatrixMap : public TGTransformation {
  REZ_CLASS(TGMatrixMap)
 public:
  explicit TGMatrixMap(TRezObjListe* owner) : TGTransformation(owner) {}

  std::array<double, 6> Matrix{1, 0, 0, 1, 0, 0};
  // a11 a22 - a12 a21, kept in step with Matrix.
  double Det = 1;

  void SetIdentity();
  void UpdateDet() { Det = Matrix[0] * Matrix[3] - Matrix[1] * Matrix[2]; }
  // The linear part only.
  void MapDirection(double x, double y, double& mx, double& my) const;

  bool ReversesOrientation() const override { return Det < 0; }
  bool MapPoint(double x, double y, double& mx, double& my) const override;
  bool MapPointInverse(double x, double y, double& mx, double& my) const override;
  bool MapLine(const TVector3& line, TVector3& result) const override;
  // A line (State 0) maps as a line; circles are no circles under a general affine map.
  bool MapCircle(const TVector3& circle, TVector3& result) const override;
  bool MapConic(const TConicCoefficients& conic, TConicCoefficients& result) const override;

  // "map_type" (decimal integer); missing or malformed makes the element unreadable.
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
  void AfterLoad(bool fromXml) override;
  void PushState() override;
  void PopState() override;

 protected:
  // The common start of a recomputation: valid exactly when every parent is there and
  // valid.
  bool ParentsValid();
};

class TGSimiliarity : public TGMatrixMap {
  REZ_CLASS(TGSimiliarity)
 public:
  explicit TGSimiliarity(TRezObjListe* owner) : TGMatrixMap(owner) {}

  // A hidden similarity of the map type from its defining objects (`second` may be null),
  // computed at once.
  static TOwned<TGSimiliarity> Create(TRezObjListe* owner, int mapType, TRezObj* first, TRezObj* second);

  bool ReversesOrientation() const override { return MapType == 1; }
  // Centre mapped, radius kept (times |factor| for a dilation); a line maps as a line.
  bool MapCircle(const TVector3& circle, TVector3& result) const override;
  // A rotation by an angle below zero (its arc from a point to its image runs clockwise).
  bool IsNegativeRotation() const;

  void Recompute() override;
  void GetDescription(std::string& text) const override;
};

class TGAffinMapping : public TGMatrixMap {
  REZ_CLASS(TGAffinMapping)
 public:
  explicit TGAffinMapping(TRezObjListe* owner);
  ~TGAffinMapping() override;

  // The two fixed lines of the map with two fixed lines.
  TVector3 FixLine1, FixLine2;
  // The entry texts read from a file and the terms made of them (the map by six terms),
  // in the order of Matrix.
  std::array<std::string, 6> EntryTexts;
  std::array<std::unique_ptr<TTBaum>, 6> EntryTerms;

  // A map of the family 10 to 13 is given the type its geometry shows; the construction's
  // window is told when the type changed.
  void ClassifyAffinity(TFloatPoint a1, TFloatPoint a2, TFloatPoint p, TFloatPoint q);
  // The map carrying the three points src onto dst; false (matrix unchanged) unless it is
  // unique.
  bool FitAffineFromPointPairs(const std::array<TFloatPoint, 3>& src, const std::array<TFloatPoint, 3>& dst);

  bool SameParentsAs(const TGTransformation& other) const override;
  bool IsSameAs(const TRezObj& other) const override;
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  plat::XmlNode WriteXml(plat::XmlDocument& document) override;
  void AfterLoad(bool fromXml) override;
  // A map by six terms made by a macro: the prototype's entry texts name the macro's steps
  // by id, and the objects the replay bound to them take their place.
  void InitFromPrototype(const TRezObj& prototype, TMakro& macro) override;
  void Recompute() override;
  void GetDescription(std::string& text) const override;

 private:
  // The terms from the texts, made once; their objects become parents when the map has
  // none.
  void BuildEntryTerms();
  bool GatherPairs(std::array<TFloatPoint, 3>& src, std::array<TFloatPoint, 3>& dst);
};

class TGInversion : public TGTransformation {
  REZ_CLASS(TGInversion)
 public:
  explicit TGInversion(TRezObjListe* owner) : TGTransformation(owner) { MapType = 20; }

  // The circle of inversion: X, Y its centre, Z its radius.
  TVector3 Circle{1, 0, 0, 1};

  static TOwned<TGInversion> Create(TRezObjListe* owner, TRezObj* circle);

  bool ReversesOrientation() const override { return true; }
  bool MapPoint(double x, double y, double& mx, double& my) const override;
  bool MapLine(const TVector3& line, TVector3& result) const override;
  bool MapCircle(const TVector3& circle, TVector3& result) const override;
  bool MapConic(const TConicCoefficients&, TConicCoefficients&) const override { return false; }

  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  void Recompute() override;
  void GetDescription(std::string& text) const override;
};

// The transformation of the map type whose first parent is `first` and whose second is
// `second` (or which has one parent when `second` is null), searched among the active
// objects after `first`; the last one found, or null.
TGTransformation* FindTransformation(TRezObjListe& list, int mapType, TRezObj* first, TRezObj* second);

// Replaces an older mapped point, line or circle by a mapped object of its source over a
// shared transformation that stands right before it: 1 when it was converted, 0 when it is
// no such object or cannot be converted.
int ConvertLegacyMappedObject(TRezObj& obj);
// The same for the given objects of a construction at once, in list order, in time linear in
// the construction: the objects that stay unconverted in the list.
std::vector<TRezObj*> ConvertLegacyMappedObjects(TRezObjListe& list, const std::vector<TRezObj*>& objects);
