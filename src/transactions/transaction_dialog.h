// The base of every transaction dialog (TdlgBaseTransaction): it drives the
// element frames placed on it through numbered notifications, gathers a
// parameter set from them, checks, confirms, remembers and submits it, and
// decides how it is shown (modal or not, how many copies, the caption of each
// mode). The dialog classes are known by name through their descriptors
// (TTransactionDialogClass), which answer what is asked before a dialog
// exists: whether it is modal, whether an open copy serves, its options.
// The base submits nothing; the trading-engine dialogs above fill in the
// submission and the checks. User-interface thread only.
#pragma once

#include <QPointer>
#include <QString>
#include <QStringList>
#include <exception>
#include <functional>
#include <initializer_list>
#include <memory>
#include <vector>

#include "forms/base_dialog.h"
#include "foundation/settings/settings_manager.h"
#include "rtl/enum_set.h"
#include "rtl/variant.h"
#include "table_actions/market_type.h"
#include "transactions/confirmation.h"

class QPushButton;

namespace connection {
class TIvraManager;
}  // namespace connection

namespace marketdata {
class TValueSets;
}  // namespace marketdata

namespace table {
class TVyxParams;
class TVyxStore;
class TVyxRecord;
}  // namespace table

namespace transactions {

class TdlgBaseTransaction;
class TfrmBaseTransaction;
class TTransactionDialogClass;

enum TDialogMode : uint8_t { dmEnter, dmEdit, dmAccept, dmCpEdit, dmPacket, dmAmend };

enum TTransactionDialogOption : uint8_t {
  tdoMultipleDialogs,
  tdoBlendInactive,
  tdoAsyncTransactions,
  tdoConfirmTransactions,
};
using TTransactionDialogOptions = rtl::EnumSet<TTransactionDialogOption, uint8_t>;

// The notification codes of the frame protocol.
enum TFrameCode : int {
  fcInitializeControls = 1,
  fcFinalizeControls = 2,
  fcGatherParams = 3,
  fcDisplayParams = 4,
  fcFrameChanged = 5,
  fcAfterDisplayParams = 6,
  fcInputAccepted = 7,
  fcValidate = 8,
  fcCanShow = 9,
  fcSettingsChanged = 10,
  fcSetupFocus = 11,
  fcBeforeDisplayParams = 12,
};

// The argument of a notification: the parameter set (codes 3, 4, 8), the
// changed frame (code 5); the trading-engine codes carry a row, a flag or a
// character. Passed by reference down the walk, so a notification allocates
// nothing.
struct TNotifyValue {
  table::TVyxParams* Params = nullptr;
  TfrmBaseTransaction* Frame = nullptr;
  table::TVyxRecord* Row = nullptr;
  intptr_t Number = 0;
};

// Implemented by the owner of a dialog that takes part in its life; asked of
// the owner at each call (dynamic_cast), skipped when the owner lacks it.
class ITransactionDialogHost {
public:
  virtual void DialogConstructed(TdlgBaseTransaction* Dialog) = 0;
  virtual void DialogCreated(TdlgBaseTransaction* Dialog) = 0;
  virtual void DisplayingParams(TdlgBaseTransaction* Dialog, table::TVyxParams* Params) = 0;
  virtual void ParamsDisplayed(TdlgBaseTransaction* Dialog) = 0;
  virtual void ParamsGathered(TdlgBaseTransaction* Dialog, table::TVyxParams* Params) = 0;

protected:
  ~ITransactionDialogHost() = default;
};

// What a dialog's constructor receives from its class's Create.
struct TTransactionDialogArgs {
  const TTransactionDialogClass* Class = nullptr;
  QObject* Owner = nullptr;
  table::TVyxStore* Store = nullptr;
  TDialogMode Mode = dmEnter;
  table::TVyxMarketType MarketType = table::mktAnything;
  // The trading-engine dialogs' facade and value sets; null: the facade's.
  connection::TIvraManager* Manager = nullptr;
  marketdata::TValueSets* ValueSets = nullptr;
};

// A dialog class: its name, its factory and the operations asked of the class
// before an instance exists. A dialog's own answers to the same questions are
// its class's. Descendant descriptors override the operations; the plain
// answers (options, copies, market, blending) are set on the descriptor.
class TTransactionDialogClass {
public:
  using TFactory = std::function<std::unique_ptr<TdlgBaseTransaction>(const TTransactionDialogArgs& Args)>;

  TTransactionDialogClass(QString ClassName, TFactory Factory);
  virtual ~TTransactionDialogClass();
  TTransactionDialogClass(const TTransactionDialogClass&) = delete;
  TTransactionDialogClass& operator=(const TTransactionDialogClass&) = delete;

