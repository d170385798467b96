// The record pager: when records go to the page file, reading them back (memo
// texts and custom values included), editing a paged-out record, deleting one,
// sorting views over paged-out records, the settings' refusals, and the file's
// removal by Clear.
#include "table/record_pager.h"

#include "int_custom_data.h"
#include "rtl/streams.h"
#include "table/column.h"
#include "table/error.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "table_fixtures.h"

#include <gtest/gtest.h>

#include <QFile>

#include <cstring>

using namespace table;
using namespace tabletest;

namespace {

// Builds a table with a text column between two integers. Max is set while the table is still
// empty, because the pager refuses to lower the limit once too many records are held.
TablePtr Paged(int Max, bool StripNulls = false) {
  TablePtr t(new TVyxTable(QStringLiteral("P")));
  t->Columns()->Add(QStringLiteral("N"), dtInteger);
  t->Columns()->Add(QStringLiteral("Memo"), dtMemoString)->SetLength(20);
  t->Columns()->Add(QStringLiteral("Tail"), dtInteger);
  if (StripNulls) t->SetOptions(TVyxTableOptions{mtoStripNulls});
  t->Swapper()->SetMaxRecordsInMemory(Max);
  return t;
}

}  // namespace

TEST(Swapper, ThirdInsertPagesOutTheWholeBatch) {
  TablePtr t = Paged(2);
  TVyxSwapper* s = t->Swapper();
  // With a limit of two, the third insert goes over and sends all three records out. Inserts four
  // and five fill memory again, and the sixth sends out the next three, which gives 0, 0, 3, 3, 3,
  // 6.
  const int expect[] = {0, 0, 3, 3, 3, 6};
  for (int i = 0; i < 6; ++i) {
    t->Insert({Int(i), Text("m"), Empty()});
    EXPECT_EQ(s->CachedRecordsCount(), expect[i]) << "insert " << i + 1;
    if (i == 1) EXPECT_EQ(s->CacheFileSize(), 0);
  }
  EXPECT_GT(s->CacheFileSize(), 0);
  for (int i = 0; i < 6; ++i) {
    TVyxRecord* r = t->Records()->GetRecord(i);
    EXPECT_EQ(r->RowFlags().Contains(rfSwapped), i < 6);
    EXPECT_EQ(r->GetDataI(0), Int(i));
    EXPECT_EQ(r->GetDataI(1), Text("m"));
  }
}

TEST(Swapper, TextsAndStrippedImagesReadBackAlternately) {
  TablePtr t = Paged(1, true);
  t->Insert({Int(1), Text("first text"), Null()});
  t->Insert({Int(2), Null(), Int(22)});
  t->Insert({Int(3), Text("third"), Null()});
  // The second insert went over the limit of one and paged out both.
  ASSERT_EQ(t->Swapper()->CachedRecordsCount(), 2);
  // Row 0 has no Tail and row 1 has no Memo, so their stripped images differ in layout. Reading
  // them in turn, twice, would show one row's image being decoded with the other's nulls.
  for (int round = 0; round < 2; ++round) {
    TVyxRecord* a = t->Records()->GetRecord(0);
    TVyxRecord* b = t->Records()->GetRecord(1);
    EXPECT_EQ(a->GetDataI(1), Text("first text"));
    EXPECT_TRUE(a->GetIsNullI(2));
    EXPECT_TRUE(b->GetIsNullI(1));
    EXPECT_EQ(b->GetDataI(2), Int(22));
  }
}

TEST(Swapper, SettingsRefusedKeepTheirValue) {
  TablePtr t = Paged(0);
  for (int i = 0; i < 20; ++i) t->Insert({Int(i), Empty(), Empty()});
  // Going from 0 to 10 counts as lowering, so 0 stands for no limit. With 20 records already in
  // memory the new limit is refused and the old value stays.
  EXPECT_EQ(ErrorOf([&] { t->Swapper()->SetMaxRecordsInMemory(10); }), "MaxRecordsInMemory can not be lowered");
  EXPECT_EQ(t->Swapper()->MaxRecordsInMemory(), 0);
  EXPECT_NE(ErrorOf([&] { t->Swapper()->SetCachedRecordsBatch(5); }), "no error");
  EXPECT_EQ(t->Swapper()->CachedRecordsBatch(), 1024);
}

