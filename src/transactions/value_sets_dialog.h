// The value sets dialog (TdlgValueSets, "Data Sets"): every value set of the
// user at once. The boards on the left, one tab per set; for the selected
// boards the tab shows the records all of them show, their common default
// and, for a set filled from a file (broker references), the file. Records
// are chosen in the value-set editor. The dialog works on a copy of the
// user's sets, which the caller takes back after OK; it also writes all sets
// to a data sets file and reads them back. Loading or unloading an external
// file fills or empties the store's shared table at once, so after Cancel the
// caller restores the tables from its own sets (EditValueSets does both).
// The set tables load asynchronously: OK waits for them while the connection
// is up. User-interface thread only.
#pragma once

#include <QHash>
#include <QSet>
#include <QString>
#include <QStringList>
#include <map>
#include <memory>
#include <vector>

#include "forms/base_dialog.h"
#include "rtl/variant.h"
#include "table/item.h"
#include "table/table.h"

class QLabel;
class QLineEdit;
class QListWidget;
class QMenu;
class QAction;
class QPushButton;
class QCheckBox;
class QTabBar;
class QTextEdit;

namespace controls {
class TVyxGrid;
class TVyxLookupCombo;
class TZarelGridStyler;
}  // namespace controls
namespace marketdata {
class IIvraFacade;
class TExternalValueSet;
class TValueList;
class TValueSet;
class TValueSets;
}  // namespace marketdata
namespace table {
class TVyxParams;
}

namespace transactions {

// Per external set, how many records of its table belong to each board; the
// records without a board count for every board.
class TExtValueSets {
 public:
  TExtValueSets(table::TVyxStore* AStore, marketdata::TValueSets* AValueSets);
  // Counts set AIndex's table again (nothing for a set that is not external).
  void Update(int AIndex);
  // The board's records plus those without a board; -1 instead of 0.
  int BoardCount(int AIndex, const QString& ABoard) const;

 private:
  struct TExtValueCount {
    std::map<QString, int> Boards;
    int CommonBoardCount = 0;
  };
  table::TVyxStore* fStore;
  marketdata::TValueSets* fValueSets;
  std::vector<TExtValueCount> fCounts;
};

class TdlgValueSets : public forms::TdlgBaseOkCancel {
  Q_OBJECT

 public:
  // AValueSets is copied; AManager answers the loads, the connection state
  // and the market (nullptr: no loads); AParams may give "VALUESET" (the id
  // text of the tab opened first) and "BOARDID" (the board selected first).
  TdlgValueSets(QWidget* AOwner, const marketdata::TValueSets* AValueSets, marketdata::IIvraFacade* AManager,
                table::TVyxStore* AStore, const table::TVyxParams* AParams);
  ~TdlgValueSets() override;

  // The working copy. It reports itself modified when anything changed since
  // the dialog opened, what a "Load..." brought included.
  marketdata::TValueSets* ResultingSets();

  // The handlers, public for the callers and the tests.
  void UpdateCurrent(bool Recount);
  void BoardListClick() { UpdateCurrent(false); }
  void TabControlChange() { UpdateCurrent(true); }
  void EditClick();
  void ClearClick();
  void ClearBoardClick();
  void ClearAllClick();
  void DeleteDefaultClick();
  void lcDefaultChange();
  void UnloadClick() { UnloadFile(); }
  void AutoLoadClick();
  void BrowseClick();
  void SaveClick();
  void LoadClick();
  // What Browse, Save and Load do with the name the file dialog gave.
  void LoadExternalFile(const QString& FileName);
  void SaveDataSets(const QString& FileName);
  void LoadDataSets(const QString& FileName);
  void UpdateActions() override;
  // OK is refused while set tables still load on a live connection.
  void done(int Result) override;
  int TabImage(int TabIndex) const;

  // What the tests read.
  marketdata::TValueSet* CurrentSet() const { return fValueSet; }
  marketdata::TValueList* CommonList() const { return fValueList.get(); }
  const QStringList& SelectedBoards() const { return fSelectedBoards; }
  const rtl::Variant& CommonDefault() const { return fDefaultValue; }
  table::TVyxView* SelectedView() const { return fSelectedView.get(); }
  table::TVyxView* DefaultsView() const { return fDefaultsView.get(); }
  int LoadTableCount() const { return fLoadTableCount; }
  bool SelectedListActive() const { return fSelectedListActive; }
  // The board list's item of a board: its detail text and whether it is black.
  QString BoardDetail(const QString& BoardId) const;
  bool BoardMarked(const QString& BoardId) const;
  // Selects exactly these boards (in a single-select list the first), then
  // runs the selection change.
  void SelectBoards(const QStringList& BoardIds);
  // Opens the tab of the set with this id text.
  void SelectTab(const QString& IdText);

