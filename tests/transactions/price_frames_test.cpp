// The price frames on the framework test dialog over small markets: the step
// and decimals of the edit and how a value is brought onto them, the label,
// giving way to a market order and to the weighted-average box, the price
// hint that travels instead of a price, the accept mode, the hint line on
// bonds, derivatives and commodities, the bid/offer/last labels, the step
// question, and the condition price.
#include "transactions/price_frames.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QMouseEvent>
#include <QPointer>
#include <QRadioButton>
#include <QTabBar>

#include "controls/edit/number_edit.h"
#include "forms/forms_test_helpers.h"
#include "forms/task_dialog.h"
#include "marketdata/description/market_types.h"
#include "table/fixed/fixed_variant.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/column.h"
#include "transactions/lot_size_warning.h"
#include "transactions/price_quantity_kit.h"
#include "transactions/transactions_test_kit.h"

namespace price_frames_test {

using namespace transactions;
using pqtest::FramesDialog;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

// The condition price on the test dialog.
class CondDialog : public txtest::EngineTestDialog {
public:
  explicit CondDialog(const TTransactionDialogArgs& Args) : EngineTestDialog(Args) {
    Cond = new TfrmTransElemCondPrice(BuySell);
    Cond->move(8, 100);
  }
  TfrmTransElemCondPrice* Cond;
};

const QString kCondDialog = QStringLiteral("TdlgCondPriceTest");

// An order-type frame with the weighted-average price as a third choice.
class WaOrderTypeFrame : public TfrmTransElemMktLimit {
public:
  explicit WaOrderTypeFrame(QWidget* Parent) : TfrmTransElemMktLimit(Parent), OptionWa(new QRadioButton(MktLimit)) {
    OptionWa->setGeometry(10, 62, 90, 19);
    connect(OptionWa, &QRadioButton::toggled, this, [this](bool On) {
      if (On) MktLimitClick(OptionWa);
    });
  }
  QRadioButton* OptionWa;

protected:
  QString Choices() const override { return QStringLiteral(" LMW"); }
};

class PriceFramesTest : public pqtest::FramesTest {
protected:
  void SetUp() override {
    FramesTest::SetUp();
    RegisterHBDialog<CondDialog>(kCondDialog);
  }
  void TearDown() override {
    delete Cond.data();
    UnregisterTransactionDialogClass(kCondDialog);
    FramesTest::TearDown();
  }

  controls::TZarelNumberEdit* Edit() const { return Dialog->Price->edPrice; }
  static std::unique_ptr<table::TVyxParams> Params(std::initializer_list<std::pair<const char*, const char*>> Values) {
    auto p = std::make_unique<table::TVyxParams>();
    for (const auto& [name, value] : Values) p->Put(QString::fromLatin1(name), QString::fromUtf8(value));
    return p;
  }

