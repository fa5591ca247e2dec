// Measurements: the measured segment of every pair of kinds, the value texts with the
// construction's decimals, separator and units, parent order and names, bad parents,
// dragging the label across a zoom, the pixels of a cut segment and of a connector, the
// file and stream forms, and the terms that read distances and angle widths.
#include "objects/RezMeasure.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

#include "base/FormatEdit.h"
#include "base/GlobVars.h"
#include "base/Utility.h"
#include "model/RezLine.h"
#include "model/RezNumbers.h"
#include "model/terms/TBaum.h"
#include "objects/Angle.h"
#include "objects/ExampleFile.h"
#include "objects/RezCircle.h"
#include "objects/RezPolygon.h"
#include "objects/RezSegments.h"
#include "platform/ByteStream.h"
#include "platform/ComponentReader.h"
#include "support/StreamWriter.h"
#include "support/KindFixture.h"
#include "support/TempDir.h"

namespace {

constexpr double kPi = std::numbers::pi;
const std::string kDegree = " \xB0 ";
const std::string kSquareCm = " cm\xB2 ";

class MeasureTest : public KindTest {
 protected:
  TGPoint* Named(double x, double y, const char* name) {
    TGPoint* p = Free(x, y);
    p->Name = name;
    return p;
  }
  TGLongLine* Line(double x1, double y1, double x2, double y2) {
    return Add(TGLongLine::Create(&list, Free(x1, y1), Free(x2, y2), true));
  }
  TGShortLine* Segment(double x1, double y1, double x2, double y2) {
    return Add(TGShortLine::Create(&list, Free(x1, y1), Free(x2, y2), true));
  }
  TGCircle* Circle(double cx, double cy, double r) {
    return Add(TGCircle::Create(&list, true, Free(cx, cy), Free(cx + r, cy)));
  }
  TGDistLine* Dist(TRezObj* a, TRezObj* b) { return Add(TGDistLine::Create(&list, true, a, b)); }
  TGAngle* Angle(TRezObj* a, TRezObj* v, TRezObj* b) { return Add(TGAngle::Create(&list, true, a, v, b)); }
  TGAngleWidth* Width(TRezObj* angle) { return Add(TGAngleWidth::Create(&list, true, angle)); }
  TGAreaSize* AreaOf(TRezObj* area) { return Add(TGAreaSize::Create(&list, true, area)); }
  // A square of side 2 about (cx, cy).
  TGPolygon* Square(double cx, double cy) {
    std::vector<TRezObj*> v{Free(cx - 1, cy - 1), Free(cx + 1, cy - 1), Free(cx + 1, cy + 1), Free(cx - 1, cy + 1)};
    v.push_back(v.front());
    return Add(TGPolygon::Create(&list, true, v));
  }
  // A press on the label, a move by (dx, dy) pixels and the release, as the executer
  // drives them.
  void DragLabel(TGDistLine* m, int dx, int dy) {
    const plat::Point at{(m->BoxRect.left + m->BoxRect.right) / 2, (m->BoxRect.top + m->BoxRect.bottom) / 2};
    double x = 0, y = 0;
    list.ScreenToWorld(at.x, at.y, x, y);
    ASSERT_EQ(m->DistanceTo(x, y), 0);
    list.TrackMouse(at);
    list.StartDrag(m);
    m->StartTextDrag(at.x, at.y);
    list.DragTo(at.x + dx, at.y + dy, false);
    m->EndTextDrag();
    list.EndDrag(true);
  }
  void Redraw() {
    c.screen.Fill(plat::kWhite);
    list.RedrawAll();
  }
  plat::Color At(int x, int y) const { return c.screen.Pixel(x, y); }
  bool AnyPixelIn(const plat::Rect& r, plat::Color color) const {
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x)
        if (At(x, y) == color) return true;
    return false;
  }
};

// ---- The measured segment ----

struct TEnds {
  double x1, y1, x2, y2;
};

