/*
 * Checks how an access manager reads roles, groups and action permissions from XML, decides
 * whether an action may be used, and turns user and firm bits into role codes and firm kinds. The
 * fixture loads a small role file before each of its tests; a test then sets a user role if its
 * questions depend on one. The bit tables use a new manager per row with no role file, and the
 * last test loads the compiled-in roles. Small action and owner classes implement the interfaces
 * through which the manager asks for more than a name.
 */
#include "foundation/rights/access_manager.h"

#include <gtest/gtest.h>

#include <QAction>

#include "foundation/qt_app_helpers.h"
#include "rtl/xml_document.h"
#include "table_actions/contained_action.h"

using namespace foundation;
using table::TVyxMarketType;
using table::TVyxMarketTypes;

namespace {

// Each role covers one reading rule: Trader has aliases and a target, TechAdmin is disabled, and
// Investor has no English caption. The Traders group names its role by the alias Dealer, and
// actNoTraders combines a grant with an exclusion.
const char* const kRoleFile = R"(<?xml version="1.0" encoding="UTF-8"?>
<RolePerms>
  <Roles>
    <Role Id="FirmManager"><Text Lang="English" Caption="Manager" Description="Firm manager"/></Role>
    <Role Id="Trader" Alias="Dealer,Broker" Target="FirmManager"/>
    <Role Id="TechAdmin" Enabled="false"/>
    <Role Id="Investor"><Text Lang="Russian" Caption="x"/><Text Lang="English" Description="Buys"/></Role>
  </Roles>
  <Groups>
    <Group Id="Managers"><Role Id="FirmManager"/></Group>
    <Group Id="Traders"><Role Id="Dealer"/></Group>
  </Groups>
  <Actions>
    <Action Id="actManagers"><Role Id="FirmManager"/></Action>
    <Action Id="actNoTraders"><Role Id="FirmManager"/><Role Id="-Trader"/></Action>
    <Action Id="actAdmin"><Role Id="TechAdmin"/></Action>
  </Actions>
</RolePerms>)";

// The document object lives only for this call, so the tests question the manager after it is
// gone.
void Load(TAccessManager& M, const QString& Text) {
  rtl::XmlDocument doc;
  doc.LoadFromText(Text);
  M.LoadFromXML(&doc);
}

// Gives the message of a failed load, or a marker text when nothing was thrown, so a load that
// wrongly succeeds shows up in the comparison. Exceptions outside the rtl::Exception family pass
// through and fail the test.
QString LoadError(TAccessManager& M, const QString& Text) {
  try {
    Load(M, Text);
  } catch (const rtl::Exception& e) {
    return e.Message();
  }
  return QStringLiteral("<no error>");
}

// An action that carries its own market and a mask of order methods. The market is writable
// because UpdateAccessible hides an action by changing it.
class ContextAction : public QAction, public IAccessContextAction {
public:
  ContextAction(const QString& Name, TVyxMarketType Market, uint32_t Methods, QObject* Parent = nullptr)
      : QAction(Parent), fMarket(Market), fMethods(Methods) {
    setObjectName(Name);
  }
  TVyxMarketType AccessMarket() const override { return fMarket; }
  void SetAccessMarket(TVyxMarketType Market) override { fMarket = Market; }
  uint32_t AccessOrderMethods() const override { return fMethods; }

private:
  TVyxMarketType fMarket;
  uint32_t fMethods;
};

// An action made of other actions, which it does not own. An item may be null, and the index is
// used unchecked, so callers stay below AccessItemCount.
class MultiAction : public QAction, public IAccessMultiAction {
public:
  explicit MultiAction(QList<QAction*> Items) : fItems(std::move(Items)) {}
  int AccessItemCount() const override { return int(fItems.size()); }
  QAction* AccessItemAction(int Index) const override { return fItems[Index]; }

private:
  QList<QAction*> fItems;
};

