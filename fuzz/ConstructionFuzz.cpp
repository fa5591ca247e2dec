// Fuzz target of the construction file reader: the input is a file's bytes, read as the
// control reads files (the format recognised by content: XML, or its compressed form).
// An input that parses as XML has its root element copied into a built document and from
// there into a parsed one: all three must write the same text and hold the same content.
// A construction that loads is saved as XML text, that text is loaded and saved again,
// and the two texts must be equal (but for the time stamp of the save); its compressed
// save must load to the same text too. Then the first
// construction is recomputed, drawn in full into an offscreen bitmap, and its first free
// point is dragged a few steps.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "control/FileIO.h"
#include "fuzz/FileFuzzSupport.h"
#include "fuzz/FuzzSupport.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "platform/Files.h"
#include "platform/XmlDom.h"

namespace {

using fuzz::Files;
using fuzz::Load;
using fuzz::SaveText;
using fuzz::Screen;
using fuzz::WorkFiles;

// The root element of a parsed document, copied into a document built from nothing and
// back into a parsed one, writes the same text in all three and has the same content.
void CheckTreeCopies(std::string_view bytes) {
  plat::XmlDocument parsed;
  if (!parsed.Parse(bytes).ok) return;
  const plat::XmlNode root = parsed.DocumentElement();
  if (!root) return;
  plat::XmlDocument built;
  const plat::XmlNode copy = built.ImportNode(root);
  if (!built.DocumentNode().AppendChild(copy)) fuzz::Fail("a parsed element does not go into a built document");
  plat::XmlDocument back;
  if (!back.Parse("<r/>").ok) fuzz::Fail("a parse of a plain element fails");
  const plat::XmlNode again = back.ImportNode(copy);
  const std::string text = parsed.WriteUtf8(root);
  const std::string builtText = built.WriteUtf8(copy);
  if (builtText != text) fuzz::Fail("the built copy writes another text", text, builtText);
  const std::string backText = again ? back.WriteUtf8(again) : std::string();
  if (backText != text) fuzz::Fail("the copy back into a parsed document writes another text", text, backText);
  if (copy.TextContent() != root.TextContent() || again.TextContent() != root.TextContent())
    fuzz::Fail("a copy has another text content", root.TextContent(), copy.TextContent());
}

// The first free point: a plain point without parents in the active range.
TGPoint* FirstFreePoint(TRezObjListe& construction) {
  for (int i = 5; i <= construction.LastActive() && i < construction.Count(); ++i) {
    auto* p = dynamic_cast<TGPoint*>(construction.Get(i));
    if (p && p->IsPlain() && p->Parents.IsEmpty() && p->IsValid()) return p;
  }
  return nullptr;
}

// The text with the samples of every function graph blanked. A graph computes its samples
// again when it is read, at places the view's pixels set: where the view's scale reads back a
// unit in its last place off, they move by the function's slope times that, which no count
// of last digits bounds near a pole.
std::string WithoutGraphSamples(std::string text) {
  for (std::size_t at = text.find("<Graph "); at != std::string::npos; at = text.find("<Graph ", at + 1)) {
    const std::size_t end = text.find("</Graph>", at);
    const std::size_t from = text.find("<points>", at);
    if (end == std::string::npos || from == std::string::npos || from > end) continue;
    const std::size_t to = text.find("</points>", from);
    if (to == std::string::npos || to > end) continue;
    text.erase(from + 8, to - (from + 8));
  }
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartFileTarget("fuzz_construction");
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::StartModel();
  CheckTreeCopies(std::string_view(reinterpret_cast<const char*>(data), size));
  const WorkFiles& files = Files();
  if (!plat::WriteFileAtomically(files.input, std::string(reinterpret_cast<const char*>(data), size)))
    fuzz::Fail("cannot write the input file", files.input);

  Screen screen;
  TValTabData table;
  std::unique_ptr<TRezObjListe> construction = Load(files.input, screen, table);
  if (!construction) return 0;

  // Save, load the saved text, save again: the second text is the first.
  const auto [first, second] = fuzz::SaveLoadSave(*construction, table);
  if (second != first) {
    // Only the known drift of a view whose scale its area cannot write exactly is let
    // pass, and it must then hold still: the next round gives the same text.
    if (!fuzz::OnlyLastDigitsDiffer(first, second) &&
        !fuzz::OnlyLastDigitsDiffer(WithoutGraphSamples(first), WithoutGraphSamples(second)))
      fuzz::Fail("save, load and save again gives another text", first, second);
    fuzz::ExpectSaveHoldsStill(second, false);
  }
  // The compressed save holds the same document: loaded and saved as XML, it gives the
  // text of the XML save loaded and saved.
  if (SaveConstruction(files.packed, *construction, &table, 1) != kSaveOk)
    fuzz::Fail("a construction that saves as XML does not save compressed");
  {
    Screen again;
    TValTabData table2;
    std::unique_ptr<TRezObjListe> unpacked = Load(files.packed, again, table2);
    if (!unpacked) fuzz::Fail("the compressed save does not load", first);
    const std::optional<std::string> text = SaveText(*unpacked, table2, files.second);
    if (!text) fuzz::Fail("the construction of the compressed save does not save", first);
    if (*text != second) fuzz::Fail("the compressed save loads to another text than the XML save", second, *text);
  }

  construction->RecomputeAll();
  construction->RedrawAll();
  if (TGPoint* p = FirstFreePoint(*construction)) {
    const plat::Point at = construction->WorldToScreen(p->X, p->Y);
    construction->StartDrag(p);
    // Pixels near the point; the sums stay within int for a point far off the area.
    auto near = [](int v, int d) { return static_cast<int>(std::clamp<long long>(1LL * v + d, -1000000, 1000000)); };
    for (const plat::Point step : {plat::Point{7, 3}, plat::Point{-20, 11}, plat::Point{35, -28}})
      construction->DragTo(near(at.x, step.x), near(at.y, step.y), false);
    construction->EndDrag(true);
    construction->RedrawAll();
  }
  return 0;
}
