// Term evaluation against the construction's objects: the tree is compiled once into a
// postfix program (TermProgram.h), which each evaluation runs after looking up the objects
// it reads. And the definite integral and the sample-count estimate of function graphs.
#include <algorithm>
#include <bit>
#include <cassert>
#include <cmath>
#include <map>
#include <numbers>
#include <optional>
#include <unordered_map>
#include <utility>

#include "base/GlobVars.h"
#include "model/KindInterfaces.h"
#include "model/RezObj.h"
#include "model/RezObjListe.h"
#include "model/terms/BoolBaum.h"
#include "numerics/MathLib.h"
#include "numerics/Random.h"
#include "model/terms/TBaum.h"
#include "model/terms/TermCommon.h"
#include "model/terms/TermProgram.h"

using namespace term_detail;

namespace {

constexpr double kIntLimit = 2147483647.0;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;

// The message of the last failing node, or none; kCustom: ErrorText holds it already (the
// message of an IF's condition or branch).
constexpr int kNoError = -1;
constexpr int kCustom = -2;

struct TErr {
  int code = kNoError;
  int fails = 0;  // failures so far
  double Fail(TermMsg m) {
    code = static_cast<int>(m);
    ++fails;
    return 0.0;
  }
  // A result that is not a finite number is the range error (floating-point faults raise
  // no signal here).
  double Finite(double r) { return std::isfinite(r) ? r : Fail(TermMsg::RangeError); }
};

inline double Add(double l, double r, TErr& e) { return e.Finite(l + r); }
inline double Sub(double l, double r, TErr& e) { return e.Finite(l - r); }
inline double Mul(double l, double r, TErr& e) { return e.Finite(l * r); }
inline double Div(double u, double d, TErr& e) {
  if (std::fabs(d) < Epsilon) return e.Fail(TermMsg::DivisionByZero);
  return e.Finite(u / d);
}
inline double Pow(double b, double p, TErr& e) {
  if (b == 0 && p < 0) return e.Fail(TermMsg::LogArgument);
  // The square as the product: it is the correctly rounded square, which pow may miss.
  const double r = p == 2 ? b * b : std::pow(b, p);
  // A power that has no finite value, overflow included, fails with the power's message.
  return std::isfinite(r) ? r : e.Fail(TermMsg::LogArgument);
}

}  // namespace

void TTBaum::SetEvalError(TermMsg msg) { ErrorText = TermMessage(msg); }

// ---- Compiling ---------------------------------------------------------------------------

namespace term_detail {
namespace {

class TCompiler {
 public:
  explicit TCompiler(TTermProgram& program) : p_(program) {}

  // Finds the subtrees of x and constants that stand more than once, and the values of
  // the subtrees of constants that can be computed once here.
  void FindShared(const TKnoten* root) {
    Key(root);
    Fold(root);
  }

  // The instruction that ends the program.
  void End() { Emit(cEnd, 0); }

  // Code that leaves the node's value on the stack.
  void Node(const TKnoten* n) {
    if (!n) return Fail(TermMsg::UnknownOperator);
    if (!consts_.empty())
      if (auto it = consts_.find(n); it != consts_.end()) return Push(cPushK, it->second);
    if (auto it = keys_.find(n); it != keys_.end() && counts_[static_cast<std::size_t>(it->second)] > 1) {
      int& share = shares_[static_cast<std::size_t>(it->second)];
      if (share >= 0) return Push(cShareLoad, 0, share);
      if (p_.shares < kMaxShares) {
        share = p_.shares++;
        Emit(cShareBegin, 0, 0, share);
        Plain(n);
        return Emit(cShareStore, 0, 0, share);
      }
    }
    Plain(n);
  }

