// The text forms of a term: the display text (names) and the stored text of macro
// records (object ids). Both add the brackets the tree's structure needs, so every text
// reads back as the same function.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "model/RezObj.h"
#include "model/RezObjListe.h"
#include "model/terms/BoolBaum.h"
#include "model/terms/TBaum.h"
#include "model/terms/TermCommon.h"

using namespace term_detail;

namespace {

// Turns a term tree into text by one recursive walk: TTermPrinter::Print picks a helper by the
// node's operation, and the helper calls Print again for the operands. The flag stored_ chooses
// between the two forms along the way, while Precedence and IsSigned decide where brackets go. A
// node that cannot be written stops the walk with false and leaves a message in the printer, which
// the TTBaum methods pass on. The display text is rebuilt on request; the stored text is cached
// behind storedValid_.
bool IsNegativeNumber(const TKnoten* n) { return n->IsNumber() && (n->Value < 0 || std::signbit(n->Value)); }

// Binding strength of a node's written form: sums 1, products and signs 2, powers 3,
// everything that is written as one piece 4.
int Precedence(const TKnoten* n) {
  switch (n->Op) {
    case opAdd:
    case opSub: return 1;
    case opMul:
    case opDiv: return 2;
    case opNeg: return n->Value != 0 ? 4 : 2;  // cs( ) is written as a call
    case opPow: return 3;
    // A number that carries its own sign binds like a product, so -2 as the base of a power gets
    // brackets: 2 < 3 gives "(-2)^2". Without them it would look like the negated power 2^2, which
    // is written "-2^2".
    default: return IsNegativeNumber(n) ? 2 : 4;
  }
}

bool IsSigned(const TKnoten* n) { return (n->Op == opNeg && n->Value == 0) || IsNegativeNumber(n); }

class TTermPrinter {
 public:
  TTermPrinter(const TRezObjListe* list, bool stored, bool explicitVal)
      : list_(list), stored_(stored), explicitVal_(explicitVal) {}

  // Set by Fail; meaningful once Print has returned false, when `out` may already hold the start
  // of a text.
  std::string error;

  bool Print(const TKnoten* n, std::string& out) {
    if (!n) return Fail(TermMsg::UnknownOperator);
    switch (n->Op) {
      case opNumber:
        if (!n->Left && !n->Right) {
          // pi and e by their names, also with a sign (an exponent "x^-e" holds -e).
          if (!stored_ && std::fabs(n->Value) == std::numbers::pi)
            out += n->Value < 0 ? "-pi" : "pi";
          else if (!stored_ && std::fabs(n->Value) == std::numbers::e)
            out += n->Value < 0 ? "-e" : "e";
          else
            // Stored texts always have "."; display texts the construction's separator.
            out += NumberText(n->Value, stored_ ? '.' : DecimalSeparatorOf(list_));
          return true;
        }
        return Fail(TermMsg::UnknownOperator);
      case opX: out += "x"; return true;
      case opAdd:
      case opSub:
      case opMul:
      case opDiv:
      case opPow: return PrintBinary(n, out);
      case opBracket: {
        int kind = static_cast<int>(n->Value);
        out += OpeningBracket(kind);
        out += ' ';
        if (!Print(n->Right.get(), out)) return false;
        out += ' ';
        out += ClosingBracket(kind);
        return true;
      }
      case opNeg: {
        if (n->Value != 0) return PrintFunction(n, out);  // written as cs( )
        out += stored_ ? "- " : "-";
        const TKnoten* operand = n->Right.get();
        if (!operand) return Fail(TermMsg::UnknownOperator);
        // A sum, a product or a signed operand gets brackets, a power does not: the negated x^2
        // becomes "-x^2", the negated a + b becomes "-(a + b)".
        return PrintOperand(operand, Precedence(operand) < 3, out);
      }
      case opDist:
      case opAngle: return PrintMeasure(n, out);
      case opXCoord:
      case opYCoord:
      case opLen:
      case opRadius:
      case opArea:
      case opVal: return PrintObjectFunction(n, out);
      case opRatio: {
        if (!n->Right) return Fail(TermMsg::UnknownOperator);
        out += "tv(";
        if (!PrintNames(n->Right->N, 3, out)) return false;
        out += ")";
        return true;
      }
      case opIf: return PrintIf(n, out);
      case opUserFunc: return PrintUserFunction(n, out);
      default:
        if ((n->Op >= opSin && n->Op <= opNormal) || n->Op == opArcSin || n->Op == opArcCos ||
            (n->Op >= opFloor && n->Op <= opRnd) || n->Op == opRandom)
          return PrintFunction(n, out);
        return Fail(TermMsg::UnknownOperator);
    }
  }

