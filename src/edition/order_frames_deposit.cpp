// The deposit value frame valued by the positions module (order_frames.h).
#include <QApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include "connection/session/facade.h"
#include "edition/ccp_repo_params.h"
#include "edition/edition_startup.h"
#include "edition/max_order_qty.h"
#include "edition/order_frames.h"
#include "edition/positions_module.h"
#include "elements/account_frames.h"
#include "elements/firm_frames.h"
#include "elements/frame_helpers.h"
#include "marketdata/description/iface.h"
#include "marketdata/reference/settle_codes.h"
#include "risk/risk_consts.h"
#include "rtl/scope_guard.h"
#include "table/record.h"
#include "transactions/price_frames.h"
#include "transactions/repeat_dialogs.h"
#include "transactions/repo_leg_frame.h"
#include "transactions/settle_code_frame.h"

namespace edition {

namespace {

constexpr const char* kDepositValueFrameClass = "TfrmTransElemDepositValueC";

// A valid number of the edit, or nothing.
bool DepositEditHolds(const controls::TZarelNumberEdit* Edit) { return Edit != nullptr && Edit->Valid(); }

// The first settle date and code of the order: the chosen settle code's
// row, else the security's own code and its date, else the trade session
// date without a code.
void DepositSettlement(transactions::TdlgBaseHB* Dialog, transactions::TfrmBaseTransElem* SettleFrame,
                       table::TVyxRecord* SecRow, rtl::TDateTime& Date, QString& Code) {
  auto* settle = dynamic_cast<transactions::TfrmTransElemSettleCode*>(SettleFrame);
  if (table::TVyxRecord* row = settle ? settle->lcSettleCode->CurrentRow() : nullptr) {
    const rtl::Variant date = elements::RowValue(row, "SETTLEDATE");
    if (!elements::IsBlank(date)) {
      Date = date.ToDateTime();
      Code = elements::RowText(row, QStringLiteral("SETTLECODE"));
      return;
    }
  }
  marketdata::TZarelIface* market = Dialog->Market();
  marketdata::ISecSettleCodes* codes = market ? market->SecSettleCodes().get() : nullptr;
  const QString secCode = SecRow ? elements::RowText(SecRow, QStringLiteral("SETTLECODE")) : QString();
  if (codes != nullptr && !secCode.isEmpty()) {
    rtl::TDateTime date = 0;
    if (codes->GetSettleDate(SecRow, rtl::Variant(secCode), rtl::Variant(), date, nullptr, nullptr) ==
            marketdata::scFound &&
        date != 0) {
      Date = date;
      Code = secCode;
      return;
    }
  }
  marketdata::IIvraFacade* facade = elements::FacadeOf(Dialog);
  Date = facade ? facade->TradeSessionDate() : 0;
  Code.clear();
}

// The REPO term chosen in the second-leg frame, or -1.
int DepositTerm(transactions::TfrmBaseTransElem* Repo2Frame) {
  auto* repo2 = dynamic_cast<transactions::TfrmTransElemRepo2*>(Repo2Frame);
  if (repo2 == nullptr) return -1;
  // The frame takes a typed term as well as one of the listed.
  const rtl::Variant listed = repo2->lcTerm->KeyValue();
  const QString term = elements::IsBlank(listed) ? repo2->lcTerm->text() : listed.ToString();
  bool ok = false;
  const int days = term.trimmed().toInt(&ok);
  return ok && days >= 0 ? days : -1;
}

}  // namespace

TfrmTransElemDepositValueC::TfrmTransElemDepositValueC(QWidget* Parent) : TfrmTransElemDepositValue(Parent) {
  DepositValueTimer = new QTimer(this);  // owned by the frame
  DepositValueTimer->setObjectName(QStringLiteral("DepositValueTimer"));
  DepositValueTimer->setInterval(5000);
  connect(DepositValueTimer, &QTimer::timeout, this, [this] { DepositValueTimerTimer(); });
  // The button converts with the positions module instead of by the lot.
  disconnect(ValueToQty, &QPushButton::clicked, this, nullptr);
  connect(ValueToQty, &QPushButton::clicked, this, [this] { Recalculate(true); });
}

TfrmTransElemDepositValueC::~TfrmTransElemDepositValueC() = default;

void TfrmTransElemDepositValueC::InitializeControls() {
  TfrmTransElemDepositValue::InitializeControls();
  transactions::TdlgBaseHB* dialog = Dialog();
  dialog->FindFrame(fCpFirmFrame);
  dialog->FindFrame(fTrdAccFrame);
  dialog->FindFrame(fQtyFrame);
  transactions::TfrmTransElemSettleCode* settle = nullptr;
  if (dialog->FindFrame(settle)) fSettleCodeFrame = settle;
  transactions::TfrmTransElemRepo2* repo2 = nullptr;
  if (dialog->FindFrame(repo2)) fRepo2Frame = repo2;
  transactions::TfrmTransElemPriceBase* rate = nullptr;
  if (dialog->FindFrame(rate)) fRateFrame = rate;
}

void TfrmTransElemDepositValueC::AfterDisplayParams() {
  // The base fills the value from the parameters when no quantity came with
  // them, and then wants the quantity worked out from it.
  // Its conversion by the lot must not start one of this frame's from the
  // quantity it sets, which would replace the value just shown.
  const bool hadQty = fQtyFrame && fQtyFrame->edQty->Valid();
  {
    const bool locked = fCalculationLocked;
    fCalculationLocked = true;
    rtl::ScopeGuard unlock([this, locked] { fCalculationLocked = locked; });
    TfrmTransElemDepositValue::AfterDisplayParams();
  }
  if (!hadQty && edValue->Valid()) Recalculate(true);
}

void TfrmTransElemDepositValueC::FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) {
  // The base's own conversion by the lot is replaced, not added to.
  transactions::TfrmBaseTransElem::FrameChanged(Frame, Control);
  if (Frame != nullptr && (Frame == fQtyFrame || Frame == fSettleCodeFrame || Frame == fRepo2Frame ||
                           Frame == fRateFrame))
    Recalculate(false);
}

