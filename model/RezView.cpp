// The construction's view: the map between world and screen, the visible window, and
// the redraw in z-order.
#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>
#include <exception>
#include <unordered_set>

#include "base/GlobVars.h"
#include "model/RezObj.h"
#include "model/RezObjListe.h"
#include "model/RezPoint.h"
#include "numerics/MathLib.h"
#include "model/RezGroup.h"

plat::Point TRezObjListe::WorldToScreen(double x, double y) const {
  double px, py;
  WorldToScreenReal(x, y, px, py);
  return {RoundClamped(px), RoundClamped(py)};
}

void TRezObjListe::ScreenToWorld(int px, int py, double& x, double& y) const {
  ScreenToWorld(static_cast<double>(px), static_cast<double>(py), x, y);
}

void TRezObjListe::ScreenToWorld(double px, double py, double& x, double& y) const {
  // A construction without a scale yet maps every pixel to the origin.
  x = ScaleX != 0 ? (px - OriginPixel.x) / ScaleX : 0;
  y = ScaleY != 0 ? (py - OriginPixel.y) / ScaleY : 0;
}

bool TRezObjListe::IsInWorldWindow(double x, double y) const {
  return WorldXMin <= x && x <= WorldXMax && WorldYMin <= y && y <= WorldYMax;
}

int TRezObjListe::ViewZone(double x, double y) const {
  const double dx = x - ViewCenterX, dy = y - ViewCenterY;
  // The squares answer wherever the point lies clear of both circles.
  const int inner = SideOfCircleBySquares(dx, dy, ViewRadius);
  if (inner < 0) return 1;
  if (inner > 0) {
    const int outer = SideOfCircleBySquares(dx, dy, 2 * ViewRadius);
    if (outer != 0) return outer < 0 ? 0 : -1;
  }
  const double d = std::hypot(dx, dy);
  if (d < ViewRadius) return 1;
  if (d < 2 * ViewRadius) return 0;
  return -1;
}

double TRezObjListe::FarDistance() const {
  return 8 * ((WorldXMax - WorldXMin) + (WorldYMax - WorldYMin));
}

bool TRezObjListe::IsUsableView(double scaleX, double scaleY, double originX, double originY, plat::Rect area) {
  auto usableScale = [](double s) { return std::isfinite(s) && s != 0 && std::isfinite(1 / s); };
  if (!usableScale(scaleX) || !usableScale(scaleY)) return false;
  if (!(std::fabs(originX) <= RoundLimit) || !(std::fabs(originY) <= RoundLimit)) return false;
  // The corners of the window as UpdateWindow finds them, and FarDistance.
  const double x0 = (area.left - originX) / scaleX, x1 = (area.right - originX) / scaleX;
  const double y0 = (area.top - originY) / scaleY, y1 = (area.bottom - originY) / scaleY;
  return std::isfinite(x0) && std::isfinite(x1) && std::isfinite(y0) && std::isfinite(y1) &&
         std::isfinite(8 * (std::fabs(x1 - x0) + std::fabs(y1 - y0)));
}

void TRezObjListe::UpdateWindow() {
  DropDragLayer();
  ScreenToWorld(ScreenRect.left, ScreenRect.top, WorldXMin, WorldYMax);
  ScreenToWorld(ScreenRect.right, ScreenRect.bottom, WorldXMax, WorldYMin);
  ViewCenterX = (WorldXMin + WorldXMax) / 2;
  ViewCenterY = (WorldYMin + WorldYMax) / 2;
  ViewRadius = std::hypot(WorldXMax - ViewCenterX, WorldYMax - ViewCenterY);
  OutputScale = 1.0;
  PixelSize = ScaleX != 0 ? std::fabs(1.0 / ScaleX) : 0;
  AspectRatio = ScaleX != 0 ? std::fabs(ScaleY / ScaleX) : 1;
  if (BackBuffer && OutputMode == 1 && !BackBuffer->Resize(ScreenRect.Width(), ScreenRect.Height())) {
    // Without a buffer, drawing goes straight to the screen until an area comes that a
    // buffer can be made for.
    DropBackBuffer();
    bufferWanted_ = true;
  }
}

