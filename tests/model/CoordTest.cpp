// The coordinate system: tick steps by zoom, ticks, numbers, arrows and grid on the canvas,
// the axes' shared colour, the unit points, and what files hold of them.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

#include "base/GlobVars.h"
#include "model/RezCoord.h"
#include "model/RezObjListe.h"
#include "platform/ByteStream.h"
#include "platform/ComponentReader.h"
#include "platform/XmlDom.h"
#include "support/TestKinds.h"

namespace {

class CoordTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    list.CreateCoordSystem(200, 150, true, 1, {0, 0, 400, 300});
    list.RecomputeAll();
  }
  TGOrigin& Origin() { return *static_cast<TGOrigin*>(list.Get(0)); }
  // Pixels in a box that are neither background nor on the axes through the origin pixel.
  int Marks(int x0, int y0, int x1, int y1) const {
    int n = 0;
    const plat::Point origin = list.View().OriginPixel();
    for (int y = y0; y <= y1; ++y)
      for (int x = x0; x <= x1; ++x)
        if (x != origin.x && y != origin.y && c.canvas.Pixel(x, y) != list.BackColor) ++n;
    return n;
  }
  void Save(const char* name) {
    const char* dir = std::getenv("PLANOXA_TEST_OUTPUT");
    if (!dir) return;
    std::filesystem::create_directories(dir);
    c.screen.SavePng(std::string(dir) + "/" + name);
  }

  TestConstruction c;
  TRezObjListe& list = c.list;
};

TEST_F(CoordTest, TickStepsKeepTheirSpacingOnScreenBetweenOneAndTwoBases) {
  struct Case {
    double base, zoom, tick;
  };
  const Case cases[] = {{1, 1, 1},   {1, 0.5, 2}, {1, 0.25, 5}, {1, 3, 0.5},  {1, 10, 0.1},
                        {1, 100, 0.01}, {1, 0.01, 100}, {2, 1, 2}, {2, 0.5, 5}, {5, 4, 2}};
  for (const Case& k : cases)
    EXPECT_NEAR(TGOrigin::TickStep(k.base, 40 * k.zoom, 40), k.tick, 1e-12) << k.base << " at " << k.zoom;
  // No usable scale: the base, and no endless loop.
  const double nan = std::numeric_limits<double>::quiet_NaN(), inf = std::numeric_limits<double>::infinity();
  for (auto [scale, density] : {std::pair{0.0, 40.0}, {nan, 40.0}, {inf, 40.0}, {40.0, 0.0}, {40.0, nan}, {1e-300, 40.0}})
    EXPECT_TRUE(std::isfinite(TGOrigin::TickStep(1, scale, density))) << scale << " " << density;
  double step = 1;
  for (double expected : {2.0, 5.0, 10.0, 20.0, 50.0}) {
    TGOrigin::StepTickSize(true, step);
    EXPECT_NEAR(step, expected, 1e-12);
  }
  step = 1;
  for (double expected : {0.5, 0.2, 0.1, 0.05, 0.02}) {
    TGOrigin::StepTickSize(false, step);
    EXPECT_NEAR(step, expected, 1e-12);
  }
}

TEST_F(CoordTest, TicksNumbersAndGridAtTwoZoomLevels) {
  Origin().GridMarks = 0;
  list.RedrawAll();
  Save("coord-zoom-100.png");
  const plat::Color grey = ColorPalette[1];
  EXPECT_EQ(c.canvas.Pixel(10, 150), grey);  // the x axis
  EXPECT_EQ(c.canvas.Pixel(200, 10), grey);  // the y axis
  for (int x : {240, 280, 160, 40}) {
    EXPECT_EQ(c.canvas.Pixel(x, 148), grey) << x;  // tick from two pixels above the axis
    EXPECT_EQ(c.canvas.Pixel(x, 152), grey) << x;  // to two below
    EXPECT_EQ(c.canvas.Pixel(x, 146), plat::kWhite) << x;
  }
  EXPECT_EQ(c.canvas.Pixel(220, 148), plat::kWhite);  // no tick between
  EXPECT_GT(Marks(234, 154, 246, 170), 0);            // the number 1 below its tick
  EXPECT_GT(Marks(206, 102, 220, 118), 0);            // the number 1 beside the y tick
  // The origin has neither a tick nor a number "0" (below its own square mark).
  EXPECT_EQ(Marks(192, 154, 209, 170), 0);
  EXPECT_EQ(Marks(205, 142, 220, 149), 0);
  // Grid crosses at whole units off the axes.
  EXPECT_EQ(c.canvas.Pixel(238, 110), grey);
  EXPECT_EQ(c.canvas.Pixel(240, 108), grey);
  EXPECT_EQ(c.canvas.Pixel(239, 109), plat::kWhite);
  // Arrows at the ends of the axes.
  EXPECT_EQ(c.canvas.Pixel(385, 146), grey);
  EXPECT_EQ(c.canvas.Pixel(385, 154), grey);
  EXPECT_GE(Marks(193, 2, 207, 19), 20);

  list.Zoom(3);  // ticks of 0.5 at 60 pixels
  EXPECT_NEAR(Origin().TickX, 0.5, 1e-12);
  EXPECT_NEAR(Origin().TickY, 0.5, 1e-12);
  list.RedrawAll();
  Save("coord-zoom-300.png");
  for (int x : {260, 320, 140, 80}) EXPECT_EQ(c.canvas.Pixel(x, 148), grey) << x;
  EXPECT_EQ(c.canvas.Pixel(240, 148), plat::kWhite);
  EXPECT_GT(Marks(248, 154, 272, 170), 0);  // "0.5"
  EXPECT_EQ(Marks(192, 154, 209, 170), 0);
  EXPECT_EQ(c.canvas.Pixel(258, 90), grey);  // a cross at (0.5, 1)
}

