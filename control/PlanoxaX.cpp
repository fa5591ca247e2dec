/*
 * Looks up automation members in a constant table, turns page URLs and file values into the
 * addresses to load or visit, and chooses the texts and the pause that follow a failed load. The
 * functions keep no state between calls, so the caller has to carry the previous retry pause.
 * Member names, URL schemes and the file extension all go through the same case-insensitive
 * comparison. The message functions take the DataFile in Windows-1252, and the remote test inside
 * them converts it to UTF-8 first.
 */
#include "control/PlanoxaX.h"

#include <array>
#include <cctype>

#include "base/Declar.h"
#include "base/Format.h"
#include "base/GlobVars.h"
#include "base/Utility.h"
#include "control/FileIO.h"
#include "platform/Files.h"
#include "platform/Text1252.h"

namespace {

// The ids must agree with the DispId values in PlanoxaXApi.h. The order is free, since both
// lookups scan the table. The array size must match the number of rows: with fewer rows the rest
// would have a null Name, which the lookup by name cannot compare.
const std::array<TPlanoxaXMember, 20> kMembers = {{
    {1, "Visible", TMemberKind::Bool, false},
    {2, "AutoScroll", TMemberKind::Bool, false},
    {3, "AutoSize", TMemberKind::Bool, false},
    {4, "AxBorderStyle", TMemberKind::Int, false, 0, 3},
    {-518, "Caption", TMemberKind::Text, false},
    {-501, "Color", TMemberKind::Int, false},
    {-512, "Font", TMemberKind::Text, false},
    {5, "KeyPreview", TMemberKind::Bool, false},
    {6, "PixelsPerInch", TMemberKind::Int, false},
    {7, "PrintScale", TMemberKind::Int, false, 0, 2},
    {8, "Scaled", TMemberKind::Bool, false},
    {9, "Active", TMemberKind::Bool, true},
    {10, "DropTarget", TMemberKind::Bool, false},
    {11, "HelpFile", TMemberKind::Text, false},
    {12, "DoubleBuffered", TMemberKind::Bool, false},
    {13, "VisibleDockClientCount", TMemberKind::Int, true},
    {-514, "Enabled", TMemberKind::Bool, false},
    {14, "Cursor", TMemberKind::Int, false, -32768, 32767},
    {-552, "AboutBox", TMemberKind::Method, true},
    {15, "DataFile", TMemberKind::Text, false},
}};

bool SameNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // The cast to unsigned char is needed because tolower is undefined for negative values other
  // than EOF, which a plain char can hold for non-ASCII text.
  for (std::size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
      return false;
  return true;
}

bool StartsNoCase(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && SameNoCase(text.substr(0, prefix.size()), prefix);
}

}  // namespace

const TPlanoxaXMember* FindMember(std::int32_t dispId) {
  // The result points into the static table, so it stays valid and the caller must not delete it.
  for (const TPlanoxaXMember& m : kMembers)
    if (m.DispId == dispId) return &m;
  return nullptr;
}

const TPlanoxaXMember* FindMember(std::string_view name) {
  for (const TPlanoxaXMember& m : kMembers)
    if (SameNoCase(m.Name, name)) return &m;
  return nullptr;
}

std::optional<std::string> BagDataFile(std::string_view pageUrl, std::string_view bagValue) {
  if (pageUrl.empty()) return std::nullopt;
  // The folder in the bag value is dropped: page "a/p.html" and value "c/b.pnz" give "a/b.pnz", a
  // file beside the page.
  return ExtractDirPart(pageUrl) + ExtractFilePart(bagValue);
}

bool IsUrlDataFile(std::string_view dataFile) {
  return StartsNoCase(dataFile, "http:") || StartsNoCase(dataFile, "https:") || StartsNoCase(dataFile, "file:");
}

bool IsRemoteDataFile(std::string_view dataFile) {
  return StartsNoCase(dataFile, "http:") || StartsNoCase(dataFile, "https:");
}

