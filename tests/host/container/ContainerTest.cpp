// The container's side of the control module: loaded with dlopen in this process and
// reached only through its entry points and interfaces.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "host/Container.h"
#include "support/LoopbackHttp.h"

namespace {

namespace fs = std::filesystem;

std::string Example(const std::string& name) {
  const char* src = std::getenv("PLANOXA_SOURCE_DIR");
  return std::string(src ? src : ".") + "/examples/" + name;
}

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A private folder, which is also the per-user data and configuration folder of the
// module while the test runs.
class Scratch {
 public:
  Scratch() {
    std::string templ = (fs::temp_directory_path() / "planoxa-container-XXXXXX").string();
    path_ = mkdtemp(templ.data());
    setenv("XDG_DATA_HOME", (path_ + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (path_ + "/config").c_str(), 1);
  }
  ~Scratch() {
    std::error_code ec;
    fs::remove_all(path_, ec);
  }
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

host::ControlModule& Module() {
  static host::ControlModule module;
  if (!module.IsOpen()) {
    std::string error;
    EXPECT_TRUE(module.Open(host::FindControlModule(), error)) << error;
  }
  return module;
}

// Runs the event loop until `done` or `ms` pass.
template <class Done>
bool RunUntil(Done done, int ms = 5000) {
  QElapsedTimer clock;
  clock.start();
  while (clock.elapsed() < ms) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    if (done()) return true;
  }
  return done();
}

plx::LoadState StateOf(plx::IPlanoxaX* control) {
  plx::LoadState s;
  control->GetLoadState(s);
  return s;
}

bool Shown(plx::IPlanoxaX* control) {
  const plx::LoadState s = StateOf(control);
  return s.fetchResult == 0 && s.attempts > 0 && s.painted;
}

TEST(Container, TheModuleGivesItsControlThroughTheEntryPoints) {
  Scratch scratch;
  host::ControlModule& module = Module();
  ASSERT_TRUE(module.IsOpen());
  // Unknown classes and interfaces are refused.
  void* out = reinterpret_cast<void*>(1);
  EXPECT_EQ(module.Create("{00000000-1111-2222-3333-444444444444}", plx::IID_IPlanoxaX, &out), plx::kClassNotAvailable);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(module.Create(plx::CLSID_PlanoxaX, plx::IID_IPropertyBag, &out), plx::kNoInterface);
  EXPECT_EQ(module.CanUnloadNow(), plx::kOk);

  host::Container window(module, false);
  window.resize(500, 400);
  window.show();
  ASSERT_TRUE(window.Show(Example("points-and-lines.pnz")));
  plx::IPlanoxaX* control = window.Control();
  ASSERT_NE(control, nullptr);
  EXPECT_EQ(module.CanUnloadNow(), plx::kFalse);
  ASSERT_TRUE(RunUntil([&] { return Shown(control); }));

  // DataFile by dispatch id and by name, read back both ways.
  std::int32_t id = 0;
  ASSERT_EQ(control->GetIdOfName("datafile", id), plx::kOk);
  EXPECT_EQ(id, plx::DISPID_DataFile);
  ASSERT_EQ(control->PutProperty(plx::DISPID_DataFile, plx::Variant(Example("angles.pnz"))), plx::kOk);
  plx::Variant v;
  ASSERT_EQ(control->GetProperty(id, v), plx::kOk);
  EXPECT_EQ(std::get<std::string>(v), Example("angles.pnz"));
  std::string typed;
  control->GetDataFile(typed);
  EXPECT_EQ(typed, Example("angles.pnz"));
  EXPECT_EQ(control->GetIdOfName("NoSuchMember", id), plx::kUnknownName);

  const std::vector<std::int32_t>& events = window.Events();
  auto has = [&](std::int32_t e) { return std::find(events.begin(), events.end(), e) != events.end(); };
  EXPECT_TRUE(has(plx::EVENT_OnCreate));
  EXPECT_TRUE(has(plx::EVENT_OnPaint));
  EXPECT_TRUE(has(plx::EVENT_OnResize));
  EXPECT_FALSE(has(plx::EVENT_OnDestroy));
  EXPECT_EQ(events.front(), plx::EVENT_OnCreate);
}

TEST(Container, DestroyFiresItsEventAndReleasesEverything) {
  Scratch scratch;
  host::ControlModule& module = Module();
  void* made = nullptr;
  ASSERT_EQ(module.Create(plx::CLSID_PlanoxaX, plx::IID_IPlanoxaX, &made), plx::kOk);
  auto* control = static_cast<plx::IPlanoxaX*>(made);
  struct Sink : plx::IPlanoxaXEvents {
    std::vector<std::int32_t> ids;
    plx::HResult QueryInterface(std::string_view, void**) override { return plx::kNoInterface; }
    std::uint32_t AddRef() override { return 2; }
    std::uint32_t Release() override { return 1; }
    void Invoke(std::int32_t id, std::int16_t*) override { ids.push_back(id); }
  } sink;
  ASSERT_EQ(control->Advise(&sink), plx::kOk);
  EXPECT_NE(control->Advise(&sink), plx::kOk);
  control->PutDataFile(Example("sliders-and-terms.pnz"));
  static_cast<QWidget*>(control->Window())->show();
  ASSERT_TRUE(RunUntil([&] { return Shown(control); }));
  control->Release();
  ASSERT_FALSE(sink.ids.empty());
  EXPECT_EQ(sink.ids.back(), plx::EVENT_OnDestroy);
  QCoreApplication::processEvents();
  EXPECT_EQ(module.CanUnloadNow(), plx::kOk);
}

TEST(Container, RegistrationWritesTheModulePathUnderTheClassId) {
  Scratch scratch;
  host::ControlModule& module = Module();
  ASSERT_EQ(module.Register(), plx::kOk);
  const std::string store = ReadAll(scratch / "config/planoxa/registry.txt");
  EXPECT_NE(store.find("CLSID\\\\" + std::string(plx::CLSID_PlanoxaX) + "\\\\InprocServer32"), std::string::npos)
      << store;
  EXPECT_NE(store.find("libplanoxax.so"), std::string::npos) << store;
  ASSERT_EQ(module.Unregister(), plx::kOk);
  EXPECT_EQ(ReadAll(scratch / "config/planoxa/registry.txt").find(std::string(plx::CLSID_PlanoxaX)), std::string::npos);
}

TEST(Container, AConstructionLoadsFromAPathAFileUrlAndAnHttpUrl) {
  Scratch scratch;
  const std::string example = ReadAll(Example("points-and-lines.pnz"));
  ASSERT_FALSE(example.empty());
  fs::create_directories(scratch / "with blank");
  WriteAll(scratch / "with blank/figure.pnz", example);
  plat_test::LoopbackHttp server(example);
  ASSERT_GT(server.Port(), 0);
  const std::string cache = scratch / "data/planoxa/cache";
  for (const std::string& dataFile : {scratch / "with blank/figure.pnz",
                                      "FILE://" + scratch.Path() + "/with%20blank/figure.pnz",
                                      server.Url("/figures/figure.pnz")}) {
    SCOPED_TRACE(dataFile);
    host::Container window(Module(), false);
    window.resize(400, 300);
    window.show();
    ASSERT_TRUE(window.Show(dataFile));
    ASSERT_TRUE(RunUntil([&] { return Shown(window.Control()); }));
    // The copy of a download goes once it is loaded; a file: URL's file stays.
    if (fs::exists(cache)) {
      EXPECT_TRUE(fs::is_empty(cache));
    }
    EXPECT_TRUE(fs::exists(scratch / "with blank/figure.pnz"));
  }
  EXPECT_EQ(server.Requests(), 1);
}

TEST(Container, AMissingFileIsRetriedAndAFailedOneNamesItsCause) {
  Scratch scratch;
  host::Container window(Module(), false);
  window.show();
  ASSERT_TRUE(window.Show(scratch / "later.pnz"));
  plx::IPlanoxaX* control = window.Control();
  ASSERT_TRUE(RunUntil([&] { return StateOf(control).attempts >= 3; }));
  EXPECT_EQ(StateOf(control).fetchResult, -1);
  EXPECT_EQ(StateOf(control).statusText, "Keine Daten gefunden!");
  WriteAll(scratch / "later.pnz", ReadAll(Example("angles.pnz")));
  ASSERT_TRUE(RunUntil([&] { return Shown(control); }));

  WriteAll(scratch / "broken.pnz", "<?xml version=\"1.0\"?><pq:drawing xmlns:pq=\"x\"><header/></pq:drawing>");
  ASSERT_EQ(control->PutDataFile(scratch / "broken.pnz"), plx::kOk);
  ASSERT_TRUE(RunUntil([&] { return StateOf(control).fetchResult == -3; }));
  const plx::LoadState failed = StateOf(control);
  EXPECT_NE(failed.statusText.find("broken.pnz"), std::string::npos) << failed.statusText;
  EXPECT_EQ(failed.statusText.find("gefunden"), std::string::npos) << failed.statusText;
}

TEST(Container, TwoControlsInOneProcessStayApart) {
  Scratch scratch;
  host::Container a(Module(), false), b(Module(), false);
  a.resize(400, 300);
  b.resize(400, 300);
  a.show();
  b.show();
  ASSERT_TRUE(a.Show(Example("sliders-and-terms.pnz")));
  ASSERT_TRUE(b.Show(Example("points-and-lines.pnz")));
  ASSERT_TRUE(RunUntil([&] { return Shown(a.Control()) && Shown(b.Control()); }));
  const QImage before = a.grab().toImage();
  // Another file in b leaves a as it is.
  b.Control()->PutDataFile(Example("angles.pnz"));
  ASSERT_TRUE(RunUntil([&] { return StateOf(b.Control()).attempts == 2 && Shown(b.Control()); }));
  EXPECT_EQ(StateOf(a.Control()).attempts, 1);
  EXPECT_EQ(a.grab().toImage(), before);
  std::string fa, fb;
  a.Control()->GetDataFile(fa);
  b.Control()->GetDataFile(fb);
  EXPECT_EQ(fa, Example("sliders-and-terms.pnz"));
  EXPECT_EQ(fb, Example("angles.pnz"));
}

TEST(Container, APageGivesTheDataFileOfItsControlFromItsOwnFolder) {
  Scratch scratch;
  fs::create_directories(scratch / "site");
  WriteAll(scratch / "site/figure.pnz", ReadAll(Example("points-and-lines.pnz")));
  WriteAll(scratch / "site/page.html",
           "<html><body><object classid=\"clsid:x\" width=400 height=300>\n"
           "<PARAM NAME=\"DataFile\" VALUE=\"C:\\Figuren\\figure.pnz\">\n</object></body></html>");
  host::Container window(Module(), false);
  window.show();
  ASSERT_TRUE(window.Show(scratch / "site/page.html"));
  std::string dataFile;
  window.Control()->GetDataFile(dataFile);
  EXPECT_EQ(dataFile, "file://" + scratch.Path() + "/site/figure.pnz");
  ASSERT_TRUE(RunUntil([&] { return Shown(window.Control()); }));
}

}  // namespace

namespace {

TEST(Container, ThePropertyPageEditsDataFileByName) {
  Scratch scratch;
  host::ControlModule& module = Module();
  void* made = nullptr;
  ASSERT_EQ(module.Create(plx::CLSID_PlanoxaX, plx::IID_IPlanoxaX, &made), plx::kOk);
  auto* control = static_cast<plx::IPlanoxaX*>(made);
  ASSERT_EQ(module.Create(plx::CLSID_PlanoxaXPropPage, plx::IID_IPropertyPage, &made), plx::kOk);
  auto* page = static_cast<plx::IPropertyPage*>(made);
  control->PutDataFile("first.pnz");
  ASSERT_EQ(page->SetObject(control), plx::kOk);
  ASSERT_EQ(page->Activate(nullptr), plx::kOk);
  auto* window = static_cast<QWidget*>(page->Window());
  ASSERT_NE(window, nullptr);
  // The page shows the control's DataFile; what is typed there reaches the control on Apply.
  QLineEdit* edit = window->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text().toStdString(), "first.pnz");
  edit->setText(QStringLiteral("zweite Zeichnung.pnz"));
  ASSERT_EQ(page->Apply(), plx::kOk);
  std::string dataFile;
  control->GetDataFile(dataFile);
  EXPECT_EQ(dataFile, "zweite Zeichnung.pnz");
  page->Deactivate();
  page->Release();
  control->Release();
  QCoreApplication::processEvents();
  EXPECT_EQ(module.CanUnloadNow(), plx::kOk);
}

}  // namespace

