#include "model/terms/TermCheck.h"

#include <cmath>
#include <memory>
#include <vector>

#include "model/RezObj.h"
#include "model/RezObjListe.h"
#include "model/terms/TBaum.h"
#include "model/terms/TermCommon.h"

using namespace term_detail;

namespace {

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
  auto ca = TTBaum::CopyTree(a), cb = TTBaum::CopyTree(b);
  for (TKnoten* root : {ca.get(), cb.get()})
    ForEachTermNode(root, [](const TKnoten& n) {
      if (n.Op == opVal) const_cast<TKnoten&>(n).Value = 1;
      return true;
    });
  return SameNodeTree(ca.get(), cb.get());
}

}  // namespace

bool SameTermOutcome(bool okA, double a, bool okB, double b, double relTolerance) {
  if (okA != okB) return false;
  if (!okA || a == b) return true;
  return std::fabs(a - b) <= relTolerance * std::max(std::fabs(a), std::fabs(b));
}

std::string CheckTermText(TRezObjListe* list, std::string_view text, const TTermCheckOptions& options) {
  const std::span<const double> xs = options.xs.empty() ? std::span<const double>(kDefaultXs) : options.xs;
  const std::uint8_t mode = options.angleMode;
  TTBaum t(list, mode);
  if (!t.ParseTerm(text)) {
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
  const bool named = TTBaum::ResolveMacroRefs(stored, [list](int id, std::string& name) {
    TRezObj* obj = list ? list->FindActiveById(id) : nullptr;
    if (!obj) return false;
    name = obj->GetName();
    return true;
  }, resolved);
  if (!named) return "the stored text \"" + stored + "\" names an object that is not there";
  TTBaum fromStored(list, mode);
  if (!fromStored.ParseTerm(resolved))
    return "the stored text \"" + stored + "\" does not parse: " + fromStored.ErrorText;
  if (!SameTreeUpToBareNames(fromStored.Root.get(), t.Root.get()))
    return "the stored text \"" + stored + "\" reads back as another tree";
  if (random) return {};
  if (std::string d = Compare(values, EvaluateAt(fromStored, xs), xs, true, 0, "the stored text"); !d.empty())
    return d;

  // The simplified term keeps the values, errors included, and so does its text.
  auto simple = TTBaum::CreateCopy(t);
  simple->Simplify();
  const std::vector<TOutcome> simplified = EvaluateAt(*simple, xs);
  if (std::string d = Compare(values, simplified, xs, false, options.relTolerance, "the simplified term \"" +
                                                                                       simple->Text + "\"");
      !d.empty())
    return d;
  TTBaum simpleText(list, mode);
  if (!simpleText.ParseTerm(simple->Text))
    return "the simplified text \"" + simple->Text + "\" does not parse: " + simpleText.ErrorText;
  return Compare(simplified, EvaluateAt(simpleText, xs), xs, false, options.relTolerance,
                 "the simplified text \"" + simple->Text + "\"");
}
