#include "control/ToolBar.h"

#include <exception>

// Rows in the order of the command list; the first row of a command wins.
const std::array<tTBDataLine, 40> ToolButtonTable{{
    {0, 121, tbsCheck, "Basispunkt"},
    {1, 109, tbsCheck, "Punkt auf einer Linie"},
    {7, 132, tbsCheck, "Schnittpunkt(e) zweier Linien"},
    {8, 133, tbsCheck, "Mittelpunkt"},
    {2, 122, tbsCheck, "Strecke zwischen 2 Punkten"},
    {4, 45, tbsCheck, "Vektor"},
    {3, 123, tbsCheck, "Gerade durch 2 Punkte"},
    {27, 139, tbsCheck, "Gerade in bestimmtem Winkel"},
    {12, 138, tbsCheck, "Lot"},
    {11, 137, tbsCheck, "Parallele"},
    {9, 135, tbsCheck, "Mittelsenkrechte"},
    {10, 136, tbsCheck, "Winkelhalbierende"},
    {39, 43, tbsCheck, "Halbgerade"},
    {5, 124, tbsCheck, "Kreis um Mittelpunkt durch Kreispunkt"},
    {28, 129, tbsCheck, "Kreis mit bestimmtem Radius"},
    {6, 131, tbsCheck, "N-Eck"},
    {38, 152, tbsCheck, "Punkt an Linie binden"},
    {37, 153, tbsCheck, "Punktbindung l\xF6sen"},
    {13, 47, tbsCheck, "Objekt an Achse spiegeln"},
    {14, 49, tbsCheck, "Objekt an Punkt spiegeln"},
    {15, 51, tbsCheck, "Objekt verschieben"},
    {16, 53, tbsCheck, "Objekt drehen"},
    {17, 55, tbsCheck, "Objekt zentrisch strecken"},
    {18, 56, tbsCheck, "Objekt an Kreis spiegeln"},
    {19, 158, tbsCheck, "Ortslinie aufzeichnen"},
    {20, 114, tbsCheck, "Objekt l\xF6schen"},
    {21, 156, tbsCheck, "Abstand messen"},
    {22, 155, tbsCheck, "Winkelweite messen"},
    {40, 159, tbsCheck, "Fl\xE4\x63heninhalt messen"},
    {23, 104, tbsButton, "Zeichnung speichern unter..."},
    {24, 215, tbsButton, "Animation"},
    {26, 90, tbsCheck, "Neue Textbox"},
    {30, 78, tbsCheck, "Zahlobjekt"},
    {29, 79, tbsCheck, "Termobjekt"},
    {31, 145, tbsCheck, "Makros"},
    {32, 30, tbsCheck, "Korrektheits-Pr\xFC\x66ung"},
    {33, 222, tbsCheck, "Ellipse"},
    {34, 225, tbsCheck, "Parabel"},
    {35, 228, tbsCheck, "Hyperbel"},
    {36, 230, tbsCheck, "Funktion"},
}};

const tTBDataLine* FindToolButtonRow(std::int32_t commandId) {
  for (const tTBDataLine& row : ToolButtonTable)
    if (row.CommandId == commandId) return &row;
  return nullptr;
}

namespace {
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}
}  // namespace

std::optional<std::int32_t> ReadToolCode(std::string_view code) {
  if (code.empty() || code.size() > 2) return std::nullopt;
  std::int32_t value = 0;
  for (char c : code) {
    const int digit = HexDigit(c);
    if (digit < 0) return std::nullopt;
    value = value * 16 + digit;
  }
  return value;
}

namespace {
void FillToolBar(IToolBar& toolBar, std::string_view toolString) {
  const int count = toolBar.ButtonCount();
  for (int i = 0; i < count; ++i) {
    try {
      toolBar.Button(i).SetVisible(false);
    } catch (const std::exception&) {
      // A button that is gone cannot be shown either.
    }
  }
  if (toolString.empty()) return;

  // Two characters name one button; what would not fit on the bar is never read.
  const std::size_t maxLength = 2 * static_cast<std::size_t>(count > 0 ? count : 0);
  if (toolString.size() > maxLength) toolString = toolString.substr(0, maxLength);

  int index = 0;
  while (!toolString.empty() && index < count) {
    const std::string_view code = toolString.substr(0, 2);
    toolString.remove_prefix(code.size());
    // A code that is no number or names no known button is passed over; the next code
    // takes the same button.
    const std::optional<std::int32_t> command = ReadToolCode(code);
    if (!command) continue;
    const tTBDataLine* row = FindToolButtonRow(*command);
    if (!row) continue;

    IToolButton& button = toolBar.Button(index);
    button.SetImageIndex(row->ImageIndex);
    button.SetTag(row->CommandId);
    button.SetStyle(row->Style);
    button.SetHint(row->Hint);
    button.SetVisible(true);
    if (row->CommandId == CmdAnimation) toolBar.SetAnimationButtonRef(&button);
    ++index;
  }
}
}  // namespace

void SetupToolBar(IToolBar& toolBar, std::string_view toolString) {
  toolBar.SetAnimationButtonRef(nullptr);
  try {
    FillToolBar(toolBar, toolString);
  } catch (const std::exception&) {
    // A button that refuses changes belongs to a bar that is gone; the load goes on
    // without it, and what was set up so far stays.
  }
}

void SetAnimationButton(IToolBar& toolBar, std::int32_t imageIndex, std::int32_t commandId) {
  IToolButton* button = toolBar.AnimationButton();
  if (!button) return;
  try {
    button->SetImageIndex(imageIndex);
    button->SetTag(commandId);
  } catch (const std::exception&) {
    // The button cannot be changed any more; later calls leave the bar alone.
    toolBar.SetAnimationButtonRef(nullptr);
  }
}
