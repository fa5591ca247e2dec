// Function graphs against closed forms (radians, refinement, jumps, plateaus, the term as
// parents and its edits), the integral areas and Riemann sums over them: values, fills,
// files, bad bounds and strip counts.
#include "objects/RezFunction.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <initializer_list>
#include <numbers>
#include <string>
#include <vector>

#include "model/RezNumbers.h"
#include "objects/ExampleFile.h"
#include "support/KindFixture.h"

namespace {

constexpr double kPi = std::numbers::pi;

class GraphsTest : public KindTest {
 protected:
  TGFunktion* Graph(const std::string& term) {
    TGFunktion* g = Add(TGFunktion::Create(&list, term));
    g->SetVisible(g->IsValid());
    return g;
  }
  template <class T>
  T* AreaOver(std::vector<TRezObj*> parents) {
    TOwned<T> area = NewRezObj<T>(&list, true);
    for (TRezObj* p : parents) area->AddParent(p);
    area->AfterLoad(true);
    return Add(std::move(area));
  }
  TGIntArea* IntArea(std::vector<TRezObj*> parents) {
    TGIntArea* a = AreaOver<TGIntArea>(std::move(parents));
    a->Recompute();
    return a;
  }
  TGRiemannArea* Sum(std::vector<TRezObj*> parents, const std::string& intervals, bool upper) {
    TGRiemannArea* s = AreaOver<TGRiemannArea>(std::move(parents));
    s->IsUpperSum = upper;
    s->SetIntervalTerm(intervals);
    s->Recompute();
    return s;
  }
  // The samples between two break markers, each as its list.
  static std::vector<std::vector<TVector3>> Pieces(const TGFunktion& f) {
    std::vector<std::vector<TVector3>> pieces(1);
    for (const TVector3& s : f.Samples) {
      if (!s.IsValid()) {
        if (!pieces.back().empty()) pieces.emplace_back();
        continue;
      }
      pieces.back().push_back(s);
    }
    if (pieces.back().empty()) pieces.pop_back();
    return pieces;
  }
  // The integral areas and sums of a file: the construction of the test with one more
  // element in front of the end of the object list.
  std::unique_ptr<TRezObjListe> WithElement(const std::string& element) { return Reread("</objlist>", element + "</objlist>"); }
};

TEST_F(GraphsTest, SamplesFollowTheClosedFormInRadians) {
  struct Case {
    const char* term;
    std::function<double(double)> f;
  };
  const Case cases[] = {
      {"sin(x)", [](double x) { return std::sin(x); }},
      {"x^2-1", [](double x) { return x * x - 1; }},
      {"sqrt(x)", [](double x) { return x >= 0 ? std::sqrt(x) : NAN; }},
      {"1/x", [](double x) { return x != 0 ? 1 / x : NAN; }},
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.term);
    TGFunktion* g = Graph(t.term);
    ASSERT_TRUE(g->IsValid());
    EXPECT_FALSE(g->ScreenRuns.empty());
    int inWindow = 0;
    for (const TVector3& s : g->Samples) {
      if (!s.IsValid()) continue;
      EXPECT_NEAR(s.Y, t.f(s.X), 1e-9) << s.X;
      inWindow += list.IsInWorldWindow(s.X, s.Y);
    }
    EXPECT_GT(inWindow, 10);
  }
  const TGFunktion* sine = Graph("sin(x)");
  double y = 0;
  ASSERT_TRUE(sine->Evaluate(kPi / 2, y));
  EXPECT_NEAR(y, 1, 1e-15);
  ASSERT_TRUE(sine->EvaluateDerivative(1, 0, y));
  EXPECT_NEAR(y, 1, 1e-12);
  EXPECT_FALSE(sine->Evaluate(NAN, y));
}

TEST_F(GraphsTest, FloorStepsBreakBetweenPlateausThatKeepTheirEnds) {
  TGFunktion* f = Graph("floor(x)");
  ASSERT_TRUE(f->IsValid());
  const auto pieces = Pieces(*f);
  const double left = list.View().WorldXMin(), right = list.View().WorldXMax();
  // The window runs from -5 to 5: every unit step inside it is a break.
  ASSERT_GE(pieces.size(), 10u);
  for (const auto& piece : pieces) {
    const double y = piece.front().Y;
    // Beyond the view the graph is not refined, so its steps there need not break.
    for (const TVector3& s : piece) {
      if (s.X >= left && s.X <= right) {
        EXPECT_EQ(s.Y, y) << "a break marker is missing at " << s.X;
      }
    }
    const double s = piece.front().X, e = piece.back().X;
    if (s < left || e > right) continue;
    ASSERT_EQ(piece.size(), 4u) << s;
    EXPECT_NEAR(piece[1].X, s + 1e-6, 1e-12);
    EXPECT_NEAR(piece[2].X, e - 1e-6, 1e-12);
    // Refined down to the parameter gap at both steps.
    EXPECT_NEAR(s, std::round(s), 1e-5);
    EXPECT_NEAR(e, std::round(e), 1e-5);
  }
}

