// The polygon command driven by clicks: vertices on empty places and on points, the
// refusal of a repeated vertex, the polygon made on closing; and the images of polygons
// and regular polygons under a chosen transformation.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "base/GlobVars.h"
#include "control/CmdExecuter.h"
#include "model/RezLine.h"
#include "model/RezNumbers.h"
#include "model/RezPoint.h"
#include "model/RezTransformation.h"
#include "objects/RezPolygon.h"
#include "objects/RezSegments.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "base/GlobVars.h"
#include "objects/RezArea.h"
#include "support/ExecuterTest.h"

namespace {

// A world position passed by value through the expected maps of the similarity test.
struct P {
  double x, y;
};

class PolygonCommandTest : public ExecuterTest {
 protected:
  using ExecuterTest::Click;
  // This overload would hide the inherited Click, so the using line above keeps that one visible;
  // the call in the body needs it to take the pixel.
  void Click(double x, double y) { Click(Pixel(x, y)); }
  // Makes a transformation of the given type the executer's current one. The type only labels it:
  // the formula is the same shift by (1, -0.5) for whatever type is passed, so (-3, -2) goes to
  // (-2, -2.5).
  TTestMap* ChooseMap(int type) {
    TOwned<TTestMap> made(new TTestMap(&list()));
    made->InitCreate(&list(), false);
    made->MapType = type;
    // The list takes over the object, and made is empty after the move; from here on the pointer
    // that AddObject returned is used.
    auto* map = static_cast<TTestMap*>(list().AddObject(std::move(made)));
    map->point = [](double x, double y, double& mx, double& my) {
      mx = x + 1;
      my = y - 0.5;
      return true;
    };
    // The formula was set after the map had joined the list, so the map is computed again before a
    // command uses it.
    map->Recompute();
    ex->CurrentTransformation = map;
    return map;
  }
};

TEST_F(PolygonCommandTest, ClicksMakeTheSidesAndClosingMakesThePolygon) {
  TGPoint* a = Point(-2, -1);
  // Clockwise on screen and in the world: A, then empty places, B, a repeat of B's place.
  ex->SetCommand(TCommandId::Polygon);
  // A already lies here, so the click takes it as the first vertex instead of making a new point.
  Click(-2, -1);
  Click(-2, 2);
  Click(2, 2);
  Click(-2, 2);  // the second vertex again: refused
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], MsgText[15]);
  Click(2, -1);
  EXPECT_TRUE(All<TGPolygon>().empty());
  // Four accepted vertices give three sides so far; the refused click added none.
  EXPECT_EQ(All<TGShortLine>().size(), 3u);
  Click(-2, -1);  // A closes it
  // Closing adds the fourth side, makes the polygon and ends the command with its inputs emptied.
  EXPECT_EQ(ex->Command(), TCommandId::None);
  EXPECT_TRUE(ex->Inputs.empty());
  EXPECT_EQ(All<TGShortLine>().size(), 4u);
  auto polys = All<TGPolygon>();
  ASSERT_EQ(polys.size(), 1u);
  TGPolygon* poly = polys[0];
  ASSERT_TRUE(poly->IsValid());
  EXPECT_EQ(poly->GetVertexCount(), 4);
  // The clockwise order is stored counter-clockwise.
  EXPECT_EQ(poly->Parents.Get(3), a);
  EXPECT_GT(poly->Area, 0);
  // The rectangle is 4 wide and 3 high: value 5 is its area, 12, and value 3 its perimeter, 14.
  EXPECT_NEAR(poly->GetValue(5), 12, 1e-9);
  EXPECT_NEAR(poly->GetValue(3), 14, 1e-9);
  EXPECT_TRUE(poly->IsShown());
  // Every side is one of the segments between consecutive vertices.
  for (int k = 0; k < 4; ++k) EXPECT_NE(poly->FindSideSegment(k, true), nullptr) << k;
  EXPECT_EQ(dialogs.messages.size(), 1u);
  // A dragged vertex changes the area.
  Drag(a, -3, -1);
  // With A at (-3, -1) the bottom side is 5 long and the top still 4, at height 3: (5 + 4) / 2 * 3
  // = 13.5.
  EXPECT_NEAR(poly->GetValue(5), 13.5, 1e-9);
}

TEST_F(PolygonCommandTest, ThreeClicksAndTheFirstAgainCloseATriangle) {
  TGPoint* a = Point(0, 0);
  TGPoint* b = Point(2, 0);
  TGPoint* c = Point(0, 2);
  ex->SetCommand(TCommandId::Polygon);
  // The fourth click repeats the first point to close the polygon; it is not stored as a parent,
  // hence the count of 3 below.
  for (TGPoint* p : {a, b, c, a}) Click(p->X, p->Y);
  auto polys = All<TGPolygon>();
  ASSERT_EQ(polys.size(), 1u);
  EXPECT_EQ(polys[0]->Parents.Count(), 3);
  EXPECT_NEAR(polys[0]->GetValue(5), 2, 1e-12);
  // The same triangle once more is found as the existing one.
  ex->SetCommand(TCommandId::Polygon);
  // Another starting vertex and the opposite direction still describe the same triangle, so no
  // second polygon is added and a message tells of it.
  for (TGPoint* p : {b, a, c, b}) Click(p->X, p->Y);
  EXPECT_EQ(All<TGPolygon>().size(), 1u);
  EXPECT_EQ(dialogs.messages.back(), MsgText[16]);
}

