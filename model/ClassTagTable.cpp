/*
 * Translates between class names and XML element names in both directions over one fixed table.
 * ClassToTag goes through a hash index of row numbers that is built on its first call, while
 * TagToClass and IsLegacyMappedClass scan the rows in order. Both directions answer with the first
 * matching row, so the order of the rows is part of the result. The returned views point at string
 * literals and stay valid for the whole run.
 */
#include "model/ClassTagTable.h"

#include <cstdint>
#include <cstring>

// Row positions matter: kFirstLegacyRow and the 77 in IsLegacyMappedClass are indices into this
// table, so a row inserted before them shifts both limits. Names may repeat, and the earlier row
// wins: PointWDC stands in rows 2 and 73 and is read as TGXPoint.
const std::array<TClassTag, kClassTagRows> ClassTagTable = {{
    {"TGPoint", "Point"},  // 0
    {"TGVertexPt", "Vertex"},  // 1
    {"TGXPoint", "PointWDC"},  // 2
    {"TGLxLPt", "PointLXL"},  // 3
    {"TGDoubleIntersection", "DoubleIntersection"},  // 4
    {"TGQuadIntersection", "QuadIntersection"},  // 5
    {"TGIntersectPt", "IntersectPoint"},  // 6
    {"TGQuadIntersection", "QuadIntersection"},  // 7
    {"TGMiddlePt", "MidPoint"},  // 8
    {"TGPol", "PolPoint"},  // 9
    {"TGOrigin", "Origin"},  // 10
    {"TGaugePoint", "UnityPoint"},  // 11
    {"TGMappedPoint", "MappedPoint"},  // 12
    {"TGShortLine", "Segment"},  // 13
    {"TGVector", "Vector"},  // 14
    {"TGHalfLine", "Ray"},  // 15
    {"TGLongLine", "Line"},  // 16
    {"TGBaseLine", "BasisLine"},  // 17
    {"TGAxis", "Axis"},  // 18
    {"TGXLine", "LineWDD"},  // 19
    {"TGXRay", "RayWDD"},  // 20
    {"TGSenkr", "Perpendicular"},  // 21
    {"TGMSenkr", "PerpBisector"},  // 22
    {"TGParall", "ParallelLine"},  // 23
    {"TGWHalb", "Bisector"},  // 24
    {"TGTangent", "Tangent"},  // 25
    {"TGNormal", "Normal"},  // 26
    {"TGPolare", "Polar"},  // 27
    {"TGChordal", "Chordal"},  // 28
    {"TGFixLine", "Stick"},  // 29
    {"TGVergingLine", "VergingLine"},  // 30
    {"TGMappedLine", "MappedLine"},  // 31
    {"TGCircle", "Circle"},  // 32
    {"TGCircle3P", "Circle3P"},  // 33
    {"TGArc", "Arc"},  // 34
    {"TGBaseCircle", "BasisCircle"},  // 35
    {"TGXCircle", "CircleWDR"},  // 36
    {"TGMappedCircle", "MappedCircle"},  // 37
    {"TGName", "ObjectName"},  // 38
    {"TGAngle", "Angle"},  // 39
    {"TGAngleWidth", "MeasureAngle"},  // 40
    {"TGDistLine", "MeasureDistance"},  // 41
    {"TGAreaSize", "MeasureArea"},  // 42
    {"TGNumberObj", "Number"},  // 43
    {"TGTermObj", "Term"},  // 44
    {"TGComment", "TextBox"},  // 45
    {"TGLocLine", "Trace"},  // 46
    {"TGOLLongLine", "LineTrace"},  // 47
    {"TGOLCircle", "CircleTrace"},  // 48
    {"TGFunktion", "Graph"},  // 49
    {"TGMappedLocLine", "MappedTrace"},  // 50
    {"TGPolygon", "Polygon"},  // 51
    {"TGRegPoly", "RegPoly"},  // 52
    {"TGMappedRegPoly", "MappedRegPoly"},  // 53
    {"TGConic", "Conic"},  // 54
    {"TGEllipseF", "EllipseF"},  // 55
    {"TGEllipseS", "EllipseS"},  // 56
    {"TGEllipseK", "EllipseK"},  // 57
    {"TGParabelF", "ParabelF"},  // 58
    {"TGParabelT", "ParabelT"},  // 59
    {"TGHyperbelF", "HyperbelF"},  // 60
    {"TGHyperbelA", "HyperbelA"},  // 61
    {"TGMappedConic", "MappedConic"},  // 62
    {"TGArea", "Area"},  // 63
    {"TGIntArea", "IntArea"},  // 64
    {"TGRiemannArea", "RiemannArea"},  // 65
    {"TGImage", "Picture"},  // 66
    {"TGMappedImage", "MappedPicture"},  // 67
    {"TGSetsquare", "Setsquare"},  // 68
    {"TGSimiliarity", "Similiarity"},  // 69
    {"TGAffinMapping", "AffineMapping"},  // 70
    {"TGInversion", "Inversion"},  // 71
    {"TGCheckControl", "CheckControl"},  // 72
    {"TGCoordPt", "PointWDC"},  // 73
    {"TGFixCircle", "CircleWDR"},  // 74
    {"TGDirLine", "LineWDD"},  // 75
    {"TGLot", "Perpendicular"},  // 76
    {"TGMirrorPt", "MirroredPoint"},  // 77
    {"TGMovedPt", "MovedPoint"},  // 78
    {"TGRotatedPt", "RotatedPoint"},  // 79
    {"TGStretchedPt", "StretchedPoint"},  // 80
    {"TGMirrorLongLine", "MirroredLine"},  // 81
    {"TGMirrorLine", "MirroredLine"},  // 82
    {"TGMovedLongLine", "MovedLine"},  // 83
    {"TGRotatedLongLine", "RotatedLine"},  // 84
    {"TGStretchedLongLine", "StretchedLine"},  // 85
    {"TGMirrorCircle", "MirroredCircle"},  // 86
    {"TGMovedCircle", "MovedCircle"},  // 87
    {"TGRotatedCircle", "RotatedCircle"},  // 88
    {"TGStretchedCircle", "StretchedCircle"},  // 89
}};

