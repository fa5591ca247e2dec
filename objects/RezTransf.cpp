/*
 * Computes geometric maps from their parent objects, applies them to points, lines, circles and
 * conics, and turns older mapped objects into a map plus an image under it. Recompute reads the
 * parents, stores a six-number matrix with its determinant or a copied inversion circle, and sets
 * the validity that the mapping methods test first. A TVector3 with State 0 is a line a x + b y +
 * c = 0, one with State 1 a circle as centre and radius; MapLine and MapCircle hand each other the
 * kind that is not theirs. The conversion shares one map among images with the same parents and
 * keeps it in front of them in the list. Its batch form plans the new order in one pass and
 * rearranges the list once.
 */
#include "objects/RezTransf.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <numbers>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "base/GlobVars.h"
#include "base/Utility.h"
#include "model/RezBaseLines.h"
#include "model/RezLine.h"
#include "model/RezMakro.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/XmlAttr.h"
#include "model/terms/TBaum.h"
#include "numerics/ConicLib.h"
#include "numerics/LGS.h"
#include "objects/RezCircle.h"
#include "objects/RezMappedCircle.h"
#include "objects/RezSegments.h"
#include "platform/Messages.h"

REZ_ABSTRACT_CLASS_IMPL(TGMatrixMap, TGTransformation)
REZ_CLASS_IMPL(TGSimiliarity, TGMatrixMap)
REZ_REGISTER_CLASS(TGSimiliarity)
REZ_CLASS_IMPL(TGAffinMapping, TGMatrixMap)
REZ_REGISTER_CLASS(TGAffinMapping)
REZ_CLASS_IMPL(TGInversion, TGTransformation)
REZ_REGISTER_CLASS(TGInversion)

namespace {

// The window message by which the map tells the control that its type changed.
constexpr unsigned MSG_DRAWING_NOTIFY = 0x84BC;
constexpr std::intptr_t kAffineTypeChanged = 33987;

bool Finite(double a, double b) { return std::isfinite(a) && std::isfinite(b); }

// Null counts as no point, so callers can pass the result of Parents.Get without testing it first;
// IsStraight works the same way.
bool IsPoint(const TRezObj* obj) { return obj && obj->InheritsFrom(TGPoint::StaticClass()); }
bool IsStraight(const TRezObj* obj) { return obj && obj->InheritsFrom(TGStraightLine::StaticClass()); }

TFloatPoint PosOf(const TRezObj& obj) { return {obj.X, obj.Y}; }

// A line a x + b y + c = 0 with (a, b) of length 1; false when it has no normal.
bool Normalised(const TVector3& line, TVector3& out) {
  const double n = std::hypot(line.X, line.Y);
  // The negated comparison also turns away a NaN length, which a plain n <= Epsilon would let
  // through.
  if (!(n > Epsilon) || !std::isfinite(line.Z)) return false;
  // Dividing the constant as well keeps the line the same and makes a x + b y + c a signed
  // distance: (3, 4, 10) becomes (0.6, 0.8, 2), so the origin lies 2 away. TGInversion::MapLine
  // relies on this.
  out = TVector3(0, line.X / n, line.Y / n, line.Z / n);
  return true;
}

// The description template of a map type (a row of ObjDescrText), -1 for a type without.
int DescriptionRow(int mapType) {
  switch (mapType) {
    case 1: return 48;
    case 2: return 49;
    case 3: return 51;
    case 4: return 50;
    case 7: return 56;
    case 10: return 83;
    case 11: return 84;
    case 12: return 86;
    case 13: return 87;
    case 14: return 89;
    case 15: return 90;
    case 18: return 76;
    case 19: return 78;
    case 20: return 52;
    default: return -1;
  }
}

// Fills the template: the number first (when given), then the map's own name, then the
// named parents in order.
void Describe(const TGTransformation& map, std::initializer_list<int> parents, const std::string* number,
              std::string& text) {
  // A map type without a row leaves the text empty. Otherwise the placeholders are used up from
  // the left, so the number has to go in before the names, or a name would take its place.
  const int row = DescriptionRow(map.MapType);
  text.clear();
  if (row < 0) return;
  text = ObjDescrText[static_cast<std::size_t>(row)];
  if (number) {
    const std::size_t at = text.find("%s");
    if (at != std::string::npos) text.replace(at, 2, *number);
  }
  map.FillNamePlaceholder(map, text);
  for (int i : parents)
    if (const TRezObj* p = map.Parents.Get(i)) map.FillNamePlaceholder(*p, text);
}

std::string DescriptionNumber(double value) { return FloatToStrDot(value, 3, false); }

// The map type of an older mapped kind (1 for the mirrored ones, whose mirror decides), 0
// for other kinds.
int LegacyMapType(std::string_view className) {
  struct TLegacyKind {
    std::string_view name;
    int mapType;
  };
  static constexpr TLegacyKind kinds[] = {
      {"TGMirrorPt", 1},        {"TGMirrorLine", 1},        {"TGMirrorLongLine", 1},    {"TGMirrorCircle", 1},
      {"TGMovedPt", 3},         {"TGMovedLongLine", 3},     {"TGMovedCircle", 3},       {"TGRotatedPt", 4},
      {"TGRotatedLongLine", 4}, {"TGRotatedCircle", 4},     {"TGStretchedPt", 7},       {"TGStretchedLongLine", 7},
      {"TGStretchedCircle", 7}};
  for (const TLegacyKind& k : kinds)
    if (k.name == className) return k.mapType;
  return 0;
}

// The conversion of the older mapped kinds, installed for the construction's reader.
[[maybe_unused]] const bool installed = (SetLegacyMappedConversion(ConvertLegacyMappedObjects), true);

}  // namespace

// ---- Matrix maps -----------------------------------------------------------------------------

void TGMatrixMap::SetIdentity() {
  // The matrix is stored column by column: the image of (1, 0), the image of (0, 1), then the
  // shift. A point goes to (m0 x + m2 y + m4, m1 x + m3 y + m5), and every formula on Matrix below
  // depends on this order.
  Matrix = {1, 0, 0, 1, 0, 0};
  Det = 1;
}

// Leaves out the shift, since a direction has no place. Validity is not tested here; MapLine does
// that before it calls this.
void TGMatrixMap::MapDirection(double x, double y, double& mx, double& my) const {
  mx = Matrix[0] * x + Matrix[2] * y;
  my = Matrix[1] * x + Matrix[3] * y;
}

