// The debug log: where it goes, when it is written, the form of its lines and header, and
// that it never removes or writes a file that is not its own.
#include "base/DebugLog.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "base/GlobVars.h"
#include "platform/Files.h"
#include "support/TempDir.h"

namespace {

using plat_test::TempDir;

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

std::string ReadFile(const std::string& path) { return plat::ReadWholeFile(path).value_or("<missing>"); }

bool Exists(const std::string& path) {
  struct stat st {};
  return ::lstat(path.c_str(), &st) == 0;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// A host program, a module, an application-data folder and a temporary folder, all
// inside a private folder; the clock stands at 5 March 2024, 14:05:09.
class DebugLogTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_FALSE(dir_.Path().empty());
    for (const char* sub : {"data", "module", "host", "temp", "user"}) ASSERT_EQ(::mkdir((dir_ / sub).c_str(), 0755), 0);
    WriteFile(dir_ / "module/libplanoxax.so", "module");
    WriteFile(dir_ / "host/planoxa-view", "host");
    WriteFile(dir_ / "user/precious.txt", "keep me");
    setup_.modulePath = dir_ / "module/libplanoxax.so";
    setup_.hostPath = dir_ / "host/planoxa-view";
    setup_.appDataFolder = dir_ / "data";
    setup_.tempFolder = dir_ / "temp";
    SetDebugLogClock([] { return TLogClockTime{2024, 3, 5, 14, 5, 9}; });
  }
  void TearDown() override {
    ResetDebugLog();
    ::chmod((dir_ / "module").c_str(), 0755);
  }

  std::string LogPath() const { return dir_ / "data/Planoxa/debug.txt"; }
  void Init(std::vector<std::string> args) {
    setup_.hostArgs = std::move(args);
    InitDebugLog(setup_);
  }

  TempDir dir_;
  TDebugLogSetup setup_;
};

TEST_F(DebugLogTest, TheSwitchIsSlashOrDashDebugInAnyCaseOrTheMarkerFile) {
  struct Case {
    std::vector<std::string> args;
    bool logs;
  };
  const Case cases[] = {
      {{"-DEBUG"}, true},           {{"/debug"}, true},  {{"file.pnz", "-Debug"}, true},
      {{"debug"}, false},           {{"--debug"}, false}, {{"-debugx"}, false},
      {{"-debug.pnz"}, false},      {{}, false},
  };
  for (const Case& c : cases) {
    std::string joined;
    for (const std::string& a : c.args) joined += a + " ";
    Init(c.args);
    EXPECT_EQ(IsDebugMode(), c.logs) << joined;
    EXPECT_EQ(Exists(LogPath()), c.logs) << joined;
  }
  WriteFile(dir_ / "module/debug.debug", "");
  Init({});
  EXPECT_TRUE(IsDebugMode());
  EXPECT_TRUE(Exists(LogPath()));
}

TEST_F(DebugLogTest, DebugModeOffDeletesTheOldLogAndTouchesNothingElse) {
  ASSERT_TRUE(plat::MakeDirectories(dir_ / "data/Planoxa"));
  WriteFile(LogPath(), "old log");
  // Files of the user's of the same names outside the log's folder, and one named like
  // the probe that tests whether a folder is writable.
  const std::vector<std::string> others = {dir_ / "data/debug.txt", dir_ / "module/debug.txt",
                                           dir_ / "module/$_Temp_$.$$$", dir_ / "temp/debug.txt"};
  for (const std::string& path : others) WriteFile(path, "the user's");

  Init({"debug"});
  EXPECT_FALSE(IsDebugMode());
  EXPECT_EQ(DebugLogFolder(), dir_ / "data/Planoxa");
  EXPECT_FALSE(Exists(LogPath()));
  LogIfDebug("x = %d", 5);
  DebugLog("y");
  EXPECT_FALSE(Exists(LogPath()));
  for (const std::string& path : others) EXPECT_EQ(ReadFile(path), "the user's") << path;
  EXPECT_EQ(dir_.Entries("data"), (std::vector<std::string>{"Planoxa", "debug.txt"}));
  EXPECT_EQ(dir_.Entries("data/Planoxa"), std::vector<std::string>{});

  // WriteLogLine writes also without debug mode.
  WriteLogLine("z");
  EXPECT_EQ(ReadFile(LogPath()), "14:05:09   z\n");
}

