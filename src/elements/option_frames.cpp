/*
 * Transaction dialog frames that carry single order parameters between a TVyxParams and their
 * controls: lookups, check boxes, a date and a lifetime. InitializeControls decides visibility and
 * binds lists, DisplayParams shows the stored values, GatherParams puts the entered ones back, and
 * FinalizeControls lets the lists' views go. A parameter that is off or not chosen is mostly left
 * unwritten instead of being written empty. The trade type frame also depends on the user chosen
 * in the member frame and follows that frame's changes. Lookup views belong to their frame and
 * must outlive the list's use of them.
 */
#include "elements/option_frames.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QRadioButton>
#include <QTimeEdit>
#include <cmath>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "elements/firm_frames.h"
#include "elements/frame_helpers.h"
#include "elements/member_frames.h"
#include "forms/task_dialog.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/library/facade_calls.h"
#include "rtl/date_time.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/params.h"
#include "table/record.h"
#include "table/view.h"
#include "transactions/transaction_dialog.h"

namespace elements {

namespace {

const QString kOptionCcpTradeType = QStringLiteral("CCPTRADETYPE");
const QString kOptionRmCheckFlags = QStringLiteral("RMCHECKFLAGS");
const QString kOptionTransferType = QStringLiteral("TRANSFERTYPE");
// A single blank, not an empty string: it is the key shown for no trade type and the flag sent
// when neither limit box is ticked.
const QString kOptionBlank = QStringLiteral(" ");

bool OptionHasValue(const rtl::Variant& Value) { return !Value.IsEmpty() && !Value.IsNull(); }

// Only the calendar day survives; a time of day in Value is dropped.
QDate OptionDateOf(rtl::TDateTime Value) {
  int year = 0, month = 0, day = 0;
  rtl::DecodeDate(Value, year, month, day);
  return QDate(year, month, day);
}

}  // namespace

// ---- TfrmTransElemCcpTradeType ----

TfrmTransElemCcpTradeType::TfrmTransElemCcpTradeType(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmTransElemCcpTradeType"));
  resize(320, 24);
  Text = AddFrameLabel(this, "Text", QStringLiteral("Liability trade type:"), {0, 3, 110, 16});
  // Key and list field set here hold for CCPTRADETYPES; InitializeControls changes both when it
  // has to use the enumeration table.
  lcList = AddFrameLookup(this, "lcList", kOptionCcpTradeType, QStringLiteral("SHORTDESCRIPTION"), controls::lcsDropDownList,
                          0, {114, 0, 206, 21});
  Text->setBuddy(lcList);
  lcList->SetColumnsHeader(false);
  lcList->SetAutoDropDownCount(true);
}

// The view is a member and goes before the child widgets do, so the list must let go of it here.
TfrmTransElemCcpTradeType::~TfrmTransElemCcpTradeType() { lcList->SetListSource(nullptr); }

// Decides only whether the list is filled; whether the frame is enabled is up to
// UpdateEnabledState.
bool TfrmTransElemCcpTradeType::Supported() const { return Dialog()->HasTransactionField(kOptionCcpTradeType); }

void TfrmTransElemCcpTradeType::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  transactions::TdlgBaseHB* dialog = Dialog();
  // The member frame may be absent; the pointer is then null and UpdateEnabledState treats that as
  // no user.
  dialog->FindFrame(fMemberFrame);
  table::TVyxStore* store = dialog->Store();
  fTable = store->Tables()->FindTable(QStringLiteral("CCPTRADETYPES"));
  // Without CCPTRADETYPES the enumeration serves instead. Its columns are ID and TEXT, and a
  // choice becomes required, so InputAccepted then insists on a current row.
  if (!fTable) {
    fTable = store->Tables()->FindTable(QStringLiteral("ENUM_CCPTRADETYPE"));
    lcList->SetKeyField(QStringLiteral("ID"));
    lcList->SetListFields(QStringLiteral("TEXT"));
    SetRequireValue(transactions::rvNotNull);
  }
  if (fTable && Supported()) {
    // KeyField is read here, so the switch to ID above has to come first.
    fView.reset(fTable->Select(lcList->KeyField(), QString()));
    lcList->SetListSource(fView.get());
  }
  // Runs last because it needs the member frame found above and may set the key of the list just
  // bound.
  UpdateEnabledState(FrameEnabled());
}