// On false the outputs are not to be used: they are untouched for an invalid map and may be
// infinite or NaN after an overflow.
bool TGMatrixMap::MapPoint(double x, double y, double& mx, double& my) const {
  if (!IsValid()) return false;
  mx = Matrix[0] * x + Matrix[2] * y + Matrix[4];
  my = Matrix[1] * x + Matrix[3] * y + Matrix[5];
  return Finite(mx, my);
}

// Takes the shift off first, then applies the inverse of the 2x2 part. With the matrix {2, 0, 0,
// 2, 3, 0} and Det 4, the point (7, 4) gives u = 4, v = 4 and so (2, 2). A map that flattens the
// plane has a Det near 0 and no inverse, although MapPoint still works for it.
bool TGMatrixMap::MapPointInverse(double x, double y, double& mx, double& my) const {
  if (!IsValid() || !(std::fabs(Det) > Epsilon)) return false;
  const double u = x - Matrix[4];
  const double v = y - Matrix[5];
  mx = (Matrix[3] * u - Matrix[2] * v) / Det;
  my = (-Matrix[1] * u + Matrix[0] * v) / Det;
  return Finite(mx, my);
}

// Maps one point of the line, the foot of the perpendicular from the origin, and the line's
// direction, and joins the two images again. When the map collapses the direction to zero length,
// LineFromPointDir has no direction to work with and its result decides.
bool TGMatrixMap::MapLine(const TVector3& line, TVector3& result) const {
  if (!IsValid()) return false;
  if (line.State == 1) return MapCircle(line, result);
  TVector3 l;
  TFloatPoint foot, dir, mapped, mappedDir;
  if (!Normalised(line, l) || !FootOnLine(l, {0, 0}, foot) || !LineDirection(l, dir)) return false;
  if (!MapPoint(foot.x, foot.y, mapped.x, mapped.y)) return false;
  MapDirection(dir.x, dir.y, mappedDir.x, mappedDir.y);
  return LineFromPointDir(result, mapped, mappedDir);
}

bool TGMatrixMap::MapCircle(const TVector3& circle, TVector3& result) const {
  // A circle is mapped as a conic; a line given as a generalised circle stays a line.
  return circle.State == 0 && MapLine(circle, result);
}

// The conic is A x² + 2B xy + C y² + 2D x + 2E y + F = 0, so B, D and E are half the usual
// coefficients. The old coordinates are written through the new ones with the inverse map, x = g
// x' + r y' + t and y = m x' + n y' + u, and substituted. Doubling everything takes x² + y² - 1 =
// 0 to x²/4 + y²/4 - 1 = 0, the circle of radius 2.
bool TGMatrixMap::MapConic(const TConicCoefficients& conic, TConicCoefficients& result) const {
  if (!IsValid() || !(std::fabs(Det) > Epsilon)) return false;
  const auto [A, B, C, D, E, F] = conic;
  const double g = Matrix[3] / Det, r = -Matrix[2] / Det;
  const double m = -Matrix[1] / Det, n = Matrix[0] / Det;
  const double t = -g * Matrix[4] - r * Matrix[5];
  const double u = -m * Matrix[4] - n * Matrix[5];
  const double w = A * t + B * u + D;
  const double z = B * t + C * u + E;
  result = {A * g * g + 2 * B * g * m + C * m * m,
            A * g * r + B * (g * n + m * r) + C * m * n,
            A * r * r + 2 * B * r * n + C * n * n,
            g * w + m * z,
            r * w + n * z,
            A * t * t + 2 * B * t * u + C * u * u + 2 * (D * t + E * u) + F};
  return std::all_of(result.begin(), result.end(), [](double v) { return std::isfinite(v); });
}

// Just the map type is read. The matrix is not in the file; it starts as the identity, and
// Recompute derives it from the parents. For a translation this start matters, because Recompute
// then writes the shift alone.
void TGMatrixMap::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGTransformation::CreateFromXml(owner, element);
  MapType = objxml::RequiredDecimal(element, "map_type");
  SetIdentity();
}

plat::XmlNode TGMatrixMap::WriteXml(plat::XmlDocument& document) {
  plat::XmlNode e = TGTransformation::WriteXml(document);
  if (e) e.SetAttribute("map_type", objxml::IntegerChars(MapType));
  return e;
}

void TGMatrixMap::AfterLoad(bool fromXml) {
  TGTransformation::AfterLoad(fromXml);
  UpdateDet();
}

// The base pushes first and the matrix goes on top, so PopState has to take the matrix off before
// it calls the base. A field added to one of the two lists must be added to the other in the same
// order.
void TGMatrixMap::PushState() {
  TGTransformation::PushState();
  StateStack.PushFields(std::tie(Matrix, Det));
}

void TGMatrixMap::PopState() {
  StateStack.PopFields(std::tie(Matrix, Det));
  TGTransformation::PopState();
}

// Not a mere query: it sets this map's own validity, to true first and to false when a parent is
// missing or invalid. A map without parents therefore starts out valid, which an affine map with
// entry terms needs on its first Recompute.
bool TGMatrixMap::ParentsValid() {
  SetValid(true);
  for (const auto& e : Parents)
    if (!e.Obj || !e.Obj->IsValid()) SetValid(false);
  return IsValid();
}

// ---- Similarities ----------------------------------------------------------------------------

TOwned<TGSimiliarity> TGSimiliarity::Create(TRezObjListe* owner, int mapType, TRezObj* first, TRezObj* second) {
  // The new map belongs to the caller and is not in the list yet. Parent order carries meaning:
  // the axis, centre or vector comes first, the angle or factor second, and Recompute reads them
  // by these positions.
  TOwned<TGSimiliarity> map = NewRezObj<TGSimiliarity>(owner, false);
  map->MapType = mapType;
  map->AddParent(first);
  if (second) map->AddParent(second);
  if (mapType >= 1 && mapType <= 7) map->Recompute();
  return map;
}

// A similarity keeps circles round, so the centre and the radius are enough. Of these types just
// the stretching (7) changes lengths, and its matrix has the factor k on the diagonal, so |m0| is
// |k|: with k = -2 a radius of 3 becomes 6. In a mirroring m0 is not a scale, hence the test of
// the type.
bool TGSimiliarity::MapCircle(const TVector3& circle, TVector3& result) const {
  if (!IsValid()) return false;
  if (circle.State == 0) return MapLine(circle, result);
  double x = 0, y = 0;
  if (!MapPoint(circle.X, circle.Y, x, y)) return false;
  const double radius = MapType == 7 ? circle.Z * std::fabs(Matrix[0]) : circle.Z;
  result = TVector3(circle.State, x, y, radius);
  return std::isfinite(radius);
}