 private:
  void Plain(const TKnoten* n) {
    switch (n->Op) {
      case opNumber: return Push(cPushK, n->Value);
      case opX: return Push(cPushX);
      case opAdd: return Binary(n, bAdd);
      case opSub: return Binary(n, bSub);
      case opMul: return Binary(n, bMul);
      case opDiv: return Binary(n, bDiv);
      case opPow: return Binary(n, bPow);
      case opBracket: return Node(n->Right.get());
      case opSin: return Unary(n, cSin);
      case opCos: return Unary(n, cCos);
      case opTan: return Unary(n, cTan);
      case opSqrt: return Unary(n, cSqrt);
      case opLn: return Unary(n, cLn);
      case opExp: return Unary(n, cExp);
      case opLog: return Unary(n, cLog);
      case opArcTan: return Unary(n, cArcTan);
      case opNeg: return Unary(n, cNeg);
      case opAbs: return Unary(n, cAbs);
      case opSqr: return Unary(n, cSqr);
      case opInt: return Unary(n, cInt);
      case opFrac: return Unary(n, cFrac);
      case opNormal: return Unary(n, cNormal);
      case opArcSin: return Unary(n, cArcSin);
      case opArcCos: return Unary(n, cArcCos);
      case opFloor: return Unary(n, cFloor);
      case opCeil: return Unary(n, cCeil);
      case opSgn: return Unary(n, cSgn);
      case opGrad: return Unary(n, cGrad);
      case opBogen: return Unary(n, cBogen);
      case opRnd: return Unary(n, cRnd);
      case opRandom: return Unary(n, cRandom);
      case opDist:
      case opAngle: {
        const TKnoten* a = n->Right.get();
        const bool dist = n->Op == opDist;
        if (!a) return Fail(dist ? TermMsg::DistanceNotFound : TermMsg::AngleWidthNotFound);
        return Push(dist ? cDist : cAngle, 0, Slot(a->N[0]));
      }
      case opXCoord:
      case opYCoord:
      case opLen:
      case opRadius:
      case opArea:
      case opVal: {
        if (!n->Right) return Fail(TermMsg::NoMatchingObject);
        p_.readSlots.push_back(Slot(n->Right->N[0]));
        return Push(static_cast<std::uint8_t>(cXCoord + (n->Op - opXCoord)), 0,
                    static_cast<std::int32_t>(p_.readSlots.size() - 1));
      }
      case opRatio: {
        const TKnoten* h = n->Right.get();
        if (!h) return Fail(TermMsg::NoMatchingObject);
        p_.triples.push_back({Slot(h->N[0]), Slot(h->N[1]), Slot(h->N[2])});
        return Push(cRatio, 0, static_cast<std::int32_t>(p_.triples.size() - 1));
      }
      case opIf: return Push(cIf, 0, NodeIndex(n));
      case opUserFunc: {
        // The graph is looked up before its argument is evaluated; neither has an effect
        // on the other. Without the helper node the argument is 0.
        const TKnoten* h = n->Right.get();
        std::int32_t graph = -1;
        if (h) {
          graph = Slot(h->N[0]);
          Node(h->Right.get());
        } else {
          Push(cPushK, 0);
        }
        return Emit(cUserFunc, 0, n->N[0], graph);
      }
      default: return Fail(TermMsg::UnknownOperator);
    }
  }

  // Slot of an object id in the program (the same id, the same slot).
  std::int32_t Slot(std::int32_t id) {
    auto [it, added] = slots_.try_emplace(id, static_cast<std::int32_t>(p_.ids.size()));
    if (added) p_.ids.push_back(id);
    return it->second;
  }

  // Operations whose value depends on their argument alone.
  static bool IsPureFunction(std::uint8_t op) {
    return (op >= opSin && op <= opNormal) || op == opArcSin || op == opArcCos || (op >= opFloor && op <= opRnd);
  }

  // The value of a subtree of numbers, brackets, sign changes and the five operations
  // whose computation does not fail; such a subtree computes to the same value in every
  // run, so the program takes it as a constant. The whole tree is walked.
  std::optional<double> Fold(const TKnoten* n) {
    if (!n) return std::nullopt;
    std::optional<double> l = Fold(n->Left.get()), r = Fold(n->Right.get());
    std::optional<double> v;
    TErr e;
    switch (n->Op) {
      case opNumber: v = n->Value; break;
      case opBracket: v = r; break;
      case opNeg:
        if (r) v = -*r;
        break;
      case opAdd:
      case opSub:
      case opMul:
      case opDiv:
      case opPow: {
        if (!l || !r) break;
        const double value = n->Op == opAdd   ? Add(*l, *r, e)
                             : n->Op == opSub ? Sub(*l, *r, e)
                             : n->Op == opMul ? Mul(*l, *r, e)
                             : n->Op == opDiv ? Div(*l, *r, e)
                                              : Pow(*l, *r, e);
        if (e.fails == 0) v = value;
        break;
      }
      default: break;
    }
    // Numbers are constants of their own; only what is computed is kept.
    if (v && n->Op != opNumber) consts_[n] = *v;
    return v;
  }

  // The key of a subtree that depends on x and constants only (equal keys, equal
  // subtrees), -1 for any other; the subtrees below are keyed as well. Brackets are
  // transparent. Operations with more than their operands (those of objects, IF, random
  // numbers, user functions) share nothing.
  int Key(const TKnoten* n) {
    if (!n) return -1;
    std::array<std::uint64_t, 4> key{n->Op, 0, 0, 0};
    switch (n->Op) {
      case opNumber: key[1] = std::bit_cast<std::uint64_t>(n->Value); break;
      case opX: break;
      case opBracket: return Key(n->Right.get());
      case opAdd:
      case opSub:
      case opMul:
      case opDiv:
      case opPow: {
        const int l = Key(n->Left.get()), r = Key(n->Right.get());
        if (l < 0 || r < 0) return -1;
        key[2] = static_cast<std::uint64_t>(l);
        key[3] = static_cast<std::uint64_t>(r);
        break;
      }
      case opUserFunc:
        if (n->Right) Key(n->Right->Right.get());
        return -1;
      default: {
        if (n->Op == opRandom) Key(n->Right.get());
        if (!IsPureFunction(n->Op)) return -1;
        const int r = Key(n->Right.get());
        if (r < 0) return -1;
        key[3] = static_cast<std::uint64_t>(r);
        break;
      }
    }
    auto [it, added] = known_.try_emplace(key, static_cast<int>(counts_.size()));
    if (added) {
      counts_.push_back(0);
      shares_.push_back(-1);
    }
    // A leaf costs less than a share.
    if (n->Op != opNumber && n->Op != opX) {
      keys_[n] = it->second;
      ++counts_[static_cast<std::size_t>(it->second)];
    }
    return it->second;
  }

