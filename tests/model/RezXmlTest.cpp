/*
 * Builds constructions from small XML documents and compares what they hold, and what they write
 * back, with the input. Loading has two steps: CreateFromDocument reads the sections, makes the
 * objects and links them by id, and UpdateAfterLoad then puts parents before children, drops what
 * cannot be used and ends the loading state. Errors are treated by their place: a bad section
 * fails the whole read with EConvertError, while an element that cannot be read leaves a
 * placeholder under its id. Messages to the user are collected in boxes, where the tests look for
 * the warning about lost objects.
 */
#include <gtest/gtest.h>

#include <new>
#include <stdexcept>

#include "base/Errors.h"
#include "base/GlobVars.h"
#include "model/RezObj.h"
#include "model/RezUnknown.h"
#include "platform/XmlDom.h"
#include "support/TestKinds.h"

namespace {

// The window is 20 by 15 units and the screen 800 by 600 pixels, the same 4:3 shape, so both axes
// scale by 40. The two objects are of kinds that the reader replaces by placeholders, the second
// with the first as its parent.
const char* kDocument = R"(<?xml version="1.0" encoding="UTF-8"?>
<pq:drawing>
  <header>
    <created prog_name="" prog_version="3.0.1.2" date="2020-01-02T03:04:05"/>
    <environment>
      <validation condition="x(P)&gt;0" hint="H" vartypes="@1=Punkt"/>
      <commands>1,2,3</commands>
      <links forward="next.html" back="prev.html"/>
    </environment>
  </header>
  <windowdata>
    <log_window xmin="-10" xmax="10" ymin="-7.5" ymax="7.5"/>
    <scr_window width="800" height="600"/>
    <back_col>$00000000</back_col>
    <startfont fontname="Times New Roman" fontsize="12" attr_bold="TRUE" attr_italic="true"/>
    <options AreaDecimals="4" LengthUnit=" m " DefLocLineStatus="7" SignedAngles="false"/>
  </windowdata>
  <objlist>
    <RayWDD id="7" name="r"/>
    <Nonsense id="8" name="n"><parents>7</parents></Nonsense>
  </objlist>
</pq:drawing>)";

class RezXmlTest : public ModelTest {
 protected:
  // Parses into the fixture's doc, which the next call uses again, so a test should not hold on to
  // nodes across two calls. A failed parse is only reported; the test goes on into the reader.
  std::unique_ptr<TRezObjListe> Read(const std::string& xml) {
    EXPECT_TRUE(doc.Parse(xml).ok);
    return TRezObjListe::CreateFromDocument(doc.DocumentElement(), nullptr, c.list);
  }
  plat::XmlDocument doc;
  TestConstruction c;
};

TEST_F(RezXmlTest, SectionsAreReadAndWrittenBack) {
  c.list.SetScreenRect({0, 0, 800, 600});  // the drawing area is the control's, as the file had it
  auto list = Read(kDocument);
  EXPECT_EQ(list->ProgName, "Vestra Planoxa");  // a version without a name names us
  EXPECT_EQ(list->ProgVersion, "3.0.1.2");
  EXPECT_EQ(list->Condition, "x(P)>0");
  EXPECT_EQ(list->Commands, "1,2,3");
  EXPECT_EQ(list->LinkBack, "prev.html");
  EXPECT_EQ(list->BackColor, 0u);
  EXPECT_EQ(list->StartFont.name, "Times New Roman");
  EXPECT_EQ(list->StartFont.style, plat::kFontBold | plat::kFontItalic);
  EXPECT_EQ(list->AreaDecimals, 4);
  // The blanks around the unit belong to the value and may not be trimmed.
  EXPECT_EQ(list->LengthUnit, " m ");
  EXPECT_FALSE(list->SignedAngles);
  EXPECT_EQ(list->DefLocLineStatus(), 7);  // read back from what the writer writes
  // 800 pixels over 20 units give 40. The y scale is negative because pixels count downwards; the
  // origin then lies at 10 * 40 = 400 and 7.5 * 40 = 300.
  EXPECT_DOUBLE_EQ(list->View().ScaleX(), 40);
  EXPECT_DOUBLE_EQ(list->View().ScaleY(), -40);
  EXPECT_EQ(list->View().OriginPixel(), (plat::Point{400, 300}));
  EXPECT_DOUBLE_EQ(list->View().WorldXMin(), -10);
  // Reading alone does not end the loading state; UpdateAfterLoad does.
  EXPECT_TRUE(list->IsLoading());

  plat::XmlDocument out;
  plat::XmlNode root = out.CreateDocumentElement("pq:drawing");
  root.AppendChild(list->WriteHeader(out));
  root.AppendChild(list->WriteWindowData(out, nullptr));
  std::string text = out.WriteUtf8();
  for (const char* piece : {"<back_col>$00000000</back_col>", "attr_italic=\"true\"", "AreaDecimals=\"4\"",
                            "LengthUnit=\" m \"", "SignedAngles=\"false\"", "DefLocLineStatus=\"7\"",
                            "<links forward=\"next.html\" back=\"prev.html\"></links>",
                            "xmin=\"-10\" xmax=\"10\" ymin=\"-7.5\" ymax=\"7.5\"", "width=\"800\" height=\"600\""})
    EXPECT_NE(text.find(piece), std::string::npos) << piece << "\n" << text;
}