void TRezObjListe::DropBackBuffer() {
  if (Canvas == bufferCanvas_.get()) Canvas = ScreenCanvas;
  bufferCanvas_.reset();
  BackBuffer.reset();
  Buffered = false;
}

void TRezObjListe::SetViewport(plat::Point originPixel, plat::Rect rect, double scaleX, double scaleY) {
  ScaleX = scaleX;
  ScaleY = -std::fabs(scaleY);
  SkewX = SkewY = 0;
  OriginPixel = originPixel;
  ScreenRect = rect;
  UpdateWindow();
}

void TRezObjListe::SetOrigin(plat::Point pixel) {
  if (pixel == OriginPixel) return;
  OriginPixel = pixel;
  UpdateWindow();
  // Number displays and free text boxes stay where they are on the screen.
  for (int i = 5; i < Count(); ++i) {
    TRezObj* o = Get(i);
    if (!o->KeepsPixelOnPan()) continue;
    const plat::Point p = o->GetScreenPos();
    ScreenToWorld(p.x, p.y, o->X, o->Y);
  }
  RecomputeAll();
}

void TRezObjListe::PanBy(int dx, int dy) {
  if (Count() > 0) DraggedObject = Get(0);
  const long long x = static_cast<long long>(OriginPixel.x) + dx, y = static_cast<long long>(OriginPixel.y) + dy;
  SetOrigin({static_cast<int>(std::clamp<long long>(x, -RoundLimit, RoundLimit)),
             static_cast<int>(std::clamp<long long>(y, -RoundLimit, RoundLimit))});
}

void TRezObjListe::SetScreenRect(plat::Rect rect) {
  if (rect == ScreenRect) return;
  if (rect.left == 0 && rect.top == 0 && rect.right == 0 && rect.bottom == 0) return;
  ScreenRect = rect;
  if (OutputMode == 1 && BackBuffer) {
    if (BackBuffer->Resize(rect.Width(), rect.Height())) {
      BackBuffer->Fill(BackColor);
    } else {
      DropBackBuffer();
      bufferWanted_ = true;
    }
  }
  UpdateWindow();
  if (bufferWanted_ && !Buffered && OutputMode == 1 && !rect.IsEmpty()) SetBuffered(true);
  RecomputeAll();
}

void TRezObjListe::Zoom(double factor) {
  DraggedObject = nullptr;
  const double sx = factor * ScaleX, sy = factor * ScaleY;
  // A zoom that would leave no usable scale is refused: drawing divides by the scale.
  if (!(factor > 0) || !std::isfinite(factor) || !std::isfinite(sx) || !std::isfinite(sy) || sx == 0 || sy == 0)
    return;
  const plat::Point c{ScreenRect.left + (ScreenRect.right - ScreenRect.left) / 2,
                      ScreenRect.bottom + (ScreenRect.top - ScreenRect.bottom) / 2};
  // The nearest integer, ties to even.
  const plat::Point origin{c.x + RoundClamped(std::nearbyint(factor * (OriginPixel.x - c.x))),
                           c.y + RoundClamped(std::nearbyint(factor * (OriginPixel.y - c.y)))};
  // Nor is a view whose window could not be written and read back.
  if (!IsUsableView(sx, sy, origin.x, origin.y, ScreenRect)) return;
  SetViewport(origin, ScreenRect, sx, sy);
  ViewScaleX = std::fabs(ScaleX);
  ViewScaleY = std::fabs(ScaleY);
  if (std::fabs(factor - 1) > 1e-12) {
    for (int i = 0; i < Count(); ++i) Get(i)->AfterZoom();
  }
}

void TRezObjListe::SetBuffered(bool on) {
  if (on == Buffered) return;
  if (on) {
    bufferWanted_ = true;
    const int w = ScreenRect.Width(), h = ScreenRect.Height();
    if (!BackBuffer) BackBuffer = std::make_unique<plat::Bitmap>();
    if (BackBuffer->Resize(w, h)) {
      BackBuffer->Fill(BackColor);
      bufferCanvas_ = std::make_unique<plat::Canvas>(*BackBuffer);
      Canvas = bufferCanvas_.get();
      Buffered = true;
    } else {
      DropBackBuffer();
    }
  } else {
    bufferWanted_ = false;
    DropBackBuffer();
  }
  UpdateWindow();
}

