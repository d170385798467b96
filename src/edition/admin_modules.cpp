/*
 * Wires three groups of administration actions into the main window. Each module loads its actions
 * from a JSON catalogue resource, ties the handler names written there to its own functions, and
 * then works by broadcasts: these register dialogs, decide which actions a session shows, link
 * windows to firms and bank accounts, and follow the store as it comes and goes. Update handlers
 * enable an action from the active window and its current row, while execute handlers ask for
 * confirmation and then send one transaction for a set of rows. The limits helper and the cached
 * TRDACC table belong to the store, so they are renewed or dropped with it.
 */
#include "edition/admin_modules.h"

#include <QFile>
#include <QWidget>
#include <string_view>

#include "admin/limit_dialogs.h"
#include "admin/permission_dialogs.h"
#include "admin/risk_param_dialogs.h"
#include "admin/suspension_dialogs.h"
#include "connection/library/library_consts.h"
#include "connection/session/facade.h"
#include "controls/actions/display_actions.h"
#include "edition/edition_startup.h"
#include "elements/frame_helpers.h"
#include "elements/packet_frames.h"
#include "foundation/rights/access_manager.h"
#include "foundation/text/message_catalogue.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "shell/main_actions.h"
#include "shell/main_window.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/record.h"
#include "table/view_storage.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table_actions/context.h"
#include "transactions/mass_execution.h"
#include "transactions/network_address_dialogs.h"
#include "windows/relations.h"

// Stands outside every namespace because Q_INIT_RESOURCE declares the generated initialiser where
// it is used, and inside edition the linker would look for a name that does not exist. The
// explicit call is what registers a resource linked in from a static library.
static void InitAdminModuleResources() { Q_INIT_RESOURCE(admin_modules); }

