// The term parser: recursive descent over sums, products, powers and factors, with
// function calls, object references and IF.
#include <charconv>
#include <cmath>
#include <numbers>

#include "base/GlobVars.h"
#include "model/RezObj.h"
#include "model/RezObjListe.h"
#include "model/terms/BoolBaum.h"
#include "model/terms/TBaum.h"
#include "model/terms/TermCommon.h"

using namespace term_detail;

namespace {

// Works on ASCII letters alone, whatever the locale; other bytes, such as those of an umlaut, pass
// through unchanged.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }
char LowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

// Takes ownership of both subtrees. Nodes with one operand keep it in right and leave left null;
// nodes that come from a bracket carry the bracket kind in value.
TNodePtr Node(std::uint8_t op, double value = 0, TNodePtr left = {}, TNodePtr right = {}) {
  return std::make_unique<TKnoten>(op, value, std::move(left), std::move(right));
}

// The last active object of that name whose class inherits one of the two classes.
TRezObj* FindOfClasses(const TRezObjListe* list, std::string_view name, TTermKind a, TTermKind b) {
  return FindTermObjectIf(list, name, [&](const TRezObj& obj) { return a.Matches(obj) || b.Matches(obj); });
}

}  // namespace

// Parses one term from left to right. The parse methods return a finished subtree with pos behind
// it and its trailing blanks, or null with the reason usually in msg. Alternatives are tried in
// turn, so a message may come from an attempt that later gives way; Recovered clears it once
// another reading succeeds. The text must not begin with a blank, since Peek does not skip any.
class TTermParser {
 public:
  TTermParser(TTBaum& term, std::string_view text) : t_(term), s_(text), list_(term.ObjList) {}

  // Builds a left-leaning tree, so 7-2-3 becomes (7-2)-3 = 2. It stops without an error at the
  // first character that is no plus or minus; the caller decides whether a bracket, a separator or
  // the end may stand there.
  TNodePtr ParseSum() {
    // Brackets, function arguments and graph calls come back through ParseSum, so a guard here
    // limits the nesting for the other levels too.
    DepthGuard guard;
    if (!guard.Ok()) return Fatal();
    TNodePtr left = ParseProduct();
    if (!left) return nullptr;
    for (;;) {
      char c = Peek();
      if (c != '+' && c != '-') break;
      Advance(1);
      if (AtEnd()) return Fail(TermMsg::SummandExpected);
      TNodePtr right = ParseProduct();
      if (!right) return nullptr;
      left = Node(c == '+' ? opAdd : opSub, 0, std::move(left), std::move(right));
    }
    return left;
  }

  // Index into the text without its leading blanks. After a failure ParseImpl turns it into
  // ErrorPos, so where a method leaves it matters.
  std::size_t pos = 0;
  std::string msg;

 private:
  TNodePtr ParseProduct() {
    TNodePtr left = ParsePower();
    if (!left) return nullptr;
    for (;;) {
      char c = Peek();
      if (c != '*' && c != '/') break;
      Advance(1);
      if (AtEnd()) return Fail(TermMsg::FactorExpected);
      TNodePtr right = ParsePower();
      if (!right) return nullptr;
      left = Node(c == '*' ? opMul : opDiv, 0, std::move(left), std::move(right));
    }
    return left;
  }