  void Emit(std::uint8_t code, int effect, double k = 0, std::int32_t a = 0) {
    p_.code.push_back({code, a, k});
    depth_ += effect;
    p_.maxDepth = std::max(p_.maxDepth, depth_);
  }
  void Push(std::uint8_t code, double k = 0, std::int32_t a = 0) { Emit(code, 1, k, a); }

  void Fail(TermMsg msg) { Push(cPushFail, 0, static_cast<std::int32_t>(msg)); }
  void Unary(const TKnoten* n, std::uint8_t code) {
    Node(n->Right.get());
    Emit(code, 0);
  }
  std::int32_t NodeIndex(const TKnoten* n) {
    p_.nodes.push_back(n);
    return static_cast<std::int32_t>(p_.nodes.size() - 1);
  }

  // An operand that needs no code of its own: the variable or a constant.
  static bool IsX(const TKnoten* n) { return n && n->Op == opX; }
  bool IsK(const TKnoten* n) const { return n && (n->Op == opNumber || (!consts_.empty() && consts_.contains(n))); }
  double K(const TKnoten* n) const { return n->Op == opNumber ? n->Value : consts_.at(n); }

  void Binary(const TKnoten* n, TBinaryOp op) {
    const TKnoten* l = n->Left.get();
    const TKnoten* r = n->Right.get();
    const bool lLeaf = IsX(l) || IsK(l), rLeaf = IsX(r) || IsK(r);
    if (!lLeaf && !rLeaf) {
      // The divisor is evaluated before the dividend, every other right operand after the
      // left one.
      if (op == bDiv) {
        Node(r);
        Node(l);
      } else {
        Node(l);
        Node(r);
      }
      return Emit(BinaryCode(op, fSS), -1);
    }
    if (!lLeaf) {
      Node(l);
      if (IsX(r)) return Emit(BinaryCode(op, fSX), 0);
      const auto [kop, k] = ByConstant(op, K(r));
      return Emit(BinaryCode(kop, fSK), 0, k);
    }
    if (!rLeaf) {
      Node(r);
      return IsX(l) ? Emit(BinaryCode(op, fXS), 0) : Emit(BinaryCode(op, fKS), 0, K(l));
    }
    // Two constants whose operation fails: it fails in every run.
    if (IsK(l) && IsK(r)) {
      Push(cPushK, K(l));
      return Emit(BinaryCode(op, fSK), 0, K(r));
    }
    if (IsX(l) && IsX(r)) return Push(BinaryCode(op, fXX));
    if (IsX(l)) {
      const auto [kop, k] = ByConstant(op, K(r));
      return Push(BinaryCode(kop, fXK), k);
    }
    return Push(BinaryCode(op, fKX), K(l));
  }

  // The operation by a constant right operand: a division by a power of two whose
  // reciprocal is a double is the product with that reciprocal, which rounds the same
  // exact quotient and so gives the same value, sooner. Such a divisor is far from 0, so
  // the division never fails on it.
  static std::pair<TBinaryOp, double> ByConstant(TBinaryOp op, double k) {
    if (op != bDiv || !(std::fabs(k) >= Epsilon) || !std::isfinite(k)) return {op, k};
    int exponent = 0;
    const double reciprocal = 1 / k;
    if (std::fabs(std::frexp(k, &exponent)) != 0.5 || !std::isfinite(reciprocal) ||
        std::fabs(std::frexp(reciprocal, &exponent)) != 0.5)
      return {op, k};
    return {bMul, reciprocal};
  }

  TTermProgram& p_;
  int depth_ = 0;
  std::map<std::array<std::uint64_t, 4>, int> known_;  // subtree keys
  std::unordered_map<const TKnoten*, int> keys_;       // the key of each keyed node
  std::vector<int> counts_;                            // places of a key
  std::vector<int> shares_;                            // share of a key, -1 none yet
  std::unordered_map<std::int32_t, std::int32_t> slots_;  // object id -> slot
  std::unordered_map<const TKnoten*, double> consts_;     // subtrees of constant value
};

}  // namespace

void CompileTerm(const TKnoten* root, TTermProgram& program) {
  program = TTermProgram{};
  TCompiler compiler(program);
  compiler.FindShared(root);
  compiler.Node(root);
  compiler.End();
}

}  // namespace term_detail

const TTermProgram& TTBaum::Program() {
  if (!Root->Program) {
    auto program = std::make_unique<TTermProgram>();
    CompileTerm(Root.get(), *program);
    Root->Program = std::move(program);
  }
  return *Root->Program;
}

void TTBaum::TreeChanged() {
  if (Root) Root->Program.reset();
}

// ---- Running -----------------------------------------------------------------------------

