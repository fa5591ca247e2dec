/*
 * Parses the text of a condition into a tree of TKnoten nodes, evaluates that tree and writes it
 * back as text. TCondParser descends from the loosest operator to the tightest (equality, OR and
 * XOR, AND, NOT, then a predicate, a bracket or a comparison of two terms). A failure travels up
 * as a null node with its message in the parser's fields, from which ParseCondition fills
 * ErrorText and ErrorPos. Evaluate walks the tree, parsing Text again when there is none, and
 * Valid tells whether its result counts. Predicates hold their objects by id, so names and parent
 * links are looked up in the object list.
 */
#include "model/terms/BoolBaum.h"

#include <cmath>

#include "base/Declar.h"
#include "base/Format.h"
#include "base/GlobVars.h"
#include "model/RezObj.h"
#include "model/RezObjListe.h"
#include "numerics/MathLib.h"
#include "model/terms/TermCommon.h"

using namespace term_detail;

namespace {

constexpr int kSyntaxError = 65202;
constexpr int kUnexpectedOperator = 65190;
constexpr int kBoolExpected = 65191;
constexpr int kExpected = 65192;  // "%s erwartet!"
constexpr int kNoMatchingObject = 65185;

// Upper case, as StartsNoCase needs. The row, counted from 1, plus 140 becomes the node's
// operator, so the order here must stay that of opParall to opValidPred and of the names in
// NodeToText.
constexpr std::string_view kPredicateTable[] = {"PARALL", "ORTHO", "INCID", "VALID"};

char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

// `word` must be upper case, since only the text is converted. Nothing is asked about the
// character behind the word: "ANDx" starts with "AND" too.
bool StartsNoCase(std::string_view s, std::size_t pos, std::string_view word) {
  if (pos + word.size() > s.size()) return false;
  for (std::size_t i = 0; i < word.size(); ++i)
    if (UpperAscii(s[pos + i]) != word[i]) return false;
  return true;
}

bool IsPredicate(int op) { return op >= opParall && op <= opValidPred; }

// The tolerance is 1e-12 of the smaller magnitude, but at least 1e-12. For 1000 and
// 1000.0000000005 it is 1e-9, so they count as equal; near 0 the fixed 1e-12 decides.
bool SameValue(double l, double r) {
  return std::fabs(l - r) <= std::max(std::min(std::fabs(l), std::fabs(r)) * 1e-12, 1e-12);
}

}  // namespace

// Gives 0 for any other run of these characters, such as "==". Two spellings share a code, so a
// condition typed with "=<" is written back with "<=". EvalNode switches on the codes and
// NodeToText indexes its table by code - 101.
int RelationCode(std::string_view op) {
  static const struct {
    std::string_view text;
    int code;
  } relations[] = {{"=", 101}, {"<", 102}, {"<=", 103}, {"=<", 103}, {">", 104},
                   {">=", 105}, {"=>", 105}, {"<>", 106}, {"><", 106}};
  for (const auto& r : relations)
    if (r.text == op) return r.code;
  return 0;
}

// ---- Parser --------------------------------------------------------------------------

class TCondParser {
 public:
  // Only a view of the text is kept: the string behind it must stay unchanged until parsing is
  // over.
  TCondParser(TBoolBaum& cond, std::string_view text) : c_(cond), s_(text) {}

  // The loosest level takes one operator at most, because the right operand comes from ParseOr: in
  // "a = b = c" the second "=" stays unread. The signs of number comparisons are consumed further
  // down, in ParseComparison.
  TNodePtr ParseEquality() {
    DepthGuard guard;
    if (!guard.Ok()) return Fatal();
    TNodePtr left = ParseOr();
    if (!left) return nullptr;
    SkipBlanks();
    std::uint8_t op = 0;
    // Must come before the test for a single "<", which would turn "<>" into an error.
    if (StartsNoCase(s_, pos, "<>")) {
      op = opAntivalence;
      pos += 2;
    } else if (Peek() == '=') {
      op = opEquiv;
      pos += 1;
    } else if (Peek() == '<') {
      return Fail(kUnexpectedOperator);
    }
    if (!op) return left;
    SkipBlanks();
    TNodePtr right = ParseOr();
    if (!right) return nullptr;
    return Node(op, 0, std::move(left), std::move(right));
  }

