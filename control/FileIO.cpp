/*
 * Loads and saves constructions as laid-out XML or compressed XML, and loads the older stream
 * formats too. A load reads the bytes, detects the format from the first 20 of them, builds the
 * construction and its macros, then runs the after-load pass and shows a message box on failure. A
 * save builds the XML document, turns it into text or packed bytes and only then writes the file.
 * Steps report through the load and save codes, where zero lets a load go on; exceptions are
 * turned into such codes before they reach the caller of LoadConstruction or SaveConstruction.
 */
#include "control/FileIO.h"

#include <algorithm>
#include <optional>
#include <vector>

#include "base/DebugLog.h"
#include "base/Declar.h"
#include "base/Errors.h"
#include "base/Format.h"
#include "base/GlobVars.h"
#include "base/Utility.h"
#include "control/LegacyFileIO.h"
#include "control/MyXMLTools.h"
#include "base/StreamHelpers.h"
#include "model/RezGroup.h"
#include "model/XmlAttr.h"
#include "platform/Dialogs.h"
#include "platform/Files.h"
#include "platform/Text1252.h"

namespace {

bool StartsWithXmlDeclaration(std::string_view text) {
  return text.size() >= 5 && plat::SameText1252(text.substr(0, 5), "<?xml");
}

}  // namespace

// CR LF, a lone CR and a lone LF each end one line. Empty lines between breaks are kept, but a
// break at the end adds none: "a", CR LF, CR LF, "b" gives "a", an empty line and "b", while "a"
// with a single LF gives only "a".
std::vector<std::string> SplitTextLines(std::string_view text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = text.size();
    lines.emplace_back(text.substr(start, end - start));
    start = end + 1;
    if (end < text.size() && text[end] == '\r' && start < text.size() && text[start] == '\n') ++start;
  }
  return lines;
}

namespace {

// The text goes over to the document, which parses it where it stands. `replaced`
// receives how many characters XML cannot hold the parser replaced.
int ParseAndReadHeader(std::string&& utf8, std::unique_ptr<TRezObjListe>& construction, TValTabData* valueTable,
                       std::size_t& replaced) {
  // The document lives only for this call, so the construction must have taken all it needs when
  // ReadXmlHeader returns.
  plat::XmlDocument document;
  const plat::XmlParseResult parsed = document.ParseInPlace(std::move(utf8));
  if (!parsed.ok) return kLoadSyntaxError;
  replaced = parsed.replaced;
  return ReadXmlHeader(document, construction, valueTable);
}

// Steps of a load that give its result; `fromXml` tells the after-load pass the source.
int ReadConstructionFile(const std::string& fileName, std::unique_ptr<TRezObjListe>& construction,
                         TValTabData* valueTable, bool& fromXml, std::size_t& replaced) {
  std::optional<std::string> data;
  // The bytes come back only with kLoadOk, which is zero; any other code ends the load before data
  // is read.
  if (const int refused = ReadConstructionBytes(fileName, data)) return refused;
  plat::ByteReader stream(*data);
  const std::string format = DetectFileFormat(stream);

  // The three formats are told apart in this order: plain XML, no known header at all, then stream
  // versions against compressed XML.
  if (StartsWithXmlDeclaration(format)) {
    std::string text = std::move(*data);
    StripXmlLayout(text);
    fromXml = true;
    return ParseAndReadHeader(std::move(text), construction, valueTable, replaced);
  }
  if (!IsFileVersionHeader(format)) return kLoadNoFormat;
  if (IsStreamFileVersion(format)) {
    // The stream formats read the file from its start, header included.
    fromXml = false;
    return ReadBinaryConstructionData(*data, construction);
  }
  // Compressed XML: the size of the document, then its zlib stream, which must give
  // exactly that many bytes.
  const std::int64_t size = stream.ReadInt64();
  // The size is checked before anything is unpacked, so a wrong number in the file cannot ask for
  // unlimited memory.
  if (size <= 0 || size > kMaxCompressedDocumentSize) return kLoadFailed;
  const std::string_view packed = std::string_view(*data).substr(stream.Position());
  std::string xml;
  if (!InflateSized(packed, static_cast<std::size_t>(size), true, xml)) return kLoadFailed;
  // The packed bytes are released before parsing, so they do not take up memory beside the
  // document. Neither packed nor stream may be used after this.
  data.reset();
  fromXml = true;
  return ParseAndReadHeader(std::move(xml), construction, valueTable, replaced);
}

}  // namespace

