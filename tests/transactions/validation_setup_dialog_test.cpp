// The order validation setup: the formats of its number edits, and over a
// session logged on to the simulator the rules it writes for one security
// or a whole board, the range check before writing, the edits a kind uses,
// the three answers on closing with edits not applied, the rules file kept
// for the next session, and a deleted price rule giving the security's rule
// text back.
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>

#include "connection/session/simulated_session.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/engine_settings.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/security_frame.h"
#include "transactions/transactions_test_host.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/validation_manager.h"
#include "transactions/validation_setup_dialog.h"

namespace validation_setup_dialog_test {

using namespace transactions;
using zyntest::WaitUntil;

namespace {

QString S(const char* Text) { return QString::fromLatin1(Text); }

// Checks the formats as a plain result of their inputs, with no dialog or session. Each case
// expects one format for the value edit and one for the bounds.
TEST(ValidationEditFormats, FollowTheParameterTheSecurityAndTheMarket) {
  using controls::nefFixed;
  using controls::nefFloat;
  using controls::nefInteger;
  // The fields before Value are the inputs, copied one by one in the loop. A format lists its
  // maximum length, precision, step, kind of number and whether a negative number is accepted.
  struct Case {
    const char* Parameter;
    bool HasSecurity;
    int PriceDecimals, StepDecimals;
    double Step;
    bool CcpRepo;
    int ParameterDecimals;
    bool BigPrice, Currency;
    TValidationEditFormat Value, Bounds;
  };
  // With four decimals and a step of 0.0005 a price bound has 9 characters, and a big price widens
  // it to 16. On the CCP REPO board the precision goes from 2 to the step's 4, and the lengths
  // grow by the same two, 16 to 18 and 9 to 11. A step of 0 with three decimals becomes 0.001. For
  // QTY the value edit keeps the price's digits, while the bounds follow the parameter's own.
  const Case cases[] = {
      // No security: two decimals, no step (one unit of the last digit).
      {"PRICE", false, 0, 0, 0, false, 2, false, false, {16, 2, 0.01, nefFixed, false}, {9, 2, 0.01, nefFixed, false}},
      {"PRICE", true, 4, 4, 0.0005, false, 4, false, false, {16, 4, 0.0005, nefFixed, false},
       {9, 4, 0.0005, nefFixed, false}},
      {"PRICE", true, 4, 4, 0.0005, false, 4, true, false, {16, 4, 0.0005, nefFixed, false},
       {16, 4, 0.0005, nefFixed, false}},
      {"PRICE", true, 0, 0, 0, false, 0, false, false, {16, 0, 1, nefInteger, false}, {9, 0, 1, nefInteger, false}},
      // The currency market quotes negative prices.
      {"PRICE", true, 2, 2, 0.01, false, 2, false, true, {16, 2, 0.01, nefFixed, true}, {9, 2, 0.01, nefFixed, true}},
      // A CCP REPO board takes the decimals of the step.
      {"PRICE", true, 2, 4, 0.0001, true, 2, false, false, {18, 4, 0.0001, nefFixed, false},
       {11, 4, 0.0001, nefFixed, false}},
      {"DISCOUNT", true, 2, 2, 0.01, false, 2, false, false, {16, 2, 0.01, nefFixed, true},
       {9, 2, 0.01, nefFixed, true}},
      {"REPORATE", true, 3, 3, 0, false, 3, true, false, {16, 3, 0.001, nefFixed, true},
       {16, 3, 0.001, nefFixed, true}},
      {"QTY", true, 2, 2, 0.01, false, 0, false, false, {16, 2, 0.01, nefFixed, false}, {10, 0, 1, nefInteger, false}},
      {"QTY", true, 2, 2, 0.01, false, 0, true, false, {16, 2, 0.01, nefFixed, false}, {10, 0, 1, nefInteger, false}},
      {"VALUE", true, 2, 2, 0.01, false, 2, true, false, {16, 2, 0.01, nefFixed, false}, {16, 2, 0.01, nefFixed, false}},
      // An amount has no fixed digits: a floating edit.
      {"AMOUNT", true, 2, 2, 0.01, false, -1, false, false, {16, 2, 0.01, nefFixed, false},
       {16, -1, 1, nefFloat, false}},
  };
  for (const Case& c : cases) {
    TValidationEditFormatInputs in;
    in.Parameter = S(c.Parameter);
    in.HasSecurity = c.HasSecurity;
    in.PriceDecimals = c.PriceDecimals;
    in.StepDecimals = c.StepDecimals;
    in.Step = c.Step;
    in.CcpRepoBoard = c.CcpRepo;
    in.ParameterDecimals = c.ParameterDecimals;
    in.BigPrice = c.BigPrice;
    in.CurrencyMarket = c.Currency;
    const TValidationEditFormats f = ValidationEditFormats(in);
    // Several cases share a parameter, so the label adds what tells them apart when one fails.
    const std::string label = std::string(c.Parameter) + (c.HasSecurity ? " sec" : "") + (c.BigPrice ? " big" : "");
    EXPECT_EQ(f.Value, c.Value) << label << " value " << f.Value.MaxLength << '/' << f.Value.Precision;
    EXPECT_EQ(f.Bounds, c.Bounds) << label << " bounds " << f.Bounds.MaxLength << '/' << f.Bounds.Precision;
  }
  // The big-quantity market gives quantities sixteen characters.
  TValidationEditFormatInputs qty;
  // The bounds have 10 characters in both QTY cases above, with and without big prices. Only the
  // big-quantity flag takes them to 16.
  qty.Parameter = S("QTY");
  qty.ParameterDecimals = 0;
  qty.BigQuantity = true;
  EXPECT_EQ(ValidationEditFormats(qty).Bounds.MaxLength, 16);
}

// Runs the dialog over a live session with the simulator. SetUp logs on, loads and selects boards,
// and takes the session's validator and rules table. A test then opens the dialog, works its
// controls through the helpers and reads the outcome from Rules, while Script answers the modal
// dialogs in the order they come.
class SetupOnSimulator : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  void SetUp() override {
    // Done before Start, so the session can make its validator from the registered class. The cast
    // further down relies on getting a TValidationManager.
    RegisterValidationManager();
    Start();
    ASSERT_TRUE(Logon()) << fReports.join(u'\n').toStdString();
    ASSERT_TRUE(Load("BOARDS"));
    ASSERT_TRUE(Load("SECURITIES"));
    fManager->SelectBoards({S("SMST"), S("SMBD"), S("SMNG")});
    table::TVyxTable* boards = fManager->FindVyxTable(S("BOARDS"));
    // The selection is not taken as done when SelectBoards returns, so the rows are polled until
    // each selected board in the table reads as chosen.
    ASSERT_TRUE(WaitUntil([&] {
      // The market may have boards beyond the three selected; only these count.
      const QStringList selected{S("SMST"), S("SMBD"), S("SMNG")};
      for (int i = 0; i < boards->Records()->Count(); ++i) {
        table::TVyxRecord* row = boards->Records()->GetRecord(i);
        if (!selected.contains(row->GetDataN(S("BOARDID")).ToString())) continue;
        const rtl::Variant chosen = row->GetDataN(S("SYS_USERSTATUS"));
        // A null or empty status means not chosen yet, and is tested first so that ToBoolean is
        // asked only about a real value.
        if (chosen.IsNull() || chosen.IsEmpty() || !chosen.ToBoolean()) return false;
      }
      return true;
    }));
    // A failed ASSERT in SetUp skips the test body, so no test runs with a null Validation or
    // Rules.
    Validation = dynamic_cast<TValidationManager*>(fManager->Validator());
    ASSERT_NE(Validation, nullptr);
    Validation->SetMarket(fManager->Market());
    Rules = fStore->Tables()->FindTable(S("SYS_VALIDATION"));
    ASSERT_NE(Rules, nullptr);
    RegisterOrderValidationSetupDialog();
  }
  void TearDown() override {
    // The dialog works on the session's manager and store, so it goes before Stop. TearDown also
    // runs after a SetUp that failed, and deleting a null pointer then does nothing.
    delete Dialog.data();
    // Holds every test of the fixture to its script: a modal dialog without a queued answer fails
    // the test even if the body did not look.
    EXPECT_EQ(Script.Unexpected, 0);
    Stop();
    // An empty class takes back the registration made in SetUp, so it does not carry over to other
    // tests.
    connection::RegisterValidationManagerClass({});
  }

