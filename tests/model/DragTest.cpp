// Dragging, the dirty walk, animation steps and the task-check hooks on real points, term
// points and lines.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <tuple>

#include "base/Errors.h"
#include "base/GlobVars.h"
#include "model/KindInterfaces.h"
#include "model/RezCoord.h"
#include "model/RezLine.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "numerics/Random.h"
#include "model/terms/TBaum.h"
#include "platform/XmlDom.h"
#include "support/TestCarriers.h"
#include "support/TestKinds.h"

namespace {

// A locus that records its driving point's path, or is sampled again after a drag.
class TTestLocus : public TTestObj, public TLocus {
 public:
  // The one flag sets both answers: a recording locus reports RecordsTrace() true and refuses
  // Resample(), a sampled one the reverse.
  TTestLocus(TRezObjListe* owner, bool records) : TTestObj(owner), records_(records) {}
  TLocus* AsLocus() override { return this; }
  bool RecordsTrace() const override { return records_; }
  bool Resample() override {
    ++resamples;
    // Noted during the call because the traced locus is registered with the drag only while it is
    // sampled; afterwards Traced() is null again and the test could not see it.
    tracedWhileResampled = Owner->Drag().Traced() == this;
    return !records_;
  }
  int resamples = 0;
  bool tracedWhileResampled = false;

 private:
  bool records_;
};

// A task check with a chosen answer; it can also fail with an exception.
class TTestCheck : public TTestObj, public TTaskCheck {
 public:
  using TTestObj::TTestObj;
  TTaskCheck* AsTaskCheck() override { return this; }
  int RunCheck(const std::vector<TRezObj*>& objects) override {
    // Thrown before seen is written, so after a failing run seen still holds the count of the last
    // run that succeeded.
    if (throws) throw EConvertError("kaputt");
    seen = objects.size();
    return answer;
  }
  int answer = 0;
  bool throws = false;
  std::size_t seen = 0;
};

// Shared ground for the tests below: one construction with a coordinate system, and helpers that
// build named objects and send mouse positions in world coordinates. The list owns what the
// helpers add; the pointers they return are only borrowed and end with FreeObject().
class DragTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // A fixed seed, set anew for each test, keeps the random numbers the same from run to run,
    // whichever tests ran before.
    RandSeed(7);
    // The origin lies at pixel (200, 150) with 40 pixels to the unit and y pointing up, so the 400
    // by 300 area shows x from -5 to 5 and y from -3.75 to 3.75.
    list.CreateCoordSystem(200, 150, true, 1, {0, 0, 400, 300});
  }

  TGPoint* Free(const char* name, double x, double y) {
    TOwned<TGPoint> p = TGPoint::CreateAtWorld(&list, x, y, true);
    // Named before the move into the list: p gives up the object there, and term points refer to
    // others by these names.
    p->Name = name;
    return static_cast<TGPoint*>(list.AddObject(std::move(p)));
  }
  TGXPoint* Term(const char* name, const char* x, const char* y) {
    TOwned<TGXPoint> p = TGXPoint::Create(&list, x, y, true);
    p->Name = name;
    return static_cast<TGXPoint*>(list.AddObject(std::move(p)));
  }
  TGLongLine* Line(TRezObj* a, TRezObj* b) {
    return static_cast<TGLongLine*>(list.AddObject(TGLongLine::Create(&list, a, b, true)));
  }
  // The mouse knows whole pixels only, so a position is hit exactly when both coordinates are
  // multiples of 1/40: 0.25 is 10 pixels, while 0.26 would be 10.4 and the point would land beside
  // it.
  void MouseTo(double x, double y) {
    const plat::Point p = list.WorldToScreen(x, y);
    list.DragTo(p.x, p.y, false);
  }
  plat::Color PixelAt(const TRezObj& o) const { return c.canvas.Pixel(o.ScreenX, o.ScreenY); }

  TestConstruction c;
  TRezObjListe& list = c.list;
};

