// The price-move limit frame of order entry on a trading-engine dialog over
// the simulated market's store, its requests counted on the facade double:
// one request for quick repeated presses, limits hidden when the inputs move
// away and shown again when they come back, and labels that fill the price
// only when a limit is defined. Also the lot-size, accrued-interest and
// settlement-price frames.
#include "elements/price_limit_frames.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QDir>
#include <cstdlib>
#include <QLabel>
#include <QLineEdit>
#include <QTest>
#include <QThread>
#include <QToolButton>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "elements/order_entry_kit.h"
#include "elements/swap_frames.h"
#include "table/params.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/column.h"

namespace price_limit_frames_test {

using namespace elements;
using transactions::dmEnter;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

// Google Test builds a new fixture object for each test, so the securities, the limits table and
// the main action are set up afresh in the constructor. The tests share one pattern: open a dialog
// with the frame, press the button, let Answer complete the request, then read the labels.
class PriceLimitFramesTest : public ::testing::Test, protected elementstest::OrderEntryTest {
protected:
  PriceLimitFramesTest() {
    Action.setObjectName(S("PriceLimits"));
    // The host's map holds the address of the member, so a test changes what the frame sees by
    // changing Action itself. Clearing the map plays a main window that has no such action.
    Host.fMainActions[S("PriceLimits")] = &Action;
    Board = AddBoard("SMST", 0x3);
    Alpha = AddSecurity("SIMA");
    Bravo = AddSecurity("SIMB");
    // Information tables reach the store with their first answer.
    if (Session.Table(S("PRICEMOVELIMIT")) == nullptr) {
      // The table is built by hand because Answer adds its row before the request completes, and
      // AddStoreRow needs a table to put it in. Its four columns are the ones an answer row fills.
      table::TVyxTable* t = Session.store->Tables()->Add(S("PRICEMOVELIMIT"));
      t->Columns()->Add(S("SECBOARD"), table::dtAnsiString)->SetLength(4);
      t->Columns()->Add(S("SECCODE"), table::dtAnsiString)->SetLength(12);
      t->Columns()->Add(S("LOWERLIMIT"), table::dtDouble);
      t->Columns()->Add(S("UPPERLIMIT"), table::dtDouble);
    }
  }
  // Two decimals are what make a limit of 90.5 read "90.50", and the lot size of 10 is what the
  // lot-size test expects for Alpha. No market price is given, which that test uses too.
  table::TVyxRecord* AddSecurity(const char* Code) {
    return elementstest::AddStoreRow(Session.Table(S("SECURITIES")), {{"SECBOARD", S("SMST")},
                                                                      {"SECCODE", S(Code)},
                                                                      {"DECIMALS", int64_t(2)},
                                                                      {"MINSTEP", 0.01},
                                                                      {"LOTSIZE", int64_t(10)}});
  }
  // Selects the board before the security. The frame is found as a child of the dialog and belongs
  // to it, so the returned pointer must not be used once Dialog is reset.
  TfrmTransElemPricePML* OpenPrice() {
    Open(dmEnter, [](elementstest::FramesDialog* D) { new TfrmTransElemPricePML(D); });
    auto* frame = Dialog->findChild<TfrmTransElemPricePML*>();
    Dialog->BoardChanged(Board);
    Dialog->SecurityChanged(Alpha);
    return frame;
  }
  // The trading system's answer to request Index: a limits row for the
  // security, or none.
  void Answer(size_t Index, const char* Code, rtl::Variant Lower, rtl::Variant Upper) {
    // A null Code adds no row, so the request succeeds with an empty answer. When there is a row
    // it goes in before Complete, so that the frame finds it in the table when it hears that the
    // request is done.
    if (Code)
      elementstest::AddStoreRow(Session.Table(S("PRICEMOVELIMIT")), {{"SECBOARD", S("SMST")},
                                                                     {"SECCODE", S(Code)},
                                                                     {"LOWERLIMIT", Lower},
                                                                     {"UPPERLIMIT", Upper}});
    Session.facade.Complete(Index, true);
  }
  // Counts the requests so far, which is also the index the next one will get. Tests that open
  // several dialogs take it before the press and complete that index.
  size_t Requests() const { return Session.facade.Loads.size(); }
  // Asks isHidden and not isVisible, because a child widget counts as visible only when its whole
  // chain of parents is on screen. This way the check does not depend on the dialog being shown.
  static bool Shown(QWidget* W) { return !W->isHidden(); }

