#pragma once
// The memory of a construction's objects. A construction makes thousands of objects of a
// few kinds at once when it is read and frees them all at once when it goes: the store
// hands out blocks from large slabs one after the other, takes freed blocks back for
// objects of the same size, and gives its slabs back in one go.
//
// The store lives while its construction or any object made from it lives: an object
// taken out of the construction (and kept elsewhere) keeps its memory valid. It is not
// shared between threads, as the construction is not.
#include <array>
#include <cstddef>
#include <vector>

class TRezObjStore {
 public:
  // Blocks are multiples of this, and aligned to it.
  static constexpr std::size_t kGrain = 16;
  // Larger objects come from the heap.
  static constexpr std::size_t kLargest = 2048;

  // A store that its construction gives up with Abandon.
  static TRezObjStore* Create();
  TRezObjStore(const TRezObjStore&) = delete;
  TRezObjStore& operator=(const TRezObjStore&) = delete;

  // A block of `size` bytes (at most kLargest), aligned to kGrain.
  void* Allocate(std::size_t size);
  // Takes back a block of Allocate with the same size. The store goes with its last
  // block once it is abandoned.
  void Release(void* block, std::size_t size);
  // The construction is gone: the store goes now, or with its last block.
  void Abandon();

  // Blocks handed out and not released.
  std::size_t Live() const { return live_; }
  // Bytes of the slabs.
  std::size_t Reserved() const { return reserved_; }

 private:
  TRezObjStore() = default;
  ~TRezObjStore();
  static std::size_t Rounded(std::size_t size) { return (size + kGrain - 1) / kGrain * kGrain; }
  // A slab of room for at least `size` bytes, where the next blocks are cut.
  void NewSlab(std::size_t size);

  // A freed block holds the next freed block of its size.
  struct TFree {
    TFree* next;
  };
  std::array<TFree*, kLargest / kGrain + 1> free_{};
  char* next_ = nullptr;
  char* end_ = nullptr;
  struct TSlab {
    void* at;
    std::size_t size;
  };
  std::vector<TSlab> slabs_;
  std::size_t nextSlab_ = 0;
  std::size_t live_ = 0;
  std::size_t reserved_ = 0;
  bool abandoned_ = false;
};
