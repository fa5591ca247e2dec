// Loading and redrawing constructions of segments, sticks, vectors, rays and circles of
// every kind at growing size: the document built from the file text, the after-load pass
// with its recomputation, and full redraws into the back buffer.
#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <string>

#include "base/GlobVars.h"
#include "bench/GeneratedFiles.h"
#include "control/Startup.h"
#include "model/RezObjListe.h"
#include "platform/Canvas.h"
#include "platform/Dialogs.h"
#include "platform/XmlDom.h"

namespace {

// n objects after the coordinate system: groups of two free points and one object of the
// kinds in turn (segment, ray, vector, stick, circle, radius-term circle, free circle,
// and a point bound to the last segment or circle), spread over the view.
std::string GeneratedKinds(int n) {
  std::string xml = kGeneratedFileStart;
  int id = 6;
  int kind = 0;
  auto num = [](double v) { return std::to_string(v); };
  while (id < n + 6) {
    const double x = -9 + (id * 37 % 180) / 10.0, y = -7 + (id * 53 % 140) / 10.0;
    const double x2 = x + 1 + (id % 3), y2 = y + 0.5 * (id % 5) - 1;
    const int a = id++, b = id++;
    const double len = std::hypot(x2 - x, y2 - y);
    const bool stick = kind % 8 == 3;
    auto point = [&](int pid, double px, double py, int friendId) {
      xml += "<Point id=\"" + std::to_string(pid) + "\" name=\"P" + std::to_string(pid) + "\"><position x=\"" +
             num(px) + "\" y=\"" + num(py) + "\"/>";
      if (friendId) xml += "<friends>" + std::to_string(friendId) + "</friends>";
      xml += "</Point>\n";
    };
    point(a, x, y, stick ? b : 0);
    point(b, x2, y2, stick ? a : 0);
    const std::string ids = "<parents>" + std::to_string(a) + ";" + std::to_string(b) + "</parents>";
    const std::string pos = "<position x1=\"" + num(x) + "\" y1=\"" + num(y) + "\" x2=\"" + num(x2) + "\" y2=\"" +
                            num(y2) + "\"/>";
    const int o = id++;
    const std::string head = " id=\"" + std::to_string(o) + "\" name=\"o" + std::to_string(o) + "\">";
    switch (kind % 8) {
      case 0: xml += "<Segment" + head + ids + pos + "</Segment>\n"; break;
      case 1: xml += "<Ray" + head + ids + pos + "</Ray>\n"; break;
      case 2: xml += "<Vector" + head + ids + pos + "</Vector>\n"; break;
      case 3: xml += "<Stick" + head + ids + pos + "<length>" + num(len) + "</length></Stick>\n"; break;
      case 4: xml += "<Circle" + head + ids + pos + "<radius>" + num(len) + "</radius></Circle>\n"; break;
      case 5:
        xml += "<CircleWDR" + head + ids + pos + "<radius><![CDATA[x(P" + std::to_string(b) + ") - x(P" +
               std::to_string(a) + ")]]></radius></CircleWDR>\n";
        break;
      case 6: xml += "<BasisCircle" + head + pos + "<radius>1.5</radius></BasisCircle>\n"; break;
      default: xml += "<Segment" + head + ids + pos + "</Segment>\n"; break;
    }
    if (kind % 8 == 7 || kind % 8 == 4) {
      xml += "<Point id=\"" + std::to_string(id) + "\" name=\"P" + std::to_string(id) + "\"><parents>" +
             std::to_string(o) + "</parents><position x=\"" + num(x) + "\" y=\"" + num(y) + "\"/></Point>\n";
      ++id;
    }
    ++kind;
  }
  xml += "</objlist></pq:drawing>\n";
  return xml;
}

void BM_LoadKinds_SegmentsCircles(benchmark::State& state) { BenchReadGenerated(state, GeneratedKinds); }
BENCHMARK(BM_LoadKinds_SegmentsCircles)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

void BM_RedrawKinds_SegmentsCircles(benchmark::State& state) { BenchRedrawGenerated(state, GeneratedKinds); }
BENCHMARK(BM_RedrawKinds_SegmentsCircles)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