TEST_F(RezXmlTest, DefaultOptionsWriteOnlyTheLocusStatus) {
  c.list.AreaDecimals = 5;  // left over from an earlier file: must not stick
  auto list = Read(R"(<d><header><created prog_name="x"/></header><windowdata>
      <log_window xmin="0" xmax="8" ymin="0" ymax="6"/><scr_window width="400" height="300"/></windowdata></d>)");
  // The 2 is the process default: the new list starts from the defaults and not from the 5 in
  // c.list.
  EXPECT_EQ(list->AreaDecimals, 2);
  plat::XmlDocument out;
  plat::XmlNode wd = list->WriteWindowData(out, nullptr);
  out.CreateDocumentElement("r").AppendChild(wd);
  plat::XmlNode options = wd.FirstChildElement("options");
  ASSERT_TRUE(options);
  // Options equal to their defaults are left out; the locus status is written all the same, so
  // exactly one attribute remains.
  ASSERT_EQ(options.Attributes().size(), 1u);
  EXPECT_EQ(options.Attributes()[0].first, "DefLocLineStatus");
  EXPECT_FALSE(wd.FirstChildElement("back_col"));
}

TEST_F(RezXmlTest, WindowDataResetsTheDisplayOptionsButKeepsTheAreaDecimals) {
  // Length, angle, sign and status fall back to 3, 0, true and 3 when the options are silent,
  // while the area stays at the 5 set below unless the file gives one. The last row gives the
  // status under its other name, LocLineStatus, and the 9 is taken although a style stands beside
  // it.
  const struct {
    const char* options;
    std::int32_t length, angle, area;
    bool signedAngles;
    std::int32_t status;
  } cases[] = {
      {"", 3, 0, 5, true, 3},
      {"<options AreaDecimals=\"1\"/>", 3, 0, 1, true, 3},
      {"<options LengthDecimals=\"4\" AngleDecimals=\"1\" SignedAngles=\"false\"/>", 4, 1, 5, false, 3},
      {"<options LocLineStyle=\"1\" LocLineStatus=\"9\"/>", 3, 0, 5, true, 9},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.options);
    // Values a file read before left in this construction.
    c.list.LengthDecimals = 5;
    c.list.AngleDecimals = 2;
    c.list.AreaDecimals = 5;
    c.list.SignedAngles = false;
    c.list.SetDefLocLineStatus(7);
    plat::XmlDocument d;
    ASSERT_TRUE(d.Parse(std::string("<windowdata><log_window xmin=\"0\" xmax=\"8\" ymin=\"0\" ymax=\"6\"/>"
                                    "<scr_window width=\"400\" height=\"300\"/>") +
                        k.options + "</windowdata>")
                    .ok);
    c.list.ReadWindowData(d.DocumentElement(), nullptr);
    EXPECT_EQ(c.list.LengthDecimals, k.length);
    EXPECT_EQ(c.list.AngleDecimals, k.angle);
    EXPECT_EQ(c.list.AreaDecimals, k.area);
    EXPECT_EQ(c.list.SignedAngles, k.signedAngles);
    EXPECT_EQ(c.list.DefLocLineStatus(), k.status);
  }
  // The process defaults are not touched by reading.
  EXPECT_EQ(DefaultLengthDecimals, 3);
  EXPECT_EQ(DefaultAreaDecimals, 2);
  EXPECT_TRUE(DefaultSignedAngles);
}

