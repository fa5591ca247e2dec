/*
 * Builds small drawings in memory and turns them into the bytes of an old file, for tests to load.
 * The version in the header chooses between two encodings: a 16-bit stream below version 2, a
 * component stream from there on. In both, an object is written by the layout found for its class
 * in a table, and a layout begins with the part common to its base. SampleDrawing joins a
 * coordinate system, six base objects, the objects under test and a closing point, then derives
 * the children and, for headers that store pixels, converts the coordinates. The samples refer to
 * the base objects by fixed ids, so these sets must change together.
 */
#include "support/LegacyFiles.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <stdexcept>

#include "model/RezClass.h"

namespace legacy {

// The term is a single leaf: operation 0 with its value. The child index -1 lies outside the
// nodes, which the tree writers store as an empty branch.
TTerm NumberTerm(double value, const std::string& text) {
  TTerm t;
  t.text = text;
  t.nodes = {{0, value, -1, -1}};
  return t;
}

// The root must be node 0, because the writers start there; its children are nodes 1 and 2. The
// text is stored as given and never compared with the nodes, so the caller keeps both in step, as
// in SumTerm(2, 3, "2+3").
TTerm SumTerm(double a, double b, const std::string& text) {
  TTerm t;
  t.text = text;
  t.nodes = {{2, 0, 1, 2}, {0, a, -1, -1}, {0, b, -1, -1}};
  return t;
}

// The number is read up to the point: "VESTRA 1.4" gives 1 and is binary, "VESTRA 2.5" gives 2 and
// is not. Text without digits behind the blank gives 0 and so counts as binary.
bool IsBinaryVersion(const std::string& header) {
  // "VESTRA x.y": the major version before the point.
  const std::size_t blank = header.find(' ');
  // A header without a blank is taken for the component stream.
  if (blank == std::string::npos) return false;
  return std::atoi(header.c_str() + blank + 1) < 2;
}

namespace {

// ---- Component stream ----------------------------------------------------------------------

void ComponentTree(TStreamWriter& s, const TTerm& t, int node) {
  // An index outside the nodes ends the branch with a single false. The tree goes out in preorder,
  // so the leaf of NumberTerm(3, "3") becomes true, 0, 3.0, false, false. The nodes must not form
  // a cycle, or the recursion would not end.
  if (node < 0 || node >= static_cast<int>(t.nodes.size())) {
    s.Bool(false);
    return;
  }
  const TTermNode& n = t.nodes[static_cast<std::size_t>(node)];
  s.Bool(true);
  s.Int(n.op);
  s.Ext(n.value);
  ComponentTree(s, t, n.left);
  ComponentTree(s, t, n.right);
}

// Every object: id, name, colour, pen, width, shape, flags, parents, children, the last
// distance, an unused float and integer, the brush.
void CBase(TStreamWriter& s, const TObject& o) {
  s.Int(o.id);
  s.Str(o.name);
  s.Int(static_cast<std::int32_t>(o.color));
  s.Int(o.penStyle);
  s.Int(o.lineWidth);
  s.Int(o.shape);
  s.Int(static_cast<std::int32_t>(o.flags));
  s.List(o.parents);
  s.List(o.children);
  s.Ext(o.lastDistance);
  s.Ext(0);
  s.Int(0);
  s.Int(o.brushStyle);
}

// A point: position, the optional named step values, the carrier parameter, the friends.
void CPoint(TStreamWriter& s, const TObject& o) {
  CBase(s, o);
  s.Ext(o.x);
  s.Ext(o.y);
  // The names come first so that these values can be told from the carrier parameter, which is
  // also a float. The second one depends on the first: a point with aniStep but no quant writes
  // neither.
  if (o.quant) {
    s.Str("Quant");
    s.Ext(*o.quant);
    if (o.aniStep) {
      s.Str("AniStep");
      s.Ext(*o.aniStep);
    }
  }
  s.Ext(o.param);
  s.List(o.friends);
}

// The two points of a line. The layouts of the special lines append their own values behind these
// four.
void CStraight(TStreamWriter& s, const TObject& o) {
  CBase(s, o);
  for (double v : {o.x1, o.y1, o.x2, o.y2}) s.Ext(v);
}

// The centre, a point of the circle and the radius. The radius is not calculated from the points,
// so the object must bring a fitting one.
void CCircle(TStreamWriter& s, const TObject& o) {
  CBase(s, o);
  for (double v : {o.x1, o.y1, o.x2, o.y2, o.radius}) s.Ext(v);
}

// A term that the object does not have is replaced by the constant 0, so that its place in the
// stream is always filled and the values behind it keep their positions.
void CTermAt(TStreamWriter& s, const TObject& o, std::size_t i) {
  WriteComponentTerm(s, i < o.terms.size() ? o.terms[i] : NumberTerm(0, "0"));
}

// A text: position (two floats in pixels, or integer pixels and the world position), box
// size, a font that is not used, the RTF text, the optional picture and offsets.
void CText(TStreamWriter& s, const TObject& o) {
  CBase(s, o);
  if (o.floatPosition) {
    s.Ext(o.screenX);
    s.Ext(o.screenY);
  } else {
    s.Int(o.screenX);
    s.Int(o.screenY);
    s.Ext(o.x);
    s.Ext(o.y);
  }
  s.Int(o.width);
  s.Int(o.height);
  s.Int(1);  // character set
  s.Int(0);  // pitch
  for (int i = 0; i < 4; ++i) s.Bool(false);
  s.Int(10);
  s.Str("Arial");
  s.Str(o.rtf);
  // The bytes go out raw behind their count, which is what tells where the picture ends and the
  // offsets begin.
  if (o.bitmapData) {
    s.Str("BITMAPDATA");
    s.Int(static_cast<std::int32_t>(o.bitmapData->size()));
    s.Raw(*o.bitmapData);
  }
  if (o.offsets) {
    s.Ext(o.offsets->first);
    s.Ext(o.offsets->second);
  }
}

using CLayout = std::function<void(TStreamWriter&, const TObject&)>;

// The layouts by the class that introduces them, the most derived first: a kind writes the
// layout of the first class it inherits from.
const std::vector<std::pair<const char*, CLayout>>& ComponentLayouts() {
  // LayoutOf stops at the first entry that a kind inherits from. A class placed behind its own
  // base would therefore be written with the base's layout and lose its extra values. The entry
  // for TRezObj must stay last, since it matches whatever inherits from that class.
  static const std::vector<std::pair<const char*, CLayout>> layouts = {
      {"TGXPoint",
       [](TStreamWriter& s, const TObject& o) {
         CPoint(s, o);
         CTermAt(s, o, 0);
         CTermAt(s, o, 1);
       }},
      {"TGCoordPt",
       [](TStreamWriter& s, const TObject& o) {
         CPoint(s, o);
         s.Ext(o.x);  // two values that are skipped
         s.Int(0);
       }},
      {"TGaugePoint",
       [](TStreamWriter& s, const TObject& o) {
         CPoint(s, o);
         s.Int(o.axisKind);
       }},
      {"TGOrigin",
       [](TStreamWriter& s, const TObject& o) {
         CPoint(s, o);
         for (double v : o.pictureWorld) s.Ext(v);
         s.Int(o.cosysType);
         if (o.pictureBlock) {
           s.Ext(0);
           s.Ext(0);
           s.Int(0);
           for (int v : o.pictureRect) s.Int(v);
           // Size and bytes follow only a rectangle with positive width and height. For {0, 0, 0,
           // 0} the block ends with the four edges, even if the object holds picture bytes.
           if (o.pictureRect[2] > o.pictureRect[0] && o.pictureRect[3] > o.pictureRect[1]) {
             s.Int(static_cast<std::int32_t>(o.pictureBytes.size()));
             s.Raw(o.pictureBytes);
           }
         }
       }},
      {"TGDoublePt",
       [](TStreamWriter& s, const TObject& o) {
         CPoint(s, o);
         s.Ext(o.secondX);
         s.Ext(o.secondY);
         s.Int(o.secondFlags);
         // The two parameters come last and without a name, so an object that lacks them simply
         // ends after the flags of the second solution.
         if (o.solutionParams) {
           s.Ext(o.solutionParams->first);
           s.Ext(o.solutionParams->second);
         }
       }},
      {"TGPoint", CPoint},
      {"TGXLine",
       [](TStreamWriter& s, const TObject& o) {
         CStraight(s, o);
         s.Ext(o.angle);
         CTermAt(s, o, 0);
       }},
      {"TGDirLine",
       [](TStreamWriter& s, const TObject& o) {
         CStraight(s, o);
         s.Ext(o.angle);
       }},
      {"TGBaseLine",
       [](TStreamWriter& s, const TObject& o) {
         CStraight(s, o);
         s.Ext(o.dirX);
         s.Ext(o.dirY);
       }},
      {"TGVector",
       [](TStreamWriter& s, const TObject& o) {
         CStraight(s, o);
         for (double v : o.stored) s.Ext(v);
         s.Ext(o.dx);
         s.Ext(o.dy);
       }},
      {"TGFixLine",
       [](TStreamWriter& s, const TObject& o) {
         CStraight(s, o);
         s.Ext(o.length);
       }},
      {"TGStraightLine", CStraight},
      {"TGArc",
       [](TStreamWriter& s, const TObject& o) {
         CCircle(s, o);
         for (double v : {o.x3, o.y3, o.startAngle, o.endAngle}) s.Ext(v);
       }},
      {"TGXCircle",
       [](TStreamWriter& s, const TObject& o) {
         CCircle(s, o);
         CTermAt(s, o, 0);
       }},
      {"TGCircle", CCircle},
      {"TGAngle",
       [](TStreamWriter& s, const TObject& o) {
         CBase(s, o);
         for (const TXY& p : o.positions) {
           s.Ext(p.x);
           s.Ext(p.y);
         }
         for (double v : {o.startAngle, o.endAngle, o.markRadius}) s.Ext(v);
         s.Bool(o.reversed);
       }},
      {"TGDistLine",
       [](TStreamWriter& s, const TObject& o) {
         CText(s, o);
         s.Int(o.endKinds[0]);
         s.Int(o.endKinds[1]);
         for (double v : o.measure) s.Ext(v);
       }},
      {"TGTextObj", CText},
      {"TGNumberObj",
       [](TStreamWriter& s, const TObject& o) {
         CBase(s, o);
         s.Int(o.screenX);
         s.Int(o.screenY);
         // Unlike in a point, the two named values are independent of each other and stand apart:
         // this one between position and size, the other behind the range.
         if (o.aniStep) {
           s.Str("AniStep");
           s.Ext(*o.aniStep);
         }
         s.Int(o.width);
         s.Int(o.height);
         for (double v : {o.value, o.minValue, o.maxValue}) s.Ext(v);
         if (o.quant) {
           s.Str("Quant");
           s.Ext(*o.quant);
         }
         s.Bool(o.showName);
       }},
      {"TGTermObj",
       [](TStreamWriter& s, const TObject& o) {
         CBase(s, o);
         s.Int(o.screenX);
         s.Int(o.screenY);
         if (o.commentHeader) {
           s.Str(o.commentHeader->first);
           s.Str(o.commentHeader->second);
         }
         s.Int(o.width);
         s.Int(o.height);
         // Being set decides, not the value: a stored 0 is written as well, as the sample of this
         // kind has it.
         if (o.hiddenTerm) s.Int(*o.hiddenTerm);
         s.Bool(o.showName);
         CTermAt(s, o, 0);
       }},
      {"TGArea",
       [](TStreamWriter& s, const TObject& o) {
         CBase(s, o);
         if (o.pattern) {
           s.Int(static_cast<std::int32_t>(o.pattern->size()));
           s.Raw(*o.pattern);
         }
         s.Bool(o.orientation);
         s.Str(o.operators);
       }},
      {"TGPolygon",
       [](TStreamWriter& s, const TObject& o) {
         CBase(s, o);
         // The brush style goes out a second time here; CBase has already ended with it.
         s.Int(o.brushStyle);
         s.ListBegin();
         // The corners form one flat list of integers, x and y in turn. No count is written, so
         // only the end of the list closes the run.
         for (const auto& [px, py] : o.run) {
           s.Int(px);
           s.Int(py);
         }
         s.ListEnd();
       }},
      {"TGLocLine",
       [](TStreamWriter& s, const TObject& o) {
         CBase(s, o);
         s.Int(o.traceStatus);
         s.ListBegin();
         // Each sample takes exactly three floats, whatever its length: {1, 2} is written as 1, 2,
         // 0, and a fourth value would be dropped. A list without a count can only be split again
         // if the groups have a fixed size.
         for (const std::vector<double>& p : o.samples)
           for (std::size_t i = 0; i < 3; ++i) s.Ext(i < p.size() ? p[i] : 0);
         s.ListEnd();
         s.Int(0);
         s.ListBegin();
         // Each saved point takes six values, five floats and an integer; the third float is a
         // constant 0.
         for (const TObject::TSaved& p : o.saved) {
           for (double v : {p.x, p.y, 0.0, p.dx, p.dy}) s.Ext(v);
           s.Int(p.flags);
         }
         s.ListEnd();
       }},
      {"TRezObj", CBase},
  };
  return layouts;
}

// ---- 16-bit stream -------------------------------------------------------------------------

void StreamTree(TBinaryWriter& s, const TTerm& t, int node) {
  // A missing branch is the number 0 in the place where a node has its tag 141. The leaf of
  // NumberTerm(3, "3") becomes 141, 0, 3.0, 0, 0. The operation takes a single byte here.
  if (node < 0 || node >= static_cast<int>(t.nodes.size())) {
    s.I16(0);
    return;
  }
  const TTermNode& n = t.nodes[static_cast<std::size_t>(node)];
  s.I16(141);
  s.Byte(static_cast<std::uint32_t>(n.op));
  s.Dbl(n.value);
  StreamTree(s, t, n.left);
  StreamTree(s, t, n.right);
}

// Every object: id, an unused value, name, palette index, pen, width, three shapes (the
// last counts), flags, three parent ids (0 for none), the children, the last distance.
void BBase(TBinaryWriter& s, const TObject& o) {
  s.I16(o.id);
  s.I16(0);
  s.Name(o.name);
  s.I16(static_cast<std::int32_t>(o.color));
  s.I16(o.penStyle);
  s.I16(o.lineWidth);
  for (int i = 0; i < 3; ++i) s.I16(o.shape);
  s.U16(o.flags);
  // There is room for exactly three parents: {6, 7} is written as 6, 7, 0, and a fourth would be
  // left out without an error.
  for (std::size_t i = 0; i < 3; ++i) s.I16(i < o.parents.size() ? o.parents[i] : 0);
  s.ObjList(o.children);
  s.Dbl(o.lastDistance);
}

// The step values and the carrier parameter have no place in this stream; the friends follow the
// position directly.
void BPoint(TBinaryWriter& s, const TObject& o) {
  BBase(s, o);
  s.Dbl(o.x);
  s.Dbl(o.y);
  s.ObjList(o.friends);
}

void BStraight(TBinaryWriter& s, const TObject& o) {
  BBase(s, o);
  for (double v : {o.x1, o.y1, o.x2, o.y2}) s.Dbl(v);
}

void BCircle(TBinaryWriter& s, const TObject& o) {
  BBase(s, o);
  for (double v : {o.x1, o.y1, o.x2, o.y2, o.radius}) s.Dbl(v);
}

// The tag is written here and the term is asked to leave it out, so that it appears once. As in
// the component stream, a missing term becomes the constant 0.
void BTermAt(TBinaryWriter& s, const TObject& o, std::size_t i) {
  s.I16(140);
  WriteStreamTerm(s, i < o.terms.size() ? o.terms[i] : NumberTerm(0, "0"), false);
}

// A label or a measurement: world position and offsets, the box's four edges.
void BLabelPart(TBinaryWriter& s, const TObject& o) {
  BBase(s, o);
  for (double v : {o.x, o.y, o.offsetX, o.offsetY}) s.Dbl(v);
  for (int v : o.box) s.I16(v);
}

using BLayout = std::function<void(TBinaryWriter&, const TObject&)>;

// The order follows the same rule as in ComponentLayouts, as the first match wins here too. Labels
// and comments have layouts of their own in this stream, while the component table has one entry
// for texts.
const std::vector<std::pair<const char*, BLayout>>& BinaryLayouts() {
  static const std::vector<std::pair<const char*, BLayout>> layouts = {
      {"TGCoordPt",
       [](TBinaryWriter& s, const TObject& o) {
         BPoint(s, o);
         s.Dbl(o.x);  // two values that are dropped
         s.Dbl(o.y);
       }},
      {"TGaugePoint",
       [](TBinaryWriter& s, const TObject& o) {
         BPoint(s, o);
         s.I16(o.axisKind);
       }},
      {"TGOrigin",
       [](TBinaryWriter& s, const TObject& o) {
         BPoint(s, o);
         for (double v : o.pictureWorld) s.Dbl(v);
         s.I16(o.cosysType);
       }},
      {"TGDoublePt",
       [](TBinaryWriter& s, const TObject& o) {
         BPoint(s, o);
         s.Dbl(o.secondX);
         s.Dbl(o.secondY);
         s.I16(o.secondFlags);
       }},
      {"TGPoint", BPoint},
      {"TGXLine",
       [](TBinaryWriter& s, const TObject& o) {
         BStraight(s, o);
         s.Dbl(o.angle);
         BTermAt(s, o, 0);
       }},
      {"TGDirLine",
       [](TBinaryWriter& s, const TObject& o) {
         BStraight(s, o);
         s.Dbl(o.angle);
       }},
      {"TGBaseLine",
       [](TBinaryWriter& s, const TObject& o) {
         BStraight(s, o);
         s.Dbl(o.dirX);
         s.Dbl(o.dirY);
       }},
      {"TGFixLine",
       [](TBinaryWriter& s, const TObject& o) {
         BStraight(s, o);
         s.Dbl(o.length);
       }},
      {"TGStraightLine", BStraight},
      {"TGXCircle",
       [](TBinaryWriter& s, const TObject& o) {
         BCircle(s, o);
         BTermAt(s, o, 0);
       }},
      {"TGCircle", BCircle},
      {"TGAngle",
       [](TBinaryWriter& s, const TObject& o) {
         BBase(s, o);
         for (const TXY& p : o.positions) {
           s.Dbl(p.x);
           s.Dbl(p.y);
         }
         for (double v : {o.startAngle, o.endAngle, o.markRadius}) s.Dbl(v);
         s.Byte(o.reversed ? 1 : 0);
       }},
      {"TGDistLine",
       [](TBinaryWriter& s, const TObject& o) {
         BLabelPart(s, o);
         s.I16(o.endKinds[0]);
         s.I16(o.endKinds[1]);
         for (double v : o.measure) s.Dbl(v);
       }},
      {"TGName", BLabelPart},
      {"TGComment",
       [](TBinaryWriter& s, const TObject& o) {
         BBase(s, o);
         s.Dbl(o.x);
         s.Dbl(o.y);
         s.I16(o.width);
         s.I16(o.height);
         s.ShortText("");  // a text that is not used
         s.ShortText(o.rtf);
       }},
      {"TGLocLine",
       [](TBinaryWriter& s, const TObject& o) {
         BBase(s, o);
         s.I16(50);
         // The locus is counted, not closed by an end mark, so the number must agree with the loop
         // below. Each sample is a tag and two floats: its third value is not written, and neither
         // are the saved points.
         s.I16(static_cast<std::int32_t>(o.samples.size()));
         s.I16(0);
         s.I16(0);
         for (const std::vector<double>& p : o.samples) {
           s.I16(169);
           s.Dbl(p.empty() ? 0 : p[0]);
           s.Dbl(p.size() < 2 ? 0 : p[1]);
         }
       }},
      {"TRezObj", BBase},
  };
  return layouts;
}

// Finds the class by name and returns the layout of the first entry it inherits from. The result
// refers into the static table, so it stays valid after the call. An unknown class or one without
// a layout throws, which stops a misspelt kind at the writer.
template <class Layouts>
const typename Layouts::value_type::second_type& LayoutOf(const Layouts& layouts, const std::string& kind) {
  const TRezClass* cls = FindRezClass(kind);
  if (!cls) throw std::invalid_argument("no class " + kind);
  for (const auto& [owner, layout] : layouts)
    if (cls->InheritsFrom(owner)) return layout;
  throw std::invalid_argument("no layout for " + kind);
}

// The 16-bit type codes; the label's six codes are one class.
const std::vector<std::pair<int, const char*>>& Codes() {
  // Number 169 is missing because it is no object: the locus writes it ahead of each of its
  // samples.
  static const std::vector<std::pair<int, const char*>> codes = {
      {153, "TGPoint"},     {154, "TGMiddlePt"},  {155, "TGMirrorPt"},   {156, "TGDoublePt"},
      {157, "TGSecondPt"},  {158, "TGLxLPt"},     {159, "TGShortLine"},  {160, "TGLongLine"},
      {161, "TGMSenkr"},    {162, "TGLot"},       {163, "TGParall"},     {164, "TGBaseLine"},
      {165, "TGCircle"},    {166, "TGBaseCircle"}, {167, "TGAngle"},     {168, "TGWHalb"},
      {170, "TGLocLine"},   {171, "TGName"},      {177, "TGFixCircle"},  {178, "TGFixLine"},
      {179, "TGDirLine"},   {180, "TGDistLine"},  {181, "TGAngleWidth"}, {182, "TGOrigin"},
      {183, "TGAxis"},      {184, "TGaugePoint"}, {185, "TGCoordPt"},    {186, "TGXCircle"},
      {187, "TGXLine"},     {188, "TGComment"},
  };
  return codes;
}

// The headers are compared as text, which orders them rightly as long as the minor version has one
// digit: "VESTRA 2.3" comes before "2.4", while "VESTRA 2.4" itself does not.
bool Before(const std::string& header, const char* version) {
  return IsBinaryVersion(header) ? true : header < std::string("VESTRA ") + version;
}

void BinaryFile(TBinaryWriter& s, const TDrawing& d) {
  // Both lists have the same frame: a tag, the count, two zeros, then the entries, each with a tag
  // of its own. A list that is switched off leaves no trace, not even a count of 0.
  if (d.penList) {
    s.I16(147);
    s.I16(static_cast<std::int32_t>(d.pens.size()));
    s.I16(0);
    s.I16(0);
    for (const TPen& p : d.pens) {
      s.I16(150);
      s.I16(p.style);
      s.I16(p.widthX);
      s.I16(p.widthY);
      s.U32(p.color);
    }
  }
  if (d.brushList) {
    s.I16(148);
    s.I16(static_cast<std::int32_t>(d.brushes.size()));
    s.I16(0);
    s.I16(0);
    for (const TBrush& b : d.brushes) {
      s.I16(151);
      s.I16(b.style);
      s.U32(b.color);
      s.I16(b.hatch);
    }
  }
  s.I16(d.objectTag);
  // The list: the id counter, six values of which the last is the count, two unused.
  s.I16(d.idCounter);
  for (int i = 0; i < 5; ++i) s.I16(0);
  s.I16(static_cast<std::int32_t>(d.objects.size()));
  s.I16(0);
  s.I16(0);
  for (const TObject& o : d.objects) {
    // A kind without a code is written with 0 and no error; KindSamples keeps such kinds out of
    // binary drawings.
    s.I16(BinaryCode(o.kind));
    WriteBinaryObject(s, o);
  }
  // The scale exists from version 1.4 on; a file with the header "VESTRA 1.3" goes straight on to
  // the terms. Of these, two at most are written, each with its tag.
  if (d.header >= "VESTRA 1.4") s.Dbl(d.scale);
  for (std::size_t i = 0; i < d.streamTerms.size() && i < 2; ++i) WriteStreamTerm(s, d.streamTerms[i], true);
}

void ComponentFile(TStreamWriter& s, const TDrawing& d) {
  s.Int32(d.copyrightCode);
  // The text follows only a code other than 0, so a text set beside the code 0 is not written.
  if (d.copyrightCode != 0) s.Str(d.copyrightText);
  s.Int(d.idCounter);
  if (d.aniSource) {
    s.Str(d.aniSource->first);
    s.Int(d.aniSource->second);
  }
  if (d.view) {
    for (double v : {d.view->scaleX, d.view->skewX, d.view->skewY, d.view->scaleY, d.view->pixelSize}) s.Ext(v);
    s.Int(d.view->originX);
    s.Int(d.view->originY);
  }
  s.Int32(static_cast<std::int32_t>(d.backColor));
  s.ListBegin();
  for (const TObject& o : d.objects) {
    s.Str(o.kind);
    WriteComponentObject(s, o);
  }
  s.ListEnd();
  s.Ext(d.scale);
  // From 2.4 on, the terms are left out even if the drawing has some, and the units follow the
  // scale directly.
  if (Before(d.header, "2.4")) {
    for (const auto& [comment, term] : d.legacyTerms) {
      s.Str(comment);
      WriteComponentTerm(s, term);
    }
    // The units follow only behind both terms.
    if (d.legacyTerms.size() < 2) return;
  }
  // The closing values have no names and are known by their position alone. Each therefore needs
  // the ones before it: with one unit missing, neither the units nor the solution order nor the
  // tools are written.
  if (!d.lengthUnit || !d.angleUnit) return;
  s.Str(*d.lengthUnit);
  s.Str(*d.angleUnit);
  if (!d.solutionOrder) return;
  s.Int(*d.solutionOrder);
  if (!d.tools) return;
  s.Str(*d.tools);
}

}  // namespace

// The angle mode is optional and announced by its name, which sets it apart from the tree, whose
// first value is a bool. A term without nodes passes the index -1 and so stores an empty tree as
// one false.
void WriteComponentTerm(TStreamWriter& s, const TTerm& t) {
  s.Int(t.status);
  s.Str(t.text);
  if (t.angleMode) {
    s.Str("AngleMode");
    s.Int(*t.angleMode);
  }
  ComponentTree(s, t, t.nodes.empty() ? -1 : 0);
}

// The tag is left out for a caller that has already written it, as BTermAt does; the terms at the
// end of the file need it.
void WriteStreamTerm(TBinaryWriter& s, const TTerm& t, bool withTag) {
  if (withTag) s.I16(140);
  s.Byte(static_cast<std::uint32_t>(t.status));
  // A string[255]: its length byte and 255 characters, the unused ones zero.
  const std::size_t n = std::min<std::size_t>(t.text.size(), 255);
  s.Byte(static_cast<std::uint32_t>(n));
  // The text "2+3" gives the length 3, its three characters and 252 zeros. The field thus has the
  // same size for every term, and longer text is cut to 255 characters.
  std::string chars = t.text.substr(0, n);
  chars.resize(255, '\0');
  s.Raw(chars);
  StreamTree(s, t, t.nodes.empty() ? -1 : 0);
}

// Writes the values alone; the name of the kind goes ahead of them in ComponentFile. An unknown
// kind throws.
void WriteComponentObject(TStreamWriter& s, const TObject& o) { LayoutOf(ComponentLayouts(), o.kind)(s, o); }

// Writes the values alone; the type code goes ahead of them in BinaryFile.
void WriteBinaryObject(TBinaryWriter& s, const TObject& o) { LayoutOf(BinaryLayouts(), o.kind)(s, o); }

// The result 0 means that the 16-bit stream has no code for the kind; no entry of the table uses
// that number.
int BinaryCode(const std::string& kind) {
  for (const auto& [code, cls] : Codes())
    if (kind == cls) return code;
  return 0;
}

// The header has the same form in both formats, so the version can be read before the rest is
// understood. The component part has a writer of its own, and its bytes are joined on behind the
// header.
std::string WriteFile(const TDrawing& d) {
  if (IsBinaryVersion(d.header)) {
    TBinaryWriter s;
    s.ShortText(d.header);
    BinaryFile(s, d);
    return s.w.Take();
  }
  TBinaryWriter head;
  head.ShortText(d.header);
  TStreamWriter s;
  ComponentFile(s, d);
  return head.w.Take() + s.w.Take();
}

// The five objects take the ids 1 to 5 in list order: the origin, the x and y axis, then the unit
// point of each axis. The base objects continue with 6, so another object here would shift into
// their ids.
std::vector<TObject> CoordinateSystem(bool binary) {
  std::vector<TObject> cs(5);
  TObject& o = cs[0];
  o.kind = "TGOrigin";
  o.id = 1;
  o.name = "O";
  o.cosysType = 1;
  const char* axisNames[2] = {binary ? "xa" : "xa|x", binary ? "ya" : "ya|y"};
  for (int i = 1; i <= 2; ++i) {
    TObject& a = cs[static_cast<std::size_t>(i)];
    a.kind = "TGAxis";
    a.id = i + 1;
    a.name = axisNames[i - 1];
    a.parents = {1};
    // The x axis gets (1, 0) and the y axis (0, 1), both as second point and as direction.
    a.x2 = i == 1 ? 1 : 0;
    a.y2 = i == 1 ? 0 : 1;
    a.dirX = i == 1 ? 1 : 0;
    a.dirY = i == 1 ? 0 : 1;
  }
  for (int i = 3; i <= 4; ++i) {
    TObject& u = cs[static_cast<std::size_t>(i)];
    u.kind = "TGaugePoint";
    u.id = i + 1;
    u.name = i == 3 ? "X_1" : "Y_1";
    // The parent is the axis by its id, not its index: the point at index 3 has the id 4 and
    // belongs to axis 2, the one at index 4 has the id 5 and belongs to axis 3.
    u.parents = {i - 1};
    u.flags = 0x3000;  // hidden
    u.x = i == 3 ? 1 : 0;
    u.y = i == 3 ? 0 : 1;
    u.axisKind = i - 2;  // 1 the x axis, 2 the y axis
  }
  return cs;
}

namespace {

TObject Make(const std::string& kind, int id, const std::string& name, std::vector<int> parents = {}) {
  TObject o;
  o.kind = kind;
  o.id = id;
  o.name = name;
  o.parents = std::move(parents);
  return o;
}

TObject FreePoint(int id, const std::string& name, double x, double y) {
  TObject o = Make("TGPoint", id, name);
  o.x = x;
  o.y = y;
  o.shape = 0;
  return o;
}

// An object given by two points, the direction running from p to q without being scaled to length
// 1: from (1, 2) to (2, 3) it is (1, 1). For circles, p is the centre and q a point of the circle.
// The radius is left to the caller.
TObject Through(const std::string& kind, int id, const std::string& name, std::vector<int> parents, TXY p,
                TXY q) {
  TObject o = Make(kind, id, name, std::move(parents));
  o.x1 = p.x;
  o.y1 = p.y;
  o.x2 = q.x;
  o.y2 = q.y;
  o.dirX = q.x - p.x;
  o.dirY = q.y - p.y;
  return o;
}

// The numbers of the samples derive from these corners: AB is 3 long and horizontal, AC is (1, 3)
// with the length sqrt(10), BC is (-2, 3) with the length sqrt(13). The angle at A is therefore
// atan2(3, 1). Moving a corner means recalculating the samples.
constexpr TXY kA{1, 2}, kB{4, 2}, kC{2, 5};

}  // namespace

// The ids 6 to 11 are fixed, because the samples name them as parents: the points A, B and C, the
// segment g from A to B, the line h through A and C, and the circle k about A through B. Parents
// stand before their children.
std::vector<TObject> BaseObjects() {
  std::vector<TObject> base = {FreePoint(6, "A", kA.x, kA.y), FreePoint(7, "B", kB.x, kB.y),
                               FreePoint(8, "C", kC.x, kC.y)};
  base.push_back(Through("TGShortLine", 9, "g", {6, 7}, kA, kB));
  base.push_back(Through("TGLongLine", 10, "h", {6, 8}, kA, kC));
  TObject k = Through("TGCircle", 11, "k", {6, 7}, kA, kB);
  k.radius = 3;
  base.push_back(k);
  return base;
}

// SampleDrawing puts this point last. Its values come out right only if the objects before it were
// read to their exact length.
TObject Sentinel() { return FreePoint(99, "Z", 7, -3); }

std::vector<TKindSample> KindSamples(bool binary) {
  std::vector<TKindSample> rows;
  // In a binary set, kinds without a type code are passed over. Without a third argument the kind
  // is expected to load as itself; the argument names the class where an old kind loads as another
  // one.
  auto add = [&](const std::string& kind, std::vector<TObject> objects, const std::string& loadsAs = "") {
    if (binary && BinaryCode(kind) == 0) return;
    rows.push_back({kind, std::move(objects), loadsAs.empty() ? kind : loadsAs});
  };
  const int id = kSampleId;

  TObject p = FreePoint(id, "D", -2, -1);
  if (!binary) {
    p.quant = 0.5;
    p.aniStep = 0.25;
  }
  p.param = 0.75;
  add("TGPoint", {p});

  // The midpoint of A (1, 2) and B (4, 2).
  TObject m = Make("TGMiddlePt", id, "M", {6, 7});
  m.x = 2.5;
  m.y = 2;
  add("TGMiddlePt", {m});

  TObject xp = Make("TGXPoint", id, "P");
  xp.x = 5;
  xp.y = 1.5;
  // The terms agree with the stored position: 2+3 is x = 5, and 1.5 is y.
  xp.terms = {SumTerm(2, 3, "2+3"), NumberTerm(1.5, "1.5")};
  add("TGXPoint", {xp});

  TObject cp = Make("TGCoordPt", id, "Q");
  cp.x = 3;
  cp.y = 3;
  add("TGCoordPt", {cp});

  // The circle k and the line h meet at A +- 3 (1, 3) / sqrt(10).
  const double ux = 3 / std::sqrt(10.0), uy = 9 / std::sqrt(10.0);
  // The line h has the direction (1, 3) of length sqrt(10), and k the radius 3, so the steps are
  // about 0.949 and 2.846. The solutions are about (1.949, 4.846) and (0.051, -0.846).
  TObject dp = Make("TGDoublePt", id, "S", {11, 10});
  dp.x = kA.x + ux;
  dp.y = kA.y + uy;
  dp.secondX = kA.x - ux;
  dp.secondY = kA.y - uy;
  dp.secondFlags = 0x2000;
  if (!binary) dp.solutionParams = std::make_pair(0.5, -0.5);
  add("TGDoublePt", {dp}, "TGIntersectPt");
  // The second solution is a child of the double point, so that its row needs both objects. It
  // takes the next id and repeats the position already stored as the second one.
  TObject sp = Make("TGSecondPt", id + 1, "S2", {id});
  sp.x = dp.secondX;
  sp.y = dp.secondY;
  add("TGSecondPt", {dp, sp}, "TGIntersectPt");

  add("TGShortLine", {Through("TGShortLine", id, "s", {7, 8}, kB, kC)});
  add("TGLongLine", {Through("TGLongLine", id, "l", {7, 8}, kB, kC)});
  add("TGMSenkr", {Through("TGMSenkr", id, "m", {6, 7}, {2.5, 2}, {2.5, 3})});
  // The foot of the perpendicular from C (2, 5) to g, which lies on y = 2, is (2, 2).
  add("TGLot", {Through("TGLot", id, "n", {9, 8}, {2, 2}, kC)}, "TGSenkr");
  // The second point is C moved by AB, (2, 5) + (3, 0) = (5, 5).
  add("TGParall", {Through("TGParall", id, "q", {9, 8}, kC, {5, 5})});
  add("TGWHalb", {Through("TGWHalb", id, "w", {7, 6, 8}, kA, {2, 4})});
  add("TGBaseLine", {Through("TGBaseLine", id, "b", {6}, kA, {2, 3})});

  TObject dl = Through("TGDirLine", id, "d", {6, 7}, kA, {2, 2.5});
  dl.angle = 0.5;
  add("TGDirLine", {dl});
  TObject xl = dl;
  xl.kind = "TGXLine";
  xl.terms = {NumberTerm(30, "30")};
  add("TGXLine", {xl});

  TObject fl = Through("TGFixLine", id, "f", {6}, kA, {4, 2});
  fl.length = 3;
  add("TGFixLine", {fl});
  TObject vl = Through("TGVector", id, "v", {6, 7}, kA, kB);
  vl.stored[0] = kA.x;
  vl.stored[1] = kA.y;
  vl.stored[2] = kB.x;
  vl.stored[3] = kB.y;
  vl.dx = 3;
  add("TGVector", {vl});

  TObject c = Through("TGCircle", id, "c", {7, 8}, kB, kC);
  c.radius = std::sqrt(13.0);
  add("TGCircle", {c});
  TObject bc = Through("TGBaseCircle", id, "bc", {6}, kA, {3, 2});
  bc.radius = 2;
  add("TGBaseCircle", {bc});
  TObject fc = Through("TGFixCircle", id, "fc", {6}, kA, {3, 2});
  fc.radius = 2;
  add("TGFixCircle", {fc});
  TObject xc = fc;
  xc.kind = "TGXCircle";
  xc.terms = {NumberTerm(2, "2")};
  add("TGXCircle", {xc});

  // The arc about A starts at B with the angle 0. C only sets the direction of its end: it is
  // sqrt(10), about 3.16, away from A, while the radius is 3.
  TObject arc = Through("TGArc", id, "bo", {6, 7, 8}, kA, kB);
  arc.radius = 3;
  arc.x3 = kC.x;
  arc.y3 = kC.y;
  arc.startAngle = 0;
  arc.endAngle = std::atan2(3.0, 1.0);
  add("TGArc", {arc});

  // The parents have the vertex in the middle, B, A, C, but the stored positions begin with it: A,
  // B, C.
  TObject an = Make("TGAngle", id, "al", {7, 6, 8});
  an.positions[0] = kA;
  an.positions[1] = kB;
  an.positions[2] = kC;
  an.startAngle = 0;
  an.endAngle = std::atan2(3.0, 1.0);
  an.markRadius = 1;
  add("TGAngle", {an});

  // The row serves both streams, so the place is given twice. A is at pixel (200 + 40 * 1, 150 -
  // 40 * 2) = (240, 70), and the box of 10 by 12 pixels ends at (250, 82).
  TObject label = Make("TGName", id, "A", {6});
  label.flags = 0x3200;
  label.x = kA.x;
  label.y = kA.y;
  label.screenX = 240;
  label.screenY = 70;
  label.width = 10;
  label.height = 12;
  label.offsets = std::make_pair(5.0, -5.0);
  label.box[0] = 240;
  label.box[1] = 70;
  label.box[2] = 250;
  label.box[3] = 82;
  label.rtf = "{\\rtf1 A}";
  add("TGName", {label});

  TObject tb = Make("TGComment", id, "T");
  tb.screenX = 20;
  tb.screenY = 30;
  tb.x = -4.5;
  tb.y = 3;
  tb.width = 80;
  tb.height = 20;
  tb.rtf = "{\\rtf1\\ansi Hallo}";
  tb.offsets = std::make_pair(0.0, 0.0);
  add("TGComment", {tb});

  // World and screen position agree in the sample view: 200 + 40 * 2.5 = 300 and 150 + 40 * 1.25 =
  // 200. The box adds the size of 40 by 12.
  TObject dist = Make("TGDistLine", id, "d(A;B)", {6, 7});
  dist.screenX = 300;
  dist.screenY = 200;
  dist.x = 2.5;
  dist.y = -1.25;
  dist.width = 40;
  dist.height = 12;
  dist.offsets = std::make_pair(0.0, 0.0);
  dist.box[0] = 300;
  dist.box[1] = 200;
  dist.box[2] = 340;
  dist.box[3] = 212;
  dist.measure[0] = 3;
  dist.measure[1] = kA.x;
  dist.measure[2] = kA.y;
  dist.measure[3] = kB.x;
  dist.measure[4] = kB.y;
  dist.measure[5] = 3;
  add("TGDistLine", {dist});
  TObject aw = dist;
  aw.kind = "TGAngleWidth";
  aw.name = "w(B;A;C)";
  aw.parents = {7, 6, 8};
  aw.measure[0] = std::atan2(3.0, 1.0);
  add("TGAngleWidth", {aw});

  TObject slider = Make("TGNumberObj", id, "a");
  slider.screenX = 20;
  slider.screenY = 250;
  slider.aniStep = 0.5;
  slider.width = 120;
  slider.height = 20;
  slider.value = 2;
  slider.minValue = 0;
  slider.maxValue = 5;
  slider.quant = 0.5;
  add("TGNumberObj", {slider});

  TObject term = Make("TGTermObj", id, "T1");
  term.screenX = 20;
  term.screenY = 200;
  term.commentHeader = std::make_pair(std::string("Summe"), std::string("T1 ="));
  term.width = 80;
  term.height = 20;
  term.hiddenTerm = 0;
  term.terms = {SumTerm(2, 3, "2+3")};
  add("TGTermObj", {term});

  TObject area = Make("TGArea", id, "F", {6, 7, 8});
  area.orientation = true;
  area.operators = "&";
  add("TGArea", {area});

  TObject poly = Make("TGPolygon", id, "p", {6, 7, 8});
  poly.brushStyle = 1;
  // The run is in pixels from the start, and ToPixels leaves it alone: A is (240, 70), B (360,
  // 70), C (280, -50). The first corner is repeated to close the outline.
  poly.run = {{240, 70}, {360, 70}, {280, -50}, {240, 70}};
  add("TGPolygon", {poly});

  // The 16-bit stream's locus drops its stored parents, while they still list it as their
  // child: the file is sound all the same.
  TObject trace = Make("TGLocLine", id, "o", {9, 6});
  trace.traceStatus = 0;
  trace.samples = {{1, 2, 0}, {2, 2, 0}, {3, 2, 0}};
  trace.saved = {{1, 2, 0, 0, 0x3200}};
  add("TGLocLine", {trace});
  return rows;
}

// Derives the children from the parents, replacing what was there, so a second call changes
// nothing. A child appears once even if it names a parent twice, in the order of the object list,
// and a parent id that no object has is ignored.
void LinkChildren(std::vector<TObject>& objects) {
  for (TObject& o : objects) o.children.clear();
  for (const TObject& child : objects)
    for (int parent : child.parents)
      for (TObject& o : objects)
        if (o.id == parent && std::find(o.children.begin(), o.children.end(), child.id) == o.children.end())
          o.children.push_back(child.id);
}

// From 2.5 on, the coordinates stay in world units.
bool StoresPixels(const std::string& header) { return IsBinaryVersion(header) || header < "VESTRA 2.5"; }

namespace {

// World to pixels of the sample view: 40 pixels per unit, the origin at (200, 150).
double PixelX(double x) { return 200 + 40 * x; }
// World y points up and screen y down, hence the minus: y = 2 is pixel 70, and y = 5 is -50, above
// the upper edge.
double PixelY(double y) { return 150 - 40 * y; }

// Converts the coordinates whatever the kind; those that a kind does not use are changed too, but
// its layout does not write them. It must run once per object, since a second pass would scale the
// pixels again.
void ToPixels(TObject& o) {
  if (o.kind == "TGOrigin") {
    o.x = 200;
    o.y = 150;
    return;
  }
  o.x = PixelX(o.x);
  o.y = PixelY(o.y);
  o.x1 = PixelX(o.x1);
  o.y1 = PixelY(o.y1);
  o.x2 = PixelX(o.x2);
  o.y2 = PixelY(o.y2);
  o.x3 = PixelX(o.x3);
  o.y3 = PixelY(o.y3);
  o.secondX = PixelX(o.secondX);
  o.secondY = PixelY(o.secondY);
  for (TXY& p : o.positions) p = {PixelX(p.x), PixelY(p.y)};
  // Lengths are scaled but not shifted: the radius 3 of the circle k becomes 120 pixels.
  o.radius *= 40;
  o.length *= 40;
  o.dirY = -o.dirY;  // screen directions, y downwards
}

}  // namespace

TDrawing SampleDrawing(const std::string& header, const std::vector<TObject>& objects) {
  TDrawing d;
  d.header = header;
  const bool binary = IsBinaryVersion(header);
  d.objects = CoordinateSystem(binary);
  for (const TObject& o : BaseObjects()) d.objects.push_back(o);
  for (const TObject& o : objects) d.objects.push_back(o);
  d.objects.push_back(Sentinel());
  // The children can be found only when the list is complete, as the samples add children to the
  // base objects in front of them.
  LinkChildren(d.objects);
  if (StoresPixels(header))
    for (TObject& o : d.objects) ToPixels(o);
  // View and units exist in the component stream alone. The byte B0 is the degree sign in Latin-1,
  // and the blank behind it also ends the hex escape.
  if (!binary) {
    d.view = TView{};
    d.lengthUnit = " cm ";
    d.angleUnit = " \xB0 ";
  }
  return d;
}

std::string Store(const std::string& folder, const std::string& name, const std::string& bytes) {
  // A plain write: the tests write thousands of files, which need no flush to the disk.
  const std::string path = folder + "/" + name;
  // Binary mode keeps line-end bytes as they are, and an existing file of that name is replaced.
  // The folder must exist already.
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  // A failed open or write leaves the stream in its error state, so this one check catches those
  // failures as well as that of the flush.
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
  return path;
}

}  // namespace legacy
