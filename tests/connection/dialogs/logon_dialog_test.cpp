/*
 * Drives the logon dialog through the ways it can be filled and closed: command line switches,
 * typing, the option buttons and calls to its click handlers. A test prepares profiles, user
 * folders, main window hooks and the command line first, because the dialog reads them while it is
 * created, and then checks the widgets and Results(). Much of the state belongs to the process and
 * not to the dialog: the count of command line readings, the hooks, the density service, the
 * folder chooser and the current profile. Answers to message boxes are arranged with WhenModal
 * before the call that opens the box.
 */
#include "connection/dialogs/logon_dialog.h"

#include "connection/dialogs/password_edit.h"
#include "forms/forms_test_helpers.h"
#include "forms/task_dialog.h"
#include "foundation/settings/connection_profiles.h"
#include "foundation/text/translator.h"
#include "logon_test_helpers.h"
#include "rtl/command_line.h"
#include "rtl/exceptions.h"
#include "vyx_test.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDialog>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>
#include <sys/stat.h>

using connection::TdlgHBLogon;

namespace {

// Collects the warnings logged while it lives.
class WarningLog {
public:
  // The message handler is one for the whole process, so the former one is kept and put back by
  // the destructor. Two logs must not overlap: they share one list, and the end of either clears
  // it.
  WarningLog() { fPrevious = qInstallMessageHandler(&WarningLog::Handle); }
  ~WarningLog() {
    qInstallMessageHandler(fPrevious);
    Messages().clear();
  }
  // The list is static because qInstallMessageHandler takes a plain function pointer, which cannot
  // carry an object.
  static QStringList& Messages() {
    static QStringList messages;
    return messages;
  }

private:
  // The message type is not looked at, so debug and info messages are collected too, and nothing
  // is passed on to the former handler meanwhile.
  static void Handle(QtMsgType, const QMessageLogContext&, const QString& Message) { Messages() << Message; }
  QtMessageHandler fPrevious;
};

// Keeps the order of the combo box, so a comparison with a list checks the sorting as well as the
// contents.
QStringList ItemsOf(const QComboBox* Combo) {
  QStringList items;
  for (int i = 0; i < Combo->count(); ++i) items << Combo->itemText(i);
  return items;
}

}  // namespace

// ---- The command line -----------------------------------------------------------

TEST_F(LogonTest, LogonSwitchesFillTheDialogAndBothUserAndPasswordAcceptIt) {
  // A row is accepted when both a user and a password were found. The dialog then already holds
  // mrOk when it is created and need not be shown.
  struct Case {
    const char* name;
    QStringList arguments;
    bool accepted;
    const char* user;
    const char* password;
  };
  // A switch takes the next argument whatever it looks like: in {"-user", "-password", "pw7"} the
  // user becomes "-PASSWORD", and the password switch is still found and takes "pw7". A switch in
  // last place has no value and leaves its field empty. Inside a quoted password a doubled quote
  // stands for one, so "a b""c" in quotes gives a b"c. The user name is put in capitals, and a
  // password of 13 characters is cut to 10.
  const Case cases[] = {
      {"user and password", {"-user", "trader1", "-password", "pw1"}, true, "TRADER1", "pw1"},
      {"user alone", {"-user", "TRADER1"}, false, "TRADER1", ""},
      {"slash and any case", {"/USER", "T2", "/PassWord", "pw2"}, true, "T2", "pw2"},
      {"two dashes are no switch", {"--user", "T3", "-password", "pw3"}, false, "", "pw3"},
      {"a quoted password", {"-user", "T4", "-password", "\"a b\"\"c\""}, true, "T4", "a b\"c"},
      {"a single-quoted password", {"-user", "T4", "-password", "'it''s'"}, true, "T4", "it's"},
      {"password switch in last place", {"-user", "T5", "-password"}, false, "T5", ""},
      {"user switch in last place", {"-password", "pw6", "-user"}, false, "", "pw6"},
      {"a value that is a switch", {"-user", "-password", "pw7"}, true, "-PASSWORD", "pw7"},
      {"longer than the field", {"-user", "T8", "-password", "0123456789ABC"}, true, "T8", "0123456789"},
  };
  for (const Case& c : cases) {
    // Only the first dialog after a reset takes user and password from the command line, so
    // without this the second row would already fail.
    connection::ResetLogonCommandLineCount();
    // Must be in place before CreateDialog, which reads the switches.
    rtl::ScopedCommandLine line(Argv(c.arguments));
    auto dialog = CreateDialog();
    EXPECT_EQ(dialog->result() == forms::mrOk, c.accepted) << c.name;
    EXPECT_FALSE(dialog->isVisible()) << c.name;
    EXPECT_EQ(dialog->cbUser()->currentText(), QString::fromUtf8(c.user)) << c.name;
    EXPECT_EQ(dialog->Results().Password, QString::fromUtf8(c.password)) << c.name;
    EXPECT_EQ(dialog->edPassword()->echoMode(), QLineEdit::Password) << c.name;
    // A dialog that still has to be shown starts with its options collapsed; an accepted one
    // reports them as not hidden.
    EXPECT_EQ(dialog->OptionsHidden(), !c.accepted) << c.name;
  }
}

