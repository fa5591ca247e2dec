// Straight lines: the line through two points, its drawing, picking, carrier parameters,
// half planes, labels and equation text; free base lines, mapped lines and the lines of
// older files.
#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <memory>

#include "base/GlobVars.h"
#include "model/terms/BoolBaum.h"
#include "model/RezBaseLines.h"
#include "model/RezLine.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "numerics/Random.h"
#include "support/TestKinds.h"

namespace {

// A text that keeps its place relative to an object by two offsets.
class TTestLabel : public TTestObj {
 public:
  using TTestObj::TTestObj;
  bool GetAttachOffsets(double& x, double& y) const override {
    x = dx;
    y = dy;
    return true;
  }
  void SetAttachOffsets(double x, double y) override {
    dx = x;
    dy = y;
  }
  double dx = 0, dy = 0;
};

// The mappings a test transformation is given.
bool ReflectPointInXAxis(double x, double y, double& mx, double& my) {
  mx = x;
  my = -y;
  return true;
}
bool ReflectLineInXAxis(const TVector3& line, TVector3& image) {
  image = TVector3(0, line.X, -line.Y, line.Z);
  return true;
}
bool MapLineToCircle(const TVector3&, TVector3& image) {
  image = TVector3(1, 0, 0, 2);
  return true;
}

class LineTest : public ModelTest {
 protected:
  TGPoint* Free(double x, double y) { return static_cast<TGPoint*>(list.AddObject(TGPoint::CreateAtWorld(&list, x, y, true))); }
  TGLongLine* Line(TRezObj* a, TRezObj* b) {
    return static_cast<TGLongLine*>(list.AddObject(TGLongLine::Create(&list, a, b, true)));
  }
  TGLongLine* Line(double x1, double y1, double x2, double y2) { return Line(Free(x1, y1), Free(x2, y2)); }
  template <class T>
  T* Add(T* obj) {
    obj->InitCreate(&list, true);
    return static_cast<T*>(list.AddObject(TOwned<T>(obj)));
  }
  int BlackInRow(int y) const {
    int n = 0;
    for (int x = 0; x < 400; ++x) n += c.canvas.Pixel(x, y) == plat::kBlack;
    return n;
  }

