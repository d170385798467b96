// The securities a trader may move into or out of the collateral accounts in
// the planned operations calculator: one TCollateral line per security held
// on a trading account and its paired collateral account, their list sorted by
// name and the sorted views over it, and TCollateralGroup, the panel of the
// group " Choose securities for collateral " with its grid, its four buttons
// and the transfer packet it writes. The panel lives in the calculator's
// group box and reaches the calculator only through ICollateralHost;
// RegisterPlannedCollateral puts it into every planned operations calculator.
// User-interface thread only.
#pragma once

#include <QElapsedTimer>
#include <QWidget>
#include <QString>
#include <cstdint>
#include <memory>
#include <vector>

#include "controls/tree/tree_node.h"

class QAction;
class QGroupBox;
class QLabel;
class QPushButton;

namespace controls {
class TBaseVirtualTree;
class TCustomDrunTreeGrid;
class TTreeItemCellsEditor;
class TVirtualStringTreeGrid;
}  // namespace controls
namespace risk {
class TRMCalculator;
class TRMOrderHandler;
}  // namespace risk
namespace table {
class TVyxColumn;
class TVyxRecord;
class TVyxTable;
}  // namespace table

namespace edition {

class TmdlPositions;

// The most digits a transfer quantity may have.
inline constexpr int kQtyDigits = 16;
// A transfer row's quantity must stay below this; a larger transfer is split.
inline constexpr int64_t kTransferRowLimit = 2147483648LL;
// What each split-off row of a large transfer takes.
inline constexpr int64_t kTransferRowChunk = 2000000000LL;

// One security on a trading account beside its collateral account.
class TCollateral {
public:
  TCollateral(const QString& aSecCode, const QString& aSecName, const QString& aTradingAccount, int64_t aTradingQty,
              const QString& aCollateralAccount, int64_t aCollateralQty)
      : fSecCode(aSecCode),
        fSecName(aSecName),
        fTradingAccount(aTradingAccount),
        fTradingQty(aTradingQty),
        fCollateralAccount(aCollateralAccount),
        fCollateralQty(aCollateralQty) {}

  const QString& SecCode() const { return fSecCode; }
  const QString& SecName() const { return fSecName; }
  const QString& CollateralAccount() const { return fCollateralAccount; }
  int64_t CollateralQty() const { return fCollateralQty; }
  void SetCollateralQty(int64_t Value) { fCollateralQty = Value; }
  const QString& TradingAccount() const { return fTradingAccount; }
  int64_t TradingAccountQty() const { return fTradingQty; }
  void SetTradingAccountQty(int64_t Value) { fTradingQty = Value; }

  int64_t TransferQty() const { return fTransferQty; }
  // Clamped: at most the trading quantity towards collateral, at most
  // MaxCollateralQty back.
  void SetTransferQty(int64_t Value);

  double UncoveredSell() const { return fUncoveredSell; }
  void SetUncoveredSell(double Value) { fUncoveredSell = Value; }
  bool UncoveredSet() const { return fUncoveredSet; }
  void SetUncoveredSet(bool Value) { fUncoveredSet = Value; }
  bool UncoveredBadSec() const { return fUncoveredBadSec; }
  void SetUncoveredBadSec(bool Value) { fUncoveredBadSec = Value; }

  // What may go back to the trading account: the collateral quantity, or
  // less while uncovered sells of the collateral account are known.
  int64_t MaxCollateralQty() const;
  // Everything to collateral, nothing, everything allowed back.
  void Fill() { SetTransferQty(fTradingQty); }
  void Kill() { fTransferQty = 0; }
  void Revert() { SetTransferQty(-MaxCollateralQty()); }

private:
  QString fSecCode;
  QString fSecName;
  QString fTradingAccount;
  int64_t fTradingQty = 0;
  QString fCollateralAccount;
  int64_t fCollateralQty = 0;
  int64_t fTransferQty = 0;  // > 0 to collateral, < 0 back to trading
  double fUncoveredSell = 0;
  bool fUncoveredSet = false;
  bool fUncoveredBadSec = false;
};

class TCollateralView;

// The lines, owned, by security name then collateral account (both in the
// locale's order, case ignored); equal keys keep the newest first. Every
// line added reaches each view made on the list.
class TCollateralList {
public:
  TCollateralList();
  ~TCollateralList();
  TCollateralList(const TCollateralList&) = delete;
  TCollateralList& operator=(const TCollateralList&) = delete;