void TRezObjListe::SetOutputMode(std::uint8_t mode) {
  if (mode == OutputMode) return;
  OutputMode = mode;
  SetBuffered(mode == 1 && UseBackBuffer);
  if (!Buffered) Canvas = ScreenCanvas;
}

void TRezObjListe::TrackMouse(plat::Point pixel) {
  const long long dx = static_cast<long long>(pixel.x) - MousePixel.x, dy = static_cast<long long>(pixel.y) - MousePixel.y;
  const long long c = dx * MouseDeltaX + dy * MouseDeltaY;
  MoveDirection = c == 0 ? 1 : (c < 0 ? 0 : 2);
  MouseDeltaX = static_cast<std::int32_t>(std::clamp<long long>(dx, INT32_MIN, INT32_MAX));
  MouseDeltaY = static_cast<std::int32_t>(std::clamp<long long>(dy, INT32_MIN, INT32_MAX));
  MouseDX = ScaleX != 0 ? MouseDeltaX / ScaleX : 0;
  MouseDY = ScaleY != 0 ? MouseDeltaY / ScaleY : 0;
  ScreenToWorld(pixel.x, pixel.y, MouseX, MouseY);
  MousePixel = pixel;
}

void TRezObjListe::RecomputeAll() {
  // Visibility groups are brought up to date by the group list once it exists.
  for (int i = 0; i <= LastActive && i < Count(); ++i) {
    TRezObj* o = Get(i);
    try {
      o->Recompute();
    } catch (const std::exception&) {
      // A kind that cannot compute is not shown; the error goes no further.
      o->SetValid(false);
    }
  }
}

void TRezObjListe::SetLoading(bool on) {
  if (on == Loading) return;
  Loading = on;
  if (on)
    NameCounters = std::make_unique<TNameNumList>();
  else
    NameCounters.reset();
}

std::int32_t TRezObjListe::OptionsLocLineStatus() {
  return (DefaultLocLineStyle < 2 ? 2 : 0) + (DefaultLocLineFlag ? 1 : 0) + (DefaultLocLineHighFlag ? 0x8000 : 0);
}

void TRezObjListe::SetDefLocLineStatus(std::int32_t status) {
  if (status == DefLocLineStatus) return;
  if (status < 0) status = OptionsLocLineStatus();
  DefLocLineStatus = status;
}

void TRezObjListe::BuildDrawOrder(int n, std::vector<TRezObj*>& order) {
  order.clear();
  n = std::min(n, Count() - 1);
  if (n < 0) return;
  // Pictures, the coordinate system (indexes 0 to 4, whatever their kinds), then the
  // passes of the kinds in order; each object once, in list order within its pass.
  auto pass = [&](TDrawPass p) {
    for (int i = 5; i <= n; ++i)
      if (TRezObj* o = Get(i); o->ClassType().DrawPass() == p) order.push_back(o);
  };
  pass(TDrawPass::Pictures);
  for (int i = 0; i <= std::min(4, n); ++i) order.push_back(Get(i));
  for (TDrawPass p : {TDrawPass::Areas, TDrawPass::Angles, TDrawPass::Texts, TDrawPass::Lines, TDrawPass::Rest,
                      TDrawPass::Last})
    pass(p);
}