  TestConstruction c;  // 400 x 300 pixels, 40 pixels per unit, origin at (200, 150)
  TRezObjListe& list = c.list;
};

TEST_F(LineTest, EquationTexts) {
  struct Case {
    double x1, y1, x2, y2;
    int form;
    const char* text;
  };
  const Case cases[] = {
      {0, 1, 2, 5, 0, "{ y = 2 x + 1 }"},   {0, 1, 2, 5, 1, "{ -4 x + 2 y = 2 }"},
      {1, 0, 1, 3, 0, "{ x = 1 }"},         {0, 2, 3, 2, 0, "{ y = 2 }"},
      {0, 0, 1, 2, 0, "{ y = 2 x }"},       {0, -1, 1, 1, 0, "{ y = 2 x - 1 }"},
      {0, -2, 4, -2, 0, "{ y = -2 }"},      {0, 0, 2, -1, 0, "{ y = -0.5 x }"},
      {1, 1, 3, 2, 1, "{ -1 x + 2 y = 1 }"}, {0, 3, 3, 0, 1, "{ 3 x + 3 y = 9 }"},
  };
  for (const Case& k : cases) {
    LineEquationForm = k.form;
    std::string text;
    Line(k.x1, k.y1, k.x2, k.y2)->GetValueText(text);
    EXPECT_EQ(text, k.text) << k.x1 << "," << k.y1 << " " << k.x2 << "," << k.y2 << " form " << k.form;
  }
}

TEST_F(LineTest, TheLineThroughTwoPointsIsValidOnlyWithTwoDistinctValidPoints) {
  TGPoint* a = Free(1, 1);
  TGPoint* b = Free(4, 5);
  TGLongLine* g = Line(a, b);
  ASSERT_TRUE(g->IsValid());
  const TVector3& e = g->LineEquation;
  EXPECT_NEAR(e.X * e.X + e.Y * e.Y, 1, 1e-15);
  EXPECT_TRUE(g->ContainsPoint(1, 1));
  EXPECT_TRUE(g->ContainsPoint(7, 9));
  EXPECT_FALSE(g->ContainsPoint(1, 1.001));
  EXPECT_TRUE(g->AllParentsFree(nullptr));
  b->X = 1;
  b->Y = 1;
  g->Recompute();
  EXPECT_FALSE(g->IsValid());
  EXPECT_FALSE(g->IsShown());
  b->X = 2;
  g->Recompute();
  EXPECT_TRUE(g->IsValid());
  b->SetValid(false);
  g->Recompute();
  EXPECT_FALSE(g->IsValid());
  // A parent of the wrong kind (a damaged file) gives no line.
  TTestObj* other = c.Add();
  TOwned<TGLongLine> odd = TGLongLine::Create(&list, a, other, false);
  EXPECT_FALSE(odd->IsValid());
}

TEST_F(LineTest, AnUnboundedLineIsDrawnAcrossTheViewOrNotAtAll) {
  struct Case {
    double x1, y1, x2, y2;
    int row;      // the pixel row the line must cover from edge to edge, -1 none
    bool shown;
  };
  const Case cases[] = {
      {-1, 0, 1, 0, 150, true},
      {20, 1, 21, 1, 110, true},    // both points far outside: through the foot of the centre
      {-3, -2, -30, -2, 230, true},
      {20, 20, 21, 20, -1, false},  // the line misses the view
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.x1 << "," << k.y1 << " " << k.x2 << "," << k.y2);
    TGLongLine* g = Line(k.x1, k.y1, k.x2, k.y2);
    c.screen.Fill(plat::kWhite);  // only the line from here
    EXPECT_TRUE(g->IsValid());
    EXPECT_EQ(g->IsShown(), k.shown);
    g->DrawInOwner();
    if (k.row >= 0) {
      // Edge to edge (the clipped end pixel at the border may be left out).
      EXPECT_GE(BlackInRow(k.row), 399);
      g->EraseInOwner();
      EXPECT_EQ(BlackInRow(k.row), 0);
    }
    list.FreeObject(g);
  }
  TGLongLine* dashed = Line(-1, 0, 1, 0);
  c.screen.Fill(plat::kWhite);
  dashed->PenStyle = 1;
  dashed->DrawInOwner();
  const int n = BlackInRow(150);
  EXPECT_GT(n, 100);
  EXPECT_LT(n, 350);
}

TEST_F(LineTest, PickingAndCarrierParameters) {
  TGLongLine* g = Line(0, 0, 4, 0);
  EXPECT_DOUBLE_EQ(g->DistanceTo(1, 3), 3);
  EXPECT_DOUBLE_EQ(g->LastDistance, 3);
  EXPECT_DOUBLE_EQ(g->DistanceTo(-7, -2), 2);
  double t = 0, x = 0, y = 0;
  ASSERT_TRUE(g->ParamAtPoint(3, 5, t));
  EXPECT_DOUBLE_EQ(t, 0.75);
  ASSERT_TRUE(g->PointAtParam(-0.5, x, y));
  EXPECT_DOUBLE_EQ(x, -2);
  list.SetLoading(true);
  EXPECT_FALSE(g->PointAtParam(0.5, x, y));  // bound points keep their stored places
  list.SetLoading(false);
  RandSeed(3);
  double largest = 0;
  for (int i = 0; i < 200; ++i) largest = std::max(largest, std::fabs(g->RandomParam()));
  EXPECT_GT(largest, 1);  // the whole line can be reached
  TVector3List samples;
  g->ResetOLCPList(samples);
  ASSERT_EQ(samples.Count(), 52);
  EXPECT_NEAR(samples.First().Z, -6.25 / 4, 1e-12);  // where the line leaves the view circle
  EXPECT_NEAR(samples.Last().Z, 6.25 / 4, 1e-12);
}

