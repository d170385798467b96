// Complex negotiated deals: a deal between two trading accounts, the source
// account (Source) and the target account (Target, which moves the
// counterparty's account fields), with the counterparty either the user's own
// firm or a firm chosen in the dialog. TdlgBaseNegdealComplex is what every
// member of the family shares (the RPS, external REPO and CCP REPO members and
// their variants with the firm chooser); a member names its traits and builds
// its own frames. The RPS member and its chooser variant live here too.
//
// Also here: the firm chain of the deal dialogs (the entering member's firm
// sets the firm of the trading account, which sets the account list), one
// routine the negotiated-deal, swap, credit and basket dialogs all follow.
// User-interface thread only.
#pragma once

#include <QString>

#include "transactions/repeat_dialogs.h"

namespace elements {
class TfrmTransElemFirm;
class TfrmTransElemMatchRef;
class TfrmTransElemMember;
class TfrmTransElemSecSettlA;
class TfrmTransElemSettleCodeA;
class TfrmTransElemTrdAcc;
class TfrmTransElemTrdAccGroup;
}  // namespace elements

namespace transactions {
class TfrmTransElemQtyA;
}

namespace edition {

class TfrmTransElemFullCovered;
class TfrmTransElemPriceC;

// ---- The firm chain --------------------------------------------------------------

// The frames of a dialog's firm chain; any of them may be missing.
struct TFirmChain {
  elements::TfrmTransElemMember* Member = nullptr;
  elements::TfrmTransElemFirm* TrdAccFirm = nullptr;
  elements::TfrmTransElemTrdAcc* TrdAcc = nullptr;
};

// Which link of the chain a frame change moved.
enum TFirmChainChange { fccNone, fccMemberFirm, fccTrdAccFirm };

// The trading account's firm frame sends TRDACCFIRMID and lists the firms
// that UserFirm clears; a dialog's creation calls it before the frames
// initialise.
void SetupTrdAccFirm(elements::TfrmTransElemFirm* TrdAccFirm, const QString& UserFirm);
// Follows a frame change down the chain: a change of the member's firm lookup
// makes that firm (UserFirm when none is chosen) the clearing firm and the
// choice of the trading account's firm frame; a change of that frame's lookup
// gives its firm to the account frame. Callers with further followers of the
// account's firm act on fccTrdAccFirm.
TFirmChainChange FollowFirmChain(const TFirmChain& Chain, QObject* Control, const QString& UserFirm);

// Removes the tab whose direction code is Code (its TBuySellTab goes with it).
void RemoveDirectionTab(transactions::TdlgBaseHBBuySell* Dialog, char16_t Code);

// ---- The family base -------------------------------------------------------------

// What sets a member of the family apart from the others.
struct TComplexNegdealTraits {
  QString Caption;
  QString TransactionName;
  // The key of the confirmation text in the message catalogue.
  QString ConfirmKey;
  // The account-box captions the member loads, and which of them Source
  // shows on a sell tab: the sell prompt (true) or the buy prompt (false).
  QString BuyPrompt;
  QString SellPrompt;
  bool SourceShowsSellPromptOnSell = true;
  // Whether a treasury firm loses the buy tab when the firm chooser is there
  // (without the chooser the buy tab always goes).
  bool TreasuryRuleWithChooser = false;
};

class TdlgBaseNegdealComplex : public transactions::TdlgBaseHBBuySell {
  Q_OBJECT

public:
  TdlgBaseNegdealComplex(const transactions::TTransactionDialogArgs& Args, TComplexNegdealTraits Traits);
  ~TdlgBaseNegdealComplex() override;

  // Made by the member, below the tab control.
  elements::TfrmTransElemTrdAccGroup* Source = nullptr;
  elements::TfrmTransElemTrdAccGroup* Target = nullptr;

  const TComplexNegdealTraits& Traits() const { return fTraits; }
  // The counterparty firm chooser: the dialog's first firm frame, found at
  // creation; nullptr in a member without it.
  elements::TfrmTransElemFirm* CpFirmChooser() const { return fCpFirmChooser; }
  const QString& BuyPrompt() const { return fBuyPrompt; }
  const QString& SellPrompt() const { return fSellPrompt; }

  QString DefaultTransName() override;
  QString ConfirmPrompt() override;
  void Localize() override;
  void IndicateBuySell() override;
  void GatherParams(table::TVyxParams* Params) override;
  void FrameChanged(QObject* Frame, QObject* Control) override;

protected:
  // A member sets its own frames' properties first, then runs this, which
  // sets up the account groups and the chooser, drops the tabs the rules
  // remove and initialises the frames.
  void FormCreate() override;
  QString UserFirm() const;

private:
  TComplexNegdealTraits fTraits;
  elements::TfrmTransElemFirm* fCpFirmChooser = nullptr;
  QString fBuyPrompt;
  QString fSellPrompt;
};

// ---- The RPS member --------------------------------------------------------------

inline const QString kRpsNegdealComplexClass = QStringLiteral("TdlgTransRpsNegdealComplexA");
inline const QString kRpsNegdealComplexCPClass = QStringLiteral("TdlgTransRpsNegdealComplexCP");

class TdlgTransRpsNegdealComplexA : public TdlgBaseNegdealComplex {
  Q_OBJECT

public:
  explicit TdlgTransRpsNegdealComplexA(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransRpsNegdealComplexA() override;

  elements::TfrmTransElemSecSettlA* frmSec;
  elements::TfrmTransElemSettleCodeA* frmSettleCode;
  TfrmTransElemPriceC* frmPrice;
  transactions::TfrmTransElemQtyA* frmQty;
  TfrmTransElemFullCovered* frmFullCovered;
  // Only in the variant with the counterparty firm chooser.
  elements::TfrmTransElemFirm* frmTrdAccFirm = nullptr;
  elements::TfrmTransElemMatchRef* frmMatchRef;

protected:
  // WithChooser: the variant's layout, with frmTrdAccFirm.
  TdlgTransRpsNegdealComplexA(const transactions::TTransactionDialogArgs& Args, bool WithChooser);
  void FormCreate() override;

private:
  void PlaceFrames();
};

// The same deal with the counterparty firm chosen in the dialog.
class TdlgTransRpsNegdealComplexCP : public TdlgTransRpsNegdealComplexA {
  Q_OBJECT

public:
  explicit TdlgTransRpsNegdealComplexCP(const transactions::TTransactionDialogArgs& Args);
  ~TdlgTransRpsNegdealComplexCP() override;
};

// The board rule of the RPS deals: negotiated-deal boards (0x4) that are not
// internal-liquidity boards (0x20000000).
inline constexpr uint32_t kRpsNegdealOrderMethods = 0x4;
inline constexpr uint32_t kRpsNegdealExcludedMethods = 0x20000000;

// Registers both RPS complex classes; the edition's start-up calls it once.
void RegisterRpsNegdealComplexDialogs();

}  // namespace edition