// Each term point hangs on the one before it, so a drag list in the wrong order would compute P2
// or P3 from the position of the previous step.
TEST_F(DragTest, TermChainFollowsEveryMoveAndIsUndefinedWhereItsTermIs) {
  TGPoint* a = Free("A", 1, 1);
  TGXPoint* p1 = Term("P1", "x(A)+1", "sqrt(y(A))");
  TGXPoint* p2 = Term("P2", "x(P1)+1", "y(P1)*2");
  TGXPoint* p3 = Term("P3", "x(P2)+1", "y(P2)-1");
  list.SetBuffered(true);
  list.StartDrag(a);
  ASSERT_EQ(list.Drag().List().Count(), 4);
  EXPECT_EQ(list.Drag().List()[0], a);
  EXPECT_EQ(list.Drag().List()[1], p1);
  EXPECT_EQ(list.Drag().List()[2], p2);
  EXPECT_EQ(list.Drag().List()[3], p3);

  struct Move {
    double x, y;
  };
  // Pixels of these positions are whole numbers, so the mouse lands exactly on them.
  const Move moves[] = {{1, 1}, {0.5, -1}, {-2, -0.5}, {1.5, 2.25}, {-1, 0}, {2, 0.25}};
  // Undefined steps stand between defined ones, so the points must both vanish and come back. The
  // step with y = 0 is the border case: the root is 0 and the chain is still defined.
  for (const Move& m : moves) {
    MouseTo(m.x, m.y);
    SCOPED_TRACE(testing::Message() << "mouse at " << m.x << ", " << m.y);
    EXPECT_DOUBLE_EQ(a->X, m.x);
    EXPECT_DOUBLE_EQ(a->Y, m.y);
    EXPECT_EQ(PixelAt(*a), plat::kBlack);
    if (m.y >= 0) {
      // With the mouse at (1.5, 2.25) r is 1.5, which gives P1 = (2.5, 1.5), P2 = (3.5, 3) and P3
      // = (4.5, 2).
      const double r = std::sqrt(m.y);
      for (auto [p, x, y] : {std::tuple{p1, m.x + 1, r}, {p2, m.x + 2, 2 * r}, {p3, m.x + 3, 2 * r - 1}}) {
        ASSERT_TRUE(p->IsValid()) << p->Name;
        EXPECT_DOUBLE_EQ(p->X, x) << p->Name;
        EXPECT_DOUBLE_EQ(p->Y, y) << p->Name;
        EXPECT_EQ(p->GetScreenPos(), list.WorldToScreen(x, y)) << p->Name;
        // The last move puts P3 at x = 5, which is pixel 400 on the right edge of the area, so the
        // colour is compared only for points that are shown.
        if (p->IsShown()) {
          EXPECT_EQ(PixelAt(*p), plat::kBlack) << p->Name;
        }
      }
    } else {
      // Only P1 takes the root of a negative number; P2 and P3 must become undefined through their
      // parent.
      for (TGXPoint* p : {p1, p2, p3}) {
        EXPECT_FALSE(p->IsValid()) << p->Name;
        EXPECT_FALSE(p->IsShown()) << p->Name;
        EXPECT_NE(PixelAt(*p), plat::kBlack) << p->Name << " is still drawn";
      }
    }
  }
  list.EndDrag(true);
  EXPECT_EQ(list.Drag().Dragged(), nullptr);
  EXPECT_TRUE(list.Drag().List().IsEmpty());
}

// The mouse reaches the dragged point only as the move its drag step hands over: a mouse
// move recorded without a step, and recomputing everything between two steps, leave the
// point where the last step put it.
TEST_F(DragTest, OnlyTheDragStepMovesTheDraggedPoint) {
  TGPoint* a = Free("A", 1, 1);
  TGPoint* b = Free("B", -2, 2);
  TGLongLine* g = Line(a, b);
  list.StartDrag(a);
  MouseTo(0.5, -1);
  EXPECT_DOUBLE_EQ(a->X, 0.5);
  EXPECT_DOUBLE_EQ(a->Y, -1);
  // Records a mouse position far from the point without making a step. The two recomputations that
  // follow would carry A to (3, 2) if it read the mouse itself.
  list.TrackMouse(list.WorldToScreen(3, 2));
  list.RecomputeAll();
  list.UpdateDependents(a);
  EXPECT_DOUBLE_EQ(a->X, 0.5);
  EXPECT_DOUBLE_EQ(a->Y, -1);
  EXPECT_DOUBLE_EQ(g->X1, 0.5);
  EXPECT_DOUBLE_EQ(g->Y1, -1);
  // The next real step goes to its own target; the position recorded in between must not be added
  // to it as an offset.
  MouseTo(-1, 0);
  EXPECT_DOUBLE_EQ(a->X, -1);
  EXPECT_DOUBLE_EQ(a->Y, 0);
  EXPECT_DOUBLE_EQ(g->X1, -1);
  list.EndDrag(true);
}

