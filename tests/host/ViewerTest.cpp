// The viewer program itself: it shows a construction file and writes what it shows.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Files.h"
#include "support/Fifo.h"
#include "support/LoopbackHttp.h"
#include "support/TempDir.h"

namespace {

std::string RunViewer(const std::string& args) {
  const std::string out = std::string(std::getenv("PLANOXA_TEST_OUTPUT") ? std::getenv("PLANOXA_TEST_OUTPUT") : "/tmp");
  plat::MakeDirectories(out);
  const std::string cmd = std::string(PLANOXA_VIEWER) + " " + args + " > " + out + "/viewer.log 2>&1";
  return std::to_string(std::system(cmd.c_str()));
}

std::string Source(const std::string& rel) {
  const char* src = std::getenv("PLANOXA_SOURCE_DIR");
  return std::string(src ? src : ".") + "/" + rel;
}

std::string Output(const std::string& name) {
  const char* out = std::getenv("PLANOXA_TEST_OUTPUT");
  return std::string(out ? out : "/tmp") + "/" + name;
}

TEST(Viewer, ScreenshotShowsTheStoredView) {
  const std::string png = Output("viewer-sliders-and-terms.png");
  ASSERT_EQ(RunViewer(Source("examples/sliders-and-terms.pnz") + " --size 800x600 --screenshot " + png), "0");
  plat::Bitmap shot;
  ASSERT_TRUE(shot.LoadPng(png));
  ASSERT_EQ(shot.Width(), 800);
  ASSERT_EQ(shot.Height(), 600);
  // The window is -10..10 by -7.5..7.5 at 40 pixels per unit: P (1.5 | 0.5625) is a
  // black dot at (460, 277), Q (-4 | -2) a red square at (240, 380).
  EXPECT_EQ(shot.Pixel(460, 277), 0x000000u);
  EXPECT_EQ(shot.Pixel(240, 380), 0x0000FFu);
  // The line through them, half-way: pixel (350, 329) is on it (blue).
  int blue = 0;
  for (int y = 325; y <= 333; ++y) blue += shot.Pixel(350, y) == 0xFF0000u;
  EXPECT_GT(blue, 0);
  // Away from everything the background is white; the slider's box is at the top left.
  EXPECT_EQ(shot.Pixel(690, 510), 0xFFFFFFu);
  EXPECT_NE(shot.Pixel(20, 20), 0xFFFFFFu);
}

TEST(Viewer, AFileThatDoesNotLoadShowsItsMessage) {
  const std::string png = Output("viewer-missing.png");
  EXPECT_NE(RunViewer(Source("examples/no-such-file.pnz") + " --screenshot " + png), "0");
  auto log = plat::ReadWholeFile(Output("viewer.log"));
  ASSERT_TRUE(log);
  EXPECT_NE(log->find("konnte nicht gefunden werden!"), std::string::npos) << *log;
}

TEST(Viewer, SaveCopyWritesTheConstruction) {
  const std::string copy = Output("viewer-copy.pnz");
  ASSERT_EQ(RunViewer(Source("examples/sliders-and-terms-compressed.pnz") + " --save-copy " + copy), "0");
  auto text = plat::ReadWholeFile(copy);
  ASSERT_TRUE(text);
  EXPECT_EQ(text->compare(0, 5, "<?xml"), 0);
  EXPECT_NE(text->find("x_term=\"a\""), std::string::npos);
}

// Headless, the messages of a load are not boxes that wait for a click but lines
// "Title: text" on the standard error stream, titled by their kind.
TEST(Viewer, HeadlessRunsPrintTheLoadMessagesOnStandardError) {
  plat_test::TempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  auto example = plat::ReadWholeFile(Source("examples/points-and-lines.pnz"));
  ASSERT_TRUE(example);
  // The example with every `from` replaced.
  auto damaged = [&](const std::string& from, const std::string& to) {
    std::string text = *example;
    EXPECT_NE(text.find(from), std::string::npos) << from;
    for (std::size_t at = 0; (at = text.find(from, at)) != std::string::npos; at += to.size())
      text.replace(at, from.size(), to);
    return text;
  };
  const std::string unknown = "<FutureCurve id=\"20\" name=\"k1\"><parents>6;7</parents></FutureCurve>";
  struct Case {
    const char* name;
    std::string text;
    const char* option;
    int exitCode;
    const char* line;  // what stderr holds, line breaks as "\n"
  } cases[] = {
      {"unknown.pnz", damaged("</objlist>", unknown + "</objlist>"), "--save-copy", 0,
       "Hinweis: Diese Datei wurde offenbar mit einer neueren Version von Planoxa erstellt.\n"
       "Sie enth\xC3\xA4lt einige unbekannte Objekte."},
      {"dependent.pnz",
       damaged("</objlist>", unknown + "<Line id=\"21\" name=\"g9\"><parents>20;7</parents></Line></objlist>"),
       "--screenshot", 0, "Warnung: Diese Datei wurde offenbar mit einer neueren Version von Planoxa erstellt.\n"},
      {"no-origin.pnz", damaged("created", "made"), "--screenshot", 1,
       "Fehler: Die Datei \"{}/no-origin.pnz\"\nenth\xC3\xA4lt keine korrekten Planoxa-Daten (Herkunft unklar)!\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir / c.name;
    ASSERT_TRUE(plat::WriteFileAtomically(file, c.text));
    const std::string out = dir / (std::string(c.name) + (std::string(c.option) == "--save-copy" ? ".copy.pnz" : ".png"));
    const std::string log = dir / "stderr.txt";
    const std::string cmd =
        std::string(PLANOXA_VIEWER) + " " + file + " " + c.option + " " + out + " > /dev/null 2> " + log;
    const int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), c.exitCode);
    auto err = plat::ReadWholeFile(log);
    ASSERT_TRUE(err);
    std::string line = c.line;
    if (const std::size_t at = line.find("{}"); at != std::string::npos) line.replace(at, 2, dir.Path());
    EXPECT_NE(err->find(line), std::string::npos) << *err;
    EXPECT_EQ(err->find('\r'), std::string::npos);
  }
}

}  // namespace

