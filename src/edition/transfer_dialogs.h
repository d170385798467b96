// The transfer dialogs of the edition. Four move money or securities between
// two trading accounts of a firm on the transfer board "TRAN": the money
// transfer (COMPLEX_CASHTRANSFER) and the clearing-position securities
// transfer (COMPLEX_TRANSFER), each also to a trading member chosen in the
// counterparty account box. Two send a securities transfer to or from a
// counterparty firm: the plain one (SECTRANSFER) and the complex one
// (COMPLEX_TRANSFER). An administrator sends the "OPR_" form of the first
// four. When one account is chosen and the other is still empty, the other is
// derived from it: the main account of a sub-account, the collateral account
// of a main account, or the code with its first "+" and "-" swapped.
// User-interface thread only.
#pragma once

#include <QString>

#include "rtl/variant.h"
#include "transactions/repeat_dialogs.h"

class QCheckBox;
class QGroupBox;
class QLabel;

namespace controls {
class TVyxLookupCombo;
}

namespace elements {
class TfrmTransElemBrokerRef;
class TfrmTransElemCpFirm;
class TfrmTransElemCpTrdAcc;
class TfrmTransElemFirm;
class TfrmTransElemMatchRef;
class TfrmTransElemMember;
class TfrmTransElemRmCheck;
class TfrmTransElemRmCheckTransfer;
class TfrmTransElemSecSettlA;
class TfrmTransElemSettleCodeA;
class TfrmTransElemTrdAcc;
class TfrmTransElemTrdAccGroup;
}  // namespace elements

namespace transactions {
class TfrmTransElemOrderValue;
class TfrmTransElemQtyA;
class TfrmTransElemSec;
}  // namespace transactions

namespace edition {

class TfrmTransElemAssetCollateralType;

// The transfer board and the order-method bit of transfers.
inline constexpr const char* kTransferBoard = "TRAN";
inline constexpr uint32_t kTransferOrderMethods = 0x8;
// Boards of this bit take no transfer of the plain and complex kinds.
inline constexpr uint32_t kNoTransferOrderMethods = 0x40000000;

// The account derived from Account when nothing else tells: its first "+"
// made "-", else its first "-" made "+", else Account itself.
QString SwappedAccountSign(const QString& Account);

// What the money and the clearing-position securities transfers share: the
// member, board and security, the collateral type, the transfer-type box, the
// risk-check frames and the two account groups with the arrow between them.
class TdlgBaseAccountTransfer : public transactions::TdlgBaseHBBuySell {
  Q_OBJECT

public:
  // The account filters of the collateral accounts; fixed texts.
  static constexpr const char* kCollateralUseFilter = "FIRMUSE='U'";
  static constexpr const char* kMainAccountFilter = "MAINTRDACCID=TRDACCID";

  ~TdlgBaseAccountTransfer() override;

  elements::TfrmTransElemMember* frmMember;
  elements::TfrmTransElemSecSettlA* frmSec;
  TfrmTransElemAssetCollateralType* frmAssetCollateralType;
  QCheckBox* TransferType;
  elements::TfrmTransElemRmCheckTransfer* frmRmCheckUser;
  elements::TfrmTransElemTrdAccGroup* frmTrdAcc;
  QLabel* ArrowLabel;
  elements::TfrmTransElemTrdAccGroup* frmCpTrdAcc;
  elements::TfrmTransElemRmCheck* frmRmCheckAdmin;
  // The trading member of the complex variants; nullptr in the others.
  elements::TfrmTransElemFirm* frmTrdAccFirm = nullptr;

  const QString& BuyPrompt() const { return fBuyPrompt; }
  void SetBuyPrompt(const QString& Value) { fBuyPrompt = Value; }
  const QString& SellPrompt() const { return fSellPrompt; }
  void SetSellPrompt(const QString& Value) { fSellPrompt = Value; }
  elements::TfrmTransElemFirm* TrdAccFirmFrame() const { return fTrdAccFirmFrame; }
  // Whether the dialog was made for an administrator (its "OPR_" transaction).
  bool ForAdministrator() const { return fAdministrator; }

  QString DefaultTransName() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void GatherParams(table::TVyxParams* Params) override;
  void FrameChanged(QObject* Frame, QObject* Control) override;
  void BoardChanged(table::TVyxRecord* BoardRow) override;
  void IndicateBuySell() override;

  // The account for the other frame when Lookup's account is chosen; empty
  // when none can be derived or while parameters are shown.
  rtl::Variant CounterpartAccount(controls::TVyxLookupCombo* Lookup, elements::TfrmTransElemTrdAcc* Other);
  // An account chosen in From fills an empty To with its counterpart.
  void DeriveAccount(elements::TfrmTransElemTrdAcc* From, elements::TfrmTransElemTrdAcc* To);

protected:
  TdlgBaseAccountTransfer(const transactions::TTransactionDialogArgs& Args, bool Securities, bool Complex);

  void FormCreate() override;
  // The transaction name without the administrator's prefix.
  virtual QString PlainTransName() const = 0;
  // The steps of creation between the board filter and the inherited one.
  virtual void CreateFrames() = 0;
  // After the account frames gather into CPACCOUNT: the collateral filters.
  virtual void AccountsCreated() {}
  // Whether a ticked TransferType is sent as "F".
  virtual bool TransferTypeSent() const;
  // Places the frames; again once creation has freed or hidden some.
  virtual void Arrange() {}
  // The tab control ends at TabBottom; the account frames, the arrow and the
  // buttons go below it.
  void PlaceAccounts(int TabBottom, int ExtraCpHeight);
  bool ShowingParams() const { return fShowingParams; }

