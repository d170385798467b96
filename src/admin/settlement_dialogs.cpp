/*
 * Builds a family of dialogs that each report on one unsettled trade, over a base that shows the
 * trade and gathers the common parameters. Construction runs base first: it lays out the trade's
 * labels, the member frame and the buttons, and subclasses then add label pairs or whole sections.
 * DisplayParams stores the trade's key and fills the labels from the row found by it; GatherParams
 * and InputAccepted look the row up again by the same key, so DisplayParams has to come first. The
 * installed reports module decides between the plain and the administrator's transaction name and
 * must be set before a name is asked for.
 */
#include "admin/settlement_dialogs.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <QVBoxLayout>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "elements/member_frames.h"
#include "elements/order_option_frames.h"
#include "foundation/text/message_catalogue.h"
#include "rtl/exceptions.h"
#include "rtl/date_time.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/frame_routines.h"
#include "transactions/main_window.h"

namespace admin {

namespace {

// Borrowed, not owned: replacing it deletes nothing, and it is null until a module is installed.
ISettlementReports* gReports = nullptr;

// Reads the bytes as Latin-1, so a literal holding UTF-8 beyond ASCII would come out garbled.
QString L(const char* Text) { return QString::fromLatin1(Text); }

// The confirmation texts are the reports module's, in the shared catalogue.
QString Translated(const char* Key) { return foundation::ConstText(L(Key)); }

QLabel* MakeLabel(QWidget* Parent, const char* Name, const QString& Text) {
  auto* label = new QLabel(Text, Parent);  // owned by Parent
  label->setObjectName(L(Name));
  return label;
}

// The column a caption/value pair shows: the named one, or its display
// column (the text a lookup or an enumeration gives it) when it has one.
table::TVyxColumn* ShownColumn(table::TVyxTable* Table, const QString& Name) {
  // For "FIRMID" this tries "FIRMID.TEXT" first and "FIRMID" second; nullptr means the table has
  // neither.
  table::TVyxTableColumnList* columns = Table->Columns();
  if (table::TVyxColumn* text = columns->Find(Name + QStringLiteral(".TEXT"))) return text;
  return columns->Find(Name);
}

// The date of the row's value in the column as date text; nothing for a null.
void ShowDate(QLabel* Label, table::TVyxRecord* Row, table::TVyxColumn* Column) {
  const rtl::Variant value = Row->GetDataC(Column);
  // The cast to int drops the fraction, so 45000.75 is passed on as 45000. For a null or empty
  // value the label keeps the text it had, at first the dash from AddPair.
  if (!value.IsNull() && !value.IsEmpty()) Label->setText(rtl::DateToStr(int(value.ToDateTime())));
}

// Selects the whole text whenever the edit takes the focus, also by the mouse.
class TSelectOnEntry : public QObject {
public:
  using QObject::QObject;

protected:
  bool eventFilter(QObject* Watched, QEvent* Event) override {
    // The edit is also the timer's context object, so the pending selection is dropped if the edit
    // is destroyed before the event loop gets to it.
    if (Event->type() == QEvent::FocusIn)
      if (auto* edit = qobject_cast<QLineEdit*>(Watched))
        // After the click has placed the caret, which would undo a selection now.
        QTimer::singleShot(0, edit, [edit] { edit->selectAll(); });
    // The base filter returns false, which lets the edit go on to handle the focus event itself.
    return QObject::eventFilter(Watched, Event);
  }
};

}  // namespace

ISettlementReports* SettlementReports() { return gReports; }
// The last call wins; passing nullptr uninstalls the module.
void SetSettlementReports(ISettlementReports* Module) { gReports = Module; }

// ---- TdlgTransBaseUsTrade ----------------------------------------------------------

TdlgTransBaseUsTrade::TdlgTransBaseUsTrade(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
  // Object name, caption and size set here are defaults: a subclass constructor runs afterwards
  // and puts its own over them.
  setObjectName(L("dlgTransBaseUsTrade"));
  SetCaption(L("dlgTransBaseUsTrade"));
  // The panel and its grid must exist before the first AddPair, which fetches the grid from
  // fFields.
  fFields = new QWidget(this);  // owned by the dialog
  fFields->setObjectName(L("pnFields"));
  auto* grid = new QGridLayout(fFields);  // owned by the panel
  grid->setContentsMargins(0, 0, 0, 0);
  grid->setColumnStretch(1, 1);
  // The order of these calls is the order on screen. They take grid rows 0 to 6, so a subclass's
  // first pair lands on row 7.
  AddPair(CpFirm, lbCpFirm, "CpFirm", "lbCpFirm", L("Counterparty:"));
  AddPair(Firm, lbFirm, "Firm", "lbFirm", L("Firm:"));
  AddPair(Sec, lbSec, "Sec", "lbSec", L("Security:"));
  AddPair(Board, lbBoard, "Board", "lbBoard", L("Board:"));
  AddPair(Balance, lbBalance, "Balance", "lbBalance", L("Balance:"));
  AddPair(Amount, lbAmount, "Amount", "lbAmount", L("Amount:"));
  AddPair(TradeNo, lbTradeNo, "TradeNo", "lbTradeNo", L("Trade number:"));
  frmMember = new elements::TfrmTransElemMember(this);  // owned by the dialog
  // The frame's own size becomes its lower limit, so the layout can't squeeze it when the dialog
  // is small.
  frmMember->setMinimumSize(frmMember->size());
  // Made without a parent; addLayout below hands it to the dialog's layout, which then owns it.
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(Ok());
  buttons->addWidget(Cancel());
  auto* layout = new QVBoxLayout(this);  // owned by the dialog
  layout->addWidget(fFields);
  layout->addWidget(frmMember);
  // Takes up the spare height, which keeps the buttons at the bottom edge.
  layout->addStretch();
  layout->addLayout(buttons);
  Ok()->setText(L("Enter Report"));
  resize(378, 258);
}

TdlgTransBaseUsTrade::~TdlgTransBaseUsTrade() = default;

// Caption and Value are the caller's label members, passed by reference and assigned here; they
// hold no usable pointer before this call. The value shows a dash until a row fills it.
void TdlgTransBaseUsTrade::AddPair(QLabel*& Caption, QLabel*& Value, const char* CaptionName, const char* ValueName,
                                   const QString& Text) {
  auto* grid = static_cast<QGridLayout*>(fFields->layout());
  Caption = MakeLabel(fFields, CaptionName, Text);
  Value = MakeLabel(fFields, ValueName, QStringLiteral("-"));
  Value->setTextInteractionFlags(Qt::TextSelectableByMouse);
  grid->addWidget(Caption, fNextRow, 0);
  grid->addWidget(Value, fNextRow, 1);
  ++fNextRow;
}

// The member frame's position is looked up on each call, so sections stack above it in the order
// they are inserted. With the fields at 0 and the frame at 1, the first section goes in at 1 and
// moves the frame to 2.
void TdlgTransBaseUsTrade::InsertSection(QWidget* Section) {
  auto* layout = static_cast<QVBoxLayout*>(this->layout());
  layout->insertWidget(layout->indexOf(frmMember), Section);
}

// Asks the module each time and keeps no copy of the answer.
bool TdlgTransBaseUsTrade::IsAdministrator() const {
  ISettlementReports* reports = SettlementReports();
  VYX_ASSERT(reports, "the settlement dialogs need the reports module");
  return reports->IsAdministrator();
}

// For example NameFor("EARLY_SETTLE", "OPR_EARLY_SETTLE") gives the second name to an
// administrator and the first to anyone else.
QString TdlgTransBaseUsTrade::NameFor(const char* Plain, const char* Administrator) const {
  return L(IsAdministrator() ? Administrator : Plain);
}

// Searches by key on each call. The methods here keep the result in a local and never in a member,
// because a later refresh may drop the row.
table::TVyxRecord* TdlgTransBaseUsTrade::UsTradesRow() const { return FindUsTrade(Store(), fUsTradeKey); }

void TdlgTransBaseUsTrade::ShowPair(QLabel* Caption, QLabel* Value, table::TVyxRecord* Row, const QString& Column,
                                    bool Negative, const QString& Second) {
  table::TVyxColumn* column = ShownColumn(Row->Table(), Column);
  if (!column) return;
  Caption->setText(column->DisplayLabel() + u':');
  QString text = Row->Format(column);
  // The minus is put in front of the formatted text; the record's value is not touched.
  if (Negative) text.prepend(u'-');
  // The second column is looked up by its plain name, without the ".TEXT" preference used for the
  // first, and is left out if the table lacks it.
  if (!Second.isEmpty())
    if (table::TVyxColumn* second = Row->Table()->Columns()->Find(Second)) text += u' ' + Row->Format(second);
  Value->setText(text);
}

void TdlgTransBaseUsTrade::DisplayParams(table::TVyxParams* Params) {
  // The key has to be stored before UsTradesRow is called, as the lookup uses it. Null Params or a
  // missing parameter give an empty key, which also clears the trade of an earlier call.
  const table::TVyxParam* key = Params ? Params->Find(L(kRowPtrParam)) : nullptr;
  fUsTradeKey = key ? rtl::VarToStr(key->Value()) : QString();
  table::TVyxRecord* row = UsTradesRow();
  if (row) {
    table::TVyxTableColumnList* columns = row->Table()->Columns();
    // The clearing firm takes precedence over FIRMID where the table has such a column. The choice
    // settles both the firm passed to the reports module and the one shown in the firm pair. It is
    // made whenever a row is found, which the use of cFirmID further down relies on.
    cFirmID = columns->Find(L("CLEARINGFIRMID"));
    if (!cFirmID) cFirmID = columns->GetName(L("FIRMID"));
    // Done before the base displays Params, so that whatever the module adds is already there when
    // the base reads them.
    if (Params && IsAdministrator()) SettlementReports()->GatherAdminParams(Params, row->GetDataC(cFirmID));
  }
  TdlgBaseHB::DisplayParams(Params);
  // Checked after the base has displayed the parameters: a firm selected by then is locked, while
  // an empty lookup stays open for the user to choose.
  frmMember->lcFirm->setEnabled(frmMember->lcFirm->CurrentRow() == nullptr);
  if (!row) return;
  const QString side = rtl::VarToStr(row->GetDataN(L("BUYSELL")));
  ShowPair(TradeNo, lbTradeNo, row, L("TRADENO"));
  ShowPair(Firm, lbFirm, row, cFirmID->Name());
  ShowPair(CpFirm, lbCpFirm, row, L("CPFIRMID"));
  ShowPair(Board, lbBoard, row, L("SECBOARD"));
  ShowPair(Sec, lbSec, row, L("SECCODE"));
  // The minus marks what the trade's side gives away. Side "S" with balance 100 and amount 2500
  // shows -100 and 2500; side "B" shows 100 and -2500.
  ShowPair(Balance, lbBalance, row, L("PRECISEBALANCE"), side == u"S");
  ShowPair(Amount, lbAmount, row, L("AMOUNT"), side == u"B", L("CURRENCYID"));
}

void TdlgTransBaseUsTrade::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHB::GatherParams(Params);
  // A dialog reports on a single trade, so the count is a constant and is kept out of sight.
  Params->Put(L("NUMTRADES"), rtl::Variant(int32_t(1)))->SetVisible(false);
  // Reads the row as it is now, not as it was when displayed. Without a row both parameters are
  // still put in, as nulls.
  table::TVyxRecord* row = UsTradesRow();
  Params->Put(L("TRADENO"), row ? row->GetDataN(L("TRADENO")) : rtl::Variant::Null());
  Params->Put(L("BUYSELL"), row ? row->GetDataN(L("BUYSELL")) : rtl::Variant::Null());
}

