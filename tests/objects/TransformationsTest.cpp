// The transformations: every map type against its image computed by plain formulas, the
// inverse, lines, circles and conics, the types of the affine family, twins, files and
// the conversion of the older mapped lines.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <vector>

#include "base/Errors.h"
#include "base/GlobVars.h"
#include "base/Utility.h"
#include "model/RezBaseLines.h"
#include "model/RezLegacyPoints.h"
#include "model/RezNumbers.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "numerics/ConicLib.h"
#include "objects/RezCircle.h"
#include "objects/RezSegments.h"
#include "objects/ExampleFile.h"
#include "objects/RezTransf.h"
#include "platform/Messages.h"
#include "platform/XmlDom.h"
#include "support/KindFixture.h"
#include "support/TestKinds.h"

namespace {

using TMap = std::function<TFloatPoint(TFloatPoint)>;

// The helpers build into the fixture's list and hand back plain pointers through Add. Add can
// return an object that is already in the list when the new one has the same definition, as the
// test of twins shows with ByTerms, so a pointer from a helper is not necessarily a fresh object.
class TransformTest : public KindTest {
 protected:
  TGLongLine* Line(double x1, double y1, double x2, double y2) {
    return Add(TGLongLine::Create(&list, Free(x1, y1), Free(x2, y2), true));
  }
  TGNumberObj* Number(double value) { return Add(TGNumberObj::Create(&list, true, -1000, value, 1000, 250)); }
  TGSimiliarity* Similarity(int type, TRezObj* a, TRezObj* b = nullptr) {
    return Add(TGSimiliarity::Create(&list, type, a, b));
  }
  // An affine map of a type from its parents, computed.
  TGAffinMapping* Affine(int type, std::vector<TRezObj*> parents) {
    // The type has to be set before Recompute, which reads it together with the parents and may
    // replace it by the type the geometry shows. Parents go in by order of definition: for types
    // 10 to 13 the axis, a point and its image.
    TOwned<TGAffinMapping> map = NewRezObj<TGAffinMapping>(&list, false);
    map->MapType = type;
    for (TRezObj* p : parents) map->AddParent(p);
    map->Recompute();
    return Add(std::move(map));
  }
  // The texts stand column by column: the images of the two unit vectors, then the shift. {"2",
  // "0.5", "-1", "1", "3", "-2"} maps (x, y) to (2x - y + 3, 0.5x + y - 2).
  TGAffinMapping* ByTerms(const std::array<std::string, 6>& texts) {
    TOwned<TGAffinMapping> map = NewRezObj<TGAffinMapping>(&list, false);
    map->MapType = 19;
    map->EntryTexts = texts;
    // No parent is added here. A term that names an object still ends up with that object as a
    // parent, so the texts must be in place before the map is finished and recomputed.
    map->AfterLoad(true);
    map->Recompute();
    return Add(std::move(map));
  }
  TGInversion* Inversion(double x, double y, double r) {
    // The second point lies r to the right of the centre, so r is the radius, and r = 0 gives the
    // circle without radius that the degenerate cases need.
    TGCircle* circle = Add(TGCircle::Create(&list, true, Free(x, y), Free(x + r, y)));
    return Add(TGInversion::Create(&list, circle));
  }
};

// Whether p lies on the generalised circle (State 0 a normalised line, 1 a circle).
bool OnGeneralisedCircle(const TVector3& v, TFloatPoint p) {
  // With a unit normal the left side is the signed distance from the line, so the tolerance is a
  // length here just as it is for the circle below.
  if (v.State == 0) return std::fabs(v.X * p.x + v.Y * p.y + v.Z) < 1e-9;
  return std::fabs(std::hypot(p.x - v.X, p.y - v.Y) - v.Z) < 1e-9;
}

// The mixed and linear coefficients are stored halved and doubled again here. The circle about
// (-1, 1) with radius 1.5 is {1, 0, 1, 1, -1, -0.25}, since (x + 1)^2 + (y - 1)^2 - 2.25 = x^2 +
// y^2 + 2x - 2y - 0.25.
double ConicAt(const TGTransformation::TConicCoefficients& k, TFloatPoint p) {
  return k[0] * p.x * p.x + 2 * k[1] * p.x * p.y + k[2] * p.y * p.y + 2 * k[3] * p.x + 2 * k[4] * p.y + k[5];
}

// Finds the foot of the perpendicular from p at parameter t on the line ab and doubles it. For a =
// (1, 0), b = (2, 1), p = (2, 0): t = 0.5, foot (1.5, 0.5), image (1, 1). The two points must
// differ, or t divides by zero.
TFloatPoint Reflect(TFloatPoint a, TFloatPoint b, TFloatPoint p) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  const double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
  return {2 * (a.x + t * dx) - p.x, 2 * (a.y + t * dy) - p.y};
}