void TfrmTransElemDepositValueC::SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) {
  fCalculationFailed = false;
  TfrmTransElemDepositValue::SecurityChanged(SecRow, OrderMethods);
  Recalculate(false);
}

void TfrmTransElemDepositValueC::FinalizeControls() {
  // A closed dialog is freed only when the event loop next gets to it; a
  // retry in between would price an order over a store that may be gone.
  fFinalized = true;
  DepositValueTimer->stop();
  TfrmTransElemDepositValue::FinalizeControls();
}

void TfrmTransElemDepositValueC::DepositValueTimerTimer() {
  fCalculationFailed = false;
  Recalculate(false);
}

risk::IRMOrderCalculator* TfrmTransElemDepositValueC::Calculator() {
  auto* own = dynamic_cast<risk::IRMOrderCalculator*>(FindDialog());
  return own ? own : this;
}

void TfrmTransElemDepositValueC::Recalculate(bool FromValue) {
  if (fCalculationLocked || fFinalized || fQtyFrame == nullptr) return;
  risk::IRMOrderCalculator* calculator = Calculator();
  if (calculator == nullptr) return;
  fCalculationLocked = true;
  rtl::ScopeGuard unlock([this] { fCalculationLocked = false; });
  double value1 = 0, value2 = 0;
  ConvertDepositValue(calculator, FromValue, edValue, fQtyFrame->edQty, DepositValueTimer, fCalculationFailed, value1,
                      value2);
}

bool ConvertDepositValue(risk::IRMOrderCalculator* Calculator, bool FromValue, controls::TZarelNumberEdit* Value,
                         controls::TZarelNumberEdit* Qty, QTimer* RetryTimer, bool& CalculationFailed,
                         double& Value1, double& Value2, const std::function<void(bool Succeeded)>& BeforeFree) {
  std::unique_ptr<risk::TRMOrder> order = Calculator->CreateOrder(OrderFlag(risk::rmMaxValue));
  if (order) {
    if (FromValue)
      order->Qty = 0;
    else
      order->Value = 0;
  }
  double amount = 0;
  const bool ok = CalculateCcpRepoBenchmark(order.get(), amount, Value1, Value2, RetryTimer, CalculationFailed);
  if (ok) {
    Value->SetAsFloat(Value1);
    if (FromValue) {
      Qty->SetAsInteger(LotsOfUnits(amount, order->LotSize()));
      Value->selectAll();
    }
  } else if (FromValue) {
    Qty->Clear();
  } else {
    Value->Clear();
  }
  if (BeforeFree) BeforeFree(ok);
  return ok;
}

