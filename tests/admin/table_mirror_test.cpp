// The table mirror: which columns it takes, how it follows inserts, updates
// and deletes of its source view, the two kinds of status events, and that a
// failing calculation leaves no half-written row behind.
#include "admin/table_mirror.h"

#include <gtest/gtest.h>

#include "rtl/exceptions.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"

namespace {

using admin::TSynchroVyxTable;
using namespace table;

// A table whose mass-load status a test may begin and end.
struct LoadingTable : TVyxTable {
  using TVyxTable::TVyxTable;
  using TVyxTable::BeginStatus;
  using TVyxTable::EndStatus;
};

// POSITIONS(FIRMID, BANKACCID, PLANNED, NOTE) keyed by FIRMID and BANKACCID,
// the key given in another order than the columns.
struct MirrorSource {
  // Holds the table, while table and view below are plain pointers for the tests' use. Tests
  // declare the source before the mirror, so the mirror is destroyed first.
  VyxPtr<TVyxStore> store{new TVyxStore(QStringLiteral("MirrorTest"))};
  LoadingTable* table;
  TVyxView* view;

  explicit MirrorSource(bool Keyed = true) {
    // Add returns the base type. The cast is valid because the object just handed over is a
    // LoadingTable.
    table = static_cast<LoadingTable*>(
        store->Tables()->Add(VyxPtr<TVyxTable>(new LoadingTable(QStringLiteral("POSITIONS")))));
    table->Columns()->Add(QStringLiteral("FIRMID"), dtAnsiString)->SetLength(12);
    table->Columns()->Add(QStringLiteral("BANKACCID"), dtAnsiString)->SetLength(12);
    table->Columns()->Add(QStringLiteral("PLANNED"), dtDouble);
    table->Columns()->Add(QStringLiteral("NOTE"), dtWideString)->SetLength(20);
    // Left out for the tests that need a source whose rows cannot be identified by a key.
    if (Keyed) table->SetPrimaryKey(QStringLiteral("BANKACCID,FIRMID"));
    view = table->Select(QStringLiteral("BANKACCID"), QString());
  }
  TVyxRecord* Add(const char* Firm, const char* Acc, double Planned) {
    // Gives values for the first three columns and none for NOTE. The record returned is what
    // tests later edit, delete or look up in the mirror.
    return table->Insert({QString::fromLatin1(Firm), QString::fromLatin1(Acc), rtl::Variant(Planned)});
  }
};

QStringList ColumnNames(TVyxTable* Table) {
  QStringList names;
  for (int i = 0; i < Table->Columns()->Count(); ++i) names << Table->Columns()->GetItem(i)->Name();
  return names;
}

TEST(TableMirror, ColumnListDecidesTheColumnsAndKeysAlwaysCome) {
  struct Case {
    const char* list;
    QStringList expect;
  };
  // The order in the list has no effect: "NOTE,BANKACCID" gives FIRMID, BANKACCID, NOTE, which is
  // the source's order with the missing key column added.
  const Case cases[] = {
      {"", {"FIRMID", "BANKACCID", "PLANNED", "NOTE"}},
      {"PLANNED", {"FIRMID", "BANKACCID", "PLANNED"}},
      {"NOTE,BANKACCID", {"FIRMID", "BANKACCID", "NOTE"}},
  };
  for (const Case& c : cases) {
    // A new source for each case, so that no mirror built earlier is attached to its view.
    MirrorSource source;
    TSynchroVyxTable mirror(QStringLiteral("$M$"), source.view, QString::fromLatin1(c.list));
    EXPECT_EQ(ColumnNames(mirror.Table()), c.expect) << c.list;
    // The key in source column order.
    EXPECT_EQ(mirror.Table()->PrimaryKey(), QStringLiteral("FIRMID,BANKACCID")) << c.list;
  }
}

TEST(TableMirror, StoppedAndEmptyUntilRunThenFollowsInsertUpdateDelete) {
  MirrorSource source;
  source.Add("F1", "A1", 10);
  // The source already has a row at this point, so the empty mirror below shows that construction
  // alone copies nothing.
  TSynchroVyxTable mirror(QStringLiteral("$M$"), source.view, QStringLiteral("PLANNED"));
  EXPECT_FALSE(mirror.Running());
  EXPECT_EQ(mirror.Table()->Records()->Count(), 0);
  int changes = 0;
  // Set before Run, so that an event raised by the first fill would be counted.
  mirror.SetOnChange([&](TSynchroVyxTable*) { ++changes; });
  mirror.Run();
  ASSERT_EQ(mirror.Table()->Records()->Count(), 1);
  EXPECT_EQ(changes, 0);  // Run's own fill is no change event

  TVyxRecord* second = source.Add("F1", "A2", 20);
  EXPECT_EQ(mirror.Table()->Records()->Count(), 2);
  // Target and source rows are found from each other; the test takes one row both ways and has to
  // arrive at the same record.
  TVyxRecord* target = mirror.FindTargetRow(second);
  ASSERT_NE(target, nullptr);
  EXPECT_EQ(target->GetDataN(QStringLiteral("PLANNED")).ToDouble(), 20.0);
  EXPECT_EQ(mirror.FindSourceRow(target), second);

  second->Edit();
  second->SetDataN(QStringLiteral("PLANNED"), rtl::Variant(25.0));
  second->Post();
  // The pointer must stay the same after an update, since callers may hold on to a mirror row
  // while its source row changes.
  EXPECT_EQ(mirror.FindTargetRow(second), target);  // in place
  EXPECT_EQ(target->GetDataN(QStringLiteral("PLANNED")).ToDouble(), 25.0);

  second->Edit();
  // A null has to arrive as a null. Reading the value as a number would not be enough to tell it
  // from zero.
  second->SetNullN(QStringLiteral("PLANNED"));
  second->Post();
  EXPECT_TRUE(target->GetIsNullN(QStringLiteral("PLANNED")));

  second->Delete();
  EXPECT_EQ(mirror.Table()->Records()->Count(), 1);
  // One event for each change since Run: the insert of A2, the update to 25, the update to null
  // and the delete.
  EXPECT_EQ(changes, 4);

  mirror.Stop();
  source.Add("F2", "A3", 30);
  EXPECT_EQ(mirror.Table()->Records()->Count(), 1);  // keeps its rows, follows nothing
}

TEST(TableMirror, SourceWithoutKeyAddsARowForEveryChange) {
  MirrorSource source(false);
  TSynchroVyxTable mirror(QStringLiteral("$M$"), source.view, QString());
  // The mirror takes its key from the source, so a source without one gives a mirror without one.
  EXPECT_TRUE(mirror.Table()->PrimaryKey().isEmpty());
  mirror.Run();
  TVyxRecord* row = source.Add("F1", "A1", 1);
  // With no key there is nothing to match rows by, so the lookup gives null although the copy of
  // the row exists.
  EXPECT_EQ(mirror.FindTargetRow(row), nullptr);
  row->Edit();
  row->SetDataN(QStringLiteral("PLANNED"), rtl::Variant(2.0));
  row->Post();
  // The insert added one row. The update found no target and added a second, so the older values
  // remain in the mirror.
  EXPECT_EQ(mirror.Table()->Records()->Count(), 2);
}

TEST(TableMirror, EmptySourceAndCalculatedSourceColumn) {
  MirrorSource source;
  // Added before the mirror is built, because the mirror takes its columns from the source at
  // construction.
  TVyxColumn* twice = source.table->Columns()->Add(QStringLiteral("TWICE"), dtDouble);
  twice->SetExpression(QStringLiteral("PLANNED * 2"));
  TSynchroVyxTable mirror(QStringLiteral("$M$"), source.view, QStringLiteral("TWICE"));
  mirror.Run();
  EXPECT_EQ(mirror.Table()->Records()->Count(), 0);
  TVyxRecord* row = source.Add("F1", "A1", 4);
  TVyxColumn* copy = mirror.Table()->Columns()->GetName(QStringLiteral("TWICE"));
  // The mirror stores the result and not the formula. PLANNED is not among its listed columns, so
  // the expression could not be worked out there; for PLANNED = 4 the copied value is 8.
  EXPECT_FALSE(copy->Calculated());
  EXPECT_TRUE(copy->Expression().isEmpty());
  EXPECT_EQ(mirror.FindTargetRow(row)->GetDataC(copy).ToDouble(), 8.0);
}

TEST(TableMirror, LookupsStayLookupsWithAStoreAndArrivePlainWithout) {
  MirrorSource source;
  TVyxTable* firms = source.store->Tables()->Add(QStringLiteral("FIRMS"));
  firms->Columns()->Add(QStringLiteral("FIRMID"), dtAnsiString)->SetLength(12);
  firms->Columns()->Add(QStringLiteral("NAME"), dtWideString)->SetLength(20);
  firms->SetPrimaryKey(QStringLiteral("FIRMID"));
  firms->Insert({QStringLiteral("F1"), QStringLiteral("First firm")});
  // A lookup column: FIRMID.TEXT takes NAME from the row of FIRMS whose FIRMID equals the one in
  // this table.
  source.table->Columns()->Add(QStringLiteral("FIRMID.TEXT"), QStringLiteral("FIRMS"), QStringLiteral("FIRMID"),
                               QStringLiteral("FIRMID"), QStringLiteral("NAME"));
  TVyxRecord* row = source.Add("F1", "A1", 1);

  // Passing the store puts the mirror's table into it under the given name. There the lookup can
  // reach FIRMS, so the column stays a lookup.
  TSynchroVyxTable kept(QStringLiteral("$KEPT$"), source.view, QStringLiteral("FIRMID.TEXT"), source.store.get());
  EXPECT_EQ(source.store->Tables()->FindTable(QStringLiteral("$KEPT$")), kept.Table());
  kept.Run();
  TVyxColumn* lookup = kept.Table()->Columns()->GetName(QStringLiteral("FIRMID.TEXT"));
  EXPECT_NE(lookup->SourceField(), nullptr);
  EXPECT_EQ(kept.FindTargetRow(row)->GetDataC(lookup).ToString(), QStringLiteral("First firm"));

  // Without a store the column becomes an ordinary one that holds the text as it was when copied.
  // The value read is the same as above; SourceField tells the two kinds apart.
  TSynchroVyxTable plain(QStringLiteral("$PLAIN$"), source.view, QStringLiteral("FIRMID.TEXT"));
  plain.Run();
  TVyxColumn* copy = plain.Table()->Columns()->GetName(QStringLiteral("FIRMID.TEXT"));
  EXPECT_EQ(copy->SourceField(), nullptr);
  EXPECT_EQ(plain.FindTargetRow(row)->GetDataC(copy).ToString(), QStringLiteral("First firm"));
}

// Sends the link's events by hand, as the view would.
class EventMirror : public TSynchroVyxTable {
public:
  using TSynchroVyxTable::TSynchroVyxTable;
  // Fills in just the reason and NewRow, which is what the status test below varies, and calls the
  // handler directly without any change to the source.
  void Send(TVyxEventReason Reason, int NewRow) {
    TVyxEvent event;
    event.Reason = Reason;
    event.NewRow = NewRow;
    HandleViewEvent(View(), &event);
  }
};

TEST(TableMirror, StatusEventRefillsOnlyWithoutCountedChanges) {
  MirrorSource source;
  source.Add("F1", "A1", 1);
  EventMirror mirror(QStringLiteral("$M$"), source.view, QString());
  int changes = 0;
  mirror.SetOnChange([&](TSynchroVyxTable*) { ++changes; });
  mirror.Run();
  mirror.Table()->Clear();  // so that a refill shows

  // For a status event NewRow carries the number of changes already reported row by row. With 3 of
  // them the mirror counts as up to date, so it stays empty here and raises no event.
  mirror.Send(evStatusChange, 3);
  EXPECT_EQ(mirror.Table()->Records()->Count(), 0);
  EXPECT_EQ(changes, 0);

  // With 0 counted changes the rows were not reported one by one, so the mirror copies the source
  // again and raises a single change event.
  mirror.Send(evStatusChange, 0);
  EXPECT_EQ(mirror.Table()->Records()->Count(), 1);
  EXPECT_EQ(changes, 1);

  // These two reasons are ignored, while evFieldsChange is refused with an assertion because the
  // mirror's columns are fixed when it is built.
  mirror.Send(evSourceChange, 0);
  mirror.Send(evRecordSignal, 0);
  EXPECT_EQ(changes, 1);
  EXPECT_THROW(mirror.Send(evFieldsChange, 0), rtl::EAssertionFailed);
}

TEST(TableMirror, MassiveLoadIsFollowedRowByRowAndNotRefilled) {
  MirrorSource source;
  TSynchroVyxTable mirror(QStringLiteral("$M$"), source.view, QString());
  // Counts rows calculated. The source is empty at Run, so the count starts from 0; a refill after
  // the load would bring it to 4 instead of 2.
  int fills = 0;
  mirror.SetOnCalculate([&](TSynchroVyxTable*, TVyxRecord*, TVyxRecord*) { ++fills; });
  mirror.Run();
  source.table->BeginStatus(mtsMassive);
  source.Add("F1", "A1", 1);
  source.Add("F1", "A2", 2);
  source.table->EndStatus();
  EXPECT_EQ(mirror.Table()->Records()->Count(), 2);
  EXPECT_EQ(fills, 2);  // each row once, no refill at the end
}

TEST(TableMirror, RaisingCalculationLeavesNoHalfRow) {
  MirrorSource source;
  TVyxRecord* row = source.Add("F1", "A1", 1);
  TSynchroVyxTable mirror(QStringLiteral("$M$"), source.view, QString());
  bool fail = false;
  // Called while a mirror row is being filled, so throwing here breaks off the copy halfway.
  mirror.SetOnCalculate([&](TSynchroVyxTable*, TVyxRecord*, TVyxRecord*) {
    if (fail) throw rtl::Exception(QStringLiteral("calculation failed"));
  });
  // This first fill succeeds and leaves a complete row with PLANNED = 1, the value that must
  // survive the failed update.
  mirror.Run();
  TVyxRecord* target = mirror.FindTargetRow(row);

  fail = true;
  row->Edit();
  row->SetDataN(QStringLiteral("PLANNED"), rtl::Variant(5.0));
  // The exception goes through the view's event and out of Post, so whoever changes the source
  // sees a failure raised in the mirror.
  EXPECT_THROW(row->Post(), rtl::Exception);
  // The mirror row keeps its previous values and is usable again.
  EXPECT_EQ(target->State(), rsRegular);
  EXPECT_EQ(target->GetDataN(QStringLiteral("PLANNED")).ToDouble(), 1.0);

  EXPECT_THROW(source.Add("F2", "A2", 2), rtl::Exception);
  // The row begun for F2 is taken out again; the row for F1 remains.
  EXPECT_EQ(mirror.Table()->Records()->Count(), 1);

  fail = false;
  EXPECT_THROW(
      {
        fail = true;
        mirror.Fill();
      },
      rtl::Exception);
  fail = false;
  mirror.Fill();  // the freeze was released by the failed fill
  // Compared with the source's own count and not with a number, so the test does not depend on
  // whether the failed insert left its row in the source.
  EXPECT_EQ(mirror.Table()->Records()->Count(), source.table->Records()->Count());
}

}  // namespace