TEST_F(MeasureTest, EveryPairOfKindsMeasuresItsSegment) {
  const double r2 = std::sqrt(2.0);
  struct Case {
    const char* what;
    std::function<std::pair<TRezObj*, TRezObj*>()> make;
    bool valid;
    double value;
    TEnds ends;     // parent 0 first
    bool anyOrder;  // parents of equal rank: the ends may come either way
  };
  const Case cases[] = {
      {"two points", [&] { return std::pair<TRezObj*, TRezObj*>{Free(1, 1), Free(4, 5)}; }, true, 5, {1, 1, 4, 5}, true},
      {"a point and its foot on a line", [&] { return std::pair<TRezObj*, TRezObj*>{Free(0.5, 3), Line(-1, 0, 2, 0)}; },
       true, 3, {0.5, 3, 0.5, 0}, false},
      {"a point and the nearest circle point",
       [&] { return std::pair<TRezObj*, TRezObj*>{Free(5, 0), Circle(0, 0, 2)}; }, true, 3, {5, 0, 2, 0}, false},
      {"a point at the circle's centre", [&] { return std::pair<TRezObj*, TRezObj*>{Free(1, 1), Circle(1, 1, 2)}; }, true,
       2, {1, 1, 3, 1}, false},
      // y = x + 1 and y = x - 3: measured from the foot of the view centre (the origin).
      {"parallel lines", [&] { return std::pair<TRezObj*, TRezObj*>{Line(-1, 0, 2, 3), Line(3, 0, 5, 2)}; }, true,
       2 * r2, {-0.5, 0.5, 1.5, -1.5}, true},
      {"crossing lines", [&] { return std::pair<TRezObj*, TRezObj*>{Line(-1, 0, 2, 3), Line(3, 0, 5, 3)}; }, false, 0,
       {}, false},
      {"a segment and a circle apart",
       [&] { return std::pair<TRezObj*, TRezObj*>{Segment(-3, 3, 3, 3), Circle(0, 0, 1)}; }, true, 2, {0, 3, 0, 1},
       false},
      {"a circle and a line apart", [&] { return std::pair<TRezObj*, TRezObj*>{Line(-3, -3, 3, -3), Circle(0, 0, 1)}; },
       true, 2, {0, -1, 0, -3}, false},
      {"a line cutting the circle", [&] { return std::pair<TRezObj*, TRezObj*>{Line(-3, 0.5, 3, 0.5), Circle(0, 0, 1)}; },
       false, 0, {}, false},
      {"circles apart", [&] { return std::pair<TRezObj*, TRezObj*>{Circle(0, 0, 1), Circle(5, 0, 2)}; }, true, 2,
       {1, 0, 3, 0}, true},
      {"nested circles 1 apart", [&] { return std::pair<TRezObj*, TRezObj*>{Circle(0, 0, 1), Circle(1, 0, 3)}; }, true,
       1, {-1, 0, -2, 0}, true},
      {"concentric circles", [&] { return std::pair<TRezObj*, TRezObj*>{Circle(2, 2, 1), Circle(2, 2, 3)}; }, true, 2,
       {3, 2, 5, 2}, true},
      {"intersecting circles", [&] { return std::pair<TRezObj*, TRezObj*>{Circle(0, 0, 2), Circle(3, 0, 2)}; }, false, 0,
       {}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.what);
    auto [a, b] = k.make();
    TGDistLine* d = Dist(a, b);
    ASSERT_EQ(d->Parents.Count(), 2);
    EXPECT_EQ(d->IsValid(), k.valid);
    if (!k.valid) {
      EXPECT_FALSE(d->IsShown());
      continue;
    }
    EXPECT_NEAR(d->GetValue(0), k.value, 1e-12);
    TEnds got{d->X1, d->Y1, d->X2, d->Y2};
    if (k.anyOrder && std::fabs(got.x1 - k.ends.x1) + std::fabs(got.y1 - k.ends.y1) > 1e-9)
      got = {d->X2, d->Y2, d->X1, d->Y1};
    EXPECT_NEAR(got.x1, k.ends.x1, 1e-12);
    EXPECT_NEAR(got.y1, k.ends.y1, 1e-12);
    EXPECT_NEAR(got.x2, k.ends.x2, 1e-12);
    EXPECT_NEAR(got.y2, k.ends.y2, 1e-12);
  }
}

TEST_F(MeasureTest, TheSegmentFollowsItsObjectsAndFailsWhereTheyMeet) {
  TGPoint* p = Free(0, 3);
  TGCircle* k = Circle(0, 0, 1);
  TGDistLine* d = Dist(p, k);
  ASSERT_TRUE(d->IsValid());
  MoveTo(p, 0, 0.5);  // inside the circle: the nearest circle point, above
  ASSERT_TRUE(d->IsValid());
  EXPECT_NEAR(d->Y2, 1, 1e-12);
  EXPECT_NEAR(d->GetValue(0), 0.5, 1e-12);
  // Two lines made parallel by a drag, then crossing again.
  TGLongLine* g = Line(-2, 1, 2, 1);
  TGPoint* end = Free(2, -1);
  TGLongLine* h = Add(TGLongLine::Create(&list, Free(-2, -1), end, true));
  TGDistLine* gh = Dist(g, h);
  ASSERT_TRUE(gh->IsValid());
  EXPECT_NEAR(gh->X1, 0, 1e-12);  // at the foot of the view centre
  MoveTo(end, 2, 0);
  EXPECT_FALSE(gh->IsValid());
  MoveTo(end, 2, -1);
  EXPECT_TRUE(gh->IsValid());
  EXPECT_NEAR(gh->GetValue(0), 2, 1e-12);
}

