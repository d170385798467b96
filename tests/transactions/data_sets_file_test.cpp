// The data sets file: what is written (checked from outside with xmllint and
// iconv), what is read back, and what a file of another kind, an unknown set
// or an omitted set do to the collection.
#include "transactions/data_sets_file.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "rtl/code_page.h"
#include "transactions/value_sets_test_kit.h"

namespace data_sets_file_test {

using namespace transactions;
using namespace vstest;

namespace {

// A securities set with an include list on TQBR, an exclude list on EQOB and
// a default; broker references from an automatically loaded file.
std::unique_ptr<marketdata::TValueSets> Filled(const QString& RefsFile) {
  auto sets = AllSets();
  marketdata::TValueSet* secs = sets->GetSet(marketdata::vstSecs);
  marketdata::TValueList include(QString(), secs);
  // The codes go in out of alphabetical order. The tests later expect GAZP before SBER, so they
  // would notice a list written or read back in the order of insertion.
  include.Include(QStringLiteral("SBER"));
  include.Include(QStringLiteral("GAZP"));
  secs->SetList(QStringLiteral("TQBR"), &include);
  marketdata::TValueList exclude(QString(), secs);
  // This mode is what the tests later see as Exclude="1" in the file and as the leading "!" in
  // "!LKOH".
  exclude.SetExcludeMode(true);
  exclude.Exclude(QStringLiteral("LKOH"));
  secs->SetList(QStringLiteral("EQOB"), &exclude);
  secs->SetDefault(QStringLiteral("TQBR"), QStringLiteral("SBER"));
  // A name in Cyrillic, kept as a firm's default.
  sets->GetSet(marketdata::vstFirms)->SetDefault(QStringLiteral("TQBR"), QString::fromUtf8("Фирма №1"));
  // The static_cast is not checked at run time, so the set registered under vstBrokerRefs must
  // really be a TExternalValueSet. AutoLoad is not touched here, yet the tests count on it being
  // on once the file name is set.
  static_cast<marketdata::TExternalValueSet*>(sets->GetSet(marketdata::vstBrokerRefs))->SetFileName(RefsFile);
  return sets;
}

// Runs a tool and turns its outcome into one comparable string: the trimmed standard output on
// exit code 0, otherwise text such as "exit 4", so that a failed run shows up in the EXPECT_EQ
// message. Output, when given, receives the raw untrimmed bytes whatever the exit code.
QString RunTool(const QString& Program, const QStringList& Arguments, QByteArray* Output = nullptr) {
  QProcess process;
  process.start(Program, Arguments);
  process.waitForFinished(30000);
  const QByteArray out = process.readAllStandardOutput();
  if (Output) *Output = out;
  return process.exitCode() == 0 ? QString::fromUtf8(out).trimmed() : QStringLiteral("exit %1").arg(process.exitCode());
}

// Google Test builds a new fixture object for each test, so each one gets its own temporary
// folder, which is removed together with the fixture.
class DataSetsFile : public ::testing::Test {
 protected:
  // Only composes a path and creates nothing. The tests never create refs.txt: its path matters
  // just as text that is written and compared.
  QString Path(const char* Name) const { return fFolder.path() + QLatin1Char('/') + QLatin1String(Name); }
  QTemporaryDir fFolder;
};

TEST_F(DataSetsFile, WritesEveryListDefaultAndTheAutoLoadedFileAsOutsideToolsReadThem) {
  if (QStandardPaths::findExecutable(QStringLiteral("xmllint")).isEmpty()) GTEST_SKIP() << "xmllint is not installed";
  const QString refs = Path("refs.txt");
  auto sets = Filled(refs);
  const QString file = Path("datasets.xml");
  SaveDataSetsFile(*sets, file);
  // Writing leaves the caller's modified flags as they were.
  EXPECT_TRUE(sets->GetSet(marketdata::vstSecs)->Modified());

  // With --noout the document itself is not printed, so an empty result means that xmllint parsed
  // the file and exited with 0. Malformed XML would give "exit" and a number instead.
  EXPECT_EQ(RunTool(QStringLiteral("xmllint"), {QStringLiteral("--noout"), file}), "");
  const struct {
    const char* xpath;
    // A nullptr stands for the refs path, which cannot be in the table because the temporary
    // folder gets its name at run time.
    const char* expect;
  } cases[] = {
      {"name(/*)", "datasets"},
      {"string(/datasets/Set[1]/@Id)", "Secs"},
      {"count(/datasets/Set)", "4"},
      {"string(/datasets/Set[@Id='Secs']/Lists/List[@Board='TQBR']/@Exclude)", "0"},
      {"string(/datasets/Set[@Id='Secs']/Lists/List[@Board='EQOB']/@Exclude)", "1"},
      {"string(/datasets/Set[@Id='Secs']/Lists/List[@Board='TQBR']/Id[1])", "GAZP"},
      {"string(/datasets/Set[@Id='Secs']/Lists/List[@Board='TQBR']/Id[2])", "SBER"},
      {"string(/datasets/Set[@Id='Secs']/Lists/List[@Board='EQOB']/Id)", "LKOH"},
      {"string(/datasets/Set[@Id='Secs']/Defaults/Default[@Board='TQBR'])", "SBER"},
      {"count(/datasets/Set[@Id='ClientCodes']/*)", "0"},
      {"string(/datasets/Set[@Id='BrokerRefs']/@FileName)", nullptr},
  };
  for (const auto& c : cases)
    EXPECT_EQ(RunTool(QStringLiteral("xmllint"), {QStringLiteral("--xpath"), QLatin1String(c.xpath), file}),
              c.expect ? QString::fromLatin1(c.expect) : refs)
        << c.xpath;

  // Declared windows-1251 and written so: iconv gives the Cyrillic name back.
  QFile raw(file);
  ASSERT_TRUE(raw.open(QIODevice::ReadOnly));
  const QByteArray bytes = raw.readAll();
  EXPECT_TRUE(bytes.startsWith("<?xml version=\"1.0\" encoding=\"windows-1251\"?>")) << bytes.left(60).toStdString();
  // Compares raw bytes, independently of the declaration. The eight characters of the name take 8
  // bytes in windows-1251 but 15 in UTF-8, so a UTF-8 body under a windows-1251 declaration would
  // fail here.
  EXPECT_TRUE(bytes.contains(rtl::UnicodeToAnsi(QString::fromUtf8("Фирма №1"))));
  QByteArray utf8;
  // The converted text is taken through the Output argument, as the result string would hold only
  // "exit" and a number if iconv failed.
  RunTool(QStringLiteral("iconv"),
          {QStringLiteral("-f"), QStringLiteral("cp1251"), QStringLiteral("-t"), QStringLiteral("utf-8"), file}, &utf8);
  EXPECT_TRUE(utf8.contains("<Default Board=\"TQBR\">Фирма №1</Default>")) << utf8.toStdString();

  // Without AutoLoad the file name is not written.
  static_cast<marketdata::TExternalValueSet*>(sets->GetSet(marketdata::vstBrokerRefs))->SetAutoLoad(false);
  SaveDataSetsFile(*sets, file);
  // Counts the attribute rather than reading it, because string() gives an empty text both for a
  // missing attribute and for an empty one.
  EXPECT_EQ(
      RunTool(QStringLiteral("xmllint"),
              {QStringLiteral("--xpath"), QStringLiteral("count(/datasets/Set[@Id='BrokerRefs']/@FileName)"), file}),
      "0");
}

TEST_F(DataSetsFile, ReadsBackWhatItWrote) {
  const QString refs = Path("refs.txt");
  auto written = Filled(refs);
  const QString file = Path("datasets.xml");
  SaveDataSetsFile(*written, file);
  // Loading goes into a separate collection from AllSets, so the lists and defaults checked below
  // can't be left over from the one that was saved.
  auto read = AllSets();
  ASSERT_TRUE(LoadDataSetsFile(*read, file));
  marketdata::TValueSet* secs = read->GetSet(marketdata::vstSecs);
  EXPECT_EQ(Keys(secs->GetList(QStringLiteral("TQBR"))), "GAZP,SBER");
  EXPECT_EQ(Keys(secs->GetList(QStringLiteral("EQOB"))), "!LKOH");
  EXPECT_EQ(secs->GetDefault(QStringLiteral("TQBR")).ToString(), "SBER");
  EXPECT_EQ(read->GetSet(marketdata::vstFirms)->GetDefault(QStringLiteral("TQBR")).ToString(),
            QString::fromUtf8("Фирма №1"));
  auto* broker = static_cast<marketdata::TExternalValueSet*>(read->GetSet(marketdata::vstBrokerRefs));
  EXPECT_EQ(broker->FileName(), refs);
  EXPECT_TRUE(broker->AutoLoad());
  EXPECT_TRUE(read->Modified());
}

TEST_F(DataSetsFile, RefusedDocumentsChangeNothingAndReadOnesKeepWhatTheyOmit) {
  const struct {
    const char* name;
    const char* text;
    // The expected return value. It is true even for a document whose only set is unknown: such a
    // document counts as read although it changes neither list.
    bool loaded;
    // Written the way Keys renders a list: "SBER" for an include list, "!A" for an exclude list,
    // "none" after the set was cleared and got no list for the board.
    const char* tqbr;   // the securities list of TQBR afterwards
    const char* firms;  // the firms list of TQBR afterwards
  } cases[] = {
      {"another root", "<?xml version=\"1.0\"?><profile><Set Id=\"Secs\"/></profile>", false, "SBER", "MC01"},
      {"no document", "<datasets><Set", false, "SBER", "MC01"},
      {"empty file", "", false, "SBER", "MC01"},
      {"an unknown set is skipped",
       "<datasets><Set Id=\"Nonsense\"><Lists><List Board=\"TQBR\"><Id>X</Id></List></Lists></Set></datasets>", true,
       "SBER", "MC01"},
      {"an omitted set keeps its content",
       "<datasets><Set Id=\"Firms\"><Lists><List Board=\"TQBR\"><Id>MC02</Id></List></Lists></Set></datasets>", true,
       "SBER", "MC02"},
      {"a set read is cleared first", "<datasets><Set Id=\"Secs\"/></datasets>", true, "none", "MC01"},
      {"Exclude as 1",
       "<datasets><Set Id=\"Secs\"><Lists><List Board=\"TQBR\" "
       "Exclude=\"1\"><Id>A</Id></List></Lists></Set></datasets>",
       true, "!A", "MC01"},
      {"Exclude as true",
       "<datasets><Set Id=\"Secs\"><Lists><List Board=\"TQBR\" "
       "Exclude=\"true\"><Id>A</Id></List></Lists></Set></datasets>",
       true, "!A", "MC01"},
      {"Exclude as True",
       "<datasets><Set Id=\"Secs\"><Lists><List Board=\"TQBR\" "
       "Exclude=\"True\"><Id>A</Id></List></Lists></Set></datasets>",
       true, "!A", "MC01"},
      {"Exclude absent",
       "<datasets><Set Id=\"Secs\"><Lists><List Board=\"TQBR\"><Id>A</Id></List></Lists></Set></datasets>", true, "A",
       "MC01"},
  };
  // Each row starts from a new collection holding SBER and MC01, so no row depends on an earlier
  // one. In the omitted set row the document names only Firms: its list turns from MC01 into MC02,
  // while the securities list stays SBER.
  for (const auto& c : cases) {
    auto sets = AllSets();
    marketdata::TValueList secs(QString(), sets->GetSet(marketdata::vstSecs));
    secs.Include(QStringLiteral("SBER"));
    sets->GetSet(marketdata::vstSecs)->SetList(QStringLiteral("TQBR"), &secs);
    marketdata::TValueList firms(QString(), sets->GetSet(marketdata::vstFirms));
    firms.Include(QStringLiteral("MC01"));
    sets->GetSet(marketdata::vstFirms)->SetList(QStringLiteral("TQBR"), &firms);
    // Has to follow both SetList calls, since filling the sets marks them modified, and the last
    // check of the loop needs a collection that starts out unmodified.
    sets->ClearModified();
    EXPECT_EQ(LoadDataSetsBytes(*sets, QByteArray(c.text)), c.loaded) << c.name;
    EXPECT_EQ(Keys(sets->GetSet(marketdata::vstSecs)->GetList(QStringLiteral("TQBR"))), c.tqbr) << c.name;
    EXPECT_EQ(Keys(sets->GetSet(marketdata::vstFirms)->GetList(QStringLiteral("TQBR"))), c.firms) << c.name;
    // Checked for refused documents only; the table makes no statement about the flag after a
    // successful load.
    if (!c.loaded) EXPECT_FALSE(sets->Modified()) << c.name;
  }
}

}  // namespace

}  // namespace data_sets_file_test
