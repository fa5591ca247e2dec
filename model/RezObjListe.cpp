#include "model/RezObjListe.h"

#include <algorithm>
#include <cstdint>
#include <queue>
#include <string>

#include "base/Errors.h"
#include "base/GlobVars.h"
#include "base/Utility.h"
#include "model/KindInterfaces.h"
#include "model/ParentObj.h"
#include "model/RezGroup.h"
#include "model/RezNumbers.h"
#include "model/RezObj.h"
#include "model/RezPoint.h"
#include "model/RezTransformation.h"
#include "model/RezUnknown.h"

TRezObjListe::TRezObjListe(plat::WindowHandle window, plat::Rect screenRect, plat::Canvas* canvas)
    : GroupList(std::make_unique<TRezGroupList>()),
      Window(std::move(window)),
      // The process settings are the defaults of a new construction, which keeps its own.
      view_(screenRect, canvas, GlobalSettings.DefaultViewScaleX, GlobalSettings.DefaultViewScaleY) {
  LengthUnit = DefaultLengthUnit;
  AreaUnit = DefaultAreaUnit;
  AngleUnit = DefaultAngleUnit;
  BackColor = plat::kWhite;
  StartFont = DefaultTextFont;
  KeepSolutionOrder = DefaultKeepSolutionOrder;
  const TGlobalSettings& defaults = GlobalSettings;
  LengthDecimals = defaults.DefaultLengthDecimals;
  AngleDecimals = defaults.DefaultAngleDecimals;
  AreaDecimals = defaults.DefaultAreaDecimals;
  SignedAngles = defaults.DefaultSignedAngles;
  SignedAreas = defaults.DefaultSignedAreas;
  TraceRecordState = defaults.DefaultTraceRecordState;
  defLocLineStatus_ = OptionsLocLineStatus();
  // Groups tell the construction's window when one is added or removed.
  GroupList->Configure(Window, {});
}

char TRezObjListe::DecimalSeparator() const { return fileNumberDepth_ > 0 ? '.' : DisplayDecimalSeparator(); }

char DecimalSeparatorOf(const TRezObjListe* list) {
  return list ? list->DecimalSeparator() : DisplayDecimalSeparator();
}

bool SignedAnglesOf(const TRezObjListe* list) { return list ? list->SignedAngles : DefaultSignedAngles; }
bool SignedAreasOf(const TRezObjListe* list) { return list ? list->SignedAreas : DefaultSignedAreas; }
double ViewScaleXOf(const TRezObjListe* list) { return list ? list->View().ViewScaleX : DefaultViewScaleX; }

TRezObjListe::~TRezObjListe() {
  // The prototypes go first: they take nothing from the objects.
  MacroList.Clear();
  destroying_ = true;
  FreeAll();
  drag_.list_.Clear();
}

TRezObjStore& ObjectStoreOf(TRezObjListe& owner) {
  if (!owner.store_) owner.store_ = TRezObjStore::Create();
  return *owner.store_;
}

// ---- The list ---------------------------------------------------------------------------

namespace {
// Bits of TRezObj::walkMarks_.
constexpr std::uint8_t kDeleting = 1;
constexpr std::uint8_t kFreeing = 2;
}  // namespace

void TRezObjListe::DropNameIndex() const {
  names_.Drop();
  shownNames_.Drop();
}

void TRezObjListe::NameIndexAdd(const TRezObj* obj) const {
  names_.Add(obj);
  shownNames_.Add(obj);
}

void TRezObjListe::NameIndexRemove(const TRezObj* obj) const {
  names_.Remove(obj);
  shownNames_.Remove(obj);
}

void TRezObjListe::NameIndexRename(const TRezObj* obj, const std::string& before) const {
  names_.Rename(obj, before);
  shownNames_.Rename(obj, before);
}

TRezObj* TRezObjListe::FindNamed(std::string_view name, bool first,
                                 const std::function<bool(const TRezObj&)>& fits) const {
  if (name.empty()) return nullptr;
  names_.Ensure(objects_);
  const int last = std::min(LastActive(), Count() - 1);
  const TRezObj* found = nullptr;
  int foundAt = -1;
  // The objects of the name in any order: the one a walk over the list would meet first
  // wins (`fits` asks the kind only).
  names_.ForEach(name, [&](const TRezObj* o) {
    if (o->Name != name) return;
    const int at = IndexOf(o);
    if (at < 0 || at > last) return;
    if (found && (first ? at > foundAt : at < foundAt)) return;
    if (!fits(*o)) return;
    found = o;
    foundAt = at;
  });
  return const_cast<TRezObj*>(found);
}

void TRezObjListe::EnsureIndex() const {
  if (indexValid_) return;
  idPlaces_.Clear();
  // The table of places holds the objects already; their indexes are their own.
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    const TRezObj* o = objects_[i].get();
    o->listIndexHint_ = static_cast<int>(i);
    idPlaces_.Set(o->Id, static_cast<int>(i), objects_.size());
  }
  indexValid_ = true;
}

