// The CCP deposit order on the simulated market, logged on through the
// edition's main window with the positions module, once per kind of user: a
// corporate treasury (the deposit market only, deposit accounts, "Place"
// alone), the federal treasury (every CCP REPO board, "Withdraw" too, its
// risk parameters) and an administrator. What goes out (the call log's
// parameter string, field by field), the value and lots both ways, the
// residual deposit limit as cap and check, the retries of a conversion that
// lacked data, and settle dates delivered after the dialog closed.
#include "edition/ccp_deposit_order.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QGroupBox>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <memory>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/ccp_repo_params.h"
#include "edition/edition_settings.h"
#include "edition/edition_texts.h"
#include "edition/order_frames.h"
#include "elements/client_code_frame.h"
#include "elements/instrument_frames.h"
#include "foundation/settings/settings_manager.h"
#include "marketdata/description/iface.h"
#include "marketdata/reference/settle_codes.h"
#include "rtl/date_time.h"
#include "table/params.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/frame_routines.h"
#include "transactions/price_frames.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/validation_manager.h"
#include "call_log_fields.h"
#include "whatif_session_kit.h"

namespace edition {
namespace {

using test::S;

// The layout of the order's parameter string, as the market's layers give it.
const test::TFieldLayout& kLayout = test::CcpRepoOrderLayout();

// A deposit order that counts the settle dates it is told of, so that a
// test can see the service never reaches a dialog that has gone.
class CountingDepositOrder : public TdlgTransCcpDepositOrder {
public:
  using TdlgTransCcpDepositOrder::TdlgTransCcpDepositOrder;
  void SettleCodesLoaded(bool Success, table::TVyxParams* Params) override {
    ++Calls;
    TdlgTransCcpDepositOrder::SettleCodesLoaded(Success, Params);
  }
  inline static int Calls = 0;
};
const QString kCountingDialog = S("TdlgCcpDepositOrderCountingTest");

QStringList Offered(controls::TCustomVyxLookupCombo* Lookup, const char* Column) {
  QStringList offered;
  table::TVyxView* view = Lookup->ListSource();
  for (int i = 0; view && i < view->Records()->Count(); ++i)
    offered << view->Records()->GetItem(i)->GetDataN(S(Column)).ToString().trimmed();
  offered.sort();
  return offered;
}

QStringList Tabs(TdlgTransCcpDepositOrder* Dialog) {
  QStringList tabs;
  for (int i = 0; i < Dialog->BuySellTabs->count(); ++i)
    tabs << Dialog->BuySellTabs->tabText(i) + u'=' + QChar(Dialog->GetBuySellTab(i)->BuySellCode());
  return tabs;
}

class CcpDepositOrder : public ::testing::Test {
protected:
  void SetUp() override {
    transactions::RegisterValidationManager();
    EnsureFormsApplication();
    marketdata::ApplyEditionStoreSettings();
    fModule = std::make_unique<TmdlPositions>();
    fModule->CompleteCreation();
    kit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
      return forms::CreateForm<TfmMain>(std::move(Neighbours));
    };
    InitEditionTexts();
    RegisterCcpDepositOrderDialog();
    transactions::RegisterHBDialog<CountingDepositOrder>(kCountingDialog);
  }
  void TearDown() override {
    for (QPointer<TdlgTransCcpDepositOrder>& dialog : fDialogs) delete dialog.data();
    fDialogs.clear();
    SetAmountAndValueProvider({});
    transactions::UnregisterTransactionDialogClass(kCountingDialog);
    kit.Finish();
    fModule.reset();
    if (fPrevious) foundation::OnGetSettings = fPrevious;
    connection::RegisterValidationManagerClass({});
  }