TEST_F(LogonTest, UserAloneShowsTheDialogWithTheFocusInThePasswordField) {
  // The password switch without a value counts as no password, so the dialog is not accepted and
  // waits for the user to type one.
  rtl::ScopedCommandLine line(Argv({"-user", "TRADER1", "-password"}));
  auto dialog = CreateDialog();
  ASSERT_NE(dialog->result(), forms::mrOk);
  dialog->show();
  // Lets the events posted by show() arrive before the focus is read.
  QApplication::processEvents();
  EXPECT_EQ(dialog->cbUser()->currentText(), QStringLiteral("TRADER1"));
  EXPECT_EQ(dialog->focusWidget(), dialog->edPassword());
  EXPECT_TRUE(dialog->edPassword()->text().isEmpty());
}

TEST_F(LogonTest, ShowingTheDialogForgetsAPasswordAndAnOfflineFolder) {
  rtl::ScopedCommandLine line(Argv({"-password", "pw"}));
  auto dialog = CreateDialog();
  dialog->SetOfflinePath(QStringLiteral("/somewhere"));
  // The password is in the field although the dialog was not accepted, which gives show()
  // something to clear.
  EXPECT_EQ(dialog->edPassword()->text(), QStringLiteral("pw"));
  // Showing is the step that empties both values. A dialog accepted from the command line is not
  // shown, and so its password survives for Results().
  dialog->show();
  EXPECT_TRUE(dialog->edPassword()->text().isEmpty());
  EXPECT_TRUE(dialog->OfflinePath().isEmpty());
}

// The maxorders switch ticks the box and disables it, while noloadcache ticks it and leaves the
// choice to the user. With both switches the lock wins. Results() follows the tick, also when the
// box is disabled.
TEST_F(LogonTest, MaxOrdersLocksNoCacheWhileNoLoadCacheOnlyTicksIt) {
  struct Case {
    QStringList arguments;
    bool checked;
    bool enabled;
  };
  const Case cases[] = {
      {{}, false, true},
      {{"-noloadcache"}, true, true},
      {{"-maxorders"}, true, false},
      {{"-NoLoadCache", "-MAXORDERS"}, true, false},
  };
  for (const Case& c : cases) {
    rtl::ScopedCommandLine line(Argv(c.arguments));
    auto dialog = CreateDialog();
    EXPECT_EQ(dialog->NoCache()->isChecked(), c.checked) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(dialog->NoCache()->isEnabled(), c.enabled) << c.arguments.join(' ').toStdString();
    EXPECT_EQ(dialog->Results().NoCache, c.checked);
  }
}

// The count of command line readings outlives the dialogs. It starts at 0 for this test, and only
// the first reading may use user and password; the logging switch is applied by the second dialog
// too.
TEST_F(LogonTest, SecondDialogOfTheRunIgnoresUserAndPasswordButHonoursLogging) {
  // Gives the second dialog a name to fall back on, so that the check below can tell an ignored
  // switch from an empty field.
  Globals()->SetLastUser(QStringLiteral("LAST1"));
  rtl::ScopedCommandLine line(Argv({"-user", "FIRST", "-password", "pw", "-logging", "-interface", "IFC_X"}));
  {
    // The block destroys the first dialog before the second is made, so the count alone makes the
    // difference between them.
    auto first = CreateDialog();
    EXPECT_EQ(first->result(), forms::mrOk);
    EXPECT_TRUE(first->Results().Logging);
    EXPECT_EQ(first->Results().InterfaceID, QStringLiteral("IFC_X"));
  }
  auto second = CreateDialog();
  EXPECT_NE(second->result(), forms::mrOk);
  EXPECT_EQ(second->cbUser()->currentText(), QStringLiteral("LAST1"));
  EXPECT_TRUE(second->edPassword()->text().isEmpty());
  EXPECT_TRUE(second->TurnOnLogging()->isChecked());
  EXPECT_EQ(connection::LogonCommandLineCount(), 2);
}