  QPointer<CondDialog> Cond;
};

// Display decimals are the step's only on boards of central-counterparty
// REPO; the length grows by the decimals the step adds.
TEST_F(PriceFramesTest, TheEditTakesTheStepAndDecimalsOfTheSecurity) {
  table::TVyxRecord* ccp = Market.AddBoard(S("SMCR"), 0x3 | kOmCcpRepoNegotiated);
  table::TVyxRecord* coarse = Market.AddSecurity(S("SMST"), S("SIMA"), 2, {{"MINSTEP", 0.05}});
  table::TVyxRecord* fine = Market.AddSecurity(S("SMCR"), S("SIMR"), 2, {{"MINSTEP", 0.0025}});
  struct Case {
    table::TVyxRecord* board;
    table::TVyxRecord* sec;
    int precision;
    double increment;
    int longer;
  };
  const Case cases[] = {{Board, coarse, 2, 0.05, 0}, {ccp, fine, 4, 0.0025, 2}};
  Open();
  const int length = Dialog->Price->PriceLength();
  EXPECT_EQ(length, 9);
  for (const Case& c : cases) {
    Choose(c.board, c.sec);
    EXPECT_EQ(Edit()->Precision(), c.precision) << c.precision;
    EXPECT_DOUBLE_EQ(Edit()->Increment(), c.increment) << c.precision;
    EXPECT_EQ(Edit()->MaxLength(), length + c.longer) << c.precision;
  }
}

// A new security clears a value off its step; a new order type moves it
// onto the step, toward zero for a sale and away from zero for a purchase.
TEST_F(PriceFramesTest, AValueOffTheStepIsClearedOrMovedOntoIt) {
  table::TVyxRecord* cent = Market.AddSecurity(S("SMST"), S("SIMC"), 2, {{"MINSTEP", 0.01}});
  table::TVyxRecord* coarse = Market.AddSecurity(S("SMST"), S("SIMA"), 2, {{"MINSTEP", 0.05}});
  Open();
  Choose(Board, cent);
  Edit()->setText(S("10.03"));
  Dialog->SecurityChanged(coarse);
  EXPECT_EQ(Edit()->text(), QString());

  struct Case {
    char16_t direction;
    double price;
  };
  const Case cases[] = {{u'S', 10.00}, {u'B', 10.05}};
  for (const Case& c : cases) {
    Dialog->BuySellTabs->setCurrentIndex(c.direction == u'B' ? 0 : 1);
    ASSERT_EQ(Dialog->GetDirection(), c.direction);
    Edit()->setText(S("10.03"));
    Dialog->FrameChanged(Dialog->MktLimit, Dialog->MktLimit->OptionLimit);
    EXPECT_DOUBLE_EQ(Edit()->AsFloat(), c.price) << char(c.direction);
  }
}

TEST_F(PriceFramesTest, TheLabelFollowsTheQuoteBasis) {
  table::TVyxRecord* ccp = Market.AddBoard(S("SMCR"), 0x3 | kOmCcpRepoOrders);
  struct Case {
    table::TVyxRecord* board;
    const char* code;
    const char* quoteBasis;
    const char* label;
  };
  const Case cases[] = {
      {Board, "SIMBOND1", "F", "Price, %"},
      {Board, "SIMA", " ", "Price:"},
      // Central-counterparty REPO orders are priced in money.
      {ccp, "SIMBOND2", "F", "Price:"},
  };
  Open();
  for (const Case& c : cases) {
    table::TVyxRecord* sec = Market.AddSecurity(c.board->GetDataN(S("BOARDID")).ToString(), S(c.code), 2,
                                                {{"MINSTEP", 0.01}, {"QUOTEBASIS", S(c.quoteBasis)}});
    Choose(c.board, sec);
    EXPECT_EQ(Dialog->Price->Price->text(), S(c.label)) << c.code;
  }

  // A board whose benchmark rate is set quotes the spread over it.
  // The configuration may already declare the benchmark rates (the boards'
  // lookup of their benchmark): the test then fills that table.
  table::TVyxTable* benchmarks = Market.store->Tables()->FindTable(S("BENCHMARKS"));
  if (!benchmarks) {
    benchmarks = Market.store->Tables()->Add(S("BENCHMARKS"));
    benchmarks->Columns()->Add(S("BENCHMARK"), table::dtAnsiString)->SetLength(8);
    benchmarks->Columns()->Add(S("DESCRIPTION"), table::dtAnsiString)->SetLength(20);
    benchmarks->Columns()->Add(S("VALUE"), table::dtFixed);
    benchmarks->SetPrimaryKey(S("BENCHMARK"));
  }
  benchmarks->Insert({S("RAT1"), S("Overnight"), rtl::Variant(table::TFixed(725, 2))});
  table::TVyxTable* floating = Market.store->Tables()->Add(S("FLOATINGBOARDS"));
  floating->Columns()->Add(S("BOARDID"), table::dtAnsiString)->SetLength(4);
  floating->Columns()->Add(S("BENCHMARKID"), table::dtAnsiString)->SetLength(8);
  floating->Columns()->Add(S("BENCHNAME"), S("BENCHMARKS"), S("BENCHMARKID"), S("BENCHMARK"), S("DESCRIPTION"));
  floating->SetPrimaryKey(S("BOARDID"));
  table::TVyxRecord* sec = Market.AddSecurity(S("SMST"), S("SIMFR"), 2, {{"MINSTEP", 0.01}, {"QUOTEBASIS", S(" ")}});
  Choose(floating->Insert({S("SMST"), S("RAT1")}), sec);
  EXPECT_EQ(Dialog->Price->Price->text(), S("Spread, %"));
}

// Orders at the weighted-average price keep to the step of that price.
TEST_F(PriceFramesTest, AWeightedAverageOrderTakesItsOwnStep) {
  FramesDialog::Configure = [](FramesDialog* D) {
    delete D->MktLimit;
    D->MktLimit = new WaOrderTypeFrame(D->BuySell);
    D->MktLimit->move(200, 30);
  };
  table::TVyxRecord* sec = Market.AddSecurity(S("SMST"), S("SIMA"), 2, {{"MINSTEP", 0.05}, {"PRICEMINSTEP", 0.01}});
  Open();
  Choose(Board, sec);
  auto* orderType = static_cast<WaOrderTypeFrame*>(Dialog->MktLimit);
  EXPECT_TRUE(Dialog->Price->UseMinStep());
  EXPECT_DOUBLE_EQ(Edit()->Increment(), 0.05);
  orderType->OptionWa->setChecked(true);
  EXPECT_FALSE(Dialog->Price->UseMinStep());
  EXPECT_DOUBLE_EQ(Edit()->Increment(), 0.01);
  orderType->OptionLimit->setChecked(true);
  EXPECT_DOUBLE_EQ(Edit()->Increment(), 0.05);
}

// Ticking the weighted-average box disables and empties the price; it comes
// back enabled and empty.
TEST_F(PriceFramesTest, TheWeightedAverageBoxTakesThePricesPlace) {
  table::TVyxRecord* sec = Market.AddSecurity(S("SMST"), S("SIMA"), 2, {{"MINSTEP", 0.05}});
  Open();
  Choose(Board, sec);
  Edit()->setText(S("10.05"));
  Dialog->WaPrice->Box->setChecked(true);
  EXPECT_FALSE(Edit()->isEnabled());
  EXPECT_EQ(Edit()->text(), QString());
  Dialog->WaPrice->Box->setChecked(false);
  EXPECT_TRUE(Edit()->isEnabled());
  EXPECT_EQ(Edit()->text(), QString());
}

// A market order needs no price: the edit gives way, except on GKO and
// deposit markets where it stays enabled and still need not be filled.
TEST_F(PriceFramesTest, AMarketOrderNeedsNoPrice) {
  struct Case {
    table::TVyxMarketType market;
    bool market_order;
    bool enabled;
    bool accepted;
  };
  const Case cases[] = {
      {table::mktEquities, false, true, false},
      {table::mktEquities, true, false, true},
      {table::mktGko, true, true, true},
      {table::mktDeposits, true, true, true},
  };
  table::TVyxRecord* sec = Market.AddSecurity(S("SMST"), S("SIMA"), 2, {{"MINSTEP", 0.05}});
  for (const Case& c : cases) {
    Market.iface->SetMarketType(table::TVyxMarketTypes{c.market});
    Open();
    Choose(Board, sec);
    (c.market_order ? Dialog->MktLimit->OptionMarket : Dialog->MktLimit->OptionLimit)->setChecked(true);
    EXPECT_EQ(Edit()->isEnabled(), c.enabled) << int(c.market) << c.market_order;
    EXPECT_EQ(Dialog->Price->InputAccepted(), c.accepted) << int(c.market) << c.market_order;
  }
}

// A price another frame computed is shown as the prompt and travels as
// PRICEHINT, never as the price.
TEST_F(PriceFramesTest, APromptedPriceTravelsAsItsHint) {
  table::TVyxRecord* sec = Market.AddSecurity(S("SMST"), S("SIMA"), 2, {{"MINSTEP", 0.05}});
  Open();
  Choose(Board, sec);
  Edit()->SetEmptyText(S("101.25 RUB"));
  table::TVyxParams prompted;
  Dialog->Price->GatherParams(&prompted);
  EXPECT_EQ(prompted.Find(S("PRICE")), nullptr);
  EXPECT_EQ(prompted.Get(S("PRICEHINT")).ToString(), S("101.25"));

  Edit()->setText(S("101.30"));
  table::TVyxParams typed;
  Dialog->Price->GatherParams(&typed);
  EXPECT_EQ(typed.Find(S("PRICEHINT")), nullptr);
  EXPECT_EQ(table::VarToFixed(typed.Get(S("PRICE"))), table::TFixed(10130, 2));
}

// A received price stays read-only unless the board lets an accepted deal
// change it; a deal received without a price may be given one.
TEST_F(PriceFramesTest, AReceivedPriceIsReadOnlyUnlessTheBoardAllowsTheChange) {
  struct Case {
    uint32_t methods;
    const char* price;
    bool enabled;
  };
  const Case cases[] = {
      {0x3, "10.05", false},
      {kOmNegotiated, "10.05", false},
      {kOmNegotiated | kOmAcceptEditable, "10.05", true},
      {kOmRepoNegotiated | kOmAcceptEditable, "10.05", true},
      {0x3, "", true},
  };
  int n = 0;
  for (const Case& c : cases) {
    const QString board = S("SMA") + QString::number(n++);
    table::TVyxRecord* boardRow = Market.AddBoard(board, c.methods);
    table::TVyxRecord* sec = Market.AddSecurity(board, S("SIMA"), 2, {{"MINSTEP", 0.05}});
    auto shown = Params({{"PRICE", c.price}});
    Open(dmAccept, shown.get());
    Choose(boardRow, sec);
    EXPECT_EQ(Edit()->isEnabled(), c.enabled) << c.methods << " " << c.price;
  }
}

// Bonds show their accrued interest when quoted in percent (or when asked
// to); derivatives the allowed range around the settlement price;
// commodities their remarks in the label.
TEST_F(PriceFramesTest, TheHintLineFollowsTheMarket) {
  table::TVyxRecord* bond = Market.AddSecurity(S("SMST"), S("SIMBOND1"), 2,
                                               {{"MINSTEP", 0.01},
                                                {"QUOTEBASIS", S("F")},
                                                {"ACCRUEDINT", 12.34},
                                                {"BID", 99.45},
                                                {"OFFER", 99.6},
                                                {"LAST", 99.5}});
  table::TVyxRecord* share = Market.AddSecurity(S("SMST"), S("SIMA"), 2, {{"MINSTEP", 0.01}, {"QUOTEBASIS", S(" ")}});
  table::TVyxRecord* future = Market.AddSecurity(
      S("SMST"), S("SIMFUT"), 2,
      {{"MINSTEP", 0.01}, {"PREVSETTLEPRICE", 100.0}, {"PRICEMVTLIMIT", 5.0}, {"REMARKS", S("per tonne")}});
  table::TVyxRecord* unlimited = Market.AddSecurity(S("SMST"), S("SIMFUT2"), 2, {{"MINSTEP", 0.01}});
  struct Case {
    table::TVyxMarketType market;
    table::TVyxRecord* sec;
    const char* accrued;
    const char* label;
  };
  const Case cases[] = {
      {table::mktEquities, bond, "Accrued: 12.34", "Price, %"},
      {table::mktEquities, share, "", "Price%s:"},
      {table::mktFO, future, "Accrued: 95.00 - 105.00", "Price%s:"},
      {table::mktFO, unlimited, "", "Price%s:"},
      {table::mktCommodity, future, "Accrued: 95.00 - 105.00", "Price per tonne:"},
      {table::mktCommodity, unlimited, "", "Price:"},
  };
  FramesDialog::Configure = [](FramesDialog* D) { D->Price->Price->setText(S("Price%s:")); };
  for (const Case& c : cases) {
    Market.iface->SetMarketType(table::TVyxMarketTypes{c.market});
    Open();
    Choose(Board, c.sec);
    EXPECT_EQ(Dialog->Price->Accrued->text(), S(c.accrued)) << c.sec->GetDataN(S("SECCODE")).ToString().toStdString();
    EXPECT_EQ(Dialog->Price->Price->text(), S(c.label)) << c.sec->GetDataN(S("SECCODE")).ToString().toStdString();
    if (c.sec == bond) SaveScreenshot(Dialog->Price, S("price_frame.png"));
  }
}

// The best bid, best offer and last price show in the security's decimals
// and copy themselves into the edit only while the edit takes a price.
TEST_F(PriceFramesTest, ThePriceLabelsCopyIntoAnEnabledEdit) {
  table::TVyxRecord* sec = Market.AddSecurity(S("SMST"), S("SIMA"), 2,
                                              {{"MINSTEP", 0.05}, {"BID", 10.0}, {"OFFER", 10.1}, {"LAST", 10.05}});
  table::TVyxRecord* quiet = Market.AddSecurity(S("SMST"), S("SIMQ"), 2, {{"MINSTEP", 0.05}, {"BID", 9.5}});
  Open();
  Choose(Board, sec);
  TfrmTransElemPriceA* frame = Dialog->Price;
  EXPECT_EQ(frame->lbBid->text(), S("10.00"));
  EXPECT_EQ(frame->lbOffer->text(), S("10.10"));
  EXPECT_EQ(frame->lbLast->text(), S("10.05"));
  auto click = [](QLabel* Label) {
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                        Qt::NoModifier);
    QApplication::sendEvent(Label, &release);
  };
  click(frame->lbOffer);
  EXPECT_EQ(Edit()->text(), S("10.10"));
  Dialog->WaPrice->Box->setChecked(true);
  click(frame->lbBid);
  EXPECT_EQ(Edit()->text(), QString());
  Dialog->WaPrice->Box->setChecked(false);

