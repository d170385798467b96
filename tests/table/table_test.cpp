/*
 * Exercises a table and the store around it through their public calls, checking the rows and
 * views left behind as well as the notifications sent on the way. Observers, links and listeners
 * on destruction write lines into one log per test, and taking the lines empties it, so each check
 * sees only what happened since the one before. The log is declared ahead of the tables and spies
 * that write to it, because they hold a plain pointer and must be gone first. Stores are found by
 * name in one global list that refuses duplicates, so the tests give each store a name of its own.
 */
#include "rtl/streams.h"
#include "table/column.h"
#include "table/error.h"
#include "table/record.h"
#include "table/string_dictionary.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_link.h"
#include "table/view_storage.h"
#include "table_fixtures.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace table;
using namespace tabletest;

namespace {

using Lines = std::vector<std::string>;

// A table that writes its own status announcements into a log.
struct SpiedTable : TVyxTable {
  // Null until a test sets it, so announcements made while the table is being set up are not
  // logged.
  Log* log = nullptr;
  using TVyxTable::TVyxTable;
  // Writes its line before passing the notification on, so "table status" stands ahead of what the
  // links hear from the same announcement. The sender is compared because only the table's own
  // status counts here.
  void Broadcast(TNotification& N) override {
    if (log && N.Action == acStatusChanged && N.Sender == this) log->Add("table status");
    TVyxTable::Broadcast(N);
  }
};

// T: ID Integer (key), Price Integer.
TablePtr PricedTable() {
  TablePtr table = MakeTable(QStringLiteral("T"), {{"ID", dtInteger}, {"Price", dtInteger}});
  table->SetPrimaryKey(QStringLiteral("ID"));
  return table;
}

// Accepts the rows whose second column is at least below. With 25, the prices 10 and 20 are left
// out and 30 and 40 stay.
struct Refuse final : IVyxAccept, rtl::RefCounted {
  int below;
  explicit Refuse(int b) : below(b) {}
  bool Accept(TVyxView*, TVyxRecord* Row) override { return Row->GetDataI(1).ToInteger() >= below; }
};

}  // namespace

// Each change is told twice to the observers, before it happens and after, and once to the links
// of the view, after all observers have confirmed it.
TEST(Table, ObserversHearEachChangeLastRegisteredFirstThenTheViews) {
  Log log;
  TablePtr table = PricedTable();
  table->AppendObserver(rtl::Ref<IVyxObserver>(new ObserverSpy(&log, "first")));
  table->AppendObserver(rtl::Ref<IVyxObserver>(new ObserverSpy(&log, "second")));
  ViewPtr view(table->Select(QStringLiteral("Price"), QString()));
  // For a row change the two numbers are its old and new position in the view, with -1 for none:
  // an insert goes from -1 to 0, a delete from 0 to -1.
  LinkSpy link(&log, "link", view.get());

  TVyxRecord* row = table->Insert({Int(1), Int(10)});
  EXPECT_EQ(log.Take(), (Lines{"second prepare-insert", "first prepare-insert", "second confirm-insert",
                               "first confirm-insert", "link insert -1 0"}));
  row->Edit();
  row->SetDataI(1, Int(20));
  row->Post();
  EXPECT_EQ(log.Take(), (Lines{"second prepare-update", "first prepare-update", "second confirm-update",
                               "first confirm-update", "link update 0 0"}));
  // Flags are changed without Edit and Post, and the observers get a single status line instead of
  // a prepare and confirm pair.
  row->SetRowFlags(TVyxRecordFlags{rfHighlight});
  EXPECT_EQ(log.Take(), (Lines{"second status", "first status", "link signal 0 0"}));
  table->Delete({Int(1)});
  EXPECT_EQ(log.Take(), (Lines{"second prepare-delete", "first prepare-delete", "second confirm-delete",
                               "first confirm-delete", "link delete 0 -1"}));
  // Deleting a key that is not there returns false and tells nobody.
  EXPECT_FALSE(table->Delete({Int(1)}));
  EXPECT_TRUE(log.Take().empty());
}