int TRezObjListe::HintedIndex(const TRezObj* obj) const {
  const int hint = obj->listIndexHint_;
  return hint >= 0 && hint < Count() && objects_[static_cast<std::size_t>(hint)].get() == obj ? hint : -1;
}

int TRezObjListe::IndexOf(const TRezObj* obj) const {
  // The table answers for any pointer, also one of an object freed long ago; only a
  // member is looked at. While the indexes are up to date every member holds its own.
  if (!Contains(obj)) return -1;
  EnsureIndex();
  return obj->listIndexHint_;
}

bool TRezObjListe::IsActive(const TRezObj* obj) const {
  int i = IndexOf(obj);
  return i >= 0 && i <= LastActive();
}

bool TRezObjListe::IsActiveLive(const TRezObj* obj) const {
  int i = obj ? HintedIndex(obj) : -1;
  if (i < 0) i = IndexOf(obj);
  return i >= 0 && i <= LastActive();
}

void TRezObjListe::CountKind(const TRezObj& obj, int delta) {
  // A reader appends objects of few kinds, often in turn: the answers for the last few
  // kinds met are kept, a new one taking the place of the one kept longest.
  const TRezClass* cls = &obj.ClassType();
  const TCountedKind* kind = nullptr;
  for (const TCountedKind& k : countedKinds_)
    if (k.cls == cls) kind = &k;
  if (!kind) {
    TCountedKind& place = countedKinds_[nextCountedKind_];
    nextCountedKind_ = (nextCountedKind_ + 1) % countedKinds_.size();
    place = {cls, cls->InheritsFrom(TGUnknown::StaticClass()), cls->InheritsFrom(TGTransformation::StaticClass())};
    kind = &place;
  }
  if (kind->placeholder) placeholders_ += delta;
  if (kind->transformation) transformations_ += delta;
}

void TRezObjListe::InsertRaw(int index, TRezObjPtr obj) {
  index = std::clamp(index, 0, Count());
  obj->Owner = this;
  obj->Parents.SetChangeCounter(&structureVersion_);
  obj->Children.SetChangeCounter(&structureVersion_);
  ++structureVersion_;
  const bool appended = index == Count();
  if (appended) {
    ++placesBehind_;
  } else {
    TakePlaces();
    places_.Add(obj.get());
  }
  CountKind(*obj, 1);
  obj->listIndexHint_ = index;
  NameIndexAdd(obj.get());
  TRezObj* raw = obj.get();
  objects_.insert(objects_.begin() + index, std::move(obj));
  if (appended && indexValid_)
    idPlaces_.Set(raw->Id, index, objects_.size());
  else
    InvalidateIndex();
}

void TRezObjListe::TakePlaces() const {
  const std::size_t count = objects_.size();
  places_.Reserve(places_.Size() + placesBehind_);
  for (std::size_t i = count - placesBehind_; i < count; ++i) places_.Add(objects_[i].get());
  placesBehind_ = 0;
}

TRezObjPtr TRezObjListe::RemoveRaw(int index) {
  TakePlaces();
  TRezObjPtr obj = std::move(objects_[static_cast<std::size_t>(index)]);
  objects_.erase(objects_.begin() + index);
  places_.Erase(obj.get());
  CountKind(*obj, -1);
  NameIndexRemove(obj.get());
  obj->Parents.SetChangeCounter(nullptr);
  obj->Children.SetChangeCounter(nullptr);
  ++structureVersion_;
  if (index == Count() && indexValid_)
    idPlaces_.Drop(obj->Id, index);
  else
    InvalidateIndex();
  return obj;
}

void TRezObjListe::MoveObject(int from, int to) {
  if (from < 0 || from >= Count() || to < 0 || to >= Count() || from == to) return;
  TakePlaces();
  TRezObjPtr obj = std::move(objects_[static_cast<std::size_t>(from)]);
  objects_.erase(objects_.begin() + from);
  objects_.insert(objects_.begin() + to, std::move(obj));
  InvalidateIndex();
  ++structureVersion_;
}

TRezObj* TRezObjListe::Append(TRezObjPtr obj) {
  if (!obj) return nullptr;
  TRezObj* raw = obj.get();
  bool active = LastActive() == Count() - 1;
  InsertRaw(Count(), std::move(obj));
  if (active) undo_.lastActive_ = Count() - 1;
  return raw;
}

