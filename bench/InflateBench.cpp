// Inflating the zlib stream of a compressed construction file: documents of growing size,
// and streams that hold four times the size they announce, which are refused. Each prints
// the most its output buffers held at one time, per byte of the size asked for.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>

#include "base/StreamHelpers.h"

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;

// A document of `bytes` bytes made of point elements, as a file holds them.
std::string PointDocument(std::size_t bytes) {
  std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?><pq:drawing><objlist>";
  for (int i = 6; doc.size() < bytes; ++i)
    doc += "<Point id=\"" + std::to_string(i) + "\" name=\"P" + std::to_string(i) + "\"><position x=\"" +
           std::to_string(i % 97 - 48) + ".25\" y=\"" + std::to_string(i % 89 - 44) + ".5\"/></Point>";
  doc.resize(bytes);
  return doc;
}

// The compressed forms, made once per size: making them is not what is measured.
const std::string& PackedDocument(std::size_t bytes) {
  static std::map<std::size_t, std::string> made;
  auto it = made.find(bytes);
  if (it == made.end()) it = made.emplace(bytes, DeflateMax(PointDocument(bytes))).first;
  return it->second;
}
const std::string& PackedZeros(std::size_t bytes) {
  static std::map<std::size_t, std::string> made;
  auto it = made.find(bytes);
  if (it == made.end()) it = made.emplace(bytes, DeflateMax(std::string(bytes, '\0'))).first;
  return it->second;
}

void BM_InflateDocument(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(0)) * kMiB;
  const std::string& packed = PackedDocument(size);
  TInflateStats stats;
  for (auto _ : state) {
    std::string out;
    if (!InflateSized(packed, size, true, out, &stats)) state.SkipWithError("not inflated");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * size));
  state.counters["held/byte"] = static_cast<double>(stats.PeakHeld) / static_cast<double>(size);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_InflateDocument)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->Complexity();

void BM_InflateOverlong(benchmark::State& state) {
  const std::size_t size = static_cast<std::size_t>(state.range(0)) * kMiB;
  const std::string& packed = PackedZeros(4 * size);
  TInflateStats stats;
  for (auto _ : state) {
    std::string out;
    if (InflateSized(packed, size, true, out, &stats)) state.SkipWithError("not refused");
    benchmark::DoNotOptimize(out.data());
  }
  state.counters["held/byte"] = static_cast<double>(stats.PeakHeld) / static_cast<double>(size);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_InflateOverlong)->Arg(1)->Arg(16)->Arg(64)->Unit(benchmark::kMillisecond)->Complexity();

}  // namespace