TEST_F(TransformTest, EveryMapTypeMapsPointsLinesCirclesAndConicsAsItsFormula) {
  struct Case {
    const char* name;
    // A function rather than a finished map, so that the parents and the map of a case are created
    // when the loop reaches it and not while the table is built.
    std::function<TGTransformation*()> make;
    TMap image;  // the plain formula
    // True for the line reflection, the oblique reflection and the inversion. The dilation by -2
    // is no exception in the table: its determinant is 4, which is positive.
    bool reverses;
  };
  // This is the square of the radius 2 passed to Inversion in the last row; the two have to be
  // changed together.
  const double r2 = 4;  // the inversion's radius squared
  // Each formula follows from the parents. Two fixed lines: (1, 2) = -1 (1, 0) + 2 (1, 1) goes to
  // (-2, 1) = -3 (1, 0) + 1 (1, 1), so the factors along the lines are 3 and 0.5. The affine
  // rotation takes its centre (1, 1) first, then the pairs (2, 1) to (1, 2) and (1, 3) to (-1, 1),
  // which is a quarter turn. The three point pairs alternate source and image.
  const std::vector<Case> cases = {
      {"line reflection", [&] { return Similarity(1, Line(1, 0, 2, 1)); },
       [](TFloatPoint p) { return Reflect({1, 0}, {2, 1}, p); }, true},
      {"point reflection", [&] { return Similarity(2, Free(1, 2)); },
       [](TFloatPoint p) { return TFloatPoint{2 - p.x, 4 - p.y}; }, false},
      {"translation", [&] { return Similarity(3, Add(TGVector::Create(&list, Free(0, 0), Free(2, -1), true))); },
       [](TFloatPoint p) { return TFloatPoint{p.x + 2, p.y - 1}; }, false},
      {"rotation", [&] { return Similarity(4, Free(1, 0), Number(90)); },
       [](TFloatPoint p) { return TFloatPoint{1 - p.y, p.x - 1}; }, false},
      {"dilation", [&] { return Similarity(7, Free(1, 1), Number(-2)); },
       [](TFloatPoint p) { return TFloatPoint{1 - 2 * (p.x - 1), 1 - 2 * (p.y - 1)}; }, false},
      {"shear", [&] { return Affine(10, {Line(0, 0, 1, 0), Free(0, 1), Free(2, 1)}); },
       [](TFloatPoint p) { return TFloatPoint{p.x + 2 * p.y, p.y}; }, false},
      {"orthogonal stretch", [&] { return Affine(11, {Line(0, 0, 1, 0), Free(1, 1), Free(1, 3)}); },
       [](TFloatPoint p) { return TFloatPoint{p.x, 3 * p.y}; }, false},
      {"oblique reflection", [&] { return Affine(12, {Line(0, 0, 1, 0), Free(0, 1), Free(1, -1)}); },
       [](TFloatPoint p) { return TFloatPoint{p.x + p.y, -p.y}; }, true},
      {"axial affinity", [&] { return Affine(13, {Line(0, 0, 1, 0), Free(0, 1), Free(1, 2)}); },
       [](TFloatPoint p) { return TFloatPoint{p.x + p.y, 2 * p.y}; }, false},
      {"two fixed lines", [&] { return Affine(14, {Line(0, 0, 1, 0), Line(0, 0, 1, 1), Free(1, 2), Free(-2, 1)}); },
       [](TFloatPoint p) { return TFloatPoint{3 * p.x - 2.5 * p.y, 0.5 * p.y}; }, false},
      {"affine rotation",
       [&] { return Affine(15, {Free(1, 1), Free(2, 1), Free(1, 2), Free(1, 3), Free(-1, 1)}); },
       [](TFloatPoint p) { return TFloatPoint{1 - (p.y - 1), 1 + (p.x - 1)}; }, false},
      {"three point pairs",
       [&] { return Affine(18, {Free(0, 0), Free(1, 1), Free(1, 0), Free(3, 2), Free(0, 1), Free(0, 4)}); },
       [](TFloatPoint p) { return TFloatPoint{1 + 2 * p.x - p.y, 1 + p.x + 3 * p.y}; }, false},
      {"six entry terms", [&] { return ByTerms({"2", "0.5", "-1", "1", "3", "-2"}); },
       [](TFloatPoint p) { return TFloatPoint{2 * p.x - p.y + 3, 0.5 * p.x + p.y - 2}; }, false},
      {"inversion", [&] { return Inversion(1, 0, 2); },
       [r2](TFloatPoint p) {
         // The image lies on the ray from the centre through p, and the two distances multiply to
         // r2. For p = (2, 0.5): dx = 1, dy = 0.5, f = 4 / 1.25 = 3.2, image (4.2, 1.6).
         const double dx = p.x - 1, dy = p.y, f = r2 / (dx * dx + dy * dy);
         return TFloatPoint{1 + f * dx, f * dy};
       },
       true},
  };
  // None of the samples is the inversion's centre (1, 0), where the formula would divide by zero
  // and the map has no image.
  const TFloatPoint samples[] = {{0.3, -1.2}, {2, 0.5}, {-1.5, 2.5}, {4, 3}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.name);
    TGTransformation* map = t.make();
    ASSERT_TRUE(map->IsValid());
    EXPECT_EQ(map->ReversesOrientation(), t.reverses);
    for (TFloatPoint p : samples) {
      const TFloatPoint want = t.image(p);
      double x = 0, y = 0, bx = 0, by = 0;
      ASSERT_TRUE(map->MapPoint(p.x, p.y, x, y));
      EXPECT_NEAR(x, want.x, 1e-9);
      EXPECT_NEAR(y, want.y, 1e-9);
      // The inverse gives the point back.
      ASSERT_TRUE(map->MapPointInverse(x, y, bx, by));
      EXPECT_NEAR(bx, p.x, 1e-9);
      EXPECT_NEAR(by, p.y, 1e-9);
    }
    // A line (missing the inversion's centre) and a circle: the images of their points lie
    // on the image.
    TVector3 line, lineImage;
    // The line y = 3 + 0.5x, whose points are taken up again by the loop below with s as their x.
    ASSERT_TRUE(LineFromPointDir(line, {0, 3}, {1, 0.5}));
    ASSERT_TRUE(map->MapLine(line, lineImage));
    // The check covers both outcomes: the inversion turns this line into a circle, the other maps
    // give a line again, and State in the image says which equation applies.
    for (double s : {-2.0, 0.5, 3.0}) EXPECT_TRUE(OnGeneralisedCircle(lineImage, t.image({s, 3 + 0.5 * s}))) << s;
    // The arguments are State, centre and radius: a circle about (-1, 1) with radius 1.5. Its
    // centre is about 2.24 from the inversion's centre (1, 0), so it does not pass through that
    // point and its image is a circle too.
    const TVector3 circle(1, -1, 1, 1.5);
    TVector3 circleImage;
    // The result is kept and not asserted, because a refusal is the right answer for some of the
    // maps.
    const bool circleMaps = map->MapCircle(circle, circleImage);
    // Affine maps other than similarities map circles as conics.
    EXPECT_EQ(circleMaps, map->InheritsFrom(TGSimiliarity::StaticClass()) || map->IsClass(TGInversion::StaticClass()));
    // The same circle written as a conic, so that the points taken from it below serve both
    // images.
    TGTransformation::TConicCoefficients conic{1, 0, 1, 1, -1, 1 + 1 - 2.25}, conicImage;
    const bool conicMaps = map->MapConic(conic, conicImage);
    // This holds for the invertible matrix maps of the table. A matrix map that cannot be inverted
    // refuses conics as well, which the test of degenerate definitions shows.
    EXPECT_EQ(conicMaps, map->InheritsFrom(TGMatrixMap::StaticClass()));
    for (double a : {0.0, 1.0, 2.5, 4.0}) {
      const TFloatPoint on{-1 + 1.5 * std::cos(a), 1 + 1.5 * std::sin(a)};
      if (circleMaps) {
        EXPECT_TRUE(OnGeneralisedCircle(circleImage, t.image(on))) << a;
      }
      if (conicMaps) {
        // A vanishing value is enough: the image's coefficients are free up to a common factor, so
        // they cannot be compared one by one.
        EXPECT_NEAR(ConicAt(conicImage, t.image(on)), 0, 1e-9) << a;
      }
    }
  }
}

