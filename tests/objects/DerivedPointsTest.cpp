// The points computed from other objects: midpoints and centres, meets of two straight
// lines, poles, vertices of regular polygons, intersection points and the two-solution
// point of older files, against values computed here by plain formulas; their parents'
// order, twins, files and bad parents.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "model/RezLegacyPoints.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "objects/RezCircle.h"
#include "objects/RezConic.h"
#include "objects/RezDerivedPoints.h"
#include "objects/RezHelper.h"
#include "objects/RezPolygon.h"
#include "objects/RezSegments.h"
#include "platform/XmlDom.h"
#include "support/KindFixture.h"
#include "support/TestKinds.h"

namespace {

class DerivedPointsTest : public KindTest {
 protected:
  TGLongLine* Line(double x1, double y1, double x2, double y2) {
    return Add(TGLongLine::Create(&list, Free(x1, y1), Free(x2, y2), true));
  }
  TGShortLine* Segment(TGPoint* a, TGPoint* b) { return Add(TGShortLine::Create(&list, a, b, true)); }
  TGCircle* Circle(double mx, double my, double px, double py) {
    return Add(TGCircle::Create(&list, true, Free(mx, my), Free(px, py)));
  }
  template <class T>
  T* Conic(std::vector<TRezObj*> parents) {
    TOwned<T> made = NewRezObj<T>(&list, true);
    made->InitWithParents(parents);
    return Add(std::move(made));
  }
  static void ExpectAt(const TRezObj* p, double x, double y) {
    ASSERT_NE(p, nullptr);
    ASSERT_TRUE(p->IsValid());
    EXPECT_NEAR(p->X, x, 1e-9);
    EXPECT_NEAR(p->Y, y, 1e-9);
  }
};

TEST_F(DerivedPointsTest, MidpointsAndCentres) {
  TGPoint* a = Free(0, 0);
  TGPoint* b = Free(4, 2);
  ExpectAt(Add(TGMiddlePt::Create(&list, a, b, true)), 2, 1);
  // One point parent: the point itself.
  ExpectAt(Add(TGMiddlePt::Create(&list, b, nullptr, true)), 4, 2);
  ExpectAt(Add(TGMiddlePt::Create(&list, Circle(1, -2, 3, -2), nullptr, false)), 1, -2);
  // An ellipse and a hyperbola from foci have their centre midway; a parabola has none.
  TGPoint* f1 = Free(-1, 3);
  TGPoint* f2 = Free(3, 1);
  ExpectAt(Add(TGMiddlePt::Create(&list, Conic<TGEllipseF>({f1, f2, Free(4, 4)}), nullptr, false)), 1, 2);
  ExpectAt(Add(TGMiddlePt::Create(&list, Conic<TGHyperbelF>({f1, f2, Free(1.5, 2)}), nullptr, false)), 1, 2);
  auto* parabola = Conic<TGParabelF>({Free(0, 1), Line(-1, -1, 1, -1)});
  ASSERT_TRUE(parabola->IsValid());
  EXPECT_FALSE(Add(TGMiddlePt::Create(&list, parabola, nullptr, false))->IsValid());
  // The midpoint follows its points, and is undefined while one is.
  TGMiddlePt* m = Add(TGMiddlePt::Create(&list, a, b, true));
  MoveTo(b, -2, 6);
  ExpectAt(m, -1, 3);
  b->SetValid(false);
  m->Recompute();
  EXPECT_FALSE(m->IsValid());
  // A parent of no kind a midpoint knows leaves it undefined.
  EXPECT_FALSE(Add(TGMiddlePt::Create(&list, Line(0, 0, 1, 1), nullptr, false))->IsValid());
}

TEST_F(DerivedPointsTest, MeetOfTwoLinesInTheirExtentAndItsParentOrder) {
  TGPoint* a = Free(0, 0);
  TGPoint* b = Free(4, 0);
  TGPoint* c = Free(1, -1);
  TGPoint* d = Free(2, 2);
  TGShortLine* g = Segment(a, b);
  TGShortLine* h = Segment(c, d);
  TGLxLPt* s = Add(TGLxLPt::Create(&list, g, h, true));
  // The line chosen second is parent 1.
  EXPECT_EQ(s->Parents.Get(0), h);
  EXPECT_EQ(s->Parents.Get(1), g);
  // The meet of y = 0 with the line through (1, -1) and (2, 2): x = 1 + 1/3.
  ExpectAt(s, 4.0 / 3, 0);
  // Segments whose lines meet beyond one of them: undefined until they cross again.
  MoveTo(c, 5, -1);
  MoveTo(d, 6, 2);
  EXPECT_FALSE(s->IsValid());
  MoveTo(c, 3, -1);
  ExpectAt(s, 4, 0);
  // Parallel lines meet nowhere.
  MoveTo(c, 0, 1);
  MoveTo(d, 1, 1);
  EXPECT_FALSE(s->IsValid());
  EXPECT_TRUE(s->LiesOnByConstruction(g));
  EXPECT_FALSE(s->LiesOnByConstruction(Line(0, 1, 1, 2)));

  // In the file the parents list h before g, and the meet reads back where it was.
  MoveTo(c, 1, -1);
  MoveTo(d, 2, 2);
  auto file = Reread();
  ASSERT_TRUE(file);
  const std::string parents = "<parents>" + std::to_string(h->Id) + ";" + std::to_string(g->Id) + "</parents>";
  EXPECT_NE(written.find(parents), std::string::npos) << written;
  ExpectAt(file->FindById(s->Id), 4.0 / 3, 0);
}

TEST_F(DerivedPointsTest, PolesOfALineForACircleAndAConic) {
  // The pole of a line at distance d from the centre M of a circle of radius r lies on the
  // perpendicular from M at distance r^2 / d.
  TGCircle* k = Circle(1, 1, 3, 1);  // r = 2
  TGLongLine* l = Line(0, 5, 1, 5);  // y = 5, d = 4
  ExpectAt(Add(TGPol::Create(&list, l, k, true)), 1, 1 + 4.0 / 4);
  // The ellipse x^2/4 + y^2/3 = 1 (foci (-1, 0), (1, 0) through (2, 0)) and the line
  // x = 4: the pole is (a^2 / 4, 0) = (1, 0).
  auto* e = Conic<TGEllipseF>({Free(-1, 0), Free(1, 0), Free(2, 0)});
  ExpectAt(Add(TGPol::Create(&list, Line(4, -1, 4, 1), e, true)), 1, 0);
  // A line through the centre has its pole at infinity; a point is no line.
  EXPECT_FALSE(Add(TGPol::Create(&list, Line(0, 1, 2, 1), k, true))->IsValid());
  EXPECT_FALSE(Add(TGPol::Create(&list, Free(0, 0), k, true))->IsValid());
  EXPECT_FALSE(Add(TGPol::Create(&list, Line(0, 1, 2, 1), k, true))->LiesOnByConstruction(k));
}

TEST_F(DerivedPointsTest, VerticesOfARegularPolygonByIndex) {
  TGPoint* a = Free(0, 0);
  TGPoint* b = Free(1, 0);
  TGRegPoly* hexagon = Add(TGRegPoly::Create(&list, a, b, 6, false, true));
  // The vertices of the unit hexagon on A B, counter-clockwise: k-th at the centre plus
  // the radius turned by k * 60 degrees from the direction to A.
  const double cx = 0.5, cy = std::sqrt(3.0) / 2;
  std::vector<TGVertexPt*> vertices;
  for (int k = 0; k < 6; ++k) vertices.push_back(Add(TGVertexPt::Create(&list, hexagon, k, true)));
  for (int k = 0; k < 6; ++k) {
    const double angle = std::atan2(-cy, -cx) + k * std::numbers::pi / 3;
    SCOPED_TRACE(k);
    ExpectAt(vertices[k], cx + std::cos(angle), cy + std::sin(angle));
    EXPECT_TRUE(vertices[k]->LiesOnByConstruction(hexagon));
  }
  // The same vertex twice is one object; another index is another.
  EXPECT_TRUE(TGVertexPt::Create(&list, hexagon, 2, true)->IsSameAs(*vertices[2]));
  EXPECT_FALSE(vertices[3]->IsSameAs(*vertices[2]));
  for (int index : {-1, 6, 1 << 30}) EXPECT_FALSE(Add(TGVertexPt::Create(&list, hexagon, index, true))->IsValid());
  EXPECT_FALSE(Add(TGVertexPt::Create(&list, Circle(0, 0, 1, 0), 0, true))->IsValid());

  // The index is "plist_index"; empty or absent it is -1 and the vertex stays undefined.
  auto file = Reread();
  ASSERT_TRUE(file);
  EXPECT_EQ(static_cast<TGVertexPt*>(file->FindById(vertices[4]->Id))->VertexIndex, 4);
  ExpectAt(file->FindById(vertices[4]->Id), vertices[4]->X, vertices[4]->Y);
  const std::string index = "plist_index=\"4\"";
  for (const char* by : {"plist_index=\"\"", ""}) {
    auto edited = Reread(index, by);
    ASSERT_TRUE(edited);
    auto* v = static_cast<TGVertexPt*>(edited->FindById(vertices[4]->Id));
    ASSERT_NE(v, nullptr) << by;
    EXPECT_EQ(v->VertexIndex, -1);
    EXPECT_FALSE(v->IsValid());
  }
}

TEST_F(DerivedPointsTest, AnIntersectionPointCountsTheRecomputationsItsSolutionIsMissing) {
  TGPoint* m = Free(0, 0);
  TGCircle* k = Circle(0, 0, 2, 0);
  TGLongLine* g = Line(-3, 1, 3, 1);
  auto* helper = Add(TGDoubleIntersection::Create(&list, g, k, true));
  TGIntersectPt* s = Add(TGIntersectPt::Create(&list, helper, 1, true));
  ASSERT_TRUE(s->IsValid());
  EXPECT_EQ(s->MissCount, 0);
  EXPECT_TRUE(s->AcceptsInput(TInputType::PointOnCurve));
  EXPECT_TRUE(s->LiesOnByConstruction(k));
  EXPECT_TRUE(s->LiesOnByConstruction(g));
  EXPECT_FALSE(s->LiesOnByConstruction(m));
  // The same solution of the same helper is one object.
  EXPECT_TRUE(TGIntersectPt::Create(&list, helper, 1, true)->IsSameAs(*s));
  EXPECT_FALSE(TGIntersectPt::Create(&list, helper, 0, true)->IsSameAs(*s));

  // The line moved off the circle: each of its two points' moves recomputes the point,
  // and one recomputation more makes three.
  TGPoint* p = static_cast<TGPoint*>(g->Parents.Get(0));
  TGPoint* q = static_cast<TGPoint*>(g->Parents.Get(1));
  MoveTo(p, -3, 5);
  MoveTo(q, 3, 5);
  EXPECT_FALSE(s->IsValid());
  EXPECT_EQ(s->MissCount, 2);
  s->Recompute();
  EXPECT_EQ(s->MissCount, 3);
  {
    auto file = Reread();
    ASSERT_TRUE(file);
    EXPECT_NE(written.find("z=\"3\""), std::string::npos) << written;
    auto* read = static_cast<TGIntersectPt*>(file->FindById(s->Id));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->SolutionIndex, 1);
    EXPECT_FALSE(read->IsValid());
    // Loading recomputes the construction, which is not counted: it saves as it was read.
    EXPECT_EQ(read->MissCount, 3);
    EXPECT_EQ(ObjectsText(*file), ObjectsText(list));
    // A drag step of the read construction is one recomputation more.
    file->StartDrag(file->FindById(p->Id));
    const plat::Point at = file->WorldToScreen(-3, 6);
    file->DragTo(at.x, at.y, false);
    file->EndDrag(false);
    EXPECT_EQ(read->MissCount, 4);
  }
  // A count below 0 counts nothing: the recomputation of loading makes it 1.
  {
    auto file = Reread("z=\"3\"", "z=\"-2\"");
    ASSERT_TRUE(file);
    auto* read = dynamic_cast<TGIntersectPt*>(file->FindById(s->Id));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->MissCount, 1);
    EXPECT_FALSE(read->IsValid());
  }
  // Back on the circle: the count is 0 and no "z" is written.
  MoveTo(p, -3, 1);
  MoveTo(q, 3, 1);
  ASSERT_TRUE(s->IsValid());
  EXPECT_EQ(s->MissCount, 0);
  auto file = Reread();
  ASSERT_TRUE(file);
  EXPECT_EQ(written.find(" z=\""), std::string::npos);
  ExpectAt(file->FindById(s->Id), s->X, s->Y);
  // Without "plist_index" the point stays undefined; an empty one is no number, which
  // leaves the element unread.
  const std::string index = "plist_index=\"1\"";
  auto edited = Reread(index, "");
  ASSERT_TRUE(edited);
  auto* read = static_cast<TGIntersectPt*>(edited->FindById(s->Id));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->SolutionIndex, -1);
  EXPECT_FALSE(read->IsValid());
  auto empty = Reread(index, "plist_index=\"\"");
  ASSERT_TRUE(empty);
  const TRezObj* unread = empty->FindById(s->Id);
  EXPECT_FALSE(unread && unread->InheritsFrom(TGIntersectPt::StaticClass()));
}

