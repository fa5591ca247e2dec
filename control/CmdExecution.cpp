// The executer's second half: what happens once a command's inputs are complete (the
// row of the command table carries it out) and the mouse (hover, pick, drag, pan,
// text-box links, double click). The steps of the kind families stand beside their rows
// (control/*Commands.cpp).
#include <algorithm>
#include <cmath>
#include <cstdint>

#include "base/Declar.h"
#include "base/GlobVars.h"
#include "control/CmdExecuter.h"
#include "control/CommandTable.h"
#include "model/KindInterfaces.h"
#include "model/RezNumbers.h"
#include "model/RezObj.h"
#include "model/RezObjListe.h"
#include "objects/RezText.h"

// ---- Execution ----

void TCmdExecuter::ShowAddResult(int result) {
  switch (result) {
    case 0:
    case 1:
    case 5:
      return;
    case 2:
      ShowMessageBox(plat::MessageKind::Information, MsgText[16]);
      return;
    case 3:
      ShowMessageBox(plat::MessageKind::Error, MsgText[27]);
      return;
    case 4:
      ShowMessageBox(plat::MessageKind::Information, MsgText[47]);
      return;
    default:
      ShowMessageBox(plat::MessageKind::Error, MsgText[87]);
      return;
  }
}

void TCmdExecuter::ExecuteCommand(int x, int y) {
  lastAddResult_ = 0;
  const TCommandRow* row = FindCommandRow(command_);
  if (row && row->Use == TCommandUse::NotInThisVersion) {
    AnswerNotInThisVersion();
    return;
  }
  // Ids without a row, and the rows of commands the viewer leaves alone, do nothing.
  if (row && row->Run) row->Run(*this, *row, {x, y});
  ShowAddResult(lastAddResult_);
  // By the command the step left: a closed polygon ends, a step that reset itself is not
  // reset again.
  if (!StaysAfterExecution(command_)) ResetCommand();
}

// ---- Mouse ----

void TCmdExecuter::MouseDown(int x, int y, TShiftState shift) {
  if (!Construction || DialogOpen()) return;
  TRezObjListe& list = *Construction;
  switch (mode_) {
    case TExecuterMode::Idle:
    case TExecuterMode::Dragging:
      PickObject(x, y);
      if (TRezObj* obj = CurrentObject) {
        list.TrackMouse({x, y});
        list.StartDrag(obj);
        mode_ = TExecuterMode::Dragging;
        if (auto* box = dynamic_cast<TGComment*>(obj)) {
          const int link = box->LinkAt({x, y});
          if (link <= 0)
            box->StartTextDrag(x, y);
          else if (link == TGComment::kNextPageLink)
            box->NextPage();
          else if (link == TGComment::kFirstPageLink)
            box->FirstPage();
          // Other links are followed on a double click.
          if (link > 0) list.RedrawAll();
        } else if (auto* text = dynamic_cast<TGTextObj*>(obj)) {
          text->StartTextDrag(x, y);
        } else if (obj->IsClass(TGNumberObj::StaticClass())) {
          timer_->StartAutoRepeat(*obj);
        }
        if (list.TraceRecordState == 3) list.TraceRecordState = 4;
      } else {
        paintBox_->SetCursor(shift.Shift ? kCursorHand : kCursorDefault);
      }
      break;
    case TExecuterMode::Animating:
      // A click ends the animation.
      EndAnimation();
      break;
    case TExecuterMode::Constructing: {
      const TCommandRow* row = FindCommandRow(command_);
      const TCommandClick click = row ? row->Click : TCommandClick::Collect;
      if (click == TCommandClick::Cancel || (click == TCommandClick::CollectWhileMacroRuns && MacroIndex < 0)) {
        ResetCommand();
        break;
      }
      CollectInput(x, y);
      if (InputsComplete()) ExecuteCommand(x, y);
      break;
    }
    case TExecuterMode::Dialog:
      // Never the stored mode: the open windows are counted apart.
      break;
  }
  LastPoint = {x, y};
}

