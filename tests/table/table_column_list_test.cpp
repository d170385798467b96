/*
 * Checks how a list of columns is turned into the byte layout of a row, and how lookup columns
 * find rows of a master table. The layout part covers offsets, images, stripped nulls and the rule
 * that structure changes need a table without rows. The reference part builds a master table M and
 * a detail table D, whose key column leads to a master row and whose reference column shows a
 * field of it. The order of set-up matters: master columns and primary key come first, then the
 * lookup column, then its options, then the rows.
 */
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "table_fixtures.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace table;
using namespace tabletest;

TEST(Layout, OffsetsAreEvenAfterTheNullArea) {
  struct Case {
    const char* what;
    std::vector<TVyxDataType> types;
    std::vector<int> offsets;
    int size;
  };
  // Slots start at even offsets, but the end of the record is not rounded: two bytes lie at 2 and
  // 4 and end at 5. Fixed takes 9 bytes, so the date after it moves from 11 to 12. The text case
  // is 2 null bytes, a 2-byte prefix, 32 characters by default and an ending zero, 37 in all. An
  // unknown type takes no room, so the next column shares its offset.
  const Case cases[] = {
      {"three integers", {dtInteger, dtInteger, dtInteger}, {2, 6, 10}, 14},
      {"two bytes", {dtByte, dtByte}, {2, 4}, 5},
      {"double after boolean", {dtBoolean, dtDouble}, {2, 4}, 12},
      {"fixed and date", {dtFixed, dtDate}, {2, 12}, 16},
      {"nine booleans: two null bytes", std::vector<TVyxDataType>(9, dtBoolean), {2, 4, 6, 8, 10, 12, 14, 16, 18}, 19},
      {"text", {dtAnsiString}, {2}, 37},
      {"no value types", {dtUnknown, dtInteger}, {2, 2}, 6},
  };
  for (const Case& c : cases) {
    TablePtr table(new TVyxTable(QStringLiteral("T")));
    for (size_t i = 0; i < c.types.size(); ++i) table->Columns()->Add(QStringLiteral("C%1").arg(i), c.types[i]);
    std::vector<int> offsets;
    for (int i = 0; i < table->Columns()->Count(); ++i) offsets.push_back(table->Columns()->GetItem(i)->DataOffset());
    EXPECT_EQ(offsets, c.offsets) << c.what;
    EXPECT_EQ(table->Columns()->RecordSize(), c.size) << c.what;
  }
}

TEST(Layout, ImageBytesOfValuesAndNulls) {
  TablePtr table = MakeTable(QStringLiteral("T"), {{"A", dtInteger}, {"B", dtInteger}, {"C", dtInteger}});
  VyxPtr<TVyxRecord> row(table->NewRow(false));
  EXPECT_EQ(ImageHex(row.get()), "00 00 00 00 00 00 00 00 00 00 00 00 00 00");
  row->SetValues({Int(1), Empty(), Int(0x01020304)});
  // A and C hold values, so bits 0 and 2 give 05, and the second byte is padding. Numbers are
  // stored low byte first. B was given Empty, so it stays null and its slot stays zero.
  EXPECT_EQ(ImageHex(row.get()), "05 00 01 00 00 00 00 00 00 00 04 03 02 01");

  TablePtr text = MakeTable(QStringLiteral("S"), {{"S", dtAnsiString}});
  text->Columns()->GetItem(0)->SetLength(5);
  VyxPtr<TVyxRecord> s(text->NewRow(false));
  s->SetDataI(0, Text("ab"));
  // The slot has its full size whatever the text: 2 null bytes, the prefix, 5 characters and an
  // ending zero make 10 bytes.
  EXPECT_EQ(ImageHex(s.get()), "01 00 02 00 61 62 00 00 00 00");
}

