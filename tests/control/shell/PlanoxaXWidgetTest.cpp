// The control form: the load road through its timer, reloads while a command holds
// objects, the animation's posted steps, destruction, navigation and the property bag.
#include <QApplication>
#include <QCoreApplication>
#include <QImage>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QRegion>
#include <QTest>
#include <QTimer>
#include <QToolBar>
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/Declar.h"
#include "base/Format.h"
#include "base/GlobVars.h"
#include "control/FileIO.h"
#include "control/PlanoxaX.h"
#include "control/PlanoxaXWidget.h"
#include "control/ToolBar.h"
#include "control/ToolBarWidget.h"
#include "model/RezPoint.h"
#include "objects/RezText.h"
#include "platform/Files.h"
#include "platform/Messages.h"
#include "platform/Timer.h"
#include "support/LoopbackHttp.h"
#include "support/TempDir.h"

namespace {

std::string Example(const std::string& name) {
  const char* src = std::getenv("PLANOXA_SOURCE_DIR");
  return std::string(src ? src : ".") + "/examples/" + name;
}

// An executer that notes the calls the control makes of it.
class TNotingExecuter : public TCmdExecuter {
 public:
  TNotingExecuter(plat::WindowHandle w, TExecuterToolBar* t, TExecuterPaintBox* p, TExecuterDialogs* d,
                  std::shared_ptr<std::vector<std::string>> log)
      : TCmdExecuter(std::move(w), t, p, d), log_(std::move(log)) {}
  void AnimationStep() override { log_->push_back("step"); }
  // The animation command is taken without moving anything.
  void StartAnimation() override {}
  void ExecuteCommand(int x, int y) override { log_->push_back("exec " + std::to_string(x) + "," + std::to_string(y)); }

 private:
  std::shared_ptr<std::vector<std::string>> log_;
};

template <class Face>
class TRefCounted : public Face {
 public:
  plx::HResult QueryInterface(std::string_view, void** out) override {
    *out = nullptr;
    return plx::kNoInterface;
  }
  std::uint32_t AddRef() override { return ++refs; }
  std::uint32_t Release() override { return --refs; }
  std::uint32_t refs = 1;
};

class TFakeSite : public TRefCounted<plx::IControlSite> {
 public:
  std::string page;
  std::vector<std::string> navigations;
  std::string PageUrl() override { return page; }
  void Navigate(const std::string& url) override { navigations.push_back(url); }
  void* ParentWindow() override { return nullptr; }
  bool IsDesignMode() override { return false; }
  bool UserPresent() override { return false; }
};

class TFakeBag : public TRefCounted<plx::IPropertyBag> {
 public:
  std::map<std::string, std::string> values;
  plx::HResult Read(const std::string& name, std::string& value) override {
    auto it = values.find(name);
    if (it == values.end()) return plx::kFalse;
    value = it->second;
    return plx::kOk;
  }
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    log_ = std::make_shared<std::vector<std::string>>();
    auto log = log_;
    control_ = new TPlanoxaX([log](plat::WindowHandle w, TExecuterToolBar* t, TExecuterPaintBox* p, TExecuterDialogs* d) {
      return std::make_unique<TNotingExecuter>(std::move(w), t, p, d, log);
    });
    control_->resize(500, 400);
    control_->show();
    QCoreApplication::processEvents();
  }
  void TearDown() override {
    if (control_) control_->Release();
    plat::ProcessPendingMessages();
    QCoreApplication::processEvents();
  }
  // Time passes: due ticks, the messages they post, the events of the widgets.
  void Wait(int ms) {
    for (int t = 0; t < ms; t += 50) {
      clock_.Advance(50);
      plat::ProcessPendingMessages();
      QCoreApplication::processEvents();
    }
  }
  plx::LoadState State() {
    plx::LoadState s;
    control_->GetLoadState(s);
    return s;
  }

  plat::ManualClock clock_;  // before the control: its timer follows this clock
  std::shared_ptr<std::vector<std::string>> log_;
  TPlanoxaX* control_ = nullptr;
};

TEST_F(ShellTest, TheExecutersCursorsAreOurOwnPicturesWithTheirHotSpots) {
  // As the executer sets them, through its paint box.
  TExecuterPaintBox& box = *control_;
  box.SetCursor(kCursorCross);
  const QCursor cross = control_->PaintBox()->cursor();
  EXPECT_EQ(cross.shape(), Qt::BitmapCursor);
  EXPECT_EQ(cross.hotSpot(), QPoint(15, 15));
  EXPECT_EQ(cross.pixmap().size(), QSize(32, 32));
  box.SetCursor(kCursorHand);
  EXPECT_EQ(control_->PaintBox()->cursor().hotSpot(), QPoint(16, 4));
  box.SetCursor(kCursorDefault);
  EXPECT_EQ(control_->PaintBox()->cursor().shape(), Qt::ArrowCursor);
}

