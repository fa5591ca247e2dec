// The mapping commands driven by clicks: each finds or makes its transformation, maps the
// clicked point (with the connection its map type draws) and the image follows a drag;
// the main menu lists the transformations and maps through the one chosen.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "base/Declar.h"
#include "control/CmdExecuter.h"
#include "control/CommandTable.h"
#include "control/ControlMenus.h"
#include "model/RezBaseLines.h"
#include "model/RezLine.h"
#include "model/RezNumbers.h"
#include "model/RezPoint.h"
#include "objects/RezArc.h"
#include "objects/RezArea.h"
#include "objects/RezCircle.h"
#include "objects/RezConic.h"
#include "objects/RezImage.h"
#include "objects/RezMappedCircle.h"
#include "objects/RezMappedConic.h"
#include "objects/RezSegments.h"
#include "objects/RezTransf.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "support/ExecuterTest.h"

namespace {

// Drives the command executer with pixel clicks on a small construction and checks what lands in
// the object list. A test puts the source and defining objects into the list, selects a command,
// clicks the source first and the defining objects after it, then looks for the result by type, by
// parents or as the last list entry. Expected coordinates come from plain formulas worked out
// beside the clicks, not from the map object. The executer's current transformation carries over
// between commands, so the tests also count transformations to show that one is reused.
class MappingCommandTest : public ExecuterTest {
 protected:
  // Moves the object into the list and returns a plain pointer for the test to look at; the
  // pointer must not be deleted or used after the fixture is rebuilt. The cast relies on AddObject
  // returning the object it was given.
  template <class T>
  T* Add(TOwned<T> obj) {
    return static_cast<T*>(list().AddObject(std::move(obj)));
  }
  // The pixel in the middle of a number display's box.
  plat::Point BoxMiddle(const TGTermObj* t) {
    return {(t->BoxRect.left + t->BoxRect.right) / 2, (t->BoxRect.top + t->BoxRect.bottom) / 2};
  }
  // Collects by dynamic_cast, so objects of derived classes count too: asking for TGTransformation
  // also finds a TGAffinMapping. LastActive is an index, not a count, hence the <=. Results keep
  // list order, which is why tests can take the newest object by a fixed index such as [2].
  template <class T>
  std::vector<T*> All() {
    std::vector<T*> found;
    for (int i = 0; i <= list().LastActive(); ++i)
      if (auto* o = dynamic_cast<T*>(list().Get(i))) found.push_back(o);
    return found;
  }
  // Matches on parent 0, the point that was mapped. It returns the first match in list order, so
  // it is only unambiguous while a source has been mapped once.
  TGMappedPoint* ImageOf(const TRezObj* source) {
    for (TGMappedPoint* p : All<TGMappedPoint>())
      if (p->Parents.Get(0) == source) return p;
    return nullptr;
  }
};

// Runs every case on a rebuilt fixture: two points go through the same command, must share one
// map, and one of them is then dragged to show that its image is recomputed.
TEST_F(MappingCommandTest, EachCommandMakesItsMapOnceAndTheImagesFollowADrag) {
  struct Case {
    TCommandId command;
    int mapType;
    const TRezClass* connection;  // null: none
  };
  const Case cases[] = {
      {TCommandId::ReflectInLine, 1, &TGShortLine::StaticClass()},
      {TCommandId::ReflectInPoint, 2, &TGShortLine::StaticClass()},
      {TCommandId::Translate, 3, &TGVector::StaticClass()},
      {TCommandId::Rotate, 4, &TGArc::StaticClass()},
      {TCommandId::Dilate, 7, &TGShortLine::StaticClass()},
      {TCommandId::InvertInCircle, 20, nullptr},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(static_cast<int>(t.command));
    // The fixture is rebuilt by hand because gtest does it only between tests. Objects left from
    // the case before would break the count of one transformation and could catch the clicks.
    TearDown();
    SetUp();
    dialogs.messages.clear();
    TGPoint* a = Point(1, 0.5);
    TGPoint* b = Point(2, 2.5);
    // The defining objects and where they are clicked.
    std::vector<plat::Point> clicks;
    // Builds what each map needs and notes the clicks that follow the click on the source point.
    switch (t.mapType) {
      case 1:
        Add(TGLongLine::Create(&list(), Point(-3, -1), Point(3, -1), true));
        clicks = {Pixel(0, -1)};
        break;
      // Creates the centre (-1, -1) in passing; the point it returns only supplies the x of the
      // click.
      case 2: clicks = {Pixel(Point(-1, -1)->X, -1)}; break;
      case 3:
        Add(TGVector::Create(&list(), Point(-3, 1.5), Point(-2, 2.5), true));
        clicks = {Pixel(-2.5, 2)};
        break;
      case 4:
      case 7: {
        Point(-1, -1);
        // Rotation and dilation both take a centre and then a number, so only the term differs: 90
        // as the angle or 2 as the factor.
        TGTermObj* value = Add(TGTermObj::Create(&list(), true, true, "", t.mapType == 4 ? "90" : "2"));
        // Has to come before BoxMiddle, which reads the display's box.
        value->Recompute();
        clicks = {Pixel(-1, -1), BoxMiddle(value)};
        break;
      }
      case 20:
        Add(TGCircle::Create(&list(), true, Point(-1, -1), Point(1, -1)));
        // The circle has radius 2 about (-1, -1), so (-1, 1) is its topmost point.
        clicks = {Pixel(-1, 1)};
        break;
    }
    // The plain formula of the map.
    auto image = [&](double x, double y) {
      switch (t.mapType) {
        case 1: return TFloatPoint{x, -2 - y};
        case 2: return TFloatPoint{-2 - x, -2 - y};
        case 3: return TFloatPoint{x + 1, y + 1};
        case 4: return TFloatPoint{-1 - (y + 1), -1 + (x + 1)};
        case 7: return TFloatPoint{-1 + 2 * (x + 1), -1 + 2 * (y + 1)};
        default: {
          // Inversion in the circle of radius 2: the offset from the centre is scaled by 4 over
          // its squared length. For a at (1, 0.5) the offset is (2, 1.5), f = 4 / 6.25 = 0.64, and
          // the image is (0.28, -0.04).
          const double dx = x + 1, dy = y + 1, f = 4 / (dx * dx + dy * dy);
          return TFloatPoint{-1 + f * dx, -1 + f * dy};
        }
      }
    };
    // The command ends after each complete input, so it is set again for the second point. The
    // defining objects are clicked again as well, and this must find the existing map instead of
    // making a second one.
    for (TGPoint* source : {a, b}) {
      ex->SetCommand(t.command);
      Click(Pixel(source->X, source->Y));
      for (plat::Point at : clicks) Click(at);
      EXPECT_EQ(ex->Command(), TCommandId::None);
    }
    // Compared with an empty list rather than tested with empty(), so that a failure prints the
    // messages.
    ASSERT_EQ(dialogs.messages, std::vector<std::string>{});
    // One map for both points, and it is the current one.
    ASSERT_EQ(All<TGTransformation>().size(), 1u);
    TGTransformation* map = All<TGTransformation>()[0];
    EXPECT_EQ(map->MapType, t.mapType);
    EXPECT_EQ(ex->CurrentTransformation, map);
    for (TGPoint* source : {a, b}) {
      TGMappedPoint* p = ImageOf(source);
      ASSERT_NE(p, nullptr);
      EXPECT_EQ(p->Parents.Get(1), map);
      EXPECT_TRUE(p->IsVisible());
      const TFloatPoint want = image(source->X, source->Y);
      EXPECT_NEAR(p->X, want.x, 1e-9);
      EXPECT_NEAR(p->Y, want.y, 1e-9);
      // The connection from the point to its image, dotted.
      bool connected = false;
      // The connection is recognised as a child of the image that also has the source among its
      // parents. Child entries may hold no object, hence the null check.
      for (const auto& e : p->Children)
        if (e.Obj && e.Obj->Parents.Contains(source)) {
          connected = true;
          // For the inversion t.connection is null, so any connection found there fails the test
          // at this line.
          EXPECT_TRUE(t.connection && e.Obj->IsClass(*t.connection));
          EXPECT_EQ(e.Obj->PenStyle, 2);
        }
      EXPECT_EQ(connected, t.connection != nullptr);
    }
    // Moves only the source; the defining objects stay, so the same formula still holds. For the
    // reflection in the line, (0.5, 1.5) must now give (0.5, -3.5).
    Drag(a, 0.5, 1.5);
    ASSERT_NEAR(a->X, 0.5, 1e-9);
    const TFloatPoint moved = image(a->X, a->Y);
    EXPECT_NEAR(ImageOf(a)->X, moved.x, 1e-9);
    EXPECT_NEAR(ImageOf(a)->Y, moved.y, 1e-9);
  }
}

TEST_F(MappingCommandTest, LinesAndCirclesMapByTheirKind) {
  TGLongLine* axis = Add(TGLongLine::Create(&list(), Point(-3, -1), Point(3, -1), true));
  TGPoint* p = Point(-2, 1);
  TGPoint* q = Point(2, 2);
  TGLongLine* line = Add(TGLongLine::Create(&list(), p, q, true));
  TGShortLine* segment = Add(TGShortLine::Create(&list(), Point(-3, 2.5), Point(-1, 3), true));
  TGCircle* circle = Add(TGCircle::Create(&list(), true, Point(3, 2), Point(3.5, 2)));
  // Clicks the object first and then the axis y = -1 at a spot where no other object lies. Each y
  // becomes -2 - y.
  auto reflect = [&](plat::Point at) {
    ex->SetCommand(TCommandId::ReflectInLine);
    Click(at);
    Click(Pixel(0, -1));
  };
  // A line through two points: its mapped line.
  reflect(Pixel(0, 1.5));
  // The image is expected as the last list entry, after any helper objects such as the images of
  // defining points.
  auto* mapped = dynamic_cast<TGMappedLine*>(list().Get(list().LastActive()));
  ASSERT_NE(mapped, nullptr);
  EXPECT_EQ(mapped->Parents.Get(0), line);
  // The image of p: (-2, 1) goes to (-2, -2 - 1).
  EXPECT_TRUE(mapped->ContainsPoint(-2, -3));
  // A segment: a segment between the images of its ends.
  reflect(Pixel(-2, 2.75));
  auto* image = dynamic_cast<TGShortLine*>(list().Get(list().LastActive()));
  ASSERT_NE(image, nullptr);
  // Rules out that nothing was added and the last entry is still an object the test made itself.
  EXPECT_NE(image, segment);
  EXPECT_TRUE(image->Parents.Get(0)->IsClass(TGMappedPoint::StaticClass()));
  // The first end (-3, 2.5) goes to y = -2 - 2.5 = -4.5.
  EXPECT_NEAR(image->Y1, -4.5, 1e-9);
  // A circle about a point through a point: the circle through the images.
  reflect(Pixel(3, 2.5));
  auto* circleImage = dynamic_cast<TGCircle*>(list().Get(list().LastActive()));
  ASSERT_NE(circleImage, nullptr);
  EXPECT_NE(circleImage, circle);
  EXPECT_NEAR(circleImage->Y1, -4, 1e-9);
  EXPECT_NEAR(circleImage->Radius, 0.5, 1e-9);
  // Three commands with the same axis share one reflection.
  EXPECT_EQ(All<TGTransformation>().size(), 1u);
  EXPECT_TRUE(dialogs.messages.empty());
  (void)axis;
}

TEST_F(MappingCommandTest, TheImageOfAFilledCircleIsFilledButNotThatOfAnArc) {
  TGCircle* circle = Add(TGCircle::Create(&list(), true, Point(3, 2), Point(4, 2)));
  TGArea* own = Add(TGArea::Create(&list(), circle, true, true));
  // A quarter arc about (-3, 2) from (-2, 2) up to the ray through (-3, 3); Create takes the end
  // point first, then the centre, then the start.
  TGArc* arc = Add(TGArc::Create(&list(), true, false, Point(-3, 3), Point(-3, 2), Point(-2, 2)));
  Add(TGArea::Create(&list(), arc, true, true));
  // No point is set up at (0, 0.5); the second click itself gives the centre there. The map is
  // then (x, y) to (-x, 1 - y), so the circle's centre (3, 2) goes to (-3, -1).
  auto reflect = [&](plat::Point at) {
    ex->SetCommand(TCommandId::ReflectInPoint);
    Click(at);
    Click(Pixel(0, 0.5));
  };
  // Clicked inside its area, the circle is mapped, and its image gets an area.
  reflect(Pixel(3, 2.2));
  auto areas = All<TGArea>();
  // The two areas made above plus the one for the image, which comes last in list order.
  ASSERT_EQ(areas.size(), 3u);
  auto* image = dynamic_cast<TGCircle*>(areas[2]->Parents.First());
  ASSERT_NE(image, nullptr);
  EXPECT_NE(image, circle);
  EXPECT_NEAR(image->X1, -3, 1e-9);
  EXPECT_NEAR(image->Y1, -1, 1e-9);
  EXPECT_DOUBLE_EQ(areas[2]->GetValue(5), own->GetValue(5));
  // The arc's image gets none.
  reflect(Pixel(-2.3, 2.7));
  // The count stays at three although the arc has an area of its own, while the second arc shows
  // that the mapping itself took place.
  EXPECT_EQ(All<TGArea>().size(), 3u);
  EXPECT_EQ(All<TGArc>().size(), 2u);
  EXPECT_TRUE(dialogs.messages.empty());
}

// Follows one circle through a dilation and a shear and one ellipse through a reflection, all
// giving TGMappedConic. The indices [0], [1] and [2] follow the order in which the images are
// made, so a mapping added in between shifts the later checks.
TEST_F(MappingCommandTest, CirclesUnderDilationsAndAffineMapsAndConicsUnderMatrixMapsBecomeMappedConics) {
  TGCircle* circle = Add(TGCircle::Create(&list(), true, Point(3, 2), Point(3.5, 2)));
  TGPoint* centre = Point(-2, 1);
  TGTermObj* factor = Add(TGTermObj::Create(&list(), true, true, "", "2"));
  factor->Recompute();
  // A dilation by 2 about (-2, 1): the circle about (8, 3) of radius 1, as a conic.
  ex->SetCommand(TCommandId::Dilate);
  Click(Pixel(3, 2.5));
  Click(Pixel(centre->X, centre->Y));
  Click(BoxMiddle(factor));
  EXPECT_TRUE(dialogs.messages.empty());
  ASSERT_EQ(All<TGMappedConic>().size(), 1u);
  TGMappedConic* dilated = All<TGMappedConic>()[0];
  EXPECT_EQ(dilated->Parents.Get(0), circle);
  ASSERT_TRUE(dilated->IsValid());
  EXPECT_TRUE(dilated->IsVisible());
  EXPECT_EQ(dilated->ConicType, ConicEllipse);
  EXPECT_TRUE(dilated->ContainsPoint(9, 3));
  EXPECT_NEAR(dilated->Centre.x, 8, 1e-9);
  EXPECT_NEAR(dilated->SemiA, 1, 1e-9);
  // A conic reflected in a line is a mapped conic of the same type.
  TGPoint* f1 = Point(-3, -2);
  TGPoint* f2 = Point(-1, -2);
  // The point (-2, -1) has distance √2 from each focus, so the half axes are √2 and 1 about (-2,
  // -2). This puts the lower vertex at (-2, -3), where the ellipse is clicked below.
  auto* ellipse = static_cast<TGConic*>(ex->MakeObject(TGEllipseF::StaticClass(), {f1, f2, Point(-2, -1)}));
  ASSERT_TRUE(ellipse && ellipse->IsValid());
  Add(TGLongLine::Create(&list(), Point(1, -3), Point(1, -2), true));
  ex->SetCommand(TCommandId::ReflectInLine);
  Click(Pixel(-2, -3));  // the lower vertex
  Click(Pixel(1, -2.5));
  ASSERT_EQ(All<TGMappedConic>().size(), 2u);
  TGMappedConic* reflected = All<TGMappedConic>()[1];
  EXPECT_EQ(reflected->Parents.Get(0), ellipse);
  EXPECT_EQ(reflected->ConicType, ConicEllipse);
  // A reflection in a line turns the orientation over.
  EXPECT_TRUE(reflected->IsReversed());
  EXPECT_TRUE(reflected->ContainsPoint(4, -1));  // the image of the vertex (-2, -1)
  // The inversion maps no conic.
  Add(TGCircle::Create(&list(), true, Point(-4, 3), Point(-3, 3)));
  ex->SetCommand(TCommandId::InvertInCircle);
  Click(Pixel(-2, -3));
  Click(Pixel(-4, 4));
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], "Die aktuelle Abbildung ist auf dieses Objekt nicht anwendbar.");
  EXPECT_EQ(All<TGMappedConic>().size(), 2u);
  // A shear chosen from the menu maps the circle, shown even where the circle is hidden.
  auto shearMap = NewRezObj<TGAffinMapping>(&list(), false);
  // The map is assembled by hand, since none of the click commands here makes a shear.
  shearMap->MapType = 10;
  // The order of the parents matters: the fixed line, a point, and the image of that point. With
  // the x-axis fixed and (0, 1) going to (1, 1), the map is (x + y, y).
  for (TRezObj* o : std::vector<TRezObj*>{Add(TGLongLine::Create(&list(), Point(-5, 0), Point(5, 0), false)),
                                          Point(0, 1), Point(1, 1)})
    shearMap->AddParent(o);
  shearMap->Recompute();
  TGAffinMapping* shear = Add(std::move(shearMap));
  ASSERT_TRUE(shear->IsValid());
  // The source is hidden before it is mapped, so the visibility checked below cannot simply be
  // taken over from it.
  circle->SetVisible(false);
  // MakeMappedObj is called directly and given no map, so the current transformation has to be set
  // first.
  ex->CurrentTransformation = shear;
  ex->MakeMappedObj(0, circle, false, nullptr, nullptr);
  ASSERT_EQ(All<TGMappedConic>().size(), 3u);
  TGMappedConic* sheared = All<TGMappedConic>()[2];
  EXPECT_EQ(sheared->Parents.Get(1), shear);
  EXPECT_EQ(sheared->ConicType, ConicEllipse);
  EXPECT_TRUE(sheared->IsVisible());
  EXPECT_TRUE(sheared->ContainsPoint(3 + 2.5, 2.5));  // (3, 2.5) sheared by (x + y, y)
  // The images follow a drag of the circle's centre (its point stays at (3.5, 2)).
  Drag(circle->Parents.Get(0), 2, 2);
  // The radius grows with the drag, from 0.5 to 3.5 - 2 = 1.5. The dilation then gives the centre
  // x = -2 + 2 * (2 + 2) = 6 and the half axis 2 * 1.5 = 3.
  EXPECT_NEAR(dilated->Centre.x, 6, 1e-9);
  EXPECT_NEAR(dilated->SemiA, 3, 1e-9);
  // The top of the dragged circle is (2, 3.5), which the shear moves to (5.5, 3.5).
  EXPECT_TRUE(sheared->ContainsPoint(2 + 3.5, 3.5));
  EXPECT_EQ(dialogs.messages.size(), 1u);
}

