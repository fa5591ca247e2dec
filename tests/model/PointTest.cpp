// Points: their marks on the canvas, picking, how they follow the mouse on and off their
// carriers and fixed segments, friends, saved states, term points and mapped points.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>
#include <numbers>

#include "base/GlobVars.h"
#include "model/RezCoord.h"
#include "model/RezLine.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "platform/ByteStream.h"
#include "platform/ComponentReader.h"
#include "support/ComponentStream.h"
#include "support/TestCarriers.h"
#include "support/TestKinds.h"

namespace {

// A segment or ray: the line through two points, limited to [0, 1] or [0, inf). A point
// dragged beyond an end of a segment goes to that end, and a stored parameter stays
// within the segment.
class TTestBoundedLine : public TGLongLine {
 public:
  TTestBoundedLine(TRezObjListe* owner, bool ray) : TGLongLine(owner), ray_(ray) {}
  // Segments and rays are kinds of their own (never twins of each other).
  const TRezClass& ClassType() const override {
    return TestClass(ray_ ? "TestRay" : "TestSegment", TGLongLine::StaticClass());
  }
  bool ContainsPoint(double x, double y) const override {
    double t = 0;
    return TGLongLine::ContainsPoint(x, y) && ParamAtPoint(x, y, t) && t >= -1e-12 && (ray_ || t <= 1 + 1e-12);
  }
  bool PlaceDragged(TFloatPoint target, double& x, double& y, double& t) const override {
    TFloatPoint f;
    if (!FootOfPerpendicular({X1, Y1}, {X2, Y2}, target, f)) return false;
    double u = 0;
    if (!ray_ && !ContainsPoint(f.x, f.y) && ParamOnSegment({X1, Y1}, {X2, Y2}, f, u)) {
      x = u >= 0.5 ? X2 : X1;
      y = u >= 0.5 ? Y2 : Y1;
      return true;
    }
    return TGLongLine::PlaceDragged(target, x, y, t);
  }
  bool DeriveParam(double x, double y, double& t) const override {
    if (!ParamAtPoint(x, y, t)) return false;
    if (!ray_) t = std::clamp(t, 0.0, 1.0);
    return true;
  }

 private:
  bool ray_;
};

// A segment of fixed length between its first two parents.
class TTestFixLine : public TTestObj {
 public:
  TTestFixLine(TRezObjListe* owner, double length) : TTestObj(owner), length_(length) {}
  bool GetFixedLength(const TRezObj*& a, const TRezObj*& b, double& length) const override {
    if (Parents.Count() < 2) return false;
    a = Parents.Get(0);
    b = Parents.Get(1);
    length = length_;
    return true;
  }

 private:
  double length_;
};

class PointTest : public ModelTest {
 protected:
  TGPoint* Free(double x, double y, const char* name = "P") {
    TOwned<TGPoint> p = TGPoint::CreateAtWorld(&list, x, y, true);
    p->Name = name;
    return static_cast<TGPoint*>(list.AddObject(std::move(p)));
  }
  TGPoint* Bound(TRezObj* carrier, double t) {
    TOwned<TGPoint> p = TGPoint::CreateAtWorld(&list, 0, 0, true);
    p->AddParent(carrier);
    p->SetParam(t);
    p->UpdateScreen();
    return static_cast<TGPoint*>(list.AddObject(std::move(p)));
  }
  template <class T>
  T* Add(T* obj) {
    obj->InitCreate(&list, true);
    return static_cast<T*>(list.AddObject(TOwned<T>(obj)));
  }
  // Drags `p` with the mouse at a world position, without the drag list.
  void DragTo(TGPoint* p, double x, double y) {
    TDragStep step;
    step.Dragged = p;
    step.X = x;
    step.Y = y;
    p->RecomputeInDrag(step);
  }
  int BlackAround(int x, int y, int r) const {
    int n = 0;
    for (int j = y - r; j <= y + r; ++j)
      for (int i = x - r; i <= x + r; ++i) n += c.canvas.Pixel(i, j) == plat::kBlack;
    return n;
  }

