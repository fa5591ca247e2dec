#pragma once
// A device context over a Bitmap: the current pen, brush and font, and the drawing
// operations of the model. Pixel rules follow the drawing layer the model was made for
// (lines leave out their end pixel; rectangles and ellipses leave out the right and
// bottom edge of their box; a styled pen wider than one pixel draws solid).
//
// Shapes are rasterised here, on pixel centres, without antialiasing, so that every
// operation is pixel-exact and any integer coordinate (up to +-2^30) is safe: nothing
// is handed to the font engine or the image code outside the visible part.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/Bitmap.h"
#include "platform/Color.h"
#include "platform/Font.h"
#include "platform/Geometry.h"
#include "platform/Region.h"

namespace plat {

enum class PenStyle : int { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Clear = 5, InsideFrame = 6 };
// Hatches are 8x8 patterns in the brush colour; Pattern tiles the brush's bitmap.
enum class BrushStyle : int {
  Solid = 0, Clear = 1, Horizontal = 2, Vertical = 3, FDiagonal = 4, BDiagonal = 5, Cross = 6, DiagCross = 7,
  Pattern = 8
};
// How the pen (and the brush of filled shapes) combines with what is there: copy, and,
// or, xor, not-xor, invert.
enum class PenMode : int { Copy = 0, Mask = 1, Merge = 2, Xor = 3, NotXor = 4, Not = 5 };
// Whether the gaps of hatches and styled pens stay as they are or get the background colour.
enum class BackgroundMode : int { Transparent = 0, Opaque = 1 };
// How bitmap block transfers combine with the target.
enum class CopyMode : int { Copy = 0, And = 1, Or = 2, Xor = 3 };

struct Pen {
  Color color = kBlack;
  int width = 1;  // 0 counts as 1
  PenStyle style = PenStyle::Solid;
  PenMode mode = PenMode::Copy;
};

struct Brush {
  Brush() = default;
  Brush(Color c, BrushStyle s = BrushStyle::Solid, std::shared_ptr<const Bitmap> tile = nullptr)
      : color(c), style(s), pattern(std::move(tile)) {}
  Color color = kWhite;
  BrushStyle style = BrushStyle::Solid;
  // The tile of BrushStyle::Pattern (its top-left 8x8 pixels), aligned to the canvas origin.
  std::shared_ptr<const Bitmap> pattern;
};

// The ends of a line, from and to.
struct LineEnds {
  Point from;
  Point to;
};

struct Extent {
  int width = 0;
  int height = 0;
  bool operator==(const Extent&) const = default;
};

class Canvas {
 public:
  // Draws on `target`, which must outlive the canvas.
  explicit Canvas(Bitmap& target);
  Canvas(const Canvas&) = delete;
  Canvas& operator=(const Canvas&) = delete;

  Bitmap& Target() { return *target_; }
  const Bitmap& Target() const { return *target_; }
  int Width() const { return target_->Width(); }
  int Height() const { return target_->Height(); }

  Pen pen;
  Brush brush;
  Font font;
  BackgroundMode backgroundMode = BackgroundMode::Transparent;
  Color backgroundColor = kWhite;
  FillMode polyFillMode = FillMode::Alternate;
  CopyMode copyMode = CopyMode::Copy;

  // ---- Lines (the end pixel is left out) ----
  void MoveTo(int x, int y);
  void LineTo(int x, int y);
  Point PenPos() const { return penPos_; }
  // Each line as MoveTo(from) and LineTo(to), one after the other.
  void Lines(std::span<const LineEnds> lines);
  // Connected lines through the points; the pen position is not used or changed.
  void Polyline(std::span<const Point> points);
  // 1 + 3k points: start, then two control points and an end point per curve segment.
  void PolyBezier(std::span<const Point> points);

