// The CCP deposit dialogs as the running program reaches them: a corporate
// treasurer logged on through the edition's main window enters a deposit
// order from the order entry on a deposit board and a deposit deal from the
// deal entry, and each goes out.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <cmath>
#include <functional>
#include <memory>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/ccp_deposit_negdeal.h"
#include "edition/ccp_deposit_order.h"
#include "edition/ccp_repo_params.h"
#include "edition/edition_main.h"
#include "edition/edition_settings.h"
#include "edition/edition_texts.h"
#include "edition/order_frames.h"
#include "edition/positions_module.h"
#include "edition/repo2_frames.h"
#include "elements/client_code_frame.h"
#include "elements/instrument_frames.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/record_helpers.h"
#include "foundation/settings/settings_manager.h"
#include "table/params.h"
#include "transactions/price_frames.h"
#include "transactions/quantity_frames.h"
#include "transactions/security_frame.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/validation_manager.h"
#include "call_log_fields.h"
#include "edition_test_text.h"
#include "kept_job_answers.h"
#include "shell/main_window_test_kit.h"

namespace edition {
namespace {

using test::S;


class CcpDepositReach : public ::testing::Test {
protected:
  void SetUp() override {
    transactions::RegisterValidationManager();
    EnsureFormsApplication();
    marketdata::ApplyEditionStoreSettings();
    fModule = std::make_unique<TmdlPositions>();
    fModule->CompleteCreation();
    kit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
      return forms::CreateForm<TfmMain>(std::move(Neighbours));
    };
    InitEditionTexts();
    RegisterCcpDepositOrderDialog();
    RegisterCcpDepositNegdealDialogs();
  }
  void TearDown() override {
    for (QPointer<QWidget>& dialog : fDialogs) delete dialog.data();
    fDialogs.clear();
    SetAmountAndValueProvider({});
    kit.Finish();
    fModule.reset();
    if (fPrevious) foundation::OnGetSettings = fPrevious;
    connection::RegisterValidationManagerClass({});
  }

  TfmMain* Window() { return static_cast<TfmMain*>(kit.Window.get()); }
  connection::TIvraManager* Manager() { return kit.Window->IvraManagerObject(); }
  table::TVyxRecord* Row(const char* Name, std::initializer_list<const char*> Key) {
    table::TVyxTable* t = Manager()->FindVyxTable(S(Name));
    if (!t) return nullptr;
    std::vector<rtl::Variant> key;
    for (const char* k : Key) key.push_back(S(k));
    return t->Records()->Find(key);
  }

  // Open opens a dialog as the main window does, modal or not; Work is done
  // once in the first dialog of class T shown. The dialogs of class T seen;
  // any other dialog shown fails the test.
  template <class T>
  int Walk(const std::function<bool()>& Open, const std::function<void(T*)>& Work) {
    int seen = 0;
    const auto work = [&](T* Dialog) {
      ++seen;
      fDialogs.emplace_back(Dialog);
      Work(Dialog);
    };
    txtest::ModalScript script{};
    script.Ignore = [&](QDialog* Dialog) {
      auto* dialog = qobject_cast<T*>(Dialog);
      if (dialog && seen == 0) work(dialog);
      return dialog != nullptr;
    };
    EXPECT_TRUE(Open());
    if (seen == 0)
      for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* dialog = qobject_cast<T*>(top); dialog && dialog->isVisible() && seen == 0) work(dialog);
    for (const txtest::ShownDialog& other : script.Shown)
      ADD_FAILURE() << other.ClassName.toStdString() << ": " << other.Text.toStdString();
    return seen;
  }
  // The dialog as the main window opened it, for the documentation's pictures.
  static void Picture(QWidget* Dialog, const char* Name) {
    if (qEnvironmentVariableIsEmpty("VYX_SCREENSHOTS")) return;
    const QString pictures = QStringLiteral(VYX_EDITION_TEST_DATA "/../../../docs/screenshots");
    QDir().mkpath(pictures);
    QApplication::processEvents();
    Dialog->grab().save(pictures + u'/' + QString::fromLatin1(Name));
  }
  static void Type(controls::TZarelNumberEdit* Edit, const char* Text) {
    Edit->setText(S(Text));
    if (Edit->OnChangeTracking) Edit->OnChangeTracking(Edit);
    if (Edit->OnChange) Edit->OnChange(Edit);
  }
  // OK pressed; what went out under Transaction since. The trading system's
  // answer is told to the user and the session stays up for the next one.
  QStringList Send(transactions::TdlgBaseHB* Dialog, const char* Transaction, const test::TFieldLayout& Layout) {
    const int before = int(test::SentFields(kit.Sim().CallLog(), Transaction, Layout).size());
    const qsizetype answered = fAnswers.Answers.size();
    QPointer<transactions::TdlgBaseHB> sending = Dialog;
    Dialog->UpdateActions();
    EXPECT_TRUE(Dialog->Ok()->isEnabled());
    EXPECT_NO_THROW(Dialog->OkClick());
    EXPECT_TRUE(zyntest::WaitUntil([&] { return !sending || !sending->isVisible(); }));
    const QStringList answers = fAnswers.Answers.mid(answered);
    EXPECT_EQ(answers.size(), 1) << answers.join(u'\n').toStdString();
    for (const QString& answer : answers) EXPECT_TRUE(answer.startsWith(S("answered: "))) << answer.toStdString();
    EXPECT_TRUE(kit.Reports.isEmpty()) << kit.Reports.join(u'\n').toStdString();
    return test::SentFields(kit.Sim().CallLog(), Transaction, Layout).mid(before);
  }