// Translates each read error into its load code. The data is set only on success and otherwise
// keeps what it held.
int ReadConstructionBytes(const std::string& fileName, std::optional<std::string>& data) {
  plat::FileReadResult read = plat::ReadRegularFile(fileName, kMaxConstructionFileSize);
  switch (read.error) {
    case plat::FileReadError::None: break;
    case plat::FileReadError::NotFound: return kLoadNotFound;
    case plat::FileReadError::NotRegular: return kLoadNotRegular;
    case plat::FileReadError::TooLarge: return kLoadTooLarge;
    case plat::FileReadError::Unreadable: return kLoadFailed;
  }
  data = std::move(read.data);
  return kLoadOk;
}

std::string ConstructionNamespace() { return "http://" + GlobalSettings.HomePageHost + "/xml/pq12"; }

void BuildDocument(plat::XmlDocument& document, TRezObjListe& construction, const TValTabData* valueTable) {
  // The sections are written from left to right in the braced list, which is also their order in
  // the file.
  plat::XmlNode root = document.CreateDocumentElement("pq:drawing", true);
  const std::string ns = ConstructionNamespace();
  root.SetAttribute("xmlns:pq", ns);
  root.SetAttribute("xmlns:xsi", "http://www.w3.org/2001/XMLSchema-instance");
  root.SetAttribute("xsi:schemaLocation", ns + " " + ns + ".xsd");
  // The sections in their order; "macrolist" and "grouplist" only when the construction has them.
  for (plat::XmlNode section : {construction.WriteHeader(document), construction.WriteWindowData(document, valueTable),
                                WriteXmlMacroList(document, construction), construction.WriteObjList(document),
                                construction.GroupList ? construction.GroupList->WriteXml(document) : plat::XmlNode()}) {
    // A writer with nothing to write returns an empty node, which is passed over here.
    if (section) root.AppendChild(section);
  }
}

bool IsFileVersionHeader(std::string_view text) {
  auto digit = [](char c) { return c >= '0' && c <= '9'; };
  // The header has exactly ten characters, with one digit on each side of the point: "VESTRA 2.1"
  // fits, "VESTRA 10.1" does not.
  return text.size() == 10 && text.substr(0, 7) == "VESTRA " && digit(text[7]) && text[8] == '.' && digit(text[9]);
}

// Returns the start of an XML declaration, a complete version header or, when neither is found,
// the bytes looked at. The stream ends up behind a version header and at 0 in the other cases;
// ReadConstructionFile relies on this to find the size of compressed XML.
std::string DetectFileFormat(plat::ByteReader& stream) {
  stream.Seek(0);
  const std::string head = stream.ReadString(std::min<std::size_t>(20, stream.Size()));
  const std::size_t xml = plat::LowerCase1252(head).find("<?xml");
  // The declaration may stand anywhere in the 20 bytes, so a byte order mark in front does no
  // harm.
  if (xml != std::string::npos) {
    stream.Seek(0);
    return head.substr(xml, 6);
  }
  // Only a complete header of the right shape counts; "VESTRAX" or a header cut off at
  // the end of the 20 bytes is none.
  for (std::size_t p = head.find("VESTRA"); p != std::string::npos; p = head.find("VESTRA", p + 1)) {
    const std::string candidate = head.substr(p, 10);
    if (IsFileVersionHeader(candidate)) {
      stream.Seek(p + 10);
      return candidate;
    }
  }
  stream.Seek(0);
  return head;
}

// Drops what stands before the first "<", then every tab and line break in the whole text, inside
// elements too. Blanks stay. A text without "<" becomes empty.
void StripXmlLayout(std::string& text) {
  const std::size_t lt = text.find('<');
  if (lt == std::string::npos) {
    text.clear();
    return;
  }
  text.erase(0, lt);
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return c == '\t' || c == '\r' || c == '\n'; }),
             text.end());
}

