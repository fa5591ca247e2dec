// The viewer's debug switch: the control module prepares its log from the host's command
// line, in a data folder given to the viewer for the test.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/Files.h"
#include "support/TempDir.h"

namespace {

std::string Source(const std::string& rel) {
  const char* src = std::getenv("PLANOXA_SOURCE_DIR");
  return std::string(src ? src : ".") + "/" + rel;
}

// Runs the viewer with XDG_DATA_HOME set to `data` and the further variables `env`; its
// exit code.
int RunViewerWithData(const std::string& data, const std::string& env, const std::string& args,
                      const std::string& png) {
  const std::string cmd = "XDG_DATA_HOME='" + data + "' " + env + std::string(PLANOXA_VIEWER) + " " + args +
                          " --screenshot '" + png + "' > '" + png + ".out' 2>&1";
  const int status = std::system(cmd.c_str());
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

TEST(ViewerDebugLog, DashDebugInCapitalsWritesTheHeaderAndAClosingRule) {
  plat_test::TempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  const std::string example = Source("examples/points-and-lines.pnz");
  ASSERT_EQ(RunViewerWithData(dir / "data", "", "'" + example + "' -DEBUG", dir / "shot.png"), 0);
  const std::string log = dir / "data/Planoxa/debug.txt";
  const std::vector<std::string> lines = Lines(plat::ReadWholeFile(log).value_or(""));
  ASSERT_GE(lines.size(), 25u);
  EXPECT_EQ(lines.front(), "Filename:             \t" + log);
  auto has = [&](const std::string& line) {
    for (const std::string& l : lines)
      if (l == line) return true;
    return false;
  };
  EXPECT_TRUE(has("Cmdline Param(s) =  \t" + example + " | -DEBUG | --screenshot | " + dir / "shot.png"));
  EXPECT_TRUE(has("_ModuleName =       \tlibplanoxax.so"));
  // The header's last rule, and the closing rule the module wrote when it was unloaded.
  const std::string rule(79, '=');
  EXPECT_EQ(lines.back(), rule);
  int rules = 0;
  for (const std::string& l : lines) rules += l == rule;
  EXPECT_EQ(rules, 2);
}

// The marker file beside the module switches debug mode on without any switch; the module
// is loaded here through a link in a folder of the test's.
TEST(ViewerDebugLog, AMarkerFileBesideTheModuleSwitchesDebugModeOn) {
  plat_test::TempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  ASSERT_EQ(::mkdir((dir / "module").c_str(), 0755), 0);
  // The build puts the module in lib/ beside the viewer's folder.
  std::error_code ec;
  const auto built = std::filesystem::canonical(
      std::filesystem::path(PLANOXA_VIEWER).parent_path() / "../lib/libplanoxax.so", ec);
  ASSERT_FALSE(ec) << ec.message();
  ASSERT_EQ(::symlink(built.c_str(), (dir / "module/libplanoxax.so").c_str()), 0);
  std::ofstream(dir / "module/debug.debug") << "";
  const std::string example = Source("examples/points-and-lines.pnz");
  ASSERT_EQ(RunViewerWithData(dir / "data", "PLANOXAX_MODULE='" + dir / "module/libplanoxax.so' ",
                              "'" + example + "'", dir / "shot.png"),
            0);
  const std::vector<std::string> lines = Lines(plat::ReadWholeFile(dir / "data/Planoxa/debug.txt").value_or(""));
  ASSERT_GE(lines.size(), 25u);
  EXPECT_NE(std::find(lines.begin(), lines.end(), "_ModuleDir =        \t" + dir / "module"), lines.end());
}

TEST(ViewerDebugLog, DebugWithoutSlashOrDashIsNoSwitchAndTheOldLogGoes) {
  plat_test::TempDir dir;
  ASSERT_FALSE(dir.Path().empty());
  ASSERT_TRUE(plat::MakeDirectories(dir / "data/Planoxa"));
  const std::string log = dir / "data/Planoxa/debug.txt";
  std::ofstream(log) << "old log";
  // "debug" is taken for a file name, which does not load.
  RunViewerWithData(dir / "data", "", "debug", dir / "shot.png");
  EXPECT_FALSE(plat::FileExists(log));
  EXPECT_TRUE(plat::DirectoryExists(dir / "data/Planoxa"));
}

}  // namespace
