/*
 * Feeds delimited text into the tables behind external value sets and compares the returned line
 * count, the error text and the rows left in the table. Each scenario starts from a small market
 * store whose boards, accounts, client codes and firms decide which lines are valid. Rows land in
 * the store's local table, while the set object holds the board lists, the file name and the
 * automatic load flag. The later tests follow that second part through XML, through list modes and
 * through a refresh that has to put the table back in step with the set.
 */
#include "marketdata/valuesets/external_value_set.h"

#include <gtest/gtest.h>

#include "vyx_test.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "rtl/exceptions.h"
#include "rtl/format_settings.h"
#include "rtl/xml_document.h"
#include "table/column.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace external_value_set_test {

using namespace marketdata;

namespace {

using StorePtr = table::VyxPtr<table::TVyxStore>;

// Every column is a plain string with no length given, so the limits of 12, 14 and 19 characters
// expected in the load tests are not set here. The key is named after the columns because it
// refers to one of them.
table::TVyxTable* AddTable(table::TVyxStore* Store, const char* Name, std::initializer_list<const char*> Columns,
                           const char* Key = nullptr) {
  table::TVyxTable* t = Store->Tables()->Add(QString::fromLatin1(Name));
  for (const char* c : Columns) t->Columns()->Add(QString::fromLatin1(c), table::dtAnsiString);
  if (Key) t->SetPrimaryKey(QString::fromLatin1(Key));
  return t;
}

// Values go in by position, so their order must follow the column order given to AddTable.
void AddRow(table::TVyxTable* Table, std::initializer_list<const char*> Values) {
  table::TVyxRowValues row;
  for (const char* v : Values) row.push_back(QString::fromLatin1(v));
  Table->Insert(row);
}

// A market with boards TQBR and EQOB, accounts L01 and L02, client codes C1
// and C2, firm MC01; the three local tables of the external sets.
StorePtr Market() {
  StorePtr store(new table::TVyxStore(QStringLiteral("ExternalSets")));
  table::TVyxTable* boards = AddTable(store.get(), "BOARDS", {"BOARDID"}, "BOARDID");
  AddRow(boards, {"TQBR"});
  AddRow(boards, {"EQOB"});
  table::TVyxTable* accounts = AddTable(store.get(), "TRDACC", {"TRDACCID"}, "TRDACCID");
  AddRow(accounts, {"L01"});
  AddRow(accounts, {"L02"});
  table::TVyxTable* clients = AddTable(store.get(), "CLIENTCODES", {"CLIENTCODE"}, "CLIENTCODE");
  AddRow(clients, {"C1"});
  AddRow(clients, {"C2"});
  table::TVyxTable* firms = AddTable(store.get(), "FIRMS", {"FIRMID"}, "FIRMID");
  AddRow(firms, {"MC01"});
  AddTable(store.get(), "SYS_BROKERREFS", {"SECBOARD", "ACCOUNT", "CLIENTCODE", "REFERENCE"});
  AddTable(store.get(), "SYS_CPTRDACC", {"SECBOARD", "FIRMID", "TRDACCID"});
  return store;
}

// The set carries no store of its own; the caller passes one at load time, so one set object can
// be loaded against several stores. The final argument gives the set defaults, which the
// counterparty set goes without.
std::unique_ptr<TExternalValueSet> BrokerRefs() {
  auto set = std::make_unique<TExternalValueSet>(vstBrokerRefs, QStringLiteral("Broker references"),
                                                 QStringLiteral("SYS_BROKERREFS"), QStringLiteral("REFERENCE"),
                                                 QStringLiteral("REFERENCE"), QStringLiteral("REFERENCE"), QString(),
                                                 true);
  set->LinkedTables() << QStringLiteral("TRDACC") << QStringLiteral("CLIENTCODES");
  return set;
}

std::unique_ptr<TExternalValueSet> CpTrdAccs() {
  return std::make_unique<TExternalValueSet>(vstCpTrdAccs, QStringLiteral("Counterparty accounts"),
                                             QStringLiteral("SYS_CPTRDACC"), QStringLiteral("TRDACCID"), QString(),
                                             QString(), QString(), false);
}

// The rows of a table, each as its values joined by "|", rows by " / ".
QString Rows(table::TVyxTable* Table) {
  // An empty table gives an empty string, which is how the tests state that no row was kept.
  QStringList rows;
  for (int i = 0; i < Table->Records()->Count(); ++i) {
    table::TVyxRecord* row = Table->Records()->GetRecord(i);
    QStringList values;
    for (int c = 0; c < Table->Columns()->Count(); ++c) {
      table::TVyxColumn* column = Table->Columns()->GetItem(c);
      // A null cell prints as empty text, so "|L01|C1|R1" stands for a row whose board is null or
      // empty; the two look the same here.
      values << (row->GetIsNullC(column) ? QString() : row->GetDataC(column).ToString());
    }
    rows << values.join(QLatin1Char('|'));
  }
  return rows.join(QStringLiteral(" / "));
}

TEST(ExternalValueSet, BrokerReferenceLinesReachEveryCheck) {
  // The count includes lines that fail, as it tells how many lines were read and not how many were
  // kept. The first line fixes the layout for the rest: three columns there make a later
  // four-column line an error, and the other way round. The joint limit is separate from the
  // single ones: 12 characters of client code and 8 of reference each fit, but together they make
  // 20, above 19.
  struct Case {
    const char* file;
    int count;
    const char* rows;
    const char* errors;
  } cases[] = {
      {"TQBR\tL01\tC1\tREF1\r\n", 1, "TQBR|L01|C1|REF1", ""},
      // Empty lines are neither counted nor numbered away.
      {"\n\nEQOB\tL02\tC2\tR\n\n", 1, "EQOB|L02|C2|R", ""},
      {"XXXX\tL01\tC1\tR\n", 1, "", "Line 1: Invalid value of SECBOARD column: XXXX\r\n"},
      {"TQBR\tL09\tC1\tR\n", 1, "", "Line 1: Invalid value of ACCOUNT column: L09\r\n"},
      {"TQBR\tL01\n\nTQBR\tL01\tC1\tR\tX\n", 2, "",
       "Line 1: Invalid number of columns (2), must be 4\r\nLine 3: Invalid number of columns (5), must be 4\r\n"},
      {"TQBR\tL01\tCCCCCCCCCCCCC\tR\n", 1, "", "Line 1: Too large length of CLIENTCODE column (13), max length 12\r\n"},
      {"TQBR\tL01\tC1\tRRRRRRRRRRRRRRR\n", 1, "", "Line 1: Too large length of REFERENCE column (15), max length 14\r\n"},
      {"TQBR\tL01\tCCCCCCCCCCCC\tRRRRRRRR\n", 1, "",
       "Line 1: Too large length of CLIENTCODE + REFERENCE column (20), max length 19\r\n"},
      // The three-column layout: reference, client code, account, no board.
      {"R1\tC1\tL01\nR2\tC2\tL02\nTQBR\tL01\tC1\tR3\n", 3, "|L01|C1|R1 / |L02|C2|R2",
       "Line 3: Invalid number of columns (4), must be 3\r\n"},
      {"TQBR\tL01\tC1\tR1\nR2\tC2\tL02\n", 2, "TQBR|L01|C1|R1", "Line 2: Invalid number of columns (3), must be 4\r\n"},
      // A first line without a tab fixes the locale's list separator for the file.
      {"TQBR,L01,C1,R1\nTQBR\tL02\tC2\tR2\n", 2, "TQBR|L01|C1|R1", "Line 2: Invalid number of columns (1), must be 4\r\n"},
      // Lines end at CR alone too; a trailing delimiter is one more column.
      {"TQBR\tL01\tC1\tR1\rTQBR\tL01\tC1\tR2\t\r", 2, "TQBR|L01|C1|R1",
       "Line 2: Invalid number of columns (5), must be 4\r\n"},
  };
  // The comma case holds only under this separator, so another setting stops the test here instead
  // of showing up as a puzzling row mismatch.
  ASSERT_EQ(rtl::FormatSettings().ListSeparator, QLatin1Char(','));
  for (const Case& c : cases) {
    StorePtr store = Market();
    table::TVyxTable* refs = store->Tables()->GetTable(QStringLiteral("SYS_BROKERREFS"));
    // This row must be gone after each load, also when no line is accepted, which shows that
    // loading replaces the content and does not append.
    AddRow(refs, {"OLD", "OLD", "OLD", "OLD"});
    auto set = BrokerRefs();
    // A load without errors has to overwrite this text with an empty string.
    QString errors = QStringLiteral("stale");
    EXPECT_EQ(set->LoadFromBytes({}, QByteArray(c.file), QStringLiteral("refs.txt"), store.get(), errors), c.count)
        << c.file;
    EXPECT_EQ(Rows(refs), QString::fromLatin1(c.rows)) << c.file;
    EXPECT_EQ(errors, QString::fromLatin1(c.errors)) << c.file;
    // Rows that came from the file do not leave the table marked as changed.
    EXPECT_FALSE(refs->Modified());
  }
}

// Fifteen bad lines and one good line give a count of 16. The limit of ten applies to the error
// text alone: the good line comes after it was reached and is still loaded.
TEST(ExternalValueSet, ListsTenErrorsThenAnEllipsis) {
  StorePtr store = Market();
  QByteArray file;
  for (int i = 0; i < 15; ++i) file += "NONE\tL01\tC1\tR\n";
  file += "TQBR\tL01\tC1\tR\n";
  QString errors;
  EXPECT_EQ(BrokerRefs()->LoadFromBytes({}, file, QStringLiteral("f"), store.get(), errors), 16);
  QString expected;
  for (int i = 1; i <= 10; ++i) expected += QStringLiteral("Line %1: Invalid value of SECBOARD column: NONE\r\n").arg(i);
  expected += QStringLiteral("...\r\n");
  EXPECT_EQ(errors, expected);
  EXPECT_EQ(Rows(store->Tables()->GetTable(QStringLiteral("SYS_BROKERREFS"))), QStringLiteral("TQBR|L01|C1|R"));
}

TEST(ExternalValueSet, AsksAboutUnknownClientCodesUntilToldNotTo) {
  struct Answer {
    int result;
    bool dontAsk;
  };
  // In the first case X1 is accepted, X2 refused and X3 accepted, so R1 and R3 stay after three
  // questions. When the first answer also sets dontAsk, it is applied to X2 and X3 without asking,
  // so a remembered no keeps nothing and a remembered yes keeps all three. In the last case the
  // result 2 is neither yes nor no, so its dontAsk is ignored and X2 brings a new question.
  struct Case {
    std::vector<Answer> answers;
    int asked;
    const char* rows;  // references of the kept lines
  } cases[] = {
      {{{kValueSetYes, false}, {kValueSetNo, false}, {kValueSetYes, false}}, 3, "R1,R3"},
      {{{kValueSetNo, true}}, 1, ""},
      {{{kValueSetYes, true}}, 1, "R1,R2,R3"},
      // A dialog closed another way fails the line, and is asked again.
      {{{2, true}, {kValueSetYes, false}, {kValueSetNo, false}}, 3, "R2"},
  };
  // The third line uses the known code C1 and must raise no question; its reference OK is left out
  // of the comparison below.
  const QByteArray file = "TQBR\tL01\tX1\tR1\nTQBR\tL01\tX2\tR2\nTQBR\tL01\tC1\tOK\nTQBR\tL01\tX3\tR3\n";
  for (const Case& c : cases) {
    StorePtr store = Market();
    QStringList explanations;
    size_t asked = 0;
    TValueSetQuestion ask = [&](const QString& Question, const QString& Explanation, bool& DontAsk) {
      EXPECT_EQ(Question, QStringLiteral("Load invalid client code?"));
      explanations << Explanation;
      // The checked access throws if more questions come than the case has answers, so an extra
      // question cannot read past the end.
      const Answer a = c.answers.at(asked++);
      DontAsk = a.dontAsk;
      return a.result;
    };
    QString errors;
    // The count stays 4 whatever the answers are, since refused lines were read too.
    EXPECT_EQ(BrokerRefs()->LoadFromBytes(ask, file, QStringLiteral("refs.txt"), store.get(), errors), 4);
    EXPECT_EQ(int(asked), c.asked);
    // A missing first entry yields an empty string, so a load that asked nothing fails the
    // comparison without an index error.
    EXPECT_EQ(explanations.value(0), QStringLiteral("Error loading broker references file \"refs.txt\", line 1: client "
                                                    "code \"X1\" is not defined in trading system."));
    table::TVyxTable* refs = store->Tables()->GetTable(QStringLiteral("SYS_BROKERREFS"));
    QStringList kept;
    for (int i = 0; i < refs->Records()->Count(); ++i) {
      const QString reference = refs->Records()->GetRecord(i)->GetDataN(QStringLiteral("REFERENCE")).ToString();
      if (reference != QLatin1String("OK")) kept << reference;
    }
    EXPECT_EQ(kept.join(QLatin1Char(',')), QString::fromLatin1(c.rows));
    if (c.asked == 1 && c.answers[0].result == kValueSetNo) {
      EXPECT_TRUE(errors.endsWith(QStringLiteral("Line 4: Invalid value of CLIENTCODE column: X3\r\n"))) << errors.toStdString();
    }
  }
}

TEST(ExternalValueSet, CounterpartyAccountsNeedAKnownFirm) {
  StorePtr store = Market();
  QString errors;
  // Account A1 is accepted although TRDACC holds just L01 and L02, so for this set the firm is
  // checked and the account is not.
  EXPECT_EQ(CpTrdAccs()->LoadFromBytes({}, "TQBR\tMC01\tA1\nTQBR\tMC99\tA2\n", QStringLiteral("f"), store.get(), errors),
            2);
  EXPECT_EQ(Rows(store->Tables()->GetTable(QStringLiteral("SYS_CPTRDACC"))), QStringLiteral("TQBR|MC01|A1"));
  EXPECT_EQ(errors, QStringLiteral("Line 2: Invalid value of FIRMID column: MC99\r\n"));
  // Without the firms table every line fails, each on its own.
  table::TVyxItem::Free(store->Tables()->GetTable(QStringLiteral("FIRMS")));
  EXPECT_EQ(CpTrdAccs()->LoadFromBytes({}, "TQBR\tMC01\tA1\n", QStringLiteral("f"), store.get(), errors), 1);
  // Just the line prefix is compared, which ties the failure to its line and leaves the rest of
  // the wording open.
  EXPECT_TRUE(errors.startsWith(QStringLiteral("Line 1: "))) << errors.toStdString();
  // The row from the first load is gone as well: a load in which every line fails still empties
  // the table.
  EXPECT_EQ(Rows(store->Tables()->GetTable(QStringLiteral("SYS_CPTRDACC"))), QString());
}

TEST(ExternalValueSet, AFileOrTableThatCannotBeReadLeavesTheTableAlone) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("refs.txt"));
  {
    // The inner scope closes the file, so its bytes are on disk before the set opens it.
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The leading three-byte UTF-8 mark has to be removed before the board is looked up, or the
    // first value would not match TQBR. The bytes D0 96 decode to the one character U+0416
    // expected below.
    file.write("\xEF\xBB\xBFTQBR\tL01\tC1\tR\xD0\x96\r\n");
  }
  StorePtr store = Market();
  table::TVyxTable* refs = store->Tables()->GetTable(QStringLiteral("SYS_BROKERREFS"));
  auto set = BrokerRefs();
  QString errors;
  EXPECT_EQ(set->LoadFromFile({}, path, store.get(), errors), 1);
  EXPECT_EQ(Rows(refs), QStringLiteral("TQBR|L01|C1|R\u0416"));

  // A file that cannot be opened is an exception and not an entry in the error text, and the rows
  // of the earlier load survive it.
  EXPECT_THROW(set->LoadFromFile({}, dir.filePath(QStringLiteral("missing.txt")), store.get(), errors),
               rtl::EFOpenError);
  EXPECT_EQ(Rows(refs), QStringLiteral("TQBR|L01|C1|R\u0416"));
  table::TVyxItem::Free(store->Tables()->GetTable(QStringLiteral("BOARDS")));
  // A missing boards table stops the whole load, unlike a missing firms table, which is reported
  // line by line. The file itself is still readable here, so the exception comes from the table.
  EXPECT_THROW(set->LoadFromFile({}, path, store.get(), errors), std::exception);
  EXPECT_EQ(Rows(refs), QStringLiteral("TQBR|L01|C1|R\u0416"));
}