void TfrmTransElemCcpTradeType::FinalizeControls() {
  TfrmBaseTransElem::FinalizeControls();
  // The list is detached before its view is released, else it would point to a view that is gone.
  lcList->SetListSource(nullptr);
  fView.reset();
}

// The frame is on only while it is enabled itself and the member frame's current user has a
// USERTYPE sharing a bit with kCcpUserType. No member frame, no user or a Null type turns it off.
void TfrmTransElemCcpTradeType::UpdateEnabledState(bool Enabled) {
  TfrmBaseTransElem::UpdateEnabledState(Enabled);
  table::TVyxRecord* user = fMemberFrame ? fMemberFrame->lcUser->CurrentRow() : nullptr;
  const rtl::Variant type = user ? user->GetDataN(QStringLiteral("USERTYPE")) : rtl::Variant();
  const bool on = FrameEnabled() && OptionHasValue(type) && (type.ToInt64() & kCcpUserType) != 0;
  SetEnabled(on);
  // Drops an earlier choice, so that it does not reappear when a user of the right type is picked
  // later.
  if (!on) lcList->SetKeyValue(kOptionBlank);
}

// Control is not looked at: a change anywhere in the member frame tests the user again.
void TfrmTransElemCcpTradeType::FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmBaseTransElem::FrameChanged(Frame, Control);
  if (Frame != nullptr && Frame == fMemberFrame) UpdateEnabledState(FrameEnabled());
}

void TfrmTransElemCcpTradeType::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  // No Params, no entry, an Empty and a Null value all end up as the blank key.
  const rtl::Variant value = Params && Params->Find(kOptionCcpTradeType) ? Params->Get(kOptionCcpTradeType) : rtl::Variant();
  lcList->SetKeyValue(OptionHasValue(value) ? value : rtl::Variant(kOptionBlank));
}

void TfrmTransElemCcpTradeType::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  // When disabled or without a row nothing is put, and an entry already in Params stays as it is.
  if (isEnabled() && lcList->CurrentRow()) Params->Put(kOptionCcpTradeType, lcList->KeyValue());
}

bool TfrmTransElemCcpTradeType::InputAccepted() {
  return RequireValue() == transactions::rvAny || lcList->CurrentRow() != nullptr;
}

// ---- TfrmTransElemRmCheckTransfer ----

TfrmTransElemRmCheckTransfer::TfrmTransElemRmCheckTransfer(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmTransElemRmCheckTransfer"));
  resize(320, 42);
  DontCheckSL = AddFrameCheckBox(this, "DontCheckSL", QStringLiteral("Normal transfer, do not check Single Limit"),
                                 {0, 0, 320, 19});
  DontCheckAll = AddFrameCheckBox(this, "DontCheckAll",
                                  QStringLiteral("Normal transfer, do not check any limits at all"), {0, 21, 320, 19});
  for (QCheckBox* box : {DontCheckSL, DontCheckAll})
    connect(box, &QCheckBox::clicked, this, [this, box] { DontCheckAllClick(box); });
}

TfrmTransElemRmCheckTransfer::~TfrmTransElemRmCheckTransfer() = default;

// A name set on the frame wins over the dialog's own.
QString TfrmTransElemRmCheckTransfer::TransactionName() const {
  return fTransactionName.isEmpty() ? Dialog()->TransactionName() : fTransactionName;
}

void TfrmTransElemRmCheckTransfer::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  marketdata::TZarelIface* market = Dialog()->Market();
  marketdata::TZarelMessage* transaction = market ? market->Transactions()->FindMessage(TransactionName()) : nullptr;
  // Without a market, a known transaction or its RMCHECKFLAGS input field the frame is hidden.
  // DisplayParams and GatherParams take that as the sign to leave the flags alone.
  setVisible(transaction && transaction->Input()->FindField(kOptionRmCheckFlags) != nullptr);
}

void TfrmTransElemRmCheckTransfer::UpdateEnabledState(bool Enabled) {
  TfrmBaseTransElem::UpdateEnabledState(Enabled);
  SetEnabled(FrameEnabled());
  if (FrameEnabled()) return;
  // While the flag is up DontCheckAllClick returns at once; the guard lowers it on every way out,
  // exceptions included.
  fChecking = true;
  rtl::ScopeGuard done([this] { fChecking = false; });
  DontCheckSL->setChecked(false);
  DontCheckAll->setChecked(false);
}

