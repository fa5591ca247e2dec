// The canvas's one-pixel lines, ellipses and ellipse regions against the pixel rules
// written out directly, pixel by pixel, for tables of random shapes: steep and flat,
// negative, long, clipped by rectangles and regions, degenerate, and with coordinates up
// to 2^30.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <tuple>
#include <vector>

#include "platform/Canvas.h"
#include "platform/Region.h"

namespace {

using namespace plat;

constexpr Color kPenColor = MakeColor(200, 30, 90);
constexpr Color kBackColor = MakeColor(10, 120, 250);
constexpr Color kBrushColor = MakeColor(90, 220, 40);
constexpr int kW = 97, kH = 61;
constexpr std::int64_t kBig = std::int64_t{1} << 30;

// ---- The rules ------------------------------------------------------------------------------

// Dash patterns of one-pixel styled pens: on, off, on, off... pixels.
std::vector<int> DashLengths(PenStyle s) {
  switch (s) {
    case PenStyle::Dash: return {18, 6};
    case PenStyle::Dot: return {3, 3};
    case PenStyle::DashDot: return {9, 6, 3, 6};
    case PenStyle::DashDotDot: return {9, 3, 3, 3, 3, 3};
    default: return {};
  }
}

bool DashOnAt(const std::vector<int>& lengths, std::int64_t pos) {
  if (lengths.empty()) return true;
  int period = 0;
  for (int l : lengths) period += l;
  std::int64_t p = pos % period;
  if (p < 0) p += period;
  for (std::size_t i = 0; i < lengths.size(); ++i) {
    if (p < lengths[i]) return i % 2 == 0;
    p -= lengths[i];
  }
  return true;
}

Color Combine(Color dst, Color src, PenMode mode) {
  switch (mode) {
    case PenMode::Copy: return src;
    case PenMode::Mask: return src & dst;
    case PenMode::Merge: return src | dst;
    case PenMode::Xor: return src ^ dst;
    case PenMode::NotXor: return ~(src ^ dst) & 0xFFFFFF;
    case PenMode::Not: return ~dst & 0xFFFFFF;
  }
  return src;
}

// The picture a canvas should show: what is written where, in the order it is written.
struct Expected {
  std::vector<Color> px = std::vector<Color>(kW * kH, kWhite);
  void Write(std::int64_t x, std::int64_t y, Color c, PenMode mode) {
    ASSERT_TRUE(x >= 0 && y >= 0 && x < kW && y < kH) << x << "," << y;
    Color& p = px[static_cast<std::size_t>(y * kW + x)];
    p = Combine(p, c, mode);
  }
};

// Where pixels may go: the clip's box, and for a region clip the region.
struct Clip {
  Rect box{0, 0, kW, kH};
  const Region* region = nullptr;
  bool Has(std::int64_t x, std::int64_t y) const {
    if (x < box.left || x >= box.right || y < box.top || y >= box.bottom) return false;
    return !region || region->Contains(static_cast<int>(x), static_cast<int>(y));
  }
};

// A one-pixel line: step i of max(|dx|, |dy|) steps (one more with the end pixel) lies
// i along the major axis and round(i * minor / major) along the other, halves away from
// the start. Returns the steps taken (the dash position moves on by them).
std::int64_t RuleLine(Expected& e, const Clip& clip, std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1,
                      bool lastPixel, const std::vector<int>& dash, std::int64_t stylePos, bool opaque, PenMode mode) {
  const std::int64_t dx = x1 - x0, dy = y1 - y0;
  const std::int64_t adx = std::abs(dx), ady = std::abs(dy);
  const std::int64_t steps = std::max(adx, ady), count = steps + (lastPixel ? 1 : 0);
  const bool xMajor = adx >= ady;
  const std::int64_t aMajor = xMajor ? adx : ady, aMinor = xMajor ? ady : adx;
  const std::int64_t sMajor = (xMajor ? dx : dy) < 0 ? -1 : 1, sMinor = (xMajor ? dy : dx) < 0 ? -1 : 1;
  const std::int64_t major0 = xMajor ? x0 : y0, minor0 = xMajor ? y0 : x0;
  // Only the steps whose major coordinate falls on the canvas can show.
  const std::int64_t majLo = xMajor ? clip.box.left : clip.box.top, majHi = (xMajor ? clip.box.right : clip.box.bottom) - 1;
  std::int64_t lo = sMajor > 0 ? majLo - major0 : major0 - majHi, hi = sMajor > 0 ? majHi - major0 : major0 - majLo;
  lo = std::max<std::int64_t>(lo, 0);
  hi = std::min(hi, count - 1);
  for (std::int64_t i = lo; i <= hi; ++i) {
    std::int64_t minor = minor0;
    if (aMajor > 0) {
      const __int128 num = static_cast<__int128>(2) * i * aMinor + aMajor;
      minor += sMinor * static_cast<std::int64_t>(num / (2 * static_cast<__int128>(aMajor)));
    }
    const std::int64_t maj = major0 + sMajor * i;
    const std::int64_t x = xMajor ? maj : minor, y = xMajor ? minor : maj;
    if (!clip.Has(x, y)) continue;
    if (DashOnAt(dash, stylePos + i))
      e.Write(x, y, kPenColor, mode);
    else if (opaque)
      e.Write(x, y, kBackColor, mode);
  }
  return steps;
}

// The run [a, b) of row y of the ellipse inscribed in a box (right and bottom left out):
// the pixels whose centre lies inside, found in floating point with a tolerance of 1e-9
// at both ends.
struct EllipseRule {
  double l, t, r, b;
  bool Row(std::int64_t y, std::int64_t& a, std::int64_t& z) const {
    if (!(r > l) || !(b > t) || static_cast<double>(y) < t || static_cast<double>(y) >= b) return false;
    const double cx = (l + r) / 2, cy = (t + b) / 2, ax = (r - l) / 2, ay = (b - t) / 2;
    const double tt = (static_cast<double>(y) + 0.5 - cy) / ay;
    const double q = 1 - tt * tt;
    if (q < 0) return false;
    const double hw = ax * std::sqrt(q);
    const double lo = cx - hw - 0.5, hi = cx + hw - 0.5;
    if (!(lo <= hi)) return false;
    a = static_cast<std::int64_t>(std::ceil(lo - 1e-9));
    z = static_cast<std::int64_t>(std::floor(hi + 1e-9)) + 1;
    return a < z;
  }
  bool Has(std::int64_t x, std::int64_t y) const {
    std::int64_t a, z;
    return Row(y, a, z) && x >= a && x < z;
  }
};

// Canvas::Ellipse: the brush fills the ellipse of the box, the pen draws the pixels of
// that ellipse with a neighbour (left, right, above, below) outside it; a pen of width w
// the pixels of the box widened by w / 2 (left, top) and (w - 1) / 2 that are not in the
// box narrowed from there by w. A styled one-pixel pen is on where the angle about the
// centre, scaled to a length, falls on a dash.
void RuleEllipse(Expected& e, const Clip& clip, std::int64_t x1, std::int64_t y1, std::int64_t x2, std::int64_t y2,
                 int penWidth, PenStyle style, bool fill, bool opaque, PenMode mode) {
  const double l = static_cast<double>(std::min(x1, x2)), t = static_cast<double>(std::min(y1, y2));
  const double r = static_cast<double>(std::max(x1, x2)), b = static_cast<double>(std::max(y1, y2));
  if (!(r > l) || !(b > t)) return;  // an empty box draws nothing
  const EllipseRule shape{l, t, r, b};
  const int w = style == PenStyle::Clear ? 0 : std::max(penWidth, 1);
  const double lo = w / 2, hi = (w - 1) / 2;
  const EllipseRule outer{l - lo, t - lo, r + hi, b + hi};
  const EllipseRule inner{l - lo + w, t - lo + w, r + hi - w, b + hi - w};
  const std::vector<int> dash = w == 1 ? DashLengths(style) : std::vector<int>{};
  const double cx = (l + r) / 2, cy = (t + b) / 2, ax = (r - l) / 2, ay = (b - t) / 2;
  const double sa = std::atan2(-(0.5 - cy), 0.5 - cx);
  const double scale = std::sqrt((ax * ax + ay * ay) / 2);
  const double t0 = std::atan2(std::sin(sa) / std::max(ay, 1e-9), std::cos(sa) / std::max(ax, 1e-9));
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (fill && clip.Has(x, y) && shape.Has(x, y)) e.Write(x, y, kBrushColor, mode);
  if (w == 0) return;
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      if (!clip.Has(x, y)) continue;
      bool ring;
      if (w == 1)
        ring = shape.Has(x, y) && (!shape.Has(x - 1, y) || !shape.Has(x + 1, y) || !shape.Has(x, y - 1) ||
                                   !shape.Has(x, y + 1));
      else
        ring = outer.Has(x, y) && !inner.Has(x, y);
      if (!ring) continue;
      bool on = true;
      if (!dash.empty()) {
        const double vx = (x + 0.5 - cx) / std::max(ax, 1e-9), vy = -(y + 0.5 - cy) / std::max(ay, 1e-9);
        const double twoPi = 6.283185307179586476925286766559;
        const double a = std::fmod(std::atan2(vy, vx) - t0 + 2 * twoPi, twoPi);
        on = DashOnAt(dash, static_cast<std::int64_t>(a * scale));
      }
      if (on)
        e.Write(x, y, kPenColor, mode);
      else if (opaque)
        e.Write(x, y, kBackColor, mode);
    }
}

