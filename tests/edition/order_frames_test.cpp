// The edition's order frames on the simulated market with the positions
// module: the maximum line of the quantity and REPO-value frames (its
// states, the "not limited" bounds, a click filling the edit), the
// closing-auction hint of the price frame, the collateral-type chooser's
// items and filters, the full-covered marker on OK, and the deposit value
// frame's order and settle dates.
#include "edition/order_frames.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QIcon>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QToolButton>
#include <cmath>
#include <cstdlib>

#include "edition/ccp_repo_params.h"
#include "edition/repo_baskets.h"
#include "rtl/scope_guard.h"

#include "controls/edit/lookup_combo.h"
#include "elements/account_frames.h"
#include "forms/forms_test_helpers.h"
#include "rtl/number_format.h"
#include "table/params.h"
#include "table/record.h"
#include "table/view.h"
#include "transactions/engine_test_dialog.h"
#include "transactions/repo_leg_frame.h"
#include "transactions/security_frame.h"
#include "elements/order_entry_kit.h"
#include "whatif_session_kit.h"

namespace order_frames_test {

using edition::whatiftest::WhatIfSession;
using edition::whatiftest::kFirm;

namespace {

QString T(const char* Text) { return QString::fromUtf8(Text); }

// A stored row's cell changed as a refresh would.
void SetCell(table::TVyxRecord* Row, const char* Name, const rtl::Variant& Value) {
  Row->Edit();
  Row->SetDataN(QString::fromLatin1(Name), Value);
  Row->Post();
}

uint32_t TextColor(QLabel* Label) { return Label->palette().color(QPalette::WindowText).rgba(); }

// What the dialog's calculator answers; Orders counts the orders built.
struct CalculatorAnswer {
  bool Can = true;
  bool Success = true;
  int64_t MaxQty = 0;
  double MaxValue = 0;
  int Orders = 0;
};

// A buy/sell order dialog with the frames under test and a calculator
// double in place of the positions module's search.
class FramesOrderDialog : public txtest::EngineTestDialog, public risk::IRMOrderCalculator {
public:
  explicit FramesOrderDialog(const transactions::TTransactionDialogArgs& Args) : EngineTestDialog(Args) {
    TrdAcc = new elements::TfrmTransElemTrdAcc(BuySell);
    TrdAcc->move(8, 100);
    Qty = new edition::TfrmTransElemQtyC(BuySell);
    Qty->move(8, 130);
    Value = new edition::TfrmTransElemOrderValueC(BuySell);
    Value->move(8, 210);
    Price = new edition::TfrmTransElemPriceC(BuySell);
    Price->SetShowCAPriceInfo(ShowCA);
    Price->move(300, 100);
    FullCovered = new edition::TfrmTransElemFullCovered(BuySell);
    FullCovered->move(300, 200);
  }

  bool CanCalculate(risk::TRMCalculationType) override { return Answer.Can; }
  std::unique_ptr<risk::TRMOrder> CreateOrder(bool) override {
    ++Answer.Orders;
    return std::make_unique<risk::TRMOrder>(false, CurrentSecRow());
  }
  bool CalculateMaxQty(risk::TRMOrder*, int64_t& MaxQty, double& MaxValue) override {
    MaxQty = Answer.MaxQty;
    MaxValue = Answer.MaxValue;
    return Answer.Success;
  }
  bool CalculateSingleLimit(risk::TRMOrder*, double&, double&, bool&) override { return false; }