TEST_F(RezXmlTest, NewConstructionTakesTheLocusStatusOfTheOptions) {
  // In these rows the flag adds 1 and the high flag 0x8000; styles 0 and 1 give 2, styles 2 and 7
  // give 0. So style 1 with both flags is 2 + 1 + 0x8000 = 0x8003.
  const struct {
    std::int32_t style;
    bool flag, high;
    std::int32_t status;
  } cases[] = {
      {1, true, false, 3}, {2, true, false, 1}, {0, false, false, 2}, {7, false, true, 0x8000}, {1, true, true, 0x8003},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.status);
    DefaultLocLineStyle = k.style;
    DefaultLocLineFlag = k.flag;
    DefaultLocLineHighFlag = k.high;
    TRezObjListe fresh(plat::WindowHandle(), {0, 0, 400, 300}, nullptr);
    EXPECT_EQ(fresh.DefLocLineStatus(), k.status);
    // And a file written from it says so.
    plat::XmlDocument out;
    plat::XmlNode wd = fresh.WriteWindowData(out, nullptr);
    out.CreateDocumentElement("r").AppendChild(wd);
    plat::XmlNode options = wd.FirstChildElement("options");
    // Style 7 picks out the row with status 0x8000, the one for which no options element is
    // written.
    if (k.style == 7) {
      EXPECT_FALSE(options);
    } else {
      ASSERT_TRUE(options);
      EXPECT_EQ(options.AttributeOr("DefLocLineStatus"), std::to_string(k.status));
    }
  }
}

// A window written from a view that reading did not leave as it was (another drawing area, a
// zoom, a pan) reads back to that very view: scale and origin pixel to the last bit. Otherwise
// what is placed by pixels (text boxes, the samples of curves) moves in its last digits with
// every save.
TEST_F(RezXmlTest, AWrittenWindowReadsBackToTheSameView) {
  const struct {
    // The text runs from inside log_window into scr_window; the frame added below supplies the
    // start of the first element and the end of the second.
    const char* window;
    // The drawing area of the control. In four of the six rows it differs from the size in the
    // file, so the view has to be fitted while reading.
    plat::Rect screen;
    double zoom;
    int panX, panY;
  } cases[] = {
      {"xmin=\"-9\" xmax=\"10\" ymin=\"-7.5\" ymax=\"7.5\"/><scr_window width=\"800\" height=\"600\"", {0, 0, 400, 300}, 1, 0, 0},
      {"xmin=\"-10\" xmax=\"10\" ymin=\"-7.5\" ymax=\"7.5\"/><scr_window width=\"800\" height=\"600\"", {0, 0, 400, 300}, 1, 0, 0},
      {"xmin=\"-3.3\" xmax=\"7.1\" ymin=\"-2.9\" ymax=\"4.3\"/><scr_window width=\"640\" height=\"480\"", {0, 0, 333, 217}, 1, 0, 0},
      {"xmin=\"-0.07\" xmax=\"0.0123\" ymin=\"-1e-3\" ymax=\"0.031\"/><scr_window width=\"777\" height=\"555\"", {0, 0, 777, 555}, 2.5, 0, 0},
      {"xmin=\"-9\" xmax=\"10\" ymin=\"-7.5\" ymax=\"7.5\"/><scr_window width=\"800\" height=\"600\"", {0, 0, 800, 600}, 1, 7, -3},
      {"xmin=\"123.4\" xmax=\"5678.9\" ymin=\"-321\" ymax=\"4321.5\"/><scr_window width=\"801\" height=\"599\"", {0, 0, 1024, 768}, 0.3, 11, 5},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.window);
    plat::XmlDocument in;
    ASSERT_TRUE(in.Parse(std::string("<windowdata><log_window ") + k.window + "/></windowdata>").ok);
    TRezObjListe first(plat::WindowHandle(), k.screen, nullptr);
    first.ReadWindowData(in.DocumentElement(), nullptr);
    // The zoom comes before the pan, so the pixels of the pan are counted in the zoomed view; only
    // the last row does both.
    if (k.zoom != 1) first.Zoom(k.zoom);
    if (k.panX != 0 || k.panY != 0) first.PanBy(k.panX, k.panY);

    plat::XmlDocument out;
    plat::XmlNode wd = first.WriteWindowData(out, nullptr);
    out.CreateDocumentElement("r").AppendChild(wd);
    // The second list needs the same drawing area, or its view would be fitted anew and could not
    // match.
    TRezObjListe second(plat::WindowHandle(), k.screen, nullptr);
    second.ReadWindowData(wd, nullptr);
    // Compared without a tolerance: the written numbers must carry enough digits to give the very
    // same doubles again.
    EXPECT_EQ(second.View().ScaleX(), first.View().ScaleX());
    EXPECT_EQ(second.View().ScaleY(), first.View().ScaleY());
    EXPECT_EQ(second.View().OriginPixel(), first.View().OriginPixel());
    EXPECT_EQ(second.View().WorldXMax(), first.View().WorldXMax());
    EXPECT_EQ(second.View().WorldYMin(), first.View().WorldYMin());
  }
}