 private:
  bool Fail(TermMsg m) {
    error = TermMessage(m);
    return false;
  }

  bool PrintOperand(const TKnoten* n, bool brackets, std::string& out) {
    if (!brackets) return Print(n, out);
    out += stored_ ? "( " : "(";
    if (!Print(n, out)) return false;
    out += stored_ ? " )" : ")";
    return true;
  }

  bool PrintBinary(const TKnoten* n, std::string& out) {
    const TKnoten* l = n->Left.get();
    const TKnoten* r = n->Right.get();
    if (!l || !r) return Fail(TermMsg::UnknownOperator);
    const int p = Precedence(n);
    // A sign can stand as any right operand ("a*-b", "2^-1"), except that a power
    // behind a signed exponent would bind to it.
    bool rightBrackets;
    // Example: 2 raised to the negated x^2 must be "2^(-x^2)", because "2^-x^2" would read as
    // (2^-x)^2. In "a*-b" p is 2, so the sign stands without brackets.
    if (IsSigned(r))
      rightBrackets = p == 3 && r->Op == opNeg && r->Right && Precedence(r->Right.get()) < 4;
    else
      rightBrackets = Precedence(r) <= p;
    // Equal strength needs brackets on the right only, since chains read from the left: a - (b -
    // c) keeps them, (a - b) - c becomes "a - b - c". Powers follow the same rule: (2^3)^2 is
    // written "2^3^2", and 2^(3^2) keeps its brackets.
    bool leftBrackets = Precedence(l) < p;
    if (!PrintOperand(l, leftBrackets, out)) return false;
    static const char* const display[] = {" + ", " - ", "*", "/", "^"};
    static const char* const stored[] = {" + ", " - ", " * ", " / ", " ^ "};
    // The index works only while opAdd to opPow are numbered in a row, in the order of these two
    // tables.
    out += (stored_ ? stored : display)[n->Op - opAdd];
    return PrintOperand(r, rightBrackets, out);
  }

  bool PrintFunction(const TKnoten* n, std::string& out) {
    std::string name(n->Op == opNeg ? "CS" : TermFunctionTable[static_cast<std::size_t>(n->Op - 8)]);
    if (stored_) {
      bool spaced = n->Op <= opNormal || n->Op == opArcSin || n->Op == opArcCos;
      out += name + (spaced ? " ( " : "(");
      if (!Print(n->Right.get(), out)) return false;
      out += spaced ? " )" : ")";
      return true;
    }
    // Shifts by the distance between the two alphabets, which is right for the capitals A to Z
    // only; a digit in a name would come out as another character.
    for (char& c : name) c = static_cast<char>(c - 'A' + 'a');
    out += name + "(";
    if (!Print(n->Right.get(), out)) return false;
    out += ")";
    return true;
  }

  // The reference of one object number: its name (or "%id"), "@n" for a task variable.
  bool RefText(std::int32_t id, std::string& out, const TRezObj** found = nullptr) {
    if (id < 0) {
      out += "@" + std::to_string(-id);
      return true;
    }
    TRezObj* obj = list_ && id > 0 ? list_->FindActiveById(id) : nullptr;
    if (found) *found = obj;
    if (!obj) return false;
    out += stored_ ? "%" + std::to_string(id) : obj->GetName();
    return true;
  }

