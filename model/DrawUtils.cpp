#include "model/DrawUtils.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <span>

#include "base/GlobVars.h"
#include "model/DrawContext.h"
#include "numerics/CurveLib.h"
#include "numerics/Vector3.h"

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr double kTwoPi = 2 * kPi;
// Pattern steps below one pixel would make dashes finer than the pixels: such lines are
// drawn solid, which is what they look like anyway (and it bounds the work).
constexpr double kMinDashStep = 1.0;
// Arc spans this close to a whole turn are the full ellipse.
constexpr double kFullTurnSlack = 1e-9;

plat::PenStyle ToPenStyle(int style) {
  return style >= 0 && style <= 6 ? static_cast<plat::PenStyle>(style) : plat::PenStyle::Solid;
}

bool HandDashLines(const plat::Canvas& canvas, int style) {
  return style != 0 && (ManualDashLines || canvas.pen.width > 1);
}

bool HandDashCurves(const plat::Canvas& canvas, int style) {
  return style != 0 && (ManualDashCurves || canvas.pen.width > 1);
}

bool BelowLimit(double v) { return std::fabs(v) < static_cast<double>(CoordLimit); }

plat::Point Rounded(double x, double y) { return {RoundClamped(x), RoundClamped(y)}; }

// The pixel ends of DrawClippedLine with the clip rectangle known.
plat::LineEnds ClippedEnds(const plat::Rect& box, double x1, double y1, double x2, double y2) {
  // Ends a pixel or more inside the rectangle: the segment crosses no side, and the
  // crossings need not be looked for (most dashes and segments lie so).
  auto wellInside = [&box](double x, double y) {
    return x > box.left + 1.0 && x < box.right - 1.0 && y > box.top + 1.0 && y < box.bottom - 1.0;
  };
  // Ends beyond one side of the rectangle: no point of the segment between them meets
  // it, and the ends are kept as they are.
  const bool wellInsideBoth = wellInside(x1, y1) && wellInside(x2, y2);
  const bool beyondOneSide = (x1 < box.left && x2 < box.left) || (x1 > box.right && x2 > box.right) ||
                             (y1 < box.top && y2 < box.top) || (y1 > box.bottom && y2 > box.bottom);
  if (wellInsideBoth || beyondOneSide)
    return {{RoundClamped(x1), RoundClamped(y1)}, {RoundClamped(x2), RoundClamped(y2)}};
  TFloatPoint p1{x1, y1}, p2{x2, y2};
  TFloatPoint entry, exit;
  bool hasEntry = false, hasExit = false;
  ClipLineToRect(box, p1, p2, entry, exit, hasEntry, hasExit);
  if (hasEntry) p1 = entry;
  if (hasExit) p2 = exit;
  return {Rounded(p1.x, p1.y), Rounded(p2.x, p2.y)};
}

// DrawClippedLine with the clip rectangle known.
void ClippedLineIn(plat::Canvas& canvas, const plat::Rect& box, double x1, double y1, double x2, double y2) {
  const plat::LineEnds e = ClippedEnds(box, x1, y1, x2, y2);
  canvas.MoveTo(e.from.x, e.from.y);
  canvas.LineTo(e.to.x, e.to.y);
}

// The part [u0, u1] of the segment's parameter range inside the box; false when none.
bool ClipParams(double x1, double y1, double x2, double y2, const plat::Rect& box, double margin, double& u0,
                double& u1) {
  u0 = 0;
  u1 = 1;
  const double left = box.left - margin, right = box.right + margin, top = box.top - margin,
               bottom = box.bottom + margin;
  // Both ends inside: each quotient below would leave u0 at 0 and u1 at 1 (the differences
  // to an end inside are rounded no further from 0 than those to the side).
  if (x1 >= left && x1 <= right && x2 >= left && x2 <= right && y1 >= top && y1 <= bottom && y2 >= top &&
      y2 <= bottom)
    return true;
  const double dx = x2 - x1, dy = y2 - y1;
  const double edges[4][2] = {{-dx, x1 - left}, {dx, right - x1}, {-dy, y1 - top}, {dy, bottom - y1}};
  for (const auto& e : edges) {
    const double p = e[0], q = e[1];
    if (p == 0) {
      if (q < 0) return false;
      continue;
    }
    const double u = q / p;
    if (p < 0)
      u0 = std::max(u0, u);
    else
      u1 = std::min(u1, u);
  }
  return u0 <= u1;
}

}  // namespace

