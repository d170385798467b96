/*
 * Builds the logon form and turns what is typed, picked or given on the command line into one
 * TLogonResults. ApplyCommandLine fills the fields and decides whether user and password are both
 * known. FormCreate and FormShow then finish the layout and clear what an earlier showing left
 * behind. The user list is the per-user folders filtered by the current connection profile, so it
 * is rebuilt when the profile changes or a user is deleted. The interface overrides are
 * process-wide and outlive the dialog that read them.
 */
#include "connection/dialogs/logon_dialog.h"

#include "connection/dialogs/password_argument.h"
#include "connection/dialogs/password_edit.h"
#include "connection/dialogs/secret_text.h"
#include "forms/base_form.h"
#include "forms/task_dialog.h"
#include "foundation/settings/connection_profiles.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/global_settings.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/string_list.h"
#include "rtl/ascii.h"
#include "rtl/command_line.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QKeyEvent>
#include <QLineEdit>
#include <QLoggingCategory>
#include <QStyle>
#include <QToolButton>
#include <QValidator>

namespace connection {
namespace {

Q_LOGGING_CATEGORY(lcLogon, "drun.connection.logon")

constexpr int kMaxUserLength = 12;
// The constructor allows 10 characters; FormCreate lowers this to 8 when the main window's
// LimitPasswordLength hook is set and returns true.
constexpr int kMaxPasswordLength = 10;
constexpr int kLimitedPasswordLength = 8;

struct TInterfaceOverrides {
  QString Interface;
  QString RiskInterface;
};

// Nothing resets these values, so a later dialog, which no longer reads the switches, still
// reports those that the first one found.
TInterfaceOverrides& InterfaceOverrides() {
  static TInterfaceOverrides overrides;
  return overrides;
}

bool IsLatinCapital(char16_t C) { return C >= u'A' && C <= u'Z'; }

// Typing in the user field: a blank becomes "_", small Latin letters
// capitals; digits, Latin letters, "_" and the editing keys pass, and every
// other character is dropped. Keys that type nothing (arrows, Delete) pass.
class TUserIdKeyFilter : public QObject {
public:
  // The edit is also the parent, so it owns the filter and fEdit stays valid as long as the filter
  // lives.
  explicit TUserIdKeyFilter(QLineEdit* Edit) : QObject(Edit), fEdit(Edit) {}

protected:
  // Returning false leaves the key to the edit, returning true swallows it. For "a" the filter
  // inserts "A" itself and swallows the key; for "-" nothing is left to insert and the key is just
  // swallowed.
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    if (Watched != fEdit || Event->type() != QEvent::KeyPress) return false;
    const QString text = static_cast<QKeyEvent*>(Event)->text();
    if (text.isEmpty()) return false;
    if (text.size() == 1 && IsEditingKey(text[0].unicode())) return false;
    QString typed;
    for (const QChar c : text) {
      const char16_t u = c.unicode();
      if (u == u' ' || u == u'_')
        typed += u'_';
      else if (u >= u'a' && u <= u'z')
        typed += QChar(rtl::AsciiUpper(u));
      else if (IsLatinCapital(u) || (u >= u'0' && u <= u'9'))
        typed += c;
    }
    // Text that needs no change goes through the edit's normal handling, so the filter inserts
    // only what it has altered.
    if (typed == text) return false;
    if (!typed.isEmpty()) fEdit->insert(typed);
    return true;
  }

private:
  // Ctrl+C, Backspace, Tab, Enter, Ctrl+V, Ctrl+X, Esc, and Delete, which
  // erases rather than types.
  static bool IsEditingKey(char16_t C) {
    return C == 3 || C == 8 || C == 9 || C == 13 || C == 22 || C == 24 || C == 27 || C == 0x7F;
  }

  QLineEdit* fEdit;
};

// Whatever reaches the user field some other way (pasting) is upper case too.
class TUpperCaseValidator : public QValidator {
public:
  using QValidator::QValidator;
  // Changes the case and refuses nothing: a pasted "jo-1" becomes "JO-1", hyphen included.
  State validate(QString& Input, int& Pos) const override {
    Input = Input.toUpper();
    return Acceptable;
  }
};

// An empty result means there are no per-user folders: LoadUsers then lists nobody and
// DeleteUserProfile leaves the disk alone. "Profiles/" is appended directly, so BasePath() has to
// end with a separator.
QString UsersFolder() {
  foundation::TZarelSettingsManager* manager = foundation::SettingsManager();
  if (!manager->RelativeAware() || manager->Folder().isEmpty()) return QString();
  // The folder that holds one sub-folder per user.
  return manager->BasePath() + QStringLiteral("Profiles/");
}

}  // namespace

