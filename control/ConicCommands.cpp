// Commands of the conics from their foci: ellipse and hyperbola from two foci and a point,
// parabola from a focus and its directrix.
#include "control/CmdExecuter.h"
#include "control/CommandTable.h"
#include "objects/RezConic.h"

namespace {

using enum TInputType;

constexpr TKindOf kEllipse[] = {&TGEllipseF::StaticClass};
constexpr TKindOf kParabola[] = {&TGParabelF::StaticClass};
constexpr TKindOf kHyperbola[] = {&TGHyperbelF::StaticClass};

constexpr TCommandRow kConicRows[] = {
    {.Id = TCommandId::EllipseFromFoci, .Inputs = {Point, Point, Point}, .Run = MakeFromInputs, .Makes = kEllipse},
    {.Id = TCommandId::ParabolaFromFocus, .Inputs = {Point, StraightLine}, .Run = MakeFromInputs, .Makes = kParabola},
    {.Id = TCommandId::HyperbolaFromFoci, .Inputs = {Point, Point, Point}, .Run = MakeFromInputs, .Makes = kHyperbola},
};

}  // namespace

REGISTER_COMMAND_ROWS(kConicRows)
