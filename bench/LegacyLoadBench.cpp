// Reading a file of the 16-bit stream (before 2.0) whose objects were stored without names:
// each one gets its default name, and a point or segment its name label, when the load
// completes. The file holds state.range(0) such objects, half free points and half
// segments between them, behind the coordinate system.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "bench/GeneratedFiles.h"
#include "control/LegacyFileIO.h"
#include "model/RezObjListe.h"
#include "platform/Bitmap.h"
#include "platform/Canvas.h"
#include "support/LegacyFiles.h"

namespace {

// The file's bytes: n / 2 unnamed free points on a grid (in pixels of a view with 40 pixels
// per unit) and n / 2 unnamed segments, each from one point to the next (the last back to
// the first).
std::string UnnamedDrawing(int n) {
  legacy::TDrawing d;
  d.header = "VESTRA 1.5";
  d.objects = legacy::CoordinateSystem(true);
  d.objects[0].x = 200;
  d.objects[0].y = 150;
  const int count = n / 2;
  const int first = static_cast<int>(d.objects.size()) + 1;
  d.idCounter = first + 2 * count;
  std::vector<legacy::TObject> points(static_cast<std::size_t>(count)), segments(static_cast<std::size_t>(count));
  for (int k = 0; k < count; ++k) {
    legacy::TObject& p = points[static_cast<std::size_t>(k)];
    p.kind = "TGPoint";
    p.id = first + k;
    p.shape = 0;
    p.x = 20 + 7 * (k % 100);
    p.y = 20 + 5 * (k / 100 % 100);
  }
  for (int k = 0; k < count; ++k) {
    const legacy::TObject& a = points[static_cast<std::size_t>(k)];
    const legacy::TObject& b = points[static_cast<std::size_t>((k + 1) % count)];
    legacy::TObject& s = segments[static_cast<std::size_t>(k)];
    s.kind = "TGShortLine";
    s.id = first + count + k;
    s.parents = {a.id, b.id};
    s.x1 = a.x;
    s.y1 = a.y;
    s.x2 = b.x;
    s.y2 = b.y;
  }
  // Every point lists the segments on it as its children.
  for (const legacy::TObject& s : segments)
    for (int parent : s.parents) points[static_cast<std::size_t>(parent - first)].children.push_back(s.id);
  for (legacy::TObject& p : points) d.objects.push_back(std::move(p));
  for (legacy::TObject& s : segments) d.objects.push_back(std::move(s));
  return legacy::WriteFile(d);
}

void BM_LegacyUnnamedLoad(benchmark::State& state) {
  PrepareBenchSettings();
  const int n = static_cast<int>(state.range(0));
  const std::string bytes = UnnamedDrawing(n);
  plat::Bitmap screen(800, 600);
  plat::Canvas canvas(screen);
  for (auto _ : state) {
    auto construction = std::make_unique<TRezObjListe>(plat::WindowHandle(), plat::Rect{0, 0, 800, 600}, &canvas);
    const int result = ReadBinaryConstructionData(bytes, construction);
    if (result != 0) state.SkipWithError("the file was not read");
    benchmark::DoNotOptimize(construction->Count());
    state.PauseTiming();
    construction.reset();
    state.ResumeTiming();
  }
  state.SetComplexityN(n);
}
BENCHMARK(BM_LegacyUnnamedLoad)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
