/*
 * Keeps every registered command row in two forms: a list in registration order and an array
 * indexed by command id. Registration fills both, lookups read only the array, and the helpers for
 * use and hints all start from that lookup. The two actions here are the kind a row names in Run,
 * and they fetch their inputs from the executer. Rows are held by pointer, so they must outlive
 * the table.
 */
#include "control/CommandTable.h"

#include "base/Declar.h"
#include "control/CmdExecuter.h"
#include "model/RezClass.h"
#include "model/RezObj.h"

namespace {

// Command ids lie below this; the lookup is an index.
constexpr std::size_t kIdLimit = 512;

struct TTable {
  std::vector<const TCommandRow*> rows;
  std::array<const TCommandRow*, kIdLimit> byId{};

  // An id of kIdLimit or more stays in the list but is not entered here, so FindCommandRow answers
  // null for it.
  void Index(const TCommandRow& row) {
    const auto id = static_cast<std::size_t>(row.Id);
    if (id < kIdLimit) byId[id] = &row;
  }
};

// Made on first use: rows register from static initialisers of other files.
TTable& Table() {
  static TTable table;
  return table;
}

}  // namespace

int TCommandRow::InputCount() const {
  // Codes left out of a row are zero: {Point, StraightLine} leaves the third at 0, so the count is
  // 2.
  int n = 0;
  while (n < static_cast<int>(Inputs.size()) && static_cast<int>(Inputs[n]) >= 1) ++n;
  return n;
}

const TCommandRow* FindCommandRow(TCommandId id) {
  const auto index = static_cast<std::size_t>(id);
  return index < kIdLimit ? Table().byId[index] : nullptr;
}

const std::vector<const TCommandRow*>& CommandRows() { return Table().rows; }

TCommandUse CommandUseOf(TCommandId id) {
  const TCommandRow* row = FindCommandRow(id);
  return row ? row->Use : TCommandUse::NoAction;
}

bool CommandCanAct(TCommandId id) {
  const TCommandUse use = CommandUseOf(id);
  return use == TCommandUse::Acts || use == TCommandUse::ByControl;
}

std::string CannotActHint(TCommandId id) {
  switch (CommandUseOf(id)) {
    case TCommandUse::Acts:
    case TCommandUse::ByControl: return {};
    case TCommandUse::NotInThisVersion: return LoadResString(kKindsNotBuiltHintId);
    case TCommandUse::NoAction: return LoadResString(kNoActionHintId);
  }
  return LoadResString(kNoActionHintId);
}

void MakeFromInputs(TCmdExecuter& executer, const TCommandRow& row, plat::Point) {
  if (row.Makes.empty()) return;
  std::vector<TRezObj*> parents;
  for (int i = 0; i < row.InputCount(); ++i) parents.push_back(executer.InputObject(i));
  executer.MakeObject(row.Makes.front()(), parents);
}

void EditDefinitionTerm(TCmdExecuter& executer, const TCommandRow&, plat::Point at) {
  if (!executer.CurrentObject && executer.EditedObject) executer.EditedObject->SetScreenPos(at);
  executer.EditObjectValues();
}

void RegisterCommandRows(std::span<const TCommandRow> rows) {
  for (const TCommandRow& row : rows) RegisterCommandRow(row);
}

void RegisterCommandRow(const TCommandRow& row) {
  TTable& table = Table();
  table.rows.push_back(&row);
  table.Index(row);
}

TCommandTableScope::TCommandTableScope() : saved_(Table().rows) {}

TCommandTableScope::~TCommandTableScope() {
  TTable& table = Table();
  table.rows = saved_;
  // Cleared first, because a row added inside the scope may have an id no saved row has. Indexing
  // again in list order lets the later of two rows with one id win, as before.
  table.byId.fill(nullptr);
  for (const TCommandRow* row : table.rows) table.Index(*row);
}