  const QString& ClassName() const { return fClassName; }

  virtual table::TVyxMarketType GetMarketType() const { return fMarketType; }
  // The form is a dialog of exactly this class with this mode and market type.
  virtual bool IsSameKind(const QWidget* Form, TDialogMode Mode, table::TVyxMarketType MarketType) const;
  virtual int BlendingValue() const { return fBlendingValue; }
  virtual TTransactionDialogOptions Options() const { return fOptions; }
  // False only when the profile's ModalDialogs is off, Mode is dmEnter and
  // the class is registered as non-modal.
  virtual bool IsModal(TDialogMode Mode) const;
  virtual bool AllowMultipleCopies() const { return fAllowMultipleCopies; }
  // What a packet execution asks of the class of its rows' dialogs, as the
  // dialogs themselves answer it.
  virtual void BeforeExecuteEx(QString& TransactionName, table::TVyxParams* Params, TDialogMode Mode) const;
  // The verb of the confirmation prompt for Mode; empty for dmPacket.
  virtual QString ConfirmAction(TDialogMode Mode) const;
  virtual QString ConfirmPrompt() const { return QString(); }
  bool ConfirmTransactions() const { return Options().Contains(tdoConfirmTransactions); }

  void SetMarketType(table::TVyxMarketType Value) { fMarketType = Value; }
  void SetBlendingValue(int Value) { fBlendingValue = Value; }
  void SetOptions(TTransactionDialogOptions Value) { fOptions = Value; }
  void SetAllowMultipleCopies(bool Value) { fAllowMultipleCopies = Value; }

  // An open copy of this kind when one serves (FindOpenCopy); otherwise a new
  // dialog, constructed and created (frames initialised). The dialog frees
  // itself when it is closed; one that is never shown is the caller's to delete.
  TdlgBaseTransaction* Create(QObject* Owner, table::TVyxStore* Store, TDialogMode Mode,
                              table::TVyxMarketType MarketType = table::mktAnything) const;
  // The same with every argument given (Args.Class is this class).
  TdlgBaseTransaction* Create(TTransactionDialogArgs Args) const;
  // Non-modal dialogs only: the earliest open copy of this kind, or nullptr
  // when a new copy may be made (multiple copies allowed and at most four open).
  TdlgBaseTransaction* FindOpenCopy(TDialogMode Mode, table::TVyxMarketType MarketType) const;

private:
  QString fClassName;
  TFactory fFactory;
  table::TVyxMarketType fMarketType = table::mktAnything;
  int fBlendingValue = 255;
  TTransactionDialogOptions fOptions;
  bool fAllowMultipleCopies = true;
};

// The registry of dialog classes by name (letter case ignored). Registering
// a name again replaces its descriptor; a descriptor stays valid until its
// name is registered again or removed, so dialogs of a replaced class must be
// gone by then.
const TTransactionDialogClass* RegisterTransactionDialogClass(std::unique_ptr<TTransactionDialogClass> Class);
// A descriptor of the base kind for T, constructed from the arguments.
template <class T>
const TTransactionDialogClass* RegisterTransactionDialog(const QString& ClassName) {
  return RegisterTransactionDialogClass(std::make_unique<TTransactionDialogClass>(
      ClassName, [](const TTransactionDialogArgs& Args) { return std::make_unique<T>(Args); }));
}
void UnregisterTransactionDialogClass(const QString& ClassName);
// nullptr when the name is not registered.
const TTransactionDialogClass* FindTransactionDialogClass(const QString& ClassName);
// Raises "Transaction dialog class %s is not registered" for an unknown name.
const TTransactionDialogClass& GetTransactionDialogClass(const QString& ClassName);
// Create of the class of that name.
TdlgBaseTransaction* CreateTransactionDialog(const QString& ClassName, QObject* Owner, table::TVyxStore* Store,
                                             TDialogMode Mode);

// The classes that may be shown non-modally, by name.
void RegisterNonModalDialogs(std::initializer_list<QString> ClassNames);
void UnregisterNonModalDialogs(std::initializer_list<QString> ClassNames);
bool IsNonModalDialog(const QString& ClassName);

class TdlgBaseTransaction : public forms::TdlgBase, public foundation::ISettingsObserver {
  Q_OBJECT

public:
  enum TIterationOrder { ioCreate, ioTabOrder };
  // Returned by ShowModal for a dialog shown non-modally.
  static constexpr int kShownNonModal = 15;

