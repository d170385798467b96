// The check of one value against its rule or the exchange's band, the
// warning it puts to the user (through OnWarning), and the rule texts the
// securities show.
#include "transactions/validation_manager.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDialog>
#include <QFile>
#include <QTextStream>

#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "forms/task_dialog.h"
#include "foundation/rights/access_manager.h"
#include "transactions/transactions_test_kit.h"
#include "marketdata/description/enum_types.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/market_types.h"
#include "marketdata/description/message.h"
#include "rtl/format_settings.h"
#include "table/fixed/fixed_text.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "transactions/validation_market.h"

namespace validation_manager_test {

using table::StrToFixed;
using table::TFixed;
using transactions::TValidationManager;
using transactions::TValidationWarningInfo;

namespace {

// Goes through the decimal text straight to fixed point, so a value such as 2.5 or 77.777 reaches
// a record exactly and never passes through a double.
rtl::Variant Fixed(const char* Text) { return rtl::Variant(StrToFixed(QString::fromLatin1(Text))); }

// A market of one equities board, and a manager whose warnings are noted
// and answered by Answer.
class ValidationManagerTest : public ::testing::Test {
protected:
  // SupportedMarketTypes is a global, so its old value is saved before the equities-only set
  // replaces it. The set matters to the results: with equities alone a price that has no rule is
  // checked against the exchange band, while adding mktFO switches that check off.
  void SetUp() override {
    previousMarkets = marketdata::SupportedMarketTypes;
    marketdata::SupportedMarketTypes = {table::mktEquities};
    market.AddBoard(QStringLiteral("SMST"), 0x3);
    manager.SetMarket(market.iface.get());
    // Notes a copy of each warning before answering, so a test can look at the warnings in the
    // order they were put. The copy holds just the address of the "don't show again" flag; tests
    // compare it with null and don't read through it after the check has returned.
    manager.SetOnWarning([this](TValidationManager*, TValidationWarningInfo& Info) {
      warnings.push_back(Info);
      if (Tick && Info.pDontShowAgain) *Info.pDontShowAgain = true;
      return Answer;
    });
  }
  // Without this the market types chosen here, or changed inside a test, would leak into whatever
  // test runs next in the same process.
  void TearDown() override { marketdata::SupportedMarketTypes = previousMarkets; }

  // Shortens the common call: an ORDER with no parent window and no further order parameters, a
  // buy of PRICE unless told otherwise. A null Rule stands for a parameter that has no rule of its
  // own. Tests that need a parent or parameters call ValidateParameter directly.
  int Check(const char* Value, table::TVyxRecord* Security, table::TVyxRecord* Rule, bool Batch = false,
            QChar Side = u'B', const QString& Name = QStringLiteral("PRICE")) {
    return manager.ValidateParameter(nullptr, QStringLiteral("ORDER"), Name, StrToFixed(QString::fromLatin1(Value)),
                                     Side, Rule, Security, Batch, nullptr);
  }

  // The caption of PRICE in the rules' parameter enumeration: "Price" once a
  // language file gave the configuration its texts, else the name itself.
  QString PriceCaption() const {
    const marketdata::TZarelEnumConst* price = market.iface->ValidationTable()
                                                   ->Output()
                                                   ->FindField(QStringLiteral("PARAMETER"))
                                                   ->Enumeration()
                                                   ->Find(QStringLiteral("PRICE"));
    return price->Caption().isEmpty() ? QStringLiteral("PRICE") : price->Caption();
  }

