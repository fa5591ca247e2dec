// Constructions read from documents, recomputed, written and read again: the hand-written
// examples, attributes at and off their defaults, and damaged input.
#include <gtest/gtest.h>

#include "control/FileIO.h"
#include "support/TestFiles.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "base/Errors.h"
#include "control/Startup.h"
#include "model/RezBaseLines.h"
#include "model/RezCoord.h"
#include "model/RezLine.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/terms/TBaum.h"
#include "model/RezUnknown.h"
#include "model/XmlAttr.h"
#include "platform/XmlDom.h"
#include "support/TestKinds.h"

namespace {



// The coordinate system as files hold it, for documents built in the tests.
const char* kCoordSystem = R"(
  <Origin id="1" name="O" cosys_type="1"><appearance color="$00C0C0C0"/><position x="0" y="0"/></Origin>
  <Axis id="2" name="xa" label="x"><parents>1</parents><position x1="0" y1="0" x2="1" y2="0"/></Axis>
  <Axis id="3" name="ya" label="y"><parents>1</parents><position x1="0" y1="0" x2="0" y2="1"/></Axis>
  <UnityPoint id="4" name="X_1"><parents>2</parents><position x="1" y="0"/></UnityPoint>
  <UnityPoint id="5" name="Y_1"><parents>3</parents><position x="0" y="1"/></UnityPoint>)";

// Builds a complete file around the given object elements. Without a window of its own a test gets
// 10 by 7.5 units on 400 by 300 pixels, which is 40 pixels per unit both ways. The coordinate
// system takes the ids 1 to 5, so the tests number their own objects from 6.
std::string Document(const std::string& objects, const char* window = nullptr, bool coordSystem = true) {
  return std::string(R"(<?xml version="1.0" encoding="UTF-8"?><pq:drawing><header><created prog_name="t" prog_version="1.0"/></header><windowdata>)") +
         (window ? window : R"(<log_window xmin="-5" xmax="5" ymin="-3.75" ymax="3.75"/><scr_window width="400" height="300"/>)") +
         "</windowdata><objlist>" + (coordSystem ? kCoordSystem : "") + objects + "</objlist></pq:drawing>";
}