std::vector<TRezObjPtr> TRezObjListe::Rearrange(const std::vector<TRezObj*>& order, std::vector<TRezObjPtr> added,
                                                 int lastActive) {
  std::unordered_map<const TRezObj*, TRezObjPtr> pool;
  pool.reserve(objects_.size() + added.size());
  for (TRezObjPtr& obj : objects_) pool.emplace(obj.get(), std::move(obj));
  for (TRezObjPtr& obj : added) {
    if (!obj) continue;
    obj->Owner = this;
    obj->Parents.SetChangeCounter(&structureVersion_);
    obj->Children.SetChangeCounter(&structureVersion_);
    CountKind(*obj, 1);
    pool.emplace(obj.get(), std::move(obj));
  }
  objects_.clear();
  objects_.reserve(order.size());
  for (TRezObj* obj : order) {
    auto it = pool.find(obj);
    if (it == pool.end() || !it->second) continue;
    objects_.push_back(std::move(it->second));
  }
  std::vector<TRezObjPtr> removed;
  for (auto& [raw, obj] : pool) {
    if (!obj) continue;
    drag_.Forget(obj.get());
    if (animation_.source_ == obj.get()) animation_.source_ = nullptr;
    drag_.list_.RemoveAll(obj.get());
    CountKind(*obj, -1);
    obj->Parents.SetChangeCounter(nullptr);
    obj->Children.SetChangeCounter(nullptr);
    removed.push_back(std::move(obj));
  }
  DropNameIndex();
  places_ = TObjPlaceTable();
  places_.Reserve(objects_.size());
  placesBehind_ = 0;
  for (std::size_t i = 0; i < objects_.size(); ++i) {
    places_.Add(objects_[i].get());
    objects_[i]->listIndexHint_ = static_cast<int>(i);
  }
  undo_.lastActive_ = std::clamp(lastActive, -1, Count() - 1);
  ++structureVersion_;
  InvalidateIndex();
  return removed;
}

void TRezObjListe::Reserve(int count) {
  if (count <= Count()) return;
  const auto n = static_cast<std::size_t>(count);
  objects_.reserve(n);
  places_.Reserve(n);
}

TRezObj* TRezObjListe::InsertAt(int index, TRezObjPtr obj) {
  if (!obj) return nullptr;
  TRezObj* raw = obj.get();
  index = std::clamp(index, 0, Count());
  if (index <= LastActive() + 1) ++undo_.lastActive_;
  InsertRaw(index, std::move(obj));
  return raw;
}

TRezObjPtr TRezObjListe::Extract(TRezObj* obj) {
  int i = IndexOf(obj);
  if (i < 0) return nullptr;
  if (i <= LastActive()) --undo_.lastActive_;
  drag_.Forget(obj);
  if (animation_.source_ == obj) animation_.source_ = nullptr;
  drag_.list_.RemoveAll(obj);
  return RemoveRaw(i);
}

// ---- Ids and lookups ---------------------------------------------------------------------

std::int32_t TRezObjListe::NextFreeId() const {
  std::int32_t largest = 0;
  for (const auto& o : objects_) largest = std::max(largest, o->Id);
  return IdAfter(largest);
}

std::int32_t TRezObjListe::IdAfter(std::int32_t largest) {
  if (largest > kMaxObjectId) throw EConvertError("Kennung " + std::to_string(largest) + " ist zu gro\xDF");
  return largest + 1;
}

TRezObj* TRezObjListe::FindById(std::int32_t id) const {
  // Ids below 1 are variables of the task check: its check object answers for them.
  if (id < 1) {
    TRezObj* check = FindCheckControl();
    return check && id > INT32_MIN ? check->AsTaskCheck()->GetVariableObject(-id) : nullptr;
  }
  EnsureIndex();
  int index = idPlaces_.Find(id);
  if (index < 0 || index >= Count()) return nullptr;
  TRezObj* o = objects_[static_cast<std::size_t>(index)].get();
  if (o->Id == id) return o;
  // An id changed in place: look again over a fresh index.
  InvalidateIndex();
  EnsureIndex();
  index = idPlaces_.Find(id);
  return index < 0 || index >= Count() ? nullptr : objects_[static_cast<std::size_t>(index)].get();
}

TRezObj* TRezObjListe::FindActiveById(std::int32_t id) const {
  // The usual case, which terms meet on every evaluation: the index places the id at an
  // active object that still bears it.
  if (id >= 1) {
    if (!indexValid_) EnsureIndex();
    const int index = idPlaces_.Find(id);
    if (index >= 0 && index < Count() && index <= LastActive()) {
      TRezObj* o = objects_[static_cast<std::size_t>(index)].get();
      if (o->Id == id) return o;
    }
  }
  TRezObj* o = FindById(id);
  if (!o) return nullptr;
  const int i = IndexOf(o);
  if (i <= LastActive()) return o;
  // The highest object with this id is in the undo range; an active one may stand below.
  for (int k = std::min(LastActive(), Count() - 1); k >= 0; --k)
    if (objects_[static_cast<std::size_t>(k)]->Id == id) return objects_[static_cast<std::size_t>(k)].get();
  return nullptr;
}

