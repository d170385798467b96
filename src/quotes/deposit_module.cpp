/*
 * Connects the main window to an auxiliary trading session and offers its actions, menus and
 * windows. The constructor builds actions and menus from a JSON catalogue; from then on the
 * application's broadcasts drive the module. Form creation registers defaults, makes the store and
 * client and merges the menus; form destruction takes the connection down. Client events create
 * and drop the deposit storage and set flags, and the session timer later acts on the flags
 * outside the client's callbacks. The signal tables need two events, a finished logon and a
 * broadcast, which may come in either order.
 */
#include "quotes/deposit_module.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLoggingCategory>
#include <QMenu>
#include <QSize>
#include <algorithm>
#include <vector>

#include "connection/session/client.h"
#include "connection/session/client_factory.h"
#include "connection/dialogs/server_info_dialog.h"
#include "connection/session/facade.h"
#include "controls/actions/display_actions.h"
#include "controls/actions/multi_action.h"
#include "controls/desktop/caption_panel.h"
#include "forms/base_form.h"
#include "foundation/application/action_lists.h"
#include "foundation/settings/connection_profiles.h"
#include "foundation/text/translator.h"
#include "marketdata/config/config_documents.h"
#include "quotes/deposit_dialogs.h"
#include "quotes/deposit_storage.h"
#include "quotes/deposit_views.h"
#include "quotes/quotes_module.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "shell/desktop_manager.h"
#include "shell/main_actions.h"
#include "shell/main_window.h"
#include "shell/plugin_panel.h"
#include "table/item.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view_storage.h"
#include "table_actions/action_group.h"
#include "transactions/transaction_dialog.h"
#include "windows/relations.h"

// The catalogue and the module's texts; rcc defines the initialiser in the
// global namespace.
static void InitDepositResources() { Q_INIT_RESOURCE(deposit_actions); }