TEST_F(LineTest, TheRegionIsTheHalfOfTheWindowTheOrientationChooses) {
  TGLongLine* g = Line(-1, 0, 1, 0);
  auto upper = g->GetRegion(true);
  auto lower = g->GetRegion(false);
  ASSERT_TRUE(upper && lower);
  EXPECT_TRUE(upper->Contains(200, 100));
  EXPECT_FALSE(upper->Contains(200, 200));
  EXPECT_TRUE(lower->Contains(200, 200));
  EXPECT_FALSE(lower->Contains(200, 100));
  TGLongLine* outside = Line(-1, 20, 1, 20);  // above the whole window
  EXPECT_EQ(outside->GetRegion(true), nullptr);
  EXPECT_NE(outside->GetRegion(false), nullptr);
}

TEST_F(LineTest, ALabelKeepsItsPlaceRelativeToTheLine) {
  TGPoint* a = Free(0, 0);
  TGPoint* b = Free(2, 0);
  TGLongLine* g = Line(a, b);
  TTestLabel* label = Add(new TTestLabel(&list));
  label->X = 1;
  label->Y = 1;
  g->StoreAttachedOffset(*label);
  EXPECT_DOUBLE_EQ(label->dx, -1);  // across the line
  EXPECT_DOUBLE_EQ(label->dy, 1);   // along it from the first point
  a->Y = b->Y = 1;
  g->Recompute();
  g->PlaceAttached(*label);
  EXPECT_DOUBLE_EQ(label->X, 1);
  EXPECT_DOUBLE_EQ(label->Y, 2);
  b->X = 0;
  b->Y = 3;  // the line turns upwards: the label turns with it, to its left
  g->Recompute();
  g->PlaceAttached(*label);
  EXPECT_DOUBLE_EQ(label->X, -1);
  EXPECT_DOUBLE_EQ(label->Y, 2);
  EXPECT_EQ(g->GetLabelAnchor(5, 5), list.WorldToScreen(0, 5));  // the foot on the line
  b->Y = 1;
  g->Recompute();
  g->PlaceAttached(*label);
  EXPECT_FALSE(label->IsValid());
}

TEST_F(LineTest, SoftDeletingALineReleasesItsPointsOnBothSides) {
  TGLongLine* g = Line(0, 0, 4, 0);
  TOwned<TGPoint> p = TGPoint::CreateAtWorld(&list, 0, 0, true);
  p->AddParent(g);
  TGPoint* bound = static_cast<TGPoint*>(list.AddObject(std::move(p)));
  ASSERT_TRUE(g->Children.Contains(bound));
  g->SoftDelete();
  EXPECT_TRUE(bound->Parents.IsEmpty());
  EXPECT_FALSE(g->Children.Contains(bound));
  EXPECT_EQ(g->Name.front(), '_');
}

TEST_F(LineTest, AFreeBaseLineMovesParallelAndCarriesItsPoints) {
  // Pixels of (0, 0) and (3, 1).
  TGBaseLine* g = static_cast<TGBaseLine*>(list.AddObject(TGBaseLine::Create(&list, 200, 150, 320, 110, true)));
  EXPECT_DOUBLE_EQ(g->DirX, 3);
  EXPECT_DOUBLE_EQ(g->DirY, 1);
  EXPECT_FALSE(g->AllParentsFree(nullptr));
  EXPECT_TRUE(g->AcceptsInput(TInputType::Draggable));
  TOwned<TGPoint> made = TGPoint::CreateAtWorld(&list, 0, 0, true);
  made->AddParent(g);
  ASSERT_TRUE(made->SetParam(2));
  TGPoint* p = static_cast<TGPoint*>(list.AddObject(std::move(made)));
  EXPECT_NEAR(std::hypot(p->X, p->Y), 2, 1e-12);  // the foot of the origin is the origin here
  TDragStep step;
  step.Dragged = g;
  step.X = 1;
  step.Y = -2;
  g->RecomputeInDrag(step);
  EXPECT_DOUBLE_EQ(g->X1, 1);
  EXPECT_DOUBLE_EQ(g->Y1, -2);
  EXPECT_DOUBLE_EQ(g->X2, 4);
  EXPECT_DOUBLE_EQ(g->Y2, -1);
  p->Recompute();
  TFloatPoint foot;
  ASSERT_TRUE(FootOfPerpendicular({1, -2}, {4, -1}, {0, 0}, foot));
  EXPECT_NEAR(std::hypot(p->X - foot.x, p->Y - foot.y), 2, 1e-12);
  EXPECT_TRUE(g->ContainsPoint(p->X, p->Y));
  g->SetValid(false);  // a free base line is always valid
  EXPECT_TRUE(g->IsValid());
}

