// Filled areas: their regions from one or more boundaries, their area values, twins,
// dragging as a whole, fill styles by pixels, files (XML and the older stream), the
// fix-ups of older files, damaged elements and the example file.
#include "objects/RezArea.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <string>
#include <vector>

#include "base/GlobVars.h"
#include "base/StreamHelpers.h"
#include "model/DrawUtils.h"
#include "model/RezLine.h"
#include "model/RezUnknown.h"
#include "objects/DerivedLines.h"
#include "objects/ExampleFile.h"
#include "objects/RezCircle.h"
#include "objects/RezMeasure.h"
#include "objects/RezPolygon.h"
#include "platform/ByteStream.h"
#include "platform/ComponentReader.h"
#include "support/KindFixture.h"
#include "support/StreamWriter.h"

namespace {

constexpr double kPi = std::numbers::pi;

class AreasTest : public KindTest {
 protected:
  TGLongLine* Line(double x1, double y1, double x2, double y2) {
    return Add(TGLongLine::Create(&list, Free(x1, y1), Free(x2, y2), false));
  }
  TGCircle* Circle(double x, double y, double r) { return Add(TGCircle::Create(&list, true, Free(x, y), Free(x + r, y))); }
  TGArea* Area(TRezObj* first, std::vector<std::pair<TRezObj*, char>> further = {}, bool orientation = true) {
    TOwned<TGArea> a = TGArea::Create(&list, first, true, orientation);
    for (auto [b, op] : further) a->AddBoundary(b, op);
    return Add(std::move(a));
  }
  static long long Pixels(const TGArea* a) { return RegionPixelCount(a->Region.get()); }
  // The half planes right of x = 4 and above y = 2.75: the 40 x 40 pixels of the top
  // right corner of the 400 x 300 drawing.
  TGArea* CornerSquare() {
    TGLongLine* right = Line(4, 10, 4, -10);
    TGLongLine* top = Line(-10, 2.75, 10, 2.75);
    return Area(right, {{top, '*'}});
  }
};

TEST_F(AreasTest, ACircleAloneMeasuresExactlyAndTwoBoundariesByTheirPixels) {
  TGArea* disc = Area(Circle(0, 0, 2));
  ASSERT_TRUE(disc->IsValid());
  EXPECT_DOUBLE_EQ(disc->GetValue(5), 4 * kPi);
  EXPECT_NE(disc->GetValue(5), Pixels(disc) / 1600.0);
  EXPECT_EQ(disc->GetValue(1), 0);
  EXPECT_EQ(disc->GetValue(2), 0);

  TGArea* square = CornerSquare();
  ASSERT_TRUE(square->IsValid());
  EXPECT_EQ(Pixels(square), 1600);
  EXPECT_DOUBLE_EQ(square->GetValue(5), 1.0);
  EXPECT_EQ(square->DistanceTo(4.5, 3.25), 0);
  EXPECT_EQ(square->DistanceTo(3.5, 3.25), 1e300);
  // The anchor is the middle of the filled pixels.
  EXPECT_NEAR(square->X, 4.5, 0.05);
  EXPECT_NEAR(square->Y, 3.25, 0.05);
}

TEST_F(AreasTest, CombinedCirclesMeasureTheirExactAreasWithinAPixelStrip) {
  // Two circles of radius 2 whose centres are 2 apart: the lens between them.
  TGCircle* a = Circle(-1, 0, 2);
  TGCircle* b = Circle(1, 0, 2);
  const double lens = 8 * kPi / 3 - 2 * std::sqrt(3.0);
  struct Case {
    char op;
    double exact, perimeter;
  };
  const Case cases[] = {{'*', lens, 8 * kPi / 3}, {'+', 8 * kPi - lens, 16 * kPi / 3}, {'-', 4 * kPi - lens, 4 * kPi}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.op);
    TGArea* area = Area(a, {{b, t.op}});
    ASSERT_TRUE(area->IsValid());
    // The edge pixels are half in, half out: far less than a strip of one pixel all round.
    EXPECT_NEAR(area->GetValue(5), t.exact, t.perimeter / 40 / 2);
  }
}

