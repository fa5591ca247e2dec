// The macro commands: the pick of the macros menu, and the steps of a running macro, each
// of which asks for one start object.
#include "control/CmdExecuter.h"
#include "control/CommandTable.h"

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
  MacroIndex = index;
  MacroStep = 0;
  SetCommand(TCommandId::MacroStep);
  if (command_ == TCommandId::MacroStep && !Inputs.empty()) timer_->StartBlink();
}

void TCmdExecuter::FinishMacro() {
  InputIndex = -1;
  macros_->Finish();
  MacroIndex = -1;
  MacroStep = -1;
  ResetCommand();
}