TEST_F(GraphsTest, TangentBreaksAtThePolesAndItsLengthLeavesOutTheJumps) {
  TGFunktion* f = Graph("tan(x)");
  ASSERT_TRUE(f->IsValid());
  std::vector<double> markers;
  for (int i = 1; i + 1 < f->Samples.Count(); ++i)
    if (!f->Samples[i].IsValid()) markers.push_back(f->Samples[i].Z);
  const double poles[] = {-3 * kPi / 2, -kPi / 2, kPi / 2, 3 * kPi / 2};
  for (double pole : poles) {
    bool found = false;
    for (double m : markers) found = found || std::fabs(m - pole) < 1e-5;
    EXPECT_TRUE(found) << pole;
  }
  // Only near the poles, where the chords rise 10000 times faster than they advance.
  for (double m : markers) {
    double nearest = 1e9;
    for (double pole : poles) nearest = std::min(nearest, std::fabs(m - pole));
    EXPECT_LT(nearest, 0.02) << m;
  }
  // The chords within the pieces only: far less than a single jump across a pole.
  double chords = 0;
  for (const auto& piece : Pieces(*f))
    for (std::size_t i = 1; i < piece.size(); ++i)
      chords += std::hypot(piece[i].X - piece[i - 1].X, piece[i].Y - piece[i - 1].Y);
  EXPECT_NEAR(f->DrawnLength, chords, 1e-9 * chords);
  EXPECT_TRUE(std::isfinite(f->DrawnLength));
}

TEST_F(GraphsTest, TheTermsObjectsAreParentsAndABadEditKeepsTheTerm) {
  TGPoint* p = Free(1, 2);
  p->Name = "P";
  TGFunktion* f = Graph("x+y(P)");
  ASSERT_TRUE(f->IsValid());
  EXPECT_TRUE(f->Parents.Contains(p));
  EXPECT_TRUE(p->Children.Contains(f));
  double y = 0;
  ASSERT_TRUE(f->Evaluate(1, y));
  EXPECT_DOUBLE_EQ(y, 3);
  MoveTo(p, 1, -1);
  ASSERT_TRUE(f->Evaluate(1, y));
  EXPECT_DOUBLE_EQ(y, 0);

  f->SetTermText("x*(+");
  EXPECT_EQ(f->GetTermText(), "x+y(P)");
  EXPECT_TRUE(f->Parents.Contains(p));
  EXPECT_TRUE(f->IsValid());
  f->SetTermText("2*x");
  EXPECT_FALSE(f->Parents.Contains(p));
  EXPECT_FALSE(p->Children.Contains(f));
  ASSERT_TRUE(f->EvaluateDerivative(1, 5, y));
  EXPECT_DOUBLE_EQ(y, 2);
  std::string value;
  f->GetValueText(value);
  EXPECT_EQ(value, ": y = 2*x");
  // A text that never parsed makes an invalid graph.
  EXPECT_FALSE(Graph("2*x+")->IsValid());
}

TEST_F(GraphsTest, WrittenAndReadBackUnchanged) {
  TGPoint* p = Free(1, 2);
  p->Name = "P";
  TGFunktion* f = Graph("x^2*y(P)-1");
  TGIntArea* a = IntArea({Free(0, 0), Free(2, 0), f});
  Sum({a->Parents.Get(0), a->Parents.Get(1), f}, "4", true);
  auto file = Reread();
  ASSERT_TRUE(file);
  auto* g = dynamic_cast<TGFunktion*>(file->Get(f->IndexInOwner()));
  ASSERT_NE(g, nullptr);
  EXPECT_TRUE(g->IsValid());
  EXPECT_EQ(g->GetTermText(), f->GetTermText());
  EXPECT_TRUE(g->LoadedTermText.empty());
  EXPECT_EQ(g->Samples.Count(), f->Samples.Count());
  auto* b = dynamic_cast<TGIntArea*>(file->Get(a->IndexInOwner()));
  ASSERT_NE(b, nullptr);
  EXPECT_NEAR(b->IntegralValue, a->IntegralValue, 1e-12);
  EXPECT_EQ(ObjectsText(*file), ObjectsText(list));
}

