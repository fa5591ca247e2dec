// Commands of the points derived from other objects: the intersection points of two
// lines or curves and the midpoint. Their kinds are not part of this version; the inputs
// are collected, then the executer says so.
#include "control/CommandTable.h"

namespace {

using enum TInputType;

constexpr TCommandRow kDerivedPointRows[] = {
    // Clicking the crossing twice takes the other line for the second input.
    {.Id = TCommandId::Intersection,
     .Inputs = {Intersectable, Intersectable},
     .Use = TCommandUse::NotInThisVersion,
     .SecondInputTakesAnother = true},
    {.Id = TCommandId::Midpoint, .Inputs = {PointOrSegment, Point}, .Use = TCommandUse::NotInThisVersion},
};

}  // namespace

REGISTER_COMMAND_ROWS(kDerivedPointRows)
