// The symbolic derivative and the simplifier of derived trees.
#include <cmath>
#include <numbers>
#include <vector>

#include "base/DebugLog.h"
#include "model/terms/BoolBaum.h"
#include "numerics/MathLib.h"
#include "model/terms/TBaum.h"
#include "model/terms/TermCommon.h"

using namespace term_detail;

namespace {

// A derivative larger than this is not built (nested powers double in size per level).
constexpr long kMaxDerivedNodes = 200000;

bool Near(double a, double b) { return std::fabs(a - b) < Epsilon; }

// A constant: a number, or the sign change of a number (the tree of a text "-3").
bool IsConstant(const TKnoten* n) {
  return n && (n->IsNumber() || (n->Op == opNeg && n->Value == 0 && n->Right && n->Right->IsNumber()));
}
double ConstantValue(const TKnoten* n) { return n->IsNumber() ? n->Value : -n->Right->Value; }

class TDeriver {
 public:
  explicit TDeriver(const TTBaum& term) : degrees_(term.AngleMode != 1) {}

  TNodePtr D(const TKnoten* n) {
    if (!n || !Spend(1)) return nullptr;
    const TKnoten* u = n->Left.get();
    const TKnoten* v = n->Right.get();
    switch (n->Op) {
      case opNumber:
      case opInt:
      case opDist:
      case opAngle:
      case opXCoord:
      case opYCoord:
      case opLen:
      case opRadius:
      case opArea:
      case opVal:
      case opRatio:
      case opFloor:
      case opCeil:
      case opSgn:
      case opRnd: return Num(0);
      case opX: return Num(n->Value == 0 ? 1 : 0);
      case opAdd:
      case opSub: {
        auto du = D(u), dv = D(v);
        if (!du || !dv) return nullptr;
        return Bin(n->Op, std::move(du), std::move(dv));
      }
      case opMul: {
        if (!u || !v) return nullptr;
        // A constant factor is taken first (on the copy; the source stays as it is).
        if (IsConstant(v)) std::swap(u, v);
        if (IsConstant(u)) {
          auto dv = D(v);
          return dv ? Bin(opMul, CopyConstant(u), std::move(dv)) : nullptr;
        }
        auto du = D(u), dv = D(v);
        if (!du || !dv) return nullptr;
        return Bin(opAdd, Bin(opMul, std::move(du), Copy(v)), Bin(opMul, std::move(dv), Copy(u)));
      }
      case opDiv: {
        if (!u || !v) return nullptr;
        auto du = D(u);
        if (!du) return nullptr;
        if (IsConstant(v)) return Bin(opDiv, std::move(du), CopyConstant(v));
        auto dv = D(v);
        if (!dv) return nullptr;
        // Divided by v twice, not by sqr(v): each divisor is one the term itself accepts,
        // where a square would fall below the divisor bound for |v| < 1e-6 and overflow for
        // |v| > 1e154.
        auto num = Bracket(Bin(opSub, Bin(opMul, std::move(du), Copy(v)), Bin(opMul, Copy(u), std::move(dv))));
        return Bin(opDiv, Bin(opDiv, std::move(num), Copy(v)), Copy(v));
      }
      case opPow: return DPow(u, v);
      case opBracket:
      case opFrac: return D(v);
      case opSin: return Chain(v, [&] { return Fn(opCos, Copy(v)); }, true);
      case opCos: return Chain(v, [&] { return Neg(Fn(opSin, Copy(v))); }, true);
      case opTan: {
        // Divided by the cosine twice: defined wherever the tangent is (|cos| >= 1e-12).
        auto du = TrigChain(v, true);
        return du ? Bin(opDiv, Bin(opDiv, std::move(du), Fn(opCos, Copy(v))), Fn(opCos, Copy(v))) : nullptr;
      }
      case opSqrt: {
        auto du = D(v);
        return du ? Bin(opDiv, std::move(du), Bin(opMul, Num(2), Fn(opSqrt, Copy(v)))) : nullptr;
      }
      case opLn: {
        auto du = D(v);
        return du ? Bin(opDiv, std::move(du), Copy(v)) : nullptr;
      }
      case opExp: return Chain(v, [&] { return Fn(opExp, Copy(v)); }, false);
      case opLog: {
        auto du = D(v);
        if (!du) return nullptr;
        return Bin(opMul, Bracket(Bin(opDiv, Num(1), Fn(opLn, Num(10)))), Bracket(Bin(opDiv, std::move(du), Copy(v))));
      }
      case opArcTan: {
        auto du = TrigChain(v, false);
        return du ? Bin(opDiv, std::move(du), Bin(opAdd, Fn(opSqr, Copy(v)), Num(1))) : nullptr;
      }
      case opNeg: {
        if (IsConstant(n)) return Num(0);
        auto du = D(v);
        return du ? Neg(std::move(du)) : nullptr;
      }
      case opAbs: return Chain(v, [&] { return Fn(opSgn, Copy(v)); }, false);
      case opSqr: {
        auto du = D(v);
        return du ? Bin(opMul, Num(2), Bin(opMul, std::move(du), Copy(v))) : nullptr;
      }
      case opNormal: {
        auto du = D(v);
        if (!du) return nullptr;
        return Bin(opMul, Fn(opNormal, Copy(v)), Neg(Bin(opMul, Num(2), Bin(opMul, std::move(du), Copy(v)))));
      }
      case opArcSin:
      case opArcCos: {
        auto du = TrigChain(v, false);
        if (!du) return nullptr;
        auto q = Bin(opDiv, std::move(du), Fn(opSqrt, Bin(opSub, Num(1), Fn(opSqr, Copy(v)))));
        return n->Op == opArcSin ? std::move(q) : Neg(std::move(q));
      }
      case opGrad:
      case opBogen: {
        auto du = D(v);
        return du ? Fn(n->Op, std::move(du)) : nullptr;
      }
      case opIf: return DIf(n);
      case opUserFunc: {
        // Graphs give values of order 0 and 1 only; f' has no derivative here.
        const TKnoten* h = n->Right.get();
        if (n->N[0] != 0 || !h || !h->Right) return nullptr;
        auto du = D(h->Right.get());
        if (!du) return nullptr;
        auto f1 = std::make_unique<TKnoten>(opUserFunc);
        f1->N[0] = 1;
        f1->Right = TKnoten::CreateWithObjects(opNumber, h->N, nullptr, Copy(h->Right.get()));
        return Bin(opMul, std::move(du), std::move(f1));
      }
      default: return nullptr;
    }
  }

