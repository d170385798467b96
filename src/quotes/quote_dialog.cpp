/*
 * Builds the quote entry form in two stages: the constructor makes and places the controls, and
 * FormCreate binds them to tables and parameters and attaches the change handlers. Securities are
 * filtered through a view of SECURITIES limited to the quote boards. Each change of addressee
 * passes through AddresseeChanged or CpAllClick, which clear the competing choice under a shared
 * flag, and ends in UpdateCpAll, which derives the tick from the two lookups. InputAccepted checks
 * the same three controls once more before the quote may go out.
 */
#include "quotes/quote_dialog.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "elements/frame_helpers.h"
#include "elements/option_frames.h"
#include "elements/time_frames.h"
#include "forms/application.h"
#include "quotes/cplist_editor.h"
#include "quotes/quote_boards.h"
#include "quotes/quote_packet_frames.h"
#include "quotes/quotes_module.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view_filter.h"
#include "transactions/transaction_dialog.h"

namespace quotes {

namespace {

using table::TVyxRecord;

QString QuoteText(const char* Text) { return QString::fromLatin1(Text); }

constexpr int kFrameLeft = 8;
constexpr int kPanelWidth = 421;
constexpr int kPriceLength = 17;

// Judged by the row the list stands on and not by its key value, so a key that leads to no row
// counts as no choice.
bool LookupChosen(elements::TfrmTransElemLookup* Frame) { return Frame->lcList->CurrentRow() != nullptr; }

}  // namespace

TdlgTransQuoteQuote::TdlgTransQuoteQuote(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHBBuySell(Args) {
  setObjectName(QStringLiteral("dlgTransQuoteQuote"));
  SetCaption(QStringLiteral("Enter Quote"));
  Ok()->setText(QStringLiteral("Enter Quote"));
  // The running top edge: each frame is placed at y and then adds its own height and a gap, so a
  // frame inserted here moves all that follow, the buttons and the form's height included.
  int y = 34;
  frmSec = new elements::TfrmTransElemLookup(BuySell);  // owned by the tab control
  frmSec->setObjectName(QStringLiteral("frmSec"));
  frmSec->Text->setText(QStringLiteral("Security:"));
  frmSec->lcList->SetKeyField(QuoteText("SECCODE"));
  frmSec->lcList->SetListFields(QuoteText("SHORTNAME;SECCODE"));
  frmSec->move(kFrameLeft, y);
  y += frmSec->height() + 6;

  Counterparty = new QGroupBox(QStringLiteral(" Addressee "), BuySell);  // owned by the tab control
  Counterparty->setObjectName(QStringLiteral("Counterparty"));
  CpAll = new QCheckBox(QStringLiteral("All"), Counterparty);  // owned by the group
  CpAll->setObjectName(QStringLiteral("CpAll"));
  CpAll->setGeometry(8, 20, 200, 17);
  frmCpFirm = new elements::TfrmTransElemLookup(Counterparty);  // owned by the group
  frmCpFirm->setObjectName(QStringLiteral("frmCpFirm"));
  frmCpFirm->Text->setText(QStringLiteral("Counterpaty ID:"));
  frmCpFirm->lcList->SetKeyField(QuoteText("FIRMID"));
  frmCpFirm->lcList->SetListFields(QuoteText("FIRMNAME;FIRMID"));
  frmCpFirm->move(0, 42);
  frmCpList = new elements::TfrmTransElemLookup(Counterparty);  // owned by the group
  frmCpList->setObjectName(QStringLiteral("frmCpList"));
  frmCpList->Text->setText(QStringLiteral("Counterpaty List:"));
  frmCpList->lcList->SetKeyField(QuoteText("CPLISTID"));
  frmCpList->lcList->SetListFields(QuoteText("NAME;CPLISTID"));
  frmCpList->move(0, 42 + frmCpFirm->height() + 6);
  // Room for the tick box and two lookup rows: with a frame height of 21 this is 50 + 2 * 27 =
  // 104.
  Counterparty->setGeometry(kFrameLeft, y, 405, 50 + 2 * (frmCpFirm->height() + 6));
  y += Counterparty->height() + 6;

  frmPrice = new elements::TfrmTransElemNumeric(BuySell);  // owned by the tab control
  frmPrice->setObjectName(QStringLiteral("frmPrice"));
  // Both captions travel in one text, split at the bar by FormCreate.
  frmPrice->Description->setText(QStringLiteral("Price:|Price, %:"));
  frmPrice->Numeric->SetFormat(controls::nefFloat);
  frmPrice->Numeric->setMaxLength(kPriceLength);
  frmPrice->Numeric->SetIncrement(0.01);
  frmPrice->move(kFrameLeft, y);
  y += frmPrice->height() + 6;
  frmQty = new elements::TfrmTransElemNumeric(BuySell);  // owned by the tab control
  frmQty->setObjectName(QStringLiteral("frmQty"));
  frmQty->Description->setText(QStringLiteral("Quantity:"));
  frmQty->move(kFrameLeft, y);
  y += frmQty->height() + 12;

  BuySell->setGeometry(8, 8, kPanelWidth, y);
  // The panel starts 26 below the top of the tab control and is shorter by as much, so both end
  // level: with y = 300 it is 274 high.
  BuySellPanel->setGeometry(0, 26, kPanelWidth, y - 26);
  const int buttons = y + 16;
  Ok()->move(8, buttons);
  Again->move(196, buttons);
  Cancel()->move(364, buttons);
  resize(444, buttons + 36);

  // Connected to clicked, which setChecked does not emit, so the ticking done by UpdateCpAll does
  // not come back as a user's click.
  connect(CpAll, &QCheckBox::clicked, this, [this] { forms::Reported([this] { CpAllClick(); }); });
}

TdlgTransQuoteQuote::~TdlgTransQuoteQuote() {
  // The lookups let go of their lists while the dialog still stands: their
  // change handlers must not reach a half-destroyed dialog.
  for (elements::TfrmTransElemLookup* frame : {frmSec, frmCpList, frmCpFirm}) {
    frame->lcList->OnChange = {};
    frame->LookupAccept = {};
  }
}

QString TdlgTransQuoteQuote::DefaultTransName() { return QStringLiteral("aux:QUOTE"); }

void TdlgTransQuoteQuote::FormCreate() {
  table::TVyxTable* securities = elements::DialogTable(this, "SECURITIES");
  fSecBoardFilter = std::make_unique<table::TParamsFilter>(securities);
  table::TVyxParams boards;
  FilterOutQuoteBoards(&boards, QuoteText("SECBOARD"), table::prEQ);
  fSecBoardFilter->Setup(&boards);
  // The view's condition holds this plain pointer. The filter member is declared before the view
  // member, so on destruction the view goes first.
  table::TParamsFilter* filter = fSecBoardFilter.get();
  // Keyed by SECCODE because AcceptSecurity searches it by that single value.
  fSecBoardView.reset(securities->SelectA(
      QuoteText("SECCODE"), QString(), [filter](table::TVyxView*, TVyxRecord* Row, bool& Accept) { Accept = filter->Match(Row); }));

  frmSec->SetTableName(QuoteText("SECUNIQ"));
  frmSec->SetParamName(QuoteText("SECCODE"));
  frmSec->SetRequireValue(transactions::rvNotNull);
  frmSec->LookupAccept = [this](table::TVyxView*, TVyxRecord* Row, bool& Accept) { AcceptSecurity(Row, Accept); };
  frmCpList->SetTableName(QuoteText("aux:CPLIST"));
  frmCpList->SetParamName(QuoteText("CPLISTID"));
  // Only the active addressee lists: deny lists name who may not quote us.
  frmCpList->LookupAccept = [](table::TVyxView*, TVyxRecord* Row, bool& Accept) {
    // Both fields must read "A"; a list with only one of them stays hidden.
    Accept = table::AsString(Row, QuoteText("STATUS")) == QLatin1String("A") &&
             table::AsString(Row, QuoteText("TYPE")) == QLatin1String("A");
  };
  frmCpFirm->SetTableName(QuoteText("FIRMS"));
  frmCpFirm->SetParamName(QuoteText("CPFIRMID"));
  frmPrice->SetValueParamName(QuoteText("PRICE"));
  frmPrice->SetRequireValue(transactions::rvNotNullOrZero);
  const QString label = frmPrice->Description->text();
  // "Price:|Price, %:" splits into "Price:" and "Price, %:"; a text without a bar serves for both
  // cases.
  const qsizetype bar = label.indexOf(u'|');
  sSpotPrice = bar < 0 ? label : label.left(bar);
  sBondPrice = bar < 0 ? label : label.mid(bar + 1);
  frmPrice->Description->setText(sSpotPrice);
  frmQty->SetValueParamName(QuoteText("QUANTITY"));
  frmQty->SetRequireValue(transactions::rvNotNullOrZero);

  // Attached only after the price captions are split, since the security handler writes one of
  // them into the label.
  frmSec->lcList->OnChange = [this](controls::TCustomVyxLookupCombo*) { forms::Reported([this] { frmSeclcListChange(); }); };
  frmCpList->lcList->OnChange = [this](controls::TCustomVyxLookupCombo*) {
    forms::Reported([this] { frmCpListlcListChange(); });
  };
  frmCpFirm->lcList->OnChange = [this](controls::TCustomVyxLookupCombo*) {
    forms::Reported([this] { frmCpFirmlcListChange(); });
  };
  TdlgBaseHBBuySell::FormCreate();
  // Comes after the base class has finished its own creation, so that the tick matches whatever
  // the lookups hold by then.
  UpdateCpAll();
}

void TdlgTransQuoteQuote::AcceptSecurity(TVyxRecord* Row, bool& Accept) {
  const rtl::Variant code = Row->GetDataN(QuoteText("SECCODE"));
  // The lookup lists SECUNIQ, while boards are known to the view of SECURITIES: a code passes when
  // at least one of its rows there lies on a quote board. Without the view no security passes.
  Accept = fSecBoardView && fSecBoardView->Find(table::TVyxRowValues{code}) >= 0;
}

bool TdlgTransQuoteQuote::ListChosen() const { return LookupChosen(frmCpList); }
bool TdlgTransQuoteQuote::FirmChosen() const { return LookupChosen(frmCpFirm); }

// The tick is always computed from the two lookups and never kept as a state of its own; call this
// after anything that may change either of them.
void TdlgTransQuoteQuote::UpdateCpAll() { CpAll->setChecked(!ListChosen() && !FirmChosen()); }

void TdlgTransQuoteQuote::CpAllClick() {
  if (!CpAll->isChecked()) {
    // "All" goes only by choosing a list or a firm.
    UpdateCpAll();
    return;
  }
  // Each SetKeyValue can run the change handlers. After the first one a firm may still be chosen,
  // which unticks "All" for a moment; the closing UpdateCpAll ticks it again once both are empty.
  fChangingAddressee = true;
  frmCpList->lcList->SetKeyValue(rtl::Variant());
  frmCpFirm->lcList->SetKeyValue(rtl::Variant());
  fChangingAddressee = false;
  UpdateCpAll();
}

void TdlgTransQuoteQuote::AddresseeChanged(elements::TfrmTransElemLookup* Changed, elements::TfrmTransElemLookup* Other) {
  // Only a real choice clears the other side. If firm X is set and a list is then picked, X is
  // emptied and "All" stays unticked; emptying the list afterwards clears nothing more and ticks
  // "All".
  if (!fChangingAddressee && LookupChosen(Changed)) {
    fChangingAddressee = true;
    Other->lcList->SetKeyValue(rtl::Variant());
    fChangingAddressee = false;
  }
  UpdateCpAll();
}

void TdlgTransQuoteQuote::frmCpListlcListChange() { AddresseeChanged(frmCpList, frmCpFirm); }

void TdlgTransQuoteQuote::frmCpFirmlcListChange() { AddresseeChanged(frmCpFirm, frmCpList); }

void TdlgTransQuoteQuote::frmSeclcListChange() {
  TVyxRecord* row = frmSec->lcList->CurrentRow();
  // The column is looked for first, as the row's table may lack it. The value is trimmed, so "F "
  // counts as "F"; no row, no column or another value gives the plain price caption.
  const bool percent = row && row->Table()->Columns()->Find(QuoteText("QUOTEBASIS")) &&
                       table::AsString(row, QuoteText("QUOTEBASIS")).trimmed() == QLatin1String("F");
  frmPrice->Description->setText(percent ? sBondPrice : sSpotPrice);
}

void TdlgTransQuoteQuote::DisplayParams(table::TVyxParams* Params) {
  TdlgBaseHBBuySell::DisplayParams(Params);
  // Showing parameters can change the security and the addressee, so the caption and the tick are
  // worked out again from the result.
  frmSeclcListChange();
  UpdateCpAll();
}

void TdlgTransQuoteQuote::GatherParams(table::TVyxParams* Params) { TdlgBaseHBBuySell::GatherParams(Params); }

bool TdlgTransQuoteQuote::InputAccepted() {
  if (!TdlgBaseHBBuySell::InputAccepted()) return false;
  // A list alone gives 1 + 0 + 0 = 1 and passes; a list together with a firm gives 2, nothing at
  // all gives 0, and both are refused.
  const int addressees = int(ListChosen()) + int(FirmChosen()) + int(CpAll->isChecked());
  return addressees == 1;
}

void TdlgTransQuoteQuote::SetupFocus() {
  TdlgBaseHBBuySell::SetupFocus();
  // Focus goes to the first thing still open: the security, then the addressee, then the price.
  // With "All" ticked neither lookup is chosen, so the list gets the focus and not the price.
  if (!LookupChosen(frmSec))
    frmSec->lcList->setFocus();
  else if (ListChosen() != FirmChosen())
    frmPrice->Numeric->setFocus();
  else
    frmCpList->lcList->setFocus();
}

void RegisterQuoteDialogs() {
  // Dialogs are opened by class name, so this must run before the first request to show one.
  transactions::RegisterHBDialog<TdlgTransQuoteQuote>(QLatin1String(kQuoteDialogClass));
  transactions::RegisterNonModalDialogs({QLatin1String(kQuoteDialogClass)});
  RegisterCpListEditor();
  RegisterQuotePacketDialogs();
  WireQuotesModule();
}

}  // namespace quotes