TEST(Layout, DelayedColumnIsFollowedByItsStamp) {
  TablePtr table = MakeTable(QStringLiteral("T"), {{"D", dtDouble}, {"I", dtInteger}});
  table->Columns()->GetItem(0)->SetExpression(QStringLiteral("1"));
  table->Columns()->GetItem(0)->SetDelayedCalc(true);
  // The null area takes 2 bytes, the double 8 and its stamp 4, which puts the integer at 14 and
  // the end at 18.
  EXPECT_EQ(table->Columns()->GetItem(1)->DataOffset(), 14);
  EXPECT_EQ(table->Columns()->RecordSize(), 18);
  EXPECT_TRUE(table->Columns()->Occurences().Contains(coDelayedCalc));
  // A delayed column is reported as delayed and not as calculated, although it has an expression.
  EXPECT_FALSE(table->Columns()->Occurences().Contains(coCalculated));
}

TEST(Layout, OccurrencesOfTheListSummariseItsColumns) {
  TablePtr table = MakeTable(QStringLiteral("T"), {{"I", dtInteger}, {"S", dtAnsiString}, {"M", dtMemoString}});
  TVyxTableColumnList* columns = table->Columns();
  // Case means nothing for an integer, so it counts as caseless from the start, while a text does
  // so after SetCaseSensitive(false).
  EXPECT_TRUE(columns->GetItem(0)->Occurences().Contains(coCaseless));
  EXPECT_FALSE(columns->GetItem(1)->Occurences().Contains(coCaseless));
  EXPECT_TRUE(columns->Occurences().Contains(coMemoString));
  // The list does not simply merge the flags of its columns: the integer column has this one and
  // the list does not.
  EXPECT_FALSE(columns->Occurences().Contains(coCaseless));
  columns->GetItem(1)->SetCaseSensitive(false);
  EXPECT_TRUE(columns->GetItem(1)->Occurences().Contains(coCaseless));
  columns->GetItem(0)->SetExpression(QStringLiteral("2"));
  EXPECT_TRUE(columns->Occurences().Contains(coCalculated));
  EXPECT_TRUE(columns->Occurences().Contains(coExpression));
  EXPECT_TRUE(columns->Provider());
}

TEST(Layout, StrippedNullsShortenTheStoredImage) {
  TablePtr table = MakeTable(QStringLiteral("T"),
                             {{"A", dtInteger}, {"B", dtAnsiString}, {"C", dtInteger}, {"D", dtMemoString}});
  table->SetOptions(TVyxTableOptions{mtoStripNulls});
  TVyxRecord* row = table->Insert({Int(1), Text("x"), Null(), Null()});
  TVyxTableColumnList* columns = table->Columns();
  // C and D are null at the end of the row, so the stored image stops where C would begin.
  EXPECT_EQ(columns->StoredSize(row->CurrentImage()), columns->GetItem(2)->DataOffset());
  // These columns lie past the end of the stored image, and reading them must give null without
  // touching bytes beyond it.
  EXPECT_TRUE(row->GetIsNullI(2));
  EXPECT_TRUE(row->GetDataI(3).IsNull());
  EXPECT_EQ(row->GetDataI(1).ToString(), "x");

  // An edit brings every slot back, and the post shrinks the image again.
  row->Edit();
  // D is the last column, so a value in it keeps the image at full size even though C before it is
  // still null.
  row->SetDataI(3, Text("memo"));
  row->Post();
  EXPECT_EQ(columns->StoredSize(row->CurrentImage()), columns->RecordSize());
  row->Edit();
  row->SetNullI(3);
  row->SetNullI(1);
  row->Post();
  // With B, C and D null, just the null area and A are left.
  EXPECT_EQ(columns->StoredSize(row->CurrentImage()), columns->GetItem(1)->DataOffset());
  EXPECT_EQ(row->GetDataI(0).ToInteger(), 1);
  EXPECT_TRUE(row->GetDataI(1).IsNull());

  // A column that may not hold null ends the stripping.
  table->SetOptions({});
  TablePtr strict = MakeTable(QStringLiteral("S"), {{"A", dtInteger}, {"B", dtInteger}});
  strict->SetOptions(TVyxTableOptions{mtoStripNulls});
  strict->Columns()->GetItem(1)->SetAllowNull(false);
  TVyxRecord* kept = strict->Insert({Null(), Int(2)});
  EXPECT_EQ(strict->Columns()->StoredSize(kept->CurrentImage()), strict->Columns()->RecordSize());
}