// Written as "not at least 0", so an angle that is NaN counts as negative too.
bool TGSimiliarity::IsNegativeRotation() const {
  const TRezObj* angle = Parents.Get(1);
  return MapType == 4 && angle && !(angle->GetValue(9) >= 0);
}

// Except for a translation, the matrix is found from three points that are not on one line and
// their images, which fix an affine map. The points are chosen around the fixed point or on the
// axis so that their images can be written down directly.
void TGSimiliarity::Recompute() {
  if (!ParentsValid()) return;
  const TRezObj* first = Parents.Get(0);
  const TRezObj* second = Parents.Get(1);
  if (MapType == 3) {
    // Only the shift: the vector's components.
    if (!first || !first->InheritsFrom(TGVector::StaticClass())) return SetValid(false);
    const double dx = first->GetValue(1), dy = first->GetValue(2);
    if (!Finite(dx, dy)) return SetValid(false);
    // The 2x2 part is left as it is and must still be the identity set by SetIdentity.
    Matrix[4] = dx;
    Matrix[5] = dy;
    UpdateDet();
    return;
  }
  TFloatPoint s0, s1, s2, t0, t1, t2;
  switch (MapType) {
    // Two points of the axis stay where they are, and the point beside it along the normal (-dy,
    // dx) changes sides. For the axis from (0, 0) to (1, 0), (0, 1) goes to (0, -1), which gives
    // the matrix {1, 0, 0, -1, 0, 0}.
    case 1: {
      if (!IsStraight(first)) return SetValid(false);
      const auto& line = static_cast<const TGStraightLine&>(*first);
      const TFloatPoint b{line.X1, line.Y1};
      const double dx = line.X2 - line.X1, dy = line.Y2 - line.Y1;
      s0 = t0 = b;
      s1 = t1 = {b.x + dx, b.y + dy};
      s2 = {b.x - dy, b.y + dx};
      t2 = {b.x + dy, b.y - dx};
      break;
    }
    case 2:
    case 4:
    case 7: {
      if (!IsPoint(first) || (MapType != 2 && !second)) return SetValid(false);
      // The centre is fixed and the points one unit to its right and above it show what happens to
      // the axes. Stretching by k = 3 about (2, 1) sends (3, 1) to (5, 1) and (2, 2) to (2, 4), so
      // the matrix is {3, 0, 0, 3, -4, -2}.
      const TFloatPoint c{first->GetValue(1), first->GetValue(2)};
      s0 = t0 = c;
      s1 = {c.x + 1, c.y};
      s2 = {c.x, c.y + 1};
      if (MapType == 2) {
        t1 = {c.x - 1, c.y};
        t2 = {c.x, c.y - 1};
      } else if (MapType == 4) {
        // The cosine and sine take this value directly, so it is in radians; GetDescription turns
        // it into degrees.
        const double a = second->GetValue(9);
        t1 = {c.x + std::cos(a), c.y + std::sin(a)};
        t2 = {c.x - std::sin(a), c.y + std::cos(a)};
      } else {
        const double k = second->GetValue(0);
        t1 = {c.x + k, c.y};
        t2 = {c.x, c.y + k};
      }
      break;
    }
    default:
      // No geometry for other types.
      return SetValid(false);
  }
  std::array<double, 6> m{};
  const bool ok = AffineMapFromPoints({s0, s1, s2}, {t0, t1, t2}, m) &&
                  std::all_of(m.begin(), m.end(), [](double v) { return std::isfinite(v); });
  // A failed fit keeps the last matrix, but the map is marked invalid and the mapping methods then
  // refuse to use it.
  if (ok) Matrix = m;
  SetValid(ok);
  UpdateDet();
}

void TGSimiliarity::GetDescription(std::string& text) const {
  std::string number;
  const TRezObj* value = Parents.Get(1);
  if (MapType == 4 && value) number = DescriptionNumber(value->GetValue(9) * 180 / std::numbers::pi);
  if (MapType == 7 && value) number = DescriptionNumber(value->GetValue(0));
  Describe(*this, {0}, MapType == 4 || MapType == 7 ? &number : nullptr, text);
}

// ---- Affine maps -----------------------------------------------------------------------------

TGAffinMapping::TGAffinMapping(TRezObjListe* owner) : TGMatrixMap(owner) {}
TGAffinMapping::~TGAffinMapping() = default;

// Narrows or widens the type of a map with a fixed axis as p and q move. Type 10 moves p parallel
// to the axis, 11 at right angles to it, 12 has the midpoint of p and q on the axis, and 13 is the
// general case. With the x axis, (0, 1) to (3, 1) is 10, (1, 1) to (1, 3) is 11, (1, 2) to (1, -2)
// is 12 and (0, 1) to (1, 3) stays 13. An axis of almost no length leaves the type alone.
void TGAffinMapping::ClassifyAffinity(TFloatPoint a1, TFloatPoint a2, TFloatPoint p, TFloatPoint q) {
  const double len = std::hypot(a2.x - a1.x, a2.y - a1.y);
  if (!(len > RezEpsilon)) return;
  // Signed distances from the axis: a shear keeps the side, a reflection changes it.
  auto side = [&](TFloatPoint v) { return ((a2.x - a1.x) * (v.y - a1.y) - (a2.y - a1.y) * (v.x - a1.x)) / len; };
  const double d = side(p), e = side(q);
  const double m = (d + e) / 2;
  // The dot product of the axis with the way from p to q, which is 0 when they are at right
  // angles.
  const double s = (a2.x - a1.x) * (q.x - p.x) + (a2.y - a1.y) * (q.y - p.y);
  const double tol = RezEpsilon;
  const int before = MapType;
  if (MapType == 10 && std::fabs(d - e) > tol) MapType = 13;
  if (MapType == 12 && std::fabs(m) > tol) MapType = 13;
  if (MapType == 11 && std::fabs(s) > tol) MapType = 13;
  // A type that no longer fits has just become 13 and is sorted again here, so it can change
  // straight from one special case to another. The order decides where two cases fit: an ordinary
  // mirroring has s = 0 as well as m = 0 and becomes 12.
  if (MapType == 13) {
    if (std::fabs(m) < tol)
      MapType = 12;
    else if (std::fabs(e - d) < tol)
      MapType = 10;
    else if (std::fabs(s) < tol)
      MapType = 11;
  }
  // Posted just when the type really differs, since this runs on each Recompute of such a map,
  // during a drag too.
  if (MapType != before && Owner) plat::PostMessage(Owner->Window, MSG_DRAWING_NOTIFY, kAffineTypeChanged, 0);
}

