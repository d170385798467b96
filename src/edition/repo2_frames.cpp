/*
 * Adds further second-leg fields to an inherited REPO frame, each class building on the one
 * before: move limits that follow a discount edited in another frame, a benchmark for a floating
 * rate, an open-date REPO with its period, and a percent period. The classes with controls of
 * their own lengthen the group box by a row for each. The order methods of the board decide which
 * of these fields can be edited and sent. Change handlers report to the dialog through
 * FrameChanged, and overrides call their parent's version so that its work is kept.
 * RegisterRepo2Frames lets the last three classes be made by name.
 */
#include "edition/repo2_frames.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QLabel>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "connection/session/facade.h"
#include "edition/ccp_repo_info.h"
#include "edition/edition_startup.h"
#include "edition/positions_module.h"
#include "elements/frame_helpers.h"
#include "risk/trading/risk_tables.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/view.h"
#include "transactions/repo_leg_frame.h"

namespace edition {

namespace {

const QString kRepo2BenchmarkField = QStringLiteral("BENCHMARK");
const QString kRepo2EverGreenTermField = QStringLiteral("OPENREPOEVERGREENTERM");
const QString kRepo2PercentPeriodField = QStringLiteral("PERCENTPERIOD");
const QString kRepo2SettleDate2 = QStringLiteral("SETTLEDATE2");

// A term that is no number bounds the periods as a year does.
constexpr int kRepo2DefaultTermDays = 365;
// The height of one further row of controls in the group box.
constexpr int kRepo2RowHeight = 25;

// A period typed as a whole number; Valid is false for an empty edit.
bool Repo2Period(const controls::TZarelNumberEdit* Edit, int& Value) {
  // Value is written only when the answer is true; on an empty edit the caller keeps the number it
  // had set before.
  if (!Edit->Valid()) return false;
  Value = int(Edit->AsInteger());
  return true;
}

// A control's own switch, whatever its containers say: a frame shown
// read-only keeps what its controls would allow.
bool Repo2OwnEnabled(const QWidget* Control) { return !Control->testAttribute(Qt::WA_ForceDisabled); }

void MakePeriodEdit(controls::TZarelNumberEdit* Edit) {
  Edit->SetFormat(controls::nefInteger);
  // Four characters at most, so the longest period that can be typed is 9999.
  Edit->SetMaxLength(4);
}

}  // namespace

// ---- TfrmTransElemRepo2C ----

TfrmTransElemRepo2C::TfrmTransElemRepo2C(QWidget* Parent) : TfrmTransElemRepo2PML(Parent) {
  setObjectName(QStringLiteral("frmTransElemRepo2C"));
}

TfrmTransElemRepo2C::~TfrmTransElemRepo2C() = default;

void TfrmTransElemRepo2C::InitializeControls() {
  TfrmTransElemRepo2PML::InitializeControls();
  // Emptied before the search, so that a dialog without this frame leaves no earlier pointer
  // behind; the other methods test for null.
  fCcpRepoInfoFrame = nullptr;
  Dialog()->FindFrame(fCcpRepoInfoFrame);
}

rtl::Variant TfrmTransElemRepo2C::LimitsDiscount() {
  // The discount counts only while it can be edited and holds a valid number; otherwise Null says
  // that there is none to reckon with.
  if (fCcpRepoInfoFrame == nullptr || !fCcpRepoInfoFrame->DiscountEditable() || !fCcpRepoInfoFrame->edDiscount->Valid())
    return rtl::Variant::Null();
  return rtl::Variant(fCcpRepoInfoFrame->edDiscount->AsDouble());
}

void TfrmTransElemRepo2C::FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmTransElemRepo2PML::FrameChanged(Frame, Control);
  // LimitsDiscount reads this edit, so the limits are worked out again whenever it changes.
  if (fCcpRepoInfoFrame && Frame == fCcpRepoInfoFrame && fCcpRepoInfoFrame->DiscountEditable() &&
      Control == fCcpRepoInfoFrame->edDiscount)
    UpdateMoveLimits();
}

// ---- TfrmTransElemRepo2Float ----

