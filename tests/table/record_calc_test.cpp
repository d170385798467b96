/*
 * Checks where a column's value comes from when the caller does not supply it: a running counter,
 * a default, or a calculation by expression or handler. The tests set up a table's columns, then
 * take rows through Insert, Edit, Post or Cancel and read the results. What separates the kinds of
 * calculation is timing: stored values are computed at insertion and at Post, values that are not
 * stored at each read, and delayed ones at the first read after they became stale. The remaining
 * tests cover failures, which must leave the table and its rows as they were.
 */
#include "table/column.h"
#include "table/error.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table_fixtures.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

#include <vector>

using namespace table;
using namespace tabletest;

namespace {

// Counts its calls and answers the number of the call.
struct Counter {
  int calls = 0;
  bool fail = false;
  // The number answered reveals which call produced a value, so a test can tell a cached result
  // from a new one. A failing call throws before counting.
  void GetValue(TVyxColumn*, TVyxRecord*, rtl::Variant& Value) {
    if (fail) throw EVyxError(QStringLiteral("no value"));
    Value = rtl::Variant(++calls);
  }
};

}  // namespace

TEST(Defaults, AutoIncrementStartsAtZeroAndAdvancesOnlyForRowsWithDefaults) {
  TablePtr table = MakeTable(QStringLiteral("T"), {{"N", dtInteger}, {"V", dtInteger}});
  TVyxColumn* n = table->Columns()->GetItem(0);
  n->SetAutoIncrement(true);
  n->SetDefaultValue(Int(100));  // the counter wins over a default
  EXPECT_EQ(table->Insert({})->GetDataI(0).ToInteger(), 0);
  EXPECT_EQ(table->Insert({})->GetDataI(0).ToInteger(), 1);
  // A row made without defaults takes no number. It is never inserted, and the smart pointer
  // releases it.
  VyxPtr<TVyxRecord> bare(table->NewRow(false));
  EXPECT_TRUE(bare->GetIsNullI(0));
  EXPECT_EQ(table->Insert({Int(50)})->GetDataI(0).ToInteger(), 50);
  // The seed is the last number handed out, not the next one. The row with 50 used up 2 all the
  // same, so the following row gets 3.
  EXPECT_EQ(n->AutoIncSeed(), 2);  // the caller's value replaced 2, the counter moved on
  EXPECT_EQ(table->Insert({})->GetDataI(0).ToInteger(), 3);
}

TEST(Defaults, DefaultsReachReadOnlyColumnsAndYieldToTheCallersValues) {
  TablePtr table = MakeTable(QStringLiteral("T"), {{"A", dtInteger}, {"B", dtAnsiString}, {"C", dtDouble}});
  TVyxTableColumnList* columns = table->Columns();
  columns->GetItem(0)->SetDefaultValue(Int(7));
  columns->GetItem(0)->SetReadOnly(true);
  columns->GetItem(1)->SetDefaultValue(Text("def"));
  // Empty means "not given", so column A takes its default, while the supplied text displaces the
  // default of B. C has neither and stays null.
  TVyxRecord* row = table->Insert({Empty(), Text("mine")});
  // Read-only does not keep the table itself from filling in the default.
  EXPECT_EQ(row->GetDataI(0).ToInteger(), 7);
  EXPECT_EQ(row->GetDataI(1).ToString(), "mine");
  EXPECT_TRUE(row->GetIsNullI(2));
  EXPECT_EQ(row->State(), rsRegular);
  EXPECT_EQ(row->OldState(), rsDetached);
}

TEST(Calculated, StoredValuesAreComputedAtInsertAndPost) {
  TablePtr table = MakeTable(QStringLiteral("T"), {{"Price", dtDouble}, {"Qty", dtInteger}, {"Amount", dtDouble}});
  TVyxColumn* amount = table->Columns()->GetItem(2);
  // The expression refers to the other columns by name: 2.5 * 4 gives 10 at insertion, and 2.5 * 6
  // gives 15 after the Post.
  amount->SetExpression(QStringLiteral("Price * Qty"));
  TVyxRecord* row = table->Insert({rtl::Variant(2.5), Int(4)});
  EXPECT_EQ(row->GetDataI(2).ToDouble(), 10.0);
  row->Edit();
  row->SetDataI(1, Int(6));
  EXPECT_EQ(row->GetDataI(2).ToDouble(), 10.0);  // not at reads
  row->Post();
  EXPECT_EQ(row->GetDataI(2).ToDouble(), 15.0);
}