void TRezObjListe::Redraw(int n, bool clear) {
  DropDragLayer();
  if (!CanDraw()) return;
  const bool buffered = Buffered && BackBuffer && Canvas == bufferCanvas_.get();
  if (clear) {
    const plat::Brush savedBrush = Canvas->brush;
    const plat::Pen savedPen = Canvas->pen;
    if (buffered) {
      BackBuffer->Fill(BackColor);
    } else {
      Canvas->brush = plat::Brush(BackColor, plat::BrushStyle::Solid);
      Canvas->pen = {BackColor, 1, plat::PenStyle::Solid, plat::PenMode::Copy};
      Canvas->Rectangle(ScreenRect);
    }
    Canvas->brush = savedBrush;
    Canvas->pen = savedPen;
  }
  if (CopyrightShown) {
    DrawTextLines(Copyright, 12, 10, 10);
  } else if (drawingInOrder_) {
    std::vector<TRezObj*> order;
    BuildDrawOrder(n, order);
    for (TRezObj* o : order) o->Draw();
  } else {
    // Every change of the list's objects or of their order counts in structureVersion_.
    // (No order is kept before the first redraw: no count is -1.)
    if (!(drawOrderVersion_ == structureVersion_ && drawOrderLast_ == n && drawOrderCount_ == Count())) {
      BuildDrawOrder(n, drawOrder_);
      drawOrderVersion_ = structureVersion_;
      drawOrderLast_ = n;
      drawOrderCount_ = Count();
    }
    struct Busy {
      bool& flag;
      explicit Busy(bool& f) : flag(f) { flag = true; }
      ~Busy() { flag = false; }
    } busy(drawingInOrder_);
    for (TRezObj* o : drawOrder_) o->Draw();
  }
  DrawLogo();
  CopyBufferToScreen();
}

void TRezObjListe::DropDragLayer() {
  dragLayerValid_ = false;
  dragRedrawn_.clear();
}

TRezObjListe::TDragLayerStamp TRezObjListe::CurrentDragLayerStamp() const {
  TDragLayerStamp s;
  s.structure = structureVersion_;
  s.lastActive = LastActive;
  s.count = Count();
  s.origin = OriginPixel;
  s.scaleX = ScaleX;
  s.scaleY = ScaleY;
  s.skewX = SkewX;
  s.skewY = SkewY;
  s.viewScaleX = ViewScaleX;
  s.viewScaleY = ViewScaleY;
  s.screen = ScreenRect;
  s.back = BackColor;
  s.groups = GroupList ? GroupList->VisibleMask() : 0;
  s.canvas = Canvas;
  s.width = BackBuffer ? BackBuffer->Width() : 0;
  s.height = BackBuffer ? BackBuffer->Height() : 0;
  return s;
}

void TRezObjListe::RedrawDragStep() {
  const bool buffered = CanDraw() && Buffered && BackBuffer && Canvas == bufferCanvas_.get();
  if (!buffered || CopyrightShown || Canvas->HasClip()) {
    Redraw(LastActive, true);
    return;
  }
  const TDragLayerStamp stamp = CurrentDragLayerStamp();
  if (dragLayerValid_ && stamp == dragLayerStamp_) {
    *BackBuffer = *dragLayer_;
    const TCanvasSettings& c = dragLayerCanvas_;
    Canvas->pen = c.pen;
    Canvas->brush = c.brush;
    Canvas->font = c.font;
    Canvas->backgroundMode = c.backgroundMode;
    Canvas->backgroundColor = c.backgroundColor;
    Canvas->polyFillMode = c.polyFillMode;
    Canvas->copyMode = c.copyMode;
    Canvas->MoveTo(c.penPos.x, c.penPos.y);
  } else {
    // The z-order as a full redraw has it. Up to the first object of the drag list it is
    // the same on every step: that part is kept as the layer. Everything behind it is
    // drawn on each step, also what stands still (it may cover what moves).
    std::vector<TRezObj*> order;
    BuildDrawOrder(LastActive, order);
    std::unordered_set<const TRezObj*> moving;
    moving.reserve(static_cast<std::size_t>(DragList.Count()));
    for (const auto& e : DragList)
      if (e.Obj) moving.insert(e.Obj);
    std::size_t still = 0;
    while (still < order.size() && !moving.count(order[still])) ++still;
    BackBuffer->Fill(BackColor);
    for (std::size_t i = 0; i < still; ++i) order[i]->Draw();
    if (!dragLayer_) dragLayer_ = std::make_unique<plat::Bitmap>();
    *dragLayer_ = *BackBuffer;
    dragLayerCanvas_ = {Canvas->pen,           Canvas->brush,        Canvas->font,     Canvas->backgroundMode,
                        Canvas->backgroundColor, Canvas->polyFillMode, Canvas->copyMode, Canvas->PenPos()};
    dragRedrawn_.assign(order.begin() + static_cast<std::ptrdiff_t>(still), order.end());
    // Drawing changes nothing the picture depends on; the stamp is taken again all the
    // same, so that a kind that does is only drawn in full.
    dragLayerValid_ = CurrentDragLayerStamp() == stamp;
    dragLayerStamp_ = stamp;
  }
  for (TRezObj* o : dragRedrawn_) o->Draw();
  if (!dragLayerValid_) dragRedrawn_.clear();
  DrawLogo();
  CopyBufferToScreen();
}