TSelectFolder SelectSnapshotFolder = [](QWidget* Parent, const QString& Title, const QString& Start) {
  return QFileDialog::getExistingDirectory(Parent, Title, Start);
};

TdlgHBLogon::TdlgHBLogon()
    : fUserId(new QLabel(QStringLiteral("&User ID:"), this)),
      fPassword(new QLabel(QStringLiteral("&Password:"), this)),
      fcbUser(new QComboBox(this)),
      fedPassword(new TZarelPasswordEdit(this)),
      fDeleteUser(new QToolButton(this)),
      fTurnOnLogging(new QCheckBox(QStringLiteral(" Turn on lo&gging"), OptionsPanel())),
      fLoadOffline(new detail::TClickLabel(QStringLiteral("Load Offline Session"), OptionsPanel())) {
  resize(340, 276);
  // A hidden widget gets its resize event only when it is about to be shown, so controls that are
  // already anchored are moved here by hand.
  Realign();

  fUserId->setObjectName(QStringLiteral("UserId"));
  fUserId->setGeometry(80, 50, 224, 16);
  fUserId->setBuddy(fcbUser);
  fcbUser->setObjectName(QStringLiteral("cbUser"));
  fcbUser->setGeometry(80, 66, 224, 22);
  fcbUser->setEditable(true);
  // The list mirrors the users found by LoadUsers, so pressing Enter must not add the typed name
  // to it.
  fcbUser->setInsertPolicy(QComboBox::NoInsert);
  // Without this the combo's built-in completer would extend a typed beginning to a listed user.
  fcbUser->setCompleter(nullptr);
  fcbUser->setMaxVisibleItems(30);
  fcbUser->lineEdit()->setMaxLength(kMaxUserLength);
  fcbUser->lineEdit()->installEventFilter(new TUserIdKeyFilter(fcbUser->lineEdit()));
  fcbUser->setValidator(new TUpperCaseValidator(fcbUser));
  fDeleteUser->setObjectName(QStringLiteral("DeleteUser"));
  fDeleteUser->setGeometry(308, 66, 24, 22);
  fDeleteUser->setToolTip(QStringLiteral("Delete user profile"));
  fDeleteUser->setIcon(style()->standardIcon(QStyle::SP_TrashIcon));
  connect(fDeleteUser, &QToolButton::clicked, this, [this] { DeleteUserClick(); });

  fPassword->setObjectName(QStringLiteral("Password"));
  fPassword->setGeometry(80, 94, 252, 16);
  fPassword->setBuddy(fedPassword);
  fedPassword->setObjectName(QStringLiteral("edPassword"));
  fedPassword->setGeometry(80, 110, 252, 22);
  // The longest a password may be, so that nothing longer ever enters the field.
  fedPassword->setMaxLength(kMaxPasswordLength);

  OptionsPanel()->setGeometry(8, 140, 324, 72);
  // The size and position must be set first, because the distance is measured now: 276 - (140 +
  // 72) = 64 pixels below the panel.
  AnchorBottom(OptionsPanel());
  fTurnOnLogging->setObjectName(QStringLiteral("TurnOnLogging"));
  fTurnOnLogging->setGeometry(0, 36, 324, 18);
  fLoadOffline->setObjectName(QStringLiteral("LoadOffline"));
  fLoadOffline->setGeometry(0, 54, 324, 18);
  fLoadOffline->setCursor(Qt::PointingHandCursor);
  fLoadOffline->OnClick = [this] { LoadOfflineClick(); };

  setTabOrder(SetupConn(), fcbUser);
  setTabOrder(fcbUser, fDeleteUser);
  setTabOrder(fDeleteUser, fedPassword);
}

TdlgHBLogon::~TdlgHBLogon() = default;