  // Logged on as the corporate treasurer with the deposit boards chosen.
  void LogOn() {
    kit.Start();
    // The corporate treasury's role beside the kit's trader and administrator.
    zyntest::LoadRoles(
        R"(<RolePerms><Roles><Role Id="Trader"/><Role Id="TechAdmin"/><Role Id="Corporate"/></Roles>
  <Groups><Group Id="Admins"><Role Id="TechAdmin"/></Group><Group Id="Traders"><Role Id="Trader"/></Group></Groups>
  <Actions/></RolePerms>)");
    ASSERT_TRUE(kit.Logon("SIMTREAS01")) << kit.Reports.join(u'\n').toStdString();
    fSettings = std::make_unique<TKVSettingsManager>(false);
    fSettings->SetFolder(fFolder.path());
    fPrevious = foundation::OnGetSettings;
    TKVSettingsManager* settings = fSettings.get();
    foundation::OnGetSettings = [settings] { return static_cast<foundation::TZarelSettingsManager*>(settings); };
    fSettings->TypedProfile()->ConfirmTransactions = false;
    fSettings->TypedProfile()->AsyncTransactions = false;
    // The engine's stand-in: a lot is worth 1000 roubles, the return a little more.
    SetAmountAndValueProvider([](risk::TRMOrder& Order, double& Amount, double& Value1, double& Value2) {
      Amount = Order.Qty > 0 ? double(Order.Qty) : std::floor(Order.Value / 1000);
      Value1 = Order.Qty > 0 ? Amount * 1000 : Order.Value;
      Value2 = Value1 + 100;
    });
    for (const char* name : {"SETTLECODES", "RM_INDICATIVE", "ASSETS"})
      Manager()->LoadTableAndRefresh(S(name), nullptr, true, nullptr);
    ASSERT_TRUE(zyntest::WaitUntil([&] {
      return Row("SECURITIES", {"DPY0", "SIMDP"}) && Row("BOARDS", {"FKDP"}) && Row("SETTLECODES", {"Y2"});
    }));
    // The logon's board choice lists the boards of the market table's markets
    // only, which the deposit market is not among: the treasurer adds the
    // deposit boards to the boards chosen, as the board choice sends them.
    table::TVyxTable* boards = Manager()->FindVyxTable(S("BOARDS"));
    QStringList chosen;
    for (int i = 0; i < boards->Records()->Count(); ++i)
      chosen << boards->Records()->GetRecord(i)->GetDataN(S("BOARDID")).ToString();
    Manager()->SelectBoards(chosen);
    ASSERT_TRUE(zyntest::WaitUntil([&] {
      for (const char* board : {"DPY0", "DPY1", "DPY2"}) {
        const rtl::Variant status = Row("BOARDS", {board})->GetDataN(S("SYS_USERSTATUS"));
        if (status.IsNull() || status.IsEmpty() || !status.ToBoolean()) return false;
      }
      return true;
    }));
  }

  std::vector<QPointer<QWidget>> fDialogs;
  std::unique_ptr<TmdlPositions> fModule;
  // The answers the program shows after each transaction, kept: left to no
  // one, the first answer would end the session before the next order.
  test::KeptJobAnswers fAnswers;
  connection::TScopedConnectionPrompts fInstalledAnswers{&fAnswers};
  mwtest::MainWindowKit kit;
  QTemporaryDir fFolder;
  std::unique_ptr<TKVSettingsManager> fSettings;
  std::function<foundation::TZarelSettingsManager*()> fPrevious;
};

