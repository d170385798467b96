// The swap frames on a trading-engine dialog over the simulated market's
// store: the legs the position frame shows beside the price, quantity and
// hidden-quantity frames, and the rate frame with a stand-in converter that
// counts its calls (a plain annual yield of the price over a year of 365
// days), or without one.
#include "elements/swap_frames.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLabel>
#include <QTest>
#include <QToolButton>
#include <cstdlib>

#include "controls/edit/number_edit.h"
#include "elements/order_entry_kit.h"
#include "elements/price_limit_frames.h"
#include "foundation/application/data_modules.h"
#include "table/column.h"
#include "table/params.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/price_frames.h"
#include "transactions/quantity_frames.h"

namespace swap_frames_test {

using namespace elements;
using transactions::dmEnter;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

// The rate of a price is price x 365 / 100, and back.
class YieldModule : public foundation::TDataModule, public ISwapYieldConverter {
public:
  rtl::Variant PriceToYield(const rtl::Variant& Value, const rtl::Variant&, const rtl::Variant&,
                            table::TVyxRecord*) override {
    ++ToYield;
    return Value.ToDouble() * 365 / 100;
  }
  rtl::Variant YieldToPrice(const rtl::Variant& Value, const rtl::Variant&, const rtl::Variant&,
                            table::TVyxRecord*) override {
    ++ToPrice;
    return Value.ToDouble() * 100 / 365;
  }
  double CurrencyRate(table::TVyxRecord*) override { return 4.25; }
  // Calls are counted for each direction, so a test can tell a single conversion from two fields
  // that keep converting each other.
  int ToYield = 0;
  int ToPrice = 0;
};

class SwapFramesTest : public ::testing::Test, protected elementstest::OrderEntryTest {
protected:
  SwapFramesTest() {
    Host.fMainActions[S("PriceLimits")] = &Action;
    Board = AddBoard("SMST", 0x3);
    // The tests calculate with these figures: the lot of 10 and the face value of 100 give the
    // legs, and FACEUNIT appears in the caption "Rate (USD):".
    Sec = elementstest::AddStoreRow(Session.Table(S("SECURITIES")), {{"SECBOARD", S("SMST")},
                                                                     {"SECCODE", S("SIMA")},
                                                                     {"DECIMALS", int64_t(4)},
                                                                     {"MINSTEP", 0.0001},
                                                                     {"LOTSIZE", int64_t(10)},
                                                                     {"FACEVALUE", 100.0},
                                                                     {"FACEUNIT", S("USD")},
                                                                     {"CURRENCYID", S("SUR")}});
    Sec->SetDecimals(4);
    // Made by hand only when the store lacks it, with the two key columns and the two limits that
    // the tests fill.
    if (Session.Table(S("PRICEMOVELIMIT")) == nullptr) {
      table::TVyxTable* t = Session.store->Tables()->Add(S("PRICEMOVELIMIT"));
      t->Columns()->Add(S("SECBOARD"), table::dtAnsiString)->SetLength(4);
      t->Columns()->Add(S("SECCODE"), table::dtAnsiString)->SetLength(12);
      t->Columns()->Add(S("LOWERLIMIT"), table::dtDouble);
      t->Columns()->Add(S("UPPERLIMIT"), table::dtDouble);
    }
  }
  // Puts the price and rate frames on one dialog, then passes the board before the security. A
  // test that wants a converter must construct its YieldModule before this call: nothing hands the
  // module over, and the frame finds it by itself.
  void OpenRate() {
    Open(dmEnter, [](elementstest::FramesDialog* D) {
      auto* price = new TfrmTransElemPricePML(D);
      price->move(0, 0);
      auto* rate = new TfrmTransElemSwapYield(D);
      rate->move(0, 70);
      D->resize(320, 140);
    });
    Price = Dialog->findChild<TfrmTransElemPricePML*>();
    Rate = Dialog->findChild<TfrmTransElemSwapYield*>();
    Dialog->BoardChanged(Board);
    Dialog->SecurityChanged(Sec);
  }