  // Keeps the order of a real opening: create, restore the parameters, show, then choose. Board
  // and Sec are set last, so they win over a board or security given in Params.
  TdlgOrderValidationSetup* Open(const char* Board = "SMST", const char* Sec = "SIMA",
                                 table::TVyxParams* Params = nullptr) {
    Dialog = static_cast<TdlgOrderValidationSetup*>(CreateHBDialog(S(TdlgOrderValidationSetup::kClassName), nullptr,
                                                                   fManager.get(), fStore.get(), nullptr, dmEnter));
    table::TVyxParams none;
    Dialog->RestoreParams(Params ? Params : &none);
    Dialog->show();
    Choose(Board, Sec);
    return Dialog;
  }
  // A null argument clears that choice. UpdateActions is called by hand, so the enabled states are
  // current at once and need no turn of the event loop.
  void Choose(const char* Board, const char* Sec) {
    Dialog->frmSec->lcBoard->SetKeyValue(Board ? rtl::Variant(S(Board)) : rtl::Variant::Null());
    Dialog->frmSec->lcSec->SetKeyValue(Sec ? rtl::Variant(S(Sec)) : rtl::Variant::Null());
    Dialog->UpdateActions();
  }
  // Writes straight to the table, past the dialog, as a rule that was there before. The board is
  // SMST in each case, and SYS_USERSTATUS is left unset, unlike in the rules the dialog writes.
  table::TVyxRecord* AddRule(const char* Sec, const char* Parameter, const char* Kind, double Maximum) {
    table::VyxPtr<table::TVyxRecord> row(Rules->NewRow(true));
    row->SetDataN(S("SECBOARD"), S("SMST"));
    row->SetDataN(S("SECCODE"), S(Sec));
    row->SetDataN(S("PARAMETER"), S(Parameter));
    row->SetDataN(S("VALIDATION"), S(Kind));
    row->SetDataN(S("MAXIMUM"), Maximum);
    table::TVyxRecord* kept = row.get();
    Rules->Records()->Add(std::move(row));
    return kept;
  }
  table::TVyxRecord* Rule(const char* Sec, const char* Parameter) const {
    return Rules->Records()->Find({S("SMST"), S(Sec), S(Parameter)});
  }
  // A missing rule reads as "none", so one comparison covers both absence and value, and the case
  // tables can name either.
  QString Maximum(const char* Sec, const char* Parameter = "PRICE") const {
    table::TVyxRecord* row = Rule(Sec, Parameter);
    return row ? row->GetDataN(S("MAXIMUM")).ToString() : QStringLiteral("none");
  }
  // A MAX rule on PRICE with the given maximum, typed as the user would.
  void EnterMax(const char* Maximum) {
    // The parameter and the kind come first, because a change of kind empties and disables the
    // edits it does not use. EditChange is called after setText to stand for the typing, and the
    // last UpdateActions lets Setup follow the new text.
    Dialog->lcParam->SetKeyValue(S("PRICE"));
    Dialog->lcValType->SetKeyValue(S("MAX"));
    Dialog->UpdateActions();
    Dialog->edMaximum->setText(S(Maximum));
    Dialog->EditChange();
    Dialog->UpdateActions();
  }
  QString SecurityRuleText(const char* Sec) const {
    table::TVyxRecord* sec = fManager->FindVyxTable(S("SECURITIES"))->Records()->Find({S("SMST"), S(Sec)});
    // A security that is not found, a null text and an empty one all give an empty string, so
    // texts from before and after a change compare directly.
    const rtl::Variant text = sec ? sec->GetDataN(S("SYS_VALIDATION")) : rtl::Variant::Null();
    return text.IsNull() || text.IsEmpty() ? QString() : text.ToString();
  }

