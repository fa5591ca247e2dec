// Commands of the function graphs: a new graph from a function term, and the term dialog
// of a graph's context menu.
#include <string>

#include "control/CmdExecuter.h"
#include "control/CommandTable.h"
#include "objects/RezFunction.h"

namespace {

void NewFunctionGraph(TCmdExecuter& ex, const TCommandRow&, plat::Point) { ex.MakeFunctionGraph(); }

constexpr TKindOf kGraph[] = {&TGFunktion::StaticClass};

constexpr TCommandRow kFunctionRows[] = {
    {.Id = TCommandId::FunctionGraph, .Run = NewFunctionGraph, .Makes = kGraph, .Stays = true, .RunsAtOnce = true},
    {.Id = TCommandId::EditFunctionTerm, .Run = EditDefinitionTerm},
};

}  // namespace

REGISTER_COMMAND_ROWS(kFunctionRows)

void TCmdExecuter::MakeFunctionGraph() {
  std::string term;
  if (AskCommandTerm(TCommandId::FunctionGraph, term))
    if (TRezObj* graph = MakeObjectWithTerm(TGFunktion::StaticClass(), {}, term)) {
      graph->SetVisible(graph->IsValid());
      if (graph->IsVisible()) graph->DrawInOwner();
    }
  ResetCommand();
}
