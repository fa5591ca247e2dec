#include "control/Startup.h"

#include "base/DebugLog.h"
#include "base/Declar.h"
#include "base/GlobVars.h"
#include "numerics/Random.h"
#include "model/terms/TBaum.h"
#include "platform/Files.h"

namespace {

// Writes the log's closing rule when the module is unloaded (or the process ends).
struct TClosingRule {
  ~TClosingRule() { LogIfDebug("="); }
};

void RunStartup(int argc, char** argv, bool prepareLog) {
  static bool started = false;
  if (started) return;
  started = true;
  plat::SetCommandLine(argc, argv);

  // 1. A translation module replaces the built-in texts from here on.
  LoadLanguageModule(LanguageLookup::First);
  // 2. The term language loads its messages (the object classes registered themselves by
  // name when the program started).
  InitTermMessages();
  // 3. The second lookup also knows ".SLV".
  LoadLanguageModule(LanguageLookup::Second);
  // 4. The registered path of the control, for the debug log's header.
  InitControlPath();
  // 5. The debug log: its folder, debug mode, the old log deleted, the header.
  if (prepareLog) {
    InitDebugLog(ProcessDebugLogSetup(argc, argv));
    static TClosingRule closingRule;
  }
  // 6. Tables from the (possibly translated) resources, random seed, defaults.
  FillMessageTables();
  Randomize();
  DefaultTextFont = plat::Font{};
  InitCoordLimits();
}

}  // namespace

void PlanoxaStartup(int argc, char** argv) { RunStartup(argc, argv, true); }

void PlanoxaStartup() { RunStartup(0, nullptr, false); }