TEST_F(DerivedPointsTest, TheTwoSolutionPointOfOlderFilesShowsTheMeetThatIsNotTheCommonPoint) {
  // A line through P and a circle about M through P: P is known to lie on both.
  TGPoint* p = Free(1, 0);
  TGPoint* m = Free(3, 1);
  TGLongLine* g = Add(TGLongLine::Create(&list, p, Free(-1, 2), true));
  TGCircle* k = Add(TGCircle::Create(&list, true, m, p));
  TOwned<TGDoublePt> made = NewRezObj<TGDoublePt>(&list, true);
  made->InitPoint(0, 0, true);
  made->AddParent(g);
  made->AddParent(k);
  TGDoublePt* d = Add(std::move(made));
  TGSecondPt* second = Add(TGSecondPt::Create(&list, d, true));
  d->FindCommonPoint();
  ASSERT_EQ(d->Parents.Count(), 3);
  EXPECT_EQ(d->Parents.Get(2), p);
  EXPECT_TRUE(d->LiesOnByConstruction(k));
  for (TFloatPoint at : {TFloatPoint{1, 0}, TFloatPoint{2, 1}}) {
    MoveTo(p, at.x, at.y);
    second->Recompute();
    // The other meet is the reflection of P in the foot of M on the line (the line's
    // second point stays at (-1, 2)).
    const double dx = -1 - at.x, dy = 2 - at.y;
    const double len2 = dx * dx + dy * dy;
    const double t = ((3 - at.x) * dx + (1 - at.y) * dy) / len2;
    ExpectAt(d, at.x + 2 * t * dx, at.y + 2 * t * dy);
    ExpectAt(second, at.x, at.y);
  }
  // Saving and restoring the state keeps the solutions and clears the order memory while
  // the state is pushed.
  const double x = d->X, y = d->Y, sx = d->SecondX;
  d->PushState();
  EXPECT_EQ(d->Param1 + d->Param2, -2);
  d->X = d->SecondX = 99;
  d->PopState();
  EXPECT_EQ(d->X, x);
  EXPECT_EQ(d->Y, y);
  EXPECT_EQ(d->SecondX, sx);
  // Never written.
  plat::XmlDocument doc;
  EXPECT_FALSE(d->WriteXml(doc));
  EXPECT_FALSE(second->WriteXml(doc));
}