// Gives the tests one way to read a document, one to write it and one to compare two
// constructions, so that a round trip is Load, Write, Load and ExpectEqual.
class XmlRoundTripTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    PlanoxaStartup();
  }

  // Read as the file reader does: placeholders go, then the after-load pass.
  std::unique_ptr<TRezObjListe> Load(const std::string& xml, int* unknown = nullptr) {
    plat::XmlDocument doc;
    // An EXPECT and not an ASSERT, because the fatal form returns without a value and cannot stand
    // in a function that returns one. The same holds in ElementOf.
    EXPECT_TRUE(doc.Parse(xml).ok);
    templates.push_back(std::make_unique<TestConstruction>());
    auto list = TRezObjListe::CreateFromDocument(doc.DocumentElement(), nullptr, templates.back()->list);
    // Removal comes before the after-load pass, so that pass works on a list without placeholders.
    const int u = list->RemoveUnknownObjects();
    if (unknown) *unknown = u;
    list->UpdateAfterLoad(true);
    return list;
  }
  // The document of a construction, without the "edited" stamp of the writing time.
  static std::string Write(TRezObjListe& list) {
    // Builds header, window data and object list in the order that Document gives them. The header
    // loses its time stamp so that two writes of one construction can be compared as plain text.
    plat::XmlDocument out;
    plat::XmlNode root = out.CreateDocumentElement("pq:drawing");
    plat::XmlNode header = list.WriteHeader(out);
    header.RemoveChild(header.FirstChildElement("edited"));
    root.AppendChild(header);
    root.AppendChild(list.WriteWindowData(out, nullptr));
    root.AppendChild(list.WriteObjList(out));
    return out.WriteUtf8();
  }
  // Parses the text into the caller's document and walks the direct children of the object list to
  // the first one with that name. The caller supplies the document so that it outlives the
  // returned node.
  static plat::XmlNode ElementOf(plat::XmlDocument& doc, const std::string& xml, const std::string& name) {
    EXPECT_TRUE(doc.Parse(xml).ok);
    for (plat::XmlNode e = doc.DocumentElement().FirstChildElement("objlist").FirstChildElement(); e;
         e = e.NextSiblingElement())
      if (e.AttributeOr("name") == name) return e;
    // An empty node tests as false, so callers check the result with ASSERT_TRUE before they look
    // into it.
    return {};
  }
  // Compares two constructions object by object in list order, so a changed order counts as a
  // difference too. Numbers are compared exactly and not within a tolerance: the text form of a
  // double has to bring back the same double.
  static void ExpectEqual(const TRezObjListe& a, const TRezObjListe& b) {
    // Fatal, because the loop below indexes both lists by the count of the first.
    ASSERT_EQ(a.Count(), b.Count());
    EXPECT_EQ(a.LastActive(), b.LastActive());
    for (int i = 0; i < a.Count(); ++i) {
      const TRezObj& x = *a.Get(i);
      const TRezObj& y = *b.Get(i);
      SCOPED_TRACE(x.Name);
      EXPECT_STREQ(x.ClassName(), y.ClassName());
      EXPECT_EQ(x.Id, y.Id);
      EXPECT_EQ(x.Name, y.Name);
      // Parents are compared as id text, since the two lists hold different objects and their
      // pointers could not match. Friends are treated the same way below.
      EXPECT_EQ(x.Parents.ToIdText(), y.Parents.ToIdText());
      // Just these four flags have to survive a round trip; a difference in another flag bit is
      // masked out and not reported.
      const std::int32_t kept = gfValid | gfVisible | gfReversed | gfHasLabel;
      EXPECT_EQ(x.Flags & kept, y.Flags & kept);
      EXPECT_EQ(x.Color, y.Color);
      EXPECT_EQ(x.PenStyle, y.PenStyle);
      EXPECT_EQ(x.LineWidth, y.LineWidth);
      EXPECT_EQ(x.Shape, y.Shape);
      EXPECT_EQ(x.BrushStyle, y.BrushStyle);
      EXPECT_EQ(x.Groups, y.Groups);
      EXPECT_EQ(x.AddData2Name, y.AddData2Name);
      EXPECT_EQ(x.X, y.X);
      EXPECT_EQ(x.Y, y.Y);
      // The casts below are separate tests and not an else chain, so an object that passes several
      // of them has the fields of each compared.
      if (auto* p = dynamic_cast<const TGPoint*>(&x)) {
        auto* q = static_cast<const TGPoint*>(&y);
        EXPECT_EQ(p->Quant, q->Quant);
        EXPECT_EQ(p->Friends.ToIdText(), q->Friends.ToIdText());
        EXPECT_EQ(p->Param, q->Param);
      }
      if (auto* p = dynamic_cast<const TGXPoint*>(&x)) {
        EXPECT_EQ(p->XText(), static_cast<const TGXPoint*>(&y)->XText());
        EXPECT_EQ(p->YText(), static_cast<const TGXPoint*>(&y)->YText());
      }
      if (auto* l = dynamic_cast<const TGLine*>(&x)) {
        auto* m = static_cast<const TGLine*>(&y);
        EXPECT_EQ(l->X1, m->X1);
        EXPECT_EQ(l->Y1, m->Y1);
        EXPECT_EQ(l->X2, m->X2);
        EXPECT_EQ(l->Y2, m->Y2);
      }
      if (auto* o = dynamic_cast<const TGOrigin*>(&x)) {
        EXPECT_EQ(o->CosysType, static_cast<const TGOrigin*>(&y)->CosysType);
        EXPECT_EQ(o->GridMarks, static_cast<const TGOrigin*>(&y)->GridMarks);
      }
      if (auto* o = dynamic_cast<const TGAxis*>(&x)) {
        EXPECT_EQ(o->AxisLabel, static_cast<const TGAxis*>(&y)->AxisLabel);
      }
    }
  }

  // Holds the construction that each Load hands to CreateFromDocument, so that it outlives the
  // lists a test body has as locals. The pointers keep the constructions at their addresses when
  // the vector grows.
  std::vector<std::unique_ptr<TestConstruction>> templates;
};

TEST_F(XmlRoundTripTest, ExamplesReadWriteAndReadAgainToTheSameConstruction) {
  for (const char* name : {"points-and-lines.pnz", "term-points.pnz", "point-shapes.pnz"}) {
    SCOPED_TRACE(name);
    const std::string text = ReadText(SourceDir() + "/examples/" + name);
    ASSERT_FALSE(text.empty());
    auto first = Load(text);
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? std::string() : boxes.front());
    for (int i = 0; i < first->Count(); ++i) EXPECT_TRUE(first->Get(i)->IsValid()) << first->Get(i)->Name;
    // Recomputing before the write means that the text holds computed positions. If computing
    // moved a point away from its stored place, the comparisons with the second reading would
    // start from the moved one.
    first->RecomputeAll();
    first->RedrawAll();
    const std::string written = Write(*first);
    auto second = Load(written);
    ExpectEqual(*first, *second);
    // Writing the second construction has to give the same text, which also covers attributes that
    // ExpectEqual does not look at.
    EXPECT_EQ(Write(*second), written);
  }
}

