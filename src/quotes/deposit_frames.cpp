/*
 * Lets the user pick a deposit, enter money or lots and see rate hints in a withdrawal dialog. The
 * deposit frame builds a filtered view over the store's deposits, asks for the table to be loaded
 * and tells the dialog when the choice changes. The value frame looks up its sibling frames at the
 * start, then listens to their changes and rebuilds the money from the lots; Enter or the button
 * converts the other way. The rate frame chooses the row from which a hint is read.
 */
#include "quotes/deposit_frames.h"

#include <QApplication>
#include <QEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QMap>
#include <QPointer>
#include <QPushButton>
#include <cmath>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "foundation/settings/engine_settings.h"
#include "quotes/deposit_storage.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "connection/session/facade.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_filter.h"
#include "table/view_storage.h"
#include "transactions/quantity_frames.h"
#include "transactions/settle_code_frame.h"
#include "transactions/repo_leg_frame.h"

namespace quotes {

using rtl::Variant;
using table::TVyxRecord;

namespace {

QMap<QString, TDepositValueFrameFactory>& ValueFrameClasses() {
  static QMap<QString, TDepositValueFrameFactory> classes;
  return classes;
}

// The text of a column of Row as the column shows it; empty without either.
QString ShownText(TVyxRecord* Row, const QString& Name) {
  table::TVyxColumn* column = Row ? Row->Table()->Columns()->Find(Name) : nullptr;
  return column ? column->FormatValue(Row->GetDataC(column), Row) : QString();
}

}  // namespace

void RegisterDepositValueFrameClass(const QString& ClassName, TDepositValueFrameFactory Factory) {
  // Keys are kept in upper case, so a class may be registered in any letter case; a second
  // registration under the same name replaces the first.
  ValueFrameClasses().insert(ClassName.toUpper(), std::move(Factory));
}

TfrmTransElemDepositValue* CreateDepositValueFrame(QWidget* Parent) {
  const auto it = ValueFrameClasses().constFind(QStringLiteral("TFRMTRANSELEMDEPOSITVALUEC"));
  // An empty factory, or one that returns null, falls through to the base class, so the caller
  // gets a frame either way.
  if (it != ValueFrameClasses().constEnd() && *it)
    if (TfrmTransElemDepositValue* frame = (*it)(Parent)) return frame;
  return new TfrmTransElemDepositValue(Parent);  // owned by Parent
}

// ---- TfrmTransElemDepositNo ----

TfrmTransElemDepositNo::TfrmTransElemDepositNo(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmDepositNo"));
  resize(405, 78);
  DepositNo = new QLabel(QStringLiteral("Deposit No:"), this);  // owned by the frame
  DepositNo->setGeometry(0, 4, 80, 17);
  lcDepositNo = new controls::TVyxLookupCombo(this);  // owned by the frame
  lcDepositNo->setObjectName(QStringLiteral("lcDepositNo"));
  lcDepositNo->setGeometry(84, 0, 140, 23);
  lcDepositNo->SetKeyField(QStringLiteral("DEPOSITNO"));
  lcDepositNo->SetListFields(
      QStringLiteral("DEPOSITNO;SECCODE.TEXT;STARTDATE;ENDDATE;INITIALVALUE;CURRENCYID.TEXT;INITIALPRICE;BANKACCID"));
  lcDepositNo->SetStyle(controls::lcsDropDownList);
  DepositInfo = new QLabel(this);  // owned by the frame
  DepositInfo->setObjectName(QStringLiteral("DepositInfo"));
  DepositInfo->setGeometry(0, 26, 405, 50);
  // This text is a template with nine %s places, filled by UpdateInfo in this order; a translation
  // must keep their number and order. The doubled percent sign prints as one.
  DepositInfo->setText(QStringLiteral("Security: %s, deposit dates: %s - %s\r\nInitial value:\t%s %s, initial rate:\t%s%%"
                                      "\r\nCurrent value:\t%s %s, effective rate:\t%s%%"));
  lcDepositNo->OnChange = [this](controls::TCustomVyxLookupCombo*) { lcDepositNoChange(); };
}

TfrmTransElemDepositNo::~TfrmTransElemDepositNo() {
  // Covers a frame destroyed without FinalizeControls, which sets fList to null and so prevents a
  // second free. The view goes here, before the member fFilter that its row test uses.
  if (fList && fTable) table::TVyxItem::Free(fList);
}

void TfrmTransElemDepositNo::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  // The template has to be read before the label is cleared below, or UpdateInfo would format an
  // empty string.
  sDepositInfo = DepositInfo->text();
  TDepositStorage* storage = TDepositStorage::Instance();
  fTable = storage && storage->Deposits() ? storage->Deposits()->Table() : nullptr;
  if (fTable) {
    // Only fixed-rate deposits may be withdrawn from.
    fFilter = std::make_unique<table::TParamsFilter>(fTable);
    table::TVyxParams fixed;
    fixed.Add(QStringLiteral("DEPOSITRATETYPE"), Variant(QStringLiteral("F")));
    fFilter->Setup(&fixed);
    // The view's row test keeps this raw pointer, so fFilter must live at least as long as fList.
    table::TParamsFilter* filter = fFilter.get();
    fList = fTable->SelectA(QStringLiteral("DEPOSITNO"), QString(),
                            [filter](table::TVyxView*, TVyxRecord* Row, bool& Accept) { Accept = filter->Match(Row); });
    lcDepositNo->SetListSource(fList);
    if (connection::TIvraManager* manager = storage->Manager()) {
      try {
        // Once the deposits are there, the one deposit is chosen.
        QPointer<TfrmTransElemDepositNo> self(this);
        // The answer may come after the dialog is closed; the QPointer is null by then and the
        // callback does nothing.
        manager->LoadTable(QStringLiteral("aux:DEPOSIT"), nullptr, false,
                           [self](void*, marketdata::TZarelParamedJob* Job) {
                             if (self && Job && Job->Success()) self->SelectSingleDeposit();
                           },
                           marketdata::tltLoad, 0);
      } catch (const rtl::Exception&) {
        // No session to load from: the list shows what the store holds.
      }
    }
  }
  // Handles deposits already in the store; the load's callback repeats the call for rows that
  // arrive later, and a choice made meanwhile stays.
  SelectSingleDeposit();
  DepositInfo->clear();
}