  // A zero entry or an object that is not found adds neither a reference nor a separator: the ids
  // of A, none and C give "A;C;", and the last semicolon is then removed. The result is true even
  // when nothing was written.
  bool PrintNames(const std::array<std::int32_t, 4>& numbers, int count, std::string& out) {
    std::string part;
    for (int i = 0; i < count; ++i) {
      std::int32_t id = numbers[static_cast<std::size_t>(i)];
      if (id == 0) continue;
      if (RefText(id, part)) part += ";";
    }
    if (!part.empty()) part.pop_back();
    out += part;
    return true;
  }

  bool PrintMeasure(const TKnoten* n, std::string& out) {
    // The data hang in a chain to the right: the first node holds the id of the measurement in
    // N[0], the second the ids of the objects it refers to.
    const TKnoten* a = n->Right.get();
    const TKnoten* b = a ? a->Right.get() : nullptr;
    if (!b) return Fail(TermMsg::UnknownOperator);
    const bool dist = n->Op == opDist;
    if (!stored_) {
      // The measurement the term reads stands for itself by its name; without one (a task
      // variable, or a measurement that is gone) the references are written out.
      TRezObj* m = list_ && a->N[0] > 0 ? list_->FindActiveById(a->N[0]) : nullptr;
      if (m && !m->IsClass(dist ? kDistLine : kAngleWidth))
        return Fail(dist ? TermMsg::DistanceNotFound : TermMsg::AngleWidthNotFound);
      // An empty name would leave nothing to read back; the references stand in for it.
      if (std::string name = m ? m->GetName() : std::string(); !name.empty()) {
        out += name;
        return true;
      }
    }
    out += dist ? "d(" : "w(";
    PrintNames(b->N, dist ? 2 : 3, out);
    out += ")";
    return true;
  }

  bool PrintObjectFunction(const TKnoten* n, std::string& out) {
    static const char* const names[] = {"x(", "y(", "len(", "radius(", "area(", "val("};
    const TKnoten* h = n->Right.get();
    if (!h) return Fail(TermMsg::UnknownOperator);
    std::string head = names[n->Op - opXCoord];
    std::int32_t id = h->N[0];
    if (id < 0) {
      out += head + "@" + std::to_string(-id) + ")";
      return true;
    }
    TRezObj* obj = list_ && id > 0 ? list_->FindActiveById(id) : nullptr;
    // Starts as "the object was found" and is narrowed by the operation; x( ) and y( ) take the
    // default branch and accept whatever was found. Once it is true, obj is not null, which
    // GetName below relies on.
    bool fits = obj != nullptr;
    if (obj) {
      switch (n->Op) {
        case opLen: fits = obj->InheritsFrom(kShortLine) || obj->InheritsFrom(kCircle) || obj->InheritsFrom(kPolygon); break;
        case opRadius: fits = obj->InheritsFrom(kCircle); break;
        case opArea:
          fits = obj->InheritsFrom(kCircle) || obj->InheritsFrom(kConic) || obj->InheritsFrom(kPolygon) ||
                 obj->InheritsFrom(kArea);
          break;
        case opVal: fits = obj->InheritsFrom(kNumber) || obj->InheritsFrom(kShortLine); break;
        default: break;
      }
    }
    if (!fits) return Fail(TermMsg::NoMatchingObject);
    if (stored_) {
      out += head + "%" + std::to_string(id) + ")";
      return true;
    }
    // The stored form has returned above, so a bare name occurs in display text only. A number
    // object called "2a" is written "val(2a)", one called "a" just "a", unless explicitVal_ or the
    // node's Value asks for the full form.
    std::string name = obj->GetName();
    // A bare name reads back only when it does not start like a number.
    if (n->Op == opVal && n->Value == 0 && !explicitVal_ && !name.empty() && !(name[0] >= '0' && name[0] <= '9')) {
      out += name;
      return true;
    }
    out += head + name + ")";
    return true;
  }

