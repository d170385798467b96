/*
 * Connects the transaction dialogs and their element frames to the facade that checks and executes
 * transactions. A change of board, security, direction or value sets is first stored in the
 * dialog, then passed by NotifyFrames to NotifyFrame, which calls the matching handler of the
 * frame; frames read the stored state back through Dialog(). An order passes PreValidate and
 * Validate, SubmitTransaction sends it, and the relay brings the finished job back to
 * TransactionCompleted or, while steps remain, to PendingStepDone, which sends the next one. The
 * rest edits value sets and formats and checks prices.
 */
#include "transactions/engine_dialog.h"

#include <QGroupBox>
#include <cmath>

#include "connection/session/facade.h"
#include "connection/session/session_coordinator.h"
#include "controls/edit/number_edit.h"
#include "forms/base_dialog.h"
#include "forms/task_dialog.h"
#include "foundation/application/feature_module.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/value_sets.h"
#include "foundation/style/color_schemes.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/market_types.h"
#include "marketdata/description/message.h"
#include "marketdata/description/security_math.h"
#include "marketdata/reference/accessors.h"
#include "marketdata/valuesets/external_value_set.h"
#include "rtl/delegate.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/table_column_list.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/view.h"
#include "transactions/confirmation.h"
#include "transactions/engine_texts.h"
#include "transactions/lot_size_warning.h"
#include "transactions/frame_routines.h"
#include "transactions/job_relay.h"
#include "transactions/main_window.h"
#include "transactions/order_type_frames.h"
#include "transactions/transaction_texts.h"
#include "transactions/validation_manager.h"
#include "transactions/value_set_editor.h"
#include "transactions/value_sets_dialog.h"

namespace transactions {

namespace detail {

// The facade keeps a handler until its job is done, however long that takes.
class TEngineJobRelay : public TJobRelay<TdlgBaseHB> {
public:
  using TJobRelay::TJobRelay;

