// The entry points of libplanoxax.so: the class factories of the control and its property
// page, whether the module may be unloaded, and its registration in the per-user store.
#include <dlfcn.h>

#include <atomic>
#include <cstring>
#include <string>

#include "control/PlanoxaXApi.h"
#include "control/PlanoxaXModule.h"
#include "platform/Registry.h"

namespace {

// Locks held through LockServer and factories alive now. DllCanUnloadNow reads both, along with
// the count of controls and pages.
std::atomic<int> gLocks{0};
std::atomic<int> gFactories{0};

// Make is the type of the maker function; each lambda in DllGetClassObject has its own, so each
// class gets its own instantiation. The constructor and destructor keep gFactories in step with
// the factories alive.
template <class Make>
class TFactory final : public plx::TSingleInterface<plx::IClassFactory, plx::IID_IClassFactory> {
 public:
  TFactory(std::string_view iid, Make make) : objectIid_(iid), make_(make) { ++gFactories; }
  plx::HResult CreateInstance(plx::IUnknown* outer, std::string_view iid, void** out) override {
    if (!out) return plx::kPointer;
    *out = nullptr;
    if (outer) return plx::kNoAggregation;
    // Checked before the maker runs, so an interface that cannot be served costs no control or
    // page.
    if (iid != plx::IID_IUnknown && iid != objectIid_) return plx::kNoInterface;
    auto* object = make_();
    if (!object) return plx::kFail;
    // The new object starts with one reference. On success QueryInterface adds the caller's (1 to
    // 2) and Release drops the maker's (back to 1); on failure Release goes from 1 to 0 and the
    // object is gone.
    const plx::HResult r = object->QueryInterface(iid, out);
    object->Release();
    return r;
  }
  plx::HResult LockServer(bool lock) override {
    gLocks += lock ? 1 : -1;
    return plx::kOk;
  }

 private:
  ~TFactory() override { --gFactories; }
  std::string_view objectIid_;
  Make make_;
};

template <class Make>
plx::IClassFactory* MakeFactory(std::string_view iid, Make make) {
  return new TFactory<Make>(iid, make);
}

std::string ClassKey(std::string_view clsid) { return "CLSID\\" + std::string(clsid) + "\\InprocServer32"; }

// The path of this module's file.
std::string ModulePath() {
  Dl_info info{};
  // dladdr finds the module that holds this function's address, so the path is the library's and
  // not the host program's. It returns 0 on failure; the empty path then makes DllRegisterServer
  // fail before it writes anything.
  if (dladdr(reinterpret_cast<void*>(&ModulePath), &info) == 0 || !info.dli_fname) return {};
  return info.dli_fname;
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) plx::HResult DllGetClassObject(const char* clsid, const char* iid,
                                                                        void** out) {
  if (!out) return plx::kPointer;
  *out = nullptr;
  if (!clsid || !iid) return plx::kInvalidArg;
  plx::IClassFactory* factory = nullptr;
  if (clsid == plx::CLSID_PlanoxaX) {
    // Started only for a known class; later calls return at once.
    PlanoxaXModuleStartup();
    factory = MakeFactory(plx::IID_IPlanoxaX, [] { return static_cast<plx::IUnknown*>(NewPlanoxaXControl()); });
  } else if (clsid == plx::CLSID_PlanoxaXPropPage) {
    PlanoxaXModuleStartup();
    factory = MakeFactory(plx::IID_IPropertyPage,
                          [] { return static_cast<plx::IUnknown*>(NewPlanoxaXPropertyPage()); });
  } else {
    return plx::kClassNotAvailable;
  }
  const plx::HResult r = factory->QueryInterface(iid, out);
  // Drops the reference from MakeFactory: the caller's own keeps the factory alive, and after a
  // refused interface it is destroyed here.
  factory->Release();
  return r;
}

__attribute__((visibility("default"))) plx::HResult DllCanUnloadNow() {
  // One factory still held is enough for kFalse, even with no locks and no live objects.
  return gLocks == 0 && gFactories == 0 && PlanoxaXLiveObjects() == 0 ? plx::kOk : plx::kFalse;
}

__attribute__((visibility("default"))) plx::HResult DllRegisterServer() {
  const std::string path = ModulePath();
  if (path.empty()) return plx::kFail;
  plat::Registry store;
  if (!store.WriteValue(ClassKey(plx::CLSID_PlanoxaX), "", path) ||
      !store.WriteValue(ClassKey(plx::CLSID_PlanoxaX), "ThreadingModel", "Apartment") ||
      !store.WriteValue(ClassKey(plx::CLSID_PlanoxaXPropPage), "", path))
    return plx::kFail;
  return plx::kOk;
}

__attribute__((visibility("default"))) plx::HResult DllUnregisterServer() {
  plat::Registry store;
  // Both deletions run before the results are joined, so a failure of the first does not skip the
  // second.
  const bool a = store.DeleteKey("CLSID\\" + std::string(plx::CLSID_PlanoxaX));
  const bool b = store.DeleteKey("CLSID\\" + std::string(plx::CLSID_PlanoxaXPropPage));
  return a && b ? plx::kOk : plx::kFail;
}

}  // extern "C"
