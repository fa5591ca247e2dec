// Macros of a construction file: read and written back unchanged, replayed on the points
// the clicks of the macro command pick, and refused without a trace when they are broken.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>
#include <unistd.h>
#include <vector>

#include "base/Format.h"
#include "base/GlobVars.h"
#include "control/CmdExecuter.h"
#include "control/FileIO.h"
#include "model/RezMakro.h"
#include "objects/DerivedLines.h"
#include "objects/RezArc.h"
#include "objects/RezMappedCircle.h"
#include "objects/RezCircle.h"
#include "objects/RezArea.h"
#include "objects/RezDerivedPoints.h"
#include "objects/RezPolygon.h"
#include "objects/RezSegments.h"
#include "objects/RezTransf.h"
#include "objects/RezMeasure.h"
#include "platform/Files.h"
#include "support/ExecuterTest.h"
#include "support/TestFiles.h"

namespace {

std::string Cmd(int type, const std::string& tag, int id, const std::string& parents, const std::string& extra = {}) {
  std::string s = "<cmd cmd_type=\"" + std::to_string(type) + "\"><" + tag + " id=\"" + std::to_string(id) + "\">";
  if (!parents.empty()) s += "<parents>" + parents + "</parents>";
  return s + "<position x=\"0\" y=\"0\" x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"/>" + extra + "</" + tag + "></cmd>";
}

// Two start points 6 and 7, their midpoint 10 hidden, the perpendicular bisector and the
// circle about the midpoint through the first point as targets.
std::string BisectorSteps() {
  return Cmd(0, "Point", 6, "") + Cmd(0, "Point", 7, "") + Cmd(1, "MidPoint", 10, "6;7") +
         Cmd(2, "PerpBisector", 11, "6;7") + Cmd(2, "Circle", 12, "10;6", "<radius>1</radius>");
}

class MacroCommandTest : public ExecuterTest {
 protected:
  // Reads a "macrolist" with one macro of these steps into the construction.
  int ReadMacro(const std::string& steps) {
    const std::string text = "<pq:drawing><macrolist><macro><name>M</name><helptext>H</helptext><cmd_list>" + steps +
                             "</cmd_list></macro></macrolist></pq:drawing>";
    EXPECT_TRUE(doc.Parse(text).ok);
    return ReadXmlMacros(doc.DocumentElement(), list());
  }
  // The macro started as the menu starts it, and one click per point.
  void Run(const std::vector<TRezObj*>& picks) {
    ex->StartMacro(0);
    for (TRezObj* p : picks) Click(Pixel(p->X, p->Y));
  }
  plat::XmlDocument doc;
};

TEST_F(MacroCommandTest, ReplayMakesTheTargetsOnThePickedPointsAndTwiceNothingMore) {
  ASSERT_EQ(ReadMacro(BisectorSteps()), 0);
  TGPoint* a = Point(-2, 0);
  TGPoint* b = Point(2, 2);
  Run({a, b});
  EXPECT_FALSE(ex->HasCommand());
  EXPECT_EQ(ex->MacroIndex, -1);
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0];
  auto mids = All<TGMiddlePt>();
  auto bisectors = All<TGMSenkr>();
  auto circles = All<TGCircle>();
  ASSERT_EQ(mids.size(), 1u);
  ASSERT_EQ(bisectors.size(), 1u);
  ASSERT_EQ(circles.size(), 1u);
  EXPECT_FALSE(mids[0]->IsVisible());
  EXPECT_TRUE(bisectors[0]->IsVisible());
  EXPECT_TRUE(mids[0]->Parents.Contains(a) && mids[0]->Parents.Contains(b));
  EXPECT_NEAR(mids[0]->X, 0, 1e-9);
  EXPECT_NEAR(mids[0]->Y, 1, 1e-9);
  EXPECT_EQ(circles[0]->Parents.Get(0), mids[0]);
  EXPECT_EQ(circles[0]->Parents.Get(1), a);
  // The same construction as by hand: an equal bisector is a twin of this one.
  EXPECT_TRUE(bisectors[0]->IsValid());

