/*
 * Checks the formatters that turn stored values into one-line cell texts and fuller hints.
 * CollapseWhitespace is tested alone first, then through the multiline and transaction log
 * formatters. The last two tests need TransactionTextsDouble, which installs itself as the global
 * provider of summaries and message joiners, so it is declared before the formatter is used. The
 * message test also needs a main window double, whose behaviour flags decide whether slices are
 * joined.
 */
#include <gtest/gtest.h>

#include "foundation/main_window_double.h"
#include "marketdata/render/cell_formatters.h"
#include "marketdata/render/transaction_texts.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "table/xml_filters.h"
#include "vyx_test.h"

using namespace marketdata;
using namespace table;

namespace {

// The transaction framework's stand-in: a summary that shows what it was
// given, and messages joined from every row of the view.
class TransactionTextsDouble : public ITransactionTexts {
public:
  // Installs itself for its own lifetime and leaves none behind, so two of these must not overlap:
  // the first to go would uninstall the other.
  TransactionTextsDouble() { SetTransactionTexts(this); }
  ~TransactionTextsDouble() override { SetTransactionTexts(nullptr); }

  QString DescribeTransaction(const QString& Name, TVyxParams* Params) override {
    QString text = Name;
    for (int i = 0; i < Params->Count(); ++i)
      text += QStringLiteral("\n  ") + Params->GetItem(i)->Name() + QLatin1Char('=') + Params->GetItem(i)->Value().ToString();
    return text;
  }
  std::unique_ptr<IMessageAggregator> NewMessageAggregator() override {
    class Aggregator : public IMessageAggregator {
    public:
      // The flag is copied when the aggregator is made, so a later change of the double's fCorrect
      // reaches only aggregators made after it.
      explicit Aggregator(bool Correct) : fCorrect(Correct) {}
      // Row is ignored and the whole view is joined. Dropping five characters fits a prefix such
      // as "[1/2]" with one digit on each side. The text is appended to, so a second call on the
      // same aggregator would repeat it.
      void SetCurrent(TVyxView* Source, TVyxRecord* Row) override {
        for (int i = 0; i < Source->Records()->Count(); ++i)
          fText += Source->Records()->GetItem(i)->GetDataN(QStringLiteral("MSGTEXT")).ToString().mid(5);
      }
      QString Text() const override { return fText; }
      bool Correct() const override { return fCorrect; }

    private:
      bool fCorrect;
      QString fText;
    };
    return std::make_unique<Aggregator>(fCorrect);
  }

  bool fCorrect = true;
};

}  // namespace

TEST(CellFormatters, CollapseWhitespaceMakesEveryControlRunOneBlank) {
  struct Case { QString text, expect; };
  // A run of control characters and blanks becomes one blank even at the ends, so nothing is
  // trimmed: "  x " gives " x ". Codes 0 and 0x7F are not part of such a run. The literal before
  // "c" is split because c is a hex digit and would otherwise be read into the \x1F escape.
  const Case cases[] = {
      {QStringLiteral("a\r\n  b"), QStringLiteral("a b")},
      {QStringLiteral("  x "), QStringLiteral(" x ")},
      {QString(), QString()},
      {QStringLiteral("    "), QStringLiteral(" ")},
      {QStringLiteral("a\tb\x01\x1F" "c"), QStringLiteral("a b c")},
      {QString(QChar(0)) + QStringLiteral(" \x7F!"), QString(QChar(0)) + QStringLiteral(" \x7F!")},  // code 0 stays
  };
  for (const auto& c : cases) EXPECT_EQ(CollapseWhitespace(c.text), c.expect) << c.text.toStdString();
}

