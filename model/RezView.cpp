// The view of a construction: the map between world and screen, the visible window, and
// the output it draws to.
#include "model/RezView.h"

#include <cmath>

#include "numerics/MathLib.h"

// The same canvas is kept twice: canvas_ may later point to the back buffer's canvas, while
// screenCanvas_ remembers the way back.
TRezView::TRezView(plat::Rect screenRect, plat::Canvas* canvas, double scaleX, double scaleY)
    : ViewScaleX(scaleX),
      ViewScaleY(scaleY),
      scaleX_(scaleX),
      scaleY_(-scaleY),
      screenRect_(screenRect),
      canvas_(canvas),
      screenCanvas_(canvas) {
  pixelSize_ = scaleX_ != 0 ? 1.0 / scaleX_ : 0;
}

plat::Point TRezView::WorldToScreen(double x, double y) const {
  double px, py;
  // Rounding comes last: with scales 40 and -40 and origin (400, 300), world (1.5, 2) lands on
  // pixel (460, 220).
  WorldToScreenReal(x, y, px, py);
  return {RoundClamped(px), RoundClamped(py)};
}

void TRezView::ScreenToWorld(int px, int py, double& x, double& y) const {
  ScreenToWorld(static_cast<double>(px), static_cast<double>(py), x, y);
}

void TRezView::ScreenToWorld(double px, double py, double& x, double& y) const {
  // A view without a scale yet maps every pixel to the origin.
  x = scaleX_ != 0 ? (px - originPixel_.x) / scaleX_ : 0;
  // The negative scale turns y over again: pixel 220 with origin 300 and scale -40 gives (220 -
  // 300) / -40 = 2.
  y = scaleY_ != 0 ? (py - originPixel_.y) / scaleY_ : 0;
}

bool TRezView::IsInWorldWindow(double x, double y) const {
  return worldXMin_ <= x && x <= worldXMax_ && worldYMin_ <= y && y <= worldYMax_;
}

// A point exactly on a circle belongs to the zone outside it: about (0, 0) with radius 5, (3, 4)
// answers 0 and (6, 8) answers -1.
int TRezView::ZoneAbout(double x, double y, double cx, double cy, double radius) {
  const double dx = x - cx, dy = y - cy;
  // The squares answer wherever the point lies clear of both circles.
  const int inner = SideOfCircleBySquares(dx, dy, radius);
  if (inner < 0) return 1;
  if (inner > 0) {
    const int outer = SideOfCircleBySquares(dx, dy, 2 * radius);
    if (outer != 0) return outer < 0 ? 0 : -1;
  }
  // Reached when the squares left a side open; the distance itself then decides.
  const double d = std::hypot(dx, dy);
  if (d < radius) return 1;
  if (d < 2 * radius) return 0;
  return -1;
}

// A window 20 by 10 gives 8 * 30 = 240, against a diagonal of about 22.4.
double TRezView::FarDistance() const { return 8 * ((worldXMax_ - worldXMin_) + (worldYMax_ - worldYMin_)); }

bool TRezView::IsUsableView(double scaleX, double scaleY, double originX, double originY, plat::Rect area) {
  // The reciprocal is tested too: a scale can be finite and not zero and yet so small that 1 / s
  // overflows.
  auto usableScale = [](double s) { return std::isfinite(s) && s != 0 && std::isfinite(1 / s); };
  if (!usableScale(scaleX) || !usableScale(scaleY)) return false;
  // The negated <= also refuses a NaN origin, which a plain > would let pass.
  if (!(std::fabs(originX) <= RoundLimit) || !(std::fabs(originY) <= RoundLimit)) return false;
  // The corners of the window as UpdateWindow finds them, and FarDistance.
  const double x0 = (area.left - originX) / scaleX, x1 = (area.right - originX) / scaleX;
  const double y0 = (area.top - originY) / scaleY, y1 = (area.bottom - originY) / scaleY;
  return std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1) &&
         std::isfinite(8 * (std::fabs(x1 - x0) + std::fabs(y1 - y0)));
}

void TRezView::UpdateWindow() {
  ScreenToWorld(screenRect_.left, screenRect_.top, worldXMin_, worldYMax_);
  // With y turned over, the bottom edge gives the smallest y. An 800 by 600 area with origin (400,
  // 300) and scales 40 and -40 shows x from -10 to 10 and y from -7.5 to 7.5, so the radius below
  // is 12.5.
  ScreenToWorld(screenRect_.right, screenRect_.bottom, worldXMax_, worldYMin_);
  viewCenterX_ = (worldXMin_ + worldXMax_) / 2;
  viewCenterY_ = (worldYMin_ + worldYMax_) / 2;
  viewRadius_ = std::hypot(worldXMax_ - viewCenterX_, worldYMax_ - viewCenterY_);
  outputScale_ = 1.0;
  pixelSize_ = scaleX_ != 0 ? std::fabs(1.0 / scaleX_) : 0;
  aspectRatio_ = scaleX_ != 0 ? std::fabs(scaleY_ / scaleX_) : 1;
  if (backBuffer_ && outputMode_ == 1 && !backBuffer_->Resize(screenRect_.Width(), screenRect_.Height())) {
    // Without a buffer, drawing goes straight to the screen until an area comes that a
    // buffer can be made for.
    DropBackBuffer();
    bufferWanted_ = true;
  }
}

