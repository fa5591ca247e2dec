// Segments, sticks, vectors and rays: computed, picked, drawn, carrying points, coupling
// the ends of a stick while one end is dragged.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/GlobVars.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/RezUnknown.h"
#include "objects/RezCircle.h"
#include "platform/XmlDom.h"
#include "objects/RezSegments.h"
#include "platform/Bitmap.h"
#include "objects/ExampleFile.h"
#include "support/TempDir.h"
#include "support/KindFixture.h"
#include "support/TestKinds.h"

namespace {

class SegmentsTest : public KindTest {
 protected:
  static double Dist(const TRezObj* a, const TRezObj* b) { return std::hypot(a->X - b->X, a->Y - b->Y); }
  // The markup the texts show for "less or equal" and "greater or equal".
  static std::string Le() { return std::string(SymbolLessEqual); }
  static std::string Ge() { return std::string(SymbolGreaterEqual); }

};

// Each kind through two points that start apart, then coincide, then move apart again.
TEST_F(SegmentsTest, EachKindIsValidOnlyWhileItsPointsAllowIt) {
  struct Case {
    const char* kind;
    bool validWhenCoincident;
  };
  const Case cases[] = {{"segment", false}, {"ray", false}, {"vector", true}, {"stick", false}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.kind);
    TGPoint* a = Free(0, 0);
    TGPoint* b = Free(3, 4);
    TGStraightLine* line = nullptr;
    const std::string kind = k.kind;
    if (kind == "segment") line = Add(TGShortLine::Create(&list, a, b, true));
    if (kind == "ray") line = Add(TGHalfLine::Create(&list, a, b, true));
    if (kind == "vector") line = Add(TGVector::Create(&list, a, b, true));
    if (kind == "stick") line = Add(TGFixLine::Create(&list, a, b, 5, true));
    ASSERT_TRUE(line);
    EXPECT_TRUE(line->IsValid());
    EXPECT_NEAR(line->LineEquation.X * line->LineEquation.X + line->LineEquation.Y * line->LineEquation.Y, 1, 1e-12);
    // Coincident points (the stick's other end is pulled onto the first by hand).
    b->Friends.Clear();
    a->Friends.Clear();
    MoveTo(b, 0, 0);
    EXPECT_EQ(line->IsValid(), k.validWhenCoincident);
    if (kind == "vector") {
      EXPECT_EQ(line->GetValue(0), 0);
    }
    MoveTo(b, 3, 4);
    EXPECT_TRUE(line->IsValid());
    if (kind != "ray") {
      EXPECT_DOUBLE_EQ(line->GetValue(3), 5);
    }
    // A point that is no longer valid takes the line with it.
    a->SetValid(false);
    line->Recompute();
    EXPECT_FALSE(line->IsValid());
    a->SetValid(true);
    line->Recompute();
    EXPECT_TRUE(line->IsValid());
  }
}

TEST_F(SegmentsTest, SegmentValuesAndTexts) {
  TGShortLine* s = Add(TGShortLine::Create(&list, Free(0, 1), Free(2, 5), true));
  std::string text;
  s->GetValueText(text);
  EXPECT_EQ(text, "{ -4 x + 2 y = 2;  1" + Le() + "y" + Le() + "5 }");
  EXPECT_DOUBLE_EQ(s->GetValue(0), std::sqrt(20.0));
  EXPECT_DOUBLE_EQ(s->GetValue(1), 1);
  EXPECT_DOUBLE_EQ(s->GetValue(2), 3);
  EXPECT_EQ(s->GetValue(4), 0);

  TGHalfLine* r = Add(TGHalfLine::Create(&list, Free(0, 0), Free(3, 1), true));
  r->GetValueText(text);
  EXPECT_EQ(text.substr(text.size() - 2 - (3 + 1 + Ge().size() + 1)), ";  x" + Ge() + "0 }");

  TGVector* v = Add(TGVector::Create(&list, Free(1, 1), Free(3.5, -1), true));
  v->GetValueText(text);
  EXPECT_EQ(text, "(2.5 | -2)");
  EXPECT_DOUBLE_EQ(v->GetValue(1), 2.5);
  EXPECT_DOUBLE_EQ(v->GetValue(2), -2);
}

