/*
 * These tests check how operating system and locale names are split for the log, mostly through
 * tables of input and expected parts.
 */
#include "platform/LogSupport.h"

#include <gtest/gtest.h>

#include "platform/Files.h"

namespace {

TEST(LogSupport, ReleaseTextsGiveThreeNumbers) {
  struct Case {
    const char* release;
    int major, minor, build;
  };
  // Parsing stops at the first character that does not fit, and missing numbers stay 0. Of an
  // overlong number nine digits are kept, which always fit an int; the tenth is no dot, so the
  // rest is dropped.
  const Case cases[] = {
      {"6.1.0-13-amd64", 6, 1, 0}, {"5.15", 5, 15, 0},   {"4.19.260.7", 4, 19, 260},
      {"6.8.0rc2", 6, 8, 0},       {"", 0, 0, 0},        {"x.1", 0, 0, 0},
      {"12345678901234.2.3", 123456789, 0, 0},
  };
  for (const Case& c : cases) {
    const plat::OsVersionInfo v = plat::ParseOsRelease("Linux", c.release);
    EXPECT_EQ(v.name, "Linux");
    EXPECT_EQ(v.major, c.major) << c.release;
    EXPECT_EQ(v.minor, c.minor) << c.release;
    EXPECT_EQ(v.build, c.build) << c.release;
  }
}

TEST(LogSupport, LocaleNamesSplitIntoLanguageAndTerritory) {
  struct Case {
    const char* name;
    const char* language;
    const char* territory;
  };
  const Case cases[] = {
      {"de_DE.UTF-8", "de", "DE"}, {"de_AT@euro", "de", "AT"}, {"sl_SI", "sl", "SI"},
      {"fr.UTF-8", "fr", ""},      {"C", "C", ""},             {"", "", ""},
  };
  for (const Case& c : cases) {
    const plat::LocaleInfo l = plat::ParseLocaleName(c.name);
    EXPECT_EQ(l.name, c.name);
    EXPECT_EQ(l.language, c.language) << c.name;
    EXPECT_EQ(l.territory, c.territory) << c.name;
  }
}

TEST(LogSupport, TheModuleOfATestProgramIsTheProgram) {
  // The tested code is linked into the test executable, so both paths agree.
  EXPECT_EQ(plat::ThisModulePath(), plat::HostExecutablePath());
}

}  // namespace
