// The record pager: when records go to the page file, reading them back (memo
// texts included), editing a paged-out record, deleting one, the settings'
// refusals, and the file's removal by Clear.
#include "table/swapper.h"

#include "table/vyx_error.h"
#include "table_fixtures.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace tabletest;

namespace {

// Makes a table that keeps up to Max records in memory, with a text column between two integers.
// The options and the limit are set while the table is still empty.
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

// With a limit of 2, the third insert goes over it and sends all three records to the file, not
// just the oldest. Counting then starts afresh, so the sixth insert moves the next three.
TEST(Swapper, ThirdInsertPagesOutTheWholeBatch) {
  TablePtr t = Paged(2);
  TVyxSwapper* s = t->Swapper();
  const int expect[] = {0, 0, 3, 3, 3, 6};
  for (int i = 0; i < 6; ++i) {
    t->Insert({Int(i), Text("m"), Empty()});
    EXPECT_EQ(s->CachedRecordsCount(), expect[i]) << "insert " << i + 1;
    // Nothing has been written while the limit holds, so the file size is still 0.
    if (i == 1) EXPECT_EQ(s->CacheFileSize(), 0);
  }
  EXPECT_GT(s->CacheFileSize(), 0);
  for (int i = 0; i < 6; ++i) {
    TVyxRecord* r = t->Records()->GetRecord(i);
    // Six inserts are two full batches of three, so the last record is paged out as well.
    EXPECT_EQ(r->RowFlags().Contains(rfSwapped), i < 6);
    EXPECT_EQ(r->GetDataI(0), Int(i));
    EXPECT_EQ(r->GetDataI(1), Text("m"));
  }
}

TEST(Swapper, TextsAndStrippedImagesReadBackAlternately) {
  TablePtr t = Paged(1, true);
  // The first record ends in a null that can be stripped, while the second has a value in its last
  // column. The two stored images therefore differ in length, and each must be read back by its
  // own size.
  t->Insert({Int(1), Text("first text"), Null()});
  t->Insert({Int(2), Null(), Int(22)});
  t->Insert({Int(3), Text("third"), Null()});
  // The second insert went over the limit of one and paged out both.
  ASSERT_EQ(t->Swapper()->CachedRecordsCount(), 2);
  // Going back and forth makes a record be read again after the other one was used, so data left
  // from the wrong record would show.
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
  // Going from 0 to 10 counts as lowering, so 0 acts as no limit here.
  EXPECT_EQ(ErrorOf([&] { t->Swapper()->SetMaxRecordsInMemory(10); }), "MaxRecordsInMemory can not be lowered");
  EXPECT_EQ(t->Swapper()->MaxRecordsInMemory(), 0);
  // The batch size is refused as well, and the getter must still give the 1024 it had.
  EXPECT_NE(ErrorOf([&] { t->Swapper()->SetCachedRecordsBatch(5); }), "no error");
  EXPECT_EQ(t->Swapper()->CachedRecordsBatch(), 1024);
}

TEST(Swapper, EditOfAPagedOutRecord) {
  TablePtr t = Paged(1);
  for (int i = 0; i < 3; ++i) t->Insert({Int(i), Text("t"), Empty()});
  TVyxRecord* r = t->Records()->GetRecord(1);
  ASSERT_TRUE(r->RowFlags().Contains(rfSwapped));
  // The place in the file shows below whether the entry was left alone or written anew.
  const int64_t offset = r->Buffer().Original.FileOffs;

  // A cancelled edit must not touch the file: the record stays paged out at the same offset and
  // reads its old value.
  r->Edit();
  r->SetDataI(0, Int(100));
  r->Cancel();
  EXPECT_TRUE(r->RowFlags().Contains(rfSwapped));
  EXPECT_EQ(r->Buffer().Original.FileOffs, offset);
  EXPECT_EQ(r->GetDataI(0), Int(1));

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
  // The neighbour still reads its own value after the rewrite.
  EXPECT_EQ(t->Records()->GetRecord(0)->GetDataI(0), Int(0));
}

TEST(Swapper, DeleteLowersTheCountAndClearRemovesTheFile) {
  TablePtr t = Paged(1);
  for (int i = 0; i < 3; ++i) t->Insert({Int(i), Text("t"), Empty()});
  // The second insert went over the limit of one and paged out two records; the third is still in
  // memory.
  ASSERT_EQ(t->Swapper()->CachedRecordsCount(), 2);
  const QString name = t->Swapper()->CacheFileName();
  ASSERT_TRUE(QFile::exists(name));
  // The file holds table data, so neither the group nor others may read it.
  EXPECT_EQ(QFile::permissions(name) & (QFile::ReadGroup | QFile::ReadOther), QFile::Permissions());
  t->Records()->GetRecord(0)->GetDataI(0);  // the cached image goes with its record
  t->Records()->GetRecord(0)->Delete();
  // Deleting a paged-out record lowers the count, while the file itself stays until Clear.
  EXPECT_EQ(t->Swapper()->CachedRecordsCount(), 1);
  t->Clear();
  EXPECT_FALSE(QFile::exists(name));
  EXPECT_TRUE(t->Swapper()->CacheFileName().isEmpty());
  EXPECT_EQ(t->Swapper()->CacheFileSize(), 0);
}