TfrmTransElemRepo2Float::TfrmTransElemRepo2Float(QWidget* Parent) : TfrmTransElemRepo2C(Parent) {
  setObjectName(QStringLiteral("frmTransElemRepo2Float"));
  fBenchmarkParamName = kRepo2BenchmarkField;
  // The old height of the group is the top of the new row. A group 100 high gets its row at 100
  // and becomes 125, and the frame grows by the same 25 so that the row is not cut off.
  const int top = Repo2->height();
  Repo2->resize(Repo2->width(), top + kRepo2RowHeight);
  resize(width(), height() + kRepo2RowHeight);
  Benchmark = elements::AddFrameLabel(Repo2, "Benchmark", QStringLiteral("Benchmark:"), QRect(8, top + 3, 96, 16));
  lcBenchmark = elements::AddFrameLookup(Repo2, "lcBenchmark", kRepo2BenchmarkField,
                                         QStringLiteral("BENCHMARK;DESCRIPTION;VALUE"), controls::lcsDropDownList, 4,
                                         QRect(106, top, 136, 21));
  lcBenchmark->setToolTip(QStringLiteral("Fixed rate"));
  Benchmark->setBuddy(lcBenchmark);
  // The benchmark's value and name go where the shared stage names it.
  SettleDate2->setText(QStringLiteral("Value: %s (%s)|Settle date: %s"));
  lcBenchmark->OnChange = [this](controls::TCustomVyxLookupCombo*) { lcBenchmarkChange(); };
}

TfrmTransElemRepo2Float::~TfrmTransElemRepo2Float() = default;

void TfrmTransElemRepo2Float::InitializeControls() {
  TfrmTransElemRepo2C::InitializeControls();
  TmdlPositions* positions = TmdlPositions::Instance();
  // Any missing link (no positions module, no builder) leaves this null and the benchmark
  // unsupported.
  fBenchmarks = positions && positions->DomainBuilder() ? positions->DomainBuilder()->Benchmarks() : nullptr;
  // Both sides are needed: a table to choose from and a transaction that has the field. Every
  // later use of the lookup's value tests this flag.
  fBenchmarkSupported = fBenchmarks && fBenchmarks->Table() && Dialog()->HasTransactionField(fBenchmarkParamName);
  if (fBenchmarkSupported) {
    // The rows are chosen by BenchmarkFilter, which depends on fields of this frame; a change to
    // one of them shows only after RefreshBenchmarks.
    fBenchmarksView = fBenchmarks->Table()->Select(kRepo2BenchmarkField, QString(),
                                                   rtl::MakeDelegate(this, &TfrmTransElemRepo2Float::BenchmarkFilter));
    lcBenchmark->SetListSource(fBenchmarksView);
  } else {
    Benchmark->hide();
    lcBenchmark->hide();
  }
  UpdateEnabledState(FrameEnabled());
}

void TfrmTransElemRepo2Float::FinalizeControls() {
  // The lookup lets go of the view before it is freed, and the pointer is then emptied so that
  // RefreshBenchmarks cannot reach a dead view.
  lcBenchmark->SetListSource(nullptr);
  if (fBenchmarksView) table::TVyxItem::Free(fBenchmarksView);
  fBenchmarksView = nullptr;
  TfrmTransElemRepo2C::FinalizeControls();
}

table::TVyxRecord* TfrmTransElemRepo2Float::TermRow() const { return lcTerm->CurrentRow(); }

void TfrmTransElemRepo2Float::BoardChanged(table::TVyxRecord* BoardRow) {
  // The currency and the methods are set before the parent's BoardChanged, so that what it works
  // out already rests on the new board.
  SetSecCurrID(elements::RowText(BoardRow, QStringLiteral("CURRCODE")));
  SetOrderMethods2(Dialog()->CurrentOrderMethods2());
  TfrmTransElemRepo2C::BoardChanged(BoardRow);
}

void TfrmTransElemRepo2Float::SetSecCurrID(const QString& Value) {
  if (fSecCurrID == Value) return;
  fSecCurrID = Value;
  RefreshBenchmarks();
}

void TfrmTransElemRepo2Float::SetOrderMethods2(uint32_t Value) {
  // XOR leaves the bits that differ, so the list is filtered again only when the benchmark bit
  // itself flips. The new value is stored before the refresh because the filter reads it.
  const bool benchmarkChanged = ((fOrderMethods2 ^ Value) & kRepo2BenchmarkMethod) != 0;
  fOrderMethods2 = Value;
  if (benchmarkChanged) RefreshBenchmarks();
}

