/*
 * Tests the broadcast bus: who hears a broadcast and in what order, what happens to listeners that
 * raise, and how registration keeps the main window's action lists in step. Probes append
 * "name:reason" to a shared log during the synchronous pass, while failures arrive later as posted
 * messages in a sink, so the event loop has to run before they are compared. One fixture starts
 * with an empty bus and scripted listeners; the other builds forms and data modules first and lets
 * the bus find them. A second broadcast then shows who is still registered.
 */
#include "foundation/application/broadcasts.h"

#include "foundation/application/action_lists.h"
#include "foundation/application/data_modules.h"
#include "foundation/application/feature_module.h"
#include "foundation/application/posted_messages.h"
#include "foundation/qt_app_helpers.h"
#include "vyx_test.h"

#include <QAction>
#include <QCoreApplication>
#include <QGuiApplication>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <vector>

namespace foundation {

// A feature module that logs what it hears under its object name and may be
// told to raise; it owns one action and one plain component.
class TmdlBusProbe : public TmdlBaseActions {
  Q_OBJECT

public:
  // The action is both a child of the module and a member of its action list. The second child is
  // a plain QObject, there to be met by a search by name.
  TmdlBusProbe(const QString& Name, QStringList& Log, const QString& ActionName, const QString& ComponentName)
      : fLog(Log) {
    setObjectName(Name);
    auto* action = new QAction(this);
    action->setObjectName(ActionName);
    Actions()->Add(action);
    (new QObject(this))->setObjectName(ComponentName);
  }
  void HandleBroadcast(TBroadcast* Broadcast) override {
    TmdlBaseActions::HandleBroadcast(Broadcast);
    // Logged before the possible raise, so a failing module still appears in the log of the pass
    // in which it fails.
    fLog << objectName() + u':' + BroadcastingReasonName(Broadcast->Reason());
    if (Broadcast->Reason() == RaiseOn) throw rtl::EInvalidOperation(QStringLiteral("no table"));
  }
  // At irUnknown the probe does not raise for the reasons these tests send.
  TBroadcastingReason RaiseOn = irUnknown;

private:
  QStringList& fLog;
};

// A form as the bus sees one: maybe a listener, maybe with a component
// "Actions" that is an action list or something else.
class BusProbeForm : public QObject, public IBroadcastListener {
public:
  BusProbeForm(const QString& Name, QStringList& Log, bool WithList) : fLog(Log) {
    setObjectName(Name);
    // Both variants get the name "Actions", so the bus cannot go by the name alone and has to look
    // at the type of the component.
    QObject* actions = WithList ? new TActionList(this) : new QObject(this);
    actions->setObjectName(QStringLiteral("Actions"));
  }
  // Counting does nothing here: the form is owned by a unique_ptr, and a release by the bus must
  // not delete it.
  void AddRef() const noexcept override {}
  void Release() const noexcept override {}
  void HandleBroadcast(TBroadcast* Broadcast) override {
    fLog << objectName() + u':' + BroadcastingReasonName(Broadcast->Reason());
  }
  QString ListenerName() override { return objectName(); }

private:
  QStringList& fLog;
};

namespace {

// Collects what the bus posts to the main window: the listener failures.
class FailureSink : public QObject {
public:
  // Takes the bus's posted messages and leaves other events to QObject. The exception travels
  // inside the message and is raised again here to read its text. Just rtl::Exception is caught,
  // so a foreign exception must have been wrapped by the bus before it was posted.
  bool event(QEvent* E) override {
    if (E->type() != TMessageEvent::EventType()) return QObject::event(E);
    TMessage& m = static_cast<TMessageEvent*>(E)->Message();
    EXPECT_EQ(m.Msg, kBroadcastFailureMessage);
    EXPECT_EQ(m.WParam, 0u);
    try {
      std::rethrow_exception(TakePostedFailure(m));
    } catch (const rtl::Exception& Error) {
      texts.push_back(Error.Message());
    }
    return true;
  }
  QStringList texts;
};

void DeliverPosted() {
  // Several rounds, so that events posted while others are being handled are delivered as well.
  for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
}

// A listener that logs "name:reason" and then does what its script says.
class ScriptedListener : public rtl::RefCounted, public IBroadcastListener {
public:
  ScriptedListener(QString Name, QStringList& Log) : fName(std::move(Name)), fLog(Log) {}
  void HandleBroadcast(TBroadcast* Broadcast) override {
    // The entry is written before the script runs, so the log shows the call even when the script
    // raises or withdraws the listener.
    fLog << fName + u':' + BroadcastingReasonName(Broadcast->Reason());
    if (OnReceive) OnReceive(Broadcast);
  }
  QString ListenerName() override { return fName; }

