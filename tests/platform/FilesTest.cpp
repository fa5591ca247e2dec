#include "platform/Files.h"

#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>

#include "support/TempDir.h"

namespace {

using namespace plat;
using plat_test::ScopedEnv;
using plat_test::TempDir;

TEST(Files, PathHelpers) {
  struct Case {
    const char* path;
    const char* dir;
    const char* name;
    const char* withEng;
  };
  const Case cases[] = {
      {"/a/b/c.txt", "/a/b", "c.txt", "/a/b/c.ENG"},
      {"/a/planoxa-view", "/a", "planoxa-view", "/a/planoxa-view.ENG"},
      {"/a.b/host", "/a.b", "host", "/a.b/host.ENG"},
      {"/a/x.tar.gz", "/a", "x.tar.gz", "/a/x.tar.ENG"},
      {"/c.txt", "/", "c.txt", "/c.ENG"},
      {"plain", "", "plain", "plain.ENG"},
      {"rel/f.", "rel", "f.", "rel/f.ENG"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(DirectoryOf(c.path), c.dir) << c.path;
    EXPECT_EQ(FileNameOf(c.path), c.name) << c.path;
    EXPECT_EQ(ChangeExtension(c.path, ".ENG"), c.withEng) << c.path;
  }
}

TEST(Files, HostExecutableIsThisProgram) {
  const std::string path = HostExecutablePath();
  ASSERT_FALSE(path.empty());
  EXPECT_EQ(path.front(), '/');
  EXPECT_TRUE(FileExists(path));
  EXPECT_EQ(FileNameOf(path), "test_platform");
}

TEST(Files, CommandLineLeavesOutTheProgram) {
  char prog[] = "planoxa-view", a[] = "--screenshot", b[] = "out file.png";
  char* argv[] = {prog, a, b, nullptr};
  SetCommandLine(3, argv);
  EXPECT_EQ(CommandLineArgs(), "--screenshot out file.png");
  SetCommandLine(1, argv);
  EXPECT_EQ(CommandLineArgs(), "");
}

TEST(Files, UserFoldersFollowXdgThenHome) {
  {
    ScopedEnv data("XDG_DATA_HOME", "/xdg/data/"), config("XDG_CONFIG_HOME", "/xdg/config"), home("HOME", "/h");
    EXPECT_EQ(AppDataFolder(), "/xdg/data");
    EXPECT_EQ(ConfigFolder(), "/xdg/config");
  }
  {
    // Empty or relative XDG values do not count.
    ScopedEnv data("XDG_DATA_HOME", ""), config("XDG_CONFIG_HOME", "relative"), home("HOME", "/h");
    EXPECT_EQ(AppDataFolder(), "/h/.local/share");
    EXPECT_EQ(ConfigFolder(), "/h/.config");
  }
  {
    ScopedEnv config("XDG_CONFIG_HOME", nullptr), home("HOME", nullptr);
    const passwd* pw = getpwuid(getuid());
    ASSERT_NE(pw, nullptr);
    EXPECT_EQ(ConfigFolder(), std::string(pw->pw_dir) + "/.config");
  }
  {
    ScopedEnv tmp("TMPDIR", "/var/tmp//");
    EXPECT_EQ(TempFolder(), "/var/tmp");
  }
  {
    ScopedEnv tmp("TMPDIR", nullptr);
    EXPECT_EQ(TempFolder(), "/tmp");
  }
}

TEST(Files, MakeDirectoriesCreatesParents) {
  TempDir dir;
  const std::string deep = dir / "a/b//c/";
  EXPECT_TRUE(MakeDirectories(deep));
  EXPECT_TRUE(DirectoryExists(dir / "a/b/c"));
  EXPECT_TRUE(MakeDirectories(deep));  // already there
  ASSERT_TRUE(WriteFileAtomically(dir / "file", "x"));
  EXPECT_FALSE(MakeDirectories(dir / "file/sub"));
  EXPECT_FALSE(DirectoryExists(dir / "file"));
  EXPECT_TRUE(FileExists(dir / "file"));
  EXPECT_FALSE(FileExists(dir / "a"));
}

TEST(Files, WritabilityOfFilesAndOfFilesToBe) {
  TempDir dir;
  ASSERT_TRUE(WriteFileAtomically(dir / "f", "x"));
  EXPECT_TRUE(IsWritable(dir / "f"));
  EXPECT_TRUE(IsWritable(dir / "new"));
  EXPECT_FALSE(IsWritable(dir / "missing/new"));
  if (geteuid() != 0) {  // root may write anything
    chmod((dir / "f").c_str(), 0444);
    EXPECT_FALSE(IsWritable(dir / "f"));
  }
}

TEST(Files, ReadWholeFileKeepsBinaryData) {
  TempDir dir;
  const std::string data("a\0b\r\n\xFF", 6);
  ASSERT_TRUE(WriteFileAtomically(dir / "bin", data));
  EXPECT_EQ(ReadWholeFile(dir / "bin"), data);
  EXPECT_FALSE(ReadWholeFile(dir / "missing"));
  EXPECT_FALSE(ReadWholeFile(dir.Path()));
}

TEST(Files, AtomicWriteReplacesAndKeepsPermissions) {
  TempDir dir;
  const std::string path = dir / "settings.txt";
  ASSERT_TRUE(WriteFileAtomically(path, "old"));
  ASSERT_EQ(chmod(path.c_str(), 0640), 0);
  ASSERT_TRUE(WriteFileAtomically(path, "new contents"));
  EXPECT_EQ(ReadWholeFile(path), "new contents");
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"settings.txt"});  // no temporary left
}