 private:
  bool Spend(long n) {
    used_ += n;
    return used_ <= kMaxDerivedNodes;
  }
  TNodePtr Num(double v) { return std::make_unique<TKnoten>(opNumber, v); }
  // The parts of a derivative whose inner derivative is 0 are 0 at once: a product with a
  // zero factor, a quotient of zero, a sum or difference of two zeros. So no copy of a
  // subterm that may fail stays behind in a product with 0.
  TNodePtr Bin(std::uint8_t op, TNodePtr l, TNodePtr r) {
    if (!l || !r) return nullptr;
    auto zero = [](const TNodePtr& k) { return k->IsNumber() && k->Value == 0; };
    if ((op == opMul && (zero(l) || zero(r))) || (op == opDiv && zero(l)) ||
        ((op == opAdd || op == opSub) && zero(l) && zero(r)))
      return Num(0);
    return std::make_unique<TKnoten>(op, 0, std::move(l), std::move(r));
  }
  TNodePtr Fn(std::uint8_t op, TNodePtr arg) {
    if (!arg) return nullptr;
    return std::make_unique<TKnoten>(op, 1, nullptr, std::move(arg));
  }
  TNodePtr Neg(TNodePtr arg) {
    if (!arg) return nullptr;
    return std::make_unique<TKnoten>(opNeg, 0, nullptr, std::move(arg));
  }
  TNodePtr Bracket(TNodePtr inner) { return Fn(opBracket, std::move(inner)); }
  // A constant as one number node, which the simplifier folds with other constants.
  TNodePtr CopyConstant(const TKnoten* n) { return Spend(1) ? Num(ConstantValue(n)) : nullptr; }
  TNodePtr Copy(const TKnoten* n) {
    if (!n) return nullptr;
    if (!Spend(TreeSize(n))) return nullptr;
    return TTBaum::CopyTree(n);
  }
  static long TreeSize(const TKnoten* n) {
    long size = 0;
    std::vector<const TKnoten*> stack{n};
    while (!stack.empty()) {
      const TKnoten* k = stack.back();
      stack.pop_back();
      ++size;
      if (k->Left) stack.push_back(k->Left.get());
      if (k->Right) stack.push_back(k->Right.get());
    }
    return size;
  }