  inline static bool ShowCA = true;
  CalculatorAnswer Answer;
  elements::TfrmTransElemTrdAcc* TrdAcc;
  edition::TfrmTransElemQtyC* Qty;
  edition::TfrmTransElemOrderValueC* Value;
  edition::TfrmTransElemPriceC* Price;
  edition::TfrmTransElemFullCovered* FullCovered;
};

const QString kFramesOrderDialog = T("TdlgOrderFramesTest");

// A transfer-like dialog: the security frame, an account frame narrowed by
// pool, and the collateral-type chooser between them.
class CollateralDialog : public transactions::TdlgBaseHB {
public:
  explicit CollateralDialog(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
    Sec = new transactions::TfrmTransElemSec(this);
    Accounts = new elements::TfrmTransElemTrdAcc(this);
    Accounts->move(0, 120);
    Type = new edition::TfrmTransElemAssetCollateralType(this);
    Type->move(0, 180);
    Type->SetPoolTrdAccs(Accounts);
  }
  transactions::TfrmTransElemSec* Sec;
  elements::TfrmTransElemTrdAcc* Accounts;
  edition::TfrmTransElemAssetCollateralType* Type;
};

const QString kCollateralDialog = T("TdlgCollateralTypeTest");

// A deposit dialog's quantity and the edition's value frame.
class DepositDialog : public transactions::TdlgBaseHB {
public:
  explicit DepositDialog(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
    Qty = new transactions::TfrmTransElemQtyBase(this);
    Value = new edition::TfrmTransElemDepositValueC(this);
    Value->move(0, 40);
    Repo2 = new transactions::TfrmTransElemRepo2(this);
    Repo2->move(0, 80);
  }
  transactions::TfrmTransElemQtyBase* Qty;
  transactions::TfrmTransElemRepo2* Repo2;
  edition::TfrmTransElemDepositValueC* Value;
};

const QString kDepositDialog = T("TdlgDepositValueTest");

}  // namespace

class OrderFrames : public WhatIfSession {
protected:
  void SetUp() override {
    WhatIfSession::SetUp();
    if (HasFatalFailure()) return;
    transactions::RegisterHBDialog<FramesOrderDialog>(kFramesOrderDialog);
    transactions::RegisterHBDialog<CollateralDialog>(kCollateralDialog);
    transactions::RegisterHBDialog<DepositDialog>(kDepositDialog);
  }
  void TearDown() override {
    fDialogs.clear();
    for (const QString& name : {kFramesOrderDialog, kCollateralDialog, kDepositDialog})
      transactions::UnregisterTransactionDialogClass(name);
    FramesOrderDialog::ShowCA = true;
    WhatIfSession::TearDown();
  }

  template <class D>
  D* Open(const QString& ClassName) {
    auto* dialog = static_cast<D*>(transactions::CreateHBDialog(ClassName, nullptr, Manager(), Manager()->MainStore(),
                                                                 nullptr, transactions::dmEnter));
    fDialogs.emplace_back(dialog);
    table::TVyxParams none;
    dialog->RestoreParams(&none);
    return dialog;
  }

  // The order dialog on SIMA of the main board with the pool account chosen.
  FramesOrderDialog* OpenOrder(const char* Board = "SMST", const char* Security = "SIMA") {
    FramesOrderDialog* dialog = Open<FramesOrderDialog>(kFramesOrderDialog);
    Choose(dialog, Board, Security);
    dialog->TrdAcc->lcTrdAcc->SetKeyValue(T("SIMTAWI30001"));
    return dialog;
  }
  void Choose(transactions::TdlgBaseHB* Dialog, const char* Board, const char* Security) {
    Dialog->BoardChanged(Row("BOARDS", {Board}));
    Dialog->SecurityChanged(Row("SECURITIES", {Board, Security}));
  }

  // Idle steps until the positions are ready and the line leaves the prompt.
  static bool Calculated(transactions::TdlgBaseTransaction* Dialog, QLabel* Figure, const QString& Prompt) {
    return zyntest::WaitUntil([&] {
      Dialog->UpdateActions();
      return Figure->text() != Prompt || Figure->isHidden();
    });
  }

  static void Click(QWidget* Widget) {
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::LeftButton,
                      Qt::NoModifier);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(Widget, &press);
    QApplication::sendEvent(Widget, &release);
  }

  std::vector<std::unique_ptr<transactions::TdlgBaseTransaction>> fDialogs;
};