// The config switch changes more than the combo box: the named profile also becomes the current
// one of the global connections, and the label and Results() follow. The profile has to exist
// before the dialog is created.
TEST_F(LogonTest, ConfigSelectsTheNamedProfileAndInterfacesAreKept) {
  AddProfile(QStringLiteral("Backup"), {});
  rtl::ScopedCommandLine line(Argv({"-config", "Backup", "-riskiface", "IFC_R"}));
  auto dialog = CreateDialog();
  EXPECT_EQ(dialog->cbProfile()->currentText(), QStringLiteral("Backup"));
  EXPECT_EQ(Globals()->Connections()->Current()->Name(), QStringLiteral("Backup"));
  EXPECT_EQ(dialog->lbConnectTo()->text(), QStringLiteral("Backup"));
  // The risk interface is read through the class and not through the dialog object.
  EXPECT_EQ(TdlgHBLogon::RiskIfaceID(), QStringLiteral("IFC_R"));
  EXPECT_EQ(dialog->Results().Profile->Name(), QStringLiteral("Backup"));
}

// An unknown profile name is passed over without an error, and the profile that was current stays
// selected.
TEST_F(LogonTest, ConfigNamingNoProfileLeavesTheSelection) {
  rtl::ScopedCommandLine line(Argv({"-config", "Nowhere"}));
  auto dialog = CreateDialog();
  EXPECT_EQ(dialog->cbProfile()->currentText(), QStringLiteral("Default"));
}

// A password of the form "@path" is read from that file. Mode 0600 is accepted; mode 0644, which
// lets other accounts read the file, is refused with a warning and leaves the password empty. The
// line end of the file is not part of the password.
TEST_F(LogonTest, PasswordFromAPrivateFileOnlyAndAWarningWithoutTheValue) {
  QTemporaryDir dir;
  const QString good = dir.filePath("good");
  const QString open = dir.filePath("open");
  settings_test::WriteFile(good, "FromFile1\n");
  settings_test::WriteFile(open, "FromFile2\n");
  ::chmod(QFile::encodeName(good).constData(), 0600);
  ::chmod(QFile::encodeName(open).constData(), 0644);
  struct Case {
    QString file;
    bool accepted;
    const char* password;
  };
  const Case cases[] = {{good, true, "FromFile1"}, {open, false, ""}};
  for (const Case& c : cases) {
    // Declared inside the loop, so the warnings of one row are gone before the next row is
    // checked.
    WarningLog log;
    connection::ResetLogonCommandLineCount();
    rtl::ScopedCommandLine line(Argv({"-user", "U1", "-password", "@" + c.file}));
    auto dialog = CreateDialog();
    EXPECT_EQ(dialog->result() == forms::mrOk, c.accepted) << c.file.toStdString();
    EXPECT_EQ(dialog->Results().Password, QString::fromUtf8(c.password));
    const QString logged = WarningLog::Messages().join('\n');
    EXPECT_EQ(logged.contains(QStringLiteral("was refused")), !c.accepted) << logged.toStdString();
    // Both files hold a text that begins with "FromFile", so this one check covers the accepted
    // password and the refused one.
    EXPECT_FALSE(logged.contains(QStringLiteral("FromFile"))) << logged.toStdString();
  }
}

TEST_F(LogonTest, TypedPasswordIsWipedFromTheArgumentsAndLoggedWithoutItsValue) {
  WarningLog log;
  // fromUtf8 puts the value into memory of its own that can be overwritten; the characters of a
  // QStringLiteral are read-only data.
  QStringList arguments = Argv({"-user", "U1", "-password", QString::fromUtf8("Secret9")});
  rtl::ScopedCommandLine line(arguments);
  // Copies of a QString share their characters until one of them is written to. The test drops its
  // own list so that it holds no second reference to the value that is to be wiped.
  arguments.clear();
  auto dialog = CreateDialog();
  // The dialog keeps the password for the logon; only the argument it came from is wiped.
  EXPECT_EQ(dialog->Results().Password, QStringLiteral("Secret9"));
  // The arguments the program reads hold the value no longer.
  EXPECT_FALSE(rtl::CommandLineArguments().join(' ').contains(QStringLiteral("Secret9")));
  const QString logged = WarningLog::Messages().join('\n');
  EXPECT_TRUE(logged.contains(QStringLiteral("command line"))) << logged.toStdString();
  EXPECT_FALSE(logged.contains(QStringLiteral("Secret9"))) << logged.toStdString();
}