// The file reader lets the document give up each object element once it is read; the
// construction is the one read from a document that keeps them.
TEST_F(XmlRoundTripTest, ReadingThatReleasesTheObjectElementsBuildsTheSameConstruction) {
  for (const char* name : {"points-and-lines.pnz", "term-points.pnz", "point-shapes.pnz"}) {
    SCOPED_TRACE(name);
    const std::string text = ReadText(SourceDir() + "/examples/" + name);
    plat::XmlDocument kept, released;
    ASSERT_TRUE(kept.Parse(text).ok);
    ASSERT_TRUE(released.Parse(text).ok);
    // Each reading gets its own construction to start from, so the two runs share nothing but the
    // text.
    TestConstruction a, b;
    auto first = TRezObjListe::CreateFromDocument(kept.DocumentElement(), nullptr, a.list);
    auto second = TRezObjListe::CreateFromDocument(released.DocumentElement(), nullptr, b.list, true);
    // These two checks show that the last argument took effect: the first document still has its
    // object elements and the second has none left. Without them the test could compare two
    // readings of the same kind.
    EXPECT_TRUE(kept.DocumentElement().FirstChildElement("objlist").FirstChildElement());
    EXPECT_FALSE(released.DocumentElement().FirstChildElement("objlist").FirstChildElement());
    first->UpdateAfterLoad(true);
    second->UpdateAfterLoad(true);
    ExpectEqual(*first, *second);
    // The animation source is compared by id, as the two lists hold different objects; 0 stands
    // for no source.
    const TGParentObj* firstSource = first->Animation().Source();
    const TGParentObj* secondSource = second->Animation().Source();
    EXPECT_EQ(firstSource ? firstSource->Id : 0, secondSource ? secondSource->Id : 0);
    EXPECT_EQ(Write(*first), Write(*second));
  }
}

TEST_F(XmlRoundTripTest, ExampleObjectsStandWhereTheirDefinitionsPutThem) {
  // Points bound to a line and to a base line, a point by coordinate terms, a step width.
  auto list = Load(ReadText(SourceDir() + "/tests/fixtures/lines-and-term-points.pnz"));
  ASSERT_EQ(list->Count(), 13);
  auto* c = dynamic_cast<TGPoint*>(list->FindByName("C"));
  auto* d = dynamic_cast<TGXPoint*>(list->FindByName("D"));
  auto* e = dynamic_cast<TGPoint*>(list->FindByName("E"));
  ASSERT_TRUE(c && d && e);
  EXPECT_DOUBLE_EQ(c->Param, 0.5);  // from the stored place on its line
  EXPECT_DOUBLE_EQ(c->X, -0.5);
  EXPECT_DOUBLE_EQ(d->X, 1);
  EXPECT_DOUBLE_EQ(d->Y, 0.5);  // y(A) - sin(30) in degrees
  EXPECT_EQ(d->XText(), "x(A) + 4");
  EXPECT_DOUBLE_EQ(e->X, 2);
  EXPECT_DOUBLE_EQ(e->Y, -1);
  // B has a step width of 0.5, which binary floating point holds exactly, so plain equality will
  // do.
  EXPECT_EQ(dynamic_cast<TGPoint*>(list->FindByName("B"))->Quant, 0.5);
  auto* g1 = dynamic_cast<TGLine*>(list->FindByName("g1"));
  ASSERT_TRUE(g1);
  EXPECT_EQ(g1->ParentsFree, 1);
  EXPECT_EQ(dynamic_cast<TGLine*>(list->FindByName("g2"))->ParentsFree, 0);

  auto terms = Load(ReadText(SourceDir() + "/examples/term-points.pnz"));
  // The source has to be the very object in the list, not merely one of the same name, hence the
  // comparison of pointers.
  EXPECT_EQ(terms->Animation().Source(), terms->FindByName("A"));
  EXPECT_DOUBLE_EQ(terms->FindByName("P3")->Y, 3);
  EXPECT_EQ(terms->LengthDecimals, 2);
}