// The captions alone: the bound of the quantity edit's digits, the
// unlimited quantity, and the value bound with its relative tolerance.
TEST(OrderFrameCaptions, NotLimitedStartsAtTheMarkersAndTheBounds) {
  struct QtyCase {
    int64_t Qty;
    int MaxLength;
    bool Unlimited;
  };
  const QtyCase qtyCases[] = {{edition::kUnlimitedQty, 18, true},    {9999999999, 10, false},
                              {10000000000, 10, true},               {1234567, 10, false},
                              {999999999999999, 16, false},          {0, 10, false}};
  for (const QtyCase& c : qtyCases) {
    bool unlimited = false;
    const QString text = edition::MaxQtyCaption(c.Qty, c.MaxLength, unlimited);
    EXPECT_EQ(unlimited, c.Unlimited) << c.Qty << " in " << c.MaxLength;
    if (!c.Unlimited) {
      EXPECT_EQ(text, rtl::FormatFloat(T("#,##0"), (long double)c.Qty)) << c.Qty;
    }
  }
  struct ValueCase {
    int64_t Qty;
    double Value;
    bool Unlimited;
  };
  const ValueCase valueCases[] = {
      {10, edition::kMaxShownValue, false},
      // Within the relative tolerance of the bound the value still shows.
      {10, edition::kMaxShownValue * (1 + 1e-13), false},
      {10, edition::kMaxShownValue * (1 + 1e-11), true},
      {10, 1e15, true},
      {edition::kUnlimitedQty, 100.5, true},
      {10, 1234567.891, false}};
  for (const ValueCase& c : valueCases) {
    bool unlimited = false;
    const QString text = edition::MaxValueCaption(c.Qty, c.Value, unlimited);
    EXPECT_EQ(unlimited, c.Unlimited) << std::fixed << c.Value;
    if (!c.Unlimited) {
      EXPECT_EQ(text, rtl::FormatFloat(T("#,##0.00"), (long double)c.Value));
    }
  }
}

