// The yield, weighted-average price and counterparty price frames on the
// framework test dialog over the small market: the conversion between price
// and yield driven tick by tick (the timers' messages are delivered by the
// test), the request it sends, answers that come late or from the table
// itself, the table kept to its size, and the states the frames take on
// each market, order type and mode.
#include "transactions/yield_frames.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <cmath>
#include <QLabel>

#include "controls/edit/number_edit.h"
#include "foundation/application/posted_messages.h"
#include "marketdata/description/market_types.h"
#include "table/fixed/fixed_text.h"
#include "table/fixed/fixed_variant.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "transactions/price_quantity_kit.h"

namespace yield_frames_test {

using namespace transactions;
using pqtest::FramesDialog;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

table::TFixed Fx(double Value, int Scale) {
  return table::TFixed(std::llround(Value * std::pow(10.0, Scale)), int16_t(Scale));
}

// A settlement date of the bond, as the trading system counts days.
constexpr double kSettleDate = 46010;

class YieldFramesTest : public pqtest::FramesTest {
protected:
  void SetUp() override {
    FramesTest::SetUp();
    // The dialog's own frames, in place of the test's stand-in box.
    FramesDialog::Configure = [](FramesDialog* D) {
      delete D->WaPrice;
      D->WaPrice = nullptr;
      auto* yield = new TfrmTransElemYield(D->BuySell);
      yield->move(8, 252);
      auto* wa = new TfrmTransElemWaPrice(D->BuySell);
      wa->move(8, 278);
      auto* cp = new TfrmTransElemByCpPrice(D->BuySell);
      cp->move(8, 300);
      D->BuySell->resize(420, 330);
      D->resize(440, 410);
    };
    Bond = Market.AddSecurity(S("SMST"), S("SIMBOND"), 2,
                              {{"MINSTEP", 0.01}, {"QUOTEBASIS", S("F")}, {"SECTYPE", S("3")},
                               {"SETTLEDATE1", rtl::Variant::FromDate(kSettleDate)}});
  }

  FramesDialog* OpenOn(table::TVyxRecord* Sec, TDialogMode Mode = dmEnter, table::TVyxParams* Shown = nullptr) {
    // The security is known when the parameters show, as the security frame
    // announces it first.
    Open(Mode);
    Choose(Board, Sec);
    if (Shown) Dialog->RestoreParams(Shown);
    Yield = Dialog->findChild<TfrmTransElemYield*>();
    Wa = Dialog->findChild<TfrmTransElemWaPrice*>();
    Cp = Dialog->findChild<TfrmTransElemByCpPrice*>();
    return Dialog;
  }
  // What the timer of that identifier delivers when it fires.
  void Tick(uint64_t Id) {
    foundation::TMessage message{foundation::kTimerMessage, Id, 0, 0};
    foundation::DispatchMessage(Yield, message);
  }
  controls::TZarelNumberEdit* PriceEdit() const { return Dialog->Price->edPrice; }
  table::TVyxTable* YieldTable() const { return Market.Table("YIELD"); }
  // A row of the YIELD table as the trading system answers.
  void AnswerRow(const QString& CalcType, double Price, double Yield) {
    Market.AddRow("YIELD", {{"SYS_REQUESTID", ++fRequestId},
                            {"SECBOARD", S("SMST")},
                            {"SECCODE", S("SIMBOND")},
                            {"TRADEDATE", rtl::Variant::FromDate(kSettleDate)},
                            {"CALCTYPE", CalcType},
                            {"PRICE", rtl::Variant::FromCustom(table::VarFixedType(), Fx(Price, 4))},
                            {"YIELD", rtl::Variant::FromCustom(table::VarFixedType(), Fx(Yield, 2))}});
  }

  table::TVyxRecord* Bond = nullptr;
  TfrmTransElemYield* Yield = nullptr;
  TfrmTransElemWaPrice* Wa = nullptr;
  TfrmTransElemByCpPrice* Cp = nullptr;

private:
  int fRequestId = 0;
};

}  // namespace