// ---- The options panel ----------------------------------------------------------

TEST_F(LogonTest, OptionsCollapseAndExpandTheFormByThePanelsHeight) {
  // The form is 276 high with the tall panel of 72, so collapsed it is 204. Expanding adds the
  // panel's own height: 204 + 54 = 258 without the offline button, and 204 + 72 = 276 with it.
  struct Case {
    QStringList arguments;
    bool offline;
    int panel;
  };
  const Case cases[] = {{{}, false, 54}, {{"-allowsnapshot"}, true, 72}};
  connection::LogonMainWindow().SupportCaption = [] { return QStringLiteral("Technical support"); };
  for (const Case& c : cases) {
    rtl::ScopedCommandLine line(Argv(c.arguments));
    auto dialog = CreateDialog();
    dialog->show();
    QApplication::processEvents();
    // The panel is collapsed at this point, so the button is asked about its visibility relative
    // to the panel and not to the screen.
    EXPECT_EQ(dialog->LoadOffline()->isVisibleTo(dialog->OptionsPanel()), c.offline);
    EXPECT_TRUE(dialog->OptionsHidden());
    EXPECT_EQ(dialog->height(), 276 - 72);
    EXPECT_EQ(dialog->OptionsButton()->text(), QStringLiteral("Show &Options"));
    // The label with the profile name stands in for the profile list while the options are
    // collapsed; expanding swaps the two.
    EXPECT_TRUE(dialog->lbConnectTo()->isVisible());
    EXPECT_FALSE(dialog->cbProfile()->isVisible());
    EXPECT_FALSE(dialog->DeleteUser()->isVisible());
    // The delete button is hidden with the options, and the user field takes over its 24 pixels:
    // 248 wide collapsed, 224 expanded.
    EXPECT_EQ(dialog->cbUser()->width(), 224 + 24);
    SaveScreenshot(dialog.get(), c.offline ? "logon_collapsed_snapshot.png" : "logon_collapsed.png");

    dialog->OptionsButton()->click();
    EXPECT_FALSE(dialog->OptionsHidden());
    EXPECT_EQ(dialog->OptionsPanel()->height(), c.panel);
    EXPECT_EQ(dialog->height(), 276 - 72 + c.panel);
    EXPECT_EQ(dialog->OptionsButton()->text(), QStringLiteral("Hide &Options"));
    EXPECT_TRUE(dialog->cbProfile()->isVisible());
    EXPECT_FALSE(dialog->lbConnectTo()->isVisible());
    EXPECT_TRUE(dialog->DeleteUser()->isVisible());
    EXPECT_EQ(dialog->cbUser()->width(), 224);
    // The buttons stay below the panel.
    EXPECT_GE(dialog->OkButton()->y(), dialog->OptionsPanel()->geometry().bottom());
    EXPECT_LE(dialog->FootnotePane()->geometry().bottom(), dialog->height());
    SaveScreenshot(dialog.get(), c.offline ? "logon_expanded_snapshot.png" : "logon_expanded.png");

    dialog->OptionsButton()->click();
    // A full round must end at the starting height; an error in adding or removing the panel
    // height would add up with each click.
    EXPECT_EQ(dialog->height(), 276 - 72);
  }
}

// The service reports 120 dots per inch against the usual 96, a factor of 1.25, so the panel of 72
// becomes 90 and the expanded form 204 + 90 = 294. The density is asked for only once the form is
// shown.
TEST_F(LogonTest, PanelIsRescaledOnceForTheDisplayDensity) {
  int asked = 0;
  connection::SetDensityService([&asked](const QWidget*) {
    ++asked;
    return 120.0;
  });
  rtl::ScopedCommandLine line(Argv({"-allowsnapshot"}));
  auto dialog = CreateDialog();
  EXPECT_EQ(asked, 0) << "not while the form is hidden";
  dialog->show();
  dialog->SetOptionsHidden(false);
  EXPECT_EQ(dialog->OptionsPanel()->height(), 90);
  EXPECT_EQ(dialog->height(), 204 + 90);
  // Collapsing and expanding again must not scale a second time, which would take the panel from
  // 90 to about 112.
  dialog->SetOptionsHidden(true);
  dialog->SetOptionsHidden(false);
  EXPECT_EQ(asked, 1);
  EXPECT_EQ(dialog->height(), 204 + 90);
  EXPECT_TRUE(dialog->DPIRescaleCompensated());
  // The service stays installed beyond the test and its lambda refers to the local counter, so it
  // has to be removed before the function returns.
  connection::SetDensityService(nullptr);
}

