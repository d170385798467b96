// The RPS negotiated-deal dialog (TdlgTransRpsNegdealA): an offer to buy or
// sell a security at a stated price to one counterparty firm or to all, sent
// as NEGDEAL (OPR_NEGDEAL by an administrator). The same dialog accepts a
// received deal (dmAccept: ACCEPTEDORDERNO), answers a quote (dmEnter with an
// ordinal number: ACCEPTEDQUOTENO), edits a deal for the counterparty
// (dmCpEdit) and fills a packet line (dmPacket). It shows the amount the
// quantity comes to and the quantity an amount buys as the other edit's
// prompt, and answers the frames' what-if questions through
// IRMOrderCalculator. TdlgTransQuoteAccept is the same dialog under its own
// name, which the quote-accept handler creates and finds frmSec, frmCpFirm
// and frmByCpPrice in by component name.
// User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "risk/trading/order_calculator.h"
#include "rtl/date_time.h"
#include "table/fixed/fixed.h"
#include "transactions/repeat_dialogs.h"

namespace elements {
class TfrmTransElemCcpTradeType;
class TfrmTransElemCommission;
class TfrmTransElemCpUserAlias;
class TfrmTransElemFirm;
class TfrmTransElemMatchRef;
class TfrmTransElemMember;
class TfrmTransElemRmCheck;
class TfrmTransElemSecSettlA;
class TfrmTransElemSettleCodeA;
class TfrmTransElemTrdAccGroup;
}  // namespace elements

namespace transactions {
class TfrmTransElemByCpPrice;
class TfrmTransElemOrderValue;
class TfrmTransElemRefund;
class TfrmTransElemValue;
class TfrmTransElemYield;
}  // namespace transactions

namespace edition {

class TfrmTransElemFullCovered;
class TfrmTransElemKvFirm;
class TfrmTransElemPriceC;
class TfrmTransElemQtyC;

inline const QString kRpsNegdealClass = QStringLiteral("TdlgTransRpsNegdealA");
inline const QString kQuoteAcceptClass = QStringLiteral("TdlgTransQuoteAccept");

// Boards whose negotiated deals are entered by amount.
inline constexpr uint32_t kNegdealByValueMethod = 0x400000;

class TdlgTransRpsNegdealA : public transactions::TdlgBaseHBBuySell, public risk::IRMOrderCalculator {
  Q_OBJECT

public:
  explicit TdlgTransRpsNegdealA(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransRpsNegdealA() override;

  elements::TfrmTransElemMember* frmMember;
  elements::TfrmTransElemSecSettlA* frmSec;
  TfrmTransElemKvFirm* frmCpFirm;
  // Freed at creation when the transaction has no CPUSERALIAS.
  elements::TfrmTransElemCpUserAlias* frmCpUserAlias;
  elements::TfrmTransElemSettleCodeA* frmSettleCode;
  TfrmTransElemFullCovered* frmFullCovered;
  TfrmTransElemPriceC* frmPrice;
  transactions::TfrmTransElemByCpPrice* frmByCpPrice;
  transactions::TfrmTransElemYield* frmYield;
  TfrmTransElemQtyC* frmQty;
  transactions::TfrmTransElemValue* frmValue;
  transactions::TfrmTransElemOrderValue* frmOrderValue;
  elements::TfrmTransElemFirm* frmTrdAccFirm;
  // Freed at creation when the transaction has no CCPTRADETYPE.
  elements::TfrmTransElemCcpTradeType* frmCcpTradeType;
  elements::TfrmTransElemTrdAccGroup* frmTrdAcc;
  transactions::TfrmTransElemRefund* frmRefund;
  elements::TfrmTransElemMatchRef* frmRef;
  elements::TfrmTransElemCommission* frmCommission;
  elements::TfrmTransElemRmCheck* frmRmCheck;

  // ---- The dialog protocol
  QString DefaultTransName() override;
  void GatherParams(table::TVyxParams* Params) override;
  bool InputAccepted() override;
  void FrameChanged(QObject* Frame, QObject* Control) override;
  void BeforeExecute(table::TVyxParams* Params) override;
  QString ConfirmPrompt() override;
  void BoardChanged(table::TVyxRecord* BoardRow) override;
  void SecurityChanged(table::TVyxRecord* SecRow) override;

  // ---- IRMOrderCalculator
  bool CanCalculate(risk::TRMCalculationType Kind) override;
  // Flag: OrderFlag of the calculation; for the maximum quantity missing
  // data is reported here (nullptr then), for any other use the error goes on.
  std::unique_ptr<risk::TRMOrder> CreateOrder(bool Flag) override;
  bool CalculateMaxQty(risk::TRMOrder* Order, int64_t& MaxQty, double& MaxValue) override;
  bool CalculateSingleLimit(risk::TRMOrder* Order, double& Current, double& Planned, bool& CommissionAffects) override;

  // The price the hints are worked at: the price edit's number, else the
  // number in its prompt (a prompt without one counts as no price), else the
  // security's counter price when the deal is at the counterparty's price.
  bool GetEffectivePrice(table::TFixed& Price);
  // The chosen settlement code's date and code; false without a chosen row.
  bool GetSettleInfo(rtl::TDateTime& SettleDate, QString& SettleCode);
  bool HasSettleCode();
  void UpdateAmountHints();

protected:
  void FormCreate() override;

private:
  bool ByCpPriceTicked() const;
  // The price edit's number, else its prompt's; 0 when neither holds one.
  double DealPrice() const;
  void PlaceFrames();
};

// The same dialog for the answer to a quote; its remembered parameters are its own.
class TdlgTransQuoteAccept : public TdlgTransRpsNegdealA {
  Q_OBJECT

public:
  explicit TdlgTransQuoteAccept(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransQuoteAccept() override;
};

// Registers both classes by name; the edition's start-up calls it once.
void RegisterRpsNegdealDialogs();

}  // namespace edition