void TfrmTransElemRepo2Float::SetBoardBenchmark(const QString& Value) {
  if (fBoardBenchmark == Value) return;
  // Stored before the refresh, as the filter asks for it first.
  fBoardBenchmark = Value;
  RefreshBenchmarks();
}

void TfrmTransElemRepo2Float::RefreshBenchmarks() {
  // The view exists only between InitializeControls and FinalizeControls, while the setters may
  // run outside that time.
  if (fBenchmarkSupported && fBenchmarksView) fBenchmarksView->Refresh();
}

void TfrmTransElemRepo2Float::BenchmarkFilter(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  // A benchmark fixed from outside leaves just its own row, whatever the currency. Otherwise a row
  // needs a known currency equal to its own and a board with the benchmark method; with either
  // missing the list is empty.
  if (!fBoardBenchmark.isEmpty()) {
    Accept = elements::RowText(Row, fBenchmarks->cBenchmark) == fBoardBenchmark;
    return;
  }
  Accept = !fSecCurrID.isEmpty() && (fOrderMethods2 & kRepo2BenchmarkMethod) != 0 && fBenchmarks->cCurrency &&
           elements::RowText(Row, fBenchmarks->cCurrency) == fSecCurrID;
}

void TfrmTransElemRepo2Float::UpdateEnabledState(bool Enabled) {
  TfrmTransElemRepo2C::UpdateEnabledState(Enabled);
  transactions::TdlgBaseTransaction* dialog = FindDialog();
  // The choice is the user's only when the deal is not being accepted, no benchmark is fixed and
  // the board has the method. FindDialog may answer null, so the dialog is tested before its mode.
  const bool on = FrameEnabled() && Repo2OwnEnabled(this) && dialog && dialog->Mode() != transactions::dmAccept &&
                  fBoardBenchmark.isEmpty() && (fOrderMethods2 & kRepo2BenchmarkMethod) != 0;
  Benchmark->setEnabled(on);
  lcBenchmark->setEnabled(on);
}

rtl::TDateTime TfrmTransElemRepo2Float::BenchmarkDate() const {
  // The rate that counts is the one of the second leg's day, which the term
  // row carries as SETTLEDATE2 (an open-date term may carry none).
  if (table::TVyxRecord* term = TermRow()) {
    const rtl::Variant date = term->GetDataN(kRepo2SettleDate2);
    if (!elements::IsBlank(date)) return date.ToDateTime();
  }
  // Without a second-leg date the session's day is used, or 0 when the dialog has no manager.
  transactions::TdlgBaseHB* dialog = Dialog();
  return dialog->Manager() ? dialog->Manager()->TradeSessionDate() : 0;
}

bool TfrmTransElemRepo2Float::IsFloatingRate(marketdata::TSecuritiesTable::TFloatingRate& FloatingRate) {
  bool result = TfrmTransElemRepo2C::IsFloatingRate(FloatingRate);
  if (result) {
    // The parent found a floating rate, so its benchmark is fixed. The list is narrowed to it
    // first, so that the row is there when it becomes the key; the key is set only when it
    // differs, which spares a needless change.
    SetBoardBenchmark(FloatingRate.BenchmarkID);
    if (fBenchmarkSupported && lcBenchmark->KeyValue().ToString() != FloatingRate.BenchmarkID)
      lcBenchmark->SetKeyValue(FloatingRate.BenchmarkID);
  } else {
    // Nothing is fixed: the list opens again to the benchmarks of the currency, and a row chosen
    // by the user makes the rate floating after all.
    SetBoardBenchmark(QString());
    table::TVyxRecord* chosen = fBenchmarkSupported ? lcBenchmark->CurrentRow() : nullptr;
    if (chosen) {
      result = true;
      FloatingRate.BenchmarkID = elements::RowText(chosen, fBenchmarks->cBenchmark);
      FloatingRate.BenchmarkName = elements::RowText(chosen, fBenchmarks->cName);
      TmdlPositions* positions = TmdlPositions::Instance();
      // The value is the one for the REPO mode on the day BenchmarkDate gives, and zero without
      // the positions module.
      FloatingRate.BenchmarkValue =
          positions ? positions->GetBenchmarkValue(fRepoMode, FloatingRate.BenchmarkID, BenchmarkDate())
                    : table::TFixed::Zero();
    }
  }
  // The fixed benchmark may have changed above, and the lookup is enabled only while there is
  // none.
  UpdateEnabledState(FrameEnabled());
  return result;
}