TEST(Table, ObserverThatRaisesAtAConfirmationLeavesTheViewsExact) {
  Log log;
  // The observer's callback reads refuse and armed by reference, so assigning another action aims
  // the same observer at the next step.
  TVyxAction refuse = acConfirmUpdate;
  bool armed = true;
  TablePtr table = PricedTable();
  ViewPtr byPrice(table->Select(QStringLiteral("Price"), QString()));
  // Inserted before the observer is registered, so these rows leave no lines and cannot be
  // refused.
  for (int i = 1; i <= 3; ++i) table->Insert({Int(i), Int(i * 10)});
  rtl::Ref<ObserverSpy> raising(new ObserverSpy(&log, "raising"));
  raising->Also = [&](TNotification& N) {
    if (armed && N.Action == refuse) throw EVyxError(QStringLiteral("listener failed"));
  };
  table->AppendObserver(raising);

  // The post stands and every view follows it; the caller gets the error.
  TVyxRecord* first = table->Records()->GetRecord(0);
  first->Edit();
  first->SetDataI(1, Int(99));
  // An error at the confirmation comes too late to stop the post: the row is regular again and
  // keeps its new value.
  EXPECT_EQ(ErrorOf([&] { first->Post(); }), "listener failed");
  EXPECT_EQ(first->State(), rsRegular);
  // The prices are now 99, 20 and 30, so row 1 has moved from the front to the end.
  EXPECT_EQ(Column(byPrice.get(), "ID"), (std::vector<int>{2, 3, 1}));
  EXPECT_EQ(Column(table->PrimaryView(), "Price"), (std::vector<int>{99, 20, 30}));

  // A refused insertion leaves again: the views do not keep the row.
  refuse = acConfirmInsert;
  // A price of 5 would put the new row first in byPrice, so a row left behind could not be missed.
  EXPECT_EQ(ErrorOf([&] { table->Insert({Int(4), Int(5)}); }), "listener failed");
  EXPECT_EQ(table->Records()->Count(), 3);
  EXPECT_EQ(Column(byPrice.get(), "ID"), (std::vector<int>{2, 3, 1}));
  // The refused row must not stay behind as one the table still counts but no list holds.
  EXPECT_EQ(table->OrphanRows(), 0);

  // A deletion stands.
  refuse = acConfirmDelete;
  EXPECT_EQ(ErrorOf([&] { table->Delete({Int(2)}); }), "listener failed");
  EXPECT_EQ(Column(byPrice.get(), "ID"), (std::vector<int>{3, 1}));
  EXPECT_EQ(table->Records()->Count(), 2);

  // A prepare that raises is a veto: nothing changes.
  refuse = acPrepareUpdate;
  first->Edit();
  // A price of 1 would bring row 1 to the front; the order 3, 1 after the cancel shows that it
  // never reached the view.
  first->SetDataI(1, Int(1));
  EXPECT_EQ(ErrorOf([&] { first->Post(); }), "listener failed");
  // After a veto the row stays in edit, so the caller can correct the values and post again, or
  // cancel.
  EXPECT_EQ(first->State(), rsEditing);
  first->Cancel();
  EXPECT_EQ(Column(byPrice.get(), "ID"), (std::vector<int>{3, 1}));
  // Switched off so that nothing during the teardown of the table can raise through this observer.
  armed = false;
}