TEST_F(MeasureTest, ASegmentThatCrossesTheWindowIsShownWhereverItsEndsLie) {
  struct Case {
    TEnds ends;
    bool shown;
  };
  const Case cases[] = {
      {{-1000, 0, 1000, 0.5}, true},    // both ends far out on either side
      {{-1000, -1000, 900, 900}, true},  // through the centre, the ends unequally far
      {{-1000, 100, 1000, 100}, false},  // far above the window
      {{500, 500, 600, 600}, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.ends.x1);
    TGDistLine* d = Dist(Free(k.ends.x1, k.ends.y1), Free(k.ends.x2, k.ends.y2));
    ASSERT_TRUE(d->IsValid());
    EXPECT_EQ(d->IsShown(), k.shown);
  }
}

// ---- Texts ----

TEST_F(MeasureTest, ValueTextsTakeTheConstructionsDecimalsSeparatorAndUnits) {
  TGPoint* o = Free(0, 0);
  TGDistLine* d = Dist(o, Free(3, 4));
  TGDistLine* half = Dist(o, Free(2.5, 0));
  TGDistLine* third = Dist(o, Free(1.0 / 3, 0));
  TGAngleWidth* right = Width(Angle(Free(2, 0), o, Free(0, 2)));
  TGAngleWidth* acute = Width(Angle(Free(2, 0), o, Free(2 * std::cos(kPi / 8), 2 * std::sin(kPi / 8))));
  TGAreaSize* circle = AreaOf(Circle(-3, -2, 1));
  TGAreaSize* square = AreaOf(Square(3, -2));
  auto texts = [&] {
    std::vector<std::string> out;
    for (TGDistLine* m : std::vector<TGDistLine*>{d, half, third, right, acute, circle, square}) {
      m->Recompute();
      out.push_back(m->LabelText);
    }
    return out;
  };
  ASSERT_EQ(list.LengthDecimals, 3);
  ASSERT_EQ(list.AngleDecimals, 0);
  ASSERT_EQ(list.AreaDecimals, 2);
  EXPECT_EQ(texts(), (std::vector<std::string>{"5 cm ", "2.5 cm ", "0.333 cm ", "90" + kDegree, "23" + kDegree,
                                               " 3.14" + kSquareCm, " 4" + kSquareCm}));
  // The system's separator, other decimals and units of the construction.
  SetDisplayDecimalSeparator(',');
  list.LengthDecimals = 1;
  list.AngleDecimals = 2;
  list.AreaDecimals = 4;
  list.LengthUnit = " m ";
  list.AngleUnit = "\xB0";
  list.AreaUnit = " qm";
  EXPECT_EQ(texts(), (std::vector<std::string>{"5 m ", "2,5 m ", "0,3 m ", "90\xB0", "22,5\xB0", " 3,1416 qm", " 4 qm"}));
  EXPECT_DOUBLE_EQ(right->GetValue(0), kPi / 2);
  EXPECT_DOUBLE_EQ(right->GetValue(9), kPi / 2);
  EXPECT_DOUBLE_EQ(circle->GetValue(0), kPi);
  EXPECT_DOUBLE_EQ(square->GetValue(9), 4);
}

