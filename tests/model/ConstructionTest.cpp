#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "base/GlobVars.h"
#include "model/RezObj.h"
#include "model/RezObjListe.h"
#include "model/RezUnknown.h"
#include "support/TestKinds.h"

namespace {

class ConstructionTest : public ModelTest {
 protected:
  TestConstruction c;
  TRezObjListe& list = c.list;

  TTestObj* Named(const char* name, std::vector<TRezObj*> parents = {}, const TRezClass* cls = nullptr) {
    TTestObj* o = c.Add(std::move(parents), cls);
    o->Name = name;
    return o;
  }
  std::vector<TRezObj*> Objects() const {
    std::vector<TRezObj*> out;
    for (int i = 0; i < list.Count(); ++i) out.push_back(list[i]);
    return out;
  }
};

TEST_F(ConstructionTest, IdsStayUniqueThroughDeletionUndoAndTwins) {
  TTestObj* a = c.Add();
  TTestObj* b = c.Add();
  EXPECT_EQ(b->Id, a->Id + 1);
  list.DeleteObject(b);
  TTestObj* d = c.Add();
  EXPECT_EQ(d->Id, b->Id + 1);
  list.UndeleteObject(b);
  std::set<int> ids;
  for (TRezObj* o : Objects()) EXPECT_TRUE(ids.insert(o->Id).second) << o->Id;
  EXPECT_EQ(list.NextFreeId(), d->Id + 1);
  EXPECT_EQ(list.FindById(b->Id), b);
  EXPECT_EQ(list.FindById(0), nullptr);
  EXPECT_EQ(list.FindById(-3), nullptr);
}

TEST_F(ConstructionTest, TwinIsReturnedAndTheNewObjectLeavesNoTrace) {
  TTestObj* a = c.Add();
  TTestObj* first = c.Add({a});
  first->twinKey = 1;
  const int count = list.Count();
  const int nextId = list.IdCounter;

  TOwned<TTestObj> twin(new TTestObj(&list));
  twin->InitCreate(&list, true);
  twin->twinKey = 1;
  twin->AddParent(a);
  int result = -1;
  TRezObj* got = list.AddObject(std::move(twin), result);
  EXPECT_EQ(got, first);
  EXPECT_EQ(result, kAddTwinKept);
  EXPECT_EQ(list.Count(), count);
  EXPECT_EQ(list.IdCounter, nextId);
  EXPECT_EQ(a->Children.Count(), 1);  // the freed object's link went with it
}

TEST_F(ConstructionTest, TwinResultCodes) {
  TTestObj* a = c.Add();
  TTestObj* hidden = c.Add({a});
  hidden->twinKey = 7;
  hidden->SetVisible(false);
  auto make = [&](bool visible) {
    TOwned<TTestObj> o(new TTestObj(&list));
    o->InitCreate(&list, visible);
    o->twinKey = 7;
    o->AddParent(a);
    return o;
  };
  int result = -1;
  list.AddObject(make(false), result);
  EXPECT_EQ(result, kAddTwinKept);
  EXPECT_FALSE(hidden->IsVisible());
  list.AddObject(make(true), result);
  EXPECT_EQ(result, kAddTwinShown);
  EXPECT_TRUE(hidden->IsVisible());

  hidden->Name = "k";
  list.DeleteObject(hidden);
  EXPECT_EQ(hidden->Name, "_k");
  EXPECT_EQ(list.AddObject(make(true), result), hidden);
  EXPECT_EQ(result, kAddTwinRestored);
  EXPECT_EQ(hidden->Name, "k");
  EXPECT_TRUE(list.IsActive(hidden));
}

TEST_F(ConstructionTest, DeleteThenUndoObjectByObject) {
  TTestObj* a = Named("A");
  TTestObj* b = Named("B", {a});
  TTestObj* other = Named("X");
  list.DeleteObject(a);
  EXPECT_FALSE(list.IsActive(a));
  EXPECT_FALSE(list.IsActive(b));
  EXPECT_EQ(list.LastActive(), list.IndexOf(other));
  // The parent is the first object of the undo range, its dependents follow.
  EXPECT_EQ(list[list.LastActive() + 1], a);
  EXPECT_EQ(list[list.LastActive() + 2], b);

  list.UndeleteObject(list[list.LastActive() + 1]);
  EXPECT_TRUE(list.IsActive(a));
  EXPECT_FALSE(list.IsActive(b));
  list.UndeleteObject(list[list.LastActive() + 1]);
  EXPECT_TRUE(list.IsActive(b));
  EXPECT_EQ(b->Name, "B");
  EXPECT_EQ(b->Parents[0], a);
  EXPECT_TRUE(a->Children.Contains(b));
  // Restored objects come back at the end of the active range, the parent before its
  // dependent.
  EXPECT_EQ(list.IndexOf(a), list.IndexOf(other) + 1);
  EXPECT_EQ(list.IndexOf(b), list.IndexOf(a) + 1);
}

TEST_F(ConstructionTest, NewObjectsGoInFrontOfTheUndoRange) {
  TTestObj* a = Named("A");
  list.DeleteObject(a);
  TTestObj* n = Named("N");
  EXPECT_EQ(list.IndexOf(n), list.LastActive());
  EXPECT_EQ(list[list.LastActive() + 1], a);
  list.PurgeDeleted();
  EXPECT_EQ(list.Count(), list.LastActive() + 1);
  EXPECT_EQ(list.IndexOf(a), -1);
}

TEST_F(ConstructionTest, DeletingACarrierLeavesBoundPlainPointsFree) {
  TTestObj* seg = Named("s");
  TGPoint* p = c.AddPoint({seg});
  TTestPointKind* mid = c.AddPointKind({seg});
  list.DeleteObject(seg);
  EXPECT_TRUE(list.IsActive(p));
  EXPECT_TRUE(p->Parents.IsEmpty());
  EXPECT_FALSE(list.IsActive(mid));
}

TEST_F(ConstructionTest, KindsFreedOnDeleteCannotBeUndeleted) {
  TTestObj* o = c.Add();
  o->freedOnDelete = true;
  TTestObj* child = c.Add({o});
  const int count = list.Count();
  list.DeleteObject(o);
  EXPECT_EQ(list.Count(), count - 2);
  EXPECT_EQ(list.IndexOf(o), -1);
  EXPECT_EQ(list.IndexOf(child), -1);
  // Other kinds stay in the undo range.
  TTestObj* kept = c.Add();
  list.DeleteObject(kept);
  EXPECT_EQ(list.IndexOf(kept), list.LastActive() + 1);
}

TEST_F(ConstructionTest, FreeingRemovesDependentsButUnbindsPlainPoints) {
  TTestObj* base = Named("B");
  TGPoint* p = c.AddPoint({base});
  TTestObj* dep = Named("D", {base});
  TTestObj* deeper = Named("E", {dep});
  list.FreeObject(base);
  EXPECT_EQ(list.IndexOf(dep), -1);
  EXPECT_EQ(list.IndexOf(deeper), -1);
  EXPECT_GE(list.IndexOf(p), 0);
  EXPECT_TRUE(p->Parents.IsEmpty());
  EXPECT_EQ(list.LastActive(), list.Count() - 1);
}

// A kind that, as it goes, reads its parents and unlinks itself from them (as kinds do
// that hold links of their own).
class TLinkReadingObj : public TTestObj {
 public:
  TLinkReadingObj(TRezObjListe* owner, std::vector<std::string>* seen) : TTestObj(owner), seen_(seen) {}
  void BeforeDestroy() override {
    for (const auto& e : Parents)
      if (e.Obj && e.Obj->Children.Contains(this)) seen_->push_back(Name + ">" + e.Obj->Name);
    while (TRezObj* p = Parents.First()) RemoveParent(p);
    TTestObj::BeforeDestroy();
  }

