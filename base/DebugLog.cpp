#include "base/DebugLog.h"

#include <ctime>

#include "base/GlobVars.h"
#include "base/Utility.h"
#include "platform/Files.h"
#include "platform/LogSupport.h"
#include "platform/Text1252.h"

namespace {

constexpr const char* kLogName = "debug.txt";
constexpr const char* kMarkerName = "debug.debug";
constexpr std::size_t kRuleLength = 80;

struct LogState {
  bool debugMode = false;
  std::string folder;  // empty: no log
  std::string modulePath, moduleName, moduleFolder;
  std::string hostPath, runFolder;
  std::vector<std::string> hostArgs;
  TLogClock clock;
};

// Never destroyed, so that a line written while the process or the module ends (the
// closing rule) still finds it.
LogState& State() {
  static LogState* state = new LogState;
  return *state;
}

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

std::string InFolder(const std::string& folder, const char* name) {
  return folder == "/" ? folder + name : folder + "/" + name;
}

bool SameAsciiNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    auto fold = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; };
    if (fold(a[i]) != fold(b[i])) return false;
  }
  return true;
}

TLogClockTime SystemClock() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec};
}

TLogClockTime Now() {
  const LogState& state = State();
  return state.clock ? state.clock() : SystemClock();
}

std::string TwoDigits(int v) {
  if (v < 0 || v > 99) return std::to_string(v);
  return std::string(1, static_cast<char>('0' + v / 10)) + static_cast<char>('0' + v % 10);
}

// One line to the file: rules expanded, the leading "!", "-" or "=" taken off, other
// lines stamped with the time. A line break inside a value would start a line that
// the program never wrote, so breaks become blanks.
void WriteLine(std::string line, bool isUtf8) {
  const LogState& state = State();
  if (state.folder.empty()) return;
  for (char& c : line)
    if (c == '\r' || c == '\n') c = ' ';
  if (line == "-" || line == "=") line.assign(kRuleLength, line[0]);
  if (!line.empty() && (line[0] == '!' || line[0] == '-' || line[0] == '=')) {
    line.erase(0, 1);
  } else {
    line = LogTimeText(Now()) + "   " + line;
  }
  std::string text = isUtf8 ? std::move(line) : plat::Cp1252ToUtf8(line);
  text += '\n';
  plat::AppendToOwnFile(InFolder(state.folder, kLogName), text);
}

// A header line: its values are paths and system texts, already UTF-8.
template <class... Args>
void HeaderLine(TLogFormat<Args...> format, const Args&... args) {
  WriteLine(FormatMsg(format.Text(), {FmtArg(debuglog_detail::ArgText(args))...}), true);
}

std::string Tabbed(const std::string& value) { return "\t" + value; }

// The folder for the log, the first usable of: the application-data folder, the module's
// folder, a folder of this user's own in the temporary folder. The temporary folder is
// shared with every other program and user, so the log takes a private folder there
// rather than deleting and writing a "debug.txt" that may be another's.
std::string ChooseFolder(const TDebugLogSetup& setup, const std::string& moduleFolder) {
  std::string folder;
  if (GetAppDataLogFolder(setup.appDataFolder, folder)) return folder;
  if (!moduleFolder.empty() && IsFolderWritable(moduleFolder)) return moduleFolder;
  std::string temp = WithoutTrailingSlashes(setup.tempFolder);
  if (temp.empty() || !plat::DirectoryExists(temp)) temp = "/tmp";
  if (!plat::DirectoryExists(temp)) return {};
  return plat::PrivateFolderIn(temp, "Planoxa");
}

}  // namespace

namespace debuglog_detail {
void WriteFilledLine(std::string line) { WriteLine(std::move(line), false); }
}  // namespace debuglog_detail

bool IsDebugMode() { return State().debugMode; }

const std::string& DebugLogFolder() { return State().folder; }

std::string DebugLogPath() {
  const std::string& folder = State().folder;
  return folder.empty() ? std::string() : InFolder(folder, kLogName);
}

void SetDebugLogClock(TLogClock clock) { State().clock = std::move(clock); }

std::string LogTimeText(const TLogClockTime& t) {
  return TwoDigits(t.hour) + ":" + TwoDigits(t.minute) + ":" + TwoDigits(t.second);
}

std::string LogDateTimeText(const TLogClockTime& t) {
  return TwoDigits(t.day) + "." + TwoDigits(t.month) + "." + std::to_string(t.year) + " " + LogTimeText(t);
}

bool IsFolderWritable(const std::string& folder) {
  return plat::CanCreateFileIn(WithoutTrailingSlashes(folder));
}