int ReadXmlHeader(plat::XmlDocument& document, std::unique_ptr<TRezObjListe>& construction,
                  TValTabData* valueTable) {
  const plat::XmlNode root = document.DocumentElement();
  // The new construction's numbers stay in file form until its file is read completely.
  std::optional<TRezObjListe::TFileNumberScope> fileNumbers;
  // The scope object is declared outside the try block so that it still lives when the macros are
  // read at the end.
  try {
    const plat::XmlNode header = root ? root.FirstChildElement("header") : plat::XmlNode();
    if (!header) return kLoadNoHeader;
    const plat::XmlNode created = header.FirstChildElement("created");
    if (!created) return kLoadNoOrigin;
    const std::string progName = created.AttributeOr("prog_name");
    const std::string progVersion = created.AttributeOr("prog_version");
    const std::optional<std::string> date = created.Attribute("date");

    std::string copyright;
    std::int32_t signCode = 0;
    if (const plat::XmlNode c = header.FirstChildElement("copyright")) {
      copyright = c.TextContent();
      signCode = objxml::ToDecimal(c.AttributeOr("sign_code")) ^ CopyrightCodeMask;
    }

    // The present construction is handed to CreateFromDocument, so a caller without one first gets
    // an empty one.
    if (!construction) construction = std::make_unique<TRezObjListe>(plat::WindowHandle(), plat::Rect{}, nullptr);
    // The document serves nothing else: its memory goes while the construction grows.
    std::unique_ptr<TRezObjListe> fresh =
        TRezObjListe::CreateFromDocument(root, valueTable, *construction, /*releaseObjects=*/true);
    // The old construction is replaced only once the new one is complete; if CreateFromDocument
    // throws, the caller keeps the old one.
    construction = std::move(fresh);
    // The scope is bound to the construction just moved in, so this must follow the exchange.
    fileNumbers.emplace(*construction);

    // An empty name keeps the one the header reader gave a named version.
    if (!progName.empty()) construction->ProgName = progName;
    construction->ProgVersion = progVersion;
    if (date) construction->Date = *date;
    if (!copyright.empty()) {
      construction->Copyright = SplitTextLines(copyright);
      construction->SignCode = signCode;
    }

    // Unknown objects do not stop the load. The result only chooses whether the user gets an
    // information or a warning.
    const int unknown = construction->RemoveUnknownObjects();
    if (unknown == 1)
      plat::ShowMessageBox(plat::MessageKind::Information, MsgText[60] + MsgText[61] + MsgText[63]);
    else if (unknown == 2)
      plat::ShowMessageBox(plat::MessageKind::Warning, MsgText[60] + MsgText[62] + MsgText[63]);
  } catch (const objxml::EIdTooLarge&) {
    throw;  // the load fails with a message of its own
  } catch (const std::exception& e) {
    DebugLog("Datei nicht lesbar: %s", e.what());
    return kLoadFailed;
  }
  // The macros come last because they are created from the finished construction.
  return ReadXmlMacros(root, *construction);
}

// The old macros go first, so a file without a macro section leaves an empty list and counts as
// success. A macro that throws ends the reading with kLoadNoFormat; those read before it stay in
// the list.
int ReadXmlMacros(const plat::XmlNode& root, TRezObjListe& construction) {
  construction.MacroList.Clear();
  try {
    const plat::XmlNode section = root.FirstChildElement("macrolist");
    if (!section) return 0;
    for (plat::XmlNode e = section.FirstChildElement("macro"); e; e = e.NextSiblingElement("macro")) {
      auto macro = std::make_unique<TMakro>();
      macro->CreateFromXml(construction, e);
      construction.MacroList.Append(std::move(macro));
    }
  } catch (const std::exception& e) {
    DebugLog("Makros nicht lesbar: %s", e.what());
    return kLoadNoFormat;
  }
  return 0;
}