// A parent object that decides for its actions: it admits FirmManager alone and counts the
// questions, so a test can tell whether the manager consulted it or answered by itself.
class DecidingOwner : public QObject, public IExtAccessManager {
public:
  bool Accessible(QAction*, const QString& aUserRole) override {
    ++fAsked;
    return aUserRole == QLatin1String("FirmManager");
  }
  int fAsked = 0;
};

class AccessManagerTest : public ::testing::Test {
protected:
  // Each fixture test starts with the four roles loaded and no user role set up.
  void SetUp() override {
    EnsureQtApplication();
    Load(fManager, QString::fromUtf8(kRoleFile));
  }
  TAccessManager fManager;
};

}  // namespace

TEST_F(AccessManagerTest, LoadsRolesWithAliasesTargetsAndTexts) {
  ASSERT_EQ(fManager.Roles().Count(), 4);
  // An alias finds its role, ignoring case: "broker" matches the alias Broker of Trader.
  const TUserRole* trader = fManager.Roles().Find(QStringLiteral("broker"));
  ASSERT_NE(trader, nullptr);
  EXPECT_EQ(trader->Name(), QStringLiteral("Trader"));
  EXPECT_EQ(trader->Target(), QStringLiteral("FirmManager"));
  // The index is the zero-based position in the file, and Trader is the second role.
  EXPECT_EQ(trader->Index(), 1);
  EXPECT_EQ(trader->Caption(), QStringLiteral("Trader"));  // no text in the language: the id
  const TUserRole* manager = fManager.Roles().Find(QStringLiteral("FirmManager"));
  // A role without a Target attribute is its own target.
  EXPECT_EQ(manager->Target(), QStringLiteral("FirmManager"));
  EXPECT_EQ(manager->Caption(), QStringLiteral("Manager"));
  EXPECT_EQ(manager->Description(), QStringLiteral("Firm manager"));
  const TUserRole* investor = fManager.Roles().Find(QStringLiteral("Investor"));
  EXPECT_EQ(investor->Caption(), QStringLiteral("Buys"));  // no caption: the description
  // Disabling a role does not remove it from the list; it is still found and reports its state.
  EXPECT_FALSE(fManager.Roles().Find(QStringLiteral("TechAdmin"))->Enabled());
}

TEST_F(AccessManagerTest, TargetGrantsAndMinusExcludes) {
  QAction managers;
  managers.setObjectName(QStringLiteral("actManagers"));
  QAction noTraders;
  noTraders.setObjectName(QStringLiteral("actNoTraders"));
  // Trader is not listed for actManagers, but its target FirmManager is, and that is enough.
  EXPECT_TRUE(fManager.Accessible(&managers, QStringLiteral("Trader")));
  EXPECT_TRUE(fManager.Accessible(&noTraders, QStringLiteral("FirmManager")));
  // The target would grant this action too, but the "-Trader" entry outweighs it. FirmManager
  // itself stays allowed.
  EXPECT_FALSE(fManager.Accessible(&noTraders, QStringLiteral("Trader")));
  EXPECT_FALSE(fManager.Accessible(&managers, QStringLiteral("Investor")));
  // With no action there is nothing to restrict, so the answer is yes for a role that was just
  // refused.
  EXPECT_TRUE(fManager.Accessible(nullptr, QStringLiteral("Investor")));
}

TEST_F(AccessManagerTest, UnlistedActionIsAccessibleUnlessItsOwnerDecides) {
  QAction plain;
  plain.setObjectName(QStringLiteral("actUnlisted"));
  EXPECT_TRUE(fManager.Accessible(&plain, QStringLiteral("Investor")));
  // An action without a file entry, and without access interfaces of its own, does not count as
  // sensitive.
  EXPECT_FALSE(fManager.Sensitive(&plain));

  DecidingOwner owner;
  // The parent is what links the action to its deciding owner; it also deletes the action at the
  // end of the test.
  QAction* owned = new QAction(&owner);
  owned->setObjectName(QStringLiteral("actUnlisted"));
  EXPECT_FALSE(fManager.Accessible(owned, QStringLiteral("Investor")));
  EXPECT_TRUE(fManager.Accessible(owned, QStringLiteral("FirmManager")));
  // One question for each of the two calls above, so neither answer was made without the owner.
  EXPECT_EQ(owner.fAsked, 2);
  // A listed action is decided by the file, not by the owner.
  owned->setObjectName(QStringLiteral("actManagers"));
  // The owner would refuse Trader, so this yes can only come from the file, and the unchanged
  // count confirms it.
  EXPECT_TRUE(fManager.Accessible(owned, QStringLiteral("Trader")));
  EXPECT_EQ(owner.fAsked, 2);
}