namespace edition {

namespace {

QString AdmLatin(const char* Text) { return QString::fromLatin1(Text); }

// Reads the whole catalogue afresh at each call and keeps nothing. The resource is registered
// first, since a ":/edition/" path can be opened only after that.
QByteArray CatalogueResource(const char* Name) {
  InitAdminModuleResources();
  QFile file(AdmLatin(":/edition/") + AdmLatin(Name));
  VYX_ASSERT(file.open(QIODevice::ReadOnly), "an administration catalogue resource is missing");
  return file.readAll();
}

// One shared bit is enough; the mask need not hold them all. A user type of 0x100 tested against
// 0x800100 gives true, and a mask of 0 gives false.
bool AnyBit(uint32_t Mask, uint32_t Bits) { return (Mask & Bits) != 0; }

// The match is exact and case-sensitive, so an action renamed in a catalogue drops out of the
// lists below without any error.
bool InList(const QString& Name, std::initializer_list<const char*> Names) {
  for (const char* n : Names)
    if (Name == QLatin1String(n)) return true;
  return false;
}

}  // namespace

// These three return the raw JSON text; it is parsed when TmdlAdminBase hands it to the action
// loader.
QByteArray AdministrationCatalogue() { return CatalogueResource("administration_actions.json"); }
QByteArray FirmAdminCatalogue() { return CatalogueResource("firm_admin_actions.json"); }
QByteArray RiskParamsCatalogue() { return CatalogueResource("risk_params_actions.json"); }

// ---- TBankaccFCLimitsTable ----

TBankaccFCLimitsTable::TBankaccFCLimitsTable(table::TVyxStore* aStore) : TNamedTableHelper(aStore, nullptr, true) {}

TBankaccFCLimitsTable::~TBankaccFCLimitsTable() = default;

// Built once, at the first call, and shared by all instances. The three columns marked optional
// may be absent from the table, which is why ComputeOnRead accepts a null column.
const table::TVyxHelperClass& TBankaccFCLimitsTable::Class() {
  using S = TBankaccFCLimitsTable;
  static const table::TVyxHelperClass c = table::TVyxHelperClass("TBankaccFCLimitsTable", &TNamedTableHelper::Class())
                                              .Table(QStringLiteral("BANKACC_FULLCOVERED_LIMITS"))
                                              .Column(&S::cFirmID, QStringLiteral("FIRMID"))
                                              .Column(&S::cBankAccID, QStringLiteral("BANKACCID"))
                                              .Column(&S::cDescr, QStringLiteral("ASSET"))
                                              .Column(&S::cLimit1Set, QStringLiteral("LIMIT1SET"))
                                              .Column(&S::cLimit1, QStringLiteral("LIMIT1"))
                                              .Column(&S::cEffLimit1, QStringLiteral("EFFLIMIT1"), {table::caOptional})
                                              .Column(&S::cLimit2Set, QStringLiteral("LIMIT2SET"))
                                              .Column(&S::cLimit2, QStringLiteral("LIMIT2"))
                                              .Column(&S::cEffLimit2, QStringLiteral("EFFLIMIT2"), {table::caOptional})
                                              .Column(&S::cMaxLimit, QStringLiteral("MAXLIMIT"), {table::caOptional});
  return c;
}

namespace {

// LIMITn of the row when its LIMITnSET is "Y", else null.
rtl::Variant EffectiveLimit(table::TVyxRecord* Row, int Which) {
  if (!Row) return rtl::Variant::Null();
  // The columns are found by name through the row's own table and not through the helper's
  // members, so the function works for the shared suppliers, which have no helper at hand.
  table::TVyxTableColumnList* columns = Row->Table()->Columns();
  table::TVyxColumn* set = columns->Find(Which == 1 ? AdmLatin("LIMIT1SET") : AdmLatin("LIMIT2SET"));
  table::TVyxColumn* limit = columns->Find(Which == 1 ? AdmLatin("LIMIT1") : AdmLatin("LIMIT2"));
  // A missing column counts the same as a limit that is not set. With LIMIT1SET "N" and LIMIT1 500
  // the result is null, not 500, so a stale amount is never shown as being in force.
  if (!set || !limit || elements::RowText(Row, set).trimmed() != QLatin1String("Y")) return rtl::Variant::Null();
  return Row->GetDataC(limit);
}

// The larger of the limits in force, where a limit that is not set takes no part instead of
// counting as zero. With 100 and 250 both set the result is 250; with only the first set it is
// 100; with neither it is null. A result that is not null is a double, whatever type the column
// stores.
rtl::Variant GreaterLimit(table::TVyxRecord* Row) {
  const rtl::Variant one = EffectiveLimit(Row, 1);
  const rtl::Variant two = EffectiveLimit(Row, 2);
  if (one.IsNull() && two.IsNull()) return rtl::Variant::Null();
  if (two.IsNull()) return one.ToDouble();
  if (one.IsNull()) return two.ToDouble();
  return std::max(one.ToDouble(), two.ToDouble());
}

// The suppliers outlive every accessor (accessors come and go with sessions,
// the store's columns stay), so they are one object that reads the row alone.
// Each calculated column has its own, so that showing one never changes a
// stored value of the row under a reader.
class TFCLimitValues {
public:
  // Created at first use and kept until the program ends, so the delegates stored in the columns
  // keep a valid target after the helper that installed them is gone.
  static TFCLimitValues& Instance() {
    static TFCLimitValues values;
    return values;
  }
  // The column argument is ignored: each supplier is installed on one column only, so the limit it
  // reads is fixed. The value is worked out from the row at every read, and a change of LIMIT1 or
  // LIMIT1SET shows at once.
  void EffLimit1(table::TVyxColumn*, table::TVyxRecord* Row, rtl::Variant& Value) { Value = EffectiveLimit(Row, 1); }
  void EffLimit2(table::TVyxColumn*, table::TVyxRecord* Row, rtl::Variant& Value) { Value = EffectiveLimit(Row, 2); }
  void MaxLimit(table::TVyxColumn*, table::TVyxRecord* Row, rtl::Variant& Value) { Value = GreaterLimit(Row); }
};

// The table library changes a table's layout only while it holds no rows:
// a column becomes computed when the accessor is made on the new store,
// before the rows come; a column computed already stays so.
void ComputeOnRead(table::TVyxColumn* Column, const table::TVyxGetValueEvent& Event) {
  // Three cases are left as they are: an optional column the table lacks, a column already marked
  // as not stored, and a table that holds rows. The second makes a repeated Bind on the same store
  // harmless.
  if (!Column || Column->Attributes().Contains(table::caDontStore) || Column->Table()->Records()->Count() > 0) return;
  // Both flags are added to a copy and set together, so the column never passes through a state
  // where it is calculated but still stored. Attributes it had before are kept.
  table::TVyxAttributes attributes = Column->Attributes();
  attributes.Include(table::caCalculated);
  attributes.Include(table::caDontStore);
  Column->SetAttributes(attributes);
  Column->SetOnGetValue(Event);
}

}  // namespace

// The inherited Bind has to run first, because it fills the column members that are used below.
void TBankaccFCLimitsTable::Bind() {
  TNamedTableHelper::Bind();
  // Without the table there are no columns to turn into computed ones, so the members are not
  // touched.
  if (!Exists()) return;
  TFCLimitValues& values = TFCLimitValues::Instance();
  ComputeOnRead(cEffLimit1, rtl::MakeDelegate(&values, &TFCLimitValues::EffLimit1));
  ComputeOnRead(cEffLimit2, rtl::MakeDelegate(&values, &TFCLimitValues::EffLimit2));
  ComputeOnRead(cMaxLimit, rtl::MakeDelegate(&values, &TFCLimitValues::MaxLimit));
}

// Gives the same value as the computed column, but reads the row directly and so works where the
// optional columns are absent. A Which other than 1 selects the second limit.
rtl::Variant TBankaccFCLimitsTable::EffLimit(table::TVyxRecord* Row, int Which) const {
  return EffectiveLimit(Row, Which);
}

// Like EffLimit, this does not depend on the optional MAXLIMIT column being there.
rtl::Variant TBankaccFCLimitsTable::MaxLimit(table::TVyxRecord* Row) const { return GreaterLimit(Row); }

// ---- Presence ----

std::optional<bool> AdministrationPresence(const QString& Action, const TAdminPresenceFacts& Facts) {
  // The answer has three states: true offers the action, false withdraws it, and no value means
  // that this rule has no opinion, in which case CheckPresence leaves the action alone unless its
  // role forbids it. The names in this first list are offered whatever the facts say.
  if (InList(Action, {"BankaccFCLimits", "StopList", "SetBankaccFCLimit1", "SetBankaccFCLimit2", "SetHoldFCLimit1",
                      "SetHoldFCLimit2", "SetHoldLimits", "EnableSetLimit", "CheckSingleLimit", "AdminBankAccSusp",
                      "AdminSecSusp", "AdminSecBlock", "AdminSecNormal", "AdminSecClose", "AdminCancelTrade",
                      "AdminCancelTransfer", "AdminRiskUserLogoff", "AdminBoardSusp", "AdminFirmSusp",
                      "AdminUserSusp", "AdminFirmPerms", "AdminUserPerms", "AdminTrdAccSusp",
                      "AdminTrdAccOrderType", "AdminForcePwdChange", "AdminUserPwd", "AdminUserLogoff",
                      "AdminFirmIpAddr", "AdminUserIpAddr"}))
    return true;
  // These depend on the user type, and the masks differ from group to group: a type of 0x8 is
  // offered SetTrdAccCheckHoldings but none of the actions around it.
  if (InList(Action, {"SetBankAccRmCheck", "ResetBankAccRmCheck"})) return AnyBit(Facts.UserType, 0x100);
  if (Action == QLatin1String("SetTrdAccCheckHoldings")) return AnyBit(Facts.UserType, 0x800008);
  if (InList(Action, {"AdminSetDefaulter", "AdminResetDefaulter", "AdminAllowDefaultProc", "AdminDisableDefaultProc"}))
    return AnyBit(Facts.UserType, 0x800100);
  // Kept in the catalogue for stored desktops, never offered.
  if (InList(Action, {"AdminSetEarlySettle", "AdminResetEarlySettle", "AdminSetTradingClose", "AdminResetTradingClose"}))
    return false;
  // The rule is a refusal, so these two are offered unless a condition holds. On a currency market
  // it takes both the ClearAdmin role and a matching type bit to withdraw them; elsewhere the type
  // bits alone decide.
  if (InList(Action, {"AdminFirmLimitExt", "AdminOprLoadPosn"})) {
    // A type of 0x1 shows the difference: with ClearAdmin it loses the actions on a currency
    // market, yet keeps them elsewhere, because the second mask lacks that bit.
    if (Facts.CurrencyMarket) return !(Facts.ClearAdmin && AnyBit(Facts.UserType, 0x10000101));
    return !AnyBit(Facts.UserType, 0x10000100);
  }
  // A new catalogue entry that is in none of the lists ends here and keeps the state it already
  // has.
  return std::nullopt;
}

std::optional<bool> FirmAdminPresence(const QString& Action, const TAdminPresenceFacts& Facts) {
  if (InList(Action, {"UserLogoff", "RiskUserLogoff", "SetUserPassword", "UserTradeSuspend", "UserTradeUnsuspend",
                      "ForcePwdChange"}))
    return true;
  // This action follows the market of a different one, UserTradeSuspend, which the module's
  // broadcast handler puts into the facts beforehand.
  if (Action == QLatin1String("UserTradeSusp")) return Facts.UserTradeSuspendMarket != table::mktNone;
  return std::nullopt;
}

// Takes no facts, since nothing here depends on the user or the market; only the role check in
// CheckPresence can still withdraw a listed action.
std::optional<bool> RiskParamsPresence(const QString& Action) {
  if (InList(Action, {"RmPriceRangeFirm", "FirmRmPriceRangeFirm", "RmTrdAcc", "RmTrdAccPriceRange", "SetRmPriceRange",
                      "SetRmCalcPercent", "SetRmCollateral", "SetRmCollateralPercent", "SetRmProductSpread",
                      "SetRmTrdAccPriceRange", "TrdAccFullCovered", "BankAccFullCovered", "AdminFirmFullCovered"}))
    return true;
  return std::nullopt;
}

namespace {

// Asked anew for each irInitializeDataHandlers broadcast, so a later session with another user is
// judged by its own rights. UserTradeSuspendMarket keeps its default, as AdministrationPresence
// does not read it.
TAdminPresenceFacts SessionFacts() {
  TAdminPresenceFacts facts;
  facts.UserType = foundation::AccessManager().UserType();
  facts.CurrencyMarket = connection::GetSupportedMarketTypes().Contains(table::mktCurrency);
  facts.ClearAdmin = foundation::AccessManager().AmI(AdmLatin("ClearAdmin"));
  return facts;
}

// Registers the dialog classes this layer's own units make; the others come
// from their own units.
void RegisterOwnDialogs() {
  admin::RegisterSuspensionDialogs();
  admin::RegisterPermissionDialogs();
  admin::RegisterRiskParamDialogs();
  admin::RegisterLimitDialogs();
  elements::RegisterSetFirmLimitDialog();
  elements::RegisterPasswordDialogs();
  transactions::RegisterIpAddrDialog();
}

}  // namespace

// ---- TmdlAdminBase ----

TmdlAdminBase::TmdlAdminBase(const QByteArray& Catalogue, QObject* Owner) : TmdlHBBaseActions(Owner) {
  // Loaded in the base constructor so that the list is ready when a derived constructor calls
  // BindNamedHandlers, which walks it.
  shell::LoadActionCatalogue(Catalogue, this, *Actions());
}

// Null when the name is unknown or belongs to an action of another class. Callers test for that
// and skip the entry, so a catalogue may lack an action that the code mentions.
controls::TVyxContextAction* TmdlAdminBase::Action(const QString& Name) const {
  return qobject_cast<controls::TVyxContextAction*>(shell::FindMainAction(*Actions(), Name));
}

// Connects the handler names stored with the catalogue's actions to the functions a module
// supplies. Updates is taken by value because the shared handler is added to it; emplace does not
// replace an entry, so a module that supplies its own function under that name keeps it.
void TmdlAdminBase::BindNamedHandlers(TUpdateHandlers Updates, const TContextHandlers& Contexts) {
  // Entries offered in named windows are enabled as the host enables the
  // transactions of its windows.
  Updates.emplace(AdmLatin("VyxExecuteActionUpdate"), [this](QObject* Sender) { VyxExecuteActionUpdate(Sender); });
  for (int i = 0; i < Actions()->Count(); ++i) {
    auto* action = qobject_cast<controls::TVyxContextAction*>(Actions()->Action(i));
    if (!action) continue;
    // Refusing by exception makes a misspelt handler name fail while the module is being
    // constructed, not later as a menu entry that does nothing. It also means that the iterators
    // below are dereferenced only when the name was found.
    const auto refuse = [action](const QString& Handler) {
      throw rtl::EConvertError(AdmLatin("action ") + action->objectName() + AdmLatin(": handler ") + Handler +
                               AdmLatin(" is no member of its module"));
    };
    if (const QString name = shell::ActionHandlerName(action, "update"); !name.isEmpty()) {
      const auto found = Updates.find(name);
      if (found == Updates.end()) refuse(name);
      // The function is copied into the closure, because Updates is local to this call while the
      // action goes on calling its handler long afterwards.
      action->OnUpdate = [handler = found->second](table::TContainedAction* Sender) { handler(Sender); };
    }
    // Both events draw on the same map, so one function can serve as the execute handler of one
    // action and the prepare handler of another.
    for (const char* event : {"execute", "prepare"}) {
      const QString name = shell::ActionHandlerName(action, event);
      // An action without a name for this event keeps whatever behaviour it has already.
      if (name.isEmpty()) continue;
      const auto found = Contexts.find(name);
      if (found == Contexts.end()) refuse(name);
      (event == std::string_view("execute") ? action->OnExecute : action->OnPrepare) = found->second;
    }
  }
}

table::IVyxBrowser* TmdlAdminBase::ActiveBrowser() const { return Host() ? Host()->ActiveBrowser() : nullptr; }

// The empty string stands for having no host, no active window or no context. It equals none of
// the window codes compared below, so the actions that depend on a code are then disabled.
QString TmdlAdminBase::ActiveCode() const {
  table::IVyxBrowser* browser = ActiveBrowser();
  rtl::Ref<table::IVyxContext> context = browser ? browser->GetContext() : nullptr;
  return context ? context->GetCode() : QString();
}

// Combines a module's presence rule with the user's role and applies the outcome to its actions.
// Flag is called only during this call, so callers may let it refer to their local facts.
void TmdlAdminBase::CheckPresence(const std::function<std::optional<bool>(const QString&)>& Flag) {
  auto* main = qobject_cast<shell::TfmBaseMain*>(BaseMainForm());
  const QString role = foundation::AccessManager().UserRole();
  for (int i = 0; i < Actions()->Count(); ++i) {
    auto* action = qobject_cast<controls::TVyxContextAction*>(Actions()->Action(i));
    if (!action) continue;
    // The rule is asked first and the role has the last word: it can turn an offered or undecided
    // action into a refused one, but never the reverse.
    std::optional<bool> available = Flag(action->objectName());
    // The main window hides its own entries of other roles; the modules'
    // entries are not in its list, so their roles are applied here.
    if (!shell::ActionForRole(action, role)) available = false;
    // With no opinion from the rule and no objection from the role, the action's present state
    // stands.
    if (!available) continue;
    // With a main window the answer is passed on whether it is yes or no. Without one only a
    // refusal is applied, and a positive answer changes nothing.
    if (main)
      main->CheckActionPresence(action, *available);
    else if (!*available)
      foundation::AccessManager().UpdateAccessible(action, false);
  }
}

// A function set in fMassRun takes the place of the real sending and gets the filled dialog, so
// what would be sent can be examined without executing it.
void TmdlAdminBase::RunMass(transactions::TdlgMultipleExecute& Dialog, const QString& TransName) {
  if (fMassRun)
    fMassRun(Dialog, TransName);
  else
    Dialog.Execute(TransName, true);
}

// Shows the confirmation and returns the button chosen as a modal result.
int TmdlAdminBase::Ask(const QString& Prompt, const QString& TransName, const table::TVyxParams* Params,
                       transactions::TConfirmFlags Flags, const QString& CheckText, bool* Checked) {
  // A function set in fAsk answers instead of the window and receives the arguments unchanged,
  // including Checked when there is no check box text.
  if (fAsk) return fAsk(Prompt, TransName, Params, Flags, CheckText, Checked);
  // Without a text there is no check box, and Checked is withheld. The caller's variable then
  // keeps its initial value, so it must be initialised before the call.
  return transactions::ConfirmTransaction(BaseMainForm(), Prompt, TransName, Params, Flags,
                                          CheckText.isEmpty() ? nullptr : Checked, CheckText);
}

// The count is used twice: first to choose the plural form of the action's confirmation text, and
// last to fill in the number. Formatting comes at the end because it needs the finished sentence
// with its placeholder.
QString TmdlAdminBase::CountedPrompt(const controls::TVyxExecuteAction* Action, int Count) {
  const QString text = elements::ExpandBankAcc(foundation::Pluralize(Action->Confirmation(), Count));
  return rtl::Format(text, Count);
}

// ---- TmdlAdministration ----

TmdlAdministration::TmdlAdministration(QObject* Owner) : TmdlAdminBase(AdministrationCatalogue(), Owner) {
  setObjectName(AdmLatin("mdlAdministration"));
  // Turns a member function into the form the handler map expects. The closures hold a bare
  // pointer to the module, so the actions must not call them once it is destroyed.
  const auto update = [this](void (TmdlAdministration::*Handler)(QObject*)) {
    return [this, Handler](QObject* Sender) { (this->*Handler)(Sender); };
  };
  // The names on the left have to match the catalogue's text exactly. A name that the catalogue
  // uses and this map lacks throws from the constructor, while one that no action uses is simply
  // ignored.
  BindNamedHandlers({{AdmLatin("SetBankAccRmCheckUpdate"), update(&TmdlAdministration::SetBankAccRmCheckUpdate)},
                     {AdmLatin("AdminSecOperationUpdate"), update(&TmdlAdministration::AdminSecOperationUpdate)},
                     {AdmLatin("AdminFirmLimitExtUpdate"), update(&TmdlAdministration::AdminFirmLimitExtUpdate)},
                     {AdmLatin("AdminFirmIpAddrUpdate"), update(&TmdlAdministration::AdminFirmIpAddrUpdate)},
                     {AdmLatin("AdminOprLoadPosnUpdate"), update(&TmdlAdministration::AdminOprLoadPosnUpdate)},
                     {AdmLatin("SetTrdAccCheckHoldingsUpdate"), update(&TmdlAdministration::SetTrdAccCheckHoldingsUpdate)},
                     {AdmLatin("AdminSetDefaulterUpdate"), update(&TmdlAdministration::AdminSetDefaulterUpdate)}},
                    {{AdmLatin("AdminSetDefaulterExecute"),
                      [this](QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
                        AdminSetDefaulterExecute(Sender, Context);
                      }}});
}

TmdlAdministration::~TmdlAdministration() = default;

// Clearing the registrations at irFormDestroy goes by this list, and so does the check in
// MissingDialogClasses. A dialog class added to the module belongs here too, or neither of them
// will see it.
const QStringList& TmdlAdministration::DialogClasses() {
  static const QStringList names = {
      AdmLatin("TdlgTransSetBankaccFCLimit1"), AdmLatin("TdlgTransSetBankaccFCLimit2"), AdmLatin("TdlgTransSetHoldFCLimit1"),
      AdmLatin("TdlgTransSetHoldFCLimit2"),    AdmLatin("TdlgTransSetHoldLimits"),      AdmLatin("TdlgTransEnableSetLimit"),
      AdmLatin("TdlgTransTrdAccCheckHoldings"), AdmLatin("TdlgTransOprLoadPosn"),       AdmLatin("TdlgTransSetFirmLimitExternal"),
      AdmLatin("TdlgSecSusp"),                 AdmLatin("TdlgBankAccSusp"),             AdmLatin("TdlgTrdAccSusp"),
      AdmLatin("TdlgTrdAccOrderType"),         AdmLatin("TdlgFirmUserPerms"),           AdmLatin("TdlgFirmUserSusp"),
      AdmLatin("TdlgSecBlock"),                AdmLatin("TdlgBoardSusp")};
  return names;
}

// The actions handed to AssignDefaultMarket when the form is created. Names without a matching
// action are skipped there, so the list may run ahead of the catalogue.
const QStringList& TmdlAdministration::DefaultMarketActions() {
  static const QStringList names = {
      AdmLatin("AdminBankAccSusp"), AdmLatin("AdminSecSusp"),    AdmLatin("AdminSecBlock"),       AdmLatin("AdminSecNormal"),
      AdmLatin("AdminSecClose"),    AdmLatin("AdminCancelTrade"), AdmLatin("AdminCancelTransfer"), AdmLatin("AdminBoardSusp"),
      AdmLatin("AdminFirmSusp"),    AdmLatin("AdminUserSusp"),   AdmLatin("AdminFirmPerms"),      AdmLatin("AdminUserPerms"),
      AdmLatin("AdminTrdAccSusp"),  AdmLatin("AdminTrdAccOrderType"), AdmLatin("AdminFirmLimitExt"), AdmLatin("AdminOprLoadPosn"),
      AdmLatin("AdminUserPwd"),     AdmLatin("AdminFirmIpAddr"), AdmLatin("AdminUserIpAddr")};
  return names;
}

// Names the listed dialogs that cannot be found, in the order of DialogClasses; an empty result
// means all are registered. It tells something only between irFormCreate, which registers them,
// and irFormDestroy, which removes them.
QStringList TmdlAdministration::MissingDialogClasses() {
  QStringList missing;
  for (const QString& name : DialogClasses())
    if (!transactions::FindTransactionDialogClass(name)) missing << name;
  return missing;
}

void TmdlAdministration::HandleBroadcast(foundation::TBroadcast* Broadcast) {
  // The base class sees each broadcast before this module acts on it.
  TmdlAdminBase::HandleBroadcast(Broadcast);
  switch (Broadcast->Reason()) {
    case foundation::irFormCreate: {
      RegisterOwnDialogs();
      transactions::RegisterNonModalDialogs({AdmLatin("TdlgTransEnableSetLimit")});
      QList<controls::TVyxContextAction*> marketActions;
      for (const QString& name : DefaultMarketActions())
        if (controls::TVyxContextAction* action = Action(name)) marketActions << action;
      windows::AssignDefaultMarket(marketActions);
      break;
    }
    case foundation::irFormDestroy:
      // The helper is bound to columns of the store, so it is released here and when the session
      // closes instead of being kept until the module's destructor.
      fBankaccFCLimitsTable.reset();
      for (const QString& name : DialogClasses()) transactions::UnregisterTransactionDialogClass(name);
      break;
    case foundation::irZarelSessionClosed:
      fBankaccFCLimitsTable.reset();
      break;
    case foundation::irInitializeDataHandlers: {
      // The facts are gathered once and serve the whole pass, so all actions are judged by the
      // same state.
      const TAdminPresenceFacts facts = SessionFacts();
      CheckPresence([&facts](const QString& Name) { return AdministrationPresence(Name, facts); });
      break;
    }
    case foundation::irRegisterRelations:
      RegisterRelations(Broadcast);
      break;
    case foundation::irZarelStoreCreated:
      // The old helper is dropped before the store is looked up. If there is no main store the
      // pointer stays null and does not refer to the previous store's columns.
      fBankaccFCLimitsTable.reset();
      // Making the helper at this moment matters: ComputeOnRead changes a column only while the
      // table is empty. Created after rows had arrived, the helper would leave the effective and
      // maximum limits as plain columns.
      if (table::TVyxStore* store = MainStore())
        fBankaccFCLimitsTable = table::CreateHelper<TBankaccFCLimitsTable>(store);
      break;
    default:
      break;
  }
}

void TmdlAdministration::RegisterRelations(foundation::TBroadcast* Broadcast) {
  // The cast is unchecked and relies on the broadcast's reason, so this function may be called for
  // irRegisterRelations only.
  auto* relations = static_cast<windows::TRegisterRelationsBroadcast*>(Broadcast);
  auto* limits = qobject_cast<controls::TVyxBrowseAction*>(Action(AdmLatin("BankaccFCLimits")));
  // The firm links and the bank account links are independent: without a firm master this part is
  // skipped and the rest still runs.
  if (windows::TMasterPeer* firms = relations->FirmMaster()) {
    for (const char* name : {"BankaccFCLimits", "StopList"})
      if (controls::TVyxContextAction* action = Action(AdmLatin(name)))
        firms->Add(action, AdmLatin("FIRMID"), windows::rkImplicit, {table::poStorable, table::poFirmId}, table::prEQ);
  }
  auto* bankAcc = qobject_cast<controls::TVyxBrowseAction*>(Action(AdmLatin("BankAcc")));
  // Leaving here keeps the firm links made above. StopList has no link to bank accounts, so only
  // the limits window is added below.
  if (!relations->RelationsManager() || !bankAcc) return;
  if (windows::TMasterPeer* master = relations->RelationsManager()->RegisterMaster(bankAcc, AdmLatin("BANKACCID")))
    if (limits) master->Add(limits, AdmLatin("BANKACCID"), windows::rkImplicit, {table::poStorable}, table::prEQ);
}

// Takes a plain QObject because update handlers are passed one; a null sender or one that is not
// an action is ignored.
void TmdlAdministration::SetEnabled(QObject* Sender, bool Enabled) {
  if (auto* action = qobject_cast<QAction*>(Sender)) action->setEnabled(Enabled);
}

// Judged by the code of the active window's context. Both codes count, so the actions work in
// either of the two bank account windows.
bool TmdlAdministration::BankAccWindow() const {
  const QString code = ActiveCode();
  return code == QLatin1String("BankAcc") || code == QLatin1String("FirmBankAcc");
}

void TmdlAdministration::SetBankAccRmCheckUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  table::TVyxRecord* current = browser ? browser->GetCurrent() : nullptr;
  table::TVyxGridBookmarks* selection = browser ? browser->GetSelection() : nullptr;
  // With no rows selected the action applies to the current row. With a selection the current row
  // must be part of it, so that the action never concerns rows other than the one under the
  // cursor: three rows selected and the cursor on a fourth disables it.
  const bool selectionFits = !selection || selection->Count() == 0 || selection->Contains(current);
  SetEnabled(Sender, browser && BankAccWindow() && current && selectionFits);
}