TEST_F(PolygonCommandTest, TheImagesOfAPolygonAndARegularPolygon) {
  TGPoint* a = Point(-3, -2);
  TGPoint* b = Point(-1, -2);
  TGPoint* c = Point(-2, 0);
  TGPolygon* tri = static_cast<TGPolygon*>(list().AddObject(TGPolygon::Create(&list(), true, {a, b, c, a})));
  // The two points are neighbouring corners, so the square spans (1, -2) to (3, 0) with its middle
  // at (2, -1).
  auto* sq = static_cast<TGRegPoly*>(list().AddObject(TGRegPoly::Create(&list(), Point(1, -2), Point(3, -2), 4, false, true)));
  ASSERT_TRUE(tri->IsValid() && sq->IsValid());
  ChooseMap(3);
  ex->SetCommand(TCommandId::MapWithChosenTransformation);
  Click(-2, -2);  // on the triangle's first side
  auto polys = All<TGPolygon>();
  ASSERT_EQ(polys.size(), 2u);
  TGPolygon* image = polys[1];
  ASSERT_EQ(image->GetVertexCount(), 3);
  for (const auto& e : image->Parents) EXPECT_TRUE(e.Obj->IsClass(TGMappedPoint::StaticClass()));
  // A shift keeps the area, while values 1 and 2, the position, move by 1 and -0.5.
  EXPECT_NEAR(image->GetValue(5), tri->GetValue(5), 1e-12);
  EXPECT_NEAR(image->GetValue(1), tri->GetValue(1) + 1, 1e-12);
  EXPECT_NEAR(image->GetValue(2), tri->GetValue(2) - 0.5, 1e-12);
  EXPECT_EQ(All<TGShortLine>().size(), 3u);
  // The regular polygon becomes its mapped kind, with all four vertices mapped.
  ex->SetCommand(TCommandId::MapWithChosenTransformation);
  Click(3, -1);  // on its second side
  auto mapped = All<TGMappedRegPoly>();
  ASSERT_EQ(mapped.size(), 1u);
  ASSERT_TRUE(mapped[0]->IsValid());
  EXPECT_EQ(mapped[0]->GetVertexCount(), 4);
  // The middle (2, -1) is shifted to (3, -1.5), and the area stays 2 * 2 = 4.
  EXPECT_NEAR(mapped[0]->GetValue(1), 3, 1e-12);
  EXPECT_NEAR(mapped[0]->GetValue(2), -1.5, 1e-12);
  EXPECT_NEAR(mapped[0]->GetValue(5), 4, 1e-12);
  EXPECT_TRUE(dialogs.messages.empty());
  // An inversion maps no polygon.
  ChooseMap(20);
  // The formula is still the shift that worked above, so the refusal comes from the type 20 alone.
  ex->SetCommand(TCommandId::MapWithChosenTransformation);
  Click(-2, -2);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], MsgText[70]);
}