  TestConstruction c;
  TRezObjListe& list = c.list;
};

TEST_F(PointTest, EveryShapeDrawsItsMarkAndErasesIt) {
  struct Case {
    int shape;
    std::vector<std::pair<int, int>> black, white;
  };
  const Case cases[] = {
      {0, {{0, 0}, {-4, 0}, {4, 0}, {0, -4}, {0, 4}}, {{-5, 0}, {5, 0}, {0, 5}, {4, 4}, {-4, -4}}},
      {1, {{0, 0}, {-3, -3}, {3, 3}, {-3, 3}, {3, -3}}, {{-4, 0}, {4, 0}, {0, -4}, {0, 4}}},
      {2, {{-4, 0}, {4, 0}, {0, -4}, {0, 4}}, {{0, 0}, {1, 1}, {-7, 0}, {7, 0}}},
      {3, {{-3, 0}, {3, 0}, {0, -3}, {0, 3}}, {{0, 0}, {1, 1}, {-6, 0}, {6, 0}}},
      {4, {{0, 0}, {-4, 0}, {3, 0}, {0, -4}, {0, 3}}, {{2, 2}, {-2, -2}, {-6, 0}, {0, 6}}},
      {5, {{0, 0}, {-3, -3}, {3, 3}, {-3, 3}, {3, -3}}, {{0, -3}, {-3, 0}, {0, 3}, {3, 0}}},
      {6, {{-4, 0}, {4, 0}, {0, -4}, {0, 4}}, {{0, 0}, {-3, 0}, {5, 0}, {4, 4}}},
      {7, {{-3, 0}, {3, 0}, {0, -3}, {0, 3}, {-3, -3}, {3, 3}}, {{0, 0}, {-2, 0}, {4, 0}}},
      {8, {{0, 0}, {-4, 0}, {4, 0}, {0, -4}, {0, 4}}, {{1, 1}, {5, 0}, {0, 5}, {-1, -1}}},
      {9, {{0, 0}, {-4, -4}, {4, 4}, {-4, 4}, {4, -4}}, {{0, -4}, {-4, 0}, {5, 5}, {1, 0}}},
      {12, {}, {{0, 0}, {-4, 0}, {4, 4}}},
  };
  TGPoint* p = Free(-3.75, 2.5);  // the pixel (50, 50)
  ASSERT_EQ(p->GetScreenPos(), (plat::Point{50, 50}));
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << "shape " << k.shape);
    c.screen.Fill(plat::kWhite);
    p->ApplyStyle(0, k.shape, 0, 0);
    EXPECT_EQ(p->LineWidth, k.shape >= 2 && k.shape <= 5 ? 3 : 1);
    p->DrawInOwner();
    for (auto [dx, dy] : k.black) EXPECT_EQ(c.canvas.Pixel(50 + dx, 50 + dy), plat::kBlack) << dx << "," << dy;
    for (auto [dx, dy] : k.white) EXPECT_EQ(c.canvas.Pixel(50 + dx, 50 + dy), plat::kWhite) << dx << "," << dy;
    if (k.shape == 12) {
      EXPECT_EQ(BlackAround(50, 50, 10), 0);
    }
    p->EraseInOwner();
    EXPECT_EQ(BlackAround(50, 50, 10), 0) << "not erased";
  }
}

TEST_F(PointTest, APointInTheBackgroundColourIsNeitherDrawnNorErased) {
  TGPoint* p = Free(-3.75, 2.5);
  p->SetColor(plat::kWhite);
  c.canvas.SetPixel(50, 50, 0x0000FF);
  p->DrawInOwner();
  EXPECT_EQ(c.canvas.Pixel(50, 50), 0x0000FFu);
  p->EraseInOwner();
  EXPECT_EQ(c.canvas.Pixel(50, 50), 0x0000FFu);
  p->SetColor(plat::kBlack);
  EXPECT_EQ(c.canvas.Pixel(50, 50), plat::kBlack);  // drawn on the colour change
}

TEST_F(PointTest, PickingDistanceIsTheWorldDistance) {
  TGPoint* p = Free(1, 2);
  EXPECT_DOUBLE_EQ(p->DistanceTo(4, 6), 5);
  EXPECT_DOUBLE_EQ(p->LastDistance, 5);
  EXPECT_DOUBLE_EQ(p->DistanceTo(1, 2), 0);
  EXPECT_DOUBLE_EQ(p->DistanceTo(1, -1), 3);
}

