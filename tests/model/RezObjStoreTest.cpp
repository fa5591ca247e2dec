// The memory of a construction's objects: blocks of one size are handed out again once
// freed, never two live blocks overlap, and the store lives as long as its construction
// or any object made from it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "model/RezObjListe.h"
#include "model/RezObjStore.h"
#include "model/RezPoint.h"
#include "platform/XmlDom.h"
#include "support/TestKinds.h"

namespace {

class RezObjStoreTest : public ModelTest {};

TEST_F(RezObjStoreTest, LiveBlocksAreAlignedAndApartAndFreedOnesServeTheirSizeAgain) {
  TRezObjStore* store = TRezObjStore::Create();
  struct Block {
    char* at;
    std::size_t size;
  };
  std::vector<Block> live;
  // Sizes across several slabs, of the grain and between grains.
  for (int i = 0; i < 3000; ++i) {
    const std::size_t size = i % 3 == 0 ? 376 : i % 3 == 1 ? 368 : 17;
    auto* at = static_cast<char*>(store->Allocate(size));
    ASSERT_EQ(reinterpret_cast<std::uintptr_t>(at) % TRezObjStore::kGrain, 0u);
    std::fill(at, at + size, static_cast<char>(i));
    live.push_back({at, size});
  }
  std::vector<Block> sorted = live;
  std::sort(sorted.begin(), sorted.end(), [](const Block& a, const Block& b) { return a.at < b.at; });
  for (std::size_t i = 1; i < sorted.size(); ++i) ASSERT_LE(sorted[i - 1].at + sorted[i - 1].size, sorted[i].at);
  EXPECT_EQ(store->Live(), live.size());
  const std::size_t reserved = store->Reserved();

  // A freed block serves the next block of its size, not one of another size.
  char* const freed376 = live[0].at;
  char* const freed17 = live[2].at;
  store->Release(freed376, 376);
  store->Release(freed17, 17);
  EXPECT_EQ(store->Allocate(370), freed376);  // rounds to the same size
  char* const other = static_cast<char*>(store->Allocate(368));
  EXPECT_NE(other, freed17);
  EXPECT_EQ(store->Allocate(32), freed17);
  EXPECT_EQ(store->Reserved(), reserved);
  // What the others hold was not touched.
  for (std::size_t i = 3; i < live.size(); ++i) ASSERT_EQ(live[i].at[live[i].size - 1], static_cast<char>(i)) << i;

  store->Release(other, 368);
  store->Release(freed376, 376);
  store->Release(freed17, 32);
  // Abandoned with live blocks, it stays for them and goes with the last one (the leak
  // and use checks of the sanitizer build watch both).
  store->Abandon();
  for (std::size_t i = 1; i < live.size(); ++i) {
    if (i == 2) continue;
    ASSERT_EQ(live[i].at[0], static_cast<char>(i));
    store->Release(live[i].at, live[i].size);
  }
}

TEST_F(RezObjStoreTest, ReadObjectsLiveInTheStoreAndOneTakenOutOutlivesItsConstruction) {
  plat::XmlDocument doc;
  ASSERT_TRUE(doc.Parse("<d><header><created/></header><windowdata><log_window xmin=\"0\" xmax=\"8\" ymin=\"0\" "
                        "ymax=\"6\"/><scr_window width=\"400\" height=\"300\"/></windowdata><objlist>"
                        "<Point id=\"1\" name=\"A\"><position x=\"1\" y=\"2\"/></Point>"
                        "<Point id=\"2\" name=\"B\"><position x=\"3\" y=\"4\"/></Point>"
                        "<Line id=\"3\" name=\"g\"><parents>1;2</parents></Line>"
                        "</objlist></d>")
                  .ok);
  TRezObjPtr kept;
  {
    TestConstruction c;
    auto list = TRezObjListe::CreateFromDocument(doc.DocumentElement(), nullptr, c.list);
    list->UpdateAfterLoad(true);
    ASSERT_EQ(list->Count(), 3);
    EXPECT_EQ(ObjectStoreOf(*list).Live(), 3u);
    // Freeing one gives its block back.
    list->FreeObject(list->Get(2));
    EXPECT_EQ(ObjectStoreOf(*list).Live(), 2u);
    kept = list->Extract(list->Get(1));
    ASSERT_NE(kept, nullptr);
    kept->Owner = nullptr;
    // Emptied, the construction lets its store go and starts a new one for the next
    // objects; the object taken out still holds the old one.
    list->FreeAll();
    EXPECT_EQ(ObjectStoreOf(*list).Live(), 0u);
    EXPECT_EQ(ObjectStoreOf(*list).Reserved(), 0u);
    EXPECT_EQ(kept->Name, "B");
  }
  // The construction and its other objects are gone; this one still reads.
  EXPECT_EQ(kept->Name, "B");
  EXPECT_DOUBLE_EQ(kept->X, 3);
  kept.reset();
}

}  // namespace