TEST(Calculated, TriggerColumnDecidesWhetherAPostComputes) {
  TablePtr table = MakeTable(QStringLiteral("T"), {{"Price", dtDouble}, {"Qty", dtInteger}, {"Amount", dtDouble}});
  TVyxTableColumnList* columns = table->Columns();
  columns->GetItem(2)->SetExpression(QStringLiteral("Price * Qty"));
  // Makes Price the trigger: from now on a Post recomputes Amount only if Price was changed.
  columns->GetItem(2)->SetExpressionOrig(columns->GetItem(0));
  TVyxRecord* row = table->Insert({rtl::Variant(2.0), Int(3)});
  EXPECT_EQ(row->GetDataI(2).ToDouble(), 6.0);  // at insertion always
  row->Edit();
  row->SetDataI(1, Int(5));
  row->Post();
  EXPECT_EQ(row->GetDataI(2).ToDouble(), 6.0);  // Qty is not the trigger
  row->Edit();
  row->SetDataI(0, rtl::Variant(3.0));
  row->Post();
  // Computed from the current values of both columns, 3.0 * 5, so the earlier change of Qty is
  // picked up now.
  EXPECT_EQ(row->GetDataI(2).ToDouble(), 15.0);
}

TEST(Calculated, FailingCalculationRefusesTheInsertAndThePost) {
  Log log;
  TablePtr table = MakeTable(QStringLiteral("T"), {{"A", dtInteger}, {"B", dtInteger}});
  Counter counter;
  TVyxColumn* b = table->Columns()->GetItem(1);
  b->SetOnGetValue(TVyxGetValueEvent(&counter, &Counter::GetValue));
  // Inserted while the handler still works, so that there is a sound row to edit once it starts
  // failing.
  TVyxRecord* row = table->Insert({Int(1)});
  counter.fail = true;

  // Attached after the first insertion, so the log holds nothing but the refused one.
  table->AppendObserver(rtl::Ref<IVyxObserver>(new ObserverSpy(&log, "obs")));
  EXPECT_EQ(ErrorOf([&] { table->Insert({Int(2)}); }), "no value");
  // The refused row leaves no trace: it is neither listed nor orphaned, and it has not used up a
  // row ID.
  EXPECT_EQ(table->Records()->Count(), 1);
  EXPECT_EQ(table->OrphanRows(), 0);
  EXPECT_EQ(table->LastRowID(), 1u);
  // Listeners heard only the prepare of the refused row.
  EXPECT_EQ(log.Take(), std::vector<std::string>{"obs prepare-insert"});

  row->Edit();
  row->SetDataI(0, Int(5));
  EXPECT_EQ(ErrorOf([&] { row->Post(); }), "no value");
  // A failed Post keeps the row in editing, so the caller can correct it or cancel. Cancel brings
  // back the 1.
  EXPECT_EQ(row->State(), rsEditing);
  row->Cancel();
  EXPECT_EQ(row->GetDataI(0).ToInteger(), 1);
}

TEST(Calculated, NotStoredValuesAreComputedAtEachReadAndErrorsReadAsNull) {
  TablePtr table = MakeTable(QStringLiteral("T"), {{"A", dtInteger}, {"Twice", dtInteger}, {"Bad", dtInteger}});
  TVyxTableColumnList* columns = table->Columns();
  // Attributes are read as a set, extended and written back, so the ones already present are kept.
  auto dontStore = [](TVyxColumn* c) {
    TVyxAttributes set = c->Attributes();
    set.Include(caDontStore);
    c->SetAttributes(set);
  };
  columns->GetItem(1)->SetExpression(QStringLiteral("A * 2"));
  dontStore(columns->GetItem(1));
  // A - A is 0 in any row, so this expression fails at each read. The failure shows as null or as
  // empty text and does not reach the reader.
  columns->GetItem(2)->SetExpression(QStringLiteral("1 / (A - A)"));
  dontStore(columns->GetItem(2));
  // A value that is not stored takes no room in the record.
  EXPECT_EQ(columns->GetItem(2)->ActualSize(), 0);
  EXPECT_EQ(columns->RecordSize(), 6);

  TVyxRecord* one = table->Insert({Int(1)});
  TVyxRecord* two = table->Insert({Int(2)});
  EXPECT_EQ(one->GetDataI(1).ToInteger(), 2);
  EXPECT_TRUE(one->GetDataI(2).IsNull());
  EXPECT_TRUE(one->GetIsNullI(2));
  EXPECT_EQ(one->Format(2), "");
  // Two raw reads hold at once, as a comparison needs.
  EXPECT_LT(one->Compare(columns->GetItem(1), two, {}), 0);
  two->Edit();
  two->SetDataI(0, Int(-1));
  // Reads during an edit already see the new A: -1 * 2 gives -2 before the Post.
  EXPECT_EQ(two->GetDataI(1).ToInteger(), -2);
  two->Post();
  // The order has turned round, 2 against -2, so the comparison works with fresh values too.
  EXPECT_GT(one->Compare(columns->GetItem(1), two, {}), 0);
}