TEST_F(AreasTest, AStraightLineAloneIsItsHalfPlaneOnTheChosenSide) {
  TGLongLine* g = Line(-1, 0, 1, 0);
  TGArea* upper = Area(g, {}, true);
  TGArea* lower = Area(g, {}, false);
  ASSERT_TRUE(upper->IsValid());
  ASSERT_TRUE(lower->IsValid());
  EXPECT_EQ(upper->DistanceTo(0, 1), 0);
  EXPECT_EQ(upper->DistanceTo(0, -1), 1e300);
  EXPECT_EQ(lower->DistanceTo(0, -1), 0);
  // Clipped to the drawing: the two sides share it.
  EXPECT_EQ(Pixels(upper) + Pixels(lower), 400 * 300);
  EXPECT_EQ(upper->Region->BoundingBox().top, 0);
  EXPECT_EQ(lower->Region->BoundingBox().bottom, 300);
  // Never moved as a whole, although its points are free.
  EXPECT_FALSE(upper->AcceptsInput(TInputType::Draggable));
  EXPECT_TRUE(upper->AcceptsInput(TInputType::AreaOrBoundary));
  EXPECT_TRUE(upper->AcceptsInput(TInputType::Mappable));
  EXPECT_FALSE(upper->AcceptsInput(TInputType::AnyButAreaOrPicture));
}

TEST_F(AreasTest, TwinsHaveTheSameFurtherBoundariesWithTheSameOperatorsInAnyOrder) {
  TGCircle* first = Circle(0, 0, 2);
  TGLongLine* g = Line(-1, 0, 1, 0);
  TGCircle* k = Circle(1, 0, 1);
  TGArea* a = Area(first, {{g, '*'}, {k, '-'}});
  TOwned<TGArea> b = TGArea::Create(&list, first, true, true);
  b->AddBoundary(k, '-');
  b->AddBoundary(g, '*');
  TOwned<TGArea> c = TGArea::Create(&list, first, true, true);
  c->AddBoundary(g, '+');
  c->AddBoundary(k, '-');
  TOwned<TGArea> d = TGArea::Create(&list, first, true, false);
  d->AddBoundary(g, '*');
  d->AddBoundary(k, '-');
  EXPECT_TRUE(a->IsSameAs(*b));
  EXPECT_TRUE(b->IsSameAs(*a));
  EXPECT_FALSE(a->IsSameAs(*c));
  EXPECT_FALSE(c->IsSameAs(*a));
  EXPECT_FALSE(a->IsSameAs(*d));
  EXPECT_EQ(*a->Region, *b->Region);
  // Added to the construction, a twin gives the area that stands; the others are new.
  const int count = list.Count();
  EXPECT_EQ(list.AddObject(std::move(b)), a);
  EXPECT_EQ(list.Count(), count);
  EXPECT_NE(list.AddObject(std::move(c)), a);
  EXPECT_EQ(list.Count(), count + 1);
}

TEST_F(AreasTest, MovedAsAWholeOnTheCommonGridOfItsFreePoints) {
  TGPoint* m = Free(0, 0);
  TGPoint* p = Free(1, 0);
  m->Quant = p->Quant = 0.5;
  TGCircle* k = Add(TGCircle::Create(&list, true, m, p));
  TGArea* area = Area(k);
  EXPECT_TRUE(area->AcceptsInput(TInputType::Draggable));
  EXPECT_EQ(area->GridStep, 0.5);
  EXPECT_EQ(area->GetValue(8), 0.5);
  EXPECT_EQ(area->GetCursor({200, 150}), DragCursor);
  // A drag moves both points by whole grid steps; the area follows.
  list.TrackMouse(list.WorldToScreen(0.1, 0.1));
  list.StartDrag(area);
  MouseTo(1.1, 1.6);
  list.EndDrag(true);
  EXPECT_EQ(m->X, 1);
  EXPECT_EQ(m->Y, 1.5);
  EXPECT_EQ(p->X, 2);
  EXPECT_EQ(area->DistanceTo(1, 1.5), 0);
  // Points of another grid, or a point that is not free, keep it in place.
  p->Quant = 0.25;
  EXPECT_FALSE(area->AcceptsInput(TInputType::Draggable));
  TGArea* bound = Area(Add(TGCircle::Create(&list, true, m, list.AddObject(TGPoint::CreateAtWorld(&list, 0, 3, true)))));
  bound->Parents.First()->Parents.Get(1)->AddParent(k);
  EXPECT_FALSE(bound->AcceptsInput(TInputType::Draggable));
  EXPECT_EQ(bound->GridStep, 0);
}