void TfrmTransElemRmCheckTransfer::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  // isHidden tells of an explicit hide, so a frame in a dialog not yet on screen still counts as
  // shown; isVisible would not.
  if (isHidden()) return;
  fChecking = true;
  rtl::ScopeGuard done([this] { fChecking = false; });
  const QString flags = ParamText(Params, kOptionRmCheckFlags);
  // Only the first character counts: "U" ticks the single limit box, "C" the other, and a blank or
  // missing value neither. Both can never be ticked from here.
  DontCheckSL->setChecked(flags.startsWith(u'U'));
  DontCheckAll->setChecked(flags.startsWith(u'C'));
}

void TfrmTransElemRmCheckTransfer::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  // The transfer type is the trading system's to decide: whatever another
  // frame put there is replaced by a hidden Null.
  Params->Put(kOptionTransferType, rtl::Variant::Null())->SetVisible(false);
  // Comes after the Put above on purpose: the transfer type is replaced even when this frame is
  // hidden.
  if (isHidden()) return;
  // Mirrors DisplayParams, so a shown "U" or "C" is gathered as the same letter; two clear boxes
  // give the blank.
  Params->Put(kOptionRmCheckFlags, DontCheckSL->isChecked()    ? QStringLiteral("U")
                             : DontCheckAll->isChecked() ? QStringLiteral("C")
                                                         : kOptionBlank);
}

// Clears the box that was not clicked. The clicked one keeps its new state, so at most one is
// ticked and both may be clear.
void TfrmTransElemRmCheckTransfer::DontCheckAllClick(QObject* Sender) {
  if (fChecking) return;
  fChecking = true;
  rtl::ScopeGuard done([this] { fChecking = false; });
  (Sender == DontCheckSL ? DontCheckAll : DontCheckSL)->setChecked(false);
}

// ---- TfrmTransElemDate ----

TfrmTransElemDate::TfrmTransElemDate(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmTransElemDate"));
  resize(320, 24);
  Check = AddFrameCheckBox(this, "Check", QStringLiteral("Check"), {0, 2, 110, 19});
  dtDate = new QDateEdit(this);  // owned by the frame
  dtDate->setObjectName(QStringLiteral("dtDate"));
  dtDate->setGeometry(114, 0, 100, 21);
  dtDate->setEnabled(false);
  fDateLabel = new QLabel(this);  // owned by the frame
  fDateLabel->setObjectName(QStringLiteral("DateLabel"));
  fDateLabel->hide();
  // toggled, unlike clicked, also fires when code changes the box, which keeps the date field in
  // step then too.
  connect(Check, &QCheckBox::toggled, this, [this] { CheckClick(Check); });
}

TfrmTransElemDate::~TfrmTransElemDate() = default;

void TfrmTransElemDate::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  // The label copies the box's font, place and text at this moment, so a caption must be set on
  // Check before this call. A hidden box later tells DisplayParams and GatherParams that the date
  // is not optional.
  Check->setVisible(DateLabelStyle == dlsCheck);
  fDateLabel->setFont(Check->font());
  fDateLabel->setGeometry(Check->geometry());
  fDateLabel->setText(Check->text());
  fDateLabel->setVisible(DateLabelStyle == dlsLabel);
  dtDate->setDate(QDate::currentDate());
}

// The trading system's day where its time is known, else the local one. The floor cuts the time of
// day: 45000.75 becomes 45000.
rtl::TDateTime TfrmTransElemDate::DefaultDate() const {
  marketdata::IIvraFacade* facade = FrameFacade(Dialog());
  const rtl::TDateTime system = facade ? facade->SystemDateTime() : 0;
  return system == 0 ? rtl::Date() : std::floor(system);
}

void TfrmTransElemDate::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  if (isHidden()) return;
  const rtl::TDateTime fallback = DefaultDate();
  const rtl::Variant value = Params && Params->Find(fParamName) ? Params->Get(fParamName) : rtl::Variant();
  // A Null entry counts as not given: the default date is shown and the box stays clear.
  const bool given = Params && Params->Find(fParamName) && !value.IsNull();
  try {
    SetDate(given ? value : rtl::Variant::FromDate(fallback));
    if (!Check->isHidden()) {
      Check->setChecked(given);
      // Set explicitly because toggled fires only on a change; a box that already had this state
      // would not update the field.
      dtDate->setEnabled(given);
    } else {
      dtDate->setEnabled(true);
    }
  } catch (const std::exception&) {
    // A stored value that is no date must not keep the dialog from opening:
    // the frame offers the default date, not ticked.
    Check->setChecked(false);
    dtDate->setEnabled(false);
    dtDate->setDate(OptionDateOf(fallback));
  }
}