void TmdlAdministration::AdminSetDefaulterUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  table::TVyxRecord* current = browser ? browser->GetCurrent() : nullptr;
  table::TVyxGridBookmarks* selection = browser ? browser->GetSelection() : nullptr;
  // Stricter than SetBankAccRmCheckUpdate: an empty selection is not accepted here, so the current
  // row has to be selected explicitly before the action is enabled.
  SetEnabled(Sender, browser && BankAccWindow() && current && selection && selection->Count() > 0 &&
                         selection->Contains(current));
}

void TmdlAdministration::AdminSecOperationUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  auto* main = qobject_cast<shell::TfmBaseMain*>(BaseMainForm());
  // The browser interface is cast across to the QObject that implements it, because the main
  // window's test works on objects. An implementation that is no QObject is passed as null.
  SetEnabled(Sender, browser && main && main->IsSecuritySource(dynamic_cast<QObject*>(browser)));
}

void TmdlAdministration::AdminFirmIpAddrUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  auto* main = qobject_cast<shell::TfmBaseMain*>(BaseMainForm());
  SetEnabled(Sender, browser && main && main->IsCounterpartyFirmRow(browser));
}

// Decided by the table the current row comes from and not by the window's code, so it holds in
// whichever window shows POSITIONS rows. The name is compared without regard to case.
void TmdlAdministration::AdminFirmLimitExtUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  table::TVyxRecord* current = browser ? browser->GetCurrent() : nullptr;
  table::TVyxTable* table = current ? current->Table() : nullptr;
  SetEnabled(Sender, table && table->Name().compare(QLatin1String("POSITIONS"), Qt::CaseInsensitive) == 0);
}