// ---- Users and profiles ---------------------------------------------------------

TEST_F(LogonTest, UserFieldTypesCapitalsDigitsAndUnderscoresUpToTwelve) {
  // Letters become capitals, a blank becomes an underscore, digits and underscores stay and other
  // characters are dropped: "x-y.z/1" gives "XYZ1". Input stops at 12 characters, so 16 letters
  // leave "ABCDEFGHIJKL".
  struct Case {
    const char* typed;
    const char* expect;
  };
  const Case cases[] = {
      {"trader1", "TRADER1"}, {"ab c", "AB_C"},     {"x-y.z/1", "XYZ1"},
      {"_Adm", "_ADM"},       {"abcdefghijklmnop", "ABCDEFGHIJKL"}, {"a#b!", "AB"},
  };
  rtl::ScopedCommandLine line(Argv({}));
  auto dialog = CreateDialog();
  for (const Case& c : cases) {
    // One dialog serves all rows, so the text of the row before has to go first.
    dialog->cbUser()->setEditText(QString());
    QTest::keyClicks(dialog->cbUser()->lineEdit(), QString::fromUtf8(c.typed));
    EXPECT_EQ(dialog->cbUser()->currentText(), QString::fromUtf8(c.expect)) << c.typed;
  }
  // The editing keys pass.
  QTest::keyClick(dialog->cbUser()->lineEdit(), Qt::Key_Backspace);
  // The last row left "AB" in the field, so one backspace leaves "A".
  EXPECT_EQ(dialog->cbUser()->currentText(), QStringLiteral("A"));
}

TEST_F(LogonTest, PasswordFieldTakesTenCharactersOrEightWhenLimited) {
  for (bool limited : {false, true}) {
    // The hook is called later by the dialog, so it holds its own copy of the flag.
    connection::LogonMainWindow().LimitPasswordLength = [limited] { return limited; };
    rtl::ScopedCommandLine line(Argv({}));
    auto dialog = CreateDialog();
    // Showing empties the password field, so the typing has to come after it.
    dialog->show();
    QTest::keyClicks(dialog->edPassword(), QStringLiteral("abcdefghijkl"));
    EXPECT_EQ(dialog->edPassword()->text().size(), limited ? 8 : 10);
  }
}

TEST_F(LogonTest, UserListHoldsKnownUsersOfTheCurrentProfileSorted) {
  // The names probe the limits of a user name. "1TRADER" begins with a digit and "ZULU123456789"
  // has 13 characters, so both are left out although the profile and a folder have them;
  // "ZULU12345678" with 12 characters is kept. "STRANGER" has a folder but is not in the profile.
  foundation::THBConnection* profile = AddProfile(
      QStringLiteral("Office"), {"_ADMIN", "1TRADER", "ZULU123456789", "BROKER", "alice", "ZULU12345678"});
  // The profile must be the current one before the dialog is created, because the user list is
  // filled from it.
  Globals()->Connections()->InitCurrent(profile);
  for (const char* user : {"_ADMIN", "1TRADER", "ZULU123456789", "ZULU12345678", "STRANGER", "BROKER", "alice"})
    MakeUserFolder(QString::fromUtf8(user));
  rtl::ScopedCommandLine line(Argv({}));
  auto dialog = CreateDialog();
  // "alice" stands before "BROKER", so the sorting ignores case.
  EXPECT_EQ(ItemsOf(dialog->cbUser()),
            QStringList({"_ADMIN", "alice", "BROKER", "ZULU12345678"}));
  struct Case {
    const char* name;
    bool known;
  };
  const Case cases[] = {{"_ADMIN", true},    {"1TRADER", false}, {"ZULU123456789", false},
                        {"STRANGER", false}, {"", false},        {"alice", true}};
  // IsKnownUser has to agree with the list above, and an empty name is not a known user.
  for (const Case& c : cases) EXPECT_EQ(TdlgHBLogon::IsKnownUser(QString::fromUtf8(c.name)), c.known) << c.name;
}