TEST_F(MappingCommandTest, TheInversionMapsCirclesAndLinesThroughTwoPointsToMappedCircles) {
  Add(TGCircle::Create(&list(), true, Point(-1, -1), Point(1, -1)));  // the circle of inversion
  TGCircle* circle = Add(TGCircle::Create(&list(), true, Point(3, 0), Point(4, 0)));
  TGLongLine* line = Add(TGLongLine::Create(&list(), Point(-4, 2), Point(4, 2), true));
  Add(TGShortLine::Create(&list(), Point(-4, -3), Point(-3, -3), true));
  // Returns null when the last list entry is not a mapped circle, so callers check the result
  // before they use it. The second click is the top of the circle of inversion.
  auto invert = [&](plat::Point at) {
    ex->SetCommand(TCommandId::InvertInCircle);
    Click(at);
    Click(Pixel(-1, 1));
    return dynamic_cast<TGMappedCircle*>(list().Get(list().LastActive()));
  };
  TGMappedCircle* image = invert(Pixel(3, 1));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Parents.Get(0), circle);
  ASSERT_TRUE(image->IsValid());
  // The image would be a line only if the circle ran through the centre of inversion. That centre
  // is √17, about 4.1, from (3, 0), while the radius is 1.
  EXPECT_FALSE(image->IsLine());
  EXPECT_TRUE(image->IsVisible());
  image = invert(Pixel(0, 2));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Parents.Get(0), line);
  // The line y = 2 misses the centre (-1, -1), so its image is a circle through that centre.
  EXPECT_TRUE(image->ContainsPoint(-1, -1));  // a circle through the centre
  EXPECT_TRUE(dialogs.messages.empty());
  // Not a line through two points: the map does not apply.
  invert(Pixel(-3.5, -3));
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], "Die aktuelle Abbildung ist auf dieses Objekt nicht anwendbar.");
  // The refused object leaves no second inversion behind.
  EXPECT_EQ(All<TGTransformation>().size(), 1u);
}

