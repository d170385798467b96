// The external REPO negotiated deal (TdlgTransExtRepoNegdealA): a REPO sent
// to a counterparty firm, its first leg given by any two of REPO value,
// quantity and start discount, its second leg by term and rate. While the
// user types, the other first-leg figure is shown as the empty edit's prompt
// (worked out by the positions module at the next idle update, retried 5 s
// later while data are missing); on boards where the exchange publishes
// discounts they are fetched once per board, security and term and filled in.
// TdlgTransRfqAcceptExtRepo is the same dialog answering a request for quote.
// TExtRepoNegdealRateValidator asks before a rate (with its benchmark)
// beyond +/-100 % is sent. The board and security filters are free routines
// because the credit and complex deal dialogs use them too.
// User-interface thread only.
#pragma once

#include <QString>
#include <cstdint>
#include <memory>

#include "risk/trading/order_calculator.h"
#include "rtl/date_time.h"
#include "edition/complex_negdeal.h"
#include "transactions/repeat_dialogs.h"
#include "transactions/transaction_validators.h"

class QLabel;
class QTimer;
class QWidget;

namespace controls {
class TZarelNumberEdit;
}  // namespace controls

namespace table {
class TFixed;
class TVyxParams;
class TVyxRecord;
}  // namespace table

namespace marketdata {
class TZarelIface;
class TZarelParamedJob;
}  // namespace marketdata

namespace elements {
class TfrmTransElemCommission;
class TfrmTransElemDiscount;
class TfrmTransElemFirm;
class TfrmTransElemMatchRef;
class TfrmTransElemMember;
class TfrmTransElemMktPrice;
class TfrmTransElemRepoValue;
class TfrmTransElemRmCheck;
class TfrmTransElemSecSettlA;
class TfrmTransElemSettleCodeA;
class TfrmTransElemTrdAccGroup;
}  // namespace elements

namespace transactions {
class TfrmTransElemQtyBaseA;
class TfrmTransElemRefund;
class TfrmTransElemSec;
class TValidationManager;
}  // namespace transactions

namespace edition {

class TfrmTransElemKvFirm;
class TfrmTransElemRecordDate;
class TfrmTransElemRepo2Open;

// Board order-method bits of external REPO deals.
inline constexpr uint32_t kExtRepoNegdealMethods = 0x400;
inline constexpr uint32_t kCcpRepoNegdealMethods = 0x200000;
// Boards where the exchange publishes discounts and fixes the direction by
// the firm's kind.
inline constexpr uint32_t kPublishedDiscountMethods = 0x2000000;

// The boards of external REPO deals (0x400, not CCP REPO) of the market
// "CRED" when Credit, else of every other market.
void SetupBoardFilter(transactions::TfrmTransElemSec* Frame, bool Credit);
// SetupBoardFilter without credit, and no security of type G, H or L.
void SetupSecurityFilter(transactions::TfrmTransElemSec* Frame);

// The second leg: term, rate or spread over a benchmark, open date.
using TExtRepo2Frame = TfrmTransElemRepo2Open;

// ---- What the REPO deal dialogs share (the external and the CCP REPO deal)

// The edition's words (${ext_repo}, ${ccp_repo} ...) in Text filled in as
// the language resource gives them for DialogClass; Text as it is when the
// resource does not know them.
QString ExpandDealWords(const QString& Text, const char* DialogClass);
// A group of frames under a bold caption (its child "Caption").
QWidget* NewGroup(QWidget* Parent, const char* Name, const QString& Title);
// Label in the info-label colour of the settings.
void ColorInfo(QLabel* Label);

// The settlement code and both legs' dates of the chosen term and code;
// false unless both are chosen.
bool GetRepoLegsSettle(TExtRepo2Frame* Repo2, elements::TfrmTransElemSettleCodeA* Code, QString& SettleCode,
                       rtl::TDateTime& SettleDate1, rtl::TDateTime& SettleDate2);

// The first-leg figures the positions module gives a what-if order: the
// lots (whole lots, thousands separated), the first-leg value (two
// decimals) and the second-leg value. Raises rtl::Exception while data are
// missing, so the caller retries later.
struct TRepoLegFigures {
  QString QtyHint;
  QString ValueHint;
  double Value2 = 0;
};
TRepoLegFigures RepoLegFigures(marketdata::TZarelIface* Market, table::TVyxRecord* Sec, risk::TRMOrder* Order);

// The commission request of a REPO deal: the REPO value, the start discount
// and the rate under the names the commission service reads.
void PutRepoCommissionQuery(table::TVyxParams* Params);

// The second leg of a what-if order: the open date (unless IgnoreOpenRepo,
// which the hints set), the benchmark, then the positions module's
// preparation of both.
void FillRepoOrderSecondLeg(risk::TRMOrder* Order, TExtRepo2Frame* Repo2, bool IgnoreOpenRepo);

class TdlgTransExtRepoNegdealA : public transactions::TdlgBaseHBBuySell, public risk::IRMOrderCalculator {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransExtRepoNegdealA";
  static constexpr int kOrderValueRetryMs = 5000;

