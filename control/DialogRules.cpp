/*
 * Holds the decisions behind the term, name, range and number fields as functions without widgets.
 * Terms are parsed without their blanks, and error places are mapped back to the line as typed.
 * The slider functions change a range in place after one of its fields was left, and the field
 * just left wins over the others. Number fields are checked twice: FloatFieldKey filters single
 * keys, and ParseFloatText judges the finished text.
 */
#include "control/DialogRules.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <vector>

#include "base/FormatEdit.h"
#include "base/GlobVars.h"
#include "base/Utility.h"
#include "model/RezNumbers.h"
#include "model/RezObj.h"
#include "model/RezObjListe.h"
#include "model/terms/TBaum.h"
#include "numerics/MathLib.h"
#include "objects/Angle.h"

namespace {

constexpr std::uint8_t kDegreeMode = 0;
// The bounds of a range stay this far apart.
constexpr double kRangeGap = 1e-12;

// The line without blanks, and for each of its characters the index in the line.
std::string WithoutBlanks(std::string_view line, std::vector<int>& origin) {
  std::string out;
  origin.clear();
  for (std::size_t i = 0; i < line.size(); ++i)
    if (line[i] != ' ') {
      out += line[i];
      // For "a + b" the text becomes "a+b" and origin holds 0, 2, 4.
      origin.push_back(static_cast<int>(i));
    }
  return out;
}

// The index in the typed line before the character at a 1-based place of the text
// without blanks (its end when the place lies behind it).
int TypedIndex(int place, const std::vector<int>& origin, std::size_t lineLength) {
  // With "a + b", place 3 gives origin[2] = 4, the typed "b"; place 4 lies behind the text and
  // gives the line's length, 5.
  const int k = place - 1;
  if (k < 0) return 0;
  if (k >= static_cast<int>(origin.size())) return static_cast<int>(lineLength);
  return origin[static_cast<std::size_t>(k)];
}

bool Parses(std::string_view line, TTBaum& tree) {
  std::vector<int> origin;
  return tree.ParseTerm(WithoutBlanks(line, origin));
}

bool IsAngle(const TRezObj& obj) { return obj.InheritsFrom(TGAngle::StaticClass()); }

}  // namespace

// ---- Terms ----------------------------------------------------------------------------------

TTermCheck CheckTerm(std::string_view line, TRezObjListe* list, const TRezObj* edited) {
  // The checks run from cheap to deep, and the first that fails decides. An empty term leaves
  // caretIndex at -1, so the whole line is selected; the other two failures point at a character.
  TTermCheck check;
  std::vector<int> origin;
  const std::string text = WithoutBlanks(line, origin);
  if (text.empty()) {
    check.result = TTermCheck::Empty;
    check.message = MsgText[34];
    return check;
  }
  TTBaum tree(list, kDegreeMode);
  if (!tree.ParseTerm(text)) {
    check.result = TTermCheck::SyntaxError;
    check.message = tree.ErrorText;
    check.caretIndex = TypedIndex(tree.ErrorPos, origin, line.size());
    return check;
  }
  int pos = 0;
  // Without an edited object, as for a term that belongs to no object yet, no circle is looked
  // for.
  if (edited && tree.FindObjectPos(edited, pos)) {
    check.result = TTermCheck::Circular;
    check.message = MsgText[85];
    check.caretIndex = TypedIndex(pos, origin, line.size());
  }
  return check;
}

bool IsConstantTerm(std::string_view line, TRezObjListe* list) {
  TTBaum tree(list, kDegreeMode);
  return Parses(line, tree) && tree.IsConstant();
}

bool IsUnsignedNumber(std::string_view line, TRezObjListe* list) {
  TTBaum tree(list, kDegreeMode);
  // The signs are looked for in the typed line, not in the tree, so "1e-5" is refused as well as
  // "-5".
  return Parses(line, tree) && tree.Root && tree.Root->IsNumber() &&
         line.find_first_of("+-") == std::string_view::npos;
}

std::string TermToMarkup(std::string_view term) { return XmlEscape(term); }