TEST(Table, ClearDeletesLastToFirstForObserversAndRebuildsTheViewsOnce) {
  Log log;
  std::vector<int> deleted;
  TablePtr table = PricedTable();
  ViewPtr view(table->Select(QStringLiteral("Price"), QString()));
  LinkSpy link(&log, "link", view.get());
  rtl::Ref<ObserverSpy> observer(new ObserverSpy(&log, "obs"));
  observer->Also = [&](TNotification& N) {
    // The row is still readable while its deletion is confirmed, so its key can be taken here.
    if (N.Action == acConfirmDelete) deleted.push_back(static_cast<TVyxRecord*>(N.Target)->GetDataI(0).ToInteger());
  };
  // Nothing to clear: nothing is announced.
  table->Clear();
  // Registered only after the clear of the empty table, so the empty log below speaks for the link
  // alone.
  table->AppendObserver(observer);
  EXPECT_TRUE(log.Take().empty());

  for (int i = 1; i <= 3; ++i) table->Insert({Int(i), Int(i)});
  // Drops the lines of the three inserts.
  log.Take();
  table->Clear();
  EXPECT_EQ(deleted, (std::vector<int>{3, 2, 1}));
  const Lines lines = log.Take();
  EXPECT_EQ(std::count(lines.begin(), lines.end(), "obs confirm-delete"), 3);
  // The observers hear each row go, but the links do not: the view is rebuilt once at the end
  // instead of following every deletion.
  for (const std::string& line : lines) EXPECT_EQ(line.find("link delete"), std::string::npos) << line;
  EXPECT_TRUE(view->Actual());
  EXPECT_EQ(view->Records()->Count(), 0);
  EXPECT_EQ(table->Status(), mtsRegular);
  // Clearing starts the row ids again at 0.
  EXPECT_EQ(table->Insert({Int(5), Int(5)})->RowID(), 0u);
  EXPECT_EQ(view->Records()->Count(), 1);
}

TEST(Table, FreezeBracketsNestAndAnnounceAtTheirOuterEnds) {
  Log log;
  VyxPtr<SpiedTable> table(new SpiedTable(QStringLiteral("T")));
  table->Columns()->Add(QStringLiteral("ID"), dtInteger);
  // Set after the column is added, so that only the freeze brackets are logged.
  table->log = &log;
  ViewPtr view(table->Select(QStringLiteral("ID desc"), QString()));
  LinkSpy normal(&log, "normal", view.get());
  // A link made with ctAlways hears row changes during a freeze. The default kind hears nothing
  // until the freeze ends and then gets one status line.
  LinkSpy always(&log, "always", view.get(), ctAlways);

  table->FreezeControls();
  table->FreezeControls();
  EXPECT_EQ(table->Status(), mtsUploads);
  table->Insert({Int(1)});
  table->Insert({Int(2)});
  EXPECT_EQ(Column(view.get(), "ID"), (std::vector<int>{2, 1}));  // the view stays current
  // Closes the inner bracket only, so the table stays in mtsUploads and announces nothing.
  table->UnlockControls();
  EXPECT_EQ(table->Status(), mtsUploads);
  // One "table status" for two freezes. Both inserts land at position 0, because the order is ID
  // desc and row 2 goes ahead of row 1.
  EXPECT_EQ(log.Take(), (Lines{"table status", "always insert -1 0", "always insert -1 0"}));
  table->UnlockControls();
  EXPECT_EQ(table->Status(), mtsRegular);
  // The last number is 2, the count of rows the view holds by now.
  EXPECT_EQ(log.Take(), (Lines{"table status", "normal status 0 2", "always status 0 2"}));
  table->UnlockControls();  // more unlocks than freezes change nothing
  EXPECT_TRUE(log.Take().empty());
  EXPECT_EQ(table->Status(), mtsRegular);
}

TEST(Table, UpsertUpdatesInPlaceOrInserts) {
  Log log;
  TablePtr table = PricedTable();
  TVyxRecord* row = table->Upsert({Int(1), Int(10)});
  EXPECT_EQ(row->RowID(), 0u);
  table->AppendObserver(rtl::Ref<IVyxObserver>(new ObserverSpy(&log, "obs")));
  // The same record comes back, so pointers to a row stay good across an update.
  EXPECT_EQ(table->Upsert({Int(1), Int(10)}), row);  // same values still post
  EXPECT_EQ(log.Take(), (Lines{"obs prepare-update", "obs confirm-update"}));
  // An empty value means "leave this column alone": the price stays 10.
  EXPECT_EQ(table->Upsert({Int(1), Empty()}), row);
  EXPECT_EQ(row->GetDataI(1).ToInteger(), 10);
  // The id is 1, so the updates in between have used up none.
  EXPECT_EQ(table->Upsert({Int(2), Int(20)})->RowID(), 1u);

  // A refused update leaves the row as it was.
  table->Columns()->GetItem(1)->SetReadOnly(true);
  log.Take();
  EXPECT_EQ(ErrorOf([&] { table->Upsert({Int(1), Int(11)}); }), "Column \"Price\" is read only");
  EXPECT_EQ(row->State(), rsRegular);
  EXPECT_EQ(row->GetDataI(1).ToInteger(), 10);
  // The read-only column is refused before any observer is asked, so not even a prepare line is
  // written.
  EXPECT_TRUE(log.Take().empty());
}

