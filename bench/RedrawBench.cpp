// Full redraws into the back buffer: constructions of segments and circles painted with
// the drawing primitives (solid thin pens and hand-dashed thick ones), at growing size.
//
// Each redraw reports the pixels its primitives write (`pixels`, `line_pixels` of them by
// the segments; counted once per scene outside the timed loop, by drawing every object
// alone and counting what it changed) and the time per pixel (`ns_per_pixel`; the time
// includes clearing the back buffer and copying it to the screen, which are not counted
// as pixels). BM_PlainLoop_LinesAndCircles writes as many
// line and circle pixels with a plain Bresenham and midpoint loop into a buffer of the
// same size, from the scene's shapes that lie wholly inside it and without clearing it,
// so the two times per pixel of one run can be compared directly: the plain loop at its
// cheapest. BM_PlainLoop_Clipped_LinesAndCircles takes the same shapes the redraw draws,
// cut pixel by pixel to the same border, after clearing the buffer as the redraw clears
// its own: the same work done plainly. The
// *_CirclesOnly and *_SegmentsOnly pairs do the same with one kind of the scene's objects
// (the others left out, the rest of the scene unchanged), to tell which primitive the
// gap between the two lies in.
//
// With PLANOXA_REDRAW_PNG set to a path prefix, each redraw benchmark writes its picture
// to PREFIX-<name>-<size>.png once, to compare the pictures of two builds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/DrawUtils.h"
#include "base/GlobVars.h"
#include "bench/BenchKinds.h"

namespace {

// A screen box of the pixels an object may touch (its pen included).
struct Box {
  double left, top, right, bottom;
};

// An object of the scene that knows where it draws.
class TBenchShape : public TBenchObj {
 public:
  using TBenchObj::TBenchObj;
  virtual Box ScreenBox() const = 0;
  virtual bool IsCircle() const = 0;
};

// A segment between two world points.
class TBenchSegment : public TBenchShape {
 public:
  TBenchSegment(TRezObjListe* owner, double x1, double y1, double x2, double y2)
      : TBenchShape(owner), x1_(x1), y1_(y1), x2_(x2), y2_(y2) {}
  void Draw(const TDrawContext& dc) override {
    SetupPenBrush(dc, true);
    double ax, ay, bx, by;
    Screen(ax, ay, bx, by);
    DrawDashedLine(dc, PenStyle, ax, ay, bx, by);
  }
  void Screen(double& ax, double& ay, double& bx, double& by) const {
    Owner->WorldToScreenReal(x1_, y1_, ax, ay);
    Owner->WorldToScreenReal(x2_, y2_, bx, by);
  }
  Box ScreenBox() const override {
    double ax, ay, bx, by;
    Screen(ax, ay, bx, by);
    const double m = LineWidth + 4;
    return {std::min(ax, bx) - m, std::min(ay, by) - m, std::max(ax, bx) + m, std::max(ay, by) + m};
  }
  bool IsCircle() const override { return false; }

 private:
  double x1_, y1_, x2_, y2_;
};

// A circle about a world point.
class TBenchCircle : public TBenchShape {
 public:
  TBenchCircle(TRezObjListe* owner, double x, double y, double r) : TBenchShape(owner), r_(r) {
    X = x;
    Y = y;
  }
  void Draw(const TDrawContext& dc) override {
    SetupPenBrush(dc, true);
    dc.Canvas.brush.style = plat::BrushStyle::Clear;
    double px, py;
    dc.View.WorldToScreenReal(X, Y, px, py);
    DrawDashedCircle(dc, PenStyle, nullptr, px, py, r_ * dc.View.ScaleX(), r_ * dc.View.ScaleY());
  }
  void Screen(double& px, double& py, double& radius) const {
    Owner->WorldToScreenReal(X, Y, px, py);
    radius = r_ * Owner->View().ScaleX();
  }
  Box ScreenBox() const override {
    double px, py, radius;
    Screen(px, py, radius);
    const double m = radius * (1 + std::fabs(Owner->View().ScaleY() / Owner->View().ScaleX())) + LineWidth + 4;
    return {px - m, py - m, px + m, py + m};
  }
  bool IsCircle() const override { return true; }