  const int count = list().Count();
  const int nextId = list().IdCounter;
  Run({a, b});
  EXPECT_EQ(list().Count(), count);
  EXPECT_EQ(list().IdCounter, nextId);
  EXPECT_TRUE(dialogs.messages.empty());
}

// A broken macro reports its failure and leaves the construction as it was.
TEST_F(MacroCommandTest, BrokenMacrosEndWithTheirMessageAndLeaveNothingBehind) {
  struct Case {
    const char* what;
    std::string steps;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a parent no step binds", Cmd(0, "Point", 6, "") + Cmd(0, "Point", 7, "") + Cmd(2, "MidPoint", 10, "6;99"),
       MakroMsgText[28]},
      {"a step naming a later one",
       Cmd(0, "Point", 6, "") + Cmd(0, "Point", 7, "") + Cmd(1, "MidPoint", 10, "6;11") +
           Cmd(2, "MidPoint", 11, "6;10"),
       MakroMsgText[28]},
      {"a failure after a made target",
       Cmd(0, "Point", 6, "") + Cmd(0, "Point", 7, "") + Cmd(2, "PerpBisector", 11, "6;7") +
           Cmd(2, "MidPoint", 10, "6;42"),
       MakroMsgText[28]},
      {"no target step", Cmd(0, "Point", 6, "") + Cmd(0, "Point", 7, "") + Cmd(1, "MidPoint", 10, "6;7"),
       MakroMsgText[28]},
      {"a start object no input serves", Cmd(0, "Angle", 6, "") + Cmd(2, "Point", 10, ""), MakroMsgText[42]},
  };
  TGPoint* a = Point(-2, 0);
  TGPoint* b = Point(2, 2);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ASSERT_EQ(ReadMacro(c.steps), 0);
    const int count = list().Count();
    dialogs.messages.clear();
    Run({a, b});
    EXPECT_EQ(list().Count(), count);
    EXPECT_EQ(list().LastActive(), count - 1);
    ASSERT_EQ(dialogs.messages.size(), 1u);
    EXPECT_EQ(dialogs.messages[0], c.message);
    EXPECT_FALSE(ex->HasCommand());
  }
}

TEST_F(MacroCommandTest, AnUnreadableStepEndsTheSectionWithTheMacrosBeforeIt) {
  const std::string text = "<pq:drawing><macrolist><macro><name>a</name><cmd_list>" + BisectorSteps() +
                           "</cmd_list></macro><macro><name>b</name><cmd_list>" + Cmd(0, "NoSuchKind", 6, "") +
                           "</cmd_list></macro></macrolist></pq:drawing>";
  ASSERT_TRUE(doc.Parse(text).ok);
  EXPECT_EQ(ReadXmlMacros(doc.DocumentElement(), list()), 1);
  ASSERT_EQ(list().MacroList.Count(), 1);
  EXPECT_EQ(list().MacroList[0].Name, "a");
}

// A long chain of steps replays in one pass: each midpoint halves the way to the first point.
TEST_F(MacroCommandTest, ThousandsOfStepsReplay) {
  std::string steps = Cmd(0, "Point", 6, "") + Cmd(0, "Point", 7, "");
  const int n = 3000;
  for (int i = 0; i < n; ++i) steps += Cmd(i + 1 == n ? 2 : 1, "MidPoint", 10 + i, i == 0 ? "6;7" : "6;" + std::to_string(9 + i));
  ASSERT_EQ(ReadMacro(steps), 0);
  const int count = list().Count();
  Run({Point(-2, 0), Point(2, 2)});
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(list().Count(), count + 2 + n);
}

