// The task check: one input per kind the task names, then the test of the construction
// with the chosen objects and its result window, which may lead on to the next task or
// back to the one before.
#include <string>
#include <string_view>
#include <vector>

#include "base/GlobVars.h"
#include "control/CmdExecuter.h"
#include "control/CommandTable.h"
#include "control/SmallDialogs.h"
#include "model/KindInterfaces.h"
#include "model/RezObj.h"
#include "model/RezObjListe.h"

namespace {

using enum TInputType;

// One input per variable line of the task whose value is a kind name.
bool TaskInputs(TCmdExecuter& ex, const TCommandRow&) {
  ex.PrepareInputs();
  TRezObj* check = ex.Construction ? ex.Construction->FindCheckControl() : nullptr;
  TTaskCheck* task = check ? check->AsTaskCheck() : nullptr;
  if (task)
    for (const std::string& line : task->VariableLines()) {
      const std::size_t eq = line.find('=');
      const int code = KindNameToCode(eq == std::string::npos ? std::string_view{} : std::string_view(line).substr(eq + 1));
      if (code > 0) ex.Inputs.push_back({static_cast<TInputType>(code), nullptr});
    }
  return true;
}

void CheckTask(TCmdExecuter& ex, const TCommandRow&, plat::Point) { ex.CheckConstruction(); }

constexpr TCommandRow kTaskRows[] = {
    // The codes stand for the task's inputs, which come from its kind names.
    {.Id = TCommandId::TaskCheck, .Inputs = {Point, Point, Point}, .Run = CheckTask, .BuildInputs = TaskInputs},
};

}  // namespace

REGISTER_COMMAND_ROWS(kTaskRows)

bool TExecuterDialogs::ShowTaskResult(bool success, bool offerLink) {
  const TValidationResultView view = ValidationResultView(success, offerLink);
  ShowMessage(success ? plat::MessageKind::Information : plat::MessageKind::Warning,
              view.Caption + "\r\n" + view.Message);
  return false;
}

void TCmdExecuter::CheckConstruction() {
  if (!Construction) return;
  TRezObjListe& list = *Construction;
  std::vector<TRezObj*> chosen;
  for (const TInpObj& in : Inputs) chosen.push_back(in.Object);
  const int result = list.RunValidation(chosen);
  paintBox_->SetCursor(kCursorDefault);
  switch (result) {
    case 0: {
      const bool offer = !list.LinkForward.empty();
      bool ticked = false;
      {
        const TDialogScope dialog(*this);
        ticked = dialogs_->ShowTaskResult(true, offer);
      }
      if (offer && ticked) plat::PostMessage(window_, MSG_NAVIGATE, kNavigateForward);
      break;
    }
    case 1:
      list.ResetToStart();
      ShowMessageBox(plat::MessageKind::Error, MsgText[111]);
      break;
    case 2: {
      const bool offer = !list.LinkBack.empty();
      bool ticked = false;
      {
        const TDialogScope dialog(*this);
        ticked = dialogs_->ShowTaskResult(false, offer);
      }
      if (offer && ticked) {
        list.ResetToStart();
        plat::PostMessage(window_, MSG_NAVIGATE, kNavigateBack);
      } else {
        list.MoveFreeObjects(true, 1);
        list.ResetToStart();
      }
      break;
    }
    default:
      // No task in this construction.
      break;
  }
}
