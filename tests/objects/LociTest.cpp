// Loci: sampling a traced point through its chain, refinement and breaks, recording, the
// fitted curves, files and the context menu.
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <functional>
#include <numbers>
#include <string>

#include "base/Errors.h"
#include "base/GlobVars.h"
#include "model/RezLine.h"
#include "model/RezNumbers.h"
#include "model/RezPoint.h"
#include "model/RezUnknown.h"
#include "objects/RezCircle.h"
#include "objects/ExampleFile.h"
#include "objects/RezDerivedPoints.h"
#include "objects/RezFunction.h"
#include "objects/RezLocus.h"
#include "objects/RezPolygon.h"
#include "objects/RezSegments.h"
#include "objects/RezTransf.h"
#include "platform/ByteStream.h"
#include "support/KindFixture.h"
#include "support/StreamWriter.h"

namespace {

// Fixture for the locus tests. On binds a point to a carrier, Dynamic turns a driver and a traced
// object into a sampled locus, and MidpointOnCircle builds the shared figure. The member pointers
// stay null until MidpointOnCircle has run, so a test that skips it must make its own objects.
class LociTest : public KindTest {
 protected:
  // A point bound to `carrier` at parameter t.
  TGPoint* On(TRezObj* carrier, double t) {
    // The start position does not matter: Recompute places the point from its carrier and Param,
    // which is why it comes after both are set.
    TGPoint* p = Free(0, 0);
    p->AddParent(carrier);
    p->Param = t;
    p->Recompute();
    return p;
  }
  // A dynamic locus in curve mode of `traced` driven by `driver`, its chain built as after
  // loading and sampled.
  TGLocLine* Dynamic(TRezObj* driver, TRezObj* traced) {
    TGLocLine* locus = Add(TGLocLine::Create(&list, traced));
    // Create has already entered the traced object as a parent. Inserting the driver at index 0
    // gives the order that Driver() and TracedPoint() read: driver first, traced object second.
    locus->Parents.InsertObj(0, driver);
    // A new locus starts as kLocusChainPending. The status is overwritten before the chain is
    // built and sampled, so the locus behaves like one that was loaded as dynamic.
    locus->TraceStatus = kLocusDynamic | kLocusCurveMode;
    locus->BuildLocusChain();
    locus->Recompute();
    return locus;
  }
  // The midpoint of a fixed A = (-1, 0.5) and P on the circle about C = (1, 0) through
  // B = (2.2, 0) (radius 1.2).
  void MidpointOnCircle() {
    // With P at parameter 0.1, an angle of 36 degrees, P is about (1.971, 0.705) and the midpoint
    // m about (0.485, 0.603). Tests move P or A, so the expected values are worked out from these
    // coordinates.
    a = Free(-1, 0.5);
    centre = Free(1, 0);
    b = Free(2.2, 0);
    circle = Add(TGCircle::Create(&list, true, centre, b));
    p = On(circle, 0.1);
    m = Add(TGMiddlePt::Create(&list, a, p, true));
  }
  TGPoint *a = nullptr, *b = nullptr, *centre = nullptr, *p = nullptr;
  TGCircle* circle = nullptr;
  TRezObj* m = nullptr;
};

TEST_F(LociTest, TheMidpointLocusIsTheHalvedCircleAtEverySampleAndFitsThatCircle) {
  MidpointOnCircle();
  // The circle itself supplies the 42 start parameters for a point that runs on it. Refinement can
  // add samples to them, hence the lower bounds of 42 further down instead of equality.
  TVector3List starts;
  circle->ResetOLCPList(starts);
  ASSERT_EQ(starts.Count(), 42);
  TGLocLine* locus = Dynamic(p, m);
  ASSERT_EQ(locus->Parents.Count(), 2);
  EXPECT_EQ(locus->Driver(), p);
  EXPECT_EQ(locus->TracedPoint(), m);
  ASSERT_TRUE(locus->IsValid());
  EXPECT_GE(locus->Samples.Count(), 42);
  int defined = 0;
  for (const TVector3& s : locus->Samples) {
    ASSERT_TRUE(s.IsValid());
    ++defined;
    // Z of a sample holds the driver's parameter, where 1 is a full turn of the circle. For Z =
    // 0.25, P is (1, 1.2) and the sample must be (0, 0.85).
    const double phi = 2 * std::numbers::pi * s.Z;
    EXPECT_NEAR(s.X, (-1 + 1 + 1.2 * std::cos(phi)) / 2, 1e-12);
    EXPECT_NEAR(s.Y, (0.5 + 1.2 * std::sin(phi)) / 2, 1e-12);
  }
  EXPECT_GE(defined, 42);
  // The chain stands where it stood.
  EXPECT_EQ(p->Param, 0.1);
  // Sampling moves P through its whole range. Restoring Param alone would not be enough: the
  // objects that depend on P must be recomputed too, so the midpoint is checked as well.
  EXPECT_NEAR(m->X, (-1 + 1 + 1.2 * std::cos(0.2 * std::numbers::pi)) / 2, 1e-12);

  std::int32_t code = 0;
  // Detection reports which standard curve the samples form. The fitted child is made by the
  // SetFittedCircle call that follows.
  ASSERT_TRUE(locus->DetectStandardCurve(code));
  EXPECT_EQ(code, kLocusFittedCircle);
  locus->SetFittedCircle(true);
  ASSERT_TRUE(locus->HasFittedCircle());
  auto* fitted = dynamic_cast<TGOLCircle*>(locus->FindFittedChild());
  ASSERT_NE(fitted, nullptr);
  EXPECT_TRUE(fitted->IsValid());
  // Halving towards A maps the centre (1, 0) to the midpoint of A and C, (0, 0.25), and the radius
  // 1.2 to 0.6.
  EXPECT_NEAR(fitted->X1, 0, 1e-9);
  EXPECT_NEAR(fitted->Y1, 0.25, 1e-9);
  EXPECT_NEAR(fitted->Radius, 0.6, 1e-9);
  EXPECT_FALSE(locus->IsVisible());  // the circle stands for it
  // Switching the fit off takes the circle out of the construction. From here on the old pointer
  // is just looked up in the list and must not be dereferenced.
  locus->SetFittedCircle(false);
  EXPECT_EQ(locus->FindFittedChild(), nullptr);
  EXPECT_FALSE(list.Contains(fitted));
  EXPECT_TRUE(locus->IsVisible());
}

TEST_F(LociTest, SwitchingTheFitOffFreesOnlyTheFittedCurveNotAnotherLineChild) {
  // A point bound to the locus and a mapped locus are children too; only the fitted
  // circle goes.
  MidpointOnCircle();
  TGLocLine* locus = Dynamic(p, m);
  // Binding a point to the locus makes the locus its parent, so this point stands among the
  // children that the search for the fitted curve has to pass over.
  TGPoint* onLocus = On(locus, 0.3);
  TRezObj* map = Add(TGSimiliarity::Create(&list, 2, Free(0, -1), nullptr));
  TRezObj* image = Add(TGMappedLocLine::Create(&list, map, locus));
  ASSERT_TRUE(locus->Children.Contains(image));
  locus->SetFittedCircle(true);
  TRezObj* fitted = locus->FindFittedChild();
  ASSERT_NE(fitted, nullptr);
  EXPECT_TRUE(fitted->IsClass(TGOLCircle::StaticClass()));
  // Ending the dynamic mode ends the fit as well, so this reaches the removal by another way than
  // SetFittedCircle(false).
  locus->SetDynamic(false);
  EXPECT_FALSE(list.Contains(fitted));
  EXPECT_TRUE(list.Contains(onLocus));
  EXPECT_TRUE(list.Contains(image));
  EXPECT_TRUE(list.Contains(map));
  EXPECT_FALSE(locus->HasFittedCurve());
}

// The traced point swings a million times per unit of its driver's x: whatever carries
// the driver, refinement ends within the sample cap and the chain stands where it stood.
TEST_F(LociTest, SamplingEndsWithinTheCapForEveryKindOfDriver) {
  // One kind of driver. The carrier is a function, so its objects enter the list when its turn
  // comes. The slider limits count when there is no carrier; the other rows give 0 and 1 just to
  // reach the last field.
  struct Case {
    const char* name;
    std::function<TRezObj*()> carrier;  // null: the driver is a slider
    double sliderMin = 0, sliderMax = 1;
    // False does not demand an invalid locus. It skips the checks for validity and the lower
    // sample count, while the cap and the finite coordinates are still tested.
    bool valid = true;
  };
  // The last three rows strain the arithmetic: the range from -1e308 to 1e308 has a width of
  // 2e308, which overflows a double, the square of the radius 1e200 overflows too, and the last
  // segment has both ends in one place.
  const Case cases[] = {
      {"segment", [this] { return Add(TGShortLine::Create(&list, Free(-2, 0), Free(2, 0), true)); }},
      {"circle", [this] { return Add(TGCircle::Create(&list, true, Free(0, 0), Free(2, 0))); }},
      {"line", [this] { return Add(TGLongLine::Create(&list, Free(-1, -1), Free(1, 1), true)); }},
      {"ray", [this] { return Add(TGHalfLine::Create(&list, Free(0, 0), Free(1, 0.5), true)); }},
      {"polygon",
       [this] {
         return Add(TGPolygon::Create(&list, true, {Free(-2, -1), Free(2, -1), Free(0, 2)}));
       }},
      {"graph", [this] { return Add(TGFunktion::Create(&list, "x^2/4")); }},
      {"slider", nullptr},
      {"slider of the widest range", nullptr, -1e308, 1e308, false},
      {"circle of a huge radius",
       [this] { return Add(TGCircle::Create(&list, true, Free(0, 0), Free(1e200, 0))); }, 0, 1,
       false},
      {"segment of no length",
       [this] { return Add(TGShortLine::Create(&list, Free(1, 1), Free(1, 1), true)); }, 0, 1,
       false},
  };
  int n = 0;
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // All cases share one list and the expressions find their driver by name, so each driver gets
    // a name of its own: D1, D2 and so on.
    const std::string name = "D" + std::to_string(++n);
    TRezObj* driver = nullptr;
    double param = 0.3;
    if (k.carrier) {
      TGPoint* d = On(k.carrier(), 0.3);
      // Read back from the point instead of assuming 0.3, because the later check is that sampling
      // leaves the parameter exactly as it stood before.
      param = d->Param;
      driver = d;
    } else {
      driver = Add(TGNumberObj::Create(&list, true, k.sliderMin, 0.5, k.sliderMax, 200));
    }
    // The name must be set before the traced point is created, since its expressions refer to the
    // driver by that name. The parent check below confirms that the reference was found.
    driver->SetName(name);
    // A point enters the expression through its coordinate, as in x(D1), a slider through its bare
    // name, as in D7.
    const std::string x = k.carrier ? "x(" + name + ")" : name;
    // One swing takes about 0.0000063 units of x, so the segment of length 4 holds some 640,000 of
    // them. Neighbouring samples stay far apart however finely the interval is split, and the cap
    // has to end the refinement.
    auto* q = Add(TGXPoint::Create(&list, x, "sin(1000000*" + x + ")", true));
    ASSERT_TRUE(q->Parents.Contains(driver));
    TGLocLine* locus = Dynamic(driver, q);
    EXPECT_LE(locus->Samples.Count(), TGLocLine::kMaxSamples);
    if (k.valid) {
      EXPECT_TRUE(locus->IsValid());
      EXPECT_GT(locus->Samples.Count(), 27);
    }
    // Break markers and undefined samples are skipped. A sample that calls itself valid must also
    // be finite, which matters most for the rows whose arithmetic overflows.
    for (const TVector3& s : locus->Samples)
      if (s.IsValid()) {
        ASSERT_TRUE(std::isfinite(s.X) && std::isfinite(s.Y)) << s.Z;
      }
    if (k.carrier) {
      // The cast holds because a driver with a carrier was made by On. The comparison is exact:
      // the old value has to be put back, not computed again.
      EXPECT_EQ(static_cast<TGPoint*>(driver)->Param, param);
    }
  }
}

