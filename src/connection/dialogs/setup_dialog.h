// The terminal's options dialog (TdlgBaseSetup): pages over the global
// settings, the user profile, working copies of the connection profiles and
// of the caption elements, the desktop's colour and snapping, the colour
// schemes and the hot keys; modules add pages of their own through
// IZarelPropertySheets while the main window announces the dialog. Nothing
// is stored before OK: then StoreControls writes everything, the connection
// profiles into "config.xml" at once. What the dialog needs of the main
// window comes through SetupMainWindow. User-interface thread only.
#pragma once

#include <QList>
#include <QChar>
#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "forms/base_dialog.h"
#include "forms/property_sheets.h"

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QSlider;
class QTabWidget;
class QToolButton;

namespace controls {
class TSnapping;
class TZarelNumberEdit;
class TfrStyleScheme;
}  // namespace controls

namespace forms {
class TfrmColorBox;
}  // namespace forms

namespace foundation {
class TAppTitleConstants;
class TSignalItemSettings;
class TZarelConnections;
class TZarelCustomScheme;
}  // namespace foundation

namespace connection {

class TfrmConnection;

// The hot-key editor the desktop shell gives the dialog.
struct TSetupKeyMapEditor {
  QWidget* Editor = nullptr;
  std::function<bool()> Modified;
  // Saves the editor and rebuilds the main window's key map from its menu.
  std::function<void()> Save;
};

// What the dialog asks of the main window; an unset member answers empty,
// false or none (no schemes, no snapping, no hot-key editor).
struct TSetupMainWindow {
  std::function<QList<foundation::TZarelCustomScheme*>()> ColorSchemes;
  std::function<controls::TSnapping*()> Snapping;
  // The desktop's background, ARGB.
  std::function<uint32_t()> DesktopColor;
  std::function<void(uint32_t)> SetDesktopColor;
  std::function<bool()> IsAdministrator;
  std::function<bool()> AdminMightTrade;
  // The principal session's clock can watch the gateway's delays.
  std::function<bool()> CanGWSlowdown;
  // Made inside Parent; its page stays hidden without one.
  std::function<TSetupKeyMapEditor(QWidget* Parent)> MakeKeyMapEditor;
};
TSetupMainWindow& SetupMainWindow();

// The page the dialog opens at (its name, letter case ignored) and the
// engine whose tab the connection frame shows first; both kept for the run.
extern QString InitialSetupPage;
extern QString InitialIvraSession;

// Working copies of the profile's visible signal items, each with the item it came from.
class TEventList {
public:
  void Load();
  // Every copy back into its item.
  void Save();
  void Clear();
  int Count() const { return int(fEvents.size()); }
  foundation::TSignalItemSettings* GetEvent(int Index) const { return fEvents.at(size_t(Index)).get(); }

private:
  std::vector<std::unique_ptr<foundation::TSignalItemSettings>> fEvents;
  std::vector<foundation::TSignalItemSettings*> fOriginEvents;
};

class TdlgBaseSetup : public forms::TdlgBaseOkCancel, public forms::IZarelPropertySheets {
  Q_OBJECT
  // Translated with the form.
  Q_PROPERTY(QString EditProfile MEMBER fEditProfileText)
  Q_PROPERTY(QString NewProfile MEMBER fNewProfileText)
  Q_PROPERTY(QString UserNotRegistered MEMBER fUserNotRegisteredText)
  Q_PROPERTY(QString NoSubscribers MEMBER fNoSubscribersText)
  Q_PROPERTY(QString RepeatEventPrompt MEMBER fRepeatEventPromptText)
  Q_PROPERTY(QString NoRepeatPrompt MEMBER fNoRepeatPromptText)

public:
  TdlgBaseSetup();
  ~TdlgBaseSetup() override;

  bool ShowUserOptions() const { return fShowUserOptions; }
  void SetShowUserOptions(bool Value) { fShowUserOptions = Value; }