void TdlgHBLogon::FormCreate() {
  TdlgBaseLogon::FormCreate();
  // This follows the visibility that ApplyCommandLine gives the link from "allowsnapshot", so the
  // branch fits the switch only if that has already run.
  if (!fLoadOffline->isHidden()) {
    QPalette palette = fLoadOffline->palette();
    palette.setColor(QPalette::WindowText, QColor(0, 0, 255));
    fLoadOffline->setPalette(palette);
    QFont font = fLoadOffline->font();
    font.setUnderline(true);
    fLoadOffline->setFont(font);
  } else {
    // No empty row where the link would be.
    QWidget* panel = OptionsPanel();
    // The row is 54 - 36 = 18 pixels high, so a panel of 72 becomes 54. SetOptionsHidden reads the
    // panel's height when it is called and so resizes the form by the new value.
    panel->resize(panel->width(), panel->height() - (fLoadOffline->y() - fTurnOnLogging->y()));
  }
  fcbUser->lineEdit()->setMaxLength(kMaxUserLength);
  fcbUser->setEditText(fcbUser->currentText().toUpper());
  // The hook is optional; without it the longer limit applies.
  const bool limited = LogonMainWindow().LimitPasswordLength && LogonMainWindow().LimitPasswordLength();
  fedPassword->SetMaxLength(limited ? kLimitedPasswordLength : kMaxPasswordLength);
}

// Each showing starts without the offline folder and password of the one before, so neither can
// end up in the new Results(). With a user already filled in, the password is what remains to be
// typed and gets the focus.
void TdlgHBLogon::FormShow() {
  TdlgBaseLogon::FormShow();
  fOfflinePath.clear();
  fedPassword->ClearSecret();
  if (!fcbUser->currentText().isEmpty()) fedPassword->setFocus();
  setTabOrder(fDeleteUser, fedPassword);
}

void TdlgHBLogon::SetOptionsHidden(bool Value) {
  // Compared before the base call, which changes OptionsHidden(). Without the test, a repeated
  // call with the same value would widen or narrow the user field again.
  if (Value != OptionsHidden()) {
    fDeleteUser->setVisible(!Value);
    // The user field takes over the width of the hidden delete button: 224 becomes 248, and 224
    // again when the options return.
    fcbUser->resize(fcbUser->width() + (Value ? 24 : -24), fcbUser->height());
    fcbUser->lineEdit()->deselect();
  }
  TdlgBaseLogon::SetOptionsHidden(Value);
}

void TdlgHBLogon::ProfileChanged() {
  TdlgBaseLogon::ProfileChanged();
  LoadUsers();
}

// Returns true when both a user and a password were obtained. The switches that carry values are
// read for the first dialog only, while the plain flags further down are applied to each dialog.
// When a switch is repeated, the later value replaces the earlier one.
bool TdlgHBLogon::ApplyCommandLine() {
  ReloadProfiles();
  bool userGiven = false;
  bool passwordGiven = false;
  if (LogonCommandLineCount() == 0) {
    QStringList arguments = rtl::CommandLineArguments();
    bool typedPassword = false;
    // Argument i is a switch and argument i + 1 its value, so a switch in the
    // last place, which has no value, is never taken.
    for (qsizetype i = 1; i + 1 < arguments.size(); ++i) {
      const QString& argument = arguments[i];
      if (rtl::IsCmdLineSwitch(argument, QStringLiteral("user"))) {
        fcbUser->setEditText(arguments[i + 1]);
        userGiven = true;
      } else if (rtl::IsCmdLineSwitch(argument, QStringLiteral("password"))) {
        QString& value = arguments[i + 1];
        QString secret;
        bool read = true;
        // A leading "@" names a file. If that file is refused, passwordGiven is not set by it, so
        // a user name alone does not make the result true.
        if (value.startsWith(u'@')) {
          QString reason;
          read = ReadPasswordFile(value.mid(1), secret, reason);
          if (!read)
            qCWarning(lcLogon).noquote() << "The password file" << value.mid(1) << "was refused:" << reason
                                         << "- it must be a regular file that only its owner can read.";
        } else {
          // Quotes that are still part of the argument are taken off: 'ab''c' gives ab'c.
          secret = DequotedText(value);
          typedPassword = true;
        }
        if (read) {
          passwordGiven = true;
          fedPassword->SetSecretText(secret);
        }
        // The local copy and the list's entry are overwritten once the field has been filled. An
        // "@" value is only a path and is kept.
        WipeText(secret);
        if (!value.startsWith(u'@')) WipeText(value);
      } else if (rtl::IsCmdLineSwitch(argument, QStringLiteral("interface"))) {
        InterfaceOverrides().Interface = arguments[i + 1];
      } else if (rtl::IsCmdLineSwitch(argument, QStringLiteral("riskiface"))) {
        InterfaceOverrides().RiskInterface = arguments[i + 1];
      } else if (rtl::IsCmdLineSwitch(argument, QStringLiteral("config"))) {
        // The name must match an entry exactly, case included; an unknown name leaves the chosen
        // profile as it is.
        const int index = cbProfile()->findText(arguments[i + 1], Qt::MatchExactly);
        if (index >= 0) {
          cbProfile()->setCurrentIndex(index);
          // Called explicitly because the combo signals no change when this entry was already the
          // current one.
          cbProfileChange();
        }
      }
    }
    if (typedPassword) {
      // One call after the loop is enough, since it overwrites the values of all "password"
      // switches in the process's own argument area, which is separate from the list wiped above.
      const bool scrubbed = ScrubSwitchValues(QStringLiteral("password")) >= 0;
      qCWarning(lcLogon).noquote()
          << "A password was given on the command line, where every local user can read it;"
          << (scrubbed ? "it has been removed from the process's arguments."
                       : "it could not be removed from the process's arguments.")
          << "Give it as \"-password @file\" with a file that only you can read.";
    }
  }
  // Counted even when no switch was found, so that the next dialog does not take over the user and
  // password again.
  IncrementLogonCommandLineCount();

  const bool maxOrders = rtl::FindCmdLineSwitch(QStringLiteral("maxorders"));
  // Both switches tick the box, but "maxorders" also locks it, while after "noloadcache" the user
  // may still untick it.
  if (maxOrders || rtl::FindCmdLineSwitch(QStringLiteral("noloadcache"))) NoCache()->setChecked(true);
  if (maxOrders) NoCache()->setEnabled(false);
  if (rtl::FindCmdLineSwitch(QStringLiteral("logging"))) fTurnOnLogging->setChecked(true);
  fLoadOffline->setVisible(rtl::FindCmdLineSwitch(QStringLiteral("allowsnapshot")));

  if (!userGiven) fcbUser->setEditText(foundation::SettingsManager()->Globals()->LastUser());
  const bool result = userGiven && passwordGiven;
  // The form will be needed, so the list entry matching the name is selected and the options start
  // collapsed.
  if (!result) {
    SelectUserEntry(fcbUser->currentText());
    SetOptionsHidden(true);
  }
  return result;
}

