/*
 * Checks pictures, mapped pictures and the set square by building them, reading and writing them
 * as XML, drawing, hit-testing and dragging them. Objects come about in three ways: created into
 * the fixture's shared list with parents before children, parsed from an XML fragment into a
 * separate list, or loaded from an example file. Most picture tests start from one small bitmap
 * with a marked corner, whose pixels show whether content and orientation survived. Drawing tests
 * fill the shared screen with white first and then look at single pixels.
 */
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <stdexcept>
#include <string>

#include "base/XxCode.h"
#include "model/RezBaseLines.h"
#include "model/RezObjListe.h"
#include "model/RezUnknown.h"
#include "objects/RezImage.h"
#include "objects/RezTransf.h"
#include "platform/Png.h"
#include "platform/XmlDom.h"
#include "objects/ExampleFile.h"
#include "support/KindFixture.h"
#include "support/PngBytes.h"

namespace {

constexpr plat::Color kMarker = 0x0000FF;
constexpr plat::Color kBody = 0xFFAA00;

// A picture of 20 x 10 pixels in one colour with a 2 x 2 marker in its left-top corner.
plat::Bitmap Marked() {
  // The marker sits in one corner only, so a mirrored or shifted copy can be told from the
  // original by looking at a few pixels.
  plat::Bitmap b(20, 10, kBody);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 2; ++x) b.SetPixel(x, y, kMarker);
  return b;
}

// Gives the PNG of a bitmap in the text form that the data element holds. It uses EXPECT and not
// ASSERT because a fatal assertion returns without a value, which does not compile in a function
// that returns a string.
std::string CodedPng(const plat::Bitmap& b) {
  TByteBlock png;
  EXPECT_TRUE(plat::EncodePng(b, png));
  std::string text;
  EXPECT_TRUE(StreamToText(png, text));
  return text;
}

class PicturesTest : public KindTest {
 protected:
  // Wraps the object elements in a minimal document and builds a list from it. The window shows 10
  // units on 400 pixels and 7.5 units on 300, so both axes have 40 pixels per unit. The text is
  // spliced in as it stands, so callers must pass well-formed XML; the list returned is separate
  // from the fixture's own.
  std::unique_ptr<TRezObjListe> Read(const std::string& objects) {
    const std::string text =
        "<d><header><created/></header><windowdata><log_window xmin=\"-5\" xmax=\"5\" ymin=\"-3.75\" "
        "ymax=\"3.75\"/><scr_window width=\"400\" height=\"300\"/></windowdata><objlist>" +
        objects + "</objlist></d>";
    plat::XmlDocument doc;
    EXPECT_TRUE(doc.Parse(text).ok);
    return TRezObjListe::CreateFromDocument(doc.DocumentElement(), nullptr, list);
  }
  // Maps (x, y) to (-x, y). The line must exist first because the map takes it as a parent. Each
  // call adds a new line and a new map, so a test that needs two images under the same map has to
  // keep the pointer.
  TGSimiliarity* ReflectionInYAxis() {
    auto* axis = Add(TGLongLine::Create(&list, Free(0, 0), Free(0, 1), true));
    return Add(TGSimiliarity::Create(&list, 1, axis, nullptr));
  }
};

TEST_F(PicturesTest, AReadPictureTakesThePictureLookAndKeepsItsVisibility) {
  auto read = Read(
      "<Picture id=\"6\"><appearance color=\"$000000FF\" pen_style=\"2\" line_width=\"7\" visible=\"false\"/>"
      "<position lefttop=\"-1;1\" rightbottom=\"1;-1\"/><data><![CDATA[" + CodedPng(Marked()) + "]]></data></Picture>"
      "<Picture id=\"7\"><appearance color=\"$000000FF\"/></Picture>");
  ASSERT_TRUE(read);
  TRezObj* picture = read->FindById(6);
  ASSERT_TRUE(picture && picture->IsClass(TGImage::StaticClass()));
  // Colour, width and pen style differ from what the element says (width 7, style 2): a picture
  // replaces them with its own look. Only the visibility is taken from the file.
  EXPECT_EQ(picture->Color, 0x808080u);
  EXPECT_EQ(picture->LineWidth, 3);
  EXPECT_EQ(picture->PenStyle, 0);
  EXPECT_FALSE(picture->IsVisible());
  EXPECT_EQ(static_cast<TGImage*>(picture)->Picture.Pixel(0, 0), kMarker);
  // Without "position" the element cannot be read.
  TRezObj* unreadable = read->FindById(7);
  ASSERT_TRUE(unreadable);
  // An element that cannot be read still has its place in the list, under its own id, as an object
  // of the unknown class.
  EXPECT_TRUE(unreadable->IsClass(TGUnknown::StaticClass()));
}

