// The broadcast bus: the one channel through which the main window tells the
// feature modules and interested forms what happens to the application. A
// broadcast is delivered synchronously to every registered listener in turn;
// a listener that raises does not stop the pass: its error is posted to the
// main window and the listener is withdrawn once the pass is over.
// The bus also keeps the main window's list of action lists in step with its
// listeners, and finds actions by name across the main window and the
// feature modules.
// User-interface thread only; the bus takes no lock.
#pragma once

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <exception>
#include <vector>

#include "foundation/application/posted_messages.h"
#include "rtl/ref.h"
#include "rtl/xml_document.h"
#include "table/table_fwd.h"

class QAction;

namespace foundation {

class TActionList;
class TActionLists;

enum TBroadcastingReason : uint8_t {
  irUnknown,
  irFormCreate,
  irFormDestroy,
  irSetupSignals,
  irLoadSignalTables,
  irSetupOptions,
  irZarelSessionOpened,
  irZarelSessionClosed,
  irAfterSessionClosed,
  irPrepareDrawing,
  irInitializeDataHandlers,
  irGetOrderPackets,
  irRegisterRelations,
  irSettingsExecute,
  irSettingsChanged,
  irEnumOrderTypes,
  irZarelSessionTimer,
  irProfileValuesLoad,
  irProfileValuesSave,
  irZarelStoreCreated,
  irZarelStoreDestroyed,
  irZarelSessionOnline,
  irSessionUIDChange,
  irGrantActionPermissions,
  irProfileCreated,
  irExecuteAction,
  irActionEnabled,
};
inline constexpr int kBroadcastingReasonCount = irActionEnabled + 1;

// The reason's name as the enumeration spells it ("irZarelSessionTimer");
// empty for a value outside the enumeration.
QString BroadcastingReasonName(TBroadcastingReason Reason);

// One message of the bus. Subclasses add their data and set their reason in
// their constructor; the sender never sets it.
class TBroadcast {
public:
  explicit TBroadcast(TBroadcastingReason BroadcastingReason) : fReason(BroadcastingReason) {}
  virtual ~TBroadcast() = default;
  TBroadcast(const TBroadcast&) = delete;
  TBroadcast& operator=(const TBroadcast&) = delete;

  TBroadcastingReason Reason() const { return fReason; }

private:
  TBroadcastingReason fReason;
};

// Sent once by the main window at the end of its creation.
class TFormCreateBroadcast : public TBroadcast {
public:
  explicit TFormCreateBroadcast(QObject* aMainForm) : TBroadcast(irFormCreate), fMainForm(aMainForm) {}
  QObject* MainForm() const { return fMainForm; }

private:
  QObject* fMainForm;
};

class TZarelSessionClosedBroadcast : public TBroadcast {
public:
  // AbnormalTermination: the session ended by a failure, not by the user.
  explicit TZarelSessionClosedBroadcast(bool AbnormalTermination)
      : TBroadcast(irZarelSessionClosed), fAbnormalTermination(AbnormalTermination) {}
  bool AbnormalTermination() const { return fAbnormalTermination; }

private:
  bool fAbnormalTermination;
};

class TSetupOptionsBroadcast : public TBroadcast {
public:
  explicit TSetupOptionsBroadcast(bool DisableSorting) : TBroadcast(irSetupOptions), fDisableSorting(DisableSorting) {}
  bool DisableSorting() const { return fDisableSorting; }

private:
  bool fDisableSorting;
};

// Collects the order types offered for a row of a data window: listeners
// append to List. The sender keeps the list, the row and the display.
class TEnumOrderTypesBroadcast : public TBroadcast {
public:
  TEnumOrderTypesBroadcast(QStringList* aList, table::TVyxRecord* aRow, table::IVyxDisplay* aDisplay)
      : TBroadcast(irEnumOrderTypes), fList(aList), fRow(aRow), fDisplay(aDisplay) {}
  QStringList* List() const { return fList; }
  table::TVyxRecord* Row() const { return fRow; }
  table::IVyxDisplay* Display() const { return fDisplay; }

private:
  QStringList* fList;
  table::TVyxRecord* fRow;
  table::IVyxDisplay* fDisplay;
};

enum TProfileValuesOpMode : uint8_t { pvSave, pvLoad };

// The profile element under which modules keep their values, loaded at
// session open (pvLoad) or saved at session close (pvSave).
class TOperateProfileValuesBroadcast : public TBroadcast {
public:
  TOperateProfileValuesBroadcast(const rtl::XmlNode& Node, TProfileValuesOpMode Mode)
      : TBroadcast(Mode == pvLoad ? irProfileValuesLoad : irProfileValuesSave), fNode(Node) {}
  const rtl::XmlNode& Node() const { return fNode; }

private:
  rtl::XmlNode fNode;
};

class TSetupSignalsBroadcast : public TBroadcast {
public:
  explicit TSetupSignalsBroadcast(bool aAllowResignal) : TBroadcast(irSetupSignals), fAllowResignal(aAllowResignal) {}
  bool AllowResignal() const { return fAllowResignal; }

private:
  bool fAllowResignal;
};

class TGrantActionPermissionsBroadcast : public TBroadcast {
public:
  explicit TGrantActionPermissionsBroadcast(bool aOnline) : TBroadcast(irGrantActionPermissions), fOnline(aOnline) {}
  bool Online() const { return fOnline; }

private:
  bool fOnline;
};

// Asks the modules to execute a named action, with Params when given, else
// with Row. A listener acts only while Handled is false, and the one that
// knows the command sets it. The sender reads Handled back and frees the
// broadcast itself.
class TExecuteActionBroadcast : public TBroadcast {
public:
  TExecuteActionBroadcast(QString Command, table::TVyxParams* Params, table::TVyxRecord* Row)
      : TBroadcast(irExecuteAction), fCommand(std::move(Command)), fParams(Params), fRow(Row) {}
  const QString& Command() const { return fCommand; }
  table::TVyxParams* Params() const { return fParams; }
  table::TVyxRecord* Row() const { return fRow; }
  bool Handled = false;

private:
  QString fCommand;
  table::TVyxParams* fParams;
  table::TVyxRecord* fRow;
};

// Asks the modules whether a named action is enabled: the module that owns
// the command sets Handled while it is false, when the command is enabled.
class TActionEnabledBroadcast : public TBroadcast {
public:
  explicit TActionEnabledBroadcast(QString Command) : TBroadcast(irActionEnabled), fCommand(std::move(Command)) {}
  const QString& Command() const { return fCommand; }
  bool Handled = false;

private:
  QString fCommand;
};

class IBroadcastListener : public virtual rtl::IInterface {
public:
  virtual void HandleBroadcast(TBroadcast* Broadcast) = 0;
  // The class name of the object behind the interface; only failure reports use it.
  virtual QString ListenerName() = 0;
};

class IBroadcastManager : public virtual rtl::IInterface {
public:
  virtual void RegisterListener(IBroadcastListener* Listener) = 0;
  virtual void WithdrawListener(IBroadcastListener* Listener) = 0;
};

// The message number the main window gives the bus for listener failures.
inline constexpr uint32_t kBroadcastFailureMessage = 2018;

// A failure is posted with WParam and LParam 0 and, as its payload, a
// std::exception_ptr whose exception carries the text "%s(%s): %s" (listener,
// reason, its own message). The receiver takes it with this call; a message
// without one gives a null pointer. A failure nobody takes is freed with its
// message.
std::exception_ptr TakePostedFailure(TMessage& Message);

class TBroardcastManager : public QObject, public IBroadcastManager {
public:
  // Failures go to MainFormHandle as message MainFormMessage. With
  // ActionLists (the main window's, borrowed), the listeners that exist are
  // registered: every data module in creation order, then every form of the
  // application, each that is a listener. The bus is not counted: its
  // creator owns it.
  TBroardcastManager(TActionLists* ActionLists, QObject* MainFormHandle, uint32_t MainFormMessage);
  // Sends irFormDestroy (the last broadcast any listener gets), then forgets
  // every listener.
  ~TBroardcastManager() override;

