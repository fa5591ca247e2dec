// The polygon command: each click adds a vertex and the side to it; the first vertex
// again closes the polygon. The polygon and area kinds are not part of this version, so
// a closed polygon leaves its sides.
#include <vector>

#include "base/GlobVars.h"
#include "control/CmdExecuter.h"
#include "control/CommandTable.h"
#include "objects/RezSegments.h"

namespace {

using enum TInputType;

void AddVertex(TCmdExecuter& ex, const TCommandRow&, plat::Point) { ex.AddPolygonVertex(); }

constexpr TKindOf kSide[] = {&TGShortLine::StaticClass};

constexpr TCommandRow kPolygonRows[] = {
    {.Id = TCommandId::Polygon, .Inputs = {Point}, .Run = AddVertex, .Makes = kSide, .Stays = true},
};

}  // namespace

REGISTER_COMMAND_ROWS(kPolygonRows)

void TCmdExecuter::AddPolygonVertex() {
  const int n = static_cast<int>(Inputs.size());
  TRezObj* last = n > 0 ? Inputs[n - 1].Object : nullptr;
  if (n > 3 && last && last == Inputs[0].Object) {
    // The closing side; the command ends.
    MakeObject(TGShortLine::StaticClass(), {Inputs[n - 2].Object, last});
    ClearInputs();
    command_ = TCommandId::PolygonClosed;
    return;
  }
  if (n > 1) {
    bool repeated = false;
    for (int i = 0; i < n - 1; ++i) repeated = repeated || Inputs[i].Object == last;
    if (repeated) {
      Inputs.pop_back();
      ShowMessageBox(plat::MessageKind::Error, MsgText[15]);
    } else {
      MakeObject(TGShortLine::StaticClass(), {Inputs[n - 2].Object, last});
    }
  }
  Inputs.push_back({Point, nullptr});
  InputIndex = static_cast<int>(Inputs.size()) - 1;
}
