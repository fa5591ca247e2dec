// The viewer as a container of the control: what it shows comes through the control, and
// a page on the command line gives the control its DataFile from the page's folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Files.h"
#include "support/TempDir.h"

namespace {

std::string Source(const std::string& rel) {
  const char* src = std::getenv("PLANOXA_SOURCE_DIR");
  return std::string(src ? src : ".") + "/" + rel;
}

int RunViewer(const std::string& args, const std::string& log) {
  return std::system((std::string(PLANOXA_VIEWER) + " " + args + " > " + log + " 2>&1").c_str());
}

TEST(ShellViewer, TheScreenshotShowsTheToolBarAndTheDrawingOfTheControl) {
  const std::string png = plat_test::TestOutputPath("viewer-points-and-lines.png");
  plat_test::TempDir dir;
  ASSERT_EQ(RunViewer(Source("examples/points-and-lines.pnz") + " --size 640x480 --screenshot " + png, dir / "log"), 0)
      << plat::ReadWholeFile(dir / "log").value_or("");
  plat::Bitmap shot;
  ASSERT_TRUE(shot.LoadPng(png));
  ASSERT_EQ(shot.Width(), 640);
  ASSERT_EQ(shot.Height(), 480);
  // The file names tools: the bar stands at the left, in the bar's colour, not white.
  EXPECT_NE(shot.Pixel(45, 300), 0xFFFFFFu);
  // Right of it, the drawing: white background with ink somewhere.
  int ink = 0, white = 0;
  for (int y = 0; y < 480; y += 3)
    for (int x = 60; x < 640; x += 3) (shot.Pixel(x, y) == 0xFFFFFFu ? white : ink)++;
  EXPECT_GT(ink, 30);
  EXPECT_GT(white, ink);
}

TEST(ShellViewer, APageOnTheCommandLineLoadsItsControlsDataFile) {
  plat_test::TempDir dir;
  auto example = plat::ReadWholeFile(Source("examples/sliders-and-terms.pnz"));
  ASSERT_TRUE(example);
  ASSERT_TRUE(plat::WriteFileAtomically(dir / "figure.pnz", *example));
  ASSERT_TRUE(plat::WriteFileAtomically(
      dir / "page.html", "<html><object id=\"x\"><param name=\"DataFile\" value=\"elsewhere/figure.pnz\"></object></html>"));
  const std::string copy = dir / "copy.pnz";
  ASSERT_EQ(RunViewer(dir / "page.html --save-copy " + copy, dir / "log"), 0) << plat::ReadWholeFile(dir / "log").value_or("");
  auto text = plat::ReadWholeFile(copy);
  ASSERT_TRUE(text);
  EXPECT_NE(text->find("x_term=\"a\""), std::string::npos);
}

}  // namespace