TEST_F(DragTest, DraggingTheOriginPansTheViewAndKeepsWorldCoordinates) {
  TGPoint* a = Free("A", 1, 1);
  TGPoint* b = Free("B", -2, 2);
  TGLongLine* g = Line(a, b);
  list.SetBuffered(true);
  // Object 0 is the origin of the coordinate system. Dragging it moves the view, not the objects.
  list.StartDrag(list.Get(0));
  list.DragTo(250, 120, false);
  EXPECT_EQ(list.View().OriginPixel(), (plat::Point{250, 120}));
  EXPECT_DOUBLE_EQ(a->X, 1);
  EXPECT_DOUBLE_EQ(a->Y, 1);
  EXPECT_DOUBLE_EQ(b->X, -2);
  // The origin went from (200, 150) to (250, 120), so A at (1, 1) goes from (240, 110) to (250 +
  // 40, 120 - 40).
  EXPECT_EQ(a->GetScreenPos(), (plat::Point{290, 80}));
  EXPECT_EQ(b->GetScreenPos(), (plat::Point{170, 40}));
  EXPECT_DOUBLE_EQ(g->X1, 1);
  EXPECT_TRUE(g->ContainsPoint(-2, 2));
  EXPECT_DOUBLE_EQ(list.Get(0)->X, 0);
  EXPECT_EQ(list.Get(0)->GetScreenPos(), (plat::Point{250, 120}));
  // The control repaints on the notification; the x axis then runs through the new
  // origin pixel, and no longer through the old one.
  list.RedrawAll();
  // Column 20 is far from the y axis, the points and the line, so only the x axis can colour these
  // two pixels.
  EXPECT_EQ(c.canvas.Pixel(20, 120), ColorPalette[1]);
  EXPECT_EQ(c.canvas.Pixel(20, 150), plat::kWhite);
  EXPECT_EQ(PixelAt(*a), plat::kBlack);
}

TEST_F(DragTest, DependentsAreRecomputedOnceEvenWhenMarksAreAlreadySet) {
  // b depends on a; t on a, b and on a friend of a. With a dirty already, and the friend
  // marked dirty by the point, every descendant must still be recomputed exactly once.
  TGPoint* a = Free("A", 1, 1);
  TGPoint* f = Free("F", 2, 1);
  a->AddFriend(f);
  TTestObj* b = c.Add({a});
  TTestObj* t = c.Add({a, b, f});
  TTestObj* outside = c.Add({f});
  // Set by hand: a walk that takes a dirty mark to mean "already visited" would stop at a and
  // leave b and t as they were.
  a->Flags |= gfDirty;
  // Building the objects may have recomputed them already, so only the difference from here on
  // counts.
  const int rb = b->recomputes, rt = t->recomputes, ro = outside->recomputes;
  list.UpdateDependents(a);
  EXPECT_EQ(b->recomputes, rb + 1);
  EXPECT_EQ(t->recomputes, rt + 1);
  // This object depends on the friend alone. A mark on f must not draw f's own children into the
  // walk from a.
  EXPECT_EQ(outside->recomputes, ro);
  // A mark left behind would mislead the next walk, so the whole list is searched, not just the
  // objects involved.
  for (int i = 0; i < list.Count(); ++i) EXPECT_FALSE(list[i]->IsDirty()) << list[i]->Name;
}