TEST_F(SegmentsTest, IncidenceKeepsToTheParameterRange) {
  TGShortLine* s = Add(TGShortLine::Create(&list, Free(0, 0), Free(4, 0), true));
  TGHalfLine* r = Add(TGHalfLine::Create(&list, Free(0, 1), Free(4, 1), true));
  struct Case {
    double t;
    bool onSegment, onRay;
  };
  const Case cases[] = {{-2e-8, false, false}, {-0.5e-8, true, true}, {0.5, true, true},
                        {1 + 0.5e-8, true, true},  {1 + 2e-8, false, true}, {7, false, true}};
  for (const Case& k : cases) {
    SCOPED_TRACE(k.t);
    EXPECT_EQ(s->ContainsPoint(4 * k.t, 0), k.onSegment);
    EXPECT_EQ(r->ContainsPoint(4 * k.t, 1), k.onRay);
  }
  // Picking distances: beyond the ends of a segment to the end, behind a ray's start too.
  EXPECT_DOUBLE_EQ(s->DistanceTo(7, 4), 5);
  EXPECT_DOUBLE_EQ(s->DistanceTo(2, -1), 1);
  EXPECT_DOUBLE_EQ(r->DistanceTo(-3, 5), 5);
  EXPECT_DOUBLE_EQ(r->DistanceTo(10, 3), 2);
  TGHalfLine* degenerate = Add(TGHalfLine::Create(&list, Free(1, 1), Free(1, 1), true));
  EXPECT_FALSE(degenerate->IsValid());
  EXPECT_EQ(degenerate->DistanceTo(1, 1), 1e300);
}

TEST_F(SegmentsTest, TwinsFollowTheKindsRules) {
  TGPoint* a = Free(0, 0);
  TGPoint* b = Free(2, 1);
  TGShortLine* ab = Add(TGShortLine::Create(&list, a, b, true));
  EXPECT_TRUE(TGShortLine::Create(&list, b, a, false)->IsSameAs(*ab));
  TGHalfLine* rab = Add(TGHalfLine::Create(&list, a, b, true));
  EXPECT_FALSE(TGHalfLine::Create(&list, b, a, false)->IsSameAs(*rab));
  EXPECT_TRUE(TGHalfLine::Create(&list, a, b, false)->IsSameAs(*rab));
  TGFixLine* f = Add(TGFixLine::Create(&list, a, b, std::sqrt(5.0), true));
  EXPECT_TRUE(TGFixLine::Create(&list, b, a, std::sqrt(5.0), false)->IsSameAs(*f));
  EXPECT_FALSE(TGFixLine::Create(&list, a, b, 2, false)->IsSameAs(*f));
  EXPECT_FALSE(f->IsSameAs(*ab));
  TGVector* v = Add(TGVector::Create(&list, a, b, true));
  EXPECT_FALSE(TGVector::Create(&list, b, a, false)->IsSameAs(*v));
}

TEST_F(SegmentsTest, PickOrderPutsSegmentsAfterPointsAndNeverBeforePolygons) {
  TGShortLine* s = Add(TGShortLine::Create(&list, Free(0, 0), Free(1, 0), true));
  TGVector* v = Add(TGVector::Create(&list, Free(0, 1), Free(1, 1), true));
  EXPECT_FALSE(s->PicksBefore(TGPoint::StaticClass()));
  EXPECT_TRUE(s->PicksBefore(TGCircle::StaticClass()));
  EXPECT_TRUE(s->PicksBefore(TGLongLine::StaticClass()));
  EXPECT_TRUE(v->PicksBefore(TGHalfLine::StaticClass()));
  // A polygon ranks behind the segments, yet a segment never comes before it.
  const TRezClass& polygon = TestClass("TGPolygon", TGLine::StaticClass());
  EXPECT_LT(s->PickOrder(), ClassPickOrder(polygon));
  EXPECT_FALSE(s->PicksBefore(polygon));
  EXPECT_FALSE(v->PicksBefore(polygon));
}

TEST_F(SegmentsTest, AVectorFromAnInstanceRefersToTheSourceVector) {
  TGPoint* a = Free(0, 0);
  TGVector* source = Add(TGVector::Create(&list, a, Free(1, 2), true));
  TGVector* instance = Add(TGVector::Create(&list, Free(3, 0), source, true));
  TGPoint* s = Free(-2, -1);
  TGVector* third = Add(TGVector::Create(&list, s, instance, true));
  EXPECT_EQ(third->Parents.Get(1), source);
  EXPECT_EQ(VectorChainRoot(instance), source);
  EXPECT_DOUBLE_EQ(third->X2, -1);
  EXPECT_DOUBLE_EQ(third->Y2, 1);
  MoveTo(a, 1, 1);  // the source's start moves: every instance keeps the source's components
  EXPECT_DOUBLE_EQ(third->X2, -2);
  EXPECT_DOUBLE_EQ(third->Y2, 0);
  EXPECT_DOUBLE_EQ(third->DX, 0);
  EXPECT_DOUBLE_EQ(third->DY, 1);
}