TEST_F(AccessManagerTest, RoleFileErrorsLeaveTheManagerEmpty) {
  struct Case {
    const char* xml;
    const char* error;
  };
  // Each broken file is paired with its exact message. A missing role is reported as written, with
  // its minus sign. Role ids collide ignoring case, as "A" and "a" do, and aliases share one name
  // space with ids, so the alias B clashes with the role B.
  const Case cases[] = {
      {"<Other><Roles/><Groups/><Actions/></Other>", "Invalid root of role-file"},
      {"<RolePerms><Roles><Role Id='A'/></Roles><Groups><Group Id='G'><Role Id='B'/></Group></Groups><Actions/>"
       "</RolePerms>",
       "Group \"G\": role \"B\" not found"},
      {"<RolePerms><Roles><Role Id='A'/></Roles><Groups><Group Id='G'/></Groups><Actions/></RolePerms>",
       "Empty group \"G\""},
      {"<RolePerms><Roles><Role Id='A'/></Roles><Groups/><Actions><Action Id='X'><Role Id='-B'/></Action>"
       "</Actions></RolePerms>",
       "Action \"X\": role \"-B\" not found"},
      {"<RolePerms><Roles><Role Id='A'/></Roles><Groups/><Actions><Action Id='X'/></Actions></RolePerms>",
       "Empty action perms \"X\""},
      {"<RolePerms><Roles><Role Id='A'/><Role Id='a'/></Roles><Groups/><Actions/></RolePerms>",
       "String list does not allow duplicates"},
      {"<RolePerms><Roles><Role Id='A' Alias='B'/><Role Id='B'/></Roles><Groups/><Actions/></RolePerms>",
       "String list does not allow duplicates"},
  };
  for (const Case& c : cases) {
    // A good file and a logon come first in every round, so the empty lists and zero user type
    // below prove that the failed load cleared them, not that they were never filled.
    Load(fManager, QString::fromUtf8(kRoleFile));
    fManager.SetupUserRole(1, 0, QStringLiteral("Trader"));
    EXPECT_EQ(LoadError(fManager, QString::fromUtf8(c.xml)), QString::fromUtf8(c.error)) << c.xml;
    EXPECT_EQ(fManager.Roles().Count(), 0) << c.xml;
    EXPECT_EQ(fManager.Groups().Count(), 0) << c.xml;
    EXPECT_EQ(fManager.Actions().Count(), 0) << c.xml;
    EXPECT_EQ(fManager.UserRoleSafe(), QString()) << c.xml;
    EXPECT_EQ(fManager.UserType(), 0u) << c.xml;
  }
  // A missing required element or id fails too, and so does no document.
  EXPECT_NE(LoadError(fManager, QStringLiteral("<RolePerms><Roles/><Actions/></RolePerms>")),
            QStringLiteral("<no error>"));
  // A role without an Id is rejected even when the three sections are present.
  EXPECT_NE(LoadError(fManager, QStringLiteral("<RolePerms><Roles><Role/></Roles><Groups/><Actions/></RolePerms>")),
            QStringLiteral("<no error>"));
  // A null document raises the manager's own error type.
  EXPECT_THROW(fManager.LoadFromXML(nullptr), EAccessError);
}

