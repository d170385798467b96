// The calculator "Calculation of Provision for Operations" (TdlgPlannedOpsEx):
// how much more collateral a bank account needs once the orders and
// negotiated deals waiting in the order packets are entered, and how that
// changes with money added in three currencies and securities moved between
// trading and collateral accounts. It feeds the packet rows into a fresh
// unified-limit calculator of its own provider, shortly after every change
// of its inputs or of the position tables (ordinary users), or on F9
// (administrators, and anybody after missing data or an overflow).
// The securities group is TPlannedCollateralGroup, built by its own unit and
// installed through SetPlannedCollateralFactory.
// User-interface thread only. Replies of commission and settlement-code
// queries arriving after the dialog closed are dropped.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <set>
#include <utility>

#include "edition/calculators_base.h"
#include "marketdata/reference/settle_codes.h"
#include "risk/trading/model_builders.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QPlainTextEdit;
class QPushButton;
class QTimer;

namespace controls {
class TZarelNumberEdit;
}
namespace foundation {
class StringList;
}
namespace marketdata {
class TZarelParamedJob;
}
namespace risk {
class TRMCalculator;
class TRMOrder;
}
namespace table {
class TParamsFilter;
class TVyxViewHandler;
}

namespace edition {

class TdlgPlannedOpsEx;
class TmdlPositions;
class TUTLProvider;

// The securities group of the dialog: the collateral lines of the chosen
// bank account, their grid and the transfer packet. The dialog tells it
// when to rebuild, what the holdings did, and asks it for its part of a
// calculation; the group asks the dialog for the firm, the bank account, the
// transfer board and ScheduleCalculation.
class TPlannedCollateralGroup {
public:
  virtual ~TPlannedCollateralGroup() = default;

  // A bank account was chosen: the lines anew from its holdings.
  virtual void InitializeCollateral() = 0;
  // No bank account: no lines.
  virtual void ClearCollateral() = 0;
  // The holdings view changed: Row is the inserted, deleted or updated row,
  // or none for a change of the view's status.
  virtual void HoldingsChanged(table::TVyxRecord* Row) = 0;
  // Before the packets are fed: the uncovered sells of every line.
  virtual void CalculateUncoveredSells() = 0;
  // After the money collateral: the entered transfers, through the order
  // handler of the dialog's provider.
  virtual void AddSecurityTransfers(risk::TRMCalculator* Calculator) = 0;
  // The dialog's idle update: the group's actions.
  virtual void ActionsUpdate() = 0;
  // Once after the dialog opened.
  virtual void RepaintHeader() = 0;

  // The grid of the lines; the dialog routes its cell events here.
  virtual controls::TVirtualStringTreeGrid* Grid() const = 0;
  virtual QString GetCellText(controls::PVirtualNode Node, int Column, bool Formatted) = 0;
  virtual bool CanEditCell(controls::PVirtualNode Node, int Column) = 0;
  virtual void SetCellText(controls::PVirtualNode Node, int Column, const QString& Text) = 0;
};

// Makes the securities group inside Group (the dialog's "CollateralSecs").
using TPlannedCollateralFactory =
    std::function<std::unique_ptr<TPlannedCollateralGroup>(TdlgPlannedOpsEx& Dialog, QGroupBox* Group)>;
// The factory of the dialogs made from now on; none leaves the group empty.
void SetPlannedCollateralFactory(TPlannedCollateralFactory Factory);

// The milliseconds of a monotonic clock the scheduling measures with.
using TPlannedOpsClock = std::function<uint32_t()>;
// The clock of the dialogs made from now on; none is the steady clock.
void SetPlannedOpsClock(TPlannedOpsClock Clock);

// One of the four order packets whose rows are the planned operations.
struct TPlannedPacket {
  QCheckBox* CheckBox = nullptr;
  QString Caption;
  bool Enabled = false;
  table::TVyxTable* Table = nullptr;
  uint32_t OrderMethods = 0;
  risk::TRMOrdersColumns Columns;
  table::TVyxColumn* cEntryStatus = nullptr;
  table::TVyxView* View = nullptr;
  std::unique_ptr<table::TVyxViewHandler> Handler;

  bool IsNegdeal() const { return Columns.IsNegdeal; }
  bool IsCcpRepo() const { return (OrderMethods & 0x300000) != 0; }
};

class TdlgPlannedOpsEx : public TdlgBaseVT, public marketdata::ISettleCodesObserver {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgPlannedOpsEx";
  static constexpr int kPacketCount = 4;