bool TGAffinMapping::FitAffineFromPointPairs(const std::array<TFloatPoint, 3>& src,
                                             const std::array<TFloatPoint, 3>& dst) {
  // Two systems of three rows (x, y, 1 | image coordinate); the matrix changes only when
  // both have one solution.
  std::array<double, 6> m{};
  // One system for each image coordinate: the first gives m0, m2 and m4, the second m1, m3 and m5.
  // Rows are numbered from 1 and hold the right-hand side at index 0; after solving, row 0 holds
  // the solution at indices 1 to 3. Source points on one line give no single solution, so the fit
  // fails and Matrix keeps its value.
  for (int column = 0; column < 2; ++column) {
    TLGS lgs(3, 3);
    for (int i = 0; i < 3; ++i) {
      const double rhs = column == 0 ? dst[i].x : dst[i].y;
      lgs.SetRow(i + 1, {rhs, src[i].x, src[i].y, 1});
    }
    lgs.Solve();
    if (std::lround(lgs.Status()) != 1) return false;
    TEquation solution;
    lgs.GetRow(0, solution);
    m[column] = solution[1];
    m[2 + column] = solution[2];
    m[4 + column] = solution[3];
  }
  if (!std::all_of(m.begin(), m.end(), [](double v) { return std::isfinite(v); })) return false;
  Matrix = m;
  UpdateDet();
  return true;
}

// Turns the parents into three source points and their images for FitAffineFromPointPairs. It is
// more than a getter: for the types with an axis it may change MapType, and for type 14 it
// refreshes FixLine1 and FixLine2.
bool TGAffinMapping::GatherPairs(std::array<TFloatPoint, 3>& src, std::array<TFloatPoint, 3>& dst) {
  auto points = [this](int from, int count) {
    for (int i = from; i < from + count; ++i)
      if (!IsPoint(Parents.Get(i))) return false;
    return Parents.Count() >= from + count;
  };
  switch (MapType) {
    case 10:
    case 11:
    case 12:
    case 13: {
      const TRezObj* axis = Parents.Get(0);
      if (!IsStraight(axis) || !points(1, 2)) return false;
      const auto& line = static_cast<const TGStraightLine&>(*axis);
      const double dx = line.X2 - line.X1, dy = line.Y2 - line.Y1;
      // Two fixed points of the axis, spread wider than the two that define it: the axis from (0,
      // 0) to (1, 0) gives (-2, 0) and (2, 0). The longer base goes into both the classification
      // and the fit.
      const TFloatPoint a1{line.X1 - 2 * dx, line.Y1 - 2 * dy}, a2{line.X1 + 2 * dx, line.Y1 + 2 * dy};
      const TFloatPoint p = PosOf(*Parents.Get(1)), q = PosOf(*Parents.Get(2));
      ClassifyAffinity(a1, a2, p, q);
      src = {a1, a2, p};
      dst = {a1, a2, q};
      return true;
    }
    // Two fixed lines, then a point and its image. The intersection stays in place, and the
    // projections of the point onto the lines go to those of its image. Parallel lines have no
    // intersection and so give no map.
    case 14: {
      if (!IsStraight(Parents.Get(0)) || !IsStraight(Parents.Get(1)) || !points(2, 2)) return false;
      static_cast<const TGStraightLine*>(Parents.Get(0))->GetEquation(FixLine1);
      static_cast<const TGStraightLine*>(Parents.Get(1))->GetEquation(FixLine2);
      TFloatPoint f;
      bool found = false;
      IntersectLines(FixLine1, FixLine2, f.x, f.y, found);
      if (!found) return false;
      TFloatPoint p1, p2, q1, q2;
      if (!ObliqueProjections(FixLine1, FixLine2, PosOf(*Parents.Get(2)), p1, p2) ||
          !ObliqueProjections(FixLine1, FixLine2, PosOf(*Parents.Get(3)), q1, q2))
        return false;
      src = {f, p1, p2};
      dst = {f, q1, q2};
      return true;
    }
    // One fixed point, followed by two pairs of point and image: 1 goes to 2 and 3 goes to 4.
    case 15:
      if (!points(0, 5)) return false;
      src = {PosOf(*Parents.Get(0)), PosOf(*Parents.Get(1)), PosOf(*Parents.Get(3))};
      dst = {PosOf(*Parents.Get(0)), PosOf(*Parents.Get(2)), PosOf(*Parents.Get(4))};
      return true;
    // Three pairs of point and image, stored alternately: 0 goes to 1, 2 to 3 and 4 to 5.
    case 18:
      if (!points(0, 6)) return false;
      src = {PosOf(*Parents.Get(0)), PosOf(*Parents.Get(2)), PosOf(*Parents.Get(4))};
      dst = {PosOf(*Parents.Get(1)), PosOf(*Parents.Get(3)), PosOf(*Parents.Get(5))};
      return true;
    default:
      return false;
  }
}

// Parses the six entry texts once; a built first term means that all six are there, whether from
// here or from InitFromPrototype. Called from both AfterLoad and Recompute, so whichever comes
// first does the work.
void TGAffinMapping::BuildEntryTerms() {
  if (EntryTerms[0]) return;
  for (std::size_t i = 0; i < EntryTerms.size(); ++i) {
    EntryTerms[i] = std::make_unique<TTBaum>(Owner, 0);
    EntryTerms[i]->ParseTerm(EntryTexts[i]);
  }
  // Asked once, before the first term is linked: the objects used by one term make Parents
  // non-empty, and a test inside the loop would leave out those of the later terms. Parents that
  // are already present, such as those of a loaded map, are kept as they are.
  if (Parents.IsEmpty())
    for (const auto& term : EntryTerms)
      if (term->Status > TTBaum::stSyntaxError) term->AddParentsTo(this);
}

void TGAffinMapping::Recompute() {
  if (!ParentsValid()) return;
  if (MapType == 19) {
    BuildEntryTerms();
    // The entries go into a local array first, so that a failure in a late one does not leave a
    // matrix mixed from new and old values.
    std::array<double, 6> m{};
    for (std::size_t i = 0; i < m.size(); ++i)
      if (!EntryTerms[i]->Evaluate(0, m[i]) || !EntryTerms[i]->IsValid() || !std::isfinite(m[i]))
        return SetValid(false);
    Matrix = m;
    UpdateDet();
    return;
  }
  std::array<TFloatPoint, 3> src, dst;
  if (!GatherPairs(src, dst)) return SetValid(false);
  SetValid(FitAffineFromPointPairs(src, dst));
}

