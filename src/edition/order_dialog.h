// The order entry dialog of the securities edition (TdlgTransOrderA): an
// ordinary order on a board that takes orders, sent as ORDER, or as
// OPR_ORDER by an exchange administrator. The element frames carry the
// order's fields; the dialog adds the weighted-average price entry type, the
// closing-auction activation and the internal-liquidity mark, shows the
// indicative auction price as the price prompt of a market order, and answers
// the frames' maximum-quantity, single-limit and commission questions through
// IRMOrderCalculator with the positions module. A federal-treasury firm
// enters sell orders only.
// User-interface thread only; the auction price provider calls back there.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "edition/order_frames.h"
#include "risk/trading/order_calculator.h"
#include "transactions/repeat_dialogs.h"
#include "windows/auction_price.h"

class QCheckBox;
class QGroupBox;

namespace elements {
class TfrmTransElemActivationTime;
class TfrmTransElemCcpTradeType;
class TfrmTransElemCommission;
class TfrmTransElemFirm;
class TfrmTransElemImmCancel;
class TfrmTransElemMMOrder;
class TfrmTransElemMember;
class TfrmTransElemMktLimitWLIM;
class TfrmTransElemRmCheck;
class TfrmTransElemSecSettlA;
class TfrmTransElemSplitFlag;
class TfrmTransElemTrdAccGroup;
}  // namespace elements

namespace transactions {
class TfrmTransElemHidden;
class TfrmTransElemOrderValue;
class TfrmTransElemValue;
class TfrmTransElemWaPrice;
class TfrmTransElemYield;
}  // namespace transactions

namespace edition {

inline const QString kOrderDialogClass = QStringLiteral("TdlgTransOrderA");

// The board's order methods the dialog looks at.
inline constexpr uint32_t kOrdinaryOrderMethods = 0x3;
inline constexpr uint32_t kCcpRepoOrderMethod = 0x100000;
inline constexpr uint32_t kInternalLiquidityMethod = 0x20000000;

class TdlgTransOrderA : public transactions::TdlgBaseHBBuySell,
                        public windows::IQuoteBrowser,
                        public risk::IRMOrderCalculator {
  Q_OBJECT

public:
  explicit TdlgTransOrderA(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransOrderA() override;

  elements::TfrmTransElemMember* frmMember;
  elements::TfrmTransElemSecSettlA* frmSec;
  TfrmTransElemFullCovered* frmFullCovered;
  TfrmTransElemPriceC* frmPrice;
  transactions::TfrmTransElemYield* frmYield;
  TfrmTransElemQtyC* frmQty;
  transactions::TfrmTransElemHidden* frmHidden;
  transactions::TfrmTransElemValue* frmValue;
  transactions::TfrmTransElemOrderValue* frmOrderValue;
  elements::TfrmTransElemMktLimitWLIM* frmMktLimit;
  elements::TfrmTransElemImmCancel* frmImmCancel;
  elements::TfrmTransElemSplitFlag* frmSplitFlag;
  transactions::TfrmTransElemWaPrice* frmWaPrice;
  elements::TfrmTransElemMMOrder* frmMMOrder;
  QGroupBox* ActivationType;
  elements::TfrmTransElemActivationTime* frmActivationTime;
  QCheckBox* ToCloseAuction;
  QCheckBox* InternalLiquidity;
  elements::TfrmTransElemTrdAccGroup* frmTrdAcc;
  elements::TfrmTransElemFirm* frmTrdAccFirm;
  // Freed at creation when the trading system's ORDER has no CCPTRADETYPE.
  elements::TfrmTransElemCcpTradeType* frmCcpTradeType;
  elements::TfrmTransElemCommission* frmCommission;
  elements::TfrmTransElemRmCheck* frmRmCheck;

  windows::TAuctionPriceProvider* AuctionPriceProvider() const { return fAuctPrcProvider.get(); }

  // ---- The dialog protocol
  QString DefaultTransName() override;
  QString ConfirmPrompt() override;
  void SettingsChanged() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void FrameChanged(QObject* Frame, QObject* Control) override;
  void BeforeExecute(table::TVyxParams* Params) override;
  void BoardChanged(table::TVyxRecord* BoardRow) override;
  void SecurityChanged(table::TVyxRecord* SecRow) override;
  void IndicateBuySell() override;

  // ---- IQuoteBrowser
  void QuotesChanged() override { UpdateAuctionPricePrompt(false); }

  // ---- IRMOrderCalculator
  bool CanCalculate(risk::TRMCalculationType Kind) override;
  // Flag: OrderFlag of the calculation; for the maximum quantity missing
  // data is reported here (nullptr then), for any other use the error goes on.
  std::unique_ptr<risk::TRMOrder> CreateOrder(bool Flag) override;
  bool CalculateMaxQty(risk::TRMOrder* Order, int64_t& MaxQty, double& MaxValue) override;
  bool CalculateSingleLimit(risk::TRMOrder* Order, double& Current, double& Planned, bool& CommissionAffects) override;

  void UpdateAuctionPricePrompt(bool Force);
  void UpdateQtyFramesEnabled();
  void ToCloseAuctionClick();
  void frmActivationTimeCheckClick();
  void CommissionQuery(elements::TfrmTransElemCommission* Sender, table::TVyxParams* Params);

  // The price the order is calculated at: the edit's when it holds a valid
  // number, else the prompt read as a number (0 when it is not one).
  double OrderPrice() const;
  bool IsMarketOrder() const;

protected:
  void FormCreate() override;

private:
  void PlaceFrames();

  std::unique_ptr<windows::TAuctionPriceProvider> fAuctPrcProvider;
};

// Registers the dialog under kOrderDialogClass; the edition's start-up calls it once.
void RegisterOrderDialog();

}  // namespace edition