  explicit TdlgPlannedOpsEx(const transactions::TTransactionDialogArgs& Args);
  ~TdlgPlannedOpsEx() override;

  QGroupBox* PlannedOps;
  QCheckBox* cbOrders;
  QCheckBox* cbCcpRepoOrders;
  QCheckBox* cbNegdeals;
  QCheckBox* cbCcpRepoNegdeals;
  QAction* actEdit;
  QPushButton* btnEdit;
  QLabel* UnifiedLimit;
  QPlainTextEdit* lbUnifiedLimit;
  QGroupBox* CollateralCurr;
  QLabel* AssetsRUB;
  QLabel* AssetsUSD;
  QLabel* AssetsEUR;
  controls::TZarelNumberEdit* neAssetsRUB;
  controls::TZarelNumberEdit* neAssetsUSD;
  controls::TZarelNumberEdit* neAssetsEUR;
  QGroupBox* CollateralSecs;
  QLabel* UnifiedLimitAfter;
  QPlainTextEdit* lbUnifiedLimitAfter;
  QPushButton* btnCalculate;
  QLabel* OrderCountText;
  QLabel* lbOrderCount;
  QLabel* NegdealCountText;
  QLabel* lbNegdealCount;
  QLabel* UncoveredBuysText;
  QLabel* lbUncoveredBuys;
  QLabel* NumberOfOrders;
  QTimer* Timer;
  QTimer* WorkaroundTimer;
  QAction* EditCopy;

  // ---- What the securities group and the tests read
  QString SelectedFirm() const;
  QString SelectedBankAcc() const;
  const QString& TransferBoard() const { return fTransferBoard; }
  TmdlPositions* Positions() const { return fPositions; }
  TUTLProvider* Provider() const { return fProvider.get(); }
  // The holdings by securities of the chosen bank account; none without the table.
  table::TVyxTable* HoldingsTable() const { return fHoldingsTable; }
  const TPlannedPacket& Packet(int Index) const { return fPackets.at(size_t(Index)); }
  const foundation::StringList* Accounts() const { return fAccounts.get(); }
  TPlannedCollateralGroup* CollateralGroup() const { return fCollateralGroup.get(); }
  bool ManualMode() const { return fManualMode; }
  bool NeedToCalculate() const { return fNeedToCalculate; }
  bool CalcInProgress() const { return fCalcInProgress; }
  int RequestCount() const { return fRequestCount; }
  // How many calculations ran to their figures.
  int CalculationCount() const { return fCalculationCount; }
  // The unified limit before and after the proposed collateral of the last
  // calculation that reached them.
  double LimitBefore() const { return fLimitBefore; }
  double LimitAfter() const { return fLimitAfter; }

  // A change of an input (FromUser) or of a position table: a calculation
  // 200 ms after the last change, and at most 5 s behind a stream of table
  // changes; in manual mode a user's change only dims the results.
  void ScheduleCalculation(bool FromUser);

  // ---- Overrides of the calculators' base
  void UpdateColors() override;
  QString GetCellText(controls::TBaseVirtualTree* Tree, controls::PVirtualNode Node, int Column,
                      bool Formatted) override;
  bool CanEditCell(controls::TBaseVirtualTree* Tree, controls::PVirtualNode Node, int Column) override;
  void SetCellText(controls::TBaseVirtualTree* Tree, controls::PVirtualNode Node, int Column,
                   const QString& Text) override;
  void ActionsUpdate() override;

  // ---- ISettleCodesObserver
  void SettleCodesLoaded(bool Success, table::TVyxParams* Params) override;
  QObject* ObserverComponent() override { return this; }