rtl::Variant TfrmTransElemRepo2Float::LimitsBenchmark() {
  // The same condition as in GatherParams, so the limits are reckoned with the benchmark that
  // would be sent.
  if (fBenchmarkSupported && lcBenchmark->CurrentRow() && (fOrderMethods2 & kRepo2BenchmarkMethod) != 0)
    return lcBenchmark->KeyValue();
  return rtl::Variant::Null();
}

void TfrmTransElemRepo2Float::DisplayParams(table::TVyxParams* Params) {
  TfrmTransElemRepo2C::DisplayParams(Params);
  // Null Params give an empty key, which clears the earlier choice.
  if (fBenchmarkSupported) lcBenchmark->SetKeyValue(Params ? Params->Get(fBenchmarkParamName) : rtl::Variant());
}

void TfrmTransElemRepo2Float::GatherParams(table::TVyxParams* Params) {
  TfrmTransElemRepo2C::GatherParams(Params);
  if (fBenchmarkSupported && lcBenchmark->CurrentRow() && (fOrderMethods2 & kRepo2BenchmarkMethod) != 0)
    Params->Put(fBenchmarkParamName, lcBenchmark->KeyValue());
}

void TfrmTransElemRepo2Float::lcBenchmarkChange() {
  // The lookup reports its last change while the dialog is being destroyed.
  transactions::TdlgBaseTransaction* dialog = FindDialog();
  if (dialog == nullptr) return;
  // The hint is renewed before the dialog is told, so that it is current when other frames react.
  UpdateSecondLegHint();
  dialog->FrameChanged(this, lcBenchmark);
}

// ---- TfrmTransElemRepo2Open ----

TfrmTransElemRepo2Open::TfrmTransElemRepo2Open(QWidget* Parent) : TfrmTransElemRepo2Float(Parent) {
  setObjectName(QStringLiteral("frmTransElemRepo2Open"));
  fMaxRepoTerm = QStringLiteral("Max. REPO term:");
  int top = AddControlRow();
  cbOpenRepo = elements::AddFrameCheckBox(Repo2, "cbOpenRepo", QStringLiteral("Open date REPO"),
                                          QRect(8, top + 1, 234, 19));
  top = AddControlRow();
  OpenRepoEverGreenTerm = elements::AddFrameLabel(Repo2, "OpenRepoEverGreenTerm",
                                                  QStringLiteral("Period till settlement:"), QRect(8, top + 3, 140, 16));
  edOpenRepoEverGreenTerm = new controls::TZarelNumberEdit(Repo2);  // owned by the group
  edOpenRepoEverGreenTerm->setObjectName(QStringLiteral("edOpenRepoEverGreenTerm"));
  MakePeriodEdit(edOpenRepoEverGreenTerm);
  edOpenRepoEverGreenTerm->setGeometry(150, top, 92, 21);
  OpenRepoEverGreenTerm->setBuddy(edOpenRepoEverGreenTerm);
  // Off until CalcSecondLeg finds an open-date REPO on a board that has the method for this
  // period.
  OpenRepoEverGreenTerm->setEnabled(false);
  edOpenRepoEverGreenTerm->setEnabled(false);

  // clicked comes only from the user, not from setChecked, so CalcSecondLeg can tick the box
  // without setting the flag again.
  connect(cbOpenRepo, &QCheckBox::clicked, this, [this] { cbOpenRepoClick(); });
  edOpenRepoEverGreenTerm->OnChange = [this](controls::TCustomZarelNumberEdit*) { edOpenRepoEverGreenTermChange(); };
  edOpenRepoEverGreenTerm->OnSpin = [this](controls::TCustomZarelNumberEdit*) { edOpenRepoEverGreenTermSpin(); };
  // The edit's loss of focus is caught by eventFilter, which clamps the period then.
  edOpenRepoEverGreenTerm->installEventFilter(this);
}

TfrmTransElemRepo2Open::~TfrmTransElemRepo2Open() = default;

int TfrmTransElemRepo2Open::AddControlRow() {
  // Adds one empty row at the bottom and answers its top, so the order of the calls is the order
  // of the rows.
  const int top = Repo2->height();
  Repo2->resize(Repo2->width(), top + kRepo2RowHeight);
  resize(width(), height() + kRepo2RowHeight);
  return top;
}

