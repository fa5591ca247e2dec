#include "platform/Canvas.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QScreen>
#include <QPainter>
#include <QRegion>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <tuple>
#include <type_traits>
#include <utility>

#include "platform/FontMap.h"
#include "platform/QtBridge.h"

namespace plat {
namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;
// Wide strokes are sampled a little above and left of the pixel centre, so that a pen of
// even width covers a whole number of pixels on each side.
constexpr double kStrokeBias = 1.0 / 64;

inline std::uint32_t ToPixel(Color c) {
  Color rgb = ResolveColor(c);
  return 0xFF000000u | (static_cast<std::uint32_t>(ColorRed(rgb)) << 16) |
         (static_cast<std::uint32_t>(ColorGreen(rgb)) << 8) | static_cast<std::uint32_t>(ColorBlue(rgb));
}

inline std::uint32_t ApplyRop(std::uint32_t dst, std::uint32_t src, PenMode mode) {
  switch (mode) {
    case PenMode::Copy: return src;
    case PenMode::Mask: return (src & dst) | 0xFF000000u;
    case PenMode::Merge: return src | dst;
    case PenMode::Xor: return (src ^ dst) | 0xFF000000u;
    case PenMode::NotXor: return ~(src ^ dst) | 0xFF000000u;
    case PenMode::Not: return ~dst | 0xFF000000u;
  }
  return src;
}

inline std::uint32_t ApplyCopyMode(std::uint32_t dst, std::uint32_t src, CopyMode mode) {
  switch (mode) {
    case CopyMode::Copy: return src;
    case CopyMode::And: return (src & dst) | 0xFF000000u;
    case CopyMode::Or: return src | dst;
    case CopyMode::Xor: return (src ^ dst) | 0xFF000000u;
  }
  return src;
}

// Rows of the six hatches, bit 0x80 is the leftmost pixel.
constexpr std::uint8_t kHatches[6][8] = {
    {0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0x00},  // horizontal
    {0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08, 0x08},  // vertical
    {0x80, 0x40, 0x20, 0x10, 0x08, 0x04, 0x02, 0x01},  // forward diagonal "\"
    {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80},  // backward diagonal "/"
    {0x08, 0x08, 0x08, 0xFF, 0x08, 0x08, 0x08, 0x08},  // cross
    {0x81, 0x42, 0x24, 0x18, 0x18, 0x24, 0x42, 0x81},  // diagonal cross
};

// Dash patterns of one-pixel styled pens, in pixels: on, off, on, off...
struct DashPattern {
  int count;
  int lengths[6];
  int period;
};
constexpr DashPattern kDashes[4] = {
    {2, {18, 6}, 24},                // dash
    {2, {3, 3}, 6},                  // dot
    {4, {9, 6, 3, 6}, 24},           // dash-dot
    {6, {9, 3, 3, 3, 3, 3}, 24},     // dash-dot-dot
};

const DashPattern* DashOf(PenStyle s) {
  switch (s) {
    case PenStyle::Dash: return &kDashes[0];
    case PenStyle::Dot: return &kDashes[1];
    case PenStyle::DashDot: return &kDashes[2];
    case PenStyle::DashDotDot: return &kDashes[3];
    default: return nullptr;
  }
}

// Whether position `pos` of a pattern is a dash (true) or a gap.
bool DashOn(const DashPattern& d, std::int64_t pos) {
  std::int64_t p = pos % d.period;
  if (p < 0) p += d.period;
  for (int i = 0; i < d.count; ++i) {
    if (p < d.lengths[i]) return (i % 2) == 0;
    p -= d.lengths[i];
  }
  return true;
}

// Sorts spans by row and start and merges overlapping or touching ones of a row.
void NormaliseSpans(std::vector<Canvas::Span>& spans) {
  std::sort(spans.begin(), spans.end(), [](const Canvas::Span& a, const Canvas::Span& b) {
    return a.y != b.y ? a.y < b.y : a.x0 < b.x0;
  });
  std::size_t out = 0;
  for (std::size_t i = 0; i < spans.size(); ++i) {
    const Canvas::Span& s = spans[i];
    if (s.x1 <= s.x0) continue;
    if (out > 0 && spans[out - 1].y == s.y && s.x0 <= spans[out - 1].x1) {
      spans[out - 1].x1 = std::max(spans[out - 1].x1, s.x1);
    } else {
      spans[out++] = s;
    }
  }
  spans.resize(out);
}

// std::ceil and std::floor, by conversion where the value fits (the library calls cost
// more than the rest of a row of a wide line). A zero may lose its sign.
inline double CeilOf(double v) {
  if (!(std::fabs(v) < 4e15)) return std::ceil(v);
  const double t = static_cast<double>(static_cast<std::int64_t>(v));
  return t < v ? t + 1 : t;
}
inline double FloorOf(double v) {
  if (!(std::fabs(v) < 4e15)) return std::floor(v);
  const double t = static_cast<double>(static_cast<std::int64_t>(v));
  return t > v ? t - 1 : t;
}

// Pixels [ceil(lo), floor(hi)] of a closed interval, limited to [minX, maxX).
void AddClosedSpan(std::vector<Canvas::Span>& out, int y, double lo, double hi, int minX, int maxX) {
  if (!(lo <= hi)) return;
  double a = CeilOf(lo - 1e-9);
  double b = FloorOf(hi + 1e-9) + 1;
  a = std::max(a, static_cast<double>(minX));
  b = std::min(b, static_cast<double>(maxX));
  if (a < b) out.push_back({y, static_cast<int>(a), static_cast<int>(b)});
}

int ClampToInt(double v) {
  if (!(v == v)) return 0;
  if (v > 2e9) return 2000000000;
  if (v < -2e9) return -2000000000;
  return static_cast<int>(v);
}

Rect Normalised(int x1, int y1, int x2, int y2) {
  return {std::min(x1, x2), std::min(y1, y2), std::max(x1, x2), std::max(y1, y2)};
}

Rect Intersect(const Rect& a, const Rect& b) {
  Rect r{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
  if (r.IsEmpty()) return {};
  return r;
}

}  // namespace

// ---- Ellipses and polygons as pixel runs -------------------------------------------------

namespace {

// Sets pixels [x0, x1) of a row; outlines give mostly runs of a few pixels.
[[gnu::always_inline]] inline void FillRun(std::uint32_t* line, int x0, int x1, std::uint32_t color) {
  const int n = x1 - x0;
  if (n <= 4) {
    if (n <= 0) return;
    // Four stores within the run, the last pixel taken again for a shorter one.
    std::uint32_t* p = line + x0;
    const int last = n - 1;
    p[0] = color;
    p[std::min(1, last)] = color;
    p[std::min(2, last)] = color;
    p[last] = color;
    return;
  }
  if (n <= 16) {
    // Four pixels at a time, the first and last four taken again for runs between.
    const std::uint32_t quad[4] = {color, color, color, color};
    std::uint32_t* p = line + x0;
    std::memcpy(p, quad, sizeof quad);
    std::memcpy(p + n - 4, quad, sizeof quad);
    if (n > 8) {
      std::memcpy(p + 4, quad, sizeof quad);
      std::memcpy(p + n - 8, quad, sizeof quad);
    }
    return;
  }
  std::fill(line + x0, line + x1, color);
}

// Sets runs [left, left + n) and [right, right + n) of two rows (which may be one).
[[gnu::always_inline]] inline void FillFourRuns(std::uint32_t* row, std::uint32_t* other, int left, int right, int n, std::uint32_t color) {
  if (n <= 2) {
    row[left] = color;
    row[right] = color;
    other[left] = color;
    other[right] = color;
    if (n == 2) {
      row[left + 1] = color;
      row[right + 1] = color;
      other[left + 1] = color;
      other[right + 1] = color;
    }
    return;
  }
  FillRun(row, left, left + n, color);
  FillRun(row, right, right + n, color);
  FillRun(other, left, left + n, color);
  FillRun(other, right, right + n, color);
}

// Runs of one colour set straight into the rows of a picture.
struct SolidRuns {
  std::uint32_t* bits;
  std::ptrdiff_t stride;
  std::uint32_t color;
  void operator()(int y, int x0, int x1) const { FillRun(bits + y * stride, x0, x1, color); }
  void Pair(int y, int m, int x0, int x1) const {
    FillRun(bits + y * stride, x0, x1, color);
    FillRun(bits + m * stride, x0, x1, color);
  }
};

// Runs handed one by one to a function of (y, x0, x1).
template <class F>
struct RunsTo {
  F f;
  void operator()(int y, int x0, int x1) { f(y, x0, x1); }
  void Pair(int y, int m, int x0, int x1) {
    f(y, x0, x1);
    f(m, x0, x1);
  }
};
template <class F>
RunsTo(F) -> RunsTo<F>;

// The ellipse inscribed in a box; a pixel belongs to it when its centre does. Row y
// (as a double, on or below the box's top) holds the pixels [a, b) found here, in floating
// point with a tolerance of 1e-9 at both ends: this is the rule every ellipse follows.
// False when the row holds none.
bool EllipseRowByRule(double left, double top, double right, double bottom, double y, double& a, double& b) {
  const double cx = (left + right) / 2, cy = (top + bottom) / 2;
  const double ax = (right - left) / 2, ay = (bottom - top) / 2;
  const double t = (y + 0.5 - cy) / ay;
  const double q = 1 - t * t;
  if (q < 0) return false;
  const double hw = ax * std::sqrt(q);
  const double lo = cx - hw - 0.5, hi = cx + hw - 0.5;
  if (!(lo <= hi)) return false;
  a = std::ceil(lo - 1e-9);
  b = std::floor(hi + 1e-9) + 1;
  return a < b;
}

// A box with 64-bit sides (pens widen boxes beyond int).
struct Box64 {
  std::int64_t left, top, right, bottom;
  bool IsEmpty() const { return right <= left || bottom <= top; }
};

// The rows of the ellipse in an integer box from its top down to its middle, one after
// the other; the rows below the middle mirror them (the rule gives a row and its mirror
// image the same run).
//
// In coordinates doubled about the centre, X = 2x + 1 - (left + right) and
// Y = 2y + 1 - (top + bottom), the pixel centre lies in the ellipse of width W and height
// H when F = X^2 H^2 + Y^2 W^2 - W^2 H^2 <= 0. The run of a row is -Xm..Xm, Xm the largest
// X of the row's parity with F <= 0. Down to the middle Xm only grows: the next row adds
// (4Y + 4) W^2 to F, and a step of X by 2 adds (4X + 4) H^2; both increments grow by
// constants, so a row costs a few additions (the first row is found from a square root
// and put right exactly).
//
// The exact test and the rule agree wherever the first pixel outside lies further than
// 2^-28 from the curve, the rule's tolerance and rounding being far below that for boxes
// within the bounds below. A row whose outside pixel lies closer is found by the rule
// itself; so is every row of a larger box.
class UpperRows {
 public:
  explicit UpperRows(const Box64& box) : box_(box) {
    const std::int64_t w = box.right - box.left, h = box.bottom - box.top;
    auto small = [](std::int64_t v) { return v >= -kExactCoord && v <= kExactCoord; };
    exact_ = w >= 1 && h >= 1 && w <= kExactSide && h <= kExactSide && small(box.left) && small(box.top) &&
             small(box.right) && small(box.bottom);
    if (!exact_) return;
    w2_ = w * w;
    h2_ = h * h;
    parity_ = (w + 1) & 1;
    lowest_ = parity_ ? -1 : 0;  // -1: no pixel (a row without a centre pixel)
    sum_ = box.left + box.right - 1;
    // F of the first pixel outside is at least this when its distance is 2^-28 or more:
    // the distance is at least F / (4 H^2 (W + 1)).
    closeF_ = (4 * h2_ * (w + 1) + (std::int64_t{1} << 28) - 1) >> 28;
  }

  // The run [a, b) of row y (empty when a >= b): a row of the upper half, at first any,
  // then each time the row below the last.
  [[gnu::always_inline]] void Row(std::int64_t y, std::int64_t& a, std::int64_t& b) {
    if (exact_) {
      if (started_)
        Advance();
      else
        Start(2 * y + 1 - (box_.top + box_.bottom));
      started_ = true;
      lastExact_ = outF_ >= closeF_;
      if (lastExact_) {
        a = (sum_ - x_) >> 1;  // both even
        b = ((sum_ + x_) >> 1) + 1;
        return;
      }
    }
    double da = 0, db = 0;
    if (!EllipseRowByRule(static_cast<double>(box_.left), static_cast<double>(box_.top),
                          static_cast<double>(box_.right), static_cast<double>(box_.bottom), static_cast<double>(y),
                          da, db)) {
      a = b = 0;
      return;
    }
    a = static_cast<std::int64_t>(std::clamp(da, -kFar, kFar));
    b = static_cast<std::int64_t>(std::clamp(db, -kFar, kFar));
  }

  // Whether the last row came from the exact test: its run then lies symmetric about the
  // centre, a + b = left + right.
  bool LastExact() const { return lastExact_; }

 private:
  static constexpr std::int64_t kExactSide = std::int64_t{1} << 14;
  static constexpr std::int64_t kExactCoord = std::int64_t{1} << 19;
  static constexpr double kFar = 4e18;

  // The edge of row yy from a square root, put right exactly.
  void Start(std::int64_t yy) {
    const std::int64_t rhs = w2_ * h2_ - yy * yy * w2_;  // Xm^2 H^2 <= rhs
    std::int64_t x = static_cast<std::int64_t>(std::sqrt(static_cast<double>(rhs) / static_cast<double>(h2_)));
    if (((x - parity_) & 1) != 0) --x;
    x_ = std::max(x, lowest_);
    f_ = x_ * x_ * h2_ - rhs;
    while (f_ > 0 && x_ > lowest_) {
      x_ -= 2;
      f_ -= (4 * x_ + 4) * h2_;
    }
    up_ = (4 * x_ + 4) * h2_;
    down_ = (4 * yy + 4) * w2_;
    Climb();
  }

  // To the row below.
  void Advance() {
    f_ += down_;
    down_ += 8 * w2_;
    // One step of X without a branch (rows at the sides take at most one), more in a loop.
    const std::int64_t mask = -static_cast<std::int64_t>(f_ + up_ <= 0);
    f_ += up_ & mask;
    x_ += 2 & mask;
    up_ += (8 * h2_) & mask;
    Climb();
  }

  void Climb() {
    for (;;) {
      outF_ = f_ + up_;  // F of the first X outside
      if (outF_ > 0) return;
      f_ = outF_;
      x_ += 2;
      up_ += 8 * h2_;
    }
  }

  Box64 box_;
  bool exact_ = false;
  bool started_ = false;
  bool lastExact_ = false;
  std::int64_t w2_ = 0, h2_ = 0, parity_ = 0, lowest_ = 0, sum_ = 0, closeF_ = 0;
  std::int64_t x_ = 0, f_ = 0, up_ = 0, down_ = 0, outF_ = 0;
};

using RowRuns = std::vector<std::pair<int, int>>;

// The runs of a range of rows of the ellipse in an integer box, with their ends held to
// [minX, maxX] (a run that lies beyond becomes empty or reaches just past the limit,
// which is all that the outline needs to know of it). Only the upper half is worked out.
class EllipseTable {
 public:
  // Rows [y0, y1), rows of the box.
  EllipseTable(const Box64& box, std::int64_t y0, std::int64_t y1, int minX, int maxX, RowRuns& store)
      : store_(store), mirror_(box.top + box.bottom - 1) {
    store.clear();
    if (y0 >= y1) return;
    // The last row of the upper half: 2y + 1 <= top + bottom.
    const std::int64_t mid = (box.top + box.bottom - 1) >> 1;
    std::int64_t c0, c1;
    if (y1 - 1 <= mid) {
      c0 = y0;
      c1 = y1 - 1;
    } else if (y0 > mid) {
      c0 = mirror_ - (y1 - 1);
      c1 = mirror_ - y0;
    } else {
      c0 = std::min(y0, mirror_ - (y1 - 1));
      c1 = mid;
    }
    first_ = c0;
    UpperRows rows(box);
    for (std::int64_t y = c0; y <= c1; ++y) {
      std::int64_t a, b;
      rows.Row(y, a, b);
      store.push_back({static_cast<int>(std::clamp<std::int64_t>(a, minX, maxX)),
                       static_cast<int>(std::clamp<std::int64_t>(b, minX, maxX))});
    }
  }

  // The run of row y, one of the rows asked for.
  std::pair<int, int> At(std::int64_t y) const {
    const std::int64_t c = std::min(y, mirror_ - y);
    return store_[static_cast<std::size_t>(c - first_)];
  }

