// The container's side of the control module: loaded with dlopen in this process and
// reached only through its entry points and interfaces.
#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <map>
#include <fstream>
#include <iterator>
#include <string>

#include "host/Container.h"
#include "support/Fifo.h"
#include "support/LoopbackHttp.h"

namespace {

namespace fs = std::filesystem;

// Falls back to the current folder when PLANOXA_SOURCE_DIR is not set; the tests then find the
// examples only if they run from the source root.
std::string Example(const std::string& name) {
  const char* src = std::getenv("PLANOXA_SOURCE_DIR");
  return std::string(src ? src : ".") + "/examples/" + name;
}

// A file that cannot be opened gives an empty string, not an error, so a caller that depends on
// the content has to check for emptiness itself.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held. The stream closes as it goes out of scope, so the text is
// handed over in full before the caller points a control at the file. The folder has to exist
// already, as an output stream creates none.
void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// A private folder, which is also the per-user data and configuration folder of the
// module while the test runs.
class Scratch {
 public:
  // Every test declares its Scratch first: the variables are then set before the module does any
  // work in that test, and the folder is destroyed last, after the windows that use files in it.
  Scratch() {
    std::string templ = (fs::temp_directory_path() / "planoxa-container-XXXXXX").string();
    // mkdtemp replaces the X characters in the buffer it is given, so the template has to be a
    // writable string and not a temporary's c_str().
    path_ = mkdtemp(templ.data());
    setenv("XDG_DATA_HOME", (path_ + "/data").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (path_ + "/config").c_str(), 1);
  }
  ~Scratch() {
    std::error_code ec;
    // With the error_code overload a file that cannot be removed does not make the destructor
    // throw.
    fs::remove_all(path_, ec);
  }
  // Gives a string rather than a path, so the result goes straight into Show, PutDataFile and the
  // braced lists of strings below.
  std::string operator/(const std::string& name) const { return path_ + "/" + name; }
  const std::string& Path() const { return path_; }

 private:
  std::string path_;
};

// One module serves the whole process and stays open between tests. A control that one test leaves
// alive would therefore show up in another test's CanUnloadNow. The static is built once, but Open
// is tried again on each call for as long as the module is not open. EXPECT is used because ASSERT
// cannot return from a function with a result.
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
  // Events are handled before the first check, so even a condition that already holds sees one
  // round of them. `done` may be called again after the time is up, which catches a condition met
  // by a last slow round; it should therefore have no side effects.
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

// `attempts` keeps a control that has not tried to load yet from counting, whatever its result
// field holds, and `painted` asks that the drawing has also reached the screen. After a change of
// DataFile this can still be true for the former file, so a caller has to look at `attempts` as
// well.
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
  // `out` starts as a non-null value, so the check after this call proves that a refused Create
  // clears it.
  EXPECT_EQ(module.Create("{00000000-1111-2222-3333-444444444444}", plx::IID_IPlanoxaX, &out), plx::kClassNotAvailable);
  EXPECT_EQ(out, nullptr);
  // Here the class is known and only the interface is wrong, which has a result code of its own.
  EXPECT_EQ(module.Create(plx::CLSID_PlanoxaX, plx::IID_IPropertyBag, &out), plx::kNoInterface);
  // The two refused calls must leave no object behind; this is also the baseline for the kFalse
  // below, once the container holds a control.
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
  // The lookup ignores case: the lower-case name gives the id of DataFile.
  ASSERT_EQ(control->GetIdOfName("datafile", id), plx::kOk);
  EXPECT_EQ(id, plx::DISPID_DataFile);
  ASSERT_EQ(control->PutProperty(plx::DISPID_DataFile, plx::Variant(Example("angles.pnz"))), plx::kOk);
  plx::Variant v;
  // Written by the constant and read by the id that the name gave, so both ways have to lead to
  // the same property. The typed getter below must agree with them.
  ASSERT_EQ(control->GetProperty(id, v), plx::kOk);
  EXPECT_EQ(std::get<std::string>(v), Example("angles.pnz"));
  std::string typed;
  control->GetDataFile(typed);
  EXPECT_EQ(typed, Example("angles.pnz"));
  EXPECT_EQ(control->GetIdOfName("NoSuchMember", id), plx::kUnknownName);