  // Chains group to the left: 2^3^2 is (2^3)^2 = 64. With a written minus, each further exponent
  // goes below the sign as well, so -2^3^2 gives -64.
  TNodePtr ParsePower() {
    TNodePtr base = ParseFactor();
    if (!base) return nullptr;
    while (Peek() == '^') {
      Advance(1);
      if (AtEnd()) return Fail(TermMsg::ExponentExpected);
      TNodePtr exponent = ParseFactor();
      if (!exponent) {
        // ParseFactor reports a missing factor; behind '^' the same gap is named as a missing
        // exponent. More specific messages stay, and so does the range error.
        if (!fatal_ && msg == TermMessage(TermMsg::FactorExpected)) msg = TermMessage(TermMsg::ExponentExpected);
        return nullptr;
      }
      // A written minus before a number in an exponent makes a negative number; "cs(" stays.
      if (exponent->Op == opNeg && exponent->Value == 0 && exponent->Right && exponent->Right->IsNumber())
        exponent = Node(opNumber, -exponent->Right->Value);
      // -a^b is -(a^b): the power is built inside a written sign change.
      if (base->Op == opNeg && base->Value == 0)
        base->Right = Node(opPow, 0, std::move(base->Right), std::move(exponent));
      else
        base = Node(opPow, 0, std::move(base), std::move(exponent));
    }
    return base;
  }

  // Accepts one plus and then one minus, so "2+-3" and "+-3" parse; a plus behind the minus is not
  // taken.
  TNodePtr ParseFactor() {
    bool minus = false;
    if (Peek() == '+') Advance(1);
    if (Peek() == '-') {
      Advance(1);
      minus = true;
    }
    TNodePtr atom = ParseAtom();
    if (!atom) return nullptr;
    // Value must stay 0 here, because ParsePower recognises a written minus by it.
    if (minus) atom = Node(opNeg, 0, nullptr, std::move(atom));
    return atom;
  }

  TNodePtr ParseAtom() {
    // This check also guarantees the readable character that ParseCall and the lines below rely
    // on.
    if (AtEnd()) return FailIfNone(TermMsg::FactorExpected);
    if (IsDigitChar(s_[pos])) return ParseNumber();
    const std::size_t start = pos;
    // Calls and objects come first, so an object named "e" hides the constant.
    if (TNodePtr call = ParseCall()) return call;
    if (fatal_) return nullptr;
    pos = start;
    // x, e and pi, after any object or function of that name.
    char c = LowerAscii(s_[pos]);
    std::size_t len = 0;
    TNodePtr node;
    if (c == 'x') {
      len = 1;
      node = Node(opX);
    } else if (c == 'e') {
      len = 1;
      node = Node(opNumber, std::numbers::e);
    } else if (c == 'p' && pos + 1 < s_.size() && LowerAscii(s_[pos + 1]) == 'i') {
      len = 2;
      node = Node(opNumber, std::numbers::pi);
    }
    if (len) {
      std::size_t q = pos + len;
      while (q < s_.size() && s_[q] == ' ') ++q;
      // "x(" can only be a call; its message says more than a syntax error would.
      if (!msg.empty() && q < s_.size() && OpenBracketKind(s_[q])) return nullptr;
      pos = q;
      // ParseCall has left its unknown-identifier message behind. Without clearing it, "x)" would
      // be reported as an unknown name instead of a syntax error.
      Recovered();
      return node;
    }
    return FailIfNone(TermMsg::FactorExpected);
  }

