// Fuzz target of the condition language: the input is a condition text. A text that
// parses is evaluated in degree and radian mode, and both text forms must read back: the
// display text as a condition with the same texts and truth values, the stored text
// (object ids) as a condition with the same stored text.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "model/terms/BoolBaum.h"

namespace {

constexpr std::array<double, 3> kSamples = {1.5, -0.7, 0};

void CheckCondition(TRezObjListe& list, const std::string& text, std::uint8_t mode) {
  TBoolBaum cond(&list, text, mode);
  if (!cond.Valid) return;
  const bool random = fuzz::UsesRandom(cond.Root.get());

  // The texts of the condition as parsed (evaluation may mark it invalid).
  std::string display;
  const bool printable = cond.BuildDisplayText(display);
  const std::string stored = cond.GetStoredText();

  std::array<bool, kSamples.size()> values{}, valid{};
  for (std::size_t i = 0; i < kSamples.size(); ++i) {
    values[i] = cond.Evaluate(kSamples[i]);
    valid[i] = cond.Valid;
  }
  if (!printable) return;

  TBoolBaum fromDisplay(&list, display, mode);
  if (!fromDisplay.Valid) fuzz::Fail(("display text does not parse: " + fromDisplay.ErrorText).c_str(), text, display);
  std::string again;
  if (!fromDisplay.BuildDisplayText(again) || fuzz::WithoutBlanks(again) != fuzz::WithoutBlanks(display))
    fuzz::Fail("display text reads back to another display text", display, again);
  if (fromDisplay.GetStoredText() != stored)
    fuzz::Fail("display text reads back to another stored text", stored, fromDisplay.GetStoredText());
  if (!random) {
    for (std::size_t i = 0; i < kSamples.size(); ++i) {
      const bool v = fromDisplay.Evaluate(kSamples[i]);
      if (v != values[i] || fromDisplay.Valid != valid[i])
        fuzz::Fail("display text reads back to a condition of another truth value", text, display);
    }
  }

  std::string resolved;
  if (!TTBaum::ResolveMacroRefs(stored, fuzz::BindingOf(list), resolved))
    fuzz::Fail("stored text names an object that is not there", stored);
  TBoolBaum fromStored(&list, resolved, mode);
  if (!fromStored.Valid) fuzz::Fail(("stored text does not parse: " + fromStored.ErrorText).c_str(), stored, resolved);
  if (fromStored.GetStoredText() != stored)
    fuzz::Fail("stored text reads back to another stored text", stored, fromStored.GetStoredText());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz::StartModel();
  fuzz::NamedObjects();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::StartModel();
  TRezObjListe& list = fuzz::NamedObjects();
  const std::string text(reinterpret_cast<const char*>(data), size);
  if (text.empty()) return 0;  // the condition parser takes non-empty texts
  for (std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{1}}) CheckCondition(list, text, mode);
  return 0;
}