// The first pixel where the canvas differs from the rule, or "" when none does.
std::string FirstDifference(const Bitmap& b, const Expected& e) {
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x)
      if (b.Pixel(x, y) != e.px[static_cast<std::size_t>(y * kW + x)])
        return "pixel " + std::to_string(x) + "," + std::to_string(y) + " is " + std::to_string(b.Pixel(x, y)) +
               ", the rule gives " + std::to_string(e.px[static_cast<std::size_t>(y * kW + x)]);
  return "";
}

// A clip for case i: none, a rectangle, or a region with a hole (every third case each).
struct ClipSetting {
  Clip clip;
  Region region;
  void Apply(Canvas& c, int i, std::mt19937& rng) {
    std::uniform_int_distribution<int> xs(-5, kW + 5), ys(-5, kH + 5);
    if (i % 3 == 1) {
      const Rect r{xs(rng), ys(rng), xs(rng), ys(rng)};
      c.SetClipRect(r);
      clip.box = c.ClipRect();
    } else if (i % 3 == 2) {
      region = Region::Combined(Region::FromRect({3, 2, kW - 4, kH - 3}), Region::FromRect({20, 15, 60, 40}),
                                CombineMode::Diff);
      region.Combine(region, Region::FromEllipse({50, 5, 90, 55}), CombineMode::Xor);
      c.SetClipRegion(region);
      clip.box = c.ClipRect();
      clip.region = &region;
    }
  }
};

std::int64_t Pick(std::mt19937& rng, std::int64_t lo, std::int64_t hi) {
  return std::uniform_int_distribution<std::int64_t>(lo, hi)(rng);
}

// ---- Lines --------------------------------------------------------------------------------

// A random point for line case i: near the canvas, a few thousand pixels away, or up to
// 2^30 away; some lines end where they start, run straight or on a diagonal.
std::pair<std::int64_t, std::int64_t> LinePoint(std::mt19937& rng, int kind) {
  switch (kind) {
    case 0: return {Pick(rng, -40, kW + 40), Pick(rng, -40, kH + 40)};
    case 1: return {Pick(rng, -6000, 6000), Pick(rng, -6000, 6000)};
    default: return {Pick(rng, -kBig, kBig), Pick(rng, -kBig, kBig)};
  }
}

