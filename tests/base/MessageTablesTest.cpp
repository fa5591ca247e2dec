/*
 * Checks the program-wide message tables, the language modules that can replace their texts, and
 * some small lookups for kinds, colours, characters, versions, the control path and default
 * settings. The message tests share one global state: a current resource module, which
 * LoadLanguageModule sets and LoadResString reads, and the tables, which FillMessageTables fills
 * from it. A newly loaded module therefore shows in the tables only after another fill. Tests that
 * need files write them into a temporary folder of their own.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "base/Declar.h"
#include "base/GlobVars.h"
#include "platform/Files.h"
#include "platform/Registry.h"
#include "platform/Text1252.h"
#include "support/TempDir.h"

#include <unistd.h>

namespace {

class MessageTablesTest : public ::testing::Test {
 protected:
  // The module must be dropped before the tables are filled, or they would take the texts of a
  // module an earlier test had loaded.
  void SetUp() override {
    ResetResourceModule();
    FillMessageTables();
  }
  // Repeats the reset, because the tables are global and later tests in this process would
  // otherwise see the texts of a test module.
  void TearDown() override {
    ResetResourceModule();
    FillMessageTables();
  }
};


// Binary mode writes the bytes as given, including the NUL bytes of the version records. An
// existing file is replaced.
void WriteFile(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST_F(MessageTablesTest, TablesHaveTheirRowCounts) {
  EXPECT_EQ(MsgText.size(), 150u);
  EXPECT_EQ(FileMsgText.size(), 36u);
  EXPECT_EQ(MakroMsgText.size(), 49u);
  EXPECT_EQ(ObjDescrText.size(), 110u);
  EXPECT_EQ(StartMsgText.size(), 33u);
}

TEST_F(MessageTablesTest, EveryRowWithAnIdHasItsBuiltInText) {
  for (MsgTable t : {MsgTable::Msg, MsgTable::File, MsgTable::Makro, MsgTable::ObjDescr, MsgTable::Start})
    for (const TMsgRow& row : MessageTableRows(t)) EXPECT_FALSE(LoadResString(row.ResId).empty()) << row.ResId;
}

// Compares byte for byte, so the blanks at the ends and uneven line ends such as "\r\r\n" are part
// of the expected text.
TEST_F(MessageTablesTest, ExactTexts) {
  struct Case {
    const std::string* text;
    std::string expected;
  };
  const Case cases[] = {
      {&MsgText[10], " <  ungültig  > "},
      {&MsgText[35], " Kreisradius : "},
      {&MsgText[71], "Fataler Verwandtschafts-Fehler. Bitte schließen Sie VESTRA Planoxa."},
      {&FileMsgText[6], "Die Datei \"%s\"\r\nkonnte nicht gefunden werden!"},
      {&MakroMsgText[37],
       "Die Eckenzahl dieses Polygons (%d) stimmt nicht mit\r\nder erwarteten Eckenzahl (%d) "
       "überein.\r\n\nDie Makro-Ausführung wird abgebrochen."},
      {&ObjDescrText[16], "Namens-Anzeige für  ?"},
      {&MsgText[61],
       "Sie enthält einige unbekannte Objekte. Diese wurden deaktiviert, weshalb\r\ndie "
       "Zeichnung wahrscheinlich unvollständig ist.\r\r\n"},
  };
  for (const Case& c : cases) {
    // The tables hold Windows-1252; the expectations above are UTF-8.
    std::string expected = plat::Utf8ToCp1252(c.expected);
    EXPECT_EQ(*c.text, expected);
  }
}

TEST_F(MessageTablesTest, HomePageSettingFillsTheUpdateHints) {
  EXPECT_NE(MsgText[63].find("(www.planoxa.example) nach"), std::string::npos) << MsgText[63];
  EXPECT_NE(FileMsgText[16].find("\r\nhttp://www.planoxa.example nach, ob"), std::string::npos);
  // No brace may be left over once the home page has been put into the text.
  EXPECT_EQ(MsgText[63].find('{'), std::string::npos);
}

TEST_F(MessageTablesTest, ModuleRowsReplaceAndMissingRowsKeepGerman) {
  plat_test::TempDir folder;
  const std::string dir = folder.Path();
  std::string host = dir + "/host";
  // Each line is an id, a tab and the text. Id 65069 belongs to MsgText[10] and 64848 to
  // FileMsgText[6]. The blanks around the text count, and the doubled backslashes put a literal
  // \r\n into the file, which loading turns into a real line end.
  WriteFile(dir + "/host.ENG", "65069\t <  invalid  > \n64848\tFile \"%s\"\\r\\nnot found!\n");
  ASSERT_EQ(LoadLanguageModule(LanguageLookup::First, host), dir + "/host.ENG");
  FillMessageTables();
  EXPECT_EQ(MsgText[10], " <  invalid  > ");
  EXPECT_EQ(FileMsgText[6], "File \"%s\"\r\nnot found!");
  // A row the module lacks keeps its built-in text instead of going blank.
  EXPECT_EQ(MsgText[112], "Sehr gut !!!");
}

TEST_F(MessageTablesTest, LookupOrderOfTheTwoVariants) {
  plat_test::TempDir folder;
  const std::string dir = folder.Path();
  std::string host = dir + "/viewer";
  WriteFile(dir + "/viewer.SLV", "65069\tSLV\n");
  // The first variant does not take a .SLV file; it returns an empty path and leaves no module
  // loaded. The second variant accepts the same file.
  EXPECT_EQ(LoadLanguageModule(LanguageLookup::First, host), "");
  EXPECT_EQ(CurrentResourceModule(), nullptr);
  EXPECT_EQ(LoadLanguageModule(LanguageLookup::Second, host), dir + "/viewer.SLV");

  WriteFile(dir + "/viewer.FRA", "65069\tFRA\n");
  WriteFile(dir + "/viewer.ENG", "65069\tENG\n");
  // With .SLV, .FRA and .ENG side by side, the second variant picks .ENG, and its text replaces
  // that of the .SLV module loaded before.
  EXPECT_EQ(LoadLanguageModule(LanguageLookup::Second, host), dir + "/viewer.ENG");
  EXPECT_EQ(LoadResString(65069), "ENG");
}

TEST_F(MessageTablesTest, UnreadableModuleChangesNothing) {
  plat_test::TempDir folder;
  const std::string dir = folder.Path();
  WriteFile(dir + "/h.ENG", "this line has no id\n");
  WriteFile(dir + "/h.FRA", "65069\tFRA\n");
  // The .ENG file without an id fails to load, and the well-formed .FRA beside it is not used
  // instead. The built-in text stays, with \xFC as the Windows-1252 "ü".
  EXPECT_EQ(LoadLanguageModule(LanguageLookup::First, dir + "/h"), "");
  EXPECT_EQ(CurrentResourceModule(), nullptr);
  EXPECT_EQ(LoadResString(65069), " <  ung\xFCltig  > ");
}

TEST(KindNames, ExactComparison) {
  EXPECT_EQ(KindNameToCode("Kreis"), 49);
  EXPECT_EQ(KindNameToCode("Kegelschnitt"), 57);
  // Case matters, and an unknown or empty name gives 0.
  EXPECT_EQ(KindNameToCode("kreis"), 0);
  EXPECT_EQ(KindNameToCode(""), 0);
}

TEST(Palette, IndexesOutsideTheTableGiveBlack) {
  EXPECT_EQ(PaletteColor(2), 0x0000FFu);  // red in 0x00BBGGRR
  EXPECT_EQ(PaletteColor(3), 0xFF0000u);  // blue
  EXPECT_EQ(PaletteColor(9), 0u);
  EXPECT_EQ(PaletteColor(-1), 0u);
  EXPECT_EQ(PaletteColor(32767), 0u);
}

TEST(CharSets, NamesAndDelimiters) {
  // The bytes above 0x7F are Windows-1252: ä, ß and the acute accent count as name characters,
  // while \xE3 (ã) below does not.
  for (char c : std::string("aZ09_#'`\xE4\xDF\xB4")) EXPECT_TRUE(IsNameChar(c)) << int(c);
  for (char c : std::string(" +-()\"\xE3")) EXPECT_FALSE(IsNameChar(c)) << int(c);
  for (char c : std::string(" !\"()+,-./:;?[\\]{}")) EXPECT_TRUE(IsNameDelimiter(c)) << c;
  EXPECT_FALSE(IsNameDelimiter('a'));
  EXPECT_TRUE(IsContextMenuCmd(113));
  EXPECT_FALSE(IsContextMenuCmd(68));
}

TEST(Versions, FileVersionText) {
  plat_test::TempDir folder;
  const std::string dir = folder.Path();
  // The marker is put together at run time, so that this test program carries only the
  // record of its own build.
  const std::string marker = std::string("PLANOXA-FILE-") + "VERSION:";
  WriteFile(dir + "/mod", std::string("\x7F" "ELF\0\0", 6) + marker + "2.6.3.41" + std::string("\0..", 3));
  WriteFile(dir + "/zero", marker + "0.9.1.2");
  WriteFile(dir + "/none", "no version record here");
  EXPECT_EQ(GetFileVersionText(dir + "/mod"), "2.6.3.41");
  EXPECT_EQ(GetFileVersionText(dir + "/zero"), "1.0.0.0");
  EXPECT_EQ(GetFileVersionText(dir + "/none"), "1.0.0.0");
  EXPECT_EQ(GetFileVersionText(dir + "/missing"), "1.0.0.0");
  // The running program carries the record of this build.
  EXPECT_EQ(GetFileVersionText(plat::HostExecutablePath()), std::string(ControlFileVersion));
}

TEST(ControlPath, RegisteredPathIsReadUnlessTheHostIsABrowserShell) {
  plat_test::TempDir folder;
  const std::string dir = folder.Path();
  std::string config = dir + "/config";
  // Moves the user's configuration folder into the temporary one before the registry object is
  // made.
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  std::string module = dir + "/libplanoxax.so";
  // The registered file has to exist: the last case below registers a missing one and gets an
  // empty path.
  WriteFile(module, "x");
  plat::Registry registry;
  ASSERT_TRUE(registry.WriteValue("CLSID\\" + std::string(ControlClassId) + "\\InprocServer32", "", module));

  // A folder whose name contains "ie" does not matter; only the program's name does.
  InitControlPath(dir + "/Spiele/viewer");
  EXPECT_EQ(ControlModulePath, module);
  // The registration is still valid here, so the empty path comes from the host's name alone.
  InitControlPath("/opt/browser/IEXPLORE.EXE");
  EXPECT_EQ(ControlModulePath, "");

  ASSERT_TRUE(registry.WriteValue("CLSID\\" + std::string(ControlClassId) + "\\InprocServer32", "",
                                  dir + "/gone.so"));
  InitControlPath(dir + "/viewer");
  EXPECT_EQ(ControlModulePath, "");
  unsetenv("XDG_CONFIG_HOME");
}

TEST(Settings, ResetRestoresTheDefaults) {
  // Moves the settings away from their defaults first, so that the checks below can pass only if
  // the reset writes them.
  DefaultViewScaleX = 12;
  DefaultLengthDecimals = 7;
  DefaultLengthUnit = "mm";
  ResetGlobalSettings();
  EXPECT_EQ(DefaultViewScaleX, 0);
  EXPECT_EQ(DefaultLengthDecimals, 3);
  EXPECT_EQ(DefaultLengthUnit, " cm ");
  EXPECT_EQ(CurrentFileVersion, "VESTRA 3.1");
  EXPECT_NEAR(AngleTolerance, 0.00872664626, 1e-11);
}

}  // namespace