namespace quotes {

Q_LOGGING_CATEGORY(lcDeposit, "drun.quotes.deposit")

namespace {

// Set by the constructor and cleared by the destructor; callbacks that outlive a module reach the
// current one through it.
TmdlDeposit* gDepositModule = nullptr;

QString DepText(const char* Text) { return QString::fromLatin1(Text); }

// ---- The module's storage: the auxiliary store's table helpers ----

class TDepositStorageAdapter : public IDepositStorage {
public:
  TDepositStorageAdapter(table::TVyxStore* aStore, connection::TIvraManager* aManager, bool aIsAdmin)
      : fStorage(aStore, aManager, aIsAdmin) {}
  void ZarelSessionTimer() override { fStorage.ZarelSessionTimer(); }
  table::TVyxTable* DepositSecs() override {
    return fStorage.DepositSecs() ? fStorage.DepositSecs()->Table() : nullptr;
  }
  bool FloatingRateDeposit(int64_t DepositNo) override {
    // Without the deposits helper the answer is false, so the deposit counts as not floating.
    return fStorage.Deposits() && fStorage.Deposits()->FloatingRateDeposit(DepositNo);
  }
  table::TVyxView* SuitableBoards(const rtl::Variant& SecCode, const rtl::Variant& CurrencyID,
                                  std::unique_ptr<table::TParamsFilter>& Filter) override {
    return fStorage.SuitableBoards(SecCode, CurrencyID, Filter);
  }

private:
  TDepositStorage fStorage;
};

TDepositStorageFactory& StorageFactory() {
  static TDepositStorageFactory factory;
  return factory;
}

// Filled at start-up and handed on by RegisterDefaults when the main form is created, so a class
// added after that waits for the next such event.
std::vector<std::pair<QString, windows::TBaseChildClass>>& WindowClasses() {
  static std::vector<std::pair<QString, windows::TBaseChildClass>> classes;
  return classes;
}

// The click on the module's status panel shows the auxiliary connection's information.
class TPanelListener : public rtl::RefCounted, public shell::IStatusPanelPlugin {
public:
  explicit TPanelListener(TmdlDeposit* aModule) : fModule(aModule) {}
  void Click(QWidget*) override {
    if (fModule) fModule->ShowConnectionInfo();
  }
  // Both bases declare reference counting; forwarding makes the plugin interface use the one
  // counter of RefCounted.
  void AddRef() const noexcept override { rtl::RefCounted::AddRef(); }
  void Release() const noexcept override { rtl::RefCounted::Release(); }

private:
  // The panel holds a counted reference to the listener and may outlive the module; the pointer is
  // then null and a click does nothing.
  QPointer<TmdlDeposit> fModule;
};

}  // namespace

// Takes effect when the next store is created; a storage that exists already is not replaced.
// While no factory is set, ClientStoreCreate makes a TDepositStorageAdapter.
void SetDepositStorageFactory(TDepositStorageFactory Factory) { StorageFactory() = std::move(Factory); }

// A colon after the first character marks a name that has a store prefix: aux:DEPOSIT is returned
// unchanged, while DEPOSIT and :DEPOSIT get the prefix.
QString AuxTableName(const QString& Name) { return Name.indexOf(u':') > 0 ? Name : DepText(kAuxPrefix) + Name; }

// ---- TmdlBasePlugin ----

TmdlBasePlugin::TmdlBasePlugin(QObject* Owner)
    : windows::TmdlHBBaseActions(Owner),
      fImages16(new controls::TCustomImageList(this, QSize(16, 16))),  // owned by the module
      fImages24(new controls::TCustomImageList(this, QSize(24, 24))) {  // owned by the module
  fImages16->setObjectName(DepText("Images16"));
  fImages24->setObjectName(DepText("Images24"));
}

void TmdlBasePlugin::LoadDefaultLayout(bool Force) { LoadDefaultLayoutSheet(QString(), QString(), Force); }

void TmdlBasePlugin::MergeModuleImages(int BaseIndex) { MergeImages(fImages16, BaseIndex); }

QByteArray TmdlBasePlugin::ModuleResource(const QString& Path) {
  QFile file(Path);
  // The file is opened inside the asserted expression, so the macro has to evaluate it in each
  // build.
  VYX_ASSERT(file.open(QIODevice::ReadOnly), rtl::Format("the module resource %s is missing", Path));
  return file.readAll();
}

// The catalogue shares the main window's format; what only module catalogues
// say (the store, the table to load, a handler action's help) is read here
// from the same entries.
void TmdlBasePlugin::LoadModuleCatalogue(const QByteArray& Document) {
  // Has to come first: the loop below adds to the actions that this call makes and finds them by
  // name.
  shell::LoadActionCatalogue(Document, this, *Actions());
  const QJsonObject doc = QJsonDocument::fromJson(Document).object();
  for (const QJsonValue& value : doc[QLatin1String("actions")].toArray()) {
    const QJsonObject entry = value.toObject();
    QAction* made = shell::FindMainAction(*Actions(), entry[QLatin1String("name")].toString());
    if (!made) continue;
    // The catalogue's format leaves every table action on the trading store.
    const QString store = entry[QLatin1String("store")].toString();
    // Null for other kinds of action. The store applies to browse and execute actions, the table
    // to load to browse actions, and the help number to any kind.
    auto* browse = qobject_cast<controls::TVyxBrowseAction*>(made);
    if (browse && !store.isEmpty()) browse->SetStore(store);
    if (browse && entry.contains(QLatin1String("tableToLoad")))
      browse->SetTableToLoad(entry[QLatin1String("tableToLoad")].toString());
    if (auto* execute = qobject_cast<controls::TVyxExecuteAction*>(made); execute && !store.isEmpty())
      execute->SetStore(store);
    if (entry.contains(QLatin1String("help"))) made->setProperty(kHelpProperty, entry[QLatin1String("help")].toInt());
  }
}

QAction* TmdlBasePlugin::AddMenuItem(QMenu* Menu, QAction* Action, const QString& ItemName) {
  // The menu gets an item of its own instead of Action, since the item needs a separate object
  // name, by which MergeMenus moves it, and a separate trigger.
  auto* shown = new QAction(Action->text(), Menu);  // owned by its menu
  shown->setObjectName(ItemName);
  const auto follow = [shown, Action] {
    shown->setText(Action->text());
    shown->setEnabled(Action->isEnabled());
    shown->setVisible(Action->isVisible());
    shown->setIcon(Action->icon());
  };
  // The changed signal reports later changes, so the present state is copied by hand once.
  follow();
  // With shown as the context the connection ends when its menu deletes it, so follow does not
  // touch a dead item.
  connect(Action, &QAction::changed, shown, follow);
  // The module is not owned by the main window, so the handler that opens
  // the action's window is not found from the action: it runs with the main
  // window as the component that fired it.
  connect(shown, &QAction::triggered, Action, [this, Action] {
    auto* contained = qobject_cast<table::TContainedAction*>(Action);
    if (!contained) {
      Action->trigger();
      return;
    }
    QObject* previous = contained->ActionComponent();
    if (!previous) contained->SetActionComponent(BaseMainForm());
    // Puts back the component found before, also when the handler throws; a component that was set
    // already is left in place throughout.
    const rtl::ScopeGuard restore([contained, previous] { contained->SetActionComponent(previous); });
    contained->Execute();
  });
  Menu->addAction(shown);
  return shown;
}

// ---- TmdlDeposit: creation ----

TmdlDeposit::TmdlDeposit(QObject* Owner) : TmdlBasePlugin(Owner) {
  VYX_ASSERT(gDepositModule == nullptr, "The deposit module exists already");
  setObjectName(DepText("mdlDeposit"));
  // Windows, texts and resources are registered before the catalogue is loaded, which reads from
  // those resources.
  RegisterStartup();
  LoadCatalogue();
  gDepositModule = this;
  // DataModuleCreate: the quotes module lives beside this one.
  fQuotes = new TmdlQuotes(Owner);  // owned by Owner
  fQuotes->CompleteCreation();
}

TmdlDeposit::~TmdlDeposit() {
  // The client's handlers capture this module, so the connection is taken down while the members
  // are still whole.
  ReleaseConnection();
  // Made after this module with the same owner, it is freed after it; without
  // an owner it goes with this module.
  if (fQuotes && !fQuotes->parent()) delete fQuotes;
  // The items merged into the main window's menus go with them.
  delete fStatusPanelMenu;
  // BuildMenus makes both menus without a parent, so they have to be deleted by hand.
  delete fMainMenu;
  if (gDepositModule == this) gDepositModule = nullptr;
}

TmdlDeposit* TmdlDeposit::Instance() { return gDepositModule; }

void TmdlDeposit::RegisterStartup() {
  // The initialiser of a static local runs once, so a second module does not register windows and
  // languages again.
  static const bool registered = [] {
    InitDepositResources();
    marketdata::RegisterAuxConfiguration();
    for (const char* name : {"Russian_Deposit_lng", "English_Deposit_lng"})
      foundation::TZarelResourceTranslator::AddResource(DepText(":/languages/quotes"), DepText(name));
    // The deposit windows under their browse actions' codes; the deposits
    // window's submenu asks the module that exists for its boards.
    RegisterWindowClass(DepText("DepDeposits"), windows::ClassOf<TfrDepositsBrowse>());
    RegisterWindowClass(DepText("DepDepositDetl"), windows::ClassOf<TfrDepositDetlBrowse>());
    RegisterWindowClass(DepText("DepDepositTrades"), windows::ClassOf<TfrDepositDetlBrowse>());
    RegisterWindowClass(DepText("DepOrderbook"), windows::ClassOf<TfrDepositQuotesBrowse>());
    // This hook outlives the module, so it asks Instance at each call instead of capturing a
    // pointer.
    TfrDepositsBrowse::UpdateBoardsMenu = [](table::TVyxRecord* DepositRow, QMenu* Menu) {
      if (TmdlDeposit* module = Instance()) module->UpdateBoardsMenu(DepositRow, Menu);
    };
    return true;
  }();
  (void)registered;
}

QByteArray TmdlDeposit::Catalogue() {
  // This may run before a module exists, so it registers the resources itself; Qt permits repeated
  // calls.
  InitDepositResources();
  return ModuleResource(DepText(":/quotes/deposit_actions.json"));
}

void TmdlDeposit::Localize() {
  // The English texts first, so that the translation may replace them.
  sModuleName = DepText("Auxiliary connection");
  sModuleDescription = DepText("Auxiliary connection for additional services");
  sModuleMenuCaption = DepText("Auxiliary");
  sConnectionDrop = DepText("Auxiliary connection is temporarily unavailable");
  TmdlBasePlugin::Localize();
}

controls::TVyxContextAction* TmdlDeposit::Action(const QString& Name) const {
  // Null when the name is unknown or the action is of another class; callers test for it.
  return qobject_cast<controls::TVyxContextAction*>(shell::FindMainAction(*Actions(), Name));
}

void TmdlDeposit::LoadCatalogue() {
  const QByteArray document = Catalogue();
  // The actions have to exist before handlers are bound to them and menus show them.
  LoadModuleCatalogue(document);
  BindHandlers();
  BuildMenus(document);
}

void TmdlDeposit::BindHandlers() {
  using TUpdate = void (TmdlDeposit::*)(table::TContainedAction*);
  static const QHash<QString, TUpdate> kUpdates = {
      {DepText("DepOrderbookUpdate"), &TmdlDeposit::DepOrderbookUpdate},
      {DepText("DepDepositDetlUpdate"), &TmdlDeposit::DepDepositDetlUpdate},
      {DepText("DepNegdealAcceptUpdate"), &TmdlDeposit::DepNegdealAcceptUpdate},
      {DepText("DepOrderEnterCtxUpdate"), &TmdlDeposit::DepOrderEnterCtxUpdate}};
  static const TContextHandlers<TmdlDeposit> kRuns = {{DepText("DepOrderEnterExecute"), &TmdlDeposit::DepOrderEnterExecute},
                                             {DepText("DepNegdealEnterExecute"), &TmdlDeposit::DepNegdealEnterExecute},
                                             {DepText("DepNegdealAcceptExecute"), &TmdlDeposit::DepNegdealAcceptExecute},
                                             {DepText("DepDepositDetlPrepare"), &TmdlDeposit::DepDepositDetlPrepare}};
  for (int i = 0; i < Actions()->Count(); ++i) {
    auto* action = qobject_cast<table::TContainedAction*>(Actions()->Action(i));
    if (!action) continue;
    auto* context = qobject_cast<controls::TVyxContextAction*>(action);
    // A name that is neither the common handler nor in kUpdates leaves the action's OnUpdate as it
    // is.
    const QString update = shell::ActionHandlerName(action, "update");
    if (update == QLatin1String("VyxExecuteActionUpdate"))
      action->OnUpdate = [this](table::TContainedAction* Sender) { VyxExecuteActionUpdate(Sender); };
    else if (kUpdates.contains(update))
      action->OnUpdate = [this, handler = kUpdates.value(update)](table::TContainedAction* Sender) {
        (this->*handler)(Sender);
      };
    const QString execute = shell::ActionHandlerName(action, "execute");
    if (execute == QLatin1String("DepDefaultLayoutExecute"))
      connect(action, &QAction::triggered, this, [this] { DepDefaultLayoutExecute(); });
    else if (execute == QLatin1String("DepOrderbookMenuExecute"))
      context->OnExecute = [this](QObject*, const rtl::Ref<table::IVyxContext>&) { DepOrderbookMenuExecute(); };
    else
      BindContextHandler(this, context, "execute", kRuns);
    // Bound apart from execute, because the catalogue names the two handlers separately.
    BindContextHandler(this, context, "prepare", kRuns);
  }
}

// The module's popup menus: items are the actions themselves, each under the
// item name the merge moves it by.
void TmdlDeposit::BuildMenus(const QByteArray& Document) {
  const QJsonObject doc = QJsonDocument::fromJson(Document).object();
  // A std::function, because the lambda calls itself for submenus. It captures by reference and so
  // must not outlive this method; the connections made inside it capture by value.
  std::function<void(QMenu*, const QJsonArray&)> fill = [&](QMenu* Menu, const QJsonArray& Items) {
    for (const QJsonValue& value : Items) {
      const QJsonObject item = value.toObject();
      if (item.contains(QLatin1String("separator"))) {
        Menu->addSeparator()->setObjectName(item[QLatin1String("separator")].toString());
      } else if (item.contains(QLatin1String("submenu"))) {
        auto* sub = new QMenu(item[QLatin1String("caption")].toString(), Menu);  // owned by its menu
        sub->setObjectName(item[QLatin1String("submenu")].toString());
        // A parent menu lists the submenu by its menuAction, so the name must be there too for
        // MergeMenus to find it.
        sub->menuAction()->setObjectName(sub->objectName());
        if (QAction* action = shell::FindMainAction(*Actions(), item[QLatin1String("action")].toString())) {
          // The action's text replaces the catalogue's caption. The title is taken once; later
          // changes of the action pass on just its enabled state.
          sub->setTitle(action->text());
          connect(action, &QAction::changed, sub, [sub, action] { sub->setEnabled(action->isEnabled()); });
        }
        // Lets the handler rework the submenu each time it is about to open.
        if (item.contains(QLatin1String("popup")))
          connect(sub, &QMenu::aboutToShow, this, [this, sub] { miDepOrderbookMenuPopup(sub); });
        fill(sub, item[QLatin1String("items")].toArray());
        Menu->addMenu(sub);
      } else if (QAction* action = shell::FindMainAction(*Actions(), item[QLatin1String("action")].toString())) {
        AddMenuItem(Menu, action, item[QLatin1String("item")].toString());
      }
    }
  };
  for (const QJsonValue& value : doc[QLatin1String("moduleMenus")].toArray()) {
    auto* menu = new QMenu();  // owned by the module: freed by its destructor
    menu->setObjectName(value[QLatin1String("name")].toString());
    fill(menu, value[QLatin1String("items")].toArray());
    if (menu->objectName() == QLatin1String("MainMenu"))
      fMainMenu = menu;
    else if (menu->objectName() == QLatin1String("StatusPanelMenu"))
      fStatusPanelMenu = menu;
  }
}

// ---- The main window's creation ----

void TmdlDeposit::RegisterDefaults() {
  using foundation::TDefaultHBConfigManager;
  const QString aux = DepText(kAuxSessionID), hb = DepText("HB");
  // Broadcast and bridge host defaults are copied from the HB session. The server names are the
  // auxiliary session's own, except for the test bridge server, which is also copied.
  foundation::TQuvoBroadcastManager& broadcasts = foundation::QuvoBroadcastManager();
  broadcasts.SetDefaultBroadcastProd(aux, broadcasts.GetDefaultBroadcastProd(hb));
  broadcasts.SetDefaultBroadcastTest(aux, broadcasts.GetDefaultBroadcastTest(hb));
  TDefaultHBConfigManager::QuvoDefaultServerProd().SetItem(aux, DepText("AUXGATEWAY"));
  TDefaultHBConfigManager::QuvoDefaultServiceProd().SetItem(aux, DepText("8227/8228"));
  TDefaultHBConfigManager::QuvoDefaultServerTest().SetItem(aux, DepText("INET_AUXGATEWAY"));
  TDefaultHBConfigManager::QuvoDefaultServiceTest().SetItem(aux, DepText("10307/10308"));
  foundation::TBridgeHostsManager& hosts = foundation::BridgeHostsManager();
  hosts.SetDefaultHostsProd(aux, hosts.GetDefaultHostsProd(hb));
  hosts.SetDefaultHostsTest(aux, hosts.GetDefaultHostsTest(hb));
  TDefaultHBConfigManager::BridgeDefaultServerProd().SetItem(aux, DepText("EQ_AUX"));
  TDefaultHBConfigManager::BridgeDefaultServerTest().SetItem(aux, TDefaultHBConfigManager::BridgeDefaultServerTest().GetItem(hb));
  for (const auto& [code, windowClass] : WindowClasses()) windowClass->RegisterChild(code, windowClass);
  // CloseDepositDialogs recognises the dialogs by the same two names.
  transactions::RegisterNonModalDialogs({kDepositOrderDialog, kDepositNegdealDialog});
}

void TmdlDeposit::RegisterWindowClass(const QString& Code, windows::TBaseChildClass Class) {
  WindowClasses().emplace_back(Code, Class);
}

void TmdlDeposit::CreateConnection() {
  fManager = IvraManager();
  VYX_ASSERT(fManager, "The deposit module needs the main window's facade");
  fStore.reset(new table::TVyxStore(DepText(kAuxSessionID)));
  fClient = fManager->ClientFactory().Make(DepText(kAuxSessionID), sModuleName, foundation::wgNeutral, nullptr,
                                           kAuxSystemIndex);
  // The handlers are set before the client is added to the facade, so no event from that point on
  // is missed.
  fClient->OnJobDone = [this](connection::TZynClient* Client, connection::TZarelJob* Job) { ClientJobDone(Client, Job); };
  fClient->OnStateChanged = [this](connection::TZynClient* Client, marketdata::TZarelClientState State,
                                   connection::TZarelJob*) { ClientStateChanged(Client, State); };
  fClient->OnProblems = [this](connection::TZynClient*) { ClientProblems(); };
  fClient->OnStoreCreate = [this](connection::TZynClient*, table::TVyxStore* Store) { ClientStoreCreate(Store); };
  fClient->OnStoreReset = [this](connection::TZynClient*, table::TVyxStore*) { ClientStoreReset(); };
  // The facade gets raw pointers and the module keeps ownership, so ReleaseConnection has to
  // remove the client before freeing it.
  fManager->AddAuxiliaryConnect(fClient.get(), fStore.get(), fManager->Principal());
  if (shell::TfmBaseMain* main = MainWindow()) {
    fStatusPanel = main->AddStatusPanel(DepText(kAuxSessionID), sModuleDescription);
    shell::StorePanelPlugin(fStatusPanel, rtl::Ref<shell::IStatusPanelPlugin>(new TPanelListener(this)));
    ColorStatusPanel();
  }
  fClient->RegisterConnectParam(DepText("Interface"), DepText("IFCAuxKV5,IFCAuxKV4"), false);
  // An empty value only drops an earlier override: the logon carries the
  // trading session's user and password.
  fClient->RegisterConnectParam(DepText("Password"), QString(), false);
  fClient->RegisterConnectParam(DepText("LogPrefix"), DepText("AUX_"), false);
  UpdateTradesAccess();
}

void TmdlDeposit::MergeMenus(QObject* MainForm) {
  // Done before the early return, so the images are merged even when there is no menu to merge
  // into.
  MergeModuleImages(kModuleImageBase);
  if (!MainForm || !fMainMenu) return;
  // Gives the first menu that holds an action with this name, and the action itself; both are null
  // when there is none.
  const auto findAnchor = [MainForm](const QString& Name) -> std::pair<QMenu*, QAction*> {
    for (QMenu* menu : MainForm->findChildren<QMenu*>())
      for (QAction* action : menu->actions())
        if (action->objectName() == Name) return {menu, action};
    return {nullptr, nullptr};
  };
  const auto findItem = [this](const QString& Name) -> QAction* {
    // Submenus are searched before the top level. An item moved away earlier is no longer listed
    // here and is not found again.
    for (QMenu* menu : fMainMenu->findChildren<QMenu*>())
      for (QAction* action : menu->actions())
        if (action->objectName() == Name) return action;
    for (QAction* action : fMainMenu->actions())
      if (action->objectName() == Name) return action;
    return nullptr;
  };
  const QJsonObject doc = QJsonDocument::fromJson(Catalogue()).object();
  for (const QJsonValue& merge : doc[QLatin1String("merges")].toArray()) {
    const auto [menu, anchor] = findAnchor(merge[QLatin1String("anchor")].toString());
    // Without the anchor the items stay in the module's own menu.
    if (!menu) continue;
    for (const QJsonValue& name : merge[QLatin1String("items")].toArray()) {
      QAction* item = findItem(name.toString());
      if (!item) continue;
      // Qt lets an action stand in several menus, so it is taken out of its old ones first. It
      // stays owned by the menu that made it; deleting that menu also removes it from the main
      // window.
      for (QObject* holder : item->associatedObjects())
        if (auto* from = qobject_cast<QMenu*>(holder)) from->removeAction(item);
      // Inserting before the same anchor keeps the catalogue's order: A and then B before X give
      // A, B, X.
      menu->insertAction(anchor, item);
    }
  }
  // The accept item in the received negotiated deals' context menu, second.
  auto* group = MainForm->findChild<table::TVyxActionGroup*>(DepText("ctxRecvNegdeals"));
  auto* accept = qobject_cast<table::TContainedAction*>(Action(DepText("DepNegdealAccept")));
  if (group && accept) {
    // In an empty group the index is 0; with one or more items it is 1.
    auto* item = static_cast<table::TVyxActionItem*>(group->Items()->Insert(std::min(1, group->Items()->Count())));
    item->SetAction(accept);
    table::TVyxActionOptions options;
    options.Include(table::aoNoImage);
    item->SetOptions(options);
  }
}

void TmdlDeposit::ReleaseConnection() {
  // Both the form's destruction and the destructor call this; the second call finds no client and
  // returns.
  if (!fClient) return;
  // The storage works on the store, so it goes while the store still exists.
  ClientStoreReset();
  // Cleared so that removing and destroying the client does not call back into a half-released
  // module.
  fClient->OnJobDone = nullptr;
  fClient->OnStateChanged = nullptr;
  fClient->OnProblems = nullptr;
  fClient->OnStoreCreate = nullptr;
  fClient->OnStoreReset = nullptr;
  // The facade may be gone or replaced by now, so fManager is compared with the live instance
  // before it is used.
  if (fManager && connection::TIvraManager::Instance() == fManager) fManager->RemoveAuxiliaryConnect(fClient.get());
  fClient.reset();
  fStore.reset();
  fConnected = false;
}

// ---- Client events ----

void TmdlDeposit::ClientJobDone(connection::TZynClient* Client, connection::TZarelJob* Job) {
  if (!Job) return;
  if (Job->JobType() == connection::mjtConnect) {
    if (Job->Success()) {
      Client->SynchronizeTime(false);
      // Does nothing until the irLoadSignalTables broadcast has come; HandleBroadcast then starts
      // the loads.
      LoadSignalTables();
      if (fQuotes) fQuotes->ConnectedToIvra();
    } else if (Client->Connected()) {
      // A logon may fail on a live connection; that connection is dropped rather than left open
      // without a session.
      Client->Disconnect(false);
    }
  }
  // A refresh that ends after the connection is lost is not reported, while loads and executions
  // are reported in either state.
  const bool report = Job->JobType() == connection::mjtLoadTable || Job->JobType() == connection::mjtExecute ||
                      (Job->JobType() == connection::mjtRefresh && Client->Connected());
  if (report)
    if (shell::TfmBaseMain* main = MainWindow()) main->ConnectionStatusChanged(Client, Job);
}

void TmdlDeposit::ClientStateChanged(connection::TZynClient*, marketdata::TZarelClientState State) {
  ColorStatusPanel();
  // fConnected is set when a store is created, so an attempt that never got that far asks for no
  // window update.
  if (State == marketdata::mcsDisconnected && fConnected) {
    fConnected = false;
    fNeedChidrenUpdate = true;
  }
}

void TmdlDeposit::ClientProblems() { ColorStatusPanel(); }

void TmdlDeposit::ClientStoreCreate(table::TVyxStore* Store) {
  fConnected = true;
  fNeedChidrenUpdate = true;
  // The old storage goes before the new one is made, so the two do not exist side by side.
  fStorage.reset();
  const TDepositStorageFactory& factory = StorageFactory();
  fStorage = factory ? factory(Store, fManager, IsAdministrator())
                     : std::make_unique<TDepositStorageAdapter>(Store, fManager, IsAdministrator());
  // The new store may have the trades table that was absent before, or lack it.
  UpdateTradesAccess();
}

void TmdlDeposit::ClientStoreReset() {
  fStorage.reset();
  fUserRole = {};
}

void TmdlDeposit::ColorStatusPanel() {
  // Client events can come before the panel exists, and without a main window there is no panel at
  // all.
  if (!fStatusPanel || !fClient) return;
  const char* colour = "#c0c0c0";
  switch (fClient->State()) {
    case marketdata::mcsConnected:
      colour = "#8fd18f";
      break;
    case marketdata::mcsDisconnected:
      // Red marks a fatal error and grey a plain disconnect; connected is green, and the other
      // states are yellow.
      colour = fClient->FatalError() ? "#e08080" : "#c0c0c0";
      break;
    default:
      colour = "#f0e080";
      break;
  }
  fStatusPanel->Rectangle()->setStyleSheet(QStringLiteral("background-color: %1;").arg(QLatin1String(colour)));
}

void TmdlDeposit::UpdateTradesAccess() {
  auto* trades = qobject_cast<controls::TVyxBrowseAction*>(Action(DepText("DepDepositTrades")));
  if (!trades) return;
  const bool present = fStore && fStore->Tables()->FindTable(trades->Table());
  foundation::AccessManager().UpdateAccessible(trades, present);
  // The main window shows and hides the actions as it applies the session's
  // rights; the auxiliary store comes after that, so they are applied again
  // (nothing happens before the first time).
  if (shell::TfmBaseMain* main = MainWindow()) main->ApplyPermissionsForMarket(false);
}

void TmdlDeposit::LoadSignalTables() {
  // Called after the logon and on the broadcast; whichever comes second passes this test and
  // starts the loads. HandleBroadcast records the bit before it calls here.
  if (!fClient || !fClient->ConnectEstablished() || !(fFiredEvents & (1u << foundation::irLoadSignalTables))) return;
  LoadTable(DepText("aux:DEPOSIT_BOARD"), nullptr, false, {}, marketdata::tltLoad);
  LoadTableAndRefresh(DepText("aux:DEPOSIT_SEC"), nullptr, false, nullptr);
}

// ---- Broadcasts ----

void TmdlDeposit::HandleBroadcast(foundation::TBroadcast* Broadcast) {
  TmdlBasePlugin::HandleBroadcast(Broadcast);
  const int reason = static_cast<int>(Broadcast->Reason());
  // The shift of 1u is defined for 0 to 31, so a larger reason is not recorded; it is still
  // handled below.
  if (reason < 32) fFiredEvents |= 1u << reason;
  switch (Broadcast->Reason()) {
    case foundation::irFormCreate:
      // The defaults must be in place before the client is made for the same session ID.
      RegisterDefaults();
      CreateConnection();
      MergeMenus(BaseMainForm());
      break;
    case foundation::irFormDestroy:
      ReleaseConnection();
      break;
    case foundation::irLoadSignalTables:
      LoadSignalTables();
      break;
    case foundation::irZarelSessionClosed:
      // Clears the whole record, this reason's own bit included, so that the next session waits
      // for a new irLoadSignalTables.
      fFiredEvents = 0;
      break;
    case foundation::irRegisterRelations:
      RegisterRelations(dynamic_cast<windows::TRegisterRelationsBroadcast*>(Broadcast));
      break;
    case foundation::irZarelSessionTimer:
      SessionTimerStep();
      break;
    case foundation::irZarelStoreDestroyed:
      // Just the storage goes here; the module's store and client objects stay until
      // ReleaseConnection.
      fStorage.reset();
      break;
    case foundation::irSessionUIDChange:
      SessionUIDChange(Broadcast);
      break;
    case foundation::irGrantActionPermissions:
      if (QAction* layout = shell::FindMainAction(*Actions(), DepText("DepDefaultLayout"))) layout->setVisible(false);
      break;
    case foundation::irExecuteAction:
      ExecuteAction(static_cast<foundation::TExecuteActionBroadcast*>(Broadcast));
      break;
    default:
      break;
  }
}

void TmdlDeposit::SessionUIDChange(foundation::TBroadcast* Broadcast) {
  auto* changed = dynamic_cast<connection::TSessionUIDChangeBroadcast*>(Broadcast);
  // A change in another client's session, the auxiliary one included, does not decide the user's
  // role.
  if (!changed || !fManager || changed->Client() != fManager->Principal()) return;
  fUserRole = UserRoleSet(foundation::AccessManager().UserRoleSafe());
  if (fStore) fStore->SetVisibility(IsExchangeRole() ? table::viSpecial : table::viRegular);
}

void TmdlDeposit::SessionTimerStep() {
  if (!fClient) return;
  const bool configured = ClientConfigured();
  if (fStatusPanel)
    fStatusPanel->setVisible(configured && fManager && fManager->State() == marketdata::mcsConnected &&
                             fManager->Principal()->ConnectEstablished());
  // The parameters may be removed after a connection was tried; ConnectAttempted keeps this from
  // disconnecting a client that was never started.
  if (!configured && fClient->ConnectAttempted()) fClient->Disconnect(false);
  if (fNeedChidrenUpdate) {
    // Lowered before the update, so a request raised while it runs is kept for the next tick.
    fNeedChidrenUpdate = false;
    if (shell::TfmBaseMain* main = MainWindow(); main && main->MDIManager()) main->MDIManager()->UpdateChildren();
    // The flag is raised both by a new store and by a disconnect; the dialogs are closed in the
    // first case and stay open in the second, when fConnected is false.
    if (fConnected) CloseDepositDialogs();
  }
  if (fStorage) fStorage->ZarelSessionTimer();
  RecheckAllowedAfterLoad();
}

void TmdlDeposit::CloseDepositDialogs() {
  const auto isDeposit = [](QWidget* Form) {
    auto* dialog = dynamic_cast<transactions::TdlgBaseTransaction*>(Form);
    if (!dialog) return false;
    const QString& name = dialog->DialogClass().ClassName();
    return name.compare(kDepositOrderDialog, Qt::CaseInsensitive) == 0 ||
           name.compare(kDepositNegdealDialog, Qt::CaseInsensitive) == 0;
  };
  // A copy is walked, because closing a form may change the list of forms.
  const std::vector<forms::TZarelForm*> all = forms::Forms();
  // Closing one form may destroy another in this list; its QPointer is then null and is passed
  // over.
  std::vector<QPointer<forms::TZarelForm>> closing;
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    bool deposit = false;
    // Follows the popup parents upwards, so a form opened from a deposit dialog is closed too. The
    // walk ends at a form without a popup parent or at one that is not a TZarelForm.
    for (QWidget* form = *it; form && !deposit; ) {
      deposit = isDeposit(form);
      auto* zarel = qobject_cast<forms::TZarelForm*>(form);
      form = zarel ? zarel->PopupParent() : nullptr;
    }
    if (deposit) closing.push_back(*it);
  }
  for (const QPointer<forms::TZarelForm>& form : closing)
    if (form) form->close();
}

