/*
 * Builds the editor of a single alert row and the viewer that shows alerts, and registers
 * factories for both with the windows module. In the editor, stored values come in through
 * DisplayParams, the chosen field and relation reshape the number editors, and OK runs the
 * warnings, GatherParams and WriteRow in that order, so the row is touched only once the warnings
 * have passed. Fields have to be added before parameters are displayed, because the stored field
 * name is looked up among them. The viewer is a single shared instance, kept in a file-wide
 * pointer, that fills its header and list from the current row.
 */
#include "elements/alert_dialogs.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalBlocker>
#include <QStyle>
#include <QTimeEdit>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "connection/library/library_consts.h"
#include "connection/session/facade.h"
#include "controls/edit/number_edit.h"
#include "elements/frame_helpers.h"
#include "elements/time_frames.h"
#include "forms/task_dialog.h"
#include "foundation/application/signal_manager.h"
#include "foundation/tables/table_utils.h"
#include "marketdata/description/iface.h"
#include "marketdata/reference/accessors.h"
#include "rtl/date_time.h"
#include "rtl/format.h"
#include "rtl/format_settings.h"
#include "table/column.h"
#include "table/fixed/fixed_variant.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/security_frame.h"
#include "windows/desktop_host.h"
#include "windows/filter_editors.h"

