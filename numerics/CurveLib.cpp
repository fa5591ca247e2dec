/*
 * Cuts segments and half-planes to rectangles, measures polygons, and turns lists of curve samples
 * into Bezier outlines or fitted lines and circles. ClipLineToRect and ApproachRectBorder round
 * their points and take code 0 of RectOutcode as "inside", so a point on the border counts as
 * outside. The list methods read items_ without changing it. The outline and the circle fit both
 * rest on Circumcenter and have to cope with triples of samples that give no finite centre.
 */
#include "numerics/CurveLib.h"

#include <cmath>

#include "base/GlobVars.h"

int RectOutcode(const plat::Rect& rect, int x, int y, bool keepCorners) {
  int code = 0;
  if (x >= rect.right)
    code = ocRight;
  else if (x <= rect.left)
    code = ocLeft;
  if (y <= rect.top)
    code |= ocTop;
  else if (y >= rect.bottom)
    code |= ocBottom;
  if (keepCorners || (code & (ocRight | ocLeft)) == 0 || (code & (ocTop | ocBottom)) == 0) return code;
  // A corner: the side that the point lies farther beyond.
  const long long h = (code & ocRight) ? static_cast<long long>(x) - rect.right : static_cast<long long>(rect.left) - x;
  const long long v = (code & ocTop) ? static_cast<long long>(rect.top) - y : static_cast<long long>(y) - rect.bottom;
  // For a rectangle spanning 0..100 on both axes and the point (130, -10), h = 30 and v = 10 leave
  // ocRight. The excesses are 64-bit because the difference of two ints may not fit an int.
  return h > v ? (code & (ocRight | ocLeft)) : (code & (ocTop | ocBottom));
}

void ClipLineToRect(const plat::Rect& rect, TFloatPoint p1, TFloatPoint p2, TFloatPoint& entry, TFloatPoint& exit,
                    bool& hasEntry, bool& hasExit) {
  hasEntry = hasExit = false;
  const TFloatPoint corners[4] = {{static_cast<double>(rect.right), static_cast<double>(rect.top)},
                                  {static_cast<double>(rect.left), static_cast<double>(rect.top)},
                                  {static_cast<double>(rect.left), static_cast<double>(rect.bottom)},
                                  {static_cast<double>(rect.right), static_cast<double>(rect.bottom)}};
  const TFloatPoint d = p2 - p1;
  double s[4];
  // The sign tells on which side of the line p1p2 a corner lies, and the magnitude is its distance
  // from that line times the length of d. With p1 = p2 all four are 0 and no side is crossed.
  for (int i = 0; i < 4; ++i) s[i] = Cross(corners[i] - p1, d);
  for (int i = 0; i < 4 && !hasExit; ++i) {
    const int j = (i + 1) % 4;
    // A corner exactly on the line is put with the negative ones, so a line that passes through a
    // corner into the interior yields that point from one of the two adjoining sides, not from
    // both.
    if ((s[i] > 0) == (s[j] > 0)) continue;
    const double sum = std::fabs(s[i]) + std::fabs(s[j]);
    if (!(sum > 0)) continue;
    const TFloatPoint x = corners[i] + (std::fabs(s[i]) / sum) * (corners[j] - corners[i]);
    if (!(Dot(x - p1, x - p2) < 0)) continue;
    if (!hasEntry) {
      entry = x;
      hasEntry = true;
    } else {
      exit = x;
      hasExit = true;
    }
  }
  if (hasEntry && hasExit) {
    // The sides are walked in corner order, not along the segment; a positive product means that
    // the first crossing found lies beyond the second as seen from p1.
    if (Dot(entry - exit, entry - p1) > 0) std::swap(entry, exit);
  } else if (hasEntry && RectOutcode(rect, RoundClamped(p1.x), RoundClamped(p1.y), true) == 0) {
    exit = entry;
    hasEntry = false;
    hasExit = true;
  }
}

