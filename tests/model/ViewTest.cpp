#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <memory>
#include <vector>

#include "base/GlobVars.h"
#include "model/RezGroup.h"
#include "model/RezObjListe.h"
#include "support/TempDir.h"
#include "support/TestKinds.h"

namespace {

using plat::Color;
using plat::MakeColor;

constexpr Color kRed = MakeColor(255, 0, 0);
constexpr Color kBlue = MakeColor(0, 0, 255);
constexpr Color kGreen = MakeColor(0, 160, 0);
constexpr Color kGrey = MakeColor(128, 128, 128);
constexpr Color kYellow = MakeColor(255, 220, 0);

class View : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // The coordinate system's five places, drawing nothing.
    for (int i = 0; i < 5; ++i) Append(nullptr);
  }

  TTestObj* Append(const TRezClass* cls) {
    TOwned<TTestObj> obj(new TTestObj(&c.list, cls));
    obj->InitCreate(&c.list, true);
    return static_cast<TTestObj*>(c.list.Append(std::move(obj)));
  }
  // A box drawn in the pass of a stand-in kind.
  TTestBox* AppendBox(const char* kind, TDrawPass pass, Color color, double half, double x = 0, double y = 0) {
    TOwned<TTestBox> obj(new TTestBox(&c.list, &TestClass(kind, nullptr, {.DrawPass = pass}), half));
    obj->InitCreate(&c.list, true);
    obj->Color = color;
    obj->X = x;
    obj->Y = y;
    return static_cast<TTestBox*>(c.list.Append(std::move(obj)));
  }
  Color ScreenAt(int x, int y) const { return c.screen.Pixel(x, y); }

  TestConstruction c;
};

TEST_F(View, WorldAndScreenMapBothWays) {
  TRezObjListe& l = c.list;
  EXPECT_EQ(l.View().ScaleX(), 40);
  EXPECT_EQ(l.View().ScaleY(), -40);
  EXPECT_EQ(l.WorldToScreen(1, 1), (plat::Point{240, 110}));
  double x, y;
  l.ScreenToWorld(240, 110, x, y);
  EXPECT_DOUBLE_EQ(x, 1);
  EXPECT_DOUBLE_EQ(y, 1);
  // The window is the area's corners, borders included.
  EXPECT_DOUBLE_EQ(l.View().WorldXMin(), -5);
  EXPECT_DOUBLE_EQ(l.View().WorldYMax(), 3.75);
  EXPECT_TRUE(l.IsInWorldWindow(5, -3.75));
  EXPECT_FALSE(l.IsInWorldWindow(5.0001, 0));
  EXPECT_DOUBLE_EQ(l.View().ViewRadius(), std::hypot(5, 3.75));
}

// Inside the view's circle, in the ring up to twice its radius, or beyond: as the
// distance from the centre says, to the last unit, also right at either circle.
TEST_F(View, ViewZoneFollowsTheDistanceToTheLastUnit) {
  const double cx = 0.75, cy = -2;
  for (const double radius : {12.5, 1e-3, 3e150, 1e-160, 0.0, -4.0, std::numeric_limits<double>::infinity()}) {
    auto byDistance = [&](double x, double y) {
      const double d = std::hypot(x - cx, y - cy);
      return d < radius ? 1 : d < 2 * radius ? 0 : -1;
    };
    std::vector<double> distances = {0, 1e-300, std::numeric_limits<double>::infinity(), std::nan("")};
    for (const double circle : {radius, 2 * radius})
      for (const double factor : {0.5, 1 - 1e-11, 1 - 1e-13, 1.0, 1 + 1e-13, 1 + 1e-11, 1.5}) {
        double d = circle * factor;
        distances.push_back(d);
        for (int k = 0; k < 4; ++k) distances.push_back(d = std::nextafter(d, HUGE_VAL));
      }
    for (const double d : distances)
      for (const double angle : {0.0, 0.3, 1.2, 2.5, 4.0}) {
        const double x = cx + d * std::cos(angle), y = cy + d * std::sin(angle);
        EXPECT_EQ(TRezView::ZoneAbout(x, y, cx, cy, radius), byDistance(x, y)) << radius << " " << d << " " << angle;
      }
  }
  // The view's zone is the one about its window's centre and radius.
  const TRezView& v = c.list.View();
  for (const double x : {0.0, 6.0, 12.0, 30.0})
    EXPECT_EQ(c.list.ViewZone(x, 1), TRezView::ZoneAbout(x, 1, v.ViewCenterX(), v.ViewCenterY(), v.ViewRadius())) << x;
}