TEST_F(PicturesTest, APictureIsWrittenAtLevelNineAndSurvivesSaveAndLoad) {
  TByteBlock foreign;
  ASSERT_TRUE(plat::EncodePng(Marked(), foreign));
  // The extra text chunk changes the bytes but not the pixels, which lets the checks below tell a
  // copy of the bytes from a fresh encoding. The length 3 is given because the literal contains a
  // zero character, where a plain C string would end.
  foreign = png_test::WithChunkBeforeEnd(foreign, "tEXt", std::string_view("a\0b", 3));
  std::string foreignText;
  ASSERT_TRUE(StreamToText(foreign, foreignText));
  auto read = Read("<Picture id=\"6\"><position lefttop=\"-1;1\" rightbottom=\"1;-1\"/><data><![CDATA[" + foreignText +
                   "]]></data></Picture>");
  ASSERT_TRUE(read);
  auto* picture = static_cast<TGImage*>(read->FindById(6));
  ASSERT_TRUE(picture && picture->HasPicture());

  // A picture read from a file is written as our PNG of its pixels.
  std::string text;
  ASSERT_TRUE(picture->EncodePictureData(text));
  TByteBlock written;
  ASSERT_TRUE(TextToStream(text, written));
  // Together the two comparisons show that the original bytes were dropped and the pixels encoded
  // anew: the result lacks the extra chunk and equals a direct encoding of the same bitmap.
  EXPECT_NE(written, foreign);
  TByteBlock levelNine;
  ASSERT_TRUE(plat::EncodePng(Marked(), levelNine));
  EXPECT_EQ(written, levelNine);

  // The file written and read again holds the same pixels.
  plat::XmlDocument out;
  out.CreateDocumentElement("d").AppendChild(read->WriteObjList(out));
  plat::XmlDocument in;
  ASSERT_TRUE(in.Parse(out.WriteUtf8()).ok);
  const plat::XmlNode data = in.DocumentElement().FirstChildElement("objlist").FirstChildElement("Picture").FirstChildElement("data");
  ASSERT_TRUE(data);
  // The picture text has to come back as a CDATA section, the form in which it was read.
  EXPECT_EQ(data.FirstChild().Type(), plat::XmlNodeType::CData);
  auto again = Read("<Picture id=\"6\"><position lefttop=\"-1;1\" rightbottom=\"1;-1\"/><data><![CDATA[" +
                    data.TextContent() + "]]></data></Picture>");
  const auto* back = static_cast<TGImage*>(again->FindById(6));
  ASSERT_EQ(back->Picture.Width(), 20);
  ASSERT_EQ(back->Picture.Height(), 10);
  for (int y = 0; y < 10; ++y)
    for (int x = 0; x < 20; ++x) ASSERT_EQ(back->Picture.Pixel(x, y), Marked().Pixel(x, y));

  // A picture made from PNG bytes keeps them exactly.
  auto made = TGImage::CreateFromPng(&list, -1, 1, 1, -1, foreign);
  // Both text and written still hold the earlier result, so the comparison relies on the two calls
  // replacing their output and not appending to it.
  ASSERT_TRUE(made->EncodePictureData(text));
  ASSERT_TRUE(TextToStream(text, written));
  EXPECT_EQ(written, foreign);
  EXPECT_EQ(made->Picture.Pixel(1, 1), kMarker);
}