TEST_F(AccessManagerTest, UserTypeWithOnlyInspectorBitGivesNoRole) {
  // 0x2000 alone is the inspector's code, which without equities names no role.
  EXPECT_EQ(fManager.RoleCode(0x2000, 0), 10);
  // With no role to name, UserRoleSafe returns an empty string, while UserRole and AmI throw.
  // Callers that may run before a role is known need the safe form.
  fManager.SetupUserRole(0x2000, 0, QString());
  EXPECT_EQ(fManager.UserRoleSafe(), QString());
  EXPECT_THROW(fManager.UserRole(), EAccessError);
  EXPECT_THROW(fManager.AmI(QStringLiteral("Trader")), EAccessError);
  // The overload that takes the bits answers "Unknown" for the same input where the one without
  // arguments throws.
  EXPECT_EQ(fManager.UserRole(0x2000, 0, QString()), QStringLiteral("Unknown"));
}

TEST_F(AccessManagerTest, DisabledRoleIsNotInForceButStillAnswered) {
  fManager.SetupUserRole(0x8000, 0, QString());  // the technical administrator's code
  // TechAdmin is disabled in the role file, so the logon leaves no role in force; the overload
  // that takes the bits still names it.
  EXPECT_EQ(fManager.UserRoleSafe(), QString());
  EXPECT_EQ(fManager.UserRole(0x8000, 0, QString()), QStringLiteral("TechAdmin"));
}

TEST_F(AccessManagerTest, SetupUserRoleTwiceMustKeepTheLogonData) {
  fManager.SetupUserRole(1, 0, QStringLiteral("Dealer"));
  // The alias given at logon is turned into the role's id.
  EXPECT_EQ(fManager.UserRole(), QStringLiteral("Trader"));
  // Repeating the same logon data is harmless; changing the user type from 1 to 3 is an assertion
  // failure.
  EXPECT_NO_THROW(fManager.SetupUserRole(1, 0, QStringLiteral("Dealer")));
  try {
    // Written as try and catch because the start of the message is checked as well as the type;
    // reaching the next line means nothing was thrown.
    fManager.SetupUserRole(3, 0, QStringLiteral("Dealer"));
    ADD_FAILURE() << "no assertion";
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_TRUE(e.Message().startsWith(QStringLiteral("User type has changed after logon"))) << e.what();
  }
  // A new role file forgets the logon data.
  Load(fManager, QString::fromUtf8(kRoleFile));
  // Type 3 was refused before the reload and is accepted now. With an empty role name the role
  // comes from the bits, and 3 gives FirmManager.
  EXPECT_NO_THROW(fManager.SetupUserRole(3, 0, QString()));
  EXPECT_EQ(fManager.UserRole(), QStringLiteral("FirmManager"));
}

TEST_F(AccessManagerTest, AmIMemberOfAndOverride) {
  fManager.SetupUserRole(1, 0, QStringLiteral("Trader"));
  // AmI ignores case and also says yes for the target, so a Trader counts as a FirmManager as
  // well.
  EXPECT_TRUE(fManager.AmI(QStringLiteral("trader")));
  EXPECT_TRUE(fManager.AmI(QStringLiteral("FirmManager")));
  EXPECT_FALSE(fManager.AmI(QStringLiteral("Investor")));
  EXPECT_TRUE(fManager.MemberOf(QStringLiteral("Managers")));  // through the target
  EXPECT_FALSE(fManager.MemberOf(QStringLiteral("Traders")));  // lists the alias, not the target
  EXPECT_TRUE(fManager.HasGroup(QStringLiteral("managers")));
  try {
    // An unknown group is an error, not a plain "no", so a misspelt group name cannot pass as
    // missing membership.
    fManager.MemberOf(QStringLiteral("Nobody"));
    ADD_FAILURE() << "no error";
  } catch (const EAccessError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Group \"Nobody\" not found"));
  }
  try {
    // An override must name a loaded role.
    fManager.OverrideUserRole(QStringLiteral("Ghost"));
    ADD_FAILURE() << "no error";
  } catch (const EAccessError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Overriden role \"Ghost\" not found"));
  }
  // A valid override replaces the role from the logon, here Trader.
  fManager.OverrideUserRole(QStringLiteral("Investor"));
  EXPECT_EQ(fManager.UserRole(), QStringLiteral("Investor"));
}

