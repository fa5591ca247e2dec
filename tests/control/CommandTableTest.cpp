// The command table as the kind families register it: every command of the numbering has
// its row with its inputs, every row is sound (valid codes, registered kinds, a function
// exactly where it acts), and every tool button's command is in the table.
#include "control/CommandTable.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <set>
#include <vector>

#include "control/CmdExecuter.h"
#include "control/ToolBar.h"
#include "model/RezClass.h"
#include "support/TestKinds.h"

namespace {

// The numbering's rows of inputs: the id and its codes, which end at the first below 1.
struct TNumberedRow {
  int id;
  std::array<int, 3> inputs;
};
constexpr TNumberedRow kNumbering[] = {
    {112, {100, 0, 0}}, {113, {11, 0, 0}},    {114, {100, 0, 0}},   {119, {98, 0, 0}},    {121, {0, 0, 0}},
    {122, {29, 29, 0}}, {45, {29, 32, 0}},    {123, {29, 29, 0}},   {124, {29, 29, 0}},   {130, {29, 29, 29}},
    {37, {31, 29, 29}}, {126, {0, 0, 0}},     {127, {0, 0, 0}},     {128, {29, 29, 0}},   {68, {0, 0, 0}},
    {129, {29, 0, 0}},  {65, {0, 0, 0}},      {125, {31, 31, 29}},  {131, {29, 0, 0}},    {33, {29, 29, 0}},
    {230, {0, 0, 0}},   {221, {29, 0, 0}},    {222, {29, 29, 29}},  {223, {29, 29, 29}},  {224, {29, 29, 29}},
    {225, {29, 39, 0}}, {226, {29, 0, 0}},    {228, {29, 29, 29}},  {227, {39, 39, 29}},  {109, {48, 0, 0}},
    {158, {29, 0, 0}},  {132, {53, 53, 0}},   {133, {31, 29, 0}},   {47, {44, 39, 0}},    {49, {44, 29, 0}},
    {51, {44, 36, 0}},  {53, {44, 29, 85}},   {55, {44, 29, 89}},   {56, {44, 49, 0}},    {58, {44, 0, 0}},
    {59, {44, 0, 0}},   {57, {39, 0, 0}},     {96, {0, 0, 0}},      {43, {29, 29, 0}},    {135, {31, 29, 0}},
    {136, {59, 29, 29}}, {210, {59, 29, 29}}, {137, {29, 39, 0}},   {138, {29, 39, 0}},   {134, {29, 39, 0}},
    {139, {29, 29, 29}}, {36, {29, 29, 29}},  {231, {18, 0, 0}},    {232, {18, 0, 0}},    {34, {29, 56, 0}},
    {35, {39, 56, 0}},  {32, {34, 34, 0}},    {66, {0, 0, 0}},      {44, {29, 29, 29}},   {81, {90, 0, 0}},
    {82, {51, 0, 0}},   {141, {45, 0, 0}},    {145, {0, 0, 0}},     {152, {10, 48, 0}},   {153, {10, 0, 0}},
    {154, {29, 29, 29}}, {155, {59, 29, 29}}, {159, {91, 0, 0}},    {156, {47, 47, 0}},   {89, {31, 10, 0}},
    {157, {89, 0, 0}},  {78, {0, 0, 0}},      {79, {0, 0, 0}},      {74, {94, 0, 0}},     {76, {0, 0, 0}},
    {88, {88, 0, 0}},   {245, {88, 69, 0}},   {246, {88, 0, 0}},    {242, {10, 0, 0}},    {243, {16, 0, 0}},
    {244, {17, 0, 0}},  {42, {0, 0, 0}},      {67, {0, 0, 0}},      {280, {0, 0, 0}},     {237, {19, 0, 0}},
    {238, {29, 29, 0}}, {117, {0, 0, 0}},     {206, {91, 0, 0}},    {207, {90, 52, 29}},  {233, {95, 29, 29}},
    {234, {95, 29, 29}}, {77, {0, 0, 0}},     {97, {10, 0, 0}},     {41, {29, 39, 39}},   {94, {100, 0, 0}},
    {262, {0, 0, 0}},   {30, {29, 29, 29}},
};

// The codes that commands ask for.
const std::set<int> kAskedCodes = {1,  10, 11, 16, 17, 18, 19, 29, 31, 32, 34, 36, 37, 39, 44, 45, 47, 48,
                                   49, 51, 52, 53, 56, 57, 59, 69, 85, 88, 89, 90, 91, 94, 95, 98, 100};

TEST(CommandTable, EveryCommandOfTheNumberingHasItsRowWithItsInputs) {
  ASSERT_EQ(std::size(kNumbering), 97u);
  for (const TNumberedRow& n : kNumbering) {
    SCOPED_TRACE(n.id);
    const TCommandRow* row = FindCommandRow(static_cast<TCommandId>(n.id));
    ASSERT_NE(row, nullptr);
    for (std::size_t i = 0; i < 3; ++i) EXPECT_EQ(static_cast<int>(row->Inputs[i]), n.inputs[i]) << i;
  }
  // The ids that act without an input have rows of their own; a closed polygon and ids
  // outside the numbering have none.
  for (TCommandId id : {TCommandId::ObjectPick, TCommandId::ChangeColor, TCommandId::ChangeFill,
                        TCommandId::ToggleLineWidth, TCommandId::EditSliderRange, TCommandId::NewTextBox,
                        TCommandId::SaveAs, TCommandId::MacrosMenu, TCommandId::AnimateBackward,
                        TCommandId::AnimateForward, TCommandId::AnimationRunning}) {
    ASSERT_NE(FindCommandRow(id), nullptr) << id;
    EXPECT_EQ(FindCommandRow(id)->InputCount(), 0) << id;
  }
  for (int id : {0, 256, 511, 512, 100000, -1}) EXPECT_EQ(FindCommandRow(static_cast<TCommandId>(id)), nullptr) << id;
}

TEST(CommandTable, EveryRowIsSound) {
  std::set<int> ids;
  for (const TCommandRow* row : CommandRows()) {
    SCOPED_TRACE(row->Id);
    EXPECT_TRUE(ids.insert(static_cast<int>(row->Id)).second) << "two rows";
    EXPECT_EQ(FindCommandRow(row->Id), row);
    // Valid codes, none after the end.
    const int count = row->InputCount();
    for (int i = 0; i < count; ++i) EXPECT_TRUE(kAskedCodes.count(static_cast<int>(row->Inputs[i]))) << i;
    for (std::size_t i = static_cast<std::size_t>(count); i < row->Inputs.size(); ++i)
      EXPECT_EQ(row->Inputs[i], TInputType::None) << i;
    // Each kind it makes is the registered kind of its name, so files can bring it back.
    for (TKindOf kind : row->Makes) {
      const TRezClass& cls = kind();
      EXPECT_EQ(FindRezClass(cls.Name()), &cls) << cls.Name();
      EXPECT_TRUE(cls.IsConcrete()) << cls.Name();
    }
    // A function exactly where the row acts (the executer runs the animations); the rows
    // waiting for their kinds make none.
    EXPECT_EQ(row->Run != nullptr || row->Animates, row->Use == TCommandUse::Acts);
    if (row->Use != TCommandUse::Acts) {
      EXPECT_TRUE(row->Makes.empty());
    }
    EXPECT_EQ(CommandUseOf(row->Id), row->Use);
    EXPECT_EQ(CommandCanAct(row->Id), row->Use == TCommandUse::Acts || row->Use == TCommandUse::ByControl);
  }
}

TEST(CommandTable, TheCommandsThatStayRunAtOnceOrAnimateAreTheNumberingsOwn) {
  const std::set<int> stay = {65, 66, 67, 74, 79, 129, 131, 139, 145, 157, 230};
  const std::set<int> atOnce = {78, 79, 230};
  const std::set<int> animate = {214, 215};
  for (const TCommandRow* row : CommandRows()) {
    const int id = static_cast<int>(row->Id);
    EXPECT_EQ(TCmdExecuter::StaysAfterExecution(row->Id), stay.count(id) == 1) << id;
    EXPECT_EQ(row->RunsAtOnce, atOnce.count(id) == 1) << id;
    EXPECT_EQ(row->Animates, animate.count(id) == 1) << id;
  }
  EXPECT_TRUE(TCmdExecuter::StaysAfterExecution(TCommandId::None));
  EXPECT_FALSE(TCmdExecuter::StaysAfterExecution(TCommandId::PolygonClosed));
  EXPECT_FALSE(CommandCanAct(TCommandId::PolygonClosed));
}

TEST(CommandTable, EveryToolButtonsCommandIsInTheTable) {
  for (const tTBDataLine& button : ToolButtonTable) {
    SCOPED_TRACE(button.Hint);
    EXPECT_NE(FindCommandRow(button.CommandId), nullptr) << button.CommandId;
  }
  // The buttons of the kinds of this version act; a button can tell the others.
  EXPECT_TRUE(CommandCanAct(TCommandId::Segment));
  EXPECT_TRUE(CommandCanAct(TCommandId::SaveAs));
  EXPECT_TRUE(CommandCanAct(TCommandId::ReflectInLine));
  EXPECT_TRUE(CommandCanAct(TCommandId::Midpoint));
  EXPECT_TRUE(CommandCanAct(TCommandId::Intersection));
  EXPECT_TRUE(CommandCanAct(TCommandId::FunctionGraph));
}

TEST(CommandTable, ARowPutInPlaceForAScopeGivesItBack) {
  const TCommandRow* original = FindCommandRow(TCommandId::Segment);
  const std::size_t rows = CommandRows().size();
  const TCommandRow replacement{.Id = TCommandId::Segment, .Use = TCommandUse::NoAction};
  {
    const TCommandTableScope scope;
    RegisterCommandRow(replacement);
    EXPECT_EQ(FindCommandRow(TCommandId::Segment), &replacement);
    EXPECT_FALSE(CommandCanAct(TCommandId::Segment));
  }
  EXPECT_EQ(FindCommandRow(TCommandId::Segment), original);
  EXPECT_EQ(CommandRows().size(), rows);
}

}  // namespace