TEST(ExternalValueSet, TextFileLinesFollowTheByteOrderMark) {
  // CR LF is one line break, while two LF in a row enclose an empty line, and a break at the very
  // end adds no line. Without a mark, C0 E1 are read as single-byte Cyrillic letters, U+0410 and
  // U+0431. The UTF-16 samples pass their length of 6 because they contain zero bytes, at which a
  // plain C string would be cut off.
  struct Case {
    QByteArray bytes;
    QStringList lines;
  } cases[] = {
      {QByteArray("a\r\nb\rc\n\nd"), {"a", "b", "c", "", "d"}},
      {QByteArray("a\n"), {"a"}},
      {QByteArray("\xC0\xE1\n"), {QStringLiteral("\u0410\u0431")}},
      {QByteArray("\xEF\xBB\xBF\xD0\x90\n"), {QStringLiteral("\u0410")}},
      {QByteArray("\xFF\xFE\x10\x04\n\x00", 6), {QStringLiteral("\u0410")}},
      {QByteArray("\xFE\xFF\x04\x10\x00\n", 6), {QStringLiteral("\u0410")}},
      {QByteArray(), {}},
  };
  for (const Case& c : cases) EXPECT_EQ(TextFileLines(c.bytes), c.lines) << c.bytes.toHex().constData();
}

