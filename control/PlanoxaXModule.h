#pragma once
// What the module's entry points (control/PlanoxaXServer.cpp) need of the widget code,
// without a widget header.
#include "control/PlanoxaXApi.h"

// The module's start-up, once: the Qt application when the host has none, the tables and
// the translation module, the carrier of posted messages and the message boxes of the model.
void PlanoxaXModuleStartup();
// A new control and a new property page, each with one reference for the caller.
plx::IPlanoxaX* NewPlanoxaXControl();
plx::IPropertyPage* NewPlanoxaXPropertyPage();
// Controls and property pages alive now.
int PlanoxaXLiveObjects();
