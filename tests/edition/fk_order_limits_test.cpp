/*
 * Checks a daily time window that an order's activation time must fall into, at three levels: the
 * validator alone, the dialog that edits the window, and both inside a logged-on main window. The
 * window lives in the typed profile of a settings manager that each fixture creates over a
 * temporary folder and installs through the global foundation::OnGetSettings hook; both fixtures
 * put the earlier hook back afterwards. Tests write the window straight into the profile, then
 * either validate parameters and read the answer and the warnings shown, or work the dialog and
 * read the profile again. Modal dialogs are answered by handlers that must be in place before the
 * call that opens them.
 */
#include "edition/fk_order_limits.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QCheckBox>
#include <QDir>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTextEdit>
#include <QTimeEdit>
#include <memory>

#include "edition/edition_main.h"
#include "edition/edition_settings.h"
#include "edition/edition_texts.h"
#include "edition_test_text.h"
#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/settings_manager.h"
#include "marketdata/simulated_store.h"
#include "rtl/date_time.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "rtl/xml_document.h"
#include "shell/main_window_test_kit.h"
#include "table/params.h"
#include "transactions/transactions_test_host.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/validation_manager.h"
#include "xml_test_helpers.h"

namespace edition {
namespace {

using test::S;

// A time on a fixed day, as an order carries it. The window holds times without a date, so 18:45
// here is a whole number of days plus 0.78125 and has to match a limit of plain 0.78125.
rtl::TDateTime LimitAt(int H, int M, int Sec, int Ms) {
  return rtl::EncodeDate(2026, 12, 18) + rtl::EncodeTime(H, M, Sec, Ms);
}

// Starts each test with the action both listed and accessible, so the flag and the two times
// decide whether orders are restricted unless a test changes the host.
class FkOrderLimitsTest : public ::testing::Test {
protected:
  FkOrderLimitsTest() {
    EnsureFormsApplication();
    InitEditionTexts();
    fSettings = std::make_unique<TKVSettingsManager>(false);
    fSettings->SetFolder(fFolder.path());
    fPrevious = foundation::OnGetSettings;
    TKVSettingsManager* manager = fSettings.get();
    // The hook keeps a plain pointer to the manager, so it may stay installed only while fSettings
    // is alive.
    foundation::OnGetSettings = [manager] { return static_cast<foundation::TZarelSettingsManager*>(manager); };
    // An action needs the application, which the members come before.
    fAction = std::make_unique<QAction>();
    Host.fMainActions[S("FkOrderLimits")] = &Action();
    Host.fAccessible.insert(&Action());
    RegisterFkOrderLimitsDialog();
  }
  // The body runs before the members are destroyed, so the hook is put back while the manager it
  // points to still exists.
  ~FkOrderLimitsTest() override { foundation::OnGetSettings = fPrevious; }

  // A reference into the live profile: a change counts for the next validation or dialog without
  // any saving.
  TKVProfile::TFkOrderLimits& Limits() { return fSettings->TypedProfile()->FkOrderLimits; }
  void Window(bool On, rtl::TDateTime From, rtl::TDateTime To) {
    Limits().CheckActivationTime = On;
    Limits().ActivationTimeFrom = From;
    Limits().ActivationTimeTo = To;
  }

  // A dialog as the main window's action opens it, not yet shown.
  std::unique_ptr<TdlgFkOrderLimits> Open() {
    // The cast relies on the constructor having registered this class name for TdlgFkOrderLimits.
    // The caller owns the dialog.
    std::unique_ptr<TdlgFkOrderLimits> dialog(static_cast<TdlgFkOrderLimits*>(transactions::CreateHBDialog(
        S(TdlgFkOrderLimits::kClassName), nullptr, nullptr, Session.store.get(), nullptr, transactions::dmEnter)));
    // The parameter set is empty, so what the controls show comes from the stored window or the
    // design times.
    table::TVyxParams none;
    dialog->RestoreParams(&none);
    return dialog;
  }