TRezObj* TRezObjListe::FindByName(std::string_view text) const {
  std::size_t start = 0;
  while (start < text.size() && IsNameDelimiter(text[start])) ++start;
  std::size_t end = start;
  while (end < text.size() && !IsNameDelimiter(text[end])) ++end;
  std::string_view name = text.substr(start, end - start);
  const auto any = [](const TRezObj&) { return true; };
  if (TRezObj* o = FindNamed(name, true, any)) return o;
  // "Namens-Anzeige für  X" names the label of X.
  std::string_view templ = ObjDescrText[16];
  if (templ.size() >= 2) templ.remove_suffix(2);
  if (templ.empty() || text.substr(0, templ.size()) != templ) return nullptr;
  std::string_view rest = text.substr(templ.size());
  while (!rest.empty() && rest.front() == ' ') rest.remove_prefix(1);
  std::string target;
  for (char c : rest)
    if (IsNameChar(c)) target += c;
  TRezObj* o = FindNamed(target, true, any);
  return o ? o->GetNameLabel() : nullptr;
}

bool TRezObjListe::IsNameTaken(std::string_view name, const TRezObj* obj) const {
  int last = std::min(LastActive(), Count() - 1);
  for (int i = 0; i <= last; ++i) {
    const TRezObj* o = objects_[static_cast<std::size_t>(i)].get();
    if (o == obj || o->GetName() != name) continue;
    if (!obj || o->ClassType().IsRelatedTo(obj->ClassType())) return true;
  }
  return false;
}

TRezObj* TRezObjListe::FindTwin(const TRezObj& obj) const {
  for (const auto& o : objects_)
    if (o.get() != &obj && obj.IsSameAs(*o)) return o.get();
  return nullptr;
}

TRezObj* TRezObjListe::FindCheckControl() const {
  int last = std::min(LastActive(), Count() - 1);
  for (int i = 5; i <= last; ++i)
    if (objects_[static_cast<std::size_t>(i)]->AsTaskCheck()) return objects_[static_cast<std::size_t>(i)].get();
  return nullptr;
}

TRezObj* TRezObjListe::FindSetsquare() const {
  for (const auto& o : objects_)
    if (o->IsSetsquare()) return o.get();
  return nullptr;
}

double TRezObjListe::FixLineLength(const TRezObj* p, const TRezObj* q) const {
  auto joins = [p, q](const TRezObj& o, double& length) {
    const TRezObj* a = nullptr;
    const TRezObj* b = nullptr;
    return o.GetFixedLength(a, b, length) && ((a == p && b == q) || (a == q && b == p));
  };
  double length = 0;
  if (!Contains(p) || !Contains(q)) {
    for (const auto& o : objects_)
      if (joins(*o, length)) return length;
    return -1;
  }
  // A point asks this for each point among its parents when it recomputes: looking at
  // children only keeps that short in a long chain of points.
  const TObjPtrList& children = p->Children.Count() <= q->Children.Count() ? p->Children : q->Children;
  const TRezObj* found = nullptr;
  int foundAt = -1;
  double foundLength = -1;
  for (const auto& e : children) {
    const TRezObj* o = e.Obj;
    if (!o || o == found || !Contains(o) || !joins(*o, length)) continue;
    if (found) {
      // Several segments: the first in the list counts, as a walk over the list finds it.
      if (foundAt < 0) foundAt = IndexOf(found);
      const int at = IndexOf(o);
      if (at > foundAt) continue;
      foundAt = at;
    }
    found = o;
    foundLength = length;
  }
  return foundLength;
}

int TRezObjListe::CountHidden() const {
  int n = 0;
  int last = std::min(LastActive(), Count() - 1);
  for (int i = 5; i <= last; ++i) {
    const TRezObj* o = objects_[static_cast<std::size_t>(i)].get();
    if (o->IsValid() && !o->IsShown()) ++n;
  }
  return n;
}

int TRezObjListe::CountMarked() const {
  int n = 0;
  int last = std::min(LastActive(), Count() - 1);
  for (int i = 0; i <= last; ++i)
    if (objects_[static_cast<std::size_t>(i)]->IsMarked()) ++n;
  return n;
}

int TRezObjListe::ClearGhosts() {
  int n = 0;
  for (const auto& o : objects_) {
    if (!o->IsGhostShown()) continue;
    o->SetGhostShown(false);
    ++n;
  }
  return n;
}

plat::Point TRezObjListe::FindNumberPlace() const {
  plat::Rect candidate{20, 20, 170, 52};
  int last = std::min(LastActive(), Count() - 1);
  for (int i = 5; i <= last; ++i) {
    const TRezObj* o = objects_[static_cast<std::size_t>(i)].get();
    plat::Rect box;
    if (!o->InheritsFrom(TGNumber::StaticClass()) || !o->GetScreenBox(box) || !box.Intersects(candidate)) continue;
    candidate.top = box.bottom + 10;
    candidate.bottom = box.bottom + 42;
    if (candidate.bottom > view_.ScreenRect().bottom) {
      int left = candidate.left + 150;
      candidate = {left, 20, left + 150, 52};
    }
    // Column after column; a drawing area full of displays ends at its right edge.
    if (candidate.left > std::max(view_.ScreenRect().right, 20)) break;
    i = 4;
  }
  return {candidate.left, candidate.top};
}

// ---- Loading mode and locus status ------------------------------------------------------------