TEST_F(View, ZoomKeepsTheCentreAndCallsAfterZoomOnlyWhenItZooms) {
  TTestObj* a = Append(nullptr);
  TRezObjListe& l = c.list;
  l.SetViewport({123, 77}, {0, 0, 400, 300}, 40, 40);
  double x0, y0;
  l.ScreenToWorld(200, 150, x0, y0);
  const int before = a->recomputes;
  l.Zoom(1);
  EXPECT_EQ(a->recomputes, before);
  EXPECT_EQ(l.View().OriginPixel(), (plat::Point{123, 77}));
  l.Zoom(2);
  EXPECT_EQ(a->recomputes, before + 1);
  EXPECT_EQ(l.View().ScaleX(), 80);
  EXPECT_EQ(l.View().ScaleY(), -80);
  EXPECT_EQ(l.View().ViewScaleX, 80);
  EXPECT_EQ(l.View().ViewScaleY, 80);
  double x1, y1;
  l.ScreenToWorld(200, 150, x1, y1);
  EXPECT_NEAR(x1, x0, 1 / 80.0);
  EXPECT_NEAR(y1, y0, 1 / 80.0);
  EXPECT_EQ(l.View().OriginPixel(), (plat::Point{200 + 2 * (123 - 200), 150 + 2 * (77 - 150)}));
}

TEST_F(View, ZoomRoundsTiesToEvenAndRefusesUnusableFactors) {
  TRezObjListe& l = c.list;
  l.SetViewport({203, 151}, {0, 0, 400, 300}, 40, 40);
  l.Zoom(1.5);  // 1.5 * 3 = 4.5 -> 4, 1.5 * 1 = 1.5 -> 2
  EXPECT_EQ(l.View().OriginPixel(), (plat::Point{204, 152}));
  const double sx = l.View().ScaleX();
  for (double f : {0.0, -2.0, std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(), 1e308}) {
    l.Zoom(f);
    EXPECT_EQ(l.View().ScaleX(), sx) << f;
  }
}

TEST_F(View, SetOriginKeepsNumbersAndFreeTextBoxesOnTheirPixels) {
  // Objects that keep their pixels (number displays, free text boxes) and one that
  // follows the world (a text box bound to an object, geometry).
  TTestObj* number = Append(nullptr);
  TTestObj* box = Append(nullptr);
  number->keepsPixel = box->keepsPixel = true;
  TTestObj* bound = Append(nullptr);
  TTestObj* geometry = Append(nullptr);
  bound->AddParent(geometry);
  for (TTestObj* o : {number, box, bound, geometry}) {
    o->X = 1;
    o->Y = 1;
    o->SetScreenPos(c.list.WorldToScreen(1, 1));
  }
  const int before = geometry->recomputes;
  c.list.SetOrigin({250, 100});
  EXPECT_EQ(geometry->recomputes, before + 1);
  EXPECT_EQ(c.list.WorldToScreen(number->X, number->Y), (plat::Point{240, 110}));
  EXPECT_EQ(c.list.WorldToScreen(box->X, box->Y), (plat::Point{240, 110}));
  EXPECT_EQ(bound->X, 1);
  EXPECT_EQ(geometry->X, 1);
  c.list.SetOrigin({250, 100});  // unchanged: nothing happens
  EXPECT_EQ(geometry->recomputes, before + 1);
  c.list.PanBy(10, -5);
  EXPECT_EQ(c.list.View().OriginPixel(), (plat::Point{260, 95}));
  EXPECT_EQ(c.list.Drag().Dragged(), c.list.Get(0));
}

TEST_F(View, BufferFollowsTheAreaAndComesBackAfterAFailedResize) {
  TRezObjListe& l = c.list;
  l.SetBuffered(true);
  ASSERT_TRUE(l.View().IsBuffered());
  ASSERT_TRUE(l.View().BackBuffer());
  EXPECT_NE(l.View().Canvas(), l.View().ScreenCanvas());
  EXPECT_EQ(l.View().BackBuffer()->Width(), 400);
  TTestObj* a = Append(nullptr);
  const int before = a->recomputes;
  l.SetScreenRect({0, 0, 0, 0});  // ignored
  l.SetScreenRect({0, 0, 400, 300});  // unchanged
  EXPECT_EQ(a->recomputes, before);
  l.SetScreenRect({0, 0, 320, 200});
  EXPECT_EQ(a->recomputes, before + 1);
  EXPECT_EQ(l.View().BackBuffer()->Width(), 320);
  EXPECT_EQ(l.View().BackBuffer()->Height(), 200);
  // An area no buffer can be made for: drawing goes to the screen...
  l.SetScreenRect({0, 0, 40000, 200});
  EXPECT_FALSE(l.View().IsBuffered());
  EXPECT_EQ(l.View().Canvas(), l.View().ScreenCanvas());
  l.Redraw(l.LastActive(), true);
  // ...and the next usable area is buffered again.
  l.SetScreenRect({0, 0, 300, 200});
  EXPECT_TRUE(l.View().IsBuffered());
  EXPECT_NE(l.View().Canvas(), l.View().ScreenCanvas());
  EXPECT_EQ(l.View().BackBuffer()->Width(), 300);
  // Other output devices are not buffered.
  l.SetOutputMode(2);
  EXPECT_FALSE(l.View().IsBuffered());
  EXPECT_EQ(l.View().Canvas(), l.View().ScreenCanvas());
  l.SetOutputMode(1);
  EXPECT_TRUE(l.View().IsBuffered());
  l.SetBuffered(false);
  EXPECT_FALSE(l.View().BackBuffer());
  EXPECT_EQ(l.View().Canvas(), l.View().ScreenCanvas());
}