bool GetAppDataLogFolder(const std::string& appDataFolder, std::string& folder) {
  folder.clear();
  const std::string base = WithoutTrailingSlashes(appDataFolder);
  if (base.empty()) return false;
  const std::string candidate = InFolder(base, "Planoxa");
  // A folder that exists but takes no file would leave the log unwritten; the next
  // place in the order is taken instead.
  if (!plat::MakeDirectories(candidate) || !IsFolderWritable(candidate)) return false;
  folder = candidate;
  return true;
}

bool DebugModeRequested(const std::string& moduleFolder, const std::vector<std::string>& hostArgs) {
  if (!moduleFolder.empty() && plat::FileExists(InFolder(moduleFolder, kMarkerName))) return true;
  for (const std::string& arg : hostArgs)
    if (SameAsciiNoCase(arg, "/debug") || SameAsciiNoCase(arg, "-debug")) return true;
  return false;
}

TDebugLogSetup ProcessDebugLogSetup(int argc, char** argv) {
  TDebugLogSetup setup;
  setup.modulePath = plat::ThisModulePath();
  setup.hostPath = plat::HostExecutablePath();
  for (int i = 1; i < argc && argv && argv[i]; ++i) setup.hostArgs.emplace_back(argv[i]);
  setup.appDataFolder = GetAppDataFolder();
  setup.tempFolder = plat::TempFolder();
  return setup;
}

void InitDebugLog(const TDebugLogSetup& setup) {
  LogState& state = State();
  state.modulePath = setup.modulePath;
  state.moduleName = plat::FileNameOf(setup.modulePath);
  state.moduleFolder = WithoutTrailingSlashes(plat::DirectoryOf(setup.modulePath));
  state.hostPath = setup.hostPath;
  state.runFolder = WithoutTrailingSlashes(plat::DirectoryOf(setup.hostPath));
  state.hostArgs = setup.hostArgs;
  state.folder = ChooseFolder(setup, state.moduleFolder);
  state.debugMode = DebugModeRequested(state.moduleFolder, state.hostArgs);
  WriteLogHeader();
}

void ResetDebugLog() {
  LogState& state = State();
  state = LogState{};
}

void WriteLogHeader() {
  const LogState& state = State();
  if (state.folder.empty()) return;
  const std::string path = InFolder(state.folder, kLogName);
  // Only a regular file is removed: a link planted at the log's name stays, and so does
  // the file it names (the writes below refuse the link as well).
  plat::RemoveRegularFile(path);
  if (!state.debugMode) return;

  const plat::OsVersionInfo os = plat::OperatingSystemVersion();
  const plat::LocaleInfo locale = plat::UserLocale();
  std::string args;
  for (const std::string& arg : state.hostArgs) {
    if (!args.empty()) args += " | ";
    args += arg;
  }
  // This system has neither the compiled-help viewer nor the embedded browser that the
  // header reports on: both stand as not installed, without versions.
  const std::string helpInstalled = "NO", browserInstalled = "NO";

  HeaderLine("!Filename:             %s", Tabbed(path));
  HeaderLine("!Date:                 %s", Tabbed(LogDateTimeText(Now())));
  HeaderLine("!Operating System:      %s %d.%d.%d", Tabbed(os.name), os.major, os.minor, os.build);
  HeaderLine("!SysLocale.DefaultLCID: %s", Tabbed(locale.name));
  HeaderLine("!SysLocale.PriLangID:   %s", Tabbed(locale.language));
  HeaderLine("!SysLocale.SubLangID:   %s", Tabbed(locale.territory));
  HeaderLine("!DecimalSeparator:      %s", Tabbed(std::string(1, DisplayDecimalSeparator())));
  HeaderLine("-");
  HeaderLine("!EXE Path =          %s", Tabbed(state.hostPath));
  HeaderLine("!EXE Version =       %s", Tabbed(GetFileVersionText(state.hostPath)));
  HeaderLine("!OCX Path =          %s", Tabbed(ControlModulePath));
  if (!ControlModulePath.empty()) HeaderLine("!OCX Version =       %s", Tabbed(GetFileVersionText(ControlModulePath)));
  HeaderLine("!Cmdline Param(s) =  %s", Tabbed(args));
  HeaderLine("!_RunDir =           %s", Tabbed(state.runFolder));
  HeaderLine("!_ModuleName =       %s", Tabbed(state.moduleName));
  HeaderLine("!_ModuleDir =        %s", Tabbed(state.moduleFolder));
  HeaderLine("-");
  HeaderLine("!_hhInstalled =      %s", Tabbed(helpInstalled));
  HeaderLine("!_hhVerStr =         %s", Tabbed(""));
  HeaderLine("!_hhFriendlyVerStr = %s", Tabbed(""));
  HeaderLine("-");
  HeaderLine("!_ieInstalled =      %s", Tabbed(browserInstalled));
  HeaderLine("!_ieVerStr =         %s", Tabbed(""));
  HeaderLine("!_ieFriendlyVerStr = %s", Tabbed(""));
  HeaderLine("=");
}