TEST_F(PicturesTest, DataThatCannotBeReadLeavesNoPictureAndIsNotLostOnSave) {
  TByteBlock broken;
  ASSERT_TRUE(plat::EncodePng(Marked(), broken));
  // Half of the file still converts to text and back, but no longer decodes to an image. This
  // separates the two stages at which reading can fail.
  broken.resize(broken.size() / 2);
  std::string brokenText;
  ASSERT_TRUE(StreamToText(broken, brokenText));
  const struct {
    // With kept set, the bytes must come out again on saving although no picture could be made of
    // them; otherwise EncodePictureData has to report failure.
    std::string data;
    bool kept;
  } cases[] = {{brokenText, true}, {"V7q*M", false}, {"", false}};
  for (const auto& c : cases) {
    auto read = Read("<Picture id=\"6\"><position lefttop=\"0;0\" rightbottom=\"1;-1\"/><data><![CDATA[" + c.data +
                     "]]></data></Picture>");
    auto* picture = static_cast<TGImage*>(read->FindById(6));
    ASSERT_TRUE(picture && picture->IsClass(TGImage::StaticClass())) << c.data;
    EXPECT_TRUE(picture->Picture.IsEmpty());
    // Nothing is compared here: drawing an object with an empty bitmap just has to return
    // normally.
    picture->DrawInOwner();
    std::string text;
    EXPECT_EQ(picture->EncodePictureData(text), c.kept) << c.data;
    if (c.kept) {
      TByteBlock back;
      ASSERT_TRUE(TextToStream(text, back));
      EXPECT_EQ(back, broken);
    }
  }
}

TEST_F(PicturesTest, AMappedPictureUnderALineReflectionIsDrawnMirrored) {
  auto* source = Add(TGImage::CreateFromBitmap(&list, 1, 2, 3, 1, Marked()));
  // Hiding the source must not affect the image, which stays valid and is still drawn.
  source->SetVisible(false);
  auto* image = Add(TGMappedImage::Create(&list, true, ReflectionInYAxis(), source));
  ASSERT_TRUE(image->IsValid());
  // The corners are the images of the source's left-top, right-top and right-bottom: (1, 2), (3,
  // 2) and (3, 1) become (-1, 2), (-3, 2) and (-3, 1). Three are enough to fix a parallelogram.
  std::array<TFloatPoint, 3> corners{};
  ASSERT_TRUE(image->GetCorners(corners));
  EXPECT_EQ(corners[0], (TFloatPoint{-1, 2}));
  EXPECT_EQ(corners[1], (TFloatPoint{-3, 2}));
  EXPECT_EQ(corners[2], (TFloatPoint{-3, 1}));
  c.screen.Fill(plat::kWhite);
  image->DrawInOwner();
  // The source's left-top corner lies at (-1, 2): pixels (160, 70) on the screen; the
  // picture spans 80 x 40 pixels leftwards and downwards from there.
  EXPECT_EQ(c.screen.Pixel(158, 71), kMarker);
  EXPECT_EQ(c.screen.Pixel(122, 71), kBody);
  EXPECT_EQ(c.screen.Pixel(82, 71), kBody);
  EXPECT_EQ(c.screen.Pixel(165, 71), plat::kWhite);
  EXPECT_EQ(image->DistanceTo(-2, 1.5), 0);
  // This point lies inside the source's rectangle, not the image's, so the image must report a
  // miss there.
  EXPECT_EQ(image->DistanceTo(2, 1.5), 10000);
}