// Accepts the orders of parents that describe the same map: for type 14 the two fixed lines may be
// swapped, for 15 the two pairs and for 18 the three pairs may come in another order. A pair
// itself keeps its order, since swapping point and image would give the inverse map.
bool TGAffinMapping::SameParentsAs(const TGTransformation& other) const {
  const TObjPtrList& o = other.Parents;
  const TObjPtrList& p = Parents;
  if (o.Count() != p.Count()) return false;
  auto pairIs = [](const TObjPtrList& a, int i, const TObjPtrList& b, int k) {
    return a.Get(i) == b.Get(k) && a.Get(i + 1) == b.Get(k + 1);
  };
  switch (MapType) {
    case 14:
      return p.Count() == 4 && o.Get(2) == p.Get(2) && o.Get(3) == p.Get(3) &&
             ((o.Get(0) == p.Get(0) && o.Get(1) == p.Get(1)) || (o.Get(0) == p.Get(1) && o.Get(1) == p.Get(0)));
    case 15:
      return p.Count() == 5 && o.Get(0) == p.Get(0) && (pairIs(o, 1, p, 1) || pairIs(o, 1, p, 3)) &&
             (pairIs(o, 3, p, 1) || pairIs(o, 3, p, 3));
    case 18:
      if (p.Count() != 6) return false;
      for (int i = 0; i < 6; i += 2)
        if (!pairIs(p, i, o, 0) && !pairIs(p, i, o, 2) && !pairIs(p, i, o, 4)) return false;
      return true;
    default:
      return TGMatrixMap::SameParentsAs(other);
  }
}

bool TGAffinMapping::IsSameAs(const TRezObj& other) const {
  if (!TGMatrixMap::IsSameAs(other)) return false;
  if (MapType != 19) return true;
  const auto& map = static_cast<const TGAffinMapping&>(other);
  // Once both terms are parsed they are compared as terms; while either is missing, the source
  // texts have to match exactly.
  for (std::size_t i = 0; i < EntryTerms.size(); ++i) {
    if (!EntryTerms[i] || !map.EntryTerms[i]) {
      if (EntryTexts[i] != map.EntryTexts[i]) return false;
    } else if (!EntryTerms[i]->IsSameTerm(*map.EntryTerms[i])) {
      return false;
    }
  }
  return true;
}

namespace {
// In the order of Matrix, so the first index names the column of the formula: x' = a11 x + a21 y +
// a31. Reading and writing share this table, and changing its order would swap entries of existing
// files.
constexpr const char* kEntryNames[6] = {"a11", "a12", "a21", "a22", "a31", "a32"};
}

// Takes over the texts alone; AfterLoad has them parsed by BuildEntryTerms.
void TGAffinMapping::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGMatrixMap::CreateFromXml(owner, element);
  if (MapType != 19) return;
  if (plat::XmlNode matrix = element.FirstChildElement("matrix"))
    for (std::size_t i = 0; i < EntryTexts.size(); ++i) EntryTexts[i] = XmlUnescape(matrix.AttributeOr(kEntryNames[i]));
}

plat::XmlNode TGAffinMapping::WriteXml(plat::XmlDocument& document) {
  plat::XmlNode e = TGMatrixMap::WriteXml(document);
  if (!e || MapType != 19) return e;
  plat::XmlNode matrix = e.AppendElement("matrix");
  for (std::size_t i = 0; i < EntryTexts.size(); ++i) {
    std::string text = EntryTexts[i];
    if (EntryTerms[i]) {
      // A parsed term writes its text anew, so that it matches the term's present state; an entry
      // not parsed yet is written as it was read.
      EntryTerms[i]->UpdateText(false);
      text = EntryTerms[i]->Text;
    }
    matrix.SetAttribute(kEntryNames[i], XmlEscape(text));
  }
  return e;
}

void TGAffinMapping::InitFromPrototype(const TRezObj& prototype, TMakro& macro) {
  if (MapType != 19 || !prototype.InheritsFrom(StaticClass())) return;
  const auto& entries = static_cast<const TGAffinMapping&>(prototype).EntryTexts;
  // Remembered before the loop, because the first linked term already gives this map parents.
  const bool linkParents = Parents.IsEmpty();
  for (std::size_t i = 0; i < EntryTerms.size(); ++i) {
    EntryTexts[i] = entries[i];
    EntryTerms[i] = TTBaum::CreateFromMacro(entries[i], Owner, macro.Binding());
    if (linkParents && EntryTerms[i]->Status > TTBaum::stSyntaxError) EntryTerms[i]->AddParentsTo(this);
  }
}

void TGAffinMapping::AfterLoad(bool fromXml) {
  if (MapType == 19) BuildEntryTerms();
  TGMatrixMap::AfterLoad(fromXml);
}

void TGAffinMapping::GetDescription(std::string& text) const {
  switch (MapType) {
    case 10:
    case 11:
    case 12:
    case 13: return Describe(*this, {0, 1, 2}, nullptr, text);
    case 14: return Describe(*this, {0, 1, 2, 3}, nullptr, text);
    case 15: return Describe(*this, {0, 1, 2, 3, 4}, nullptr, text);
    // Names the three points first and their images after them, unlike the alternating order in
    // which the parents are stored.
    case 18: return Describe(*this, {0, 2, 4, 1, 3, 5}, nullptr, text);
    case 19: return Describe(*this, {}, nullptr, text);
    default: text.clear();
  }
}

// ---- Inversion in a circle -------------------------------------------------------------------

TOwned<TGInversion> TGInversion::Create(TRezObjListe* owner, TRezObj* circle) {
  TOwned<TGInversion> map = NewRezObj<TGInversion>(owner, false);
  map->MapType = 20;
  map->AddParent(circle);
  map->Recompute();
  return map;
}

// The image lies on the ray from the centre at the distance r²/delta. For the circle of radius 2
// about the origin, (4, 0) has f = 1/4 and goes to (1, 0). The centre has no image; MapCircle
// relies on the false given for it.
bool TGInversion::MapPoint(double x, double y, double& mx, double& my) const {
  if (!IsValid()) return false;
  const double dx = x - Circle.X, dy = y - Circle.Y;
  const double delta = std::hypot(dx, dy);
  if (!(delta >= RezEpsilon)) return false;
  const double f = (Circle.Z / delta) * (Circle.Z / delta);
  mx = Circle.X + f * dx;
  my = Circle.Y + f * dy;
  return Finite(mx, my);
}