// A dialog opened without a trade has an empty key and depends on the base's verdict alone; the
// row is demanded only when a key was given.
bool TdlgTransBaseUsTrade::InputAccepted() {
  // A trade that left the table (settled, or replaced by a refresh without
  // it) is no row to report on.
  return TdlgBaseHB::InputAccepted() && (fUsTradeKey.isEmpty() || UsTradesRow() != nullptr);
}

// ---- TdlgTransCancelUsTrade --------------------------------------------------------

TdlgTransCancelUsTrade::TdlgTransCancelUsTrade(const transactions::TTransactionDialogArgs& Args)
    : TdlgTransBaseUsTrade(Args) {
  setObjectName(L("dlgTransCancelUsTrade"));
  SetCaption(L("Enter Trade Rejection Report"));
  pnCompensation = new QWidget(this);  // owned by the dialog
  pnCompensation->setObjectName(L("pnCompensation"));
  rgCompBS = new QGroupBox(L(" Compensation "), pnCompensation);
  rgCompBS->setObjectName(L("rgCompBS"));
  // Both buttons have the group box as parent, which makes Qt treat them as mutually exclusive.
  // Paying is preselected, so a side is chosen from the start.
  rbPay = new QRadioButton(L("Pay compensation"), rgCompBS);
  rbPay->setObjectName(L("rbPay"));
  rbPay->setChecked(true);
  rbGet = new QRadioButton(L("Get compensation"), rgCompBS);
  rbGet->setObjectName(L("rbGet"));
  auto* sides = new QHBoxLayout(rgCompBS);  // owned by the group
  sides->addWidget(rbPay);
  sides->addWidget(rbGet);
  neComp = new controls::TZarelNumberEdit(pnCompensation);
  neComp->setObjectName(L("neComp"));
  neComp->SetFormat(controls::nefFixed);
  neComp->SetPrecision(2);
  neComp->SetMaxLength(16);
  neComp->installEventFilter(new TSelectOnEntry(neComp));  // owned by the edit
  Comp = MakeLabel(pnCompensation, "Comp", L("Compensation value:"));
  Comp->setBuddy(neComp);
  auto* value = new QHBoxLayout;
  value->addWidget(Comp);
  value->addWidget(neComp, 1);
  auto* panel = new QVBoxLayout(pnCompensation);  // owned by the panel
  panel->setContentsMargins(0, 0, 0, 0);
  panel->addWidget(rgCompBS);
  panel->addLayout(value);
  InsertSection(pnCompensation);
  // This height includes the compensation panel and is the starting point for the height
  // FormCreate records.
  resize(width(), 346);
}

