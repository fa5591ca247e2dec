// Name labels and text boxes: placing, drawing, dragging, pages and links, reading and
// writing.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "base/GlobVars.h"
#include "base/Utility.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/XmlAttr.h"
#include "objects/RezSegments.h"
#include "objects/RezText.h"
#include "platform/XmlDom.h"
#include "support/TempDir.h"
#include "support/TestKinds.h"

namespace {

class TextObjTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    // The five objects of a hidden coordinate system come first, as in every construction.
    c.list.CreateCoordSystem(200, 150, false, 1, {0, 0, 400, 300});
  }

  TGPoint* Point(const char* name, double x, double y) {
    TOwned<TGPoint> p = TGPoint::CreateAtWorld(&c.list, x, y, true);
    auto* point = static_cast<TGPoint*>(c.list.AddObject(std::move(p)));
    point->SetName(name);
    return point;
  }
  TGName* Label(TRezObj& obj, double dx, double dy) {
    return static_cast<TGName*>(c.list.AddObject(TGName::Create(&c.list, dx, dy, obj)));
  }
  // A box of the given layout size (as its editor gives it); 0 x 0 is sized to the text.
  TGComment* Box(plat::Point pixel, const std::string& text, int colorIndex = 0, int width = 0, int height = 0) {
    auto* box = static_cast<TGComment*>(c.list.AddObject(TGComment::Create(&c.list, pixel, colorIndex)));
    box->LayoutWidth = width;
    box->LayoutHeight = height;
    box->SetText(text);
    box->Recompute();
    return box;
  }
  void Redraw(const char* png) {
    c.screen.Fill(plat::kWhite);
    c.list.RedrawAll();
    c.screen.SavePng(plat_test::TestOutputPath(png));
  }
  // Pixels of the screen inside the rectangle that are not white.
  int Inked(const plat::Rect& r) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += c.screen.Pixel(x, y) != plat::kWhite;
    return n;
  }
  int Count(const plat::Rect& r, plat::Color col) {
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
      for (int x = r.left; x < r.right; ++x) n += c.screen.Pixel(x, y) == col;
    return n;
  }
  void Drag(TRezObj* obj, plat::Point from, plat::Point to) {
    c.list.TrackMouse(from);
    c.list.StartDrag(obj);
    c.list.DragTo(to.x, to.y, false);
    c.list.EndDrag(true);
  }

  TestConstruction c;
};

TEST_F(TextObjTest, RenamingAPointGivesItALabelBesideIt) {
  TGPoint* p = Point("P", 1, 1);
  TRezObj* label = p->GetNameLabel();
  ASSERT_NE(label, nullptr);
  EXPECT_TRUE(label->IsClass(TGName::StaticClass()));
  EXPECT_TRUE(p->Flags & gfHasLabel);
  EXPECT_EQ(static_cast<TGName*>(label)->GetText(), "P");
  EXPECT_DOUBLE_EQ(label->X, 1.15);
  EXPECT_DOUBLE_EQ(label->Y, 1);
  EXPECT_EQ(p->Children.Get(0), label);  // a label stands before the other children
  // Deleting the label clears the object's mark.
  c.list.FreeObject(label);
  EXPECT_FALSE(p->Flags & gfHasLabel);
}

TEST_F(TextObjTest, ALabelIsDrawnAtItsPlaceInItsObjectsColour) {
  TGPoint* p = Point("Q", -2, -1);
  p->SetColor(ColorPalette[3]);  // blue
  c.list.FreeObject(p->GetNameLabel());
  TGName* label = Label(*p, 1, 1);  // one unit right and up: 40 pixels each
  EXPECT_EQ(label->Color, ColorPalette[3]);
  Redraw("textobj-label.png");
  const plat::Point at = c.list.WorldToScreen(-1, 0);
  EXPECT_EQ(label->ScreenX, at.x);
  EXPECT_EQ(label->ScreenY, at.y);
  EXPECT_EQ(label->BoxRect.left, at.x);
  EXPECT_GT(label->BoxRect.Width(), 5);
  // The glyph is drawn in the label's box in the object's colour, and nothing beside it.
  EXPECT_GT(Count(label->BoxRect, ColorPalette[3]), 5);
  EXPECT_EQ(Inked({at.x - 15, at.y - 15, at.x - 2, at.y + 15}), 0);
  EXPECT_EQ(Inked({label->BoxRect.right + 2, at.y - 10, at.x + 60, at.y + 20}), 0);

  LabelsInObjectColor = false;
  TGPoint* r = Point("R", 2, 2);
  EXPECT_EQ(r->GetNameLabel()->Color, plat::kBlack);
}