  // ---- Filled shapes: brush inside, pen outline ----
  void Polygon(std::span<const Point> points);
  // Boxes are normalised; the right and bottom edge are left out.
  void Rectangle(int x1, int y1, int x2, int y2);
  void Rectangle(const Rect& r) { Rectangle(r.left, r.top, r.right, r.bottom); }
  void Ellipse(int x1, int y1, int x2, int y2);
  void Ellipse(const Rect& r) { Ellipse(r.left, r.top, r.right, r.bottom); }
  // Elliptic arc of the box, counter-clockwise on the screen from the ray towards (x3, y3)
  // to the ray towards (x4, y4); equal rays give the whole ellipse.
  void Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  // The arc closed by its two radii / by its chord, filled with the brush.
  void Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  void Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);

  // ---- Brush only ----
  // Fills the rectangle (right and bottom edge excluded) with the brush, no outline.
  void FillRect(const Rect& r);
  // A one-pixel border inside the rectangle, in the brush.
  void FrameRect(const Rect& r);
  void FillRegion(const Region& region);
  void FrameRegion(const Region& region, int w, int h);

  // ---- Text (Windows-1252; (x, y) is the top-left corner of the text cell) ----
  // With a solid brush the cell gets the brush colour first; with any other brush the
  // text is written on what is there.
  void TextOut(int x, int y, std::string_view text);
  Extent TextExtent(std::string_view text) const;
  int TextWidth(std::string_view text) const { return TextExtent(text).width; }
  int TextHeight(std::string_view text) const { return TextExtent(text).height; }
  // The ascent of the current font, and the A, B and C widths of one character in it
  // (A and C negative where the glyph reaches beyond its advance); 0 without fonts.
  int FontAscent() const;
  void CharWidths(unsigned char ch, int& a, int& b, int& c) const;

  // ---- Clipping ----
  void SetClipRect(const Rect& r);
  void SetClipRegion(const Region& region);
  void ClearClip();
  bool HasClip() const { return clipKind_ != ClipKind::None; }
  // The bounding box of what can be drawn now (the canvas when there is no clip).
  Rect ClipRect() const {
    const auto& rects = ClipRects();
    return rects.size() == 1 ? rects.front() : WorkOutClipRect();
  }
  // The clip as a region (the canvas when there is no clip).
  Region ClipRegion() const;

  // ---- Pixels ----
  Color Pixel(int x, int y) const { return target_->Pixel(x, y); }
  // Sets one pixel (inside the clip only).
  void SetPixel(int x, int y, Color c);

  // ---- Bitmap transfers ----
  // The bitmap at (x, y), leaving out pixels of its transparent colour.
  void Draw(int x, int y, const Bitmap& bitmap);
  // The bitmap scaled to the rectangle (nearest pixel), transparent colour left out.
  void StretchDraw(const Rect& dest, const Bitmap& bitmap);
  // Copies (scaling when the sizes differ) with `copyMode`. The source may be this canvas.
  void CopyRect(const Rect& dest, const Canvas& source, const Rect& sourceRect);
  // The source rectangle mapped onto the parallelogram whose corners are dest[0] (for the
  // source's top-left), dest[1] (top-right) and dest[2] (bottom-left); the transparent
  // colour is left out.
  void ParallelogramDraw(const std::array<Point, 3>& dest, const Bitmap& bitmap, const Rect& sourceRect);

  // One horizontal run of pixels [x0, x1) of row y.
  struct Span {
    int y;
    int x0;
    int x1;
  };

 private:
  enum class ClipKind { None, Rect, Region };
  struct Paint;

