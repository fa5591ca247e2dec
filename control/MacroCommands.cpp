// The macro commands: the pick of the macros menu, and the steps of a running macro, each
// of which asks for one start object.
#include "control/CmdExecuter.h"
#include "control/CommandTable.h"
#include "model/RezMakro.h"
#include "model/RezObj.h"
#include "model/RezObjListe.h"

namespace {

// The running macro's next start object; none left: the macro finishes.
bool MacroInputs(TCmdExecuter& ex, const TCommandRow&) { return ex.AskMacroInput(); }

void BindMacroTarget(TCmdExecuter& ex, const TCommandRow&, plat::Point) { ex.BindMacroTarget(); }

constexpr TCommandRow kMacroRows[] = {
    {.Id = TCommandId::MacroStep,
     .Run = BindMacroTarget,
     .Stays = true,
     .Click = TCommandClick::CollectWhileMacroRuns,
     .BuildInputs = MacroInputs},
    {.Id = TCommandId::MacrosMenu, .Use = TCommandUse::ByControl, .Click = TCommandClick::Cancel},
};

}  // namespace

REGISTER_COMMAND_ROWS(kMacroRows)

bool TCmdExecuter::AskMacroInput() {
  TInputType code = TInputType::None;
  int step = -1;
  if (!macros_->NextInput(code, step)) {
    if (MacroIndex >= 0)
      FinishMacro();
    else
      macros_->Finish();
    return false;
  }
  MacroStep = step;
  Inputs.push_back({code, nullptr});
  return true;
}

void TCmdExecuter::BindMacroTarget() {
  // The step's input: the clicked object, or the point the click made on an empty place
  // (which is not the current object).
  TRezObj* in0 = InputObject(0);
  if (TRezObj* target = in0 ? in0 : CurrentObject; target && MacroIndex >= 0) {
    macros_->BindTarget(*target, MacroStep);
    BuildInputs(TCommandId::MacroStep);
  }
}

void TCmdExecuter::StartMacro(int index) {
  if (macros_ == &defaultMacros_ && !defaultMacros_.Start(index)) {
    ResetCommand();
    return;
  }
  MacroIndex = index;
  MacroStep = 0;
  SetCommand(TCommandId::MacroStep);
  if (command_ == TCommandId::MacroStep && !Inputs.empty()) timer_->StartBlink();
}

void TCmdExecuter::FinishMacro() {
  InputIndex = -1;
  macros_->Finish();
  // A failed replay freed what it had made.
  DropGoneReferences();
  MacroIndex = -1;
  MacroStep = -1;
  ResetCommand();
}

// ---- The macros of the construction ----

TMakro* TConstructionMacros::Running() const {
  return ex_.Construction && ex_.MacroIndex >= 0 ? ex_.Construction->MacroList.At(ex_.MacroIndex) : nullptr;
}

bool TConstructionMacros::Start(int index) {
  TMakro* macro = ex_.Construction ? ex_.Construction->MacroList.At(index) : nullptr;
  if (!macro) return false;
  macro->PrepareRun(*ex_.Construction);
  return true;
}

bool TConstructionMacros::NextInput(TInputType& inputType, int& step) {
  TMakro* macro = Running();
  if (!macro || macro->Status < 0) return false;
  const int next = macro->NextUnboundStart();
  if (next < 0) return false;
  const int code = macro->Cmd(next).InputType();
  // No object could be picked for it: the macro cannot run.
  if (code < 0) {
    macro->Status = kMacroBadStart;
    return false;
  }
  inputType = static_cast<TInputType>(code);
  step = next;
  return true;
}

void TConstructionMacros::BindTarget(TRezObj& obj, int step) {
  if (TMakro* macro = Running(); macro && step >= 0 && step < macro->Count()) obj.BindMacroTarget(*macro, step);
}

void TConstructionMacros::Finish() {
  TMakro* macro = Running();
  if (!macro) return;
  if (macro->Status == 0) macro->Replay();
  if (macro->Status < 0) {
    ex_.ShowMessageBox(plat::MessageKind::Error, macro->ErrorText());
    if (ex_.Construction) ex_.Construction->RedrawAll();
  } else if (ex_.Construction) {
    ex_.Construction->RedrawAll();
  }
}
