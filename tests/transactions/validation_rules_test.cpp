// The rules file: each row's checks in their order and texts, the
// defaults, the digits, both separators, and what a load leaves behind.
#include "transactions/validation_rules.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include "marketdata/description/market_types.h"
#include "rtl/format_settings.h"
#include "table/fixed/fixed_text.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table_column_list.h"
#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/validation_market.h"

namespace validation_rules_test {

using transactions::TTransactionValidationLoader;
using transactions::TValidationManager;

namespace {

// Parses decimal text into a fixed-point value, so the band figures below are not written as
// doubles.
rtl::Variant Fixed(const char* Text) { return rtl::Variant(table::StrToFixed(QString::fromLatin1(Text))); }

// Each test starts with one board, SMST, and two securities with equal band values: previous price
// 100 and 20 percent. A security without a price rule of its own therefore shows a text beginning
// with "Ext:", and one with such a rule shows "Own:".
class ValidationRulesTest : public ::testing::Test {
protected:
  void SetUp() override {
    // The supported market types are global, so the old value is kept for TearDown to put back.
    // Without that the choice made here would reach other tests of the same process.
    previousMarkets = marketdata::SupportedMarketTypes;
    marketdata::SupportedMarketTypes = {table::mktEquities};
    market.AddBoard(QStringLiteral("SMST"), 0x3);
    for (const char* code : {"SIMA", "SIMB"})
      market.AddSecurity(QStringLiteral("SMST"), QString::fromLatin1(code), 2,
                         {{"WARNPRICETYPE", QStringLiteral("P")}, {"PREVWAPRICE", Fixed("100")},
                          {"WARNPRICEPCT", Fixed("20")}});
    manager.SetMarket(market.iface.get());
  }
  void TearDown() override { marketdata::SupportedMarketTypes = previousMarkets; }

  // The counter gives each call its own name, rules1.txt, then rules2.txt. The local QFile closes
  // on return, so the text is written out before the caller hands the name to a loader.
  QString WriteFile(const QByteArray& Text) {
    const QString name = folder.filePath(QStringLiteral("rules%1.txt").arg(++files));
    QFile file(name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Text);
    return name;
  }
  // Silent mode lets the tests judge a load by its result alone. They expect irSuccess when each
  // row went in, irPartial when rows were refused, even if that was all of them, and irFailed when
  // the header cannot be used.
  marketdata::TVyxImportResult Load(const QByteArray& Text) {
    return manager.LoadParams(nullptr, WriteFile(Text), marketdata::imSilent, {});
  }
  // The rules as "SECCODE PARAMETER VALIDATION" lines, in table order.
  QStringList Rules() const {
    QStringList rules;
    table::TVyxTable* t = market.Table("SYS_VALIDATION");
    for (int i = 0; i < t->Records()->Count(); ++i) {
      table::TVyxRecord* r = t->Records()->GetRecord(i);
      rules << QStringList{table::AsString(r, QStringLiteral("SECCODE")).trimmed(),
                           table::AsString(r, QStringLiteral("PARAMETER")).trimmed(),
                           table::AsString(r, QStringLiteral("VALIDATION")).trimmed()}
                   .join(u' ');
    }
    return rules;
  }
  // SYS_VALIDATION is here a column of SECURITIES that holds the rule text shown for the security,
  // not the rules table of the same name.
  QString RuleText(const char* Code) const {
    return table::AsString(market.Table("SECURITIES")->Records()->Find({QStringLiteral("SMST"), QString::fromLatin1(Code)}),
                           QStringLiteral("SYS_VALIDATION"));
  }