  // Takes the line; answers it.
  TCollateral* Add(std::unique_ptr<TCollateral> Line);
  void Clear();
  int Count() const { return int(fList.size()); }
  TCollateral* GetItem(int Index) const { return fList.at(size_t(Index)).get(); }

  // A new empty view registered with the list; the caller owns it and may
  // free it before or after the list.
  std::unique_ptr<TCollateralView> CreateView();
  int ViewCount() const { return int(fViews.size()); }
  TCollateralView* GetView(int Index) const { return fViews.at(size_t(Index)); }

  // The line of Line's security code among those of its name, on the same
  // collateral account for a clearing firm use, else on the same trading
  // account; Index is its place in the list.
  bool FindCollateral(const TCollateral& Line, QChar FirmUse, int& Index) const;

private:
  friend class TCollateralView;

  std::vector<std::unique_ptr<TCollateral>> fList;
  std::vector<TCollateralView*> fViews;
};

enum TSortingMode : uint8_t { smSecName, smCollateral, smTrdAcc };

// A sorted index over the list without two lines that compare equal in its
// mode: by security name as the list, by collateral account or by trading
// account, each then by security name.
class TCollateralView {
public:
  ~TCollateralView();
  TCollateralView(const TCollateralView&) = delete;
  TCollateralView& operator=(const TCollateralView&) = delete;

  int Count() const { return int(fView.size()); }
  TCollateral* GetItem(int Index) const { return fView.at(size_t(Index)); }
  TSortingMode SortingMode() const { return fSortingMode; }
  // A new mode rebuilds the view from the list in list order.
  void SetSortingMode(TSortingMode Value);

private:
  friend class TCollateralList;
  explicit TCollateralView(TCollateralList* List) : fList(List) {}

  void Add(TCollateral* Line);
  void Empty() { fView.clear(); }
  int Compare(const TCollateral* A, const TCollateral* B) const;

  TCollateralList* fList;  // none once the list is gone
  std::vector<TCollateral*> fView;
  TSortingMode fSortingMode = smSecName;
};

// A quantity's text: empty for 0 when ZeroEmpty; the integer with up to 16
// significant digits, with thousands separators when Formatted.
QString FormatQty(int64_t Value, bool Formatted, bool ZeroEmpty = true);
// A typed transfer: thousands separators dropped, then an optional "-" and
// at most 16 digits. False for anything else.
bool TryParseQty(const QString& Text, int64_t& Value);
// As TryParseQty; a refused text shows InvalidQty's warning over PopupParent
// and gives Previous.
int64_t ParseQty(QWidget* PopupParent, const QLabel* InvalidQty, const QString& Text, int64_t Previous);

// What the group needs of the calculator that holds it.
class ICollateralHost {
public:
  virtual ~ICollateralHost() = default;
  // The chosen firm and bank account; empty while none is chosen.
  virtual QString CollateralFirm() = 0;
  virtual QString CollateralBankAcc() = 0;
  // The board transfers are entered on; empty when the market has none.
  virtual QString TransferBoard() = 0;
  // The lines changed: the calculator computes again (FromUser: the user
  // changed them, so a manual calculator dims its shown results).
  virtual void ScheduleCalculation(bool FromUser) = 0;
};

// The panel pnCollateral: the grid vtCollateral over the buttons.
class TCollateralGroup : public QWidget {
  Q_OBJECT

public:
  // The grid's columns.
  enum : int {
    kColSecurity = 0,
    kColCollateralAccount = 1,
    kColCollateralQty = 2,
    kColTradingAccount = 3,
    kColQuantity = 4,
    kColUncovered = 5,
    kColTransfer = 6
  };
  // How long typed letters make one search text.
  static constexpr int kSearchTimeout = 2000;