void TmdlAdministration::AdminOprLoadPosnUpdate(QObject* Sender) { SetEnabled(Sender, false); }

void TmdlAdministration::SetTrdAccCheckHoldingsUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  table::TVyxRecord* current = browser ? browser->GetCurrent() : nullptr;
  const QString code = ActiveCode();
  // Only the two account windows qualify. An empty FIRSTLEVEL is treated like "N", so the action
  // is disabled by some other text in that column, for example "Y".
  const bool trdAcc = code == QLatin1String("TrdAcc") || code == QLatin1String("FirmTrdAcc");
  // A table without FIRSTLEVEL holds only accounts of the first level "N".
  const bool notFirstLevel = current && (!current->Table()->Columns()->Find(AdmLatin("FIRSTLEVEL")) ||
                                         elements::RowText(current, AdmLatin("FIRSTLEVEL")).trimmed() == QLatin1String("N") ||
                                         elements::RowText(current, AdmLatin("FIRSTLEVEL")).trimmed().isEmpty());
  SetEnabled(Sender, current && trdAcc && notFirstLevel);
}

// Sends the action's transaction for the selected rows after a confirmation. It does nothing
// without an active window, without a selection object, or when the sender is not an execute
// action.
void TmdlAdministration::AdminSetDefaulterExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
  table::IVyxBrowser* browser = ActiveBrowser();
  auto* action = qobject_cast<controls::TVyxExecuteAction*>(Sender);
  if (!browser || !action) return;
  table::TVyxGridBookmarks* selection = browser->GetSelection();
  if (!selection) return;
  // The update enables the single-limit actions on the current row alone:
  // that row is then the one to send, as with the users' suspension.
  if (selection->Count() == 0)
    if (table::TVyxRecord* current = browser->GetCurrent()) selection->Append(current);
  transactions::TdlgMultipleExecute dialog(qobject_cast<QWidget*>(BaseMainForm()), IvraManager());
  dialog.Add(action, Context.get(), selection);
  // Counted after the current row may have been added, so the prompt names the number of rows that
  // are really sent: with nothing selected and a current row it says 1, not 0.
  const int count = selection->Count();
  // How insistent the confirmation is comes from the action's options in two independent flags, so
  // an action may carry both, one or neither.
  transactions::TConfirmFlags flags;
  if (action->Options().Contains(table::eoForceConfirm)) flags.Include(transactions::cfForce);
  if (action->Options().Contains(table::eoDoubleConfirm)) flags.Include(transactions::cfConfirm);
  // The parameters are only borrowed from the context, which the caller holds for the length of
  // this call. They are left out when the action hides them or when there is no context.
  const table::TVyxParams* shown =
      action->Options().Contains(table::eoHideParams) || !Context ? nullptr : Context->GetParams();
  const int answer = Ask(CountedPrompt(action, count), action->Transaction(), shown, flags, QString(), nullptr);
  // Either positive button counts as consent. With another answer the filled dialog is discarded
  // at the end of the function and nothing is sent.
  if (answer == forms::mrOk || answer == forms::mrYes) RunMass(dialog, action->Transaction());
}