  // Validates an order activated at Value; the warning's texts land in Shown.
  int Check(const rtl::Variant& Value, const char* Transaction = "ORDER",
            transactions::TTransactionValidatorMode Mode = transactions::tvmInteractive) {
    table::TVyxParams params;
    params.Put(S("SECBOARD"), S("SMST"));
    params.Put(S("SECCODE"), S("SIMA"));
    // An empty variant leaves the parameter out altogether, which is how an order without an
    // activation time is tried.
    if (!Value.IsEmpty()) params.Put(S("ACTIVATIONTIME"), Value);
    // Must be in place before Validate: the warning is modal and waits for the answer given here.
    txtest::ModalScript script{forms::mrClose};
    script.Inspect = [this](QDialog* Dialog) {
      // Runs only when a warning appears. After a check that passes, Details still holds the texts
      // of the previous one, so look at Shown first.
      Details.clear();
      // The dialog sets a dash between blanks as a typographic one.
      for (QTextEdit* text : Dialog->findChildren<QTextEdit*>())
        Details << text->toPlainText().replace(QChar(0x2014), u'-').replace(QChar(0x2013), u'-');
    };
    TFkOrderLimitValidator validator;
    transactions::TValidationManager manager(Session.store.get());
    // The answer is mrYes for an order that may go and mrNo for a refused one; the mrClose that
    // shuts the warning is not passed on.
    const int answer = validator.Validate(&manager, S(Transaction), &params, Mode);
    Shown = script.Shown;
    return answer;
  }