  table::TVyxMarketTypes previousMarkets;
  valtest::ValidationMarket market;
  // Must stay declared after market: members are built in declaration order and the manager is
  // constructed from the market's store. Destruction runs the other way, so the manager goes while
  // the store still exists.
  TValidationManager manager{market.store.get()};
  std::vector<TValidationWarningInfo> warnings;
  // Read by the warning handler at the moment of each warning, so a test may change it, and Tick,
  // between two checks.
  int Answer = forms::mrNo;
  bool Tick = false;
};

// One unit of the last decimal.
TFixed Unit(int Decimals) { return TFixed(1, int16_t(Decimals)); }


// The bands of every percent kind, against a table worked out with Python's decimal.
TEST_F(ValidationManagerTest, PercentBandsMatchTheDecimalTable) {
  // Each line of the table holds six fields separated by spaces: kind, reference value, percent,
  // price decimals, and the expected low and high bounds. Blank lines and lines starting with #
  // are skipped.
  QFile file(QStringLiteral(VYX_TEST_DATA "/validation/bands.txt"));
  ASSERT_TRUE(file.open(QIODevice::ReadOnly | QIODevice::Text));
  QTextStream in(&file);
  int n = 0;
  while (!in.atEnd()) {
    const QStringList f = in.readLine().split(u' ', Qt::SkipEmptyParts);
    if (f.isEmpty() || f[0].startsWith(u'#')) continue;
    const QString kind = f[0], ref = f[1], pct = f[2];
    const int decimals = f[3].toInt();
    const TFixed low = StrToFixed(f[4]), high = StrToFixed(f[5]);
    // A new code for each row (S1, S2 and so on) gives it its own security and rule, so the prices
    // of an earlier row can't influence a later one.
    const QString code = QStringLiteral("S%1").arg(++n);
    const rtl::Variant refValue(StrToFixed(ref)), pctValue(StrToFixed(pct));
    table::TVyxRecord* security = nullptr;
    table::TVyxRecord* rule = nullptr;
    // This kind has no rule record: the rule stays null, and the band comes from the security's
    // own WARNPRICETYPE, WARNPRICE and WARNPRICEPCT columns.
    if (kind == QStringLiteral("ZARELPARAM")) {
      security = market.AddSecurity(QStringLiteral("SMST"), code, decimals,
                                    {{"WARNPRICETYPE", QStringLiteral("D")}, {"WARNPRICE", refValue}, {"WARNPRICEPCT", pctValue}});
    } else {
      // Picks the security column in which the kind looks for its reference. BIDOFFER fills OFFER
      // because the checks below are made for a sale. VALUE keeps its reference in the rule, so
      // its security just gets a SHORTNAME as harmless filler.
      const char* column = kind == QStringLiteral("WAPRICE")       ? "WAPRICE"
                           : kind == QStringLiteral("LAST")        ? "LAST"
                           : kind == QStringLiteral("PREVWAPRICE") ? "PREVWAPRICE"
                           : kind == QStringLiteral("MKTPRICE")    ? "MARKETPRICE"
                           : kind == QStringLiteral("EXCHANGEVAL") ? "WARNPRICE"
                           : kind == QStringLiteral("BIDOFFER")    ? "OFFER"
                                                                   : "SHORTNAME";
      security = market.AddSecurity(QStringLiteral("SMST"), code, decimals,
                                    {{column, kind == QStringLiteral("VALUE") ? rtl::Variant(code) : refValue}});
      // Only VALUE carries its reference in the rule, and there as a double; the other kinds give
      // the rule nothing but the percent.
      rule = kind == QStringLiteral("VALUE")
                 ? market.AddRule(QStringLiteral("SMST"), code, QStringLiteral("PRICE"), kind,
                                  {{"PERCENT", pctValue}, {"VALUE", rtl::Variant(StrToFixed(ref).ToDouble())}})
                 : market.AddRule(QStringLiteral("SMST"), code, QStringLiteral("PRICE"), kind, {{"PERCENT", pctValue}});
    }
    const std::string what = file.fileName().toStdString() + ": " + kind.toStdString() + " " + ref.toStdString();
    // The side is fixed to a sale to match the OFFER column filled for BIDOFFER; a buy would look
    // for BID, which is empty here.
    const auto check = [&](TFixed Value) {
      return manager.ValidateParameter(nullptr, QStringLiteral("ORDER"), QStringLiteral("PRICE"), Value, u'S', rule,
                                       security, false, nullptr);
    };
    warnings.clear();
    // Both bounds belong to the allowed range, so they pass without a warning. One unit of the
    // last decimal beyond either must fail: with two decimals and a range of 190.00 to 210.00,
    // that is 189.99 and 210.01.
    EXPECT_EQ(check(low), forms::mrYes) << what;
    EXPECT_EQ(check(high), forms::mrYes) << what;
    EXPECT_TRUE(warnings.empty()) << what;
    EXPECT_EQ(check(low - Unit(decimals)), forms::mrNo) << what;
    EXPECT_EQ(check(high + Unit(decimals)), forms::mrNo) << what;
    // Has to stop the test on a wrong count, because the lines after it index into the vector. The
    // first warning comes from the value below the low bound, yet its text names both bounds.
    ASSERT_EQ(warnings.size(), 2u) << what;
    EXPECT_TRUE(warnings[0].Description.contains(
        QStringLiteral("(from %1 to %2)").arg(table::FixedToStr(low), table::FixedToStr(high))))
        << what << " " << warnings[0].Description.toStdString();
    // The reason tells the user whose limit was broken: the exchange's band when there is no rule,
    // otherwise the rule itself.
    EXPECT_EQ(warnings[0].Reason, kind == QStringLiteral("ZARELPARAM")
                                      ? QStringLiteral("The order with this price breaks exchange rules")
                                      : QStringLiteral("Value valid range violation"))
        << what;
  }
  // Guards against an empty or shortened table, with which the loop would pass having checked
  // little or nothing. Adding a row to the file means raising this number.
  EXPECT_EQ(n, 9);
}

TEST_F(ValidationManagerTest, RangeRuleKeepsItsBoundsAndNamesThemInTheWarning) {
  table::TVyxRecord* sec = market.AddSecurity(QStringLiteral("SMST"), QStringLiteral("SIMA"), 2);
  table::TVyxRecord* rule = market.AddRule(QStringLiteral("SMST"), QStringLiteral("SIMA"), QStringLiteral("PRICE"),
                                           QStringLiteral("RANGE"), {{"MINIMUM", 100.0}, {"MAXIMUM", 110.0}});
  // The two values that pass come first and leave no warning, so the first warning noted belongs
  // to 110.01 and the second to 99.99. The texts below rely on that order.
  const struct {
    const char* Value;
    int Answer;
  } cases[] = {{"100", forms::mrYes}, {"110", forms::mrYes}, {"110.01", forms::mrNo}, {"99.99", forms::mrNo}};
  for (const auto& c : cases) EXPECT_EQ(Check(c.Value, sec, rule), c.Answer) << c.Value;
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].Description,
            QStringLiteral("Parameter '") + PriceCaption() +
                QStringLiteral("' (110.01) of the order breaks allowed range (from 100.00 to 110.00).\r\r"
                               "Are you sure to enter order?"));
  // Outside batch mode there is no Abort button and no "don't show again" flag, since there are no
  // further orders for an answer to cover.
  EXPECT_EQ(warnings[0].Buttons, (QList<int>{forms::mrYes, forms::mrNo}));
  EXPECT_EQ(warnings[0].pDontShowAgain, nullptr);
  EXPECT_EQ(warnings[0].ParamName, QStringLiteral("PRICE"));
  EXPECT_EQ(warnings[0].Transaction, QStringLiteral("ORDER"));
}