// The images are made by calling MakeMappedObj directly, with real defining objects in place of
// the test map, and compared with formulas written out by hand.
TEST_F(PolygonCommandTest, EveryKindOfSimilarityMapsPolygonsAndRegularPolygons) {
  TGPoint* a = Point(-3, -2);
  TGPoint* b = Point(-1, -2);
  TGPoint* c = Point(-2, 0);
  TGPolygon* tri = static_cast<TGPolygon*>(list().AddObject(TGPolygon::Create(&list(), true, {a, b, c, a})));
  auto* sq = static_cast<TGRegPoly*>(list().AddObject(TGRegPoly::Create(&list(), Point(1, -2), Point(3, -2), 4, false, true)));
  TRezObj* axis = ex->MakeObject(TGLongLine::StaticClass(), {Point(-4, 0), Point(4, 0)});
  TGPoint* centre = Point(0, 1);
  TGPoint* origin = Point(0, 0);
  TRezObj* shift = ex->MakeObject(TGVector::StaticClass(), {origin, Point(1, 2)});
  // The angle is in degrees: 90 takes (1, 0) to (0, 1), as the formula for type 4 expects.
  TRezObj* quarter = list().AddObject(TGNumberObj::Create(&list(), true, 0, 90, 360, 100));
  TRezObj* two = list().AddObject(TGNumberObj::Create(&list(), true, 0, 2, 5, 100));
  ASSERT_TRUE(axis && shift && quarter && two);
  using TMap = P (*)(P);
  // The field f is the expected map and scale its factor for lengths; areas grow by its square, so
  // type 7 turns the triangle's 2 into 8 and the square's 4 into 16.
  struct Case {
    int type;
    TRezObj* first;
    TRezObj* second;
    TMap f;
    double scale;
  };
  // The lambdas capture nothing, which lets them convert to the plain function pointer TMap. Type
  // 2, for one, sends (-3, -2) through the centre (0, 1) to (3, 4).
  const Case cases[] = {
      {1, axis, nullptr, [](P p) { return P{p.x, -p.y}; }, 1},
      {2, centre, nullptr, [](P p) { return P{-p.x, 2 - p.y}; }, 1},
      {3, shift, nullptr, [](P p) { return P{p.x + 1, p.y + 2}; }, 1},
      {4, origin, quarter, [](P p) { return P{-p.y, p.x}; }, 1},
      {7, origin, two, [](P p) { return P{2 * p.x, 2 * p.y}; }, 2},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.type);
    ex->MakeMappedObj(t.type, tri, false, t.first, t.second);
    auto polys = All<TGPolygon>();
    ASSERT_GE(polys.size(), 2u);
    // Images of earlier rows stay in the drawing, so the newest polygon is the last one.
    TGPolygon* image = polys.back();
    ASSERT_NE(image, tri);
    ASSERT_TRUE(image->IsValid());
    EXPECT_NEAR(image->GetValue(5), 2 * t.scale * t.scale, 1e-9);
    // Each vertex of the image is the image of a vertex.
    ASSERT_EQ(image->GetVertexCount(), 3);
    for (const auto& e : image->Parents) {
      bool found = false;
      // The order of the image's vertices is left open, since a reflection turns the direction
      // round; a match with any of the three will do.
      for (TGPoint* v : {a, b, c}) {
        const P w = t.f({v->X, v->Y});
        found = found || (std::fabs(e.Obj->X - w.x) < 1e-9 && std::fabs(e.Obj->Y - w.y) < 1e-9);
      }
      EXPECT_TRUE(found) << e.Obj->X << " " << e.Obj->Y;
    }
    ex->MakeMappedObj(t.type, sq, false, t.first, t.second);
    auto mapped = All<TGMappedRegPoly>();
    ASSERT_FALSE(mapped.empty());
    TGMappedRegPoly* m = mapped.back();
    ASSERT_TRUE(m->IsValid());
    // Of the five maps the reflection alone changes the sense of rotation.
    EXPECT_EQ(m->Reversed, t.type == 1);
    EXPECT_NEAR(m->GetValue(5), 4 * t.scale * t.scale, 1e-9);
    // Here the order does count: vertex k of the image must be the image of vertex k.
    for (int k = 0; k < 4; ++k) {
      double x = 0, y = 0, mx = 0, my = 0;
      sq->GetVertex(k, x, y);
      m->GetVertex(k, mx, my);
      const P w = t.f({x, y});
      EXPECT_NEAR(mx, w.x, 1e-9) << k;
      EXPECT_NEAR(my, w.y, 1e-9) << k;
    }
  }
  EXPECT_EQ(All<TGMappedRegPoly>().size(), 5u);
  // The message after the stream operator is read only when the check fails, and then the list is
  // not empty.
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0];
}

TEST_F(PolygonCommandTest, AClosedPolygonAndTheImageOfAFilledOneGetAnAreaWhileDefiningPointsAreMapped) {
  // The flag is global and outlives the fixture, so its value is kept and put back after the loop.
  const bool kept = MapDefiningPoints;
  for (bool mapPoints : {true, false}) {
    SCOPED_TRACE(mapPoints);
    // Both passes share one test body, so the fixture is rebuilt by hand to start each with a
    // fresh drawing; the flag is set after that.
    TearDown();
    SetUp();
    MapDefiningPoints = mapPoints;
    TGPoint* a = Point(-3, -2);
    TGPoint* b = Point(-1, -2);
    TGPoint* c = Point(-2, 0);
    ex->SetCommand(TCommandId::Polygon);
    for (TGPoint* p : {a, b, c, a}) Click(p->X, p->Y);
    auto polys = All<TGPolygon>();
    ASSERT_EQ(polys.size(), 1u);
    // Closing the polygon fills it only while the flag is on; with the flag off there is no area
    // to map and the pass ends here.
    ASSERT_EQ(All<TGArea>().size(), mapPoints ? 1u : 0u);
    if (!mapPoints) continue;
    TGArea* area = All<TGArea>()[0];
    EXPECT_EQ(area->Parents.First(), polys[0]);
    EXPECT_NEAR(area->GetValue(5), 2, 1e-12);
    // Its image is filled as well; clicked inside, the area stands for its polygon.
    ChooseMap(3);
    ex->SetCommand(TCommandId::MapWithChosenTransformation);
    Click(-2, -1.5);
    // The earlier vector was a snapshot, so it is fetched again to see the image.
    polys = All<TGPolygon>();
    ASSERT_EQ(polys.size(), 2u);
    auto areas = All<TGArea>();
    ASSERT_EQ(areas.size(), 2u);
    // The new area must hang on the new polygon, not on the original.
    EXPECT_EQ(areas[1]->Parents.First(), polys[1]);
    EXPECT_TRUE(areas[1]->IsValid());
    EXPECT_TRUE(dialogs.messages.empty());
  }
  MapDefiningPoints = kept;
}

}  // namespace
