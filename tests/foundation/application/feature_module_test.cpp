/*
 * Tests the base class of feature modules: its name, the host it obtains and the way its actions
 * are updated. A module starts without a host and takes one from the main form carried by
 * TFormCreateBroadcast; from then on its questions go to that host. Some tests send the broadcast
 * through a real bus to see the effect of a failure, others hand it straight to the module.
 * ModuleHostDouble supplies the host's answers and records calls.
 */
#include "foundation/application/feature_module.h"

#include "foundation/application/action_lists.h"
#include "foundation/application/broadcasts.h"
#include "foundation/application/posted_messages.h"
#include "foundation/qt_app_helpers.h"
#include "foundation/module_host_double.h"
#include "vyx_test.h"

#include <QAction>
#include <QCoreApplication>
#include <gtest/gtest.h>
#include <memory>

namespace foundation {

// Modules named as the terminal names them, and some that are not.
class TmdlReports : public TmdlBaseActions {
  Q_OBJECT

public:
  // The module's own verdict on its actions, when it gives one.
  bool fGivesVerdict = false;
  // Has an effect just when fGivesVerdict is set.
  bool fVerdict = false;
  QStringList fHeard;

  bool IsActionEnabled(const controls::TVyxContextAction* Action, bool& Handled) override {
    if (!fGivesVerdict) return TmdlBaseActions::IsActionEnabled(Action, Handled);
    // Handled tells the caller that the module has decided, so the host's own rule is not applied.
    Handled = true;
    return fVerdict;
  }
  void HandleBroadcast(TBroadcast* Broadcast) override {
    // The base class runs first. If it raises for want of a host, the reason is not added to
    // fHeard.
    TmdlBaseActions::HandleBroadcast(Broadcast);
    fHeard << BroadcastingReasonName(Broadcast->Reason());
  }
};

// Starts with T but lacks the module prefix, so its class name is kept whole.
class TquoteBook : public TmdlBaseActions {
  Q_OBJECT
};

// Has the prefix in another case, and it is dropped all the same, leaving "Risk".
class tMDLRisk : public TmdlBaseActions {
  Q_OBJECT
};

namespace {

class HostFailures : public QObject {
public:
  bool event(QEvent* E) override {
    if (E->type() != TMessageEvent::EventType()) return QObject::event(E);
    try {
      // Raises the failure carried by the message again, to read its text.
      std::rethrow_exception(TakePostedFailure(static_cast<TMessageEvent*>(E)->Message()));
    } catch (const rtl::Exception& Error) {
      texts << Error.Message();
    }
    return true;
  }
  QStringList texts;
};

TEST(FeatureModule, ModuleNameDropsTheModulePrefixInAnyCase) {
  struct Case {
    std::unique_ptr<TmdlBaseActions> module;
    const char* className;
    const char* moduleName;
  };
  Case cases[] = {{std::make_unique<TmdlReports>(), "TmdlReports", "Reports"},
                  {std::make_unique<TquoteBook>(), "TquoteBook", "TquoteBook"},
                  {std::make_unique<tMDLRisk>(), "tMDLRisk", "Risk"}};
  for (const Case& c : cases) {
    EXPECT_EQ(ModuleNameOf(c.module.get()), QString::fromLatin1(c.moduleName)) << c.className;
    EXPECT_EQ(c.module->GetModuleName(), QString::fromLatin1(c.moduleName));
    // The namespace of the C++ class is no part of the name.
    EXPECT_EQ(c.module->ListenerName(), QString::fromLatin1(c.className));
  }
}

// The module takes its host on irFormCreate; a main window without the host
// interface is reported and the module leaves the bus with its actions.
TEST(FeatureModule, TakesTheMainWindowAsItsHostOrLeavesTheBus) {
  struct Case {
    const char* name;
    bool mainOffersHost;
    QStringList failures;
    QStringList heardAfter;
  };
  const Case cases[] = {
      {"main window with the host interface", true, {}, {"irFormCreate", "irSettingsChanged"}},
      {"main window without it", false,
       {"TmdlReports(irFormCreate): Owner of 'TmdlReports' MUST implement IActionsModuleHost"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EnsureQtApplication();
    HostFailures sink;
    TActionLists lists;
    TmdlReports module;
    auto host = std::make_unique<ModuleHostDouble>();
    QObject plainMain;
    // The module is created before the bus, which finds it during construction. The assertion
    // below makes sure its actions are in the lists before the broadcast is sent.
    TBroardcastManager bus(&lists, &sink, kBroadcastFailureMessage);
    ASSERT_EQ(lists.IndexOf(module.Actions()), 0);
    QObject* mainForm = c.mainOffersHost ? static_cast<QObject*>(host.get()) : &plainMain;
    bus.Broadcast(new TFormCreateBroadcast(mainForm), true);
    // A failure reaches the sink as a posted message, so the event loop has to run first.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    EXPECT_EQ(sink.texts, c.failures);
    EXPECT_EQ(module.Host(), c.mainOffersHost ? host.get() : nullptr);
    EXPECT_EQ(bus.IsRegistered(&module), c.mainOffersHost);
    // Registration and action list go together: a module that found no host loses both.
    EXPECT_EQ(lists.IndexOf(module.Actions()) >= 0, c.mainOffersHost);
    bus.Broadcast(new TBroadcast(irSettingsChanged), true);
    // Compares the latest entries, as many as are expected.
    EXPECT_EQ(module.fHeard.mid(module.fHeard.size() - c.heardAfter.size()), c.heardAfter);
    // The host is not kept beyond the main window.
    host.reset();
    // The module notices the end of its host by itself, with no broadcast to announce it.
    EXPECT_EQ(module.Host(), nullptr);
  }
}

TEST(FeatureModule, ForwardsToTheHost) {
  EnsureQtApplication();
  ModuleHostDouble host;
  TmdlReports module;
  QAction action;
  QObject sender;
  table::TVyxStore* store = reinterpret_cast<table::TVyxStore*>(&sender);  // compared only
  // Without a host every answer is "no".
  EXPECT_FALSE(module.IsAdministrator());
  EXPECT_FALSE(module.ActionAccessible(&action));
  EXPECT_EQ(module.MainStore(), nullptr);
  // With no host there is nobody to forward to, and the call must simply return.
  module.VyxExecuteActionUpdate(&sender);

  TFormCreateBroadcast created(&host);
  // Handed to the module directly, since no bus is needed for it to take its host.
  module.HandleBroadcast(&created);
  host.fAdministrator = true;
  host.fAccessible.insert(&action);
  host.fStore = store;
  EXPECT_TRUE(module.IsAdministrator());
  EXPECT_TRUE(module.ActionAccessible(&action));
  EXPECT_EQ(module.MainStore(), store);
  module.VyxExecuteActionUpdate(&sender);
  // One entry: the earlier call without a host was not kept and passed on later.
  EXPECT_EQ(host.fExecuteUpdates, std::vector<QObject*>{&sender});
}

// The actions' update goes through the host with the module's verdict bound.
TEST(FeatureModule, ActionsAreUpdatedByTheHostWithTheModulesVerdict) {
  struct Case {
    const char* name;
    bool givesVerdict;
    bool verdict;
    bool connected;
    bool visible;
    bool enabled;
  };
  // In the second case the verdict is true but not given, so the lost connection disables the
  // action. In the fourth a given verdict of true wins over the same lost connection. In the last,
  // invisibility wins over both.
  const Case cases[] = {
      {"no verdict: the host's rule, connected", false, false, true, true, true},
      {"no verdict: the host's rule, offline", false, true, false, true, false},
      {"the module's own connection is down", true, false, true, true, false},
      {"the module's own connection is up", true, true, false, true, true},
      {"an invisible action is disabled", true, true, true, false, false},
  };
  EnsureQtApplication();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ModuleHostDouble host;
    TmdlReports module;
    TFormCreateBroadcast created(&host);
    // The host must be in place before UpdateAction, which relies on it.
    module.HandleBroadcast(&created);
    module.fGivesVerdict = c.givesVerdict;
    module.fVerdict = c.verdict;
    host.fConnected = c.connected;
    auto* action = new QAction(&module);
    action->setVisible(c.visible);
    // Starts from the opposite of the expected state, so the check passes just when the update has
    // really set it.
    action->setEnabled(!c.enabled);
    module.Actions()->Add(action);
    EXPECT_TRUE(module.Actions()->UpdateAction(action));
    EXPECT_EQ(action->isEnabled(), c.enabled);
  }
}

}  // namespace

}  // namespace foundation

#include "feature_module_test.moc"