TEST_F(MacroCommandTest, TheExampleMacrosSurviveASaveByteForByte) {
  const std::string path = SourceDir() + "/examples/macros.pnz";
  std::unique_ptr<TRezObjListe> loaded;
  ASSERT_EQ(LoadConstruction(path, loaded, nullptr), kLoadOk);
  ASSERT_EQ(loaded->MacroList.Count(), 2);
  EXPECT_EQ(loaded->MacroList[0].Name, "Mittelsenkrechte");
  EXPECT_EQ(loaded->MacroList[1].Name, "Schnittpunkte zweier Kreise");
  const std::string out = plat::TempFolder() + "/planoxa-macros-" + std::to_string(::getpid()) + ".pnz";
  ASSERT_EQ(SaveConstruction(out, *loaded, nullptr, 2), kSaveOk);
  auto section = [](const std::string& text) {
    const std::size_t from = text.find("<macrolist>"), to = text.find("</macrolist>");
    return from == std::string::npos || to == std::string::npos ? std::string() : text.substr(from, to - from);
  };
  // The file's lines end in LF, a save's in CR LF.
  std::string savedText = plat::ReadWholeFile(out).value_or("");
  std::erase(savedText, '\r');
  const std::string original = section(plat::ReadWholeFile(path).value_or("")), saved = section(savedText);
  EXPECT_FALSE(original.empty());
  EXPECT_EQ(saved, original);
  std::remove(out.c_str());
}

// A triangle picked as a polygon start step (its vertices fixed steps), and the midpoint of
// its first side as the target.
std::string TriangleStartSteps() {
  return Cmd(-1, "Point", 6, "") + Cmd(-1, "Point", 7, "") + Cmd(-1, "Point", 8, "") +
         Cmd(0, "Polygon", 9, "6;7;8") + Cmd(2, "MidPoint", 10, "6;7");
}

TEST_F(MacroCommandTest, APolygonStartObjectOfAnotherVertexCountStopsTheMacro) {
  ASSERT_EQ(ReadMacro(TriangleStartSteps()), 0);
  std::vector<TRezObj*> corners{Point(-3, -2), Point(3, -2), Point(3, 2), Point(-3, 2)};
  TRezObj* quad = list().AddObject(TGPolygon::Create(&list(), true, corners));
  ASSERT_EQ(quad->Parents.Count(), 4);
  const int count = list().Count();
  ex->StartMacro(0);
  Click(Pixel(0, -2));
  EXPECT_EQ(list().MacroList[0].Status, kMacroVertexCount);
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], FormatMsg(MakroMsgText[37], {4, 3}));
  EXPECT_NE(dialogs.messages[0].find("(4)"), std::string::npos);
  EXPECT_LT(dialogs.messages[0].find("(4)"), dialogs.messages[0].find("(3)"));
  EXPECT_EQ(list().Count(), count);
  EXPECT_FALSE(ex->HasCommand());

  // A triangle binds its vertices to the fixed steps: the midpoint of its first side.
  std::vector<TRezObj*> three{Point(-4, 1), Point(0, 1), Point(-2, 3)};
  TRezObj* triangle = list().AddObject(TGPolygon::Create(&list(), true, three));
  dialogs.messages.clear();
  ex->StartMacro(0);
  Click(Pixel(-2, 1));
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0];
  auto mids = All<TGMiddlePt>();
  ASSERT_EQ(mids.size(), 1u);
  EXPECT_TRUE(mids[0]->Parents.Contains(triangle->Parents.Get(0)));
  EXPECT_TRUE(mids[0]->Parents.Contains(triangle->Parents.Get(1)));
}

// A polygon made as a target shows its sides; made on the way to another target it keeps
// them hidden.
TEST_F(MacroCommandTest, AReplayedPolygonHasSidesShownExactlyWhenItIsATarget) {
  for (const int type : {2, 1}) {
    SCOPED_TRACE(type);
    std::string steps = Cmd(0, "Point", 6, "") + Cmd(0, "Point", 7, "") + Cmd(0, "Point", 8, "") +
                        Cmd(type, "Polygon", 9, "6;7;8");
    if (type == 1) steps += Cmd(2, "MidPoint", 10, "6;7");
    ASSERT_EQ(ReadMacro(steps), 0);
    std::vector<TRezObj*> picks{Point(-3, -2), Point(3, -2), Point(0, 3)};
    Run(picks);
    EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0];
    auto polygons = All<TGPolygon>();
    auto sides = All<TGShortLine>();
    ASSERT_EQ(polygons.size(), 1u);
    ASSERT_EQ(sides.size(), 3u);
    EXPECT_EQ(polygons[0]->IsVisible(), type == 2);
    for (TGShortLine* side : sides) EXPECT_EQ(side->IsVisible(), type == 2);
    // Each side joins two consecutive vertices.
    EXPECT_TRUE(sides[0]->Parents.Contains(picks[1]) && sides[0]->Parents.Contains(picks[0]));
    EXPECT_TRUE(sides[2]->Parents.Contains(picks[0]) && sides[2]->Parents.Contains(picks[2]));
    for (int i = list().LastActive(); i >= 5; --i) list().FreeObject(list().Get(i));
  }
}