void TfrmTransElemDepositNo::FinalizeControls() {
  TfrmBaseTransElem::FinalizeControls();
  // The order matters: the combo lets go of the view, the view is freed, and then the filter used
  // by its row test.
  lcDepositNo->SetListSource(nullptr);
  if (fList && fTable) table::TVyxItem::Free(fList);
  fList = nullptr;
  fFilter.reset();
}

TVyxRecord* TfrmTransElemDepositNo::Deposit() const {
  return HasValue(lcDepositNo->KeyValue()) ? lcDepositNo->CurrentRow() : nullptr;
}

void TfrmTransElemDepositNo::SelectSingleDeposit() {
  // With no deposit, or with two or more, the choice is left to the user. An existing choice is
  // kept, so repeated calls change nothing.
  if (HasValue(lcDepositNo->KeyValue()) || !fList || fList->Records()->Count() != 1) return;
  lcDepositNo->SetKeyValue(fList->Records()->GetItem(0)->GetDataN(QStringLiteral("DEPOSITNO")));
}

void TfrmTransElemDepositNo::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  if (Params && Params->Find(QStringLiteral("DEPOSITNO"))) lcDepositNo->SetKeyValue(Params->Get(QStringLiteral("DEPOSITNO")));
  SelectSingleDeposit();
  UpdateInfo();
}

void TfrmTransElemDepositNo::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  Params->Put(QStringLiteral("DEPOSITNO"), lcDepositNo->KeyValue());
}

// Asks for the row and not just the key: a number for which the combo has no current row is
// refused.
bool TfrmTransElemDepositNo::InputAccepted() { return Deposit() != nullptr; }

void TfrmTransElemDepositNo::lcDepositNoChange() {
  UpdateInfo();
  if (Dialog()) Dialog()->FrameChanged(this, lcDepositNo);
}

void TfrmTransElemDepositNo::UpdateInfo() {
  TVyxRecord* d = Deposit();
  if (!d) {
    DepositInfo->clear();
    return;
  }
  DepositInfo->setText(rtl::Format(sDepositInfo, ShownText(d, QStringLiteral("SECCODE.TEXT")),
                                   ShownText(d, QStringLiteral("STARTDATE")), ShownText(d, QStringLiteral("ENDDATE")),
                                   ShownText(d, QStringLiteral("INITIALVALUE")),
                                   ShownText(d, QStringLiteral("CURRENCYID.TEXT")),
                                   ShownText(d, QStringLiteral("INITIALPRICE")),
                                   ShownText(d, QStringLiteral("CURRENTVALUE")),
                                   ShownText(d, QStringLiteral("CURRENCYID.TEXT")),
                                   ShownText(d, QStringLiteral("CURRENTPRICE"))));
}

// ---- TfrmTransElemDepositValue ----