// Every key postpones the conversion; the pause sends one request for the
// bond's board, code and settlement date, either calculation letter and the
// yield typed, and the answer's price becomes the price edit's prompt.
TEST_F(YieldFramesTest, APauseInTypingAsksForThePriceOfTheYield) {
  OpenOn(Bond);
  for (const char* typed : {"7", "7.", "7.5"}) {
    Yield->edYield->setText(S(typed));
    ASSERT_NE(Yield->UpdateTimer(), nullptr) << typed;
    EXPECT_EQ(Yield->UpdateTimer()->Interval(), 200u);
    EXPECT_TRUE(Yield->UpdateTimer()->isActive());
    ASSERT_NE(Yield->ClearTimer(), nullptr);
    EXPECT_EQ(Yield->ClearTimer()->Interval(), 500u);
  }
  EXPECT_TRUE(Market.facade.Loads.empty());
  Tick(TfrmTransElemYield::kUpdateTimerId);
  EXPECT_EQ(Yield->UpdateTimer(), nullptr);
  EXPECT_EQ(Yield->ClearTimer(), nullptr);

  ASSERT_EQ(Market.facade.Loads.size(), 1u);
  const auto& load = Market.facade.Loads[0];
  EXPECT_EQ(load.Table, S("YIELD"));
  EXPECT_EQ(load.Type, marketdata::tltInfoRequest);
  EXPECT_TRUE(load.Complete);
  table::TVyxParams* p = load.Params.get();
  EXPECT_EQ(p->Get(S("SECBOARD")).ToString(), S("SMST"));
  EXPECT_EQ(p->Get(S("SECCODE")).ToString(), S("SIMBOND"));
  EXPECT_DOUBLE_EQ(p->Get(S("TRADEDATE")).ToDouble(), kSettleDate);
  table::TVyxParam* calcType = p->Find(S("CALCTYPE"));
  ASSERT_NE(calcType, nullptr);
  EXPECT_TRUE(calcType->Value().IsNull());
  ASSERT_EQ(calcType->Items()->Count(), 2);
  EXPECT_EQ(calcType->Items()->GetItem(0)->Value().ToString(), S("Y"));
  EXPECT_EQ(calcType->Items()->GetItem(1)->Value().ToString(), QString(QChar(0)));
  EXPECT_DOUBLE_EQ(p->Get(S("YIELD")).ToDouble(), 7.5);
  EXPECT_EQ(p->Find(S("PRICE")), nullptr);

  AnswerRow(S("Y"), 98.76, 7.5);
  Market.facade.Complete(0, true);
  EXPECT_EQ(PriceEdit()->text(), QString());
  EXPECT_DOUBLE_EQ(table::StrToFixed(PriceEdit()->EmptyText()).ToDouble(), 98.76);
  // The price travels as the hint, the yield as the price.
  table::TVyxParams gathered;
  Dialog->GatherParams(&gathered);
  EXPECT_EQ(gathered.Get(S("PRICEYIELDENTERTYPE")).ToString(), S("Y"));
  EXPECT_DOUBLE_EQ(gathered.Get(S("PRICE")).ToDouble(), 7.5);
  EXPECT_DOUBLE_EQ(table::StrToFixed(gathered.Get(S("PRICEHINT")).ToString()).ToDouble(), 98.76);
}

// A key typed while a request is out makes its answer obsolete, even when
// that answer arrives before the next pause is over.
TEST_F(YieldFramesTest, AnAnswerToAnOlderRequestIsIgnored) {
  OpenOn(Bond);
  Yield->edYield->setText(S("7.5"));
  Tick(TfrmTransElemYield::kUpdateTimerId);
  ASSERT_EQ(Market.facade.Loads.size(), 1u);
  Yield->edYield->setText(S("7.6"));
  AnswerRow(S("Y"), 98.76, 7.5);
  Market.facade.Complete(0, true);
  EXPECT_EQ(PriceEdit()->EmptyText(), QString());
  // The newer request's own answer shows.
  Tick(TfrmTransElemYield::kUpdateTimerId);
  ASSERT_EQ(Market.facade.Loads.size(), 2u);
  AnswerRow(S("Y"), 98.11, 7.6);
  Market.facade.Complete(1, true);
  EXPECT_DOUBLE_EQ(table::StrToFixed(PriceEdit()->EmptyText()).ToDouble(), 98.11);
}