TEST_F(TextObjTest, ALabelKeepsItsOffsetWhenItsObjectMovesAndCanBeDraggedItself) {
  TGPoint* p = Point("A", 0, 0);
  auto* label = static_cast<TGName*>(p->GetNameLabel());
  Redraw("textobj-drag-before.png");
  const plat::Point from = c.list.WorldToScreen(0, 0);
  Drag(p, from, {from.x + 80, from.y - 40});
  EXPECT_DOUBLE_EQ(p->X, 2);
  EXPECT_DOUBLE_EQ(p->Y, 1);
  EXPECT_DOUBLE_EQ(label->X, 2.15);
  EXPECT_DOUBLE_EQ(label->Y, 1);
  EXPECT_EQ(label->ScreenX, c.list.WorldToScreen(2.15, 1).x);

  // The label dragged by 20 and 40 pixels takes a new offset from its object.
  const plat::Point grab{label->ScreenX + 3, label->ScreenY + 3};
  label->StartTextDrag(grab.x, grab.y);
  c.list.StartDrag(label);
  c.list.DragTo(grab.x + 20, grab.y + 40, false);
  c.list.EndDrag(true);
  label->EndTextDrag();
  EXPECT_FALSE(label->IsTextDragging());
  double dx = 0, dy = 0;
  label->GetAttachOffsets(dx, dy);
  EXPECT_NEAR(dx, 0.15 + 0.5, 0.03);
  EXPECT_NEAR(dy, -1.0, 0.03);
  // The object moves on, the label keeps the new offset.
  const plat::Point at = c.list.WorldToScreen(p->X, p->Y);
  Drag(p, at, {at.x - 40, at.y});
  EXPECT_NEAR(label->X - p->X, dx, 1e-9);
  EXPECT_NEAR(label->Y - p->Y, dy, 1e-9);
  Redraw("textobj-drag-after.png");
  EXPECT_GT(Inked(label->BoxRect), 3);
}

TEST_F(TextObjTest, ALabelOfAnUndefinedObjectIsNeitherValidNorDrawn) {
  TTestObj* obj = c.Add();
  TGName* label = Label(*obj, 0.5, 0);
  label->SetText("undef");
  label->ClearRendering();
  label->Recompute();
  EXPECT_TRUE(label->IsShown());
  obj->failRecompute = true;
  obj->Recompute();
  label->Recompute();
  EXPECT_FALSE(label->IsValid());
  EXPECT_FALSE(label->IsShown());
  Redraw("textobj-undefined.png");
  EXPECT_EQ(Inked({0, 0, 400, 300}), 0);
  // A colour given meanwhile is kept and shown once the object is defined again.
  label->SetColor(ColorPalette[2]);
  EXPECT_EQ(label->Color, ColorPalette[2]);
  obj->failRecompute = false;
  obj->Recompute();
  label->Recompute();
  EXPECT_TRUE(label->IsShown());
  Redraw("textobj-defined-again.png");
  EXPECT_GT(Count(label->BoxRect, ColorPalette[2]), 3);
  Redraw("textobj-defined.png");
  EXPECT_GT(Inked(label->BoxRect), 5);
}

