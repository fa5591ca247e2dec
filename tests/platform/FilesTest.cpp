/*
 * These tests check how paths are split, how user folders follow the environment, and how files
 * are read and replaced on a real file system. Most work inside a TempDir and list its entries
 * afterwards, because a failed write must leave neither a damaged target nor a temporary. Several
 * outcomes depend on the user, so permission checks are left out for root. One test changes the
 * file-size limit and a signal handler of the whole process and has to put both back before it
 * checks its results.
 */
#include "platform/Files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <utility>

#include "support/Fifo.h"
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
  // Only a dot in the last path component starts an extension: "/a.b/host" gets ".ENG" appended,
  // and the folder's dot is left alone. With several dots just the last part is replaced, and a
  // trailing dot counts as an empty extension. A file in the root keeps "/" as its folder, while a
  // bare name has none.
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
  // This ties the test to the name of its executable; renaming the build target means changing it
  // here too.
  EXPECT_EQ(FileNameOf(path), "test_platform");
}

TEST(Files, CommandLineLeavesOutTheProgram) {
  // Writable arrays, because argv has the type char**, to which string literals do not convert.
  char prog[] = "planoxa-view", a[] = "--screenshot", b[] = "out file.png";
  char* argv[] = {prog, a, b, nullptr};
  SetCommandLine(3, argv);
  // The arguments are joined with single blanks and without quotes, so the blank inside "out
  // file.png" can no longer be told from a separator.
  EXPECT_EQ(CommandLineArgs(), "--screenshot out file.png");
  // A second call replaces the stored text instead of adding to it.
  SetCommandLine(1, argv);
  EXPECT_EQ(CommandLineArgs(), "");
}

