// The collateral after a risk-parameters change on the simulated market: the
// local table as the configuration makes it, the check of each imported
// row, loading files (a partial import counts), and the unified limit under
// the loaded discounts against a risk model the test changes itself.
#include "edition/calculators_risk_change.h"

#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <memory>

#include "controls/edit/lookup_combo.h"
#include "edition/custom_risk_params.h"
#include "edition/utl_provider.h"
#include "elements/firm_account_frames.h"
#include "marketdata/import/text_import.h"
#include "risk/assets.h"
#include "risk/calculator.h"
#include "risk/domain.h"
#include "risk/numeric_functions.h"
#include "risk/price_levels.h"
#include "risk/wealth.h"
#include "table/column.h"
#include "table/table_column_list.h"
#include "transactions/transaction_dialog.h"
#include "calculators_test_kit.h"

namespace edition {
namespace {

using test::ModalAnswers;
using whatiftest::kFirm;
using whatiftest::S;

// The account with the positive unified limit.
constexpr const char* kAccount = test::kFourCurrencies;

// Discounts of one asset in percent; d1, d2 and d3 belong to price-range levels 1, 2 and 3.
struct Discounts {
  const char* asset;
  double d1, d2, d3;
};

// Opens the dialog without the main window's menu and computes the expected limit independently,
// so the dialog's figure is compared with a model it had no part in.
class RiskChangeOnSimulator : public test::CalculatorSession {
protected:
  void SetUp() override {
    CalculatorSession::SetUp();
    RegisterRiskChangeProvisionDialog();
  }
  void TearDown() override {
    transactions::UnregisterTransactionDialogClass(S(TdlgRiskChangeProvision::kClassName));
    CalculatorSession::TearDown();
  }

  // Creates the dialog by its class name, which works only after SetUp has registered it, and
  // returns it once the account frame has something to choose from. The caller owns the dialog.
  std::unique_ptr<TdlgRiskChangeProvision> Open() {
    std::unique_ptr<TdlgRiskChangeProvision> dialog(static_cast<TdlgRiskChangeProvision*>(
        transactions::CreateHBDialog(S(TdlgRiskChangeProvision::kClassName), nullptr, Manager(),
                                     kit.Window->MainStore(), nullptr, transactions::dmEnter)));
    // An empty set of parameters: the dialog starts with no saved choices.
    table::TVyxParams none;
    dialog->RestoreParams(&none);
    EXPECT_TRUE(zyntest::WaitUntil([&] {
      dialog->frmFirmBankAcc->InitiateAction();
      return dialog->frmFirmBankAcc->ListedCount() > 0;
    }));
    return dialog;
  }

  QString WriteFile(const char* Name, const QString& Text) {
    const QString path = folder.filePath(S(Name));
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The text may still be in the file's buffer after this call; the QFile is destroyed on
    // return, which writes it out before the caller passes the path on.
    file.write(Text.toUtf8());
    return path;
  }

  // The account's unified limit with these discounts on a fresh model.
  double Limit(std::initializer_list<Discounts> Changes) {
    // A provider of its own for each call, so discounts changed for one expected value do not leak
    // into the next.
    TUTLProvider provider(module.get());
    risk::TRMDomain* domain = provider.GetDomain();
    // The discounts are changed before the wealth and the calculator are made, so both are built
    // on the altered model. An empty list leaves the model's own discounts and gives the plain
    // limit.
    for (const Discounts& d : Changes) {
      risk::TRMAsset* asset = domain->Assets()->Find(S(d.asset));
      EXPECT_NE(asset, nullptr) << d.asset;
      if (!asset) continue;
      asset->PriceRanges()->Update(1, d.d1, true);
      asset->PriceRanges()->Update(2, d.d2, true);
      asset->PriceRanges()->Update(3, d.d3, true);
    }
    std::unique_ptr<risk::TRMWealth> wealth(provider.GetWealth(S(kFirm), S(kAccount)));
    // Declared after the wealth and the provider, so it is destroyed before them.
    std::unique_ptr<risk::TRMCalculator> calc(provider.NewCalculator(S(kFirm), S(kAccount), nullptr));
    return calc->Calculate();
  }

  // The dialog recalculates in its idle step, so UpdateActions is repeated until Done holds.
  // Returns false when the wait runs out.
  template <class F>
  bool Settle(TdlgRiskChangeProvision* Dialog, F&& Done) {
    return zyntest::WaitUntil([&] {
      Dialog->UpdateActions();
      return Done();
    });
  }

