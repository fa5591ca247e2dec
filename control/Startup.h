#pragma once
// The start-up code of the control module: runs once, before any control is created,
// in the order the tables and the translation module need.

// Runs the start-up sequence once, as the control's module does when a host loads it;
// later calls do nothing. The arguments are the host program's command line. The debug
// log is prepared here, and a closing rule ends it when the module is unloaded.
void PlanoxaStartup(int argc, char** argv);
// The same for programs that link the control's libraries without loading its module
// (tests, benchmarks, fuzz targets): no command line, and the debug log stays off and its
// folder untouched.
void PlanoxaStartup();
