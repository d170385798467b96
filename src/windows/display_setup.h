// The "Properties" dialog of a data window (TdlgDisplaySetup): the
// "Appearance" page with the window title options and their live preview and
// the colour and font scheme editor, the OK / Apply / Cancel and template
// buttons, the pages a window adds through forms::IZarelPropertySheets, and
// the bits of what changed. A window's kind names its concrete dialog
// (TfrBaseDisplay::GetSetupClass); Execute opens it modally.
// A dialog lives for one modal showing. User-interface thread only.
#pragma once

#include <QString>
#include <QTabWidget>
#include <cstdint>
#include <functional>
#include <memory>

#include "forms/base_dialog.h"
#include "forms/property_sheets.h"
#include "windows/base_display.h"

class QAction;
class QCheckBox;
class QFrame;
class QGroupBox;
class QPushButton;
class QRadioButton;

namespace controls {
class TCaptionPanel;
class TfrStyleScheme;
}  // namespace controls

namespace windows {

class TfrBaseChild;

// A tab control whose page change the owner may refuse: OnChanging is asked
// with the page being left, after the user picked another one; a refusal puts
// the old page back before anything repaints.
class TZarelPageControl : public QTabWidget {
  Q_OBJECT

public:
  using TChangingEvent = std::function<void(QWidget* Leaving, bool& AllowChange)>;

  explicit TZarelPageControl(QWidget* Parent = nullptr);

  void SetOnChanging(TChangingEvent Value) { fOnChanging = std::move(Value); }
  // Selecting a page from code is not asked about.
  void SetActivePage(QWidget* Page);
  // The page with that object name; none when absent.
  QWidget* FindPage(const QString& Name) const;

private:
  void CurrentChanged(int Index);

  TChangingEvent fOnChanging;
  QWidget* fActive = nullptr;
  bool fSilent = false;
};

class TdlgDisplaySetup : public forms::TdlgBase, public forms::IZarelPropertySheets {
  Q_OBJECT

public:
  // What changed since the pages were loaded (Modified): bits of the base
  // and of the concrete dialogs.
  enum : uint32_t {
    kModTitle = 1,
    kModTable = 2,
    kModSheet = 4,
    kModStyles = 8,
    kModColumns = 16,
    kModDefaultAction = 32,
  };

  TdlgDisplaySetup();
  // The window lets its pages go when the dialog did not close normally.
  ~TdlgDisplaySetup() override;

  // Opens the properties dialog of Window's kind on the page PageName (the
  // remembered page when empty), modally; the active page and the style item
  // are remembered for the next opening. A window kind without a dialog
  // raises an assertion; nothing is opened.
  static void Execute(TfrBaseChild* Window, const QString& PageName);

  // ---- forms::IZarelPropertySheets ----
  void AddSheet(const QString& Name, const QString& Caption, QWidget* Frame) override;
  void SheetModified() override { MarkModified(kModSheet); }

  TfrBaseDisplay* Display() const { return fDisplay; }
  const QString& PageName() const { return fPageName; }
  uint32_t Modified() const { return fModified; }
  int ChangeNo() const { return fChangeNo; }
  bool IsLocked() const { return fIsLocked > 0; }
  // Set while a chosen template is being loaded into the pages.
  bool ReloadStyles() const { return fReloadStyles; }

  // Adds Bits unless locked; every call counts as one change.
  void MarkModified(uint32_t Bits);
  // Fills the pages from the window again (the first time also choosing the page to open).
  void Reload();
  // Writes what changed into the window; nothing when nothing changed.
  void Apply();
  // The name of the active page.
  QString ActivePageName() const;

  // ---- Class-wide memory of the concrete dialog ----
  virtual QString RememberedPageName() = 0;
  virtual void SetRememberedPageName(const QString& Value) = 0;
  virtual int RememberedStyleIndex() = 0;
  virtual void SetRememberedStyleIndex(int Value) = 0;
  // Binds the dialog to the window.
  virtual void SetDisplay(TfrBaseDisplay* Window) { fDisplay = Window; }
  // Fills the pages from the window; the template actions here.
  virtual void LoadPages();
  // Writes the pages into the window.
  virtual void ApplyPages() = 0;

  // ---- Handlers ----
  void TitleTopClick(QObject* Sender);
  void ApplyExecute();
  // The templates dialog: saving for the Save action, else choosing.
  void LoadExecute(QObject* Sender);

  // ---- Components ----
  TZarelPageControl* Client() const { return fClient; }
  QWidget* StylesPage() const { return fStyles; }
  QGroupBox* TitleGroup() const { return fTitle; }
  QCheckBox* TitleShow() const { return fTitleShow; }
  QRadioButton* TitleTop() const { return fTitleTop; }
  QRadioButton* TitleLeft() const { return fTitleLeft; }
  QCheckBox* TitleTiny() const { return fTitleTiny; }
  QFrame* Preview() const { return fPreview; }
  controls::TCaptionPanel* PreviewPane() const { return fPreviewPane; }
  QGroupBox* Colors() const { return fColors; }
  controls::TfrStyleScheme* StyleFrame() const { return fStyleFrame; }
  QWidget* Bottom() const { return fBottom; }
  QPushButton* BtSave() const { return fBtSave; }
  QPushButton* BtLoad() const { return fBtLoad; }
  QPushButton* OK() const { return fOK; }
  QPushButton* CancelButtonControl() const { return fCancel; }
  QPushButton* BtApply() const { return fBtApply; }
  QAction* SaveAction() const { return fSave; }
  QAction* LoadAction() const { return fLoad; }
  QAction* ApplyAction() const { return fApply; }

protected:
  // The window adds its pages.
  void FormShow() override;
  // With OK the pages are applied; the window then lets its pages go.
  void FormHide() override;
  // Whether the user may leave the page Leaving; the window decides here.
  virtual bool CanLeavePage(QWidget* Leaving);
  // The title options from the window's frame header (the title page is
  // disabled without a frame); the preview follows.
  void LoadTitleOptions();
  // The style editor's selected item, and selecting one when it is in range.
  int StyleIndex() const;
  void SelectStyleIndex(int Index);
  // Whether something waits to be applied: a change counted, or an edit
  // pending in the style editor.
  bool HasChanges() const;
  // Load is enabled when templates exist for the window's kind.
  void UpdateTemplateActions();

  int fIsLocked = 0;
  bool FirstTime = false;

private:
  class Lock;
  void ShowTitlePreview();
  void DropSheets();

  TfrBaseDisplay* fDisplay = nullptr;
  QString fPageName;
  int fChangeNo = 0;
  uint32_t fModified = 0;
  bool fReloadStyles = false;
  bool fSheetsMade = false;

  TZarelPageControl* fClient;
  QWidget* fStyles;
  QGroupBox* fTitle;
  QCheckBox* fTitleShow;
  QRadioButton* fTitleTop;
  QRadioButton* fTitleLeft;
  QCheckBox* fTitleTiny;
  QFrame* fPreview;
  controls::TCaptionPanel* fPreviewPane;
  QGroupBox* fColors;
  controls::TfrStyleScheme* fStyleFrame = nullptr;
  QWidget* fBottom;
  QPushButton* fBtSave;
  QPushButton* fBtLoad;
  QPushButton* fOK;
  QPushButton* fCancel;
  QPushButton* fBtApply;
  QAction* fSave;
  QAction* fLoad;
  QAction* fApply;
};

// The class reference of dialog class T.
template <class T>
TdlgDisplaySetupClass SetupClassOf() {
  return []() -> std::unique_ptr<TdlgDisplaySetup> { return forms::CreateForm<T>(); };
}

}  // namespace windows