TEST_F(PicturesTest, AMappedPictureTakesItsPictureFromTheFirstAncestorHoldingOne) {
  auto* source = Add(TGImage::CreateFromBitmap(&list, 1, 2, 3, 1, Marked()));
  TGSimiliarity* map = ReflectionInYAxis();
  auto* first = Add(TGMappedImage::Create(&list, true, map, source));
  auto* second = Add(TGMappedImage::Create(&list, true, map, first));
  // The first image has no picture of its own, so the second has to look past it to the source.
  EXPECT_FALSE(first->HasPicture());
  ASSERT_TRUE(second->IsValid());
  EXPECT_EQ(second->Picture.Width(), 20);
  EXPECT_EQ(second->Picture.Pixel(0, 0), kMarker);
  std::array<TFloatPoint, 3> corners{};
  ASSERT_TRUE(second->GetCorners(corners));
  // The two reflections cancel out: (1, 2) goes to (-1, 2) and back to (1, 2).
  EXPECT_EQ(corners[0], (TFloatPoint{1, 2}));

  // A source without a picture and without a parent to take one from, or a source of
  // another kind: nothing to show.
  auto* empty = Add(TGImage::CreateFromFile(&list));
  // Forced valid so that the image below can fail only for want of a picture, not because its
  // parent is invalid.
  empty->SetValid(true);
  EXPECT_FALSE(Add(TGMappedImage::Create(&list, true, map, empty))->IsValid());
  EXPECT_FALSE(Add(TGMappedImage::Create(&list, true, map, Free(1, 1)))->IsValid());
  EXPECT_FALSE(Add(TGMappedImage::Create(&list, true, map, Add(TGSetsquare::Create(&list, {2, 0}, {0, 0}))))->IsValid());
  // Here the source is good and the map is missing, which also makes the image invalid.
  EXPECT_FALSE(Add(TGMappedImage::Create(&list, true, nullptr, source))->IsValid());
}

TEST_F(PicturesTest, MappedCornersAndTheSetSquareSurviveAFile) {
  auto* source = Add(TGImage::CreateFromBitmap(&list, 1, 2, 3, 1, Marked()));
  Add(TGMappedImage::Create(&list, true, ReflectionInYAxis(), source));
  Add(TGSetsquare::Create(&list, {2, 0.5}, {0.5, 0.5}));
  auto file = Reread();
  ASSERT_TRUE(file);
  // Here written is the text held by the fixture, not a local variable. The attribute carries the
  // second corner, the image (-3, 2) of the source's right-top corner (3, 2).
  EXPECT_NE(written.find("leftbottom=\"-3;2\""), std::string::npos) << written;
  EXPECT_NE(written.find("midtop=\"0.5;0.5\""), std::string::npos) << written;
  EXPECT_EQ(ObjectsText(*file), ObjectsText(list));
  // Only the picture stores picture data.
  EXPECT_EQ(written.find("<data>"), written.rfind("<data>"));
}