TEST_F(LociTest, RefinementIsBoundedForAChainThatOscillatesWithoutEnd) {
  TGPoint* s1 = Free(-2, 0);
  TGPoint* s2 = Free(2, 0);
  TRezObj* seg = Add(TGShortLine::Create(&list, s1, s2, true));
  TGPoint* d = On(seg, 0.5);
  d->SetName("D");
  auto* q = Add(TGXPoint::Create(&list, "x(D)", "sin(1000000*x(D))", true));
  q->SetName("Q");
  TGLocLine* locus = Dynamic(d, q);
  // The point's expressions also refer to D, yet the locus keeps two parents, the driver and the
  // traced point. The objects between them belong to the chain and are not stored as parents.
  ASSERT_EQ(locus->Parents.Count(), 2);
  EXPECT_LE(locus->Samples.Count(), TGLocLine::kMaxSamples);
  EXPECT_GT(locus->Samples.Count(), 27);
}

// P on a segment from x = -2 to 2; Q = (x(P), sgn(x(P))) jumps at x = 0.
class JumpingLocusTest : public LociTest {
 protected:
  void SetUp() override {
    // The base set-up comes first because the objects below are created in its list.
    LociTest::SetUp();
    TGPoint* s1 = Free(-2, 0);
    // The ends -2 and 2.1 put the middle of the segment at x = 0.05, so the jump at x = 0 does not
    // coincide with it.
    TGPoint* s2 = Free(2.1, 0);
    TRezObj* seg = Add(TGShortLine::Create(&list, s1, s2, true));
    d = On(seg, 0.3);
    d->SetName("D");
    // The traced point runs along y = -1 left of the jump and along y = 1 right of it: two flat
    // pieces that must not be joined by a line.
    q = Add(TGXPoint::Create(&list, "x(D)", "sgn(x(D))", true));
  }
  TGPoint* d = nullptr;
  TRezObj* q = nullptr;
};