// ---- TmdlFirmAdmin ----

TmdlFirmAdmin::TmdlFirmAdmin(QObject* Owner) : TmdlAdminBase(FirmAdminCatalogue(), Owner) {
  setObjectName(AdmLatin("mdlFirmAdmin"));
  // One pair of handlers is enough for both suspending and unsuspending; the execute handler tells
  // them apart by the name of the action that called it.
  BindNamedHandlers({{AdmLatin("UserTradeSuspendUpdate"), [this](QObject* Sender) { UserTradeSuspendUpdate(Sender); }}},
                    {{AdmLatin("UserTradeSuspendExecute"),
                      [this](QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
                        UserTradeSuspendExecute(Sender, Context);
                      }}});
}

TmdlFirmAdmin::~TmdlFirmAdmin() = default;

// Lists the two dialogs registered at irFormCreate, so that irFormDestroy can unregister the same
// ones.
const QStringList& TmdlFirmAdmin::DialogClasses() {
  static const QStringList names = {AdmLatin("TdlgSetUserPassword"), AdmLatin("TdlgUserTradeSusp")};
  return names;
}

void TmdlFirmAdmin::Localize() {
  // The property carries the translated text; the module's own texts follow.
  TmdlAdminBase::Localize();
}

void TmdlFirmAdmin::HandleBroadcast(foundation::TBroadcast* Broadcast) {
  TmdlAdminBase::HandleBroadcast(Broadcast);
  switch (Broadcast->Reason()) {
    case foundation::irFormCreate: {
      // Registered under the class's own constant and later removed by the text in DialogClasses,
      // so the two spellings must agree.
      transactions::RegisterHBDialog<TdlgSetUserPassword>(AdmLatin(TdlgSetUserPassword::kClassName));
      transactions::RegisterHBDialog<admin::TdlgUserTradeSusp>(AdmLatin("TdlgUserTradeSusp"));
      QList<controls::TVyxContextAction*> marketActions;
      for (const char* name : {"UserTradeSuspend", "UserTradeUnsuspend", "UserTradeSusp"})
        if (controls::TVyxContextAction* action = Action(AdmLatin(name))) marketActions << action;
      windows::AssignDefaultMarket(marketActions);
      break;
    }
    case foundation::irFormDestroy:
      for (const QString& name : DialogClasses()) transactions::UnregisterTransactionDialogClass(name);
      break;
    case foundation::irInitializeDataHandlers: {
      // Only the market is filled in, since FirmAdminPresence reads nothing else. If the catalogue
      // has no UserTradeSuspend action the field keeps its default.
      TAdminPresenceFacts facts;
      // Read from the action now and not when the module was built, so a market assigned to it in
      // the meantime is taken into account.
      if (controls::TVyxContextAction* suspend = Action(AdmLatin("UserTradeSuspend")))
        facts.UserTradeSuspendMarket = suspend->Market();
      CheckPresence([&facts](const QString& Name) { return FirmAdminPresence(Name, facts); });
      break;
    }
    default:
      break;
  }
}