TEST(Table, ChangeStampMovesWithEveryChangeOfRowsOnlyAndNeverRepeats) {
  TablePtr table = PricedTable();
  TablePtr other = PricedTable();
  // Two tables built the same way already differ, so a stamp also tells tables apart and not just
  // states of one table.
  EXPECT_NE(table->ChangeStamp(), other->ChangeStamp());
  uint64_t seen = table->ChangeStamp();
  // Every change gives a stamp the table never had; the reads between them none.
  auto moved = [&] {
    // Each call compares with the stamp of the call before and then remembers the new one, so
    // checks must follow the order of the changes. It asks for a larger stamp, not merely a
    // different one.
    const uint64_t now = table->ChangeStamp();
    const bool changed = now > seen;
    seen = now;
    return changed;
  };
  TVyxRecord* row = table->Insert({Int(1), Int(10)});
  EXPECT_TRUE(moved()) << "insert";
  table->Insert({Int(2), Int(20)});
  EXPECT_TRUE(moved()) << "insert";
  EXPECT_GE(table->PrimaryView()->Find(TVyxRowValues{Int(2)}), 0);
  EXPECT_EQ(row->Format(table->Columns()->GetItem(1)), QStringLiteral("10"));
  EXPECT_FALSE(moved()) << "a search and a read";
  row->Edit();
  row->SetDataI(1, Int(11));
  EXPECT_FALSE(moved()) << "an edit not yet posted";
  row->Post();
  EXPECT_TRUE(moved()) << "post";
  table->Columns()->GetItem(1)->SetReadOnly(true);
  EXPECT_THROW(table->Upsert({Int(1), Int(12)}), rtl::Exception);
  table->Columns()->GetItem(1)->SetReadOnly(false);
  // Taken afresh because the test leaves open whether the refused upsert moved the stamp; only the
  // deletion below is judged.
  seen = table->ChangeStamp();
  EXPECT_TRUE(table->Delete({Int(2)}));
  EXPECT_TRUE(moved()) << "delete";
  table->Clear();
  EXPECT_TRUE(moved()) << "clear";

  // A snapshot load writes its rows inside a mass-load bracket, unannounced.
  table->Insert({Int(3), Int(30)});
  rtl::TMemoryStream s;
  table->SaveToStream(&s);
  s.SetPosition(0);
  const uint64_t unloaded = other->ChangeStamp();
  other->LoadFromStream(&s);
  ASSERT_EQ(other->Records()->Count(), 1);
  const uint64_t loaded = other->ChangeStamp();
  EXPECT_GT(loaded, unloaded) << "load";
  // Taken again after the insert and the save, so that the check below measures the reset alone.
  seen = table->ChangeStamp();
  table->Reset();
  EXPECT_TRUE(moved()) << "reset";
  EXPECT_NE(loaded, table->ChangeStamp());
}

