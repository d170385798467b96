// The blocks a table's records live in. Every record of a table has the same
// size while it holds rows (its header and an image of the table's record
// size: the structure cannot change under rows), so the table carves them from
// slabs instead of asking the heap once per row: a block costs its own bytes,
// without the heap's header and the rounding to its size classes (a 242-byte
// record took a 256-byte heap block).
// The table owns its pool; records give their block back as they are freed.
// The slabs go back to the heap when the last block of the pool is released;
// until then the blocks of freed rows are kept for the table's next rows.
// Like the table, touched by the user-interface thread only.
#pragma once

#include <cstddef>
#include <vector>

namespace table {

class TVyxRecordPool {
public:
  TVyxRecordPool() = default;
  ~TVyxRecordPool();
  TVyxRecordPool(const TVyxRecordPool&) = delete;
  TVyxRecordPool& operator=(const TVyxRecordPool&) = delete;

  // Whether a block of Bytes can come from the pool: any size while no block
  // lives, then only the size of the blocks that live.
  bool Fits(size_t Bytes) const { return fLive == 0 || BlockBytes(Bytes) == fBlockBytes; }
  // A block of at least Bytes, aligned for a record; Fits(Bytes) must hold.
  void* Allocate(size_t Bytes);
  // Gives back a block that Allocate returned.
  void Release(void* Block);
  // Blocks handed out and not given back.
  size_t Live() const { return fLive; }
  // Bytes the pool holds from the heap.
  size_t Reserved() const { return fReserved; }

  // Blocks are rounded up to this, the alignment of a record.
  static constexpr size_t kAlignment = alignof(void*);
  static constexpr size_t BlockBytes(size_t Bytes) { return (Bytes + kAlignment - 1) & ~(kAlignment - 1); }

private:
  void FreeSlabs();
  void AddSlab();

  size_t fBlockBytes = 0;
  size_t fLive = 0;
  size_t fReserved = 0;
  // The next slab's block count: small first, so that a table of a few rows
  // takes little, doubled up to slabs of about kMaxSlabBytes.
  size_t fNextSlabBlocks = kFirstSlabBlocks;
  struct TSlab {
    void* Memory;
    size_t Bytes;
  };
  std::vector<TSlab> fSlabs;
  // The untouched rest of the newest slab.
  char* fFresh = nullptr;
  char* fFreshEnd = nullptr;
  // Blocks given back, reused last in, first out; each holds the next.
  void* fFree = nullptr;

  static constexpr size_t kFirstSlabBlocks = 4;
  static constexpr size_t kMaxSlabBytes = 64 * 1024;
};

}  // namespace table