 private:
  double r_;
};

// Which of the scene's objects it holds: all, one kind, or the segments of one pen (thin
// solid, thin dashed by the pen, thick dashed by hand).
enum class Kinds { All, Circles, Segments, ThinSolidSegments, ThinDashedSegments, ThickDashedSegments };

// The segments' pens that a scene of these kinds leaves out.
bool LeavesOutSegment(Kinds kinds, int style, int width) {
  switch (kinds) {
    case Kinds::ThinSolidSegments: return style != 0 || width > 1;
    case Kinds::ThinDashedSegments: return style == 0 || width > 1;
    case Kinds::ThickDashedSegments: return style == 0 || width == 1;
    default: return false;
  }
}

struct Scene {
  plat::Bitmap screen{800, 600};
  plat::Canvas canvas{screen};
  TRezObjListe list{plat::WindowHandle(), {0, 0, 800, 600}, &canvas};
  std::vector<TBenchShape*> shapes;

  template <class T, class... Args>
  void Add(int style, int width, Args... args) {
    if constexpr (std::is_same_v<T, TBenchSegment>) {
      if (kinds_ == Kinds::Circles) return;
      if (LeavesOutSegment(kinds_, style, width)) return;
    } else if constexpr (std::is_same_v<T, TBenchCircle>) {
      if (kinds_ != Kinds::All && kinds_ != Kinds::Circles) return;
    }
    TOwned<T> o(new T(&list, args...));
    o->Id = list.NewId();
    o->Flags = kNewObjectFlags;
    o->PenStyle = static_cast<std::uint8_t>(style);
    o->LineWidth = width;
    if constexpr (std::is_base_of_v<TBenchShape, T>) shapes.push_back(o.get());
    list.Append(std::move(o));
  }

  // The objects left out still take their random numbers, so that the others are the
  // same in every kind of scene.
  explicit Scene(int n, Kinds kinds = Kinds::All) : kinds_(kinds) {
    InitCoordLimits();
    list.View().ViewScaleX = list.View().ViewScaleY = 40;
    list.SetViewport({400, 300}, {0, 0, 800, 600}, 40, 40);
    list.SetBuffered(true);
    for (int i = 0; i < 5; ++i) Add<TBenchObj>(0, 1);
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> pos(-12, 12), len(-3, 3), rad(0.2, 4);
    for (int i = 0; i < n; ++i) {
      // Every fourth object is dashed, half of those with a thick pen.
      const int style = i % 4 == 0 ? 1 + (i / 4) % 4 : 0;
      const int width = i % 8 == 0 ? 3 : 1;
      const double x = pos(rng), y = pos(rng) * 0.75;
      if (i % 2 == 0) {
        // dy is drawn before dx, as the scene has always had it.
        const double dy = len(rng), dx = len(rng);
        Add<TBenchSegment>(style, width, x, y, x + dx, y + dy);
      } else {
        Add<TBenchCircle>(style, width, x, y, rad(rng));
      }
    }
  }

  void ZoomIn() {
    list.SetViewport({400, 300}, {0, 0, 800, 600}, 4000, 4000);
    list.View().ViewScaleX = list.View().ViewScaleY = 4000;
  }

  // The pixels that the objects' primitives write in one redraw, for segments and for
  // circles: each object is drawn alone on a background that no object draws with, and
  // the pixels it changed are counted (and put back).
  struct Counts {
    std::uint64_t lines = 0, circles = 0;
  };
  Counts CountPixels() {
    constexpr plat::Color kUnused = plat::MakeColor(1, 254, 3);
    plat::Bitmap& buffer = *list.View().BackBuffer();
    buffer.Fill(kUnused);
    const std::uint32_t unused = buffer.ConstBits()[0];
    const int w = buffer.Width(), h = buffer.Height();
    Counts counts;
    for (TBenchShape* s : shapes) {
      s->DrawInOwner();
      const Box b = s->ScreenBox();
      const int x0 = static_cast<int>(std::clamp(std::floor(b.left), 0.0, static_cast<double>(w)));
      const int x1 = static_cast<int>(std::clamp(std::ceil(b.right) + 1, 0.0, static_cast<double>(w)));
      const int y0 = static_cast<int>(std::clamp(std::floor(b.top), 0.0, static_cast<double>(h)));
      const int y1 = static_cast<int>(std::clamp(std::ceil(b.bottom) + 1, 0.0, static_cast<double>(h)));
      std::uint64_t n = 0;
      std::uint32_t* const bits = buffer.Bits();
      const std::ptrdiff_t stride = buffer.Stride();
      for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x) {
          std::uint32_t& p = bits[y * stride + x];
          if (p != unused) {
            ++n;
            p = unused;
          }
        }
      (s->IsCircle() ? counts.circles : counts.lines) += n;
    }
    buffer.Fill(list.BackColor);
    return counts;
  }