  // Fills Group (the calculator's, which owns the panel). ClearAction is the
  // calculator's "Clear" (borrowed): the panel gives it its handler. Host
  // must outlive the panel. Positions is the module the lines come from.
  TCollateralGroup(QGroupBox* Group, ICollateralHost* Host, QAction* ClearAction, TmdlPositions* Positions);
  ~TCollateralGroup() override;

  controls::TVirtualStringTreeGrid* vtCollateral;
  QPushButton* btnClear;
  QPushButton* btnFill;
  QPushButton* btnRevert;
  QPushButton* btnTransfer;
  QAction* Clear;
  QAction* Feed;
  QAction* Revert;
  QAction* Transfer;
  QLabel* InvalidQty;

  TCollateralList* Collateral() const { return fCollateral.get(); }
  TCollateralView* CollateralView() const { return fCollateralView.get(); }
  bool NeedToInitializeCollateral() const { return fNeedToInitializeCollateral; }
  void SetNeedToInitializeCollateral(bool Value) { fNeedToInitializeCollateral = Value; }
  // The line a node of the grid shows; none past the view's end.
  TCollateral* LineOf(controls::PVirtualNode Node) const;

  // ---- The calculator's cell operations for the grid
  QString GetCellText(controls::PVirtualNode Node, int Column, bool Formatted);
  bool CanEditCell(controls::PVirtualNode Node, int Column);
  void SetCellText(controls::PVirtualNode Node, int Column, const QString& Text);
  // Whether a tree is this group's grid.
  bool IsCollateralTree(const controls::TBaseVirtualTree* Tree) const;

  bool IsTransferable(const TCollateral* Line);
  void SortCollateral(int Column);
  // Whether a node's text in the focused column begins with Text, case ignored.
  bool SearchMatches(controls::PVirtualNode Node, const QString& Text);
  // One typed character of the incremental search; true when it was the search's.
  bool IncrementalSearchKey(QChar Key);

  void FillExecute();
  void ClearExecute();
  void RevertExecute();
  void TransferExecute();
  // The four actions follow the selection.
  void UpdateActions();

  // ---- The calculator's steps
  void InitializeCollateral();
  void ClearCollateral();
  // The holdings-by-securities table of the bank account: SECCODE, ACCOUNT
  // (absent allowed), FIRMUSE and PLANNED; none for none.
  void SetHoldingsTable(table::TVyxTable* Holdings);
  bool HasHoldingsAccount() const { return cHoldAccount != nullptr; }
  // The holdings table's news: a status change only repaints and asks for a
  // calculation; a changed row changes its line.
  void HoldingsStatusChanged();
  void HoldingChanged(table::TVyxRecord* Row);
  void CalculateUncoveredSells();
  void AddSecurityTransfers(risk::TRMOrderHandler* Handler, risk::TRMCalculator* Calculator);
  void Repaint();

private:
  // The security's name as the order packet shows it.
  QString SecurityName(const QString& SecCode);
  void ForSelectedTransferable(void (TCollateral::*Step)());
  // The question before rows join a packet that has some: false for Cancel.
  bool ConfirmClearPacket(table::TVyxTable* Packet);
  int Message(const QString& Text, const QString& Details, int Kind, const QList<int>& Buttons);

  ICollateralHost* fHost;
  TmdlPositions* fPositions;
  std::unique_ptr<TCollateralList> fCollateral;
  std::unique_ptr<TCollateralView> fCollateralView;
  bool fNeedToInitializeCollateral = false;
  table::TVyxColumn* cHoldSecCode = nullptr;
  table::TVyxColumn* cHoldAccount = nullptr;
  table::TVyxColumn* cHoldFirmUse = nullptr;
  table::TVyxColumn* cHoldPlanned = nullptr;
  QString fSearchText;
  QElapsedTimer fSearchClock;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
};

// Makes every planned operations calculator made from now on fill its
// securities group with the panel above.
void RegisterPlannedCollateral();

}  // namespace edition