double DashStepFactor(int style) {
  if (style == 1) return 0.4;
  if (style == 2) return 0.1;
  return 0.25;
}

void DrawClippedLine(plat::Canvas& canvas, double x1, double y1, double x2, double y2) {
  ClippedLineIn(canvas, canvas.ClipRect(), x1, y1, x2, y2);
}

void DrawDashedLine(plat::Canvas& canvas, int style, double unit, double x1, double y1, double x2, double y2) {
  if (!BelowLimit(x1) || !BelowLimit(y1) || !BelowLimit(x2) || !BelowLimit(y2)) return;
  if (!HandDashLines(canvas, style)) {
    canvas.pen.style = ToPenStyle(style);
    DrawClippedLine(canvas, x1, y1, x2, y2);
    return;
  }
  canvas.pen.style = plat::PenStyle::Solid;
  if (!(unit > 0) || !std::isfinite(unit)) return;
  const double step = DashStepFactor(style) * unit;  // pixels
  // Only the part near the clip rectangle is dashed; the pattern keeps its phase, so the
  // dashes lie where they would lie if the whole segment were dashed.
  const plat::Rect box = canvas.ClipRect();
  double u0, u1;
  if (!ClipParams(x1, y1, x2, y2, box, canvas.pen.width + 2.0, u0, u1)) return;
  // The length is taken only for a segment that meets the box (it costs more than the
  // tests before).
  const double len = std::hypot(x2 - x1, y2 - y1);
  if (!(len >= RezEpsilon)) return;
  if (step < kMinDashStep) {
    DrawClippedLine(canvas, x1 + u0 * (x2 - x1), y1 + u0 * (y2 - y1), x1 + u1 * (x2 - x1), y1 + u1 * (y2 - y1));
    return;
  }
  const double t = step / len;  // parameter of one step
  const double n = 1 / t;       // the end, in steps
  const double lo = u0 * n, hi = u1 * n;
  // The dashes go to the canvas a batch at a time.
  constexpr std::size_t kBatch = 32;
  // Left unset: each dash is written before the canvas reads it.
  alignas(plat::LineEnds) unsigned char storage[kBatch * sizeof(plat::LineEnds)];
  plat::LineEnds* const batch = reinterpret_cast<plat::LineEnds*>(storage);
  std::size_t inBatch = 0;
  auto flush = [&] {
    canvas.Lines(std::span<const plat::LineEnds>(batch, inBatch));
    inBatch = 0;
  };
  // Ends two pixels or more inside the rectangle: every dash lies between them, more than a
  // pixel inside (rounding moves a dash's end by far less), and ClippedEnds would round its
  // ends as they are.
  auto deepInside = [&box](double x, double y) {
    return x > box.left + 2.0 && x < box.right - 2.0 && y > box.top + 2.0 && y < box.bottom - 2.0;
  };
  const bool inside = deepInside(x1, y1) && deepInside(x2, y2);
  auto drawDash = [&](double a, double b) {
    a = std::max({a, lo, 0.0});
    b = std::min({b, hi, n});
    if (!(b > a)) return;
    const double ax = a >= n ? x2 : x1 + a * t * (x2 - x1), ay = a >= n ? y2 : y1 + a * t * (y2 - y1);
    const double bx = b >= n ? x2 : x1 + b * t * (x2 - x1), by = b >= n ? y2 : y1 + b * t * (y2 - y1);
    batch[inBatch++] = inside ? plat::LineEnds{Rounded(ax, ay), Rounded(bx, by)} : ClippedEnds(box, ax, ay, bx, by);
    if (inBatch == kBatch) flush();
  };
  // Style 1: dashes of one step, gaps of half a step. Other styles: a first dash of one
  // step, then gaps of one step and dashes of half a step. A dash cut by the end is drawn
  // up to the end.
  const double first = style == 1 ? 0 : 2;     // start of the periodic dashes
  const double dash = style == 1 ? 1 : 0.5;    // their length
  if (style != 1) drawDash(0, 1);
  const double kStart = std::max(0.0, std::floor((lo - first) / 1.5) - 1);
  for (double k = kStart;; ++k) {
    const double a = first + 1.5 * k;
    if (a > hi || a > n) break;
    drawDash(a, a + dash);
  }
  if (inBatch > 0) flush();
}