namespace {

bool EvalRatio(TRezObj* const pts[3], const std::uint8_t kinds[3], double& t) {
  t = 0;
  for (int i = 0; i < 3; ++i)
    if (!pts[i] || !(kinds[i] & kindPoint) || !pts[i]->IsValid()) return false;
  const double px = pts[0]->X, py = pts[0]->Y;
  const double qx = pts[1]->X, qy = pts[1]->Y;
  const double dx = pts[2]->X - qx, dy = pts[2]->Y - qy;
  const double len2 = dx * dx + dy * dy;
  if (!(len2 > RezEpsilon)) return false;
  const double s = (dx * (px - qx) + dy * (py - qy)) / len2;
  const double fx = qx + s * dx, fy = qy + s * dy;
  if (std::fabs(dx) > std::fabs(dy)) {
    if (!(std::fabs(dx) > Epsilon)) return false;
    t = (fx - qx) / dx;
  } else {
    if (!(std::fabs(dy) > Epsilon)) return false;
    t = (fy - qy) / dy;
  }
  return std::isfinite(t);
}

// The stack of a run: fixed for every real term, taken from the heap only for programs
// deeper than that (trees read from damaged files).
constexpr int kFixedStack = 128;  // one more than the deepest program it takes

// The kinds of an object that the operations reading it ask for.
std::uint8_t SlotKinds(const TRezObj& obj) {
  std::uint8_t k = 0;
  if (obj.InheritsFrom(kPoint)) k |= kindPoint;
  if (obj.InheritsFrom(kCircle)) k |= kindCircle;
  if (obj.InheritsFrom(kArea) || obj.InheritsFrom(kPolygon) || obj.InheritsFrom(kCircle) || obj.InheritsFrom(kConic))
    k |= kindArea;
  if (obj.InheritsFrom(kNumber) || obj.InheritsFrom(kShortLine)) k |= kindValue;
  if (obj.IsClass(kDistLine)) k |= kindDistLine;
  if (obj.IsClass(kAngleWidth)) k |= kindAngleWidth;
  return k;
}

// What each read of an object's value, cXCoord to cVal, asks of it: the value GetValue
// gives, and the kinds that have it (0: every kind).
struct TObjectRead {
  int value;
  std::uint8_t kinds;
};
constexpr TObjectRead kObjectReads[] = {{1, 0}, {2, 0}, {3, 0}, {4, kindCircle}, {5, kindArea}, {0, kindValue}};
static_assert(std::size(kObjectReads) == cVal - cXCoord + 1);

// The fields of the reads whose objects have them, for a run to read without asking.
void FillFields(const TTermProgram& p, TSlotCache& c) {
  c.fields.assign(p.readSlots.size(), nullptr);
  c.flags.assign(p.readSlots.size(), nullptr);
  for (const TTermInstr& in : p.code) {
    if (in.code < cXCoord || in.code > cVal) continue;
    const auto r = static_cast<std::size_t>(in.a);
    const auto slot = static_cast<std::size_t>(p.readSlots[r]);
    const TObjectRead& read = kObjectReads[in.code - cXCoord];
    const TRezObj* obj = c.objects[slot];
    if (!obj || (read.kinds && !(c.kinds[slot] & read.kinds))) continue;
    c.fields[r] = obj->ValueField(read.value);
    c.flags[r] = &obj->Flags;
    assert(!c.fields[r] || (std::bit_cast<std::uint64_t>(*c.fields[r]) ==
                                std::bit_cast<std::uint64_t>(obj->GetValue(read.value)) &&
                            ((obj->Flags & gfValid) != 0) == obj->IsValid()));
  }
}

// The lookup of the objects of a program's slots into its cache.
[[gnu::noinline]] void FillSlots(const TTermProgram& p, const TRezObjListe* list) {
  TSlotCache& c = p.slots;
  const std::size_t n = p.ids.size();
  c.objects.resize(n);
  c.kinds.resize(n);
  // The objects of task variables ("@n", ids below 1) are the check's to assign at any
  // time: a program that reads one looks its objects up at every run.
  bool keep = true;
  for (std::size_t i = 0; i < n; ++i) {
    const std::int32_t id = p.ids[i];
    TRezObj* obj = list && id != 0 ? list->FindActiveById(id) : nullptr;
    c.objects[i] = obj;
    c.kinds[i] = obj ? SlotKinds(*obj) : 0;
    if (id < 1) keep = false;
  }
  FillFields(p, c);
  c.view = {c.objects.data(), c.kinds.data(), c.fields.data(), c.flags.data()};
  c.list = keep ? list : nullptr;
  if (list) {
    c.version = list->StructureVersion();
    c.lastActive = list->LastActive();
    c.count = list->Count();
  }
}

}  // namespace

inline bool TTBaum::SlotsCurrent(const TTermProgram& p) const {
  const TSlotCache& c = p.slots;
  const TRezObjListe* list = ObjList;
  if (!list || c.list != list || c.version != list->StructureVersion() || c.lastActive != list->LastActive() ||
      c.count != list->Count())
    return false;
  // The same structure: the objects found are alive; each must still bear its id, and an
  // id found nowhere is looked for again.
  const std::size_t n = p.ids.size();
  std::size_t i = 0;
  while (i < n && c.objects[i] && c.objects[i]->Id == p.ids[i]) ++i;
  return i == n;
}

const TSlotCache& TTBaum::Slots(const TTermProgram& p) {
  if (!SlotsCurrent(p)) FillSlots(p, ObjList);
  return p.slots;
}

bool TTBaum::RunAfterLookup(const TTermProgram& p, double x, double& value) {
  FillSlots(p, ObjList);
  return Run(p, p.slots.view, x, value);
}