void TdlgTransCancelUsTrade::FormCreate() {
  TdlgTransBaseUsTrade::FormCreate();
  // The name is set here, whereas the other dialogs supply theirs by overriding DefaultTransName.
  SetTransactionName(NameFor("CANCEL_TRADE", "OPR_CANCEL_USTRADE"));
  // Measured while the panel is still shown. SetCompensationMode computes from it, so this must
  // run before the first DisplayParams; with the initial 0, hiding the panel would ask for a
  // negative height.
  fOriginalHeight = height();
  UpdateEnabled();
}

void TdlgTransCancelUsTrade::SetCompensationMode(TCompensationMode Mode) {
  // An unchanged mode leaves the window alone, so a size the user has dragged it to survives
  // another display.
  if (Mode == fCompensationMode) return;
  fCompensationMode = Mode;
  // Read before the visibility changes. With an original height of 346 and a panel of 88, hiding
  // shrinks the dialog to 258, and showing the panel again restores 346.
  const int panelHeight = pnCompensation->height();
  pnCompensation->setVisible(Mode != cmHidden);
  resize(width(), Mode == cmHidden ? fOriginalHeight - panelHeight : fOriginalHeight);
}

// Depends on both the compensation mode and the dialog mode, so it has to be called again after
// either changes. When a report is being accepted the compensation can be seen but not edited.
void TdlgTransCancelUsTrade::UpdateEnabled() {
  const bool enabled = fCompensationMode == cmAllowed && Mode() != transactions::dmAccept;
  rgCompBS->setEnabled(enabled);
  neComp->setEnabled(enabled);
}