  // u' for the inner derivative of a trigonometric function (angle argument) or of an
  // inverse one (angle result): in degree mode the factor pi/180 or 180/pi joins it.
  TNodePtr TrigChain(const TKnoten* u, bool argumentIsAngle) {
    auto du = D(u);
    if (!du || !degrees_) return du;
    double factor = argumentIsAngle ? PiDiv180 : 180.0 / std::numbers::pi;
    return Bin(opMul, Num(factor), std::move(du));
  }
  template <class Outer>
  TNodePtr Chain(const TKnoten* u, Outer outer, bool argumentIsAngle) {
    auto du = argumentIsAngle ? TrigChain(u, true) : D(u);
    if (!du) return nullptr;
    return Bin(opMul, std::move(du), outer());
  }

  TNodePtr DPow(const TKnoten* u, const TKnoten* v) {
    if (!u || !v) return nullptr;
    if (u->Op == opX && u->Value == 0 && v->IsNumber()) {
      double e = v->Value;
      if (Near(e, 1)) return Num(1);
      if (Near(e, 2)) return Bin(opMul, Num(2), Copy(u));
      return Bin(opMul, Num(e), Bin(opPow, Copy(u), Num(e - 1)));
    }
    if (u->Op == opX && u->Value == 0) {
      auto dv = D(v);
      if (!dv) return nullptr;
      return Bin(opMul, Bin(opPow, Copy(u), Copy(v)),
                 Bracket(Bin(opAdd, Bin(opMul, std::move(dv), Fn(opLn, Copy(u))), Bin(opDiv, Copy(v), Copy(u)))));
    }
    if (u->IsNumber()) {
      auto dv = D(v);
      if (!dv) return nullptr;
      return Bin(opMul, Bin(opPow, Copy(u), Copy(v)), Bracket(Bin(opMul, std::move(dv), Fn(opLn, Copy(u)))));
    }
    auto du = D(u);
    if (!du) return nullptr;
    if (v->IsNumber()) {
      double e = v->Value;
      if (Near(e, 1)) return du;
      if (Near(e, 2)) return Bin(opMul, Bracket(Bin(opMul, std::move(du), Copy(u))), Num(2));
      return Bin(opMul, Bracket(Bin(opMul, std::move(du), Bin(opPow, Copy(u), Num(e - 1)))), Num(e));
    }
    auto dv = D(v);
    if (!dv) return nullptr;
    return Bin(opMul, Bin(opPow, Copy(u), Copy(v)),
               Bracket(Bin(opAdd, Bin(opMul, std::move(dv), Fn(opLn, Copy(u))),
                           Bin(opMul, Copy(v), Bin(opDiv, std::move(du), Copy(u))))));
  }

  TNodePtr DIf(const TKnoten* n) {
    const TKnoten* pair = n->Right.get();
    if (!n->Cond || !pair || !pair->TermA || !pair->TermB) return nullptr;
    auto a = TTBaum::CreateDerivative(*pair->TermA);
    auto b = TTBaum::CreateDerivative(*pair->TermB);
    if (!a->IsValid() || !b->IsValid()) return nullptr;
    auto node = std::make_unique<TKnoten>(opIf, 1);
    node->Cond = TBoolBaum::CreateCopy(*n->Cond);
    node->Right = std::make_unique<TKnoten>(opTermPair);
    node->Right->TermA = std::move(a);
    node->Right->TermB = std::move(b);
    return node;
  }

