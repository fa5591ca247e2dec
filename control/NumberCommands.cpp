// Commands of the numbers: a new slider, a new term object, and the dialogs of the slider
// range and of a term object.
#include <string>

#include "base/Format.h"
#include "base/GlobVars.h"
#include "control/CmdExecuter.h"
#include "control/CommandTable.h"
#include "model/RezNumbers.h"
#include "model/terms/TBaum.h"

namespace {

using enum TInputType;

// Terms are read in degrees.
constexpr std::uint8_t kDegreeMode = 0;

// The size of the value dialog that new term objects and term edits centre.
constexpr int kTermDialogWidth = 516, kTermDialogHeight = 356;

// Without a construction the command ends with no slider made and no message.
void NewSlider(TCmdExecuter& ex, const TCommandRow&, plat::Point) {
  if (ex.Construction) ex.AddNew(TGNumberObj::Create(ex.Construction.get(), true, -3, 1, 5, 250));
}

void NewTermObject(TCmdExecuter& ex, const TCommandRow&, plat::Point) { ex.NewTermObject(); }

void EditSliderRange(TCmdExecuter& ex, const TCommandRow&, plat::Point) { ex.EditNumberRange(); }

// Only the presence of a current object is checked here; the member function checks its kind and
// resets the command.
void EditTermObject(TCmdExecuter& ex, const TCommandRow&, plat::Point) {
  if (ex.CurrentObject) ex.EditTermObject();
}

constexpr TKindOf kSlider[] = {&TGNumberObj::StaticClass};
constexpr TKindOf kTermObject[] = {&TGTermObj::StaticClass};

// The row for the slider range declares no input, so its handler depends on CurrentObject being
// set already.
constexpr TCommandRow kNumberRows[] = {
    {.Id = TCommandId::NewSlider, .Run = NewSlider, .Makes = kSlider, .RunsAtOnce = true},
    {.Id = TCommandId::NewTermObject, .Run = NewTermObject, .Makes = kTermObject, .Stays = true, .RunsAtOnce = true},
    {.Id = TCommandId::EditSliderRange, .Run = EditSliderRange},
    {.Id = TCommandId::EditTermObject, .Inputs = {TermObject}, .Run = EditTermObject, .Stays = true},
};

}  // namespace

REGISTER_COMMAND_ROWS(kNumberRows)

void TCmdExecuter::NewTermObject() {
  std::string term;
  bool ok = false;
  {
    // The inner block ends the dialog scope before the new object is added and the command reset.
    const TDialogScope dialog(*this);
    ok = dialogs_->AskTerm(TCommandId::NewTermObject, CentredDialogPos(kTermDialogWidth, kTermDialogHeight), nullptr,
                           term);
  }
  if (ok && Construction) {
    // Only the first line is kept: "a+1\r\nb" becomes "a+1". Without a line break the search gives
    // npos and substr keeps the whole text.
    term = term.substr(0, term.find_first_of("\r\n"));
    TTBaum tree(Construction.get(), kDegreeMode);
    // IsConstant is asked only after a successful parse. A term that does not parse therefore
    // counts as not constant, and Create gets true for it, as for a term with variables; "2+3"
    // gives false.
    const bool constant = tree.ParseTerm(term) && tree.IsConstant();
    AddNew(TGTermObj::Create(Construction.get(), true, !constant, "", term));
  }
  ResetCommand();
}

void TCmdExecuter::EditTermObject() {
  // The cast gives null for a missing object as well as for one of another kind, so both go
  // straight to the reset.
  if (auto* term = dynamic_cast<TGTermObj*>(CurrentObject)) {
    const TDialogScope dialog(*this);
    dialogs_->EditTermObject(*term, CentredDialogPos(kTermDialogWidth, kTermDialogHeight));
  }
  ResetCommand();
}

void TCmdExecuter::EditNumberRange() {
  auto* slider = dynamic_cast<TGNumberObj*>(CurrentObject);
  // Another kind of object, or none, ends the call before a dialog scope is opened.
  if (!slider) return;
  const TDialogScope dialog(*this);
  dialogs_->EditSliderRange(*slider, FormatMsg(MsgText[25], {slider->GetName()}));
}