// A tick at the very edge of the area gets its whole number, moved inside the area.
TEST_F(CoordTest, TickNumbersAtTheEdgesAreWhole) {
  plat::Canvas measure(c.screen);
  measure.font = list.StartFont;
  const int h = measure.TextHeight("-5");
  struct Case {
    plat::Point origin;
    const char* number;
    plat::Rect box;  // where the number must stand whole
  };
  const Case cases[] = {
      {{200, 150}, "-5", {0, 154, 25, 154 + h}},     // the x tick at the left edge
      {{199, 150}, "5", {375, 154, 400, 154 + h}},   // the x tick at the right edge
      {{200, 139}, "-4", {206, 300 - h, 236, 300}},  // the y tick at the bottom edge
  };
  for (const Case& k : cases) {
    list.SetOrigin(k.origin);
    list.RedrawAll();
    // The number alone, as the origin writes it (its first two rows aside, which the
    // arrow of the x axis may touch at the right edge).
    plat::Bitmap alone(100, 40, plat::kWhite);
    plat::Canvas canvas(alone);
    canvas.font = list.StartFont;
    canvas.TextOut(0, 0, k.number);
    int expected = 0;
    for (int y = 2; y < h; ++y)
      for (int x = 0; x < 100; ++x) expected += alone.Pixel(x, y) != plat::kWhite;
    ASSERT_GT(expected, 10) << k.number;
    int drawn = 0;
    for (int y = k.box.top + 2; y < k.box.bottom; ++y)
      for (int x = k.box.left; x < k.box.right; ++x) drawn += c.canvas.Pixel(x, y) != list.BackColor;
    EXPECT_EQ(drawn, expected) << k.number;
    Save((std::string("coord-edge-") + k.number + ".png").c_str());
  }
}

TEST_F(CoordTest, GridLinesOnlyWithACoordinateSystemTypeAndNumbersCanBeHidden) {
  Origin().GridMarks = 1;
  list.RedrawAll();
  EXPECT_EQ(c.canvas.Pixel(240, 20), ColorPalette[1]);  // a vertical grid line
  EXPECT_EQ(c.canvas.Pixel(20, 70), ColorPalette[1]);   // a horizontal one
  Origin().CosysType = 0;
  Origin().SetNumbersHidden(true);
  list.RedrawAll();
  Save("coord-no-grid.png");
  EXPECT_EQ(c.canvas.Pixel(240, 20), plat::kWhite);
  EXPECT_EQ(c.canvas.Pixel(240, 148), ColorPalette[1]);  // the ticks stay
  EXPECT_EQ(Marks(234, 154, 246, 170), 0);               // without numbers
}

TEST_F(CoordTest, BothAxesShareOneColourAndTheDecorationFollowsIt) {
  list.Get(1)->SetColor(0x0000FF);
  EXPECT_EQ(list.Get(2)->Color, 0x0000FFu);
  list.Get(2)->SetColor(0x00CC00);
  EXPECT_EQ(list.Get(1)->Color, 0x00CC00u);
  list.RedrawAll();
  EXPECT_EQ(c.canvas.Pixel(240, 148), 0x00CC00u);
  EXPECT_EQ(c.canvas.Pixel(10, 150), 0x00CC00u);
}

TEST_F(CoordTest, UnitPointsStayValidAndAreNeverShownOrPicked) {
  TRezObj* x1 = list.Get(3);
  TRezObj* y1 = list.Get(4);
  EXPECT_EQ(x1->Name, "X_1");
  EXPECT_EQ(y1->Name, "Y_1");
  list.RedrawAll();
  list.RedrawAll();
  for (TRezObj* u : {x1, y1}) {
    EXPECT_TRUE(u->IsValid()) << u->Name;
    EXPECT_FALSE(u->IsShown()) << u->Name;
    EXPECT_GT(u->DistanceTo(u->X, u->Y), 1e100) << u->Name;
  }
  EXPECT_DOUBLE_EQ(x1->X, 1);
  EXPECT_DOUBLE_EQ(y1->Y, 1);
  EXPECT_EQ(x1->Parents[0], list.Get(1));
}