TEST_F(SegmentsTest, VectorArrowheadScalesWithTheViewAndShrinksToTheTip) {
  TGPoint* a = Free(0, 0);
  TGPoint* b = Free(2, 0);
  TGVector* v = Add(TGVector::Create(&list, a, b, true));
  // 0.4 units back from the tip (280, 150), 0.12 units to either side.
  EXPECT_EQ(v->ArrowPoint1, (plat::Point{264, 155}));
  EXPECT_EQ(v->ArrowPoint2, (plat::Point{264, 145}));
  MoveTo(b, 0, 0);
  EXPECT_EQ(v->ArrowPoint1, (plat::Point{200, 150}));
  EXPECT_EQ(v->ArrowPoint2, (plat::Point{200, 150}));
}

TEST_F(SegmentsTest, DrawnSegmentRayAndVector) {
  Add(TGShortLine::Create(&list, Free(-4, 2), Free(-1, 2), true));  // row 70, x 40..160
  Add(TGHalfLine::Create(&list, Free(0, -1), Free(1, -1), true));   // row 190, x 200.. to the edge
  Add(TGVector::Create(&list, Free(-4, -2.5), Free(-1, -2.5), true));
  list.RedrawAll();
  c.screen.SavePng(plat_test::TestOutputPath("segments.png"));
  auto black = [&](int x, int y) { return c.canvas.Pixel(x, y) == plat::kBlack; };
  // The segment ends at its end points; the end pixel is left out.
  EXPECT_TRUE(black(60, 70));
  EXPECT_TRUE(black(140, 70));
  EXPECT_FALSE(black(30, 70));
  EXPECT_FALSE(black(170, 70));
  // The ray starts at its start point and runs on to the border of the drawing.
  EXPECT_FALSE(black(190, 190));
  EXPECT_TRUE(black(210, 190));
  EXPECT_TRUE(black(399, 190));
  // The vector's barbs stand beside its tip (160, 250), 16 pixels back.
  EXPECT_TRUE(black(150, 247));
  EXPECT_TRUE(black(150, 253));
  EXPECT_FALSE(black(150, 244));
}

TEST_F(SegmentsTest, PointsBoundToASegmentStayOnItAndToARayBehindItsStart) {
  TGShortLine* s = Add(TGShortLine::Create(&list, Free(0, 0), Free(4, 0), true));
  TGPoint* p = c.AddPoint({s});
  p->X = 1;
  p->Y = 0;
  list.StartDrag(p);
  MouseTo(2.5, 1);
  EXPECT_DOUBLE_EQ(p->X, 2.5);
  EXPECT_DOUBLE_EQ(p->Y, 0);
  MouseTo(9, 3);  // beyond the second end: onto it
  EXPECT_DOUBLE_EQ(p->X, 4);
  MouseTo(-3, 3);  // beyond the first end: onto it
  EXPECT_DOUBLE_EQ(p->X, 0);
  EXPECT_DOUBLE_EQ(p->Param, 0);
  list.EndDrag(true);
  // A position read from a file off the segment gives a parameter on it.
  double t = 0;
  ASSERT_TRUE(s->DeriveParam(6, 0, t));
  EXPECT_EQ(t, 1);

  TGHalfLine* r = Add(TGHalfLine::Create(&list, Free(0, 2), Free(1, 2), true));
  TGPoint* q = c.AddPoint({r});
  q->X = 1;
  q->Y = 2;
  list.StartDrag(q);
  MouseTo(3, 2.5);
  EXPECT_DOUBLE_EQ(q->X, 3);
  EXPECT_DOUBLE_EQ(q->Param, 3);  // the distance from the start
  MouseTo(-2, 2);
  EXPECT_DOUBLE_EQ(q->X, 3);  // behind the start it stays
  list.EndDrag(true);
  for (int i = 0; i < 50; ++i) EXPECT_GE(r->RandomParam(), 0);
}