void ApproachRectBorder(const plat::Rect& rect, TFloatPoint& p, TFloatPoint q) {
  auto inside = [&](TFloatPoint a) { return RectOutcode(rect, RoundClamped(a.x), RoundClamped(a.y), true) == 0; };
  if (!inside(p) || inside(q)) return;
  TFloatPoint in{static_cast<double>(RoundClamped(p.x)), static_cast<double>(RoundClamped(p.y))};
  TFloatPoint out{static_cast<double>(RoundClamped(q.x)), static_cast<double>(RoundClamped(q.y))};
  // Each step halves the distance; 64 steps reach any pair of 32-bit points.
  for (int step = 0; step < 64 && std::fabs(in.x - out.x) + std::fabs(in.y - out.y) > 7; ++step) {
    const TFloatPoint mid{static_cast<double>(RoundClamped((in.x + out.x) / 2)),
                          static_cast<double>(RoundClamped((in.y + out.y) / 2))};
    if (inside(mid))
      in = mid;
    else
      out = mid;
  }
  p = out;
}

void HalfPlaneInRect(TFloatPointList& poly, const std::array<TFloatPoint, 4>& corners, TFloatPoint a, TFloatPoint b) {
  poly.clear();
  const TFloatPoint mid = 0.5 * (a + b);
  const TFloatPoint n{-(b.y - a.y), b.x - a.x};
  bool kept[4];
  int k = 0;
  for (int i = 0; i < 4; ++i) {
    kept[i] = Dot(corners[i] - mid, n) > 0;
    k += kept[i];
  }
  if (k == 0) return;
  if (k == 4) {
    poly.assign(corners.begin(), corners.end());
    return;
  }
  auto crossing = [&](int i) {
    TFloatPoint s;
    bool found = false;
    IntersectLinesByPoints(corners[i], corners[(i + 1) % 4], a, b, s, found);
    return s;
  };
  // With one to three corners kept, the kept ones form a single run around the rectangle. leave is
  // the last corner of that run and enter the dropped corner just before it, so both searches end.
  // If corners 0 and 1 are kept, leave = 1 and enter = 3, and poly becomes the crossings on sides
  // 1-2 and 3-0 followed by corners 0 and 1.
  int leave = 0;
  while (!(kept[leave] && !kept[(leave + 1) % 4])) ++leave;
  int enter = (leave + 1) % 4;
  while (!(!kept[enter] && kept[(enter + 1) % 4])) enter = (enter + 1) % 4;
  poly.push_back(crossing(leave));
  poly.push_back(crossing(enter));
  for (int i = (enter + 1) % 4;; i = (i + 1) % 4) {
    poly.push_back(corners[i]);
    if (i == leave) break;
  }
}

bool PolygonCentroid(int count, const TFloatPoint* points, double& cx, double& cy, double& area) {
  double t = 0, sx = 0, sy = 0;
  for (int i = 1; i + 1 < count; ++i) {
    // The polygon is split into a fan of triangles at points[0], weighted by twice their signed
    // areas, so that the surplus at concave corners cancels. The unit square (0,0), (1,0), (1,1),
    // (0,1) gives t = 1 + 1 = 2 and sx = 2 + 1 = 3, hence area 1 and cx = 3 / (3 * 2) = 0.5.
    const double ti = Cross(points[i] - points[0], points[i + 1] - points[0]);
    t += ti;
    sx += ti * (points[0].x + points[i].x + points[i + 1].x);
    sy += ti * (points[0].y + points[i].y + points[i + 1].y);
  }
  area = t / 2;
  if (std::fabs(t) > Epsilon) {
    cx = sx / (3 * t);
    cy = sy / (3 * t);
    return true;
  }
  // No area: the mean of the vertices stands in for the centroid.
  cx = cy = 0;
  for (int i = 0; i < count; ++i) {
    cx += points[i].x;
    cy += points[i].y;
  }
  if (count > 0) {
    cx /= count;
    cy /= count;
  }
  return false;
}

bool TurnsSharply(const TVector3& s1, const TVector3& s2, const TVector3& s3) {
  if (s1.State != s2.State || s2.State != s3.State) return true;
  if (s1.State != 1) return false;
  const TFloatPoint d1{s2.X - s1.X, s2.Y - s1.Y}, d2{s3.X - s2.X, s3.Y - s2.Y};
  const double l1 = Norm(d1), l2 = Norm(d2);
  if (!(l1 > Epsilon) || !(l2 > Epsilon)) return false;
  const TFloatPoint u1 = (1 / l1) * d1, u2 = (1 / l2) * d2;
  // For unit vectors the quotient of these norms is the tangent of half the turning angle, which
  // is 1 for a right angle. Multiplying out avoids a division by zero on a full reversal, where u2
  // + u1 vanishes.
  return Norm(u2 - u1) > CurveTurnTolerance * Norm(u2 + u1);
}