TfrmTransElemDepositValue::TfrmTransElemDepositValue(QWidget* Parent) : TfrmBaseTransElem(Parent) {
  setObjectName(QStringLiteral("frmValue"));
  resize(405, 26);
  DepositValue = new QLabel(QStringLiteral("Deposit value:"), this);  // owned by the frame
  DepositValue->setGeometry(0, 4, 90, 17);
  edValue = new controls::TZarelNumberEdit(this);  // owned by the frame
  edValue->setObjectName(QStringLiteral("edValue"));
  edValue->setGeometry(94, 0, 130, 23);
  edValue->SetFormat(controls::nefFixed);
  edValue->SetPrecision(2);
  edValue->SetMaxLength(16);
  ValueToQty = new QPushButton(QStringLiteral("-> qty"), this);  // owned by the frame
  ValueToQty->setObjectName(QStringLiteral("ValueToQty"));
  ValueToQty->setToolTip(QStringLiteral("Calculate quantity from value"));
  // A click leaves the focus in the edit, so the typed amount is not recalculated from the
  // quantity before the button reads it.
  ValueToQty->setFocusPolicy(Qt::NoFocus);
  ValueToQty->setGeometry(228, 0, 50, 23);
  Currency = new QLabel(QStringLiteral("Currency:"), this);  // owned by the frame
  Currency->setObjectName(QStringLiteral("Currency"));
  Currency->setGeometry(284, 4, 120, 17);
  edValue->OnChange = [this](controls::TCustomZarelNumberEdit*) { edValueChange(); };
  edValue->installEventFilter(this);
  connect(ValueToQty, &QPushButton::clicked, this, [this] { ValueToQtyClick(); });
}

TfrmTransElemDepositValue::~TfrmTransElemDepositValue() = default;

void TfrmTransElemDepositValue::InitializeColors() {
  TfrmBaseTransElem::InitializeColors();
  foundation::THBProfile* profile = foundation::HBSettings() ? foundation::HBSettings()->Profile() : nullptr;
  edValue->SetThousands(profile && profile->ThousandSeparators);
}

void TfrmTransElemDepositValue::InitializeControls() {
  TfrmBaseTransElem::InitializeControls();
  if (transactions::TdlgBaseHB* dialog = Dialog()) {
    dialog->FindFrame(frmQty);
    // FindFrame picks by the pointer's type, so typed locals are used; the members hold the base
    // class because they are just compared in FrameChanged.
    transactions::TfrmTransElemSettleCode* settle = nullptr;
    if (dialog->FindFrame(settle)) frmSettleCode = settle;
    transactions::TfrmTransElemRepo2* repo2 = nullptr;
    if (dialog->FindFrame(repo2)) frmRepo2 = repo2;
    transactions::TfrmTransElemPriceBase* price = nullptr;
    if (dialog->FindFrame(price)) frmRate = price;
  }
  // Saved while the label holds the bare prompt, so that SecurityChanged replaces the currency
  // name instead of adding another.
  fCurrencyPrompt = Currency->text();
  UpdateEnabledState();
}

void TfrmTransElemDepositValue::DisplayParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::DisplayParams(Params);
  // Kept for AfterDisplayParams, since the quantity frame may not have its own parameters yet.
  fDepositValue = Params && !fParamName.isEmpty() ? Params->Get(fParamName) : Variant();
}

void TfrmTransElemDepositValue::AfterDisplayParams() {
  TfrmBaseTransElem::AfterDisplayParams();
  // A valid quantity wins over the given value. Without one, a value of 25500 stays in the edit
  // and sets 25 lots.
  if (!HasValue(fDepositValue) || !frmQty || frmQty->edQty->Valid()) return;
  edValue->PutValueOrClear(fDepositValue);
  ValueToQtyClick();
}

void TfrmTransElemDepositValue::GatherParams(table::TVyxParams* Params) {
  TfrmBaseTransElem::GatherParams(Params);
  if (!fParamName.isEmpty() && edValue->Valid()) Params->Put(fParamName, Variant(edValue->AsFixed()));
}

bool TfrmTransElemDepositValue::InputAccepted() {
  if (!TfrmBaseTransElem::InputAccepted()) return false;
  const transactions::TRequireValue required = RequireValue();
  // Visibility is asked relative to the window, so in a dialog that is not shown yet the edit does
  // not pass as hidden.
  if (required == transactions::rvAny || !edValue->isVisibleTo(window()) || !edValue->isEnabled()) return true;
  // rvNotNull accepts zero; the remaining requirement also refuses a zero amount.
  return edValue->Valid() && (required == transactions::rvNotNull || !edValue->AsFixed().IsZero());
}