TEST(Layout, DirectWritesDuringABracketReachShrunkImagesSafely) {
  // The using lines make the status calls of the base class public, so that the test can open and
  // close a bracket itself.
  struct Loading : TVyxTable {
    using TVyxTable::TVyxTable;
    using TVyxTable::BeginStatus;
    using TVyxTable::EndStatus;
  };
  VyxPtr<Loading> table(new Loading(QStringLiteral("T")));
  table->Columns()->Add(QStringLiteral("A"), dtInteger);
  table->Columns()->Add(QStringLiteral("B"), dtFixed);
  table->SetOptions(TVyxTableOptions{mtoStripNulls});
  TVyxRecord* row = table->Insert({Int(1), Null()});
  // The test needs an image that ends before B's slot; without that, the write below would prove
  // nothing.
  ASSERT_LT(table->Columns()->StoredSize(row->CurrentImage()), table->Columns()->RecordSize());
  // Outside the regular statuses nothing is checked and the write goes into
  // the row's own image, which was shrunk.
  table->BeginStatus(mtsMassive);
  // B's slot is not part of the shrunk image, so the image has to grow before the value can go in.
  row->SetDataI(1, rtl::Variant(2.5));
  table->EndStatus();
  EXPECT_EQ(row->GetDataI(1).ToDouble(), 2.5);
}

TEST(Layout, StructureChangesOnlyWhileTheTableIsEmpty) {
  TablePtr table = MakeTable(QStringLiteral("T"), {{"A", dtInteger}});
  table->Locator();  // the table's own scratch row does not count
  // This row was not inserted, yet it has an image laid out for the present columns, so it blocks
  // a change until it is freed.
  TVyxRecord* detached = table->NewRow(false);
  EXPECT_EQ(ErrorOf([&] { table->Columns()->Add(QStringLiteral("B"), dtInteger); }),
            "Cannot change structure for non-empty table \"T\"");
  EXPECT_EQ(table->Columns()->Count(), 1);
  TVyxItem::Free(detached);
  table->Columns()->Add(QStringLiteral("B"), dtInteger);

  table->Insert({Int(1), Int(2)});
  const QString refused = QStringLiteral("Cannot change structure for non-empty table \"T\"");
  EXPECT_EQ(ErrorOf([&] { table->Columns()->Add(QStringLiteral("C"), dtInteger); }), refused);
  EXPECT_EQ(ErrorOf([&] { table->Columns()->GetItem(0)->SetName(QStringLiteral("Z")); }), refused);
  EXPECT_EQ(table->Columns()->GetItem(0)->Name(), "A");
  // Case sensitivity counts as structure, unlike the display label below.
  EXPECT_EQ(ErrorOf([&] { table->Columns()->GetItem(0)->SetCaseSensitive(false); }), refused);
  // A change of presentation is allowed.
  EXPECT_EQ(ErrorOf([&] { table->Columns()->GetItem(0)->SetDisplayLabel(QStringLiteral("Alpha")); }), "no error");
  // Clear removes the rows and keeps the columns, after which the structure may change again.
  table->Clear();
  EXPECT_EQ(ErrorOf([&] { table->Columns()->Add(QStringLiteral("C"), dtInteger); }), "no error");
}