TEST(Files, UserFoldersFollowXdgThenHome) {
  {
    // The trailing slash of the data folder is expected to be cut, so that callers can append
    // "/name" without doubling it.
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
    // With neither variable there, the home folder has to come from the user database, which is
    // asked directly for the expected value.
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
  // The doubled and the trailing slash must not count as folders with empty names.
  const std::string deep = dir / "a/b//c/";
  EXPECT_TRUE(MakeDirectories(deep));
  EXPECT_TRUE(DirectoryExists(dir / "a/b/c"));
  EXPECT_TRUE(MakeDirectories(deep));  // already there
  ASSERT_TRUE(WriteFileAtomically(dir / "file", "x"));
  // A regular file in the middle of the path cannot become a folder, so the call fails and the
  // file stays.
  EXPECT_FALSE(MakeDirectories(dir / "file/sub"));
  EXPECT_FALSE(DirectoryExists(dir / "file"));
  EXPECT_TRUE(FileExists(dir / "file"));
  EXPECT_FALSE(FileExists(dir / "a"));
}

TEST(Files, WritabilityOfFilesAndOfFilesToBe) {
  TempDir dir;
  ASSERT_TRUE(WriteFileAtomically(dir / "f", "x"));
  EXPECT_TRUE(IsWritable(dir / "f"));
  // For a file that does not exist yet, the answer depends on its folder: it must exist and allow
  // new entries.
  EXPECT_TRUE(IsWritable(dir / "new"));
  EXPECT_FALSE(IsWritable(dir / "missing/new"));
  if (geteuid() != 0) {  // root may write anything
    chmod((dir / "f").c_str(), 0444);
    EXPECT_FALSE(IsWritable(dir / "f"));
  }
}

TEST(Files, ReadWholeFileKeepsBinaryData) {
  TempDir dir;
  // The length of 6 is needed because the text holds a zero byte, where a plain literal would end.
  // The CR LF pair and 0xFF show that nothing is translated on the way.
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
  // The new contents arrive in a new file, so the old mode must be carried over. 0640 differs from
  // the 0600 of mkstemp and from the 0644 that a umask of 022 gives, so a mode that was not copied
  // would show.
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
  // The link text is relative and counts from the folder of the link, not from the working
  // directory. Renaming over the link's own path would turn it into a regular file and leave
  // "real" with the old text.
  ASSERT_EQ(symlink("real", (dir / "link").c_str()), 0);
  ASSERT_TRUE(WriteFileAtomically(dir / "link", "new"));
  struct stat st {};
  // stat would follow the link and report the file behind it; lstat looks at the link itself.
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
  // The default action of SIGXFSZ ends the process. With the signal ignored, the write that passes
  // the limit fails with an error instead.
  const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = old;
  // Only the soft limit is lowered, since an ordinary process may raise that again up to the
  // unchanged hard limit. The 5000 bytes below pass 1000 partway through.
  small.rlim_cur = 1000;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  const bool written = WriteFileAtomically(path, std::string(5000, 'x'));
  // Limit and handler are restored before the first check, as a failing check ends up in test
  // output that may itself go to a file.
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
  // The missing folder fails for root as well, so that check comes before the skip.
  if (geteuid() == 0) GTEST_SKIP() << "root ignores folder permissions";
  ASSERT_TRUE(MakeDirectories(dir / "ro"));
  ASSERT_TRUE(WriteFileAtomically(dir / "ro/f", "old"));
  // The old file itself stays writable. The write fails because replacing it needs a new entry in
  // the folder.
  ASSERT_EQ(chmod((dir / "ro").c_str(), 0555), 0);
  EXPECT_FALSE(WriteFileAtomically(dir / "ro/f", "new"));
  // Write permission is given back because the entries of the folder could not be removed without
  // it.
  chmod((dir / "ro").c_str(), 0755);
  EXPECT_EQ(ReadWholeFile(dir / "ro/f"), "old");
  EXPECT_EQ(dir.Entries("ro"), std::vector<std::string>{"f"});
}

// Only regular files are read: a pipe is refused without waiting for a writer, devices
// without reading a byte, and the bound holds also for what the file system reports.
TEST(Files, ReadingTakesOnlyRegularFilesWithinTheBound) {
  TempDir dir;
  ASSERT_TRUE(plat_test::MakeFifo(dir / "pipe"));
  {
    // A blocking open() of a pipe for reading waits until somebody opens it for writing. If the
    // watchdog has fired, the read was stuck there.
    plat_test::FifoWatchdog watchdog(dir / "pipe", 2000);
    const FileReadResult pipe = ReadRegularFile(dir / "pipe", 1000);
    EXPECT_FALSE(watchdog.Fired()) << "the read waited in open()";
    EXPECT_FALSE(pipe.data);
    EXPECT_EQ(pipe.error, FileReadError::NotRegular);
    EXPECT_FALSE(ReadWholeFile(dir / "pipe"));
  }
  ASSERT_EQ(symlink("pipe", (dir / "to-pipe").c_str()), 0);
  ASSERT_EQ(symlink("/dev/zero", (dir / "to-zero").c_str()), 0);
  ASSERT_TRUE(WriteFileAtomically(dir / "ten", "0123456789"));
  // A sparse file as large as the bound allows and one byte larger: nothing is read.
  for (const auto& [name, size] : {std::pair{"at-bound", std::size_t{4096}}, std::pair{"over-bound", std::size_t{4097}}}) {
    const int fd = ::open((dir / name).c_str(), O_WRONLY | O_CREAT, 0600);
    ASSERT_GE(fd, 0);
    // Growing the file with ftruncate sets its size without writing data, so even the huge file
    // below takes hardly any disk space.
    ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(size)), 0);
    ::close(fd);
  }
  // The bound is inclusive: the ten bytes of "ten" are read within 10 and refused within 9. Links
  // are judged by what they lead to. A path that goes through a regular file, as in "ten/below",
  // counts as not found, just like a missing name.
  struct Case {
    std::string path;
    std::size_t bound;
    FileReadError error;
  } cases[] = {
      {dir / "to-pipe", 1000, FileReadError::NotRegular},
      {"/dev/zero", 1000, FileReadError::NotRegular},
      {"/dev/urandom", 1000, FileReadError::NotRegular},
      {"/dev/null", 1000, FileReadError::NotRegular},
      {dir / "to-zero", 1000, FileReadError::NotRegular},
      {dir.Path(), 1000, FileReadError::NotRegular},
      {dir / "missing", 1000, FileReadError::NotFound},
      {dir / "ten/below", 1000, FileReadError::NotFound},
      {dir / "ten", 9, FileReadError::TooLarge},
      {dir / "ten", 10, FileReadError::None},
      {dir / "at-bound", 4096, FileReadError::None},
      {dir / "over-bound", 4096, FileReadError::TooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " within " + std::to_string(c.bound));
    const FileReadResult read = ReadRegularFile(c.path, c.bound);
    EXPECT_EQ(read.error, c.error);
    EXPECT_EQ(read.data.has_value(), c.error == FileReadError::None);
  }
  EXPECT_EQ(ReadRegularFile(dir / "at-bound", 4096).data.value_or("").size(), 4096u);
  // Without a bound of its own, a sparse file beyond the largest one taken is not read.
  const int fd = ::open((dir / "huge").c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // The cast comes before the addition, so that the sum is formed in off_t.
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kMaxWholeFileSize) + 1), 0);
  ::close(fd);
  EXPECT_FALSE(ReadWholeFile(dir / "huge"));
  EXPECT_EQ(ReadRegularFile(dir / "huge", kMaxWholeFileSize).error, FileReadError::TooLarge);
}