void TdlgTransCancelUsTrade::DisplayParams(table::TVyxParams* Params) {
  TdlgTransBaseUsTrade::DisplayParams(Params);
  table::TVyxRecord* row = UsTradesRow();
  transactions::ITransactionMainWindow* main = transactions::TransactionMainWindow();
  // The '?' stands in when there is no row or main window and matches no case below, so a dialog
  // without a trade ends up with cmAllowed.
  const char16_t instrument = row && main ? main->GetInstrumentType(row) : u'?';
  // The instrument type is tested first: a 'Z' row gets the disabled panel even if its TYPE is
  // "J".
  if (instrument == u'Z')
    SetCompensationMode(cmDisabled);
  else if (row && rtl::VarToStr(row->GetDataN(L("TYPE"))) == u"J")
    SetCompensationMode(cmHidden);
  else
    SetCompensationMode(cmAllowed);
  UpdateEnabled();
  // Comes after UpdateEnabled, so the controls get the right state even when there are no values
  // to show.
  if (fCompensationMode != cmAllowed || !Params) return;
  // The counterparty's side reads mirrored when its report is accepted.
  transactions::DisplayChoiceParam(rgCompBS, L(Mode() == transactions::dmAccept ? " SB" : " BS"),
                                   Params->Get(L("COMPBS")), 0);
  transactions::DisplayNumberParam(neComp, Params->Get(L("COMPVAL")), false);
}