void TfrmTransElemRepo2Open::InitializeControls() {
  // Kept before anything can replace it: CalcSecondLeg writes the maximum-term caption over it and
  // needs this text to go back.
  sOrigRepoTerm = RepoTerm->text();
  TfrmTransElemRepo2Float::InitializeControls();
}

int TfrmTransElemRepo2Open::TermDays() const {
  bool ok = false;
  // The text 30 gives 30; an empty term or one with letters gives 365.
  const int days = lcTerm->text().trimmed().toInt(&ok);
  return ok ? days : kRepo2DefaultTermDays;
}

int TfrmTransElemRepo2Open::ClampPeriod(int Period, int Maximum) {
  // Keeps the period below the term: for a term of 30, 0 becomes 1 and 45 becomes 29. The upper
  // bound is applied last and wins, so a term of 1 gives 0, which InputAccepted refuses for an
  // open-date REPO.
  if (Period < 1) Period = 1;
  if (Period >= Maximum) Period = Maximum - 1;
  return Period;
}

void TfrmTransElemRepo2Open::ClampEverGreenTerm() {
  int period = 1;
  // An edit that is switched off or empty starts again from 1, whatever it held before.
  if (!Repo2OwnEnabled(edOpenRepoEverGreenTerm) || !Repo2Period(edOpenRepoEverGreenTerm, period)) period = 1;
  edOpenRepoEverGreenTerm->SetAsInteger(ClampPeriod(period, TermDays()));
}

void TfrmTransElemRepo2Open::CalcSecondLeg() {
  transactions::TdlgBaseHB* dialog = Dialog();
  // The box follows the flag here; the user's click goes the other way, through SetOpenRepo.
  cbOpenRepo->setChecked(OpenRepo());
  if (OpenRepo()) {
    RepoTerm->setText(fMaxRepoTerm);
    // The edit is switched before it is clamped, because ClampEverGreenTerm resets the period to 1
    // while the edit is off.
    const bool allowed = (dialog->CurrentOrderMethods2() & kRepo2EverGreenTermMethod) != 0;
    OpenRepoEverGreenTerm->setEnabled(allowed);
    edOpenRepoEverGreenTerm->setEnabled(allowed);
    ClampEverGreenTerm();
  } else {
    RepoTerm->setText(sOrigRepoTerm);
    OpenRepoEverGreenTerm->setEnabled(false);
    edOpenRepoEverGreenTerm->setEnabled(false);
    edOpenRepoEverGreenTerm->Clear();
  }
  // The parent calculates after the captions and the period are in place for the kind of REPO at
  // hand.
  TfrmTransElemRepo2Float::CalcSecondLeg();
  if (dialog->Initializing()) return;
  // Until the settlement codes are loaded the box stays usable; once they are, it needs an
  // open-date code among them.
  cbOpenRepo->setEnabled(!SettleCodesLoaded() || HasOpenRepoSettleCode());
  // Turning the flag off runs this again, with the box then unticked.
  if (SettleCodesLoaded() && !HasOpenRepoSettleCode()) SetOpenRepo(false);
}

void TfrmTransElemRepo2Open::cbOpenRepoClick() { SetOpenRepo(cbOpenRepo->isChecked()); }

void TfrmTransElemRepo2Open::edOpenRepoEverGreenTermExit() { ClampEverGreenTerm(); }

void TfrmTransElemRepo2Open::edOpenRepoEverGreenTermSpin() { ClampEverGreenTerm(); }

void TfrmTransElemRepo2Open::edOpenRepoEverGreenTermChange() {
  transactions::TdlgBaseTransaction* dialog = FindDialog();
  // Typing is reported but not clamped, or a half-typed number would be rewritten under the user's
  // hands. Leaving the edit and spinning do the clamping.
  if (dialog) dialog->FrameChanged(this, edOpenRepoEverGreenTerm);
}

bool TfrmTransElemRepo2Open::eventFilter(QObject* Watched, QEvent* Event) {
  // The event still goes on to the parent, so the edit handles its loss of focus as usual.
  if (Watched == edOpenRepoEverGreenTerm && Event->type() == QEvent::FocusOut) edOpenRepoEverGreenTermExit();
  return TfrmTransElemRepo2Float::eventFilter(Watched, Event);
}