bool TGInversion::MapLine(const TVector3& line, TVector3& result) const {
  if (!IsValid()) return false;
  if (line.State == 1) return MapCircle(line, result);
  TVector3 l;
  if (!Normalised(line, l)) return false;
  const double s = l.X * Circle.X + l.Y * Circle.Y + l.Z;
  if (std::fabs(s) < Epsilon) {
    // Through the centre: the line itself.
    result = l;
    return true;
  }
  // The foot is the line's point nearest to the centre, so its image is the farthest point of the
  // image circle, which also passes through the centre: the two are ends of a diameter. With
  // radius 2 about the origin, the line x = 4 has s = -4, foot (4, 0), image (1, 0) and becomes
  // the circle about (0.5, 0) with radius 0.5.
  const TFloatPoint foot{Circle.X - s * l.X, Circle.Y - s * l.Y};
  TFloatPoint image;
  if (!MapPoint(foot.x, foot.y, image.x, image.y)) return false;
  result = TVector3(1, (Circle.X + image.x) / 2, (Circle.Y + image.y) / 2,
                    std::hypot(Circle.X - image.x, Circle.Y - image.y) / 2);
  return std::isfinite(result.Z);
}

bool TGInversion::MapCircle(const TVector3& circle, TVector3& result) const {
  if (!IsValid()) return false;
  if (circle.State == 0) return MapLine(circle, result);
  if (!Finite(circle.X, circle.Y) || !std::isfinite(circle.Z)) return false;
  const TFloatPoint m{circle.X, circle.Y};
  TFloatPoint d{m.x - Circle.X, m.y - Circle.Y};
  // For a circle about the centre of inversion each diameter does equally well, so a fixed
  // direction replaces the zero vector.
  if (std::hypot(d.x, d.y) < Epsilon) d = {1, 0};
  TFloatPoint x1, x2;
  bool found1 = false, found2 = false;
  // Inverts the two ends of the diameter on the line of centres; the image of the circle's own
  // centre would not be the centre of the image. With radius 2 about the origin, the circle about
  // (3, 0) with radius 1 has the ends (4, 0) and (2, 0), which go to (1, 0) and (2, 0): centre
  // (1.5, 0), radius 0.5.
  IntersectLineCircle(m, {m.x + d.x, m.y + d.y}, m, circle.Z, x1, x2, found1, found2);
  if (!found1 || !found2) return false;
  TFloatPoint i1, i2;
  const bool has1 = MapPoint(x1.x, x1.y, i1.x, i1.y);
  const bool has2 = MapPoint(x2.x, x2.y, i2.x, i2.y);
  if (has1 && has2) {
    result = TVector3(1, (i1.x + i2.x) / 2, (i1.y + i2.y) / 2, std::hypot(i1.x - i2.x, i1.y - i2.y) / 2);
    return std::isfinite(result.Z);
  }
  // Through the centre: the line through the one image, across the line of centres.
  if (has1) return LineFromPointNormal(result, i1, d);
  if (has2) return LineFromPointNormal(result, i2, d);
  return false;
}

void TGInversion::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGTransformation::CreateFromXml(owner, element);
  MapType = 20;
}

// Keeps a copy of the circle's centre and radius, which the mapping methods use instead of the
// parent, so it has to run again after the circle has changed.
void TGInversion::Recompute() {
  const TRezObj* parent = Parents.Get(0);
  if (!parent || !parent->IsValid() || !parent->InheritsFrom(TGCircle::StaticClass())) return SetValid(false);
  const auto& c = static_cast<const TGCircle&>(*parent);
  // A circle without a radius inverts nothing.
  if (!Finite(c.X1, c.Y1) || !std::isfinite(c.Radius) || !(c.Radius > Epsilon)) return SetValid(false);
  Circle = TVector3(1, c.X1, c.Y1, c.Radius);
  SetValid(true);
}

void TGInversion::GetDescription(std::string& text) const { Describe(*this, {0}, nullptr, text); }

// ---- Construction services -------------------------------------------------------------------

TGTransformation* FindTransformation(TRezObjListe& list, int mapType, TRezObj* first, TRezObj* second) {
  // Looks behind the first parent, in the active part of the list, and returns the last match.
  // Without a second parent a map matches only if it has exactly one. The batch conversion
  // imitates both rules, so a change here has to be made there as well.
  const int from = first ? list.IndexOf(first) + 1 : 0;
  TGTransformation* found = nullptr;
  for (int i = std::max(from, 0); i <= list.LastActive() && i < list.Count(); ++i) {
    TRezObj* obj = list.Get(i);
    if (!obj->InheritsFrom(TGTransformation::StaticClass())) continue;
    auto* map = static_cast<TGTransformation*>(obj);
    if (map->MapType != mapType || map->Parents.Get(0) != first) continue;
    if (second ? map->Parents.Get(1) == second : map->Parents.Count() == 1) found = map;
  }
  return found;
}

