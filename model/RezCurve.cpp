/*
 * Gives curves that are stored as samples their picking, dragging, circle intersection and saved
 * state. Neighbouring samples are treated as joined by straight segments, and an invalid sample is
 * a gap. PushState and PopState share one stack, so each must mirror the other in reverse order.
 */
#include "model/RezCurve.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "base/StreamHelpers.h"
#include "model/RezObjListe.h"
#include "numerics/MathLib.h"
#include "platform/ByteStream.h"

REZ_ABSTRACT_CLASS_IMPL(TGCurve, TGLine, .PickRank = 7)
REZ_REGISTER_CLASS(TGCurve)

static_assert(std::is_trivially_copyable_v<TVector3>, "samples are saved as raw bytes");

bool TGCurve::AcceptsInput(TInputType code) const {
  using enum TInputType;
  return code == Nameable || code == Mappable || code == Carrier || code == TextBoxAnchor ||
         code == AnyButAreaOrPicture || code == Any;
}

double TGCurve::DistanceTo(double x, double y) {
  LastDistance = 1e300;
  // Only the nearest sample and the segments on either side of it are measured. The result stays
  // 1e300, meaning no hit, when that sample is invalid or outside the window.
  const int i = Samples.IndexOfNearest(x, y);
  if (i < 0 || !Owner) return LastDistance;
  auto inWindow = [this](const TVector3& s) { return s.IsValid() && Owner->IsInWorldWindow(s.X, s.Y); };
  const TVector3& s = Samples[i];
  if (!inWindow(s)) return LastDistance;
  const TFloatPoint p{x, y}, q{s.X, s.Y};
  double d = Norm(p - q);
  for (int j : {i - 1, i + 1}) {
    if (j < 0 || j >= Samples.Count() || !inWindow(Samples[j])) continue;
    // For samples (0, 0) and (10, 0) and the point (4, 3), the nearest sample is 5 away but the
    // segment only 3.
    d = std::min(d, DistPointSegment(q, {Samples[j].X, Samples[j].Y}, p));
  }
  LastDistance = d;
  return LastDistance;
}

namespace {
// One pixel of a screen run: x, y (4 bytes each).
static_assert(sizeof(plat::Point::x) == 4 && sizeof(plat::Point::y) == 4);
constexpr auto PixelFields = [](auto& p) { return std::tie(p.x, p.y); };
}  // namespace

void TGCurve::PushState() {
  TGLine::PushState();
  // Every run as its pixels and their count, then the number of runs.
  for (const auto& run : ScreenRuns) StateStack.PushSequence(run, PixelFields);
  // Each count goes on top of its data, because popping needs it first.
  StateStack.PushValue(static_cast<std::int32_t>(ScreenRuns.size()));
  // The samples go too, so that picking after a pop meets the curve that is drawn.
  const std::vector<TVector3>& items = Samples.Items();
  StateStack.Push(items.data(), items.size() * sizeof(TVector3));
  StateStack.PushValue(static_cast<std::int32_t>(items.size()));
}

void TGCurve::PopState() {
  std::int32_t count = 0;
  if (StateStack.PopValue(count) && count >= 0) {
    std::vector<TVector3> items(static_cast<std::size_t>(count));
    // The present samples are replaced only if the whole block came off the stack.
    if (StateStack.Pop(items.data(), items.size() * sizeof(TVector3))) {
      Samples.Clear();
      for (const TVector3& v : items) Samples.Add(v);
    }
  }
  std::int32_t runs = 0;
  StateStack.PopValue(runs);
  ScreenRuns.assign(static_cast<std::size_t>(std::max(runs, 0)), {});
  // Backwards, since the last run pushed lies on top.
  for (std::size_t r = ScreenRuns.size(); r-- > 0;)
    StateStack.PopSequence(ScreenRuns[r], PixelFields);
  TGLine::PopState();
}

void TGCurve::GetEquation(TVector3& v) const { v = TVector3(TVector3::StateUndefined, 0, 0, 0); }

bool TGCurve::PlaceDragged(TFloatPoint target, double& x, double& y, double& t) const {
  double u = t;
  // A failed search may have changed u, so the old parameter is restored. The outputs are written
  // only after a point was found.
  if (!ParamAtPoint(target.x, target.y, u)) u = t;
  double px = 0, py = 0;
  if (!PointAtParam(u, px, py)) return false;
  t = u;
  x = px;
  y = py;
  return true;
}

// Returns 0 or 1: of all meetings only the one closest to near is kept, in meets[0].
int TGCurve::MeetCircle(TFloatPoint centre, double radius, TFloatPoint near, TFloatPoint meets[2]) const {
  int count = 0;
  double best = 0;
  for (int i = 0; i + 1 < Samples.Count(); ++i) {
    const TVector3& a = Samples[i];
    const TVector3& b = Samples[i + 1];
    if (!a.IsValid() || !b.IsValid()) continue;
    const TFloatPoint pa{a.X, a.Y}, pb{b.X, b.Y};
    TFloatPoint s[2];
    bool f1 = false, f2 = false;
    IntersectLineCircle(pa, pb, centre, radius, s[0], s[1], f1, f2);
    if (!f1) continue;
    for (const TFloatPoint& q : s) {
      // The product is positive outside the segment: between 0 and 10, a meeting at 12 gives 24
      // and one at 4 gives -24. Meetings exactly at a sample give 0 and count.
      if (Dot(q - pa, q - pb) > 0) continue;  // not between the two samples
      const double d = Dot(q - near, q - near);
      if (count == 0 || d < best) {
        count = 1;
        meets[0] = q;
        best = d;
      }
    }
  }
  return count;
}

TOLPoint TOLPoint::CreateFromStream(plat::ByteReader& stream) {
  TOLPoint p;
  p.X = ReadFiniteDouble(stream);
  p.Y = ReadFiniteDouble(stream);
  return p;
}