TEST_F(TransformTest, ARotationByARightAngleAndADilationByMinusTwo) {
  TGTransformation* rotation = Similarity(4, Free(1, 0), Number(90));
  double x = 0, y = 0;
  // (2, 0) lies one unit to the right of the centre (1, 0); a quarter turn counterclockwise puts
  // it one unit above, at (1, 1).
  ASSERT_TRUE(rotation->MapPoint(2, 0, x, y));
  EXPECT_NEAR(x, 1, 1e-12);
  EXPECT_NEAR(y, 1, 1e-12);
  EXPECT_FALSE(static_cast<TGSimiliarity*>(rotation)->IsNegativeRotation());
  // The sign of the angle decides, so -30 degrees counts as negative although the same rotation
  // could be written as 330.
  EXPECT_TRUE(Similarity(4, Free(1, 0), Number(-30))->IsNegativeRotation());

  TGSimiliarity* dilation = Similarity(7, Free(0, 0), Number(-2));
  TVector3 image;
  // The centre (1, 0) goes to (-2, 0), while the radius is multiplied by the absolute value of the
  // factor and stays positive.
  ASSERT_TRUE(dilation->MapCircle(TVector3(1, 1, 0, 1), image));
  EXPECT_NEAR(image.Z, 2, 1e-12);
  EXPECT_NEAR(image.X, -2, 1e-12);
  // The determinant of a dilation in the plane is the square of its factor, (-2)^2 = 4. Being
  // positive, it leaves the orientation alone.
  EXPECT_DOUBLE_EQ(dilation->Det, 4);
  EXPECT_FALSE(dilation->ReversesOrientation());
  // A reflection in a point is a half turn with determinant 1; only the reflection in a line has a
  // negative one.
  EXPECT_FALSE(Similarity(2, Free(1, 1))->ReversesOrientation());
  EXPECT_TRUE(Similarity(1, Line(0, 0, 1, 2))->ReversesOrientation());
  // A line handed over as a generalised circle stays a line.
  TVector3 line;
  // The line x = 1, which the factor -2 carries to x = -2, hence the point (-2, 5) below.
  ASSERT_TRUE(LineFromPointDir(line, {1, 0}, {0, 1}));
  ASSERT_TRUE(dilation->MapCircle(line, image));
  EXPECT_EQ(image.State, 0);
  EXPECT_TRUE(OnGeneralisedCircle(image, {-2, 5}));
}

TEST_F(TransformTest, AShearKeepsTheAreaOfTheUnitCircle) {
  // The axis is the x axis and (0, 1) goes to (1.5, 1), so the map is (x + 1.5y, y) with
  // determinant 1.
  TGTransformation* shear = Affine(10, {Line(0, 0, 1, 0), Free(0, 1), Free(1.5, 1)});
  ASSERT_TRUE(shear->IsValid());
  TGTransformation::TConicCoefficients image;
  // The conic is the unit circle x^2 + y^2 - 1 = 0.
  ASSERT_TRUE(shear->MapConic({1, 0, 1, 0, 0, -1}, image));
  double angle = 0, a = 0, b = 0, ecc = 0;
  int type = 0;
  TVector3 l1, l2;
  TFloatPoint rot, centre, focus;
  ASSERT_TRUE(AnalyseConic(image, angle, type, l1, l2, a, b, ecc, rot, centre, focus));
  EXPECT_EQ(type, ConicEllipse);
  // The area of an ellipse is pi times a times b, so an unchanged area means a * b = 1. For this
  // shear the semi-axes are 2 and 0.5.
  EXPECT_NEAR(a * b, 1, 1e-9);
  // Without this check an image that had stayed the unit circle would pass too, since its product
  // of semi-axes is also 1.
  EXPECT_GT(std::fabs(a - b), 0.1);
}

TEST_F(TransformTest, InversionOfLinesAndCirclesThroughTheCentre) {
  TGInversion* inv = Inversion(1, 1, 2);  // R^2 = 4
  TVector3 line, image;
  // The line y = 4, at distance h = 3: a circle through the centre of diameter 4 / 3.
  ASSERT_TRUE(LineFromPointDir(line, {0, 4}, {1, 0}));
  ASSERT_TRUE(inv->MapLine(line, image));
  EXPECT_EQ(image.State, 1);
  // Z is the radius, so the diameter is 2 * Z. The nearest point of the line, at distance 3, goes
  // to distance 4 / 3, and that is the point of the circle opposite the centre.
  EXPECT_NEAR(2 * image.Z, 4.0 / 3, 1e-12);
  // Points far out on the line have images close to the centre, so the image circle passes through
  // it.
  EXPECT_TRUE(OnGeneralisedCircle(image, {1, 1}));
  // A line through the centre is its own image.
  ASSERT_TRUE(LineFromPointDir(line, {1, 1}, {1, 2}));
  ASSERT_TRUE(inv->MapLine(line, image));
  EXPECT_EQ(image.State, 0);
  // A normal may come back with either sign. Two unit normals with a product of 1 or -1 are
  // parallel, and comparing the absolute offsets then settles that it is the same line.
  EXPECT_NEAR(std::fabs(image.X * line.X + image.Y * line.Y), 1, 1e-12);
  EXPECT_NEAR(std::fabs(image.Z), std::fabs(line.Z), 1e-12);
  // A circle through the centre: a line across the line of centres, through the image of
  // the far point.
  const TVector3 circle(1, 3, 1, 2);
  // The circle has its centre at (3, 1) and radius 2, so it meets the inversion's centre (1, 1).
  // Its far point (5, 1) is at distance 4 and goes to distance 4 / 4 = 1.
  ASSERT_TRUE(inv->MapCircle(circle, image));
  EXPECT_EQ(image.State, 0);
  EXPECT_NEAR(std::fabs(image.X), 1, 1e-12);  // normal along the line of centres (1, 0)
  EXPECT_TRUE(OnGeneralisedCircle(image, {2, 7}));  // x = 1 + 4/4
  // And back: the line maps to the circle.
  TVector3 back;
  // MapCircle is handed a State 0 line here. The line x = 2 is 1 away from the centre, which gives
  // a circle of diameter 4 / 1 from (1, 1) to (5, 1): centre x = 3, radius 2.
  ASSERT_TRUE(inv->MapCircle(image, back));
  EXPECT_EQ(back.State, 1);
  EXPECT_NEAR(back.X, 3, 1e-9);
  EXPECT_NEAR(back.Z, 2, 1e-9);
  // The centre has no image; conics are not inverted.
  double x = 0, y = 0;
  // The refusal comes back as the result, so a caller has to test it before using x and y.
  EXPECT_FALSE(inv->MapPoint(1, 1, x, y));
  TGTransformation::TConicCoefficients k{};
  EXPECT_FALSE(inv->MapConic({1, 0, 1, 0, 0, -1}, k));
}