  // The first of these members to be initialised, so the application exists before the settings
  // and the script are made.
  forms::TerminalApplication* Application = EnsureFormsApplication();
  txtest::TemporarySettings Settings;
  txtest::ModalScript Script;
  TValidationManager* Validation = nullptr;
  table::TVyxTable* Rules = nullptr;
  // Turns null when the dialog is destroyed, by a test or by Qt, so TearDown cannot delete it a
  // second time.
  QPointer<TdlgOrderValidationSetup> Dialog;
};

// An optional column that the rules table lacks hides its control and gets no column in the list.
// The flags panel stays as long as one of its flags is in use.
TEST_F(SetupOnSimulator, CreationListsTheAcceptedParametersAndShowsOnlyTheTablesFlags) {
  Open();
  EXPECT_EQ(Dialog->lcParam->KeyValue().ToString().trimmed(), S("PRICE"));
  EXPECT_EQ(Dialog->lcValType->KeyValue().ToString().trimmed(), S("VALUE"));
  EXPECT_TRUE(Dialog->lcOrderType->isHidden());
  EXPECT_TRUE(Dialog->OrderType->isHidden());
  // The simulated market's rules carry PROHIBITBREACH but no URGENT.
  EXPECT_FALSE(Dialog->ProhibitBreach->isHidden());
  EXPECT_TRUE(Dialog->Urgent->isHidden());
  EXPECT_EQ(Dialog->ParamList->Columns()->Find(S("URGENT.TEXT")), nullptr);
  EXPECT_EQ(Dialog->ParamList->Columns()->Find(S("ORDERTYPES.TEXT")), nullptr);
  EXPECT_FALSE(Dialog->pnFlags->isHidden());
}

// Open works on SIMA, so SIMA's own rule goes from 10 to 500 in both cases. SIMB also has a price
// rule and keeps its 10 unless ModifyExisting is set. SIMC has only a quantity rule and SIMD none,
// so both gain a price rule either way.
TEST_F(SetupOnSimulator, WholeBoardAddsEverywhereButOverwritesOthersOnlyWhenAsked) {
  struct Case {
    bool ModifyExisting;
    const char* SimB;
  };
  const Case cases[] = {{false, "10"}, {true, "500"}};
  for (const Case& c : cases) {
    Rules->Clear();
    AddRule("SIMA", "PRICE", "MAX", 10);
    AddRule("SIMB", "PRICE", "MAX", 10);
    // Another parameter's rule is never touched.
    AddRule("SIMC", "QTY", "MAX", 7);
    Open();
    Dialog->WholeBoard->setChecked(true);
    EnterMax("500");
    ASSERT_TRUE(Dialog->Setup->isEnabled());
    Dialog->ModifyExisting->setChecked(c.ModifyExisting);
    Dialog->SetupClick();
    EXPECT_EQ(Maximum("SIMA"), S("500")) << c.ModifyExisting;
    EXPECT_EQ(Maximum("SIMB"), S(c.SimB)) << c.ModifyExisting;
    EXPECT_EQ(Maximum("SIMC"), S("500")) << c.ModifyExisting;
    EXPECT_EQ(Maximum("SIMD"), S("500")) << c.ModifyExisting;
    EXPECT_EQ(Maximum("SIMC", "QTY"), S("7"));
    // Each written rule is the user's, and the written one is selected.
    EXPECT_TRUE(Rule("SIMD", "PRICE")->GetDataN(S("SYS_USERSTATUS")).ToBoolean());
    EXPECT_EQ(Dialog->SelectedRules().size(), 1u);
    EXPECT_FALSE(Dialog->Modified());
    // Deleted within the loop, so the next round clears the rules with no dialog open and starts
    // from fresh controls.
    delete Dialog.data();
  }
}

TEST_F(SetupOnSimulator, ARangeWithItsMinimumAboveItsMaximumWritesNothing) {
  Open();
  // Queued before the click, because SetupClick does not return until its modal message has been
  // answered.
  Script.Add(forms::mrClose);
  Dialog->lcValType->SetKeyValue(S("RANGE"));
  Dialog->UpdateActions();
  Dialog->edMinimum->setText(S("120"));
  Dialog->edMaximum->setText(S("80"));
  Dialog->UpdateActions();
  // Setup is enabled although 120 is above 80: UpdateActions asks only whether the needed edits
  // are filled, and the order of the bounds is checked on the click.
  ASSERT_TRUE(Dialog->Setup->isEnabled());
  Dialog->SetupClick();
  EXPECT_EQ(Rule("SIMA", "PRICE"), nullptr);
  ASSERT_EQ(Script.Shown.size(), 1u);
  // The task dialog shows the text with its own line breaks.
  EXPECT_EQ(Script.Shown[0].Text,
            QString(Dialog->StrMinLessThanMax()).remove(u'\r').replace(QStringLiteral(" \n"), QStringLiteral("\n")));
  EXPECT_EQ(Dialog->StrMinLessThanMax(),
            S("The following condition should be true for \"Range\" validation type \r\n\r\nMinimum <= Maximum"));
  EXPECT_EQ(Script.Shown[0].Buttons, QList<int>{forms::mrClose});
  // Equal bounds are a range.
  Dialog->edMinimum->setText(S("80"));
  // No answer is queued for this click. The bounds 80 and 80 must pass without a message, as one
  // would count as unexpected in TearDown.
  Dialog->SetupClick();
  ASSERT_NE(Rule("SIMA", "PRICE"), nullptr);
  // RANGE does not use the value edit, so the column is left null and not written as zero.
  EXPECT_EQ(Rule("SIMA", "PRICE")->GetDataN(S("VALUE")).IsNull(), true);
}

TEST_F(SetupOnSimulator, AKindChangeEmptiesAndDisablesTheEditsItDoesNotUse) {
  Open();
  Dialog->UpdateActions();
  // The dialog opens with the VALUE kind, which needs a value and a deviation; with both filled
  // Setup becomes available.
  Dialog->edValue->setText(S("100"));
  Dialog->edDeviation->setText(S("5"));
  Dialog->UpdateActions();
  EXPECT_TRUE(Dialog->Setup->isEnabled());
  EXPECT_FALSE(Dialog->edMinimum->isEnabled());

  Dialog->lcValType->SetKeyValue(S("RANGE"));
  Dialog->UpdateActions();
  EXPECT_FALSE(Dialog->edValue->isEnabled());
  EXPECT_FALSE(Dialog->edDeviation->isEnabled());
  // Disabling alone would leave 100 and 5 in place, where they could still be written with a rule
  // that has no use for them.
  EXPECT_EQ(Dialog->edValue->text(), QString());
  EXPECT_EQ(Dialog->edDeviation->text(), QString());
  EXPECT_TRUE(Dialog->edMinimum->isEnabled());
  EXPECT_TRUE(Dialog->edMaximum->isEnabled());
  EXPECT_FALSE(Dialog->Setup->isEnabled());
  // One bound is not enough for RANGE: with 90 alone Setup stays off, and only the 110 below turns
  // it on.
  Dialog->edMinimum->setText(S("90"));
  Dialog->UpdateActions();
  EXPECT_FALSE(Dialog->Setup->isEnabled());
  Dialog->edMaximum->setText(S("110"));
  Dialog->UpdateActions();
  EXPECT_TRUE(Dialog->Setup->isEnabled());

  // Without a security and the whole board nothing can be edited; leaving
  // the security offers the edits first.
  Script.Add(forms::mrNo);
  // The bounds just typed are pending edits, so clearing the security raises the question, and the
  // queued No drops them.
  Choose("SMST", nullptr);
  EXPECT_FALSE(Dialog->lcParam->isEnabled());
  EXPECT_FALSE(Dialog->edMinimum->isEnabled());
  EXPECT_FALSE(Dialog->Setup->isEnabled());
  // The whole board is a target of its own, so the controls come back although no security is
  // chosen.
  Dialog->WholeBoard->setChecked(true);
  Dialog->UpdateActions();
  EXPECT_TRUE(Dialog->lcParam->isEnabled());
}

TEST_F(SetupOnSimulator, ClosingWithEditsNotAppliedAsksYesNoOrCancel) {
  struct Case {
    int Answer;
    bool StaysOpen;
    const char* Written;
  };
  // Cancel keeps the dialog open and writes nothing, No closes it without writing, and Yes writes
  // the 500 and then closes. The "none" is what Maximum returns for a missing rule.
  const Case cases[] = {{forms::mrCancel, true, "none"}, {forms::mrNo, false, "none"}, {forms::mrYes, false, "500"}};
  for (const Case& c : cases) {
    Rules->Clear();
    Open();
    EnterMax("500");
    ASSERT_TRUE(Dialog->Modified());
    Script.Add(c.Answer);
    Dialog->Cancel()->click();
    ASSERT_EQ(Script.Shown.size(), 1u) << c.Answer;
    EXPECT_EQ(Script.Shown[0].Text, S("Apply changes in order validation parameters?"));
    EXPECT_EQ(Script.Shown[0].Buttons, (QList<int>{forms::mrYes, forms::mrNo, forms::mrCancel}));
    EXPECT_EQ(Script.Shown[0].DefaultButton, forms::mrYes);
    // The modal result stays mrNone until the dialog is closed, so comparing the two truth values
    // covers all three answers.
    EXPECT_EQ(Dialog->ModalResult() == forms::mrNone, c.StaysOpen) << c.Answer;
    EXPECT_EQ(Maximum("SIMA"), S(c.Written)) << c.Answer;
    // Emptied so that the count of one and the index 0 refer to the next case's message.
    Script.Shown.clear();
    delete Dialog.data();
  }
}

TEST_F(SetupOnSimulator, AChoiceOfAnotherRuleOffersTheEditsWithoutCancel) {
  AddRule("SIMA", "QTY", "MAX", 7);
  Open();
  EnterMax("500");
  Script.Add(forms::mrNo);
  // Moves to the first cell and selects its row, as a click would. That row is the QTY rule, the
  // only one in the table, since the 500 was typed but not applied.
  Dialog->ParamList->MoveFocusTo({0, 0}, false, {controls::smSelect, controls::smClear, controls::smAnchor});
  ASSERT_EQ(Script.Shown.size(), 1u);
  EXPECT_EQ(Script.Shown[0].Buttons, (QList<int>{forms::mrYes, forms::mrNo}));
  // The chosen rule fills the editor, which then counts as unchanged.
  EXPECT_EQ(Dialog->lcParam->KeyValue().ToString().trimmed(), S("QTY"));
  EXPECT_EQ(Dialog->edMaximum->text(), S("7"));
  EXPECT_FALSE(Dialog->Modified());
}

TEST_F(SetupOnSimulator, TheRulesFileStaysForTheNextSessionOnlyWithAutoLoad) {
  QTemporaryDir files;
  const QString good = files.filePath(S("rules.txt"));
  QFile file(good);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("SECBOARD\tSECCODE\tPARAMETER\tVALIDATION\tPERCENT\tMINIMUM\tMAXIMUM\r\n"
             "SMST\tSIMB\tPRICE\tMAX\t\t\t300\r\n");
  // Closed by hand, because the object lives until the end of the test and its buffered text must
  // be in the file before the dialog reads it.
  file.close();
  const QString bad = files.filePath(S("bad.txt"));
  QFile badFile(bad);
  ASSERT_TRUE(badFile.open(QIODevice::WriteOnly));
  badFile.write("NOSUCHCOLUMN\tOTHER\r\nx\ty\r\n");
  badFile.close();

  // The path is there only to be shown. Opening the dialog brings up no message about it, and a
  // remembered name is what ticks AutoLoad.
  foundation::HBSettings()->Profile()->SetTransValidationFile(S("/earlier/rules.txt"));
  Open();
  EXPECT_EQ(Dialog->edFileName->text(), S("/earlier/rules.txt"));
  EXPECT_TRUE(Dialog->AutoLoad->isChecked());

  // A file that fails to load changes neither the name nor the box; the
  // importer's report is answered by the script.
  Dialog->OnChooseFile = [bad](QWidget*) { return bad; };
  Dialog->BrowseFileClick();
  EXPECT_EQ(Dialog->edFileName->text(), S("/earlier/rules.txt"));
  EXPECT_TRUE(Dialog->AutoLoad->isChecked());
  EXPECT_FALSE(Script.Shown.empty());
  Script.Shown.clear();
  // The failed load's report had no queued answer and was counted as unexpected. The count is
  // reset here, or TearDown would fail the test for it.
  Script.Unexpected = 0;

  // A good one is shown, and the frame moves to its first rule.
  Script.Add(forms::mrOk);
  Dialog->OnChooseFile = [good](QWidget*) { return good; };
  Dialog->BrowseFileClick();
  ASSERT_EQ(Script.Shown.size(), 1u);
  EXPECT_TRUE(Script.Shown[0].Text.endsWith(S("loaded")));
  EXPECT_EQ(Dialog->edFileName->text(), good);
  EXPECT_EQ(Maximum("SIMB"), S("300"));
  EXPECT_EQ(Dialog->CurrentSec(), S("SIMB"));

  // Unticking forgets the file when the dialog goes.
  Dialog->AutoLoad->click();
  EXPECT_EQ(Dialog->edFileName->text(), QString());
  // The profile is read after the delete, because the dialog hands over the file name as it goes.
  delete Dialog.data();
  EXPECT_EQ(foundation::HBSettings()->Profile()->TransValidationFile(), QString());

  Open();
  Script.Add(forms::mrOk);
  Dialog->OnChooseFile = [good](QWidget*) { return good; };
  Dialog->BrowseFileClick();
  // AutoLoad is not touched after this load, so the name of the good file is the one that stays.
  delete Dialog.data();
  EXPECT_EQ(foundation::HBSettings()->Profile()->TransValidationFile(), good);
}

TEST_F(SetupOnSimulator, DeletingAPriceRuleGivesTheSecurityItsBandTextBack) {
  // Taken before a rule exists, so the end of the test can compare with it and needs no fixed
  // text.
  const QString band = SecurityRuleText("SIMA");
  Open();
  EnterMax("500");
  Dialog->SetupClick();
  const QString ruled = SecurityRuleText("SIMA");
  // Without this check the test would also pass if the rule had never changed the text.
  EXPECT_NE(ruled, band);
  // DeleteClick works on the selection, and Setup has left the rule it wrote selected.
  ASSERT_EQ(Dialog->SelectedRules().size(), 1u);
  Dialog->DeleteClick();
  EXPECT_EQ(Rule("SIMA", "PRICE"), nullptr);
  EXPECT_EQ(SecurityRuleText("SIMA"), band);

  // Delete All takes every listed rule of the board and security only.
  AddRule("SIMA", "QTY", "MAX", 7);
  AddRule("SIMB", "QTY", "MAX", 7);
  // The two rules went into the table past the dialog. Going to SIMB and back makes it list SIMA's
  // rules afresh before Delete All acts on that list.
  Choose("SMST", "SIMB");
  Choose("SMST", "SIMA");
  Dialog->DeleteAllClick();
  EXPECT_EQ(Rule("SIMA", "QTY"), nullptr);
  EXPECT_NE(Rule("SIMB", "QTY"), nullptr);
}

TEST_F(SetupOnSimulator, AGivenParameterSelectsItsRule) {
  // The dialog starts on PRICE when nothing else is given, so finding QTY selected shows that the
  // parameter was used. It must also survive Open choosing the same board and security once more.
  AddRule("SIMA", "PRICE", "MAX", 10);
  AddRule("SIMA", "QTY", "MAX", 7);
  table::TVyxParams params;
  params.Add(S("SECBOARD"), S("SMST"));
  params.Add(S("SECCODE"), S("SIMA"));
  params.Add(S("PARAMETER"), S("QTY"));
  Open("SMST", "SIMA", &params);
  ASSERT_EQ(Dialog->SelectedRules().size(), 1u);
  EXPECT_EQ(Dialog->SelectedRules()[0]->GetDataN(S("PARAMETER")).ToString().trimmed(), S("QTY"));
  EXPECT_EQ(Dialog->lcValType->KeyValue().ToString().trimmed(), S("MAX"));
}

TEST_F(SetupOnSimulator, TheEntryPointOpensTheDialogModally) {
  TransactionsHostDouble main;
  main.fStore = fStore.get();
  QString caption;
  // Queued in advance, since the call below is modal and returns only after the dialog has been
  // closed.
  Script.Add(forms::mrCancel);
  // Looks at the dialog while it is open and copies the title out, as the dialog may be gone when
  // the test compares it. The cast leaves other dialogs aside.
  Script.Inspect = [&caption](QDialog* D) {
    if (qobject_cast<TdlgOrderValidationSetup*>(D)) caption = D->windowTitle();
  };
  ExecuteOrderValidationSetup(main);
  // The closed dialog goes before the session's store.
  QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_EQ(caption, S("Order Validation Parameters Setup"));
}

// A picture for the documentation (taken when VYX_SCREENSHOTS is set).
TEST_F(SetupOnSimulator, Screenshot) {
  // Two rules give the list more than one row, and selecting the first fills the editor for the
  // picture.
  AddRule("SIMA", "PRICE", "MAX", 120);
  AddRule("SIMA", "QTY", "MAX", 50);
  Open();
  Dialog->ParamList->MoveFocusTo({0, 0}, false, {controls::smSelect, controls::smClear, controls::smAnchor});
  Dialog->UpdateActions();
  // Lets pending layout and paint events run before the dialog is captured.
  QApplication::processEvents();
  SaveScreenshot(Dialog, S("order_validation_setup.png"));
}

}  // namespace

}  // namespace validation_setup_dialog_test
