/*
 * Imports small text files into the packet of a test market and checks the resulting rows, the
 * read and load counts, the import result and the exact messages. A fault in one record becomes a
 * question and makes the result irPartial; a fault of the whole file becomes an error, shown or
 * thrown, and makes it irFailed. The scripted importer answers the questions from a queue and logs
 * both kinds of message, while a recording loader and a recording progress indicator capture the
 * other callbacks. GoogleTest builds a new fixture object for each test, so packet, answers and
 * logs carry over only between loads inside one test, and tests that load in a loop reset what
 * they check.
 */
#include "marketdata/import/text_import.h"

#include <gtest/gtest.h>

#include "vyx_test.h"

#include <QString>
#include <QStringList>
#include <deque>

#include "foundation/text/translator.h"
#include "marketdata/import_test_support.h"
#include "rtl/date_time.h"
#include "rtl/format_settings.h"
#include "table/column.h"
#include "table/error.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace text_import_test {

using namespace marketdata;
using import_test::Fixture;
using import_test::ImportMarket;

namespace {

// Records what an import asks and tells, answering from a script (then Yes).
class ScriptedImporter : public TVyxTextImporter {
public:
  using TVyxTextImporter::TVyxTextImporter;

  // Taken from the front, one for each question. Answers left over stay queued for the next load
  // on the same importer, so a test that loads repeatedly has to assign the queue anew.
  std::deque<TImportAnswer> Answers;
  QStringList Questions;
  // Holds failures of the whole import only; faults of single records arrive in Questions.
  QStringList Errors;

protected:
  // The question is logged before the answer is chosen, so Questions also counts the one that iaNo
  // answers. With no script left the answer is iaYes, which lets a test without answers read on to
  // the end of its file.
  TImportAnswer ConfirmContinue(const QString& Message) override {
    Questions << Message;
    if (Answers.empty()) return iaYes;
    const TImportAnswer answer = Answers.front();
    Answers.pop_front();
    return answer;
  }
  void ShowError(const QString& Message) override { Errors << Message; }
};

QString Text(table::TVyxRecord* Row, const char* Column) { return Row->GetDataN(QLatin1String(Column)).ToString(); }
// Needed beside Text because an imported column can hold an empty text without being null, and the
// tests tell the two apart.
bool IsNull(table::TVyxRecord* Row, const char* Column) { return Row->GetIsNullN(QLatin1String(Column)); }

class TextImport : public ::testing::Test {
protected:
  TVyxImportResult Load(const char* File, TVyxImportOptions Options = {}, TVyxImportMode Mode = imNormal,
                        const rtl::Ref<IVyxTextImporter>& Loader = nullptr) {
    return importer.LoadFromFile(Fixture(File), QStringLiteral("Orders"), Mode, Options, Loader);
  }
  table::TVyxRecord* Row(int Index) { return market.packet->Records()->GetRecord(Index); }
  int Rows() { return market.packet->Records()->Count(); }