// Records the messages the construction's window is sent.
struct RecordingWindow : plat::MessageTarget {
  std::vector<plat::WindowMessage> messages;
  // Keeps a copy of each message, so the test can look through them after the queue has been
  // emptied.
  std::intptr_t HandleMessage(const plat::WindowMessage& m) override {
    messages.push_back(m);
    return 0;
  }
};

TEST_F(TransformTest, TheAffineFamilyTakesTheTypeItsGeometryShowsAndSaysSoOnce) {
  auto window = std::make_shared<RecordingWindow>();
  list.Window = plat::WindowHandle(window);
  struct Case {
    int given;
    TFloatPoint p, q;
    int becomes;
  };
  // The axis is the x axis, so the heights of P and its image decide. From P = (0, 1), an image at
  // height 1 means a shear and (1, -1) an oblique reflection; (1, 1) to (1, 3) has no sideways
  // part and is an orthogonal stretch; (1, 1) to (2, 3) fits none of these and is the general
  // axial affinity.
  const Case cases[] = {
      {13, {0, 1}, {1, -1}, 12},  // the oblique reflection of P
      {13, {0, 1}, {2, 1}, 10},   // the same distance on the same side: a shear
      {13, {1, 1}, {1, 3}, 11},   // straight away from the axis
      {10, {0, 1}, {1, -1}, 12},  // the other side at the same distance is no shear
      {12, {0, 1}, {3, 1}, 10},   // the same side is no reflection
      {11, {1, 1}, {2, 3}, 13},
      {13, {0, 1}, {1, 2}, 13},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(testing::Message() << t.given << " -> " << t.becomes);
    // One window serves the whole table, so messages of the previous row would otherwise be
    // counted again.
    window->messages.clear();
    TGAffinMapping* map = Affine(t.given, {Line(0, 0, 1, 0), Free(t.p.x, t.p.y), Free(t.q.x, t.q.y)});
    // Affine has already recomputed the map once. This second run finds the type settled and must
    // not send another notice.
    map->Recompute();
    // The notices are counted after the pending messages have been delivered; before that the
    // window need not have received them.
    plat::ProcessPendingMessages();
    EXPECT_EQ(map->MapType, t.becomes);
    EXPECT_TRUE(map->IsValid());
    int notices = 0;
    // Each match adds 1, because the comparison is a bool added to an int.
    for (const auto& m : window->messages) notices += m.WParam == 33987 && m.LParam == 0;
    EXPECT_EQ(notices, t.given != t.becomes ? 1 : 0);
  }
}

TEST_F(TransformTest, DegenerateDefinitionsLeaveTheMapInvalid) {
  // Collinear sources of three point pairs, parallel fixed lines, a vanishing direction,
  // a circle without radius, a missing or invalid parent, parents of the wrong kind.
  TGPoint* a = Free(0, 0);
  TGPoint* b = Free(1, 1);
  TGPoint* c = Free(2, 2);
  TGLongLine* g = Line(0, 0, 1, 0);
  // The pairs alternate, so the sources are a, b and c, which lie on y = x. Their differences (1,
  // 1) and (2, 2) are dependent and cannot fix an affine map.
  EXPECT_FALSE(Affine(18, {a, Free(0, 1), b, Free(1, 2), c, Free(3, 0)})->IsValid());
  EXPECT_FALSE(Affine(14, {g, Line(0, 1, 1, 1), b, c})->IsValid());
  // Three parents, where the affine rotation in the table of formulas is given five.
  EXPECT_FALSE(Affine(15, {a, b, c})->IsValid());
  // A point stands where the shear expects its axis.
  EXPECT_FALSE(Affine(10, {a, b, c})->IsValid());
  EXPECT_FALSE(Affine(16, {a, b, c})->IsValid());
  EXPECT_FALSE(Similarity(1, a)->IsValid());
  EXPECT_FALSE(Similarity(3, b)->IsValid());
  // The centre alone, without the number that gives the angle.
  EXPECT_FALSE(Similarity(4, a)->IsValid());
  EXPECT_FALSE(Similarity(5, a)->IsValid());
  EXPECT_FALSE(Inversion(0, 0, 0)->IsValid());
  TGSimiliarity* point = Similarity(2, b);
  ASSERT_TRUE(point->IsValid());
  // The map is valid first and loses that state when it is recomputed over an invalid parent; from
  // then on it also refuses to map points.
  b->SetValid(false);
  point->Recompute();
  EXPECT_FALSE(point->IsValid());
  double x = 0, y = 0;
  EXPECT_FALSE(point->MapPoint(1, 1, x, y));
  // An entry term that does not parse, or names nothing.
  EXPECT_FALSE(ByTerms({"2", "(", "0", "1", "0", "0"})->IsValid());
  EXPECT_FALSE(ByTerms({"2", "0", "0", "1", "NichtDa", "0"})->IsValid());
  // A map that cannot be inverted.
  TGAffinMapping* flat = ByTerms({"1", "1", "2", "2", "0", "0"});
  ASSERT_TRUE(flat->IsValid());
  EXPECT_FALSE(flat->MapPointInverse(1, 1, x, y));
  TGTransformation::TConicCoefficients k{};
  EXPECT_FALSE(flat->MapConic({1, 0, 1, 0, 0, -1}, k));
}