void TRezObjListe::SetLoading(bool on) {
  if (on == loading_) return;
  loading_ = on;
  if (on)
    nameCounters_ = std::make_unique<TNameNumList>();
  else
    nameCounters_.reset();
}

std::int32_t TRezObjListe::OptionsLocLineStatus() {
  return (DefaultLocLineStyle < 2 ? 2 : 0) + (DefaultLocLineFlag ? 1 : 0) + (DefaultLocLineHighFlag ? 0x8000 : 0);
}

void TRezObjListe::SetDefLocLineStatus(std::int32_t status) {
  if (status == defLocLineStatus_) return;
  if (status < 0) status = OptionsLocLineStatus();
  defLocLineStatus_ = status;
}

// ---- Names -----------------------------------------------------------------------------------

std::string TRezObjListe::UniqueName(std::string_view prefix) {
  std::int32_t start = nameCounters_ ? nameCounters_->GetNumber(prefix) : 1;
  // A number is taken when an object shows the prefix followed by it, written without
  // leading zeros in at most ten digits.
  shownNames_.Ensure(objects_);
  std::string candidate, shown;
  auto taken = [&](std::int64_t n) {
    if (n < 1) return false;
    const std::string digits = std::to_string(n);
    if (digits.size() > 10) return false;
    candidate.assign(prefix);
    candidate += digits;
    bool found = false;
    shownNames_.ForEach(candidate, [&](const TRezObj* o) {
      if (found) return;
      o->GetName(shown);
      found = shown == candidate;
    });
    return found;
  };
  std::int64_t n = start;
  while (taken(n)) ++n;
  if (nameCounters_) nameCounters_->SetNumber(prefix, static_cast<std::int32_t>(n + 1));
  return std::string(prefix) + std::to_string(n);
}

void TRezObjListe::NameChanged(const TRezObj& obj, const std::string& before) {
  if (!holdNameNotices_) {
    NotifyNamesChanged();
    return;
  }
  // Only the object's own entries move. A kind that shows a name made of other objects'
  // names ("d(", "w(", "area(") is kept apart, which the rename does not change: the names
  // of an older file hold no bracket, so it never shows its own name.
  if (Contains(&obj)) NameIndexRename(&obj, before);
  nameNoticeWaits_ = true;
}

void TRezObjListe::NotifyNamesChanged() {
  nameNoticeWaits_ = false;
  DropNameIndex();
  int last = std::min(LastActive(), Count() - 1);
  for (int i = 0; i <= last; ++i) objects_[static_cast<std::size_t>(i)]->NamesChanged();
  if (GroupList) GroupList->NamesChanged();
}

// ---- Adding, deleting, restoring, freeing -----------------------------------------------------

TRezObj* TRezObjListe::AddObject(TRezObjPtr obj, int& result, int index) {
  TRezObj* twin = obj ? FindTwin(*obj) : nullptr;
  return AddObjectWithTwin(std::move(obj), twin, result, index);
}

TRezObj* TRezObjListe::AddObjectWithTwin(TRezObjPtr obj, TRezObj* twin, int& result, int index) {
  result = kAddNew;
  if (!obj) return nullptr;
  TRezObj* added = nullptr;
  if (twin) {
    if (IndexOf(twin) > LastActive()) {
      UndeleteObject(twin);
      twin->SetVisible(obj->IsVisible());
      result = kAddTwinRestored;
    } else if (!obj->IsVisible() || twin->IsShown()) {
      result = kAddTwinKept;
    } else {
      twin->SetVisible(true);
      result = kAddTwinShown;
    }
    // The new object is freed with its links; when it took the last id handed out, that
    // id is handed out again, so the reuse leaves no trace.
    if (obj->Id != 0 && obj->Id == IdCounter - 1) --IdCounter;
    obj.reset();
    added = twin;
  } else {
    added = obj.get();
    ++undo_.lastActive_;
    InsertRaw(index < 0 ? LastActive() : std::min(index, LastActive()), std::move(obj));
  }
  added->DrawImmediately();
  Modified = true;
  return added;
}

void TRezObjListe::DeleteObject(TRezObj* obj) {
  if (!obj || !IsActive(obj) || (obj->walkMarks_ & kDeleting) != 0) return;
  obj->walkMarks_ |= kDeleting;
  for (int i = obj->Children.Count() - 1; i >= 0; --i) {
    if (i >= obj->Children.Count()) continue;
    TRezObj* child = obj->Children.Get(i);
    if (!child) continue;
    // A plain point only loses this parent.
    if (child->IsClass(TGPoint::StaticClass()))
      child->RemoveParent(obj);
    else
      DeleteObject(child);
  }
  if (obj->FreedOnDelete()) {
    FreeObject(obj);
  } else if (IsActive(obj)) {
    const std::string before = obj->Name;
    obj->SoftDelete();
    NameIndexRename(obj, before);
    MoveObject(IndexOf(obj), LastActive());
    --undo_.lastActive_;
  }
  // A cycle of links may have freed the object on the way.
  if (Contains(obj)) obj->walkMarks_ &= ~kDeleting;
  Modified = true;
}

