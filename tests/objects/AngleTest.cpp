// Angle marks: their values for a table of configurations, validity, picking, dragging the
// mark, the file form, and the pixels of the sector and right-angle marks.
#include "objects/Angle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/GlobVars.h"
#include "model/DrawUtils.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "platform/XmlDom.h"
#include "support/TempDir.h"
#include "support/TestKinds.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr plat::Color kYellow = plat::MakeColor(255, 255, 0);

// A text that keeps its place relative to an object by two offsets, as name labels do.
class TOffsetLabel : public TTestObj {
 public:
  using TTestObj::TTestObj;
  bool GetAttachOffsets(double& a, double& b) const override {
    a = first;
    b = second;
    return true;
  }
  void SetAttachOffsets(double a, double b) override {
    first = a;
    second = b;
  }
  double first = 0, second = 0;
};

class AngleTest : public ModelTest {
 protected:
  TGPoint* Free(double x, double y) {
    return static_cast<TGPoint*>(list.AddObject(TGPoint::CreateAtWorld(&list, x, y, true)));
  }
  // The angle from (x1, y1) about (vx, vy) to (x3, y3).
  TGAngle* Angle(double x1, double y1, double vx, double vy, double x3, double y3) {
    return static_cast<TGAngle*>(list.AddObject(TGAngle::Create(&list, true, Free(x1, y1), Free(vx, vy), Free(x3, y3))));
  }
  // A polar point about the vertex (vx, vy).
  static double Px(double vx, double deg, double r = 2) { return vx + r * std::cos(deg * kPi / 180); }
  static double Py(double vy, double deg, double r = 2) { return vy + r * std::sin(deg * kPi / 180); }
  TGAngle* AngleDeg(double deg1, double deg3, double vx = 0, double vy = 0) {
    return Angle(Px(vx, deg1), Py(vy, deg1), vx, vy, Px(vx, deg3), Py(vy, deg3));
  }
  // A picture of the drawing area with only the angle's points hidden.
  void Redraw(const std::string& png) {
    c.screen.Fill(plat::kWhite);
    for (int i = 0; i < list.Count(); ++i)
      if (list[i]->IsClass(TGPoint::StaticClass())) list[i]->Flags &= ~gfVisible;
    list.RedrawAll();
    ASSERT_TRUE(c.screen.SavePng(plat_test::TestOutputPath(png)));
  }
  plat::Color At(int x, int y) const { return c.screen.Pixel(x, y); }
  // Whether a pixel of `color` lies on the screen ray from (cx, cy) at `deg` between the
  // distances r0 and r1: where a one-pixel arc crosses the ray.
  bool OnRay(int cx, int cy, double deg, double r0, double r1, plat::Color color) const {
    for (double r = r0; r <= r1; r += 0.25) {
      const int x = static_cast<int>(std::lround(cx + r * std::cos(deg * kPi / 180)));
      const int y = static_cast<int>(std::lround(cy - r * std::sin(deg * kPi / 180)));
      if (At(x, y) == color) return true;
    }
    return false;
  }

  TestConstruction c;  // 400 x 300 pixels, 40 pixels per unit, origin at (200, 150)
  TRezObjListe& list = c.list;
};

TEST_F(AngleTest, ValuesOfConfigurations) {
  struct Case {
    const char* what;
    double deg1, deg3;
    bool signedAngles;
    double expectedDeg;
    bool reversed;
  };
  const Case cases[] = {
      {"right angle", 0, 90, true, 90, false},
      {"right angle the other way, signed", 90, 0, true, 270, false},
      {"right angle the other way, unsigned", 90, 0, false, 90, true},
      {"60 degrees across the zero direction", -30, 30, true, 60, false},
      {"zero angle", 40, 40, true, 0, false},
      {"straight angle", 0, 180, false, 180, false},
      {"reflex 270, signed", 0, 270, true, 270, false},
      {"reflex 270, unsigned", 0, 270, false, 90, true},
      {"reflex 200, unsigned", 100, 300, false, 160, true},
  };
  for (const Case& k : cases) {
    list.SignedAngles = k.signedAngles;
    TGAngle* a = AngleDeg(k.deg1, k.deg3, 1, -1);
    ASSERT_TRUE(a->IsValid()) << k.what;
    EXPECT_NEAR(a->GetValue(0), k.expectedDeg * kPi / 180, 1e-12) << k.what;
    EXPECT_EQ(a->GetValue(9), a->GetValue(0)) << k.what;
    EXPECT_EQ(a->Reversed, k.reversed) << k.what;
    EXPECT_GE(a->EndAngle, a->StartAngle) << k.what;
    EXPECT_EQ(a->GetValue(1), 1) << k.what;  // the vertex
    EXPECT_EQ(a->GetValue(2), -1) << k.what;
  }
}