  const std::vector<std::int32_t>& events = window.Events();
  // Only presence is checked, since how often painting and resizing happen is left to the window
  // system; the one order that counts is that OnCreate comes first.
  auto has = [&](std::int32_t e) { return std::find(events.begin(), events.end(), e) != events.end(); };
  EXPECT_TRUE(has(plx::EVENT_OnCreate));
  EXPECT_TRUE(has(plx::EVENT_OnPaint));
  EXPECT_TRUE(has(plx::EVENT_OnResize));
  // The window still holds its control here, so its end cannot have been announced yet.
  EXPECT_FALSE(has(plx::EVENT_OnDestroy));
  EXPECT_EQ(events.front(), plx::EVENT_OnCreate);
}

TEST(Container, DestroyFiresItsEventAndReleasesEverything) {
  Scratch scratch;
  host::ControlModule& module = Module();
  void* made = nullptr;
  ASSERT_EQ(module.Create(plx::CLSID_PlanoxaX, plx::IID_IPlanoxaX, &made), plx::kOk);
  auto* control = static_cast<plx::IPlanoxaX*>(made);
  // The sink lives on the stack, so its counting is a sham: AddRef and Release return fixed
  // numbers and nothing is ever deleted. It has to outlive the control, which still calls Invoke
  // while it is being released.
  struct Sink : plx::IPlanoxaXEvents {
    std::vector<std::int32_t> ids;
    plx::HResult QueryInterface(std::string_view, void**) override { return plx::kNoInterface; }
    std::uint32_t AddRef() override { return 2; }
    std::uint32_t Release() override { return 1; }
    void Invoke(std::int32_t id, std::int16_t*) override { ids.push_back(id); }
  } sink;
  ASSERT_EQ(control->Advise(&sink), plx::kOk);
  // A control takes one sink at a time; a second Advise while the first is connected is refused.
  EXPECT_NE(control->Advise(&sink), plx::kOk);
  control->PutDataFile(Example("sliders-and-terms.pnz"));
  static_cast<QWidget*>(control->Window())->show();
  ASSERT_TRUE(RunUntil([&] { return Shown(control); }));
  // This gives up the test's reference. The event has to arrive inside this call, because the list
  // is read right after it without running the event loop.
  control->Release();
  ASSERT_FALSE(sink.ids.empty());
  EXPECT_EQ(sink.ids.back(), plx::EVENT_OnDestroy);
  // Gives work that the destruction left in the event queue a turn before the module is asked
  // whether anything is still alive.
  QCoreApplication::processEvents();
  EXPECT_EQ(module.CanUnloadNow(), plx::kOk);
}

TEST(Container, RegistrationWritesTheModulePathUnderTheClassId) {
  Scratch scratch;
  host::ControlModule& module = Module();
  // The store lies under XDG_CONFIG_HOME, which Scratch has pointed at its own folder, so the
  // user's real registration is not touched.
  ASSERT_EQ(module.Register(), plx::kOk);
  const std::string store = ReadAll(scratch / "config/planoxa/registry.txt");
  // The literal's four backslashes are two in memory, so the file is expected to hold each
  // separator of the key doubled, as in CLSID\\{...}\\InprocServer32.
  EXPECT_NE(store.find("CLSID\\\\" + std::string(plx::CLSID_PlanoxaX) + "\\\\InprocServer32"), std::string::npos)
      << store;
  EXPECT_NE(store.find("libplanoxax.so"), std::string::npos) << store;
  ASSERT_EQ(module.Unregister(), plx::kOk);
  // Passes whether Unregister rewrites the store or removes it, because ReadAll gives an empty
  // string for a file that is gone.
  EXPECT_EQ(ReadAll(scratch / "config/planoxa/registry.txt").find(std::string(plx::CLSID_PlanoxaX)), std::string::npos);
}

