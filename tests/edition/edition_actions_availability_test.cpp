// Which of the edition's entries a user sees: the state pass over the shared
// and the edition's catalogues, for a role, the session's markets and the
// order methods its selected boards offer together. Entries of no market
// (mktNone) never show; an entry shows while some board offers one of its
// order methods and hides again when none does; the roles keep their limits
// whatever the boards offer.
#include "edition/edition_actions.h"
#include "edition_test_text.h"

#include <QAction>
#include <gtest/gtest.h>

#include "controls/actions/context_action.h"
#include "forms/forms_test_helpers.h"
#include "foundation/application/action_lists.h"
#include "shell/main_action_states.h"
#include "shell/main_actions.h"

namespace edition {
namespace {

using test::S;

struct FakeHost : shell::IActionStateHost {
  void ReadActionStates(shell::TActionStateInputs& Inputs) override { Inputs = In; }
  shell::TActionStateInputs In;
};

class EditionAvailability : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    shell::AddMainActions(&fOwner, fList);
    QList<shell::TCatalogueItemRef> unresolved;
    shell::LoadActionCatalogues(EditionCatalogues(), &fOwner, fList, unresolved);
    fStates.Bind(fList, {});
    fHost.In.ClientState = 4;
    fHost.In.Initialized = true;
  }
  // One pass for the role, the session's markets and the boards' methods.
  void Pass(const char* Role, table::TVyxMarketTypes Markets, uint32_t Methods) {
    fStates.SetUserRole(S(Role));
    fHost.In.Markets = Markets;
    fHost.In.OrderMethods = Methods;
    fStates.Refresh(fHost);
  }
  bool Shown(const char* Name) const {
    QAction* action = shell::FindMainAction(fList, S(Name));
    EXPECT_NE(action, nullptr) << Name;
    return action && action->isVisible();
  }

  QObject fOwner;
  foundation::TActionList fList;
  shell::TMainActionStates fStates;
  FakeHost fHost;
};

constexpr uint32_t kEveryMethod = 0xFFFFFFFFu;
const table::TVyxMarketTypes kEquities{table::mktEquities};

TEST_F(EditionAvailability, ByRoleMarketAndTheBoardsOrderMethods) {
  struct Case {
    const char* role;
    table::TVyxMarketTypes markets;
    uint32_t methods;
    const char* action;
    bool shown;
  };
  const Case cases[] = {
      {"Trader", kEquities, kEveryMethod, "OrderFromMenu", true},
      {"Trader", kEquities, kEveryMethod, "QuoteFromMenu", true},
      // Entries of no market never show, whatever the boards offer.
      {"Trader", kEquities, kEveryMethod, "ExtRepoQuoteFromBook", false},
      {"Trader", kEquities, kEveryMethod, "CcpRepoListOrderFromMenu", false},
      {"Trader", kEquities, kEveryMethod, "CcpRepoListOrderFromToolbar", false},
      // The over-the-counter entries likewise.
      {"FirmManager", kEquities, kEveryMethod, "ExtTradeWdOwn", false},
      {"FirmManager", kEquities, kEveryMethod, "ExtTradeWdAll", false},
      {"TechAdmin", kEquities, kEveryMethod, "AdminWdFirmExtTrades", false},
      // Boards without quotes (bit 0x10000) hide the quote entries.
      {"Trader", kEquities, 0x3 | 0x4 | 0x8, "QuoteFromMenu", false},
      {"Trader", kEquities, 0x3 | 0x4 | 0x8, "QuoteFromBook", false},
      {"Trader", kEquities, 0x3 | 0x4 | 0x8, "QuoteLink", false},
      {"Trader", kEquities, 0x3 | 0x4 | 0x8, "WdQuote", false},
      {"Trader", kEquities, 0x3 | 0x4 | 0x8, "OrderFromMenu", true},
      // Some board offering one of the entry's bits is enough.
      {"Trader", kEquities, 0x10000000, "EditQuote", true},
      {"Trader", kEquities, 0x10000000, "ExtRepoQuoteFromMenu", true},
      {"Trader", kEquities, 0x10000000, "QuoteFromMenu", false},
      {"Trader", kEquities, 0x200000, "NegdealWdNB", true},
      {"Trader", kEquities, 0x3, "NegdealWdNB", false},
      // An entry of the securities market hides outside it; one of any market stays.
      {"Trader", {table::mktCurrency}, kEveryMethod, "OrderFromMenu", false},
      {"Trader", {table::mktCurrency}, kEveryMethod, "FilterByBankAcc", true},
      // Roles: the administrators' entries are theirs only.
      {"Trader", kEquities, kEveryMethod, "AdminWdFirmOrders", false},
      {"Trader", kEquities, kEveryMethod, "WdOrdersAll", false},
      {"Trader", kEquities, kEveryMethod, "WdOrdersOwn", false},
      {"FirmManager", kEquities, kEveryMethod, "WdOrdersOwn", true},
      {"TechAdmin", kEquities, kEveryMethod, "AdminWdFirmOrders", true},
      {"TechAdmin", kEquities, kEveryMethod, "OrderFromMenu", true},
      {"TechAdmin", kEquities, kEveryMethod, "QuoteFromMenu", false},
      {"TechAdmin", kEquities, kEveryMethod, "WdQuote", true},
  };
  for (const Case& c : cases) {
    Pass(c.role, c.markets, c.methods);
    EXPECT_EQ(Shown(c.action), c.shown) << c.role << ' ' << c.action << " 0x" << std::hex << c.methods;
  }
}

TEST_F(EditionAvailability, ATraderSeesNoAdministratorEntry) {
  Pass("Trader", kEquities, kEveryMethod);
  // The administrators' groups of several withdrawals carry no roles: they
  // live in the administrator's menu and tool bar, which a trader never sees.
  int entries = 0;
  for (QAction* action : fList.Actions()) {
    const QString category = action->property("Category").toString();
    if (!qobject_cast<controls::TVyxContextAction*>(action)) continue;
    // Liquidation netting is limited to no role: it stays in the firms' menu
    // of every user, and its dialog decides.
    if (action->objectName() == QLatin1String("LiqNetting")) continue;
    if (category == QLatin1String("Actions.Admin") || category.startsWith(QLatin1String("Admin."))) {
      EXPECT_FALSE(action->isVisible()) << action->objectName().toStdString();
      ++entries;
    }
  }
  EXPECT_GT(entries, 5);
}

TEST_F(EditionAvailability, AnEntryHiddenForTheBoardsShowsAgainWhenABoardOffersItsMethods) {
  Pass("Trader", kEquities, 0x3);
  EXPECT_FALSE(Shown("QuoteFromMenu"));
  Pass("Trader", kEquities, 0x3 | 0x10000);
  EXPECT_TRUE(Shown("QuoteFromMenu"));
  // The role's limit holds when the boards offer the methods again.
  Pass("Trader", kEquities, 0x3);
  EXPECT_FALSE(Shown("AdminWdFirmOrders"));
  Pass("Trader", kEquities, kEveryMethod);
  EXPECT_FALSE(Shown("AdminWdFirmOrders"));
  // What the rights hid, the pass does not show.
  QAction* order = shell::FindMainAction(fList, S("OrderFromMenu"));
  order->setVisible(false);
  fStates.RightsApplied();
  Pass("Trader", kEquities, kEveryMethod);
  EXPECT_FALSE(order->isVisible());
}

}  // namespace
}  // namespace edition