TEST_F(DragTest, SnapshotAndResetRestoreEveryFreeObjectExactly) {
  // Coordinates such as 1.1 have no exact binary form. The comparisons after the reset use
  // EXPECT_EQ, so the values must come back bit for bit, not merely close.
  TGPoint* a = Free("A", 1.1, 1.7);
  TGPoint* b = Free("B", -2.3, 0.9);
  TGLongLine* g = Line(a, b);
  TOwned<TGPoint> bound = TGPoint::CreateAtWorld(&list, 0, 0, true);
  // The point needs its carrier first: the parameter 0.3125 is a position along g.
  bound->AddParent(g);
  bound->SetParam(0.3125);
  TGPoint* on = static_cast<TGPoint*>(list.AddObject(std::move(bound)));
  TGPoint* f1 = Free("F1", 3, -1);
  TGPoint* f2 = Free("F2", 4, -1);
  f1->AddFriend(f2);
  const double ax = a->X, ay = a->Y, bx = b->X, by = b->Y, f1x = f1->X, f2x = f2->X;

  list.SnapshotStart();
  // The friends are linked one way only: no cycle of parents.
  EXPECT_NE(f1->Parents.Contains(f2), f2->Parents.Contains(f1));
  EXPECT_TRUE(list.FindParentCycles().empty());
  list.MoveFreeObjects(false, 0);
  EXPECT_NE(a->X, ax);
  for (TGPoint* p : {a, b, f1}) EXPECT_TRUE(list.IsInWorldWindow(p->X, p->Y)) << p->Name;
  EXPECT_NE(on->Param, 0.3125);
  list.ResetToStart();
  EXPECT_EQ(a->X, ax);
  EXPECT_EQ(a->Y, ay);
  EXPECT_EQ(b->X, bx);
  EXPECT_EQ(b->Y, by);
  EXPECT_EQ(f1->X, f1x);
  EXPECT_EQ(f2->X, f2x);
  EXPECT_EQ(on->Param, 0.3125);
  double x = 0, y = 0;
  // The bound point is restored by its parameter, and its place follows from the line. Line and
  // point must therefore both be back before it is computed, or X and Y would belong to the moved
  // line.
  ASSERT_TRUE(g->PointAtParam(0.3125, x, y));
  EXPECT_EQ(on->X, x);
  EXPECT_EQ(on->Y, y);
  // The parent links made for the friends exist only between snapshot and reset.
  EXPECT_TRUE(f1->Parents.IsEmpty());
  EXPECT_TRUE(f2->Parents.IsEmpty());
  EXPECT_TRUE(list.Snapshot().IsEmpty());
}

TEST_F(DragTest, ResetWithoutAMatchingSnapshotMovesNothing) {
  TGPoint* a = Free("A", 1, 1);
  TGPoint* b = Free("B", 2, 2);
  list.ResetToStart();  // never set up
  EXPECT_EQ(a->X, 1);
  EXPECT_EQ(b->Y, 2);

  list.SnapshotStart();
  list.MoveFreeObjects(false, 0);
  // The positions after the random move are the expected ones: a refused reset must leave B there
  // and not bring it back to (2, 2).
  const double movedX = b->X, movedY = b->Y;
  list.FreeObject(a);  // the snapshot no longer matches the objects
  list.ResetToStart();
  EXPECT_EQ(b->X, movedX);
  EXPECT_EQ(b->Y, movedY);
  // The snapshot is dropped even when it could not be used, so a later reset cannot apply it and
  // it holds no entry for the freed object.
  EXPECT_TRUE(list.Snapshot().IsEmpty());
  EXPECT_TRUE(list.Snapshot().Objects().empty());
}

TEST_F(DragTest, AnimationWrapsOnAClosedCarrierAndStopsOnAnOpenOne) {
  auto* circle = static_cast<TTestCircle*>(list.AddObject(TOwned<TTestCircle>(new TTestCircle(&list, 0, 0, 2))));
  TOwned<TGPoint> p = TGPoint::CreateAtWorld(&list, 0, 0, true);
  p->AddParent(circle);
  TGPoint* onCircle = static_cast<TGPoint*>(list.AddObject(std::move(p)));
  // One step on gives 1.0005, which wraps to 0.0005 on the closed circle; the step back gives
  // -0.0005, which wraps to 0.9995.
  onCircle->Param = 0.9995;
  onCircle->AniStep = 0.001;
  list.SetAniSource(onCircle);
  list.StartDrag(onCircle);
  // Here 215 steps forwards and 214 backwards. A step that was made returns its own argument, one
  // that ends the animation returns 0.
  EXPECT_EQ(list.AniStep(215), 215);
  EXPECT_NEAR(onCircle->Param, 0.0005, 1e-12);
  EXPECT_NEAR(onCircle->X, 2 * std::cos(2 * std::numbers::pi * 0.0005), 1e-12);
  EXPECT_EQ(list.AniStep(214), 214);
  EXPECT_NEAR(onCircle->Param, 0.9995, 1e-12);

  TGLongLine* g = Line(Free("A", 0, 0), Free("B", 2, 0));
  TOwned<TGPoint> q = TGPoint::CreateAtWorld(&list, 0, 0, true);
  q->AddParent(g);
  TGPoint* onLine = static_cast<TGPoint*>(list.AddObject(std::move(q)));
  onLine->SetParam(0.9995);
  onLine->AniStep = 0.001;
  list.SetAniSource(onLine);
  list.StartDrag(onLine);
  // The same 1.0005 on an open carrier is held at the end of the segment: parameter 1, the point B
  // at x = 2, and 0 as the sign to stop.
  EXPECT_EQ(list.AniStep(215), 0);
  EXPECT_EQ(onLine->Param, 1);
  EXPECT_DOUBLE_EQ(onLine->X, 2);
  // Not the first entry of the drag list: nothing happens.
  list.StartDrag(g);
  EXPECT_EQ(list.AniStep(215), 0);
}