// A write replaces only a regular file: a pipe or socket of that name (or behind a link)
// stays what it is, and no temporary is left.
TEST(Files, AtomicWriteLeavesPipesAndSocketsAlone) {
  TempDir dir;
  ASSERT_TRUE(plat_test::MakeFifo(dir / "pipe"));
  ASSERT_EQ(symlink("pipe", (dir / "to-pipe").c_str()), 0);
  const int sock = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  const std::string sockPath = dir / "sock";
  // Strictly less leaves room for the terminating zero, which the zeroed structure already holds.
  // Socket paths are limited to about a hundred bytes, so a long temporary folder would fail here.
  ASSERT_LT(sockPath.size(), sizeof addr.sun_path);
  std::copy(sockPath.begin(), sockPath.end(), addr.sun_path);
  ASSERT_EQ(::bind(sock, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  for (const char* name : {"pipe", "to-pipe", "sock"}) {
    SCOPED_TRACE(name);
    EXPECT_FALSE(IsReplaceableFile(dir / name));
    EXPECT_FALSE(WriteFileAtomically(dir / name, "data"));
  }
  ::close(sock);
  struct stat st {};
  ASSERT_EQ(::lstat((dir / "pipe").c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode));
  // Closing a socket does not remove the name that bind created, so the entry is still there to
  // look at.
  ASSERT_EQ(::lstat((dir / "sock").c_str(), &st), 0);
  EXPECT_TRUE(S_ISSOCK(st.st_mode));
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"pipe", "sock", "to-pipe"}));
  // A regular file, a file to be and a dangling link may be written.
  ASSERT_TRUE(WriteFileAtomically(dir / "file", "x"));
  // The target "later" does not exist, so a write through this link would create it; that counts
  // as a file to be.
  ASSERT_EQ(symlink("later", (dir / "dangling").c_str()), 0);
  for (const char* name : {"file", "new", "dangling"}) EXPECT_TRUE(IsReplaceableFile(dir / name)) << name;
  EXPECT_FALSE(IsReplaceableFile("/dev/null"));
  EXPECT_TRUE(IsRegularFile(dir / "file"));
  EXPECT_FALSE(IsRegularFile(dir / "pipe"));
}

}  // namespace