TEST_F(TextObjTest, ATextBoxIsDrawnWhereItWasPlacedAndFollowsTheMouse) {
  TGComment* box = Box({50, 40}, "Hallo <b>Welt</b>", 2);
  EXPECT_EQ(box->Color, ColorPalette[2]);
  EXPECT_EQ(box->PageCount, 0);
  Redraw("textobj-box.png");
  EXPECT_EQ(box->BoxRect.left, 50);
  EXPECT_EQ(box->BoxRect.top, 40);
  EXPECT_GT(Count(box->BoxRect, ColorPalette[2]), 20);
  EXPECT_EQ(Inked({0, 0, 400, 39}), 0);
  EXPECT_EQ(Inked({0, 0, 49, 300}), 0);
  EXPECT_EQ(Inked({box->BoxRect.right, 0, 400, 300}), 0);
  EXPECT_EQ(box->GetCursor({55, 45}), HandCursor);
  EXPECT_EQ(box->GetCursor({45, 45}), -2);
  EXPECT_EQ(box->DistanceTo(c.list.Drag().MouseX(), c.list.Drag().MouseY()), 1e300);

  box->StartTextDrag(55, 45);
  c.list.StartDrag(box);
  c.list.DragTo(155, 95, false);
  c.list.EndDrag(true);
  box->EndTextDrag();
  EXPECT_EQ(box->ScreenX, 150);
  EXPECT_EQ(box->ScreenY, 90);
  double x = 0, y = 0;
  c.list.ScreenToWorld(150, 90, x, y);
  EXPECT_DOUBLE_EQ(box->X, x);
  EXPECT_DOUBLE_EQ(box->Y, y);
  // A free box keeps its screen place when the view is panned.
  c.list.PanBy(30, 10);
  c.list.EndDrag(true);
  EXPECT_EQ(box->ScreenX, 150);
  EXPECT_EQ(box->ScreenY, 90);
  Redraw("textobj-box-moved.png");
  EXPECT_GT(Count(box->BoxRect, ColorPalette[2]), 20);
  EXPECT_EQ(Inked({0, 0, 400, 89}), 0);
}

TEST_F(TextObjTest, HidingAndShowingRecoloursTheRenderingFlat) {
  TGComment* box = Box({20, 20}, "Grau", 3);
  box->SetVisible(false);
  bool onlyGrey = true;
  for (int y = 0; y < box->Rendered.Height(); ++y)
    for (int x = 0; x < box->Rendered.Width(); ++x) {
      const plat::Color p = box->Rendered.Pixel(x, y);
      onlyGrey = onlyGrey && (p == plat::kWhite || p == ColorPalette[1]);
    }
  EXPECT_TRUE(onlyGrey);
  EXPECT_EQ(box->Color, ColorPalette[3]);
  box->SetVisible(true);
  Redraw("textobj-shown-again.png");
  EXPECT_GT(Count(box->BoxRect, ColorPalette[3]), 10);
  EXPECT_EQ(Count(box->BoxRect, ColorPalette[1]), 0);
}

TEST_F(TextObjTest, PagesAreUncoveredOneByOneWithTheirMarks) {
  TGComment* box = Box({20, 20}, "A<hr>B", 0, 150, 60);
  EXPECT_EQ(box->GetText(), "A<hr>B<br><hr><br>");
  EXPECT_EQ(box->PageCount, 2);
  EXPECT_EQ(box->CurrentPage, 1);
  ASSERT_NE(box->FormattedText, nullptr);
  const auto& page1 = box->FormattedText->GetPlainText();
  ASSERT_EQ(page1.size(), 1u);
  EXPECT_EQ(page1[0], "[ \xDF ]A\xAF");
  EXPECT_TRUE(box->HasContent());
  Redraw("textobj-page1.png");
  EXPECT_EQ(box->LinkAt({box->ScreenX + 2, box->ScreenY + 4}), TGComment::kNextPageLink);

  box->NextPage();
  EXPECT_EQ(box->CurrentPage, 2);
  const auto& page2 = box->FormattedText->GetPlainText();
  ASSERT_EQ(page2.size(), 2u);
  EXPECT_EQ(page2[0], "A\xAF" "B");
  EXPECT_EQ(page2[1], "[ \xDD ]\xAF");
  const int row0 = box->FormattedText->GetLine(0)->Height();
  EXPECT_EQ(box->LinkAt({box->ScreenX + 2, box->ScreenY + row0 + 4}), TGComment::kFirstPageLink);
  EXPECT_EQ(box->LinkAt({box->ScreenX + 2, box->ScreenY + 4}), 0);
  Redraw("textobj-page2.png");
  box->NextPage();  // the last page: nothing happens
  EXPECT_EQ(box->CurrentPage, 2);
  box->FirstPage();
  EXPECT_EQ(box->CurrentPage, 1);

  TGComment* single = Box({20, 120}, "A<hr>");
  EXPECT_EQ(single->GetText(), "A");
  EXPECT_EQ(single->PageCount, 0);
  TGComment* plain = Box({20, 200}, "ohne Seiten");
  plain->NextPage();
  plain->FirstPage();
  EXPECT_EQ(plain->CurrentPage, 0);
  EXPECT_FALSE(plain->HasContent());
}

