/*
 * Builds negotiated deals between two trading accounts and keeps firm choices in step across the
 * frames that depend on them. A derived constructor supplies traits and creates the frames; its
 * FormCreate sets the board filters and then runs the base FormCreate, which names the
 * counterparty fields, looks for a firm chooser and drops direction tabs. Whether that chooser was
 * found decides the later steps: FrameChanged passes its firm to Target, while GatherParams
 * supplies the user's own firm when there is none. The free functions at the top serve dialogs
 * through the pointers they are given.
 */
#include "edition/complex_negdeal.h"

#include <QGroupBox>
#include <QLabel>
#include <QTabBar>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "edition/buy_sell_layout.h"
#include "edition/market_helpers.h"
#include "edition/order_frames.h"
#include "elements/chooser_frames.h"
#include "elements/client_code_frame.h"
#include "elements/firm_frames.h"
#include "elements/instrument_frames.h"
#include "elements/member_frames.h"
#include "elements/reference_frames.h"
#include "foundation/text/message_catalogue.h"
#include "table/params.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/quantity_frames.h"
#include "transactions/security_frame.h"

namespace edition {

using table::TVyxParams;

// ---- The firm chain --------------------------------------------------------------

void SetupTrdAccFirm(elements::TfrmTransElemFirm* TrdAccFirm, const QString& UserFirm) {
  if (!TrdAccFirm) return;
  TrdAccFirm->SetFirmIDName(QStringLiteral("TRDACCFIRMID"));
  TrdAccFirm->SetClearingFirmID(UserFirm);
}

// Handles one link per call, picked by comparing Control with the lookups themselves, so a change
// elsewhere in the same frames gives fccNone. A member-firm change stops at the trading account's
// firm frame and does not touch TrdAcc here; the account frame gets its firm when Control is that
// frame's own lookup.
TFirmChainChange FollowFirmChain(const TFirmChain& Chain, QObject* Control, const QString& UserFirm) {
  if (!Control) return fccNone;
  if (Chain.Member && Control == Chain.Member->lcFirm) {
    QString firm = rtl::VarToStr(Chain.Member->lcFirm->KeyValue());
    // An emptied lookup falls back to the user's firm, so the next frame is never handed an empty
    // firm unless UserFirm is empty too.
    if (firm.isEmpty()) firm = UserFirm;
    if (Chain.TrdAccFirm) {
      Chain.TrdAccFirm->SetClearingFirmID(firm);
      Chain.TrdAccFirm->SetFirmID(firm);
    }
    // Returned even when the chain has no TrdAccFirm, so the result tells which lookup changed,
    // not that a frame was updated.
    return fccMemberFirm;
  }
  if (Chain.TrdAccFirm && Control == Chain.TrdAccFirm->lcFirm) {
    if (Chain.TrdAcc) Chain.TrdAcc->SetFirmID(Chain.TrdAccFirm->FirmID());
    return fccTrdAccFirm;
  }
  return fccNone;
}

void RemoveDirectionTab(transactions::TdlgBaseHBBuySell* Dialog, char16_t Code) {
  // Runs from the last tab down, because removing tab i shifts the later ones: with tabs 0 and 1,
  // removing 0 first would turn 1 into 0 and an upward loop would skip it.
  for (int i = Dialog->BuySellTabs->count() - 1; i >= 0; --i) {
    const transactions::TBuySellTab* tab = Dialog->GetBuySellTab(i);
    if (tab && tab->BuySellCode() == Code) Dialog->BuySellTabs->removeTab(i);
  }
}

// ---- TdlgBaseNegdealComplex ------------------------------------------------------

TdlgBaseNegdealComplex::TdlgBaseNegdealComplex(const transactions::TTransactionDialogArgs& Args,
                                               TComplexNegdealTraits Traits)
    : TdlgBaseHBBuySell(Args), fTraits(std::move(Traits)) {
  // Reads the member, not the parameter, whose strings were moved out in the initialiser list.
  SetCaption(fTraits.Caption);
}

TdlgBaseNegdealComplex::~TdlgBaseNegdealComplex() = default;

QString TdlgBaseNegdealComplex::DefaultTransName() { return fTraits.TransactionName; }

QString TdlgBaseNegdealComplex::ConfirmPrompt() { return foundation::ConstText(fTraits.ConfirmKey); }

QString TdlgBaseNegdealComplex::UserFirm() const { return Manager() ? Manager()->FirmID() : QString(); }

// The prompts are copied before the base localises, so they are already set for any caption work
// done during that call.
void TdlgBaseNegdealComplex::Localize() {
  fBuyPrompt = fTraits.BuyPrompt;
  fSellPrompt = fTraits.SellPrompt;
  TdlgBaseHBBuySell::Localize();
}

void TdlgBaseNegdealComplex::FormCreate() {
  SetTransactionName(fTraits.TransactionName);
  // The target group carries the counterparty's side of the deal.
  if (Target) {
    Target->SetTrdAccName(QStringLiteral("CPACCOUNT"));
    Target->SetBrokerRefName(QStringLiteral("CPBROKERREF"));
    Target->SetClientCodeName(QStringLiteral("CPCLIENTCODE"));
  }
  // FindFrame fills fCpFirmChooser as well as testing it. GatherParams and FrameChanged rely on
  // that pointer, so both need this step to have run.
  if (FindFrame(fCpFirmChooser)) {
    fCpFirmChooser->SetFirmIDName(QStringLiteral("CPFIRMID"));
    fCpFirmChooser->SetClearingFirmID(UserFirm());
    if (fTraits.TreasuryRuleWithChooser && Mode() != transactions::dmAccept &&
        Mode() != transactions::dmCpEdit && IsRosKazna())
      RemoveDirectionTab(this, u'B');
  } else {
    // A deal with the own firm is entered from the selling side.
    RemoveDirectionTab(this, u'B');
  }
  // Runs last because it initialises the frames, which by then must have their field names,
  // clearing firm and final set of tabs.
  TdlgBaseHBBuySell::FormCreate();
}

void TdlgBaseNegdealComplex::IndicateBuySell() {
  TdlgBaseHBBuySell::IndicateBuySell();
  if (!Source || !Target) return;
  // Any direction other than S counts as a buy. With SourceShowsSellPromptOnSell set, a sell puts
  // the sell prompt on Source and the buy prompt on Target, and a buy swaps them; with it clear,
  // both cases are reversed.
  const bool sell = GetDirection() == u'S';
  const QString& onSell = fTraits.SourceShowsSellPromptOnSell ? fSellPrompt : fBuyPrompt;
  const QString& onBuy = fTraits.SourceShowsSellPromptOnSell ? fBuyPrompt : fSellPrompt;
  Source->TrdAccBox->setTitle(sell ? onSell : onBuy);
  Target->TrdAccBox->setTitle(sell ? onBuy : onSell);
}

void TdlgBaseNegdealComplex::GatherParams(TVyxParams* Params) {
  TdlgBaseHBBuySell::GatherParams(Params);
  // The own firm is the counterparty; the confirmation need not say so.
  if (!fCpFirmChooser) Params->Put(QStringLiteral("CPFIRMID"), UserFirm())->SetVisible(false);
}

void TdlgBaseNegdealComplex::FrameChanged(QObject* Frame, QObject* Control) {
  TdlgBaseHBBuySell::FrameChanged(Frame, Control);
  // Changes reported while the controls are still being set up go to the base only; Target follows
  // the chooser from then on.
  if (!ControlsInitialized()) return;
  if (fCpFirmChooser && Target && Control && Control == fCpFirmChooser->lcFirm)
    Target->SetFirmID(fCpFirmChooser->FirmID());
}

// ---- TdlgTransRpsNegdealComplexA -------------------------------------------------

namespace {

constexpr int kComplexDialogWidth = 528;

TComplexNegdealTraits RpsComplexTraits() {
  TComplexNegdealTraits traits;
  traits.Caption = QStringLiteral("Enter RPS Complex Negdeal");
  traits.TransactionName = QStringLiteral("COMPLEX_NEGDEAL");
  traits.ConfirmKey = QStringLiteral("ConfirmRpsNegdealComplex");
  traits.BuyPrompt = QStringLiteral(" Target account ");
  traits.SellPrompt = QStringLiteral(" Source account ");
  traits.SourceShowsSellPromptOnSell = true;
  traits.TreasuryRuleWithChooser = true;
  return traits;
}

}  // namespace

TdlgTransRpsNegdealComplexA::TdlgTransRpsNegdealComplexA(const transactions::TTransactionDialogArgs& Args)
    : TdlgTransRpsNegdealComplexA(Args, false) {}

// The chooser variant differs only in creating frmTrdAccFirm, which the base FormCreate can then
// find as its firm chooser. Without it the pointer stays null and the own-firm rules apply.
TdlgTransRpsNegdealComplexA::TdlgTransRpsNegdealComplexA(const transactions::TTransactionDialogArgs& Args,
                                                         bool WithChooser)
    : TdlgBaseNegdealComplex(Args, RpsComplexTraits()) {
  setObjectName(QStringLiteral("dlgTransRpsNegdealComplexA"));
  // Created in tab order: the tab's frames, then the accounts below.
  frmSec = WithName(new elements::TfrmTransElemSecSettlA(BuySell), "frmSec");  // owned by the tab control, as below
  frmSettleCode = WithName(new elements::TfrmTransElemSettleCodeA(BuySell), "frmSettleCode");
  frmPrice = WithName(new TfrmTransElemPriceC(BuySell), "frmPrice");
  frmQty = WithName(new transactions::TfrmTransElemQtyA(BuySell), "frmQty");
  frmFullCovered = WithName(new TfrmTransElemFullCovered(BuySell), "frmFullCovered");
  Source = WithName(new elements::TfrmTransElemTrdAccGroup(this), "Source");  // owned by the dialog, as below
  if (WithChooser) frmTrdAccFirm = WithName(new elements::TfrmTransElemFirm(this), "frmTrdAccFirm");
  Target = WithName(new elements::TfrmTransElemTrdAccGroup(this), "Target");
  frmMatchRef = WithName(new elements::TfrmTransElemMatchRef(this), "frmMatchRef");
  PlaceFrames();
}

TdlgTransRpsNegdealComplexA::~TdlgTransRpsNegdealComplexA() = default;

void TdlgTransRpsNegdealComplexA::PlaceFrames() {
  // The result is the lower edge of the tab area, 4 below the stacked frames. The account frames
  // start 8 below that edge, and the buttons go below the last of them.
  const int bottom = StackFrames({frmSec, frmSettleCode, frmPrice, frmQty}, 8, 34) + 4;
  // Placed after the stacking, since it takes its position from where frmSec has just been put, to
  // the right of it.
  frmFullCovered->move(frmSec->x() + frmSec->width() + 2, frmSec->y() + 2);
  PlaceBuySellTabs(this, kComplexDialogWidth, bottom);
  // The list holds a null entry in the variant without the chooser.
  const int below = StackFrames({Source, frmTrdAccFirm, Target, frmMatchRef}, 8, bottom + 8);
  PlaceBuySellButtons(this, kComplexDialogWidth, below);
}

void TdlgTransRpsNegdealComplexA::FormCreate() {
  // Both conditions must hold: methods 0x6 pass, as bit 0x4 is set, while 0x20000004 meets the
  // first condition but fails the second. They are added before the base FormCreate initialises
  // the frames.
  frmSec->OrderMethods().Add(kRpsNegdealOrderMethods, foundation::mmAnyBitSet);
  frmSec->OrderMethods().Add(kRpsNegdealExcludedMethods, foundation::mmNoneBitSet);
  frmSec->SetShowCurrencyID(true);
  // No over-the-counter board: those deals name their counterparty by the board.
  table::TVyxTable* boards = Store() ? Store()->Tables()->FindTable(QStringLiteral("BOARDS")) : nullptr;
  AddOtcCpFirmFilter(boards, frmSec->BoardsFilter(), table::prNE);
  frmPrice->SetHidePriceInfo(true);
  TdlgBaseNegdealComplex::FormCreate();
  // Repeats the constructor's layout, so that positions follow the frame sizes as they stand after
  // initialisation.
  PlaceFrames();
}

TdlgTransRpsNegdealComplexCP::TdlgTransRpsNegdealComplexCP(const transactions::TTransactionDialogArgs& Args)
    : TdlgTransRpsNegdealComplexA(Args, true) {
  setObjectName(QStringLiteral("dlgTransRpsNegdealComplexCP"));
}

TdlgTransRpsNegdealComplexCP::~TdlgTransRpsNegdealComplexCP() = default;

void RegisterRpsNegdealComplexDialogs() {
  transactions::RegisterHBDialog<TdlgTransRpsNegdealComplexA>(kRpsNegdealComplexClass);
  transactions::RegisterHBDialog<TdlgTransRpsNegdealComplexCP>(kRpsNegdealComplexCPClass);
}

}  // namespace edition
