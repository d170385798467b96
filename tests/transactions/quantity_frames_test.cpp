// The quantity frames on the framework test dialog over small markets: the
// lot-size hint in securities and in money, on derivatives and without a
// quantity, the derivative whose security type is missing, the quick
// buttons' captions and which edit a click fills, the hidden quantity with
// its total line, what each frame leaves editable when a deal is accepted,
// and the order balance of an order about to be changed.
#include "transactions/quantity_frames.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPointer>

#include "controls/edit/number_edit.h"
#include "forms/forms_test_helpers.h"
#include "forms/toolbar_classes.h"
#include "marketdata/description/market_types.h"
#include "table/params.h"
#include "table/record.h"
#include "transactions/lot_size_warning.h"
#include "transactions/price_quantity_kit.h"
#include "transactions/transactions_test_kit.h"

namespace quantity_frames_test {

using namespace transactions;
using pqtest::FramesDialog;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

// The whole text of a label that cuts its lines: its hint when cut.
QString FullText(const QLabel* Label) { return Label->toolTip().isEmpty() ? Label->text() : Label->toolTip(); }

// A quantity frame whose buttons ask for the lots a test gives.
class LotsFrame : public TfrmTransElemQtyA {
public:
  using TfrmTransElemQtyA::TfrmTransElemQtyA;
  int64_t ButtonLots(table::TVyxRecord*, int, bool, QString&, bool&) override { return Lots; }
  int64_t Lots = 0;
};

using QuantityFramesTest = pqtest::FramesTest;

// The second line counts the lots in securities, or in money for a
// currency-like instrument on an equities market; without a quantity only
// the lot size is left, and on derivatives nothing.
TEST_F(QuantityFramesTest, TheLotSizeHintCountsTheQuantity) {
  Market.AddRow("INSTRUMENTS", {{"INSTRID", S("CUR1")}, {"INSTRTYPE", S("C")}});
  Market.AddRow("FOSECTYPES", {{"FOSECTYPEID", S("FUT1")}, {"FACEVALUE", 100.0}});
  table::TVyxRecord* share = Market.AddSecurity(S("SMST"), S("SIMA"), 2, {{"LOTSIZE", 10}, {"FACEVALUE", 1.0}});
  table::TVyxRecord* money = Market.AddSecurity(
      S("SMST"), S("SIMC"), 2, {{"LOTSIZE", 10}, {"INSTRID", S("CUR1")}, {"FACEVALUE", 1000.0}, {"FACEUNIT", S("SUR")}});
  table::TVyxRecord* future = Market.AddSecurity(S("SMST"), S("SIMF"), 2, {{"FOSECTYPEID", S("FUT1")}});
  struct Case {
    table::TVyxMarketType market;
    table::TVyxRecord* sec;
    const char* qty;
    const char* prompt;
    bool showFace;
    const char* hint;
  };
  const Case cases[] = {
      {table::mktEquities, share, "5", "", false, "Lot size: 10\nSecs: 50 "},
      {table::mktEquities, share, "", "7", false, "Lot size: 10\nSecs: 70 "},
      {table::mktEquities, share, "", "", false, "Lot size: 10"},
      {table::mktEquities, share, "", "many", false, "Lot size: 10"},
      {table::mktEquities, money, "5", "", false, "Lot size: 10\nValue: 50,000 Rouble"},
      {table::mktEquities, money, "5", "", true, "Lot size: 10, face value: 1,000\nValue: 50,000 Rouble"},
      // Outside the equities market the currency counts in pieces.
      {table::mktCurrency, money, "5", "", false, "Lot size: 10\nValue: 50 Rouble"},
      {table::mktFO, future, "2", "", false, "Lot size: 100\nSecs: 200 "},
      {table::mktFO, future, "", "", false, ""},
  };
  for (const Case& c : cases) {
    Market.iface->SetMarketType(table::TVyxMarketTypes{c.market});
    FramesDialog::Configure = [&c](FramesDialog* D) {
      D->Qty->SetShowFaceValue(c.showFace);
      D->Qty->LotSize->resize(600, 30);
      D->Qty->edQty->SetEmptyText(S(c.prompt));
    };
    Open();
    Choose(Board, c.sec);
    Dialog->Qty->edQty->setText(S(c.qty));
    EXPECT_EQ(FullText(Dialog->Qty->LotSize), S(c.hint)) << c.qty << "/" << c.prompt << " " << int(c.market);
  }
  // A lot the exchange changes mid-session shows at once.
  Market.iface->SetMarketType(table::TVyxMarketTypes{table::mktEquities});
  FramesDialog::Configure = {};
  Open();
  Choose(Board, share);
  Dialog->Qty->edQty->setText(S("5"));
  share->Edit();
  share->SetDataN(S("LOTSIZE"), 1);
  share->Post();
  Dialog->SecurityModified();
  EXPECT_EQ(FullText(Dialog->Qty->LotSize), S("Lot size: 1\nSecs: 5 "));

  // A fixed hint replaces the computed one until it is cleared.
  Dialog->Qty->edQty->setText(S("3"));
  Dialog->Qty->SetLotSizeHint(S("Lots of one"));
  EXPECT_EQ(FullText(Dialog->Qty->LotSize), S("Lots of one"));
  Dialog->Qty->SetLotSizeHint(QString());
  EXPECT_EQ(FullText(Dialog->Qty->LotSize), S("Lot size: 1\nSecs: 3 "));
}

// A derivative whose security type the store lacks counts one piece a lot
// and shows no hint, instead of reading a row that is not there.
TEST_F(QuantityFramesTest, ADerivativeWithoutItsSecurityTypeCountsOnePieceALot) {
  Market.iface->SetMarketType(table::TVyxMarketTypes{table::mktFO});
  table::TVyxRecord* orphan = Market.AddSecurity(S("SMST"), S("SIMX"), 2, {{"FOSECTYPEID", S("GONE")}});
  Open();
  Choose(Board, orphan);
  Dialog->Qty->edQty->setText(S("5"));
  Dialog->Hidden->edHidden->setText(S("3"));
  const TSecurityProps& props = Dialog->Qty->GetSecurityProps(orphan);
  EXPECT_TRUE(props.FO);
  EXPECT_FALSE(props.Known);
  EXPECT_EQ(props.LotSize, table::TFixed(1, 0));
  EXPECT_EQ(FullText(Dialog->Qty->LotSize), QString());
  EXPECT_EQ(FullText(Dialog->Hidden->Total), S("Total quantity: 8, Secs: 8 "));
}

TEST_F(QuantityFramesTest, ButtonCaptionsShortenWholeThousands) {
  struct Case {
    int64_t lots;
    const char* caption;
    bool enabled;
  };
  const Case cases[] = {
      {1, "1", true},           {1000, "1K", true},    {1500, "1500", true},
      {2000000, "2M", true},    {3000000000, "3B", true}, {5000000000000, "5000B", true},
      {1001000, "1001K", true}, {0, "", false},        {-10, "", false},
  };
  LotsFrame frame;
  for (const Case& c : cases) {
    frame.Lots = c.lots;
    bool enable = !c.enabled;
    EXPECT_EQ(frame.FormatButtonCaption(nullptr, 0, enable), S(c.caption)) << c.lots;
    EXPECT_EQ(enable, c.enabled) << c.lots;
  }
  table::TVyxRecord* share = Market.AddSecurity(S("SMST"), S("SIMA"), 2, {{"LOTSIZE", 10}});
  Open();
  Choose(Board, share);
  QStringList captions;
  for (forms::TTBXButton* button : {Dialog->Qty->QtyButton, Dialog->Qty->QtyButton2, Dialog->Qty->QtyButton3,
                                    Dialog->Qty->QtyButton4, Dialog->Qty->QtyButton5, Dialog->Qty->QtyButton6}) {
    captions << button->text();
    EXPECT_TRUE(button->isEnabled()) << button->objectName().toStdString();
  }
  EXPECT_EQ(captions.join(u','), S("1,10,50,100,500,1K"));
}

// A click fills the registered edit that has the focus, the hidden one
// included; with the focus elsewhere it fills the quantity.
TEST_F(QuantityFramesTest, AButtonFillsTheFocusedQuantityEdit) {
  table::TVyxRecord* share = Market.AddSecurity(S("SMST"), S("SIMA"), 2, {{"LOTSIZE", 10}});
  Open();
  Choose(Board, share);
  Dialog->show();
  QApplication::setActiveWindow(Dialog);
  controls::TZarelNumberEdit* qty = Dialog->Qty->edQty;
  controls::TZarelNumberEdit* hidden = Dialog->Hidden->edHidden;
  hidden->setFocus();
  ASSERT_EQ(Dialog->Qty->Current(), hidden);
  Dialog->Qty->QtyButton4->click();
  EXPECT_EQ(hidden->text(), S("100"));
  EXPECT_EQ(qty->text(), QString());
  EXPECT_EQ(hidden->cursorPosition(), 3);
  EXPECT_FALSE(hidden->hasSelectedText());

  Dialog->Price->edPrice->setFocus();
  EXPECT_EQ(Dialog->Qty->Current(), nullptr);
  Dialog->Qty->QtyButton2->click();
  EXPECT_EQ(qty->text(), S("10"));
  EXPECT_EQ(hidden->text(), S("100"));
  EXPECT_EQ(Dialog->Qty->Current(), qty);
}

// The total line adds the hidden part to the visible quantity and counts it
// in securities; an empty hidden edit goes as an invisible zero.
TEST_F(QuantityFramesTest, TheHiddenPartJoinsTheTotalLine) {
  table::TVyxRecord* share = Market.AddSecurity(S("SMST"), S("SIMA"), 2, {{"LOTSIZE", 10}});
  struct Case {
    const char* qty;
    const char* hidden;
    const char* total;
    bool bold;
  };
  const Case cases[] = {
      {"100", "400", "Total quantity: 500, Secs: 5,000 ", true},
      {"100", "", "Total quantity: 100, Secs: 1,000 ", false},
      {"100", "0", "Total quantity: 100, Secs: 1,000 ", false},
      {"", "400", "Total quantity:", true},
  };
  Open();
  Choose(Board, share);
  for (const Case& c : cases) {
    Dialog->Qty->edQty->setText(S(c.qty));
    Dialog->Hidden->edHidden->setText(S(c.hidden));
    EXPECT_EQ(FullText(Dialog->Hidden->Total), S(c.total)) << c.qty << "+" << c.hidden;
    EXPECT_EQ(Dialog->Hidden->Hidden->font().bold(), c.bold) << c.qty << "+" << c.hidden;
  }
  struct Gathered {
    const char* hidden;
    int64_t value;
    bool visible;
  };
  const Gathered gathered[] = {{"", 0, false}, {"0", 0, false}, {"250", 250, true}};
  for (const Gathered& g : gathered) {
    Dialog->Hidden->edHidden->setText(S(g.hidden));
    table::TVyxParams params;
    Dialog->Hidden->GatherParams(&params);
    ASSERT_NE(params.Find(S("HIDDEN")), nullptr) << g.hidden;
    EXPECT_EQ(params.Get(S("HIDDEN")).ToInt64(), g.value) << g.hidden;
    EXPECT_EQ(params.Find(S("HIDDEN"))->Visible(), g.visible) << g.hidden;
  }
}

// Each frame keeps its own rule for what a received deal lets the user
// change: the quantity also on central-counterparty REPO deals, the hidden
// part and the price only on plain and REPO deals; the hidden part besides
// only on boards that take icebergs.
TEST_F(QuantityFramesTest, AnAcceptedDealLeavesEachFrameEditableByItsOwnBits) {
  struct Case {
    uint32_t methods;
    bool qty;
    bool hidden;
    bool price;
  };
  const Case cases[] = {
      {kOmHidden | kOmNegotiated, false, false, false},
      {kOmHidden | kOmNegotiated | kOmAcceptEditable, true, true, true},
      {kOmHidden | kOmRepoNegotiated | kOmAcceptEditable, true, true, true},
      {kOmHidden | kOmCcpRepoNegotiated | kOmAcceptEditable, true, false, false},
      {kOmNegotiated | kOmAcceptEditable, true, false, true},
  };
  int n = 0;
  for (const Case& c : cases) {
    const QString board = S("SMA") + QString::number(n++);
    table::TVyxRecord* boardRow = Market.AddBoard(board, c.methods);
    table::TVyxRecord* sec = Market.AddSecurity(board, S("SIMA"), 2, {{"MINSTEP", 0.01}, {"LOTSIZE", 1}});
    table::TVyxParams shown;
    shown.Put(S("PRICE"), S("10.05"));
    shown.Put(S("QUANTITY"), int64_t(5));
    shown.Put(S("HIDDEN"), int64_t(2));
    Open(dmAccept, &shown);
    Choose(boardRow, sec);
    EXPECT_EQ(Dialog->Qty->edQty->isEnabled(), c.qty) << std::hex << c.methods;
    EXPECT_EQ(Dialog->Hidden->edHidden->isEnabled(), c.hidden) << std::hex << c.methods;
    EXPECT_EQ(Dialog->Price->edPrice->isEnabled(), c.price) << std::hex << c.methods;
  }
}

// An order to be changed shows what its balance holds beyond the visible
// quantity as its hidden part.
TEST_F(QuantityFramesTest, TheOrderBalanceBecomesTheHiddenPart) {
  Market.AddBoard(S("SMNG"), kOmNegotiated);
  struct Case {
    const char* board;
    const char* balance;  // nullptr: absent
    const char* quantity;
    const char* valueEntry;
    const char* hidden;  // nullptr: no HIDDEN afterwards
    int64_t quantityAfter;
  };
  const Case cases[] = {
      {"SMST", "500", "100", "", "400", 100},
      {"SMST", "100", "100", "", nullptr, 100},
      {"SMST", "500", "100", "V", nullptr, 100},
      {"SMNG", "500", "100", "", nullptr, 100},
  };
  Open();
  for (const Case& c : cases) {
    table::TVyxParams params;
    params.Put(S("SECBOARD"), S(c.board));
    if (c.balance) params.Put(S("BALANCE"), S(c.balance).toLongLong());
    params.Put(S("QUANTITY"), S(c.quantity).toLongLong());
    params.Put(S("VALUEENTRYTYPE"), S(c.valueEntry));
    Dialog->Hidden->UpdateOrderBalance(&params);
    const std::string name = std::string(c.board) + " " + (c.balance ? c.balance : "-") + "/" + c.quantity + c.valueEntry;
    if (c.hidden) {
      ASSERT_NE(params.Find(S("HIDDEN")), nullptr) << name;
      EXPECT_EQ(params.Get(S("HIDDEN")).ToInt64(), S(c.hidden).toLongLong()) << name;
    } else {
      EXPECT_EQ(params.Find(S("HIDDEN")), nullptr) << name;
    }
    EXPECT_EQ(params.Get(S("QUANTITY")).ToInt64(), c.quantityAfter) << name;
  }
}

}  // namespace

}  // namespace quantity_frames_test