namespace {

// What an older mapped object turns into: the source, the parents of the transformation,
// its map type and the image kind.
struct TLegacyPlan {
  TRezObj* source = nullptr;
  TRezObj* first = nullptr;
  TRezObj* second = nullptr;
  int mapType = 0;
  bool point = false;
  bool line = false;
};

bool PlanLegacyConversion(TRezObj& obj, TLegacyPlan& plan) {
  if (!obj.Owner) return false;
  const int count = obj.Parents.Count();
  // Older mapped objects list the source first, then the mirror, vector or centre, then the angle
  // or factor.
  plan.source = obj.Parents.Get(0);
  plan.first = count >= 2 ? obj.Parents.Get(1) : obj.Parents.Get(0);
  plan.second = count >= 3 ? obj.Parents.Get(2) : nullptr;
  if (!plan.source || !plan.first) return false;
  TRezObj* first = plan.first;
  int mapType = LegacyMapType(obj.ClassType().NameView());
  if (mapType == 1)
    mapType = IsStraight(first) ? 1 : IsPoint(first) ? 2 : first->InheritsFrom(TGCircle::StaticClass()) ? 20 : 0;
  if (mapType == 0) return false;
  plan.mapType = mapType;
  // The image kind of the source: a line inverted in a circle is a circle (or a line), which
  // only a mapped circle shows; circles become mapped circles.
  plan.point = obj.InheritsFrom(TGPoint::StaticClass());
  plan.line = obj.InheritsFrom(TGStraightLine::StaticClass()) && mapType != 20;
  if (plan.point ? !IsPoint(plan.source) : !plan.source->InheritsFrom(TGLine::StaticClass())) return false;
  if (mapType == 3 && !first->InheritsFrom(TGVector::StaticClass())) return false;
  return true;
}

TRezObjPtr MakeLegacyMap(TRezObjListe* list, const TLegacyPlan& plan) {
  return plan.mapType == 20 ? TRezObjPtr(TGInversion::Create(list, plan.first).release())
                            : TRezObjPtr(TGSimiliarity::Create(list, plan.mapType, plan.first, plan.second).release());
}

// The mapped object that stands in for `obj`: its parents go, its children are taken over,
// and so are its id and its look. The list is not touched. With `unlinkLater`, the parents
// keep `obj` among their children and are named there, for one pass over each of them
// once all are converted (a line mirroring many points would lose each one by one).
TRezObjPtr MakeLegacyImage(TRezObj& obj, const TLegacyPlan& plan, TGTransformation* map,
                           std::vector<TRezObj*>* unlinkLater = nullptr) {
  TRezObjListe* list = obj.Owner;
  TRezObjPtr image;
  if (plan.point) {
    image = TRezObjPtr(TGMappedPoint::Create(list, plan.source, map, false).release());
  } else if (plan.line) {
    image = TRezObjPtr(TGMappedLine::Create(list, plan.source, map, false).release());
  } else {
    image = TRezObjPtr(TGMappedCircle::Create(list, false, map, plan.source).release());
  }
  TRezObj* replacement = image.get();
  if (unlinkLater) {
    for (const auto& e : obj.Parents)
      if (e.Obj) unlinkLater->push_back(e.Obj);
    obj.Parents.Clear();
  }
  // With unlinkLater the list is already empty here. Otherwise it runs from the back, because each
  // removal shortens the list.
  for (int i = obj.Parents.Count() - 1; i >= 0; --i) obj.RemoveParent(obj.Parents.Get(i));
  // Makes the links two-sided before the children are handed over: a child that does not name this
  // object as a parent gets it added.
  for (const auto& e : obj.Children)
    if (e.Obj && !e.Obj->Parents.Contains(&obj)) e.Obj->Parents.AddObj(&obj);
  replacement->TakeOverChildren(obj);
  // The old object still carries the same id until it leaves the list, so both callers report
  // IdsChanged after the exchange.
  replacement->Id = obj.Id;
  replacement->CopyAppearance(obj);
  replacement->SetVisible(obj.IsVisible());
  replacement->Flags |= obj.Flags & gfHasLabel;
  return image;
}

// The transformations of one map type over the same parents (the second null for those
// with one parent), the way FindTransformation tells them apart.
struct TMapKey {
  int mapType;
  const TRezObj* first;
  const TRezObj* second;
  bool operator==(const TMapKey&) const = default;
};
struct TMapKeyHash {
  std::size_t operator()(const TMapKey& k) const {
    const std::size_t a = std::hash<const void*>()(k.first), b = std::hash<const void*>()(k.second);
    // The factor keeps the two parents apart; with a plain exclusive or, swapped parents would
    // give the same hash.
    return a ^ (b * 0x9E3779B97F4A7C15ULL) ^ (static_cast<std::size_t>(k.mapType) << 1);
  }
};
TMapKey KeyOf(const TGTransformation& map) {
  return {map.MapType, map.Parents.Get(0), map.Parents.Count() == 1 ? nullptr : map.Parents.Get(1)};
}

}  // namespace

int ConvertLegacyMappedObject(TRezObj& obj) {
  TLegacyPlan plan;
  if (!PlanLegacyConversion(obj, plan)) return 0;
  TRezObjListe* list = obj.Owner;
  // The transformation, shared with the other objects of the same map, right before the
  // object.
  TGTransformation* map = FindTransformation(*list, plan.mapType, plan.first, plan.second);
  // Insertion and moving both shift the object, so its index is read again below before the image
  // takes its place.
  int at = list->IndexOf(&obj);
  if (!map) {
    map = static_cast<TGTransformation*>(list->InsertAt(at, MakeLegacyMap(list, plan)));
  } else if (const int from = list->IndexOf(map); from > at) {
    list->MoveObject(from, at);
  }
  at = list->IndexOf(&obj);
  // The image is made while the old object is still in the list, since it takes parents, children
  // and look from it. The old object is kept until the ids are settled and released last.
  TRezObjPtr image = MakeLegacyImage(obj, plan, map);
  TRezObjPtr legacy = list->Extract(&obj);
  list->InsertAt(at, std::move(image));
  list->IdsChanged();
  legacy.reset();
  return 1;
}