TEST_F(ValidationManagerTest, WeightedAverageFallsBackToThePreviousOne) {
  // WAPRICE is left empty on purpose, so the rule has to take PREVWAPRICE. Five percent of 200 is
  // 10, which gives the range 190 to 210.
  table::TVyxRecord* sec =
      market.AddSecurity(QStringLiteral("SMST"), QStringLiteral("SIMA"), 2, {{"PREVWAPRICE", Fixed("200")}});
  table::TVyxRecord* rule = market.AddRule(QStringLiteral("SMST"), QStringLiteral("SIMA"), QStringLiteral("PRICE"),
                                           QStringLiteral("WAPRICE"), {{"PERCENT", Fixed("5")}});
  // The kind is recognised in lower case and with a trailing space, so a rule's text needn't be
  // normalised before it is looked up.
  EXPECT_EQ(TValidationManager::KindOf(QStringLiteral("waprice ")), TValidationManager::vkWAPrice);
  EXPECT_EQ(Check("190", sec, rule), forms::mrYes);
  EXPECT_EQ(Check("210", sec, rule), forms::mrYes);
  EXPECT_EQ(Check("210.01", sec, rule), forms::mrNo);
  ASSERT_EQ(warnings.size(), 1u) << table::AsString(rule, QStringLiteral("VALIDATION")).toStdString();
  EXPECT_TRUE(warnings[0].Description.contains(QStringLiteral("(from 190.00 to 210.00)")));
}