namespace {

// A key of a class name from its length and its last eight bytes (of a shorter one, all
// or its ends): the class names share their first letters and differ towards their ends.
std::uint64_t ClassKey(std::string_view name) {
  const char* const p = name.data();
  const std::size_t n = name.size();
  std::uint64_t w = 0;
  if (n >= 8) {
    // The copy goes through memcpy because the last eight bytes need not be aligned for a 64-bit
    // load.
    std::memcpy(&w, p + n - 8, 8);
  } else if (n >= 4) {
    // Two words of four bytes that overlap in the middle: loads of a fixed size.
    std::uint32_t a, b;
    std::memcpy(&a, p, 4);
    std::memcpy(&b, p + n - 4, 4);
    w = a | std::uint64_t{b} << 32;
  } else if (n > 0) {
    // For one to three bytes only the first and last count, so the middle of a three-letter name
    // is ignored; the name comparison in the lookup settles such collisions.
    w = static_cast<unsigned char>(p[0]) | std::uint64_t{static_cast<unsigned char>(p[n - 1])} << 8;
  }
  // The length separates names with equal endings: TGMovedLongLine (15) and TGRotatedLongLine (17)
  // both end in LongLine. The multiplication carries differences upwards, which is why Place takes
  // the top bits.
  return (w ^ n) * 0x9E3779B97F4A7C15ULL;
}

// The rows by class, each class at its first row, in an open table: the place of a key
// and the ones after it until an empty place.
struct TClassPlaces {
  static constexpr int kBits = 8;
  // Cannot be mistaken for a row as long as the table has at most 255 rows, since the largest
  // index would then be 254.
  static constexpr std::uint8_t kEmpty = 0xFF;
  // 256 places for 90 rows leave empty ones, and the probing loops rely on that: without an empty
  // place, a search for an unknown class would never end.
  std::array<std::uint8_t, std::size_t{1} << kBits> row;
  static std::size_t Place(std::string_view name) { return static_cast<std::size_t>(ClassKey(name) >> (64 - kBits)); }
  TClassPlaces() {
    row.fill(kEmpty);
    for (int i = 0; i < kClassTagRows; ++i) {
      const std::string_view name = ClassTagTable[static_cast<std::size_t>(i)].ClassName;
      std::size_t at = Place(name);
      while (row[at] != kEmpty && ClassTagTable[row[at]].ClassName != name) at = (at + 1) % row.size();
      // Rows are entered in ascending order and a class already present is left alone, so
      // TGQuadIntersection keeps row 5 and row 7 is not indexed.
      if (row[at] == kEmpty) row[at] = static_cast<std::uint8_t>(i);
    }
  }
};

}  // namespace

std::string_view ClassToTag(std::string_view className) {
  // Every object of a save asks: a table by class, made once.
  static const TClassPlaces places;
  // The probing must follow the same steps as the constructor, including the wrap from place 255
  // to 0, or entries displaced by a collision would not be found.
  for (std::size_t at = TClassPlaces::Place(className); places.row[at] != TClassPlaces::kEmpty;
       at = (at + 1) % places.row.size()) {
    const TClassTag& row = ClassTagTable[places.row[at]];
    // Different classes can share a place or a whole key, so only the full name decides.
    if (row.ClassName == className) return row.ElementName;
  }
  return {};
}

// Rows 73 to 76 are never returned here, because their element names already occur in earlier
// rows: Perpendicular gives TGSenkr from row 21, with legacy false. The flag therefore becomes
// true only from row 77 on, as for MirroredPoint.
std::string_view TagToClass(std::string_view elementName, bool* legacy) {
  for (int i = 0; i < kClassTagRows; ++i) {
    const TClassTag& row = ClassTagTable[static_cast<std::size_t>(i)];
    if (row.ElementName == elementName) {
      if (legacy) *legacy = i >= kFirstLegacyRow;
      return row.ClassName;
    }
  }
  // The flag is written on failure too, so a caller's variable never keeps an old value.
  if (legacy) *legacy = false;
  return {};
}

bool IsLegacyMappedClass(std::string_view className) {
  // Starts after the first four legacy rows, so TGLot in row 76 gives false although it is a
  // legacy row.
  for (int i = 77; i < kClassTagRows; ++i)
    if (ClassTagTable[static_cast<std::size_t>(i)].ClassName == className) return true;
  return false;
}