 private:
  const RowRuns& store_;
  std::int64_t mirror_;
  std::int64_t first_ = 0;
};

// The runs of the ellipse in `box`, limited to the rows and columns of `limit`;
// `out(y, x0, x1)` takes each run, top to bottom.
template <class Out>
void AddEllipseRuns(const Box64& box, const Rect& limit, RowRuns& store, Out&& out) {
  if (box.IsEmpty() || limit.IsEmpty()) return;
  const std::int64_t y0 = std::max<std::int64_t>(box.top, limit.top);
  const std::int64_t y1 = std::min<std::int64_t>(box.bottom, limit.bottom);
  if (y0 >= y1) return;
  const EllipseTable rows(box, y0, y1, limit.left, limit.right, store);
  for (std::int64_t y = y0; y < y1; ++y) {
    const auto [a, b] = rows.At(y);
    if (a < b) out(static_cast<int>(y), a, b);
  }
}

// The one-pixel outline: the pixels of the ellipse with a neighbour (left, right, above or
// below) outside it, limited to `limit`. A row below the middle has the mirror images of
// the neighbours of its mirror image above, and so the same runs: the upper half is
// worked out, and each of its rows gives the runs of both (rows come in no order).
// kCut: the ellipse reaches beyond the limit's columns, its runs are cut to them;
// kCutRows: beyond its rows, some rows are left out.
template <bool kCut, bool kCutRows, class Out>
void OutlineRows(const Box64& box, const Rect& limit, Out&& out) {
  const std::int64_t y0 = std::max<std::int64_t>(box.top, limit.top);
  const std::int64_t y1 = std::min<std::int64_t>(box.bottom, limit.bottom);
  if (y0 >= y1) return;
  // Row y mirrors row `mirror - y`; rows up to `mid` form the upper half.
  const std::int64_t mirror = box.top + box.bottom - 1, mid = mirror >> 1;
  const bool oddHeight = mirror - mid == mid;  // the middle row is its own mirror image
  // The rows of the upper half that are or mirror the rows to draw.
  std::int64_t c0, c1;
  if (y1 - 1 <= mid) {
    c0 = y0;
    c1 = y1 - 1;
  } else if (y0 > mid) {
    c0 = mirror - (y1 - 1);
    c1 = mirror - y0;
  } else {
    c0 = std::min(y0, mirror - (y1 - 1));
    c1 = mid;
  }
  // Runs that reach beyond the limit are held to just past it, all that counts of them.
  const int lo = limit.left - 1, hi = limit.right + 1;
  UpperRows rows(box);
  auto next = [&](std::int64_t y) {
    std::int64_t a, b;
    rows.Row(y, a, b);
    if constexpr (kCut)
      return std::pair<int, int>{static_cast<int>(std::clamp<std::int64_t>(a, lo, hi)),
                                 static_cast<int>(std::clamp<std::int64_t>(b, lo, hi))};
    else
      return std::pair<int, int>{static_cast<int>(a), static_cast<int>(b)};
  };
  auto giveRun = [&](std::int64_t c, int a, int b) {
    const std::int64_t m = mirror - c;
    if constexpr (kCut) {
      if (c >= y0 && c < y1) out(static_cast<int>(c), a, b);
      if (m != c && m >= y0 && m < y1) out(static_cast<int>(m), a, b);
    } else {
      const bool rowIn = !kCutRows || (c >= y0 && c < y1);
      const bool otherIn = m != c && (!kCutRows || (m >= y0 && m < y1));
      if (rowIn && otherIn)
        out.Pair(static_cast<int>(c), static_cast<int>(m), a, b);
      else if (rowIn)
        out(static_cast<int>(c), a, b);
      else if (otherIn)
        out(static_cast<int>(m), a, b);
    }
  };
  // Rows outside the box are empty.
  std::pair<int, int> up{0, 0};
  bool upExact = false;
  if (c0 > box.top) {
    up = next(c0 - 1);
    upExact = rows.LastExact();
  }
  std::pair<int, int> at = next(c0), down;
  bool atExact = rows.LastExact(), downExact;
  [[maybe_unused]] const int across = static_cast<int>(box.left + box.right);
  for (std::int64_t c = c0; c <= c1; ++c) {
    if (c < mid) {
      down = next(c + 1);
      downExact = rows.LastExact();
    } else {
      down = oddHeight ? up : at;  // the row below the middle mirrors one of these
      downExact = oddHeight ? upExact : atExact;
    }
    if constexpr (!kCut && std::is_same_v<std::remove_cvref_t<Out>, SolidRuns>) {
      // Three exact rows under the first: the left run of the row mirrors its right run,
      // and the row its mirror image, four runs of one length.
      if (c > box.top && upExact && atExact && downExact) {
        const int innerA = std::max({at.first + 1, up.first, down.first}), innerZ = across - innerA;
        // Rows outside the limit are left out (the pixels of a row in it are written twice
        // then, to no effect).
        const std::int64_t m = mirror - c;
        const bool rowIn = !kCutRows || (c >= y0 && c < y1), otherIn = !kCutRows || (m >= y0 && m < y1);
        std::uint32_t* const row = out.bits + (rowIn ? c : m) * out.stride;
        std::uint32_t* const other = out.bits + (otherIn ? m : c) * out.stride;
        if (innerA >= innerZ) {
          FillRun(row, at.first, at.second, out.color);
          FillRun(other, at.first, at.second, out.color);
        } else {
          FillFourRuns(row, other, at.first, innerZ, innerA - at.first, out.color);
        }
        up = at;
        upExact = atExact;
        at = down;
        atExact = downExact;
        continue;
      }
    }
    int s0 = at.first, s1 = at.second;
    if constexpr (kCut) {
      s0 = std::max(s0, limit.left);
      s1 = std::min(s1, limit.right);
    }
    if (s0 < s1) {
      // The inner pixels have all four neighbours inside (none when a neighbour row is empty).
      const int innerA = std::max({at.first + 1, up.first, down.first});
      const int innerZ = std::min({at.second - 1, up.second, down.second});
      if (innerA >= innerZ) {
        giveRun(c, s0, s1);
      } else if constexpr (kCut) {
        const int l = std::clamp(innerA, s0, s1), r = std::clamp(innerZ, s0, s1);
        if (s0 < l) giveRun(c, s0, l);
        if (r < s1) giveRun(c, r, s1);
      } else {
        giveRun(c, s0, innerA);
        giveRun(c, innerZ, s1);
      }
    }
    up = at;
    upExact = atExact;
    at = down;
    atExact = downExact;
  }
}

// The one-pixel outline of an ellipse in one colour, cut to the limit, when every
// row comes from the exact test (false, with some rows painted, when one does not: the
// caller then paints it all again, to the same pixels). The test of UpperRows with its
// state in locals: a row's run is symmetric about the centre, and in the upper half the
// row below never narrows the inner pixels, so a row's left and right runs have the length
// max(1, (X - Xup) / 2) and give four runs with the mirror image of the row.
template <bool kCutRows, bool kCutColumns>
bool SolidOutline(const Box64& box, const Rect& limit, const SolidRuns& out) {
  constexpr std::int64_t kExactSide = std::int64_t{1} << 14, kExactCoord = std::int64_t{1} << 19;
  const std::int64_t w = box.right - box.left, h = box.bottom - box.top;
  auto small = [](std::int64_t v) { return v >= -kExactCoord && v <= kExactCoord; };
  if (!(w >= 1 && h >= 1 && w <= kExactSide && h <= kExactSide && small(box.left) && small(box.top) &&
        small(box.right) && small(box.bottom)))
    return false;
  const std::int64_t y0 = std::max<std::int64_t>(box.top, limit.top);
  const std::int64_t y1 = std::min<std::int64_t>(box.bottom, limit.bottom);
  if (y0 >= y1) return true;
  const std::int64_t mirror = box.top + box.bottom - 1, mid = mirror >> 1;
  std::int64_t c0, c1;
  if (y1 - 1 <= mid) {
    c0 = y0;
    c1 = y1 - 1;
  } else if (y0 > mid) {
    c0 = mirror - (y1 - 1);
    c1 = mirror - y0;
  } else {
    c0 = std::min(y0, mirror - (y1 - 1));
    c1 = mid;
  }
  const std::int64_t w2 = w * w, h2 = h * h, w8 = 8 * w2, h8 = 8 * h2;
  const std::int64_t parity = (w + 1) & 1, lowest = parity ? -1 : 0, sum = box.left + box.right - 1;
  const std::int64_t closeF = (4 * h2 * (w + 1) + (std::int64_t{1} << 28) - 1) >> 28;
  const int across = static_cast<int>(box.left + box.right);
  // The walk starts a row above the first one drawn, for its upper neighbour.
  const std::int64_t start = c0 > box.top ? c0 - 1 : c0;
  const std::int64_t yy = 2 * start + 1 - (box.top + box.bottom);
  const std::int64_t rhs = w2 * h2 - yy * yy * w2;
  std::int64_t x = static_cast<std::int64_t>(std::sqrt(static_cast<double>(rhs) / static_cast<double>(h2)));
  if (((x - parity) & 1) != 0) --x;
  x = std::max(x, lowest);
  std::int64_t f = x * x * h2 - rhs;
  while (f > 0 && x > lowest) {
    x -= 2;
    f -= (4 * x + 4) * h2;
  }
  std::int64_t up = (4 * x + 4) * h2, down = (4 * yy + 4) * w2, outF;
  for (;;) {
    outF = f + up;
    if (outF > 0) break;
    f = outF;
    x += 2;
    up += h8;
  }
  if (outF < closeF) return false;
  std::int64_t xUp = x;
  bool first = start == c0;  // the top row of the box: its upper neighbour is empty
  std::uint32_t* const bits = out.bits;
  const std::ptrdiff_t stride = out.stride;
  const std::uint32_t color = out.color;
  for (std::int64_t c = c0; c <= c1; ++c) {
    if (!first || c != start) {
      // To the row below.
      f += down;
      down += w8;
      const std::int64_t mask = -static_cast<std::int64_t>(f + up <= 0);
      f += up & mask;
      x += 2 & mask;
      up += h8 & mask;
      for (;;) {
        outF = f + up;
        if (outF > 0) break;
        f = outF;
        x += 2;
        up += h8;
      }
      if (outF < closeF) return false;
    }
    const int a = static_cast<int>((sum - x) >> 1), b = static_cast<int>(((sum + x) >> 1) + 1);
    const std::int64_t m = mirror - c;
    const bool rowIn = !kCutRows || (c >= y0 && c < y1), otherIn = !kCutRows || (m >= y0 && m < y1);
    std::uint32_t* const row = bits + (rowIn ? c : m) * stride;
    std::uint32_t* const other = bits + (otherIn ? m : c) * stride;
    const int n = first ? b - a : std::max<int>(1, static_cast<int>((x - xUp) >> 1));
    const int innerA = a + n, innerZ = across - innerA;
    if constexpr (kCutColumns) {
      auto put = [&](std::uint32_t* line, int x0, int x1) {
        x0 = std::max(x0, limit.left);
        x1 = std::min(x1, limit.right);
        if (x0 < x1) FillRun(line, x0, x1, color);
      };
      if (innerA >= innerZ) {
        put(row, a, b);
        put(other, a, b);
      } else {
        put(row, a, innerA);
        put(row, innerZ, b);
        put(other, a, innerA);
        put(other, innerZ, b);
      }
    } else if (innerA >= innerZ) {
      FillRun(row, a, b, color);
      FillRun(other, a, b, color);
    } else {
      FillFourRuns(row, other, a, innerZ, n, color);
    }
    first = false;
    xUp = x;
  }
  return true;
}

// The one-pixel outline of a circle (a square box) within the limit, in one colour: its
// pixels are symmetric about both axes and both diagonals, so the rows from the top down
// to the diagonal give all of it, each run four times along the rows and four times down
// the columns. Every row of a circle comes from the exact test (the first pixel outside
// lies at least 1 / (4 (W + 1)) from the curve); false, with nothing painted, for a box
// beyond the bounds of the test.
bool SolidCircleOutline(const Box64& box, const SolidRuns& out) {
  constexpr std::int64_t kExactSide = std::int64_t{1} << 14, kExactCoord = std::int64_t{1} << 19;
  const std::int64_t d = box.right - box.left;
  auto small = [](std::int64_t v) { return v >= -kExactCoord && v <= kExactCoord; };
  if (d != box.bottom - box.top || d < 3 || d > kExactSide || !small(box.left) || !small(box.top) ||
      !small(box.right) || !small(box.bottom))
    return false;
  // Doubled coordinates about the centre: X = 2x + 1 - (left + right), the same for Y.
  const std::int64_t sx = box.left + box.right - 1, sy = box.top + box.bottom - 1;
  const std::int64_t d2 = d * d, d8 = 8 * d2;
  const std::int64_t parity = (d + 1) & 1, lowest = parity ? -1 : 0;
  std::uint32_t* const bits = out.bits;
  const std::ptrdiff_t stride = out.stride;
  const std::uint32_t color = out.color;
  // The pixel at doubled coordinates (X, Y) and its images under the eight symmetries.
  auto rowOf = [&](std::int64_t yy) { return bits + ((yy + sy) >> 1) * stride; };
  auto colOf = [&](std::int64_t xx) { return static_cast<int>((xx + sx) >> 1); };
  // The top row: Y = 1 - d; its run from the square root, put right exactly.
  std::int64_t yy = 1 - d;
  const std::int64_t rhs = d2 * d2 - yy * yy * d2;
  std::int64_t x = static_cast<std::int64_t>(std::sqrt(static_cast<double>(rhs) / static_cast<double>(d2)));
  if (((x - parity) & 1) != 0) --x;
  x = std::max(x, lowest);
  std::int64_t f = x * x * d2 - rhs;
  while (f > 0 && x > lowest) {
    x -= 2;
    f -= (4 * x + 4) * d2;
  }
  std::int64_t up = (4 * x + 4) * d2, down = (4 * yy + 4) * d2;
  for (;;) {
    const std::int64_t next = f + up;
    if (next > 0) break;
    f = next;
    x += 2;
    up += d8;
  }
  std::int64_t xUp = -1;  // the row above the top is empty
  bool first = true;
  for (; yy <= 0; yy += 2) {
    if (!first) {
      f += down;
      down += d8;
      for (;;) {
        const std::int64_t next = f + up;
        if (next > 0) break;
        f = next;
        x += 2;
        up += d8;
      }
    }
    // The left run of the row, X from -x over n pixels (the whole row for the top one),
    // kept to X <= 0 and to the pixels on or above the diagonal, X >= Y.
    const std::int64_t n = first ? x + 1 : std::max<std::int64_t>(1, (x - xUp) >> 1);
    first = false;
    xUp = x;
    const std::int64_t x0 = std::max(-x, yy), x1 = std::min(-x + 2 * (n - 1), std::int64_t{0});
    if (-x + 2 * (n - 1) < yy) break;  // below the diagonal from here on
    if (x0 > x1) continue;
    // Along the rows: rows Y and -Y, columns [X0, X1] and their mirror images.
    std::uint32_t* const top = rowOf(yy);
    std::uint32_t* const bottom = rowOf(-yy);
    const int a0 = colOf(x0), a1 = colOf(x1) + 1, b0 = colOf(-x1), b1 = colOf(-x0) + 1;
    FillRun(top, a0, a1, color);
    FillRun(top, b0, b1, color);
    FillRun(bottom, a0, a1, color);
    FillRun(bottom, b0, b1, color);
    // Down the columns: columns Y and -Y, rows X in [X0, X1] and their mirror images.
    const int left = colOf(yy), right = colOf(-yy);
    for (std::int64_t xx = x0; xx <= x1; xx += 2) {
      std::uint32_t* const r1 = rowOf(xx);
      std::uint32_t* const r2 = rowOf(-xx);
      r1[left] = color;
      r1[right] = color;
      r2[left] = color;
      r2[right] = color;
    }
  }
  return true;
}

// The one-pixel outline of an ellipse walked along its edge, one pixel a step, and set in
// its mirror images. In the upper left quarter (doubled coordinates X <= 0, Y <= 0 about
// the centre, as in UpperRows) a pixel of the outline has its left or its upper neighbour
// outside: it is the first pixel of its row or the top pixel of its column. From the top
// pixel of the middle column these pixels form a chain whose next pixel is the left one
// when that is inside, else the one below left when that is inside, else the one below;
// it ends at the first pixel of the middle row. The chain's pixels and their images about
// the two axes are the whole outline (for a circle also the images about the diagonals,
// so that the walk stops at the diagonal).
//
// Boxes whose sides keep 4 H^2 (W + 1) within 2^28 only: every first pixel outside a row
// then lies far enough from the curve for the exact test to agree with the rule (see
// UpperRows), so no row needs the rule. False, with nothing painted, for other boxes and
// for one whose top row is empty.
class OutlineWalk {
 public:
  // Whether the exact test serves `box`: its pixels in the ellipse are those with F <= 0.
  static bool Exact(const Box64& box) {
    const std::int64_t w = box.right - box.left, h = box.bottom - box.top;
    constexpr std::int64_t kCoord = std::int64_t{1} << 29;
    auto small = [](std::int64_t v) { return v >= -kCoord && v <= kCoord; };
    return w >= 1 && h >= 1 && w <= 4096 && h <= 4096 && 4 * h * h * (w + 1) <= (std::int64_t{1} << 28) &&
           small(box.left) && small(box.top) && small(box.right) && small(box.bottom);
  }