TEST_F(ValidationManagerTest, ProhibitedBreachOffersOnlyCloseAndDropsTheQuestion) {
  table::TVyxRecord* sec = market.AddSecurity(QStringLiteral("SMST"), QStringLiteral("SIMA"), 2);
  table::TVyxRecord* rule = market.AddRule(QStringLiteral("SMST"), QStringLiteral("SIMA"), QStringLiteral("PRICE"),
                                           QStringLiteral("MAX"), {{"MAXIMUM", 50.0}, {"PROHIBITBREACH", QStringLiteral("Y")}});
  // Close is the one answer a prohibited breach offers for a single order, and the check reports
  // it as No: the user is told, not asked.
  Answer = forms::mrClose;
  EXPECT_EQ(Check("51", sec, rule), forms::mrNo);
  EXPECT_EQ(Check("51", sec, rule, true), forms::mrNo);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_EQ(warnings[0].Buttons, QList<int>{forms::mrClose});
  // A batch adds Abort, so that the user can stop the remaining orders even though this one can't
  // be let through.
  EXPECT_EQ(warnings[1].Buttons, (QList<int>{forms::mrClose, forms::mrAbort}));
  EXPECT_TRUE(warnings[0].ProhibitBreach);
  // The text ends after the range with a single line break; the "Are you sure" question is missing
  // because there is nothing to decide.
  EXPECT_EQ(warnings[0].Description, QStringLiteral("Parameter '") + PriceCaption() +
                                         QStringLiteral("' (51.00) of the order breaks allowed range (maximum 50.00).\r"));
}

TEST_F(ValidationManagerTest, TickedBoxInBatchModeAnswersForAll) {
  table::TVyxRecord* sec = market.AddSecurity(QStringLiteral("SMST"), QStringLiteral("SIMA"), 2);
  table::TVyxRecord* rule = market.AddRule(QStringLiteral("SMST"), QStringLiteral("SIMA"), QStringLiteral("PRICE"),
                                           QStringLiteral("MIN"), {{"MINIMUM", 10.0}});
  // With the box ticked, Yes and No become their "to all" forms. Cancel counts as No, so it turns
  // into NoToAll when ticked. Abort stays Abort either way, as it already ends the batch.
  const struct {
    int Answer;
    bool Tick;
    int Result;
  } cases[] = {{forms::mrYes, true, forms::mrYesToAll}, {forms::mrNo, true, forms::mrNoToAll},
               {forms::mrYes, false, forms::mrYes},     {forms::mrAbort, true, forms::mrAbort},
               {forms::mrCancel, false, forms::mrNo},   {forms::mrCancel, true, forms::mrNoToAll}};
  for (const auto& c : cases) {
    Answer = c.Answer;
    Tick = c.Tick;
    EXPECT_EQ(Check("9.99", sec, rule, true), c.Result) << c.Answer << " " << c.Tick;
  }
  EXPECT_EQ(warnings.back().Buttons, (QList<int>{forms::mrYes, forms::mrNo, forms::mrAbort}));
  EXPECT_NE(warnings.back().pDontShowAgain, nullptr);
  EXPECT_TRUE(warnings.back().Description.contains(QStringLiteral("(minimum 10.00)")));
}

