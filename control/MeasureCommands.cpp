// Commands of the measurements: the angle of three points (or of a chosen angle) with its
// width, the distance between two objects (with Alt: of a point or the ends of a segment
// from a basic point) and the size of an area.
#include "control/CmdExecuter.h"
#include "control/CommandTable.h"
#include "objects/Angle.h"
#include "objects/RezMeasure.h"

namespace {

using enum TInputType;

void MeasureAngle(TCmdExecuter& ex, const TCommandRow&, plat::Point) {
  TRezObj* a = ex.InputObject(0);
  TRezObj* vertex = ex.InputObject(1);
  TRezObj* b = ex.InputObject(2);
  if (!ex.Construction || !a || !vertex || !b) return;
  // The angle that stands there already is measured.
  TRezObj* angle = ex.AddNew(TGAngle::Create(ex.Construction.get(), true, a, vertex, b));
  if (angle) ex.AddNew(TGAngleWidth::Create(ex.Construction.get(), true, angle));
}

constexpr TKindOf kAngle[] = {&TGAngle::StaticClass, &TGAngleWidth::StaticClass};
constexpr TKindOf kDistance[] = {&TGDistLine::StaticClass};
constexpr TKindOf kArea[] = {&TGAreaSize::StaticClass};

constexpr TCommandRow kMeasureRows[] = {
    {.Id = TCommandId::MeasureAngle, .Inputs = {PointOrAngle, Point, Point}, .Run = MeasureAngle, .Makes = kAngle},
    {.Id = TCommandId::MeasureDistance, .Inputs = {PointOrLine, PointOrLine}, .Run = MakeFromInputs, .Makes = kDistance},
    {.Id = TCommandId::MeasureDistanceToPoint,
     .Inputs = {PointOrSegment, BasicPoint},
     .Run = MakeFromInputs,
     .Makes = kDistance},
    {.Id = TCommandId::MeasureArea, .Inputs = {AreaOrBoundary}, .Run = MakeFromInputs, .Makes = kArea},
};

}  // namespace

REGISTER_COMMAND_ROWS(kMeasureRows)
