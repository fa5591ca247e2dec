/*
 * Tests tables of numbered strings parsed from text with one entry per line: an id, a TAB and the
 * string. Parsing either yields a whole table or nothing plus the number of the offending line.
 * The same parser is then checked on files and on the table linked into the program.
 */
#include "platform/StringTable.h"

#include <gtest/gtest.h>

#include "support/TempDir.h"

// Declared outside the unnamed namespace, because inside it these names would have internal
// linkage and not match the definitions.
extern const unsigned char planoxa_builtin_strings[];
extern const std::size_t planoxa_builtin_strings_size;

namespace {

using namespace plat;

TEST(StringTable, ParsesEntriesEscapesAndEncoding) {
  const std::string file =
      "\xEF\xBB\xBF# comment\r\n"
      "\r\n"
      "1\tL\xC3\xB6schen \xE2\x82\xAC\r\n"   // UTF-8 in the file, Windows-1252 in the table
      "2\tline\\none\\r\\ttab \\\\ end\n"
      "3\tkeeps \\x and \\q\n"
      "4\ta\tb\n"                              // only the first TAB separates
      "5\t\n"
      "6\ttrailing \\\n"
      "65535\tlast without newline";
  int errorLine = -1;
  const std::optional<StringTable> t = StringTable::Parse(file, &errorLine);
  ASSERT_TRUE(t) << "error in line " << errorLine;
  // The comment and the blank line are not entries, which leaves ids 1 to 6 and 65535.
  EXPECT_EQ(t->Size(), 7u);
  EXPECT_EQ(t->Find(1), "L\xF6schen \x80");
  EXPECT_EQ(t->Find(2), "line\none\r\ttab \\ end");
  // A backslash before an unknown letter is kept, not dropped.
  EXPECT_EQ(t->Find(3), "keeps \\x and \\q");
  EXPECT_EQ(t->Find(4), "a\tb");
  // An entry with empty text is found as an empty string, while an absent id such as 0 finds
  // nothing.
  EXPECT_EQ(t->Find(5), "");
  EXPECT_EQ(t->Find(6), "trailing \\");
  EXPECT_EQ(t->Find(65535), "last without newline");
  EXPECT_FALSE(t->Find(0));
  EXPECT_FALSE(t->Contains(7));
}

TEST(StringTable, MalformedLinesMakeTheTableUnreadable) {
  const std::pair<const char*, int> cases[] = {
      {"1\tok\nno tab here\n", 2},
      {"x\ttext\n", 1},
      {"65536\ttoo big\n", 1},
      {"99999999999999999999\toverflow\n", 1},
      {"-1\tnegative\n", 1},
      {"\tno id\n", 1},
      {" 1\tblank before the id\n", 1},
      {"1 \tblank after the id\n", 1},
      {"# c\n\n1\ta\r\n2\tb\r\n3x\tc\r\n", 5},
  };
  for (const auto& [text, line] : cases) {
    int errorLine = 0;
    EXPECT_FALSE(StringTable::Parse(text, &errorLine)) << text;
    EXPECT_EQ(errorLine, line) << text;
  }
  EXPECT_FALSE(StringTable::Parse("oops"));  // no error line wanted
}

TEST(StringTable, LoadsFilesAndRejectsMissingOnes) {
  plat_test::TempDir dir;
  const std::string path = dir / "view.ENG";
  ASSERT_TRUE(WriteFileAtomically(path, "0\tzero\n12\tDelete?\n"));
  const std::optional<StringTable> t = StringTable::LoadFile(path);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->Find(0), "zero");
  EXPECT_EQ(t->Find(12), "Delete?");
  EXPECT_FALSE(StringTable::LoadFile(dir / "missing.ENG"));
  EXPECT_FALSE(StringTable::LoadFile(dir.Path()));  // a folder
}

TEST(StringTable, EmbeddedTableParses) {
  // The explicit size means the data needs no terminating zero.
  const std::string_view data(reinterpret_cast<const char*>(planoxa_builtin_strings),
                              planoxa_builtin_strings_size);
  int errorLine = 0;
  const std::optional<StringTable> t = StringTable::Parse(data, &errorLine);
  ASSERT_TRUE(t) << "resources/strings.de.txt, line " << errorLine;
  EXPECT_EQ(BuiltinStrings().Size(), t->Size());
}

}  // namespace