void TmdlFirmAdmin::UserTradeSuspendUpdate(QObject* Sender) {
  table::IVyxBrowser* browser = ActiveBrowser();
  table::TVyxRecord* current = browser ? browser->GetCurrent() : nullptr;
  table::TVyxGridBookmarks* selection = browser ? browser->GetSelection() : nullptr;
  const QString code = ActiveCode();
  const bool users = InList(code, {"Users", "FirmUsers", "RiskUsers", "RiskFirmUsers"});
  // The same rule as in SetBankAccRmCheckUpdate: an empty selection stands for the current row,
  // and one that is not empty must contain it.
  const bool selectionFits = !selection || selection->Count() == 0 || selection->Contains(current);
  if (auto* action = qobject_cast<QAction*>(Sender)) action->setEnabled(users && current && selectionFits);
}

void TmdlFirmAdmin::UserTradeSuspendExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
  table::IVyxBrowser* browser = ActiveBrowser();
  auto* action = qobject_cast<controls::TVyxExecuteAction*>(Sender);
  if (!browser || !action) return;
  table::TVyxGridBookmarks* selection = browser->GetSelection();
  if (!selection) return;
  // The current row is added whenever it is missing, even to a selection that already has rows,
  // whereas AdminSetDefaulterExecute adds it only to an empty one. This has to precede the count,
  // which goes into the prompt.
  if (table::TVyxRecord* current = browser->GetCurrent())
    if (!selection->Contains(current)) selection->Append(current);
  const int count = selection->Count();
  const bool suspend = action->objectName() == QLatin1String("UserTradeSuspend");
  // Starts as false because Ask leaves it alone when there is no check box, as is the case when
  // unsuspending.
  bool withdraw = false;
  // The confirmation is always forced here, whatever the action's options say, and only suspending
  // passes the text for the check box.
  const int answer = Ask(CountedPrompt(action, count), action->Transaction(), nullptr,
                         transactions::TConfirmFlags{transactions::cfForce}, suspend ? fUserTradeSuspWd : QString(),
                         &withdraw);
  // Only Yes goes on, unlike in AdminSetDefaulterExecute, where OK is accepted too. The dialog is
  // built after this point, so a refusal creates nothing.
  if (answer != forms::mrYes) return;
  transactions::TdlgMultipleExecute dialog(qobject_cast<QWidget*>(BaseMainForm()), IvraManager());
  dialog.Add(action, Context.get(), selection);
  // WITHDRAW is added for a suspension only, and then in both cases: a ticked box sends "Y", an
  // unticked one "N". An unsuspension goes out without the parameter.
  if (suspend) dialog.Put(AdmLatin("WITHDRAW"), withdraw ? AdmLatin("Y") : AdmLatin("N"));
  RunMass(dialog, action->Transaction());
}

