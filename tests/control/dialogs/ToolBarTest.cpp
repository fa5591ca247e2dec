// The set-up of a tool bar from a tool string, over a plain tool bar and over the widget.
#include <gtest/gtest.h>

#include <QApplication>
#include <QImage>
#include <QToolButton>
#include <QWidget>

#include <cstdio>
#include <iterator>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "base/Declar.h"
#include "control/CommandTable.h"
#include "control/ToolBar.h"
#include "control/ToolBarWidget.h"
#include "control/dialogs/Pictures.h"
#include "platform/Text1252.h"
#include "support/TempDir.h"

namespace {

struct FakeButton : IToolButton {
  std::int32_t image = -1, tag = 0;
  std::uint8_t style = 0;
  std::string hint;
  bool visible = true;  // every button starts visible, so that hiding shows
  bool enabled = true;
  bool broken = false;  // refuses every change, as a button that is gone

  void Refuse() const {
    if (broken) throw std::runtime_error("gone");
  }
  void SetImageIndex(std::int32_t v) override { Refuse(); image = v; }
  void SetTag(std::int32_t v) override { Refuse(); tag = v; }
  void SetStyle(std::uint8_t v) override { Refuse(); style = v; }
  void SetHint(const std::string& v) override { Refuse(); hint = v; }
  void SetVisible(bool v) override { Refuse(); visible = v; }
  void SetEnabled(bool v) override { Refuse(); enabled = v; }
  std::int32_t ImageIndex() const override { return image; }
  std::int32_t Tag() const override { return tag; }
  std::uint8_t Style() const override { return style; }
  std::string Hint() const override { return hint; }
  bool Visible() const override { return visible; }
  bool Enabled() const override { return enabled; }
};

struct FakeBar : IToolBar {
  explicit FakeBar(int n = 12) : buttons(static_cast<std::size_t>(n)) {}
  int ButtonCount() const override { return static_cast<int>(buttons.size()); }
  IToolButton& Button(int i) override { return buttons.at(static_cast<std::size_t>(i)); }
  std::vector<FakeButton> buttons;

