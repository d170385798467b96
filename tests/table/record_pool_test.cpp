#include "table/record_pool.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table_fixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <set>
#include <vector>

using namespace table;
using namespace tabletest;

namespace {

// Blocks of several slabs: every one aligned, none overlapping another, each
// keeping what was written into it; a given-back block is the next one handed
// out; the last one given back returns every slab to the heap.
TEST(RecordPool, HandsOutSeparateBlocksReusesGivenBackOnesAndFreesItsSlabsWithTheLast) {
  constexpr size_t kBytes = 242;  // rounded up to 248
  constexpr int kBlocks = 1000;   // several slabs
  TVyxRecordPool pool;
  std::vector<uint8_t*> blocks;
  for (int i = 0; i < kBlocks; ++i) {
    auto* b = static_cast<uint8_t*>(pool.Allocate(kBytes));
    std::memset(b, i & 0xFF, kBytes);
    blocks.push_back(b);
  }
  EXPECT_EQ(pool.Live(), size_t(kBlocks));
  std::vector<uint8_t*> sorted = blocks;
  std::sort(sorted.begin(), sorted.end());
  for (size_t i = 0; i < sorted.size(); ++i) {
    EXPECT_EQ(reinterpret_cast<uintptr_t>(sorted[i]) % TVyxRecordPool::kAlignment, 0u);
    if (i > 0) EXPECT_GE(sorted[i] - sorted[i - 1], 248) << "blocks overlap";
  }
  for (int i = 0; i < kBlocks; ++i)
    EXPECT_TRUE(blocks[size_t(i)][0] == (i & 0xFF) && blocks[size_t(i)][kBytes - 1] == (i & 0xFF)) << i;
  // The slabs hold the blocks with little to spare: no heap block per row.
  EXPECT_GE(pool.Reserved(), size_t(kBlocks) * 248);
  EXPECT_LT(pool.Reserved(), size_t(kBlocks) * 248 + 64 * 1024);

  EXPECT_FALSE(pool.Fits(512)) << "another size while blocks of this one live";
  pool.Release(blocks[10]);
  pool.Release(blocks[20]);
  EXPECT_EQ(pool.Allocate(kBytes), blocks[20]);
  EXPECT_EQ(pool.Allocate(kBytes), blocks[10]);
  for (uint8_t* b : blocks) pool.Release(b);
  EXPECT_EQ(pool.Live(), 0u);
  EXPECT_EQ(pool.Reserved(), 0u);

  // Empty again, it takes any size.
  EXPECT_TRUE(pool.Fits(512));
  void* wide = pool.Allocate(512);
  std::memset(wide, 0x5A, 512);
  EXPECT_FALSE(pool.Fits(kBytes));
  pool.Release(wide);
  EXPECT_EQ(pool.Reserved(), 0u);
}

// Rows of a table freed and made again in any order keep their own values:
// a reused block starts as a new row, never with a freed row's values.
TEST(RecordPool, RowsMadeInFreedBlocksStartEmptyAndKeepTheirOwnValues) {
  TablePtr t = MakeTable(QStringLiteral("T"), {{"ID", dtInteger}, {"NAME", dtAnsiString}});
  t->Columns()->Find(QStringLiteral("NAME"))->SetLength(40);
  t->SetPrimaryKey(QStringLiteral("ID"));
  for (int i = 0; i < 600; ++i) t->Insert({Int(i), Text("row")});
  // Every other row goes, then new rows take their blocks.
  for (int i = 0; i < 600; i += 2) EXPECT_TRUE(t->Delete({Int(i)}));
  for (int i = 1000; i < 1300; ++i) {
    VyxPtr<TVyxRecord> row(t->NewRow(false));
    EXPECT_TRUE(row->GetIsNullI(0) && row->GetIsNullI(1)) << "a new row carries a freed row's values";
    row->SetValues({Int(i), Text("new")});
    t->Records()->Add(std::move(row));
  }
  ASSERT_EQ(t->Records()->Count(), 600);
  for (int i = 0; i < t->Records()->Count(); ++i) {
    TVyxRecord* r = t->Records()->GetRecord(i);
    const int64_t id = r->GetDataI(0).ToInt64();
    EXPECT_EQ(r->GetDataI(1).ToString(), id >= 1000 ? QStringLiteral("new") : QStringLiteral("row")) << id;
    EXPECT_EQ(r->State(), rsRegular);
  }
}

// A table emptied and given a wider structure makes rows of the new size.
TEST(RecordPool, RowsAfterAStructureChangeTakeTheNewSize) {
  TablePtr t = MakeTable(QStringLiteral("T"), {{"ID", dtInteger}});
  for (int i = 0; i < 10; ++i) t->Insert({Int(i)});
  t->Clear();
  TVyxColumn* wide = t->Columns()->Add(QStringLiteral("WIDE"), dtAnsiString);
  wide->SetLength(1000);
  const QString text(1000, QLatin1Char('x'));
  for (int i = 0; i < 10; ++i) t->Insert({Int(i), rtl::Variant(text)});
  for (int i = 0; i < 10; ++i) EXPECT_EQ(t->Records()->GetRecord(i)->GetDataI(1).ToString(), text);
}

}  // namespace