  // Collects the digits into a token with a point and a small e, the form from_chars reads:
  // "1,5E3" becomes "1.5e3". Both '.' and ',' count as the decimal mark.
  TNodePtr ParseNumber() {
    const std::size_t start = pos;
    std::string mant;
    bool fracLead = false;  // the first non-zero digit stands behind the decimal mark
    bool seenNonZero = false;
    while (pos < s_.size() && IsDigitChar(s_[pos])) {
      seenNonZero |= s_[pos] != '0';
      mant += s_[pos++];
    }
    if (pos < s_.size() && (s_[pos] == '.' || s_[pos] == ',')) {
      ++pos;
      mant += '.';
      std::size_t n = 0;
      while (pos < s_.size() && IsDigitChar(s_[pos])) {
        if (!seenNonZero && s_[pos] != '0') fracLead = true;
        seenNonZero |= s_[pos] != '0';
        mant += s_[pos++];
        ++n;
      }
      // "5." is completed to "5.0".
      if (n == 0) mant += '0';
    }
    std::string exp;
    // Only the capital letter starts an exponent; a small e behind digits stays unread.
    if (pos < s_.size() && s_[pos] == 'E') {
      ++pos;
      if (pos < s_.size() && (s_[pos] == '+' || s_[pos] == '-')) exp += s_[pos++];
      if (pos >= s_.size() || !IsDigitChar(s_[pos])) return Fail(TermMsg::ExponentExpected);
      while (pos < s_.size() && IsDigitChar(s_[pos])) exp += s_[pos++];
    }
    std::string token = exp.empty() ? mant : mant + "e" + exp;
    double v = 0;
    auto res = std::from_chars(token.data(), token.data() + token.size(), v);
    if (res.ec == std::errc::result_out_of_range) {
      // from_chars reports too large and too small with the same code, so the spelling decides:
      // 1E-400 counts as 0, while 1E400 ends the parse. Without an exponent, a number whose first
      // non-zero digit stands behind the decimal mark can only be too small.
      bool underflow = !seenNonZero || (!exp.empty() && exp[0] == '-') || (exp.empty() && fracLead);
      if (!underflow) {
        pos = start;
        return Fatal();
      }
      v = 0;
    } else if (res.ec != std::errc() || !std::isfinite(v)) {
      pos = start;
      return Fatal();
    }
    SkipBlanks();
    return Node(opNumber, v);
  }

  // The first function name that the rest begins with (row 1..33), 0 when none.
  int MatchFunction(std::size_t& length) const {
    // The first match wins, so a name that begins a longer one must stand behind it in the table,
    // or the longer one is never found.
    for (std::size_t row = 0; row < TermFunctionTable.size(); ++row) {
      std::string_view name = TermFunctionTable[row];
      if (pos + name.size() > s_.size()) continue;
      bool same = true;
      // Only the text is converted to capitals, so the table entries must be written in capitals.
      for (std::size_t k = 0; k < name.size() && same; ++k) same = UpperAscii(s_[pos + k]) == name[k];
      if (same) {
        length = name.size();
        return static_cast<int>(row) + 1;
      }
    }
    length = 0;
    return 0;
  }

  // Tries a function or plain bracket, then an object's value, then a function graph. Needs pos
  // inside the text. Except after a fatal error, a failure puts pos back to the start, so ErrorPos
  // points at the beginning of the name.
  TNodePtr ParseCall() {
    const std::size_t start = pos;
    std::size_t length = 0;
    const int row = MatchFunction(length);
    std::size_t afterName = pos + length;
    if (row)
      while (afterName < s_.size() && s_[afterName] == ' ') ++afterName;  // "SIN ( x )"

    // Without a function name afterName equals pos, so a plain "(" takes this path with row 0. A
    // function name without a bracket gives kind 0 and is then looked up as an object name.
    const int kind = afterName < s_.size() ? OpenBracketKind(s_[afterName]) : 0;
    if (kind) {
      pos = afterName;
      Advance(1);
      // Rows map to operators by a fixed offset, row 1 to 8 for instance, so table order and
      // operator numbers must change together. Rows 0 and 9 are the exceptions.
      const int op = row == 0 ? opBracket : row == 9 ? opNeg : row + 7;
      TNodePtr node;
      if (row && TTBaum::IsObjectFunction(row)) {
        node = ParseObjectArgs(op, kind);
      } else if (op == opIf) {
        node = ParseIf(kind);
      } else if (TNodePtr arg = ParseSum()) {
        node = Node(static_cast<std::uint8_t>(op), kind, nullptr, std::move(arg));
      } else if (msg.empty()) {
        SetMsg(TermMsg::SyntaxError);
      }
      // The argument parsers stop before the closing bracket; it is checked here for each of them,
      // and it must be of the same kind as the opening one.
      if (node) {
        if (Peek() == ClosingBracket(kind)) {
          Advance(1);
          Recovered();
          return node;
        }
        msg = std::string("'") + ClosingBracket(kind) + TermMessage(TermMsg::BracketExpected);
        objectMsg_ = false;
      }
    }
    if (fatal_) return nullptr;
    pos = start;
    // When no name starts here, the message from the bracket attempt stands, for example the one
    // about a missing closing bracket.
    if (!IsNameChar(s_[pos])) return nullptr;
    std::size_t end = pos;
    while (end < s_.size() && IsNameChar(s_[end])) ++end;
    std::string name(s_.substr(pos, end - pos));
    if (TRezObj* obj = FindOfClasses(list_, name, kNumber, kShortLine)) {
      pos = end;
      SkipBlanks();
      Recovered();
      // The tree stores the object's Id rather than a pointer to it.
      return Node(opVal, 0, nullptr, TKnoten::CreateWithObjects(opNumber, {obj->Id, 0, 0, 0}));
    }
    if (TNodePtr f = ParseUserFunction(name, end)) {
      Recovered();
      return f;
    }
    if (fatal_) return nullptr;
    pos = start;
    // The messages of the failed attempts give way, except those about the objects
    // named in an object function, which say more.
    if (!objectMsg_) SetMsg(TermMsg::UnknownIdentifier);
    return nullptr;
  }

