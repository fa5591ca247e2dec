/*
 * Carries a construction from file to model and back through the work files of the process.
 * StartFileTarget has to run before the rest, as it makes the Qt application and the model ready.
 * SaveLoadSave writes the first save, loads it into a fresh screen and table, and writes the
 * second from there. ExpectSaveHoldsStill loads the file that second save left behind, so it
 * belongs after SaveLoadSave, with no other write to that path in between.
 */
#include "fuzz/FileFuzzSupport.h"

#include <QGuiApplication>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <exception>

#include "control/FileIO.h"
#include "control/Startup.h"
#include "fuzz/FuzzSupport.h"
#include "platform/Files.h"

namespace fuzz {

const WorkFiles& Files() {
  // Never freed: the exit handler that removes the files still needs the names.
  static const WorkFiles* files = [] {
    // The process id in the folder name keeps targets that run side by side from overwriting each
    // other's files.
    const std::string dir = plat::TempFolder() + "/planoxa-fuzz-" + std::to_string(getpid());
    if (!plat::MakeDirectories(dir)) Fail("no work folder", dir);
    auto* f = new WorkFiles{dir + "/input.pnz", dir + "/first.pnz", dir + "/second.pnz", dir + "/packed.pnz"};
    std::atexit([] {
      const WorkFiles& w = Files();
      // The files go before the folder, since rmdir takes only an empty one. A file that was never
      // written just makes remove fail, which is ignored.
      for (const std::string* p : {&w.input, &w.first, &w.second, &w.packed}) std::remove(p->c_str());
      rmdir(plat::DirectoryOf(w.input).c_str());
    });
    return f;
  }();
  return *files;
}

void StartFileTarget(const char* programName) {
  // Has to be set before the application is made; the 0 keeps a platform already chosen in the
  // environment.
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  // QGuiApplication keeps references to argc and argv, so both must live as long as it does, hence
  // the statics.
  static int argc = 1;
  static std::string name = programName;
  static char* argv[] = {name.data(), nullptr};
  static QGuiApplication* app = new QGuiApplication(argc, argv);  // lives for the whole run
  (void)app;
  PlanoxaStartup();
  StartModel();
  Files();
}

std::unique_ptr<TRezObjListe> Load(const std::string& path, Screen& screen, TValTabData& table) {
  // The list is handed a pointer to the caller's canvas, so the screen must be declared before the
  // list and outlive it.
  auto current = std::make_unique<TRezObjListe>(plat::WindowHandle(), plat::Rect{0, 0, kScreenWidth, kScreenHeight},
                                                &screen.canvas);
  current->SetBuffered(true);
  if (LoadConstruction(path, current, &table) != kLoadOk) return nullptr;
  current->SetScreenRect({0, 0, kScreenWidth, kScreenHeight});
  return current;
}

std::optional<std::string> SaveText(TRezObjListe& construction, const TValTabData& table, const std::string& path) {
  if (SaveConstruction(path, construction, &table, 2) != kSaveOk) {
    // Why, for the report: the writer's own error.
    try {
      SavedFileContents(construction, &table, 2);
    } catch (const std::exception& e) {
      std::fprintf(stderr, "==fuzz== the save failed: %s\n", Escaped(e.what()).c_str());
    }
    return std::nullopt;
  }
  std::optional<std::string> text = plat::ReadWholeFile(path);
  if (text) BlankEditTime(*text);
  return text;
}

TwoSaves SaveLoadSave(TRezObjListe& construction, const TValTabData& table) {
  const WorkFiles& files = Files();
  std::optional<std::string> first = SaveText(construction, table, files.first);
  if (!first) Fail("a construction that loaded does not save");
  Screen again;
  TValTabData table2;
  std::unique_ptr<TRezObjListe> reloaded = Load(files.first, again, table2);
  if (!reloaded) Fail("the saved text does not load", *first);
  std::optional<std::string> second = SaveText(*reloaded, table2, files.second);
  if (!second) Fail("the reloaded construction does not save", *first);
  return {std::move(*first), std::move(*second)};
}

void ExpectSaveHoldsStill(const std::string& second, bool lastDigits) {
  const WorkFiles& files = Files();
  Screen third;
  TValTabData table;
  std::unique_ptr<TRezObjListe> again = Load(files.second, third, table);
  if (!again) Fail("the saved text does not load", second);
  // This overwrites the first save, which is no longer needed: both texts to compare are in
  // memory.
  const std::optional<std::string> next = SaveText(*again, table, files.first);
  if (!next || (*next != second && !(lastDigits && OnlyLastDigitsDiffer(second, *next))))
    Fail("the text still moves after two saves", second, next ? *next : "");
}

}  // namespace fuzz
