// Downloads: file: URLs name the local file, http(s) goes to the cache folder, and every
// bad URL or server fault ends in a failure with a reason, never a crash or a hang.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <set>
#include <thread>

#include "platform/Files.h"
#include "platform/UrlDownload.h"
#include "support/LoopbackHttp.h"
#include "support/TempDir.h"

namespace {

TEST(UrlDownload, SchemesAreFoundAtTheStartInAnyCase) {
  struct Case {
    const char* url;
    const char* scheme;
    bool download;
  } cases[] = {
      {"http://a/b.pnz", "http", true},   {"HTTP://a/b.pnz", "http", true}, {"https://a/b", "https", true},
      {"File:///a", "file", true},        {"C:\\a\\b.pnz", "", false},      {"/tmp/http:x.pnz", "", false},
      {"figure.pnz", "", false},          {"ftp://a/b", "ftp", false},      {"", "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    EXPECT_EQ(plat::UrlScheme(c.url), c.scheme);
    EXPECT_EQ(plat::IsDownloadUrl(c.url), c.download);
  }
}

TEST(UrlDownload, FileUrlsDecodeToLocalPaths) {
  struct Case {
    const char* url;
    const char* path;  // null: refused
  } cases[] = {
      {"file:///tmp/a%20b.pnz", "/tmp/a b.pnz"},
      {"file://localhost/tmp/x.pnz", "/tmp/x.pnz"},
      {"file:/tmp/x.pnz", "/tmp/x.pnz"},
      {"FILE:///tmp/%C3%A4.pnz?x=1", "/tmp/\xC3\xA4.pnz"},
      {"file://otherhost/tmp/x.pnz", nullptr},
      {"file:///tmp/bad%2", nullptr},
      {"file:///tmp/bad%zz", nullptr},
      {"file:///tmp/nul%00.pnz", nullptr},
      {"file:relative.pnz", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url);
    auto path = plat::FileUrlPath(c.url);
    if (c.path) {
      ASSERT_TRUE(path);
      EXPECT_EQ(*path, c.path);
    } else {
      EXPECT_FALSE(path);
    }
  }
}

TEST(UrlDownload, AFileUrlGivesTheFileItselfWithoutACopy) {
  plat_test::TempDir dir;
  const std::string file = dir / "a b.pnz";
  ASSERT_TRUE(plat::WriteFileAtomically(file, "<?xml?>"));
  plat::UrlDownloadOptions options;
  options.cacheFolder = dir / "cache";
  auto result = plat::DownloadUrl("file://" + dir.Path() + "/a%20b.pnz", options);
  ASSERT_TRUE(result.path) << result.error;
  EXPECT_EQ(*result.path, file);
  EXPECT_FALSE(result.isRemote);
  EXPECT_FALSE(plat::DirectoryExists(options.cacheFolder));
  // A missing file is a failure.
  EXPECT_FALSE(plat::DownloadUrl("file://" + dir.Path() + "/gone.pnz", options).path);
}

TEST(UrlDownload, MalformedAndHostileUrlsFailCleanly) {
  plat_test::TempDir dir;
  plat::UrlDownloadOptions options;
  options.cacheFolder = dir / "cache";
  options.connectTimeoutMs = 500;
  options.totalTimeoutMs = 1000;
  const std::string longUrl = "http://127.0.0.1/" + std::string(5000, 'a');
  const std::string longFile = "file:///" + std::string(2000, 'b');
  for (const std::string& url : {std::string("http://"), std::string("http://[::1"), std::string("http:// /x"),
                                 std::string("gopher://x/y"), std::string("nothing"), longUrl, longFile,
                                 std::string("http://127.0.0.1/a\r\nHost: evil"), std::string("http://127.0.0.1/a\0b", 20),
                                 std::string("http://127.0.0.1:1/refused.pnz")}) {
    SCOPED_TRACE(url.substr(0, 60));
    auto result = plat::DownloadUrl(url, options);
    EXPECT_FALSE(result.path);
    EXPECT_FALSE(result.error.empty());
  }
}

TEST(UrlDownload, HttpBodyLandsInTheCacheFolder) {
  plat_test::LoopbackHttp server("<?xml version=\"1.0\"?><x/>");
  ASSERT_GT(server.Port(), 0);
  plat_test::TempDir dir;
  plat::UrlDownloadOptions options;
  options.cacheFolder = dir / "cache";
  auto result = plat::DownloadUrl(server.Url("/figures/fig%201.pnz"), options);
  ASSERT_TRUE(result.path) << result.error;
  EXPECT_TRUE(result.isRemote);
  EXPECT_EQ(plat::DirectoryOf(*result.path), options.cacheFolder);
  EXPECT_EQ(plat::ReadWholeFile(*result.path).value_or(""), "<?xml version=\"1.0\"?><x/>");
  // Only the finished file stays in the cache.
  EXPECT_EQ(dir.Entries("cache").size(), 1u);
}

TEST(UrlDownload, ServerErrorsAndOversizedBodiesFail) {
  plat_test::TempDir dir;
  plat::UrlDownloadOptions options;
  options.cacheFolder = dir / "cache";
  {
    plat_test::LoopbackHttp missing("not here", 404);
    EXPECT_FALSE(plat::DownloadUrl(missing.Url("/x.pnz"), options).path);
  }
  {
    plat_test::LoopbackHttp big(std::string(5000, 'x'));
    options.maxBytes = 1000;
    EXPECT_FALSE(plat::DownloadUrl(big.Url("/big.pnz"), options).path);
  }
  EXPECT_TRUE(dir.Entries("cache").empty());
}

TEST(UrlDownload, AServerThatNeverAnswersTimesOut) {
  plat_test::LoopbackHttp server("", 200, true);
  plat_test::TempDir dir;
  plat::UrlDownloadOptions options;
  options.cacheFolder = dir / "cache";
  options.totalTimeoutMs = 300;
  const auto start = std::chrono::steady_clock::now();
  auto result = plat::DownloadUrl(server.Url("/slow.pnz"), options);
  const auto took = std::chrono::steady_clock::now() - start;
  EXPECT_FALSE(result.path);
  // The limit ends the wait (far below the server's silence, which lasts the whole test).
  EXPECT_LT(took, std::chrono::seconds(5));
  EXPECT_EQ(server.Requests(), 1);
}

// Each request has a file of its own: two loads of one URL never share (or delete) a file.
TEST(UrlDownload, EveryRequestGetsAFileOfItsOwn) {
  plat_test::LoopbackHttp server("<?xml version=\"1.0\"?><x/>");
  plat_test::TempDir dir;
  plat::UrlDownloadOptions options;
  options.cacheFolder = dir / "cache";
  std::set<std::string> paths;
  for (int i = 0; i < 3; ++i) {
    auto result = plat::DownloadUrl(server.Url("/figure.pnz"), options);
    ASSERT_TRUE(result.path) << result.error;
    EXPECT_EQ(plat::DirectoryOf(*result.path), options.cacheFolder);
    EXPECT_NE(plat::FileNameOf(*result.path).find("figure.pnz"), std::string::npos);
    paths.insert(*result.path);
  }
  EXPECT_EQ(paths.size(), 3u);
  for (const std::string& path : paths) EXPECT_EQ(plat::ReadWholeFile(path).value_or(""), "<?xml version=\"1.0\"?><x/>");
  EXPECT_EQ(dir.Entries("cache").size(), 3u);
}

// The kind of each failure, for a message in the user's words; and what a success reports
// of the server's answer.
TEST(UrlDownload, FailuresNameTheirKind) {
  plat_test::TempDir dir;
  plat::UrlDownloadOptions options;
  options.cacheFolder = dir / "cache";
  options.maxBytes = 1000;
  plat_test::LoopbackHttp server(plat_test::HttpResponse("<html></html>", 200, "Text/HTML; charset=UTF-8"));
  server.Route("/missing.pnz", plat_test::HttpResponse("nothing", 404));
  server.Route("/big.pnz", std::string(5000, 'x'));
  server.Route("/cut.pnz", plat_test::HttpResponse::CutOff(std::string(800, 'x'), 300));
  using plat::UrlDownloadFailure;
  struct Case {
    std::string url;
    UrlDownloadFailure failure;
  } cases[] = {
      {"http://127.0.0.1:1/refused.pnz", UrlDownloadFailure::Unreachable},
      {server.Url("/missing.pnz"), UrlDownloadFailure::HttpStatus},
      {server.Url("/big.pnz"), UrlDownloadFailure::TooLarge},
      {server.Url("/cut.pnz"), UrlDownloadFailure::Broken},
      {"http://127.0.0.1/" + std::string(2000, 'a'), UrlDownloadFailure::TooLong},
      {"gopher://127.0.0.1/x", UrlDownloadFailure::BadUrl},
      {"file://" + dir.Path() + "/none.pnz", UrlDownloadFailure::NoFile},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.url.substr(0, 60));
    const plat::UrlDownloadResult result = plat::DownloadUrl(c.url, options);
    EXPECT_FALSE(result.path);
    EXPECT_EQ(result.failure, c.failure) << result.error;
  }
  EXPECT_EQ(plat::DownloadUrl(server.Url("/missing.pnz"), options).httpStatus, 404);
  const plat::UrlDownloadResult page = plat::DownloadUrl(server.Url("/site/"), options);
  ASSERT_TRUE(page.path) << page.error;
  EXPECT_EQ(page.failure, UrlDownloadFailure::None);
  EXPECT_EQ(page.contentType, "text/html");
  EXPECT_EQ(page.effectiveUrl, server.Url("/site/"));
  std::remove(page.path->c_str());
  // Nothing of the failures stays in the cache, hidden or not.
  EXPECT_TRUE(dir.Entries("cache").empty());
}

// A server that stops sending, before its answer or in the middle of the body, ends the
// download after the stall time, long before the total limit.
TEST(UrlDownload, AStalledTransferEndsBeforeTheTotalLimit) {
  for (std::size_t sent : {std::size_t{0}, std::size_t{120}}) {
    SCOPED_TRACE(sent);
    plat_test::LoopbackHttp server(plat_test::HttpResponse::Stalled(std::string(100000, 'x'), sent));
    plat_test::TempDir dir;
    plat::UrlDownloadOptions options;
    options.cacheFolder = dir / "cache";
    options.stallTimeoutMs = 1000;
    const auto start = std::chrono::steady_clock::now();
    const plat::UrlDownloadResult result = plat::DownloadUrl(server.Url("/stalled.pnz"), options);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_FALSE(result.path);
    EXPECT_EQ(result.failure, plat::UrlDownloadFailure::Stalled) << result.error;
    EXPECT_LT(took, std::chrono::seconds(10));
    EXPECT_TRUE(dir.Entries("cache").empty());
  }
}

// A download whose process is killed on the way leaves no partial file behind.
TEST(UrlDownload, AKilledDownloadLeavesNoPartialFile) {
  plat_test::LoopbackHttp server(plat_test::HttpResponse::Stalled(std::string(100000, 'x'), 2000));
  plat_test::TempDir dir;
  plat::UrlDownloadOptions options;
  options.cacheFolder = dir / "cache";
  ASSERT_TRUE(plat::MakeDirectories(options.cacheFolder));
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    plat::DownloadUrl(server.Url("/figure.pnz"), options);
    ::_exit(0);
  }
  // The body has begun to arrive when the process goes.
  for (int i = 0; i < 200 && server.Requests() == 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  ::kill(child, SIGKILL);
  int status = 0;
  ::waitpid(child, &status, 0);
  EXPECT_EQ(server.Requests(), 1);
  // The next download finds nothing of it (on a file system without unnamed files it
  // clears what a process that is gone left).
  plat_test::LoopbackHttp next("<?xml version=\"1.0\"?><x/>");
  const plat::UrlDownloadResult result = plat::DownloadUrl(next.Url("/next.pnz"), options);
  ASSERT_TRUE(result.path) << result.error;
  EXPECT_EQ(dir.Entries("cache"), std::vector<std::string>{plat::FileNameOf(*result.path)});
}

}  // namespace
