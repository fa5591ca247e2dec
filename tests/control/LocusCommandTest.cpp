// The locus commands driven by clicks: recording a trace while the driver is dragged, the
// switches of a locus's context menu (dynamic, dots or curve, the fitted standard curve),
// and mapping a locus.
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "base/Declar.h"
#include "base/PopupMenu.h"
#include "control/CmdExecuter.h"
#include "model/CommandCodes.h"
#include "model/RezLine.h"
#include "model/RezPoint.h"
#include "model/RezTransformation.h"
#include "numerics/MathLib.h"
#include "objects/RezCircle.h"
#include "objects/RezLocus.h"
#include "objects/RezSegments.h"
#include "objects/RezTransf.h"
#include "support/ExecuterTest.h"

namespace {

// A = (-3, 1) and P on a circle about C = (2, 0) of radius 1.2 (or on the segment from
// (1, -1) to (4, 1)); M, the midpoint of A and P, is the traced point.
class LocusCommandTest : public ExecuterTest {
 protected:
  TRezObj* Last() { return list().Get(list().LastActive()); }
  // A point bound to the carrier by clicking it with the point-on-line command.
  TGPoint* ClickOn(double x, double y) {
    ex->SetCommand(TCommandId::PointOnLine);
    Click(Pixel(x, y));
    auto* p = dynamic_cast<TGPoint*>(Last());
    EXPECT_NE(p, nullptr);
    EXPECT_FALSE(p->Parents.IsEmpty());
    return p;
  }
  TRezObj* Midpoint(TRezObj* a, TRezObj* b) {
    ex->SetCommand(TCommandId::Midpoint);
    Click(Pixel(a->X, a->Y));
    Click(Pixel(b->X, b->Y));
    return Last();
  }
  void MidpointOnCircle() {
    a = Point(-3, 1);
    circle = Add(TGCircle::Create(&list(), true, Point(2, 0), Point(3.2, 0)));
    p = ClickOn(2, 1.2);
    m = Midpoint(a, p);
  }
  void MidpointOnSegment() {
    a = Point(-3, 1);
    Add(TGShortLine::Create(&list(), Point(1, -1), Point(4, 1), true));
    p = ClickOn(2.5, 0);
    m = Midpoint(a, p);
  }
  // Command 158 on `traced`, then `driver` dragged through the world points given.
  TGLocLine* Record(TRezObj* traced, TRezObj* driver, const std::vector<TFloatPoint>& path) {
    ex->SetCommand(TCommandId::RecordLocus);
    EXPECT_EQ(list().TraceRecordState, 1);
    Click(Pixel(traced->X, traced->Y));
    auto* locus = dynamic_cast<TGLocLine*>(Last());
    EXPECT_NE(locus, nullptr);
    if (!locus) return nullptr;
    EXPECT_EQ(list().TraceRecordState, 3);
    EXPECT_EQ(ex->Command(), TCommandId::None);
    const plat::Point from = Pixel(driver->X, driver->Y);
    ex->MouseMove({}, from.x, from.y);
    ex->MouseDown(from.x, from.y, {.Left = true});
    EXPECT_EQ(list().TraceRecordState, 4);
    for (const TFloatPoint& at : path) {
      const plat::Point to = Pixel(at.x, at.y);
      ex->MouseMove({.Left = true}, to.x, to.y);
    }
    recordedWhileDragging = locus->Samples.Count();
    const plat::Point to = Pixel(path.back().x, path.back().y);
    ex->MouseUp(to.x, to.y, {});
    EXPECT_EQ(list().TraceRecordState, 0);
    return locus;
  }
  // The path of P along the circle through the angles given.
  static std::vector<TFloatPoint> OnCircle(std::initializer_list<double> angles) {
    std::vector<TFloatPoint> path;
    for (double phi : angles) path.push_back({2 + 1.2 * std::cos(phi), 1.2 * std::sin(phi)});
    return path;
  }
  TGLocLine* RecordOnCircle() { return Record(m, p, OnCircle({1.2, 1.8, 2.4, 3.0})); }
  // The context menu item of the tag, run on the object as the control runs it.
  bool RunMenuItem(TRezObj* obj, int tag) {
    TPopupMenu menu;
    obj->BuildContextMenu(menu);
    for (const TMenuItem& item : menu.Items)
      if (item.Tag == tag) {
        ex->SetCommand(static_cast<TCommandId>(tag));
        ex->ApplyToObject(obj, 0);
        EXPECT_EQ(ex->Command(), TCommandId::None);
        return true;
      }
    return false;
  }
  std::string MenuCaption(TRezObj* obj, int tag) {
    TPopupMenu menu;
    obj->BuildContextMenu(menu);
    for (const TMenuItem& item : menu.Items)
      if (item.Tag == tag) return item.Caption;
    return {};
  }
  // Every defined sample lies on the circle about `centre` of radius r.
  static void ExpectOnCircle(const TGLocLine& locus, TFloatPoint centre, double r) {
    int defined = 0;
    for (const TVector3& s : locus.Samples) {
      if (!s.IsValid()) continue;
      ++defined;
      ASSERT_NEAR(std::hypot(s.X - centre.x, s.Y - centre.y), r, 1e-9) << s.X << " " << s.Y;
    }
    EXPECT_GE(defined, 42);
  }