TEST_F(AccessManagerTest, ContextActionsByMarketAndOrderMethods) {
  fManager.SetupUserRole(1, 0, QStringLiteral("Investor"));
  const TVyxMarketTypes equities{table::mktEquities};
  struct Case {
    TVyxMarketType market;
    uint32_t methods;
    TVyxMarketTypes markets;
    uint32_t orderMethods;
    bool expect;
  };
  // The action's market must be among those asked for, and mktAnything on either side matches,
  // except that an action on mktNone is refused even then. A non-zero method mask must share a bit
  // with the request: 6 & 1 is 0 and is refused, 6 & 2 is 2 and is accepted.
  const Case cases[] = {
      {table::mktAnything, 0, {}, 0, true},
      {table::mktEquities, 0, equities, 0, true},
      {table::mktEquities, 0, {table::mktFO}, 0, false},
      {table::mktEquities, 0, {table::mktAnything}, 0, true},
      {table::mktNone, 0, {table::mktAnything}, 0, false},
      {table::mktEquities, 6, equities, 1, false},
      {table::mktEquities, 6, equities, 2, true},
      {table::mktAnything, 4, {}, 4, true},
  };
  for (const Case& c : cases) {
    ContextAction action(QStringLiteral("actContext"), c.market, c.methods);
    EXPECT_EQ(fManager.Accessible(&action, c.markets, c.orderMethods), c.expect) << int(c.market) << " " << c.methods;
    // The file does not list this action; carrying a market and methods is enough to make it
    // sensitive.
    EXPECT_TRUE(fManager.Sensitive(&action));
  }
  ContextAction fo(QStringLiteral("actFo"), table::mktFO, 0);
  ContextAction eq(QStringLiteral("actEq"), table::mktEquities, 0);
  // One accessible item makes the whole action accessible, and the null item is passed over. For
  // equities the second real item matches; for currency neither does.
  MultiAction multi({nullptr, &fo, &eq});
  EXPECT_TRUE(fManager.Accessible(&multi, equities, 0));
  EXPECT_FALSE(fManager.Accessible(&multi, {table::mktCurrency}, 0));
  EXPECT_TRUE(fManager.Sensitive(&multi));

  table::TContainedAction contained;
  // The action starts enabled and is switched off only by its update handler, so the refusal below
  // shows that the handler's result counts.
  contained.OnUpdate = [](table::TContainedAction* Sender) { Sender->setEnabled(false); };
  EXPECT_FALSE(fManager.Accessible(&contained, equities, 0));
  QAction plain;
  EXPECT_TRUE(fManager.Accessible(&plain, equities, 0));
  // A listed action the role may not use stays out whatever the market.
  ContextAction admin(QStringLiteral("actAdmin"), table::mktAnything, 0);
  // Only TechAdmin is listed for actAdmin. The market would match, but an Investor fails the
  // file's check.
  EXPECT_FALSE(fManager.Accessible(&admin, equities, 0));
}

TEST_F(AccessManagerTest, UpdateAccessibleHidesAndRestoresTheMarket) {
  fManager.SetupUserRole(1, 0, QStringLiteral("Investor"));
  ContextAction action(QStringLiteral("actHide"), table::mktCurrency, 0);
  // Hiding works by setting the market to mktNone, which matches no request; the old market has to
  // be remembered for the way back.
  fManager.UpdateAccessible(&action, false);
  EXPECT_EQ(action.AccessMarket(), table::mktNone);
  EXPECT_FALSE(fManager.Accessible(&action));
  // Hiding twice must not store mktNone as the market to restore, or the action would stay hidden
  // for good after the next line.
  fManager.UpdateAccessible(&action, false);
  fManager.UpdateAccessible(&action, true);
  EXPECT_EQ(action.AccessMarket(), table::mktCurrency);
  EXPECT_TRUE(fManager.Accessible(&action));
}

