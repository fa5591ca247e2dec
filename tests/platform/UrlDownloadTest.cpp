// Downloads: file: URLs name the local file, http(s) goes to the cache folder, and every
// bad URL or server fault ends in a failure with a reason, never a crash or a hang.
#include <gtest/gtest.h>

#include <chrono>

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

}  // namespace
