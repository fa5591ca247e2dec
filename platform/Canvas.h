#pragma once
// A device context over a Bitmap: the current pen, brush and font, and the drawing
// operations of the model. Pixel rules follow the drawing layer the model was made for
// (lines leave out their end pixel; rectangles and ellipses leave out the right and
// bottom edge of their box).
#include "platform/Bitmap.h"
#include "platform/Color.h"
#include "platform/Font.h"
#include "platform/Geometry.h"

namespace plat {

enum class PenStyle : int { Solid = 0, Dash = 1, Dot = 2, DashDot = 3, DashDotDot = 4, Clear = 5, InsideFrame = 6 };
enum class BrushStyle : int { Solid = 0, Clear = 1, Horizontal = 2, Vertical = 3, FDiagonal = 4, BDiagonal = 5, Cross = 6, DiagCross = 7 };
// How the pen combines with what is there: copy, and, or, xor, not-xor, invert.
enum class PenMode : int { Copy = 0, Mask = 1, Merge = 2, Xor = 3, NotXor = 4, Not = 5 };

struct Pen {
  Color color = kBlack;
  int width = 1;
  PenStyle style = PenStyle::Solid;
  PenMode mode = PenMode::Copy;
};

struct Brush {
  Color color = kWhite;
  BrushStyle style = BrushStyle::Solid;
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

  // Fills the rectangle (right and bottom edge excluded) with the brush, no outline.
  void FillRect(const Rect& r);

  Color Pixel(int x, int y) const { return target_->Pixel(x, y); }
  void SetPixel(int x, int y, Color c) { target_->SetPixel(x, y, c); }

 private:
  Bitmap* target_;
};

}  // namespace plat