  const bool fSecurities;
  const bool fComplex;
  QString fBuyPrompt;
  QString fSellPrompt;

private:
  void ArrangeRiskChecks();
  void HookAccountChanges();

  elements::TfrmTransElemFirm* fTrdAccFirmFrame = nullptr;
  bool fAdministrator = false;
  bool fShowingParams = false;
};

class TdlgTransMoneyTransferA : public TdlgBaseAccountTransfer {
  Q_OBJECT

public:
  explicit TdlgTransMoneyTransferA(const transactions::TTransactionDialogArgs& Args, bool Complex = false);
  ~TdlgTransMoneyTransferA() override;

  transactions::TfrmTransElemOrderValue* frmValue;

  QString ConfirmPrompt() override;
  void Localize() override;

protected:
  QString PlainTransName() const override;
  void CreateFrames() override;
  bool TransferTypeSent() const override;
  void Arrange() override;

private:
  void Build();
};

class TdlgTransMoneyTransferComplex : public TdlgTransMoneyTransferA {
  Q_OBJECT

public:
  explicit TdlgTransMoneyTransferComplex(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransMoneyTransferComplex() override;
};

class TdlgTransSecTransferChpoA : public TdlgBaseAccountTransfer {
  Q_OBJECT

public:
  explicit TdlgTransSecTransferChpoA(const transactions::TTransactionDialogArgs& Args, bool Complex = false);
  ~TdlgTransSecTransferChpoA() override;

  transactions::TfrmTransElemQtyA* frmQty;
  elements::TfrmTransElemSettleCodeA* frmSettleCode;
  QCheckBox* OnlyChpoAccounts;

  // The caption of the account on side 'B' (assigned to) or 'S' (withdrawn
  // from); empty for any other letter.
  static QString PositionPrompt(char16_t Side);

  const QString& TrdAccFilter() const { return fTrdAccFilter; }
  const QString& CpTrdAccFilter() const { return fCpTrdAccFilter; }
  bool OnlyChpo() const { return fOnlyChpoAccounts; }

  QString ConfirmPrompt() override;
  void Localize() override;
  void DisplayParams(table::TVyxParams* Params) override;
  void AfterDisplayParams() override;
  void SecurityChanged(table::TVyxRecord* SecRow) override;

  void OnlyChpoAccountsClick();
  void ApplyChpoFilter();

protected:
  QString PlainTransName() const override;
  void CreateFrames() override;
  void AccountsCreated() override;
  void Arrange() override;

private:
  void Build();

  QString fTrdAccFilter;
  QString fCpTrdAccFilter;
  bool fOnlyChpoAccounts = false;
};

class TdlgTransSecTransferChpoComplex : public TdlgTransSecTransferChpoA {
  Q_OBJECT

public:
  explicit TdlgTransSecTransferChpoComplex(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransSecTransferChpoComplex() override;
};

class TdlgTransSecTransferA : public transactions::TdlgBaseHBBuySell {
  Q_OBJECT

public:
  explicit TdlgTransSecTransferA(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransSecTransferA() override;

  transactions::TfrmTransElemSec* frmSec;
  elements::TfrmTransElemCpFirm* frmCpFirm;
  transactions::TfrmTransElemQtyA* frmQty;
  elements::TfrmTransElemTrdAcc* frmTrdAcc;
  elements::TfrmTransElemBrokerRef* frmBrokerRef;
  elements::TfrmTransElemMatchRef* frmMatchRef;

  QString DefaultTransName() override;
  QString ConfirmPrompt() override;

protected:
  void FormCreate() override;
};

class TdlgTransSecTransferComplexA : public transactions::TdlgBaseHBBuySell {
  Q_OBJECT

public:
  explicit TdlgTransSecTransferComplexA(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransSecTransferComplexA() override;

  transactions::TfrmTransElemSec* frmSec;
  elements::TfrmTransElemCpFirm* frmCpFirm;
  transactions::TfrmTransElemQtyA* frmQty;
  elements::TfrmTransElemTrdAcc* frmTrdAcc;
  QGroupBox* CpAccBox;
  elements::TfrmTransElemCpTrdAcc* frmCpTrdAcc;
  elements::TfrmTransElemBrokerRef* frmBrokerRef;

  QString BuyPrompt = QStringLiteral(" Deposit to account ");
  QString SellPrompt = QStringLiteral(" Withdraw from account ");
  QString CpBuyPrompt = QStringLiteral(" Withdraw from counterparty account ");
  QString CpSellPrompt = QStringLiteral(" Deposit to counterparty account ");

  QString DefaultTransName() override;
  QString ConfirmPrompt() override;
  void Localize() override;
  void IndicateBuySell() override;
  bool InputAccepted() override;

protected:
  void FormCreate() override;
};

// The transfer texts of the message catalogue and the six dialog classes by
// their names; the edition's start-up calls it once.
void RegisterTransferDialogs();

}  // namespace edition