void TfrmTransElemDepositValue::FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmBaseTransElem::FrameChanged(Frame, Control);
  // Frame is tested first because a sibling the dialog lacks is a null member, which a null Frame
  // would match.
  if (Frame && (Frame == frmQty || Frame == frmSettleCode || Frame == frmRepo2 || Frame == frmRate))
    ConvertValue(false);
}

void TfrmTransElemDepositValue::SecurityChanged(TVyxRecord* SecRow, uint32_t OrderMethods) {
  TfrmBaseTransElem::SecurityChanged(SecRow, OrderMethods);
  UpdateEnabledState();
  ConvertValue(false);
  fCurrencyName = SecRow ? ShownText(SecRow, QStringLiteral("CURRENCYID.TEXT")) : QString();
  if (SecRow && fCurrencyName.isEmpty()) fCurrencyName = table::AsString(SecRow, "CURRENCYID");
  Currency->setText(QStringLiteral("%1 %2").arg(fCurrencyPrompt, fCurrencyName));
}

bool TfrmTransElemDepositValue::HandleDialogKey(int Key, Qt::KeyboardModifiers) {
  // True tells the event filter to swallow the key, so Enter converts here and does not go on to
  // the dialog.
  if ((Key != Qt::Key_Return && Key != Qt::Key_Enter) || !edValue->hasFocus() || !ValueToQty->isVisible()) return false;
  ConvertValue(true);
  return true;
}

bool TfrmTransElemDepositValue::eventFilter(QObject* Watched, QEvent* Event) {
  if (Watched == edValue && Event->type() == QEvent::KeyPress) {
    auto* key = static_cast<QKeyEvent*>(Event);
    if (HandleDialogKey(key->key(), key->modifiers())) return true;
  } else if (Watched == edValue && Event->type() == QEvent::FocusOut) {
    // Leaving for the button keeps the typed value for the button's turn.
    QWidget* next = QApplication::focusWidget();
    // On other exits the quantity decides: 25500 typed beside 25 lots becomes 25000, and with no
    // valid quantity the amount is cleared.
    if (next != ValueToQty) ConvertValue(false);
  }
  return TfrmBaseTransElem::eventFilter(Watched, Event);
}

void TfrmTransElemDepositValue::ConvertValue(bool FromValue) {
  if (!frmQty || fConverting) return;
  // Setting either edit may report a change that leads back here through FrameChanged; the flag
  // stops that, and the guard resets it also when an exception passes.
  fConverting = true;
  rtl::ScopeGuard done([this] { fConverting = false; });
  controls::TZarelNumberEdit* qty = frmQty->edQty;
  if (FromValue) {
    if (edValue->Valid()) {
      const table::TFixed value = edValue->AsFixed();
      // Whole lots only: the money is cut, never rounded up.
      const double lots = std::floor(value.ToDouble() / kValuePerLot);
      // For example 25999.99 gives 25 lots and 999.99 gives 0. The typed amount is left as it is;
      // 25999.99 becomes 25000 at the next conversion from the quantity.
      qty->SetAsInteger(int64_t(lots));
    } else {
      qty->Clear();
    }
  } else if (qty->Valid()) {
    edValue->SetAsFixed(table::TFixed(qty->AsInteger() * kValuePerLot, 0));
  } else {
    edValue->Clear();
  }
  UpdateEnabledState();
}

void TfrmTransElemDepositValue::edValueChange() { UpdateEnabledState(); }

void TfrmTransElemDepositValue::UpdateEnabledState() {
  transactions::TdlgBaseHB* dialog = parent() ? Dialog() : nullptr;
  const bool security = dialog && dialog->CurrentSecRow();
  edValue->setEnabled(security);
  ValueToQty->setEnabled(security && edValue->Valid());
}

// ---- TfrmTransElemDepositRate ----

void TfrmTransElemDepositRate::ShowPriceLabel(TVyxRecord* SecRow, QLabel* Target, const QString& FieldName) {
  transactions::TdlgBaseHB* dialog = Dialog();
  TDepositStorage* storage = TDepositStorage::Instance();
  TVyxRecord* source = nullptr;
  if (dialog && dialog->CurrentSecRow() && storage && storage->DepositSecs()) {
    TVyxRecord* dep = storage->DepositSecs()->Find(dialog->CurrentBoard(), dialog->CurrentSec());
    // The deposit row is used when its table has the column; the test does not look at the value.
    if (dep && dep->Table()->Columns()->Find(FieldName)) source = dep;
  }
  if (!source && SecRow && SecRow->Table()->Columns()->Find(FieldName)) source = SecRow;
  // The deposit row gives the value only: the price format (decimals, step)
  // is the security's, read from the trading store's securities row.
  ShowPriceValue(source, SecRow, Target, FieldName);
}

}  // namespace quotes