// The second leg a hair clockwise of the first: a zero angle, not a full turn.
TEST_F(AngleTest, LegsWithinToleranceAreAZeroAngle) {
  TGAngle* a = Angle(2, 1e-7, 0, 0, 2, 0);
  ASSERT_TRUE(a->IsValid());
  EXPECT_EQ(a->GetValue(0), 0.0);
  // A difference above the tolerance is the nearly full turn it is.
  TGAngle* b = Angle(2, 0.01, 0, 0, 2, 0);
  EXPECT_NEAR(b->GetValue(0), 2 * kPi - std::atan(0.005), 1e-12);
}

TEST_F(AngleTest, ZeroLegIsInvalidAndBecomesValidAgain) {
  TGPoint* p = Free(2, 0);
  TGPoint* v = Free(0, 0);
  TGPoint* q = Free(0, 2);
  TGAngle* a = static_cast<TGAngle*>(list.AddObject(TGAngle::Create(&list, true, p, v, q)));
  ASSERT_TRUE(a->IsValid());
  p->X = 0;
  p->Y = 0;
  a->Recompute();
  EXPECT_FALSE(a->IsValid());
  EXPECT_EQ(a->DistanceTo(0.8, 0.1), 1e300);
  p->X = 0;
  p->Y = -3;
  a->Recompute();
  ASSERT_TRUE(a->IsValid());
  EXPECT_NEAR(a->GetValue(0), kPi, 1e-12);
  // A leg of 1.6 pixels on screen (0.04 units) is too short to show: invalid.
  p->X = 0.04;
  p->Y = 0;
  a->Recompute();
  EXPECT_FALSE(a->IsValid());
  // An invalid parent makes the angle invalid.
  p->X = 2;
  q->SetValid(false);
  a->Recompute();
  EXPECT_FALSE(a->IsValid());
  q->SetValid(true);
  a->Recompute();
  EXPECT_TRUE(a->IsValid());
}

TEST_F(AngleTest, Picking) {
  TGAngle* a = AngleDeg(0, 60);  // radius 0.8
  EXPECT_NEAR(a->MarkRadius, 0.8, 0);
  EXPECT_NEAR(a->DistanceTo(Px(0, 30, 1.0), Py(0, 30, 1.0)), 0.2, 1e-12);  // 0.2 outside the arc
  EXPECT_NEAR(a->DistanceTo(Px(0, 10, 0.5), Py(0, 10, 0.5)), 0.3, 1e-12);
  EXPECT_EQ(a->DistanceTo(Px(0, 70, 0.8), Py(0, 70, 0.8)), 1e300);  // beyond the opening
  EXPECT_EQ(a->DistanceTo(Px(0, 30, 1.9), Py(0, 30, 1.9)), 1e300);  // over 1 from the arc
  EXPECT_EQ(a->LastDistance, 1e300);
  // A right-angle square is picked by its two outer sides.
  TGAngle* r = Angle(3, 0, 0, 0, 0, 3);
  ASSERT_TRUE(r->IsRight());
  EXPECT_NEAR(r->DistanceTo(0.8, 0.4), 0, 1e-12);
  EXPECT_NEAR(r->DistanceTo(1.0, 0.4), 0.2, 1e-12);
  EXPECT_NEAR(r->DistanceTo(1.0, 1.0), std::hypot(0.2, 0.2), 1e-12);  // beyond the far corner
  EXPECT_NEAR(r->DistanceTo(0.3, 0.4), 0.4, 1e-12);
  EXPECT_EQ(r->DistanceTo(1.0, -0.2), 1e300);  // outside the opening
  EXPECT_EQ(r->GetValue(0), kPi / 2);
}

TEST_F(AngleTest, DraggingTheMarkSetsItsRadius) {
  TGAngle* a = AngleDeg(0, 60);
  list.StartDrag(a);
  list.DragTo(200 + 80, 150, false);  // 2 units right of the vertex, on the first leg
  EXPECT_NEAR(a->MarkRadius, 2, 1e-12);
  list.DragTo(200 + 24, 150 - 32, false);  // 0.6, 0.8: distance 1
  EXPECT_NEAR(a->MarkRadius, 1, 1e-12);
  list.EndDrag(true);
  EXPECT_NEAR(a->GetValue(0), kPi / 3, 1e-12);  // the legs did not move

  // A right-angle square: the larger distance from the two legs.
  TGAngle* r = Angle(3, 0, 0, 0, 0, 3);
  list.StartDrag(r);
  list.DragTo(200 + 60, 150 - 20, false);  // (1.5, 0.5)
  EXPECT_NEAR(r->MarkRadius, 1.5, 1e-12);
  list.EndDrag(true);
}