TEST_F(GraphsTest, AnIntegralAreaIsTheDefiniteIntegralOverItsBounds) {
  TGFunktion* f = Graph("x^2");
  TGFunktion* g = Graph("x");
  struct Case {
    double a, b;
    bool second;
    double value;
  };
  const Case cases[] = {
      {0, 3, false, 9},            // one bound beyond the window's top
      {3, 0, false, -9},           // bounds swapped
      {-1, 2, false, 3},           //
      {0, 1, true, 1.0 / 3 - 0.5}, // between the two graphs
      {1.5, 1.5, false, 0},        // equal bounds
      {-1e6, 1e6, false, 2e18 / 3},  // far beyond the window
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(testing::Message() << t.a << " " << t.b);
    std::vector<TRezObj*> parents{Free(t.a, 0), Free(t.b, 0), f};
    if (t.second) parents.push_back(g);
    TGIntArea* area = IntArea(parents);
    ASSERT_TRUE(area->IsValid());
    EXPECT_EQ(area->HasSecondGraph, t.second);
    EXPECT_NEAR(area->GetValue(5), t.value, 1e-6 * std::max(1.0, std::fabs(t.value)));
  }
}

TEST_F(GraphsTest, TheFillLiesUnderTheGraphAndStopsAtTheWindowEdge) {
  TGFunktion* f = Graph("x^2/4");
  // From x = 1 to x = 9: the right bound lies beyond the window (x = 5 at pixel 400).
  TGIntArea* area = IntArea({Free(1, 0), Free(9, 0), f});
  ASSERT_TRUE(area->IsValid());
  ASSERT_TRUE(area->Region);
  const plat::Rect box = area->Region->BoundingBox();
  EXPECT_NEAR(box.left, 240, 1);
  EXPECT_EQ(box.right, 400);
  EXPECT_EQ(area->Xs2, 400);
  auto inside = [&](double x, double y) {
    const plat::Point p = list.WorldToScreen(x, y);
    return area->Region->Contains(p.x, p.y);
  };
  EXPECT_TRUE(inside(2, 0.5));    // under f(2) = 1
  EXPECT_FALSE(inside(2, 1.5));   // above it
  EXPECT_FALSE(inside(0.5, 0.05));  // left of the bound
  EXPECT_FALSE(inside(2, -0.5));  // below the axis
  EXPECT_TRUE(inside(4.5, 3));    // under f(4.5) = 5.06
  // Its label sits at the middle of the fill.
  EXPECT_GT(area->X, 1);
  EXPECT_LT(area->X, 5);
}

TEST_F(GraphsTest, RiemannSumsOfXOverTheUnitInterval) {
  TGFunktion* f = Graph("x");
  TGPoint* a = Free(0, 0);
  TGPoint* b = Free(1, 0);
  // One scan step is a tenth of a pixel: 0.0025 world units at 40 pixels per unit.
  const double step = 0.1 / 40;
  TGRiemannArea* upper = Sum({a, b, f}, "4", true);
  TGRiemannArea* lower = Sum({a, b, f}, "4", false);
  ASSERT_TRUE(upper->IsValid());
  ASSERT_TRUE(lower->IsValid());
  EXPECT_EQ(upper->StripCount, 4);
  EXPECT_NEAR(upper->GetValue(5), 0.625, step);
  EXPECT_NEAR(lower->GetValue(5), 0.375, step);
  EXPECT_EQ(upper->StripPolygon.size(), 10u);
  EXPECT_EQ(upper->FindPartnerSum(), lower);
  // Bounds swapped: the strips run backwards and the sum changes its sign.
  MoveTo(a, 1, 0);
  MoveTo(b, 0, 0);
  EXPECT_NEAR(upper->GetValue(5), -0.625, step);
  // The fill of the lower sum holds its strips and nothing above them.
  MoveTo(a, 0, 0);
  MoveTo(b, 1, 0);
  auto inside = [&](double x, double y) {
    const plat::Point p = list.WorldToScreen(x, y);
    return lower->Region->Contains(p.x, p.y);
  };
  EXPECT_TRUE(inside(0.6, 0.45));
  EXPECT_FALSE(inside(0.6, 0.55));
  EXPECT_FALSE(inside(0.1, 0.05));  // the first strip has height 0
}