// The result is true on failure, not on success. The element is then empty, so no half-written
// macro can reach the document.
bool WriteXmlMacro(plat::XmlDocument& document, const TMakro& macro, plat::XmlNode& element) {
  try {
    element = document.CreateElement("macro");
    element.AppendElement("name").AppendText(macro.Name);
    element.AppendElement("helptext").AppendText(macro.HelpText);
    element.AppendChild(macro.WriteCmdList(document));
    return false;
  } catch (const std::exception&) {
    element = plat::XmlNode();
    return true;
  }
}

plat::XmlNode WriteXmlMacroList(plat::XmlDocument& document, TRezObjListe& construction) {
  if (construction.MacroList.IsEmpty()) return {};
  plat::XmlNode list = document.CreateElement("macrolist");
  for (int i = 0; i < construction.MacroList.Count(); ++i) {
    plat::XmlNode macro;
    // A macro that cannot be written is left out, and the others are still saved.
    if (!WriteXmlMacro(document, construction.MacroList[i], macro)) list.AppendChild(macro);
  }
  return list;
}

// The head of a chain of TShownFileName objects, linked from the innermost outwards through
// outer_. It is one for the whole program.
TShownFileName*& InnermostShownName() {
  static TShownFileName* innermost = nullptr;
  return innermost;
}

// The initialiser of outer_ reads the old head before the body puts this object in its place.
TShownFileName::TShownFileName(std::string path, std::string shown)
    : path_(std::move(path)), shown_(std::move(shown)), outer_(InnermostShownName()) {
  InnermostShownName() = this;
}

// Restores the head found at construction, so the objects must be destroyed in reverse order of
// creation, as locals in nested scopes are.
TShownFileName::~TShownFileName() { InnermostShownName() = outer_; }

// The innermost entry with exactly this path wins. A path without an entry is shown as it is.
std::string TShownFileName::Of(const std::string& path) {
  for (const TShownFileName* s = InnermostShownName(); s; s = s->outer_)
    if (s->path_ == path) return s->shown_;
  return path;
}

std::string LoadResultMessage(int result, const std::string& fileName1252) {
  if (result == kLoadNotRegular) return FormatMsg(LoadResString(kResNotRegularFile), {fileName1252});
  // The shift by 20 turns bytes into units of 1024 x 1024 for the text: 3145728 becomes 3.
  if (result == kLoadTooLarge)
    return FormatMsg(LoadResString(kResFileTooLarge),
                     {fileName1252, static_cast<unsigned long>(kMaxConstructionFileSize >> 20)});
  // Results without a case of their own get the text of this row.
  int row = 15;
  switch (result) {
    case kLoadNoFormat: row = 16; break;  // the unknown-format text names the cause
    case kLoadRepaired: row = 14; break;
    case kLoadFailed: row = 16; break;
    case kLoadNotFound: row = 6; break;
    case kLoadNoHeader: row = 23; break;
    case kLoadNoOrigin: row = 24; break;
    case kLoadSyntaxError: row = 28; break;
    default: break;
  }
  return FormatMsg(FileMsgText[static_cast<std::size_t>(row)], {fileName1252});
}

std::string ReplacedCharactersMessage(const std::string& fileName1252) {
  return FormatMsg(FileMsgText[29], {fileName1252});
}

std::string IdTooLargeMessage(const std::string& fileName1252, std::int32_t id) {
  return FormatMsg(LoadResString(kResIdTooLarge), {fileName1252, id});
}