 private:
  Kinds kinds_;
};

// The pixels of [floor(left), ceil(right)) x [floor(top), ceil(bottom)) within the bitmap
// that are not `background`, each set back to it: what one shape drawn alone wrote.
std::uint64_t TakeBackPixels(plat::Bitmap& bitmap, std::uint32_t background, double left, double top, double right,
                             double bottom) {
  auto clampTo = [](double v, int n) { return static_cast<int>(std::clamp(v, 0.0, static_cast<double>(n))); };
  const int x0 = clampTo(std::floor(left), bitmap.Width()), x1 = clampTo(std::ceil(right), bitmap.Width());
  const int y0 = clampTo(std::floor(top), bitmap.Height()), y1 = clampTo(std::ceil(bottom), bitmap.Height());
  std::uint32_t* const bits = bitmap.Bits();
  std::uint64_t pixels = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x) {
      std::uint32_t& p = bits[y * bitmap.Stride() + x];
      pixels += p != background;
      p = background;
    }
  return pixels;
}

void ReportPixels(benchmark::State& state, std::uint64_t pixels) {
  state.counters["pixels"] = static_cast<double>(pixels);
  // Seconds per pixel, printed in ns.
  state.counters["ns_per_pixel"] = benchmark::Counter(static_cast<double>(pixels),
                                                      benchmark::Counter::kIsIterationInvariantRate |
                                                          benchmark::Counter::kInvert);
}

void SavePicture(const Scene& scene, const char* name, int n) {
  const char* prefix = std::getenv("PLANOXA_REDRAW_PNG");
  if (!prefix || !*prefix) return;
  scene.screen.SavePng(std::string(prefix) + "-" + name + "-" + std::to_string(n) + ".png");
}

void RunRedraw(benchmark::State& state, Scene& scene, const char* name) {
  const Scene::Counts counts = scene.CountPixels();
  for (auto _ : state) {
    scene.list.RedrawAll();
    benchmark::DoNotOptimize(scene.screen.Pixel(400, 300));
  }
  ReportPixels(state, counts.lines + counts.circles);
  state.counters["line_pixels"] = static_cast<double>(counts.lines);
  state.SetComplexityN(state.range(0));
  SavePicture(scene, name, static_cast<int>(state.range(0)));
}

void BM_FullRedraw_SegmentsAndCircles(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  RunRedraw(state, scene, "full");
}
BENCHMARK(BM_FullRedraw_SegmentsAndCircles)->Arg(1000)->Arg(3000)->Arg(10000)->Complexity()->Unit(benchmark::kMillisecond);

// The same scene zoomed in far: most objects lie outside the view, long dashed segments
// cross it.
void BM_FullRedraw_ZoomedIn(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)));
  scene.ZoomIn();
  RunRedraw(state, scene, "zoomed");
}
BENCHMARK(BM_FullRedraw_ZoomedIn)->Arg(1000)->Arg(3000)->Arg(10000)->Complexity()->Unit(benchmark::kMillisecond);