TEST_F(AngleTest, XmlRoundTripAndFlip) {
  list.SignedAngles = false;
  TGAngle* a = AngleDeg(0, 270, 1, 2);  // flips to 90 degrees
  ASSERT_TRUE(a->Reversed);
  a->MarkRadius = 1.25;
  plat::XmlDocument doc;
  plat::XmlNode root = doc.CreateDocumentElement("objlist");
  plat::XmlNode e = a->WriteXml(doc);
  root.AppendChild(e);
  EXPECT_EQ(e.Name(), "Angle");
  plat::XmlNode line = e.FirstChildElement("line");
  EXPECT_EQ(line.AttributeOr("reversed"), "true");
  EXPECT_EQ(line.AttributeOr("radius"), "1.25");
  plat::XmlNode pos = e.FirstChildElement("position");
  EXPECT_EQ(pos.AttributeOr("x2"), "1");
  EXPECT_EQ(pos.AttributeOr("y2"), "2");
  TOwned<TGAngle> back(new TGAngle(&list));
  back->CreateFromXml(&list, e);
  EXPECT_EQ(back->PX, a->PX);
  EXPECT_EQ(back->PY, a->PY);
  EXPECT_EQ(back->MarkRadius, 1.25);
  EXPECT_TRUE(back->Reversed);
  back->AfterLoad(true);
  EXPECT_NEAR(back->GetValue(0), kPi / 2, 1e-12);
  EXPECT_EQ(back->Parents.ToIdText(), a->Parents.ToIdText());

  // "reversed" only in lower case; absent is false; an absent "line" keeps the default.
  plat::XmlDocument other;
  ASSERT_TRUE(other
                  .Parse(R"(<Angle id="9"><position x1="1" y1="0" x2="0" y2="0" x3="0" y3="1"/>)"
                         R"(<line radius="2" reversed="TRUE"/></Angle>)")
                  .ok);
  TOwned<TGAngle> upper(new TGAngle(&list));
  upper->CreateFromXml(&list, other.DocumentElement());
  EXPECT_FALSE(upper->Reversed);
  EXPECT_EQ(upper->MarkRadius, 2);
  ASSERT_TRUE(other.Parse(R"(<Angle id="9"/>)").ok);
  TOwned<TGAngle> bare(new TGAngle(&list));
  bare->CreateFromXml(&list, other.DocumentElement());
  EXPECT_EQ(bare->MarkRadius, DefaultAngleRadius);
  EXPECT_FALSE(bare->Reversed);
}

TEST_F(AngleTest, KindAnswers) {
  TGPoint* p = Free(2, 0);
  TGPoint* v = Free(0, 0);
  TGPoint* q = Free(0, 2);
  TGAngle* a = static_cast<TGAngle*>(list.AddObject(TGAngle::Create(&list, true, p, v, q)));
  // The same parents in the same order are a twin; in another order not.
  TOwned<TGAngle> same = TGAngle::Create(&list, true, p, v, q);
  TOwned<TGAngle> turned = TGAngle::Create(&list, true, q, v, p);
  EXPECT_TRUE(a->IsSameAs(*same));
  EXPECT_FALSE(a->IsSameAs(*turned));
  int result = -1;
  EXPECT_EQ(list.AddObject(std::move(same), result), a);
  EXPECT_EQ(result, kAddTwinKept);

  a->Name = "a1";
  std::string text;
  a->GetDisplayName(text);
  EXPECT_EQ(text, "<font face=\"Symbol\">a1</font>");
  a->GetDefaultName(text);
  EXPECT_EQ(text.substr(0, 1), "a");
  for (int code : {1, 11, 59, 85, 98, 100}) EXPECT_TRUE(a->AcceptsInput(static_cast<TInputType>(code))) << code;
  for (int code : {0, 2, 44}) EXPECT_FALSE(a->AcceptsInput(static_cast<TInputType>(code))) << code;
  TPopupMenu menu;
  a->BuildContextMenu(menu);
  ASSERT_EQ(menu.Count(), 5);
  const int tags[] = {112, 113, 0, 61, 63};
  for (int i = 0; i < 5; ++i) EXPECT_EQ(menu.Items[static_cast<std::size_t>(i)].Tag, tags[i]);
  EXPECT_TRUE(menu.Items[2].IsSeparator());
  EXPECT_EQ(a->GetCursor({0, 0}), DragCursor);

  // Hiding the angle hides its first child (its name label or measurement) too.
  TTestObj* child = c.Add({a});
  ASSERT_TRUE(child->IsVisible());
  a->SetVisible(false);
  EXPECT_FALSE(child->IsVisible());
  EXPECT_FALSE(a->IsVisible());
}

