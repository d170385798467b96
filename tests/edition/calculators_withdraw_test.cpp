// The withdrawable-assets calculators on the simulated market: the amounts a
// user may type, the one-currency maxima and the several-currency result
// against a calculator the test builds from the same rows, "n/a" under a
// negative unified limit, the "all but one" rule and the maximum's tolerance.
#include "edition/calculators_withdraw.h"

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QTest>
#include <algorithm>
#include <cmath>
#include <memory>

#include "controls/edit/lookup_combo.h"
#include "controls/tree/tree_options.h"
#include "controls/treegrid/tree_grid.h"
#include "edition/utl_provider.h"
#include "elements/firm_account_frames.h"
#include "forms/task_dialog.h"
#include "foundation/text/string_list.h"
#include "risk/accounts.h"
#include "risk/calculator.h"
#include "risk/trading/order_handler.h"
#include "risk/wealth.h"
#include "rtl/format_settings.h"
#include "transactions/transaction_dialog.h"
#include "calculators_test_kit.h"

namespace edition {
namespace {

using whatiftest::kFirm;
using whatiftest::S;

using test::kFourCurrencies;
using test::kNegative;

TEST(WdAssetsAmount, TypedAmounts) {
  struct Case {
    const char* text;
    bool valid;
    double value;
  };
  // Blank text counts as a valid zero, and either separator is accepted. Amounts are rounded to
  // two decimals: 1.234 gives 1.23 and 1.235 gives 1.24.
  const Case cases[] = {
      {"", true, 0},
      {"  ", true, 0},
      {"1.234", true, 1.23},
      {"1.235", true, 1.24},
      {"1,5", true, 1.5},
      {"12", true, 12},
      {"0", true, 0},
      {"9999999999999.99", true, 9999999999999.99},
      // 14 integer digits: 17 characters with the decimals.
      {"99999999999999", true, 99999999999999.0},
      // 15 integer digits: the 2-decimal text has 18 characters.
      {"100000000000000", false, 0},
      // 17 digits: 20 characters.
      {"12345678901234567", false, 0},
      {"-1", false, 0},
      {"-0.01", false, 0},
      {"abc", false, 0},
      {"1.2.3", false, 0},
  };
  for (const Case& c : cases) {
    // No valid case expects a negative amount, so a parser that returns true without writing the
    // value is caught.
    double value = -7;
    EXPECT_EQ(TryParseAmount(S(c.text), value), c.valid) << c.text;
    // For refused text only the return value is checked; what is left in value is not part of the
    // rule.
    if (c.valid) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
  }
}

using test::ModalAnswers;

// Runs the withdrawal dialogs beside a provider and calculator of the test's own. Expected amounts
// come from Provision, shown ones from the dialog's rows and from Cell.
class WdAssetsOnSimulator : public test::CalculatorSession {
protected:
  void SetUp() override {
    CalculatorSession::SetUp();
    RegisterWdAssetsDialogs();
  }
  void TearDown() override {
    // The registrations are global, so both classes are taken out again before the session they
    // worked with ends.
    for (const char* name : {TdlgWdAssetsSingleCurr::kClassName, TdlgWdAssetsMultipleCurrs::kClassName})
      transactions::UnregisterTransactionDialogClass(S(name));
    CalculatorSession::TearDown();
  }

  template <class T>
  std::unique_ptr<T> Open(const char* BankAcc) {
    return OpenCalculator<T>(BankAcc);
  }

  // Idle steps until Done holds.
  template <class T, class F>
  bool Settle(T* Dialog, F&& Done) {
    // Returns false when the time runs out, so callers wrap it in an assertion and do not go on
    // with an unfinished dialog.
    return zyntest::WaitUntil([&] {
      Dialog->UpdateActions();
      return Done();
    });
  }

  // The codes in the order the module lists them; the single-currency test relies on the grid rows
  // having the same order.
  QStringList Currencies(const char* BankAcc) {
    foundation::StringList list;
    module->GetCurrencyList(S(kFirm), S(BankAcc), &list);
    QStringList out;
    for (int i = 0; i < list.Count(); ++i) out << list[i];
    return out;
  }

