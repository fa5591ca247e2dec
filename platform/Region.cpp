/*
 * Builds pixel sets from rectangles, polygons, ellipses and row runs, then combines, moves and
 * queries them through a QRegion. Polygons and ellipses take one route: the limit box is cut to
 * the universe, PolygonSpans or EllipseSpans lists the row runs inside it, and FromSpans turns the
 * runs into banded rectangles. Coordinates are half-open, so right and bottom edges lie outside
 * the set. RegionPath gathers figures point by point, flattening curves through FlattenBezier, and
 * its figures become a region by the same route.
 */
#include "platform/Region.h"

#include <QRegion>

#include <algorithm>
#include <cmath>

#include "platform/Canvas.h"

namespace plat {

// Defined here so that code including Region.h does not need QRegion. impl_ is never null: each
// constructor allocates an Impl, and moves only swap pointers.
struct Region::Impl {
  QRegion region;
};

namespace {

constexpr Rect kUniverse{-kRegionLimit, -kRegionLimit, kRegionLimit, kRegionLimit};

// Row runs (sorted by row, then start; no overlaps) as a banded region: equal rows that
// follow each other become one band.
QRegion FromSpans(const std::vector<Canvas::Span>& spans) {
  std::vector<QRect> rects;
  std::size_t i = 0;
  std::size_t bandStart = 0;  // index in rects of the band being extended
  int bandTop = 0, bandBottom = 0;
  std::vector<std::pair<int, int>> prev, row;
  auto flushRow = [&](int y) {
    // A band grows only when this row follows it directly and has the same runs. Rows 3 and 4,
    // both [2,9), give one rectangle of height 2; if row 4 is missing, row 5 starts a new band.
    if (!rects.empty() && !prev.empty() && y == bandBottom && row == prev) {
      ++bandBottom;
      // QRect's bottom is the last row inside, bandBottom the row after it. The whole band grows
      // together, since setRects needs equal heights within a band.
      for (std::size_t k = bandStart; k < rects.size(); ++k) rects[k].setBottom(bandBottom - 1);
      return;
    }
    bandStart = rects.size();
    bandTop = y;
    bandBottom = y + 1;
    for (const auto& r : row) rects.emplace_back(r.first, bandTop, r.second - r.first, 1);
    prev = row;
  };
  while (i < spans.size()) {
    const int y = spans[i].y;
    row.clear();
    for (; i < spans.size() && spans[i].y == y; ++i) {
      if (spans[i].x1 <= spans[i].x0) continue;
      // Runs that overlap or just touch are joined, [2,5) and [5,9) to [2,9), because setRects
      // does not take rectangles that abut sideways. Only the last run is looked at, hence the
      // need for sorted starts.
      if (!row.empty() && spans[i].x0 <= row.back().second)
        row.back().second = std::max(row.back().second, spans[i].x1);
      else
        row.push_back({spans[i].x0, spans[i].x1});
    }
    if (row.empty()) continue;
    flushRow(y);
  }
  QRegion out;
  if (!rects.empty()) out.setRects(rects.data(), static_cast<int>(rects.size()));
  return out;
}

}  // namespace

Region::Region() : impl_(std::make_unique<Impl>()) {}
Region::Region(const Region& other) : impl_(std::make_unique<Impl>(*other.impl_)) {}
Region& Region::operator=(const Region& other) {
  if (this != &other) *impl_ = *other.impl_;
  return *this;
}
// The source receives the fresh empty Impl, so it can still be used as an empty region.
Region::Region(Region&& other) noexcept : impl_(std::make_unique<Impl>()) { std::swap(impl_, other.impl_); }
// The source is left holding this region's former pixels, not an empty set.
Region& Region::operator=(Region&& other) noexcept {
  std::swap(impl_, other.impl_);
  return *this;
}
// Must stay in this file: unique_ptr needs the complete Impl to delete it.
Region::~Region() = default;

Region Region::FromRect(const Rect& r) {
  Region out;
  // Corners may come in either order: {10,10,0,0} gives the same region as {0,0,10,10}.
  const Rect n{std::max(std::min(r.left, r.right), kUniverse.left), std::max(std::min(r.top, r.bottom), kUniverse.top),
               std::min(std::max(r.left, r.right), kUniverse.right), std::min(std::max(r.top, r.bottom), kUniverse.bottom)};
  if (!n.IsEmpty()) out.impl_->region = QRegion(n.left, n.top, n.Width(), n.Height());
  return out;
}

Region Region::FromPolygon(std::span<const Point> points, FillMode mode) {
  std::vector<std::vector<PointF>> figs(1);
  for (const Point& p : points) figs[0].push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
  return FromFigures(figs, mode);
}

Region Region::FromPolygon(std::span<const PointF> points, FillMode mode) {
  std::vector<std::vector<PointF>> figs(1, std::vector<PointF>(points.begin(), points.end()));
  return FromFigures(figs, mode);
}

Region Region::FromFigures(const std::vector<std::vector<PointF>>& figures, FillMode mode) {
  return FromFigures(figures, mode, kUniverse);
}

Region Region::FromPolygon(std::span<const PointF> points, FillMode mode, const Rect& limit) {
  std::vector<std::vector<PointF>> figs(1, std::vector<PointF>(points.begin(), points.end()));
  return FromFigures(figs, mode, limit);
}

namespace {
// Swapped edges are not put in order here, unlike in FromRect.
Rect InUniverse(const Rect& r) {
  return {std::max(r.left, kUniverse.left), std::max(r.top, kUniverse.top), std::min(r.right, kUniverse.right),
          std::min(r.bottom, kUniverse.bottom)};
}
}  // namespace

Region Region::FromFigures(const std::vector<std::vector<PointF>>& figures, FillMode mode, const Rect& limit) {
  std::vector<Canvas::Span> spans;
  const Rect clip = InUniverse(limit);
  if (!clip.IsEmpty()) PolygonSpans(figures, mode, clip, spans);
  Region out;
  out.impl_->region = FromSpans(spans);
  return out;
}

Region Region::FromEllipse(const Rect& box) { return FromEllipse(box, kUniverse); }

Region Region::FromEllipse(const Rect& box, const Rect& limit) {
  std::vector<Canvas::Span> spans;
  const Rect clip = InUniverse(limit);
  if (!clip.IsEmpty())
    EllipseSpans(std::min(box.left, box.right), std::min(box.top, box.bottom), std::max(box.left, box.right),
                 std::max(box.top, box.bottom), clip, spans);
  Region out;
  out.impl_->region = FromSpans(spans);
  return out;
}

Region Region::FromRows(int top, const std::vector<std::vector<std::pair<int, int>>>& runs) {
  std::vector<Canvas::Span> spans;
  for (std::size_t i = 0; i < runs.size(); ++i) {
    // Added as long long, because top + i could overflow an int before the range check.
    const long long y = static_cast<long long>(top) + static_cast<long long>(i);
    if (y < kUniverse.top || y >= kUniverse.bottom) continue;
    auto row = runs[i];
    // Sorting a copy lets runs come in any order or overlap; FromSpans then merges them.
    std::sort(row.begin(), row.end());
    for (const auto& r : row) {
      const int a = std::max(r.first, kUniverse.left), b = std::min(r.second, kUniverse.right);
      if (a < b) spans.push_back({static_cast<int>(y), a, b});
    }
  }
  Region out;
  out.impl_->region = FromSpans(spans);
  return out;
}

void Region::Combine(const Region& a, const Region& b, CombineMode mode) {
  // The result is built apart from *this, so a or b may be the region being written.
  QRegion r;
  switch (mode) {
    case CombineMode::And: r = a.impl_->region.intersected(b.impl_->region); break;
    case CombineMode::Or: r = a.impl_->region.united(b.impl_->region); break;
    case CombineMode::Xor: r = a.impl_->region.xored(b.impl_->region); break;
    case CombineMode::Diff: r = a.impl_->region.subtracted(b.impl_->region); break;
    case CombineMode::Copy: r = a.impl_->region; break;
  }
  impl_->region = r;
}

Region Region::Combined(const Region& a, const Region& b, CombineMode mode) {
  Region out;
  out.Combine(a, b, mode);
  return out;
}

void Region::Offset(int dx, int dy) {
  if (IsEmpty()) return;
  // What a move pushes beyond the universe is cut off.
  dx = std::clamp(dx, -2 * kRegionLimit, 2 * kRegionLimit);
  // 65536 is the full width of the universe, so a shift that large already pushes out everything
  // inside it, and the shifted coordinates stay far from int overflow.
  dy = std::clamp(dy, -2 * kRegionLimit, 2 * kRegionLimit);
  impl_->region = impl_->region.translated(dx, dy).intersected(
      QRect(kUniverse.left, kUniverse.top, kUniverse.Width(), kUniverse.Height()));
}

bool Region::Contains(int x, int y) const { return impl_->region.contains(QPoint(x, y)); }
bool Region::IsEmpty() const { return impl_->region.isEmpty(); }
int Region::RectCount() const { return impl_->region.rectCount(); }

std::vector<Rect> Region::Rects() const {
  std::vector<Rect> out;
  out.reserve(static_cast<std::size_t>(impl_->region.rectCount()));
  // QRect's right and bottom are the last pixel inside; adding 1 gives the exclusive edges of
  // Rect.
  for (const QRect& r : impl_->region) out.push_back({r.left(), r.top(), r.right() + 1, r.bottom() + 1});
  return out;
}

Rect Region::BoundingBox() const {
  if (IsEmpty()) return {};
  const QRect r = impl_->region.boundingRect();
  return {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
}

bool Region::operator==(const Region& other) const { return impl_->region == other.impl_->region; }

void Region::Fill(Canvas& canvas) const { canvas.FillRegion(*this); }
void Region::Frame(Canvas& canvas, int w, int h) const { canvas.FrameRegion(*this, w, h); }

// ---- Paths ------------------------------------------------------------------------------

void FlattenBezier(PointF p0, PointF p1, PointF p2, PointF p3, std::vector<PointF>& out) {
  const double vals[8] = {p0.x, p0.y, p1.x, p1.y, p2.x, p2.y, p3.x, p3.y};
  // One NaN or infinite coordinate drops the whole segment. Nothing is appended, so a path's
  // current point stays where it was.
  for (double v : vals)
    if (!std::isfinite(v)) return;
  // Enough chords that they stay within a quarter pixel of the curve.
  const double m = std::max(std::hypot(p0.x - 2 * p1.x + p2.x, p0.y - 2 * p1.y + p2.y),
                            std::hypot(p1.x - 2 * p2.x + p3.x, p1.y - 2 * p2.y + p3.y));
  // With n chords the error is at most 0.75 * m / n², which is solved here for 0.25. Points (0,0),
  // (0,100), (100,100), (100,0) give m = 141.4 and 21 chords. The cap of 4096 bounds the work; the
  // quarter pixel no longer holds once m passes about 5.6 million.
  const double n = std::clamp(std::ceil(std::sqrt(0.75 * m / 0.25)), 1.0, 4096.0);
  const int steps = static_cast<int>(n);
  for (int i = 1; i <= steps; ++i) {
    const double t = static_cast<double>(i) / steps, u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    out.push_back({a * p0.x + b * p1.x + c * p2.x + d * p3.x, a * p0.y + b * p1.y + c * p2.y + d * p3.y});
  }
}

void RegionPath::MoveTo(double x, double y) {
  figures_.push_back({{x, y}});
  open_ = true;
}

void RegionPath::LineTo(double x, double y) {
  // After a closed figure the next segment starts a new figure where the last one started.
  if (!open_) {
    // After (0,0), (10,0) and a close, LineTo(5,5) begins a figure with (0,0), (5,5). With no
    // figure yet, the line starts at its own end point.
    const PointF from = figures_.empty() ? PointF{x, y} : figures_.back().front();
    MoveTo(from.x, from.y);
  }
  figures_.back().push_back({x, y});
}

void RegionPath::BezierTo(double x1, double y1, double x2, double y2, double x3, double y3) {
  if (!open_) {
    // With no figure yet, the curve starts at its first control point.
    const PointF from = figures_.empty() ? PointF{x1, y1} : figures_.back().front();
    MoveTo(from.x, from.y);
  }
  // Copied by value, since the vector it comes from grows while the curve is appended.
  const PointF p0 = figures_.back().back();
  FlattenBezier(p0, {x1, y1}, {x2, y2}, {x3, y3}, figures_.back());
}

// Adds no closing point; the flag alone makes the next segment start a new figure.
void RegionPath::CloseFigure() { open_ = false; }

}  // namespace plat
