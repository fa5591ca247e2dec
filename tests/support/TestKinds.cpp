#include "support/TestKinds.h"

#include <deque>
#include <map>

const TRezClass& TTestObj::StaticClass() {
  static const TRezClass cls("TTestObj", &TGParentObj::StaticClass(),
                             [](TRezObjListe* owner) -> TRezObjPtr { return TRezObjPtr(new TTestObj(owner)); });
  return cls;
}

const TRezClass& TestClass(const char* name, const char* parent) {
  static std::map<std::string, std::unique_ptr<TRezClass>> classes;
  static std::deque<std::string> names;
  auto& slot = classes[name];
  if (!slot) {
    names.push_back(name);
    const TRezClass* base = parent ? &TestClass(parent) : &TTestObj::StaticClass();
    slot = std::make_unique<TRezClass>(names.back().c_str(), base);
  }
  return *slot;
}

TestConstruction::TestConstruction()
    : screen(400, 300), canvas(screen), list(plat::WindowHandle(), {0, 0, 400, 300}, &canvas) {
  list.SetViewport({200, 150}, {0, 0, 400, 300}, 40, 40);
}

TTestObj* TestConstruction::Add(std::vector<TRezObj*> parents, const TRezClass* cls) {
  TOwned<TTestObj> obj(new TTestObj(&list, cls));
  obj->InitCreate(&list, true);
  for (TRezObj* p : parents) obj->AddParent(p);
  return static_cast<TTestObj*>(list.AddObject(std::move(obj)));
}