TEST(AccessManagerBits, RoleCodeFromUserAndFirmBits) {
  struct Case {
    uint32_t user;
    uint32_t firm;
    TVyxMarketTypes marketType;
    TVyxMarketTypes known;
    int code;
  };
  const TVyxMarketTypes none;
  const TVyxMarketTypes fo{table::mktFO};
  const TVyxMarketTypes deposits{table::mktDeposits};
  const TVyxMarketTypes currency{table::mktCurrency};
  // The same user bits give different codes by context. 0x1 alone gives 0 on mktFO but 13 with no
  // market type, and 19 when the firm has bit 0x4. 0x1100 gives 4, but 0 once deposits are a known
  // market. Many rows set several bits at once, so they also pin which rule is tried first;
  // reordering the rules breaks them.
  const Case cases[] = {
      // Futures and commodities, in order.
      {0x4000 | 0x8000, 0, fo, none, 22},
      {0x2100, 0, fo, none, 2},
      {0x40, 0, fo, none, 24},
      {0x100000, 0, fo, none, 23},
      {0x10000, 0, fo, none, 11},
      {0x8000, 0, {table::mktCommodity}, none, 13},
      {0x200, 0, fo, none, 14},
      {0x1, 0, fo, none, 0},
      // The other markets, line by line.
      {0x8000, 0, none, none, 1},
      {0x801200, 0, none, none, 1},
      {0x1200, 0, none, none, 2},
      {0x1100, 0, none, none, 4},
      {0x10001000, 0, none, none, 5},
      {0x800040 | 0x1000, 0, none, none, 6},
      {0x801000, 0, none, none, 3},
      {0x1100, 0, none, deposits, 0},    // depositaries skip the administrators
      {0x1101, 0x80, none, none, 13},     // so does a central-bank user
      {0x800000, 0, none, none, 6},
      {0x800000, 0, none, deposits, 0},
      {0x6200, 0x80, none, none, 9},
      {0x4200, 0x80, none, currency, 9},
      {0x4200, 0x80, none, none, 0},
      {0x6200, 0x80, none, deposits, 21},
      {0x6200, 0x1080, none, deposits, 9},
      {0x22C0, 0, none, none, 7},
      {0x2240, 0, none, none, 8},
      {0x2000, 0, none, none, 10},
      {0x1, 0x4, none, none, 19},
      {0x1, 0x20000, none, none, 17},
      {0x1, 0x100, none, none, 14},
      {0x8000001, 0, none, none, 18},
      {0x3, 0, none, none, 11},
      {0x80001, 0, none, none, 12},
      {0x1, 0, none, none, 13},
      {0x8, 0, none, none, 15},
      {0x4, 0, none, none, 20},
      {0x40000, 0, none, none, 16},
      {0x40, 0, none, none, 14},
      {0x0, 0, none, none, 0},
  };
  for (const Case& c : cases) {
    // A new manager for each row keeps one row's market settings out of the next.
    TAccessManager m;
    m.SetMarketType(c.marketType);
    const TVyxMarketTypes known = c.known;
    // The known markets come through a callback, which holds its own copy of the row's set.
    m.SetKnownMarketTypesSource([known] { return known; });
    EXPECT_EQ(m.RoleCode(c.user, c.firm), c.code) << std::hex << c.user << " " << c.firm;
  }
}