  bool degrees_;
  long used_ = 0;
};

// ---- Simplifier passes ----

bool IsProd(const TKnoten* n) { return n && n->Op == opMul; }
bool IsQuot(const TKnoten* n) { return n && n->Op == opDiv; }
bool IsNum(const TKnoten* n) { return n && n->IsNumber(); }

// Walks the tree, IF nodes as leaves.
template <class F>
void Walk(TKnoten* n, F&& f) {
  if (!n) return;
  f(n);
  if (n->Op == opIf) return;
  Walk(n->Left.get(), f);
  Walk(n->Right.get(), f);
}

void ConstFactorFirst(TKnoten* root) {
  Walk(root, [](TKnoten* n) {
    if (IsProd(n) && IsNum(n->Right.get()) && !IsNum(n->Left.get())) n->SwapChildren();
  });
}

struct Carrier {
  TKnoten* node;
  TKnoten* parent;
  bool denominator;
  std::vector<const TKnoten*> divisors;  // the divisors of the chain that hold the carrier
};

bool CarriesConst(const TKnoten* n) {
  return (IsProd(n) && (IsNum(n->Left.get()) || IsNum(n->Right.get()))) || (IsQuot(n) && IsNum(n->Left.get()));
}

void Collect(TKnoten* n, TKnoten* parent, bool denominator, std::vector<Carrier>& out,
             std::vector<const TKnoten*>& divisors) {
  if (!n) return;
  if (CarriesConst(n)) out.push_back({n, parent, denominator, divisors});
  auto chain = [](const TKnoten* k) { return IsProd(k) || IsQuot(k); };
  if (chain(n->Left.get())) Collect(n->Left.get(), n, denominator, out, divisors);
  if (IsProd(n) && chain(n->Right.get())) Collect(n->Right.get(), n, denominator, out, divisors);
  if (IsQuot(n) && chain(n->Right.get())) {
    divisors.push_back(n->Right.get());
    Collect(n->Right.get(), n, !denominator, out, divisors);
    divisors.pop_back();
  }
}

std::vector<Carrier> Collect(TKnoten* n) {
  std::vector<Carrier> out;
  std::vector<const TKnoten*> divisors;
  Collect(n, nullptr, false, out, divisors);
  return out;
}

// A number of a product and quotient chain with the value it is about to take.
struct NewValue {
  const TKnoten* number;
  double value;
};

// The binary logarithm of the magnitude of a divisor's constant: the product of the numbers
// of its product and quotient chain (those under a bar of the divisor dividing), with the
// new values of the numbers given. False when one of them is 0.
bool ConstantScale(const TKnoten* n, bool inverted, const NewValue (&changed)[2], double& log2Scale) {
  if (IsNum(n)) {
    double v = n->Value;
    for (const NewValue& c : changed)
      if (c.number == n) v = c.value;
    if (v == 0 || !std::isfinite(v)) return false;
    log2Scale += inverted ? -std::log2(std::fabs(v)) : std::log2(std::fabs(v));
    return true;
  }
  if (!IsProd(n) && !IsQuot(n)) return true;  // a factor without a constant of the chain
  return ConstantScale(n->Left.get(), inverted, changed, log2Scale) &&
         ConstantScale(n->Right.get(), IsQuot(n) ? !inverted : inverted, changed, log2Scale);
}

// A divisor fails below the bound 1e-12, whatever the rest of the term, so a fold must not
// shrink a divisor of the chain that its constants leave or join: the divisor's constant
// must stay at least 1, or at least what it was when it was smaller. A divisor c*w then
// fails only where w, as the term has it, lies below the bound. (Gathering the 1E13 of
// 1E13/x into the 2 of a divisor 2*sqrt(x + 1) would leave 2E-13*sqrt(x + 1), below the
// bound at every x, and taking the 1E20 out of a divisor 1E20*x/1E20 would leave x/1E20.)
bool KeepsDivisors(const Carrier& k1, const Carrier& k2, const NewValue (&changed)[2]) {
  constexpr NewValue kNone[2] = {{nullptr, 0}, {nullptr, 0}};
  for (const Carrier* k : {&k1, &k2}) {
    for (const TKnoten* divisor : k->divisors) {
      double before = 0, after = 0;
      if (!ConstantScale(divisor, false, kNone, before) || !ConstantScale(divisor, false, changed, after))
        return false;
      if (after < std::fmin(0.0, before) - 1e-9) return false;
    }
  }
  return true;
}

// Whether a node evaluates without error to a finite value at every finite x, whatever
// the construction holds: a factor that a zero product may drop.
bool NeverFails(const TKnoten* n) {
  if (!n) return false;
  switch (n->Op) {
    case opNumber: return std::isfinite(n->Value);
    case opX: return true;
    // Finite for every finite argument.
    case opBracket:
    case opNeg:
    case opAbs:
    case opInt:
    case opSgn:
    case opSin:
    case opCos:
    case opArcTan:
    case opFrac:
    case opNormal:
    case opBogen: return NeverFails(n->Right.get());
    default: return false;
  }
}

// The constants of a product chain gathered in the order in which the evaluation takes
// them, every other factor as 1: whether each step stays far inside the range of doubles.
// Otherwise the evaluation may overflow (an error) or underflow on its way, where the
// constants gathered into one would not: "1E308*8*0" fails, "0" would not.
bool ChainStaysInRange(const TKnoten* n, double& v) {
  constexpr double kLimit = 1e290;  // room for the other factors up to 1e18
  if (IsProd(n) || IsQuot(n)) {
    double l = 1, r = 1;
    if (!ChainStaysInRange(n->Left.get(), l) || !ChainStaysInRange(n->Right.get(), r)) return false;
    // A divisor 0 stays (see FoldAt), and the evaluation fails on it whatever is gathered.
    v = IsProd(n) ? l * r : r != 0 ? l / r : l;
    if (v == 0) return l == 0 || (IsProd(n) && r == 0);  // not a product that underflowed
  } else {
    v = IsNum(n) ? n->Value : 1;
  }
  return v == 0 || (std::fabs(v) <= kLimit && std::fabs(v) >= 1 / kLimit);
}

// Returns false when the pass must end for this node in this round. A fold whose constant
// would not be finite leaves the tree as it is, and so does a chain whose constants the
// evaluation takes near the limits of the range.
bool FoldAt(TKnoten* n) {
  if (double v = 1; !ChainStaysInRange(n, v)) return true;  // the factors inside may still fold
  // Carriers whose constant stays where it is (see KeepsDivisors) come first after K1.
  std::size_t kept = 0;
  for (;;) {
    const std::vector<Carrier> ks = Collect(n);
    if (ks.size() < 2 + kept) break;
    const Carrier& k1 = ks[0];
    const Carrier& k2 = ks[1 + kept];
    TKnoten* k2n = k2.node;
    TKnoten* num = IsNum(k1.node->Left.get()) ? k1.node->Left.get() : k1.node->Right.get();
    TKnoten* p = k2.parent;
    TKnoten* k2num;
    if (IsProd(k2n)) {
      k2num = (IsNum(k2n->Left.get()) ? k2n->Left : k2n->Right).get();
    } else {
      // c/w under a product p becomes p's divisor w. Under a quotient it would become a
      // factor, and w would lose the check of a divisor: no fold.
      if (!p || !IsProd(p) || (p->Left.get() != k2n && p->Right.get() != k2n)) return false;
      k2num = k2n->Left.get();
    }
    const double c = k2num->Value;
    const double v = k1.denominator == k2.denominator ? num->Value * c : (c != 0 ? num->Value / c : NAN);
    if (!std::isfinite(v)) return false;
    // The constants gather in another order than the evaluation multiplies them: where
    // their product underflows on the way (2*1E-200*1E-200 before the 1E150 of a later
    // carrier), the evaluation's may not. Such a constant stays in its carrier, as one whose
    // fold would shrink a divisor does (c leaves K2 as a factor 1 would, K1's number
    // becomes v).
    const bool underflows = v == 0 ? num->Value != 0 && c != 0 : !std::isnormal(v);
    if (underflows || !KeepsDivisors(k1, k2, {{num, v}, {k2num, 1}})) {
      ++kept;
      continue;
    }
    if (IsProd(k2n)) {
      if (IsNum(k2n->Left.get()))
        k2n->ReplaceByRight();
      else
        k2n->ReplaceByLeft();
    } else {
      if (p->Left.get() == k2n) p->SwapChildren();
      TNodePtr w = std::move(k2n->Right);
      p->Right = std::move(w);  // frees the quotient and its number
      p->Op = opDiv;
    }
    num->Value = v;
  }
  const std::vector<Carrier> ks = Collect(n);
  if (ks.size() == 1) {
    TKnoten* k = ks[0].node;
    if (IsNum(k->Left.get()) && IsNum(k->Right.get())) {
      double a = k->Left->Value, b = k->Right->Value;
      // A quotient folds only where its evaluation would not fail on the divisor.
      double v = IsProd(k) ? a * b : (std::fabs(b) >= Epsilon ? a / b : NAN);
      if (std::isfinite(v)) {
        k->Op = opNumber;
        k->Value = v;
        k->Left.reset();
        k->Right.reset();
      }
    }
  }
  return true;
}

void FoldConstFactors(TKnoten* n) {
  if (!n) return;
  if (IsProd(n) && !FoldAt(n)) return;  // this node and its subtrees wait for the next round
  if (n->Op == opIf) return;
  FoldConstFactors(n->Left.get());
  FoldConstFactors(n->Right.get());
}

void MergeNegIntoConst(TKnoten* root) {
  Walk(root, [](TKnoten* n) {
    if (IsProd(n) && IsNum(n->Left.get()) && n->Right && n->Right->Op == opNeg && n->Right->Right) {
      n->Left->Value = -n->Left->Value;
      n->Right->ReplaceByRight();
    }
  });
}

void DropUnitFactors(TKnoten* root) {
  Walk(root, [](TKnoten* n) {
    for (TNodePtr* child : {&n->Left, &n->Right}) {
      TKnoten* c = child->get();
      if (!IsProd(c) || !IsNum(c->Left.get()) || !c->Right) continue;
      if (Near(c->Left->Value, 1)) {
        c->ReplaceByRight();
      } else if (Near(c->Left->Value, -1)) {
        c->Op = opNeg;
        c->Value = 0;
        c->Left.reset();
      }
    }
  });
}

void NormalizeConstSign(TKnoten* root) {
  Walk(root, [](TKnoten* n) {
    if ((n->Op == opAdd || n->Op == opSub) && IsNum(n->Right.get()) && n->Right->Value < 0) {
      n->Right->Value = -n->Right->Value;
      n->Op = n->Op == opAdd ? opSub : opAdd;
    }
  });
}

bool IsZero(const TKnoten* k) { return IsNum(k) && k->Value == 0; }

// 0*u and u*0 become 0 when u cannot fail; 0/c when the constant c is a divisor that
// evaluation accepts. (A near-zero constant is not zero.)
void FoldZeroProducts(TKnoten* root) {
  Walk(root, [](TKnoten* n) {
    const TKnoten* l = n->Left.get();
    const TKnoten* r = n->Right.get();
    const bool product = IsProd(n) && ((IsZero(l) && NeverFails(r)) || (IsZero(r) && NeverFails(l)));
    const bool quotient = IsQuot(n) && IsZero(l) && IsNum(r) && std::fabs(r->Value) >= Epsilon &&
                          std::isfinite(r->Value);
    if (product || quotient) {
      n->Op = opNumber;
      n->Value = 0;
      n->Left.reset();
      n->Right.reset();
    }
  });
}

// u + 0, u - 0, 0 + u and 0 - u lose the zero (exactly zero; u's value and errors stay).
void DropZeroTerms(TKnoten* root) {
  Walk(root, [](TKnoten* n) {
    if (n->Op != opAdd && n->Op != opSub) return;
    if (IsZero(n->Right.get()) && n->Left) {
      n->ReplaceByLeft();
    } else if (IsZero(n->Left.get()) && n->Right) {
      if (n->Op == opAdd) {
        n->ReplaceByRight();
      } else {
        n->Op = opNeg;
        n->Value = 0;
        n->Left.reset();
      }
    }
  });
}

// A number node without object numbers.
bool IsPlainNumber(const TKnoten* n) { return IsNum(n) && n->N == std::array<std::int32_t, 4>{}; }

// The sign change of a number (the tree of a text "-3") in place becomes that number.
void SignToNumber(TKnoten* n) {
  const double v = -n->Right->Value;
  n->Right.reset();
  n->Op = opNumber;
  n->Value = v;
}

// The passes see a constant as one number: each sign change of a number becomes the
// negative number.
void ConstantsFromSigns(TKnoten* root) {
  Walk(root, [](TKnoten* n) {
    if (n->Op == opNeg && n->Value == 0 && IsPlainNumber(n->Right.get())) SignToNumber(n);
  });
}

// The parser reads a negative constant only as an exponent ("x^-2"); elsewhere "-2" is the
// sign change of 2. The passes above and the derivative leave negative constants anywhere:
// each takes the form its text reads back as, with the same value, so that the texts of
// the tree read back to the same tree. (A zero with a sign is written and read as 0.)
void SignsAsTheTextReadsThem(TKnoten* n, bool exponent) {
  if (!n) return;
  if (n->Op != opIf) {
    SignsAsTheTextReadsThem(n->Left.get(), false);
    SignsAsTheTextReadsThem(n->Right.get(), n->Op == opPow);
  }
  if (exponent && n->Op == opNeg && n->Value == 0 && IsPlainNumber(n->Right.get())) {
    SignToNumber(n);
  } else if (!exponent && IsPlainNumber(n) && n->Value < 0) {
    n->Right = std::make_unique<TKnoten>(opNumber, -n->Value);
    n->Op = opNeg;
    n->Value = 0;
  }
}

}  // namespace