TEST_F(PointTest, AFreePointDraggedOnItsGridLandsOnTheNearestStep) {
  TGPoint* p = Free(0, 0);
  p->Quant = 0.5;
  list.StartDrag(p);
  list.DragTo(252, 158, false);  // the world point (1.3, -0.2)
  EXPECT_DOUBLE_EQ(p->X, 1.5);
  EXPECT_DOUBLE_EQ(p->Y, 0);
  EXPECT_DOUBLE_EQ(p->LastDX, 1.5);
  p->Quant = 0;
  list.DragTo(252, 158, false);
  EXPECT_DOUBLE_EQ(p->X, 1.3);
}

TEST_F(PointTest, BoundPointsFollowTheMouseAlongTheirCarrier) {
  TGPoint* a = Free(0, 0, "A");
  TGPoint* b = Free(4, 0, "B");
  auto* segment = Add(new TTestBoundedLine(&list, false));
  auto* ray = Add(new TTestBoundedLine(&list, true));
  TGLongLine* line = static_cast<TGLongLine*>(list.AddObject(TGLongLine::Create(&list, a, b, true)));
  for (TGLongLine* l : {static_cast<TGLongLine*>(segment), static_cast<TGLongLine*>(ray)}) {
    l->AddParent(a);
    l->AddParent(b);
    l->Recompute();
  }
  struct Case {
    TGLongLine* carrier;
    double mx, my;  // the mouse
    double x, y;    // where the point lands
  };
  const Case cases[] = {
      {line, 1, 3, 1, 0},     {line, -7, -1, -7, 0}, {segment, 3, 2, 3, 0},
      {segment, 9, 1, 4, 0},  // beyond the end: on that end
      {segment, -2, 1, 0, 0}, {ray, 9, 1, 9, 0},
      {ray, -2, 1, 2, 0},  // beyond the start of a ray: it stays
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.carrier->ClassName() << " mouse " << k.mx << ", " << k.my);
    TGPoint* p = Bound(k.carrier, 0.5);
    ASSERT_DOUBLE_EQ(p->X, 2);
    DragTo(p, k.mx, k.my);
    EXPECT_TRUE(p->IsValid());
    EXPECT_DOUBLE_EQ(p->X, k.x);
    EXPECT_DOUBLE_EQ(p->Y, k.y);
    EXPECT_DOUBLE_EQ(p->Param, k.x / 4);  // the parameter follows the new place
    // Not dragged, it keeps that parameter when the carrier moves.
    b->X = 8;
    for (TRezObj* o : {static_cast<TRezObj*>(line), static_cast<TRezObj*>(segment), static_cast<TRezObj*>(ray)})
      o->Recompute();
    p->Recompute();
    EXPECT_DOUBLE_EQ(p->X, 2 * k.x);
    b->X = 4;
    for (TRezObj* o : {static_cast<TRezObj*>(line), static_cast<TRezObj*>(segment), static_cast<TRezObj*>(ray)})
      o->Recompute();
    list.FreeObject(p);
  }
}

TEST_F(PointTest, APointOnACircleKeepsItsPlaceWhenDraggedOntoTheCentre) {
  auto* circle = Add(new TTestCircle(&list, 1, 1, 2));
  TGPoint* p = Bound(circle, 0.25);
  EXPECT_NEAR(p->X, 1, 1e-12);
  EXPECT_NEAR(p->Y, 3, 1e-12);
  DragTo(p, 5, 1);
  EXPECT_NEAR(p->X, 3, 1e-12);
  EXPECT_NEAR(p->Y, 1, 1e-12);
  EXPECT_NEAR(p->Param, 0, 1e-12);
  DragTo(p, 1, 1);  // exactly the centre: no direction
  EXPECT_TRUE(p->IsValid());
  EXPECT_NEAR(p->X, 3, 1e-12);
  EXPECT_NEAR(p->Y, 1, 1e-12);
}

