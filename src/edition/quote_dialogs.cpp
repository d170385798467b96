/*
 * Builds two buy/sell entry dialogs in code and moves their values to and from transaction
 * parameters. Each constructor makes the widgets and stacks them inside the tab control, carrying
 * a running y down to the buttons. FormCreate then sets the transaction name, the order-method
 * filter and the frame options before it hands over to the base. DisplayParams fills the controls
 * and GatherParams reads them back, the base class going first in both. The REPO quote also checks
 * its start discount in Validate and refits that edit when the security changes.
 */
#include "edition/quote_dialogs.h"

#include <QCheckBox>
#include <QFont>
#include <QLabel>
#include <QPushButton>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/buy_sell_layout.h"
#include "edition/order_frames.h"
#include "elements/chooser_frames.h"
#include "elements/frame_helpers.h"
#include "elements/instrument_frames.h"
#include "elements/price_limit_frames.h"
#include "elements/repo_frames.h"
#include "foundation/tables/bit_masks.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
#include "marketdata/description/iface.h"
#include "marketdata/reference/accessors.h"
#include "rtl/exceptions.h"
#include "table/params.h"
#include "transactions/frame_routines.h"
#include "transactions/price_frames.h"
#include "transactions/quantity_frames.h"
#include "transactions/repo_leg_frame.h"

namespace edition {

using rtl::Variant;

namespace {

const QString kQuote = QStringLiteral("QUOTE");
const QString kExtRepoQuote = QStringLiteral("EXT_REPO_QUOTE");
const QString kWithdrawFlag = QStringLiteral("WITHDRAWFLAG");
const QString kStartDiscount = QStringLiteral("STARTDISCOUNT");

constexpr int kQuoteDialogWidth = 420;

// The edition's words (${ext_repo} ...) filled in; the text as it is when the
// language resource does not know them.
QString ExtRepoText(const QString& Text) {
  try {
    bool expanded = false;
    return foundation::Translator().ExpandVariables(Text, QStringLiteral("TdlgTransExtRepoQuoteA"),
                                                    QStringLiteral("Caption"), expanded);
  } catch (const rtl::Exception&) {
    return Text;
  }
}

}  // namespace

// ---- TdlgTransRpsQuoteA ----

TdlgTransRpsQuoteA::TdlgTransRpsQuoteA(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHBBuySell(Args) {
  setObjectName(QStringLiteral("dlgTransRpsQuoteA"));
  SetCaption(QStringLiteral("Enter RPS Quote"));
  frmSec = WithName(new elements::TfrmTransElemSecSettlA(BuySell), "frmSec");        // owned by the tab control
  frmSettl = WithName(new elements::TfrmTransElemSettleCodeA(BuySell), "frmSettl");  // owned by the tab control
  frmPrice = WithName(new TfrmTransElemPriceC(BuySell), "frmPrice");                 // owned by the tab control
  frmQty = WithName(new transactions::TfrmTransElemQtyA(BuySell), "frmQty");         // owned by the tab control
  // The y that StackFrames returns is where the next thing may start, so the tab control, the
  // check box and the buttons are all placed from it. A frame added to the list moves everything
  // below it.
  const int bottom = StackFrames({frmSec, frmSettl, frmPrice, frmQty}, 8, 34) + 4;
  PlaceBuySellTabs(this, kQuoteDialogWidth, bottom);
  WdActive = WithName(new QCheckBox(QStringLiteral("Withdraw active"), this), "WdActive");  // owned by the dialog
  WdActive->setGeometry(8, bottom + 8, kQuoteDialogWidth - 16, 17);
  PlaceBuySellButtons(this, kQuoteDialogWidth, WdActive->y() + WdActive->height());
  // Right after the tab control, before the buttons.
  QWidget::setTabOrder(WdActive, Ok());
  // Qt links one pair per call, so the pairs are given in chain order: WdActive, Ok, Again,
  // Cancel. Given in another order, a later call could break an earlier link.
  QWidget::setTabOrder(Ok(), Again);
  QWidget::setTabOrder(Again, Cancel());
}

TdlgTransRpsQuoteA::~TdlgTransRpsQuoteA() = default;

QString TdlgTransRpsQuoteA::DefaultTransName() { return kQuote; }

QString TdlgTransRpsQuoteA::ConfirmPrompt() { return foundation::ConstText(QStringLiteral("ConfirmRpsQuote")); }

void TdlgTransRpsQuoteA::FormCreate() {
  SetTransactionName(kQuote);
  // The filter and the frame options are set before the base FormCreate, so that whatever it
  // starts already finds them. The mask has the single bit 0x10000 (1 << 16), so any-bit-set means
  // just that bit.
  frmSec->OrderMethods().Add(kRpsQuoteOrderMethods, foundation::mmAnyBitSet);
  frmSec->SetShowCurrencyID(true);
  frmSettl->lcSettleCode->SetListFields(QStringLiteral("SettleCode;SettleDate;Description"));
  frmPrice->SetHidePriceInfo(true);
  TdlgBaseHBBuySell::FormCreate();
}

void TdlgTransRpsQuoteA::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHBBuySell::DisplayParams(Params);
  // Only the exact text Y ticks the box. Null Params, a missing parameter or any other text
  // unticks it, so nothing stays from an earlier display.
  WdActive->setChecked(Params && Params->Find(kWithdrawFlag) &&
                       rtl::VarToStr(Params->Get(kWithdrawFlag)) == QLatin1String("Y"));
}

void TdlgTransRpsQuoteA::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHBBuySell::GatherParams(Params);
  // Put in both cases: an unticked box is sent as N, not left out as an empty start discount is in
  // the other dialog.
  Params->Put(kWithdrawFlag, Variant(WdActive->isChecked() ? QStringLiteral("Y") : QStringLiteral("N")));
}