  virtual void LoadControls();
  virtual void StoreControls();
  void UpdateActions() override;

  void AddSheet(const QString& Name, const QString& Caption, QWidget* Frame) override;
  void SheetModified() override {}

  // ---- Handlers ----
  void cbProfileChange();
  void ConnectionModifyClick();
  void ConnectionAppendClick();
  void ConnectionDeleteClick();
  void SnapToGridClick();
  void SnapToParentClick();
  void cbSchemesChange();
  void tbBlendingAmountChange();
  void SignalSoundOnClick();
  void BrowseSoundClick();
  void StandardSoundClick();
  void PlaySoundClick();
  void neRefreshChange();
  void neRefreshExit();
  void neSecsLifeTimeChange();
  void neSecsLifeTimeExit();
  void TitleConstUpClick();
  void TitleConstDownClick();
  void SnapsChange(controls::TZarelNumberEdit* Edit);
  void SnapsExit(controls::TZarelNumberEdit* Edit);
  // The key filter of derived dialogs' port edits: a key other than a digit
  // or backspace is cleared.
  static void ePortKeyPress(QObject* Sender, QChar& Key);

  // The texts the edition's signal list shows.
  const QString& NoSubscribers() const { return fNoSubscribersText; }
  const QString& RepeatEventPrompt() const { return fRepeatEventPromptText; }
  const QString& NoRepeatPrompt() const { return fNoRepeatPromptText; }

  // ---- Components ----
  QTabWidget* pcSetup() const { return fpcSetup; }
  QWidget* Page(const QString& Name) const;
  QComboBox* cbProfile() const { return fcbProfile; }
  QPushButton* ConnectionAppend() const { return fConnectionAppend; }
  QPushButton* ConnectionModify() const { return fConnectionModify; }
  QPushButton* ConnectionDelete() const { return fConnectionDelete; }
  TfrmConnection* frmConnection() const { return ffrmConnection; }
  QLabel* UnknownDLL() const { return fUnknownDLL; }
  QCheckBox* SyncTime() const { return fSyncTime; }
  QComboBox* cbLang() const { return fcbLang; }
  QCheckBox* ConfirmQuit() const { return fConfirmQuit; }
  QCheckBox* AutoLogon() const { return fAutoLogon; }
  QListWidget* vtTitleConsts() const { return fvtTitleConsts; }
  QPushButton* TitleConstUp() const { return fTitleConstUp; }
  QPushButton* TitleConstDown() const { return fTitleConstDown; }
  QCheckBox* CheckGWSlowdown() const { return fCheckGWSlowdown; }
  QCheckBox* Telemetry() const { return fTelemetry; }
  forms::TfrmColorBox* clDesktopColor() const { return fclDesktopColor; }
  QCheckBox* SnapToGridCb() const { return fSnapToGridCb; }
  controls::TZarelNumberEdit* GridSizeX() const { return fGridSizeX; }
  controls::TZarelNumberEdit* GridSizeY() const { return fGridSizeY; }
  QCheckBox* SnapToParent() const { return fSnapToParent; }
  QCheckBox* SnapToChild() const { return fSnapToChild; }
  controls::TZarelNumberEdit* SnapDistX() const { return fSnapDistX; }
  controls::TZarelNumberEdit* SnapDistY() const { return fSnapDistY; }
  QCheckBox* KeepInsideCb() const { return fKeepInsideCb; }
  QComboBox* cbSchemes() const { return fcbSchemes; }
  controls::TfrStyleScheme* frmStyles() const { return ffrmStyles; }
  QCheckBox* SyncTrans() const { return fSyncTrans; }
  QCheckBox* ConfirmTrans() const { return fConfirmTrans; }
  QCheckBox* ShowCpFirmName() const { return fShowCpFirmName; }
  QCheckBox* BestSumAsQuantity() const { return fBestSumAsQuantity; }
  QCheckBox* GrayPlusChangesPrice() const { return fGrayPlusChangesPrice; }
  QCheckBox* SpaceTogglesBuySell() const { return fSpaceTogglesBuySell; }
  QCheckBox* ThousandSeparators() const { return fThousandSeparators; }
  QCheckBox* NotModalOrderWindows() const { return fNotModalOrderWindows; }
  QCheckBox* AllowMultipleOrdersAtOneTime() const { return fAllowMultipleOrdersAtOneTime; }
  QCheckBox* BlendOrders() const { return fBlendOrders; }
  QSlider* tbBlendingAmount() const { return ftbBlendingAmount; }
  QLabel* lPercentBlending() const { return flPercentBlending; }
  QCheckBox* MyOrderbookPerUser() const { return fMyOrderbookPerUser; }
  controls::TZarelNumberEdit* neRefresh() const { return fneRefresh; }
  controls::TZarelNumberEdit* neSecsLifeTime() const { return fneSecsLifeTime; }
  QCheckBox* ClassicMenu() const { return fClassicMenu; }
  QCheckBox* cbShowActionsInCtx() const { return fcbShowActionsInCtx; }
  QCheckBox* cbCacheTables() const { return fcbCacheTables; }
  QComboBox* cbQelVersion() const { return fcbQelVersion; }
  QComboBox* cbPrettyColumnNames() const { return fcbPrettyColumnNames; }
  QCheckBox* FieldsFromWindow() const { return fFieldsFromWindow; }
  QComboBox* cbReferenceMode() const { return fcbReferenceMode; }
  QCheckBox* EnableDDEServer() const { return fEnableDDEServer; }
  QCheckBox* SignalSoundOn() const { return fSignalSoundOn; }
  QLineEdit* SoundFileName() const { return fSoundFileName; }
  QToolButton* BrowseSound() const { return fBrowseSound; }
  QToolButton* StandardSound() const { return fStandardSound; }
  QToolButton* PlaySound() const { return fPlaySound; }
  QCheckBox* ShowUrgentMessages() const { return fShowUrgentMessages; }
  QCheckBox* SignalTaskButton() const { return fSignalTaskButton; }
  QCheckBox* RepeatSignalsOnReconnect() const { return fRepeatSignalsOnReconnect; }
  foundation::TZarelConnections* ConnectionsCopy() const { return fConnectionsCopy.get(); }
  TEventList& EventList() { return fEventList; }
  bool SoundModified() const { return fSoundModified; }