TEST_F(ValidationManagerTest, PriceWithoutRuleIsCheckedAgainstTheExchangeBand) {
  // Band letter P takes its reference from PREVWAPRICE: 20 percent of 100 puts the upper bound at
  // 120, so 120 passes and 120.01 warns.
  table::TVyxRecord* sec = market.AddSecurity(
      QStringLiteral("SMST"), QStringLiteral("SIMA"), 2,
      {{"WARNPRICETYPE", QStringLiteral("P")}, {"PREVWAPRICE", Fixed("100")}, {"WARNPRICEPCT", Fixed("20")}});
  EXPECT_EQ(Check("120", sec, nullptr), forms::mrYes);
  EXPECT_EQ(Check("120.01", sec, nullptr), forms::mrNo);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_EQ(warnings[0].Reason, QStringLiteral("The order with this price breaks exchange rules"));
  // Other parameters without a rule, and another band letter, are not checked.
  EXPECT_EQ(Check("1000000", sec, nullptr, false, u'B', QStringLiteral("QTY")), forms::mrYes);
  manager.UpdateSecsValidationFlag(sec, nullptr, false);
  EXPECT_EQ(table::AsString(sec, QStringLiteral("SYS_VALIDATION")), QStringLiteral("Ext: from prev.WA \u00B1 20.00%"));

  // A build with derivatives checks no price without a rule and describes none.
  marketdata::SupportedMarketTypes = {table::mktEquities, table::mktFO};
  // 500 is far above the bound of 120 that applied a moment ago, so a Yes can only mean that the
  // band is no longer consulted.
  EXPECT_EQ(Check("500", sec, nullptr), forms::mrYes);
  manager.UpdateSecsValidationFlag(sec, nullptr, false);
  // The update also clears the text written earlier in this test instead of leaving the old band
  // on show.
  EXPECT_TRUE(sec->GetIsNullN(QStringLiteral("SYS_VALIDATION")));
}

TEST_F(ValidationManagerTest, MissingReferenceIsABreachWithoutBounds) {
  table::TVyxRecord* sec = market.AddSecurity(QStringLiteral("SMST"), QStringLiteral("SIMA"), 2);
  table::TVyxRecord* rule = market.AddRule(QStringLiteral("SMST"), QStringLiteral("SIMA"), QStringLiteral("PRICE"),
                                           QStringLiteral("LAST"), {{"PERCENT", Fixed("5")}});
  // The user accepts the warning, so the check returns the same Yes as a value in range would.
  // Only the warning count shows that the missing LAST was treated as a breach.
  Answer = forms::mrYes;
  EXPECT_EQ(Check("100", sec, rule), forms::mrYes);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_TRUE(warnings[0].Description.contains(QStringLiteral("(no reference value)")));
  // Without a security nothing is checked.
  EXPECT_EQ(Check("100", nullptr, rule), forms::mrYes);
  // The count is unchanged, so the Yes just above came without asking the user.
  EXPECT_EQ(warnings.size(), 1u);
}