  // Trailing apostrophes give the order of the derivative: "f''" looks up the graph f with order
  // 2. end was measured before they are removed, so it still points behind them. Null without a
  // new message means that no such graph exists.
  TNodePtr ParseUserFunction(std::string name, std::size_t end) {
    int order = 0;
    while (!name.empty() && name.back() == '\'') {
      name.pop_back();
      ++order;
    }
    TRezObj* graph = FindGraph(name);
    if (!graph) return nullptr;
    // Once the graph is found, its call's messages are the ones that help.
    pos = end;
    SkipBlanks();
    const int kind = AtEnd() ? 0 : OpenBracketKind(s_[pos]);
    if (!kind) return ObjFail(TermMsg::OpenExpected);
    Advance(1);
    TNodePtr arg = ParseSum();
    if (!arg) {
      // Keeps the argument's own message; otherwise ParseCall would replace it with the one for an
      // unknown identifier.
      objectMsg_ = !fatal_;
      return nullptr;
    }
    if (Peek() != ClosingBracket(kind)) {
      msg = std::string("'") + ClosingBracket(kind) + TermMessage(TermMsg::BracketExpected);
      objectMsg_ = true;
      return nullptr;
    }
    Advance(1);
    auto node = Node(opUserFunc);
    node->N[0] = order;
    node->Right = TKnoten::CreateWithObjects(opNumber, {graph->Id, kind, 0, 0}, nullptr, std::move(arg));
    return node;
  }

  // An object reference: a name of an object of the class, or "@n" for a task variable.
  // The last active function graph of that name.
  TRezObj* FindGraph(std::string_view name) const {
    return FindTermObjectIf(list_, name, [](const TRezObj& obj) { return obj.AsFunctionGraph() != nullptr; });
  }

  // Returns the object's Id, the negated number for a task variable ("@7" gives -7), or 0 when
  // nothing fits. On 0 pos has not moved. Callers tell objects and variables apart by the sign.
  std::int32_t ParseRef(TTermKind kind) {
    std::size_t end = pos;
    while (end < s_.size() && IsNameChar(s_[end])) ++end;
    if (end > pos) {
      if (TRezObj* obj = FindTermObject(list_, s_.substr(pos, end - pos), kind)) {
        pos = end;
        SkipBlanks();
        return obj->Id;
      }
    }
    std::size_t q = pos;
    while (q < s_.size() && IsNameDelimiter(s_[q])) ++q;
    if (q + 1 < s_.size() && s_[q] == '@' && IsDigitChar(s_[q + 1])) {
      std::int64_t n = 0;
      ++q;
      while (q < s_.size() && IsDigitChar(s_[q])) {
        // The cap keeps long digit runs from overflowing; a number that reaches it is refused
        // below, as is "@0".
        n = std::min<std::int64_t>(n * 10 + (s_[q] - '0'), 10000000);
        ++q;
      }
      if (n == 0 || n >= 10000000) return 0;
      pos = q;
      SkipBlanks();
      return static_cast<std::int32_t>(-n);
    }
    return 0;
  }