// The about box and saved files name one version: the module's.
TEST_F(ShellTest, SavedFilesNameTheVersionTheAboutBoxShows) {
  EXPECT_EQ(control_->VersionText(), std::string(ControlFileVersion));
  EXPECT_EQ(control_->TitleText(), TitleOfVersion(control_->VersionText()));
  ASSERT_EQ(control_->PutDataFile(Example("segments.pnz")), plx::kOk);
  for (int t = 0; t < 3000 && !control_->Construction(); t += 50) Wait(50);
  ASSERT_NE(control_->Construction(), nullptr);
  // A construction without a version of its own gets this one as its creator's.
  control_->Construction()->ProgVersion.clear();
  control_->Construction()->Date.clear();
  plat_test::TempDir dir;
  ASSERT_EQ(control_->SaveCopy(dir / "copy.pnz", 2), plx::kOk);
  const std::string saved = plat::ReadWholeFile(dir / "copy.pnz").value_or("");
  const std::string version = "prog_version=\"" + control_->VersionText() + "\"";
  const std::size_t created = saved.find("<created "), edited = saved.find("<edited ");
  ASSERT_NE(created, std::string::npos);
  ASSERT_NE(edited, std::string::npos);
  EXPECT_EQ(saved.find(version, created), saved.find("prog_version=", created)) << saved.substr(0, 400);
  EXPECT_EQ(saved.find(version, edited), saved.find("prog_version=", edited)) << saved.substr(0, 400);
  EXPECT_EQ(saved.find("1.0.0.0"), std::string::npos);
}

TEST_F(ShellTest, WritingTheSameDataFileTwiceLoadsOnce) {
  EXPECT_EQ(control_->PutDataFile(Example("points-and-lines.pnz")), plx::kOk);
  EXPECT_EQ(control_->PutDataFile(Example("points-and-lines.pnz")), plx::kOk);
  // Nothing loads inside the call.
  EXPECT_EQ(control_->Construction(), nullptr);
  Wait(200);
  EXPECT_EQ(State().attempts, 0);
  Wait(100);
  ASSERT_NE(control_->Construction(), nullptr);
  Wait(1000);
  const plx::LoadState s = State();
  EXPECT_EQ(s.attempts, 1);
  EXPECT_EQ(s.fetchResult, 0);
  EXPECT_TRUE(s.painted);
  EXPECT_TRUE(control_->StatusText().empty());
}

// The example with a tool string of the first four buttons of the table, by their codes.
std::string WriteToolsFile(const plat_test::TempDir& dir) {
  auto text = plat::ReadWholeFile(Example("points-and-lines.pnz"));
  if (!text) return {};
  const std::size_t from = text->find("<commands>"), to = text->find("</commands>");
  if (from == std::string::npos || to == std::string::npos) return {};
  std::string codes;
  for (int i = 0; i < 4; ++i) {
    char code[3];
    std::snprintf(code, sizeof code, "%02X", static_cast<unsigned>(ToolButtonTable[static_cast<std::size_t>(i)].CommandId));
    codes += code;
  }
  text->replace(from + 10, to - from - 10, codes);
  return plat::WriteFileAtomically(dir / "tools.pnz", *text) ? dir / "tools.pnz" : std::string();
}

TEST_F(ShellTest, TheToolStringOfTheFileSetsUpTheBarBesideTheDrawing) {
  plat_test::TempDir dir;
  const std::string tools = WriteToolsFile(dir);
  ASSERT_FALSE(tools.empty());
  control_->PutDataFile(tools);
  Wait(400);
  ASSERT_NE(control_->Construction(), nullptr);
  QToolBar* bar = control_->ToolBar1()->Bar();
  EXPECT_TRUE(bar->isVisible());
  int buttons = 0;
  for (int i = 0; i < control_->ToolBar1()->ButtonCount(); ++i) buttons += control_->ToolBar1()->Button(i).Visible();
  EXPECT_EQ(buttons, 4);
  EXPECT_EQ(control_->PaintBox()->x(), 50);
  EXPECT_EQ(control_->PaintBox()->width(), control_->width() - 50);
  EXPECT_GT(bar->height(), 4 * 38);
  // The drawing is on the screen picture: something of it is not white.
  const QImage shot = control_->grab().toImage();
  shot.save(QString::fromStdString(plat_test::TestOutputPath("shell-tools.png")));
  int ink = 0;
  for (int y = 0; y < shot.height(); y += 2)
    for (int x = 60; x < shot.width(); x += 2) ink += (shot.pixel(x, y) & 0xFFFFFF) != 0xFFFFFF;
  EXPECT_GT(ink, 50);
  // Without a tool string the bar goes, and the drawing takes the whole width.
  control_->PutDataFile(Example("sliders-and-terms.pnz"));
  Wait(400);
  EXPECT_FALSE(bar->isVisible());
  EXPECT_EQ(control_->PaintBox()->x(), 0);
}