// ---- Names ----------------------------------------------------------------------------------

TNameCheck CheckObjectName(std::string_view name, const TRezObjListe* list, const TRezObj& obj) {
  // The first rule broken decides, and the result carries the row of its message. Without a list
  // only the form of the name is checked.
  if (name.empty()) return {false, 89, -1};
  if (name.front() == '_') return {false, 66, 0};
  for (std::size_t i = 0; i < name.size(); ++i)
    if (!IsNameChar(name[i])) return {false, 66, static_cast<int>(i)};
  if (list) {
    const bool angle = IsAngle(obj);
    for (int i = 0; i < list->Count(); ++i) {
      const TRezObj* other = list->Get(i);
      // The object itself is skipped, so it may keep the name it has.
      if (other == &obj || IsAngle(*other) != angle) continue;
      if (other->GetName() == name) return {false, 67, -1};
    }
  }
  return {};
}

std::string NameFieldMarkup(std::string_view labelMarkup) {
  std::string out;
  bool inTag = false;
  for (char c : labelMarkup) {
    // The flag is set before the blank is tested and cleared only after the character is copied,
    // so blanks between attributes survive while those in the text go.
    if (c == '<') inTag = true;
    if (c != ' ' || inTag) out += c;
    if (c == '>') inTag = false;
  }
  // This must follow the removal of blanks: a tag pair around a single blank becomes empty only
  // then.
  return RemoveEmptyTagPairs(out);
}

std::string WrapNameInFormat(std::string_view name, const TFormatFont& format) {
  // The face under the attribute the markup reads it from.
  std::string open = "<font face=\"" + format.Face + "\" size=\"" + std::to_string(format.Size) + "\">";
  std::string close;
  if (format.Style & kFmtBold) {
    open += "<b>";
    // Each closing tag goes in front of the earlier ones, so the tags close in reverse order of
    // opening.
    close = "</b>" + close;
  }
  if (format.Style & kFmtItalic) {
    open += "<i>";
    close = "</i>" + close;
  }
  if (format.Style & kFmtUnderline) {
    open += "<u>";
    close = "</u>" + close;
  }
  return open + std::string(name) + close + "</font>";
}

std::string TermNameOf(const TRezObj& obj) {
  // Number objects stand between blanks, so that they never run into a neighbouring name.
  if (obj.InheritsFrom(TGNumber::StaticClass())) return " " + obj.GetName() + " ";
  return obj.GetName();
}

void InsertTermName(TFormatEdit& editor, const TRezObj& obj) {
  if (obj.InheritsFrom(TGNumber::StaticClass()))
    editor.InsertMarkup(TermNameOf(obj));
  else
    obj.InsertNameInto(editor);
}

// ---- The range of a slider ------------------------------------------------------------------

namespace {

double Round(double v, const TSliderRange& r) { return RoundToStep(v, r.Step); }

}  // namespace

// The lower bound wins: it lifts the value, and an upper bound not above it moves to one more.
// Lower 5, Value 2, Upper 4 becomes 5, 5, 6.
void LeaveLower(TSliderRange& r) {
  r.Lower = Round(r.Lower, r);
  if (r.Value < r.Lower) r.Value = r.Lower;
  if (r.Lower > r.Upper - kRangeGap) r.Upper = r.Lower + 1;
}

// Here the value wins and widens the range: with bounds 0 and 1, a value of 7 moves the upper
// bound to 7.
void LeaveValue(TSliderRange& r) {
  r.Value = Round(r.Value, r);
  if (r.Lower > r.Value) r.Lower = r.Value;
  if (r.Upper < r.Value) r.Upper = r.Value;
}

// The mirror of LeaveLower: Lower 0, Value 0.5, Upper -2 becomes -3, -2, -2.
void LeaveUpper(TSliderRange& r) {
  r.Upper = Round(r.Upper, r);
  if (r.Value > r.Upper) r.Value = r.Upper;
  if (r.Upper < r.Lower + kRangeGap) r.Lower = r.Upper - 1;
}

