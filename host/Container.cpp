#include "host/Container.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QPointer>
#include <QResizeEvent>
#include <QTimer>
#include <QUrl>

#include <dlfcn.h>
#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>

namespace host {

// ---- The module ----

// The module stays loaded to the end of the process: the Qt types it made stay known to
// the application, which outlives the container.
ControlModule::~ControlModule() = default;

bool ControlModule::Open(const std::string& path, std::string& error) {
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!handle_) {
    const char* why = dlerror();
    error = "cannot load " + path + ": " + (why ? why : "unknown error");
    return false;
  }
  getClassObject_ = reinterpret_cast<plx::DllGetClassObjectFn>(dlsym(handle_, "DllGetClassObject"));
  canUnload_ = reinterpret_cast<plx::DllCanUnloadNowFn>(dlsym(handle_, "DllCanUnloadNow"));
  register_ = reinterpret_cast<plx::DllRegisterServerFn>(dlsym(handle_, "DllRegisterServer"));
  unregister_ = reinterpret_cast<plx::DllUnregisterServerFn>(dlsym(handle_, "DllUnregisterServer"));
  if (!getClassObject_ || !canUnload_ || !register_ || !unregister_) {
    error = path + " lacks the entry points of a control module";
    dlclose(handle_);
    handle_ = nullptr;
    return false;
  }
  return true;
}

plx::HResult ControlModule::Create(std::string_view clsid, std::string_view iid, void** out) {
  if (!out) return plx::kPointer;
  *out = nullptr;
  if (!getClassObject_) return plx::kFail;
  void* f = nullptr;
  const std::string id(clsid);
  const plx::HResult r =
      getClassObject_(id.c_str(), std::string(plx::IID_IClassFactory).c_str(), &f);
  if (!plx::Succeeded(r) || !f) return r;
  auto* factory = static_cast<plx::IClassFactory*>(f);
  const plx::HResult made = factory->CreateInstance(nullptr, iid, out);
  factory->Release();
  return made;
}

std::string FindControlModule() {
  if (const char* env = std::getenv("PLANOXAX_MODULE"); env && *env) return env;
  std::error_code ec;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    for (const auto& candidate : {exe.parent_path() / "libplanoxax.so", exe.parent_path() / "../lib/libplanoxax.so"})
      if (std::filesystem::exists(candidate, ec)) return candidate.string();
  }
#ifdef PLANOXAX_BUILD_MODULE
  return PLANOXAX_BUILD_MODULE;
#else
  return "libplanoxax.so";
#endif
}

// ---- Property bag and page ----

plx::HResult PropertyBag::QueryInterface(std::string_view iid, void** out) {
  if (!out) return plx::kPointer;
  *out = nullptr;
  if (iid != plx::IID_IUnknown && iid != plx::IID_IPropertyBag) return plx::kNoInterface;
  *out = static_cast<plx::IPropertyBag*>(this);
  AddRef();
  return plx::kOk;
}

std::uint32_t PropertyBag::Release() {
  if (--refs_ > 0) return refs_;
  delete this;
  return 0;
}

plx::HResult PropertyBag::Read(const std::string& name, std::string& value) {
  for (const auto& [key, v] : values) {
    if (key.size() != name.size()) continue;
    bool same = true;
    for (std::size_t i = 0; i < key.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(key[i])) == std::tolower(static_cast<unsigned char>(name[i]));
    if (same) {
      value = v;
      return plx::kOk;
    }
  }
  return plx::kFalse;
}

namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// The local path of a page name: a path, or a "file:" URL.
std::string LocalPathOf(const std::string& name) {
  if (Lower(name.substr(0, 5)) != "file:") return name;
  return QUrl(QString::fromStdString(name)).toLocalFile().toStdString();
}

std::string Unescape(std::string s) {
  static const std::pair<const char*, const char*> entities[] = {
      {"&quot;", "\""}, {"&apos;", "'"}, {"&lt;", "<"}, {"&gt;", ">"}, {"&amp;", "&"}};
  for (const auto& [from, to] : entities)
    for (std::size_t at = 0; (at = s.find(from, at)) != std::string::npos; at += std::strlen(to))
      s.replace(at, std::strlen(from), to);
  return s;
}

}  // namespace

bool IsPageName(const std::string& name) {
  const std::string lower = Lower(name.substr(0, name.find_first_of("?#")));
  return lower.ends_with(".html") || lower.ends_with(".htm");
}

std::string FileUrlOf(const std::string& path) {
  std::error_code ec;
  std::filesystem::path absolute = std::filesystem::absolute(path, ec);
  return QUrl::fromLocalFile(QString::fromStdString(ec ? path : absolute.lexically_normal().string()))
      .toString()
      .toStdString();
}