TEST(CellFormatters, MultilineShowsOneLineAndHintsTheWholeText) {
  VyxPtr<TVyxTable> table(new TVyxTable(QStringLiteral("T")));
  TVyxColumn* text = table->Columns()->Add(QStringLiteral("TEXT"), dtAnsiString);
  text->SetLength(40);
  TVyxRecord* row = table->Insert({QStringLiteral("first line\r\nsecond  line")});
  rtl::Ref<TMultilineFormatter> formatter(new TMultilineFormatter);
  EXPECT_EQ(formatter->Format(text, row, row->GetDataC(text)), QStringLiteral("first line second line"));
  // The hint keeps the line break and the double blank that the cell text loses.
  EXPECT_EQ(formatter->GetHint(text, row), QStringLiteral("first line\r\nsecond  line"));
  TVyxRecord* empty = table->Insert({rtl::Variant::Null()});
  EXPECT_EQ(formatter->Format(text, empty, rtl::Variant::Null()), QString());
}

TEST(CellFormatters, TranslogSummarisesTheLoggedParametersOnOneLine) {
  TransactionTextsDouble texts;
  VyxPtr<TVyxTable> log(new TVyxTable(QStringLiteral("SYS_TRANSLOG")));
  TVyxColumn* name = log->Columns()->Add(QStringLiteral("TRANSNAME"), dtAnsiString);
  name->SetLength(20);
  TVyxColumn* params = log->Columns()->Add(QStringLiteral("PARAMS"), dtMemoString);
  params->SetLength(2000);
  // The parameters are stored as XML text, as the formatter expects to read them back from the
  // PARAMS column.
  TVyxParams set;
  set.Add(QStringLiteral("SECCODE"), QStringLiteral("AAA"));
  set.Add(QStringLiteral("QUANTITY"), 5);
  const QString xml = ParamsToXmlText(&set);
  TVyxRecord* row = log->Insert({QStringLiteral("ORDER"), xml});
  // The formatter is given the TRANSNAME column but is asked to format PARAMS: the name at the
  // start of the summary comes from the other column of the same row.
  rtl::Ref<TTranslogFormatter> formatter(new TTranslogFormatter(name));
  EXPECT_EQ(formatter->Format(params, row, row->GetDataC(params)), QStringLiteral("ORDER SECCODE=AAA QUANTITY=5"));
  // With null parameters the summary is the transaction name alone.
  TVyxRecord* bare = log->Insert({QStringLiteral("CANCEL"), rtl::Variant::Null()});
  EXPECT_EQ(formatter->Format(params, bare, rtl::Variant::Null()), QStringLiteral("CANCEL"));
}

TEST(CellFormatters, MessageSlicesJoinOnlyWhenLongMessagesAreAllowed) {
  TransactionTextsDouble texts;
  MainWindowDouble main;
  VyxPtr<TVyxTable> messages(new TVyxTable(QStringLiteral("BCMESSAGES")));
  TVyxColumn* text = messages->Columns()->Add(QStringLiteral("MSGTEXT"), dtAnsiString);
  text->SetLength(40);
  TVyxRecord* first = messages->Insert({QStringLiteral("[1/2]Hello, ")});
  messages->Insert({QStringLiteral("[2/2]world")});
  // "Plain" is exactly five characters, so the double's cut leaves nothing of it and the joined
  // text stays "Hello, world".
  TVyxRecord* plain = messages->Insert({QStringLiteral("Plain")});
  rtl::Ref<TBCMessageTextFormatter> formatter(new TBCMessageTextFormatter);
  EXPECT_EQ(formatter->GetText(text, first), QStringLiteral("[1/2]Hello, "));
  // The same formatter is asked before and after, so the flag must be read on each call and not
  // kept from construction.
  main.fBehaviour.Include(foundation::ibAllowLongBCMessages);
  EXPECT_EQ(formatter->GetText(text, first), QStringLiteral("Hello, world"));
  EXPECT_EQ(formatter->Format(text, first, first->GetDataC(text)), QStringLiteral("Hello, world"));
  EXPECT_EQ(formatter->GetHint(text, first), QStringLiteral("Hello, world"));
  // A row without a slice prefix keeps its own text even with joining allowed; the double would
  // have returned "Hello, world" for it.
  EXPECT_EQ(formatter->GetText(text, plain), QStringLiteral("Plain"));
  // When the aggregator reports that the slices do not fit together, the row falls back to its raw
  // text, prefix included.
  texts.fCorrect = false;
  EXPECT_EQ(formatter->GetText(text, first), QStringLiteral("[1/2]Hello, "));
}
