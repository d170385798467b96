// Client-side validation over a session logged on to the simulator: the
// rules file the profile names loads when the session opens the rules and
// the securities show their rule texts; the exchange cuts a lot and the
// next order on that security warns.
#include <gtest/gtest.h>

#include <dlfcn.h>

#include <QFile>
#include <QTemporaryDir>

#include "connection/session/simulated_session.h"
#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/engine_settings.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "transactions/lot_size_warning.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/validation_manager.h"

namespace validation_live_test {

using transactions::TValidationManager;

namespace {

class ValidationOnSimulator : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    transactions::RegisterValidationManager();
    Start();
    // The market with its layers, as the library beside the program serves it
    // (the session kit's own market is the base file alone); its traders
    // have the base file's password.
    void* library = dlopen((zyntest::TestFolder() + "libzynsrl.so").toStdString().c_str(), RTLD_LAZY | RTLD_NOLOAD);
    ASSERT_NE(library, nullptr);
    auto loadMarket = reinterpret_cast<int32_t (*)(const char*)>(dlsym(library, "SimControlLoadMarket"));
    ASSERT_EQ(loadMarket(ZYNSRL_MARKET_FILE), 0);
    dlclose(library);
    QStringList params = fSim->ConnectParams("SIMTRADER01");
    for (QString& param : params)
      if (param.startsWith(QStringLiteral("Password="))) param = QStringLiteral("Password=simtrade");
    connection::TZynClient* hb = fManager->Principal();
    fManager->Connect(foundation::dllLocal, "Sim", params, fStore.get(), false);
    ASSERT_TRUE(zyntest::WaitUntil([&] { return hb->Connected() && hb->ConnectEstablished(); }))
        << fReports.join(u'\n').toStdString();
    ASSERT_TRUE(Load("SECURITIES"));
    manager = dynamic_cast<TValidationManager*>(fManager->Validator());
    ASSERT_NE(manager, nullptr);
    // What the facade does when the store-created broadcast reaches it.
    manager->SetMarket(fManager->Market());
  }
  void TearDown() override {
    transactions::LotSizeHistory().SetQuestion({});
    Stop();
    connection::RegisterValidationManagerClass({});
  }

  table::TVyxRecord* Security(const char* Board, const char* Code) const {
    return fManager->FindVyxTable(QStringLiteral("SECURITIES"))
        ->Records()
        ->Find({QString::fromLatin1(Board), QString::fromLatin1(Code)});
  }

  TValidationManager* manager = nullptr;
  QTemporaryDir files;
};


TEST_F(ValidationOnSimulator, TheProfilesRulesFileLoadsWhenTheSessionOpensTheRules) {
  const QString name = files.filePath(QStringLiteral("validation.csv"));
  QFile file(name);
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  file.write("SECBOARD\tSECCODE\tPARAMETER\tVALIDATION\tPERCENT\tMINIMUM\tMAXIMUM\r\n"
             "SMST\tSIMA\tPRICE\tWAPRICE\t5\t\t\r\n"
             "SMST\tSIMA\tQTY\tMAX\t\t\t100\r\n");
  file.close();
  foundation::HBSettings()->Profile()->SetTransValidationFile(name);

  // The closing summary of the load is the one dialog.
  txtest::ModalScript script{forms::mrClose};
  fManager->LoadTable(QStringLiteral("SYS_VALIDATION"), nullptr, true, {}, marketdata::tltLoad, 0);
  manager->SessionRulesOpened();
  EXPECT_EQ(script.Unexpected, 0);
  EXPECT_EQ(Rows("SYS_VALIDATION"), 2);
  EXPECT_EQ(table::AsString(Security("SMST", "SIMA"), QStringLiteral("SYS_VALIDATION")),
            QStringLiteral("Own: from WA \u00B1 5.00%"));
  // This build has derivatives: a security without a rule is not described.
  EXPECT_TRUE(Security("SMST", "SIMB")->GetIsNullN(QStringLiteral("SYS_VALIDATION")));

  // The rules check a packet's order as the packet execution asks.
  table::TVyxParams order;
  order.Put(QStringLiteral("SECBOARD"), QStringLiteral("SMST"));
  order.Put(QStringLiteral("SECCODE"), QStringLiteral("SIMA"));
  order.Put(QStringLiteral("BUYSELL"), QStringLiteral("B"));
  order.Put(QStringLiteral("QUANTITY"), 101);
  int warned = 0;
  manager->SetOnWarning([&](TValidationManager*, transactions::TValidationWarningInfo& Info) {
    ++warned;
    EXPECT_EQ(Info.ParamName, QStringLiteral("QTY"));
    return int(forms::mrAbort);
  });
  EXPECT_EQ(fManager->ValidateTransaction(nullptr, QStringLiteral("ORDER"), &order, transactions::tvmBatch, true),
            forms::mrAbort);
  EXPECT_EQ(warned, 1);
}

TEST_F(ValidationOnSimulator, ACutLotWarnsTheNextOrder) {
  QString text;
  transactions::LotSizeHistory().SetQuestion([&](QWidget*, const QString&, const QString& Text, bool&) {
    text = Text;
    return int(forms::mrYes);
  });
  table::TVyxParams order;
  order.Put(QStringLiteral("SECBOARD"), QStringLiteral("SMST"));
  order.Put(QStringLiteral("SECCODE"), QStringLiteral("SIMA"));
  order.Put(QStringLiteral("QUANTITY"), 5);
  EXPECT_TRUE(transactions::LotSizeHistory().CheckOrder(nullptr, &order));
  EXPECT_TRUE(text.isEmpty());

  fSim->Scenario("lotsize board=SMST code=SIMA lot=1");
  // The securities are read again, as a window's reload does.
  bool reloaded = false;
  fManager->LoadTable(QStringLiteral("SECURITIES"), nullptr, true,
                      [&](void*, marketdata::TZarelParamedJob*) { reloaded = true; }, marketdata::tltReload, 0);
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    table::TVyxRecord* row = Security("SMST", "SIMA");
    return reloaded && row && table::AsInteger(row, QStringLiteral("LOTSIZE")) == 1;
  }));
  table::TVyxRecord* sima = Security("SMST", "SIMA");
  EXPECT_EQ(table::AsInteger(sima, QStringLiteral("PREVLOTSIZE")), 10);
  EXPECT_TRUE(transactions::LotSizeHistory().CheckOrder(nullptr, &order));
  EXPECT_TRUE(text.contains(QStringLiteral(" from 10 to 1.\r\n"))) << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Number of securities in the order: 5\r\n"))) << text.toStdString();
}

}  // namespace

}  // namespace validation_live_test