TEST_F(AreasTest, AnUndefinedFurtherBoundaryEmptiesAnIntersectionAndIsLeftOutOtherwise) {
  TGCircle* disc = Circle(0, 0, 2);
  TGLongLine* none = Line(1, 1, 1, 1);  // two equal points: no line
  ASSERT_FALSE(none->IsValid());
  EXPECT_FALSE(Area(disc, {{none, '*'}})->IsValid());
  for (char op : {'+', '-'}) {
    TGArea* a = Area(disc, {{none, op}});
    EXPECT_TRUE(a->IsValid()) << op;
    EXPECT_EQ(*a->Region, *Area(disc)->Region) << op;
  }
  // An operator that is none of the three, a missing operator, a boundary of another
  // kind and an undefined first boundary: no area.
  TGArea* wrong = Area(disc, {{Circle(1, 0, 1), '/'}});
  EXPECT_FALSE(wrong->IsValid());
  EXPECT_EQ(wrong->Region, nullptr);
  EXPECT_EQ(wrong->DistanceTo(0, 0), 1e300);
  TGArea* short1 = Area(disc, {{Circle(1, 0, 1), '*'}});
  short1->Operators.clear();
  short1->Recompute();
  EXPECT_FALSE(short1->IsValid());
  TGArea* onPoint = Area(Free(0, 0));
  EXPECT_FALSE(onPoint->IsValid());
  EXPECT_EQ(onPoint->GetValue(5), 0);
  EXPECT_FALSE(Area(none)->IsValid());
}

TEST_F(AreasTest, ABoundaryOutsideTheWindowGivesAnEmptyRegionNotAnUndefinedArea) {
  TGCircle* disc = Circle(0, 0, 2);
  TGLongLine* far = Line(-1, 10, 1, 10);  // its side (above) lies beyond the window's top
  std::vector<TRezObj*> corners{Free(30, 0), Free(32, 0), Free(31, 2)};
  corners.push_back(corners.front());
  TGPolygon* away = Add(TGPolygon::Create(&list, true, corners));
  const plat::Region whole = *Area(disc)->Region;
  struct Case {
    TRezObj* first;
    std::vector<std::pair<TRezObj*, char>> further;
    bool asDisc;  // else empty
  };
  const Case cases[] = {
      {disc, {{far, '+'}}, true}, {disc, {{far, '-'}}, true}, {disc, {{away, '-'}}, true},
      {disc, {{far, '*'}}, false}, {far, {{disc, '+'}}, true}, {far, {}, false},
      {away, {}, false},
  };
  std::vector<TGArea*> areas;
  for (const Case& t : cases) {
    TGArea* a = Area(t.first, t.further);
    areas.push_back(a);
    ASSERT_TRUE(a->IsValid());
    ASSERT_NE(a->Region, nullptr);
    if (t.asDisc) {
      EXPECT_EQ(*a->Region, whole);
    } else {
      EXPECT_TRUE(a->Region->IsEmpty());
    }
  }
  // Zoomed out, the far side comes into the window.
  list.Zoom(0.25);
  EXPECT_GT(Pixels(areas[5]), 0);
  EXPECT_GT(Pixels(areas[0]), Pixels(Area(disc)));
}

TEST_F(AreasTest, AHugeCircleFillsTheDrawingWithoutItsFarRows) {
  TGArea* a = Area(Circle(0, 0, 1e7));
  ASSERT_TRUE(a->IsValid());
  EXPECT_EQ(Pixels(a), 400 * 300);
  // A circle far away leaves nothing to fill.
  TGArea* far = Area(Circle(1e9, 1e9, 2));
  EXPECT_EQ(Pixels(far), 0);
}