TEST(Swapper, EditOfAPagedOutRecord) {
  TablePtr t = Paged(1);
  for (int i = 0; i < 3; ++i) t->Insert({Int(i), Text("t"), Empty()});
  // The second insert paged out records 0 and 1, so record 1 is in the page file while record 2 is
  // still in memory.
  TVyxRecord* r = t->Records()->GetRecord(1);
  ASSERT_TRUE(r->RowFlags().Contains(rfSwapped));
  const int64_t offset = r->Buffer().Original.FileOffs;

  // A cancelled edit must leave the stored entry alone: the flag, the file offset and the old
  // value 1 are all as before.
  r->Edit();
  r->SetDataI(0, Int(100));
  r->Cancel();
  EXPECT_TRUE(r->RowFlags().Contains(rfSwapped));
  EXPECT_EQ(r->Buffer().Original.FileOffs, offset);
  EXPECT_EQ(r->GetDataI(0), Int(1));

  // A posted edit goes straight back to the file. The size is taken beforehand to prove that the
  // file grew.
  const int64_t size = t->Swapper()->CacheFileSize();
  r->Edit();
  r->SetDataI(0, Int(100));
  r->SetDataI(1, Text("longer text"));
  r->Post();
  EXPECT_TRUE(r->RowFlags().Contains(rfSwapped));
  // A table with texts appends the rewritten entry.
  EXPECT_GT(r->Buffer().Original.FileOffs, offset);
  EXPECT_GT(t->Swapper()->CacheFileSize(), size);
  EXPECT_EQ(r->GetDataI(0), Int(100));
  EXPECT_EQ(r->GetDataI(1), Text("longer text"));
  // The neighbouring record still reads its own value, so the rewrite did not damage its entry.
  EXPECT_EQ(t->Records()->GetRecord(0)->GetDataI(0), Int(0));
}

