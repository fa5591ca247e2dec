// The construction's view: the map between world and screen, the visible window, and
// the redraw in z-order.
#include <cmath>

#include "base/GlobVars.h"
#include "model/RezObj.h"
#include "model/RezObjListe.h"
#include "numerics/MathLib.h"

plat::Point TRezObjListe::WorldToScreen(double x, double y) const {
  double px, py;
  WorldToScreenReal(x, y, px, py);
  return {RoundClamped(px), RoundClamped(py)};
}

void TRezObjListe::WorldToScreenReal(double x, double y, double& px, double& py) const {
  px = x * ScaleX + OriginPixel.x;
  py = y * ScaleY + OriginPixel.y;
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
  double d = std::hypot(x - ViewCenterX, y - ViewCenterY);
  if (d < ViewRadius) return 1;
  if (d < 2 * ViewRadius) return 0;
  return -1;
}

double TRezObjListe::FarDistance() const {
  return 8 * ((WorldXMax - WorldXMin) + (WorldYMax - WorldYMin));
}

void TRezObjListe::UpdateWindow() {
  ScreenToWorld(ScreenRect.left, ScreenRect.top, WorldXMin, WorldYMax);
  ScreenToWorld(ScreenRect.right, ScreenRect.bottom, WorldXMax, WorldYMin);
  ViewCenterX = (WorldXMin + WorldXMax) / 2;
  ViewCenterY = (WorldYMin + WorldYMax) / 2;
  ViewRadius = std::hypot(WorldXMax - ViewCenterX, WorldYMax - ViewCenterY);
  OutputScale = 1.0;
  PixelSize = ScaleX != 0 ? std::fabs(1.0 / ScaleX) : 0;
  AspectRatio = ScaleX != 0 ? std::fabs(ScaleY / ScaleX) : 1;
  if (BackBuffer && OutputMode == 1 && !BackBuffer->Resize(ScreenRect.Width(), ScreenRect.Height())) {
    // Without a buffer, drawing goes straight to the screen.
    BackBuffer.reset();
    Buffered = false;
    Canvas = ScreenCanvas;
  }
}

void TRezObjListe::SetViewport(plat::Point originPixel, plat::Rect rect, double scaleX, double scaleY) {
  ScaleX = scaleX;
  ScaleY = -std::fabs(scaleY);
  SkewX = SkewY = 0;
  OriginPixel = originPixel;
  ScreenRect = rect;
  UpdateWindow();
}

void TRezObjListe::SetLoading(bool on) {
  if (on == Loading) return;
  Loading = on;
  if (on)
    NameCounters = std::make_unique<TNameNumList>();
  else
    NameCounters.reset();
}

void TRezObjListe::SetDefLocLineStatus(std::int32_t status) {
  if (status == DefLocLineStatus) return;
  if (status < 0) {
    status = (DefaultLocLineStyle < 2 ? 2 : 0) + (DefaultLocLineFlag ? 1 : 0) +
             (DefaultLocLineHighFlag ? 0x8000 : 0);
  }
  DefLocLineStatus = status;
}

void TRezObjListe::BuildDrawOrder(int n, std::vector<TRezObj*>& order) {
  order.clear();
  n = std::min(n, Count() - 1);
  if (n < 0) return;
  for (int i = 0; i <= n; ++i) Get(i)->DrawPending = 1;
  auto take = [&](TRezObj* o) {
    if (o->DrawPending) {
      o->DrawPending = 0;
      order.push_back(o);
    }
  };
  TRezObj* setsquare = nullptr;
  for (int i = 5; i <= n; ++i) {
    TRezObj* o = Get(i);
    if (o->InheritsFrom("TGSetsquare")) {
      setsquare = o;
      o->DrawPending = 0;  // drawn last
    } else if (o->InheritsFrom("TGImage")) {
      take(o);
    }
  }
  for (int i = 0; i <= std::min(4, n); ++i) take(Get(i));
  static constexpr const char* kPasses[] = {"TGArea", "TGAngle", nullptr, "TGLine"};
  for (const char* pass : kPasses) {
    for (int i = 5; i <= n; ++i) {
      TRezObj* o = Get(i);
      bool match = pass ? o->InheritsFrom(pass)
                        : (o->InheritsFrom("TGNumber") || o->InheritsFrom("TGTextObj"));
      if (match) take(o);
    }
  }
  for (int i = 5; i <= n; ++i) take(Get(i));
  if (setsquare) order.push_back(setsquare);
}

void TRezObjListe::Redraw(int n, bool clear) {
  if (!CanDraw()) return;
  if (clear) {
    plat::Brush saved = Canvas->brush;
    Canvas->brush = {BackColor, plat::BrushStyle::Solid};
    Canvas->FillRect({0, 0, Canvas->Width(), Canvas->Height()});
    Canvas->brush = saved;
  }
  std::vector<TRezObj*> order;
  BuildDrawOrder(n, order);
  for (TRezObj* o : order) o->Draw();
  DrawLogo();
  CopyBufferToScreen();
}

void TRezObjListe::DrawLogo() {
  if (!Logo || !CanDraw()) return;
  // The logo stands with its left edge at x = -50 and its bottom on the area's bottom.
  const int top = ScreenRect.Height() - Logo->Height();
  for (int y = 0; y < Logo->Height(); ++y)
    for (int x = 0; x < Logo->Width(); ++x) {
      plat::Color c = Logo->Pixel(x, y);
      if (Logo->HasTransparentColor() && c == Logo->TransparentColor()) continue;
      Canvas->SetPixel(x - 50, top + y, c);
    }
}

void TRezObjListe::CopyBufferToScreen() {
  if (!Buffered || !BackBuffer || !ScreenCanvas || ScreenCanvas == Canvas) return;
  ScreenCanvas->Target() = *BackBuffer;
}