  // Outlives TearDown, so the files stay readable until the session is gone; the directory is then
  // removed with its contents.
  QTemporaryDir folder;
};

TEST_F(RiskChangeOnSimulator, TheLocalTableIsKeyedByAssetWithThreeFixedDiscountsAndTheAssetsName) {
  table::TVyxTable* params = Table(kCustomRiskParamsTable);
  ASSERT_NE(params, nullptr);
  table::TVyxColumn* asset = params->Columns()->GetName(S("ASSET"));
  EXPECT_TRUE(asset->IsPrimaryKey());
  EXPECT_EQ(asset->Length(), 12);
  for (const char* name : {"DISCOUNT1", "DISCOUNT2", "DISCOUNT3"}) {
    table::TVyxColumn* column = params->Columns()->GetName(S(name));
    // Six digits, three of them decimals: a currency value.
    EXPECT_EQ(column->DataType(), table::dtCurrency) << name;
    EXPECT_EQ(column->Decimals(), 3) << name;
    EXPECT_EQ(column->Length(), 6) << name;
  }
  // Find answers null for a missing column, which makes the absence a plain test failure.
  EXPECT_NE(params->Columns()->Find(S("ASSET.TEXT")), nullptr);
}

TEST_F(RiskChangeOnSimulator, EachDiscountIsPresentAndFromZeroToAHundred) {
  auto helper = table::CreateHelper<TCustomRiskParamsTable>(kit.Window->MainStore());
  struct Case {
    rtl::Variant d1, d2, d3;
    const char* error;  // "" when the row passes
  };
  // Stands for a column with no value; the message then shows empty quotes.
  const rtl::Variant null = rtl::Variant::Null();
  // Columns are checked in order and the first bad one ends the check: with 200 and 300 in the
  // first two, only DISCOUNT1 is reported. Both ends of the range, 0 and 100, pass.
  const Case cases[] = {
      {10.0, 20.0, 30.0, ""},
      {0.0, 0.0, 0.0, ""},
      {100.0, 100.0, 100.0, ""},
      {10.0, 100.5, 30.0, "DISCOUNT2: Value \"100.5\" should be in range 0..100%"},
      {null, 10.0, 10.0, "DISCOUNT1: Value \"\" should be in range 0..100%"},
      {-0.001, 10.0, 10.0, "DISCOUNT1: Value \"-0.001\" should be in range 0..100%"},
      {10.0, 10.0, null, "DISCOUNT3: Value \"\" should be in range 0..100%"},
      {200.0, 300.0, 10.0, "DISCOUNT1: Value \"200\" should be in range 0..100%"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.error);
    // Each case gets a new row, so values of an earlier case can't affect it.
    table::VyxPtr<table::TVyxRecord> row(helper->Table()->NewRow(true));
    row->SetDataN(S("ASSET"), S("USD"));
    row->SetDataN(S("DISCOUNT1"), c.d1);
    row->SetDataN(S("DISCOUNT2"), c.d2);
    row->SetDataN(S("DISCOUNT3"), c.d3);
    try {
      CheckDiscounts(*helper, row.get());
      // Reached only when nothing was thrown, so a case that expects a message fails here if the
      // check lets the row through.
      EXPECT_STREQ(c.error, "");
    } catch (const marketdata::EImportColumnError& e) {
      EXPECT_EQ(e.Message(), S(c.error));
    }
  }
}

TEST_F(RiskChangeOnSimulator, LoadedDiscountsGiveTheLimitAndStayForAssetsALaterFileLeavesOut) {
  std::unique_ptr<TdlgRiskChangeProvision> dialog = Open();
  dialog->frmFirmBankAcc->lcBankAcc->SetKeyValue(S(kAccount));
  // Nothing loaded: nothing to calculate.
  for (int i = 0; i < 3; ++i) dialog->UpdateActions();
  EXPECT_FALSE(dialog->Calculate->isEnabled());
  EXPECT_EQ(dialog->lbProvision->toPlainText(), S("not calculated"));
  EXPECT_EQ(dialog->edFileName->text(), S("< not loaded >"));

  // The limit under the model's own discounts, kept to show that the loaded ones really change the
  // figure.
  const double plain = Limit({});
  ModalAnswers answers;
  // A row of an asset the store does not know is refused; the file counts
  // as loaded and that asset changes nothing.
  dialog->LoadRiskParams(WriteFile("first.csv", S("ASSET\tDISCOUNT1\tDISCOUNT2\tDISCOUNT3\n"
                                                  "USD\t30\t35\t40\n"
                                                  "NOSUCH\t1\t2\t3\n")));
  EXPECT_TRUE(dialog->RiskParamsLoaded());
  EXPECT_EQ(dialog->edFileName->text(), folder.filePath(S("first.csv")));
  // One record out of two rows: USD went in and NOSUCH did not.
  EXPECT_EQ(dialog->CustomRiskParams()->Table()->Records()->Count(), 1);
  ASSERT_TRUE(Settle(dialog.get(), [&] { return !dialog->NeedToCalculate(); }));
  const double first = Limit({{"USD", 30, 35, 40}});
  // Without this difference the comparison below would also hold for a dialog that ignored the
  // file.
  EXPECT_NE(first, plain);
  // Compared as text, formatted the way the dialog shows it, so differences beyond the second
  // decimal do not matter.
  EXPECT_EQ(dialog->lbProvision->toPlainText(), risk::FormatAmount(true, 2, first));

  // The second file leaves USD out: its discounts stay. The euro has no
  // market-risk levels: its row changes nothing.
  dialog->LoadRiskParams(WriteFile("second.csv", S("ASSET\tDISCOUNT1\tDISCOUNT2\tDISCOUNT3\nEUR\t50\t50\t50\n")));
  // The table now holds the euro row alone, since each load replaces its contents. The dollar
  // discounts must therefore survive outside the table, which the unchanged figure below confirms.
  EXPECT_EQ(dialog->CustomRiskParams()->Table()->Records()->Count(), 1);
  ASSERT_TRUE(Settle(dialog.get(), [&] { return !dialog->NeedToCalculate(); }));
  EXPECT_EQ(dialog->lbProvision->toPlainText(), risk::FormatAmount(true, 2, first));

  // A refused discount: the user hears which column and which value.
  answers.Shown.clear();
  dialog->LoadRiskParams(WriteFile("third.csv", S("ASSET\tDISCOUNT1\tDISCOUNT2\tDISCOUNT3\n"
                                                  "USD\t10\t10\t10\n"
                                                  "EUR\t10\t100.5\t10\n")));
  EXPECT_TRUE(dialog->RiskParamsLoaded());
  // The dollar row before the refused euro row is kept, so one bad row does not undo the good
  // ones.
  EXPECT_EQ(dialog->CustomRiskParams()->Table()->Records()->Count(), 1);
  // The importer shows the message with typographic quotes.
  const QString shown = answers.Shown.join(u'\n');
  EXPECT_TRUE(shown.contains(S("DISCOUNT2: Value")) && shown.contains(S("100.5")) &&
              shown.contains(S("should be in range 0..100%")))
      << shown.toStdString();
  ASSERT_TRUE(Settle(dialog.get(), [&] { return !dialog->NeedToCalculate(); }));
  // The euro is not listed because its row was refused; the dollar's new 10, 10, 10 replace the
  // earlier 30, 35, 40.
  const double third = Limit({{"USD", 10, 10, 10}});
  EXPECT_NE(third, first);
  EXPECT_EQ(dialog->lbProvision->toPlainText(), risk::FormatAmount(true, 2, third));

  // Missing data: the message, and the last figure stays.
  table::TVyxRecord* past = AddPastMoney(kAccount);
  // Emptied so that the count below covers this calculation alone.
  answers.Shown.clear();
  // Called directly instead of through the idle step, so the message and the unchanged figure can
  // be checked as soon as it returns.
  dialog->CalculateExecute();
  ASSERT_EQ(answers.Shown.size(), 1);
  EXPECT_TRUE(answers.Shown[0].startsWith(S("Could not perform calculations"))) << answers.Shown[0].toStdString();
  EXPECT_EQ(dialog->lbProvision->toPlainText(), risk::FormatAmount(true, 2, third));
  // Missing data is reported separately from an overflow and must not raise that flag.
  EXPECT_FALSE(dialog->Overflow());
  // Removes the old-dated row, so what follows is caused by the file and not by the missing data.
  past->Delete();

  // A file that fails whole unloads: nothing to calculate until the next one.
  dialog->LoadRiskParams(WriteFile("fourth.csv", S("NOTHING\tKNOWN\n1\t2\n")));
  // None of the file's columns is known, unlike the partial imports above, so the file does not
  // count as loaded at all.
  EXPECT_FALSE(dialog->RiskParamsLoaded());
  EXPECT_EQ(dialog->edFileName->text(), S("< not loaded >"));
  // The action's state and the shown text follow in the idle step, not in the load itself.
  dialog->UpdateActions();
  EXPECT_FALSE(dialog->Calculate->isEnabled());
  EXPECT_EQ(dialog->lbProvision->toPlainText(), S("not calculated"));
}

}  // namespace
}  // namespace edition