TEST_F(LineTest, AMappedLineIsTheImageUnderItsTransformation) {
  TGLongLine* source = Line(-1, 1, 3, 1);
  auto* map = Add(new TTestMap(&list));
  TGMappedLine* image = static_cast<TGMappedLine*>(list.AddObject(TGMappedLine::Create(&list, source, map, true)));
  EXPECT_FALSE(image->IsValid());  // the map cannot map lines yet
  map->line = ReflectLineInXAxis;
  image->Recompute();
  ASSERT_TRUE(image->IsValid());
  EXPECT_TRUE(image->ContainsPoint(7, -1));
  EXPECT_NEAR(image->X1, 0, 1e-15);
  EXPECT_DOUBLE_EQ(image->Y1, -1);
  image->SetValid(false);  // unlike the free base line it can be undefined
  EXPECT_FALSE(image->IsValid());
  // An image that is a circle is no line.
  map->line = MapLineToCircle;
  image->Recompute();
  EXPECT_FALSE(image->IsValid());
  map->line = ReflectLineInXAxis;
  image->Recompute();

  int result = -1;
  EXPECT_EQ(list.AddObject(TGMappedLine::Create(&list, source, map, true), result), image);
  EXPECT_EQ(result, kAddTwinKept);
  // The images of the source's defining points: made once, then found again.
  map->point = ReflectPointInXAxis;
  TRezObj* first = image->GetDefiningObject(1);
  ASSERT_NE(first, nullptr);
  EXPECT_TRUE(first->IsClass(TGMappedPoint::StaticClass()));
  EXPECT_DOUBLE_EQ(first->X, 3);
  EXPECT_DOUBLE_EQ(first->Y, -1);
  EXPECT_EQ(image->GetDefiningObject(1), first);
  EXPECT_EQ(image->GetDefiningObject(2), nullptr);
  // A source without defining points (a free base line) has no images of them.
  TGBaseLine* free = static_cast<TGBaseLine*>(list.AddObject(TGBaseLine::Create(&list, 0, 0, 40, 0, true)));
  TGMappedLine* ofFree = static_cast<TGMappedLine*>(list.AddObject(TGMappedLine::Create(&list, free, map, true)));
  const int count = list.Count();
  EXPECT_EQ(ofFree->GetDefiningObject(0), nullptr);
  EXPECT_EQ(list.Count(), count);
}

TEST_F(LineTest, LinesOfOlderFilesMapTheirSourceLine) {
  TGLongLine* source = Line(0, 1, 2, 1);
  TGLongLine* axis = Line(-1, 0, 1, 0);
  TGPoint* centre = Free(0, 0);
  auto mirrored = [&](TRezObj* mirror) {
    TOwned<TGMirrorLongLine> m(new TGMirrorLongLine(&list));
    m->InitCreate(&list, true);
    m->AddParent(source);
    m->AddParent(mirror);
    m->Recompute();
    return static_cast<TGMirrorLongLine*>(list.AddObject(std::move(m)));
  };
  TGMirrorLongLine* inLine = mirrored(axis);
  ASSERT_TRUE(inLine->IsValid());
  EXPECT_DOUBLE_EQ(inLine->Y1, -1);
  EXPECT_DOUBLE_EQ(inLine->Y2, -1);
  EXPECT_TRUE(inLine->ContainsPoint(5, -1));
  TGMirrorLongLine* inPoint = mirrored(centre);
  EXPECT_DOUBLE_EQ(inPoint->X1, 0);
  EXPECT_DOUBLE_EQ(inPoint->X2, -2);
  EXPECT_DOUBLE_EQ(inPoint->DirX, -2);
  centre->SetValid(false);
  inPoint->Recompute();
  EXPECT_FALSE(inPoint->IsValid());

  TOwned<TGStretchedLongLine> s(new TGStretchedLongLine(&list));
  s->InitCreate(&list, true);
  TTestObj* factor = c.Add();
  s->AddParent(source);
  s->AddParent(Free(0, -1));
  s->AddParent(factor);
  s->Recompute();  // a test object's value 0 is the factor: everything onto the centre
  EXPECT_FALSE(s->IsValid());
}

