#pragma once
// A fixture for the tests of the file readers and writers: the model started, a shown
// construction of a known screen size to load into, and a folder for the test's files.
#include <memory>
#include <string>

#include "control/Startup.h"
#include "model/RezObjListe.h"
#include "platform/Files.h"
#include "support/TempDir.h"
#include "support/TestKinds.h"

class ConstructionFileTest : public ModelTest {
 protected:
  void SetUp() override {
    ModelTest::SetUp();
    PlanoxaStartup();
    current = NewConstruction();
  }
  static std::unique_ptr<TRezObjListe> NewConstruction() {
    return std::make_unique<TRezObjListe>(plat::WindowHandle(), plat::Rect{0, 0, 400, 300}, nullptr);
  }
  // The data as a file of the folder; its path.
  std::string Write(const std::string& name, const std::string& data) {
    const std::string path = dir / name;
    EXPECT_TRUE(plat::WriteFileAtomically(path, data));
    return path;
  }

  plat_test::TempDir dir;
  std::unique_ptr<TRezObjListe> current;
};