// The full scene's circles alone, and its segments alone.
void BM_FullRedraw_CirclesOnly(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)), Kinds::Circles);
  RunRedraw(state, scene, "circles");
}
BENCHMARK(BM_FullRedraw_CirclesOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_FullRedraw_SegmentsOnly(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)), Kinds::Segments);
  RunRedraw(state, scene, "segments");
}
BENCHMARK(BM_FullRedraw_SegmentsOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// The full scene's segments of one pen alone (range(1): 0 thin solid, 1 thin dashed by
// the pen, 2 thick dashed by hand), to tell which of them the segments' time lies in.
constexpr Kinds kSegmentPens[] = {Kinds::ThinSolidSegments, Kinds::ThinDashedSegments, Kinds::ThickDashedSegments};

void BM_FullRedraw_SegmentsByPen(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)), kSegmentPens[state.range(1)]);
  RunRedraw(state, scene, "segments-by-pen");
}
BENCHMARK(BM_FullRedraw_SegmentsByPen)->Args({10000, 0})->Args({10000, 1})->Args({10000, 2})->Unit(benchmark::kMillisecond);

// The full scene's circles drawn straight onto a canvas of the view's size, without the
// redraw around them (no clearing, no copy to the screen): those crossing the border
// (range(1) = 1) or those wholly inside it (0), to tell the cost of a cut outline from
// that of a whole one. Reports the pixels written and the circles drawn.
void BM_Circles_ByBorder(benchmark::State& state) {
  Scene scene(static_cast<int>(state.range(0)), Kinds::Circles);
  const bool cut = state.range(1) != 0;
  const double unit = scene.list.View().ViewScaleX;
  const double ratio = scene.list.View().ScaleY() / scene.list.View().ScaleX();
  struct Circle {
    double x, y, rx, ry;
    Box box;
  };
  std::vector<Circle> circles;
  const int w = scene.screen.Width(), h = scene.screen.Height();
  for (TBenchShape* s : scene.shapes) {
    double px, py, r;
    static_cast<TBenchCircle*>(s)->Screen(px, py, r);
    // The circle's pixels, with a pixel to spare for rounding.
    const double ry = std::fabs(r * ratio);
    const Box b{px - r - 2, py - ry - 2, px + r + 2, py + ry + 2};
    const bool misses = b.right < 0 || b.bottom < 0 || b.left >= w || b.top >= h;
    const bool inside = b.left >= 0 && b.top >= 0 && b.right < w && b.bottom < h;
    if (!misses && inside != cut) circles.push_back({px, py, r, r * ratio, b});
  }
  plat::Bitmap bitmap(w, h);
  plat::Canvas canvas(bitmap);
  canvas.brush.style = plat::BrushStyle::Clear;
  auto draw = [&](const Circle& c) { DrawDashedCircle(canvas, 0, nullptr, unit, c.x, c.y, c.rx, c.ry); };
  // The pixels written: each circle alone on a background it does not draw with.
  bitmap.Fill(plat::MakeColor(1, 254, 3));
  const std::uint32_t unused = bitmap.ConstBits()[0];
  std::uint64_t pixels = 0;
  for (const Circle& c : circles) {
    draw(c);
    pixels += TakeBackPixels(bitmap, unused, c.box.left, c.box.top, c.box.right + 1, c.box.bottom + 1);
  }
  bitmap.Fill(plat::kWhite);
  for (auto _ : state) {
    for (const Circle& c : circles) draw(c);
    benchmark::DoNotOptimize(bitmap.ConstBits());
    benchmark::ClobberMemory();
  }
  ReportPixels(state, pixels);
  state.counters["circles"] = static_cast<double>(circles.size());
}
BENCHMARK(BM_Circles_ByBorder)->Args({10000, 0})->Args({10000, 1})->Unit(benchmark::kMillisecond);