// With the big logo the tool bar ends at the logo's top; without it, the bar takes the
// whole height of the control, also after a resize, and shows the small icon at its foot,
// where a click with Ctrl brings the big logo back.
TEST_F(ShellTest, WithoutTheBigLogoTheToolBarTakesTheWholeHeight) {
  plat_test::TempDir dir;
  const std::string tools = WriteToolsFile(dir);
  ASSERT_FALSE(tools.empty());
  control_->PutDataFile(tools);
  Wait(400);
  ASSERT_NE(control_->Construction(), nullptr);
  QToolBar* bar = control_->ToolBar1()->Bar();
  auto* icon = bar->findChild<QLabel*>(QStringLiteral("ImgIcon"));
  ASSERT_NE(icon, nullptr);
  ASSERT_TRUE(bar->isVisible());
  ASSERT_TRUE(control_->BigLogoShown());
  // Under the bar, the big logo shows its picture.
  QLabel* logo = nullptr;
  for (QLabel* label : control_->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
    if (label->isVisible() && label->geometry() == QRect(0, control_->height() - 64, 50, 64)) logo = label;
  ASSERT_NE(logo, nullptr);
  EXPECT_FALSE(logo->pixmap().isNull());
  EXPECT_EQ(bar->y(), 0);
  EXPECT_EQ(bar->height(), control_->height() - 64);
  EXPECT_FALSE(icon->isVisible());
  control_->ShowBigLogo(false);
  QCoreApplication::processEvents();
  EXPECT_FALSE(control_->BigLogoShown());
  EXPECT_EQ(bar->height(), control_->height());
  control_->resize(520, 360);
  QCoreApplication::processEvents();
  EXPECT_EQ(bar->height(), 360);
  EXPECT_TRUE(icon->isVisible());
  EXPECT_EQ(icon->geometry(), QRect(5, 360 - 34, 32, 32));
  const QImage shown = control_->grab().toImage();
  shown.save(QString::fromStdString(plat_test::TestOutputPath("shell-tools-no-logo.png")));
  // The icon is drawn: its emblem's red ring stands out of the bar's grey.
  int red = 0;
  for (int y = 360 - 34; y < 360 - 2; ++y)
    for (int x = 5; x < 37; ++x) {
      const QColor c = shown.pixelColor(x, y);
      red += c.red() > 150 && c.green() < 100 && c.blue() < 100;
    }
  EXPECT_GT(red, 20);
  QTest::mouseClick(bar, Qt::LeftButton, Qt::ControlModifier, QPoint(20, 360 - 17));
  QCoreApplication::processEvents();
  EXPECT_TRUE(control_->BigLogoShown());
  EXPECT_EQ(bar->height(), 360 - 64);
  EXPECT_FALSE(icon->isVisible());
  control_->grab().save(QString::fromStdString(plat_test::TestOutputPath("shell-tools-logo.png")));
}

// A load runs the pending messages; a second load request among them is not a second
// load inside the first.
TEST_F(ShellTest, ALoadRequestDuringALoadIsDropped) {
  control_->PutDataFile(Example("points-and-lines.pnz"));
  control_->Executer()->Timer().Stop();
  plat::PostMessage(control_->ControlWindow(), MSG_LOAD_DATAFILE);
  plat::PostMessage(control_->ControlWindow(), MSG_LOAD_DATAFILE);
  plat::ProcessPendingMessages();
  EXPECT_EQ(State().attempts, 1);
  ASSERT_NE(control_->Construction(), nullptr);
  EXPECT_EQ(State().fetchResult, 0);
}

TEST_F(ShellTest, AMissingFileIsTriedAgainUntilItAppears) {
  plat_test::TempDir dir;
  const std::string later = dir / "later.pnz";
  control_->PutDataFile(later);
  Wait(300);
  EXPECT_EQ(State().fetchResult, kFetchNoFile);
  EXPECT_EQ(control_->StatusText(), std::string(FileMsgText[21]));
  Wait(500);
  EXPECT_GE(State().attempts, 3);
  EXPECT_NE(State().fetchText.find("konnte nicht gefunden werden!"), std::string::npos);
  auto bytes = plat::ReadWholeFile(Example("points-and-lines.pnz"));
  ASSERT_TRUE(bytes);
  ASSERT_TRUE(plat::WriteFileAtomically(later, *bytes));
  Wait(300);
  EXPECT_EQ(State().fetchResult, 0);
  ASSERT_NE(control_->Construction(), nullptr);
}

// An http(s) URL that fails is asked for again after a pause that doubles from 250 ms up
// to 30 s, not four times a second; its status names the URL and the cause and says so.
// Once the server has the file, the next attempt shows it.
TEST_F(ShellTest, AFailingUrlIsTriedAgainAfterAGrowingPause) {
  plat_test::TempDir cache;
  const plat_test::ScopedEnv data("XDG_DATA_HOME", cache.Path().c_str());
  plat_test::LoopbackHttp server(plat_test::HttpResponse("not here", 404));
  const std::string url = server.Url("/figures/figure.pnz");
  control_->PutDataFile(url);
  Wait(60000);
  // At 0.25, 0.5, 1, 2, 4, 8, 16 and 32 s.
  EXPECT_GE(server.RequestsFor("/figures/figure.pnz"), 7);
  EXPECT_LE(server.RequestsFor("/figures/figure.pnz"), 10);
  EXPECT_EQ(State().fetchResult, kFetchNoFile);
  EXPECT_TRUE(State().pending);
  const std::string status = control_->StatusText();
  EXPECT_EQ(status, FormatMsg(LoadResString(kResUrlFailed), {url, FormatMsg(LoadResString(kResUrlStatus), {404})}));
  EXPECT_NE(status.find("wachsenden Abst\xE4nden"), std::string::npos) << status;
  // Paints ask for no attempt in between.
  const int before = server.Requests();
  control_->PaintBox()->repaint();
  Wait(1000);
  EXPECT_EQ(server.Requests(), before);

  auto bytes = plat::ReadWholeFile(Example("points-and-lines.pnz"));
  ASSERT_TRUE(bytes);
  server.Route("/figures/figure.pnz", *bytes);
  Wait(30000);
  EXPECT_EQ(State().fetchResult, 0);
  ASSERT_NE(control_->Construction(), nullptr);
  EXPECT_FALSE(State().pending);
  EXPECT_EQ(server.RequestsFor("/figures/figure.pnz"), before + 1);
}

TEST_F(ShellTest, TheRetryPauseDoublesUpToThirtySeconds) {
  std::vector<int> pauses;
  for (int pause = 0, i = 0; i < 10; ++i) pauses.push_back(pause = NextUrlRetryPause(pause));
  EXPECT_EQ(pauses, (std::vector<int>{250, 500, 1000, 2000, 4000, 8000, 16000, 30000, 30000, 30000}));
}

// A new DataFile is tried at once, whatever pause the one before had reached.
TEST_F(ShellTest, ANewDataFileEndsThePauseOfAFailingUrl) {
  plat_test::TempDir cache;
  const plat_test::ScopedEnv data("XDG_DATA_HOME", cache.Path().c_str());
  plat_test::LoopbackHttp server(plat_test::HttpResponse("not here", 404));
  control_->PutDataFile(server.Url("/a.pnz"));
  Wait(20000);
  ASSERT_GE(server.Requests(), 5);
  control_->PutDataFile(Example("points-and-lines.pnz"));
  Wait(300);
  EXPECT_EQ(State().fetchResult, 0);
  ASSERT_NE(control_->Construction(), nullptr);
}

TEST_F(ShellTest, AFileThatDoesNotLoadShowsItsCauseAndIsNotTriedAgain) {
  plat_test::TempDir dir;
  const std::string bad = dir / "bad.pnz";
  ASSERT_TRUE(plat::WriteFileAtomically(bad, "<?xml version=\"1.0\"?><pq:drawing xmlns:pq=\"x\"></pq:drawing>"));
  control_->PutDataFile(bad);
  Wait(300);
  EXPECT_EQ(State().fetchResult, kFetchNotLoaded);
  EXPECT_EQ(control_->Construction(), nullptr);
  EXPECT_EQ(control_->StatusText(), LoadFailureStatusText(kLoadNoHeader, bad));
  EXPECT_EQ(control_->StatusText().find("gefunden"), std::string::npos);
  // Paints do not start the load again.
  control_->PaintBox()->repaint();
  control_->update();
  Wait(1500);
  EXPECT_EQ(State().attempts, 1);
  // A new DataFile is tried.
  control_->PutDataFile(Example("points-and-lines.pnz"));
  Wait(300);
  EXPECT_EQ(State().fetchResult, 0);
}

// The reader's own cause stands in the status line: an object id too large is not called
// a file of unknown format.
TEST_F(ShellTest, AFileWithAnIdTooLargeSaysSoInTheStatusLine) {
  auto text = plat::ReadWholeFile(Example("points-and-lines.pnz"));
  ASSERT_TRUE(text);
  const std::size_t end = text->rfind("</objlist>");
  ASSERT_NE(end, std::string::npos);
  text->insert(end, "<Point id=\"2147483647\" name=\"Z\"><position x=\"1\" y=\"1\"></position></Point>\n");
  plat_test::TempDir dir;
  const std::string file = dir / "large-id.pnz";
  ASSERT_TRUE(plat::WriteFileAtomically(file, *text));
  control_->PutDataFile(file);
  Wait(300);
  EXPECT_EQ(State().fetchResult, kFetchNotLoaded);
  EXPECT_EQ(control_->LoadResult(), kLoadFailed);
  EXPECT_EQ(control_->StatusText(), IdTooLargeMessage(file, INT32_MAX));
  // A file of unknown format still says that.
  const std::string unknown = dir / "unknown.pnz";
  ASSERT_TRUE(plat::WriteFileAtomically(unknown, "VESTRA 2.0 an old stream"));
  control_->PutDataFile(unknown);
  Wait(300);
  EXPECT_EQ(control_->LoadResult(), kLoadFailed);
  EXPECT_EQ(control_->StatusText(), FormatMsg(FileMsgText[16], {unknown}));
}

// The first paint after a failed load does not ask for the file again either.
TEST_F(ShellTest, TheFirstPaintAfterAFailedLoadDoesNotLoadAgain) {
  plat_test::TempDir dir;
  const std::string bad = dir / "bad.pnz";
  ASSERT_TRUE(plat::WriteFileAtomically(bad, "<?xml version=\"1.0\"?><pq:drawing xmlns:pq=\"x\"></pq:drawing>"));
  TPlanoxaX* hidden = new TPlanoxaX();
  hidden->resize(300, 200);
  hidden->PutDataFile(bad);
  Wait(300);
  plx::LoadState s;
  hidden->GetLoadState(s);
  ASSERT_EQ(s.attempts, 1);
  ASSERT_EQ(s.fetchResult, kFetchNotLoaded);
  hidden->show();
  QCoreApplication::processEvents();
  EXPECT_TRUE(hidden->LaidOut());
  Wait(1000);
  hidden->GetLoadState(s);
  EXPECT_EQ(s.attempts, 1);
  hidden->Release();
}

TEST_F(ShellTest, AReloadLeavesNoReferenceIntoTheOldConstruction) {
  control_->PutDataFile(Example("points-and-lines.pnz"));
  Wait(300);
  TRezObjListe* old = control_->Construction();
  ASSERT_NE(old, nullptr);
  ASSERT_GT(old->Count(), 5);
  TRezObj* someObject = (*old)[old->Count() - 1];
  TCmdExecuter& executer = *control_->Executer();
  const TCommandRow* withInputs = nullptr;
  for (const TCommandRow* row : CommandRows())
    if (row->InputCount() > 0 && !row->BuildInputs) {
      withInputs = row;
      break;
    }
  ASSERT_NE(withInputs, nullptr);
  executer.SetCommand(withInputs->Id);
  ASSERT_FALSE(executer.Inputs.empty());
  executer.Inputs[0].Object = someObject;
  executer.CurrentObject = someObject;
  executer.PendingChoice = someObject;
  executer.Candidates.push_back(someObject);
  control_->MenuObject = someObject;
  executer.Timer().StartBlink();

  control_->PutDataFile(Example("angles.pnz"));
  Wait(300);
  ASSERT_NE(control_->Construction(), nullptr);
  EXPECT_EQ(executer.Command(), TCommandId::None);
  EXPECT_EQ(executer.CurrentObject, nullptr);
  EXPECT_EQ(executer.PendingChoice, nullptr);
  EXPECT_TRUE(executer.Candidates.empty());
  for (const TInpObj& in : executer.Inputs) EXPECT_EQ(in.Object, nullptr);
  EXPECT_EQ(control_->MenuObject, nullptr);
  EXPECT_NE(executer.Timer().Mode(), TRezTimer::kModeBlink);
  // Input after the reload meets only the new construction.
  control_->PaintBoxMouse(0, 100, 100, {});
  control_->PaintBoxMouse(2, 100, 100, {});
  Wait(400);
}

TEST_F(ShellTest, AnAnimationStepWaitsForThePendingMessages) {
  const plat::WindowHandle window = control_->ControlWindow();
  plat::PostMessage(window, MSG_ANIM_STEP, 215);
  plat::PostMessage(window, MSG_EXEC_AT, 12, 34);
  plat::ProcessPendingMessages();
  EXPECT_EQ(*log_, (std::vector<std::string>{"exec 12,34"}));
  QCoreApplication::processEvents();
  EXPECT_EQ(*log_, (std::vector<std::string>{"exec 12,34", "step"}));
  // Any other direction ends the animation.
  control_->Executer()->SetCommand(TCommandId::AnimateForward);
  plat::PostMessage(window, MSG_ANIM_STEP, 7);
  plat::ProcessPendingMessages();
  QCoreApplication::processEvents();
  EXPECT_EQ(control_->Executer()->Command(), TCommandId::None);
  EXPECT_EQ(log_->size(), 2u);
}

TEST_F(ShellTest, DestroyingTheControlDuringAnAnimationLeavesNothingBehind) {
  control_->PutDataFile(Example("sliders-and-terms.pnz"));
  Wait(300);
  ASSERT_NE(control_->Construction(), nullptr);
  const plat::WindowHandle window = control_->ControlWindow();
  control_->Executer()->SetCommand(TCommandId::AnimateForward);
  plat::PostMessage(window, MSG_ANIM_STEP, 215);
  plat::ProcessPendingMessages();
  control_->Release();
  control_ = nullptr;
  // The step scheduled before and a message posted after find no control.
  plat::PostMessage(window, MSG_ANIM_STEP, 215);
  plat::ProcessPendingMessages();
  QCoreApplication::processEvents();
  EXPECT_FALSE(window.IsValid());
  EXPECT_TRUE(log_->empty());
}

TEST_F(ShellTest, LinksNavigateBesideTheHostingPage) {
  TFakeSite site;
  site.page = "file:///d/e/page.html";
  control_->SetClientSite(&site);
  control_->PutDataFile(Example("points-and-lines.pnz"));
  Wait(300);
  ASSERT_NE(control_->Construction(), nullptr);
  control_->Construction()->LinkForward = "next.pnz";
  control_->Construction()->LinkBack = "..\\back.pnz";
  plat::SendMessage(control_->ControlWindow(), MSG_NAVIGATE, kNavigateForward);
  plat::SendMessage(control_->ControlWindow(), MSG_NAVIGATE, kNavigateBack);
  // A link id without a current text box leads nowhere.
  plat::SendMessage(control_->ControlWindow(), MSG_NAVIGATE, 3);
  EXPECT_EQ(site.navigations, (std::vector<std::string>{"file:///d/e/next.html", "file:///d/back.html"}));
  // Without a page, nothing happens.
  site.page.clear();
  plat::SendMessage(control_->ControlWindow(), MSG_NAVIGATE, kNavigateForward);
  EXPECT_EQ(site.navigations.size(), 2u);
  control_->SetClientSite(nullptr);
  EXPECT_EQ(site.refs, 1u);
}

TEST_F(ShellTest, ThePropertyBagsDataFileComesFromThePageFolder) {
  TFakeSite site;
  TFakeBag bag;
  // No value: DataFile empty, the bag does not count as loaded.
  control_->PutDataFile("old.pnz");
  ASSERT_EQ(control_->Load(&bag), plx::kOk);
  std::string value;
  control_->GetDataFile(value);
  EXPECT_EQ(value, "");
  EXPECT_FALSE(control_->BagLoaded());
  // No page: the value is ignored.
  control_->SetClientSite(&site);
  bag.values["DataFile"] = "x\\y/figure.pnz";
  ASSERT_EQ(control_->Load(&bag), plx::kOk);
  control_->GetDataFile(value);
  EXPECT_EQ(value, "");
  EXPECT_TRUE(control_->BagLoaded());
  site.page = "file:///d/e/page.html";
  ASSERT_EQ(control_->Load(&bag), plx::kOk);
  control_->GetDataFile(value);
  EXPECT_EQ(value, "file:///d/e/figure.pnz");
  EXPECT_EQ(control_->PageURL(), "file:///d/e/page.html");
  control_->SetClientSite(nullptr);
}

TEST_F(ShellTest, MembersRefuseWhatTheyCannotTake) {
  struct Case {
    std::int32_t id;
    plx::Variant value;
    plx::HResult result;
  } cases[] = {
      {plx::DISPID_Active, true, plx::kReadOnly},
      {plx::DISPID_VisibleDockClientCount, std::int32_t{1}, plx::kReadOnly},
      {plx::DISPID_DataFile, std::int32_t{5}, plx::kTypeMismatch},
      {plx::DISPID_AxBorderStyle, std::int32_t{4}, plx::kInvalidArg},
      {plx::DISPID_PrintScale, std::int32_t{-1}, plx::kInvalidArg},
      {999, true, plx::kMemberNotFound},
      {plx::DISPID_AboutBox, true, plx::kMemberNotFound},
      {plx::DISPID_DataFile, std::string(5000, 'a'), plx::kInvalidArg},
      {plx::DISPID_HelpFile, std::string("help.chm"), plx::kOk},
      {plx::DISPID_Color, std::int32_t{0x00123456}, plx::kOk},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(control_->PutProperty(c.id, c.value), c.result);
    if (c.result != plx::kOk) {
      EXPECT_FALSE(control_->LastErrorText().empty());
    }
  }
  plx::Variant v;
  ASSERT_EQ(control_->GetProperty(plx::DISPID_Color, v), plx::kOk);
  EXPECT_EQ(std::get<std::int32_t>(v), 0x00123456);
  ASSERT_EQ(control_->GetProperty(plx::DISPID_HelpFile, v), plx::kOk);
  EXPECT_EQ(std::get<std::string>(v), "help.chm");
  EXPECT_EQ(control_->InvokeMethod(plx::DISPID_DataFile), plx::kMemberNotFound);
}

TEST_F(ShellTest, TheContainerSeesKeysAndMayReplaceThem) {
  control_->PutDataFile(Example("points-and-lines.pnz"));
  Wait(300);
  ASSERT_NE(control_->Construction(), nullptr);
  // The container turns "a" into "G" (zoom in), "g" into "k" (zoom out) and takes "k" away.
  struct TSink : TRefCounted<plx::IPlanoxaXEvents> {
    std::vector<std::pair<std::int32_t, int>> seen;
    void Invoke(std::int32_t id, std::int16_t* key) override {
      seen.emplace_back(id, key ? *key : -1);
      if (!key) return;
      if (*key == 'a') *key = 'G';
      else if (*key == 'g') *key = 'k';
      else if (*key == 'k') *key = 0;
    }
  } sink;
  ASSERT_EQ(control_->Advise(&sink), plx::kOk);
  // The create event reaches a sink connected after the control was made, once, first.
  ASSERT_FALSE(sink.seen.empty());
  EXPECT_EQ(sink.seen.front(), std::make_pair(std::int32_t{plx::EVENT_OnCreate}, -1));
  sink.seen.clear();
  const double scale = control_->Construction()->View().ScaleX();
  const auto press = [&](Qt::Key key, const char* text) {
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, QString::fromLatin1(text));
    QCoreApplication::sendEvent(control_, &event);
  };
  press(Qt::Key_A, "a");
  ASSERT_EQ(sink.seen.size(), 1u);
  EXPECT_EQ(sink.seen[0], std::make_pair(std::int32_t{plx::EVENT_OnKeyPress}, int{'a'}));
  EXPECT_DOUBLE_EQ(control_->Construction()->View().ScaleX(), scale * 1.5);
  press(Qt::Key_G, "g");
  EXPECT_DOUBLE_EQ(control_->Construction()->View().ScaleX(), scale * 1.5 * 0.66666);
  press(Qt::Key_K, "k");
  EXPECT_DOUBLE_EQ(control_->Construction()->View().ScaleX(), scale * 1.5 * 0.66666);
  // A key the container leaves alone does what it does.
  press(Qt::Key_G, "G");
  EXPECT_DOUBLE_EQ(control_->Construction()->View().ScaleX(), scale * 1.5 * 0.66666 * 1.5);
  EXPECT_EQ(sink.seen.size(), 4u);
  QCoreApplication::processEvents();
  control_->Unadvise();
  EXPECT_EQ(sink.refs, 1u);
}