void TdlgTransCancelUsTrade::GatherParams(table::TVyxParams* Params) {
  TdlgTransBaseUsTrade::GatherParams(Params);
  // In the other two modes COMPBS and COMPVAL are left out altogether, not sent as nulls.
  if (fCompensationMode != cmAllowed) return;
  Params->Put(L("COMPBS"), L(rbGet->isChecked() ? "S" : "B"));
  // An edit without a valid number gives null; InputAccepted refuses that state in this mode.
  Params->Put(L("COMPVAL"), neComp->Valid() ? rtl::Variant(neComp->AsCurrency()) : rtl::Variant::Null());
}

bool TdlgTransCancelUsTrade::InputAccepted() {
  if (!TdlgTransBaseUsTrade::InputAccepted()) return false;
  // The compensation counts only while it can be sent, so leftover text in a disabled or hidden
  // edit can't block OK.
  return fCompensationMode != cmAllowed || ((rbPay->isChecked() || rbGet->isChecked()) && neComp->Valid());
}

QString TdlgTransCancelUsTrade::ConfirmPrompt() { return Translated("ConfirmCancelUsTrade"); }

// ---- TdlgTransEarlySettleUsTrade ---------------------------------------------------

TdlgTransEarlySettleUsTrade::TdlgTransEarlySettleUsTrade(const transactions::TTransactionDialogArgs& Args)
    : TdlgTransBaseUsTrade(Args) {
  setObjectName(L("dlgTransEarlySettleUsTrade"));
  SetCaption(L("Enter Trade Early Settlement Report"));
  // These pairs continue the base's grid, on rows 7 and 8 below the trade number.
  AddPair(EarlyDate, lbEarlyDate, "EarlyDate", "lbEarlyDate", L("Early settlement date:"));
  AddPair(DueDate, lbDueDate, "DueDate", "lbDueDate", L("Due settlement date:"));
  resize(width(), 306);
}

void TdlgTransEarlySettleUsTrade::DisplayParams(table::TVyxParams* Params) {
  TdlgTransBaseUsTrade::DisplayParams(Params);
  table::TVyxRecord* row = UsTradesRow();
  if (!row) return;
  table::TVyxTableColumnList* columns = row->Table()->Columns();
  // DUEDATE is preferred, with SETTLEDATE for tables that lack it.
  table::TVyxColumn* due = columns->Find(L("DUEDATE"));
  if (!due) due = columns->GetName(L("SETTLEDATE"));
  ShowDate(lbDueDate, row, due);
  // The early date is the current trade session's, not a value of the trade; without a manager the
  // label keeps its text.
  if (Manager()) lbEarlyDate->setText(rtl::DateToStr(Manager()->TradeSessionDate()));
}

QString TdlgTransEarlySettleUsTrade::ConfirmPrompt() { return Translated("ConfirmEarlySettleUsTrade"); }