TEST_F(View, TrackMouseGivesDirectionCodesAndWorldDeltas) {
  TRezObjListe& l = c.list;
  struct Step {
    plat::Point pixel;
    int direction;
  };
  const Step steps[] = {{{200, 150}, 1}, {{210, 150}, 2}, {{220, 151}, 2}, {{215, 151}, 0}, {{215, 160}, 1}};
  for (const Step& s : steps) {
    const plat::Point from = l.Drag().MousePixel();
    l.TrackMouse(s.pixel);
    EXPECT_EQ(l.Drag().MoveDirection(), s.direction) << s.pixel.x << "," << s.pixel.y;
    EXPECT_EQ(l.Drag().MouseDeltaX(), s.pixel.x - from.x);
    EXPECT_DOUBLE_EQ(l.Drag().MouseDX(), (s.pixel.x - from.x) / 40.0);
    EXPECT_DOUBLE_EQ(l.Drag().MouseDY(), (s.pixel.y - from.y) / -40.0);
  }
  EXPECT_DOUBLE_EQ(l.Drag().MouseX(), 15 / 40.0);
  EXPECT_DOUBLE_EQ(l.Drag().MouseY(), -10 / 40.0);
}

TEST_F(View, FullRedrawPaintsInZOrder) {
  // Added in the reverse of their z-order; all at the world origin.
  AppendBox("TestSquare", TDrawPass::Last, kYellow, 0.5, 1.2, -1.2);
  AppendBox("TestPoint", TDrawPass::Rest, kRed, 0.1);
  AppendBox("TestLine", TDrawPass::Lines, kBlue, 0.3);
  AppendBox("TestArea", TDrawPass::Areas, kGreen, 0.6);
  AppendBox("TestPicture", TDrawPass::Pictures, kGrey, 1.0);
  AppendBox("TestNumber", TDrawPass::Texts, MakeColor(200, 0, 200), 0.45);
  TRezObjListe& l = c.list;
  l.SetBuffered(true);
  l.RedrawAll();
  // Pixel (200 + 40 d, 150) lies d world units right of the origin.
  EXPECT_EQ(ScreenAt(200, 150), kRed);                // the point, last of the plain objects
  EXPECT_EQ(ScreenAt(210, 150), kBlue);               // the line
  EXPECT_EQ(ScreenAt(216, 150), MakeColor(200, 0, 200));  // the number, under lines
  EXPECT_EQ(ScreenAt(222, 150), kGreen);              // the area, under numbers
  EXPECT_EQ(ScreenAt(235, 150), kGrey);               // the picture, at the bottom
  EXPECT_EQ(ScreenAt(236, 187), kYellow);             // the set square covers everything
  EXPECT_EQ(ScreenAt(260, 150), plat::kWhite);
  ASSERT_TRUE(c.screen.SavePng(plat_test::TestOutputPath("view-z-order.png")));

  // A partial redraw without clearing still copies the buffer to the screen.
  c.screen.Fill(plat::kBlack);
  l.Redraw(l.LastActive(), false);
  EXPECT_EQ(ScreenAt(200, 150), kRed);
  EXPECT_EQ(ScreenAt(5, 5), plat::kWhite);
}

// The z-order is kept from one redraw to the next; each change of the list shows in the
// next redraw: an object added, the order changed, an object freed, fewer objects drawn.
TEST_F(View, EachRedrawDrawsTheListAsItStandsNow) {
  TRezObjListe& l = c.list;
  l.SetBuffered(true);
  AppendBox("TestLine", TDrawPass::Lines, kBlue, 0.3);
  l.RedrawAll();
  l.RedrawAll();
  EXPECT_EQ(ScreenAt(200, 150), kBlue);
  TTestBox* red = AppendBox("TestLine", TDrawPass::Lines, kRed, 0.3);
  l.RedrawAll();
  EXPECT_EQ(ScreenAt(200, 150), kRed);  // later in its pass: on top
  l.MoveObject(l.IndexOf(red), 5);
  l.RedrawAll();
  EXPECT_EQ(ScreenAt(200, 150), kBlue);
  AppendBox("TestLine", TDrawPass::Lines, kGreen, 0.2);
  l.RedrawAll();
  EXPECT_EQ(ScreenAt(200, 150), kGreen);
  l.Redraw(l.LastActive() - 1, true);  // the green box is beyond the objects drawn
  EXPECT_EQ(ScreenAt(200, 150), kBlue);
  l.FreeObject(red);
  l.RedrawAll();
  EXPECT_EQ(ScreenAt(200, 150), kGreen);
  EXPECT_EQ(ScreenAt(210, 150), kBlue);
}