TEST(Layout, RenameAndReorderRebuildTheNameIndex) {
  TablePtr table = MakeTable(QStringLiteral("T"), {{"A", dtInteger}, {"B", dtDouble}});
  TVyxTableColumnList* columns = table->Columns();
  columns->GetItem(0)->SetName(QStringLiteral("Alpha"));
  // Names are found without regard to case, and the index must have dropped the old name, or a
  // renamed column could be reached by both.
  EXPECT_EQ(columns->Find(QStringLiteral("ALPHA")), columns->GetItem(0));
  EXPECT_EQ(columns->Find(QStringLiteral("A")), nullptr);
  EXPECT_EQ(ErrorOf([&] { columns->GetName(QStringLiteral("A")); }), "Item named \"T.A\" not found");
  // Index -1 moves the column to the front. The offsets are worked out again for the new order, so
  // B now starts at 2, where A was.
  columns->GetName(QStringLiteral("B"))->SetIndex(-1);
  EXPECT_EQ(columns->GetItem(0)->Name(), "B");
  EXPECT_EQ(columns->GetItem(0)->DataOffset(), 2);
  EXPECT_EQ(columns->GetItem(1)->Index(), 1);
  // A now has index 1, while IndexOrig still gives the place 0 at which it was added.
  EXPECT_EQ(columns->GetItem(1)->IndexOrig(), 0);
}

TEST(Layout, RefusedColumnsLeaveTheListAsItWas) {
  TablePtr table = MakeTable(QStringLiteral("T"), {{"A", dtInteger}});
  EXPECT_EQ(ErrorOf([&] { table->Columns()->Add(QString::fromUtf8("Цена"), dtInteger); }),
            QString::fromUtf8("Object name cannot contain 'Ц' character"));
  // The duplicate check ignores case, so "a" collides with "A".
  EXPECT_EQ(ErrorOf([&] { table->Columns()->Add(QStringLiteral("a"), dtInteger); }), "Duplicate item name \"a\"");

  auto* big = new TVyxColumn(QStringLiteral("Big"), dtAnsiString);
  big->SetLength(1100);
  big->SetExpression(QStringLiteral("'x'"));
  // The set is a local copy, so the change takes effect when it is written back.
  TVyxAttributes set = big->Attributes();
  set.Include(caDontStore);
  big->SetAttributes(set);
  EXPECT_EQ(ErrorOf([&] { table->Columns()->Add(big); }), "Column Big size exceeds limit");
  // A refused Add does not take ownership: the column has no owner, so the caller must still free
  // it.
  EXPECT_EQ(big->Owner(), nullptr);
  TVyxItem::Free(big);
  EXPECT_EQ(table->Columns()->Count(), 1);
  // The null area and A make 2 + 4 = 6 bytes, so nothing of the big column went into the layout.
  EXPECT_EQ(table->Columns()->RecordSize(), 6);
  EXPECT_EQ(table->Columns()->Find(QStringLiteral("Big")), nullptr);
}

TEST(Layout, SingleColumnDeletionIsRefusedAndTheIndexStaysSound) {
  TablePtr table = MakeTable(QStringLiteral("T"), {{"A", dtInteger}, {"B", dtInteger}});
  const QString message = ErrorOf([&] { table->Columns()->Delete(1); });
  EXPECT_TRUE(message.startsWith(
      "At the moment we do not handle single column deletion, all columns should be removed all together"))
      << message.toStdString();
  // After the error, the index has no entry for B that could lead to a dead column, and the record
  // is down to the 2 + 4 bytes of A.
  EXPECT_EQ(table->Columns()->Find(QStringLiteral("B")), nullptr);
  EXPECT_EQ(table->Columns()->RecordSize(), 6);
  // Reset takes out the columns together, which is the permitted way.
  table->Reset();
  EXPECT_EQ(table->Columns()->Count(), 0);
}

// ---- references -------------------------------------------------------------------------

namespace {

// The ways a key column can work. An eager key looks for its master row when it is written, and a
// lazy one when the reference is first read. A virtual key stores no value of its own and takes it
// from the master row that the reference points to.
enum class Key { Eager, Lazy, Virtual };

const char* KeyName(Key k) { return k == Key::Eager ? "eager" : k == Key::Lazy ? "lazy" : "virtual"; }

// M (ID Integer key, Name AnsiString(10)) and D (ID, MID Integer) with the
// lookup MName: MID -> M.ID, showing M.Name.
struct Lookup {
  // The tables and columns below are made through this store, so the struct keeps plain pointers
  // to them and must not free them.
  StorePtr store;
  TVyxTable* master;
  TVyxTable* detail;
  TVyxColumn* key;
  TVyxColumn* ref;