void TRezObjListe::UndeleteObject(TRezObj* obj) {
  if (!obj) return;
  int i = IndexOf(obj);
  if (i < 0) return;
  if (i > LastActive()) {
    MoveObject(i, LastActive() + 1);
    const std::string before = obj->Name;
    obj->Undelete();
    NameIndexRename(obj, before);
    ++undo_.lastActive_;
  } else {
    obj->SetVisible(true);
  }
  Modified = true;
}

void TRezObjListe::FreeObject(TRezObj* obj) { FreeObjectImpl(obj, true); }

void TRezObjListe::FreeObjectImpl(TRezObj* obj, bool purgeReferences) {
  if (obj && Contains(obj) && (obj->walkMarks_ & kFreeing) == 0) {
    obj->walkMarks_ |= kFreeing;
    while (!obj->Children.IsEmpty()) {
      TRezObj* child = obj->Children.Get(0);
      if (!child || !Contains(child)) {
        obj->Children.Delete(0);
      } else if (child->IsClass(TGPoint::StaticClass())) {
        child->RemoveParent(obj);
        obj->Children.RemoveAll(child);  // also a one-sided entry must go
      } else {
        FreeObjectImpl(child, purgeReferences);
        obj->Children.RemoveAll(child);
      }
    }
    if (purgeReferences) {
      for (int i = Count() - 1; i >= 0; --i) {
        TRezObj* o = objects_[static_cast<std::size_t>(i)].get();
        if (o == obj) continue;
        int at = o->Parents.IndexOf(obj);
        if (at >= 0) o->Parents.Delete(at);
        o->Children.RemoveAll(obj);
      }
    }
    int index = IndexOf(obj);
    if (index >= 0) {
      drag_.Forget(obj);
      if (animation_.source_ == obj) animation_.source_ = nullptr;
      obj->BeforeDestroy();
      TRezObjPtr owned = RemoveRaw(index);
      if (index <= LastActive()) --undo_.lastActive_;
      // The teardown ran already; free without running it twice.
      FreeRezObj(owned.release());
    } else if (Contains(obj)) {
      obj->walkMarks_ &= ~kFreeing;
    }
  }
  drag_.list_.Clear();
}

void TRezObjListe::PurgeDeleted() {
  auto deleteUnusedTransformations = [this] {
    const int last = transformations_ > 0 ? std::min(LastActive(), Count() - 1) : -1;
    bool any = false;
    for (int i = last; i >= 0; --i) {
      TRezObj* o = Get(i);
      if (o && o->Children.IsEmpty() && o->InheritsFrom(TGTransformation::StaticClass())) {
        DeleteObject(o);
        any = true;
      }
    }
    return any;
  };
  auto freeUndoRange = [this] {
    for (int i = Count() - 1; i > LastActive(); --i) {
      if (i >= Count()) continue;
      TRezObj* o = Get(i);
      o->Flags &= 0x3004;
      FreeObject(o);
    }
  };
  deleteUnusedTransformations();
  freeUndoRange();
  // A transformation whose only children were deleted is unused once they are freed: it
  // goes too, or the next purge would drop it and a saved file would not save again alike.
  if (deleteUnusedTransformations()) freeUndoRange();
  undo_.lastActive_ = Count() - 1;
}

void TRezObjListe::FreeAll() {
  PurgeDeleted();
  if (destroying_) {
    FreeEverything();
  } else {
    // Everything goes: the scan for stale references that freeing one object needs is
    // skipped, since no object is left to hold one.
    while (!objects_.empty()) FreeObjectImpl(objects_.back().get(), false);
    undo_.lastActive_ = -1;
  }
  LetStoreGo();
}

void TRezObjListe::LetStoreGo() {
  // Objects taken out before keep the store until they go; the next objects start a
  // store of their own.
  if (store_) store_->Abandon();
  store_ = nullptr;
}

void TRezObjListe::FreeEverything() {
  // The construction goes with all its objects: no link between them needs undoing, so
  // each object's teardown runs (while every object still lives, for the kinds that look
  // at their links then) without the unlinking, and the list and its tables go at once.
  drag_.LetGoOfAll();
  animation_.source_ = nullptr;
  freeingEverything_ = true;
  // By index: a kind's teardown may still free an object of its own.
  const bool fetch = WorthFetchingAhead();
  for (int i = Count() - 1; i >= 0; --i) {
    if (i >= Count()) continue;
    if (fetch) FetchAhead(i, -1);
    TRezObj* obj = objects_[static_cast<std::size_t>(i)].get();
    if ((obj->walkMarks_ & kFreeing) != 0) continue;
    obj->walkMarks_ |= kFreeing;
    obj->BeforeDestroy();
  }
  ++structureVersion_;
  while (!objects_.empty()) {
    if (fetch) FetchAhead(Count() - 1, -1);
    TRezObj* obj = objects_.back().release();
    objects_.pop_back();
    obj->Parents.SetChangeCounter(nullptr);
    obj->Children.SetChangeCounter(nullptr);
    // The teardown ran already; free without running it twice.
    FreeRezObj(obj);
  }
  places_ = TObjPlaceTable();
  placesBehind_ = 0;
  placeholders_ = transformations_ = 0;
  DropNameIndex();
  idPlaces_.Clear();
  InvalidateIndex();
  freeingEverything_ = false;
  undo_.lastActive_ = -1;
}