  // The next unread character. A method that returns null without a message leaves it where it
  // was, so that another reading can be tried from there.
  std::size_t pos = 0;
  std::size_t errorPos = 0;
  std::string msg;
  // Set once the nesting is too deep; from then on Fail keeps the message and ParsePrimary tries
  // no second reading.
  bool fatal = false;

 private:
  // OR and XOR share one level and group to the right, as the right operand is a whole ParseOr: "a
  // XOR b OR c" is a XOR (b OR c), which is false when all three are true.
  TNodePtr ParseOr() {
    DepthGuard guard;
    if (!guard.Ok()) return Fatal();
    TNodePtr left = ParseAnd();
    if (!left) return nullptr;
    SkipBlanks();
    std::uint8_t op = 0;
    if (StartsNoCase(s_, pos, "OR")) {
      op = opOr;
      pos += 2;
    } else if (StartsNoCase(s_, pos, "XOR")) {
      op = opXor;
      pos += 3;
    } else if (UpperAscii(Peek()) == 'O' || UpperAscii(Peek()) == 'X') {
      // Behind a complete operand an "O" or "X" can only begin one of these two words, so a
      // misspelt one is reported here instead of being left over as unread text.
      return Fail(kSyntaxError);
    }
    if (!op) return left;
    SkipBlanks();
    TNodePtr right = ParseOr();
    if (!right) return nullptr;
    return Node(op, 0, std::move(left), std::move(right));
  }

  // Binds tighter than OR: "a OR b AND c" becomes a OR (b AND c), because ParseOr asks this method
  // for its operands.
  TNodePtr ParseAnd() {
    DepthGuard guard;
    if (!guard.Ok()) return Fatal();
    TNodePtr left = ParseNot();
    if (!left) return nullptr;
    SkipBlanks();
    if (!StartsNoCase(s_, pos, "AND")) return left;
    pos += 3;
    SkipBlanks();
    TNodePtr right = ParseAnd();
    if (!right) return nullptr;
    return Node(opAnd, 0, std::move(left), std::move(right));
  }

  // NOT covers a single primary: "NOT a AND b" is (NOT a) AND b, while "NOT x = 3" negates the
  // whole comparison. A second NOT directly behind the first is not taken as an operator; it needs
  // a bracket.
  TNodePtr ParseNot() {
    SkipBlanks();
    bool negate = false;
    if (StartsNoCase(s_, pos, "NOT")) {
      pos += 3;
      SkipBlanks();
      negate = true;
    }
    TNodePtr n;
    if (StartsNoCase(s_, pos, "TRUE")) {
      pos += 4;
      n = Node(opTrue);
    } else if (StartsNoCase(s_, pos, "FALSE")) {
      pos += 5;
      n = Node(opFalse);
    } else {
      n = ParsePrimary();
    }
    // A primary may fail without a message, for instance at the end of the text; a more precise
    // message set further down is kept.
    if (!n) {
      if (msg.empty()) Fail(kBoolExpected);
      return nullptr;
    }
    SkipBlanks();
    return negate ? Node(opNot, 0, std::move(n)) : std::move(n);
  }

