// The lot-size warning: when it warns, its text, and the acknowledgement
// that silences one change.
#include "transactions/lot_size_warning.h"

#include <gtest/gtest.h>


#include <QCheckBox>
#include <QDialog>

#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "forms/task_dialog.h"
#include "transactions/transactions_test_kit.h"
#include "marketdata/description/market_types.h"
#include "rtl/date_time.h"
#include "rtl/format_settings.h"
#include "table/fixed/fixed_text.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "transactions/validation_market.h"

namespace lot_size_warning_test {

using transactions::TLotSizeHistory;

namespace {

// Sets up one security whose lot was cut from 10 to 1 on 18 December 2026 and an order for 5 lots
// of it. The question is replaced by a hook that records what would be asked and answers from
// Answer and Tick, so a test steers the reply through these two and counts the warnings in texts.
class LotSizeWarningTest : public ::testing::Test {
protected:
  void SetUp() override {
    market.AddBoard(QStringLiteral("SMST"), 0x3);
    security = market.AddSecurity(QStringLiteral("SMST"), QStringLiteral("SIMA"), 2,
                                  {{"LOTSIZE", 1},
                                   {"PREVLOTSIZE", 10},
                                   {"LOTSIZECHANGEDATE", rtl::Variant::FromDate(changed)},
                                   {"FACEVALUE", rtl::Variant(table::StrToFixed("1"))}});
    // The history reads the security from the market's store and keeps its acknowledgements in a
    // table there, SYS_LOTSIZEHIST.
    history.Attach(nullptr, market.store.get());
    ASSERT_TRUE(history.Enabled());
    // The fraction makes it 18:00 on 1 December, well before the change, so the change counts as
    // new.
    history.SetStartDate(rtl::EncodeDate(2026, 12, 1) + 0.75);
    history.SetQuestion([this](QWidget*, const QString& Title, const QString& Text, bool& Checked) {
      titles << Title;
      texts << Text;
      // Tick plays the box in the dialog and Answer the button pressed; the two are independent.
      Checked = Tick;
      return Answer;
    });
    order.Put(QStringLiteral("SECBOARD"), QStringLiteral("SMST"));
    order.Put(QStringLiteral("SECCODE"), QStringLiteral("SIMA"));
    order.Put(QStringLiteral("QUANTITY"), 5);
  }
  // The order and the security as SetUp made them.
  void Reset() {
    // Restores the data that the cases alter and forgets the recorded texts. Titles, Answer, Tick
    // and the acknowledgements stay as they are, so a test that ticks the box cannot rely on this
    // to be asked again.
    Change("PREVLOTSIZE", 10);
    Change("LOTSIZECHANGEDATE", rtl::Variant::FromDate(changed));
    history.SetStartDate(rtl::EncodeDate(2026, 12, 1) + 0.75);
    order.Clear();
    order.Put(QStringLiteral("SECBOARD"), QStringLiteral("SMST"));
    order.Put(QStringLiteral("SECCODE"), QStringLiteral("SIMA"));
    order.Put(QStringLiteral("QUANTITY"), 5);
    texts.clear();
  }
  void Change(const char* Column, const rtl::Variant& Value) {
    security->Edit();
    security->SetDataN(QString::fromLatin1(Column), Value);
    security->Post();
  }