TEST_F(MeasureTest, ParentsComeInPickOrderAndNameTheMeasurement) {
  TGPoint* a = Named(0, 0, "A");
  TGPoint* b = Named(3, 0, "B");
  TGLongLine* g = Line(-1, 2, 1, 2);
  g->Name = "g";
  TGShortLine* s = Segment(-1, -3, 1, -3);
  s->Name = "s";
  TGCircle* k = Circle(5, 5, 1);
  k->Name = "k";
  struct Case {
    TRezObj *first, *second;
    const char* name;
    std::int32_t kind1, kind2;
  } cases[] = {
      {g, a, "d(A;g)", TGDistLine::kEndPoint, TGDistLine::kEndLine},
      {k, s, "d(s;k)", TGDistLine::kEndLine, TGDistLine::kEndCircle},
      {g, k, "d(k;g)", TGDistLine::kEndCircle, TGDistLine::kEndLine},
      // Of two objects of one rank the second comes first.
      {a, b, "d(B;A)", TGDistLine::kEndPoint, TGDistLine::kEndPoint},
  };
  for (const Case& c : cases) {
    TGDistLine* d = Dist(c.first, c.second);
    EXPECT_EQ(d->Name, c.name);
    EXPECT_EQ(d->GetName(), c.name);
    EXPECT_EQ(d->EndKind1, c.kind1) << c.name;
    EXPECT_EQ(d->EndKind2, c.kind2) << c.name;
    EXPECT_EQ(d->PenStyle, 2);
  }
  // The name follows the parents' names.
  TGDistLine* ab = Dist(a, b);
  a->Name = "P";
  EXPECT_EQ(ab->GetName(), "d(B;P)");

  TGAngle* alpha = Angle(b, a, Named(0, 3, "C"));
  TGAngleWidth* w = Width(alpha);
  EXPECT_EQ(w->GetName(), "w(B;P;C)");
  EXPECT_EQ(w->DX, 1.0);
  EXPECT_EQ(w->DY, 0.5);
  TGPolygon* poly = Square(-4, 3);
  poly->Name = "N1";
  TGAreaSize* area = AreaOf(poly);
  EXPECT_EQ(area->GetName(), "area(N1)");
  auto inserted = [](const TRezObj& m) {
    TFormatEdit editor;
    m.InsertNameInto(editor);
    return StripTags(editor.GetMarkupText());
  };
  EXPECT_EQ(inserted(*w), "w(B;P;C)");
  EXPECT_EQ(inserted(*area), "area(N1)");
  EXPECT_EQ(inserted(*ab), "d(B;P)");
  // With name labels: the label texts.
  alpha->SetName("alpha");
  poly->SetName("Q");
  ASSERT_NE(alpha->GetNameLabel(), nullptr);
  EXPECT_EQ(w->GetName(), "w(alpha)");
  EXPECT_EQ(inserted(*w), "w(alpha)");
  TFormatEdit editor;
  w->InsertNameInto(editor);
  ASSERT_NE(editor.GetFontAt({2, 0}), nullptr);
  EXPECT_EQ(editor.GetFontAt({2, 0})->Face, "Symbol");  // the angle's label shows its name in Symbol
  EXPECT_EQ(inserted(*area), "area(Q)");
  // A text of its own names an angle width.
  w->Text = "Winkel";
  EXPECT_EQ(w->GetName(), "Winkel");

  // What the kinds answer.
  for (TGDistLine* m : std::vector<TGDistLine*>{ab, w, area}) {
    EXPECT_TRUE(m->AcceptsInput(TInputType::Number));
    EXPECT_TRUE(m->AcceptsInput(TInputType::Draggable));
    EXPECT_FALSE(m->AcceptsInput(TInputType::Point));
    EXPECT_EQ(m->AcceptsInput(TInputType::AngleSize), m != ab);
    EXPECT_EQ(m->PickOrder(), ClassPickOrder(TGTextObj::StaticClass()));
    TPopupMenu menu;
    m->BuildContextMenu(menu);
    ASSERT_EQ(menu.Count(), 2);
    EXPECT_EQ(menu.Items[0].Tag, 112);
    EXPECT_EQ(menu.Items[1].Tag, 61);
  }
}

// ---- Bad parents ----

TEST_F(MeasureTest, MissingOrWrongParentsLeaveItUndefined) {
  TGPoint* a = Free(0, 0);
  TGPoint* b = Free(3, 4);
  TGDistLine* d = Dist(a, b);
  ASSERT_TRUE(d->IsValid());
  // Down to one parent: no value is left standing.
  d->RemoveParent(b);
  d->Recompute();
  EXPECT_FALSE(d->IsValid());
  EXPECT_FALSE(d->IsShown());
  d->AddParent(b);
  d->Recompute();
  EXPECT_TRUE(d->IsValid());
  // An undefined parent.
  b->SetValid(false);
  d->Recompute();
  EXPECT_FALSE(d->IsValid());
  b->SetValid(true);
  // Without objects, with an object of another kind, with kinds a file gave wrongly.
  EXPECT_FALSE(Add(TGDistLine::Create(&list, true, a, nullptr))->IsValid());
  TGAngle* angle = Angle(Free(1, 0), a, Free(0, 1));
  TGDistLine* toAngle = Dist(a, angle);
  EXPECT_EQ(toAngle->EndKind2, TGDistLine::kEndOther);
  EXPECT_FALSE(toAngle->IsValid());
  TGDistLine* wrong = Dist(a, Free(1, 1));
  wrong->EndKind2 = TGDistLine::kEndCircle;
  wrong->Recompute();
  EXPECT_FALSE(wrong->IsValid());
  // Widths and areas of what has none.
  EXPECT_FALSE(Width(a)->IsValid());
  EXPECT_FALSE(AreaOf(a)->IsValid());
  EXPECT_FALSE(Add(TGAngleWidth::Create(&list, true, nullptr))->IsValid());
  EXPECT_TRUE(Width(angle)->IsValid());
  // Coordinates whose distance overflows.
  TGDistLine* far = Dist(Free(-1e308, 0), Free(1e308, 0));
  EXPECT_FALSE(far->IsValid());
  // Nothing of these is drawn.
  Redraw();
}

