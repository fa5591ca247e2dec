/*
 * Computes the line through a pole on which two given lines, g1 and g2, cut off a piece of
 * prescribed length. Recompute reads the pole and the lines from parents 0 to 2, evaluates the
 * length term, gets the candidate cuts from Solutions and takes the one nearest to the cut points
 * held so far. X1, Y1, X2 and Y2 are thus both result and memory, which lets the line follow one
 * solution while its parents move. UpdateScreen turns them into the pixels that DrawCut strokes
 * over the long line. A loaded object needs AfterLoad to parse its length text before it can be
 * computed.
 */
#include "objects/RezVerging.h"

#include <algorithm>
#include <cmath>

#include "base/GlobVars.h"
#include "base/Utility.h"
#include "model/DrawContext.h"
#include "model/DrawUtils.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "model/terms/TBaum.h"
#include "numerics/ConicLib.h"
#include "numerics/MathLib.h"

REZ_CLASS_IMPL(TGVergingLine, TGLongLine)
REZ_REGISTER_CLASS(TGVergingLine)

namespace {

double Dist(TFloatPoint a, TFloatPoint b) { return Norm(a - b); }
bool Finite(TFloatPoint p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// The meets of the line ab with the circle of radius r about p, each paired with p (the
// pole on the other line): pole first when it lies on g1.
void PoleOnLine(TFloatPoint p, TFloatPoint a, TFloatPoint b, double r, bool poleFirst,
                std::vector<TGVergingLine::TCut>& out) {
  TFloatPoint m1, m2;
  bool f1 = false, f2 = false;
  // A line through the pole already meets the pole's own line at p, so only a point at distance r
  // on the other line is sought. With p = (0, 0), r = 5 and the other line y = 3, the meets are
  // (-4, 3) and (4, 3).
  IntersectLineCircle(a, b, p, r, m1, m2, f1, f2);
  for (const auto& [found, m] : {std::pair{f1, m1}, std::pair{f2, m2}})
    if (found) out.push_back(poleFirst ? TGVergingLine::TCut{p, m} : TGVergingLine::TCut{m, p});
}

}  // namespace

// The term exists from construction on; AfterLoad, TermText and NamesChanged use it without a null
// check.
TGVergingLine::TGVergingLine(TRezObjListe* owner) : TGLongLine(owner), LengthTerm(std::make_unique<TTBaum>(owner, 0)) {}

TGVergingLine::~TGVergingLine() = default;

TOwned<TGVergingLine> TGVergingLine::Create(TRezObjListe* owner, TRezObj* pole, TRezObj* g1, TRezObj* g2,
                                            std::string_view lengthText, bool draw) {
  TOwned<TGVergingLine> line = NewRezObj<TGVergingLine>(owner, false);
  line->InitStraight(nullptr, nullptr, false);
  // The order is fixed: Recompute and IsSameAs find these parents by index, so the term's objects
  // may only be added after them.
  for (TRezObj* p : {pole, g1, g2})
    if (p) line->AddParent(p);
  line->LengthText = std::string(lengthText);
  line->LengthTerm->ParseTerm(lengthText);
  line->LengthTerm->AddParentsTo(line.get());
  line->UpdateAllParentsFree();
  line->Recompute();
  if (draw) {
    line->SetVisible(true);
    line->DrawInOwner();
  }
  return line;
}

// ---- The solutions ------------------------------------------------------------------------------

std::vector<TGVergingLine::TCut> TGVergingLine::Solutions(TFloatPoint p, TFloatPoint a1, TFloatPoint b1,
                                                          TFloatPoint a2, TFloatPoint b2, double d) {
  std::vector<TCut> out;
  // The sign of the length is dropped: -3 gives the same cuts as 3.
  d = std::fabs(d);
  if (!std::isfinite(d) || !Finite(p) || !Finite(a1) || !Finite(b1) || !Finite(a2) || !Finite(b2)) return out;
  // A line without direction defines nothing (its distance and the quartic degenerate).
  if (Dist(a1, b1) <= RezEpsilon || Dist(a2, b2) <= RezEpsilon) return out;
  const double dist1 = DistPointLine(a1, b1, p), dist2 = DistPointLine(a2, b2, p);
  // g1 is tested first, so a pole on both lines counts as lying on g1.
  if (dist1 < RezEpsilon) {
    PoleOnLine(p, a2, b2, d, true, out);
    return out;
  }
  if (dist2 < RezEpsilon) {
    PoleOnLine(p, a1, b1, d, false, out);
    return out;
  }
  // F, the line farther from the pole, carries S = A + s*D; N the other carries T.
  const bool farIs1 = dist1 > dist2;
  const TFloatPoint a = farIs1 ? a1 : a2;
  const TFloatPoint aN = farIs1 ? a2 : a1;
  const TFloatPoint dN = farIs1 ? (b2 - a2) : (b1 - a1);
  // S always lies on g1 in a pair, T on g2: the pairs are written in that order.
  auto add = [&](TFloatPoint s, TFloatPoint t) {
    if (Finite(s) && Finite(t)) out.push_back(farIs1 ? TCut{s, t} : TCut{t, s});
  };
  const TFloatPoint pa = (p - a);
  if (AreParallel(a1, b1, a2, b2)) {
    const TFloatPoint dir = b1 - a1;
    // By similar triangles T = p + w (S - p) for every S, so the cut measures |1 - w| |S - p| and
    // S must lie at distance r from the pole. With the pole at the origin, lines y = 4 and y = 2
    // and d = 2.5: w = 0.5, r = 5, S = (3, 4) or (-3, 4), T = (1.5, 2) or (-1.5, 2). When w is 1
    // both lines coincide and no cut is defined.
    const double w = Cross(aN - p, dir) / Cross(a - p, dir);
    if (!std::isfinite(w) || std::fabs(1 - w) < Epsilon) return out;
    const double r = d / (1 - w);
    double s1 = 0, s2 = 0;
    const int n = SolveQuadratic(Dot(dir, dir), -2 * Dot(dir, pa), Dot(pa, pa) - r * r, s1, s2);
    for (int i = 0; i < n && i < 2; ++i) {
      const double s = i == 0 ? s1 : s2;
      const TFloatPoint S = a + s * dir;
      add(S, p + w * (S - p));
    }
    return out;
  }
  const TFloatPoint dir = farIs1 ? (b1 - a1) : (b2 - a2);
  const double cr = Cross(dir, dN);
  // For S = a + s dir, the point T = p + k (S - p) lies on N exactly when k = u / (s + o). The
  // ratio now varies with s, unlike in the parallel case.
  const double u = Cross(aN - p, dN) / cr, o = Cross(a - p, dN) / cr;
  const double U = o - u, W = Dot(pa, pa), Q = Dot(dir, pa), C = Dot(dir, dir), L = d * d;
  double roots[4] = {0, 0, 0, 0};
  // This is |S - p|² (s + U)² = L (s + o)², the squared length condition multiplied out. With pole
  // (1, 2), g1 the x axis, g2 the y axis and L = 18, it reads s⁴ - 2s³ - 13s² + 36s - 18 = 0; the
  // root s = 3 gives k = -0.5, S = (3, 0) and T = (0, 3).
  const int n = SolveQuartic(C, 2 * (C * U - Q), W - U * (4 * Q - C * U) - L, 2 * (U * (W - U * Q) - o * L),
                             W * U * U - L * o * o, roots[0], roots[1], roots[2], roots[3]);
  for (int i = 0; i < n && i < 4; ++i) {
    const double s = roots[i];
    // At s = -o the line through the pole runs parallel to N and k is not finite; add then drops
    // the pair.
    const double k = u / (s + o);
    const TFloatPoint S = a + s * dir;
    add(S, p + k * (S - p));
  }
  return out;
}

// ---- Computing ------------------------------------------------------------------------------------

void TGVergingLine::Recompute() {
  SetValid(false);
  if (Parents.Count() < 3 || !LengthTerm) return;
  TRezObj* pole = Parents.Get(0);
  auto* g1 = dynamic_cast<TGStraightLine*>(Parents.Get(1));
  auto* g2 = dynamic_cast<TGStraightLine*>(Parents.Get(2));
  if (!pole || !g1 || !g2 || !pole->InheritsFrom(TGPoint::StaticClass())) return;
  // This covers the objects of the length term too, which follow the first three parents.
  for (int i = 0; i < Parents.Count(); ++i)
    if (TRezObj* p = Parents.Get(i); !p || !p->IsValid()) return;
  double d = 0;
  if (!LengthTerm->Evaluate(1, d) || !LengthTerm->IsValid()) return;
  const std::vector<TCut> cuts =
      Solutions({pole->X, pole->Y}, {g1->X1, g1->Y1}, {g1->X2, g1->Y2}, {g2->X1, g2->Y1}, {g2->X2, g2->Y2}, d);
  if (cuts.empty()) return;
  // The solution nearest to the cut points before, in the orientation that fits them
  // best; on equal scores the later one.
  const TFloatPoint o1{X1, Y1}, o2{X2, Y2};
  double best = HUGE_VAL;
  TFloatPoint first{}, second{};
  bool found = false;
  for (std::size_t i = 0; i < cuts.size() && i < 4; ++i) {
    const TCut& c = cuts[i];
    // For former points (0, 0) and (3, 0), the cut S = (3, 1), T = (0, 1) scores about 6.32 kept
    // and 2 swapped, so T becomes the first point. The first point may therefore lie on g2.
    const double keep = Dist(c.S, o1) + Dist(c.T, o2), swap = Dist(c.S, o2) + Dist(c.T, o1);
    const double score = keep < swap ? keep : swap;
    if (!found || score <= best) {
      best = score;
      first = keep < swap ? c.S : c.T;
      second = keep < swap ? c.T : c.S;
      found = true;
    }
  }
  // A length of 0 gives a cut without direction: the line stays undefined, and the cut
  // points before stay the reference for the next computation.
  TVector3 equation;
  if (!LineFromPointDir(equation, first, second - first)) return;
  LineEquation = equation;
  X1 = first.x;
  Y1 = first.y;
  X2 = second.x;
  Y2 = second.y;
  // UpdateScreen skips the cut pixels of an invalid line, so validity has to be set before it.
  SetValid(true);
  UpdateScreen();
}

void TGVergingLine::UpdateScreen() {
  TGLongLine::UpdateScreen();
  if (!IsValid() || !Owner) return;
  CutPixel1 = Owner->WorldToScreen(X1, Y1);
  CutPixel2 = Owner->WorldToScreen(X2, Y2);
}

// ---- Drawing -------------------------------------------------------------------------------------

void TGVergingLine::DrawCut(const TDrawContext& dc, bool drawing) {
  if (!IsShown()) return;
  SetupPenBrush(dc, drawing);
  // The cut is drawn two units wider than the line, before scaling, so that it stands out: width 1
  // at scale 2 gives 6 pixels.
  dc.Canvas.pen.width = static_cast<int>(std::lround((LineWidth + 2) * dc.View.OutputScale()));
  DrawDashedLine(dc, PenStyle, CutPixel1.x, CutPixel1.y, CutPixel2.x, CutPixel2.y);
}

void TGVergingLine::Draw(const TDrawContext& dc) {
  TGLongLine::Draw(dc);
  DrawCut(dc, true);
}

void TGVergingLine::Erase(const TDrawContext& dc) {
  TGLongLine::Erase(dc);
  DrawCut(dc, false);
}

// ---- Files and terms ------------------------------------------------------------------------------

bool TGVergingLine::IsSameAs(const TRezObj& other) const {
  if (&other == this || !TRezObj::IsSameAs(other)) return false;
  // The cast relies on the base comparison having turned away objects of other classes.
  const auto& line = static_cast<const TGVergingLine&>(other);
  return line.Parents.Get(2) == Parents.Get(2) && LengthTerm && line.LengthTerm && LengthTerm->IsValid() &&
         LengthTerm->IsSameTerm(*line.LengthTerm);
}

void TGVergingLine::CreateFromXml(TRezObjListe* owner, const plat::XmlNode& element) {
  TGLongLine::CreateFromXml(owner, element);
  LineEquation = TVector3();
  RebuildEquation();
  LengthTerm = std::make_unique<TTBaum>(owner, 0);
  LengthText.clear();
  std::string scratch;
  // The text is only stored here, and stays empty without a term element; the new term has no
  // content until AfterLoad.
  if (plat::XmlNode term = element.FirstChildElement("term")) LengthText = std::string(term.TextContentView(scratch));
}

void TGVergingLine::AfterLoad(bool fromXml) {
  TGLongLine::AfterLoad(fromXml);
  LengthTerm->ParseTerm(LengthText);
  LengthTerm->AddParentsTo(this);
}

std::string TGVergingLine::TermText() const {
  // The parsed term goes first because NamesChanged updates it but not LengthText. A text that
  // could not be parsed is returned as it was read, so saving keeps it.
  std::string text, error;
  if (LengthTerm->Root && LengthTerm->BuildDisplayText(text, error)) return text;
  return LengthText;
}

plat::XmlNode TGVergingLine::WriteXml(plat::XmlDocument& document) {
  plat::XmlNode e = TGLongLine::WriteXml(document);
  if (!e) return e;
  e.AppendElement("term").AppendText(StripTags(TermText()));
  return e;
}

void TGVergingLine::NamesChanged() {
  EraseInOwner();
  if (LengthTerm->Root) LengthTerm->UpdateText();
  DrawInOwner();
}
