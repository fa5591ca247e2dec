#pragma once
// The faces of the in-process control module libplanoxax.so, as a container sees them:
// small interfaces with reference counting and a query by interface id, in place of a
// component runtime. A container includes only this header; it reaches the module through
// the four entry points (dlsym) and never links the module's libraries.
//
// Everything runs on the container's user-interface thread, inside its Qt application
// (the module makes one when the container has none). Texts are UTF-8 at this face.
#include <cstdint>
#include <string>
#include <string_view>
#include <variant>

namespace plx {

using HResult = std::int32_t;
inline constexpr HResult kOk = 0;
inline constexpr HResult kFalse = 1;
inline constexpr HResult kNotImplemented = static_cast<HResult>(0x80004001u);
inline constexpr HResult kNoInterface = static_cast<HResult>(0x80004002u);
inline constexpr HResult kPointer = static_cast<HResult>(0x80004003u);
inline constexpr HResult kFail = static_cast<HResult>(0x80004005u);
inline constexpr HResult kInvalidArg = static_cast<HResult>(0x80070057u);
inline constexpr HResult kNoAggregation = static_cast<HResult>(0x80040110u);
inline constexpr HResult kClassNotAvailable = static_cast<HResult>(0x80040111u);
inline constexpr HResult kMemberNotFound = static_cast<HResult>(0x80020003u);
inline constexpr HResult kTypeMismatch = static_cast<HResult>(0x80020005u);
inline constexpr HResult kUnknownName = static_cast<HResult>(0x80020006u);
inline constexpr HResult kReadOnly = static_cast<HResult>(0x800A017Fu);
inline constexpr bool Succeeded(HResult r) { return r >= 0; }

// Class and interface ids, in their registry form.
inline constexpr std::string_view CLSID_PlanoxaX = "{3F6A2C81-7D4B-4E19-A0B2-5C8E91D4F027}";
inline constexpr std::string_view CLSID_PlanoxaXPropPage = "{5B0C6E2A-3F1D-4A7E-9C58-1D2E7B40A9C3}";
inline constexpr std::string_view IID_IUnknown = "{00000000-0000-0000-C000-000000000046}";
inline constexpr std::string_view IID_IClassFactory = "{00000001-0000-0000-C000-000000000046}";
inline constexpr std::string_view IID_IPlanoxaX = "{8E2D4B17-61A9-4C3F-B7E0-2A95D8C1F463}";
inline constexpr std::string_view IID_IPlanoxaXEvents = "{C41F7A09-3B28-4D6E-9F15-E7A0B2C8D354}";
inline constexpr std::string_view IID_IPropertyBag = "{55272A00-42CB-11CE-8135-00AA004BB851}";
inline constexpr std::string_view IID_IControlSite = "{A7B3E5D1-2C49-4F80-8E6A-93D1C7B5F208}";
inline constexpr std::string_view IID_IPropertyPage = "{B196B28D-BAB4-101A-B69C-00AA00341D07}";

class IUnknown {
 public:
  // Gives the interface `iid` with one more reference in *out, or kNoInterface.
  virtual HResult QueryInterface(std::string_view iid, void** out) = 0;
  virtual std::uint32_t AddRef() = 0;
  virtual std::uint32_t Release() = 0;

 protected:
  ~IUnknown() = default;
};

class IClassFactory : public IUnknown {
 public:
  // A new object; `outer` must be null (no aggregation).
  virtual HResult CreateInstance(IUnknown* outer, std::string_view iid, void** out) = 0;
  virtual HResult LockServer(bool lock) = 0;

 protected:
  ~IClassFactory() = default;
};

// A property value: nothing, a truth value, a 32-bit number or a text.
using Variant = std::variant<std::monostate, bool, std::int32_t, std::string>;

// Dispatch ids of the control's members.
enum DispId : std::int32_t {
  DISPID_Visible = 1,
  DISPID_AutoScroll = 2,
  DISPID_AutoSize = 3,
  DISPID_AxBorderStyle = 4,
  DISPID_KeyPreview = 5,
  DISPID_PixelsPerInch = 6,
  DISPID_PrintScale = 7,
  DISPID_Scaled = 8,
  DISPID_Active = 9,
  DISPID_DropTarget = 10,
  DISPID_HelpFile = 11,
  DISPID_DoubleBuffered = 12,
  DISPID_VisibleDockClientCount = 13,
  DISPID_Cursor = 14,
  DISPID_DataFile = 15,
  DISPID_Caption = -518,
  DISPID_Color = -501,
  DISPID_Font = -512,
  DISPID_Enabled = -514,
  DISPID_AboutBox = -552,
};

// Event ids.
enum EventId : std::int32_t {
  EVENT_OnActivate = 1,
  EVENT_OnClick = 2,
  EVENT_OnCreate = 3,
  EVENT_OnDblClick = 5,
  EVENT_OnDestroy = 6,
  EVENT_OnDeactivate = 7,
  EVENT_OnKeyPress = 11,
  EVENT_OnPaint = 16,
  EVENT_OnResize = 201,
};

// The container's event sink.
class IPlanoxaXEvents : public IUnknown {
 public:
  // One event; `key` is set only for OnKeyPress: the character, which the sink may
  // replace or set to 0.
  virtual void Invoke(std::int32_t eventId, std::int16_t* key) = 0;