  QAction Action{nullptr};
  table::TVyxRecord* Board = nullptr;
  table::TVyxRecord* Alpha = nullptr;
  table::TVyxRecord* Bravo = nullptr;
};

// Each change of the action or of the map is followed by a new OpenPrice, so the test covers the
// state a frame takes on opening, not a live update. Without a security the button stays in place
// but is disabled.
TEST_F(PriceLimitFramesTest, TheButtonFollowsTheMainWindowsAction) {
  Action.setVisible(false);
  EXPECT_FALSE(Shown(OpenPrice()->PriceLimits));
  Action.setVisible(true);
  TfrmTransElemPricePML* frame = OpenPrice();
  EXPECT_TRUE(Shown(frame->PriceLimits));
  EXPECT_TRUE(frame->PriceLimits->isEnabled());
  Dialog->SecurityChanged(nullptr);
  EXPECT_FALSE(frame->PriceLimits->isEnabled());
  Host.fMainActions.clear();
  EXPECT_FALSE(Shown(OpenPrice()->PriceLimits));
}

TEST_F(PriceLimitFramesTest, QuickPressesSendOneRequestAndASecondLaterAnother) {
  TfrmTransElemPricePML* frame = OpenPrice();
  // Nothing is shown before the first answer.
  EXPECT_FALSE(Shown(frame->lbLower));
  EXPECT_FALSE(Shown(frame->Max));
  frame->PriceLimits->click();
  frame->PriceLimits->click();
  ASSERT_EQ(Requests(), 1u);
  const auto& load = Session.facade.Loads[0];
  EXPECT_EQ(load.Table, S("PRICEMOVELIMIT"));
  EXPECT_EQ(load.Type, marketdata::tltInfoRequest);
  EXPECT_EQ(load.Params->Get(S("SECCODE")).ToString(), S("SIMA"));
  // The price frame has no settlement code to ask for, so that parameter is null. The open REPO
  // flag goes as one space, which is not the same as an empty string.
  EXPECT_TRUE(load.Params->Get(S("SETTLECODE")).IsNull());
  EXPECT_EQ(load.Params->Get(S("ISOPENREPO")).ToString(), S(" "));
  // The wait has to pass one second of real time. The first request is still unanswered here, so
  // the second one shows that presses are held back by time and not until an answer comes.
  QThread::msleep(1100);
  frame->PriceLimits->click();
  EXPECT_EQ(Requests(), 2u);
}

TEST_F(PriceLimitFramesTest, LimitsHideWhenTheSecurityMovesAwayAndReturnWithoutARequest) {
  TfrmTransElemPricePML* frame = OpenPrice();
  frame->PriceLimits->click();
  Answer(0, "SIMA", 90.5, 110.25);
  EXPECT_EQ(frame->lbLower->text(), S("90.50"));
  EXPECT_EQ(frame->lbUpper->text(), S("110.25"));
  // The casts give the list one element type; a braced list of different pointer types would not
  // compile in a range loop.
  for (QWidget* w : {static_cast<QWidget*>(frame->lbLower), static_cast<QWidget*>(frame->lbUpper),
                     static_cast<QWidget*>(frame->Min), static_cast<QWidget*>(frame->Max)})
    EXPECT_TRUE(Shown(w));
  EXPECT_EQ(frame->lbUpper->cursor().shape(), Qt::PointingHandCursor);

  // Nothing was asked for Bravo, so Alpha's limits must not stand beside it. Going back to Alpha
  // shows the earlier answer again, and the count of requests stays at 1.
  Dialog->SecurityChanged(Bravo);
  EXPECT_FALSE(Shown(frame->lbLower));
  EXPECT_FALSE(Shown(frame->Max));
  Dialog->SecurityChanged(Alpha);
  EXPECT_TRUE(Shown(frame->lbLower));
  EXPECT_TRUE(Shown(frame->lbUpper));
  EXPECT_EQ(Requests(), 1u);

  // A click on a limit puts it into the price.
  QTest::mouseClick(frame->lbUpper, Qt::LeftButton);
  // An exact comparison is fine, as 110.25 has an exact binary form.
  EXPECT_EQ(frame->edPrice->AsFloat(), 110.25);
}

TEST_F(PriceLimitFramesTest, NotDefinedLimitsIgnoreClicks) {
  struct Case {
    bool success;
    const char* code;  // of the answer row; none when null
  };
  // Three ways to have no limits: a successful answer without a row, a failed request even though
  // a matching row is in the table, and a successful answer whose row is for another security.
  const Case cases[] = {{true, nullptr}, {false, "SIMA"}, {true, "SIMB"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    TfrmTransElemPricePML* frame = OpenPrice();
    // Requests of the earlier cases are still counted, so the index differs from case to case. The
    // new frame matters as well: a second press on the old one would fall within its one-second
    // pause and send nothing.
    const size_t index = Requests();
    frame->PriceLimits->click();
    if (c.code)
      elementstest::AddStoreRow(Session.Table(S("PRICEMOVELIMIT")),
                                {{"SECBOARD", S("SMST")}, {"SECCODE", S(c.code)}, {"LOWERLIMIT", 1.0}, {"UPPERLIMIT", 2.0}});
    Session.facade.Complete(index, c.success);
    EXPECT_EQ(frame->lbUpper->text(), S("not defined"));
    EXPECT_EQ(frame->lbLower->text(), S("not defined"));
    EXPECT_TRUE(frame->lbUpper->toolTip().isEmpty());
    // "not defined" is an answer and is shown, while before the first answer the labels are
    // hidden.
    EXPECT_TRUE(Shown(frame->lbUpper));
    // A price already typed must survive the click; neither 2.0 from the row nor an empty text may
    // replace it.
    frame->edPrice->setText(S("100"));
    QTest::mouseClick(frame->lbUpper, Qt::LeftButton);
    EXPECT_EQ(frame->edPrice->text(), S("100"));
    // The answer row must not leak into the next case.
    Session.Table(S("PRICEMOVELIMIT"))->Records()->Clear();
  }
}

TEST_F(PriceLimitFramesTest, ALateAnswerToAClosedDialogIsDropped) {
  OpenPrice()->PriceLimits->click();
  // The dialog and its frame are destroyed while the request is still open. There is no value to
  // check afterwards: the test passes if completing the request does not reach the deleted frame
  // and crash.
  Dialog.reset();
  Answer(0, "SIMA", 1.0, 2.0);
  SUCCEED();
}

TEST_F(PriceLimitFramesTest, LotSizeAccruedInterestAndSettlementPrice) {
  table::TVyxRecord* bond = elementstest::AddStoreRow(Session.Table(S("SECURITIES")), {{"SECBOARD", S("SMST")},
                                                                                      {"SECCODE", S("SIMBOND1")},
                                                                                      {"DECIMALS", int64_t(2)},
                                                                                      {"MINSTEP", 0.01},
                                                                                      {"LOTSIZE", int64_t(1)},
                                                                                      {"ACCRUEDINT", 12.34},
                                                                                      {"MARKETPRICE", 1234.565}});
  bond->SetDecimals(2);  // as the store sets it from DECIMALS
  Open(dmEnter, [](elementstest::FramesDialog* D) {
    new TfrmTransElemQty(D);
    new TfrmTransElemPrice(D);
    new TfrmTransElemMktPrice(D);
  });
  auto* qty = Dialog->findChild<TfrmTransElemQty*>();
  auto* price = Dialog->findChild<TfrmTransElemPrice*>();
  auto* market = Dialog->findChild<TfrmTransElemMktPrice*>();
  Dialog->BoardChanged(Board);
  Dialog->SecurityChanged(bond);
  EXPECT_EQ(qty->edLotSize->text(), S("1"));
  EXPECT_EQ(price->edAccruedInt->text(), S("12.34"));
  // The price is rounded to the two decimals of the security and its thousands are grouped, so
  // 1234.565 reads 1,234.57.
  EXPECT_EQ(market->lbMktPrice->text(), S("1,234.57"));
  EXPECT_TRUE(market->lbMktPrice->font().bold());
  Dialog->SecurityChanged(Alpha);
  EXPECT_EQ(qty->edLotSize->text(), S("10"));
  // Alpha's row has no market price, which gives a dash. With no security at all the dash stays,
  // while the lot size and the accrued interest become empty.
  EXPECT_EQ(market->lbMktPrice->text(), S("-"));
  Dialog->SecurityChanged(nullptr);
  EXPECT_TRUE(qty->edLotSize->text().isEmpty());
  EXPECT_TRUE(price->edAccruedInt->text().isEmpty());
  EXPECT_EQ(market->lbMktPrice->text(), S("-"));
}

// The REPO rate frame asks only with a term chosen, and shows nothing before
// its first answer.
TEST_F(PriceLimitFramesTest, TheRepoRateFrameWaitsForATerm) {
  Open(dmEnter, [](elementstest::FramesDialog* D) { new TfrmTransElemRepo2PML(D); });
  auto* frame = Dialog->findChild<TfrmTransElemRepo2PML*>();
  Dialog->BoardChanged(Board);
  Dialog->SecurityChanged(Alpha);
  EXPECT_FALSE(frame->PriceLimits->isHidden());
  EXPECT_EQ(frame->lcTerm->CurrentRow(), nullptr);
  EXPECT_FALSE(frame->PriceLimits->isEnabled());
  EXPECT_TRUE(frame->lbUpper->isHidden());
  EXPECT_TRUE(frame->Max->isHidden());
  // The handler is called directly because a disabled Qt button ignores click().
  frame->PriceLimitsClick();  // the lookup's key is the term asked for
  ASSERT_EQ(Requests(), 1u);
  EXPECT_EQ(Session.facade.Loads[0].Params->Get(S("SECCODE")).ToString(), S("SIMA"));
  Answer(0, "SIMA", 5.5, 7.25);
  EXPECT_EQ(frame->lbUpper->text(), S("7.25"));
  QTest::mouseClick(frame->lbUpper, Qt::LeftButton);
  ASSERT_TRUE(frame->edRate->isEnabled());
  EXPECT_EQ(frame->edRate->text(), S("7.25"));
}

// Pictures for the documentation (taken when VYX_SCREENSHOTS is set): the
// limits shown, and not defined after an empty answer.
TEST_F(PriceLimitFramesTest, Screenshot) {
  // Only the presence of the variable counts; an empty value also turns the pictures on.
  if (std::getenv("VYX_SCREENSHOTS") == nullptr) GTEST_SKIP();
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  QDir().mkpath(folder);
  struct Case {
    const char* code;
    const char* file;
  };
  const Case cases[] = {{"SIMA", "/price_limits_shown.png"}, {nullptr, "/price_limits_not_defined.png"}};
  for (const Case& c : cases) {
    TfrmTransElemPricePML* frame = OpenPrice();
    const size_t index = Requests();
    frame->PriceLimits->click();
    Answer(index, c.code, 90.5, 110.25);
    frame->edPrice->setText(S("100.00"));
    EXPECT_TRUE(frame->grab().save(folder + S(c.file)));
    // The second case adds no row of its own, so SIMA's limits left from the first would be shown
    // instead of "not defined".
    Session.Table(S("PRICEMOVELIMIT"))->Records()->Clear();
  }
}

}  // namespace
}  // namespace price_limit_frames_test