// ---- TmdlRiskParams ----

TmdlRiskParams::TmdlRiskParams(QObject* Owner) : TmdlAdminBase(RiskParamsCatalogue(), Owner) {
  setObjectName(AdmLatin("mdlRiskParams"));
  // The handler that looks up a trading account is bound under a name of its own, so several
  // catalogue entries can share it for execute or prepare.
  BindNamedHandlers({{AdmLatin("FirmPositionsUpdate"), [this](QObject* Sender) { FirmPositionsUpdate(Sender); }}},
                    {{AdmLatin("FindAccountForBankAcc"),
                      [this](QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
                        FindAccountForBankAcc(Sender, Context);
                      }}});
}

TmdlRiskParams::~TmdlRiskParams() = default;

// These dialogs are registered by RegisterOwnDialogs or by their own units; the broadcast handler
// below neither registers nor removes them.
const QStringList& TmdlRiskParams::DialogClasses() {
  static const QStringList names = {AdmLatin("TdlgTransSetRmPriceRange"),     AdmLatin("TdlgTransSetRmCollateral"),
                                    AdmLatin("TdlgTransSetRmProductSpread"),  AdmLatin("TdlgTransSetRmCalcPercent"),
                                    AdmLatin("TdlgTransSetRmTrdAccPriceRange"), AdmLatin("TdlgTrdAccFullCovered"),
                                    AdmLatin("TdlgBankAccFullCovered"),       AdmLatin("TdlgFirmFullCovered"),
                                    AdmLatin("TdlgTransSetRmCollateralPercent")};
  return names;
}