TEST_F(TransformTest, MapsOfTheSameDefinitionAreTwinsInTheOrdersThatDefineTheSameMap) {
  TGPoint* p[6];
  for (int i = 0; i < 6; ++i) p[i] = Free(i, i * i % 5);
  TGLongLine* g1 = Line(0, 0, 1, 0);
  TGLongLine* g2 = Line(0, 0, 1, 1);
  // Makes a map that is neither recomputed nor put in the list. Being a twin is a matter of type
  // and parents here; Recompute could change the type, and Add could return an existing twin in
  // place of the new map.
  auto blank = [&](int type, std::vector<TRezObj*> parents) {
    TOwned<TGAffinMapping> map = NewRezObj<TGAffinMapping>(&list, false);
    map->MapType = type;
    for (TRezObj* o : parents) map->AddParent(o);
    return map;
  };
  struct Case {
    int type;
    std::vector<TRezObj*> a, b;
    bool twins;
  };
  // What may be exchanged depends on the type. The two fixed lines of type 14 may swap, and whole
  // source and image pairs of types 15 and 18 may change places. Swapping a source with its own
  // image gives the inverse map and so no twin.
  const Case cases[] = {
      {14, {g1, g2, p[0], p[1]}, {g2, g1, p[0], p[1]}, true},
      {14, {g1, g2, p[0], p[1]}, {g1, g2, p[1], p[0]}, false},
      {15, {p[0], p[1], p[2], p[3], p[4]}, {p[0], p[3], p[4], p[1], p[2]}, true},
      {15, {p[0], p[1], p[2], p[3], p[4]}, {p[0], p[2], p[1], p[3], p[4]}, false},
      {18, {p[0], p[1], p[2], p[3], p[4], p[5]}, {p[4], p[5], p[0], p[1], p[2], p[3]}, true},
      {18, {p[0], p[1], p[2], p[3], p[4], p[5]}, {p[1], p[0], p[2], p[3], p[4], p[5]}, false},
      {13, {g1, p[0], p[1]}, {g1, p[0], p[1]}, true},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.type);
    auto a = blank(t.type, t.a);
    auto b = blank(t.type, t.b);
    EXPECT_EQ(a->IsSameAs(*b), t.twins);
    // Asked from both sides, because the relation has to be symmetric whichever map is compared
    // first.
    EXPECT_EQ(b->IsSameAs(*a), t.twins);
  }
  // Similarities of another map type or class are no twins.
  auto s1 = TGSimiliarity::Create(&list, 2, p[0], nullptr);
  auto s2 = TGSimiliarity::Create(&list, 2, p[0], nullptr);
  EXPECT_TRUE(s1->IsSameAs(*s2));
  s2->MapType = 1;
  EXPECT_FALSE(s1->IsSameAs(*s2));
  // Type and parent agree here and the class alone differs, which is enough to tell them apart.
  EXPECT_FALSE(s1->IsSameAs(*blank(2, {p[0]})));
  // Maps by terms are twins when their terms are: the construction keeps one.
  TGAffinMapping* terms = ByTerms({"1", "0", "0", "1", "2", "3"});
  // Add hands back the map already in the list, so the pointers themselves are equal. The next
  // line changes one shift term from 3 to 4 and gets a map of its own.
  EXPECT_EQ(ByTerms({"1", "0", "0", "1", "2", "3"}), terms);
  EXPECT_NE(ByTerms({"1", "0", "0", "1", "2", "4"}), terms);
}

TEST_F(TransformTest, TheSearchFindsTheLastMapAfterItsFirstParent) {
  TGPoint* c = Free(1, 1);
  TGNumberObj* k = Number(2);
  TGSimiliarity* first = Similarity(7, c, k);
  TOwned<TGSimiliarity> second = TGSimiliarity::Create(&list, 7, c, k);
  TGSimiliarity* twin = second.get();
  // Append puts the second map in although it defines the same map as the first; through Add the
  // list could have kept just the first one.
  list.Append(std::move(second));
  EXPECT_EQ(FindTransformation(list, 7, c, k), twin);
  // A null second parent is compared like any other and does not mean that the second parent is of
  // no interest.
  EXPECT_EQ(FindTransformation(list, 7, c, nullptr), nullptr);
  EXPECT_EQ(FindTransformation(list, 4, c, k), nullptr);
  TGSimiliarity* reflection = Similarity(2, c);
  EXPECT_EQ(FindTransformation(list, 2, c, nullptr), reflection);
  EXPECT_NE(first, twin);
}

TEST_F(TransformTest, DescriptionsNameTheMapAndItsParents) {
  TGPoint* c = Free(1, 1);
  c->Name = "Z";
  TGNumberObj* angle = Number(37.5);
  TGSimiliarity* rotation = Similarity(4, c, angle);
  rotation->Name = "Abb1";
  std::string text;
  rotation->GetDescription(text);
  // The expected text has two spaces after the name, the decimal separator in use for display, and
  // the degree sign as a single byte, so the text is not UTF-8.
  EXPECT_EQ(text, "Abb1  ist eine Drehung um den Punkt Z um 37" + std::string(1, DisplayDecimalSeparator()) + "5\xB0");
  TGPoint* p[6];
  const char* names[6] = {"A", "A'", "B", "B'", "C", "C'"};
  for (int i = 0; i < 6; ++i) {
    p[i] = Free(i, i * i % 5);
    p[i]->Name = names[i];
  }
  // The parents alternate between source and image, whereas the sentence lists the three sources
  // first and then the three images.
  TGAffinMapping* pairs = Affine(18, {p[0], p[1], p[2], p[3], p[4], p[5]});
  pairs->Name = "f";
  pairs->GetDescription(text);
  EXPECT_EQ(text, "f  ist eine affine Abbildung, die (A, B, C) auf (A', B', C') abbildet.");
  TGAffinMapping* unknown = Affine(17, {p[0]});
  // The text still holds the previous sentence, so the empty result also shows that GetDescription
  // replaces what it is given.
  unknown->GetDescription(text);
  EXPECT_EQ(text, "");
}

TEST_F(TransformTest, FilesKeepTheMapTypeAndTheEntryTerms) {
  TGNumberObj* s = Number(3);
  s->Name = "s";
  // The name was written straight into the object, so the list has to be told before the terms
  // below can refer to it.
  list.NamesEdited();
  TGAffinMapping* terms = ByTerms({"s", "0", "0", "1", "2*s", "-1"});
  ASSERT_TRUE(terms->IsValid());
  // Two terms use s, and it is still entered once as a parent.
  EXPECT_EQ(terms->Parents.Count(), 1);
  // Entry 4 is the shift in x, here 2 * s = 6 with s = 3.
  EXPECT_DOUBLE_EQ(terms->Matrix[4], 6);
  // The terms follow their objects.
  s->Value = 1;
  // Setting Value directly recomputes nothing; this call carries the change on to the map.
  list.UpdateDependents(s);
  EXPECT_DOUBLE_EQ(terms->Matrix[0], 1);
  EXPECT_DOUBLE_EQ(terms->Det, 1);
  TGSimiliarity* reflection = Similarity(2, Free(1, 1));
  TGInversion* inversion = Inversion(0, 0, 1);

  plat::XmlDocument doc;
  plat::XmlNode written = terms->WriteXml(doc);
  EXPECT_EQ(written.Name(), "AffineMapping");
  EXPECT_EQ(written.AttributeOr("map_type"), "19");
  plat::XmlNode matrix = written.FirstChildElement("matrix");
  ASSERT_TRUE(matrix);
  // The element stores the term and not its current value, otherwise the map would stop following
  // s once it was read again. Attribute a31 belongs to entry 4.
  EXPECT_NE(matrix.AttributeOr("a31").find('s'), std::string::npos);
  EXPECT_EQ(reflection->WriteXml(doc).AttributeOr("map_type"), "2");
  plat::XmlNode inv = inversion->WriteXml(doc);
  EXPECT_EQ(inv.Name(), "Inversion");
  // An inversion is known by its element name alone and carries no map type in the file.
  EXPECT_FALSE(inv.Attribute("map_type"));

  TGAffinMapping back(&list);
  back.CreateFromXml(&list, written);
  EXPECT_EQ(back.MapType, 19);
  EXPECT_EQ(back.EntryTexts[4], matrix.AttributeOr("a31"));
  // Without a readable map type the element cannot be read.
  for (const char* bad : {"", "x", "1.5"}) {
    plat::XmlNode e = reflection->WriteXml(doc);
    // An empty text stands for a missing attribute, so both a missing and an unreadable map type
    // are tried.
    if (*bad)
      e.SetAttribute("map_type", bad);
    else
      e.RemoveAttribute("map_type");
    TGSimiliarity broken(&list);
    EXPECT_THROW(broken.CreateFromXml(&list, e), EConvertError) << bad;
  }
}

