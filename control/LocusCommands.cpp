// Commands of the loci: recording the trace of a point while something is dragged, and
// the display switches of a locus's context menu. The locus kind is not part of this
// version: choosing the recording arms it (Esc disarms it again), and once its point is
// chosen the executer says that the command is not available.
#include "control/CmdExecuter.h"
#include "control/CommandTable.h"
#include "model/RezObjListe.h"

namespace {

using enum TInputType;

// Arms the recording, unless one is under way.
void ArmRecording(TCmdExecuter& ex) {
  TRezObjListe* list = ex.Construction.get();
  if (list && list->TraceRecordState == 0) {
    list->TraceRecordState = 1;
    ex.NoteRecordedLocus(nullptr);
  }
}

constexpr TCommandRow kLocusRows[] = {
    {.Id = TCommandId::RecordLocus, .Inputs = {Point}, .Use = TCommandUse::NotInThisVersion, .WhenChosen = ArmRecording},
    {.Id = TCommandId::ToggleLocusDynamic, .Use = TCommandUse::NotInThisVersion},
    {.Id = TCommandId::ToggleLocusDots, .Use = TCommandUse::NotInThisVersion},
    {.Id = TCommandId::FitLocusCurve, .Use = TCommandUse::NotInThisVersion},
};

}  // namespace

REGISTER_COMMAND_ROWS(kLocusRows)