// ---- Sample lists ------------------------------------------------------------------------

bool TVector3List::GetBezierPoints(std::vector<plat::Point>& points) const {
  points.clear();
  const int n = Count();
  if (n < 2) return false;
  auto at = [&](int i) { return TFloatPoint{items_[static_cast<std::size_t>(i)].X, items_[static_cast<std::size_t>(i)].Y}; };
  // The control points before (cm) and after (cp) each inner item.
  std::vector<TFloatPoint> cm(static_cast<std::size_t>(n)), cp(static_cast<std::size_t>(n));
  for (int i = 1; i + 1 < n; ++i) {
    const TFloatPoint p = at(i - 1), q = at(i), r = at(i + 1);
    const double a = (q.x - r.x) * (q.y - p.y) - (q.x - p.x) * (q.y - r.y);
    TFloatPoint z;
    bool arc = false;
    if (std::fabs(a) > Epsilon && Circumcenter(p, q, r, z)) {
      const double rad = Norm(q - z);
      if (rad > 0 && std::isfinite(rad)) {
        const TFloatPoint t = (1 / rad) * TFloatPoint{-(q.y - z.y), q.x - z.x};
        const double a1 = -SignedAngleDiff(q - z, p - z), a2 = -SignedAngleDiff(r - z, q - z);
        // A cubic follows an arc of angle a closely when its control points lie 4/3 * tan(a/4) *
        // rad along the end tangents, about 0.552 * rad for a quarter turn. The angles are signed,
        // so a clockwise run of samples turns the offsets round.
        const double h1 = std::tan(a1 / 4) * rad * 4 / 3, h2 = std::tan(a2 / 4) * rad * 4 / 3;
        cm[static_cast<std::size_t>(i)] = q - h1 * t;
        cp[static_cast<std::size_t>(i)] = q + h2 * t;
        arc = true;
      }
    }
    if (!arc) {
      // Without a usable circle, as with samples in a straight line, the control points go on the
      // chords, 30 percent of the way to each neighbour.
      cm[static_cast<std::size_t>(i)] = 0.3 * p + 0.7 * q;
      cp[static_cast<std::size_t>(i)] = 0.7 * q + 0.3 * r;
    }
  }
  // The end segments mirror their inner neighbour's control point.
  TFloatPoint first = at(0), last = at(n - 1);
  if (n > 2) {
    if (!ReflectInMidPerpendicular(at(0), at(1), cm[1], first)) first = at(0);
    if (!ReflectInMidPerpendicular(at(n - 2), at(n - 1), cp[static_cast<std::size_t>(n - 2)], last)) last = at(n - 1);
  }
  auto put = [&](TFloatPoint v) { points.push_back({RoundClamped(v.x), RoundClamped(v.y)}); };
  points.reserve(static_cast<std::size_t>(3 * n - 2));
  put(at(0));
  put(first);
  for (int i = 1; i + 1 < n; ++i) {
    put(cm[static_cast<std::size_t>(i)]);
    put(at(i));
    put(cp[static_cast<std::size_t>(i)]);
  }
  put(last);
  put(at(n - 1));
  return true;
}

