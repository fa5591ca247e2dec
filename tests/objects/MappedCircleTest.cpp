// Mapped circles: the image of a circle or straight line, which becomes a line where the
// map makes one (a circle through the centre of an inversion) and a circle again; and the
// older transformed circles of files, converted to mapped circles over a shared map.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "model/RezBaseLines.h"
#include "model/RezNumbers.h"
#include "model/RezPoint.h"
#include "objects/RezCircle.h"
#include "objects/RezMappedCircle.h"
#include "objects/RezSegments.h"
#include "objects/RezTransf.h"
#include "support/KindFixture.h"

namespace {

class MappedCircleTest : public KindTest {
 protected:
  TGCircle* Circle(double x, double y, double px, double py) {
    return Add(TGCircle::Create(&list, true, Free(x, y), Free(px, py)));
  }
  TGInversion* Inversion(double x, double y, double r) {
    return Add(TGInversion::Create(&list, Circle(x, y, x + r, y)));
  }
  TGMappedCircle* Image(TRezObj* source, TRezObj* map) {
    return Add(TGMappedCircle::Create(&list, true, map, source));
  }
};

TEST_F(MappedCircleTest, ACircleThroughTheInversionCentreIsALineAndACircleAgainWhenMoved) {
  TGInversion* inv = Inversion(0, 0, 2);
  TGPoint* centre = Free(1, 0);
  TGCircle* source = Add(TGCircle::Create(&list, true, centre, Free(0, 0)));
  TGMappedCircle* image = Image(source, inv);
  ASSERT_TRUE(image->IsValid());
  ASSERT_TRUE(image->IsLine());
  // The line x = R^2 / (2 * 1) = 2, drawn as an unbounded line through the view.
  EXPECT_TRUE(image->ContainsPoint(2, 5));
  EXPECT_NEAR(image->DistanceTo(3, 1), 1, 1e-12);
  EXPECT_TRUE(image->IsInWindow());
  EXPECT_EQ(image->ScreenX1, image->ScreenX2);
  EXPECT_EQ(image->GetValue(4), 0);
  // A point on the image is the image of a point on the source.
  double x = 0, y = 0, t = 0;
  ASSERT_TRUE(image->ParamAtPoint(2, 1, t));
  ASSERT_TRUE(image->PointAtParam(t, x, y));
  EXPECT_NEAR(x, 2, 1e-9);
  EXPECT_NEAR(y, 1, 1e-9);
  // Still through the centre, it stays a line; off the centre it is a circle again.
  MoveTo(centre, 3, 0);
  ASSERT_TRUE(image->IsValid());
  EXPECT_TRUE(image->IsLine());
  MoveTo(static_cast<TGPoint*>(source->Parents.Get(1)), 4, 0);  // radius 1 about (3, 0)
  ASSERT_TRUE(image->IsValid());
  ASSERT_FALSE(image->IsLine());
  // The meets with the x axis, 2 and 4, invert to 2 and 1.
  EXPECT_NEAR(image->X1, 1.5, 1e-9);
  EXPECT_NEAR(image->Radius, 0.5, 1e-9);
  EXPECT_TRUE(image->IsClosedCurve());
}

TEST_F(MappedCircleTest, ImagesOfCirclesAndLinesUnderMapsOfEveryKind) {
  TGCircle* source = Circle(1, 1, 2, 1);
  source->SetReversed(false);
  // A reflection keeps the radius and reverses the orientation; a point reflection does
  // not; the inversion maps the line through two points to a circle through its centre.
  TGSimiliarity* mirror = Add(TGSimiliarity::Create(&list, 1, Add(TGLongLine::Create(&list, Free(0, 0), Free(1, 0), true)), nullptr));
  TGMappedCircle* reflected = Image(source, mirror);
  ASSERT_TRUE(reflected->IsValid());
  EXPECT_NEAR(reflected->X1, 1, 1e-12);
  EXPECT_NEAR(reflected->Y1, -1, 1e-12);
  EXPECT_NEAR(reflected->Radius, 1, 1e-12);
  EXPECT_TRUE(reflected->IsReversed());
  TGSimiliarity* point = Add(TGSimiliarity::Create(&list, 2, Free(0, 0), nullptr));
  EXPECT_FALSE(Image(source, point)->IsReversed());
  // An image of an image, and twins.
  TGMappedCircle* back = Image(reflected, mirror);
  EXPECT_NEAR(back->Y1, 1, 1e-12);
  EXPECT_EQ(Image(source, mirror), reflected);

  TGInversion* inv = Inversion(0, 0, 2);
  TGLongLine* line = Add(TGLongLine::Create(&list, Free(-1, 2), Free(1, 2), true));
  TGMappedCircle* circle = Image(line, inv);
  ASSERT_TRUE(circle->IsValid());
  ASSERT_FALSE(circle->IsLine());
  EXPECT_NEAR(circle->Radius, 1, 1e-12);  // diameter R^2 / h = 2
  EXPECT_TRUE(circle->ContainsPoint(0, 0));
  // The image's image is the line again.
  TGMappedCircle* again = Image(circle, inv);
  ASSERT_TRUE(again->IsLine());
  EXPECT_TRUE(again->ContainsPoint(5, 2));
  // A map that cannot map circles (an affine map) leaves the image undefined.
  TOwned<TGAffinMapping> affine = NewRezObj<TGAffinMapping>(&list, false);
  affine->MapType = 18;
  TGMappedCircle* none = Image(source, Add(std::move(affine)));
  EXPECT_FALSE(none->IsValid());
}

TEST_F(MappedCircleTest, OlderCirclesAndLinesMirroredInCirclesBecomeMappedCircles) {
  TGCircle* source = Circle(1, 2, 1, 3);
  TGLongLine* axis = Add(TGLongLine::Create(&list, Free(0, 0), Free(1, 0), true));
  TGPoint* centre = Free(-1, 0);
  TGVector* vector = Add(TGVector::Create(&list, Free(-3, -3), Free(-2, -1), true));
  TGNumberObj* number = Add(TGNumberObj::Create(&list, true, -10, -2, 10, 250));
  TGCircle* mirror = Circle(4, 0, 4, 2);
  TGLongLine* line = Add(TGLongLine::Create(&list, Free(0, 5), Free(1, 5), true));
  struct Case {
    const TRezClass& kind;
    std::vector<TRezObj*> parents;
    int mapType;
  };
  const Case cases[] = {
      {TGMirrorCircle::StaticClass(), {source, axis}, 1},
      {TGMirrorCircle::StaticClass(), {source, centre}, 2},
      {TGMovedCircle::StaticClass(), {source, vector}, 3},
      {TGRotatedCircle::StaticClass(), {source, centre, number}, 4},
      {TGStretchedCircle::StaticClass(), {source, centre, number}, 7},
      {TGMirrorLongLine::StaticClass(), {line, mirror}, 20},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.mapType);
    TRezObjPtr made = t.kind.NewBlank(&list);
    made->InitCreate(&list, true);
    for (TRezObj* parent : t.parents) made->AddParent(parent);
    TRezObj* legacy = list.AddObject(std::move(made));
    legacy->Recompute();
    const bool circleKind = legacy->InheritsFrom(TGCircle::StaticClass());
    const auto* old = static_cast<const TGLine*>(legacy);
    const double x = old->X1, y = old->Y1;
    const double r = circleKind ? static_cast<const TGCircle*>(legacy)->Radius : 0;
    ASSERT_TRUE(!circleKind || legacy->IsValid());
    const std::int32_t id = legacy->Id;
    ASSERT_EQ(ConvertLegacyMappedObject(*legacy), 1);
    auto* image = dynamic_cast<TGMappedCircle*>(list.FindById(id));
    ASSERT_NE(image, nullptr);
    auto* map = static_cast<TGTransformation*>(image->Parents.Get(1));
    EXPECT_EQ(map->MapType, t.mapType);
    EXPECT_EQ(list.IndexOf(map) + 1, list.IndexOf(image));
    image->Recompute();
    ASSERT_TRUE(image->IsValid());
    if (circleKind) {
      EXPECT_NEAR(image->X1, x, 1e-9);
      EXPECT_NEAR(image->Y1, y, 1e-9);
      EXPECT_NEAR(image->Radius, r, 1e-9);
    } else {
      // The line y = 5 inverted in the circle about (4, 0) of radius 2: through its centre.
      EXPECT_TRUE(image->ContainsPoint(4, 0));
      EXPECT_NEAR(image->Radius, 0.4, 1e-9);
    }
  }
}

}  // namespace