  explicit OutlineWalk(const Box64& box) : box_(box) {
    if (!Exact(box)) return;
    const std::int64_t w = box.right - box.left, h = box.bottom - box.top;
    w2_ = w * w;
    h2_ = h * h;
    sx_ = box.left + box.right - 1;
    sy_ = box.top + box.bottom - 1;
    x_ = (w & 1) ? 0 : -1;  // the middle column (of the left half)
    y_ = 1 - h;             // the top row
    lastY_ = (h & 1) ? 0 : -1;
    f_ = x_ * x_ * h2_ + y_ * y_ * w2_ - w2_ * h2_;
    ok_ = f_ <= 0;
  }
  bool Ok() const { return ok_; }
  // F of the pixel at doubled coordinates (X, Y) about the centre of an Exact box.
  static std::int64_t F(const Box64& box, std::int64_t x, std::int64_t y) {
    const std::int64_t w = box.right - box.left, h = box.bottom - box.top;
    return x * x * h * h + y * y * w * w - w * w * h * h;
  }
  bool IsCircle() const { return box_.right - box_.left == box_.bottom - box_.top; }
  std::int64_t SumX() const { return sx_; }
  std::int64_t SumY() const { return sy_; }

  // Moves the start of the walk on to the top pixel of column `xs` (or the nearest column
  // on its right of the columns' parity), when that lies left of the middle column: the
  // chain's pixels before it lie right of it. False when the column has no pixel, so that
  // no pixel of the chain lies on it or left of it.
  bool StartAtColumn(std::int64_t xs) {
    if (xs >= x_) return true;
    if (((xs - x_) & 1) != 0) ++xs;
    const std::int64_t rhs = w2_ * h2_ - xs * xs * h2_;  // Y^2 W^2 <= rhs
    if (rhs < 0) return false;
    const std::int64_t parity = (y_ & 1) != 0 ? 1 : 0;
    const std::int64_t m = RootOfParity(rhs, w2_, parity, parity - 2);
    if (m < parity) return false;
    x_ = xs;
    y_ = -m;
    f_ = x_ * x_ * h2_ + y_ * y_ * w2_ - w2_ * h2_;
    return true;
  }

  // A column right of (or on) every pixel of the chain from the row `ya` down: the first
  // pixel of the row above bounds them, and this lies right of it (a margin for rounding).
  std::int64_t ColumnAbove(std::int64_t ya) const {
    const std::int64_t above = ya - 2;
    if (above < y_) return x_;
    const double h = static_cast<double>(box_.bottom - box_.top), w = static_cast<double>(box_.right - box_.left);
    const double t = static_cast<double>(above) / h;
    const double reach = w * std::sqrt(std::max(0.0, 1 - t * t));
    const std::int64_t inner = static_cast<std::int64_t>(reach) - 4;
    return inner > 0 ? -inner : x_;
  }

  // Moves the walk on to the first pixel of the last row of the rows' parity above row
  // `ys` (at most the middle row), when that lies below the walk's row: the last pixel of
  // the chain before its first pixel on or below row ys. False when it stays.
  bool StartAboveRow(std::int64_t ys) {
    std::int64_t r = std::min(ys - 1, lastY_);
    if (((r - y_) & 1) != 0) --r;
    if (r <= y_) return false;
    const std::int64_t rhs = w2_ * h2_ - r * r * w2_;  // X^2 H^2 <= rhs
    const std::int64_t parity = (x_ & 1) != 0 ? 1 : 0;
    const std::int64_t m = RootOfParity(rhs, h2_, parity, parity);
    x_ = -m;
    y_ = r;
    f_ = x_ * x_ * h2_ + y_ * y_ * w2_ - w2_ * h2_;
    return true;
  }

  // A row above (or on) every pixel of the chain from the column `xa` leftwards: the top
  // pixel of the column bounds them, and this lies above it (a margin for rounding).
  std::int64_t RowRightOf(std::int64_t xa) const {
    if (xa >= x_) return y_;
    const double h = static_cast<double>(box_.bottom - box_.top), w = static_cast<double>(box_.right - box_.left);
    const double t = static_cast<double>(xa) / w;
    const double reach = h * std::sqrt(std::max(0.0, 1 - t * t));
    return std::max(y_, -static_cast<std::int64_t>(reach) - 4);
  }

  // The pixel the walk stands on (the next one WalkTo hands on).
  std::int64_t X() const { return x_; }
  std::int64_t Y() const { return y_; }

  // Hands `out` the chain's pixels, top to middle row, from the pixel where the last call
  // stopped (the start at first): `out.Put(X, Y)` for each, `out.Left()` and `out.Down()` for
  // each step left (X - 2) and down (Y + 2) to the next. With kOctant only the pixels on or
  // above the diagonal (X >= Y). Stops on the first pixel on or left of `xStop` or on or
  // below `yStop` (not handed on: the next call starts there). False when the chain ended
  // before. Without kStops the walk runs to the end and the stops are not looked at.
  template <bool kOctant, bool kStops, class Out>
  [[gnu::always_inline]] bool WalkTo(Out& out, std::int64_t xStop, std::int64_t yStop) {
    std::int64_t x = x_, y = y_, f = f_;
    // F(X - 2, Y) - F(X, Y) and F(X, Y + 2) - F(X, Y).
    std::int64_t left = h2_ * (4 - 4 * x), down = w2_ * (4 * y + 4);
    const std::int64_t h8 = 8 * h2_, w8 = 8 * w2_;
    auto stop = [&] {
      x_ = x;
      y_ = y;
      f_ = f;
    };
    // Where the curve is flat, left + down <= 0, the pixel below left lies no further out
    // than this one: every step goes left, and down when the left one is outside. Along
    // the walk left + down only grows, so the flat stretch comes first. Above the diagonal
    // of a circle the curve is flat but on the diagonal (the middle row's pixel in it is
    // one), and from there the next pixel lies below the diagonal whichever way the chain
    // goes: the octant needs no other step.
    for (;;) {
      if constexpr (kOctant) {
        if (x < y) return false;
      } else {
        if (left + down > 0) break;
      }
      if (kStops && (x <= xStop || y >= yStop)) {
        stop();
        return true;
      }
      out.Put(x, y);
      const std::int64_t fl = f + left;
      x -= 2;
      left += h8;
      out.Left();
      if (fl > 0) {
        f = fl + down;
        y += 2;
        down += w8;
        out.Down();
      } else {
        f = fl;
      }
    }
    for (;;) {
      if (left + down >= w8) break;
      if (kStops && (x <= xStop || y >= yStop)) {
        stop();
        return true;
      }
      out.Put(x, y);
      const std::int64_t fl = f + left;
      if (y >= lastY_) {
        // The middle row: on to its first pixel.
        if (fl > 0) return false;
        f = fl;
        x -= 2;
        left += h8;
        out.Left();
        continue;
      }
      // Above the middle row the pixel below left lies further in than the left one
      // (down < 0), so it is inside whenever that is: a step left when it is inside, down
      // when the left one is outside.
      const std::int64_t fd = fl + down;
      const bool stepX = fd <= 0, stepY = fl > 0;
      f = stepY ? (stepX ? fd : f + down) : fl;
      if (stepX) {
        x -= 2;
        left += h8;
        out.Left();
      }
      if (stepY) {
        y += 2;
        down += w8;
        out.Down();
      }
    }
    // Where the curve is steep, left >= F(X, Y - 2) - F(X, Y) (left + down >= 8 W^2), the
    // left neighbour of a pixel of the chain lies outside: the pixel is the first of its
    // row, or the top of its column with the pixel above outside and the left one further
    // out. Every step goes down, and left when the pixel below left is inside; on the
    // middle row the chain ends.
    for (;;) {
      if (kStops && (x <= xStop || y >= yStop)) {
        stop();
        return true;
      }
      out.Put(x, y);
      if (y >= lastY_) return false;
      const std::int64_t fd = f + down, fdl = fd + left;
      y += 2;
      down += w8;
      out.Down();
      if (fdl <= 0) {
        f = fdl;
        x -= 2;
        left += h8;
        out.Left();
      } else {
        f = fd;
      }
    }
  }

 private:
  // The largest m of the parity of `parity` (0 or 1) with m^2 a <= rhs (rhs >= 0), found
  // from the floating root; it goes no lower than `lowest` looking for one.
  static std::int64_t RootOfParity(std::int64_t rhs, std::int64_t a, std::int64_t parity, std::int64_t lowest) {
    std::int64_t m = static_cast<std::int64_t>(std::sqrt(static_cast<double>(rhs) / static_cast<double>(a)));
    if (((m - parity) & 1) != 0) --m;
    while (m > lowest && m * m * a > rhs) m -= 2;
    while ((m + 2) * (m + 2) * a <= rhs) m += 2;
    return m;
  }

  Box64 box_;
  bool ok_ = false;
  std::int64_t w2_ = 0, h2_ = 0, sx_ = 0, sy_ = 0, x_ = 0, y_ = 0, lastY_ = 0, f_ = 0;
};

// Where the pixels of a cut outline go: the target and the doubled centre (sums of the
// box's sides less one).
struct StretchTarget {
  std::uint32_t* bits;
  std::ptrdiff_t stride;
  std::uint32_t color;
  std::int64_t sx, sy;
};

// Writes the images of `kMask` of the pixel the walk stands on (bit k for image k: (X, Y),
// (-X, Y), (X, -Y), (-X, -Y), and for a circle (Y, X), (-Y, X), (Y, -X), (-Y, -X)). Each
// image keeps the place of its pixel in the target and moves it by a row or a column as
// the walk steps, rather than working it out anew; only the images of the set are kept,
// so that a loop for few images holds few places. The second image of a pair about the
// vertical axis ((X, Y) and (-X, Y), and so on) lies -X columns (for the images about the
// diagonals -Y) right of the first: where both are in the set, only the first place is
// kept. They are offsets, not pointers: an image outside the target is never written, and
// its place may lie outside.
template <unsigned kMask>
class ImageWriter {
 public:
  ImageWriter(const StretchTarget& t, std::int64_t x, std::int64_t y)
      : bits_(t.bits), stride_(t.stride), color_(t.color) {
    const std::ptrdiff_t rowY = ((y + t.sy) >> 1) * t.stride, rowMY = ((t.sy - y) >> 1) * t.stride;
    const std::ptrdiff_t rowX = ((x + t.sy) >> 1) * t.stride, rowMX = ((t.sy - x) >> 1) * t.stride;
    const std::ptrdiff_t colX = (x + t.sx) >> 1, colMX = (t.sx - x) >> 1;
    const std::ptrdiff_t colY = (y + t.sx) >> 1, colMY = (t.sx - y) >> 1;
    at_[0] = rowY + colX;
    at_[1] = rowY + colMX;
    at_[2] = rowMY + colX;
    at_[3] = rowMY + colMX;
    at_[4] = rowX + colY;
    at_[5] = rowX + colMY;
    at_[6] = rowMX + colY;
    at_[7] = rowMX + colMY;
  }
  [[gnu::always_inline]] void Put(std::int64_t x, std::int64_t y) const {
    Each([&](int k) __attribute__((always_inline)) {
      if (Kept(k))
        bits_[at_[k]] = color_;
      else
        bits_[at_[k - 1] - (k < 4 ? x : y)] = color_;
    });
  }
  // X - 2: one column to the left in the images (X, .), to the right in (-X, .), one row
  // up in (Y, X) and (-Y, X), down in (Y, -X) and (-Y, -X).
  [[gnu::always_inline]] void Left() {
    static constexpr int kMove[8] = {-1, 1, -1, 1, 0, 0, 0, 0}, kRows[8] = {0, 0, 0, 0, -1, -1, 1, 1};
    Each([&](int k) __attribute__((always_inline)) {
      if (Kept(k)) at_[k] += kMove[k] + kRows[k] * stride_;
    });
  }
  // Y + 2: one row down in (., Y), up in (., -Y), one column right in (Y, .) and left in
  // (-Y, .).
  [[gnu::always_inline]] void Down() {
    static constexpr int kMove[8] = {0, 0, 0, 0, 1, -1, 1, -1}, kRows[8] = {1, 1, -1, -1, 0, 0, 0, 0};
    Each([&](int k) __attribute__((always_inline)) {
      if (Kept(k)) at_[k] += kMove[k] + kRows[k] * stride_;
    });
  }

 private:
  // Whether image k keeps its place: it is in the set, and not the second of a pair whose
  // first is.
  static constexpr bool Kept(int k) {
    return ((kMask >> k) & 1u) != 0 && !((k & 1) != 0 && ((kMask >> (k - 1)) & 1u) != 0);
  }
  // `f(k)` for each image k of the set.
  template <class F>
  [[gnu::always_inline]] static void Each(F&& f) {
    [&]<int... k>(std::integer_sequence<int, k...>) __attribute__((always_inline)) {
      ((((kMask >> k) & 1u) != 0 ? f(k) : void()), ...);
    }(std::make_integer_sequence<int, 8>());
  }