namespace elements {

namespace {

QString Latin(const char* Text) { return QString::fromLatin1(Text); }

const QString kStartTime = QStringLiteral("STARTTIME");
const QString kStopTime = QStringLiteral("STOPTIME");
const QString kValue = QStringLiteral("VALUE");
const QString kLimit = QStringLiteral("LIMIT");
const QString kMarketIdColumn = QStringLiteral("SYS_MARKETID");

// Midnight and EndOfDay's 23:59:59 span the whole day, the default for an alert without times of
// its own.
rtl::TDateTime StartOfDay() { return 0; }
rtl::TDateTime EndOfDay() { return rtl::EncodeTime(23, 59, 59, 0); }

// Depends on the integer types standing together in the enumeration, from dtShort to dtUInt64; a
// type put between them would count as an integer.
bool IntegerColumn(table::TVyxDataType Type) { return Type >= table::dtShort && Type <= table::dtUInt64; }

// The time format of the settings ("h:mm:ss AMPM") as a time edit spells it.
QString EditTimeFormat(QString Format) {
  Format.replace(QLatin1String("AMPM"), QLatin1String("AP"), Qt::CaseInsensitive);
  Format.replace(QLatin1String("am/pm"), QLatin1String("ap"), Qt::CaseInsensitive);
  // Qt spells minutes "mm", so "h:nn:ss AMPM" ends up as "h:mm:ss AP".
  Format.replace(QLatin1String("nn"), QLatin1String("mm"));
  return Format;
}

QTime ShownTime(const TfrmTransElemTime* Frame) { return Frame->dtTime->time(); }

// Relations with these codes compare with no number: the value editors are hidden for them, and
// VALUE and LIMIT are stored as null.
bool NoValueRelation(const QString& Code) { return Code == QLatin1String("EN") || Code == QLatin1String("NN"); }

// The market of the row's own SYS_MARKETID when it names one; else the main window's.
table::TVyxMarketType AlertMarket(table::TVyxRecord* Row) {
  if (Row && Row->Table()->Columns()->Find(kMarketIdColumn)) {
    const table::TVyxMarketType market = foundation::MarketByName(RowText(Row, kMarketIdColumn));
    // mktAnything counts as no answer, so the desktop host is asked next; without a host it is the
    // final result after all.
    if (market != table::mktAnything) return market;
  }
  windows::IDesktopHost* host = windows::DesktopHost();
  return host ? host->BoardMarket(nullptr) : table::mktAnything;
}

// The static is built at the first call and lives until the program ends, so Create can put its
// address into the dialog arguments.
const transactions::TTransactionDialogClass& AlertEditClass() {
  // Made only here, so the class is not registered by name; a dialog the
  // class makes by itself edits a new alert of its store's SYS_ALERTS.
  static const transactions::THBDialogClass clazz(
      Latin(TdlgAlertEdit::kClassName),
      [](const transactions::TTransactionDialogArgs& Args) -> std::unique_ptr<transactions::TdlgBaseTransaction> {
        table::TVyxTable* alerts = Args.Store ? Args.Store->Tables()->FindTable(QStringLiteral("SYS_ALERTS")) : nullptr;
        return std::make_unique<TdlgAlertEdit>(Args, alerts, nullptr);
      });
  return clazz;
}

QLabel* FormText(QWidget* Parent, const char* Name, const char* Text, QRect Bounds) {
  return AddFrameLabel(Parent, Name, Latin(Text), Bounds);
}

QComboBox* FormCombo(QWidget* Parent, const char* Name, QRect Bounds) {
  auto* combo = new QComboBox(Parent);  // owned by Parent
  combo->setObjectName(Latin(Name));
  combo->setGeometry(Bounds);
  return combo;
}

QGroupBox* FormGroup(QWidget* Parent, const char* Name, const char* Text, QRect Bounds) {
  auto* box = new QGroupBox(Latin(Text), Parent);  // owned by Parent
  box->setObjectName(Latin(Name));
  box->setGeometry(Bounds);
  return box;
}

}  // namespace

// ---- TdlgAlertEdit --------------------------------------------------------------------

TdlgAlertEdit* TdlgAlertEdit::Create(QWidget* AMain, table::TVyxTable* ATable, table::TVyxRecord* ARow) {
  transactions::TTransactionDialogArgs args;
  args.Class = &AlertEditClass();
  args.Owner = AMain;
  args.Store = ATable ? ATable->Store() : nullptr;
  args.MarketType = AlertMarket(ARow);
  // The smart pointer holds the dialog until CompleteCreation has returned, so an exception on the
  // way frees it.
  auto dialog = std::make_unique<TdlgAlertEdit>(args, ATable, ARow);
  dialog->CompleteCreation();
  return dialog.release();  // frees itself once shown and closed
}

// Builds the controls and connections; the parameter names and the list of relations follow in
// FormCreate. A null ARow means a new alert, and WriteRow then adds a row instead of editing one.
TdlgAlertEdit::TdlgAlertEdit(const transactions::TTransactionDialogArgs& Args, table::TVyxTable* ATable,
                             table::TVyxRecord* ARow)
    : TdlgBaseHB(Args),
      fTable(ATable),
      fRow(ARow),
      fIsNew(ARow == nullptr),
      // Before the form is translated, which may replace them.
      fBetweenWarning(Latin(kAlertBetweenWarning)),
      fWarningCaption(Latin(kAlertWarningCaption)),
      fBadTimeWarning(Latin(kAlertBadTimeWarning)) {
  setObjectName(QStringLiteral("dlgAlertEdit"));
  SetCaption(QStringLiteral("Setup Alert"));
  resize(388, 396);

  frmSec = new transactions::TfrmTransElemSec(this);  // owned by the dialog
  frmSec->setObjectName(QStringLiteral("frmSec"));
  frmSec->move(8, 8);
  Enabler = AddFrameCheckBox(this, "Enabler", QStringLiteral("Check condition"), {8, 66, 200, 17});
  frmStartTime = new TfrmTransElemTime(this);  // owned by the dialog
  frmStartTime->setObjectName(QStringLiteral("frmStartTime"));
  frmStartTime->Check->setText(QStringLiteral("from:"));
  frmStartTime->dtTime->setDisplayFormat(QStringLiteral("HH:mm:ss"));
  frmStartTime->move(24, 88);
  frmStopTime = new TfrmTransElemTime(this);  // owned by the dialog
  frmStopTime->setObjectName(QStringLiteral("frmStopTime"));
  frmStopTime->Check->setText(QStringLiteral("to:"));
  frmStopTime->dtTime->setDisplayFormat(EditTimeFormat(rtl::FormatSettings().LongTimeFormat));
  frmStopTime->move(200, 88);

  Condition = FormGroup(this, "Condition", " Condition ", {8, 118, 372, 128});
  Parameter = FormText(Condition, "Parameter", "Parameter:", {8, 24, 80, 16});
  cbField = FormCombo(Condition, "cbField", {92, 20, 270, 22});
  Becomes = FormText(Condition, "Becomes", "Becomes:", {8, 52, 80, 16});
  Relation = FormCombo(Condition, "Relation", {92, 48, 270, 22});
  paValues = new QWidget(Condition);  // owned by the group
  paValues->setObjectName(QStringLiteral("paValues"));
  paValues->setGeometry(92, 76, 270, 24);
  frmValue = new TfrmTransElemNumeric(paValues);  // owned by the panel
  frmValue->setObjectName(QStringLiteral("frmValue"));
  frmValue->Description->hide();
  frmValue->Numeric->setGeometry(0, 0, 110, 21);
  frmValue->setGeometry(0, 0, 112, 22);
  frmLimit = new TfrmTransElemNumeric(paValues);  // owned by the panel
  frmLimit->setObjectName(QStringLiteral("frmLimit"));
  frmLimit->Description->setText(QStringLiteral("and"));
  frmLimit->Description->setGeometry(0, 3, 28, 16);
  frmLimit->Numeric->setGeometry(32, 0, 110, 21);
  frmLimit->setGeometry(120, 0, 144, 22);
  // Both editors start as float fields that take negative numbers. UpdateFieldEditors changes the
  // format once a field is chosen but leaves these options alone.
  for (TfrmTransElemNumeric* frame : {frmValue, frmLimit}) {
    frame->Numeric->SetFormat(controls::nefFloat);
    controls::TNumberEditOptions options = frame->Numeric->Options();
    options.Include(controls::neoNegativeAllowed);
    frame->Numeric->SetOptions(options);
  }
  // Kept because UpdateFieldEditors may replace the increment with a security's price step and has
  // to bring this one back for other columns.
  fDesignIncrement = frmValue->Numeric->Increment();
  valValue = FormText(Condition, "valValue", "", {92, 104, 270, 16});
  valValue->setTextFormat(Qt::PlainText);
  // A QLabel has no click signal, so eventFilter turns the label's mouse events into the click and
  // hover handlers.
  valValue->installEventFilter(this);

  Notification = FormGroup(this, "Notification", " Notification ", {8, 254, 372, 78});
  FireMode = FormText(Notification, "FireMode", "Fire event:", {8, 24, 80, 16});
  cbFireMode = FormCombo(Notification, "cbFireMode", {92, 20, 150, 22});
  cbFireMode->addItems({QStringLiteral("every time"), QStringLiteral("only once")});
  Urgency = AddFrameCheckBox(Notification, "Urgency", QStringLiteral("Interrupt me and show an information message"),
                             {8, 52, 356, 17});
  edName = AddFrameEdit(this, "edName", 32, {100, 340, 280, 22});
  SelectAllOnEntry(edName);
  Alert = FormText(this, "Alert", "Alert name:", {8, 343, 88, 16});
  Alert->setBuddy(edName);

  Ok()->setGeometry(224, 366, 75, 24);
  Cancel()->setGeometry(305, 366, 75, 24);
  // The warnings come before the row is written; no transaction is sent.
  Ok()->disconnect(this);
  connect(Ok(), &QPushButton::clicked, this, [this] { AlertOkClick(); });
  connect(cbField, &QComboBox::currentIndexChanged, this, [this] { cbFieldChange(); });
  // A change that arrives by signal may move the focus to the value editor. DisplayParams blocks
  // the signal and passes false instead.
  connect(Relation, &QComboBox::currentIndexChanged, this, [this] { RelationChange(true); });
}

TdlgAlertEdit::~TdlgAlertEdit() = default;

void TdlgAlertEdit::FormCreate() {
  // Alerts may watch any board the user chose; where the installation has a
  // clearing market, boards without order methods count too.
  const table::TVyxMarketTypes markets =
      Manager() ? Manager()->MarketType() : connection::GetSupportedMarketTypes();
  if (markets.Contains(table::mktClearing))
    frmSec->OrderMethods().Add(0, foundation::mmNoneBitSet);
  else
    frmSec->OrderMethods().Add(0xFFFFFFFFu, foundation::mmAnyBitSet);
  frmStartTime->TimeLabelStyle = tlsLabel;
  frmStartTime->SetParamName(kStartTime);
  frmStopTime->TimeLabelStyle = tlsLabel;
  frmStopTime->SetParamName(kStopTime);
  cbFireMode->setCurrentIndex(0);
  frmValue->SetValueParamName(kValue);
  frmValue->SetSaveNullAsZero(true);
  frmLimit->SetValueParamName(kLimit);
  TdlgBaseHB::FormCreate();
  // The first item added to an empty combo box becomes current and emits currentIndexChanged,
  // which would run RelationChange(true) and move the focus while the form is still being set up.
  const QSignalBlocker quiet(Relation);
  // The items keep the order of AlertRelations, because RelationAt turns the combo index straight
  // into an index of that list.
  for (const windows::TAlertRelation& r : windows::AlertRelations())
    Relation->addItem(rtl::Format("%s (%s)", r.Caption, windows::FilterRelationDefaultName(r.Relation)),
                      int(r.Relation));
  frmValue->Numeric->setFocus();
}

void TdlgAlertEdit::FormShow() {
  TdlgBaseHB::FormShow();
  // The colour goes into a copy of the label's own palette, so its other colour roles stay as they
  // are.
  QPalette palette = valValue->palette();
  palette.setColor(QPalette::WindowText, QColor::fromRgba(kAlertValueColor));
  valValue->setPalette(palette);
}

// fFields and the items of cbField run in parallel, so both grow here and one index serves for the
// two. Adding the first item would select it; the reset to -1 leaves no field chosen, and drops a
// choice made earlier, until the user or DisplayParams picks one.
void TdlgAlertEdit::AddField(const QString& Caption, table::TVyxColumn* Column) {
  fFields.push_back(Column);
  const QSignalBlocker quiet(cbField);
  cbField->addItem(Caption);
  cbField->setCurrentIndex(-1);
}

table::TVyxColumn* TdlgAlertEdit::SelectedField() const {
  const int index = cbField->currentIndex();
  // The sign is tested before the cast, since -1, the index of no choice, would become a huge
  // size_t. Null tells the callers that no field is chosen.
  return index >= 0 && size_t(index) < fFields.size() ? fFields[size_t(index)] : nullptr;
}

// An index outside the list gives an empty code, which InputAccepted refuses.
QString TdlgAlertEdit::RelationAt(int Index) const {
  const std::vector<windows::TAlertRelation>& relations = windows::AlertRelations();
  return Index >= 0 && size_t(Index) < relations.size() ? relations[size_t(Index)].Code : QString();
}

QString TdlgAlertEdit::SelectedRelation() const { return RelationAt(Relation->currentIndex()); }

bool TdlgAlertEdit::ValuesHidden() const { return NoValueRelation(SelectedRelation()); }

void TdlgAlertEdit::DisplayParams(table::TVyxParams* Params) {
  // The defaults go in before the base class displays the parameters, so an alert without times
  // shows the whole day. Times already present are kept.
  if (!Params->Find(kStartTime)) Params->Put(kStartTime, rtl::Variant::FromDate(StartOfDay()));
  if (!Params->Find(kStopTime)) Params->Put(kStopTime, rtl::Variant::FromDate(EndOfDay()));
  TdlgBaseHB::DisplayParams(Params);
  const QString enabled = ParamText(Params, QStringLiteral("ENABLED"));
  // An alert without ENABLED starts checked; once the parameter is there, only "Y" checks the box.
  Enabler->setChecked(enabled == QLatin1String("Y") || !Params->Find(QStringLiteral("ENABLED")));
  // Index 1 is "only once", stored as "1"; any other text selects "every time". GatherParams
  // writes the same codes back.
  cbFireMode->setCurrentIndex(ParamText(Params, QStringLiteral("FIREMODE")) == QLatin1String("1") ? 1 : 0);
  Urgency->setChecked(ParamText(Params, QStringLiteral("URGENCY")) == QLatin1String("U"));
  const QString field = ParamText(Params, QStringLiteral("FIELD"));
  int fieldIndex = -1;
  // Column names are compared without regard to case. A name that matches none of the added fields
  // leaves -1, so no field is selected.
  for (size_t i = 0; i < fFields.size(); ++i)
    if (fFields[i]->Name().compare(field, Qt::CaseInsensitive) == 0) {
      fieldIndex = int(i);
      break;
    }
  {
    // setCurrentIndex emits nothing when the index stays the same, so the signal is blocked and
    // cbFieldChange called by hand: the editors are then set up exactly once in either case.
    const QSignalBlocker quiet(cbField);
    cbField->setCurrentIndex(fieldIndex);
  }
  cbFieldChange();
  const QString code = Params->Find(QStringLiteral("RELATION")) ? ParamText(Params, QStringLiteral("RELATION"))
                                                               : QStringLiteral("EQ");
  // A missing RELATION was read as "EQ" above; a code that is not in the list leaves the first
  // relation selected.
  int relationIndex = 0;
  for (int i = 0; i < Relation->count(); ++i)
    if (RelationAt(i) == code) relationIndex = i;
  {
    const QSignalBlocker quiet(Relation);
    Relation->setCurrentIndex(relationIndex);
  }
  // False keeps the focus where it is while the form is being filled.
  RelationChange(false);
  edName->setText(ParamText(Params, QStringLiteral("NAME")));
}

// Fits the value editors to the relation: none for a relation without a value, both for "BW",
// otherwise only the first. AsEvent is true when the combo box signalled the change, and only then
// does the focus move.
void TdlgAlertEdit::RelationChange(bool AsEvent) {
  const QString code = SelectedRelation();
  const bool noValue = NoValueRelation(code);
  paValues->setVisible(!noValue);
  frmLimit->setVisible(code == QLatin1String("BW"));
  if (AsEvent && !noValue) frmValue->Numeric->setFocus();
  // Hidden numbers do not come back: after 5 under "EQ", a switch to "EN" and back shows an empty
  // editor. A limit typed under "BW" does stay in its hidden editor on a switch to "EQ";
  // GatherParams stores null for it.
  if (noValue) {
    frmValue->Numeric->Clear();
    frmLimit->Numeric->Clear();
  }
}

void TdlgAlertEdit::cbFieldChange() { UpdateFieldEditors(); }

void TdlgAlertEdit::SecurityChanged(table::TVyxRecord* SecRow) {
  TdlgBaseHB::SecurityChanged(SecRow);
  // A price column takes its decimals and step from the current security, so another security
  // means setting up the editors again, not just refreshing the shown value.
  UpdateFieldEditors();
}

void TdlgAlertEdit::SecurityModified() {
  TdlgBaseHB::SecurityModified();
  // The security is still the same one, so only the shown value is refreshed and the editors keep
  // their format and step.
  RefreshCurrentValue();
}

void TdlgAlertEdit::UpdateActions() {
  TdlgBaseHB::UpdateActions();
  RefreshCurrentValue();
}

// Gives the number editors the length, format, precision and step that suit the chosen column.
// Without a column they keep their last setup, and only the shown value and its cursor are brought
// up to date.
void TdlgAlertEdit::UpdateFieldEditors() {
  if (table::TVyxColumn* column = SelectedField()) {
    controls::TZarelNumberEdit* value = frmValue->Numeric;
    value->SetMaxLength(column->Length());
    if (IntegerColumn(column->DataType())) {
      value->SetFormat(controls::nefInteger);
      value->SetIncrement(fDesignIncrement);
    } else {
      value->SetFormat(controls::nefFixed);
      marketdata::TZarelIface* market = Market();
      marketdata::TSecuritiesTable* securities = market ? market->Securities() : nullptr;
      table::TVyxRecord* sec = CurrentSecRow();
      // A security with 2 decimals and a step of 0.05 gives an editor with two decimals that moves
      // by 0.05. A column with 4 decimals of its own gets four and the increment the form was
      // built with.
      if (column->Decimals() < 0 && sec && securities) {
        // A price column carries no decimals of its own: the security's price decimals and step.
        value->SetPrecision(securities->Decimals(sec));
        value->SetIncrement(securities->MinStep(sec, true));
      } else {
        value->SetPrecision(column->Decimals());
        value->SetIncrement(fDesignIncrement);
      }
    }
    // The limit copies what the value editor has just been given, so both ends of a range are
    // entered in the same format. It therefore has to come after the branches above.
    controls::TZarelNumberEdit* limit = frmLimit->Numeric;
    limit->SetFormat(value->Format());
    limit->SetMaxLength(value->MaxLength());
    limit->SetPrecision(value->Precision());
    limit->SetIncrement(value->Increment());
  }
  RefreshCurrentValue();
  // Read after the refresh, so the cursor fits the new text: the hand appears only when there is a
  // value that a click can copy.
  valValue->setCursor(valValue->text().isEmpty() ? Qt::ArrowCursor : Qt::PointingHandCursor);
}

void TdlgAlertEdit::RefreshCurrentValue() {
  table::TVyxColumn* column = SelectedField();
  table::TVyxRecord* sec = CurrentSecRow();
  // The text is empty without a field or a security, and valValueClick takes an empty text as
  // nothing to copy.
  const QString text = column && sec ? column->FormatValue(sec->GetDataC(column), sec) : QString();
  // SecurityModified and UpdateActions come here whether or not this value has changed, so the
  // label is set only when the text differs.
  if (valValue->text() != text) valValue->setText(text);
}

void TdlgAlertEdit::valValueClick() {
  // isHidden reports that the panel itself was hidden, which RelationChange does for relations
  // without a value; copying into it would fill editors the user cannot see.
  if (paValues->isHidden() || valValue->text().isEmpty()) return;
  table::TVyxColumn* column = SelectedField();
  table::TVyxRecord* sec = CurrentSecRow();
  if (!column || !sec) return;
  // A click on the label takes no focus, so the editor the user was in still has it. The value
  // goes to the limit if that is the one, and to the first editor in every other case.
  controls::TZarelNumberEdit* target = focusWidget() == frmLimit->Numeric ? frmLimit->Numeric : frmValue->Numeric;
  // The column's data is copied and not the label's text, which has been formatted for display.
  const rtl::Variant value = sec->GetDataC(column);
  if (IsBlank(value)) {
    target->Clear();
    return;
  }
  // Currency and fixed-point values are handed over in their own types, because a double cannot
  // hold every decimal fraction exactly; 0.1 is one it cannot.
  switch (column->DataType()) {
    case table::dtCurrency:
      target->SetAsCurrency(value.ToCurrency());
      break;
    case table::dtFixed:
      target->SetAsFixed(table::VarToFixed(value));
      break;
    default:
      target->SetAsFloat(value.ToDouble());
      break;
  }
}

// Underlines the value while the pointer is over it, like a link, until valValueMouseLeave takes
// the line away. The font is a copy, so it has to be set on the label again to have an effect.
void TdlgAlertEdit::valValueMouseEnter() {
  QFont font = valValue->font();
  font.setUnderline(true);
  valValue->setFont(font);
}

void TdlgAlertEdit::valValueMouseLeave() {
  QFont font = valValue->font();
  font.setUnderline(false);
  valValue->setFont(font);
}

bool TdlgAlertEdit::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == valValue) {
    switch (Event->type()) {
      case QEvent::MouseButtonRelease:
        valValueClick();
        // The release of any mouse button counts as a click and ends here, while Enter and Leave
        // also go on to the base class.
        return true;
      case QEvent::Enter:
        valValueMouseEnter();
        break;
      case QEvent::Leave:
        valValueMouseLeave();
        break;
      default:
        break;
    }
  }
  return TdlgBaseHB::eventFilter(Watched, Event);
}

