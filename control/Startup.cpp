#include "control/Startup.h"

#include <cstring>

#include "base/DebugLog.h"
#include "base/Declar.h"
#include "base/GlobVars.h"
#include "numerics/Random.h"
#include "model/terms/TBaum.h"
#include "platform/Files.h"

void PlanoxaStartup() { PlanoxaStartup(0, nullptr); }

void PlanoxaStartup(int argc, char** argv) {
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
  // 5. Debug mode: "/debug" or "-debug" on the host's command line.
  for (int i = 1; i < argc; ++i)
    if (argv[i] && (std::strcmp(argv[i], "/debug") == 0 || std::strcmp(argv[i], "-debug") == 0))
      SetDebugMode(true);
  // 6. Tables from the (possibly translated) resources, random seed, defaults.
  FillMessageTables();
  Randomize();
  DefaultTextFont = plat::Font{};
  InitCoordLimits();
}