TEST(AccessManagerBits, FirmKindFromFirmBits) {
  struct Case {
    uint32_t firm;
    TVyxMarketTypes marketType;
    TVyxMarketTypes known;
    TFirmKind kind;
  };
  const TVyxMarketTypes none;
  const TVyxMarketTypes fo{table::mktFO};
  const TVyxMarketTypes deposits{table::mktDeposits};
  // Rows with several bits fix the precedence. On mktFO, 0x800 is a clearing house, but adding 0x8
  // makes it an exchange. The top bits refine a member: 0x400 alone is fkFoMember, and with
  // 0x10000000 it is fkFoMemberGTM. With deposits known, 0x80 means an auction owner unless 0x1000
  // is set as well.
  const Case cases[] = {
      {0x800, fo, none, fkFoClearingHouse},
      {0x808, fo, none, fkExchange},
      {0x1000, {table::mktCommodity}, none, fkTechnicalCenter},
      {0x80, fo, none, fkCentralBank},
      {0x1, fo, none, fkFoWatcher},
      {0x400, fo, none, fkFoMember},
      {0x70000400, fo, none, fkFoMemberICM},
      {0x30000400, fo, none, fkFoMemberITM},
      {0x50000400, fo, none, fkFoMemberGCM},
      {0x10000400, fo, none, fkFoMemberGTM},
      {0x2, fo, none, fkUnknown},
      {0x20000, none, none, fkCorporate},
      {0x8000, none, none, fkTechnicalCenter},
      {0x100, none, none, fkInvestor},
      {0x80, none, none, fkCentralBank},
      {0x80, none, deposits, fkAuctionOwner},
      {0x1080, none, deposits, fkCentralBank},
      {0x8, none, none, fkExchange},
      {0x201, none, none, fkFinInst},
      {0x3, {table::mktAuction}, none, fkAuctionOwner},
      {0x3, none, none, fkMember},
      {0x0, none, none, fkUnknown},
  };
  for (const Case& c : cases) {
    TAccessManager m;
    m.SetMarketType(c.marketType);
    const TVyxMarketTypes known = c.known;
    m.SetKnownMarketTypesSource([known] { return known; });
    EXPECT_EQ(m.FirmKind(c.firm), c.kind) << std::hex << c.firm;
  }
  // Both name tables are indexed by number, so an entry inserted in the middle would shift the
  // names after it. These two lines pin one place in each table.
  EXPECT_STREQ(sFirmKindNames[fkFoClearingHouse], "FoClrHouse");
  EXPECT_STREQ(sStandardRoleNames[24], "MarketWatch");
}

TEST(AccessManagerBuiltIn, CompiledInRoleFileLoadsAndAnswersGroups) {
  EnsureQtApplication();
  rtl::XmlDocument doc;
  doc.LoadFromBytes(BuiltInUserRoles());
  TAccessManager m;
  m.LoadFromXML(&doc);
  // The count would miss a renamed role and the lookups below would miss an extra one, so both are
  // checked.
  EXPECT_EQ(m.Roles().Count(), kStandardRoleCount);
  for (const char* name : sStandardRoleNames) EXPECT_NE(m.Roles().Find(QString::fromLatin1(name)), nullptr) << name;
  struct Case {
    uint32_t user;
    const char* role;
    bool admins, traders, tradingAdmins, transactions, wdAll;
  };
  // Trader and FirmManager differ only in the last group. TechCenter belongs to none of the five,
  // which also shows that a known group answers "no" without throwing.
  const Case cases[] = {
      {0x8000, "TechAdmin", true, false, true, true, false},
      {0x1, "Trader", false, true, false, true, false},
      {0x3, "FirmManager", false, true, false, true, true},
      {0x40000, "TechCenter", false, false, false, false, false},
  };
  for (const Case& c : cases) {
    TAccessManager fresh;
    // The same parsed document serves every manager, so loading must leave it unchanged.
    fresh.LoadFromXML(&doc);
    // No role name is given, so the role comes from the bits alone. TechAdmin is in force here,
    // unlike in the small role file, where it is disabled.
    fresh.SetupUserRole(c.user, 0, QString());
    EXPECT_EQ(fresh.UserRole(), QString::fromLatin1(c.role));
    EXPECT_EQ(fresh.MemberOf(QStringLiteral("Admins")), c.admins) << c.role;
    EXPECT_EQ(fresh.MemberOf(QStringLiteral("Traders")), c.traders) << c.role;
    EXPECT_EQ(fresh.MemberOf(QStringLiteral("TradingAdmins")), c.tradingAdmins) << c.role;
    EXPECT_EQ(fresh.MemberOf(QStringLiteral("TransactionsAllowed")), c.transactions) << c.role;
    EXPECT_EQ(fresh.MemberOf(QStringLiteral("WdAllHbOrders")), c.wdAll) << c.role;
  }
}