TEST_F(CoordTest, RecreatingTheSystemMovesOnlyTheOriginPixel) {
  list.CreateCoordSystem(120, 80, true, 1, {0, 0, 400, 300});
  EXPECT_EQ(list.Count(), 5);
  EXPECT_EQ(list.View().OriginPixel(), (plat::Point{120, 80}));
  EXPECT_DOUBLE_EQ(list.Get(0)->X, 0);
  EXPECT_DOUBLE_EQ(list.Get(0)->Y, 0);
  EXPECT_EQ(list.Get(0)->GetScreenPos(), (plat::Point{120, 80}));
  EXPECT_FALSE(list.Modified);
}

TEST_F(CoordTest, FilesKeepTypeLabelsAndHiddenNumbers) {
  const char* xml = R"(<pq:drawing><header><created prog_name="x"/></header><windowdata>
    <log_window xmin="-5" xmax="5" ymin="-3.75" ymax="3.75"/><scr_window width="400" height="300"/></windowdata>
    <objlist>
      <Origin id="1" name="O" cosys_type="-2" show_numbers="FALSE"><position x="0" y="0"/></Origin>
      <Axis id="2" name="xa"><parents>1</parents><position x1="0" y1="0" x2="1" y2="0"/></Axis>
      <Axis id="3" name="Hoehe"><parents>1</parents><position x1="0" y1="0" x2="0" y2="1"/></Axis>
      <UnityPoint id="4" name="E"><parents>2</parents><position x="1" y="0"/></UnityPoint>
      <UnityPoint id="5" name="Y_1"><parents>3</parents><position x="0" y="1"/></UnityPoint>
    </objlist></pq:drawing>)";
  plat::XmlDocument doc;
  ASSERT_TRUE(doc.Parse(xml).ok);
  auto read = TRezObjListe::CreateFromDocument(doc.DocumentElement(), nullptr, list);
  read->UpdateAfterLoad(true);
  auto& origin = *static_cast<TGOrigin*>(read->Get(0));
  EXPECT_EQ(origin.CosysType, -2);
  EXPECT_TRUE(origin.NumbersHidden());
  EXPECT_NEAR(origin.TickX, 2, 1e-12);
  EXPECT_EQ(static_cast<TGAxis*>(read->Get(1))->AxisLabel, "x");
  EXPECT_EQ(static_cast<TGAxis*>(read->Get(2))->AxisLabel, "y");
  // The unit point of the x axis lies on the x axis whatever its name.
  auto* unit = static_cast<TGaugePoint*>(read->Get(3));
  EXPECT_EQ(unit->AxisKind, 1);
  EXPECT_DOUBLE_EQ(unit->X, 1);
  EXPECT_DOUBLE_EQ(unit->Y, 0);

  plat::XmlDocument out;
  plat::XmlNode root = out.CreateDocumentElement("r");
  root.AppendChild(read->WriteObjList(out));
  const std::string text = out.WriteUtf8();
  EXPECT_NE(text.find("cosys_type=\"-2\" show_numbers=\"false\""), std::string::npos) << text;
  EXPECT_EQ(text.find("grid_marks"), std::string::npos);
  EXPECT_NE(text.find("label=\"y\""), std::string::npos);
}

TEST_F(CoordTest, AnOlderOriginWithAPictureLongerThanTheFileDropsThePicture) {
  for (std::int32_t size : {1000000, 3, -5}) {
    plat::ByteWriter w;
    auto tag = [&w](std::uint8_t t) { w.WriteUInt8(t); };
    auto integer = [&](std::int32_t v) {
      tag(4);
      w.WriteInt32(v);
    };
    auto extended = [&](double v) {
      tag(5);
      w.WriteExtended(v);
    };
    integer(1);
    tag(6);
    w.WriteUInt8(1);
    w.WriteBytes("O", 1);
    for (std::int32_t v : {0, 0, 1, 1, 0x3200}) integer(v);
    tag(1);
    tag(0);
    tag(1);
    tag(0);
    extended(0);
    extended(0);
    integer(0);
    integer(1);
    extended(210);  // the position holds the origin's pixel
    extended(140);
    extended(0);  // Param
    tag(1);
    tag(0);
    for (double v : {0.0, 0.0, 0.0, 0.0}) extended(v);
    integer(2);  // CosysType
    extended(0);
    extended(0);
    integer(0);
    for (std::int32_t v : {0, 0, 10, 10}) integer(v);
    integer(size);
    w.WriteBytes("abc", 3);
    const std::string data = w.Take();
    plat::ByteReader bytes(data);
    plat::ComponentReader reader(bytes);
    TestConstruction t;
    t.list.View().SetOrigin({0, 0});
    TOwned<TGOrigin> origin(new TGOrigin(&t.list));
    origin->CreateFromReader(reader, &t.list);
    EXPECT_EQ(origin->CosysType, 2);
    EXPECT_EQ(origin->LegacyPictureRect, (plat::Rect{0, 0, 10, 10}));
    EXPECT_EQ(origin->LegacyPicture, size == 3 ? "abc" : "") << size;
    EXPECT_DOUBLE_EQ(origin->X, 0);
    EXPECT_EQ(origin->GetScreenPos(), (plat::Point{210, 140}));
    EXPECT_EQ(t.list.View().OriginPixel(), (plat::Point{210, 140}));
  }
}

}  // namespace
