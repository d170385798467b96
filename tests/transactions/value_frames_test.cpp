// The order value, value and refund-rate frames on the framework test dialog
// over the small market: price, quantity and order value giving way to each
// other as configured, the board's order methods and the accept mode, the
// value computed and computed back through a counting stand-in of the
// market's arithmetic (hidden lots and the rule without a price included),
// the idle step that asks the market only when an input changed, and the
// refund rate.
#include "transactions/value_frames.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QLabel>

#include "controls/edit/number_edit.h"
#include "forms/toolbar_classes.h"
#include "marketdata/description/market_types.h"
#include "table/fixed/fixed_variant.h"
#include "table/params.h"
#include "table/record.h"
#include "transactions/price_quantity_kit.h"
#include "transactions/yield_frames.h"

namespace value_frames_test {

using namespace transactions;
using pqtest::FramesDialog;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

// A market whose lot is 10 pieces priced in money, counting what it is asked.
struct CountingMarket : IValueArithmetic {
  double QuantityToValue(table::TVyxRecord*, int64_t Quantity, double Price, const QString&,
                         marketdata::TValueCalculationRule Rule) override {
    ++Calls;
    LastQuantity = Quantity;
    return double(Quantity) * (Rule == marketdata::vcrExcludePrice ? 1 : Price) * 10;
  }
  double ValueToPrice(table::TVyxRecord*, double Value, int64_t Quantity, const QString&,
                      marketdata::TValueCalculationRule) override {
    ++Calls;
    LastQuantity = Quantity;
    return Value / double(Quantity * 10);
  }
  int64_t ValueToQuantity(table::TVyxRecord*, double Value, double Price, const QString&,
                          marketdata::TValueCalculationRule) override {
    ++Calls;
    return int64_t(Value / (Price * 10));
  }
  int Calls = 0;
  int64_t LastQuantity = 0;
};

class ValueFramesTest : public pqtest::FramesTest {
protected:
  void SetUp() override {
    FramesTest::SetUp();
    Share = Market.AddSecurity(S("SMST"), S("SIMA"), 2, {{"MINSTEP", 0.01}, {"CURRENCYID", S("SUR")}});
  }
  // The dialog with an order-value frame compatible as told.
  void WithOrderValue(bool WithPrice, bool WithQty, uint32_t Methods = 0) {
    FramesDialog::Configure = [=](FramesDialog* D) {
      delete D->WaPrice;
      D->WaPrice = nullptr;
      auto* value = new TfrmTransElemOrderValue(D->BuySell);
      value->SetCompatibleWithPrice(WithPrice);
      value->SetCompatibleWithQty(WithQty);
      value->SetOrderMethods(Methods);
      value->move(8, 252);
      D->BuySell->resize(420, 300);
    };
  }
  // The dialog with a value frame over the counting market and a
  // counterparty-price box.
  void WithValue(marketdata::TValueCalculationRule Rule = marketdata::vcrIncludePrice) {
    FramesDialog::Configure = [this, Rule](FramesDialog* D) {
      delete D->WaPrice;
      D->WaPrice = nullptr;
      auto* value = new TfrmTransElemValue(D->BuySell);
      value->SetArithmetic(&Counting);
      value->SetCalculationRule(Rule);
      value->move(8, 252);
      auto* cp = new TfrmTransElemByCpPrice(D->BuySell);
      cp->move(8, 292);
      D->BuySell->resize(420, 320);
      D->resize(440, 400);
    };
  }
  FramesDialog* OpenOn(table::TVyxRecord* Sec, TDialogMode Mode = dmEnter, table::TVyxParams* Shown = nullptr) {
    Open(Mode);
    Choose(Board, Sec);
    if (Shown) Dialog->RestoreParams(Shown);
    OrderValue = Dialog->findChild<TfrmTransElemOrderValue*>();
    Value = Dialog->findChild<TfrmTransElemValue*>();
    Cp = Dialog->findChild<TfrmTransElemByCpPrice*>();
    return Dialog;
  }
  controls::TZarelNumberEdit* PriceEdit() const { return Dialog->Price->edPrice; }
  controls::TZarelNumberEdit* QtyEdit() const { return Dialog->Qty->edQty; }

  table::TVyxRecord* Share = nullptr;
  CountingMarket Counting;
  TfrmTransElemOrderValue* OrderValue = nullptr;
  TfrmTransElemValue* Value = nullptr;
  TfrmTransElemByCpPrice* Cp = nullptr;
};

}  // namespace