TEST_F(JumpingLocusTest, AJumpGetsABreakMarkerThatTheFileKeepsAndTwoRunsAreDrawn) {
  TGLocLine* locus = Dynamic(d, q);
  ASSERT_TRUE(locus->IsValid());
  int markers = 0;
  // A break marker is an invalid sample with both coordinates equal to kBreakCoord. Other
  // undefined samples do not count, and exact comparison works because the constant is stored, not
  // calculated.
  for (const TVector3& s : locus->Samples)
    if (!s.IsValid() && s.X == TGLocLine::kBreakCoord && s.Y == TGLocLine::kBreakCoord) ++markers;
  EXPECT_GE(markers, 1);
  // The marker ends one run and the next defined sample begins another, so the pieces at y = -1
  // and y = 1 are drawn apart.
  EXPECT_EQ(locus->ScreenRuns.size(), 2u);

  auto file = Reread();
  ASSERT_TRUE(file);
  EXPECT_NE(written.find("1.1E100;1.1E100;"), std::string::npos);
  const std::size_t at = written.find("<points>");
  ASSERT_NE(at, std::string::npos);
  const std::size_t end = written.find("</points>", at);
  // The opening tag has 8 characters, so the text between the tags starts at at + 8 and is end -
  // at - 8 long.
  const TVector3List read = TVector3List::CreateFromText(written.substr(at + 8, end - at - 8));
  int undefined = 0;
  for (const TVector3& s : read) undefined += s.IsValid() ? 0 : 1;
  // The file may hold undefined samples that are not break markers, so their number can exceed the
  // count of markers but not fall below it.
  EXPECT_GE(undefined, markers);
  // Compares the text from the first trace element on and leaves out what comes before. If there
  // were no such element, substr would throw and the test would fail.
  auto trace = [](const std::string& text) { return text.substr(text.find("<Trace ")); };
  EXPECT_EQ(trace(ObjectsText(*file)), trace(ObjectsText(list)));
}