  explicit TdlgBaseTransaction(const TTransactionDialogArgs& Args);
  ~TdlgBaseTransaction() override;

  const TTransactionDialogClass& DialogClass() const { return *fClass; }
  QObject* Owner() const { return fOwner.data(); }
  QPushButton* Ok() const { return fOk; }
  QPushButton* Cancel() const { return fCancel; }

  // ---- Overrides of the dialog base
  bool StoresPosition() const override { return true; }
  bool CanWorkOffline() const override { return fMode == dmPacket; }
  // The idle step: Ok follows InputAccepted; a non-modal dialog with a
  // result queues its own close.
  void UpdateActions() override;

  // ---- Virtual operations, in the order of the protocol
  virtual table::TVyxMarketType GetMarketType() const { return fMarketType; }
  table::TVyxMarketType MarketType() const { return GetMarketType(); }
  virtual bool IsSameKind(const QWidget* Form, TDialogMode Mode, table::TVyxMarketType MarketType) const {
    return fClass->IsSameKind(Form, Mode, MarketType);
  }
  virtual int BlendingValue() const { return fClass->BlendingValue(); }
  virtual TTransactionDialogOptions Options() const { return fClass->Options(); }
  virtual bool IsModal(TDialogMode Mode) const { return fClass->IsModal(Mode); }
  virtual bool AllowMultipleCopies() const { return fClass->AllowMultipleCopies(); }
  // The key of the dialog kind in the user's storage: the class name.
  virtual QString DialogKey() const { return fClass->ClassName(); }
  void SettingsChanged() override;
  virtual QString WindowMenuCaption();
  virtual void BeforeDisplayParams(table::TVyxParams* Params);
  virtual void AfterDisplayParams();
  virtual bool CanClose();
  virtual void CanShow(bool& Accept);
  virtual void DisplayParams(table::TVyxParams* Params);
  virtual void GatherParams(table::TVyxParams* Params);
  virtual void NotifyFrame(TfrmBaseTransaction* Frame, int Code, const TNotifyValue& Value, bool& Result);
  virtual bool InputAccepted();
  // Every frame under Parent (the dialog itself for all), a frame before the
  // frames nested in it, reached through any container. Only codes 1 and 2
  // before ControlsInitialized (false at once otherwise); codes 7, 8 and 9
  // stop at the first frame that answers false, and the result is then false.
  // ioTabOrder takes the children of a container in the tab order of the
  // controls inside them, each once. The walk for the whole dialog follows an
  // order kept from the last walk until a child is added, removed, moved or
  // restacked anywhere in the dialog; who changes the tab order after
  // creation calls FrameOrderChanged.
  virtual bool NotifyFrames(QWidget* Parent, int Code, const TNotifyValue& Value = {});
  void FrameOrderChanged() { fFrameOrderValid = false; }
  virtual void SetupFocus();
  virtual bool AcceptsNotification(TfrmBaseTransaction* Frame, int Code);
  virtual void Validate(table::TVyxParams* Params, bool& Ok);
  virtual void PreValidate(table::TVyxParams* Params, bool& Ok);
  // Called by a frame whose value changed: code 5 to every frame.
  virtual void FrameChanged(QObject* Frame, QObject* Control);
  virtual TConfirmFlags GetConfirmFlags() const { return fConfirmFlags; }
  virtual void SetConfirmFlags(TConfirmFlags Value) { fConfirmFlags = Value; }
  virtual bool Confirm(table::TVyxParams* Params);
  virtual bool ShowConfirmation(const QString& Prompt, const QString& TransName, table::TVyxParams* Params,
                                TConfirmFlags Flags);
  virtual void SubmitTransaction(const QString& TransName, table::TVyxParams* Params, bool MoreFollow);
  // Raises E again in the base.
  virtual void ExecuteFailed(std::exception_ptr E);
  virtual rtl::Variant TransactionKeyValue(table::TVyxParams* Params);
  virtual void BeforeSubmit(const QString& TransName, table::TVyxParams* Params);
  virtual QString PrepareAmend(table::TVyxParams* Params);
  virtual QString PrepareCpEdit(table::TVyxParams* Params);
  virtual void BeforeExecute(table::TVyxParams* Params);
  virtual void BeforeExecuteEx(QString& TransactionName, table::TVyxParams* Params, TDialogMode Mode);
  // The verb of the confirmation prompt for Mode; empty for dmPacket.
  virtual QString ConfirmAction(TDialogMode Mode);
  virtual QString ConfirmPrompt();
  virtual QString DefaultTransName();

