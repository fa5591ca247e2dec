// Texts take what a formatted-text editor holds: a label in the box it is given, a text
// box in the size of the editor, both in the markup the text reads back.
#include <gtest/gtest.h>

#include <string>

#include "base/FormatEdit.h"
#include "objects/RezText.h"
#include "support/KindFixture.h"

namespace {

class TextEditTest : public KindTest {};

TEST_F(TextEditTest, ALabelTakesTheEditorsTextInItsBox) {
  TGPoint* p = Free(1, 1);
  p->SetName("P");
  auto* label = dynamic_cast<TGTextObj*>(p->GetNameLabel());
  ASSERT_NE(label, nullptr);
  TFormatEdit editor;
  // The editor's default face differs from the start font: what it writes without a tag
  // must keep that face when the label reads it against the start font.
  plat::Font symbol = list.StartFont;
  symbol.name = "Symbol";
  editor.SetDefaultFont(symbol);
  editor.SetMarkupText("a<sub>1</sub>");
  list.Modified = false;
  label->BoxRect.right = label->BoxRect.left + 210;
  label->BoxRect.bottom = label->BoxRect.top + 70;
  label->ApplyEdit(editor);
  EXPECT_EQ(label->LayoutWidth, 210);
  EXPECT_EQ(label->LayoutHeight, 70);
  EXPECT_EQ(label->GetText(), "<font face=\"Symbol\">a<sub>1</sub></font>");
  EXPECT_TRUE(label->IsValid());
  EXPECT_TRUE(label->IsInWindow());
  EXPECT_TRUE(list.Modified);
  EXPECT_GT(label->Rendered.Width(), 0);
}

TEST_F(TextEditTest, ATextBoxIsLaidOutInTheEditorsSize) {
  auto* box = static_cast<TGComment*>(list.AddObject(TGComment::Create(&list, {40, 50}, 0)));
  TFormatEdit editor;
  editor.SetDefaultFont(list.StartFont);
  editor.Resize({120, 40});
  editor.SetMarkupText("<b>Hallo</b><br>Welt");
  box->ApplyEdit(editor);
  EXPECT_EQ(box->LayoutWidth, 120);
  EXPECT_EQ(box->LayoutHeight, 40);
  EXPECT_EQ(box->GetText(), "<b>Hallo</b><br>Welt");
  EXPECT_EQ(box->GetScreenPos(), (plat::Point{40, 50}));
  EXPECT_TRUE(box->IsValid());
}

}  // namespace
