// Loading and redrawing constructions of pictures at growing size: groups spread over the
// view of a small picture, stored as PNG data in the file, and its mirror image in a line
// through two free points. Loading decodes every picture; a redraw stretches each one and
// draws each image as a parallelogram.
#include <benchmark/benchmark.h>

#include <string>

#include "base/XxCode.h"
#include "bench/GeneratedFiles.h"
#include "platform/Bitmap.h"
#include "platform/Png.h"

namespace {

// The coded PNG of a 16 x 8 picture in a few colours.
std::string PictureData() {
  plat::Bitmap b(16, 8, plat::kWhite);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 16; ++x) b.SetPixel(x, y, plat::MakeColor(16 * x, 30 * y, x < 4 ? 255 : 0));
  TByteBlock png;
  std::string text;
  plat::EncodePng(b, png);
  StreamToText(png, text);
  return text;
}

// n objects after the coordinate system, in groups of 6 about (x, y).
std::string GeneratedPictures(int n) {
  const std::string data = PictureData();
  TGeneratedElements f;
  auto s = [](int v) { return std::to_string(v); };
  auto point = [](double x, double y) { return std::to_string(x) + ";" + std::to_string(y); };
  while (f.id < n + 6) {
    const int id = f.id;
    const double x = -8 + (id * 37 % 150) / 10.0, y = -6 + (id * 53 % 110) / 10.0;
    const int picture = f.Element("Picture", {}, {},
                                  "<position lefttop=\"" + point(x, y + 1) + "\" rightbottom=\"" + point(x + 1.5, y) +
                                      "\"/><data><![CDATA[" + data + "]]></data>");
    const int line = f.Element("Line", s(f.Point(x + 2, y - 1)) + ";" + s(f.Point(x + 2.2, y + 2)));
    const int map = f.Element("Similiarity", s(line), " map_type=\"1\"", "<appearance visible=\"false\"/>");
    f.Element("MappedPicture", s(picture) + ";" + s(map), {},
              "<position lefttop=\"0;0\" rightbottom=\"0;0\" leftbottom=\"0;0\"/>");
  }
  return f.Finish();
}

void BM_LoadKinds_Pictures(benchmark::State& state) { BenchReadDefined(state, GeneratedPictures); }
BENCHMARK(BM_LoadKinds_Pictures)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RedrawKinds_Pictures(benchmark::State& state) { BenchRedrawDefined(state, GeneratedPictures); }
BENCHMARK(BM_RedrawKinds_Pictures)->Arg(300)->Arg(3000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
