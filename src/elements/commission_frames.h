// The commission and single-limit frame of an order dialog: on the user's
// request it shows the commission the trading system asks for the order being
// entered and the order's effect on the single limit of the settlement
// account, which the dialog computes through IRMOrderCalculator once the
// firm's positions are in. Values of an earlier input are never shown beside
// the current one: every reset starts a new generation and a commission reply
// of an older generation is dropped.
// User-interface thread only; the commission reply and the positions arrive
// there, and the pending calculations run in the dialog's idle step.
#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>

#include "marketdata/library/facade_calls.h"
#include "risk/trading/order_handler.h"
#include "rtl/enum_set.h"
#include "rtl/ref.h"
#include "transactions/engine_dialog.h"

class QGroupBox;
class QLabel;
class QToolButton;
class QWidget;

namespace risk {
class IPositionFutures;
class IRMOrderCalculator;
}  // namespace risk

namespace elements {

class TfrmTransElemMember;
class TfrmTransElemTrdAcc;

// How the frame asks the trading system for a commission; the running
// program's is TCommissionManager's, a test installs its own.
class ICommissionQueries {
public:
  virtual ~ICommissionQueries() = default;
  virtual bool CanQueryCommission(bool Negdeal) = 0;
  virtual bool SendCommissionRequest(risk::TCommissionManager::TCcpRepoFlag RepoFlag, bool Negdeal,
                                     table::TVyxParams* Params, marketdata::TZarelJobDoneEvent OnDone,
                                     int64_t UserRef) = 0;
  virtual bool HandleCommissionReply(bool Negdeal, marketdata::TZarelParamedJob* Job, double& Commission) = 0;
};
// The installed queries, else TCommissionManager's.
ICommissionQueries& CommissionQueries();
// Installs Queries (none: TCommissionManager's again); the caller keeps it.
void SetCommissionQueries(ICommissionQueries* Queries);

// The value labels' colours of a value below zero and of any other.
inline constexpr uint32_t kNegativeValueColor = 0xFF800000u;
inline constexpr uint32_t kValueColor = 0xFF000000u;

class TfrmTransElemCommission : public transactions::TfrmBaseTransElem {
  Q_OBJECT

public:
  using TRMCalculationTypes = rtl::EnumSet<risk::TRMCalculationType, uint8_t>;
  using TQueryCommissionEvent = std::function<void(TfrmTransElemCommission* Sender, table::TVyxParams* Params)>;

  explicit TfrmTransElemCommission(QWidget* Parent = nullptr);
  ~TfrmTransElemCommission() override;

  QGroupBox* CommissionBox;
  QWidget* pnCommission;
  QLabel* Commission;
  QLabel* lbCommission;
  QWidget* pnLimitDelta;
  QLabel* LimitDelta;
  QLabel* lbLimitDelta;
  QWidget* pnLimitAfter;
  QLabel* LimitAfter;
  QLabel* lbLimitAfter;
  QToolButton* CalcCommission;

  QString LoadingPrompt;
  QString NotSupported;
  // Kept for the dialog; the frame itself does not use it.
  risk::TRMOrderHandler* OrderHandler = nullptr;
  risk::TCommissionManager::TCcpRepoFlag RepoMode = risk::TCommissionManager::rfNormal;
  bool IsNegdeal = false;
  TQueryCommissionEvent OnCommissionQuery;

  // Enables what the dialog can calculate now; with aReset every value reads
  // "-" and nothing stays pending.
  void UpdateCommission(bool aReset);
  TRMCalculationTypes NeedToCalculate() const { return fNeedToCalculate; }
  bool HasFutures() const { return bool(fFutures); }

  void InitializeControls() override;
  void InitiateAction() override;
  void FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;
  void BuySellChanged(char16_t Direction) override;

  // What pointing at and clicking CalcCommission do.
  void CalcCommissionMouseEnter();
  void CalcCommissionClick();

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
  risk::IRMOrderCalculator* Calculator() const;
  void RequestCommission();
  void CommissionLoaded(marketdata::TZarelParamedJob* Job);
  void CalcSingleLimit();
  void LoadFutures();
  void ShowValues();
  void ResetValues(const QString& Text);
  void ShowValue(QLabel* Label, double Value);
  void ShowInfo(QLabel* Label, const QString& Text);

  double fCommission = 0;
  double fLimitDelta = 0;
  double fPlannedLimit = 0;
  bool fCommissionGot = false;
  bool fSingleLimitGot = false;
  bool fCommissionAffects = false;
  TfrmTransElemMember* fFirmFrame = nullptr;
  TfrmTransElemTrdAcc* fTrdAccFrame = nullptr;
  TRMCalculationTypes fNeedToCalculate;
  rtl::Ref<risk::IPositionFutures> fFutures;
  // Counts the resets; a reply carries the count its request was sent at.
  uint64_t fGeneration = 0;
};

}  // namespace elements
