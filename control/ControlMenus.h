#pragma once
// The control's menus as plain lists (captions, tags, enabled and checked states), the
// filter of an object's context menu, the keys, the save name and the save messages, and
// the pictures of the attribute menus' items. The widget code turns the lists into real
// menus; everything here runs without a widget.
#include <string>
#include <vector>

#include "base/PopupMenu.h"
#include "model/CommandCodes.h"
#include "platform/Canvas.h"

class TRezObjListe;

// One item of a menu: a separator has the caption "-"; an item with entries is a submenu.
struct TMenuEntry {
  std::string Caption;  // Windows-1252
  int Tag = 0;
  bool Enabled = true;
  bool Checked = false;
  std::string Name;  // the component name of a submenu
  std::string Hint;  // Windows-1252; the tool tip, why a disabled item is not offered
  std::vector<TMenuEntry> Entries;
  bool IsSeparator() const { return Caption == "-"; }
};
using TMenuList = std::vector<TMenuEntry>;

// Tags of the main menu's items.
enum : int {
  kMainReset = 1,
  kMainSave,
  kMainDelete,
  kMainUndelete,
  kMainShowHidden,
  kMainZoomIn,
  kMainZoomOut,
  kMainLogo,
  kMainAbout,
};

// The zoom factors of the menu items and keys (0.66666, not 2/3: stored scales keep it).
inline constexpr double kZoomInFactor = 1.5;
inline constexpr double kZoomOutFactor = 0.66666;

// The tag of a transformation's item in the submenu: this plus its list index.
inline constexpr int kMapItemTagBase = 1000;

// What the main menu shows of the construction and the control.
struct TMainMenuState {
  bool HasConstruction = false;
  bool UndoRange = false;      // LastActive + 1 < object count
  bool HiddenObjects = false;  // CountHidden() > 0
  bool BigLogoShown = false;
  bool ToolBarOn = false;
  // The active transformations in list order: list index and description.
  std::vector<std::pair<int, std::string>> Transformations;
};
TMainMenuState MainMenuStateOf(const TRezObjListe* list, bool bigLogoShown, bool toolBarOn);

// The main menu for a state. The transformation submenu "Objekt abbilden mit..." (name
// "MapMenu", its items tagged kMapItemTagBase + list index) stands at index 6 once it has been
// made: `mapMenuMade` is set the first time a transformation is met and keeps it.
TMenuList BuildMainMenu(const TMainMenuState& state, bool& mapMenuMade);

// Deletes, from the last item to the first, every item that is not a separator and whose
// tag is not a context-menu command.
void FilterContextMenu(TPopupMenu& menu);
// The entries of an object's context menu. An item whose command cannot act in this
// version (CommandCanAct) is disabled, with the reason as its hint.
TMenuList EntriesOf(const TPopupMenu& menu);

// The attribute menus of the commands ChangePointShape, ChangeLineStyle and ChangeFill;
// the item's index is the value. Empty for other commands.
TMenuList AttributeMenu(TCommandId command);
// The macros menu: one item per macro name, tagged with its index.
TMenuList MacrosMenu(const std::vector<std::string>& macroNames);

// Commands a context menu item carries out on its object at once (value 0).
bool AppliesDirectly(TCommandId command);

// Draws an attribute menu's item into `box` of the canvas: the line styles as the text
// has them (80 x 20), the point shapes and fill patterns as small pictures.
struct TMenuColours {
  plat::Color Menu = plat::kWhite;
  plat::Color Highlight = plat::kBlack;
  plat::Color HighlightText = plat::kWhite;
};
void DrawAttributeItem(plat::Canvas& canvas, TCommandId command, int index, const plat::Rect& box, bool selected,
                       const TMenuColours& colours);

// The file a save dialog's choice is written to: its extension replaced by ".pnz".
std::string SaveTargetName(const std::string& chosen);
// The message after a save (Windows-1252; the file name for "%s"); empty when it was written.
std::string SaveResultText(int saveResult, const std::string& fileName1252);
// The question before an existing file is replaced.
std::string OverwriteQuestion(const std::string& fileName1252);

// What a key does; keypad tells the numeric keypad's keys from the main keyboard's.
enum class TKeyAction { None, Cancel, ZoomIn, ZoomOut, AnimationStar, AnimationPlus, AnimationMinus };
// `key`: an upper-case letter, '*', '+', '-' or 27 for Esc.
TKeyAction KeyActionOf(int key, bool keypad);