void LeaveStep(TSliderRange& r) {
  r.Step = std::fabs(r.Step);
  const double span = r.Upper - r.Lower;
  // A step wider than the range shrinks to the largest power of ten that fits: for a span of 50,
  // log10 is about 1.7, so the step becomes 10. The guards keep log10 away from zero, negative and
  // infinite spans.
  if (r.Step > span && span > 0 && std::isfinite(span)) r.Step = std::pow(10.0, std::floor(std::log10(span)));
  r.Lower = Round(r.Lower, r);
  r.Value = Round(r.Value, r);
  r.Upper = Round(r.Upper, r);
  // Rounding can bring both bounds onto the same step; this pulls them apart again.
  LeaveUpper(r);
}

void SetStepOn(TSliderRange& r, bool on, double sliderQuant) {
  r.StepOn = on;
  // Switching off sets the step to 0; LeaveStep still runs and puts the bounds in order.
  r.Step = on ? (sliderQuant < DefaultNumberQuant ? DefaultNumberQuant : sliderQuant) : 0;
  LeaveStep(r);
}

// ---- Number fields --------------------------------------------------------------------------

namespace {

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsExponent(char c) { return c == 'e' || c == 'E'; }
bool IsSign(char c) { return c == '+' || c == '-'; }

}  // namespace

TFloatKey FloatFieldKey(std::string_view text, int caret, int selStart, int selLength, char key) {
  // The text as the key finds it: the selection goes, the caret stands at its start.
  std::string rest(text);
  // A selection that does not fit the text is ignored, and the clamp below keeps the caret inside
  // the text.
  if (selLength > 0 && selStart >= 0 && selStart + selLength <= static_cast<int>(rest.size())) {
    rest.erase(static_cast<std::size_t>(selStart), static_cast<std::size_t>(selLength));
    caret = selStart;
  }
  caret = std::clamp(caret, 0, static_cast<int>(rest.size()));
  const std::string_view before = std::string_view(rest).substr(0, static_cast<std::size_t>(caret));
  const char prev = caret > 0 ? rest[static_cast<std::size_t>(caret - 1)] : '\0';
  if (key == '\b' || IsDigit(key)) return TFloatKey::Accept;
  if (IsSign(key)) {
    // A sign may stand only at the very start or directly after the exponent letter.
    if (caret != 0 && !IsExponent(prev)) return TFloatKey::Refuse;
    // In "-5" with the caret at 0, a typed "+" replaces the "-" instead of standing beside it.
    const bool signRight = caret < static_cast<int>(rest.size()) && IsSign(rest[static_cast<std::size_t>(caret)]);
    return signRight ? TFloatKey::ReplaceSign : TFloatKey::Accept;
  }
  if (key == ',' || key == '.') {
    // A separator needs a digit on its left, must be the only one and may not stand in the
    // exponent.
    if (!IsDigit(prev) || rest.find_first_of(".,") != std::string::npos ||
        before.find_first_of("eE") != std::string_view::npos)
      return TFloatKey::Refuse;
    return TFloatKey::Accept;
  }
  if (IsExponent(key)) {
    if (caret == 0 || rest.find_first_of("eE") != std::string::npos) return TFloatKey::Refuse;
    return TFloatKey::Accept;
  }
  return TFloatKey::Refuse;
}

// Blanks are dropped first, so "1 000,5" is read as 1000.5. On failure the value keeps what it
// held.
bool ParseFloatText(std::string_view text, double& value) {
  std::string s;
  for (char c : text)
    if (c != ' ') s += c == ',' ? '.' : c;
  std::string_view v = s;
  // from_chars takes a leading minus but no plus.
  if (!v.empty() && v.front() == '+') v.remove_prefix(1);
  if (v.empty()) return false;
  double d = 0;
  const auto r = std::from_chars(v.data(), v.data() + v.size(), d);
  // The number must use up the whole text, and "inf" or "nan", which from_chars accepts, are
  // refused by the last test.
  if (r.ec != std::errc() || r.ptr != v.data() + v.size() || !std::isfinite(d)) return false;
  value = d;
  return true;
}
