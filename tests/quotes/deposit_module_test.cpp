// The deposit module without a session: the names of the auxiliary
// session's tables, the user's roles, and what its catalogue declares.
#include "quotes/deposit_module.h"

#include <gtest/gtest.h>

#include <QMenu>
#include <QtGlobal>

#include "controls/actions/display_actions.h"
#include "forms/forms_test_helpers.h"
#include "quotes/quotes_module.h"
#include "table/params.h"

namespace quotes {
namespace {

TEST(AuxTableName, APlainNameGoesToTheAuxiliarySessionAndANamedSessionStays) {
  struct Case {
    const char* name;
    const char* expect;
  };
  const Case cases[] = {
      {"DEPOSIT_SEC", "aux:DEPOSIT_SEC"},
      {"aux:DEPOSIT_BOARD", "aux:DEPOSIT_BOARD"},
      {"HB:SECUNIQ", "HB:SECUNIQ"},
      {":SECUNIQ", "aux::SECUNIQ"},  // a colon at the start names no session
      {"", "aux:"},
  };
  for (const Case& c : cases) EXPECT_EQ(AuxTableName(QString::fromLatin1(c.name)), QString::fromLatin1(c.expect)) << c.name;
}

// Collects the module's warnings.
QStringList* gWarnings = nullptr;
void CollectWarnings(QtMsgType Type, const QMessageLogContext& Context, const QString& Text) {
  if (gWarnings && Type == QtWarningMsg && QLatin1String(Context.category) == QLatin1String("drun.quotes.deposit"))
    *gWarnings << Text;
}

TEST(DepositModule, RoleNamesGiveTheirRolesAndAnUnknownNameNoneLoggedOnce) {
  EnsureFormsApplication();
  TmdlDeposit module;
  using controls::TVyxActionRoles;
  struct Case {
    const char* name;
    TVyxActionRoles roles;
    bool exchange;
  };
  const Case cases[] = {
      {"TechAdmin", {controls::apTechAdmin}, true},
      {"Rorede", {controls::apRorede}, true},
      {"ClearAdmin", {controls::apClearingAdmin}, false},
      {"RegRorede", {controls::apRegRorede}, true},
      {"ObserverExch", {controls::apRegRorede}, true},
      {"CentralBank", {controls::apCentralBank}, false},
      {"FirmManager", {controls::apFirmManager}, false},
      {"Trader", {controls::apTrader}, false},
      {"Investor", {controls::apInvestor}, false},
      {"SuperVisor", {}, false},  // not a market supervisor just because it is unknown
      {"trader", {}, false},      // names compare exactly
      {"", {}, false},
  };
  QStringList warnings;
  gWarnings = &warnings;
  const QtMessageHandler previous = qInstallMessageHandler(CollectWarnings);
  for (const Case& c : cases) EXPECT_EQ(module.UserRoleSet(QString::fromLatin1(c.name)), c.roles) << c.name;
  // Asked again, after another name in between: still none, and no second report.
  EXPECT_EQ(module.UserRoleSet(QStringLiteral("SuperVisor")), TVyxActionRoles());
  module.UserRoleSet(QStringLiteral("Trader"));
  EXPECT_EQ(module.UserRoleSet(QStringLiteral("SuperVisor")), TVyxActionRoles());
  qInstallMessageHandler(previous);
  gWarnings = nullptr;
  EXPECT_EQ(warnings.size(), 2) << warnings.join(u'\n').toStdString();
  EXPECT_TRUE(warnings.value(0).contains(QStringLiteral("SuperVisor")));
  EXPECT_TRUE(warnings.value(1).contains(QStringLiteral("trader")));
}

TEST(DepositModule, TheCatalogueReadsTheAuxiliaryStoreAndGivesTheAcceptEntryTheTradingRoles) {
  EnsureFormsApplication();
  TmdlDeposit module;
  EXPECT_EQ(TmdlDeposit::Instance(), &module);
  ASSERT_NE(module.Quotes(), nullptr);
  EXPECT_EQ(TmdlQuotes::Instance(), module.Quotes());

  for (const char* name : {"DepDeposits", "DepDepositDetl", "DepDepositTrades", "DepOrderbook", "DepSecs", "DepFirms",
                           "DepUsers", "DepTradeTime"}) {
    auto* browse = qobject_cast<controls::TVyxBrowseAction*>(module.Action(QString::fromLatin1(name)));
    ASSERT_NE(browse, nullptr) << name;
    EXPECT_EQ(browse->Store(), QStringLiteral("AUX")) << name;
    if (QLatin1String(name) != QLatin1String("DepTradeTime"))
      EXPECT_NE(browse->Actions(), nullptr) << name << " has its context menu";
  }
  for (const char* name : {"DepFirmSusp", "DepUserUnsusp"}) {
    auto* execute = qobject_cast<controls::TVyxExecuteAction*>(module.Action(QString::fromLatin1(name)));
    ASSERT_NE(execute, nullptr) << name;
    EXPECT_EQ(execute->Store(), QStringLiteral("AUX"));
    EXPECT_TRUE(execute->Transaction().startsWith(QStringLiteral("aux:OPR_")));
    EXPECT_EQ(execute->Browsers()->Count(), 1);
  }
  // The accept entry is a trading one, as the other deposit entries are.
  const controls::TVyxActionRoles trading{controls::apFirmManager, controls::apTrader};
  for (const char* name : {"DepNegdealAccept", "DepOrderEnter", "DepNegdealEnterCtx"})
    EXPECT_EQ(module.Action(QString::fromLatin1(name))->Roles(), trading) << name;

  // The order book's board is kept with a layout and left out of comparisons.
  table::TVyxParam* board = module.Action(QStringLiteral("DepOrderbook"))->Params()->Find(QStringLiteral("SECBOARD"));
  ASSERT_NE(board, nullptr);
  EXPECT_TRUE(board->Options().Contains(table::poStorable));
  EXPECT_TRUE(board->Options().Contains(table::poNoCompare));
  EXPECT_EQ(module.Action(QStringLiteral("DepOrderCopy"))->ImageIndex(), 172);
  EXPECT_EQ(module.Action(QStringLiteral("DepSecs"))->Market(), table::mktNone);
  EXPECT_EQ(module.Action(QStringLiteral("DepDeposits"))->Market(), table::mktEquities);

  // Its popup menu holds the items the main window's menus take.
  ASSERT_NE(module.MainMenu(), nullptr);
  QStringList items;
  for (QAction* a : module.MainMenu()->actions()) items << a->objectName();
  for (const char* name : {"miDeposits", "miDepOrderbookMenu", "miClassicDepositsSeparator", "miDepTradeTime"})
    EXPECT_TRUE(items.contains(QString::fromLatin1(name))) << name;
}

}  // namespace
}  // namespace quotes
