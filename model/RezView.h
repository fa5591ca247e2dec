#pragma once
// The view of a construction: the affine map between world coordinates (centimetres at
// zoom 1, y upwards) and the pixels of its drawing area (y downwards), the visible world
// window that follows from it, and the output it draws to: the screen canvas, or a back
// buffer that is copied to the screen.
//
// Scales, origin pixel and drawing area decide the rest of the map (the window, its
// centre and radius, the pixel size, the aspect ratio): these change only through the
// operations below, each of which brings what follows up to date.
#include <cstdint>
#include <memory>

#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "platform/Color.h"
#include "platform/Geometry.h"

class TRezView {
 public:
  // A view of the drawing area `screenRect` at `scaleX`, `scaleY` pixels per world unit
  // (both positive; the y scale is kept negative), drawing on `canvas` (null: nothing is
  // drawn). The window is made by the first change of the map.
  TRezView(plat::Rect screenRect, plat::Canvas* canvas, double scaleX, double scaleY);
  TRezView(const TRezView&) = delete;
  TRezView& operator=(const TRezView&) = delete;

  // ---- The map ----
  // Pixels per world unit along x (positive) and y (negative: screen y grows downwards).
  double ScaleX() const { return scaleX_; }
  double ScaleY() const { return scaleY_; }
  // The skew terms of the map, always 0 (files 2.0 to 2.6 store them).
  double SkewX() const { return skewX_; }
  double SkewY() const { return skewY_; }
  // |1 / ScaleX|: the world size of one pixel; |ScaleY / ScaleX|.
  double PixelSize() const { return pixelSize_; }
  double AspectRatio() const { return aspectRatio_; }
  plat::Point OriginPixel() const { return originPixel_; }
  const plat::Rect& ScreenRect() const { return screenRect_; }
  // The visible world window: the world images of the drawing area's corners.
  double WorldXMin() const { return worldXMin_; }
  double WorldXMax() const { return worldXMax_; }
  double WorldYMin() const { return worldYMin_; }
  double WorldYMax() const { return worldYMax_; }
  // The window's centre and half its diagonal.
  double ViewCenterX() const { return viewCenterX_; }
  double ViewCenterY() const { return viewCenterY_; }
  double ViewRadius() const { return viewRadius_; }
  // Magnification of pen widths and fonts; 1.0 on screen.
  double OutputScale() const { return outputScale_; }

  // Pixels per world unit for sizes that follow the zoom (dash lengths, point marks): set
  // by Zoom and by the window data of a file, not by SetViewport.
  double ViewScaleX = 0, ViewScaleY = 0;

  // Whether a view of these scales (pixels per world unit, the y scale negative), origin
  // pixel and drawing area can be used: scales and pixel size are finite and not zero, the
  // origin is a pixel the view can hold, and the world window with the distances drawn
  // from it stays finite.
  static bool IsUsableView(double scaleX, double scaleY, double originX, double originY, plat::Rect area);

  plat::Point WorldToScreen(double x, double y) const;
  void WorldToScreenReal(double x, double y, double& px, double& py) const {
    px = x * scaleX_ + originPixel_.x;
    py = y * scaleY_ + originPixel_.y;
  }
  void ScreenToWorld(int px, int py, double& x, double& y) const;
  void ScreenToWorld(double px, double py, double& x, double& y) const;
  // Bounds included.
  bool IsInWorldWindow(double x, double y) const;
  // 1 inside the view's circle, 0 in the ring up to twice its radius, -1 beyond.
  int ViewZone(double x, double y) const { return ZoneAbout(x, y, viewCenterX_, viewCenterY_, viewRadius_); }
  // The same for any circle: by the distance of (x, y) from (cx, cy), to the last unit.
  static int ZoneAbout(double x, double y, double cx, double cy, double radius);
  // A world length that certainly reaches beyond the window.
  double FarDistance() const;