TEST_F(View, CopyrightBannerReplacesTheDrawing) {
  TTestBox* box = AppendBox("TestArea", TDrawPass::Areas, kGreen, 2);
  TRezObjListe& l = c.list;
  l.Copyright = {"Planoxa", "second line"};
  l.View().CopyrightShown = true;
  const int draws = box->draws;
  l.RedrawAll();
  EXPECT_EQ(box->draws, draws);
  EXPECT_EQ(ScreenAt(200, 150), plat::kWhite);
  bool first = false, second = false;
  const int lineHeight = l.View().Canvas()->TextHeight("Planoxa");
  for (int y = 10; y < 10 + lineHeight; ++y)
    for (int x = 10; x < 60; ++x) first |= ScreenAt(x, y) == plat::kBlack;
  for (int y = 10 + lineHeight; y < 10 + 2 * lineHeight; ++y)
    for (int x = 10; x < 60; ++x) second |= ScreenAt(x, y) == plat::kBlack;
  EXPECT_TRUE(first);
  EXPECT_TRUE(second);
  EXPECT_EQ(l.View().Canvas()->font.height, -12);
  l.View().CopyrightShown = false;
  l.RedrawAll();
  EXPECT_EQ(box->draws, draws + 1);
  EXPECT_EQ(ScreenAt(200, 150), kGreen);
}

TEST_F(View, LogoIsDrawnWithItsTransparentColourAtTheBottomLeft) {
  TRezObjListe& l = c.list;
  l.View().Logo = std::make_unique<plat::Bitmap>(60, 20, kBlue);
  l.View().Logo->SetPixel(55, 19, kRed);
  l.View().Logo->SetTransparentColor(kRed);
  l.RedrawAll();
  EXPECT_EQ(ScreenAt(0, 299), kBlue);   // logo column 50
  EXPECT_EQ(ScreenAt(9, 280), kBlue);   // column 59
  EXPECT_EQ(ScreenAt(10, 280), plat::kWhite);
  EXPECT_EQ(ScreenAt(5, 299), plat::kWhite);  // the transparent pixel
  EXPECT_EQ(ScreenAt(0, 279), plat::kWhite);
}

TEST_F(View, BlinkingDrawsAndErasesByPhaseAndStops) {
  TTestObj* a = Append(nullptr);
  a->fillsArea = true;
  TTestObj* still = Append(nullptr);
  a->SetBlinking(true);
  TRezObjListe& l = c.list;
  const int draws = a->draws, erases = a->erases;
  l.BlinkStep();  // phase 0: drawn
  EXPECT_EQ(a->draws, draws + 1);
  EXPECT_EQ(l.View().BlinkPhase, 1);
  l.BlinkStep();  // phase 1: erased
  EXPECT_EQ(a->erases, erases + 1);
  EXPECT_EQ(still->erases, 0);
  EXPECT_EQ(l.View().BlinkPhase, 0);
  l.StopBlinking();  // erased by the last tick: drawn again
  EXPECT_EQ(a->draws, draws + 2);
  EXPECT_FALSE(a->IsBlinking());
  a->SetPermanentBlink(true);
  l.StopBlinking();
  EXPECT_TRUE(a->IsPermanentBlink());
}

TEST_F(View, RedrawOnlyWhenTheShownGroupsChanged) {
  TTestObj* a = Append(nullptr);
  TRezObjListe& l = c.list;
  auto group = std::make_unique<TRezGroup>(&l, 1);
  TRezGroup* g = group.get();
  l.GroupList->AddGroup(std::move(group));
  l.GroupList->Update();
  l.View().DrawnGroupMask = l.GroupList->VisibleMask();
  const int draws = a->draws;
  l.RedrawIfGroupsChanged();
  EXPECT_EQ(a->draws, draws);
  g->Visible = true;
  l.RedrawIfGroupsChanged();
  EXPECT_EQ(a->draws, draws + 1);
  EXPECT_EQ(l.View().DrawnGroupMask, 2);
  l.RedrawIfGroupsChanged();
  EXPECT_EQ(a->draws, draws + 1);
}

}  // namespace