void DrawDashedRect(plat::Canvas& canvas, int style, double unit, double x1, double y1, double x2, double y2) {
  if (HandDashLines(canvas, style)) {
    DrawDashedLine(canvas, style, unit, x1, y1, x1, y2);
    DrawDashedLine(canvas, style, unit, x1, y2, x2, y2);
    DrawDashedLine(canvas, style, unit, x2, y2, x2, y1);
    DrawDashedLine(canvas, style, unit, x2, y1, x1, y1);
    return;
  }
  if (!BelowLimit(x1) || !BelowLimit(y1) || !BelowLimit(x2) || !BelowLimit(y2)) return;
  canvas.Rectangle(RoundClamped(x1), RoundClamped(y1), RoundClamped(x2), RoundClamped(y2));
}

namespace {

// Dashes between two angles with the phases of the dashed line (style 1: dashes of one
// step w, gaps of half a step; others: a first dash of half a step, then gaps of one step
// and dashes of half a step). The last dash is drawn up to `end`.
template <class ArcFn>
void DashAngles(int style, double w, double start, double end, ArcFn arc) {
  double q = start + (style == 1 ? w : w / 2);
  double prev = start;
  bool draw = true;
  while (q < end) {
    if (draw) arc(prev, q);
    const double next = q + (style == 1 ? (draw ? w / 2 : w) : (draw ? w : w / 2));
    prev = q;
    q = next;
    draw = !draw;
  }
  if (draw && prev < end) arc(prev, end);
}

}  // namespace

std::vector<TFloatPoint> LargeCirclePoints(const plat::Rect& box, const std::vector<TFloatPoint>* hints, double cx,
                                           double cy, double rx, double ry) {
  std::vector<TFloatPoint> pts;
  if (box.IsEmpty()) return pts;
  const double mx = (box.left + box.right) / 2, my = (box.top + box.bottom) / 2;  // integer halves
  // Half the diagonal: every visible pixel lies within it of the centre.
  const double e = std::hypot(box.Width(), box.Height()) / 2;
  const double d = std::hypot(cx - mx, cy - my);
  if (!(e > std::fabs(d - std::fabs(rx)))) return pts;
  TFloatPoint v = d > RezEpsilon ? TFloatPoint{rx * (mx - cx) / d, ry * (cy - my) / d} : TFloatPoint{rx, 0};
  if (hints) {
    for (const TFloatPoint& h : *hints)
      if (box.Contains(Rounded(h.x, h.y))) {
        v = {h.x - cx, h.y - cy};
        break;
      }
  }
  const double s = kPi / 12;
  auto pointAt = [&](int i) {
    const double c = std::cos(i * s), sn = std::sin(i * s);
    return TFloatPoint{cx + c * v.x + sn * v.y, cy - sn * v.x + c * v.y};
  };
  for (int i = 0; i >= -24; --i) {
    const TFloatPoint p = pointAt(i);
    pts.insert(pts.begin(), p);
    if (!box.Contains(Rounded(p.x, p.y))) break;
  }
  const int firstRun = static_cast<int>(pts.size());
  for (int i = 1; i <= 24 - firstRun; ++i) {
    const TFloatPoint p = pointAt(i);
    pts.push_back(p);
    if (!box.Contains(Rounded(p.x, p.y))) break;
  }
  return pts;
}

void DrawDashedCircle(plat::Canvas& canvas, int style, const std::vector<TFloatPoint>* hints, double unit, double cx,
                      double cy, double rx, double ry) {
  if (!std::isfinite(cx) || !std::isfinite(cy) || !std::isfinite(rx) || !std::isfinite(ry)) return;
  const double radiusLimit = static_cast<double>(RadiusLimit);
  if (!(std::fabs(rx) < radiusLimit && std::fabs(ry) < radiusLimit)) {
    // Too large for the canvas's ellipse: a smooth curve through points near the view,
    // with the pen as it is.
    const std::vector<TFloatPoint> pts = LargeCirclePoints(canvas.ClipRect(), hints, cx, cy, rx, ry);
    TVector3List list;
    for (std::size_t i = 0; i < pts.size(); ++i) list.Add(TVector3(1, pts[i].x, pts[i].y, static_cast<double>(i)));
    std::vector<plat::Point> bezier;
    if (list.GetBezierPoints(bezier)) canvas.PolyBezier(bezier);
    return;
  }
  const int left = RoundClamped(cx - rx), top = RoundClamped(cy - ry);
  const int right = RoundClamped(cx + rx), bottom = RoundClamped(cy + ry);
  if (!HandDashCurves(canvas, style)) {
    canvas.pen.style = ToPenStyle(style);
    canvas.Ellipse(left, top, right, bottom);
    return;
  }
  canvas.pen.style = plat::PenStyle::Solid;
  if (!(rx >= RezEpsilon)) return;
  if (!(unit > 0) || !std::isfinite(unit)) return;
  if (DashStepFactor(style) * unit < kMinDashStep) {
    const plat::Brush saved = canvas.brush;
    canvas.brush.style = plat::BrushStyle::Clear;
    canvas.Ellipse(left, top, right, bottom);
    canvas.brush = saved;
    return;
  }
  const double w = DashStepFactor(style) * unit / rx;
  // Angles clockwise on the screen (y down): the arc from the direction of the later
  // angle to that of the earlier one covers the dash.
  auto dir = [&](double a) { return Rounded(cx + 5000 * std::cos(a), cy + 5000 * std::sin(a)); };
  DashAngles(style, w, 0, kTwoPi, [&](double from, double to) {
    const plat::Point a = dir(to), b = dir(from);
    // Equal rays give the whole ellipse: right for a dash of a full turn only.
    if (a == b && to - from < kPi) return;
    canvas.Arc(left, top, right, bottom, a.x, a.y, b.x, b.y);
  });
}

