// The class tag table against the kinds that register themselves: this program links the
// model and the further kinds, so every kind built so far is registered here.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>

#include "model/ClassTagTable.h"
#include "model/RezClass.h"

namespace {

// The kinds of the class tag table that do not exist yet. Each kind that is built takes
// its name off this list; at the end it is empty.
const std::set<std::string_view> kNotBuiltYet = {};
// The ray with direction of the table is read by no kind (its element is read as the
// line with direction).
constexpr std::string_view kNeverRegistered = "TGXRay";

TEST(KindTableTest, EveryClassOfTheTagTableIsRegisteredOrNotBuiltYet) {
  for (const TClassTag& row : ClassTagTable) {
    SCOPED_TRACE(std::string(row.ClassName));
    const bool registered = FindRezClass(row.ClassName) != nullptr;
    if (row.ClassName == kNeverRegistered)
      EXPECT_FALSE(registered);
    else if (kNotBuiltYet.count(row.ClassName))
      EXPECT_FALSE(registered) << "built now: take it off the list of kinds not built yet";
    else
      EXPECT_TRUE(registered) << "a kind of the table that registers nowhere";
  }
  for (std::string_view name : kNotBuiltYet) {
    bool inTable = false;
    for (const TClassTag& row : ClassTagTable) inTable = inTable || row.ClassName == name;
    EXPECT_TRUE(inTable) << name;
  }
}

}  // namespace