TEST(Container, AConstructionLoadsFromAPathAFileUrlAndAnHttpUrl) {
  Scratch scratch;
  const std::string example = ReadAll(Example("points-and-lines.pnz"));
  // Without this a wrong source folder would have the test serve and write empty files and fail
  // much later with a misleading cause.
  ASSERT_FALSE(example.empty());
  fs::create_directories(scratch / "with blank");
  WriteAll(scratch / "with blank/figure.pnz", example);
  plat_test::LoopbackHttp server(example);
  ASSERT_GT(server.Port(), 0);
  const std::string cache = scratch / "data/planoxa/cache";
  // One file in three spellings: a plain path with a blank, a URL whose scheme is in capitals and
  // whose blank is written %20, and a download. The first two must reach the same file on disk.
  for (const std::string& dataFile : {scratch / "with blank/figure.pnz",
                                      "FILE://" + scratch.Path() + "/with%20blank/figure.pnz",
                                      server.Url("/figures/figure.pnz")}) {
    SCOPED_TRACE(dataFile);
    // A new window for each spelling, so that Shown cannot be answered by the drawing of the round
    // before.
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
  // Only the third spelling goes to the server, and it fetches the file exactly once.
  EXPECT_EQ(server.Requests(), 1);
}

TEST(Container, AMissingFileIsRetriedAndAFailedOneNamesItsCause) {
  Scratch scratch;
  host::Container window(Module(), false);
  window.show();
  ASSERT_TRUE(window.Show(scratch / "later.pnz"));
  plx::IPlanoxaX* control = window.Control();
  // Nobody sets DataFile again here: the control has to come back to the missing file by itself,
  // and three attempts show that it does not stop after one retry.
  ASSERT_TRUE(RunUntil([&] { return StateOf(control).attempts >= 3; }));
  // -1 stands for data that could not be had, in contrast to the -3 below for a file that is there
  // but cannot be used.
  EXPECT_EQ(StateOf(control).fetchResult, -1);
  EXPECT_EQ(StateOf(control).statusText, "Keine Daten gefunden!");
  // The file appears under the name the control is already waiting for, and the next attempt has
  // to pick it up without a further call.
  WriteAll(scratch / "later.pnz", ReadAll(Example("angles.pnz")));
  ASSERT_TRUE(RunUntil([&] { return Shown(control); }));

  // Well-formed XML that is no usable drawing: reading succeeds, so the failure has to come from
  // the content.
  WriteAll(scratch / "broken.pnz", "<?xml version=\"1.0\"?><pq:drawing xmlns:pq=\"x\"><header/></pq:drawing>");
  ASSERT_EQ(control->PutDataFile(scratch / "broken.pnz"), plx::kOk);
  ASSERT_TRUE(RunUntil([&] { return StateOf(control).fetchResult == -3; }));
  const plx::LoadState failed = StateOf(control);
  EXPECT_NE(failed.statusText.find("broken.pnz"), std::string::npos) << failed.statusText;
  // The message must not fall back to the "not found" text, since the file was found.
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
  // Taken only after both have painted, so that any later difference in the picture of a would
  // have to come from b.
  const QImage before = a.grab().toImage();
  // Another file in b leaves a as it is.
  b.Control()->PutDataFile(Example("angles.pnz"));
  // `attempts` counts on across files: 1 after the first, 2 after the second. Without this
  // condition Shown could still be true for b's former drawing and the wait would end too soon.
  ASSERT_TRUE(RunUntil([&] { return StateOf(b.Control()).attempts == 2 && Shown(b.Control()); }));
  EXPECT_EQ(StateOf(a.Control()).attempts, 1);
  // Compares every pixel, so a shared setting or slider value that leaked from one control into
  // the other would show.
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
  // The page names a folder of another machine. Only the last part, figure.pnz, counts, and it is
  // looked for next to the page, which gives site/figure.pnz in the scratch folder.
  WriteAll(scratch / "site/page.html",
           "<html><body><object classid=\"clsid:x\" width=400 height=300>\n"
           "<PARAM NAME=\"DataFile\" VALUE=\"C:\\Figuren\\figure.pnz\">\n</object></body></html>");
  host::Container window(Module(), false);
  window.show();
  ASSERT_TRUE(window.Show(scratch / "site/page.html"));
  std::string dataFile;
  // Read straight after Show, without waiting for the load: the address is already worked out when
  // Show returns.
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
  // No such file is needed, as the test follows the text of the property and not a load.
  control->PutDataFile("first.pnz");
  // The page is given its control before it is activated, so the value is there for the edit field
  // to show.
  ASSERT_EQ(page->SetObject(control), plx::kOk);
  ASSERT_EQ(page->Activate(nullptr), plx::kOk);
  auto* window = static_cast<QWidget*>(page->Window());
  ASSERT_NE(window, nullptr);
  // The page shows the control's DataFile; what is typed there reaches the control on Apply.
  QLineEdit* edit = window->findChild<QLineEdit*>();
  ASSERT_NE(edit, nullptr);
  EXPECT_EQ(edit->text().toStdString(), "first.pnz");
  // A name with a blank has to pass through unchanged. Typing alone is not enough; the value is
  // read back from the control after Apply.
  edit->setText(QStringLiteral("zweite Zeichnung.pnz"));
  ASSERT_EQ(page->Apply(), plx::kOk);
  std::string dataFile;
  control->GetDataFile(dataFile);
  EXPECT_EQ(dataFile, "zweite Zeichnung.pnz");
  // The page goes before the control it edits, and both references have to be given up before the
  // module can report that it may be unloaded.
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
  // Stands in for the desktop's opener, so that no program is started and each request can be
  // checked.
  window.OpenExternal = [&](const std::string& url) { opened.push_back(url); };
  window.show();
  ASSERT_TRUE(window.Show(scratch / "site/one.pnz"));
  ASSERT_TRUE(RunUntil([&] { return Shown(window.Control()); }));
  // Kept to show below that the calling control is not replaced while its own call is still
  // running.
  plx::IPlanoxaX* first = window.Control();

  const std::string next = "file://" + scratch.Path() + "/site/two.html";
  window.ControlSite()->Navigate(next);
  // Nothing has happened yet: the control is still the one that called.
  EXPECT_TRUE(window.Navigations().empty());
  EXPECT_EQ(window.Control(), first);
  // An entry in Navigations marks the moment the request has been carried out, so the control may
  // be asked for only after this; the pointer held in `first` must not be used any more.
  ASSERT_TRUE(RunUntil([&] { return !window.Navigations().empty(); }));
  ASSERT_NE(window.Control(), nullptr);
  std::string dataFile;
  window.Control()->GetDataFile(dataFile);
  // The parameter is relative and is resolved against the new page's folder, not taken over as
  // written.
  EXPECT_EQ(dataFile, "file://" + scratch.Path() + "/site/two.pnz");
  ASSERT_TRUE(RunUntil([&] { return Shown(window.Control()); }));
  // The page has no title element, so the last part of its URL is shown. The three bytes are an en
  // dash in UTF-8.
  EXPECT_EQ(window.windowTitle().toStdString(), "two.html \xE2\x80\x93 Planoxa");

  // Links to local programs or files that are no pages never reach the desktop's opener.
  for (const char* link : {"file:///usr/bin/env", "/bin/sh", "FILE:///tmp/x.desktop", "javascript:alert(1)"})
    window.ControlSite()->Navigate(link);
  // The link that may go out comes last, so that waiting for it gives the four before it their
  // turn. The whole list is then compared, and one of them getting through would make it longer.
  window.ControlSite()->Navigate("http://127.0.0.1:1/info.pdf");
  ASSERT_TRUE(RunUntil([&] { return !opened.empty(); }));
  EXPECT_EQ(opened, (std::vector<std::string>{"http://127.0.0.1:1/info.pdf"}));
}

}  // namespace