// Maps the same quarter arc by each congruence and checks the parents, the orientation, the span
// and which side the image lies on. Rotations are also checked for their connecting arcs.
TEST_F(MappingCommandTest, ArcsAreMadeAgainThroughTheImagesOfTheirThreePoints) {
  const double kPi = std::acos(-1.0);
  struct Case {
    const char* name;
    TCommandId command;
    double angle;   // of a rotation, degrees
    bool inverted;  // the image's orientation: turned over by a reflection in a line
  };
  const Case cases[] = {
      {"reflection in a line", TCommandId::ReflectInLine, 0, true},
      {"reflection in a point", TCommandId::ReflectInPoint, 0, false},
      {"translation", TCommandId::Translate, 0, false},
      {"rotation", TCommandId::Rotate, 90, false},
      {"rotation by a negative angle", TCommandId::Rotate, -90, false},
      {"the chosen reflection", TCommandId::MapWithChosenTransformation, 0, true},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    TearDown();
    SetUp();
    // The quarter arc about M (1, 1) from S (2, 1) to the ray towards E (1, 3).
    TGPoint* m = Point(1, 1);
    TGPoint* s = Point(2, 1);
    TGPoint* e = Point(1, 3);
    // E has distance 2 from M but S only 1: E gives just the direction in which the arc ends, and
    // S sets the radius.
    TGArc* arc = Add(TGArc::Create(&list(), true, false, e, m, s));
    // Serves as the centre of the point reflection and of the rotations, and as the point mapped
    // beforehand when the reflection is to be chosen.
    TGPoint* z = Point(-1, -1);
    std::vector<plat::Point> clicks;
    std::function<TFloatPoint(TFloatPoint)> image;
    switch (t.command) {
      case TCommandId::ReflectInLine:
      case TCommandId::MapWithChosenTransformation:
        Add(TGLongLine::Create(&list(), Point(-3, -1), Point(3, -1), true));
        clicks = {Pixel(0, -1)};
        image = [](TFloatPoint p) { return TFloatPoint{p.x, -2 - p.y}; };
        break;
      case TCommandId::ReflectInPoint:
        clicks = {Pixel(-1, -1)};
        image = [](TFloatPoint p) { return TFloatPoint{-2 - p.x, -2 - p.y}; };
        break;
      case TCommandId::Translate:
        Add(TGVector::Create(&list(), Point(-3, 1.5), Point(-2, 2.5), true));
        clicks = {Pixel(-2.5, 2)};
        image = [](TFloatPoint p) { return TFloatPoint{p.x + 1, p.y + 1}; };
        break;
      default: {
        TGTermObj* value = Add(TGTermObj::Create(&list(), true, true, "", std::to_string(t.angle)));
        value->Recompute();
        clicks = {Pixel(-1, -1), BoxMiddle(value)};
        const double a = t.angle * kPi / 180;
        // The angle is captured by value, because the function is called after the local a has
        // gone out of scope.
        image = [a](TFloatPoint p) {
          return TFloatPoint{-1 + std::cos(a) * (p.x + 1) - std::sin(a) * (p.y + 1),
                             -1 + std::sin(a) * (p.x + 1) + std::cos(a) * (p.y + 1)};
        };
      }
    }
    // The middle of the arc at 45 degrees, about (1.707, 1.707), away from the three points that
    // define it.
    const plat::Point onArc = Pixel(1 + std::cos(kPi / 4), 1 + std::sin(kPi / 4));
    if (t.command == TCommandId::MapWithChosenTransformation) {
      // The reflection made first, then chosen.
      ex->SetCommand(TCommandId::ReflectInLine);
      // Mapping z is only a means to get the reflection made and left current.
      Click(Pixel(z->X, z->Y));
      Click(clicks[0]);
      ex->SetCommand(TCommandId::MapWithChosenTransformation);
      // With the map already chosen, the arc is the only input, so the defining line is not
      // clicked again.
      Click(onArc);
    } else {
      ex->SetCommand(t.command);
      Click(onArc);
      for (plat::Point at : clicks) Click(at);
    }
    EXPECT_EQ(ex->Command(), TCommandId::None);
    ASSERT_EQ(dialogs.messages, std::vector<std::string>{});
    // The image: an arc through the images of centre, start and end point, in this order.
    TGArc* mapped = nullptr;
    // Under a rotation the connections are arcs too, but their parent 0 is the centre z. Asking
    // for the image of M as parent 0 leaves only the mapped arc.
    for (TGArc* a : All<TGArc>())
      if (a != arc && a->Parents.Get(0) == ImageOf(m)) mapped = a;
    ASSERT_NE(mapped, nullptr);
    EXPECT_EQ(mapped->Parents.Get(1), ImageOf(s));
    EXPECT_EQ(mapped->Parents.Get(2), ImageOf(e));
    ASSERT_TRUE(mapped->IsValid());
    EXPECT_TRUE(mapped->IsVisible());
    EXPECT_EQ(mapped->IsReversed(), t.inverted);
    EXPECT_NEAR(mapped->ArcSpan(), kPi / 2, 1e-9);
    // The image of the arc's middle lies on it, that of the opposite point does not.
    const TFloatPoint middle = image({1 + std::cos(kPi / 4), 1 + std::sin(kPi / 4)});
    // The span alone would also fit an arc on the wrong side of the centre. This point has the
    // right radius but lies opposite, so it must be off the image.
    const TFloatPoint opposite = image({1 - std::cos(kPi / 4), 1 - std::sin(kPi / 4)});
    EXPECT_TRUE(mapped->ContainsPoint(middle.x, middle.y));
    EXPECT_FALSE(mapped->ContainsPoint(opposite.x, opposite.y));
    // A rotation joins each point to its image by a dotted arc about its centre, turning
    // as the rotation does: it holds the point turned by half the angle.
    if (t.command != TCommandId::Rotate) continue;
    for (TGPoint* source : {m, s, e}) {
      TGArc* connection = nullptr;
      // In a connecting arc parent 0 is the centre of rotation and parent 1 the source point where
      // it starts.
      for (const auto& c : ImageOf(source)->Children)
        if (c.Obj && c.Obj->IsClass(TGArc::StaticClass()) && c.Obj->Parents.Get(1) == source)
          connection = static_cast<TGArc*>(c.Obj);
      ASSERT_NE(connection, nullptr);
      EXPECT_EQ(connection->Parents.Get(0), z);
      EXPECT_EQ(connection->PenStyle, 2);
      EXPECT_TRUE(connection->IsVisible());
      EXPECT_EQ(connection->IsReversed(), t.angle < 0);
      EXPECT_NEAR(connection->ArcSpan(), kPi / 2, 1e-9);
      // Half the angle in radians, hence 360: 90 degrees gives π/4. M at (1, 1) then lands at
      // about (-1, 1.828), which must lie on the arc; an arc running the long way round would miss
      // it.
      const double h = t.angle * kPi / 360;
      const TFloatPoint half{-1 + std::cos(h) * (source->X + 1) - std::sin(h) * (source->Y + 1),
                             -1 + std::sin(h) * (source->X + 1) + std::cos(h) * (source->Y + 1)};
      EXPECT_TRUE(connection->ContainsPoint(half.x, half.y));
    }
  }
}