  // Must stay declared above importer: members are initialized in declaration order, and importer
  // is constructed from market.packet.
  ImportMarket market;
  ScriptedImporter importer{market.packet, nullptr};
};

TEST_F(TextImport, QuotedLineBreakJoinsLinesAndTheErrorNamesTheLastLine) {
  EXPECT_EQ(Load("multiline.txt"), irPartial);
  EXPECT_EQ(importer.ReadCount(), 3);
  EXPECT_EQ(importer.LoadCount(), 2);
  ASSERT_EQ(Rows(), 2);
  EXPECT_EQ(Text(Row(0), "COMMENT"), QStringLiteral("first\r\nsecond"));
  EXPECT_EQ(Text(Row(0), "QUANTITY"), QStringLiteral("1"));
  EXPECT_EQ(Text(Row(1), "SECCODE"), QStringLiteral("LKOH"));
  // The failed record runs over lines 4 to 6, an empty line inside its quotation.
  ASSERT_EQ(importer.Questions.size(), 1);
  EXPECT_TRUE(importer.Questions[0].startsWith(QStringLiteral("Error in line #6:\r\n"))) << qPrintable(importer.Questions[0]);
  EXPECT_TRUE(importer.Questions[0].endsWith(u'.'));
}

// The tab inside "x\ty" must survive as part of the comment: the header decides the separator
// once, and rows are not examined again for tabs.
TEST_F(TextImport, HeaderWithoutTabSplitsEveryRowAtTheListSeparator) {
  rtl::TFormatSettings settings = rtl::FormatSettings();
  settings.ListSeparator = u';';
  rtl::ScopedFormatSettings scoped(settings);
  EXPECT_EQ(Load("list_separator.txt"), irSuccess);
  ASSERT_EQ(Rows(), 2);
  EXPECT_EQ(Text(Row(0), "COMMENT"), QStringLiteral("a b"));
  EXPECT_EQ(Text(Row(1), "COMMENT"), QStringLiteral("x\ty"));
  EXPECT_EQ(Text(Row(1), "QUANTITY"), QStringLiteral("6"));
}

TEST_F(TextImport, FieldTextsBecomeValues) {
  EXPECT_EQ(Load("fields.txt"), irSuccess);
  struct Case { const char* code; const char* comment; const char* quantity; };
  // nullptr: the column is null; "none" is the comment's default.
  const Case cases[] = {
      {"SBER", "", "1"},                 // "" is an empty text, not null
      {"GAZP", "none", "2"},             // blanks are null and leave the default
      {"LKOH", "say \"hi\"", "3"},       // doubled quotes inside quotes
      {"MGNT", "none", nullptr},         // missing trailing fields
      {"NLMK", " x ", "5"},              // spaces kept, extra fields ignored
      {"VTBR", "\"open", nullptr},       // no closing quote: the text as it stands
  };
  // An assertion that stops the test, because the loop below indexes cases by row number and would
  // run past the array if more rows came in.
  ASSERT_EQ(Rows(), int(std::size(cases)));
  for (int i = 0; i < Rows(); ++i) {
    const Case& c = cases[i];
    EXPECT_EQ(Text(Row(i), "SECCODE"), QLatin1String(c.code));
    EXPECT_EQ(Text(Row(i), "COMMENT"), QString::fromUtf8(c.comment)) << c.code;
    if (c.quantity) EXPECT_EQ(Text(Row(i), "QUANTITY"), QLatin1String(c.quantity)) << c.code;
    else EXPECT_TRUE(IsNull(Row(i), "QUANTITY")) << c.code;
  }
  // The header's quoted and lower-case names were bound.
  ASSERT_EQ(importer.Columns().size(), 3u);
  for (const TImportHeaderEntry& entry : importer.Columns()) EXPECT_NE(entry.Column, nullptr) << qPrintable(entry.Name);
}

// Both files must give the same Cyrillic text, so a wrong choice of encoding for either one shows
// up as different characters.
TEST_F(TextImport, ByteOrderMarkChoosesTheEncodingElseWindows1251) {
  for (const char* file : {"utf8_bom.txt", "cp1251.txt"}) {
    market.packet->Clear();
    EXPECT_EQ(Load(file), irSuccess) << file;
    ASSERT_EQ(Rows(), 1) << file;
    EXPECT_EQ(Text(Row(0), "COMMENT"), QString::fromUtf8("Сбер")) << file;
  }
}

// The hint about the wrong tab is added only when the import fails and ioWrongTab is set. With
// ioIgnoreWrongColumns the import succeeds, so ioWrongTab has no visible effect.
TEST_F(TextImport, UnknownHeaderColumn) {
  const QString hint = QStringLiteral(". Perhaps, the selected tab does not correspond to the file being loaded.");
  struct Case { TVyxImportOptions options; TVyxImportResult result; bool hinted; };
  const Case cases[] = {
      {{}, irFailed, false},
      {{ioWrongTab}, irFailed, true},
      {{ioIgnoreWrongColumns}, irSuccess, false},
      {{ioIgnoreWrongColumns, ioWrongTab}, irSuccess, false},
  };
  for (const Case& c : cases) {
    market.packet->Clear();
    importer.Errors.clear();
    EXPECT_EQ(Load("unknown_column.txt", c.options), c.result);
    if (c.result == irFailed) {
      EXPECT_EQ(Rows(), 0);
      ASSERT_EQ(importer.Errors.size(), 1);
      EXPECT_TRUE(importer.Errors[0].contains(QStringLiteral("NOSUCH"))) << qPrintable(importer.Errors[0]);
      EXPECT_EQ(importer.Errors[0].endsWith(hint), c.hinted) << qPrintable(importer.Errors[0]);
    } else {
      EXPECT_TRUE(importer.Errors.isEmpty());
      ASSERT_EQ(Rows(), 1);
      EXPECT_EQ(Text(Row(0), "QUANTITY"), QStringLiteral("1"));
      // An ignored column keeps its entry in the header list, with a null Column. Code that walks
      // Columns() has to expect that.
      EXPECT_EQ(importer.Columns()[1].Column, nullptr);
    }
  }
  // Raised instead of shown when asked for, the hint included.
  importer.Errors.clear();
  // With ioRaiseErrors the message travels in the exception instead of through ShowError, hence
  // the check afterwards that Errors is still empty.
  try {
    Load("unknown_column.txt", {ioRaiseErrors, ioWrongTab});
    ADD_FAILURE() << "no error raised";
  } catch (const EImportFileError& e) {
    EXPECT_TRUE(e.Message().endsWith(hint)) << qPrintable(e.Message());
  }
  EXPECT_TRUE(importer.Errors.isEmpty());
}

TEST_F(TextImport, WholeImportFailures) {
  // The field shown has three special forms: nullptr means that nothing may be shown, an empty
  // text means that the message only has to contain the file name, and "%1" is replaced by the
  // fixture's path. Any other text must match exactly.
  struct Case { const char* file; TVyxImportOptions options; TVyxImportMode mode; const char* shown; };
  // A file whose columns are all ignored fails like one without a header, since no column is left
  // to fill. The last imSilent case also sets ioRaiseErrors and must still return irFailed
  // quietly: silent mode wins over raising.
  const Case cases[] = {
      {"no_header.txt", {}, imNormal, "No column headers in input file"},
      {"all_unknown.txt", {ioIgnoreWrongColumns}, imNormal, "No column headers in input file"},
      {"all_unknown.txt", {ioIgnoreWrongColumns}, imVerboose, "No column headers in input file(%1)"},
      {"all_unknown.txt", {ioIgnoreWrongColumns}, imSilent, nullptr},
      {"all_unknown.txt", {ioIgnoreWrongColumns, ioRaiseErrors}, imSilent, nullptr},
      {"missing.txt", {}, imNormal, ""},
  };
  for (const Case& c : cases) {
    importer.Errors.clear();
    EXPECT_EQ(Load(c.file, c.options, c.mode), irFailed) << c.file;
    // -1 tells an import that failed as a whole from one that read zero records.
    EXPECT_EQ(importer.ReadCount(), -1);
    EXPECT_EQ(Rows(), 0);
    if (!c.shown) {
      EXPECT_TRUE(importer.Errors.isEmpty()) << c.file;
      continue;
    }
    ASSERT_EQ(importer.Errors.size(), 1) << c.file;
    QString shown = QString::fromLatin1(c.shown);
    if (shown.contains(QLatin1String("%1"))) shown = shown.arg(Fixture(c.file));
    if (!shown.isEmpty()) EXPECT_EQ(importer.Errors[0], shown);
    else EXPECT_TRUE(importer.Errors[0].contains(QStringLiteral("missing.txt"))) << qPrintable(importer.Errors[0]);
  }
  EXPECT_THROW(Load("no_header.txt", {ioRaiseErrors}), EImportFileError);
}

// Row 1 is false yet not null, while row 3 is null: a text other than the true one is stored as
// false without an error, and only a missing value leaves the column unset.
TEST_F(TextImport, OnlyCapitalYIsTrue) {
  EXPECT_EQ(Load("booleans.txt"), irSuccess);
  ASSERT_EQ(Rows(), 4);
  EXPECT_TRUE(Row(0)->GetDataN(QStringLiteral("ISMARKET")).ToBoolean());
  EXPECT_FALSE(Row(1)->GetDataN(QStringLiteral("ISMARKET")).ToBoolean());
  EXPECT_FALSE(Row(2)->GetDataN(QStringLiteral("ISMARKET")).ToBoolean());
  EXPECT_FALSE(IsNull(Row(1), "ISMARKET"));
  EXPECT_TRUE(IsNull(Row(3), "ISMARKET"));
}

// PRICE: 2 decimals, length 10, caption "Price".
TEST_F(TextImport, NumbersAreCheckedDigitByDigitInAnyLocale) {
  // The same file must give the same values and messages in both passes. Length 10 with 2 decimals
  // leaves 8 integer digits, so 12345678.12 just fits. Of 7 records read, 3 load and 4 raise
  // questions.
  for (QChar separator : {QChar(u'.'), QChar(u',')}) {
    rtl::TFormatSettings settings = rtl::FormatSettings();
    settings.DecimalSeparator = separator;
    // Keeps the two separators different in both passes; in the second the point becomes the
    // thousand separator.
    settings.ThousandSeparator = separator == u'.' ? QChar(u' ') : QChar(u'.');
    rtl::ScopedFormatSettings scoped(settings);
    market.packet->Clear();
    importer.Questions.clear();
    EXPECT_EQ(Load("numbers.txt"), irPartial);
    EXPECT_EQ(importer.ReadCount(), 7);
    ASSERT_EQ(Rows(), 3);
    EXPECT_DOUBLE_EQ(Row(0)->GetDataN(QStringLiteral("PRICE")).ToDouble(), 12345678.12);
    EXPECT_DOUBLE_EQ(Row(1)->GetDataN(QStringLiteral("PRICE")).ToDouble(), 12.5);
    EXPECT_DOUBLE_EQ(Row(2)->GetDataN(QStringLiteral("PRICE")).ToDouble(), 12.5);
    ASSERT_EQ(importer.Questions.size(), 4);
    // Each arg call fills the lowest marker left, so the line number goes into %1 and the reason
    // into %2.
    const QString col = QStringLiteral("Error in line #%1, column \"Price\":\r\n%2.");
    EXPECT_EQ(importer.Questions[0], col.arg(2).arg(QStringLiteral("too many digits after decimal separator")));
    EXPECT_EQ(importer.Questions[1], col.arg(3).arg(QStringLiteral("too many digits in integer part of a number")));
    EXPECT_EQ(importer.Questions[2], col.arg(4).arg(QStringLiteral("too many digits in integer part of a number")));
    // A text that does not parse fails with the parser's own message, as a line error.
    EXPECT_TRUE(importer.Questions[3].startsWith(QStringLiteral("Error in line #7:\r\n"))) << qPrintable(importer.Questions[3]);
    EXPECT_TRUE(importer.Questions[3].contains(QStringLiteral("1x"))) << qPrintable(importer.Questions[3]);
  }
}

TEST_F(TextImport, DatesAreReadWithTheLocaleFormats) {
  // Starts from the invariant settings, not the current ones, so that only the two formats set
  // here differ from a fixed base.
  rtl::TFormatSettings settings = rtl::TFormatSettings::Invariant();
  settings.DateSeparator = u'.';
  settings.ShortDateFormat = QStringLiteral("dd.MM.yyyy");
  rtl::ScopedFormatSettings scoped(settings);
  EXPECT_EQ(Load("dates.txt"), irPartial);
  ASSERT_EQ(Rows(), 1) << qPrintable(importer.Questions.join(u'|'));
  // Day 17 cannot be a month, so a reader that swapped day and month could not pass.
  EXPECT_EQ(Row(0)->GetDataN(QStringLiteral("SETTLEDATE")).ToDouble(), rtl::EncodeDate(2026, 12, 17));
  ASSERT_EQ(importer.Questions.size(), 1);
  EXPECT_TRUE(importer.Questions[0].startsWith(QStringLiteral("Error in line #2:\r\n"))) << qPrintable(importer.Questions[0]);
}

// A text that is too long rejects its whole record and is not cut to fit; the row that does load
// has a comment of 20 characters.
TEST_F(TextImport, TextLongerThanTheColumnFails) {
  EXPECT_EQ(Load("lengths.txt"), irPartial);
  ASSERT_EQ(Rows(), 1);
  EXPECT_EQ(Text(Row(0), "COMMENT").size(), 20);
  ASSERT_EQ(importer.Questions.size(), 1);
  EXPECT_EQ(importer.Questions[0], QStringLiteral("Error in line #2, column \"COMMENT\":\r\nallowed length exceeded."));
}

TEST_F(TextImport, ForeignKeysAndReferencesMustFindTheirMasterRow) {
  EXPECT_EQ(Load("references.txt"), irPartial);
  EXPECT_EQ(importer.ReadCount(), 5);
  ASSERT_EQ(Rows(), 2);
  EXPECT_EQ(Text(Row(0), "ACCOUNT"), QStringLiteral("L01"));
  EXPECT_EQ(Text(Row(0), "FIRMID"), QStringLiteral("MC01"));
  EXPECT_EQ(Text(Row(0), "FIRMNAME"), QStringLiteral("Alpha Bank"));
  // An empty text key stands for the master row " ".
  EXPECT_EQ(Text(Row(1), "SECCODE"), QStringLiteral("C"));
  EXPECT_EQ(Text(Row(1), "ACCOUNT"), QStringLiteral(" "));
  const QStringList expected = {
      QStringLiteral("Error in line #2, column \"ACCOUNT\":\r\ninvalid identifier."),
      QStringLiteral("Error in line #4, column \"FIRMNAME\":\r\ninvalid value."),
      // SECCODE in the header: an empty reference is refused.
      QStringLiteral("Error in line #5, column \"FIRMNAME\":\r\ninvalid value."),
  };
  EXPECT_EQ(importer.Questions, expected);
}

// The counterpart of record E above: here an empty reference raises no error and simply leaves the
// key null.
TEST_F(TextImport, EmptyReferenceStaysEmptyWithoutSecurityColumns) {
  EXPECT_EQ(Load("references_free.txt"), irSuccess);
  ASSERT_EQ(Rows(), 1);
  EXPECT_TRUE(IsNull(Row(0), "FIRMID"));
}

TEST_F(TextImport, AnswersDecideWhetherReadingGoesOn) {
  struct Case {
    std::vector<TImportAnswer> answers;
    TVyxImportOptions options;
    TVyxImportMode mode;
    int questions, read, loaded;
  };
  // The file has six records, two of which fail, the first of them being the third record.
  // Stopping there with iaNo gives 3 read and 2 loaded, because the failed record counts as read.
  // iaYesToAll answers the second failure as well, so one question covers both.
  const Case cases[] = {
      {{iaNo}, {}, imNormal, 1, 3, 2},
      {{iaYes, iaYes}, {}, imNormal, 2, 6, 4},
      {{iaYesToAll}, {}, imNormal, 1, 6, 4},
      {{}, {ioIgnoreWrongContent}, imNormal, 0, 6, 4},
      {{}, {}, imSilent, 0, 6, 4},
  };
  for (const Case& c : cases) {
    market.packet->Clear();
    importer.Questions.clear();
    // Replaces whatever the previous case left in the queue, so that each case starts with exactly
    // its own script.
    importer.Answers.assign(c.answers.begin(), c.answers.end());
    EXPECT_EQ(Load("three_errors.txt", c.options, c.mode), irPartial);
    EXPECT_EQ(importer.Questions.size(), c.questions);
    EXPECT_EQ(importer.ReadCount(), c.read);
    EXPECT_EQ(importer.LoadCount(), c.loaded);
    EXPECT_EQ(Rows(), c.loaded);
  }
  // The plain importer goes on after every error without asking.
  market.packet->Clear();
  TVyxTextImporter plain(market.packet, nullptr);
  EXPECT_EQ(plain.LoadFromFile(Fixture("three_errors.txt"), QString(), imNormal, {}, nullptr), irPartial);
  EXPECT_EQ(plain.LoadCount(), 4);
}

// In verbose mode the path follows in parentheses after the closing full stop, as it does for
// errors of the whole file.
TEST_F(TextImport, VerboseQuestionsEndWithTheFileName) {
  importer.Answers = {iaNo};
  EXPECT_EQ(Load("lengths.txt", {}, imVerboose), irPartial);
  ASSERT_EQ(importer.Questions.size(), 1);
  EXPECT_EQ(importer.Questions[0], QStringLiteral("Error in line #2, column \"COMMENT\":\r\nallowed length exceeded.(%1)")
                                       .arg(Fixture("lengths.txt")));
}

// A loader that changes, refuses and rejects, and records what it is told.
class RecordingLoader : public IVyxTextImporterEx, public rtl::RefCounted {
public:
  QStringList Bound;
  int Finished = 0;
  TVyxImportResult Result = irFailed;
  // Start at -2 because a failed import reports -1 as its read count; a value of -2 therefore
  // means that ImportFinished was not called.
  int Read = -2, Loaded = -2;
  bool Raise = false;
  QStringList NullAsked;

