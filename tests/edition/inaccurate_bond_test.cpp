/*
 * Checks how a bond is classed from the QUOTEBASIS and REMARKS of its SECURITIES row, and what is
 * built on that class: the stored flag, the warning text, the hint, the question put to the user
 * and the check made on an order. Bonds sets up a store with one such table, and most tests add
 * rows to it and pass them straight to the validator's static functions. Where a dialog is
 * expected, its answer is queued with WhenModal before the call that opens it, since that call
 * returns only once the dialog is answered. The last tests reach the same check through the
 * validation manager and repeat it on a table laid out differently.
 */
#include "edition/inaccurate_bond.h"

#include <gtest/gtest.h>

#include <QCheckBox>
#include <QPushButton>

#include "../forms/forms_test_helpers.h"
#include "edition/edition_texts.h"
#include "forms/base_form.h"
#include "forms/task_dialog.h"
#include "reference_tables.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "transactions/validation_manager.h"

namespace edition {
namespace {

QString B(const char* Text) { return QString::fromLatin1(Text); }

// The store member is built before the constructor body runs, so AddTable can already use it
// there. The table and its rows are handled as plain pointers and must not be used once the Bonds
// object has gone.
struct Bonds {
  Bonds() {
    EnsureFormsApplication();
    InitEditionTexts();
    secs = mdtest::AddTable(store.get(), "SECURITIES",
                            {{"SECBOARD", table::dtAnsiString, 4}, {"SECCODE", table::dtAnsiString, 12},
                             {"QUOTEBASIS", table::dtChar, 1}, {"REMARKS", table::dtAnsiString, 10},
                             {"INACCURATEBOND", table::dtBoolean}},
                            "SECBOARD,SECCODE");
  }
  // The board is fixed and the table is keyed by board and code, so each call on one store needs a
  // new Code. A null Remarks leaves the column unset instead of writing an empty text.
  table::TVyxRecord* Bond(const char* Code, const char* Basis, const char* Remarks) {
    table::TVyxRecord* row = mdtest::AddRow(secs, {{"SECBOARD", B("SMBD")}, {"SECCODE", B(Code)}, {"QUOTEBASIS", B(Basis)}});
    if (Remarks) mdtest::SetValue(row, "REMARKS", B(Remarks));
    return row;
  }
  mdtest::Store store;
  table::TVyxTable* secs;
};

// What the dialog offered, and the answer given.
struct Asked {
  QStringList buttons;
  bool checkBox = false;
  QString caption, text;
};

TEST(InaccurateBond, ClassifiesByQuoteBasisAndRemarkLetters) {
  Bonds b;
  struct Case {
    const char *basis, *remarks;
    TInaccurateBond expect;
  };
  // One known letter anywhere in the remarks is enough: "xD" is inaccurate through its D. Unknown
  // letters count for nothing, and letter case matters, so "a" leaves the bond accurate. The quote
  // basis is decisive first, so "E" with "A" is no bond at all.
  const Case cases[] = {{"F", "XYZ", ibAccurate}, {"F", nullptr, ibAccurate}, {"F", "A", ibInaccurate},
                        {"F", "xD", ibInaccurate}, {"E", "A", ibNotABond}, {"F", "a", ibAccurate}};
  int no = 0;
  for (const Case& c : cases) {
    // The counter gives the codes B1 to B6, which keeps the keys distinct. The text behind
    // qPrintable lives until the end of this statement, long enough for the call.
    table::TVyxRecord* row = b.Bond(qPrintable(QString("B%1").arg(++no)), c.basis, c.remarks);
    EXPECT_EQ(TInaccurateBondValidator::BondHasInaccurateParams(row), c.expect) << c.basis << " " << (c.remarks ? c.remarks : "-");
    // The main window fills the flag while the changed row is written.
    row->Edit();
    // Filling needs a row in edit state, hence the Edit before it and the Post after it. The
    // column carries three states: null for a row that is not a bond, false for an accurate bond
    // and true for an inaccurate one.
    TInaccurateBondValidator::FillInaccurateBondFlag(row);
    row->Post();
    if (c.expect == ibNotABond) EXPECT_TRUE(row->GetIsNullN("INACCURATEBOND"));
    else EXPECT_EQ(table::AsBoolean(row, "INACCURATEBOND"), c.expect == ibInaccurate);
  }
  // A missing row is answered like a row that is not a bond, so callers may pass on a failed
  // lookup.
  EXPECT_EQ(TInaccurateBondValidator::BondHasInaccurateParams(nullptr), ibNotABond);
}

TEST(InaccurateBond, TheMessageHasOneLinePerLetterInRemarksOrder) {
  Bonds b;
  const QString head = B("Attention! This security is marked with the following flags:\r\n");
  EXPECT_EQ(TInaccurateBondValidator::GetBondInaccurateParams(b.Bond("AD", "F", "AD")),
            head + QString::fromUtf8("\r\n\t\u2022 incorrect accured interest value"
                                     "\r\n\t\u2022 the fixing date exceeds the coupon period end date"));
  // A repeated letter is not merged and an unknown one adds no line: "MXM" gives two equal lines
  // for its two Ms and nothing for X.
  EXPECT_EQ(TInaccurateBondValidator::GetBondInaccurateParams(b.Bond("MXM", "F", "MXM")),
            head + QString::fromUtf8("\r\n\t\u2022 general meeting of bondholders"
                                     "\r\n\t\u2022 general meeting of bondholders"));
  // Without any known letter the heading is left out too, so an empty text means there is nothing
  // to warn about.
  EXPECT_EQ(TInaccurateBondValidator::GetBondInaccurateParams(b.Bond("OK", "F", "XYZ")), QString());
  TInaccurateBondValidator::THinter hinter;
  table::TVyxRecord* bond = b.Bond("HINT", "F", "S");
  // The hint is taken from the row alone here: the column passed is null.
  EXPECT_EQ(hinter.GetHint(nullptr, bond), TInaccurateBondValidator::GetBondInaccurateParams(bond));
}

// This table lacks both REMARKS and INACCURATEBOND, so classification must cope with a column that
// does not exist, not merely with an empty value.
TEST(InaccurateBond, WithoutRemarksColumnNothingIsABond) {
  mdtest::Store store;
  table::TVyxTable* secs = mdtest::AddTable(store.get(), "SECURITIES",
                                            {{"SECBOARD", table::dtAnsiString, 4}, {"SECCODE", table::dtAnsiString, 12},
                                             {"QUOTEBASIS", table::dtChar, 1}},
                                            "SECBOARD,SECCODE");
  table::TVyxRecord* row = mdtest::AddRow(secs, {{"SECBOARD", B("SMBD")}, {"SECCODE", B("B")}, {"QUOTEBASIS", B("F")}});
  EXPECT_EQ(TInaccurateBondValidator::BondHasInaccurateParams(row), ibNotABond);
  // No dialog answer is queued, because a row that is not a bond has to be accepted without a
  // question.
  EXPECT_EQ(TInaccurateBondValidator::EnsureBondHasNoInaccurateParams(nullptr, row, true), forms::mrYes);
}

TEST(InaccurateBond, AnswersInteractiveAndInBatches) {
  struct Case {
    bool allowAbort;
    const char* button;  // nullptr: the dialog is closed
    bool tick;
    int expect;
  };
  // Closing the dialog counts as No. The tick widens an answer to the whole batch, so Yes becomes
  // mrYesToAll and a ticked dialog that is closed becomes mrNoToAll. Abort is reached only where
  // allowAbort is true.
  const Case cases[] = {{false, "Yes", false, forms::mrYes},   {false, "No", false, forms::mrNo},
                        {false, nullptr, false, forms::mrNo},  {true, "Yes", true, forms::mrYesToAll},
                        {true, "No", true, forms::mrNoToAll},  {true, "Abort", false, forms::mrAbort},
                        {true, "Yes", false, forms::mrYes},    {true, nullptr, true, forms::mrNoToAll}};
  for (const Case& c : cases) {
    Bonds b;
    table::TVyxRecord* bond = b.Bond("AD", "F", "AD");
    // The callback holds its own share of this record and its own copy of the case, so neither
    // depends on this loop pass still running when the dialog appears.
    auto asked = std::make_shared<Asked>();
    WhenModal([asked, c](QWidget* Dialog) {
      auto* d = qobject_cast<forms::TTaskDialog*>(Dialog);
      // A failed assertion leaves only the callback, not the test. The record then keeps its
      // defaults and the checks after the call report the difference.
      ASSERT_NE(d, nullptr);
      // The ampersand marks a keyboard shortcut in the label. It is removed from a copy of the
      // text, so the button itself is unchanged.
      for (QPushButton* button : d->Buttons()) asked->buttons << button->text().remove('&');
      asked->checkBox = d->CheckBox() && !d->CheckBox()->isHidden();
      asked->caption = d->windowTitle();
      // The box must be ticked before the dialog is answered, since the result combines the tick
      // with the button.
      if (c.tick && d->CheckBox()) d->CheckBox()->setChecked(true);
      if (!c.button) {
        d->reject();
        return;
      }
      for (QPushButton* button : d->Buttons())
        if (button->text().remove('&') == B(c.button)) button->click();
    });
    EXPECT_EQ(TInaccurateBondValidator::EnsureBondHasNoInaccurateParams(nullptr, bond, c.allowAbort), c.expect)
        << c.allowAbort << " " << (c.button ? c.button : "closed") << " " << c.tick;
    // The Abort button and the check box appear together or not at all: both belong to the batch
    // form of the question.
    EXPECT_EQ(asked->buttons.contains(B("Abort")), c.allowAbort);
    EXPECT_EQ(asked->checkBox, c.allowAbort);
    EXPECT_EQ(asked->caption, B("Enter an order for a bond that has inaccurate parameters?"));
  }
}

TEST(InaccurateBond, AnOrderOnAnInaccurateBondAsksAndNoStopsIt) {
  Bonds b;
  b.Bond("SIMBOND3", "F", "AD");
  b.Bond("SIMBOND1", "F", nullptr);
  RegisterInaccurateBondValidator();
  transactions::TValidationManager manager(b.store.get());
  table::TVyxParams params;
  // The transaction carries only the security's key. The remarks have to be found through the
  // manager's store, which is why the bonds were added there first.
  params.Put(B("SECBOARD"), B("SMBD"));
  params.Put(B("SECCODE"), B("SIMBOND3"));
  bool asked = false;
  WhenModal([&asked](QWidget* Dialog) {
    asked = true;
    // Closing gives mrNo, and the manager must hand that back as its own result so that the order
    // is stopped.
    Dialog->close();
  });
  EXPECT_EQ(manager.ValidateTransaction(nullptr, B("ORDER"), &params, transactions::tvmInteractive, false),
            forms::mrNo);
  EXPECT_TRUE(asked);
  params.Put(B("SECCODE"), B("SIMBOND1"));
  EXPECT_EQ(manager.ValidateTransaction(nullptr, B("NEGDEAL"), &params, transactions::tvmInteractive, false),
            forms::mrYes)
      << "an accurate bond asks nothing";
  // Parameters that name no security have nothing to check and pass, even in batch mode.
  table::TVyxParams noSecurity;
  EXPECT_EQ(manager.ValidateTransaction(nullptr, B("QUOTE"), &noSecurity, transactions::tvmBatch, true), forms::mrYes);
}

TEST(InaccurateBond, ANewSecuritiesTableIsReadAfterTheOldOneGoes) {
  {
    // The inner block destroys the first store before the second is built, so anything remembered
    // about the first table is stale by then.
    Bonds first;
    EXPECT_EQ(TInaccurateBondValidator::BondHasInaccurateParams(first.Bond("A", "F", "A")), ibInaccurate);
  }
  mdtest::Store store;
  // The columns are shifted on purpose. QUOTEBASIS was at position 2 and is now at 1, while
  // position 2 holds the integer FLAGS. A column position kept from the first table would read the
  // wrong field and miss the bond.
  table::TVyxTable* secs = mdtest::AddTable(store.get(), "SECURITIES",
                                            {{"SECCODE", table::dtAnsiString, 12}, {"QUOTEBASIS", table::dtChar, 1},
                                             {"FLAGS", table::dtInteger}, {"REMARKS", table::dtAnsiString, 10}},
                                            "SECCODE");
  table::TVyxRecord* row = mdtest::AddRow(secs, {{"SECCODE", B("B")}, {"QUOTEBASIS", B("F")}, {"REMARKS", B("C")}});
  EXPECT_EQ(TInaccurateBondValidator::BondHasInaccurateParams(row), ibInaccurate);
}

}  // namespace
}  // namespace edition