  void AddRef() const noexcept override {}
  void Release() const noexcept override {}

  // Adds the listener at the end unless it is registered already. A listener
  // that is a QObject is withdrawn when it is destroyed and is not counted (it
  // lives by its owner); any other listener is kept by a counted reference.
  // Its action list joins the main window's list (once).
  void RegisterListener(IBroadcastListener* Listener) override;
  // Nothing for a listener that is not registered. Inside a pass the
  // listener's place is emptied, so the pass goes on safely and never calls
  // it. Its action list leaves the main window's list.
  void WithdrawListener(IBroadcastListener* Listener) override;

  // Delivers the broadcast to the listeners registered when the call began,
  // in registration order; a listener withdrawn meanwhile is skipped, one
  // registered meanwhile waits for the next broadcast. Frees the broadcast at
  // the end when FreeOnExit is set (also when nobody listens).
  void Broadcast(TBroadcast* Broadcast, bool FreeOnExit);

  // The component of Owner named aName (letter case aside), else the first
  // component of that name in a feature module, in data-module order; the
  // search stops at the first component found, and answers it only when it
  // is an action.
  QAction* FindAction(const QObject* Owner, const QString& aName) const;

  int ListenerCount() const;
  bool IsRegistered(IBroadcastListener* Listener) const;

  // A feature module's Actions; a form's own component "Actions" when that
  // is an action list; none for anything else.
  static TActionList* ActionListOf(IBroadcastListener* Listener);

private:
  struct TEntry {
    IBroadcastListener* Listener = nullptr;  // nullptr: withdrawn during a pass
    rtl::Ref<IBroadcastListener> Counted;    // set for listeners that are not QObjects
    QObject* Component = nullptr;
    QMetaObject::Connection DestroyNotice;
    TActionList* ActionList = nullptr;  // as found at registration
  };

  int IndexOf(IBroadcastListener* Listener) const;
  void ComponentDestroyed(QObject* Component);
  void Compact();
  void ReportFailure(IBroadcastListener* Listener, TBroadcast* Broadcast);
  void Forget(TEntry& Entry);

  std::vector<TEntry> fListeners;
  TActionLists* fActionLists;
  QPointer<QObject> fMainFormHandle;
  uint32_t fMainFormMessage;
  int fPassDepth = 0;
};

}  // namespace foundation
