/*
 * Drives the import's question and summary dialogs without a user. WhenModal takes a handler that
 * checks the dialog and clicks a button, and the click lets the waiting call return its answer.
 * The handler has to be set up before the call that opens the dialog, because that call comes back
 * only once the dialog is closed. One test asks a single question directly, the other runs an
 * import from a fixture file.
 */
#include "windows/import_dialogs.h"

#include <gtest/gtest.h>

#include "vyx_test.h"

#include <QCheckBox>
#include <QPushButton>
#include <QTextEdit>

#include "forms/base_form.h"
#include "forms/task_dialog.h"
#include "forms/forms_test_helpers.h"
#include "marketdata/import_test_support.h"
#include "table/table.h"

using forms::TTaskDialog;

namespace {

// A widget of another class records a failure and gives null without ending the test.
TTaskDialog* AsTaskDialog(QWidget* W) {
  auto* d = qobject_cast<TTaskDialog*>(W);
  EXPECT_NE(d, nullptr);
  return d;
}

class ImportDialogs : public ::testing::Test {
protected:
  void SetUp() override { EnsureFormsApplication(); }
};

TEST_F(ImportDialogs, QuestionDefaultsToNoAndOffersDontAskAgain) {
  struct Case { bool tick; int button; bool yes; bool dontAsk; };
  // button: -1 the default button, else its index (0 Yes, 1 No).
  const Case cases[] = {{false, -1, false, false}, {true, 0, true, true}, {false, 0, true, false}, {true, 1, false, true}};
  for (const Case& c : cases) {
    windows::TImportTaskDialogs dialogs(nullptr);
    WhenModal([&](QWidget* w) {
      TTaskDialog* d = AsTaskDialog(w);
      ASSERT_EQ(d->Buttons().size(), 2u);
      EXPECT_EQ(d->Kind(), forms::mtError);
      EXPECT_EQ(d->DefaultButtonControl(), d->Buttons()[1]);
      EXPECT_EQ(d->MainInstruction()->toPlainText(), QStringLiteral("Continue loading Orders?"));
      EXPECT_EQ(d->ContentText()->toPlainText(), QStringLiteral("Error in line #3:\ninvalid security."));
      ASSERT_NE(d->CheckBox(), nullptr);
      EXPECT_FALSE(d->CheckBox()->isHidden());
      d->CheckBox()->setChecked(c.tick);
      (c.button < 0 ? d->DefaultButtonControl() : d->Buttons()[size_t(c.button)])->click();
    });
    // Starts as the opposite of the expected answer, so the check below passes only if AskContinue
    // writes it.
    bool dontAsk = !c.dontAsk;
    EXPECT_EQ(dialogs.AskContinue(QStringLiteral("Continue loading Orders?"),
                                  QStringLiteral("Error in line #3:\r\ninvalid security."), dontAsk),
              c.yes);
    EXPECT_EQ(dontAsk, c.dontAsk);
  }
}

// The whole import through the task dialogs: yes-to-all on the first question,
// then the summary.
TEST_F(ImportDialogs, ImportAsksOnceThenSummarises) {
  import_test::ImportMarket market;
  windows::TImportTaskDialogs dialogs(nullptr);
  marketdata::TVyxIvraImporter importer(market.packet, nullptr, nullptr);
  int shown = 0;
  QString summary;
  WhenModal([&](QWidget* w) {
    ++shown;
    TTaskDialog* d = AsTaskDialog(w);
    d->CheckBox()->setChecked(true);
    // Set up before Yes is clicked, because that click lets the import run on to its summary,
    // which is a modal dialog too.
    WhenModal([&](QWidget* w2) {
      ++shown;
      TTaskDialog* s = AsTaskDialog(w2);
      EXPECT_EQ(s->Kind(), forms::mtInformation);
      EXPECT_EQ(s->Buttons().size(), 1u);
      summary = s->ContentText()->toPlainText();
      s->Buttons()[0]->click();
    });
    d->Buttons()[0]->click();
  });
  EXPECT_EQ(importer.LoadFromFile(&dialogs, import_test::Fixture("three_errors.txt"), QStringLiteral("Orders"),
                                  table::mktAnything, marketdata::imNormal, {}, nullptr),
            marketdata::irPartial);
  // One question and one summary: the ticked box with Yes also answers for the errors that follow.
  EXPECT_EQ(shown, 2);
  EXPECT_EQ(summary, QStringLiteral("6 records read, 4 records loaded."));
  EXPECT_EQ(importer.LoadCount(), 4);
}

}  // namespace