TEST_F(ValidationManagerTest, BidOfferUsesTheSideAndTheSettlementCodeQuotes) {
  market.AddBoard(QStringLiteral("SMNG"), 0x4);
  table::TVyxRecord* sec = market.AddSecurity(QStringLiteral("SMNG"), QStringLiteral("SIMA"), 2,
                                              {{"BID", Fixed("90")}, {"OFFER", Fixed("110")}});
  table::TVyxRecord* rule = market.AddRule(QStringLiteral("SMNG"), QStringLiteral("SIMA"), QStringLiteral("PRICE"),
                                           QStringLiteral("BIDOFFER"), {{"PERCENT", Fixed("1")}});
  // A buy is measured against BID: 90 plus 1 percent is 90.9, exactly the upper bound. A sale is
  // measured against OFFER, where the range starts at 108.9, so the same price fails.
  EXPECT_EQ(Check("90.9", sec, rule, false, u'B'), forms::mrYes);
  EXPECT_EQ(Check("90.9", sec, rule, false, u'S'), forms::mrNo);
  table::TVyxTable* stats = market.Table("SEC_SETTLECODE_STATS");
  ASSERT_NE(stats, nullptr);
  manager.SetMarket(market.iface.get());
  // The row is filled while this pointer holds it and is then moved into the table's records, so
  // quote must not be used after the Add.
  table::VyxPtr<table::TVyxRecord> quote(stats->NewRow(true));
  quote->SetDataN(QStringLiteral("SECBOARD"), QStringLiteral("SMNG"));
  quote->SetDataN(QStringLiteral("SECCODE"), QStringLiteral("SIMA"));
  quote->SetDataN(QStringLiteral("SETTLECODE"), QStringLiteral("Y0"));
  quote->SetDataN(QStringLiteral("BID"), Fixed("50"));
  stats->Records()->Add(std::move(quote));
  table::TVyxParams params;
  params.Put(QStringLiteral("SETTLECODE"), QStringLiteral("Y0"));
  warnings.clear();
  // The settlement code among the order's parameters selects the Y0 quote, whose BID of 50 gives
  // 49.5 to 50.5. The price 50.5 passes, though it is far below the security's own bid.
  EXPECT_EQ(manager.ValidateParameter(nullptr, QStringLiteral("NEGDEAL"), QStringLiteral("PRICE"), StrToFixed("50.5"),
                                      u'B', rule, sec, false, &params),
            forms::mrYes);
  // 90 is the security's own BID and would pass against it; the refusal proves that the settlement
  // code's quote replaces it and isn't merely tried as well.
  EXPECT_EQ(manager.ValidateParameter(nullptr, QStringLiteral("NEGDEAL"), QStringLiteral("PRICE"), StrToFixed("90"),
                                      u'B', rule, sec, false, &params),
            forms::mrNo);
}

TEST_F(ValidationManagerTest, PopupParentIsClearedWhenTheWarningRaises) {
  table::TVyxRecord* sec = market.AddSecurity(QStringLiteral("SMST"), QStringLiteral("SIMA"), 2);
  table::TVyxRecord* rule = market.AddRule(QStringLiteral("SMST"), QStringLiteral("SIMA"), QStringLiteral("PRICE"),
                                           QStringLiteral("MAX"), {{"MAXIMUM", 1.0}});
  // Qt needs the application object before any widget is created, so this comes ahead of the owner
  // below.
  EnsureFormsApplication();
  QWidget* seen = nullptr;
  QWidget owner;
  // The return type is spelled out because the body only throws; the compiler would otherwise
  // deduce void, which doesn't fit a handler that returns an answer.
  manager.SetOnWarning([&](TValidationManager* Sender, TValidationWarningInfo&) -> int {
    seen = Sender->PopupParent();
    throw rtl::Exception(QStringLiteral("gone"));
  });
  EXPECT_THROW(manager.ValidateParameter(&owner, QStringLiteral("ORDER"), QStringLiteral("PRICE"), StrToFixed("2"),
                                         u'B', rule, sec, false, nullptr),
               rtl::Exception);
  // The parent is available to the handler during the warning and gone afterwards even though the
  // exception left the check early, so no pointer to a window that may soon be destroyed stays
  // behind.
  EXPECT_EQ(seen, &owner);
  EXPECT_EQ(manager.PopupParent(), nullptr);
}