TEST_F(AreasTest, FillStylesByPixels) {
  TGArea* a = Area(Circle(0, 0, 2));
  // Only the fill is looked at: the circle and its points are hidden.
  for (int i = 5; i < list.Count(); ++i)
    if (list.Get(i) != a) list.Get(i)->SetVisible(false);
  const plat::Color red = plat::MakeColor(255, 0, 0);
  auto countRed = [&] {
    list.RedrawAll();
    int n = 0;
    for (int y = 70; y < 230; ++y)
      for (int x = 120; x < 280; ++x) n += c.canvas.Pixel(x, y) == red;
    return n;
  };
  const long long inside = Pixels(a);
  struct Case {
    int brush;
    long long low, high;
  };
  // Solid: every pixel of the disc; clear: none; a hatch: every eighth row; the pattern:
  // about one dot in six.
  const Case cases[] = {{0, inside, inside}, {1, 0, 0}, {2, inside / 8 - 40, inside / 8 + 40}, {8, inside / 16, inside / 3}};
  for (const Case& t : cases) {
    SCOPED_TRACE(t.brush);
    a->ApplyStyle(0, 0, red, t.brush);
    EXPECT_EQ(a->PenStyle, 5);
    const int n = countRed();
    EXPECT_GE(n, t.low);
    EXPECT_LE(n, t.high);
  }
  EXPECT_EQ(a->Shape, 2);
  EXPECT_EQ(a->BrushStyle, 0);
  // The pattern is made anew with each colour, its corner dot in the background.
  const plat::Bitmap before = *a->PatternBitmap;
  a->SetColor(plat::MakeColor(0, 0, 255));
  a->SetColor(red);
  EXPECT_EQ(a->PatternBitmap->Pixel(0, 7), plat::ResolveColor(list.BackColor));
  bool differs = false;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) differs = differs || before.Pixel(x, y) != a->PatternBitmap->Pixel(x, y);
  EXPECT_TRUE(differs);
  // A hidden area draws nothing.
  a->ApplyStyle(0, 0, red, 0);
  a->SetVisible(false);
  EXPECT_EQ(countRed(), 0);
}

TEST_F(AreasTest, TheAreaMeasurementReadsTheArea) {
  TGArea* square = CornerSquare();
  TGAreaSize* size = Add(TGAreaSize::Create(&list, true, square));
  EXPECT_TRUE(size->IsValid());
  EXPECT_DOUBLE_EQ(size->MeasuredValue, 1.0);
  TGArea* disc = Area(Circle(0, 0, 1));
  TGAreaSize* exact = Add(TGAreaSize::Create(&list, true, disc));
  EXPECT_DOUBLE_EQ(exact->MeasuredValue, kPi);
}

TEST_F(AreasTest, WrittenAndReadBackWithOrientationOperatorsAndPattern) {
  TGCircle* disc = Circle(0, 0, 2);
  TGLongLine* g = Line(-1, 0, 1, 0);
  TGArea* a = Area(disc, {{g, '-'}}, false);
  a->ApplyStyle(0, 0, plat::MakeColor(0, 128, 0), 8);
  auto file = Reread();
  ASSERT_TRUE(file);
  auto* b = dynamic_cast<TGArea*>(file->Get(a->IndexInOwner()));
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(b->Operators, "-");
  EXPECT_FALSE(b->Orientation);
  EXPECT_EQ(b->Shape, 2);
  EXPECT_EQ(*b->Region, *a->Region);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) EXPECT_EQ(b->PatternBitmap->Pixel(x, y), a->PatternBitmap->Pixel(x, y)) << x << y;
  EXPECT_EQ(ObjectsText(*file), ObjectsText(list));
}