// An area over a hidden intermediate polygon shows the polygon's sides.
TEST_F(MacroCommandTest, AShownAreaOverAReplayedPolygonShowsItsSides) {
  ASSERT_EQ(ReadMacro(Cmd(0, "Point", 6, "") + Cmd(0, "Point", 7, "") + Cmd(0, "Point", 8, "") +
                      Cmd(1, "Polygon", 9, "6;7;8") +
                      "<cmd cmd_type=\"2\"><Area id=\"10\"><parents>9</parents><orientation>true</orientation>"
                      "</Area></cmd>"),
            0);
  Run({Point(-3, -2), Point(3, -2), Point(0, 3)});
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0];
  auto sides = All<TGShortLine>();
  ASSERT_EQ(sides.size(), 3u);
  for (TGShortLine* side : sides) EXPECT_TRUE(side->IsVisible());
  EXPECT_FALSE(All<TGPolygon>()[0]->IsVisible());
}

// A regular polygon made as a target: its further vertices as points, and the sides of the ring.
TEST_F(MacroCommandTest, AReplayedRegularPolygonGetsItsVerticesAndSides) {
  ASSERT_EQ(ReadMacro(Cmd(0, "Point", 6, "") + Cmd(0, "Point", 7, "") +
                      "<cmd cmd_type=\"2\"><RegPoly id=\"9\"><parents>6;7</parents><position vcount=\"5\"/>"
                      "</RegPoly></cmd>"),
            0);
  TGPoint* a = Point(-1, -1);
  TGPoint* b = Point(1, -1);
  Run({a, b});
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0];
  auto polygons = All<TGRegPoly>();
  ASSERT_EQ(polygons.size(), 1u);
  EXPECT_EQ(polygons[0]->GetVertexCount(), 5);
  EXPECT_EQ(All<TGVertexPt>().size(), 3u);
  auto sides = All<TGShortLine>();
  ASSERT_EQ(sides.size(), 4u);  // the side from the first to the second vertex is not made
  EXPECT_TRUE(sides.back()->Parents.Contains(a));
  for (TGShortLine* side : sides) EXPECT_TRUE(side->IsVisible() && side->IsValid());
}

// A radius term names another step by "%" and its id: the replay names the object made for it.
TEST_F(MacroCommandTest, ATermOfAStepNamesTheObjectsTheReplayMade) {
  ASSERT_EQ(ReadMacro(Cmd(0, "Point", 6, "") + Cmd(0, "Point", 7, "") + Cmd(1, "Segment", 8, "6;7") +
                      "<cmd cmd_type=\"2\"><CircleWDR id=\"9\"><parents>7;8</parents><position x1=\"0\" y1=\"0\" "
                      "x2=\"1\" y2=\"0\"/><radius><![CDATA[%8 / 2]]></radius></CircleWDR></cmd>"),
            0);
  TGPoint* a = Point(-1, -1);
  TGPoint* b = Point(2, 3);
  Run({a, b});
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0];
  auto circles = All<TGXCircle>();
  auto segments = All<TGShortLine>();
  ASSERT_EQ(circles.size(), 1u);
  ASSERT_EQ(segments.size(), 1u);
  EXPECT_NEAR(circles[0]->Radius, 2.5, 1e-9);
  EXPECT_TRUE(circles[0]->Parents.Contains(segments[0]));
  EXPECT_EQ(circles[0]->Parents.Get(0), b);
}

