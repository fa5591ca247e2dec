// Older construction files written from a description of the construction: each kind's
// fields read back by the kind, whole files read by the file reader to the construction
// of their current-format twin, and broken files refused with a result and a message.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "base/GlobVars.h"
#include "control/FileIO.h"
#include "control/Startup.h"
#include "model/RezClass.h"
#include "model/RezLine.h"
#include "model/RezObjListe.h"
#include "platform/ByteStream.h"
#include "platform/ComponentReader.h"
#include "support/ConstructionFileTest.h"
#include "support/KindFixture.h"
#include "objects/RezCircle.h"
#include "platform/Files.h"
#include "support/LegacyFiles.h"
#include "support/TempDir.h"

namespace {

using legacy::TKindSample;
using legacy::TObject;

// The kind's own reader over the bytes of one object, in either stream; `left` the bytes
// it did not take.
TRezObjPtr ReadObject(TRezObjListe& list, const TObject& o, bool binary, std::size_t& left) {
  std::string bytes;
  if (binary) {
    TBinaryWriter s;
    legacy::WriteBinaryObject(s, o);
    bytes = s.w.Take();
  } else {
    TStreamWriter s;
    legacy::WriteComponentObject(s, o);
    bytes = s.w.Take();
  }
  plat::ByteReader stream(bytes);
  TRezObjPtr obj = FindRezClass(o.kind)->NewBlank(&list);
  if (binary) {
    obj->CreateFromBinary(stream, &list);
  } else {
    plat::ComponentReader reader(stream);
    obj->CreateFromReader(reader, &list);
  }
  left = stream.Remaining();
  return obj;
}

std::string IdsOf(const std::vector<int>& ids) {
  std::string text;
  for (int id : ids) text += (text.empty() ? "" : ";") + std::to_string(id);
  return text;
}

using LegacyKindsTest = KindTest;

// Each kind takes exactly the bytes written for it, with its id and links.
TEST_F(LegacyKindsTest, EachKindReadsItsOwnFieldsAsWritten) {
  for (const bool binary : {false, true}) {
    for (const TKindSample& sample : legacy::KindSamples(binary)) {
      for (TObject o : sample.objects) {
        SCOPED_TRACE(std::string(binary ? "16-bit " : "component ") + sample.kind + " " + o.kind);
        o.children = {30, 31};
        std::size_t left = 0;
        TRezObjPtr obj;
        try {
          obj = ReadObject(list, o, binary, left);
        } catch (const std::exception& e) {
          ADD_FAILURE() << "stream error: " << e.what();
          continue;
        }
        EXPECT_EQ(left, 0u) << "bytes left behind the object";
        EXPECT_EQ(obj->Id, o.id);
        if (!binary || o.kind != "TGLocLine") {  // a locus of the 16-bit stream drops its parents
          EXPECT_EQ(obj->Parents.ToIdText(), IdsOf(o.parents));
        }
        EXPECT_EQ(obj->Children.ToIdText(), IdsOf(o.children));
      }
    }
  }
}

// ---- Whole files through the file reader ----------------------------------------------------

class LegacyFileTest : public ConstructionFileTest {
 protected:
  int Load(const std::string& name, const std::string& bytes, std::unique_ptr<TRezObjListe>& into) {
    ClearBoxes();
    return LoadConstruction(legacy::Store(dir.Path(), name, bytes), into, nullptr);
  }
  int Load(const std::string& name, const std::string& bytes) { return Load(name, bytes, current); }
  // The current-format twin, loaded as a file.
  std::unique_ptr<TRezObjListe> LoadTwin(const std::string& objects) {
    auto twin = NewConstruction();
    const std::string doc =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><pq:drawing xmlns:pq=\"http://x/xml/pq12\"><header>"
        "<created prog_name=\"Vestra Planoxa\" prog_version=\"3.1.0.0\" date=\"2020-01-02T03:04:05\"/></header>"
        "<windowdata><log_window xmin=\"-5\" xmax=\"5\" ymin=\"-3.75\" ymax=\"3.75\"/>"
        "<scr_window width=\"400\" height=\"300\"/></windowdata><objlist>" +
        objects + "</objlist></pq:drawing>";
    EXPECT_EQ(Load("twin.pnz", doc, twin), kLoadOk) << (boxes.empty() ? "" : boxes.back());
    return twin;
  }
  // A box that reports objects lost after reading.
  bool LostObjects() const {
    for (const std::string& b : boxes)
      if (b.find("teilweise ung") != std::string::npos) return true;
    return false;
  }
};

TRezObj* Named(TRezObjListe& list, const std::string& name) {
  for (int i = 0; i < list.Count(); ++i)
    if (list.Get(i)->GetName() == name) return list.Get(i);
  return nullptr;
}

std::string ParentIds(const TRezObj& o) { return o.Parents.ToIdText(); }

// Object by object: class, name, parents, visibility, positions within 1e-9.
std::string Listing(TRezObjListe& list) {
  std::string text;
  for (int i = 0; i < list.Count(); ++i)
    text += std::string(list.Get(i)->ClassType().Name()) + " " + list.Get(i)->GetName() + "; ";
  return text;
}

void ExpectSameConstruction(TRezObjListe& got, TRezObjListe& want) {
  ASSERT_EQ(got.Count(), want.Count()) << Listing(got) << "\n" << Listing(want);
  for (int i = 0; i < want.Count(); ++i) {
    TRezObj& w = *want.Get(i);
    TRezObj& g = *got.Get(i);
    SCOPED_TRACE("object " + std::to_string(i) + " " + w.GetName());
    EXPECT_STREQ(g.ClassType().Name(), w.ClassType().Name());
    EXPECT_EQ(g.GetName(), w.GetName());
    EXPECT_EQ(ParentIds(g), ParentIds(w));
    EXPECT_EQ(g.IsVisible(), w.IsVisible());
    if (auto* wl = dynamic_cast<TGLine*>(&w)) {
      auto* gl = dynamic_cast<TGLine*>(&g);
      ASSERT_NE(gl, nullptr);
      EXPECT_NEAR(gl->X1, wl->X1, 1e-9);
      EXPECT_NEAR(gl->Y1, wl->Y1, 1e-9);
      EXPECT_NEAR(gl->X2, wl->X2, 1e-9);
      EXPECT_NEAR(gl->Y2, wl->Y2, 1e-9);
    } else {  // a line's own X, Y mean nothing
      EXPECT_NEAR(g.X, w.X, 1e-9);
      EXPECT_NEAR(g.Y, w.Y, 1e-9);
    }
    if (auto* wc = dynamic_cast<TGCircle*>(&w)) {
      EXPECT_NEAR(dynamic_cast<TGCircle&>(g).Radius, wc->Radius, 1e-9);
    }
  }
}

// The twin of the sample drawing: the coordinate system, A, B, C, g, h, k, the midpoint
// M of A and B, (in the component stream) the point P with coordinate terms, and Z.
constexpr const char* kTwinHead =
    R"(<Origin id="1" name="O" cosys_type="1"><position x="0" y="0"/></Origin>)"
    R"(<Axis id="2" name="xa" label="x"><parents>1</parents><position x1="0" y1="0" x2="1" y2="0"/></Axis>)"
    R"(<Axis id="3" name="ya" label="y"><parents>1</parents><position x1="0" y1="0" x2="0" y2="1"/></Axis>)"
    R"(<UnityPoint id="4" name="X_1"><appearance visible="false"/><parents>2</parents><position x="1" y="0"/></UnityPoint>)"
    R"(<UnityPoint id="5" name="Y_1"><appearance visible="false"/><parents>3</parents><position x="0" y="1"/></UnityPoint>)"
    R"(<Point id="6" name="A"><position x="1" y="2"/></Point>)"
    R"(<Point id="7" name="B"><position x="4" y="2"/></Point>)"
    R"(<Point id="8" name="C"><position x="2" y="5"/></Point>)"
    R"(<Segment id="9" name="g"><parents>6;7</parents><position x1="1" y1="2" x2="4" y2="2"/></Segment>)"
    R"(<Line id="10" name="h"><parents>6;8</parents><position x1="1" y1="2" x2="2" y2="5"/></Line>)"
    R"(<Circle id="11" name="k"><parents>6;7</parents><position x1="1" y1="2" x2="4" y2="2"/><radius>3</radius></Circle>)"
    R"(<MidPoint id="20" name="M"><parents>6;7</parents><position x="2.5" y="2"/></MidPoint>)";
constexpr const char* kTwinTermPoint =
    R"(<PointWDC id="21" name="P"><position x="5" y="1.5" x_term="2+3" y_term="1.5"/></PointWDC>)";
constexpr const char* kTwinTail = R"(<Point id="99" name="Z"><position x="7" y="-3"/></Point>)";

std::vector<TObject> TwinObjects(bool binary) {
  std::vector<TObject> objects;
  TObject m;
  m.kind = "TGMiddlePt";
  m.id = 20;
  m.name = "M";
  m.parents = {6, 7};
  m.x = 2.5;
  m.y = 2;
  objects.push_back(m);
  if (!binary) {
    TObject p;
    p.kind = "TGXPoint";
    p.id = 21;
    p.name = "P";
    p.x = 5;
    p.y = 1.5;
    p.terms = {legacy::SumTerm(2, 3, "2+3"), legacy::NumberTerm(1.5, "1.5")};
    objects.push_back(p);
  }
  return objects;
}

TEST_F(LegacyFileTest, EachFramingLoadsToItsCurrentFormatTwin) {
  const struct {
    const char* header;
    bool pensAndBrushes;
  } cases[] = {{"VESTRA 2.6", false}, {"VESTRA 2.5", false}, {"VESTRA 2.4", false}, {"VESTRA 2.0", false},
               {"VESTRA 1.4", false}, {"VESTRA 1.4", true},  {"VESTRA 1.3", false}, {"VESTRA 0.9", false}};
  for (const auto& k : cases) {
    SCOPED_TRACE(std::string(k.header) + (k.pensAndBrushes ? " with pens and brushes" : ""));
    const bool binary = legacy::IsBinaryVersion(k.header);
    legacy::TDrawing d = legacy::SampleDrawing(k.header, TwinObjects(binary));
    if (k.pensAndBrushes) {
      d.pens = {{0, 1, 1, 0xFF}, {2, 3, 3, 0xFF00}};
      d.brushes = {{1, 0xFFFFFF, 0}};
    }
    ASSERT_EQ(Load("old.pnz", legacy::WriteFile(d)), kLoadOk) << (boxes.empty() ? "" : boxes.back());
    EXPECT_TRUE(boxes.empty()) << boxes.front();
    auto twin = LoadTwin(std::string(kTwinHead) + (binary ? "" : kTwinTermPoint) + kTwinTail);
    ExpectSameConstruction(*current, *twin);
  }
}

// Every kind with fields of its own, between the base objects and the point Z: the file
// loads, the object is there as the kind it becomes, and Z stands where it was written,
// so that the kind read exactly its own fields.
TEST_F(LegacyFileTest, EveryKindIsReadThroughTheFileReader) {
  for (const char* header : {"VESTRA 2.6", "VESTRA 2.2", "VESTRA 1.4"}) {
    const bool binary = legacy::IsBinaryVersion(header);
    for (const TKindSample& sample : legacy::KindSamples(binary)) {
      SCOPED_TRACE(std::string(header) + " " + sample.kind);
      const int result = Load("kind.pnz", legacy::WriteFile(legacy::SampleDrawing(header, sample.objects)));
      EXPECT_EQ(result, kLoadOk) << (boxes.empty() ? "" : boxes.back());
      if (result != kLoadOk) continue;
      EXPECT_FALSE(LostObjects()) << boxes.front();
      bool found = false;
      for (int i = 0; i < current->Count(); ++i)
        found |= std::string(current->Get(i)->ClassType().Name()) == sample.loadsAs;
      EXPECT_TRUE(found) << "no " << sample.loadsAs;
      TRezObj* z = Named(*current, "Z");
      ASSERT_NE(z, nullptr);
      EXPECT_NEAR(z->X, 7, 1e-9);
      EXPECT_NEAR(z->Y, -3, 1e-9);
    }
  }
}

// Names and texts of older files may hold control characters that no current file can
// hold: the names are sanitised, the texts get '?', and the construction saves.
TEST_F(LegacyFileTest, ControlCharactersOfNamesAndTextsDoNotStopTheSave) {
  for (const char* header : {"VESTRA 2.6", "VESTRA 1.4"}) {
    SCOPED_TRACE(header);
    TObject text;
    for (const TKindSample& s : legacy::KindSamples(legacy::IsBinaryVersion(header)))
      if (s.kind == "TGComment") text = s.objects[0];
    text.rtf = "{\\rtf1 Hal\x01lo}";
    TObject point;
    point.kind = "TGPoint";
    point.id = 21;
    point.name = "D\x02";
    point.x = -1;
    point.y = -1;
    legacy::TDrawing d = legacy::SampleDrawing(header, {text, point});
    d.angleUnit = " \xB0\x05";
    ASSERT_EQ(Load("control.pnz", legacy::WriteFile(d)), kLoadOk);
    ASSERT_NE(Named(*current, "D_"), nullptr);
    EXPECT_EQ(SaveConstruction(dir / "saved.pnz", *current, nullptr, 2), kSaveOk);
    const std::string saved = plat::ReadWholeFile(dir / "saved.pnz").value_or("");
    EXPECT_NE(saved.find("Hal?lo"), std::string::npos);
  }
}

// An RTF text whose control word lacks its number cannot be converted: the conversion error
// reaches the file reader, which shows it in the stream error box and fails the load.
TEST_F(LegacyFileTest, AnRtfTextThatCannotBeConvertedFailsTheLoadWithTheStreamBox) {
  TObject text;
  for (const TKindSample& s : legacy::KindSamples(false))
    if (s.kind == "TGComment") text = s.objects[0];
  text.rtf = "{\\rtf1\\ansi{\\fonttbl{\\f0\\fswiss Arial;}}\\f x}";
  const legacy::TDrawing d = legacy::SampleDrawing("VESTRA 2.6", {text});
  EXPECT_EQ(Load("rtf.pnz", legacy::WriteFile(d)), kLoadFailed);
  ASSERT_FALSE(boxes.empty());
  EXPECT_EQ(boxes.front().rfind("Mysteri\xF6ser Datei-Fehler:\r", 0), 0u) << boxes.front();
}

// An axis stored without a direction is the axis its label names, as in a current file.
TEST_F(LegacyFileTest, AnAxisWithoutDirectionIsTheAxisOfItsLabel) {
  for (const double dirY : {0.0, HUGE_VAL}) {
    SCOPED_TRACE(dirY);
    legacy::TDrawing d = legacy::SampleDrawing("VESTRA 2.6", {});
    d.objects[2].dirX = 0;
    d.objects[2].dirY = dirY;
    d.objects[2].y2 = 0;
    ASSERT_EQ(Load("axis.pnz", legacy::WriteFile(d)), kLoadOk);
    auto* axis = dynamic_cast<TGLine*>(current->Get(2));
    ASSERT_NE(axis, nullptr);
    EXPECT_EQ(axis->X2, 0);
    EXPECT_EQ(axis->Y2, 1);
  }
}

// A small file of each family: the coordinate system, A, B, g = AB, (in the component
// stream) the point P with coordinate terms, and Z.
std::vector<std::pair<std::string, std::string>> SmallFiles() {
  std::vector<std::pair<std::string, std::string>> files;
  for (const char* header : {"VESTRA 2.6", "VESTRA 1.4"}) {
    const bool binary = legacy::IsBinaryVersion(header);
    std::vector<TObject> extra = TwinObjects(binary);
    extra.erase(extra.begin());  // without M
    legacy::TDrawing d = legacy::SampleDrawing(header, extra);
    std::erase_if(d.objects, [](const TObject& o) { return o.id == 8 || o.id == 10 || o.id == 11; });
    legacy::LinkChildren(d.objects);
    files.emplace_back(header, legacy::WriteFile(d));
  }
  return files;
}

// A load that fails says why; one that succeeds leaves a construction.
void ExpectResultWithMessage(int result, const std::vector<std::string>& boxes, const TRezObjListe* current) {
  if (result != kLoadOk) {
    EXPECT_FALSE(boxes.empty()) << "result " << result << " without a message";
  } else {
    EXPECT_NE(current, nullptr);
  }
}

TEST_F(LegacyFileTest, EveryCutOfASmallFileEndsInAResult) {
  for (const auto& [header, bytes] : SmallFiles()) {
    for (std::size_t cut = 0; cut < bytes.size(); ++cut) {
      SCOPED_TRACE(header + " cut at " + std::to_string(cut));
      const int result = Load("cut.pnz", bytes.substr(0, cut));
      ExpectResultWithMessage(result, boxes, current.get());
      // Cut inside the objects, the file cannot load.
      if (cut < bytes.size() / 2) {
        EXPECT_NE(result, kLoadOk);
      }
      if (!current) current = NewConstruction();
    }
  }
}

TEST_F(LegacyFileTest, HugeLengthsAndCountsAnywhereEndInAResult) {
  for (const auto& [header, bytes] : SmallFiles()) {
    for (std::size_t at = 0; at + 1 < bytes.size(); ++at) {
      SCOPED_TRACE(header + " huge value at " + std::to_string(at));
      // The component stream's lengths are one byte (short strings) or 32 bits, the 16-bit
      // stream's 16 bits: the largest of each, and the most negative 16-bit value.
      const bool binary = legacy::IsBinaryVersion(header);
      const std::vector<std::string> values = binary ? std::vector<std::string>{"\xFF\x7F", std::string("\x00\x80", 2)}
                                                     : std::vector<std::string>{"\xFF", "\xFF\xFF\xFF\x7F"};
      for (const std::string& huge : values) {
        std::string mutated = bytes;
        mutated.replace(at, std::min(huge.size(), mutated.size() - at), huge.substr(0, mutated.size() - at));
        const int result = Load("huge.pnz", mutated);
        ExpectResultWithMessage(result, boxes, current.get());
        if (!current) current = NewConstruction();
      }
    }
  }
}

TEST_F(LegacyFileTest, FlippedBytesEndInAResult) {
  std::mt19937 rng(48);
  for (const auto& [header, bytes] : SmallFiles()) {
    for (int round = 0; round < 300; ++round) {
      std::string mutated = bytes;
      const int flips = 1 + static_cast<int>(rng() % 4);
      for (int f = 0; f < flips; ++f) mutated[rng() % mutated.size()] ^= static_cast<char>(1u << (rng() % 8));
      SCOPED_TRACE(header + " round " + std::to_string(round));
      const int result = Load("flipped.pnz", mutated);
      ExpectResultWithMessage(result, boxes, current.get());
      if (!current) current = NewConstruction();
    }
  }
}

// The seeds of the fuzz target of older files, written once into PLANOXA_WRITE_LEGACY_SEEDS.
TEST(LegacySeeds, WrittenWhenAsked) {
  const char* folder = std::getenv("PLANOXA_WRITE_LEGACY_SEEDS");
  if (!folder || !*folder) GTEST_SKIP() << "PLANOXA_WRITE_LEGACY_SEEDS not set";
  // The small drawing in versions on both sides of the changes of layout, each kind in
  // the newest version of each family.
  for (const char* header : {"VESTRA 2.6", "VESTRA 2.4", "VESTRA 2.3", "VESTRA 1.4", "VESTRA 1.2"}) {
    const bool binary = legacy::IsBinaryVersion(header);
    const std::string version = std::string(header).substr(7);
    legacy::Store(folder, "sample-" + version + ".bin", legacy::WriteFile(legacy::SampleDrawing(header, TwinObjects(binary))));
  }
  for (const char* header : {"VESTRA 2.6", "VESTRA 1.4"}) {
    const bool binary = legacy::IsBinaryVersion(header);
    const std::string version = std::string(header).substr(7);
    for (const TKindSample& sample : legacy::KindSamples(binary))
      legacy::Store(folder, sample.kind + "-" + version + ".bin",
                    legacy::WriteFile(legacy::SampleDrawing(header, sample.objects)));
  }
}

}  // namespace