 private:
  std::vector<std::string>* seen_;
};

// A construction that goes runs every object's teardown while all its objects still
// live, whatever the order of parents and children in the list.
TEST_F(ConstructionTest, TeardownOfAWholeConstructionSeesLiveLinks) {
  std::vector<std::string> seen;
  {
    TestConstruction other;
    TRezObjListe& l = other.list;
    TTestObj* a = other.Add();
    a->Name = "A";
    TGPoint* p = other.AddPoint({a});
    p->Name = "P";
    auto add = [&](const char* name, std::vector<TRezObj*> parents) {
      TOwned<TLinkReadingObj> o(new TLinkReadingObj(&l, &seen));
      o->InitCreate(&l, true);
      o->Name = name;
      for (TRezObj* q : parents) o->AddParent(q);
      return l.AddObject(std::move(o));
    };
    TRezObj* f = add("F", {a, p});
    add("G", {f, a});
    // A parent behind its children, as a damaged file may have it.
    l.MoveObject(0, l.Count() - 1);
  }
  std::sort(seen.begin(), seen.end());
  EXPECT_EQ(seen, (std::vector<std::string>{"F>A", "F>P", "G>A", "G>F"}));
}

TEST_F(ConstructionTest, UniqueNames) {
  Named("P1");
  Named("P3");
  TTestObj* p2 = Named("P2");
  list.DeleteObject(p2);  // "_P2" does not block "P2"
  EXPECT_EQ(list.UniqueName("P"), "P2");
  Named("P2");
  EXPECT_EQ(list.UniqueName("P"), "P4");
  EXPECT_EQ(list.UniqueName("Q"), "Q1");

  // While loading, numbering goes on where the prefix left off.
  list.SetLoading(true);
  EXPECT_EQ(list.UniqueName("P"), "P4");
  EXPECT_EQ(list.UniqueName("P"), "P5");
  EXPECT_EQ(list.UniqueName("p"), "p6");  // counters ignore case
  list.SetLoading(false);
  EXPECT_EQ(list.UniqueName("P"), "P4");
}

// An object showing another name than its own, as measurements named after their
// parents do.
class TShowsName : public TTestObj {
 public:
  using TTestObj::TTestObj;
  using TTestObj::GetName;
  void GetName(std::string& text) const override { text = shown; }
  std::string shown;
};

TEST_F(ConstructionTest, DefaultNamesCountTheNamesShown) {
  TTestObj* p1 = Named("P1");
  auto shows = [&](const char* name, const char* shown) {
    TOwned<TShowsName> o(new TShowsName(&list));
    o->InitCreate(&list, true);
    o->Name = name;
    o->shown = shown;
    return static_cast<TShowsName*>(list.AddObject(std::move(o)));
  };
  TShowsName* w = shows("w1", "P2");
  shows("P3", "d(P3)");
  EXPECT_EQ(list.UniqueName("P"), "P3");
  // Names given in place since: the number left free is found again.
  p1->Name = "A";
  w->shown = "P5";
  EXPECT_EQ(list.UniqueName("P"), "P1");
  Named("P1");
  EXPECT_EQ(list.UniqueName("P"), "P2");
  w->shown = "P2";
  EXPECT_EQ(list.UniqueName("P"), "P3");
}

TEST_F(ConstructionTest, LookupsByName) {
  TTestObj* a = Named("A");
  Named("Ab");
  TTestObj* label = Named("label");
  label->nameLabel = true;
  a->Children.AddObj(label);
  a->Flags |= gfHasLabel;
  EXPECT_EQ(list.FindByName("A"), a);
  EXPECT_EQ(list.FindByName("  (A+1"), a);
  EXPECT_EQ(list.FindByName("a"), nullptr);
  EXPECT_EQ(list.FindByName(""), nullptr);
  EXPECT_EQ(list.FindByName(ObjDescrText[16].substr(0, ObjDescrText[16].size() - 2) + " A"), label);
  list.DeleteObject(a);
  EXPECT_EQ(list.FindByName("A"), nullptr);
  EXPECT_EQ(list.FindActiveById(a->Id), nullptr);
  EXPECT_EQ(list.FindById(a->Id), a);
}

TEST_F(ConstructionTest, NameTakenOnlyByRelatedKinds) {
  TTestObj* p = Named("P", {}, &TestClass("NamedPoint"));
  TTestObj mid(&list, &TestClass("NamedMidPoint", "NamedPoint"));
  TTestObj line(&list, &TestClass("NamedLine"));
  EXPECT_TRUE(list.IsNameTaken("P", &mid));
  EXPECT_FALSE(list.IsNameTaken("P", &line));
  EXPECT_FALSE(list.IsNameTaken("P", p));
}

TEST_F(ConstructionTest, PlaceholdersAreRemovedWithTheirDependents) {
  auto placeholder = [this] {
    TOwned<TGUnknown> u(new TGUnknown(&list));
    u->InitCreate(&list, false);
    return list.AddObject(std::move(u));
  };
  TRezObj* lone = placeholder();
  EXPECT_EQ(list.RemoveUnknownObjects(), 1);
  EXPECT_EQ(list.IndexOf(lone), -1);

  TRezObj* ph = placeholder();
  TTestObj* dep = c.Add({ph});
  TGPoint* bound = c.AddPoint({ph});
  EXPECT_EQ(list.RemoveUnknownObjects(), 2);
  EXPECT_EQ(list.IndexOf(dep), -1);
  EXPECT_GE(list.IndexOf(bound), 0);
  EXPECT_EQ(list.RemoveUnknownObjects(), 0);
}

TEST_F(ConstructionTest, PlaceholdersAreFoundHoweverTheyCameIn) {
  TOwned<TGUnknown> made(new TGUnknown(&list));
  made->InitCreate(&list, false);
  TRezObj* ph = list.Append(std::move(made));
  // Taken out and put back, and moved into the undo range: still one placeholder.
  TRezObjPtr taken = list.Extract(ph);
  EXPECT_EQ(list.RemoveUnknownObjects(), 0);
  list.InsertAt(0, std::move(taken));
  list.DeleteObject(ph);
  ASSERT_GT(list.IndexOf(ph), list.LastActive());
  EXPECT_EQ(list.RemoveUnknownObjects(), 1);
  EXPECT_EQ(list.IndexOf(ph), -1);
  EXPECT_EQ(list.RemoveUnknownObjects(), 0);
}

TEST_F(ConstructionTest, SortParentsFirstAndCycles) {
  TTestObj* a = Named("A");
  TTestObj* b = Named("B", {a});
  TTestObj* d = Named("D", {b});
  list.MoveObject(list.IndexOf(a), list.Count() - 1);  // A behind its dependents
  EXPECT_TRUE(list.SortParentsFirst());
  EXPECT_LT(list.IndexOf(a), list.IndexOf(b));
  EXPECT_LT(list.IndexOf(b), list.IndexOf(d));

  TTestObj* x = Named("X");
  TTestObj* y = Named("Y", {x});
  TTestObj* below = Named("Z", {y});
  x->AddParent(y);  // X <-> Y
  list.MoveObject(list.IndexOf(below), 0);
  EXPECT_FALSE(list.SortParentsFirst());
  auto cyclic = list.FindParentCycles();
  EXPECT_EQ(cyclic.size(), 3u);
  // The sound part is in order, the cycle and what hangs on it stand behind.
  EXPECT_LT(list.IndexOf(d), list.IndexOf(x));
  EXPECT_LT(list.IndexOf(d), list.IndexOf(below));
  // Freeing one object of the cycle ends too.
  list.FreeObject(x);
  EXPECT_EQ(list.IndexOf(y), -1);
  EXPECT_TRUE(list.FindParentCycles().empty());
}

TEST_F(ConstructionTest, SortParentsFirstSeesEveryChangeAfterAnOrderedList) {
  // An ordered list is not looked at again until it changes: a new link, a move.
  TTestObj* a = Named("A");
  TTestObj* b = Named("B", {a});
  ASSERT_TRUE(list.SortParentsFirst());
  TTestObj* c = Named("C");
  a->AddParent(c);  // C now stands behind its dependent A
  EXPECT_TRUE(list.SortParentsFirst());
  EXPECT_LT(list.IndexOf(c), list.IndexOf(a));
  list.MoveObject(list.IndexOf(b), 0);
  EXPECT_TRUE(list.SortParentsFirst());
  EXPECT_LT(list.IndexOf(a), list.IndexOf(b));
}

TEST_F(ConstructionTest, OrderParentsFirstPutsAParentJustBeforeItsFirstDependent) {
  const struct {
    const char* name;
    std::vector<std::pair<const char*, std::string>> objects;  // in list order, with parents
    std::string order;                                          // afterwards
  } cases[] = {
      {"in order already", {{"A", ""}, {"B", "A"}, {"C", "AB"}, {"D", ""}}, "ABCD"},
      {"a parent behind", {{"B", "A"}, {"C", ""}, {"A", ""}}, "ABC"},
      {"a chain the wrong way round", {{"D", "C"}, {"C", "B"}, {"B", "A"}, {"A", ""}}, "ABCD"},
      {"one parent of two", {{"X", "P"}, {"Q", ""}, {"Y", "PQ"}, {"P", ""}}, "PXQY"},
      {"parents in their own order", {{"Z", "BA"}, {"A", ""}, {"B", ""}}, "BAZ"},
      {"a cycle", {{"X", "Y"}, {"Y", "X"}, {"Z", "Y"}}, "YXZ"},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    TestConstruction t;
    std::map<char, TTestObj*> byName;
    for (const auto& [name, parents] : k.objects) {
      byName[name[0]] = t.Add();
      byName[name[0]]->Name = name;
    }
    for (const auto& [name, parents] : k.objects)
      for (char p : parents) byName[name[0]]->AddParent(byName[p]);
    t.list.OrderParentsFirst();
    std::string order;
    for (int i = 0; i < t.list.Count(); ++i) order += t.list[i]->Name;
    EXPECT_EQ(order, k.order);
    for (const auto& [name, o] : byName) EXPECT_EQ(t.list.FindById(o->Id), o);  // the index follows
  }
}

// The lookups by object and by id follow appends, frees from anywhere in the list and
// ids of every size: dense ones, ones far beyond the number of objects (which later
// appends bring within reach), and ids changed in place.
TEST_F(ConstructionTest, LookupsFollowAppendsFreesAndFarIds) {
  auto append = [&](std::int32_t id) {
    TOwned<TTestObj> obj(new TTestObj(&list));
    obj->InitCreate(&list, true);
    obj->Id = id;
    return list.Append(std::move(obj));
  };
  std::vector<TRezObj*> kept;
  const std::int32_t far[] = {kMaxObjectId, 1500, 3000};
  for (std::int32_t id : far) kept.push_back(append(id));
  for (std::int32_t id = 1; id <= 2000; ++id)
    if (id != 1500) kept.push_back(append(id));
  // Every third object goes, from the front, so that the table closes many gaps; the
  // objects made next to it, which may share its part of the table, stay members.
  std::vector<TRezObj*> freed;
  for (std::size_t i = 0; i < kept.size(); ++i)
    if (i % 3 == 1) freed.push_back(kept[i]);
  for (std::size_t i = 1; i < kept.size(); i += 3) {
    const std::int32_t id = kept[i]->Id;
    list.FreeObject(kept[i]);
    for (std::size_t k = i + 1; k < std::min(kept.size(), i + 40); ++k) {
      if (k % 3 == 1) continue;
      ASSERT_TRUE(list.Contains(kept[k])) << i << " " << k;
    }
    EXPECT_EQ(list.FindById(id), nullptr) << id;
  }
  std::erase_if(kept, [&](TRezObj* o) { return std::find(freed.begin(), freed.end(), o) != freed.end(); });
  // Frees from the end keep the index as it is: the table alone must stay right.
  for (int i = 0; i < 400; ++i) {
    list.FreeObject(kept.back());
    freed.push_back(kept.back());
    kept.pop_back();
  }
  for (TRezObj* o : kept) ASSERT_TRUE(list.Contains(o));
  for (TRezObj* o : freed) ASSERT_FALSE(list.Contains(o));
  ASSERT_EQ(list.Count(), static_cast<int>(kept.size()));
  for (int i = 0; i < list.Count(); ++i) {
    TRezObj* o = list[i];
    ASSERT_TRUE(list.Contains(o));
    ASSERT_EQ(list.IndexOf(o), i);
    ASSERT_EQ(list.FindById(o->Id), o) << o->Id;
  }
  EXPECT_EQ(list.FindById(kMaxObjectId), kept[0]);
  // An id changed in place is found under the new id only.
  TRezObj* moved = list[list.Count() / 2];
  const std::int32_t old = moved->Id;
  moved->Id = kMaxObjectId - 1;
  list.IdsChanged();
  EXPECT_EQ(list.FindById(kMaxObjectId - 1), moved);
  EXPECT_EQ(list.FindById(old), nullptr);
}

TEST_F(ConstructionTest, LookupsByNameAndIndexAgreeWithAWalkOverTheListThroughEveryChange) {
  // A fixed run of random changes over few names, so that names are shared, objects move
  // in and out of the undo range (which puts "_" before the name) and are renamed in every
  // way; after each change every lookup must give what a walk over the list gives.
  const TRezClass& other = TestClass("TNameIndexKind");
  const std::vector<std::string> names = {"A", "a", "B", "P1", "_A", ""};
  std::uint32_t seed = 20261216;
  auto random = [&](std::size_t n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % n);
  };
  auto walk = [&](const std::string& name, bool first, const TRezClass* cls) -> TRezObj* {
    if (name.empty()) return nullptr;
    const int last = std::min(list.LastActive(), list.Count() - 1);
    TRezObj* found = nullptr;
    for (int i = 0; i <= last; ++i) {
      TRezObj* o = list[i];
      if (o->GetName() != name || (cls && !o->InheritsFrom(*cls))) continue;
      found = o;
      if (first) break;
    }
    return found;
  };
  std::vector<TRezObjPtr> outside;  // taken out of the list, to be put back
  for (int step = 0; step < 600; ++step) {
    const int user = list.Count();
    const int op = random(9);
    TRezObj* some = user > 0 ? list[random(static_cast<std::size_t>(user))] : nullptr;
    const std::string name = names[static_cast<std::size_t>(random(names.size()))];
    if (op <= 1 || !some) {
      Named(name.c_str(), {}, random(2) ? &other : nullptr);  // named after it is added
    } else if (op == 2) {
      some->SetName(name);
    } else if (op == 3) {
      list.DeleteObject(some);
    } else if (op == 4) {
      list.UndeleteObject(some);
    } else if (op == 5) {
      list.FreeObject(some);
    } else if (op == 6) {
      list.MoveObject(random(static_cast<std::size_t>(user)), random(static_cast<std::size_t>(user)));
    } else if (op == 7) {
      some->Name = name;
      list.NamesEdited();
    } else if (outside.empty() || random(2)) {
      outside.push_back(list.Extract(some));
    } else {
      list.InsertAt(random(static_cast<std::size_t>(user) + 1), std::move(outside.back()));
      outside.pop_back();
    }
    for (const std::string& n : names)
      for (bool first : {true, false})
        for (const TRezClass* cls : {static_cast<const TRezClass*>(nullptr), &other})
          ASSERT_EQ(list.FindNamed(n, first, [cls](const TRezObj& o) { return !cls || o.InheritsFrom(*cls); }),
                    walk(n, first, cls))
              << "step " << step << " op " << op << " name " << n << " first " << first;
    for (int i = 0; i < list.Count(); ++i) ASSERT_EQ(list.IndexOf(list[i]), i) << "step " << step;
    for (const TRezObjPtr& o : outside) ASSERT_EQ(list.IndexOf(o.get()), -1) << "step " << step;
  }
  for (TRezObjPtr& o : outside) list.Append(std::move(o));
}

