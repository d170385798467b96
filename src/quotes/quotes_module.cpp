/*
 * Builds the quotes and RFQ module of the trading client and ties it into the main window and the
 * deposit module. Construction registers the default texts, loads the embedded JSON catalogue of
 * actions, binds handler names from it to member functions and builds the popup menus. After that,
 * work arrives through HandleBroadcast: form creation moves the submenus and actions into the main
 * window, and later broadcasts set up signals, tables, relations and order types. The connection
 * belongs to the deposit module, so online state, table loading and part of the permission check
 * go through its instance. A bit mask of received broadcasts lets table loading wait until both
 * the request and the connection are there.
 */
#include "quotes/quotes_module.h"

#include "quotes/quote_boards.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>

#include "connection/session/client.h"
#include "connection/session/facade.h"
#include "controls/actions/browse_styler.h"
#include "controls/actions/display_actions.h"
#include "controls/actions/multi_action.h"
#include "foundation/application/broadcasts.h"
#include "marketdata/engine/engine_broadcasts.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
#include "quotes/quotes_rules.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"
#include "shell/main_actions.h"
#include "shell/main_window.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table_column_list.h"
#include "table_actions/action_group.h"
#include "transactions/transaction_dialog.h"
#include "windows/relations.h"

// The catalogue and the module's texts; rcc defines the initialiser in the
// global namespace.
static void InitQuotesResources() { Q_INIT_RESOURCE(quotes_actions); }