TEST_F(XmlRoundTripTest, DefaultsAreNotWrittenAndEveryOtherValueSurvives) {
  // A point with nothing but a position has every optional attribute at its default, so its
  // element must come back without them.
  auto plain = Load(Document(R"(<Point id="6" name="A"><position x="1" y="2"/></Point>)"));
  {
    plat::XmlDocument doc;
    plat::XmlNode a = ElementOf(doc, Write(*plain), "A");
    ASSERT_TRUE(a);
    EXPECT_FALSE(a.FirstChildElement("appearance"));
    EXPECT_FALSE(a.HasAttribute("quant"));
    EXPECT_FALSE(a.HasAttribute("ani_step"));
    EXPECT_FALSE(a.FirstChildElement("friends"));
    EXPECT_EQ(a.FirstChildElement("position").AttributeOr("x"), "1");
  }
  struct Case {
    const char* attribute;
    const char* value;
  };
  // Each value here differs from the default of a point; one equal to the default would be left
  // out on writing and fail the count below.
  const Case appearance[] = {{"color", "$000000FF"}, {"pen_style", "2"}, {"line_width", "3"},
                             {"shape", "5"},         {"brush_style", "0"}, {"visible", "false"},
                             {"groups", "6"},        {"add_data2name", "true"}};
  for (const Case& k : appearance) {
    SCOPED_TRACE(k.attribute);
    const std::string element = std::string(R"(<Point id="6" name="A"><appearance )") + k.attribute + "=\"" +
                                k.value + R"("/><position x="1" y="2"/></Point>)";
    auto list = Load(Document(element));
    const std::string written = Write(*list);
    plat::XmlDocument doc;
    plat::XmlNode a = ElementOf(doc, written, "A");
    ASSERT_TRUE(a);
    // One attribute went in, so exactly one may come out. A second one would mean that a default
    // was written, or that reading one attribute changed another.
    auto attrs = a.FirstChildElement("appearance").Attributes();
    ASSERT_EQ(attrs.size(), 1u) << written;
    EXPECT_EQ(attrs[0].first, k.attribute);
    // The text itself is compared, so the form has to survive as well: the colour comes back with
    // its dollar sign and all eight digits.
    EXPECT_EQ(attrs[0].second, k.value);
    ExpectEqual(*list, *Load(written));
  }
  // The point's own attributes.
  auto list = Load(Document(R"(<Point id="6" name="A" quant="0.25" ani_step="0.5"><position x="1" y="2"/><friends>7</friends></Point>
      <Point id="7" name="B"><position x="-1.5e-7" y="1e+20"/><friends>6</friends></Point>)"));
  plat::XmlDocument doc;
  const std::string written = Write(*list);
  plat::XmlNode a = ElementOf(doc, written, "A");
  // A and B name each other as friends, so A refers to id 7 before that element has been read. The
  // reference must still be there after reading.
  EXPECT_EQ(a.AttributeOr("quant"), "0.25");
  EXPECT_FALSE(a.HasAttribute("ani_step"));  // only for the animation source
  EXPECT_EQ(a.FirstChildElement("friends").TextContent(), "7");
  // This also covers the position of B: -1.5e-7 and 1e+20 must come back from their exponent form
  // as exactly the same doubles.
  ExpectEqual(*list, *Load(written));
  // The step of 0.5 was read with the file but not written so far. Once A is the animation source
  // it appears, which shows that the list kept the value all along.
  list->SetAniSource(static_cast<TGParentObj*>(list->FindByName("A")));
  plat::XmlDocument doc2;
  plat::XmlNode a2 = ElementOf(doc2, Write(*list), "A");
  EXPECT_EQ(a2.AttributeOr("ani_step"), "0.5");
  EXPECT_EQ(doc2.DocumentElement().FirstChildElement("objlist").AttributeOr("ani_source"), "6");
}

TEST_F(XmlRoundTripTest, UnreadableElementsGoWithTheirDependentsButBoundPointsStay) {
  // Starts at a value that no count can have, so a Load that failed to set it would be noticed.
  int unknown = -1;
  // The raw string has a tilde in its delimiter because a term such as x(P) is followed by a
  // quote, and that pair would end a plain raw string.
  auto list = Load(Document(R"~(
      <Point id="6" name="A"><position x="1" y="1"/></Point>
      <Zauberkreis id="7" name="z"><position x1="0" y1="0" x2="1" y2="1"/></Zauberkreis>
      <Point id="8" name="P"><appearance shape="0" brush_style="0"/><parents>7</parents><position x="3" y="3"/></Point>
      <Line id="9" name="g"><parents>7;6</parents></Line>
      <PointWDC id="10" name="Q"><parents>1;8</parents><position x="0" y="0" x_term="x(P)" y_term="1"/></PointWDC>
      <RayWDD id="11" name="r"><parents>6;8</parents></RayWDD>
      <Point id="12" name="N"><parents>8</parents></Point>)~"),
                   &unknown);
  EXPECT_EQ(unknown, 2);
  EXPECT_EQ(list->FindByName("z"), nullptr);
  EXPECT_EQ(list->FindByName("g"), nullptr);
  EXPECT_EQ(list->FindByName("r"), nullptr);
  EXPECT_EQ(list->FindByName("N"), nullptr);  // a point without a position is unreadable
  // P was bound to the unreadable element 7. It stays as a free point: its parent list is empty
  // and it stands at its stored place (3, 3).
  auto* p = dynamic_cast<TGPoint*>(list->FindByName("P"));
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->Parents.IsEmpty());
  EXPECT_TRUE(p->IsValid());
  EXPECT_DOUBLE_EQ(p->X, 3);
  ASSERT_NE(list->FindByName("Q"), nullptr);
  // The file stores 0 for Q, and its term x(P) gives 3. So Q was computed after the load, from a P
  // that had already lost its parent.
  EXPECT_DOUBLE_EQ(list->FindByName("Q")->X, 3);
  for (int i = 0; i < list->Count(); ++i) EXPECT_FALSE(list->Get(i)->IsClass(TGUnknown::StaticClass()));
}