TEST_F(DerivedPointsTest, AMovedStartPointOfAVectorIsItsEndPoint) {
  TGPoint* a = Free(0, 0);
  TGPoint* b = Free(2, 1);
  TGVector* v = Add(TGVector::Create(&list, a, b, true));
  TOwned<TGMovedPt> moved = NewRezObj<TGMovedPt>(&list, true);
  moved->InitPoint(0, 0, true);
  moved->AddParent(a);
  moved->AddParent(v);
  moved->Recompute();
  EXPECT_TRUE(moved->IsSameAs(*b));
  EXPECT_EQ(list.AddObject(std::move(moved)), b);
  // Another point moved by the vector is a point of its own.
  TOwned<TGMovedPt> other = NewRezObj<TGMovedPt>(&list, true);
  other->InitPoint(0, 0, true);
  other->AddParent(b);
  other->AddParent(v);
  EXPECT_FALSE(other->IsSameAs(*b));
}

// The reflected and translated points of older files, as long as they compute their own
// position: against the plain formulas, and undefined where the mirror gives no image.
TEST_F(DerivedPointsTest, OlderMappedPointsReflectInvertAndTranslate) {
  TGPoint* p = Free(2, 1);
  TGPoint* centre = Free(-1, 0);
  TGCircle* circle = Circle(0, 2, 0, 3);  // radius 1
  TGVector* vector = Add(TGVector::Create(&list, Free(-3, -3), Free(-2, -1), true));
  auto* ellipse = Conic<TGEllipseF>({Free(-1, -2), Free(1, -2), Free(2, -2)});
  auto make = [&](const TRezClass& kind, std::vector<TRezObj*> parents) {
    TRezObjPtr made = kind.NewBlank(&list);
    made->InitCreate(&list, true);
    for (TRezObj* parent : parents) made->AddParent(parent);
    TRezObj* point = list.AddObject(std::move(made));
    point->Recompute();
    return point;
  };
  const struct {
    const char* name;
    const TRezClass& kind;
    std::vector<TRezObj*> parents;
    bool valid;
    double x, y;
  } cases[] = {
      {"in a line", TGMirrorPt::StaticClass(), {p, Line(0, 0, 1, 0)}, true, 2, -1},
      {"in a point", TGMirrorPt::StaticClass(), {p, centre}, true, -4, -1},
      {"in itself", TGMirrorPt::StaticClass(), {p}, true, 2, 1},
      // M + (P - M) r^2 / |P - M|^2 with P - M = (2, -1).
      {"inverted in a circle", TGMirrorPt::StaticClass(), {p, circle}, true, 0.4, 1.8},
      {"inverted at the circle's centre", TGMirrorPt::StaticClass(), {circle->Parents.Get(0), circle}, false, 0, 0},
      {"in a line without direction", TGMirrorPt::StaticClass(), {p, Line(1, 1, 1, 1)}, false, 0, 0},
      {"in a conic", TGMirrorPt::StaticClass(), {p, ellipse}, false, 0, 0},
      {"moved by a vector", TGMovedPt::StaticClass(), {p, vector}, true, 3, 3},
      {"moved by no vector", TGMovedPt::StaticClass(), {p, centre}, false, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TRezObj* q = make(c.kind, c.parents);
    if (c.valid)
      ExpectAt(q, c.x, c.y);
    else
      EXPECT_FALSE(q->IsValid());
  }
}

}  // namespace