// A fitted curve that is missing draws the locus as dots, on every run.
TEST_F(JumpingLocusTest, WithoutItsFittedCurveACurveIsDrawnAsDotsOnEveryRun) {
  TGLocLine* locus = Dynamic(d, q);
  ASSERT_EQ(locus->ScreenRuns.size(), 2u);
  plat::Canvas& canvas = c.canvas;
  const TDrawContext dc = list.DrawContext();
  // Above the middle point of each run, where a dot's ring passes and the flat curve does not.
  auto ringPixels = [&] {
    canvas.brush.style = plat::BrushStyle::Solid;
    canvas.brush.color = plat::kWhite;
    // The canvas is wiped before each drawing; otherwise the second count could include pixels
    // left from the first.
    canvas.FillRect({0, 0, 400, 300});
    locus->Draw(dc);
    int drawn = 0;
    for (const auto& run : locus->ScreenRuns) {
      const plat::Point p = run[run.size() / 2];
      // Looks PointRadius - 1 pixels above the middle sample of the run. The comparison adds 1 if
      // something was drawn there, so the result is the number of runs with a dot.
      drawn += canvas.Pixel(p.x, p.y - (PointRadius - 1)) != plat::kWhite;
    }
    return drawn;
  };
  EXPECT_EQ(ringPixels(), 0);
  // Sets the bit directly instead of switching the fit on, so the status claims a fitted line
  // while no such child exists. The next check makes sure of that.
  locus->TraceStatus |= kLocusFittedLine;
  ASSERT_EQ(locus->FindFittedChild(), nullptr);
  EXPECT_EQ(ringPixels(), 2);
}

TEST_F(JumpingLocusTest, AChainThatFailsForEveryParameterIsInvalidAndDrawsNothing) {
  // The division by zero fails wherever D stands, so no parameter gives a defined sample and no
  // run can be formed.
  auto* never = Add(TGXPoint::Create(&list, "x(D)", "1/0", true));
  TGLocLine* locus = Dynamic(d, never);
  EXPECT_FALSE(locus->IsValid());
  EXPECT_TRUE(locus->ScreenRuns.empty());
  EXPECT_FALSE(locus->IsShown());
}

TEST_F(LociTest, RecordingBuildsTheChainFromTheDragAndEndsDynamicInCurveMode) {
  MidpointOnCircle();
  // Created with the traced point alone. The driver is not known yet and has to be found from the
  // object that is dragged while recording.
  TGLocLine* locus = Add(TGLocLine::Create(&list, m));
  EXPECT_EQ(locus->TraceStatus, kLocusChainPending);
  // Recording must be switched on before the drag starts, because the drag is what supplies the
  // driver and the samples.
  list.TraceRecordState = 4;
  list.TrackMouse(list.WorldToScreen(p->X, p->Y));
  list.StartDrag(p);
  // The targets lie on the circle about C = (1, 0) with radius 1.2, the angles in radians.
  for (double angle : {0.5, 1.0, 1.5, 2.0}) MouseTo(1 + 1.2 * std::cos(angle), 1.2 * std::sin(angle));
  list.EndDrag(true);
  ASSERT_EQ(locus->Parents.Count(), 2);
  EXPECT_EQ(locus->Driver(), p);
  // The drag has settled the chain, so the pending status is gone, but the locus is not dynamic
  // yet. It holds the samples recorded on the way until EndRecording.
  EXPECT_EQ(locus->TraceStatus, 0);
  EXPECT_GE(locus->Samples.Count(), 3);
  list.TraceRecordState = 0;
  locus->EndRecording();
  EXPECT_TRUE(locus->IsDynamic());
  EXPECT_TRUE(locus->IsCurveMode());
  // At least 42 samples show that the locus was sampled anew over the whole circle, since the drag
  // made just four moves.
  EXPECT_GE(locus->Samples.Count(), 42);
}

TEST_F(LociTest, ATraceWithoutStatusIsSelectedAndOneWithoutPointsIsAPlaceholder) {
  MidpointOnCircle();
  TGLocLine* locus = Dynamic(p, m);
  // Built from the actual status so that the text is found in the written file, where Reread
  // replaces it with nothing.
  const std::string status = "trace_status=\"" + std::to_string(locus->TraceStatus) + "\"";
  auto file = Reread(status, "");
  ASSERT_TRUE(file);
  // The locus was added last, so it is the last object of the file that was read back.
  auto* read = dynamic_cast<TGLocLine*>(file->Get(file->Count() - 1));
  ASSERT_NE(read, nullptr);
  EXPECT_EQ(read->TraceStatus, 0);
  EXPECT_TRUE(read->IsSelected());
  EXPECT_FALSE(read->IsDynamic());

  const std::size_t at = written.find("<points>");
  ASSERT_NE(at, std::string::npos);
  // The 9 is the length of the closing tag, so the whole points element is cut out, not just its
  // content.
  const std::string points = written.substr(at, written.find("</points>") + 9 - at);
  auto without = Reread(points, "");
  ASSERT_TRUE(without);
  // The count is unchanged because a placeholder takes the place of the trace that cannot be read.
  // The next check shows that this object is no locus any more.
  EXPECT_EQ(without->Count(), list.Count());
  EXPECT_FALSE(without->Get(without->Count() - 1)->InheritsFrom(TGLocLine::StaticClass()));
}