  // The file the Browse button takes; the file dialog unless set (tests).
  std::function<QString(const QString& Current)> ChooseSoundFile;
  // Opens the profile dialog with a caption; true on OK. The modal
  // TdlgConnection unless set (tests).
  std::function<bool(foundation::TZarelConnection* Profile, const QString& Caption)> RunProfileEditor;

protected:
  void FormCreate() override;
  void FormShow() override;
  void FormHide() override;

  // What the pages' rules are made of, for a derived dialog's own rules too.
  // Before the logon no role is known, and a role file without the group puts
  // nobody in it: either way the user is no member.
  static bool MemberOf(const char* Group);
  static QCheckBox* Box(QWidget* Parent, const char* Name, const char* Caption);
  // A role-forced option is written only while its box is enabled, so a
  // disabled option never changes its setting.
  static bool Forced(const QCheckBox* Box, bool Current);

private:
  QWidget* AddPage(const char* Name, const char* Caption, int HelpContext, int Tag);
  void FillProfiles(foundation::TZarelConnection* Select);
  foundation::TZarelConnection* SelectedProfile() const;
  void ShowConnectionFrame();
  bool RunProfileDialog(foundation::TZarelConnection* Profile, const QString& Caption);
  void LoadTitleConsts();
  void MoveTitleConsts(bool Up);
  void UpdateSnapEdits();
  bool PageVisible(QWidget* Page) const;
  void ShowPages();