TNodePtr TTBaum::Derive(const TKnoten* node) const {
  TDeriver deriver(*this);
  return deriver.D(node);
}

std::unique_ptr<TTBaum> TTBaum::CreateDerivative(const TTBaum& source) {
  auto t = std::make_unique<TTBaum>(source.ObjList, source.AngleMode);
  t->Root = source.Root ? t->Derive(source.Root.get()) : nullptr;
  if (!t->Root) {
    t->Status = stSyntaxError;
    return t;
  }
  // Any derivative that could be built is valid; points where it cannot be evaluated
  // report that when they are evaluated.
  t->Status = stValid;
  t->Simplify();
  return t;
}

void TTBaum::Simplify() {
  if (!Root) return;
  if (Root->Op == opIf) {
    if (TKnoten* pair = Root->Right.get()) {
      if (pair->TermA) pair->TermA->Simplify();
      if (pair->TermB) pair->TermB->Simplify();
    }
    TreeChanged();
    UpdateText();
    return;
  }
  if (Status <= stSyntaxError) Status = stValid;
  std::string before, error;
  BuildDisplayText(before, error);
  TNodePtr backup = CopyTree(Root.get());
  ConstantsFromSigns(Root.get());
  std::string last = before;
  int rounds = 0;
  bool settled = false;
  while (!settled && rounds < 21) {
    ++rounds;
    ConstFactorFirst(Root.get());
    FoldConstFactors(Root.get());
    MergeNegIntoConst(Root.get());
    DropUnitFactors(Root.get());
    NormalizeConstSign(Root.get());
    FoldZeroProducts(Root.get());
    DropZeroTerms(Root.get());
    std::string now;
    BuildDisplayText(now, error);
    settled = now == last;
    last = std::move(now);
  }
  if (!settled) {
    Root = std::move(backup);  // undone from the copy, not from a text
    DebugLog("TTBaum.Simplify() failed: f(x) = %s, n = %d", before, rounds);
  }
  SignsAsTheTextReadsThem(Root.get(), false);
  TreeChanged();
  UpdateText();
  storedValid_ = false;
}