TEST_F(PointTest, OfTwoCarriersOfOneClassTheLaterParentPlacesThePoint) {
  // A line-like parent goes first, so the carrier added last stands first; recomputing
  // and setting the parameter follow the other one, the last line-like parent.
  TGLongLine* horizontal = static_cast<TGLongLine*>(list.AddObject(TGLongLine::Create(&list, Free(0, 0), Free(4, 0), true)));
  TGLongLine* vertical = static_cast<TGLongLine*>(list.AddObject(TGLongLine::Create(&list, Free(0, 0), Free(0, 4), true)));
  TGPoint* p = Bound(horizontal, 0.5);
  p->AddParent(vertical);
  ASSERT_EQ(p->Parents[0], vertical);
  ASSERT_EQ(p->Parents[1], horizontal);
  p->Recompute();
  EXPECT_DOUBLE_EQ(p->X, 2);
  EXPECT_DOUBLE_EQ(p->Y, 0);
  ASSERT_TRUE(p->SetParam(0.25));
  EXPECT_DOUBLE_EQ(p->X, 1);
  EXPECT_DOUBLE_EQ(p->Y, 0);
  TGParentObj* carrier = nullptr;
  ASSERT_TRUE(p->GetCarrier(carrier));
  EXPECT_EQ(carrier, vertical);  // the carrier the commands see is parent 0
}

TEST_F(PointTest, ACoupledPointKeepsItsDistanceAndAnUncoupledFriendIsIgnored) {
  TGPoint* p1 = Free(0, 0, "P1");
  TGPoint* q = Free(1, 0, "Q");
  TGPoint* r = Free(5, 5, "R");
  TTestFixLine* fix = Add(new TTestFixLine(&list, 3));
  fix->AddParent(p1);
  fix->AddParent(q);
  q->AddFriend(p1);
  q->AddParent(p1);  // as during a drag of P1
  DragTo(q, 10, 0);
  EXPECT_DOUBLE_EQ(q->X, 3);
  EXPECT_DOUBLE_EQ(q->Y, 0);
  DragTo(q, 0, -6);
  EXPECT_DOUBLE_EQ(q->X, 0);
  EXPECT_DOUBLE_EQ(q->Y, -3);

  // A friend without a fixed segment gives no circle to keep to (its length would be
  // negative): the point behaves as a free point.
  r->AddFriend(p1);
  r->AddParent(p1);
  r->Recompute();
  EXPECT_TRUE(r->IsValid());
  EXPECT_DOUBLE_EQ(r->X, 5);
  DragTo(r, 7, 1);
  EXPECT_TRUE(r->IsValid());
  EXPECT_DOUBLE_EQ(r->X, 7);
  EXPECT_DOUBLE_EQ(r->Y, 1);
}

TEST_F(PointTest, OfTwoSolutionsTheCurrentStaysUnlessTheOtherIsStrictlyNearer) {
  TGPoint* a = Free(-5, 0, "A");
  TGPoint* b = Free(5, 0, "B");
  TGPoint* p1 = Free(0, 0, "P1");
  TGLongLine* line = static_cast<TGLongLine*>(list.AddObject(TGLongLine::Create(&list, a, b, true)));
  TGPoint* q = Free(0, 3, "Q");
  TTestFixLine* fix = Add(new TTestFixLine(&list, 3));
  fix->AddParent(p1);
  fix->AddParent(q);
  q->AddParent(line);
  q->AddParent(p1);
  ASSERT_EQ(q->Parents[0], line);
  q->Recompute();  // both solutions (-3, 0) and (3, 0) equally far: the current one
  EXPECT_DOUBLE_EQ(q->X, -3);
  EXPECT_FALSE(q->IsReversed());
  q->X = 2.9;
  q->Y = 0.1;
  q->Recompute();
  EXPECT_DOUBLE_EQ(q->X, 3);
  EXPECT_TRUE(q->IsReversed());
  q->Recompute();
  EXPECT_DOUBLE_EQ(q->X, 3);
}

TEST_F(PointTest, TheParameterIsDerivedOnlyFromALineCarrier) {
  TGPoint* a = Free(0, 0, "A");
  TGPoint* b = Free(4, 0, "B");
  TGLongLine* line = static_cast<TGLongLine*>(list.AddObject(TGLongLine::Create(&list, a, b, true)));
  TGPoint* onLine = Bound(line, 0);
  onLine->X = 3;
  onLine->AfterLoad(true);
  EXPECT_TRUE(onLine->Flags & gfDeriveParam);
  onLine->Recompute();
  EXPECT_DOUBLE_EQ(onLine->Param, 0.75);
  EXPECT_DOUBLE_EQ(onLine->X, 3);
  EXPECT_FALSE(onLine->Flags & gfDeriveParam);

  // Parent 0 not a line (a damaged file): no bit, and a bit set anyway is dropped.
  TTestObj* other = c.Add();
  TGPoint* odd = Free(1, 1);
  odd->AddParent(other);
  odd->Param = 0.125;
  odd->AfterLoad(true);
  EXPECT_FALSE(odd->Flags & gfDeriveParam);
  odd->Flags |= gfDeriveParam;
  odd->Recompute();
  EXPECT_FALSE(odd->Flags & gfDeriveParam);
  EXPECT_EQ(odd->Param, 0.125);
}