// Price, quantity and order value exclude each other unless the order value
// is declared compatible with the price or the quantity.
TEST_F(ValueFramesTest, PriceQuantityAndOrderValueExcludeEachOther) {
  struct Case {
    bool withPrice;
    bool withQty;
  };
  for (const Case& c : {Case{false, false}, Case{true, false}, Case{false, true}, Case{true, true}}) {
    const std::string label = std::to_string(c.withPrice) + std::to_string(c.withQty);
    WithOrderValue(c.withPrice, c.withQty);
    OpenOn(Share);
    OrderValue->edOrderValue->setText(S("5000"));
    EXPECT_EQ(PriceEdit()->isEnabled(), c.withPrice) << label;
    EXPECT_EQ(QtyEdit()->isEnabled(), c.withQty) << label;
    OrderValue->edOrderValue->Clear();
    EXPECT_TRUE(PriceEdit()->isEnabled()) << label;

    PriceEdit()->setText(S("100"));
    EXPECT_EQ(OrderValue->isEnabled(), c.withPrice) << label;
    PriceEdit()->Clear();
    QtyEdit()->setText(S("10"));
    EXPECT_EQ(OrderValue->isEnabled(), c.withQty) << label;
    QtyEdit()->Clear();
    EXPECT_TRUE(OrderValue->isEnabled()) << label;

    // A typed value that gives way is emptied.
    OrderValue->edOrderValue->setText(S("5000"));
    if (!c.withPrice) {
      PriceEdit()->setEnabled(true);
      PriceEdit()->setText(S("100"));
      EXPECT_EQ(OrderValue->edOrderValue->text(), QString()) << label;
    }
  }
}

// The frame needs the order methods it names on the board; accepting a
// received deal leaves the value editable only where the board allows it.
TEST_F(ValueFramesTest, TheOrderValueFollowsTheBoardAndTheMode) {
  table::TVyxRecord* marketOnly = Market.AddBoard(S("SMMO"), 0x1);
  table::TVyxRecord* deals = Market.AddBoard(S("SMND"), 0x4 | kOmAcceptEditable);
  table::TVyxRecord* fixedDeals = Market.AddBoard(S("SMNF"), 0x4);
  table::TVyxRecord* ccp = Market.AddBoard(S("SMCC"), 0x200000 | kOmAcceptEditable);
  struct Case {
    uint32_t needed;
    table::TVyxRecord* board;
    TDialogMode mode;
    bool enabled;
  };
  const Case cases[] = {
      {0x2, Board, dmEnter, true},
      {0x2, marketOnly, dmEnter, false},
      {0x20000000, Board, dmEnter, false},
      {0, Board, dmAccept, false},
      {0, deals, dmAccept, true},
      {0, fixedDeals, dmAccept, false},
      {0, ccp, dmAccept, true},
  };
  for (const Case& c : cases) {
    WithOrderValue(false, false, c.needed);
    Open(c.mode);
    Choose(c.board, Share);
    OrderValue = Dialog->findChild<TfrmTransElemOrderValue*>();
    OrderValue->UpdateEnabledState(true);
    EXPECT_EQ(OrderValue->isEnabled(), c.enabled)
        << c.board->GetDataN(S("BOARDID")).ToString().toStdString() << " " << c.needed;
  }
}

// 10 lots at 100 are worth 10000; a typed value computes the quantity back
// and the value follows the new figures; with the price emptied the button
// computes the price instead.
TEST_F(ValueFramesTest, TheValueComputesAndComputesBack) {
  WithValue();
  OpenOn(Share);
  EXPECT_EQ(Value->ValueToQty->text(), S("-> qty"));
  PriceEdit()->setText(S("100"));
  QtyEdit()->setText(S("10"));
  EXPECT_DOUBLE_EQ(Value->edValue->AsFloat(), 10000);
  Dialog->UpdateActions();
  EXPECT_TRUE(Value->edValue->isEnabled());

  Value->edValue->setText(S("20000"));
  Value->UpdateEnabledState(true);
  EXPECT_TRUE(Value->ValueToQty->isEnabled());
  SaveScreenshot(Value, S("value_frame_to_quantity.png"));
  Value->ValueToQtyClick(Value->ValueToQty);
  EXPECT_EQ(QtyEdit()->AsInteger(), 20);
  EXPECT_DOUBLE_EQ(Value->edValue->AsFloat(), 20000);

  PriceEdit()->Clear();
  Value->UpdateEnabledState(true);
  EXPECT_TRUE(Value->CalculateValueToPrice());
  EXPECT_EQ(Value->ValueToQty->text(), S("-> price"));
  EXPECT_EQ(Value->ValueToQty->toolTip(), S("Calculate price from value"));
  Value->edValue->setText(S("30000"));
  Value->UpdateEnabledState(true);
  SaveScreenshot(Value, S("value_frame_to_price.png"));
  Value->ValueToQtyClick(Value->ValueToQty);
  EXPECT_DOUBLE_EQ(PriceEdit()->AsFloat(), 150);
  EXPECT_DOUBLE_EQ(Value->edValue->AsFloat(), 30000);

  // Leaving the edit without the button restores what the figures give.
  Value->edValue->setText(S("12345"));
  Value->edValueExit(Value->edValue);
  EXPECT_DOUBLE_EQ(Value->edValue->AsFloat(), 30000);
}

