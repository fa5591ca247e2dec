/*
 * Builds the control's menus as plain entry lists and makes the small decisions around them: what
 * an owner-drawn entry looks like, which name a file is saved under, what a key does. For the main
 * menu, a snapshot of the construction is taken first and the entries are built from that snapshot
 * alone. A context menu is first pruned in place and then converted to entries, where the command
 * table decides what is disabled and why. The attribute menus and their drawing code share one
 * numbering, so an entry's tag, its caption and its picture must stay in step.
 */
#include "control/ControlMenus.h"

#include <algorithm>
#include <array>
#include <memory>

#include "base/Declar.h"
#include "base/Format.h"
#include "base/GlobVars.h"
#include "control/CommandTable.h"
#include "control/FileIO.h"
#include "model/DrawUtils.h"
#include "model/RezObjListe.h"
#include "model/RezTransformation.h"

namespace {

TMenuEntry Item(std::string caption, int tag, bool enabled = true) {
  TMenuEntry e;
  e.Caption = std::move(caption);
  e.Tag = tag;
  e.Enabled = enabled;
  return e;
}
TMenuEntry Separator() { return Item("-", 0); }

// The position is the shape index: DrawAttributeItem draws the same six shapes under 0 to 5, so
// reordering one side needs the other changed too.
const std::array<const char*, 6> kShapeCaptions = {
    "Gef\xFCllter Kreis", "Gef\xFClltes Quadrat", "Hohler Kreis", "Hohles Quadrat", "Kreuz, aufrecht",
    "Kreuz, diagonal"};
// Positions 0 to 7 are cast to a brush style when drawn; position 8, the random pattern, has a
// tile of its own.
const std::array<const char*, 9> kPatternCaptions = {
    "Voll gef\xFCllt",          "Ohne F\xFCllung",           "Horizontale Linien",
    "Vertikale Linien",         "Schr\xE4ge Linien nach rechts", "Schr\xE4ge Linien nach links",
    "Kariert, vertikal + horizontal", "Kariert, diagonal",     "Zufallsmuster"};

// The tile of the random pattern: the same dots every time.
std::shared_ptr<const plat::Bitmap> RandomTile(plat::Color colour) {
  auto tile = std::make_shared<plat::Bitmap>(8, 8);
  // The fixed seed is what makes the dots repeat from call to call.
  unsigned state = 0x2545F491u;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      state = state * 1103515245u + 12345u;
      // Two middle bits of the state are tested, since the low bits of such a generator repeat
      // after a few steps. Both are zero in about one case of four, so roughly a quarter of the 64
      // pixels take the colour and the others are white.
      tile->SetPixel(x, y, ((state >> 16) & 3) == 0 ? colour : plat::kWhite);
    }
  return tile;
}

}  // namespace

TMainMenuState MainMenuStateOf(const TRezObjListe* list, bool bigLogoShown, bool toolBarOn) {
  TMainMenuState s;
  s.BigLogoShown = bigLogoShown;
  s.ToolBarOn = toolBarOn;
  // Without a construction only the two flags passed in are set; the other fields keep their
  // defaults.
  if (!list) return s;
  s.HasConstruction = true;
  // True while objects lie behind the last active one: with 10 objects and a last active index of
  // 7, 8 < 10 holds; with index 9 it does not.
  s.UndoRange = list->LastActive() + 1 < list->Count();
  s.HiddenObjects = list->CountHidden() > 0;
  // Only active transformations are offered. The list index is kept with the text because the menu
  // tag is made from it.
  for (int i = 0; i <= list->LastActive() && i < list->Count(); ++i)
    if (const auto* t = dynamic_cast<const TGTransformation*>(list->Get(i))) {
      std::string text;
      t->GetDescription(text);
      s.Transformations.emplace_back(i, text);
    }
  return s;
}

// The flag mapMenuMade belongs to the caller and is only ever set here, never cleared. Once a
// transformation has been seen, the submenu stays in later menus, without entries when there is
// none to offer.
TMenuList BuildMainMenu(const TMainMenuState& state, bool& mapMenuMade) {
  const bool on = state.HasConstruction;
  // Some plain letters are written as escapes too: a hex escape takes in every hex digit after it,
  // so a bare c, b or e would be read as part of the umlaut's code.
  TMenuList menu = {Item("Zeichnung zur\xFC\x63ksetzen", kMainReset),
                    Item("Zeichnung speichern unter...", kMainSave, on),
                    Separator(),
                    Item("Objekt l\xF6schen", kMainDelete, on),
                    Item("Letzte L\xF6schung widerrufen", kMainUndelete, on && state.UndoRange),
                    Item("Alle verborgenen Objekte anzeigen", kMainShowHidden, on && state.HiddenObjects),
                    Separator(),
                    Item("Zeichnung vergr\xF6\xDF\x65rn", kMainZoomIn, on),
                    Item("Zeichnung verkleinern", kMainZoomOut, on),
                    Separator(),
                    Item(on && state.BigLogoShown ? MsgText[54] : MsgText[53], kMainLogo, on && state.ToolBarOn),
                    Item("\xDC\x62\x65r...", kMainAbout)};
  if (on && !state.Transformations.empty()) mapMenuMade = true;
  if (mapMenuMade) {
    TMenuEntry map = Item("Objekt abbilden mit...", 0);
    map.Name = "MapMenu";
    if (on)
      for (const auto& [index, description] : state.Transformations) map.Entries.push_back(Item(description, kMapItemTagBase + index));
    // Position 6 is right behind the entry for hidden objects and before the second separator;
    // adding or removing an entry above shifts it.
    menu.insert(menu.begin() + 6, std::move(map));
  }
  return menu;
}