// The list of every code in the order of TTermCode, each with the label of its handler in
// Run; a binary operation stands for its eight forms.
#define PLANOXA_TERM_CODES(CODE, BINARY)                                                              \
  CODE(cEnd) CODE(cPushX) CODE(cPushK) CODE(cPushFail) CODE(cSin) CODE(cCos) CODE(cTan) CODE(cSqrt) \
  CODE(cLn) CODE(cExp) CODE(cLog) CODE(cArcTan) CODE(cNeg) CODE(cAbs) CODE(cSqr) CODE(cInt)         \
  CODE(cFrac) CODE(cNormal) CODE(cArcSin) CODE(cArcCos) CODE(cFloor) CODE(cCeil) CODE(cSgn)         \
  CODE(cGrad) CODE(cBogen) CODE(cRnd) CODE(cRandom) CODE(cUserFunc) CODE(cDist) CODE(cAngle)        \
  CODE(cXCoord) CODE(cYCoord) CODE(cLen) CODE(cRadius) CODE(cArea) CODE(cVal) CODE(cRatio)          \
  CODE(cIf) CODE(cShareBegin) CODE(cShareStore) CODE(cShareLoad)                                    \
  BINARY(bAdd) BINARY(bSub) BINARY(bMul) BINARY(bDiv) BINARY(bPow)
#define PLANOXA_FORMS(OP, EACH) \
  EACH(OP, fSS) EACH(OP, fSK) EACH(OP, fKS) EACH(OP, fSX) EACH(OP, fXS) EACH(OP, fXK) EACH(OP, fKX) EACH(OP, fXX)

namespace {
// The list holds every code once, in order, so that the table of handlers matches.
#define PLANOXA_CODE_VALUE(C) C,
#define PLANOXA_BINARY_VALUE(OP, FORM) BinaryCode(OP, FORM),
#define PLANOXA_BINARY_VALUES(OP) PLANOXA_FORMS(OP, PLANOXA_BINARY_VALUE)
constexpr std::uint8_t kListedCodes[] = {PLANOXA_TERM_CODES(PLANOXA_CODE_VALUE, PLANOXA_BINARY_VALUES)};
#undef PLANOXA_CODE_VALUE
#undef PLANOXA_BINARY_VALUE
#undef PLANOXA_BINARY_VALUES
constexpr bool ListedInOrder() {
  for (std::size_t i = 0; i < std::size(kListedCodes); ++i)
    if (kListedCodes[i] != i) return false;
  return std::size(kListedCodes) == std::size_t{cBinary} + kBinaryOpCount * kFormCount;
}
static_assert(ListedInOrder());
}  // namespace