// A point whose coordinates are terms of other steps.
TEST_F(MacroCommandTest, ACoordinateTermPointOfAMacroTakesTheReplayedObjects) {
  ASSERT_EQ(ReadMacro(Cmd(0, "Point", 6, "") + Cmd(0, "Point", 7, "") + Cmd(1, "Segment", 8, "6;7") +
                      "<cmd cmd_type=\"2\"><PointWDC id=\"9\"><parents>8</parents>"
                      "<position x=\"0\" y=\"0\" x_term=\"%8\" y_term=\"%8 / 5\"/></PointWDC></cmd>"),
            0);
  Run({Point(-1, -1), Point(2, 3)});
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0];
  auto points = All<TGXPoint>();
  ASSERT_EQ(points.size(), 1u);
  EXPECT_NEAR(points[0]->X, 5, 1e-9);
  EXPECT_NEAR(points[0]->Y, 1, 1e-9);
  EXPECT_TRUE(points[0]->Parents.Contains(All<TGShortLine>()[0]));
}

// A map by six terms names steps in its entries, and a measurement takes its name and end
// kinds from the objects the replay bound: both come out as built by hand.
TEST_F(MacroCommandTest, AMapByTermsAndAMeasurementOfAMacroTakeTheReplayedObjects) {
  ASSERT_EQ(
      ReadMacro(Cmd(0, "Point", 6, "") + Cmd(0, "Point", 7, "") + Cmd(1, "Segment", 8, "6;7") +
                "<cmd cmd_type=\"1\"><AffineMapping id=\"9\" map_type=\"19\"><matrix a11=\"%8 * 2 / 5\" a12=\"0\" "
                "a21=\"0\" a22=\"1\" a31=\"x(%7)\" a32=\"0\"/></AffineMapping></cmd>" +
                Cmd(2, "MappedPoint", 10, "6;9") +
                "<cmd cmd_type=\"2\"><MeasureDistance id=\"11\"><parents>6;7</parents><position x=\"0\" y=\"0\" "
                "width=\"0\" height=\"0\"/><text><![CDATA[]]></text><line x1=\"0\" y1=\"0\" x2=\"0\" y2=\"0\" "
                "dx=\"0\" dy=\"0\"/></MeasureDistance></cmd>"),
      0);
  TGPoint* a = Point(-2, -2);
  TGPoint* b = Point(1, 2);
  Run({a, b});
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0];
  auto maps = All<TGAffinMapping>();
  auto images = All<TGMappedPoint>();
  auto measures = All<TGDistLine>();
  ASSERT_EQ(maps.size(), 1u);
  ASSERT_EQ(images.size(), 1u);
  ASSERT_EQ(measures.size(), 1u);
  // |AB| = 5: the map doubles x and moves by x(B) = 1.
  EXPECT_TRUE(maps[0]->IsValid());
  EXPECT_NEAR(maps[0]->Matrix[0], 2, 1e-9);
  EXPECT_NEAR(maps[0]->Matrix[4], 1, 1e-9);
  EXPECT_TRUE(maps[0]->Parents.Contains(b));
  EXPECT_TRUE(maps[0]->Parents.Contains(All<TGShortLine>()[0]));
  EXPECT_NEAR(images[0]->X, -3, 1e-9);
  EXPECT_NEAR(images[0]->Y, -2, 1e-9);
  EXPECT_EQ(measures[0]->GetName(), "d(" + a->GetName() + ";" + b->GetName() + ")");
  EXPECT_EQ(measures[0]->EndKind1, TGDistLine::EndKindOf(a));
  EXPECT_NEAR(measures[0]->MeasuredValue, 5, 1e-9);
  // The entries read the replayed objects: a drag of B changes the map.
  b->X = 2;
  b->Y = 1;
  list().UpdateDependents(b);
  EXPECT_NEAR(maps[0]->Matrix[4], 2, 1e-9);
}

