// The control's menus as lists: the context-menu filter, the main menu's states and its
// transformation submenu, the attribute items' pictures, the save name and messages, keys.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Declar.h"
#include "base/GlobVars.h"
#include "control/CommandTable.h"
#include "control/ControlMenus.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "support/TestKinds.h"

namespace {

// Flattens one level of a menu into its tags, with -1 for a separator, so a test can compare
// order, content and separator positions in a single vector. Submenus are not entered; a test that
// wants one passes that entry's Entries.
std::vector<int> Tags(const TMenuList& list) {
  std::vector<int> tags;
  for (const TMenuEntry& e : list) tags.push_back(e.IsSeparator() ? -1 : e.Tag);
  return tags;
}

// The filter edits the menu in place. Of 13 items, 300, 75, 257, 258 and 999 go; all three
// separators stay, even the last one with nothing after it.
TEST(ControlMenus, ContextMenuKeepsOnlyItsCommandsAndEverySeparator) {
  TPopupMenu menu;
  for (int tag : {112, 300, 0, 61, 75, 257, 258, 0, 999, 113, 153, 62, 0}) {
    if (tag == 0) menu.AddSeparator();
    else menu.Add("item " + std::to_string(tag), tag, [](const TMenuItem&) {});
  }
  FilterContextMenu(menu);
  // 75 is carried out by the control but is no context-menu command; tags above 255 never are.
  EXPECT_EQ(Tags(EntriesOf(menu)), (std::vector<int>{112, -1, 61, -1, 113, 153, 62, -1}));
}

TEST(ControlMenus, AContextItemWhoseCommandCannotActIsDisabledAndSaysWhy) {
  // A locus's dynamic mode as a row whose kind is not built.
  const TCommandTableScope scope;
  // The command table keeps the address of a registered row, not a copy. A plain local declared
  // after the scope would be destroyed before the scope puts the table back, so the row is static.
  static const TCommandRow notBuilt{.Id = TCommandId::ToggleLocusDynamic, .Use = TCommandUse::NotInThisVersion};
  RegisterCommandRow(notBuilt);
  TPopupMenu menu;
  // Hide (acts), that row, a command of the numbering the viewer leaves alone.
  for (int tag : {112, 70, 0, 88}) {
    if (tag == 0) menu.AddSeparator();
    else menu.Add("item " + std::to_string(tag), tag, [](const TMenuItem&) {});
  }
  FilterContextMenu(menu);
  const TMenuList entries = EntriesOf(menu);
  // Unlike an unknown tag, a command that cannot act keeps its place in the menu. It is only
  // disabled, and its hint gives one of two reasons: the kind is not built (70) or the command has
  // no effect (88).
  ASSERT_EQ(Tags(entries), (std::vector<int>{112, 70, -1, 88}));
  EXPECT_TRUE(entries[0].Enabled);
  EXPECT_TRUE(entries[0].Hint.empty());
  EXPECT_FALSE(entries[1].Enabled);
  EXPECT_EQ(entries[1].Hint, LoadResString(kKindsNotBuiltHintId));
  EXPECT_TRUE(entries[2].Hint.empty());
  EXPECT_FALSE(entries[3].Enabled);
  EXPECT_EQ(entries[3].Hint, LoadResString(kNoActionHintId));
  // The reasons are German texts of the string table.
  EXPECT_NE(entries[1].Hint.find("Nicht verf\xFCgbar"), std::string::npos);
  EXPECT_NE(entries[3].Hint.find("keine Wirkung"), std::string::npos);
}

TEST(ControlMenus, MainMenuWithoutConstructionOffersOnlyResetAndAbout) {
  bool made = false;
  const TMenuList menu = BuildMainMenu(MainMenuStateOf(nullptr, false, false), made);
  ASSERT_EQ(menu.size(), 12u);
  EXPECT_EQ(Tags(menu), (std::vector<int>{kMainReset, kMainSave, -1, kMainDelete, kMainUndelete, kMainShowHidden, -1,
                                          kMainZoomIn, kMainZoomOut, -1, kMainLogo, kMainAbout}));
  // Separators are skipped, so their Enabled value is left open.
  for (const TMenuEntry& e : menu)
    if (!e.IsSeparator()) {
      EXPECT_EQ(e.Enabled, e.Tag == kMainReset || e.Tag == kMainAbout) << e.Caption;
    }
  // With no transformations to list, the builder leaves the flag alone and adds no submenu, hence
  // 12 entries rather than 13.
  EXPECT_FALSE(made);
}

TEST(ControlMenus, MainMenuStatesFollowTheConstruction) {
  StartModel();
  struct Case {
    bool undo, hidden, bigLogo, toolBar;
  };
  // The four cases run through every combination of undo with hidden and of bigLogo with toolBar.
  // An entry that followed its neighbour's state would therefore fail in at least one case.
  for (const Case c : {Case{false, false, false, false}, Case{true, false, true, true}, Case{false, true, false, true},
                       Case{true, true, true, false}}) {
    TMainMenuState s;
    s.HasConstruction = true;
    s.UndoRange = c.undo;
    s.HiddenObjects = c.hidden;
    s.BigLogoShown = c.bigLogo;
    s.ToolBarOn = c.toolBar;
    bool made = false;
    const TMenuList menu = BuildMainMenu(s, made);
    ASSERT_EQ(menu.size(), 12u);
    // Entries are addressed by position, in the order the previous test pins: 1 save, 3 delete, 4
    // undelete, 5 show hidden, 7 and 8 zoom, 10 logo.
    EXPECT_TRUE(menu[1].Enabled);
    EXPECT_TRUE(menu[3].Enabled);
    EXPECT_EQ(menu[4].Enabled, c.undo);
    EXPECT_EQ(menu[5].Enabled, c.hidden);
    EXPECT_TRUE(menu[7].Enabled);
    EXPECT_TRUE(menu[8].Enabled);
    // The two logo states are independent: the caption follows whether the big logo is shown,
    // while the entry is enabled by the tool bar alone.
    EXPECT_EQ(menu[10].Caption, c.bigLogo ? MsgText[54] : MsgText[53]);
    EXPECT_EQ(menu[10].Enabled, c.toolBar);
  }
}

TEST(ControlMenus, TransformationSubmenuStandsAtSixOnceMade) {
  TMainMenuState s;
  s.HasConstruction = true;
  s.ToolBarOn = true;
  s.Transformations = {{7, "Spiegelung a"}, {12, "Drehung b"}};
  bool made = false;
  TMenuList menu = BuildMainMenu(s, made);
  ASSERT_EQ(menu.size(), 13u);
  EXPECT_TRUE(made);
  EXPECT_EQ(menu[6].Name, "MapMenu");
  EXPECT_EQ(menu[6].Caption, "Objekt abbilden mit...");
  // A tag is the base plus the transformation's own number, not its position. The numbers 7 and 12
  // are not consecutive, so tags counted from 0 would be noticed.
  EXPECT_EQ(Tags(menu[6].Entries), (std::vector<int>{kMapItemTagBase + 7, kMapItemTagBase + 12}));
  EXPECT_EQ(menu[6].Entries[1].Caption, "Drehung b");
  // The submenu at 6 moves everything behind it down by one: zoom in from 7 to 8, the logo from 10
  // to 11.
  EXPECT_EQ(menu[8].Tag, kMainZoomIn);
  EXPECT_EQ(menu[11].Tag, kMainLogo);
  // A construction without transformations keeps the (now empty) submenu.
  s.Transformations.clear();
  // The flag carries over between calls and is still true here, which is what keeps the empty
  // submenu. With a fresh false flag the same state would give 12 entries.
  menu = BuildMainMenu(s, made);
  ASSERT_EQ(menu.size(), 13u);
  EXPECT_EQ(menu[6].Name, "MapMenu");
  EXPECT_TRUE(menu[6].Entries.empty());
}

// Each tag is the value's index counted from 0, the same index DrawAttributeItem takes to draw the
// item. The colour command has no list of values, so its menu is empty.
TEST(ControlMenus, AttributeMenusIndexTheirValues) {
  EXPECT_EQ(Tags(AttributeMenu(TCommandId::ChangePointShape)), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(AttributeMenu(TCommandId::ChangePointShape)[4].Caption, "Kreuz, aufrecht");
  EXPECT_EQ(Tags(AttributeMenu(TCommandId::ChangeLineStyle)), (std::vector<int>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(Tags(AttributeMenu(TCommandId::ChangeFill)), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ(AttributeMenu(TCommandId::ChangeFill)[8].Caption, "Zufallsmuster");
  EXPECT_TRUE(AttributeMenu(TCommandId::ChangeColor).empty());
  EXPECT_EQ(Tags(MacrosMenu({"M1", "M2"})), (std::vector<int>{0, 1}));
}

// The line-style items: background 3 pixels inside, a line from 8 pixels inside the left
// edge to 9 inside the right, one pixel above the middle, as wide as its style.
TEST(ControlMenus, LineStyleItemsAreDrawnAsTheirStyle) {
  const TMenuColours colours{plat::MakeColor(240, 240, 240), plat::MakeColor(0, 0, 200), plat::kWhite};
  struct Case {
    int index;
    bool selected;
    int rows;      // rows of the line
    bool gaps;     // a styled pen leaves gaps
  };
  for (const Case c : {Case{0, false, 1, false}, Case{1, false, 3, false}, Case{2, true, 5, false},
                       Case{3, false, 1, true}, Case{4, true, 1, true}, Case{5, false, 1, true}}) {
    // The bitmap starts in a colour that none of the menu colours uses, so a pixel still holding
    // it was not painted.
    plat::Bitmap bitmap(80, 20, plat::MakeColor(1, 2, 3));
    plat::Canvas canvas(bitmap);
    DrawAttributeItem(canvas, TCommandId::ChangeLineStyle, c.index, {0, 0, 80, 20}, c.selected, colours);
    const plat::Color back = c.selected ? colours.Highlight : colours.Menu;
    const plat::Color ink = c.selected ? colours.HighlightText : plat::kBlack;
    SCOPED_TRACE(c.index);
    // The inset is horizontal only: row 2 is already painted at column 3. In a width of 80 the
    // background covers columns 3 to 76, and 77 is the first one untouched on the right.
    EXPECT_EQ(bitmap.Pixel(2, 2), plat::MakeColor(1, 2, 3));  // outside the background
    EXPECT_EQ(bitmap.Pixel(3, 2), back);
    EXPECT_EQ(bitmap.Pixel(76, 2), back);
    EXPECT_EQ(bitmap.Pixel(77, 2), plat::MakeColor(1, 2, 3));
    int inkRows = 0;
    for (int y = 0; y < 20; ++y) {
      bool any = false;
      // Columns 8 to 70 are the line's extent (80 - 9 = 71, exclusive). One ink pixel is enough to
      // count a row, so the gaps of a styled pen do not lower the count.
      for (int x = 8; x < 71; ++x) any = any || bitmap.Pixel(x, y) == ink;
      inkRows += any;
    }
    EXPECT_EQ(inkRows, c.rows);
    // Half of the height 20 is 10, and one above it is row 9. Styled lines must start with ink
    // too, not with a gap.
    EXPECT_EQ(bitmap.Pixel(8, 9), ink);
    // A pen 3 or 5 wide may reach past its starting point, so the pixel before the start is
    // checked only for one-row lines.
    if (c.rows == 1) {
      EXPECT_EQ(bitmap.Pixel(7, 9), back);
    }
    EXPECT_EQ(bitmap.Pixel(75, 9), back);
    int gaps = 0;
    for (int x = 8; x < 71; ++x) gaps += bitmap.Pixel(x, 9) != ink;
    EXPECT_EQ(gaps > 0, c.gaps);
  }
}

TEST(ControlMenus, ShapeAndPatternPicturesDifferByIndex) {
  for (TCommandId command : {TCommandId::ChangePointShape, TCommandId::ChangeFill}) {
    // The count comes from the menu itself, so an added item is drawn and compared as well. At
    // present that is 6 shapes with 15 pairs and 9 patterns with 36.
    const int count = static_cast<int>(AttributeMenu(command).size());
    std::vector<plat::Bitmap> pictures;
    for (int i = 0; i < count; ++i) {
      pictures.emplace_back(16, 16);
      // The canvas lives for one round only. The next emplace_back may move the bitmaps to new
      // storage, and a canvas kept longer would refer to the old one.
      plat::Canvas canvas(pictures.back());
      DrawAttributeItem(canvas, command, i, {0, 0, 16, 16}, false, TMenuColours{});
    }
    for (int i = 0; i < count; ++i)
      for (int k = i + 1; k < count; ++k) {
        bool differ = false;
        for (int y = 0; y < 16 && !differ; ++y)
          for (int x = 0; x < 16 && !differ; ++x) differ = pictures[i].Pixel(x, y) != pictures[k].Pixel(x, y);
        EXPECT_TRUE(differ) << command << ": " << i << " and " << k;
      }
  }
}

// Only a dot in the last path part starts an extension, with either slash as separator: "/d.v/x"
// gets ".pnz" appended, whereas "/d/x.txt" has its ending replaced. An upper-case ending becomes
// lower case.
TEST(ControlMenus, SaveNameGetsThePnzExtension) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"/d/x.txt", "/d/x.pnz"}, {"/d/x", "/d/x.pnz"},         {"/d.v/x", "/d.v/x.pnz"},
      {"a.b.pnz", "a.b.pnz"},   {"C:\\d.e\\x", "C:\\d.e\\x.pnz"}, {"/d/x.PNZ", "/d/x.pnz"}};
  for (const auto& [chosen, target] : cases) EXPECT_EQ(SaveTargetName(chosen), target) << chosen;
}

TEST(ControlMenus, SaveResultsHaveTheirMessages) {
  StartModel();
  EXPECT_EQ(SaveResultText(0, "x.pnz"), "");
  const std::string failed = SaveResultText(1, "x.pnz");
  EXPECT_NE(failed.find("x.pnz"), std::string::npos);
  // Searching for an empty string succeeds at position 0. Without this guard an unloaded text
  // would fail the check for result 1 and let the one for result 2 pass without proving anything.
  ASSERT_FALSE(FileMsgText[25].empty());
  EXPECT_EQ(failed.find(FileMsgText[25]), std::string::npos);
  const std::string readOnly = SaveResultText(2, "x.pnz");
  EXPECT_NE(readOnly.find("x.pnz"), std::string::npos);
  EXPECT_NE(readOnly.find(FileMsgText[25]), std::string::npos);
}

// The same character can mean different things by its origin: '*', '+' and '-' control the
// animation from the keypad and do nothing from the main keyboard. Key 27 is Escape.
TEST(ControlMenus, KeysByKeyboardPart) {
  struct Case {
    int key;
    bool keypad;
    TKeyAction action;
  };
  for (const Case c : {Case{27, false, TKeyAction::Cancel}, Case{'G', false, TKeyAction::ZoomIn},
                       Case{'K', false, TKeyAction::ZoomOut}, Case{'*', true, TKeyAction::AnimationStar},
                       Case{'+', true, TKeyAction::AnimationPlus}, Case{'-', true, TKeyAction::AnimationMinus},
                       Case{'*', false, TKeyAction::None}, Case{'+', false, TKeyAction::None},
                       Case{'-', false, TKeyAction::None}, Case{'A', false, TKeyAction::None},
                       Case{'Z', false, TKeyAction::None}})
    EXPECT_EQ(KeyActionOf(c.key, c.keypad), c.action) << c.key << " " << c.keypad;
}

}  // namespace
