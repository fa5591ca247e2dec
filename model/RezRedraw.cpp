// The construction's side of its view: changes of the view that concern the objects
// (panning, zooming, a new drawing area), and the redraw in z-order, of a drag step from
// its layer, and of blinking.
#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>
#include <exception>
#include <unordered_set>

#include "base/GlobVars.h"
#include "model/RezObj.h"
#include "model/RezObjListe.h"
#include "model/RezView.h"
#include "model/RezPoint.h"
#include "numerics/MathLib.h"
#include "model/RezGroup.h"

void TRezObjListe::UpdateWindow() {
  DropDragLayer();
  view_.UpdateWindow();
}

void TRezObjListe::SetViewport(plat::Point originPixel, plat::Rect rect, double scaleX, double scaleY) {
  DropDragLayer();
  view_.SetViewport(originPixel, rect, scaleX, scaleY);
}

void TRezObjListe::SetOrigin(plat::Point pixel) {
  if (!view_.SetOrigin(pixel)) return;
  DropDragLayer();
  // Number displays and free text boxes stay where they are on the screen.
  for (int i = 5; i < Count(); ++i) {
    TRezObj* o = Get(i);
    if (!o->KeepsPixelOnPan()) continue;
    const plat::Point p = o->GetScreenPos();
    view_.ScreenToWorld(p.x, p.y, o->X, o->Y);
  }
  RecomputeAll();
}

void TRezObjListe::PanBy(int dx, int dy) {
  if (Count() > 0) drag_.dragged_ = Get(0);
  const plat::Point origin = view_.OriginPixel();
  const long long x = static_cast<long long>(origin.x) + dx, y = static_cast<long long>(origin.y) + dy;
  SetOrigin({static_cast<int>(std::clamp<long long>(x, -RoundLimit, RoundLimit)),
             static_cast<int>(std::clamp<long long>(y, -RoundLimit, RoundLimit))});
}

void TRezObjListe::SetScreenRect(plat::Rect rect) {
  if (!view_.SetScreenRect(rect, BackColor)) return;
  DropDragLayer();
  RecomputeAll();
}

void TRezObjListe::Zoom(double factor) {
  drag_.dragged_ = nullptr;
  plat::Point origin;
  double sx = 0, sy = 0;
  if (!view_.ZoomedView(factor, origin, sx, sy)) return;
  SetViewport(origin, view_.ScreenRect(), sx, sy);
  view_.ViewScaleX = std::fabs(view_.ScaleX());
  view_.ViewScaleY = std::fabs(view_.ScaleY());
  if (std::fabs(factor - 1) > 1e-12) {
    for (int i = 0; i < Count(); ++i) Get(i)->AfterZoom();
  }
}

void TRezObjListe::SetBuffered(bool on) {
  if (on == view_.IsBuffered()) return;
  DropDragLayer();
  view_.SetBuffered(on, BackColor);
}

void TRezObjListe::SetOutputMode(std::uint8_t mode) {
  if (mode == view_.OutputMode()) return;
  DropDragLayer();
  view_.SetOutputMode(mode, UseBackBuffer, BackColor);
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
  const TDrawContext dc = DrawContext();
  plat::Canvas& canvas = dc.Canvas;
  if (clear) {
    const plat::Brush savedBrush = canvas.brush;
    const plat::Pen savedPen = canvas.pen;
    if (view_.DrawsToBuffer()) {
      view_.BackBuffer()->Fill(BackColor);
    } else {
      canvas.brush = plat::Brush(BackColor, plat::BrushStyle::Solid);
      canvas.pen = {BackColor, 1, plat::PenStyle::Solid, plat::PenMode::Copy};
      canvas.Rectangle(view_.ScreenRect());
    }
    canvas.brush = savedBrush;
    canvas.pen = savedPen;
  }
  if (view_.CopyrightShown) {
    DrawTextLines(Copyright, 12, 10, 10);
  } else if (drawingInOrder_) {
    std::vector<TRezObj*> order;
    BuildDrawOrder(n, order);
    for (TRezObj* o : order) o->Draw(dc);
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
    // The objects lie scattered in memory: the ones a few places ahead are asked for
    // while this one is drawn, so that their fields are at hand when their turn comes.
    constexpr std::size_t kAhead = 8;
    const std::size_t count = drawOrder_.size();
    for (std::size_t i = 0; i < count; ++i) {
      if (i + kAhead < count) {
        // Its first five cache lines: the base class's fields and the first of its kind's.
        const char* ahead = reinterpret_cast<const char*>(drawOrder_[i + kAhead]);
        for (int line = 0; line < 5; ++line) __builtin_prefetch(ahead + 64 * line);
      }
      drawOrder_[i]->Draw(dc);
    }
  }
  DrawLogo();
  CopyBufferToScreen();
}