  // When empty, the listener just logs.
  std::function<void(TBroadcast*)> OnReceive;

private:
  QString fName;
  QStringList& fLog;
};

// A component listener: lives by its owner, withdrawn when destroyed.
class ComponentListener : public QObject, public IBroadcastListener {
public:
  ComponentListener(QString Name, QStringList& Log) : fName(std::move(Name)), fLog(Log) {}
  // The component's owner decides its lifetime, so the counts of the bus are ignored. The bus has
  // to learn of its destruction in another way.
  void AddRef() const noexcept override {}
  void Release() const noexcept override {}
  void HandleBroadcast(TBroadcast* Broadcast) override {
    fLog << fName + u':' + BroadcastingReasonName(Broadcast->Reason());
  }
  QString ListenerName() override { return fName; }

private:
  QString fName;
  QStringList& fLog;
};

// Reports its own destruction through a flag of the test, which has to outlive the broadcast.
class CountedBroadcast : public TBroadcast {
public:
  CountedBroadcast(TBroadcastingReason Reason, bool& Freed) : TBroadcast(Reason), fFreed(Freed) {}
  ~CountedBroadcast() override { fFreed = true; }

private:
  bool& fFreed;
};

// An empty bus with its log, sink and scripted listeners. Members are destroyed in reverse order:
// the map first, then the bus, then the sink and the log that the farewell may still write to.
struct Bus {
  Bus() { EnsureQtApplication(); }
  // The scripts refer to this fixture; the bus's own farewell only logs.
  ~Bus() {
    // Without this the farewell would run scripts that raise, or that reach into a fixture already
    // being destroyed.
    for (auto& [name, listener] : listeners) listener->OnReceive = nullptr;
  }
  // The log outlives the bus: its destruction still reaches the listeners.
  QStringList log;
  FailureSink sink;
  // Without action lists the bus registers nothing by itself, so its listeners are exactly those
  // the test adds.
  std::unique_ptr<TBroardcastManager> bus = std::make_unique<TBroardcastManager>(nullptr, &sink, kBroadcastFailureMessage);
  // The map keeps a count of its own, so a listener withdrawn from the bus, or not yet registered,
  // stays valid for the scripts that point to it.
  std::map<QString, rtl::Ref<ScriptedListener>> listeners;