TEST_F(RezXmlTest, BrokenSectionsFailTheRead) {
  // In order: empty window data, a header without created, a window of no width, one with its ends
  // swapped, a screen of width 0, a bound that is no number, one too large for a double, and a
  // missing screen element.
  const char* bad[] = {
      "<d><windowdata/></d>",
      "<d><header/><windowdata><log_window xmin=\"0\" xmax=\"1\" ymin=\"0\" ymax=\"1\"/>"
      "<scr_window width=\"9\" height=\"9\"/></windowdata></d>",
      "<d><header><created/></header><windowdata><log_window xmin=\"0\" xmax=\"0\" ymin=\"0\" ymax=\"1\"/>"
      "<scr_window width=\"9\" height=\"9\"/></windowdata></d>",
      "<d><header><created/></header><windowdata><log_window xmin=\"1\" xmax=\"0\" ymin=\"0\" ymax=\"1\"/>"
      "<scr_window width=\"9\" height=\"9\"/></windowdata></d>",
      "<d><header><created/></header><windowdata><log_window xmin=\"0\" xmax=\"1\" ymin=\"0\" ymax=\"1\"/>"
      "<scr_window width=\"0\" height=\"9\"/></windowdata></d>",
      "<d><header><created/></header><windowdata><log_window xmin=\"a\" xmax=\"1\" ymin=\"0\" ymax=\"1\"/>"
      "<scr_window width=\"9\" height=\"9\"/></windowdata></d>",
      "<d><header><created/></header><windowdata><log_window xmin=\"0\" xmax=\"1e999\" ymin=\"0\" ymax=\"1\"/>"
      "<scr_window width=\"9\" height=\"9\"/></windowdata></d>",
      "<d><header><created/></header><windowdata><log_window xmin=\"0\" xmax=\"1\" ymin=\"0\" ymax=\"1\"/>"
      "</windowdata></d>",
  };
  for (const char* xml : bad) {
    plat::XmlDocument d;
    ASSERT_TRUE(d.Parse(xml).ok) << xml;
    EXPECT_THROW(TRezObjListe::CreateFromDocument(d.DocumentElement(), nullptr, c.list), EConvertError) << xml;
  }
}

TEST_F(RezXmlTest, UnreadableElementsBecomePlaceholdersAndGoAfterLoading) {
  auto list = Read(kDocument);
  ASSERT_EQ(list->Count(), 2);
  EXPECT_TRUE(list->Get(0)->IsClass(TGUnknown::StaticClass()));
  EXPECT_EQ(list->Get(0)->Id, 7);
  EXPECT_EQ(list->Get(1)->Parents[0], list->Get(0));  // ids stayed aligned
  EXPECT_EQ(list->IdCounter, 9);
  EXPECT_EQ(list->RemoveUnknownObjects(), 2);
  EXPECT_EQ(list->Count(), 0);
}

