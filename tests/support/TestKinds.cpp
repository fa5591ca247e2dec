#include "support/TestKinds.h"

#include <gtest/gtest.h>

#include <deque>
#include <memory>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>

#include "base/Errors.h"
#include "base/GlobVars.h"
#include "base/Utility.h"
#include "model/RezPoint.h"
#include "model/terms/TBaum.h"

void StartModel() {
  // The initialiser of a local static runs at the first call only, so every SetUp can call this
  // without repeating the steps.
  static const bool started = [] {
    FillMessageTables();
    InitTermMessages();
    InitCoordLimits();
    return true;
  }();
  (void)started;
}

namespace {
// The settings as the model's start-up leaves them.
void ResetStartupSettings() {
  ResetGlobalSettings();
  // Must follow the reset, so that the limits end as start-up sets them.
  InitCoordLimits();
}
}  // namespace

void ResetTestSettings() {
  ResetStartupSettings();
  PixelsPerCmX = PixelsPerCmY = 40;
  DefaultViewScaleX = DefaultViewScaleY = 40;
  SetDisplayDecimalSeparator('.');
}

ScopedMessageBoxHandler::ScopedMessageBoxHandler(plat::MessageBoxHandler handler)
    : old_(plat::SetMessageBoxHandler(std::move(handler))) {}

// Nested scopes have to end in reverse order; otherwise the last to end puts back a handler whose
// scope is already over.
ScopedMessageBoxHandler::~ScopedMessageBoxHandler() { plat::SetMessageBoxHandler(std::move(old_)); }

void ModelTest::SetUp() {
  StartModel();
  // Read before ResetTestSettings sets '.', or TearDown would put back '.' instead of the
  // separator found.
  oldSeparator_ = DisplayDecimalSeparator();
  ResetTestSettings();
  // The lambda holds this fixture's address, so it must be taken out before the fixture dies,
  // which TearDown does.
  oldHandler_ = plat::SetMessageBoxHandler([this](plat::MessageKind kind, const std::string& text) {
    CollectBox(kind, text);
  });
}

void ModelTest::TearDown() {
  plat::SetMessageBoxHandler(std::move(oldHandler_));
  oldHandler_ = nullptr;
  SetDisplayDecimalSeparator(oldSeparator_);
  ResetStartupSettings();
}

void ModelTest::CollectBox(plat::MessageKind kind, const std::string& text) {
  boxKinds.push_back(kind);
  boxes.push_back(text);
}

void ModelTest::ClearBoxes() {
  boxes.clear();
  boxKinds.clear();
}

const TRezClass& TTestObj::StaticClass() {
  static const TRezClass cls("TTestObj", &TGParentObj::StaticClass(),
                             [](TRezObjListe* owner) -> TRezObjPtr { return TRezObjPtr(new TTestObj(owner)); });
  return cls;
}

const TRezClass& TTestPointKind::StaticClass() {
  static const TRezClass cls("TTestPointKind", &TGPoint::StaticClass(),
                             [](TRezObjListe* owner) -> TRezObjPtr { return TRezObjPtr(new TTestPointKind(owner)); });
  return cls;
}

const TRezClass& TTestMap::StaticClass() {
  static const TRezClass cls("TTestMap", &TGTransformation::StaticClass(),
                             [](TRezObjListe* owner) -> TRezObjPtr { return TRezObjPtr(new TTestMap(owner)); });
  return cls;
}