void TRezObjListe::ReleaseRedraws() {
  if (redrawHold_ > 0 && --redrawHold_ == 0) Redraw(LastActive(), false);
}

void TRezObjListe::DropDragLayer() { drag_.DropLayer(); }

TRezDrag::TLayerStamp TRezObjListe::CurrentDragLayerStamp() const {
  TRezDrag::TLayerStamp s;
  s.structure = structureVersion_;
  s.lastActive = LastActive();
  s.count = Count();
  s.origin = view_.OriginPixel();
  s.scaleX = view_.ScaleX();
  s.scaleY = view_.ScaleY();
  s.skewX = view_.SkewX();
  s.skewY = view_.SkewY();
  s.viewScaleX = view_.ViewScaleX;
  s.viewScaleY = view_.ViewScaleY;
  s.screen = view_.ScreenRect();
  s.back = BackColor;
  s.groups = GroupList ? GroupList->VisibleMask() : 0;
  s.canvas = view_.Canvas();
  const plat::Bitmap* buffer = view_.BackBuffer();
  s.width = buffer ? buffer->Width() : 0;
  s.height = buffer ? buffer->Height() : 0;
  return s;
}

void TRezObjListe::RedrawDragStep() {
  const bool buffered = CanDraw() && view_.DrawsToBuffer();
  if (!buffered || view_.CopyrightShown || view_.Canvas()->HasClip()) {
    Redraw(LastActive(), true);
    return;
  }
  const TDrawContext dc = DrawContext();
  plat::Canvas& canvas = dc.Canvas;
  plat::Bitmap& buffer = *view_.BackBuffer();
  TRezDrag& d = drag_;
  const TRezDrag::TLayerStamp stamp = CurrentDragLayerStamp();
  if (d.layerValid_ && stamp == d.layerStamp_) {
    buffer = *d.layer_;
    const TRezDrag::TCanvasSettings& c = d.layerCanvas_;
    canvas.pen = c.pen;
    canvas.brush = c.brush;
    canvas.font = c.font;
    canvas.backgroundMode = c.backgroundMode;
    canvas.backgroundColor = c.backgroundColor;
    canvas.polyFillMode = c.polyFillMode;
    canvas.copyMode = c.copyMode;
    canvas.MoveTo(c.penPos.x, c.penPos.y);
  } else {
    // The z-order as a full redraw has it. Up to the first object of the drag list it is
    // the same on every step: that part is kept as the layer. Everything behind it is
    // drawn on each step, also what stands still (it may cover what moves).
    std::vector<TRezObj*> order;
    BuildDrawOrder(LastActive(), order);
    std::unordered_set<const TRezObj*> moving;
    moving.reserve(static_cast<std::size_t>(d.list_.Count()));
    for (const auto& e : d.list_)
      if (e.Obj) moving.insert(e.Obj);
    std::size_t still = 0;
    while (still < order.size() && !moving.count(order[still])) ++still;
    buffer.Fill(BackColor);
    for (std::size_t i = 0; i < still; ++i) order[i]->Draw(dc);
    if (!d.layer_) d.layer_ = std::make_unique<plat::Bitmap>();
    *d.layer_ = buffer;
    d.layerCanvas_ = {canvas.pen,           canvas.brush,        canvas.font,     canvas.backgroundMode,
                        canvas.backgroundColor, canvas.polyFillMode, canvas.copyMode, canvas.PenPos()};
    d.redrawn_.assign(order.begin() + static_cast<std::ptrdiff_t>(still), order.end());
    // Drawing changes nothing the picture depends on; the stamp is taken again all the
    // same, so that a kind that does is only drawn in full.
    d.layerValid_ = CurrentDragLayerStamp() == stamp;
    d.layerStamp_ = stamp;
  }
  for (TRezObj* o : d.redrawn_) o->Draw(dc);
  if (!d.layerValid_) d.redrawn_.clear();
  DrawLogo();
  CopyBufferToScreen();
}