  TNodePtr ParsePrimary() {
    if (AtEnd()) return nullptr;
    if (TNodePtr p = MatchPredicate()) return p;
    // MatchPredicate returns null both for "no predicate here" and for a malformed one; only the
    // message tells them apart. A malformed one must not be read again as a comparison.
    if (fatal || !msg.empty()) return nullptr;
    // An opening bracket may hold a condition or start a term, which shows only later. It is tried
    // as a condition first; if that fails, the text is read again from `start` as a comparison.
    if (int kind = OpenBracketKind(Peek())) {
      const std::size_t start = pos;
      ++pos;
      SkipBlanks();
      TNodePtr inner = ParseEquality();
      if (inner && Peek() == ClosingBracket(kind)) {
        ++pos;
        SkipBlanks();
        return Node(opCondBracket, kind, std::move(inner));
      }
      if (fatal) return nullptr;
      // Kept for the case that both readings fail: the error of the bracket reading is then
      // reported, not that of the comparison.
      std::string bracketMsg = inner ? FormatMsg(LoadResString(kExpected), {std::string(1, ClosingBracket(kind))})
                                     : LoadResString(kBoolExpected);
      std::size_t bracketPos = inner ? pos : errorPos;
      // A term in brackets on the left of a comparison: "(x + 1) > 2".
      pos = start;
      // A message left standing after a successful second reading would make the next operand fail
      // at the check behind MatchPredicate.
      msg.clear();
      if (TNodePtr cmp = ParseComparison()) return cmp;
      if (fatal) return nullptr;
      msg = bracketMsg;
      errorPos = bracketPos;
      pos = start;
      return nullptr;
    }
    return ParseComparison();
  }

  // Reads a predicate name, a bracket of any kind and one to four object references. Without a
  // bracket behind the name it returns null with no message, so that the text can still be read as
  // a term.
  TNodePtr MatchPredicate() {
    int row = 0;
    for (int r = 0; r < 4 && !row; ++r)
      if (StartsNoCase(s_, pos, kPredicateTable[r])) row = r + 1;
    if (!row) return nullptr;
    std::size_t q = pos + kPredicateTable[row - 1].size();
    while (q < s_.size() && s_[q] == ' ') ++q;  // "parall (" was once written this way
    const int kind = q < s_.size() ? OpenBracketKind(s_[q]) : 0;
    if (!kind) return nullptr;
    pos = q + 1;
    SkipBlanks();
    std::array<std::int32_t, 4> numbers{};
    int count = 0;
    while (count < 4) {
      std::int32_t ref = ParseObjectRef();
      if (!ref) break;
      numbers[static_cast<std::size_t>(count++)] = ref;
    }
    if (count == 0) return Fail(kNoMatchingObject);
    SkipBlanks();
    const char closing = ClosingBracket(kind);
    // A missing bracket and arguments of the wrong kinds give the same message, at the place where
    // the closing bracket would stand.
    if (Peek() != closing || !CheckPredicateArgs(140 + row, numbers)) {
      msg = FormatMsg(LoadResString(kExpected), {std::string(1, closing)});
      errorPos = pos;
      return nullptr;
    }
    ++pos;
    SkipBlanks();
    return TKnoten::CreateWithObjects(static_cast<std::uint8_t>(140 + row), numbers);
  }

  // Returns a positive id for a known object name, -n for a placeholder "@n", or 0 with `pos`
  // unmoved. The separators behind a reference are consumed with it, so the caller can go straight
  // on to the next.
  std::int32_t ParseObjectRef() {
    std::size_t end = pos;
    while (end < s_.size() && IsNameChar(s_[end])) ++end;
    std::int32_t ref = 0;
    if (end > pos && c_.ObjList) {
      if (TRezObj* obj = c_.ObjList->FindByName(s_.substr(pos, end - pos))) {
        ref = obj->Id;
        pos = end;
      }
    }
    if (!ref && Peek() == '@' && pos + 1 < s_.size() && IsDigitChar(s_[pos + 1])) {
      std::int64_t n = 0;
      std::size_t q = pos + 1;
      while (q < s_.size() && IsDigitChar(s_[q])) {
        // Capped so that a long row of digits cannot overflow; the cap itself is then refused.
        // "@9999999" is the largest placeholder taken.
        n = std::min<std::int64_t>(n * 10 + (s_[q] - '0'), 10000000);
        ++q;
      }
      if (n > 0 && n < 10000000) {
        ref = static_cast<std::int32_t>(-n);
        pos = q;
      }
    }
    if (ref)
      while (pos < s_.size() && (s_[pos] == ' ' || s_[pos] == ',' || s_[pos] == ';')) ++pos;
    return ref;
  }