namespace {

// What the control's link navigation asks of the site is carried out after the call: a
// page is read and its control shows the page's construction; anything else goes to the
// desktop's opener.
TEST(Container, NavigationToAPageHappensAfterTheCallAndLoadsItsConstruction) {
  Scratch scratch;
  fs::create_directories(scratch / "site");
  WriteAll(scratch / "site/one.pnz", ReadAll(Example("points-and-lines.pnz")));
  WriteAll(scratch / "site/two.pnz", ReadAll(Example("angles.pnz")));
  WriteAll(scratch / "site/two.html", "<object><param name=\"DataFile\" value=\"two.pnz\"></object>");
  host::Container window(Module(), false);
  std::vector<std::string> opened;
  window.OpenExternal = [&](const std::string& url) { opened.push_back(url); };
  window.show();
  ASSERT_TRUE(window.Show(scratch / "site/one.pnz"));
  ASSERT_TRUE(RunUntil([&] { return Shown(window.Control()); }));
  plx::IPlanoxaX* first = window.Control();

  const std::string next = "file://" + scratch.Path() + "/site/two.html";
  window.ControlSite()->Navigate(next);
  // Nothing has happened yet: the control is still the one that called.
  EXPECT_TRUE(window.Navigations().empty());
  EXPECT_EQ(window.Control(), first);
  ASSERT_TRUE(RunUntil([&] { return !window.Navigations().empty(); }));
  ASSERT_NE(window.Control(), nullptr);
  std::string dataFile;
  window.Control()->GetDataFile(dataFile);
  EXPECT_EQ(dataFile, "file://" + scratch.Path() + "/site/two.pnz");
  ASSERT_TRUE(RunUntil([&] { return Shown(window.Control()); }));

  // Links to local programs or files that are no pages never reach the desktop's opener.
  for (const char* link : {"file:///usr/bin/env", "/bin/sh", "FILE:///tmp/x.desktop", "javascript:alert(1)"})
    window.ControlSite()->Navigate(link);
  window.ControlSite()->Navigate("http://127.0.0.1:1/info.pdf");
  ASSERT_TRUE(RunUntil([&] { return !opened.empty(); }));
  EXPECT_EQ(opened, (std::vector<std::string>{"http://127.0.0.1:1/info.pdf"}));
}

}  // namespace