  std::uint32_t* bits_;
  std::ptrdiff_t stride_;
  std::uint32_t color_;
  std::ptrdiff_t at_[8] = {};
};

// Sets the chain's pixels in the images of `kMask` (as ImageWriter), from where the walk
// stands until it reaches `xStop` or `yStop`; false when the chain ended before. A
// stretch of the chain whose set of images inside the limit stays the same is written
// with no test of the set per pixel. Without kStops, to the end of the chain.
template <unsigned kMask, bool kOctant, bool kStops = true>
bool PutStretch(OutlineWalk& walk, const StretchTarget& t, std::int64_t xStop, std::int64_t yStop) {
  ImageWriter<kMask> out(t, walk.X(), walk.Y());
  return walk.WalkTo<kOctant, kStops>(out, xStop, yStop);
}

using StretchFn = bool (*)(OutlineWalk&, const StretchTarget&, std::int64_t, std::int64_t);

template <bool kOctant, unsigned... kMasks>
constexpr std::array<StretchFn, sizeof...(kMasks)> StretchTable(std::integer_sequence<unsigned, kMasks...>) {
  return {&PutStretch<kMasks, kOctant>...};
}

// For each set of images, its stretch: ellipses have four images, circles eight.
constexpr auto kEllipseStretches = StretchTable<false>(std::make_integer_sequence<unsigned, 16>());
constexpr auto kCircleStretches = StretchTable<true>(std::make_integer_sequence<unsigned, 256>());

// The outline of OutlineWalk in one colour within the limit; false, with nothing painted,
// where the walk does not serve.
bool WalkedOutline(const Box64& box, const Rect& limit, const SolidRuns& out) {
  OutlineWalk walk(box);
  if (!walk.Ok()) return false;
  const std::int64_t sx = walk.SumX(), sy = walk.SumY();
  const bool inside = box.left >= limit.left && box.right <= limit.right && box.top >= limit.top &&
                      box.bottom <= limit.bottom;
  const bool circle = walk.IsCircle();
  std::uint32_t* const bits = out.bits;
  const std::ptrdiff_t stride = out.stride;
  const std::uint32_t color = out.color;
  const StretchTarget target{bits, stride, color, sx, sy};
  if (inside) {
    // Every image of every pixel, to the end of the chain.
    if (circle)
      PutStretch<255u, true, false>(walk, target, 0, 0);
    else
      PutStretch<15u, false, false>(walk, target, 0, 0);
    return true;
  }
  // Cut by the limit: each pixel of the chain in the upper left quarter goes to each of its
  // images that lies inside the limit. Image k of (X, Y) lies inside for X and Y within a
  // range of their own, and along the walk X only falls and Y only rises, so which images
  // are inside changes only where X or Y crosses an end of such a range.
  const std::int64_t cl = 2 * std::int64_t{limit.left} - sx, cr = 2 * (std::int64_t{limit.right} - 1) - sx;
  const std::int64_t rt = 2 * std::int64_t{limit.top} - sy, rb = 2 * (std::int64_t{limit.bottom} - 1) - sy;
  // The images (X, Y), (-X, Y), (X, -Y), (-X, -Y) and for a circle (Y, X), (-Y, X),
  // (Y, -X), (-Y, -X) lie inside for X and Y within these ranges: columns [cl, cr] and,
  // mirrored, [-cr, -cl]; rows [rt, rb] and [-rb, -rt]. X takes a column range (a row
  // range in the images about the diagonals), Y the other kind: image k takes X within
  // range kXr[k] and Y within range kYr[k], and range r holds the X of the images
  // kXSet[r] and the Y of kYSet[r].
  struct Range {
    std::int64_t a, b;
  };
  const Range ranges[4] = {{cl, cr}, {-cr, -cl}, {rt, rb}, {-rb, -rt}};
  static constexpr int kXr[8] = {0, 1, 0, 1, 2, 2, 3, 3}, kYr[8] = {2, 2, 3, 3, 0, 1, 0, 1};
  static constexpr unsigned kXSet[4] = {0x05u, 0x0Au, 0x30u, 0xC0u}, kYSet[4] = {0x50u, 0xA0u, 0x03u, 0x0Cu};
  const int images = circle ? 8 : 4;
  const unsigned all = circle ? 0xFFu : 0x0Fu;
  // The ranges that X and Y take in some image.
  const int xFrom = 0, xTo = circle ? 4 : 2, yFrom = circle ? 0 : 2, yTo = 4;
  // Where the chain can reach: X no further left than the end of its quarter (for a circle,
  // of its octant: -X <= -Y there, so X^2 <= W^2 / 2) and Y no further down than the middle
  // row (for a circle, than the end of the octant: a pixel whose left or upper neighbour
  // lies outside has -Y > W / sqrt(2) - 2). Generous ends: they only leave out crossings
  // the walk never comes to.
  const std::int64_t w = box.right - box.left;
  const std::int64_t reach = circle ? static_cast<std::int64_t>(static_cast<double>(w) * 0.70711) : w;
  const std::int64_t xFloor = -reach - 4, yCeil = circle ? 4 - reach : 0;
  // At the walk's first pixel: the images whose X and whose Y lie within their ranges, and
  // the pixels ahead where one of them turns, in the order the walk meets them: X coming
  // down to b comes into a range and to a - 1 leaves it; Y coming up to a comes in and to
  // b + 1 leaves.
  struct Turn {
    std::int64_t at;
    unsigned images;
  };
  Turn xTurns[8], yTurns[8];
  int xCount = 0, yCount = 0;
  unsigned xIn = 0, yIn = 0;
  {
    const std::int64_t x = walk.X(), y = walk.Y();
    for (int r = xFrom; r < xTo; ++r) {
      const Range& g = ranges[r];
      if (x >= g.a && x <= g.b) xIn |= kXSet[r];
      for (const std::int64_t c : {g.b, g.a - 1}) {
        if (c >= x || c < xFloor) continue;
        int i = xCount++;
        for (; i > 0 && xTurns[i - 1].at < c; --i) xTurns[i] = xTurns[i - 1];
        xTurns[i] = {c, kXSet[r]};
      }
    }
    for (int r = yFrom; r < yTo; ++r) {
      const Range& g = ranges[r];
      if (y >= g.a && y <= g.b) yIn |= kYSet[r];
      for (const std::int64_t c : {g.a, g.b + 1}) {
        if (c <= y || c > yCeil) continue;
        int i = yCount++;
        for (; i > 0 && yTurns[i - 1].at > c; --i) yTurns[i] = yTurns[i - 1];
        yTurns[i] = {c, kYSet[r]};
      }
    }
  }
  int xDone = 0, yDone = 0;
  // The turns the walk has come to, up to the pixel where it stands.
  auto turnTo = [&](std::int64_t x, std::int64_t y) {
    for (; xDone < xCount && xTurns[xDone].at >= x; ++xDone) xIn ^= xTurns[xDone].images;
    for (; yDone < yCount && yTurns[yDone].at <= y; ++yDone) yIn ^= yTurns[yDone].images;
  };
  // Where no image is inside, the walk leaps on to where the first can come in. As X only
  // falls and Y only rises, an image whose X has come below its range or Y beyond it is
  // done with, and any other comes in no earlier than the first pixel with X on or below
  // its range's top and Y on or beyond its range's start. Those pixels lie on or left of
  // the column of that top and of the column ColumnAbove gives for that start, and on or
  // below that start and the row RowRightOf gives for that top: the latest such column and
  // the first such row of the images still to come are where the walk may leap to, along
  // the columns where the curve is flat and along the rows where it is steep. None to
  // come ends the walk.
  // The rows only where asked (where no leap along the columns serves).
  auto leapTo = [&](std::int64_t x, std::int64_t y, bool rows, std::int64_t& column, std::int64_t& row) {
    std::int64_t above[4] = {0, 0, 0, 0}, right[4] = {0, 0, 0, 0};
    unsigned found = 0;  // bit r: above[r] worked out, bit 4 + r: right[r]
    bool any = false;
    column = std::numeric_limits<std::int64_t>::min();
    row = std::numeric_limits<std::int64_t>::max();
    for (int k = 0; k < images; ++k) {
      const Range& rx = ranges[kXr[k]];
      const Range& ry = ranges[kYr[k]];
      if (x < rx.a || y > ry.b) continue;
      std::int64_t c = std::min(x, rx.b), l = std::max(y, ry.a);
      if (y < ry.a) {
        const int r = kYr[k];
        if (!((found >> r) & 1u)) {
          above[r] = walk.ColumnAbove(ry.a);
          found |= 1u << r;
        }
        c = std::min(c, above[r]);
      }
      if (rows && x > rx.b) {
        const int r = kXr[k];
        if (!((found >> (4 + r)) & 1u)) {
          right[r] = walk.RowRightOf(rx.b);
          found |= 1u << (4 + r);
        }
        l = std::max(l, right[r]);
      }
      column = std::max(column, c);
      row = std::min(row, l);
      any = true;
    }
    return any;
  };
  // A leap costs about as much as walking this many columns or rows.
  constexpr std::int64_t kLeapColumns = 16, kLeapRows = 16;
  // The chain is cut into stretches at the turns, each written by the loop for its set.
  for (;;) {
    const unsigned mask = xIn & yIn & all;
    if (mask == 0) {
      const std::int64_t x = walk.X(), y = walk.Y();
      std::int64_t column, row;
      if (!leapTo(x, y, false, column, row)) break;
      if (column < x - kLeapColumns) {
        if (!walk.StartAtColumn(column)) break;
        turnTo(walk.X(), walk.Y());
        continue;
      }
      leapTo(x, y, true, column, row);
      if (row > y + kLeapRows && walk.StartAboveRow(row)) {
        turnTo(walk.X(), walk.Y());
        continue;
      }
    }
    const std::int64_t xStop = xDone < xCount ? xTurns[xDone].at : std::numeric_limits<std::int64_t>::min();
    const std::int64_t yStop = yDone < yCount ? yTurns[yDone].at : std::numeric_limits<std::int64_t>::max();
    const bool more = circle ? kCircleStretches[mask](walk, target, xStop, yStop)
                             : kEllipseStretches[mask](walk, target, xStop, yStop);
    if (!more) break;
    turnTo(walk.X(), walk.Y());
  }
  return true;
}

// `out(y, x0, x1)` takes a run of row y, `out.Pair(y, m, x0, x1)` the same run of rows y and m.
template <class Out>
void AddOutlineRuns(const Box64& box, const Rect& limit, Out&& out) {
  if (box.IsEmpty() || limit.IsEmpty()) return;
  const bool rowsIn = box.top >= limit.top && box.bottom <= limit.bottom;
  const bool columnsIn = box.left >= limit.left && box.right <= limit.right;
  if constexpr (std::is_same_v<std::remove_cvref_t<Out>, SolidRuns>) {
    if (WalkedOutline(box, limit, out)) return;
    if (columnsIn && rowsIn && SolidCircleOutline(box, out)) return;
    const bool done = columnsIn ? (rowsIn ? SolidOutline<false, false>(box, limit, out)
                                          : SolidOutline<true, false>(box, limit, out))
                                : (rowsIn ? SolidOutline<false, true>(box, limit, out)
                                          : SolidOutline<true, true>(box, limit, out));
    if (done) return;
  }
  if (!columnsIn)
    OutlineRows<true, true>(box, limit, out);
  else if (rowsIn)
    OutlineRows<false, false>(box, limit, out);
  else
    OutlineRows<false, true>(box, limit, out);
}

// The outline of a wide pen: the pixels of the outer ellipse that are not in the inner
// one, limited to `limit`.
template <class Out>
void AddRingRuns(const Box64& outer, const Box64& inner, const Rect& limit, RowRuns& outerStore, RowRuns& innerStore,
                 Out&& out) {
  if (outer.IsEmpty() || limit.IsEmpty()) return;
  const std::int64_t y0 = std::max<std::int64_t>(outer.top, limit.top);
  const std::int64_t y1 = std::min<std::int64_t>(outer.bottom, limit.bottom);
  if (y0 >= y1) return;
  const EllipseTable outerRows(outer, y0, y1, limit.left, limit.right, outerStore);
  const bool hasInner = !inner.IsEmpty();
  const std::int64_t i0 = hasInner ? std::max(inner.top, y0) : 0, i1 = hasInner ? std::min(inner.bottom, y1) : 0;
  const EllipseTable innerRows(inner, i0, i1, limit.left, limit.right, innerStore);
  for (std::int64_t y = y0; y < y1; ++y) {
    const auto [s0, s1] = outerRows.At(y);
    if (s0 >= s1) continue;
    const int row = static_cast<int>(y);
    int b0 = 0, b1 = 0;
    if (y >= i0 && y < i1) std::tie(b0, b1) = innerRows.At(y);
    if (b0 >= b1 || b1 <= s0 || b0 >= s1) {
      out(row, s0, s1);
      continue;
    }
    if (b0 > s0) out(row, s0, b0);
    if (b1 < s1) out(row, b1, s1);
  }
}

// Whether the ellipse in `box` has no pixel in `r`. The runs of the rows are nested, the
// widest in the middle (every step of the rule grows or shrinks with the distance from
// the centre), so the row of `r` nearest the middle tells. Where the exact test serves,
// F grows with |X| and with |Y|: the pixel of `r` nearest the centre on both axes tells,
// without a square root.
bool MissesRect(const Box64& box, const Rect& r) {
  if (box.IsEmpty() || r.IsEmpty()) return true;
  const std::int64_t y0 = std::max<std::int64_t>(box.top, r.top), y1 = std::min<std::int64_t>(box.bottom, r.bottom);
  if (y0 >= y1 || box.right <= r.left || box.left >= r.right) return true;
  if (OutlineWalk::Exact(box)) {
    const std::int64_t sx = box.left + box.right - 1, sy = box.top + box.bottom - 1;
    const std::int64_t x = std::clamp<std::int64_t>(sx >> 1, r.left, std::int64_t{r.right} - 1);
    const std::int64_t y = std::clamp<std::int64_t>(sy >> 1, y0, y1 - 1);
    return OutlineWalk::F(box, 2 * x - sx, 2 * y - sy) > 0;
  }
  const std::int64_t mirror = box.top + box.bottom - 1, mid = mirror >> 1;
  // The centre pixel lies in every ellipse (at most half a pixel off the centre along
  // each axis, whose half axes are half a pixel or more): inside `r`, no row need be found.
  const std::int64_t midX = (box.left + box.right - 1) >> 1;
  if (mid >= r.top && mid < r.bottom && midX >= r.left && midX < r.right) return false;
  auto upper = [&](std::int64_t y) { return std::min(y, mirror - y); };
  const std::int64_t c = std::max({upper(y0), upper(y1 - 1), upper(std::clamp(mid, y0, y1 - 1))});
  std::int64_t a, b;
  UpperRows(box).Row(c, a, b);
  return a >= b || b <= r.left || a >= r.right;
}

// Whether `r` and a frame of one pixel around it lie inside the ellipse in `box`: then no
// pixel of `r` is at its edge. The narrowest row of the frame tells.
bool CoversRect(const Box64& box, const Rect& r) {
  if (box.IsEmpty() || r.IsEmpty()) return false;
  const std::int64_t y0 = std::int64_t{r.top} - 1, y1 = std::int64_t{r.bottom} + 1;
  if (y0 < box.top || y1 > box.bottom) return false;
  if (std::int64_t{r.left} - 1 < box.left || std::int64_t{r.right} + 1 > box.right) return false;
  if (OutlineWalk::Exact(box)) {
    // The frame's pixel furthest from the centre on both axes tells (F grows with |X|
    // and with |Y|).
    const std::int64_t sx = box.left + box.right - 1, sy = box.top + box.bottom - 1;
    const std::int64_t xa = 2 * (std::int64_t{r.left} - 1) - sx, xb = 2 * std::int64_t{r.right} - sx;
    const std::int64_t ya = 2 * y0 - sy, yb = 2 * (y1 - 1) - sy;
    return OutlineWalk::F(box, std::max(-xa, xb), std::max(-ya, yb)) <= 0;
  }
  const std::int64_t mirror = box.top + box.bottom - 1;
  const std::int64_t c = std::min({y0, mirror - y0, y1 - 1, mirror - (y1 - 1)});
  std::int64_t a, b;
  UpperRows(box).Row(c, a, b);
  return a <= std::int64_t{r.left} - 1 && b >= std::int64_t{r.right} + 1;
}

bool IsWhole(double v) { return v == std::floor(v) && std::fabs(v) < 4e18; }

}  // namespace

void EllipseSpans(double left, double top, double right, double bottom, const Rect& limit,
                  std::vector<Canvas::Span>& out) {
  if (!(right > left) || !(bottom > top) || limit.IsEmpty()) return;
  if (IsWhole(left) && IsWhole(top) && IsWhole(right) && IsWhole(bottom)) {
    RowRuns rows;
    AddEllipseRuns({static_cast<std::int64_t>(left), static_cast<std::int64_t>(top), static_cast<std::int64_t>(right),
                    static_cast<std::int64_t>(bottom)},
                   limit, rows, [&](int y, int a, int b) { out.push_back({y, a, b}); });
    return;
  }
  // A box between pixels: the rule row by row.
  const double y0 = std::max(std::ceil(top - 0.5), static_cast<double>(limit.top));
  const double y1 = std::min(std::floor(bottom - 0.5) + 1, static_cast<double>(limit.bottom));
  for (double y = y0; y < y1; ++y) {
    double a, b;
    if (!EllipseRowByRule(left, top, right, bottom, y, a, b)) continue;
    a = std::max(a, static_cast<double>(limit.left));
    b = std::min(b, static_cast<double>(limit.right));
    if (a < b) out.push_back({static_cast<int>(y), static_cast<int>(a), static_cast<int>(b)});
  }
}

void PolygonSpans(const std::vector<std::vector<PointF>>& figures, FillMode mode, const Rect& limit,
                  std::vector<Canvas::Span>& out) {
  struct Edge {
    double yTop, yBottom, xAtTop, slope;
    int dir;
  };
  std::vector<Edge> edges;
  double minY = std::numeric_limits<double>::infinity(), maxY = -minY;
  for (const auto& fig : figures) {
    const std::size_t n = fig.size();
    if (n < 3) continue;
    for (std::size_t i = 0; i < n; ++i) {
      PointF p = fig[i], q = fig[(i + 1) % n];
      if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(q.x) || !std::isfinite(q.y)) return;
      if (p.y == q.y) continue;
      int dir = 1;
      if (p.y > q.y) {
        std::swap(p, q);
        dir = -1;
      }
      double slope = (q.x - p.x) / (q.y - p.y);
      edges.push_back({p.y, q.y, p.x, slope, dir});
      minY = std::min(minY, p.y);
      maxY = std::max(maxY, q.y);
    }
  }
  if (edges.empty() || limit.IsEmpty()) return;
  std::sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.yTop < b.yTop; });
  const double y0 = std::max(std::ceil(minY), static_cast<double>(limit.top));
  const double y1 = std::min(std::ceil(maxY), static_cast<double>(limit.bottom));
  std::vector<const Edge*> active;
  std::vector<std::pair<double, int>> xs;
  std::size_t next = 0;
  for (double y = y0; y < y1; ++y) {
    while (next < edges.size() && edges[next].yTop <= y) active.push_back(&edges[next++]);
    xs.clear();
    std::size_t keep = 0;
    for (const Edge* e : active) {
      if (e->yBottom <= y) continue;  // finished
      active[keep++] = e;
      if (y >= e->yTop) xs.push_back({e->xAtTop + (y - e->yTop) * e->slope, e->dir});
    }
    active.resize(keep);
    std::sort(xs.begin(), xs.end());
    auto addRun = [&](double xa, double xb) {
      // Pixels whose centre lies in [xa, xb).
      double a = std::max(std::ceil(xa - 1e-7), static_cast<double>(limit.left));
      double b = std::min(std::ceil(xb - 1e-7), static_cast<double>(limit.right));
      if (a < b) out.push_back({static_cast<int>(y), static_cast<int>(a), static_cast<int>(b)});
    };
    if (mode == FillMode::Alternate) {
      for (std::size_t i = 0; i + 1 < xs.size(); i += 2) addRun(xs[i].first, xs[i + 1].first);
    } else {
      int wind = 0;
      for (std::size_t i = 0; i + 1 < xs.size(); ++i) {
        wind += xs[i].second;
        if (wind != 0) addRun(xs[i].first, xs[i + 1].first);
      }
    }
  }
  NormaliseSpans(out);
}