TEST(CanvasLineRule, RandomPolylinesDrawTheExactPixelsOfTheRule) {
  std::mt19937 rng(2024);
  const PenStyle styles[] = {PenStyle::Solid, PenStyle::Dash, PenStyle::Dot, PenStyle::DashDot, PenStyle::DashDotDot};
  const PenMode modes[] = {PenMode::Copy, PenMode::Xor, PenMode::NotXor};
  for (int i = 0; i < 1500; ++i) {
    Bitmap b(kW, kH);
    Canvas c(b);
    ClipSetting cs;
    cs.Apply(c, i, rng);
    const PenStyle style = styles[i % 5];
    const PenMode mode = modes[(i / 5) % 3];
    const bool opaque = (i / 15) % 2 == 1;
    c.pen = {kPenColor, 1, style, mode};
    c.backgroundMode = opaque ? BackgroundMode::Opaque : BackgroundMode::Transparent;
    c.backgroundColor = kBackColor;
    // Three to five points; each is far, near, the same as the last, or shares a
    // coordinate with it or lies on a diagonal through it.
    std::vector<Point> pts;
    const int n = 3 + i % 3;
    for (int k = 0; k < n; ++k) {
      auto [x, y] = LinePoint(rng, static_cast<int>(Pick(rng, 0, 5)) % 3);
      if (!pts.empty()) {
        const Point& p = pts.back();
        switch (Pick(rng, 0, 7)) {
          case 0: x = p.x; y = p.y; break;
          case 1: x = p.x; break;
          case 2: y = p.y; break;
          case 3: y = std::clamp<std::int64_t>(p.y + (x - p.x), -kBig, kBig); break;
          case 4: x = p.x + Pick(rng, -3, 3); break;  // steep
          default: break;
        }
      }
      pts.push_back({static_cast<int>(x), static_cast<int>(y)});
    }
    Expected e;
    std::int64_t pos = 0;
    for (std::size_t k = 0; k + 1 < pts.size(); ++k)
      pos += RuleLine(e, cs.clip, pts[k].x, pts[k].y, pts[k + 1].x, pts[k + 1].y, false, DashLengths(style), pos, opaque,
                      mode);
    c.Polyline(pts);
    const std::string diff = FirstDifference(b, e);
    ASSERT_EQ(diff, "") << "case " << i << " from " << pts[0].x << "," << pts[0].y << " to " << pts[1].x << ","
                        << pts[1].y;
  }
}

// Lines of every pen style copied under no clip or one clip rectangle (the path that
// passes over a gap in one move), from any point of the pattern on: ends inside, on the
// box's edges and beyond them, of every direction; transparent and opaque gaps.
TEST(CanvasLineRule, StyledLinesCopiedUnderOneRectangleDrawTheExactPixelsOfTheRule) {
  std::mt19937 rng(77);
  const PenStyle styles[] = {PenStyle::Solid, PenStyle::Dash, PenStyle::Dot, PenStyle::DashDot, PenStyle::DashDotDot};
  for (int i = 0; i < 2000; ++i) {
    Bitmap b(kW, kH);
    Canvas c(b);
    Clip clip;
    if (i % 2 == 1) {
      c.SetClipRect({static_cast<int>(Pick(rng, -3, 30)), static_cast<int>(Pick(rng, -3, 20)),
                     static_cast<int>(Pick(rng, 50, kW + 3)), static_cast<int>(Pick(rng, 35, kH + 3))});
      clip.box = c.ClipRect();
    }
    const PenStyle style = styles[i % 5];
    const bool opaque = (i / 5) % 2 == 1;
    c.pen = {kPenColor, 1, style, PenMode::Copy};
    c.backgroundMode = opaque ? BackgroundMode::Opaque : BackgroundMode::Transparent;
    c.backgroundColor = kBackColor;
    // An end is anywhere near the canvas, or on an edge of the box.
    auto end = [&] {
      std::int64_t x = Pick(rng, -30, kW + 30), y = Pick(rng, -30, kH + 30);
      switch (Pick(rng, 0, 5)) {
        case 0: x = clip.box.left; break;
        case 1: x = clip.box.right; break;
        case 2: y = clip.box.top; break;
        case 3: y = clip.box.bottom; break;
        default: break;
      }
      return Point{static_cast<int>(x), static_cast<int>(y)};
    };
    // A first line of up to a period's length puts the second one anywhere in the pattern.
    const Point a = end();
    const Point m{a.x + static_cast<int>(Pick(rng, 0, 23)), a.y};
    const Point z = end();
    const Point pts[] = {a, m, z};
    Expected e;
    const std::int64_t pos = RuleLine(e, clip, a.x, a.y, m.x, m.y, false, DashLengths(style), 0, opaque, PenMode::Copy);
    RuleLine(e, clip, m.x, m.y, z.x, z.y, false, DashLengths(style), pos, opaque, PenMode::Copy);
    c.Polyline(pts);
    ASSERT_EQ(FirstDifference(b, e), "") << "case " << i << " to " << m.x << "," << m.y << " to " << z.x << "," << z.y;
  }
}

TEST(CanvasLineRule, OnePixelWideOrHighDashedRectangleDrawsItsLastPixel) {
  // The last side of a styled rectangle of width or height one includes its end pixel.
  struct Case {
    Rect box;
  };
  const Case cases[] = {{{5, 3, 6, 40}}, {{2, 9, 80, 10}}, {{40, 30, 41, 31}}, {{-10, 7, 1, 8}}};
  for (const Case& k : cases) {
    Bitmap b(kW, kH);
    Canvas c(b);
    c.pen = {kPenColor, 1, PenStyle::Dot, PenMode::Xor};
    c.brush.style = BrushStyle::Clear;
    c.Rectangle(k.box);
    Expected e;
    const Clip clip;
    const std::vector<int> dots = DashLengths(PenStyle::Dot);
    const std::int64_t l = k.box.left, t = k.box.top, R = k.box.right - 1, B = k.box.bottom - 1;
    std::int64_t pos = 0;
    pos += RuleLine(e, clip, l, t, R, t, false, dots, pos, false, PenMode::Xor);
    pos += RuleLine(e, clip, R, t, R, B, false, dots, pos, false, PenMode::Xor);
    pos += RuleLine(e, clip, R, B, l, B, false, dots, pos, false, PenMode::Xor);
    RuleLine(e, clip, l, B, l, t, true, dots, pos, false, PenMode::Xor);
    EXPECT_EQ(FirstDifference(b, e), "") << k.box.left << "," << k.box.top;
  }
}