  std::vector<int> VisibleTags() const {
    std::vector<int> tags;
    for (const FakeButton& b : buttons)
      if (b.visible) tags.push_back(b.tag);
    return tags;
  }
};

TEST(ToolButtonTable, CodesAreUniqueAndPicturesExist) {
  // Every command is reachable by its code (the first row wins), and every picture is in
  // the image list; only the running animation has no row.
  std::vector<bool> used(ToolButtonImageCount, false);
  for (const tTBDataLine& row : ToolButtonTable) {
    EXPECT_EQ(FindToolButtonRow(row.CommandId), &row) << row.Hint;
    ASSERT_GE(row.ImageIndex, 0);
    ASSERT_LT(row.ImageIndex, ToolButtonImageCount);
    EXPECT_FALSE(used[static_cast<std::size_t>(row.ImageIndex)]) << row.ImageIndex;
    used[static_cast<std::size_t>(row.ImageIndex)] = true;
    const bool push = row.CommandId == TCommandId::SaveAs || row.CommandId == TCommandId::AnimateForward;
    EXPECT_EQ(row.Style, push ? tbsButton : tbsCheck) << row.Hint;
  }
  EXPECT_FALSE(used[ImgAnimationRunning]);
}

// Every row of the tool-button table as the control's tool strings know it: its code (the
// command in two hexadecimal digits), picture, style and hint. The command of each is a
// command of the executer, and no two buttons share a picture or a hint.
TEST(ToolButtonTable, EveryRowHasItsCommandPictureStyleAndHint) {
  struct Row {
    const char* code;
    int command, image, style;
    const char* hint;
  };
  const Row rows[] = {
      {"79", 121, 0, 1, "Basispunkt"},
      {"6D", 109, 1, 1, "Punkt auf einer Linie"},
      {"84", 132, 7, 1, "Schnittpunkt(e) zweier Linien"},
      {"85", 133, 8, 1, "Mittelpunkt"},
      {"7A", 122, 2, 1, "Strecke zwischen 2 Punkten"},
      {"2D", 45, 4, 1, "Vektor"},
      {"7B", 123, 3, 1, "Gerade durch 2 Punkte"},
      {"8B", 139, 27, 1, "Gerade in bestimmtem Winkel"},
      {"8A", 138, 12, 1, "Lot"},
      {"89", 137, 11, 1, "Parallele"},
      {"87", 135, 9, 1, "Mittelsenkrechte"},
      {"88", 136, 10, 1, "Winkelhalbierende"},
      {"2B", 43, 39, 1, "Halbgerade"},
      {"7C", 124, 5, 1, "Kreis um Mittelpunkt durch Kreispunkt"},
      {"81", 129, 28, 1, "Kreis mit bestimmtem Radius"},
      {"83", 131, 6, 1, "N-Eck"},
      {"98", 152, 38, 1, "Punkt an Linie binden"},
      {"99", 153, 37, 1, "Punktbindung l\xF6sen"},
      {"2F", 47, 13, 1, "Objekt an Achse spiegeln"},
      {"31", 49, 14, 1, "Objekt an Punkt spiegeln"},
      {"33", 51, 15, 1, "Objekt verschieben"},
      {"35", 53, 16, 1, "Objekt drehen"},
      {"37", 55, 17, 1, "Objekt zentrisch strecken"},
      {"38", 56, 18, 1, "Objekt an Kreis spiegeln"},
      {"9E", 158, 19, 1, "Ortslinie aufzeichnen"},
      {"72", 114, 20, 1, "Objekt l\xF6schen"},
      {"9C", 156, 21, 1, "Abstand messen"},
      {"9B", 155, 22, 1, "Winkelweite messen"},
      {"9F", 159, 40, 1, "Fl\xE4\x63heninhalt messen"},
      {"68", 104, 23, 0, "Zeichnung speichern unter..."},
      {"D7", 215, 24, 0, "Animation"},
      {"5A", 90, 26, 1, "Neue Textbox"},
      {"4E", 78, 30, 1, "Zahlobjekt"},
      {"4F", 79, 29, 1, "Termobjekt"},
      {"91", 145, 31, 1, "Makros"},
      {"1E", 30, 32, 1, "Korrektheits-Pr\xFC\x66ung"},
      {"DE", 222, 33, 1, "Ellipse"},
      {"E1", 225, 34, 1, "Parabel"},
      {"E4", 228, 35, 1, "Hyperbel"},
      {"E6", 230, 36, 1, "Funktion"},
  };
  static_assert(std::size(rows) == std::tuple_size_v<decltype(ToolButtonTable)>);
  const std::vector<QPixmap> pictures = dlg::LoadButtonImages();
  ASSERT_EQ(static_cast<int>(pictures.size()), ToolButtonImageCount);
  std::set<std::string> hints;
  std::set<QByteArray> shown;
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const Row& want = rows[i];
    const tTBDataLine& row = ToolButtonTable[i];
    SCOPED_TRACE(want.hint);
    EXPECT_EQ(static_cast<int>(row.CommandId), want.command);
    EXPECT_EQ(ReadToolCode(want.code), want.command);
    EXPECT_EQ(row.ImageIndex, want.image);
    EXPECT_EQ(row.Style, want.style);
    EXPECT_STREQ(row.Hint, want.hint);
    // A tool string of its code alone shows this button.
    FakeBar bar;
    SetupToolBar(bar, want.code);
    ASSERT_EQ(bar.VisibleTags(), std::vector<int>{want.command});
    EXPECT_EQ(bar.buttons[0].image, want.image);
    // (A button whose command cannot act adds why to its hint.)
    EXPECT_EQ(bar.buttons[0].hint.rfind(want.hint, 0), 0u) << bar.buttons[0].hint;
    // The button starts a command the executer knows.
    EXPECT_NE(FindCommandRow(row.CommandId), nullptr);
    EXPECT_TRUE(hints.insert(row.Hint).second) << "hint of two buttons";
    // Its picture is one of its own, drawn (not empty) and unlike every other button's.
    ASSERT_LT(row.ImageIndex, ToolButtonImageCount);
    const QImage image = pictures[static_cast<std::size_t>(row.ImageIndex)].toImage().convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(image.size(), QSize(32, 32));
    const QByteArray bytes(reinterpret_cast<const char*>(image.constBits()), static_cast<int>(image.sizeInBytes()));
    EXPECT_TRUE(shown.insert(bytes).second) << "picture of two buttons: " << row.ImageIndex;
    int ink = 0;
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x) ink += qAlpha(image.pixel(x, y)) > 0;
    EXPECT_GT(ink, 20) << row.ImageIndex;
  }
  // The running animation's picture is none of the buttons'.
  const QImage running = pictures[ImgAnimationRunning].toImage().convertToFormat(QImage::Format_ARGB32);
  EXPECT_EQ(shown.count(QByteArray(reinterpret_cast<const char*>(running.constBits()), static_cast<int>(running.sizeInBytes()))),
            0u);
}

