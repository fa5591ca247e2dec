// The drag list: its parents-first order, the lists it is made of, when it is made, and
// the fixed segments that points ask for on every step.
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <random>
#include <unordered_map>
#include <vector>

#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "support/TestKinds.h"

namespace {

std::vector<TObjPtrList::Entry> Entries(const TObjPtrList& list) { return {list.begin(), list.end()}; }

// The walk SortByParents describes, done the plain way: the front entry moves directly
// behind the first of its parents that is still behind it, else it is placed.
std::vector<TObjPtrList::Entry> WalkedOrder(const TObjPtrList& list) {
  std::list<TObjPtrList::Entry> rest(list.begin(), list.end());
  std::vector<TObjPtrList::Entry> done;
  while (!rest.empty()) {
    const TObjPtrList::Entry head = rest.front();
    auto target = rest.end();
    if (head.Obj)
      for (const auto& pe : head.Obj->Parents) {
        if (!pe.Obj || pe.Obj == head.Obj) continue;
        target = std::find_if(std::next(rest.begin()), rest.end(),
                              [&](const TObjPtrList::Entry& e) { return e.Obj == pe.Obj; });
        if (target != rest.end()) break;
      }
    rest.pop_front();
    if (target == rest.end())
      done.push_back(head);
    else
      rest.insert(std::next(target), head);
  }
  return done;
}

class DragList : public ModelTest {
 protected:
  TestConstruction c;
  TRezObjListe& list = c.list;
};

TEST_F(DragList, SortByParentsKeepsTheOrderOfTheWalkOnRandomGraphs) {
  std::mt19937 rng(11);
  for (int round = 0; round < 400; ++round) {
    TestConstruction g;
    const int n = 1 + static_cast<int>(rng() % (round < 300 ? 14 : 120));
    std::vector<TTestObj*> objs;
    for (int i = 0; i < n; ++i) {
      std::vector<TRezObj*> parents;
      const int k = i == 0 ? 0 : static_cast<int>(rng() % 4);
      for (int j = 0; j < k; ++j) parents.push_back(objs[rng() % static_cast<unsigned>(i)]);
      objs.push_back(g.Add(parents));
    }
    // Most objects in random order, some parents left out, and a few unresolved ids.
    std::vector<TTestObj*> picked;
    for (TTestObj* o : objs)
      if (rng() % 5 != 0) picked.push_back(o);
    std::shuffle(picked.begin(), picked.end(), rng);
    TObjPtrList sorted;
    for (TTestObj* o : picked) {
      sorted.AddObj(o);
      if (rng() % 9 == 0) sorted.AddId(1000 + static_cast<int>(rng() % 50));
    }
    const std::vector<TObjPtrList::Entry> expected = WalkedOrder(sorted);
    ASSERT_TRUE(sorted.SortByParents());
    ASSERT_EQ(Entries(sorted), expected) << "round " << round << ", " << n << " objects";
    for (int i = 0; i < sorted.Count(); ++i) {
      if (TRezObj* o = sorted[i]) {
        for (const auto& pe : o->Parents) EXPECT_LT(sorted.IndexOf(pe.Obj), i);
      }
    }
  }
}

TEST_F(DragList, SortByParentsKeepsTheOrderOfTheWalkWhenHeldEntriesPileUp) {
  // A chain handed over backwards, its first link last, and between them objects that
  // depend on links deep in it: they wait behind entries that wait themselves.
  std::vector<TTestObj*> chain{c.Add()};
  for (int i = 1; i < 150; ++i) chain.push_back(c.Add({chain.back()}));
  TObjPtrList sorted;
  for (int i = 149; i >= 1; --i) sorted.AddObj(chain[static_cast<std::size_t>(i)]);
  for (int i = 0; i < 60; ++i)
    sorted.AddObj(c.Add({chain[static_cast<std::size_t>(149 - i % 7)], chain[static_cast<std::size_t>(3 + i)]}));
  sorted.AddObj(chain[0]);
  const std::vector<TObjPtrList::Entry> expected = WalkedOrder(sorted);
  EXPECT_TRUE(sorted.SortByParents());
  EXPECT_EQ(Entries(sorted), expected);
}

TEST_F(DragList, LongListsAnswerLikeAPlainListThroughEveryChange) {
  // Past the lengths from which a list keeps a table of its objects and room at the front.
  std::vector<TTestObj*> pool;
  for (int i = 0; i < 60; ++i) pool.push_back(c.Add());
  std::mt19937 rng(3);
  for (bool duplicates : {false, true}) {
    TObjPtrList l(duplicates);
    std::vector<TRezObj*> model;
    auto holds = [&](TRezObj* o) { return std::find(model.begin(), model.end(), o) != model.end(); };
    for (int step = 0; step < 3000; ++step) {
      TRezObj* o = pool[rng() % pool.size()];
      const int at = model.empty() ? 0 : static_cast<int>(rng() % model.size());
      switch (rng() % 8) {
        case 0:
        case 1:
          if (duplicates || !holds(o)) {
            EXPECT_EQ(l.InsertObj(0, o), 0);
            model.insert(model.begin(), o);
          } else {
            EXPECT_EQ(l.InsertObj(0, o), -1);
          }
          break;
        case 2:
          if (duplicates || !holds(o)) {
            l.AddObj(o);
            model.push_back(o);
          }
          break;
        case 3:
          l.Delete(at);
          if (!model.empty()) model.erase(model.begin() + at);
          break;
        case 4: {
          const int removed = l.RemoveAll(o);
          const auto end = std::remove(model.begin(), model.end(), o);
          EXPECT_EQ(removed, model.end() - end);
          model.erase(end, model.end());
          break;
        }
        case 5:
          if (!model.empty() && (duplicates || !holds(o))) {
            l.Replace(at, o);
            model[static_cast<std::size_t>(at)] = o;
          }
          break;
        case 6:
          EXPECT_EQ(l.Remove(o) >= 0, holds(o));
          if (auto it = std::find(model.begin(), model.end(), o); it != model.end()) model.erase(it);
          break;
        default:
          if (model.size() > 50) {
            l.Clear();
            model.clear();
          }
          break;
      }
      ASSERT_EQ(l.Count(), static_cast<int>(model.size())) << "step " << step;
      if (step % 50 == 0 || model.size() < 4) {
        for (int i = 0; i < l.Count(); ++i) ASSERT_EQ(l[i], model[static_cast<std::size_t>(i)]) << "step " << step;
        for (TTestObj* p : pool) {
          const auto it = std::find(model.begin(), model.end(), p);
          ASSERT_EQ(l.Contains(p), it != model.end()) << "step " << step;
          ASSERT_EQ(l.IndexOf(p), it == model.end() ? -1 : static_cast<int>(it - model.begin()));
        }
      }
    }
  }
}

TEST_F(DragList, ACopyOfAWatchedListCountsNoChanges) {
  TTestObj* a = c.Add();
  TTestObj* b = c.Add();
  std::uint64_t changes = 0;
  TObjPtrList watched;
  watched.SetChangeCounter(&changes);
  watched.AddObj(a);
  watched.AddObj(a);  // refused: no change
  EXPECT_EQ(changes, 1u);
  watched.RemoveAll(b);  // nothing to remove
  EXPECT_EQ(changes, 1u);
  TObjPtrList copy = watched;
  copy.AddObj(b);
  copy.Clear();
  EXPECT_EQ(changes, 1u);
  watched = copy;  // taking other entries is a change
  EXPECT_EQ(changes, 2u);
  EXPECT_TRUE(watched.IsEmpty());
}

// A kind that counts how often a drag list collects it.
class TCollected : public TTestObj {
 public:
  using TTestObj::TTestObj;
  void CollectDependents(TObjPtrList& l) override {
    ++collected;
    TTestObj::CollectDependents(l);
  }
  int collected = 0;
};

TEST_F(DragList, IsMadeWhenTheDragStartsAndAgainOnlyAfterTheConstructionChanged) {
  list.CreateCoordSystem(200, 150, true, 1, {0, 0, 400, 300});
  list.SetBuffered(true);
  TGPoint* a = c.AddPoint();
  TOwned<TCollected> made(new TCollected(&list));
  made->InitCreate(&list, true);
  made->AddParent(a);
  auto* b = static_cast<TCollected*>(list.AddObject(std::move(made)));
  list.StartDrag(a);
  EXPECT_EQ(b->collected, 1);
  for (int i = 0; i < 5; ++i) list.DragTo(100 + i, 100, false);
  EXPECT_EQ(b->collected, 1);
  EXPECT_EQ(b->recomputes, 5);

  // A dependent added while the drag goes on moves along from the next step.
  TTestObj* late = c.Add();
  late->AddParent(a);
  list.DragTo(120, 100, false);
  EXPECT_EQ(b->collected, 2);
  EXPECT_EQ(late->recomputes, 1);
  EXPECT_EQ(list.Drag().List().Last(), late);

  // A link that goes takes its object out of the drag.
  b->RemoveParent(a);
  list.DragTo(121, 100, false);
  EXPECT_EQ(b->recomputes, 6);
  EXPECT_FALSE(list.Drag().List().Contains(b));

  // Freeing an object empties the list; the drag goes on with what is left.
  TTestObj* gone = c.Add({a});
  list.DragTo(125, 105, false);
  EXPECT_TRUE(list.Drag().List().Contains(gone));
  list.FreeObject(gone);
  EXPECT_TRUE(list.Drag().List().IsEmpty());
  list.DragTo(130, 110, false);
  EXPECT_EQ(a->GetScreenPos(), (plat::Point{130, 110}));
  EXPECT_EQ(late->recomputes, 4);

  list.EndDrag(true);
  list.DragTo(140, 110, false);
  EXPECT_EQ(a->GetScreenPos(), (plat::Point{130, 110}));
}

// A segment of fixed length between its first two parents.
class TFixed : public TTestObj {
 public:
  TFixed(TRezObjListe* owner, double length) : TTestObj(owner), length_(length) {}
  bool GetFixedLength(const TRezObj*& a, const TRezObj*& b, double& length) const override {
    if (Parents.Count() < 2) return false;
    a = Parents.Get(0);
    b = Parents.Get(1);
    length = length_;
    return true;
  }