TEST_F(DragTest, CyclesOfFriendsAndParentsFromAFileEndInADefinedState) {
  const char* xml = R"(<pq:drawing><header><created prog_name="x"/></header><windowdata>
    <log_window xmin="-5" xmax="5" ymin="-3.75" ymax="3.75"/><scr_window width="400" height="300"/></windowdata>
    <objlist>
      <Origin id="1" name="O"><position x="0" y="0"/></Origin>
      <Axis id="2" name="xa"><parents>1</parents><position x1="0" y1="0" x2="1" y2="0"/></Axis>
      <Axis id="3" name="ya"><parents>1</parents><position x1="0" y1="0" x2="0" y2="1"/></Axis>
      <UnityPoint id="4" name="X_1"><parents>2</parents><position x="1" y="0"/></UnityPoint>
      <UnityPoint id="5" name="Y_1"><parents>3</parents><position x="0" y="1"/></UnityPoint>
      <Point id="6" name="F1"><parents>7</parents><position x="1" y="1"/><friends>7;8</friends></Point>
      <Point id="7" name="F2"><parents>8</parents><position x="2" y="1"/><friends>8</friends></Point>
      <Point id="8" name="F3"><parents>6</parents><position x="3" y="1"/><friends>6</friends></Point>
      <Line id="9" name="g"><parents>10;6</parents></Line>
      <Line id="10" name="h"><parents>9;7</parents></Line>
      <Line id="11" name="k"><parents>6;7</parents></Line>
    </objlist></pq:drawing>)";
  plat::XmlDocument doc;
  ASSERT_TRUE(doc.Parse(xml).ok);
  auto read = TRezObjListe::CreateFromDocument(doc.DocumentElement(), nullptr, list);
  read->RemoveUnknownObjects();
  read->UpdateAfterLoad(true);
  // The two lines that stand on each other are gone; the points and the sound line stay.
  ASSERT_EQ(read->Count(), 9);
  auto* f1 = dynamic_cast<TGPoint*>(read->FindByName("F1"));
  auto* f2 = dynamic_cast<TGPoint*>(read->FindByName("F2"));
  auto* f3 = dynamic_cast<TGPoint*>(read->FindByName("F3"));
  ASSERT_TRUE(f1 && f2 && f3);
  EXPECT_TRUE(read->FindByName("k")->IsValid());
  for (TGPoint* p : {f1, f2, f3}) {
    EXPECT_TRUE(p->Parents.IsEmpty()) << p->Name;  // friendship is no parent link
    EXPECT_TRUE(p->IsValid()) << p->Name;
  }
  // Friendship became mutual.
  EXPECT_TRUE(f2->IsFriendOf(f1));
  EXPECT_TRUE(f3->IsFriendOf(f1));
  EXPECT_TRUE(f1->IsFriendOf(f3));
  EXPECT_FALSE(boxes.empty());

  // With three mutual friends the temporary parent links could close a ring of their own, so the
  // search for cycles is repeated here.
  read->SnapshotStart();
  EXPECT_TRUE(read->FindParentCycles().empty());
  read->MoveFreeObjects(false, 0);
  // A drag between snapshot and reset must not spoil the snapshot: F1 and F3 still return to x = 1
  // and x = 3.
  read->StartDrag(f1);
  read->DragTo(10, 10, false);
  read->EndDrag(true);
  read->ResetToStart();
  EXPECT_EQ(f1->X, 1);
  EXPECT_EQ(f3->X, 3);
  read->FreeObject(f1);
  // A friend entry that outlived its object would be a dangling pointer.
  EXPECT_FALSE(f2->Friends.Contains(f1));
  EXPECT_FALSE(f3->Friends.Contains(f1));
}

