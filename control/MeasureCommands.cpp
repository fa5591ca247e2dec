// Commands of the measurements: the angle of three points (or of a chosen angle), the
// distance between two objects and the size of an area. The measurement kinds are not
// part of this version: the angle command makes the angle without its measure, the other
// commands say that they are not available.
#include "control/CmdExecuter.h"
#include "control/CommandTable.h"
#include "objects/Angle.h"

namespace {

using enum TInputType;

void MeasureAngle(TCmdExecuter& ex, const TCommandRow&, plat::Point) {
  TRezObj* a = ex.InputObject(0);
  TRezObj* vertex = ex.InputObject(1);
  TRezObj* b = ex.InputObject(2);
  if (ex.Construction && a && vertex && b) ex.AddNew(TGAngle::Create(ex.Construction.get(), true, a, vertex, b));
}

constexpr TKindOf kAngle[] = {&TGAngle::StaticClass};

constexpr TCommandRow kMeasureRows[] = {
    {.Id = TCommandId::MeasureAngle, .Inputs = {PointOrAngle, Point, Point}, .Run = MeasureAngle, .Makes = kAngle},
    {.Id = TCommandId::MeasureDistance, .Inputs = {PointOrLine, PointOrLine}, .Use = TCommandUse::NotInThisVersion},
    {.Id = TCommandId::MeasureDistanceToPoint,
     .Inputs = {PointOrSegment, BasicPoint},
     .Use = TCommandUse::NotInThisVersion},
    {.Id = TCommandId::MeasureArea, .Inputs = {AreaOrBoundary}, .Use = TCommandUse::NotInThisVersion},
};

}  // namespace

REGISTER_COMMAND_ROWS(kMeasureRows)