TEST_F(PicturesTest, TheSetSquareTurnsNearItsTipsAndMovesNearItsMiddle) {
  auto* square = Add(TGSetsquare::Create(&list, {2, 0}, {0, 0}));
  ASSERT_TRUE(square->IsValid());
  EXPECT_DOUBLE_EQ(square->HalfHypotenuse, 2);
  // Corner2 is c0 mirrored at MidTop: 2 * (0, 0) - (2, 0) = (-2, 0). The triangle rises from the
  // hypotenuse on y = 0 to the height 2, so the corner opposite c0 is (-2, 2) and Right is smaller
  // than X.
  EXPECT_EQ(square->Corner2, (TFloatPoint{-2, 0}));
  EXPECT_EQ(square->Right, -2);
  EXPECT_EQ(square->Bottom, 2);
  // The first two points are both inside the triangle, yet give different values: -1 near the
  // middle of the hypotenuse and 0 further up. The third lies below the hypotenuse and is a miss.
  EXPECT_EQ(square->DistanceTo(0, 0.5), -1);
  EXPECT_EQ(square->DistanceTo(0, 1.5), 0);
  EXPECT_EQ(square->DistanceTo(0, -0.5), 10000);
  EXPECT_FALSE(square->Buffer().IsEmpty());
  // Drawn over what is there: inside the triangle its tint, outside nothing changes.
  c.screen.Fill(plat::kWhite);
  square->DrawInOwner();
  // The outside point is within the bounding rectangle but beyond the slanted edge x + y = 2,
  // since 1.8 + 1.5 = 3.3. It shows that the rectangle's corners stay transparent.
  const plat::Point inside = list.WorldToScreen(0.5, 1), outside = list.WorldToScreen(1.8, 1.5);
  EXPECT_NE(c.screen.Pixel(inside.x, inside.y), plat::kWhite);
  EXPECT_EQ(c.screen.Pixel(outside.x, outside.y), plat::kWhite);

  // A drag from (1.5, 0.25) to (1.5, 0.75) in the turning zone turns c0 about MidTop.
  TDragStep step;
  step.Dragged = square;
  step.X = 1.5;
  step.Y = 0.75;
  step.DY = 0.5;
  square->RecomputeInDrag(step);
  // The step holds the new position and the move, so the old position is (1.5, 0.75 - 0.5). Seen
  // from MidTop the two directions are about 17.1 degrees apart, and c0, kept at distance 2, gets
  // X of about 1.91.
  const double alpha = SignedAngleDiff({1.5, 0.25}, {1.5, 0.75});
  EXPECT_NEAR(square->X, 2 * std::cos(alpha), 1e-12);
  EXPECT_NEAR(square->Y, 2 * std::sin(alpha), 1e-12);
  EXPECT_EQ(square->MidTop, (TFloatPoint{0, 0}));

  // Near the middle it moves by the mouse's move.
  const double x0 = square->X, y0 = square->Y;
  // The same step is used again, so position and move are both set anew. Moving shifts MidTop and
  // c0 by the same amount, which keeps the size and the angle from the turn before.
  step.X = 0.2;
  step.Y = 0.3;
  step.DX = 0.2;
  step.DY = 0.1;
  square->RecomputeInDrag(step);
  EXPECT_NEAR(square->MidTop.x, 0.2, 1e-12);
  EXPECT_NEAR(square->MidTop.y, 0.1, 1e-12);
  EXPECT_NEAR(square->X, x0 + 0.2, 1e-12);
  EXPECT_NEAR(square->Y, y0 + 0.1, 1e-12);
}

TEST_F(PicturesTest, ASetSquareOfAbsurdOrNoSizeIsInvalid) {
  // The sizes are far too large, zero, and so large that the square of the length overflows a
  // double.
  for (const char* corner : {"100000;0", "0;0", "1e300;0"}) {
    auto read = Read(std::string("<Setsquare id=\"6\"><position lefttop=\"") + corner +
                     "\" rightbottom=\"0;0\" midtop=\"0;0\"/></Setsquare>");
    read->UpdateAfterLoad(true);
    const TRezObj* square = read->FindById(6);
    // A list without this object is accepted as well; the checks apply only when it was created.
    if (!square) continue;
    EXPECT_FALSE(square->IsValid()) << corner;
    EXPECT_TRUE(static_cast<const TGSetsquare*>(square)->Buffer().IsEmpty()) << corner;
  }
}