void TfrmTransElemDate::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  if (isHidden()) return;
  // Without a box the date is always put; with a clear box nothing is, and an existing entry
  // stays.
  if (Check->isHidden() || Check->isChecked()) Params->Put(fParamName, GetDate());
}

rtl::Variant TfrmTransElemDate::GetDate() {
  const QDate date = dtDate->date();
  return rtl::Variant::FromDate(rtl::EncodeDate(date.year(), date.month(), date.day()));
}

void TfrmTransElemDate::SetDate(const rtl::Variant& Value) { dtDate->setDate(OptionDateOf(Value.ToDateTime())); }

void TfrmTransElemDate::CheckClick(QObject*) { dtDate->setEnabled(Check->isChecked()); }

// ---- TfrmTransElemLifeTime ----

TfrmTransElemLifeTime::TfrmTransElemLifeTime(QWidget* Parent) : TfrmTransElemTime(Parent) {
  setObjectName(QStringLiteral("frmTransElemLifeTime"));
  Check->setText(QStringLiteral("Lifetime"));
  SetParamName(QStringLiteral("LIFETIME"));
  TimeLabelStyle = tlsLabel;
}

TfrmTransElemLifeTime::~TfrmTransElemLifeTime() = default;

// Seconds since midnight: 01:02:03 gives 3600 + 120 + 3 = 3723.
rtl::Variant TfrmTransElemLifeTime::TimeToValue() {
  const QTime time = dtTime->time();
  return rtl::Variant(int64_t(time.hour()) * 3600 + time.minute() * 60 + time.second());
}

// Splits seconds back into a time: 3723 gives 1 h, (3723 - 3600) / 60 = 2 min and 3 s. 90000 gives
// 25 h, which is kept in fRefused for Validate.
void TfrmTransElemLifeTime::ValueToTime(const rtl::Variant& Value) {
  try {
    const int64_t seconds = Value.ToInt64();
    const int64_t h = seconds / 3600;
    const int64_t m = (seconds - 3600 * h) / 60;
    const int64_t s = seconds - 3600 * h - 60 * m;
    // A lifetime of a day or more cannot be edited as a time of day; it is
    // kept aside so that the dialog refuses to send the order without it.
    if (h >= 24) fRefused = Value;
    const QTime shown{int(h), int(m), int(s)};
    // QTime with an hour of 24 or more is invalid, so such a lifetime appears as 00:00:00.
    dtTime->setTime(shown.isValid() ? shown : QTime(0, 0));
  } catch (const std::exception&) {
    // Not a number: no lifetime, as when none was given.
    dtTime->setTime(QTime(0, 0));
  }
}

void TfrmTransElemLifeTime::DisplayParams(table::TVyxParams* Params) {
  // Cleared before the base displays, so that a refusal from earlier parameters does not linger
  // while ValueToTime can still set a new one.
  fRefused = rtl::Variant();
  TfrmTransElemTime::DisplayParams(Params);
}

QString LifeTimeRefusedText(const rtl::Variant& Value) {
  return rtl::Format(QStringLiteral("The order's lifetime of %s seconds is a day or longer and cannot be shown here. "
                                    "Enter a lifetime of at most 23:59:59."),
                     Value.ToString());
}

// A lifetime of 90000 shows as 00:00:00 and is refused until another time is entered. fRefused
// itself stays set, so going back to 00:00:00 is refused again.
bool TfrmTransElemLifeTime::Validate(table::TVyxParams* Params) {
  if (!TfrmTransElemTime::Validate(Params)) return false;
  // Until the user enters a lifetime of their own, sending would drop the
  // order's lifetime without a word.
  if (fRefused.IsEmpty() || dtTime->time() != QTime(0, 0)) return true;
  forms::TaskMessageDlgFor(this, LifeTimeRefusedText(fRefused), forms::mtError, {forms::mrOk}, 0, forms::mrOk, nullptr,
                           QString());
  dtTime->setFocus();
  return false;
}

// ---- TfrmTransElemCreditDebit ----

TfrmTransElemCreditDebit::TfrmTransElemCreditDebit(QWidget* Parent) : TfrmTransElemBuySell(Parent) {
  setObjectName(QStringLiteral("frmTransElemCreditDebit"));
  // Only the captions differ; Credit takes the place of buy and Debit that of sell.
  OptionBuy->setText(QStringLiteral("Credit"));
  OptionSell->setText(QStringLiteral("Debit"));
}