  // Logged on as User with the deposit boards, the firm's accounts and the
  // figures the what-if engine values a deposit with.
  void LogonAs(const char* User, const char* Firm) {
    kit.Start();
    // The corporate treasury's role beside the kit's trader and administrator.
    zyntest::LoadRoles(
        R"(<RolePerms><Roles><Role Id="Trader"/><Role Id="TechAdmin"/><Role Id="Corporate"/></Roles>
  <Groups><Group Id="Admins"><Role Id="TechAdmin"/></Group><Group Id="Traders"><Role Id="Trader"/></Group></Groups>
  <Actions/></RolePerms>)");
    ASSERT_TRUE(kit.Logon(User));
    for (const char* name : {"SETTLECODES", "RM_INDICATIVE", "ASSETS", "RM_POSN", "POSITIONS"})
      Manager()->LoadTableAndRefresh(S(name), nullptr, true, nullptr);
    rtl::Ref<risk::IPositionFutures> loads = fModule->GetPositionLoader()->LoadPositions(S(Firm), false);
    ASSERT_TRUE(zyntest::WaitUntil([&] {
      return loads->Ready() && Row("SECURITIES", {"DPY0", "SIMDP"}) && Row("ASSETS", {"SIMDP"}) &&
             Row("SETTLECODES", {"Y2"}) && Row("BOARDS", {"FKDP"});
    }));
    // The deposit market's boards are not the equities market's, which the
    // logon chooses by itself: the user chooses every board.
    table::TVyxTable* boards = Manager()->FindVyxTable(S("BOARDS"));
    QStringList chosen;
    for (int i = 0; i < boards->Records()->Count(); ++i)
      chosen << boards->Records()->GetRecord(i)->GetDataN(S("BOARDID")).ToString();
    Manager()->SelectBoards(chosen);
    ASSERT_TRUE(zyntest::WaitUntil([&] {
      for (int i = 0; i < boards->Records()->Count(); ++i) {
        const rtl::Variant status = boards->Records()->GetRecord(i)->GetDataN(S("SYS_USERSTATUS"));
        if (status.IsNull() || status.IsEmpty() || !status.ToBoolean()) return false;
      }
      return true;
    }));
    fSettings = std::make_unique<TKVSettingsManager>(false);
    fSettings->SetFolder(fFolder.path());
    fPrevious = foundation::OnGetSettings;
    TKVSettingsManager* settings = fSettings.get();
    foundation::OnGetSettings = [settings] { return static_cast<foundation::TZarelSettingsManager*>(settings); };
    fSettings->TypedProfile()->ConfirmTransactions = false;
    fSettings->TypedProfile()->AsyncTransactions = false;
  }

  connection::TIvraManager* Manager() { return kit.Window->IvraManagerObject(); }
  table::TVyxRecord* Row(const char* Name, std::initializer_list<const char*> Key) {
    table::TVyxTable* t = Manager()->FindVyxTable(S(Name));
    if (!t) return nullptr;
    std::vector<rtl::Variant> key;
    for (const char* k : Key) key.push_back(S(k));
    return t->Records()->Find(key);
  }

  // A new deposit order on the board's security with Account, shown.
  TdlgTransCcpDepositOrder* Open(const char* Board, const char* Security, const char* Account,
                                 const QString& ClassName = S(TdlgTransCcpDepositOrder::kClassName)) {
    auto* dialog = static_cast<TdlgTransCcpDepositOrder*>(transactions::CreateHBDialog(
        ClassName, nullptr, Manager(), Manager()->MainStore(), nullptr, transactions::dmEnter));
    fDialogs.emplace_back(dialog);
    table::TVyxParams params;
    params.Put(S("SECBOARD"), S(Board));
    params.Put(S("SECCODE"), S(Security));
    dialog->RestoreParams(&params);
    dialog->show();
    if (Account) dialog->frmTrdAcc->lcTrdAcc->SetKeyValue(S(Account));
    return dialog;
  }
  static ::testing::AssertionResult Settled(TdlgTransCcpDepositOrder* Dialog) {
    if (zyntest::WaitUntil([Dialog] { return Dialog->Date1() != 0 && Dialog->Date2() != 0; }))
      return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "no settle dates for " << Dialog->CurrentSec().toStdString();
  }
  static void Type(controls::TZarelNumberEdit* Edit, const char* Text) {
    Edit->setText(S(Text));
    if (Edit->OnChangeTracking) Edit->OnChangeTracking(Edit);
    if (Edit->OnChange) Edit->OnChange(Edit);
  }
  // The value typed where the user types it, then Enter.
  static void TypeValueAndEnter(TdlgTransCcpDepositOrder* Dialog, const char* Value) {
    QApplication::setActiveWindow(Dialog);
    Dialog->edValue->setFocus();
    ASSERT_TRUE(zyntest::WaitUntil([Dialog] { return Dialog->edValue->hasFocus(); }));
    Type(Dialog->edValue, Value);
    QTest::keyClick(Dialog->edValue, Qt::Key_Return);
  }