// Circles and boxes one pixel off a circle, 60 to 400 pixels across, whose centre lies
// outside the view and whose edge comes into it by up to ten pixels, at any angle: most
// of each outline lies outside, a short arc of it inside. Drawn straight onto a canvas of
// the view's size; reports the pixels written and the circles drawn.
void BM_Circles_ArcsComingIn(benchmark::State& state) {
  constexpr int w = 800, h = 600;
  std::mt19937 rng(7);
  std::uniform_real_distribution<double> size(60, 400), unit(0, 1), depth(0, 10);
  struct Shape {
    int l, t, r, b;
  };
  std::vector<Shape> shapes;
  while (shapes.size() < static_cast<std::size_t>(state.range(0))) {
    const int d = static_cast<int>(size(rng));
    const int e = d + static_cast<int>(rng() % 3) - 1;
    // A point on the border of the view and the direction from the centre to it.
    const double along = unit(rng) * 2 * (w + h);
    const double px = along < w ? along : along < w + h ? w : along < 2 * w + h ? 2 * w + h - along : 0;
    const double py = along < w ? 0 : along < w + h ? along - w : along < 2 * w + h ? h : 2 * (w + h) - along;
    const double angle = unit(rng) * 6.283185307179586;
    const double in = depth(rng);
    const double cx = px - (d / 2.0 + in) * std::cos(angle), cy = py - (e / 2.0 + in) * std::sin(angle);
    const int l = static_cast<int>(std::floor(cx - d / 2.0)), t = static_cast<int>(std::floor(cy - e / 2.0));
    // Only those whose centre lies outside the view.
    if (cx >= 0 && cx < w && cy >= 0 && cy < h) continue;
    shapes.push_back({l, t, l + d, t + e});
  }
  plat::Bitmap bitmap(w, h);
  plat::Canvas canvas(bitmap);
  canvas.brush.style = plat::BrushStyle::Clear;
  canvas.pen = {plat::kBlack, 1, plat::PenStyle::Solid, plat::PenMode::Copy};
  // The pixels written: each circle alone, counted within its box and put back.
  bitmap.Fill(plat::kWhite);
  const std::uint32_t white = bitmap.ConstBits()[0];
  std::uint64_t pixels = 0;
  for (const Shape& s : shapes) {
    canvas.Ellipse(s.l, s.t, s.r, s.b);
    pixels += TakeBackPixels(bitmap, white, s.l, s.t, s.r, s.b);
  }
  for (auto _ : state) {
    for (const Shape& s : shapes) canvas.Ellipse(s.l, s.t, s.r, s.b);
    benchmark::DoNotOptimize(bitmap.ConstBits());
    benchmark::ClobberMemory();
  }
  ReportPixels(state, pixels);
  state.counters["circles"] = static_cast<double>(shapes.size());
}
BENCHMARK(BM_Circles_ArcsComingIn)->Arg(2000)->Unit(benchmark::kMillisecond);

// ---- The plain loop to compare with --------------------------------------------------------

constexpr int kW = 800, kH = 600;

struct PlainLine {
  int x0, y0, x1, y1;
};
struct PlainCircle {
  int cx, cy, r;
};

// Writes pixel (x, y); with kClip only when it lies in the buffer. Returns 1 for a pixel
// written.
template <bool kClip>
inline std::uint64_t PlainPut(std::uint32_t* buf, int x, int y, std::uint32_t colour) {
  if constexpr (kClip) {
    if (static_cast<unsigned>(x) >= static_cast<unsigned>(kW) || static_cast<unsigned>(y) >= static_cast<unsigned>(kH))
      return 0;
  }
  buf[y * kW + x] = colour;
  return 1;
}

// A one-pixel line without its end pixel, Bresenham's error term; returns the pixels
// written. Without kClip the line lies inside the buffer.
template <bool kClip>
std::uint64_t PlainBresenham(std::uint32_t* buf, const PlainLine& l, std::uint32_t colour) {
  const int dx = std::abs(l.x1 - l.x0), dy = -std::abs(l.y1 - l.y0);
  const int sx = l.x0 < l.x1 ? 1 : -1, sy = l.y0 < l.y1 ? 1 : -1;
  int err = dx + dy, x = l.x0, y = l.y0;
  std::uint64_t n = 0;
  while (x != l.x1 || y != l.y1) {
    n += PlainPut<kClip>(buf, x, y, colour);
    const int e2 = 2 * err;
    if (e2 >= dy) {
      err += dy;
      x += sx;
    }
    if (e2 <= dx) {
      err += dx;
      y += sy;
    }
  }
  return n;
}