TEST_F(YieldFramesTest, AnAnswerLeavesTheLastThousandRows) {
  OpenOn(Bond);
  for (int i = 0; i < 1000; ++i) AnswerRow(S("Y"), 50 + i * 0.01, 20 + i * 0.01);
  table::TVyxRecord* oldest = YieldTable()->Records()->GetRecord(0);
  const uint32_t oldestId = oldest->RowID();
  Yield->edYield->setText(S("7.5"));
  Tick(TfrmTransElemYield::kUpdateTimerId);
  ASSERT_EQ(Market.facade.Loads.size(), 1u);
  AnswerRow(S("Y"), 98.76, 7.5);
  ASSERT_EQ(YieldTable()->Records()->Count(), 1001);
  Market.facade.Complete(0, true);
  EXPECT_EQ(YieldTable()->Records()->Count(), 1000);
  EXPECT_EQ(YieldTable()->Records()->FindRowID(oldestId), nullptr);
  EXPECT_DOUBLE_EQ(table::StrToFixed(PriceEdit()->EmptyText()).ToDouble(), 98.76);
}

// A conversion the table holds already shows at once; one of the other kind
// asks again.
TEST_F(YieldFramesTest, AKnownAnswerShowsWithoutARequest) {
  AnswerRow(S("Y"), 98.76, 7.5);
  OpenOn(Bond);
  Yield->edYield->setText(S("7.5"));
  Tick(TfrmTransElemYield::kUpdateTimerId);
  EXPECT_TRUE(Market.facade.Loads.empty());
  EXPECT_DOUBLE_EQ(table::StrToFixed(PriceEdit()->EmptyText()).ToDouble(), 98.76);

  Yield->edYield->Clear();
  PriceEdit()->setText(S("98.76"));
  Tick(TfrmTransElemYield::kUpdateTimerId);
  ASSERT_EQ(Market.facade.Loads.size(), 1u);
  table::TVyxParams* p = Market.facade.Loads[0].Params.get();
  EXPECT_EQ(p->Find(S("CALCTYPE"))->Items()->GetItem(0)->Value().ToString(), S("P"));
  EXPECT_DOUBLE_EQ(p->Get(S("PRICE")).ToDouble(), 98.76);
}

// An answer stored without a letter is taken for either kind once, and then
// kept for the kind that took it.
TEST_F(YieldFramesTest, AnAnswerWithoutALetterTakesTheLetterAsked) {
  AnswerRow(QString(), 98.76, 7.5);
  OpenOn(Bond);
  Yield->edYield->setText(S("7.5"));
  Tick(TfrmTransElemYield::kUpdateTimerId);
  ASSERT_TRUE(Market.facade.Loads.empty());
  EXPECT_DOUBLE_EQ(table::StrToFixed(PriceEdit()->EmptyText()).ToDouble(), 98.76);
  EXPECT_EQ(table::AsString(YieldTable()->Records()->GetRecord(0), S("CALCTYPE")), S("Y"));
}

// Neither a negative yield without a price of at least 1, nor a security
// quoted in money, nor a failed answer asks or leaves a prompt.
TEST_F(YieldFramesTest, NoConversionClearsThePrompts) {
  table::TVyxRecord* money = Market.AddSecurity(S("SMST"), S("SIMMONEY"), 2,
                                                {{"MINSTEP", 0.01}, {"QUOTEBASIS", S(" ")}, {"SECTYPE", S("3")}});
  struct Case {
    table::TVyxRecord* sec;
    const char* yield;
  };
  for (const Case& c : {Case{Bond, "-1.5"}, Case{money, "7.5"}}) {
    OpenOn(c.sec);
    Yield->edYield->SetEmptyText(S("stale"));
    PriceEdit()->SetEmptyText(S("stale"));
    Yield->edYield->setText(S(c.yield));
    Tick(TfrmTransElemYield::kUpdateTimerId);
    EXPECT_TRUE(Market.facade.Loads.empty()) << c.yield;
    EXPECT_EQ(Yield->edYield->EmptyText(), QString()) << c.yield;
    EXPECT_EQ(PriceEdit()->EmptyText(), QString()) << c.yield;
  }

  OpenOn(Bond);
  Yield->edYield->setText(S("7.5"));
  Tick(TfrmTransElemYield::kUpdateTimerId);
  PriceEdit()->SetEmptyText(S("stale"));
  Market.facade.Complete(0, false);
  EXPECT_EQ(PriceEdit()->EmptyText(), QString());
}