TEST_F(RezXmlTest, DuplicateIdsResolveToTheLaterObject) {
  auto list = Read(R"(<d><header><created/></header><windowdata>
      <log_window xmin="0" xmax="8" ymin="0" ymax="6"/><scr_window width="400" height="300"/></windowdata>
      <objlist><Point id="3" name="A"><position x="1" y="1"/></Point><Point id="3" name="B"><position x="2" y="2"/></Point>
      <Point id="4" name="C"><parents>3</parents><position x="0" y="0"/></Point></objlist></d>)");
  ASSERT_EQ(list->Count(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(list->Get(i)->IsClass(TGUnknown::StaticClass())) << i;
  EXPECT_EQ(list->Get(1)->Id, 3);
  // C asks for 3, which both A and B bear in the file; the later one wins, and A is left without
  // children.
  EXPECT_EQ(list->Get(2)->Parents[0], list->Get(1));
  EXPECT_TRUE(list->Get(1)->Children.Contains(list->Get(2)));
  EXPECT_TRUE(list->Get(0)->Children.IsEmpty());
  EXPECT_EQ(list->RemoveUnknownObjects(), 0);  // nothing to remove, nothing to report
  // The earlier twin takes a fresh id, so that a save reads back the same.
  EXPECT_EQ(list->Get(0)->Id, 5);
  EXPECT_EQ(list->IdCounter, 6);
}

TEST_F(RezXmlTest, FriendsBecomeMutualInTheOrderOfTheFile) {
  // Each point names friends before and behind it, one of them twice; a friend that is
  // no point and an id that names nothing go.
  auto list = Read(R"(<d><header><created/></header><windowdata>
      <log_window xmin="0" xmax="8" ymin="0" ymax="6"/><scr_window width="400" height="300"/></windowdata>
      <objlist><Point id="6" name="A"><position x="1" y="1"/><friends>8;9;99</friends></Point>
      <Point id="7" name="B"><position x="2" y="1"/><friends>6</friends></Point>
      <Point id="8" name="C"><position x="3" y="1"/><friends>7;6;7</friends></Point>
      <Line id="9" name="g"><parents>6;7</parents></Line></objlist></d>)");
  ASSERT_EQ(list->Count(), 4);
  // Joins the names of the friends in their order; a question mark would show an entry without its
  // object. Index 3 is a line, so the cast to TGPoint holds only for 0 to 2.
  auto friends = [&](int i) {
    std::string names;
    for (const auto& e : static_cast<TGPoint*>(list->Get(i))->Friends) names += e.Obj ? e.Obj->Name : "?";
    return names;
  };
  // Own entries come first, then the points that name this one. A names C, while 9 is a line and
  // 99 nothing; B names A, which gives CB. C names 7, 6, 7 and keeps BA, as the second 7 and the
  // link from A add nothing.
  EXPECT_EQ(friends(0), "CB");
  EXPECT_EQ(friends(1), "AC");
  EXPECT_EQ(friends(2), "BA");
  EXPECT_EQ(list->Get(3)->Parents.Count(), 2);
  EXPECT_TRUE(list->Get(0)->Children.Contains(list->Get(3)));
  EXPECT_TRUE(list->Get(1)->Children.Contains(list->Get(3)));
}

TEST_F(RezXmlTest, AfterLoadPutsParentsFirstAndKeepsAnOrderedFile) {
  const std::string head = R"(<d><header><created/></header><windowdata>
      <log_window xmin="0" xmax="8" ymin="0" ymax="6"/><scr_window width="400" height="300"/></windowdata><objlist>)";
  struct Case {
    const char* objects;
    std::vector<std::string> order;  // the names after loading
  };
  // In the first case the file has E, C, B, D. C needs B, so only B moves, while E stays in front
  // although nothing depends on it.
  const Case cases[] = {
      // A parent that stands behind its child moves to just before it.
      {R"(<Point id="7" name="E"><position x="0" y="0"/></Point>
          <Point id="4" name="C"><parents>3</parents><position x="0" y="0"/></Point>
          <Point id="3" name="B"><position x="2" y="2"/></Point>
          <Point id="6" name="D"><parents>4</parents><position x="0" y="0"/></Point>)",
       {"E", "B", "C", "D"}},
      // A file in that order already stays as it is, also with objects of no parents last.
      {R"(<Point id="3" name="B"><position x="2" y="2"/></Point>
          <Point id="4" name="C"><parents>3</parents><position x="0" y="0"/></Point>
          <Point id="6" name="D"><parents>4</parents><position x="0" y="0"/></Point>
          <Point id="7" name="E"><position x="0" y="0"/></Point>)",
       {"B", "C", "D", "E"}},
  };
  for (const Case& k : cases) {
    auto list = Read(head + k.objects + "</objlist></d>");
    list->UpdateAfterLoad(true);
    std::vector<std::string> names;
    for (int i = 0; i < list->Count(); ++i) names.push_back(list->Get(i)->Name);
    EXPECT_EQ(names, k.order) << k.objects;
    // IndexOf must agree with the new order after a move, not with the order of the file.
    for (int i = 0; i < list->Count(); ++i) EXPECT_EQ(list->IndexOf(list->Get(i)), i);
    EXPECT_TRUE(boxes.empty());
  }
}