TEST_F(LociTest, ADriverThatIsTheTracedPointKeepsOnlyTheCurveBitAfterLoading) {
  MidpointOnCircle();
  TGLocLine* locus = Dynamic(p, m);
  // The opening points tag belongs to the search text so that the match is the parents element of
  // the locus and not that of another object.
  auto chain = [](const TRezObj* first, const TRezObj* last) {
    return "<parents>" + std::to_string(first->Id) + ";" + std::to_string(last->Id) + "</parents><points>";
  };
  // Both parents are the traced point.
  auto file = Reread(chain(p, m), chain(m, m));
  ASSERT_TRUE(file) << written;
  auto* read = dynamic_cast<TGLocLine*>(file->Get(file->Count() - 1));
  ASSERT_NE(read, nullptr);
  // The file says dynamic and curve mode. A point cannot drive itself, so the dynamic bit is
  // dropped on loading and the way of drawing is kept.
  EXPECT_EQ(read->TraceStatus, kLocusCurveMode);
  EXPECT_FALSE(read->IsDynamic());
  (void)locus;
}

TEST_F(LociTest, ParamAtPointTakesTheLaterChordWhenBothFeetAreEquallyNear) {
  // A locus without driver or traced point, whose samples are entered by hand. The constructor
  // arguments of a sample are state, x, y and parameter.
  TGLocLine* locus = Add(TGLocLine::Create(&list, nullptr));
  locus->TraceStatus = 0;
  // A right angle at (2, 0): (0, 0) - (2, 0) - (2, 2); the point (1.5, 0.5) lies at
  // equal distance from both chords, and its feet are inside both.
  locus->Samples.Add(TVector3(0, 0, 0, 0));
  locus->Samples.Add(TVector3(0, 2, 0, 1));
  locus->Samples.Add(TVector3(0, 2, 2, 2));
  double t = 0;
  ASSERT_TRUE(locus->ParamAtPoint(1.5, 0.5, t));
  // Both feet are 0.5 away: (1.5, 0) would give 0.75, while (2, 0.5) lies a quarter of the way
  // from parameter 1 to 2 and gives 1.25.
  EXPECT_DOUBLE_EQ(t, 1.25);  // the later chord: its foot (2, 0.5)
  ASSERT_TRUE(locus->ParamAtPoint(1.2, 0.7, t));
  EXPECT_DOUBLE_EQ(t, 0.6);  // nearer to the first chord: foot (1.2, 0)
  ASSERT_TRUE(locus->ParamAtPoint(2.5, -0.5, t));
  // Neither foot falls inside its chord, so the nearest sample decides: the corner (2, 0), which
  // has parameter 1.
  EXPECT_DOUBLE_EQ(t, 1);  // beyond both chords
  ASSERT_TRUE(locus->ParamAtPoint(-1, -3, t));
  EXPECT_DOUBLE_EQ(t, 0);  // nearest the first sample
}

TEST_F(LociTest, AMappedLocusHoldsTheImagesOfItsSourceFollowsItAndReadsBack) {
  MidpointOnCircle();
  TGLocLine* locus = Dynamic(p, m);
  // The reflection in Z = (0, -1): (x, y) goes to (-x, -2 - y).
  TRezObj* map = Add(TGSimiliarity::Create(&list, 2, Free(0, -1), nullptr));
  auto* image = Add(TGMappedLocLine::Create(&list, map, locus));
  // Checks the image sample by sample. A failed ASSERT in here leaves just the lambda, and the
  // test itself goes on.
  auto expectImages = [](const TGLocLine& source, const TGLocLine& mapped) {
    ASSERT_GT(source.Samples.Count(), 0);
    ASSERT_EQ(mapped.Samples.Count(), source.Samples.Count());
    for (int i = 0; i < source.Samples.Count(); ++i) {
      const TVector3& s = source.Samples[i];
      const TVector3& t = mapped.Samples[i];
      ASSERT_EQ(t.IsValid(), s.IsValid()) << i;
      EXPECT_EQ(t.Z, s.Z);
      // An undefined sample keeps its place and parameter in the image, but its coordinates are
      // not compared: a break marker is not a point that could be reflected.
      if (!s.IsValid()) continue;
      EXPECT_EQ(t.State, s.State);
      EXPECT_NEAR(t.X, -s.X, 1e-12);
      EXPECT_NEAR(t.Y, -2 - s.Y, 1e-12);
    }
  };
  ASSERT_TRUE(image->IsValid());
  // The image is not dynamic itself. It takes its samples from the source locus and changes when
  // that changes.
  EXPECT_EQ(image->TraceStatus, kLocusCurveMode);
  EXPECT_FALSE(image->IsDynamic());
  expectImages(*locus, *image);
  double x = 0, y = 0;
  // At 0.25 P is (1, 1.2) and the midpoint (0, 0.85), so the image has to be (0, -2.85).
  ASSERT_TRUE(image->PointAtParam(0.25, x, y));  // P at the top of the circle
  EXPECT_NEAR(x, -(-1 + 1) / 2.0, 1e-9);
  EXPECT_NEAR(y, -2 - (0.5 + 1.2) / 2, 1e-9);

  // A moves: the locus is sampled again and its image follows.
  list.TrackMouse(list.WorldToScreen(a->X, a->Y));
  list.StartDrag(a);
  MouseTo(-2, -1);
  list.EndDrag(true);
  // The loci are brought up to date explicitly before their samples are compared.
  list.RecomputeLoci();
  ASSERT_NEAR(a->X, -2, 1e-9);
  // The first sample belongs to parameter 0, where P is (2.2, 0). With A at x = -2 the midpoint
  // has x = 0.1.
  EXPECT_NEAR(locus->Samples[0].X, (-2 + 1 + 1.2) / 2, 1e-6);
  expectImages(*locus, *image);

  auto file = Reread();
  ASSERT_TRUE(file);
  auto* read = dynamic_cast<TGMappedLocLine*>(file->Get(file->Count() - 1));
  ASSERT_NE(read, nullptr);
  // The stored order is the locus first and the map second, the reverse of the arguments of
  // Create. A file with the two swapped gives an invalid object.
  EXPECT_EQ(read->Parents.Get(0)->Id, locus->Id);
  EXPECT_EQ(read->Parents.Get(1)->Id, map->Id);
  EXPECT_EQ(read->TraceStatus, kLocusCurveMode);
  expectImages(*static_cast<const TGLocLine*>(read->Parents.Get(0)), *read);
  auto mapped = [](const std::string& text) { return text.substr(text.find("<MappedTrace ")); };
  EXPECT_EQ(mapped(ObjectsText(*file)), mapped(ObjectsText(list)));
}