TEST_F(SegmentsTest, StickToleranceIsAPixelShareAtTheCurrentScale) {
  TGPoint* a = Free(0, 0);
  TGPoint* b = Free(2, 0);
  TGFixLine* f = Add(TGFixLine::Create(&list, a, b, 2, true));
  ASSERT_TRUE(a->IsFriendOf(b));
  double off[] = {0.0012, -0.0012, 0.0013, -0.0013};
  bool valid[] = {true, true, false, false};
  for (int i = 0; i < 4; ++i) {
    b->X = 2 + off[i];
    f->Recompute();
    EXPECT_EQ(f->IsValid(), valid[i]) << off[i];
  }
}

TEST_F(SegmentsTest, AStickKeepsItsLengthWhileEitherEndIsDragged) {
  TGPoint* a = Free(0, 0);
  TGPoint* b = Free(3, 0);
  TGFixLine* f = Add(TGFixLine::Create(&list, a, b, 3, true));
  TGShortLine* s = Add(TGShortLine::Create(&list, b, Free(3, 3), true));  // a dependent of b
  EXPECT_TRUE(a->IsFriendOf(b));
  EXPECT_TRUE(a->Parents.IsEmpty());
  EXPECT_TRUE(b->Parents.IsEmpty());

  list.StartDrag(a);
  const double targets[][2] = {{-1, 1}, {-2, -1}, {1, 4}};
  for (const auto& t : targets) {
    MouseTo(t[0], t[1]);
    EXPECT_NEAR(Dist(a, b), 3, 1e-9);
    EXPECT_TRUE(f->IsValid());
    EXPECT_DOUBLE_EQ(s->X1, b->X);  // the dependents of the pulled end follow
  }
  list.EndDrag(true);
  EXPECT_TRUE(b->Parents.IsEmpty());  // coupled only while the drag runs

  list.StartDrag(b);
  MouseTo(5, 5);
  EXPECT_NEAR(Dist(a, b), 3, 1e-9);
  EXPECT_NEAR(b->X, 5, 0.05);  // on its pixel
  list.EndDrag(true);
  EXPECT_TRUE(a->Parents.IsEmpty());
}

TEST_F(SegmentsTest, AStickToAPointOfAnotherKindMakesThePlainEndFollowIt) {
  TGPoint* a = Free(0, 0);
  TTestPointKind* k = c.AddPointKind();
  k->X = 2;
  k->Y = 0;
  TGFixLine* f = Add(TGFixLine::Create(&list, k, a, 2, true));
  EXPECT_FALSE(a->IsFriendOf(k));
  EXPECT_TRUE(a->Parents.Contains(k));
  EXPECT_TRUE(f->IsValid());
  // Freeing the stick leaves both ends as they were, without a link between them.
  TGPoint* b = Free(5, 0);
  TGPoint* d = Free(5, 1);
  TGFixLine* g = Add(TGFixLine::Create(&list, b, d, 1, true));
  ASSERT_TRUE(b->IsFriendOf(d));
  list.DeleteObject(g);
  EXPECT_FALSE(b->IsFriendOf(d));
  EXPECT_FALSE(d->IsFriendOf(b));
}

// An end of another kind replaced by a free point: the stick couples its ends again, so
// the other end is the new point's friend, not its child, and a drag of either keeps the
// length with both ends free.
TEST_F(SegmentsTest, AStickWhoseEndBecomesAFreePointCouplesItsEndsAgain) {
  TGPoint* a = Free(0, 0);
  TTestPointKind* k = c.AddPointKind();
  k->X = 2;
  k->Y = 0;
  TGFixLine* f = Add(TGFixLine::Create(&list, k, a, 2, true));
  ASSERT_TRUE(a->Parents.Contains(k));
  const std::int32_t id = k->Id;
  auto* p = dynamic_cast<TGPoint*>(list.MakeFreePoint(k));
  ASSERT_NE(p, nullptr);
  list.EndDrag(true);
  EXPECT_EQ(p->Id, id);
  EXPECT_EQ(f->Parents[0], p);
  EXPECT_TRUE(a->Parents.IsEmpty());
  EXPECT_TRUE(p->Parents.IsEmpty());
  EXPECT_TRUE(a->IsFriendOf(p));
  EXPECT_TRUE(p->IsFriendOf(a));
  list.StartDrag(a);
  MouseTo(-1, 1);
  EXPECT_NEAR(Dist(a, p), 2, 1e-9);
  EXPECT_TRUE(f->IsValid());
  list.EndDrag(true);
  EXPECT_TRUE(p->Parents.IsEmpty());
  EXPECT_TRUE(a->Parents.IsEmpty());
}