// Follows the default view through a key's life: natural order without a key, the primary view
// itself while there is one, and none after the key is dropped.
TEST(Table, PrimaryKeyAndDefaultView) {
  TablePtr table = MakeTable(QStringLiteral("T"), {{"ID", dtInteger}, {"Price", dtInteger}});
  // Without a key the default view is made in natural order.
  TVyxView* natural = table->DefaultView();
  EXPECT_EQ(natural->Name(), "DV_T");
  EXPECT_EQ(natural->OrderBy(), "");
  // GetDefaultView returns the view that exists and makes none, as the null near the end of the
  // test shows; DefaultView makes one when it is missing.
  EXPECT_EQ(table->GetDefaultView(0), natural);

  // Frees the default view in natural order, so the pointer natural must not be used from here on.
  table->SetPrimaryKey(QStringLiteral("ID"));
  EXPECT_EQ(table->PrimaryKey(), "ID");
  ASSERT_NE(table->PrimaryView(), nullptr);
  EXPECT_EQ(table->PrimaryView()->Name(), "UV_T");
  EXPECT_EQ(table->DefaultView(), table->PrimaryView());
  EXPECT_EQ(table->Views()->Count(), 1);  // the natural default view went
  EXPECT_FALSE(table->Columns()->GetItem(0)->AllowNull());
  EXPECT_TRUE(table->Columns()->GetItem(0)->IsPrimaryKey());
  // Setting the key it already has changes nothing and makes no second view.
  table->SetPrimaryKey(QStringLiteral("ID"));
  EXPECT_EQ(table->Views()->Count(), 1);

  table->Insert({Int(2), Int(1)});
  table->Insert({Int(1), Int(2)});
  EXPECT_EQ(table->Records()->Find({Int(1)})->GetDataI(1).ToInteger(), 2);
  EXPECT_EQ(table->Records()->Find({Int(3)}), nullptr);
  // With a key in place, naming another one raises an error; the old key goes with an empty
  // string, as below.
  EXPECT_EQ(ErrorOf([&] { table->SetPrimaryKey(QStringLiteral("Price")); }),
            "Cannot change options for primary table view");

  table->SetPrimaryKey(QString());
  EXPECT_EQ(table->PrimaryView(), nullptr);
  EXPECT_EQ(table->PrimaryKey(), "");
  EXPECT_EQ(table->GetDefaultView(0), nullptr);
  EXPECT_EQ(table->Views()->Count(), 0);
}

TEST(Table, AcceptFiltersApplyToEveryViewButThePrimary) {
  TablePtr table = PricedTable();
  for (int i = 1; i <= 4; ++i) table->Insert({Int(i), Int(i * 10)});
  ViewPtr selected(table->Select(QStringLiteral("Price desc"), QString()));
  // Lets through the prices 30 and 40, that is rows 3 and 4.
  rtl::Ref<IVyxAccept> filter(new Refuse(25));

  table->AppendFilter(filter);
  // Once there are filters the default view can no longer be the primary one, which keeps all
  // rows, so a view of its own is made. It follows the key: 3, 4.
  TVyxView* byDefault = table->DefaultView();
  EXPECT_EQ(byDefault->Name(), "DV_T");
  EXPECT_EQ(Column(byDefault, "ID"), (std::vector<int>{3, 4}));
  EXPECT_EQ(Column(selected.get(), "ID"), (std::vector<int>{4, 3}));
  EXPECT_EQ(table->PrimaryView()->Records()->Count(), 4);
  // A filter that is already registered is not added again, unlike an observer.
  table->AppendFilter(filter);
  ASSERT_EQ(table->Filters()->size(), 1u);

  table->RemoveFilter(rtl::Ref<IVyxAccept>(new Refuse(0)));  // not registered
  EXPECT_EQ(table->Filters()->size(), 1u);
  // With the last filter the list itself goes, and so does the view DV_T, which leaves byDefault
  // pointing at nothing usable. The default is the primary view again.
  table->RemoveFilter(filter);
  EXPECT_EQ(table->Filters(), nullptr);
  EXPECT_EQ(table->DefaultView(), table->PrimaryView());
  EXPECT_EQ(table->Views()->Find(QStringLiteral("DV_T")), nullptr);
  EXPECT_EQ(Column(selected.get(), "ID"), (std::vector<int>{4, 3, 2, 1}));

  // With filters, dropping the key leaves the default view in natural order.
  table->AppendFilter(filter);
  TVyxView* filtered = table->DefaultView();
  // The view ordered by the key has lost its order but stays the default under the same pointer.
  table->SetPrimaryKey(QString());
  EXPECT_EQ(table->GetDefaultView(0), filtered);
  EXPECT_EQ(filtered->OrderBy(), "");
}

