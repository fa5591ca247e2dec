#pragma once
// Shared pieces of the fuzz targets that read construction files as the control does: the
// work files of the process, the drawing area a construction gets, loading and saving.
#include <memory>
#include <optional>
#include <string>

#include "model/RezObjListe.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"

namespace fuzz {

constexpr int kScreenWidth = 400, kScreenHeight = 300;

// The files of this process in a folder of its own (removed at exit): the input, and the
// saves.
struct WorkFiles {
  std::string input, first, second, packed;
};
const WorkFiles& Files();

// The drawing area the viewer gives a construction: a bitmap and its canvas.
struct Screen {
  plat::Bitmap bitmap{kScreenWidth, kScreenHeight};
  plat::Canvas canvas{bitmap};
};

// The start of a target that reads files: a Qt application without a screen (fonts and
// text drawing need one), the program's and the model's start-up, the work files.
void StartFileTarget(const char* programName);

// Loads a file as the viewer does; null when it does not load.
std::unique_ptr<TRezObjListe> Load(const std::string& path, Screen& screen, TValTabData& table);

// Saves the construction as XML text and reads the text back, with the time of the save
// blanked; none when the save fails (the writer's error then goes to the error output).
std::optional<std::string> SaveText(TRezObjListe& construction, const TValTabData& table, const std::string& path);

// The construction saved as XML text (into the first work file), that save loaded and
// saved again (into the second); a failure of any step fails the run.
struct TwoSaves {
  std::string first, second;
};
TwoSaves SaveLoadSave(TRezObjListe& construction, const TValTabData& table);

// The second save loaded and saved once more gives the same text (or, when
// `lastDigits`, one whose numbers are at most a few units in the last place off).
void ExpectSaveHoldsStill(const std::string& second, bool lastDigits);

}  // namespace fuzz