// Wide segments drawn with a plain copy are painted as their rows are found; with any other
// mode (and cut to the clip box) they go through lists of runs. Both give the same pixels:
// segments of every direction and of no length, whole on the canvas, reaching past each
// side, and under a clip rectangle.
TEST(CanvasLineRule, WideSegmentsCoverTheSamePixelsCopiedAsCombined) {
  std::mt19937 rng(31);
  for (int i = 0; i < 1500; ++i) {
    const int width = 2 + i % 6;
    std::int64_t x0, y0, x1, y1;
    if (i % 5 == 4) {
      std::tie(x0, y0) = LinePoint(rng, 0);
      x1 = x0 + Pick(rng, -2, 2);
      y1 = y0 + Pick(rng, -2, 2);
    } else {
      std::tie(x0, y0) = LinePoint(rng, 0);
      std::tie(x1, y1) = LinePoint(rng, 0);
    }
    const bool clip = i % 3 == 1;
    Bitmap copied(kW, kH), combined(kW, kH);
    for (Bitmap* b : {&copied, &combined}) {
      Canvas c(*b);
      if (clip) c.SetClipRect({11, 7, kW - 20, kH - 13});
      c.pen = {kPenColor, width, PenStyle::Solid, b == &copied ? PenMode::Copy : PenMode::Xor};
      c.MoveTo(static_cast<int>(x0), static_cast<int>(y0));
      c.LineTo(static_cast<int>(x1), static_cast<int>(y1));
    }
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        ASSERT_EQ(copied.Pixel(x, y) != kWhite, combined.Pixel(x, y) != kWhite)
            << "segment " << x0 << "," << y0 << " - " << x1 << "," << y1 << " pen " << width << " at " << x << ","
            << y << (clip ? " clipped" : "");
  }
}

// Short wide segments drawn with a plain copy take their rows from a table kept by the
// canvas for the difference of their ends, worked out once at the origin; the general
// path works each one out where it stands. Every difference up to 10 pixels each way and
// every pen from 2 to 6 pixels, at places inside the clip box, across each of its sides,
// and far out on a wide canvas, one canvas for all places (the table is filled at the
// first and used at the others): the same pixels.
TEST(CanvasLineRule, ShortWideSegmentsHaveTheSamePixelsAtEveryPlace) {
  struct Place {
    int canvasWidth, x, y;
  };
  const Place places[] = {{kW, 40, 30}, {kW, 12, 30}, {kW, 45, 8},        {kW, kW - 21, 28},
                          {kW, 50, kH - 14}, {kW, 13, kH - 15}, {4200, 4101, 20}, {4200, 3001, 33}};
  const Rect clip{11, 7, kW - 20, kH - 13};
  for (int width = 2; width <= 6; ++width) {
    Bitmap copied(kW, kH), combined(kW, kH), wideCopied(4200, kH), wideCombined(4200, kH);
    Canvas copy(copied), combine(combined), wideCopy(wideCopied), wideCombine(wideCombined);
    for (Canvas* c : {&copy, &combine, &wideCopy, &wideCombine}) {
      c->pen = {kPenColor, width, PenStyle::Solid, c == &copy || c == &wideCopy ? PenMode::Copy : PenMode::Xor};
      if (c == &copy || c == &combine) c->SetClipRect(clip);
    }
    for (const Place& p : places)
      for (int dx = -10; dx <= 10; ++dx)
        for (int dy = -10; dy <= 10; ++dy) {
          const bool wide = p.canvasWidth != kW;
          Bitmap& a = wide ? wideCopied : copied;
          Bitmap& b = wide ? wideCombined : combined;
          a.Fill(kWhite);
          b.Fill(kWhite);
          const LineEnds line{{p.x, p.y}, {p.x + dx, p.y + dy}};
          (wide ? wideCopy : copy).Lines(std::span<const LineEnds>(&line, 1));
          Canvas& general = wide ? wideCombine : combine;
          general.MoveTo(line.from.x, line.from.y);
          general.LineTo(line.to.x, line.to.y);
          // Nothing is drawn beyond the pen's reach around the ends.
          const std::uint32_t background = a.ConstBits()[0];
          const int x0 = std::max(0, std::min(p.x, p.x + dx) - 8), x1 = std::min(a.Width(), std::max(p.x, p.x + dx) + 9);
          for (int y = 0; y < a.Height(); ++y) {
            const std::uint32_t* ra = a.ConstBits() + y * a.Stride();
            const std::uint32_t* rb = b.ConstBits() + y * b.Stride();
            for (int x = x0; x < x1; ++x)
              ASSERT_EQ(ra[x] != background, rb[x] != background)
                  << "from " << p.x << "," << p.y << " by " << dx << "," << dy << " pen " << width << " at " << x
                  << "," << y;
          }
        }
  }
}

// The canvas keeps the rows of a few hundred thousand pixels' worth of wide segments and
// then lets them all go: segments drawn after that, new ones and ones drawn before, still
// have the pixels of the general path.
TEST(CanvasLineRule, WideSegmentsAfterTheKeptRowsAreLetGoHaveTheirPixels) {
  constexpr int kSide = 1040;
  Bitmap copied(kSide, kSide), combined(kSide, kSide);
  Canvas copy(copied), combine(combined);
  copy.pen = {kPenColor, 3, PenStyle::Solid, PenMode::Copy};
  combine.pen = {kPenColor, 3, PenStyle::Solid, PenMode::Xor};
  auto same = [&](int dx, int dy) {
    copied.Fill(kWhite);
    combined.Fill(kWhite);
    const LineEnds line{{10, 10}, {10 + dx, 10 + dy}};
    copy.Lines(std::span<const LineEnds>(&line, 1));
    combine.MoveTo(line.from.x, line.from.y);
    combine.LineTo(line.to.x, line.to.y);
    const std::uint32_t background = copied.ConstBits()[kSide * kSide - 1];
    for (int y = 0; y < kSide; ++y)
      for (int x = 0; x < std::min(kSide, 20 + dx); ++x)
        if ((copied.ConstBits()[y * copied.Stride() + x] != background) !=
            (combined.ConstBits()[y * combined.Stride() + x] != background))
          return false;
    return true;
  };
  EXPECT_TRUE(same(5, 1000));
  // Each of these keeps about a thousand rows.
  for (int dx = 0; dx < 400; ++dx) {
    const LineEnds line{{10, 10}, {10 + dx, 1010}};
    copy.Lines(std::span<const LineEnds>(&line, 1));
  }
  EXPECT_TRUE(same(5, 1000));
  EXPECT_TRUE(same(7, 3));
  EXPECT_TRUE(same(399, 1000));
}