TEST(Table, SelectNamesItsViewsAndFreesAViewThatCannotBeBuilt) {
  TablePtr table = PricedTable();
  table->Insert({Int(2), Int(5)});
  table->Insert({Int(1), Int(7)});
  ViewPtr first(table->Select(QString(), QString()));
  // The last argument asks for the order of insertion; without it an empty order text means the
  // order of the primary key.
  ViewPtr natural(table->Select(QString(), QString(), {}, true));
  // The first view takes the plain name and later ones get a number, starting at 0.
  EXPECT_EQ(first->Name(), "VW_T");
  EXPECT_EQ(natural->Name(), "VW_T_0");
  EXPECT_EQ(first->Reason(), vrSelect);
  EXPECT_EQ(Column(first.get(), "ID"), (std::vector<int>{1, 2}));  // the primary key's order
  EXPECT_EQ(Column(natural.get(), "ID"), (std::vector<int>{2, 1}));
  ViewPtr filtered(table->SelectA(QStringLiteral("Price"), QString(), [](TVyxView*, TVyxRecord* Row, bool& Accept) {
    Accept = Row->GetDataI(0).ToInteger() == 1;
  }));
  EXPECT_EQ(Column(filtered.get(), "ID"), (std::vector<int>{1}));

  const int views = table->Views()->Count();
  EXPECT_EQ(ErrorOf([&] { table->Select(QStringLiteral("Nope"), QString()); }), "Item named \"T.Nope\" not found");
  EXPECT_EQ(table->Views()->Count(), views);
  // The name the failed view would have had: VW_T, VW_T_0 and the filtered view, which takes
  // VW_T_1, came before it.
  EXPECT_EQ(table->Views()->Find(QStringLiteral("VW_T_2")), nullptr);
}

TEST(Table, ResetFreesColumnsViewsAndRecords) {
  TablePtr table = PricedTable();
  table->Select(QStringLiteral("Price"), QString());  // freed by Reset with every other view
  table->Insert({Int(1), Int(1)});
  // Unlike Clear, this also takes the columns, the key and the views. The insert at the end shows
  // that the table can be built up again and numbers its rows from 0.
  table->Reset();
  EXPECT_EQ(table->Columns()->Count(), 0);
  EXPECT_EQ(table->Views()->Count(), 0);
  EXPECT_EQ(table->Records()->Count(), 0);
  EXPECT_EQ(table->PrimaryView(), nullptr);
  EXPECT_EQ(table->LastRowID(), 0u);
  EXPECT_EQ(table->Status(), mtsRegular);
  table->Columns()->Add(QStringLiteral("X"), dtDouble);
  EXPECT_EQ(table->Insert({rtl::Variant(1.5)})->RowID(), 0u);
}

TEST(Table, ListenersAreToldOncePerRegistrationAndTheListsGoWhenEmpty) {
  Log log;
  TablePtr table = MakeTable(QStringLiteral("T"), {{"A", dtInteger}});
  rtl::Ref<IVyxObserver> observer(new ObserverSpy(&log, "obs"));
  EXPECT_FALSE(table->HasObservers());
  table->AppendObserver(observer);
  table->AppendObserver(observer);
  table->Insert({Int(1)});
  // Two registrations of one observer, each told of the prepare and the confirmation.
  EXPECT_EQ(log.Take().size(), 4u);
  // Takes away one registration, not both, so every append needs a remove of its own.
  table->RemoveObserver(observer);
  EXPECT_TRUE(table->HasObservers());
  table->RemoveObserver(observer);
  EXPECT_FALSE(table->HasObservers());
  table->RemoveObserver(observer);
}

// The two rows give two deacon lines and the table gives one sexton line, in that order.
TEST(Table, DestructionLeavesTheStoreAndTellsDeaconsThenSextons) {
  Log log;
  StorePtr store = MakeStore("TableDestroy");
  TVyxTable* table = store->Tables()->Add(QStringLiteral("T"));
  table->Columns()->Add(QStringLiteral("A"), dtInteger);
  table->Insert({Int(1)});
  table->Insert({Int(2)});
  rtl::Ref<SextonSpy> deacon(new SextonSpy(&log, "deacon"));
  rtl::Ref<SextonSpy> sexton(new SextonSpy(&log, "sexton"));
  table->AppendDeacon(deacon);
  table->AppendSexton(sexton);
  TVyxItem::Free(table);
  EXPECT_EQ(log.Take(), (Lines{"deacon gone", "deacon gone", "sexton gone"}));
  // After Free the pointer is used only as an address to compare, never followed.
  EXPECT_EQ(sexton->Subjects, std::vector<void*>{table});
  EXPECT_EQ(store->Tables()->Count(), 0);
  EXPECT_EQ(store->Tables()->FindTable(QStringLiteral("T")), nullptr);
}