TEST_F(DebugLogTest, LinesHaveTheirStampsAndRules) {
  Init({"-debug"});
  ASSERT_TRUE(Exists(LogPath()));
  ::unlink(LogPath().c_str());
  LogIfDebug("x = %d", 5);
  LogIfDebug("!Date:                 %s", "\tnow");
  LogIfDebug("-");
  LogIfDebug("=");
  LogIfDebug("");
  LogIfDebug("-x");
  LogIfDebug("%s and %d%%", std::string("Verd\xE4" "chtig"), -3);
  // A text read from a file stays an argument: its placeholders are not filled, its
  // line break does not start a line of its own.
  const std::string fromFile = "100%s %d\n14:05:10   forged";
  DebugLog("Datei nicht lesbar: %s", fromFile);
  const std::vector<std::string> expected = {
      "14:05:09   x = 5",
      "Date:                 \tnow",
      std::string(79, '-'),
      std::string(79, '='),
      "14:05:09   ",
      "x",
      "14:05:09   Verd\xC3\xA4" "chtig and -3%",
      "14:05:09   Datei nicht lesbar: 100%s %d 14:05:10   forged",
  };
  EXPECT_EQ(Lines(ReadFile(LogPath())), expected);
}

TEST_F(DebugLogTest, TheHeaderNamesTheMachineTheHostAndTheModule) {
  const std::string saved = ControlModulePath;
  for (const bool registered : {false, true}) {
    ControlModulePath = registered ? setup_.modulePath : "";
    Init({"file.pnz", "-debug"});
    const std::vector<std::string> lines = Lines(ReadFile(LogPath()));
    std::vector<std::string> starts = {
        "Filename:             \t" + LogPath(),
        "Date:                 \t05.03.2024 14:05:09",
        "Operating System:      \t",
        "SysLocale.DefaultLCID: \t",
        "SysLocale.PriLangID:   \t",
        "SysLocale.SubLangID:   \t",
        "DecimalSeparator:      \t",
        std::string(79, '-'),
        "EXE Path =          \t" + setup_.hostPath,
        "EXE Version =       \t1.0.0.0",
        "OCX Path =          \t" + ControlModulePath,
        "OCX Version =       \t1.0.0.0",
        "Cmdline Param(s) =  \tfile.pnz | -debug",
        "_RunDir =           \t" + dir_ / "host",
        "_ModuleName =       \tlibplanoxax.so",
        "_ModuleDir =        \t" + dir_ / "module",
        std::string(79, '-'),
        "_hhInstalled =      \tNO",
        "_hhVerStr =         \t",
        "_hhFriendlyVerStr = \t",
        std::string(79, '-'),
        "_ieInstalled =      \tNO",
        "_ieVerStr =         \t",
        "_ieFriendlyVerStr = \t",
        std::string(79, '='),
    };
    // Without a registered control there is no version of it.
    if (!registered) starts.erase(starts.begin() + 11);
    ASSERT_EQ(lines.size(), starts.size()) << ReadFile(LogPath());
    for (std::size_t i = 0; i < starts.size(); ++i)
      EXPECT_EQ(lines[i].substr(0, starts[i].size()), starts[i]) << "line " << i;
    // "Linux 6.1.0": the system's name and three numbers.
    EXPECT_TRUE(std::regex_match(lines[2].substr(starts[2].size()), std::regex("[^ ]+ [0-9]+\\.[0-9]+\\.[0-9]+")))
        << lines[2];
  }
  ControlModulePath = saved;
}

// What may sit at the log's name instead of a log of ours: none of it is followed, and
// no other file is changed, with debug mode on or off.
TEST_F(DebugLogTest, NothingPlantedAtTheLogsNameLeadsToAnotherFile) {
  const std::string precious = dir_ / "user/precious.txt";
  const std::string absent = dir_ / "user/absent.txt";
  enum Kind { LinkToFile, LinkToNothing, HardLink, Pipe, Folder };
  for (const Kind kind : {LinkToFile, LinkToNothing, HardLink, Pipe, Folder}) {
    for (const bool debug : {false, true}) {
      SCOPED_TRACE(testing::Message() << "kind " << kind << (debug ? ", debug" : ""));
      ASSERT_TRUE(plat::MakeDirectories(dir_ / "data/Planoxa"));
      std::error_code ec;
      std::filesystem::remove_all(LogPath(), ec);
      switch (kind) {
        case LinkToFile: ASSERT_EQ(::symlink(precious.c_str(), LogPath().c_str()), 0); break;
        case LinkToNothing: ASSERT_EQ(::symlink(absent.c_str(), LogPath().c_str()), 0); break;
        case HardLink: ASSERT_EQ(::link(precious.c_str(), LogPath().c_str()), 0); break;
        case Pipe: ASSERT_EQ(::mkfifo(LogPath().c_str(), 0600), 0); break;
        case Folder: ASSERT_EQ(::mkdir(LogPath().c_str(), 0700), 0); break;
      }
      Init({debug ? "-debug" : "debug"});
      LogIfDebug("x = %d", 5);
      EXPECT_EQ(ReadFile(precious), "keep me");
      EXPECT_FALSE(Exists(absent));
      if (kind == HardLink) {
        // A regular file: its name is removed (the other name keeps the data) and the log
        // starts afresh.
        EXPECT_EQ(Exists(LogPath()), debug);
        if (debug) {
          EXPECT_EQ(Lines(ReadFile(LogPath())).back(), "14:05:09   x = 5");
        }
      } else {
        EXPECT_TRUE(Exists(LogPath()));
      }
    }
  }
}

