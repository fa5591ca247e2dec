// Commands of the numbering that the viewer does not carry out. Their inputs are collected
// as for any command, so that a click behaves as the authoring program's would, and then
// nothing is done.
#include "control/CommandTable.h"

namespace {

using enum TInputType;
using Cmd = TCommandId;

// Shared by every row of the table below. It is what tells these rows from commands that act: none
// of them names a Run function or a Makes list, so a row given real behaviour has to lose this
// value as well as gain a function.
constexpr TCommandUse kNone = TCommandUse::NoAction;

// The rows do not follow the order of the command numbers, so a row's position says nothing about
// its command; only Id does. Inputs lists what has to be chosen, in order: Reserved207 takes an
// area, then an unbounded or closed line, then a point. A row without Inputs, such as Reserved126,
// asks for no object. Reserved157 alone sets Stays. FixPoint, EditGraphPointX and
// EditSubintervalCount have proper names but are just as inactive as the numbered ones. The fields
// must keep their declared order, as designated initializers require, and an omitted field keeps
// its default.
constexpr TCommandRow kReservedRows[] = {
    {.Id = Cmd::Reserved119, .Inputs = {AnyButAreaOrPicture}, .Use = kNone},
    {.Id = Cmd::Reserved130, .Inputs = {Point, Point, Point}, .Use = kNone},
    {.Id = Cmd::Reserved37, .Inputs = {PointOrSegment, Point, Point}, .Use = kNone},
    {.Id = Cmd::Reserved126, .Use = kNone},
    {.Id = Cmd::Reserved127, .Use = kNone},
    {.Id = Cmd::Reserved128, .Inputs = {Point, Point}, .Use = kNone},
    {.Id = Cmd::Reserved68, .Use = kNone},
    {.Id = Cmd::Reserved125, .Inputs = {PointOrSegment, PointOrSegment, Point}, .Use = kNone},
    {.Id = Cmd::Reserved33, .Inputs = {Point, Point}, .Use = kNone},
    {.Id = Cmd::Reserved221, .Inputs = {Point}, .Use = kNone},
    {.Id = Cmd::Reserved223, .Inputs = {Point, Point, Point}, .Use = kNone},
    {.Id = Cmd::Reserved224, .Inputs = {Point, Point, Point}, .Use = kNone},
    {.Id = Cmd::Reserved226, .Inputs = {Point}, .Use = kNone},
    {.Id = Cmd::Reserved227, .Inputs = {StraightLine, StraightLine, Point}, .Use = kNone},
    {.Id = Cmd::Reserved59, .Inputs = {Mappable}, .Use = kNone},
    {.Id = Cmd::Reserved57, .Inputs = {StraightLine}, .Use = kNone},
    {.Id = Cmd::Reserved96, .Use = kNone},
    {.Id = Cmd::Reserved210, .Inputs = {PointOrAngle, Point, Point}, .Use = kNone},
    {.Id = Cmd::Reserved134, .Inputs = {Point, StraightLine}, .Use = kNone},
    {.Id = Cmd::Reserved36, .Inputs = {Point, Point, Point}, .Use = kNone},
    {.Id = Cmd::Reserved231, .Inputs = {PointOnCurve}, .Use = kNone},
    {.Id = Cmd::Reserved232, .Inputs = {PointOnCurve}, .Use = kNone},
    {.Id = Cmd::Reserved34, .Inputs = {Point, CircleOrConic}, .Use = kNone},
    {.Id = Cmd::Reserved35, .Inputs = {StraightLine, CircleOrConic}, .Use = kNone},
    {.Id = Cmd::Reserved32, .Inputs = {PointOrCircle, PointOrCircle}, .Use = kNone},
    {.Id = Cmd::Reserved44, .Inputs = {Point, Point, Point}, .Use = kNone},
    {.Id = Cmd::Reserved81, .Inputs = {Area}, .Use = kNone},
    {.Id = Cmd::Reserved82, .Inputs = {Polygon}, .Use = kNone},
    {.Id = Cmd::Reserved141, .Inputs = {PointOrFigure}, .Use = kNone},
    {.Id = Cmd::Reserved154, .Inputs = {Point, Point, Point}, .Use = kNone},
    {.Id = Cmd::Reserved157, .Inputs = {Number}, .Use = kNone, .Stays = true},
    {.Id = Cmd::Reserved88, .Inputs = {TextBox}, .Use = kNone},
    {.Id = Cmd::Reserved245, .Inputs = {TextBox, TextBoxAnchor}, .Use = kNone},
    {.Id = Cmd::Reserved246, .Inputs = {TextBox}, .Use = kNone},
    {.Id = Cmd::FixPoint, .Inputs = {BasicPoint}, .Use = kNone},
    {.Id = Cmd::Reserved243, .Inputs = {CoordinatePoint}, .Use = kNone},
    {.Id = Cmd::Reserved244, .Inputs = {FreeOrCoordinatePoint}, .Use = kNone},
    {.Id = Cmd::Reserved42, .Use = kNone},
    {.Id = Cmd::EditGraphPointX, .Use = kNone},
    {.Id = Cmd::Reserved237, .Inputs = {PointWithParents}, .Use = kNone},
    {.Id = Cmd::Reserved238, .Inputs = {Point, Point}, .Use = kNone},
    {.Id = Cmd::Reserved117, .Use = kNone},
    {.Id = Cmd::Reserved206, .Inputs = {AreaOrBoundary}, .Use = kNone},
    {.Id = Cmd::Reserved207, .Inputs = {Area, UnboundedOrClosedLine, Point}, .Use = kNone},
    {.Id = Cmd::Reserved233, .Inputs = {FunctionGraph, Point, Point}, .Use = kNone},
    {.Id = Cmd::Reserved234, .Inputs = {FunctionGraph, Point, Point}, .Use = kNone},
    {.Id = Cmd::EditSubintervalCount, .Use = kNone},
    {.Id = Cmd::Reserved41, .Inputs = {Point, StraightLine, StraightLine}, .Use = kNone},
    {.Id = Cmd::Reserved94, .Inputs = {Any}, .Use = kNone},
    {.Id = Cmd::Reserved262, .Use = kNone},
};

}  // namespace

// Registering the rows is what makes these command numbers known along with their inputs. A new
// row in the table needs no further step here, since the whole array is passed.
REGISTER_COMMAND_ROWS(kReservedRows)
