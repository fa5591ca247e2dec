#include "control/ToolBar.h"

#include <exception>

#include "base/Declar.h"
#include "control/CommandTable.h"

namespace {
using C = TCommandId;
}  // namespace

// Rows in the order of the command list; the first row of a command wins.
const std::array<tTBDataLine, 40> ToolButtonTable{{
    {0, C::FreePoint, tbsCheck, "Basispunkt"},
    {1, C::PointOnLine, tbsCheck, "Punkt auf einer Linie"},
    {7, C::Intersection, tbsCheck, "Schnittpunkt(e) zweier Linien"},
    {8, C::Midpoint, tbsCheck, "Mittelpunkt"},
    {2, C::Segment, tbsCheck, "Strecke zwischen 2 Punkten"},
    {4, C::Vector, tbsCheck, "Vektor"},
    {3, C::Line, tbsCheck, "Gerade durch 2 Punkte"},
    {27, C::LineAtAngle, tbsCheck, "Gerade in bestimmtem Winkel"},
    {12, C::Perpendicular, tbsCheck, "Lot"},
    {11, C::Parallel, tbsCheck, "Parallele"},
    {9, C::PerpendicularBisector, tbsCheck, "Mittelsenkrechte"},
    {10, C::AngleBisector, tbsCheck, "Winkelhalbierende"},
    {39, C::Ray, tbsCheck, "Halbgerade"},
    {5, C::Circle, tbsCheck, "Kreis um Mittelpunkt durch Kreispunkt"},
    {28, C::CircleWithRadius, tbsCheck, "Kreis mit bestimmtem Radius"},
    {6, C::Polygon, tbsCheck, "N-Eck"},
    {38, C::BindPoint, tbsCheck, "Punkt an Linie binden"},
    {37, C::UnbindPoint, tbsCheck, "Punktbindung l\xF6sen"},
    {13, C::ReflectInLine, tbsCheck, "Objekt an Achse spiegeln"},
    {14, C::ReflectInPoint, tbsCheck, "Objekt an Punkt spiegeln"},
    {15, C::Translate, tbsCheck, "Objekt verschieben"},
    {16, C::Rotate, tbsCheck, "Objekt drehen"},
    {17, C::Dilate, tbsCheck, "Objekt zentrisch strecken"},
    {18, C::InvertInCircle, tbsCheck, "Objekt an Kreis spiegeln"},
    {19, C::RecordLocus, tbsCheck, "Ortslinie aufzeichnen"},
    {20, C::Delete, tbsCheck, "Objekt l\xF6schen"},
    {21, C::MeasureDistance, tbsCheck, "Abstand messen"},
    {22, C::MeasureAngle, tbsCheck, "Winkelweite messen"},
    {40, C::MeasureArea, tbsCheck, "Fl\xE4\x63heninhalt messen"},
    {23, C::SaveAs, tbsButton, "Zeichnung speichern unter..."},
    {24, C::AnimateForward, tbsButton, "Animation"},
    {26, C::NewTextBox, tbsCheck, "Neue Textbox"},
    {30, C::NewSlider, tbsCheck, "Zahlobjekt"},
    {29, C::NewTermObject, tbsCheck, "Termobjekt"},
    {31, C::MacroStep, tbsCheck, "Makros"},
    {32, C::TaskCheck, tbsCheck, "Korrektheits-Pr\xFC\x66ung"},
    {33, C::EllipseFromFoci, tbsCheck, "Ellipse"},
    {34, C::ParabolaFromFocus, tbsCheck, "Parabel"},
    {35, C::HyperbolaFromFoci, tbsCheck, "Hyperbel"},
    {36, C::FunctionGraph, tbsCheck, "Funktion"},
}};

const tTBDataLine* FindToolButtonRow(TCommandId commandId) {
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

std::string ToolButtonHint(const tTBDataLine& row) {
  const std::string why = CannotActHint(row.CommandId);
  return why.empty() ? std::string(row.Hint) : std::string(row.Hint) + "\n" + why;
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
    const tTBDataLine* row = FindToolButtonRow(static_cast<TCommandId>(*command));
    if (!row) continue;

    IToolButton& button = toolBar.Button(index);
    button.SetImageIndex(row->ImageIndex);
    button.SetTag(static_cast<std::int32_t>(row->CommandId));
    button.SetStyle(row->Style);
    button.SetHint(ToolButtonHint(*row));
    button.SetEnabled(CommandCanAct(row->CommandId));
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

void SetMacrosButton(IToolBar& toolBar, const std::vector<std::string>& macroNames) {
  const tTBDataLine* row = FindToolButtonRow(TCommandId::MacroStep);
  try {
    for (int i = 0; i < toolBar.ButtonCount(); ++i) {
      IToolButton& button = toolBar.Button(i);
      if (!button.Visible() || button.Tag() != static_cast<std::int32_t>(TCommandId::MacroStep)) continue;
      button.SetEnabled(!macroNames.empty());
      if (macroNames.empty()) button.SetHint(ToolButtonHint(*row) + "\n" + LoadResString(kNoMacrosHintId));
      else if (macroNames.size() == 1) button.SetHint(macroNames.front());
      else button.SetHint(ToolButtonHint(*row));
    }
  } catch (const std::exception&) {
    // A button that refuses changes belongs to a bar that is gone.
  }
}

void SetAnimationButton(IToolBar& toolBar, std::int32_t imageIndex, TCommandId commandId) {
  IToolButton* button = toolBar.AnimationButton();
  if (!button) return;
  try {
    button->SetImageIndex(imageIndex);
    button->SetTag(static_cast<std::int32_t>(commandId));
  } catch (const std::exception&) {
    // The button cannot be changed any more; later calls leave the bar alone.
    toolBar.SetAnimationButtonRef(nullptr);
  }
}