  QWidget* BoardsPanel = nullptr;
  QLabel* Boards = nullptr;
  QListWidget* BoardList = nullptr;
  QLabel* HasValueSet = nullptr;
  QTabBar* TabControl = nullptr;
  QWidget* TabContent = nullptr;
  QPushButton* Edit = nullptr;
  QPushButton* Clear = nullptr;
  QPushButton* ClearCommands = nullptr;
  QMenu* ClearMenu = nullptr;
  QAction* ClearBoard = nullptr;
  QAction* ClearAll = nullptr;
  QWidget* DefaultPanel = nullptr;
  QLabel* DefaultValue = nullptr;
  controls::TVyxLookupCombo* lcDefault = nullptr;
  QPushButton* DeleteDefault = nullptr;
  QWidget* FilePanel = nullptr;
  QLabel* FileName = nullptr;
  QLineEdit* edFileName = nullptr;
  QPushButton* Browse = nullptr;
  QCheckBox* AutoLoad = nullptr;
  QLabel* SelectedValues = nullptr;
  controls::TVyxGrid* Selected = nullptr;
  QTextEdit* InfoMemo = nullptr;
  QPushButton* Unload = nullptr;
  QPushButton* Save = nullptr;
  QPushButton* Load = nullptr;

 protected:
  // A market of one board: the board list is hidden and that board chosen.
  virtual bool SingleBoardMarket() const;
  void FormCreate() override;
  void FormShow() override;
  void resizeEvent(QResizeEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

 private:
  void RequestTable(const QString& Name);
  void BoardChosen(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  void BuildCommonList();
  void BoardFilter(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  // The board filter for a board-dependent set, none for the others.
  table::TVyxAcceptRecordEvent BoardAccept();
  void SelectedFilter(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  void RebuildViews();
  void RestyleBoards();
  void UpdateTabImages();
  void UnloadFile();
  // The body and the file buttons in the form's present size.
  void PlaceBody();
  int ActiveTab() const;
  bool IsExternal() const;
  bool Writable() const { return !fReadOnly; }
  bool CanClose(int Result) const;
  QStringList AllBoardIds() const;
  // The board-and-key texts of FCurrentTable, for the board filter with
  // several boards: made once per change of the tab or the boards, and again
  // when the table's row count moved.
  const QSet<QString>& BoardKeys();

  std::unique_ptr<marketdata::TValueSets> fValueSets;
  marketdata::IIvraFacade* fManager;
  table::TVyxStore* fStore;
  table::VyxPtr<table::TVyxView> fBoards;
  table::TVyxColumn* fBoardStatus = nullptr;
  std::unique_ptr<table::TVyxParams> fParams;
  marketdata::TValueSet* fValueSet = nullptr;
  std::unique_ptr<marketdata::TValueList> fValueList;
  table::TVyxTable* fCurrentTable = nullptr;
  QStringList fSelectedBoards;
  table::VyxPtr<table::TVyxView> fSelectedView;
  table::VyxPtr<table::TVyxView> fDefaultsView;
  std::vector<table::TVyxColumn*> fKeyColumns;
  table::TVyxColumn* fBoardColumn = nullptr;
  rtl::Variant fDefaultValue;
  QSet<QString> fBoardKeys;
  int fBoardKeysRows = -1;
  QString fLocalizedExtFileName;
  QString fStrOpenDlgTitle;
  QString fStrSelectedTitle;
  QString fStrMultiSelectedTitle;
  QString fStrFileName;
  QString fStrNoSetPrompt;
  QString fStrNoBoardPrompt;
  QString fStrEmptySetPrompt;
  QString fStrNoExtFile;
  QString fStrEmptyExtFile;
  QString fStrHasValueSet;
  std::unique_ptr<TExtValueSets> fExtValueSets;
  bool fSelectedListActive = false;
  bool fDefaultsListActive = false;
  bool fExternalValueSetMode = false;
  std::unique_ptr<controls::TZarelGridStyler> fStyler;
  int fLoadTableCount = 0;
  bool fCreatingViews = false;
  bool fReadOnly = false;
  bool fSingleBoard = false;
  // Something changed since the dialog opened that the copy's flags may not
  // tell (a loaded data sets file).
  bool fChanged = false;
  QWidget* fBody = nullptr;
  QWidget* fFileButtons = nullptr;
};

// The value-sets command: the dialog over Sets, shown modally. After OK with
// changes Sets takes the result and announces the change; after Cancel with
// changes the external sets' tables are restored from Sets' own files. True
// when Sets changed. A caller in a transaction dialog passes "BOARDID" and
// "VALUESET" in Params.
bool EditValueSets(QWidget* Owner, marketdata::TValueSets* Sets, marketdata::IIvraFacade* Manager,
                   table::TVyxStore* Store, const table::TVyxParams* Params);

}  // namespace transactions