  // ---- Event handlers
  void frmFirmBankAcclcBankAccChange();
  void cbOrdersClick() { UpdatePacketCounts(); }
  void neAssetsChange() { ScheduleCalculation(true); }
  void neAssetsUSDExit(controls::TZarelNumberEdit* Edit);
  void TimerTimer();
  void WorkaroundTimerTimer();
  void CalculateExecute();
  void actEditExecute();
  void EditCopyExecute();

protected:
  void FormCreate() override;
  void showEvent(QShowEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  void FormDestroy();
  void SetManualMode(bool Flag);
  bool IsAdministrator() const;
  QString FindTransferBoard() const;
  void CreatePacketViews();
  void AcceptPacketRow(table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept);
  bool MatchesPacketKind(const TPlannedPacket& Packet, table::TVyxRecord* Row) const;
  void PacketViewChanged(table::TVyxView* Sender, table::PVyxEvent Event);
  void UpdatePacketCounts();
  void PositionsViewChanged(table::TVyxView* Sender, table::PVyxEvent Event);
  void HoldingsViewChanged(table::TVyxView* Sender, table::PVyxEvent Event);
  // A handler on the table of the main window's action, its view accepting
  // the rows of fPositionFilters' filter.
  void WatchPositions(const char* Action, const char* Fallback, table::TVyxCallTime Call,
                      const table::TVyxViewEvent& OnHandle, std::unique_ptr<table::TParamsFilter>& Filter,
                      std::unique_ptr<table::TVyxViewHandler>& Handler, table::TVyxView*& View);
  void BankAccountChanged();
  void ResetResults(bool Placeholders);
  void ExecuteCalculate();
  void Compute(const QString& Firm, const QString& BankAcc);
  void FeedPacket(risk::TRMCalculator* Calculator, TPlannedPacket& Packet, const QString& BankAcc);
  void SettleDateOfRow(risk::TRMCalculator* Calculator, risk::TRMOrder* Order, table::TVyxRecord* Row,
                       const TPlannedPacket& Packet, const QString& BankAcc);
  void CalculateUncoveredBuys(const QString& Firm, const QString& BankAcc);
  void AddCurrencyCollateral(risk::TRMCalculator* Calculator, controls::TZarelNumberEdit* Edit,
                             const QString& Currency);
  void ShowRequiredCollateral(QPlainTextEdit* Memo, double Limit);
  void ShowOverflow();
  void CommissionReceived(const QString& TableName, uint32_t RowId, bool Negdeal,
                          marketdata::TZarelParamedJob* Job);
  // An answer came: a commission stored in its row, settlement codes
  // loaded, or nothing the calculation could use.
  void ReplyArrived(bool CommissionStored, bool CodesLoaded);
  void ShowResult(QPlainTextEdit* Memo, const QString& Text, uint32_t Color, bool Bold);
  void ShowCount(QLabel* Label, const QString& Text, uint32_t Color, bool Bold);

  std::array<TPlannedPacket, kPacketCount> fPackets;
  QString sCollateralLack;
  QString sCollateralExcess;
  QString sNotCalculated;
  QString sNumberOfOrders;
  QString sOverflow;
  TmdlPositions* fPositions = nullptr;
  std::unique_ptr<TUTLProvider> fProvider;
  table::TVyxTable* fSecTable = nullptr;
  table::TVyxColumn* cSettleCode = nullptr;
  table::TVyxColumn* cShortName = nullptr;
  table::TVyxTable* fHoldingsTable = nullptr;
  int fRequestCount = 0;
  std::unique_ptr<table::TVyxViewHandler> fPositionsHandler;
  std::unique_ptr<table::TParamsFilter> fPositionsFilter;
  table::TVyxView* fPositionsView = nullptr;
  std::unique_ptr<table::TVyxViewHandler> fHoldingsHandler;
  std::unique_ptr<table::TParamsFilter> fHoldingsFilter;
  table::TVyxView* fHoldingsView = nullptr;
  std::unique_ptr<table::TVyxViewHandler> fRmPosnHandler;
  std::unique_ptr<table::TParamsFilter> fRmPosnFilter;
  table::TVyxView* fRmPosnView = nullptr;
  uint32_t fLastCallTime = 0;
  bool fLastCallSet = false;
  bool fManualMode = false;
  std::unique_ptr<foundation::StringList> fAccounts;
  std::unique_ptr<TPlannedCollateralGroup> fCollateralGroup;
  QString fTransferBoard;
  bool fCalcInProgress = false;
  bool fNeedToCalculate = false;
  bool fNeedToInitializeCollateral = false;
  bool fSizeFixed = false;
  TPlannedOpsClock fClock;
  // The packet rows whose commission is being asked, by table and row.
  using TAskedRow = std::pair<QString, uint32_t>;
  std::set<TAskedRow> fAskedRows;
  bool fCommissionsStored = false;
  bool fCodesLoaded = false;
  // The calculation to come was asked for by the answers, and how many such
  // calculations ran one after the other.
  bool fCalcForReplies = false;
  int fReplyRounds = 0;
  int fCalculationCount = 0;
  double fLimitBefore = 0;
  double fLimitAfter = 0;
};

// Registers the dialog: one copy, shown non-modally.
void RegisterPlannedOpsDialog();

}  // namespace edition