// A closed dialog is freed only when the event loop next gets to it, and by
// then the store its security row came from may be gone: its yield frame
// stops converting when the dialog closes, ignores an answer still out, and
// a key typed afterwards starts no timer.
TEST_F(YieldFramesTest, AClosedDialogConvertsNoMore) {
  OpenOn(Bond);
  Yield->edYield->setText(S("7.5"));
  ASSERT_NE(Yield->UpdateTimer(), nullptr);
  ASSERT_TRUE(Yield->UpdateTimer()->isActive());
  Dialog->close();
  ASSERT_FALSE(Dialog.isNull());
  EXPECT_EQ(Yield->UpdateTimer(), nullptr);
  EXPECT_EQ(Yield->ClearTimer(), nullptr);
  Yield->edYield->setText(S("8"));
  EXPECT_EQ(Yield->UpdateTimer(), nullptr);
  EXPECT_EQ(Yield->ClearTimer(), nullptr);

  OpenOn(Bond);
  Yield->edYield->setText(S("7.5"));
  Tick(TfrmTransElemYield::kUpdateTimerId);
  ASSERT_EQ(Market.facade.Loads.size(), 1u);
  Dialog->close();
  ASSERT_FALSE(Dialog.isNull());
  AnswerRow(S("Y"), 98.76, 7.5);
  Market.facade.Complete(0, true);
  EXPECT_EQ(PriceEdit()->EmptyText(), QString());
}

// On an equities market only bonds take a yield; a typed price, a market
// order or a ticked box replaces it.
TEST_F(YieldFramesTest, TheYieldIsEnabledWhereItCanGiveThePrice) {
  table::TVyxRecord* share = Market.AddSecurity(S("SMST"), S("SIMA"), 2, {{"MINSTEP", 0.01}, {"SECTYPE", S("1")}});
  OpenOn(share);
  EXPECT_FALSE(Yield->isEnabled());
  Choose(Board, Bond);
  EXPECT_TRUE(Yield->isEnabled());

  Yield->edYield->setText(S("7.5"));
  PriceEdit()->setText(S("99"));
  EXPECT_FALSE(Yield->isEnabled());
  EXPECT_EQ(Yield->edYield->text(), QString());
  PriceEdit()->Clear();
  EXPECT_TRUE(Yield->isEnabled());
  Dialog->MktLimit->OptionMarket->setChecked(true);
  EXPECT_FALSE(Yield->isEnabled());
  Dialog->MktLimit->OptionLimit->setChecked(true);
  EXPECT_TRUE(Yield->isEnabled());
  Cp->ByCpPrice->click();
  EXPECT_FALSE(Yield->isEnabled());
}

// On GKO and deposit markets a market order keeps the yield's edit but asks
// no yield of it.
TEST_F(YieldFramesTest, AMarketOrderOnGkoNeedsNoYield) {
  Market.iface->SetMarketType(table::TVyxMarketTypes{table::mktGko});
  OpenOn(Bond);
  Dialog->MktLimit->OptionMarket->setChecked(true);
  EXPECT_TRUE(Yield->edYield->isEnabled());
  EXPECT_TRUE(Yield->InputAccepted());
  Dialog->MktLimit->OptionLimit->setChecked(true);
  EXPECT_FALSE(Yield->InputAccepted());
}

TEST_F(YieldFramesTest, AReceivedYieldStaysFixedInTheAcceptMode) {
  table::TVyxParams shown;
  shown.Put(S("MKTLIMIT"), S("L"));
  shown.Put(S("PRICEYIELDENTERTYPE"), S("Y"));
  shown.Put(S("PRICE"), S("7.25"));
  OpenOn(Bond, dmAccept, &shown);
  ASSERT_EQ(Yield->edYield->text(), S("7.25"));
  EXPECT_FALSE(Yield->isEnabled());
  Dialog->FrameChanged(Dialog->MktLimit, Dialog->MktLimit->OptionLimit);
  EXPECT_FALSE(Yield->isEnabled());
  // A price shown without the marker is no yield.
  shown.Delete(S("PRICEYIELDENTERTYPE"));
  OpenOn(Bond, dmAccept, &shown);
  EXPECT_EQ(Yield->edYield->text(), QString());
}

