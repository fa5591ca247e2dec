/*
 * Checks a term text by writing the term out and reading it back. CheckTermText parses the text,
 * records the outcomes at a set of x values and holds the display text, the stored text and the
 * simplified form against that record. TextsReadBack does the tree and text part for the
 * simplified term and the derivative. A step that finds a disagreement returns at once with a
 * sentence about it, so later steps rest on the earlier ones having passed. The parses share the
 * given list and angle mode.
 */
#include "model/terms/TermCheck.h"

#include <cmath>
#include <memory>
#include <vector>

#include "model/RezObj.h"
#include "model/RezObjListe.h"
#include "model/terms/BoolBaum.h"
#include "model/terms/TBaum.h"
#include "model/terms/TermCommon.h"

using namespace term_detail;

namespace {

// Negative values, zero and positive values together take terms such as ln(x) both inside and
// outside their domain, so failing outcomes are compared too.
constexpr double kDefaultXs[] = {-2.5, -1, -0.25, 0, 0.5, 1, 2, 7.5};

struct TOutcome {
  bool ok = false;
  double value = 0;
  std::string error;
};

std::vector<TOutcome> EvaluateAt(TTBaum& t, std::span<const double> xs) {
  std::vector<TOutcome> out;
  for (double x : xs) {
    TOutcome o;
    o.ok = t.Evaluate(x, o.value);
    o.error = t.ErrorText;
    out.push_back(std::move(o));
  }
  return out;
}

std::string Describe(const TOutcome& o) { return o.ok ? NumberText(o.value, '.') : "error \"" + o.error + "\""; }

// The first point where two series of outcomes disagree; `exact`: same values and the
// same messages (the same tree), otherwise within the tolerance or both failing.
std::string Compare(const std::vector<TOutcome>& a, const std::vector<TOutcome>& b, std::span<const double> xs,
                    bool exact, double tolerance, std::string_view what) {
  for (std::size_t i = 0; i < a.size() && i < b.size(); ++i) {
    // `a` is the reference series. In the exact case message and value count even where both
    // evaluations failed; in the other case two failures agree whatever their messages.
    const bool same = exact ? a[i].ok == b[i].ok && a[i].error == b[i].error && a[i].value == b[i].value
                            : SameTermOutcome(a[i].ok, a[i].value, b[i].ok, b[i].value, tolerance);
    if (!same)
      return std::string(what) + " at x = " + NumberText(xs[i], '.') + ": " + Describe(b[i]) + " instead of " +
             Describe(a[i]);
  }
  return {};
}

bool DrawsRandom(const TTBaum& t) {
  return !ForEachTermNode(t.Root.get(), [](const TKnoten& n) { return n.Op != opRandom; });
}

// The stored form writes every number object as val(%id): trees compare without the flag
// of a bare name.
bool SameTreeUpToBareNames(const TKnoten* a, const TKnoten* b) {
  // Works on copies because the flag is overwritten: Value 1 in the opVal nodes of both makes the
  // bare name "a" and "val(a)" equal without touching the callers' trees.
  auto ca = TTBaum::CopyTree(a), cb = TTBaum::CopyTree(b);
  for (TKnoten* root : {ca.get(), cb.get()})
    ForEachTermNode(root, [](const TKnoten& n) {
      if (n.Op == opVal) const_cast<TKnoten&>(n).Value = 1;
      return true;
    });
  return SameNodeTree(ca.get(), cb.get());
}

const TKnoten* WithoutBrackets(const TKnoten* n) {
  while (n && n->Op == opBracket) n = n->Right.get();
  return n;
}

// Trees of the same function up to the brackets a text adds (kept as nodes when it is read)
// and the flag of a bare number name; the branches of IF alike.
bool SameTreeUpToBrackets(const TKnoten* a, const TKnoten* b) {
  a = WithoutBrackets(a);
  b = WithoutBrackets(b);
  if (!a || !b) return a == b;
  if (a->Op != b->Op || a->N != b->N) return false;
  // NaN differs from itself, so two NaN constants are matched explicitly. For opVal, Value is the
  // bare-name flag and is skipped.
  if (a->Op != opVal && !(a->Value == b->Value || (std::isnan(a->Value) && std::isnan(b->Value)))) return false;
  if (static_cast<bool>(a->Cond) != static_cast<bool>(b->Cond)) return false;
  // Conditions go to SameNodeTree without the allowance for brackets; the branches below get the
  // same allowance as the term itself.
  if (a->Cond && !SameNodeTree(a->Cond->Root.get(), b->Cond->Root.get())) return false;
  for (auto term : {&TKnoten::TermA, &TKnoten::TermB}) {
    const auto& ta = a->*term;
    const auto& tb = b->*term;
    if (static_cast<bool>(ta) != static_cast<bool>(tb)) return false;
    if (ta && !SameTreeUpToBrackets(ta->Root.get(), tb->Root.get())) return false;
  }
  return SameTreeUpToBrackets(a->Left.get(), b->Left.get()) && SameTreeUpToBrackets(a->Right.get(), b->Right.get());
}

std::string WithoutBlanks(std::string_view text) {
  std::string out;
  for (char c : text)
    if (c != ' ') out += c;
  return out;
}

bool ResolveIds(TRezObjListe* list, const std::string& stored, std::string& resolved) {
  return TTBaum::ResolveMacroRefs(stored, [list](int id, std::string& name) {
    TRezObj* obj = list ? list->FindActiveById(id) : nullptr;
    if (!obj) return false;
    name = obj->GetName();
    return true;
  }, resolved);
}

// The texts of a tree that no parse made (a simplified term, a derivative): its display
// text and its stored text read back as its tree, with the same texts.
std::string TextsReadBack(TRezObjListe* list, std::uint8_t mode, TTBaum& t, const std::string& what) {
  std::string display, error;
  if (!t.BuildDisplayText(display, error)) return what + " has no display text: " + error;
  const std::string stored = t.GetStoredText();
  if (stored.empty()) return what + " has no stored text: " + t.ErrorText;

  TTBaum fromDisplay(list, mode);
  if (!fromDisplay.ParseTerm(display))
    return "the display text \"" + display + "\" of " + what + " does not parse: " + fromDisplay.ErrorText;
  if (!SameTreeUpToBrackets(fromDisplay.Root.get(), t.Root.get()))
    return "the display text \"" + display + "\" of " + what + " reads back as another tree";
  std::string again;
  fromDisplay.BuildDisplayText(again, error);
  // A pair of brackets added by the printer is written "(a + b)", but once read it is a bracket
  // node and written "( a + b )", so blanks must not count here.
  if (WithoutBlanks(again) != WithoutBlanks(display))
    return "the display text \"" + display + "\" of " + what + " reads back as \"" + again + "\"";
  // Stored texts can be compared exactly, because there added brackets and bracket nodes both have
  // inner blanks.
  if (fromDisplay.GetStoredText() != stored)
    return "the display text \"" + display + "\" of " + what + " reads back with the stored text \"" +
           fromDisplay.GetStoredText() + "\" instead of \"" + stored + "\"";

  std::string resolved;
  if (!ResolveIds(list, stored, resolved))
    return "the stored text \"" + stored + "\" of " + what + " names an object that is not there";
  TTBaum fromStored(list, mode);
  if (!fromStored.ParseTerm(resolved))
    return "the stored text \"" + stored + "\" of " + what + " does not parse: " + fromStored.ErrorText;
  if (!SameTreeUpToBrackets(fromStored.Root.get(), t.Root.get()))
    return "the stored text \"" + stored + "\" of " + what + " reads back as another tree";
  if (fromStored.GetStoredText() != stored)
    return "the stored text \"" + stored + "\" of " + what + " reads back as \"" + fromStored.GetStoredText() +
           "\"";
  return {};
}

}  // namespace