  bool Separator() {
    if (Peek() != ';' && Peek() != ',') return false;
    Advance(1);
    return true;
  }

  // Marks the message as one about objects, so that ParseCall does not overwrite it when it gives
  // up.
  TNodePtr ObjFail(TermMsg m) {
    SetMsg(m);
    objectMsg_ = true;
    return nullptr;
  }

  // Starts behind the opening bracket and leaves the closing one to ParseCall. References are
  // resolved to numbers here, and where a class is required, real objects are checked against it.
  TNodePtr ParseObjectArgs(int op, int kind) {
    // The first array goes into the lower node, the second into the node above it.
    auto make = [&](std::array<std::int32_t, 4> b, std::array<std::int32_t, 4> a) {
      auto nb = TKnoten::CreateWithObjects(opNumber, b);
      auto na = TKnoten::CreateWithObjects(opNumber, a, nullptr, std::move(nb));
      return Node(static_cast<std::uint8_t>(op), kind, nullptr, std::move(na));
    };
    switch (op) {
      case opDist: {
        std::int32_t p = ParseRef(kParentObj);
        if (!p) return ObjFail(TermMsg::UnknownObject);
        if (!Separator()) return ObjFail(TermMsg::SemicolonExpected);
        std::int32_t q = ParseRef(kParentObj);
        if (!q) return ObjFail(TermMsg::UnknownObject);
        // With a task variable among the two, this check is skipped, since only positive
        // references name objects.
        if (p > 0 && q > 0 && !MeasureClassKnown(kDistLine)) return ObjFail(TermMsg::DistanceNotFound);
        return make({p, q, 0, 0}, {0, 0, 0, 0});
      }
      case opAngle: {
        std::size_t close = s_.find(')', pos);
        std::string_view args = s_.substr(pos, close == std::string_view::npos ? s_.npos : close - pos);
        int separators = 0;
        // Counting ahead decides the form: two separators mean three points, as in "A;B;C";
        // otherwise a single angle object is expected.
        for (char c : args) separators += (c == ';' || c == ',');
        std::array<std::int32_t, 4> points{};
        std::int32_t angleId = 0;
        if (separators == 2) {
          for (int i = 0; i < 3; ++i) {
            if (i > 0 && !Separator()) return ObjFail(TermMsg::SemicolonExpected);
            std::int32_t r = ParseRef(kPoint);
            // Task variables are negative and therefore refused here; the three points must be
            // real objects.
            if (r <= 0) return ObjFail(TermMsg::UnknownObject);
            points[static_cast<std::size_t>(i)] = r;
          }
          if (!MeasureClassKnown(kAngle)) return ObjFail(TermMsg::AngleWidthNotFound);
        } else {
          std::int32_t r = ParseRef({});
          if (!r) return ObjFail(TermMsg::UnknownObject);
          TRezObj* angle = r > 0 && list_ ? list_->FindActiveById(r) : nullptr;
          if (!angle || !angle->InheritsFrom(kAngle)) return ObjFail(TermMsg::BadAngleObject);
          // The angle's first three parents serve as its points, and a missing one is stored as 0.
          // Both forms thus fill the same slots, but only this one also records the angle's Id.
          for (int i = 0; i < 3; ++i) {
            TRezObj* pt = angle->Parents.Get(i);
            points[static_cast<std::size_t>(i)] = pt ? pt->Id : 0;
          }
          angleId = r;
        }
        if (!MeasureClassKnown(kAngleWidth)) return ObjFail(TermMsg::AngleWidthNotFound);
        return make(points, {0, angleId, 0, 0});
      }
      case opRatio: {
        std::array<std::int32_t, 4> points{};
        for (int i = 0; i < 3; ++i) {
          if (i > 0 && !Separator()) return ObjFail(TermMsg::SemicolonExpected);
          std::int32_t r = ParseRef(kPoint);
          if (r <= 0) return ObjFail(TermMsg::UnknownObject);
          points[static_cast<std::size_t>(i)] = r;
        }
        return Node(opRatio, kind, nullptr, TKnoten::CreateWithObjects(opNumber, points));
      }
      default: {
        std::int32_t r = ParseRef({});
        if (!r) return ObjFail(TermMsg::UnknownObject);
        // A task variable has no object to look at, so its type is not checked while parsing.
        if (r > 0) {
          TRezObj* obj = list_ ? list_->FindActiveById(r) : nullptr;
          bool fits = false;
          if (obj) {
            switch (op) {
              case opXCoord:
              case opYCoord: fits = obj->InheritsFrom(kPoint) || obj->InheritsFrom(kVector); break;
              case opLen: fits = obj->InheritsFrom(kShortLine) || obj->InheritsFrom(kPolygon); break;
              case opRadius: fits = obj->InheritsFrom(kCircle); break;
              case opArea: fits = obj->InheritsFrom(kArea) || obj->InheritsFrom(kPolygon); break;
              default: fits = obj->InheritsFrom(kNumber) || obj->InheritsFrom(kShortLine); break;
            }
          }
          if (!fits) return ObjFail(TermMsg::WrongObjectType);
        }
        return Node(static_cast<std::uint8_t>(op), kind, nullptr, TKnoten::CreateWithObjects(opNumber, {r, 0, 0, 0}));
      }
    }
  }