  // Turns the arguments into a signature, one letter per object, and compares it with the patterns
  // of the predicate: two points and a straight line give "PPg". A placeholder gives "_", which
  // fits any letter, so "@1" with a circle, "_k", passes for incid.
  bool CheckPredicateArgs(int code, const std::array<std::int32_t, 4>& numbers) const {
    std::string sig;
    for (std::int32_t n : numbers) {
      if (n < 0) {
        sig += '_';
      } else if (n > 0) {
        TRezObj* obj = c_.ObjList ? c_.ObjList->FindById(n) : nullptr;
        if (!obj) continue;
        // Points, and lines by the way points lie on them: straight, circle, curve.
        const TGLine* line = obj->InheritsFrom(kLine) ? static_cast<const TGLine*>(obj) : nullptr;
        const TGLine::TCarrierClass kind = line ? line->CarrierClass() : TGLine::TCarrierClass::None;
        sig += obj->InheritsFrom(kPoint)                     ? 'P'
               : kind == TGLine::TCarrierClass::Straight ? 'g'
               : kind == TGLine::TCarrierClass::Circle   ? 'k'
               : kind == TGLine::TCarrierClass::Curve    ? 'c'
                                                         : 'u';
      }
    }
    auto matches = [&](std::string_view want) {
      if (want.size() != sig.size()) return false;
      for (std::size_t i = 0; i < want.size(); ++i)
        if (sig[i] != '_' && sig[i] != want[i]) return false;
      return true;
    };
    switch (code) {
      case opParall:
      case opOrtho: return matches("gg") || matches("PPg") || matches("gPP") || matches("PPPP");
      case opIncid: return matches("Pg") || matches("Pk") || matches("Pc");
      // valid takes exactly one argument of whatever kind, even one marked 'u'.
      default: return sig.size() == 1;
    }
  }

  // Cuts at the first relation sign. The left side must be a term as a whole; the right side is
  // only read as far as a term goes, because "AND", "OR" or a closing bracket may follow.
  TNodePtr ParseComparison() {
    std::string_view rest = s_.substr(pos);
    std::size_t cut = rest.find_first_of("<=>");
    if (cut == std::string_view::npos || cut == 0) return Fail(kSyntaxError);
    std::size_t opEnd = cut;
    while (opEnd < rest.size() && (rest[opEnd] == '<' || rest[opEnd] == '=' || rest[opEnd] == '>')) ++opEnd;
    std::string_view leftText = rest.substr(0, cut);
    std::string_view op = rest.substr(cut, opEnd - cut);
    // A string of its own, since ParseTermPrefix leaves in it just the part it did not read.
    std::string rightText(rest.substr(opEnd));
    if (rightText.find_first_not_of(' ') == std::string::npos) return Fail(kSyntaxError);
    const int code = RelationCode(op);
    if (!code) {
      pos += cut;
      return Fail(kUnexpectedOperator);
    }
    auto left = std::make_unique<TTBaum>(c_.ObjList, c_.AngleMode);
    if (!left->ParseTerm(leftText)) return Fail(kSyntaxError);
    auto right = std::make_unique<TTBaum>(c_.ObjList, c_.AngleMode);
    if (!right->ParseTermPrefix(rightText)) {
      pos += opEnd;
      return Fail(kSyntaxError);
    }
    // The unread part is the end of the text, so its length gives the position: in "x > 2 AND
    // TRUE" (14 characters) a rest of "AND TRUE" puts it at 14 - 8 = 6.
    pos = s_.size() - rightText.size();
    SkipBlanks();
    // The relation code goes into the node's value, and the two sides into TermA and TermB instead
    // of Left and Right.
    auto node = Node(opTermPair, code);
    node->TermA = std::move(left);
    node->TermB = std::move(right);
    return node;
  }