QString TdlgTransEarlySettleUsTrade::DefaultTransName() { return NameFor("EARLY_SETTLE", "OPR_EARLY_SETTLE"); }

// ---- TdlgTransOpenRepoSettleUsTrade ------------------------------------------------

TdlgTransOpenRepoSettleUsTrade::TdlgTransOpenRepoSettleUsTrade(const transactions::TTransactionDialogArgs& Args)
    : TdlgTransBaseUsTrade(Args) {
  setObjectName(L("dlgTransOpenRepoSettleUsTrade"));
  SetCaption(L("Enter Open Date REPO Trade Finalization Report"));
  AddPair(OpenRepo2Value, lbOpenRepo2Value, "OpenRepo2Value", "lbOpenRepo2Value", L("Next day buy-back value:"));
  // The value label is called lbDueDate here too, but it shows SETTLEDATE.
  AddPair(SettleDate, lbDueDate, "SettleDate", "lbDueDate", L("Settlement date:"));
  frmRmCheck = new elements::TfrmTransElemRmCheck(this);  // owned by the dialog
  frmRmCheck->setMinimumSize(frmRmCheck->size());
  // Puts the frame between the trade's fields and the member frame.
  InsertSection(frmRmCheck);
  resize(424, 306);
}

void TdlgTransOpenRepoSettleUsTrade::DisplayParams(table::TVyxParams* Params) {
  TdlgTransBaseUsTrade::DisplayParams(Params);
  table::TVyxRecord* row = UsTradesRow();
  if (!row) return;
  table::TVyxTableColumnList* columns = row->Table()->Columns();
  ShowDate(lbDueDate, row, columns->GetName(L("SETTLEDATE")));
  // Takes the first of the two columns the table has. Only the value is set, so the caption stays
  // as the constructor wrote it, unlike with ShowPair; with neither column the value stays too.
  table::TVyxColumn* value = columns->Find(L("OPENREPO2VALUE"));
  if (!value) value = columns->Find(L("REPO2VALUEBALANCE"));
  if (value) lbOpenRepo2Value->setText(row->Format(value));
}

QString TdlgTransOpenRepoSettleUsTrade::ConfirmPrompt() { return Translated("ConfirmOpenRepoSettleUsTrade"); }

QString TdlgTransOpenRepoSettleUsTrade::DefaultTransName() {
  return NameFor("OPENREPO_SETTLE", "OPR_OPENREPO_SETTLE");
}

// ---- TdlgTransTransferSettleUsTrade ------------------------------------------------

TdlgTransTransferSettleUsTrade::TdlgTransTransferSettleUsTrade(const transactions::TTransactionDialogArgs& Args)
    : TdlgTransBaseUsTrade(Args) {
  // Adds no fields and no parameters of its own: display, gathering and the OK check are the
  // base's, and only the caption, the prompt and the transaction name differ.
  setObjectName(L("dlgTransTransferSettleUsTrade"));
  SetCaption(L("Enter Confirmation Trade Settlement Report"));
}

QString TdlgTransTransferSettleUsTrade::ConfirmPrompt() { return Translated("ConfirmTransferSettleUsTrade"); }

QString TdlgTransTransferSettleUsTrade::DefaultTransName() {
  return NameFor("COMPLEX_REPORT", "OPR_COMPLEX_REPORT");
}

// Must run before a dialog is requested by name. The kClassName strings are the lookup keys, so
// changing one also means changing whoever asks for it.
void RegisterSettlementDialogs() {
  transactions::RegisterHBDialog<TdlgTransCancelUsTrade>(L(TdlgTransCancelUsTrade::kClassName));
  transactions::RegisterHBDialog<TdlgTransEarlySettleUsTrade>(L(TdlgTransEarlySettleUsTrade::kClassName));
  transactions::RegisterHBDialog<TdlgTransOpenRepoSettleUsTrade>(L(TdlgTransOpenRepoSettleUsTrade::kClassName));
  transactions::RegisterHBDialog<TdlgTransTransferSettleUsTrade>(L(TdlgTransTransferSettleUsTrade::kClassName));
}

}  // namespace admin