// More differences than the table has places for each: every difference up to 40 pixels
// each way, drawn twice over in turn on one canvas (the second round finds rows kept in
// the first, or kept for another difference at the same place), has the pixels of the
// general path both times.
TEST(CanvasLineRule, ManyShortWideSegmentsDrawnInTurnKeepTheirOwnRows) {
  constexpr int kSide = 100, kFrom = 50, kReach = 40;
  Bitmap copied(kSide, kSide), combined(kSide, kSide);
  Canvas copy(copied), combine(combined);
  copy.pen = {kPenColor, 3, PenStyle::Solid, PenMode::Copy};
  combine.pen = {kPenColor, 3, PenStyle::Solid, PenMode::Xor};
  for (int round = 0; round < 2; ++round)
    for (int dx = -kReach; dx <= kReach; ++dx)
      for (int dy = -kReach; dy <= kReach; ++dy) {
        copied.Fill(kWhite);
        combined.Fill(kWhite);
        const LineEnds line{{kFrom, kFrom}, {kFrom + dx, kFrom + dy}};
        copy.Lines(std::span<const LineEnds>(&line, 1));
        combine.MoveTo(line.from.x, line.from.y);
        combine.LineTo(line.to.x, line.to.y);
        const std::uint32_t background = copied.ConstBits()[0];
        const int x0 = std::min(kFrom, kFrom + dx) - 3, x1 = std::max(kFrom, kFrom + dx) + 4;
        const int y0 = std::min(kFrom, kFrom + dy) - 3, y1 = std::max(kFrom, kFrom + dy) + 4;
        for (int y = y0; y < y1; ++y)
          for (int x = x0; x < x1; ++x)
            ASSERT_EQ(copied.ConstBits()[y * copied.Stride() + x] != background,
                      combined.ConstBits()[y * combined.Stride() + x] != background)
                << "round " << round << " by " << dx << "," << dy << " at " << x << "," << y;
      }
}

// ---- Ellipses -------------------------------------------------------------------------------

struct Box64 {
  std::int64_t l, t, r, b;
};

// A random box for ellipse case i: small ones on the canvas, boxes that reach past it,
// boxes of around 2^14 whose edge crosses the canvas, flat and thin ones, and boxes of up
// to 2^30 around the canvas.
Box64 EllipseBox(std::mt19937& rng, int kind) {
  auto around = [&](std::int64_t w, std::int64_t h) {
    // The edge of the ellipse near the canvas: the centre lies about half a size away.
    const std::int64_t cx = kW / 2 + (Pick(rng, 0, 1) ? 1 : -1) * (w / 2 + Pick(rng, -60, 60));
    const std::int64_t cy = kH / 2 + Pick(rng, -h / 2, h / 2);
    return Box64{cx - w / 2, cy - h / 2, cx - w / 2 + w, cy - h / 2 + h};
  };
  switch (kind) {
    case 0: {
      const std::int64_t l = Pick(rng, -20, kW), t = Pick(rng, -20, kH);
      return {l, t, l + Pick(rng, 0, 70), t + Pick(rng, 0, 70)};
    }
    case 1: {
      const std::int64_t l = Pick(rng, -400, kW), t = Pick(rng, -400, kH);
      return {l, t, l + Pick(rng, 1, 700), t + Pick(rng, 1, 700)};
    }
    case 2: return around(Pick(rng, 8000, 17000), Pick(rng, 8000, 17000));
    case 3: {
      // Flat or thin: a few pixels one way, long the other.
      const std::int64_t s = Pick(rng, 1, 6), len = Pick(rng, 50, 300000);
      const std::int64_t l = Pick(rng, -len, kW), t = Pick(rng, -3, kH);
      if (Pick(rng, 0, 1)) return {l, t, l + len, t + s};
      return {t, l, t + s, l + len};
    }
    default: return around(Pick(rng, kBig / 2, 2 * kBig - 2), Pick(rng, kBig / 2, 2 * kBig - 2));
  }
}

TEST(CanvasEllipseRule, RandomEllipsesFillAndOutlineTheExactPixelsOfTheRule) {
  std::mt19937 rng(77);
  const PenMode modes[] = {PenMode::Copy, PenMode::Xor};
  for (int i = 0; i < 1200; ++i) {
    Bitmap b(kW, kH);
    Canvas c(b);
    ClipSetting cs;
    cs.Apply(c, i, rng);
    Box64 box = EllipseBox(rng, i % 5);
    if (i % 7 == 3) std::swap(box.l, box.r);  // an inverted box is the same box
    box.l = std::clamp(box.l, -2 * kBig + 1, 2 * kBig - 1);
    box.r = std::clamp(box.r, -2 * kBig + 1, 2 * kBig - 1);
    box.t = std::clamp(box.t, -2 * kBig + 1, 2 * kBig - 1);
    box.b = std::clamp(box.b, -2 * kBig + 1, 2 * kBig - 1);
    const int width = i % 4 == 2 ? 1 + static_cast<int>(Pick(rng, 1, 6)) : 1;
    const PenStyle style = i % 11 == 5 ? PenStyle::Clear : (i % 13 == 4 ? PenStyle::DashDot : PenStyle::Solid);
    const bool fill = i % 3 == 0;
    const PenMode mode = modes[(i / 2) % 2];
    c.pen = {kPenColor, width, style, mode};
    c.brush = fill ? Brush(kBrushColor) : Brush(kBrushColor, BrushStyle::Clear);
    c.backgroundMode = BackgroundMode::Opaque;
    c.backgroundColor = kBackColor;
    c.Ellipse(static_cast<int>(box.l), static_cast<int>(box.t), static_cast<int>(box.r), static_cast<int>(box.b));
    Expected e;
    RuleEllipse(e, cs.clip, box.l, box.t, box.r, box.b, width, style, fill, true, mode);
    ASSERT_EQ(FirstDifference(b, e), "") << "case " << i << " box " << box.l << "," << box.t << "," << box.r << ","
                                         << box.b << " pen " << width;
  }
}