  // Condition and branches are parsed by trees of their own, with the same object list and angle
  // mode. Each takes its part off the front of rest.
  TNodePtr ParseIf(int kind) {
    std::string rest(s_.substr(pos));
    auto cond = std::make_unique<TBoolBaum>(t_.ObjList, std::string_view(), t_.AngleMode);
    if (!cond->ParseCondition(rest) || !cond->Valid) {
      msg = cond->ErrorText.empty() ? TermMessage(TermMsg::SyntaxError) : cond->ErrorText;
      return nullptr;
    }
    // rest is what remains at the end of the text, so the lengths give the new position: with 20
    // characters and 12 left, pos is 8.
    pos = s_.size() - rest.size();
    SkipBlanks();
    std::unique_ptr<TTBaum> branch[2];
    for (auto& b : branch) {
      // Only a semicolon separates the branches. A comma behind a digit would be read as a decimal
      // mark, so "3,5" is one number here.
      if (Peek() != ';') return Fail(TermMsg::SemicolonExpected);
      Advance(1);
      rest = std::string(s_.substr(pos));
      b = std::make_unique<TTBaum>(t_.ObjList, t_.AngleMode);
      if (!b->ParseTermPrefix(rest)) {
        msg = b->ErrorText;
        return nullptr;
      }
      pos = s_.size() - rest.size();
      SkipBlanks();
    }
    auto node = Node(opIf, kind);
    node->Cond = std::move(cond);
    node->Right = Node(opTermPair);
    node->Right->TermA = std::move(branch[0]);
    node->Right->TermB = std::move(branch[1]);
    return node;
  }

  // ---- Scanning ----
  bool AtEnd() const { return pos >= s_.size(); }
  // The zero character at the end lets callers compare without a bounds check of their own.
  char Peek() const { return pos < s_.size() ? s_[pos] : '\0'; }
  void SkipBlanks() {
    while (pos < s_.size() && s_[pos] == ' ') ++pos;
  }
  // Does not check the bounds; callers have already seen the characters they step over.
  void Advance(std::size_t n) {
    pos += n;
    SkipBlanks();
  }
  // Once a fatal error is set, later messages no longer replace it.
  void SetMsg(TermMsg m) {
    if (!fatal_) msg = TermMessage(m);
  }
  TNodePtr Fail(TermMsg m) {
    SetMsg(m);
    return nullptr;
  }
  // An earlier message is kept, because it usually says more than the general one offered here.
  TNodePtr FailIfNone(TermMsg m) {
    if (msg.empty()) SetMsg(m);
    return nullptr;
  }
  // Nesting or work beyond the limits: the parse ends with this message.
  TNodePtr Fatal() {
    if (!fatal_) msg = TermMessage(TermMsg::RangeError);
    fatal_ = true;
    return nullptr;
  }
  void Recovered() {
    msg.clear();
    objectMsg_ = false;
  }

