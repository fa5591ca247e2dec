// Commands of the loci: recording the trace of a point while something is dragged, and
// the display switches of a locus's context menu (dynamic, dots or curve, the fitted
// standard curve). Choosing the recording arms it (Esc disarms it again); choosing the
// point makes the locus, and the next drag records it.
#include "control/CmdExecuter.h"
#include "control/CommandTable.h"
#include "model/RezObjListe.h"
#include "objects/RezLocus.h"

namespace {

using enum TInputType;

constexpr TKindOf kLocus[] = {&TGLocLine::StaticClass};

// Arms the recording, unless one is under way.
void ArmRecording(TCmdExecuter& ex) {
  TRezObjListe* list = ex.Construction.get();
  if (list && list->TraceRecordState == 0) {
    list->TraceRecordState = 1;
    ex.NoteRecordedLocus(nullptr);
  }
}

// The locus of the chosen point, while the recording is armed; the drag records it.
void MakeRecordedLocus(TCmdExecuter& ex, const TCommandRow&, plat::Point) {
  TRezObjListe* list = ex.Construction.get();
  if (!list || list->TraceRecordState != 1) return;
  if (TRezObj* locus = ex.MakeObject(TGLocLine::StaticClass(), {ex.InputObject(0)})) {
    ex.NoteRecordedLocus(locus);
    list->TraceRecordState = 3;
  }
}

TGLocLine* CurrentLocus(const TCmdExecuter& ex) {
  TRezObj* obj = ex.CurrentObject;
  return obj && obj->InheritsFrom(TGLocLine::StaticClass()) ? static_cast<TGLocLine*>(obj) : nullptr;
}

void ToggleDynamic(TCmdExecuter& ex, const TCommandRow&, plat::Point) {
  if (TGLocLine* locus = CurrentLocus(ex)) locus->SetDynamic(!locus->IsDynamic());
  ex.InvalidatePaintBox();
}

void ToggleDots(TCmdExecuter& ex, const TCommandRow&, plat::Point) {
  if (TGLocLine* locus = CurrentLocus(ex)) locus->SetCurveMode(!locus->IsCurveMode());
  ex.InvalidatePaintBox();
}

// On a fitted line or circle: the fit of its locus goes. On a locus: the line or circle
// its samples fit is added, or, when it has one, that one goes.
void FitCurve(TCmdExecuter& ex, const TCommandRow&, plat::Point) {
  TRezObj* obj = ex.CurrentObject;
  if (!obj) return;
  if (obj->IsClass(TGOLLongLine::StaticClass()) || obj->IsClass(TGOLCircle::StaticClass())) {
    TRezObj* first = obj->Parents.Get(0);
    if (first && first->InheritsFrom(TGLocLine::StaticClass())) {
      auto* locus = static_cast<TGLocLine*>(first);
      ex.CurrentObject = nullptr;
      if (locus->HasFittedLine())
        locus->SetFittedLine(false);
      else if (locus->HasFittedCircle())
        locus->SetFittedCircle(false);
    }
  } else if (TGLocLine* locus = CurrentLocus(ex)) {
    std::int32_t code = 0;
    if (locus->HasFittedLine())
      locus->SetFittedLine(false);
    else if (locus->HasFittedCircle())
      locus->SetFittedCircle(false);
    else if (locus->DetectStandardCurve(code))
      code == kLocusFittedLine ? locus->SetFittedLine(true) : locus->SetFittedCircle(true);
  }
  ex.InvalidatePaintBox();
}

constexpr TCommandRow kLocusRows[] = {
    {.Id = TCommandId::RecordLocus, .Inputs = {Point}, .Run = MakeRecordedLocus, .Makes = kLocus, .WhenChosen = ArmRecording},
    {.Id = TCommandId::ToggleLocusDynamic, .Run = ToggleDynamic},
    {.Id = TCommandId::ToggleLocusDots, .Run = ToggleDots},
    {.Id = TCommandId::FitLocusCurve, .Run = FitCurve},
};

}  // namespace

REGISTER_COMMAND_ROWS(kLocusRows)