  // The master gets its primary key before the lookup column is added, because Add refuses a
  // target that is not the key. The kind is set last, on the finished reference, and while the
  // detail table has no rows, since it changes the layout.
  Lookup(const char* storeName, Key kind, bool staticMaster = false) : store(MakeStore(storeName)) {
    master = store->Tables()->Add(QStringLiteral("M"));
    master->Columns()->Add(QStringLiteral("ID"), dtInteger);
    master->Columns()->Add(QStringLiteral("Name"), dtAnsiString)->SetLength(10);
    master->SetPrimaryKey(QStringLiteral("ID"));
    if (staticMaster) master->SetOptions(TVyxTableOptions{mtoStaticData});
    detail = store->Tables()->Add(QStringLiteral("D"));
    detail->Columns()->Add(QStringLiteral("ID"), dtInteger);
    key = detail->Columns()->Add(QStringLiteral("MID"), dtInteger);
    ref = detail->Columns()->Add(QStringLiteral("MName"), QStringLiteral("M"), QStringLiteral("MID"),
                                 QStringLiteral("ID"), QStringLiteral("Name"));
    if (kind == Key::Lazy) ref->SetLazyLookup(true);
    if (kind == Key::Virtual) ref->SetVirtualKey(true);
  }
  TVyxRecord* Master(int id, const char* name) { return master->Insert({Int(id), Text(name)}); }
  // No value is given for MName, because the reference follows from the key.
  TVyxRecord* Detail(int id, int mid) { return detail->Insert({Int(id), Int(mid)}); }
};

}  // namespace

TEST(Reference, ShortAndNormalSlotsAndTheVirtualKeyInPlaceOfTheValue) {
  struct Case {
    Key kind;
    bool isStatic;
    int refOffset, size;
  };
  // ID lies at 2 and MID at 6, so the reference starts at 10 and ends at 18, or at 12 with the
  // short slot of a static master. A virtual key has no slot, so the reference moves up to 6 and
  // the record ends at 14 or 8.
  const Case cases[] = {
      {Key::Eager, false, 10, 18},  {Key::Eager, true, 10, 12}, {Key::Lazy, false, 10, 18},
      {Key::Virtual, false, 6, 14}, {Key::Virtual, true, 6, 8},
  };
  for (const Case& c : cases) {
    Lookup l("RefSlots", c.kind, c.isStatic);
    const std::string what = std::string(KeyName(c.kind)) + (c.isStatic ? " static" : "");
    EXPECT_EQ(l.ref->DataOffset(), c.refOffset) << what;
    EXPECT_EQ(l.detail->Columns()->RecordSize(), c.size) << what;
    EXPECT_TRUE(l.key->IsLookupKey()) << what;
    EXPECT_TRUE(l.ref->IsReference()) << what;
    // The virtual and lazy flags are looked up on the key column, the short flag on the reference.
    EXPECT_EQ(l.key->Occurences().Contains(coVirtualKey), c.kind == Key::Virtual) << what;
    EXPECT_EQ(l.ref->Occurences().Contains(coShortLookup), c.isStatic) << what;
    EXPECT_EQ(l.key->Occurences().Contains(coLazyLookup), c.kind == Key::Lazy) << what;
  }
}