// A label keeps its angle from the bisector and its distance in mark radii.
TEST_F(AngleTest, LabelFollowsTheBisectorAndTheRadius) {
  TGPoint* p = Free(2, 0);
  TGPoint* v = Free(0, 0);
  TGPoint* q = Free(Px(0, 60), Py(0, 60));
  TGAngle* a = static_cast<TGAngle*>(list.AddObject(TGAngle::Create(&list, true, p, v, q)));
  a->MarkRadius = 1;
  TOwned<TOffsetLabel> owned(new TOffsetLabel(&list));
  TOffsetLabel& label = *owned;
  label.X = Px(0, 40, 1.5);  // 10 degrees beyond the bisector, 1.5 radii out
  label.Y = Py(0, 40, 1.5);
  a->StoreAttachedOffset(label);
  EXPECT_NEAR(label.first, 1.5, 1e-12);
  EXPECT_NEAR(label.second, 10 * kPi / 180, 1e-12);
  q->X = 0;  // the angle opens to 90 degrees: the bisector turns to 45
  q->Y = 2;
  a->Recompute();
  a->MarkRadius = 2;
  a->PlaceAttached(label);
  EXPECT_TRUE(label.IsValid());
  EXPECT_NEAR(label.X, Px(0, 55, 3), 1e-12);
  EXPECT_NEAR(label.Y, Py(0, 55, 3), 1e-12);
  // An invalid angle makes its label invalid.
  p->X = 0;
  a->Recompute();
  a->PlaceAttached(label);
  EXPECT_FALSE(label.IsValid());
}

TEST_F(AngleTest, StateStackRestoresTheMark) {
  TGAngle* a = AngleDeg(0, 60);
  a->PushState();
  const std::vector<std::size_t> sizes = StateBlockSizes(a->StateStack);
  ASSERT_GE(sizes.size(), 8u);
  const std::size_t top[] = {1, 8, 8, 8, 12, 12, 24, 24};  // Reversed first, PX last
  for (int i = 0; i < 8; ++i) EXPECT_EQ(sizes[static_cast<std::size_t>(i)], top[i]) << i;
  const auto px = a->PX;
  const double start = a->StartAngle, end = a->EndAngle;
  a->PX = {9, 9, 9};
  a->StartAngle = a->EndAngle = 5;
  a->MarkRadius = 3;
  a->Reversed = true;
  a->PopState();
  EXPECT_EQ(a->PX, px);
  EXPECT_EQ(a->StartAngle, start);
  EXPECT_EQ(a->EndAngle, end);
  EXPECT_EQ(a->MarkRadius, 0.8);
  EXPECT_FALSE(a->Reversed);
  EXPECT_TRUE(a->StateStack.IsEmpty());
}

// ---- Pixels -----------------------------------------------------------------------------
// The vertex at the origin (pixel 200, 150), radius 1 (40 pixels).

TEST_F(AngleTest, SectorPixels) {
  TGAngle* a = AngleDeg(0, 60);
  a->MarkRadius = 1;
  TGAngle* b = AngleDeg(180, 225, -2.5, -1);  // 45 degrees, red
  b->MarkRadius = 1;
  b->Color = plat::MakeColor(255, 0, 0);
  Redraw("angle-sector.png");
  const plat::Color lightRed = plat::MakeColor(255, 229, 229);
  ASSERT_EQ(LightenColor(plat::MakeColor(255, 0, 0), 0.1), lightRed);
  // Inside the black angle: yellow; on the arc: the pen; outside: background.
  EXPECT_EQ(At(200 + 17, 150 - 10), kYellow);        // 30 degrees, 20 pixels out
  EXPECT_TRUE(OnRay(200, 150, 30, 38.5, 41, plat::kBlack));  // the arc at 40 pixels
  EXPECT_FALSE(OnRay(200, 150, 30, 0, 38, plat::kBlack));    // nothing black inside it
  EXPECT_EQ(At(200 + 39, 150 - 23), plat::kWhite);   // beyond the arc
  EXPECT_EQ(At(200 + 10, 150 + 10), plat::kWhite);   // below the first leg
  EXPECT_EQ(At(200 + 10, 150 - 30), plat::kWhite);   // past the second leg (72 degrees)
  // No outline along the legs: the fill runs up to them.
  EXPECT_EQ(At(200 + 20, 150 - 1), kYellow);
  // The red one at (100, 190): light red inside, red on its arc.
  EXPECT_EQ(At(100 - 18, 190 + 8), lightRed);
  EXPECT_TRUE(OnRay(100, 190, 202.5, 38.5, 41, plat::MakeColor(255, 0, 0)));
  // Erasing paints the background over it.
  a->EraseInOwner();
  EXPECT_EQ(At(200 + 17, 150 - 10), plat::kWhite);
  EXPECT_FALSE(OnRay(200, 150, 30, 0, 45, plat::kBlack));
}

