// The shell's plain rules: its members, the property bag's DataFile on a page, link
// targets, the URL test of the load road, the status after a failed load, the version.
#include <gtest/gtest.h>

#include "base/Format.h"
#include "base/GlobVars.h"
#include "control/PlanoxaX.h"
#include "control/Startup.h"
#include "platform/Files.h"
#include "support/TempDir.h"

namespace {

// Each row is looked up twice, and comparing the two pointers proves that id and name lead to the
// very same entry, not to two alike. Ids may be negative, as -501 for Color.
TEST(PlanoxaXShell, MembersByIdAndByName) {
  struct Case {
    std::int32_t id;
    const char* name;
    bool readOnly;
  } cases[] = {{15, "DataFile", false}, {1, "Visible", false}, {9, "Active", true}, {13, "VisibleDockClientCount", true},
               {-501, "Color", false},  {-552, "AboutBox", true}, {-518, "Caption", false}, {4, "AxBorderStyle", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TPlanoxaXMember* byId = FindMember(c.id);
    // A null result ends the test here, before the name and the flag are read through the pointer.
    ASSERT_NE(byId, nullptr);
    EXPECT_STREQ(byId->Name, c.name);
    EXPECT_EQ(byId->ReadOnly, c.readOnly);
    EXPECT_EQ(FindMember(std::string_view(c.name)), byId);
  }
  // The name matches in any case, but it must match whole: Data is the start of DataFile and still
  // finds nothing. An unknown id such as 16 gives null too.
  EXPECT_EQ(FindMember(std::string_view("datafile")), FindMember(15));
  EXPECT_EQ(FindMember(16), nullptr);
  EXPECT_EQ(FindMember(std::string_view("Data")), nullptr);
  EXPECT_EQ(FindMember(4)->MaxValue, 3);
  EXPECT_EQ(FindMember(7)->MaxValue, 2);
}

// The page gives everything up to its last separator and the value gives what follows its last
// slash or backslash, so ../elsewhere/x/figure.pnz is cut to figure.pnz. In C:page.html the colon
// ends the folder part. An empty page yields no result at all.
TEST(PlanoxaXShell, BagValueTakesThePageFolder) {
  struct Case {
    const char* page;
    const char* value;
    const char* dataFile;  // null: ignored
  } cases[] = {
      {"http://host/d/page.html", "figure.pnz", "http://host/d/figure.pnz"},
      {"http://host/d/page.html", "../elsewhere/x/figure.pnz", "http://host/d/figure.pnz"},
      {"file:///home/u/site/index.html", "C:\\Figuren\\figure.pnz", "file:///home/u/site/figure.pnz"},
      {"file:///home/u/site/", "a.pnz", "file:///home/u/site/a.pnz"},
      {"C:page.html", "a.pnz", "C:a.pnz"},
      {"", "figure.pnz", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.page);
    auto joined = BagDataFile(c.page, c.value);
    if (c.dataFile) {
      // The result is optional, so it has to hold a value before the next line reads it.
      ASSERT_TRUE(joined);
      EXPECT_EQ(*joined, c.dataFile);
    } else {
      EXPECT_FALSE(joined);
    }
  }
}

// A scheme counts at the very start of the text, so /tmp/http:/a.pnz is a plain path. File URLs
// are URLs but not remote, and one slash after the colon is enough for them.
TEST(PlanoxaXShell, UrlsAreKnownByTheirSchemeInAnyCase) {
  struct Case {
    const char* dataFile;
    bool url, remote;
  } cases[] = {{"http://h/a.pnz", true, true},   {"HTTP://h/a.pnz", true, true},  {"https://h/a.pnz", true, true},
               {"file:///a.pnz", true, false},    {"File:/a.pnz", true, false},    {"/tmp/a.pnz", false, false},
               {"/tmp/http:/a.pnz", false, false}, {"dir/file:a.pnz", false, false}, {"", false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dataFile);
    EXPECT_EQ(IsUrlDataFile(c.dataFile), c.url);
    EXPECT_EQ(IsRemoteDataFile(c.dataFile), c.remote);
  }
}

// A .pnz target becomes .html with its stem's case kept, and an .html target stays as it is.
// Backslashes act as slashes, so ..\next.pnz seen from /d/e/ climbs to /d/next.html. A target with
// its own scheme replaces the page's address, while an empty target or a page without a folder
// gives an empty string.
TEST(PlanoxaXShell, LinkTargetsLeadToPagesBesideTheCurrentOne) {
  struct Case {
    const char* page;
    const char* target;
    const char* url;
  } cases[] = {
      {"http://h/d/e/page.html", "next.pnz", "http://h/d/e/next.html"},
      {"http://h/d/e/page.html", "NEXT.PNZ", "http://h/d/e/NEXT.html"},
      {"http://h/d/e/page.html", "info.html", "http://h/d/e/info.html"},
      {"http://h/d/e/page.html", "..\\next.pnz", "http://h/d/next.html"},
      {"http://h/d/e/page.html", "..\\info.html", "http://h/d/info.html"},
      {"http://h/d/e/page.html", "./sub/x.pnz", "http://h/d/e/sub/x.html"},
      {"http://h/d/e/page.html", "https://other/x.html", "https://other/x.html"},
      {"http://h/d/e/page.html", "", ""},
      {"", "next.pnz", ""},
      {"page.html", "next.pnz", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " + " + c.target);
    EXPECT_EQ(NavigationUrl(c.page, c.target), c.url);
  }
}

TEST(PlanoxaXShell, AFailedLoadNamesItsCauseNotAMissingFile) {
  PlanoxaStartup();
  const std::string file = "/d/f.pnz";
  EXPECT_EQ(LoadFailureStatusText(2, file), FormatMsg(FileMsgText[22], {file}));
  // The line above takes its expected text from the same table as the function does; this literal
  // piece also pins the wording itself.
  EXPECT_NE(LoadFailureStatusText(2, file).find("konnte nicht geladen werden."), std::string::npos);
  EXPECT_EQ(LoadFailureStatusText(4, file), FormatMsg(FileMsgText[16], {file}));
  EXPECT_EQ(LoadFailureStatusText(1, file), std::string(FileMsgText[17]));
  EXPECT_EQ(LoadFailureStatusText(8, file), FormatMsg(FileMsgText[6], {file}));
  EXPECT_EQ(LoadFailureStatusText(32, file), FormatMsg(FileMsgText[23], {file}));
  // Codes 16 and 64 are covered by this loop alone, without a fixed text. Code 8 is not in the
  // list.
  for (int result : {1, 2, 4, 16, 32, 64})
    EXPECT_EQ(LoadFailureStatusText(result, file).find("gefunden"), std::string::npos) << result;
}

// The four-part number keeps its first two parts. With a single dot, as in 3.10, or with no text,
// the name and its two trailing spaces remain.
TEST(PlanoxaXShell, TitleOfVersion) {
  EXPECT_EQ(TitleOfVersion("2.6.0.142"), "PlanoxaX  2.6");
  EXPECT_EQ(TitleOfVersion("3.10"), "PlanoxaX  ");
  EXPECT_EQ(TitleOfVersion(""), "PlanoxaX  ");
}

}  // namespace
