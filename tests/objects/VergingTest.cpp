#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "model/RezLine.h"
#include "model/RezPoint.h"
#include "model/terms/TBaum.h"
#include "numerics/MathLib.h"
#include "objects/RezVerging.h"
#include "objects/ExampleFile.h"
#include "support/KindFixture.h"

namespace {

double Dist(TFloatPoint a, TFloatPoint b) { return std::hypot(a.x - b.x, a.y - b.y); }

class VergingTest : public KindTest {
 protected:
  TGLongLine* Line(double x1, double y1, double x2, double y2) {
    return Add(TGLongLine::Create(&list, Free(x1, y1), Free(x2, y2), true));
  }
  // A verging line whose cut points start at (x1, y1) and (x2, y2).
  TGVergingLine* Verging(TGPoint* pole, TGLongLine* g1, TGLongLine* g2, const std::string& length,
                         TFloatPoint start1 = {}, TFloatPoint start2 = {}) {
    auto line = TGVergingLine::Create(&list, pole, g1, g2, length, false);
    line->X1 = start1.x;
    line->Y1 = start1.y;
    line->X2 = start2.x;
    line->Y2 = start2.y;
    line->Recompute();
    line->SetVisible(true);
    return Add(std::move(line));
  }
  static TFloatPoint Cut1(const TGVergingLine& v) { return {v.X1, v.Y1}; }
  static TFloatPoint Cut2(const TGVergingLine& v) { return {v.X2, v.Y2}; }
};

// Every solution of the general case: S on g1, T on g2, collinear with the pole and d apart.
TEST_F(VergingTest, GeneralCaseSolutionsCutTheLengthBetweenTheLines) {
  const TFloatPoint p{1, 1};
  for (double d : {3.0, 5.0, -3.0}) {
    SCOPED_TRACE(d);
    const auto cuts = TGVergingLine::Solutions(p, {0, 0}, {1, 0}, {0, 0}, {0, 1}, d);
    ASSERT_GE(cuts.size(), 2u);
    for (const auto& c : cuts) {
      EXPECT_NEAR(c.S.y, 0, 1e-9);
      EXPECT_NEAR(c.T.x, 0, 1e-9);
      EXPECT_NEAR((c.S.x - p.x) * (c.T.y - p.y) - (c.S.y - p.y) * (c.T.x - p.x), 0, 1e-9);
      EXPECT_NEAR(Dist(c.S, c.T), std::fabs(d), 1e-9);
    }
  }
}

TEST_F(VergingTest, ParallelLines) {
  const TFloatPoint p{0, 0};
  // At distances 1 and 3 on the same side: w = 1/3, the far line's point 1.5 d from P.
  for (const auto& c : TGVergingLine::Solutions(p, {0, 1}, {1, 1}, {5, 3}, {2, 3}, 4)) {
    EXPECT_NEAR(c.S.y, 1, 1e-12);
    EXPECT_NEAR(c.T.y, 3, 1e-12);
    EXPECT_NEAR(Dist(c.T, p), 6, 1e-9);
    EXPECT_NEAR(Dist(c.S, p), 2, 1e-9);
  }
  EXPECT_EQ(TGVergingLine::Solutions(p, {0, 1}, {1, 1}, {5, 3}, {2, 3}, 4).size(), 2u);
  // The pole midway: w = -1, each cut point d/2 from it.
  const auto mid = TGVergingLine::Solutions(p, {0, 1}, {1, 1}, {0, -1}, {1, -1}, 3);
  ASSERT_EQ(mid.size(), 2u);
  for (const auto& c : mid) {
    EXPECT_NEAR(Dist(c.S, p), 1.5, 1e-9);
    EXPECT_NEAR(Dist(c.T, p), 1.5, 1e-9);
    EXPECT_NEAR(c.S.y, 1, 1e-12);
    EXPECT_NEAR(c.T.y, -1, 1e-12);
  }
  // Shorter than the gap allows: no solution.
  EXPECT_TRUE(TGVergingLine::Solutions(p, {0, 1}, {1, 1}, {0, 3}, {1, 3}, 1.5).empty());
}

TEST_F(VergingTest, PoleOnALineTakesThePointNearerThePreviousCut) {
  TGPoint* pole = Free(0, 0);
  TGLongLine* g1 = Line(-1, 0, 1, 0);
  TGLongLine* g2 = Line(0, 1, 1, 1);
  const double r3 = std::sqrt(3.0);
  TGVergingLine* v = Verging(pole, g1, g2, "2", {0, 0}, {1, 1});
  ASSERT_TRUE(v->IsValid());
  EXPECT_NEAR(Dist(Cut1(*v), {0, 0}), 0, 1e-12);
  EXPECT_NEAR(Dist(Cut2(*v), {r3, 1}), 0, 1e-12);
  v->X2 = -1;
  v->Recompute();
  EXPECT_NEAR(Dist(Cut2(*v), {-r3, 1}), 0, 1e-12);
  // The orientation follows the previous cut points too.
  v->X1 = -2;
  v->Y1 = 1;
  v->X2 = v->Y2 = 0;
  v->Recompute();
  EXPECT_NEAR(Dist(Cut1(*v), {-r3, 1}), 0, 1e-12);
  EXPECT_NEAR(Dist(Cut2(*v), {0, 0}), 0, 1e-12);
}

// Dragging the pole across the diagonal swaps which line is the farther one, and with it
// the numbering of the solutions: the line still moves on continuously.
TEST_F(VergingTest, ADragKeepsTheLineContinuous) {
  TGPoint* pole = Free(1.4, 0.6);
  TGVergingLine* v = Verging(pole, Line(0, 0, 1, 0), Line(0, 0, 0, 1), "3", {3, 0}, {0, -1});
  ASSERT_TRUE(v->IsValid());
  list.StartDrag(pole);
  TFloatPoint last1 = Cut1(*v), last2 = Cut2(*v);
  for (int i = 1; i <= 40; ++i) {
    const double t = i / 40.0;
    MouseTo(1.4 - 0.8 * t, 0.6 + 0.8 * t);
    ASSERT_TRUE(v->IsValid()) << i;
    EXPECT_LT(Dist(Cut1(*v), last1) + Dist(Cut2(*v), last2), 0.5) << i;
    EXPECT_NEAR(Dist(Cut1(*v), Cut2(*v)), 3, 1e-9);
    last1 = Cut1(*v);
    last2 = Cut2(*v);
  }
  list.EndDrag(true);
}

// Without a solution the line is undefined and keeps its cut points for the next time.
TEST_F(VergingTest, BadInputMakesTheLineInvalid) {
  TGPoint* pole = Free(0, 0);
  TGLongLine* g1 = Line(0, 1, 1, 1);
  TGLongLine* g2 = Line(0, 3, 1, 3);
  TGVergingLine* v = Verging(pole, g1, g2, "4", {1, 1}, {3, 3});
  ASSERT_TRUE(v->IsValid());
  const TFloatPoint kept1 = Cut1(*v), kept2 = Cut2(*v);
  const struct {
    const char* length;
    bool valid;
  } lengths[] = {{"1", false}, {"1/0", false}, {"0", false}, {"-4", true}, {"4", true}};
  for (const auto& l : lengths) {
    SCOPED_TRACE(l.length);
    v->LengthTerm->ParseTerm(l.length);
    v->Recompute();
    EXPECT_EQ(v->IsValid(), l.valid);
    if (!l.valid) {
      EXPECT_EQ(Cut1(*v), kept1);
      EXPECT_EQ(Cut2(*v), kept2);
    } else {
      EXPECT_NEAR(Dist(Cut1(*v), kept1) + Dist(Cut2(*v), kept2), 0, 1e-9);
    }
  }
  // A length of 0 between lines that meet: the one cut there has no direction.
  TGVergingLine* crossing = Verging(Free(1, 1), Line(0, 0, 1, 0), Line(0, 0, 0, 1), "3", {3, 0}, {0, 3});
  ASSERT_TRUE(crossing->IsValid());
  const TFloatPoint before1 = Cut1(*crossing), before2 = Cut2(*crossing);
  crossing->LengthTerm->ParseTerm("0");
  crossing->Recompute();
  EXPECT_FALSE(crossing->IsValid());
  EXPECT_EQ(Cut1(*crossing), before1);
  EXPECT_EQ(Cut2(*crossing), before2);
  // A line through two equal points.
  TGPoint* a = Free(2, 2);
  TGVergingLine* onPoint = Verging(pole, g1, Add(TGLongLine::Create(&list, a, Free(2, 2), true)), "2");
  EXPECT_FALSE(onPoint->IsValid());
  // A parent that is not a straight line.
  auto wrong = TGVergingLine::Create(&list, pole, g1, Free(5, 5), "2", false);
  EXPECT_FALSE(wrong->IsValid());
  auto fewer = TGVergingLine::Create(&list, pole, g1, nullptr, "2", false);
  EXPECT_FALSE(fewer->IsValid());
}

TEST_F(VergingTest, FileRoundTripWithATermParent) {
  TGPoint* pole = Free(1, 1);
  TGPoint* q = Free(3, 0);
  q->Name = "Q";
  TGVergingLine* v = Verging(pole, Line(0, 0, 1, 0), Line(0, 0, 0, 1), "x(Q)", {3, 0}, {0, 3});
  ASSERT_TRUE(v->IsValid());
  EXPECT_TRUE(v->Parents.Contains(q));
  auto file = Reread();
  ASSERT_TRUE(file);
  EXPECT_EQ(ObjectsText(*file), ObjectsText(list));
  EXPECT_NE(written.find("<term>x(Q)</term>"), std::string::npos);
  auto* back = dynamic_cast<TGVergingLine*>(file->FindActiveById(v->Id));
  ASSERT_TRUE(back);
  EXPECT_TRUE(back->IsValid());
  EXPECT_EQ(Cut1(*back), Cut1(*v));
  EXPECT_EQ(Cut2(*back), Cut2(*v));
  // The same definition is a twin; another length is not.
  auto twin = TGVergingLine::Create(&list, pole, v->Parents.Get(1), v->Parents.Get(2), "x(Q)", false);
  EXPECT_TRUE(twin->IsSameAs(*v));
  auto other = TGVergingLine::Create(&list, pole, v->Parents.Get(1), v->Parents.Get(2), "x(Q)+1", false);
  EXPECT_FALSE(other->IsSameAs(*v));
}

TEST_F(VergingTest, TheCutSegmentIsDrawnWider) {
  // g1 the x-axis row 150, g2 the line x = 2 (column 280); the pole on g1 at the origin:
  // the cut runs from (200, 150) along row 150 to (280, 150).
  TGPoint* pole = Free(0, 0);
  TGVergingLine* v = Verging(pole, Line(-1, 0, 1, 0), Line(2, -1, 2, 1), "2", {0, 0}, {2, 0});
  ASSERT_TRUE(v->IsValid());
  for (int i = list.Count() - 2; i >= 5; --i) list.Get(i)->SetVisible(false);
  list.RedrawAll();
  auto black = [&](int x, int y) { return c.canvas.Pixel(x, y) == plat::kBlack; };
  EXPECT_TRUE(black(240, 150));
  EXPECT_TRUE(black(240, 149));
  EXPECT_TRUE(black(240, 151));
  EXPECT_TRUE(black(320, 150));  // the line goes on
  EXPECT_FALSE(black(320, 149));
  EXPECT_FALSE(black(320, 151));
}

// The example's line follows a drag of its pole: still a cut of the slider's length between
// its two lines, through the pole, near where it was.
TEST_F(VergingTest, TheExampleLineFollowsADragOfItsPole) {
  TRezObjListe templ(plat::WindowHandle(), {0, 0, 800, 600}, &c.canvas);
  auto file = LoadExample("verging-lines.pnz", templ);
  ASSERT_TRUE(file);
  auto* v = dynamic_cast<TGVergingLine*>(file->FindByName("n"));
  TRezObj* pole = file->FindByName("P");
  ASSERT_TRUE(v && pole);
  ASSERT_TRUE(v->IsValid());
  const TFloatPoint old1 = Cut1(*v), old2 = Cut2(*v);
  DragInFile(*file, pole, 2.2, 1.2);
  ASSERT_NEAR(pole->X, 2.2, 1e-9);
  ASSERT_TRUE(v->IsValid());
  const TFloatPoint s = Cut1(*v), t = Cut2(*v), p{pole->X, pole->Y};
  EXPECT_NEAR(Dist(s, t), 4, 1e-9);
  EXPECT_NEAR((s.x - p.x) * (t.y - p.y) - (s.y - p.y) * (t.x - p.x), 0, 1e-9);
  // One cut point on g2 (through (-4, -5) and (0, 5)), the other on g1 (y = -2).
  EXPECT_NEAR(10 * (s.x + 4) - 4 * (s.y + 5), 0, 1e-9);
  EXPECT_NEAR(t.y, -2, 1e-9);
  EXPECT_LT(Dist(s, old1) + Dist(t, old2), 1);
}

}  // namespace