// A clicked arc gives the rotation its span as the angle, and the image turns on when the
// arc grows.
TEST_F(MappingCommandTest, ARotationByAClickedArcTurnsByItsSpan) {
  TGPoint* a = Point(1, 0.5);
  TGPoint* centre = Point(-1, -1);
  TGPoint* end = Point(3, -1);
  // A quarter arc of radius 1 about (3, -2), from (4, -2) up to the ray through end.
  TGArc* arc = Add(TGArc::Create(&list(), true, false, end, Point(3, -2), Point(4, -2)));
  ASSERT_NEAR(arc->ArcSpan(), std::numbers::pi / 2, 1e-12);
  ex->SetCommand(TCommandId::Rotate);
  // The source, the centre, and then the middle of the arc in the place where a number display
  // would be clicked.
  for (plat::Point at : {Pixel(a->X, a->Y), Pixel(centre->X, centre->Y), Pixel(3 + std::sqrt(0.5), -2 + std::sqrt(0.5))})
    Click(at);
  EXPECT_EQ(ex->Command(), TCommandId::None);
  ASSERT_EQ(dialogs.messages, std::vector<std::string>{});
  TGMappedPoint* image = ImageOf(a);
  ASSERT_NE(image, nullptr);
  // The map depends on the arc itself, not on a copy of its angle, so a later change of the arc
  // reaches the image.
  EXPECT_TRUE(image->Parents.Get(1)->Parents.Contains(arc));
  // A quarter turn of the offset (2, 1.5) about (-1, -1) gives (-1.5, 2), hence (-2.5, 1).
  EXPECT_NEAR(image->X, -2.5, 1e-9);
  EXPECT_NEAR(image->Y, 1, 1e-9);
  // A half turn once the end ray points the other way.
  Drag(end, 2, -2);
  EXPECT_NEAR(arc->ArcSpan(), std::numbers::pi, 1e-9);
  // After a half turn the offset is (-2, -1.5), hence (-3, -2.5).
  EXPECT_NEAR(image->X, -3, 1e-9);
  EXPECT_NEAR(image->Y, -2.5, 1e-9);
}