TEST_F(TransformTest, StateKeepsTheMatrix) {
  TGPoint* c = Free(1, 1);
  TGSimiliarity* map = Similarity(2, c);
  map->PushState();
  MoveTo(c, 3, 0);
  // A reflection in (cx, cy) sends x to 2cx - x, so entry 4 is 2 * 3 = 6 after the move and was 2
  // * 1 = 2 before it.
  EXPECT_DOUBLE_EQ(map->Matrix[4], 6);
  // The centre stays at (3, 0). The old value therefore comes from the saved matrix and not from a
  // new computation.
  map->PopState();
  EXPECT_DOUBLE_EQ(map->Matrix[4], 2);
  EXPECT_DOUBLE_EQ(map->Det, 1);
}

TEST_F(TransformTest, MappedPointsAndLinesFollowTheirMap) {
  TGLongLine* axis = Line(0, 0, 1, 0);
  TGSimiliarity* map = Similarity(1, axis);
  TGPoint* p = Free(2, 1);
  auto* image = Add(TGMappedPoint::Create(&list, p, map, true));
  EXPECT_DOUBLE_EQ(image->Y, -1);
  TGLongLine* source = Line(0, 1, 1, 2);
  auto* line = Add(TGMappedLine::Create(&list, source, map, true));
  ASSERT_TRUE(line->IsValid());
  // The source is y = x + 1 and its mirror image y = -x - 1, which contains (1, -2).
  EXPECT_TRUE(line->ContainsPoint(1, -2));
  // Turning the axis turns the images.
  MoveTo(static_cast<TGPoint*>(axis->Parents.Get(1)), 0, 1);  // now the y axis
  EXPECT_NEAR(image->X, -2, 1e-12);
  EXPECT_NEAR(image->Y, 1, 1e-12);
  EXPECT_TRUE(line->ContainsPoint(-1, 2));
  // Under an inversion a line has a circle for its image, which no mapped line shows.
  auto* inverted = Add(TGMappedLine::Create(&list, source, Inversion(5, 5, 1), true));
  EXPECT_FALSE(inverted->IsValid());
}

// A purge (before every save) drops the maps nothing uses, also one whose only images were
// deleted: otherwise the saved file would keep it and the next save would drop it.
TEST_F(TransformTest, APurgeDropsTheMapsThatNothingUsesAfterIt) {
  // Three maps of three centres (maps of one definition would be one map).
  TGSimiliarity* used = Similarity(2, Free(0, 0));
  TGSimiliarity* orphaned = Similarity(2, Free(0, 1));
  TGSimiliarity* unused = Similarity(2, Free(0, 2));
  ASSERT_NE(used, orphaned);
  ASSERT_NE(orphaned, unused);
  // This image stays in the list and is what keeps the first map alive through the purge.
  Add(TGMappedPoint::Create(&list, Free(1, 1), used, true));
  auto* image = Add(TGMappedPoint::Create(&list, Free(2, 1), orphaned, true));
  list.DeleteObject(image);
  list.PurgeDeleted();
  EXPECT_TRUE(list.Contains(used));
  EXPECT_FALSE(list.Contains(orphaned));
  EXPECT_FALSE(list.Contains(unused));
  // The index of the last active object has to move back with the removed ones, or it would point
  // past the end of the list.
  EXPECT_EQ(list.LastActive(), list.Count() - 1);
}

// Wraps the objects in the smallest document these tests read. The window spans 10 by 7.5 units on
// 400 by 300 pixels, which is 40 pixels a unit both ways.
std::string FileWith(const std::string& objects) {
  return "<d><header><created/></header><windowdata><log_window xmin=\"-5\" xmax=\"5\" ymin=\"-3.75\" "
         "ymax=\"3.75\"/><scr_window width=\"400\" height=\"300\"/></windowdata><objlist>" +
         objects + "</objlist></d>";
}

