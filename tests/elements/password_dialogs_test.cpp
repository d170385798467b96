// The password dialogs on the simulated market: the checks of a new password
// in their order, CHANGE_PASSWORD with a right and a wrong current password
// and without any confirmation, no password left in "params.xml" or the
// transaction log, the field lengths, and the administrator's dialog with
// its user list, its kept-open road and the CHANGEPWDLOGON it always sends.
#include "elements/password_dialogs.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QPointer>

#include "connection/dialogs/password_edit.h"
#include "connection/session/session_prompts.h"
#include "connection/session/simulated_session.h"
#include "controls/edit/lookup_combo.h"
#include "forms/forms_test_helpers.h"
#include "forms/task_dialog.h"
#include "foundation/main_window_double.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/stored_params.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/transactions_test_kit.h"

namespace password_dialogs_test {

using namespace elements;

namespace {

QString S(const char* Text) { return QString::fromLatin1(Text); }
// A copy with a buffer of its own: a password field wipes the buffer it
// shares when it goes.
QString Own(const QString& Text) { return QString(Text.constData(), Text.size()); }

// The answers of the trading system the dialogs report, kept instead of
// shown; installed before the session kit's own prompts, which pass them on.
class AnsweredJobs : public connection::IConnectionPrompts {
public:
  // Answers with the close result at once, so a fatal report shows no box that a test would have
  // to dismiss.
  int FatalReport(const connection::TZynClient&, const connection::TFatalReport&) override {
    return connection::kFatalCloseResult;
  }
  bool TimeSyncFailed(const QString&) override { return false; }
  // Outcome and text go into one string, so a test compares both at once: a success with the text
  // "Password changed" is kept as "ok: Password changed".
  void JobAnswered(QWidget*, const QString&, bool Success, const QString& Details) override {
    Answers << (Success ? S("ok: ") : S("refused: ")) + Details;
  }
  // The prefix differs from "refused: ", so a job that failed cannot pass for one the trading
  // system turned down.
  void JobFailed(QWidget*, const QString&, const QString& Text, const QString&) override {
    Answers << S("failed: ") + Text;
  }
  void LoggingFolder(QWidget*, const QString&) override {}
  QStringList Answers;
};

// The prompts object is declared before the guard that takes its address, so it is built first and
// destroyed last. Holding both in a base class, not in the fixture, lets them be installed before
// a later base is built.
struct AnsweredJobsFirst {
  AnsweredJobs fAnswered;
  connection::TScopedConnectionPrompts fAnsweredInstalled{&fAnswered};
};

// Base classes are built from left to right, so AnsweredJobsFirst has to stand before
// SimulatedSession. Swapping them would install the session kit's prompts first and break the
// passing on of answers.
class PasswordDialogsLive : public ::testing::Test, protected AnsweredJobsFirst, protected zyntest::SimulatedSession {
protected:
  // The steps build on each other: widgets need the application, the logon needs a started
  // session, and USERS has to be loaded before the user dialog can list it. The dialogs can be
  // created by class name only after RegisterPasswordDialogs. A failed assertion here keeps the
  // test body from running, but TearDown still runs.
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    ASSERT_TRUE(Logon()) << fReports.join(u'\n').toStdString();
    ASSERT_TRUE(Load("USERS"));
    RegisterPasswordDialogs();
  }
  // The dialogs were created on fManager and fStore, so they go before Stop ends the session.
  // Deleting a null pointer does nothing, so a dialog that was not opened or is already gone needs
  // no check.
  void TearDown() override {
    delete Change.data();
    delete User.data();
    Stop();
  }