bool SameTermOutcome(bool okA, double a, bool okB, double b, double relTolerance) {
  if (okA != okB) return false;
  // Equality comes first for the sake of equal infinities, whose difference is NaN and would fail
  // the test below.
  if (!okA || a == b) return true;
  // The bound scales with the larger magnitude: at 1e-9, 1000 and 1000.0000005 agree (5e-7 against
  // about 1e-6), but 0 and 1e-12 do not, since the bound is then 1e-21.
  return std::fabs(a - b) <= relTolerance * std::max(std::fabs(a), std::fabs(b));
}

std::string CheckTermText(TRezObjListe* list, std::string_view text, const TTermCheckOptions& options) {
  // The built-in points live as long as the program; those in options.xs are only viewed and must
  // stay alive during the call.
  const std::span<const double> xs = options.xs.empty() ? std::span<const double>(kDefaultXs) : options.xs;
  const std::uint8_t mode = options.angleMode;
  TTBaum t(list, mode);
  if (!t.ParseTerm(text)) {
    // A parse that ends as stEmpty passes. Other failures must leave the syntax error status, a
    // message, no tree and a position counted from 1; one past the end is allowed, so "x+" permits
    // 1 to 3.
    if (t.Status == TTBaum::stEmpty) return {};
    if (t.Status != TTBaum::stSyntaxError) return "a failed parse left status " + std::to_string(t.Status);
    if (t.ErrorText.empty()) return "a failed parse gave no message";
    if (t.ErrorPos < 1 || t.ErrorPos > static_cast<int>(text.size()) + 1)
      return "a failed parse gave the position " + std::to_string(t.ErrorPos);
    if (t.Root) return "a failed parse kept a tree";
    return {};
  }
  const bool random = DrawsRandom(t);
  const std::vector<TOutcome> values = EvaluateAt(t, xs);

  // The display text reads back as the same tree.
  t.UpdateText();
  if (t.Text.empty()) return "no display text: " + t.ErrorText;
  TTBaum display(list, mode);
  if (!display.ParseTerm(t.Text)) return "the display text \"" + t.Text + "\" does not parse: " + display.ErrorText;
  if (!display.IsSameTerm(t)) return "the display text \"" + t.Text + "\" reads back as another tree";
  if (!random) {
    if (std::string d = Compare(values, EvaluateAt(display, xs), xs, true, 0, "the display text"); !d.empty())
      return d;
  }

  // The stored text, with its object ids named again, reads back as the same tree.
  const std::string stored = t.GetStoredText();
  if (stored.empty()) return "no stored text: " + t.ErrorText;
  std::string resolved;
  if (!ResolveIds(list, stored, resolved)) return "the stored text \"" + stored + "\" names an object that is not there";
  TTBaum fromStored(list, mode);
  if (!fromStored.ParseTerm(resolved))
    return "the stored text \"" + stored + "\" does not parse: " + fromStored.ErrorText;
  if (!SameTreeUpToBareNames(fromStored.Root.get(), t.Root.get()))
    return "the stored text \"" + stored + "\" reads back as another tree";
  // Terms with random draws end here: two runs need not give equal values, so neither their
  // simplified form nor their derivative is checked.
  if (random) return {};
  if (std::string d = Compare(values, EvaluateAt(fromStored, xs), xs, true, 0, "the stored text"); !d.empty())
    return d;

  // The simplified term keeps the values, errors included, and so does its text.
  auto simple = TTBaum::CreateCopy(t);
  // Changes the copy, as t is still needed for the derivative. The steps below read simple->Text
  // without calling UpdateText, so they rely on Simplify to leave it matching the new tree.
  simple->Simplify();
  const std::vector<TOutcome> simplified = EvaluateAt(*simple, xs);
  if (std::string d = Compare(values, simplified, xs, false, options.relTolerance, "the simplified term \"" +
                                                                                       simple->Text + "\"");
      !d.empty())
    return d;
  TTBaum simpleText(list, mode);
  if (!simpleText.ParseTerm(simple->Text))
    return "the simplified text \"" + simple->Text + "\" does not parse: " + simpleText.ErrorText;
  // Measured against the simplified values, not the first ones, so that a difference here points
  // to the text and not to the simplification.
  if (std::string d = Compare(simplified, EvaluateAt(simpleText, xs), xs, false, options.relTolerance,
                              "the simplified text \"" + simple->Text + "\"");
      !d.empty())
    return d;
  if (std::string d = TextsReadBack(list, mode, *simple, "the simplified term"); !d.empty()) return d;

  // The derivative, where there is one, is a tree of its own whose texts read back.
  auto derivative = TTBaum::CreateDerivative(t);
  // A term without a valid derivative passes; for a valid one the texts are checked, not its
  // values.
  if (!derivative->IsValid()) return {};
  return TextsReadBack(list, mode, *derivative, "the derivative");
}