  explicit TdlgTransExtRepoNegdealA(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransExtRepoNegdealA() override;

  elements::TfrmTransElemMember* frmMember;
  elements::TfrmTransElemSecSettlA* frmSec;
  QWidget* Repo1;
  elements::TfrmTransElemRepoValue* frmRepoValue;
  transactions::TfrmTransElemQtyBaseA* frmQty;
  elements::TfrmTransElemDiscount* frmDiscount;
  TfrmTransElemKvFirm* frmCpFirm;
  elements::TfrmTransElemSettleCodeA* frmSettleCode;
  TExtRepo2Frame* frmRepo2;
  TfrmTransElemRecordDate* frmRecordDate;
  elements::TfrmTransElemMktPrice* frmMktPrice;
  QLabel* InfoLabel;
  elements::TfrmTransElemTrdAccGroup* frmTrdAcc;
  elements::TfrmTransElemFirm* frmTrdAccFirm;
  transactions::TfrmTransElemRefund* frmRefund;
  elements::TfrmTransElemMatchRef* frmMatchRef;
  elements::TfrmTransElemCommission* frmCommission;
  elements::TfrmTransElemRmCheck* frmRmCheck;
  QTimer* OrderValueTimer;

  // ---- The dialog's steps
  QString DefaultTransName() override;
  void UpdateActions() override;
  void SettingsChanged() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void FrameChanged(QObject* Frame, QObject* Control) override;
  void BeforeExecute(table::TVyxParams* Params) override;
  QString ConfirmPrompt() override;
  void BoardChanged(table::TVyxRecord* BoardRow) override;
  void SecurityChanged(table::TVyxRecord* SecRow) override;
  void OrderValueTimerTimer();

  // ---- IRMOrderCalculator
  bool CanCalculate(risk::TRMCalculationType Kind) override;
  std::unique_ptr<risk::TRMOrder> CreateOrder(bool Flag) override;
  bool CalculateMaxQty(risk::TRMOrder* Order, int64_t& MaxQty, double& MaxValue) override;
  bool CalculateSingleLimit(risk::TRMOrder* Order, double& Current, double& Planned, bool& CommissionAffects) override;

  // The settlement code and both legs' dates of the chosen term and code;
  // false unless both are chosen.
  bool GetRepoSettle(QString& SettleCode, rtl::TDateTime& SettleDate1, rtl::TDateTime& SettleDate2) const;
  bool HintsPending() const { return fCompleteRepoParams; }

protected:
  void FormCreate() override;

private:
  // The central bank borrows, every other firm lends, on boards with
  // published discounts while a deal is entered.
  void ForceBoardDirection();
  void UpdateRepoHints();
  void RequestRepoDiscount();
  bool FillDiscounts();
  void DiscountLoaded(marketdata::TZarelParamedJob* Job);
  static void SetDiscountEdit(controls::TZarelNumberEdit* Edit, const rtl::Variant& Value);
  void CommissionQuery(elements::TfrmTransElemCommission* Sender, table::TVyxParams* Params);
  void ColorInfoLabel();
  bool IsAdministratorUser() const;
  void PlaceFrames();

  bool fCompleteRepoParams = false;
  bool fIgnoreOpenRepo = false;
};

// The dialog answering a request for quote, under the name its handler
// opens it by; the transaction name the handler gave stays.
class TdlgTransRfqAcceptExtRepo : public TdlgTransExtRepoNegdealA {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransRfqAcceptExtRepo";
  using TdlgTransExtRepoNegdealA::TdlgTransExtRepoNegdealA;
};

// The external REPO member of the complex deals: a REPO between a source and
// a target account, with the own firm as counterparty (the variant
// TdlgTransExtRepoNegdealComplexCP chooses the firm).
class TdlgTransExtRepoNegdealComplexA : public TdlgBaseNegdealComplex {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransExtRepoNegdealComplexA";

  explicit TdlgTransExtRepoNegdealComplexA(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransExtRepoNegdealComplexA() override;

  QLabel* InfoLabel;
  elements::TfrmTransElemSecSettlA* frmSec;
  elements::TfrmTransElemSettleCodeA* frmSettleCode;
  QWidget* Repo1;
  elements::TfrmTransElemRepoValue* frmRepoValue;
  transactions::TfrmTransElemQtyBaseA* frmQty;
  TExtRepo2Frame* frmRepo2;
  elements::TfrmTransElemDiscount* frmDiscount;
  elements::TfrmTransElemMktPrice* frmMktPrice;
  TfrmTransElemRecordDate* frmRecordDate;
  // Only in the variant with the counterparty firm chooser.
  elements::TfrmTransElemFirm* frmTrdAccFirm = nullptr;
  transactions::TfrmTransElemRefund* frmRefund;
  elements::TfrmTransElemMatchRef* frmMatchRef;

  QString ConfirmPrompt() override;
  void SettingsChanged() override;
  void BeforeExecute(table::TVyxParams* Params) override;

protected:
  // WithChooser: the variant's layout, with frmTrdAccFirm.
  TdlgTransExtRepoNegdealComplexA(const transactions::TTransactionDialogArgs& Args, bool WithChooser);
  void FormCreate() override;

private:
  void PlaceFrames();
};

class TdlgTransExtRepoNegdealComplexCP : public TdlgTransExtRepoNegdealComplexA {
  Q_OBJECT

public:
  static constexpr const char* kClassName = "TdlgTransExtRepoNegdealComplexCP";

  explicit TdlgTransExtRepoNegdealComplexCP(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransExtRepoNegdealComplexCP() override;
};

class TExtRepoNegdealRateValidator : public transactions::TTransactionValidator {
public:
  // Active interactively and in batches.
  TExtRepoNegdealRateValidator();

  // Yes (6) for a rate within +/-100 % (benchmark included) or none; else
  // the user's answer, No (7) the default.
  int Validate(transactions::TValidationManager* Manager, const QString& Transaction, table::TVyxParams* Params,
               transactions::TTransactionValidatorMode Mode) override;
};

// The dialog classes by their names and the start-up's rate-check name.
void RegisterExtRepoNegdealDialogs();

}  // namespace edition