TEST_F(LogonTest, ProfilesAreSortedIgnoringCaseAndChoosingOneReloadsTheUsers) {
  foundation::THBConnection* beta = AddProfile(QStringLiteral("beta"), {"BETAUSER"});
  AddProfile(QStringLiteral("Alpha"), {"ALPHAUSER"});
  AddProfile(QStringLiteral("gamma"), {});
  Globals()->Connections()->InitCurrent(beta);
  MakeUserFolder(QStringLiteral("BETAUSER"));
  MakeUserFolder(QStringLiteral("ALPHAUSER"));
  rtl::ScopedCommandLine line(Argv({}));
  auto dialog = CreateDialog();
  EXPECT_EQ(ItemsOf(dialog->cbProfile()), QStringList({"Alpha", "beta", "Default", "gamma"}));
  EXPECT_EQ(dialog->cbProfile()->currentText(), QStringLiteral("beta"));
  EXPECT_EQ(ItemsOf(dialog->cbUser()), QStringList({"BETAUSER"}));

  // Index 0 is "Alpha" in the sorted list. The test then calls the change handler itself, after
  // which the current profile, the users and the label must all have moved on, without waiting for
  // OK.
  dialog->cbProfile()->setCurrentIndex(0);
  dialog->cbProfileChange();
  EXPECT_EQ(Globals()->Connections()->Current()->Name(), QStringLiteral("Alpha"));
  EXPECT_EQ(ItemsOf(dialog->cbUser()), QStringList({"ALPHAUSER"}));
  EXPECT_EQ(dialog->lbConnectTo()->text(), QStringLiteral("Alpha"));
}

TEST_F(LogonTest, NewUserSeesTheDefaultProfileNoUsersAndOkOnlyOnceAUserIsTyped) {
  rtl::ScopedCommandLine line(Argv({}));
  auto dialog = CreateDialog();
  dialog->show();
  QApplication::processEvents();
  EXPECT_EQ(ItemsOf(dialog->cbProfile()), QStringList({"Default"}));
  EXPECT_EQ(dialog->lbConnectTo()->text(), QStringLiteral("Default"));
  EXPECT_EQ(dialog->cbUser()->count(), 0);
  // The enabled states are worked out in UpdateActions, so it is called after each change and
  // before the buttons are checked.
  dialog->UpdateActions();
  EXPECT_FALSE(dialog->OkButton()->isEnabled());
  EXPECT_FALSE(dialog->LoadOffline()->isEnabled());
  EXPECT_FALSE(dialog->DeleteUser()->isEnabled());
  // One character is enough for OK and for loading offline. Deleting needs a name from the list.
  QTest::keyClicks(dialog->cbUser()->lineEdit(), QStringLiteral("n"));
  dialog->UpdateActions();
  EXPECT_TRUE(dialog->OkButton()->isEnabled());
  EXPECT_TRUE(dialog->LoadOffline()->isEnabled());
  EXPECT_FALSE(dialog->DeleteUser()->isEnabled()) << "not a listed user";
}

TEST_F(LogonTest, LastUserFillsTheFieldAndSelectsItsEntry) {
  // The folder puts the name into the list. Index 0 below then shows that the entry itself is
  // selected and not just its text typed into the field, and so it can be deleted.
  MakeUserFolder(QStringLiteral("LAST"));
  Globals()->SetLastUser(QStringLiteral("LAST"));
  rtl::ScopedCommandLine line(Argv({}));
  auto dialog = CreateDialog();
  EXPECT_EQ(dialog->cbUser()->currentText(), QStringLiteral("LAST"));
  EXPECT_EQ(dialog->cbUser()->currentIndex(), 0);
  dialog->UpdateActions();
  EXPECT_TRUE(dialog->DeleteUser()->isEnabled());
}

TEST_F(LogonTest, DeletingAUserAsksFirstThenRemovesItsFolderAndProfileEntry) {
  foundation::THBConnection* profile = AddProfile(QStringLiteral("Office"), {"GONE", "STAYS"});
  Globals()->Connections()->InitCurrent(profile);
  const QString gone = MakeUserFolder(QStringLiteral("GONE"));
  MakeUserFolder(QStringLiteral("STAYS"));
  Globals()->SetLastUser(QStringLiteral("GONE"));
  rtl::ScopedCommandLine line(Argv({}));
  auto dialog = CreateDialog();
  ASSERT_EQ(dialog->cbUser()->currentText(), QStringLiteral("GONE"));

  // No comes first because Yes removes what both rounds look at. After No the folder and the
  // profile entry are both still there; after Yes both are gone.
  for (int answer : {forms::mrNo, forms::mrYes}) {
    // Has to be arranged before the click, which does not return until the box is closed.
    WhenModal([answer](QWidget* Box) { qobject_cast<QDialog*>(Box)->done(answer); });
    dialog->DeleteUserClick();
    EXPECT_EQ(QDir(gone).exists(), answer == forms::mrNo);
    EXPECT_EQ(profile->HasUser(QStringLiteral("GONE")), answer == forms::mrNo);
  }
  EXPECT_EQ(ItemsOf(dialog->cbUser()), QStringList({"STAYS"}));
  // The field is emptied along with the list, so the deleted name cannot be left behind as typed
  // text.
  EXPECT_TRUE(dialog->cbUser()->currentText().isEmpty());
}

