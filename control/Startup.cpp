#include "control/Startup.h"

#include <cstring>

#include "base/DebugLog.h"
#include "base/Declar.h"
#include "base/GlobVars.h"
#include "model/ParentObj.h"
#include "model/RezBaseLines.h"
#include "model/RezClass.h"
#include "model/RezCoord.h"
#include "model/RezCurve.h"
#include "model/RezLine.h"
#include "model/RezNumbers.h"
#include "model/RezObj.h"
#include "model/RezPoint.h"
#include "numerics/Random.h"
#include "numerics/TBaum.h"
#include "objects/RezHelper.h"
#include "platform/Files.h"

void RegisterObjectClasses() {
  RegisterRezClass(TRezObj::StaticClass());
  RegisterRezClass(TGParentObj::StaticClass());
  // Points, lines and the coordinate system. The abstract bases are known by name too;
  // the object-list readers create only concrete kinds.
  for (const TRezClass* cls :
       {&TGPoint::StaticClass(), &TGXPoint::StaticClass(), &TGCoordPt::StaticClass(), &TGMappedPoint::StaticClass(),
        &TGLine::StaticClass(), &TGStraightLine::StaticClass(), &TGLongLine::StaticClass(),
        &TGBaseLine::StaticClass(), &TGMappedLine::StaticClass(), &TGMirrorLine::StaticClass(),
        &TGMirrorLongLine::StaticClass(), &TGMovedLongLine::StaticClass(), &TGRotatedLongLine::StaticClass(),
        &TGStretchedLongLine::StaticClass(), &TGOrigin::StaticClass(), &TGAxis::StaticClass(),
        &TGaugePoint::StaticClass(), &TGCurve::StaticClass(), &TGNumber::StaticClass(),
        &TGNumberObj::StaticClass(), &TGTermObj::StaticClass()})
    RegisterRezClass(*cls);
  RegisterRezClass(TGUnknown::StaticClass());
  InstallLinePredicates();
}

void PlanoxaStartup() { PlanoxaStartup(0, nullptr); }

void PlanoxaStartup(int argc, char** argv) {
  static bool started = false;
  if (started) return;
  started = true;
  plat::SetCommandLine(argc, argv);

  // 1. A translation module replaces the built-in texts from here on.
  LoadLanguageModule(LanguageLookup::First);
  // 2. The object classes register themselves by name; the term language loads its
  // messages.
  RegisterObjectClasses();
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