// ---- The canvas ---------------------------------------------------------------------------

// What a run of pixels is painted with: one colour, or an 8x8 tile whose cells may be
// left out; combined with the target by a raster operation.
struct Canvas::Paint {
  bool tiled = false;
  std::uint32_t color = 0;
  // Set only for a tiled paint (left unset otherwise: a paint is made for every primitive).
  std::uint32_t tile[64];
  bool tileSet[64];
  PenMode mode = PenMode::Copy;
};

Canvas::Canvas(Bitmap& target) : target_(&target) {}

const std::vector<Rect>& Canvas::WorkOutClipRects() const {
  const int w = Width(), h = Height();
  clipRects_.clear();
  const Rect bounds{0, 0, w, h};
  if (clipKind_ == ClipKind::None) {
    if (!bounds.IsEmpty()) clipRects_.push_back(bounds);
  } else if (clipKind_ == ClipKind::Rect) {
    Rect r = Intersect(clipRect_, bounds);
    if (!r.IsEmpty()) clipRects_.push_back(r);
  } else {
    Region r = Region::Combined(clipRegion_, Region::FromRect(bounds), CombineMode::And);
    clipRects_ = r.Rects();
  }
  clipW_ = w;
  clipH_ = h;
  clipValid_ = true;
  return clipRects_;
}

Rect Canvas::WorkOutClipRect() const {
  const auto& rects = ClipRects();
  if (rects.empty()) return {};
  Rect box = rects.front();
  for (const Rect& r : rects) {
    box.left = std::min(box.left, r.left);
    box.top = std::min(box.top, r.top);
    box.right = std::max(box.right, r.right);
    box.bottom = std::max(box.bottom, r.bottom);
  }
  return box;
}

Region Canvas::ClipRegion() const {
  Region out;
  for (const Rect& r : ClipRects()) out.Combine(out, Region::FromRect(r), CombineMode::Or);
  return out;
}

void Canvas::SetClipRect(const Rect& r) {
  clipKind_ = ClipKind::Rect;
  clipRect_ = Normalised(r.left, r.top, r.right, r.bottom);
  clipValid_ = false;
}

void Canvas::SetClipRegion(const Region& region) {
  clipKind_ = ClipKind::Region;
  clipRegion_ = region;
  clipValid_ = false;
}

void Canvas::ClearClip() {
  clipKind_ = ClipKind::None;
  clipRegion_ = Region();
  clipValid_ = false;
}

// ---- Painting runs of pixels ------------------------------------------------------------

namespace {

// Paints pixels [x0, x1) of row y, which starts at `line`, with a Canvas::Paint.
template <class PaintT>
inline void PaintRun(std::uint32_t* line, int y, int x0, int x1, const PaintT& paint) {
  if (!paint.tiled) {
    if (paint.mode == PenMode::Copy) {
      FillRun(line, x0, x1, paint.color);
    } else {
      for (int x = x0; x < x1; ++x) line[x] = ApplyRop(line[x], paint.color, paint.mode);
    }
  } else {
    const int row = (y & 7) * 8;
    for (int x = x0; x < x1; ++x) {
      const int cell = row + (x & 7);
      if (paint.tileSet[cell]) line[x] = ApplyRop(line[x], paint.tile[cell], paint.mode);
    }
  }
}

}  // namespace

void Canvas::PaintSpans(const std::vector<Span>& spans, const Paint& paint) {
  if (spans.empty() || target_->IsEmpty()) return;
  const auto& clip = ClipRects();
  if (clip.empty()) return;
  std::uint32_t* const bits = target_->Bits();
  const std::ptrdiff_t stride = target_->Stride();
  auto run = [&](int y, int x0, int x1) { PaintRun(bits + y * stride, y, x0, x1, paint); };
  if (clip.size() == 1) {
    const Rect& c = clip.front();
    for (const Span& s : spans) {
      if (s.y < c.top || s.y >= c.bottom) continue;
      const int x0 = std::max(s.x0, c.left), x1 = std::min(s.x1, c.right);
      if (x0 < x1) run(s.y, x0, x1);
    }
    return;
  }
  for (const Span& s : spans) {
    // Clip rectangles are banded by rows: find the first band that reaches below s.y.
    auto it = std::lower_bound(clip.begin(), clip.end(), s.y, [](const Rect& r, int y) { return r.bottom <= y; });
    for (; it != clip.end() && it->top <= s.y; ++it) {
      const int x0 = std::max(s.x0, it->left), x1 = std::min(s.x1, it->right);
      if (x0 < x1) run(s.y, x0, x1);
    }
  }
}

void Canvas::FillSpansWithBrush(const std::vector<Span>& spans, bool useRop) {
  if (brush.style == BrushStyle::Clear) return;
  Paint paint;
  BrushPaint(paint, useRop);
  PaintSpans(spans, paint);
}

void Canvas::BrushPaint(Paint& paint, bool useRop) const {
  paint.mode = useRop ? pen.mode : PenMode::Copy;
  const std::uint32_t fore = ToPixel(brush.color);
  const int style = static_cast<int>(brush.style);
  if (brush.style == BrushStyle::Solid || (brush.style == BrushStyle::Pattern && (!brush.pattern || brush.pattern->IsEmpty())) ||
      style < 0 || style > 8) {
    paint.color = fore;
  } else if (brush.style == BrushStyle::Pattern) {
    paint.tiled = true;
    const Bitmap& bmp = *brush.pattern;
    const int w = std::min(8, bmp.Width()), h = std::min(8, bmp.Height());
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        paint.tile[y * 8 + x] = ToPixel(bmp.Pixel(x % w, y % h));
        paint.tileSet[y * 8 + x] = true;
      }
  } else {
    paint.tiled = true;
    const std::uint8_t* rows = kHatches[style - 2];
    const bool opaque = backgroundMode == BackgroundMode::Opaque;
    const std::uint32_t back = ToPixel(backgroundColor);
    for (int y = 0; y < 8; ++y)
      for (int x = 0; x < 8; ++x) {
        const bool on = (rows[y] & (0x80 >> x)) != 0;
        paint.tile[y * 8 + x] = on ? fore : back;
        paint.tileSet[y * 8 + x] = on || opaque;
      }
  }
}

void Canvas::StrokeSpansWithPen(const std::vector<Span>& spans) {
  Paint paint;
  paint.color = ToPixel(pen.color);
  paint.mode = pen.mode;
  PaintSpans(spans, paint);
}

// ---- One-pixel lines ------------------------------------------------------------------------

namespace {

// floor(a / b) and ceil(a / b) for b > 0.
__int128 FloorDiv(__int128 a, __int128 b) {
  __int128 q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}
__int128 CeilDiv(__int128 a, __int128 b) {
  __int128 q = a / b;
  if (a % b != 0 && a > 0) ++q;
  return q;
}
std::int64_t FloorDiv64(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if (a % b != 0 && a < 0) --q;
  return q;
}
std::int64_t CeilDiv64(std::int64_t a, std::int64_t b) {
  std::int64_t q = a / b;
  if (a % b != 0 && a > 0) ++q;
  return q;
}

// A position in a dash pattern, moved on one pixel at a time.
class DashWalker {
 public:
  DashWalker(const DashPattern& d, std::int64_t pos) : d_(&d) {
    std::int64_t p = pos;
    if (p < 0 || p >= d.period) {  // most lines start at the pattern's start
      p %= d.period;
      if (p < 0) p += d.period;
    }
    while (p >= d.lengths[part_]) p -= d.lengths[part_++];
    left_ = d.lengths[part_] - static_cast<int>(p);
  }
  bool On() const { return (part_ & 1) == 0; }
  void Step() {
    if (--left_ > 0) return;
    NextDashOrGap();
  }
  // Pixels left in the current dash or gap, and the start of the next one.
  int Left() const { return left_; }
  void NextDashOrGap() {
    if (++part_ == d_->count) part_ = 0;
    left_ = d_->lengths[part_];
  }

 private:
  const DashPattern* d_;
  int part_ = 0;
  int left_ = 0;
};

// The n pixels of a one-pixel line copied in one colour from p on: a major step each, and
// a minor one where the error term carries. Kept out of Canvas::Line, whose setup leaves
// too few registers for the loop's values.
[[gnu::noinline]] void CopyLineRun(std::uint32_t* p, std::int64_t n, std::ptrdiff_t majorStep, std::ptrdiff_t minorStep,
                                   std::int64_t rem, std::int64_t inc, std::int64_t den, std::uint32_t color) {
  for (std::int64_t k = 0;;) {
    *p = color;
    if (++k == n) return;
    p += majorStep;
    rem += inc;
    if (rem >= den) {
      rem -= den;
      p += minorStep;
    }
  }
}

bool InClipRects(const std::vector<Rect>& clip, int x, int y) {
  auto it = std::lower_bound(clip.begin(), clip.end(), y, [](const Rect& r, int yy) { return r.bottom <= yy; });
  for (; it != clip.end() && it->top <= y; ++it)
    if (x >= it->left && x < it->right) return true;
  return false;
}

}  // namespace

void Canvas::SetPixel(int x, int y, Color c) {
  if (target_->IsEmpty()) return;
  const auto& clip = ClipRects();
  const bool inside = clip.size() == 1 ? clip.front().Contains({x, y}) : InClipRects(clip, x, y);
  if (inside) target_->Bits()[y * target_->Stride() + x] = ToPixel(c);
}

void Canvas::Line(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, bool lastPixel) {
  const std::int64_t dx = x1 - x0, dy = y1 - y0;
  const std::int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  const std::int64_t steps = std::max(adx, ady);
  const std::int64_t count = steps + (lastPixel ? 1 : 0);
  const std::int64_t styleStart = stylePos_;
  stylePos_ += steps;
  if (count <= 0 || target_->IsEmpty() || !PenDraws()) return;
  const Rect box = ClipRect();
  if (box.IsEmpty()) return;
  const bool xMajor = adx >= ady;
  const std::int64_t sMajor = xMajor ? (dx < 0 ? -1 : 1) : (dy < 0 ? -1 : 1);
  const std::int64_t sMinor = xMajor ? (dy < 0 ? -1 : 1) : (dx < 0 ? -1 : 1);
  const std::int64_t major0 = xMajor ? x0 : y0, minor0 = xMajor ? y0 : x0;
  const std::int64_t aMajor = xMajor ? adx : ady, aMinor = xMajor ? ady : adx;
  // Step i lies at major0 + sMajor * i and minor0 + sMinor * m(i) with
  // m(i) = floor((2 i aMinor + aMajor) / (2 aMajor)): the minor offset rounded, halves
  // away from the start.
  std::int64_t lo = 0, hi = count - 1;
  // Bresenham's error term for the same rounding: the remainder of
  // (2 i aMinor + aMajor) / (2 aMajor), which grows by 2 aMinor a step and carries into
  // the minor axis.
  const std::int64_t den = aMajor > 0 ? 2 * aMajor : 1;
  const std::int64_t inc = 2 * aMinor;
  std::int64_t rem, quot;
  auto inBox = [&box](std::int64_t x, std::int64_t y) {
    return x >= box.left && x < box.right && y >= box.top && y < box.bottom;
  };
  if (inBox(x0, y0) && inBox(x1, y1)) {
    // Every step lies between the ends, inside the box: no step is cut, and the first
    // step's remainder is aMajor (or 0 for a line of no length).
    quot = 0;
    rem = aMajor > 0 ? aMajor : 0;
  } else {
    // The steps inside the clip box: from the major axis, and, as m(i) grows with i, one
    // range from the minor axis.
    const std::int64_t majLo = xMajor ? box.left : box.top, majHi = (xMajor ? box.right : box.bottom) - 1;
    const std::int64_t minLo = xMajor ? box.top : box.left, minHi = (xMajor ? box.bottom : box.right) - 1;
    if (sMajor > 0) {
      lo = std::max(lo, majLo - major0);
      hi = std::min(hi, majHi - major0);
    } else {
      lo = std::max(lo, major0 - majHi);
      hi = std::min(hi, major0 - majLo);
    }
    if (lo > hi) return;
    const std::int64_t mLo = sMinor > 0 ? minLo - minor0 : minor0 - minHi;
    const std::int64_t mHi = sMinor > 0 ? minHi - minor0 : minor0 - minLo;
    // Lines of up to 2^30 pixels between points within 2^30 of the box keep every product
    // below 2^62; longer ones are worked out in 128 bits.
    constexpr std::int64_t kShort = std::int64_t{1} << 30;
    const bool small = aMajor < kShort && mLo > -kShort && mHi < kShort && lo < kShort;
    if (mLo <= 0 && mHi >= aMinor) {
      // m(i) runs from 0 to aMinor: no step is cut by the minor axis (the common case of
      // a segment cut to the box before it came here, with an end on the box's edge).
    } else if (aMinor == 0) {
      return;  // m(i) = 0 throughout, outside
    } else if (small) {
      const std::int64_t twoMajor = 2 * aMajor, twoMinor = 2 * aMinor;
      // m(i) >= mLo  <=>  2 i aMinor >= 2 aMajor mLo - aMajor
      const std::int64_t first = CeilDiv64(twoMajor * mLo - aMajor, twoMinor);
      // m(i) <= mHi  <=>  2 i aMinor + aMajor < 2 aMajor (mHi + 1)
      const std::int64_t last = FloorDiv64(twoMajor * (mHi + 1) - aMajor - 1, twoMinor);
      lo = std::max(lo, first);
      hi = std::min(hi, last);
      if (lo > hi) return;
    } else {
      const __int128 twoMajor = 2 * static_cast<__int128>(aMajor), twoMinor = 2 * static_cast<__int128>(aMinor);
      const __int128 first = CeilDiv(twoMajor * mLo - aMajor, twoMinor);
      const __int128 last = FloorDiv(twoMajor * (static_cast<__int128>(mHi) + 1) - aMajor - 1, twoMinor);
      if (first > hi || last < lo) return;
      lo = std::max(lo, static_cast<std::int64_t>(first));
      hi = std::min(hi, static_cast<std::int64_t>(last));
      if (lo > hi) return;
    }
    if (lo == 0) {
      quot = 0;
      rem = aMajor;
    } else if (small) {
      const std::int64_t num = 2 * lo * aMinor + aMajor;
      quot = num / den;
      rem = num % den;
    } else {
      const __int128 num = static_cast<__int128>(2) * lo * aMinor + aMajor;
      quot = static_cast<std::int64_t>(num / den);
      rem = static_cast<std::int64_t>(num % den);
    }
  }
  const std::int64_t minor = minor0 + sMinor * quot;
  const std::int64_t major = major0 + sMajor * lo;
  int x = static_cast<int>(xMajor ? major : minor), y = static_cast<int>(xMajor ? minor : major);

  const DashPattern* dash = PenWidth() == 1 ? DashOf(pen.style) : nullptr;
  const bool opaqueGaps = backgroundMode == BackgroundMode::Opaque;
  const std::uint32_t fore = ToPixel(pen.color), back = ToPixel(backgroundColor);
  const PenMode mode = pen.mode;
  const auto& clip = ClipRects();
  const bool region = clip.size() > 1;
  std::uint32_t* const bits = target_->Bits();
  const std::ptrdiff_t stride = target_->Stride();
  const std::ptrdiff_t majorStep = xMajor ? sMajor : sMajor * stride, minorStep = xMajor ? sMinor * stride : sMinor;
  std::uint32_t* p = bits + y * stride + x;
  const std::int64_t n = hi - lo + 1;
  if (!dash && !region && mode == PenMode::Copy) {
    CopyLineRun(p, n, majorStep, minorStep, rem, inc, den, fore);
    return;
  }
  if (dash && !region && mode == PenMode::Copy) {
    // A dash or gap of the pattern at a time: a dash's pixels in one colour, a gap's
    // passed over in one move.
    DashWalker walker(*dash, styleStart + lo);
    auto step = [&] {
      p += majorStep;
      rem += inc;
      if (rem >= den) {
        rem -= den;
        p += minorStep;
      }
    };
    // The move over a whole gap (all gaps of a pattern are as long as its first): its
    // major steps and the minor steps their error carries, worked out once.
    const std::int64_t gap = dash->lengths[1];
    const std::int64_t gapCarry = gap * inc / den, gapRem = gap * inc - gapCarry * den;
    const std::ptrdiff_t gapStep = gap * majorStep + gapCarry * minorStep;
    for (std::int64_t k = 0;;) {
      const std::int64_t m = std::min<std::int64_t>(walker.Left(), n - k);
      const bool on = walker.On();
      if (on || opaqueGaps) {
        const std::uint32_t c = on ? fore : back;
        for (std::int64_t j = 0;;) {
          *p = c;
          if (++j == m) break;
          step();
        }
        if ((k += m) == n) return;
        step();
      } else if ((k += m) == n) {
        return;
      } else if (m == gap) {
        p += gapStep;
        rem += gapRem;
        if (rem >= den) {
          rem -= den;
          p += minorStep;
        }
      } else {
        // The rest of a gap the line starts in.
        p += m * majorStep;
        rem += m * inc;
        while (rem >= den) {  // at most m times: inc <= den
          rem -= den;
          p += minorStep;
        }
      }
      walker.NextDashOrGap();  // the whole dash or gap was passed: the line goes on
    }
  }
  const int majorDx = xMajor ? static_cast<int>(sMajor) : 0, majorDy = xMajor ? 0 : static_cast<int>(sMajor);
  const int minorDx = xMajor ? 0 : static_cast<int>(sMinor), minorDy = xMajor ? static_cast<int>(sMinor) : 0;
  std::optional<DashWalker> walker;
  if (dash) walker.emplace(*dash, styleStart + lo);
  for (std::int64_t k = 0;;) {
    std::uint32_t src = fore;
    bool draw = true;
    if (walker) {
      if (!walker->On()) {
        draw = opaqueGaps;
        src = back;
      }
      walker->Step();
    }
    if (draw && (!region || InClipRects(clip, x, y))) *p = ApplyRop(*p, src, mode);
    if (++k == n) break;
    p += majorStep;
    x += majorDx;
    y += majorDy;
    rem += inc;
    if (rem >= den) {
      rem -= den;
      p += minorStep;
      x += minorDx;
      y += minorDy;
    }
  }
}

