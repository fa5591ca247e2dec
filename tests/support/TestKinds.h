#pragma once
// Small object kinds for tests of the object base and the construction: they count the
// drawing calls and compute nothing but their validity. And the fixture that starts each
// model and control test from the same process settings.
#include <gtest/gtest.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "model/CommandCodes.h"
#include "model/KindInterfaces.h"
#include "model/ParentObj.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/RezTransformation.h"
#include "platform/Canvas.h"
#include "platform/Dialogs.h"

// Command ids and input codes in test messages: their numbers.
inline std::ostream& operator<<(std::ostream& out, TCommandId id) { return out << static_cast<int>(id); }
inline std::ostream& operator<<(std::ostream& out, TInputType code) { return out << static_cast<int>(code); }

// The start-up steps the model relies on, once per test program: the message tables
// from the built-in texts, the term messages and the coordinate limits. (The kinds
// register themselves.)
void StartModel();

// The settings every test starts from: the built-in defaults with the coordinate limits
// of start-up, a scale of 40 pixels per centimetre and "." as the display separator.
void ResetTestSettings();

// Installs a message-box handler for as long as it lives, then puts back the one before.
class ScopedMessageBoxHandler {
 public:
  explicit ScopedMessageBoxHandler(plat::MessageBoxHandler handler);
  ~ScopedMessageBoxHandler();
  ScopedMessageBoxHandler(const ScopedMessageBoxHandler&) = delete;
  ScopedMessageBoxHandler& operator=(const ScopedMessageBoxHandler&) = delete;

 private:
  plat::MessageBoxHandler old_;
};

// A fixture that gives each test the same process state, whatever ran before: SetUp
// starts the model, applies ResetTestSettings() and installs a handler that collects the
// message boxes; TearDown puts back the handler and the separator it found and resets the
// settings to the start-up defaults. A fixture deriving from it calls SetUp first and
// TearDown last.
class ModelTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // What the fixture's handler does with a box; a handler of a test's own may call it.
  void CollectBox(plat::MessageKind kind, const std::string& text);
  void ClearBoxes();

  // The boxes shown since SetUp (or ClearBoxes), their texts and their kinds.
  std::vector<std::string> boxes;
  std::vector<plat::MessageKind> boxKinds;

 private:
  plat::MessageBoxHandler oldHandler_;
  char oldSeparator_ = '.';
};

// A kind whose class descriptor can be chosen and whose roles a test sets, so that the
// rules of the construction about kinds that play a role (name labels, the set square,
// areas, kinds freed on delete) can be tested before those kinds exist.
class TTestObj : public TGParentObj {
 public:
  explicit TTestObj(TRezObjListe* owner, const TRezClass* cls = nullptr)
      : TGParentObj(owner), cls_(cls ? cls : &StaticClass()) {}
  static const TRezClass& StaticClass();
  const TRezClass& ClassType() const override { return *cls_; }

  void UpdateScreen() override { SetInWindow(true); }
  void Draw(const TDrawContext&) override {
    if (IsShown()) ++draws;
  }
  void Erase(const TDrawContext&) override { ++erases; }
  void Recompute() override {
    ++recomputes;
    SetValid(!failRecompute);
    UpdateScreen();
  }
  void BuildContextMenu(TPopupMenu& menu) override { TGParentObj::BuildContextMenu(menu); }
  double DistanceTo(double x, double y) override { return LastDistance = 1e300; }
  std::string_view NamePrefix() const override { return prefix; }
  bool FreedOnDelete() const override { return freedOnDelete; }
  bool KeepsPixelOnPan() const override { return keepsPixel; }
  bool IsNameLabel() const override { return nameLabel; }
  bool IsSetsquare() const override { return setsquare; }
  bool FillsArea() const override { return fillsArea; }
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
  bool freedOnDelete = false, keepsPixel = false, nameLabel = false, setsquare = false, fillsArea = false;

 private:
  const TRezClass* cls_;
};

// A test kind that paints a filled square of its colour around its world position, in the
// draw pass of its class.
class TTestBox : public TTestObj {
 public:
  TTestBox(TRezObjListe* owner, const TRezClass* cls, double half) : TTestObj(owner, cls), half_(half) {}
  void Draw(const TDrawContext& dc) override {
    TTestObj::Draw(dc);
    if (!IsShown()) return;
    const plat::Point a = dc.View.WorldToScreen(X - half_, Y + half_), b = dc.View.WorldToScreen(X + half_, Y - half_);
    dc.Canvas.brush = plat::Brush(Color);
    dc.Canvas.FillRect({a.x, a.y, b.x, b.y});
  }

 private:
  double half_;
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

// Class descriptors of stand-in kinds: the one way the tests name a class. The first
// request of a name makes it; a later one with another base or traits fails the test.
// Derived from the test kind or from another stand-in class named `parent`:
const TRezClass& TestClass(const char* name, const char* parent = nullptr, TRezClassTraits traits = {});
// Derived from a class of the model; `factory` makes a blank object of the stand-in when
// the class is asked for by name (registered in a TRezClassRegistryScope).
const TRezClass& TestClass(const char* name, const TRezClass& base, TRezClass::BlankFactory factory = nullptr,
                           TRezClassTraits traits = {});

// A function graph, x² - 1, whose term other terms call; it can be made to fail.
class TTestGraph : public TTestObj, public TFunctionGraph {
 public:
  using TTestObj::TTestObj;
  const TFunctionGraph* AsFunctionGraph() const override { return this; }
  bool EvaluateFunction(int order, double x, double& y) const override {
    if (!answers) return false;
    y = order == 0 ? x * x - 1 : 2 * x;
    return true;
  }
  bool answers = true;
};

// A point kind that is not the plain point (as midpoints and intersection points are).
class TTestPointKind : public TGPoint {
 public:
  explicit TTestPointKind(TRezObjListe* owner) : TGPoint(owner) {}
  static const TRezClass& StaticClass();
  const TRezClass& ClassType() const override { return StaticClass(); }
  void Recompute() override { SetValid(true); }
};

// A transformation whose mappings a test chooses; a mapping that is not set fails, as do
// all of them while the map is not valid.
class TTestMap : public TGTransformation {
 public:
  explicit TTestMap(TRezObjListe* owner) : TGTransformation(owner) {}
  static const TRezClass& StaticClass();
  const TRezClass& ClassType() const override { return StaticClass(); }

  std::function<bool(double x, double y, double& mx, double& my)> point;
  std::function<bool(const TVector3& line, TVector3& image)> line;

  bool MapPoint(double x, double y, double& mx, double& my) const override {
    return IsValid() && point && point(x, y, mx, my);
  }
  bool MapLine(const TVector3& l, TVector3& image) const override { return IsValid() && line && line(l, image); }
  bool MapCircle(const TVector3&, TVector3&) const override { return false; }
  bool MapConic(const TConicCoefficients&, TConicCoefficients&) const override { return false; }
  void Recompute() override { SetValid(true); }
};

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
  // A plain point at the world origin with the given parents (a point bound to the first).
  TGPoint* AddPoint(std::vector<TRezObj*> parents = {});
  // A point kind that is not the plain point, with the given parents.
  TTestPointKind* AddPointKind(std::vector<TRezObj*> parents = {});
};