// ---- TdlgTransExtRepoQuoteA ----

TdlgTransExtRepoQuoteA::TdlgTransExtRepoQuoteA(const transactions::TTransactionDialogArgs& Args)
    : TdlgBaseHBBuySell(Args) {
  setObjectName(QStringLiteral("dlgTransExtRepoQuoteA"));
  SetCaption(ExtRepoText(QStringLiteral("Enter ${ext_repo} Quote")));
  frmSec = WithName(new elements::TfrmTransElemSecSettlA(BuySell), "frmSec");  // owned by the tab control
  frmSettleCode =
      WithName(new elements::TfrmTransElemSettleCodeA(BuySell), "frmSettleCode");  // owned by the tab control
  // From here y is the running top of the next block; each block adds its own height to it, so the
  // blocks must be placed in the order they appear on the screen.
  int y = StackFrames({frmSec, frmSettleCode}, 8, 34);

  // The first part: the money or the lots.
  Repo1 = WithName(new QWidget(BuySell), "Repo1");  // owned by the tab control
  auto* title =
      WithName(new QLabel(QStringLiteral(" REPO trade first part "), Repo1), "Caption");  // owned by the group
  QFont bold = title->font();
  bold.setBold(true);
  title->setFont(bold);
  title->setGeometry(0, 0, kQuoteDialogWidth - 32, 17);
  frmRepoValue = WithName(new elements::TfrmTransElemRepoValue(Repo1), "frmRepoValue");  // owned by the group
  frmQty = WithName(new transactions::TfrmTransElemQtyBaseA(Repo1), "frmQty");           // owned by the group
  // Coordinates are now relative to Repo1: the frames start at 20, below the title of 17 pixels,
  // and the returned bottom serves as the height of the group. The width of 388 (420 - 32) is
  // shared by the group and its title.
  const int repo1Bottom = StackFrames({frmRepoValue, frmQty}, 0, 20);
  Repo1->setGeometry(8, y, kQuoteDialogWidth - 32, repo1Bottom);
  y += Repo1->height() + kStackGap;

  frmRepo2 = WithName(new transactions::TfrmTransElemRepo2(BuySell), "frmRepo2");  // owned by the tab control
  y = StackFrames({frmRepo2}, 8, y);
  StartDiscount =
      elements::AddFrameLabel(BuySell, "StartDiscount", QStringLiteral("Start discount, %"), QRect(8, y + 3, 120, 16));
  edStart = WithName(new controls::TZarelNumberEdit(BuySell), "edStart");  // owned by the tab control
  edStart->SetFormat(controls::nefFixed);
  // The options are read, extended and set back, so that the ones already on stay on; the start
  // discount may be below zero.
  controls::TNumberEditOptions options = edStart->Options();
  options.Include(controls::neoNegativeAllowed);
  edStart->SetOptions(options);
  edStart->setGeometry(132, y, 106, 22);
  StartDiscount->setBuddy(edStart);
  y += 22 + kStackGap;
  frmMktPrice = WithName(new elements::TfrmTransElemMktPrice(BuySell), "frmMktPrice");  // owned by the tab control
  frmRepo2Params =
      WithName(new elements::TfrmTransElemRepo2Params(BuySell), "frmRepo2Params");  // owned by the tab control
  const int bottom = StackFrames({frmMktPrice, frmRepo2Params}, 8, y) + 4;
  PlaceBuySellTabs(this, kQuoteDialogWidth, bottom);
  PlaceBuySellButtons(this, kQuoteDialogWidth, bottom);
}

TdlgTransExtRepoQuoteA::~TdlgTransExtRepoQuoteA() = default;

QString TdlgTransExtRepoQuoteA::DefaultTransName() { return kExtRepoQuote; }

