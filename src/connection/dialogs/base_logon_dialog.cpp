/*
 * Lays out the logon form and keeps its profile choice in step with the global settings. The
 * constructor builds the controls and publishes the dialog as the shared instance; FormCreate then
 * either accepts the command line or prepares the form for showing. Choosing a profile goes
 * through SelectedProfile to the settings' current connection and back to the label through
 * ProfileChanged. ReloadProfiles rebuilds the list, which is empty until it is first called.
 * LogonDialog hands out the shared instance or makes one from the registered class.
 */
#include "connection/dialogs/base_logon_dialog.h"

#include "forms/task_dialog.h"
#include "foundation/settings/global_settings.h"
#include "foundation/settings/settings_storage.h"
#include "foundation/text/string_list.h"
#include "foundation/text/translator.h"
#include "rtl/exceptions.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QToolButton>

namespace connection {
namespace {

struct TLogonModuleState {
  TLogonDialogClass DialogClass = nullptr;
  // Becomes null by itself when the dialog is destroyed, for instance along with its parent, so
  // LogonDialog can make another.
  QPointer<TdlgBaseLogon> Instance;
  int CommandLineCount = 0;
};

TLogonModuleState& ModuleState() {
  static TLogonModuleState state;
  return state;
}

// The picture on the left: a padlock, drawn rather than shipped.
QPixmap LogonImage() {
  QPixmap picture(64, 64);
  // A new pixmap has undefined content, so it is cleared before anything is drawn.
  picture.fill(Qt::transparent);
  QPainter painter(&picture);
  painter.setRenderHint(QPainter::Antialiasing);
  painter.setPen(QPen(QColor(90, 90, 90), 6, Qt::SolidLine, Qt::RoundCap));
  painter.setBrush(Qt::NoBrush);
  QPainterPath shackle;
  shackle.moveTo(20, 30);
  shackle.lineTo(20, 20);
  // Starts at the left middle of the rectangle, (20, 6 + 14) = (20, 20), where the line before
  // ended, and runs clockwise over the top to (44, 20). The body drawn later starts at y 28 and
  // covers the shackle's ends at y 30.
  shackle.arcTo(QRectF(20, 6, 24, 28), 180, -180);
  shackle.lineTo(44, 30);
  painter.drawPath(shackle);
  painter.setPen(QPen(QColor(120, 84, 16), 1.5));
  painter.setBrush(QColor(222, 170, 52));
  painter.drawRoundedRect(QRectF(12, 28, 40, 30), 4, 4);
  painter.setBrush(QColor(70, 50, 10));
  painter.setPen(Qt::NoPen);
  painter.drawEllipse(QPointF(32, 40), 4, 4);
  painter.drawRect(QRectF(30.5, 42, 3, 9));
  return picture;
}

}  // namespace

TLogonMainWindow& LogonMainWindow() {
  static TLogonMainWindow window;
  return window;
}

void detail::TClickLabel::mouseReleaseEvent(QMouseEvent* Event) {
  QLabel::mouseReleaseEvent(Event);
  // Releasing outside the label cancels the click, as with a button.
  if (Event->button() == Qt::LeftButton && rect().contains(Event->position().toPoint()) && OnClick) OnClick();
}

// ---------------------------------------------------------------------------
// TdlgBaseLogon

TdlgBaseLogon::TdlgBaseLogon()
    : fImage(new QLabel(this)),
      fNoCache(new QCheckBox(QStringLiteral(" Do not &load cached tables"), OptionsPanel())),
      fNoLayout(new QCheckBox(QStringLiteral(" Do not restore last used &desktop settings"), OptionsPanel())),
      fcbProfile(new QComboBox(this)),
      fConnectTo(new QLabel(QStringLiteral("&Connect to:"), this)),
      flbConnectTo(new QLabel(this)),
      fSetupConn(new QToolButton(this)),
      fFootnotePane(new QWidget(this)),
      fFootnoteIcon(new QLabel(fFootnotePane)),
      fFootnoteText(new detail::TClickLabel(fFootnotePane)) {
  // Registration happens here and not in LogonDialog, so a dialog made in another way also becomes
  // the shared instance; the latest one made wins.
  ModuleState().Instance = this;
  setObjectName(QStringLiteral("Login"));
  SetCaption(QStringLiteral("Login"));
  resize(340, 260);

  fImage->setObjectName(QStringLiteral("Image"));
  fImage->setGeometry(8, 8, 64, 64);
  fConnectTo->setObjectName(QStringLiteral("ConnectTo"));
  fConnectTo->setGeometry(80, 6, 224, 16);
  fConnectTo->setBuddy(fcbProfile);
  fcbProfile->setObjectName(QStringLiteral("cbProfile"));
  fcbProfile->setGeometry(80, 22, 224, 22);
  fcbProfile->setMaxVisibleItems(30);
  // The activated signal comes only from the user's choice, not from setCurrentIndex, so filling
  // the list does not change the current profile.
  connect(fcbProfile, &QComboBox::activated, this, [this] { cbProfileChange(); });
  fSetupConn->setObjectName(QStringLiteral("SetupConn"));
  fSetupConn->setGeometry(308, 22, 24, 22);
  fSetupConn->setToolTip(QStringLiteral("Setup connection options"));
  fSetupConn->setIcon(style()->standardIcon(QStyle::SP_FileDialogDetailedView));
  connect(fSetupConn, &QToolButton::clicked, this, [this] { SetupConnClick(); });
  flbConnectTo->setObjectName(QStringLiteral("lbConnectTo"));
  // Takes the place of the combo box and the setup button while the options are hidden.
  flbConnectTo->setGeometry(80, 24, 252, 18);
  flbConnectTo->hide();

  OptionsPanel()->setGeometry(8, 158, 324, 36);
  fNoCache->setObjectName(QStringLiteral("NoCache"));
  fNoCache->setGeometry(0, 0, 324, 18);
  fNoLayout->setObjectName(QStringLiteral("NoLayout"));
  fNoLayout->setGeometry(0, 18, 324, 18);

  OptionsButton()->setGeometry(8, 200, 120, 25);
  OkButton()->move(OkButton()->x(), 200);
  CancelButtonControl()->move(CancelButtonControl()->x(), 200);

  fFootnotePane->setObjectName(QStringLiteral("FootnotePane"));
  fFootnotePane->setGeometry(0, 234, 340, 26);
  fFootnoteIcon->setObjectName(QStringLiteral("FootnoteIcon"));
  fFootnoteIcon->setGeometry(8, 5, 16, 16);
  fFootnoteIcon->setScaledContents(true);
  fFootnoteIcon->setCursor(Qt::PointingHandCursor);
  fFootnoteText->setObjectName(QStringLiteral("FootnoteText"));
  fFootnoteText->setGeometry(30, 5, 302, 16);
  fFootnoteText->setCursor(Qt::PointingHandCursor);
  fFootnoteText->OnClick = [this] { FootnoteTextClick(); };

  for (QWidget* w : {OptionsPanel(), static_cast<QWidget*>(OptionsButton()), static_cast<QWidget*>(OkButton()),
                     static_cast<QWidget*>(CancelButtonControl()), fFootnotePane})
    AnchorBottom(w);
  setTabOrder(fcbProfile, fSetupConn);
}

TdlgBaseLogon::~TdlgBaseLogon() {
  // Cleared before the base destructors run, so that LogonDialog cannot return a half-destroyed
  // dialog. The test keeps the entry of a newer dialog that has since replaced this one.
  if (ModuleState().Instance == this) ModuleState().Instance = nullptr;
}

void TdlgBaseLogon::FormCreate() {
  TdlgBaseMoreOptions::FormCreate();
  QFont bold = flbConnectTo->font();
  bold.setBold(true);
  flbConnectTo->setFont(bold);
  const TLogonMainWindow& main = LogonMainWindow();
  // The main window's image 14 is the support icon; the task dialog's
  // footnote icon stands in while there is no main window.
  const QIcon support = main.Image ? main.Image(14) : QIcon();
  // The fallback covers both an unset Image function and one that answers a null icon.
  fFootnoteIcon->setPixmap(support.isNull() ? forms::TTaskDialogImages::Instance().FootnoteIcon()
                                            : support.pixmap(16, 16));
  fFootnoteText->setText(main.SupportCaption ? main.SupportCaption() : QString());

  // Asked here and not in the constructor, where a virtual call would not reach a descendant's
  // override. On true the form is left without its picture and with the options state untouched,
  // since it need not be shown; the result already reads as OK.
  if (ApplyCommandLine()) {
    setResult(forms::mrOk);
    return;
  }
  SetOptionsHidden(true);
  fImage->setPixmap(LogonImage());
}

void TdlgBaseLogon::SetOptionsHidden(bool Value) {
  // Compared before the base class receives the new value, so the swap between the editable list
  // and the plain name is made only on a real change.
  if (Value != OptionsHidden()) {
    fcbProfile->setVisible(!Value);
    fSetupConn->setVisible(!Value);
    flbConnectTo->setVisible(Value);
  }
  TdlgBaseMoreOptions::SetOptionsHidden(Value);
}

void TdlgBaseLogon::ProfileChanged() {
  const foundation::TZarelConnection* current = foundation::SettingsManager()->Globals()->Connections()->Current();
  flbConnectTo->setText(current ? current->Name() : QString());
}

bool TdlgBaseLogon::ApplyCommandLine() { return false; }

bool TdlgBaseLogon::CanLogon() { return true; }

void TdlgBaseLogon::UpdateActions() {
  TdlgBaseMoreOptions::UpdateActions();
  // Descendants restrict logging on by overriding CanLogon; in this class it leaves OK enabled.
  OkButton()->setEnabled(CanLogon());
}

void TdlgBaseLogon::ReloadProfiles() {
  if (foundation::ApplicationTerminating()) return;
  foundation::TZarelConnections* connections = foundation::SettingsManager()->Globals()->Connections();
  // The list compares by the locale's collation, ignoring case, and keeps
  // equal names in the order they came.
  foundation::StringList sorted;
  for (int i = 0; i < connections->Count(); ++i)
    sorted.AddObject(connections->GetItem(i)->Name(), connections->GetItem(i));
  sorted.Sort();
  // Keeps listeners from seeing the cleared and half-filled list; the block lasts until the method
  // returns, so ProfileChanged is called directly at the end.
  const QSignalBlocker quiet(fcbProfile);
  fcbProfile->clear();
  // Each item carries its profile's address as a void pointer, and SelectedProfile reads it back
  // as the same type; the two casts must stay matched.
  for (int i = 0; i < sorted.Count(); ++i)
    fcbProfile->addItem(sorted[i], QVariant::fromValue(static_cast<void*>(sorted.Object<foundation::TZarelConnection>(i))));
  const foundation::TZarelConnection* current = connections->Current();
  // The lookup is by name, so among equal names the first item is selected. With no current
  // profile, or no item of that name, the index is -1 and nothing is selected.
  fcbProfile->setCurrentIndex(current ? fcbProfile->findText(current->Name(), Qt::MatchExactly) : -1);
  ProfileChanged();
}

foundation::TZarelConnection* TdlgBaseLogon::SelectedProfile() const {
  const int index = fcbProfile->currentIndex();
  if (index < 0) return nullptr;
  auto* chosen = static_cast<foundation::TZarelConnection*>(fcbProfile->itemData(index).value<void*>());
  // The item may outlive its profile when the setup dialog removed it.
  foundation::TZarelConnections* connections = foundation::SettingsManager()->Globals()->Connections();
  // The stored pointer is only compared, never dereferenced, until it is found among the existing
  // profiles. A removed profile therefore gives null, like an empty selection.
  for (int i = 0; i < connections->Count(); ++i)
    if (connections->GetItem(i) == chosen) return chosen;
  return nullptr;
}

void TdlgBaseLogon::cbProfileChange() {
  foundation::TZarelConnection* chosen = SelectedProfile();
  if (chosen == nullptr) return;
  // The settings must take the choice first, because ProfileChanged reads the current connection
  // from them and not from the combo box.
  foundation::SettingsManager()->Globals()->Connections()->InitCurrent(chosen);
  ProfileChanged();
}

void TdlgBaseLogon::SetupConnClick() {
  if (LogonMainWindow().Preferences) LogonMainWindow().Preferences(QStringLiteral("GeneralPage"));
  // The setup dialog may have added, renamed or removed profiles, so the list is rebuilt even if
  // this dialog is about to close.
  ReloadProfiles();
  // A new language needs a new dialog: this one closes as if cancelled.
  if (rtl::CompareAsciiNoCase(foundation::Translator().Language(),
                                     foundation::SettingsManager()->Globals()->Language()) != 0)
    done(forms::mrCancel);
}

void TdlgBaseLogon::FootnoteTextClick() {
  if (LogonMainWindow().Support) LogonMainWindow().Support();
}

// ---------------------------------------------------------------------------
// The shared instance

void SetLogonDialogClass(TLogonDialogClass Class) {
  // An existing instance keeps its class; the new one counts from the next creation on.
  if (Class) ModuleState().DialogClass = Class;
}

TdlgBaseLogon* LogonDialog(bool Create) {
  TLogonModuleState& state = ModuleState();
  // Checked even when Create is false, so a class must be registered before any call.
  if (state.DialogClass == nullptr) rtl::RaiseAssertion("Core\\rkBaseLogonDialog", 89, "Logoin dialog class must be init");
  if (state.Instance.isNull() && Create) {
    std::unique_ptr<TdlgBaseLogon> dialog = state.DialogClass();
    // The window flags are passed on so that the dialog stays a separate window under the main
    // form, which then deletes it.
    if (QWidget* main = forms::MainForm()) dialog->setParent(main, dialog->windowFlags());
    // Without a main form the caller owns the dialog.
    return dialog.release();
  }
  return state.Instance.data();
}

// The dialog class here neither reads nor changes the count; code that applies the command line
// has to increment it.
int LogonCommandLineCount() { return ModuleState().CommandLineCount; }
void IncrementLogonCommandLineCount() { ++ModuleState().CommandLineCount; }
void ResetLogonCommandLineCount() { ModuleState().CommandLineCount = 0; }

}  // namespace connection