 private:
  double length_;
};

TEST_F(DragList, FixLineLengthFindsTheFirstSegmentInTheListBetweenTwoPoints) {
  TGPoint* p = c.AddPoint();
  TGPoint* q = c.AddPoint();
  TGPoint* r = c.AddPoint();
  auto fixed = [&](TRezObj* from, TRezObj* to, double length, int index = -1) {
    TOwned<TFixed> o(new TFixed(&list, length));
    o->InitCreate(&list, true);
    o->AddParent(from);
    o->AddParent(to);
    int result = 0;
    return list.AddObject(std::move(o), result, index);
  };
  // Many other children of p: the segment is found through q's few.
  for (int i = 0; i < 40; ++i) c.Add({p});
  TRezObj* first = fixed(p, q, 2);
  TRezObj* later = fixed(q, p, 3);
  // A second segment of p and r that stands earlier in the list, though made later.
  fixed(p, r, 5);
  fixed(r, p, 7, list.IndexOf(p) + 1);
  const struct {
    TRezObj* from;
    TRezObj* to;
    double length;
  } cases[] = {{p, q, 2}, {q, p, 2}, {p, r, 7}, {r, p, 7}, {q, r, -1}, {p, p, -1}};
  for (const auto& k : cases) EXPECT_EQ(list.FixLineLength(k.from, k.to), k.length) << k.from->Name << k.to->Name;

  // Deleted segments stand behind the active objects, the latest deletion first, and
  // still count.
  list.DeleteObject(first);
  EXPECT_EQ(list.FixLineLength(p, q), 3);
  list.DeleteObject(later);
  EXPECT_EQ(list.FixLineLength(q, p), 3);
  EXPECT_EQ(list.FixLineLength(q, r), -1);
  // A point of no construction is looked up in the whole list.
  TTestObj stranger(nullptr);
  EXPECT_EQ(list.FixLineLength(&stranger, p), -1);
}

}  // namespace