TEST(SetupToolBar, ThreeCodesShowThreeCheckButtons) {
  // The function graph as a row whose kinds are not built: its button is shown disabled
  // and says why.
  const TCommandTableScope scope;
  static const TCommandRow notBuilt{.Id = TCommandId::FunctionGraph, .Use = TCommandUse::NotInThisVersion};
  RegisterCommandRow(notBuilt);
  FakeBar bar;
  SetupToolBar(bar, "797AE6");
  EXPECT_EQ(bar.VisibleTags(), (std::vector<int>{121, 122, 230}));
  const std::string hints[] = {"Basispunkt", "Strecke zwischen 2 Punkten",
                               "Funktion\n" + LoadResString(kKindsNotBuiltHintId)};
  const int images[] = {0, 2, 36};
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(bar.buttons[i].hint, hints[i]);
    EXPECT_EQ(bar.buttons[i].image, images[i]);
    EXPECT_EQ(bar.buttons[i].style, tbsCheck);
    EXPECT_EQ(bar.buttons[i].enabled, i < 2) << i;
  }
  for (int i = 3; i < 12; ++i) EXPECT_FALSE(bar.buttons[i].visible) << i;
  EXPECT_EQ(bar.AnimationButton(), nullptr);
}

TEST(SetupToolBar, EveryButtonIsEnabledExactlyWhenItsCommandCanAct) {
  for (const tTBDataLine& row : ToolButtonTable) {
    SCOPED_TRACE(row.Hint);
    FakeBar bar(1);
    char code[3];
    std::snprintf(code, sizeof code, "%02X", static_cast<unsigned>(row.CommandId));
    // A button that was disabled before is enabled again by a command that acts.
    bar.buttons[0].enabled = !CommandCanAct(row.CommandId);
    SetupToolBar(bar, code);
    ASSERT_TRUE(bar.buttons[0].visible);
    EXPECT_EQ(bar.buttons[0].enabled, CommandCanAct(row.CommandId));
    const std::string& hint = bar.buttons[0].hint;
    EXPECT_EQ(hint.rfind(row.Hint, 0), 0u) << hint;
    EXPECT_EQ(hint == row.Hint, CommandCanAct(row.CommandId)) << hint;
    if (!CommandCanAct(row.CommandId)) {
      EXPECT_EQ(hint, std::string(row.Hint) + "\n" + CannotActHint(row.CommandId));
    }
  }
}

struct ToolStringCase {
  const char* name;
  std::string tools;
  std::vector<int> tags;  // of the visible buttons, in bar order
};

class ToolStrings : public ::testing::TestWithParam<ToolStringCase> {};