void TRezObjListe::RemoveDuplicateLoci() {
  for (int i = std::min(LastActive(), Count() - 1); i >= 0; --i) {
    TRezObj* locus = Get(i);
    if (!locus || !locus->AsLocus()) continue;
    for (int j = Count() - 1; j >= 5; --j) {
      TRezObj* o = Get(j);
      if (o && o != locus && o->IsSameAs(*locus)) {
        FreeObject(o);
        i = std::min(i, Count());
      }
    }
  }
}

int TRezObjListe::RemoveUnknownObjects() {
  if (placeholders_ == 0) return 0;
  int result = 0;
  for (const auto& o : objects_) {
    if (!o->InheritsFrom(TGUnknown::StaticClass())) continue;
    if (!o->Children.IsEmpty()) {
      result = 2;
      break;
    }
    result = 1;
  }
  // Without a placeholder (the walk above went through all) there is nothing to free.
  if (result == 0) return 0;
  for (int i = Count() - 1; i >= 0; --i) {
    if (i >= Count()) continue;
    TRezObj* o = Get(i);
    if (o->InheritsFrom(TGUnknown::StaticClass())) FreeObject(o);
  }
  return result;
}

void TRezObjListe::ReplaceInLoci(TRezObj* obj, TRezObj* point) {
  if (!obj || !point) return;
  for (const auto& o : objects_) {
    if (!o->AsLocus()) continue;
    for (int i = 0; i < o->Parents.Count(); ++i)
      if (o->Parents[i] == obj) o->Parents.Replace(i, point);
  }
}

namespace {

// The indexes of the objects on a cycle of parents or below one, in list order. With
// `ordered`, also whether every parent (of this list) stands before its child.
// `indexOf(obj)` gives an object's index in `objects`, -1 for any other pointer.
template <class IndexOf>
std::vector<int> ObjectsOnParentCycles(const std::vector<TRezObjPtr>& objects, const IndexOf& indexOf,
                                       bool* ordered) {
  // Objects whose ancestors can all be ordered are peeled off from the roots; what is
  // left stands on a cycle or below one. The links are held in flat arrays: the distinct
  // parents of each object, then the dependents of each object.
  const int n = static_cast<int>(objects.size());
  const auto at = [](int i) { return static_cast<std::size_t>(i); };
  // Where every parent stands before its child there is no cycle: the common case (a
  // list read from a file, or sorted before), seen in one pass.
  bool inOrder = true;
  for (int i = 0; i < n && inOrder; ++i)
    for (const auto& e : objects[at(i)]->Parents)
      if (indexOf(e.Obj) >= i) {
        inOrder = false;
        break;
      }
  if (ordered) *ordered = inOrder;
  if (inOrder) return {};
  std::vector<int> parentStart(at(n) + 1, 0), parents;
  std::size_t links = 0;
  for (const auto& o : objects) links += static_cast<std::size_t>(o->Parents.Count());
  parents.reserve(links);
  std::vector<int> dependentStart(at(n) + 1, 0);
  std::vector<int> lastChild(at(n), -1);  // the last object that named it as parent
  for (int i = 0; i < n; ++i) {
    for (const auto& e : objects[at(i)]->Parents) {
      const int k = indexOf(e.Obj);
      if (k < 0 || lastChild[at(k)] == i) continue;
      lastChild[at(k)] = i;
      parents.push_back(k);
      ++dependentStart[at(k) + 1];
    }
    parentStart[at(i) + 1] = static_cast<int>(parents.size());
  }
  for (int k = 0; k < n; ++k) dependentStart[at(k) + 1] += dependentStart[at(k)];
  std::vector<int> dependents(parents.size());
  std::vector<int> fill(dependentStart.begin(), dependentStart.end() - 1);
  std::vector<int> waiting(at(n), 0);
  for (int i = 0; i < n; ++i) {
    waiting[at(i)] = parentStart[at(i) + 1] - parentStart[at(i)];
    for (int p = parentStart[at(i)]; p < parentStart[at(i) + 1]; ++p) dependents[at(fill[at(parents[at(p)])]++)] = i;
  }
  std::vector<int> ready;
  ready.reserve(at(n));
  for (int i = 0; i < n; ++i)
    if (waiting[at(i)] == 0) ready.push_back(i);
  while (!ready.empty()) {
    const int i = ready.back();
    ready.pop_back();
    for (int d = dependentStart[at(i)]; d < dependentStart[at(i) + 1]; ++d)
      if (--waiting[at(dependents[at(d)])] == 0) ready.push_back(dependents[at(d)]);
  }
  std::vector<int> out;
  for (int i = 0; i < n; ++i)
    if (waiting[at(i)] > 0) out.push_back(i);
  return out;
}

}  // namespace