TEST_F(GraphsTest, TheStripCountIsTheTruncatedTermWithinOneTo256) {
  TGFunktion* f = Graph("x");
  TGPoint* a = Free(0, 0);
  TGPoint* b = Free(1, 0);
  const std::pair<const char*, int> cases[] = {{"0", 1}, {"-3", 1}, {"4.9", 4}, {"1000", 256}, {"10^300", 256}};
  for (const auto& [text, strips] : cases) {
    SCOPED_TRACE(text);
    TGRiemannArea* s = Sum({a, b, f}, text, false);
    ASSERT_TRUE(s->IsValid());
    EXPECT_EQ(s->StripCount, strips);
    EXPECT_EQ(s->StripPoints.size(), static_cast<std::size_t>(strips) + 1);
  }
  // An interval term that gives no number makes the sum invalid.
  for (const char* text : {"1/0", "sqrt(-1)", "2+"}) EXPECT_FALSE(Sum({a, b, f}, text, false)->IsValid()) << text;
}

TEST_F(GraphsTest, BadBoundsAndGraphsEndInAnInvalidAreaWithoutHanging) {
  TGFunktion* f = Graph("x^2");
  TGFunktion* root = Graph("sqrt(x)");
  TGPoint* a = Free(-1e6, 0);
  TGPoint* b = Free(1e6, 0);
  // Far bounds: each strip's scan is bounded, not a tenth of a pixel over 2e6 units.
  TGRiemannArea* wide = Sum({a, b, f}, "256", true);
  ASSERT_TRUE(wide->IsValid());
  EXPECT_GT(wide->GetValue(5), 2e18 / 3);
  double y = 0;
  EXPECT_FALSE(f->FindSegmentMax(-1e300, 1e300, y));  // x^2 overflows on the way
  EXPECT_TRUE(root->FindSegmentMax(0, 1e300, y));
  EXPECT_FALSE(f->FindSegmentMax(-INFINITY, 1, y));
  EXPECT_FALSE(f->FindSegmentMin(0, NAN, y));
  ASSERT_TRUE(f->FindSegmentMin(2, -1, y));  // bounds in either order
  EXPECT_EQ(y, 0);
  // A strip on which f is undefined, a parent of the wrong kind, a missing graph.
  EXPECT_FALSE(Sum({Free(-1, 0), Free(1, 0), root}, "4", true)->IsValid());
  EXPECT_FALSE(IntArea({Free(-1, 0), Free(1, 0), root})->IsValid());
  EXPECT_FALSE(IntArea({Free(-1, 0), Free(1, 0), a})->IsValid());
  EXPECT_FALSE(IntArea({Free(-1, 0), Free(1, 0)})->IsValid());
}

// Bounds dragged to equal, reversed, huge and far places: the areas and sums over them
// end, valid with a finite value or invalid, and their pictures are drawn.
TEST_F(GraphsTest, NoBoundOfAnAreaOrSumHangsItsRecompute) {
  TGFunktion* f = Graph("x^2/4-1");
  TGPoint* a = Free(0, 0);
  TGPoint* b = Free(1, 0);
  TGIntArea* area = IntArea({a, b, f});
  TGRiemannArea* upper = Sum({a, b, f}, "256", true);
  TGRiemannArea* lower = Sum({a, b, f}, "7", false);
  struct Case {
    double x1, x2;
    bool valid;  // every one of them
  };
  const Case cases[] = {
      {2, 2, true},  {3, -2, true},          {1e15, 1e15 + 1, true}, {1e15, 1e15, true},
      {-1e9, 1e9, true}, {-1e300, 1e300, false}, {1e308, -1e308, false}, {-1e154, 1e154, false},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.x1 << " " << k.x2);
    MoveTo(a, k.x1, 0);
    MoveTo(b, k.x2, 0);
    for (TGIntArea* s : {area, static_cast<TGIntArea*>(upper), static_cast<TGIntArea*>(lower)}) {
      if (k.valid) {
        EXPECT_TRUE(s->IsValid()) << s->ClassType().Name();
      }
      if (s->IsValid()) {
        EXPECT_TRUE(std::isfinite(s->GetValue(5))) << s->ClassType().Name();
      }
      s->Draw(list.DrawContext());
    }
    // The upper sum lies above the lower one in the direction of the bounds.
    if (k.valid) {
      const double sign = k.x2 >= k.x1 ? 1 : -1;
      EXPECT_GE(sign * (upper->GetValue(5) - lower->GetValue(5)), -1e-9 * std::fabs(upper->GetValue(5)));
    }
    if (k.x1 == k.x2) {
      EXPECT_EQ(area->GetValue(5), 0);
      EXPECT_EQ(upper->GetValue(5), 0);
    }
  }
}