TEST(Reference, EveryKindOfKeyReadsTheMasterRowAndFollowsItsWrites) {
  for (Key kind : {Key::Eager, Key::Lazy, Key::Virtual}) {
    for (int masters : {3, 12}) {  // scanned and searched
      Lookup l("RefRead", kind);
      // The IDs are 10, 20, 30 and so on, so ID 20 is record 1, and 25 falls between two rows. The
      // temporary byte array lives until the call ends, which keeps the pointer good for the
      // insert.
      for (int i = 1; i <= masters; ++i) l.Master(i * 10, QStringLiteral("m%1").arg(i * 10).toLatin1().constData());
      TVyxRecord* row = l.Detail(1, 20);
      const std::string what = std::string(KeyName(kind)) + " " + std::to_string(masters);
      EXPECT_EQ(row->GetDataN(QStringLiteral("MName")).ToString(), "m20") << what;
      EXPECT_EQ(row->GetDataN(QStringLiteral("MID")).ToInteger(), 20) << what;
      // The reference and its key lead to the same master row, whichever of the two is asked.
      EXPECT_EQ(row->GetAsRowN(QStringLiteral("MName")), l.master->Records()->GetRecord(1)) << what;
      EXPECT_EQ(row->GetAsRowN(QStringLiteral("MID")), l.master->Records()->GetRecord(1)) << what;
      EXPECT_EQ(row->Format(QStringLiteral("MName")), "m20") << what;

      row->Edit();
      // Writing the key is enough: the reference must drop its old row and find the new one.
      row->SetDataN(QStringLiteral("MID"), Int(30));
      row->Post();
      EXPECT_EQ(row->GetDataN(QStringLiteral("MName")).ToString(), "m30") << what;

      row->Edit();
      row->SetDataN(QStringLiteral("MID"), Int(25));  // no such master row
      row->Post();
      EXPECT_TRUE(row->GetDataN(QStringLiteral("MName")).IsNull()) << what;
      EXPECT_EQ(row->GetAsRowN(QStringLiteral("MName")), nullptr) << what;
      // A virtual key has no value of its own: without a master row it is null.
      EXPECT_EQ(row->GetDataN(QStringLiteral("MID")).IsNull(), kind == Key::Virtual) << what;

      row->Edit();
      row->SetNullN(QStringLiteral("MID"));
      row->Post();
      EXPECT_TRUE(row->GetDataN(QStringLiteral("MName")).IsNull()) << what;
      // A null key formats as an empty text, not as a failed lookup.
      EXPECT_EQ(row->Format(QStringLiteral("MName")), "") << what;
    }
  }
}

TEST(Reference, LazyKeyResolvesAtTheFirstReadEagerKeyAtTheWrite) {
  for (Key kind : {Key::Eager, Key::Lazy}) {
    Lookup l("RefLazy", kind);
    // The detail row is written before its master row exists. The eager key finds nothing then and
    // stays unresolved, while the lazy key searches at the read below and finds the row.
    TVyxRecord* row = l.Detail(1, 7);
    l.Master(7, "seven");
    const bool found = !row->GetDataN(QStringLiteral("MName")).IsNull();
    EXPECT_EQ(found, kind == Key::Lazy) << KeyName(kind);
  }
}

TEST(Reference, DeletedMasterRowLeavesLaterReferencesUnresolved) {
  Lookup l("RefWrong", Key::Eager);
  for (int i = 1; i <= 4; ++i) l.Master(i, QStringLiteral("m%1").arg(i).toLatin1().constData());
  // This reference points at position 0, the next one at position 3.
  TVyxRecord* before = l.Detail(1, 1);
  TVyxRecord* after = l.Detail(2, 4);
  // Deleting position 1 moves the later rows down, so ID 4 is now at position 2 and the stored
  // position 3 no longer fits. The reference to position 0 lies before the gap and still works.
  l.master->Delete({Int(2)});
  EXPECT_EQ(before->Format(QStringLiteral("MName")), "m1");
  EXPECT_EQ(after->Format(QStringLiteral("MName")), "#wrong lookup");
  // The formatted text reports the broken reference, while the value reads as null and the row as
  // a null pointer.
  EXPECT_TRUE(after->GetDataN(QStringLiteral("MName")).IsNull());
  EXPECT_EQ(after->GetAsRowN(QStringLiteral("MName")), nullptr);
  const void* data;
  int size = 0;
  EXPECT_FALSE(after->GetDataP(l.ref, data, size));
  // Size -1 tells the caller that there is no value, which differs from a value of length 0.
  EXPECT_EQ(size, -1);
  // Writing the key again finds the row where it is now.
  after->Edit();
  // The key value is the same as before, but writing it starts a new search.
  after->SetDataN(QStringLiteral("MID"), Int(4));
  after->Post();
  EXPECT_EQ(after->Format(QStringLiteral("MName")), "m4");
}