// The midpoint circle, eight octants at a time; returns the pixels written. Without kClip
// the circle lies inside the buffer.
template <bool kClip>
std::uint64_t PlainMidpointCircle(std::uint32_t* buf, const PlainCircle& c, std::uint32_t colour) {
  int x = c.r, y = 0, err = 1 - c.r;
  std::uint64_t n = 0;
  while (x >= y) {
    if constexpr (kClip) {
      for (const auto& [px, py] : {std::pair{x, y}, std::pair{-x, y}, std::pair{x, -y}, std::pair{-x, -y},
                                  std::pair{y, x}, std::pair{-y, x}, std::pair{y, -x}, std::pair{-y, -x}})
        n += PlainPut<true>(buf, c.cx + px, c.cy + py, colour);
    } else {
      std::uint32_t* up = buf + (c.cy - y) * kW + c.cx;
      std::uint32_t* down = buf + (c.cy + y) * kW + c.cx;
      std::uint32_t* up2 = buf + (c.cy - x) * kW + c.cx;
      std::uint32_t* down2 = buf + (c.cy + x) * kW + c.cx;
      up[x] = up[-x] = down[x] = down[-x] = colour;
      up2[y] = up2[-y] = down2[y] = down2[-y] = colour;
      n += 8;
    }
    ++y;
    if (err < 0) {
      err += 2 * y + 1;
    } else {
      --x;
      err += 2 * (y - x) + 1;
    }
  }
  return n;
}

// A shape of the plain loop and whether it crosses the buffer's border (its pixels are
// then tested one by one, as a plain loop clips).
template <class T>
struct Plain {
  T shape;
  bool cut;
};

// As many line and circle pixels as the redraw of the scene writes, from the scene's own
// segments and circles that reach into the buffer (taken round again until the count is
// reached), drawn thin with the plain loops; those crossing the buffer's border are cut to
// it pixel by pixel, as the redraw cuts them to its view. Like the redraw, each round
// clears the buffer first. With `insideOnly` only the shapes wholly inside the buffer are
// taken, and the buffer is not cleared: the loop at its cheapest.
void RunPlainLoop(benchmark::State& state, Kinds kinds, bool insideOnly) {
  Scene scene(static_cast<int>(state.range(0)), kinds);
  const Scene::Counts target = scene.CountPixels();
  std::vector<Plain<PlainLine>> lines;
  std::vector<Plain<PlainCircle>> circles;
  // Whether the box [x0, x1] x [y0, y1] lies inside the buffer, and whether it misses it.
  auto inside = [](int x0, int y0, int x1, int y1) { return x0 >= 0 && y0 >= 0 && x1 < kW && y1 < kH; };
  auto misses = [](int x0, int y0, int x1, int y1) { return x1 < 0 || y1 < 0 || x0 >= kW || y0 >= kH; };
  for (TBenchShape* s : scene.shapes) {
    if (s->IsCircle()) {
      double px, py, r;
      static_cast<TBenchCircle*>(s)->Screen(px, py, r);
      const PlainCircle c{static_cast<int>(std::lround(px)), static_cast<int>(std::lround(py)),
                          static_cast<int>(std::lround(r))};
      if (c.r <= 0 || misses(c.cx - c.r, c.cy - c.r, c.cx + c.r, c.cy + c.r)) continue;
      const bool cut = !inside(c.cx - c.r, c.cy - c.r, c.cx + c.r, c.cy + c.r);
      if (!(cut && insideOnly)) circles.push_back({c, cut});
    } else {
      double ax, ay, bx, by;
      static_cast<TBenchSegment*>(s)->Screen(ax, ay, bx, by);
      const PlainLine l{static_cast<int>(std::lround(ax)), static_cast<int>(std::lround(ay)),
                        static_cast<int>(std::lround(bx)), static_cast<int>(std::lround(by))};
      const int x0 = std::min(l.x0, l.x1), x1 = std::max(l.x0, l.x1);
      const int y0 = std::min(l.y0, l.y1), y1 = std::max(l.y0, l.y1);
      if ((l.x0 == l.x1 && l.y0 == l.y1) || misses(x0, y0, x1, y1)) continue;
      const bool cut = !inside(x0, y0, x1, y1);
      if (!(cut && insideOnly)) lines.push_back({l, cut});
    }
  }
  std::vector<std::uint32_t> buf(static_cast<std::size_t>(kW) * kH, 0xFFFFFFFFu);
  auto drawLine = [&buf](const Plain<PlainLine>& l, std::uint32_t colour) {
    return l.cut ? PlainBresenham<true>(buf.data(), l.shape, colour)
                 : PlainBresenham<false>(buf.data(), l.shape, colour);
  };
  auto drawCircle = [&buf](const Plain<PlainCircle>& c, std::uint32_t colour) {
    return c.cut ? PlainMidpointCircle<true>(buf.data(), c.shape, colour)
                 : PlainMidpointCircle<false>(buf.data(), c.shape, colour);
  };
  // The shapes to draw, in the scene's order, until each count is reached.
  std::vector<Plain<PlainLine>> drawLines;
  std::vector<Plain<PlainCircle>> drawCircles;
  std::uint64_t lineTotal = 0, circleTotal = 0;
  for (std::size_t i = 0; !lines.empty() && lineTotal < target.lines; ++i) {
    drawLines.push_back(lines[i % lines.size()]);
    lineTotal += drawLine(drawLines.back(), 0xFF000000u);
  }
  for (std::size_t i = 0; !circles.empty() && circleTotal < target.circles; ++i) {
    drawCircles.push_back(circles[i % circles.size()]);
    circleTotal += drawCircle(drawCircles.back(), 0xFF000000u);
  }
  std::uint32_t colour = 0xFF000000u;
  for (auto _ : state) {
    colour ^= 0x00010101u;
    if (!insideOnly) std::fill(buf.begin(), buf.end(), 0xFFFFFFFFu);
    for (const Plain<PlainLine>& l : drawLines) drawLine(l, colour);
    for (const Plain<PlainCircle>& c : drawCircles) drawCircle(c, colour);
    benchmark::DoNotOptimize(buf.data());
    benchmark::ClobberMemory();
  }
  ReportPixels(state, lineTotal + circleTotal);
  state.SetComplexityN(state.range(0));
}