std::vector<TRezObj*> TRezObjListe::FindParentCycles(bool* inOrder) const {
  std::vector<TRezObj*> out;
  for (int i : ObjectsOnParentCycles(objects_, PlaceLookup(), inOrder))
    out.push_back(objects_[static_cast<std::size_t>(i)].get());
  return out;
}

bool TRezObjListe::SortParentsFirst() {
  const int n = Count();
  if (n < 2) return true;
  // Nothing changed since the list was last found in order (saving twice, say).
  if (orderedAtVersion_ == structureVersion_) return true;
  bool ordered = false;
  std::vector<TRezObj*> cyclic;
  for (int i : ObjectsOnParentCycles(objects_, PlaceLookup(), &ordered))
    cyclic.push_back(objects_[static_cast<std::size_t>(i)].get());
  // A list that stands parents first already (as one read from a file does) stays as it is.
  if (cyclic.empty() && ordered) {
    orderedAtVersion_ = structureVersion_;
    return true;
  }
  std::unordered_set<const TRezObj*> blocked(cyclic.begin(), cyclic.end());
  // An object moves directly behind the parent with the largest index when that stands
  // behind it, and the same place is looked at again. Objects on or below a cycle of
  // parents take no part: they could never come to rest.
  int i = 0;
  while (i < n - 1) {
    TRezObj* o = objects_[static_cast<std::size_t>(i)].get();
    int k = 0;
    if (!blocked.count(o)) {
      k = o->Parents.IsEmpty() ? 0 : -1;
      for (const auto& e : o->Parents) k = std::max(k, e.Obj ? IndexOf(e.Obj) : -1);
    }
    if (k > i) {
      MoveObject(i, k);
    } else {
      ++i;
    }
  }
  if (!cyclic.empty()) {
    // Put the objects of the cycles behind all others, in their order.
    TakePlaces();
    std::stable_partition(objects_.begin(), objects_.end(),
                          [&](const TRezObjPtr& o) { return !blocked.count(o.get()); });
    InvalidateIndex();
    ++structureVersion_;
    return false;
  }
  return true;
}

void TRezObjListe::OrderParentsFirst() {
  const int n = Count();
  if (n < 2) return;
  // Depth first in list order: an object is placed once the parents it has in this list
  // are. A mark taken on the way in keeps a cycle from being followed round.
  enum : std::uint8_t { kOpen, kOnTheWay, kPlaced };
  // The list index of each parent, which the parent itself keeps: parents made shortly
  // before their children lie close by in memory.
  const auto indexOf = PlaceLookup();
  // A list in order already (every list a file of this program gives) is seen in one
  // pass and stays as it is.
  bool inOrder = true;
  for (int i = 0; i < n && inOrder; ++i)
    for (const auto& e : objects_[static_cast<std::size_t>(i)]->Parents)
      if (indexOf(e.Obj) >= i) {
        inOrder = false;
        break;
      }
  if (inOrder) return;
  std::vector<std::uint8_t> state(static_cast<std::size_t>(n), kOpen);
  std::vector<int> order;
  order.reserve(static_cast<std::size_t>(n));
  std::vector<std::pair<int, int>> path;  // an index and the next of its parents to look at
  for (int root = 0; root < n; ++root) {
    if (state[static_cast<std::size_t>(root)] != kOpen) continue;
    state[static_cast<std::size_t>(root)] = kOnTheWay;
    path.emplace_back(root, 0);
    while (!path.empty()) {
      const auto [i, next] = path.back();
      const TObjPtrList& parents = objects_[static_cast<std::size_t>(i)]->Parents;
      if (next < parents.Count()) {
        ++path.back().second;
        const int k = indexOf(parents.Get(next));
        if (k >= 0 && state[static_cast<std::size_t>(k)] == kOpen) {
          state[static_cast<std::size_t>(k)] = kOnTheWay;
          path.emplace_back(k, 0);
        }
        continue;
      }
      state[static_cast<std::size_t>(i)] = kPlaced;
      order.push_back(i);
      path.pop_back();
    }
  }
  bool changed = false;
  for (int i = 0; i < n && !changed; ++i) changed = order[static_cast<std::size_t>(i)] != i;
  if (!changed) return;
  std::vector<TRezObjPtr> ordered;
  ordered.reserve(static_cast<std::size_t>(n));
  TakePlaces();
  for (int i : order) ordered.push_back(std::move(objects_[static_cast<std::size_t>(i)]));
  objects_ = std::move(ordered);
  InvalidateIndex();
  ++structureVersion_;
}

// ---- Groups ------------------------------------------------------------------------------------

bool TRezObjListe::ShowsGroups(std::int32_t mask) const {
  return mask == 0 || !GroupList || GroupList->ShowsGroups(mask);
}
