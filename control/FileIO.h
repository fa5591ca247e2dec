#pragma once
// Reading a construction file into a construction and writing a construction to a file.
// The reader recognises the format by content, never by the file name: the XML format
// and its zlib-compressed form. The writer writes line-broken XML or the compressed form.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/RezObjListe.h"
#include "platform/ByteStream.h"
#include "platform/XmlDom.h"

// Load results; the values are single bits.
enum : int {
  kLoadOk = 0,
  kLoadNoFormat = 1,      // no recognisable format
  kLoadRepaired = 2,      // older formats: wrong links found and repaired
  kLoadFailed = 4,        // unknown version, or any failure while reading
  kLoadNotFound = 8,      // the file does not exist
  kLoadNoHeader = 16,     // the document has no "header"
  kLoadNoOrigin = 32,     // the header has no "created"
  kLoadSyntaxError = 64,  // the XML parser found a syntax error
  kLoadNotRegular = 128,  // a folder, device, pipe or socket: never read
  kLoadTooLarge = 256,    // larger than kMaxConstructionFileSize: never read
};

// Save results.
enum : int {
  kSaveOk = 0,
  kSaveFailed = 1,       // not written; an existing file is left as it was
  kSaveNotWritable = 2,  // the target may not be written; nothing was done
  kSaveNotRegular = 3,   // the target is a device, pipe or socket; nothing was done
};

// Resource ids of our own for the refusals of the reader and the writer.
enum : int {
  kResNotRegularFile = 63100,  // the file is no regular file ("%s" the file)
  kResFileTooLarge = 63101,    // the file is too large ("%s" the file, "%s" the bound in MB)
  kResSaveNotRegular = 63102,  // appended to the save failure of result 3
  kResIdTooLarge = 63103,      // an object id too large ("%s" the file, "%d" the id)
};

// The largest document a compressed file may announce.
constexpr std::int64_t kMaxCompressedDocumentSize = std::int64_t{256} << 20;
// The largest construction file read: as large as the largest document inflated.
constexpr std::size_t kMaxConstructionFileSize = static_cast<std::size_t>(kMaxCompressedDocumentSize);

// While it lives, the messages of loading the file `path` name `shown` instead: the
// control loads the cache copy of a URL and names the URL. Scopes nest; the innermost
// for a path counts.
class TShownFileName {
 public:
  TShownFileName(std::string path, std::string shown);
  ~TShownFileName();
  TShownFileName(const TShownFileName&) = delete;
  TShownFileName& operator=(const TShownFileName&) = delete;
  // The name the messages give the file: the one of a scope, else the path itself.
  static std::string Of(const std::string& path);

 private:
  std::string path_, shown_;
  TShownFileName* outer_;
};

// Reads the file (a path in the file system's own form) into a new construction. Only a
// regular file of at most kMaxConstructionFileSize bytes is read (128 and 256 else).
// `construction` is the one shown so far: it lends the new one its window, drawing area
// and canvas, and is replaced (and freed) once the new one has been built; when null, a
// bare one stands in. `valueTable` receives the value-table settings (may be null).
// Every result but 0 is shown in an error box that names the file; on 0 the
// construction's after-load pass has run, and a warning box says so when characters
// that XML cannot hold were replaced by '?' while the file was read. The new construction's numbers have "." as
// decimal separator while the file is read; the system's separator, and with it every
// other construction's number texts, stays as it is. `causeText` (may be null) receives
// the box's text when the reader refused the file for a cause of its own (no regular
// file, too large, an object id too large), else it is emptied.
int LoadConstruction(const std::string& fileName, std::unique_ptr<TRezObjListe>& construction,
                     TValTabData* valueTable, std::string* causeText = nullptr);

// The bytes of a construction file: 0, or the result that refuses it (8 not found, 128 no
// regular file, 256 too large, 4 unreadable).
int ReadConstructionBytes(const std::string& fileName, std::optional<std::string>& data);

// Writes the construction in `mode` (1 compressed, 2 line-broken XML, 3 with TABs by
// nesting level; other values write the XML pieces on one line). The undo range and
// unused transformations are dropped first. The file is replaced only once the whole
// text has been written, so a failed save never loses the old file. A device, pipe or
// socket of that name is never replaced (3).
int SaveConstruction(const std::string& fileName, TRezObjListe& construction, const TValTabData* valueTable,
                     std::uint8_t mode);

// The document of the construction as a save writes it: the root and its sections.
void BuildDocument(plat::XmlDocument& document, TRezObjListe& construction, const TValTabData* valueTable);

// The bytes SaveConstruction writes: the same steps (the undo range and unused
// transformations are dropped first) without the file. A character that XML cannot hold
// raises EXmlWriteError.
std::string SavedFileContents(TRezObjListe& construction, const TValTabData* valueTable, std::uint8_t mode);

// Looks at the first 20 bytes: "<?xml" in any case gives the 6 characters from there and
// the position 0; a header "VESTRA d.d" (a blank, digit, point, digit) gives those 10
// characters and the position behind them; anything else gives the 20 bytes (fewer for
// a shorter file) and the position 0.
std::string DetectFileFormat(plat::ByteReader& stream);
// Whether the text is a header of the form "VESTRA 3.1".
bool IsFileVersionHeader(std::string_view text);

// One entry per text line (CR, LF or CR LF); a final line break makes no empty last line.
std::vector<std::string> SplitTextLines(std::string_view text);

// Drops everything before the first "<" and every TAB, CR and LF (inside values too);
// blanks stay.
void StripXmlLayout(std::string& text);

// The header step of reading a parsed document: 16 without "header", 32 without
// "created", 4 when reading fails (a malformed "sign_code" included); otherwise the
// construction is replaced by the one the document describes, placeholders for unknown
// objects are removed (with a message box), and the result is that of ReadXmlMacros.
// The object elements are removed from the document as they are read. An object id too
// large to number by raises objxml::EIdTooLarge (the construction stays as it was):
// LoadConstruction gives 4 for it with a message that names the id.
int ReadXmlHeader(plat::XmlDocument& document, std::unique_ptr<TRezObjListe>& construction,
                  TValTabData* valueTable);
// The macro step: the construction's macros are cleared, then each "macro" element of the
// first "macrolist" becomes one of them; 0, or 1 when one could not be read (the macros
// read before it stay).
int ReadXmlMacros(const plat::XmlNode& root, TRezObjListe& construction);
// One "macro" element of a macro in `element`; true when it could not be built.
bool WriteXmlMacro(plat::XmlDocument& document, const TMakro& macro, plat::XmlNode& element);
// The "macrolist" section; null when the construction has no macros.
plat::XmlNode WriteXmlMacroList(plat::XmlDocument& document, TRezObjListe& construction);

// The message box text of a load result ("%s" filled with the file name, Windows-1252).
// Texts of the results 128 and 256 are resources of our own.
std::string LoadResultMessage(int result, const std::string& fileName1252);
// The warning after a load in which characters XML cannot hold were replaced.
std::string ReplacedCharactersMessage(const std::string& fileName1252);
// The error box text of a file that holds an object id too large to number by.
std::string IdTooLargeMessage(const std::string& fileName1252, std::int32_t id);
// The namespace of written documents: "http://" + home-page host + "/xml/pq12".
std::string ConstructionNamespace();