TEST_F(XmlRoundTripTest, DamagedConstructionsEndInADefinedState) {
  // One kind of damage and what is to become of the named objects. A name in valid must be present
  // and computable.
  struct Case {
    const char* name;
    std::string xml;
    std::vector<const char*> gone;     // names that must not be there afterwards
    std::vector<const char*> invalid;  // names that stay but cannot be computed
    std::vector<const char*> valid;
  };
  const Case cases[] = {
      {"missing parent",
       Document(R"(<Point id="6" name="A"><position x="1" y="1"/></Point>
                   <Line id="7" name="g"><parents>6;99</parents></Line>
                   <Point id="8" name="P"><parents>99</parents><position x="2" y="2"/></Point>)"),
       {},
       {"g"},
       {"A", "P"}},
      {"parents of the wrong kind",
       Document(R"~(<Point id="6" name="A"><position x="1" y="1"/></Point>
                   <Line id="7" name="g"><parents>6;2</parents></Line>
                   <Point id="8" name="P"><parents>6</parents><position x="2" y="2"/></Point>
                   <MappedPoint id="9" name="M"><parents>6;8</parents><position x="0" y="0"/></MappedPoint>
                   <MappedLine id="10" name="h"><parents>6;8</parents></MappedLine>
                   <PointWDC id="11" name="Q"><parents>1</parents><position x="0" y="0" x_term="x(Unbekannt)" y_term="1"/></PointWDC>)~"),
       {},
       {"g", "M", "h", "Q"},
       {"A", "P"}},
      {"duplicate ids",
       Document(R"(<Point id="6" name="A"><position x="1" y="1"/></Point>
                   <Point id="6" name="B"><position x="2" y="2"/></Point>
                   <Point id="7" name="C"><position x="3" y="3"/></Point>
                   <Line id="8" name="g"><parents>6;7</parents></Line>)"),
       {},
       {},
       {"A", "B", "C", "g"}},
      {"a cycle of parents",
       Document(R"(<Point id="6" name="A"><position x="1" y="1"/></Point>
                   <Line id="7" name="g"><parents>8;6</parents></Line>
                   <Line id="8" name="h"><parents>7;6</parents></Line>
                   <Point id="9" name="P"><parents>9</parents><position x="2" y="2"/></Point>
                   <Point id="10" name="Q"><parents>7</parents><position x="2" y="2"/></Point>)"),
       {"g", "h"},
       {},
       {"A", "P", "Q"}},
      {"a base line without a direction",
       Document(R"(<BasisLine id="6" name="b"><position x1="1" y1="1" x2="1" y2="1"/></BasisLine>
                   <BasisLine id="7" name="c"/>
                   <Point id="8" name="P"><parents>6</parents><position x="2" y="2"/></Point>)"),
       {"b", "c"},
       {},
       {"P"}},
      {"a list shorter than the coordinate system",
       Document(R"~(<Origin id="1" name="O"><position x="0" y="0"/></Origin>
                   <Point id="6" name="A"><position x="1" y="1"/></Point>
                   <PointWDC id="7" name="Q"><parents>1;6</parents><position x="0" y="0" x_term="x(A)" y_term="2"/></PointWDC>)~",
                nullptr, false),
       {},
       {},
       {"O", "A", "Q"}},
      {"no objects at all", Document("", nullptr, false), {}, {}, {}},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.name);
    auto list = Load(k.xml);
    for (const char* n : k.gone) EXPECT_EQ(list->FindByName(n), nullptr) << n;
    for (const char* n : k.invalid) {
      // Fatal, because the next line uses the object; a missing name ends the whole test here and
      // the remaining cases do not run.
      ASSERT_NE(list->FindByName(n), nullptr) << n;
      EXPECT_FALSE(list->FindByName(n)->IsValid()) << n;
    }
    for (const char* n : k.valid) {
      ASSERT_NE(list->FindByName(n), nullptr) << n;
      EXPECT_TRUE(list->FindByName(n)->IsValid()) << n;
    }
    // The construction can be used: drawn, dragged and written.
    list->SetBuffered(true);
    list->RecomputeAll();
    list->RedrawAll();
    // Every object is dragged, the invalid ones and the coordinate system included, since a drag
    // has to end in a defined state for them too. The two different targets make the second step
    // start from an already moved state.
    for (int i = 0; i < list->Count(); ++i) {
      list->StartDrag(list->Get(i));
      list->DragTo(150, 100, false);
      list->DragTo(260, 180, false);
      list->EndDrag(true);
    }
    // The snapshot has to be taken before the free objects move, because ResetToStart goes back to
    // it.
    list->SnapshotStart();
    list->MoveFreeObjects(false, 0);
    list->ResetToStart();
    // After the damage has been dealt with once, writing and reading must neither lose nor add an
    // object. The count alone is compared here, not the fields.
    auto again = Load(Write(*list));
    EXPECT_EQ(again->Count(), list->Count());
  }
}