TEST_F(MeasureTest, AHandEditedFileWithBadParentsLoadsThemUndefined) {
  TGPoint* a = Free(0, 0);
  TGPoint* b = Free(3, 4);
  const int distance = Dist(a, b)->Id;
  const int width = Width(Angle(Free(1, 0), a, Free(0, 1)))->Id;
  const int area = AreaOf(Square(-3, 2))->Id;
  const std::string parents = "<parents>" + std::to_string(b->Id) + ";" + std::to_string(a->Id) + "</parents>";
  using TEdits = std::vector<std::pair<std::string, std::string>>;
  const struct {
    TEdits edits;
    int undefined;
  } cases[] = {
      // A missing parent, a single one, and each of the other two kinds in the place of
      // the other (a width of a polygon, an area of an angle).
      {{{parents, "<parents>" + std::to_string(b->Id) + ";999</parents>"}}, distance},
      {{{parents, "<parents>" + std::to_string(b->Id) + "</parents>"}}, distance},
      {{{"<MeasureAngle", "<MeasureArea"}, {"</MeasureAngle>", "</MeasureArea>"}}, width},
      {{{"<MeasureArea", "<MeasureAngle"}, {"</MeasureArea>", "</MeasureAngle>"}}, area},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.edits.front().second);
    auto file = Reread(k.edits);
    ASSERT_TRUE(file);
    TRezObj* bad = file->FindById(k.undefined);
    if (bad) {
      EXPECT_FALSE(bad->IsValid());
    }
    file->RedrawAll();
  }
}

// ---- Dragging the label ----

TEST_F(MeasureTest, ADistanceLabelKeepsItsPixelsAndAnAngleLabelItsWorldOffsetThroughAZoom) {
  TGDistLine* d = Dist(Free(-2, -2), Free(2, -2));
  DragLabel(d, 30, 0);
  EXPECT_EQ(d->DX, 30);
  EXPECT_EQ(d->DY, 0);
  EXPECT_FALSE(d->IsTextDragging());
  EXPECT_NEAR(d->LabelX - d->MidX, 30, 1e-12);
  TGAngleWidth* w = Width(Angle(Free(3, 2), Free(1, 2), Free(1, 4)));
  DragLabel(w, 30, -20);
  // In world units, to a pixel of the start.
  EXPECT_NEAR(w->DX, 1 + 30 / 40.0, 1 / 40.0);
  EXPECT_NEAR(w->DY, 0.5 + 20 / 40.0, 1 / 40.0);
  const double dx = w->DX;
  EXPECT_NEAR(w->X1, w->X + w->DX, 1e-12);
  const double anchorToLabel = w->End1X - list.WorldToScreen(w->X, w->Y).x;
  list.Zoom(2);
  ASSERT_EQ(list.View().ScaleX(), 80);
  EXPECT_NEAR(d->LabelX - d->MidX, 30, 1e-12);
  EXPECT_EQ(std::abs(d->End2X - d->End1X), 320);
  EXPECT_EQ(w->DX, dx);
  EXPECT_NEAR(w->End1X - list.WorldToScreen(w->X, w->Y).x, 2 * anchorToLabel, 1);
}

// ---- Pixels ----

TEST_F(MeasureTest, ASegmentThroughItsLabelIsCutElseAConnectorRunsToTheLabel) {
  const plat::Color black = plat::kBlack, white = plat::kWhite;
  // A solid segment along y = -2 (pixel row 230), its midpoint at pixel (240, 230).
  TGDistLine* d = Dist(Free(-2, -2), Free(4, -2));
  d->PenStyle = 0;
  Redraw();
  ASSERT_TRUE(c.screen.SavePng(plat_test::TestOutputPath("measure-cut.png")));
  ASSERT_TRUE(d->HasCut1 && d->HasCut2);
  const plat::Rect box = d->BoxRect;
  EXPECT_EQ((box.left + box.right) / 2, 240);
  // The first cut is the one nearer the first end.
  const bool leftFirst = d->End1X < d->End2X;
  EXPECT_NEAR(d->Cut1X, leftFirst ? box.left : box.right, 1);
  EXPECT_NEAR(d->Cut2X, leftFirst ? box.right : box.left, 1);
  EXPECT_EQ(At(box.left - 3, 230), black);
  EXPECT_EQ(At(box.right + 2, 230), black);
  EXPECT_EQ(At(box.left + 1, 230), white);  // the margin in front of the text
  EXPECT_EQ(At(box.right - 1, 230), white);
  EXPECT_TRUE(AnyPixelIn({box.left + 2, box.top + 2, box.right - 2, box.bottom - 2}, black));  // the text
  EXPECT_FALSE(AnyPixelIn({box.left, box.top, box.right, box.top + 2}, black));

  // The label 40 pixels up: the whole segment, and a connector up to just below the box.
  d->DY = -40;
  d->Recompute();
  Redraw();
  ASSERT_TRUE(c.screen.SavePng(plat_test::TestOutputPath("measure-connector.png")));
  ASSERT_FALSE(d->HasCut1 || d->HasCut2);
  const plat::Rect up = d->BoxRect;
  EXPECT_EQ(At(240, 230), black);
  int top = 230;
  while (top > 0 && At(240, top - 1) == black) --top;
  EXPECT_GE(top, up.bottom);
  EXPECT_LE(top, up.bottom + 7);
  EXPECT_EQ(At(240, up.bottom - 1), white);

  // A dotted segment and the frame of the label; erasing leaves the background.
  d->PenStyle = 2;
  FrameMeasureTexts = true;
  Redraw();
  EXPECT_TRUE(AnyPixelIn({up.left, up.top, up.left + 1, up.bottom}, black));
  int dots = 0;
  for (int x = 130; x < 330; ++x) dots += At(x, 230) == black;
  EXPECT_GT(dots, 10);
  EXPECT_LT(dots, 150);
  d->EraseInOwner();
  EXPECT_FALSE(AnyPixelIn(up, black));
  EXPECT_EQ(At(240, 230), white);
}

