// The reader of the stream files before the XML format: versions, framing, the fix-ups of
// the older versions, and damaged files.
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <filesystem>
#include <functional>
#include <initializer_list>
#include <limits>
#include <memory>
#include <optional>
#include <regex>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/DebugLog.h"
#include "base/GlobVars.h"
#include "base/StreamHelpers.h"
#include "control/FileIO.h"
#include "control/LegacyFileIO.h"
#include "control/Startup.h"
#include "model/RezBaseLines.h"
#include "model/RezCoord.h"
#include "model/RezNumbers.h"
#include "model/terms/TBaum.h"
#include "objects/DerivedLines.h"
#include "objects/RezArea.h"
#include "objects/RezCircle.h"
#include "objects/RezDerivedPoints.h"
#include "objects/RezHelper.h"
#include "objects/RezImage.h"
#include "objects/RezPolygon.h"
#include "platform/BmpCodec.h"
#include "platform/ComponentReader.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Messages.h"
#include "support/BinaryStreamWriter.h"
#include "support/ConstructionFileTest.h"
#include "support/StreamWriter.h"
#include "support/TempDir.h"
#include "support/TestKinds.h"

namespace {

using plat_test::TempDir;

// The origin (id 1) in the component stream, at the pixel (200, 150), up to its cosys type.
void OriginPart(TStreamWriter& s) {
  s.Object("TGOrigin");
  s.FullPoint(1, "O", 200, 150);
  for (double v : {0.0, 0.0, 0.0, 0.0}) s.Ext(v);
  s.Int(1);  // cosys type
}

// The axes and unit points (ids 2 to 5).
void AxesAndUnitPoints(TStreamWriter& s) {
  for (int axis = 0; axis < 2; ++axis) {
    s.Object("TGAxis");
    s.Common(2 + axis, axis == 0 ? "xa|x" : "ya|y", 0x3200, {1});
    for (double v : {0.0, 0.0, 1.0, 0.0}) s.Ext(v);
    s.Ext(axis == 0 ? 1 : 0);
    s.Ext(axis == 0 ? 0 : 1);
  }
  for (int axis = 0; axis < 2; ++axis) {
    s.Object("TGaugePoint");
    s.FullPoint(4 + axis, axis == 0 ? "X_1" : "Y_1", axis == 0 ? 1 : 0, axis == 0 ? 0 : 1, {2 + axis}, 0x3000);
    s.Int(1 + axis);
  }
}

// The five objects of the coordinate system (ids 1 to 5).
void CoordSystem(TStreamWriter& s) {
  OriginPart(s);
  AxesAndUnitPoints(s);
}

// A 2.x file: header, no copyright, the view from the globals, a white background, the
// coordinate system, the objects `body` writes, then the scale 0 (no conversion factor).
template <class Body>
TStreamWriter ComponentFile(const std::string& version, Body body) {
  TStreamWriter s;
  WriteShortText(s.w, "VESTRA " + version);
  s.Int(0);    // copyright code
  s.Int(100);  // id counter
  s.Int(0xFFFFFF);
  s.ListBegin();
  CoordSystem(s);
  body(s);
  s.ListEnd();
  s.Ext(0);
  return s;
}

// A legacy term of the component stream: status valid, its text, a number node.
void ReaderNumberTerm(TStreamWriter& s, double value) {
  s.Int(3);
  s.Str("");
  s.Bool(true);
  s.Int(0);
  s.Ext(value);
  s.Bool(false);
  s.Bool(false);
}

// Three points A, B, C (ids 6 to 8).
void ThreePoints(TStreamWriter& s) {
  s.Object("TGPoint");
  s.FullPoint(6, "A", 100, 100);
  s.Object("TGPoint");
  s.FullPoint(7, "B", 200, 100);
  s.Object("TGPoint");
  s.FullPoint(8, "C", 150, 50);
}

// A filled polygon (shape 1) over the vertices.
void FilledPolygon(TStreamWriter& s, std::int32_t id, std::initializer_list<std::int32_t> vertices) {
  s.Object("TGPolygon");
  s.Common(id, "N1", 0x3200, vertices);
  s.Int(2);
  s.ListBegin();
  s.ListEnd();
}

// Three points (ids 6 to 8) and a filled polygon over them (id 9).
void FilledTriangle(TStreamWriter& s) {
  ThreePoints(s);
  FilledPolygon(s, 9, {6, 7, 8});
}

// Points A, B (ids 6, 7), the circles about each through the other (8, 9) and their
// double point D (12) with its stored second solution.
void CirclesAndDoublePoint(TStreamWriter& s, double secondX, double secondY) {
  s.Object("TGPoint");
  s.FullPoint(6, "A", 0, 0);
  s.Object("TGPoint");
  s.FullPoint(7, "B", 2, 0);
  for (int k = 0; k < 2; ++k) {
    s.Object("TGCircle");
    s.Common(8 + k, k == 0 ? "k1" : "k2", 0x3200, {k == 0 ? 6 : 7, k == 0 ? 7 : 6});
    for (double v : {k == 0 ? 0.0 : 2.0, 0.0, k == 0 ? 2.0 : 0.0, 0.0, 2.0}) s.Ext(v);
  }
  s.Object("TGDoublePt");
  s.FullPoint(12, "D", 1, 1.7320508, {8, 9});
  s.Ext(secondX);
  s.Ext(secondY);
  s.Int(0x3000);
}

// A 1.x file: header, the objects tag, `count` objects written by `body`, and from 1.4 on
// the scale.
template <class Body>
std::string BinaryFile(const std::string& version, std::int16_t count, Body body) {
  TBinaryStreamWriter b;
  WriteShortText(b.w, "VESTRA " + version);
  b.I16(149);
  b.ObjectsHead(50, count);
  body(b);
  if (version >= "1.4") b.F64(40);
  return std::string(b.w.Data());
}

int CountOf(const TRezObjListe& list, const TRezClass& cls) {
  int n = 0;
  for (int i = 0; i < list.Count(); ++i) n += list[i]->IsClass(cls) ? 1 : 0;
  return n;
}

class LegacyReaderTest : public ConstructionFileTest {
 protected:
  // Through the file reader, with the after-load pass and the result's box.
  int Load(const std::string& data) {
    ClearBoxes();
    return LoadConstruction(Write("old.pnz", data), current, nullptr);
  }
  // The stream reader alone.
  int Read(const std::string& data) {
    ClearBoxes();
    return ReadBinaryConstructionData(data, current);
  }
};

TEST(LegacyVersionTest, HeadersCompareByTheirNumbers) {
  const struct {
    const char* header;
    bool known, stream;
  } cases[] = {
      {"VESTRA 0.8", false, true}, {"VESTRA 0.9", true, true},   {"VESTRA 1.4", true, true},
      {"VESTRA 2.6", true, true},  {"VESTRA 2.7", true, false},  {"VESTRA 3.1", true, false},
      {"VESTRA 3.2", false, false}, {"VESTRA 10.0", false, false}, {"VESTRA 2", false, false},
      {"VESTRA 2.6x", false, false}, {"vestra 2.6", false, false}, {"VESTRA .6", false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(IsKnownFileVersion(c.header), c.known) << c.header;
    EXPECT_EQ(IsKnownFileVersion(c.header) && IsStreamFileVersion(c.header), c.known && c.stream) << c.header;
  }
}

TEST_F(LegacyReaderTest, AFileOfVersionOnePointFourEndingAfterItsScaleHasNoTermsAndDefaultUnits) {
  const std::string data = BinaryFile("1.4", 1, [](TBinaryStreamWriter& b) {
    b.I16(153);
    b.Point(7, "P", 120, 80);
  });
  EXPECT_EQ(Load(data), kLoadOk) << (boxes.empty() ? "" : boxes[0]);
  ASSERT_EQ(current->Count(), 6);
  EXPECT_TRUE(current->Get(0)->IsClass(TGOrigin::StaticClass()));
  EXPECT_TRUE(current->Get(5)->IsClass(TGPoint::StaticClass()));
  EXPECT_EQ(current->Get(5)->Id, 7);
  EXPECT_EQ(CountOf(*current, TGTermObj::StaticClass()), 0);
  EXPECT_EQ(current->LengthUnit, " cm ");
  EXPECT_EQ(current->AreaUnit, " cm\xB2 ");
  EXPECT_EQ(current->AngleUnit, " \xB0 ");
  EXPECT_EQ(current->BackColor, plat::kWhite);
}

TEST_F(LegacyReaderTest, TermsAfterTheScaleOfAnOldFileBecomeTermDisplays) {
  std::string data = BinaryFile("1.4", 0, [](TBinaryStreamWriter&) {});
  TBinaryStreamWriter tail;
  tail.NumberTerm(2);
  tail.NumberTerm(5);
  data += tail.w.Data();
  EXPECT_EQ(Read(data), kLoadOk);
  EXPECT_EQ(CountOf(*current, TGTermObj::StaticClass()), 2);
}

TEST_F(LegacyReaderTest, AMissingFileGivesNotFound) {
  EXPECT_EQ(ReadBinaryConstruction(dir / "none.pnz", current), kLoadNotFound);
  ASSERT_TRUE(current);
  ClearBoxes();
  EXPECT_EQ(LoadConstruction(dir / "none.pnz", current, nullptr), kLoadNotFound);
}

TEST_F(LegacyReaderTest, AnOldFileWithAnotherFirstTagFailsWithoutTheStreamBox) {
  TBinaryStreamWriter b;
  WriteShortText(b.w, "VESTRA 1.2");
  b.I16(150);
  EXPECT_EQ(Read(std::string(b.w.Data())), kLoadFailed);
  EXPECT_TRUE(boxes.empty());
}

TEST_F(LegacyReaderTest, AWrongPenRecordShowsTheStreamBoxAndTheConversionsStillRun) {
  // The construction shown so far holds an older double point: it stays, converted.
  current->Append(FindRezClass("TGDoublePt")->NewBlank(current.get()));
  current->Get(0)->Flags = kNewHiddenObjectFlags;
  TBinaryStreamWriter b;
  WriteShortText(b.w, "VESTRA 1.2");
  b.I16(147);
  b.I16(1);
  b.I16(0);
  b.I16(0);
  b.I16(151);  // a brush tag where a pen belongs
  for (int i = 0; i < 5; ++i) b.I16(0);
  TRezObjListe* before = current.get();
  EXPECT_EQ(Read(std::string(b.w.Data())), kLoadFailed);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Mysteri\xF6ser Datei-Fehler:\rStift-Daten erwartet!");
  EXPECT_EQ(current.get(), before);
  EXPECT_EQ(current->Count(), 0);  // the hidden double point without children is gone
}

TEST_F(LegacyReaderTest, AWrongBrushRecordShowsTheBrushMessage) {
  TBinaryStreamWriter b;
  WriteShortText(b.w, "VESTRA 1.2");
  b.I16(148);
  b.I16(1);
  b.I16(0);
  b.I16(0);
  b.I16(150);
  for (int i = 0; i < 4; ++i) b.I16(0);
  EXPECT_EQ(Read(std::string(b.w.Data())), kLoadFailed);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Mysteri\xF6ser Datei-Fehler:\rPinsel-Daten erwartet!");
}

TEST_F(LegacyReaderTest, PenAndBrushListsAreReadAndDropped) {
  TBinaryStreamWriter b;
  WriteShortText(b.w, "VESTRA 1.4");
  b.I16(147);
  b.I16(2);
  b.I16(0);
  b.I16(0);
  for (int i = 0; i < 2; ++i) {
    b.I16(150);
    b.I16(0), b.I16(1), b.I16(1);
    b.w.WriteUInt32(0xFF);
  }
  b.I16(148);
  b.I16(0);
  b.I16(0);
  b.I16(0);
  b.I16(149);
  b.ObjectsHead(8, 1);
  b.I16(153);
  b.Point(7, "P", 120, 80);
  b.F64(40);
  EXPECT_EQ(Read(std::string(b.w.Data())), kLoadOk);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(current->Count(), 6);
}

TEST_F(LegacyReaderTest, TheObjectReadersOwnMessageGoesToTheLog) {
  TempDir logDir;
  ASSERT_TRUE(std::filesystem::create_directories(logDir / "data"));
  TDebugLogSetup setup;
  setup.appDataFolder = logDir / "data";
  setup.tempFolder = logDir.Path();
  setup.hostArgs = {"-debug"};
  InitDebugLog(setup);
  const std::string data = BinaryFile("1.4", 1, [](TBinaryStreamWriter& b) {
    b.I16(169);
    b.w.WriteBytes(std::string(60, '\0').data(), 60);
  });
  EXPECT_EQ(Read(data), kLoadFailed);
  EXPECT_TRUE(boxes.empty());
  const std::optional<std::string> log = plat::ReadWholeFile(logDir / "data/Planoxa/debug.txt");
  ResetDebugLog();
  ASSERT_TRUE(log);
  EXPECT_NE(log->find("Unbekannter Objekttyp! "), std::string::npos) << *log;
  EXPECT_NE(log->find("1. Objekt hat Id 169"), std::string::npos) << *log;
}

TEST_F(LegacyReaderTest, LegacyTermsOfATwoPointThreeFileComeBeforeTheUnits) {
  TStreamWriter s = ComponentFile("2.3", [](TStreamWriter&) {});
  s.Str("erster");
  ReaderNumberTerm(s, 2);
  s.Str("zweiter");
  ReaderNumberTerm(s, 3);
  s.Str(" m ");
  s.Str(" rad ");
  EXPECT_EQ(Load(std::string(s.w.Data())), kLoadOk) << (boxes.empty() ? "" : boxes[0]);
  std::vector<TGTermObj*> terms;
  for (int i = 0; i < current->Count(); ++i)
    if (current->Get(i)->IsClass(TGTermObj::StaticClass())) terms.push_back(static_cast<TGTermObj*>(current->Get(i)));
  ASSERT_EQ(terms.size(), 2u);
  EXPECT_EQ(terms[0]->Comment, "erster");
  EXPECT_EQ(terms[1]->Comment, "zweiter");
  EXPECT_TRUE(terms[0]->IsVisible());
  EXPECT_DOUBLE_EQ(terms[1]->Value, 3);
  EXPECT_EQ(current->LengthUnit, " m ");
  EXPECT_EQ(current->AngleUnit, " rad ");
}

TEST_F(LegacyReaderTest, ATwoPointFourFileReadsItsUnitsDirectly) {
  for (const char* version : {"2.4", "2.6"}) {
    SCOPED_TRACE(version);
    TStreamWriter s = ComponentFile(version, [](TStreamWriter&) {});
    s.Str(" m ");
    s.Str(" rad ");
    s.Int(1);
    s.Str("tools");
    EXPECT_EQ(Load(std::string(s.w.Data())), kLoadOk) << (boxes.empty() ? "" : boxes[0]);
    EXPECT_EQ(CountOf(*current, TGTermObj::StaticClass()), 0);
    EXPECT_EQ(current->LengthUnit, " m ");
    EXPECT_EQ(current->AngleUnit, " rad ");
    EXPECT_EQ(current->Commands, "tools");
    // Before 2.5 the conversion of the drawing sets the solution order to the default.
    EXPECT_EQ(current->KeepSolutionOrder, std::string(version) == "2.4" ? DefaultKeepSolutionOrder : 1);
  }
}

// Stored scales are taken when they keep the window the right way up; a window turned over
// could not be saved so that it reads back, and ends the load.
TEST_F(LegacyReaderTest, StoredScalesThatTurnTheWindowOverEndTheLoad) {
  const struct {
    double scaleX, scaleY;
    bool loads;
  } cases[] = {{40, -40, true}, {25, -50, true}, {40, 40, false}, {-40, -40, false}, {-40, 40, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.scaleX << ", " << c.scaleY);
    TStreamWriter s;
    WriteShortText(s.w, "VESTRA 2.6");
    s.Int(0);    // copyright code
    s.Int(100);  // id counter
    for (double v : {c.scaleX, 0.0, 0.0, c.scaleY, 1 / c.scaleX}) s.Ext(v);
    s.Int(400);  // origin pixel
    s.Int(300);
    s.Int(0xFFFFFF);
    s.ListBegin();
    CoordSystem(s);
    s.ListEnd();
    s.Ext(0);
    const int result = Read(std::string(s.w.Data()));
    if (c.loads) {
      ASSERT_EQ(result, kLoadOk);
      EXPECT_DOUBLE_EQ(current->View().ScaleX(), c.scaleX);
      EXPECT_DOUBLE_EQ(current->View().ScaleY(), c.scaleY);
    } else {
      EXPECT_NE(result, kLoadOk);
    }
  }
}

TEST_F(LegacyReaderTest, ATailThatEndsEarlyKeepsTheDefaults) {
  TStreamWriter s = ComponentFile("2.6", [](TStreamWriter&) {});
  s.Str(" m ");
  EXPECT_EQ(Load(std::string(s.w.Data())), kLoadOk);
  EXPECT_EQ(current->LengthUnit, " m ");
  EXPECT_EQ(current->AngleUnit, " \xB0 ");
  EXPECT_EQ(current->AreaUnit, " cm\xB2 ");
  EXPECT_TRUE(current->Commands.empty());
}

TEST_F(LegacyReaderTest, ACopyrightCodeOfZeroHasNoText) {
  TStreamWriter s = ComponentFile("2.6", [](TStreamWriter&) {});
  EXPECT_EQ(Read(std::string(s.w.Data())), kLoadOk);
  EXPECT_TRUE(current->Copyright.empty());
  EXPECT_EQ(current->SignCode, 0);

  // A stored code is combined with the program's mask; its text is kept by lines.
  TStreamWriter c;
  WriteShortText(c.w, "VESTRA 2.6");
  c.Int(7 ^ CopyrightCodeMask);
  c.Str("Zeile 1\r\nZeile 2");
  c.Int(100);
  c.Int(0xFFFFFF);
  c.ListBegin();
  CoordSystem(c);
  c.ListEnd();
  c.Ext(0);
  EXPECT_EQ(Read(std::string(c.w.Data())), kLoadOk);
  EXPECT_EQ(current->SignCode, 7);
  EXPECT_EQ(current->Copyright, (std::vector<std::string>{"Zeile 1", "Zeile 2"}));
}

TEST_F(LegacyReaderTest, AFilledPolygonBeforeTwoPointFiveGetsAnAreaRightBehindIt) {
  for (const char* version : {"2.2", "2.5"}) {
    SCOPED_TRACE(version);
    current = NewConstruction();
    TStreamWriter s = ComponentFile(version, FilledTriangle);
    EXPECT_EQ(Load(std::string(s.w.Data())), kLoadOk) << (boxes.empty() ? "" : boxes[0]);
    int polygon = -1;
    for (int i = 0; i < current->Count(); ++i)
      if (current->Get(i)->IsClass(TGPolygon::StaticClass())) polygon = i;
    ASSERT_GE(polygon, 5);
    const bool converted = std::string(version) == "2.2";
    EXPECT_EQ(current->Count(), converted ? 10 : 9);
    EXPECT_EQ(current->LastActive(), current->Count() - 1);
    EXPECT_EQ(CountOf(*current, TGArea::StaticClass()), converted ? 1 : 0);
    if (converted) {
      ASSERT_LT(polygon + 1, current->Count());
      TRezObj* area = current->Get(polygon + 1);
      ASSERT_TRUE(area->IsClass(TGArea::StaticClass()));
      EXPECT_EQ(area->Parents.Get(0), current->Get(polygon));
      EXPECT_EQ(area->BrushStyle, current->Get(polygon)->BrushStyle);
      EXPECT_TRUE(area->IsVisible());
    }
  }
}

TEST_F(LegacyReaderTest, ADoublePointWithASecondPointBecomesAHelperWithTwoSolutions) {
  // Two circles about A and B through each other, their meets D (id 12) and, behind
  // another point, D's second solution S (id 14).
  auto body = [](TStreamWriter& s) {
    CirclesAndDoublePoint(s, 1, -1.7320508);
    s.Object("TGPoint");
    s.FullPoint(13, "Q", 5, 5);
    s.Object("TGSecondPt");
    s.FullPoint(14, "S", 1, -1.7320508, {12});
  };
  TStreamWriter s = ComponentFile("2.5", body);
  EXPECT_EQ(Read(std::string(s.w.Data())), kLoadOk) << (boxes.empty() ? "" : boxes[0]);
  // A, B, k1, k2 at 5..8; the helper takes D's place, solution 0 follows it, Q, then
  // solution 1 in S's place.
  ASSERT_EQ(current->Count(), 13);
  TRezObj* helper = current->Get(9);
  ASSERT_TRUE(helper->IsClass(TGDoubleIntersection::StaticClass()));
  EXPECT_FALSE(helper->IsVisible());
  EXPECT_EQ(helper->Parents.Get(0), current->Get(7));
  EXPECT_EQ(helper->Parents.Get(1), current->Get(8));
  ASSERT_TRUE(current->Get(10)->IsClass(TGIntersectPt::StaticClass()));
  ASSERT_TRUE(current->Get(12)->IsClass(TGIntersectPt::StaticClass()));
  auto* first = static_cast<TGIntersectPt*>(current->Get(10));
  auto* second = static_cast<TGIntersectPt*>(current->Get(12));
  EXPECT_EQ(first->SolutionIndex, 0);
  EXPECT_EQ(first->Id, 12);
  EXPECT_EQ(first->Name, "D");
  EXPECT_EQ(second->SolutionIndex, 1);
  EXPECT_EQ(second->Id, 14);
  EXPECT_EQ(second->Name, "S");
  EXPECT_EQ(current->Get(11)->Name, "Q");
  EXPECT_EQ(first->Helper(), helper);
  EXPECT_EQ(second->Helper(), helper);
  EXPECT_EQ(CountOf(*current, TGDoublePt::StaticClass()), 0);
  EXPECT_EQ(CountOf(*current, TGSecondPt::StaticClass()), 0);
  // The stored solutions: both there, at the old points.
  auto* h = static_cast<TGDoubleIntersection*>(helper);
  EXPECT_TRUE(h->Found[0]);
  EXPECT_TRUE(h->Found[1]);
  EXPECT_NEAR(h->Points[1].y, -1.7320508, 1e-9);
}

TEST_F(LegacyReaderTest, ADoublePointWithoutASecondPointPresetsNoSecondSolution) {
  auto body = [](TStreamWriter& s) { CirclesAndDoublePoint(s, -12345, -12345); };
  TStreamWriter s = ComponentFile("2.5", body);
  EXPECT_EQ(Read(std::string(s.w.Data())), kLoadOk);
  ASSERT_EQ(current->Count(), 11);
  ASSERT_TRUE(current->Get(9)->IsClass(TGDoubleIntersection::StaticClass()));
  auto* h = static_cast<TGDoubleIntersection*>(current->Get(9));
  EXPECT_TRUE(h->Found[0]);
  EXPECT_FALSE(h->Found[1]);
  EXPECT_TRUE(current->Get(10)->IsClass(TGIntersectPt::StaticClass()));
}

TEST_F(LegacyReaderTest, TheOldPerpendicularBecomesThePerpendicularInItsPlace) {
  TStreamWriter s = ComponentFile("2.6", [](TStreamWriter& w) {
    w.Object("TGPoint");
    w.FullPoint(6, "A", 0, 0);
    w.Object("TGPoint");
    w.FullPoint(7, "B", 3, 0);
    w.Object("TGLongLine");
    w.Common(8, "g", 0x3200, {6, 7});
    for (double v : {0.0, 0.0, 3.0, 0.0}) w.Ext(v);
    w.Object("TGPoint");
    w.FullPoint(9, "P", 1, 2);
    w.Object("TGLot");
    w.Common(10, "s", 0x3200, {9, 8});
    for (double v : {1.0, 2.0, 1.0, 0.0}) w.Ext(v);
    w.Object("TGPoint");
    w.FullPoint(11, "Q", 1, 1, {10});
  });
  EXPECT_EQ(Load(std::string(s.w.Data())), kLoadOk) << (boxes.empty() ? "" : boxes[0]);
  ASSERT_EQ(current->Count(), 11);
  TRezObj* line = current->Get(9);
  EXPECT_TRUE(line->IsClass(TGSenkr::StaticClass()));
  EXPECT_EQ(line->Id, 10);
  EXPECT_EQ(line->Name, "s");
  EXPECT_EQ(line->Parents.Get(0), current->Get(8));
  EXPECT_EQ(line->Parents.Get(1), current->Get(7));
  EXPECT_EQ(current->Get(10)->Parents.Get(0), line);
  EXPECT_TRUE(line->Children.Contains(current->Get(10)));
  EXPECT_EQ(CountOf(*current, TGLot::StaticClass()), 0);
}

TEST_F(LegacyReaderTest, ABackgroundPictureBecomesAPictureObjectAtIndexFive) {
  // The origin's picture between its stored world corners, or, without them, its pixel
  // rectangle; a picture of no pixels is dropped.
  const struct {
    std::array<double, 4> world;
    int width;
    bool shown;
  } cases[] = {
      {{0, 0, 0, 0}, 4, true},
      {{-1, 2, 3, -1}, 4, true},
      {{0, 0, 0, 0}, 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.world[1]);
    const std::string bmp = plat::EncodeBmp(c.width > 0 ? plat::Bitmap(c.width, 3) : plat::Bitmap());
    TStreamWriter s;
    WriteShortText(s.w, "VESTRA 2.6");
    s.Int(0);
    s.Int(100);
    s.Int(0xFFFFFF);
    s.ListBegin();
    s.Object("TGOrigin");
    s.FullPoint(1, "O", 200, 150);
    for (double v : c.world) s.Ext(v);
    s.Int(1);
    s.Ext(0);
    s.Ext(0);
    s.Int(0);
    for (std::int32_t v : {10, 20, 50, 40}) s.Int(v);
    s.Int(static_cast<std::int32_t>(bmp.size()));
    s.w.WriteBytes(bmp.data(), bmp.size());
    AxesAndUnitPoints(s);
    s.Object("TGPoint");
    s.FullPoint(6, "A", 1, 1);
    s.ListEnd();
    s.Ext(0);
    current = NewConstruction();
    EXPECT_EQ(Read(std::string(s.w.Data())), kLoadOk) << (boxes.empty() ? "" : boxes[0]);
    EXPECT_TRUE(static_cast<TGOrigin*>(current->Get(0))->LegacyPicture.empty());
    if (!c.shown) {
      EXPECT_EQ(current->Count(), 6);
      EXPECT_EQ(CountOf(*current, TGImage::StaticClass()), 0);
      continue;
    }
    ASSERT_EQ(current->Count(), 7);
    EXPECT_EQ(current->LastActive(), 6);
    ASSERT_TRUE(current->Get(5)->IsClass(TGImage::StaticClass()));
    auto* image = static_cast<TGImage*>(current->Get(5));
    EXPECT_TRUE(image->HasPicture());
    EXPECT_EQ(image->Picture.Width(), c.width);
    double x = c.world[0], y = c.world[1], right = c.world[2], bottom = c.world[3];
    if (c.world[1] == 0 && c.world[2] == 0) {
      current->ScreenToWorld(10, 20, x, y);
      current->ScreenToWorld(50, 40, right, bottom);
    }
    EXPECT_DOUBLE_EQ(image->X, x);
    EXPECT_DOUBLE_EQ(image->Y, y);
    EXPECT_DOUBLE_EQ(image->Right, right);
    EXPECT_DOUBLE_EQ(image->Bottom, bottom);
    EXPECT_EQ(current->Get(6)->Name, "A");
  }
}

TEST_F(LegacyReaderTest, UpToVersionOnePointTwoASecondPointWithAKnownCommonPointIsThatPoint) {
  // Circles about A through B and about C through B: B is a known common point of the
  // double point D, and D's second point S is B. The midpoint of S and A hangs on B then.
  const std::string data = BinaryFile("1.2", 8, [](TBinaryStreamWriter& b) {
    b.I16(153);
    b.Point(1, "A", 0, 0);
    b.I16(153);
    b.Point(2, "B", 2, 0);
    b.I16(153);
    b.Point(3, "C", 4, 0);
    for (int k = 0; k < 2; ++k) {
      b.I16(165);
      b.Common(static_cast<std::int16_t>(4 + k), k == 0 ? "k1" : "k2", 0x3200, {k == 0 ? std::int16_t{1} : std::int16_t{3}, 2});
      for (double v : {k == 0 ? 0.0 : 4.0, 0.0, 2.0, 0.0, 2.0}) b.F64(v);
    }
    b.I16(156);
    b.Point(6, "D", 2, 0, {4, 5});
    b.F64(2);
    b.F64(0);
    b.I16(0x3000);
    b.I16(157);
    b.Point(7, "S", 2, 0, {6});
    b.I16(154);
    b.Point(8, "M", 1, 0, {7, 1});
  });
  EXPECT_EQ(Read(data), kLoadOk) << (boxes.empty() ? "" : boxes[0]);
  EXPECT_EQ(CountOf(*current, TGSecondPt::StaticClass()), 0);
  TRezObj* b = current->FindById(2);
  TRezObj* m = current->FindById(8);
  ASSERT_TRUE(b && m);
  EXPECT_EQ(m->Parents.Count(), 2);
  EXPECT_TRUE(m->Parents.Contains(b));
  EXPECT_TRUE(b->Children.Contains(m));
  // D itself became the helper's first solution.
  EXPECT_TRUE(current->FindById(6)->IsClass(TGIntersectPt::StaticClass()));
}

TEST_F(LegacyReaderTest, InVersionOnePointThreeADistanceThatNamesItsSegmentGetsTheSegmentsPoints) {
  // A circle about A whose radius term is the distance named by the segment AB alone.
  auto file = [](const std::string& version) {
    return BinaryFile(version, 4, [](TBinaryStreamWriter& b) {
      b.I16(153);
      b.Point(1, "A", 0, 0);
      b.I16(153);
      b.Point(2, "B", 2, 0);
      b.I16(159);
      b.Common(3, "s", 0x3200, {1, 2});
      for (double v : {0.0, 0.0, 2.0, 0.0}) b.F64(v);
      b.I16(186);
      b.Common(4, "k", 0x3200, {1});
      for (double v : {0.0, 0.0, 2.0, 0.0, 2.0}) b.F64(v);
      b.I16(140);
      b.w.WriteUInt16(3);
      const std::string text(255, ' ');
      b.w.WriteBytes(text.data(), text.size());
      b.w.WriteUInt16(141);  // the distance, with brackets of kind 1
      b.w.WriteUInt8(22);
      b.F64(1);
      b.w.WriteUInt16(0);
      b.w.WriteUInt16(141);  // the segment's id, with no node of points
      b.w.WriteUInt8(0);
      b.F64(3);
      b.w.WriteUInt16(0);
      b.w.WriteUInt16(0);
    });
  };
  ASSERT_EQ(Read(file("1.3")), kLoadOk) << (boxes.empty() ? "" : boxes[0]);
  TRezObj* k = current->FindById(4);
  ASSERT_TRUE(k && k->IsClass(TGXCircle::StaticClass()));
  const TKnoten* root = static_cast<TGXCircle*>(k)->RadiusTerm->Root.get();
  ASSERT_TRUE(root && root->Right && root->Right->Right);
  EXPECT_EQ(root->Right->GetObjectNumber(0), 3);
  EXPECT_EQ(root->Right->Right->GetObjectNumbers(), (std::array<std::int32_t, 4>{1, 2, 0, 0}));
  // Other versions never stored that form: the file is broken.
  EXPECT_EQ(Read(file("1.2")), kLoadFailed);
}

TEST_F(LegacyReaderTest, BrokenLinksOfAnOldFileAreRepairedAndReported) {
  // A parent id that names nothing; a child entry whose child does not name its parent.
  const std::string data = BinaryFile("1.4", 2, [](TBinaryStreamWriter& b) {
    b.I16(153);
    b.Common(7, "P", 0x3200);
    b.F64(1);
    b.F64(1);
    b.IdList({});
    b.I16(154);
    b.Point(8, "M", 1, 0, {7, 99});
  });
  EXPECT_EQ(Read(data), kLoadRepaired);
  TRezObj* m = current->FindById(8);
  ASSERT_TRUE(m);
  EXPECT_EQ(m->Parents.Count(), 1);
  EXPECT_TRUE(current->FindById(7)->Children.Contains(m));

  // A point that lists a child which does not name it keeps no such entry; nothing was
  // missing, so the file is read as it stands (an older locus keeps no parents while its
  // traced point lists it).
  const std::string oneSided = BinaryFile("1.4", 2, [](TBinaryStreamWriter& b) {
    b.I16(153);
    b.I16(7);
    b.I16(0);
    b.I16(1);
    b.w.WriteBytes("P", 1);
    for (int i = 0; i < 6; ++i) b.I16(i == 2 ? 1 : 0);
    b.w.WriteUInt16(0x3200);
    for (int i = 0; i < 3; ++i) b.I16(0);
    b.IdList({8});
    b.F64(0);
    b.F64(1);
    b.F64(1);
    b.IdList({});
    b.I16(153);
    b.Point(8, "Q", 2, 2);
  });
  EXPECT_EQ(Read(oneSided), kLoadOk);
  EXPECT_TRUE(current->FindById(7)->Children.IsEmpty());

  // The same points, soundly linked.
  const std::string sound = BinaryFile("1.4", 2, [](TBinaryStreamWriter& b) {
    b.I16(153);
    b.Point(7, "P", 1, 1);
    b.I16(154);
    b.Point(8, "M", 1, 0, {7});
  });
  EXPECT_EQ(Read(sound), kLoadOk);
}

// Two objects of one id: the last keeps it and the earlier one takes a fresh id, as when an
// XML file is read, so that a save reads back with the same ids.
TEST_F(LegacyReaderTest, TheEarlierOfTwoObjectsWithOneIdTakesAFreshId) {
  const std::string data = BinaryFile("1.4", 2, [](TBinaryStreamWriter& b) {
    b.I16(153);
    b.Point(7, "P", 1, 1);
    b.I16(153);
    b.Point(7, "Q", 2, 2);
  });
  ASSERT_EQ(Read(data), kLoadOk);
  TRezObj* q = current->FindById(7);
  ASSERT_TRUE(q);
  EXPECT_EQ(q->GetName(), "Q");
  TRezObj* p = nullptr;
  for (int i = 0; i < current->Count(); ++i)
    if (current->Get(i)->GetName() == "P") p = current->Get(i);
  ASSERT_TRUE(p);
  EXPECT_NE(p->Id, 7);
  EXPECT_EQ(current->FindById(p->Id), p);
  EXPECT_GT(current->IdCounter, p->Id);
}

// What a damaged older file holds in ways no XML file can (an id below 1, a unit point
// whose kind only its stream record gives, a term's stored status that its text denies, a
// second point without its two-solution point, a base line whose points and direction
// disagree, a slider value off its step) is made what the
// XML reader would make of its save when it is loaded: the save reads back as the same
// construction and saves to the same text.
TEST_F(LegacyReaderTest, ADamagedFileSavedReadsBackAsItWasLoaded) {
  auto slider = [](double value, double quant) {
    return [=](TStreamWriter& w) {
      w.Object("TGNumberObj");
      w.Common(6, "a", 0x3200);
      w.Int(100);  // screen x, y
      w.Int(100);
      w.Str("AniStep");
      w.Ext(0.5);
      w.Int(120);  // width, height
      w.Int(40);
      w.Ext(value);
      w.Ext(0);  // min, max
      w.Ext(5);
      w.Str("Quant");
      w.Ext(quant);
      w.Bool(true);
    };
  };
  auto pointAt = [](double x, double y) {
    return [=](TRezObjListe& c) {
      TRezObj* p = c.FindById(6);
      ASSERT_TRUE(p);
      EXPECT_TRUE(p->IsValid());
      EXPECT_DOUBLE_EQ(p->X, x);
      EXPECT_DOUBLE_EQ(p->Y, y);
    };
  };
  const struct {
    const char* what;
    std::function<void(TStreamWriter&)> objects;
    std::function<void(TRezObjListe&)> check;
  } cases[] = {
      {"an origin of id -73, linked to the axes by the reader",
       [](TStreamWriter& w) {
         w.Object("TGOrigin");
         w.FullPoint(-73, "O", 200, 150);
         for (double v : {0.0, 0.0, 0.0, 0.0}) w.Ext(v);
         w.Int(1);
         for (int axis = 0; axis < 2; ++axis) {
           w.Object("TGAxis");
           w.Common(2 + axis, axis == 0 ? "xa|x" : "ya|y", 0x3200);
           for (double v : {0.0, 0.0, 1.0, 0.0}) w.Ext(v);
           w.Ext(axis == 0 ? 1 : 0);
           w.Ext(axis == 0 ? 0 : 1);
         }
       },
       [](TRezObjListe& c) {
         ASSERT_GE(c.Count(), 3);
         EXPECT_GE(c.Get(0)->Id, 1);
         EXPECT_EQ(c.Get(1)->Parents.Get(0), c.Get(0));
         EXPECT_EQ(c.Get(2)->Parents.Get(0), c.Get(0));
       }},
      {"a unit point of the x axis named X_0 without its axis",
       [](TStreamWriter& w) {
         OriginPart(w);
         for (int axis = 0; axis < 2; ++axis) {
           w.Object("TGAxis");
           w.Common(2 + axis, axis == 0 ? "xa|x" : "ya|y", 0x3200, {1});
           for (double v : {0.0, 0.0, 1.0, 0.0}) w.Ext(v);
           w.Ext(axis == 0 ? 1 : 0);
           w.Ext(axis == 0 ? 0 : 1);
         }
         w.Object("TGaugePoint");
         w.FullPoint(4, "X_0", 1, 0, {}, 0x3000);
         w.Int(1);
       },
       [](TRezObjListe& c) {
         ASSERT_GE(c.Count(), 4);
         EXPECT_EQ(c.Get(3)->Parents.Get(0), c.Get(1));
         EXPECT_EQ(c.Get(3)->X, 1);
         EXPECT_EQ(c.Get(3)->Y, 0);
       }},
      {"a point whose stored term did not parse, beside a tree of another value",
       [](TStreamWriter& w) {
         CoordSystem(w);
         w.Object("TGXPoint");
         w.FullPoint(6, "P", 0, 0, {1});
         for (const char* text : {"2+3", "1.5"}) {
           w.Int(1);  // the status of a text that did not parse
           w.Str(text);
           w.Bool(true);  // a number node of the value 4
           w.Int(0);
           w.Ext(4);
           w.Bool(false);
           w.Bool(false);
         }
       },
       pointAt(5, 1.5)},
      {"a second point without its two-solution point, with a line through it",
       [](TStreamWriter& w) {
         CoordSystem(w);
         w.Object("TGPoint");
         w.FullPoint(7, "B", 200, 100);
         w.Object("TGSecondPt");
         w.FullPoint(6, "A", 100, 100);
         w.Object("TGLongLine");
         w.Common(8, "g", 0x3200, {6, 7});
         for (double v : {0.0, 0.0, 3.0, 0.0}) w.Ext(v);
       },
       [](TRezObjListe& c) {
         TRezObj* a = c.FindById(6);
         ASSERT_TRUE(a);
         EXPECT_TRUE(a->IsClass(TGPoint::StaticClass()));
         EXPECT_EQ(a->Name, "A");
         ASSERT_TRUE(c.FindById(8));
         EXPECT_EQ(c.FindById(8)->Parents.Get(0), a);
         EXPECT_TRUE(c.FindById(8)->IsValid());
       }},
      {"a base line whose two points do not lie along its stored direction",
       [](TStreamWriter& w) {
         CoordSystem(w);
         w.Object("TGBaseLine");
         w.Common(6, "b", 0x3200);
         for (double v : {1.0, 2.0, 1.0, 2.0, 0.6, 0.8}) w.Ext(v);  // both points alike; the direction
       },
       [](TRezObjListe& c) {
         TRezObj* b = c.FindById(6);
         ASSERT_TRUE(b);
         auto* line = dynamic_cast<TGBaseLine*>(b);
         ASSERT_TRUE(line);
         EXPECT_NEAR((line->X2 - line->X1) * 0.8 - (line->Y2 - line->Y1) * 0.6, 0, 1e-12);
         EXPECT_GT(std::hypot(line->X2 - line->X1, line->Y2 - line->Y1), 0.5);
       }},
      {"a slider value between two steps", slider(0.0625, 0.5),
       [](TRezObjListe& c) {
         auto* s = dynamic_cast<TGNumberObj*>(c.FindById(6));
         ASSERT_TRUE(s);
         EXPECT_EQ(s->Value, 0);
       }},
      {"a slider value off a step that is no fraction of 1", slider(2, 0.501578236301861),
       [](TRezObjListe& c) {
         auto* s = dynamic_cast<TGNumberObj*>(c.FindById(6));
         ASSERT_TRUE(s);
         EXPECT_DOUBLE_EQ(s->Value, 4 * 0.501578236301861);
       }},
  };
  auto withoutEditedStamp = [](const std::string& text) {
    static const std::regex stamp(R"rx((<edited[^>]*date=")[^"]*")rx");
    return std::regex_replace(text, stamp, "$1\"");
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TStreamWriter s;
    WriteShortText(s.w, "VESTRA 2.6");
    s.Int(0);    // copyright code
    s.Int(100);  // id counter
    s.Int(0xFFFFFF);
    s.ListBegin();
    c.objects(s);
    s.ListEnd();
    s.Ext(0);
    ASSERT_EQ(Load(std::string(s.w.Data())), kLoadOk) << (boxes.empty() ? "" : boxes[0]);
    c.check(*current);
    const std::string first = dir / "first.pnz", second = dir / "second.pnz";
    ASSERT_EQ(SaveConstruction(first, *current, nullptr, 2), kSaveOk);
    ASSERT_EQ(LoadConstruction(first, current, nullptr), kLoadOk);
    c.check(*current);
    ASSERT_EQ(SaveConstruction(second, *current, nullptr, 2), kSaveOk);
    EXPECT_EQ(withoutEditedStamp(*plat::ReadWholeFile(first)), withoutEditedStamp(*plat::ReadWholeFile(second)));
  }
}

// The state bits of what was going on when a file was stored (a label box following the
// mouse, a mark, a chosen input, blinking, a pending update) are not read, and an object
// starts valid and in the window as one read from a saved file does: a saved file holds none
// of these bits, and a measurement whose box followed the mouse was never computed again, an
// object on a unit point stored invalid stayed undefined.
TEST_F(LegacyReaderTest, StatesInProgressAreNotRead) {
  constexpr std::int32_t inProgress = gfDirty | gfMarked | gfSelected | gfBlinking | gfTextDrag;
  TStreamWriter s = ComponentFile("2.6", [](TStreamWriter& w) {
    w.Object("TGPoint");
    w.FullPoint(6, "A", 100, 100, {}, gfVisible | inProgress | gfReversed);
  });
  ASSERT_EQ(Read(std::string(s.w.Data())), kLoadOk);
  ASSERT_TRUE(current->FindById(6));
  EXPECT_EQ(current->FindById(6)->Flags & inProgress, 0);
  EXPECT_EQ(current->FindById(6)->Flags, gfVisible | gfReversed | gfValid | gfInWindow);
  const std::string binary = BinaryFile("1.4", 1, [](TBinaryStreamWriter& b) {
    b.I16(153);
    b.Point(7, "P", 1, 1, {}, 0x3200 | inProgress);
  });
  ASSERT_EQ(Read(binary), kLoadOk);
  ASSERT_TRUE(current->FindById(7));
  EXPECT_EQ(current->FindById(7)->Flags & inProgress, 0);
}

// A coordinate that is no finite number names no place, and XML holds none: it reads as 0,
// in both streams.
TEST_F(LegacyReaderTest, ANumberBeyondTheRangeOfDoublesReadsAsZero) {
  const double inf = std::numeric_limits<double>::infinity();
  const std::string data = BinaryFile("1.4", 1, [inf](TBinaryStreamWriter& b) {
    b.I16(153);
    b.Point(7, "P", inf, -inf);
  });
  const std::string atZero = BinaryFile("1.4", 1, [](TBinaryStreamWriter& b) {
    b.I16(153);
    b.Point(7, "P", 0, 0);
  });
  ASSERT_EQ(Read(atZero), kLoadOk);
  const double x = current->FindById(7)->X, y = current->FindById(7)->Y;
  ASSERT_EQ(Read(data), kLoadOk);
  ASSERT_TRUE(current->FindById(7));
  EXPECT_EQ(current->FindById(7)->X, x);
  EXPECT_EQ(current->FindById(7)->Y, y);

  TStreamWriter w;
  w.Ext(1e300);
  w.w.WriteUInt8(5);  // an extended value far beyond doubles: exponent 0x7FFE
  for (int i = 0; i < 7; ++i) w.w.WriteUInt8(0);
  w.w.WriteUInt8(0x80);
  w.w.WriteUInt8(0xFE);
  w.w.WriteUInt8(0x7F);
  plat::ByteReader bytes(w.w.Data());
  plat::ComponentReader reader(bytes);
  EXPECT_EQ(reader.ReadFloat(), 1e300);
  EXPECT_EQ(reader.ReadFloat(), 0);
}

TEST_F(LegacyReaderTest, AFilledPolygonWithADependentVertexGetsItsArea) {
  // The area asks the polygon whether its vertices move together, which tries moves of
  // the vertices and recomputes what follows them: the area itself among them.
  TStreamWriter s = ComponentFile("2.2", [](TStreamWriter& w) {
    ThreePoints(w);
    w.Object("TGMiddlePt");
    w.FullPoint(9, "M", 150, 100, {6, 7});
    FilledPolygon(w, 10, {6, 9, 8});
  });
  EXPECT_EQ(Load(std::string(s.w.Data())), kLoadOk) << (boxes.empty() ? "" : boxes[0]);
  EXPECT_EQ(CountOf(*current, TGArea::StaticClass()), 1);
}

TEST_F(LegacyReaderTest, ReadingRunsNoPendingMessages) {
  // The control's window: a message waiting for it must still wait after the read, so
  // that nothing of the control runs against a construction half read.
  struct TCounting : plat::MessageTarget {
    int handled = 0;
    std::intptr_t HandleMessage(const plat::WindowMessage&) override { return ++handled; }
  };
  auto window = std::make_shared<TCounting>();
  plat::ProcessPendingMessages();
  plat::PostMessage(plat::WindowHandle(window), 1234);
  for (const std::string& data :
       {std::string(ComponentFile("2.2", FilledTriangle).w.Data()),
        BinaryFile("1.2", 1, [](TBinaryStreamWriter& b) {
          b.I16(153);
          b.Point(7, "P", 120, 80);
        })}) {
    EXPECT_EQ(Read(data), kLoadOk);
    EXPECT_EQ(window->handled, 0);
  }
  plat::ProcessPendingMessages();
  EXPECT_EQ(window->handled, 1);
}

// A kind whose coordinate conversion fails, for the failures of the repairs.
class TFailingConversion : public TGPoint {
  REZ_CLASS(TFailingConversion)
 public:
  explicit TFailingConversion(TRezObjListe* owner) : TGPoint(owner) {}
  void ConvertLegacyCoords() override { throw std::runtime_error("Umrechnung gescheitert"); }
};
REZ_CLASS_IMPL(TFailingConversion, TGPoint)

TEST_F(LegacyReaderTest, AFailingRepairOfATwoPointTwoFileFailsAndKeepsTheShownConstruction) {
  TRezClassRegistryScope registry;
  RegisterRezClass(TFailingConversion::StaticClass());
  TStreamWriter s = ComponentFile("2.2", [](TStreamWriter& w) {
    w.Object("TFailingConversion");
    w.FullPoint(6, "F", 1, 1);
  });
  TRezObjListe* before = current.get();
  EXPECT_EQ(Read(std::string(s.w.Data())), kLoadFailed);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], "Mysteri\xF6ser Datei-Fehler:\rUmrechnung gescheitert");
  EXPECT_EQ(current.get(), before);
}