  // ---- Changes of the map ----
  // The window, its centre and radius, pixel size and aspect ratio from the map; output
  // scale 1; the back buffer takes the area's size (a buffer that cannot is dropped, and
  // made again by the next usable area).
  void UpdateWindow();
  void SetViewport(plat::Point originPixel, plat::Rect rect, double scaleX, double scaleY);
  // Scales and origin as a file gives them (the y scale as it is kept, negative), skew 0;
  // then UpdateWindow.
  void SetScalesAndOrigin(double scaleX, double scaleY, plat::Point originPixel);
  // A new origin pixel; false when it is the same.
  bool SetOrigin(plat::Point pixel);
  // A new drawing area; false when it is the same or empty (all four values 0). The back
  // buffer takes its size, filled with `back`.
  bool SetScreenRect(plat::Rect rect, plat::Color back);
  // The origin pixel and scales of a zoom by `factor` about the area's centre; false when
  // the zoom would leave no usable view (a factor that is not a positive finite number).
  bool ZoomedView(double factor, plat::Point& origin, double& scaleX, double& scaleY) const;

  // ---- Output ----
  // 1 = screen; other values are output devices (for which no back buffer is used).
  std::uint8_t OutputMode() const { return outputMode_; }
  // Double buffering is on.
  bool IsBuffered() const { return buffered_; }
  // The canvas drawn on now (the back buffer's when buffered, else the screen's), and
  // the screen canvas; null when there is none.
  plat::Canvas* Canvas() const { return canvas_; }
  plat::Canvas* ScreenCanvas() const { return screenCanvas_; }
  const plat::Bitmap* BackBuffer() const { return backBuffer_.get(); }
  plat::Bitmap* BackBuffer() { return backBuffer_.get(); }
  // Drawing goes into the back buffer now.
  bool DrawsToBuffer() const { return buffered_ && backBuffer_ && canvas_ == bufferCanvas_.get(); }
  // Double buffering on or off; a new buffer is filled with `back`. A buffer that cannot
  // be had leaves drawing unbuffered.
  void SetBuffered(bool on, plat::Color back);
  void SetOutputMode(std::uint8_t mode, bool useBackBuffer, plat::Color back);
  // Copies the back buffer to the screen when drawing is buffered.
  void CopyBufferToScreen() const;
  // Takes over the other view's screen canvas and back buffer (the construction read from
  // a file takes the place of the one shown so far); the other one draws no more.
  void TakeOutputFrom(TRezView& other);

  // ---- Redraw state ----
  // Optional image of the control drawn after every full redraw.
  std::unique_ptr<plat::Bitmap> Logo;
  // While set, full redraws show the copyright note's lines instead of the drawing.
  bool CopyrightShown = false;
  // 0 or 1, toggled by every blink tick.
  std::uint8_t BlinkPhase = 0;
  // The visible-groups mask at the last full redraw caused by a group change.
  std::int32_t DrawnGroupMask = 0;

  // The "log_window" and "scr_window" of the file and the view reading made of them: the
  // writer writes the window back as read while the view is unchanged (not panned,
  // zoomed or resized).
  struct TReadWindow {
    bool Valid = false;
    double XMin = 0, XMax = 0, YMin = 0, YMax = 0;
    std::int32_t Width = 0, Height = 0;
    double ScaleX = 0, ScaleY = 0;
    plat::Point OriginPixel;
    plat::Rect ScreenRect;
  };
  TReadWindow ReadWindow;

 private:
  void DropBackBuffer();

  double scaleX_ = 0, skewX_ = 0, skewY_ = 0, scaleY_ = 0;
  double pixelSize_ = 0, aspectRatio_ = 1;
  double worldXMin_ = 0, worldXMax_ = 0, worldYMin_ = 0, worldYMax_ = 0;
  double viewCenterX_ = 0, viewCenterY_ = 0, viewRadius_ = 0;
  double outputScale_ = 1.0;
  plat::Point originPixel_;
  plat::Rect screenRect_;

  std::uint8_t outputMode_ = 1;
  bool buffered_ = false;
  // Buffering was asked for but the buffer was lost (an area it could not be made for);
  // the next usable drawing area makes it again.
  bool bufferWanted_ = false;
  plat::Canvas* canvas_ = nullptr;
  plat::Canvas* screenCanvas_ = nullptr;
  std::unique_ptr<plat::Bitmap> backBuffer_;
  std::unique_ptr<plat::Canvas> bufferCanvas_;
};
