#pragma once
// The executer's command table: one named row per command, with the input type codes that
// clicks fill, the function that carries the command out and the kinds it makes. The rows
// of a kind family stand in a file of their own (control/*Commands.cpp) with one
// REGISTER_COMMAND_ROWS line beside them; the executer only looks rows up by id. A command
// whose kinds are not part of this version has a row without a function: the executer
// answers it with a message, and the tool bar and menus can ask CommandUseOf first.
#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "model/CommandCodes.h"
#include "platform/Geometry.h"

class TCmdExecuter;
class TRezClass;
struct TCommandRow;

// Carries a command out once its inputs are complete; `at` is the click (paint-box pixel).
using TCommandAction = void (*)(TCmdExecuter& executer, const TCommandRow& row, plat::Point at);
// Builds the inputs of a command whose inputs do not come from its row's codes alone;
// false when the command ended on the way.
using TInputsBuilder = bool (*)(TCmdExecuter& executer, const TCommandRow& row);
// A step when the command is chosen, after its inputs are built.
using TChosenHook = void (*)(TCmdExecuter& executer);
// A kind a command makes: its class descriptor.
using TKindOf = const TRezClass& (*)();

// What the viewer does with a command.
enum class TCommandUse : std::uint8_t {
  Acts,              // the row's function carries it out
  ByControl,         // the control carries it out (saving, its menus, the running animation's button)
  NoAction,          // a command of the numbering the viewer leaves alone: inputs, then nothing
  NotInThisVersion,  // its kinds are not part of this version: the executer says so
};

// What a click does while the command is current.
enum class TCommandClick : std::uint8_t {
  Collect,                // fills the next input; the command runs once all are filled
  Cancel,                 // ends the command (the picks of the menus)
  CollectWhileMacroRuns,  // as Collect while a macro runs, else Cancel
};

struct TCommandRow {
  TCommandId Id = TCommandId::None;
  // The input codes in order; they end at the first code below 1.
  std::array<TInputType, 3> Inputs{};
  // Null for the rows that do not act, and for the animations, which the executer runs.
  TCommandAction Run = nullptr;
  TCommandUse Use = TCommandUse::Acts;
  // The kinds the command makes (the generic actions below make the first).
  std::span<const TKindOf> Makes{};
  // The command stays current after it ran (it resets itself, or goes on).
  bool Stays = false;
  // The command needs no click: the tool button runs it at once.
  bool RunsAtOnce = false;
  // An animation command: choosing it starts the animation instead of collecting inputs.
  bool Animates = false;
  TCommandClick Click = TCommandClick::Collect;
  // With several objects under the mouse the selection window decides.
  bool AsksAmongCandidates = false;
  // A second input at the spot of the first takes the other object there.
  bool SecondInputTakesAnother = false;
  TInputsBuilder BuildInputs = nullptr;
  TChosenHook WhenChosen = nullptr;

  // The number of input codes before the first below 1.
  int InputCount() const;
};

// The row of a command id; null when the command has none (no inputs, nothing to do).
const TCommandRow* FindCommandRow(TCommandId id);
// Every registered row, in the order of registration.
const std::vector<const TCommandRow*>& CommandRows();
// What the viewer does with a command; NoAction for ids without a row.
TCommandUse CommandUseOf(TCommandId id);
// Whether the viewer can carry the command out (a tool button or menu item may be offered).
bool CommandCanAct(TCommandId id);

// The resource id of the answer to a command that is not part of this version.
inline constexpr int kNotInThisVersionTextId = 63200;
// The resource ids of the reasons why a command cannot act: its kinds are not built, or
// it is one the viewer leaves alone.
inline constexpr int kKindsNotBuiltHintId = 63202;
inline constexpr int kNoActionHintId = 63203;
// Why a tool button or menu item of the command is not offered (German, Windows-1252,
// from the string table); empty when the command can act.
std::string CannotActHint(TCommandId id);

// The action of the rows that make their first kind from their inputs, in input order.
void MakeFromInputs(TCmdExecuter& executer, const TCommandRow& row, plat::Point at);
// The action of the context-menu items that edit an object's defining term: the value
// dialog at the object (the edited object, when the menu's object is not current, is
// first placed at the click).
void EditDefinitionTerm(TCmdExecuter& executer, const TCommandRow& row, plat::Point at);

// Registers rows (of static storage). A later row of an id takes the place of an earlier
// one in the lookup; both stay in CommandRows().
void RegisterCommandRows(std::span<const TCommandRow> rows);
void RegisterCommandRow(const TCommandRow& row);

// Keeps the table as it is and puts it back when the scope ends, so that a test can put a
// row of its own in place of one.
class TCommandTableScope {
 public:
  TCommandTableScope();
  ~TCommandTableScope();
  TCommandTableScope(const TCommandTableScope&) = delete;
  TCommandTableScope& operator=(const TCommandTableScope&) = delete;

 private:
  std::vector<const TCommandRow*> saved_;
};

// Registers the rows of an array beside their definition when the program starts.
#define REGISTER_COMMAND_ROWS(rows)                                                        \
  namespace {                                                                              \
  [[maybe_unused]] const bool registered_##rows = (RegisterCommandRows(rows), true);       \
  }