TEST_F(PicturesTest, PicturesAreFixedAndOfferTheirMenus) {
  auto* picture = Add(TGImage::CreateFromBitmap(&list, 1, 2, 3, 1, Marked()));
  auto* image = Add(TGMappedImage::Create(&list, true, ReflectionInYAxis(), picture));
  auto* square = Add(TGSetsquare::Create(&list, {2, 0}, {0, 0}));
  EXPECT_FALSE(picture->AcceptsInput(TInputType::Draggable));
  EXPECT_FALSE(image->AcceptsInput(TInputType::Draggable));
  EXPECT_TRUE(picture->AcceptsInput(TInputType::Mappable));
  EXPECT_TRUE(square->AcceptsInput(TInputType::Draggable));
  EXPECT_FALSE(square->AcceptsInput(TInputType::Mappable));
  EXPECT_TRUE(picture->Fixed);
  // Inside the rectangle widened by the pick tolerance, and outside it.
  EXPECT_EQ(picture->DistanceTo(3.1, 1.5), 0);
  // At 40 pixels per unit, 0.1 beyond the edge is 4 pixels and still a hit, while 0.3 is 12 pixels
  // and a miss.
  EXPECT_EQ(picture->DistanceTo(3.3, 1.5), 10000);

  TPopupMenu menu;
  picture->BuildContextMenu(menu);
  ASSERT_EQ(menu.Count(), 2);
  EXPECT_EQ(menu.Items[0].Tag, 112);
  EXPECT_EQ(menu.Items[1].Tag, 93);
  // The same menu is passed again and then holds one entry instead of three, so BuildContextMenu
  // has to clear what was there before.
  image->BuildContextMenu(menu);
  ASSERT_EQ(menu.Count(), 1);
  EXPECT_EQ(menu.Items[0].Caption, "Bild verbergen");
  square->BuildContextMenu(menu);
  ASSERT_EQ(menu.Count(), 1);
  EXPECT_EQ(menu.Items[0].Caption, "Geodreieck verbergen");
}

// A picture whose pixels cannot be written as PNG (wider than the format allows) and that
// came with no bytes of its own fails the save instead of going missing from the file.
TEST_F(PicturesTest, APictureThatCannotBeWrittenFailsTheSave) {
  // A height of 1 keeps the bitmap to about a million pixels despite its width.
  Add(TGImage::CreateFromBitmap(&list, 1, 2, 3, 1, plat::Bitmap(1000001, 1, kBody)));
  plat::XmlDocument out;
  EXPECT_THROW(list.WriteObjList(out), std::runtime_error);
}

// The example's mirror image follows its mirror line when a point of the line is dragged.
TEST_F(PicturesTest, TheExampleMirrorFollowsADragOfItsLine) {
  TRezObjListe templ(plat::WindowHandle(), {0, 0, 800, 600}, &c.canvas);
  auto file = LoadExample("pictures.pnz", templ);
  ASSERT_TRUE(file);
  // The cast gives null for a missing name as well as for an object of another class, so the
  // assertion below covers both.
  auto* picture = dynamic_cast<TGImage*>(file->FindByName("Bild1"));
  auto* mirror = dynamic_cast<TGMappedImage*>(file->FindByName("Bild2"));
  TRezObj* a = file->FindByName("A");
  TRezObj* b = file->FindByName("B");
  ASSERT_TRUE(picture && mirror && a && b);
  ASSERT_TRUE(picture->HasPicture() && !picture->Picture.IsEmpty());
  ASSERT_TRUE(mirror->IsValid());
  DragInFile(*file, b, 2, 6);
  ASSERT_NEAR(b->X, 2, 1e-9);
  ASSERT_TRUE(mirror->IsValid());
  // Taken after the drag, so the expected corners belong to the line's new position. The two
  // points must differ, or the division in reflected would be by zero.
  const TFloatPoint from{a->X, a->Y}, dir = TFloatPoint{b->X, b->Y} - from;
  // Reflects q by doubling the foot of its perpendicular on the line. With from = (0, 0), dir =
  // (0, 2) and q = (1, 2) the factor is 4 / 4 = 1, the foot is (0, 2) and the result is (-1, 2).
  auto reflected = [&](TFloatPoint q) {
    const TFloatPoint foot = from + (Dot(q - from, dir) / Dot(dir, dir)) * dir;
    return 2.0 * foot - q;
  };
  std::array<TFloatPoint, 3> source{}, image{};
  ASSERT_TRUE(picture->GetCorners(source));
  ASSERT_TRUE(mirror->GetCorners(image));
  // Both arrays list the corners in the same order, so each mirrored corner is compared with the
  // source corner of the same index.
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_NEAR(image[i].x, reflected(source[i]).x, 1e-9) << i;
    EXPECT_NEAR(image[i].y, reflected(source[i]).y, 1e-9) << i;
  }
  EXPECT_EQ(mirror->Picture.Width(), picture->Picture.Width());
}

}  // namespace