void TmdlRiskParams::HandleBroadcast(foundation::TBroadcast* Broadcast) {
  TmdlAdminBase::HandleBroadcast(Broadcast);
  switch (Broadcast->Reason()) {
    case foundation::irInitializeDataHandlers:
      CheckPresence([](const QString& Name) { return RiskParamsPresence(Name); });
      break;
    case foundation::irRegisterRelations:
      RegisterRelations(Broadcast);
      break;
    case foundation::irZarelStoreCreated:
      // A borrowed pointer, looked up once per store so that filling in an account need not search
      // the tables each time. It is null when there is no main store or no such table.
      fTrdAccTable = MainStore() ? MainStore()->Tables()->FindTable(AdmLatin("TRDACC")) : nullptr;
      break;
    case foundation::irZarelStoreDestroyed:
      // The table goes with its store, so the pointer is cleared; FindAccountForBankAcc then
      // returns at once and does not touch freed memory.
      fTrdAccTable = nullptr;
      break;
    default:
      break;
  }
}

void TmdlRiskParams::RegisterRelations(foundation::TBroadcast* Broadcast) {
  auto* relations = static_cast<windows::TRegisterRelationsBroadcast*>(Broadcast);
  // FirmRmPriceRangeFirm is linked explicitly and without the firm identifier option, while the
  // three others are linked implicitly with it.
  if (windows::TMasterPeer* firms = relations->FirmMaster()) {
    if (controls::TVyxContextAction* action = Action(AdmLatin("FirmRmPriceRangeFirm")))
      firms->Add(action, AdmLatin("FIRMID"), windows::rkExplicit, {table::poStorable}, table::prEQ);
    for (const char* name : {"RmPriceRangeFirm", "RmTrdAcc", "RmTrdAccPriceRange"})
      if (controls::TVyxContextAction* action = Action(AdmLatin(name)))
        firms->Add(action, AdmLatin("FIRMID"), windows::rkImplicit, {table::poStorable, table::poFirmId}, table::prEQ);
  }
  auto* bankAcc = qobject_cast<controls::TVyxBrowseAction*>(Action(AdmLatin("BankAcc")));
  if (!relations->RelationsManager() || !bankAcc) return;
  windows::TMasterPeer* master = relations->RelationsManager()->RegisterMaster(bankAcc, AdmLatin("BANKACCID"));
  if (!master) return;
  // Towards bank accounts all four windows are treated alike, including the one that has an
  // explicit link to firms.
  for (const char* name : {"FirmRmPriceRangeFirm", "RmPriceRangeFirm", "RmTrdAcc", "RmTrdAccPriceRange"})
    if (controls::TVyxContextAction* action = Action(AdmLatin(name)))
      master->Add(action, AdmLatin("BANKACCID"), windows::rkImplicit, {table::poStorable}, table::prEQ);
}

// Completes the parameters with a trading account that belongs to the given bank account, so that
// the user need not choose one.
void TmdlRiskParams::FindAccountForBankAcc(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = Context ? Context->GetParams() : nullptr;
  // An account already present is kept, and blanks alone do not count as one.
  if (!fTrdAccTable || !params || !elements::ParamText(params, AdmLatin("TRDACCID")).trimmed().isEmpty()) return;
  const QString bankAcc = elements::ParamText(params, AdmLatin("BANKACCID")).trimmed();
  table::TVyxColumn* bankColumn = fTrdAccTable->Columns()->Find(AdmLatin("BANKACCID"));
  // An empty bank account must stop here, as it would otherwise match the first row whose own
  // BANKACCID is blank.
  if (!bankColumn || bankAcc.isEmpty()) return;
  table::TVyxTableRecordList* rows = fTrdAccTable->Records();
  // Takes the first match in the table's order, so with several accounts on one bank account the
  // later ones are not considered. If no row matches, the parameters stay unchanged.
  for (int i = 0; i < rows->Count(); ++i) {
    table::TVyxRecord* row = rows->GetRecord(i);
    // Both sides are trimmed, so a value padded with blanks to its column's width still matches:
    // "B1  " equals "B1".
    if (elements::RowText(row, bankColumn).trimmed() != bankAcc) continue;
    // The row's own value is stored as it is, not the trimmed text used for comparing.
    params->Put(AdmLatin("TRDACCID"), row->GetDataN(AdmLatin("TRDACCID")));
    return;
  }
}

// ---- TdlgSetUserPassword ----

TdlgSetUserPassword::TdlgSetUserPassword(const transactions::TTransactionDialogArgs& Args) : TdlgUserPwd(Args) {
  setObjectName(AdmLatin("dlgSetUserPassword"));
}

void TdlgSetUserPassword::FormCreate() {
  TdlgUserPwd::FormCreate();
  // Set after the inherited FormCreate, so that this choice is the last one made while the form is
  // being created.
  SetCloseOnSuccess(true);
}

// ---- Registration ----

void RegisterAdminModules() {
  // Creation is completed only after the constructor has returned, when the object is fully of its
  // derived type and virtual calls reach the module's own overrides.
  const auto make = [](auto* Module) -> QObject* {
    Module->CompleteCreation();
    return Module;
  };
  // Each factory keeps its own copy of the helper, because it runs when the class is asked for by
  // name, after this function has returned. The name must be the one under which the module is
  // requested.
  RegisterFormClass(AdmLatin("TmdlAdministration"), [make](QObject* Owner) {
    return make(new TmdlAdministration(Owner));  // owned by Owner
  });
  RegisterFormClass(AdmLatin("TmdlFirmAdmin"), [make](QObject* Owner) {
    return make(new TmdlFirmAdmin(Owner));  // owned by Owner
  });
  RegisterFormClass(AdmLatin("TmdlRiskParams"), [make](QObject* Owner) {
    return make(new TmdlRiskParams(Owner));  // owned by Owner
  });
}

}  // namespace edition