std::string NavigationUrl(std::string_view pageUrl, std::string_view target) {
  if (target.empty()) return {};
  std::string to(target);
  for (char& c : to)
    if (c == '\\') c = '/';
  // The size test keeps the subtraction from wrapping on targets shorter than the extension.
  // "sub\A.PNZ" becomes "sub/A.html", but a target with anything after ".pnz" keeps its extension.
  if (to.size() >= 4 && SameNoCase(std::string_view(to).substr(to.size() - 4), ".pnz"))
    to = to.substr(0, to.size() - 4) + ".html";
  const std::string dir = ExtractDirPart(pageUrl);
  if (dir.empty()) return {};
  return JoinUrlPath(dir, to);
}

std::string LoadFailureStatusText(int loadResult, const std::string& dataFile1252) {
  // The result is compared as a whole, not bit by bit, so a value without a case of its own gets
  // the default text.
  switch (loadResult) {
    case 1: return std::string(FileMsgText[17]);
    case 2: return FormatMsg(FileMsgText[22], {dataFile1252});
    case 4: return FormatMsg(FileMsgText[16], {dataFile1252});
    case 8: return FormatMsg(FileMsgText[6], {dataFile1252});
    // The reader's refusals name their cause here as in their message box.
    case kLoadNotRegular:
    case kLoadTooLarge: return LoadResultMessage(loadResult, dataFile1252);
    default: return FormatMsg(FileMsgText[23], {dataFile1252});
  }
}

std::string UrlFailureText(const plat::UrlDownloadResult& download, const std::string& dataFile1252) {
  using plat::UrlDownloadFailure;
  // For a DataFile that is not http or https the download result is ignored, and the text is the
  // one LoadFailureStatusText gives for result 8.
  if (!IsRemoteDataFile(plat::Cp1252ToUtf8(dataFile1252))) return FormatMsg(FileMsgText[6], {dataFile1252});
  std::string reason;
  switch (download.failure) {
    case UrlDownloadFailure::Unreachable: reason = LoadResString(kResUrlUnreachable); break;
    case UrlDownloadFailure::HttpStatus: reason = FormatMsg(LoadResString(kResUrlStatus), {download.httpStatus}); break;
    case UrlDownloadFailure::Stalled: reason = LoadResString(kResUrlStalled); break;
    case UrlDownloadFailure::TimedOut: reason = LoadResString(kResUrlTimedOut); break;
    case UrlDownloadFailure::TooLarge:
      // The shift by 20 turns bytes into whole mebibytes, so 67108864 would show as 64. The limit
      // comes from default options, so the number is right only for downloads made with that
      // default.
      reason = FormatMsg(LoadResString(kResUrlTooLarge), {static_cast<long long>(plat::UrlDownloadOptions{}.maxBytes >> 20)});
      break;
    case UrlDownloadFailure::CacheUnwritable: reason = LoadResString(kResUrlCache); break;
    case UrlDownloadFailure::BadUrl:
    case UrlDownloadFailure::NoFile: reason = LoadResString(kResUrlBad); break;
    case UrlDownloadFailure::TooLong:
      reason = FormatMsg(LoadResString(kResUrlTooLong), {static_cast<unsigned long>(plat::kMaxUrlLength)});
      break;
    // None shares the text of a broken download, so the message still has a reason if no cause was
    // recorded.
    case UrlDownloadFailure::Broken:
    case UrlDownloadFailure::None: reason = LoadResString(kResUrlBroken); break;
  }
  return FormatMsg(LoadResString(kResUrlFailed), {dataFile1252, reason});
}

int NextUrlRetryPause(int previousMs) {
  if (previousMs < kFirstUrlRetryPause) return kFirstUrlRetryPause;
  // From 0 the pauses run 250, 500, 1000, 2000, 4000, 8000, 16000, 30000. Comparing with half the
  // limit before doubling caps 16000 at 30000 and keeps large values from overflowing.
  return previousMs >= kLongestUrlRetryPause / 2 ? kLongestUrlRetryPause : previousMs * 2;
}

std::string TitleOfVersion(std::string_view version) {
  std::string title = "PlanoxaX  ";
  const std::size_t first = version.find('.');
  if (first == std::string_view::npos) return title;
  const std::size_t second = version.find('.', first + 1);
  if (second == std::string_view::npos) return title;
  return title + std::string(version.substr(0, second));
}