// Rows where a pixel centre lies outside the ellipse by less than the rule's tolerance:
// the rule keeps the pixel, an exact integer test would not.
TEST(CanvasEllipseRule, PixelsWithinTheToleranceOutsideTheCurveBelongToTheEllipse) {
  struct Case {
    Box64 box;
    std::int64_t row;
  };
  const Case cases[] = {
      {{-1423, -4297, 1017, 5118}, -3816},
      {{-1799, -307, 6856, 2817}, -155},
      {{-6478, -327, 8275, 9509}, 2447},
      {{-9964, -589, 5700, 6668}, 2998},
  };
  // The run of the row from the centre test in integers, doubled about the centre.
  auto exactRow = [](const Box64& b, std::int64_t y, std::int64_t& a, std::int64_t& z) {
    const __int128 w = b.r - b.l, h = b.b - b.t, yy = 2 * y + 1 - (b.t + b.b);
    a = b.r;
    z = b.l;
    for (std::int64_t x = b.l; x < b.r; ++x) {
      const __int128 xx = 2 * x + 1 - (b.l + b.r);
      if (xx * xx * h * h + yy * yy * w * w <= w * w * h * h) {
        a = std::min(a, x);
        z = std::max(z, x + 1);
      }
    }
  };
  for (const Case& c : cases) {
    const EllipseRule rule{static_cast<double>(c.box.l), static_cast<double>(c.box.t), static_cast<double>(c.box.r),
                           static_cast<double>(c.box.b)};
    std::int64_t ra, rz, ea, ez;
    ASSERT_TRUE(rule.Row(c.row, ra, rz));
    exactRow(c.box, c.row, ea, ez);
    ASSERT_TRUE(ra != ea || rz != ez) << c.box.l;  // the case is one where the tolerance counts
    const Region region = Region::FromEllipse(
        {static_cast<int>(c.box.l), static_cast<int>(c.box.t), static_cast<int>(c.box.r), static_cast<int>(c.box.b)});
    for (std::int64_t x : {ra - 1, ra, ea, ez - 1, rz - 1, rz})
      EXPECT_EQ(region.Contains(static_cast<int>(x), static_cast<int>(c.row)), x >= ra && x < rz) << c.box.l << " " << x;
    // On a canvas, with the row and the pixel the tolerance adds moved into view.
    const std::int64_t dx = ra != ea ? 10 - ra : kW - 10 - (rz - 1), dy = 30 - c.row;
    const Box64 moved{c.box.l + dx, c.box.t + dy, c.box.r + dx, c.box.b + dy};
    for (int width : {1, 2}) {
      Bitmap b(kW, kH);
      Canvas canvas(b);
      canvas.pen = {kPenColor, width, PenStyle::Solid, PenMode::Copy};
      canvas.brush = Brush(kBrushColor);
      canvas.Ellipse(static_cast<int>(moved.l), static_cast<int>(moved.t), static_cast<int>(moved.r),
                     static_cast<int>(moved.b));
      Expected e;
      RuleEllipse(e, Clip{}, moved.l, moved.t, moved.r, moved.b, width, PenStyle::Solid, true, false, PenMode::Copy);
      EXPECT_EQ(FirstDifference(b, e), "") << c.box.l << " pen " << width;
      EXPECT_NE(b.Pixel(ra != ea ? 10 : kW - 10, 30), kWhite) << c.box.l;
    }
    // The whole width of the ellipse on a wide canvas: its outline within the columns.
    if (c.box.r - c.box.l > 3000) continue;
    const int wide = static_cast<int>(c.box.r - c.box.l) + 10;
    const Box64 inView{5, c.box.t + dy, c.box.r - c.box.l + 5, c.box.b + dy};
    Bitmap b(wide, kH);
    Canvas canvas(b);
    canvas.pen = {kPenColor, 1, PenStyle::Solid, PenMode::Copy};
    canvas.brush = Brush(kBrushColor, BrushStyle::Clear);
    canvas.Ellipse(static_cast<int>(inView.l), static_cast<int>(inView.t), static_cast<int>(inView.r),
                   static_cast<int>(inView.b));
    const EllipseRule shape{static_cast<double>(inView.l), static_cast<double>(inView.t),
                            static_cast<double>(inView.r), static_cast<double>(inView.b)};
    std::int64_t wa, wz, xa, xz;
    ASSERT_TRUE(shape.Row(30, wa, wz));
    exactRow(inView, 30, xa, xz);
    ASSERT_TRUE(wa != xa || wz != xz) << c.box.l;  // still a row where the tolerance counts
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < wide; ++x) {
        const bool ring = shape.Has(x, y) && (!shape.Has(x - 1, y) || !shape.Has(x + 1, y) ||
                                              !shape.Has(x, y - 1) || !shape.Has(x, y + 1));
        ASSERT_EQ(b.Pixel(x, y), ring ? kPenColor : kWhite) << c.box.l << " at " << x << "," << y;
      }
  }
}

// Ellipses around the canvas whose edge passes just inside or outside its border or its
// corners: drawn where the edge can be seen, nothing where it cannot.
TEST(CanvasEllipseRule, EdgesNearTheBorderOfTheCanvasAreDrawnExactly) {
  std::vector<Box64> boxes;
  for (std::int64_t k : {-1, 0, 1, 2, 3, 5, 12, 40}) {
    boxes.push_back({-k, -k, kW + k, kH + k});
    boxes.push_back({-k - 3000, -k, kW + k, kH + k});  // the right edge only
    boxes.push_back({-k, -k - 3000, kW + k, kH + k});  // the bottom edge only
  }
  // Circles about the centre whose edge passes the corners.
  const double corner = std::hypot(kW / 2.0, kH / 2.0);
  for (int d = -2; d <= 2; ++d) {
    const std::int64_t r = static_cast<std::int64_t>(corner) + d;
    boxes.push_back({kW / 2 - r, kH / 2 - r, kW / 2 + r, kH / 2 + r});
  }
  for (const Box64& box : boxes)
    for (int width : {1, 3}) {
      Bitmap b(kW, kH);
      Canvas c(b);
      c.pen = {kPenColor, width, PenStyle::Solid, PenMode::Copy};
      c.brush = Brush(kBrushColor, BrushStyle::Clear);
      c.Ellipse(static_cast<int>(box.l), static_cast<int>(box.t), static_cast<int>(box.r), static_cast<int>(box.b));
      Expected e;
      RuleEllipse(e, Clip{}, box.l, box.t, box.r, box.b, width, PenStyle::Solid, false, false, PenMode::Copy);
      EXPECT_EQ(FirstDifference(b, e), "") << box.l << "," << box.t << "," << box.r << "," << box.b << " pen " << width;
    }
}