TEST(Swapper, DeleteLowersTheCountAndClearRemovesTheFile) {
  TablePtr t = Paged(1);
  for (int i = 0; i < 3; ++i) t->Insert({Int(i), Text("t"), Empty()});
  ASSERT_EQ(t->Swapper()->CachedRecordsCount(), 2);
  // The name is kept before Clear, because afterwards the pager reports an empty one and the file
  // could no longer be looked up.
  const QString name = t->Swapper()->CacheFileName();
  ASSERT_TRUE(QFile::exists(name));
  // The page file holds table data, so neither the group nor other users may have read permission.
  EXPECT_EQ(QFile::permissions(name) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
  t->Records()->GetRecord(0)->GetDataI(0);  // the cached image goes with its record
  t->Records()->GetRecord(0)->Delete();
  EXPECT_EQ(t->Swapper()->CachedRecordsCount(), 1);
  t->Clear();
  EXPECT_FALSE(QFile::exists(name));
  EXPECT_TRUE(t->Swapper()->CacheFileName().isEmpty());
  EXPECT_EQ(t->Swapper()->CacheFileSize(), 0);
}

TEST(Swapper, ViewSortComparesTwoPagedOutRecordsCorrectly) {
  // A comparison holds one row's value while it reads the other's; the large
  // case is long enough for a sort on several threads, which paged-out rows
  // must not get.
  for (const int rows : {6, 17000}) {
    TablePtr t(new TVyxTable(QStringLiteral("S")));
    t->Columns()->Add(QStringLiteral("N"), dtInteger);
    t->Columns()->Add(QStringLiteral("Code"), dtAnsiString)->SetLength(8);
    t->Columns()->Add(QStringLiteral("Memo"), dtMemoString)->SetLength(8);
    t->Swapper()->SetMaxRecordsInMemory(2);
    for (int i = 0; i < rows; ++i) {
      // Codes descend as N ascends, and memo texts repeat in another order.
      const QByteArray code = QByteArray::number(100000 + rows - i);
      // The remainders run 0, 7, 1, 8, 2 and so on through 13 values, so memo texts repeat from
      // row 13 on. Only the large case has ties for N to settle.
      const QByteArray memo = QByteArray::number((i * 7) % 13);
      t->Insert({Int(i), rtl::Variant(QString::fromLatin1(code)), rtl::Variant(QString::fromLatin1(memo))});
    }
    // The order checks below prove little unless a good part of the rows is really read from the
    // file.
    ASSERT_GT(t->Swapper()->CachedRecordsCount(), rows / 2) << rows;
    for (const char* order : {"Code", "Memo,N"}) {
      ViewPtr view(t->Select(QString::fromLatin1(order), QString()));
      TVyxViewRecords* sorted = view->Records();
      ASSERT_EQ(sorted->Count(), rows) << order;
      for (int i = 1; i < rows; ++i) {
        TVyxRecord* a = sorted->GetItem(i - 1);
        TVyxRecord* b = sorted->GetItem(i);
        const int n1 = a->GetDataI(0).ToInteger(), n2 = b->GetDataI(0).ToInteger();
        if (order[0] == 'C') {
          // Codes are 100000 + rows - N, all of six digits, so text order equals number order.
          // With 6 rows, N 5 has 100001 and comes first, and each following N is one lower.
          ASSERT_EQ(n1, n2 + 1) << rows << " rows, at " << i;
        } else {
          const int m1 = a->GetDataI(2).ToString().toInt(), m2 = b->GetDataI(2).ToString().toInt();
          // Memo values are compared as text, so 10 comes before 2. Equal texts must be ordered by
          // ascending N.
          ASSERT_TRUE(QString::number(m1) < QString::number(m2) || (m1 == m2 && n1 < n2))
              << rows << " rows, at " << i << ": " << m1 << "/" << n1 << " then " << m2 << "/" << n2;
        }
      }
    }
  }
}

namespace {

// Returns -1 for a null column. The column's data is an interface pointer, copied out with memcpy
// because the raw address promises no alignment. No reference is taken, so the value is used at
// once.
int32_t CustomOf(TVyxRecord* Row, TVyxColumn* Column) {
  const void* data;
  int size;
  if (!Row->GetDataP(Column, data, size)) return -1;
  rtl::IInterface* value;
  std::memcpy(&value, data, sizeof value);
  return dynamic_cast<IntValue*>(value)->Value;
}

// The column receives the pointer itself, hence its address and a size of 8. The local reference
// ends on return, so the record has to hold its own for the value to be readable later.
void SetCustom(TVyxRecord* Row, TVyxColumn* Column, int32_t Value) {
  rtl::Ref<rtl::IInterface> value(new IntValue(Value));
  rtl::IInterface* raw = value.get();
  Row->SetDataP(Column, &raw, 8);
}

}  // namespace

TEST(Swapper, ANullCustomColumnKeepsNoValueReadBackForIt) {
  const int liveBefore = IntValue::Live;
  {
    TablePtr t(new TVyxTable(QStringLiteral("C")));
    t->Columns()->Add(QStringLiteral("N"), dtInteger);
    auto* handler = new IntHandler;
    // The handler now supplies a value even for a row that stored none. The column must still read
    // as null, and that surplus value must be released.
    handler->NoneReadsAsZero = true;
    rtl::Ref<IVyxCustomData> keep(handler);
    TVyxColumn* v = t->Columns()->Add(QStringLiteral("V"), dtCustomData);
    v->SetCustomData(keep);
    t->Swapper()->SetMaxRecordsInMemory(1);
    for (int i = 0; i < 4; ++i) {
      TVyxRecord* row = t->NewRow(false);
      row->SetDataI(0, Int(i));
      if (i == 1) SetCustom(row, v, 5);
      t->Records()->Add(row);
    }
    ASSERT_EQ(t->Swapper()->CachedRecordsCount(), 4);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(CustomOf(t->Records()->GetRecord(i), v), i == 1 ? 5 : -1) << "row " << i;
    // One read for each of the four rows, the three null ones included.
    EXPECT_EQ(handler->Reads, 4);
  }
  // Checked after the inner block, when the table and its records are gone, so a value still alive
  // here was leaked.
  EXPECT_EQ(IntValue::Live, liveBefore);
}

TEST(Swapper, CustomDataGoesOutAndComesBackThroughItsHandler) {
  TablePtr t(new TVyxTable(QStringLiteral("C")));
  t->Columns()->Add(QStringLiteral("N"), dtInteger);
  auto* handler = new IntHandler;
  rtl::Ref<IVyxCustomData> keep(handler);
  TVyxColumn* v = t->Columns()->Add(QStringLiteral("V"), dtCustomData);
  v->SetCustomData(keep);
  TVyxColumn* after = t->Columns()->Add(QStringLiteral("After"), dtMemoString);
  after->SetLength(10);
  t->Swapper()->SetMaxRecordsInMemory(1);
  for (int i = 0; i < 4; ++i) {
    TVyxRecord* row = t->NewRow(false);
    row->SetDataI(0, Int(i));
    // Row 2 keeps a null custom value, which checks that the text column after it reads back
    // correctly in both cases.
    if (i != 2) SetCustom(row, v, 100 + i);
    row->SetDataP(after, "tail", 4);
    t->Records()->Add(row);
  }
  ASSERT_EQ(t->Swapper()->CachedRecordsCount(), 4);
  for (int round = 0; round < 2; ++round) {
    for (int i = 0; i < 4; ++i) {
      TVyxRecord* row = t->Records()->GetRecord(i);
      EXPECT_EQ(CustomOf(row, v), i == 2 ? -1 : 100 + i) << "row " << i;
      EXPECT_EQ(row->GetDataI(2), Text("tail")) << "row " << i;
    }
  }
  // Once per row and round: the second read of a row comes from the cache.
  EXPECT_EQ(handler->Reads, 8);

  TVyxRecord* first = t->Records()->GetRecord(0);
  first->Edit();
  SetCustom(first, v, 7);
  first->Post();
  EXPECT_TRUE(first->RowFlags().Contains(rfSwapped));
  // Reading two other rows first pushes the edited one out of the cache, so the 7 checked below
  // has to come from the page file.
  t->Records()->GetRecord(1)->GetDataI(0);
  t->Records()->GetRecord(3)->GetDataI(0);
  EXPECT_EQ(CustomOf(first, v), 7);
  EXPECT_EQ(CustomOf(t->Records()->GetRecord(1), v), 101);
}