TEST_F(XmlRoundTripTest, AWindowWithoutExtentIsRefused) {
  // The three windows have no width (2 to 2), no height in pixels, and a limit that is not a
  // number. None of them gives a usable scale. The last needs care in a range check, as every
  // ordering comparison with a NaN is false.
  for (const char* window : {R"(<log_window xmin="2" xmax="2" ymin="0" ymax="1"/><scr_window width="400" height="300"/>)",
                             R"(<log_window xmin="0" xmax="1" ymin="0" ymax="1"/><scr_window width="400" height="0"/>)",
                             R"(<log_window xmin="0" xmax="nan" ymin="0" ymax="1"/><scr_window width="400" height="300"/>)"}) {
    plat::XmlDocument doc;
    ASSERT_TRUE(doc.Parse(Document("", window)).ok);
    TestConstruction t;
    // The refusal is an exception, not a null result, so callers of CreateFromDocument have to
    // catch it. The coordinate system in the document is sound, which leaves the window as the
    // cause.
    EXPECT_THROW(TRezObjListe::CreateFromDocument(doc.DocumentElement(), nullptr, t.list), EConvertError) << window;
  }
}

TEST_F(XmlRoundTripTest, TwoObjectsWithOneIdBothStayAndTheLaterIsReferred) {
  int unknown = -1;
  auto list = Load(Document(R"(<Point id="6" name="A"><position x="1" y="1"/></Point>
      <Point id="6" name="B"><position x="2" y="2"/></Point>
      <Point id="7" name="C"><position x="3" y="3"/></Point>
      <Line id="8" name="g"><parents>6;7</parents></Line>)"),
                   &unknown);
  // A repeated id is no damage: nothing is removed as unknown and no message box appears.
  EXPECT_EQ(unknown, 0);
  EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? std::string() : boxes.front());
  TRezObj* a = list->FindByName("A");
  TRezObj* b = list->FindByName("B");
  TRezObj* g = list->FindByName("g");
  ASSERT_TRUE(a && b && g);
  EXPECT_TRUE(a->IsValid());
  // The parents 6;7 of g could mean A or B for the 6. The later element wins, so A ends up without
  // children although it keeps its place and stays valid.
  EXPECT_EQ(g->Parents[0], b);
  EXPECT_TRUE(a->Children.IsEmpty());
  EXPECT_TRUE(g->IsValid());
}