  frame->SetHideLast(true);
  EXPECT_TRUE(frame->lbLast->isHidden());
  EXPECT_FALSE(frame->lbBid->isHidden());
  // A price the security lacks is not shown.
  Dialog->SecurityChanged(quiet);
  EXPECT_FALSE(frame->lbBid->isHidden());
  EXPECT_TRUE(frame->lbOffer->isHidden());
  frame->SetHidePriceInfo(true);
  EXPECT_TRUE(frame->lbBid->isHidden());
  EXPECT_TRUE(frame->Display->isHidden());
}

// A price off the step asks; No keeps the order back with the focus in the
// price, Yes lets it go. A packet row is never asked about.
TEST_F(PriceFramesTest, APriceOffTheStepIsEnteredOnlyWhenTheUserConfirms) {
  table::TVyxRecord* sec = Market.AddSecurity(S("SMST"), S("SIMA"), 2, {{"MINSTEP", 0.05}});
  struct Case {
    TDialogMode mode;
    const char* price;
    int answer;  // 0: nothing asked
    bool valid;
  };
  const Case cases[] = {
      {dmEnter, "10.03", forms::mrNo, false},
      {dmEnter, "10.03", forms::mrYes, true},
      {dmEnter, "10.05", 0, true},
      {dmPacket, "10.03", 0, true},
  };
  for (const Case& c : cases) {
    Open(c.mode);
    Choose(Board, sec);
    Dialog->show();
    QApplication::setActiveWindow(Dialog);
    Edit()->setText(S(c.price));
    Dialog->Qty->edQty->setFocus();
    txtest::ModalScript script;
    if (c.answer) script.Add(c.answer);
    table::TVyxParams params;
    EXPECT_EQ(Dialog->Price->Validate(&params), c.valid) << c.price << " " << c.answer;
    ASSERT_EQ(script.Shown.size(), c.answer ? 1u : 0u) << c.price;
    if (c.answer == forms::mrNo) EXPECT_EQ(Dialog->focusWidget(), Edit());
  }
}