  // A job that finishes after the dialog has gone finds no dialog here, and its result is dropped.
  void Completed(QObject* Sender, connection::TZarelJob* Job) {
    if (TdlgBaseHB* dialog = Arrived()) dialog->TransactionCompleted(Sender, Job);
  }
  void StepDone(QObject* Sender, connection::TZarelJob* Job) {
    if (TdlgBaseHB* dialog = Arrived()) dialog->PendingStepDone(Sender, Job);
  }
};

}  // namespace detail

namespace {

using namespace detail;

// Marker parameters that PendingStepDone looks for in a failed step; their presence alone counts,
// not their value.
const QString kGoOnIfError = QStringLiteral("$GoOnIfError");
const QString kSilentError = QStringLiteral("$SilentError");


bool HasParam(const table::TVyxParams* Params, const QString& Name) {
  return Params != nullptr && Params->Find(Name) != nullptr;
}

// With fewer than two supported markets the suffix is empty, so keys carry no market part. With
// two or more, a mktGko dialog whose key is "Order" gets "Order:GKO".
QString MarketSuffix(table::TVyxMarketType Market) {
  if (marketdata::SupportedMarketCount() < 2) return QString();
  switch (Market) {
    case table::mktAnything:
    case table::mktNone: return QString();
    case table::mktGko: return QStringLiteral(":GKO");
    case table::mktDeposits: return QStringLiteral(":DEPZ");
    default: return QStringLiteral(":???");
  }
}

QString TextOf(table::TVyxRecord* Row, const char* Field) {
  return Row ? Row->GetDataN(QString::fromLatin1(Field)).ToString() : QString();
}

// Gives nullptr when the dialog or its market is absent, so callers need a single test.
marketdata::TSecuritiesTable* SecuritiesOf(const TdlgBaseHB* Dialog) {
  marketdata::TZarelIface* market = Dialog ? Dialog->Market() : nullptr;
  return market ? market->Securities() : nullptr;
}

}  // namespace

TTransactionDialogOptions HBProfileOptions() {
  const foundation::THBProfile* profile = foundation::HBSettings()->Profile();
  TTransactionDialogOptions options;
  if (profile->MultipleOrderDialog) options.Include(tdoMultipleDialogs);
  if (profile->BlendInactiveOrders) options.Include(tdoBlendInactive);
  if (profile->AsyncTransactions) options.Include(tdoAsyncTransactions);
  if (profile->ConfirmTransactions) options.Include(tdoConfirmTransactions);
  return options;
}

table::TVyxMarketType THBDialogClass::GetMarketType() const {
  return marketdata::SupportedMarketCount() < 2 ? table::mktAnything : TTransactionDialogClass::GetMarketType();
}

int THBDialogClass::BlendingValue() const { return foundation::HBSettings()->Profile()->BlendingValue; }

TdlgBaseHB* CreateHBDialog(const QString& ClassName, QObject* Owner, connection::TIvraManager* Manager,
                           table::TVyxStore* Store, marketdata::TValueSets* ValueSets, TDialogMode Mode,
                           table::TVyxMarketType Market) {
  const TTransactionDialogClass& clazz = GetTransactionDialogClass(ClassName);
  TTransactionDialogArgs args{&clazz, Owner, Store, Mode, Market, Manager, ValueSets};
  TdlgBaseTransaction* dialog = clazz.Create(args);
  auto* engine = qobject_cast<TdlgBaseHB*>(dialog);
  // The class is known only once the dialog exists, so one of another kind has to be deleted
  // before the exception leaves; the caller never receives it.
  if (engine == nullptr) {
    delete dialog;
    throw rtl::Exception(rtl::Format(kNotEngineDialog, ClassName));
  }
  return engine;
}

int ExecuteHBDialog(const QString& ClassName, table::TVyxStore* Store, table::TVyxParams* Params,
                    const std::function<void(TdlgBaseHB* Dialog)>& Prepare) {
  // No manager and no value sets are passed, so the constructor falls back to the shared manager
  // and its market's sets.
  TdlgBaseHB* dialog = CreateHBDialog(ClassName, nullptr, nullptr, Store, nullptr, dmEnter);
  try {
    if (Prepare) Prepare(dialog);
    // Runs after Prepare, so the parameters are restored into a dialog that the caller has already
    // set up. An exception from either step deletes the dialog, which has no owner to do it.
    dialog->RestoreParams(Params);
  } catch (...) {
    delete dialog;
    throw;
  }
  return dialog->ShowModal();
}

// ---- TdlgBaseHB ----

TdlgBaseHB::TdlgBaseHB(const TTransactionDialogArgs& Args)
    : TdlgBaseTransaction(Args),
      fManager(Args.Manager ? Args.Manager : connection::TIvraManager::Instance()),
      fValueSets(Args.ValueSets),
      fRelay(new detail::TEngineJobRelay(this)) {
  // Market() reads fManager, so this fallback has to wait until the initialisers are done. Without
  // a market fValueSets stays null, which the editing methods test for.
  if (fValueSets == nullptr && Market()) fValueSets = Market()->ValueSets();
  // Every notification walks the frames as the user tabs through them.
  IterationOrder = ioTabOrder;
}

// Jobs still under way hold delegates to the relay, not to the dialog; this call stops it from
// reaching a destroyed window.
TdlgBaseHB::~TdlgBaseHB() { fRelay->WindowGone(); }

marketdata::TZarelIface* TdlgBaseHB::Market() const {
  marketdata::IIvraFacade* facade = fManager ? fManager : marketdata::IvraFacade();
  return facade ? facade->Market() : nullptr;
}

QString TdlgBaseHB::PlacementKey() const { return TdlgBaseTransaction::PlacementKey() + MarketSuffix(GetMarketType()); }

table::TVyxMarketType TdlgBaseHB::GetMarketType() const {
  return marketdata::SupportedMarketCount() < 2 ? table::mktAnything : TdlgBaseTransaction::GetMarketType();
}

int TdlgBaseHB::BlendingValue() const { return foundation::HBSettings()->Profile()->BlendingValue; }

QString TdlgBaseHB::DialogKey() const {
  QString key = TdlgBaseTransaction::DialogKey();
  // One trailing A is dropped before the suffix goes on, since afterwards it would no longer be at
  // the end: "OrderA" on mktGko becomes "Order:GKO" when several markets are supported.
  if (key.endsWith(u'A')) key.chop(1);
  return key + MarketSuffix(GetMarketType());
}

// The board and security of the dialog's security frame join the caption
// once that frame exists; until then the caption is the inherited one.
QString TdlgBaseHB::WindowMenuCaption() { return TdlgBaseTransaction::WindowMenuCaption(); }

bool TdlgBaseHB::Connected() const { return fManager && fManager->State() == marketdata::mcsConnected; }

bool TdlgBaseHB::CanClose() {
  // The exception below covers just a dialog that is executing; when the inherited check refuses
  // for another reason, the refusal stands.
  if (TdlgBaseTransaction::CanClose()) return true;
  // No completion can come without a connection: the user may leave.
  return Executing() && !Connected();
}

void TdlgBaseHB::NotifyFrame(TfrmBaseTransaction* Frame, int Code, const TNotifyValue& Value, bool& Result) {
  TdlgBaseTransaction::NotifyFrame(Frame, Code, Value, Result);
  // Any notification, the first one included, fails for a frame of another kind.
  auto* elem = dynamic_cast<TfrmBaseTransElem*>(Frame);
  if (elem == nullptr)
    throw rtl::Exception(rtl::Format(kNotElementFrame, Frame->objectName(), foundation::ClassNameOf(Frame),
                                     DialogClass().ClassName()));
  // Value.Number has a meaning per code: a yes or no for fcValueSetChanged, the direction
  // character for fcBuySellChanged. SecurityChanged also receives the order methods stored by the
  // last BoardChanged, so a new board should be announced before its security.
  switch (Code) {
    case fcSecurityChanged: elem->SecurityChanged(Value.Row, fCurrentOrderMethods); break;
    case fcValueSetChanged: elem->ValueSetChanged(Value.Number != 0, fChangedSets); break;
    case fcBoardChanged: elem->BoardChanged(Value.Row); break;
    case fcSecurityModified: elem->SecurityModified(); break;
    case fcBuySellChanged: elem->BuySellChanged(char16_t(Value.Number)); break;
    default: break;
  }
}

bool TdlgBaseHB::NotifyFrames(QWidget* Parent, int Code, const TNotifyValue& Value) {
  // Stored before the frames hear of it, and only when the whole dialog is addressed; a
  // notification limited to one parent leaves the dialog's direction alone. ValidateParameter uses
  // the stored character.
  if (Parent == this && Code == fcBuySellChanged) fBuySell = char16_t(Value.Number);
  return TdlgBaseTransaction::NotifyFrames(Parent, Code, Value);
}

void TdlgBaseHB::BoardChanged(table::TVyxRecord* BoardRow) {
  // Rows are compared by address, so the same row again causes no notification, even if its
  // content has changed.
  if (BoardRow == fCurrentBoardRow) return;
  fCurrentBoardRow = BoardRow;
  marketdata::TZarelIface* market = Market();
  if (BoardRow) {
    // Name and order methods are set before the frames are notified, because their handlers ask
    // the dialog for the current board. A null row clears the state and is still announced;
    // without the market's arithmetic both method masks are 0.
    fCurrentBoard = TextOf(BoardRow, "BOARDID");
    marketdata::TSecurityArithmetic* math = market ? market->SecurityArithmetic() : nullptr;
    fCurrentOrderMethods = math ? math->GetBoardOrderMethods(BoardRow, 0) : 0;
    fCurrentOrderMethods2 = math ? math->GetBoardOrderMethods(BoardRow, 1) : 0;
  } else {
    fCurrentBoard.clear();
    fCurrentOrderMethods = 0;
    fCurrentOrderMethods2 = 0;
  }
  NotifyFrames(this, fcBoardChanged, {nullptr, nullptr, BoardRow});
}

void TdlgBaseHB::SecurityChanged(table::TVyxRecord* SecRow) {
  if (SecRow == fCurrentSecRow) return;
  fCurrentSecRow = SecRow;
  fCurrentSec = TextOf(SecRow, "SECCODE");
  NotifyFrames(this, fcSecurityChanged, {nullptr, nullptr, SecRow});
}

void TdlgBaseHB::SecurityModified() { NotifyFrames(this, fcSecurityModified); }

void TdlgBaseHB::ValueSetChanged(bool SetsUsed, marketdata::TValueSetTypes ChangedSets) {
  // The notification carries only the flag, so the changed kinds travel in this member, which
  // NotifyFrame reads; it must be set first.
  fChangedSets = ChangedSets;
  NotifyFrames(this, fcValueSetChanged, {nullptr, nullptr, nullptr, SetsUsed ? 1 : 0});
}

bool TdlgBaseHB::ValueSetsUsed() const { return foundation::HBSettings()->Profile()->UseValueSets; }

// Taken from the effective security row, which need not be the row behind fCurrentBoard.
QString TdlgBaseHB::EffectiveBoard() { return TextOf(EffectiveSecRow(), "SECBOARD"); }

QString TdlgBaseHB::EffectiveSec() { return TextOf(EffectiveSecRow(), "SECCODE"); }

bool TdlgBaseHB::HasTransactionField(const QString& FieldName) const {
  marketdata::TZarelMessage* transaction = fManager ? fManager->FindTransaction(TransactionName()) : nullptr;
  return transaction && transaction->Input()->FindField(FieldName) != nullptr;
}

bool TdlgBaseHB::HasBuySell() {
  TfrmTransElemBuySell* frame = nullptr;
  return FindFrame(frame);
}

bool TdlgBaseHB::CanToggleBuySell() {
  TfrmTransElemBuySell* frame = nullptr;
  return FindFrame(frame) && frame->BuySell->isEnabled();
}

void TdlgBaseHB::ToggleBuySell() {
  TfrmTransElemBuySell* frame = nullptr;
  if (!FindFrame(frame)) return;
  // Switches between two choices: 0 gives (0 + 1) % 2 = 1, and 1 gives 2 % 2 = 0. Whether the
  // group is enabled is not tested here; CanToggleBuySell answers that.
  forms::TdlgBase::SetRadioGroupItemIndex(frame->BuySell, (CheckedChoice(frame->BuySell) + 1) % 2, false);
}

bool TdlgBaseHB::ValidateParameter(const QString& AName, const rtl::Variant& AValue, table::TVyxParams* Params) {
  // Without a manager there is nothing to check against, and the value is accepted. Otherwise only
  // mrYes accepts it.
  if (fManager == nullptr) return true;
  table::TVyxRecord* rule = nullptr;
  // The rule stays null when the validator is of another class; the check below is made all the
  // same.
  if (auto* rules = dynamic_cast<TValidationManager*>(fManager->Validator()))
    rule = rules->FindRule(fCurrentBoard, fCurrentSec, AName);
  const QString direction = fBuySell ? QString(QChar(fBuySell)) : QString();
  return fManager->ValidateParameter(this, fManager->FindTransaction(TransactionName()), AName, AValue, direction,
                                     rule, fCurrentSecRow, false, Params) == forms::mrYes;
}

// ---- Checks, confirmation and submission ----

void TdlgBaseHB::PreValidate(table::TVyxParams* Params, bool& Ok) {
  TdlgBaseTransaction::PreValidate(Params, Ok);
  // The lot size check runs only if the inherited checks passed, so the user is not asked about an
  // order already refused.
  if (Ok) Ok = LotSizeHistory().CheckOrder(this, Params);
}

void TdlgBaseHB::Validate(table::TVyxParams* Params, bool& Ok) {
  TdlgBaseTransaction::Validate(Params, Ok);
  // In packet mode, or without a manager, the inherited verdict is final and the facade's
  // interactive validation is left out.
  if (!Ok || Mode() == dmPacket || fManager == nullptr) return;
  Ok = fManager->ValidateTransaction(this, TransactionName(), Params, tvmInteractive, false) == forms::mrYes;
}

bool TdlgBaseHB::ShowConfirmation(const QString& Prompt, const QString& TransName, table::TVyxParams* Params,
                                  TConfirmFlags Flags) {
  return ConfirmTransactionOk(this, Prompt, TransName, Params, Flags);
}

void TdlgBaseHB::SubmitTransaction(const QString& TransName, table::TVyxParams* Params, bool MoreFollow) {
  if (fManager == nullptr) throw rtl::Exception(QString::fromLatin1(kNoFacade));
  connection::TZarelJobFlags flags;
  connection::TZarelJobDoneEvent onDone;
  // The handler decides what follows the job: StepDone leads to the next pending step, Completed
  // ends the run.
  if (MoreFollow) {
    onDone = rtl::MakeDelegate(fRelay, &detail::TEngineJobRelay::StepDone);
  } else {
    // The tables follow at once after the last transaction of a dialog.
    flags.Include(connection::mjfEmergentRefresh);
    onDone = rtl::MakeDelegate(fRelay, &detail::TEngineJobRelay::Completed);
  }
  // Precedes Execute, so the relay already knows of the job should its completion arrive inside
  // the call. If Execute throws, Unsent takes this back, as no completion is expected.
  fRelay->Sent();
  try {
    // No client named: the facade sends through the client of the session
    // the name routes to ("aux:..." through the auxiliary one).
    fManager->Execute(TransName, Params, onDone, 0, flags, nullptr);
  } catch (...) {
    fRelay->Unsent();
    throw;
  }
}

void TdlgBaseHB::ShowJobOutcome(connection::TZarelJob* Job) {
  raise();
  activateWindow();
  // Also reached for a successful job, when TransactionCompleted has a success to show.
  connection::ShowJobError(this, *Job, windowTitle());
}

void TdlgBaseHB::TransactionCompleted(QObject*, connection::TZarelJob* Job) {
  const bool success = Job->Success();
  TransactionDone(success);
  // A success is shown only in synchronous mode with ShowSuccess on; a failure is shown in both
  // modes, but only while connected. An asynchronous success therefore passes silently.
  if ((!Options().Contains(tdoAsyncTransactions) && ShowSuccess() && success) || (!success && Connected()))
    ShowJobOutcome(Job);
}

void TdlgBaseHB::PendingStepDone(QObject* Sender, connection::TZarelJob* Job) {
  if (!Job->Success()) {
    // A job without parameters leaves params null, so neither marker is found and its failure ends
    // the run.
    const auto* paramed = dynamic_cast<const connection::TZarelParamedJob*>(Job);
    const table::TVyxParams* params = paramed ? paramed->Params() : nullptr;
    if (!HasParam(params, kGoOnIfError)) {
      // The remaining steps are dropped.
      TransactionCompleted(Sender, Job);
      return;
    }
    // $SilentError matters only together with $GoOnIfError: alone it does not get this far, and
    // the failure ends the run through TransactionCompleted.
    if (!HasParam(params, kSilentError) && Connected()) ShowJobOutcome(Job);
  }
  try {
    ExecuteNextPending();
  } catch (...) {
    // A step that cannot even be sent ends the run: the dialog must not stay
    // disabled waiting for a completion that will never come.
    std::exception_ptr failure = std::current_exception();
    TransactionDone(false);
    ExecuteFailed(failure);
  }
}

rtl::Variant TdlgBaseHB::TransactionKeyValue(table::TVyxParams* Params) {
  static const char* const kKeys[] = {"ORDERNO", "QUOTENO", "DEALNO", "TRADENO", "REPORTNO", "CPREPORTNO"};
  for (const char* key : kKeys) {
    rtl::Variant value = Params ? Params->Get(QString::fromLatin1(key)) : rtl::Variant::Null();
    // The order of kKeys decides: with ORDERNO null, QUOTENO 17 and DEALNO 5 the result is 17.
    if (!value.IsNull()) return value;
  }
  return rtl::Variant::Null();
}

// Adds the order number to Params and returns the name of the transaction to send with them, as
// PrepareCpEdit does for a deal.
QString TdlgBaseHB::PrepareAmend(table::TVyxParams* Params) {
  Params->Put(QStringLiteral("ORDERNO"), OrdinalNumber());
  return QStringLiteral("AMEND_ORDER");
}

QString TdlgBaseHB::PrepareCpEdit(table::TVyxParams* Params) {
  Params->Put(QStringLiteral("DEALNO"),
              OriginalParams() ? OriginalParams()->Get(QStringLiteral("DEALNO")) : rtl::Variant::Null());
  ITransactionMainWindow* main = TransactionMainWindow();
  // A missing main window counts as a user who is not an administrator, so the parameter is added
  // then too.
  if (main == nullptr || !main->IsAdministrator()) {
    // Sent, but not listed in the confirmation.
    Params->Put(QStringLiteral("SENTRECV"), QStringLiteral("R"))->SetVisible(false);
  }
  return QStringLiteral("WD_NEGDEAL");
}

// ---- Value sets ----

bool TdlgBaseHB::ValueSetStorageWritable() const {
  if (fValueSets == nullptr || fValueSets->StorageReadOnly()) return false;
  const foundation::TZarelDatasets* storage = fValueSets->Storage();
  // A collection without a storage object counts as writable; either read-only flag is enough to
  // refuse.
  return storage == nullptr || !storage->ReadOnly();
}

void TdlgBaseHB::EditValueSet(marketdata::TValueSet* ValueSet) {
  if (!ValueSetStorageWritable() || !ValueSetsUsed() || ValueSet == nullptr || fCurrentBoard.isEmpty()) return;
  // An external set is not edited alone: the dialog of all sets opens with this one named in its
  // parameters.
  if (dynamic_cast<marketdata::TExternalValueSet*>(ValueSet)) {
    EditValueSets(ValueSet);
    return;
  }
  table::TVyxStore* store = Store() ? Store() : (fManager ? fManager->MainStore() : nullptr);
  table::TVyxTable* table = store ? store->Tables()->FindTable(ValueSet->TableName()) : nullptr;
  if (table == nullptr) return;
  std::unique_ptr<TdlgValueSetEdit> editor;
  try {
    editor = CreateValueSetEditor(this, ValueSet);
  } catch (const rtl::EAbort&) {
    return;  // the editor refused and told the user why
  }
  table::TVyxAcceptRecordEvent boardFilter;
  if (ValueSet->BoardDependent()) {
    // The column is kept between calls and looked up again only when it belongs to another table
    // than the one edited now.
    if (fSecBoardColumn == nullptr || fSecBoardColumn->Table() != table)
      fSecBoardColumn = table->Columns()->Find(QStringLiteral("SECBOARD"));
    boardFilter = rtl::MakeDelegate(this, &TdlgBaseHB::SameBoardFilter);
  }
  const marketdata::TValueList* list = ValueSet->GetList(fCurrentBoard);
  if (list) {
    // The editor works on a copy, so cancelling leaves the set as it was. With no list for this
    // board it receives no values at all.
    auto copy = std::make_unique<marketdata::TValueList>(fCurrentBoard, ValueSet);
    copy->Assign(*list);
    editor->SetValues(std::move(copy));
  }
  auto view = SelectValueSetRecords(table, *ValueSet, boardFilter);
  // The released view is handed to the editor. The fourth argument tells an existing but empty
  // list from a missing one: it is true only for the former.
  editor->Setup(view.release(), ValueSet, fCurrentBoard, list && list->Empty(), ValueSet->GetDefault(fCurrentBoard));
  if (editor->exec() != forms::mrOk) return;
  ValueSet->SetList(fCurrentBoard, editor->Values());
  ValueSet->SetDefault(fCurrentBoard, editor->Default());
  // Comes after the new list and default are both stored, so it checks them together; only then is
  // the change announced.
  ValueSet->CheckDefault(fCurrentBoard);
  fValueSets->Changed();
}

void TdlgBaseHB::SameBoardFilter(table::TVyxView*, table::TVyxRecord* Row, bool& Accept) {
  // A table without a SECBOARD column cannot be filtered by board, so its rows are all accepted.
  Accept = fSecBoardColumn == nullptr || Row->GetDataC(fSecBoardColumn).ToString() == fCurrentBoard;
}

void TdlgBaseHB::EditValueSets(marketdata::TValueSet* ValueSet) {
  if (!ValueSetStorageWritable() || !ValueSetsUsed()) return;
  table::TVyxParams params;
  if (!fCurrentBoard.isEmpty()) params.Put(QStringLiteral("BOARDID"), fCurrentBoard);
  if (ValueSet) params.Put(QStringLiteral("VALUESET"), ValueSet->IdAsText());
  table::TVyxStore* store = Store() ? Store() : (fManager ? fManager->MainStore() : nullptr);
  // The dialog copies its result back and announces the change itself.
  transactions::EditValueSets(this, fValueSets, fManager, store, &params);
}

// ---- TfrmBaseTransElem ----

TfrmBaseTransElem::TfrmBaseTransElem(QWidget* Parent) : TfrmBaseTransaction(Parent) {}

TfrmBaseTransElem::~TfrmBaseTransElem() = default;

TdlgBaseHB* TfrmBaseTransElem::Dialog() const {
  TdlgBaseTransaction* dialog = TfrmBaseTransaction::Dialog();
  auto* engine = qobject_cast<TdlgBaseHB*>(dialog);
  // Throws rather than returning null, so the frame's methods use the result untested.
  // LayoutParent goes through FindDialog instead, because it has an inherited answer to fall back
  // on.
  if (engine == nullptr)
    throw rtl::Exception(rtl::Format(kNotEngineFrameDialog, objectName(), foundation::ClassNameOf(dialog)));
  return engine;
}

QWidget* TfrmBaseTransElem::LayoutParent() const {
  if (TdlgBaseTransaction* found = FindDialog())
    if (auto* engine = qobject_cast<TdlgBaseHB*>(found))
      if (QWidget* parent = engine->FrameLayoutParent(this)) return parent;
  return TfrmBaseTransaction::LayoutParent();
}

void TfrmBaseTransElem::FilterRecord(QObject*, table::TVyxRecord* Row, bool& Accept) {
  // No list means no restriction, and every row passes. An empty list is different: it contains
  // nothing, so with a column set no row passes.
  Accept = ValueList == nullptr || ValueSetColumn == nullptr ||
           ValueList->Contains(Row->GetDataC(ValueSetColumn).ToString());
}

void TfrmBaseTransElem::BoardChanged(table::TVyxRecord*) {
  if (ValueSet == nullptr) return;
  marketdata::TValueSetTypes kinds;
  // Every kind from vstSecs to vstCpTrdAccs is marked as changed, so ValueSetChanged does not skip
  // this frame's set: lists are kept per board, and the new board needs its own.
  for (int k = marketdata::vstSecs; k <= marketdata::vstCpTrdAccs; ++k) kinds.Include(marketdata::TValueSetType(k));
  ValueSetChanged(Dialog()->ValueSetsUsed(), kinds);
}

void TfrmBaseTransElem::SecurityChanged(table::TVyxRecord*, uint32_t) {}

void TfrmBaseTransElem::ValueSetChanged(bool SetsUsed, marketdata::TValueSetTypes ChangedSets) {
  if (ValueSet == nullptr || !ChangedSets.Contains(ValueSet->Id())) return;
  TdlgBaseHB* dialog = Dialog();
  // Having no value sets counts as read-only. It matters for a disabled frame, which then keeps
  // its restriction as long as sets are in use.
  const bool readOnly = dialog->ValueSets() == nullptr || dialog->ValueSets()->StorageReadOnly();
  // A disabled frame shows every value, unless the user cannot change the sets.
  if (SetsUsed && (isEnabled() || readOnly))
    ValueList = ValueSet->GetList(dialog->CurrentBoard());
  else
    ValueList = nullptr;
}

int TfrmBaseTransElem::GetPriceFormat(table::TVyxRecord* SecRow, double& Step, int& Decimals) {
  if (SecRow == nullptr) {
    // Without a security or its table the step is 0 and both decimal counts are -1, which
    // FormatPrices takes as no fixed format.
    Step = 0;
    Decimals = -1;
    return -1;
  }
  TdlgBaseHB* dialog = Dialog();
  marketdata::TSecuritiesTable* securities = SecuritiesOf(dialog);
  if (securities == nullptr) {
    Step = 0;
    Decimals = -1;
    return -1;
  }
  Decimals = securities->Decimals(SecRow);
  Step = securities->MinStep(SecRow, UseMinStep());
  // Market() needs no null test here, as the securities table above came from it.
  marketdata::TSecurityArithmetic* math = dialog->Market()->SecurityArithmetic();
  const uint32_t methods = math ? math->GetBoardOrderMethods(SecRow, 0) : 0;
  // With either of these two method bits the returned count comes from the minimum step, so it can
  // differ from Decimals, which stays the security's own.
  if (methods & ((1u << 20) | (1u << 21))) return securities->MinStepDecimals(SecRow, UseMinStep());
  return Decimals;
}

QString TfrmBaseTransElem::FormatPrices(QObject*, table::TVyxRecord* SecRow, const std::vector<double>& Values,
                                        bool) {
  if (Values.empty()) return QString();
  double step = 0;
  int decimals = -1;
  const int shown = GetPriceFormat(SecRow, step, decimals);
  auto text = [&](double V) {
    // A negative count selects the general form with up to 15 significant digits instead of fixed
    // decimals.
    return shown >= 0 ? QString::number(V, 'f', shown) : QString::number(V, 'g', 15);
  };
  if (Values.size() == 1) return text(Values[0]);
  // A negative value counts as 0 when the ends are compared. With two decimals, {12, 10} gives lo
  // 12 > hi 10 and so "10.00 - 12.00"; {5, -1} gives hi 0 and "0.00 - 5.00". Values past the
  // second are ignored.
  const double lo = Values[0] < 0 ? 0 : Values[0];
  const double hi = Values[1] < 0 ? 0 : Values[1];
  if (lo > hi) return text(hi) + QStringLiteral(" - ") + text(Values[0]);
  return text(Values[0]) + QStringLiteral(" - ") + text(hi);
}

// ---- Routines of the element frames ----

foundation::TAlphaColor InfoLabelColor(const foundation::TZarelColorsCollection* Entries) {
  const auto* info = Entries ? dynamic_cast<const foundation::TZarelColors*>(Entries->Find(QStringLiteral("Info")))
                             : nullptr;
  // An absent collection, an Info entry of another class and one without a text colour all end in
  // the same dark grey.
  return info && info->HasForeColor() ? info->ForeColor() : kDarkGray;
}

void ApplyPriceEditDecimals(controls::TCustomZarelNumberEdit* Edit, marketdata::TZarelIface* Market) {
  // A length of 18 marks an edit still to be adjusted. As it becomes 16 or 9, a second call
  // changes nothing; without a market it is 9.
  if (Edit == nullptr || Edit->MaxLength() != 18) return;
  Edit->SetMaxLength(Market && Market->Options().Contains(marketdata::mmoBigPrice) ? 16 : 9);
}

bool CheckPriceStep(TdlgBaseHB* Dialog, controls::TCustomZarelNumberEdit* Edit, table::TVyxRecord* SecRow,
                    bool Official) {
  // An empty or invalid price is not judged here: the check passes, as it does without a security.
  if (SecRow == nullptr || Edit == nullptr || !Edit->Valid() || Edit->text().trimmed().isEmpty()) return true;
  marketdata::TSecuritiesTable* securities = SecuritiesOf(Dialog);
  if (securities == nullptr) return true;
  const int decimals = securities->Decimals(SecRow);
  const double step = securities->MinStep(SecRow, Official);
  if (decimals < 0 || decimals > 15) return true;
  const double p = std::pow(10.0, decimals);
  // Price and step are scaled to whole numbers, since a remainder of binary fractions would be
  // inexact. With 2 decimals, step 0.05 and base 0, 10.07 gives 1007 % 5 = 2 and a warning, 10.05
  // gives 1005 % 5 = 0. A base of 0.02 makes 10.07 fit: 1007 - 2 = 1005.
  const int64_t m = std::llround(Edit->AsFloat() * p) - std::llround(Edit->IncrementBase() * p);
  const int64_t s = std::llround(step * p);
  // A step that rounds to 0, such as 0.001 at 2 decimals, would make the remainder below
  // undefined, so it throws instead.
  if (s == 0) throw rtl::EDivByZero(QStringLiteral("Division by zero"));
  if (m % s == 0) return true;
  const QString detailText = rtl::Format(CatalogueText(kMinStepMismatchT), QString::number(step, 'f', decimals));
  // The user may insist with Yes; No is the default, and any answer but Yes returns the focus to
  // the price and fails the check.
  const int answer = forms::TaskMessageDlgFor(Dialog, CatalogueText(kMinStepMismatchM), forms::mtWarning,
                                              {forms::mrYes, forms::mrNo}, 0, forms::mrNo, nullptr, detailText);
  if (answer == forms::mrYes) return true;
  Edit->setFocus();
  return false;
}

}  // namespace transactions