  // With Register false the listener exists in the map but the bus does not know it yet. The
  // returned pointer is not counted.
  ScriptedListener* Add(const QString& Name, bool Register = true) {
    auto listener = rtl::MakeRef<ScriptedListener>(Name, log);
    listeners[Name] = listener;
    if (Register) bus->RegisterListener(listener.get());
    return listener.get();
  }
  [[noreturn]] static void Raise(const char* Text) { throw rtl::EInvalidOperation(QString::fromLatin1(Text)); }
};

// One bus goes through two passes: the first with the case's reason and script, the second with
// irSettingsChanged to show who stayed registered.
struct PassCase {
  const char* name;
  std::function<void(Bus&)> setup;
  TBroadcastingReason reason;
  QStringList delivered;  // the first pass
  QStringList failures;   // posted during the first pass
  QStringList second;     // a second pass of irSettingsChanged
};

TEST(BroadcastBus, DeliversInOrderReportsFailuresAndKeepsThePassSafe) {
  const PassCase cases[] = {
      {"two listeners raise around a third that still hears it",
       [](Bus& b) {
         // The first and the third raise, yet all three are logged. Both failures are posted in
         // the order of the calls, and the two that failed are withdrawn, which leaves TmdlQuotes
         // alone in the second pass.
         b.Add("TmdlAlerts")->OnReceive = [](TBroadcast*) { Bus::Raise("no alerts table"); };
         b.Add("TmdlQuotes");
         b.Add("TmdlReports")->OnReceive = [](TBroadcast*) { Bus::Raise("closed"); };
       },
       irZarelSessionTimer,
       {"TmdlAlerts:irZarelSessionTimer", "TmdlQuotes:irZarelSessionTimer", "TmdlReports:irZarelSessionTimer"},
       {"TmdlAlerts(irZarelSessionTimer): no alerts table", "TmdlReports(irZarelSessionTimer): closed"},
       {"TmdlQuotes:irSettingsChanged"}},
      {"registering twice leaves one entry",
       [](Bus& b) { b.bus->RegisterListener(b.Add("A")); },
       irProfileCreated, {"A:irProfileCreated"}, {}, {"A:irSettingsChanged"}},
      {"a listener registered during a pass waits for the next one",
       [](Bus& b) {
         // Known to the map but not to the bus until A's script registers it in the middle of the
         // pass. The second pass runs that script again, and Late still has one entry.
         ScriptedListener* late = b.Add("Late", false);
         b.Add("A")->OnReceive = [&b, late](TBroadcast*) { b.bus->RegisterListener(late); };
       },
       irZarelSessionOpened, {"A:irZarelSessionOpened"}, {}, {"A:irSettingsChanged", "Late:irSettingsChanged"}},
      {"a listener withdrawn by another during a pass is not called",
       [](Bus& b) {
         // B stays alive in the map, so its absence from the log comes from the withdrawal and not
         // from its destruction. C is still reached, so removing an entry ahead of it does not
         // shift the pass past it.
         b.Add("A")->OnReceive = [&b](TBroadcast*) { b.bus->WithdrawListener(b.listeners["B"].get()); };
         b.Add("B");
         b.Add("C");
       },
       irZarelStoreCreated, {"A:irZarelStoreCreated", "C:irZarelStoreCreated"}, {},
       {"A:irSettingsChanged", "C:irSettingsChanged"}},
      {"a listener that withdraws itself and is released finishes its call",
       [](Bus& b) {
         b.Add("A")->OnReceive = [&b](TBroadcast*) {
           // The pointer is fetched before the map entry is erased, as the lookup would otherwise
           // create an empty entry. The running lambda is stored in this very listener, so the bus
           // must keep the object until the call returns, although the withdrawal gives up its
           // registration.
           ScriptedListener* self = b.listeners["A"].get();
           b.listeners.erase(QStringLiteral("A"));  // the bus holds the last count
           b.bus->WithdrawListener(self);
         };
         b.Add("B");
       },
       irPrepareDrawing, {"A:irPrepareDrawing", "B:irPrepareDrawing"}, {}, {"B:irSettingsChanged"}},
      {"a nested broadcast completes first; a listener that failed in it is gone for the outer pass",
       [](Bus& b) {
         b.Add("A")->OnReceive = [&b](TBroadcast* Broadcast) {
           // The check of the reason ends the recursion: A also hears the nested broadcast and
           // would otherwise send another one from it.
           if (Broadcast->Reason() == irZarelSessionClosed) b.bus->Broadcast(new TBroadcast(irAfterSessionClosed), true);
         };
         b.Add("B")->OnReceive = [](TBroadcast* Broadcast) {
           // B fails in the nested pass and is withdrawn there. Back in the outer pass it is
           // skipped, so irZarelSessionClosed is not logged for B.
           if (Broadcast->Reason() == irAfterSessionClosed) Bus::Raise("late");
         };
       },
       irZarelSessionClosed,
       {"A:irZarelSessionClosed", "A:irAfterSessionClosed", "B:irAfterSessionClosed"},
       {"B(irAfterSessionClosed): late"}, {"A:irSettingsChanged"}},
      {"a foreign exception is reported with its text",
       [](Bus& b) { b.Add("X")->OnReceive = [](TBroadcast*) { throw std::runtime_error("bad"); }; },
       irLoadSignalTables, {"X:irLoadSignalTables"}, {"X(irLoadSignalTables): bad"}, {}},
  };
  for (const PassCase& c : cases) {
    SCOPED_TRACE(c.name);
    // A new fixture for each case, so listeners and failures do not carry over.
    Bus b;
    c.setup(b);
    b.bus->Broadcast(new TBroadcast(c.reason), true);
    // Compared before the event loop runs, which shows that listeners are called within Broadcast
    // itself.
    EXPECT_EQ(b.log, c.delivered);
    // Failures are posted, not raised to the sender, so the sink is still empty until the events
    // are processed.
    DeliverPosted();
    EXPECT_EQ(b.sink.texts, c.failures);
    b.log.clear();
    b.bus->Broadcast(new TBroadcast(irSettingsChanged), true);
    EXPECT_EQ(b.log, c.second);
  }
}

TEST(BroadcastBus, FreesTheBroadcastOnlyWhenAsked) {
  // The bus has to free the broadcast even when there is nobody to deliver it to.
  for (const bool withListener : {false, true}) {
    Bus b;
    if (withListener) b.Add("A");
    bool freed = false;
    b.bus->Broadcast(new CountedBroadcast(irSettingsChanged, freed), true);
    EXPECT_TRUE(freed) << withListener;

    bool kept = false;
    // With false the caller remains the owner and can read an answer from the broadcast
    // afterwards. If the bus freed it, the unique_ptr would delete it a second time.
    auto answer = std::make_unique<CountedBroadcast>(irActionEnabled, kept);
    b.bus->Broadcast(answer.get(), false);
    EXPECT_FALSE(kept) << withListener;
  }
}

TEST(BroadcastBus, DestructionSendsFormDestroyLastAndComponentsLeaveWhenDestroyed) {
  Bus b;
  b.Add("A");
  auto gone = std::make_unique<ComponentListener>(QStringLiteral("Gone"), b.log);
  // Declared after the fixture and so destroyed before it, but the bus is reset further down while
  // this listener still exists.
  ComponentListener stays(QStringLiteral("Stays"), b.log);
  b.bus->RegisterListener(gone.get());
  b.bus->RegisterListener(&stays);
  EXPECT_EQ(b.bus->ListenerCount(), 3);
  // Destruction alone takes the component off the bus: the count drops from 3 to 2 without a call
  // to WithdrawListener.
  gone.reset();
  EXPECT_EQ(b.bus->ListenerCount(), 2);
  b.bus->Broadcast(new TBroadcast(irZarelStoreDestroyed), true);
  // Ending the bus sends irFormDestroy to the remaining listeners in the order of their
  // registration, and "Gone" is not among them.
  b.bus.reset();
  EXPECT_EQ(b.log, QStringList({"A:irZarelStoreDestroyed", "Stays:irZarelStoreDestroyed", "A:irFormDestroy",
                                "Stays:irFormDestroy"}));
}

TEST(BroadcastBus, ReasonsKeepTheirOrdinalsAndNames) {
  struct Case {
    TBroadcastingReason reason;
    int ordinal;
    const char* name;
  };
  // Spot checks at fixed places: a reason inserted or removed in the middle shifts the ordinals
  // behind it and shows up here.
  const Case cases[] = {{irUnknown, 0, "irUnknown"},
                        {irFormDestroy, 2, "irFormDestroy"},
                        {irInitializeDataHandlers, 10, "irInitializeDataHandlers"},
                        {irSettingsExecute, 13, "irSettingsExecute"},
                        {irZarelSessionTimer, 16, "irZarelSessionTimer"},
                        {irProfileValuesLoad, 17, "irProfileValuesLoad"},
                        {irProfileValuesSave, 18, "irProfileValuesSave"},
                        {irZarelSessionOnline, 21, "irZarelSessionOnline"},
                        {irActionEnabled, 26, "irActionEnabled"}};
  for (const Case& c : cases) {
    EXPECT_EQ(static_cast<int>(c.reason), c.ordinal) << c.name;
    EXPECT_EQ(BroadcastingReasonName(c.reason), QString::fromLatin1(c.name));
  }
  // The count used as a reason lies outside the named ones, and asking for its name must not fail.
  EXPECT_EQ(BroadcastingReasonName(static_cast<TBroadcastingReason>(kBroadcastingReasonCount)), QString());
}

// Forms made first, data modules after them: the bus still registers the
// modules first. "Images" is a data module but no listener, "fmPlain" a form
// that is no listener, "fmNoList" a listener whose "Actions" is no action list.
struct BusApplication {
  BusApplication() {
    EnsureQtApplication();
    main.setObjectName(QStringLiteral("fmMain"));
    (new QAction(&main))->setObjectName(QStringLiteral("CopyWindow"));
    (new QObject(&main))->setObjectName(QStringLiteral("Timer"));
    // Forms reach the bus through the enumerator set below, which answers them in this order with
    // the plain one in between.
    forms.push_back(std::make_unique<BusProbeForm>(QStringLiteral("fmOrders"), log, true));
    plainForm.setObjectName(QStringLiteral("fmPlain"));
    forms.push_back(std::make_unique<BusProbeForm>(QStringLiteral("fmNoList"), log, false));
    // "Export" is a plain component here but an action in Quotes, which gives the search by name a
    // first match of the wrong kind.
    alerts = std::make_unique<TmdlBusProbe>(QStringLiteral("Alerts"), log, QStringLiteral("AlertAdd"),
                                            QStringLiteral("Export"));
    images.setObjectName(QStringLiteral("Images"));
    quotes = std::make_unique<TmdlBusProbe>(QStringLiteral("Quotes"), log, QStringLiteral("Export"),
                                            QStringLiteral("Quote"));
    // The enumerator is a global hook that captures this object, so the destructor has to clear it
    // before the object goes.
    SetFormEnumerator([this] { return std::vector<QObject*>{forms[0].get(), &plainForm, forms[1].get()}; });
  }
  ~BusApplication() { SetFormEnumerator(nullptr); }