TEST_F(MappingCommandTest, TheInversionDoesNotApplyToAnArc) {
  TGPoint* m = Point(1, 1);
  Add(TGArc::Create(&list(), true, false, Point(1, 3), m, Point(2, 1)));
  Add(TGCircle::Create(&list(), true, Point(-1, -1), Point(1, -1)));
  // Taken after all objects are set up, so the difference at the end counts only what the command
  // added.
  const int before = list().LastActive();
  ex->SetCommand(TCommandId::InvertInCircle);
  Click(Pixel(1 + std::sqrt(0.5), 1 + std::sqrt(0.5)));
  Click(Pixel(-1, 1));
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], "Die aktuelle Abbildung ist auf dieses Objekt nicht anwendbar.");
  // Only the inversion was made.
  EXPECT_EQ(list().LastActive(), before + 1);
  // The refusal must leave no partial result, such as images of the arc's three points.
  EXPECT_TRUE(All<TGMappedCircle>().empty());
  EXPECT_TRUE(All<TGMappedPoint>().empty());
}

TEST_F(MappingCommandTest, APictureMapsToAMappedPictureExceptUnderTheInversion) {
  Add(TGLongLine::Create(&list(), Point(-3, -1), Point(3, -1), true));
  // The picture spans x from 1 to 3 and y from 3 at the top to 2 at the bottom.
  auto* picture = Add(TGImage::CreateFromBitmap(&list(), 1, 3, 3, 2, plat::Bitmap(8, 4, plat::kBlack)));
  ex->SetCommand(TCommandId::ReflectInLine);
  Click(Pixel(2, 2.5));
  Click(Pixel(0, -1));
  auto* image = dynamic_cast<TGMappedImage*>(list().Get(list().LastActive()));
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->Parents.Get(0), picture);
  EXPECT_TRUE(image->IsVisible());
  // The edges keep their roles: the top 3 goes to -5 and the bottom 2 to -4, so Y now lies below
  // Bottom and the picture is upside down.
  EXPECT_NEAR(image->Y, -5, 1e-9);
  EXPECT_NEAR(image->Bottom, -4, 1e-9);
  EXPECT_TRUE(dialogs.messages.empty());

  Add(TGCircle::Create(&list(), true, Point(-2, -2), Point(-1, -2)));
  // Read after the circle and its points are added, so the expected increase of one is the
  // inversion alone.
  const int before = list().LastActive();
  ex->SetCommand(TCommandId::InvertInCircle);
  Click(Pixel(1.5, 2.5));
  Click(Pixel(-1, -2));
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], "Die aktuelle Abbildung ist auf dieses Objekt nicht anwendbar.");
  EXPECT_EQ(list().LastActive(), before + 1);
}