  // The provision of Asset after the collateral changes, by a provider of the test's own.
  double Provision(const char* BankAcc, const QString& Asset, const std::vector<std::pair<QString, double>>& Collateral,
                   bool* Ok = nullptr) {
    // A new provider on each call, so collateral changes made for one expected amount never reach
    // another.
    TUTLProvider provider(module.get());
    std::unique_ptr<risk::TRMWealth> wealth(provider.GetWealth(S(kFirm), S(BankAcc)));
    std::unique_ptr<risk::TRMCalculator> calc(provider.NewCalculator(S(kFirm), S(BankAcc), nullptr));
    // A negative amount is money taken out. The changes are applied to this calculator before the
    // provision is asked for, so the result describes the account after the withdrawals.
    for (const auto& [asset, amount] : Collateral)
      provider.Handler()->AlterCollateral(calc.get(), risk::uamAppend, risk::kDefaultAccount, asset, amount);
    double provision = 0;
    // Success is kept apart from the amount: a zero provision may be a real result, so callers
    // that care must look at Ok.
    const bool ok = provider.Handler()->CalculateProvision(nullptr, calc.get(), S(BankAcc), Asset, provision);
    if (Ok) *Ok = ok;
    // Released explicitly while the wealth and the provider it was built from are still alive.
    calc.reset();
    return provision;
  }