TEST_F(PriceFramesTest, TheConditionPriceGoesWithARelationAndASecurity) {
  table::TVyxRecord* sec = Market.AddSecurity(S("SMST"), S("SIMA"), 2, {{"MINSTEP", 0.05}});
  struct Case {
    const char* relation;  // nullptr: none given
    bool security;
    const char* shown;
    const char* condition;  // nullptr: nothing gathered
  };
  const Case cases[] = {
      {">", true, ">", ">"},
      {"=", true, "=", "="},
      {"!", true, " ", nullptr},
      {nullptr, true, " ", nullptr},
      {">", false, ">", nullptr},
  };
  for (const Case& c : cases) {
    delete Cond.data();
    Cond = static_cast<CondDialog*>(CreateHBDialog(kCondDialog, nullptr, nullptr, nullptr, nullptr, dmEnter));
    if (c.security) {
      Cond->BoardChanged(Board);
      Cond->SecurityChanged(sec);
    }
    auto shown = c.relation ? Params({{"RELATION", c.relation}, {"PRICE", "100"}}) : Params({{"PRICE", "100"}});
    Cond->RestoreParams(shown.get());
    TfrmTransElemCondPrice* frame = Cond->Cond;
    EXPECT_EQ(frame->cbRelation->currentText(), S(c.shown)) << (c.relation ? c.relation : "none");
    EXPECT_EQ(frame->nePrice->text(), S("100"));
    EXPECT_EQ(frame->nePrice->isEnabled(), S(c.shown) != S(" ")) << (c.relation ? c.relation : "none");
    table::TVyxParams gathered;
    frame->GatherParams(&gathered);
    if (c.condition == nullptr) {
      EXPECT_EQ(gathered.Count(), 0) << (c.relation ? c.relation : "none") << c.security;
      continue;
    }
    EXPECT_EQ(gathered.Get(S("CONDITION")).ToString(), S(c.condition));
    EXPECT_EQ(gathered.Get(S("PRICE")).Type(), rtl::varDouble);
    EXPECT_DOUBLE_EQ(gathered.Get(S("PRICE")).ToDouble(), 100.0);
  }
  // Without a security the relation returns to blank and the price goes.
  delete Cond.data();
  Cond = static_cast<CondDialog*>(CreateHBDialog(kCondDialog, nullptr, nullptr, nullptr, nullptr, dmEnter));
  Cond->BoardChanged(Board);
  Cond->SecurityChanged(sec);
  auto shown = Params({{"RELATION", ">"}, {"PRICE", "100"}});
  Cond->RestoreParams(shown.get());
  Cond->SecurityChanged(nullptr);
  EXPECT_EQ(Cond->Cond->cbRelation->currentIndex(), 0);
  EXPECT_EQ(Cond->Cond->nePrice->text(), QString());
}

}  // namespace

}  // namespace price_frames_test