TEST_F(LogonTest, DeletingTheUserNowLoggedOnKeepsItsFolder) {
  foundation::THBConnection* profile = AddProfile(QStringLiteral("Office"), {"ACTIVE"});
  Globals()->Connections()->InitCurrent(profile);
  const QString folder = MakeUserFolder(QStringLiteral("ACTIVE"));
  // Makes this the user in session, which is what protects the folder from being deleted.
  fManager->SetUserID(QStringLiteral("ACTIVE"));
  // Calls the deletion directly, without a dialog and its question.
  connection::DeleteUserProfile(QStringLiteral("ACTIVE"));
  EXPECT_TRUE(QDir(folder).exists());
  // The profile entry goes although the folder stays. An emptied user list counts as removed,
  // whatever HasUser answers for it.
  EXPECT_FALSE(profile->Users().Count() > 0 && profile->HasUser(QStringLiteral("ACTIVE")));
}

TEST_F(LogonTest, DeleteConfirmationIsAWarningWithTheUserInItsDetails) {
  rtl::ScopedCommandLine line(Argv({}));
  auto dialog = CreateDialog();
  // This user is in no list. The button would be disabled, but the click handler called directly
  // still asks its question.
  dialog->cbUser()->setEditText(QStringLiteral("SOMEONE"));
  QString text;
  WhenModal([&](QWidget* Box) {
    auto* task = qobject_cast<forms::TTaskDialog*>(Box);
    ASSERT_NE(task, nullptr);
    // The text is copied while the box is open, to be checked after the click has returned.
    text = task->CopiedText();
    EXPECT_EQ(task->Kind(), forms::mtWarning);
    ASSERT_EQ(task->Buttons().size(), 2u);
    EXPECT_EQ(task->DefaultButtonControl(), task->Buttons()[1]) << "No is the default";
    task->done(forms::mrNo);
  });
  dialog->DeleteUserClick();
  EXPECT_TRUE(text.contains(QStringLiteral("Delete user profile?"))) << text.toStdString();
  // The task dialog sets the quotes typographically.
  EXPECT_TRUE(text.contains(QStringLiteral("Warning! All settings for")) && text.contains(QStringLiteral("SOMEONE")) &&
              text.contains(QStringLiteral("user will be deleted.")))
      << text.toStdString();
}

// ---- Offline session, setup, footnote -------------------------------------------

TEST_F(LogonTest, LoadOfflineAsksForTheSavedSessionFolder) {
  Globals()->OfflineDir = QStringLiteral("/saved/sessions");
  const connection::TSelectFolder platformDialog = connection::SelectSnapshotFolder;
  // An empty path stands for a chooser that was cancelled: the offline path stays empty and the
  // dialog does not close with mrOk. A chosen folder is stored and accepts the dialog.
  for (const QString& chosen : {QString(), QStringLiteral("/saved/sessions/monday")}) {
    QString title, start;
    connection::SelectSnapshotFolder = [&](QWidget*, const QString& Title, const QString& Start) {
      title = Title;
      start = Start;
      return chosen;
    };
    rtl::ScopedCommandLine line(Argv({"-allowsnapshot"}));
    auto dialog = CreateDialog();
    // Clears the result first, so that mrOk can come only from the click.
    dialog->setResult(forms::mrNone);
    dialog->LoadOfflineClick();
    EXPECT_EQ(title, QStringLiteral("Saved session folder"));
    EXPECT_EQ(start, QStringLiteral("/saved/sessions"));
    EXPECT_EQ(dialog->OfflinePath(), chosen);
    EXPECT_EQ(dialog->result() == forms::mrOk, !chosen.isEmpty());
  }
  connection::SelectSnapshotFolder = platformDialog;
}