TEST_P(ToolStrings, ShowTheNamedButtonsInOrder) {
  FakeBar bar;
  SetupToolBar(bar, GetParam().tools);
  EXPECT_EQ(bar.VisibleTags(), GetParam().tags);
  // The shown buttons are the first ones of the bar, without gaps.
  for (std::size_t i = 0; i < bar.buttons.size(); ++i)
    EXPECT_EQ(bar.buttons[i].visible, i < GetParam().tags.size()) << i;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ToolStrings,
    ::testing::Values(
        ToolStringCase{"Empty", "", {}},
        ToolStringCase{"UnknownCodeLeavesNoGap", "7900FF7A", {121, 122}},
        ToolStringCase{"LowerCase", "7a9e", {122, 158}},
        ToolStringCase{"RepeatedCode", "797979", {121, 121, 121}},
        // Thirty characters: cut to 24, so two unknown codes among the first twelve cost
        // two buttons, and the codes after the 24th character (7C 81 83) are never read.
        ToolStringCase{"CutToTwiceTheButtons", "7900847A2D7B8B8A00898788" "7C8183",
                       {121, 132, 122, 45, 123, 139, 138, 137, 135, 136}},
        ToolStringCase{"TwelveKnownThenMore", "796D84857A2D7B8B8A898788" "2B7C",
                       {121, 109, 132, 133, 122, 45, 123, 139, 138, 137, 135, 136}},
        // An odd last digit is a one-digit code that no row holds.
        ToolStringCase{"OddLength", "7A7", {122}},
        ToolStringCase{"OneDigit", "F", {}},
        // A pair that is no number is passed over like an unknown code.
        ToolStringCase{"NotHexSkipped", "79ZZ7A", {121, 122}},
        ToolStringCase{"SignNotHex", "-17A+1", {122}},
        ToolStringCase{"BlankNotHex", " 7 A7A", {122}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SetupToolBar, EmptyStringHidesEveryButtonAndForgetsAnimation) {
  FakeBar bar;
  SetupToolBar(bar, "79D7");
  ASSERT_EQ(bar.AnimationButton(), &bar.buttons[1]);
  SetupToolBar(bar, "");
  EXPECT_TRUE(bar.VisibleTags().empty());
  EXPECT_EQ(bar.AnimationButton(), nullptr);
}

TEST(SetupToolBar, ShorterBarReadsOnlyItsShare) {
  FakeBar bar(2);
  SetupToolBar(bar, "79007A");  // cut to "7900": one button
  EXPECT_EQ(bar.VisibleTags(), (std::vector<int>{121}));
}

TEST(SetupToolBar, ButtonThatRefusesEndsTheSetUpQuietly) {
  FakeBar bar;
  bar.buttons[2].broken = true;
  EXPECT_NO_THROW(SetupToolBar(bar, "D77A8485"));
  EXPECT_EQ(bar.AnimationButton(), &bar.buttons[0]);
  EXPECT_EQ(bar.buttons[1].tag, 122);
  EXPECT_TRUE(bar.buttons[1].visible);
  EXPECT_EQ(bar.buttons[3].tag, 0);  // not reached
}

TEST(SetMacrosButton, TheButtonIsOfferedOnlyWithAMacroToRun) {
  struct Case {
    std::vector<std::string> names;
    bool enabled;
    std::string hint;
  };
  const std::string own = FindToolButtonRow(TCommandId::MacroStep)->Hint;
  const Case cases[] = {
      {{}, false, own + "\n" + LoadResString(kNoMacrosHintId)},
      {{"Umkreis"}, true, "Umkreis"},
      {{"Umkreis", "Inkreis"}, true, own},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.names.size());
    FakeBar bar;
    // The macros button between two others, and a hidden button that still carries the
    // macros command from an earlier set-up.
    SetupToolBar(bar, "79917A");
    bar.buttons[5].tag = static_cast<int>(TCommandId::MacroStep);
    SetMacrosButton(bar, c.names);
    EXPECT_EQ(bar.buttons[1].enabled, c.enabled);
    EXPECT_EQ(bar.buttons[1].hint, c.hint);
    EXPECT_TRUE(bar.buttons[0].enabled);
    EXPECT_TRUE(bar.buttons[2].enabled);
    EXPECT_EQ(bar.buttons[5].hint, "");
  }
  EXPECT_NE(LoadResString(kNoMacrosHintId).find("keine Makros"), std::string::npos);
}

TEST(SetAnimationButton, ChangesTheRememberedButton) {
  FakeBar bar;
  SetupToolBar(bar, "7AD768");
  FakeButton& anim = bar.buttons[1];
  ASSERT_EQ(bar.AnimationButton(), &anim);
  EXPECT_EQ(anim.image, ImgAnimation);
  EXPECT_EQ(anim.style, tbsButton);
  EXPECT_EQ(anim.hint, "Animation");

  SetAnimationButton(bar, ImgAnimationRunning, CmdAnimationRunning);
  EXPECT_EQ(anim.image, 25);
  EXPECT_EQ(anim.tag, 216);
  SetAnimationButton(bar, ImgAnimation, CmdAnimation);
  EXPECT_EQ(anim.image, 24);
  EXPECT_EQ(anim.tag, 215);
  // The neighbours are untouched.
  EXPECT_EQ(bar.buttons[0].tag, 122);
  EXPECT_EQ(bar.buttons[2].tag, 104);
}

TEST(SetAnimationButton, WithoutAnimationButtonNothingChanges) {
  FakeBar bar;
  SetupToolBar(bar, "797A84");
  std::vector<FakeButton> before = bar.buttons;
  SetAnimationButton(bar, ImgAnimationRunning, CmdAnimationRunning);
  SetAnimationButton(bar, ImgAnimation, CmdAnimation);
  for (std::size_t i = 0; i < before.size(); ++i) {
    EXPECT_EQ(bar.buttons[i].image, before[i].image) << i;
    EXPECT_EQ(bar.buttons[i].tag, before[i].tag) << i;
  }
}

TEST(SetAnimationButton, FailureForgetsTheButtonSilently) {
  FakeBar bar;
  SetupToolBar(bar, "D7");
  bar.buttons[0].broken = true;
  EXPECT_NO_THROW(SetAnimationButton(bar, ImgAnimationRunning, CmdAnimationRunning));
  EXPECT_EQ(bar.AnimationButton(), nullptr);
  bar.buttons[0].broken = false;
  SetAnimationButton(bar, ImgAnimationRunning, CmdAnimationRunning);
  EXPECT_EQ(bar.buttons[0].tag, 215);  // forgotten: later calls do nothing
}

TEST(SetAnimationButton, TwoBarsKeepTheirOwnButton) {
  FakeBar first, second;
  SetupToolBar(first, "D7");
  SetupToolBar(second, "79D7");
  SetAnimationButton(first, ImgAnimationRunning, CmdAnimationRunning);
  EXPECT_EQ(first.buttons[0].tag, 216);
  EXPECT_EQ(second.buttons[1].tag, 215);
  EXPECT_EQ(second.buttons[1].image, 24);
  // Setting up the second bar again does not take the first one's button away.
  SetupToolBar(second, "79");
  SetAnimationButton(first, ImgAnimation, CmdAnimation);
  EXPECT_EQ(first.buttons[0].tag, 215);
}

// ---- The widget ----------------------------------------------------------------------

TEST(ToolBarWidget, ShowsTheButtonsOfTheToolString) {
  QWidget form;
  form.resize(60, 12 * 40);
  TToolBarWidget bar(&form);
  ASSERT_EQ(bar.ButtonCount(), 12);
  SetupToolBar(bar, "797A84D7");
  form.show();
  QApplication::processEvents();
  for (int i = 0; i < 12; ++i) EXPECT_EQ(bar.ButtonWidget(i)->isVisible(), i < 4) << i;
  EXPECT_EQ(bar.ButtonWidget(1)->toolTip(), QStringLiteral("Strecke zwischen 2 Punkten"));
  EXPECT_TRUE(bar.ButtonWidget(0)->isCheckable());
  EXPECT_FALSE(bar.ButtonWidget(3)->isCheckable());
  EXPECT_FALSE(bar.ButtonWidget(0)->icon().isNull());

  // Check buttons form a group in which all may be up.
  bar.ButtonWidget(0)->click();
  bar.ButtonWidget(1)->click();
  EXPECT_FALSE(bar.ButtonWidget(0)->isChecked());
  EXPECT_TRUE(bar.ButtonWidget(1)->isChecked());
  bar.AllUp();
  EXPECT_FALSE(bar.ButtonWidget(1)->isChecked());

  // Clicks report the button's tag; the Animation button follows the animation.
  std::vector<int> clicked;
  bar.OnButtonClick = [&](int, std::int32_t tag) { clicked.push_back(tag); };
  SetAnimationButton(bar, ImgAnimationRunning, CmdAnimationRunning);
  bar.ButtonWidget(3)->click();
  bar.ButtonWidget(1)->click();
  EXPECT_EQ(clicked, (std::vector<int>{216, 122}));
  const QImage running = bar.ButtonWidget(3)->icon().pixmap(32, 32).toImage();
  SetAnimationButton(bar, ImgAnimation, CmdAnimation);
  EXPECT_NE(bar.ButtonWidget(3)->icon().pixmap(32, 32).toImage(), running);
  EXPECT_EQ(bar.Button(3).Tag(), 215);

  bar.ButtonWidget(1)->setChecked(false);
  EXPECT_TRUE(form.grab().save(QString::fromStdString(plat_test::TestOutputPath("control-toolbar.png"))));
}

TEST(ToolBarWidget, AButtonWhoseCommandCannotActIsDisabledAndSaysWhy) {
  QWidget form;
  form.resize(60, 12 * 40);
  TToolBarWidget bar(&form);
  // Point, function graph (as a row whose kinds are not built), segment.
  const TCommandTableScope scope;
  static const TCommandRow notBuilt{.Id = TCommandId::FunctionGraph, .Use = TCommandUse::NotInThisVersion};
  RegisterCommandRow(notBuilt);
  SetupToolBar(bar, "79E67A");
  form.show();
  QApplication::processEvents();
  QToolButton* graph = bar.ButtonWidget(1);
  ASSERT_TRUE(graph->isVisible());
  EXPECT_FALSE(graph->isEnabled());
  EXPECT_FALSE(bar.Button(1).Enabled());
  const QString why = QString::fromUtf8(plat::Cp1252ToUtf8(LoadResString(kKindsNotBuiltHintId)));
  EXPECT_FALSE(why.isEmpty());
  EXPECT_EQ(graph->toolTip(), QStringLiteral("Funktion\n") + why);
  EXPECT_TRUE(graph->toolTip().contains(QString::fromUtf8("nicht verfügbar"), Qt::CaseInsensitive));
  // It takes no click; the others do.
  std::vector<int> clicked;
  bar.OnButtonClick = [&](int, std::int32_t tag) { clicked.push_back(tag); };
  graph->click();
  bar.ButtonWidget(2)->click();
  EXPECT_EQ(clicked, (std::vector<int>{122}));
  EXPECT_TRUE(bar.ButtonWidget(0)->isEnabled());
  EXPECT_EQ(bar.ButtonWidget(0)->toolTip(), QStringLiteral("Basispunkt"));
  EXPECT_TRUE(form.grab().save(QString::fromStdString(plat_test::TestOutputPath("control-toolbar-disabled.png"))));
  // Set up again with a command that acts there, the button takes clicks again.
  SetupToolBar(bar, "797A");
  EXPECT_TRUE(bar.ButtonWidget(1)->isEnabled());
  bar.ButtonWidget(1)->click();
  EXPECT_EQ(clicked, (std::vector<int>{122, 122}));
}

TEST(ToolBarWidget, PictureOutsideTheListForgetsTheAnimationButton) {
  QWidget form;
  TToolBarWidget bar(&form);
  SetupToolBar(bar, "D7");
  SetAnimationButton(bar, ToolButtonImageCount, CmdAnimationRunning);
  EXPECT_EQ(bar.AnimationButton(), nullptr);
  EXPECT_EQ(bar.Button(0).Tag(), 215);
  EXPECT_EQ(bar.Button(0).ImageIndex(), 24);
}

TEST(ToolBarWidget, ButtonsOfADestroyedBarRefuseChanges) {
  auto form = std::make_unique<QWidget>();
  TToolBarWidget bar(form.get());
  SetupToolBar(bar, "D7");
  form.reset();  // the form takes the bar with it
  EXPECT_NO_THROW(SetAnimationButton(bar, ImgAnimationRunning, CmdAnimationRunning));
  EXPECT_EQ(bar.AnimationButton(), nullptr);
  // A later load does not raise out of the set-up either.
  EXPECT_NO_THROW(SetupToolBar(bar, "797A"));
  EXPECT_FALSE(bar.Button(0).Visible());
}

TEST(ToolBarWidget, AllPictures) {
  // All 41 pictures side by side, to be looked at.
  QWidget form;
  TToolBarWidget bar(&form, 1);
  QImage sheet(41 * 34, 34, QImage::Format_ARGB32);
  sheet.fill(Qt::white);
  for (int i = 0; i < ToolButtonImageCount; ++i) {
    bar.Button(0).SetImageIndex(i);
    const QImage pic = bar.ButtonWidget(0)->icon().pixmap(32, 32).toImage();
    ASSERT_EQ(pic.size(), QSize(32, 32));
    for (int y = 0; y < 32; ++y)
      for (int x = 0; x < 32; ++x)
        if (qAlpha(pic.pixel(x, y)) > 0) sheet.setPixel(i * 34 + 1 + x, 1 + y, pic.pixel(x, y));
  }
  EXPECT_TRUE(sheet.save(QString::fromStdString(plat_test::TestOutputPath("control-toolbutton-pictures.png"))));
}

}  // namespace
