// Term evaluation against the construction's objects, the definite integral and the
// sample-count estimate of function graphs.
#include <algorithm>
#include <cmath>
#include <numbers>

#include "base/GlobVars.h"
#include "model/KindInterfaces.h"
#include "model/RezObj.h"
#include "model/RezObjListe.h"
#include "model/terms/BoolBaum.h"
#include "numerics/MathLib.h"
#include "numerics/Random.h"
#include "model/terms/TBaum.h"
#include "model/terms/TermCommon.h"

using namespace term_detail;

namespace {

constexpr double kIntLimit = 2147483647.0;
constexpr double kRadToDeg = 180.0 / std::numbers::pi;

}  // namespace

void TTBaum::SetEvalError(TermMsg msg) { ErrorText = TermMessage(msg); }

bool TTBaum::Evaluate(double x, double& value) {
  value = 0;
  if (Status == stSyntaxError) return false;  // a text that did not parse is never evaluated
  if (!Root) {
    if (Text.empty()) return false;
    // Texts read from files are parsed on first use; that parse adds no objects, since
    // evaluation runs inside a recomputation.
    NoCreateScope noCreate;
    const std::string text = Text;
    if (!ParseTerm(text)) return false;
  }
  Status = stValid;
  ErrorText.clear();
  value = EvalNode(Root.get(), x);
  if (!ErrorText.empty()) {
    Status = stEvalError;
    value = 0;
  }
  return Status == stValid;
}