void BM_PlainLoop_LinesAndCircles(benchmark::State& state) { RunPlainLoop(state, Kinds::All, true); }
BENCHMARK(BM_PlainLoop_LinesAndCircles)->Arg(1000)->Arg(3000)->Arg(10000)->Complexity()->Unit(benchmark::kMillisecond);

// As many pixels as BM_FullRedraw_CirclesOnly and BM_FullRedraw_SegmentsOnly write.
void BM_PlainLoop_CirclesOnly(benchmark::State& state) { RunPlainLoop(state, Kinds::Circles, true); }
BENCHMARK(BM_PlainLoop_CirclesOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PlainLoop_SegmentsOnly(benchmark::State& state) { RunPlainLoop(state, Kinds::Segments, true); }
BENCHMARK(BM_PlainLoop_SegmentsOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// As many pixels as BM_FullRedraw_SegmentsByPen writes, drawn thin.
void BM_PlainLoop_SegmentsByPen(benchmark::State& state) { RunPlainLoop(state, kSegmentPens[state.range(1)], true); }
BENCHMARK(BM_PlainLoop_SegmentsByPen)->Args({10000, 0})->Args({10000, 1})->Args({10000, 2})->Unit(benchmark::kMillisecond);

// The same shapes as the redraw, those crossing the border cut to it, the buffer cleared
// each round.
void BM_PlainLoop_Clipped_LinesAndCircles(benchmark::State& state) { RunPlainLoop(state, Kinds::All, false); }
BENCHMARK(BM_PlainLoop_Clipped_LinesAndCircles)->Arg(1000)->Arg(3000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PlainLoop_Clipped_CirclesOnly(benchmark::State& state) { RunPlainLoop(state, Kinds::Circles, false); }
BENCHMARK(BM_PlainLoop_Clipped_CirclesOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

void BM_PlainLoop_Clipped_SegmentsOnly(benchmark::State& state) { RunPlainLoop(state, Kinds::Segments, false); }
BENCHMARK(BM_PlainLoop_Clipped_SegmentsOnly)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