TEST_F(MappingCommandTest, TheMainMenuListsTheMapsAndMapsThroughTheChosenOne) {
  TGPoint* a = Point(1, 0.5);
  TGPoint* centre = Point(-1, -1);
  // The name appears in the menu text checked below; NamesEdited is called after the field has
  // been set directly.
  centre->Name = "Z";
  list().NamesEdited();
  ex->SetCommand(TCommandId::ReflectInPoint);
  Click(Pixel(a->X, a->Y));
  Click(Pixel(centre->X, centre->Y));
  ASSERT_EQ(All<TGTransformation>().size(), 1u);
  TGTransformation* map = All<TGTransformation>()[0];
  const TMainMenuState state = MainMenuStateOf(&list(), false, true);
  ASSERT_EQ(state.Transformations.size(), 1u);
  // Each menu entry pairs the map's list index with its description; the index is what leads back
  // to the object when an entry is chosen.
  EXPECT_EQ(state.Transformations[0].first, list().IndexOf(map));
  EXPECT_EQ(state.Transformations[0].second, map->Name + "  ist eine Punktspiegelung an Z");
  bool made = false;
  const TMenuList menu = BuildMainMenu(state, made);
  EXPECT_TRUE(made);
  // The choice makes the map current and maps the next clicked object through it.
  ex->ResetCommand();
  // Clears the map left by the first command, so that what follows depends on the menu entry
  // alone.
  ex->CurrentTransformation = nullptr;
  TGPoint* b = Point(2, 2);
  // Stands in for the menu choice by looking the map up through the index in its entry.
  ex->CurrentTransformation = list().Get(state.Transformations[0].first);
  ex->SetCommand(TCommandId::MapWithChosenTransformation);
  Click(Pixel(b->X, b->Y));
  TGMappedPoint* image = ImageOf(b);
  ASSERT_NE(image, nullptr);
  // The point reflection at (-1, -1) takes (2, 2) to (-2 - 2, -2 - 2).
  EXPECT_NEAR(image->X, -4, 1e-9);
  EXPECT_NEAR(image->Y, -4, 1e-9);
  EXPECT_EQ(All<TGTransformation>().size(), 1u);
  (void)menu;
}

}  // namespace