double EllipseParamAngle(double angle, double ratio) {
  return DirectionAngle(std::cos(angle), ratio != 0 ? std::sin(angle) / ratio : 0);
}

void DrawDashedArc(plat::Canvas& canvas, int style, double scaleX, double scaleY, double cx, double cy, double rx,
                   double ry, double start, double end) {
  const double limit = static_cast<double>(CoordLimit);
  if (!(limit > std::fabs(cx) + std::fabs(rx)) || !(limit > std::fabs(cy) + std::fabs(ry))) return;
  if (!(rx >= RezEpsilon) || !std::isfinite(start) || !std::isfinite(end)) return;
  // The arc runs counter-clockwise from start to end, so an end just before the start
  // gives nearly a full turn; only an arc shorter than the tolerance is left out.
  if (end < start) end += kTwoPi;
  if (!(end - start >= AngleTolerance)) return;
  // Whole turns within rounding are the full ellipse; beyond a turn only the rest is
  // drawn, as the canvas's arc would. This is decided before the angles are mapped, whose
  // rounding could otherwise turn a full turn into a sliver.
  double span = std::fmod(end - start, kTwoPi);
  const bool fullTurn = end - start > kPi && (span < kFullTurnSlack || span > kTwoPi - kFullTurnSlack);
  if (fullTurn) span = kTwoPi;
  end = start + span;
  if (std::fabs(end - start) > 1e-6 && scaleY != 0 && std::isfinite(scaleX / scaleY)) {
    start = EllipseParamAngle(start, scaleX / scaleY);
    end = fullTurn ? start + kTwoPi : EllipseParamAngle(end, scaleX / scaleY);
    if (end <= start) end += kTwoPi;
  }
  const int left = RoundClamped(cx - rx), top = RoundClamped(cy - ry);
  const int right = RoundClamped(cx + rx), bottom = RoundClamped(cy + ry);
  auto dir = [&](double a) { return Rounded(cx + 2000 * std::cos(a), cy - 2000 * std::sin(a)); };
  // The canvas draws the whole ellipse for equal rays: right for a piece of (nearly) a
  // full turn; a short piece whose rays fall on one pixel is too short to show.
  auto arc = [&](double from, double to) {
    const plat::Point a = dir(from), b = to - from > kTwoPi - kFullTurnSlack ? a : dir(to);
    if (a == b && to - from < kPi) return;
    canvas.Arc(left, top, right, bottom, a.x, a.y, b.x, b.y);
  };
  const double unit = scaleX;
  if (!HandDashCurves(canvas, style)) {
    arc(start, end);
    return;
  }
  canvas.pen.style = plat::PenStyle::Solid;
  if (!(unit > 0) || !std::isfinite(unit)) return;
  if (DashStepFactor(style) * unit < kMinDashStep) {
    arc(start, end);
    return;
  }
  const double w = DashStepFactor(style) * unit / rx;
  DashAngles(style, w, start, end, arc);
}