TEST(Reference, LookupValueAndPlainForeignKeys) {
  Lookup l("RefValue", Key::Eager);
  l.Master(5, "five");
  EXPECT_EQ(l.key->LookupValue(Int(5)).ToString(), "five");
  // When no master row matches, the key value itself comes back instead of null.
  EXPECT_EQ(l.key->LookupValue(Int(6)).ToInteger(), 6);
  TVyxColumn* plain = l.detail->Columns()->GetItem(0);
  // A plain foreign key names a master table but no column to show, so LookupValue returns the key
  // even for a row that exists.
  plain->ForeignKey(QStringLiteral("M"), QStringLiteral("ID"));
  EXPECT_TRUE(plain->IsForeignKey());
  EXPECT_EQ(plain->LookupValue(Int(5)).ToInteger(), 5);
}

TEST(Reference, LookupColumnsAreCheckedBeforeTheyAreMade) {
  Lookup l("RefChecks", Key::Eager);
  TVyxTableColumnList* columns = l.detail->Columns();
  struct Case {
    const char* what;
    std::function<void()> add;
    const char* message;
  };
  // The lambdas capture by reference and run within this test, while the tables are alive. Each
  // case breaks one rule and expects the message for that rule.
  const Case cases[] = {
      {"second reference of one key",
       [&] { columns->Add(QStringLiteral("X"), QStringLiteral("M"), QStringLiteral("MID"), QStringLiteral("ID"), QStringLiteral("Name")); },
       "Column MID already defined as foreign key to M"},
      {"not the master's key",
       [&] { columns->Add(QStringLiteral("X"), QStringLiteral("M"), QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("Name")); },
       "\"Name\" should be unique (primary key) of table \"M\""},
      {"missing source",
       [&] { columns->Add(QStringLiteral("X"), QStringLiteral("M"), QStringLiteral("Nope"), QStringLiteral("ID"), QStringLiteral("Name")); },
       "Item named \"D.Nope\" not found"},
      {"missing result",
       [&] { columns->Add(QStringLiteral("X"), QStringLiteral("M"), QStringLiteral("ID"), QStringLiteral("ID"), QStringLiteral("Nope")); },
       "Item named \"M.Nope\" not found"},
      {"missing master", [&] { columns->Add(QStringLiteral("X"), QStringLiteral("Q"), QStringLiteral("ID")); },
       "Item named \"Q\" not found"},
      {"foreign key to no key", [&] { columns->Add(QStringLiteral("X"), QStringLiteral("M"), QStringLiteral("Name")); },
       "\"Name\" should be unique (primary key) of table \"M\""},
  };
  const int count = columns->Count();
  for (const Case& c : cases) {
    EXPECT_EQ(ErrorOf(c.add), QString::fromUtf8(c.message)) << c.what;
    // The checks must come before the column joins the list, or a refused call would leave it
    // behind and upset the cases after it.
    EXPECT_EQ(columns->Count(), count) << c.what;
  }
  // This table was made without a store, so there is no place in which the master could be found
  // by its name.
  TablePtr loose = MakeTable(QStringLiteral("Loose"), {{"A", dtInteger}});
  EXPECT_EQ(ErrorOf([&] { loose->Columns()->Add(QStringLiteral("X"), QStringLiteral("M"), QStringLiteral("ID")); }),
            "Table Loose should be a part of a Store");
}

