// Fuzz target of the term language: the input is a term text. A text that parses is
// evaluated in degree and radian mode, derived and simplified; the simplified term must
// have the values of the term (or fail where it fails), and both text forms must read back:
// the display text as a term with the same texts, the stored text (object ids) as a term
// with the same stored text.
#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/FuzzSupport.h"
#include "model/terms/TBaum.h"

namespace {

// Places the terms are evaluated at; 0 is left out, since many terms fail there.
constexpr std::array<double, 2> kSamples = {1.5, -0.7};

struct Result {
  bool ok = false;
  double value = 0;
  bool outOfRange = false;  // failed because a value left the range of doubles
};

Result Eval(TTBaum& term, double x) {
  Result r;
  r.ok = term.Evaluate(x, r.value);
  r.outOfRange = !r.ok && term.ErrorText == TermMessage(TermMsg::RangeError);
  return r;
}

std::string ModeName(std::uint8_t mode) { return mode == 1 ? "radians" : "degrees"; }

void CheckTexts(TRezObjListe& list, TTBaum& term, std::uint8_t mode) {
  std::string display, error;
  if (!term.BuildDisplayText(display, error)) return;  // a referenced object is gone: nothing to read
  const std::string stored = term.GetStoredText();

  TTBaum fromDisplay(&list, mode);
  if (!fromDisplay.ParseTerm(display))
    fuzz::Fail(("display text does not parse (" + ModeName(mode) + "): " + fromDisplay.ErrorText).c_str(),
               term.Text, display);
  // Brackets of the text are kept as nodes and printed with blanks inside, brackets the
  // tree's structure needs without: the display texts compare without their blanks.
  std::string again;
  if (!fromDisplay.BuildDisplayText(again, error) || fuzz::WithoutBlanks(again) != fuzz::WithoutBlanks(display))
    fuzz::Fail("display text reads back to another display text", display, again);
  if (fromDisplay.GetStoredText() != stored)
    fuzz::Fail("display text reads back to another stored text", stored, fromDisplay.GetStoredText());

  std::string resolved;
  if (!TTBaum::ResolveMacroRefs(stored, fuzz::BindingOf(list), resolved))
    fuzz::Fail("stored text names an object that is not there", stored);
  TTBaum fromStored(&list, mode);
  if (!fromStored.ParseTerm(resolved))
    fuzz::Fail(("stored text does not parse: " + fromStored.ErrorText).c_str(), stored, resolved);
  if (fromStored.GetStoredText() != stored)
    fuzz::Fail("stored text reads back to another stored text", stored, fromStored.GetStoredText());
}

// Scales the constants of a copy of the term by f, but for small whole numbers: an
// exponent of 2 must stay 2, or a negative base would have no power.
std::unique_ptr<TTBaum> WithScaledConstants(const TTBaum& term, double f) {
  std::unique_ptr<TTBaum> copy = TTBaum::CreateCopy(term);
  ForEachTermNode(copy->Root.get(), [f](const TKnoten& n) {
    const bool small = std::fabs(n.Value) < 1e15 && n.Value == std::trunc(n.Value);
    if (n.IsNumber() && !small) const_cast<TKnoten&>(n).Value *= f;
    return true;
  });
  copy->TreeChanged();
  return copy;
}

// Whether a sine, cosine or tangent or a fractional part of the term takes an argument
// built at x from parts so large that the rounding of their last digits (constants folded
// in another order) moves the value beyond the tolerance: from 1e5 on, a few units in the
// last place are 1e-10, and the fractional part of a number near 1e14 is all rounding.
// The parts count, not only the argument: two huge parts that cancel leave a small
// argument with the rounding of the huge ones.
bool HugePeriodicArgument(const TTBaum& term, double x) {
  bool huge = false;
  ForEachTermNode(term.Root.get(), [&](const TKnoten& n) {
    if ((n.Op == opSin || n.Op == opCos || n.Op == opTan || n.Op == opFrac) && n.Right) {
      ForEachTermNode(n.Right.get(), [&](const TKnoten& part) {
        TTBaum value(term.ObjList, term.AngleMode);
        value.Root = TTBaum::CopyTree(&part);
        value.Status = TTBaum::stValid;
        const Result r = Eval(value, x);
        if (r.ok && std::fabs(r.value) > 1e5) huge = true;
        return !huge;
      });
    }
    return !huge;
  });
  return huge;
}

// Where a change of x or of the constants in their last digits already changes the term's
// value beyond the tolerance (a sine of a huge argument, say), the simplified form's own
// rounding (constants folded in another order) may do the same: its value there says
// nothing about the simplifier.
bool IllConditioned(TTBaum& term, double x, double value) {
  for (double f : {1 + 1e-12, 1 - 1e-12}) {
    const Result r = Eval(term, x * f);
    if (!r.ok || !fuzz::SameValue(value, r.value)) return true;
    const Result c = Eval(*WithScaledConstants(term, f), x);
    if (!c.ok || !fuzz::SameValue(value, c.value)) return true;
  }
  return false;
}

void CheckTerm(TRezObjListe& list, const std::string& text, std::uint8_t mode) {
  TTBaum term(&list, mode);
  if (!term.ParseTerm(text)) return;
  const bool random = fuzz::UsesRandom(term.Root.get());

  // The simplifier works on a copy of the term as parsed.
  std::unique_ptr<TTBaum> simple = TTBaum::CreateCopy(term);
  simple->Simplify();

  std::array<Result, kSamples.size()> values;
  for (std::size_t i = 0; i < kSamples.size(); ++i) values[i] = Eval(term, kSamples[i]);

  if (!random) {
    for (std::size_t i = 0; i < kSamples.size(); ++i) {
      const Result s = Eval(*simple, kSamples[i]);
      const Result& v = values[i];
      // Factors in another order may leave the range of doubles where the term's own
      // order stays within it (0*a*b against 0*(a*b)), or the other way round.
      if (s.ok != v.ok && (s.outOfRange || v.outOfRange)) continue;
      const bool differ = s.ok != v.ok || (v.ok && !fuzz::SameValue(v.value, s.value));
      if (differ && HugePeriodicArgument(term, kSamples[i])) continue;
      if (differ && v.ok && IllConditioned(term, kSamples[i], v.value)) continue;
      if (differ) {
        char buf[160];
        std::snprintf(buf, sizeof buf, "simplified term has another value at x=%g (%s): %s%.17g, simplified %s%.17g",
                      kSamples[i], ModeName(mode).c_str(), v.ok ? "" : "error ", v.value, s.ok ? "" : "error ",
                      s.value);
        fuzz::Fail(buf, text, simple->Text);
      }
    }
  }

  std::unique_ptr<TTBaum> derivative = TTBaum::CreateDerivative(term);
  if (derivative->IsValid()) {
    for (double x : kSamples) Eval(*derivative, x);
    std::string display, error;
    derivative->BuildDisplayText(display, error);
    // The derivative is a term of its own: its texts read back as well.
    CheckTexts(list, *derivative, mode);
  }

  CheckTexts(list, term, mode);
  if (simple->IsValid() || simple->Status == TTBaum::stEvalError) CheckTexts(list, *simple, mode);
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
  for (std::uint8_t mode : {std::uint8_t{0}, std::uint8_t{1}}) CheckTerm(list, text, mode);
  return 0;
}