namespace quotes {

namespace {

// Set near the end of the constructor and cleared by the destructor, so Instance() gives null
// outside that span and callers have to allow for it.
TmdlQuotes* gQuotesModule = nullptr;

// Meant for the ASCII keys and names in this code. The bytes are read as Latin-1, so a UTF-8
// literal with other characters would come out garbled.
QString QText(const char* Text) { return QString::fromLatin1(Text); }

// The module's texts by key with their English defaults.
struct TQuoteText {
  const char* Key;
  const char* Text;
};
// RegisterStartup copies these pairs into the shared constants, and Text() reads them back by key.
// Entries with both %s and %%d need two formatting passes under printf rules: the first fills the
// name and turns %%d into %d, the second fills the count. Dropping one percent sign would make the
// first pass expect the count as well.
const TQuoteText kTexts[] = {
    {"QuotesPktQuotes", "Quotes 2.0"},
    {"RfqPktRequest", "RFQ"},
    {"QuoteConfirmAccept", "accept quote"},
    {"QuoteConfirmQuote", "enter quote"},
    {"QuoteConfirmEdit", "edit quote"},
    {"QuoteConfirmWdPkt", "withdraw %d %[quote;quotes]"},
    {"QuoteConfirmWdSec", "withdraw all quotes by '%s' security (%%d)"},
    {"QuoteConfirmWdOwn", "withdraw all own quotes (%d)"},
    {"QuoteConfirmWdFirm", "withdraw all quotes of the '%s' firm (%%d)"},
    {"QuoteConfirmWdAllAdmin", "WITHDRAW ALL QUOTES ON THE MARKET (%d)"},
    {"QuoteConfirmWdAll", "WITHDRAW QUOTES OF ALL USERS OF THE FIRM (%d)"},
    {"RfqConfirmRequest", "enter RFQ"},
    {"RfqConfirmCcpRepo", "enter RFQ for REPO in CCP"},
    {"RfqConfirmExtRepo", "enter RFQ for REPO"},
    {"RfqConfirmCcpDeposit", "enter RFQ for deposit in CCP"},
    {"RfqConfirmCcpDepositWd", "enter RFQ for deposit withdrawal"},
    {"RfqConfirmCredit", "enter RFQ for credit"},
    {"RfqConfirmAccept", "accept RFQ"},
    {"RfqConfirmWdPkt", "withdraw %d %[RFQ;RFQs]"},
    {"RfqConfirmWdSec", "withdraw all RFQs by '%s' security on '%s' board (%%d)"},
    {"RfqConfirmWdOwn", "withdraw all own RFQs (%d)"},
    {"RfqConfirmWdFirm", "withdraw all RFQs of the '%s' firm (%%d)"},
    {"RfqConfirmWdAllAdmin", "WITHDRAW ALL RFQs ON THE MARKET (%d)"},
    {"RfqConfirmWdAll", "WITHDRAW RFQs OF ALL USERS OF THE FIRM (%d)"},
    {"QuoteAcceptCaption", "Accept quote # %s"},
    {"RfqAcceptCaption", "Accept RFQ # %s"},
    {"RfqSecNotFoundMain", "Security is not found in the Trading System"},
    {"RfqSecNotFoundText", "Perhaps, the corresponding board is not selected during login."},
    {"QuoteLegacyLayout",
     "'Quotes 1.0' functionality is not longer supported. Use 'Quotes 2.0' item from 'Action' menu instead."},
    {"QuoteDeleteLegacy", "Delete the '%s' sheet and close all windows on it?"},
    {"QuoteReplaceLegacy", "Replace the '%s' sheet with the new default layout for 'Quotes 2.0'?"},
    {"RFQBasketAll", "Basket All"},
    {"RFQBasketGCC", "Basket GCC"},
};

}  // namespace

// ---- Creation ----

TmdlQuotes::TmdlQuotes(QObject* Owner) : TmdlBasePlugin(Owner) {
  // The order of these steps matters. Texts and resources are registered before the catalogue is
  // loaded, and DataModuleCreate comes last because it looks up an action that exists only once
  // LoadCatalogue has run.
  setObjectName(QText("mdlQuotes"));
  RegisterStartup();
  LoadCatalogue();
  gQuotesModule = this;
  DataModuleCreate(this);
}

TmdlQuotes::~TmdlQuotes() {
  // The submenus stay children of fMainMenu even after Merge has put their actions into the main
  // window's menu, so this one delete frees them too. Qt takes a destroyed action out of the
  // widgets that show it.
  delete fMainMenu;
  // The comparison keeps an older instance from clearing the pointer of a newer one that has
  // replaced it.
  if (gQuotesModule == this) gQuotesModule = nullptr;
}

TmdlQuotes* TmdlQuotes::Instance() { return gQuotesModule; }

// The work sits in the initialiser of a local static, so it runs once per process however many
// callers there are, and concurrent first calls wait for it to finish. Both the constructor and
// Text() can therefore call it freely.
void TmdlQuotes::RegisterStartup() {
  static const bool registered = [] {
    InitQuotesResources();
    // The auxiliary configuration is the deposit module's, registered by it.
    TmdlDeposit::RegisterStartup();
    for (const char* name : {"Russian_Quotes_lng", "English_Quotes_lng"})
      foundation::TZarelResourceTranslator::AddResource(QText(":/languages/quotes"), QText(name));
    // Loads the English defaults under their keys. This happens only on the first call, so later
    // calls do not overwrite values that have since been changed.
    for (const TQuoteText& text : kTexts) foundation::TConsts::Instance().SetValue(QText(text.Key), QText(text.Text));
    return true;
  }();
  (void)registered;
}

// Registers first, so a text can be asked for before any module object has been constructed.
QString TmdlQuotes::Text(const char* Key) {
  RegisterStartup();
  return foundation::ConstText(QText(Key));
}

// Initialises the resources itself, so the JSON can be read even when RegisterStartup has not run.
QByteArray TmdlQuotes::Catalogue() {
  InitQuotesResources();
  return ModuleResource(QText(":/quotes/quotes_actions.json"));
}

// Resets the two signal descriptions to English and then lets the base class localise. With the
// calls swapped, the English texts would overwrite the translated ones.
void TmdlQuotes::Localize() {
  // The English texts first, so that the translation may replace them.
  sSignalReceivedQuoteDescription = QText("Received quotes");
  sSignalReceivedRfqDescription = QText("Received RFQ");
  TmdlBasePlugin::Localize();
}

// Always reports the question as handled and answers with the deposit module's state. The
// deposit's own handled flag goes into a local and is dropped. Without a deposit module the answer
// is false.
bool TmdlQuotes::IsOnline(bool& Handled) const {
  Handled = true;
  bool handled = false;
  TmdlDeposit* deposit = TmdlDeposit::Instance();
  return deposit && deposit->IsOnline(handled);
}

// Searches this module's own action list. Callers check for null, because a name may be absent
// from the catalogue.
QAction* TmdlQuotes::Action(const QString& Name) const { return shell::FindMainAction(*Actions(), Name); }

// Finds the positions of the "Buy" and "Sell" entries in the colour list of QuoteReceivedOffers.
// An index of -1 means the entry, or the whole action, was not found, so code using these fields
// must test for it. If Buy is entry 0 and Sell entry 1, the fields become 0 and 1.
void TmdlQuotes::DataModuleCreate(QObject*) {
  fReceivedOffersBuy = fReceivedOffersSell = -1;
  auto* offers = qobject_cast<controls::TVyxBrowseAction*>(Action(QText("QuoteReceivedOffers")));
  if (!offers) return;
  for (int i = 0; i < offers->Colors()->Count(); ++i) {
    const QString name = offers->Colors()->GetItem(i)->Name();
    if (name == QLatin1String("Buy")) fReceivedOffersBuy = i;
    if (name == QLatin1String("Sell")) fReceivedOffersSell = i;
  }
}

// The actions must exist before handlers can be bound to them and before menu items can look them
// up by name, so LoadModuleCatalogue goes first. The document is read once and passed on to
// BuildMenus.
void TmdlQuotes::LoadCatalogue() {
  const QByteArray document = Catalogue();
  LoadModuleCatalogue(document);
  BindHandlers();
  BuildMenus(document);
}

// Connects the handler names stored on each action to code. One member can serve several names:
// copy and edit share a prepare step, and the RFQ entry forms share RfqEnterDialogExecute. A new
// catalogue handler that needs its own member needs a row in this table.
void TmdlQuotes::BindHandlers() {
  static const TContextHandlers<TmdlQuotes> kRuns = {
      {QText("QuoteCpListFirmsPrepare"), &TmdlQuotes::QuoteCpListFirmsPrepare},
      {QText("QuoteQuoteCopyPrepare"), &TmdlQuotes::QuoteQuoteCopyPrepare},
      {QText("QuoteQuoteEditPrepare"), &TmdlQuotes::QuoteQuoteCopyPrepare},
      {QText("QuoteOfferBuyAcceptPrepare"), &TmdlQuotes::QuoteOfferAcceptPrepare},
      {QText("QuoteOfferSellAcceptPrepare"), &TmdlQuotes::QuoteOfferAcceptPrepare},
      {QText("QuoteQuoteWdSecPrepare"), &TmdlQuotes::QuoteQuoteWdSecPrepare},
      {QText("QuoteQuoteWdFirmPrepare"), &TmdlQuotes::QuoteQuoteWdFirmPrepare},
      {QText("QuoteQuoteEnterExecute"), &TmdlQuotes::QuoteQuoteEnterExecute},
      {QText("RfqEnterExecute"), &TmdlQuotes::RfqEnterDialogExecute},
      {QText("RfqCcpRepoExecute"), &TmdlQuotes::RfqEnterDialogExecute},
      {QText("RfqExtRepoExecute"), &TmdlQuotes::RfqEnterDialogExecute},
      {QText("RfqCcpDepositExecute"), &TmdlQuotes::RfqEnterDialogExecute},
      {QText("RfqCreditExecute"), &TmdlQuotes::RfqEnterDialogExecute},
      {QText("RfqCcpDepositWdExecute"), &TmdlQuotes::RfqEnterDialogExecute},
      {QText("QuoteQuoteCopyExecute"), &TmdlQuotes::QuoteQuoteCopyExecute},
      {QText("QuoteQuoteEditExecute"), &TmdlQuotes::QuoteQuoteEditExecute},
      {QText("QuoteQuoteAcceptExecute"), &TmdlQuotes::QuoteQuoteAcceptExecute},
      {QText("QuoteOfferBuyAcceptExecute"), &TmdlQuotes::QuoteQuoteAcceptExecute},
      {QText("QuoteOfferSellAcceptExecute"), &TmdlQuotes::QuoteQuoteAcceptExecute},
      {QText("RfqAcceptExecute"), &TmdlQuotes::RfqAcceptExecute},
      {QText("QuoteQuotePacketExecute"), &TmdlQuotes::PacketExecute},
      {QText("RfqPacketExecute"), &TmdlQuotes::PacketExecute},
  };
  // Walks the module's whole action list. Entries that are not contained actions are skipped,
  // while context stays null for contained actions that are not context actions.
  for (int i = 0; i < Actions()->Count(); ++i) {
    auto* action = qobject_cast<table::TContainedAction*>(Actions()->Action(i));
    if (!action) continue;
    auto* context = qobject_cast<controls::TVyxContextAction*>(action);
    // Two update names get special routes and any other non-empty name goes to UpdateAction. An
    // action without an update name keeps whatever OnUpdate it had.
    const QString update = shell::ActionHandlerName(action, "update");
    if (update == QLatin1String("VyxExecuteActionUpdate"))
      action->OnUpdate = [this](table::TContainedAction* Sender) { VyxExecuteActionUpdate(Sender); };
    else if (update == QLatin1String("RfqCcpDepositWdCtxUpdate"))
      action->OnUpdate = [](table::TContainedAction* Sender) {
        // The deposit module is looked up on each update instead of being captured, so the handler
        // does nothing while that module is absent and holds no stale pointer to it.
        if (TmdlDeposit* deposit = TmdlDeposit::Instance()) deposit->DepOrderEnterCtxUpdate(Sender);
      };
    else if (!update.isEmpty())
      action->OnUpdate = [this](table::TContainedAction* Sender) { UpdateAction(Sender); };
    // The branches are tried in order and the kRuns table is consulted last, so a row there takes
    // effect only for names no earlier branch has claimed. The two layout commands use the plain
    // triggered signal because they need no context.
    const QString execute = shell::ActionHandlerName(action, "execute");
    if (execute == QLatin1String("QuoteDefaultLayoutExecute"))
      connect(action, &QAction::triggered, this, [this] { LoadDefaultLayoutSheet(QText(kQuotesLayout), QString(), true); });
    else if (execute == QLatin1String("RfqDefaultLayoutExecute"))
      connect(action, &QAction::triggered, this,
              [this] { LoadDefaultLayoutSheet(QText("RFQ_sheet_layout"), QText("RFQ"), true); });
    else if (context && execute.contains(QLatin1String("Wd")) && execute.endsWith(QLatin1String("Execute")))
      context->OnExecute = [this](QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
        WithdrawExecute(Sender, Context);
      };
    else
      BindContextHandler(this, context, "execute", kRuns);
    // Formatting is separate from the execute chain above, so an action can have both. The lambda
    // passes on only the grid, canvas and cell.
    if (shell::ActionHandlerName(action, "format") == QLatin1String("QuoteReceivedOffersFormat"))
      if (auto* browse = qobject_cast<controls::TVyxBrowseAction*>(action))
        browse->OnFormat = [this](controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles*, controls::TDrunCanvas& Canvas,
                                  controls::TRect&, controls::TPoint Cell, controls::TZarelDrawStates) {
          QuoteReceivedOffersFormat(Grid, Canvas, Cell);
        };
    BindContextHandler(this, context, "prepare", kRuns);
  }
}

// The module's popup menu: three submenus whose items run the actions and
// follow their states, each under the item name the merge moves it by.
void TmdlQuotes::BuildMenus(const QByteArray& Document) {
  // A document that cannot be parsed yields an empty object, so the loop does not run and
  // fMainMenu is left as it was.
  const QJsonObject doc = QJsonDocument::fromJson(Document).object();
  for (const QJsonValue& value : doc[QLatin1String("moduleMenus")].toArray()) {
    auto* menu = new QMenu();  // owned by the module: freed by its destructor
    menu->setObjectName(value[QLatin1String("name")].toString());
    for (const QJsonValue& subValue : value[QLatin1String("items")].toArray()) {
      const QJsonObject sub = subValue.toObject();
      auto* submenu = new QMenu(sub[QLatin1String("caption")].toString(), menu);  // owned by its menu
      submenu->setObjectName(sub[QLatin1String("submenu")].toString());
      // The submenu and its menu action carry the same name. Merge and SessionTimer find the
      // submenu by its object name, so renaming it in the catalogue means changing the names there
      // too.
      submenu->menuAction()->setObjectName(submenu->objectName());
      for (const QJsonValue& itemValue : sub[QLatin1String("items")].toArray()) {
        const QJsonObject item = itemValue.toObject();
        // An entry with a "separator" key is treated as a separator even if it also names an
        // action. The key's value becomes the object name of the separator.
        if (item.contains(QLatin1String("separator"))) {
          submenu->addSeparator()->setObjectName(item[QLatin1String("separator")].toString());
          continue;
        }
        QAction* action = Action(item[QLatin1String("action")].toString());
        // An item whose action is missing from the module is left out without stopping the rest of
        // the submenu.
        if (!action) continue;
        AddMenuItem(submenu, action, item[QLatin1String("item")].toString());
      }
      menu->addMenu(submenu);
    }
    // Only the menu named "MainMenu" is kept. Any other one is deleted at once, along with the
    // submenus just built under it.
    if (menu->objectName() == QLatin1String("MainMenu")) {
      fMainMenu = menu;
    } else {
      delete menu;
    }
  }
}

// ---- Registration and merging ----

void TmdlQuotes::Register() {
  // The flag makes repeated form-creation broadcasts harmless here, so the dialog classes are
  // registered once per module object.
  if (fRegistered) return;
  fRegistered = true;
  // The list firms' window class is registered by WireQuotesModule, with the
  // deposit module's windows, under the code "QuoteCpListFirms".
  transactions::RegisterNonModalDialogs({QText("TdlgTransQuoteQuote"), QText("TdlgTransRfqRequest"),
                                         QText("TdlgTransRfqCcpRepo"), QText("TdlgTransRfqExtRepo"),
                                         QText("TdlgTransRfqCcpDeposit"), QText("TdlgTransRfqCcpDepositWd"),
                                         QText("TdlgTransRfqCredit")});
}

// Moves the module's interface into the main window. Images are merged even without a form;
// everything after that needs one. Missing menus, groups or actions are skipped one by one, so a
// main window lacking some of them still gets the rest.
void TmdlQuotes::Merge(QObject* MainForm) {
  MergeModuleImages(700);
  if (!MainForm) return;
  // The three submenus, in their order, each before the reports menu.
  QWidget* reportsParent = nullptr;
  // The Reports menu's action marks the insertion point. Its associated objects include the
  // widgets that show it, and the menu itself is excluded so that the submenus do not land inside
  // Reports.
  QAction* reports = nullptr;
  if (auto* menu = MainForm->findChild<QMenu*>(QText("ReportsMenu"))) {
    reports = menu->menuAction();
    for (QObject* holder : reports->associatedObjects())
      if (auto* widget = qobject_cast<QWidget*>(holder); widget && widget != menu) reportsParent = widget;
  }
  if (reportsParent && fMainMenu) {
    // Each submenu is inserted directly before the same Reports action, so list order becomes
    // display order: lists, quotes, RFQ, Reports.
    for (const char* name : {"miQuoteCpListMenu", "miQuote2Menu", "miRfqMenu"}) {
      auto* submenu = fMainMenu->findChild<QMenu*>(QText(name), Qt::FindDirectChildrenOnly);
      if (!submenu) continue;
      // Only the action moves. The QMenu keeps fMainMenu as its parent, which is why the
      // destructor can still free it and SessionTimer can still find it.
      fMainMenu->removeAction(submenu->menuAction());
      reportsParent->insertAction(reports, submenu->menuAction());
    }
  }
  const auto insertInto = [](table::TVyxActionGroup* Group, QAction* Action, int Index) {
    auto* contained = qobject_cast<table::TContainedAction*>(Action);
    if (!Group || !contained) return;
    // The position is clamped to the end of the group. For example, index 2 in a group holding one
    // item becomes 1, and the new item is appended.
    auto* item = static_cast<table::TVyxActionItem*>(Group->Items()->Insert(std::min(Index, Group->Items()->Count())));
    item->SetAction(contained);
  };
  insertInto(MainForm->findChild<table::TVyxActionGroup*>(QText("ctxSecs")), Action(QText("QuoteQuoteFromSecs")), 0);
  if (TmdlDeposit* deposit = TmdlDeposit::Instance())
    insertInto(deposit->findChild<table::TVyxActionGroup*>(QText("ctxDeposits")), Action(QText("RfqCcpDepositWdCtx")),
               2);
  // The main window's multi actions take the module's accepts, withdrawals and edit.
  shell::TfmBaseMain* Main = MainWindow();
  // Extends a multi action of the main window. Its present items are copied first and the module's
  // are added behind them, so existing entries keep their places, and the finished list is handed
  // over in one call. Names that match no action of this module are passed over.
  const auto append = [this, Main](const char* Multi, std::initializer_list<const char*> Names) {
    if (!Main) return;
    auto* multi = qobject_cast<controls::TVyxMultiAction*>(Main->MainAction(QText(Multi)));
    if (!multi) return;
    table::TVyxActionItems items;
    items.Assign(multi->Items());
    for (const char* name : Names)
      if (auto* action = qobject_cast<table::TContainedAction*>(Action(QText(name)))) items.Add()->SetAction(action);
    multi->SetItems(&items);
  };
  append("EnterGroup", {"QuoteQuoteAccept", "QuoteOfferBuyAccept", "QuoteOfferSellAccept", "RfqAccept"});
  append("WdGroup", {"QuoteQuoteWd", "QuoteQuoteWdPkt", "RfqWd", "RfqWdPkt"});
  append("EditGroup", {"QuoteQuoteEdit"});
  // The sent windows' "save to packet" item is the main window's action, last.
  if (auto* save = qobject_cast<table::TContainedAction*>(Main ? Main->MainAction(QText("SaveToPacket")) : nullptr))
    for (const char* group : {"ctxQuoteSentQuotes", "ctxRfqSentRequests"})
      if (auto* found = findChild<table::TVyxActionGroup*>(QText(group))) {
        found->Items()->Add();  // the separator
        found->Items()->Add()->SetAction(save);
      }
}

// ---- Broadcasts ----

void TmdlQuotes::HandleBroadcast(foundation::TBroadcast* Broadcast) {
  TmdlBasePlugin::HandleBroadcast(Broadcast);
  const int reason = static_cast<int>(Broadcast->Reason());
  // Records the reason as one bit before the switch, so LoadSignalTables already sees its own
  // broadcast as received. Reason 5, for instance, sets 0x20. Reasons of 32 and above are not
  // recorded, as shifting a 32-bit value that far is undefined.
  if (reason < 32) fFiredEvents |= 1u << reason;
  switch (Broadcast->Reason()) {
    case foundation::irFormCreate:
      Register();
      Merge(BaseMainForm());
      break;
    case foundation::irSetupSignals:
      if (auto* setup = dynamic_cast<foundation::TSetupSignalsBroadcast*>(Broadcast)) SetupSignals(setup->AllowResignal());
      break;
    case foundation::irLoadSignalTables:
      LoadSignalTables();
      break;
    case foundation::irZarelSessionOpened:
      SessionOpened();
      break;
    case foundation::irZarelSessionClosed:
      // Forgets the broadcasts of the closed session, so the next one loads its signal tables only
      // after its own request has arrived.
      fFiredEvents = 0;
      break;
    case foundation::irInitializeDataHandlers:
      InitializeDataHandlers();
      break;
    case foundation::irRegisterRelations:
      RegisterRelations(dynamic_cast<windows::TRegisterRelationsBroadcast*>(Broadcast));
      break;
    case foundation::irEnumOrderTypes:
      EnumOrderTypes(dynamic_cast<foundation::TEnumOrderTypesBroadcast*>(Broadcast));
      break;
    case foundation::irZarelSessionTimer:
      SessionTimer(Broadcast);
      break;
    case foundation::irExecuteAction:
      ExecuteAction(static_cast<foundation::TExecuteActionBroadcast*>(Broadcast));
      break;
    case foundation::irGetOrderPackets:
      if (auto* packets = dynamic_cast<marketdata::TGetOrderPacketsBroadcast*>(Broadcast)) GetOrderPackets(packets->Manager());
      break;
    case foundation::irProfileCreated:
      ProfileCreated();
      break;
    case foundation::irActionEnabled:
      ActionEnabled(Broadcast);
      break;
    default:
      break;
  }
}

// True only when the deposit module exists, has a client and that client's connection is
// established.
bool TmdlQuotes::Established() const {
  TmdlDeposit* deposit = TmdlDeposit::Instance();
  return deposit && deposit->Client() && deposit->Client()->ConnectEstablished();
}

// Sets up data handlers and signals before asking for the tables. The last call has no effect
// unless the load request has already been broadcast.
void TmdlQuotes::ConnectedToIvra() {
  InitializeDataHandlers();
  SetupSignals(false);
  LoadSignalTables();
}

void TmdlQuotes::LoadSignalTables() {
  // Needs both the connection and the earlier broadcast, whichever comes first. If the broadcast
  // arrives while offline, its bit is set and this returns; ConnectedToIvra later finds the bit
  // and loads. If the connection comes first, the broadcast does the loading.
  if (!Established() || !(fFiredEvents & (1u << foundation::irLoadSignalTables))) return;
  TmdlDeposit* deposit = TmdlDeposit::Instance();
  for (const char* name : {"aux:CPLIST", "aux:CPLIST_FIRM", "aux:QUOTE_FIRM", "aux:QUOTE_SEC", "aux:QUOTEBOOK",
                           "aux:QUOTE", "aux:NEGDEALQUOTELINK"})
    deposit->LoadTableAndRefresh(QText(name), nullptr, false, nullptr);
}

// Checks on the timer because the decision needs an online session and a known user role. Until
// both are there it returns and a later tick tries again.
void TmdlQuotes::SessionTimer(foundation::TBroadcast* Broadcast) {
  auto* timer = dynamic_cast<connection::TZarelSessionTimerBroadcast*>(Broadcast);
  const QString role = foundation::AccessManager().UserRoleSafe();
  if (!timer || !timer->Online() || role.isEmpty()) return;
  // Hides the quotes submenu when the firm kind and role do not permit quotes. This method only
  // hides; it does not make the menu visible again if the answer changes.
  if (QuotesAllowed(Market().FirmKind(), role) || !fMainMenu) return;
  for (QMenu* menu : fMainMenu->findChildren<QMenu*>())
    if (menu->objectName() == QLatin1String("miQuote2Menu")) menu->menuAction()->setVisible(false);
}

// A refusal by the quotes rules is final. Otherwise the deposit module decides, and without one
// the action is allowed.
bool TmdlQuotes::ActionAllowed(QAction* Action, const QString& RoleName) {
  if (QuotesRoleRefuses(Action->property(shell::kCategoryProperty).toString(), Action->objectName(),
                        QuotesAllowed(Market().FirmKind(), RoleName)))
    return false;
  TmdlDeposit* deposit = TmdlDeposit::Instance();
  return !deposit || deposit->ActionAllowed(Action, RoleName);
}

// Declares which windows follow which. The security, firm and list parts are independent, so a
// missing manager, firm master or action drops only the relations that need it.
void TmdlQuotes::RegisterRelations(windows::TRegisterRelationsBroadcast* Broadcast) {
  if (!Broadcast) return;
  table::TVyxParamOptions storable;
  storable.Include(table::poStorable);
  windows::TRelationsManager* relations = Broadcast->RelationsManager();
  // The Secs action belongs to the main window, while the detail actions are this module's own.
  // Board and code are linked together, since both columns form the key of the relation.
  auto* secs = qobject_cast<controls::TVyxBrowseAction*>(MainWindow() ? MainWindow()->MainAction(QText("Secs")) : nullptr);
  if (relations && secs)
    for (const char* detail : {"QuoteQuotesByInstrument", "QuoteSentQuotesByInstrument", "QuoteReceivedQuotesByInstrument"})
      if (auto* action = qobject_cast<controls::TVyxContextAction*>(Action(QText(detail))))
        relations->RegisterRelation(secs, QText("SECBOARD,SECCODE"), action, QText("SECBOARD,SECCODE"),
                                    windows::rkExplicit, storable);
  if (windows::TMasterPeer* firms = Broadcast->FirmMaster()) {
    // Copies the storable options before adding poFirmId, so the firm flag does not leak into the
    // list relation registered below.
    table::TVyxParamOptions options = storable;
    options.Include(table::poFirmId);
    for (const char* detail : {"QuoteQuotes", "QuoteQuotesByInstrument"})
      if (auto* action = qobject_cast<controls::TVyxContextAction*>(Action(QText(detail))))
        firms->Add(action, QText("FIRMID"), windows::rkImplicit, options, table::prEQ);
  }
  auto* lists = qobject_cast<controls::TVyxBrowseAction*>(Action(QText("QuoteCpLists")));
  auto* listFirms = qobject_cast<controls::TVyxContextAction*>(Action(QText("QuoteCpListFirms")));
  if (relations && lists && listFirms)
    relations->RegisterRelation(lists, QText("CPLISTID"), listFirms, QText("CPLISTID"), windows::rkExplicit, storable);
}

void TmdlQuotes::EnumOrderTypes(foundation::TEnumOrderTypesBroadcast* Broadcast) {
  if (!Broadcast || !Broadcast->List() || !Broadcast->Row()) return;
  table::TVyxRecord* row = Broadcast->Row();
  // Gives an empty string for a column the table lacks, because the row may come from a table
  // without board or security columns.
  const auto field = [row](const char* Name) {
    return row->Table()->Columns()->Find(QText(Name)) ? row->GetDataN(QText(Name)).ToString() : QString();
  };
  // Stays empty when the broadcast has no display or the display has no context. The code is
  // passed on so that the order types can depend on the window.
  QString window;
  if (table::IVyxDisplay* display = Broadcast->Display())
    if (const rtl::Ref<table::IVyxContext> context = display->GetContext()) window = context->GetCode();
  AddQuoteOrderTypes(*Broadcast->List(), Market().BoardOrderMethods(field("SECBOARD"), field("SECCODE")), window);
}

// Null when there is no main form or it is of another class, so callers test the result before
// use.
shell::TfmBaseMain* TmdlQuotes::MainWindow() const { return dynamic_cast<shell::TfmBaseMain*>(BaseMainForm()); }

// ---- Quote boards ----

table::TVyxParam* TmdlQuotes::FilterOutQuoteBoards(table::TVyxParams* Params, const QString& ParamName,
                                                   table::TVyxRelation Relation) {
  // The quotes:: qualifier is required. Inside the member an unqualified name would find the
  // member itself and recurse without end.
  return quotes::FilterOutQuoteBoards(Params, ParamName, Relation);
}

// Qualified for the same reason as the call above: it must reach the namespace function and not
// this member.
bool TmdlQuotes::IsQuoteBoard(const QString& BoardID) { return quotes::IsQuoteBoard(BoardID); }

}  // namespace quotes
