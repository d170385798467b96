// The positions module over the simulated market, made before the edition's
// main window as the program makes it: what it keeps when the store is
// created, the tables it asks for when the session opens and in which order,
// the collateral view that lives with the session, the helpers freed with
// the store, the provider it hands out, and which bank accounts it may
// calculate for.
#include "edition/positions_module.h"

#include <gtest/gtest.h>

#include "edition/edition_main.h"
#include "edition/utl_provider.h"
#include "forms/forms_test_helpers.h"
#include "foundation/application/broadcasts.h"
#include "main_window_test_kit.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/view.h"
#include "edition_test_text.h"

namespace edition {
namespace positions_module_test {

using ::edition::test::S;

// The module with its session loads written down as "TABLE complete".
class LoggingPositions : public TmdlPositions {
public:
  using TmdlPositions::TmdlPositions;
  QStringList Loads;

protected:
  void LoadTableAndRefresh(const QString& TableName, bool Complete) override {
    Loads << TableName + (Complete ? QStringLiteral(" complete") : QStringLiteral(" partial"));
    TmdlPositions::LoadTableAndRefresh(TableName, Complete);
  }
};

class AdminWindow : public TfmMain {
public:
  using TfmMain::TfmMain;
  bool IsAdministrator() override { return Admin; }
  bool Admin = false;
};

class PositionsModule : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    marketdata::ApplyEditionStoreSettings();
    module = std::make_unique<LoggingPositions>();
    module->CompleteCreation();
    kit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
      return forms::CreateForm<AdminWindow>(std::move(Neighbours));
    };
    kit.Start();
  }
  void TearDown() override {
    kit.Finish();
    module.reset();
  }
  void Send(foundation::TBroadcastingReason Reason) {
    foundation::TBroadcast broadcast(Reason);
    module->HandleBroadcast(&broadcast);
  }
  AdminWindow& Window() { return static_cast<AdminWindow&>(*kit.Window); }
  table::TVyxTable* Table(const char* Name) { return kit.Window->IvraManagerObject()->FindVyxTable(S(Name)); }

  std::unique_ptr<LoggingPositions> module;
  mwtest::MainWindowKit kit;
};

TEST_F(PositionsModule, FollowsTheSessionFromStoreToStore) {
  EXPECT_EQ(TmdlPositions::Instance(), module.get());
  EXPECT_EQ(module->GetPositionLoader(), nullptr);
  ASSERT_TRUE(kit.Logon());

  // Store created: the tables through the main window's actions, the
  // optional ones, the helpers and the loader over them.
  ASSERT_NE(module->FirmsTable(), nullptr);
  EXPECT_EQ(module->FirmsTable()->Name(), S("FIRMS"));
  EXPECT_EQ(module->BankAccs()->Table()->Name(), S("BANKACC"));
  EXPECT_EQ(module->TrdAccs()->Table()->Name(), S("TRDACC"));
  EXPECT_EQ(module->RiskTrdAccs()->Table()->Name(), S("TRDACC"));
  EXPECT_NE(module->SettleCodesTable(), nullptr);
  ASSERT_NE(module->PosnTypeTable(), nullptr);
  EXPECT_EQ(module->cPosnTypeTag()->Name(), S("POSITIONTAG"));
  EXPECT_EQ(module->OrdersTable()->Name(), S("ORDERS"));
  EXPECT_EQ(module->NegdealsTable()->Name(), S("NEGDEALS"));
  EXPECT_TRUE(module->NegdealsColumns().IsNegdeal);
  EXPECT_NE(module->Securities(), nullptr);
  EXPECT_TRUE(module->CanCalculateUTL());
  risk::TPositionLoader* loader = module->GetPositionLoader();
  ASSERT_NE(loader, nullptr);
  EXPECT_EQ(risk::TPositionLoader::Instance(), loader);
  EXPECT_EQ(loader->Positions, module->Positions());
  EXPECT_EQ(loader->Holdings, module->Holdings());
  EXPECT_EQ(loader->RmHold, module->WealthBuilder()->RmHold());
  EXPECT_EQ(loader->RmPosn, module->WealthBuilder()->RmPosn());
  EXPECT_EQ(loader->SecAccInt, module->DomainBuilder()->SecAccInt());
  // The simulated percent-risk table has no low, central and high rates.
  EXPECT_FALSE(module->DomainBuilder()->PercentRisk()->BasePointsOnly());

  // Session opened: the loads in order (the market has full-covered ranges
  // and bank-account full-covered limits, and a trader's firm is no
  // corporate one).
  EXPECT_EQ(module->Loads, QStringList({"SECURITIES complete", "FIRMS complete", "BANKACC complete", "TRDACC complete",
                                        "POSTYPE partial", "BANKACC_FULLCOVERED_LIMITS complete",
                                        "RM_FULLCOVERED_RANGE complete", "ORDERS partial", "NEGDEALS partial"}));
  // TRDACC has FIRMUSE and no CCP account: the collateral view is there.
  table::TVyxView* view = module->TrdAccCollateralView();
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(view->Table(), Table("TRDACC"));

  // Closed and opened again without a new store: a new view, the same helpers.
  risk::TPositionsTable* positions = module->Positions();
  risk::TRMDomainBuilder* domain = module->DomainBuilder();
  Send(foundation::irZarelSessionClosed);
  EXPECT_EQ(module->TrdAccCollateralView(), nullptr);
  EXPECT_EQ(module->GetPositionLoader(), loader);
  module->Loads.clear();
  Send(foundation::irZarelSessionOpened);
  EXPECT_NE(module->TrdAccCollateralView(), nullptr);
  EXPECT_EQ(module->Positions(), positions);
  EXPECT_EQ(module->DomainBuilder(), domain);
  EXPECT_EQ(module->Loads.size(), 9);

  // Store destroyed: every helper goes, the loader with them.
  Send(foundation::irZarelStoreDestroyed);
  EXPECT_EQ(module->GetPositionLoader(), nullptr);
  EXPECT_EQ(risk::TPositionLoader::Instance(), nullptr);
  for (const void* helper : {static_cast<const void*>(module->Positions()), static_cast<const void*>(module->Holdings()),
                             static_cast<const void*>(module->DomainBuilder()),
                             static_cast<const void*>(module->WealthBuilder()),
                             static_cast<const void*>(module->CalculatorBuilder()),
                             static_cast<const void*>(module->BankaccFCLimits()),
                             static_cast<const void*>(module->FullCoveredRange()),
                             static_cast<const void*>(module->TrdAccs()), static_cast<const void*>(module->RiskTrdAccs()),
                             static_cast<const void*>(module->BankAccs()), static_cast<const void*>(module->FirmsTable()),
                             static_cast<const void*>(module->TrdAccCollateralView())})
    EXPECT_EQ(helper, nullptr);
  EXPECT_FALSE(module->CanCalculateUTL());
  EXPECT_FALSE(module->CanCalculateBankAcc(S("SIMBANK001")));

  // A market description without the equities market: no orders or deals,
  // so no unified-limit calculation.
  marketdata::TZarelIface* market = kit.Window->IvraManagerObject()->Market();
  const table::TVyxMarketTypes types = market->MarketType();
  market->SetMarketType({table::mktClearing});
  Send(foundation::irZarelStoreCreated);
  market->SetMarketType(types);
  EXPECT_EQ(module->OrdersTable(), nullptr);
  EXPECT_EQ(module->NegdealsTable(), nullptr);
  EXPECT_FALSE(module->CanCalculateUTL());
  EXPECT_NE(module->GetPositionLoader(), nullptr);
}