TEST_F(DragTest, PickAreaStyleStartsWithRedAndTheFirstHatch) {
  plat::Color colour = plat::kBlack;
  int brush = 0;
  // Black and brush 0 count as not chosen yet, and both are replaced.
  list.PickAreaStyle(colour, brush);
  EXPECT_EQ(colour, ColorPalette[2]);
  EXPECT_EQ(brush, 2);
  colour = ColorPalette[5];
  // Now both values are a real choice already, colour 5 and the brush 2 from the first call, so
  // neither changes.
  list.PickAreaStyle(colour, brush);
  EXPECT_EQ(colour, ColorPalette[5]);
  EXPECT_EQ(brush, 2);
}

TEST_F(DragTest, LociThatRecordTheDraggedPathStayOutOfTheDragAndOthersAreResampled) {
  TGPoint* p = Free("P", 1, 1);
  auto add = [&](bool records) {
    TOwned<TTestLocus> l(new TTestLocus(&list, records));
    l->InitCreate(&list, true);
    // The parent is linked before the locus joins the list; this link is what makes it a candidate
    // for the drag of p.
    l->AddParent(p);
    return static_cast<TTestLocus*>(list.AddObject(std::move(l)));
  };
  TTestLocus* trace = add(true);
  TTestLocus* dynamic = add(false);
  list.StartDrag(p);
  EXPECT_FALSE(list.Drag().List().Contains(trace));
  EXPECT_TRUE(list.Drag().List().Contains(dynamic));
  list.EndDrag(true);
  // Both loci are asked once after the drag, the recording one too, though it declines. The counts
  // run from creation, so they also show that starting and ending the drag asked neither.
  list.RecomputeLoci();
  EXPECT_EQ(trace->resamples, 1);
  EXPECT_EQ(dynamic->resamples, 1);
  EXPECT_TRUE(dynamic->tracedWhileResampled);
  EXPECT_EQ(list.Drag().Traced(), nullptr);
}

TEST_F(DragTest, TheTaskCheckIsTheFirstActiveCheckObject) {
  TGPoint* p = Free("P", 1, 1);
  EXPECT_EQ(list.RunValidation({p}), 3);  // no check object
  TOwned<TTestCheck> made(new TTestCheck(&list));
  made->InitCreate(&list, false);
  auto* check = static_cast<TTestCheck*>(list.AddObject(std::move(made)));
  EXPECT_EQ(list.FindCheckControl(), check);
  check->answer = 2;
  EXPECT_EQ(list.RunValidation({p}), 2);
  EXPECT_EQ(check->seen, 1u);
  check->throws = true;
  // The exception must not leave RunValidation(); it is turned into the result 1, distinct from
  // the 3 for a missing check object.
  EXPECT_EQ(list.RunValidation({p}), 1);  // a failing check is not testable
  // Only active objects are searched, so a deleted check object is no longer found.
  list.DeleteObject(check);
  EXPECT_EQ(list.FindCheckControl(), nullptr);
}

TEST_F(DragTest, CheckReferencesFindsMissingEntries) {
  TTestObj* a = c.Add();
  TTestObj* b = c.Add({a});
  EXPECT_TRUE(list.CheckReferences());
  b->Parents.AddId(999);  // an id that found no object
  EXPECT_FALSE(list.CheckReferences());
  // Entry 0 is the real parent a and entry 1 the unresolved id, so this mends the list before the
  // children are tested.
  b->Parents.Delete(1);
  a->Children.AddId(43);
  // The call also repairs: it reports the missing child once and removes the entry, so the same
  // question asked again is answered with true.
  EXPECT_FALSE(list.CheckReferences());
  EXPECT_EQ(a->Children.Count(), 1);  // the missing child entry went in passing
  EXPECT_TRUE(list.CheckReferences());
}

}  // namespace