TEST_F(LineTest, PushAndPopRestoreTheLine) {
  TGPoint* b = Free(2, 1);
  TGLongLine* g = Line(Free(0, 0), b);
  const TVector3 e = g->LineEquation;
  const int sx = g->ScreenX2;
  g->PushState();
  b->Y = -3;
  g->Recompute();
  ASSERT_NE(g->LineEquation, e);
  g->PopState();
  EXPECT_EQ(g->LineEquation, e);
  EXPECT_DOUBLE_EQ(g->Y2, 1);
  EXPECT_EQ(g->ScreenX2, sx);
  EXPECT_TRUE(g->StateStack.IsEmpty());
}

TEST_F(LineTest, TheStateLayoutOfAStraightLine) {
  TGLongLine* g = Line(Free(0, 0), Free(2, 1));
  g->PushState();
  // From the top: the equation's State, c, b, a; the four end pixels; the four end
  // coordinates; then the base items (screen y, screen x, y, x, flags).
  const std::vector<std::size_t> layout = {4, 8, 8, 8, 4, 4, 4, 4, 8, 8, 8, 8, 4, 4, 8, 8, 4};
  EXPECT_EQ(StateBlockSizes(g->StateStack), layout);
  TDataStack copy = g->StateStack;
  std::int32_t state = -9, screenY2 = 0;
  double c = 0, b = 0, a = 0;
  ASSERT_TRUE(copy.PopValue(state));
  ASSERT_TRUE(copy.PopValue(c));
  ASSERT_TRUE(copy.PopValue(b));
  ASSERT_TRUE(copy.PopValue(a));
  ASSERT_TRUE(copy.PopValue(screenY2));
  EXPECT_EQ(state, g->LineEquation.State);
  EXPECT_EQ(a, g->LineEquation.X);
  EXPECT_EQ(b, g->LineEquation.Y);
  EXPECT_EQ(c, g->LineEquation.Z);
  EXPECT_EQ(screenY2, g->ScreenY2);
  g->PopState();
}

}  // namespace