// Without OnWarning (or when it answers 0) the manager asks with its task
// dialog: an error with the rule's buttons, "No" the default.
TEST_F(ValidationManagerTest, UnansweredWarningIsAskedInTheTaskDialog) {
  EnsureFormsApplication();
  table::TVyxRecord* sec = market.AddSecurity(QStringLiteral("SMST"), QStringLiteral("SIMA"), 2);
  table::TVyxRecord* rule = market.AddRule(QStringLiteral("SMST"), QStringLiteral("SIMA"), QStringLiteral("PRICE"),
                                           QStringLiteral("RANGE"), {{"MINIMUM", 100.0}, {"MAXIMUM", 110.0}});
  // The fixture's handler still runs and notes the warning, but its 0 passes the question on to
  // the dialog.
  Answer = 0;
  // One answer for each check below, in order: Yes for the batch order, Cancel for the single one.
  txtest::ModalScript script{forms::mrYes, forms::mrCancel};
  // Runs before the script answers, so the box is already ticked when Yes arrives and the first
  // check returns YesToAll. The single order's dialog shows no box and is left alone.
  script.Inspect = [](QDialog* Dialog) {
    // Only the batch warning has the box.
    if (auto* box = Dialog->findChild<QCheckBox*>(); box && box->isVisible()) {
      box->setChecked(true);
      SaveScreenshot(Dialog, QStringLiteral("validation_warning.png"));
    }
  };
  EXPECT_EQ(Check("120", sec, rule, true), forms::mrYesToAll);
  EXPECT_EQ(Check("120", sec, rule, false), forms::mrNo);
  ASSERT_EQ(script.Shown.size(), 2u);
  EXPECT_EQ(script.Unexpected, 0);
  EXPECT_EQ(script.Shown[0].Text, QStringLiteral("Value valid range violation"));
  EXPECT_EQ(script.Shown[0].Kind, int(forms::mtError));
  EXPECT_EQ(script.Shown[0].Buttons, (QList<int>{forms::mrYes, forms::mrNo, forms::mrAbort}));
  EXPECT_EQ(script.Shown[0].DefaultButton, forms::mrNo);
  EXPECT_EQ(script.Shown[1].Buttons, (QList<int>{forms::mrYes, forms::mrNo}));
}

TEST_F(ValidationManagerTest, RuleTextsFollowTheRules) {
  // The security has an exchange band of its own to fall back on once a rule goes. WARNPRICE also
  // serves as the reference of the EXCHANGEVAL rule, where 77.777 is shown rounded to 77.78.
  table::TVyxRecord* sec = market.AddSecurity(
      QStringLiteral("SMST"), QStringLiteral("SIMA"), 2,
      {{"WARNPRICETYPE", QStringLiteral("C")}, {"WARNPRICEPCT", Fixed("15")}, {"WARNPRICE", Fixed("77.777")}});
  const QString validation = QStringLiteral("SYS_VALIDATION");
  const struct {
    const char* Kind;
    valtest::TValues Values;
    // The expected text at the security's two decimals. Range bounds are rounded inwards, 1.001 up
    // to 1.01 and 2.009 down to 2.00, so the text doesn't name a price that the rule would refuse.
    const char16_t* Text;
  } cases[] = {
      {"WAPRICE", {{"PERCENT", Fixed("5")}}, u"Own: from WA \u00B1 5.00%"},
      {"PREVWAPRICE", {{"PERCENT", Fixed("2.5")}}, u"Own: from prev.WA \u00B1 2.50%"},
      {"LAST", {{"PERCENT", Fixed("1")}}, u"Own: from last \u00B1 1.00%"},
      {"MKTPRICE", {{"PERCENT", Fixed("1")}}, u"Own: from market \u00B1 1.00%"},
      {"VALUE", {{"PERCENT", Fixed("3")}, {"VALUE", 12.5}}, u"Own: from 12.50 \u00B1 3.00%"},
      {"EXCHANGEVAL", {{"PERCENT", Fixed("3")}}, u"Own: from 77.78 \u00B1 3.00%"},
      {"RANGE", {{"MINIMUM", 1.001}, {"MAXIMUM", 2.009}}, u"Own: from 1.01 to 2.00"},
      {"MIN", {{"MINIMUM", 1.0}}, u"Own: minimum 1.00"},
      {"MAX", {{"MAXIMUM", 3.0}}, u"Own: maximum 3.00"},
      {"BIDOFFER", {{"PERCENT", Fixed("0.5")}}, u"Own: from current bid/offer \u00B1 0.50%"},
      {"NOSUCHKIND", {}, u"Own: no check"},
  };
  for (const auto& c : cases) {
    table::TVyxRecord* rule = market.AddRule(QStringLiteral("SMST"), QStringLiteral("SIMA"), QStringLiteral("PRICE"),
                                             QString::fromLatin1(c.Kind), c.Values);
    // Only the rule is passed; the manager finds the security it belongs to and writes the text
    // there.
    manager.UpdateSecsValidationFlag(nullptr, rule, false);
    EXPECT_EQ(table::AsString(sec, validation), QString::fromUtf16(c.Text)) << c.Kind;
    // The rule goes: the security falls back to the exchange band.
    manager.UpdateSecsValidationFlag(nullptr, rule, true);
    EXPECT_EQ(table::AsString(sec, validation), QStringLiteral("Ext: from WA \u00B1 15.00%")) << c.Kind;
    // Deleted only after the update, which still needs the record to find the security. It also
    // leaves each round with a single rule for this security.
    rule->Delete();
  }
  // A band letter that checks nothing leaves the column empty.
  sec->Edit();
  sec->SetDataN(QStringLiteral("WARNPRICETYPE"), QStringLiteral("X"));
  sec->Post();
  manager.UpdateSecsValidationFlag(sec, nullptr, false);
  EXPECT_TRUE(sec->GetIsNullN(validation));
}