void FilterContextMenu(TPopupMenu& menu) {
  // Runs backwards so that an erase moves only items already looked at. Separators are kept
  // whatever happens to their neighbours.
  for (int i = menu.Count() - 1; i >= 0; --i) {
    const TMenuItem& item = menu.Items[static_cast<std::size_t>(i)];
    if (!item.IsSeparator() && (item.Tag > 255 || !IsContextMenuCmd(item.Tag)))
      menu.Items.erase(menu.Items.begin() + i);
  }
}

TMenuList EntriesOf(const TPopupMenu& menu) {
  TMenuList list;
  for (const TMenuItem& item : menu.Items) {
    TMenuEntry e = Item(item.Caption, item.Tag, item.Enabled);
    e.Checked = item.Checked;
    if (!item.IsSeparator()) {
      // A hint can only disable: an entry that was already disabled stays so even when its command
      // can act.
      e.Hint = CannotActHint(static_cast<TCommandId>(item.Tag));
      if (!e.Hint.empty()) e.Enabled = false;
    }
    list.push_back(std::move(e));
  }
  return list;
}

// The tag of each entry is its position, in the numbering DrawAttributeItem uses for its index.
// Commands without an attribute menu get an empty list.
TMenuList AttributeMenu(TCommandId command) {
  TMenuList list;
  switch (command) {
    case TCommandId::ChangePointShape:
      for (int i = 0; i < static_cast<int>(kShapeCaptions.size()); ++i) list.push_back(Item(kShapeCaptions[i], i));
      break;
    case TCommandId::ChangeLineStyle:
      // No captions: the drawn sample line stands for the text.
      for (int i = 0; i < 6; ++i) list.push_back(Item("", i));
      break;
    case TCommandId::ChangeFill:
      for (int i = 0; i < static_cast<int>(kPatternCaptions.size()); ++i)
        list.push_back(Item(kPatternCaptions[i], i));
      break;
    default: break;
  }
  return list;
}

TMenuList MacrosMenu(const std::vector<std::string>& macroNames) {
  TMenuList list;
  // The tag is the position in macroNames, so macros with equal names remain distinct.
  for (int i = 0; i < static_cast<int>(macroNames.size()); ++i) list.push_back(Item(macroNames[i], i));
  return list;
}

// The commands that AttributeMenu has entries for are not among these and answer false.
bool AppliesDirectly(TCommandId command) {
  using enum TCommandId;
  switch (command) {
    case EditRadiusTerm: case EditAngleTerm: case EditCoordinateTerms: case ToggleLineWidth:
    case ToggleLocusDynamic: case ToggleLocusDots: case EditSliderRange: case EditTermObject:
    case FitLocusCurve: case EditFunctionTerm: case Reserved88: case SetTracePoint: case HideOrShow:
    case RenameOrEditText: case BindPoint: case UnbindPoint:
      return true;
    default:
      return false;
  }
}