TEST(ExternalValueSet, FileNameTravelsInXmlOnlyWithAutoLoad) {
  TValueSets sets;
  sets.Add(BrokerRefs());
  auto* refs = static_cast<TExternalValueSet*>(sets.GetSet(vstBrokerRefs));
  // Adding a set marks the collection as modified, so the mark is cleared to let the next change
  // show.
  sets.ClearModified();
  refs->SetFileName(QStringLiteral("/data/refs.txt"));
  // Setting a file name switches automatic loading on by itself.
  EXPECT_TRUE(refs->AutoLoad());
  EXPECT_TRUE(refs->Modified());
  refs->EnsureList(QStringLiteral("TQBR"))->Include(QStringLiteral("R1"));
  rtl::XmlDocument doc(QStringLiteral("datasets"), QStringLiteral("UTF-8"));
  sets.Save(doc.DocumentElement());
  EXPECT_EQ(doc.DocumentElement().FirstChild(QStringLiteral("Set")).Attribute(QStringLiteral("FileName")),
            QStringLiteral("/data/refs.txt"));

  TValueSets again;
  again.Add(BrokerRefs());
  again.Load(doc.DocumentElement());
  auto* read = static_cast<TExternalValueSet*>(again.GetSet(vstBrokerRefs));
  EXPECT_EQ(read->FileName(), QStringLiteral("/data/refs.txt"));
  EXPECT_TRUE(read->AutoLoad());
  EXPECT_TRUE(read->GetList(QStringLiteral("TQBR"))->Contains(QStringLiteral("R1")));
  // Loading counts as restoring a state, so the freshly filled collection is not modified.
  EXPECT_FALSE(again.Modified());

  refs->SetAutoLoad(false);
  // The same element is written again, so the earlier Set must be replaced: if it stayed, the
  // first child would still carry the FileName attribute.
  sets.Save(doc.DocumentElement());
  EXPECT_FALSE(doc.DocumentElement().FirstChild(QStringLiteral("Set")).HasAttribute(QStringLiteral("FileName")));
  // The pointer taken before this second load remains in use, so the set has to be updated in
  // place. The absent attribute clears both the name and the flag.
  again.Load(doc.DocumentElement());
  EXPECT_EQ(read->FileName(), QString());
  EXPECT_FALSE(read->AutoLoad());
}