// The maximum line through its states: hidden, the prompt after the button,
// then on an idle step the figure (clickable, navy), "not limited" (not
// clickable), or hidden when the calculation fails; a click on a figure
// puts its digits into the edit, on anything else changes nothing.
TEST_F(OrderFrames, MaximumQuantityLineStatesAndClick) {
  struct Case {
    const char* Name;
    bool Success;
    int64_t MaxQty;
    bool EditEnabled;
    bool Shown;
    const char* Expected;  // the line's text, "" for the figure of MaxQty
    const char* AfterClick;
  };
  const Case cases[] = {
      {"figure", true, 1234567, true, true, "", "1234567"},
      {"unlimited marker", true, edition::kUnlimitedQty, true, true, "not limited", "5"},
      {"more digits than the edit", true, 12345678901, true, true, "not limited", "5"},
      {"calculation failed", false, 100, true, false, "", "5"},
      {"edit disabled", true, 1234567, false, true, "", "5"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    FramesOrderDialog* dialog = OpenOrder();
    edition::TfrmTransElemQtyC* frame = dialog->Qty;
    frame->edQty->SetMaxLength(10);
    frame->edQty->setText(T("5"));
    dialog->Answer = {true, c.Success, c.MaxQty, 0, 0};
    EXPECT_TRUE(frame->MaxQty->isHidden());
    dialog->UpdateActions();
    ASSERT_FALSE(frame->CalcMaxQty->isHidden());
    ASSERT_TRUE(frame->CalcMaxQty->isEnabled());

    frame->CalcMaxQty->click();
    EXPECT_EQ(frame->MaxQty->text(), T("calculating..."));
    EXPECT_FALSE(frame->MaxQty->isHidden());
    EXPECT_FALSE(frame->Max->isHidden());
    // The prompt is no figure: clicking it changes nothing.
    Click(frame->MaxQty);
    EXPECT_EQ(frame->edQty->text(), T("5"));

    ASSERT_TRUE(Calculated(dialog, frame->MaxQty, T("calculating...")));
    EXPECT_EQ(dialog->Answer.Orders, 1);
    EXPECT_EQ(frame->MaxQty->isHidden(), !c.Shown);
    EXPECT_EQ(frame->Max->isHidden(), !c.Shown);
    if (!c.Shown) continue;
    const bool figure = *c.Expected == 0;
    EXPECT_EQ(frame->MaxQty->text(),
              figure ? rtl::FormatFloat(T("#,##0"), (long double)c.MaxQty) : T(c.Expected));
    EXPECT_EQ(TextColor(frame->MaxQty), figure ? 0xFF000080u : uint32_t(transactions::InfoLabelColor()));
    EXPECT_EQ(frame->MaxQty->toolTip().isEmpty(), !figure);
    if (figure && c.EditEnabled && !qEnvironmentVariableIsEmpty("VYX_SCREENSHOTS")) {
      const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
      QDir().mkpath(folder);
      EXPECT_TRUE(frame->grab().save(folder + QStringLiteral("/order_frames_maximum.png")));
    }
    frame->edQty->setEnabled(c.EditEnabled);
    Click(frame->MaxQty);
    EXPECT_EQ(frame->edQty->text(), T(c.AfterClick));
    fDialogs.clear();
  }
}

// A change of security or direction hides the line and drops the pending
// calculation; a dialog that cannot calculate keeps the button disabled.
TEST_F(OrderFrames, ChangesHideTheMaximumAndACalculatorThatCannotDisablesTheButton) {
  FramesOrderDialog* dialog = OpenOrder();
  edition::TfrmTransElemQtyC* frame = dialog->Qty;
  dialog->Answer = {true, true, 42, 0, 0};
  frame->CalcMaxQty->click();
  dialog->SecurityChanged(Row("SECURITIES", {"SMST", "SIMB"}));
  EXPECT_TRUE(frame->MaxQty->isHidden());
  for (int i = 0; i < 5; ++i) dialog->UpdateActions();
  EXPECT_TRUE(frame->MaxQty->isHidden());
  EXPECT_EQ(dialog->Answer.Orders, 0);

  frame->CalcMaxQty->click();
  dialog->ToggleBuySell();
  EXPECT_TRUE(frame->MaxQty->isHidden());
  EXPECT_FALSE(frame->Line().NeedToCalculate());

  dialog->Answer.Can = false;
  dialog->UpdateActions();
  EXPECT_FALSE(frame->CalcMaxQty->isEnabled());
}

// The value frame shows the value of the quantity's calculation.
TEST_F(OrderFrames, MaximumValueShowsTheCalculatedValueAndFillsTheValueEdit) {
  FramesOrderDialog* dialog = OpenOrder();
  edition::TfrmTransElemOrderValueC* frame = dialog->Value;
  dialog->Answer = {true, true, 300, 1234567.5, 0};
  dialog->UpdateActions();
  ASSERT_TRUE(frame->CalcMaxValue->isEnabled());
  frame->CalcMaxValue->click();
  ASSERT_TRUE(Calculated(dialog, frame->MaxValue, T("calculating...")));
  EXPECT_EQ(frame->MaxValue->text(), rtl::FormatFloat(T("#,##0.00"), (long double)1234567.5));
  Click(frame->MaxValue);
  EXPECT_EQ(frame->edOrderValue->text(), rtl::FormatFloat(T("0.00"), (long double)1234567.5));
}

// The "CA" hint needs the switch, a security and a CLOSING_AUCTION_PRICE
// column with a value; a click fills the price.
TEST_F(OrderFrames, ClosingAuctionHintNeedsTheSwitchAndTheColumn) {
  table::TVyxRecord* sec = Row("SECURITIES", {"SMST", "SIMA"});
  ASSERT_NE(sec, nullptr);
  ASSERT_NE(Table("SECURITIES")->Columns()->Find(T("CLOSING_AUCTION_PRICE")), nullptr);
  SetCell(sec, "CLOSING_AUCTION_PRICE", 99.5);
  for (bool show : {true, false}) {
    FramesOrderDialog::ShowCA = show;
    FramesOrderDialog* dialog = OpenOrder();
    edition::TfrmTransElemPriceC* frame = dialog->Price;
    frame->UpdatePriceHints();
    EXPECT_EQ(frame->lbPriceCA->isHidden(), !show);
    EXPECT_EQ(frame->PriceCA->isHidden(), !show);
    if (show) {
      Click(frame->lbPriceCA);
      EXPECT_EQ(frame->edPrice->AsFloat(), 99.5);
    }
    // Without a pool-asset frame the limits are the current security's.
    EXPECT_EQ(frame->LimitsRow(), sec);
  }
}

// The base market's securities have no closing-auction column.
class PriceFrameWithoutClosingAuction : public ::testing::Test, protected elementstest::OrderEntryTest {};

TEST_F(PriceFrameWithoutClosingAuction, HintStaysHiddenEvenWhenSwitchedOn) {
  auto* frame = OpenFrame<edition::TfrmTransElemPriceC>([](edition::TfrmTransElemPriceC* F) { F->SetShowCAPriceInfo(true); });
  table::TVyxTable* securities = Session.Table(T("SECURITIES"));
  ASSERT_EQ(securities->Columns()->Find(T("CLOSING_AUCTION_PRICE")), nullptr);
  table::TVyxRecord* row = elementstest::AddStoreRow(
      securities, {{"SECBOARD", T("SMST")}, {"SECCODE", T("SIMA")}, {"DECIMALS", 2}, {"LAST", 100.0}});
  Dialog->SecurityChanged(row);
  frame->UpdatePriceHints();
  EXPECT_FALSE(frame->lbLast->isHidden());
  EXPECT_TRUE(frame->lbPriceCA->isHidden());
  EXPECT_TRUE(frame->PriceCA->isHidden());
  EXPECT_EQ(frame->LimitsRow(), row);
  Dialog->SecurityChanged(nullptr);
}

// Buying is prohibited on the account's settlement account: a buy of a "Y"
// security warns on OK, a sale does not; on a CCP REPO board the limits
// forbid the other direction; a "T" code never warns; re-evaluating an
// unchanged state leaves the OK button alone.
TEST_F(OrderFrames, FullCoveredMarkerFollowsCodeDirectionAndBoard) {
  AddRow("BANKACC", {{"BANKACCID", T("SIMBANKOFT")}, {"FIRMID", T(kFirm)}, {"FULLCOVEREDBUY", T("Y")}});
  AddRow("TRDACC", {{"TRDACCID", T("SIMTAOFT0001")},
                    {"FIRMID", T(kFirm)},
                    {"BANKACCID", T("SIMBANKOFT")},
                    {"TYPE", T("D")},
                    {"FIRMUSE", T("N")}});
  table::TVyxRecord* ySec = Row("SECURITIES", {"SMST", "SIMB"});
  ASSERT_NE(ySec, nullptr);
  SetCell(ySec, "SETTLECODE", T("Y1"));
  struct Case {
    const char* Name;
    uint32_t ExtraMethods;
    bool Sell;
    const char* Security;
    const char* Hint;  // "" for no warning
  };
  const Case cases[] = {
      {"buy of a Y security", 0, false, "SIMB", "Prohibition of buying without full pre-funding"},
      {"sale of a Y security", 0, true, "SIMB", ""},
      {"buy on a CCP REPO board", 0x100000, false, "SIMB", ""},
      {"sale on a CCP REPO board", 0x100000, true, "SIMB", "Prohibition of short selling"},
      {"buy of a T security", 0, false, "SIMA", ""},
  };
  table::TVyxRecord* board = Row("BOARDS", {"SMST"});
  const rtl::Variant methods = board->GetDataN(T("ORDERMETHODS"));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    SetCell(board, "ORDERMETHODS", int64_t(methods.ToInt64() | c.ExtraMethods));
    FramesOrderDialog* dialog = Open<FramesOrderDialog>(kFramesOrderDialog);
    if (c.Sell != (dialog->GetDirection() == u'S')) dialog->ToggleBuySell();
    dialog->TrdAcc->lcTrdAcc->SetKeyValue(T("SIMTAOFT0001"));
    Choose(dialog, "SMST", c.Security);
    dialog->FullCovered->Evaluate();
    EXPECT_EQ(dialog->FullCovered->FullCovered(), *c.Hint != 0);
    EXPECT_EQ(dialog->Ok()->toolTip(), T(c.Hint));
    EXPECT_EQ(dialog->Ok()->icon().isNull(), *c.Hint == 0);
    EXPECT_EQ(dialog->FullCovered->toolTip(), T(c.Hint));
    // The same state again does not touch the button.
    dialog->Ok()->setToolTip(T("untouched"));
    dialog->FullCovered->Evaluate();
    EXPECT_EQ(dialog->Ok()->toolTip(), T("untouched"));
    fDialogs.clear();
  }
  SetCell(board, "ORDERMETHODS", methods);
}

