// Test entry of the control form's tests: a headless widget application and the module's
// start-up (tables, message carrier, message boxes).
#include <QApplication>
#include <gtest/gtest.h>

#include <cstdlib>

#include "control/PlanoxaXModule.h"

int main(int argc, char** argv) {
  if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  PlanoxaXModuleStartup();
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