// Circles of every size that fits, at even and odd places, whole on the canvas and cut by
// its border or a clip rectangle.
TEST(CanvasEllipseRule, CirclesOfEverySizeDrawTheExactPixelsOfTheRule) {
  for (int d = 1; d <= kH + 4; ++d)
    for (int place = 0; place < 4; ++place) {
      const std::int64_t l = place == 3 ? kW - d / 2 : 1 + place + (kW - d - 4) * place / 3;
      const std::int64_t t = place == 2 ? -d / 3 : (kH - d) / 2 + place % 2;
      for (bool clip : {false, true}) {
        Bitmap b(kW, kH);
        Canvas c(b);
        Clip rule;
        if (clip) {
          c.SetClipRect({static_cast<int>(l) + d / 4, 0, kW, kH});
          rule.box = c.ClipRect();
        }
        c.pen = {kPenColor, 1, PenStyle::Solid, PenMode::Copy};
        c.brush = Brush(kBrushColor, d % 2 ? BrushStyle::Clear : BrushStyle::Solid);
        c.Ellipse(static_cast<int>(l), static_cast<int>(t), static_cast<int>(l + d), static_cast<int>(t + d));
        Expected e;
        RuleEllipse(e, rule, l, t, l + d, t + d, 1, PenStyle::Solid, d % 2 == 0, false, PenMode::Copy);
        ASSERT_EQ(FirstDifference(b, e), "") << "size " << d << " at " << l << "," << t << (clip ? " clipped" : "");
      }
    }
}

// A box whose thin solid outline is drawn, within the clip rectangle or not.
struct OutlineCase {
  Box64 box;
  bool clip;
};

// Each case's thin solid outline has the pixels of the rule (cut by `clip` where asked).
void ExpectThinOutlinesOfTheRule(const std::vector<OutlineCase>& cases, Rect clip) {
  for (const OutlineCase& k : cases) {
    Bitmap b(kW, kH);
    Canvas c(b);
    Clip rule;
    if (k.clip) {
      c.SetClipRect(clip);
      rule.box = c.ClipRect();
    }
    c.pen = {kPenColor, 1, PenStyle::Solid, PenMode::Copy};
    c.brush = Brush(kBrushColor, BrushStyle::Clear);
    c.Ellipse(static_cast<int>(k.box.l), static_cast<int>(k.box.t), static_cast<int>(k.box.r), static_cast<int>(k.box.b));
    Expected e;
    RuleEllipse(e, rule, k.box.l, k.box.t, k.box.r, k.box.b, 1, PenStyle::Solid, false, false, PenMode::Copy);
    ASSERT_EQ(FirstDifference(b, e), "") << "box " << k.box.l << "," << k.box.t << "," << k.box.r << "," << k.box.b
                                         << (k.clip ? " clipped" : "");
  }
}

// Thin solid outlines of every box up to 28 x 28, whole on the canvas, cut by its top
// left corner and cut by a clip rectangle across the middle, and of boxes around 406 x 406
// (where the exact test of the outline's walk stops serving) whose edge crosses the
// canvas on each side.
TEST(CanvasEllipseRule, OutlinesOfEverySmallBoxAndOfLargeBoxesAreTheRulesPixels) {
  using Case = OutlineCase;
  std::vector<Case> cases;
  for (std::int64_t w = 1; w <= 28; ++w)
    for (std::int64_t h = 1; h <= 28; ++h) {
      cases.push_back({{30, 20, 30 + w, 20 + h}, false});
      cases.push_back({{-w / 3, -h / 2, -w / 3 + w, -h / 2 + h}, false});
      cases.push_back({{40, 10, 40 + w, 10 + h}, true});
    }
  for (std::int64_t w : {400, 405, 406, 407, 410})
    for (std::int64_t h : {400, 405, 406, 407}) {
      cases.push_back({{-w + 40, 5, 40, 5 + h}, false});                 // the right edge
      cases.push_back({{20, -h + 30, 20 + w, 30}, false});                // the bottom edge
      cases.push_back({{60, 20, 60 + w, 20 + h}, true});                  // the top left edge
      cases.push_back({{kW - 30, -h / 2 + 30, kW - 30 + w, h / 2 + 30}, false});   // the left edge
    }
  ExpectThinOutlinesOfTheRule(cases, {kW / 2, kH / 3, kW - 7, kH - 5});
}

// Thin solid outlines of circles and ellipses cut by the canvas's border on each side and
// at each corner, by a clip rectangle inside their box and by one across their edge, tiny
// to large: the pixels their images about the axes and diagonals put inside the limit.
TEST(CanvasEllipseRule, CutOutlinesHaveThePixelsOfTheRuleOnEverySide) {
  using Case = OutlineCase;
  std::vector<Case> cases;
  for (std::int64_t w : {1, 2, 3, 4, 5, 7, 8, 13, 20, 33, 50, 64, 101, 160, 250, 405, 406})
    for (std::int64_t h : {w, w + 1, w + w / 3 + 2}) {
      // Centre positions: at each side and corner of the canvas, a third and two thirds
      // of the box inside.
      for (std::int64_t depth : {w / 3, 2 * w / 3 + 1}) {
        const std::int64_t xs[] = {depth - w / 2, kW / 2, kW - depth + w / 2};
        for (int i = 0; i < 3; ++i)
          for (int j = 0; j < 3; ++j) {
            if (i == 1 && j == 1) continue;
            const std::int64_t cy = j == 0 ? depth * h / std::max<std::int64_t>(w, 1) - h / 2
                                           : (j == 1 ? kH / 2 : kH - depth * h / std::max<std::int64_t>(w, 1) + h / 2);
            const std::int64_t l = xs[i] - w / 2, t = cy - h / 2;
            cases.push_back({{l, t, l + w, t + h}, false});
          }
      }
      // Around the clip rectangle: the box about its centre, and the box across its corner.
      const std::int64_t l = kW / 2 - w / 2, t = kH / 2 - h / 2;
      cases.push_back({{l, t, l + w, t + h}, true});
      cases.push_back({{kW / 3 - w / 2, kH / 2 - h / 2, kW / 3 - w / 2 + w, kH / 2 - h / 2 + h}, true});
    }
  ExpectThinOutlinesOfTheRule(cases, {kW / 3, kH / 4, kW - 13, kH - 9});
}