// Asks for a field, a relation and valid numbers in the editors the relation uses: none for "EN"
// and "NN", the first for the others, and the limit as well for "BW". Whether the two numbers are
// in order is left to AlertOkClick, which can tell the user what is wrong.
bool TdlgAlertEdit::InputAccepted() {
  if (!TdlgBaseHB::InputAccepted() || SelectedField() == nullptr || SelectedRelation().isEmpty()) return false;
  if (ValuesHidden()) return true;
  if (!frmValue->Numeric->Valid()) return false;
  return SelectedRelation() != QLatin1String("BW") || frmLimit->Numeric->Valid();
}

void TdlgAlertEdit::GatherParams(table::TVyxParams* Params) {
  TdlgBaseHB::GatherParams(Params);
  const QString code = SelectedRelation();
  Params->Put(QStringLiteral("NAME"), edName->text().trimmed());
  Params->Put(QStringLiteral("ENABLED"), Latin(Enabler->isChecked() ? "Y" : "N"));
  // A time still missing after the base class has gathered is stored as the bound of the whole
  // day, the same defaults DisplayParams uses.
  if (!Params->Find(kStartTime)) Params->Put(kStartTime, rtl::Variant::FromDate(StartOfDay()));
  if (!Params->Find(kStopTime)) Params->Put(kStopTime, rtl::Variant::FromDate(EndOfDay()));
  Params->Put(QStringLiteral("FIREMODE"), Latin(cbFireMode->currentIndex() == 1 ? "1" : " "));
  Params->Put(QStringLiteral("URGENCY"), Latin(Urgency->isChecked() ? "U" : " "));
  table::TVyxColumn* field = SelectedField();
  Params->Put(QStringLiteral("FIELD"), field ? field->Name() : QString());
  Params->Put(QStringLiteral("RELATION"), code);
  // The editors may hold numbers the relation does not use, such as a limit typed under "BW"
  // before a switch to "EQ". The nulls replace what has been gathered, so they have to come after
  // the base call.
  if (code != QLatin1String("BW")) Params->Put(kLimit, rtl::Variant::Null());
  if (NoValueRelation(code)) Params->Put(kValue, rtl::Variant::Null());
  // Each save stores "N", whatever the row held before.
  Params->Put(QStringLiteral("ISACTIVE"), Latin("N"));
}