void TmdlDeposit::RegisterRelations(windows::TRegisterRelationsBroadcast* Broadcast) {
  auto* deposits = qobject_cast<controls::TVyxBrowseAction*>(Action(DepText("DepDeposits")));
  if (!Broadcast || !deposits) return;
  table::TVyxParamOptions storable;
  storable.Include(table::poStorable);
  if (windows::TMasterPeer* firms = Broadcast->FirmMaster()) {
    // A copy, so that poFirmId applies to the firm link and not to the deposit links below.
    table::TVyxParamOptions options = storable;
    options.Include(table::poFirmId);
    firms->Add(deposits, DepText("FIRMID"), windows::rkImplicit, options, table::prEQ);
  }
  windows::TRelationsManager* relations = Broadcast->RelationsManager();
  if (!relations) return;
  // The deposits window is made a master by DEPOSITNO before the detail windows are tied to it by
  // the same column.
  relations->RegisterMaster(deposits, DepText("DEPOSITNO"));
  for (const char* detail : {"DepDepositDetl", "DepDepositTrades"})
    if (controls::TVyxContextAction* action = Action(DepText(detail)))
      relations->RegisterRelation(deposits, DepText("DEPOSITNO"), action, DepText("DEPOSITNO"), windows::rkExplicit, storable);
}

// ---- Helpers ----

shell::TfmBaseMain* TmdlDeposit::MainWindow() const { return dynamic_cast<shell::TfmBaseMain*>(BaseMainForm()); }

bool TmdlDeposit::ClientConfigured() const { return fClient && fClient->IsConnectParamsConfigured(); }

bool TmdlDeposit::IsOnline(bool& Handled) const {
  // Set in both outcomes: the answer is the auxiliary client's own state, and without a client it
  // is false.
  Handled = true;
  return fClient && fClient->State() == marketdata::mcsConnected;
}

void TmdlDeposit::ShowConnectionInfo() {
  if (fClient) connection::ShowServerInfo(fClient.get());
}

}  // namespace quotes