  bool PrintIf(const TKnoten* n, std::string& out) {
    const TKnoten* pair = n->Right.get();
    if (!n->Cond || !pair || !pair->TermA || !pair->TermB) return Fail(TermMsg::UnknownOperator);
    std::string cond, a, b;
    if (stored_) {
      cond = n->Cond->GetStoredText();
      a = pair->TermA->GetStoredText();
      b = pair->TermB->GetStoredText();
      out += "IF(" + cond + "; " + a + "; " + b + ")";
      return true;
    }
    n->Cond->BuildDisplayText(cond);
    // The branches are terms with trees of their own: printing the outer term also rewrites their
    // Text, although the node is const here.
    pair->TermA->UpdateText(explicitVal_);
    pair->TermB->UpdateText(explicitVal_);
    out += "if(" + cond + "; " + pair->TermA->Text + "; " + pair->TermB->Text + ")";
    return true;
  }

  bool PrintUserFunction(const TKnoten* n, std::string& out) {
    const TKnoten* h = n->Right.get();
    if (!h || !h->Right) return Fail(TermMsg::UnknownOperator);
    TRezObj* graph = list_ && h->N[0] > 0 ? list_->FindActiveById(h->N[0]) : nullptr;
    if (!graph && !stored_) return Fail(TermMsg::NoMatchingObject);
    out += stored_ ? "%" + std::to_string(h->N[0]) : graph->GetName();
    // The order becomes that many apostrophes, so N[0] = 2 gives "f''(x)". The clamp keeps a
    // negative order from turning into a huge string length.
    out += std::string(static_cast<std::size_t>(std::clamp(n->N[0], 0, 9)), '\'');
    out += stored_ ? "( " : "(";
    if (!Print(h->Right.get(), out)) return false;
    out += stored_ ? " )" : ")";
    return true;
  }

  const TRezObjListe* list_;
  bool stored_;
  bool explicitVal_;
};

}  // namespace

bool TTBaum::BuildDisplayText(std::string& out, std::string& error, bool explicitVal) const {
  out.clear();
  TTermPrinter printer(ObjList, false, explicitVal);
  if (!printer.Print(Root.get(), out)) {
    error = printer.error;
    out.clear();
    return false;
  }
  return true;
}

void TTBaum::UpdateText(bool explicitVal) {
  // A term without a tree or with a syntax error keeps its Text, so a text that did not parse is
  // not overwritten.
  if (!Root || Status <= stSyntaxError) return;
  std::string text, error;
  if (BuildDisplayText(text, error, explicitVal)) {
    Text = std::move(text);
  } else {
    Text.clear();
    ErrorText = error;
  }
}

// Appends to `out` and can leave the start of a text there on failure; clearing it is up to the
// caller, as in RefreshStoredText.
bool TTBaum::NodeToStoredText(const TKnoten* node, std::string& out, std::string& error) {
  TTermPrinter printer(ObjList, true, false);
  if (!printer.Print(node, out)) {
    error = printer.error;
    return false;
  }
  return true;
}

const std::string& TTBaum::GetStoredText() {
  // Filled on first demand. Code that changes the tree has to reset storedValid_, or the old text
  // is returned.
  if (!storedValid_) RefreshStoredText();
  return StoredText;
}

void TTBaum::RefreshStoredText() {
  StoredText.clear();
  // Set before the early return and the walk, so the empty result of a missing tree or an error is
  // cached too and GetStoredText does not try again on every call.
  storedValid_ = true;
  if (!Root || Status <= stSyntaxError) return;
  std::string error;
  if (!NodeToStoredText(Root.get(), StoredText, error)) {
    StoredText.clear();
    ErrorText = error;
  }
}
