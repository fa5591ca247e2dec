// The animation commands: the construction's animation source steps backwards or forwards
// as a chain of posted messages until a bound, a click or a reset ends it.
#include <exception>

#include "control/CmdExecuter.h"
#include "control/CommandTable.h"
#include "model/ParentObj.h"
#include "model/RezObjListe.h"

namespace {

constexpr TCommandRow kAnimationRows[] = {
    {.Id = TCommandId::AnimateBackward, .Animates = true},
    {.Id = TCommandId::AnimateForward, .Animates = true},
    // A click on the Animation button while it runs: the steps stop, the next click resets.
    {.Id = TCommandId::AnimationRunning, .Use = TCommandUse::ByControl},
};

bool IsAnimationCommand(TCommandId id) { return id == TCommandId::AnimateBackward || id == TCommandId::AnimateForward; }

}  // namespace

REGISTER_COMMAND_ROWS(kAnimationRows)

void TCmdExecuter::StartAnimation() {
  if (!Construction || !Construction->AniSource) return;
  TRezObjListe& list = *Construction;
  TGParentObj* source = list.AniSource;
  list.SetBuffered(true);
  list.StartDrag(source);
  list.Animating = 1;
  try {
    const double min = source->GetAniMin(), max = source->GetAniMax(), value = source->GetAniValue();
    if (command_ == TCommandId::AnimateForward && max - value < source->AniStep) source->SetAniValue(min);
    if (command_ == TCommandId::AnimateBackward && value - min < source->AniStep) source->SetAniValue(max);
  } catch (const std::exception&) {
    EndAnimation();
    return;
  }
  AnimationStep();
}

void TCmdExecuter::EndAnimation() {
  if (Construction) {
    Construction->Animating = 0;
    Construction->EndDrag(true);
  }
  ResetCommand();
}

void TCmdExecuter::AnimationStep() {
  if (Destroying()) return;
  // A click or a reset ended the animation while this step waited.
  if (!Construction || !IsAnimating() || !Construction->Animating) return;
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
  plat::PostMessage(window_, MSG_ANIM_STEP, static_cast<std::intptr_t>(command_));
}

bool TCmdExecuter::AnimationKey(char key, TShiftState) {
  if (!IsAnimating()) return false;
  TGParentObj* source = Construction ? Construction->AniSource : nullptr;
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