TEST_F(ValidationManagerTest, AcceptanceFollowsTheBoardsOrderMethods) {
  // (The REPO value and discount rules of a board with REPO methods also ask
  // the user's role, which these tests do not log on to have.)
  const struct {
    // Methods is a bit mask, and a bit can refuse as well as allow: PRICE is accepted with 0x3 but
    // not once 0x100000 joins it, while QTY with 0x2000000 is accepted only when 0x100000 is there
    // too. A parameter the manager has no condition for, such as OTHER, passes even with an empty
    // mask.
    const char* Parameter;
    uint32_t Methods;
    bool Accepted;
  } cases[] = {{"PRICE", 0x3, true},        {"PRICE", 0x400, false},    {"PRICE", 0x100003, false},
               {"PRICE", 0x404 | 0x2, true}, {"VALUE", 0x2, true},       {"VALUE", 0x4, false},
               {"REPOVALUE", 0x3, false},   {"REPORATE", 0x10000000, true},
               {"DISCOUNT", 0x2000400, false}, {"QTY", 0x2000000, false},
               {"QTY", 0x2100000, true},    {"AMOUNT", 0x8, true},      {"OTHER", 0, true}};
  for (const auto& c : cases)
    EXPECT_EQ(manager.AcceptParameter(QString::fromLatin1(c.Parameter), c.Methods, QStringLiteral("SMST")), c.Accepted)
        << c.Parameter << " " << c.Methods;
  // Conditions are compared without regard to case. EXCHANGEVAL isn't accepted as a condition for
  // PRICE, although the manager still describes such a rule when it meets one.
  EXPECT_FALSE(manager.AcceptCondition(QStringLiteral("PRICE"), QStringLiteral("exchangeval")));
  EXPECT_TRUE(manager.AcceptCondition(QStringLiteral("PRICE"), QStringLiteral("MKTPRICE")));
  EXPECT_TRUE(manager.AcceptCondition(QStringLiteral("QTY"), QStringLiteral("range")));
  // A quantity can be held to fixed limits such as RANGE, but not to a reference price.
  EXPECT_FALSE(manager.AcceptCondition(QStringLiteral("QTY"), QStringLiteral("WAPRICE")));
  EXPECT_FALSE(manager.AcceptCondition(QStringLiteral("HIDDEN"), QStringLiteral("MIN")));
  EXPECT_TRUE(manager.AcceptArgument(QStringLiteral("value"), TValidationManager::vaValue));
  // Arguments depend on the kind: a RANGE works from its two bounds and takes no percent, whereas
  // VALUE needs the value it is measured from.
  EXPECT_FALSE(manager.AcceptArgument(QStringLiteral("RANGE"), TValidationManager::vaPercent));
  const struct {
    const char* Parameter;
    int Decimals;
  } decimals[] = {{"REPOVALUE", 2}, {"AMOUNT", -1}, {"QTY", 0}, {"PRICE", 2}};
  // No security is passed, so these are the decimals used without one: 2 for PRICE, 0 for QTY.
  // AMOUNT gives -1, so callers must be ready for a negative result.
  for (const auto& d : decimals)
    EXPECT_EQ(manager.ParameterDecimals(QString::fromLatin1(d.Parameter), nullptr), d.Decimals) << d.Parameter;
}

}  // namespace

}  // namespace validation_manager_test
