#pragma once
// The desktop container: it loads the control module through its entry points, places
// one control in its window, plays the hosting browser (it reads pages, gives the control
// the page URL and carries out navigation after the call) and sinks the control's events.
// It knows the control only through control/PlanoxaXApi.h; files and downloads it reads
// itself through the platform layer, as a browser reads its pages.
#include <QWidget>

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "control/PlanoxaXApi.h"
#include "platform/UrlDownload.h"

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

// A width or height of the control element: pixels, or a percentage of the window.
struct PageLength {
  int value = 0;
  bool percent = false;
};

// The page a control sits on: its URL and its control element.
struct Page {
  std::string url;                              // "file:///dir/page.html", or the http(s) URL
  std::map<std::string, std::string> params;    // of the control's <param> elements
  std::optional<PageLength> width, height;      // of the control's <object> element
  std::string title;                            // of the page's <title>
};

// The largest page read.
inline constexpr std::size_t kMaxPageSize = std::size_t{16} << 20;

// Reads a page's text with a small scanner (no backtracking, so no input can make it
// slow or deep): the <param name=... value=...> elements of the first <object> element
// that names a DataFile (of the whole page when none does), that element's width and
// height, and the title. Comments, scripts and styles are passed over; names are found
// in any case, values quoted either way or not at all, entities decoded.
Page ParsePage(std::string_view html, std::string url);
// Whether a body is a page: by its content type as a browser would, and by its first
// markup where the type says nothing (none, text/plain, application/octet-stream).
bool LooksLikePage(std::string_view body, std::string_view contentType);
// Whether a command-line argument or link target names an HTML page.
bool IsPageName(const std::string& name);
// "file://" + the absolute form of a local path.
std::string FileUrlOf(const std::string& path);
// What the window title calls a path or URL: its last part, the whole when it has none.
std::string DisplayNameOf(const std::string& pathOrUrl);

class Container : public QWidget {
 public:
  explicit Container(ControlModule& module, bool userPresent, QWidget* parent = nullptr);
  ~Container() override;

  // Shows a construction (path or URL as given) or an HTML page with the control; false
  // when the control cannot be made. An http(s) URL that does not name a construction
  // file is fetched first and shown as a page when it is one. What keeps the control
  // from getting a construction (a page that cannot be read or names none, a DataFile
  // that the control refuses) is reported and kept in Failure().
  bool Show(const std::string& dataFileOrPage);
  plx::IPlanoxaX* Control() const { return control_; }
  // The site the control was given (what the control calls back).
  plx::IControlSite* ControlSite() const;
  // The event ids received so far, in order.
  const std::vector<std::int32_t>& Events() const { return events_; }
  // The URLs the control asked to go to.
  const std::vector<std::string>& Navigations() const { return navigations_; }
  // Why the last Show gave the control no construction to load; empty when it did.
  const std::string& Failure() const { return failure_; }
  // Every message the container gave, in order (UTF-8).
  const std::vector<std::string>& Messages() const { return messages_; }
  // What to do with a URL that is not a page (the desktop's opener without it).
  std::function<void(const std::string&)> OpenExternal;
  // How pages are fetched over http(s).
  plat::UrlDownloadOptions DownloadOptions;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  class Site;
  class Sink;
  bool MakeControl(const std::string& pageUrl, const std::string* dataFile, PropertyBag* bag);
  bool ShowPage(const Page& page);
  void DropControl();
  void NavigateTo(const std::string& url);
  void PlaceControl();
  // A message to the user: a box when one is there to read it, else a line on stderr.
  void Report(const std::string& text);

  ControlModule& module_;
  bool userPresent_;
  plx::IPlanoxaX* control_ = nullptr;
  Site* site_ = nullptr;
  Sink* sink_ = nullptr;
  std::optional<PageLength> controlWidth_, controlHeight_;
  std::vector<std::int32_t> events_;
  std::vector<std::string> navigations_;
  std::vector<std::string> messages_;
  std::string failure_;
};

}  // namespace host
