// The trade-account calculator on a small trade-account table and bank-account
// table: the first-level rule, the clearing bank account taken from the row
// itself or from its bank account, and the optional columns.
#include "marketdata/reference/account_calculators.h"

#include "table/error.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "vyx_test.h"

#include <gtest/gtest.h>

namespace marketdata {

namespace account_calculators_test {
namespace {

using table::TVyxRowValues;
using table::TVyxTable;
using table::VyxPtr;

// Columns go in before the key, so the key names a column that already exists. Leaving Key null
// gives a table without a primary key, which one of the cases below depends on.
VyxPtr<TVyxTable> MakeTable(const char* Name, std::initializer_list<const char*> Columns, const char* Key = nullptr) {
  VyxPtr<TVyxTable> t(new TVyxTable(QString::fromLatin1(Name)));
  for (const char* c : Columns) t->Columns()->Add(QString::fromLatin1(c), table::dtAnsiString);
  if (Key) t->SetPrimaryKey(QString::fromLatin1(Key));
  return t;
}

// Values are positional and must follow the order in which MakeTable was given the columns. A
// nullptr becomes a null Variant, which is not the same as an empty string.
TVyxRowValues Row(std::initializer_list<const char*> Values) {
  TVyxRowValues row;
  for (const char* v : Values) row.push_back(v ? rtl::Variant(QString::fromLatin1(v)) : rtl::Variant::Null());
  return row;
}

// Spells a null out as "<null>", so an expectation can tell a null column from one holding an
// empty string.
QString Text(table::TVyxRecord* Row, const char* Column) {
  return Row->GetIsNullN(QString::fromLatin1(Column)) ? QStringLiteral("<null>")
                                                      : Row->GetDataN(QString::fromLatin1(Column)).ToString();
}

// Bank accounts: B1 clears itself, B2 is cleared through B1.
VyxPtr<TVyxTable> BankAccs() {
  VyxPtr<TVyxTable> t = MakeTable("BANKACC", {"BANKACCID", "CLEARINGBANKACCID"}, "BANKACCID");
  t->Insert(Row({"B1", "B1"}));
  t->Insert(Row({"B2", "B1"}));
  return t;
}

TEST(TrdAccCalculator, FillsTheClearingBankAccountAndTheFirstLevelFlag) {
  VyxPtr<TVyxTable> bankAccs = BankAccs();
  VyxPtr<TVyxTable> trdAccs = MakeTable("TRDACC", {"FIRMID", "TRDACCID", "BANKACCID", "CLEARINGFIRMID",
                                                   "CLEARINGTRDACCID", "CLEARINGBANKACCID", "FIRSTLEVEL"});
  TTrdAccCalculator calc;
  // One calculator is bound once and then used for every case, so a result must depend on the row
  // passed in and not on the row calculated before it.
  calc.Initialize(trdAccs.get(), bankAccs.get());
  struct Case {
    const char* what;
    const char* firm; const char* trdAcc; const char* bankAcc; const char* clearFirm; const char* clearTrdAcc;
    const char* clearBankAcc;  // before
    const char* expectClearBankAcc; const char* expectFirstLevel;
  };
  // First level needs both the firm and the account to equal their clearing counterparts. MC01/T1
  // against MC01/T1 gives "Y" and the row's own B2; MC01/T3 against MC01/T1 gives "N" and B1, read
  // from the BANKACC row of B2. In the last case the accounts match (T5) but the clearing firm is
  // null, which counts as a difference. B9 has no BANKACC row, so "OLD" survives.
  const Case cases[] = {
      {"own clearing firm and account", "MC01", "T1", "B2", "MC01", "T1", nullptr, "B2", "Y"},
      {"a client takes its bank account's clearing account", "MC02", "T2", "B2", "MC01", "T1", nullptr, "B1", "N"},
      {"same firm, another clearing account", "MC01", "T3", "B2", "MC01", "T1", nullptr, "B1", "N"},
      {"an unknown bank account leaves the column", "MC02", "T4", "B9", "MC01", "T1", "OLD", "OLD", "N"},
      {"no clearing firm given", "MC02", "T5", "B2", nullptr, "T5", nullptr, "B1", "N"},
  };
  for (const Case& c : cases) {
    // FIRSTLEVEL starts as null in each row, so the "Y" or "N" checked below can come from
    // Calculate alone.
    VyxPtr<table::TVyxRecord> row(trdAccs->NewRow(
        Row({c.firm, c.trdAcc, c.bankAcc, c.clearFirm, c.clearTrdAcc, c.clearBankAcc, nullptr}), false));
    calc.Calculate(row.get());
    EXPECT_EQ(Text(row.get(), "CLEARINGBANKACCID"), QString::fromLatin1(c.expectClearBankAcc)) << c.what;
    EXPECT_EQ(Text(row.get(), "FIRSTLEVEL"), QString::fromLatin1(c.expectFirstLevel)) << c.what;
  }
}

TEST(TrdAccCalculator, OptionalColumnsAndTablesNarrowWhatIsFilled) {
  VyxPtr<TVyxTable> bankAccs = BankAccs();
  VyxPtr<TVyxTable> noClearBank = MakeTable("BANKACC2", {"BANKACCID"}, "BANKACCID");
  noClearBank->Insert(Row({"B2"}));
  // Holds the same B2 to B1 link as BankAccs but has no key. The expected "<null>" shows that the
  // lookup goes through the primary key and is skipped without one.
  VyxPtr<TVyxTable> noKey = MakeTable("BANKACC3", {"BANKACCID", "CLEARINGBANKACCID"});
  noKey->Insert(Row({"B2", "B1"}));
  struct Case {
    const char* what;
    // The strings' backing arrays live as long as the cases array. A Case copied to somewhere that
    // outlives it would hold dangling lists.
    std::initializer_list<const char*> columns;
    // Borrowed from the pointers above, which must outlive the loop; nullptr stands for having no
    // bank-account table.
    TVyxTable* bankAccs;
    std::initializer_list<const char*> values;
    // Here nullptr means the column is not in the table and is not checked, while "<null>" means
    // the column exists and must be null.
    const char* expectClearBankAcc; const char* expectFirstLevel;
  };
  // Each values list has to match its columns list in length and order. In the first case there is
  // nothing to compare with, so MC02/T2 counts as first-level and gets its own B2 rather than B1.
  const Case cases[] = {
      {"without the clearing columns every row is first-level",
       {"FIRMID", "TRDACCID", "BANKACCID", "CLEARINGBANKACCID", "FIRSTLEVEL"}, bankAccs.get(),
       {"MC02", "T2", "B2", nullptr, nullptr}, "B2", "Y"},
      {"without the bank-account table the column stays",
       {"FIRMID", "TRDACCID", "BANKACCID", "CLEARINGFIRMID", "CLEARINGTRDACCID", "CLEARINGBANKACCID", "FIRSTLEVEL"},
       nullptr, {"MC02", "T2", "B2", "MC01", "T1", nullptr, nullptr}, "<null>", "N"},
      {"a bank-account table without its clearing column",
       {"FIRMID", "TRDACCID", "BANKACCID", "CLEARINGFIRMID", "CLEARINGTRDACCID", "CLEARINGBANKACCID", "FIRSTLEVEL"},
       noClearBank.get(), {"MC02", "T2", "B2", "MC01", "T1", nullptr, nullptr}, "<null>", "N"},
      {"a bank-account table without a primary key",
       {"FIRMID", "TRDACCID", "BANKACCID", "CLEARINGFIRMID", "CLEARINGTRDACCID", "CLEARINGBANKACCID", "FIRSTLEVEL"},
       noKey.get(), {"MC02", "T2", "B2", "MC01", "T1", nullptr, nullptr}, "<null>", "N"},
      {"only the flag", {"FIRMID", "TRDACCID", "BANKACCID", "CLEARINGFIRMID", "CLEARINGTRDACCID", "FIRSTLEVEL"},
       bankAccs.get(), {"MC01", "T1", "B2", "MC01", "T1", nullptr}, nullptr, "Y"},
      {"only the clearing account", {"FIRMID", "TRDACCID", "BANKACCID", "CLEARINGFIRMID", "CLEARINGTRDACCID",
       "CLEARINGBANKACCID"}, bankAccs.get(), {"MC02", "T2", "B2", "MC01", "T1", nullptr}, "B1", nullptr},
  };
  for (const Case& c : cases) {
    // Columns differ from case to case, so the table and the calculator are built anew for each.
    VyxPtr<TVyxTable> trdAccs = MakeTable("TRDACC", c.columns);
    TTrdAccCalculator calc;
    calc.Initialize(trdAccs.get(), c.bankAccs);
    VyxPtr<table::TVyxRecord> row(trdAccs->NewRow(Row(c.values), false));
    calc.Calculate(row.get());
    // Text must not be asked for a column the case left out, hence the guard on both checks.
    if (c.expectClearBankAcc) EXPECT_EQ(Text(row.get(), "CLEARINGBANKACCID"), QString::fromLatin1(c.expectClearBankAcc)) << c.what;
    if (c.expectFirstLevel) EXPECT_EQ(Text(row.get(), "FIRSTLEVEL"), QString::fromLatin1(c.expectFirstLevel)) << c.what;
  }
}

TEST(TrdAccCalculator, RequiredColumnsMustExist) {
  // Leaves out one required column per pass and keeps the other two, so the error can be tied to
  // that column.
  for (const char* missing : {"FIRMID", "TRDACCID", "BANKACCID"}) {
    std::vector<const char*> names;
    for (const char* c : {"FIRMID", "TRDACCID", "BANKACCID"})
      if (QByteArray(c) != missing) names.push_back(c);
    // Built by hand because MakeTable takes an initializer_list, which cannot be made from a
    // vector filled at run time.
    VyxPtr<TVyxTable> trdAccs(new TVyxTable(QStringLiteral("TRDACC")));
    for (const char* c : names) trdAccs->Columns()->Add(QString::fromLatin1(c), table::dtAnsiString);
    TTrdAccCalculator calc;
    try {
      calc.Initialize(trdAccs.get(), nullptr);
      // Reached only when Initialize returns normally; without this line a calculator that
      // accepted the table would pass the test.
      ADD_FAILURE() << "no error without " << missing;
    } catch (const table::EVyxError& e) {
      // The message has to name the absent column, so an unrelated EVyxError does not satisfy the
      // test.
      EXPECT_TRUE(e.Message().contains(QString::fromLatin1(missing))) << e.Message().toStdString();
    }
  }
}

}  // namespace
}  // namespace account_calculators_test

}  // namespace marketdata