// Leaves its pen, brush and, for line styles, background mode set on the canvas, so the caller
// must not count on the earlier ones.
void DrawAttributeItem(plat::Canvas& canvas, TCommandId command, int index, const plat::Rect& box, bool selected,
                       const TMenuColours& colours) {
  const plat::Color ink = selected ? colours.HighlightText : plat::kBlack;
  const int midY = (box.top + box.bottom) / 2;
  if (command == TCommandId::ChangeLineStyle) {
    // Background 3 pixels inside the left and right edges, without outline.
    canvas.brush = plat::Brush(selected ? colours.Highlight : colours.Menu);
    canvas.FillRect({box.left + 3, box.top, box.right - 3, box.bottom});
    canvas.pen = plat::Pen{};
    canvas.pen.color = ink;
    // Index 0 keeps the default pen, recoloured.
    switch (index) {
      case 1: canvas.pen.width = 3; break;
      case 2: canvas.pen.width = 5; break;
      case 3: canvas.pen.style = plat::PenStyle::Dash; break;
      case 4: canvas.pen.style = plat::PenStyle::Dot; break;
      case 5: canvas.pen.style = plat::PenStyle::DashDot; break;
      default: break;
    }
    canvas.backgroundMode = plat::BackgroundMode::Transparent;
    canvas.MoveTo(box.left + 8, midY - 1);
    canvas.LineTo(box.right - 9, midY - 1);
    return;
  }
  canvas.brush = plat::Brush(selected ? colours.Highlight : colours.Menu);
  canvas.FillRect(box);
  canvas.pen = plat::Pen{};
  canvas.pen.color = ink;
  const int midX = (box.left + box.right) / 2;
  if (command == TCommandId::ChangePointShape) {
    // A quarter of the shorter side, but at least 2 so that a tiny box still shows a shape: a box
    // 80 by 20 gives 5.
    const int r = std::max(2, std::min(box.right - box.left, box.bottom - box.top) / 4);
    // The extra 1 makes the extent 2r + 1, 11 for r = 5, which centres the shape on midX and midY
    // when the far edges are exclusive.
    const plat::Rect shape{midX - r, midY - r, midX + r + 1, midY + r + 1};
    switch (index) {
      case 0: canvas.brush = plat::Brush(ink); canvas.Ellipse(shape); break;
      case 1: canvas.brush = plat::Brush(ink); canvas.Rectangle(shape); break;
      case 2: canvas.brush = plat::Brush(ink, plat::BrushStyle::Clear); canvas.Ellipse(shape); break;
      case 3: canvas.brush = plat::Brush(ink, plat::BrushStyle::Clear); canvas.Rectangle(shape); break;
      case 4: DrawPlusMark(canvas, 1, midX, midY, r); break;
      case 5: DrawCrossMark(canvas, 1, midX, midY, r); break;
      default: break;
    }
  } else if (command == TCommandId::ChangeFill) {
    const plat::Rect swatch{box.left + 2, box.top + 2, box.right - 2, box.bottom - 2};
    canvas.brush = plat::Brush(plat::kWhite);
    // White goes down first so that gaps in a pattern do not show the menu colour. The inset of 2
    // leaves the highlight visible as a frame.
    canvas.FillRect(swatch);
    if (index == 8) canvas.brush = plat::Brush(plat::kBlack, plat::BrushStyle::Pattern, RandomTile(plat::kBlack));
    else canvas.brush = plat::Brush(plat::kBlack, static_cast<plat::BrushStyle>(std::clamp(index, 0, 7)));
    canvas.pen.color = plat::kBlack;
    canvas.Rectangle(swatch);
  }
}

std::string SaveTargetName(const std::string& chosen) {
  const std::size_t folder = chosen.find_last_of("/\\:");
  const std::size_t start = folder == std::string::npos ? 0 : folder + 1;
  const std::size_t dot = chosen.rfind('.');
  // A dot before the last folder separator belongs to a folder name: "a.b/plan" has its dot at 1
  // and its name from 4, so it becomes "a.b/plan.pnz". A dot within the name starts an ending that
  // is replaced: "plan.xml" becomes "plan.pnz".
  if (dot == std::string::npos || dot < start) return chosen + ".pnz";
  return chosen.substr(0, dot) + ".pnz";
}

std::string SaveResultText(int saveResult, const std::string& fileName1252) {
  // Empty text means success. Any other result gets the general sentence, and two of them add
  // their reason.
  if (saveResult == 0) return {};
  std::string text = FormatMsg("Die Datei \"%s\"\r\nkonnte nicht gespeichert werden.", {fileName1252});
  if (saveResult == kSaveNotWritable) text += FileMsgText[25];
  if (saveResult == kSaveNotRegular) text += LoadResString(kResSaveNotRegular);
  return text;
}

std::string OverwriteQuestion(const std::string& fileName1252) {
  return FormatMsg("Die Datei \"%s\" existiert bereits.\r\nSoll sie ersetzt werden?", {fileName1252});
}

TKeyAction KeyActionOf(int key, bool keypad) {
  // Letters match in upper case only. The three animation keys count only from the keypad; the
  // same characters from the main keys do nothing.
  switch (key) {
    case 27: return TKeyAction::Cancel;
    case 'G': return TKeyAction::ZoomIn;
    case 'K': return TKeyAction::ZoomOut;
    case '*': return keypad ? TKeyAction::AnimationStar : TKeyAction::None;
    case '+': return keypad ? TKeyAction::AnimationPlus : TKeyAction::None;
    case '-': return keypad ? TKeyAction::AnimationMinus : TKeyAction::None;
    default: return TKeyAction::None;
  }
}
