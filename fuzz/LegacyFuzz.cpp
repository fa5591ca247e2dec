// Fuzz target of the reader of the older stream files (versions 0.9 to 2.6): the input is
// a file's bytes when it starts with a "VESTRA" header; otherwise the first byte picks a
// version whose header goes in front of the other bytes. A file that loads (read and
// converted) is saved as XML text, that text is loaded and saved again, and the two texts
// must be equal (but for the time stamp of the save).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "base/StreamHelpers.h"
#include "control/FileIO.h"
#include "fuzz/FileFuzzSupport.h"
#include "fuzz/FuzzSupport.h"
#include "model/ClassTagTable.h"
#include "model/RezObj.h"
#include "model/RezObjListe.h"
#include "platform/ByteStream.h"
#include "platform/Files.h"

namespace {

// The versions a header can be made for: both stream families, with the versions at
// which the layout changes.
constexpr const char* kVersions[] = {"VESTRA 0.9", "VESTRA 1.0", "VESTRA 1.2", "VESTRA 1.3", "VESTRA 1.4",
                                     "VESTRA 1.5", "VESTRA 2.0", "VESTRA 2.2", "VESTRA 2.3", "VESTRA 2.4",
                                     "VESTRA 2.5", "VESTRA 2.6"};

using fuzz::Files;
using fuzz::Load;
using fuzz::Screen;
using fuzz::WorkFiles;

// The file: the bytes as they stand when "VESTRA" is among the first 20 (the header the
// reader looks for), else a header picked by the first byte and the rest behind it.
std::string FileOf(std::string_view bytes) {
  if (bytes.substr(0, 20).find("VESTRA") != std::string_view::npos) return std::string(bytes);
  if (bytes.empty()) return {};
  const auto pick = static_cast<unsigned char>(bytes[0]) % std::size(kVersions);
  plat::ByteWriter w;
  WriteShortText(w, kVersions[pick]);
  w.WriteBytes(bytes.data() + 1, bytes.size() - 1);
  return w.Take();
}

// The text with the widths of the name labels blanked: a label of an older file is laid
// out wider than the one box of every label that the XML reader gives it.
std::string WithoutLabelWidths(std::string text) {
  for (std::size_t at = text.find("<ObjectName "); at != std::string::npos; at = text.find("<ObjectName ", at + 1)) {
    const std::size_t pos = text.find("<position ", at);
    if (pos == std::string::npos) break;
    const std::size_t end = text.find('>', pos);
    const std::size_t width = text.find(" width=\"", pos);
    if (width == std::string::npos || width > end) continue;
    const std::size_t from = width + 8, to = text.find('"', from);
    if (to != std::string::npos) text.erase(from, to - from);
  }
  return text;
}

// How many units in their last place the numbers of a save may move when its window is
// read back. The corners hold the scale to their own last place: 64 units for a window about
// the origin, as many more as the corners are larger than the window is wide (a window far
// from the origin holds its scale to fewer digits).
std::uint64_t ScaleUnits(const std::string& text) {
  const std::size_t at = text.find("<log_window ");
  const std::size_t end = text.find('>', at);
  auto number = [&](std::string_view name) {
    const std::size_t from = text.find(name, at);
    if (at == std::string::npos || from == std::string::npos || from > end) return 0.0;
    return std::strtod(text.c_str() + from + name.size(), nullptr);
  };
  const double xmin = number(" xmin=\""), xmax = number(" xmax=\""), ymin = number(" ymin=\""),
               ymax = number(" ymax=\"");
  const double far = std::max(std::max(std::fabs(xmin), std::fabs(xmax)) / (xmax - xmin),
                              std::max(std::fabs(ymin), std::fabs(ymax)) / (ymax - ymin));
  constexpr double kBase = 64, kMost = 1e15;
  return static_cast<std::uint64_t>(std::isfinite(far) ? kBase * std::clamp(far, 1.0, kMost) : kBase);
}

// Whether an active object's kind is written under an element that reads back as another
// kind.
bool HoldsKindWrittenAsAnother(TRezObjListe& construction) {
  for (int i = 0; i <= construction.LastActive() && i < construction.Count(); ++i) {
    const std::string_view kind = construction.Get(i)->ClassType().NameView();
    const std::string_view element = ClassToTag(kind);
    if (!element.empty() && TagToClass(element) != kind) return true;
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartFileTarget("fuzz_legacy");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::StartModel();
  const std::string file = FileOf(std::string_view(reinterpret_cast<const char*>(data), size));
  if (file.empty()) return 0;
  const WorkFiles& files = Files();
  if (!plat::WriteFileAtomically(files.input, file)) fuzz::Fail("cannot write the input file", files.input);

  Screen screen;
  TValTabData table;
  std::unique_ptr<TRezObjListe> construction = Load(files.input, screen, table);
  if (!construction) return 0;

  const auto [first, second] = fuzz::SaveLoadSave(*construction, table);
  if (second == first) return 0;
  // An older file's scale (pixels per unit, stored as a float or taken from the settings)
  // is written as the window's corners in decimals, which read back to a scale a few units
  // in its last place off: what is placed by pixels moves by some units once, and then
  // holds still.
  if (fuzz::OnlyLastDigitsDiffer(first, second, ScaleUnits(first))) {
    fuzz::ExpectSaveHoldsStill(second, true);
    return 0;
  }
  if (WithoutLabelWidths(first) == WithoutLabelWidths(second)) return 0;
  // Only an object of an older kind that is written under the element of a current one
  // (a point with fixed coordinates as a point with coordinate terms) may change with the
  // first save; the text must then hold still from the second save on.
  if (!HoldsKindWrittenAsAnother(*construction))
    fuzz::Fail("an older file saved, loaded and saved again gives another text", first, second);
  fuzz::ExpectSaveHoldsStill(second, true);
  return 0;
}