double TTBaum::EvalNode(const TKnoten* n, double x) {
  if (!n) {
    SetEvalError(TermMsg::UnknownOperator);
    return 0;
  }
  const bool degrees = AngleMode != 1;
  auto arg = [&]() { return EvalNode(n->Right.get(), x); };
  auto trigArg = [&]() { return degrees ? arg() * PiDiv180 : arg(); };
  auto angleOut = [&](double rad) { return degrees ? rad * kRadToDeg : rad; };
  auto fail = [&](TermMsg m) {
    SetEvalError(m);
    return 0.0;
  };
  auto object = [&](std::int32_t id) -> TRezObj* {
    TRezObj* obj = ObjList && id != 0 ? ObjList->FindActiveById(id) : nullptr;
    return obj && obj->IsValid() ? obj : nullptr;
  };
  double r = 0;
  switch (n->Op) {
    case opNumber: return n->Value;
    case opX: return x;
    case opAdd: r = EvalNode(n->Left.get(), x) + arg(); break;
    case opSub: r = EvalNode(n->Left.get(), x) - arg(); break;
    case opMul: r = EvalNode(n->Left.get(), x) * arg(); break;
    case opDiv: {
      double d = arg();
      double u = EvalNode(n->Left.get(), x);
      if (std::fabs(d) < Epsilon) return fail(TermMsg::DivisionByZero);
      r = u / d;
      break;
    }
    case opPow: {
      double b = EvalNode(n->Left.get(), x);
      double e = arg();
      if (b == 0 && e < 0) return fail(TermMsg::LogArgument);
      r = std::pow(b, e);
      // A power that has no finite value, overflow included, fails with the power's message.
      if (!std::isfinite(r)) return fail(TermMsg::LogArgument);
      break;
    }
    case opBracket: return arg();
    case opSin: r = std::sin(trigArg()); break;
    case opCos: r = std::cos(trigArg()); break;
    case opTan: {
      double a = trigArg();
      double c = std::cos(a);
      if (std::fabs(c) < Epsilon) return fail(TermMsg::BadArgument);
      r = std::sin(a) / c;
      break;
    }
    case opSqrt: {
      double a = arg();
      if (!(a >= 0)) return fail(TermMsg::NegativeRadicand);
      r = std::sqrt(a);
      break;
    }
    case opLn: {
      double a = arg();
      if (!(a > 0)) return fail(TermMsg::LnArgument);
      r = std::log(a);
      break;
    }
    case opExp: r = std::exp(arg()); break;
    case opLog: {
      double a = arg();
      if (!(a > 0)) return fail(TermMsg::LogArgument);
      r = std::log(a) / std::numbers::ln10;
      break;
    }
    case opArcTan: r = angleOut(std::atan(arg())); break;
    case opNeg: return -arg();
    case opAbs: return std::fabs(arg());
    case opSqr: {
      double a = arg();
      r = a * a;
      break;
    }
    case opInt: return std::trunc(arg());
    case opFrac: {
      double a = arg();
      r = a - std::trunc(a);
      break;
    }
    case opNormal: {
      double a = arg();
      r = std::exp(-a * a) / std::sqrt(2 * std::numbers::pi);
      break;
    }
    case opDist:
    case opAngle: {
      const TKnoten* a = n->Right.get();
      TRezObj* m = a ? object(a->N[0]) : nullptr;
      const bool dist = n->Op == opDist;
      if (!m || !m->IsClass(dist ? kDistLine : kAngleWidth))
        return fail(dist ? TermMsg::DistanceNotFound : TermMsg::AngleWidthNotFound);
      r = dist ? m->GetValue(0) : angleOut(m->GetValue(0));
      break;
    }
    case opArcSin:
    case opArcCos: {
      double a = arg();
      if (!(std::fabs(a) <= 1)) return fail(TermMsg::BadArgument);
      r = angleOut(n->Op == opArcSin ? std::asin(a) : std::acos(a));
      break;
    }
    case opXCoord:
    case opYCoord:
    case opLen:
    case opRadius:
    case opArea:
    case opVal: {
      TRezObj* obj = n->Right ? object(n->Right->N[0]) : nullptr;
      bool fits = obj != nullptr;
      if (obj && n->Op == opRadius) fits = obj->InheritsFrom(kCircle);
      if (obj && n->Op == opArea)
        fits = obj->InheritsFrom(kArea) || obj->InheritsFrom(kPolygon) || obj->InheritsFrom(kCircle) ||
               obj->InheritsFrom(kConic);
      if (obj && n->Op == opVal) fits = obj->InheritsFrom(kNumber) || obj->InheritsFrom(kShortLine);
      if (!fits) return fail(TermMsg::NoMatchingObject);
      static const int kinds[] = {1, 2, 3, 4, 5, 0};
      r = obj->GetValue(kinds[n->Op - opXCoord]);
      break;
    }
    case opRatio:
      if (!EvalRatio(n, r)) return fail(TermMsg::NoMatchingObject);
      break;
    case opFloor:
    case opCeil: {
      double a = arg();
      if (!(std::fabs(a) < kIntLimit)) return fail(TermMsg::BadArgument);
      return n->Op == opFloor ? std::floor(a) : std::ceil(a);
    }
    case opSgn: {
      double a = arg();
      return a > Epsilon ? 1 : a < -Epsilon ? -1 : 0;
    }
    case opGrad: r = arg() * kRadToDeg; break;
    case opBogen: r = arg() * PiDiv180; break;
    case opRnd: {
      double a = arg();
      // Halves away from zero, computed in double: RoundClamped would cap the result at
      // RoundLimit, far inside this range. NaN and infinities fail the test.
      if (!(std::fabs(a) < kIntLimit)) return fail(TermMsg::BadArgument);
      return std::round(a);
    }
    case opIf: {
      const TKnoten* pair = n->Right.get();
      if (!n->Cond || !pair || !pair->TermA || !pair->TermB) return fail(TermMsg::UnknownOperator);
      bool truth = n->Cond->Evaluate(x);
      if (!n->Cond->Valid) {
        // A condition that cannot be decided decides nothing.
        ErrorText = n->Cond->ErrorText.empty() ? TermMessage(TermMsg::NoMatchingObject) : n->Cond->ErrorText;
        return 0;
      }
      TTBaum& branch = truth ? *pair->TermA : *pair->TermB;
      double v = 0;
      if (branch.Evaluate(x, v)) return v;
      ErrorText = branch.ErrorText.empty() ? TermMessage(TermMsg::SyntaxError) : branch.ErrorText;
      return 0;
    }
    case opRandom: {
      std::int32_t k = RoundClamped(arg());
      return k < 2 ? RandomUniform() : RandomInt(k);
    }
    case opUserFunc: {
      const TKnoten* h = n->Right.get();
      TRezObj* obj = h && ObjList ? ObjList->FindActiveById(h->N[0]) : nullptr;
      const TFunctionGraph* graph = obj ? obj->AsFunctionGraph() : nullptr;
      double a = h ? EvalNode(h->Right.get(), x) : 0;
      double y = 0;
      if (!graph || (n->N[0] != 0 && n->N[0] != 1) || !graph->EvaluateFunction(n->N[0], a, y) || !std::isfinite(y))
        return fail(TermMsg::UserFunctionFailed);
      return y;
    }
    default: return fail(TermMsg::UnknownOperator);
  }
  // Overflow and invalid operations raise no signal here: a result that is not a finite
  // number is the range error.
  if (!std::isfinite(r)) return fail(TermMsg::RangeError);
  return r;
}

bool TTBaum::EvalRatio(const TKnoten* node, double& t) const {
  t = 0;
  const TKnoten* h = node->Right.get();
  if (!h || !ObjList) return false;
  TRezObj* pts[3];
  for (int i = 0; i < 3; ++i) {
    pts[i] = ObjList->FindActiveById(h->N[static_cast<std::size_t>(i)]);
    if (!pts[i] || !pts[i]->InheritsFrom(kPoint) || !pts[i]->IsValid()) return false;
  }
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

bool TTBaum::Integrate(double& result, double a, double b) {
  result = 0;
  if (!Root || Status < stEvalError || !std::isfinite(a) || !std::isfinite(b)) return false;
  // A bound on the work: an integrand that never settles (noise, random) would otherwise
  // split every interval down to the depth limit.
  long evaluations = 0;
  constexpr long kMaxEvaluations = 1000000;
  auto f = [&](double x, double& y) {
    ++evaluations;
    return Evaluate(x, y);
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
    double prev = 0;
    bool havePrev = helper.Evaluate(xMin, prev);
    for (int i = 1; i <= steps; ++i) {
      double u = 0;
      bool ok = helper.Evaluate(xMin + i * dx, u);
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