  // Walks Row nodes on from the first one. Columns are 0 for the currency, 1 for its maximum, 2
  // for the required amount and 3 for the calculated one.
  QString Cell(TdlgWdAssetsBase* Dialog, int Row, int Column) {
    controls::PVirtualNode node = Dialog->vtCurrs->GetFirst();
    for (int i = 0; i < Row && node; ++i) node = Dialog->vtCurrs->GetNext(node);
    return Dialog->vtCurrs->GetText(node, Column);
  }
};

TEST_F(WdAssetsOnSimulator, SingleCurrencyMaximaAreTheProvisionsOfACalculatorOnTheSameRows) {
  const QStringList currencies = Currencies(kFourCurrencies);
  // Later loops index rows by this list, so a different count ends the test here.
  ASSERT_EQ(currencies.size(), 4) << currencies.join(u',').toStdString();
  for (const char* code : {"SUR", "USD", "EUR", "CNY"}) EXPECT_TRUE(currencies.contains(S(code))) << code;

  std::unique_ptr<TdlgWdAssetsSingleCurr> dialog = Open<TdlgWdAssetsSingleCurr>(kFourCurrencies);
  ASSERT_TRUE(Settle(dialog.get(), [&] { return dialog->Currencies()->Count() == 4 && !dialog->NeedToCalculate(); }));
  EXPECT_EQ(dialog->vtCurrs->RootNodeCount(), 4u);
  for (int i = 0; i < currencies.size(); ++i) {
    SCOPED_TRACE(currencies[i].toStdString());
    TCurrency* row = dialog->Currencies()->GetCurr(currencies[i]);
    bool ok = false;
    // A negative provision is what the account can spare, so its sign is turned and a shortage
    // becomes zero: -500 allows 500, while 20 allows nothing.
    const double expected = std::max(-Provision(kFourCurrencies, currencies[i], {}, &ok), 0.0);
    EXPECT_TRUE(ok);
    EXPECT_FALSE(row->IsError());
    // Half of the smallest shown unit: amounts this close agree to within rounding at two
    // decimals.
    EXPECT_NEAR(row->Maximum(), expected, 0.005);
    EXPECT_GT(row->Maximum(), 0);
    // Shows also that row i of the grid is currency i of the module's list.
    EXPECT_EQ(Cell(dialog.get(), i, 0), currencies[i]);
    EXPECT_EQ(Cell(dialog.get(), i, 1), FormatPrice(row->Maximum(), true));
  }
  // F9 calculates again on the next idle step, with the tables read anew.
  const double before = dialog->Currencies()->GetCurr(S("SUR"))->Maximum();
  dialog->Calculate->trigger();
  // The action only marks the calculation as due; the figures change in a following idle step.
  // Checking the flag first proves that the wait below is for a new run and not the old one.
  EXPECT_TRUE(dialog->NeedToCalculate());
  ASSERT_TRUE(Settle(dialog.get(), [&] { return !dialog->NeedToCalculate(); }));
  EXPECT_DOUBLE_EQ(dialog->Currencies()->GetCurr(S("SUR"))->Maximum(), before);
  // The account's wealth is given up after the calculation, so the next one has to build it from
  // the current rows.
  EXPECT_EQ(dialog->Provider()->WealthCount(), 0);
}

TEST_F(WdAssetsOnSimulator, UnderANegativeLimitEveryCurrencyIsNotAvailableAndTheUserIsToldEachTime) {
  // Set up before the dialog, because the calculation and its messages start during the first
  // wait.
  ModalAnswers answers;
  std::unique_ptr<TdlgWdAssetsSingleCurr> dialog = Open<TdlgWdAssetsSingleCurr>(kNegative);
  ASSERT_TRUE(Settle(dialog.get(), [&] { return dialog->Currencies()->Count() == 4 && !dialog->NeedToCalculate(); }));
  for (int i = 0; i < 4; ++i) {
    EXPECT_TRUE(dialog->Currencies()->GetItem(i)->IsError());
    // The stored maximum is zero just as for an account with nothing to spare; only the error flag
    // makes the cell say "n/a".
    EXPECT_EQ(dialog->Currencies()->GetItem(i)->Maximum(), 0);
    EXPECT_EQ(Cell(dialog.get(), i, 1), S("n/a"));
  }
  // One message for each currency, as every maximum is a calculation of its own.
  ASSERT_EQ(answers.Shown.size(), 4) << answers.Shown.join(u'\n').toStdString();
  for (const QString& text : answers.Shown) EXPECT_TRUE(text.contains(S("margin call"))) << text.toStdString();
}

TEST_F(WdAssetsOnSimulator, MissingDataLeavesEveryMaximumAtZeroAfterTheMessage) {
  // Added before the dialog opens, so its very first calculation meets the missing data.
  AddPastMoney(kFourCurrencies);
  ModalAnswers answers;
  std::unique_ptr<TdlgWdAssetsSingleCurr> dialog = Open<TdlgWdAssetsSingleCurr>(kFourCurrencies);
  ASSERT_TRUE(Settle(dialog.get(), [&] { return dialog->Currencies()->Count() == 4 && !dialog->NeedToCalculate(); }));
  // One message for four currencies: the failure concerns the account as a whole and is told once,
  // unlike the margin call above.
  ASSERT_EQ(answers.Shown.size(), 1);
  EXPECT_TRUE(answers.Shown[0].startsWith(S("Could not perform calculations"))) << answers.Shown[0].toStdString();
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(dialog->Currencies()->GetItem(i)->Maximum(), 0);
    // No currency is marked as an error, so the cells show "0.00" and not "n/a".
    EXPECT_FALSE(dialog->Currencies()->GetItem(i)->IsError());
    EXPECT_EQ(Cell(dialog.get(), i, 1), S("0.00"));
  }
  EXPECT_FALSE(dialog->Overflow());
}

TEST_F(WdAssetsOnSimulator, SeveralCurrenciesProposeTheOthersInFullAndComputeTheBaseCurrency) {
  std::unique_ptr<TdlgWdAssetsMultipleCurrs> dialog = Open<TdlgWdAssetsMultipleCurrs>(kFourCurrencies);
  TCurrencies* currs = nullptr;
  // The pointer is fetched again at each poll and kept for the rest of the test. A specified
  // dollar row means that the proposal is in place, not merely the list of currencies.
  ASSERT_TRUE(Settle(dialog.get(), [&] {
    currs = dialog->Currencies();
    return currs->Count() == 4 && currs->GetCurr(S("USD"))->Specified();
  }));
  // The maxima are the larger of today's settled and planned money.
  risk::TRMHandlingParams params;
  // The same two transfers are left out as in the dialog's own reading of the positions; with
  // other settings the exact comparison of the maxima would not hold.
  params.SkipIncomeTransfer = true;
  params.SkipProfileTransfer = true;
  TUTLProvider provider(module.get());
  std::unique_ptr<risk::TRMWealth> wealth(provider.GetWealth(S(kFirm), S(kFourCurrencies)));
  std::vector<std::pair<QString, double>> collateral;
  for (int i = 0; i < currs->Count(); ++i) {
    TCurrency* row = currs->GetItem(i);
    SCOPED_TRACE(row->Asset().toStdString());
    double settled = 0, planned = 0;
    wealth->GetT0Position(risk::kDefaultAccount, row->Asset(), &params, settled, planned, provider.GetDomain());
    // The larger of the two amounts counts, never below zero: 100 settled and 80 planned give 100,
    // and two negative amounts give 0.
    EXPECT_DOUBLE_EQ(row->Maximum(), std::max({settled, planned, 0.0}));
    EXPECT_GT(row->Maximum(), 0);
    if (row->Asset() == S("SUR")) {
      // Roubles are the base currency here and stay empty, because one currency has to be left for
      // the dialog to compute.
      EXPECT_FALSE(row->Specified());
      EXPECT_EQ(Cell(dialog.get(), i, 2), QString());
    } else {
      EXPECT_TRUE(row->Specified());
      EXPECT_DOUBLE_EQ(row->Required(), row->Maximum());
      // Stored with a minus sign, since Provision adds the amounts to the collateral and these are
      // leaving the account.
      collateral.emplace_back(row->Asset(), -row->Required());
    }
    // Nothing calculated yet.
    EXPECT_EQ(Cell(dialog.get(), i, 3), QString());
  }
  wealth.reset();

  // The model gives roubles no lower price to size the search by: their
  // amount is not available.
  ModalAnswers answers;
  dialog->Calculate->trigger();
  ASSERT_TRUE(Settle(dialog.get(), [&] { return dialog->Calculated(); }));
  EXPECT_TRUE(answers.Shown.isEmpty()) << answers.Shown.join(u'\n').toStdString();
  TCurrency* base = currs->GetCurr(S("SUR"));
  bool ok = true;
  // Only the success flag is used: the test asks its own calculator whether an amount exists and
  // expects the dialog to agree.
  Provision(kFourCurrencies, S("SUR"), collateral, &ok);
  EXPECT_EQ(base->IsError(), !ok);
  for (int i = 0; i < currs->Count(); ++i) {
    TCurrency* row = currs->GetItem(i);
    if (row != base) {
      // Currencies with a given amount are not computed; their result repeats what was asked for.
      EXPECT_DOUBLE_EQ(row->Calced(), row->Required()) << row->Asset().toStdString();
      EXPECT_EQ(Cell(dialog.get(), i, 3), FormatPrice(row->Calced(), true));
    } else if (base->IsError()) {
      EXPECT_EQ(Cell(dialog.get(), i, 3), S("n/a"));
    }
  }

  // Roubles and the others given, dollars computed: what is left after the
  // others leave, no more than the dollars' maximum.
  TCurrency* usd = currs->GetCurr(S("USD"));
  // Built anew, because the earlier list left out roubles and held full amounts. It now gets half
  // the maximum of everything except dollars.
  collateral.clear();
  for (int i = 0; i < currs->Count(); ++i) {
    TCurrency* row = currs->GetItem(i);
    if (row == usd) {
      // Exactly one currency may be without an amount, so emptying this row makes dollars the
      // computed one.
      row->SetSpecified(false);
    } else {
      row->SetRequired(row->Maximum() / 2);
      collateral.emplace_back(row->Asset(), -row->Required());
    }
  }
  dialog->Calculate->trigger();
  // Calculated was already true after the first run, so the wait looks at NeedToCalculate and the
  // result is asserted separately.
  ASSERT_TRUE(Settle(dialog.get(), [&] { return !dialog->NeedToCalculate(); }));
  ASSERT_TRUE(dialog->Calculated());
  // What can be spared after the other withdrawals is capped by the currency's own maximum: with
  // 900 to spare and a maximum of 600 the answer is 600.
  const double expected = std::min(-Provision(kFourCurrencies, S("USD"), collateral, &ok), usd->Maximum());
  EXPECT_TRUE(ok);
  EXPECT_FALSE(usd->IsError());
  EXPECT_NEAR(usd->Calced(), expected, 0.005);
  EXPECT_GT(usd->Calced(), 0);
  for (int i = 0; i < currs->Count(); ++i) {
    if (currs->GetItem(i) == usd) EXPECT_EQ(Cell(dialog.get(), i, 3), FormatPrice(usd->Calced(), true));
  }

  // Clear empties the amounts and the results.
  dialog->Clear->trigger();
  EXPECT_FALSE(dialog->Calculated());
  for (int i = 0; i < currs->Count(); ++i) {
    EXPECT_FALSE(currs->GetItem(i)->Specified());
    EXPECT_EQ(Cell(dialog.get(), i, 2), QString());
    EXPECT_EQ(Cell(dialog.get(), i, 3), QString());
  }
}

TEST_F(WdAssetsOnSimulator, AllCurrenciesButOneAndNoneAboveItsMaximum) {
  std::unique_ptr<TdlgWdAssetsMultipleCurrs> dialog = Open<TdlgWdAssetsMultipleCurrs>(kFourCurrencies);
  ASSERT_TRUE(Settle(dialog.get(), [&] {
    return dialog->Currencies()->Count() == 4 && dialog->Currencies()->GetCurr(S("USD"))->Specified();
  }));
  TCurrencies* currs = dialog->Currencies();
  const QString onlyOne = S("Please, specify required amount for all currencies except one.");
  struct Case {
    const char* specified;  // the currencies given an amount
    double eurAbove;        // what EUR asks above its maximum
    const char* message;    // "" for a result
  };
  // Four currencies need three amounts. Two, one or none leave too many open, and four leave
  // nothing to compute. The last case has the right number, so it reaches the check against the
  // maximum.
  const Case cases[] = {
      {"SUR,EUR,CNY", 0, ""},
      {"SUR,EUR", 0, "all but one"},
      {"EUR", 0, "all but one"},
      {"SUR,USD,EUR,CNY", 0, "all but one"},
      {"", 0, "all but one"},
      {"SUR,EUR,CNY", 0.01, "Required amount in EUR should be less then or equal to maximal amount."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.specified) + " +" + std::to_string(c.eurAbove));
    const QStringList given = S(c.specified).split(u',', Qt::SkipEmptyParts);
    // Drops the amounts of the previous case; otherwise "SUR,EUR" would still have the yuan amount
    // and look like three.
    dialog->ClearExecute();
    for (int i = 0; i < currs->Count(); ++i) {
      TCurrency* row = currs->GetItem(i);
      if (given.contains(row->Asset())) row->SetRequired(row->Maximum() / 2);
    }
    // Replaces the half set above. With eurAbove at 0 the euro asks for exactly its maximum, which
    // must pass; 0.01 more must be refused.
    if (given.contains(S("EUR"))) {
      TCurrency* eur = currs->GetCurr(S("EUR"));
      eur->SetRequired(eur->Maximum() + c.eurAbove);
    }
    // New for each case, so the count of messages starts at zero.
    ModalAnswers answers;
    // Called directly, so the outcome is known on return without idle steps.
    dialog->CalculateWithdrawal();
    if (*c.message) {
      ASSERT_EQ(answers.Shown.size(), 1);
      // The table's short "all but one" stands for the long sentence; other messages are used as
      // written.
      const QString expected = QByteArray(c.message) == "all but one" ? onlyOne : S(c.message);
      EXPECT_TRUE(answers.Shown[0].contains(expected)) << answers.Shown[0].toStdString();
      EXPECT_FALSE(dialog->Calculated());
    } else {
      EXPECT_TRUE(answers.Shown.isEmpty()) << answers.Shown.join(u'\n').toStdString();
      EXPECT_TRUE(dialog->Calculated());
      // Dollars are the currency left open in the case that succeeds.
      EXPECT_FALSE(currs->GetCurr(S("USD"))->IsError());
    }
    // A calculation never keeps the account's wealth.
    EXPECT_EQ(dialog->Provider()->WealthCount(), 0);
  }
}