void TfrmTransElemRepo2Open::FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmTransElemRepo2Float::FrameChanged(Frame, Control);
  // The term is the upper bound: when it is cut from 60 to 30, a period of 45 becomes 29.
  if (Frame == this && Control == lcTerm && OpenRepo()) ClampEverGreenTerm();
}

void TfrmTransElemRepo2Open::DisplayParams(table::TVyxParams* Params) {
  TfrmTransElemRepo2Float::DisplayParams(Params);
  // Asked after the parent has shown the parameters, since they may change whether the REPO is
  // open-date.
  if (!OpenRepo()) return;
  edOpenRepoEverGreenTerm->PutValueOrClear(Params ? Params->Get(kRepo2EverGreenTermField) : rtl::Variant());
  // A missing period has just cleared the edit, so clamping then shows 1.
  ClampEverGreenTerm();
}

void TfrmTransElemRepo2Open::GatherParams(table::TVyxParams* Params) {
  TfrmTransElemRepo2Float::GatherParams(Params);
  int period = 0;
  // The period goes out only with an open-date REPO; for other terms the field is left out.
  if (OpenRepo() && Repo2Period(edOpenRepoEverGreenTerm, period)) Params->Put(kRepo2EverGreenTermField, period);
}

bool TfrmTransElemRepo2Open::InputAccepted() {
  if (!TfrmTransElemRepo2Float::InputAccepted()) return false;
  int period = 0;
  // An open-date REPO needs a period that is there and not 0; other REPO deals are not held up by
  // it.
  return !OpenRepo() || (Repo2Period(edOpenRepoEverGreenTerm, period) && period != 0);
}

// ---- TfrmTransElemRepo2PercentPeriod ----

TfrmTransElemRepo2PercentPeriod::TfrmTransElemRepo2PercentPeriod(QWidget* Parent) : TfrmTransElemRepo2Open(Parent) {
  setObjectName(QStringLiteral("frmTransElemRepo2PercentPeriod"));
  fBadPercentPeriodMsg = QStringLiteral("Invalid Percent period specified");
  const int top = AddControlRow();
  PercentPeriod = elements::AddFrameLabel(Repo2, "PercentPeriod", QStringLiteral("Percent period:"),
                                          QRect(8, top + 3, 96, 16));
  edPercentPeriod = new controls::TZarelNumberEdit(Repo2);  // owned by the group
  edPercentPeriod->setObjectName(QStringLiteral("edPercentPeriod"));
  MakePeriodEdit(edPercentPeriod);
  edPercentPeriod->setGeometry(106, top, 136, 21);
  elements::SelectAllOnEntry(edPercentPeriod);
  PercentPeriod->setBuddy(edPercentPeriod);
  // The icon is given the address of the flag, so SetBadPercentPeriod has only to change the flag
  // and repaint.
  BadPercentPeriodIcon = new transactions::TWarningIconBox(Repo2, &fBadPercentPeriod);  // owned by the group
  BadPercentPeriodIcon->setObjectName(QStringLiteral("BadPercentPeriodIcon"));
  BadPercentPeriodIcon->setGeometry(246, top + 2, 18, 18);

  edPercentPeriod->OnChange = [this](controls::TCustomZarelNumberEdit*) { edPercentPeriodChange(); };
  edPercentPeriod->OnSpin = [this](controls::TCustomZarelNumberEdit*) { edPercentPeriodSpin(); };
}

TfrmTransElemRepo2PercentPeriod::~TfrmTransElemRepo2PercentPeriod() = default;

bool TfrmTransElemRepo2PercentPeriod::HasPercentPeriod() const {
  return (OrderMethods2() & kRepo2PercentPeriodMethod) != 0;
}

void TfrmTransElemRepo2PercentPeriod::UpdateEnabledState(bool Enabled) {
  TfrmTransElemRepo2Open::UpdateEnabledState(Enabled);
  transactions::TdlgBaseTransaction* dialog = FindDialog();
  const bool on = FrameEnabled() && Repo2OwnEnabled(this) && dialog && dialog->Mode() != transactions::dmAccept &&
                  HasPercentPeriod();
  PercentPeriod->setEnabled(on);
  edPercentPeriod->setEnabled(on);
  // The board's methods may have changed along with the enabled state; this clears a period the
  // board does not take.
  CheckPercentPeriod(false);
}