TEST_F(AngleTest, UnfilledSectorShowsOnlyItsArc) {
  FillAngleSectors = false;
  TGAngle* a = AngleDeg(0, 60);
  a->MarkRadius = 1;
  Redraw("angle-unfilled.png");
  EXPECT_EQ(At(200 + 17, 150 - 10), plat::kWhite);
  EXPECT_TRUE(OnRay(200, 150, 30, 38.5, 41, plat::kBlack));
  EXPECT_EQ(At(200 + 20, 150 - 1), plat::kWhite);  // no radius drawn along the leg
  EXPECT_EQ(At(200 + 20, 150), plat::kWhite);
}

TEST_F(AngleTest, RightAngleSquarePixels) {
  TGAngle* a = AngleDeg(0, 90);
  a->MarkRadius = 1;
  TGAngle* sector = AngleDeg(0, 91, -3, -1);  // 91 degrees: a sector, no square
  sector->MarkRadius = 1;
  Redraw("angle-right.png");
  EXPECT_EQ(At(200 + 20, 150 - 20), kYellow);         // inside the square
  EXPECT_EQ(At(200 + 37, 150 - 37), kYellow);         // near its far corner, beyond the radius
  EXPECT_EQ(At(200 + 40, 150 - 20), plat::kBlack);    // outer side parallel to the second leg
  EXPECT_EQ(At(200 + 20, 150 - 40), plat::kBlack);    // outer side parallel to the first leg
  EXPECT_EQ(At(200 + 44, 150 - 44), plat::kWhite);
  // The 91 degree angle at (80, 190): its far corner region stays empty.
  EXPECT_EQ(At(80 + 20, 190 - 20), kYellow);
  EXPECT_EQ(At(80 + 37, 190 - 37), plat::kWhite);
}

// Within half a degree of 90 an angle counts as right (and draws the square).
TEST_F(AngleTest, RightWithinHalfADegree) {
  const struct {
    double deg;
    bool right;
  } cases[] = {{90, true}, {89.6, true}, {90.4, true}, {89.4, false}, {90.6, false}, {91, false}};
  for (const auto& k : cases) EXPECT_EQ(AngleDeg(10, 10 + k.deg)->IsRight(), k.right) << k.deg;
}

TEST_F(AngleTest, RightAngleDotPixels) {
  RightAngleDot = true;
  TGAngle* a = AngleDeg(0, 90);
  a->MarkRadius = 1;
  Redraw("angle-right-dot.png");
  EXPECT_EQ(At(200 + 16, 150 - 16), plat::kBlack);  // the dot at 0.4 (u1 + u3)
  EXPECT_EQ(At(200 + 16 + 2, 150 - 16), plat::kBlack);
  EXPECT_EQ(At(200 + 8, 150 - 25), kYellow);        // the quarter sector around it
  EXPECT_EQ(At(200 + 37, 150 - 37), plat::kWhite);  // a sector, not a square
  EXPECT_TRUE(OnRay(200, 150, 45, 38.5, 41, plat::kBlack));  // its arc
  // Picking follows the arc then.
  EXPECT_EQ(a->DistanceTo(0, 1.2), 1e300);
  EXPECT_NEAR(a->DistanceTo(Px(0, 45, 1.2), Py(0, 45, 1.2)), 0.2, 1e-12);
}

TEST_F(AngleTest, ZeroAngleDrawsNothing) {
  AngleDeg(30, 30);
  Redraw("angle-zero.png");
  int marked = 0;
  for (int y = 100; y < 200; ++y)
    for (int x = 150; x < 260; ++x) marked += At(x, y) != plat::kWhite;
  EXPECT_EQ(marked, 0);
}

}  // namespace