// "None", "Individual" and one item per pool that is not a REPO basket; a
// pool narrows the securities to its assets and the accounts to its bank
// accounts, "None" shows all again.
TEST_F(OrderFrames, CollateralTypeListsPoolsAndNarrowsSecuritiesAndAccounts) {
  edition::TRepoBasketManager::Load(Manager()->MainStore());
  rtl::ScopeGuard forget([] { edition::TRepoBasketManager::Clear(); });
  CollateralDialog* dialog = Open<CollateralDialog>(kCollateralDialog);
  QComboBox* items = dialog->Type->cbAssetType;
  ASSERT_TRUE(zyntest::WaitUntil([&] { return items->count() > 2; }));
  QStringList captions;
  for (int i = 0; i < items->count(); ++i) captions << items->itemText(i);
  EXPECT_EQ(captions.mid(0, 2), QStringList({T("None"), T("Individual")}));
  // GCPOOL1 is the basket GCB1's pool; GCPOOL2 holds Charlie and Delta.
  EXPECT_EQ(captions.mid(2), QStringList({T("Shares pool")}));
  const int pool = 2;

  table::TVyxRecord* simA = Row("SECURITIES", {"SMST", "SIMA"});
  table::TVyxRecord* simC = Row("SECURITIES", {"SMST", "SIMC"});
  table::TVyxRecord* poolAccount = Row("TRDACC", {"SIMTAWI30001", kFirm});
  table::TVyxRecord* plainAccount = Row("TRDACC", {"SIMTAWI10001", kFirm});
  ASSERT_TRUE(simA && simC && poolAccount && plainAccount);
  SetCell(Row("BANKACC", {"SIMBANKWI3"}), "GCPOOLID", T("GCPOOL2"));

  struct Case {
    int Index;
    bool SimA, SimC, PoolAccount, PlainAccount;
  };
  const Case cases[] = {{pool, false, true, true, false}, {1, false, false, true, true}, {0, true, true, true, true}};
  for (const Case& c : cases) {
    items->setCurrentIndex(c.Index);
    SCOPED_TRACE(items->currentText().toStdString());
    EXPECT_EQ(dialog->Type->ChosenPool() != nullptr, c.Index == pool);
    EXPECT_EQ(dialog->Type->SecurityAccepted(simA), c.SimA);
    EXPECT_EQ(dialog->Type->SecurityAccepted(simC), c.SimC);
    EXPECT_EQ(dialog->Type->AccountAccepted(poolAccount), c.PoolAccount);
    EXPECT_EQ(dialog->Type->AccountAccepted(plainAccount), c.PlainAccount);
  }
  // The security frame's list follows the choice.
  items->setCurrentIndex(pool);
  dialog->Sec->lcBoard->SetKeyValue(T("SMST"));
  table::TVyxView* listed = dialog->Sec->lcSec->ListSource();
  ASSERT_NE(listed, nullptr);
  QStringList codes;
  for (int i = 0; i < listed->Records()->Count(); ++i)
    codes << listed->Records()->GetItem(i)->GetDataN(T("SECCODE")).ToString();
  EXPECT_TRUE(codes.contains(T("SIMC"))) << codes.join(u' ').toStdString();
  EXPECT_FALSE(codes.contains(T("SIMA"))) << codes.join(u' ').toStdString();
}