// Loci of a file whose parents are of the wrong kind or missing, whose status or samples
// are out of range: each loads, computes, draws, follows a drag and is written again.
TEST_F(LociTest, BrokenLociOfAFileEndInADefinedResult) {
  MidpointOnCircle();
  TGLocLine* locus = Dynamic(p, m);
  TRezObj* map = Add(TGSimiliarity::Create(&list, 2, a, nullptr));
  auto id = [](const TRezObj* o) { return std::to_string(o->Id); };
  // Writes one element with the id 90, under which the loop looks the object up again after
  // loading.
  auto element = [](const std::string& tag, const std::string& attributes, const std::string& parents,
                    const std::string& points = "") {
    return "<" + tag + " id=\"90\"" + attributes + "><parents>" + parents + "</parents><points>" + points +
           "</points></" + tag + ">";
  };
  const std::string dynamic = " trace_status=\"3\"";
  // What a case must lead to: kAny asks for no more than a defined result, kInvalid for an object
  // that is not valid, kUnreadable for a placeholder and kLeftOut for no object at all.
  enum TResult { kAny, kInvalid, kUnreadable, kLeftOut };
  struct Case {
    const char* name;
    std::string element;
    TResult result;
  };
  // Numbers at the edge of the range separate two outcomes: 1e308 still fits a double and is read,
  // while 1e400 does not and makes the whole element unreadable.
  const Case cases[] = {
      {"a circle drives and is traced", element("Trace", dynamic, id(circle) + ";" + id(circle)), kAny},
      {"the traced object is a circle", element("Trace", dynamic, id(p) + ";" + id(circle)), kAny},
      {"a driver that is missing", element("Trace", dynamic, "777;" + id(m)), kAny},
      {"a traced point that is missing", element("Trace", dynamic, id(p) + ";777"), kAny},
      {"the locus among its own parents", element("Trace", dynamic, id(p) + ";90;" + id(m)), kLeftOut},
      {"samples at the ends of the range", element("Trace", " trace_status=\"2\"", id(p) + ";" + id(m),
                                                   "-1e308;1e308;1e308 3;4;5 1.1E100;1.1E100;7 1e300;5;-0"),
       kAny},
      {"a sample out of range", element("Trace", " trace_status=\"2\"", id(p) + ";" + id(m), "1e400;0;0 3;4;5"),
       kUnreadable},
      {"samples that are no numbers", element("Trace", " trace_status=\"2\"", id(p) + ";" + id(m), "1;2;x ;;; 5"),
       kUnreadable},
      {"a status out of range", element("Trace", " trace_status=\"2147483647\"", id(p) + ";" + id(m)), kAny},
      {"a status that is no number", element("Trace", " trace_status=\"x\"", id(p) + ";" + id(m)), kUnreadable},
      {"a negative status", element("Trace", " trace_status=\"-7\"", id(p) + ";" + id(m)), kAny},
      {"a mapped locus of swapped parents", element("MappedTrace", "", id(map) + ";" + id(locus)), kInvalid},
      {"a mapped locus of a point", element("MappedTrace", "", id(a) + ";" + id(map)), kInvalid},
      {"a mapped locus of one parent", element("MappedTrace", "", id(locus)), kInvalid},
      {"a fitted circle of a point",
       "<CircleTrace id=\"90\"><parents>" + id(a) + "</parents><position x1=\"0\" y1=\"0\" x2=\"1\" "
       "y2=\"0\"/><radius>1</radius></CircleTrace>",
       kInvalid},
      {"a fitted line of no parent",
       "<LineTrace id=\"90\"><position x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"/></LineTrace>", kInvalid},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    // The element goes in just before the end of the object list, behind the objects it names as
    // parents.
    auto file = Reread("</objlist>", k.element + "</objlist>");
    ASSERT_TRUE(file) << written;
    TRezObj* read = file->FindById(90);
    // An object among its own ancestors is left out of the construction.
    ASSERT_EQ(read == nullptr, k.result == kLeftOut);
    if (!read) continue;
    // An element that cannot be read stands as a placeholder.
    EXPECT_EQ(read->IsClass(TGUnknown::StaticClass()), k.result == kUnreadable);
    // Recomputing and drawing come before the checks, so the bounds are tested on what the locus
    // makes of the data, not just on what was loaded.
    file->RecomputeAll();
    file->RedrawAll();
    if (auto* l = dynamic_cast<TGLocLine*>(read)) {
      EXPECT_LE(l->Samples.Count(), TGLocLine::kMaxSamples);
      for (const TVector3& s : l->Samples)
        if (s.IsValid()) {
          EXPECT_TRUE(std::isfinite(s.X) && std::isfinite(s.Y)) << s.Z;
        }
    }
    if (k.result == kInvalid) {
      EXPECT_FALSE(read->IsValid());
    }
    // P keeps its id in the file, so it can be dragged there even when the broken locus does not
    // depend on it. The target (1, -1.2) is the lowest point of the circle.
    TRezObj* driver = file->FindById(p->Id);
    file->StartDrag(driver);
    const plat::Point to = file->WorldToScreen(1, -1.2);
    file->DragTo(to.x, to.y, false);
    file->EndDrag(true);
    if (k.result != kUnreadable) {
      EXPECT_NE(ObjectsText(*file).find("id=\"90\""), std::string::npos);
    }
  }
}

// The oldest stream: the object part, then the sample list with the tags given.
std::string OldestTrace(std::int16_t listTag, std::int16_t pointTag) {
  // Writes the stream field by field. The reader takes the fields in the same order and width, so
  // a value added, dropped or widened here shifts all that follow.
  TStreamWriter s;
  plat::ByteWriter& w = s.w;
  for (std::int16_t v : {12, 0, 1}) w.WriteInt16(v);
  w.WriteBytes("o", 1);
  for (std::int16_t v : {0, 0, 1, 0, 0, 1}) w.WriteInt16(v);
  w.WriteUInt16(0x3200);
  for (std::int16_t v : {7, 0, 0, 50, 0, 0, 0}) w.WriteInt16(v);
  w.WriteDouble(0);
  // The 2 is the number of points written below and must change with them. The casts are needed
  // because the elements of a braced list in a range-based for must share one type.
  for (std::int16_t v : {listTag, std::int16_t{2}, std::int16_t{0}, std::int16_t{0}}) w.WriteInt16(v);
  // Each point brings its own tag before its coordinates. The points are (1, -1) and (2, -2).
  for (double x : {1.0, 2.0}) {
    w.WriteInt16(pointTag);
    w.WriteDouble(x);
    w.WriteDouble(-x);
  }
  return w.Data();
}

TEST_F(LociTest, TheOldestStreamNeedsItsListAndPointTags) {
  struct Case {
    std::int16_t list, point;
    const char* error;
  };
  // The first row has both tags right; each of the others changes one tag by 1 and names the
  // message that this must raise.
  for (const Case& k : {Case{50, 169, nullptr}, Case{51, 169, "PunkteListe erwartet!"},
                        Case{50, 168, "OrtsLinienPunkt erwartet!"}}) {
    const std::string data = OldestTrace(k.list, k.point);
    plat::ByteReader r(data);
    TOwned<TGLocLine> locus = NewRezObj<TGLocLine>(&list, false);
    try {
      locus->CreateFromBinary(r, &list);
      // Reached when nothing was thrown, so it fails for a case that expects an error. The handler
      // makes the opposite check, and an exception of another type fails the test.
      EXPECT_EQ(k.error, nullptr);
      EXPECT_EQ(locus->TraceStatus, kLocusNoChain);
      EXPECT_TRUE(locus->Parents.IsEmpty());  // the stored parent 7 is dropped
      ASSERT_EQ(locus->Samples.Count(), 2);
      EXPECT_EQ(locus->Samples[1].X, 2);
      EXPECT_EQ(locus->Samples[1].Y, -2);
    } catch (const EStreamError& e) {
      ASSERT_NE(k.error, nullptr) << e.what();
      EXPECT_STREQ(e.what(), k.error);
    }
  }
}

TEST_F(LociTest, ASecondDynamicLocusOfTheSameChainHasNoDynamicItem) {
  MidpointOnCircle();
  TGLocLine* first = Dynamic(p, m);
  TGLocLine* second = Add(TGLocLine::Create(&list, m));
  second->Parents.InsertObj(0, p);
  // Set up by hand with the same driver and traced point as the first locus, so both are dynamic
  // for one chain.
  second->TraceStatus = kLocusDynamic | kLocusCurveMode;
  second->BuildLocusChain();
  // Builds the menu anew for each question, because the items depend on the present state of both
  // loci.
  auto hasItem = [](TRezObj* o, int tag) {
    TPopupMenu menu;
    o->BuildContextMenu(menu);
    for (const TMenuItem& item : menu.Items)
      if (item.Tag == tag) return true;
    return false;
  };
  EXPECT_FALSE(hasItem(second, 70));
  EXPECT_TRUE(hasItem(second, 75));
  second->SetDynamic(false);
  EXPECT_TRUE(hasItem(first, 70));   // the second is not dynamic now
  EXPECT_FALSE(hasItem(second, 70));  // while the first is
  EXPECT_FALSE(hasItem(second, 75));
}

TEST_F(LociTest, DotsAreDrawnForEveryRunAndErasedWithTheBackground) {
  MidpointOnCircle();
  TGLocLine* locus = Dynamic(p, m);
  // Dynamic has set the curve mode, which must be taken back for the samples to be drawn as dots.
  locus->SetCurveMode(false);
  // The traced midpoint has no jump, so no break marker splits the samples and they form a single
  // run.
  ASSERT_EQ(locus->ScreenRuns.size(), 1u);
  plat::Canvas& canvas = c.canvas;
  canvas.brush.style = plat::BrushStyle::Solid;
  canvas.brush.color = plat::kWhite;
  canvas.FillRect({0, 0, 400, 300});
  const TDrawContext dc = list.DrawContext();
  locus->Draw(dc);
  const plat::Point dot = locus->ScreenRuns[0][5];
  EXPECT_NE(canvas.Pixel(dot.x + 3, dot.y), plat::kWhite);
  locus->Erase(dc);
  EXPECT_EQ(canvas.Pixel(dot.x + 3, dot.y), plat::kWhite);
}

// The example: the locus of the midpoint of A and P on k1, its image in A, and the locus
// of the midpoint of G and D on the segment s, which its fitted line g1 stands for.
TEST_F(LociTest, TheExampleShowsItsLociAndTheyFollowADragOfTheCarrier) {
  TRezObjListe templ(plat::WindowHandle(), {0, 0, 750, 600}, &c.canvas);
  auto file = LoadExample("loci.pnz", templ);
  ASSERT_TRUE(file);
  auto named = [&](const char* name) { return file->FindByName(name); };
  auto* onCircle = dynamic_cast<TGLocLine*>(named("OL1"));
  auto* image = dynamic_cast<TGMappedLocLine*>(named("OL2"));
  auto* onSegment = dynamic_cast<TGLocLine*>(named("OL3"));
  auto* fitted = dynamic_cast<TGOLLongLine*>(named("g1"));
  TRezObj *pa = named("A"), *pc = named("C"), *pb = named("B"), *pf = named("F"), *pg = named("G");
  // Covers the casts too: an object that is missing or of another kind gives null and ends the
  // test before it is used.
  ASSERT_TRUE(onCircle && image && onSegment && fitted && pa && pc && pb && pf && pg);
  for (TRezObj* o : {static_cast<TRezObj*>(onCircle), static_cast<TRezObj*>(image), static_cast<TRezObj*>(fitted)}) {
    EXPECT_TRUE(o->IsValid()) << o->Name;
    EXPECT_TRUE(o->IsShown()) << o->Name;
  }
  EXPECT_TRUE(onSegment->IsDynamic());
  EXPECT_EQ(onSegment->FindFittedChild(), fitted);
  EXPECT_FALSE(onSegment->IsVisible());  // the fitted line stands for it
  // Every defined sample on the circle about (cx, cy) of radius r.
  auto onCircleAbout = [](const TGLocLine& l, double cx, double cy, double r) {
    int defined = 0;
    for (const TVector3& s : l.Samples)
      if (s.IsValid()) {
        ++defined;
        if (std::fabs(std::hypot(s.X - cx, s.Y - cy) - r) > 1e-9) return false;
      }
    return defined >= 42;
  };
  // Works out the expected figures from the present positions, so it can be repeated after each
  // drag. The circle about C through B is halved towards A: centre midway between A and C, radius
  // half of CB. The image in A has its centre at 2A minus that centre.
  auto expectFollowing = [&] {
    const double r = std::hypot(pb->X - pc->X, pb->Y - pc->Y) / 2;
    const double mx = (pa->X + pc->X) / 2, my = (pa->Y + pc->Y) / 2;
    EXPECT_TRUE(onCircleAbout(*onCircle, mx, my, r));
    EXPECT_TRUE(onCircleAbout(*image, 2 * pa->X - mx, 2 * pa->Y - my, r));
    // The fitted line runs through the midpoints of G and the segment's ends.
    TRezObj* pe = named("E");
    // The midpoints of G with the two ends of the segment determine the line on which the midpoint
    // of G and D runs.
    EXPECT_TRUE(fitted->ContainsPoint((pe->X + pg->X) / 2, (pe->Y + pg->Y) / 2));
    EXPECT_TRUE(fitted->ContainsPoint((pf->X + pg->X) / 2, (pf->Y + pg->Y) / 2));
  };
  expectFollowing();
  // The centre of the driver's circle, then an end of the driver's segment.
  DragInFile(*file, pc, 1, -2);
  // Confirms that the drag arrived. The tolerance can be coarse because the checks that follow
  // start from where C really stands.
  ASSERT_NEAR(pc->X, 1, 0.05);
  expectFollowing();
  DragInFile(*file, pf, 8, 5);
  ASSERT_NEAR(pf->Y, 5, 0.05);
  expectFollowing();
}

}  // namespace
