// Fuzz target of the term language: the input is a term text. A text that parses is
// evaluated in degree and radian mode, derived and simplified; the simplified term must
// have the values of the term (or fail where it fails), the derivative the slope of the
// term's values and the values of the simplified term's derivative (where they are
// defined), and both text forms must read back: the display text as a term with the same
// texts, the stored text (object ids) as a term with the same stored text.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>
#include <cfenv>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "model/terms/BoolBaum.h"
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

// Whether a value on the way falls below the range of doubles when a fresh copy of the
// term is compiled (constant parts are folded then) and evaluated at the samples: such a
// part rounds to 0 or loses its digits in one order of factors and not in another.
bool Underflows(const TTBaum& term) {
  std::unique_ptr<TTBaum> copy = TTBaum::CreateCopy(term);
  std::feclearexcept(FE_UNDERFLOW);
  for (double x : kSamples) Eval(*copy, x);
  return std::fetestexcept(FE_UNDERFLOW) != 0;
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

// Scales the constants of a copy of the term by f, but for whole numbers whose last digits
// decide a step: an exponent (of 2 a negative base has a power, of 2.0000000000002 none) and
// the operand of int, floor, ceil, rnd, frac or sgn. Numbers that hold object ids are no
// constants.
std::unique_ptr<TTBaum> WithScaledConstants(const TTBaum& term, double f) {
  std::unique_ptr<TTBaum> copy = TTBaum::CreateCopy(term);
  std::vector<const TKnoten*> steps;
  ForEachTermNode(copy->Root.get(), [&](const TKnoten& n) {
    const bool step = n.Op == opPow || n.Op == opInt || n.Op == opFloor || n.Op == opCeil || n.Op == opRnd ||
                      n.Op == opFrac || n.Op == opSgn;
    const TKnoten* operand = n.Right.get();
    while (step && operand && (operand->Op == opBracket || operand->Op == opNeg)) operand = operand->Right.get();
    if (step && operand) steps.push_back(operand);
    return true;
  });
  ForEachTermNode(copy->Root.get(), [&](const TKnoten& n) {
    const bool whole = n.Value == std::trunc(n.Value);
    const bool step = whole && std::find(steps.begin(), steps.end(), &n) != steps.end();
    if (n.IsNumber() && n.N == std::array<std::int32_t, 4>{} && !step) const_cast<TKnoten&>(n).Value *= f;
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

// The largest magnitude that a part of the term takes at x: the rounding of the term's
// value is a few units in the last place of it, not of the value (1E20 + x - 1E20 is 0
// near x = 1.5, all rounding).
double LargestPart(const TTBaum& term, double x) {
  double largest = 0;
  ForEachTermNode(term.Root.get(), [&](const TKnoten& part) {
    TTBaum value(term.ObjList, term.AngleMode);
    value.Root = TTBaum::CopyTree(&part);
    value.Status = TTBaum::stValid;
    const Result r = Eval(value, x);
    if (r.ok) largest = std::fmax(largest, std::fabs(r.value));
    return true;
  });
  return largest;
}

// Whether a step of the term (int, floor, ceil, rnd, frac, sgn or the condition of an IF)
// takes other values at the points: the difference quotient then measures its jumps (many
// of them, at a steep argument, which look like a slope), not the term's derivative.
template <std::size_t N>
bool StepsBetween(const TTBaum& term, const double (&at)[N]) {
  bool steps = false;
  ForEachTermNode(term.Root.get(), [&](const TKnoten& n) {
    if (n.Op == opIf && n.Cond) {
      for (double p : at) steps = steps || n.Cond->Evaluate(p) != n.Cond->Evaluate(at[0]);
    } else if (n.Op == opInt || n.Op == opFloor || n.Op == opCeil || n.Op == opRnd || n.Op == opFrac ||
               n.Op == opSgn) {
      TTBaum step(term.ObjList, term.AngleMode);
      step.Root = TTBaum::CopyTree(&n);
      if (n.Op == opFrac) step.Root->Op = opInt;  // the jumps of frac(u) are those of int(u)
      step.Status = TTBaum::stValid;
      const Result first = Eval(step, at[0]);
      for (double p : at) {
        const Result r = Eval(step, p);
        steps = steps || r.ok != first.ok || r.value != first.value;
      }
    }
    return !steps;
  });
  return steps;
}

char* Describe(char (&buf)[200], const char* what, double x, std::uint8_t mode, double a, double b) {
  std::snprintf(buf, sizeof buf, "%s at x=%g (%s): %.17g against %.17g", what, x, ModeName(mode).c_str(), a, b);
  return buf;
}

// The derivative against the central difference quotient of the term at x, where the
// term's value there is v. Richardson's step (h and h/2) leaves an error of h^4 for a
// smooth term; points where the quotient says little are left out: where the two steps
// disagree (a kink, a jump or a fast oscillation inside the step), where a step function
// of the term jumps inside the step, where the derivative varies inside the step, where
// the rounding of the term's values over the step outweighs the tolerance, or where the
// term or the derivative is ill-conditioned.
void CheckSlope(TTBaum& term, TTBaum& derivative, double x, double v, double d, const std::string& text,
                std::uint8_t mode) {
  const double h = std::ldexp(std::fmax(1.0, std::fabs(x)), -12);
  double f[4];
  const double at[4] = {x + h, x - h, x + h / 2, x - h / 2};
  for (int i = 0; i < 4; ++i) {
    const Result r = Eval(term, at[i]);
    if (!r.ok) return;  // a bound or a pole inside the step
    f[i] = r.value;
  }
  const double wide = (f[0] - f[1]) / (2 * h);
  const double narrow = (f[2] - f[3]) / h;
  const double slope = narrow + (narrow - wide) / 3;
  if (!std::isfinite(slope)) return;
  const double scale = std::fmax(std::fabs(slope), std::fabs(d));
  const double miss = std::fabs(slope - d);
  // The change between the steps bounds the error of the quotient's terms in h^2.
  const double step = std::fabs(narrow - wide);
  const double tolerance = 1e-6 * scale + 10 * step;
  if (miss <= tolerance || step > 1e-4 * scale) return;
  const double points[5] = {x, at[0], at[1], at[2], at[3]};
  if (StepsBetween(term, points)) return;
  // The quotient is the mean of the derivative over the step: where the derivative varies
  // inside the step by as much as the quotient misses it (a part oscillating too fast for
  // the step, a pole nearby), the mean says nothing about the value at x. The derivative is
  // read at 17 points across the step, since a part that turns many times inside it can
  // agree with d at the four points of the quotient by chance.
  for (int k = -8; k <= 8; ++k) {
    const Result r = Eval(derivative, x + h * k / 8);
    if (!r.ok || !(std::fabs(r.value - d) < miss / 2)) return;
  }
  // A few hundred units in the last place of the largest part, in each of the values.
  const double rounding = 1e-13 * LargestPart(term, x) / h;
  if (miss <= tolerance + 10 * rounding || rounding > 1e-4 * scale) return;
  if (HugePeriodicArgument(term, x) || IllConditioned(term, x, v) || IllConditioned(derivative, x, d)) return;
  char buf[200];
  fuzz::Fail(Describe(buf, "derivative is not the slope of the term", x, mode, d, slope), text, derivative.Text);
}

// The derivatives of the term and of its simplified form at x, where both are defined.
void CheckSimplifiedDerivative(TTBaum& derivative, TTBaum& simpleDerivative, double x, double d,
                               const std::string& text, std::uint8_t mode) {
  const Result s = Eval(simpleDerivative, x);
  if (!s.ok || fuzz::SameValue(d, s.value)) return;
  if (Underflows(derivative) || Underflows(simpleDerivative)) return;
  if (HugePeriodicArgument(derivative, x) || IllConditioned(derivative, x, d) ||
      IllConditioned(simpleDerivative, x, s.value))
    return;
  char buf[200];
  fuzz::Fail(Describe(buf, "derivative of the simplified term differs", x, mode, d, s.value), text,
             derivative.Text + " | " + simpleDerivative.Text);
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
      if (differ && (Underflows(term) || Underflows(*simple))) continue;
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
    std::unique_ptr<TTBaum> simpleDerivative = TTBaum::CreateDerivative(*simple);
    const bool simpleDerived = simpleDerivative->IsValid();
    for (std::size_t i = 0; i < kSamples.size(); ++i) {
      const Result d = Eval(*derivative, kSamples[i]);
      if (random || !d.ok) continue;
      if (values[i].ok) CheckSlope(term, *derivative, kSamples[i], values[i].value, d.value, text, mode);
      if (simpleDerived)
        CheckSimplifiedDerivative(*derivative, *simpleDerivative, kSamples[i], d.value, text, mode);
    }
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