// The interpreter of the program. Each handler ends with the jump to the next
// instruction's handler (labels as values, which both compilers in use have), so that
// every handler has a jump of its own to predict.
bool TTBaum::Run(const TTermProgram& p, const TSlotView& view, double x, double& value, double* deepStack) {
#define PLANOXA_CODE_LABEL(C) &&l_##C,
#define PLANOXA_BINARY_LABEL(OP, FORM) &&l_##OP##_##FORM,
#define PLANOXA_BINARY_LABELS(OP) PLANOXA_FORMS(OP, PLANOXA_BINARY_LABEL)
  static const void* const kHandlers[] = {PLANOXA_TERM_CODES(PLANOXA_CODE_LABEL, PLANOXA_BINARY_LABELS)};
#undef PLANOXA_CODE_LABEL
#undef PLANOXA_BINARY_LABEL
#undef PLANOXA_BINARY_LABELS
#define PLANOXA_NEXT goto* kHandlers[(++at)->code]

  Status = stValid;
  if (!ErrorText.empty()) ErrorText.clear();
  double fixed[kFixedStack];
  double* const stack = deepStack ? deepStack : fixed;
  // The view's arrays are read where they are used, which keeps them out of the work of
  // every run's start.
  TRezObj* const* const& objects = view.objects;
  const std::uint8_t* const& kinds = view.kinds;
  const double* const* const& fields = view.fields;
  const std::int32_t* const* const& flags = view.flags;
  const bool degrees = AngleMode != 1;
  auto trig = [degrees](double a) { return degrees ? a * PiDiv180 : a; };
  auto angleOut = [degrees](double rad) { return degrees ? rad * kRadToDeg : rad; };
  // The object of a slot, when it is defined.
  auto object = [&objects](std::int32_t slot) -> TRezObj* {
    TRezObj* obj = objects[slot];
    return obj && obj->IsValid() ? obj : nullptr;
  };
  TErr e;
  struct TShare {
    double value;
    int error;  // the last message of its failures, or kNoError
    int failsBefore;
  } shares[kMaxShares];
  // The top of the stack is kept in `top`; `below` points at the value under it. The
  // first push stores the unset `top` into the slot below the stack's first value.
  double top = 0;
  double* below = stack;
  auto push = [&](double v) {
    *++below = top;
    top = v;
  };
  const TTermInstr* at = p.code.data();
  goto* kHandlers[at->code];

l_cEnd:
  value = top;
  if (e.code >= 0) ErrorText = TermMessage(static_cast<TermMsg>(e.code));
  if (!ErrorText.empty()) {
    Status = stEvalError;
    value = 0;
  }
  return Status == stValid;
l_cPushX:
  push(x);
  PLANOXA_NEXT;
l_cPushK:
  push(at->k);
  PLANOXA_NEXT;
l_cPushFail:
  push(e.Fail(static_cast<TermMsg>(at->a)));
  PLANOXA_NEXT;

// The eight operand forms of one binary operation. Operands of a division on the stack
// are the divisor below the dividend.
#define PLANOXA_BINARY(OP, FN)                                  \
  l_##OP##_fSS:                                                 \
  top = OP == bDiv ? FN(top, *below, e) : FN(*below, top, e);   \
  --below;                                                      \
  PLANOXA_NEXT;                                                 \
  l_##OP##_fSK:                                                 \
  top = FN(top, at->k, e);                                      \
  PLANOXA_NEXT;                                                 \
  l_##OP##_fKS:                                                 \
  top = FN(at->k, top, e);                                      \
  PLANOXA_NEXT;                                                 \
  l_##OP##_fSX:                                                 \
  top = FN(top, x, e);                                          \
  PLANOXA_NEXT;                                                 \
  l_##OP##_fXS:                                                 \
  top = FN(x, top, e);                                          \
  PLANOXA_NEXT;                                                 \
  l_##OP##_fXK:                                                 \
  push(FN(x, at->k, e));                                        \
  PLANOXA_NEXT;                                                 \
  l_##OP##_fKX:                                                 \
  push(FN(at->k, x, e));                                        \
  PLANOXA_NEXT;                                                 \
  l_##OP##_fXX:                                                 \
  push(FN(x, x, e));                                            \
  PLANOXA_NEXT;
  PLANOXA_BINARY(bAdd, Add)
  PLANOXA_BINARY(bSub, Sub)
  PLANOXA_BINARY(bMul, Mul)
  PLANOXA_BINARY(bDiv, Div)
  PLANOXA_BINARY(bPow, Pow)
#undef PLANOXA_BINARY

l_cSin:
  top = e.Finite(std::sin(trig(top)));
  PLANOXA_NEXT;
l_cCos:
  top = e.Finite(std::cos(trig(top)));
  PLANOXA_NEXT;
l_cTan: {
  const double a = trig(top);
  const double c = std::cos(a);
  top = std::fabs(c) < Epsilon ? e.Fail(TermMsg::BadArgument) : e.Finite(std::sin(a) / c);
  PLANOXA_NEXT;
}
l_cSqrt:
  top = !(top >= 0) ? e.Fail(TermMsg::NegativeRadicand) : e.Finite(std::sqrt(top));
  PLANOXA_NEXT;
l_cLn:
  top = !(top > 0) ? e.Fail(TermMsg::LnArgument) : e.Finite(std::log(top));
  PLANOXA_NEXT;
l_cExp:
  top = e.Finite(std::exp(top));
  PLANOXA_NEXT;
l_cLog:
  top = !(top > 0) ? e.Fail(TermMsg::LogArgument) : e.Finite(std::log(top) / std::numbers::ln10);
  PLANOXA_NEXT;
l_cArcTan:
  top = e.Finite(angleOut(std::atan(top)));
  PLANOXA_NEXT;
l_cNeg:
  top = -top;
  PLANOXA_NEXT;
l_cAbs:
  top = std::fabs(top);
  PLANOXA_NEXT;
l_cSqr:
  top = e.Finite(top * top);
  PLANOXA_NEXT;
l_cInt:
  top = std::trunc(top);
  PLANOXA_NEXT;
l_cFrac:
  top = e.Finite(top - std::trunc(top));
  PLANOXA_NEXT;
l_cNormal:
  top = e.Finite(std::exp(-top * top) / std::sqrt(2 * std::numbers::pi));
  PLANOXA_NEXT;
l_cArcSin:
l_cArcCos:
  if (!(std::fabs(top) <= 1))
    top = e.Fail(TermMsg::BadArgument);
  else
    top = e.Finite(angleOut(at->code == cArcSin ? std::asin(top) : std::acos(top)));
  PLANOXA_NEXT;
l_cFloor:
l_cCeil:
  if (!(std::fabs(top) < kIntLimit))
    top = e.Fail(TermMsg::BadArgument);
  else
    top = at->code == cFloor ? std::floor(top) : std::ceil(top);
  PLANOXA_NEXT;
l_cSgn:
  top = top > Epsilon ? 1 : top < -Epsilon ? -1 : 0;
  PLANOXA_NEXT;
l_cGrad:
  top = e.Finite(top * kRadToDeg);
  PLANOXA_NEXT;
l_cBogen:
  top = e.Finite(top * PiDiv180);
  PLANOXA_NEXT;
// Halves away from zero, computed in double: RoundClamped would cap the result at
// RoundLimit, far inside this range. NaN and infinities fail the test.
l_cRnd:
  top = !(std::fabs(top) < kIntLimit) ? e.Fail(TermMsg::BadArgument) : std::round(top);
  PLANOXA_NEXT;
l_cRandom: {
  const std::int32_t k = RoundClamped(top);
  top = k < 2 ? RandomUniform() : RandomInt(k);
  PLANOXA_NEXT;
}
l_cUserFunc: {
  TRezObj* obj = at->a >= 0 ? objects[at->a] : nullptr;
  const TFunctionGraph* graph = obj ? obj->AsFunctionGraph() : nullptr;
  const int order = static_cast<int>(at->k);
  double y = 0;
  if (!graph || (order != 0 && order != 1) || !graph->EvaluateFunction(order, top, y) || !std::isfinite(y))
    top = e.Fail(TermMsg::UserFunctionFailed);
  else
    top = y;
  PLANOXA_NEXT;
}
l_cDist:
l_cAngle: {
  TRezObj* m = object(at->a);
  const bool dist = at->code == cDist;
  if (!m || !(kinds[at->a] & (dist ? kindDistLine : kindAngleWidth)))
    push(e.Fail(dist ? TermMsg::DistanceNotFound : TermMsg::AngleWidthNotFound));
  else
    push(e.Finite(dist ? m->GetValue(0) : angleOut(m->GetValue(0))));
  PLANOXA_NEXT;
}
// A value of an object, when it is defined and of a kind that has it: read from its field
// where the lookup found one, otherwise asked of the object.
l_cXCoord:
l_cYCoord:
l_cLen:
l_cRadius:
l_cArea:
l_cVal: {
  if (const double* field = fields[at->a]) {
    push(*flags[at->a] & gfValid ? e.Finite(*field) : e.Fail(TermMsg::NoMatchingObject));
  } else {
    const TObjectRead& read = kObjectReads[at->code - cXCoord];
    const std::int32_t slot = p.readSlots[static_cast<std::size_t>(at->a)];
    TRezObj* obj = object(slot);
    push(obj && (!read.kinds || (kinds[slot] & read.kinds)) ? e.Finite(obj->GetValue(read.value))
                                                            : e.Fail(TermMsg::NoMatchingObject));
  }
  PLANOXA_NEXT;
}
l_cRatio: {
  const auto& slots = p.triples[static_cast<std::size_t>(at->a)];
  TRezObj* const pts[3] = {objects[slots[0]], objects[slots[1]], objects[slots[2]]};
  const std::uint8_t ptKinds[3] = {kinds[slots[0]], kinds[slots[1]], kinds[slots[2]]};
  double t = 0;
  push(EvalRatio(pts, ptKinds, t) ? e.Finite(t) : e.Fail(TermMsg::NoMatchingObject));
  PLANOXA_NEXT;
}
l_cIf: {
  bool failed = false;
  push(EvalIf(p.nodes[static_cast<std::size_t>(at->a)], x, failed));
  if (failed) e.code = kCustom;
  PLANOXA_NEXT;
}
l_cShareBegin:
  shares[at->a].failsBefore = e.fails;
  PLANOXA_NEXT;
l_cShareStore:
  shares[at->a].value = top;
  shares[at->a].error = e.fails != shares[at->a].failsBefore ? e.code : kNoError;
  PLANOXA_NEXT;
l_cShareLoad:
  push(shares[at->a].value);
  if (shares[at->a].error != kNoError) {
    e.code = shares[at->a].error;
    ++e.fails;
  }
  PLANOXA_NEXT;
#undef PLANOXA_NEXT
}
#undef PLANOXA_TERM_CODES
#undef PLANOXA_FORMS

