/*
 * Runs the text importer over small fixture files, loading them into an in-memory packet table,
 * and checks the result code, the read and load counts, the rows that arrive and the dialogs
 * shown. The fixture class joins a market, a list of known securities, scripted dialogs and one
 * importer; Load passes them on, and the tests then look at what the dialogs recorded. The packet
 * and the dialogs keep their contents between loads, so loops over cases reset what they are about
 * to compare.
 */
#include "marketdata/import/trading_system_import.h"

#include <gtest/gtest.h>

#include "vyx_test.h"

#include <QString>
#include <QStringList>
#include <cstring>
#include <deque>

#include "marketdata/description/iface.h"
#include "marketdata/import_test_support.h"
#include "marketdata/reference/security_attributes.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

using namespace marketdata;
using import_test::Fixture;
using import_test::ImportMarket;

namespace {

// Answers the questions from a script: each entry is Yes or No with the
// don't-ask-again box; an empty script answers Yes. Records every dialog.
class ScriptedDialogs : public IImportDialogs {
public:
  struct Answer {
    bool Yes;
    bool DontAsk;
  };
  std::deque<Answer> Script;
  QStringList Questions;  // "title|text"
  QStringList Errors;
  QStringList Information;

  // The question is noted before the script is consulted, so default answers count in Questions
  // too. With an empty script DontAskAgain keeps the caller's value.
  bool AskContinue(const QString& Title, const QString& Text, bool& DontAskAgain) override {
    Questions << Title + u'|' + Text;
    if (Script.empty()) return true;
    const Answer a = Script.front();
    Script.pop_front();
    DontAskAgain = a.DontAsk;
    return a.Yes;
  }
  void ShowError(const QString& Title, const QString& Text) override { Errors << Title + u'|' + Text; }
  void ShowInformation(const QString& Title, const QString& Text) override { Information << Title + u'|' + Text; }
};

// TQBR SBER, GAZP, LKOH, ROSN, VTBR, MGNT (no market id, 2 decimals), GKOB
// SU26 (market "GKO", 4 decimals), DEPB DEP1 (market "DEPZ", 0 decimals).
struct Securities {
  // Must stay declared before iface, which is given its address: members are built in this order
  // and destroyed in reverse.
  TSecurityAttributeList list;
  TZarelIface iface{nullptr, nullptr, &list, {}};

  Securities() {
    for (const char* code : {"SBER", "GAZP", "LKOH", "ROSN", "VTBR", "MGNT"}) Add("TQBR", code, "", 2);
    Add("GKOB", "SU26", "GKO", 4);
    Add("DEPB", "DEP1", "DEPZ", 0);
  }
  void Add(const char* Board, const char* Code, const char* Market, int Decimals) {
    TZarelSecurity key = MakeSecurityKey(QLatin1String(Board), QLatin1String(Code));
    // Copies the letters without a terminator and checks no size, so Market has to fit MarketId.
    // An empty Market copies nothing.
    std::memcpy(key.MarketId, Market, std::strlen(Market));
    TZarelSecurityProps props;
    props.Initialize();
    props.Decimals = Decimals;
    list.Add(&key, props);
  }
};

// The importer is declared last because its initializer takes the packet and the address of the
// interface description from the members above it.
class TradingSystemImport : public ::testing::Test {
protected:
  TradingSystemImport() {
    // Prices take their decimals from the row, that is from the security.
    table::TVyxColumn* price = market.packet->Columns()->GetName(QStringLiteral("PRICE"));
    // Takes the current attributes, adds one flag and sets the whole back, so the attributes
    // already present survive.
    price->SetAttributes([&] {
      table::TVyxAttributes a = price->Attributes();
      a.Include(table::caRowDecimals);
      return a;
    }());
    price->SetLength(12);
  }

  // The title is fixed to "Orders", which is why the tests expect that word in the question and
  // error titles.
  TVyxImportResult Load(const char* File, table::TVyxMarketType Market = table::mktAnything,
                        TVyxImportMode Mode = imNormal, TVyxImportOptions Options = {},
                        const rtl::Ref<IVyxTextImporter>& Loader = nullptr) {
    return importer.LoadFromFile(&dialogs, Fixture(File), QStringLiteral("Orders"), Market, Mode, Options, Loader);
  }
  table::TVyxRecord* Row(int Index) { return market.packet->Records()->GetRecord(Index); }
  int Rows() { return market.packet->Records()->Count(); }
  QString Text(int Index, const char* Column) { return Row(Index)->GetDataN(QLatin1String(Column)).ToString(); }