  void CheckImportColumns(const TImportHeader& Columns) override {
    // A header column that was not bound is recorded as "-", so Bound keeps one item for each
    // header column, in order.
    for (const TImportHeaderEntry& e : Columns) Bound << (e.Column ? e.Column->Name() : QStringLiteral("-"));
  }
  void CheckImportSecurity(table::TVyxRecord*) override {}
  // The exception rejects only this record: the importer turns it into a question for that line
  // and goes on with the next one.
  void CheckImportRecord(table::TVyxRecord* Row) override {
    if (Row->GetDataN(QStringLiteral("SECCODE")).ToString() == QStringLiteral("D"))
      throw rtl::Exception(QStringLiteral("rejected by the loader"));
  }
  bool AllowNullReference(table::TVyxColumn* Column) override {
    NullAsked << Column->Name();
    return true;
  }
  // Overwrites the values of the previous import, while Finished keeps counting, so a test can
  // check both the last outcome and the number of calls.
  void ImportFinished(TVyxImportMode, bool RaiseErrors, TVyxImportResult R, int ReadCount, int LoadCount) override {
    ++Finished;
    Raise = RaiseErrors;
    Result = R;
    Read = ReadCount;
    Loaded = LoadCount;
  }
  // Value and Accept are passed by reference, so this can replace the text before the master row
  // is looked up: L99 becomes L01 and is found. Setting Accept to false leaves the column unset
  // without failing the record.
  void FieldRead(table::TVyxColumn* Column, rtl::Variant& Value, bool& Accept) override {
    if (Value.IsNull()) return;
    if (Column->Name() == QLatin1String("ACCOUNT") && Value.ToString() == QLatin1String("L99")) Value = QStringLiteral("L01");
    if (Column->Name() == QLatin1String("FIRMNAME") && Value.ToString() == QLatin1String("Nobody")) Accept = false;
  }
};

TEST_F(TextImport, TheLoaderChecksChangesAndIsToldTheOutcome) {
  // The test holds its own reference, so the loader and its records outlive both imports below.
  rtl::Ref<RecordingLoader> loader(new RecordingLoader);
  EXPECT_EQ(Load("references.txt", {}, imNormal, loader), irPartial);
  EXPECT_EQ(loader->Bound, (QStringList{QStringLiteral("SECCODE"), QStringLiteral("ACCOUNT"), QStringLiteral("FIRMNAME")}));
  // B's account was changed to a known one; D's firm was refused and left unset,
  // and then the loader rejected D; E's empty firm was allowed by the loader.
  EXPECT_EQ(loader->NullAsked, QStringList{QStringLiteral("FIRMNAME")});
  ASSERT_EQ(Rows(), 4);
  EXPECT_EQ(Text(Row(1), "ACCOUNT"), QStringLiteral("L01"));
  EXPECT_TRUE(IsNull(Row(3), "FIRMID"));
  ASSERT_EQ(importer.Questions.size(), 1);
  // The loader's message gets the line prefix and the final full stop from the importer. No column
  // is named, as the rejection concerns the whole record.
  EXPECT_EQ(importer.Questions[0], QStringLiteral("Error in line #4:\r\nrejected by the loader."));
  EXPECT_EQ(loader->Finished, 1);
  EXPECT_EQ(loader->Result, irPartial);
  EXPECT_EQ(loader->Read, 5);
  EXPECT_EQ(loader->Loaded, 4);
  EXPECT_FALSE(loader->Raise);

  // Told also of a failed import that raises.
  EXPECT_THROW(Load("no_header.txt", {ioRaiseErrors}, imNormal, loader), EImportFileError);
  // The count rises although LoadFromFile threw, so the loader is told before the exception
  // reaches the caller.
  EXPECT_EQ(loader->Finished, 2);
  EXPECT_EQ(loader->Result, irFailed);
  EXPECT_EQ(loader->Read, -1);
  EXPECT_TRUE(loader->Raise);
}

class RecordingProgress : public table::IProgressIndicator {
public:
  QString Status;
  int Count = -1, Steps = 0, Stops = 0;
  table::TIndicatorCounterStyle Style = table::icsNone;
  void Start(const QString& S, int C, table::TIndicatorCounterStyle St) override {
    Status = S;
    Count = C;
    Style = St;
  }
  void Range(int) override {}
  // Adds up the deltas rather than counting calls, so the total stays comparable if several steps
  // are reported at once.
  void Step(int Delta) override { Steps += Delta; }
  void Stop() override { ++Stops; }
};

TEST_F(TextImport, ProgressCountsLinesAndNamesTheFile) {
  RecordingProgress progress;
  // A separate importer is needed because the fixture's own was built without an indicator. Being
  // the plain class, it goes on after the failed record without asking.
  TVyxTextImporter withProgress(market.packet, &progress);
  importer.Answers = {iaNo};
  EXPECT_EQ(withProgress.LoadFromFile(Fixture("multiline.txt"), QString(), imNormal, {}, nullptr), irPartial);
  // Only the file name appears in the status, not the path that was passed in.
  EXPECT_EQ(progress.Status, QStringLiteral("Loading packet \"multiline.txt\"..."));
  EXPECT_EQ(progress.Count, 8);
  EXPECT_EQ(progress.Style, table::icsPercent);
  EXPECT_EQ(progress.Steps, 3);
  // Exactly one Stop is expected, even though one record of the file fails.
  EXPECT_EQ(progress.Stops, 1);
}

TEST_F(TextImport, TranslatedTextsReplaceTheDefaults) {
  // The importer already exists at this point, so the test also shows that the text is looked up
  // when the error occurs and not when the importer is built.
  foundation::Translator().Replace(QStringLiteral("Vyx.Import"), QStringLiteral("ImportNoHeader"),
                                   QStringLiteral("Keine Spaltenköpfe"));
  EXPECT_EQ(Load("no_header.txt"), irFailed);
  // Removed before the assertions, since a failing ASSERT returns at once and would leave the
  // replaced text in the shared translator for later tests.
  foundation::Translator().Delete(QStringLiteral("Vyx.Import"), QStringLiteral("ImportNoHeader"));
  ASSERT_EQ(importer.Errors.size(), 1);
  EXPECT_EQ(importer.Errors[0], QStringLiteral("Keine Spaltenköpfe"));
}

}  // namespace

}  // namespace text_import_test