bool TdlgHBLogon::CanLogon() { return !fcbUser->currentText().isEmpty(); }

void TdlgHBLogon::UpdateActions() {
  TdlgBaseLogon::UpdateActions();
  // A name that was merely typed has no entry in the list and cannot be deleted from here.
  fDeleteUser->setEnabled(ListedUserChosen());
  fLoadOffline->setEnabled(!fcbUser->currentText().isEmpty());
}

QString TdlgHBLogon::InterfaceID() { return InterfaceOverrides().Interface; }
QString TdlgHBLogon::RiskIfaceID() { return InterfaceOverrides().RiskInterface; }

// The first letter is tested in upper case, so "jsmith" passes this test and "1ABC" does not. With
// no current connection, or one of another type, the cast gives null and no user is known.
bool TdlgHBLogon::IsKnownUser(const QString& Name) {
  if (Name.isEmpty() || Name.size() > kMaxUserLength) return false;
  const char16_t first = Name[0].toUpper().unicode();
  if (!IsLatinCapital(first) && first != u'_') return false;
  const auto* profile =
      dynamic_cast<const foundation::THBConnection*>(foundation::SettingsManager()->Globals()->Connections()->Current());
  return profile != nullptr && profile->HasUser(Name);
}

void TdlgHBLogon::LoadUsers() {
  // Taken before clear(), which empties the edit field together with the list.
  const QString remembered = fcbUser->currentText();
  foundation::StringList users;
  const QString folder = UsersFolder();
  if (!folder.isEmpty()) {
    const QStringList names = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden);
    for (const QString& name : names)
      if (IsKnownUser(name)) users.Add(name);
  }
  users.Sort();
  // Listeners are not told about the passing states while the list is emptied and refilled.
  const QSignalBlocker quiet(fcbUser);
  fcbUser->clear();
  for (int i = 0; i < users.Count(); ++i) fcbUser->addItem(users[i]);
  SelectUserEntry(remembered);
}

void TdlgHBLogon::SelectUserEntry(const QString& Text) {
  const QSignalBlocker quiet(fcbUser);
  // A name that is not listed gives -1, which selects nothing.
  fcbUser->setCurrentIndex(fcbUser->findText(Text, Qt::MatchExactly));
  // An editable combo empties its field when nothing is chosen.
  fcbUser->setEditText(Text);
}

// Typing does not move the index: after choosing "SMITH" and adding an "X" it still points to
// "SMITH", so the text has to be compared too.
bool TdlgHBLogon::ListedUserChosen() const {
  const int index = fcbUser->currentIndex();
  return index >= 0 && fcbUser->itemText(index) == fcbUser->currentText();
}