TEST(Calculated, DelayedValuesAreComputedOncePerVersion) {
  TablePtr table = MakeTable(QStringLiteral("T"), {{"A", dtInteger}, {"D", dtInteger}});
  Counter counter;
  TVyxColumn* d = table->Columns()->GetItem(1);
  d->SetOnGetValue(TVyxGetValueEvent(&counter, &Counter::GetValue));
  d->SetDelayedCalc(true);
  // Read-only blocks callers, not the calculation, which still has to write its result into the
  // row.
  d->SetReadOnly(true);
  TVyxRecord* row = table->Insert({Int(1)});
  EXPECT_EQ(counter.calls, 0);  // not at insertion
  EXPECT_EQ(row->GetDataI(1).ToInteger(), 1);
  EXPECT_EQ(row->GetDataI(1).ToInteger(), 1);
  EXPECT_EQ(counter.calls, 1);
  // Dirty makes the remembered result stale without computing anything; the handler is asked again
  // at the next read.
  table->Dirty();
  EXPECT_EQ(row->GetDataI(1).ToInteger(), 2);
  EXPECT_EQ(counter.calls, 2);

  // A written value sticks until the next Dirty.
  d->SetReadOnly(false);
  row->Edit();
  row->SetDataI(1, Int(40));
  row->Post();
  // The written 40 counts as the current value, so reading it does not call the handler.
  EXPECT_EQ(row->GetDataI(1).ToInteger(), 40);
  EXPECT_EQ(counter.calls, 2);
  table->Dirty();

  // A stale value may not be computed into a row under edit.
  row->Edit();
  const QString message = ErrorOf([&] { row->GetDataI(1); });
  EXPECT_TRUE(message.startsWith("Assertion failure")) << message.toStdString();
  row->Cancel();
  // The refused attempt had already asked the handler once.
  EXPECT_EQ(row->GetDataI(1).ToInteger(), 4);
}

TEST(Calculated, FaultyExpressionIsReportedAndTheLayoutStaysWhole) {
  TablePtr table = MakeTable(QStringLiteral("T"), {{"A", dtInteger}, {"B", dtInteger}, {"C", dtMemoString}});
  TVyxTableColumnList* columns = table->Columns();
  columns->GetItem(1)->SetExpression(QStringLiteral("A * 2"));
  EXPECT_NE(ErrorOf([&] { columns->GetItem(2)->SetExpression(QStringLiteral("A +")); }), "no error");
  // The faulty text is kept although the call reported an error, so it can be shown and corrected.
  EXPECT_EQ(columns->GetItem(2)->Expression(), "A +");
  EXPECT_EQ(columns->RecordSize(), 18);
  TVyxRecord* row = table->Insert({Int(4)});
  // The faulty neighbour does not stop B from being computed, 4 * 2, and C itself reads as null.
  EXPECT_EQ(row->GetDataI(1).ToInteger(), 8);
  EXPECT_TRUE(row->GetIsNullI(2));
  table->Clear();
  columns->GetItem(2)->SetExpression(QString());
  EXPECT_FALSE(columns->GetItem(2)->Calculated());
}

// A column computed from itself has no value to start from; it is refused as
// it joins the table (the failed Add leaves the table as it was), whether it
// names itself directly, inside a call, or in another letter case.
TEST(Calculated, AnExpressionThatReadsItsOwnColumnIsRefusedWhenTheColumnIsAdded) {
  const char* const expressions[] = {"Total + 1", "IIF(Price > 0, Price, Total)", "total"};
  for (const char* expression : expressions) {
    SCOPED_TRACE(expression);
    TablePtr table = MakeTable(QStringLiteral("T"), {{"Price", dtDouble}});
    // Built outside the table, where its expression cannot yet be tied to any columns. The
    // reference to itself therefore comes to light in Add.
    VyxPtr<TVyxColumn> total(new TVyxColumn(QStringLiteral("Total"), dtDouble));
    total->SetExpression(QString::fromLatin1(expression));
    EXPECT_EQ(ErrorOf([&] { table->Columns()->Add(std::move(total)); }),
              "Expression of column Total refers to the column itself");
    EXPECT_EQ(table->Columns()->Count(), 1);
    EXPECT_EQ(table->Columns()->Find(QStringLiteral("Total")), nullptr);
    // The table stays usable: a sound column after the refused one is taken.
    TVyxColumn* twice = table->Columns()->Add(QStringLiteral("Twice"), dtDouble);
    twice->SetExpression(QStringLiteral("Price * 2"));
    // Index 1 is the position the refused column would have had; its successor takes it and
    // computes 1.5 * 2.
    EXPECT_EQ(table->Insert({rtl::Variant(1.5)})->GetDataI(1).ToDouble(), 3.0);
  }
}

// Here the column already belongs to a table, so SetExpression itself refuses, with the same
// message as Add.
TEST(Calculated, AnExistingColumnCannotBeMadeToReadItself) {
  TablePtr table = MakeTable(QStringLiteral("T"), {{"Price", dtDouble}, {"Total", dtDouble}});
  TVyxColumn* total = table->Columns()->GetItem(1);
  EXPECT_EQ(ErrorOf([&] { total->SetExpression(QStringLiteral("Total * 2")); }),
            "Expression of column Total refers to the column itself");
}