TEST(Files, AtomicWriteThroughLinkKeepsTheLink) {
  TempDir dir;
  ASSERT_TRUE(WriteFileAtomically(dir / "real", "old"));
  ASSERT_EQ(symlink("real", (dir / "link").c_str()), 0);
  ASSERT_TRUE(WriteFileAtomically(dir / "link", "new"));
  struct stat st {};
  ASSERT_EQ(lstat((dir / "link").c_str(), &st), 0);
  EXPECT_TRUE(S_ISLNK(st.st_mode));
  EXPECT_EQ(ReadWholeFile(dir / "real"), "new");
}

// A write that fails halfway (the file-size limit is hit) leaves the old file as it was.
TEST(Files, FailedAtomicWriteKeepsTheOldFile) {
  TempDir dir;
  const std::string path = dir / "doc.xml";
  ASSERT_TRUE(WriteFileAtomically(path, "old"));

  rlimit old{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = WriteFileAtomically(path, std::string(5000, 'x'));
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);

  EXPECT_FALSE(written);
  EXPECT_EQ(ReadWholeFile(path), "old");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"doc.xml"});
}

// The rename fails when the target is a folder: the folder stays, the temporary goes.
TEST(Files, FailedRenameLeavesNoTemporary) {
  TempDir dir;
  ASSERT_TRUE(MakeDirectories(dir / "target"));
  ASSERT_TRUE(WriteFileAtomically(dir / "target/inside", "kept"));
  EXPECT_FALSE(WriteFileAtomically(dir / "target", "data"));
  EXPECT_TRUE(DirectoryExists(dir / "target"));
  EXPECT_EQ(ReadWholeFile(dir / "target/inside"), "kept");
  EXPECT_EQ(dir.Entries(), std::vector<std::string>{"target"});
}

TEST(Files, AtomicWriteIntoUnwritableFolderFails) {
  TempDir dir;
  EXPECT_FALSE(WriteFileAtomically(dir / "missing/f", "x"));
  if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  ASSERT_TRUE(MakeDirectories(dir / "ro"));
  ASSERT_TRUE(WriteFileAtomically(dir / "ro/f", "old"));
  ASSERT_EQ(chmod((dir / "ro").c_str(), 0555), 0);
  EXPECT_FALSE(WriteFileAtomically(dir / "ro/f", "new"));
  chmod((dir / "ro").c_str(), 0755);
  EXPECT_EQ(ReadWholeFile(dir / "ro/f"), "old");
  EXPECT_EQ(dir.Entries("ro"), std::vector<std::string>{"f"});
}

}  // namespace
