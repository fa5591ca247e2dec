#pragma once
// Small object kinds for tests of the object base and the construction: they count the
// drawing calls and compute nothing but their validity.
#include <string>
#include <vector>

#include "model/ParentObj.h"
#include "model/RezObjListe.h"

// The start-up steps the model relies on, once per test program: the message tables
// from the built-in texts, the term messages, the coordinate limits and the line tests
// of the condition language. (The kinds register themselves.)
void StartModel();

// The built-in settings with a scale of 40 pixels per centimetre.
void UseTestSettings();

// A kind whose class name can be chosen, so that rules about named kinds ("exactly a
// point", "a name label") can be tested before those kinds exist.
class TTestObj : public TGParentObj {
 public:
  explicit TTestObj(TRezObjListe* owner, const TRezClass* cls = nullptr)
      : TGParentObj(owner), cls_(cls ? cls : &StaticClass()) {}
  static const TRezClass& StaticClass();
  const TRezClass& ClassType() const override { return *cls_; }

  void UpdateScreen() override { SetInWindow(true); }
  void Draw() override {
    if (CanPaint() && IsShown()) ++draws;
  }
  void Erase() override {
    if (CanPaint()) ++erases;
  }
  void Recompute() override {
    ++recomputes;
    SetValid(!failRecompute);
    UpdateScreen();
  }
  void BuildContextMenu(TPopupMenu& menu) override { TGParentObj::BuildContextMenu(menu); }
  double DistanceTo(double x, double y) override { return LastDistance = 1e300; }
  std::string_view NamePrefix() const override { return prefix; }
  // Test objects are twins only when both have the same non-negative key.
  bool IsSameAs(const TRezObj& other) const override {
    auto* o = dynamic_cast<const TTestObj*>(&other);
    return o && twinKey >= 0 && o->twinKey == twinKey && TGParentObj::IsSameAs(other);
  }

  int draws = 0;
  int erases = 0;
  int recomputes = 0;
  bool failRecompute = false;
  int twinKey = -1;
  std::string prefix = "T";

 private:
  const TRezClass* cls_;
};

// A kind read from "Inversion" elements (registered by a test inside a
// TRezClassRegistryScope) whose reading fails as its attributes say: "fail" while the
// element is read, "fail_after" in its after-load step; the values are "convert",
// "stream", "memory" (std::bad_alloc) and "logic" (std::logic_error).
class TFailingKind : public TTestObj {
 public:
  explicit TFailingKind(TRezObjListe* owner) : TTestObj(owner, &Class()) {}
  static const TRezClass& Class();
  void CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) override;
  void AfterLoad(bool fromXml) override;
  std::string failAfter;
};

// Class descriptors of stand-in kinds, derived from the test kind or from another such
// descriptor, with the traits given (the first request of a name makes it).
const TRezClass& TestClass(const char* name, const char* parent = nullptr, TRezClassTraits traits = {});

// The sizes of a state stack's blocks, the top first (what a kind's pop takes first).
std::vector<std::size_t> StateBlockSizes(TDataStack stack);

// A construction with a 400 x 300 drawing area and a canvas of that size.
struct TestConstruction {
  TestConstruction();
  plat::Bitmap screen;
  plat::Canvas canvas;
  TRezObjListe list;

  // A new visible test object added with AddObject, with the given parents.
  TTestObj* Add(std::vector<TRezObj*> parents = {}, const TRezClass* cls = nullptr);
};