// The example of segments read back, and the end of its stick dragged: the other end
// keeps the length, the point on the segment and the instance of the vector follow theirs.
TEST_F(SegmentsTest, ExampleFileLoadsAndFollowsADraggedPoint) {
  TRezObjListe templ(plat::WindowHandle(), {0, 0, 800, 600}, &c.canvas);
  auto file = LoadExample("segments.pnz", templ);
  ASSERT_TRUE(file);
  auto find = [&](const char* name) { return file->FindByName(name); };
  auto* d = dynamic_cast<TGPoint*>(find("D"));
  auto* e = dynamic_cast<TGPoint*>(find("E"));
  auto* stick = dynamic_cast<TGFixLine*>(find("s2"));
  auto* a = dynamic_cast<TGPoint*>(find("A"));
  auto* onSegment = dynamic_cast<TGPoint*>(find("C"));
  auto* g = dynamic_cast<TGPoint*>(find("G"));
  auto* v2 = dynamic_cast<TGVector*>(find("v2"));
  auto* onRay = dynamic_cast<TGPoint*>(find("K"));
  ASSERT_TRUE(d && e && stick && a && onSegment && g && v2 && onRay);
  EXPECT_TRUE(d->IsFriendOf(e));
  EXPECT_DOUBLE_EQ(onSegment->Param, 0.5);
  EXPECT_DOUBLE_EQ(onRay->Param, 2);
  auto drag = [&](TGPoint* p, double dx, double dy) {
    file->StartDrag(p);
    const plat::Point to = file->WorldToScreen(p->X + dx, p->Y + dy);
    file->DragTo(to.x, to.y, false);
    file->EndDrag(true);
  };
  drag(d, -1, 1.5);
  EXPECT_NEAR(std::hypot(e->X - d->X, e->Y - d->Y), 2, 1e-9);
  EXPECT_TRUE(stick->IsValid());
  drag(a, 1, -1);
  EXPECT_DOUBLE_EQ(onSegment->X, (a->X - 1) / 2);
  EXPECT_DOUBLE_EQ(onSegment->Param, 0.5);
  drag(g, 1, 1);  // the source vector's end: its instance takes the new components
  EXPECT_DOUBLE_EQ(v2->DX, 4);
  EXPECT_DOUBLE_EQ(v2->DY, 2);
}

// Own contents read from a file: a number that cannot be read, or a circle without its
// radius, leaves a placeholder in the object's place; a radius that is no number is 0.
TEST_F(SegmentsTest, OwnContentsOfTheElementsAsTheyAreRead) {
  struct Case {
    const char* element;
    const char* className;  // null: a placeholder
    double value;           // length or radius
  };
  const Case cases[] = {
      {"<Stick id=\"8\"><parents>6;7</parents><length>2.5</length></Stick>", "TGFixLine", 2.5},
      {"<Stick id=\"8\"><parents>6;7</parents><length>zwei</length></Stick>", nullptr, 0},
      {"<Circle id=\"8\"><parents>6;7</parents><radius>4</radius></Circle>", "TGCircle", 4},
      {"<Circle id=\"8\"><parents>6;7</parents></Circle>", nullptr, 0},
      {"<BasisCircle id=\"8\"><radius>vier</radius></BasisCircle>", "TGBaseCircle", 0},
      {"<CircleWDR id=\"8\"><parents>6</parents><radius><![CDATA[1+1]]></radius></CircleWDR>", "TGXCircle", 0},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.element);
    const std::string text =
        std::string("<pq:drawing><header><created prog_name=\"Vestra Planoxa\" prog_version=\"3.1.0.0\"/></header>"
                    "<windowdata><log_window xmin=\"-5\" xmax=\"5\" ymin=\"-3.75\" ymax=\"3.75\"/>"
                    "<scr_window width=\"400\" height=\"300\"/></windowdata><objlist>"
                    "<Point id=\"6\"><position x=\"0\" y=\"0\"/></Point>"
                    "<Point id=\"7\"><position x=\"2.5\" y=\"0\"/></Point>") +
        k.element + "</objlist></pq:drawing>";
    plat::XmlDocument doc;
    ASSERT_TRUE(doc.Parse(text).ok);
    auto file = TRezObjListe::CreateFromDocument(doc.DocumentElement(), nullptr, list);
    ASSERT_TRUE(file);
    TRezObj* o = file->FindById(8);
    ASSERT_TRUE(o);
    if (!k.className) {
      EXPECT_TRUE(o->InheritsFrom(TGUnknown::StaticClass())) << o->ClassName();
      continue;
    }
    EXPECT_STREQ(o->ClassName(), k.className);
    if (auto* f = dynamic_cast<TGFixLine*>(o)) {
      EXPECT_EQ(f->Length, k.value);
    }
    if (auto* r = dynamic_cast<TGCircle*>(o)) {
      EXPECT_EQ(r->Radius, k.value);
    }
    if (auto* x = dynamic_cast<TGXCircle*>(o)) {
      file->UpdateAfterLoad(true);
      EXPECT_EQ(x->Radius, 2);
      EXPECT_TRUE(x->IsValid());
    }
  }
}