// The order entry on a deposit board opens the deposit order and the deal
// entry the deposit deal; one after another, each reaches the trading system,
// whichever was sent before it.
TEST_F(CcpDepositReach, DepositOrdersAndDealsOneAfterAnotherEachGoOut) {
  LogOn();
  if (HasFatalFailure()) return;
  const auto order = [&](const char* Quantity, const char* PictureName = nullptr) {
    table::TVyxParams params;
    params.Put(S("SECBOARD"), S("DPY0"));
    params.Put(S("SECCODE"), S("SIMDP"));
    QStringList sent;
    const int shown = Walk<TdlgTransCcpDepositOrder>(
        [&] { return Window()->ShowOrderDialog(&params, transactions::dmEnter); },
        [&](TdlgTransCcpDepositOrder* Dialog) {
          EXPECT_EQ(Dialog->TransactionName(), S("CCP_REPO_ORDER"));
          Dialog->frmTrdAcc->lcTrdAcc->SetKeyValue(S("SIMTA0008002"));
          Type(Dialog->frmRate->edPrice, "7.25");
          Type(Dialog->frmQty->edQty, Quantity);
          if (PictureName) Picture(Dialog, PictureName);
          sent = Send(Dialog, "CCP_REPO_ORDER", test::CcpRepoOrderLayout());
        });
    EXPECT_EQ(shown, 1);
    return sent.join(u'\n').toStdString();
  };
  const auto deal = [&](const char* Quantity, const char* PictureName = nullptr) {
    table::TVyxParams params;
    params.Put(S("SECBOARD"), S("DPY0"));
    params.Put(S("SECCODE"), S("SIMDP"));
    params.Put(S("ACCOUNT"), S("SIMTA0008002"));
    params.Put(S("SETTLECODE"), S("Y0"));
    params.Put(S("CPFIRMID"), S("MC0002000000"));
    QStringList sent;
    const int shown = Walk<TdlgTransCcpDepositNegdeal>(
        [&] { return Window()->ShowNegdealDialog(&params, transactions::dmEnter); },
        [&](TdlgTransCcpDepositNegdeal* Dialog) {
          EXPECT_EQ(Dialog->TransactionName(), S("CCP_REPO_NEGDEAL"));
          Dialog->frmTrdAcc->lcTrdAcc->SetKeyValue(S("SIMTA0008002"));
          EXPECT_TRUE(zyntest::WaitUntil([Dialog] { return Dialog->frmRepo2->SettleCodesLoaded(); }));
          Dialog->frmRepo2->lcTerm->SetKeyValue(S("7"));
          Type(Dialog->frmRepo2->edRate, "7.5");
          Type(Dialog->frmQty->edQty, Quantity);
          if (PictureName) Picture(Dialog, PictureName);
          sent = Send(Dialog, "CCP_REPO_NEGDEAL", test::CcpRepoNegdealLayout());
        });
    EXPECT_EQ(shown, 1);
    return sent.join(u'\n').toStdString();
  };
  const auto orderSent = [](const char* Quantity) {
    return "SECBOARD=DPY0 SECCODE=SIMDP ACCOUNT=SIMTA0008002 BUYSELL=S MKTLIMIT=L QUANTITY=" + std::string(Quantity) +
           " PRICE=000000725 SPLITFLAG=S PRICEYIELDENTERTYPE=P";
  };
  const auto dealSent = [](const char* Quantity) {
    return "SECBOARD=DPY0 SECCODE=SIMDP ACCOUNT=SIMTA0008002 BUYSELL=S CPFIRMID=MC0002000000 QUANTITY=" +
           std::string(Quantity) + " SETTLECODE=Y0 REPOTERM=00007 REPORATE=00000007.5";
  };
  EXPECT_EQ(order("250", "ccp_deposit_order.png"), orderSent("0000000250"));
  EXPECT_EQ(order("120"), orderSent("0000000120"));
  EXPECT_EQ(deal("100", "ccp_deposit_negdeal.png"), dealSent("000000000100"));
  EXPECT_EQ(deal("40"), dealSent("000000000040"));
  EXPECT_EQ(order("30"), orderSent("0000000030"));
}

}  // namespace
}  // namespace edition
