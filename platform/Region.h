#pragma once
// Pixel-exact sets of pixels kept as y-x banded rectangles (a QRegion inside). Polygon
// and ellipse regions cover exactly the pixels that the canvas fills for the same shape.
#include <memory>
#include <span>
#include <vector>

#include "platform/Geometry.h"

namespace plat {

class Canvas;

// How a polygon's interior is decided (the numbers are the ones files and settings use).
enum class FillMode : int { Alternate = 1, Winding = 2 };
enum class CombineMode : int { And = 1, Or = 2, Xor = 3, Diff = 4, Copy = 5 };

// A point with double coordinates, for shapes built before rounding.
struct PointF {
  double x = 0;
  double y = 0;
};

// Regions are cut to this box: no screen reaches beyond it, and it keeps the work of
// building a region bounded whatever coordinates a shape brings.
constexpr int kRegionLimit = 1 << 15;

class Region {
 public:
  Region();
  Region(const Region& other);
  Region& operator=(const Region& other);
  Region(Region&&) noexcept;
  Region& operator=(Region&&) noexcept;
  ~Region();

  static Region FromRect(const Rect& r);
  static Region FromPolygon(std::span<const Point> points, FillMode mode);
  static Region FromPolygon(std::span<const PointF> points, FillMode mode);
  // Several closed figures filled together (a path): each inner vector is one figure.
  static Region FromFigures(const std::vector<std::vector<PointF>>& figures, FillMode mode);
  // The same pixels, only those inside `limit` (the part of a large shape that matters is
  // built without the rest of its rows).
  static Region FromPolygon(std::span<const PointF> points, FillMode mode, const Rect& limit);
  static Region FromFigures(const std::vector<std::vector<PointF>>& figures, FillMode mode, const Rect& limit);
  // The pixels of Canvas::Ellipse in the same box (right and bottom edge excluded).
  static Region FromEllipse(const Rect& box);
  static Region FromEllipse(const Rect& box, const Rect& limit);
  // Rows of pixel runs [x0, x1): runs[i] belongs to row top + i, each row sorted.
  static Region FromRows(int top, const std::vector<std::vector<std::pair<int, int>>>& runs);

  // This := a op b (Copy: this := a).
  void Combine(const Region& a, const Region& b, CombineMode mode);
  static Region Combined(const Region& a, const Region& b, CombineMode mode);
  void Offset(int dx, int dy);

  bool Contains(int x, int y) const;
  bool IsEmpty() const;
  int RectCount() const;
  std::vector<Rect> Rects() const;
  Rect BoundingBox() const;  // all zero when empty
  bool operator==(const Region& other) const;

  // Fills with the canvas's brush; frames with a border of w x h pixels inside the
  // region's edge, in the brush.
  void Fill(Canvas& canvas) const;
  void Frame(Canvas& canvas, int w, int h) const;

  struct Impl;
  Impl* impl() const { return impl_.get(); }

 private:
  std::unique_ptr<Impl> impl_;
};

// A path of straight and Bezier segments that becomes a region (or a list of figures).
class RegionPath {
 public:
  void MoveTo(double x, double y);
  void LineTo(double x, double y);
  void BezierTo(double x1, double y1, double x2, double y2, double x3, double y3);
  void CloseFigure();
  const std::vector<std::vector<PointF>>& Figures() const { return figures_; }
  Region ToRegion(FillMode mode) const { return Region::FromFigures(figures_, mode); }

 private:
  std::vector<std::vector<PointF>> figures_;
  bool open_ = false;
};

// The points of a cubic Bezier segment, flattened finely enough for pixel output; the
// first point is not repeated.
void FlattenBezier(PointF p0, PointF p1, PointF p2, PointF p3, std::vector<PointF>& out);

}  // namespace plat