TEST_F(ConstructionTest, AnObjectThatTakesOverAnAppearanceIsFoundByItsNewName) {
  TTestObj* a = Named("A");
  TTestObj* b = Named("B");
  ASSERT_EQ(list.FindByName("B"), b);  // the index of names is made here
  b->CopyAppearance(*Named("C"));
  EXPECT_EQ(list.FindByName("C"), b);
  EXPECT_EQ(list.FindByName("B"), nullptr);
  EXPECT_EQ(list.FindByName("A"), a);
}

TEST_F(ConstructionTest, FindByNameTakesTheFirstOfNamesakesAndFollowsRenames) {
  TTestObj* first = Named("A");
  TTestObj* second = Named("A");
  EXPECT_EQ(list.FindByName("A"), first);
  first->SetName("B");
  EXPECT_EQ(list.FindByName("A"), second);
  EXPECT_EQ(list.FindByName("B"), first);
  list.FreeObject(second);
  EXPECT_EQ(list.FindByName("A"), nullptr);
  // A name written in place is seen once the construction is told.
  first->Name = "A";
  list.NamesEdited();
  EXPECT_EQ(list.FindByName("A"), first);
  EXPECT_EQ(list.FindByName("B"), nullptr);
  EXPECT_EQ(list.FindByName("a"), nullptr);  // names are told apart by case
  // Hidden objects are found; deleted ones are not, and come back with their name.
  first->SetVisible(false);
  EXPECT_EQ(list.FindByName("A"), first);
  list.DeleteObject(first);
  EXPECT_EQ(list.FindByName("A"), nullptr);
  EXPECT_EQ(list.FindByName("_A"), nullptr);
  list.UndeleteObject(first);
  EXPECT_EQ(list.FindByName("A"), first);
}

