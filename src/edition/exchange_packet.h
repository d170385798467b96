// The exchange packet: the user's own untouched sell orders (or negotiated
// deals) on a sell board become buy negotiated deals in up to three target
// securities of a buy board, so that the money each client raised is spent on
// the targets in the given weights, one target (the balance issue) taking the
// remainder rounded up to a whole lot. The rows go into the NEGDEAL packet or
// a packet file through the accept-packet base. The split of one client's
// money is a function of its own below the dialog, so that it is tested
// alone. User-interface thread only.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <map>
#include <vector>

#include "elements/packet_frames.h"
#include "table/fixed/fixed.h"
#include "table/table_helpers.h"

class QCheckBox;
class QLabel;

namespace controls {
class TVyxLookupCombo;
class TZarelNumberEdit;
}  // namespace controls

namespace elements {
class TfrmTransElemBoard;
class TfrmTransElemSecBoard;
}  // namespace elements

namespace edition {

// The counterparty firm of every exchange row: the exchange itself, which
// takes the sold securities and delivers the bought ones.
inline constexpr const char* kExchangeCpFirmID = "MCEXCH000000";

// Board filters: the sell board places orders or negotiated deals (any of
// 0x1, 0x2, 0x4) and is no CCP board (0x100000); the buy board takes
// negotiated deals (0x4) and is not 0x20000000.
inline constexpr uint32_t kExchangeSellAnyMethods = 0x7;
inline constexpr uint32_t kExchangeSellNoneMethods = 0x100000;
inline constexpr uint32_t kExchangeBuyAllMethods = 0x4;
inline constexpr uint32_t kExchangeBuyNoneMethods = 0x20000000;
// The sell board's bit that makes the source NEGDEALS (else ORDERS).
inline constexpr uint32_t kExchangeNegdealMethod = 0x4;
inline constexpr int kExchangeTargets = 3;
inline constexpr int kDefaultExchangeThreshold = 10;

// One target of the split: the money value of one lot at the target's
// price (RealPrice) and its share of the money (Weight, 0..1).
struct TExchangeShare {
  double RealPrice = 0;
  double Weight = 0;
};

// One buy row of the split.
struct TExchangeLine {
  int Target = 0;
  int64_t Quantity = 0;
  double Money = 0;
};

// The buy rows of one client group that raised Amount selling Quantity
// securities: above Threshold every target but the balance issue gets
// Trunc(Amount x Weight / RealPrice) lots; the balance issue then takes the
// rest, one lot more when the rest is not covered, so that the money spent
// reaches Amount and exceeds it by less than one lot of the balance issue.
// Rows of no lots are left out: the trading system refuses a deal of none.
std::vector<TExchangeLine> SplitExchangeAmount(double Amount, double Quantity, int Threshold,
                                               const std::array<TExchangeShare, kExchangeTargets>& Targets,
                                               int BalanceIssue);

// Money rounded to kopecks, half away from zero.
double RoundExchangeMoney(double Value);

class TdlgExchangePacket : public elements::TdlgBaseAcceptPacket {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgExchangePacket";

  // The source table: own orders or negotiated deals.
  class TOrdersTable : public table::TNamedTableHelper {
  public:
    using TNamedTableHelper::TNamedTableHelper;
    static const table::TVyxHelperClass& Class();
    const table::TVyxHelperClass& HelperClass() const override { return Class(); }

    table::TVyxColumn* cFirmID = nullptr;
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
    table::TVyxColumn* cVisible = nullptr;
  };

  // What one client sold.
  struct TSourceOrders {
    table::TFixed Quantity = table::TFixed::Zero();
    double Amount = 0;
    bool Handled = false;
  };

  struct TTargetControls {
    elements::TfrmTransElemSecBoard* frmSec = nullptr;
    controls::TVyxLookupCombo* lcSec = nullptr;
    controls::TZarelNumberEdit* nePrice = nullptr;
    QCheckBox* cbBalance = nullptr;
    controls::TZarelNumberEdit* neWeight = nullptr;
  };

  struct TTargetOrder {
    table::TVyxRecord* SecRow = nullptr;
    QString SecCode;
    table::TFixed Price = table::TFixed::Zero();
    double RealPrice = 0;
    double Weight = 0;
  };

  explicit TdlgExchangePacket(const transactions::TTransactionDialogArgs& Args);
  ~TdlgExchangePacket() override;

  elements::TfrmTransElemBoard* frmSellBoard;
  elements::TfrmTransElemBoard* frmBuyBoard;
  elements::TfrmTransElemSecBoard* frmSec1;
  elements::TfrmTransElemSecBoard* frmSec2;
  elements::TfrmTransElemSecBoard* frmSec3;
  controls::TZarelNumberEdit* nePrice1;
  controls::TZarelNumberEdit* nePrice2;
  controls::TZarelNumberEdit* nePrice3;
  QCheckBox* cbBalance1;
  QCheckBox* cbBalance2;
  QCheckBox* cbBalance3;
  controls::TZarelNumberEdit* neWeight1;
  controls::TZarelNumberEdit* neWeight2;
  controls::TZarelNumberEdit* neWeight3;
  controls::TZarelNumberEdit* neThreshold;
  QLabel* IncorrectWeightHint;

  int BalanceIssue() const { return fBalanceIssue; }
  // The threshold in use: the edit's value when it is a whole number of
  // 1..10, else 10.
  int ThresholdValue() const;
  const TTargetControls& TargetControls(int Index) const { return fTargetControls[size_t(Index)]; }
  const TTargetOrder& TargetOrder(int Index) const { return fTargetOrders[size_t(Index)]; }
  const std::map<QString, TSourceOrders>& SourceOrders() const { return fSourceOrders; }
  // "FIRMID.ACCOUNT.CLIENTCODE" of a source row.
  QString ClientKey(table::TVyxRecord* Row) const;

  void DisplayParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;
  void Validate(table::TVyxParams* Params, bool& Ok) override;
  void GatherParams(table::TVyxParams* Params) override;
  void PacketLoaded() override;
  int AddRecord(table::TVyxParams* Params, table::TVyxRecord* Row) override;
  bool NotifyFrames(QWidget* Parent, int Code, const transactions::TNotifyValue& Value = {}) override;

  // ---- Control reactions
  void frmSellBoardChange();
  void frmBuyBoardChange();
  void frmSecChange(int Index);
  void cbBalanceClick(int Index);
  void neThresholdExit();

protected:
  void FormCreate() override;

private:
  void AddToGroup(table::TVyxRecord* Row);
  void RestoreSettings(table::TVyxParams* Params);
  void SaveSettings();
  void SetBalanceIssue(int Index);

  bool fChanging = false;
  bool fSettingsSaved = false;
  std::unique_ptr<TOrdersTable> fSourceTable;
  std::map<QString, TSourceOrders> fSourceOrders;
  std::array<TTargetControls, kExchangeTargets> fTargetControls;
  std::array<TTargetOrder, kExchangeTargets> fTargetOrders;
  int fBalanceIssue = 0;
};

// The sell board the dialog opens with: a SELLBOARD whose code does not end
// in "BB" gives way to the first board of Boards whose code does (none: no
// SELLBOARD at all). Parameters without SELLBOARD stay as they are.
void ChooseExchangeSellBoard(table::TVyxParams* Params, table::TVyxTable* Boards);

// Registers the dialog class by name, once.
void RegisterExchangePacketDialog();

}  // namespace edition