  TTBaum& t_;
  // A view only: the text must outlive the parser. ParseImpl holds it in a local copy.
  std::string_view s_;
  TRezObjListe* list_;
  // Set once and never cleared, so no other reading is tried afterwards.
  bool fatal_ = false;
  bool objectMsg_ = false;
};

// Fills this term from source. In prefix mode the term may end before the text does, and the
// remainder goes to rest; otherwise the whole text must be used up. On failure Text is kept but
// the tree is dropped.
bool TTBaum::ParseImpl(std::string_view source, bool prefix, std::string* rest) {
  const std::string input(source);  // the source may be this term's own text
  const std::string_view text = input;
  Clear();
  Text = input;
  SessionScope session(text.size());
  std::size_t lead = 0;
  while (lead < text.size() && text[lead] == ' ') ++lead;
  std::string_view s = text.substr(lead);
  // An empty text returns here without an error message; in prefix mode it goes on and becomes a
  // syntax error.
  if (s.empty() && !prefix) return false;

  TTermParser parser(*this, s);
  Root = s.empty() ? nullptr : parser.ParseSum();
  bool ok = Root && (prefix || parser.pos >= s.size());
  // The depth guard does not catch long chains: "1+1+1+..." is built in a loop, yet each operator
  // adds a level to the tree.
  if (ok && TreeHeight(Root.get()) > kMaxTreeHeight) {
    ok = false;
    parser.msg = TermMessage(TermMsg::RangeError);
    parser.pos = 0;
  }
  // Parses nested inside another one, such as IF branches, leave this step to the outermost parse.
  if (ok && session.Outermost()) {
    std::string error;
    if (!ResolveMeasurements(ObjList, Root.get(), error)) {
      ok = false;
      parser.msg = error;
      // The error concerns the whole term, so its position is the first character that is not
      // blank.
      parser.pos = 0;
    }
  }
  if (!ok) {
    Root.reset();
    ErrorText = parser.msg.empty() ? TermMessage(TermMsg::SyntaxError) : parser.msg;
    // Counts from 1 and includes the leading blanks: for "  2+" lead and pos are both 2, which
    // gives 5, just behind the text.
    ErrorPos = static_cast<int>(lead + parser.pos) + 1;
    if (ErrorText == TermMessage(TermMsg::UnknownIdentifier)) {
      std::string tail;
      // Takes the first three non-blank characters from the unknown name on, so "cx (" is
      // recognised as well.
      for (char c : s.substr(parser.pos))
        if (c != ' ' && tail.size() < 3) tail += UpperAscii(c);
      if (tail == "CX(" || tail == "CY(") ErrorText = TermMessage(TermMsg::OldCoordNames);
    }
    Status = stSyntaxError;
    return false;
  }
  if (prefix) {
    std::string_view left = s.substr(parser.pos);
    // Text keeps only the part that was used: "3+x;5" leaves "3+x" here and ";5" in rest.
    Text.resize(Text.size() - left.size());
    if (rest) *rest = std::string(left);
  }
  ErrorPos = 0;
  Status = stValid;
  return true;
}

bool TTBaum::ParseTerm(std::string_view text) { return ParseImpl(text, false, nullptr); }

// On success s is cut down to the unread remainder; on failure it is unchanged.
bool TTBaum::ParseTermPrefix(std::string& s) {
  std::string input = s;
  return ParseImpl(input, true, &s);
}
