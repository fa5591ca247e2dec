// Commands of the straight lines: segment, vector, line and ray through two points, the
// derived lines (perpendicular bisector, angle bisector, parallel, perpendicular) and the
// line at an angle term with its dialogs.
#include <algorithm>
#include <string>

#include "control/CmdExecuter.h"
#include "control/CommandTable.h"
#include "model/RezLine.h"
#include "model/terms/TBaum.h"
#include "objects/AngleLines.h"
#include "objects/DerivedLines.h"
#include "objects/RezSegments.h"

namespace {

using enum TInputType;

// Angle terms are in degrees.
constexpr std::uint8_t kDegreeMode = 0;

void LineThroughPoints(TCmdExecuter& ex, const TCommandRow&, plat::Point) {
  TRezObj* a = ex.InputObject(0);
  TRezObj* b = ex.InputObject(1);
  if (ex.Construction && a && b) ex.AddNew(TGLongLine::Create(ex.Construction.get(), a, b, true));
}

// Two points, and a third for the side only when the angle dialog asked for it.
bool AngleLineInputs(TCmdExecuter& ex, const TCommandRow& row) {
  ex.PrepareInputs();
  const int count = ex.AskOrientation ? row.InputCount() : std::min(row.InputCount(), 2);
  for (int i = 0; i < count; ++i) ex.Inputs.push_back({row.Inputs[static_cast<std::size_t>(i)], nullptr});
  return true;
}

void LineAtAngle(TCmdExecuter& ex, const TCommandRow&, plat::Point) { ex.MakeAngleLine(); }

constexpr TKindOf kSegment[] = {&TGShortLine::StaticClass};
constexpr TKindOf kVector[] = {&TGVector::StaticClass};
constexpr TKindOf kLine[] = {&TGLongLine::StaticClass};
constexpr TKindOf kRay[] = {&TGHalfLine::StaticClass};
constexpr TKindOf kPerpendicularBisector[] = {&TGMSenkr::StaticClass};
constexpr TKindOf kAngleBisector[] = {&TGWHalb::StaticClass};
constexpr TKindOf kParallel[] = {&TGParall::StaticClass};
constexpr TKindOf kPerpendicular[] = {&TGSenkr::StaticClass};
constexpr TKindOf kLineAtAngle[] = {&TGXLine::StaticClass};

constexpr TCommandRow kLineRows[] = {
    {.Id = TCommandId::Segment, .Inputs = {Point, Point}, .Run = MakeFromInputs, .Makes = kSegment},
    {.Id = TCommandId::Vector, .Inputs = {Point, PointOrVector}, .Run = MakeFromInputs, .Makes = kVector},
    {.Id = TCommandId::Line, .Inputs = {Point, Point}, .Run = LineThroughPoints, .Makes = kLine},
    {.Id = TCommandId::Ray, .Inputs = {Point, Point}, .Run = MakeFromInputs, .Makes = kRay},
    {.Id = TCommandId::PerpendicularBisector,
     .Inputs = {PointOrSegment, Point},
     .Run = MakeFromInputs,
     .Makes = kPerpendicularBisector},
    {.Id = TCommandId::AngleBisector, .Inputs = {PointOrAngle, Point, Point}, .Run = MakeFromInputs, .Makes = kAngleBisector},
    // The parallel to input 1 through input 0, and so the perpendicular.
    {.Id = TCommandId::Parallel, .Inputs = {Point, StraightLine}, .Run = MakeFromInputs, .Makes = kParallel},
    {.Id = TCommandId::Perpendicular, .Inputs = {Point, StraightLine}, .Run = MakeFromInputs, .Makes = kPerpendicular},
    {.Id = TCommandId::LineAtAngle,
     .Inputs = {Point, Point, Point},
     .Run = LineAtAngle,
     .Makes = kLineAtAngle,
     .Stays = true,
     .BuildInputs = AngleLineInputs},
    {.Id = TCommandId::EditAngleTerm, .Run = EditDefinitionTerm, .Stays = true},
};

}  // namespace

REGISTER_COMMAND_ROWS(kLineRows)

bool TCmdExecuter::AskAngleTerm() {
  std::string term = "45";
  if (!AskCommandTerm(TCommandId::LineAtAngle, term)) return false;
  TermText = term;
  // A plain number without sign leaves the side open: a third point fixes it.
  TTBaum tree(Construction.get(), kDegreeMode);
  AskOrientation = tree.ParseTerm(TermText) && tree.Root && tree.Root->Op == opNumber &&
                   TermText.find_first_of("+-") == std::string::npos;
  return true;
}

void TCmdExecuter::MakeAngleLine() {
  TRezObj* first = InputObject(0);
  TRezObj* vertex = InputObject(1);
  TRezObj* third = InputObject(2);
  if (first && vertex && third) {
    TTBaum tree(Construction.get(), kDegreeMode);
    if (tree.ParseTerm(TermText)) {
      const double angle = tree.Evaluate(0);
      const double cross = (third->Y - vertex->Y) * (first->X - vertex->X) - (third->X - vertex->X) * (first->Y - vertex->Y);
      if (cross * angle < 0) {
        tree.Negate();
        tree.UpdateText();
        TermText = tree.Text;
      }
    }
    // The orientation point is auxiliary: one made by this command's click goes again,
    // unless it is one of the line's own points.
    if (third != first && third != vertex &&
        std::find(madeByClicks_.begin(), madeByClicks_.end(), third) != madeByClicks_.end()) {
      Inputs[2].Object = nullptr;
      third->SetVisible(false);
      FreeFromConstruction(third);
    }
  }
  if (first && vertex) MakeObjectWithTerm(TGXLine::StaticClass(), {first, vertex}, TermText);
  ResetCommand();
}