  static TNodePtr Node(std::uint8_t op, double value = 0, TNodePtr left = {}, TNodePtr right = {}) {
    return std::make_unique<TKnoten>(op, value, std::move(left), std::move(right));
  }
  bool AtEnd() const { return pos >= s_.size(); }
  // The '\0' at the end equals no operator or bracket, so callers can compare without testing the
  // length.
  char Peek() const { return pos < s_.size() ? s_[pos] : '\0'; }
  void SkipBlanks() {
    while (pos < s_.size() && s_[pos] == ' ') ++pos;
  }
  TNodePtr Fail(int resId) {
    if (!fatal) {
      msg = LoadResString(resId);
      errorPos = pos;
    }
    return nullptr;
  }
  TNodePtr Fatal() {
    if (!fatal) {
      msg = TermMessage(TermMsg::RangeError);
      errorPos = pos;
    }
    fatal = true;
    return nullptr;
  }

  TBoolBaum& c_;
  std::string_view s_;
};

// ---- The condition -----------------------------------------------------------------------

TBoolBaum::TBoolBaum(TRezObjListe* list, std::string_view text, std::uint8_t angleMode)
    : AngleMode(angleMode), ObjList(list) {
  // A blank text is not parsed and leaves Root null; CreateCopy relies on this when it passes an
  // empty view.
  std::size_t lead = text.find_first_not_of(' ');
  if (lead == std::string_view::npos) return;
  std::string s(text.substr(lead));
  ParseCondition(s);
}

TBoolBaum::~TBoolBaum() = default;

std::unique_ptr<TBoolBaum> TBoolBaum::CreateCopy(const TBoolBaum& source) {
  auto c = std::make_unique<TBoolBaum>(source.ObjList, std::string_view(), source.AngleMode);
  c->Root = TTBaum::CopyTree(source.Root.get());
  c->Valid = source.Valid;
  c->Text = source.Text;
  c->ErrorText = source.ErrorText;
  c->ErrorPos = source.ErrorPos;
  return c;
}

// On success `s` keeps only the unread rest and Text the part that was read. On failure Text holds
// the whole text, so that Evaluate can try it again later.
bool TBoolBaum::ParseCondition(std::string& s) {
  Root.reset();
  if (!s.empty()) {
    s.erase(0, std::min(s.find_first_not_of(' '), s.size()));
    Text = s;
  }
  Valid = true;
  ErrorText.clear();
  ErrorPos = 0;
  SessionScope session(s.size());
  TCondParser parser(*this, s);
  Root = s.empty() ? nullptr : parser.ParseEquality();
  // The methods that walk the tree recurse into it, so its height limits their stack depth.
  if (Root && TreeHeight(Root.get()) > kMaxTreeHeight) {
    Root.reset();
    parser.msg = TermMessage(TermMsg::RangeError);
  }
  // Resolving comes after the tree is complete and only in the outermost session. A failure
  // discards the tree, like a syntax error.
  if (Root && session.Outermost()) {
    std::string error;
    if (!ResolveMeasurements(ObjList, Root.get(), error)) {
      Root.reset();
      parser.msg = error;
      parser.errorPos = 0;
    }
  }
  if (!Root) {
    Valid = false;
    ErrorText = parser.msg.empty() ? LoadResString(kBoolExpected) : parser.msg;
    ErrorPos = static_cast<int>(parser.errorPos);
    return false;
  }
  std::string rest = s.substr(std::min(parser.pos, s.size()));
  // Text still equals `s` here, so dropping the length of the rest leaves what was read: "x > 2 )"
  // with the position at 6 leaves the six characters "x > 2 ".
  Text.resize(Text.size() - std::min(rest.size(), Text.size()));
  s = rest;
  return true;
}