std::unique_ptr<risk::TRMOrder> TfrmTransElemDepositValueC::BuildOrder() {
  transactions::TdlgBaseHB* dialog = Dialog();
  auto order = std::make_unique<risk::TRMOrder>(fCpFirmFrame != nullptr, dialog->CurrentSecRow());
  order->RepoFlag = risk::TCommissionManager::rfCcpRepo;
  if (table::TVyxRecord* account = fTrdAccFrame ? fTrdAccFrame->lcTrdAcc->CurrentRow() : nullptr)
    order->SetAccount(account);
  if (auto* buySell = dynamic_cast<transactions::TdlgBaseHBBuySell*>(dialog))
    order->BuySell = QChar(buySell->GetDirection());
  auto* rate = dynamic_cast<transactions::TfrmTransElemPriceBase*>(fRateFrame);
  auto* repo2 = dynamic_cast<transactions::TfrmTransElemRepo2*>(fRepo2Frame);
  if (rate && DepositEditHolds(rate->edPrice))
    order->RepoRate = rate->edPrice->AsFloat();
  else if (repo2 && DepositEditHolds(repo2->edRate))
    order->RepoRate = repo2->edRate->AsFloat();
  if (fQtyFrame && DepositEditHolds(fQtyFrame->edQty)) order->Qty = fQtyFrame->edQty->AsInteger();
  if (DepositEditHolds(edValue)) order->Value = edValue->AsFloat();
  rtl::TDateTime date1 = 0;
  QString code;
  DepositSettlement(dialog, fSettleCodeFrame, dialog->CurrentSecRow(), date1, code);
  order->SetSettleDate1(date1);
  const int term = DepositTerm(fRepo2Frame);
  order->SetSettleDate2(date1 + (term >= 0 ? term : 1));
  if (fCpFirmFrame != nullptr) {
    order->SetSettleCode(code);
    order->CpFirmID = fCpFirmFrame->lcCpFirm->KeyValue().ToString();
  }
  return order;
}

std::unique_ptr<risk::TRMOrder> TfrmTransElemDepositValueC::CreateOrder(bool Flag) {
  if (Flag) return BuildOrder();
  try {
    return BuildOrder();
  } catch (const risk::ELackOfData& e) {
    // The maximum's calculation says what is missing and goes without.
    if (TmdlPositions* positions = TmdlPositions::Instance()) positions->ShowLackOfDataError(window(), e);
    return nullptr;
  }
}

bool TfrmTransElemDepositValueC::CanCalculate(risk::TRMCalculationType) { return false; }

bool TfrmTransElemDepositValueC::CalculateMaxQty(risk::TRMOrder*, int64_t& MaxQty, double& MaxValue) {
  MaxQty = 0;
  MaxValue = 0;
  return false;
}

bool TfrmTransElemDepositValueC::CalculateSingleLimit(risk::TRMOrder*, double& Current, double& Planned,
                                                      bool& CommissionAffects) {
  Current = Planned = 0;
  CommissionAffects = false;
  return false;
}

bool TfrmTransElemDepositValueC::eventFilter(QObject* Watched, QEvent* Event) {
  // The base's conversions by the lot give way to the module's.
  if (Watched == edValue && Event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(Event);
    if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && edValue->hasFocus() &&
        ValueToQty->isVisible()) {
      Recalculate(true);
      return true;
    }
  } else if (Watched == edValue && Event->type() == QEvent::FocusOut) {
    // Leaving for the button keeps the typed value for the button's turn.
    if (QApplication::focusWidget() != ValueToQty) Recalculate(false);
  }
  return transactions::TfrmBaseTransElem::eventFilter(Watched, Event);
}

void RegisterOrderFrames() {
  const QString name = QString::fromLatin1(kDepositValueFrameClass);
  quotes::RegisterDepositValueFrameClass(name, [](QWidget* Parent) { return new TfrmTransElemDepositValueC(Parent); });
  SetCreatableClass(name, [](QObject* Owner) -> QObject* {
    return new TfrmTransElemDepositValueC(qobject_cast<QWidget*>(Owner));  // owned by Owner
  });
}

}  // namespace edition