void DrawEndlessLine(plat::Canvas& canvas, double x1, double y1, double x2, double y2) {
  const TFloatPoint a{x1, y1}, b{x2, y2};
  if (!(Norm(b - a) > Epsilon)) return;
  const plat::Rect box = canvas.ClipRect();
  const TFloatPoint centre{(box.left + box.right) / 2.0, (box.top + box.bottom) / 2.0};
  TFloatPoint d = b - a;
  TFloatPoint f;
  if (!FootOfPerpendicular(a, b, centre, f)) f = a + (Dot(centre - a, d) / Dot(d, d)) * d;
  if (!std::isfinite(f.x) || !std::isfinite(f.y)) return;
  TFloatPoint p, q;
  // Doubling reaches beyond any clip rectangle within a bounded number of steps.
  for (int i = 0; i < 2100; ++i) {
    p = f + d;
    q = f - d;
    d = 2 * d;
    if (!box.Contains(Rounded(p.x, p.y)) && !box.Contains(Rounded(q.x, q.y))) break;
  }
  DrawClippedLine(canvas, p.x, p.y, q.x, q.y);
}

void DrawPlusMark(plat::Canvas& canvas, double unit, double x, double y, double h) {
  const double limit = static_cast<double>(CoordLimit);
  if (!(limit > std::fabs(x) + std::fabs(h)) || !(limit > std::fabs(y) + std::fabs(h))) return;
  const double m = canvas.pen.width == 1 ? h + 1 : h;
  const int style = static_cast<int>(canvas.pen.style);
  DrawDashedLine(canvas, style, unit, x - h, y, x + m, y);
  DrawDashedLine(canvas, style, unit, x, y - h, x, y + m);
}

void DrawCrossMark(plat::Canvas& canvas, double unit, double x, double y, double h) {
  const double limit = static_cast<double>(CoordLimit);
  if (!(limit > std::fabs(x) + std::fabs(h) + 1) || !(limit > std::fabs(y) + std::fabs(h) + 1)) return;
  const double m = canvas.pen.width == 1 ? h + 1 : h;
  const int style = static_cast<int>(canvas.pen.style);
  DrawDashedLine(canvas, style, unit, x - h, y - h, x + m, y + m);
  DrawDashedLine(canvas, style, unit, x - h, y + h, x + m, y - m);
}

// ---- Colours, regions, windows ------------------------------------------------------------

namespace {

int Channel(double v) {
  if (!(v == v)) return 0;
  return std::clamp(RoundClamped(v), 0, 255);
}

}  // namespace

plat::Color LightenColor(plat::Color color, double f) {
  const plat::Color c = plat::ResolveColor(color);
  return plat::MakeColor(255 - Channel(f * (255 - plat::ColorRed(c))), 255 - Channel(f * (255 - plat::ColorGreen(c))),
                         255 - Channel(f * (255 - plat::ColorBlue(c))));
}

plat::Color DarkenColor(plat::Color color, double f) {
  const plat::Color c = plat::ResolveColor(color);
  return plat::MakeColor(Channel(f * plat::ColorRed(c)), Channel(f * plat::ColorGreen(c)), Channel(f * plat::ColorBlue(c)));
}

int ColorDepthClass(int bitsPerPixel) {
  static constexpr int kDepths[] = {0, 1, 4, 8, 15, 16, 24, 32};
  for (int i = 0; i < 8; ++i)
    if (kDepths[i] == bitsPerPixel) return i;
  return 8;
}

int ScreenColorDepthClass() { return ColorDepthClass(plat::ScreenBitsPerPixel()); }

long long RegionPixelCount(const plat::Region* region) {
  if (!region) return 0;
  long long n = 0;
  for (const plat::Rect& r : region->Rects()) n += static_cast<long long>(r.Width()) * r.Height();
  return n;
}

plat::Rect RegionLimit(const plat::Rect& screenRect) {
  constexpr int kMargin = 8;
  return {screenRect.left - kMargin, screenRect.top - kMargin, screenRect.right + kMargin, screenRect.bottom + kMargin};
}

void KeepOnDesktop(int width, int height, int& x, int& y) { KeepOnDesktop(plat::DesktopRect(), width, height, x, y); }

void KeepOnDesktop(const plat::Rect& desktop, int width, int height, int& x, int& y) {
  if (x < desktop.left) x = desktop.left + 5;
  if (x > desktop.right - width) x = desktop.right - width - 5;
  if (y < desktop.top) y = desktop.top + 5;
  if (y > desktop.bottom - height) y = desktop.bottom - height - 5;
}

bool IsSamePair(const TRezObj* a, const TRezObj* b, const TRezObj* c, const TRezObj* d) {
  return (a == c && b == d) || (a == d && b == c);
}

// ---- Bitmaps ------------------------------------------------------------------------------