// A false result may mean "not true" or "cannot be evaluated"; callers have to look at Valid. A
// condition that failed to parse is tried anew on each call, so it can start to work once an
// object it names exists.
bool TBoolBaum::Evaluate(double x) {
  if (!Root) {
    if (Text.empty()) {
      Valid = false;
      return false;
    }
    // The whole grammar again (without adding measurements: this runs during an
    // evaluation).
    NoCreateScope noCreate;
    std::string s = Text;
    if (!ParseCondition(s)) return false;
  }
  // EvalNode only ever clears Valid, so it has to be set before each walk.
  Valid = true;
  ErrorText.clear();
  return EvalNode(Root.get(), x);
}

// An invalid part yields false and the operators above compute on with it: NOT then returns true
// while Valid is false.
bool TBoolBaum::EvalNode(const TKnoten* n, double x) {
  auto invalid = [&](const std::string& why = {}) {
    Valid = false;
    if (!why.empty()) ErrorText = why;
    return false;
  };
  if (!n) return invalid();
  switch (n->Op) {
    case opEquiv: {
      bool l = EvalNode(n->Left.get(), x);
      return l == EvalNode(n->Right.get(), x);
    }
    case opAntivalence: {
      bool l = EvalNode(n->Left.get(), x);
      return l != EvalNode(n->Right.get(), x);
    }
    // OR and AND skip the right side when the left one decides, so an invalid right side goes
    // unnoticed then. The equality operators and XOR evaluate both sides.
    case opOr: return EvalNode(n->Left.get(), x) || EvalNode(n->Right.get(), x);
    case opAnd: return EvalNode(n->Left.get(), x) && EvalNode(n->Right.get(), x);
    case opXor: {
      bool l = EvalNode(n->Left.get(), x);
      return l != EvalNode(n->Right.get(), x);
    }
    case opNot: return !EvalNode(n->Left.get(), x);
    case opTrue: return true;
    case opFalse: return false;
    case opCondBracket: return EvalNode(n->Left.get(), x);
    case opTermPair: {
      if (!n->TermA || !n->TermB) return invalid();
      double l = 0, r = 0;
      if (!n->TermA->Evaluate(x, l)) return invalid(n->TermA->ErrorText);
      if (!n->TermB->Evaluate(x, r)) return invalid(n->TermB->ErrorText);
      switch (static_cast<int>(n->Value)) {
        case 101: return SameValue(l, r);
        case 102: return l < r;
        // Includes the tolerance: with l = 1 + 1e-13 and r = 1 the relation holds although l is
        // greater.
        case 103: return l < r || SameValue(l, r);
        case 104: return l > r;
        case 105: return l > r || SameValue(l, r);
        case 106: return !SameValue(l, r);
        default: return invalid();
      }
    }
    default: break;
  }
  if (!IsPredicate(n->Op)) return invalid();
  const std::string noObject = TermMessage(TermMsg::NoMatchingObject);
  TRezObj* o[4] = {};
  for (int i = 0; i < 4; ++i) {
    std::int32_t id = n->N[static_cast<std::size_t>(i)];
    // 0 marks an unused place. An id without an active object makes the predicate invalid, not
    // merely false.
    if (id == 0) continue;
    o[i] = ObjList ? ObjList->FindActiveById(id) : nullptr;
    if (!o[i]) return invalid(noObject);
  }
  // Has to stand before the check below, which would turn "this object is undefined" from a plain
  // false into an invalid condition.
  if (n->Op == opValidPred) return o[0] ? o[0]->IsValid() : invalid(noObject);
  // The other predicates compute with positions: undefined objects have none.
  for (TRezObj* obj : o)
    if (obj && !obj->IsValid()) return invalid(noObject);
  auto line = [](const TRezObj* obj) {
    return obj && obj->InheritsFrom(kStraightLine) ? static_cast<const TGStraightLine*>(obj) : nullptr;
  };
  auto isPoint = [](const TRezObj* obj) { return obj && obj->InheritsFrom(kPoint); };
  if (n->Op == opIncid) {
    if (!isPoint(o[0]) || !o[1] || !o[1]->InheritsFrom(kLine)) return invalid(noObject);
    return static_cast<const TGLine*>(o[1])->ContainsPoint(o[0]->X, o[0]->Y);
  }
  const bool parallel = n->Op == opParall;
  // A line with a line, a line with the direction of two points, or two pairs of points.
  auto withLine = [parallel](const TGStraightLine& l, const TRezObj& m) {
    const TGStraightLine& k = static_cast<const TGStraightLine&>(m);
    return parallel ? l.IsParallelTo(k) : l.IsPerpendicularTo(k);
  };
  auto withPoints = [parallel](const TGStraightLine& l, const TRezObj* p, const TRezObj* q) {
    const TFloatPoint a{p->X, p->Y}, b{q->X, q->Y};
    return parallel ? l.IsParallelToPoints(a, b) : l.IsPerpendicularToPoints(a, b);
  };
  // The order of these cases matches the signatures "gg", "gPP", "PPg" and "PPPP": a line in the
  // first place takes its points from places 1 and 2, one in the third from 0 and 1.
  if (line(o[0]) && line(o[1])) return withLine(*line(o[0]), *o[1]);
  if (line(o[0])) return o[1] && o[2] ? withPoints(*line(o[0]), o[1], o[2]) : invalid(noObject);
  if (line(o[2])) return o[0] && o[1] ? withPoints(*line(o[2]), o[0], o[1]) : invalid(noObject);
  for (TRezObj* obj : o)
    if (!isPoint(obj)) return invalid(noObject);
  double ux = o[1]->X - o[0]->X, uy = o[1]->Y - o[0]->Y;
  double vx = o[3]->X - o[2]->X, vy = o[3]->Y - o[2]->Y;
  double lu = std::hypot(ux, uy), lv = std::hypot(vx, vy);
  // Coinciding points have no direction: the answer is false, but the condition stays valid.
  if (!(lu > Epsilon) || !(lv > Epsilon)) return false;
  // With unit vectors the cross product is the sine of the angle and the dot product its cosine,
  // so Epsilon does not depend on the distances. (0,0)-(2,0) and (0,0)-(0,3) give (1,0) and (0,1):
  // cross product 1, dot product 0, hence perpendicular.
  ux /= lu, uy /= lu, vx /= lv, vy /= lv;
  return parallel ? std::fabs(ux * vy - uy * vx) < Epsilon : std::fabs(ux * vx + uy * vy) < Epsilon;
}