namespace {

// ---- Pages ----

TEST(Container, PagesAreReadForTheirControlElement) {
  // The cases fix how lenient the reader is: "300px" gives 300, "abc" gives no length, blanks in a
  // title shrink to one, and a value cut off by the end of the page is still taken. Where several
  // elements exist, the first with a DataFile wins and brings its own size along.
  const struct {
    const char* name;
    std::string html;
    std::map<std::string, std::string> params;
    int width, height;  // 0: none; below 0: that percentage
    const char* title;
  } cases[] = {
      {"both quotings, any case, unquoted",
       "<html><OBJECT classid='clsid:x' WIDTH=400 height=\"300px\">\n<PARAM NAME=DataFile VALUE=a.pnz>"
       "<param value='b c' name='Other'></object></html>",
       {{"DataFile", "a.pnz"}, {"Other", "b c"}}, 400, 300, ""},
      {"entities", "<object><param name=\"DataFile\" value=\"x&amp;y &#228;&#xE4;&lt;.pnz\"></object>",
       {{"DataFile", "x&y \xC3\xA4\xC3\xA4<.pnz"}}, 0, 0, ""},
      {"comments and scripts hold no markup",
       "<!-- <param name=\"DataFile\" value=\"comment.pnz\"> --><script>var s = '<param name=\"DataFile\" "
       "value=\"script.pnz\">';</script><object><param name=\"DataFile\" value=\"real.pnz\"/></object>",
       {{"DataFile", "real.pnz"}}, 0, 0, ""},
      {"the first element that names a file",
       "<object width=10 height=10><param name=\"Movie\" value=\"m\"></object>"
       "<object width=\"50%\" height=\"200\"><param name=\"DataFile\" value=\"second.pnz\"></object>"
       "<object><param name=\"DataFile\" value=\"third.pnz\"></object>",
       {{"DataFile", "second.pnz"}}, -50, 200, ""},
      {"no control element: the whole page",
       "<title>\n  Eine   Seite </title><param name=\"DataFile\" value=\"loose.pnz\">", {{"DataFile", "loose.pnz"}}, 0,
       0, "Eine Seite"},
      {"broken markup", "<object width=abc><param name=\"DataFile\" value=\"cut", {{"DataFile", "cut"}}, 0, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const host::Page page = host::ParsePage(c.html, "file:///site/page.html");
    EXPECT_EQ(page.url, "file:///site/page.html");
    EXPECT_EQ(page.params, c.params);
    EXPECT_EQ(page.title, c.title);
    // Decodes the table's shorthand: 400 wants the value 400 without percent, -50 wants 50 with
    // percent, and 0 wants no length at all. The ASSERT leaves only this lambda, so the other
    // length is still checked.
    auto expect = [](const std::optional<host::PageLength>& got, int want) {
      if (want == 0) {
        EXPECT_FALSE(got);
        return;
      }
      ASSERT_TRUE(got);
      EXPECT_EQ(got->value, std::abs(want));
      EXPECT_EQ(got->percent, want < 0);
    };
    expect(page.width, c.width);
    expect(page.height, c.height);
  }
  // Hostile pages take time in proportion to their length and no stack: a long value, a
  // long name, many open tags.
  const std::string longValue(200000, 'v');
  // The value must come back whole. Only its length is compared, and at() throws if the parameter
  // is missing altogether.
  EXPECT_EQ(host::ParsePage("<object><param name=\"DataFile\" value=\"" + longValue + "\"></object>", "u")
                .params.at("DataFile")
                .size(),
            longValue.size());
  // The page ends inside the name, so there is no value and no parameter may result.
  EXPECT_TRUE(host::ParsePage("<param name=\"" + std::string(100000, 'n'), "u").params.empty());
  EXPECT_TRUE(host::ParsePage(std::string(200000, '<'), "u").params.empty());
  // Ampersands that begin no entity are passed over, and the parameter after them is still found.
  EXPECT_TRUE(host::ParsePage(std::string(50000, '&') + "<param name=a value=b>", "u").params.count("a"));
}

TEST(Container, APageIsRecognisedByItsTypeOrItsFirstMarkup) {
  // A type that says HTML or XHTML settles the matter whatever the content is, and the XML type
  // settles it the other way even for a page's markup. With the other types used here, or none,
  // the first markup decides.
  EXPECT_TRUE(host::LooksLikePage("anything", "text/html"));
  EXPECT_TRUE(host::LooksLikePage("", "application/xhtml+xml"));
  EXPECT_FALSE(host::LooksLikePage("<html>", "application/xml"));
  // The first three bytes are the UTF-8 byte order mark; it and the white space after it are
  // skipped before the markup is looked at.
  EXPECT_TRUE(host::LooksLikePage("\xEF\xBB\xBF \r\n<!DOCTYPE html><html>", ""));
  EXPECT_TRUE(host::LooksLikePage("<HTML lang=de>", "text/plain"));
  EXPECT_TRUE(host::LooksLikePage("<object>", "application/octet-stream"));
  EXPECT_FALSE(host::LooksLikePage("<?xml version=\"1.0\"?><pq:drawing/>", ""));
  // The tag name has to end where "html" ends; a longer name that merely starts with it does not
  // count.
  EXPECT_FALSE(host::LooksLikePage("<htmlx>", ""));
  // The length is given because the text holds a zero byte: built from the pointer alone, the
  // string would end after its first character.
  EXPECT_FALSE(host::LooksLikePage(std::string("\x0A\x00VESTRA 3.1", 12), ""));
}

// Every page that gives the control nothing to load says why at once, naming the page; a
// long parameter that is not the DataFile does no harm.
TEST(Container, AHostilePageEndsInItsMessageAtOnce) {
  Scratch scratch;
  WriteAll(scratch / "figure.pnz", ReadAll(Example("points-and-lines.pnz")));
  // Opening a pipe for reading waits until somebody writes, and here nobody does, so the kind of
  // file has to be checked before it is read.
  ASSERT_TRUE(plat_test::MakeFifo(scratch / "pipe.html"));
  // The name ends like a page but leads to a device that never reaches an end, so the check has to
  // look at the link's target.
  ASSERT_EQ(symlink("/dev/zero", (scratch / "zero.html").c_str()), 0);
  WriteAll(scratch / "none.html", "<html><object><param name=\"Other\" value=\"x\"></object></html>");
  WriteAll(scratch / "long.html", "<object><param name=\"DataFile\" value=\"" + std::string(50000, 'a') + ".pnz\"></object>");
  // Long like the refused page above, but in a parameter other than DataFile, so the limit of 4096
  // must not apply to it.
  WriteAll(scratch / "fine.html", "<object><param name=\"Extra\" value=\"" + std::string(50000, 'b') +
                                      "\"><param name=\"DataFile\" value=\"figure.pnz\"></object>");
  const struct {
    const char* page;
    const char* says;  // empty: the page loads
  } cases[] = {
      {"pipe.html", "keine gew\xC3\xB6hnliche Datei"},
      {"zero.html", "keine gew\xC3\xB6hnliche Datei"},
      {"missing.html", "nicht gefunden"},
      {"none.html", "nennt keine Zeichnung"},
      {"long.html", "DataFile ist l\xC3\xA4nger als 4096 Zeichen"},
      {"fine.html", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.page);
    plat_test::FifoWatchdog watchdog(scratch / "pipe.html", 2000);
    host::Container window(Module(), false);
    window.show();
    // Show succeeds for the bad pages too and leaves a control in the window; what went wrong is
    // told by Failure and, with the same text, by the last message.
    ASSERT_TRUE(window.Show(scratch / c.page));
    EXPECT_FALSE(watchdog.Fired()) << "the page was read from a pipe that waits";
    ASSERT_NE(window.Control(), nullptr);
    if (!*c.says) {
      EXPECT_TRUE(window.Failure().empty()) << window.Failure();
      EXPECT_TRUE(RunUntil([&] { return Shown(window.Control()); }));
      continue;
    }
    EXPECT_NE(window.Failure().find(c.says), std::string::npos) << window.Failure();
    EXPECT_NE(window.Failure().find(c.page), std::string::npos) << window.Failure();
    ASSERT_FALSE(window.Messages().empty());
    EXPECT_EQ(window.Messages().back(), window.Failure());
  }
}

// A DataFile that names a pipe or a device ends its load at once with the cause, by path
// and by file: URL alike.
TEST(Container, ADataFileThatIsAPipeOrADeviceFailsAtOnce) {
  Scratch scratch;
  ASSERT_TRUE(plat_test::MakeFifo(scratch / "pipe.pnz"));
  ASSERT_EQ(symlink("/dev/zero", (scratch / "zero.pnz").c_str()), 0);
  // The last entry is wrapped in std::string because the list's type is deduced and all its
  // elements must have the same one.
  for (const std::string& dataFile : {scratch / "pipe.pnz", "file://" + scratch.Path() + "/pipe.pnz",
                                      scratch / "zero.pnz", std::string("/dev/urandom")}) {
    SCOPED_TRACE(dataFile);
    plat_test::FifoWatchdog watchdog(scratch / "pipe.pnz", 2000);
    host::Container window(Module(), false);
    window.show();
    ASSERT_TRUE(window.Show(dataFile));
    // Waits for the first attempt and not for Shown, as these loads are meant to fail.
    ASSERT_TRUE(RunUntil([&] { return StateOf(window.Control()).attempts > 0; }));
    EXPECT_FALSE(watchdog.Fired()) << "the load waited on the pipe";
    const plx::LoadState state = StateOf(window.Control());
    // Not -1 as for a missing file: the name exists, but what it leads to can never be loaded.
    EXPECT_EQ(state.fetchResult, -3);
    EXPECT_NE(state.statusText.find("keine gew\xC3\xB6hnliche Datei"), std::string::npos) << state.statusText;
    // The text repeats the DataFile as it was given, so the URL spelling must not turn into a
    // plain path.
    EXPECT_NE(state.statusText.find(dataFile), std::string::npos) << state.statusText;
  }
}

// ---- Downloads ----

// Two controls given one URL at the same time each load it: one's load does not take the
// other's file away.
TEST(Container, TwoControlsGivenOneHttpUrlBothShowIt) {
  Scratch scratch;
  plat_test::LoopbackHttp server(ReadAll(Example("points-and-lines.pnz")));
  host::Container a(Module(), false), b(Module(), false);
  a.show();
  b.show();
  ASSERT_TRUE(a.Show(server.Url("/figure.pnz")));
  ASSERT_TRUE(b.Show(server.Url("/figure.pnz")));
  ASSERT_TRUE(RunUntil([&] { return StateOf(a.Control()).attempts > 0 && StateOf(b.Control()).attempts > 0; }));
  EXPECT_TRUE(RunUntil([&] { return Shown(a.Control()) && Shown(b.Control()); }))
      << StateOf(a.Control()).statusText << " / " << StateOf(b.Control()).statusText;
  // Each control fetches for itself; one request would mean that they shared a download.
  EXPECT_EQ(server.Requests(), 2);
  const std::string cache = scratch / "data/planoxa/cache";
  EXPECT_TRUE(!fs::exists(cache) || fs::is_empty(cache));
}

// A page over http is read as a page, known by its type or by its markup; its control
// loads the DataFile from the page's folder on the server, and links to pages there are
// followed.
TEST(Container, APageOverHttpIsReadAsAPage) {
  Scratch scratch;
  // Any path without a route of its own is answered with 404, which the link to a missing page
  // below relies on.
  plat_test::LoopbackHttp server(plat_test::HttpResponse("not here", 404));
  server.Route("/site/", {"<html><object width=300 height=200><param name=\"DataFile\" value=\"figure.pnz\">"
                          "</object></html>", 200, "text/html; charset=utf-8"});
  // No type is given here, so the page has to be recognised by its markup after the leading line
  // break.
  server.Route("/site/plain", {"\n<!DOCTYPE html><object><param name=\"DataFile\" value=\"figure.pnz\"></object>"});
  server.Route("/site/two.html", {"<object><param name=\"DataFile\" value=\"two.pnz\"></object>", 200, "text/html"});
  server.Route("/site/figure.pnz", {ReadAll(Example("points-and-lines.pnz"))});
  server.Route("/site/two.pnz", {ReadAll(Example("angles.pnz"))});
  for (const char* path : {"/site/", "/site/plain"}) {
    SCOPED_TRACE(path);
    host::Container window(Module(), false);
    window.show();
    ASSERT_TRUE(window.Show(server.Url(path)));
    EXPECT_TRUE(window.Failure().empty()) << window.Failure();
    std::string dataFile;
    window.Control()->GetDataFile(dataFile);
    // The part after the last slash is dropped before the name is added, so both addresses lead to
    // the same /site/ folder.
    EXPECT_EQ(dataFile, server.Url("/site/figure.pnz"));
    ASSERT_TRUE(RunUntil([&] { return Shown(window.Control()); })) << StateOf(window.Control()).statusText;
  }
  host::Container window(Module(), false);
  window.show();
  ASSERT_TRUE(window.Show(server.Url("/site/")));
  ASSERT_TRUE(RunUntil([&] { return Shown(window.Control()); }));
  window.ControlSite()->Navigate(server.Url("/site/two.html"));
  ASSERT_TRUE(RunUntil([&] { return !window.Navigations().empty(); }));
  std::string dataFile;
  window.Control()->GetDataFile(dataFile);
  EXPECT_EQ(dataFile, server.Url("/site/two.pnz"));
  EXPECT_TRUE(RunUntil([&] { return Shown(window.Control()); }));
  EXPECT_EQ(window.windowTitle().toStdString(), "two.html \xE2\x80\x93 Planoxa");
  // A page that is not there is named with its cause; the page shown stays.
  window.ControlSite()->Navigate(server.Url("/site/gone.html"));
  // A navigation that fails is recorded as well, which makes the count usable as the signal that
  // it is over.
  ASSERT_TRUE(RunUntil([&] { return window.Navigations().size() == 2; }));
  EXPECT_NE(window.Messages().back().find(server.Url("/site/gone.html")), std::string::npos);
  EXPECT_NE(window.Messages().back().find("Status 404"), std::string::npos) << window.Messages().back();
  EXPECT_EQ(window.windowTitle().toStdString(), "two.html \xE2\x80\x93 Planoxa");
}

// What the control says about a URL names the URL, never the file it was fetched into.
TEST(Container, MessagesAboutAUrlNameTheUrl) {
  Scratch scratch;
  plat_test::LoopbackHttp server(plat_test::HttpResponse("not here", 404));
  // The download itself succeeds and only the content is bad, so this case ends in -3 while the
  // two that deliver nothing end in -1.
  server.Route("/broken.pnz", std::string("<?xml version=\"1.0\"?><pq:drawing xmlns:pq=\"x\"><header/></pq:drawing>"));
  const struct {
    std::string url;
    int fetchResult;
    const char* says;
  } cases[] = {
      {server.Url("/broken.pnz"), -3, "keine korrekten Planoxa-Daten"},
      {server.Url("/missing.pnz"), -1, "Status 404"},
      {"http://127.0.0.1:1/refused.pnz", -1, "nicht erreichbar"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.url);
    host::Container window(Module(), false);
    window.show();
    ASSERT_TRUE(window.Show(c.url));
    ASSERT_TRUE(RunUntil([&] { return StateOf(window.Control()).attempts > 0; }));
    const plx::LoadState state = StateOf(window.Control());
    EXPECT_EQ(state.fetchResult, c.fetchResult);
    EXPECT_NE(state.statusText.find("\"" + c.url + "\""), std::string::npos) << state.statusText;
    EXPECT_NE(state.statusText.find(c.says), std::string::npos) << state.statusText;
    // Downloads are kept in a folder of this name and none of the URLs contains the word, so
    // finding it would mean that the local copy's path got into the message.
    EXPECT_EQ(state.statusText.find("cache"), std::string::npos) << state.statusText;
  }
}

// ---- What the window shows ----

TEST(Container, TheTitleNamesWhatIsShownAndTheElementSizesTheControl) {
  Scratch scratch;
  WriteAll(scratch / "figure.pnz", ReadAll(Example("points-and-lines.pnz")));
  WriteAll(scratch / "fixed.html", "<object width=300 height=\"200\"><param name=DataFile value=figure.pnz></object>");
  WriteAll(scratch / "share.html", "<object width=\"50%\" height=\"25%\"><param name=DataFile value=figure.pnz></object>");
  host::Container window(Module(), false);
  window.resize(600, 400);
  window.show();
  // Asks for the control anew on each call, because Show may have put another one into the window.
  auto form = [&] { return static_cast<QWidget*>(window.Control()->Window())->geometry(); };
  ASSERT_TRUE(window.Show(scratch / "figure.pnz"));
  EXPECT_EQ(window.windowTitle().toStdString(), "figure.pnz \xE2\x80\x93 Planoxa");
  // A drawing shown without a page has no size of its own and fills the window.
  EXPECT_EQ(form(), QRect(0, 0, 600, 400));
  ASSERT_TRUE(window.Show(scratch / "fixed.html"));
  EXPECT_EQ(window.windowTitle().toStdString(), "fixed.html \xE2\x80\x93 Planoxa");
  EXPECT_EQ(form(), QRect(0, 0, 300, 200));
  ASSERT_TRUE(RunUntil([&] { return Shown(window.Control()); }));
  window.resize(700, 500);
  // Lets the resize reach the window's layout before the geometry is read.
  QCoreApplication::processEvents();
  EXPECT_EQ(form(), QRect(0, 0, 300, 200));
  ASSERT_TRUE(window.Show(scratch / "share.html"));
  // 50% of 700 is 350 and 25% of 500 is 125: the shares refer to the window's present size, not to
  // the size it started with.
  EXPECT_EQ(form(), QRect(0, 0, 350, 125));
  window.resize(800, 800);
  QCoreApplication::processEvents();
  // Percentages follow each resize, here 50% and 25% of 800, while the fixed size above stayed at
  // 300 by 200.
  EXPECT_EQ(form(), QRect(0, 0, 400, 200));
}

}  // namespace