TEST_F(AreasTest, ARepeatedOrMissingBoundaryTakesItsOperatorWithIt) {
  TGCircle* disc = Circle(0, 0, 2);
  TGCircle* k = Circle(1, 0, 1);
  TGLongLine* g = Line(-1, 0, 1, 0);
  TGArea* a = Area(disc, {{k, '+'}, {g, '*'}});
  const std::string ids = std::to_string(disc->Id) + ";" + std::to_string(k->Id) + ";" + std::to_string(g->Id);
  struct Case {
    std::string parents, operators, keptOperators;
    int boundaries;
  };
  const std::string d = std::to_string(disc->Id), kk = std::to_string(k->Id), gg = std::to_string(g->Id);
  const Case cases[] = {
      {d + ";" + kk + ";" + kk + ";" + gg, "+-*", "+*", 3},  // k twice: its repeat's "-" goes
      {d + ";" + kk + ";999;" + gg, "+-*", "+*", 3},         // no object 999
      {"999;" + kk + ";" + gg, "+*", "", 0},                 // no first boundary: none
  };
  for (const Case& t : cases) {
    SCOPED_TRACE(t.parents);
    auto file = Reread({{"<parents>" + ids + "</parents>", "<parents>" + t.parents + "</parents>"},
                        {"<operators>+*</operators>", "<operators>" + t.operators + "</operators>"}});
    ASSERT_TRUE(file);
    auto* b = dynamic_cast<TGArea*>(file->Get(a->IndexInOwner()));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->Parents.Count(), t.boundaries);
    EXPECT_EQ(b->Operators, t.keptOperators);
    if (t.boundaries == 3) {
      EXPECT_EQ(*b->Region, *a->Region);
    } else {
      EXPECT_FALSE(b->IsValid());
    }
  }
}

TEST_F(AreasTest, ADamagedOrOversizedPatternMakesAPlaceholder) {
  TGArea* a = Area(Circle(0, 0, 2));
  const std::string id = "id=\"" + std::to_string(a->Id) + "\"";
  // A well-formed picture far larger than a pattern is refused as well.
  const std::string large = BitmapToHexText(plat::Bitmap(64, 64));
  for (const std::string& bmp : {large, std::string("4000000;00"), std::string("nothing"), std::string("300;XYZ")}) {
    SCOPED_TRACE(bmp);
    auto file = Reread(id, id + " brush_bmp=\"" + bmp + "\"");
    ASSERT_TRUE(file);
    EXPECT_TRUE(file->Get(a->IndexInOwner())->InheritsFrom(TGUnknown::StaticClass()));
  }
}

TEST_F(AreasTest, TheOlderStreamGivesPatternOrientationAndOperators) {
  auto read = [&](std::initializer_list<std::int32_t> parents, const char* operators) {
    TStreamWriter s;
    s.Common(9, "F_1", 0x3200, parents);
    s.Int(0);  // no pattern bitmap
    s.Bool(false);
    s.Str(operators);
    s.Int(77);  // what follows the area
    const std::string data = s.w.Take();
    plat::ByteReader bytes(data);
    plat::ComponentReader reader(bytes);
    TOwned<TGArea> a(new TGArea(&list));
    a->CreateFromReader(reader, &list);
    EXPECT_EQ(reader.ReadInteger(), 77);
    EXPECT_TRUE(bytes.AtEnd());
    return a;
  };
  TOwned<TGArea> a = read({5, 6, 7}, "&-");
  EXPECT_EQ(a->Id, 9);
  EXPECT_FALSE(a->Orientation);
  EXPECT_EQ(a->Operators, "*-");
  EXPECT_EQ(a->Parents.ToIdText(), "5;6;7");
  EXPECT_EQ(a->Region, nullptr);
  // A boundary listed twice is kept once, and its repeat's operator goes with it.
  TOwned<TGArea> twice = read({5, 6, 6, 7}, "+&-");
  EXPECT_EQ(twice->Parents.ToIdText(), "5;6;7");
  EXPECT_EQ(twice->Operators, "+-");
}