  ImportMarket market;
  Securities securities;
  ScriptedDialogs dialogs;
  TVyxIvraImporter importer{market.packet, &securities.iface, nullptr};
};

// The row that fails counts as read but not as loaded: stopping at the third row gives 3 read and
// 2 loaded. Going on to the end gives 6 read and 4 loaded, with one question for each of the two
// refused rows unless the first answer was yes-to-all.
TEST_F(TradingSystemImport, ScriptedAnswers) {
  using A = ScriptedDialogs::Answer;
  struct Case {
    std::vector<A> script;
    int questions, read, loaded;
    const char* summary;
  };
  const Case cases[] = {
      // No stops reading after the third row.
      {{{false, false}}, 1, 3, 2, "3 records read, 2 records loaded."},
      // No with the box ticked is still No.
      {{{false, true}}, 1, 3, 2, "3 records read, 2 records loaded."},
      {{{true, false}, {true, false}}, 2, 6, 4, "6 records read, 4 records loaded."},
      // Yes with don't-ask-again is yes-to-all: no second question.
      {{{true, true}}, 1, 6, 4, "6 records read, 4 records loaded."},
  };
  for (const Case& c : cases) {
    // Rows() is compared with one load's count, so rows of the previous case have to go first. The
    // importer itself is reused, and its counts start afresh with each load.
    market.packet->Clear();
    dialogs = ScriptedDialogs();
    dialogs.Script.assign(c.script.begin(), c.script.end());
    EXPECT_EQ(Load("three_errors.txt"), irPartial);
    // Has to be an ASSERT, since the next check indexes Questions[0].
    ASSERT_EQ(dialogs.Questions.size(), c.questions);
    EXPECT_TRUE(dialogs.Questions[0].startsWith(QStringLiteral("Continue loading Orders?|Error in line #3:\r\n")))
        << qPrintable(dialogs.Questions[0]);
    EXPECT_EQ(importer.ReadCount(), c.read);
    EXPECT_EQ(importer.LoadCount(), c.loaded);
    EXPECT_EQ(Rows(), c.loaded);
    EXPECT_TRUE(dialogs.Errors.isEmpty());
    EXPECT_EQ(dialogs.Information,
              QStringList{QStringLiteral("File \"%1\" loaded|").arg(Fixture("three_errors.txt")) +
                          QLatin1String(c.summary)});
  }
}

TEST_F(TradingSystemImport, SummaryTakesTheSingularForOne) {
  EXPECT_EQ(Load("one_row.txt"), irSuccess);
  EXPECT_TRUE(dialogs.Questions.isEmpty());
  ASSERT_EQ(dialogs.Information.size(), 1);
  // The leading bar is the separator ScriptedDialogs writes, so this pins the complete text and
  // not just its end.
  EXPECT_TRUE(dialogs.Information[0].endsWith(QStringLiteral("|1 record read, 1 record loaded.")))
      << qPrintable(dialogs.Information[0]);
}

TEST_F(TradingSystemImport, FailedFileIsShownWithoutSummary) {
  struct Case { const char* file; TVyxImportMode mode; TVyxImportOptions options; int errors; };
  const Case cases[] = {
      {"no_header.txt", imNormal, {}, 1},
      {"no_header.txt", imSilent, {}, 0},
      {"missing.txt", imNormal, {}, 1},
  };
  for (const Case& c : cases) {
    dialogs = ScriptedDialogs();
    EXPECT_EQ(Load(c.file, table::mktAnything, c.mode, c.options), irFailed) << c.file;
    ASSERT_EQ(dialogs.Errors.size(), c.errors) << c.file;
    // The silent case expects an empty list, where Errors[0] would be out of range.
    if (c.errors) {
      EXPECT_TRUE(dialogs.Errors[0].startsWith(QStringLiteral("Error loading Orders|")));
    }
    EXPECT_TRUE(dialogs.Information.isEmpty()) << c.file;
  }
  dialogs = ScriptedDialogs();
  Load("no_header.txt");
  EXPECT_EQ(dialogs.Errors, QStringList{QStringLiteral("Error loading Orders|No column headers in input file")});
  // Raised instead: no dialog at all.
  dialogs = ScriptedDialogs();
  EXPECT_THROW(Load("no_header.txt", table::mktAnything, imNormal, {ioRaiseErrors}), EImportFileError);
  EXPECT_TRUE(dialogs.Errors.isEmpty());
  EXPECT_TRUE(dialogs.Information.isEmpty());
  // A silent import of a good file shows no summary.
  Load("one_row.txt", table::mktAnything, imSilent);
  EXPECT_TRUE(dialogs.Information.isEmpty());
}

// The cases together fix the order of the checks. The rows with an unknown security give badSec
// for any of the three markets, so the lookup comes first. The SU26 row with too many digits gives
// the decimals error for mktAnything and mktGko but badMarket for mktDeposits, so the market is
// checked before the price is.
TEST_F(TradingSystemImport, SecurityAndMarketChecks) {
  const QString badSec = QStringLiteral("invalid security");
  const QString badMarket = QStringLiteral("security is not trading on given market");
  const QString decimals = QStringLiteral("too many digits after decimal separator");
  struct Expect { const char* code; const char* marketId; };
  struct Case {
    table::TVyxMarketType market;
    std::vector<Expect> rows;
    QStringList errors;  // each question's last line, in order
  };
  const Case cases[] = {
      {table::mktAnything,
       {{"SBER", ""}, {"SU26", "GKO"}},
       {decimals, badSec, badSec}},
      {table::mktGko,
       {{"SU26", "GKO"}},
       {badMarket, decimals, badSec, badSec}},
      {table::mktDeposits,
       {},
       {badMarket, badMarket, badMarket, badSec, badSec}},
  };
  for (const Case& c : cases) {
    market.packet->Clear();
    dialogs = ScriptedDialogs();
    EXPECT_EQ(Load("securities.txt", c.market), irPartial);
    ASSERT_EQ(Rows(), int(c.rows.size())) << int(c.market);
    for (int i = 0; i < Rows(); ++i) {
      EXPECT_EQ(Text(i, "SECCODE"), QLatin1String(c.rows[size_t(i)].code));
      EXPECT_EQ(Text(i, "SYS_MARKETID"), QLatin1String(c.rows[size_t(i)].marketId)) << int(c.market);
    }
    QStringList errors;
    // Keeps the last line of the question and drops its closing character, leaving the bare error
    // text.
    for (const QString& q : dialogs.Questions) errors << q.section(QStringLiteral("\r\n"), -1).chopped(1);
    EXPECT_EQ(errors, c.errors) << int(c.market);
  }
  // The prices were read with the security's decimals.
  market.packet->Clear();
  Load("securities.txt");
  // Row 1 is SU26, listed with 4 decimals. The PRICE column's own 2 decimals could not hold
  // 99.1234, so the value shows that the row's decimals were used.
  EXPECT_DOUBLE_EQ(Row(1)->GetDataN(QStringLiteral("PRICE")).ToDouble(), 99.1234);
  EXPECT_EQ(Row(1)->Decimals(), 4);
}

// With no security to take a market id from, SYS_MARKETID gets the code of the market asked for:
// "GKO" for mktGko, empty for mktAnything.
TEST_F(TradingSystemImport, RowWithoutBothSecurityColumnsIsNotChecked) {
  for (table::TVyxMarketType m : {table::mktAnything, table::mktGko}) {
    market.packet->Clear();
    EXPECT_EQ(Load("no_seccode.txt", m), irSuccess);
    ASSERT_EQ(Rows(), 1);
    EXPECT_EQ(Text(0, "SYS_MARKETID"), ImportMarketCode(m));
  }
  // Without an interface description nothing is checked.
  market.packet->Clear();
  // The same file and market give four errors in the test above; here the result is irSuccess.
  TVyxIvraImporter unchecked(market.packet, nullptr, nullptr);
  EXPECT_EQ(unchecked.LoadFromFile(&dialogs, Fixture("securities.txt"), QString(), table::mktGko, imSilent, {},
                                   nullptr),
            irSuccess);
}

TEST_F(TradingSystemImport, MarketCodes) {
  struct Case { table::TVyxMarketType market; const char* code; };
  const Case cases[] = {{table::mktAnything, ""}, {table::mktNone, ""},   {table::mktGko, "GKO"},
                        {table::mktDeposits, "DEPZ"}, {table::mktEquities, "???"}, {table::mktClearing, "???"}};
  for (const Case& c : cases) EXPECT_EQ(ImportMarketCode(c.market), QLatin1String(c.code)) << int(c.market);
}

class SecurityLoader : public IVyxTextImporter, public rtl::RefCounted {
public:
  QStringList Seen;
  void CheckImportColumns(const TImportHeader&) override {}
  void CheckImportSecurity(table::TVyxRecord* Row) override {
    Seen << Row->GetDataN(QStringLiteral("SECCODE")).ToString();
  }
  void CheckImportRecord(table::TVyxRecord*) override {}
  bool AllowNullReference(table::TVyxColumn*) override { return false; }
};

// Three securities are heard though only two rows load: the second SU26 is the row later refused
// for its decimals. Rows with an unknown security never reach the loader.
TEST_F(TradingSystemImport, LoaderHearsOfEachIdentifiedSecurity) {
  rtl::Ref<SecurityLoader> loader(new SecurityLoader);
  Load("securities.txt", table::mktAnything, imSilent, {}, loader);
  EXPECT_EQ(loader->Seen, (QStringList{QStringLiteral("SBER"), QStringLiteral("SU26"), QStringLiteral("SU26")}));
}

}  // namespace