TEST_F(WdAssetsOnSimulator, TheRequiredColumnAloneIsEditedAsANumberAndCopiedUnformatted) {
  std::unique_ptr<TdlgWdAssetsMultipleCurrs> dialog = Open<TdlgWdAssetsMultipleCurrs>(kFourCurrencies);
  ASSERT_TRUE(Settle(dialog.get(), [&] {
    return dialog->Currencies()->Count() == 4 && dialog->Currencies()->GetCurr(S("USD"))->Specified();
  }));
  dialog->show();
  QApplication::processEvents();
  controls::TVirtualStringTreeGrid* grid = dialog->vtCurrs;
  controls::TVirtualStringTreeModel* tree = grid->Tree();
  grid->setFocus();
  TCurrencies* currs = dialog->Currencies();
  // The last row is used throughout, whichever currency it holds, so Enter's move down has no row
  // below to go to.
  const int row = int(currs->Count()) - 1;
  TCurrency* currency = currs->GetItem(row);
  // An amount above a thousand with a fraction, so the formatted and unformatted texts differ.
  currency->SetRequired(1234567.5);

  // A read-only cell: Copy works, the editing actions do not.
  ASSERT_TRUE(grid->MoveFocusTo(controls::TPoint{1, row}, false, {}));
  // The state of the cell actions depends on the focused column, so it is refreshed after each
  // move of the focus.
  dialog->ActionsUpdate();
  EXPECT_TRUE(dialog->CellCopy->isEnabled());
  EXPECT_FALSE(dialog->CellCut->isEnabled());
  EXPECT_FALSE(dialog->CellPaste->isEnabled());
  EXPECT_FALSE(dialog->CellDelete->isEnabled());
  QTest::keyClick(grid, Qt::Key_C, Qt::ControlModifier);
  // The clipboard receives the amount without thousand separators, although the cell shows them.
  EXPECT_EQ(QApplication::clipboard()->text(), FormatPrice(currency->Maximum(), false));
  // A digit typed on a read-only column must not open an editor.
  QTest::keyClick(grid, Qt::Key_5);
  EXPECT_EQ(grid->Editor(), nullptr);

  // The editable cell: all four; Delete clears it.
  ASSERT_TRUE(grid->MoveFocusTo(controls::TPoint{2, row}, false, {}));
  dialog->ActionsUpdate();
  for (QAction* action : {dialog->CellCopy, dialog->CellCut, dialog->CellPaste, dialog->CellDelete})
    EXPECT_TRUE(action->isEnabled()) << action->objectName().toStdString();
  EXPECT_EQ(grid->GetValue(2, row), S("1,234,567.50"));
  QTest::keyClick(grid, Qt::Key_Delete);
  // Deleting takes the amount away instead of setting it to zero; the difference decides which
  // currency is computed.
  EXPECT_FALSE(currency->Specified());
  EXPECT_EQ(grid->GetValue(2, row), QString());

  // Typing a digit opens the number editor with the arrow and Enter options;
  // the menu is set aside meanwhile.
  currency->SetRequired(1234567.5);
  EXPECT_NE(GridPopupMenu(grid), nullptr);
  // The typed digit replaces the cell's content, so the editor starts with "7" and not with the
  // old amount.
  QTest::keyClick(grid, Qt::Key_7);
  auto* editor = dynamic_cast<TNumTreeItemCellEditor*>(grid->Editor());
  // Also fails if the grid opened an editor of another type, because the cast then gives null.
  ASSERT_NE(editor, nullptr);
  EXPECT_TRUE(editor->alignment() & Qt::AlignRight);
  EXPECT_EQ(editor->maxLength(), 17);
  EXPECT_EQ(GridPopupMenu(grid), nullptr);
  const controls::TVTMiscOptions options = tree->TreeOptions()->MiscOptions();
  EXPECT_TRUE(options.Contains(controls::toEditHandlesArrows));
  EXPECT_TRUE(options.Contains(controls::toEditReturnMovesDown));
  EXPECT_EQ(editor->text(), S("7"));
  // Starting from "7": t makes "7000", the comma turns into the decimal point, 5 follows, and x
  // and the minus sign are dropped because this column does not accept them.
  QTest::keyClicks(editor, "t,5x-");
  EXPECT_EQ(editor->text(), S("7000.5"));
  QTest::keyClick(editor, Qt::Key_Return);
  QApplication::processEvents();
  // Enter writes the amount into the row itself; the menu and the options checked next come back
  // to their former state.
  EXPECT_DOUBLE_EQ(currency->Required(), 7000.5);
  EXPECT_EQ(grid->Editor(), nullptr);
  EXPECT_NE(GridPopupMenu(grid), nullptr);
  EXPECT_FALSE(tree->TreeOptions()->MiscOptions().Contains(controls::toEditHandlesArrows));

  // Enter opens the editor on the unformatted text, without the options.
  ASSERT_TRUE(grid->MoveFocusTo(controls::TPoint{2, row}, false, {}));
  // Opening with Enter keeps the present amount, and the arrow and Enter options are set only when
  // typing opens the editor.
  QTest::keyClick(grid, Qt::Key_Return);
  ASSERT_NE(grid->Editor(), nullptr);
  EXPECT_EQ(grid->Editor()->text(), S("7000.50"));
  EXPECT_EQ(tree->EditColumn(), 2);
  // The last argument asks for the formatted text whatever the state of the cell, while GetValue
  // below gives the plain text as long as the cell is being edited.
  EXPECT_EQ(dialog->GetCellText(tree, tree->FocusedNode(), 2, true), S("7,000.50"));
  EXPECT_EQ(grid->GetValue(2, row), S("7000.50"));
  EXPECT_FALSE(tree->TreeOptions()->MiscOptions().Contains(controls::toEditHandlesArrows));
  EXPECT_FALSE(tree->TreeOptions()->MiscOptions().Contains(controls::toEditReturnMovesDown));
  // A wrong amount is refused with the warning; the old one stays.
  ModalAnswers answers;
  // These 17 digits fit the editor's length limit but grow to 20 characters with two decimals, so
  // the refusal comes when the amount is parsed.
  grid->Editor()->setText(S("12345678901234567"));
  // QLineEdit sends textEdited for a user's changes but not for setText, so the signal is emitted
  // by hand to make this count as typing.
  Q_EMIT grid->Editor()->textEdited(grid->Editor()->text());
  grid->Editor()->Finish();
  QApplication::processEvents();
  ASSERT_EQ(answers.Shown.size(), 1);
  EXPECT_TRUE(answers.Shown[0].startsWith(S("Invalid number entered"))) << answers.Shown[0].toStdString();
  // The refused text leaves the earlier amount as it was, neither cleared nor cut short.
  EXPECT_DOUBLE_EQ(currency->Required(), 7000.5);

  // Paste writes the clipboard's amount at once.
  QApplication::clipboard()->setText(S("250.126"));
  grid->setFocus();
  QApplication::processEvents();
  ASSERT_TRUE(grid->MoveFocusTo(controls::TPoint{2, row}, false, {}));
  dialog->ActionsUpdate();
  EXPECT_TRUE(dialog->CellPaste->isEnabled());
  dialog->CellPaste->trigger();
  QApplication::processEvents();
  // Pasting with no editor open writes straight to the row and leaves none behind.
  EXPECT_EQ(grid->Editor(), nullptr);
  EXPECT_DOUBLE_EQ(currency->Required(), 250.13);

  // Closed while a cell is edited: the edit is dropped, nothing is written
  // to the rows the dialog frees.
  grid->setFocus();
  ASSERT_TRUE(grid->MoveFocusTo(controls::TPoint{2, row}, false, {}));
  QTest::keyClick(grid, Qt::Key_3);
  ASSERT_NE(grid->Editor(), nullptr);
  // The dialog is destroyed with its editor open. The events processed afterwards give a late
  // write by the editor its chance to happen, so such a write to freed rows would show up here.
  dialog.reset();
  QApplication::processEvents();
}

}  // namespace
}  // namespace edition
