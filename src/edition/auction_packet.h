// The REPO auction's accept packet: the firm that runs the auctions takes,
// in one packet, the best basket REPO deals addressed to it on one board.
// The board's active sell deals are ranked by REPO rate from the highest;
// those at or above the cut-off rate are taken until the maximum value is
// reached (the last one in part when the board accepts partly), and each
// taken deal gives one accepting BKT_REPO_NEGDEAL row with the REPO value
// accepted from it. User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "edition/accept_packets.h"
#include "table/fixed/fixed.h"
#include "table/item.h"
#include "table/table_helpers.h"

class QGroupBox;
class QLabel;
class QTimer;

namespace controls {
class TZarelNumberEdit;
}

namespace elements {
class TfrmTransElemBoard;
}

namespace table {
class TVyxView;
}

namespace edition {

// Order methods of the auction boards: external and basket REPO deals both.
inline constexpr uint32_t kAuctionBoardMethods = 0x2000400;
// The board accepts the last deal taken in part.
inline constexpr uint32_t kAuctionPartialMethod = 0x8000000;
// The board chosen when none is remembered or given.
inline constexpr const char* kDefaultAuctionBoard = "RAGK";

// One candidate deal of the walk: its REPO rate (none when the deal has
// none) and its REPO value.
struct TAuctionDeal {
  bool HasRate = false;
  double Rate = 0;
  table::TFixed Value = table::TFixed::Zero();
};

// The walk over the candidates, highest rate first: the value accepted from
// each deal (zero for a deal not taken), and their sum. Partial lets the
// last deal be taken in part; otherwise a deal that would pass the maximum
// is skipped and smaller ones further down may still be taken.
struct TAuctionSelection {
  std::vector<table::TFixed> Accepted;
  table::TFixed Total = table::TFixed::Zero();
  int Count = 0;
};
TAuctionSelection SelectAuctionDeals(const std::vector<TAuctionDeal>& Deals, double CutOffRate,
                                     const table::TFixed& MaxValue, bool Partial);

class TdlgAuctionPacket : public TdlgAcceptPacket {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgAuctionPacket";

  // The columns the dialog reads of NEGDEALS.
  class TOrdersTable : public table::TNamedTableHelper {
  public:
    using table::TNamedTableHelper::TNamedTableHelper;
    static const table::TVyxHelperClass& Class();
    const table::TVyxHelperClass& HelperClass() const override { return Class(); }

    table::TVyxColumn* cFirmID = nullptr;
    table::TVyxColumn* cCpFirmID = nullptr;
    table::TVyxColumn* cAccount = nullptr;
    table::TVyxColumn* cClientCode = nullptr;
    table::TVyxColumn* cQuantity = nullptr;
    table::TVyxColumn* cValue = nullptr;
    table::TVyxColumn* cAccruedInt = nullptr;
    table::TVyxColumn* cSecBoard = nullptr;
    table::TVyxColumn* cSecCode = nullptr;
    table::TVyxColumn* cStatus = nullptr;
    table::TVyxColumn* cBuySell = nullptr;
    table::TVyxColumn* cBalance = nullptr;
    table::TVyxColumn* cRepoRate = nullptr;
    table::TVyxColumn* cRepoValue = nullptr;
    table::TVyxColumn* cSysVisible = nullptr;  // optional
  };

  struct TSourceOrders {
    table::TFixed Value = table::TFixed::Zero();
  };

  explicit TdlgAuctionPacket(const transactions::TTransactionDialogArgs& Args);
  ~TdlgAuctionPacket() override;

  // Offered only to the firm that runs the REPO auctions.
  static bool Available();

  elements::TfrmTransElemBoard* frmBoard;
  QGroupBox* MatchOrders;
  QLabel* lbInfo;
  QLabel* SelectedQty;
  QLabel* CounterQty;
  QLabel* RepoRate;
  controls::TZarelNumberEdit* neRepoRate;
  QLabel* MaxValue;
  controls::TZarelNumberEdit* neMaxValue;
  QTimer* Timer;

  const QString& CpFirmID() const { return fCpFirmID; }
  // The accepted value by the deal's row identifier, as last computed.
  const std::unordered_map<uint32_t, TSourceOrders>& SourceOrders() const { return fSourceOrders; }
  table::TVyxView* SortedDeals() const { return fSortedDeals.get(); }
  int SelectedCount() const { return fSelectedCount; }
  const table::TFixed& SelectedTotal() const { return fSelectedTotal; }

  void DisplayParams(table::TVyxParams* Params) override;
  int AddRecord(table::TVyxParams* Params, table::TVyxRecord* Row) override;
  bool NotifyFrames(QWidget* Parent, int Code, const transactions::TNotifyValue& Value = {}) override;

  void frmBoardlcBoardChange();
  void neRepoRateChange();
  void TimerTimer();
  void CalcAuctionSelection();

protected:
  void FormCreate() override;

private:
  void FormDestroy();
  void FreeSource();
  QString ChosenBoard() const;

  std::unique_ptr<TOrdersTable> fSourceTable;
  std::unordered_map<uint32_t, TSourceOrders> fSourceOrders;
  table::VyxPtr<table::TVyxView> fSortedDeals;
  QString fCounterHint;
  QString fCpFirmID;
  bool fInitializing = false;
  bool fDestroyed = false;
  int fSelectedCount = 0;
  table::TFixed fSelectedTotal = table::TFixed::Zero();
};

// Registers the dialog class by name, once.
void RegisterAuctionPacketDialog();

}  // namespace edition