namespace {
// A copy of the cache's entries, in the pass's own array when they fit.
template <class T, std::size_t N>
const T* Keep(const std::vector<T>& from, std::array<T, N>& local, std::vector<T>& more) {
  if (from.size() > N) {
    more = from;
    return more.data();
  }
  std::copy(from.begin(), from.end(), local.begin());
  return local.data();
}
}  // namespace

TTBaum::TEvalPass::TEvalPass(TTBaum& term) : term_(term) {
  if (term.Status == stSyntaxError) return;  // a text that did not parse is never evaluated
  if (!term.Root) {
    if (term.Text.empty()) return;
    // Texts read from files are parsed on first use; that parse adds no objects, since
    // evaluation runs inside a recomputation.
    NoCreateScope noCreate;
    const std::string text = term.Text;
    if (!term.ParseTerm(text)) return;
  }
  program_ = &term.Program();
  // The pass keeps the objects as they are now, whatever later lookups find.
  const TSlotCache& slots = term.Slots(*program_);
  objects_ = Keep(slots.objects, local_, more_);
  kinds_ = Keep(slots.kinds, localKinds_, moreKinds_);
  fields_ = Keep(slots.fields, localFields_, moreFields_);
  flags_ = Keep(slots.flags, localFlags_, moreFlags_);
  if (program_->maxDepth >= kFixedStack) deepStack_.resize(static_cast<std::size_t>(program_->maxDepth) + 1);
}

bool TTBaum::TEvalPass::Evaluate(double x, double& value) {
  value = 0;
  if (!program_) return false;
  return term_.Run(*program_, {objects_, kinds_, fields_, flags_}, x, value,
                   deepStack_.empty() ? nullptr : deepStack_.data());
}

bool TTBaum::Evaluate(double x, double& value) {
  // A compiled term needs no pass of its own: its objects are those of the last lookup
  // while the construction stays as it was.
  if (Root && Root->Program && Status != stSyntaxError && Root->Program->maxDepth < kFixedStack) [[likely]] {
    const TTermProgram& p = *Root->Program;
    if (p.ids.empty()) {
      // A constant (the terms of comparisons and IF branches often are one) is its value.
      if (p.code.size() == 2 && p.code[0].code == cPushK) {
        Status = stValid;
        if (!ErrorText.empty()) ErrorText.clear();
        value = p.code[0].k;
        return true;
      }
      static constexpr TSlotView kNoObjects;
      return Run(p, kNoObjects, x, value);
    }
    if (!SlotsCurrent(p)) [[unlikely]]
      return RunAfterLookup(p, x, value);
    return Run(p, p.slots.view, x, value);
  }
  return EvaluateInPass(x, value);
}

