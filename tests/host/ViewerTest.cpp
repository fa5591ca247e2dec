// The viewer program itself: it shows a construction file and writes what it shows.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/Bitmap.h"
#include "platform/Files.h"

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

}  // namespace
