// Commands of the function graphs: a new graph from a function term, and the term dialog
// of a graph's context menu. The graph kind is not part of this version: the new graph
// answers that it is not available.
#include "control/CommandTable.h"

namespace {

constexpr TCommandRow kFunctionRows[] = {
    {.Id = TCommandId::FunctionGraph, .Use = TCommandUse::NotInThisVersion, .Stays = true, .RunsAtOnce = true},
    {.Id = TCommandId::EditFunctionTerm, .Run = EditDefinitionTerm},
};

}  // namespace

REGISTER_COMMAND_ROWS(kFunctionRows)