// ---- Wide strokes -------------------------------------------------------------------------------

namespace {

// A segment widened to a pen of half width r: the band around it (without the round
// caps) and the caps, for the bounds of its rows.
struct WideBand {
  double x0, y0, x1, y1, r, len;
  PointF band[4];
  // The rows each edge of the band spans (none for an edge with a NaN, none without a length).
  double edgeTop[4], edgeBottom[4];

  WideBand(double ax, double ay, double bx, double by, double halfWidth, double length)
      : x0(ax), y0(ay), x1(bx), y1(by), r(halfWidth), len(length) {
    double nx = 0, ny = 0;
    if (len > 0) {
      nx = -(y1 - y0) / len * r;
      ny = (x1 - x0) / len * r;
    }
    band[0] = {x0 + nx, y0 + ny};
    band[1] = {x1 + nx, y1 + ny};
    band[2] = {x1 - nx, y1 - ny};
    band[3] = {x0 - nx, y0 - ny};
    for (int i = 0; i < 4; ++i) {
      const double a = band[i].y, b = band[(i + 1) % 4].y;
      edgeTop[i] = a <= b ? a : b;
      edgeBottom[i] = a <= b ? b : a;
      if (!(a == a) || !(b == b) || !(len > 0)) {
        edgeTop[i] = std::numeric_limits<double>::infinity();
        edgeBottom[i] = -edgeTop[i];
      }
    }
  }

  // Widens [lo, hi] by where row y meets the caps.
  void Caps(double y, double& lo, double& hi) const {
    Cap(x0, y0, y, lo, hi);
    Cap(x1, y1, y, lo, hi);
  }
  void Cap(double cx, double cy, double y, double& lo, double& hi) const {
    const double dy = y - cy;
    const double q = r * r - dy * dy;
    if (q < 0) return;
    const double h = std::sqrt(q);
    lo = std::min(lo, cx - h);
    hi = std::max(hi, cx + h);
  }

  // The bounds of row y (lo > hi where the row misses the stroke).
  void Row(double y, double& lo, double& hi) const {
    lo = std::numeric_limits<double>::infinity();
    hi = -lo;
    Caps(y, lo, hi);
    for (int i = 0; i < 4; ++i) {
      if (!(edgeTop[i] <= y && y <= edgeBottom[i])) continue;
      const PointF& p = band[i];
      const PointF& q = band[(i + 1) % 4];
      if (p.y == q.y) {
        lo = std::min({lo, p.x, q.x});
        hi = std::max({hi, p.x, q.x});
      } else {
        const double x = p.x + (y - p.y) * (q.x - p.x) / (q.y - p.y);
        lo = std::min(lo, x);
        hi = std::max(hi, x);
      }
    }
  }
};

}  // namespace

void Canvas::WideSegment(double x0, double y0, double x1, double y1, std::vector<Span>& out) const {
  const Rect box = ClipRect();
  const double r = PenWidth() / 2.0;
  x0 -= kStrokeBias;
  y0 -= kStrokeBias;
  x1 -= kStrokeBias;
  y1 -= kStrokeBias;
  const double top = std::max(std::min(y0, y1) - r, static_cast<double>(box.top));
  const double bottom = std::min(std::max(y0, y1) + r, static_cast<double>(box.bottom - 1));
  const WideBand stroke(x0, y0, x1, y1, r, std::hypot(x1 - x0, y1 - y0));
  for (double y = std::ceil(top); y <= bottom; ++y) {
    double lo = 0, hi = 0;
    stroke.Row(y, lo, hi);
    AddClosedSpan(out, static_cast<int>(y), lo, hi, box.left, box.right);
  }
}

namespace {

// The part of the segment inside the box; false when nothing is left.
bool ClipSegment(double& x0, double& y0, double& x1, double& y1, double l, double t, double r, double b) {
  double t0 = 0, t1 = 1;
  const double dx = x1 - x0, dy = y1 - y0;
  auto edge = [&](double p, double q) {
    if (p == 0) return q >= 0;
    const double u = q / p;
    if (p < 0) {
      if (u > t1) return false;
      t0 = std::max(t0, u);
    } else {
      if (u < t0) return false;
      t1 = std::min(t1, u);
    }
    return true;
  };
  if (!edge(-dx, x0 - l) || !edge(dx, r - x0) || !edge(-dy, y0 - t) || !edge(dy, b - y0)) return false;
  if (t0 > t1) return false;
  const double ax = x0 + t0 * dx, ay = y0 + t0 * dy;
  x1 = x0 + t1 * dx;
  y1 = y0 + t1 * dy;
  x0 = ax;
  y0 = ay;
  return true;
}

}  // namespace

void Canvas::StrokeWide(std::span<const PointF> points, bool closed) {
  if (points.empty() || !PenDraws()) return;
  const Rect box = ClipRect();
  if (box.IsEmpty()) return;
  const double m = PenWidth() + 2.0;
  std::vector<Span>& spans = strokeSpans_;
  spans.clear();
  const std::size_t n = points.size();
  const std::size_t segs = closed ? n : n - 1;
  int pieces = 0;
  if (n == 1) {
    WideSegment(points[0].x, points[0].y, points[0].x, points[0].y, spans);
    ++pieces;
  }
  for (std::size_t i = 0; i < segs; ++i) {
    double ax = points[i].x, ay = points[i].y, bx = points[(i + 1) % n].x, by = points[(i + 1) % n].y;
    // A segment inside the widened box is kept whole: cut at 0 and 1 it gives its own ends
    // where those come back from the start and the difference exactly (as whole pixels do).
    const bool whole = ax >= box.left - m && ax <= box.right + m && bx >= box.left - m && bx <= box.right + m &&
                       ay >= box.top - m && ay <= box.bottom + m && by >= box.top - m && by <= box.bottom + m &&
                       ax + (bx - ax) == bx && ay + (by - ay) == by;
    if (!whole && !ClipSegment(ax, ay, bx, by, box.left - m, box.top - m, box.right + m, box.bottom + m)) continue;
    WideSegment(ax, ay, bx, by, spans);
    ++pieces;
  }
  // One piece gives one run a row, top to bottom; pieces that meet overlap and are merged,
  // so that no pixel is painted twice.
  if (pieces > 1) NormaliseSpans(spans);
  StrokeSpansWithPen(spans);
}

namespace {

// The rows of WideSegment for a segment between whole pixels that lies inside the widened
// clip box: the same bounds from the same expressions (the round caps where a row meets
// them, the band's edges where a row crosses them), without the lists of runs. `len` is
// the length of the segment (std::hypot of its differences), r half the pen's width.
// `out(y, a, b)` takes the pixels [a, b] of each row from `rowTop` to `rowBottom` that
// meets the stroke. With `margin` > 0 the walk stops, false, at the first bound that lies
// within `margin` of a pixel's edge (where a shift of the segment could move it).
template <class Out>
bool WideSegmentRows(double rowTop, double rowBottom, double r, int ix0, int iy0, int ix1, int iy1, double len,
                     double margin, Out&& out) {
  const double x0 = ix0 - kStrokeBias, y0 = iy0 - kStrokeBias, x1 = ix1 - kStrokeBias, y1 = iy1 - kStrokeBias;
  const double top = std::max(std::min(y0, y1) - r, rowTop);
  const double bottom = std::min(std::max(y0, y1) + r, rowBottom);
  const WideBand stroke(x0, y0, x1, y1, r, len);
  // Each edge: the rows it spans, its start and its steps.
  struct Edge {
    double top, bottom, px, py, qx, dx, inv;
    bool flat;
  };
  Edge edges[4];
  int count = 0;
  if (len > 0) {
    for (int i = 0; i < 4; ++i) {
      const PointF& p = stroke.band[i];
      const PointF& q = stroke.band[(i + 1) % 4];
      const bool flat = p.y == q.y;
      edges[count++] = {stroke.edgeTop[i], stroke.edgeBottom[i], p.x, p.y, q.x, q.x - p.x,
                        flat ? 0.0 : 1 / (q.y - p.y), flat};
    }
  }
  // Where a row crosses an edge is taken with the reciprocal of the edge's height rather
  // than a division: the two differ by a few units in the last place of the coordinates,
  // far below `slack`. A bound whose pixel could change within the slack is found again
  // with the division.
  const double reach = std::max(std::fabs(x0), std::fabs(x1)) + std::fabs(x1 - x0) + 4 * r + 1;
  const double slack = reach * 0x1p-40;
  for (double y = std::ceil(top); y <= bottom; ++y) {
    double lo = std::numeric_limits<double>::infinity(), hi = -lo;
    stroke.Caps(y, lo, hi);
    bool crossed = false;
    for (int i = 0; i < count; ++i) {
      const Edge& e = edges[i];
      if (e.top <= y && y <= e.bottom) {
        if (e.flat) {
          lo = std::min({lo, e.px, e.qx});
          hi = std::max({hi, e.px, e.qx});
        } else {
          const double x = e.px + (y - e.py) * e.dx * e.inv;
          lo = std::min(lo, x);
          hi = std::max(hi, x);
          crossed = true;
        }
      }
    }
    if (!(lo <= hi)) continue;
    double v = lo - 1e-9, w = hi + 1e-9;
    double a = CeilOf(v), b = FloorOf(w);
    if (crossed && !(a - v >= slack && a - v <= 1 - slack && w - b >= slack && w - b <= 1 - slack)) {
      // Near a pixel's edge: the row as WideSegment finds it.
      stroke.Row(y, lo, hi);
      v = lo - 1e-9;
      w = hi + 1e-9;
      a = CeilOf(v);
      b = FloorOf(w);
    }
    if (margin > 0 && !(a - v >= margin && a - v <= 1 - margin && w - b >= margin && w - b <= 1 - margin))
      return false;
    out(y, a, b);
  }
  return true;
}

// WideSegmentRows with one colour copied straight into the rows, cut to the clip box.
void PaintWideSegment(std::uint32_t* bits, std::ptrdiff_t stride, std::uint32_t color, const Rect& box, double r,
                      int ix0, int iy0, int ix1, int iy1, double len) {
  const double minX = box.left, maxX = box.right;
  WideSegmentRows(static_cast<double>(box.top), static_cast<double>(box.bottom - 1), r, ix0, iy0, ix1, iy1, len, 0,
                  [&](double y, double a, double b) {
                    a = std::max(a, minX);
                    b = std::min(b + 1, maxX);
                    if (a < b)
                      FillRun(bits + static_cast<std::ptrdiff_t>(y) * stride, static_cast<int>(a), static_cast<int>(b),
                              color);
                  });
}

// The place in the table of kept rows for a segment of these differences and pen width.
// Differences that differ in their last two bits only (the dashes of one segment, whose
// ends are rounded each on its own) have their places side by side. Each place holds two,
// the one met last first: two segments whose differences share a place both keep their
// rows.
constexpr std::size_t kWideSlots = 16384;
std::size_t WideSlot(int dx, int dy, int width) {
  const std::uint32_t ux = static_cast<std::uint32_t>(dx), uy = static_cast<std::uint32_t>(dy);
  const std::uint32_t group = (ux >> 2) * 73856093u ^ (uy >> 2) * 19349663u ^ static_cast<std::uint32_t>(width) * 83492791u;
  return ((static_cast<std::size_t>(group) << 4) | ((ux & 3u) << 2) | (uy & 3u)) % kWideSlots;
}

// The length of a segment of these differences, as the general path takes it.
double SegmentLength(int dx, int dy) { return std::hypot(static_cast<double>(dx), static_cast<double>(dy)); }

// Sets pixels [x0, x1) of a row of a wide segment. Its rows are mostly a few pixels: up
// to four take two stores of two pixels (the same twice for two), half as many as
// FillRun's, so that more rows' stores wait for their memory at once.
[[gnu::always_inline]] inline void FillWideRun(std::uint32_t* line, int x0, int x1, std::uint32_t color) {
  const int n = x1 - x0;
  if (n <= 4) {
    std::uint32_t* p = line + x0;
    if (n >= 2) {
      const std::uint32_t pair[2] = {color, color};
      std::memcpy(p, pair, sizeof pair);
      std::memcpy(p + n - 2, pair, sizeof pair);
    } else if (n == 1) {
      *p = color;
    }
    return;
  }
  FillRun(line, x0, x1, color);
}

}  // namespace