TEST(ExternalValueSet, ListsOnlyNameMembers) {
  auto set = BrokerRefs();
  TValueList* list = set->EnsureList(QStringLiteral("TQBR"));
  list->SetExcludeMode(false);  // no change, no complaint
  try {
    list->SetExcludeMode(true);
    ADD_FAILURE();
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_TRUE(e.Message().contains(QStringLiteral("ExcludeMode is not aalowed for TExternalValueSet.")))
        << e.Message().toStdString();
  }
  // A stored document that asks for it loads a plain member list, and the
  // other sets still load.
  TValueSets sets;
  // The external set comes first in the document, so an exception on its Exclude attribute would
  // leave Firms unread.
  sets.Add(BrokerRefs());
  sets.Add(std::make_unique<TValueSet>(vstFirms, QStringLiteral("Firms"), QStringLiteral("FIRMS"),
                                       QStringLiteral("FIRMID"), QString(), QString(), QString(), false));
  rtl::XmlDocument doc;
  doc.LoadFromText(QStringLiteral("<d><Set Id='BrokerRefs'><Lists><List Board='TQBR' Exclude='1'><Id>R1</Id></List>"
                                  "</Lists></Set><Set Id='Firms'><Lists><List Board='X'><Id>MC01</Id></List></Lists>"
                                  "</Set></d>"));
  sets.Load(doc.DocumentElement());
  TValueList* loaded = sets.GetSet(vstBrokerRefs)->GetList(QStringLiteral("TQBR"));
  EXPECT_FALSE(loaded->ExcludeMode());
  EXPECT_TRUE(loaded->Contains(QStringLiteral("R1")));
  // In exclude mode the two answers would be swapped, R1 being the exception and R2 a member.
  EXPECT_FALSE(loaded->Contains(QStringLiteral("R2")));
  EXPECT_TRUE(sets.GetSet(vstFirms)->GetList(QStringLiteral("X"))->Contains(QStringLiteral("MC01")));
}