  // A whole day without a time part, which the cases around the start date shift by fractions.
  const rtl::TDateTime changed = rtl::EncodeDate(2026, 12, 18);
  valtest::ValidationMarket market;
  table::TVyxRecord* security = nullptr;
  TLotSizeHistory history;
  table::TVyxParams order;
  QStringList titles, texts;
  int Answer = forms::mrYes;
  bool Tick = false;
};


TEST_F(LotSizeWarningTest, ACutLotWarnsWithTheOldAndNewLotAndNoValueWithoutPrice) {
  // Yes lets the order through. Five lots of the new size 1 make 5 securities, and without a price
  // there is no value to give.
  EXPECT_TRUE(history.CheckOrder(nullptr, &order));
  ASSERT_EQ(texts.size(), 1);
  EXPECT_EQ(titles[0], QStringLiteral("Enter the order by security whose lot size has been changed?"));
  EXPECT_EQ(texts[0], QStringLiteral("Attention! Lot size has been changed on ") + rtl::DateToStr(changed) +
                          QStringLiteral(" from 10 to 1.\r\n\r\nValue of the order in the currency of settlements: "
                                         "n/a\r\nNumber of securities in the order: 5\r\n"));
  // With a price the value is written.
  order.Put(QStringLiteral("PRICE"), rtl::Variant(table::StrToFixed("2.5")));
  // The box was not ticked, so the same change warns a second time. 2.5 for each of 5 securities
  // gives 12.50.
  EXPECT_TRUE(history.CheckOrder(nullptr, &order));
  ASSERT_EQ(texts.size(), 2);
  EXPECT_TRUE(texts[1].contains(QStringLiteral("settlements: 12.50\r\n"))) << texts[1].toStdString();
}

TEST_F(LotSizeWarningTest, NoWithTheBoxTickedRefusesTheOrderAndSilencesTheChange) {
  Answer = forms::mrNo;
  Tick = true;
  EXPECT_FALSE(history.CheckOrder(nullptr, &order));
  // The acknowledgement is found by board and security code and keeps the old lot and the day of
  // the change. A later check compares both with the security.
  table::TVyxRecord* acknowledged =
      market.Table("SYS_LOTSIZEHIST")->Records()->Find({QStringLiteral("SMST"), QStringLiteral("SIMA")});
  ASSERT_NE(acknowledged, nullptr);
  EXPECT_EQ(table::AsInteger(acknowledged, QStringLiteral("PREVLOTSIZE")), 10);
  EXPECT_EQ(table::AsDate(acknowledged, QStringLiteral("CHANGEDATE")), changed);
  Tick = false;
  // Answer is still No, so true can only mean that nothing was asked; the count of one text
  // confirms it.
  EXPECT_TRUE(history.CheckOrder(nullptr, &order));
  EXPECT_EQ(texts.size(), 1);
  // A later change warns again: another old lot, or another day.
  Change("PREVLOTSIZE", 2);
  // The old lot is now 2 while the acknowledgement says 10, so the question returns. It is refused
  // without a tick, which leaves the change unacknowledged.
  EXPECT_FALSE(history.CheckOrder(nullptr, &order));
  EXPECT_EQ(texts.size(), 2);
  // The third question is the one that acknowledges the old lot of 2.
  Tick = true;
  EXPECT_FALSE(history.CheckOrder(nullptr, &order));
  Tick = false;
  // Same old lot, but one day later than acknowledged: the fourth question.
  Change("LOTSIZECHANGEDATE", rtl::Variant::FromDate(changed + 1));
  EXPECT_FALSE(history.CheckOrder(nullptr, &order));
  EXPECT_EQ(texts.size(), 4);
}

// The question itself: a warning with Yes and No, No the default, and the
// box whose tick acknowledges the change whatever the answer.
TEST_F(LotSizeWarningTest, TheTaskDialogAsksAndItsBoxAcknowledges) {
  EnsureFormsApplication();
  // An empty function takes the hook away, so CheckOrder opens its real dialog.
  history.SetQuestion({});
  txtest::ModalScript script{forms::mrNo};
  // Runs while the dialog is open, before the script presses No, so the box is ticked by the time
  // the answer is taken.
  script.Inspect = [](QDialog* Dialog) {
    if (auto* box = Dialog->findChild<QCheckBox*>()) box->setChecked(true);
    SaveScreenshot(Dialog, QStringLiteral("lot_size_warning.png"));
  };
  EXPECT_FALSE(history.CheckOrder(nullptr, &order));
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_EQ(script.Shown[0].Text, QStringLiteral("Enter the order by security whose lot size has been changed?"));
  EXPECT_EQ(script.Shown[0].Kind, int(forms::mtWarning));
  EXPECT_EQ(script.Shown[0].Buttons, (QList<int>{forms::mrYes, forms::mrNo}));
  EXPECT_EQ(script.Shown[0].DefaultButton, forms::mrNo);
  // The change is acknowledged although the order was refused.
  EXPECT_NE(market.Table("SYS_LOTSIZEHIST")->Records()->Find({QStringLiteral("SMST"), QStringLiteral("SIMA")}), nullptr);
  // The script has no answer left and needs none: the order passes without a second window.
  EXPECT_TRUE(history.CheckOrder(nullptr, &order));
  EXPECT_EQ(script.Shown.size(), 1u);
}

TEST_F(LotSizeWarningTest, OnlyAChangedLotAfterTheProgramsDayOnAnOrderOfLotsWarns) {
  // The start date and the change are compared by day. A start at changed + 0.9 falls on the day
  // of the change and still warns, while changed + 1.1 is the day after and does not. With no
  // start date, or no date of change, the warning is given. Lots in HIDDEN count like those in
  // QUANTITY.
  const struct {
    const char* What;
    std::function<void()> Arrange;
    bool Warns;
  } cases[] = {
      {"a change on the program's day", [&] { history.SetStartDate(changed + 0.9); }, true},
      {"a change the day before", [&] { history.SetStartDate(changed + 1.1); }, false},
      {"no start date", [&] { history.SetStartDate(0); }, true},
      {"no change date", [&] { Change("LOTSIZECHANGEDATE", rtl::Variant::Null()); }, true},
      {"the same lot", [&] { Change("PREVLOTSIZE", 1); }, false},
      {"no previous lot", [&] { Change("PREVLOTSIZE", rtl::Variant::Null()); }, false},
      {"no quantity", [&] { order.Delete(QStringLiteral("QUANTITY")); }, false},
      {"a quantity that is no number", [&] { order.Put(QStringLiteral("QUANTITY"), QStringLiteral("five")); }, false},
      {"hidden lots only", [&] { order.Delete(QStringLiteral("QUANTITY")); order.Put(QStringLiteral("HIDDEN"), 3); }, true},
      {"another security", [&] { order.Put(QStringLiteral("SECCODE"), QStringLiteral("NONE")); }, false},
  };
  for (const auto& c : cases) {
    Reset();
    c.Arrange();
    // Answer stays Yes here, so the order passes with or without a warning; the number of texts
    // tells the two apart.
    EXPECT_TRUE(history.CheckOrder(nullptr, &order)) << c.What;
    EXPECT_EQ(texts.size(), c.Warns ? 1 : 0) << c.What;
  }
}

TEST_F(LotSizeWarningTest, OldLotIsDividedLikeTheNewOneAndUnknownWithoutADivider) {
  const rtl::TDateTime date = changed;
  // The divider is Lot / LotSize, and the old lot is divided by it as well: 1000 / 10 = 100, so
  // 1500 becomes 15. With 1 / 0.01 = 100, 15 becomes 0.15. The number of securities is Quantity
  // times LotSize, here 3 * 10 = 30.
  const auto text = [&](int64_t Prev, int64_t Lot, const char* LotSize, int64_t Quantity) {
    return history.MessageText(date, Prev, Lot, table::StrToFixed(QString::fromLatin1(LotSize)), 0, Quantity);
  };
  const QString on = QStringLiteral("Attention! Lot size has been changed on ") + rtl::DateToStr(date);
  EXPECT_TRUE(text(1500, 1000, "10", 3).startsWith(on + QStringLiteral(" from 15 to 10.")));
  EXPECT_TRUE(text(1500, 1000, "10", 3).contains(QStringLiteral("in the order: 30\r\n")));
  EXPECT_TRUE(text(15, 1, "0.01", 7).contains(QStringLiteral(" from 0.15 to 0.01.")));
  // The divider is 1 here, so the lots appear as they are, with a separator for thousands.
  EXPECT_TRUE(text(10000, 1000, "1000", 2).contains(QStringLiteral(" from 10,000 to 1,000.")));
  EXPECT_TRUE(text(10000, 1000, "1000", 2).contains(QStringLiteral("in the order: 2,000\r\n")));
  // A lot of 0, or one larger than the integer lot, gives no divider: the old lot is unknown.
  EXPECT_TRUE(text(10, 0, "0", 2).contains(QStringLiteral(" from n/a to 0.")));
  EXPECT_TRUE(text(10, 5, "10", 2).contains(QStringLiteral(" from n/a to 10.")));
}

TEST(LotSizeStartDate, TheProgramFileHasADayAndAMissingFileHasNone) {
  const rtl::TDateTime start = transactions::FileBirthOrChange(QStringLiteral("/proc/self/exe"));
  // The exact day depends on the build, so only a plausible range is checked, with one day of
  // slack above.
  EXPECT_GT(start, rtl::EncodeDate(2000, 1, 1));
  EXPECT_LE(start, rtl::Now() + 1);
  // 0 is also the value for no start date, with which a change warns whatever its day.
  EXPECT_EQ(transactions::FileBirthOrChange(QStringLiteral("/no/such/file")), 0);
}

}  // namespace

}  // namespace lot_size_warning_test