TEST(Table, DirtyMovesTheVersionOnlyWithDelayedColumns) {
  TablePtr table = MakeTable(QStringLiteral("T"), {{"A", dtInteger}});
  // Without a delayed column there is nothing that could be out of date, so the version stays at
  // 0.
  table->Dirty();
  EXPECT_EQ(table->Version(), 0);
  struct Source {
    int value = 1;
    void Get(TVyxColumn*, TVyxRecord* Row, rtl::Variant& V) { V = rtl::Variant(value * Row->GetDataI(0).ToInteger()); }
  } source;
  TVyxColumn* d = table->Columns()->Add(QStringLiteral("D"), dtInteger);
  d->SetOnGetValue(TVyxGetValueEvent(&source, &Source::Get));
  d->SetDelayedCalc(true);
  for (int i = 1; i <= 3; ++i) table->Insert({Int(i)});
  ViewPtr view(table->Select(QStringLiteral("D"), QString()));
  EXPECT_EQ(Column(view.get(), "A"), (std::vector<int>{1, 2, 3}));
  // The table cannot see this change. Dirty is what makes the view calculate D again: it becomes
  // -1, -2 and -3, so the order turns to 3, 2, 1.
  source.value = -1;
  table->Dirty();
  EXPECT_EQ(table->Version(), 1);
  EXPECT_EQ(Column(view.get(), "A"), (std::vector<int>{3, 2, 1}));
}

TEST(Table, NamesStringsAndPlatformDependence) {
  TablePtr loose = MakeTable(QStringLiteral("Loose"), {});
  EXPECT_EQ(loose->FullName(), "Loose");
  EXPECT_EQ(loose->Caption(), "Loose");
  EXPECT_NE(loose->Strings(), nullptr);
  EXPECT_FALSE(loose->IsPlatformDependent());
  loose->Columns()->Add(QStringLiteral("M"), dtMemoString);
  EXPECT_TRUE(loose->IsPlatformDependent());

  StorePtr store = MakeStore("TableNames");
  TVyxTable* table = store->Tables()->Add(QStringLiteral("T"));
  EXPECT_EQ(table->FullName(), "TableNames.T");
  // A table in a store shares the store's strings, while a loose table has strings of its own.
  EXPECT_EQ(table->Strings(), store->Strings());
  EXPECT_EQ(table->Store(), store.get());
}

TEST(Store, TablesAreSortedFoundWithoutCaseAndUnique) {
  StorePtr store = MakeStore("StoreTables");
  TVyxTableList* tables = store->Tables();
  tables->Add(QStringLiteral("b"));
  tables->Add(QStringLiteral("A"));
  tables->Add(QStringLiteral("c"));
  EXPECT_EQ(tables->GetItem(0)->Name(), "A");
  EXPECT_EQ(tables->GetItem(1)->Name(), "b");
  EXPECT_EQ(tables->FindTable(QStringLiteral("B")), tables->GetItem(1));
  EXPECT_EQ(ErrorOf([&] { tables->GetTable(QStringLiteral("x")); }), "Item named \"x\" not found");
  // Names are unique without regard to case, so "a" collides with "A". A refused table is not
  // kept, as the count of 3 below confirms.
  EXPECT_EQ(ErrorOf([&] { tables->Add(QStringLiteral("a")); }), "Duplicate item name \"a\"");
  EXPECT_EQ(ErrorOf([&] { tables->Add(QString::fromUtf8("Ж")); }),
            QString::fromUtf8("Object name cannot contain 'Ж' character"));
  EXPECT_EQ(tables->Count(), 3);

  // The rename moves the table to its new place in the sorted list, so item 0 is b afterwards, and
  // it is b that fails to become "C" next to "c".
  tables->GetItem(0)->SetName(QStringLiteral("Z"));
  EXPECT_EQ(tables->FindTable(QStringLiteral("z"))->Name(), "Z");
  EXPECT_EQ(tables->FindTable(QStringLiteral("A")), nullptr);
  EXPECT_EQ(ErrorOf([&] { tables->GetItem(0)->SetName(QStringLiteral("C")); }), "Duplicate item name \"C\"");

  EXPECT_EQ(VyxStores()->FindStore(QStringLiteral("storetables")), store.get());
  // The constructor raises, so no store comes into being and there is nothing to free.
  EXPECT_EQ(ErrorOf([&] { new TVyxStore(QStringLiteral("StoreTables")); }), "Duplicate item name \"StoreTables\"");
  EXPECT_EQ(ErrorOf([&] { VyxStores()->GetStore(QStringLiteral("NoSuchStore")); }),
            "Item named \"NoSuchStore\" not found");

  store->Reset();
  EXPECT_EQ(tables->Count(), 0);
}