// Beyond some 32,000 objects the passes over a construction ask for its objects' memory
// ahead of them: a construction of that size reads, computes and goes as a small one does.
TEST_F(XmlRoundTripTest, AConstructionLargerThanTheCachesReadsAsASmallOneDoes) {
  // Free points A; a line through each A and the one before (every seventh through the
  // bound point before instead); a point bound on each line, stored at its middle.
  constexpr int kSteps = 11000;
  std::string objects;
  // The places that the points must have after loading: a for the free ones, b for the middles of
  // the lines. Step 0 adds nothing to b, so b is one entry behind a.
  std::vector<std::pair<double, double>> a, b;
  int id = 6;
  // Appends one point element and uses up the next id. A carrier of 0 means a free point, which is
  // possible because 0 is never given out as an id here.
  auto point = [&](double x, double y, int carrier) {
    const std::string number = std::to_string(id++);
    objects += "<Point id=\"" + number + "\" name=\"P" + number + "\">";
    if (carrier) objects += "<parents>" + std::to_string(carrier) + "</parents>";
    objects += "<position x=\"" + objxml::NumberText(x) + "\" y=\"" + objxml::NumberText(y) + "\"/></Point>";
  };
  int lastA = 0, lastB = 0;
  for (int i = 0; i < kSteps; ++i) {
    // Spreads the points over the window: x runs from -4 in steps of 0.008 and y from -3 in steps
    // of 6/997. Step 1 gives about (-3.704, -2.994). The periods 1000 and 997 have no common
    // factor, so no two of the 11000 points coincide.
    a.emplace_back(-4 + 8 * ((i * 37) % 1000) / 1000.0, -3 + 6 * (i % 997) / 997.0);
    // Taken before the call, which moves id on. The same goes for lastB further down.
    const int thisA = id;
    point(a.back().first, a.back().second, 0);
    if (i > 0) {
      // Step 0 is kept out by the test above, so the first line through a bound point comes at
      // step 7, when lastB already names the one made at step 6.
      const bool throughBound = i % 7 == 0;
      const int line = id++;
      objects += "<Line id=\"" + std::to_string(line) + "\" name=\"g" + std::to_string(line) + "\"><parents>" +
                 std::to_string(throughBound ? lastB : lastA) + ";" + std::to_string(thisA) + "</parents></Line>";
      // The current A is already in the vector, so the one before it is at size minus 2. The pair
      // is copied, because the next line may move the storage of b.
      const auto from = throughBound ? b.back() : a[a.size() - 2];
      b.emplace_back((from.first + a.back().first) / 2, (from.second + a.back().second) / 2);
      lastB = id;
      point(b.back().first, b.back().second, line);
    }
    lastA = thisA;
  }
  auto list = Load(Document(objects));
  // Five objects of the coordinate system, one point from step 0 and three objects from each of
  // the other 10999 steps: 5 + 1 + 32997 = 33003.
  ASSERT_EQ(list->Count(), 5 + 3 * kSteps - 2);
  // After the coordinate system and the first A: the next A, its line and its bound point,
  // in turn.
  for (int i = 1; i < kSteps; ++i) {
    // Indices 0 to 4 are the coordinate system and 5 is the first A. For i = 1 the next A is at 6,
    // its line at 3 + 4 = 7 and the bound point at 8.
    const int at = 3 * i + 4;
    auto* line = dynamic_cast<TGLine*>(list->Get(at));
    auto* bound = dynamic_cast<TGPoint*>(list->Get(at + 1));
    ASSERT_TRUE(line && bound) << i;
    // The count is 1 for a line through two free points and 0 when one of its parents is itself
    // bound to a line.
    EXPECT_EQ(line->ParentsFree, i % 7 == 0 ? 0 : 1) << i;
    ASSERT_TRUE(line->IsValid() && bound->IsValid()) << i;
    // Step i put its middle at b[i - 1]. The place is computed from the line after the load, hence
    // a tolerance instead of equality.
    EXPECT_NEAR(bound->X, b[static_cast<std::size_t>(i - 1)].first, 1e-9) << i;
    EXPECT_NEAR(line->DistanceTo(bound->X, bound->Y), 0, 1e-9) << i;
  }
  // Letting go of so many objects is part of what is tested, so it is done here as a step of its
  // own.
  list.reset();
}