TEST_F(GraphsTest, RiemannSumsFromAFileTakeTheirTypeInAnyCase) {
  TGFunktion* f = Graph("x");
  TGPoint* a = Free(0, 0);
  TGPoint* b = Free(1, 0);
  const std::string parents = std::to_string(a->Id) + ";" + std::to_string(b->Id) + ";" + std::to_string(f->Id);
  const std::pair<const char*, bool> cases[] = {
      {"uppersum", true}, {"UpperSum", true}, {"UPPERSUM", true}, {"lowersum", false}, {"upper", false}, {"", false}};
  for (const auto& [type, upper] : cases) {
    SCOPED_TRACE(type);
    auto file = WithElement(std::string("<RiemannArea id=\"99\" type=\"") + type +
                            "\" intervals=\"4\"><appearance color=\"$00FF0000\"></appearance><parents>" + parents +
                            "</parents></RiemannArea>");
    ASSERT_TRUE(file);
    auto* s = dynamic_cast<TGRiemannArea*>(file->FindById(99));
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->IsUpperSum, upper);
    ASSERT_TRUE(s->IsValid());
    EXPECT_NEAR(s->GetValue(5), upper ? 0.625 : 0.375, 0.0025);
  }
  // A missing parent leaves an invalid sum.
  auto file = WithElement("<RiemannArea id=\"99\" type=\"uppersum\" intervals=\"4\"><parents>" +
                          std::to_string(a->Id) + ";777;" + std::to_string(f->Id) + "</parents></RiemannArea>");
  ASSERT_TRUE(file);
  auto* s = dynamic_cast<TGRiemannArea*>(file->FindById(99));
  ASSERT_NE(s, nullptr);
  EXPECT_FALSE(s->IsValid());
}

TEST_F(GraphsTest, ThePushedStateComesBackAfterADrag) {
  TGFunktion* f = Graph("x^2");
  TGPoint* b = Free(2, 0);
  TGRiemannArea* s = Sum({Free(0, 0), b, f}, "8", true);
  const double before = s->GetValue(5);
  const std::vector<plat::Point> polygon = s->StripPolygon;
  s->PushState();
  MoveTo(b, 1, 0);
  EXPECT_NE(s->GetValue(5), before);
  s->PopState();
  EXPECT_EQ(s->GetValue(5), before);
  EXPECT_EQ(s->StripPolygon, polygon);
  ASSERT_TRUE(s->Region);
}

// The example: the area under f from A to B and an upper sum of g in six strips from C
// to D, both following the drag of a bound.
TEST_F(GraphsTest, TheExampleShowsItsGraphsAndAreasAndTheyFollowADragOfABound) {
  TRezObjListe templ(plat::WindowHandle(), {0, 0, 750, 600}, &c.canvas);
  auto file = LoadExample("graphs.pnz", templ);
  ASSERT_TRUE(file);
  auto named = [&](const char* name) { return file->FindByName(name); };
  auto* f = dynamic_cast<TGFunktion*>(named("f"));
  auto* g = dynamic_cast<TGFunktion*>(named("g"));
  auto* area = dynamic_cast<TGIntArea*>(named("Int1"));
  auto* sum = dynamic_cast<TGRiemannArea*>(named("Int2"));
  TRezObj *pb = named("B"), *pc = named("C");
  ASSERT_TRUE(f && g && area && sum && pb && pc);
  for (TRezObj* o : std::initializer_list<TRezObj*>{f, g, area, sum}) {
    EXPECT_TRUE(o->IsValid()) << o->Name;
    EXPECT_TRUE(o->IsShown()) << o->Name;
  }
  auto expectValues = [&] {
    // The integral of 0.2 x^2 + 1 from -6 to x(B).
    const double xb = pb->X;
    EXPECT_NEAR(area->GetValue(5), 0.2 / 3 * (xb * xb * xb + 216) + xb + 6, 1e-9);
    // Six strips from x(C) to 7, each at the largest value of 2 sin(x) + 3 on it.
    const double h = (7 - pc->X) / 6;
    double upper = 0;
    for (int i = 0; i < 6; ++i) {
      double best = -1e9;
      for (int k = 0; k <= 20000; ++k) best = std::max(best, 2 * std::sin(pc->X + (i + k / 20000.0) * h) + 3);
      upper += h * best;
    }
    EXPECT_NEAR(sum->GetValue(5), upper, 1e-4);
  };
  expectValues();
  DragInFile(*file, pb, 2, 0);
  ASSERT_NEAR(pb->X, 2, 0.05);
  expectValues();
  DragInFile(*file, pc, -0.5, 0);
  ASSERT_NEAR(pc->X, -0.5, 0.05);
  expectValues();
}

}  // namespace