void TdlgHBLogon::DeleteUserClick() {
  const QString user = fcbUser->currentText();
  const int answer = forms::TaskMessageDlgFor(
      this, foundation::ConstText(QStringLiteral("ConfirmDeleteUser")), forms::mtWarning, {forms::mrYes, forms::mrNo},
      0, forms::mrNo, nullptr, rtl::Format(foundation::ConstText(QStringLiteral("DeleteUserDetails")), user));
  if (answer != forms::mrYes) return;
  DeleteUserProfile(user);
  // Emptied before the reload, because LoadUsers puts back whatever text it finds and the deleted
  // name would return.
  fcbUser->setEditText(QString());
  LoadUsers();
}

void TdlgHBLogon::LoadOfflineClick() {
  const QString folder = SelectSnapshotFolder
                             ? SelectSnapshotFolder(this, foundation::ConstText(QStringLiteral("SelectSnapshotPath")),
                                                    foundation::HBSettings()->Globals()->OfflineDir)
                             : QString();
  // Cancelling stores an empty path, which also drops an earlier choice, and leaves the dialog
  // open. Choosing a folder ends it as OK at once.
  fOfflinePath = folder;
  if (!folder.isEmpty()) done(forms::mrOk);
}

TLogonResults TdlgHBLogon::Results() const {
  TLogonResults results;
  results.Profile = SelectedProfile();
  results.UserID = fcbUser->currentText();
  results.Password = fedPassword->text();
  results.RestoreDesktop = !NoLayout()->isChecked();
  // isHidden() asks about the box itself. isVisible() would also be false when the options are
  // collapsed or the form is closed, and a ticked box would be lost.
  results.Logging = !fTurnOnLogging->isHidden() && fTurnOnLogging->isChecked();
  results.NoCache = NoCache()->isChecked();
  results.OfflinePath = fOfflinePath;
  results.InterfaceID = InterfaceID();
  results.RiskIfaceID = RiskIfaceID();
  return results;
}

// ---------------------------------------------------------------------------

TdlgHBLogon* HBLogonDialog(bool Create) {
  TdlgBaseLogon* dialog = LogonDialog(Create);
  if (dialog == nullptr) return nullptr;
  // The cast succeeds only if RegisterHBLogonDialog set the class before the shared instance was
  // created.
  auto* hb = qobject_cast<TdlgHBLogon*>(dialog);
  VYX_ASSERT(hb != nullptr, "The logon dialog is not the trading engine's");
  return hb;
}

void DeleteUserProfile(const QString& UserID) {
  if (UserID.isEmpty()) return;
  foundation::TZarelSettingsManager* manager = foundation::SettingsManager();
  if (!UsersFolder().isEmpty() && UserID != manager->UserID()) {
    // UserPath reduces the id to a safe folder name inside "Profiles".
    const QString path = manager->UserPath(manager->BasePath(), UserID);
    // Drops the trailing separator, which UserPath has to supply. With it the system would resolve
    // a link to its target, and the link test below would miss it.
    const QFileInfo info(path.chopped(1));
    // isDir() follows links, so a link is excluded explicitly; otherwise the contents of its
    // target could be deleted.
    if (info.isDir() && !info.isSymLink()) QDir(info.absoluteFilePath()).removeRecursively();
  }
  foundation::TZarelConnections* connections = manager->Globals()->Connections();
  // This also runs for the user now logged on, whose folder is kept. Connections of other types
  // are passed over, and the list is stored once after the loop.
  for (int i = 0; i < connections->Count(); ++i)
    if (auto* profile = dynamic_cast<foundation::THBConnection*>(connections->GetItem(i))) profile->DeleteUser(UserID);
  connections->StoreConnections();
}

// DeleteUserClick and LoadOfflineClick look these texts up by name, so they must be set before
// either runs. The "%s" receives the user's name.
void RegisterHBLogonDialog() {
  foundation::TConsts& consts = foundation::TConsts::Instance();
  consts.SetValue(QStringLiteral("ConfirmDeleteUser"), QStringLiteral("Delete user profile?"));
  consts.SetValue(QStringLiteral("DeleteUserDetails"), QStringLiteral("Warning! All settings for \"%s\" user will be deleted."));
  consts.SetValue(QStringLiteral("SelectSnapshotPath"), QStringLiteral("Saved session folder"));
  SetLogonDialogClass(&MakeLogonDialog<TdlgHBLogon>);
}

}  // namespace connection