TEST_F(TransformTest, OlderMappedLinesBecomeMappedLinesSharingOneMapBeforeThem) {
  const std::string pos = "<position x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"/>";
  const std::string objects =
      "<Point id=\"1\"><position x=\"0\" y=\"0\"/></Point><Point id=\"2\"><position x=\"1\" y=\"0\"/></Point>"
      "<Line id=\"3\"><parents>1;2</parents>" + pos + "</Line>"
      "<Point id=\"4\"><position x=\"0\" y=\"1\"/></Point><Point id=\"5\"><position x=\"1\" y=\"2\"/></Point>"
      "<Line id=\"6\"><parents>4;5</parents>" + pos + "</Line>"
      "<Line id=\"7\"><parents>1;4</parents>" + pos + "</Line>"
      "<MirroredLine id=\"8\" name=\"h\"><parents>6;3</parents>" + pos + "</MirroredLine>"
      "<MirroredLine id=\"9\"><parents>7;3</parents>" + pos + "</MirroredLine>"
      "<MirroredLine id=\"10\"><parents>7;1</parents>" + pos + "</MirroredLine>"
      "<Point id=\"11\"><parents>8</parents><position x=\"0\" y=\"-1\"/></Point>"
      "<MirroredPoint id=\"12\"><parents>5;3</parents><position x=\"0\" y=\"0\"/></MirroredPoint>"
      "<MirroredPoint id=\"13\"><parents>4;3</parents><position x=\"0\" y=\"0\"/></MirroredPoint>";
  plat::XmlDocument doc;
  ASSERT_TRUE(doc.Parse(FileWith(objects)).ok);
  auto read = TRezObjListe::CreateFromDocument(doc.DocumentElement(), nullptr, list);
  // The positions in the file are mere fillers for the reflected objects, so the places checked
  // below have to be computed first.
  read->RecomputeAll();
  TRezObj* h = read->FindById(8);
  TRezObj* second = read->FindById(9);
  TRezObj* third = read->FindById(10);
  ASSERT_TRUE(h && second && third);
  EXPECT_TRUE(h->IsClass(TGMappedLine::StaticClass()));
  EXPECT_TRUE(second->IsClass(TGMappedLine::StaticClass()));
  EXPECT_TRUE(third->IsClass(TGMappedLine::StaticClass()));
  EXPECT_EQ(h->Name, "h");
  TRezObj* map = h->Parents.Get(1);
  ASSERT_TRUE(map && map->IsClass(TGSimiliarity::StaticClass()));
  EXPECT_EQ(static_cast<TGTransformation*>(map)->MapType, 1);
  EXPECT_EQ(second->Parents.Get(1), map);
  // The shared map stands directly before the first object that uses it, so parents still come
  // before their children in the list.
  EXPECT_EQ(read->IndexOf(map) + 1, read->IndexOf(h));
  TRezObj* pointMap = third->Parents.Get(1);
  EXPECT_EQ(static_cast<TGTransformation*>(pointMap)->MapType, 2);
  EXPECT_EQ(read->IndexOf(pointMap) + 1, read->IndexOf(third));
  // The child of the older line is now the child of its replacement.
  TRezObj* bound = read->FindById(11);
  EXPECT_EQ(bound->Parents.Get(0), h);
  EXPECT_TRUE(h->Children.Contains(bound));
  // The image of y = x + 1 in the x axis.
  ASSERT_TRUE(h->IsValid());
  EXPECT_TRUE(static_cast<TGLine*>(h)->ContainsPoint(1, -2));
  // Two reflected points in the same line share that map too.
  TRezObj* p1 = read->FindById(12);
  TRezObj* p2 = read->FindById(13);
  ASSERT_TRUE(p1 && p2);
  EXPECT_TRUE(p1->IsClass(TGMappedPoint::StaticClass()));
  EXPECT_EQ(p1->Parents.Get(1), map);
  EXPECT_EQ(p2->Parents.Get(1), map);
  // Point 12 is the image of point 5, (1, 2), in the x axis.
  EXPECT_NEAR(p1->X, 1, 1e-12);
  EXPECT_NEAR(p1->Y, -2, 1e-12);
  EXPECT_LT(read->IndexOf(map), read->IndexOf(p1));
  EXPECT_TRUE(read->LegacyObjects.empty());
  // Saved in the current form.
  plat::XmlDocument out;
  EXPECT_EQ(h->WriteXml(out).Name(), "MappedLine");
  EXPECT_EQ(map->WriteXml(out).Name(), "Similiarity");
}

TEST_F(TransformTest, OlderMappedPointsBecomeMappedPointsOverTheMapTheirKindAndMirrorGive) {
  TGPoint* p = Free(2, 1);
  TGLongLine* axis = Line(0, 0, 1, 0);
  TGPoint* centre = Free(-1, 0);
  TGCircle* circle = Add(TGCircle::Create(&list, true, Free(0, 2), Free(0, 3)));
  TGVector* vector = Add(TGVector::Create(&list, Free(-3, -3), Free(-2, -1), true));
  TGNumberObj* number = Number(90);
  struct Case {
    const TRezClass& kind;
    std::vector<TRezObj*> parents;
    int mapType;
  };
  // Kind and mirror together choose the type: the same older reflected point gives 1 over a line,
  // 2 over a point and 20 over a circle. The number 90 serves as an angle for type 4 and as a
  // factor for type 7, where the image of (2, 1) about (-1, 0) is (269, 90).
  const Case cases[] = {
      {TGMirrorPt::StaticClass(), {p, axis}, 1},          {TGMirrorPt::StaticClass(), {p, centre}, 2},
      {TGMirrorPt::StaticClass(), {p, circle}, 20},       {TGMovedPt::StaticClass(), {p, vector}, 3},
      {TGRotatedPt::StaticClass(), {p, centre, number}, 4}, {TGStretchedPt::StaticClass(), {p, centre, number}, 7},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.mapType);
    TRezObjPtr made = t.kind.NewBlank(&list);
    made->InitCreate(&list, true);
    made->Name = "Q";
    for (TRezObj* parent : t.parents) made->AddParent(parent);
    TRezObj* legacy = list.AddObject(std::move(made));
    legacy->Recompute();
    ASSERT_TRUE(legacy->IsValid());
    // Place and id are noted now, because after the conversion the image stands in for the older
    // object, which the test no longer touches.
    const double x = legacy->X, y = legacy->Y;
    const std::int32_t id = legacy->Id;
    TGShortLine* child = Add(TGShortLine::Create(&list, legacy, centre, true));
    const int at = list.IndexOf(legacy);
    ASSERT_EQ(ConvertLegacyMappedObject(*legacy), 1);
    // The map takes the object's place and the image stands right behind it.
    TRezObj* image = list.Get(at + 1);
    ASSERT_TRUE(image->IsClass(TGMappedPoint::StaticClass()));
    EXPECT_EQ(image->Id, id);
    EXPECT_EQ(image->Name, "Q");
    EXPECT_EQ(image->Parents.Get(0), p);
    auto* map = static_cast<TGTransformation*>(image->Parents.Get(1));
    EXPECT_EQ(map->MapType, t.mapType);
    // Each row needs a map type of its own. With a map shared from an earlier row, none would be
    // inserted at this place.
    EXPECT_EQ(list.IndexOf(map), at);
    EXPECT_EQ(child->Parents.Get(0), image);
    image->Recompute();
    EXPECT_NEAR(image->X, x, 1e-9);
    EXPECT_NEAR(image->Y, y, 1e-9);
  }
  // Not an older mapped kind.
  EXPECT_EQ(ConvertLegacyMappedObject(*p), 0);
}