void TdlgAlertEdit::Warn(QWidget* Focus, const QString& Details) {
  // The focus moves before the message opens, so the user is back at the field in question when it
  // closes.
  Focus->setFocus();
  forms::TaskMessageDlgFor(this, fWarningCaption, forms::mtWarning, {forms::mrClose}, 0, forms::mrClose, nullptr,
                           Details);
}

void TdlgAlertEdit::AlertOkClick() {
  // The first number has to be strictly below the second: 5 and 7 pass, while 5 and 5 or 7 and 5
  // bring the warning.
  if (SelectedRelation() == QLatin1String("BW") && frmValue->Numeric->Valid() && frmLimit->Numeric->Valid() &&
      !(NumberEditValue(frmValue->Numeric).ToDouble() < NumberEditValue(frmLimit->Numeric).ToDouble())) {
    Warn(frmLimit->Numeric, fBetweenWarning);
    return;
  }
  // Equal times are refused as well, and a span cannot cross midnight: 22:00 to 06:00 brings the
  // warning.
  if (!(ShownTime(frmStartTime) < ShownTime(frmStopTime))) {
    Warn(frmStopTime->dtTime, fBadTimeWarning);
    return;
  }
  table::TVyxParams params;
  GatherParams(&params);
  // The row is written before the modal result is set, because TAlertEditRunner asks for Row() as
  // soon as it sees mrOk.
  WriteRow(&params);
  SetModalResult(forms::mrOk);
}