  // ---- Showing and closing
  // Modal: the modal loop's result. Non-modal: numbered, shown, 15 at once.
  // Cancel (2) when the frames refuse to be shown; a result set before
  // showing closes the dialog and is returned.
  int ShowModal();
  int ModalResult() const { return fModalResult; }
  // Any result but 0 disables Ok; in the modal loop it ends the loop, a
  // non-modal dialog closes at its next idle step.
  void SetModalResult(int Value);
  int InstanceIndex() const { return fInstanceIndex; }
  void SetInstanceIndex(int Value);
  // Counts the other visible copies of this kind. Assign (a dialog about to be
  // shown): an unnumbered copy met takes 1 and the count stops; the result is
  // the count plus one, or 0 when there is none. Not Assign (the dialog goes):
  // the copies above this one move one down; a single one left loses its number.
  int NumberCopies(bool Assign);
  QString BaseCaption() const;
  QString CaptionWithCopyNumber() const;
  QString CaptionSubject() const;

  // ---- Parameters
  // Shows Params: codes 12, 4 and 6, then the focus; nothing while a
  // transaction runs or without Params.
  void RestoreParams(table::TVyxParams* Params);
  // Unassigned (an empty Variant) until the first display; then the key of
  // the parameters shown, Null when they carry none.
  const rtl::Variant& OrdinalNumber() const { return fOrdinalNumber; }
  bool OrdinalNumberAssigned() const { return !fOrdinalNumber.IsEmpty(); }
  table::TVyxParams* OriginalParams() const { return fCopyOfParams.get(); }
  // Keeps a copy; nullptr drops it.
  void SetOriginalParams(const table::TVyxParams* Value);
  // Writes Params as the last used parameters of the dialog kind, when asked
  // to remember them, outside dmAccept and outside a restoring submission.
  // Passwords and the framework's "$" parameters are never written.
  void StoreLastUsedParams(const table::TVyxParams* Params);

  // ---- Frames
  // The first frame of class T in a depth-first walk (a child before its own
  // children, those before the next sibling).
  template <class T>
  bool FindFrame(T*& Obj) const {
    Obj = FindChild<T>(this);
    return Obj != nullptr;
  }
  // The first T among the children of Parent (the dialog when none), then of
  // its parents up to the dialog; FindFrame when none.
  template <class T>
  bool FindNearestFrame(QWidget* Parent, T*& Obj) const;

  // ---- Execution
  void BeginTransaction();
  // Raises "EndTransaction without BeginTransaction" when none runs.
  void EndTransaction();
  // Several transactions one after another: the set at Index is checked and
  // confirmed, the first is sent now, the others after each completion
  // (ExecuteNextPending). Raises "Wrong parameters specified for
  // MultiExecute()" for an empty list, lists of different lengths or an
  // Index outside the list.
  void MultiExecute(const QStringList& TransNames, const std::vector<table::TVyxParams*>& ParamsList, int Index,
                    bool ShowSuccess);
  void ExecuteTransaction(const QString& TransName, table::TVyxParams* Params, bool ShowSuccess);
  void TransactionDone(bool Success);
  void ExecuteNextPending();
  // A submission without checks and confirmation (the "Restore" button).
  void ExecuteRestoring(const QString& TransName, table::TVyxParams* Params, bool ShowSuccess);
  // Confirm with TransactionName set to TransName, restored afterwards.
  bool ConfirmAs(const QString& TransName, table::TVyxParams* Params);
  // Enable false saves each control's enabled state at its component index
  // (only where Filter, when given, answers true) and disables it; Enable
  // true gives the saved states back.
  void SetControlsEnabled(bool Enable, const std::function<bool(QWidget*)>& Filter = {});
  int PendingCount() const { return int(fPendingParams.size()); }
  int PendingIndex() const { return fPendingIndex; }

