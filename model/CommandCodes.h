#pragma once
// The one numbering of user actions and the input type codes of commands. Tool buttons,
// menu items, the items of an object's context menu and the rows of the executer's command
// table carry the command ids; an object answers in the input type codes whether it may
// fill a command's input (TRezObj::AcceptsInput). The numbers are those that tool strings
// and context menus use, so they never change. An id named ReservedN belongs to a command
// the viewer does not carry out: its inputs are collected as for any command, and then
// nothing is done.
#include <cstdint>

enum class TCommandId : std::int32_t {
  None = 0,  // no command: hover, pick, drag
  ObjectPick = 10,  // the pick of the object whose context menu opens
  TaskCheck = 30,
  Reserved32 = 32,
  Reserved33 = 33,
  Reserved34 = 34,
  Reserved35 = 35,
  Reserved36 = 36,
  Reserved37 = 37,
  Reserved41 = 41,
  Reserved42 = 42,
  Ray = 43,
  Reserved44 = 44,
  Vector = 45,
  ReflectInLine = 47,
  ReflectInPoint = 49,
  Translate = 51,
  Rotate = 53,
  Dilate = 55,  // central dilation
  InvertInCircle = 56,
  Reserved57 = 57,
  MapWithChosenTransformation = 58,
  Reserved59 = 59,
  ChangeColor = 61,
  ChangePointShape = 62,
  ChangeLineStyle = 63,
  ChangeFill = 64,
  EditRadiusTerm = 65,
  EditAngleTerm = 66,
  EditCoordinateTerms = 67,
  Reserved68 = 68,
  ToggleLineWidth = 69,
  ToggleLocusDynamic = 70,
  ToggleLocusDots = 72,
  EditSliderRange = 73,
  EditTermObject = 74,
  FitLocusCurve = 75,
  EditFunctionTerm = 76,
  EditSubintervalCount = 77,
  NewSlider = 78,
  NewTermObject = 79,
  Reserved81 = 81,
  Reserved82 = 82,
  Reserved88 = 88,
  MeasureDistanceToPoint = 89,  // the distance button with Alt: a point or segment and a basic point
  NewTextBox = 90,
  Reserved94 = 94,
  Reserved96 = 96,
  SetTracePoint = 97,  // a coordinate-term point where a point stands
  SaveAs = 104,
  PointOnLine = 109,
  HideOrShow = 112,
  RenameOrEditText = 113,
  Delete = 114,
  Reserved117 = 117,
  Reserved119 = 119,
  FreePoint = 121,
  Segment = 122,
  Line = 123,
  Circle = 124,
  Reserved125 = 125,
  Reserved126 = 126,
  Reserved127 = 127,
  Reserved128 = 128,
  CircleWithRadius = 129,
  Reserved130 = 130,
  Polygon = 131,
  Intersection = 132,
  Midpoint = 133,
  Reserved134 = 134,
  PerpendicularBisector = 135,
  AngleBisector = 136,
  Parallel = 137,
  Perpendicular = 138,
  LineAtAngle = 139,
  Reserved141 = 141,
  MacroStep = 145,
  MacrosMenu = 147,
  BindPoint = 152,
  UnbindPoint = 153,
  Reserved154 = 154,
  MeasureAngle = 155,
  MeasureDistance = 156,
  Reserved157 = 157,
  RecordLocus = 158,
  MeasureArea = 159,
  Reserved206 = 206,
  Reserved207 = 207,
  Reserved210 = 210,
  AnimateBackward = 214,
  AnimateForward = 215,
  AnimationRunning = 216,  // the Animation button's command while an animation runs
  Reserved221 = 221,
  EllipseFromFoci = 222,
  Reserved223 = 223,
  Reserved224 = 224,
  ParabolaFromFocus = 225,
  Reserved226 = 226,
  Reserved227 = 227,
  HyperbolaFromFoci = 228,
  FunctionGraph = 230,
  Reserved231 = 231,
  Reserved232 = 232,
  Reserved233 = 233,
  Reserved234 = 234,
  Reserved237 = 237,
  Reserved238 = 238,
  FixPoint = 242,
  Reserved243 = 243,
  Reserved244 = 244,
  Reserved245 = 245,
  Reserved246 = 246,
  PolygonClosed = 256,  // the polygon command right after its polygon closed
  Reserved262 = 262,
  EditGraphPointX = 280,
};

// Which objects may fill an input. Codes 33, 38, 58, 93 and 96 are answered by some kinds,
// but no command asks for them.
enum class TInputType : std::int32_t {
  Complete = -1,  // every input is filled: nothing is asked for
  None = 0,       // no input; ends the inputs of a table row
  Draggable = 1,  // with no command: what the mouse can drag
  BasicPoint = 10,  // a point of the plain point class, free or bound
  Nameable = 11,
  CoordinatePoint = 16,
  FreeOrCoordinatePoint = 17,
  PointOnCurve = 18,
  PointWithParents = 19,
  Point = 29,  // any point
  PointOrSegment = 31,  // a segment fills this input and the next with its end points
  PointOrVector = 32,
  PointOrArc = 33,
  PointOrCircle = 34,
  Vector = 36,
  Segment = 37,
  PointOrStraightLine = 38,
  StraightLine = 39,
  Mappable = 44,  // an area with one boundary stands for it
  PointOrFigure = 45,  // a point, straight line, circle, conic or polygon, an area with one boundary
  PointOrLine = 47,  // a point, or any line, circle or arc
  Carrier = 48,  // what a point can be bound to
  Circle = 49,  // a circle or arc
  Polygon = 51,
  UnboundedOrClosedLine = 52,
  Intersectable = 53,  // a straight line, circle, arc or conic
  CircleOrConic = 56,
  Conic = 57,
  CircleConicOrGraph = 58,
  PointOrAngle = 59,  // an angle fills this input and the next two with its points
  TextBoxAnchor = 69,
  AngleSize = 85,
  TextBox = 88,
  Number = 89,
  Area = 90,
  AreaOrBoundary = 91,
  Slider = 93,
  TermObject = 94,
  FunctionGraph = 95,
  AxisOrGraph = 96,
  AnyButAreaOrPicture = 98,  // any object but areas, pictures and the set square
  Any = 100,
};
