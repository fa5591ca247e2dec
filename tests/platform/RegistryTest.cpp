/*
 * Exercises a key and value store kept in one text file, through a fixture that gives each test
 * its own temporary folder. Values are written, read back through the same or a second object, and
 * deleted. Some tests inspect or prepare the file itself, to pin down its line format and what
 * happens when it is missing, damaged or unreadable.
 */
#include "platform/Registry.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

namespace {

using namespace plat;

class RegistryTest : public ::testing::Test {
 protected:
  // The order of these members matters: each initialiser uses the one before it, and the folder is
  // destroyed last.
  plat_test::TempDir dir;
  std::string store = dir / "cfg/planoxa/registry.txt";  // the folders do not exist yet
  Registry reg{store};
};

constexpr const char* kServer = "CLSID\\{0A1B2C3D-0000-4000-8000-00AA00BB00CC}\\InprocServer32";

TEST_F(RegistryTest, MissingStoreReadsNothing) {
  EXPECT_FALSE(reg.ReadValue(kServer));
  EXPECT_FALSE(FileExists(store));
  EXPECT_TRUE(reg.DeleteKey("CLSID"));  // nothing to delete is no failure
  EXPECT_FALSE(FileExists(store));
}

TEST_F(RegistryTest, ValuesRoundTripAndKeysIgnoreCase) {
  const std::string path = "/opt/pl\xC3\xA4noxa/lib planoxax.so";  // UTF-8, stored as given
  // Holds the characters that separate fields and lines, plus a backslash followed by a plain n,
  // which must not come back as a line break.
  const std::string odd = "tab\there\nline\r\\end\\n";
  ASSERT_TRUE(reg.WriteValue(kServer, "", path));
  ASSERT_TRUE(reg.WriteValue(kServer, "ThreadingModel", "Apartment"));
  ASSERT_TRUE(reg.WriteValue("Software\\Planoxa", "Odd\tName", odd));

  // A second object on the same store sees the values: the file is read on each call.
  const Registry other(store);
  EXPECT_EQ(other.ReadValue(kServer), path);
  EXPECT_EQ(other.ReadValue("clsid\\{0a1b2c3d-0000-4000-8000-00aa00bb00cc}\\inprocserver32"), path);
  EXPECT_EQ(other.ReadValue(kServer, "threadingmodel"), "Apartment");
  EXPECT_EQ(other.ReadValue("SOFTWARE\\PLANOXA", "odd\tname"), odd);
  EXPECT_FALSE(other.ReadValue(kServer, "Missing"));
  EXPECT_FALSE(other.ReadValue("CLSID", ""));  // a parent key holds no value of its own

  // Overwriting through another spelling keeps one entry.
  ASSERT_TRUE(reg.WriteValue("CLSID\\{0A1B2C3D-0000-4000-8000-00AA00BB00CC}\\INPROCSERVER32", "", "/new"));
  EXPECT_EQ(other.ReadValue(kServer), "/new");
  const std::string text = *ReadWholeFile(store);
  // One line per value: the server path, the threading model and the odd one. An unescaped line
  // break in the odd value, or a second entry from the overwrite, would make it 4.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 3);
}

TEST_F(RegistryTest, DeleteKeyRemovesItsSubtreeOnly) {
  ASSERT_TRUE(reg.WriteValue("Software\\Planoxa", "", "a"));
  ASSERT_TRUE(reg.WriteValue("Software\\Planoxa\\Settings", "Zoom", "2"));
  ASSERT_TRUE(reg.WriteValue("Software\\PlanoxaTools", "", "sibling sharing a prefix"));
  ASSERT_TRUE(reg.WriteValue("Software", "", "parent"));

  // Other case and a trailing backslash still name the same key. Matching has to stop at a
  // backslash, or the sibling with the longer name would go too.
  EXPECT_TRUE(reg.DeleteKey("software\\PLANOXA\\"));
  EXPECT_FALSE(reg.ReadValue("Software\\Planoxa"));
  EXPECT_FALSE(reg.ReadValue("Software\\Planoxa\\Settings", "Zoom"));
  EXPECT_EQ(reg.ReadValue("Software\\PlanoxaTools"), "sibling sharing a prefix");
  EXPECT_EQ(reg.ReadValue("Software"), "parent");
}

TEST_F(RegistryTest, MalformedLinesAreSkipped) {
  ASSERT_TRUE(MakeDirectories(DirectoryOf(store)));
  // Only the third line has all three fields, and its carriage return must not end up in the
  // value.
  ASSERT_TRUE(WriteFileAtomically(store, "garbage\nKey\tonly two\nKey\tName\tValue\r\n\n"));
  EXPECT_EQ(reg.ReadValue("key", "name"), "Value");
  // Writing must carry over the good entry found among the bad lines.
  ASSERT_TRUE(reg.WriteValue("Key", "Second", "2"));
  EXPECT_EQ(reg.ReadValue("Key", "Name"), "Value");
  EXPECT_EQ(reg.ReadValue("Key", "Second"), "2");
}

TEST_F(RegistryTest, UnreadableStoreIsNotOverwritten) {
  // Unlike a missing file, a store that exists but cannot be read must make writes fail; taking it
  // for empty would lose its contents.
  ASSERT_TRUE(MakeDirectories(store));  // the store path is a folder
  EXPECT_FALSE(reg.ReadValue("Key"));
  EXPECT_FALSE(reg.WriteValue("Key", "", "v"));
  EXPECT_FALSE(reg.DeleteKey("Key"));
  EXPECT_TRUE(DirectoryExists(store));
}

TEST(Registry, DefaultStoreLivesUnderTheConfigFolder) {
  plat_test::ScopedEnv config("XDG_CONFIG_HOME", "/cfg");
  EXPECT_EQ(Registry::DefaultStorePath(), "/cfg/planoxa/registry.txt");
  // An object made without a path uses the same default.
  EXPECT_EQ(Registry().StorePath(), "/cfg/planoxa/registry.txt");
}

}  // namespace