namespace {

// Every stand-in class made for the tests, by name.
struct MadeClass {
  std::string name;
  const TRezClass* base = nullptr;
  TRezClass::BlankFactory factory = nullptr;
  TRezClassTraits traits;
  std::unique_ptr<TRezClass> cls;
};

const TRezClass& MakeTestClass(const char* name, const TRezClass* base, TRezClass::BlankFactory factory,
                               TRezClassTraits traits, bool byNameOnly) {
  // A deque keeps the names where they are while more classes are made.
  static std::deque<MadeClass> made;
  for (const MadeClass& m : made) {
    if (m.name != name) continue;
    // A request by name alone takes the class as it was made.
    const bool otherBase = base && m.base != base;
    // The overload without a factory passes null, which must not count as a difference from a
    // class made with one.
    const bool otherFactory = !byNameOnly && factory != m.factory;
    // A negative PickRank and TDrawPass::Inherit demand nothing: a class made with rank 3 is
    // accepted for -1 but fails the test for 2.
    const bool otherTraits = (traits.PickRank >= 0 && traits.PickRank != m.traits.PickRank) ||
                             (traits.DrawPass != TDrawPass::Inherit && traits.DrawPass != m.traits.DrawPass);
    if (otherBase || otherFactory || otherTraits)
      ADD_FAILURE() << "test class " << name << " asked for with another base, factory or traits";
    // ADD_FAILURE does not leave the function, so the caller still gets the class as first made.
    return *m.cls;
  }
  MadeClass& m = made.emplace_back();
  m.name = name;
  m.base = base ? base : &TTestObj::StaticClass();
  m.factory = factory;
  m.traits = traits;
  // The descriptor gets the stored name, not the caller's pointer, so m.name has to be filled
  // first.
  m.cls = std::make_unique<TRezClass>(m.name.c_str(), m.base, factory, traits);
  return *m.cls;
}

}  // namespace

// A parent not made yet is made here, derived from the test kind; an existing one comes back with
// whatever base it has.
const TRezClass& TestClass(const char* name, const char* parent, TRezClassTraits traits) {
  // The parent first, so that it is complete before this class is made with it.
  const TRezClass* base = parent ? &TestClass(parent) : nullptr;
  return MakeTestClass(name, base, nullptr, traits, true);
}

const TRezClass& TestClass(const char* name, const TRezClass& base, TRezClass::BlankFactory factory,
                           TRezClassTraits traits) {
  return MakeTestClass(name, &base, factory, traits, false);
}

namespace {
// Any other text, an empty one included, returns without throwing.
void FailAs(const std::string& kind) {
  if (kind == "convert") throw EConvertError("Testfehler");
  if (kind == "stream") throw EStreamError("Testfehler");
  if (kind == "memory") throw std::bad_alloc();
  if (kind == "logic") throw std::logic_error("Testfehler");
}
}  // namespace

const TRezClass& TFailingKind::Class() {
  return TestClass("TGInversion", TTestObj::StaticClass(),
                   [](TRezObjListe* owner) -> TRezObjPtr { return TRezObjPtr(new TFailingKind(owner)); });
}

void TFailingKind::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TTestObj::CreateFromXml(owner, element);
  failAfter = element.AttributeOr("fail_after");
  FailAs(element.AttributeOr("fail"));
}

void TFailingKind::AfterLoad(bool fromXml) {
  TTestObj::AfterLoad(fromXml);
  FailAs(failAfter);
}

std::vector<std::size_t> StateBlockSizes(TDataStack stack) {
  std::vector<std::size_t> sizes;
  while (!stack.IsEmpty()) {
    sizes.push_back(stack.TopSize());
    stack.Drop();
  }
  return sizes;
}

// Members are built in the order of their declaration: the canvas needs the bitmap, and the list
// is given the canvas's address.
TestConstruction::TestConstruction()
    : screen(400, 300), canvas(screen), list(plat::WindowHandle(), {0, 0, 400, 300}, &canvas) {
  list.SetViewport({200, 150}, {0, 0, 400, 300}, 40, 40);
  list.View().ViewScaleX = list.View().ViewScaleY = 40;
}

// Parents are linked while obj still owns the object, so the list receives it complete. The
// pointer returned does not own it.
TTestObj* TestConstruction::Add(std::vector<TRezObj*> parents, const TRezClass* cls) {
  TOwned<TTestObj> obj(new TTestObj(&list, cls));
  obj->InitCreate(&list, true);
  for (TRezObj* p : parents) obj->AddParent(p);
  return static_cast<TTestObj*>(list.AddObject(std::move(obj)));
}

TGPoint* TestConstruction::AddPoint(std::vector<TRezObj*> parents) {
  TOwned<TGPoint> p = TGPoint::CreateAtWorld(&list, 0, 0, true);
  for (TRezObj* q : parents) p->AddParent(q);
  return static_cast<TGPoint*>(list.AddObject(std::move(p)));
}

TTestPointKind* TestConstruction::AddPointKind(std::vector<TRezObj*> parents) {
  TOwned<TTestPointKind> p(new TTestPointKind(&list));
  p->InitCreate(&list, true);
  for (TRezObj* q : parents) p->AddParent(q);
  return static_cast<TTestPointKind*>(list.AddObject(std::move(p)));
}