TEST_F(LegacyReaderTest, LengthsAndCountsBeyondTheDataFailTheRead) {
  // A 2.x string that announces more bytes than there are.
  TStreamWriter big;
  WriteShortText(big.w, "VESTRA 2.6");
  big.Int(5);
  big.w.WriteUInt8(12);  // long string
  big.w.WriteInt32(0x7FFFFFF0);
  big.w.WriteBytes("abc", 3);
  // An object count of the 16-bit stream far beyond the data.
  TBinaryStreamWriter count;
  WriteShortText(count.w, "VESTRA 1.4");
  count.I16(149);
  count.ObjectsHead(1, 30000);
  count.I16(153);
  // A name length beyond the data.
  TBinaryStreamWriter name;
  WriteShortText(name.w, "VESTRA 1.4");
  name.I16(149);
  name.ObjectsHead(1, 1);
  name.I16(153);
  name.I16(6);
  name.I16(0);
  name.I16(32000);
  // A pen list longer than the data.
  TBinaryStreamWriter pens;
  WriteShortText(pens.w, "VESTRA 1.4");
  pens.I16(147);
  pens.I16(32000);
  pens.I16(0);
  pens.I16(0);
  // An origin's background picture longer than the data.
  TStreamWriter picture;
  WriteShortText(picture.w, "VESTRA 2.6");
  picture.Int(0);
  picture.Int(100);
  picture.Int(0xFFFFFF);
  picture.ListBegin();
  OriginPart(picture);
  picture.Ext(0);
  picture.Ext(0);
  picture.Int(0);
  for (std::int32_t v : {0, 0, 10, 10}) picture.Int(v);
  picture.Int(1 << 30);
  for (const std::string& data : {std::string(big.w.Data()), std::string(count.w.Data()),
                                  std::string(name.w.Data()), std::string(pens.w.Data()),
                                  std::string(picture.w.Data())}) {
    current = NewConstruction();
    EXPECT_EQ(Read(data), kLoadFailed);
    EXPECT_TRUE(current);
  }
}

TEST_F(LegacyReaderTest, EveryCutOfAValidFileEndsInAResult) {
  const std::string component = std::string(ComponentFile("2.2", FilledTriangle).w.Data());
  const std::string binary = BinaryFile("1.4", 2, [](TBinaryStreamWriter& b) {
    b.I16(153);
    b.Point(7, "P", 120, 80);
    b.I16(157);
    b.Point(8, "S", 10, 20, {7});
  });
  for (const std::string& whole : {component, binary}) {
    for (std::size_t n = 0; n < whole.size(); ++n) {
      current = NewConstruction();
      const int result = Load(whole.substr(0, n));
      EXPECT_TRUE(result == kLoadOk || result == kLoadRepaired || result == kLoadFailed || result == kLoadNoFormat)
          << n << ": " << result;
      EXPECT_TRUE(current);
    }
    current = NewConstruction();
    EXPECT_EQ(Load(whole), kLoadOk);
  }
}

}  // namespace
