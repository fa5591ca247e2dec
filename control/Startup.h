#pragma once
// The start-up code of the control module: runs once, before any control is created,
// in the order the tables and the translation module need.

// Runs the start-up sequence once; later calls do nothing. The arguments are the host
// program's command line.
void PlanoxaStartup(int argc, char** argv);
// The same without a command line (tests).
void PlanoxaStartup();
