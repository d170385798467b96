// The risk parameters of a CCP REPO's collateral beside the order or deal:
// the settlement price of the security's asset for the deal's settle date
// (in the base currency), the cross rate for a security in another
// currency, the exchange's default discount, and the settlement price after
// the discount in the security's currency. Where the dialog allows it the
// user types his own discount (sent under DiscountName, STARTDISCOUNT by
// default); one that differs from the default shows a warning icon.
// The CCP REPO dialogs read DiscountValue for their what-if orders.
// TfrmTransElemCcpRepoInfoWide is the same frame in a wider, lower layout,
// made by class name. The prices come from the positions module's asset
// tables; until they arrive the frame stays empty. User-interface thread only.
#pragma once

#include <QRect>
#include <QString>

#include "transactions/engine_dialog.h"

class QLabel;

namespace controls {
class TZarelNumberEdit;
}  // namespace controls

namespace marketdata {
class TSecuritiesTable;
}  // namespace marketdata

namespace transactions {
class TWarningIconBox;
class TfrmTransElemSettleCode;
}  // namespace transactions

namespace elements {
class TfrmTransElemPoolAssets;
}  // namespace elements

namespace edition {

class TfrmTransElemCcpRepoInfo : public transactions::TfrmBaseTransElem {
  Q_OBJECT
  // Set by name by the request-for-quote dialogs, which cannot see this class.
  Q_PROPERTY(QString DiscountName READ DiscountName WRITE SetDiscountName)
  Q_PROPERTY(bool DiscountEditable READ DiscountEditable WRITE SetDiscountEditable)

public:
  explicit TfrmTransElemCcpRepoInfo(QWidget* Parent = nullptr);
  ~TfrmTransElemCcpRepoInfo() override;

  QLabel* SettlePrice;
  QLabel* lbSettlePrice;
  QLabel* Rate;
  QLabel* lbRate;
  QLabel* Discount;
  QLabel* DefaultDiscount;
  QLabel* lbDiscount;
  controls::TZarelNumberEdit* edDiscount;
  transactions::TWarningIconBox* WarningIcon;
  QLabel* SettlePriceWithDiscount;
  QLabel* lbSettlePriceWithDiscount;

  // ---- Properties the dialog sets before the controls are initialised
  bool DiscountEditable() const { return fDiscountEditable; }
  void SetDiscountEditable(bool Value);
  const QString& DiscountName() const { return fDiscountName; }
  void SetDiscountName(const QString& Value) { fDiscountName = Value; }
  const QString& NotDefaultDiscount() const { return sNotDefaultDiscount; }
  void SetNotDefaultDiscount(const QString& Value) { sNotDefaultDiscount = Value; }
  bool WarningOn() const { return fWarningOn; }
  void SetWarningOn(bool Value);

  // The typed discount while editable and valid, else the default one (percent).
  double DiscountValue() const;
  // (settlement price / cross rate) x (1 - DiscountValue / 100) at the
  // security's decimals, halves away from zero; 0 without an asset or rate.
  double DiscountPrice() const;
  double DefaultDiscountValue() const { return fDefaultDiscount; }

  // ---- Protocol steps
  void InitializeColors() override;
  void InitializeControls() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  bool Validate(table::TVyxParams* Params) override;
  void FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) override;
  void SecurityChanged(table::TVyxRecord* SecRow, uint32_t OrderMethods) override;

  void RefreshCaptions();
  void RefreshInfo();

  // Control events.
  void edDiscountChange();
  void lbDiscountClick();
  void lbDiscountMouseEnter();
  void lbDiscountMouseLeave();

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // Places the controls; Value is the left of the value column.
  void Arrange(int Width, int Height, int Value, bool TwoLineCaptions);

private:
  // The pool-asset frame's pool security, else the dialog's security.
  table::TVyxRecord* SecRow() const;
  // SETTLEDATE1 (else SETTLEDATE) of the settle-code frame's chosen row,
  // else of the security row; 0 when missing or null.
  rtl::TDateTime SettleDate() const;
  bool Foreign(table::TVyxRecord* Row) const;
  void Clear();
  void RefreshDiscountPrice();
  void UpdateWarning();
  void ApplyDiscountLink();
  bool IsLink() const;

  transactions::TfrmTransElemSettleCode* fSettleCodeFrame = nullptr;
  elements::TfrmTransElemPoolAssets* fPoolAssetsFrame = nullptr;
  double fDefaultDiscount = 0;
  double fPurePrice = 0;
  double fCrossRate = 1;
  int fDecimals = 0;
  bool fDiscountEditable = false;
  QString fDiscountName;
  table::TVyxRecord* fAssetsRow = nullptr;
  bool fWarningOn = false;
  marketdata::TSecuritiesTable* fSecsTable = nullptr;
  QString sSettlePricePrompt, sWithDiscountPrompt, sRatePrompt;
  QString sSavedDiscountHint;
  QString sNotDefaultDiscount;
  // Where the default discount stands: on the discount line when it is
  // only shown, beside "Default:" when the user may type his own.
  QRect fDiscountPlace, fDefaultPlace;
};

class TfrmTransElemCcpRepoInfoWide : public TfrmTransElemCcpRepoInfo {
  Q_OBJECT

public:
  explicit TfrmTransElemCcpRepoInfoWide(QWidget* Parent = nullptr);
};

// Makes the wide frame creatable by its class name (once).
void RegisterCcpRepoInfoFrames();

}  // namespace edition