void ReplaceBitmapColor(plat::Bitmap& bitmap, plat::Color from, plat::Color to) {
  const plat::Color f = plat::ResolveColor(from);
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x)
      if (bitmap.Pixel(x, y) == f) bitmap.SetPixel(x, y, to);
}

void TintBitmap(plat::Bitmap& bitmap, plat::Color transparent, plat::Color c1, plat::Color c2) {
  const plat::Color tr = plat::ResolveColor(transparent), a = plat::ResolveColor(c1), b = plat::ResolveColor(c2);
  auto channel = [](int p, int from, int to) {
    if (from == 255) return to;
    // 255 - (255 - to) (255 - p) / (255 - from), rounded; a pixel darker than c1 would
    // go below 0 and is kept at 0.
    const long long num = static_cast<long long>(255 - to) * (255 - p);
    const long long den = 255 - from;
    const long long q = (2 * num + den) / (2 * den);
    return static_cast<int>(std::clamp<long long>(255 - q, 0, 255));
  };
  for (int y = 0; y < bitmap.Height(); ++y)
    for (int x = 0; x < bitmap.Width(); ++x) {
      const plat::Color p = bitmap.Pixel(x, y);
      if (p == tr) continue;
      if (p == a) {
        bitmap.SetPixel(x, y, b);
        continue;
      }
      bitmap.SetPixel(x, y,
                      plat::MakeColor(channel(plat::ColorRed(p), plat::ColorRed(a), plat::ColorRed(b)),
                                      channel(plat::ColorGreen(p), plat::ColorGreen(a), plat::ColorGreen(b)),
                                      channel(plat::ColorBlue(p), plat::ColorBlue(a), plat::ColorBlue(b))));
    }
}

void FillBitmap(plat::Bitmap* bitmap, plat::Color color) {
  if (bitmap) bitmap->Fill(color);
}

void TrimBitmap(const plat::Bitmap& source, plat::Bitmap& target) {
  const int w = source.Width(), h = source.Height();
  // A bitmap without a transparent colour of its own takes its bottom-left pixel's.
  const plat::Color tr = source.HasTransparentColor() ? plat::ResolveColor(source.TransparentColor())
                                                      : source.Pixel(0, h - 1);
  int cx = -1;
  for (int x = w - 1; x >= 0 && cx < 0; --x)
    for (int y = 0; y < h; ++y)
      if (source.Pixel(x, y) != tr) {
        cx = x;
        break;
      }
  const int lastCol = cx == w - 1 ? cx : cx + 1;
  int cy = -1;
  for (int y = h - 1; y >= 0 && cy < 0; --y)
    for (int x = 0; x <= lastCol && x < w; ++x)
      if (source.Pixel(x, y) != tr) {
        cy = y;
        break;
      }
  const int tw = cx == w - 1 ? cx + 1 : cx + 2;
  const int th = cy == h - 1 ? cy + 1 : cy + 2;
  target = source.Copy({0, 0, tw, th});
  if (target.IsEmpty()) target = plat::Bitmap(std::max(tw, 1), std::max(th, 1), tr);
}

// ---- On a draw context ----

void DrawDashedLine(const TDrawContext& dc, int style, double x1, double y1, double x2, double y2) {
  DrawDashedLine(dc.Canvas, style, dc.View.ViewScaleX, x1, y1, x2, y2);
}

void DrawDashedCircle(const TDrawContext& dc, int style, const std::vector<TFloatPoint>* hints, double cx, double cy,
                      double rx, double ry) {
  DrawDashedCircle(dc.Canvas, style, hints, dc.View.ViewScaleX, cx, cy, rx, ry);
}

void DrawDashedArc(const TDrawContext& dc, int style, double cx, double cy, double rx, double ry, double start,
                   double end) {
  DrawDashedArc(dc.Canvas, style, dc.View.ViewScaleX, dc.View.ViewScaleY, cx, cy, rx, ry, start, end);
}

void DrawEndlessLine(const TDrawContext& dc, double x1, double y1, double x2, double y2) {
  DrawEndlessLine(dc.Canvas, x1, y1, x2, y2);
}

void DrawPlusMark(const TDrawContext& dc, double x, double y, double h) {
  DrawPlusMark(dc.Canvas, dc.View.ViewScaleX, x, y, h);
}

void DrawCrossMark(const TDrawContext& dc, double x, double y, double h) {
  DrawCrossMark(dc.Canvas, dc.View.ViewScaleX, x, y, h);
}