// Hidden lots count in every computation; computing the quantity back
// leaves them out of the visible quantity.
TEST_F(ValueFramesTest, HiddenLotsCountInEveryComputation) {
  WithValue();
  OpenOn(Share);
  PriceEdit()->setText(S("100"));
  QtyEdit()->setText(S("10"));
  Dialog->Hidden->edHidden->setText(S("5"));
  EXPECT_EQ(Counting.LastQuantity, 15);
  EXPECT_DOUBLE_EQ(Value->edValue->AsFloat(), 15000);
  Value->edValue->setText(S("30000"));
  Value->ValueToQuantity();
  EXPECT_EQ(QtyEdit()->AsInteger(), 25);
  EXPECT_EQ(Counting.LastQuantity, 30);
  Value->SetExtraQuantity(2);
  EXPECT_EQ(Counting.LastQuantity, 32);
}

// Without a price in the rule the value needs none and the button never
// offers to compute one.
TEST_F(ValueFramesTest, TheRuleWithoutPriceNeedsNoPrice) {
  WithValue(marketdata::vcrExcludePrice);
  OpenOn(Share);
  QtyEdit()->setText(S("10"));
  EXPECT_DOUBLE_EQ(Value->edValue->AsFloat(), 100);
  Value->UpdateEnabledState(true);
  EXPECT_TRUE(Value->edValue->isEnabled());
  EXPECT_FALSE(Value->CanFillPrice);
  EXPECT_FALSE(Value->CalculateValueToPrice());
  // A price typed changes nothing.
  const int calls = Counting.Calls;
  PriceEdit()->setText(S("100"));
  EXPECT_EQ(Counting.Calls, calls);
  EXPECT_DOUBLE_EQ(Value->edValue->AsFloat(), 100);
}

// With the box ticked the counterparty's price gives the value.
TEST_F(ValueFramesTest, TheCounterPriceGivesTheValue) {
  table::TVyxRecord* quoted = Market.AddSecurity(
      S("SMST"), S("SIMCP"), 2,
      {{"MINSTEP", 0.01}, {"COUNTERPRICE", rtl::Variant::FromCustom(table::VarFixedType(), table::TFixed(1015, 1))}});
  WithValue();
  OpenOn(quoted);
  QtyEdit()->setText(S("10"));
  EXPECT_EQ(Value->edValue->text(), QString());
  Cp->ByCpPrice->click();
  EXPECT_DOUBLE_EQ(Value->edValue->AsFloat(), 10150);
}

// The idle step asks the market nothing while the inputs stay, and once
// when one of them changes.
TEST_F(ValueFramesTest, IdleStepsAskTheMarketOnlyAfterAChange) {
  WithValue();
  OpenOn(Share);
  PriceEdit()->setText(S("100"));
  QtyEdit()->setText(S("10"));
  Dialog->UpdateActions();
  const int calls = Counting.Calls;
  for (int i = 0; i < 1000; ++i) Dialog->UpdateActions();
  EXPECT_EQ(Counting.Calls, calls);
  EXPECT_DOUBLE_EQ(Value->edValue->AsFloat(), 10000);
  QtyEdit()->setText(S("11"));
  for (int i = 0; i < 1000; ++i) Dialog->UpdateActions();
  EXPECT_EQ(Counting.Calls, calls + 1);
  EXPECT_DOUBLE_EQ(Value->edValue->AsFloat(), 11000);
}

// A percent-quoted security's value includes the accrued interest.
TEST_F(ValueFramesTest, APercentQuotedSecurityShowsValueAndInterest) {
  table::TVyxRecord* bond = Market.AddSecurity(S("SMST"), S("SIMBOND"), 2,
                                               {{"MINSTEP", 0.01}, {"QUOTEBASIS", S("F")}, {"CURRENCYID", S("SUR")}});
  WithValue();
  OpenOn(bond);
  EXPECT_EQ(Value->TotalValue->text(), S("Value and AI:"));
  EXPECT_TRUE(Value->Currency->text().startsWith(S("Currency: "))) << Value->Currency->text().toStdString();
  Choose(Board, Share);
  EXPECT_EQ(Value->TotalValue->text(), S("Value:"));
  WithOrderValue(false, false);
  OpenOn(bond);
  EXPECT_EQ(OrderValue->OrderValue->text(), S("Value and AI:"));
}

TEST_F(ValueFramesTest, TheRefundRate) {
  FramesDialog::Configure = [](FramesDialog* D) {
    auto* refund = new TfrmTransElemRefund(D->BuySell);
    refund->move(8, 252);
  };
  table::TVyxParams shown;
  shown.Put(S("REFUNDRATE"), S("0"));
  OpenOn(Share, dmEnter, &shown);
  auto* refund = Dialog->findChild<TfrmTransElemRefund*>();
  EXPECT_EQ(refund->edRefund->text(), QString());
  EXPECT_EQ(shown.Find(S("REFUNDRATE")), nullptr);
  refund->edRefund->setText(S("3.5"));
  table::TVyxParams gathered;
  refund->GatherParams(&gathered);
  EXPECT_EQ(gathered.Get(S("REFUNDRATE")).Type(), rtl::varDouble);
  EXPECT_DOUBLE_EQ(gathered.Get(S("REFUNDRATE")).ToDouble(), 3.5);
  OpenOn(Share, dmAccept);
  EXPECT_FALSE(Dialog->findChild<TfrmTransElemRefund*>()->isEnabled());
}

}  // namespace value_frames_test