TEST_F(LogonTest, SetupReloadsProfilesAndALanguageChangeClosesAsCancelled) {
  QString page;
  bool changeLanguage = false;
  // Stands in for the preferences window. It adds a profile on each call and changes the language
  // only once the flag is set, so one hook serves both halves of the test.
  connection::LogonMainWindow().Preferences = [&](const QString& Page) {
    page = Page;
    AddProfile(QStringLiteral("Added"), {});
    if (changeLanguage) Globals()->SetLanguage(QStringLiteral("Russian"));
  };
  // Brings the stored language in line with the translator's, so that the first visit to the setup
  // does not look like a change of language.
  Globals()->SetLanguage(foundation::Translator().Language());
  rtl::ScopedCommandLine line(Argv({}));
  auto dialog = CreateDialog();
  dialog->setResult(forms::mrNone);
  dialog->SetupConnClick();
  EXPECT_EQ(page, QStringLiteral("GeneralPage"));
  EXPECT_TRUE(ItemsOf(dialog->cbProfile()).contains(QStringLiteral("Added")));
  // With the language unchanged the dialog stays open, and only its profile list is read again.
  EXPECT_EQ(dialog->result(), forms::mrNone);
  changeLanguage = true;
  dialog->SetupConnClick();
  // After a change of language the dialog ends with mrCancel even though nobody pressed Cancel.
  EXPECT_EQ(dialog->result(), forms::mrCancel);
}

TEST_F(LogonTest, FootnoteShowsTheSupportActionsCaptionAndRunsIt) {
  int ran = 0;
  // Both hooks are set before the dialog is created, so that the caption is there when the
  // footnote is filled.
  connection::LogonMainWindow().SupportCaption = [] { return QStringLiteral("Call the help desk"); };
  connection::LogonMainWindow().Support = [&ran] { ++ran; };
  rtl::ScopedCommandLine line(Argv({}));
  auto dialog = CreateDialog();
  EXPECT_EQ(dialog->FootnoteText()->text(), QStringLiteral("Call the help desk"));
  dialog->FootnoteTextClick();
  EXPECT_EQ(ran, 1);
}

// ---- The shared instance --------------------------------------------------------

// Run by the test below in a process of its own, where no class was ever
// registered; skipped in an ordinary run.
TEST(LogonDialogClass, ChildAsksForTheDialogBeforeAnyClassIsRegistered) {
  // The variable marks the child process. An ordinary run may already have registered a class
  // through another test, and then no assertion would be raised.
  if (!qEnvironmentVariableIsSet("VYX_CHILD_ROLE")) GTEST_SKIP() << "runs only as the child of the test below";
  EnsureFormsApplication();
  try {
    // Must throw; the next line is reached only if the call returns.
    connection::LogonDialog(true);
    ADD_FAILURE() << "no assertion";
  } catch (const rtl::EAssertionFailed& e) {
    // The whole message is compared, character by character, so this text has to change together
    // with the one that is raised.
    EXPECT_EQ(e.Message(), QStringLiteral("Logoin dialog class must be init (rkBaseLogonDialog, line 89)"));
  }
}

TEST(LogonDialogClass, AskingForTheDialogBeforeAnyClassIsRegisteredIsAnAssertion) {
  // The name is passed as a string, so renaming the test above means changing it here too.
  EXPECT_TRUE(RunChildTest("LogonDialogClass.ChildAsksForTheDialogBeforeAnyClassIsRegistered", {}));
}

// With false the call only looks and returns null when there is no dialog; with true it makes one
// if needed. Both functions give the same instance.
TEST_F(LogonTest, SharedInstanceIsMadeOnceAndClearedWhenDestroyed) {
  rtl::ScopedCommandLine line(Argv({}));
  EXPECT_EQ(connection::LogonDialog(false), nullptr);
  std::unique_ptr<TdlgHBLogon> dialog(connection::HBLogonDialog(true));
  EXPECT_EQ(connection::LogonDialog(false), dialog.get());
  EXPECT_EQ(connection::HBLogonDialog(true), dialog.get());
  // The test owns the dialog. Destroying it has to clear the shared pointer as well, or the next
  // caller would be given a dead object.
  dialog.reset();
  EXPECT_EQ(connection::LogonDialog(false), nullptr);
}

TEST_F(LogonTest, ResultsAreWhatTheMainWindowReads) {
  rtl::ScopedCommandLine line(Argv({"-user", "R1", "-password", "pw", "-logging", "-noloadcache"}));
  auto dialog = CreateDialog();
  // The box has the opposite sense of the result: ticked, it makes RestoreDesktop false.
  dialog->NoLayout()->setChecked(true);
  const connection::TLogonResults r = dialog->Results();
  EXPECT_EQ(r.Profile->Name(), QStringLiteral("Default"));
  EXPECT_EQ(r.UserID, QStringLiteral("R1"));
  EXPECT_EQ(r.Password, QStringLiteral("pw"));
  EXPECT_FALSE(r.RestoreDesktop);
  EXPECT_TRUE(r.Logging);
  EXPECT_TRUE(r.NoCache);
  EXPECT_TRUE(r.OfflinePath.isEmpty());
}