TEST(Reference, KeyOfAnotherTypeThanTheMasterFieldIsRefused) {
  Lookup l("RefTypes", Key::Eager);
  // Code is a double and M.ID an integer. Adding the column by itself is allowed; the types are
  // compared when a lookup is built on it.
  l.detail->Columns()->Add(QStringLiteral("Code"), dtDouble);
  EXPECT_EQ(ErrorOf([&] {
              l.detail->Columns()->Add(QStringLiteral("X"), QStringLiteral("M"), QStringLiteral("Code"),
                                       QStringLiteral("ID"), QStringLiteral("Name"));
            }),
            "D.Code datatype doesn`t match M.ID");
  // The key column must not be marked as a foreign key by the failed call.
  EXPECT_EQ(l.detail->Columns()->GetName(QStringLiteral("Code"))->MasterTable(), nullptr);
}

TEST(Reference, ReferenceTakesTheResultColumnsShape) {
  StorePtr store = MakeStore("RefShape");
  TVyxTable* master = store->Tables()->Add(QStringLiteral("M"));
  master->Columns()->Add(QStringLiteral("ID"), dtInteger);
  TVyxColumn* wide = master->Columns()->Add(QStringLiteral("W"), dtWideString);
  // Length, visibility and case sensitivity are set before the reference is made, so they can be
  // taken over from this column.
  wide->SetLength(20);
  wide->SetVisibility(viSpecial);
  wide->SetCaseSensitive(false);
  master->SetPrimaryKey(QStringLiteral("ID"));
  TVyxTable* detail = store->Tables()->Add(QStringLiteral("D"));
  detail->Columns()->Add(QStringLiteral("MID"), dtInteger);
  TVyxColumn* ref = detail->Columns()->Add(QStringLiteral("R"), QStringLiteral("M"), QStringLiteral("MID"),
                                           QStringLiteral("ID"), QStringLiteral("W"));
  // Add was given no type for the reference; it comes from the result column W.
  EXPECT_EQ(ref->DataType(), dtWideString);
  EXPECT_EQ(ref->Length(), 20);
  EXPECT_EQ(ref->Visibility(), viSpecial);
  EXPECT_FALSE(ref->CaseSensitive());
  // SourceField is the key in the detail table, TargetField the column shown from the master.
  EXPECT_EQ(ref->SourceField(), detail->Columns()->GetItem(0));
  EXPECT_EQ(ref->TargetField(), wide);
}

TEST(Reference, SelfReferenceAndKeyMembersAreNeverVirtual) {
  StorePtr store = MakeStore("RefSelf");
  TVyxTable* tree = store->Tables()->Add(QStringLiteral("Tree"));
  tree->Columns()->Add(QStringLiteral("ID"), dtInteger);
  tree->Columns()->Add(QStringLiteral("Parent"), dtInteger);
  tree->SetPrimaryKey(QStringLiteral("ID"));
  TVyxColumn* up = tree->Columns()->Add(QStringLiteral("Up"), QStringLiteral("Tree"), QStringLiteral("Parent"),
                                        QStringLiteral("ID"), QStringLiteral("ID"));
  // The reference keeps the setting, but its key does not become virtual, so Parent goes on
  // storing its own value.
  up->SetVirtualKey(true);
  EXPECT_TRUE(up->VirtualKey());
  EXPECT_FALSE(tree->Columns()->GetName(QStringLiteral("Parent"))->Occurences().Contains(coVirtualKey));
  // The root has no parent, so its key is null, and it must exist before the child that refers to
  // it.
  tree->Insert({Int(1), Null()});
  TVyxRecord* child = tree->Insert({Int(2), Int(1)});
  EXPECT_EQ(child->GetDataN(QStringLiteral("Up")).ToInteger(), 1);

  // A reference whose key is a non-null member of its table's primary key stays stored.
  Lookup l("RefKeyMember", Key::Eager);
  // This makes the key column part of the detail table's own primary key.
  l.detail->SetPrimaryKey(QStringLiteral("MID"));
  l.ref->SetVirtualKey(true);
  // Unlike the self reference above, here the setting itself is not kept, and the key is not
  // marked either.
  EXPECT_FALSE(l.ref->VirtualKey());
  EXPECT_FALSE(l.key->Occurences().Contains(coVirtualKey));
}