void Canvas::PaintWide(std::uint32_t* bits, std::ptrdiff_t stride, std::uint32_t color, const Rect& box, Point from,
                       Point to) {
  const int width = PenWidth();
  const double r = width / 2.0;
  const int dx = to.x - from.x, dy = to.y - from.y;
  // The bounds of a row are sums of the start and of terms of the differences alone, each
  // rounded. Shifted by whole pixels, the sums round differently by less than 2^-20 (ends
  // within 2^20, differences within 2^10: at most 2^-33 in a coordinate, times an edge's
  // slope, which is at most the length, 2^10.5). A row worked out at the origin whose
  // bounds all lie 2^-18 or more off a pixel's edge therefore has its pixels at every
  // place; the rows of the caps and edges are whole numbers from the start's row, as at
  // the origin, and an edge that the rounding lets span a row or not ends there in a
  // corner of the band, which lies on a cap.
  constexpr int kShort = 1 << 10, kWidest = 64;
  constexpr double kMargin = 0x1p-18;
  auto far = [](int v) { return v < -(1 << 20) || v > (1 << 20); };
  if (dx < -kShort || dx > kShort || dy < -kShort || dy > kShort || width > kWidest || far(from.x) || far(from.y)) {
    PaintWideSegment(bits, stride, color, box, r, from.x, from.y, to.x, to.y, SegmentLength(dx, dy));
    return;
  }
  constexpr std::size_t kMostRuns = std::size_t{1} << 18;
  if (wideRows_.empty()) wideRows_.resize(2 * kWideSlots);
  WideRows* const place = &wideRows_[2 * WideSlot(dx, dy, width)];
  auto holds = [&](const WideRows& k) { return k.width == width && k.dx == dx && k.dy == dy; };
  WideRows& rows = place[0];
  if (!holds(rows) && holds(place[1])) std::swap(place[0], place[1]);
  if (!holds(rows)) {
    place[1] = place[0];
    if (wideRuns_.size() > kMostRuns) {
      // The runs of rows no longer kept are let go all at once.
      for (WideRows& k : wideRows_) k.width = 0;
      wideRuns_.clear();
    }
    rows.dx = static_cast<std::int16_t>(dx);
    rows.dy = static_cast<std::int16_t>(dy);
    rows.width = static_cast<std::uint8_t>(width);
    const int firstRow = static_cast<int>(std::ceil(std::min(0.0, static_cast<double>(dy)) - kStrokeBias - r));
    rows.firstRow = static_cast<std::int16_t>(firstRow);
    rows.first = static_cast<std::uint32_t>(wideRuns_.size());
    const double inf = std::numeric_limits<double>::infinity();
    int left = 0, right = 0;
    bool any = false;
    rows.usable = WideSegmentRows(-inf, inf, r, 0, 0, dx, dy, SegmentLength(dx, dy), kMargin,
                                  [&](double y, double a, double b) {
                                    // Rows come top to bottom; those that miss the stroke stay empty.
                                    const std::size_t at = rows.first + static_cast<std::size_t>(static_cast<int>(y) - firstRow);
                                    left = any ? std::min(left, static_cast<int>(a)) : static_cast<int>(a);
                                    right = any ? std::max(right, static_cast<int>(b + 1)) : static_cast<int>(b + 1);
                                    any = true;
                                    wideRuns_.resize(at, {0, 0});
                                    wideRuns_.push_back({static_cast<std::int16_t>(a), static_cast<std::int16_t>(b + 1)});
                                  });
    rows.count = static_cast<std::uint32_t>(wideRuns_.size() - rows.first);
    rows.left = static_cast<std::int16_t>(left);
    rows.right = static_cast<std::int16_t>(right);
  }
  if (!rows.usable) {
    PaintWideSegment(bits, stride, color, box, r, from.x, from.y, to.x, to.y, SegmentLength(dx, dy));
    return;
  }
  // Rows [box.top, box.bottom) and columns [box.left, box.right), as PaintWideSegment cuts them.
  const int y0 = from.y + rows.firstRow;
  const int n = static_cast<int>(rows.count);
  const std::pair<std::int16_t, std::int16_t>* const runs = wideRuns_.data() + rows.first;
  if (y0 >= box.top && y0 + n <= box.bottom && from.x + rows.left >= box.left && from.x + rows.right <= box.right) {
    // Wholly inside the box (most dashes): every run as it is kept.
    std::uint32_t* line = bits + static_cast<std::ptrdiff_t>(y0) * stride + from.x;
    for (int k = 0; k < n; ++k, line += stride) FillWideRun(line, runs[k].first, runs[k].second, color);
    return;
  }
  const int k0 = std::max(0, box.top - y0), k1 = std::min(n, box.bottom - y0);
  for (int k = k0; k < k1; ++k) {
    const int a = runs[k].first, b = runs[k].second;
    if (a >= b) continue;
    const int x0 = std::max(from.x + a, box.left), x1 = std::min(from.x + b, box.right);
    if (x0 < x1) FillWideRun(bits + static_cast<std::ptrdiff_t>(y0 + k) * stride, x0, x1, color);
  }
}

// ---- Lines --------------------------------------------------------------------------------------

void Canvas::MoveTo(int x, int y) {
  penPos_ = {x, y};
  stylePos_ = 0;
}

bool Canvas::PaintsWideInPlace() const {
  return pen.mode == PenMode::Copy && PenDraws() && !target_->IsEmpty() && ClipRects().size() == 1;
}

void Canvas::StrokeWideSegment(Point from, Point to) {
  const PointF pts[2] = {{static_cast<double>(from.x), static_cast<double>(from.y)},
                         {static_cast<double>(to.x), static_cast<double>(to.y)}};
  StrokeWide(pts, false);
}

void Canvas::WideLineInPlace(const Rect& box, std::uint32_t* bits, std::ptrdiff_t stride, std::uint32_t color,
                             Point from, Point to) {
  // A segment inside the widened clip box is painted row by row as its rows are found;
  // others are cut to the box first.
  const std::int64_t m = PenWidth() + 2;
  auto near = [&](const Point& p) {
    return p.x >= box.left - m && p.x <= box.right + m && p.y >= box.top - m && p.y <= box.bottom + m;
  };
  if (near(from) && near(to))
    PaintWide(bits, stride, color, box, from, to);
  else
    StrokeWideSegment(from, to);
}

void Canvas::LineTo(int x, int y) {
  const Point from = penPos_;
  penPos_ = {x, y};
  if (PenWidth() == 1)
    Line(from.x, from.y, x, y, false);
  else if (PaintsWideInPlace())
    WideLineInPlace(ClipRects().front(), target_->Bits(), target_->Stride(), ToPixel(pen.color), from, penPos_);
  else
    StrokeWideSegment(from, penPos_);
}

void Canvas::Lines(std::span<const LineEnds> lines) {
  if (lines.empty()) return;
  if (PenWidth() > 1 && PaintsWideInPlace()) {
    // What LineTo does for each, with the target and the clip looked up once.
    const Rect box = ClipRects().front();
    std::uint32_t* const bits = target_->Bits();
    const std::ptrdiff_t stride = target_->Stride();
    const std::uint32_t color = ToPixel(pen.color);
    for (const LineEnds& l : lines) WideLineInPlace(box, bits, stride, color, l.from, l.to);
    penPos_ = lines.back().to;
    stylePos_ = 0;
    return;
  }
  for (const LineEnds& l : lines) {
    MoveTo(l.from.x, l.from.y);
    LineTo(l.to.x, l.to.y);
  }
}

void Canvas::Polyline(std::span<const Point> points) {
  if (points.size() < 2) return;
  if (PenWidth() == 1) {
    stylePos_ = 0;
    for (std::size_t i = 0; i + 1 < points.size(); ++i)
      Line(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, false);
  } else {
    std::vector<PointF> pts;
    pts.reserve(points.size());
    for (const Point& p : points) pts.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
    StrokeWide(pts, false);
  }
}

void Canvas::PolyBezier(std::span<const Point> points) {
  if (points.size() < 4) return;
  std::vector<PointF> flat;
  flat.push_back({static_cast<double>(points[0].x), static_cast<double>(points[0].y)});
  auto f = [](const Point& p) { return PointF{static_cast<double>(p.x), static_cast<double>(p.y)}; };
  for (std::size_t i = 0; i + 3 < points.size(); i += 3)
    FlattenBezier(f(points[i]), f(points[i + 1]), f(points[i + 2]), f(points[i + 3]), flat);
  if (PenWidth() == 1) {
    std::vector<Point> pts;
    pts.reserve(flat.size());
    for (const PointF& p : flat) {
      Point q{ClampToInt(std::round(p.x)), ClampToInt(std::round(p.y))};
      if (pts.empty() || !(pts.back() == q)) pts.push_back(q);
    }
    if (pts.size() == 1) pts.push_back(pts.back());
    Polyline(pts);
  } else {
    StrokeWide(flat, false);
  }
}

// ---- Filled shapes -----------------------------------------------------------------------------

void Canvas::Polygon(std::span<const Point> points) {
  if (points.size() < 2) return;
  std::vector<std::vector<PointF>> figs(1);
  for (const Point& p : points) figs[0].push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
  if (brush.style != BrushStyle::Clear && points.size() >= 3) {
    std::vector<Span>& spans = fillSpans_;
    spans.clear();
    PolygonSpans(figs, polyFillMode, ClipRect(), spans);
    FillSpansWithBrush(spans, true);
  }
  if (!PenDraws()) return;
  if (PenWidth() == 1) {
    stylePos_ = 0;
    for (std::size_t i = 0; i < points.size(); ++i) {
      const Point& a = points[i];
      const Point& b = points[(i + 1) % points.size()];
      Line(a.x, a.y, b.x, b.y, false);
    }
  } else {
    StrokeWide(figs[0], true);
  }
}

void Canvas::Rectangle(int x1, int y1, int x2, int y2) {
  const Rect r = Normalised(x1, y1, x2, y2);
  if (r.IsEmpty()) return;
  const Rect box = ClipRect();
  const int w = PenDraws() ? PenWidth() : 0;
  // The pen runs along the outermost pixels of the box, widened to both sides.
  const std::int64_t lo = w / 2, hi = (w - 1) / 2;
  const std::int64_t ol = r.left - lo, ot = r.top - lo, orr = static_cast<std::int64_t>(r.right) + hi,
                     ob = static_cast<std::int64_t>(r.bottom) + hi;
  const std::int64_t il = ol + w, it = ot + w, ir = orr - w, ib = ob - w;
  auto clampRow = [&](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, box.top, box.bottom)); };
  auto clampCol = [&](std::int64_t v) { return static_cast<int>(std::clamp<std::int64_t>(v, box.left, box.right)); };
  if (brush.style != BrushStyle::Clear && il < ir && it < ib) {
    std::vector<Span>& fill = fillSpans_;
    fill.clear();
    for (int y = clampRow(it); y < clampRow(ib); ++y) fill.push_back({y, clampCol(il), clampCol(ir)});
    FillSpansWithBrush(fill, true);
  }
  if (w == 0) return;
  if (w == 1 && DashOf(pen.style)) {
    stylePos_ = 0;
    const std::int64_t R = r.right - 1, B = r.bottom - 1;
    Line(r.left, r.top, R, r.top, false);
    Line(R, r.top, R, B, false);
    Line(R, B, r.left, B, false);
    Line(r.left, B, r.left, r.top, r.right - r.left == 1 || r.bottom - r.top == 1);
    return;
  }
  std::vector<Span>& ring = penSpans_;
  ring.clear();
  for (int y = clampRow(ot); y < clampRow(ob); ++y) {
    if (y < it || y >= ib || il >= ir) {
      ring.push_back({y, clampCol(ol), clampCol(orr)});
    } else {
      ring.push_back({y, clampCol(ol), clampCol(il)});
      ring.push_back({y, clampCol(ir), clampCol(orr)});
    }
  }
  NormaliseSpans(ring);
  StrokeSpansWithPen(ring);
}

void Canvas::Ellipse(int x1, int y1, int x2, int y2) {
  // The outline alone in a solid one-pixel pen, copied, in one clip rectangle (the circles
  // of a construction, most of a redraw's ellipses): straight to the outline walk, without
  // the general path's look at brushes, sectors and dashes. EllipticShape paints the same
  // pixels.
  if (brush.style == BrushStyle::Clear && pen.style == PenStyle::Solid && pen.width <= 1 &&
      pen.mode == PenMode::Copy && !target_->IsEmpty()) {
    const auto& clip = ClipRects();
    const Rect r = Normalised(x1, y1, x2, y2);
    if (clip.size() == 1 && !r.IsEmpty() && !clip.front().IsEmpty()) {
      const Rect& box = clip.front();
      const Box64 shape{r.left, r.top, r.right, r.bottom};
      const bool inside = shape.left >= box.left && shape.right <= box.right && shape.top >= box.top &&
                          shape.bottom <= box.bottom;
      // A cut outline that misses the clip box or runs all around outside it shows nothing.
      // The middle pixels of the top and the bottom row are on it where it can be walked
      // (and where it cannot, EllipticShape looks again): one in the box shows it is seen.
      const int midX = static_cast<int>((shape.left + shape.right - 1) >> 1);
      const bool endSeen = box.Contains({midX, r.top}) || box.Contains({midX, r.bottom - 1});
      if (!inside && ((!endSeen && MissesRect(shape, box)) || CoversRect(shape, box))) return;
      if (WalkedOutline(shape, box, SolidRuns{target_->Bits(), target_->Stride(), ToPixel(pen.color)})) return;
    }
  }
  EllipticShape(0, x1, y1, x2, y2, 0, 0, 0, 0);
}
void Canvas::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  EllipticShape(1, x1, y1, x2, y2, x3, y3, x4, y4);
}
void Canvas::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  EllipticShape(2, x1, y1, x2, y2, x3, y3, x4, y4);
}
void Canvas::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  EllipticShape(3, x1, y1, x2, y2, x3, y3, x4, y4);
}

// kind: 0 ellipse, 1 arc, 2 pie, 3 chord.
void Canvas::EllipticShape(int kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4) {
  const Rect r = Normalised(x1, y1, x2, y2);
  if (r.IsEmpty()) return;
  const Rect box = ClipRect();
  if (box.IsEmpty()) return;
  const int w = PenDraws() ? PenWidth() : 0;
  const DashPattern* dash = w == 1 ? DashOf(pen.style) : nullptr;
  const double l = r.left, t = r.top, rr = r.right, b = r.bottom;
  // Centre and half axes of the ellipse, in coordinates where pixel (x, y) is the unit
  // square at (x, y); pixel tests use the pixel centres.
  const double cx = (l + rr) / 2, cy = (t + b) / 2;
  const double ax = (rr - l) / 2, ay = (b - t) / 2;
  // Directions of the two radial points (their pixel centres), counter-clockwise on the
  // screen, that is with y up. A whole ellipse needs them only for the start of its dashes.
  bool whole = kind == 0;
  double sweep = kTwoPi, sx = 1, sy = 0, ex = 1, ey = 0;
  if (kind != 0 || dash) {
    const double sa = std::atan2(-(y3 + 0.5 - cy), x3 + 0.5 - cx), ea = std::atan2(-(y4 + 0.5 - cy), x4 + 0.5 - cx);
    whole = kind == 0 || (x3 == x4 && y3 == y4) || std::fabs(sa - ea) < 1e-12;
    sweep = whole ? kTwoPi : std::fmod(ea - sa + 2 * kTwoPi, kTwoPi);
    if (!whole && !(sweep > 0)) {
      whole = true;
      sweep = kTwoPi;
    }
    sx = std::cos(sa);
    sy = std::sin(sa);
    ex = std::cos(ea);
    ey = std::sin(ea);
  }
  auto inSector = [&](double px, double py) {
    if (whole) return true;
    const double vx = px + 0.5 - cx, vy = -(py + 0.5 - cy);
    if (vx == 0 && vy == 0) return true;
    // Points on a ray belong to the sector (up to rounding noise).
    const double eps = 1e-9 * (std::fabs(vx) + std::fabs(vy));
    const double c1 = sx * vy - sy * vx;  // >= 0: counter-clockwise of the start
    const double c2 = vx * ey - vy * ex;  // >= 0: clockwise of the end
    if (sweep <= kTwoPi / 2) return c1 >= -eps && c2 >= -eps;
    return c1 >= -eps || c2 >= -eps;
  };
  // Where a direction meets the ellipse.
  auto curvePoint = [&](double ux, double uy) {
    const double px = ax > 0 ? ux / ax : 0, py = ay > 0 ? uy / ay : 0;
    const double k = std::hypot(px, py);
    const double s = k > 0 ? 1 / k : 0;
    return PointF{cx + ux * s, cy - uy * s};
  };
  PointF ps, pe;
  if (!whole) {
    ps = curvePoint(sx, sy);
    pe = curvePoint(ex, ey);
  }
  // Keeps the pixels of the runs that `keep` accepts.
  auto filterSpans = [&](std::vector<Span>& spans, auto&& keep) {
    std::vector<Span>& out = scratchSpans_;
    out.clear();
    for (const Span& s : spans) {
      int start = -1;
      for (int x = s.x0; x < s.x1; ++x) {
        const bool k = keep(static_cast<double>(x), static_cast<double>(s.y));
        if (k && start < 0) start = x;
        if (!k && start >= 0) {
          out.push_back({s.y, start, x});
          start = -1;
        }
      }
      if (start >= 0) out.push_back({s.y, start, s.x1});
    }
    spans.swap(out);
  };
  const Box64 shape{r.left, r.top, r.right, r.bottom};
  // A whole shape within one clip rectangle is painted run by run as its rows are found;
  // the others go through lists of runs.
  const bool direct = whole && ClipRects().size() == 1;
  std::uint32_t* const bits = target_->Bits();
  const std::ptrdiff_t stride = target_->Stride();
  auto painter = [bits, stride](const Paint& paint) {
    return [bits, stride, &paint](int y, int x0, int x1) { PaintRun(bits + y * stride, y, x0, x1, paint); };
  };
  auto collector = [](std::vector<Span>& spans) {
    return [&spans](int y, int x0, int x1) { spans.push_back({y, x0, x1}); };
  };
  // Filling (nothing to do when no pixel of the ellipse can be seen).
  // A box inside the clip box whose outline can be walked has its top row, and so pixels
  // in view.
  const bool shapeInside = shape.left >= box.left && shape.right <= box.right && shape.top >= box.top &&
                           shape.bottom <= box.bottom;
  const bool unseen = !(shapeInside && OutlineWalk(shape).Ok()) && MissesRect(shape, box);
  if ((kind >= 2 || kind == 0) && !unseen) {
    if (brush.style != BrushStyle::Clear && direct) {
      Paint paint;
      BrushPaint(paint, true);
      AddEllipseRuns(shape, box, outerRows_, painter(paint));
    } else if (brush.style != BrushStyle::Clear) {
      std::vector<Span>& fill = fillSpans_;
      fill.clear();
      AddEllipseRuns(shape, box, outerRows_, collector(fill));
      if (kind == 2 && !whole) {
        filterSpans(fill, inSector);
      } else if (kind == 3 && !whole) {
        // The side of the chord on which the arc lies (its right, with y up).
        const double dx = pe.x - ps.x, dy = -(pe.y - ps.y);
        filterSpans(fill, [&](double px, double py) {
          const double vx = px + 0.5 - ps.x, vy = -(py + 0.5 - ps.y);
          return dx * vy - dy * vx <= 1e-9;
        });
      }
      FillSpansWithBrush(fill, true);
    }
  }
  if (w == 0) return;
  // The outline: the ring of pixels at the edge of the ellipse (widened for wide pens).
  // It cannot be seen when the ellipse (the outer one) misses the clip box or covers it,
  // its edge all around outside (the inner one covers it).
  const std::int64_t lo = w / 2, hi = (w - 1) / 2;
  const Box64 outer{shape.left - lo, shape.top - lo, shape.right + hi, shape.bottom + hi};
  const Box64 inner{outer.left + w, outer.top + w, outer.right - w, outer.bottom - w};
  const bool ringUnseen = w == 1 ? unseen || CoversRect(shape, box) : MissesRect(outer, box) || CoversRect(inner, box);
  auto outline = [&](auto&& out) {
    if (ringUnseen) return;
    if (w == 1)
      AddOutlineRuns(shape, box, out);
    else
      AddRingRuns(outer, inner, box, outerRows_, innerRows_, out);
  };
  if (direct && !dash) {
    const std::uint32_t color = ToPixel(pen.color);
    const PenMode mode = pen.mode;
    if (mode == PenMode::Copy) {
      outline(SolidRuns{bits, stride, color});
    } else {
      outline(RunsTo{[bits, stride, color, mode](int y, int x0, int x1) {
        std::uint32_t* line = bits + y * stride;
        for (int x = x0; x < x1; ++x) line[x] = ApplyRop(line[x], color, mode);
      }});
    }
    return;
  }
  std::vector<Span>& ring = penSpans_;
  ring.clear();
  outline(RunsTo{collector(ring)});
  if (!whole) filterSpans(ring, inSector);
  if (dash) {
    // Dash position: the distance along the curve from the start, approximately.
    const double scale = std::sqrt((ax * ax + ay * ay) / 2);
    const double t0 = std::atan2(sy / std::max(ay, 1e-9), sx / std::max(ax, 1e-9));
    const bool opaque = backgroundMode == BackgroundMode::Opaque;
    std::vector<Span>& on = scratchSpans_;
    std::vector<Span>& off = gapSpans_;
    on.clear();
    off.clear();
    for (const Span& s : ring)
      for (int x = s.x0; x < s.x1; ++x) {
        const double vx = (x + 0.5 - cx) / std::max(ax, 1e-9), vy = -(s.y + 0.5 - cy) / std::max(ay, 1e-9);
        double a = std::atan2(vy, vx) - t0;
        a = std::fmod(a + 2 * kTwoPi, kTwoPi);
        const bool isOn = DashOn(*dash, static_cast<std::int64_t>(a * scale));
        // Neighbouring pixels of one kind make one run.
        std::vector<Span>& to = isOn ? on : off;
        if (!to.empty() && to.back().y == s.y && to.back().x1 == x)
          ++to.back().x1;
        else
          to.push_back({s.y, x, x + 1});
      }
    StrokeSpansWithPen(on);
    if (opaque) {
      Paint paint;
      paint.color = ToPixel(backgroundColor);
      paint.mode = pen.mode;
      PaintSpans(off, paint);
    }
  } else {
    StrokeSpansWithPen(ring);
  }
  // Radii of the pie, chord of the chord.
  if (!whole && (kind == 2 || kind == 3)) {
    PointF pts[3];
    std::size_t n = 0;
    if (kind == 2) {
      pts[n++] = ps;
      pts[n++] = {cx, cy};
      pts[n++] = pe;
    } else {
      pts[n++] = ps;
      pts[n++] = pe;
    }
    // The pixels that hold these points, kept inside the box.
    for (std::size_t i = 0; i < n; ++i) {
      pts[i].x = std::clamp(std::floor(pts[i].x), l, rr - 1);
      pts[i].y = std::clamp(std::floor(pts[i].y), t, b - 1);
    }
    if (w == 1) {
      for (std::size_t i = 0; i + 1 < n; ++i)
        Line(static_cast<std::int64_t>(pts[i].x), static_cast<std::int64_t>(pts[i].y),
             static_cast<std::int64_t>(pts[i + 1].x), static_cast<std::int64_t>(pts[i + 1].y), true);
    } else {
      StrokeWide(std::span<const PointF>(pts, n), false);
    }
  }
}