TEST_F(ConstructionTest, IndexOfAnObjectOfAnotherConstructionIsNone) {
  TestConstruction elsewhere;
  TTestObj* mine = c.Add();
  TTestObj* theirs = elsewhere.Add();
  // Both stand at the same place in their lists, so each one's own index points there.
  ASSERT_EQ(list.IndexOf(mine), elsewhere.list.IndexOf(theirs));
  EXPECT_EQ(list.IndexOf(theirs), -1);
  EXPECT_FALSE(list.IsActive(theirs));
  EXPECT_EQ(elsewhere.list.IndexOf(mine), -1);
}

TEST_F(ConstructionTest, DeletingACycleEnds) {
  TTestObj* x = Named("X");
  TTestObj* y = Named("Y", {x});
  x->AddParent(y);
  list.DeleteObject(x);
  EXPECT_FALSE(list.IsActive(x));
  EXPECT_FALSE(list.IsActive(y));
}

TEST_F(ConstructionTest, CountsAndPlaces) {
  TTestObj* shown = c.Add();
  TTestObj* hidden = c.Add();
  hidden->SetVisible(false);
  // Indexes 0..4 belong to the coordinate system; only user objects count.
  EXPECT_EQ(list.CountHidden(), list.IndexOf(hidden) >= 5 ? 1 : 0);
  shown->SetMarked(true);
  EXPECT_EQ(list.CountMarked(), 1);
  hidden->SetGhostShown(true);
  EXPECT_EQ(list.ClearGhosts(), 1);
  EXPECT_FALSE(hidden->IsGhostShown());
  EXPECT_EQ(list.FindNumberPlace(), (plat::Point{20, 20}));
  EXPECT_EQ(list.FixLineLength(shown, hidden), -1);
  EXPECT_EQ(list.FindSetsquare(), nullptr);
  EXPECT_EQ(list.FindCheckControl(), nullptr);
}

}  // namespace