  bool fShowUserOptions = false;
  std::unique_ptr<foundation::TZarelConnections> fConnectionsCopy;
  std::unique_ptr<foundation::TAppTitleConstants> fAppTitleConstsCopy;
  QString fStandardSoundStr;
  bool fSoundModified = false;
  bool fUpdatingProfiles = false;
  bool fClampingRefresh = false;
  TEventList fEventList;
  QList<QWidget*> fAddedFrames;
  QList<foundation::TZarelCustomScheme*> fSchemes;
  TSetupKeyMapEditor fKeyMapEditor;
  QString fEditProfileText;
  QString fNewProfileText;
  QString fUserNotRegisteredText;
  QString fNoSubscribersText;
  QString fRepeatEventPromptText;
  QString fNoRepeatPromptText;
  QLabel* fSecs;
  QLabel* fSecs2;

  QTabWidget* fpcSetup;
  QList<QWidget*> fPages;
  QComboBox* fcbProfile;
  QPushButton* fConnectionAppend;
  QPushButton* fConnectionModify;
  QPushButton* fConnectionDelete;
  TfrmConnection* ffrmConnection;
  QLabel* fUnknownDLL;
  QCheckBox* fSyncTime;
  QComboBox* fcbLang;
  QCheckBox* fConfirmQuit;
  QCheckBox* fAutoLogon;
  QWidget* fShowInTitle;
  QListWidget* fvtTitleConsts;
  QPushButton* fTitleConstUp;
  QPushButton* fTitleConstDown;
  QCheckBox* fCheckGWSlowdown;
  QCheckBox* fTelemetry;
  forms::TfrmColorBox* fclDesktopColor;
  QCheckBox* fSnapToGridCb;
  controls::TZarelNumberEdit* fGridSizeX;
  controls::TZarelNumberEdit* fGridSizeY;
  QCheckBox* fSnapToParent;
  QCheckBox* fSnapToChild;
  controls::TZarelNumberEdit* fSnapDistX;
  controls::TZarelNumberEdit* fSnapDistY;
  QCheckBox* fKeepInsideCb;
  QComboBox* fcbSchemes;
  controls::TfrStyleScheme* ffrmStyles;
  QCheckBox* fSyncTrans;
  QCheckBox* fConfirmTrans;
  QCheckBox* fShowCpFirmName;
  QCheckBox* fBestSumAsQuantity;
  QCheckBox* fGrayPlusChangesPrice;
  QCheckBox* fSpaceTogglesBuySell;
  QCheckBox* fThousandSeparators;
  QCheckBox* fNotModalOrderWindows;
  QCheckBox* fAllowMultipleOrdersAtOneTime;
  QCheckBox* fBlendOrders;
  QSlider* ftbBlendingAmount;
  QLabel* flPercentBlending;
  QCheckBox* fMyOrderbookPerUser;
  controls::TZarelNumberEdit* fneRefresh;
  controls::TZarelNumberEdit* fneSecsLifeTime;
  QCheckBox* fClassicMenu;
  QCheckBox* fcbShowActionsInCtx;
  QCheckBox* fcbCacheTables;
  QComboBox* fcbQelVersion;
  QComboBox* fcbPrettyColumnNames;
  QCheckBox* fFieldsFromWindow;
  QComboBox* fcbReferenceMode;
  QCheckBox* fEnableDDEServer;
  QCheckBox* fSignalSoundOn;
  QLineEdit* fSoundFileName;
  QToolButton* fBrowseSound;
  QToolButton* fStandardSound;
  QToolButton* fPlaySound;
  QCheckBox* fShowUrgentMessages;
  QCheckBox* fSignalTaskButton;
  QCheckBox* fRepeatSignalsOnReconnect;
  QWidget* fKeyMapHolder;
};

// Makes the options dialog; the edition may put its own class in.
using TSetupDialogClass = std::unique_ptr<TdlgBaseSetup> (*)();
extern TSetupDialogClass SetupDialogClass;

}  // namespace connection
