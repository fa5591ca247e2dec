#pragma once
// The base of every mapping of the plane: an invisible member of the construction that
// maps points, lines, circles and conics from its parents. Mapped objects take a
// transformation as a parent and ask it for their images; the kinds of mappings
// (similarities, affine maps, inversion) implement the operations.
#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "model/RezObj.h"
#include "numerics/Vector3.h"

class TGTransformation : public TRezObj {
  REZ_CLASS(TGTransformation)
 public:
  explicit TGTransformation(TRezObjListe* owner) : TRezObj(owner) {}

  // The kind of map: 1 line reflection, 2 point reflection, 3 translation, 4 rotation,
  // 7 central dilation, 10 to 15 and 18 affine maps by defining objects, 19 affine map by
  // entry terms, 20 inversion in a circle.
  std::int32_t MapType = 0;

  // Six coefficients A..F of A x^2 + 2B xy + C y^2 + 2D x + 2E y + F = 0.
  using TConicCoefficients = std::array<double, 6>;

  // ---- The mapping; every operation answers false when the map is not valid ----
  // Equal parent counts and the same parents in the same order.
  virtual bool SameParentsAs(const TGTransformation& other) const;
  // Mapped circles and conics flip their orientation with it.
  virtual bool ReversesOrientation() const { return false; }
  virtual bool MapPoint(double x, double y, double& mx, double& my) const = 0;
  // The pre-image of a point; the base answers the image (a map that is its own inverse).
  virtual bool MapPointInverse(double x, double y, double& mx, double& my) const { return MapPoint(x, y, mx, my); }
  // Lines and circles as generalised circles: State 0 a normalised line a x + b y + c = 0,
  // State 1 a circle (centre X, Y and radius Z). The image of one may be the other.
  virtual bool MapLine(const TVector3& line, TVector3& result) const = 0;
  virtual bool MapCircle(const TVector3& circle, TVector3& result) const = 0;
  virtual bool MapConic(const TConicCoefficients& conic, TConicCoefficients& result) const = 0;

  // ---- Object base ----
  std::string_view NamePrefix() const override { return "Abb"; }
  // Same class, same map type and the same defining parents.
  bool IsSameAs(const TRezObj& other) const override;
  void UpdateScreen() override {}
  void Draw(const TDrawContext&) override {}
  void Erase(const TDrawContext&) override {}
  void BuildContextMenu(TPopupMenu&) override {}
  // Never picked.
  double DistanceTo(double, double) override { return LastDistance = 10000; }
};

// The object as a transformation; null when it is none.
const TGTransformation* AsTransformation(const TRezObj* obj);
// The image of `source` under `map` runs the other way exactly when one of the two
// reverses.
inline bool ImageIsReversed(const TGTransformation& map, const TRezObj& source) {
  return map.ReversesOrientation() != source.IsReversed();
}

// The conversion of the older mapped kinds of a file that was read into mapped objects over
// shared transformations, for all such objects of a construction at once (in list order):
// the objects that stay unconverted in the list. The transformation kinds install it when
// the program starts; without them the older kinds stay as they were read.
using TLegacyMappedConversion = std::vector<TRezObj*> (*)(TRezObjListe& list, const std::vector<TRezObj*>& objects);
void SetLegacyMappedConversion(TLegacyMappedConversion conversion);
std::vector<TRezObj*> ConvertLegacyMapped(TRezObjListe& list, const std::vector<TRezObj*>& objects);