void TRezObjListe::RedrawIfGroupsChanged() {
  if (!GroupList || !GroupList->ChangedSince(view_.DrawnGroupMask)) return;
  RedrawAll();
  view_.DrawnGroupMask = GroupList->VisibleMask();
}

void TRezObjListe::DrawTextLines(const std::vector<std::string>& lines, int size, int top, int left) {
  if (!CanDraw()) return;
  plat::Canvas& canvas = *view_.Canvas();
  canvas.brush = plat::Brush(plat::kWhite, plat::BrushStyle::Solid);
  plat::Font font = StartFont;
  font.height = -size;
  font.color = plat::kBlack;
  canvas.font = font;
  long long y = top;
  for (const std::string& line : lines) {
    if (y > RoundLimit) break;
    canvas.TextOut(left, static_cast<int>(y), line);
    // An empty line still takes the height of one.
    y += canvas.TextHeight(line.empty() ? std::string_view(" ") : std::string_view(line));
  }
  CopyBufferToScreen();
}

void TRezObjListe::BlinkStep() {
  if (!CanDraw()) return;
  const TDrawContext dc = DrawContext();
  if (view_.DrawsToBuffer() && !view_.CopyrightShown) {
    // The picture is drawn anew in the order of a full redraw, in the off phase without
    // the blinking objects: what lies under them shows (erasing them would cut a gap into
    // a line through a blinking point).
    const bool off = view_.BlinkPhase != 0;
    std::vector<TRezObj*> order;
    BuildDrawOrder(LastActive(), order);
    view_.BackBuffer()->Fill(BackColor);
    for (TRezObj* o : order)
      if (!off || !o->IsBlinking()) o->Draw(dc);
    DrawLogo();
    view_.BlinkPhase = off ? 0 : 1;
    CopyBufferToScreen();
    return;
  }
  const int last = std::min(LastActive(), Count() - 1);
  for (int i = 0; i <= std::min(4, last); ++i) Get(i)->BlinkDraw(dc);
  auto isArea = [](const TRezObj* o) { return o->FillsArea(); };
  auto isPoint = [](const TRezObj* o) { return o->InheritsFrom(TGPoint::StaticClass()); };
  for (int i = 5; i <= last; ++i)
    if (isArea(Get(i))) Get(i)->BlinkDraw(dc);
  for (int i = 5; i <= last; ++i)
    if (!isArea(Get(i)) && !isPoint(Get(i))) Get(i)->BlinkDraw(dc);
  for (int i = 5; i <= last; ++i)
    if (isPoint(Get(i))) Get(i)->BlinkDraw(dc);
  view_.BlinkPhase = view_.BlinkPhase ? 0 : 1;
  CopyBufferToScreen();
}

void TRezObjListe::StopBlinking() {
  const int last = std::min(LastActive(), Count() - 1);
  for (int i = 0; i <= last; ++i) {
    TRezObj* o = Get(i);
    if (!o->IsBlinking()) continue;
    if (view_.BlinkPhase == 0 && CanDraw()) o->Draw(DrawContext());
    o->SetBlinking(false);
  }
  CopyBufferToScreen();
}

void TRezObjListe::DrawLogo() {
  const plat::Bitmap* logo = view_.Logo.get();
  if (!logo || logo->IsEmpty() || !CanDraw()) return;
  // The logo stands with its left edge at x = -50 and its bottom on the area's bottom.
  view_.Canvas()->Draw(-50, view_.ScreenRect().bottom - logo->Height(), *logo);
}

void TRezObjListe::CopyBufferToScreen() {
  if (destroying_) return;
  view_.CopyBufferToScreen();
}