  QAction Action{nullptr};
  table::TVyxRecord* Board = nullptr;
  table::TVyxRecord* Sec = nullptr;
  // Both frames are owned by Dialog, and the pointers are null until OpenRate has run.
  TfrmTransElemPricePML* Price = nullptr;
  TfrmTransElemSwapYield* Rate = nullptr;
};

// Typing in one field must convert exactly once. A rate of 3.65 gives a price of 3.65 x 100 / 365
// = 1.0, and a price of 1.2345 gives 1.2345 x 3.65 = 4.505925, shown as 4.5059.
TEST_F(SwapFramesTest, ATypedRateConvertsOnceToThePrice) {
  YieldModule module;
  OpenRate();
  ASSERT_EQ(Rate->Converter(), &module);
  EXPECT_EQ(Rate->lbCurrRate->text(), S("4.25%"));
  EXPECT_EQ(Rate->CurrRate->text(), S("Rate (USD):"));
  // Opening the dialog may already have converted something, so counting starts here.
  module.ToYield = module.ToPrice = 0;
  Rate->edYield->setText(S("3.65"));
  EXPECT_EQ(module.ToPrice, 1);
  EXPECT_EQ(module.ToYield, 0);  // the price's own change does not convert back
  EXPECT_DOUBLE_EQ(Price->edPrice->AsFloat(), 1.0);
  // Typing a price converts it to the rate, rounded half up to 4 places.
  Price->edPrice->setText(S("1.2345"));
  EXPECT_EQ(module.ToYield, 1);
  EXPECT_EQ(module.ToPrice, 1);
  EXPECT_EQ(Rate->edYield->text(), S("4.5059"));
}

TEST_F(SwapFramesTest, AClickOnARateLimitFillsThePriceLimit) {
  YieldModule module;
  OpenRate();
  Price->PriceLimits->click();
  // The row is added after the click on the button and before the load is completed, as an answer
  // would arrive. Its 0.9 and 1.1 become rates of 3.2850 and 4.0150.
  elementstest::AddStoreRow(Session.Table(S("PRICEMOVELIMIT")),
                            {{"SECBOARD", S("SMST")}, {"SECCODE", S("SIMA")}, {"LOWERLIMIT", 0.9}, {"UPPERLIMIT", 1.1}});
  Session.facade.Complete(0, true);
  EXPECT_EQ(Rate->lbLower->text(), S("3.2850"));
  EXPECT_EQ(Rate->lbUpper->text(), S("4.0150"));
  EXPECT_FALSE(Rate->lbUpper->isHidden());
  // The label shows 4.0150, but the click has to put 1.1 into the price field; the rate then
  // follows from that price.
  QTest::mouseClick(Rate->lbUpper, Qt::LeftButton);
  EXPECT_DOUBLE_EQ(Price->edPrice->AsFloat(), 1.1);  // the price limit, not the rate
  EXPECT_EQ(Rate->edYield->text(), S("4.0150"));
}

// No YieldModule exists in this test, so the frame has no converter. It shows a limit as not
// defined, hides the currency rate with its caption and leaves its own field empty when a price is
// typed.
TEST_F(SwapFramesTest, WithoutAConverterNothingConverts) {
  OpenRate();
  EXPECT_EQ(Rate->Converter(), nullptr);
  Rate->DisplayLimit(true, 1.1);
  EXPECT_EQ(Rate->lbUpper->text(), S("not defined"));
  EXPECT_TRUE(Rate->lbCurrRate->isHidden());
  EXPECT_TRUE(Rate->CurrRate->isHidden());
  Price->edPrice->setText(S("1.5"));
  EXPECT_TRUE(Rate->edYield->text().isEmpty());
  // A click on an undefined limit must leave the typed 1.5 alone.
  QTest::mouseClick(Rate->lbUpper, Qt::LeftButton);
  EXPECT_DOUBLE_EQ(Price->edPrice->AsFloat(), 1.5);
}

// Puts the position frame on a dialog together with the price, quantity and hidden-quantity frames
// from which it takes its inputs.
class PositionDialogTest : public SwapFramesTest {
protected:
  TfrmTransElemPositionSWAP* OpenPositions() {
    Open(dmEnter, [](elementstest::FramesDialog* D) {
      (new transactions::TfrmTransElemPriceBase(D))->move(0, 0);
      (new transactions::TfrmTransElemQtyBase(D))->move(0, 24);
      (new transactions::TfrmTransElemHidden(D))->setGeometry(0, 48, 260, 38);
      auto* swap = new TfrmTransElemPositionSWAP(D);
      swap->move(0, 90);
      swap->SetBasePriceEditable(true);
      D->resize(380, 220);
    });
    auto* swap = Dialog->findChild<TfrmTransElemPositionSWAP*>();
    Dialog->BoardChanged(Board);
    Dialog->SecurityChanged(Sec);
    // Typed once board and security are set. Quantity 3 and hidden 2 make 5, which with a lot of
    // 10 gives the 50 units expected by the test below.
    Dialog->findChild<transactions::TfrmTransElemPriceBase*>()->edPrice->setText(S("1.5"));
    Dialog->findChild<transactions::TfrmTransElemQtyBase*>()->edQty->setText(S("3"));
    Dialog->findChild<transactions::TfrmTransElemHidden*>()->edHidden->setText(S("2"));
    return swap;
  }
};

// The figures are those of the swap arithmetic test, so this one is about the wiring between
// frames: 50 x 90 / 100 = 45.00 and 50 x 91.5 / 100 = 45.75, with signs that turn with the
// direction. Losing the security zeroes the amounts, hides the rouble values and unticks the box.
TEST_F(PositionDialogTest, TheLegsFollowTheOtherFramesAndTheDirection) {
  TfrmTransElemPositionSWAP* swap = OpenPositions();
  swap->cbOriginPrice->click();
  swap->edOriginPrice->setText(S("90"));
  EXPECT_TRUE(swap->CustomBasePrice());
  EXPECT_EQ(swap->laOriginCurrency->text(), S("50.00"));
  EXPECT_EQ(swap->laEffectCurrency->text(), S("-50.00"));
  EXPECT_EQ(swap->laOriginRoubles->text(), S("-45.00"));
  EXPECT_EQ(swap->laEffectRoubles->text(), S("45.75"));
  EXPECT_EQ(swap->OriginCurrency->text(), swap->EffectCurrency->text());
  swap->SetDirection(u'B');
  EXPECT_EQ(swap->laOriginCurrency->text(), S("-50.00"));
  EXPECT_EQ(swap->laEffectRoubles->text(), S("-45.75"));
  // The custom base price travels only when it differs from the security's.
  table::TVyxParams gathered;
  swap->GatherParams(&gathered);
  // The security row made by the fixture gives no base price, so 90 differs from it and is sent.
  EXPECT_DOUBLE_EQ(gathered.Get(S("BASEPRICE")).ToDouble(), 90.0);
  Dialog->SecurityChanged(nullptr);
  EXPECT_EQ(swap->laOriginPrice->text(), S("0.00"));
  EXPECT_EQ(swap->laEffectCurrency->text(), S("0.00"));
  EXPECT_TRUE(swap->laOriginRoubles->isHidden());
  EXPECT_TRUE(swap->laEffectRoubles->isHidden());
  EXPECT_FALSE(swap->cbOriginPrice->isChecked());
}

// A picture for the documentation (taken when VYX_SCREENSHOTS is set): a
// rouble value too wide for its text shown with an exponent.
TEST_F(PositionDialogTest, Screenshot) {
  if (std::getenv("VYX_SCREENSHOTS") == nullptr) GTEST_SKIP();
  TfrmTransElemPositionSWAP* swap = OpenPositions();
  // With the hidden 2 this makes about 1e12 units, and at 9001.5 per 100 a rouble value of about
  // 9e13, too wide for its label.
  Dialog->findChild<transactions::TfrmTransElemQtyBase*>()->edQty->setText(S("99999999999"));
  swap->cbOriginPrice->click();
  swap->edOriginPrice->setText(S("9000"));
  EXPECT_TRUE(swap->laEffectRoubles->text().contains(u'E')) << swap->laEffectRoubles->text().toStdString();
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  QDir().mkpath(folder);
  EXPECT_TRUE(swap->grab().save(folder + S("/swap_positions_exponent.png")));
}

}  // namespace
}  // namespace swap_frames_test