  QStringList Sent() { return test::SentFields(kit.Sim().CallLog(), "CCP_REPO_ORDER", kLayout).mid(fSentBefore); }
  QStringList SentByAdministrator() {
    return test::SentFields(kit.Sim().CallLog(), "OPR_CCP_REPO_ORDER", kLayout).mid(0);
  }
  void MarkSent() { fSentBefore = test::SentFields(kit.Sim().CallLog(), "CCP_REPO_ORDER", kLayout).size(); }
  // OK, and the order the market received (empty when none left).
  QString SendAndWait(TdlgTransCcpDepositOrder* Dialog) {
    MarkSent();
    Dialog->OkClick();
    zyntest::WaitUntil([this] { return !Sent().isEmpty(); });
    const QStringList sent = Sent();
    return sent.isEmpty() ? QString() : sent.join(u'\n');
  }

  std::vector<QPointer<TdlgTransCcpDepositOrder>> fDialogs;
  std::unique_ptr<TmdlPositions> fModule;
  mwtest::MainWindowKit kit;
  QTemporaryDir fFolder;
  std::unique_ptr<TKVSettingsManager> fSettings;
  std::function<foundation::TZarelSettingsManager*()> fPrevious;
  int fSentBefore = 0;
};

TEST_F(CcpDepositOrder, ACorporateTreasuryPlacesOnTheDepositMarketOnly) {
  LogonAs("SIMTREAS01", "MC0008000000");
  TdlgTransCcpDepositOrder* dialog = Open("DPY0", "SIMDP", "SIMTA0008002");
  EXPECT_EQ(dialog->TransactionName(), S("CCP_REPO_ORDER"));
  EXPECT_FALSE(dialog->DepositsAndRepo());
  EXPECT_EQ(Tabs(dialog), QStringList{S("Place=S")});
  EXPECT_FALSE(dialog->RiskParams->isVisible());
  EXPECT_EQ(Offered(dialog->frmSec->lcBoard, "BOARDID"), (QStringList{S("DPY0"), S("DPY1"), S("DPY2")}));
  EXPECT_EQ(Offered(dialog->frmTrdAcc->lcTrdAcc, "TRDACCID"), QStringList{S("SIMTA0008002")});
  EXPECT_EQ(dialog->edValue->palette().color(QPalette::Text).rgba(), 0xFFA9A9A9u);

  // The security's settle-code row: its code, dates, term and return date.
  ASSERT_TRUE(Settled(dialog));
  EXPECT_EQ(dialog->lbSettleCode->text(), S("Y0"));
  EXPECT_EQ(dialog->lbRepoTerm->text(), S("7"));
  EXPECT_EQ(dialog->lbSettleDate1->text(), S("Settle date: ") + rtl::DateToStr(Manager()->TradeSessionDate()));
  EXPECT_EQ(dialog->lbSettleDate2->text(), S("Settle date: ") + rtl::DateToStr(rtl::EncodeDate(2099, 1, 7)));
  EXPECT_EQ(dialog->Currency->text(), S("Currency: ") + dialog->CurrencyText());
  EXPECT_FALSE(dialog->CurrencyText().isEmpty());
}

TEST_F(CcpDepositOrder, ValueAndLotsFollowEachOtherAndThePlacementGoesOut) {
  LogonAs("SIMTREAS01", "MC0008000000");
  TdlgTransCcpDepositOrder* dialog = Open("DPY0", "SIMDP", "SIMTA0008002");
  ASSERT_TRUE(Settled(dialog));
  Type(dialog->frmRate->edPrice, "7.3");

  // Both ways, at 1000 a lot: lots give the value, a value its whole lots.
  struct Case {
    const char* qty;
    const char* value;
    const char* expectQty;
    const char* expectValue;
  };
  const Case cases[] = {
      {"250", nullptr, "250", "250000.00"},
      {nullptr, "100000", "100", "100000.00"},
      {nullptr, "2000.01", "2", "2000.00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.qty ? c.qty : c.value);
    if (c.qty) Type(dialog->frmQty->edQty, c.qty);
    if (c.value) TypeValueAndEnter(dialog, c.value);
    EXPECT_EQ(dialog->frmQty->edQty->text().remove(u','), S(c.expectQty));
    EXPECT_EQ(dialog->edValue->text().remove(u','), S(c.expectValue));
  }
  // The return value: the second leg of 250000 at 7.3 to the return date,
  // with its currency; none without a rate.
  Type(dialog->frmQty->edQty, "250");
  std::unique_ptr<risk::TRMOrder> order = dialog->CreateOrder(OrderFlag(risk::rmMaxValue));
  double amount = 0, value1 = 0, value2 = 0;
  fModule->GetAmountAndValue(order.get(), amount, value1, value2);
  EXPECT_DOUBLE_EQ(value1, 250000.0);
  EXPECT_GT(value2, value1);
  const QString returned = QString::number(value2, 'f', 2);
  EXPECT_EQ(dialog->ReturnValue->text(), S("Return value: ") + returned + u' ' + dialog->CurrencyText());
  EXPECT_EQ(dialog->ReturnValue->toolTip(), returned + u' ' + dialog->CurrencyText());
  Type(dialog->frmRate->edPrice, "");
  Type(dialog->frmQty->edQty, "250");
  EXPECT_EQ(dialog->ReturnValue->text(), S("Return value:"));
  Type(dialog->frmRate->edPrice, "7.3");
  // Leaving the value for any other control takes the value from the lots.
  dialog->edValue->setFocus();
  Type(dialog->edValue, "5000");
  dialog->frmRate->edPrice->setFocus();
  EXPECT_EQ(dialog->edValue->text().remove(u','), S("250000.00"));

  // The value is there for the checks only: the order carries its lots.
  table::TVyxParams params;
  dialog->GatherParams(&params);
  table::TVyxParam* value = params.Find(S("REPOORDERVALUE"));
  ASSERT_NE(value, nullptr);
  EXPECT_FALSE(value->Visible());
  EXPECT_FALSE(value->Enabled());
  EXPECT_EQ(SendAndWait(dialog).toStdString(),
            "SECBOARD=DPY0 SECCODE=SIMDP ACCOUNT=SIMTA0008002 BUYSELL=S MKTLIMIT=L "
            "QUANTITY=0000000250 PRICE=000000730 SPLITFLAG=S PRICEYIELDENTERTYPE=P");

}

TEST_F(CcpDepositOrder, APlacementByValueTakesItsLotsFromEnterInTheValueEdit) {
  LogonAs("SIMTREAS01", "MC0008000000");
  TdlgTransCcpDepositOrder* dialog = Open("DPY0", "SIMDP", "SIMTA0008002");
  ASSERT_TRUE(Settled(dialog));
  Type(dialog->frmRate->edPrice, "7.1");
  TypeValueAndEnter(dialog, "40000");
  EXPECT_EQ(dialog->frmQty->edQty->text(), S("40"));
  EXPECT_EQ(SendAndWait(dialog).toStdString(),
            "SECBOARD=DPY0 SECCODE=SIMDP ACCOUNT=SIMTA0008002 BUYSELL=S MKTLIMIT=L "
            "QUANTITY=0000000040 PRICE=000000710 SPLITFLAG=S PRICEYIELDENTERTYPE=P");
}

TEST_F(CcpDepositOrder, TheResidualDepositLimitCapsTheMaximumAndStopsALargerPlacement) {
  LogonAs("SIMTREAS01", "MC0008000000");
  // An order limit of today's roubles leaves 1000000 beside what the
  // account's risk row already holds.
  table::TVyxTable* limits = Manager()->MainStore()->Tables()->FindTable(S("SYS_CCP_DEPOSIT_LIMITS"));
  ASSERT_NE(limits, nullptr);
  table::TVyxRecord* limit = limits->NewRow(true);
  limit->SetDataN(S("SETTLECODE"), S("Y0"));
  limit->SetDataN(S("CURRCODE"), S("SUR"));
  limit->SetDataN(S("ORDERLIMIT"), transactions::FixedValue(table::TFixed{-30000000, 2}));
  limits->Records()->Add(limit);

  TdlgTransCcpDepositOrder* dialog = Open("DPY0", "SIMDP", "SIMTA0008002");
  ASSERT_TRUE(Settled(dialog));
  EXPECT_DOUBLE_EQ(dialog->MaxOrderValue(), 1000000.0);
  Type(dialog->frmRate->edPrice, "7");

  // Whatever the unified limit allows, a placement takes no more than the residual.
  txtest::ModalScript script;
  std::unique_ptr<risk::TRMOrder> order = dialog->CreateOrder(OrderFlag(risk::rmMaxQty));
  ASSERT_NE(order, nullptr);
  int64_t maxQty = 0;
  double maxValue = 0;
  if (dialog->CalculateMaxQty(order.get(), maxQty, maxValue)) {
    EXPECT_LE(maxValue, 1000000.0);
    EXPECT_LE(maxQty, 1000);
  }

  TypeValueAndEnter(dialog, "1500000");
  ASSERT_EQ(dialog->frmQty->edQty->text().remove(u','), S("1500"));
  script.Add(forms::mrOk);
  const size_t shownBefore = script.Shown.size();
  MarkSent();
  dialog->OkClick();
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_TRUE(Sent().isEmpty()) << Sent().join(u'\n').toStdString();
  ASSERT_EQ(script.Shown.size(), shownBefore + 1);
  EXPECT_TRUE(dialog->isVisible());
}

TEST_F(CcpDepositOrder, AConversionThatLackedDataWaitsForTheTimerOrANewSecurity) {
  LogonAs("SIMTREAS01", "MC0008000000");
  TdlgTransCcpDepositOrder* dialog = Open("DPY0", "SIMDP", "SIMTA0008002");
  ASSERT_TRUE(Settled(dialog));
  Type(dialog->frmRate->edPrice, "7");
  bool missing = true;
  int asked = 0;
  SetAmountAndValueProvider([&](risk::TRMOrder& Order, double& Amount, double& Value1, double& Value2) {
    ++asked;
    if (missing) throw risk::ELackOfData(S("RM_INDICATIVE row not found"));
    Amount = double(Order.Qty);
    Value1 = Amount * 1000;
    Value2 = Value1;
  });
  Type(dialog->frmQty->edQty, "3");
  EXPECT_TRUE(dialog->CalculationFailed());
  EXPECT_TRUE(dialog->DepositValueTimer->isActive());
  EXPECT_EQ(dialog->DepositValueTimer->interval(), 5000);
  EXPECT_TRUE(dialog->edValue->text().isEmpty());
  // Until then nothing is asked again.
  const int before = asked;
  Type(dialog->frmQty->edQty, "4");
  EXPECT_EQ(asked, before);

  // The timer's turn, with the data in.
  missing = false;
  dialog->DepositValueTimerTimer();
  EXPECT_FALSE(dialog->CalculationFailed());
  EXPECT_FALSE(dialog->DepositValueTimer->isActive());
  EXPECT_EQ(dialog->edValue->text().remove(u','), S("4000.00"));

  // A new security clears the failure at once.
  missing = true;
  Type(dialog->frmQty->edQty, "5");
  ASSERT_TRUE(dialog->CalculationFailed());
  missing = false;
  dialog->frmSec->lcBoard->SetKeyValue(S("DPY1"));
  dialog->frmSec->lcSec->SetKeyValue(S("SIMDP"));
  ASSERT_TRUE(zyntest::WaitUntil([dialog] { return dialog->CurrentBoard() == S("DPY1"); }));
  EXPECT_FALSE(dialog->CalculationFailed());
}

TEST_F(CcpDepositOrder, SettleDatesDeliveredAfterTheDialogClosedReachNothing) {
  LogonAs("SIMTREAS01", "MC0008000000");
  CountingDepositOrder::Calls = 0;
  // The floating-rate board's dates have not been asked for yet.
  QPointer<TdlgTransCcpDepositOrder> dialog = Open("DPY2", "SIMDP", "SIMTA0008002", kCountingDialog);
  EXPECT_EQ(dialog->Date1(), 0);
  delete dialog.data();
  marketdata::ISecSettleCodes* codes = Manager()->Market()->SecSettleCodes().get();
  ASSERT_TRUE(zyntest::WaitUntil([codes] { return codes->Find(rtl::Variant(S("DPY2")), rtl::Variant(S("SIMDP"))); }));
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(CountingDepositOrder::Calls, 0);

  // A dialog opened now has them at once, the benchmark line first.
  TdlgTransCcpDepositOrder* again = Open("DPY2", "SIMDP", "SIMTA0008002");
  ASSERT_TRUE(Settled(again));
  EXPECT_EQ(again->lbSettleCode->text(), S("Y2"));
  EXPECT_TRUE(again->lbSettleDate2->text().startsWith(S("Benchmark: "))) << again->lbSettleDate2->text().toStdString();
  EXPECT_TRUE(again->lbSettleDate2->text().endsWith(S("\nSettle date: ") + rtl::DateToStr(rtl::EncodeDate(2099, 2, 1))));

  // A security without a settle-code row leaves the settle lines empty and computes nothing.
  again->frmSec->lcBoard->SetKeyValue(S("DPY0"));
  again->frmSec->lcSec->SetKeyValue(S("SIMDPX"));
  ASSERT_TRUE(zyntest::WaitUntil([again] { return again->CurrentSec() == S("SIMDPX"); }));
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(100));
  EXPECT_EQ(again->Date1(), 0);
  EXPECT_TRUE(again->lbSettleCode->text().isEmpty());
  EXPECT_TRUE(again->lbSettleDate2->text().isEmpty());
  Type(again->frmRate->edPrice, "7");
  for (risk::TRMCalculationType kind : {risk::rmMaxQty, risk::rmSingleLimit, risk::rmCommission})
    EXPECT_FALSE(again->CanCalculate(kind)) << int(kind);
}

TEST_F(CcpDepositOrder, TheFederalTreasuryWithdrawsOnItsOwnBoard) {
  LogonAs("SIMKAZNA01", "MC0000100000");
  TdlgTransCcpDepositOrder* dialog = Open("FKDP", "SIMDP", "SIMTA0001K02");
  EXPECT_TRUE(dialog->DepositsAndRepo());
  EXPECT_EQ(Tabs(dialog), (QStringList{S("Place=S"), S("Withdraw=B")}));
  EXPECT_TRUE(dialog->RiskParams->isVisible());
  const QStringList boards = Offered(dialog->frmSec->lcBoard, "BOARDID");
  for (const char* board : {"FKDP", "DPY0", "CRPO"})
    EXPECT_TRUE(boards.contains(S(board))) << board << " of " << boards.join(u' ').toStdString();
  EXPECT_EQ(Offered(dialog->frmTrdAcc->lcTrdAcc, "TRDACCID"), (QStringList{S("SIMTA0001K01"), S("SIMTA0001K02")}));
  ASSERT_TRUE(Settled(dialog));
  dialog->BuySellTabs->setCurrentIndex(1);
  Type(dialog->frmRate->edPrice, "6.5");
  Type(dialog->frmQty->edQty, "12");
  EXPECT_EQ(SendAndWait(dialog).toStdString(),
            "SECBOARD=FKDP SECCODE=SIMDP ACCOUNT=SIMTA0001K02 BUYSELL=B MKTLIMIT=L "
            "QUANTITY=0000000012 PRICE=000000650 SPLITFLAG=S PRICEYIELDENTERTYPE=P");
}

// The main window picks the deposit order for a corporate treasury's CCP
// REPO orders; the picture shows a placement with its value, lots and return.
TEST_F(CcpDepositOrder, TheMainWindowChoosesItForACorporateTreasury) {
  LogonAs("SIMTREAS01", "MC0008000000");
  EXPECT_EQ(static_cast<TfmMain*>(kit.Window.get())->GetCcpRepoOrderDialogClass(u'\0'),
            S(TdlgTransCcpDepositOrder::kClassName));
  TdlgTransCcpDepositOrder* dialog = Open("DPY0", "SIMDP", "SIMTA0008002");
  ASSERT_TRUE(Settled(dialog));
  Type(dialog->frmRate->edPrice, "7.25");
  TypeValueAndEnter(dialog, "1500000");
  EXPECT_EQ(dialog->frmQty->edQty->text().remove(u','), S("1500"));
  EXPECT_TRUE(dialog->ReturnValue->text().startsWith(S("Return value: "))) << dialog->ReturnValue->text().toStdString();
  if (!qEnvironmentVariableIsEmpty("VYX_SCREENSHOTS")) {
    const QString pictures = QStringLiteral(VYX_EDITION_TEST_DATA "/../../../docs/screenshots");
    QDir().mkpath(pictures);
    dialog->grab().save(pictures + S("/ccp_deposit_order.png"));
  }
}

TEST_F(CcpDepositOrder, AnAdministratorEntersTheOprForm) {
  LogonAs("SIMADMIN01", "SIMX00000000");
  TdlgTransCcpDepositOrder* dialog = Open("DPY0", "SIMDP", nullptr);
  EXPECT_EQ(dialog->TransactionName(), S("OPR_CCP_REPO_ORDER"));
  EXPECT_EQ(Tabs(dialog), QStringList{S("Place=S")});
}

}  // namespace
}  // namespace edition
