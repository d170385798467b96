// The withdrawal-by-condition dialogs' rows of the edition's transaction
// table: orders of both directions without an account, quotes of one
// direction, the sent deals of a whole board and the received deals of one
// counterparty; each checked against the parameter string the market
// received and what it withdrew, beside the rows it had to leave alone. Then
// the direction box, the board and security rule of OK, and the choices the
// negotiated-deal dialogs disable.
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>

#include "controls/edit/lookup_combo.h"
#include "edition/edition_texts.h"
#include "edition/withdraw_condition.h"
#include "elements/client_code_frame.h"
#include "elements/firm_frames.h"
#include "elements/instrument_frames.h"
#include "transaction_table.h"

namespace edition::txtable {
namespace {

class WdConditionTable : public TransactionTable {
protected:
  void SetUp() override {
    InitEditionTexts();
    RegisterWdConditionDialogs();
  }
  void TearDown() override {
    for (const char* name : {"TdlgTransWdOrdersA", "TdlgTransWdQuotesA", "TdlgTransWdNegdealsA",
                             "TdlgTransRejectNegdealsA"})
      transactions::UnregisterTransactionDialogClass(S(name));
  }

  // How many rows of Table, among those whose fields match Where, have each
  // STATUS: "O:3 W:2".
  QString Statuses(const char* Table, const Values& Where) {
    EXPECT_TRUE(Load(Table));
    std::map<QString, int> counts;
    table::TVyxTable* rows = fManager->FindVyxTable(S(Table));
    for (int i = 0; rows && i < rows->Records()->Count(); ++i) {
      table::TVyxRecord* row = rows->Records()->GetRecord(i);
      bool matches = true;
      for (const auto& [field, value] : Where) matches = matches && rtl::VarToStr(row->GetDataN(S(field))) == S(value);
      if (matches) ++counts[rtl::VarToStr(row->GetDataN(S("STATUS")))];
    }
    QStringList text;
    for (const auto& [status, count] : counts) text << status + u':' + QString::number(count);
    return text.join(u' ');
  }
  QString DealStatus(const char* DealNo) {
    EXPECT_TRUE(Load("NEGDEALS"));
    table::TVyxTable* deals = fManager->FindVyxTable(S("NEGDEALS"));
    table::TVyxRecord* row = deals ? deals->Records()->Find({S(DealNo)}) : nullptr;
    return row ? rtl::VarToStr(row->GetDataN(S("STATUS"))) : S("<none>");
  }
};

TdlgBaseWdCondition* WdDialog(transactions::TdlgBaseHB* Dialog) { return dynamic_cast<TdlgBaseWdCondition*>(Dialog); }
TdlgTransWdNegdealsA* NegdealsDialog(transactions::TdlgBaseHB* Dialog) {
  return dynamic_cast<TdlgTransWdNegdealsA*>(Dialog);
}

// Deals of the first firm: two it sent on the negotiated-deal board, one on
// another board, and one the third firm sent it (the second firm's deal to
// it stands in the market already).
const char* const kDeals =
    "negdeal DEALNO=690001 FIRMID=MC0001000000 CPFIRMID=MC0002000000 USERID=SIMTRADER01 SECBOARD=SMNG SECCODE=SIMA "
    "BUYSELL=B PRICE=100.00 QUANTITY=1 BALANCE=1\n"
    "negdeal DEALNO=690002 FIRMID=MC0001000000 CPFIRMID=MC0003000000 USERID=SIMTRADER01 SECBOARD=SMNG SECCODE=SIMB "
    "BUYSELL=S PRICE=50.00 QUANTITY=2 BALANCE=2\n"
    "negdeal DEALNO=690003 FIRMID=MC0001000000 CPFIRMID=MC0002000000 USERID=SIMTRADER01 SECBOARD=EDNG SECCODE=SIMA "
    "BUYSELL=B PRICE=100.00 QUANTITY=1 BALANCE=1\n"
    "negdeal DEALNO=690004 FIRMID=MC0003000000 CPFIRMID=MC0001000000 USERID=SIMTRADER03 SECBOARD=SMNG SECCODE=SIMA "
    "BUYSELL=S PRICE=100.00 QUANTITY=3 BALANCE=3";

// The parameter strings field by field. WD_ORDERS: SECBOARD, SECCODE,
// BUYSELL, CONDITION, PRICE, ACCOUNT, CLIENTCODE, TRADERID, FIRMID, ORDERNO.
// WD_QUOTE: SECBOARD, SECCODE, BUYSELL, SETTLECODE, TRADERID, FIRMID,
// QUOTENO. WD_NEGDEAL: SECBOARD, SECCODE, BOARDID, DEALNO, BUYSELL, USERID,
// FIRMID, SENTRECV.
TEST_F(WdConditionTable, Withdrawals) {
  const TTransactionRow rows[] = {
      {.Name = "orders of a security in both directions, of every account",
       .DialogClass = "TdlgTransWdOrdersA",
       .User = "SIMTRADER02",
       .Opening = {{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}},
       .Steps = {"ok"},
       .Sent = {"WD_ORDERS SMST" "SIMA        " " " " " "         " "            " "            " "            "
                "            " "            "},
       .Inspect =
           [](transactions::TdlgBaseHB* Dialog) {
             EXPECT_EQ(Dialog->windowTitle(), S("Withdraw Orders by Condition"));
             EXPECT_EQ(Dialog->Ok()->text(), S("Withdraw Orders"));
             EXPECT_TRUE(WdDialog(Dialog)->WdBuySell->isChecked());
             EXPECT_FALSE(WdDialog(Dialog)->BuySellTabs->isEnabled());
             EXPECT_FALSE(WdDialog(Dialog)->Again->isVisibleTo(Dialog));
             EXPECT_FALSE(WdDialog(Dialog)->RepeatLink->isVisibleTo(Dialog));
             EXPECT_EQ(Dialog->ConfirmPrompt(), S("withdraw orders"));
           },
       .Afterwards =
           [this] {
             // The seeding firm's book of the security is gone, its other books stay.
             EXPECT_EQ(Statuses("ORDERS", {{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"FIRMID", "MC0002000000"}}),
                       S("W:10"));
             EXPECT_EQ(Statuses("ORDERS", {{"SECBOARD", "SMST"}, {"SECCODE", "SIMB"}, {"FIRMID", "MC0002000000"}}),
                       S("O:10"));
           }},
      {.Name = "buy orders above a price, from the action's parameters",
       .DialogClass = "TdlgTransWdOrdersA",
       .User = "SIMTRADER02",
       .Opening = {{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"}, {"PRICE", "99.97"}, {"RELATION", "="},
                   {"TRADERID", "SIMTRADER02"}},
       .Steps = {"ok"},
       .Sent = {"WD_ORDERS SMST" "SIMA        " "B" "=" "000009997" "            " "            " "SIMTRADER02 "
                "            " "            "}},
      {.Name = "quotes of one direction and settlement",
       .DialogClass = "TdlgTransWdQuotesA",
       .Boards = {"EDQT"},
       .Opening = {{"SECBOARD", "EDQT"}, {"SECCODE", "SIMA"}, {"BUYSELL", "S"}, {"SETTLECODE", "T0"}},
       .Steps = {"ok"},
       .Sent = {"WD_QUOTE EDQT" "SIMA        " "S" "T0          " "            " "            " "            "},
       .Inspect =
           [](transactions::TdlgBaseHB* Dialog) {
             EXPECT_EQ(Dialog->windowTitle(), S("Withdraw Quotes (legacy) by Condition"));
             EXPECT_EQ(WdDialog(Dialog)->WdBuySell->text(), S("Withdraw buy and sell quotes"));
             EXPECT_FALSE(WdDialog(Dialog)->WdBuySell->isChecked());
             EXPECT_EQ(Dialog->ConfirmPrompt(), S("withdraw quotes (legacy)"));
           },
       .Afterwards =
           [this] {
             EXPECT_EQ(Statuses("QUOTES", {{"FIRMID", "MC0001000000"}, {"BUYSELL", "S"}}), S("W:1"));
             EXPECT_EQ(Statuses("QUOTES", {{"FIRMID", "MC0001000000"}, {"BUYSELL", "B"}}), S("O:2"));
             EXPECT_EQ(Statuses("QUOTES", {{"FIRMID", "MC0002000000"}, {"SECBOARD", "EDQT"}}), S("O:1"));
           }},
      {.Name = "the sent deals of a whole board",
       .DialogClass = "TdlgTransWdNegdealsA",
       .Scenario = kDeals,
       .Boards = {"SMNG", "EDNG"},
       .Opening = {{"SECBOARD", "SMNG"}, {"SENTRECV", "S"}, {"FIRMID", "MC0002000000"}},
       // The board's only security comes by itself; the user takes it away.
       .Steps = {"frmSec.lcSec=", "ok"},
       .Sent = {"WD_NEGDEAL " "    " "            " "SMNG" "            " " " "            " "            " "S"},
       .Inspect =
           [](transactions::TdlgBaseHB* Dialog) {
             EXPECT_EQ(Dialog->windowTitle(), S("Withdraw Negdeals by Condition"));
             EXPECT_FALSE(NegdealsDialog(Dialog)->frmCpFirm->FrameEnabled());
             EXPECT_TRUE(NegdealsDialog(Dialog)->frmTrader->FrameEnabled());
             // Sent, but not shown in the confirmation.
             table::TVyxParams gathered;
             Dialog->GatherParams(&gathered);
             ASSERT_TRUE(gathered.Find(S("SENTRECV")));
             EXPECT_FALSE(gathered.Find(S("SENTRECV"))->Visible());
           },
       .Afterwards =
           [this] {
             EXPECT_EQ(DealStatus("690001") + DealStatus("690002") + DealStatus("690003") + DealStatus("690004"),
                       S("WWOO"));
           }},
      {.Name = "the received deals of one counterparty, rejected",
       .DialogClass = "TdlgTransRejectNegdealsA",
       .Scenario = kDeals,
       .Boards = {"SMNG", "EDNG"},
       .Opening = {{"SECBOARD", "SMNG"}, {"SECCODE", "SIMA"}, {"SENTRECV", "R"}, {"USERID", "SIMTRADER01"}},
       .Steps = {"frmCpFirm.lcCpFirm=MC0003000000", "ok"},
       .Sent = {"WD_NEGDEAL SMNG" "SIMA        " "    " "            " " " "            " "MC0003000000" "R"},
       .Inspect =
           [](transactions::TdlgBaseHB* Dialog) {
             TdlgTransWdNegdealsA* d = NegdealsDialog(Dialog);
             EXPECT_FALSE(d->frmTrader->FrameEnabled());
             EXPECT_TRUE(d->frmCpFirm->FrameEnabled());
             EXPECT_EQ(d->HelpContext(), TdlgTransWdNegdealsA::kReceivedDealsHelpContext);
             EXPECT_EQ(Dialog->ConfirmPrompt(), S("reject negdeals"));
           },
       .Afterwards =
           [this] {
             // The third firm's deal is rejected; the second firm's stays.
             EXPECT_EQ(DealStatus("690004"), S("C"));
             EXPECT_EQ(DealStatus("700001"), S("O"));
           }},
  };
  for (const TTransactionRow& row : rows) Run(row);
}

// The box widens the condition to both directions; clearing it brings back
// the tab chosen before.
TEST_F(WdConditionTable, TheBothDirectionsBox) {
  struct Case {
    const char* Name;
    const char* ShownBuySell;  // nullptr: none
    int Clicks;
    bool Checked;
    const char* Sent;
  };
  const Case cases[] = {
      {"none shown", nullptr, 0, true, " "},    {"a blank shown", " ", 0, true, " "},
      {"sell shown", "S", 0, false, "S"},       {"sell shown, ticked", "S", 1, true, " "},
      {"sell shown, ticked and cleared", "S", 2, false, "S"},
      {"none shown, cleared", nullptr, 1, false, "B"},
  };
  for (const Case& c : cases) {
    TTransactionRow row{.Name = c.Name, .DialogClass = "TdlgTransWdOrdersA", .After = arNothingSent};
    row.Opening = {{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}};
    if (c.ShownBuySell) row.Opening.push_back({"BUYSELL", c.ShownBuySell});
    for (int i = 0; i < c.Clicks; ++i) row.Steps.push_back("click:WdBuySell");
    row.Inspect = [c](transactions::TdlgBaseHB* Dialog) {
      EXPECT_EQ(WdDialog(Dialog)->WdBuySell->isChecked(), c.Checked) << c.Name;
      EXPECT_EQ(WdDialog(Dialog)->BuySellTabs->isEnabled(), !c.Checked) << c.Name;
      table::TVyxParams gathered;
      Dialog->GatherParams(&gathered);
      EXPECT_EQ(rtl::VarToStr(gathered.Get(S("BUYSELL"))), S(c.Sent)) << c.Name;
    };
    Run(row);
  }
}

// OK takes a board with its security or neither in the order and quote
// withdrawals; the deal withdrawals take a board alone; a security without
// its board, never. What is left out of the order withdrawal is never sent.
TEST_F(WdConditionTable, BoardAndSecurityDecideOk) {
  struct Case {
    const char* DialogClass;
    const char* Board;
    const char* Security;
    bool Accepted;
  };
  const Case cases[] = {
      {"TdlgTransWdOrdersA", "SMST", "SIMA", true},   {"TdlgTransWdOrdersA", "", "", true},
      {"TdlgTransWdOrdersA", "SMST", "", false},      {"TdlgTransWdOrdersA", "", "SIMA", false},
      {"TdlgTransWdQuotesA", "EDQT", "", false},      {"TdlgTransWdQuotesA", "", "SIMA", false},
      {"TdlgTransWdNegdealsA", "SMNG", "", true},     {"TdlgTransWdNegdealsA", "", "", true},
      {"TdlgTransWdNegdealsA", "", "SIMA", false},    {"TdlgTransRejectNegdealsA", "", "SIMA", false},
  };
  for (const Case& c : cases) {
    const std::string name = std::string(c.DialogClass) + " [" + c.Board + "][" + c.Security + "]";
    TTransactionRow row{.Name = name.c_str(), .DialogClass = c.DialogClass, .After = arNothingSent};
    row.Boards = {"EDQT", "SMNG"};
    row.Inspect = [c, name](transactions::TdlgBaseHB* Dialog) {
      TdlgBaseWdCondition* d = WdDialog(Dialog);
      d->frmSec->lcBoard->SetKeyValue(*c.Board ? rtl::Variant(S(c.Board)) : rtl::Variant::Null());
      d->frmSec->lcSec->SetKeyValue(*c.Security ? rtl::Variant(S(c.Security)) : rtl::Variant::Null());
      QApplication::processEvents();
      ASSERT_EQ(rtl::VarToStr(d->frmSec->lcSec->KeyValue()), S(c.Security)) << name;
      Dialog->UpdateActions();
      EXPECT_EQ(Dialog->Ok()->isEnabled(), c.Accepted) << name;
    };
    Run(row);
  }
}

TEST_F(WdConditionTable, AnOrderWithdrawalNamesNoAccountUnlessChosenAndNoBrokerReference) {
  TTransactionRow row{.Name = "no account", .DialogClass = "TdlgTransWdOrdersA", .After = arNothingSent};
  row.Opening = {{"SECBOARD", "SMST"}, {"SECCODE", "SIMA"}, {"BROKERREF", "REF1"}, {"ACCOUNT", ""}};
  row.Inspect = [](transactions::TdlgBaseHB* Dialog) {
    auto* orders = dynamic_cast<TdlgTransWdOrdersA*>(Dialog);
    EXPECT_TRUE(orders->frmTrdAcc->NoDefaults());
    EXPECT_TRUE(orders->frmTrdAcc->lcClient->isEnabled()) << "the market's WD_ORDERS has CLIENTCODE";
    EXPECT_FALSE(orders->frmTrdAcc->lcBrokerRef->isVisibleTo(Dialog));
    table::TVyxParams gathered;
    Dialog->GatherParams(&gathered);
    EXPECT_FALSE(gathered.Find(S("ACCOUNT")));
    EXPECT_FALSE(gathered.Find(S("BROKERREF")));
    EXPECT_FALSE(gathered.Find(S("CLIENTCODE")));
    orders->frmTrdAcc->lcTrdAcc->SetKeyValue(S("SIMTA0000001"));
    table::TVyxParams chosen;
    Dialog->GatherParams(&chosen);
    EXPECT_EQ(rtl::VarToStr(chosen.Get(S("ACCOUNT"))), S("SIMTA0000001"));
    EXPECT_FALSE(chosen.Find(S("BROKERREF")));
  };
  Run(row);
}

// Without SENTRECV (an administrator's withdrawal) the trader choice is off
// and the counterparty is the deals' own firm.
TEST_F(WdConditionTable, AnAdministratorsDealWithdrawalNamesTheFirm) {
  TTransactionRow row{.Name = "administrator",
                      .DialogClass = "TdlgTransWdNegdealsA",
                      .Administrator = true,
                      .Boards = {"SMNG"},
                      .Opening = {{"SECBOARD", "SMNG"}, {"USERID", "SIMTRADER01"}},
                      .After = arNothingSent};
  row.Inspect = [](transactions::TdlgBaseHB* Dialog) {
    TdlgTransWdNegdealsA* d = NegdealsDialog(Dialog);
    d->frmSec->lcSec->SetKeyValue(rtl::Variant::Null());
    EXPECT_FALSE(d->frmTrader->FrameEnabled());
    EXPECT_TRUE(d->frmCpFirm->FrameEnabled());
    EXPECT_EQ(d->frmCpFirm->CpFirm->text(), S("Firm:"));
    d->frmCpFirm->lcCpFirm->SetKeyValue(S("MC0002000000"));
    table::TVyxParams gathered;
    Dialog->GatherParams(&gathered);
    EXPECT_EQ(rtl::VarToStr(gathered.Get(S("FIRMID"))), S("MC0002000000"));
    EXPECT_FALSE(gathered.Find(S("USERID")));
    EXPECT_EQ(rtl::VarToStr(gathered.Get(S("BOARDID"))), S("SMNG"));
  };
  Run(row);
}

// The rejection of received deals as the user sees it before sending (a
// picture under docs/screenshots when VYX_SCREENSHOTS is set).
TEST_F(WdConditionTable, TheRejectionOfReceivedDealsAsShown) {
  TTransactionRow row{.Name = "received deals",
                      .DialogClass = "TdlgTransRejectNegdealsA",
                      .Boards = {"SMNG"},
                      .Opening = {{"SECBOARD", "SMNG"}, {"SECCODE", "SIMA"}, {"BUYSELL", "S"}, {"SENTRECV", "R"}},
                      .Steps = {"frmCpFirm.lcCpFirm=MC0002000000"},
                      .After = arNothingSent};
  row.Inspect = [](transactions::TdlgBaseHB* Dialog) {
    Dialog->UpdateActions();
    EXPECT_TRUE(Dialog->Ok()->isEnabled());
    QApplication::processEvents();
    SaveScreenshot(Dialog, S("reject_negdeals.png"));
  };
  Run(row);
}

}  // namespace
}  // namespace edition::txtable