// Runs `body` in a child process, as an ordinary user when this test runs as root (whose
// permissions would not bind). Gives the user id the child ran as, -1 when it failed.
template <class Body>
int InChildProcess(const std::string& traversable, Body body) {
  const bool root = ::geteuid() == 0;
  const uid_t uid = root ? 65534 : ::geteuid();
  if (root) ::chmod(traversable.c_str(), 0755);
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    if (root && (::setgid(65534) != 0 || ::setuid(65534) != 0)) ::_exit(2);
    body();
    ::_exit(0);
  }
  int status = 0;
  if (::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return static_cast<int>(uid);
}

TEST_F(DebugLogTest, TheLogFallsBackToTheModuleFolderThenToTheTemporaryFolder) {
  // The application-data folder cannot hold a folder: it is a file.
  ::rmdir((dir_ / "data").c_str());
  WriteFile(dir_ / "data", "not a folder");
  WriteFile(dir_ / "module/$_Temp_$.$$$", "the user's");

  Init({"-debug"});
  EXPECT_EQ(DebugLogFolder(), dir_ / "module");
  EXPECT_TRUE(Exists(dir_ / "module/debug.txt"));
  // The writability probe left the file of its name alone and took its own away.
  EXPECT_EQ(ReadFile(dir_ / "module/$_Temp_$.$$$"), "the user's");
  EXPECT_EQ(dir_.Entries("module"), (std::vector<std::string>{"$_Temp_$.$$$", "debug.txt", "libplanoxax.so"}));

  // The module folder read-only too: a folder of the user's own in the temporary folder,
  // which other programs and users share.
  ::unlink((dir_ / "module/debug.txt").c_str());
  ::chmod((dir_ / "module").c_str(), 0555);
  ::chmod((dir_ / "temp").c_str(), 0777);
  WriteFile(dir_ / "temp/debug.txt", "another program's");
  const int uid = InChildProcess(dir_.Path(), [&] {
    Init({"-debug"});
    LogIfDebug("x = %d", 5);
  });
  ASSERT_GE(uid, 0);
  const std::string folder = dir_ / ("temp/Planoxa-" + std::to_string(uid));
  EXPECT_EQ(Lines(ReadFile(folder + "/debug.txt")).back(), "14:05:09   x = 5");
  EXPECT_EQ(dir_.Entries("module"), (std::vector<std::string>{"$_Temp_$.$$$", "libplanoxax.so"}));
  EXPECT_EQ(ReadFile(dir_ / "temp/debug.txt"), "another program's");
  struct stat st {};
  ASSERT_EQ(::lstat(folder.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  // A folder of that name that is not the user's own (here: a link) takes no log.
  std::error_code ec;
  std::filesystem::remove_all(folder, ec);
  ::chmod((dir_ / "user").c_str(), 0777);
  ASSERT_EQ(::symlink((dir_ / "user").c_str(), folder.c_str()), 0);
  ASSERT_GE(InChildProcess(dir_.Path(), [&] {
              Init({"-debug"});
              LogIfDebug("x = %d", 5);
              if (!DebugLogFolder().empty()) ::_exit(3);
            }),
            0);
  EXPECT_EQ(dir_.Entries("user"), std::vector<std::string>{"precious.txt"});
}

TEST_F(DebugLogTest, AnAppDataFolderThatTakesNoFileIsPassedOver) {
  ASSERT_TRUE(plat::MakeDirectories(dir_ / "data/Planoxa"));
  ::chmod((dir_ / "data/Planoxa").c_str(), 0555);
  ::chmod((dir_ / "module").c_str(), 0777);
  ASSERT_GE(InChildProcess(dir_.Path(), [&] { Init({"-debug"}); }), 0);
  ::chmod((dir_ / "data/Planoxa").c_str(), 0755);
  EXPECT_TRUE(plat::FileExists(dir_ / "module/debug.txt"));
  EXPECT_EQ(dir_.Entries("data/Planoxa"), std::vector<std::string>{});
}

TEST(DebugLogTime, TextsArePaddedToTwoDigits) {
  EXPECT_EQ(LogTimeText({2024, 3, 5, 4, 5, 9}), "04:05:09");
  EXPECT_EQ(LogDateTimeText({2024, 3, 5, 14, 0, 0}), "05.03.2024 14:00:00");
}

}  // namespace