QString TdlgTransExtRepoQuoteA::ConfirmPrompt() {
  return ExtRepoText(foundation::ConstText(QStringLiteral("ConfirmExtRepoQuote")));
}

void TdlgTransExtRepoQuoteA::FormCreate() {
  SetTransactionName(kExtRepoQuote);
  // The mask is again a single bit, 0x10000000 (1 << 28).
  frmSec->OrderMethods().Add(kExtRepoQuoteOrderMethods, foundation::mmAnyBitSet);
  frmSec->SetShowCurrencyID(true);
  // A quote may be entered by its REPO value alone.
  frmQty->SetRequireValue(transactions::rvAny);
  // Decimals for the time before a security is chosen; SecurityChanged sets the precision from the
  // security itself.
  transactions::ApplyPriceEditDecimals(edStart, Market());
  TdlgBaseHBBuySell::FormCreate();
}

void TdlgTransExtRepoQuoteA::FormShow() {
  TdlgBaseHBBuySell::FormShow();
  // In Qt isHidden() is also true for a child that has simply not been shown yet. The explicit
  // show/hide attribute tells a frame that was hidden on purpose from such a one.
  const bool hidden = frmRepo2Params->testAttribute(Qt::WA_WState_ExplicitShowHide) && frmRepo2Params->isHidden();
  // The height is taken off once only: without fShrunk each further showing would cut another 18
  // pixels.
  if (!hidden || fShrunk) return;
  fShrunk = true;
  // The tab control, the panel, the buttons and the dialog all give up the same 18 pixels, so the
  // gaps between them stay; a button at y 500 goes to 482.
  BuySell->resize(BuySell->width(), BuySell->height() - kRepo2ParamsHeight);
  BuySellPanel->resize(BuySellPanel->width(), BuySellPanel->height() - kRepo2ParamsHeight);
  for (QWidget* button : {static_cast<QWidget*>(Ok()), static_cast<QWidget*>(Again), static_cast<QWidget*>(Cancel())})
    button->move(button->x(), button->y() - kRepo2ParamsHeight);
  resize(width(), height() - kRepo2ParamsHeight);
}

void TdlgTransExtRepoQuoteA::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHBBuySell::DisplayParams(Params);
  // Without the parameter the edit is cleared, so that the discount of an earlier display is not
  // sent with this one.
  if (Params && Params->Find(kStartDiscount))
    transactions::DisplayNumberParam(edStart, Params->Get(kStartDiscount), false);
  else
    edStart->Clear();
}

void TdlgTransExtRepoQuoteA::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHBBuySell::GatherParams(Params);
  // An edit that holds no number adds nothing to Params; zero is a number and is put.
  if (transactions::HoldsNumber(edStart)) Params->Put(kStartDiscount, Variant(edStart->AsFixed()));
}

void TdlgTransExtRepoQuoteA::Validate(table::TVyxParams* Params, bool& Ok) {
  TdlgBaseHB::Validate(Params, Ok);
  // The parameter Ok hides the dialog's Ok() button inside this method. The discount is looked at
  // only when the base has accepted the rest, and an empty one is accepted.
  if (!Ok || !transactions::HoldsNumber(edStart)) return;
  // The value is checked under the name DISCOUNT, although it travels as STARTDISCOUNT.
  if (ValidateParameter(QStringLiteral("DISCOUNT"), Variant(edStart->AsFixed()), Params)) return;
  Ok = false;
  // The focus goes to the edit only when it can take it; the refusal stands either way.
  if (edStart->isEnabled() && edStart->isVisible()) edStart->setFocus();
}

void TdlgTransExtRepoQuoteA::SecurityChanged(table::TVyxRecord* SecRow) {
  TdlgBaseHBBuySell::SecurityChanged(SecRow);
  marketdata::TZarelIface* market = Market();
  marketdata::TSecuritiesTable* securities = market ? market->Securities() : nullptr;
  // With no security there is neither a precision nor a step to hold the discount to, so it is
  // dropped.
  if (!SecRow || !securities) {
    edStart->Clear();
    return;
  }
  // Precision and increment come first, because AdjustToStep is handed only the edit and has to
  // find the new security's step in it.
  edStart->SetPrecision(securities->Decimals(SecRow));
  edStart->SetIncrement(securities->MinStep(SecRow, true));
  // A security without a step has no multiples to keep to.
  if (edStart->Increment() > 0) transactions::AdjustToStep(edStart, false, false);
}

// ---- Registration ----

void RegisterQuoteDialogs() {
  // A dialog is made by this text, so it has to stay the same as the name callers ask for.
  transactions::RegisterHBDialog<TdlgTransRpsQuoteA>(QStringLiteral("TdlgTransRpsQuoteA"));
  transactions::RegisterHBDialog<TdlgTransExtRepoQuoteA>(QStringLiteral("TdlgTransExtRepoQuoteA"));
}

}  // namespace edition
