#pragma once
// The desktop container: it loads the control module through its entry points, places
// one control in its window, plays the hosting page (page URL, navigation after the
// call) and sinks the control's events. It knows the control only through
// control/PlanoxaXApi.h.
#include <QWidget>

#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <vector>

#include "control/PlanoxaXApi.h"

namespace host {

// The module, opened with dlopen and held until the container is gone.
class ControlModule {
 public:
  ControlModule() = default;
  ~ControlModule();
  ControlModule(const ControlModule&) = delete;
  ControlModule& operator=(const ControlModule&) = delete;

  // Opens the module file and resolves the four entry points; false with a reason.
  bool Open(const std::string& path, std::string& error);
  bool IsOpen() const { return handle_ != nullptr; }
  // A new object of the class through its factory (one reference for the caller).
  plx::HResult Create(std::string_view clsid, std::string_view iid, void** out);
  plx::HResult CanUnloadNow() const { return canUnload_ ? canUnload_() : plx::kOk; }
  plx::HResult Register() const { return register_ ? register_() : plx::kFail; }
  plx::HResult Unregister() const { return unregister_ ? unregister_() : plx::kFail; }

 private:
  void* handle_ = nullptr;
  plx::DllGetClassObjectFn getClassObject_ = nullptr;
  plx::DllCanUnloadNowFn canUnload_ = nullptr;
  plx::DllRegisterServerFn register_ = nullptr;
  plx::DllUnregisterServerFn unregister_ = nullptr;
};

// Where the module is: $PLANOXAX_MODULE, else beside the program or in ../lib, else the
// build's own.
std::string FindControlModule();

// A property bag of name/value pairs.
class PropertyBag final : public plx::IPropertyBag {
 public:
  std::map<std::string, std::string> values;
  plx::HResult QueryInterface(std::string_view iid, void** out) override;
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override;
  plx::HResult Read(const std::string& name, std::string& value) override;

 private:
  std::uint32_t refs_ = 1;
};

// The page a control sits on: its URL and its control element's parameters.
struct Page {
  std::string url;                              // "file:///dir/page.html"
  std::map<std::string, std::string> params;    // of the control's <param> elements
};
// Reads the page's <param name=... value=...> elements (of its <object> element, or of the
// whole page); none when the file cannot be read.
std::optional<Page> ReadPage(const std::string& pathOrFileUrl);
// Whether a command-line argument or link target names an HTML page.
bool IsPageName(const std::string& name);
// "file://" + the absolute form of a local path.
std::string FileUrlOf(const std::string& path);

class Container : public QWidget {
 public:
  // Messages of the module that cannot be opened go to `error`.
  explicit Container(ControlModule& module, bool userPresent, QWidget* parent = nullptr);
  ~Container() override;

  // Shows a construction (path or URL as given) or an HTML page with the control; false
  // when the control cannot be made.
  bool Show(const std::string& dataFileOrPage);
  plx::IPlanoxaX* Control() const { return control_; }
  // The site the control was given (what the control calls back).
  plx::IControlSite* ControlSite() const;
  // The event ids received so far, in order.
  const std::vector<std::int32_t>& Events() const { return events_; }
  // The URLs the control asked to go to.
  const std::vector<std::string>& Navigations() const { return navigations_; }
  // What to do with a URL that is not a page (the desktop's opener without it).
  std::function<void(const std::string&)> OpenExternal;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Site;
  class Sink;
  bool MakeControl(const std::string& pageUrl, const std::string* dataFile, PropertyBag* bag);
  void DropControl();
  void NavigateTo(const std::string& url);

  ControlModule& module_;
  bool userPresent_;
  plx::IPlanoxaX* control_ = nullptr;
  Site* site_ = nullptr;
  Sink* sink_ = nullptr;
  std::vector<std::int32_t> events_;
  std::vector<std::string> navigations_;
};

}  // namespace host