void TCmdExecuter::MouseMove(TShiftState shift, int x, int y) {
  if (!Construction || DialogOpen()) return;
  TRezObjListe& list = *Construction;
  const int dx = x - LastPoint.x, dy = y - LastPoint.y;
  if (!shift.Left) {
    CurrentObject = FindObjectsAt(x, y, CurrentInputType());
    LastPoint = {x, y};
    UpdateCursor(shift.Shift);
  } else if (CurrentObject) {
    if (list.Count() > 0 && CurrentObject == list.Get(0)) {
      list.PanBy(dx, dy);
      list.RedrawAll();
    } else if (mode_ == TExecuterMode::Dragging) {
      list.DragTo(x, y, shift.Ctrl);
      // A buffered drag step draws the whole picture; unbuffered, it draws only what
      // moves, and the rest is drawn over again.
      if (!list.View().IsBuffered()) list.Redraw(list.LastActive(), false);
    }
  } else if (shift.Shift) {
    list.PanBy(dx, dy);
    paintBox_->SetCursor(kCursorHand);
    list.RedrawAll();
  }
  LastPoint = {x, y};
}

void TCmdExecuter::MouseUp(int, int, TShiftState) {
  if (!Construction || DialogOpen() || HasCommand() || !CurrentObject) return;
  TRezObjListe& list = *Construction;
  timer_->Stop();
  if (auto* text = dynamic_cast<TGTextObj*>(CurrentObject)) text->EndTextDrag();
  if (list.TraceRecordState == 4 && list.LastActive() >= 0 && list.LastActive() < list.Count() &&
      list.Get(list.LastActive())->AsLocus()) {
    // The recording ends with the drag; the locus takes its dynamic and display modes.
    list.Get(list.LastActive())->AsLocus()->EndRecording();
    InvalidatePaintBox();
    list.TraceRecordState = 0;
    recordedLocusId_ = 0;
  }
  list.EndDrag(true);
  list.RecomputeLoci();
  CurrentObject = nullptr;
  mode_ = TExecuterMode::Idle;
}

void TCmdExecuter::DblClick() {
  if (!Construction || DialogOpen() || HasCommand()) return;
  // The release of the first click forgot the object: the one under the last point.
  if (!CurrentObject) CurrentObject = FindObjectsAt(LastPoint.x, LastPoint.y, CurrentInputType());
  if (!CurrentObject) return;
  TRezObj* obj = CurrentObject;
  if (obj->IsClass(TGTermObj::StaticClass())) {
    SetCommand(TCommandId::EditTermObject);
  } else if (auto* box = dynamic_cast<TGComment*>(obj)) {
    const int link = box->LinkAt(LastPoint);
    if (link > 0 && link != TGComment::kNextPageLink && link != TGComment::kFirstPageLink) {
      // Posted: a host that destroys the control while it navigates finds no executer
      // step still running. The box goes by its id: the second release and the mouse
      // may have left the current object by the time the message runs.
      plat::PostMessage(window_, MSG_NAVIGATE, link, box->Id);
    } else if (link <= 0 && !box->HasContent()) {
      SetCommand(TCommandId::RenameOrEditText);
      CurrentObject = obj;
      CollectInput(LastPoint.x, LastPoint.y);
    }
  } else {
    SetCommand(TCommandId::RenameOrEditText);
    CurrentObject = obj;
    CollectInput(LastPoint.x, LastPoint.y);
  }
  CurrentObject = obj;
  ExecuteCommand(0, 0);
}

std::string TCmdExecuter::NavigationTarget(std::intptr_t link, std::intptr_t textBoxId) const {
  if (!Construction) return {};
  if (textBoxId == 0) {
    if (link == kNavigateBack) return Construction->LinkBack;
    if (link == kNavigateForward) return Construction->LinkForward;
    return {};
  }
  // The box of the link, while it is still an active object of the construction.
  if (textBoxId < 0 || textBoxId > INT32_MAX || link <= 0 || link > INT32_MAX) return {};
  TRezObj* obj = Construction->FindById(static_cast<std::int32_t>(textBoxId));
  auto* box = dynamic_cast<TGComment*>(obj);
  if (!box || !Construction->IsActive(box)) return {};
  return box->LinkTarget(static_cast<int>(link));
}
