#pragma once
// What the small windows of the control show and where they go: plain functions, so that
// the windows (control/dialogs/) only carry them out.
#include <string>
#include <string_view>

#include "platform/Geometry.h"

// The about box's top-left corner for a request at (x, y): centred there, then kept
// 10 pixels inside the desktop (the whole virtual screen).
plat::Point AboutBoxPosition(int x, int y, int formWidth, int formHeight, const plat::Rect& desktop);

// A window of that size centred on a control (its rectangle in screen coordinates); halves
// are rounded toward zero.
plat::Point CentreOnControl(const plat::Rect& controlOnScreen, int windowWidth, int windowHeight);

// The look of the task result window.
struct TValidationResultView {
  std::string Caption;    // Windows-1252
  std::string Message;    // Windows-1252
  bool SuccessPicShown = false;
  bool FailPicShown = false;
  bool GoToNextShown = false;
  bool GoToNextChecked = false;
  bool TryAgainShown = false;  // "Probier's nochmal !"
};
// Texts from the message table (rows 112 to 115); the check box offers the next task only
// with a link to it, and a failure without one asks for another try.
TValidationResultView ValidationResultView(bool success, bool linkToNext);

// Texts of the windows that the message tables do not hold (Windows-1252).
inline constexpr std::string_view SelectWinCaption = "Ausw\xE4hlen...";
inline constexpr std::string_view GoToNextText =
    "Automatisch zur n\xE4\x63hsten Aufgabe weiterschalten !";
inline constexpr std::string_view TryAgainText = "Probier's nochmal !";
inline constexpr std::string_view AboutCaption = "\xDC\x62\x65r...";
inline constexpr std::string_view PropPageCaption = "PlanoxaX-Eigenschaften";
inline constexpr std::string_view PropPageLabel =
    "Tragen Sie hier die QRTV-Datei ein, in der Ihre Zeichnung gespeichert ist :  ";
inline constexpr std::string_view PropPageFilter = "Planoxa-Dateien|*.qrtv;*.pnz";
// The class id of the property page; the control names it as its only page.
inline constexpr std::string_view PropPageClassId = "{5B0C6E2A-3F1D-4A7E-9C58-1D2E7B40A9C3}";

// "About: version" label of the about box.
std::string AboutVersionText(std::string_view version);

// A file-dialog filter of pairs "description|patterns|description|patterns", patterns
// separated by ";", as name filters "description (pattern pattern)" (one per pair). An
// odd last part stands as its own description without patterns.
std::string FileFilterToNameFilters(std::string_view filter);

// The control's side of the property page: its DataFile property.
class IDataFileProperty {
 public:
  virtual ~IDataFileProperty() = default;
  virtual std::string GetDataFile() const = 0;  // Windows-1252
  virtual void SetDataFile(const std::string& dataFile) = 0;
};