// Copies the parameters into the edited row, or into a new one when fRow is null. Afterwards fRow
// points to the row in the table in both cases.
void TdlgAlertEdit::WriteRow(table::TVyxParams* Params) {
  table::VyxPtr<table::TVyxRecord> made;
  table::TVyxRecord* row = fRow;
  if (row == nullptr) {
    // The new row belongs to made until it is moved into the table at the end, so an exception in
    // between frees it.
    made.reset(fTable->NewRow(true));
    row = made.get();
  } else {
    // Opens the edit that Post closes at the end.
    row->Edit();
  }
  table::TVyxTableColumnList* columns = fTable->Columns();
  for (int i = 0; i < Params->Count(); ++i) {
    const table::TVyxParam* param = Params->GetItem(i);
    table::TVyxColumn* column = columns->Find(param->Name());
    // A parameter without a column of the same name is skipped, so Params may carry more than the
    // table stores.
    if (column == nullptr) continue;
    // Null and empty values both clear the column. That is how a LIMIT nulled by GatherParams
    // erases the number an earlier "BW" left in the row.
    if (param->Value().IsNull() || param->Value().IsEmpty())
      row->SetNullC(column);
    else
      row->SetDataC(column, param->Value());
  }
  table::TVyxRecordFlags flags = row->RowFlags();
  // Taken off before the row is added or posted, so a saved alert does not stay highlighted.
  flags.Exclude(table::rfHighlight);
  row->SetRowFlags(flags);
  // A new row enters the table only when it is filled, so the table never holds a half-written
  // alert. Add takes over the ownership, and fRow keeps a plain pointer to the result.
  if (made)
    fRow = fTable->Records()->Add(std::move(made));
  else
    row->Post();
}