// Cut outlines are written in stretches of the walk, one for each set of images inside the
// clip: circles and boxes one pixel off a circle, from tiny to larger than the canvas,
// under clip rectangles of every size and place, so that the sets change anywhere along
// the walk and any set of the eight images comes up.
TEST(CanvasEllipseRule, OutlinesUnderRandomClipsHaveThePixelsOfTheRule) {
  std::mt19937 rng(23);
  for (int i = 0; i < 700; ++i) {
    const std::int64_t w = i % 7 == 0 ? Pick(rng, 1, 6) : Pick(rng, 1, 3 * kW / 2);
    const std::int64_t h = std::max<std::int64_t>(1, w + Pick(rng, -1, 1));
    const std::int64_t l = Pick(rng, -w, kW), t = Pick(rng, -h, kH);
    const int cl = static_cast<int>(Pick(rng, 0, kW - 2)), ct = static_cast<int>(Pick(rng, 0, kH - 2));
    const Rect clip{cl, ct, static_cast<int>(Pick(rng, cl + 1, kW)), static_cast<int>(Pick(rng, ct + 1, kH))};
    ExpectThinOutlinesOfTheRule({{{l, t, l + w, t + h}, true}}, clip);
  }
}

// Circles and boxes one pixel off a circle, small to far larger than the canvas, whose
// edge passes a few pixels inside or outside a random point of the clip at a random
// angle: the centre mostly lies far outside, a short arc of one image or of several, or
// of none, comes into the clip, and the walk runs in and out of it anywhere along the
// curve. Clips are the canvas, boxes and strips one to three pixels wide.
TEST(CanvasEllipseRule, ArcsThatBarelyComeIntoTheClipHaveThePixelsOfTheRule) {
  std::mt19937 rng(41);
  for (int i = 0; i < 900; ++i) {
    const std::int64_t w = Pick(rng, 2, i % 3 == 0 ? 60 : 2000);
    const std::int64_t h = std::max<std::int64_t>(1, w + (i % 4 == 0 ? 0 : Pick(rng, -1, 1)));
    Rect clip{0, 0, kW, kH};
    switch (i % 4) {
      case 1: {
        const int x = static_cast<int>(Pick(rng, 0, kW - 1)), y = static_cast<int>(Pick(rng, 0, kH - 1));
        clip = {x, y, static_cast<int>(Pick(rng, x + 1, kW)), static_cast<int>(Pick(rng, y + 1, kH))};
        break;
      }
      case 2: {
        const int x = static_cast<int>(Pick(rng, 0, kW - 3));
        clip = {x, 0, x + static_cast<int>(Pick(rng, 1, 3)), kH};
        break;
      }
      case 3: {
        const int y = static_cast<int>(Pick(rng, 0, kH - 3));
        clip = {0, y, kW, y + static_cast<int>(Pick(rng, 1, 3))};
        break;
      }
      default: break;
    }
    const double angle = std::uniform_real_distribution<double>(0, 6.283185307179586)(rng);
    const double px = static_cast<double>(Pick(rng, clip.left, clip.right - 1));
    const double py = static_cast<double>(Pick(rng, clip.top, clip.bottom - 1));
    const double off = static_cast<double>(Pick(rng, -4, 4));
    const double cx = px - (static_cast<double>(w) / 2 + off) * std::cos(angle);
    const double cy = py - (static_cast<double>(h) / 2 + off) * std::sin(angle);
    const std::int64_t l = static_cast<std::int64_t>(std::floor(cx - static_cast<double>(w) / 2));
    const std::int64_t t = static_cast<std::int64_t>(std::floor(cy - static_cast<double>(h) / 2));
    ExpectThinOutlinesOfTheRule({{{l, t, l + w, t + h}, true}}, clip);
  }
}

TEST(CanvasEllipseRule, EllipseRegionsHoldThePixelsOfTheRule) {
  std::mt19937 rng(5);
  for (int i = 0; i < 400; ++i) {
    const Box64 box = EllipseBox(rng, i % 4);
    const Rect r{static_cast<int>(box.l), static_cast<int>(box.t), static_cast<int>(box.r), static_cast<int>(box.b)};
    const Region region = Region::FromEllipse(r);
    const EllipseRule rule{static_cast<double>(box.l), static_cast<double>(box.t), static_cast<double>(box.r),
                           static_cast<double>(box.b)};
    // The region's pixels in a window around the canvas.
    const Rect window{-5, -5, kW + 5, kH + 5};
    std::vector<bool> held(static_cast<std::size_t>(window.Width() * window.Height()), false);
    for (const Rect& rc : region.Rects())
      for (int y = std::max(rc.top, window.top); y < std::min(rc.bottom, window.bottom); ++y)
        for (int x = std::max(rc.left, window.left); x < std::min(rc.right, window.right); ++x)
          held[static_cast<std::size_t>((y - window.top) * window.Width() + (x - window.left))] = true;
    for (int y = window.top; y < window.bottom; ++y)
      for (int x = window.left; x < window.right; ++x)
        ASSERT_EQ(held[static_cast<std::size_t>((y - window.top) * window.Width() + (x - window.left))], rule.Has(x, y))
            << "case " << i << " box " << box.l << "," << box.t << "," << box.r << "," << box.b << " at " << x << ","
            << y;
  }
}

}  // namespace