TEST_F(TextObjTest, LinksOfABoxAreFoundUnderTheMouse) {
  TGComment* box = Box({30, 30}, "<a href=\"weiter.html\">Weiter</a> und Text");
  EXPECT_TRUE(box->HasContent());
  Redraw("textobj-link.png");
  const plat::Point onLink{box->ScreenX + 3, box->ScreenY + 5};
  const int n = box->LinkAt(onLink);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(box->LinkTarget(n), "weiter.html");
  EXPECT_EQ(box->GetCursor(onLink), -2);
  const plat::Point onText{box->BoxRect.right - 5, box->ScreenY + 5};
  EXPECT_EQ(box->LinkAt(onText), 0);
  EXPECT_EQ(box->GetCursor(onText), HandCursor);
  EXPECT_GT(Count({box->ScreenX, box->ScreenY, box->ScreenX + 20, box->BoxRect.bottom}, kLinkColor), 3);
}

// A box whose last link is edited away has no content any more, and a link keeps its
// number however often the pages are turned.
TEST_F(TextObjTest, LinkNumbersStayWhenTheTextIsReadAgain) {
  TGComment* box = Box({10, 30}, "Ein Satz, der vor dem Link steht: <a href=\"weiter.html\">weiter</a><hr>B", 0, 380, 60);
  for (int i = 0; i < 5; ++i) {
    box->NextPage();
    box->FirstPage();
  }
  // Along the first row: the page mark with the text it covers, then the link, and no other
  // number.
  bool linkSeen = false;
  for (int x = box->ScreenX; x < box->BoxRect.right; ++x) {
    const int n = box->LinkAt({x, box->ScreenY + 5});
    linkSeen = linkSeen || n == 1;
    EXPECT_TRUE(n == 0 || n == 1 || n == TGComment::kNextPageLink) << n;
  }
  EXPECT_TRUE(linkSeen);
  EXPECT_EQ(box->LinkTarget(1), "weiter.html");
  TGComment* edited = Box({30, 150}, "<a href=\"weiter.html\">Weiter</a>");
  ASSERT_TRUE(edited->HasContent());
  edited->SetText("Weiter");
  EXPECT_FALSE(edited->HasContent());
}

TEST_F(TextObjTest, TextsAreWrittenAndReadBackWithTheirSizesAndContent) {
  TGComment* box = Box({40, 40}, "x &amp; <b>y</b> ]]> z");
  box->LayoutWidth = 200;
  box->LayoutHeight = 60;
  Point("P", 1, 2);
  plat::XmlDocument out;
  plat::XmlNode root = out.CreateDocumentElement("r");
  root.AppendChild(c.list.WriteObjList(out));
  const std::string xml = out.WriteUtf8();
  EXPECT_NE(xml.find("width=\"5\" height=\"1.5\""), std::string::npos) << xml;
  EXPECT_NE(xml.find("<![CDATA[x &amp; <b>y</b> ]]&gt; z]]>"), std::string::npos) << xml;
  EXPECT_NE(xml.find("<ObjectName"), std::string::npos) << xml;

  const std::string doc = "<pq:drawing><header><created prog_name=\"\" prog_version=\"3.1\" date=\"\"/></header><windowdata><log_window xmin=\"-5\" xmax=\"5\" ymin=\"-3.75\" ymax=\"3.75\"/>"
                          "<scr_window width=\"400\" height=\"300\"/></windowdata>" +
                          xml.substr(xml.find("<objlist")) ;
  plat::XmlDocument in;
  ASSERT_TRUE(in.Parse(doc.substr(0, doc.rfind("</r>")) + "</pq:drawing>").ok);
  auto read = TRezObjListe::CreateFromDocument(in.DocumentElement(), nullptr, c.list);
  ASSERT_NE(read, nullptr);
  read->UpdateAfterLoad(true);
  TGComment* box2 = nullptr;
  TGName* label2 = nullptr;
  for (int i = 0; i < read->Count(); ++i) {
    if (auto* b = dynamic_cast<TGComment*>(read->Get(i))) box2 = b;
    if (auto* l = dynamic_cast<TGName*>(read->Get(i))) label2 = l;
  }
  ASSERT_NE(box2, nullptr);
  ASSERT_NE(label2, nullptr);
  EXPECT_EQ(box2->GetText(), "x &amp; <b>y</b> ]]> z");
  EXPECT_EQ(box2->LayoutWidth, 200);
  EXPECT_EQ(box2->LayoutHeight, 60);
  EXPECT_EQ(box2->ScreenX, 40);
  EXPECT_EQ(box2->ScreenY, 40);
  // A label always takes the name box size, whatever the file holds.
  EXPECT_EQ(label2->LayoutWidth, NameBoxSize.x);
  EXPECT_EQ(label2->LayoutHeight, NameBoxSize.y);
  EXPECT_EQ(label2->GetText(), "P");
  ASSERT_NE(label2->Parents.Get(0), nullptr);
  EXPECT_EQ(label2->Parents.Get(0)->GetName(), "P");
  EXPECT_TRUE(label2->Parents.Get(0)->Flags & gfHasLabel);
  EXPECT_NEAR(label2->X - label2->Parents.Get(0)->X, 0.15, 1e-12);
  EXPECT_TRUE(boxes.empty()) << boxes[0];
}