// Returns the objects that could not be converted and stay in the list; entries that are not in
// the list at all are dropped without being returned.
std::vector<TRezObj*> ConvertLegacyMappedObjects(TRezObjListe& list, const std::vector<TRezObj*>& objects) {
  std::vector<TRezObj*> legacy;
  legacy.reserve(objects.size());
  for (TRezObj* obj : objects)
    if (list.Contains(obj)) legacy.push_back(obj);
  // The one pass below gives the list the order that converting the objects one after the
  // other gives, for active objects in list order; any others are converted one by one.
  const int lastActive = list.LastActive();
  bool inOrder = true;
  for (std::size_t i = 0; i < legacy.size() && inOrder; ++i) {
    const int at = list.IndexOf(legacy[i]);
    // Strictly rising indices are required, so an object named twice also leads to the one-by-one
    // path.
    inOrder = at <= lastActive && (i == 0 || list.IndexOf(legacy[i - 1]) < at);
  }
  // A transformation over an older mapped object changes its parents when that object is
  // converted: such constructions are converted one by one too.
  std::unordered_set<const TRezObj*> isLegacy(legacy.begin(), legacy.end());
  for (std::size_t i = 0; i < legacy.size() && inOrder; ++i) {
    for (const auto& e : legacy[i]->Children)
      if (e.Obj && e.Obj->InheritsFrom(TGTransformation::StaticClass())) inOrder = false;
    // The pass runs from front to back and relies on an older mapped parent having been replaced
    // by its image before its child is planned. A parent further back would still be the old
    // object.
    for (int p = 0; p < legacy[i]->Parents.Count(); ++p)
      if (isLegacy.contains(legacy[i]->Parents.Get(p)) && list.IndexOf(legacy[i]->Parents.Get(p)) > list.IndexOf(legacy[i]))
        inOrder = false;
  }
  // Default names follow the prefix counters of the loading mode, which make them
  // independent of the maps made before; elsewhere they are converted one by one.
  if (!list.IsLoading()) inOrder = false;
  if (!inOrder) {
    std::vector<TRezObj*> kept;
    // Presence is asked again before the object is used, because an earlier conversion has removed
    // it if it was named twice.
    for (TRezObj* obj : legacy)
      if (list.Contains(obj) && ConvertLegacyMappedObject(*obj) == 0) kept.push_back(obj);
    return kept;
  }

  // The active transformations of each key, in list order: those still behind the object
  // being converted are the candidates behind it; the last one placed in front of it is
  // the candidate there.
  const int count = list.Count();
  // The keys stay right during the pass, because no object to be converted has a transformation
  // among its children.
  std::unordered_map<TMapKey, std::vector<int>, TMapKeyHash> behind;
  for (int i = 0; i <= lastActive && i < count; ++i) {
    TRezObj* obj = list.Get(i);
    if (obj->InheritsFrom(TGTransformation::StaticClass()))
      behind[KeyOf(*static_cast<TGTransformation*>(obj))].push_back(i);
  }
  struct TPlaced {
    TGTransformation* map;
    int at;
  };
  std::unordered_map<TMapKey, TPlaced, TMapKeyHash> placed;
  // Index in the new order, by index in the old list; -1 means not placed yet. The list itself
  // stays untouched until Rearrange, so old indices remain usable throughout the loop.
  std::vector<int> newPlace(static_cast<std::size_t>(count), -1);  // of the objects of the list
  std::unordered_map<const TRezObj*, int> madePlace;                // of the objects made here
  std::vector<char> moved(static_cast<std::size_t>(count), 0);

  std::vector<TRezObj*> order;
  order.reserve(static_cast<std::size_t>(count) + legacy.size());
  std::vector<TRezObjPtr> made;
  std::vector<TRezObj*> kept;
  std::vector<TRezObj*> unlinkLater;
  std::unordered_set<const TRezObj*> converted;
  int added = 0;
  // Appends to the new order and notes where the object went; original is -1 for one made here. A
  // later active map of the same key replaces the earlier entry, so placed holds the last one in
  // front.
  auto place = [&](TRezObj* obj, int original) {
    if (original >= 0)
      newPlace[static_cast<std::size_t>(original)] = static_cast<int>(order.size());
    else
      madePlace[obj] = static_cast<int>(order.size());
    if (original <= lastActive && obj->InheritsFrom(TGTransformation::StaticClass())) {
      auto* map = static_cast<TGTransformation*>(obj);
      placed[KeyOf(*map)] = {map, static_cast<int>(order.size())};
    }
    order.push_back(obj);
  };

  for (int i = 0; i < count; ++i) {
    TRezObj* obj = list.Get(i);
    // This map was already brought forward to an object that needed it.
    if (moved[static_cast<std::size_t>(i)]) continue;
    TLegacyPlan plan;
    if (!isLegacy.contains(obj) || !PlanLegacyConversion(*obj, plan)) {
      if (isLegacy.contains(obj)) kept.push_back(obj);
      place(obj, i);
      continue;
    }
    // Where the first parent stands: in front (at a new place), behind (at its index in
    // the list) or nowhere in the list.
    int firstBefore = -1, firstBehind = -1;
    // The parent may itself be an image made earlier in this loop, as TakeOverChildren has passed
    // the children on to it. Such an object has no index in the old list.
    if (auto it = madePlace.find(plan.first); it != madePlace.end()) {
      firstBefore = it->second;
    } else if (const int f = list.IndexOf(plan.first); f >= 0) {
      if (newPlace[static_cast<std::size_t>(f)] >= 0)
        firstBefore = newPlace[static_cast<std::size_t>(f)];
      else
        firstBehind = f;
    }
    const TMapKey key{plan.mapType, plan.first, plan.second};
    TGTransformation* map = nullptr;
    bool moveHere = false;
    if (auto it = behind.find(key); it != behind.end() && !it->second.empty()) {
      const int last = it->second.back();
      // Candidates behind are tried first because FindTransformation takes the last match in the
      // list. Indices were stored rising, so if the last one is not behind this object, none is.
      if (last > i && last > firstBehind) {
        map = static_cast<TGTransformation*>(list.Get(last));
        moved[static_cast<std::size_t>(last)] = 1;
        it->second.pop_back();
        moveHere = true;
      }
    }
    // With the first parent still behind, no placed map can stand after it, and a new one is made.
    // For a list of line L, points P and Q and their mirrored points at 3 and 4, the first
    // conversion makes map T at place 3 and its image at 4; the second finds T at 3, behind L at
    // 0, and shares it, giving L, P, Q, T and the two images.
    if (!map && firstBehind < 0) {
      if (auto it = placed.find(key); it != placed.end() && it->second.at > firstBefore) map = it->second.map;
    }
    if (moveHere) {
      place(map, list.IndexOf(map));
    } else if (!map) {
      made.push_back(MakeLegacyMap(&list, plan));
      map = static_cast<TGTransformation*>(made.back().get());
      ++added;
      place(map, -1);
      placed[key] = {map, madePlace[map]};
    }
    made.push_back(MakeLegacyImage(*obj, plan, map, &unlinkLater));
    converted.insert(obj);
    place(made.back().get(), -1);
  }
  // The converted objects leave their parents' children, each parent gone over once.
  std::unordered_set<TRezObj*> unlinked;
  for (TRezObj* parent : unlinkLater) {
    if (!unlinked.insert(parent).second) continue;
    std::vector<TObjPtrList::Entry> keep;
    // Entries known just by their id have no object and are kept. The list is rebuilt in its old
    // order, and left alone if nothing was dropped from it.
    for (const auto& e : parent->Children)
      if (!converted.contains(e.Obj)) keep.push_back(e);
    if (keep.size() == static_cast<std::size_t>(parent->Children.Count())) continue;
    parent->Children.Clear();
    for (const auto& e : keep) e.Obj ? parent->Children.AddObj(e.Obj) : parent->Children.AddId(e.RawId);
  }
  // The order holds plain pointers, while made hands over the ownership of the new objects. Images
  // replace objects one for one within the active part, so only the added maps move its end: in
  // the example above from 4 to 5.
  list.Rearrange(order, std::move(made), lastActive + added).clear();
  list.IdsChanged();
  return kept;
}