TEST_F(PointTest, FriendshipIsMutualAndLeavesNoReferenceBehind) {
  TGPoint* a = Free(0, 0, "A");
  TGPoint* b = Free(1, 0, "B");
  a->AddFriend(b);
  EXPECT_TRUE(b->IsFriendOf(a));
  b->AddParent(a);
  EXPECT_TRUE(b->HasFriendAsParent());
  b->DropFriendParents();
  EXPECT_TRUE(b->Parents.IsEmpty());
  EXPECT_TRUE(a->Children.IsEmpty());
  b->AddParent(a);
  a->RemoveFriend(b);
  EXPECT_FALSE(a->IsFriendOf(b));
  EXPECT_FALSE(b->IsFriendOf(a));
  EXPECT_TRUE(b->Parents.IsEmpty());
  a->AddFriend(b);
  list.FreeObject(a);
  EXPECT_TRUE(b->Friends.IsEmpty());
}

TEST_F(PointTest, PushAndPopRestoreFriendParentsAndTheState) {
  TGPoint* a = Free(0, 0, "A");
  TGPoint* b = Free(4, 0, "B");
  TGLongLine* line = static_cast<TGLongLine*>(list.AddObject(TGLongLine::Create(&list, a, b, true)));
  TGPoint* f = Free(2, 2, "F");
  TGPoint* p = Bound(line, 0.25);
  p->AddFriend(f);
  p->AddParent(f);
  const std::int32_t flags = p->Flags;
  p->PushState();
  EXPECT_FALSE(p->Parents.Contains(f));
  EXPECT_FALSE(f->Children.Contains(p));
  p->SetParam(0.75);
  p->Flags &= ~gfValid;
  p->PopState();
  EXPECT_EQ(p->Param, 0.25);
  EXPECT_DOUBLE_EQ(p->X, 1);
  EXPECT_EQ(p->Flags, flags);
  EXPECT_EQ(p->Parents[0], line);
  EXPECT_TRUE(p->Parents.Contains(f));
  EXPECT_TRUE(f->Children.Contains(p));
  EXPECT_TRUE(p->StateStack.IsEmpty());

  // From the top: flags, the last move (dy, dx), the parameter, the parent count; then
  // the base items.
  p->LastDX = 0.5;
  p->PushState();
  const std::vector<std::size_t> layout = {4, 8, 8, 8, 4, 4, 4, 8, 8, 4};
  EXPECT_EQ(StateBlockSizes(p->StateStack), layout);
  TDataStack copy = p->StateStack;
  std::int32_t topFlags = 0, count = -1;
  double dy = 1, dx = 0, param = 0;
  ASSERT_TRUE(copy.PopValue(topFlags));
  ASSERT_TRUE(copy.PopValue(dy));
  ASSERT_TRUE(copy.PopValue(dx));
  ASSERT_TRUE(copy.PopValue(param));
  ASSERT_TRUE(copy.PopValue(count));
  EXPECT_EQ(topFlags, p->Flags);
  EXPECT_EQ(dy, p->LastDY);
  EXPECT_EQ(dx, 0.5);
  EXPECT_EQ(param, 0.25);
  EXPECT_EQ(count, 1);  // the friend parent is dropped while the state is pushed
  p->PopState();

  TPointParams saved;
  SavePoint(saved, *p);
  p->X = 9;
  p->LastDX = 5;
  RestorePoint(saved, *p);
  EXPECT_DOUBLE_EQ(p->X, 1);
  EXPECT_EQ(p->LastDX, saved.DX);
}