  QStringList Lists() const {
    QStringList names;
    // An action list is identified by the name of its parent, the module or form that owns it.
    for (int i = 0; i < lists.Count(); ++i) names << lists.Item(i)->parent()->objectName();
    return names;
  }

  QStringList log;
  FailureSink sink;
  TActionLists lists;
  QObject main;
  QObject plainForm;
  std::vector<std::unique_ptr<BusProbeForm>> forms;
  std::unique_ptr<TmdlBusProbe> alerts;
  TDataModule images;
  std::unique_ptr<TmdlBusProbe> quotes;
};

// Each case starts from a bus that has just been created over the same application, applies act,
// and then compares listeners, lists, failures and one lookup.
struct RegistryCase {
  const char* name;
  bool withLists;
  std::function<void(BusApplication&, TBroardcastManager&)> act;
  QStringList heard;  // who hears irSettingsChanged afterwards, in order
  QStringList lists;  // the main window's action lists, by owner
  QStringList failures;
  bool ownerIsMain;  // FindAction's owner: the main window, or none
  const char* find;
  const char* found;  // "owner/name", or nullptr for nil
};

TEST(BroadcastBus, KeepsTheActionListsInStepAndFindsActions) {
  const QStringList everyone = {"Alerts", "Quotes", "fmOrders", "fmNoList"};
  const QStringList allLists = {"Alerts", "Quotes", "fmOrders"};
  const auto none = [](BusApplication&, TBroardcastManager&) {};
  const RegistryCase cases[] = {
      {"at creation data modules in their order, then forms", true, none, everyone, allLists, {}, true, "CopyWindow",
       "fmMain/CopyWindow"},
      {"without the main window's lists nothing is registered at creation", false, none, {}, {}, {}, true, "copywindow",
       "fmMain/CopyWindow"},
      {"a listener registered twice keeps one entry and its list once", true,
       [](BusApplication& a, TBroardcastManager& bus) {
         // Both are on the bus already from its creation, so these calls must change neither the
         // order of the listeners nor the lists.
         bus.RegisterListener(a.quotes.get());
         bus.RegisterListener(a.forms[0].get());
       },
       everyone, allLists, {}, true, "AlertAdd", "Alerts/AlertAdd"},
      {"a withdrawn listener takes its list along", true,
       [](BusApplication& a, TBroardcastManager& bus) { bus.WithdrawListener(a.alerts.get()); },
       {"Quotes", "fmOrders", "fmNoList"}, {"Quotes", "fmOrders"}, {}, false, "AlertAdd", "Alerts/AlertAdd"},
      {"a destroyed module leaves with its list", true, [](BusApplication& a, TBroardcastManager&) { a.quotes.reset(); },
       {"Alerts", "fmOrders", "fmNoList"}, {"Alerts", "fmOrders"}, {}, true, "Export", nullptr},
      {"two failing listeners around a good one leave with their lists", true,
       [](BusApplication& a, TBroardcastManager& bus) {
         // Failures name the class TmdlBusProbe and not "Alerts" or "Quotes", because the module's
         // listener name is its class name. That is why the two expected texts are equal.
         a.alerts->RaiseOn = irZarelSessionTimer;
         a.quotes->RaiseOn = irZarelSessionTimer;
         bus.Broadcast(new TBroadcast(irZarelSessionTimer), true);
       },
       {"fmOrders", "fmNoList"}, {"fmOrders"},
       {"TmdlBusProbe(irZarelSessionTimer): no table", "TmdlBusProbe(irZarelSessionTimer): no table"}, true,
       "Nothing", nullptr},
      // The first component of the name is no action: the module's action of
      // that name further on is not found.
      {"FindAction stops at a component that is no action", true, none, everyone, allLists, {}, true, "Export",
       nullptr},
      {"FindAction answers nil for the owner's own component that is no action", true, none, everyone, allLists, {},
       true, "Timer", nullptr},
      {"FindAction answers nil for a module's action list", true, none, everyone, allLists, {}, true, "Actions",
       nullptr},
  };
  for (const RegistryCase& c : cases) {
    SCOPED_TRACE(c.name);
    BusApplication a;
    // Created after the forms and modules, since it registers what exists at that moment, provided
    // it is given the action lists.
    auto bus = std::make_unique<TBroardcastManager>(c.withLists ? &a.lists : nullptr, &a.sink,
                                                    kBroadcastFailureMessage);
    c.act(a, *bus);
    DeliverPosted();
    EXPECT_EQ(a.sink.texts, QStringList(c.failures));
    // Drops what act caused to be logged, such as the timer broadcast of the failing modules.
    a.log.clear();
    bus->Broadcast(new TBroadcast(irSettingsChanged), true);
    QStringList heard;
    for (const QString& name : c.heard) heard << name + QStringLiteral(":irSettingsChanged");
    EXPECT_EQ(a.log, heard);
    EXPECT_EQ(a.Lists(), c.lists);

    // The lookup does not depend on registration: the withdrawn Alerts still yields AlertAdd, even
    // with no owner given. Case does not matter either, as "copywindow" finds CopyWindow.
    QAction* action = bus->FindAction(c.ownerIsMain ? &a.main : nullptr, QString::fromLatin1(c.find));
    // The parent's name is part of the result, so an action of the same name in another module
    // would not pass.
    const QString found = action ? action->parent()->objectName() + u'/' + action->objectName() : QString();
    EXPECT_EQ(found, c.found ? QString::fromLatin1(c.found) : QString()) << c.find;

    // The bus's farewell is the last thing every listener hears.
    a.log.clear();
    // Reset while the application still lives, so its listeners can hear the farewell and write to
    // the log.
    bus.reset();
    QStringList farewell;
    for (const QString& name : c.heard) farewell << name + QStringLiteral(":irFormDestroy");
    EXPECT_EQ(a.log, farewell);
  }
}

TEST(BroadcastBus, ProfileValuesBroadcastTakesItsReasonFromTheMode) {
  rtl::XmlDocument profile(QStringLiteral("Profile"));
  // The mode decides between the two reasons, so a listener can tell loading from saving by the
  // reason alone.
  EXPECT_EQ(TOperateProfileValuesBroadcast(profile.DocumentElement(), pvLoad).Reason(), irProfileValuesLoad);
  EXPECT_EQ(TOperateProfileValuesBroadcast(profile.DocumentElement(), pvSave).Reason(), irProfileValuesSave);
}

}  // namespace

}  // namespace foundation

#include "broadcasts_test.moc"
