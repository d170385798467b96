/*
 * Runs a transaction dialog from creation to release. A registry maps upper-cased names to class
 * objects whose factories make the dialogs; the child frames are then driven by notification codes
 * sent through NotifyFrames. Ok gathers the parameters from the frames, has them checked and
 * confirmed, and hands them to SubmitTransaction between BeginTransaction and TransactionDone,
 * during which the controls are disabled and closing is refused. A modal result ends the modal
 * loop, or for a non-modal dialog is picked up by UpdateActions, and FormClose finalises the
 * frames and schedules deletion.
 */
#include "transactions/transaction_dialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QMap>
#include <QPushButton>
#include <QTabWidget>
#include <QVarLengthArray>
#include <algorithm>

#include "connection/session/executor.h"
#include "forms/application.h"
#include "foundation/settings/stored_params.h"
#include "foundation/text/translator.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/params.h"
#include "table/xml_filters.h"
#include "transactions/quiet_children.h"
#include "transactions/transaction_frame.h"
#include "transactions/transaction_texts.h"

namespace transactions {

QString detail::CatalogueText(const detail::TCatalogueText& Text) {
  return foundation::Translator().Translate(QString::fromLatin1(detail::kConstsSection), QString::fromLatin1(Text.Key),
                                            QString::fromUtf8(Text.Default));
}

namespace {

using detail::CatalogueText;

// ---- The registries ----

struct ClassRegistry {
  // Keyed by the upper-cased name.
  QMap<QString, std::shared_ptr<TTransactionDialogClass>> Classes;
  // Holds upper-cased names too; RegisterNonModalDialogs keeps each name once.
  QStringList NonModal;
};

ClassRegistry& Registry() {
  // Built at the first call, so classes can be registered from static initialisers of other units
  // whatever order these run in.
  static ClassRegistry registry;
  return registry;
}

QString RegistryKey(const QString& Name) { return Name.toUpper(); }

bool ModalDialogsOption() {
  // Without the settings hook the answer is false and the settings manager is not asked.
  return foundation::OnGetSettings && foundation::SettingsManager()->Profile()->ModalDialogs;
}

// A password or the framework's own steering is never remembered.
bool Storable(const table::TVyxParam* Param) {
  return !Param->Name().startsWith(u'$') && !connection::IsPasswordParam(Param->Name());
}

// The direct children of Parent that are widgets of its own window, in the
// order the iteration asks for, visited by Visit until it answers false.
template <class F>
bool ForEachChildControl(QWidget* Parent, TdlgBaseTransaction::TIterationOrder Order, F&& Visit) {
  if (Order == TdlgBaseTransaction::ioCreate) {
    // Walks the live child list, so Visit must not add, remove or restack children of Parent.
    for (QObject* child : Parent->children()) {
      auto* w = qobject_cast<QWidget*>(child);
      if (w && !w->isWindow() && !Visit(w)) return false;
    }
    return true;
  }
  // The focus chain holds every widget of the window once. Qt orders only the
  // widgets that take the tab, so a child comes at the first place where it
  // or a control inside it takes the tab; children holding no such control
  // follow in creation order. Children are few: those met stay on the stack.
  QVarLengthArray<QWidget*, 64> met;
  // Answers true for a child already met, which lets the walk go on without visiting it twice.
  auto once = [&](QWidget* Child) {
    if (std::find(met.begin(), met.end(), Child) != met.end()) return true;
    met.append(Child);
    return Visit(Child);
  };
  // The chain is a ring over the whole window and ends on coming back to Parent. For a nested
  // Parent it also passes widgets outside it, which the climb below sorts out.
  for (QWidget* w = Parent->nextInFocusChain(); w && w != Parent; w = w->nextInFocusChain()) {
    if (!(w->focusPolicy() & Qt::TabFocus)) continue;
    // Climbs from the control to the direct child of Parent that holds it: an edit inside a group
    // box reports the group box. A climb that ends at a window or at null belongs elsewhere.
    QWidget* child = w;
    while (child && !child->isWindow() && child->parentWidget() != Parent) child = child->parentWidget();
    if (child && !child->isWindow() && child->parentWidget() == Parent && !once(child)) return false;
  }
  for (QObject* object : Parent->children()) {
    auto* w = qobject_cast<QWidget*>(object);
    if (w && !w->isWindow() && !once(w)) return false;
  }
  return true;
}

}  // namespace

// ---- TTransactionDialogClass ----

TTransactionDialogClass::TTransactionDialogClass(QString ClassName, TFactory Factory)
    : fClassName(std::move(ClassName)), fFactory(std::move(Factory)) {}

TTransactionDialogClass::~TTransactionDialogClass() = default;

// Compares the address of the class object, not its name. A null form or one of another type gives
// false, so callers may cast a match statically.
bool TTransactionDialogClass::IsSameKind(const QWidget* Form, TDialogMode Mode,
                                         table::TVyxMarketType MarketType) const {
  const auto* dialog = qobject_cast<const TdlgBaseTransaction*>(Form);
  return dialog && &dialog->DialogClass() == this && dialog->Mode() == Mode && dialog->MarketType() == MarketType;
}

// Non-modal needs all three: the setting off, the mode dmEnter and the class registered as
// non-modal.
bool TTransactionDialogClass::IsModal(TDialogMode Mode) const {
  return ModalDialogsOption() || Mode != dmEnter || !IsNonModalDialog(fClassName);
}

// Gives an open dialog to be used again, or null when a new one is to be made. Modal dialogs are
// never reused.
TdlgBaseTransaction* TTransactionDialogClass::FindOpenCopy(TDialogMode Mode, table::TVyxMarketType MarketType) const {
  if (IsModal(Mode)) return nullptr;
  const std::vector<forms::TZarelForm*> forms = forms::Forms();
  int matches = 0;
  TdlgBaseTransaction* candidate = nullptr;
  for (auto it = forms.rbegin(); it != forms.rend(); ++it)
    if (IsSameKind(*it, Mode, MarketType)) {
      ++matches;
      // The walk runs backwards and overwrites, so the candidate ends as the match nearest the
      // start of the form list.
      candidate = static_cast<TdlgBaseTransaction*>(*it);
    }
  // Where several copies are allowed, up to four open ones still lead to a new dialog; with five
  // open the candidate is returned instead.
  if (AllowMultipleCopies() && Options().Contains(tdoMultipleDialogs) && matches <= 4) return nullptr;
  return candidate;
}

TdlgBaseTransaction* TTransactionDialogClass::Create(QObject* Owner, table::TVyxStore* Store, TDialogMode Mode,
                                                     table::TVyxMarketType MarketType) const {
  return Create(TTransactionDialogArgs{this, Owner, Store, Mode, MarketType});
}

// May return a dialog that is already open with the user's input in it, so a caller cannot count
// on a fresh one.
TdlgBaseTransaction* TTransactionDialogClass::Create(TTransactionDialogArgs Args) const {
  if (TdlgBaseTransaction* copy = FindOpenCopy(Args.Mode, table::mktAnything)) return copy;
  Args.Class = this;
  // CompleteCreation runs once the object is fully constructed, when virtual calls reach the
  // derived class. Until release the pointer owns the dialog, so an exception there frees it.
  std::unique_ptr<TdlgBaseTransaction> dialog = fFactory(Args);
  dialog->CompleteCreation();
  // From here the dialog frees itself when it is closed.
  return dialog.release();
}

// Registering a name again, in any letter case, replaces the earlier entry, and the registry lets
// go of that class object. The plain pointer returned for it must not be used afterwards.
const TTransactionDialogClass* RegisterTransactionDialogClass(std::unique_ptr<TTransactionDialogClass> Class) {
  const TTransactionDialogClass* registered = Class.get();
  const QString key = RegistryKey(Class->ClassName());
  Registry().Classes.insert(key, std::shared_ptr<TTransactionDialogClass>(std::move(Class)));
  return registered;
}

// Dialogs refer to their class by a plain pointer, so none of this class may be open when its
// entry goes.
void UnregisterTransactionDialogClass(const QString& ClassName) { Registry().Classes.remove(RegistryKey(ClassName)); }

const TTransactionDialogClass* FindTransactionDialogClass(const QString& ClassName) {
  auto it = Registry().Classes.constFind(RegistryKey(ClassName));
  return it == Registry().Classes.constEnd() ? nullptr : it->get();
}

// For callers that cannot go on without the class: an unknown name raises instead of giving null.
const TTransactionDialogClass& GetTransactionDialogClass(const QString& ClassName) {
  if (const TTransactionDialogClass* found = FindTransactionDialogClass(ClassName)) return *found;
  throw rtl::Exception(rtl::Format(detail::kUnknownDialogClass, ClassName));
}

TdlgBaseTransaction* CreateTransactionDialog(const QString& ClassName, QObject* Owner, table::TVyxStore* Store,
                                             TDialogMode Mode) {
  return GetTransactionDialogClass(ClassName).Create(Owner, Store, Mode);
}

void RegisterNonModalDialogs(std::initializer_list<QString> ClassNames) {
  for (const QString& name : ClassNames)
    if (!IsNonModalDialog(name)) Registry().NonModal << RegistryKey(name);
}

void UnregisterNonModalDialogs(std::initializer_list<QString> ClassNames) {
  for (const QString& name : ClassNames) Registry().NonModal.removeAll(RegistryKey(name));
}

bool IsNonModalDialog(const QString& ClassName) { return Registry().NonModal.contains(RegistryKey(ClassName)); }

// ---- TdlgBaseTransaction: construction and destruction ----

TdlgBaseTransaction::TdlgBaseTransaction(const TTransactionDialogArgs& Args)
    : fClass(Args.Class),
      fOwner(Args.Owner),
      fMarketType(Args.MarketType),
      fMode(Args.Mode),
      fStore(Args.Store) {
  VYX_ASSERT(fClass != nullptr, "A transaction dialog is made by its class's Create");
  resize(264, 172);
  fOk = new QPushButton(QString::fromLatin1(detail::kOkText), this);
  fOk->setObjectName(QStringLiteral("Ok"));
  fOk->setGeometry(100, 139, 75, 25);
  fOk->setDefault(true);
  fCancel = new QPushButton(QString::fromLatin1(detail::kCancelText), this);
  fCancel->setObjectName(QStringLiteral("Cancel"));
  fCancel->setGeometry(181, 139, 75, 25);
  // In Qt a focused auto-default button takes over the Enter key; switching this off leaves Enter
  // to Ok.
  fCancel->setAutoDefault(false);
  SetCancelButton(fCancel);
  SetControlAnchors(fOk, akBottom);
  SetControlAnchors(fCancel, akBottom);
  QWidget::setTabOrder(fOk, fCancel);
  connect(fOk, &QPushButton::clicked, this, [this] { OkClick(); });
  connect(fCancel, &QPushButton::clicked, this, [this] { CancelClick(); });
}

TdlgBaseTransaction::~TdlgBaseTransaction() {
  // What the frames, the focus and the controls' own destruction change from
  // here reaches no handler of the dialog's parts, which are gone already.
  QuietenChildren(this);
  // The destructor may not raise: a frame that fails while finalising is
  // reported like any handler's error.
  try {
    // These two steps are for a dialog deleted without FormClose; the flags keep them from running
    // twice.
    if (!fClosed) NumberCopies(false);
    if (!fFinalized) NotifyFrames(this, fcFinalizeControls);
  } catch (const std::exception& e) {
    forms::HandleException(e);
  }
}

// DefaultTransName is virtual and so has to wait until construction is complete. The host hears of
// the dialog with the name already set.
void TdlgBaseTransaction::AfterConstruction() {
  fTransactionName = DefaultTransName();
  if (ITransactionDialogHost* host = Host()) host->DialogConstructed(this);
  forms::TdlgBase::AfterConstruction();
}

// The host is told before the frames are initialised, so what it sets on them is in force in their
// InitializeControls. fFormCreated comes last, since it opens NotifyFrames to the other codes.
void TdlgBaseTransaction::FormCreate() {
  forms::TdlgBase::FormCreate();
  if (fMode == dmEdit) {
    fModeHint = fEditHint.isEmpty() ? CatalogueText(detail::kEditHint) : fEditHint;
  } else if (fMode == dmCpEdit) {
    fModeHint = CatalogueText(detail::kCpEditHintActive);
  } else if (fMode == dmPacket) {
    fOk->setText(CatalogueText(detail::kToPacketButton));
  }
  if (ITransactionDialogHost* host = Host()) host->DialogCreated(this);
  NotifyFrames(this, fcInitializeControls);
  fFormCreated = true;
}

// Null when the owner is gone or is no host, so it is looked up and tested at each use.
ITransactionDialogHost* TdlgBaseTransaction::Host() const {
  return dynamic_cast<ITransactionDialogHost*>(fOwner.data());
}

// ---- The frame protocol ----

bool TdlgBaseTransaction::NotifyFrames(QWidget* Parent, int Code, const TNotifyValue& Value) {
  // Before creation is complete only the initialise and finalise codes pass. The false given to
  // the others also means no for questions such as fcCanShow and fcInputAccepted.
  if (Code != fcInitializeControls && Code != fcFinalizeControls && !fFormCreated) return false;
  if (Parent != this) return NotifyFramesUnder(Parent, Code, Value);
  // The walk of the whole dialog runs over the order kept, which costs a
  // virtual call per frame instead of a type test per widget of the form.
  if (!fFrameOrderValid || fFrameOrderOf != IterationOrder) BuildFrameOrder();
  // A handler may change the children and cause the order to be built anew. This reference keeps
  // the present list alive until the walk ends.
  const std::shared_ptr<const std::vector<QPointer<TfrmBaseTransaction>>> order = fFrameOrder;
  bool result = true;
  for (const QPointer<TfrmBaseTransaction>& held : *order) {
    // A frame deleted by an earlier handler of the same walk reads as null and is passed over.
    TfrmBaseTransaction* frame = held.data();
    if (frame == nullptr || !AcceptsNotification(frame, Code)) continue;
    NotifyFrame(frame, Code, Value, result);
    // The first refusal ends the walk, so the frames after it are not asked.
    if (!result) break;
  }
  return result;
}

// Walks only the part below Parent. A frame is told before the frames inside it, and a refusal
// stops the descent as well as the siblings that follow.
bool TdlgBaseTransaction::NotifyFramesUnder(QWidget* Parent, int Code, const TNotifyValue& Value) {
  bool result = true;
  ForEachChildControl(Parent, IterationOrder, [&](QWidget* child) {
    if (auto* frame = qobject_cast<TfrmBaseTransaction*>(child); frame && AcceptsNotification(frame, Code))
      NotifyFrame(frame, Code, Value, result);
    if (result && !child->children().isEmpty()) result = NotifyFrames(child, Code, Value);
    return result;
  });
  return result;
}

void TdlgBaseTransaction::BuildFrameOrder() {
  auto order = std::make_shared<std::vector<QPointer<TfrmBaseTransaction>>>();
  // Qt holds a given filter object once per watched object, so building the order again does not
  // make events arrive twice.
  installEventFilter(this);
  CollectFrames(this, *order);
  fFrameOrder = std::move(order);
  fFrameOrderOf = IterationOrder;
  fFrameOrderValid = true;
}

// Lists a frame ahead of the frames nested in it, the same order that NotifyFramesUnder follows.
void TdlgBaseTransaction::CollectFrames(QWidget* Parent, std::vector<QPointer<TfrmBaseTransaction>>& Order) {
  ForEachChildControl(Parent, IterationOrder, [&](QWidget* child) {
    // Every widget reports its changes of children, so the order is made anew.
    child->installEventFilter(this);
    if (auto* frame = qobject_cast<TfrmBaseTransaction*>(child)) Order.emplace_back(frame);
    CollectFrames(child, Order);
    return true;
  });
}

// Only marks the order as stale; the next full walk builds it once, however many children changed.
// The event is passed on and not consumed.
bool TdlgBaseTransaction::eventFilter(QObject* Watched, QEvent* Event) {
  switch (Event->type()) {
    case QEvent::ChildAdded:
    case QEvent::ChildRemoved:
    case QEvent::ParentChange:
    case QEvent::ZOrderChange:
      fFrameOrderValid = false;
      break;
    default:
      break;
  }
  return forms::TdlgBase::eventFilter(Watched, Event);
}

// Only fcInputAccepted, fcValidate and fcCanShow can turn Result false, and nothing here turns it
// back to true. Unknown codes are ignored.
void TdlgBaseTransaction::NotifyFrame(TfrmBaseTransaction* Frame, int Code, const TNotifyValue& Value, bool& Result) {
  switch (Code) {
    case fcInitializeControls: Frame->InitializeControls(); break;
    case fcFinalizeControls: Frame->FinalizeControls(); break;
    case fcGatherParams: Frame->GatherParams(Value.Params); break;
    case fcDisplayParams: Frame->DisplayParams(Value.Params); break;
    // The changed control travels in fChangedFrameControl, set by FrameChanged just before the
    // walk, because the notify value is given only the frame.
    case fcFrameChanged: Frame->FrameChanged(Value.Frame, fChangedFrameControl.data()); break;
    case fcAfterDisplayParams: Frame->AfterDisplayParams(); break;
    case fcInputAccepted: if (!Frame->InputAccepted()) Result = false; break;
    case fcValidate: if (!Frame->Validate(Value.Params)) Result = false; break;
    case fcCanShow: if (!Frame->CanShow()) Result = false; break;
    case fcSettingsChanged: Frame->SettingsChanged(); break;
    case fcSetupFocus: Frame->SetupFocus(); break;
    case fcBeforeDisplayParams: Frame->BeforeDisplayParams(); break;
    default: break;
  }
}

bool TdlgBaseTransaction::AcceptsNotification(TfrmBaseTransaction*, int) { return true; }

void TdlgBaseTransaction::SettingsChanged() { NotifyFrames(this, fcSettingsChanged); }

void TdlgBaseTransaction::BeforeDisplayParams(table::TVyxParams*) { NotifyFrames(this, fcBeforeDisplayParams); }

void TdlgBaseTransaction::AfterDisplayParams() {
  NotifyFrames(this, fcAfterDisplayParams);
  if (ITransactionDialogHost* host = Host()) host->ParamsDisplayed(this);
}

bool TdlgBaseTransaction::CanClose() { return !fExecuting; }

void TdlgBaseTransaction::CanShow(bool& Accept) { Accept = fFormCreated && NotifyFrames(this, fcCanShow); }

void TdlgBaseTransaction::DisplayParams(table::TVyxParams* Params) {
  // The host comes before the frames here, so that it can still adapt the parameters; in
  // GatherParams it comes after them and has the last word.
  if (ITransactionDialogHost* host = Host()) host->DisplayingParams(this, Params);
  if (!OrdinalNumberAssigned()) {
    rtl::Variant key = TransactionKeyValue(Params);
    // An empty key is stored as Null, the form the caption code below tests for.
    fOrdinalNumber = key.IsEmpty() ? rtl::Variant::Null() : key;
    const detail::TCatalogueText* pattern = nullptr;
    // Entering and filling a packet have no pattern and keep their caption.
    switch (fMode) {
      case dmEdit:
      case dmCpEdit: pattern = &detail::kEditCaption; break;
      case dmAccept: pattern = &detail::kAcceptCaption; break;
      case dmAmend: pattern = &detail::kAmendCaption; break;
      default: break;
    }
    if (pattern && Params) {
      const bool noKey = fOrdinalNumber.IsNull();
      QString caption = rtl::Format(CatalogueText(*pattern), CaptionSubject(), noKey ? QString() : fOrdinalNumber.ToString());
      if (noKey) {
        // Without a key the number sign and what follows it are cut: "Change order #" becomes
        // "Change order". The numero sign is looked for only when there is no '#'.
        int cut = caption.indexOf(u'#');
        if (cut < 0) cut = caption.indexOf(u'\u2116');
        if (cut >= 0) caption = caption.left(cut);
        caption = caption.trimmed();
      }
      SetCaption(caption);
      // For dmAccept no copy of the parameters is kept as the original ones.
      if (fMode != dmAccept) SetOriginalParams(Params);
    }
  }
  NotifyFrames(this, fcDisplayParams, {Params});
}

void TdlgBaseTransaction::GatherParams(table::TVyxParams* Params) {
  NotifyFrames(this, fcGatherParams, {Params});
  if (ITransactionDialogHost* host = Host()) host->ParamsGathered(this, Params);
}

bool TdlgBaseTransaction::InputAccepted() { return !fExecuting && NotifyFrames(this, fcInputAccepted); }

void TdlgBaseTransaction::SetupFocus() {
  NotifyFrames(this, fcSetupFocus);
  // The frames have first say. The search below serves only a dialog not yet shown in which none
  // of them set the focus.
  if (focusWidget() != nullptr || isVisible()) return;
  QWidget* first = nextInFocusChain();
  while (first && first != this && !(first->focusPolicy() & Qt::TabFocus)) first = first->nextInFocusChain();
  if (first == nullptr || first == this) return;
  // A tab widget takes the tab itself, so the focus goes on to the first control inside it, or
  // stays on the tabs when there is none.
  if (auto* tabs = qobject_cast<QTabWidget*>(first)) {
    for (QWidget* w = tabs->nextInFocusChain(); w && w != this; w = w->nextInFocusChain())
      if (tabs->isAncestorOf(w) && (w->focusPolicy() & Qt::TabFocus)) {
        first = w;
        break;
      }
  }
  first->setFocus();
}

void TdlgBaseTransaction::Validate(table::TVyxParams* Params, bool& Ok) { Ok = NotifyFrames(this, fcValidate, {Params}); }

void TdlgBaseTransaction::PreValidate(table::TVyxParams*, bool& Ok) { Ok = true; }

// The frame that reports the change is not left out of the walk, so it can receive its own notice.
// A sender that is no transaction frame is ignored.
void TdlgBaseTransaction::FrameChanged(QObject* Frame, QObject* Control) {
  auto* frame = qobject_cast<TfrmBaseTransaction*>(Frame);
  if (frame == nullptr) return;
  fChangedFrameControl = Control;
  TNotifyValue value;
  value.Frame = frame;
  NotifyFrames(this, fcFrameChanged, value);
}

QString TdlgBaseTransaction::WindowMenuCaption() { return CaptionWithCopyNumber(); }

// ---- Confirmation and submission ----

bool TdlgBaseTransaction::Confirm(table::TVyxParams* Params) {
  QString prompt = fConfirmMessage;
  if (prompt.isEmpty()) {
    prompt = ConfirmAction(fMode);
    if (!prompt.isEmpty()) prompt += u' ';
    prompt += ConfirmPrompt();
  }
  return ShowConfirmation(prompt, fTransactionName, Params, ConfirmFlags());
}

bool TdlgBaseTransaction::ShowConfirmation(const QString&, const QString&, table::TVyxParams*, TConfirmFlags) {
  return true;
}

// An override has to see that TransactionDone is called in the end, or the controls stay disabled.
// Params can be a local of the caller, as in ExecuteEntered, so an override that works on after
// returning needs its own copy.
void TdlgBaseTransaction::SubmitTransaction(const QString&, table::TVyxParams*, bool) {}

// Called after TransactionDone(false), so the dialog is usable again by the time the error travels
// up.
void TdlgBaseTransaction::ExecuteFailed(std::exception_ptr E) { std::rethrow_exception(E); }

rtl::Variant TdlgBaseTransaction::TransactionKeyValue(table::TVyxParams*) { return rtl::Variant::Null(); }

void TdlgBaseTransaction::BeforeSubmit(const QString&, table::TVyxParams*) {}

QString TdlgBaseTransaction::PrepareAmend(table::TVyxParams*) { return QString(); }

QString TdlgBaseTransaction::PrepareCpEdit(table::TVyxParams*) { return QString(); }

void TdlgBaseTransaction::BeforeExecute(table::TVyxParams*) {}

// An override that does not call this one also leaves out BeforeExecute.
void TdlgBaseTransaction::BeforeExecuteEx(QString&, table::TVyxParams* Params, TDialogMode) { BeforeExecute(Params); }

QString TdlgBaseTransaction::ConfirmAction(TDialogMode Mode) { return fClass->ConfirmAction(Mode); }

void TTransactionDialogClass::BeforeExecuteEx(QString&, table::TVyxParams*, TDialogMode) const {}

QString TTransactionDialogClass::ConfirmAction(TDialogMode Mode) const {
  switch (Mode) {
    case dmEnter: return CatalogueText(detail::kConfirmEnter);
    case dmEdit:
    case dmCpEdit: return CatalogueText(detail::kConfirmEdit);
    case dmAccept: return CatalogueText(detail::kConfirmAccept);
    case dmAmend: return CatalogueText(detail::kConfirmAmend);
    case dmPacket: break;
  }
  return QString();
}

QString TdlgBaseTransaction::ConfirmPrompt() { return QString(); }

QString TdlgBaseTransaction::DefaultTransName() { return QString(); }

// Confirm reads the name from fTransactionName, so it is swapped for the call and put back even
// when Confirm raises.
bool TdlgBaseTransaction::ConfirmAs(const QString& TransName, table::TVyxParams* Params) {
  const QString saved = fTransactionName;
  fTransactionName = TransName;
  rtl::ScopeGuard restore([&] { fTransactionName = saved; });
  return Confirm(Params);
}

void TdlgBaseTransaction::StoreLastUsedParams(const table::TVyxParams* Params) {
  // A restoring run replays given parameters, and an accepted deal brings its own, so neither
  // replaces what the user last entered.
  if (!fSaveLastUsedParams || fMode == dmAccept || fRestoring || Params == nullptr) return;
  table::TVyxParams kept;
  for (int i = 0; i < Params->Count(); ++i)
    if (const table::TVyxParam* param = Params->GetItem(i); Storable(param)) kept.Add()->Assign(param);
  foundation::TSettingsParams stored;
  table::XmlWriteParams(stored.Params(), QString(), &kept);
  stored.SetEnabled(Params->Enabled());
  foundation::SettingsManager()->Storage()->Find(DialogKey())->SetParams(stored);
}

void TdlgBaseTransaction::SetOriginalParams(const table::TVyxParams* Value) {
  if (Value == nullptr) {
    fCopyOfParams.reset();
    return;
  }
  // Given its own copy back, the dialog has nothing to do.
  if (Value == fCopyOfParams.get()) return;
  if (!fCopyOfParams) fCopyOfParams = std::make_unique<table::TVyxParams>();
  fCopyOfParams->Assign(Value);
}

// The flag covers only DisplayParams: frames hold back their automatic choices there, while
// AfterDisplayParams and SetupFocus run as in normal use.
void TdlgBaseTransaction::RestoreParams(table::TVyxParams* Params) {
  if (fExecuting || Params == nullptr) return;
  BeforeDisplayParams(Params);
  {
    fInitializing = true;
    rtl::ScopeGuard done([this] { fInitializing = false; });
    DisplayParams(Params);
  }
  AfterDisplayParams();
  SetupFocus();
}

// ---- Execution ----

void TdlgBaseTransaction::BeginTransaction() {
  // Calls may nest; only the outermost pair disables and enables the controls.
  if (++fTransactionCount != 1) return;
  // Noted before the controls are disabled, because a disabled widget loses the focus.
  fActiveControl = focusWidget();
  fExecuting = true;
  SetControlsEnabled(false);
}

void TdlgBaseTransaction::EndTransaction() {
  if (fTransactionCount < 1) throw rtl::Exception(QString::fromLatin1(detail::kEndWithoutBegin));
  if (--fTransactionCount != 0) return;
  // Whatever is still pending is dropped, so after a failure the rest of a series does not go out.
  ClearPending();
  SetControlsEnabled(true);
  fExecuting = false;
  // The focus returns only if the control still exists and can take it after its own state is
  // restored.
  if (QWidget* control = fActiveControl.data(); control && control->isEnabled() && control->isVisible() &&
                                                control->focusPolicy() != Qt::NoFocus)
    control->setFocus();
}

// Calls come in pairs with the same Filter. A second disabling before the enabling would save the
// disabled states as the originals; the count in BeginTransaction prevents that.
void TdlgBaseTransaction::SetControlsEnabled(bool Enable, const std::function<bool(QWidget*)>& Filter) {
  // The components of the form in creation order; the index is the slot of
  // each one's saved state. A control's own flag is saved, not what it
  // inherits from a disabled container, and every state is read before any
  // is changed.
  const QList<QWidget*> components = findChildren<QWidget*>();
  auto selected = [&](QWidget* Control) { return !Control->isWindow() && (!Filter || Filter(Control)); };
  if (!Enable) {
    fEnabledControls.assign(size_t(components.size()), false);
    for (qsizetype i = 0; i < components.size(); ++i)
      if (selected(components[i])) fEnabledControls[size_t(i)] = !components[i]->testAttribute(Qt::WA_ForceDisabled);
    for (qsizetype i = 0; i < components.size(); ++i)
      if (selected(components[i])) components[i]->setEnabled(false);
    return;
  }
  // Children may have come or gone since the states were saved, so the shorter length bounds the
  // loop.
  const qsizetype n = std::min(components.size(), qsizetype(fEnabledControls.size()));
  for (qsizetype i = 0; i < n; ++i)
    if (selected(components[i])) components[i]->setEnabled(fEnabledControls[size_t(i)]);
}

// The transaction ends first, so that fExecuting no longer blocks closing when the result is set.
// After a failure the dialog stays open with its input.
void TdlgBaseTransaction::TransactionDone(bool Success) {
  EndTransaction();
  if (Success && fCloseOnSuccess) SetModalResult(forms::mrOk);
}

void TdlgBaseTransaction::ClearPending() {
  fPendingParams.clear();
  fPendingTransNames.clear();
  fPendingIndex = 0;
}

void TdlgBaseTransaction::ExecuteNextPending() {
  if (fPendingIndex < 0 || fPendingIndex >= int(fPendingParams.size())) return;
  // Advanced before the submission, so a completion inside it that calls here again gets the next
  // entry. With two pending, the calls take index 0 with more to follow, then index 1 without, and
  // a third does nothing.
  const int index = fPendingIndex++;
  const bool moreFollow = index + 1 < int(fPendingParams.size());
  SubmitTransaction(fPendingTransNames.at(index), fPendingParams[size_t(index)].get(), moreFollow);
}

void TdlgBaseTransaction::ExecuteTransaction(const QString& TransName, table::TVyxParams* Params, bool ShowSuccess) {
  // A restoring run skips both checks and the confirmation.
  if (!fRestoring) {
    bool ok = true;
    PreValidate(Params, ok);
    if (ok) Validate(Params, ok);
    if (!ok) return;
    if ((Options().Contains(tdoConfirmTransactions) || !ConfirmFlags().IsEmpty()) && !ConfirmAs(TransName, Params))
      return;
  }
  BeforeSubmit(TransName, Params);
  // Stored before the submission, so the input is remembered even if the transaction fails.
  StoreLastUsedParams(Params);
  fShowSuccess = ShowSuccess;
  // Must precede the submission, which may finish, and call TransactionDone, before it returns.
  BeginTransaction();
  try {
    SubmitTransaction(TransName, Params, false);
  } catch (...) {
    std::exception_ptr failure = std::current_exception();
    // Unlocks the dialog before the error is passed on, since ExecuteFailed raises it again by
    // default.
    TransactionDone(false);
    ExecuteFailed(failure);
  }
}

// The two lists run in parallel. Index picks the set that is checked, confirmed and remembered,
// while the submission starts with the first: ExecuteCounterpartyEdit passes 1, so the user
// confirms the entered data and the withdrawal goes out ahead of it.
void TdlgBaseTransaction::MultiExecute(const QStringList& TransNames, const std::vector<table::TVyxParams*>& ParamsList,
                                       int Index, bool ShowSuccess) {
  if (ParamsList.empty() || TransNames.size() != qsizetype(ParamsList.size()) || Index < 0 ||
      Index >= int(ParamsList.size()))
    throw rtl::Exception(QString::fromLatin1(detail::kWrongMultiExecute));
  if (ParamsList.size() == 1) {
    ExecuteTransaction(TransNames.at(0), ParamsList[0], ShowSuccess);
    return;
  }
  table::TVyxParams* checked = ParamsList[size_t(Index)];
  bool ok = true;
  Validate(checked, ok);
  if (!ok) return;
  if (!fRestoring && (Options().Contains(tdoConfirmTransactions) || !ConfirmFlags().IsEmpty()) &&
      !ConfirmAs(TransNames.at(Index), checked))
    return;
  StoreLastUsedParams(checked);
  fShowSuccess = ShowSuccess;
  BeginTransaction();
  // The others are pending before the first goes, so that a completion that
  // comes at once finds them.
  ClearPending();
  for (size_t i = 1; i < ParamsList.size(); ++i) {
    // The caller's sets may be gone once this returns, so those sent later are copied. The first
    // is used within the call and needs no copy.
    auto copy = std::make_unique<table::TVyxParams>();
    copy->Assign(ParamsList[i]);
    fPendingParams.push_back(std::move(copy));
    fPendingTransNames << TransNames.at(qsizetype(i));
  }
  try {
    SubmitTransaction(TransNames.at(0), ParamsList[0], true);
  } catch (...) {
    std::exception_ptr failure = std::current_exception();
    TransactionDone(false);
    ExecuteFailed(failure);
  }
}

void TdlgBaseTransaction::ExecuteRestoring(const QString& TransName, table::TVyxParams* Params, bool ShowSuccess) {
  fRestoring = true;
  rtl::ScopeGuard restored([this] { fRestoring = false; });
  // A copy, so that BeforeExecuteEx can change the name without touching fTransactionName.
  QString name = TransName;
  BeforeExecuteEx(name, Params, fMode);
  ExecuteTransaction(name, Params, ShowSuccess);
}

void TdlgBaseTransaction::OkClick() {
  // Enter presses the default button without moving the focus. Moving it here lets the control
  // being edited handle its loss of focus before its value is gathered.
  if (fOk->isEnabled() && fOk->isVisible() && fOk->focusPolicy() != Qt::NoFocus) fOk->setFocus();
  if (fMode == dmCpEdit)
    ExecuteCounterpartyEdit();
  else
    ExecuteEntered();
}

void TdlgBaseTransaction::ExecuteCounterpartyEdit() {
  table::TVyxParams withdrawal;
  table::TVyxParams entered;
  const QString withdrawalName = PrepareCpEdit(&withdrawal);
  GatherParams(&entered);
  BeforeExecuteEx(fTransactionName, &entered, fMode);
  MultiExecute({withdrawalName, fTransactionName}, {&withdrawal, &entered}, 1, true);
}

void TdlgBaseTransaction::ExecuteEntered() {
  table::TVyxParams params;
  GatherParams(&params);
  // Comes after the gathering because PrepareAmend works on the entered parameters and gives the
  // transaction its name.
  if (fMode == dmAmend) fTransactionName = PrepareAmend(&params);
  BeforeExecuteEx(fTransactionName, &params, fMode);
  if (fMode != dmPacket) {
    ExecuteTransaction(fTransactionName, &params, true);
    return;
  }
  // A packet entry is checked but not submitted. The result stays in the dialog's copy, because
  // params ends with this method.
  bool ok = true;
  PreValidate(&params, ok);
  if (ok) Validate(&params, ok);
  if (!ok) return;
  StoreLastUsedParams(&params);
  SetOriginalParams(&params);
  SetModalResult(forms::mrOk);
}

void TdlgBaseTransaction::CancelClick() {
  if (!fExecuting) SetModalResult(forms::mrCancel);
}

// ---- Showing, copies and captions ----

void TdlgBaseTransaction::SetModalResult(int Value) {
  fModalResult = Value;
  if (Value == 0) return;
  fOk->setEnabled(false);
  if (fInModalLoop) done(Value);
}

int TdlgBaseTransaction::ShowModal() {
  // A result set before showing means the dialog is finished already: it is closed without
  // appearing.
  if (fModalResult != forms::mrNone) {
    FormClose();
    return fModalResult;
  }
  bool accept = true;
  // The frames are asked only at the first showing.
  if (fShowCount == 0) CanShow(accept);
  ++fShowCount;
  if (!accept) {
    fModalResult = forms::mrCancel;
    FormClose();
    return forms::mrCancel;
  }
  UpdateActions();
  if (IsModal(fMode)) {
    fInModalLoop = true;
    {
      rtl::ScopeGuard left([this] { fInModalLoop = false; });
      setModal(true);
      exec();
    }
    if (fModalResult == forms::mrNone) fModalResult = forms::mrCancel;
    FormClose();
    // FormClose deletes through the event loop, so the member can still be read here.
    return fModalResult;
  }
  // A reused copy that is already on screen keeps its number.
  if (!isVisible()) {
    SetInstanceIndex(NumberCopies(true));
    setModal(false);
    show();
  }
  return kShownNonModal;
}

void TdlgBaseTransaction::UpdateActions() {
  forms::TdlgBase::UpdateActions();
  // Qt has no action updates of its own: the frames that refresh themselves
  // with every idle step hear it here, before Ok asks them for their input.
  if (fFormCreated)
    for (TfrmBaseTransaction* frame : findChildren<TfrmBaseTransaction*>())
      if (frame->RegisteredAsActionClient()) frame->InitiateAction();
  fOk->setEnabled(InputAccepted());
  if (fInModalLoop || fModalResult == forms::mrNone || fClosePending) return;
  QWidget* modal = QApplication::activeModalWidget();
  // While another modal window is up the close waits for a later pass.
  if (modal && modal != this) return;
  fClosePending = true;
  // Closing inside the idle step would free the dialog under its caller.
  QMetaObject::invokeMethod(this, [this] { CloseQueued(); }, Qt::QueuedConnection);
}

void TdlgBaseTransaction::done(int Result) {
  // A result set earlier is kept over the one passed in.
  if (fModalResult == forms::mrNone && Result != forms::mrNone) fModalResult = Result;
  forms::TdlgBase::done(Result);
}

void TdlgBaseTransaction::CloseQueued() {
  // Cleared first: if the close is refused during execution, a later UpdateActions can queue it
  // again.
  fClosePending = false;
  close();
}

void TdlgBaseTransaction::closeEvent(QCloseEvent* Event) {
  if (!CanClose()) {
    Event->ignore();
    return;
  }
  if (fModalResult == forms::mrNone) fModalResult = forms::mrCancel;
  // In the modal loop done only ends exec, and ShowModal then calls FormClose; a non-modal dialog
  // has to call it here.
  if (fInModalLoop) {
    done(fModalResult);
    Event->accept();
    return;
  }
  Event->accept();
  hide();
  FormClose();
}

// Can be reached by several ways and works once.
void TdlgBaseTransaction::FormClose() {
  if (fClosed) return;
  fClosed = true;
  NumberCopies(false);
  if (isVisible()) hide();
  // The frames are finalised while the dialog is whole, so that its own
  // steps take part; a dialog deleted without closing does it as it goes.
  fFinalized = true;
  NotifyFrames(this, fcFinalizeControls);
  deleteLater();
}

void TdlgBaseTransaction::SetInstanceIndex(int Value) {
  if (Value == fInstanceIndex) return;
  fInstanceIndex = Value;
  SetCaption(CaptionWithCopyNumber());
}

// With Assign it gives the number for a dialog about to show, 0 when it is alone; without, it
// closes the gap a leaving copy makes.
int TdlgBaseTransaction::NumberCopies(bool Assign) {
  int count = 0;
  std::vector<TdlgBaseTransaction*> others;
  for (forms::TZarelForm* form : forms::Forms()) {
    if (form == this || !form->isVisible() || !IsSameKind(form, fMode, MarketType())) continue;
    auto* copy = static_cast<TdlgBaseTransaction*>(form);
    if (static_cast<TdlgBaseTransaction*>(form)->fClosed) continue;
    if (Assign) {
      ++count;
      // One open copy without a number becomes 1 and the new one 2. With 1 and 2 open the loop
      // counts both and the new one gets 3.
      if (copy->fInstanceIndex == 0) {
        copy->SetInstanceIndex(1);
        break;
      }
    } else {
      others.push_back(copy);
    }
  }
  if (Assign) return count > 0 ? count + 1 : 0;
  // When number 1 of three leaves, 2 and 3 become 1 and 2. When one of two leaves, the copy left
  // over loses its number below.
  for (TdlgBaseTransaction* copy : others)
    if (copy->fInstanceIndex > fInstanceIndex && fInstanceIndex > 0) copy->SetInstanceIndex(copy->fInstanceIndex - 1);
  if (others.size() == 1) others.front()->SetInstanceIndex(0);
  return int(others.size());
}

// Undoes CaptionWithCopyNumber, turning "Order: 2" into "Order", so numbering again does not pile
// up suffixes.
QString TdlgBaseTransaction::BaseCaption() const {
  QString caption = Caption();
  qsizetype end = caption.size();
  while (end > 0 && caption.at(end - 1).isDigit()) --end;
  caption.truncate(end);
  if (caption.endsWith(u' ')) caption.chop(1);
  if (caption.endsWith(u':')) caption.chop(1);
  return caption;
}

QString TdlgBaseTransaction::CaptionWithCopyNumber() const {
  return fInstanceIndex > 0 ? BaseCaption() + QStringLiteral(": ") + QString::number(fInstanceIndex) : BaseCaption();
}

// Drops the first word, so "Enter order" gives "order" for the caption patterns; a caption of one
// word is used whole.
QString TdlgBaseTransaction::CaptionSubject() const {
  const QString caption = Caption().trimmed();
  const qsizetype blank = caption.indexOf(u' ');
  return blank < 0 ? caption : caption.mid(blank + 1).trimmed();
}

}  // namespace transactions