// ---- TdlgViewAlert --------------------------------------------------------------------

namespace {

// Both pointers turn null by themselves when their object is destroyed, so a closed viewer or a
// vanished module simply reads as absent.
QPointer<TdlgViewAlert> gViewer;
QPointer<windows::TmdlAlerts> gAlertsModule;

QLabel* ViewerText(QWidget* Parent, const char* Name, const char* Text) {
  auto* label = new QLabel(Latin(Text), Parent);  // owned by Parent
  label->setObjectName(Latin(Name));
  return label;
}

// A column the table does not have gives an empty text, so Refresh can pass on what Find returns
// without a test.
QString CellText(table::TVyxRecord* Row, table::TVyxColumn* Column) {
  return Column ? Column->FormatValue(Row->GetDataC(Column), Row) : QString();
}

// Shown in the header instead of the list.
bool HeaderColumn(const QString& Name) {
  return Name == QLatin1String("NAME") || Name == QLatin1String("TIME") || Name == QLatin1String("URGENCY.TEXT");
}

}  // namespace

TdlgViewAlert::TdlgViewAlert() {
  setObjectName(QStringLiteral("dlgViewAlert"));
  SetCaption(QStringLiteral("Alert"));
  resize(width(), 236);

  const TViewerContent viewer = AddViewerContent();
  QWidget* header = viewer.Header;
  QHBoxLayout* headerRow = viewer.HeaderRow;
  fMailImage = new QLabel(header);
  fMailImage->setObjectName(QStringLiteral("MailImage"));
  fMailImage->setFixedSize(24, 24);
  fMailImage->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxInformation).pixmap(24, 24));
  auto* fields = new QGridLayout;
  fAlertCaption = ViewerText(header, "Alert", "Name:");
  fTimeCaption = ViewerText(header, "Time", "Received:");
  fAlertText = ViewerText(header, "laAlert", "");
  fTimeText = ViewerText(header, "laTime", "");
  // Texts from the row are shown character by character; without this, a name that looks like
  // markup would be rendered as rich text.
  for (QLabel* label : {fAlertText, fTimeText}) label->setTextFormat(Qt::PlainText);
  fields->addWidget(fAlertCaption, 0, 0);
  fields->addWidget(fAlertText, 0, 1);
  fields->addWidget(fTimeCaption, 1, 0);
  fields->addWidget(fTimeText, 1, 1);
  fields->setColumnStretch(1, 1);
  fUrgency = new QLabel(header);
  fUrgency->setObjectName(QStringLiteral("Urgency"));
  fUrgency->setFixedSize(32, 32);
  fUrgency->setPixmap(style()->standardIcon(QStyle::SP_MessageBoxWarning).pixmap(32, 32));
  // Stays hidden until Refresh meets a row whose URGENCY is "U".
  fUrgency->hide();
  headerRow->addWidget(fMailImage, 0, Qt::AlignTop);
  headerRow->addLayout(fields, 1);
  headerRow->addWidget(fUrgency, 0, Qt::AlignTop);
  // Label and value side by side, one line a column.
  fList = new QTreeWidget(header->parentWidget());
  fList->setObjectName(QStringLiteral("lvAlert"));
  fList->setColumnCount(2);
  fList->setHeaderHidden(true);
  fList->setRootIsDecorated(false);
  // The list is only for reading, so it takes neither the focus nor a selection.
  fList->setFocusPolicy(Qt::NoFocus);
  fList->setSelectionMode(QAbstractItemView::NoSelection);
  fList->header()->setSectionResizeMode(0, QHeaderView::ResizeToContents);
  viewer.Column->addWidget(fList, 1);
  // The application owns the viewer: it goes before the application does.
  if (QCoreApplication* app = QCoreApplication::instance())
    connect(app, &QCoreApplication::aboutToQuit, this, [this] { delete this; });
}

