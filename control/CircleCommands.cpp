// Commands of the circles: the circle about a point through a point, the circle with a
// radius term with its dialogs.
#include <string>

#include "control/CmdExecuter.h"
#include "control/CommandTable.h"
#include "objects/RezCircle.h"

namespace {

using enum TInputType;

void CircleWithRadius(TCmdExecuter& ex, const TCommandRow&, plat::Point) { ex.MakeRadiusCircle(); }

constexpr TKindOf kCircle[] = {&TGCircle::StaticClass};
constexpr TKindOf kCircleWithRadius[] = {&TGXCircle::StaticClass};

constexpr TCommandRow kCircleRows[] = {
    // About input 0 through input 1.
    {.Id = TCommandId::Circle, .Inputs = {Point, Point}, .Run = MakeFromInputs, .Makes = kCircle},
    {.Id = TCommandId::CircleWithRadius,
     .Inputs = {Point},
     .Run = CircleWithRadius,
     .Makes = kCircleWithRadius,
     .Stays = true},
    {.Id = TCommandId::EditRadiusTerm, .Run = EditDefinitionTerm, .Stays = true},
};

}  // namespace

REGISTER_COMMAND_ROWS(kCircleRows)

bool TCmdExecuter::AskRadiusTerm() {
  std::string term = "2";
  if (!AskCommandTerm(TCommandId::CircleWithRadius, term)) return false;
  TermText = term;
  return true;
}

void TCmdExecuter::MakeRadiusCircle() {
  if (TRezObj* centre = InputObject(0)) MakeObjectWithTerm(TGXCircle::StaticClass(), {centre}, TermText);
  ResetCommand();
}