TEST_F(XmlRoundTripTest, NamesReadBackAsTheyWereWritten) {
  auto list = Load(Document(R"(<Point id="6" name="a b"><position x="1" y="1"/></Point>
      <Point id="7" name="P&quot;1"><position x="2" y="2"/></Point>
      <Point id="8" name="&#xE4;-x"><position x="3" y="3"/></Point>)"));
  // Index 5 is the first object after the five of the coordinate system.
  EXPECT_EQ(list->Get(5)->Name, "a b");
  EXPECT_EQ(list->Get(6)->Name, "P\"1");
  // The character reference comes back as the single byte E4 and not as the two bytes of UTF-8, so
  // names are held with one byte for this character.
  EXPECT_EQ(list->Get(7)->Name, "\xE4-x");
  auto again = Load(Write(*list));
  ExpectEqual(*list, *again);
}

TEST_F(XmlRoundTripTest, APlaceholderKeepsAReadableIdSoItsDependentsGoWithIt) {
  int unknown = -1;
  // The colour "red" makes the element of B unreadable while its id 7 can still be read. The
  // placeholder takes that id, so g finds it as a parent and goes too. Had the id been lost, g
  // would be left like a line with a missing parent: present but invalid.
  auto list = Load(Document(R"(<Point id="6" name="A"><position x="1" y="1"/></Point>
      <Point id="7" name="B"><appearance color="red"/><position x="2" y="2"/></Point>
      <Line id="8" name="g"><parents>6;7</parents></Line>)"),
                   &unknown);
  EXPECT_EQ(unknown, 2);
  EXPECT_EQ(list->FindByName("B"), nullptr);
  EXPECT_EQ(list->FindByName("g"), nullptr);
  ASSERT_NE(list->FindByName("A"), nullptr);
}

// Saved, loaded and saved again, and again, a construction gives the same text each time:
// what is read stays where the file put it. A point on a base circle of negative radius
// keeps its side, and a name label of an angle, whose offsets come from the position
// read, keeps that position to the last digit.
TEST_F(XmlRoundTripTest, SavingAndLoadingAgainLeavesEveryPositionAsItWas) {
  // The stored point (1.7, 1.85) is 1.2 and 1.6 away from (0.5, 0.25), a distance of exactly 2, so
  // it lies on the circle and has no reason to move. The labels belong to angles whose parents are
  // given in different orders.
  const struct {
    const char* name;
    std::string objects;
  } cases[] = {
      {"point on a base circle of negative radius",
       R"(<BasisCircle id="6" name="k"><position x1="0.5" y1="0.25" x2="-1.5" y2="0.25"/><radius>-2</radius></BasisCircle>
          <Point id="7" name="P"><parents>6</parents><position x="1.7" y="1.85"/></Point>)"},
      {"labels of angles",
       R"(<Point id="6" name="A"><position x="1" y="-1"/></Point>
          <Point id="7" name="B"><position x="-2" y="-1"/></Point>
          <Point id="8" name="C"><position x="1.3" y="2.2"/></Point>
          <Angle id="9" name="a"><parents>7;6;8</parents><position x1="-2" y1="-1" x2="1" y2="-1" x3="1.3" y3="2.2"/><line radius="1.1" reversed="false"/></Angle>
          <ObjectName id="10" name="Name1"><parents>9</parents><position x="0.7" y="-0.35" width="5.25" height="1.75"/><text><![CDATA[<font face="Symbol">a</font>]]></text></ObjectName>
          <Angle id="11" name="b"><parents>8;7;6</parents><position x1="1.3" y1="2.2" x2="-2" y2="-1" x3="1" y3="-1"/><line radius="0.7" reversed="false"/></Angle>
          <ObjectName id="12" name="Name2"><parents>11</parents><position x="-1.1" y="-0.3" width="5.25" height="1.75"/><text><![CDATA[<font face="Symbol">b</font>]]></text></ObjectName>
          <Angle id="13" name="c"><parents>6;8;7</parents><position x1="1" y1="-1" x2="1.3" y2="2.2" x3="-2" y3="-1"/><line radius="0.9" reversed="false"/></Angle>
          <ObjectName id="14" name="Name3"><parents>13</parents><position x="0.9" y="1.3" width="5.25" height="1.75"/><text><![CDATA[<font face="Symbol">c</font>]]></text></ObjectName>
          <Point id="15" name="D"><position x="0.2" y="1.4"/></Point>
          <Point id="16" name="E"><position x="1.4" y="-2.6"/></Point>
          <Point id="17" name="F"><position x="2.1" y="0.5"/></Point>
          <Angle id="18" name="d"><parents>15;16;17</parents><position x1="0.2" y1="1.4" x2="1.4" y2="-2.6" x3="2.1" y3="0.5"/><line radius="1" reversed="false"/></Angle>
          <ObjectName id="19" name="Name4"><parents>18</parents><position x="-3.75" y="2.19" width="5.25" height="1.75"/><text><![CDATA[<font face="Symbol">d</font>]]></text></ObjectName>)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto first = Load(Document(c.objects));
    EXPECT_TRUE(boxes.empty()) << (boxes.empty() ? std::string() : boxes.front());
    // The case with the labels has no object named P, so this check applies to the circle alone.
    // It compares with the numbers of the file, which the rounds below cannot do: they would also
    // pass if the first load had moved the point.
    if (TRezObj* p = first->FindByName("P")) {
      EXPECT_EQ(p->X, 1.7);
      EXPECT_EQ(p->Y, 1.85);
    }
    std::string written = Write(*first);
    for (int round = 1; round <= 3; ++round) {
      auto next = Load(written);
      const std::string again = Write(*next);
      EXPECT_EQ(again, written) << "round " << round;
      // Each round starts from the text just written, so a small shift that adds up from load to
      // load shows in the round where it happens.
      written = again;
    }
  }
}

}  // namespace