namespace {

struct ViewerRun {
  int exitCode = -1;
  std::string err;
};

// The viewer with `env` before it (as for env(1)), its standard error kept.
ViewerRun RunWith(const std::string& env, const std::string& args) {
  plat_test::TempDir dir;
  const std::string log = dir / "stderr.txt";
  const std::string cmd = "env " + env + " " + std::string(PLANOXA_VIEWER) + " " + args + " > /dev/null 2> " + log;
  const int status = std::system(cmd.c_str());
  ViewerRun run;
  if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
  run.err = plat::ReadWholeFile(log).value_or("");
  return run;
}

// A batch run needs no display and no setting: it draws offscreen by itself.
TEST(Viewer, BatchRunsNeedNoDisplay) {
  plat_test::TempDir dir;
  const std::string noDisplay = "-u DISPLAY -u WAYLAND_DISPLAY -u QT_QPA_PLATFORM";
  const ViewerRun shot = RunWith(noDisplay, Source("examples/points-and-lines.pnz") + " --size 320x240 --screenshot " + (dir / "shot.png"));
  ASSERT_EQ(shot.exitCode, 0) << shot.err;
  plat::Bitmap picture;
  ASSERT_TRUE(picture.LoadPng(dir / "shot.png"));
  EXPECT_EQ(picture.Width(), 320);
  EXPECT_EQ(picture.Height(), 240);
  const ViewerRun copy = RunWith(noDisplay, Source("examples/points-and-lines.pnz") + " --save-copy " + (dir / "copy.pnz"));
  ASSERT_EQ(copy.exitCode, 0) << copy.err;
  EXPECT_EQ(plat::ReadWholeFile(dir / "copy.pnz").value_or("").compare(0, 5, "<?xml"), 0);
}

// A copy or a picture is never written over a pipe: the run fails with a message naming it.
TEST(Viewer, ACopyIsNotSavedOntoAPipe) {
  plat_test::TempDir dir;
  ASSERT_TRUE(plat_test::MakeFifo(dir / "pipe.pnz"));
  for (const char* option : {"--save-copy", "--screenshot"}) {
    SCOPED_TRACE(option);
    plat_test::FifoWatchdog watchdog(dir / "pipe.pnz", 5000);
    const ViewerRun run = RunWith("", Source("examples/points-and-lines.pnz") + " " + option + " " + (dir / "pipe.pnz"));
    EXPECT_EQ(run.exitCode, 1) << run.err;
    EXPECT_FALSE(watchdog.Fired()) << "the picture was written into the pipe";
    EXPECT_NE(run.err.find(dir / "pipe.pnz"), std::string::npos) << run.err;
    struct stat st {};
    ASSERT_EQ(::lstat((dir / "pipe.pnz").c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
  }
}

// Whatever keeps a batch run from its drawing is said at once: the page's faults, and what
// a server does, named by the URL (never by a file of the cache).
TEST(Viewer, ABatchRunSaysAtOnceWhyNothingIsShown) {
  plat_test::TempDir dir;
  plat::WriteFileAtomically(dir / "none.html", "<html><body>Keine Zeichnung</body></html>");
  plat::WriteFileAtomically(dir / "long.html",
                            "<object><param name=DataFile value=\"" + std::string(5000, 'x') + ".pnz\"></object>");
  plat_test::LoopbackHttp server(plat_test::HttpResponse("not here", 404));
  server.Route("/stalled.pnz", plat_test::HttpResponse::Stalled(""));
  server.Route("/broken.pnz", std::string("<?xml version=\"1.0\"?><pq:drawing xmlns:pq=\"x\"><header/></pq:drawing>"));
  const struct {
    std::string target;
    const char* says;
  } cases[] = {
      {dir / "none.html", "nennt keine Zeichnung"},
      {dir / "long.html", "DataFile ist l\xC3\xA4nger als 4096 Zeichen"},
      {server.Url("/missing.pnz"), "Status 404"},
      {server.Url("/broken.pnz"), "keine korrekten Planoxa-Daten"},
      {server.Url("/stalled.pnz"), "sendet nichts mehr"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.target);
    const auto start = std::chrono::steady_clock::now();
    const ViewerRun run = RunWith("", c.target + " --screenshot " + (dir / "out.png"));
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(15));
    EXPECT_EQ(run.exitCode, 1);
    EXPECT_NE(run.err.find(c.says), std::string::npos) << run.err;
    EXPECT_NE(run.err.find(plat::FileNameOf(c.target)), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("/cache/"), std::string::npos) << run.err;
  }
}

}  // namespace
