/*
 * Drives loading and saving of construction files through real files in a temporary directory and
 * checks the result code, the message shown and the state left behind. Small builders make a plain
 * XML document or its compressed form, which tests then damage, extend or wrap before writing it
 * out. The fixture owns the current construction, which a load may replace, and records each
 * message box together with the number separators in force at that moment. Comparisons between
 * constructions go through their saved text with the time stamp line removed, so two constructions
 * count as equal when they would be written alike. Loads clear the recorded boxes first, so what a
 * test reads there belongs to its latest load.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "base/Format.h"
#include "base/GlobVars.h"
#include "base/Utility.h"
#include "control/ControlMenus.h"
#include "control/FileIO.h"
#include "base/StreamHelpers.h"
#include "control/Startup.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Text1252.h"
#include "support/ConstructionFileTest.h"
#include "support/Fifo.h"
#include "support/TempDir.h"
#include "support/TestKinds.h"
#include "support/XmlLayoutReference.h"

namespace {

constexpr std::int32_t kSign = 12345;

// A document as a file may hold it, with layout between the elements.
std::string Document(const std::string& header = "<created prog_name=\"Vestra Planoxa\" prog_version=\"3.0.1.2\" "
                                                 "date=\"2020-01-02T03:04:05\"/>",
                     const std::string& objects = "", bool withHeader = true, bool withWindow = true) {
  // The CRLFs, tabs and indentation are there on purpose: they give StripXmlLayout and Compact
  // something to remove. Leaving out the whole header and passing a header without a created
  // element are different cases, which end in kLoadNoHeader and kLoadNoOrigin.
  std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<pq:drawing xmlns:pq=\"http://x/xml/pq12\">\r\n";
  if (withHeader) doc += "  <header>\r\n\t" + header + "\r\n  </header>\r\n";
  if (withWindow)
    doc += "  <windowdata>\r\n    <log_window xmin=\"-10\" xmax=\"10\" ymin=\"-7.5\" ymax=\"7.5\"/>\r\n"
           "    <scr_window width=\"800\" height=\"600\"/>\r\n    <options AreaDecimals=\"4\"/>\r\n  </windowdata>\r\n";
  // Tests splice a macro section in front of "<objlist>" and a group section in front of
  // "</pq:drawing>" by searching for these exact texts, so both must stay in the document as they
  // are spelled here, even when there are no objects.
  doc += "  <objlist>" + objects + "</objlist>\r\n</pq:drawing>\r\n";
  return doc;
}

std::string FullHeader() {
  return "<created prog_name=\"Vestra Planoxa\" prog_version=\"3.0.1.2\" date=\"2020-01-02T03:04:05\"/>"
         "<copyright sign_code=\"" + std::to_string(kSign ^ CopyrightCodeMask) +
         "\">Zeile 1&#13;&#10;Zeile 2</copyright>"
         "<environment><commands>1,2,3</commands><links forward=\"next.html\"/></environment>";
}

// The compressed form: header, announced size, zlib stream.
std::string Compressed(std::int64_t size, const std::string& packed) {
  // The announced size is a parameter of its own so that a test can announce a wrong one. The
  // short text takes 2 length bytes and 10 characters, the size 8 bytes, so the zlib stream starts
  // at byte 20.
  plat::ByteWriter w;
  WriteShortText(w, "VESTRA 3.1");
  w.WriteInt64(size);
  w.WriteBytes(packed.data(), packed.size());
  return w.Take();
}
// The well-formed case: the announced size is that of the XML before packing, which is what the
// reader must obtain when it inflates the stream.
std::string Compressed(const std::string& xml) {
  return Compressed(static_cast<std::int64_t>(xml.size()), DeflateMax(xml));
}

// The document without its layout, as the writer stores it in compressed files.
std::string Compact(std::string xml) {
  // Two steps are needed because StripXmlLayout removes line breaks and tabs but keeps blanks.
  // "</header>\r\n  <windowdata>" first becomes "</header>  <windowdata>", and the expression then
  // closes the gap to "</header><windowdata>".
  StripXmlLayout(xml);
  return std::regex_replace(xml, std::regex(">\\s+<"), "><");
}

// Keeps the box handler, the display separator and the helpers that the load and save tests share.
// Tests work on the inherited current construction, on one of their own, or on both.
class FileIOTest : public ConstructionFileTest {
 protected:
  void SetUp() override {
    ConstructionFileTest::SetUp();
    // The fixture's collection, and the separators in force when each box shows; the
    // fixture's TearDown puts back the handler from before its SetUp.
    plat::SetMessageBoxHandler([this](plat::MessageKind kind, const std::string& text) {
      CollectBox(kind, text);
      // A box can show while there is no construction, as after current.reset(), so the pointer is
      // tested first; 0 then stands for "none".
      separatorInBox = current ? current->DecimalSeparator() : 0;
      systemSeparatorInBox = DisplayDecimalSeparator();
    });
    // A comma differs from the point used in files, so a load or save that left the file's number
    // format in force would show up in the checks for ',' after it.
    SetDisplayDecimalSeparator(',');
  }
  // The construction is handed over as the owning pointer itself, so a load can put a new object
  // in its place. A raw pointer taken before the call tells afterwards whether that happened.
  int Load(const std::string& path) {
    ClearBoxes();
    return LoadConstruction(path, current, nullptr);
  }
  // A construction's saved form without the line that records the time of saving.
  std::string SavedText(TRezObjListe& c) {
    // Each call overwrites the same file, so the text is returned by value and stays usable after
    // the next call. Saving is not free of effects on the construction: a successful save also
    // drops its undo range.
    const std::string path = dir / "compare.pnz";
    EXPECT_EQ(SaveConstruction(path, c, nullptr, 2), kSaveOk);
    std::string text = plat::ReadWholeFile(path).value_or("");
    const std::size_t at = text.find("<edited ");
    // The count reaches from the tag to the end of its line, CRLF included. With the tag at 300
    // and the CRLF at 380, 380 + 2 - 300 = 82 characters go. This relies on the laid-out form of
    // mode 2, where the element ends its line.
    if (at != std::string::npos) text.erase(at, text.find("\r\n", at) + 2 - at);
    return text;
  }
  // The row is an index into FileMsgText, and the path fills the placeholder of that text. A shown
  // name can be passed instead of a real path when a test expects that name in the message.
  std::string FileMessage(int row, const std::string& path) {
    return FormatMsg(FileMsgText[static_cast<std::size_t>(row)], {path});
  }

  char separatorInBox = 0;        // of the construction shown then
  // Of the display as a whole at the same moment. Neither field is reset by a load, so they say
  // something only after a load that has shown a box.
  char systemSeparatorInBox = 0;
};

// ---- Loading ----

TEST_F(FileIOTest, BadInputGivesItsResultAndMessageAndKeepsTheConstruction) {
  const std::string doc = Document();
  const std::string compact = Compact(doc);
  const std::string packed = DeflateMax(compact);
  // The exact size of the unpacked document. The cases announcing n + 1 and n - 1 show that the
  // size must match to the byte, not merely be large enough.
  const auto n = static_cast<std::int64_t>(compact.size());
  std::mt19937 rng(7);
  std::string noise;
  // The values run from 40 to 239, so the blank (32), which both "<?xml " and "VESTRA 3.1"
  // contain, cannot occur. The fixed seed makes the bytes the same in each run.
  for (int i = 0; i < 600; ++i) noise += static_cast<char>(rng() % 200 + 40);  // no "<?xml", no header

  // kLoadNoFormat means that no known start was found, kLoadFailed that one was found but the rest
  // was unusable; both use message row 16. The literals with a zero byte carry an explicit length,
  // as they would otherwise end after their first byte: 2 length bytes and 10 characters make 12,
  // and "no size" adds one byte of the eight. In "header cut at byte 20", 14 dots and the 6
  // letters of "VESTRA" fill the 20 bytes searched, so the version lies outside them.
  const struct {
    const char* name;
    std::string data;
    int result;
    int row;
  } cases[] = {
      {"empty file", "", kLoadNoFormat, 16},
      {"random bytes", noise, kLoadNoFormat, 16},
      {"VESTRAX", std::string("\x0A\x00VESTRAX3.1", 12) + packed, kLoadNoFormat, 16},
      {"digits out of shape", std::string("\x0A\x00VESTRA 31.", 12) + packed, kLoadNoFormat, 16},
      {"header cut at byte 20", std::string(14, '.') + "VESTRA 3.1" + packed, kLoadNoFormat, 16},
      {"XML without declaration", doc.substr(doc.find("<pq:")), kLoadNoFormat, 16},
      {"declaration behind byte 20", std::string(20, ' ') + doc, kLoadNoFormat, 16},
      {"version below the oldest", std::string("\x0A\x00VESTRA 0.5", 12) + packed, kLoadFailed, 16},
      {"no size", std::string("\x0A\x00VESTRA 3.1\x05", 13), kLoadFailed, 16},
      {"size zero", Compressed(0, packed), kLoadFailed, 16},
      {"size negative", Compressed(-5, packed), kLoadFailed, 16},
      {"size far too large", Compressed(std::int64_t{1} << 40, packed), kLoadFailed, 16},
      {"size above the limit", Compressed(kMaxCompressedDocumentSize + 1, packed), kLoadFailed, 16},
      {"size one too many", Compressed(n + 1, packed), kLoadFailed, 16},
      {"size one too few", Compressed(n - 1, packed), kLoadFailed, 16},
      {"truncated stream", Compressed(n, packed.substr(0, packed.size() / 2)), kLoadFailed, 16},
      {"no zlib stream", Compressed(n, std::string(100, 'z')), kLoadFailed, 16},
      {"syntax error", Document().substr(0, 200), kLoadSyntaxError, 28},
      {"compressed syntax error", Compressed(compact.substr(0, 150)), kLoadSyntaxError, 28},
      {"no header", Document("", "", false), kLoadNoHeader, 23},
      {"compressed, no header", Compressed(Compact(Document("", "", false))), kLoadNoHeader, 23},
      {"no created", Document("<copyright sign_code=\"1\">c</copyright>"), kLoadNoOrigin, 24},
      {"sign code not a number",
       Document("<created prog_name=\"a\"/><copyright sign_code=\"12x\">c</copyright>"), kLoadFailed, 16},
      {"sign code missing", Document("<created prog_name=\"a\"/><copyright>c</copyright>"), kLoadFailed, 16},
      {"no window data", Document(FullHeader(), "", true, false), kLoadFailed, 16},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write("bad.pnz", c.data);
    // Taken before the load because a refused file must leave the very same object in place, not
    // an equal one.
    TRezObjListe* before = current.get();
    EXPECT_EQ(Load(path), c.result);
    EXPECT_EQ(current.get(), before);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxKinds[0], plat::MessageKind::Error);
    EXPECT_EQ(boxes[0], FileMessage(c.row, path));
    EXPECT_NE(boxes[0].find("\"" + path + "\""), std::string::npos);
    // The number format is what it was before the load.
    EXPECT_EQ(DisplayDecimalSeparator(), ',');
  }
}

TEST_F(FileIOTest, MissingFileIsNotFound) {
  const std::string path = dir / "none.pnz";
  EXPECT_EQ(Load(path), kLoadNotFound);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], FileMessage(6, path));
  EXPECT_EQ(DisplayDecimalSeparator(), ',');
}

// Only regular files are read: a pipe without waiting for a writer, a device without
// reading it, and nothing larger than the largest construction file. Each has its message.
TEST_F(FileIOTest, PipesDevicesAndHugeFilesAreRefusedWithTheirOwnMessages) {
  const std::string pipe = dir / "pipe.pnz";
  ASSERT_TRUE(plat_test::MakeFifo(pipe));
  // The link checks that the kind of file is judged by what the path leads to, not by the link
  // itself.
  ASSERT_EQ(symlink("/dev/urandom", (dir / "random.pnz").c_str()), 0);
  const std::string huge = dir / "huge.pnz";
  const int fd = ::open(huge.c_str(), O_WRONLY | O_CREAT, 0600);
  ASSERT_GE(fd, 0);
  // ftruncate sets the length without any data being written. One byte above the limit is the
  // smallest size that must be refused, and a load that trusted its reading instead of the size
  // would have to take in the whole file first.
  ASSERT_EQ(::ftruncate(fd, static_cast<off_t>(kMaxConstructionFileSize) + 1), 0);
  ::close(fd);
  // The expected texts are Windows-1252 bytes, hence \xF6 and \xDF. The literal is split after
  // \xDF because a hex escape takes in all hex digits that follow, and the "e" of "er" is one.
  const struct {
    std::string path;
    int result;
    const char* says;
  } cases[] = {
      {pipe, kLoadNotRegular, "ist keine gew\xF6hnliche Datei"},
      {"/dev/zero", kLoadNotRegular, "ist keine gew\xF6hnliche Datei"},
      {dir / "random.pnz", kLoadNotRegular, "ist keine gew\xF6hnliche Datei"},
      {huge, kLoadTooLarge, "ist gr\xF6\xDF" "er als 256 MB"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.path);
    // Opening a FIFO for reading normally blocks until a writer opens it too. A load that did so
    // would hang the test, and Fired tells of such a wait.
    plat_test::FifoWatchdog watchdog(pipe, 2000);
    EXPECT_EQ(Load(c.path), c.result);
    EXPECT_FALSE(watchdog.Fired()) << "the load waited on the pipe";
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxKinds[0], plat::MessageKind::Error);
    EXPECT_EQ(boxes[0], LoadResultMessage(c.result, c.path));
    EXPECT_NE(boxes[0].find("\"" + c.path + "\""), std::string::npos) << boxes[0];
    EXPECT_NE(boxes[0].find(c.says), std::string::npos) << boxes[0];
  }
}

// While a scope gives a file another name, the messages of its load use that name.
TEST_F(FileIOTest, TheMessagesOfALoadNameTheShownName) {
  const std::string path = Write("cache-copy", Document("", "", false));
  {
    // Two scopes name the same file and the inner one must win. The third is the latest of all but
    // belongs to another path, so it must not affect this load. Once the block ends, the message
    // has to name the real path again.
    const TShownFileName outer(path, "http://example.org/outer.pnz");
    const TShownFileName inner(path, "http://example.org/figure.pnz");
    const TShownFileName other(dir / "other", "http://example.org/other.pnz");
    EXPECT_EQ(Load(path), kLoadNoHeader);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], FileMessage(23, "http://example.org/figure.pnz"));
    EXPECT_EQ(boxes[0].find(path), std::string::npos);
  }
  EXPECT_EQ(Load(path), kLoadNoHeader);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], FileMessage(23, path));
}

TEST_F(FileIOTest, ValidDocumentReplacesTheConstruction) {
  // A byte order mark and blanks before the declaration are dropped.
  const std::string path = Write("ok.pnz", "\xEF\xBB\xBF  " + Document(FullHeader()));
  TRezObjListe* before = current.get();
  ASSERT_EQ(Load(path), kLoadOk);
  EXPECT_TRUE(boxes.empty());
  ASSERT_TRUE(current);
  EXPECT_NE(current.get(), before);
  EXPECT_FALSE(current->IsLoading());  // the after-load pass ran
  EXPECT_EQ(current->ProgName, "Vestra Planoxa");
  EXPECT_EQ(current->ProgVersion, "3.0.1.2");
  EXPECT_EQ(current->Date, "2020-01-02T03:04:05");
  EXPECT_EQ(current->Copyright, (std::vector<std::string>{"Zeile 1", "Zeile 2"}));
  EXPECT_EQ(current->SignCode, kSign);
  EXPECT_EQ(current->Commands, "1,2,3");
  EXPECT_EQ(current->LinkForward, "next.html");
  EXPECT_EQ(current->AreaDecimals, 4);
  EXPECT_EQ(DisplayDecimalSeparator(), ',');
}

TEST_F(FileIOTest, LoadWithoutAConstructionBuildsOne) {
  current.reset();
  EXPECT_EQ(Load(Write("ok.pnz", Document())), kLoadOk);
  EXPECT_TRUE(current);
}

TEST_F(FileIOTest, UnknownObjectsAreRemovedWithAMessage) {
  // An unknown object does not fail the load: it is dropped and the user is told. The second case
  // has an object that names the first as its parent, which turns the information into a warning
  // and MsgText row 61 into row 62.
  const struct {
    const char* name;
    std::string objects;
    plat::MessageKind kind;
    std::string text;
  } cases[] = {
      {"alone", "<Nonsense id=\"7\" name=\"n\"/>", plat::MessageKind::Information,
       MsgText[60] + MsgText[61] + MsgText[63]},
      {"with dependents", "<Nonsense id=\"7\"/><Unheard id=\"8\"><parents>7</parents></Unheard>",
       plat::MessageKind::Warning, MsgText[60] + MsgText[62] + MsgText[63]},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_EQ(Load(Write("u.pnz", Document(FullHeader(), c.objects))), kLoadOk);
    EXPECT_EQ(current->Count(), 0);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxKinds[0], c.kind);
    EXPECT_EQ(boxes[0], c.text);
    // The box comes while the file is read: the new construction's numbers are in file
    // form then, the system's separator stays.
    EXPECT_EQ(separatorInBox, '.');
    // The separator of the construction and that of the display are kept apart: while the box is
    // open the first is '.', the second still ','. After the load both must be ','.
    EXPECT_EQ(systemSeparatorInBox, ',');
    EXPECT_EQ(current->DecimalSeparator(), ',');
    EXPECT_EQ(DisplayDecimalSeparator(), ',');
  }
}

TEST_F(FileIOTest, AProgramFailureWhileReadingEndsInAFailedLoad) {
  // The scope has to exist before the class is registered, so that the registration falls within
  // it and does not reach the other tests.
  TRezClassRegistryScope scope;
  RegisterRezClass(TFailingKind::Class());
  const struct {
    const char* name;
    std::string objects;
    bool replaced;  // the new construction was built before the failure
  } cases[] = {
      {"out of memory in an element", R"(<Inversion id="6" fail="memory"/>)", false},
      {"a logic error in an element", R"(<Inversion id="6" fail="logic"/>)", false},
      {"out of memory after loading", R"(<Inversion id="6" fail_after="memory"/>)", true},
      {"a logic error after loading", R"(<Inversion id="6" fail_after="logic"/>)", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = Write("fail.pnz", Document(FullHeader(), c.objects));
    TRezObjListe* before = current.get();
    EXPECT_EQ(Load(path), kLoadFailed);
    // A failure while an element is read leaves the old construction in place, while one in the
    // pass after loading comes when the new one has already taken over. The result code and the
    // box are the same, so only the pointer tells the two apart.
    EXPECT_EQ(current.get() == before, !c.replaced);
    ASSERT_EQ(boxes.size(), 1u);  // the failed-load box, no message about unknown objects
    EXPECT_EQ(boxKinds[0], plat::MessageKind::Error);
    EXPECT_EQ(boxes[0], FileMessage(16, path));
    EXPECT_EQ(DisplayDecimalSeparator(), ',');
    // A case may leave a construction whose after-load pass was broken off; the next case starts
    // from a fresh one.
    current = NewConstruction();
  }
  // What the file itself gets wrong stays an unknown object of a file that loads.
  ASSERT_EQ(Load(Write("convert.pnz", Document(FullHeader(), R"(<Inversion id="6" fail="convert"/>)"))), kLoadOk);
  EXPECT_EQ(current->Count(), 0);
  ASSERT_EQ(boxes.size(), 1u);
  EXPECT_EQ(boxes[0], MsgText[60] + MsgText[61] + MsgText[63]);
}

TEST_F(FileIOTest, CompressedFileLoadsLikeItsPlainForm) {
  const std::string doc = Document(FullHeader(), "<Nonsense id=\"7\"/>");
  ASSERT_EQ(Load(Write("plain.pnz", doc)), kLoadOk);
  const std::string plain = SavedText(*current);
  // Copied now because the next load clears the recorded boxes.
  const std::vector<std::string> plainBoxes = {boxes[0]};

  // The header may stand anywhere in the first 20 bytes.
  for (const std::string& prefix : {std::string(), std::string("abcdefgh")}) {
    // With the 8 letters of the longer prefix, the length bytes stand at 8 and 9 and "VESTRA 3.1"
    // fills bytes 10 to 19. That is the last place where the header still lies within the 20
    // bytes.
    ASSERT_EQ(Load(Write("packed.pnz", prefix + Compressed(Compact(doc)))), kLoadOk);
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_EQ(boxes[0], plainBoxes[0]);
    EXPECT_EQ(SavedText(*current), plain);
  }
}

TEST_F(FileIOTest, FileFormatIsDetectedFromTheFirstBytes) {
  // The position matters as much as the format. For a compressed file it must stand right behind
  // the version, where the size follows: 2 + 10 = 12, or 6 + 10 = 16 when a false "VESTRA" comes
  // first and the search has to go on. Otherwise it returns to 0, so that XML is read from its
  // start. With no match, up to 20 bytes of the head come back as the format.
  const struct {
    std::string head;
    std::string format;
    std::size_t position;
  } cases[] = {
      {"<?xml version", "<?xml ", 0},
      {"\xEF\xBB\xBF<?XML v", "<?XML ", 0},
      {std::string("\x0A\x00VESTRA 3.1rest", 16), "VESTRA 3.1", 12},
      {"xxVESTRA 2.6", "VESTRA 2.6", 12},
      {"VESTRAVESTRA 2.7", "VESTRA 2.7", 16},
      {"VESTRA 3.", "VESTRA 3.", 0},
      {"0123456789012345678901234", "01234567890123456789", 0},
  };
  for (const auto& c : cases) {
    plat::ByteReader r(c.head);
    EXPECT_EQ(DetectFileFormat(r), c.format) << c.head;
    EXPECT_EQ(r.Position(), c.position) << c.head;
  }
}

TEST_F(FileIOTest, TruncatedAndMutatedFilesEndInADefinedResult) {
  const std::string doc = Document(FullHeader(), "<Nonsense id=\"7\"/><Unheard id=\"8\"><parents>7</parents></Unheard>");
  const std::vector<std::string> originals = {doc, Compressed(Compact(doc))};
  std::mt19937 rng(11);
  std::vector<std::string> inputs;
  for (const std::string& o : originals) {
    // The step gives about 60 lengths at most, however long the file is: 600 bytes give a step of
    // 11 and the lengths 0, 11, ... 594. Length 0 covers the empty file.
    for (std::size_t len = 0; len < o.size(); len += 1 + o.size() / 60) inputs.push_back(o.substr(0, len));
    for (int i = 0; i < 80; ++i) {
      std::string m = o;
      // Changes one to four bytes, depending on i. The generator has a fixed seed, so the index in
      // the trace is enough to find a failing input again.
      for (int k = 0; k < 1 + i % 4; ++k) m[rng() % m.size()] = static_cast<char>(rng() & 0xFF);
      inputs.push_back(m);
    }
  }
  // The results for missing, irregular and too large files are left out, since the input here is
  // always a small regular file that exists.
  const std::vector<int> defined = {kLoadOk, kLoadNoFormat, kLoadFailed, kLoadNoHeader, kLoadNoOrigin,
                                    kLoadSyntaxError};
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    SCOPED_TRACE(i);
    const int result = Load(Write("fuzz.pnz", inputs[i]));
    EXPECT_NE(std::find(defined.begin(), defined.end(), result), defined.end()) << result;
    ASSERT_TRUE(current);
    if (result != kLoadOk) {
      ASSERT_FALSE(boxes.empty());
      // The last box is the one checked, as a load may show others, such as a warning about
      // replaced characters, before it fails.
      EXPECT_EQ(boxKinds.back(), plat::MessageKind::Error);
    }
    EXPECT_EQ(DisplayDecimalSeparator(), ',');
  }
}

// ---- Saving ----

TEST_F(FileIOTest, SavedFileIsLaidOutInLinesAndReadsBack) {
  ASSERT_EQ(Load(Write("in.pnz", Document(FullHeader()))), kLoadOk);
  const std::string path = dir / "out.pnz";
  ASSERT_EQ(SaveConstruction(path, *current, nullptr, 2), kSaveOk);
  const std::string text = plat::ReadWholeFile(path).value_or("");
  // The schema location is longer than a line and is broken at its blank.
  const std::string ns = "http://www.planoxa.example/xml/pq12";
  const std::string start = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                            "<pq:drawing xmlns:pq=\"" + ns + "\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\""
                            " xsi:schemaLocation=\"" + ns + " \r\n" + ns + ".xsd\">\r\n<header>\r\n<created ";
  EXPECT_EQ(text.substr(0, start.size()), start);
  // The CRLF on both sides is part of the search, so a tag is found only if it has a line of its
  // own.
  const std::size_t header = text.find("\r\n<header>\r\n"), window = text.find("\r\n<windowdata>\r\n"),
                    objects = text.find("\r\n<objlist>\r\n");
  EXPECT_LT(header, window);
  EXPECT_LT(window, objects);
  EXPECT_EQ(text.find("macrolist"), std::string::npos);
  EXPECT_EQ(text.find("grouplist"), std::string::npos);
  // "</pq:drawing>" has 13 characters and the CRLF 2, which makes 15: the file ends with exactly
  // one line break.
  EXPECT_EQ(text.substr(text.size() - 15), "</pq:drawing>\r\n");
  EXPECT_EQ(text.find("\r\n\r\n"), std::string::npos);
  // Copyright lines keep their line breaks across the round trip.
  EXPECT_NE(text.find("Zeile 1&#13;&#10;Zeile 2"), std::string::npos);

  const std::string first = SavedText(*current);
  ASSERT_EQ(Load(path), kLoadOk);
  EXPECT_EQ(current->Copyright, (std::vector<std::string>{"Zeile 1", "Zeile 2"}));
  EXPECT_EQ(current->SignCode, kSign);
  EXPECT_EQ(SavedText(*current), first);
}

// The macros and the groups are written from those read, in the same text. Each section stands in its
// place (header, windowdata, macrolist, objlist, grouplist).
TEST_F(FileIOTest, MacroAndGroupSectionsSurviveASave) {
  // The first macro gathers what a writer could damage: an escaped ampersand and brackets,
  // quotation marks, a line break in a text, letters beyond ASCII and a text long enough to be
  // wrapped. The second has an empty help text and no commands, and must still be kept.
  const std::string macros =
      "<macrolist>\r\n  <macro>\r\n    <name>Mittelsenkrechte &amp; Kreis</name>\r\n"
      "    <helptext>Zeile 1&#13;&#10;Zeile 2 &lt;mit&gt; \"Anf\xC3\xBChrung\" und ein Text, der l\xC3\xA4nger ist "
      "als eine Zeile der Ausgabe, damit er umbrochen wird</helptext>\r\n"
      "    <cmd_list><cmd cmd_type=\"0\"><Point id=\"6\" name=\"A\"><appearance brush_style=\"0\"/><position x=\"1\" y=\"2\"/></Point></cmd><cmd cmd_type=\"0\"><Point id=\"7\" name=\"B\"><appearance brush_style=\"0\"/><position x=\"3\" y=\"2\"/></Point></cmd><cmd cmd_type=\"2\"><MidPoint id=\"8\" name=\"M\"><appearance brush_style=\"0\"/><parents>6;7</parents><position x=\"2\" y=\"2\"/></MidPoint></cmd></cmd_list>\r\n  </macro>\r\n"
      "  <macro><name>Zweites</name><helptext></helptext><cmd_list/></macro>\r\n</macrolist>";
  // These texts are escaped twice. "Gruppe &amp;amp; mehr" parses to "Gruppe &amp; mehr", and that
  // inner "&amp;" must stay as it is; decoding it once more on reading would change what is
  // written.
  const std::string groups =
      "<grouplist><group id=\"3\" comment=\"Gruppe &amp;amp; mehr\" condition=\"x(A) &amp;gt; 0\"/>"
      "<group id=\"35\" comment=\"\" visible=\"true\"/></grouplist>";
  std::string input = Document(FullHeader());
  input.insert(input.find("<objlist>"), macros + "\r\n");
  input.insert(input.find("</pq:drawing>"), groups + "\r\n");
  // What the reader sees of a section: the element without the file's layout.
  auto sectionOf = [](const std::string& fileText, const char* name) {
    std::string text = fileText;
    StripXmlLayout(text);
    plat::XmlDocument doc;
    EXPECT_TRUE(doc.Parse(text).ok);
    return doc.WriteUtf8(doc.DocumentElement().FirstChildElement(name));
  };
  auto sectionNames = [](const std::string& fileText) {
    std::string text = fileText;
    StripXmlLayout(text);
    plat::XmlDocument doc;
    EXPECT_TRUE(doc.Parse(text).ok);
    std::vector<std::string> names;
    for (const plat::XmlNode& e : doc.DocumentElement().ChildElements()) names.push_back(e.Name());
    return names;
  };
  const std::string macroSection = sectionOf(input, "macrolist"), groupSection = sectionOf(input, "grouplist");
  // The input has both characters as references; written again from the parsed document, CR stays
  // a reference while LF appears as itself. The check makes sure that the later comparison of
  // sections really covers such a text.
  ASSERT_NE(macroSection.find("Zeile 1&#13;\nZeile 2"), std::string::npos);  // a line break in a text
  ASSERT_EQ(Load(Write("in.pnz", input)), kLoadOk);

  const std::vector<std::string> order{"header", "windowdata", "macrolist", "objlist", "grouplist"};
  for (const std::uint8_t mode : {1, 2, 3}) {
    SCOPED_TRACE(mode);
    const std::string path = dir / ("out" + std::to_string(mode) + ".pnz");
    ASSERT_EQ(SaveConstruction(path, *current, nullptr, mode), kSaveOk);
    std::string saved = plat::ReadWholeFile(path).value_or("");
    // A compressed file has to be unpacked before its sections can be compared. The short text and
    // the size must be read in this order, because the reader's position afterwards marks the
    // start of the zlib stream.
    if (mode == 1) {
      plat::ByteReader r(saved);
      ReadShortText(r);
      const std::int64_t size = r.ReadInt64();
      ASSERT_GT(size, 0);
      std::string xml;
      ASSERT_TRUE(InflateSized(std::string_view(saved).substr(r.Position()), static_cast<std::size_t>(size), true, xml));
      saved = xml;
    }
    EXPECT_EQ(sectionNames(saved), order);
    EXPECT_EQ(sectionOf(saved, "macrolist"), macroSection);
    EXPECT_EQ(sectionOf(saved, "grouplist"), groupSection);
    // Read again, the construction writes the same file.
    auto again = NewConstruction();
    // Loaded into a construction of its own so that the original stays available for the next mode
    // and for the comparison.
    ASSERT_EQ(LoadConstruction(path, again, nullptr), kLoadOk);
    EXPECT_EQ(SavedText(*again), SavedText(*current));
  }

  // The next file without the sections leaves none behind.
  ASSERT_EQ(Load(Write("plain.pnz", Document(FullHeader()))), kLoadOk);
  const std::string plain = dir / "plain-out.pnz";
  ASSERT_EQ(SaveConstruction(plain, *current, nullptr, 2), kSaveOk);
  EXPECT_EQ(sectionNames(plat::ReadWholeFile(plain).value_or("")),
            (std::vector<std::string>{"header", "windowdata", "objlist"}));
}

// An empty section reads as an empty list, which is not written.
TEST_F(FileIOTest, EmptyMacroAndGroupSectionsAreNotWritten) {
  std::string input = Document(FullHeader());
  // A section holding nothing but a blank must count as empty too, like the self-closing one
  // below.
  input.insert(input.find("<objlist>"), "<macrolist> </macrolist>");
  input.insert(input.find("</pq:drawing>"), "<grouplist/>");
  ASSERT_EQ(Load(Write("in.pnz", input)), kLoadOk);
  const std::string saved = SavedText(*current);
  EXPECT_EQ(saved.find("macrolist"), std::string::npos);
  EXPECT_EQ(saved.find("grouplist"), std::string::npos);
}

// A group whose id is not a decimal integer, or whose "visible" is not a Boolean text,
// ends the reading of the file.
TEST_F(FileIOTest, AMalformedGroupEndsTheLoad) {
  for (const char* group : {"<group id=\"x\" comment=\"\"/>", "<group id=\"2\" comment=\"\" visible=\"vielleicht\"/>"}) {
    SCOPED_TRACE(group);
    std::string input = Document(FullHeader());
    input.insert(input.find("</pq:drawing>"), std::string("<grouplist>") + group + "</grouplist>");
    EXPECT_EQ(Load(Write("in.pnz", input)), kLoadFailed);
  }
}

TEST_F(FileIOTest, CompressedSaveHoldsThePlainDocumentAndLoadsTheSame) {
  ASSERT_EQ(Load(Write("in.pnz", Document(FullHeader()))), kLoadOk);
  const std::string plain = SavedText(*current);
  const std::string path = dir / "out.pnz";
  ASSERT_EQ(SaveConstruction(path, *current, nullptr, 1), kSaveOk);
  const std::string data = plat::ReadWholeFile(path).value_or("");
  plat::ByteReader r(data);
  EXPECT_EQ(ReadShortText(r), "VESTRA 3.1");
  const std::int64_t size = r.ReadInt64();
  std::string xml;
  // Checked before the cast below, where a negative size would become a huge unsigned one.
  ASSERT_GT(size, 0);
  ASSERT_TRUE(InflateSized(std::string_view(data).substr(r.Position()), static_cast<std::size_t>(size), true, xml));
  // rfind with position 0 tries only the start of the text, so a result of 0 means "begins with".
  // The single LF after the declaration belongs to the document's own text; the layout of the
  // other modes uses CRLF.
  EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<pq:drawing xmlns:pq=", 0), 0u);
  EXPECT_EQ(xml.find('\r'), std::string::npos);  // no layout added

  ASSERT_EQ(Load(path), kLoadOk);
  EXPECT_EQ(SavedText(*current), plain);
}

TEST_F(FileIOTest, UnwritableTargetIsRefusedBeforeAnythingChanges) {
  TestConstruction c;
  c.Add();
  TTestObj* gone = c.Add();
  c.list.DeleteObject(gone);
  const int count = c.list.Count(), last = c.list.LastActive();
  // A deleted object stays in the list behind LastActive so that the deletion can be undone. Were
  // the two added objects the only ones, Count would be 2 and LastActive 0.
  ASSERT_LT(last, count - 1);  // an undo range exists

  EXPECT_EQ(SaveConstruction(dir / "missing/out.pnz", c.list, nullptr, 2), kSaveNotWritable);
  EXPECT_EQ(SaveConstruction("", c.list, nullptr, 1), kSaveNotWritable);
  // A save removes the deleted objects from the list. If that came before the target was checked,
  // a refused save would cost the user the undo range without having written anything.
  EXPECT_EQ(c.list.Count(), count);
  EXPECT_EQ(c.list.LastActive(), last);

  if (geteuid() != 0) {  // root may write anything
    const std::string path = Write("ro.pnz", "OLD");
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(SaveConstruction(path, c.list, nullptr, 2), kSaveNotWritable);
    EXPECT_EQ(plat::ReadWholeFile(path).value_or(""), "OLD");
    EXPECT_EQ(c.list.Count(), count);
  }

  // A save that succeeds empties the undo range.
  EXPECT_EQ(SaveConstruction(dir / "ok.pnz", c.list, nullptr, 2), kSaveOk);
  EXPECT_EQ(c.list.LastActive(), c.list.Count() - 1);
  // The deleted object is now really gone, so the list is one shorter and its last entry is
  // active.
  EXPECT_EQ(c.list.Count(), count - 1);
}

// A save never puts a file in the place of a pipe (or of what a link leads to).
TEST_F(FileIOTest, ASaveOntoAPipeIsRefusedAndLeavesIt) {
  TestConstruction c;
  c.Add();
  const std::string pipe = dir / "pipe.pnz";
  ASSERT_TRUE(plat_test::MakeFifo(pipe));
  // The link's target is relative and so resolves in the link's own directory, where the pipe
  // lies.
  ASSERT_EQ(symlink("pipe.pnz", (dir / "link.pnz").c_str()), 0);
  for (const std::string& target : {pipe, dir / "link.pnz"}) {
    SCOPED_TRACE(target);
    plat_test::FifoWatchdog watchdog(pipe, 2000);
    EXPECT_EQ(SaveConstruction(target, c.list, nullptr, 2), kSaveNotRegular);
    EXPECT_FALSE(watchdog.Fired());
    struct stat st {};
    // lstat looks at the name itself without following links, so this proves that the pipe still
    // stands there and was not replaced by a regular file.
    ASSERT_EQ(::lstat(pipe.c_str(), &st), 0);
    EXPECT_TRUE(S_ISFIFO(st.st_mode));
  }
  // Exactly these two entries: a refused save must not leave a file of its own in the directory
  // either.
  EXPECT_EQ(dir.Entries(), (std::vector<std::string>{"link.pnz", "pipe.pnz"}));
  const std::string text = SaveResultText(kSaveNotRegular, pipe);
  EXPECT_NE(text.find("\"" + pipe + "\""), std::string::npos) << text;
  EXPECT_NE(text.find("keine gew\xF6hnliche Datei"), std::string::npos) << text;
}

TEST_F(FileIOTest, FailedSaveKeepsTheOldFile) {
  for (std::uint8_t mode : {1, 2, 3}) {
    SCOPED_TRACE(static_cast<int>(mode));
    const std::string path = Write("keep.pnz", "OLD");
    TestConstruction c;
    // Spoils the writing itself although the target can be written, so the failure comes later
    // than that of an unwritable path. The old content must survive this as well.
    c.list.ProgName = std::string("bad\x01name");  // XML cannot hold the character
    EXPECT_EQ(SaveConstruction(path, c.list, nullptr, mode), kSaveFailed);
    EXPECT_EQ(plat::ReadWholeFile(path).value_or(""), "OLD");
    // A single entry means that neither a partial nor an auxiliary file remains; the same is
    // checked after the successful save.
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"keep.pnz"});

    c.list.ProgName = "good";
    EXPECT_EQ(SaveConstruction(path, c.list, nullptr, mode), kSaveOk);
    // The fallback is "OLD" so that a file that cannot be read fails this check instead of passing
    // as changed.
    EXPECT_NE(plat::ReadWholeFile(path).value_or("OLD"), "OLD");
    EXPECT_EQ(dir.Entries(), std::vector<std::string>{"keep.pnz"});
    EXPECT_EQ(DisplayDecimalSeparator(), ',');
  }
}

// A control character that XML cannot hold, in the file as it stands or as a character
// reference: the file loads with the character replaced and a warning, and what was loaded
// can be saved and reads back the same.
TEST_F(FileIOTest, CharactersXmlCannotHoldAreReplacedAndTheFileCanBeSaved) {
  const struct {
    const char* name;
    std::string objects;
  } cases[] = {
      {"in a name", "<Point id=\"6\" name=\"A\x0E" "B\"><position x=\"1\" y=\"2\"/></Point>"},
      {"as a reference", "<Point id=\"6\" name=\"A&#14;B\"><position x=\"1\" y=\"2\"/></Point>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string header = FullHeader();
    // Puts a control character into the commands as well, so attributes and element texts are both
    // covered: "1,", the byte 1 and "2" load as "1,?2". The literal is split because the hex
    // escape would otherwise swallow the 2.
    header.replace(header.find("1,2,3"), 5, "1,\x01" "2");
    const std::string doc = Document(header, c.objects);
    // The same document goes through both ways of reading, as the replacement must not depend on
    // whether the text came straight from the file or from the zlib stream.
    for (const std::string& data : {doc, Compressed(Compact(doc))}) {
      const std::string path = Write("controls.pnz", data);
      ASSERT_EQ(Load(path), kLoadOk);
      ASSERT_EQ(boxes.size(), 1u);
      EXPECT_EQ(boxKinds[0], plat::MessageKind::Warning);
      EXPECT_EQ(boxes[0], ReplacedCharactersMessage(path));
      EXPECT_NE(boxes[0].find(plat::Utf8ToCp1252("Ungültige Zeichen wurden ersetzt.")), std::string::npos);
      ASSERT_EQ(current->Count(), 1);
      EXPECT_EQ(current->Get(0)->Name, "A?B");
      EXPECT_EQ(current->Commands, "1,?2");

      const std::string saved = dir / "saved.pnz";
      // The three saves go to the same path, so the load further down reads the one of mode 3.
      for (std::uint8_t mode : {1, 2, 3}) ASSERT_EQ(SaveConstruction(saved, *current, nullptr, mode), kSaveOk) << mode;
      const std::string first = SavedText(*current);
      ASSERT_EQ(Load(saved), kLoadOk);
      // The replacement is an ordinary question mark, so the second load has nothing to replace
      // and must not warn again.
      EXPECT_TRUE(boxes.empty()) << boxes.front();
      EXPECT_EQ(current->Get(0)->Name, "A?B");
      EXPECT_EQ(SavedText(*current), first);
    }
  }
}

// Small files of every section and kind the writer knows: saved in both laid-out modes,
// each file is what the first, simple layout rules give for its document, and a file read
// back is written again byte for byte.
TEST_F(FileIOTest, SmallFilesAreWrittenByTheLayoutRulesAndReadBackTheSame) {
  // The coordinate system that the other objects build on. It takes the ids 1 to 5, each parent
  // standing before its children, and the objects added by the cases continue from 6.
  const std::string coords =
      "<Origin id=\"1\" name=\"O\" cosys_type=\"1\" grid_marks=\"2\"><appearance color=\"$00C0C0C0\"/>"
      "<position x=\"0\" y=\"0\"/></Origin>"
      "<Axis id=\"2\" name=\"xa\" label=\"x &amp; \xC3\xA4\"><parents>1</parents><position x1=\"0\" y1=\"0\" x2=\"1\" y2=\"0\"/></Axis>"
      "<Axis id=\"3\" name=\"ya\" label=\"y\"><parents>1</parents><position x1=\"0\" y1=\"0\" x2=\"0\" y2=\"1\"/></Axis>"
      "<UnityPoint id=\"4\" name=\"X_1\"><appearance visible=\"false\"/><parents>2</parents><position x=\"1\" y=\"0\"/></UnityPoint>"
      "<UnityPoint id=\"5\" name=\"Y_1\"><appearance visible=\"false\"/><parents>3</parents><position x=\"0\" y=\"1\"/></UnityPoint>";
  // Used twice with a blank between, this gives a name of 301 characters with a single place where
  // a line may be broken.
  const std::string longName(150, 'n');
  const struct {
    const char* name;
    std::string header, objects, sections;
  } cases[] = {
      {"empty", "<created prog_name=\"a\"/>", "", ""},
      {"full header", FullHeader(), coords, ""},
      {"points and lines", FullHeader(),
       coords + "<Point id=\"6\" name=\"A\" quant=\"0.5\"><appearance color=\"$000000FF\" pen_style=\"2\" "
                "line_width=\"3\" shape=\"5\" brush_style=\"0\" groups=\"6\" add_data2name=\"true\"/>"
                "<position x=\"1.25\" y=\"-2e-07\"/><friends>7</friends></Point>"
                "<Point id=\"7\" name=\"B &lt;&quot;&gt; \xE2\x82\xAC\"><position x=\"3\" y=\"4\"/><friends>6</friends></Point>"
                "<Line id=\"8\" name=\"g\"><parents>6;7</parents></Line>"
                "<Point id=\"9\" name=\"" + longName + " " + longName + "\"><parents>8</parents><position x=\"2\" y=\"3\"/></Point>"
                "<PointWDC id=\"10\" name=\"D\"><parents>1;6</parents><position x=\"0\" y=\"0\" "
                "x_term=\"x(A) + 4\" y_term=\"y(A) - sin(30)\"/></PointWDC>",
       ""},
      {"macro and group sections", FullHeader(), coords,
       "<macrolist><macro><name>M &amp; N</name><helptext>Zeile 1&#13;&#10;Zeile 2 mit einem Text, der "
       "l\xC3\xA4nger ist als eine Zeile der Ausgabe</helptext>"
       "<cmd_list><cmd cmd_type=\"0\"><Point id=\"6\" name=\"A\"><appearance brush_style=\"0\"/><position x=\"1\" y=\"2\"/></Point></cmd><cmd cmd_type=\"0\"><Point id=\"7\" name=\"B\"><appearance brush_style=\"0\"/><position x=\"3\" y=\"2\"/></Point></cmd><cmd cmd_type=\"2\"><MidPoint id=\"8\" name=\"M\"><appearance brush_style=\"0\"/><parents>6;7</parents><position x=\"2\" y=\"2\"/></MidPoint></cmd></cmd_list></macro></macrolist>"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::string input = Document(c.header, c.objects);
    input.insert(input.find("<objlist>"), c.sections);
    ASSERT_EQ(Load(Write("small.pnz", input)), kLoadOk);
    for (std::uint8_t mode : {2, 3}) {
      SCOPED_TRACE(static_cast<int>(mode));
      const std::string path = dir / "small-out.pnz";
      ASSERT_EQ(SaveConstruction(path, *current, nullptr, mode), kSaveOk);
      const std::string saved = plat::ReadWholeFile(path).value_or("");
      // The document the file holds, laid out by the simple rules.
      std::string text = saved;
      // The line breaks of the layout have to go before parsing, or they would be laid out a
      // second time as text of the document.
      StripXmlLayout(text);
      plat::XmlDocument doc;
      ASSERT_TRUE(doc.Parse(text).ok);
      // The expected text is built from the document in the saved file itself, so the time stamp
      // is the same on both sides and need not be removed as in SavedText.
      EXPECT_EQ(saved, layout_reference::RemoveBlankLines(layout_reference::Layout(doc.DocumentNode(), mode)));

      auto again = NewConstruction();
      ASSERT_EQ(LoadConstruction(path, again, nullptr), kLoadOk);
      EXPECT_EQ(SavedText(*again), SavedText(*current));
    }
  }
}

TEST_F(FileIOTest, StripXmlLayoutDropsLeadingBytesAndLayoutCharacters) {
  // All bytes before the first '<' go, so a text without one becomes empty. Tabs and line breaks
  // are removed even inside attribute values and texts, as "1\t2" becoming "12" shows, while
  // blanks stay. A line break that must last therefore has to be written as a character reference.
  const struct {
    std::string in, out;
  } cases[] = {
      {"\xEF\xBB\xBF <a>\r\n\t<b x=\"1\t2\"> t e\nxt </b></a>\r\n", "<a><b x=\"12\"> t ext </b></a>"},
      {"no tag at all", ""},
      {"<", "<"},
  };
  for (const auto& c : cases) {
    std::string text = c.in;
    StripXmlLayout(text);
    EXPECT_EQ(text, c.out);
  }
}

}  // namespace