// The deposit frame's order: a CCP REPO of the dialog's security whose
// second date is the first plus the second leg's term, or one day; it
// offers no maximum. The value follows the quantity and the quantity the
// value through the amount calculation; a lack of data clears the value and
// is retried by the timer.
TEST_F(OrderFrames, DepositValueOrderConversionsAndRetry) {
  struct Amounts {
    int Calls = 0;
    bool Lacking = false;
    int64_t SeenQty = -1;
    double SeenValue = -1;
  } amounts;
  edition::SetAmountAndValueProvider([&](risk::TRMOrder& Order, double& Amount, double& Value1, double& Value2) {
    ++amounts.Calls;
    amounts.SeenQty = Order.Qty;
    amounts.SeenValue = Order.Value;
    if (amounts.Lacking) throw risk::ELackOfData(T("No REPO price of SIMA"));
    // Ten units a lot at 49.95 a unit; from a value, the units it buys.
    Amount = Order.Qty > 0 ? double(Order.Qty) * 10 : std::floor(Order.Value / 49.95);
    Value1 = Amount * 49.95;
    Value2 = Value1;
  });
  rtl::ScopeGuard restore([] { edition::SetAmountAndValueProvider({}); });
  DepositDialog* dialog = Open<DepositDialog>(kDepositDialog);
  Choose(dialog, "SMST", "SIMA");
  edition::TfrmTransElemDepositValueC* frame = dialog->Value;
  EXPECT_EQ(frame->Calculator(), frame);
  for (risk::TRMCalculationType kind : {risk::rmMaxQty, risk::rmMaxValue, risk::rmSingleLimit, risk::rmCommission})
    EXPECT_FALSE(frame->CanCalculate(kind));

  dialog->Qty->edQty->setText(T("3"));
  std::unique_ptr<risk::TRMOrder> order = frame->CreateOrder(true);
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->RepoFlag, risk::TCommissionManager::rfCcpRepo);
  EXPECT_FALSE(order->IsNegdeal());
  EXPECT_EQ(order->Qty, 3);
  EXPECT_EQ(order->SettleDate1(), Today());
  EXPECT_EQ(order->SettleDate2(), Today() + 1);
  // A term in the second-leg frame ends the deposit that many days later.
  dialog->Repo2->lcTerm->setText(T("7"));
  EXPECT_EQ(frame->CreateOrder(true)->SettleDate2(), Today() + 7);
  dialog->Repo2->lcTerm->setText(QString());

  frame->Recalculate(false);
  EXPECT_EQ(amounts.SeenValue, 0);
  EXPECT_DOUBLE_EQ(frame->edValue->AsFloat(), 30 * 49.95);

  // Not the base frame's thousand a lot: the amount the module works out.
  frame->edValue->SetAsFloat(8000);
  frame->ValueToQty->click();
  EXPECT_EQ(amounts.SeenQty, 0);
  EXPECT_EQ(amounts.SeenValue, 8000);
  EXPECT_EQ(dialog->Qty->edQty->AsInteger(), 16);  // 160 units in lots of 10
  EXPECT_DOUBLE_EQ(frame->edValue->AsFloat(), 160 * 49.95);

  amounts.Lacking = true;
  frame->Recalculate(false);
  EXPECT_TRUE(frame->CalculationFailed());
  EXPECT_TRUE(frame->DepositValueTimer->isActive());
  EXPECT_FALSE(frame->edValue->Valid());
  const int calls = amounts.Calls;
  frame->Recalculate(false);
  EXPECT_EQ(amounts.Calls, calls);  // nothing is tried again before the timer
  amounts.Lacking = false;
  frame->DepositValueTimerTimer();
  EXPECT_FALSE(frame->CalculationFailed());
  EXPECT_FALSE(frame->DepositValueTimer->isActive());
  EXPECT_DOUBLE_EQ(frame->edValue->AsFloat(), 160 * 49.95);

  // A value shown without a quantity gives the quantity it buys.
  frame->SetParamName(T("VALUE"));
  dialog->Qty->edQty->Clear();
  table::TVyxParams shown;
  shown.Add(T("VALUE"), 8000.0);
  dialog->RestoreParams(&shown);
  EXPECT_EQ(amounts.SeenValue, 8000);
  EXPECT_EQ(dialog->Qty->edQty->AsInteger(), 16);

  // A closed dialog waits for its deferred delete: an armed retry stops and
  // nothing is priced any more.
  amounts.Lacking = true;
  frame->Recalculate(false);
  ASSERT_TRUE(frame->DepositValueTimer->isActive());
  const int before = amounts.Calls;
  dialog->close();
  EXPECT_FALSE(frame->DepositValueTimer->isActive());
  frame->DepositValueTimerTimer();
  EXPECT_EQ(amounts.Calls, before);
}

}  // namespace order_frames_test