// ---- Brush only ----------------------------------------------------------------------------

void Canvas::FillRect(const Rect& r) {
  const Rect box = Intersect(ClipRect(), r);
  if (box.IsEmpty() || brush.style == BrushStyle::Clear) return;
  std::vector<Span>& spans = fillSpans_;
  spans.clear();
  for (int y = box.top; y < box.bottom; ++y) spans.push_back({y, box.left, box.right});
  FillSpansWithBrush(spans, false);
}

void Canvas::FrameRect(const Rect& r) {
  if (r.IsEmpty()) return;
  FillRect({r.left, r.top, r.right, r.top + 1});
  FillRect({r.left, r.bottom - 1, r.right, r.bottom});
  FillRect({r.left, r.top + 1, r.left + 1, r.bottom - 1});
  FillRect({r.right - 1, r.top + 1, r.right, r.bottom - 1});
}

void Canvas::FillRegion(const Region& region) {
  std::vector<Span>& spans = fillSpans_;
  spans.clear();
  const Rect box = ClipRect();
  for (const Rect& rc : region.Rects()) {
    const Rect c = Intersect(rc, box);
    for (int y = c.top; y < c.bottom; ++y) spans.push_back({y, c.left, c.right});
  }
  NormaliseSpans(spans);
  FillSpansWithBrush(spans, false);
}

void Canvas::FrameRegion(const Region& region, int w, int h) {
  w = std::max(w, 0);
  h = std::max(h, 0);
  // The region less the part that stays when it is shrunk by w and h.
  Region inner = region;
  const int shifts[4][2] = {{w, 0}, {-w, 0}, {0, h}, {0, -h}};
  for (const auto& s : shifts) {
    Region moved = region;
    moved.Offset(s[0], s[1]);
    inner.Combine(inner, moved, CombineMode::And);
  }
  FillRegion(Region::Combined(region, inner, CombineMode::Diff));
}

// ---- Text ---------------------------------------------------------------------------------

Extent Canvas::TextExtent(std::string_view text) const {
  // Fonts need the application object; without one there is no text.
  if (!QGuiApplication::instance()) return {};
  const QFont qf = ToQFont(font);
  const QFontMetrics fm(qf);
  const QString s = FontText(font, text);
  return {fm.horizontalAdvance(s), fm.height()};
}

int Canvas::FontAscent() const {
  if (!QGuiApplication::instance()) return 0;
  return QFontMetrics(ToQFont(font)).ascent();
}

void Canvas::CharWidths(unsigned char ch, int& a, int& b, int& c) const {
  a = b = c = 0;
  if (!QGuiApplication::instance()) return;
  const QFontMetrics fm(ToQFont(font));
  const char text = static_cast<char>(ch);
  const QString s = FontText(font, std::string_view(&text, 1));
  if (s.isEmpty()) return;
  const int advance = fm.horizontalAdvance(s);
  a = fm.leftBearing(s.at(0));
  c = fm.rightBearing(s.at(0));
  b = advance - a - c;
}

void Canvas::TextOut(int x, int y, std::string_view text) {
  if (text.empty() || target_->IsEmpty() || !QGuiApplication::instance()) return;
  const Rect box = ClipRect();
  if (box.IsEmpty()) return;
  const Extent e = TextExtent(text);
  const std::int64_t right = static_cast<std::int64_t>(x) + e.width, bottom = static_cast<std::int64_t>(y) + e.height;
  // Text far outside the visible part is not handed to the font engine.
  if (x >= box.right || y >= box.bottom || right <= box.left || bottom <= box.top) return;
  if (brush.style == BrushStyle::Solid) {
    Brush saved = brush;
    FillRect({x, y, static_cast<int>(right), static_cast<int>(bottom)});
    brush = saved;
  }
  QImage& image = ImageOf(*target_);
  QPainter painter(&image);
  painter.setRenderHint(QPainter::Antialiasing, false);
  painter.setRenderHint(QPainter::TextAntialiasing, false);
  if (HasClip()) {
    QRegion clip;
    const auto& rects = ClipRects();
    std::vector<QRect> qr;
    qr.reserve(rects.size());
    for (const Rect& r : rects) qr.emplace_back(r.left, r.top, r.Width(), r.Height());
    clip.setRects(qr.data(), static_cast<int>(qr.size()));
    painter.setClipRegion(clip);
  }
  const QFont qf = ToQFont(font);
  painter.setFont(qf);
  painter.setPen(ToQColor(font.color));
  const QFontMetrics fm(qf);
  painter.drawText(QPoint(x, y + fm.ascent()), FontText(font, text));
}

// ---- Bitmap transfers ---------------------------------------------------------------------------

void Canvas::Draw(int x, int y, const Bitmap& bitmap) {
  if (bitmap.IsEmpty()) return;
  StretchDraw({x, y, x + bitmap.Width(), y + bitmap.Height()}, bitmap);
}

void Canvas::StretchDraw(const Rect& dest, const Bitmap& bitmap) {
  if (bitmap.IsEmpty() || dest.IsEmpty() || target_->IsEmpty()) return;
  const QImage& src = ImageOf(bitmap);
  QImage& dst = ImageOf(*target_);
  const bool transparent = bitmap.HasTransparentColor();
  const std::uint32_t key = ToPixel(bitmap.TransparentColor()) & 0xFFFFFFu;
  if (!transparent && dest.Width() == bitmap.Width() && dest.Height() == bitmap.Height()) {
    // The whole target replaced by a picture of its own size and kind, the back buffer's
    // every step: the target shares the picture's pixels instead of copying them. The
    // rows are words 0xFFRRGGBB in both, so the copy would write the same words.
    if (clipKind_ == ClipKind::None && dest.left == 0 && dest.top == 0 && dest.Width() == target_->Width() &&
        dest.Height() == target_->Height() && target_->ShareFrom(bitmap))
      return;
    // A copy at its own size: whole rows at a time.
    std::uint32_t* const dbits = target_->Bits();
    const std::ptrdiff_t dstride = target_->Stride();
    const std::uint32_t* const sbits = bitmap.ConstBits();
    const std::ptrdiff_t sstride = bitmap.Stride();
    for (const Rect& c : ClipRects()) {
      const Rect r = Intersect(c, dest);
      for (int y = r.top; y < r.bottom; ++y) {
        const std::uint32_t* from = sbits + (y - dest.top) * sstride + (r.left - dest.left);
        std::uint32_t* to = dbits + y * dstride + r.left;
        const int n = r.right - r.left;
        for (int i = 0; i < n; ++i) to[i] = from[i] | 0xFF000000u;
      }
    }
    return;
  }
  const double fx = static_cast<double>(bitmap.Width()) / dest.Width();
  const double fy = static_cast<double>(bitmap.Height()) / dest.Height();
  for (const Rect& c : ClipRects()) {
    const Rect r = Intersect(c, dest);
    for (int y = r.top; y < r.bottom; ++y) {
      const int sy = std::min(bitmap.Height() - 1, static_cast<int>((y - dest.top + 0.5) * fy));
      const auto* sline = reinterpret_cast<const std::uint32_t*>(src.constScanLine(sy));
      auto* dline = reinterpret_cast<std::uint32_t*>(dst.scanLine(y));
      for (int x = r.left; x < r.right; ++x) {
        const int sx = std::min(bitmap.Width() - 1, static_cast<int>((x - dest.left + 0.5) * fx));
        const std::uint32_t p = sline[sx] | 0xFF000000u;
        if (transparent && (p & 0xFFFFFFu) == key) continue;
        dline[x] = p;
      }
    }
  }
}

void Canvas::CopyRect(const Rect& dest, const Canvas& source, const Rect& sourceRect) {
  if (dest.IsEmpty() || sourceRect.IsEmpty() || target_->IsEmpty() || source.target_->IsEmpty()) return;
  // A copy of the source first: it may be this canvas.
  const QImage src = ImageOf(*source.target_).copy();
  QImage& dst = ImageOf(*target_);
  const double fx = static_cast<double>(sourceRect.Width()) / dest.Width();
  const double fy = static_cast<double>(sourceRect.Height()) / dest.Height();
  const int sw = src.width(), sh = src.height();
  for (const Rect& c : ClipRects()) {
    const Rect r = Intersect(c, dest);
    for (int y = r.top; y < r.bottom; ++y) {
      const std::int64_t sy = sourceRect.top + static_cast<std::int64_t>((y - dest.top + 0.5) * fy);
      auto* dline = reinterpret_cast<std::uint32_t*>(dst.scanLine(y));
      for (int x = r.left; x < r.right; ++x) {
        const std::int64_t sx = sourceRect.left + static_cast<std::int64_t>((x - dest.left + 0.5) * fx);
        // Outside the source counts as black, as reading a pixel there does.
        std::uint32_t p = 0xFF000000u;
        if (sx >= 0 && sy >= 0 && sx < sw && sy < sh)
          p = reinterpret_cast<const std::uint32_t*>(src.constScanLine(static_cast<int>(sy)))[sx] | 0xFF000000u;
        dline[x] = ApplyCopyMode(dline[x], p, copyMode);
      }
    }
  }
}

void Canvas::ParallelogramDraw(const std::array<Point, 3>& dest, const Bitmap& bitmap, const Rect& sourceRect) {
  if (bitmap.IsEmpty() || sourceRect.IsEmpty() || target_->IsEmpty()) return;
  // The map from source to target: p = dest[0] + u * (dest[1] - dest[0]) + v * (dest[2] - dest[0])
  // with u, v in [0, 1) over the source rectangle.
  const double ux = dest[1].x - dest[0].x, uy = dest[1].y - dest[0].y;
  const double vx = dest[2].x - dest[0].x, vy = dest[2].y - dest[0].y;
  const double det = ux * vy - uy * vx;
  if (!(std::fabs(det) > 1e-9)) return;
  const double xs[4] = {static_cast<double>(dest[0].x), dest[0].x + ux, dest[0].x + vx, dest[0].x + ux + vx};
  const double ys[4] = {static_cast<double>(dest[0].y), dest[0].y + uy, dest[0].y + vy, dest[0].y + uy + vy};
  const Rect area{ClampToInt(std::floor(*std::min_element(xs, xs + 4))), ClampToInt(std::floor(*std::min_element(ys, ys + 4))),
                  ClampToInt(std::ceil(*std::max_element(xs, xs + 4))) + 1,
                  ClampToInt(std::ceil(*std::max_element(ys, ys + 4))) + 1};
  const QImage& src = ImageOf(bitmap);
  QImage& dst = ImageOf(*target_);
  const bool transparent = bitmap.HasTransparentColor();
  const std::uint32_t key = ToPixel(bitmap.TransparentColor()) & 0xFFFFFFu;
  for (const Rect& c : ClipRects()) {
    const Rect r = Intersect(c, area);
    for (int y = r.top; y < r.bottom; ++y) {
      auto* dline = reinterpret_cast<std::uint32_t*>(dst.scanLine(y));
      for (int x = r.left; x < r.right; ++x) {
        // Pixel centre in the parallelogram's coordinates.
        const double px = x + 0.5 - dest[0].x, py = y + 0.5 - dest[0].y;
        const double u = (px * vy - py * vx) / det, v = (ux * py - uy * px) / det;
        if (u < 0 || u >= 1 || v < 0 || v >= 1) continue;
        const int sx = sourceRect.left + static_cast<int>(u * sourceRect.Width());
        const int sy = sourceRect.top + static_cast<int>(v * sourceRect.Height());
        if (sx < 0 || sy < 0 || sx >= bitmap.Width() || sy >= bitmap.Height()) continue;
        const std::uint32_t p = reinterpret_cast<const std::uint32_t*>(src.constScanLine(sy))[sx] | 0xFF000000u;
        if (transparent && (p & 0xFFFFFFu) == key) continue;
        dline[x] = p;
      }
    }
  }
}

// ---- The screen --------------------------------------------------------------------------------

int ScreenBitsPerPixel() {
  if (!QGuiApplication::instance()) return 32;
  const QScreen* screen = QGuiApplication::primaryScreen();
  return screen ? screen->depth() : 32;
}

Rect DesktopRect() {
  if (QGuiApplication::instance()) {
    if (const QScreen* screen = QGuiApplication::primaryScreen()) {
      const QRect r = screen->virtualGeometry();
      if (r.isValid()) return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    }
  }
  return {0, 0, 1920, 1080};
}

}  // namespace plat