TEST_F(RezXmlTest, AfterLoadRemovesCyclesWithAWarning) {
  auto list = Read(R"(<d><header><created/></header><windowdata>
      <log_window xmin="0" xmax="8" ymin="0" ymax="6"/><scr_window width="400" height="300"/></windowdata>
      <objlist/></d>)");
  // Objects that never come from this reader as kinds of their own: test kinds.
  auto add = [&](std::vector<TRezObj*> parents) {
    TOwned<TTestObj> o(new TTestObj(list.get()));
    o->Id = list->NewId();
    for (TRezObj* p : parents) o->AddParent(p);
    return static_cast<TTestObj*>(list->Append(std::move(o)));
  };
  TTestObj* a = add({});
  TTestObj* b = add({a});
  TTestObj* sound = add({});
  // Closes the circle, a on b and b on a; AddParent itself does not refuse it.
  a->AddParent(b);
  list->UpdateAfterLoad(true);
  // Neither object of the circle can stand behind its parent, so both go and 1 of 3 is left. From
  // here on a and b must not be used.
  EXPECT_EQ(list->Count(), 1);
  EXPECT_EQ(list->Get(0), sound);
  EXPECT_FALSE(list->IsLoading());
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("nur 1 von 3 Objekten"), std::string::npos) << boxes[0];
}

// Wraps one or more object elements in a document whose other sections are complete.
// objlistAttributes is put directly behind the tag name, so it has to begin with a blank.
std::string OneObject(const std::string& object, const std::string& objlistAttributes = "") {
  return R"(<d><header><created/></header><windowdata>
      <log_window xmin="0" xmax="8" ymin="0" ymax="6"/><scr_window width="400" height="300"/></windowdata>
      <objlist)" + objlistAttributes + ">" + object + "</objlist></d>";
}