// ---- Text forms -------------------------------------------------------------------------

bool TBoolBaum::NodeToText(const TKnoten* n, std::string& out, bool stored) const {
  // Appends to `out` and may leave a partial text there when it returns false.
  if (!n) return false;
  auto binary = [&](const char* op) {
    bool ok = NodeToText(n->Left.get(), out, stored);
    out += op;
    return NodeToText(n->Right.get(), out, stored) && ok;
  };
  switch (n->Op) {
    case opEquiv: return binary(" = ");
    case opAntivalence: return binary(" <> ");
    case opOr: return binary(" OR ");
    case opXor: return binary(" XOR ");
    case opAnd: return binary(" AND ");
    case opNot: out += "NOT "; return NodeToText(n->Left.get(), out, stored);
    case opTrue: out += "True"; return true;
    case opFalse: out += "False"; return true;
    // Brackets are nodes of their own and the writer adds none: an AND node directly above an OR
    // node would read back with another grouping.
    case opCondBracket: {
      int kind = static_cast<int>(n->Value);
      out += OpeningBracket(kind);
      bool ok = NodeToText(n->Left.get(), out, stored);
      out += ClosingBracket(kind);
      return ok;
    }
    case opTermPair: {
      static const char* const relations[] = {" = ", " < ", " <= ", " > ", " >= ", " <> "};
      int code = static_cast<int>(n->Value);
      // The range check also protects the index into `relations`.
      if (!n->TermA || !n->TermB || code < 101 || code > 106 || n->TermA->Status < TTBaum::stEvalError ||
          n->TermB->Status < TTBaum::stEvalError)
        return false;
      std::string l, r, error;
      if (stored) {
        l = n->TermA->GetStoredText();
        r = n->TermB->GetStoredText();
      } else {
        // Although this method is const, it refreshes the terms' own Text here.
        n->TermA->UpdateText();
        n->TermB->UpdateText();
        l = n->TermA->Text;
        r = n->TermB->Text;
      }
      out += l + relations[code - 101] + r;
      return !l.empty() && !r.empty();
    }
    default: break;
  }
  if (!IsPredicate(n->Op)) return false;
  static const char* const names[] = {"parall(", "ortho(", "incid(", "valid("};
  out += names[n->Op - opParall];
  std::string part;
  for (std::int32_t id : n->N) {
    if (id == 0) continue;
    if (id < 0) {
      part += "@" + std::to_string(-id);
    } else {
      TRezObj* obj = ObjList ? ObjList->FindActiveById(id) : nullptr;
      // The stored form writes ids, which stay right when an object is renamed; the display form
      // writes its current name. A missing object leaves question marks and does not count as a
      // failure.
      part += stored ? (obj ? "%" + std::to_string(id) : std::string("???")) : (obj ? obj->GetName() : "?");
    }
    part += "; ";
  }
  if (part.size() >= 2) part.resize(part.size() - 2);
  out += part + ")";
  return true;
}

