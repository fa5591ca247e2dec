#pragma once
// The logic of the control shell that needs no widget: the members of its automation
// face, how a property bag's DataFile and a link target become paths and URLs, and the
// status texts of the load road.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "control/CmdExecuter.h"
#include "platform/UrlDownload.h"

// Window messages the control window handles (MSG_LOAD_DATAFILE, MSG_ANIM_BUTTON,
// MSG_ANIM_STEP, MSG_NAVIGATE and MSG_OBJ_COMMAND are declared with their senders).
inline constexpr unsigned MSG_EXEC_AT = 0x84BA;
inline constexpr unsigned MSG_DRAWING_NOTIFY = 0x84BC;

// Results of fetching the DataFile.
enum : int { kFetchShown = 0, kFetchNoFile = -1, kFetchNotLoaded = -3 };

enum class TMemberKind { Bool, Int, Text, Method };

struct TPlanoxaXMember {
  std::int32_t DispId;
  const char* Name;
  TMemberKind Kind;
  bool ReadOnly;
  std::int32_t MinValue = 0, MaxValue = 0;  // an enumeration's range (both 0: any value)
};

// The member of a dispatch id or a name (case-insensitive); none when unknown.
const TPlanoxaXMember* FindMember(std::int32_t dispId);
const TPlanoxaXMember* FindMember(std::string_view name);

// The DataFile a property bag value gives on a page: the page URL's folder (up to and
// including its last "/", ":" or "\") followed by the value's file part. None when the
// page URL is empty (the value is then ignored).
std::optional<std::string> BagDataFile(std::string_view pageUrl, std::string_view bagValue);

// Whether a DataFile is fetched as a URL ("http:", "https:" or "file:" at its start, in
// any case), and whether its downloaded copy is deleted after loading (http and https).
bool IsUrlDataFile(std::string_view dataFile);
bool IsRemoteDataFile(std::string_view dataFile);

// Where a link target leads from a page URL: a ".pnz" target (any case) becomes its
// ".html" page, every "\" becomes "/", and the target is joined to the page's folder.
// Empty when the target or the page's folder is empty, or the join gives nothing.
std::string NavigationUrl(std::string_view pageUrl, std::string_view target);

// The status text after a file that was there did not load, by the load step's result
// (Windows-1252, DataFile for "%s").
std::string LoadFailureStatusText(int loadResult, const std::string& dataFile1252);

// Resource ids of our own for the URL road and the refusals of the automation face.
enum : int {
  kResUrlFailed = 63110,       // "%s" the URL, "%s" the reason; it is tried again
  kResUrlUnreachable = 63111,  // the reasons follow
  kResUrlStatus = 63112,
  kResUrlStalled = 63113,
  kResUrlTimedOut = 63114,
  kResUrlTooLarge = 63115,
  kResUrlBroken = 63116,
  kResUrlCache = 63117,
  kResUrlBad = 63118,
  kResUrlTooLong = 63119,
  kResDataFileTooLong = 63120,
  kResDataFileNul = 63121,
  kResNothingShown = 63122,
};

// The message after a URL DataFile was not fetched (Windows-1252, the DataFile as given
// for "%s"): a "file:" URL's file is not found; an http(s) URL names the cause and says
// that it is tried again.
std::string UrlFailureText(const plat::UrlDownloadResult& download, const std::string& dataFile1252);

// The pause before the next attempt at an http(s) URL that failed, after `previousMs`
// (0 before the first): 250 ms, doubled each time up to 30 s.
int NextUrlRetryPause(int previousMs);
inline constexpr int kFirstUrlRetryPause = 250;
inline constexpr int kLongestUrlRetryPause = 30000;

// The longest DataFile the control takes.
inline constexpr std::size_t kMaxDataFileLength = 4096;

// "PlanoxaX  " with major.minor of a version text "2.6.0.142" (the part before its
// second point); the bare "PlanoxaX  " when the version has fewer than two points.
std::string TitleOfVersion(std::string_view version);