  // Replaces the previous dialog, so a pointer returned earlier is dead after this call. The cast
  // relies on the class name being registered for exactly this type. Once events have run, callers
  // should go through Change, which turns null if the dialog is destroyed.
  TdlgChangePwd* OpenChange() {
    delete Change.data();
    Change = static_cast<TdlgChangePwd*>(transactions::CreateHBDialog(
        S(TdlgChangePwd::kClassName), nullptr, fManager.get(), fStore.get(), nullptr, transactions::dmEnter));
    table::TVyxParams none;
    Change->RestoreParams(&none);
    Change->show();
    return Change;
  }
  // Works like OpenChange, but can start from given parameters. A null Shown stands for an empty
  // set, which opens the dialog with nobody chosen.
  TdlgUserPwd* OpenUser(table::TVyxParams* Shown = nullptr) {
    delete User.data();
    User = static_cast<TdlgUserPwd*>(transactions::CreateHBDialog(
        S(TdlgUserPwd::kClassName), nullptr, fManager.get(), fStore.get(), nullptr, transactions::dmEnter));
    table::TVyxParams none;
    User->RestoreParams(Shown ? Shown : &none);
    User->show();
    return User;
  }

  // The logged-on user's password, as the session's logon sent it.
  QString LogonPassword() const {
    // Takes everything after the first "=", so a password that itself holds one would come back
    // whole: "Password=a=b" gives "a=b". Without such an entry the result is empty.
    for (const QString& p : fSim->ConnectParams())
      if (p.startsWith(S("Password="))) return p.section(u'=', 1);
    return QString();
  }

  // A log table that is not there yet counts as 0 rows, so comparing the count before and after
  // works for the first transaction too.
  int LogRows() const {
    table::TVyxTable* log = fStore->Tables()->FindTable(S("SYS_TRANSLOG"));
    return log ? log->Records()->Count() : 0;
  }

  // Changes the password through the dialog; true when the market took it.
  bool ChangeTo(const QString& Current, const QString& Next) {
    TdlgChangePwd* d = OpenChange();
    d->edOld->setText(Own(Current));
    // Next fills two fields and is often compared by the caller afterwards, so each field gets a
    // copy; wiping a shared buffer would blank the caller's string too.
    d->edNew->setText(Own(Next));
    d->edRepeat->setText(Own(Next));
    txtest::ModalScript script({forms::mrClose});
    d->PasswordOkClick();
    // A dialog already destroyed counts as success just like one with a modal result. After a
    // refusal the dialog stays open with result 0, so the wait ends without its condition and the
    // method returns false.
    return zyntest::WaitUntil([this] { return !Change || Change->ModalResult() != 0; });
  }

  // Every text of the transaction log, one line per row.
  QString TransactionLog() const {
    QString text;
    table::TVyxTable* log = fStore->Tables()->FindTable(S("SYS_TRANSLOG"));
    // The table is tested inside the loop condition, so a missing log gives an empty text. A
    // caller looking for the absence of something must therefore check first that the text is not
    // empty.
    for (int i = 0; log && i < log->Records()->Count(); ++i) {
      table::TVyxRecord* row = log->Records()->GetRecord(i);
      for (int c = 0; c < log->Columns()->Count(); ++c) text += row->Format(c) + u'|';
      text += u'\n';
    }
    return text;
  }