// Never by the weighted-average price on currency markets; elsewhere a
// market order unticks and disables the box, except on GKO and deposits.
TEST_F(YieldFramesTest, TheWeightedAverageBoxFollowsMarketAndOrderType) {
  table::TVyxParams shown;
  shown.Put(S("PRICEYIELDENTERTYPE"), S("W"));
  struct Case {
    table::TVyxMarketType market;
    bool enabled;
    bool ticked;
    bool afterMarketOrder;
  };
  const Case cases[] = {
      {table::mktCurrency, false, false, false},
      {table::mktEquities, true, true, false},
      {table::mktGko, true, true, true},
      {table::mktDeposits, true, true, true},
  };
  for (const Case& c : cases) {
    Market.iface->SetMarketType(table::TVyxMarketTypes{c.market});
    OpenOn(Bond, dmEnter, &shown);
    EXPECT_EQ(Wa->isEnabled(), c.enabled) << int(c.market);
    EXPECT_EQ(Wa->WaPrice->isChecked(), c.ticked) << int(c.market);
    Dialog->MktLimit->OptionMarket->setChecked(true);
    if (c.market == table::mktCurrency) continue;
    EXPECT_EQ(Wa->WaPrice->isChecked(), c.afterMarketOrder) << int(c.market);
    EXPECT_EQ(Wa->isEnabled(), c.afterMarketOrder) << int(c.market);
    table::TVyxParams gathered;
    Wa->GatherParams(&gathered);
    EXPECT_EQ(gathered.Find(S("PRICEYIELDENTERTYPE")) != nullptr, c.afterMarketOrder) << int(c.market);
  }
}

// The label shows the price with the security's decimals and copies it into
// an enabled price edit; without a price it is hidden.
TEST_F(YieldFramesTest, TheWeightedAveragePriceCopiesIntoThePrice) {
  table::TVyxRecord* share =
      Market.AddSecurity(S("SMST"), S("SIMA"), 3, {{"MINSTEP", 0.001}, {"WAPRICE", 101.5}, {"SECTYPE", S("1")}});
  OpenOn(share);
  EXPECT_TRUE(Wa->lbWaPrice->isVisibleTo(Dialog));
  EXPECT_EQ(Wa->lbWaPrice->text(), S("101.500"));
  Wa->lbWaPriceClick(Wa->lbWaPrice);
  EXPECT_DOUBLE_EQ(PriceEdit()->AsFloat(), 101.5);
  Choose(Board, Bond);
  EXPECT_FALSE(Wa->lbWaPrice->isVisibleTo(Dialog));
  // Ticking the box takes the price's place and mutes the label.
  Wa->WaPrice->click();
  EXPECT_FALSE(Wa->lbWaPrice->isEnabled());
  EXPECT_EQ(Wa->lbWaPrice->toolTip(), QString());
  EXPECT_FALSE(PriceEdit()->isEnabled());
}

// Counterparty price: shown parameters with a quantity or value but no price
// tick the box, gathering with it ticked sends no price, and the caption
// names the counter price the security carries.
TEST_F(YieldFramesTest, TheCounterpartyPriceBox) {
  struct Case {
    std::vector<const char*> names;
    bool ticked;
  };
  const Case cases[] = {{{"QUANTITY"}, true}, {{"VALUE"}, true}, {{"QUANTITY", "PRICE"}, false}, {{}, false}};
  for (const Case& c : cases) {
    table::TVyxParams shown;
    for (const char* name : c.names) shown.Put(S(name), S("10"));
    OpenOn(Bond, dmEnter, &shown);
    EXPECT_EQ(Cp->ByCpPrice->isChecked(), c.ticked) << c.names.size();
  }
  Cp->ByCpPrice->setChecked(true);
  table::TVyxParams gathered;
  gathered.Put(S("PRICE"), S("99"));
  Cp->GatherParams(&gathered);
  EXPECT_EQ(gathered.Find(S("PRICE")), nullptr);

  EXPECT_EQ(Cp->ByCpPrice->text(), S("Use counterparty price"));
  table::TVyxRecord* quoted = Market.AddSecurity(
      S("SMST"), S("SIMCP"), 2,
      {{"MINSTEP", 0.01}, {"COUNTERPRICE", rtl::Variant::FromCustom(table::VarFixedType(), table::TFixed(1015, 1))}});
  Choose(Board, quoted);
  EXPECT_EQ(Cp->ByCpPrice->text(), S("Use counterparty price (101.5)"));

  // Accepting a received deal leaves no choice.
  OpenOn(Bond, dmAccept);
  EXPECT_FALSE(Cp->isEnabled());
  EXPECT_FALSE(Cp->isVisibleTo(Dialog));
}

}  // namespace yield_frames_test