TEST_F(MeasureTest, AnAngleLabelHangsFromItsAnchorByAConnector) {
  TGPoint* v = Free(-2, -1);
  TGAngle* angle = Angle(Free(1, -1), v, Free(-2, 2));
  angle->Flags &= ~gfVisible;
  TGAngleWidth* w = Width(angle);
  w->PenStyle = 0;
  // The anchor on the bisector at 0.66 mark radii.
  const double r = 0.66 * angle->MarkRadius / std::sqrt(2.0);
  EXPECT_NEAR(w->X, -2 + r, 1e-12);
  EXPECT_NEAR(w->Y, -1 + r, 1e-12);
  w->DX = 2;
  w->DY = 1;
  w->Recompute();
  Redraw();
  ASSERT_TRUE(c.screen.SavePng(plat_test::TestOutputPath("measure-angle.png")));
  const plat::Point anchor = list.WorldToScreen(w->X, w->Y);
  EXPECT_EQ(plat::Point(w->ScreenX, w->ScreenY), anchor);
  EXPECT_EQ(At(anchor.x, anchor.y), plat::kBlack);
  EXPECT_TRUE(AnyPixelIn(w->BoxRect, plat::kBlack));
  // The connector runs up and right from the anchor to the box.
  const plat::Point quarter{anchor.x + (w->End1X - anchor.x) / 4, anchor.y + (w->End1Y - anchor.y) / 4};
  EXPECT_TRUE(AnyPixelIn({quarter.x - 1, quarter.y - 1, quarter.x + 2, quarter.y + 2}, plat::kBlack));
  w->EraseInOwner();
  EXPECT_FALSE(AnyPixelIn(w->BoxRect, plat::kBlack));
  EXPECT_FALSE(AnyPixelIn({quarter.x - 1, quarter.y - 1, quarter.x + 2, quarter.y + 2}, plat::kBlack));
}

// ---- Files and streams ----

TEST_F(MeasureTest, EachKindIsWrittenAndReadBack) {
  TGPoint* a = Named(-3, -1, "A");
  TGLongLine* g = Line(-4, 2, 4, 2);
  g->Name = "g";
  TGDistLine* d = Dist(g, a);
  d->DX = 12;
  d->DY = -7;
  d->Recompute();
  TGAngleWidth* w = Width(Angle(Free(3, -1), a, Free(-3, 1)));
  w->DX = 0.25;
  w->Recompute();
  TGAreaSize* area = AreaOf(Square(2, -2));
  list.LengthDecimals = 2;
  d->Recompute();
  auto file = Reread();
  ASSERT_TRUE(file);
  EXPECT_NE(written.find("<MeasureDistance"), std::string::npos);
  EXPECT_NE(written.find("<MeasureAngle"), std::string::npos);
  EXPECT_NE(written.find("<MeasureArea"), std::string::npos);
  for (TGDistLine* m : std::vector<TGDistLine*>{d, w, area}) {
    SCOPED_TRACE(m->ClassName());
    auto* back = dynamic_cast<TGDistLine*>(file->FindById(m->Id));
    ASSERT_NE(back, nullptr);
    EXPECT_TRUE(back->IsClass(m->ClassType()));
    EXPECT_TRUE(back->IsValid());
    EXPECT_EQ(back->Name, m->GetName());
    EXPECT_EQ(back->DX, m->DX);
    EXPECT_EQ(back->DY, m->DY);
    EXPECT_EQ(back->EndKind1, m->EndKind1);
    EXPECT_EQ(back->EndKind2, m->EndKind2);
    EXPECT_DOUBLE_EQ(back->MeasuredValue, m->MeasuredValue);
    EXPECT_EQ(back->LabelText, m->LabelText);
    EXPECT_EQ(back->BoxRect, m->BoxRect);
    EXPECT_EQ(back->PenStyle, 2);
  }
  EXPECT_EQ(ObjectsText(*file), ObjectsText(list));
}

TEST_F(MeasureTest, OlderAngleWidthsStoredTheirOffsetInPixels) {
  TGAngleWidth* w = Width(Angle(Free(2, 0), Free(0, 0), Free(0, 2)));
  w->DX = 40;
  w->DY = -20;
  w->AfterLoad(false);
  EXPECT_DOUBLE_EQ(w->DX, 1);
  EXPECT_DOUBLE_EQ(w->DY, 0.5);
  EXPECT_DOUBLE_EQ(w->X1, w->X + 1);
  EXPECT_DOUBLE_EQ(w->Y1, w->Y + 0.5);
}

