#pragma once
// The diagnostic log "debug.txt". In debug mode (a file "debug.debug" beside the control's
// module, or "/debug" or "-debug" on the host's command line) the start-up writes a header
// with facts about the machine, the host and the control, and any code of the system
// can add time-stamped lines.
//
// A line is made from a format that must be a literal known at compile time: "%s" takes
// a text, "%d" an integer, "%%" is a percent sign, and the placeholders must match the
// arguments in number and kind, or the call does not compile. A text read from a file can
// therefore only ever be an argument, never a format. Texts are Windows-1252, as all texts
// of the model; the file is written in UTF-8.
//
// Lines beginning with "!", "-" or "=" lose that character and get no time stamp; a line
// of just "-" or "=" is a rule of 79 such characters. Every other line starts with the
// time ("14:05:09") and three blanks.
#include <concepts>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "base/Format.h"

// ---- Checked formats ------------------------------------------------------------------

namespace debuglog_detail {

template <class T>
inline constexpr bool kIsText = std::is_convertible_v<const T&, std::string_view> && !std::is_null_pointer_v<T>;
template <class T>
inline constexpr bool kIsInteger = std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> &&
                                   !std::is_same_v<T, signed char> && !std::is_same_v<T, unsigned char> &&
                                   !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> &&
                                   !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t>;

// Never defined: a format that does not fit its arguments calls it while being checked at
// compile time, which the compiler reports under this name.
void LogFormatDoesNotFitItsArguments();

template <class... Args>
consteval void CheckFormat(std::string_view format) {
  constexpr std::size_t count = sizeof...(Args);
  constexpr bool text[] = {kIsText<Args>..., false};
  constexpr bool integer[] = {kIsInteger<Args>..., false};
  std::size_t used = 0;
  for (std::size_t i = 0; i < format.size(); ++i) {
    if (format[i] != '%') continue;
    if (i + 1 >= format.size()) LogFormatDoesNotFitItsArguments();
    const char kind = format[++i];
    if (kind == '%') continue;
    if (used >= count) LogFormatDoesNotFitItsArguments();
    if (kind == 's' ? !text[used] : kind == 'd' ? !integer[used] : true) LogFormatDoesNotFitItsArguments();
    ++used;
  }
  if (used != count) LogFormatDoesNotFitItsArguments();
}

template <class... Args>
class TCheckedFormat {
 public:
  template <class S>
    requires std::convertible_to<const S&, std::string_view>
  consteval TCheckedFormat(const S& format) : text_(format) {
    CheckFormat<Args...>(text_);
  }
  constexpr std::string_view Text() const { return text_; }

 private:
  std::string_view text_;
};

template <class T>
std::string ArgText(const T& value) {
  if constexpr (std::is_pointer_v<T>) {
    return value ? std::string(value) : std::string();
  } else if constexpr (kIsText<T>) {
    return std::string(std::string_view(value));
  } else {
    return std::to_string(value);
  }
}

// Writes one filled line (Windows-1252) to the log file, debug mode or not.
void WriteFilledLine(std::string line);

}  // namespace debuglog_detail

// The format type of a call with these arguments; the arguments are not used in
// deducing it.
template <class... Args>
using TLogFormat = debuglog_detail::TCheckedFormat<std::remove_cvref_t<std::type_identity_t<Args>>...>;

// ---- Writing lines ----------------------------------------------------------------------

bool IsDebugMode();

// Writes one line whether or not debug mode is on (nothing when the log has no folder or
// its file cannot be opened).
template <class... Args>
void WriteLogLine(TLogFormat<Args...> format, const Args&... args) {
  debuglog_detail::WriteFilledLine(FormatMsg(format.Text(), {FmtArg(debuglog_detail::ArgText(args))...}));
}

// Writes the line only in debug mode.
template <class... Args>
void LogIfDebug(TLogFormat<Args...> format, const Args&... args) {
  if (IsDebugMode()) WriteLogLine<Args...>(format, args...);
}

// The entry point the rest of the system uses: one line in debug mode.
template <class... Args>
void DebugLog(TLogFormat<Args...> format, const Args&... args) {
  LogIfDebug<Args...>(format, args...);
}

// ---- Preparation at start-up ----------------------------------------------------------

// What the preparation needs to know of the process.
struct TDebugLogSetup {
  std::string modulePath;             // the control's module file
  std::string hostPath;               // the host program
  std::vector<std::string> hostArgs;  // the host's command-line parameters, program excluded
  std::string appDataFolder;          // the per-user application-data folder; empty: none
  std::string tempFolder;             // the system's temporary folder
};

// This process: the module that holds this code, the host program, the given command
// line (argv[0] is the program) and the system's folders.
TDebugLogSetup ProcessDebugLogSetup(int argc, char** argv);

// Chooses the log's folder, sets debug mode and writes the header (WriteLogHeader).
// Called once by the module's start-up; a later call starts over (tests).
void InitDebugLog(const TDebugLogSetup& setup);
// Deletes an old log and, in debug mode, writes the header.
void WriteLogHeader();
// Back to the state before any preparation: no folder, debug mode off, the system clock.
void ResetDebugLog();

// The folder of the log, empty before the preparation or when no folder was usable.
const std::string& DebugLogFolder();
// The log file's full path, empty without a folder.
std::string DebugLogPath();

// "<application data>/Planoxa", made with its missing parents; false when the
// application-data folder is empty or the folder cannot be made or written to.
bool GetAppDataLogFolder(const std::string& appDataFolder, std::string& folder);
// Whether a file can be created in the folder (without touching any file already there).
bool IsFolderWritable(const std::string& folder);
// Whether debug mode is asked for: "debug.debug" in the module's folder, or a parameter
// "/debug" or "-debug" in any case.
bool DebugModeRequested(const std::string& moduleFolder, const std::vector<std::string>& hostArgs);

// ---- Clock ---------------------------------------------------------------------------

struct TLogClockTime {
  int year = 0, month = 0, day = 0;
  int hour = 0, minute = 0, second = 0;
};
using TLogClock = std::function<TLogClockTime()>;
// The clock of the time stamps and the header's date; an empty one is the system's
// local time.
void SetDebugLogClock(TLogClock clock);
// "14:05:09" and "05.03.2024 14:05:09".
std::string LogTimeText(const TLogClockTime& t);
std::string LogDateTimeText(const TLogClockTime& t);