  // Declared before the settings manager and so destroyed after it: the folder outlasts the
  // manager that uses it.
  QTemporaryDir fFolder;
  std::unique_ptr<TKVSettingsManager> fSettings;
  std::function<foundation::TZarelSettingsManager*()> fPrevious;
  mdtest::PrincipalSession Session;
  TransactionsHostDouble Host;
  QAction& Action() { return *fAction; }
  std::unique_ptr<QAction> fAction;
  std::vector<txtest::ShownDialog> Shown;
  QStringList Details;
};

// ---- The validator ----

TEST_F(FkOrderLimitsTest, TheWindowIsCheckedToTheMillisecondWithBothEndsAllowed) {
  const rtl::TDateTime from = rtl::EncodeTime(10, 0, 0, 0), to = rtl::EncodeTime(18, 45, 0, 0);
  struct Case {
    rtl::TDateTime time;
    bool inside;
  };
  // One millisecond is about 0.0000000116 of a day, so a comparison that is loose, or that loses
  // precision when the date is taken off, fails at 18:45:00.001 or 09:59:59.999. The 11:00 entry
  // has no date at all and must be judged like the dated ones.
  const Case cases[] = {
      {LimitAt(18, 45, 0, 0), true},     {LimitAt(18, 45, 0, 1), false}, {LimitAt(9, 59, 59, 999), false},
      {LimitAt(10, 0, 0, 0), true},      {LimitAt(12, 30, 0, 0), true},  {rtl::EncodeTime(11, 0, 0, 0), true},
      {LimitAt(23, 59, 59, 999), false}, {LimitAt(0, 0, 0, 0), false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TFkOrderLimitValidator::InWindow(c.time, from, to), c.inside)
        << rtl::FormatDateTime(S("hh:nn:ss.zzz"), c.time).toStdString();
  // An order's parameters keep whole seconds: a second past the end is the
  // first time they can refuse.
  Window(true, from, to);
  const Case orders[] = {{LimitAt(18, 45, 0, 0), true},
                         {LimitAt(18, 45, 1, 0), false},
                         {LimitAt(9, 59, 59, 0), false},
                         {LimitAt(10, 0, 0, 0), true}};
  for (const Case& c : orders) {
    SCOPED_TRACE(rtl::FormatDateTime(S("hh:nn:ss"), c.time).toStdString());
    EXPECT_EQ(Check(rtl::Variant::FromDate(c.time)), c.inside ? forms::mrYes : forms::mrNo);
    // A refusal shows exactly one warning, and an accepted order shows none.
    EXPECT_EQ(Shown.size(), c.inside ? 0u : 1u);
  }
}

TEST_F(FkOrderLimitsTest, TheBreachWarningNamesTheWindowInTheLongTimeFormat) {
  Window(true, rtl::EncodeTime(10, 0, 0, 0), rtl::EncodeTime(18, 45, 0, 0));
  // Neither batch mode nor this other transaction name silences the warning: it is shown and the
  // order is refused just as for an interactive ORDER.
  EXPECT_EQ(Check(rtl::Variant::FromDate(LimitAt(19, 0, 0, 0)), "CCP_REPO_ORDER", transactions::tvmBatch), forms::mrNo);
  ASSERT_EQ(Shown.size(), 1u);
  EXPECT_EQ(Shown[0].Text, S("Federal Treasury order limits breached"));
  EXPECT_EQ(Shown[0].Buttons, QList<int>{forms::mrClose});
  // Built with the same TimeToStr the warning is expected to use, so the test holds whatever the
  // time format. The plain hyphen matches because Check turns typographic dashes back into
  // hyphens.
  const QString expected =
      rtl::Format(S("Activation time must be in the range %s - %s."), rtl::TimeToStr(rtl::EncodeTime(10, 0, 0, 0)),
                  rtl::TimeToStr(rtl::EncodeTime(18, 45, 0, 0)));
  EXPECT_TRUE(Details.contains(expected)) << Details.join(S(" | ")).toStdString();
}

TEST_F(FkOrderLimitsTest, OnlyAnAccessibleActionWithTheCheckOnRestricts) {
  struct Case {
    bool check, accessible, listed;
    int expect;
  };
  // The first row meets all three conditions; each later row drops one of them. The order's time,
  // 08:00, is before the window in every row, so mrYes can only mean that no restriction applied.
  const Case cases[] = {{true, true, true, forms::mrNo},
                        {true, false, true, forms::mrYes},
                        {true, true, false, forms::mrYes},
                        {false, true, true, forms::mrYes}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    Window(c.check, rtl::EncodeTime(10, 0, 0, 0), rtl::EncodeTime(18, 45, 0, 0));
    // The host is shared by all rows, so both its lists are set afresh each time; the last row
    // needs the action that the third one removed.
    Host.fAccessible.clear();
    if (c.accessible) Host.fAccessible.insert(&Action());
    if (c.listed)
      Host.fMainActions[S("FkOrderLimits")] = &Action();
    else
      Host.fMainActions.clear();
    EXPECT_EQ(Check(rtl::Variant::FromDate(LimitAt(8, 0, 0, 0))), c.expect);
  }
}

TEST_F(FkOrderLimitsTest, AnActivationTimeThatIsNoTimeIsRefusedButTheCurrentTimeMarkerIsChecked) {
  Window(true, rtl::EncodeTime(10, 0, 0, 0), rtl::EncodeTime(18, 45, 0, 0));
  struct Case {
    const char* what;
    rtl::Variant value;
    rtl::TDateTime systemTime;
    int expect;
  };
  const rtl::Variant null = rtl::Variant::Null();
  // The marker "C" is judged by the session's clock: 12:00 passes and 19:00 is refused. The
  // refused rows below run with the clock at 12:00, inside the window, so the clock cannot be the
  // cause. Text "12:00:00" and the number 0.5 both amount to noon, yet are refused because the
  // value must be a date variant.
  const Case cases[] = {
      {"no activation time", rtl::Variant(), 0, forms::mrYes},
      {"null", null, 0, forms::mrYes},
      {"current time inside", rtl::Variant(S("C")), LimitAt(12, 0, 0, 0), forms::mrYes},
      {"current time outside", rtl::Variant(S("C")), LimitAt(19, 0, 0, 0), forms::mrNo},
      {"unset time marker", rtl::Variant(S("U")), LimitAt(12, 0, 0, 0), forms::mrNo},
      {"unconfirmed marker", rtl::Variant(S("C1")), LimitAt(12, 0, 0, 0), forms::mrNo},
      {"text", rtl::Variant(S("12:00:00")), LimitAt(12, 0, 0, 0), forms::mrNo},
      {"plain number", rtl::Variant(0.5), LimitAt(12, 0, 0, 0), forms::mrNo},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Sets the clock that "C" is compared with; the other values give the same result whatever it
    // says.
    Session.facade.Now = c.systemTime;
    EXPECT_EQ(Check(c.value), c.expect);
  }
}

// ---- The dialog ----

TEST_F(FkOrderLimitsTest, TheDialogShowsTheStoredWindowOnlyWhileTheCheckIsOn) {
  struct Case {
    bool check;
    rtl::TDateTime from, to;
    const char *start, *finish;
  };
  // Zero counts as unset for each end separately: the third row shows the stored 09:30 beside the
  // design 18:45. With the check off the stored 09:30 and 17:00 are ignored, and the disabled
  // editors show the design times.
  const Case cases[] = {
      {true, rtl::EncodeTime(9, 30, 0, 0), rtl::EncodeTime(17, 15, 30, 0), "09:30:00", "17:15:30"},
      {true, 0, 0, "10:00:00", "18:45:00"},  // a stored zero keeps the design time
      {true, rtl::EncodeTime(9, 30, 0, 0), 0, "09:30:00", "18:45:00"},
      {false, rtl::EncodeTime(9, 30, 0, 0), rtl::EncodeTime(17, 0, 0, 0), "10:00:00", "18:45:00"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "case " << (&c - cases));
    Window(c.check, c.from, c.to);
    std::unique_ptr<TdlgFkOrderLimits> dialog = Open();
    EXPECT_EQ(dialog->ActivationTime->isChecked(), c.check);
    EXPECT_EQ(dialog->dtActStart->time().toString(S("HH:mm:ss")), S(c.start));
    EXPECT_EQ(dialog->dtActFinish->time().toString(S("HH:mm:ss")), S(c.finish));
    EXPECT_EQ(dialog->dtActStart->isEnabled(), c.check);
    EXPECT_EQ(dialog->dtActFinish->isEnabled(), c.check);
    EXPECT_EQ(dialog->windowTitle(), S("Federal Treasury Order Limits"));
  }
}

TEST_F(FkOrderLimitsTest, OkStoresTheWindowAndUntickingTurnsTheCheckOffWithoutAnElement) {
  Window(false, 0, 0);
  std::unique_ptr<TdlgFkOrderLimits> dialog = Open();
  dialog->ActivationTime->click();
  EXPECT_TRUE(dialog->dtActStart->isEnabled());
  dialog->dtActStart->setTime(QTime(9, 45, 10));
  dialog->dtActFinish->setTime(QTime(16, 0));
  dialog->Ok()->click();
  EXPECT_EQ(dialog->ModalResult(), forms::mrOk);
  EXPECT_TRUE(Limits().CheckActivationTime);
  // The tolerance of 1e-9 day is about 0.09 milliseconds: wide enough for rounding on the way
  // through QTime, too narrow to hide a wrong millisecond.
  EXPECT_NEAR(Limits().ActivationTimeFrom, rtl::EncodeTime(9, 45, 10, 0), 1e-9);
  EXPECT_NEAR(Limits().ActivationTimeTo, rtl::EncodeTime(16, 0, 0, 0), 1e-9);

  // A second dialog reads back what the first one stored, so this click unticks the box.
  dialog = Open();
  dialog->ActivationTime->click();
  EXPECT_FALSE(dialog->dtActFinish->isEnabled());
  dialog->Ok()->click();
  EXPECT_FALSE(Limits().CheckActivationTime);
  EXPECT_NEAR(Limits().ActivationTimeFrom, rtl::EncodeTime(9, 45, 10, 0), 1e-9) << "the times stay as they were";
  rtl::XmlDocument doc = xml_test::Parse(S("<Options/>"));
  // With the check off no element is written, so the times kept above stay in memory and do not
  // reach the options document.
  fSettings->TypedProfile()->WriteOptions(doc.DocumentElement());
  EXPECT_FALSE(doc.DocumentElement().FirstChild(S("FkOrderLimits")));
}

TEST_F(FkOrderLimitsTest, CancelLeavesTheProfileAsItWas) {
  Window(true, rtl::EncodeTime(9, 30, 0, 0), rtl::EncodeTime(17, 0, 0, 0));
  std::unique_ptr<TdlgFkOrderLimits> dialog = Open();
  // The tick is changed before cancelling, so a dialog that wrote to the profile at the click, not
  // at OK, would be caught.
  dialog->ActivationTime->click();
  dialog->Cancel()->click();
  EXPECT_EQ(dialog->ModalResult(), forms::mrCancel);
  EXPECT_TRUE(Limits().CheckActivationTime);
  EXPECT_NEAR(Limits().ActivationTimeTo, rtl::EncodeTime(17, 0, 0, 0), 1e-9);
}

TEST_F(FkOrderLimitsTest, TheActionsDialogIsModalAndAnsweredByOk) {
  Window(true, rtl::EncodeTime(10, 30, 0, 0), rtl::EncodeTime(18, 0, 0, 0));
  // Set up first, because ShowFkOrderLimits does not return until the dialog is closed.
  WhenModal([](QWidget* Dialog) {
    auto* shown = qobject_cast<TdlgFkOrderLimits*>(Dialog);
    ASSERT_NE(shown, nullptr);
    shown->dtActFinish->setTime(QTime(18, 30));
    shown->Ok()->click();
  });
  EXPECT_EQ(ShowFkOrderLimits(nullptr, Session.store.get()), forms::mrOk);
  EXPECT_NEAR(Limits().ActivationTimeTo, rtl::EncodeTime(18, 30, 0, 0), 1e-9);
}

// ---- In the running program ----

// The edition's main window logged on to the simulated market. The program
// runs on the edition's settings and the kit's window on the shared ones, so
// the edition's stand in once the session is open.
class FkOrderLimitsLive : public ::testing::Test {
protected:
  // Validating: the session's facade checks transactions through the
  // program's validation manager.
  void Start(bool Validating) {
    EnsureFormsApplication();
    InitEditionTexts();
    // Done before the kit starts and the session opens, so the session can use it from the
    // beginning; the flag tells TearDown to withdraw it.
    if (Validating) transactions::RegisterValidationManager();
    fValidating = Validating;
    // Makes the kit build the edition's own window. The menu test's cast to TfmMain depends on
    // this.
    kit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
      return forms::CreateForm<TfmMain>(std::move(Neighbours));
    };
    kit.Start();
    // The limits are the federal treasury's: the session offers them to its traders only.
    ASSERT_TRUE(kit.Logon("SIMKAZNA01"));
    // Brings the actions up to date with the session just opened; the menu test expects its action
    // enabled straight after Start.
    kit.Window->UpdateActions();
    fSettings = std::make_unique<TKVSettingsManager>(false);
    fSettings->SetFolder(fFolder.path());
    fPrevious = foundation::OnGetSettings;
    TKVSettingsManager* settings = fSettings.get();
    foundation::OnGetSettings = [settings] { return static_cast<foundation::TZarelSettingsManager*>(settings); };
  }
  void TearDown() override {
    // fPrevious is empty when Start stopped at the logon, before the hook was exchanged. The
    // shared settings return before Finish, since the kit's window runs on them.
    if (fPrevious) foundation::OnGetSettings = fPrevious;
    kit.Finish();
    if (fValidating) connection::RegisterValidationManagerClass({});
  }
  // To be called only after Start, which creates the settings. The returned reference stays tied
  // to the profile, so a test can read there what the dialog stored.
  TKVProfile::TFkOrderLimits& Window(rtl::TDateTime From, rtl::TDateTime To) {
    TKVProfile::TFkOrderLimits& limits = fSettings->TypedProfile()->FkOrderLimits;
    limits.CheckActivationTime = true;
    limits.ActivationTimeFrom = From;
    limits.ActivationTimeTo = To;
    return limits;
  }

  mwtest::MainWindowKit kit;
  QTemporaryDir fFolder;
  std::unique_ptr<TKVSettingsManager> fSettings;
  std::function<foundation::TZarelSettingsManager*()> fPrevious;
  bool fValidating = false;
};

TEST_F(FkOrderLimitsLive, TheToolsMenusActionOpensTheDialogOverTheEditionsProfile) {
  // A failed ASSERT inside Start leaves only Start; this wrapper ends the test as well, before it
  // touches a missing window or settings.
  ASSERT_NO_FATAL_FAILURE(Start(false));
  auto* window = static_cast<TfmMain*>(kit.Window.get());
  QAction* action = shell::FindMainAction(*window->Actions(), S("FkOrderLimits"));
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->text(), S("Federal Treasury Order Limits..."));
  ASSERT_TRUE(action->isEnabled());
  TKVProfile::TFkOrderLimits& limits = Window(rtl::EncodeTime(9, 0, 0, 0), rtl::EncodeTime(17, 30, 0, 0));
  QString start;
  WhenModal([&start](QWidget* Dialog) {
    auto* shown = qobject_cast<TdlgFkOrderLimits*>(Dialog);
    ASSERT_NE(shown, nullptr);
    // Copied out because the dialog is no longer open for reading once trigger returns.
    start = shown->dtActStart->time().toString(S("HH:mm:ss"));
    if (!qEnvironmentVariableIsEmpty("VYX_SCREENSHOTS")) {
      const QString pictures = QStringLiteral(VYX_EDITION_TEST_DATA "/../../../docs/screenshots");
      QDir().mkpath(pictures);
      shown->grab().save(pictures + S("/fk_order_limits.png"));
    }
    shown->dtActStart->setTime(QTime(9, 15));
    shown->Ok()->click();
  });
  action->trigger();
  // 09:00 differs from the design time of 10:00, so it can only have come from the profile set
  // above; the 09:15 below shows OK writing to the same place.
  EXPECT_EQ(start, S("09:00:00"));
  EXPECT_NEAR(limits.ActivationTimeFrom, rtl::EncodeTime(9, 15, 0, 0), 1e-9);
}

// An order dialog's submission, counted: the checks before it are the
// program's own (the trading-system facade's validation of ORDER).
class TreasuryOrderDialog : public transactions::TdlgBaseHB {
public:
  using TdlgBaseHB::TdlgBaseHB;
  // This name selects the validator that the test registers for ORDER.
  QString DefaultTransName() override { return S("ORDER"); }
  void GatherParams(table::TVyxParams* Params) override {
    // The base class gathers first, so the fixed values below win over anything it put under the
    // same names.
    TdlgBaseHB::GatherParams(Params);
    Params->Put(S("SECBOARD"), S("SMST"));
    Params->Put(S("SECCODE"), S("SIMA"));
    Params->Put(S("BUYSELL"), S("B"));
    Params->Put(S("QUANTITY"), int64_t(1));
    Params->Put(S("ACTIVATIONTIME"), Activation);
  }
  // Reached only when the checks let the order through. It counts the call and reports success,
  // and nothing goes to the market.
  void SubmitTransaction(const QString&, table::TVyxParams*, bool) override {
    ++Submitted;
    TransactionDone(true);
  }
  // Static because the dialog is created by its class name; the test sets both values before each
  // opening.
  inline static rtl::Variant Activation;
  inline static int Submitted = 0;
};

TEST_F(FkOrderLimitsLive, AnOrderActivatedOutsideTheWindowIsRefusedAndNotSent) {
  ASSERT_NO_FATAL_FAILURE(Start(true));
  // The one validator of a name no other test sends.
  static const bool registered = [] {
    // The registry takes ownership of the validator. Being the initialiser of a local static, this
    // runs once per process, even if the test is repeated.
    transactions::TValidationManager::Register(QStringList{S("ORDER")}, std::make_unique<TFkOrderLimitValidator>());
    return true;
  }();
  (void)registered;
  // A confirmation question would be one more modal dialog and could upset the count of warnings
  // below.
  fSettings->TypedProfile()->ConfirmTransactions = false;
  Window(rtl::EncodeTime(10, 0, 0, 0), rtl::EncodeTime(18, 45, 0, 0));
  transactions::RegisterHBDialog<TreasuryOrderDialog>(S("TdlgTreasuryOrderTest"));
  // Withdraws the class however the test is left, so the registration does not reach later tests.
  const rtl::ScopeGuard unregister([] { transactions::UnregisterTransactionDialogClass(S("TdlgTreasuryOrderTest")); });
  struct Case {
    rtl::TDateTime time;
    int submitted;
  };
  // 19:00 lies past 18:45, so one warning appears and nothing is submitted; 12:00 lies inside, so
  // there is one submission and no warning.
  for (const Case& c : {Case{rtl::EncodeTime(19, 0, 0, 0), 0}, Case{rtl::EncodeTime(12, 0, 0, 0), 1}}) {
    SCOPED_TRACE(rtl::TimeToStr(c.time).toStdString());
    TreasuryOrderDialog::Activation = rtl::Variant::FromDate(c.time);
    TreasuryOrderDialog::Submitted = 0;
    // A new script for each pass, so its count of shown dialogs starts at zero.
    txtest::ModalScript script{forms::mrClose};
    std::unique_ptr<transactions::TdlgBaseHB> dialog(
        transactions::CreateHBDialog(S("TdlgTreasuryOrderTest"), nullptr, kit.Window->IvraManagerObject(),
                                     kit.Window->MainStore(), nullptr, transactions::dmEnter));
    table::TVyxParams none;
    dialog->RestoreParams(&none);
    dialog->OkClick();
    EXPECT_EQ(TreasuryOrderDialog::Submitted, c.submitted);
    EXPECT_EQ(script.Shown.size(), c.submitted ? 0u : 1u);
    if (!script.Shown.empty()) EXPECT_EQ(script.Shown[0].Text, S("Federal Treasury order limits breached"));
  }
}

}  // namespace
}  // namespace edition