TEST_F(PointTest, TermPointsEvaluateTheirTermsAndAreTwinsByThem) {
  list.CreateCoordSystem(200, 150, true, 1, {0, 0, 400, 300});
  TGPoint* a = Free(1, 2, "A");
  auto add = [&](const char* x, const char* y) {
    return static_cast<TGXPoint*>(list.AddObject(TGXPoint::Create(&list, x, y, true)));
  };
  TGXPoint* p = add("x(A)+1", "y(A)*sin(30)");
  EXPECT_TRUE(p->IsValid());
  EXPECT_DOUBLE_EQ(p->X, 2);
  EXPECT_DOUBLE_EQ(p->Y, 1);
  EXPECT_EQ(p->Parents[0], list.Get(0));
  EXPECT_TRUE(p->Parents.Contains(a));
  EXPECT_EQ(p->Shape, DependentPointShape);
  EXPECT_TRUE(p->MatchesDefinition(" x(A) + 1 |y(A)*sin(30)"));
  EXPECT_FALSE(p->MatchesDefinition("x(A)+2|y(A)*sin(30)"));
  EXPECT_FALSE(p->MatchesDefinition("x(A)+1"));
  // The y term sees the value of the x term as its variable.
  TGXPoint* q = add("3", "x*x-1");
  EXPECT_DOUBLE_EQ(q->Y, 8);
  EXPECT_EQ(q->Shape, DependentPointShape);
  EXPECT_EQ(add("-2", "3")->Shape, FixedPointShape);
  std::string text;
  q->GetValueText(text);
  EXPECT_EQ(text, " (3 | 8) ");
  // An equal definition gives the existing point back.
  int result = -1;
  TRezObj* twin = list.AddObject(TGXPoint::Create(&list, "x(A) + 1", "y(A)*sin(30)", true), result);
  EXPECT_EQ(twin, p);
  EXPECT_EQ(result, kAddTwinKept);
  // Undefined while the term is.
  TGXPoint* r = add("x(A)", "ln(y(A)-3)");
  EXPECT_FALSE(r->IsValid());
  a->Y = 4;
  r->Recompute();
  EXPECT_TRUE(r->IsValid());
  EXPECT_DOUBLE_EQ(r->Y, 0);
  r->SetDefinitionText("x(A)", "y(A)");
  EXPECT_DOUBLE_EQ(r->Y, 4);
  TGParentObj* carrier = nullptr;
  EXPECT_FALSE(r->GetCarrier(carrier));
}

bool ReflectInXAxis(double x, double y, double& mx, double& my) {
  mx = x;
  my = -y;
  return true;
}

TEST_F(PointTest, AMappedPointNeedsATransformationAsItsSecondParent) {
  TGPoint* a = Free(1, 2, "A");
  TTestObj* foreign = c.Add();
  auto* map = Add(new TTestMap(&list));
  TGMappedPoint* viaForeign = static_cast<TGMappedPoint*>(list.AddObject(TGMappedPoint::Create(&list, a, foreign, true)));
  EXPECT_FALSE(viaForeign->IsValid());
  TGMappedPoint* image = static_cast<TGMappedPoint*>(list.AddObject(TGMappedPoint::Create(&list, a, map, true)));
  EXPECT_FALSE(image->IsValid());  // the map cannot map points yet
  map->point = ReflectInXAxis;
  image->Recompute();
  ASSERT_TRUE(image->IsValid());
  EXPECT_DOUBLE_EQ(image->X, 1);
  EXPECT_DOUBLE_EQ(image->Y, -2);
  map->SetValid(false);
  image->Recompute();
  EXPECT_FALSE(image->IsValid());
  // Twins: the same point under the same transformation.
  TOwned<TGMappedPoint> again = TGMappedPoint::Create(&list, a, map, false);
  EXPECT_TRUE(again->IsSameAs(*image));
  EXPECT_FALSE(again->IsSameAs(*viaForeign));
  TOwned<TGPoint> plain = TGPoint::CreateAtWorld(&list, 1, 2, false);
  EXPECT_FALSE(plain->IsSameAs(*a));  // two free points are never twins
}