TfrmTransElemCreditDebit::~TfrmTransElemCreditDebit() = default;

// ---- TfrmTransElemLookup ----

TfrmTransElemLookup::TfrmTransElemLookup(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmTransElemLookup"));
  resize(320, 24);
  Text = AddFrameLabel(this, "Text", QStringLiteral("Text:"), {0, 3, 110, 16});
  lcList = AddFrameLookup(this, "lcList", QStringLiteral("ID"), QStringLiteral("NAME;ID"), controls::lcsDropDownList, 0,
                          {114, 0, 206, 21});
  Text->setBuddy(lcList);
  lcList->SetSortable(true);
  lcList->SetAutoDropDownCount(true);
  if (QLineEdit* edit = lcList->findChild<QLineEdit*>()) SelectAllOnEntry(edit);
}

TfrmTransElemLookup::~TfrmTransElemLookup() { lcList->SetListSource(nullptr); }

// Needs the frame to be in its dialog already. Before InitializeControls the table is only
// remembered; afterwards a new name binds the list at once, while the same name does nothing.
void TfrmTransElemLookup::SetTableName(const QString& Value) {
  if (Value == fTableName) return;
  fTableName = Value;
  transactions::TdlgBaseHB* dialog = Dialog();
  connection::TIvraManager* manager = dialog->Manager();
  fTable = manager ? manager->NeedVyxTable(Value) : dialog->Store()->Tables()->GetTable(Value);
  if (fInitialized) BindTable();
}

// Asks for the table's data where needed, then builds a fresh view for the list. Runs from
// InitializeControls and from a later SetTableName.
void TfrmTransElemLookup::BindTable() {
  if (!fTable) return;
  // An enumeration is held locally; the trading system has nothing to send.
  if (!fTable->Name().startsWith(QLatin1String("ENUM_")))
    if (marketdata::IIvraFacade* facade = FrameFacade(Dialog())) {
      const table::TVyxParams none;
      // Loaded by the name it was asked for: a table of another session
      // ("aux:CPLIST") is that session's, not the principal one's.
      facade->LoadTable(fTableName.isEmpty() ? fTable->Name() : fTableName, &none, false, {}, marketdata::tltLoad, 0);
    }
  const QStringList fields = lcList->ListFields().split(u';');
  // The view is sorted by the list field in use: with "NAME;ID", index 0 sorts by NAME and 1 by
  // ID. An index outside the fields leaves the sort empty.
  const int index = lcList->ListIndex();
  const QString sort = index >= 0 && index < fields.size() ? fields.at(index) : QString();
  // Detached first, because the reset below releases the view the list may still be using.
  lcList->SetListSource(nullptr);
  fView.reset(fTable->SelectA(sort, QString(), [this](table::TVyxView* Sender, table::TVyxRecord* Row, bool& Accept) {
    AcceptRecord(Sender, Row, Accept);
  }));
  lcList->SetListSource(fView.get());
}

// LookupAccept, when set, decides alone; without it every row is listed.
void TfrmTransElemLookup::AcceptRecord(table::TVyxView* Sender, table::TVyxRecord* Record, bool& Accept) {
  if (LookupAccept)
    LookupAccept(Sender, Record, Accept);
  else
    Accept = true;
}

void TfrmTransElemLookup::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  fInitialized = true;
  BindTable();
}

void TfrmTransElemLookup::FinalizeControls() {
  TfrmBaseTransElem::FinalizeControls();
  lcList->SetListSource(nullptr);
  fView.reset();
  // From here on SetTableName only remembers its table, until the controls are initialized again.
  fInitialized = false;
}

void TfrmTransElemLookup::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  // A missing parameter sets an empty key, so a choice from an earlier display does not remain.
  lcList->SetKeyValue(Params && Params->Find(fParamName) ? Params->Get(fParamName) : rtl::Variant());
}

void TfrmTransElemLookup::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  // Without a current row nothing is put, not even a Null.
  if (lcList->CurrentRow()) Params->Put(fParamName, lcList->KeyValue());
}

bool TfrmTransElemLookup::InputAccepted() {
  return RequireValue() == transactions::rvAny || lcList->CurrentRow() != nullptr;
}

}  // namespace elements