TEST_F(TextObjTest, ABoundBoxFollowsItsObjectAndAFreeOneKeepsItsPlaceOnZoom) {
  TGPoint* p = Point("P", 0, 0);
  TGComment* bound = Box({300, 200}, "gebunden");
  TGComment* free = Box({30, 250}, "frei");
  bound->AddParent(p);
  // Binding puts the box next to its object.
  EXPECT_EQ(bound->ScreenX, 210);
  EXPECT_EQ(bound->ScreenY, 160);
  EXPECT_FALSE(bound->KeepsPixelOnPan());
  const plat::Point at = c.list.WorldToScreen(0, 0);
  Drag(p, at, {at.x + 40, at.y + 40});
  EXPECT_EQ(bound->ScreenX, 250);
  EXPECT_EQ(bound->ScreenY, 200);
  c.list.Zoom(2);
  EXPECT_EQ(free->ScreenX, 30);
  EXPECT_EQ(free->ScreenY, 250);
  double ox = 0, oy = 0;
  bound->GetAttachOffsets(ox, oy);
  EXPECT_NEAR(bound->X - p->X, ox, 1e-12);
  EXPECT_EQ(bound->ScreenX, c.list.WorldToScreen(bound->X, bound->Y).x);
  Redraw("textobj-bound.png");
  EXPECT_GT(Inked(bound->BoxRect), 5);
  EXPECT_GT(Inked(free->BoxRect), 5);
  // Released, it moves a little aside and stays where it is.
  bound->RemoveParent(p);
  EXPECT_TRUE(bound->Parents.IsEmpty());
  EXPECT_TRUE(bound->KeepsPixelOnPan());
  const plat::Point released{bound->ScreenX, bound->ScreenY};
  const plat::Point q = c.list.WorldToScreen(p->X, p->Y);
  Drag(p, q, {q.x - 40, q.y});
  bound->Recompute();
  EXPECT_EQ(bound->ScreenX, released.x);
  EXPECT_EQ(bound->ScreenY, released.y);
}