void TfrmTransElemRepo2PercentPeriod::CheckPercentPeriod(bool Clamp) {
  if (!HasPercentPeriod()) {
    edPercentPeriod->Clear();
    // An emptied period is not sent: no warning stays for it.
    SetBadPercentPeriod(false);
    return;
  }
  int period = 1;
  const bool valid = Repo2Period(edPercentPeriod, period);
  if (!valid && !Clamp) return;
  if (!valid) period = 1;
  // For a term of 30 and a period of 45, a plain check leaves 45 and turns the warning on, while a
  // clamping one writes 29 and leaves it off.
  const int maximum = TermDays();
  if (Clamp) edPercentPeriod->SetAsInteger(ClampPeriod(period, maximum));
  // Read again, because the clamping above may have changed the number; the warning is to speak of
  // what the edit now shows.
  if (!Repo2Period(edPercentPeriod, period)) return;
  SetBadPercentPeriod(period < 1 || period >= maximum);
}

void TfrmTransElemRepo2PercentPeriod::SetBadPercentPeriod(bool Value) {
  // Without a change there is nothing to repaint; the tooltip is there only while the warning is
  // on.
  if (fBadPercentPeriod == Value) return;
  fBadPercentPeriod = Value;
  BadPercentPeriodIcon->setToolTip(Value ? fBadPercentPeriodMsg : QString());
  BadPercentPeriodIcon->update();
}

void TfrmTransElemRepo2PercentPeriod::edPercentPeriodChange() {
  transactions::TdlgBaseTransaction* dialog = FindDialog();
  // As with the benchmark, a change can arrive when there is no dialog to tell.
  if (dialog == nullptr) return;
  CheckPercentPeriod(false);
  dialog->FrameChanged(this, edPercentPeriod);
}

// Spinning clamps at once, while typing only warns.
void TfrmTransElemRepo2PercentPeriod::edPercentPeriodSpin() { CheckPercentPeriod(true); }

void TfrmTransElemRepo2PercentPeriod::FrameChanged(transactions::TfrmBaseTransaction* Frame, QObject* Control) {
  TfrmTransElemRepo2Open::FrameChanged(Frame, Control);
  // A new term moves the bound but leaves the user's percent period alone and only renews the
  // warning, unlike the period till settlement, which is clamped.
  if (HasPercentPeriod() && Frame == this && Control == lcTerm) CheckPercentPeriod(false);
}

void TfrmTransElemRepo2PercentPeriod::DisplayParams(table::TVyxParams* Params) {
  TfrmTransElemRepo2Open::DisplayParams(Params);
  if (HasPercentPeriod()) {
    edPercentPeriod->PutValueOrClear(Params ? Params->Get(kRepo2PercentPeriodField) : rtl::Variant());
    // Checked without clamping, so that a period from the parameters is shown as it came, with the
    // warning if it does not fit the term.
    CheckPercentPeriod(false);
  } else {
    edPercentPeriod->Clear();
  }
}

void TfrmTransElemRepo2PercentPeriod::GatherParams(table::TVyxParams* Params) {
  TfrmTransElemRepo2Open::GatherParams(Params);
  int period = 0;
  // Needs both a board that takes a percent period and a number in the edit; otherwise the field
  // is left out.
  if (HasPercentPeriod() && Repo2Period(edPercentPeriod, period)) Params->Put(kRepo2PercentPeriodField, period);
}

// ---- Made by name ----

void RegisterRepo2Frames() {
  // A local static is initialized once, so further calls register nothing again.
  static const bool registered = [] {
    SetCreatableClass(QStringLiteral("TfrmTransElemRepo2Float"), [](QObject* Owner) -> QObject* {
      // An Owner that is not a widget casts to null, and the frame is then made without a parent.
      return new TfrmTransElemRepo2Float(qobject_cast<QWidget*>(Owner));  // owned by Owner
    });
    SetCreatableClass(QStringLiteral("TfrmTransElemRepo2Open"), [](QObject* Owner) -> QObject* {
      return new TfrmTransElemRepo2Open(qobject_cast<QWidget*>(Owner));  // owned by Owner
    });
    SetCreatableClass(QStringLiteral("TfrmTransElemRepo2PercentPeriod"), [](QObject* Owner) -> QObject* {
      return new TfrmTransElemRepo2PercentPeriod(qobject_cast<QWidget*>(Owner));  // owned by Owner
    });
    return true;
  }();
  (void)registered;
}

}  // namespace edition
