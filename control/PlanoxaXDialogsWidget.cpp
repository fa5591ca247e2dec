// The executer's modal windows for terms, values, ranges, names and texts, opened over
// the control.
#include "control/PlanoxaXWidget.h"
#include "control/dialogs/NameDialog.h"
#include "control/dialogs/TermDialogs.h"
#include "control/dialogs/TextWin.h"
#include "model/RezNumbers.h"

// The scope spans the whole modal call: a Release that arrives while the window is open only marks
// the control, which is destroyed after the outermost call has returned.
bool TPlanoxaX::AskTerm(TCommandId kind, plat::Point screen, TRezObj* edited, std::string& term) {
  const TCallScope scope(*this);
  // A control without a site counts as having a user; a site that reports none gets false and no
  // window opens.
  if (site_ && !site_->UserPresent()) return false;
  return RunValueDialog(this, kind, screen, Construction(), edited, term);
}

bool TPlanoxaX::AskCoordinates(plat::Point screen, TRezObj& obj, std::string& xTerm, std::string& yTerm) {
  const TCallScope scope(*this);
  if (site_ && !site_->UserPresent()) return false;
  return RunCoordDialog(this, screen, Construction(), obj, xTerm, yTerm);
}

bool TPlanoxaX::EditTermObject(TGTermObj& obj, plat::Point screen) {
  const TCallScope scope(*this);
  if (site_ && !site_->UserPresent()) return false;
  return RunTermEditDialog(this, screen, Construction(), obj);
}

bool TPlanoxaX::EditSliderRange(TGNumberObj& slider, const std::string& caption) {
  const TCallScope scope(*this);
  if (site_ && !site_->UserPresent()) return false;
  // The slider's position is in paint box pixels, the window's in screen pixels.
  const bool changed = RunRangeWindow(this, slider, caption, ClientToScreen(slider.GetScreenPos()));
  if (changed) Invalidate();
  return changed;
}

bool TPlanoxaX::AskName(TRezObj& obj, plat::Point screen, const std::string&) {
  const TCallScope scope(*this);
  if (site_ && !site_->UserPresent()) return false;
  const bool renamed = RunNameDialog(this, obj, screen);
  if (renamed) {
    // Construction is asked for again after the window and may be null by then.
    if (TRezObjListe* list = Construction()) list->RedrawAll();
    Invalidate();
  }
  return renamed;
}

bool TPlanoxaX::EditText(TRezObj* textBox, plat::Point screen, const std::string&) {
  const TCallScope scope(*this);
  // Nothing is edited without a user, so the answer is whether the box already stands in the
  // construction; a null box gives false.
  if (site_ && !site_->UserPresent()) return textBox && Construction() && Construction()->Contains(textBox);
  const bool hasText = RunTextWindow(PaintBox(), screen, textBox, Construction());
  // Repainted whatever the result, which tells whether text remains, not whether it changed.
  Invalidate();
  return hasText;
}
