// The entry of the benchmark program. glibc's malloc moves its mmap and trim thresholds
// while a process frees large blocks, and it hands heap pages back to the system when the
// top of the heap is free: a benchmark that runs early then pays for fresh pages and
// mmap calls that a later one does not. The thresholds are fixed here and the heap is
// touched once up front, so that each figure is the same whichever benchmarks ran before.
#include <benchmark/benchmark.h>
#include <malloc.h>
#include <unistd.h>

#include <array>
#include <cstddef>
#include <cstdlib>

namespace {

constexpr std::size_t kMiB = std::size_t{1} << 20;
// Blocks up to this size come from the heap.
constexpr std::size_t kMmapThreshold = 64 * kMiB;
// The heap every benchmark may use without new pages: the whole run needs about 240 MiB
// at most (the 100,000-object cases).
constexpr std::size_t kPrefaultedHeap = 320 * kMiB;

void FixAllocator() {
  mallopt(M_ARENA_MAX, 1);
  mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMmapThreshold));
  // Never trimmed: freed pages stay with the process.
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(1024 * kMiB));
  // Blocks below the mmap threshold, each page written once (through a volatile
  // pointer: a zero written by memset would let the allocator skip fresh pages), then
  // freed into one free block. Asking the system to populate the pages is not enough on
  // every machine: a virtual machine may still fault on the first touch.
  constexpr std::size_t kBlock = 16 * kMiB;
  const auto page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  std::array<void*, kPrefaultedHeap / kBlock> blocks{};
  for (void*& block : blocks) {
    block = std::malloc(kBlock);
    if (!block) break;
    volatile char* bytes = static_cast<char*>(block);
    for (std::size_t at = 0; at < kBlock; at += page) bytes[at] = 1;
  }
  for (void* block : blocks) std::free(block);
}

}  // namespace

int main(int argc, char** argv) {
  FixAllocator();
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