// A circle through three points, its image in a line and an arc made by a replay are
// computed from the replayed objects, a line while the points are collinear; the image takes
// its orientation from the map.
TEST_F(MacroCommandTest, ReplayedCirclesThroughThreePointsTheirImagesAndArcs) {
  const std::string radius = "<radius>1</radius>";
  ASSERT_EQ(ReadMacro(Cmd(0, "Point", 6, "") + Cmd(0, "Point", 7, "") + Cmd(0, "Point", 8, "") +
                      Cmd(2, "Circle3P", 9, "6;7;8", radius) + Cmd(1, "Line", 10, "6;7") +
                      "<cmd cmd_type=\"1\"><Similiarity id=\"11\" map_type=\"1\"><parents>10</parents>"
                      "</Similiarity></cmd>" +
                      Cmd(2, "MappedCircle", 12, "9;11", radius) +
                      Cmd(2, "Arc", 13, "6;7;8", radius + "<direction x3=\"0\" y3=\"1\" inverted=\"true\"/>")),
            0);
  TGPoint* a = Point(0, 0);
  TGPoint* b = Point(2, 0);
  TGPoint* c = Point(0, 2);
  Run({a, b, c});
  EXPECT_TRUE(dialogs.messages.empty()) << dialogs.messages[0];
  auto circles = All<TGCircle3P>();
  auto images = All<TGMappedCircle>();
  auto arcs = All<TGArc>();
  ASSERT_EQ(circles.size(), 1u);
  ASSERT_EQ(images.size(), 1u);
  ASSERT_EQ(arcs.size(), 1u);
  TGMappedCircle* image = images[0];
  ASSERT_TRUE(circles[0]->IsValid() && image->IsValid() && arcs[0]->IsValid());
  EXPECT_NEAR(circles[0]->X1, 1, 1e-9);
  EXPECT_NEAR(circles[0]->Y1, 1, 1e-9);
  EXPECT_NEAR(circles[0]->Radius, std::sqrt(2.0), 1e-9);
  EXPECT_FALSE(circles[0]->IsReversed());
  // Reflected in the line through A and B, the x axis.
  EXPECT_NEAR(image->X1, 1, 1e-9);
  EXPECT_NEAR(image->Y1, -1, 1e-9);
  EXPECT_TRUE(image->IsReversed());
  // The arc about A from B to the ray towards C, inverted: three quarters.
  EXPECT_TRUE(arcs[0]->IsReversed());
  EXPECT_NEAR(arcs[0]->ArcSpan(), 1.5 * std::numbers::pi, 1e-9);
  // Collinear points: the circle and its image become lines, and back.
  c->X = 4;
  c->Y = 0;
  list().UpdateDependents(c);
  ASSERT_TRUE(circles[0]->IsValid() && image->IsValid());
  EXPECT_TRUE(circles[0]->IsLine());
  EXPECT_TRUE(image->IsLine());
  c->X = 0;
  c->Y = 2;
  list().UpdateDependents(c);
  EXPECT_FALSE(image->IsLine());
  EXPECT_NEAR(image->Radius, std::sqrt(2.0), 1e-9);
}

// A deleted object that a failing replay brought back as a twin goes back among the
// deleted ones, where the undo finds it, instead of being freed with what the replay made.
TEST_F(MacroCommandTest, AFailedReplayLeavesADeletedTwinDeleted) {
  ASSERT_EQ(ReadMacro(BisectorSteps()), 0);
  TGPoint* a = Point(-2, 0);
  TGPoint* b = Point(2, 2);
  Run({a, b});
  ASSERT_EQ(All<TGMSenkr>().size(), 1u);
  TRezObj* bisector = All<TGMSenkr>()[0];
  list().DeleteObject(bisector);
  ASSERT_TRUE(list().Contains(bisector));
  ASSERT_FALSE(list().IsActive(bisector));
  const int lastActive = list().LastActive();
  const int count = list().Count();

  ASSERT_EQ(ReadMacro(Cmd(0, "Point", 6, "") + Cmd(0, "Point", 7, "") + Cmd(2, "PerpBisector", 11, "6;7") +
                      Cmd(2, "MidPoint", 12, "6;99")),
            0);
  Run({a, b});
  ASSERT_EQ(dialogs.messages.size(), 1u);
  EXPECT_EQ(dialogs.messages[0], MakroMsgText[28]);
  EXPECT_TRUE(list().Contains(bisector));
  EXPECT_FALSE(list().IsActive(bisector));
  EXPECT_EQ(list().LastActive(), lastActive);
  EXPECT_EQ(list().Count(), count);
}

}  // namespace