std::optional<Page> ReadPage(const std::string& pathOrFileUrl) {
  const std::string path = LocalPathOf(pathOrFileUrl);
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (text.size() > (4u << 20)) text.resize(4u << 20);
  Page page;
  page.url = FileUrlOf(path);
  // <param name="X" value="Y">, attributes in either order, quoted either way.
  static const std::regex param(R"re(<param\s+([^>]*)>)re", std::regex::icase);
  static const std::regex attr(R"re((\w+)\s*=\s*(?:"([^"]*)"|'([^']*)'))re", std::regex::icase);
  for (auto it = std::sregex_iterator(text.begin(), text.end(), param); it != std::sregex_iterator(); ++it) {
    const std::string attrs = (*it)[1].str();
    std::string name, value;
    bool hasValue = false;
    for (auto a = std::sregex_iterator(attrs.begin(), attrs.end(), attr); a != std::sregex_iterator(); ++a) {
      const std::string key = Lower((*a)[1].str());
      const std::string v = (*a)[2].matched ? (*a)[2].str() : (*a)[3].str();
      if (key == "name") name = v;
      else if (key == "value") {
        value = Unescape(v);
        hasValue = true;
      }
    }
    if (!name.empty() && hasValue) page.params.emplace(name, value);
  }
  return page;
}

// ---- Site and events ----

class Container::Site final : public plx::TSingleInterface<plx::IControlSite, plx::IID_IControlSite> {
 public:
  Site(Container* owner, std::string pageUrl) : owner_(owner), pageUrl_(std::move(pageUrl)) {}
  std::string PageUrl() override { return pageUrl_; }
  void Navigate(const std::string& url) override {
    // Carried out once the control's call has returned.
    if (!owner_) return;
    QPointer<Container> owner(owner_);
    QTimer::singleShot(0, owner_, [owner, url] {
      if (owner) owner->NavigateTo(url);
    });
  }
  void* ParentWindow() override { return owner_ ? static_cast<QWidget*>(owner_) : nullptr; }
  bool IsDesignMode() override { return false; }
  bool UserPresent() override { return owner_ && owner_->userPresent_; }
  void Detach() { owner_ = nullptr; }

 private:
  Container* owner_;
  std::string pageUrl_;
};

class Container::Sink final : public plx::TSingleInterface<plx::IPlanoxaXEvents, plx::IID_IPlanoxaXEvents> {
 public:
  explicit Sink(Container* owner) : owner_(owner) {}
  void Invoke(std::int32_t eventId, std::int16_t*) override {
    if (owner_) owner_->events_.push_back(eventId);
  }
  void Detach() { owner_ = nullptr; }

 private:
  Container* owner_;
};

// ---- The container ----

Container::Container(ControlModule& module, bool userPresent, QWidget* parent)
    : QWidget(parent), module_(module), userPresent_(userPresent) {
  setWindowTitle(QStringLiteral("Planoxa"));
}

Container::~Container() { DropControl(); }

plx::IControlSite* Container::ControlSite() const { return site_; }

void Container::DropControl() {
  if (!control_) return;
  plx::IPlanoxaX* control = control_;
  control_ = nullptr;
  control->Unadvise();
  control->SetClientSite(nullptr);
  control->Release();
  if (site_) {
    site_->Detach();
    site_->Release();
    site_ = nullptr;
  }
  if (sink_) {
    sink_->Detach();
    sink_->Release();
    sink_ = nullptr;
  }
}

bool Container::MakeControl(const std::string& pageUrl, const std::string* dataFile, PropertyBag* bag) {
  DropControl();
  void* made = nullptr;
  if (!plx::Succeeded(module_.Create(plx::CLSID_PlanoxaX, plx::IID_IPlanoxaX, &made)) || !made) return false;
  control_ = static_cast<plx::IPlanoxaX*>(made);
  sink_ = new Sink(this);
  control_->Advise(sink_);
  site_ = new Site(this, pageUrl);
  control_->SetClientSite(site_);
  if (auto* form = static_cast<QWidget*>(control_->Window())) form->setGeometry(rect());
  // The bag comes before the first paint.
  if (bag) control_->Load(bag);
  else control_->InitNew();
  if (dataFile) control_->PutDataFile(*dataFile);
  return true;
}

bool Container::Show(const std::string& dataFileOrPage) {
  if (IsPageName(dataFileOrPage)) {
    auto page = ReadPage(dataFileOrPage);
    if (!page) return MakeControl(std::string(), &dataFileOrPage, nullptr);
    auto* bag = new PropertyBag;
    bag->values = page->params;
    const bool ok = MakeControl(page->url, nullptr, bag);
    bag->Release();
    return ok;
  }
  // A construction named directly sits on a page in its own folder.
  const bool isUrl = dataFileOrPage.find("://") != std::string::npos || Lower(dataFileOrPage).starts_with("file:");
  std::string pageUrl = isUrl ? dataFileOrPage : FileUrlOf(dataFileOrPage);
  return MakeControl(pageUrl, &dataFileOrPage, nullptr);
}

void Container::NavigateTo(const std::string& url) {
  navigations_.push_back(url);
  if (IsPageName(url) && (Lower(url).starts_with("file:") || url.find("://") == std::string::npos)) {
    if (ReadPage(url)) {
      Show(url);
      return;
    }
  }
  // A link from a construction file is outside input: only web and mail links go to the
  // desktop's opener, which would otherwise run a local program or script it is pointed at.
  const std::string lower = Lower(url);
  if (!lower.starts_with("http://") && !lower.starts_with("https://") && !lower.starts_with("mailto:")) {
    std::fprintf(stderr, "Der Link \"%s\" wird nicht ge\xC3\xB6" "ffnet.\n", url.c_str());
    return;
  }
  if (OpenExternal) OpenExternal(url);
  else QDesktopServices::openUrl(QUrl(QString::fromStdString(url)));
}

void Container::resizeEvent(QResizeEvent*) {
  if (control_)
    if (auto* form = static_cast<QWidget*>(control_->Window())) form->setGeometry(rect());
}

}  // namespace host