TEST_F(TextObjTest, ALabelReadWithoutTextShowsItsObjectsName) {
  const std::string doc =
      "<pq:drawing><header><created prog_name=\"\" prog_version=\"3.1\" date=\"\"/></header><windowdata>"
      "<log_window xmin=\"-5\" xmax=\"5\" ymin=\"-3.75\" ymax=\"3.75\"/><scr_window width=\"400\" height=\"300\"/>"
      "</windowdata><objlist>"
      "<Point id=\"6\" name=\"K\"><position x=\"1\" y=\"1\"/></Point>"
      "<ObjectName id=\"7\" name=\"Name1\"><parents>6</parents><position x=\"30\" y=\"40\" width=\"1\" height=\"1\"/>"
      "<text><![CDATA[]]></text></ObjectName>"
      "<TextBox id=\"8\" name=\"tb1\"><position x=\"0\" y=\"0\" width=\"2\" height=\"1\"/>"
      "<text><![CDATA[<b>broken &]]></text></TextBox>"
      "<TextBox id=\"9\" name=\"tb2\"><position x=\"0\" y=\"0\" width=\"1e9\" height=\"1e9\"/>"
      "<text><![CDATA[<font size=99999>gross</font>]]></text></TextBox>"
      "</objlist></pq:drawing>";
  plat::XmlDocument in;
  ASSERT_TRUE(in.Parse(doc).ok);
  auto read = TRezObjListe::CreateFromDocument(in.DocumentElement(), nullptr, c.list);
  ASSERT_NE(read, nullptr);
  read->UpdateAfterLoad(true);
  TGName* label = nullptr;
  TGComment* box = nullptr;
  for (int i = 0; i < read->Count(); ++i) {
    if (auto* l = dynamic_cast<TGName*>(read->Get(i))) label = l;
    if (auto* b = dynamic_cast<TGComment*>(read->Get(i)); b && !box) box = b;
  }
  ASSERT_NE(label, nullptr);
  EXPECT_EQ(label->GetText(), "K");
  // Sizes beyond reason are rendered at a bounded size (when the box is first drawn).
  auto* huge = dynamic_cast<TGComment*>(read->Get(read->Count() - 1));
  ASSERT_NE(huge, nullptr);
  huge->EnsureRendered();
  EXPECT_TRUE(huge->IsValid());
  EXPECT_LE(huge->Rendered.Width(), 4096);
  EXPECT_LE(huge->Rendered.Height(), 4096);
  EXPECT_GT(huge->Rendered.Height(), 100);
  EXPECT_DOUBLE_EQ(label->OffsetX, 0.5);
  EXPECT_DOUBLE_EQ(label->OffsetY, 0);
  EXPECT_DOUBLE_EQ(label->X, 1.5);
  EXPECT_DOUBLE_EQ(label->Y, 1);
  // Broken markup in a file is shown as far as it can be read, with one message (while
  // the file is read, before the box is laid out).
  ASSERT_NE(box, nullptr);
  EXPECT_EQ(boxes.size(), 1u);
  box->EnsureLaidOut();
  EXPECT_TRUE(box->IsValid());
  EXPECT_EQ(box->FormattedText->GetPlainText()[0], "broken ");
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(TextObjTest, ALabelThatShowsItsObjectsValueIsLaidOutOnEachDrawing) {
  TGPoint* p = Point("V", -3, 1);
  auto* label = static_cast<TGName*>(p->GetNameLabel());
  Redraw("textobj-value-before.png");
  const int plainWidth = label->BoxRect.Width();
  p->AddData2Name = true;
  Redraw("textobj-value.png");
  EXPECT_GT(label->BoxRect.Width(), plainWidth + 20);
  EXPECT_GT(Inked({label->BoxRect.left + plainWidth + 5, label->BoxRect.top, label->BoxRect.right, label->BoxRect.bottom}), 10);
  // The value follows the object.
  const plat::Point at = c.list.WorldToScreen(p->X, p->Y);
  Drag(p, at, {at.x + 40, at.y});
  Redraw("textobj-value-moved.png");
  EXPECT_EQ(label->BoxRect.left, c.list.WorldToScreen(-1.85, 1).x);
  // A broken text is reported once, not on every drawing.
  label->SetText("V & W");
  for (int i = 0; i < 3; ++i) Redraw("textobj-value-broken.png");
  EXPECT_EQ(boxes.size(), 1u);
}

TEST_F(TextObjTest, MarkingAndColourChangesRecolourTheRendering) {
  TGComment* box = Box({20, 20}, "Farbe", 2);
  auto count = [&](plat::Color col) {
    int n = 0;
    for (int y = 0; y < box->Rendered.Height(); ++y)
      for (int x = 0; x < box->Rendered.Width(); ++x) n += box->Rendered.Pixel(x, y) == col;
    return n;
  };
  const int red = count(ColorPalette[2]);
  ASSERT_GT(red, 10);
  box->SetMarked(true);
  EXPECT_EQ(count(ColorPalette[7]), red);
  EXPECT_EQ(count(ColorPalette[2]), 0);
  EXPECT_EQ(box->Color, ColorPalette[2]);
  box->SetMarked(false);
  EXPECT_EQ(count(ColorPalette[2]), red);
  box->SetColor(ColorPalette[3]);
  EXPECT_EQ(box->Color, ColorPalette[3]);
  EXPECT_EQ(count(ColorPalette[3]), red);
  Redraw("textobj-recoloured.png");
  EXPECT_EQ(Count(box->BoxRect, ColorPalette[3]), red);
}

// A label that shows its segment's value text shows the symbols of that text, not their
// markup, and the text's own characters as they are.
TEST_F(TextObjTest, AValueLabelShowsTheSymbolsOfTheValueText) {
  auto* a = static_cast<TGPoint*>(c.list.AddObject(TGPoint::CreateAtWorld(&c.list, 0, 1, true)));
  auto* b = static_cast<TGPoint*>(c.list.AddObject(TGPoint::CreateAtWorld(&c.list, 2, 5, true)));
  auto* s = static_cast<TGShortLine*>(c.list.AddObject(TGShortLine::Create(&c.list, a, b, true)));
  s->AddData2Name = true;
  TGName* label = Label(*s, 0.5, 0);
  label->SetVisible(true);
  label->DrawInOwner();
  ASSERT_TRUE(label->FormattedText);
  std::string shown;
  for (const std::string& line : label->FormattedText->GetPlainText()) shown += line;
  EXPECT_EQ(shown.find("font"), std::string::npos) << shown;
  EXPECT_NE(shown.find("-4 x + 2 y = 2;"), std::string::npos) << shown;
  EXPECT_NE(shown.find("\xA3"), std::string::npos) << shown;
}

// A document of the test's view (400 x 300 pixels, 40 a unit) with the given objects.
std::string TextDocument(const std::string& objects) {
  return "<pq:drawing><header><created prog_name=\"\" prog_version=\"3.1\" date=\"\"/></header><windowdata>"
         "<log_window xmin=\"-5\" xmax=\"5\" ymin=\"-3.75\" ymax=\"3.75\"/><scr_window width=\"400\" height=\"300\"/>"
         "</windowdata><objlist>" +
         objects + "</objlist></pq:drawing>";
}

// Loading leaves a box's layout and rendering for the time it is drawn or asked about;
// what is asked before drawing is what the box laid out at once would answer.
TEST_F(TextObjTest, ABoxReadFromAFileIsLaidOutOnlyWhenDrawnOrAskedAbout) {
  const std::string doc = TextDocument(
      "<TextBox id=\"6\" name=\"tb1\"><position x=\"-4\" y=\"3\" width=\"5\" height=\"1.5\"/>"
      "<text><![CDATA[<a href=\"weiter.html\">Weiter</a> und Text]]></text></TextBox>"
      "<TextBox id=\"7\" name=\"tb2\"><position x=\"-4\" y=\"0\" width=\"0\" height=\"0\"/>"
      "<text><![CDATA[Nach seinem Text bemessen]]></text></TextBox>"
      "<TextBox id=\"8\" name=\"tb3\"><position x=\"-4\" y=\"-2\" width=\"5\" height=\"1.5\"/>"
      "<text><![CDATA[Erst beim Zeichnen]]></text></TextBox>");
  plat::XmlDocument in;
  ASSERT_TRUE(in.Parse(doc).ok);
  auto read = TRezObjListe::CreateFromDocument(in.DocumentElement(), nullptr, c.list);
  ASSERT_NE(read, nullptr);
  read->UpdateAfterLoad(true);
  auto* linked = dynamic_cast<TGComment*>(read->Get(0));
  auto* sized = dynamic_cast<TGComment*>(read->Get(1));
  auto* later = dynamic_cast<TGComment*>(read->Get(2));
  ASSERT_TRUE(linked && sized && later);
  for (TGComment* box : {linked, sized, later}) {
    EXPECT_EQ(box->FormattedText, nullptr) << box->Name;
    EXPECT_TRUE(box->Rendered.IsEmpty()) << box->Name;
  }
  // The same boxes laid out at once, as a new box is (the read construction has the
  // canvas now).
  auto now = [&](TGComment* like) {
    auto* box = static_cast<TGComment*>(read->AddObject(TGComment::Create(read.get(), {like->ScreenX, like->ScreenY}, 0)));
    box->LayoutWidth = like->LayoutWidth;
    box->LayoutHeight = like->LayoutHeight;
    box->SetText(like->GetText());
    box->Recompute();
    return box;
  };
  TGComment* linkedNow = now(linked);

  // A hit test lays the text out and finds the link as it would have.
  EXPECT_TRUE(linked->HasContent());
  const plat::Point onLink{linked->ScreenX + 3, linked->ScreenY + 5};
  EXPECT_EQ(linked->LinkAt(onLink), linkedNow->LinkAt(onLink));
  EXPECT_EQ(linked->LinkAt(onLink), 1);
  EXPECT_EQ(linked->GetCursor(onLink), -2);
  EXPECT_EQ(linked->LinkTarget(1), "weiter.html");
  // A box sized to its text is laid out as the fix-up after loading lays it out: in the
  // default bounds of a text made without a canvas, 100 pixels wide. It is written with
  // that size, and its box is that of its rendering.
  TFormatText probe({}, read->View().Canvas(), {0, 0, 100, 100});
  probe.SetMarkup({sized->GetText()}, &read->StartFont);
  plat::XmlDocument out;
  const plat::XmlNode e = sized->WriteXml(out);
  EXPECT_EQ(sized->LayoutWidth, probe.GetMaxRowWidth() + 10);
  EXPECT_EQ(sized->LayoutHeight, probe.GetTextHeight() + 6);
  EXPECT_EQ(e.FirstChildElement("position").AttributeOr("width"), objxml::NumberText(sized->LayoutWidth / 40.0));
  plat::Rect box;
  ASSERT_TRUE(sized->GetScreenBox(box));
  ASSERT_FALSE(sized->Rendered.IsEmpty());
  EXPECT_EQ(box, (plat::Rect{sized->ScreenX, sized->ScreenY, sized->ScreenX + sized->Rendered.Width(),
                             sized->ScreenY + sized->Rendered.Height()}));
  EXPECT_GT(box.Height(), probe.GetLine(0)->Rows[0].Height);  // more than one row
  const plat::Point inside{box.right - 2, box.bottom - 2};
  EXPECT_EQ(sized->GetCursor(inside), HandCursor);
  EXPECT_EQ(sized->GetCursor({box.right + 2, inside.y}), -2);

  // The third box is rendered by its first drawing.
  EXPECT_TRUE(later->Rendered.IsEmpty());
  c.screen.Fill(plat::kWhite);
  read->RedrawAll();
  EXPECT_FALSE(later->Rendered.IsEmpty());
  EXPECT_GT(Inked(later->BoxRect), 20);
}

// The empty lines and control characters at the start of a text go, however many there
// are; what follows them is the text.
TEST_F(TextObjTest, ManyLeadingEmptyLinesAreRemovedWithTheirControlCharacters) {
  std::string text;
  for (int i = 0; i < 60000; ++i) text += i % 1000 == 0 ? "\x01<br>" : "<br>";
  text += "\x02Text<br>\x03zweite";
  TGComment* box = Box({20, 20}, text);
  const auto& lines = box->FormattedText->GetPlainText();
  ASSERT_EQ(lines.size(), 2u);
  EXPECT_EQ(lines[0], "Text");
  EXPECT_EQ(lines[1], "\x03zweite");  // only the first line is cleaned
  Redraw("textobj-leading-lines.png");
  EXPECT_GT(Inked(box->BoxRect), 20);
  EXPECT_LT(box->BoxRect.Height(), 60);
}

// A page's rule ends its row: the next page's text stands below it, not under the rule.
TEST_F(TextObjTest, TheNextPageStartsBelowTheRuleOfThePageBefore) {
  TGComment* box = Box({20, 20}, "Seite eins<hr>Seite zwei", 0, 300, 100);
  box->NextPage();
  Redraw("textobj-page-rule.png");
  const TLine* line = box->FormattedText->GetLine(0);
  ASSERT_EQ(line->Rows.size(), 2u);
  const int ruleRow = line->Rows[0].Height, nextRow = line->Rows[1].Height;
  const plat::Color grey = plat::MakeColor(192, 192, 192);
  EXPECT_GT(Count({box->ScreenX, box->ScreenY, box->ScreenX + 300, box->ScreenY + ruleRow}, grey), 100);
  EXPECT_EQ(Count({box->ScreenX, box->ScreenY + ruleRow, 400, box->ScreenY + ruleRow + nextRow}, grey), 0);
  EXPECT_GT(Inked({box->ScreenX, box->ScreenY + ruleRow, 400, box->ScreenY + ruleRow + nextRow}), 20);
}

}  // namespace