// Only the left button's double click reaches the executer: it follows a text-box link
// once the clicks are over, also when the release after it comes before the posted
// navigation. The middle button does nothing; the right one's second press is a press
// (a menu, closed here).
TEST_F(ShellTest, OnlyALeftDoubleClickFollowsALink) {
  TFakeSite site;
  site.page = "file:///d/e/page.html";
  control_->SetClientSite(&site);
  control_->PutDataFile(Example("points-and-lines.pnz"));
  Wait(300);
  TRezObjListe* list = control_->Construction();
  ASSERT_NE(list, nullptr);
  // A box on empty space of the drawing.
  auto* box = static_cast<TGComment*>(list->AddObject(TGComment::Create(list, {300, 330}, 0)));
  box->SetText("<a href=\"weiter.pnz\">Weiter</a> und Text");
  box->SetVisible(true);
  list->RedrawAll();
  const QPoint onLink(box->ScreenX + 3, box->ScreenY + 5);
  ASSERT_EQ(box->LinkAt({onLink.x(), onLink.y()}), 1);
  ASSERT_EQ(control_->Executer()->FindObjectsAt(onLink.x(), onLink.y(), TInputType::Any), box);
  // Menus that open are closed again.
  int menus = 0;
  QTimer closer;
  closer.setInterval(5);
  QObject::connect(&closer, &QTimer::timeout, [&] {
    if (QWidget* popup = QApplication::activePopupWidget()) {
      ++menus;
      popup->close();
    }
  });
  closer.start();
  QWidget* paintBox = control_->PaintBox();
  const auto send = [&](QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(onLink), paintBox->mapToGlobal(QPointF(onLink)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(paintBox, &event);
  };
  const auto doubleClick = [&](Qt::MouseButton button) {
    send(QEvent::MouseMove, Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, button, button);
    send(QEvent::MouseButtonRelease, button, Qt::NoButton);
    send(QEvent::MouseButtonDblClick, button, button);
    send(QEvent::MouseButtonRelease, button, Qt::NoButton);
    Wait(100);
  };
  const auto doubleClicks = [&] { return std::count(log_->begin(), log_->end(), std::string("exec 0,0")); };
  doubleClick(Qt::MiddleButton);
  EXPECT_EQ(doubleClicks(), 0);
  EXPECT_TRUE(site.navigations.empty());
  doubleClick(Qt::RightButton);
  EXPECT_EQ(doubleClicks(), 0);
  EXPECT_TRUE(site.navigations.empty());
  EXPECT_EQ(menus, 2);
  doubleClick(Qt::LeftButton);
  EXPECT_EQ(doubleClicks(), 1);
  EXPECT_EQ(site.navigations, std::vector<std::string>{"file:///d/e/weiter.html"});
  EXPECT_EQ(menus, 2);
  control_->SetClientSite(nullptr);
}

// Records the rectangles of the paints of one widget.
class TPaintRects : public QObject {
 public:
  explicit TPaintRects(QWidget* widget) : widget_(widget) { widget->installEventFilter(this); }
  std::vector<QRect> rects;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (watched == widget_ && event->type() == QEvent::Paint) rects.push_back(static_cast<QPaintEvent*>(event)->rect());
    return false;
  }

 private:
  QWidget* widget_;
};