TEST(ValueSetsRefresh, RestoresTheTablesOfChangedExternalSets) {
  QTemporaryDir dir;
  const QString path = dir.filePath(QStringLiteral("refs.txt"));
  {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("TQBR\tL01\tC1\tORIG\n");
  }
  StorePtr store = Market();
  table::TVyxTable* refs = store->Tables()->GetTable(QStringLiteral("SYS_BROKERREFS"));
  table::TVyxTable* cp = store->Tables()->GetTable(QStringLiteral("SYS_CPTRDACC"));
  // A changed set with a file gets its rows back from that file, and one without a file gets an
  // empty table. An unchanged set leaves the edited row alone. With a missing file the reload
  // fails, but Refresh does not throw and the edited row stays.
  struct Case {
    const char* fileName;  // of the own broker-references set; "missing" names no file there
    bool sourceModified;
    const char* refsAfter;
  } cases[] = {
      {"refs.txt", true, "TQBR|L01|C1|ORIG"},
      {"", true, ""},
      {"refs.txt", false, "TQBR|L01|C1|EDITED"},
      {"missing", true, "TQBR|L01|C1|EDITED"},
  };
  for (const Case& c : cases) {
    TValueSets own;
    own.Add(BrokerRefs());
    own.Add(CpTrdAccs());
    auto* ownRefs = static_cast<TExternalValueSet*>(own.GetSet(vstBrokerRefs));
    if (*c.fileName) ownRefs->SetFileName(dir.filePath(QString::fromLatin1(c.fileName)));
    ownRefs->EnsureList(QStringLiteral("TQBR"))->Include(QStringLiteral("ORIG"));
    TValueSets edited;
    edited.CopyFrom(own);
    // The copy starts unmodified, so the modified state of each edited set depends on the next
    // line alone.
    edited.ClearModified();
    // Creating a list for a new board is enough to mark the set as changed, even with no value in
    // it.
    if (c.sourceModified) edited.GetSet(vstBrokerRefs)->EnsureList(QStringLiteral("EQOB"));
    // What the dialog loaded while it was open.
    refs->Clear();
    AddRow(refs, {"TQBR", "L01", "C1", "EDITED"});
    AddRow(cp, {"TQBR", "MC01", "KEEP"});
    own.Refresh({}, store.get(), edited);
    EXPECT_EQ(Rows(refs), QString::fromLatin1(c.refsAfter)) << c.fileName << c.sourceModified;
    // Without a file name the set's own lists go together with the rows; with one they remain,
    // also when the file is missing.
    EXPECT_EQ(ownRefs->GetList(QStringLiteral("TQBR")) != nullptr, *c.fileName != 0) << c.fileName;
    // An unchanged counterpart leaves its table as the dialog left it.
    EXPECT_EQ(Rows(cp), QStringLiteral("TQBR|MC01|KEEP"));
    // Both tables are shared by the rounds. This one is emptied here so that the next round again
    // finds a single KEEP row.
    cp->Clear();
  }
}

}  // namespace

}  // namespace external_value_set_test
