// The animation commands: the construction's animation source steps backwards or forwards
// as a chain of posted messages until a bound, a click or a reset ends it. The steps keep
// the pace of a screen: after a step the next is posted at the next frame (at most one per
// kAnimationFrameMs), so that input and painting run between them and a step's size, and
// the keys that change it, mean the same speed on every machine.
#include <exception>

#include "base/Declar.h"
#include "control/CmdExecuter.h"
#include "control/CommandTable.h"
#include "model/ParentObj.h"
#include "model/RezObjListe.h"

namespace {

// The Animation button pressed again while it runs: the animation ends (choosing the
// command has ended it already) and the button stands up again.
void EndRunningAnimation(TCmdExecuter& executer) { executer.ResetCommand(); }

constexpr TCommandRow kAnimationRows[] = {
    {.Id = TCommandId::AnimateBackward, .Animates = true},
    {.Id = TCommandId::AnimateForward, .Animates = true},
    {.Id = TCommandId::AnimationRunning, .Use = TCommandUse::ByControl, .WhenChosen = EndRunningAnimation},
};

bool IsAnimationCommand(TCommandId id) { return id == TCommandId::AnimateBackward || id == TCommandId::AnimateForward; }

}  // namespace

REGISTER_COMMAND_ROWS(kAnimationRows)

void TCmdExecuter::StartAnimation() {
  if (!Construction || !Construction->Animation().Source()) {
    // Nothing to animate: said once, and the button does not stay in its running state.
    ShowMessageBox(plat::MessageKind::Information, LoadResString(kNoAnimationSourceTextId));
    ResetCommand();
    return;
  }
  TRezObjListe& list = *Construction;
  TGParentObj* source = list.Animation().Source();
  list.SetBuffered(true);
  list.StartDrag(source);
  list.Animation().Animating = 1;
  try {
    const double min = source->GetAniMin(), max = source->GetAniMax(), value = source->GetAniValue();
    if (command_ == TCommandId::AnimateForward && max - value < source->AniStep) source->SetAniValue(min);
    if (command_ == TCommandId::AnimateBackward && value - min < source->AniStep) source->SetAniValue(max);
  } catch (const std::exception&) {
    EndAnimation();
    return;
  }
  RunAnimationStep();
}

void TCmdExecuter::LeaveAnimation() {
  frameTimer_.SetEnabled(false);
  stepDue_ = false;
  stepPosted_ = false;
  if (mode_ == TExecuterMode::Animating) mode_ = TExecuterMode::Idle;
  if (Construction) {
    Construction->Animation().Animating = 0;
    Construction->EndDrag(true);
  }
}

void TCmdExecuter::EndAnimation() {
  LeaveAnimation();
  ResetCommand();
}

void TCmdExecuter::AnimationStep() {
  if (Destroying()) return;
  // Only the step this animation posted: one left over from an animation that ended (and
  // perhaps started again) would run out of pace.
  if (!stepPosted_) return;
  stepPosted_ = false;
  RunAnimationStep();
}

void TCmdExecuter::RunAnimationStep() {
  if (!IsAnimating()) return;
  if (!Construction || !Construction->Animation().Animating) {
    EndAnimation();
    return;
  }
  int next = 0;
  try {
    next = Construction->AniStep(static_cast<int>(command_));
  } catch (const std::exception&) {
    // A step that fails ends the animation as a bound does: a control left marked as
    // animating would take no next step.
    next = 0;
  }
  if (!IsAnimationCommand(static_cast<TCommandId>(next))) {
    EndAnimation();
    return;
  }
  stepDue_ = true;
  frameTimer_.SetEnabled(true);
}

void TCmdExecuter::AnimationFrame() {
  if (!IsAnimating()) {
    frameTimer_.SetEnabled(false);
    return;
  }
  // A step whose message still waits (the loop was busy) takes this frame too.
  if (!stepDue_ || stepPosted_) return;
  stepDue_ = false;
  stepPosted_ = true;
  plat::PostMessage(window_, MSG_ANIM_STEP, static_cast<std::intptr_t>(command_));
}

bool TCmdExecuter::AnimationKey(char key, TShiftState) {
  if (!IsAnimating()) return false;
  TGParentObj* source = Construction ? Construction->Animation().Source() : nullptr;
  switch (key) {
    case '*':
      command_ = command_ == TCommandId::AnimateBackward ? TCommandId::AnimateForward : TCommandId::AnimateBackward;
      return true;
    case '+':
      if (source) source->ScaleAniStep(1.5);
      return true;
    case '-':
      if (source) source->ScaleAniStep(0.666);
      return true;
    default:
      return false;
  }
}
