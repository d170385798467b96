// The over-the-counter trade's rows of the edition's transaction table: an
// ordinary trade and a large one, the broker reference trimmed or left out,
// the defaults the dialog fills in, OK held back until the kind of account
// is chosen, and the trade shown again for editing; each checked against the
// parameter string the market received and the trade it then holds (a
// picture of a large trade under docs/screenshots when VYX_SCREENSHOTS is set).
#include <QCheckBox>
#include <QDate>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <string>

#include "controls/edit/lookup_combo.h"
#include "edition/edition_texts.h"
#include "forms/forms_test_helpers.h"
#include "edition/ext_trade_dialog.h"
#include "elements/chooser_frames.h"
#include "elements/instrument_frames.h"
#include "foundation/tables/bit_masks.h"
#include "rtl/date_time.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transaction_table.h"
#include "transactions/price_frames.h"
#include "transactions/quantity_frames.h"

namespace edition::txtable {
namespace {

class ExtTradeTable : public TransactionTable {
protected:
  void SetUp() override {
    InitEditionTexts();
    RegisterExtTradeDialog();
  }
  void TearDown() override { transactions::UnregisterTransactionDialogClass(S(TdlgTransExtTradeA::kClassName)); }

  // The newest trade the market registered: "FIELD=value" in the order asked.
  QString NewTrade(std::initializer_list<const char*> Fields) {
    EXPECT_TRUE(Load("EXT_TRADES"));
    table::TVyxTable* trades = fManager->FindVyxTable(S("EXT_TRADES"));
    table::TVyxRecord* newest = nullptr;
    int64_t best = 0;
    for (int i = 0; trades && i < trades->Records()->Count(); ++i) {
      table::TVyxRecord* row = trades->Records()->GetRecord(i);
      if (row->GetDataN(S("TRADENO")).ToInt64() > best) best = row->GetDataN(S("TRADENO")).ToInt64(), newest = row;
    }
    if (!newest) return S("<none>");
    QStringList values;
    for (const char* field : Fields) values << S(field) + u'=' + rtl::VarToStr(newest->GetDataN(S(field)));
    return values.join(u' ');
  }
};

TdlgTransExtTradeA* Trade(transactions::TdlgBaseHB* Dialog) { return dynamic_cast<TdlgTransExtTradeA*>(Dialog); }

const Values kSima = {{"SECBOARD", "SOTC"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"}};

// Today as the wire carries a date.
std::string TodayOnWire() { return QDate::currentDate().toString(QStringLiteral("yyyyMMdd")).toStdString(); }

// EXT_TRADE field by field: SECCODE, SECBOARD, BUYSELL, LPRICE, LQTY,
// CURRCODE, SETTLECODE, FORACCOUNT, LARGETRADE, SETTLEDATE, BROKERREF.
TEST_F(ExtTradeTable, OrdinaryAndLargeTrades) {
  static const std::string large = "EXT_TRADE SOTCSIMA        S00000000000101500000000000000025SUR UPTO5       TY" +
                                   TodayOnWire() + "DEAL-7              ";
  const TTransactionRow rows[] = {
      {.Name = "an ordinary trade: no settlement date, a blank reference left out",
       .DialogClass = "TdlgTransExtTradeA",
       .Boards = {"SOTC"},
       .Opening = kSima,
       .Steps = {"frmPrice.edPrice=101.5", "frmQty.edQty=10", "lcForAccount=C", "edBrokerRef=   ", "ok"},
       .Sent = {"EXT_TRADE SOTCSIMA        B00000000000101500000000000000010SUR UPTO5       CN        "
                "                    "},
       .Reply = "registered",
       .Inspect =
           [](transactions::TdlgBaseHB* Dialog) {
             EXPECT_EQ(Dialog->windowTitle(), S("Register Over the Counter Trade"));
             EXPECT_EQ(Dialog->ConfirmPrompt(), S("over the counter trade"));
             EXPECT_EQ(Dialog->ConfirmAction(transactions::dmEnter), S("register"));
             EXPECT_NE(Dialog->ConfirmAction(transactions::dmEdit), S("register"));
             EXPECT_EQ(Dialog->EditHint(), S("Over the counter trade cancelled. Click \"Restore\" to restore it"));
           },
       .Afterwards =
           [this] {
             EXPECT_EQ(NewTrade({"SECCODE", "PRICE", "QUANTITY", "FORACCOUNT", "LARGETRADE", "SETTLEDATE", "BROKERREF"}),
                       S("SECCODE=SIMA PRICE=101.5 QUANTITY=10 FORACCOUNT=C LARGETRADE=N SETTLEDATE= BROKERREF="));
           }},
      {.Name = "a large sale: today's settlement date at midnight, the reference trimmed",
       .DialogClass = "TdlgTransExtTradeA",
       .Boards = {"SOTC"},
       .Opening = {{"SECBOARD", "SOTC"}, {"SECCODE", "SIMA"}, {"BUYSELL", "S"}},
       .Steps = {"frmPrice.edPrice=101.5", "frmQty.edQty=25", "lcForAccount=T", "click:LargeTrade", "edBrokerRef=  DEAL-7 ",
                 "ok"},
       .Sent = {large.c_str()},
       .Afterwards = [this] { EXPECT_EQ(NewTrade({"LARGETRADE", "BROKERREF"}), S("LARGETRADE=Y BROKERREF=DEAL-7")); }},
  };
  for (const TTransactionRow& row : rows) Run(row);
}

TEST_F(ExtTradeTable, WhatTheDialogOffersAndFillsIn) {
  TTransactionRow row{.Name = "opened on a security",
                      .DialogClass = "TdlgTransExtTradeA",
                      .Boards = {"SOTC"},
                      .Opening = kSima,
                      .Steps = {"frmPrice.edPrice=101.5", "frmQty.edQty=10"},
                      .After = arNothingSent};
  row.Inspect = [](transactions::TdlgBaseHB* Dialog) {
    TdlgTransExtTradeA* trade = Trade(Dialog);
    // No other board is offered: the one opened with stands alone.
    EXPECT_EQ(trade->CurrentBoard(), S("SOTC"));
    ASSERT_TRUE(trade->frmSec->lcBoard->ListSource());
    EXPECT_EQ(trade->frmSec->lcBoard->ListSource()->Records()->Count(), 1);
    // The kinds of account of the trades table, without a header; the first currency; "UPTO5".
    ASSERT_TRUE(trade->lcForAccount->ListSource());
    EXPECT_EQ(trade->lcForAccount->ListSource()->Records()->Count(), 3);
    EXPECT_FALSE(trade->lcForAccount->ColumnsHeader());
    EXPECT_EQ(rtl::VarToStr(trade->frmSettleCode->lcSettleCode->KeyValue()), S("UPTO5"));
    EXPECT_FALSE(rtl::VarToStr(trade->frmCurrency->lcCurrency->KeyValue()).isEmpty());
    EXPECT_EQ(trade->frmPrice->edPrice->MaxLength(), TdlgTransExtTradeA::kValueLength);
    EXPECT_EQ(trade->frmQty->edQty->MaxLength(), TdlgTransExtTradeA::kValueLength);
    EXPECT_EQ(trade->edBrokerRef->maxLength(), 20);
    // Price and quantity typed, but no kind of account: OK waits.
    Dialog->UpdateActions();
    EXPECT_FALSE(Dialog->Ok()->isEnabled());
    trade->lcForAccount->SetKeyValue(S("O"));
    Dialog->UpdateActions();
    EXPECT_TRUE(Dialog->Ok()->isEnabled());
    // The settlement date is a large trade's alone.
    EXPECT_FALSE(trade->edSettleDate->isEnabled());
    EXPECT_FALSE(trade->SettleDate->isEnabled());
    EXPECT_EQ(trade->edSettleDate->date(), QDate::currentDate());
    trade->LargeTrade->click();
    EXPECT_TRUE(trade->edSettleDate->isEnabled());
    EXPECT_TRUE(trade->SettleDate->isEnabled());
    trade->edBrokerRef->setText(S("DEAL-7"));
    SaveScreenshot(Dialog, S("ext_trade_large.png"));
    trade->LargeTrade->click();
    trade->edBrokerRef->clear();
    table::TVyxParams gathered;
    Dialog->GatherParams(&gathered);
    EXPECT_EQ(rtl::VarToStr(gathered.Get(S("LARGETRADE"))), S("N"));
    EXPECT_FALSE(gathered.Find(S("SETTLEDATE")));
    EXPECT_FALSE(gathered.Find(S("BROKERREF")));
  };
  Run(row);
}

// A withdrawn trade comes back for editing with its own values, the chosen
// settlement date among them (sent at midnight whatever time it carried).
TEST_F(ExtTradeTable, AWithdrawnTradeIsShownAgainForEditing) {
  // The date as text in the user's format, with a time of day.
  static const std::string settleDate =
      rtl::DateTimeToStr(rtl::EncodeDate(2099, 1, 5) + 15.5 / 24).toStdString();
  const Values trade = {{"SECBOARD", "SOTC"},  {"SECCODE", "SIMA"},      {"BUYSELL", "S"},
                        {"LPRICE", "99.5"},    {"LQTY", "4"},            {"SETTLECODE", "T0"},
                        {"FORACCOUNT", "T"},   {"LARGETRADE", "Y"},      {"BROKERREF", "R-1"},
                        {"SETTLEDATE", settleDate.c_str()}};
  TTransactionRow shown{.Name = "shown", .DialogClass = "TdlgTransExtTradeA", .Mode = transactions::dmEdit,
                        .Boards = {"SOTC"},
                        .Opening = trade, .After = arNothingSent};
  shown.Inspect = [](transactions::TdlgBaseHB* Dialog) {
    TdlgTransExtTradeA* dialog = Trade(Dialog);
    EXPECT_TRUE(dialog->LargeTrade->isChecked());
    EXPECT_TRUE(dialog->edSettleDate->isEnabled());
    EXPECT_EQ(dialog->edSettleDate->date(), QDate(2099, 1, 5));
    EXPECT_EQ(dialog->edBrokerRef->text(), S("R-1"));
    EXPECT_EQ(rtl::VarToStr(dialog->lcForAccount->KeyValue()), S("T"));
  };
  Run(shown);
  Run({.Name = "sent again",
       .DialogClass = "TdlgTransExtTradeA",
       .Mode = transactions::dmEdit,
       .Boards = {"SOTC"},
       .Opening = trade,
       .Steps = {"ok"},
       .Sent = {"EXT_TRADE SOTCSIMA        S00000000000099500000000000000004SUR T0          TY20990105"
                "R-1                 "}});
}

}  // namespace
}  // namespace edition::txtable