TdlgViewAlert::~TdlgViewAlert() {
  // The QPointer would clear itself only later, in the destructor of QObject. Clearing it here
  // makes Existing return null while the base classes are still being taken down. The test leaves
  // the pointer alone if it names another viewer.
  if (gViewer == this) gViewer = nullptr;
}

TdlgViewAlert* TdlgViewAlert::Instance() {
  // The result is not used, because FormCreate has stored the new viewer in gViewer by the time
  // the return reads it.
  if (!gViewer) forms::CreateForm<TdlgViewAlert>().release();  // recorded by FormCreate; frees itself when closed
  return gViewer;
}

// Unlike Instance this makes nothing, so the result is null when there is no viewer.
TdlgViewAlert* TdlgViewAlert::Existing() { return gViewer; }

void TdlgViewAlert::SetModule(windows::TmdlAlerts* Module) { gAlertsModule = Module; }

void TdlgViewAlert::FormCreate() {
  // Set before the base call, so whatever runs from there already finds this viewer through
  // Existing.
  gViewer = this;
  TdlgViewRecord::FormCreate();
  for (QLabel* label : {fAlertText, fTimeText}) {
    QFont font = label->font();
    font.setBold(true);
    label->setFont(font);
  }
}

// Rebuilds the header and the list from the current row each time. Without a row both are emptied,
// so nothing of an earlier alert stays on show.
void TdlgViewAlert::Refresh() {
  fList->clear();
  table::TVyxRecord* row = CurrentRow();
  if (row == nullptr) {
    fAlertText->clear();
    fTimeText->clear();
    fUrgency->hide();
  } else {
    table::TVyxTableColumnList* columns = row->Table()->Columns();
    fAlertText->setText(CellText(row, columns->Find(QStringLiteral("NAME"))));
    fTimeText->setText(CellText(row, columns->Find(QStringLiteral("TIME"))));
    fUrgency->setVisible(RowText(row, QStringLiteral("URGENCY")) == QLatin1String("U"));
    for (int i = 0; i < columns->Count(); ++i) {
      table::TVyxColumn* column = columns->GetItem(i);
      // Hidden columns are left out, and so are those the header already shows or, for
      // URGENCY.TEXT, stands for with its icon.
      if (!column->Visible() || HeaderColumn(column->Name())) continue;
      // The list takes ownership of the item and deletes it at the next clear.
      fList->addTopLevelItem(new QTreeWidgetItem(QStringList{column->DisplayLabel(), CellText(row, column)}));
    }
  }
  TdlgViewRecord::Refresh();
}