namespace {

TEST_F(LineTest, ConditionsTestLinesThroughTheLineKinds) {
  TGLongLine* g = Line(0, 0, 2, 1);
  g->Name = "g";
  TGLongLine* h = Line(0, 3, 4, 5);
  h->Name = "h";
  TGLongLine* k = Line(0, 0, -1, 2);
  k->Name = "k";
  TGPoint* on = Free(4, 2);
  on->Name = "A";
  struct Case {
    const char* condition;
    bool expected;
  };
  const Case cases[] = {
      {"parall(g;h)", true}, {"parall(g;k)", false}, {"ortho(g;k)", true},
      {"ortho(g;h)", false}, {"incid(A;g)", true},   {"incid(A;h)", false},
  };
  for (const Case& c : cases) {
    TBoolBaum condition(&list, c.condition, 0);
    EXPECT_EQ(condition.Evaluate(0), c.expected) << c.condition;
    EXPECT_TRUE(condition.Valid) << c.condition;
  }
}

TEST_F(LineTest, EachLineKindSaysWhichOfItsPointsLieOnItByConstruction) {
  TGPoint* a = Free(0, 0);
  TGPoint* b = Free(3, 1);
  TGPoint* other = Free(5, 5);
  TGLongLine* g = Line(a, b);
  EXPECT_TRUE(a->LiesOnByConstruction(g));
  EXPECT_TRUE(b->LiesOnByConstruction(g));
  EXPECT_FALSE(other->LiesOnByConstruction(g));
  // A point bound to a free base line lies on it as its only parent; the base line
  // itself has no points by construction.
  TGBaseLine* base = static_cast<TGBaseLine*>(list.AddObject(TGBaseLine::Create(&list, 0, 0, 40, 0, true)));
  TOwned<TGPoint> made = TGPoint::CreateAtWorld(&list, 1, 0, true);
  made->AddParent(base);
  TGPoint* bound = static_cast<TGPoint*>(list.AddObject(std::move(made)));
  EXPECT_TRUE(bound->LiesOnByConstruction(base));
  bound->AddParent(other);
  EXPECT_FALSE(bound->LiesOnByConstruction(base));
  EXPECT_FALSE(a->LiesOnByConstruction(base));
  EXPECT_FALSE(a->LiesOnByConstruction(nullptr));
}

// A name label that keeps the offsets it was made with.
class TTestNameLabel : public TTestLabel {
 public:
  using TTestLabel::TTestLabel;
  static const TRezClass& Cls() {
    return TestClass("TGName", TTestObj::StaticClass(),
                     [](TRezObjListe* owner) -> TRezObjPtr { return TRezObjPtr(new TTestNameLabel(owner)); });
  }
  const TRezClass& ClassType() const override { return Cls(); }
  bool IsNameLabel() const override { return true; }
  bool AttachAsNameLabel(TRezObj& obj, double x, double y) override {
    AddParent(&obj);
    dx = x;
    dy = y;
    return true;
  }
};

TEST_F(LineTest, ANamedObjectGetsItsLabelFromTheLabelKind) {
  TGPoint* p = Free(1, 1);
  p->SetName("Q");  // no label kind: no label
  EXPECT_EQ(p->GetNameLabel(), nullptr);
  TRezClassRegistryScope registry;
  RegisterRezClass(TTestNameLabel::Cls());
  p->SetName("P");
  auto* label = dynamic_cast<TTestNameLabel*>(p->GetNameLabel());
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->dx, 0.15);  // the offset of points
  EXPECT_EQ(label->dy, 0);
  // A line's label stands further off; renaming keeps the label.
  TGLongLine* g = Line(0, 0, 2, 1);
  g->SetName("g");
  ASSERT_NE(g->GetNameLabel(), nullptr);
  EXPECT_EQ(static_cast<TTestNameLabel*>(g->GetNameLabel())->dy, 2.5);
  const int count = list.Count();
  p->SetName("R");
  EXPECT_EQ(list.Count(), count);
  EXPECT_EQ(p->GetNameLabel(), label);
}

TEST_F(LineTest, TransformationsAreTwinsByKindMapTypeAndParentsAndGoWhenUnused) {
  TGPoint* a = Free(0, 0);
  TGPoint* b = Free(1, 0);
  auto map = [&](int type, std::vector<TRezObj*> parents) {
    TOwned<TTestMap> m(new TTestMap(&list));
    m->InitCreate(&list, false);
    m->MapType = type;
    for (TRezObj* p : parents) m->AddParent(p);
    return m;
  };
  TRezObj* first = list.AddObject(map(2, {a}));
  int result = -1;
  EXPECT_EQ(list.AddObject(map(2, {a}), result), first);
  EXPECT_EQ(result, kAddTwinKept);
  EXPECT_NE(list.AddObject(map(3, {a})), first);
  EXPECT_NE(list.AddObject(map(2, {b})), first);
  EXPECT_NE(list.AddObject(map(2, {a, b})), first);
  EXPECT_FALSE(first->IsShown());
  EXPECT_GT(first->DistanceTo(0, 0), 1000);  // never picked
  // A transformation that maps nothing goes when the undo range is purged.
  const int count = list.Count();
  TRezObj* used = list.AddObject(map(4, {a, b}));
  list.AddObject(TGMappedPoint::Create(&list, b, used, true));
  list.PurgeDeleted();
  EXPECT_EQ(list.Count(), count - 4 + 2);
  EXPECT_GE(list.IndexOf(used), 0);
  EXPECT_EQ(list.IndexOf(first), -1);
}

}  // namespace
