#pragma once
// A command executer over a construction of 400 x 300 pixels at 40 pixels to the unit,
// its window and dialogs quiet, for tests that drive commands by simulated clicks.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "control/CmdExecuter.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "support/TestKinds.h"

class TQuietWindow : public plat::MessageTarget {
 public:
  std::intptr_t HandleMessage(const plat::WindowMessage&) override { return 0; }
};

// Messages are collected; every name asked for is taken.
struct TQuietDialogs : TExecuterDialogs {
  void ShowMessage(plat::MessageKind, const std::string& text) override { messages.push_back(text); }
  bool AskName(TRezObj&, plat::Point, const std::string&) override { return true; }
  std::vector<std::string> messages;
};

class ExecuterTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    window = std::make_shared<TQuietWindow>();
    ex = std::make_unique<TCmdExecuter>(plat::WindowHandle(window), nullptr, nullptr, &dialogs);
    ex->Construction = std::make_unique<TRezObjListe>(plat::WindowHandle(window), plat::Rect{0, 0, 400, 300}, &canvas);
    list().CreateCoordSystem(200, 150, true, 1, {0, 0, 400, 300});
    list().SetViewport({200, 150}, {0, 0, 400, 300}, 40, -40);
    plat::ProcessPendingMessages();
  }
  void TearDown() override {
    ex.reset();
    plat::ProcessPendingMessages();
    ModelTest::TearDown();
  }
  TRezObjListe& list() { return *ex->Construction; }
  plat::Point Pixel(double x, double y) { return list().WorldToScreen(x, y); }
  TGPoint* Point(double x, double y) {
    return static_cast<TGPoint*>(list().AddObject(TGPoint::CreateAtWorld(&list(), x, y, true)));
  }
  template <class T>
  T* Add(TOwned<T> obj) {
    return static_cast<T*>(list().AddObject(std::move(obj)));
  }
  // The active objects of exactly the kind T after the coordinate system, in list order.
  template <class T>
  std::vector<T*> All() {
    std::vector<T*> found;
    for (int i = 5; i <= list().LastActive(); ++i)
      if (list().Get(i)->IsClass(T::StaticClass())) found.push_back(static_cast<T*>(list().Get(i)));
    return found;
  }
  // A left click at a pixel, the mouse moved there first.
  void Click(plat::Point at) {
    ex->MouseMove({}, at.x, at.y);
    ex->MouseDown(at.x, at.y, {.Left = true});
    ex->MouseUp(at.x, at.y, {});
  }
  // A press on the object, a move to the world point and the release there.
  void Drag(TRezObj* p, double x, double y) {
    const plat::Point from = Pixel(p->X, p->Y), to = Pixel(x, y);
    ex->MouseMove({}, from.x, from.y);
    ex->MouseDown(from.x, from.y, {.Left = true});
    ex->MouseMove({.Left = true}, to.x, to.y);
    ex->MouseUp(to.x, to.y, {});
  }

  plat::Bitmap screen{400, 300};
  plat::Canvas canvas{screen};
  std::shared_ptr<TQuietWindow> window;
  TQuietDialogs dialogs;
  std::unique_ptr<TCmdExecuter> ex;
};