  MainWindowDouble Main;
  // Guarded pointers turn null when the dialog is destroyed, whoever does it, so the waits and
  // TearDown never touch a dead dialog.
  QPointer<TdlgChangePwd> Change;
  QPointer<TdlgUserPwd> User;
};

// Takes the expected text from the same constant the dialogs use, so rewording a warning does not
// break the tests.
QString Warning(const TPasswordText& Text) { return QString::fromUtf8(Text.Default); }

// The cases share one session and run in order. The password stays "startpw1" until the case
// marked right changes it to "newpass1"; only because of that is "startpw1" a wrong current
// password in the last case. Moving or adding a successful case changes what the later ones must
// type.
TEST_F(PasswordDialogsLive, TheOwnChangeChecksInOrderAndTheMarketDecides) {
  // The session kit logs on with a password longer than a new one may be.
  const QString current = S("startpw1");
  // "startpw1" has eight characters, the most the new-password field takes, so the first case can
  // type the current password there again without its being cut.
  ASSERT_TRUE(ChangeTo(LogonPassword(), current));
  struct Case {
    const char* name;
    QString old, next, repeat;
    QString warning;  // empty: the transaction is sent
    bool succeeds;
  };
  // Some cases break two rules at once to pin the order of the checks. In the first, the new
  // password equals the old one and the repetition differs too, yet the warning is kPwdRepeat. In
  // the second, "ab cd" holds a blank and differs from "abcd", yet the warning is kPwdBadChars,
  // not kPwdMismatch.
  const Case cases[] = {
      {"the new password repeats the current one, whatever the repetition", current, current, S("other"),
       Warning(kPwdRepeat), false},
      {"a blank is refused before the repetition is compared", current, S("ab cd"), S("abcd"), Warning(kPwdBadChars),
       false},
      {"\"=\" is refused", current, S("ab=cd"), S("ab=cd"), Warning(kPwdBadChars), false},
      {"\";\" is refused", current, S("ab;cd"), S("ab;cd"), Warning(kPwdBadChars), false},
      {"a control character is refused", current, S("ab\tcd"), S("ab\tcd"), Warning(kPwdBadChars), false},
      {"the repetition differs", current, S("newpass1"), S("newpass2"), Warning(kPwdMismatch), false},
      {"a wrong current password: the market refuses", S("wrongpw"), S("newpass1"), S("newpass1"), QString(), false},
      {"right: changed without a confirmation", current, S("newpass1"), S("newpass1"), QString(), true},
      {"the old password no longer changes it", current, S("another1"), S("another1"), QString(), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TdlgChangePwd* d = OpenChange();
    d->edOld->setText(Own(c.old));
    d->edNew->setText(Own(c.next));
    d->edRepeat->setText(Own(c.repeat));
    const int logged = LogRows();
    // Two answers are ready although one box at most is expected, so a second box would be
    // answered and then show up in the count of Shown.
    txtest::ModalScript script({forms::mrClose, forms::mrClose});
    d->PasswordOkClick();
    if (c.warning.isEmpty()) {
      // Drops the answer left by the case before or by ChangeTo. It runs after the click, so the
      // test relies on the market's answer arriving through the event loop and not inside
      // PasswordOkClick.
      fAnswered.Answers.clear();
      // The answer alone is not enough, because ModalResult is read below: the dialog must also
      // have finished executing. It must still exist as well, even after a success.
      ASSERT_TRUE(zyntest::WaitUntil([&] { return Change && !Change->Executing() && !fAnswered.Answers.isEmpty(); }));
      // Nothing was asked: the own change is never confirmed.
      EXPECT_TRUE(script.Shown.empty());
      // A refused change is logged just like an accepted one; only a change stopped by a warning
      // adds no row.
      EXPECT_EQ(LogRows(), logged + 1);
      EXPECT_EQ(fAnswered.Answers, QStringList{c.succeeds ? S("ok: Password changed") : S("refused: (12) Invalid password")});
      // A success closes the dialog; a failure leaves it open.
      EXPECT_EQ(Change->ModalResult() != 0, c.succeeds);
    } else {
      ASSERT_EQ(script.Shown.size(), 1u);
      EXPECT_EQ(script.Shown[0].Text, c.warning);
      EXPECT_EQ(script.Shown[0].Kind, int(forms::mtWarning));
      EXPECT_EQ(script.Shown[0].Buttons, QList<int>{forms::mrClose});
      EXPECT_FALSE(d->Executing());
      EXPECT_EQ(LogRows(), logged);
      // The dialog stays open with the fields as typed.
      EXPECT_EQ(d->edNew->text(), c.next);
    }
  }
}

TEST_F(PasswordDialogsLive, NoPasswordReachesTheStoredParamsOrTheLog) {
  const QString current = LogonPassword();
  // None of these characters is escaped in XML, so a stored copy would be found as plain bytes in
  // the files below.
  const QString next = S("Secr8t-1");
  TdlgChangePwd* d = OpenChange();
  // Saving the last used parameters is the road by which typed fields could reach the settings
  // files, so it is switched on to make the search below meaningful.
  d->SetSaveLastUsedParams(true);
  d->edOld->setText(Own(current));
  d->edNew->setText(Own(next));
  d->edRepeat->setText(Own(next));
  // The script holds no answers, so a box that appears is counted in Unexpected.
  txtest::ModalScript script;
  d->PasswordOkClick();
  ASSERT_TRUE(zyntest::WaitUntil([&] { return !Change || Change->ModalResult() != 0; }));
  EXPECT_EQ(script.Unexpected, 0);
  // Writes the settings out now, so the files read below contain what this change left behind.
  foundation::SettingsManager()->Storage()->Save();
  for (const QString& name : QDir(fSettingsFolder.path()).entryList(QDir::Files)) {
    QFile file(fSettingsFolder.path() + u'/' + name);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray written = file.readAll();
    EXPECT_FALSE(written.contains(current.toUtf8())) << name.toStdString();
    EXPECT_FALSE(written.contains(next.toUtf8())) << name.toStdString();
  }
  const QString log = TransactionLog();
  // An empty log would also contain no password, so the two checks after this one count only if
  // there is some text.
  EXPECT_FALSE(log.isEmpty());
  EXPECT_FALSE(log.contains(current)) << log.toStdString();
  EXPECT_FALSE(log.contains(next)) << log.toStdString();
}

TEST_F(PasswordDialogsLive, EveryPasswordFieldTakesEightCharactersWhenTheEditionLimitsThem) {
  // The unlimited round has to come first, because the flag is included and not taken out again.
  // Both dialogs are opened anew in each round, after the flag is set. The limit lowers only the
  // current password and the user's password, from 10 to 8; the new password and its repetition
  // take 8 either way.
  for (bool limited : {false, true}) {
    SCOPED_TRACE(limited);
    if (limited) Main.fBehaviour.Include(foundation::ibLimitPasswordLength);
    TdlgChangePwd* c = OpenChange();
    TdlgUserPwd* u = OpenUser();
    EXPECT_EQ(c->edOld->maxLength(), limited ? 8 : 10);
    EXPECT_EQ(c->edNew->maxLength(), 8);
    EXPECT_EQ(c->edRepeat->maxLength(), 8);
    EXPECT_EQ(u->edPwd->maxLength(), limited ? 8 : 10);
    EXPECT_EQ(u->lcUser->maxLength(), 12);
  }
}

TEST_F(PasswordDialogsLive, TheUserDialogListsUsersByTheNameOptionAndStaysOpen) {
  struct Case {
    bool namesFirst;
    const char* fields;
    const char* order;
  };
  for (const Case& c : {Case{false, "USERID;USERNAME;FIRMID;FIRMID.TEXT", "FIRMID,USERID"},
                        Case{true, "USERNAME;USERID;FIRMID.TEXT;FIRMID", "FIRMID.TEXT,USERNAME"}}) {
    SCOPED_TRACE(c.namesFirst);
    // Set before the dialog is opened, since the field list and the sort order are checked right
    // after opening. The option swaps ids and names in both, but the firm stays the first sort
    // key.
    foundation::HBSettings()->Profile()->NamesInsteadOfIds = c.namesFirst;
    table::TVyxParams shown;
    shown.Put(S("FIRMID"), S("MC0002000000"));
    shown.Put(S("USERID"), S("SIMTRADER02"));
    TdlgUserPwd* d = OpenUser(&shown);
    EXPECT_EQ(d->lcUser->ListFields(), S(c.fields));
    ASSERT_NE(d->lcUser->ListSource(), nullptr);
    // Blanks and letter case are removed from the comparison, so only the fields and their order
    // count.
    EXPECT_EQ(QString(d->lcUser->ListSource()->OrderBy()).remove(u' ').toUpper(), S(c.order));
    // Equal counts show that no user is filtered out, even though a firm was passed in.
    EXPECT_EQ(d->lcUser->ListSource()->Records()->Count(), fStore->Tables()->FindTable(S("USERS"))->Records()->Count());
    EXPECT_EQ(d->lcUser->KeyValue().ToString().trimmed(), S("SIMTRADER02"));
    EXPECT_FALSE(d->CloseOnSuccess());
    EXPECT_FALSE(d->SaveLastUsedParams());
  }
}

TEST_F(PasswordDialogsLive, TheUserDialogWithoutTheFieldHidesTheBoxAndStillSendsN) {
  // The simulated market's interface has no CHANGEPWDLOGON for this dialog.
  TdlgUserPwd* d = OpenUser();
  EXPECT_TRUE(d->cbForcePwdChange->isHidden());
  EXPECT_EQ(d->cbForcePwdChange->text(), S("Force password change at next login "));
  // The dialog gives up the height of the hidden box: with a size hint 20 high it would be 164 -
  // 20 = 144. The hint depends on style and font, so it is asked for and not written as a number.
  EXPECT_EQ(d->height(), 164 - d->cbForcePwdChange->sizeHint().height());
  // Nobody chosen: the dialog cannot be accepted.
  EXPECT_FALSE(d->InputAccepted());
  d->lcUser->SetKeyValue(S("SIMTRADER02"));
  EXPECT_TRUE(d->InputAccepted());
  // This text is a temporary no one else reads, so it needs no copy through Own.
  d->edPwd->setText(S("abc=def"));
  {
    txtest::ModalScript script({forms::mrClose});
    d->PasswordOkClick();
    ASSERT_EQ(script.Shown.size(), 1u);
    EXPECT_EQ(script.Shown[0].Text, Warning(kPwdBadChars));
    EXPECT_FALSE(d->Executing());
  }
  d->edPwd->setText(S("abcdef"));
  table::TVyxParams gathered;
  // Gathers the parameters directly, so they can be inspected without sending a transaction.
  d->GatherParams(&gathered);
  EXPECT_EQ(gathered.Get(S("USERID")).ToString().trimmed(), S("SIMTRADER02"));
  EXPECT_EQ(gathered.Get(S("NEWPW")).ToString(), S("abcdef"));
  EXPECT_EQ(gathered.Get(S("CHANGEPWDLOGON")).ToString(), S("N"));
}

// The cases sit on the edges of the range: "!" is 33 and passes, the blank is 32 and 0x1f is 31
// and both fail, while 0x7f passes because there is no upper bound. An empty text passes too, so
// this function does not tell whether a password was typed.
TEST(PasswordChars, CodesOf33AndMoreButNotEqualsOrSemicolon) {
  struct Case {
    const char16_t* text;
    bool valid;
  };
  const Case cases[] = {{u"simtrade", true}, {u"!~#$%", true}, {u"", true},   {u"a b", false},
                        {u"a=b", false},     {u"a;b", false},  {u"a\x7f", true}, {u"\x1f", false}};
  for (const Case& c : cases) EXPECT_EQ(PasswordCharsValid(QString::fromUtf16(c.text)), c.valid);
}

TEST_F(PasswordDialogsLive, Screenshots) {
  // Being set is enough, even to an empty value. Without the variable the test is skipped before
  // it writes to the documentation folder.
  if (std::getenv("VYX_SCREENSHOTS") == nullptr) GTEST_SKIP() << "VYX_SCREENSHOTS not set";
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  QDir().mkpath(folder);
  TdlgChangePwd* c = OpenChange();
  c->edOld->setText(S("simtrade"));
  c->edNew->setText(S("newpass1"));
  // Brings the controls in line with the typed text, and the pending events are then handled, so
  // the picture shows the settled state.
  c->UpdateActions();
  QApplication::processEvents();
  EXPECT_TRUE(c->grab().save(folder + S("/password_change.png")));
  table::TVyxParams shown;
  shown.Put(S("USERID"), S("SIMTRADER02"));
  TdlgUserPwd* u = OpenUser(&shown);
  u->edPwd->setText(S("temp1234"));
  u->UpdateActions();
  QApplication::processEvents();
  EXPECT_TRUE(u->grab().save(folder + S("/password_user.png")));
}

}  // namespace

}  // namespace password_dialogs_test
