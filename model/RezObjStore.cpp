#include "model/RezObjStore.h"

#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#endif

namespace {

// Under the address sanitizer, the store's memory that no object holds is marked, so that
// a use of a freed object is still reported as it is for the heap.
#if defined(__SANITIZE_ADDRESS__)
void MarkUnused(void* p, std::size_t n) { ASAN_POISON_MEMORY_REGION(p, n); }
void MarkUsed(void* p, std::size_t n) { ASAN_UNPOISON_MEMORY_REGION(p, n); }
#else
void MarkUnused(void*, std::size_t) {}
void MarkUsed(void*, std::size_t) {}
#endif

// The first slab is small, so that a construction of a few objects takes little; each
// next one is twice as large up to the largest, which the heap still hands out from its
// own pages (a larger block would be mapped afresh from the system each time).
constexpr std::size_t kFirstSlab = 4 * 1024;
constexpr std::size_t kLargestSlab = 64 * 1024;
constexpr std::align_val_t kAlign{TRezObjStore::kGrain};

}  // namespace

TRezObjStore* TRezObjStore::Create() { return new TRezObjStore(); }

TRezObjStore::~TRezObjStore() {
  for (const TSlab& slab : slabs_) {
    MarkUsed(slab.at, slab.size);
    ::operator delete(slab.at, kAlign);
  }
}

void TRezObjStore::NewSlab(std::size_t size) {
  if (nextSlab_ == 0) nextSlab_ = kFirstSlab;
  while (nextSlab_ < size) nextSlab_ *= 2;
  const std::size_t bytes = nextSlab_;
  // Room first, so that a slab once made is always recorded.
  if (slabs_.size() == slabs_.capacity()) slabs_.reserve(2 * slabs_.size() + 8);
  void* slab = ::operator new(bytes, kAlign);
  slabs_.push_back({slab, bytes});
  MarkUnused(slab, bytes);
  reserved_ += bytes;
  if (nextSlab_ < kLargestSlab) nextSlab_ *= 2;
  next_ = static_cast<char*>(slab);
  end_ = next_ + bytes;
}

void* TRezObjStore::Allocate(std::size_t size) {
  size = Rounded(size);
  TFree*& head = free_[size / kGrain];
  void* block;
  if (head) {
    block = head;
    MarkUsed(block, size);
    head = head->next;
  } else {
    if (static_cast<std::size_t>(end_ - next_) < size) NewSlab(size);
    block = next_;
    next_ += size;
    MarkUsed(block, size);
  }
  ++live_;
  return block;
}

void TRezObjStore::Release(void* block, std::size_t size) {
  size = Rounded(size);
  TFree*& head = free_[size / kGrain];
  head = ::new (block) TFree{head};
  MarkUnused(block, size);
  if (--live_ == 0 && abandoned_) delete this;
}

void TRezObjStore::Abandon() {
  abandoned_ = true;
  if (live_ == 0) delete this;
}