TEST_F(AreasTest, PerpendicularBisectorsOfOlderFilesKeepTheirSide) {
  TGPoint* pa = Free(-1, -1);
  TGPoint* pb = Free(1, 0.5);
  TGMSenkr* m = Add(TGMSenkr::Create(&list, pa, pb, false));
  TGMSenkr* n = Add(TGMSenkr::Create(&list, Free(-2, 1), Free(0, 3), false));
  // The bisectors of older files ran the other way: lines through their ends reversed.
  TGLongLine* oldM = Line(m->X2, m->Y2, m->X1, m->Y1);
  TGLongLine* oldN = Line(n->X2, n->Y2, n->X1, n->Y1);
  for (char op : {'*', '-'}) {
    SCOPED_TRACE(op);
    TGArea* before = Area(oldM, {{oldN, op}}, true);
    TGArea* legacy = Area(m, {{n, op}}, true);
    legacy->AfterLoad(false);
    legacy->Recompute();
    EXPECT_FALSE(legacy->Orientation);
    EXPECT_EQ(legacy->Operators, std::string(1, op == '*' ? '-' : '*'));
    // Up to the pixels on the lines themselves.
    const long long differ =
        RegionPixelCount(std::make_unique<plat::Region>(
                             plat::Region::Combined(*before->Region, *legacy->Region, plat::CombineMode::Xor))
                             .get());
    EXPECT_LT(differ, 2 * 500);
    EXPECT_GT(Pixels(before), 10000);
    // Files of this version are left as they are.
    TGArea* current = Area(m, {{n, op}}, true);
    current->AfterLoad(true);
    EXPECT_TRUE(current->Orientation);
  }
}

TEST_F(AreasTest, DeletedAndRestoredWithItsBoundaries) {
  TGCircle* k = Circle(0, 0, 2);
  TGArea* a = Area(k);
  a->SoftDelete();
  EXPECT_FALSE(k->Children.Contains(a));
  a->Undelete();
  EXPECT_TRUE(k->Children.Contains(a));
  EXPECT_TRUE(a->IsValid());
  TRezObj* own = nullptr;
  EXPECT_TRUE(k->FindOwnArea(own));
  EXPECT_EQ(own, a);
}

TEST_F(AreasTest, TheExampleShowsEveryAreaAndFollowsADrag) {
  TRezObjListe templ(plat::WindowHandle(), {0, 0, 800, 600}, &c.canvas);
  auto file = LoadExample("areas.pnz", templ);
  ASSERT_TRUE(file);
  auto named = [&](const char* name) { return dynamic_cast<TGArea*>(file->FindByName(name)); };
  TGArea *disc = named("F_1"), *triangle = named("F_2"), *crescent = named("F_3"), *side = named("F_4");
  ASSERT_TRUE(disc && triangle && crescent && side);
  for (TGArea* a : {disc, triangle, crescent, side}) {
    EXPECT_TRUE(a->IsShown()) << a->Name;
    EXPECT_GT(RegionPixelCount(a->Region.get()), 1000) << a->Name;
  }
  EXPECT_DOUBLE_EQ(disc->GetValue(5), 6.25 * kPi);
  EXPECT_DOUBLE_EQ(triangle->GetValue(5), 15);
  // Two circles of radius sqrt 5 whose centres are 2 apart: one less the lens they share.
  const double lens = 10 * std::acos(1 / std::sqrt(5.0)) - 4;
  EXPECT_NEAR(crescent->GetValue(5), 5 * kPi - lens, 4 * kPi * std::sqrt(5.0) / 40 / 2);
  EXPECT_TRUE(crescent->DistanceTo(1.5, 2) == 0 && crescent->DistanceTo(4, 2) != 0);
  // The disc dragged as a whole: both its points move, its area stays.
  TRezObj* m = file->FindByName("M");
  file->TrackMouse(file->WorldToScreen(-5, 1));
  DragInFile(*file, disc, -3, 0);
  EXPECT_NEAR(m->X, -3, 1e-9);
  EXPECT_NEAR(m->Y, 1, 1e-9);
  EXPECT_NEAR(file->FindByName("P")->X, -0.5, 1e-9);
  EXPECT_DOUBLE_EQ(disc->GetValue(5), 6.25 * kPi);
  EXPECT_EQ(disc->DistanceTo(-6, 2), 1e300);
  EXPECT_EQ(disc->DistanceTo(-1, 1), 0);
  // A centre of the crescent dragged onto the other's: nothing is left of it.
  DragInFile(*file, file->FindByName("R"), 3, 2);
  EXPECT_TRUE(crescent->Region == nullptr || crescent->Region->IsEmpty());
  EXPECT_EQ(crescent->GetValue(5), 0);
}

}  // namespace