bool TBoolBaum::BuildDisplayText(std::string& out) const {
  out.clear();
  return NodeToText(Root.get(), out, false);
}

// Text is replaced even when the tree cannot be written. Without a Root it becomes empty, and
// Evaluate then has nothing to parse again.
void TBoolBaum::UpdateText() {
  std::string text;
  if (!BuildDisplayText(text)) Valid = false;
  Text = text;
}

std::string TBoolBaum::GetStoredText() const {
  std::string out;
  NodeToText(Root.get(), out, true);
  return out;
}

// Links `obj` to the objects its condition uses: those of predicates here, those of comparisons
// through their terms. An object is not made its own parent.
void TBoolBaum::AddParentsTo(TRezObj* obj) const {
  if (!obj || !ObjList) return;
  ForEachTermNode(Root.get(), [&](const TKnoten& n) {
    if (IsPredicate(n.Op)) {
      for (std::int32_t id : n.N)
        if (TRezObj* p = id ? ObjList->FindActiveById(id) : nullptr; p && p != obj) obj->AddParent(p);
    } else if (n.Op == opTermPair && n.TermA && n.TermB) {
      n.TermA->AddParentsTo(obj);
      n.TermB->AddParentsTo(obj);
    }
    return true;
  });
}

// The counterpart of AddParentsTo needs the same tree: ParseCondition replaces Root, so the links
// have to be removed before a new text is parsed.
void TBoolBaum::RemoveParentsFrom(TRezObj* obj) const {
  if (!obj || !ObjList) return;
  ForEachTermNode(Root.get(), [&](const TKnoten& n) {
    if (IsPredicate(n.Op)) {
      for (std::int32_t id : n.N)
        if (TRezObj* p = id ? ObjList->FindActiveById(id) : nullptr) obj->RemoveParent(p);
    } else if (n.Op == opTermPair && n.TermA && n.TermB) {
      n.TermA->RemoveParentsFrom(obj);
      n.TermB->RemoveParentsFrom(obj);
    }
    return true;
  });
}

// Searches the terms of comparisons, left side before right; `pos` is the one reported by the term
// that has the object, and 0 is set beforehand.
bool TBoolBaum::FindObjectPos(const TRezObj* obj, int& pos) const {
  pos = 0;
  bool found = false;
  ForEachTermNode(Root.get(), [&](const TKnoten& n) {
    if (n.Op != opTermPair || !n.TermA || !n.TermB) return true;
    found = n.TermA->FindObjectPos(obj, pos) || n.TermB->FindObjectPos(obj, pos);
    // Returning false ends the walk, so that a later node cannot overwrite `found` and `pos`.
    return !found;
  });
  return found;
}