// A distance of files 2.0 to 2.6: the object, the text part (with or without its picture
// and its offsets in pixels), two end kinds and seven numbers.
std::string OlderDistance(bool picture, bool offsets) {
  TStreamWriter s;
  s.Common(7, "d(P;Q)", 0x3200, {3, 4});
  s.Int(10);  // the box's pixel, then its world position
  s.Int(20);
  s.Ext(1.5);
  s.Ext(-2.5);
  s.Int(30);  // width and height
  s.Int(12);
  s.Int(0);  // the font
  s.Int(0);
  for (int i = 0; i < 4; ++i) s.Bool(false);
  s.Int(10);
  s.Str("Arial");
  s.Str("{\\rtf1\\ansi{\\colortbl\\red0\\green0\\blue0;\\red0\\green0\\blue255;}\\cf1 5 cm}");
  if (picture) {
    s.Str("BITMAPDATA");
    s.Int(3);
    s.w.WriteBytes("xyz", 3);  // no bitmap: passed over
  }
  if (offsets) {
    s.Ext(40);
    s.Ext(-20);
  }
  s.Int(29);
  s.Int(39);
  for (double v : {5.0, 0.0, 0.0, 3.0, 4.0, 6.0, -8.0}) s.Ext(v);
  return s.w.Take();
}

TEST_F(MeasureTest, TheOlderStreamGivesTheTextPartEndKindsAndValues) {
  for (bool picture : {false, true})
    for (bool offsets : {false, true}) {
      SCOPED_TRACE(std::to_string(picture) + std::to_string(offsets));
      const std::string data = OlderDistance(picture, offsets);
      plat::ByteReader bytes(data);
      plat::ComponentReader reader(bytes);
      TOwned<TGDistLine> d(new TGDistLine(&list));
      d->CreateFromReader(reader, &list);
      EXPECT_TRUE(bytes.AtEnd());
      EXPECT_EQ(d->Id, 7);
      EXPECT_EQ(d->Parents.ToIdText(), "3;4");
      EXPECT_EQ(plat::Point(d->ScreenX, d->ScreenY), plat::Point(10, 20));
      EXPECT_EQ(d->X, 1.5);
      EXPECT_EQ(d->LayoutWidth, 31);
      EXPECT_EQ(d->Color, plat::MakeColor(0, 0, 255));
      EXPECT_EQ(StripTags(d->GetText()), "5 cm");
      EXPECT_EQ(d->OffsetX, offsets ? 1 : 0);
      EXPECT_EQ(d->OffsetY, offsets ? 0.5 : 0);
      EXPECT_EQ(d->EndKind1, 29);
      EXPECT_EQ(d->EndKind2, 39);
      EXPECT_EQ(d->MeasuredValue, 5);
      EXPECT_EQ(d->Y2, 4);
      EXPECT_EQ(d->DX, 6);
      EXPECT_EQ(d->DY, -8);
    }
  // A stream that breaks off ends in the reader's error.
  const std::string data = OlderDistance(false, false);
  plat::ByteReader cut(std::string_view(data).substr(0, data.size() - 4));
  plat::ComponentReader reader(cut);
  TOwned<TGDistLine> d(new TGDistLine(&list));
  EXPECT_THROW(d->CreateFromReader(reader, &list), plat::StreamError);
}

TEST_F(MeasureTest, TheOldestStreamGivesPositionOffsetsBoxEndKindsAndValues) {
  plat::ByteWriter w;
  for (std::int16_t v : {9, 0, 1}) w.WriteInt16(v);  // id, unused, the name's length
  w.WriteBytes("d", 1);
  for (std::int16_t v : {0, 2, 1, 1, 1, 1}) w.WriteInt16(v);  // colour, style, width, shapes
  w.WriteUInt16(0x3200);
  for (std::int16_t v : {3, 4, 0, 50, 0, 0, 0}) w.WriteInt16(v);  // parents, no children
  w.WriteDouble(0);
  for (double v : {1.0, 2.0, 0.5, -0.5}) w.WriteDouble(v);
  for (std::int16_t v : {10, 20, 60, 35, 29, 49}) w.WriteInt16(v);
  for (double v : {2.0, 0.0, 0.0, 2.0, 0.0, 5.0, 6.0}) w.WriteDouble(v);
  plat::ByteReader r(w.Data());
  TOwned<TGDistLine> d(new TGDistLine(&list));
  d->CreateFromBinary(r, &list);
  EXPECT_TRUE(r.AtEnd());
  EXPECT_EQ(d->Parents.ToIdText(), "3;4");
  EXPECT_EQ(d->Y, 2);
  EXPECT_EQ(d->OffsetY, -0.5);
  EXPECT_EQ(d->BoxRect, (plat::Rect{10, 20, 60, 35}));
  EXPECT_EQ(d->EndKind2, 49);
  EXPECT_EQ(d->MeasuredValue, 2);
  EXPECT_EQ(d->DY, 6);
  EXPECT_EQ(d->LayoutWidth, 1);
}