  table::TVyxMarketTypes previousMarkets;
  // Declared before manager, which is built on this market's store, so the manager is also
  // destroyed first.
  valtest::ValidationMarket market;
  TValidationManager manager{market.store.get()};
  QTemporaryDir folder;
  int files = 0;
};


// Drives the loader without a file: the number columns pass through FieldRead as raw text, then
// CheckImportRecord judges the row as a whole.
TEST_F(ValidationRulesTest, RowChecksRunInOrderWithTheirTexts) {
  const QString board = QStringLiteral("validation criteria does not match board");
  const QString values = QStringLiteral("validation parameters are incorrect");
  const auto digits = [](const char* Column) {
    return QStringLiteral("too many digits after decimal separator in column \"%1\"").arg(QString::fromLatin1(Column));
  };
  // A null number is an empty column, and an empty Error means the row is accepted. PERCENT may
  // have two digits, so 1.255 is refused while 1.250 counts as two and passes. QTY bounds take
  // whole numbers, so 1.5 fails and 2.000 passes, and AMOUNT takes even the five digits of
  // 1.12345.
  const struct {
    const char *Parameter, *Validation, *Value, *Percent, *Minimum, *Maximum;
    QString Error;
  } cases[] = {
      {"REPOVALUE", "MAX", nullptr, nullptr, nullptr, "5", board},
      {"REPOVALUE", "WAPRICE", nullptr, "1.255", nullptr, nullptr, board},  // the board goes first
      {"PRICE", "RANGE", nullptr, nullptr, "1", nullptr, values},
      {"PRICE", "MAX", nullptr, nullptr, "1", "2", values},
      {"QTY", "WAPRICE", nullptr, "5", nullptr, nullptr, values},
      {"PRICE", "EXCHANGEVAL", nullptr, "5", nullptr, nullptr, values},
      {"PRICE", "WAPRICE", nullptr, "1.255", nullptr, nullptr, digits("PERCENT")},
      {"PRICE", "WAPRICE", nullptr, "1.250", nullptr, nullptr, QString()},
      {"QTY", "MIN", nullptr, nullptr, "1.5", nullptr, digits("MINIMUM")},
      {"QTY", "RANGE", nullptr, nullptr, "1", "2.01", digits("MAXIMUM")},
      {"QTY", "MIN", nullptr, nullptr, "2.000", nullptr, QString()},
      {"PRICE", "VALUE", "10.123", "1", nullptr, nullptr, digits("VALUE")},
      {"PRICE", "VALUE", "10.120", "1", nullptr, nullptr, QString()},
      {"AMOUNT", "MAX", nullptr, nullptr, nullptr, "1.12345", QString()},
  };
  table::TVyxTable* rules = market.Table("SYS_VALIDATION");
  table::TVyxTableColumnList* columns = rules->Columns();
  for (const auto& c : cases) {
    // A new loader for each case, so digits noted for one row cannot decide the next.
    rtl::Ref<TTransactionValidationLoader> loader(new TTransactionValidationLoader(&manager));
    table::VyxPtr<table::TVyxRecord> row(rules->NewRow(true));
    row->SetDataN(QStringLiteral("SECBOARD"), QStringLiteral("SMST"));
    row->SetDataN(QStringLiteral("SECCODE"), QStringLiteral("SIMA"));
    row->SetDataN(QStringLiteral("PARAMETER"), QString::fromLatin1(c.Parameter));
    row->SetDataN(QStringLiteral("VALIDATION"), QString::fromLatin1(c.Validation));
    const std::pair<const char*, const char*> numbers[] = {
        {"VALUE", c.Value}, {"PERCENT", c.Percent}, {"MINIMUM", c.Minimum}, {"MAXIMUM", c.Maximum}};
    for (const auto& [name, text] : numbers) {
      // The text goes in unconverted. The numbers are not set in row, so the check below can learn
      // of their digits only from what the loader kept during FieldRead.
      rtl::Variant value = text ? rtl::Variant(QString::fromLatin1(text)) : rtl::Variant::Null();
      bool accept = true;
      loader->FieldRead(columns->GetName(QString::fromLatin1(name)), value, accept);
    }
    const std::string what = std::string(c.Parameter) + " " + c.Validation;
    if (c.Error.isEmpty()) {
      EXPECT_NO_THROW(loader->CheckImportRecord(row.get())) << what;
      // No case sets PROHIBITBREACH, so N is the default that an accepted row ends up with.
      EXPECT_EQ(table::AsString(row.get(), QStringLiteral("PROHIBITBREACH")), QStringLiteral("N")) << what;
    } else {
      try {
        loader->CheckImportRecord(row.get());
        // A non-fatal failure, so the remaining cases still run. An exception of another type is
        // not caught here and ends the test.
        ADD_FAILURE() << what << ": accepted";
      } catch (const marketdata::EImportLineError& e) {
        EXPECT_EQ(e.Message(), c.Error) << what;
      }
    }
  }
}

// The same body is loaded with both separators and must give the same rules. Of its seven data
// rows the first two and the last are good; the blank line after the header is passed over, and
// the quotes around MIN are dropped.
TEST_F(ValidationRulesTest, TabAndListSeparatedFilesLoadTheirGoodRows) {
  // The bar is a placeholder that is replaced by the real separator before each load, so no value
  // in the body may contain one.
  const QByteArray body =
      "SECBOARD|SECCODE|PARAMETER|VALIDATION|PERCENT|MINIMUM|MAXIMUM|PROHIBITBREACH\r\n"
      "\r\n"
      "SMST|SIMA|PRICE|WAPRICE|1.250|||\r\n"
      "SMST|SIMA|QTY|MAX|||100|Y\r\n"
      "SMST|SIMB|PRICE|RANGE||90|\r\n"           // needs its maximum
      "SMST|NOSUCH|PRICE|WAPRICE|5|||\r\n"        // the market does not know it
      "SMST|SIMB|REPORATE|MAX|||5|\r\n"           // no REPO on this board
      "SMST|SIMB|PRICE|PREVWAPRICE|0.333|||\r\n"  // three digits of percent
      "SMST|SIMB|PRICE|\"MIN\"||95||\r\n";
  const QStringList loaded{"SIMA PRICE WAPRICE", "SIMA QTY MAX", "SIMB PRICE MIN"};
  QByteArray tabs = body;
  tabs.replace('|', '\t');
  EXPECT_EQ(Load(tabs), marketdata::irPartial);
  EXPECT_EQ(Rules(), loaded);
  // The key is board, code and parameter. The kind of check is not part of it.
  table::TVyxRecord* qty = market.Table("SYS_VALIDATION")->Records()->Find({QStringLiteral("SMST"), QStringLiteral("SIMA"), QStringLiteral("QTY")});
  ASSERT_NE(qty, nullptr);
  EXPECT_EQ(table::AsString(qty, QStringLiteral("PROHIBITBREACH")), QStringLiteral("Y"));
  EXPECT_EQ(table::AsDouble(qty, QStringLiteral("MAXIMUM")), 100.0);
  // SIMA has a PRICE and a QTY rule, and the text tells of the PRICE one. The percent 1.250 is
  // shown as 1.25, and SIMB's bound 95 takes the security's two decimals, 95.00.
  EXPECT_EQ(RuleText("SIMA"), QStringLiteral("Own: from WA \u00B1 1.25%"));
  EXPECT_EQ(RuleText("SIMB"), QStringLiteral("Own: minimum 95.00"));

  // Without a tab the format settings' list separator divides the values.
  rtl::TFormatSettings settings = rtl::FormatSettings();
  settings.ListSeparator = u';';
  // The change is scoped, so the process-wide format settings come back when the test ends, also
  // after a failed assertion.
  rtl::ScopedFormatSettings scoped(settings);
  QByteArray semicolons = body;
  semicolons.replace('|', ';');
  // Emptied first, otherwise rows left by the first load could satisfy the second comparison.
  market.Table("SYS_VALIDATION")->Clear();
  EXPECT_EQ(Load(semicolons), marketdata::irPartial);
  EXPECT_EQ(Rules(), loaded);
}

TEST_F(ValidationRulesTest, AFileWhoseRowsAllFailKeepsTheOldRules) {
  // An ASSERT, because the checks below mean something only if the rule to be kept is really
  // there.
  ASSERT_EQ(Load("SECBOARD\tSECCODE\tPARAMETER\tVALIDATION\tMAXIMUM\r\nSMST\tSIMA\tPRICE\tMAX\t3\r\n"),
            marketdata::irSuccess);
  EXPECT_EQ(RuleText("SIMA"), QStringLiteral("Own: maximum 3.00"));
  // RANGE needs both bounds and this file has no MINIMUM column, so its only row is refused. The
  // result is still irPartial, since the header was good.
  EXPECT_EQ(Load("SECBOARD\tSECCODE\tPARAMETER\tVALIDATION\tMAXIMUM\r\nSMST\tSIMB\tPRICE\tRANGE\t3\r\n"),
            marketdata::irPartial);
  EXPECT_EQ(Rules(), QStringList{"SIMA PRICE MAX"});
  EXPECT_EQ(RuleText("SIMA"), QStringLiteral("Own: maximum 3.00"));
  // A file with no header is refused whole and changes nothing.
  EXPECT_EQ(Load("\r\n\r\n"), marketdata::irFailed);
  EXPECT_EQ(Load("NOSUCHCOLUMN\r\nSMST\r\n"), marketdata::irFailed);
  EXPECT_EQ(Rules(), QStringList{"SIMA PRICE MAX"});
  // Checks the stored number as well, because the list from Rules shows the key and the kind but
  // would not reveal a changed bound.
  EXPECT_EQ(table::AsDouble(market.Table("SYS_VALIDATION")->Records()->GetRecord(0), QStringLiteral("MAXIMUM")), 3.0);
}

TEST_F(ValidationRulesTest, ALoadReplacesTheRulesAndTheirTextsFallBackToTheBand) {
  // The first file gives SIMA a rule and the second names only SIMB. SIMA's rule must go with the
  // old set, and its text must then be worked out again from its band of 20 percent.
  ASSERT_EQ(Load("SECBOARD\tSECCODE\tPARAMETER\tVALIDATION\tMAXIMUM\r\nSMST\tSIMA\tPRICE\tMAX\t3\r\n"),
            marketdata::irSuccess);
  EXPECT_EQ(Load("SECBOARD\tSECCODE\tPARAMETER\tVALIDATION\tMINIMUM\r\nSMST\tSIMB\tPRICE\tMIN\t1\r\n"),
            marketdata::irSuccess);
  EXPECT_EQ(Rules(), QStringList{"SIMB PRICE MIN"});
  EXPECT_EQ(RuleText("SIMA"), QStringLiteral("Ext: from prev.WA \u00B1 20.00%"));
  EXPECT_EQ(RuleText("SIMB"), QStringLiteral("Own: minimum 1.00"));
}

// The cache gave the rules their saved copy at session start: rules of boards
// not chosen go, the profile's file is read over the copy, and the copy stays
// when the file gives no rule.
TEST_F(ValidationRulesTest, CachedRulesAreCompletedAndTheProfilesFileReadOverThem) {
  EnsureFormsApplication();
  txtest::TemporarySettings settings;
  // Puts the same saved copy in place before each of the three runs: one rule on SMST and one on
  // SMXX, a board this market does not have. The differing maximums, 3 and 4, tell the two apart.
  const auto cached = [this] {
    market.Table("SYS_VALIDATION")->Clear();
    market.AddRule(QStringLiteral("SMST"), QStringLiteral("SIMA"), QStringLiteral("PRICE"), QStringLiteral("MAX"),
                   {{"MAXIMUM", 3.0}});
    market.AddRule(QStringLiteral("SMXX"), QStringLiteral("SIMA"), QStringLiteral("PRICE"), QStringLiteral("MAX"),
                   {{"MAXIMUM", 4.0}});
  };
  cached();
  // This test has named no rules file in the profile yet, so the first run shows the completion of
  // the copy alone.
  manager.CachedRulesLoaded(market.iface->ValidationTable());
  EXPECT_EQ(Rules(), QStringList{"SIMA PRICE MAX"});
  EXPECT_EQ(RuleText("SIMA"), QStringLiteral("Own: maximum 3.00"));

  // A file none of whose rows loads: the cached copy stays (the row error is
  // answered "stop", then the summary closed).
  const QString bad = WriteFile("SECBOARD\tSECCODE\tPARAMETER\tVALIDATION\tMAXIMUM\r\nSMST\tSIMB\tPRICE\tRANGE\t3\r\n");
  foundation::HBSettings()->Profile()->SetTransValidationFile(bad);
  cached();
  {
    // Answers are used in the order the dialogs appear. The braces end this script before the next
    // one is made, and the two counts show that both dialogs came and no other.
    txtest::ModalScript script{forms::mrNo, forms::mrClose};
    manager.CachedRulesLoaded(market.iface->ValidationTable());
    EXPECT_EQ(script.Unexpected, 0);
    EXPECT_EQ(script.Shown.size(), 2u);
  }
  EXPECT_EQ(Rules(), QStringList{"SIMA PRICE MAX"});

  // A file with a rule replaces the copy.
  foundation::HBSettings()->Profile()->SetTransValidationFile(
      WriteFile("SECBOARD\tSECCODE\tPARAMETER\tVALIDATION\tMINIMUM\r\nSMST\tSIMB\tPRICE\tMIN\t1\r\n"));
  // The copy is put back, so the file is seen to replace cached rules and not just to fill an
  // empty table.
  cached();
  {
    // One answer is enough here: the good row raises no question, which leaves the summary.
    txtest::ModalScript script{forms::mrClose};
    manager.CachedRulesLoaded(market.iface->ValidationTable());
    EXPECT_EQ(script.Unexpected, 0);
  }
  EXPECT_EQ(Rules(), QStringList{"SIMB PRICE MIN"});
  EXPECT_EQ(RuleText("SIMA"), QStringLiteral("Ext: from prev.WA \u00B1 20.00%"));
  // A session whose cache gave a copy does not read the file a second time.
  manager.SessionRulesOpened();
}

// Zeros count as digits only when another digit follows them after the separator, so 1.250 gives 2
// and 100 gives 0. A comma separates like a point, as in 1,255 with 3, and the space after 0.10 is
// ignored, which leaves 1.
TEST(ValidationRulesDigits, TrailingZerosDoNotCount) {
  const struct {
    const char* Text;
    int Decimals;
  } cases[] = {{"1", 0}, {"1.250", 2}, {"1,255", 3}, {"2.000", 0}, {"0.10 ", 1}, {"100", 0}, {"1.", 0}};
  for (const auto& c : cases) EXPECT_EQ(transactions::CountDecimals(QString::fromLatin1(c.Text)), c.Decimals) << c.Text;
}

}  // namespace

}  // namespace validation_rules_test
