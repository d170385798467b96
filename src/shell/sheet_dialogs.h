// The two dialogs that shape the sheets of a board: the sheet editor
// (TdlgLayerEdit: name and icon of one sheet, for "Add Sheet" and renaming)
// and the sheet setup (TdlgSetupSheets: the sheets and windows of the active
// board, edited on a working copy that reaches the desktop only on Apply or
// OK). Both are modal, made for one use and freed by their caller.
// User-interface thread only; the setup dialog observes the window manager
// while it lives and is told of closed windows synchronously.
#pragma once

#include <QString>
#include <memory>

#include "controls/desktop/mdi_types.h"
#include "controls/edit/file_dialogs.h"
#include "forms/base_dialog.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;

namespace controls {
class TMDIBoard;
class TMDILayer;
}  // namespace controls

namespace shell {

class IMDIManagerHost;
class TMDIManager;

// The longest sheet name the editor takes.
inline constexpr int kMaxSheetNameLength = 64;
// Windows one sheet may hold when a working copy is applied.
inline constexpr int kMaxWindowsOnApply = 200;

class TdlgLayerEdit : public forms::TdlgBaseOkCancel {
  Q_OBJECT

public:
  TdlgLayerEdit(QWidget* Owner, IMDIManagerHost* Host);
  ~TdlgLayerEdit() override;

  // Renames and re-icons Layer; true when the user confirmed a change.
  bool Edit(controls::TMDILayer* Layer);
  // A new sheet at Index of Board (the end for Index below 0), made active;
  // none when the board takes no more sheets or the user cancels.
  controls::TMDILayer* MakeNew(controls::TMDIBoard* Board, int Index);
  // The trimmed name or the icon differs from what the dialog started with.
  bool Modified() const;

  QLabel* lbSheetName;
  QLineEdit* leSheetName;
  QLabel* lIcon;
  QComboBox* cbIcon;
  QLabel* NameHint;
  QPushButton* Browse;
  controls::TZarelOpenDialog OpenDialog;

  // ---- Handlers, also run by the tests ----
  void Setup(const QString& Caption, int Icon, const QString& FileName, controls::TMDILayer* Layer);
  void OKUpdate();
  void BrowseClick();
  // The chooser's selection changed by the user.
  void IconChanged();
  int GetIcon() const;
  bool ExternalIcon() const { return fExternalIcon; }
  const QString& ExternalFileName() const { return fExternalFileName; }
  // The icon the chooser paints while it has no selection.
  int CurrentIcon() const { return fExternalIcon ? fExternalIndex : fInitialIcon; }

protected:
  void FormShow() override;
  // Runs the open-file dialog; tests stand in for the user here.
  virtual bool ExecuteOpenDialog() { return OpenDialog.Execute(); }

private:
  IMDIManagerHost* fHost;
  QString fInitialCaption;
  int fInitialIcon = -1;
  controls::TMDIBoard* fBoard = nullptr;
  controls::TMDILayer* fLayer = nullptr;
  bool fExternalIcon = false;
  int fExternalIndex = -1;
  QString fExternalFileName;
  bool fUpdating = false;
};

class TdlgSetupSheets : public forms::TdlgBaseOkCancel, public controls::IMDIObserver {
  Q_OBJECT

public:
  // Raises EInvalidCast when the manager has no host.
  explicit TdlgSetupSheets(TMDIManager* Manager);
  ~TdlgSetupSheets() override;

  TMDIManager* Manager() const { return fManager; }
  controls::TMDIBoard* Source() const { return fSource; }
  controls::TMDIBoard* Target() const { return fTarget.get(); }
  bool Modified() const { return fModified; }
  int FixedChildCount() const { return fFixedChildCount; }

  QLabel* Sheets;
  QTreeWidget* SheetList;
  QLabel* Children;
  QTreeWidget* ChildList;
  QLabel* OnTop;
  QLabel* WindowCount;
  QCheckBox* cbShowLayersCaptions;
  QCheckBox* cbShowLayersPreviews;
  QAction* AddSheet;
  QAction* DeleteSheet;
  QAction* RenameSheet;
  QAction* Apply;
  QAction* CloseWnd;

  // ---- Handlers, also run by the tests ----
  void AddSheetExecute();
  void DeleteSheetExecute();
  void RenameSheetExecute();
  void CloseWndExecute();
  // False when a sheet holds too many windows: the dialog then stays open.
  bool ApplyExecute();
  void ActionsUpdate();
  // Moves the focused window row to or from the always-on-top sheet.
  void ToggleOnTop();
  // A drag from SheetList (FromSheets) or ChildList dropped on sheet row Row.
  bool CanDropOn(int Row, bool FromSheets) const;
  void DropOn(int Row, bool FromSheets);
  void SelectSheetRow(int Row);
  // The caption typed into sheet row Row: taken when the editor would take it.
  void SheetRenamedInPlace(int Row);
  // The focused sheet row, -1 for none.
  int FocusedSheetRow() const;

  void MDIChanged(const controls::TMDIEvent& Event) override;
  void UpdateActions() override { ActionsUpdate(); }

protected:
  void FormShow() override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  void resizeEvent(QResizeEvent* Event) override;
  // Builds the sheet editor that renaming and adding use.
  virtual std::unique_ptr<TdlgLayerEdit> CreateLayerEdit();

private:
  void RebuildSheetRows();
  void RebuildWindowRows(controls::TMDILayer* Layer);
  void FillWindowRows();
  void SelectWindowRow(int Row);
  controls::TMDILayer* FocusedLayer() const;
  controls::TMDIFrame* FrameOfRow(int Row) const;
  bool CheckWindowLimits();
  bool CheckBoxesDiffer() const;

  TMDIManager* fManager;
  IMDIManagerHost* fHost;
  controls::TMDIBoard* fSource;
  std::unique_ptr<controls::TMDIBoard> fTarget;
  bool fModified = false;
  int fFixedChildCount = 0;
  QString fChildListHeader;
  QString fWindowCount;
  QString fOnTopCount;
  bool fRebuilding = false;
  QPushButton* fApplyButton = nullptr;
};

}  // namespace shell