TEST_F(MeasureTest, TheExampleShowsEveryKindAndFollowsADrag) {
  TRezObjListe templ(plat::WindowHandle(), {0, 0, 800, 600}, &c.canvas);
  auto file = LoadExample("measurements.pnz", templ);
  ASSERT_TRUE(file);
  const struct {
    const char* name;
    const char* text;
  } shown[] = {{"d(B;A)", "5.831 cm "}, {"d(C;g)", "3.041 cm "}, {"d(k2;k1)", "2.599 cm "},
               {"d(P;k1)", "3 cm "},    {"w(R;V;Q)", "60 \xB0 "}, {"area(N1)", " 13.5 cm\xB2 "}};
  // Measurement names are no names of the name syntax: found by the whole name.
  auto named = [&](const std::string& name) -> TGDistLine* {
    for (int i = 0; i < file->Count(); ++i)
      if (file->Get(i)->Name == name) return dynamic_cast<TGDistLine*>(file->Get(i));
    return nullptr;
  };
  for (const auto& k : shown) {
    TGDistLine* m = named(k.name);
    ASSERT_NE(m, nullptr) << k.name;
    EXPECT_TRUE(m->IsShown()) << k.name;
    EXPECT_EQ(m->LabelText, k.text) << k.name;
  }
  // B dragged onto (-5, -1): the distance of A and B follows, its label with it.
  TGDistLine* ab = named("d(B;A)");
  const double offset = ab->LabelX - ab->MidX;
  file->StartDrag(file->FindByName("B"));
  const plat::Point to = file->WorldToScreen(-5, -1);
  file->DragTo(to.x, to.y, false);
  file->EndDrag(true);
  EXPECT_NEAR(ab->GetValue(0), 5, 1e-9);
  EXPECT_EQ(ab->LabelText, "5 cm ");
  EXPECT_EQ(ab->LabelX - ab->MidX, offset);
}

// ---- Terms ----

TEST_F(MeasureTest, TermsMakeAndReuseTheMeasurementsAndFollowADrag) {
  TGPoint* a = Named(0, 0, "A");
  Named(3, 4, "B");
  Named(3, 0, "C");
  const int before = list.Count();
  auto parse = [&](const char* text) {
    auto t = std::make_unique<TTBaum>(&list, 0);
    EXPECT_TRUE(t->ParseTerm(text)) << text << ": " << t->ErrorText;
    return t;
  };
  EXPECT_DOUBLE_EQ(parse("d(A;B)")->Evaluate(0), 5);
  ASSERT_EQ(list.Count(), before + 1);
  auto* d = dynamic_cast<TGDistLine*>(list.Get(before));
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(d->IsClass(TGDistLine::StaticClass()));
  EXPECT_TRUE(d->IsShown());
  // The other way round, the same measurement.
  auto back = parse("d(B;A)*2");
  EXPECT_DOUBLE_EQ(back->Evaluate(0), 10);
  EXPECT_EQ(list.Count(), before + 1);
  back->UpdateText();
  EXPECT_EQ(back->Text, d->GetName() + "*2");
  // An angle of three points: the mark and its width, once, in degrees.
  const double degrees = parse("w(B;A;C)")->Evaluate(0);
  ASSERT_EQ(list.Count(), before + 3);
  TRezObj* angle = list.Get(before + 1);
  TRezObj* width = list.Get(before + 2);
  ASSERT_TRUE(angle->IsClass(TGAngle::StaticClass()));
  ASSERT_TRUE(width->IsClass(TGAngleWidth::StaticClass()));
  EXPECT_EQ(width->Parents.Get(0), angle);
  EXPECT_NEAR(degrees, angle->GetValue(0) * 180 / kPi, 1e-9);
  EXPECT_EQ(static_cast<TGAngle*>(angle)->MarkRadius, DefaultAngleRadius);  // a mark that shows
  EXPECT_DOUBLE_EQ(parse("w(B;A;C)")->Evaluate(0), degrees);
  EXPECT_EQ(list.Count(), before + 3);

  // A term display of the distance and the width follows a drag of A.
  auto* shown = Add(TGTermObj::Create(&list, true, true, "", "d(A;B)+w(B;A;C)"));
  ASSERT_TRUE(shown->IsValid());
  EXPECT_EQ(list.Count(), before + 4);
  list.StartDrag(a);
  MouseTo(0, 4);
  EXPECT_NEAR(d->GetValue(0), 3, 1e-9);
  EXPECT_NEAR(shown->GetValue(0), 3 + angle->GetValue(0) * 180 / kPi, 1e-9);
  MouseTo(3, 0);  // onto C: the angle has no leg, the term no value
  EXPECT_FALSE(width->IsValid());
  EXPECT_FALSE(shown->IsValid());
  list.EndDrag(true);
}

}  // namespace