TEST_F(RezXmlTest, OnlyWhatAFileCanGetWrongMakesAPlaceholder) {
  // Takes the failing kind out of the registry again at the end of the test; declared first, it
  // goes last, after the lists with objects of that kind.
  TRezClassRegistryScope scope;
  RegisterRezClass(TFailingKind::Class());
  // The two failures that bad input can cause; each gives a placeholder that keeps the id 6.
  for (const char* input : {"convert", "stream"}) {
    SCOPED_TRACE(input);
    auto list = Read(OneObject(std::string(R"(<Inversion id="6" fail=")") + input + "\"/>"));
    ASSERT_EQ(list->Count(), 1);
    EXPECT_TRUE(list->Get(0)->IsClass(TGUnknown::StaticClass()));
    EXPECT_EQ(list->Get(0)->Id, 6);
  }
  // Without the fail attribute the same element makes its real kind, so the placeholders above
  // come from the failure and not from the name of the element.
  auto fine = Read(OneObject(R"(<Inversion id="6"/>)"));
  ASSERT_EQ(fine->Count(), 1);
  EXPECT_TRUE(fine->Get(0)->IsClass(TFailingKind::Class()));
  // A failure of the program is no unknown object: it ends the reading.
  plat::XmlDocument memory, logic;
  ASSERT_TRUE(memory.Parse(OneObject(R"(<Inversion id="6" fail="memory"/>)")).ok);
  ASSERT_TRUE(logic.Parse(OneObject(R"(<Inversion id="6" fail="logic"/>)")).ok);
  // Turned into placeholders, these two would pass off exhausted memory or a program fault as an
  // element of an unknown kind.
  EXPECT_THROW(TRezObjListe::CreateFromDocument(memory.DocumentElement(), nullptr, c.list), std::bad_alloc);
  EXPECT_THROW(TRezObjListe::CreateFromDocument(logic.DocumentElement(), nullptr, c.list), std::logic_error);
}

TEST_F(RezXmlTest, TheAfterLoadPassRemovesOnlyObjectsWhoseDataFail) {
  TRezClassRegistryScope scope;
  RegisterRezClass(TFailingKind::Class());
  // With fail_after the element is read and fails only in the pass after loading. Object 6 fails,
  // 7 hangs on it and goes too, 8 depends on neither and stays.
  auto list = Read(OneObject(R"(<Inversion id="6" fail_after="convert"/><Inversion id="7"><parents>6</parents></Inversion>
      <Inversion id="8"/>)"));
  ASSERT_EQ(list->Count(), 3);
  list->UpdateAfterLoad(true);
  ASSERT_EQ(list->Count(), 1);
  EXPECT_EQ(list->Get(0)->Id, 8);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_NE(boxes[0].find("nur 1 von 3 Objekten"), std::string::npos) << boxes[0];

  for (const char* failure : {"memory", "logic"}) {
    SCOPED_TRACE(failure);
    auto failing = Read(OneObject(std::string(R"(<Inversion id="6" fail_after=")") + failure + "\"/>"));
    if (std::string(failure) == "memory")
      EXPECT_THROW(failing->UpdateAfterLoad(true), std::bad_alloc);
    else
      EXPECT_THROW(failing->UpdateAfterLoad(true), std::logic_error);
  }
}

TEST_F(RezXmlTest, TheAnimationSourceMustBeAParentObject) {
  const std::string slider =
      R"(<Number id="6" name="a"><position x="0" y="0"/><value min="0" actual="1" max="2"/></Number>)";
  auto list = Read(OneObject(slider, R"( ani_source="6")"));
  ASSERT_NE(list->Animation().Source(), nullptr);
  EXPECT_EQ(list->Animation().Source()->Id, 6);
  EXPECT_EQ(list->Animation().Source()->AniStep, DefaultAniStep);  // a source without a step gets the default
  // An id that names nothing leaves the construction without a source.
  EXPECT_EQ(Read(OneObject(slider, R"( ani_source="9")"))->Animation().Source(), nullptr);
  // A placeholder, an element of a newer kind, animates nothing; the file still loads.
  plat::XmlDocument newer;
  // Id 7 does exist in the list, as a placeholder, so finding the object is not enough to make it
  // the source.
  ASSERT_TRUE(newer.Parse(OneObject(slider + R"(<Nonsense id="7"/>)", R"( ani_source="7")")).ok);
  auto read = TRezObjListe::CreateFromDocument(newer.DocumentElement(), nullptr, c.list);
  EXPECT_EQ(read->Animation().Source(), nullptr);
  EXPECT_EQ(read->RemoveUnknownObjects(), 1);
  // A malformed id makes the file unreadable.
  plat::XmlDocument bad;
  ASSERT_TRUE(bad.Parse(OneObject(slider, R"( ani_source="six")")).ok);
  // Unlike an id that is a number but finds nothing, six cannot be read as a number and ends the
  // read.
  EXPECT_THROW(TRezObjListe::CreateFromDocument(bad.DocumentElement(), nullptr, c.list), EConvertError);
}

}  // namespace