bool TVector3List::FitLine(double& quality, TVector3& direction, TVector3& point) const {
  // Only the samples inside or near the view take part; the count is of those.
  double sx = 0, sy = 0;
  int n = 0;
  const TVector3* firstUsed = nullptr;
  const TVector3* lastUsed = nullptr;
  for (const TVector3& v : items_) {
    if (v.State < 0 || !std::isfinite(v.X) || !std::isfinite(v.Y)) continue;
    sx += v.X;
    sy += v.Y;
    ++n;
    if (!firstUsed) firstUsed = &v;
    lastUsed = &v;
  }
  if (n < 7) return false;
  const double mx = sx / n, my = sy / n;
  double cxx = 0, cyy = 0, cxy = 0;
  for (const TVector3& v : items_) {
    if (v.State < 0 || !std::isfinite(v.X) || !std::isfinite(v.Y)) continue;
    cxx += (v.X - mx) * (v.X - mx);
    cyy += (v.Y - my) * (v.Y - my);
    cxy += (v.X - mx) * (v.Y - my);
  }
  // The spreads n*Sxx - Sx^2 etc., from centred sums (the same values, without the
  // cancellation of the raw sums).
  const double u = n * cxx, w = n * cyy, g = n * cxy;
  if (u * Epsilon > w || w * Epsilon > u)
    quality = 1;
  else if (u <= Epsilon || w <= Epsilon)
    quality = 0;
  else
    quality = std::fabs(g) / std::sqrt(u * w);
  // The principal axis of the samples (total least squares).
  const double scale = std::max(1.0, mx * mx + my * my);
  if (!(cxx + cyy > 1e-24 * scale * n)) return false;
  // The direction of greatest spread. Samples on y = x have cxx = cyy = cxy, so atan2 gives 90
  // degrees and the angle is 45.
  const double angle = 0.5 * std::atan2(2 * cxy, cxx - cyy);
  TFloatPoint d{std::cos(angle), std::sin(angle)};
  if (!std::isfinite(d.x) || !std::isfinite(d.y)) return false;
  // Oriented from the first sample used towards the last one.
  if (Dot(d, TFloatPoint{lastUsed->X - firstUsed->X, lastUsed->Y - firstUsed->Y}) < 0) d = -1.0 * d;
  direction.SetValues(0, d.x, d.y, 0);
  // The foot of the origin on the line through the centroid.
  const TFloatPoint c{mx, my};
  const TFloatPoint f = c - Dot(c, d) * d;
  point.SetValues(0, f.x, f.y, 0);
  return true;
}

bool TVector3List::FitCircle(double& quality, TVector3& centre, double& radius) const {
  const int count = Count();
  if (count < 8) return false;
  const int k = count / 3;
  auto valid = [&](int i) {
    const TVector3& v = items_[static_cast<std::size_t>(i)];
    return v.IsValid() && std::isfinite(v.X) && std::isfinite(v.Y);
  };
  auto nextDefined = [&](int from, int limit) {
    int j = from + 1;
    while (j < limit && !valid(j)) ++j;
    return j;
  };
  // Three cursors start about a third of the list apart, because close samples would fix a circle
  // poorly: 12 valid samples give the triples (0, 4, 8), (1, 5, 9), (2, 6, 10) and (3, 7, 11). The
  // limits passed to nextDefined keep i0 < i1 < i2.
  int i0 = -1, i1 = k - 1, i2 = 2 * k - 1;
  double mx = 0, my = 0;
  int centres = 0;
  for (;;) {
    i2 = nextDefined(i2, count);
    if (i2 >= count) break;
    i1 = nextDefined(i1, i2);
    if (i1 >= i2) break;
    i0 = nextDefined(i0, i1);
    if (i0 >= i1) break;
    auto pt = [&](int i) { return TFloatPoint{items_[static_cast<std::size_t>(i)].X, items_[static_cast<std::size_t>(i)].Y}; };
    TFloatPoint m;
    if (Circumcenter(pt(i0), pt(i1), pt(i2), m) && std::isfinite(m.x) && std::isfinite(m.y)) {
      mx += m.x;
      my += m.y;
      ++centres;
    }
  }
  if (centres <= 3) return false;
  mx /= centres;
  my /= centres;
  double sd = 0, sd2 = 0;
  int m = 0;
  for (int i = 0; i < count; ++i) {
    if (!valid(i)) continue;
    const double d = std::hypot(items_[static_cast<std::size_t>(i)].X - mx, items_[static_cast<std::size_t>(i)].Y - my);
    sd += d;
    sd2 += d * d;
    ++m;
  }
  if (m <= 1) return false;
  centre.X = mx;
  centre.Y = my;
  radius = sd / m;
  // The sample standard deviation of the distances from the centre; fabs covers a difference that
  // rounding has made slightly negative. It is in coordinate units, so a scatter of 1 or more
  // gives quality 0.
  const double sigma = std::sqrt(std::fabs(sd2 - sd * sd / m) / (m - 1));
  quality = std::max(0.0, 1 - sigma);
  return true;
}