// Treats a displayed alert as read: the row loses its highlight, and its event is removed from the
// signal manager.
void TdlgViewAlert::AfterDisplay(table::TVyxRecord* Row) {
  if (Row) {
    table::TVyxRecordFlags flags = Row->RowFlags();
    flags.Exclude(table::rfHighlight);
    Row->SetRowFlags(flags);
    windows::TmdlAlerts* module = gAlertsModule.data();
    foundation::IActionsModuleHost* host = module ? module->Host() : nullptr;
    // The module, its host and the manager may each be absent, in which case only the highlight
    // changes. A manager that is found implies a live module, so module can be used without
    // another test.
    if (foundation::ISignalManager* manager = host ? host->SignalManager() : nullptr)
      manager->RemoveEvent(module->AlertLogAction(), Row, false);
  }
  TdlgViewRecord::AfterDisplay(Row);
}

// ---- registration ---------------------------------------------------------------------

namespace {

// The module's view of one edit: the dialog frees itself after it was shown,
// so the runner only frees one that was never shown.
class TAlertEditRunner : public windows::IAlertEditDialog {
public:
  explicit TAlertEditRunner(TdlgAlertEdit* Dialog) : fDialog(Dialog) {}
  // If the dialog has already freed itself the pointer is null, and deleting null does nothing.
  ~TAlertEditRunner() override { delete fDialog.data(); }

  void AddField(const QString& Caption, table::TVyxColumn* Column) override { fDialog->AddField(Caption, Column); }
  void SetCaption(const QString& Caption) override { fDialog->SetCaption(Caption); }
  void RestoreParams(table::TVyxParams* Params) override { fDialog->RestoreParams(Params); }
  int ExecModal() override {
    const int result = fDialog->ShowModal();
    // The row is remembered here so that AlertRow can still answer once the dialog is gone. After
    // any other result it stays null.
    if (result == forms::mrOk) fWritten = fDialog->Row();
    return result;
  }
  table::TVyxRecord* AlertRow() override { return fWritten; }

private:
  QPointer<TdlgAlertEdit> fDialog;
  // Belongs to the alerts table, so the runner does not free it.
  table::TVyxRecord* fWritten = nullptr;
};

}  // namespace

// Creates no dialog itself; the lambdas do so when called. The editor factory makes a new dialog
// for each call, while the viewer factory returns the shared instance as long as it exists.
void RegisterAlertDialogs(windows::TmdlAlerts* Module) {
  TdlgViewAlert::SetModule(Module);
  windows::RegisterAlertEditDialog([](QWidget* Parent, table::TVyxTable* Alerts, table::TVyxRecord* Row) {
    return std::unique_ptr<windows::IAlertEditDialog>(
        std::make_unique<TAlertEditRunner>(TdlgAlertEdit::Create(Parent, Alerts, Row)));
  });
  windows::RegisterAlertViewer([] { return static_cast<windows::IAlertViewer*>(TdlgViewAlert::Instance()); });
}

}  // namespace elements