void TRezView::DropBackBuffer() {
  // canvas_ must leave the buffer's canvas before that is destroyed, or it would dangle; the
  // canvas in turn goes before the bitmap it was made on.
  if (canvas_ == bufferCanvas_.get()) canvas_ = screenCanvas_;
  bufferCanvas_.reset();
  backBuffer_.reset();
  buffered_ = false;
}

void TRezView::SetViewport(plat::Point originPixel, plat::Rect rect, double scaleX, double scaleY) {
  scaleX_ = scaleX;
  // Either sign of scaleY is accepted here, whereas SetScalesAndOrigin stores it as given.
  scaleY_ = -std::fabs(scaleY);
  skewX_ = skewY_ = 0;
  originPixel_ = originPixel;
  screenRect_ = rect;
  UpdateWindow();
}

void TRezView::SetScalesAndOrigin(double scaleX, double scaleY, plat::Point originPixel) {
  scaleX_ = scaleX;
  scaleY_ = scaleY;
  skewX_ = skewY_ = 0;
  originPixel_ = originPixel;
  UpdateWindow();
}

bool TRezView::SetOrigin(plat::Point pixel) {
  if (pixel == originPixel_) return false;
  originPixel_ = pixel;
  UpdateWindow();
  return true;
}

bool TRezView::SetScreenRect(plat::Rect rect, plat::Color back) {
  if (rect == screenRect_) return false;
  if (rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0) return false;
  screenRect_ = rect;
  if (outputMode_ == 1 && backBuffer_) {
    if (backBuffer_->Resize(rect.Width(), rect.Height())) {
      backBuffer_->Fill(back);
    } else {
      DropBackBuffer();
      bufferWanted_ = true;
    }
  }
  UpdateWindow();
  // A buffer lost just above or on an earlier change is tried again here, once the window fits the
  // new area.
  if (bufferWanted_ && !buffered_ && outputMode_ == 1 && !rect.IsEmpty()) SetBuffered(true, back);
  return true;
}

// Leaves the view itself unchanged and writes the results only when it answers true. The centre
// keeps its world point: centre x 400, origin 100 and factor 2 give the origin 400 + 2 * (100 -
// 400) = -200.
bool TRezView::ZoomedView(double factor, plat::Point& origin, double& scaleX, double& scaleY) const {
  const double sx = factor * scaleX_, sy = factor * scaleY_;
  // A zoom that would leave no usable scale is refused: drawing divides by the scale.
  if (!(factor > 0) || !std::isfinite(factor) || !std::isfinite(sx) || !std::isfinite(sy) || sx == 0 || sy == 0)
    return false;
  const plat::Rect& r = screenRect_;
  // Integer halves round towards left and bottom: top 0 and bottom 601 give 301.
  const plat::Point c{r.left + (r.right - r.left) / 2, r.bottom + (r.top - r.bottom) / 2};
  // The nearest integer, ties to even.
  const plat::Point o{c.x + RoundClamped(std::nearbyint(factor * (originPixel_.x - c.x))),
                      c.y + RoundClamped(std::nearbyint(factor * (originPixel_.y - c.y)))};
  // Nor is a view whose window could not be written and read back.
  if (!IsUsableView(sx, sy, o.x, o.y, r)) return false;
  origin = o;
  scaleX = sx;
  scaleY = sy;
  return true;
}

void TRezView::SetBuffered(bool on, plat::Color back) {
  if (on == buffered_) return;
  if (on) {
    // Set before the attempt, so that after a failed Resize the next SetScreenRect with a usable
    // area tries again.
    bufferWanted_ = true;
    const int w = screenRect_.Width(), h = screenRect_.Height();
    if (!backBuffer_) backBuffer_ = std::make_unique<plat::Bitmap>();
    if (backBuffer_->Resize(w, h)) {
      backBuffer_->Fill(back);
      bufferCanvas_ = std::make_unique<plat::Canvas>(*backBuffer_);
      canvas_ = bufferCanvas_.get();
      buffered_ = true;
    } else {
      DropBackBuffer();
    }
  } else {
    bufferWanted_ = false;
    DropBackBuffer();
  }
  UpdateWindow();
}

void TRezView::SetOutputMode(std::uint8_t mode, bool useBackBuffer, plat::Color back) {
  if (mode == outputMode_) return;
  // The mode is stored first, because UpdateWindow, reached through SetBuffered, tests it before
  // it resizes the buffer.
  outputMode_ = mode;
  SetBuffered(mode == 1 && useBackBuffer, back);
  if (!buffered_) canvas_ = screenCanvas_;
}

void TRezView::CopyBufferToScreen() const {
  // With both canvas pointers equal, the drawing is on the screen already.
  if (!buffered_ || !backBuffer_ || !screenCanvas_ || screenCanvas_ == canvas_) return;
  screenCanvas_->Draw(0, 0, *backBuffer_);
}

// The screen canvas pointer is not copied: this view must have been constructed with the other's,
// as CreateFromDocument does.
void TRezView::TakeOutputFrom(TRezView& other) {
  buffered_ = other.buffered_;
  if (other.buffered_ && other.backBuffer_) {
    // Moving the owners leaves bitmap and canvas at their addresses, so the canvas still refers to
    // its bitmap.
    backBuffer_ = std::move(other.backBuffer_);
    bufferCanvas_ = std::move(other.bufferCanvas_);
    canvas_ = bufferCanvas_ ? bufferCanvas_.get() : screenCanvas_;
  }
  // The screen canvas now belongs to this view.
  other.screenCanvas_ = nullptr;
  other.canvas_ = nullptr;
  other.buffered_ = false;
}
