#pragma once
// Writers of whole construction files in the older stream formats, from a description of
// the construction: the 16-bit tagged stream of versions 0.9 to 1.x and the component
// stream of versions 2.0 to 2.6. Each kind's own fields are written in the order the
// format gives them, independent of the readers, so that the tests can hold the readers
// against it.
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "support/StreamWriter.h"

namespace legacy {

// A term in the older stored forms: status, text, angle mode (component stream only) and
// its tree, nodes[0] the root; a node's children are indices into `nodes` (-1: none).
struct TTermNode {
  int op = 0;
  double value = 0;
  int left = -1, right = -1;
};
struct TTerm {
  int status = 3;
  std::string text;
  std::optional<int> angleMode;
  std::vector<TTermNode> nodes;
};
// A number constant as a term ("2.5" and its one node).
TTerm NumberTerm(double value, const std::string& text);
// The sum of two constants ("2+3").
TTerm SumTerm(double a, double b, const std::string& text);

struct TXY {
  double x = 0, y = 0;
};

// One object of the construction. The common fields hold for every kind; of the others,
// each kind writes those its format names (see WriteComponentObject / WriteBinaryObject).
struct TObject {
  std::string kind;  // the registered class name, e.g. "TGPoint"
  int id = 0;
  std::string name;
  std::uint32_t color = 0;  // component stream: the colour; 16-bit stream: a palette index
  int penStyle = 0, lineWidth = 1, shape = 1, brushStyle = 1;
  std::uint32_t flags = 0x3200;  // visible, in window, valid
  std::vector<int> parents, children;
  double lastDistance = 0;

  // Points.
  double x = 0, y = 0;
  std::optional<double> quant, aniStep;  // the optional named values of the component stream
  double param = 0;
  std::vector<int> friends;
  // Lines, circles and arcs: the two defining positions, the radius, the direction, the
  // angle, the length, the vector's move and the arc's third position and angles.
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0, radius = 0;
  double dirX = 1, dirY = 0, angle = 0, length = 0, dx = 0, dy = 0;
  double x3 = 0, y3 = 0, startAngle = 0, endAngle = 0;
  // The vector's four stored doubles before its move.
  double stored[4] = {0, 0, 0, 0};
  // Coordinate terms (TGXPoint: two), the radius or angle term, the term display's term.
  std::vector<TTerm> terms;
  // The two-solution point's second solution.
  double secondX = 0, secondY = 0;
  int secondFlags = 0;
  std::optional<std::pair<double, double>> solutionParams;
  // Origin: the old background's world corners, the system's type, and the optional block
  // of the picture (two floats, an integer, the pixel rectangle, the bitmap bytes).
  double pictureWorld[4] = {0, 0, 0, 0};
  int cosysType = 0;
  bool pictureBlock = false;
  int pictureRect[4] = {0, 0, 0, 0};
  std::string pictureBytes;
  // Unit point of an axis.
  int axisKind = 0;
  // Texts, labels, comments and measurements: screen position, world position (written
  // only in the integer form of the position), box size, the RTF text, the optional
  // picture and offsets (pixels).
  int screenX = 0, screenY = 0;
  bool floatPosition = false;  // the position as two floats (screen pixels) only
  int width = 0, height = 0;
  std::string rtf = "{\\rtf1 }";
  std::optional<std::string> bitmapData;
  std::optional<std::pair<double, double>> offsets;
  // The 16-bit label's offsets (world) and box, the measurement's end kinds and values.
  double offsetX = 0, offsetY = 0;
  int box[4] = {0, 0, 0, 0};
  int endKinds[2] = {0, 0};
  double measure[7] = {0, 0, 0, 0, 0, 0, 0};  // value, x1, y1, x2, y2, dx, dy
  // Numbers: slider values, the term display's comment and header, its shown state.
  double value = 0, minValue = 0, maxValue = 0;
  bool showName = true;
  std::optional<std::pair<std::string, std::string>> commentHeader;
  std::optional<int> hiddenTerm;
  // Areas: the pattern bitmap (absent: no byte count), orientation and operators.
  std::optional<std::string> pattern;
  bool orientation = false;
  std::string operators;
  // Polygons: the brush and the screen run.
  std::vector<std::pair<int, int>> run;
  // Angles: the three positions, the mark's radius and the reversed state.
  TXY positions[3];
  double markRadius = 0;
  bool reversed = false;
  // Loci: the trace status, the samples (x, y, z) and the saved point states (x, y,
  // unused, dx, dy, flags).
  int traceStatus = 0;
  std::vector<std::vector<double>> samples;
  struct TSaved {
    double x = 0, y = 0, dx = 0, dy = 0;
    int flags = 0;
  };
  std::vector<TSaved> saved;
};

// A pen and a brush record of the 16-bit lists.
struct TPen {
  int style = 0, widthX = 1, widthY = 1;
  std::uint32_t color = 0;
};
struct TBrush {
  int style = 0;
  std::uint32_t color = 0;
  int hatch = 0;
};

// The stored view of a component stream construction.
struct TView {
  double scaleX = 40, skewX = 0, skewY = 0, scaleY = -40, pixelSize = 0.025;
  int originX = 200, originY = 150;
};

// A whole file.
struct TDrawing {
  std::string header = "VESTRA 2.6";
  int idCounter = 100;
  std::vector<TObject> objects;
  double scale = 40;  // pixels per world unit at saving