TEST_F(TransformTest, TheExampleShowsItsMapsAndTheImagesFollowADrag) {
  TRezObjListe templ(plat::WindowHandle(), {0, 0, 800, 600}, &c.canvas);
  auto file = LoadExample("transformations.pnz", templ);
  ASSERT_TRUE(file);
  // Objects with equal names overwrite one another here, so the lookup below relies on the names
  // it uses being unique in the example.
  std::map<std::string, TRezObj*> named;
  std::vector<int> types;
  for (int i = 0; i < file->Count(); ++i) {
    TRezObj* o = file->Get(i);
    named[o->Name] = o;
    if (auto* map = dynamic_cast<TGTransformation*>(o)) {
      EXPECT_TRUE(map->IsValid()) << map->Name;
      types.push_back(map->MapType);
    }
  }
  // The types are compared in list order, so moving a map within the example changes the expected
  // vector.
  EXPECT_EQ(types, (std::vector<int>{1, 4, 20, 19, 3, 2}));
  for (const char* image : {"A'", "B'", "A''", "B''", "C'", "A3", "B3", "C''", "h1", "g1", "k1", "k2"}) {
    // Looking up an unknown name inserts a null pointer, which this assertion catches before it is
    // used.
    ASSERT_TRUE(named[image]) << image;
    EXPECT_TRUE(named[image]->IsValid()) << image;
    EXPECT_TRUE(named[image]->IsShown()) << image;
  }
  auto* a = static_cast<TGPoint*>(named["A"]);
  file->StartDrag(a);
  // The drag takes screen coordinates, so the point may end slightly beside (-7, 4). The checks
  // below therefore start from the position A has reached.
  const plat::Point to = file->WorldToScreen(-7, 4);
  file->DragTo(to.x, to.y, false);
  file->EndDrag(true);
  ASSERT_NEAR(a->X, -7, 0.05);
  // The images by their formulas: the shear and shift of the entry terms, the rotation
  // by 60 degrees about Z.
  EXPECT_NEAR(named["A3"]->X, a->X + 0.5 * a->Y, 1e-9);
  EXPECT_NEAR(named["A3"]->Y, a->Y - 4, 1e-9);
  const TRezObj* z = named["Z"];
  // The vector from Z to A is turned, not the point itself, and Z is added back afterwards.
  const TFloatPoint turned = RotateVector({a->X - z->X, a->Y - z->Y}, std::numbers::pi / 3);
  EXPECT_NEAR(named["A''"]->X, z->X + turned.x, 1e-9);
  EXPECT_NEAR(named["A''"]->Y, z->Y + turned.y, 1e-9);
}

}  // namespace

// Many older objects over few mirrors, some mirrored again: reading converts them all at
// once into the list that converting them one after the other gives.
TEST_F(TransformTest, OlderMappedObjectsConvertedTogetherGiveTheOrderOfOneByOne) {
  const std::string pos = "<position x1=\"0\" y1=\"0\" x2=\"1\" y2=\"1\"/>";
  std::string objects =
      "<Point id=\"1\"><position x=\"0\" y=\"0\"/></Point><Point id=\"2\"><position x=\"1\" y=\"0\"/></Point>"
      "<Line id=\"3\"><parents>1;2</parents>" + pos + "</Line>"
      "<Point id=\"4\"><position x=\"0\" y=\"1\"/></Point><Point id=\"5\"><position x=\"1\" y=\"2\"/></Point>"
      "<Line id=\"6\"><parents>4;5</parents>" + pos + "</Line>";
  const char* mirrors[] = {"3", "6", "1", "4", "3", "5"};
  int id = 7;
  for (int k = 0; k < 24; ++k) {
    const std::string p = std::to_string(id), q = std::to_string(id + 1);
    objects += "<Point id=\"" + p + "\"><position x=\"" + std::to_string(k) + "\" y=\"1\"/></Point>";
    // Every third one mirrors the image made just before it.
    const std::string source = k % 3 == 2 ? std::to_string(id - 1) : p;
    objects += "<MirroredPoint id=\"" + q + "\" name=\"m" + q + "\"><parents>" + source + ";" + mirrors[k % 6] +
               "</parents><position x=\"0\" y=\"0\"/></MirroredPoint>";
    // Adds a line reflected in one of the first three mirrors in six of the 24 rounds. Each round
    // uses up three ids whether or not this one is written, so the ids stay unique.
    if (k % 4 == 1)
      objects += "<MirroredLine id=\"" + std::to_string(id + 2) + "\"><parents>6;" + mirrors[k % 3] + "</parents>" +
                 pos + "</MirroredLine>";
    id += 3;
  }
  // Turns a list into text: class, id, name, parent ids and child ids for each object, then the
  // last active index. The two lists hold different objects, so pointers could not be compared,
  // while rows also reveal a changed order of objects, parents or children.
  auto shape = [](const TRezObjListe& l) {
    std::vector<std::string> rows;
    for (int i = 0; i < l.Count(); ++i) {
      const TRezObj* o = l.Get(i);
      std::string row = std::string(o->ClassType().NameView()) + " " + std::to_string(o->Id) + " " + o->Name + " <";
      for (int j = 0; j < o->Parents.Count(); ++j) row += " " + std::to_string(o->Parents.Get(j)->Id);
      row += " >";
      for (int j = 0; j < o->Children.Count(); ++j) row += " " + std::to_string(o->Children.Get(j)->Id);
      rows.push_back(row);
    }
    rows.push_back("active " + std::to_string(l.LastActive()));
    return rows;
  };
  plat::XmlDocument doc;
  ASSERT_TRUE(doc.Parse(FileWith(objects)).ok);
  auto together = TRezObjListe::CreateFromDocument(doc.DocumentElement(), nullptr, list);

  // Without the conversion the reader leaves the older objects in LegacyObjects, ready to be
  // converted singly below.
  SetLegacyMappedConversion(nullptr);
  auto single = TRezObjListe::CreateFromDocument(doc.DocumentElement(), nullptr, list);
  // The setting outlives this test, so it is put back before the next assertion can end the test
  // early.
  SetLegacyMappedConversion(ConvertLegacyMappedObjects);
  ASSERT_GT(single->LegacyObjects.size(), 24u);
  std::size_t kept = 0;
  // Converts in the order of reading and counts the objects that yield 0 and so stay as they are.
  // The loop needs the vector itself to remain unchanged during the conversions.
  for (TRezObj* obj : single->LegacyObjects) kept += ConvertLegacyMappedObject(*obj) == 0;
  EXPECT_EQ(together->LegacyObjects.size(), kept);

  const auto expected = shape(*single);
  EXPECT_EQ(shape(*together), expected);
  // Shared and separate maps both occur.
  int maps = 0;
  for (int i = 0; i < together->Count(); ++i) maps += together->Get(i)->InheritsFrom(TGTransformation::StaticClass());
  // The bounds enclose the two ways sharing could go wrong: too few maps if different mirrors were
  // merged, 24 or more if each reflected point had a map to itself.
  EXPECT_GE(maps, 4);
  EXPECT_LT(maps, 24);
}
