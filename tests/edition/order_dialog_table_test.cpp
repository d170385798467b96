// The order dialog's rows of the edition's transaction table: ORDER and
// OPR_ORDER as each kind of user enters them, with what the market received,
// what the dialog showed and the order at the next refresh.
#include <QApplication>
#include <QCheckBox>
#include <QToolButton>
#include <QTabBar>

#include "controls/edit/number_edit.h"
#include "edition/order_dialog.h"
#include "elements/price_limit_frames.h"
#include "elements/time_frames.h"
#include "forms/task_dialog.h"
#include "transaction_table.h"
#include "transactions/repeat_dialogs.h"

namespace edition::txtable {
namespace {

// TearDown undoes what SetUp registers. The registration goes through free functions and isn't
// held by the fixture, so a missing TearDown would leave the class registered for tests that run
// later in the same process.
class OrderDialogTable : public TransactionTable {
protected:
  // This override doesn't call the base class's SetUp, and TearDown below doesn't call its
  // counterpart either. Set-up work added to TransactionTable itself won't run for this table
  // unless both call it.
  void SetUp() override { RegisterOrderDialog(); }
  void TearDown() override { transactions::UnregisterTransactionDialogClass(kOrderDialogClass); }
};

// Gives null when the dialog is of another class. The inspections below use the result without
// checking it, so they belong only in rows whose DialogClass is the order dialog.
TdlgTransOrderA* Order(transactions::TdlgBaseHB* Dialog) { return dynamic_cast<TdlgTransOrderA*>(Dialog); }

// Whether the confirmation would list LIQUIDITYTYPE.
bool LiquidityListed(transactions::TdlgBaseHB* Dialog) {
  // A fresh set, so what is found in it afterwards was put there by this one GatherParams call.
  table::TVyxParams gathered;
  Dialog->GatherParams(&gathered);
  const table::TVyxParam* liquidity = gathered.Find(S("LIQUIDITYTYPE"));
  // LIQUIDITYTYPE has to be gathered whether or not it is listed, so its absence is a failure of
  // its own and not just a "no". EXPECT is used because the ASSERT macros can't stand in a
  // function that returns a value.
  EXPECT_TRUE(liquidity);
  // The null check matters because the EXPECT above doesn't stop the function: a missing parameter
  // ends as a reported failure and false, not a crash.
  return liquidity && liquidity->Visible();
}

// Names no BUYSELL. Rows that open with it and send an order expect "B" in the parameter string,
// so they also check that the dialog starts as a buy when no direction is given.
const Values kSimaOnMain{{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}};

// The parameter strings are ORDER's (OPR_ORDER's adds USERFIRMID) field by
// field: SECBOARD, SECCODE, BUYSELL, MKTLIMIT, SPLITFLAG, IMMCANCEL, PRICE
// (implied decimals), QUANTITY, HIDDEN, ACCOUNT, CLIENTCODE, BROKERREF,
// PRICEYIELDENTERTYPE, MMORDER, ACTIVATIONTIME, TRDACCFIRMID, ORDERVALUE,
// LIQUIDITYTYPE, ACTIVATIONTYPE, RMCHECKFLAGS.
TEST_F(OrderDialogTable, Orders) {
  // Each Sent entry is one string built from adjacent literals; a comma between the pieces would
  // turn them into several expected transactions. Fields are padded to fixed widths: price 100.50
  // becomes "000010050", quantity 2 becomes "0000000002", and SIMA is filled with blanks to 12
  // characters. "BLS " reads as buy, limit, split flag S and a blank IMMCANCEL. The final three
  // characters are LIQUIDITYTYPE, ACTIVATIONTYPE and RMCHECKFLAGS, so "I  " sets the first and " C
  // " the second.
  const TTransactionRow rows[] = {
      {.Name = "a limit buy",
       .DialogClass = "TdlgTransOrderA",
       .Opening = {{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"}},
       .Steps = {"frmTrdAcc.lcTrdAcc=SIMTA0000001", "frmPrice.edPrice=100.50", "frmQty.edQty=2", "ok"},
       .Sent = {"ORDER SMST" "SIMA        " "BLS " "000010050" "0000000002" "0000000000" "SIMTA0000001" "            "
                "                    " "P " "      " "MC0001000000" "                " "   "},
       .RefreshTable = "ORDERS",
       .RefreshRow = {{"BUYSELL", "B"}, {"SECCODE", "SIMA"}, {"QUANTITY", "2"}, {"MKTLIMIT", "L"}}},
      {.Name = "a market sell at the auction price prompt, entered by keyboard",
       .DialogClass = "TdlgTransOrderA",
       .Scenario = "auction SMST SIMA period=N price=1234.50 start=000000 end=none",
       .Opening = {{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"}},
       .Steps = {"frmTrdAcc.lcTrdAcc=SIMTA0000001", "key:Ctrl+Tab", "click:frmMktLimit.OptionMarket",
                 "wait:frmPrice.edPrice", "frmQty.edQty=1", "key:Enter"},
       .Sent = {"ORDER SMST" "SIMA        " "SMS " "000000000" "0000000001" "0000000000" "SIMTA0000001" "            "
                "                    " "P " "      " "MC0001000000" "                " "   "},
       .Inspect =
           [](transactions::TdlgBaseHB* Dialog) {
             TdlgTransOrderA* order = Order(Dialog);
             // The auction price is only the edit's empty text, not a typed value. That is why the
             // row sends "000000000" as the price although the dialog shows 1,234.50.
             EXPECT_EQ(order->frmPrice->edPrice->EmptyText(), S("1,234.50"));
             // The row opens with BUYSELL "B"; Ctrl+Tab among the steps moved it to the sell side,
             // hence "SMS " in the string sent.
             EXPECT_EQ(order->GetDirection(), u'S');
             // The prompt stands for the price in the calculations and the commission query.
             EXPECT_TRUE(order->CanCalculate(risk::rmCommission));
             // The caller owns the order built here. The ASSERT after it leaves the lambda on
             // null, before the fields are read.
             std::unique_ptr<risk::TRMOrder> whatIf = order->CreateOrder(OrderFlag(risk::rmCommission));
             ASSERT_TRUE(whatIf);
             EXPECT_DOUBLE_EQ(whatIf->Price, 1234.5);
             EXPECT_EQ(whatIf->MktLimit, QChar(u'M'));
             EXPECT_EQ(whatIf->Qty, 1);
             table::TVyxParams query;
             // CommissionQuery works on a set that already holds the order value: 55.5 goes in as
             // ORDERVALUE and is read back as VALUE.
             query.Put(S("ORDERVALUE"), 55.5);
             order->CommissionQuery(order->frmCommission, &query);
             // Compared as text because the form counts: two decimals with the trailing zero kept,
             // and no thousands separator, unlike the prompt's "1,234.50".
             EXPECT_EQ(rtl::VarToStr(query.Get(S("PRICE"))), S("1234.50"));
             EXPECT_EQ(query.Get(S("VALUE")).ToDouble(), 55.5);
             // No trade-type frame: the market's ORDER has no CCPTRADETYPE.
             EXPECT_EQ(order->frmCcpTradeType, nullptr);
           }},
      {.Name = "a limit order clears the auction prompt; without a price nothing can be sent",
       .DialogClass = "TdlgTransOrderA",
       .Scenario = "auction SMST SIMA period=N price=1234.50 start=000000 end=none",
       .Opening = kSimaOnMain,
       .Steps = {"frmTrdAcc.lcTrdAcc=SIMTA0000001", "click:frmMktLimit.OptionMarket", "wait:frmPrice.edPrice",
                 "click:frmMktLimit.OptionLimit", "frmQty.edQty=1"},
       .Sent = {},
       .After = arNothingSent,
       .Inspect =
           [](transactions::TdlgBaseHB* Dialog) {
             TdlgTransOrderA* order = Order(Dialog);
             EXPECT_EQ(order->frmPrice->edPrice->EmptyText(), QString());
             // With the prompt gone and the edit empty there is no price from either source, so
             // all three calculations refuse. In the market row above the prompt alone was enough
             // for the commission.
             for (risk::TRMCalculationType kind : {risk::rmMaxQty, risk::rmSingleLimit, risk::rmCommission})
               EXPECT_FALSE(order->CanCalculate(kind)) << int(kind);
             EXPECT_FALSE(order->frmQty->CalcMaxQty->isEnabled());
             // Refreshes the dialog's controls at once, so the check on OK reads a state that
             // matches the present fields and not one left from an earlier idle step.
             Dialog->UpdateActions();
             EXPECT_FALSE(Dialog->Ok()->isEnabled());
           }},
      {.Name = "an auction price of 0 gives no prompt",
       .DialogClass = "TdlgTransOrderA",
       .Scenario = "auction SMST SIMA period=N price=0 start=000000 end=none",
       .Opening = kSimaOnMain,
       .Steps = {"frmTrdAcc.lcTrdAcc=SIMTA0000001", "click:frmMktLimit.OptionMarket"},
       .Sent = {},
       .After = arNothingSent,
       .Inspect =
           [](transactions::TdlgBaseHB* Dialog) {
             // Lets queued events run first. A prompt that arrived late would otherwise be missed,
             // and the check for an empty text would pass too early.
             QApplication::processEvents();
             EXPECT_EQ(Order(Dialog)->frmPrice->edPrice->EmptyText(), QString());
           }},
      {.Name = "a weighted-average order goes with price 0",
       .DialogClass = "TdlgTransOrderA",
       .Opening = {{"SECBOARD", "SMIL"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"}},
       .Steps = {"frmTrdAcc.lcTrdAcc=SIMTA0000001", "frmPrice.edPrice=100.50", "click:frmWaPrice.WaPrice",
                 "frmQty.edQty=3", "ok"},
       .Sent = {"ORDER SMIL" "SIMA        " "BLS " "000000000" "0000000003" "0000000000" "SIMTA0000001" "            "
                "                    " "W " "      " "MC0001000000" "                " "   "}},
      {.Name = "to the closing auction, in place of an activation time",
       .DialogClass = "TdlgTransOrderA",
       .Opening = {{"SECBOARD", "SMAT"}, {"SECCODE", "SIMA"}},
       .Steps = {"frmTrdAcc.lcTrdAcc=SIMTA0000001", "frmPrice.edPrice=99.00", "frmQty.edQty=1",
                 "click:frmActivationTime.Check", "click:ToCloseAuction", "ok"},
       .Sent = {"ORDER SMAT" "SIMA        " "BLS " "000009900" "0000000001" "0000000000" "SIMTA0000001" "            "
                "                    " "P " "      " "MC0001000000" "                " " C "},
       .RefreshTable = "ORDERS",
       .RefreshRow = {{"ACTIVATIONTYPE", "C"}},
       .Inspect =
           [](transactions::TdlgBaseHB* Dialog) {
             // The steps tick the activation time first and the closing auction second; the second
             // choice must untick the first. In the string sent ACTIVATIONTIME is therefore six
             // blanks, with "C" as the activation type.
             EXPECT_FALSE(Order(Dialog)->frmActivationTime->Check->isChecked());
           }},
      {.Name = "internal liquidity on a board that takes it",
       .DialogClass = "TdlgTransOrderA",
       .Opening = {{"SECBOARD", "SMIL"}, {"SECCODE", "SIMA"}},
       .Steps = {"frmTrdAcc.lcTrdAcc=SIMTA0000001", "frmPrice.edPrice=100.00", "frmQty.edQty=1",
                 "click:InternalLiquidity", "ok"},
       .Sent = {"ORDER SMIL" "SIMA        " "BLS " "000010000" "0000000001" "0000000000" "SIMTA0000001" "            "
                "                    " "P " "      " "MC0001000000" "                " "I  "},
       .RefreshTable = "ORDERS",
       .RefreshRow = {{"SECBOARD", "SMIL"}, {"LIQUIDITYTYPE", "I"}},
       .Inspect = [](transactions::TdlgBaseHB* Dialog) { EXPECT_TRUE(LiquidityListed(Dialog)); }},
      {.Name = "no internal liquidity on a board without it, even when the action asks",
       .DialogClass = "TdlgTransOrderA",
       .Opening = {{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"LIQUIDITYTYPE", "I"}},
       .Steps = {"frmTrdAcc.lcTrdAcc=SIMTA0000001", "frmPrice.edPrice=100.00", "frmQty.edQty=1", "ok"},
       .Sent = {"ORDER SMST" "SIMA        " "BLS " "000010000" "0000000001" "0000000000" "SIMTA0000001" "            "
                "                    " "P " "      " "MC0001000000" "                " "   "},
       .Inspect =
           [](transactions::TdlgBaseHB* Dialog) {
             // Both states are checked because a disabled box can still be ticked: the opening
             // values ask for "I", and this board must drop the request as well as block the
             // click.
             EXPECT_FALSE(Order(Dialog)->InternalLiquidity->isEnabled());
             EXPECT_FALSE(Order(Dialog)->InternalLiquidity->isChecked());
             // Not listed doesn't mean not gathered: LiquidityListed also fails if the parameter
             // is missing altogether.
             EXPECT_FALSE(LiquidityListed(Dialog));
             // What goes out unasked carries no price, quantity or hidden part of its own.
             table::TVyxParams bare;
             // The set is empty beforehand, so the three parameters looked up below can only have
             // been added by BeforeExecute.
             Order(Dialog)->BeforeExecute(&bare);
             for (const char* name : {"PRICE", "QUANTITY", "HIDDEN"}) {
               const table::TVyxParam* param = bare.Find(S(name));
               // Stops the lambda on a missing parameter, since the next two lines dereference it.
               ASSERT_TRUE(param) << name;
               EXPECT_EQ(param->Value().ToInt64(), 0) << name;
               EXPECT_FALSE(param->Visible()) << name;
             }
           }},
      {.Name = "an administrator's order for a firm's trader",
       .DialogClass = "TdlgTransOrderA",
       .User = "SIMADMIN01",
       .Administrator = true,
       .Opening = kSimaOnMain,
       .Steps = {"frmMember.lcFirm=SIMX00000000", "frmMember.lcUser=SIMXDESK01", "frmTrdAccFirm.lcFirm=SIMX00000000",
                 "frmTrdAcc.lcTrdAcc=SIMTAX000001", "frmPrice.edPrice=100.00", "frmQty.edQty=1", "ok"},
       .Sent = {"OPR_ORDER SMST" "SIMA        " "BLS " "000010000" "0000000001" "0000000000" "SIMTAX000001"
                "            " "                    " "P " "      " "SIMX00000000" "                " "   "
                "SIMXDESK01  "},
       .RefreshTable = "ORDERS",
       .RefreshRow = {{"USERID", "SIMXDESK01"}, {"ACCOUNT", "SIMTAX000001"}}},
      {.Name = "a treasury trader sells only",
       .DialogClass = "TdlgTransOrderA",
       .User = "SIMKAZNA01",
       .Opening = {{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"}},
       .Steps = {"frmTrdAcc.lcTrdAcc=SIMTA0001K01", "frmPrice.edPrice=100.00", "frmQty.edQty=1", "ok"},
       .Sent = {"ORDER SMST" "SIMA        " "SLS " "000010000" "0000000001" "0000000000" "SIMTA0001K01" "            "
                "                    " "P " "      " "MC0000100000" "                " "   "},
       .Inspect =
           [](transactions::TdlgBaseHB* Dialog) {
             // With both directions on offer Sell is the second tab, at index 1; here it is the
             // only one, at index 0. A tab's index alone therefore doesn't tell the direction. The
             // opening values ask for "B", yet the order goes out as "SLS ".
             ASSERT_EQ(Order(Dialog)->BuySellTabs->count(), 1);
             EXPECT_EQ(Order(Dialog)->BuySellTabs->tabText(0), S("Sell"));
           }},
      {.Name = "a refusal keeps the dialog open",
       .DialogClass = "TdlgTransOrderA",
       .Scenario = "fault entry=* trans=ORDER result=-8 text=\"(101) Invalid price step\"",
       .Opening = kSimaOnMain,
       .Steps = {"frmTrdAcc.lcTrdAcc=SIMTA0000001", "frmPrice.edPrice=100.03", "frmQty.edQty=1", "ok"},
       .Sent = {"ORDER SMST" "SIMA        " "BLS " "000010003" "0000000001" "0000000000" "SIMTA0000001" "            "
                "                    " "P " "      " "MC0001000000" "                " "   "},
       .After = arRefusedOpen,
       .Reply = "(101) Invalid price step"},
      {.Name = "cancelling the confirmation sends nothing",
       .DialogClass = "TdlgTransOrderA",
       .Opening = kSimaOnMain,
       .Steps = {"frmTrdAcc.lcTrdAcc=SIMTA0000001", "frmPrice.edPrice=100.00", "frmQty.edQty=1", "ok"},
       .Answers = {forms::mrCancel},
       .Sent = {},
       .After = arNothingSent},
  };
  // One test runs the whole table, so the dialog class is registered once for all rows. The
  // inspections capture nothing and see only the dialog handed to them. Rows ending in
  // arNothingSent have an empty Sent, while the refused order still lists its string, because the
  // market received it before answering with the error.
  for (const TTransactionRow& row : rows) Run(row);
}

}  // namespace
}  // namespace edition::txtable