TEST(Store, VisibilityIsAnnouncedOnEveryTableWhenItChanges) {
  Log log;
  StorePtr store = MakeStore("StoreVisibility");
  auto* a = new SpiedTable(QStringLiteral("A"));
  a->log = &log;
  store->Tables()->Add(a);
  // The store already has this visibility, so nothing is announced.
  store->SetVisibility(viRegular);
  EXPECT_TRUE(log.Take().empty());
  store->SetVisibility(viSpecial);
  EXPECT_EQ(log.Take(), Lines{"table status"});
  // The value is refused and the visibility set before it stays.
  EXPECT_TRUE(ErrorOf([&] { store->SetVisibility(viNothing); }).startsWith("Invalid TVyxStore.Visibility"));
  EXPECT_EQ(store->Visibility(), viSpecial);
}

TEST(Store, ClearKeepsStructureAndResetFreesTables) {
  StorePtr store = MakeStore("StoreClear");
  TVyxTable* table = store->Tables()->Add(QStringLiteral("T"));
  table->Columns()->Add(QStringLiteral("M"), dtMemoString)->SetDictionary(QStringLiteral("Words"));
  table->Insert({Text("w")});
  store->Clear();
  EXPECT_EQ(table->Records()->Count(), 0);
  EXPECT_EQ(table->Columns()->Count(), 1);
  // The dictionary goes with the rows, though the column keeps the name "Words"; the next insert
  // makes it again.
  EXPECT_EQ(store->Strings()->DictionaryCount(), 0);
  table->Insert({Text("w")});
  EXPECT_EQ(store->Strings()->DictionaryCount(), 1);
}

// The order a view holds (its column list) is what a plain refresh keeps; a
// full refresh reads the view's order text again.
TEST(Table, RefreshViewsInFullReadsEachViewsOrderAgain) {
  TablePtr table = PricedTable();
  // By price the rows read 1, 3, 2.
  for (const auto& [id, price] : {std::pair{1, 10}, {2, 30}, {3, 20}}) table->Insert({Int(id), Int(price)});
  ViewPtr view(table->Select(QStringLiteral("Price"), QString()));
  ASSERT_EQ(Column(view.get(), "ID"), (std::vector<int>{1, 3, 2}));
  // Changes the column list of the view only; its order text still says "Price" ascending. The
  // plain refresh therefore sorts 2, 3, 1, and the full one goes back to 1, 3, 2.
  view->Columns()->SetDescends(0, true);
  table->RefreshViews(false);
  EXPECT_EQ(Column(view.get(), "ID"), (std::vector<int>{2, 3, 1}));
  // A refresh must release every lock it put on the view, or the view would stop following its
  // table.
  EXPECT_TRUE(view->Locking().IsEmpty());
  table->RefreshViews(true);
  EXPECT_EQ(Column(view.get(), "ID"), (std::vector<int>{1, 3, 2}));
  EXPECT_TRUE(view->Locking().IsEmpty());
}
