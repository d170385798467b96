/*
 * Decides which actions a user may use. LoadFromXML fills the roles, the groups of roles and the
 * roles permitted for each action; SetupUserRole then turns the logon's bit masks, or an explicit
 * role name, into the current role, which the access questions compare with those lists. The order
 * matters: loading forgets the current role, and UserRole throws until one has been set up. Roles
 * can share permissions through a common target role, so most lookups go through TargetOf.
 */
#include "foundation/rights/access_manager.h"

#include <QAction>
#include <QFile>

#include "foundation/text/translator.h"
#include "rtl/format.h"
#include "rtl/streams.h"
#include "rtl/xml_document.h"
#include "table_actions/contained_action.h"

// The compiled-in role file; see InitFoundationResources in translator.cpp for
// why the initialiser is called by name and from the global namespace.
static void InitUserRolesResource() { Q_INIT_RESOURCE(user_roles); }

namespace foundation {

using table::TVyxMarketType;
using table::TVyxMarketTypes;

const char* const sFirmKindNames[kFirmKindCount] = {
    "Unknown",  "TechCenter",  "Investor",    "CentralBank", "Exchange",    "Member",      "Corporate", "FinInst",
    "AuctionOwner", "FoMember", "FoMemberICM", "FoMemberGCM", "FoMemberITM", "FoMemberGTM", "FoWatcher", "FoClrHouse",
};

// RoleCode returns positions in this array, so the order must not change: 13 is Trader, 22 is
// SuperUser.
const char* const sStandardRoleNames[kStandardRoleCount] = {
    "Unknown",     "TechAdmin",   "Rorede",      "ClearAdmin",   "RiskAdmin",  "TreasurAdmin", "ClearWatch",
    "RegBridge",   "RegRorede",   "CentralBank", "FsfrInspect",  "FirmManager", "GroupManager", "Trader",
    "Investor",    "ClearManager", "TechCenter", "Corporate",    "FirmAdmin",  "Custodian",    "ClearOper",
    "AuctionOwner", "SuperUser",  "RiskManager", "MarketWatch",
};

namespace {

// Every bit of Mask is set.
constexpr bool Has(uint32_t Bits, uint32_t Mask) { return (Bits & Mask) == Mask; }
// At least one bit of Mask is set.
constexpr bool Any(uint32_t Bits, uint32_t Mask) { return (Bits & Mask) != 0; }

// Throws instead of returning a null node, so callers can walk the result unchecked. An element
// that is present but has no children passes.
rtl::XmlNode RequiredElement(const rtl::XmlNode& Parent, const QString& Name) {
  rtl::XmlNode node = Parent.FirstChild(Name);
  if (node.IsNull()) throw rtl::EXmlError(rtl::Format("Required element \"%s\" not found in \"%s\"", Name, Parent.Name()));
  return node;
}

QString RequiredId(const rtl::XmlNode& Node) {
  if (!Node.HasAttribute(QStringLiteral("Id")))
    throw rtl::EXmlError(rtl::Format("Required attribute \"Id\" not found in \"%s\"", Node.Name()));
  return Node.Attribute(QStringLiteral("Id"));
}

// Permissions are keyed by the Qt object name; renaming an action object detaches it from its
// entry in the role file.
QString ActionName(QAction* Action) { return Action->objectName(); }

// A multi action that lists itself among its items would recurse for ever.
constexpr int kMaxMultiDepth = 16;

}  // namespace

// ---- TUserRole / TUserRoles -----------------------------------------------------

TUserRole::TUserRole(QString aName, QString aAlias, QString aTarget, QString aCaption, QString aDescription,
                     int aIndex, bool aEnabled)
    : fName(std::move(aName)),
      fAlias(std::move(aAlias)),
      fTarget(std::move(aTarget)),
      fCaption(std::move(aCaption)),
      fDescription(std::move(aDescription)),
      fIndex(aIndex),
      fEnabled(aEnabled) {}

// fRoles owns the role objects. fAlias holds every name a role answers to and only points at them.
TUserRoles::TUserRoles() : fRoles(rtl::dupError), fAlias(rtl::dupError) { fRoles.SetOwnsObjects(true); }

TUserRole* TUserRoles::Find(const QString& aName) const {
  int index = 0;
  return fAlias.Find(aName, index) ? fAlias.Object<TUserRole>(index) : nullptr;
}

// Registers a role under its name and each comma-separated alias: "Trader" with the aliases "TR,
// Dealer" gets three keys in fAlias, all leading to the same object.
void TUserRoles::Add(std::unique_ptr<TUserRole> aRole) {
  QStringList names{aRole->Name()};
  for (const QString& alias : aRole->Alias().split(QLatin1Char(','), Qt::SkipEmptyParts)) names << alias.trimmed();
  // Check first, so that a refused role leaves both lists as they were.
  int index = 0;
  for (int i = 0; i < names.size(); ++i) {
    bool repeated = fAlias.Find(names[i], index);
    // The role's own names are not in fAlias yet, so they are also compared with each other,
    // ignoring case; "Trader" with the alias "TRADER" is refused.
    for (int j = 0; j < i && !repeated; ++j) repeated = rtl::CompareAsciiNoCase(names[i], names[j]) == 0;
    if (repeated) throw rtl::EListError(kDuplicateString);
  }
  TUserRole* role = aRole.get();
  // Ownership passes to fRoles here; the plain pointer taken above serves the alias entries.
  fRoles.AddObject(role->Name(), aRole.release());
  for (const QString& name : names) fAlias.AddObject(name, role);
}

void TUserRoles::Clear() {
  // The aliases go first because they point at objects that clearing fRoles destroys.
  fAlias.Clear();
  fRoles.Clear();
}

// ---- TAccessManager -------------------------------------------------------------

TAccessManager::TAccessManager() : fGroups(rtl::dupError), fActions(rtl::dupError) {
  fGroups.SetOwnsObjects(true);
  fActions.SetOwnsObjects(true);
}

TAccessManager::~TAccessManager() = default;

TVyxMarketTypes TAccessManager::KnownMarketTypes() const {
  return fKnownMarketTypes ? fKnownMarketTypes() : TVyxMarketTypes();
}

// Besides the lists this drops the recorded logon, which lets SetupUserRole accept different
// values afterwards. The markets remembered by UpdateAccessible stay.
void TAccessManager::Forget() {
  fActions.Clear();
  fGroups.Clear();
  fRoles.Clear();
  fUserType = 0;
  fFirmType = 0;
  fRawRole.clear();
  fUserRole.clear();
}

// The old rights are dropped before the new ones are read, and a failure part way clears
// everything again. The manager is therefore either fully loaded or empty, never half filled, and
// the caller gets the exception.
void TAccessManager::LoadFromXML(const rtl::XmlDocument* aXml) {
  Forget();
  try {
    if (!aXml) throw EAccessError(QString::fromLatin1(kEmptyRoleFile));
    LoadRoles(*aXml);
  } catch (...) {
    Forget();
    throw;
  }
}

void TAccessManager::LoadRoles(const rtl::XmlDocument& aXml) {
  const rtl::XmlNode root = aXml.Root().FirstChild(QStringLiteral("RolePerms"));
  if (root.IsNull()) throw EAccessError(QString::fromLatin1(kInvalidRoleFileRoot));

  const QString language = Translator().Language();
  // Roles must be read before groups and actions, whose references are checked against fRoles.
  const rtl::XmlNode roles = RequiredElement(root, QStringLiteral("Roles"));
  for (const rtl::XmlNode& node : roles.Elements(QStringLiteral("Role"))) {
    const QString id = RequiredId(node);
    QString caption = id;
    QString description = id;
    for (const rtl::XmlNode& text : node.Elements(QStringLiteral("Text"))) {
      // The first text in the translator's language wins; without one, the Id serves as caption
      // and description. If only one of the two is given, it stands in for the other.
      if (text.Attribute(QStringLiteral("Lang")) != language) continue;
      description = text.Attribute(QStringLiteral("Description"));
      caption = text.HasAttribute(QStringLiteral("Caption")) ? text.Attribute(QStringLiteral("Caption")) : description;
      if (description.isEmpty()) description = caption;
      break;
    }
    // Without a Target attribute the role is its own target. The index is the count before adding,
    // so the first role gets 0.
    fRoles.Add(std::make_unique<TUserRole>(id, node.Attribute(QStringLiteral("Alias")),
                                           node.Attribute(QStringLiteral("Target"), id), caption, description,
                                           fRoles.Count(), node.BoolAttribute(QStringLiteral("Enabled"), true)));
  }

  const rtl::XmlNode groups = RequiredElement(root, QStringLiteral("Groups"));
  for (const rtl::XmlNode& node : groups.Elements(QStringLiteral("Group"))) {
    const QString id = RequiredId(node);
    auto list = std::make_unique<TSortedStringList>(rtl::dupIgnore);
    for (const rtl::XmlNode& ref : node.Elements(QStringLiteral("Role"))) {
      const QString name = RequiredId(ref);
      if (!fRoles.Find(name)) throw EAccessError(rtl::Format(kGroupRoleNotFound, id, name));
      list->Add(name);
    }
    if (list->Count() == 0) throw EAccessError(rtl::Format(kEmptyGroup, id));
    // The list is released only after AddObject has returned: a repeated group Id throws there,
    // and the unique_ptr then still frees the list.
    fGroups.AddObject(id, list.get());
    list.release();
  }

  const rtl::XmlNode actions = RequiredElement(root, QStringLiteral("Actions"));
  for (const rtl::XmlNode& node : actions.Elements(QStringLiteral("Action"))) {
    const QString id = RequiredId(node);
    auto list = std::make_unique<TSortedStringList>(rtl::dupIgnore);
    for (const rtl::XmlNode& ref : node.Elements(QStringLiteral("Role"))) {
      const QString name = RequiredId(ref);
      // A leading "-" excludes a role. "-Trader" is checked as "Trader" but stored with its dash,
      // which is the form Accessible searches for.
      const QString bare = name.startsWith(QLatin1Char('-')) ? name.mid(1) : name;
      if (!fRoles.Find(bare)) throw EAccessError(rtl::Format(kActionRoleNotFound, id, name));
      list->Add(name);
    }
    if (list->Count() == 0) throw EAccessError(rtl::Format(kEmptyActionPerms, id));
    fActions.AddObject(id, list.get());
    list.release();
  }
}

void TAccessManager::LoadFromStream(rtl::TStream& aStream) {
  // Reads from the current position to the end, not the whole stream. The array is then cut to the
  // number of bytes actually read, so no zero padding reaches the parser.
  const int64_t size = aStream.Size() - aStream.Position();
  QByteArray bytes(qsizetype(std::max<int64_t>(size, 0)), '\0');
  bytes.resize(qsizetype(aStream.Read(bytes.data(), bytes.size())));
  rtl::XmlDocument doc;
  doc.LoadFromBytes(bytes);
  LoadFromXML(&doc);
}

// A name that is not a known role counts as its own target.
QString TAccessManager::TargetOf(const QString& aRole) const {
  const TUserRole* role = fRoles.Find(aRole);
  return role ? role->Target() : aRole;
}

// Maps the user bits U and firm bits F to a position in sStandardRoleNames. The first match wins,
// so the order of the tests is part of the rule: a mask that contains another has to be tested
// before it. 0 means no standard role fits.
int TAccessManager::RoleCode(uint32_t U, uint32_t F) const {
  if (fMarketType.Contains(table::mktFO) || fMarketType.Contains(table::mktCommodity)) {
    if (Has(U, 0x4000)) return 22;
    if (Has(U, 0x2100)) return 2;
    if (Has(U, 0x40)) return 24;
    if (Has(U, 0x100000)) return 23;
    if (Has(U, 0x10000)) return 11;
    if (Has(U, 0x8000)) return 13;
    if (Has(U, 0x200)) return 14;
    return 0;
  }
  const TVyxMarketTypes known = KnownMarketTypes();
  const bool deposits = known.Contains(table::mktDeposits);
  // With this set, results 3 to 6 are ruled out even if their user bits match, and the tests
  // further down decide.
  const bool centralBank = Has(F, 0x80) && Any(U, 0x08080003);
  if (Has(U, 0x801200) || Has(U, 0x8000)) return 1;
  if (Has(U, 0x1200)) return 2;
  if (!deposits && Any(U, 0x3000) && Any(U, 0x10800100) && !centralBank) {
    // Examples without the central bank condition: U = 0x1100 gives 4, U = 0x10001000 gives 5, and
    // U = 0x801100 fails both comparisons and, lacking 0x40, gives 3.
    if ((U & 0x800100) == 0x100) return 4;
    if ((U & 0x10800000) == 0x10000000) return 5;
    if (Has(U, 0x40)) return 6;
    return 3;
  }
  if (!deposits && Has(U, 0x800000) && !centralBank) return 6;
  // Bit 0x2000 is demanded as well unless the currency market is known. When deposits are known, F
  // = 0x80 then gives 21 and F = 0x1080 gives 9.
  if (Has(U, known.Contains(table::mktCurrency) ? 0x4200 : 0x6200) && Has(F, 0x80))
    return deposits && !Has(F, 0x1000) ? 21 : 9;
  // From the widest mask to the narrowest: 0x22C0 contains 0x2240, which contains 0x2000. In
  // reverse order the first two results could not be reached.
  if (Has(U, 0x22C0)) return 7;
  if (Has(U, 0x2240)) return 8;
  if (Has(U, 0x2000)) return 10;
  // Here the firm bits outrank most user bits: U = 3 with F = 0x100 gives 14, but with F = 0 it
  // gives 11, and U = 1 with F = 0 gives 13.
  if (Has(U, 1)) {
    if (Has(F, 4)) return 19;
    if (Has(F, 0x20000)) return 17;
    if (Has(F, 0x100)) return 14;
    if (Has(U, 0x8000000)) return 18;
    if (Has(U, 3)) return 11;
    if (Has(U, 0x80001)) return 12;
    return 13;
  }
  if (Has(U, 8)) return 15;
  if (Has(U, 4)) return 20;
  if (Has(U, 0x40000)) return 16;
  if (Has(U, 0x40)) return 14;
  return 0;
}

QString TAccessManager::RoleFromLogon(uint32_t aUserType, uint32_t aFirmType, const QString& aRoleName,
                                      bool EnabledOnly) const {
  // A role name that is found outranks the bit masks; an empty or unknown one falls back to
  // RoleCode.
  const TUserRole* role = aRoleName.isEmpty() ? nullptr : fRoles.Find(aRoleName);
  if (!role) {
    QString name = QString::fromLatin1(sStandardRoleNames[RoleCode(aUserType, aFirmType)]);
    if (name == QLatin1String("FsfrInspect") && !KnownMarketTypes().Contains(table::mktEquities)) name.clear();
    if (!name.isEmpty()) role = fRoles.Find(name);
  }
  // Returns the role's main name even if it was found by an alias. A disabled role counts as none
  // when EnabledOnly is set, and the result is then empty rather than "Unknown".
  if (role && (role->Enabled() || !EnabledOnly)) return role->Name();
  return EnabledOnly ? QString() : QStringLiteral("Unknown");
}

QString TAccessManager::UserRole(uint32_t aUserType, uint32_t aFirmType, const QString& aRoleName) const {
  return RoleFromLogon(aUserType, aFirmType, aRoleName, false);
}

void TAccessManager::SetupUserRole(uint32_t aUserType, uint32_t aFirmType, const QString& aRoleName) {
  // Repeating the set-up with the same three values is accepted; other values trip the assertion
  // until Forget has run. Two zero masks with an empty name count as nothing recorded.
  const bool recorded = fUserType != 0 || fFirmType != 0 || !fRawRole.isEmpty();
  VYX_ASSERT(!recorded || (fUserType == aUserType && fFirmType == aFirmType && fRawRole == aRoleName),
             kUserTypeChanged);
  fFirmType = aFirmType;
  fUserType = aUserType;
  fRawRole = aRoleName;
  // Stays empty when no enabled role fits, which UserRole reports by throwing.
  fUserRole = RoleFromLogon(aUserType, aFirmType, aRoleName, true);
}

QString TAccessManager::UserRole() const {
  if (fUserRole.isEmpty()) throw EAccessError(QString::fromLatin1(kUserRoleUnavailable));
  return fUserRole;
}

void TAccessManager::OverrideUserRole(const QString& NewUserRole) {
  // Asking UserRole first means that a role can be replaced only after one was set up. The
  // recorded logon is left alone, so repeating SetupUserRole brings the original role back.
  if (UserRole() == NewUserRole) return;
  if (!fRoles.Find(NewUserRole)) throw EAccessError(rtl::Format(kOverridenRoleNotFound, NewUserRole));
  fUserRole = NewUserRole;
}

bool TAccessManager::Accessible(QAction* Action) const { return Accessible(Action, UserRole()); }

// Answers by role alone. An action missing from the role file is left to its parent if that
// implements IExtAccessManager, and is otherwise allowed; a null action is allowed too.
bool TAccessManager::Accessible(QAction* Action, const QString& aUserRole) const {
  if (!Action) return true;
  int index = 0;
  bool result;
  if (!fActions.Find(ActionName(Action), index)) {
    auto* ext = dynamic_cast<IExtAccessManager*>(Action->parent());
    result = ext ? ext->Accessible(Action, aUserRole) : true;
  } else {
    const TSortedStringList* list = fActions.Object<TSortedStringList>(index);
    const QString target = TargetOf(aUserRole);
    // The list must name the target, and may then exclude single roles sharing it. With "Trader"
    // and "-Junior" listed, a role Junior whose target is Trader is refused, while other roles
    // with that target pass.
    result = list->IndexOf(target) >= 0;
    if (result && target != aUserRole) result = list->IndexOf(QLatin1Char('-') + aUserRole) < 0;
  }
  if (result) {
    // A market of mktNone, which UpdateAccessible sets to block an action, overrides a permission
    // from the role file.
    if (auto* context = dynamic_cast<IAccessContextAction*>(Action); context && context->AccessMarket() == table::mktNone)
      result = false;
  }
  return result;
}

bool TAccessManager::Accessible(QAction* Action, TVyxMarketTypes aMarkets, uint32_t aOrderMethods) const {
  return Accessible(Action, UserRole(), aMarkets, aOrderMethods);
}

bool TAccessManager::Accessible(QAction* Action, const QString& aUserRole, TVyxMarketTypes aMarkets,
                                uint32_t aOrderMethods) const {
  return MarketAccessible(Action, aUserRole, aMarkets, aOrderMethods, 0);
}

// Adds market and order method to the role check, which comes first and can only be narrowed. An
// action with a context is decided by that context alone; the multi action and contained action
// tests below are reached only without one.
bool TAccessManager::MarketAccessible(QAction* Action, const QString& aUserRole, TVyxMarketTypes aMarkets,
                                      uint32_t aOrderMethods, int Depth) const {
  if (!Accessible(Action, aUserRole)) return false;
  if (!Action) return true;
  if (auto* context = dynamic_cast<IAccessContextAction*>(Action)) {
    const TVyxMarketType market = context->AccessMarket();
    if (market != table::mktAnything) {
      if (market == table::mktNone) return false;
      if (!aMarkets.Contains(market) && !aMarkets.Contains(table::mktAnything)) return false;
    }
    // Zero means the action is not tied to an order method; otherwise one shared bit is enough, so
    // 6 against 4 passes and 6 against 1 does not.
    const uint32_t methods = context->AccessOrderMethods();
    return methods == 0 || (methods & aOrderMethods) != 0;
  }
  if (auto* multi = dynamic_cast<IAccessMultiAction*>(Action)) {
    // The outermost action has depth 0, so a multi action nested at depth 16 counts as not
    // accessible and a cycle comes to an end.
    if (Depth >= kMaxMultiDepth) return false;
    for (int i = 0; i < multi->AccessItemCount(); ++i) {
      QAction* item = multi->AccessItemAction(i);
      // One accessible item opens the whole multi action; with no items, or only null ones, it is
      // refused.
      if (item && MarketAccessible(item, aUserRole, aMarkets, aOrderMethods, Depth + 1)) return true;
    }
    return false;
  }
  if (auto* contained = qobject_cast<table::TContainedAction*>(Action)) {
    // The enabled state is refreshed before it is read, so this question can change the action.
    contained->Update();
    return contained->isEnabled();
  }
  return true;
}

void TAccessManager::UpdateAccessible(QAction* Action, bool Accessible) {
  auto* context = dynamic_cast<IAccessContextAction*>(Action);
  if (!context) return;
  if (!fMarkets) fMarkets = std::make_unique<QHash<QString, TVyxMarketType>>();
  auto it = fMarkets->find(ActionName(Action));
  // The market is remembered on the first call only, before it can be overwritten with mktNone; a
  // later call with true restores it. The key is the object name, so actions with the same name
  // share one remembered market.
  if (it == fMarkets->end()) it = fMarkets->insert(ActionName(Action), context->AccessMarket());
  context->SetAccessMarket(Accessible ? it.value() : table::mktNone);
}

// True for the current role's own name and for its target's, ignoring case.
bool TAccessManager::AmI(const QString& aRoleName) const {
  const QString role = UserRole();
  return rtl::CompareAsciiNoCase(aRoleName, role) == 0 || rtl::CompareAsciiNoCase(aRoleName, TargetOf(role)) == 0;
}

bool TAccessManager::HasGroup(const QString& aGroupName) const {
  int index = 0;
  return fGroups.Find(aGroupName, index);
}

bool TAccessManager::MemberOf(const QString& aGroupName) const {
  int index = 0;
  // An unknown group is an error, not a "no"; HasGroup can be asked beforehand.
  if (!fGroups.Find(aGroupName, index)) throw EAccessError(rtl::Format(kGroupNotFound, aGroupName));
  return fGroups.Object<TSortedStringList>(index)->IndexOf(TargetOf(UserRole())) >= 0;
}

bool TAccessManager::Sensitive(QAction* Action) const {
  if (!Action) return false;
  if (dynamic_cast<IAccessContextAction*>(Action) || dynamic_cast<IAccessMultiAction*>(Action)) return true;
  int index = 0;
  return fActions.Find(ActionName(Action), index);
}

TFirmKind TAccessManager::FirmKind(uint32_t F) const {
  if (fMarketType.Contains(table::mktFO) || fMarketType.Contains(table::mktCommodity)) {
    // This test and the one for 1 compare the whole value, so one extra bit makes them fail; the
    // others look at single bits.
    if (F == 0x800) return fkFoClearingHouse;
    if (Has(F, 8)) return fkExchange;
    if (Has(F, 0x1000)) return fkTechnicalCenter;
    if (Has(F, 0x80)) return fkCentralBank;
    if (F == 1) return fkFoWatcher;
    if (Has(F, 0x400)) {
      // 0x10000000 opens the finer division by two further bits: F = 0x70000400 gives ICM,
      // 0x30000400 ITM, 0x50000400 GCM and 0x10000400 GTM.
      if (!Has(F, 0x10000000)) return fkFoMember;
      const bool icm = Has(F, 0x20000000);
      const bool gcm = Has(F, 0x40000000);
      if (icm && gcm) return fkFoMemberICM;
      if (icm) return fkFoMemberITM;
      if (gcm) return fkFoMemberGCM;
      return fkFoMemberGTM;
    }
    return fkUnknown;
  }
  if (Has(F, 0x20000)) return fkCorporate;
  if (Has(F, 0x8000)) return fkTechnicalCenter;
  if (Has(F, 0x100)) return fkInvestor;
  if (Has(F, 0x80))
    return !KnownMarketTypes().Contains(table::mktDeposits) || Has(F, 0x1000) ? fkCentralBank : fkAuctionOwner;
  if (Has(F, 8)) return fkExchange;
  // F = 0x201 gives fkFinInst. F = 3 gives fkAuctionOwner on an auction market and fkMember on
  // others.
  if (Has(F, 1)) {
    if (Has(F, 0x200)) return fkFinInst;
    if (fMarketType.Contains(table::mktAuction) && Has(F, 2)) return fkAuctionOwner;
    return fkMember;
  }
  return fkUnknown;
}

TAccessManager& AccessManager() {
  // Created on the first call and shared by all callers from then on.
  static TAccessManager manager;
  return manager;
}

QByteArray BuiltInUserRoles() {
  // The static initialiser registers the resource once, before the first attempt to open it.
  static const bool registered = [] {
    InitUserRolesResource();
    return true;
  }();
  (void)registered;
  QFile file(QStringLiteral(":/config/UserRoles"));
  if (!file.open(QIODevice::ReadOnly)) throw rtl::EFOpenError(QStringLiteral("Resource UserRoles not found"));
  return file.readAll();
}

}  // namespace foundation