  // ---- Properties
  TDialogMode Mode() const { return fMode; }
  void SetMode(TDialogMode Value) { fMode = Value; }
  table::TVyxStore* Store() const { return fStore; }
  bool CloseOnSuccess() const { return fCloseOnSuccess; }
  void SetCloseOnSuccess(bool Value) { fCloseOnSuccess = Value; }
  bool ControlsInitialized() const { return fFormCreated; }
  bool SaveLastUsedParams() const { return fSaveLastUsedParams; }
  void SetSaveLastUsedParams(bool Value) { fSaveLastUsedParams = Value; }
  bool ShowSuccess() const { return fShowSuccess; }
  void SetShowSuccess(bool Value) { fShowSuccess = Value; }
  const QString& EditHint() const { return fEditHint; }
  void SetEditHint(const QString& Value) { fEditHint = Value; }
  // The edit or counterparty-edit hint chosen at creation; shown nowhere.
  const QString& ModeHint() const { return fModeHint; }
  bool Initializing() const { return fInitializing; }
  TIterationOrder IterationOrder = ioCreate;
  const QString& ConfirmMessage() const { return fConfirmMessage; }
  void SetConfirmMessage(const QString& Value) { fConfirmMessage = Value; }
  TConfirmFlags ConfirmFlags() const { return GetConfirmFlags(); }
  bool Executing() const { return fExecuting; }
  const QString& TransactionName() const { return fTransactionName; }
  void SetTransactionName(const QString& Value) { fTransactionName = Value; }
  bool Repeating() const { return IsRepeating; }
  bool IsRepeating = false;
  QObject* ChangedFrameControl() const { return fChangedFrameControl.data(); }
  int ShowCount() const { return fShowCount; }

  // ---- Form events
  void OkClick();
  void CancelClick();

protected:
  void AfterConstruction() override;
  void FormCreate() override;
  void closeEvent(QCloseEvent* Event) override;
  bool eventFilter(QObject* Watched, QEvent* Event) override;
  // Whatever ends the modal loop (a button's result, a script) is the
  // dialog's result.
  void done(int Result) override;
  bool Restoring() const { return fRestoring; }

private:
  template <class T>
  static T* FindChild(const QWidget* Parent);
  bool NotifyFramesUnder(QWidget* Parent, int Code, const TNotifyValue& Value);
  void BuildFrameOrder();
  void CollectFrames(QWidget* Parent, std::vector<QPointer<TfrmBaseTransaction>>& Order);
  void ExecuteCounterpartyEdit();
  void ExecuteEntered();
  void ClearPending();
  // Notes the result, frees the dialog later and renumbers the other copies.
  void FormClose();
  void CloseQueued();
  ITransactionDialogHost* Host() const;

  const TTransactionDialogClass* fClass;
  QPointer<QObject> fOwner;
  QPushButton* fOk = nullptr;
  QPushButton* fCancel = nullptr;
  table::TVyxMarketType fMarketType;
  TDialogMode fMode;
  table::TVyxStore* fStore;
  bool fCloseOnSuccess = true;
  bool fFormCreated = false;
  bool fSaveLastUsedParams = false;
  int fShowCount = 0;
  bool fShowSuccess = false;
  int fInstanceIndex = 0;
  QString fEditHint;
  QString fModeHint;
  QPointer<QObject> fChangedFrameControl;
  std::unique_ptr<table::TVyxParams> fCopyOfParams;
  bool fInitializing = false;
  QPointer<QWidget> fActiveControl;
  TConfirmFlags fConfirmFlags;
  QString fConfirmMessage;
  std::vector<bool> fEnabledControls;
  bool fExecuting = false;
  rtl::Variant fOrdinalNumber;
  int fPendingIndex = 0;
  std::vector<std::unique_ptr<table::TVyxParams>> fPendingParams;
  QStringList fPendingTransNames;
  bool fRestoring = false;
  int fTransactionCount = 0;
  QString fTransactionName;
  int fModalResult = 0;
  bool fInModalLoop = false;
  bool fClosePending = false;
  bool fClosed = false;
  bool fFinalized = false;
  // The frames of the whole dialog in walk order, shared so that a walk keeps
  // its order while a step rebuilds it.
  std::shared_ptr<const std::vector<QPointer<TfrmBaseTransaction>>> fFrameOrder;
  TIterationOrder fFrameOrderOf = ioCreate;
  bool fFrameOrderValid = false;
};

template <class T>
T* TdlgBaseTransaction::FindChild(const QWidget* Parent) {
  for (QObject* child : Parent->children()) {
    auto* w = qobject_cast<QWidget*>(child);
    if (w == nullptr || w->isWindow()) continue;
    if (auto* found = dynamic_cast<T*>(w)) return found;
    if (T* nested = FindChild<T>(w)) return nested;
  }
  return nullptr;
}

template <class T>
bool TdlgBaseTransaction::FindNearestFrame(QWidget* Parent, T*& Obj) const {
  const QWidget* start = Parent && Parent != PopupParent() ? Parent : this;
  for (const QWidget* p = start; p && p != PopupParent(); p = p->isWindow() ? nullptr : p->parentWidget()) {
    for (QObject* child : p->children())
      if (auto* found = dynamic_cast<T*>(child)) {
        Obj = found;
        return true;
      }
  }
  return FindFrame(Obj);
}

}  // namespace transactions