TEST_F(PointTest, AFreePointTakesTheIdNameAndChildrenOfTheObjectItReplaces) {
  list.CreateCoordSystem(200, 150, true, 1, {0, 0, 400, 300});
  TOwned<TGCoordPt> fixed(new TGCoordPt(&list));
  fixed->InitCreate(&list, true);
  fixed->InitPoint(0, 0, false);
  fixed->X = 2;
  fixed->Y = 1;
  fixed->Name = "K";
  fixed->Flags |= gfVisible;
  fixed->AddParent(list.Get(4));
  TRezObj* k = list.AddObject(std::move(fixed));
  TGPoint* b = Free(-1, -1, "B");
  TGLongLine* line = static_cast<TGLongLine*>(list.AddObject(TGLongLine::Create(&list, k, b, true)));
  const std::int32_t id = k->Id;
  const int index = list.IndexOf(k);

  TRezObj* made = list.MakeFreePoint(k);
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->IsClass(TGPoint::StaticClass()));
  EXPECT_EQ(list.IndexOf(made), index);
  EXPECT_EQ(made->Id, id);
  EXPECT_EQ(list.FindById(id), made);
  EXPECT_EQ(made->Name, "K");
  EXPECT_DOUBLE_EQ(made->X, 2);
  EXPECT_TRUE(made->Parents.IsEmpty());
  EXPECT_EQ(line->Parents[0], made);
  EXPECT_TRUE(made->Children.Contains(line));
  EXPECT_EQ(list.Drag().Dragged(), made);
  EXPECT_EQ(list.Drag().List().First(), made);
  EXPECT_TRUE(list.Drag().List().Contains(line));
  for (int i = 0; i < list.Count(); ++i) EXPECT_FALSE(list[i]->IsClass(TGCoordPt::StaticClass()));
}

TEST_F(PointTest, TheContextMenuFollowsTheBinding) {
  auto tags = [](TRezObj& o) {
    TPopupMenu menu;
    o.BuildContextMenu(menu);
    std::vector<int> out;
    for (const TMenuItem& item : menu.Items) out.push_back(item.Tag);
    return out;
  };
  TGPoint* a = Free(0, 0, "A");
  TGPoint* b = Free(4, 0, "B");
  TGLongLine* line = static_cast<TGLongLine*>(list.AddObject(TGLongLine::Create(&list, a, b, true)));
  EXPECT_EQ(tags(*a), (std::vector<int>{112, 113, 0, 61, 62, 0, 152, 242, 239, 0, 97}));
  TGPoint* p = Bound(line, 0.5);
  EXPECT_EQ(tags(*p), (std::vector<int>{112, 113, 0, 61, 62, 0, 153}));
  a->AddFriend(b);
  EXPECT_EQ(tags(*a), (std::vector<int>{112, 113, 0, 61, 62, 0, 152, 242, 0, 97}));
  EXPECT_TRUE(a->AcceptsInput(TInputType::Draggable));
  EXPECT_TRUE(a->AcceptsInput(TInputType::FreeOrCoordinatePoint));
  EXPECT_FALSE(p->AcceptsInput(TInputType::FreeOrCoordinatePoint));
  EXPECT_TRUE(p->AcceptsInput(TInputType::PointWithParents));
  EXPECT_FALSE(p->AcceptsInput(TInputType::PointOnCurve));  // a straight carrier is not curved
}

TEST_F(PointTest, PointsOfOlderFilesTakeTheirOptionalValues) {
  TStreamWriter s;
  s.Point(3, 1.5, -2);
  s.Str("Quant");
  s.Ext(0.25);
  s.Str("AniStep");
  s.Ext(0.01);
  s.Ext(0.75);  // the parameter
  s.List({4});
  s.Point(4, 2, 2);  // without the named values
  s.Ext(0.5);
  s.List({3});
  s.Point(5, 0, 0);  // a name without its number: the reader goes back
  s.Str("Quant");
  s.Str("oops");
  const std::string data = s.w.Take();
  plat::ByteReader bytes(data);
  plat::ComponentReader reader(bytes);
  TOwned<TGPoint> a(new TGPoint(&list)), b(new TGPoint(&list));
  a->CreateFromReader(reader, &list);
  b->CreateFromReader(reader, &list);
  EXPECT_EQ(a->Id, 3);
  EXPECT_DOUBLE_EQ(a->X, 1.5);
  EXPECT_DOUBLE_EQ(a->Quant, 0.25);
  EXPECT_DOUBLE_EQ(a->AniStep, 0.01);
  EXPECT_DOUBLE_EQ(a->Param, 0.75);
  EXPECT_EQ(a->Friends.ToIdText(), "4");
  EXPECT_EQ(b->Quant, 0);
  EXPECT_EQ(b->AniStep, 0);
  EXPECT_DOUBLE_EQ(b->Param, 0.5);
  TOwned<TGPoint> c(new TGPoint(&list));
  EXPECT_THROW(c->CreateFromReader(reader, &list), plat::StreamError);  // no float where the parameter is
  EXPECT_EQ(c->Quant, 0);
}

}  // namespace