// A stick from a point that is built from its other end (a point of another kind made
// from that end) keeps that parent, and does not make the end its child as well: that
// would be a cycle.
TEST_F(SegmentsTest, AStickNeverLinksItsEndsIntoACycle) {
  TGPoint* a = Free(0, 0);
  TTestPointKind* k = c.AddPointKind({a});
  k->X = 2;
  k->Y = 0;
  TGFixLine* f = Add(TGFixLine::Create(&list, k, a, 2, true));
  EXPECT_TRUE(k->Parents.Contains(a));
  EXPECT_FALSE(a->Parents.Contains(k));
  EXPECT_FALSE(k->IsAncestorOf(a));
  // Dragging the dependent end's source keeps the graph free of cycles too, and deleting
  // the stick leaves the end's own parent.
  list.StartDrag(a);
  MouseTo(1, 1);
  EXPECT_FALSE(k->IsAncestorOf(a));
  list.EndDrag(true);
  EXPECT_FALSE(k->IsAncestorOf(a));
  list.DeleteObject(f);
  EXPECT_TRUE(k->Parents.Contains(a));
}

// Vectors that name each other as their end (as a hand-edited file can make them): the
// walk to the source vector and a new instance both come to an end. A file with such a
// cycle loads, and the reader drops the vectors of the cycle.
TEST_F(SegmentsTest, VectorsNamingEachOtherDoNotHang) {
  TGPoint* b = Free(2, 0);
  TGVector* v1 = Add(TGVector::Create(&list, Free(0, 0), b, true));
  TGVector* v2 = Add(TGVector::Create(&list, Free(1, 1), v1, true));
  ASSERT_EQ(v2->Parents.Get(1), v1);
  v1->RemoveParent(b);
  v1->TRezObj::AddParent(v2);  // past the vector's own walk, as the reader links them
  ASSERT_EQ(v1->Parents.Get(1), v2);
  TRezObj* root = VectorChainRoot(v1);
  EXPECT_TRUE(root == v1 || root == v2);
  TOwned<TGVector> w = TGVector::Create(&list, Free(3, 3), v1, false);
  EXPECT_TRUE(w->Parents.Get(1) == v1 || w->Parents.Get(1) == v2);

  const std::string text =
      "<pq:drawing><header><created prog_name=\"Vestra Planoxa\" prog_version=\"3.1.0.0\"/></header>"
      "<windowdata><log_window xmin=\"-5\" xmax=\"5\" ymin=\"-3.75\" ymax=\"3.75\"/>"
      "<scr_window width=\"400\" height=\"300\"/></windowdata><objlist>"
      "<Point id=\"6\"><position x=\"0\" y=\"0\"/></Point>"
      "<Point id=\"7\"><position x=\"2.5\" y=\"0\"/></Point>"
      "<Vector id=\"8\"><parents>6;9</parents></Vector>"
      "<Vector id=\"9\"><parents>7;8</parents></Vector>"
      "</objlist></pq:drawing>";
  plat::XmlDocument doc;
  ASSERT_TRUE(doc.Parse(text).ok);
  auto file = TRezObjListe::CreateFromDocument(doc.DocumentElement(), nullptr, list);
  ASSERT_TRUE(file);
  file->UpdateAfterLoad(true);
  EXPECT_FALSE(file->FindById(8));
  EXPECT_FALSE(file->FindById(9));
  EXPECT_TRUE(file->FindById(6));
}

}  // namespace