  // 16-bit stream.
  std::vector<TPen> pens;
  std::vector<TBrush> brushes;
  bool penList = true, brushList = true;
  int objectTag = 149;
  std::vector<TTerm> streamTerms;  // up to two after the scale

  // Component stream.
  int copyrightCode = 0;
  std::string copyrightText;
  std::optional<std::pair<std::string, int>> aniSource;
  std::optional<TView> view;
  std::uint32_t backColor = 0xFFFFFF;
  // The tail, each item written only when it and all before it are present.
  std::vector<std::pair<std::string, TTerm>> legacyTerms;  // files before 2.4: comment, term
  std::optional<std::string> lengthUnit, angleUnit;
  std::optional<int> solutionOrder;
  std::optional<std::string> tools;
};

// Whether the header's version is below 2.0 (the 16-bit family).
bool IsBinaryVersion(const std::string& header);

// The file's bytes.
std::string WriteFile(const TDrawing& drawing);

// One object's data behind its class name or code, in either stream.
void WriteComponentObject(TStreamWriter& s, const TObject& o);
void WriteBinaryObject(TBinaryWriter& s, const TObject& o);
// The 16-bit type code of a kind; 0 when the 16-bit stream has none.
int BinaryCode(const std::string& kind);
// Term forms.
void WriteComponentTerm(TStreamWriter& s, const TTerm& t);
void WriteStreamTerm(TBinaryWriter& s, const TTerm& t, bool withTag);

// Small examples: the coordinate system of a drawing (origin, two axes, two unit points)
// with ids 1 to 5, for either family.
std::vector<TObject> CoordinateSystem(bool binary);

// The objects every sample drawing has behind its coordinate system: free points A (6),
// B (7), C (8) at (1, 2), (4, 2), (2, 5), the segment g = AB (9), the line h = AC (10), the
// circle k about A through B (11); and the free point Z (99) at (7, -3) behind the sample's
// own objects, whose position shows that everything before it was read as written.
std::vector<TObject> BaseObjects();
TObject Sentinel();
constexpr int kSampleId = 20;

// One sample per kind with fields of its own in a stream: its objects (the one of the
// kind has id kSampleId), and the class it has after loading.
struct TKindSample {
  std::string kind;
  std::vector<TObject> objects;
  std::string loadsAs;
};
std::vector<TKindSample> KindSamples(bool binary);

// A drawing of the given version: the coordinate system, the base objects, `objects`,
// the sentinel. Files that store pixel units (before 2.5) get their positions in pixels
// of a view with 40 pixels per unit and the origin at pixel (200, 150).
TDrawing SampleDrawing(const std::string& header, const std::vector<TObject>& objects);
// Every object's children: the objects that name it as a parent.
void LinkChildren(std::vector<TObject>& objects);
// Whether a version stores pixel units.
bool StoresPixels(const std::string& header);

// A file's bytes in a new file of the folder; returns its path.
std::string Store(const std::string& folder, const std::string& name, const std::string& bytes);

}  // namespace legacy