  TGPoint* a = nullptr;
  TGPoint* p = nullptr;
  TGCircle* circle = nullptr;
  TRezObj* m = nullptr;
  int recordedWhileDragging = 0;
};

TEST_F(LocusCommandTest, ATraceOfABoundDriverEndsDynamicAndOneOfAFreeDriverKeepsItsDots) {
  MidpointOnCircle();
  ASSERT_TRUE(p->Parents.Contains(circle));
  TGLocLine* locus = RecordOnCircle();
  ASSERT_NE(locus, nullptr);
  // The chain was taken from the drag: the driver, then the traced point.
  ASSERT_EQ(locus->Parents.Count(), 2);
  EXPECT_EQ(locus->Driver(), p);
  EXPECT_EQ(locus->TracedPoint(), m);
  EXPECT_GE(recordedWhileDragging, 4);
  // P runs on a circle: the locus is sampled over the whole circle, in curve mode.
  EXPECT_TRUE(locus->IsDynamic());
  EXPECT_TRUE(locus->IsCurveMode());
  EXPECT_TRUE(locus->IsValid());
  ExpectOnCircle(*locus, {-0.5, 0.5}, 0.6);
  EXPECT_TRUE(locus->IsShown());
  EXPECT_TRUE(dialogs.messages.empty());

  // A free driver: the recorded positions stay, drawn as dots.
  TGPoint* q = Point(-3, -2);
  TRezObj* n = Midpoint(a, q);
  TGLocLine* trace = Record(n, q, {{-2.5, -2}, {-2, -2.5}, {-1.5, -3}});
  ASSERT_NE(trace, nullptr);
  EXPECT_FALSE(trace->IsDynamic());
  EXPECT_FALSE(trace->IsCurveMode());
  ASSERT_EQ(trace->Samples.Count(), 3);
  EXPECT_NEAR(trace->Samples[2].X, (-3 - 1.5) / 2, 1e-9);
  EXPECT_NEAR(trace->Samples[2].Y, (1 - 3) / 2.0, 1e-9);
  // The dynamic locus kept its samples through the second drag.
  ExpectOnCircle(*locus, {-0.5, 0.5}, 0.6);
}

TEST_F(LocusCommandTest, DynamicOffFreezesTheSamplesAndOnFollowsTheConstructionAgain) {
  MidpointOnCircle();
  TGLocLine* locus = RecordOnCircle();
  ASSERT_NE(locus, nullptr);
  EXPECT_EQ(MenuCaption(locus, 70), "Dynamisch");
  ASSERT_TRUE(RunMenuItem(locus, 70));
  EXPECT_FALSE(locus->IsDynamic());
  EXPECT_FALSE(RunMenuItem(locus, 75));  // only a dynamic locus offers the standard curve
  // A moves: the frozen locus stays where it was.
  Drag(a, -3, -1);
  ASSERT_NEAR(a->Y, -1, 1e-9);
  ExpectOnCircle(*locus, {-0.5, 0.5}, 0.6);
  // Dynamic again: sampled for where A stands now.
  ASSERT_TRUE(RunMenuItem(locus, 70));
  EXPECT_TRUE(locus->IsDynamic());
  ExpectOnCircle(*locus, {-0.5, -0.5}, 0.6);
  // And it follows the next drag.
  Drag(a, -2, -1);
  ExpectOnCircle(*locus, {0, -0.5}, 0.6);
}

TEST_F(LocusCommandTest, DotsAndCurveSwitchTheRunsAndTheMenuText) {
  MidpointOnCircle();
  TGLocLine* locus = RecordOnCircle();
  ASSERT_NE(locus, nullptr);
  ASSERT_TRUE(locus->IsCurveMode());
  EXPECT_EQ(MenuCaption(locus, 72), "Als Punkte-Serie zeigen");
  ASSERT_TRUE(RunMenuItem(locus, 72));
  EXPECT_FALSE(locus->IsCurveMode());
  EXPECT_TRUE(locus->IsDynamic());
  // One run of a dot for every defined sample in the window.
  ASSERT_EQ(locus->ScreenRuns.size(), 1u);
  EXPECT_EQ(static_cast<int>(locus->ScreenRuns[0].size()), locus->Samples.ValidCount());
  EXPECT_EQ(MenuCaption(locus, 72), "Als Kurve zeigen");
  ASSERT_TRUE(RunMenuItem(locus, 72));
  EXPECT_TRUE(locus->IsCurveMode());
  EXPECT_EQ(MenuCaption(locus, 72), "Als Punkte-Serie zeigen");
}

TEST_F(LocusCommandTest, TheStandardCurveIsTheFittedCircleOrLineAndGoesAgainFromItsMenu) {
  struct Case {
    const char* name;
    bool onSegment;
    bool ellipse;  // the traced point squeezes the circle: no standard curve
    const TRezClass* fitted;
  };
  const Case cases[] = {
      {"circle", false, false, &TGOLCircle::StaticClass()},
      {"line", true, false, &TGOLLongLine::StaticClass()},
      {"ellipse", false, true, nullptr},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    TearDown();
    SetUp();
    k.onSegment ? MidpointOnSegment() : MidpointOnCircle();
    p->SetName("P");
    TRezObj* traced = m;
    if (k.ellipse) traced = Add(TGXPoint::Create(&list(), "x(P)", "y(P)/2", true));
    TGLocLine* locus = k.onSegment ? Record(traced, p, {{3, 1.0 / 3}, {3.5, 2.0 / 3}})
                                   : Record(traced, p, OnCircle({1.2, 1.8, 2.4, 3.0}));
    ASSERT_NE(locus, nullptr);
    ASSERT_TRUE(locus->IsDynamic());
    const int before = list().LastActive();
    ASSERT_TRUE(RunMenuItem(locus, 75));
    EXPECT_TRUE(dialogs.messages.empty());
    if (!k.fitted) {
      EXPECT_FALSE(locus->HasFittedCurve());
      EXPECT_EQ(list().LastActive(), before);
      EXPECT_TRUE(locus->IsVisible());
      continue;
    }
    ASSERT_EQ(list().LastActive(), before + 1);
    TRezObj* fitted = Last();
    ASSERT_TRUE(fitted->IsClass(*k.fitted));
    EXPECT_EQ(locus->FindFittedChild(), fitted);
    EXPECT_TRUE(fitted->IsValid());
    EXPECT_FALSE(locus->IsVisible());  // the fitted curve stands for the locus
    if (k.onSegment) {
      // The midpoints of A and the segment's points: the line through (-1, 0) and (0.5, 1).
      EXPECT_TRUE(static_cast<TGLine*>(fitted)->ContainsPoint(-1, 0));
      EXPECT_TRUE(static_cast<TGLine*>(fitted)->ContainsPoint(0.5, 1));
    } else {
      const auto* c = static_cast<TGOLCircle*>(fitted);
      EXPECT_NEAR(c->X1, -0.5, 1e-9);
      EXPECT_NEAR(c->Y1, 0.5, 1e-9);
      EXPECT_NEAR(c->Radius, 0.6, 1e-9);
    }
    // The fitted curve's own menu takes it away and shows the locus again.
    ASSERT_TRUE(RunMenuItem(fitted, 75));
    EXPECT_FALSE(locus->HasFittedCurve());
    EXPECT_FALSE(list().IsActive(fitted));
    EXPECT_EQ(locus->FindFittedChild(), nullptr);
    EXPECT_TRUE(locus->IsVisible());
    EXPECT_TRUE(locus->IsDynamic());
  }
}

TEST_F(LocusCommandTest, AReflectedLocusHoldsTheReflectedSamplesAndAnInversionRefusesIt) {
  MidpointOnCircle();
  TGLocLine* locus = RecordOnCircle();
  ASSERT_NE(locus, nullptr);
  Add(TGLongLine::Create(&list(), Point(-4, -1.5), Point(4, -1.5), true));
  Add(TGCircle::Create(&list(), true, Point(-4, -2.5), Point(-3.5, -2.5)));
  const plat::Point onLocus = Pixel(-0.5, 1.1);

  ex->SetCommand(TCommandId::InvertInCircle);
  Click(onLocus);
  Click(Pixel(-4, -2));
  EXPECT_EQ(dialogs.messages, std::vector<std::string>{"Die aktuelle Abbildung ist auf dieses Objekt nicht anwendbar."});
  EXPECT_EQ(All<TGMappedLocLine>().size(), 0u);
  EXPECT_EQ(ex->Command(), TCommandId::None);

  dialogs.messages.clear();
  ex->SetCommand(TCommandId::ReflectInLine);
  Click(onLocus);
  Click(Pixel(1, -1.5));
  EXPECT_TRUE(dialogs.messages.empty());
  ASSERT_EQ(All<TGMappedLocLine>().size(), 1u);
  TGMappedLocLine* image = All<TGMappedLocLine>()[0];
  EXPECT_EQ(image->Parents.Get(0), locus);
  ASSERT_NE(AsTransformation(image->Parents.Get(1)), nullptr);
  EXPECT_TRUE(image->IsValid());
  EXPECT_EQ(image->IsCurveMode(), locus->IsCurveMode());
  ASSERT_EQ(image->Samples.Count(), locus->Samples.Count());
  for (int i = 0; i < locus->Samples.Count(); ++i) {
    const TVector3& s = locus->Samples[i];
    const TVector3& t = image->Samples[i];
    ASSERT_EQ(t.IsValid(), s.IsValid()) << i;
    EXPECT_EQ(t.Z, s.Z);
    if (!s.IsValid()) continue;
    EXPECT_NEAR(t.X, s.X, 1e-9);
    EXPECT_NEAR(t.Y, -3 - s.Y, 1e-9);
  }
}

}  // namespace