TEST_F(ShellTest, ADragStepPaintsEveryPixelThatChangedButNotTheWholeBox) {
  // A control with the executer of its own, which drags.
  TPlanoxaX* control = new TPlanoxaX();
  control->resize(800, 600);
  control->show();
  control->PutDataFile(Example("points-and-lines.pnz"));
  Wait(300);
  TRezObjListe* list = control->Construction();
  ASSERT_NE(list, nullptr);
  QWidget* paintBox = control->PaintBox();
  // The first free point that a press picks for a drag.
  QPoint start(-1, -1);
  const auto send = [&](QEvent::Type type, QPoint at, Qt::MouseButton button, Qt::MouseButtons held) {
    QMouseEvent event(type, QPointF(at), paintBox->mapToGlobal(QPointF(at)), button, held, Qt::NoModifier);
    QCoreApplication::sendEvent(paintBox, &event);
  };
  for (int i = 0; i < list->Count() && start.x() < 0; ++i) {
    auto* point = dynamic_cast<TGPoint*>(list->Get(i));
    if (!point || !point->IsPlain() || !point->IsVisible() || point->Parents.Count() != 0) continue;
    const plat::Point p = list->WorldToScreen(point->X, point->Y);
    if (p.x < 30 || p.y < 30 || p.x > paintBox->width() - 60 || p.y > paintBox->height() - 60) continue;
    send(QEvent::MouseMove, QPoint(p.x, p.y), Qt::NoButton, Qt::NoButton);
    send(QEvent::MouseButtonPress, QPoint(p.x, p.y), Qt::LeftButton, Qt::LeftButton);
    plat::ProcessPendingMessages();
    QCoreApplication::processEvents();
    if (control->Executer()->Mode() == TExecuterMode::Dragging) start = QPoint(p.x, p.y);
    else send(QEvent::MouseButtonRelease, QPoint(p.x, p.y), Qt::LeftButton, Qt::NoButton);
  }
  ASSERT_GE(start.x(), 0) << "no free point to drag";
  Wait(50);
  TPaintRects paints(paintBox);
  // Each step: the pixels that changed all lie in what was painted; a part of the box
  // painted for another reason makes the next step paint the whole box.
  for (int step = 0; step < 6; ++step) {
    const plat::Bitmap before = control->ScreenBitmap();
    if (step == 3) paintBox->repaint(QRect(0, 0, 10, 10));
    paints.rects.clear();
    send(QEvent::MouseMove, start + QPoint(4 * (step + 1), 3 * (step + 1)), Qt::NoButton, Qt::LeftButton);
    const plat::Bitmap& after = control->ScreenBitmap();
    ASSERT_EQ(after.Width(), before.Width());
    ASSERT_EQ(after.Height(), before.Height());
    QRegion painted;
    for (const QRect& r : paints.rects) painted += r;
    int changed = 0;
    for (int y = 0; y < after.Height(); ++y)
      for (int x = 0; x < after.Width(); ++x)
        if (after.Pixel(x, y) != before.Pixel(x, y)) {
          ++changed;
          ASSERT_TRUE(painted.contains(QPoint(x, y))) << "step " << step << ": pixel " << x << "," << y;
        }
    EXPECT_GT(changed, 0) << "step " << step;
    const QRect box = paintBox->rect();
    if (step == 3) EXPECT_TRUE(painted.boundingRect().contains(box)) << "step " << step;
    else EXPECT_LT(painted.boundingRect().width() * painted.boundingRect().height(), box.width() * box.height())
        << "step " << step;
  }
  send(QEvent::MouseButtonRelease, start, Qt::LeftButton, Qt::NoButton);
  control->Release();
}

}  // namespace