bool TTBaum::EvaluateInPass(double x, double& value) {
  TEvalPass pass(*this);
  return pass.Evaluate(x, value);
}

double TTBaum::EvalIf(const TKnoten* n, double x, bool& failed) {
  const TKnoten* pair = n->Right.get();
  failed = true;
  if (!n->Cond || !pair || !pair->TermA || !pair->TermB) {
    SetEvalError(TermMsg::UnknownOperator);
    return 0;
  }
  bool truth = n->Cond->Evaluate(x);
  if (!n->Cond->Valid) {
    // A condition that cannot be decided decides nothing.
    ErrorText = n->Cond->ErrorText.empty() ? TermMessage(TermMsg::NoMatchingObject) : n->Cond->ErrorText;
    return 0;
  }
  TTBaum& branch = truth ? *pair->TermA : *pair->TermB;
  double v = 0;
  if (branch.Evaluate(x, v)) {
    failed = false;
    return v;
  }
  ErrorText = branch.ErrorText.empty() ? TermMessage(TermMsg::SyntaxError) : branch.ErrorText;
  return 0;
}

bool TTBaum::Integrate(double& result, double a, double b) {
  result = 0;
  if (!Root || Status < stEvalError || !std::isfinite(a) || !std::isfinite(b)) return false;
  // A bound on the work: an integrand that never settles (noise, random) would otherwise
  // split every interval down to the depth limit.
  long evaluations = 0;
  constexpr long kMaxEvaluations = 1000000;
  TEvalPass pass(*this);
  auto f = [&](double x, double& y) {
    ++evaluations;
    return pass.Evaluate(x, y);
  };
  struct Interval {
    double a, h, fa, fm, fb, s, tol;
    int level;
  };
  double h = (b - a) / 2;
  double fa, fm, fb;
  if (!f(a, fa) || !f(a + h, fm) || !f(b, fb)) return false;
  std::vector<Interval> stack{{a, h, fa, fm, fb, (fa + 4 * fm + fb) * h / 3, 1e-5, 1}};
  double sum = 0;
  while (!stack.empty()) {
    Interval iv = stack.back();
    stack.pop_back();
    double fl, fr;
    if (!f(iv.a + iv.h / 2, fl) || !f(iv.a + 3 * iv.h / 2, fr)) return false;
    double l = (iv.fa + 4 * fl + iv.fm) * iv.h / 6;
    double r = (iv.fm + 4 * fr + iv.fb) * iv.h / 6;
    double err = std::fabs(l + r - iv.s);
    // The absolute tolerance, or rounding noise for integrands of large magnitude.
    if (err < iv.tol || err <= 1e-12 * std::fabs(l + r)) {
      sum += l + r;
      continue;
    }
    if (iv.level >= 40 || evaluations > kMaxEvaluations || !std::isfinite(err)) {
      Status = stEvalError;
      return false;
    }
    double hh = iv.h / 2;
    stack.push_back({iv.a + iv.h, hh, iv.fm, fr, iv.fb, r, iv.tol / 2, iv.level + 1});
    stack.push_back({iv.a, hh, iv.fa, fl, iv.fm, l, iv.tol / 2, iv.level + 1});
  }
  result = sum;
  return std::isfinite(sum);
}

bool TTBaum::EstimateSampleCount(int& count, double xMin, double xMax) {
  if (!Root || !(xMax > xMin) || !std::isfinite(xMax - xMin)) return true;
  const double range = xMax - xMin;
  ForEachTermNode(Root.get(), [&](const TKnoten& n) {
    double period = 0;
    // The period is that of radians in either angle mode, so a degree-mode graph over a
    // full turn gets dense samples.
    if (n.Op == opSin || n.Op == opCos || n.Op == opTan)
      period = 2 * std::numbers::pi;
    else if (n.Op == opFloor || n.Op == opCeil || n.Op == opRnd)
      period = 1;
    else if (n.Op == opInt || n.Op == opFrac || n.Op == opRandom)
      count = std::max(count, 100);
    if (period == 0 || !n.Right) return true;
    TTBaum helper(ObjList, AngleMode);
    helper.Root = CopyTree(n.Right.get());
    helper.Status = stValid;
    // At most 1000 evenly spaced steps, one per unit for small ranges.
    const int steps = static_cast<int>(std::clamp(std::ceil(range), 1.0, 1000.0));
    const double dx = range / steps;
    TEvalPass pass(helper);
    double prev = 0;
    bool havePrev = pass.Evaluate(xMin, prev);
    for (int i = 1; i <= steps; ++i) {
      double u = 0;
      bool ok = pass.Evaluate(xMin + i * dx, u);
      if (ok && havePrev) {
        double c = std::fabs(u - prev) / dx * 3 * range / period;
        if (std::isfinite(c) && c > count) count = static_cast<int>(std::min(std::round(c), 350.0));
      }
      prev = u;
      havePrev = ok;
    }
    return true;
  });
  return true;
}