 protected:
  ~IPlanoxaXEvents() = default;
};

// The stored properties of a page's control element.
class IPropertyBag : public IUnknown {
 public:
  // kOk with the value, or kFalse when the bag has none.
  virtual HResult Read(const std::string& name, std::string& value) = 0;

 protected:
  ~IPropertyBag() = default;
};

// What the container offers the control.
class IControlSite : public IUnknown {
 public:
  // The hosting page's URL; empty when there is no page.
  virtual std::string PageUrl() = 0;
  // Asks the container to go to a URL. It must return at once and act later: the
  // control goes on running after the call.
  virtual void Navigate(const std::string& url) = 0;
  // The QWidget the control's form goes into (may be null: a window of its own).
  virtual void* ParentWindow() = 0;
  virtual bool IsDesignMode() = 0;
  // False when nobody could answer a message box (a batch run): messages then go to the
  // standard error stream.
  virtual bool UserPresent() = 0;

 protected:
  ~IControlSite() = default;
};

// The road of the last load request.
struct LoadState {
  int attempts = 0;        // fetches so far
  int fetchResult = 0;     // of the last fetch: 0 shown, -1 no file (retried), -3 did not load
  bool pending = false;    // a request waits in the timer or its message
  bool painted = false;    // the construction was painted since it was loaded
  std::string statusText;  // what the empty drawing area shows
  std::string fetchText;   // the last fetch's own message (the file that was not found)
};

class IPlanoxaX : public IUnknown {
 public:
  // ---- Automation face: typed, by dispatch id and by name ----
  virtual HResult GetDataFile(std::string& value) = 0;
  virtual HResult PutDataFile(const std::string& value) = 0;
  virtual HResult AboutBox() = 0;
  virtual HResult GetIdOfName(const std::string& name, std::int32_t& dispId) = 0;
  virtual HResult GetProperty(std::int32_t dispId, Variant& value) = 0;
  virtual HResult PutProperty(std::int32_t dispId, const Variant& value) = 0;
  // Runs a method (AboutBox).
  virtual HResult InvokeMethod(std::int32_t dispId) = 0;
  // The text of the last failure of a call.
  virtual std::string LastErrorText() = 0;

  // ---- Events ----
  virtual HResult Advise(IPlanoxaXEvents* sink) = 0;
  virtual HResult Unadvise() = 0;

  // ---- Persistence and site ----
  virtual HResult GetClassID(std::string& clsid) = 0;
  virtual HResult InitNew() = 0;
  virtual HResult Load(IPropertyBag* bag) = 0;
  virtual HResult Save(IPropertyBag* bag) = 0;
  // Places the form into the site's parent window (null: detaches it; the control then
  // lets go of the site).
  virtual HResult SetClientSite(IControlSite* site) = 0;

  // ---- What the desktop container asks besides ----
  // The control's form (a QWidget).
  virtual void* Window() = 0;
  virtual HResult GetLoadState(LoadState& state) = 0;
  // Writes the shown construction (1 compressed, 2 XML, 3 XML with TABs); kFalse when no
  // construction is shown, kFail when it could not be written.
  virtual HResult SaveCopy(const std::string& path, int mode) = 0;

 protected:
  ~IPlanoxaX() = default;
};

// The design-time page of the control's DataFile.
class IPropertyPage : public IUnknown {
 public:
  virtual HResult SetObject(IPlanoxaX* control) = 0;
  // Shows the page in a parent window (a QWidget; may be null).
  virtual HResult Activate(void* parentWindow) = 0;
  virtual HResult Deactivate() = 0;
  // The page's edit shows the control's DataFile again, and the control takes the edit's.
  virtual HResult Refresh() = 0;
  virtual HResult Apply() = 0;
  virtual void* Window() = 0;

 protected:
  ~IPropertyPage() = default;
};

// The entry points (C linkage).
using DllGetClassObjectFn = HResult (*)(const char* clsid, const char* iid, void** out);
// Reference counting and the query of an object that offers one interface besides
// IUnknown: `Iid` is that interface's id. The object starts with one reference and
// deletes itself when the last one goes.
template <class Interface, const std::string_view& Iid>
class TSingleInterface : public Interface {
 public:
  HResult QueryInterface(std::string_view iid, void** out) override {
    if (!out) return kPointer;
    *out = nullptr;
    if (iid != IID_IUnknown && iid != Iid) return kNoInterface;
    *out = static_cast<Interface*>(this);
    AddRef();
    return kOk;
  }
  std::uint32_t AddRef() override { return ++refs_; }
  std::uint32_t Release() override {
    if (--refs_ > 0) return refs_;
    delete this;
    return 0;
  }

 protected:
  virtual ~TSingleInterface() = default;

 private:
  std::uint32_t refs_ = 1;
};

using DllCanUnloadNowFn = HResult (*)();
using DllRegisterServerFn = HResult (*)();
using DllUnregisterServerFn = HResult (*)();

}  // namespace plx