void TRezObjListe::RedrawIfGroupsChanged() {
  if (!GroupList || !GroupList->ChangedSince(DrawnGroupMask)) return;
  RedrawAll();
  DrawnGroupMask = GroupList->VisibleMask();
}

void TRezObjListe::DrawTextLines(const std::vector<std::string>& lines, int size, int top, int left) {
  if (!CanDraw()) return;
  Canvas->brush = plat::Brush(plat::kWhite, plat::BrushStyle::Solid);
  plat::Font font = StartFont;
  font.height = -size;
  font.color = plat::kBlack;
  Canvas->font = font;
  long long y = top;
  for (const std::string& line : lines) {
    if (y > RoundLimit) break;
    Canvas->TextOut(left, static_cast<int>(y), line);
    // An empty line still takes the height of one.
    y += Canvas->TextHeight(line.empty() ? std::string_view(" ") : std::string_view(line));
  }
  CopyBufferToScreen();
}

void TRezObjListe::BlinkStep() {
  if (!CanDraw()) return;
  if (Buffered && BackBuffer && Canvas == bufferCanvas_.get() && !CopyrightShown) {
    // The picture is drawn anew in the order of a full redraw, in the off phase without
    // the blinking objects: what lies under them shows (erasing them would cut a gap into
    // a line through a blinking point).
    const bool off = BlinkPhase != 0;
    std::vector<TRezObj*> order;
    BuildDrawOrder(LastActive, order);
    BackBuffer->Fill(BackColor);
    for (TRezObj* o : order)
      if (!off || !o->IsBlinking()) o->Draw();
    DrawLogo();
    BlinkPhase = off ? 0 : 1;
    CopyBufferToScreen();
    return;
  }
  const int last = std::min(LastActive, Count() - 1);
  for (int i = 0; i <= std::min(4, last); ++i) Get(i)->BlinkDraw();
  auto isArea = [](const TRezObj* o) { return o->FillsArea(); };
  auto isPoint = [](const TRezObj* o) { return o->InheritsFrom(TGPoint::StaticClass()); };
  for (int i = 5; i <= last; ++i)
    if (isArea(Get(i))) Get(i)->BlinkDraw();
  for (int i = 5; i <= last; ++i)
    if (!isArea(Get(i)) && !isPoint(Get(i))) Get(i)->BlinkDraw();
  for (int i = 5; i <= last; ++i)
    if (isPoint(Get(i))) Get(i)->BlinkDraw();
  BlinkPhase = BlinkPhase ? 0 : 1;
  CopyBufferToScreen();
}

void TRezObjListe::StopBlinking() {
  const int last = std::min(LastActive, Count() - 1);
  for (int i = 0; i <= last; ++i) {
    TRezObj* o = Get(i);
    if (!o->IsBlinking()) continue;
    if (BlinkPhase == 0 && CanDraw()) o->Draw();
    o->SetBlinking(false);
  }
  CopyBufferToScreen();
}

void TRezObjListe::DrawLogo() {
  if (!Logo || Logo->IsEmpty() || !CanDraw()) return;
  // The logo stands with its left edge at x = -50 and its bottom on the area's bottom.
  Canvas->Draw(-50, ScreenRect.bottom - Logo->Height(), *Logo);
}

void TRezObjListe::CopyBufferToScreen() {
  if (!Buffered || !BackBuffer || !ScreenCanvas || ScreenCanvas == Canvas || destroying_) return;
  ScreenCanvas->Draw(0, 0, *BackBuffer);
}