  // The clip as rectangles, kept while the clip and the target's size stay the same.
  const std::vector<Rect>& ClipRects() const {
    return clipValid_ && Width() == clipW_ && Height() == clipH_ ? clipRects_ : WorkOutClipRects();
  }
  const std::vector<Rect>& WorkOutClipRects() const;
  Rect WorkOutClipRect() const;
  void Line(std::int64_t x0, std::int64_t y0, std::int64_t x1, std::int64_t y1, bool lastPixel);
  void WideSegment(double x0, double y0, double x1, double y1, std::vector<Span>& out) const;
  void StrokeWide(std::span<const PointF> points, bool closed);
  // Whether wide lines go straight into the target's rows: one clip rectangle and a
  // plain copy.
  bool PaintsWideInPlace() const;
  // A wide line in that case; the clip box, the target's rows and the pen's colour given.
  void WideLineInPlace(const Rect& box, std::uint32_t* bits, std::ptrdiff_t stride, std::uint32_t color, Point from,
                       Point to);
  // A wide line through the general path.
  void StrokeWideSegment(Point from, Point to);
  // A wide segment between whole pixels inside the widened clip box `box`, in one colour.
  void PaintWide(std::uint32_t* bits, std::ptrdiff_t stride, std::uint32_t color, const Rect& box, Point from,
                 Point to);
  void PaintSpans(const std::vector<Span>& spans, const Paint& paint);
  void FillSpansWithBrush(const std::vector<Span>& spans, bool useRop);
  void BrushPaint(Paint& paint, bool useRop) const;
  void StrokeSpansWithPen(const std::vector<Span>& spans);
  void EllipticShape(int kind, int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4);
  bool PenDraws() const { return pen.style != PenStyle::Clear; }
  int PenWidth() const { return pen.width < 1 ? 1 : pen.width; }

  Bitmap* target_;
  Point penPos_;
  std::int64_t stylePos_ = 0;  // position in the pen's dash pattern
  ClipKind clipKind_ = ClipKind::None;
  Rect clipRect_;
  Region clipRegion_;
  mutable std::vector<Rect> clipRects_;
  mutable int clipW_ = -1, clipH_ = -1;
  mutable bool clipValid_ = false;
  // Runs kept from one primitive to the next, so that drawing allocates nothing once
  // they have grown: the brush's, the pen's, the gaps of a styled pen, a scratch list,
  // and the runs of wide strokes.
  std::vector<Span> fillSpans_, penSpans_, gapSpans_, scratchSpans_, strokeSpans_;
  // Runs of the rows of ellipses, for an outer and an inner outline.
  std::vector<std::pair<int, int>> outerRows_, innerRows_;
  // The rows of a short wide segment relative to its start, for differences of its ends
  // and pen widths met lately (kept in a table made on first use): the
  // dashes of a segment repeat a few of them, a redraw repeats those of the last, and
  // their rows are the same wherever they stand (see PaintWide).
  struct WideRows {
    std::int16_t dx = 0, dy = 0;
    std::uint8_t width = 0;  // 0: nothing kept here
    bool usable = false;     // no bound near a pixel's edge: the same rows at every place
    std::int16_t firstRow = 0;
    // The columns its rows take, from the start's column: [left, right).
    std::int16_t left = 0, right = 0;
    std::uint32_t first = 0, count = 0;  // its rows in wideRuns_
  };
  std::vector<WideRows> wideRows_;
  // The runs of the rows kept, one a row: pixels [a, b) from the start's column.
  std::vector<std::pair<std::int16_t, std::int16_t>> wideRuns_;
};

// The screen: bits per pixel of the main screen (32 without one) and the rectangle that
// all screens together cover (a 1920 x 1080 desktop without any).
int ScreenBitsPerPixel();
Rect DesktopRect();

// The pixel runs of the ellipse in a box (right and bottom edge excluded), limited to the
// rows and columns of `limit`: what Canvas::Ellipse fills and Region::FromEllipse holds.
void EllipseSpans(double left, double top, double right, double bottom, const Rect& limit,
                  std::vector<Canvas::Span>& out);
// The pixel runs of a polygon (pixel centres inside), limited to `limit`.
void PolygonSpans(const std::vector<std::vector<PointF>>& figures, FillMode mode, const Rect& limit,
                  std::vector<Canvas::Span>& out);

}  // namespace plat