TEST_F(PositionsModule, CalculatesForTheOwnFirmOrAnyFirmForAnAdministrator) {
  ASSERT_TRUE(kit.Logon());
  table::TVyxTable* bankAccs = Table("BANKACC");
  table::TVyxTable* trdAccs = Table("TRDACC");
  table::TVyxTable* positions = Table("POSITIONS");
  ASSERT_TRUE(bankAccs && trdAccs && positions);
  // The unified limit of the own firm's first bank account, and one of the
  // second firm's in another currency only.
  const auto position = [positions](const char* Firm, const char* BankAcc, const char* Tag, const char* Curr) {
    table::TVyxRecord* row = positions->NewRow(true);
    row->SetDataN(S("FIRMID"), S(Firm));
    row->SetDataN(S("BANKACCID"), S(BankAcc));
    row->SetDataN(S("TAG"), S(Tag));
    row->SetDataN(S("CURRCODE"), S(Curr));
    positions->Records()->Add(row);
  };
  position("MC0001000000", "SIMBANK001", "UTSL", "SUR");
  position("MC0001000000", "SIMBANK101", "UTSL", "RUB");
  position("MC0002000000", "SIMBANK002", "UTSL", "SUR");
  // A trader sees only the own firm's bank accounts; an administrator sees others too.
  table::TVyxRecord* other = bankAccs->NewRow(true);
  other->SetDataN(S("BANKACCID"), S("SIMBANK002"));
  other->SetDataN(S("FIRMID"), S("MC0002000000"));
  bankAccs->Records()->Add(other);
  const auto bankAcc = [bankAccs](const char* Number) { return bankAccs->Records()->Find({S(Number)}); };
  const auto trdAcc = [trdAccs](const char* Number, const char* Firm) {
    return trdAccs->Records()->Find({S(Number), S(Firm)});
  };
  // The accounts the session asked for arrive after it opened.
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    return bankAcc("SIMBANK001") && bankAcc("SIMBANK101") && trdAcc("SIMTA0000001", "MC0001000000") &&
           Table("SECURITIES")->Records()->Count() > 0;
  }));

  const struct {
    const char* name;
    table::TVyxRecord* row;
    bool admin, check, expect;
  } cases[] = {
      {"own bank account", bankAcc("SIMBANK001"), false, false, true},
      {"own bank account with its UTSL in SUR", bankAcc("SIMBANK001"), false, true, true},
      {"own bank account with its UTSL only in RUB", bankAcc("SIMBANK101"), false, true, false},
      {"own trading account, through its bank account", trdAcc("SIMTA0000001", "MC0001000000"), false, true, true},
      {"another firm's bank account, as a trader", bankAcc("SIMBANK002"), false, false, false},
      {"another firm's bank account, as an administrator", bankAcc("SIMBANK002"), true, true, true},
      {"a row of another table", Table("SECURITIES")->Records()->GetRecord(0), true, false, false},
      {"no row", nullptr, true, false, false},
  };
  for (const auto& c : cases) {
    Window().Admin = c.admin;
    EXPECT_EQ(module->CanCalculateBankAcc(c.row, c.check), c.expect) << c.name;
  }
  // The element frames ask by number, with the position check.
  Window().Admin = false;
  EXPECT_TRUE(module->CanCalculateBankAcc(S("SIMBANK001")));
  EXPECT_FALSE(module->CanCalculateBankAcc(S("SIMBANK101")));
  EXPECT_FALSE(module->CanCalculateBankAcc(S("NOSUCHBANK")));

  // The provider it hands out belongs to the caller.
  std::unique_ptr<risk::TRMProvider> provider(module->NewProvider(nullptr));
  EXPECT_NE(dynamic_cast<TUTLProvider*>(provider.get()), nullptr);
}

}  // namespace positions_module_test
}  // namespace edition
