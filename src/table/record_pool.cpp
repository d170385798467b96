#include "table/record_pool.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <new>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
// A block given back is poisoned, so that a read of a freed row is still
// reported although its memory stays with the pool.
#define VYX_POOL_POISON(P, N) ASAN_POISON_MEMORY_REGION(P, N)
#define VYX_POOL_UNPOISON(P, N) ASAN_UNPOISON_MEMORY_REGION(P, N)
#else
#define VYX_POOL_POISON(P, N) ((void)(P), (void)(N))
#define VYX_POOL_UNPOISON(P, N) ((void)(P), (void)(N))
#endif

namespace table {

TVyxRecordPool::~TVyxRecordPool() {
  // Blocks that still live belong to rows someone kept past their table;
  // their memory stays where it is rather than being freed under them.
  if (fLive == 0) FreeSlabs();
}

void TVyxRecordPool::FreeSlabs() {
  for (const TSlab& slab : fSlabs) {
    VYX_POOL_UNPOISON(slab.Memory, slab.Bytes);
    std::free(slab.Memory);
  }
  fSlabs.clear();
  fSlabs.shrink_to_fit();
  fFree = nullptr;
  fFresh = fFreshEnd = nullptr;
  fReserved = 0;
  fNextSlabBlocks = kFirstSlabBlocks;
}

void TVyxRecordPool::AddSlab() {
  const size_t blocks = fNextSlabBlocks;
  const size_t bytes = blocks * fBlockBytes;
  fSlabs.reserve(fSlabs.size() + 1);
  char* slab = static_cast<char*>(std::malloc(bytes));
  if (!slab) throw std::bad_alloc();
  fSlabs.push_back({slab, bytes});
  VYX_POOL_POISON(slab, bytes);
  fFresh = slab;
  fFreshEnd = slab + bytes;
  fReserved += bytes;
  if (2 * bytes <= kMaxSlabBytes) fNextSlabBlocks = 2 * blocks;
  else fNextSlabBlocks = std::max<size_t>(blocks, kMaxSlabBytes / fBlockBytes);
}

void* TVyxRecordPool::Allocate(size_t Bytes) {
  const size_t block = BlockBytes(Bytes);
  if (fLive == 0 && block != fBlockBytes) {
    FreeSlabs();
    fBlockBytes = block;
  }
  void* result;
  if (fFree) {
    result = fFree;
    VYX_POOL_UNPOISON(result, fBlockBytes);
    std::memcpy(&fFree, result, sizeof fFree);
  } else {
    if (fFresh == fFreshEnd) AddSlab();
    result = fFresh;
    fFresh += fBlockBytes;
    VYX_POOL_UNPOISON(result, fBlockBytes);
  }
  ++fLive;
  return result;
}

void TVyxRecordPool::Release(void* Block) {
  if (--fLive == 0) {
    FreeSlabs();
    return;
  }
  std::memcpy(Block, &fFree, sizeof fFree);
  fFree = Block;
  VYX_POOL_POISON(Block, fBlockBytes);
}

}  // namespace table