// Runs the whole load and shows at most one closing message: an error, or a warning when
// characters were replaced. A failure after the exchange in ReadXmlHeader, such as an unreadable
// macro, leaves the new construction in place, so a caller must not expect the old one after every
// failure.
int LoadConstruction(const std::string& fileName, std::unique_ptr<TRezObjListe>& construction,
                     TValTabData* valueTable, std::string* causeText) {
  int result = kLoadFailed;
  bool fromXml = false;
  std::size_t replaced = 0;
  // An id too large for the construction: the load fails with a message of its own.
  std::optional<std::int32_t> tooLargeId;
  try {
    result = ReadConstructionFile(fileName, construction, valueTable, fromXml, replaced);
  } catch (const objxml::EIdTooLarge& e) {
    DebugLog("Datei nicht lesbar: %s", e.what());
    result = kLoadFailed;
    tooLargeId = e.Id;
  } catch (const std::exception& e) {
    DebugLog("Datei nicht lesbar: %s", e.what());
    result = kLoadFailed;
  }
  // The after-load pass needs a completely read construction. It has a try block of its own, so an
  // exception there also becomes kLoadFailed.
  if (result == kLoadOk) {
    try {
      construction->UpdateAfterLoad(fromXml);
    } catch (const std::exception& e) {
      DebugLog("Datei nicht lesbar: %s", e.what());
      result = kLoadFailed;
    }
  }
  const std::string shown = plat::Utf8ToCp1252(TShownFileName::Of(fileName));
  // Cleared in any case, so a text in it after the call belongs to this load.
  if (causeText) causeText->clear();
  if (result != kLoadOk) {
    const std::string text = tooLargeId ? IdTooLargeMessage(shown, *tooLargeId) : LoadResultMessage(result, shown);
    // Only causes with a text of their own are handed back: an id too large, no regular file, or a
    // file too large. For other failures it stays empty.
    if (causeText && (tooLargeId || result == kLoadNotRegular || result == kLoadTooLarge)) *causeText = text;
    plat::ShowMessageBox(plat::MessageKind::Error, text);
  } else if (replaced > 0) {
    plat::ShowMessageBox(plat::MessageKind::Warning, ReplacedCharactersMessage(shown));
  }
  return result;
}

namespace {

// The bytes of the saved file, in the room they were laid out in, so that the file is
// written from there.
TLayoutText SavedFileText(TRezObjListe& construction, const TValTabData* valueTable, std::uint8_t mode) {
  // The numbers are in file form until the function returns, so the whole document has to be built
  // within it.
  const TRezObjListe::TFileNumberScope fileNumbers(construction);
  // Saving changes the construction: its deleted objects are purged before the document is built.
  construction.PurgeDeleted();
  plat::XmlDocument document;
  BuildDocument(document, construction, valueTable);
  if (mode == 1) {
    const std::string xml = WritePlainXml(document);
    plat::ByteWriter out;
    WriteShortText(out, CurrentFileVersion);
    // This is the size of the XML before packing. The header, this number and the packed bytes
    // follow one another as ReadConstructionFile expects them.
    out.WriteInt64(static_cast<std::int64_t>(xml.size()));
    const std::string packed = DeflateMax(xml);
    out.WriteBytes(packed.data(), packed.size());
    TLayoutText text;
    text.append(out.Data());
    return text;
  }
  // Room for the text with its line breaks (a break for about every 25 characters).
  const std::size_t estimate = document.WrittenSizeEstimate();
  // An eighth is added to the estimate: 8000 characters give room for 9000.
  return TDomToPPXMLParser(mode).LaidOutTextWithoutBlankLines(document.DocumentNode(), estimate + estimate / 8);
}

}  // namespace

// Gives the same bytes that SaveConstruction writes, as a string of their own. The purge of
// deleted objects happens here too.
std::string SavedFileContents(TRezObjListe& construction, const TValTabData* valueTable, std::uint8_t mode) {
  return std::string(std::string_view(SavedFileText(construction, valueTable, mode)));
}

int SaveConstruction(const std::string& fileName, TRezObjListe& construction, const TValTabData* valueTable,
                     std::uint8_t mode) {
  // Both tests come before the text is built, so a target that cannot be written costs no work and
  // leaves the construction unchanged.
  if (!plat::IsReplaceableFile(fileName)) return kSaveNotRegular;
  if (!IsFileWritable(fileName)) return kSaveNotWritable;
  try {
    // The text is complete before writing starts, so an exception while building it ends in
    // kSaveFailed without a partly written file.
    return plat::WriteFileAtomically(fileName, SavedFileText(construction, valueTable, mode)) ? kSaveOk : kSaveFailed;
  } catch (const std::exception&) {
    return kSaveFailed;
  }
}
