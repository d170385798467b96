// The CCP REPO list order on the simulated market, logged on through the
// edition's main window with the positions module: what the order sends with
// its restrictions (the call log's parameter string, whole), the restriction
// dialog and the securities it offers, and the restrictions kept in the
// dialog's own table while an order is edited or two dialogs are open.
#include "edition/ccp_repo_list_order.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QLabel>
#include <QPointer>
#include <QSet>
#include <QPushButton>
#include <QTabBar>
#include <QTemporaryDir>
#include <QToolButton>
#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "controls/tablegrid/table_grid.h"
#include "edition/edition_settings.h"
#include "edition/edition_texts.h"
#include "edition/order_frames.h"
#include "elements/client_code_frame.h"
#include "elements/instrument_frames.h"
#include "forms/forms_test_helpers.h"
#include "forms/task_dialog.h"
#include "marketdata/description/market_types.h"
#include "foundation/settings/settings_manager.h"
#include "table/params.h"
#include "table/record_helpers.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/price_frames.h"
#include "transactions/security_frame.h"
#include "transactions/transactions_test_kit.h"
#include "edition_program_kit.h"
#include "sent_transactions.h"
#include "whatif_session_kit.h"

namespace edition {
namespace {

using test::S;
using whatiftest::WhatIfSession;

// A restriction as the trader enters it: value and lots "" for none.
struct Restriction {
  const char* code;
  const char* value;
  const char* lots;
};

class CcpRepoListOrder : public WhatIfSession {
protected:
  void SetUp() override {
    WhatIfSession::SetUp();
    if (HasFatalFailure()) return;
    InitEditionTexts();
    RegisterCcpRepoListOrderDialogs();
    fSettings = std::make_unique<TKVSettingsManager>(false);
    fSettings->SetFolder(fFolder.path());
    fPrevious = foundation::OnGetSettings;
    TKVSettingsManager* settings = fSettings.get();
    foundation::OnGetSettings = [settings] { return static_cast<foundation::TZarelSettingsManager*>(settings); };
    fSettings->TypedProfile()->ConfirmTransactions = false;
    fSettings->TypedProfile()->AsyncTransactions = false;
    Manager()->LoadTableAndRefresh(S("LISTORDER_REFS"), nullptr, true, nullptr);
    ASSERT_TRUE(zyntest::WaitUntil([&] { return Row("LISTORDER_REFS", {"9000101", "2"}) != nullptr; }));
  }
  void TearDown() override {
    for (QPointer<TdlgTransCcpRepoListOrder>& dialog : fDialogs) delete dialog.data();
    fDialogs.clear();
    if (fPrevious) foundation::OnGetSettings = fPrevious;
    WhatIfSession::TearDown();
    // Other tests register their own dialogs under these names.
    for (const char* name : {TdlgTransCcpRepoListOrder::kClassName, TdlgListOrderParams::kClassName})
      transactions::UnregisterTransactionDialogClass(S(name));
  }

  // A dialog on the list security, shown, with the first firm's own account,
  // once its settlement data and the list's securities are in.
  TdlgTransCcpRepoListOrder* Open(std::initializer_list<std::pair<const char*, const char*>> Extra = {}) {
    auto* dialog = static_cast<TdlgTransCcpRepoListOrder*>(
        transactions::CreateHBDialog(S(TdlgTransCcpRepoListOrder::kClassName), nullptr, Manager(),
                                     Manager()->MainStore(), nullptr, transactions::dmEnter));
    fDialogs.emplace_back(dialog);
    table::TVyxParams params;
    params.Put(S("SECBOARD"), S("CRPO"));
    params.Put(S("SECCODE"), S("SIMLST1"));
    for (const auto& [name, value] : Extra) params.Put(S(name), S(value));
    dialog->RestoreParams(&params);
    dialog->show();
    dialog->frmTrdAcc->lcTrdAcc->SetKeyValue(S("SIMTA0000001"));
    EXPECT_TRUE(zyntest::WaitUntil([&] {
      table::TVyxTable* secs = Table("LISTORDER_SECS");
      return dialog->Date2() != 0 && secs && secs->Records()->Count() >= 2;
    }));
    return dialog;
  }
  static void Type(controls::TZarelNumberEdit* Edit, const char* Text) {
    Edit->setText(S(Text));
    if (Edit->OnChange) Edit->OnChange(Edit);
  }
  // Adds a restriction through the restriction dialog as the user would.
  static void Add(TdlgTransCcpRepoListOrder* Dialog, const Restriction& R, int Answer = forms::mrOk) {
    txtest::ModalScript script{Answer};
    script.Inspect = [&R](QDialog* Shown) {
      auto* params = qobject_cast<TdlgListOrderParams*>(Shown);
      ASSERT_TRUE(params);
      params->frmSec->lcBoard->SetKeyValue(S("CRPO"));
      params->frmSec->lcSec->SetKeyValue(S(R.code));
      params->frmValue->edOrderValue->setText(S(R.value));
      params->frmQty->edQty->setText(S(R.lots));
    };
    EXPECT_TRUE(Dialog->frmListOrder->RestrictionTable());
    EXPECT_TRUE(Dialog->frmListOrder->btnAdd->isEnabled());
    Dialog->frmListOrder->btnAdd->click();
    EXPECT_EQ(script.Shown.size(), 1u);
  }
  // The restrictions the dialog would send: "CODE/BOARD/value/lots" each,
  // a value or lots left out of the confirmation in brackets.
  static QStringList Gathered(TdlgTransCcpRepoListOrder* Dialog) {
    table::TVyxParams params;
    Dialog->frmListOrder->GatherParams(&params);
    QStringList rows;
    table::TVyxParam* codes = params.Find(S("LSECCODE"));
    if (!codes) return rows;
    auto item = [&params](const char* Name, int I) {
      const table::TVyxValue* v = params.Find(S(Name))->Items()->GetItem(I);
      const QString text = v->Value().IsNull() || v->Value().IsEmpty() ? QString() : v->Value().ToString();
      return v->Visible() ? text : u'[' + text + u']';
    };
    for (int i = 0; i < codes->Items()->Count(); ++i)
      rows << QStringList{item("LSECCODE", i), item("LSECBOARD", i), item("LORDERVALUE", i), item("LQUANTITY", i)}
                  .join(u'/');
    return rows;
  }
  QString SendOne(TdlgTransCcpRepoListOrder* Dialog) {
    return test::SendOne(Dialog, kit.Sim(), {S("CCP_REPO_LISTORDER")});
  }
  // The record numbers the market keeps for orders other than the stored
  // one, each once, read afresh.
  int NewRestrictions() {
    Manager()->LoadTableAndRefresh(S("LISTORDER_REFS"), nullptr, true, nullptr);
    table::TVyxTable* refs = Table("LISTORDER_REFS");
    QSet<QString> numbers;
    for (int i = 0; refs && i < refs->Records()->Count(); ++i) {
      table::TVyxRecord* row = refs->Records()->GetRecord(i);
      const int64_t order = row->GetDataN(S("ORDERNO")).ToInt64();
      if (order != 9000101 && order != 0) numbers << row->GetDataN(S("RECNUM")).ToString();
    }
    return int(numbers.size());
  }
  int StoredRestrictions(int64_t OrderNo) {
    table::TVyxTable* refs = Table("LISTORDER_REFS");
    int count = 0;
    for (int i = 0; refs && i < refs->Records()->Count(); ++i)
      count += refs->Records()->GetRecord(i)->GetDataN(S("ORDERNO")).ToInt64() == OrderNo;
    return count;
  }

  std::vector<QPointer<TdlgTransCcpRepoListOrder>> fDialogs;
  // The session's answer to each order the dialog sends, kept as the program
  // would show it; a test session without prompts would take the answer for
  // a fatal error and refresh nothing more.
  program_kit::KeptJobAnswers fAnswers;
  connection::TScopedConnectionPrompts fKeptAnswers{&fAnswers};
  QTemporaryDir fFolder;
  std::unique_ptr<TKVSettingsManager> fSettings;
  std::function<foundation::TZarelSettingsManager*()> fPrevious;
};

// The order's fields: SECBOARD, SECCODE, TRDACCFIRMID, ACCOUNT, BUYSELL,
// ORDERVALUE, QUANTITY, PRICE (the rate), CLIENTCODE, BROKERREF,
// PRICEYIELDENTERTYPE, RMCHECKFLAGS; then per restriction LSECCODE,
// LSECBOARD, LORDERVALUE, LQUANTITY.
constexpr const char* kHead =
    "CCP_REPO_LISTORDER_CRPOSIMLST1_________________SIMTA0000001S0000000002500000"
    "0000000000000000750________________________________P____________";

// Each case runs in a session of its own.
struct SendCase {
  const char* name;
  std::vector<Restriction> restrictions;
  const char* blocks;
  QStringList gathered;
};
const SendCase kSendCases[] = {
    {"two restrictions, by value and by lots",
     {{"SIMA", "10000", ""}, {"SIMCR", "", "5"}},
     "SIMA________CRPO0000000001000000000000000000"
     "SIMCR_______CRPO________________000000000005",
     {S("SIMA/[CRPO]/10000/[0]"), S("SIMCR/[CRPO]/[]/5")}},
    {"one without value or lots", {{"SIMA", "", ""}}, "SIMA________CRPO________________000000000000",
     {S("SIMA/[CRPO]/[]/[0]")}},
    {"none", {}, "", {}},
};

class CcpRepoListOrderSends : public CcpRepoListOrder, public ::testing::WithParamInterface<size_t> {};

TEST_P(CcpRepoListOrderSends, TheOrderGoesOutWithItsRestrictionsInRecordOrder) {
  const SendCase& c = kSendCases[GetParam()];
  SCOPED_TRACE(c.name);
  TdlgTransCcpRepoListOrder* dialog = Open();
  Type(dialog->frmRate->edPrice, "7.5");
  Type(dialog->frmRepoValue->edOrderValue, "25000");
  for (const Restriction& r : c.restrictions) Add(dialog, r);
  EXPECT_EQ(Gathered(dialog), c.gathered);
  EXPECT_EQ(SendOne(dialog).toStdString(), std::string(kHead) + c.blocks);
}

INSTANTIATE_TEST_SUITE_P(Restrictions, CcpRepoListOrderSends, ::testing::Range<size_t>(0, std::size(kSendCases)));

TEST_F(CcpRepoListOrder, TheFirstTabLendsAndOnlyListSecuritiesAreOffered) {
  TdlgTransCcpRepoListOrder* dialog = Open();
  EXPECT_EQ(dialog->TransactionName(), S("CCP_REPO_LISTORDER"));
  ASSERT_EQ(dialog->BuySellTabs->count(), 2);
  EXPECT_EQ(dialog->GetBuySellTab(0)->BuySellCode(), u'S');
  EXPECT_EQ(dialog->GetBuySellTab(1)->BuySellCode(), u'B');
  table::TVyxView* secs = dialog->frmSec->lcSec->ListSource();
  ASSERT_TRUE(secs);
  for (int i = 0; i < secs->Records()->Count(); ++i)
    EXPECT_EQ(table::AsString(secs->Records()->GetItem(i), S("SECTYPE")), S("L"));
  EXPECT_EQ(dialog->CurrentSettleCode(), S("Y0"));
  EXPECT_EQ(dialog->lbRepoTerm->text(), S("7"));
}

TEST_F(CcpRepoListOrder, TheRestrictionDialogOffersOnlyTheListsSecurities) {
  struct Case {
    const char* list;
    QStringList offered;
  };
  // The dollar bond on the same board is not in the list; a list the market
  // has not answered for offers none.
  for (const Case& c : {Case{"SIMLST1", {S("SIMA"), S("SIMCR")}}, Case{"SIMNOLIST", {}}}) {
    SCOPED_TRACE(c.list);
    QPointer<transactions::TdlgBaseHB> made = transactions::CreateHBDialog(
        S(TdlgListOrderParams::kClassName), nullptr, Manager(), Manager()->MainStore(), nullptr, transactions::dmEnter);
    auto* dialog = qobject_cast<TdlgListOrderParams*>(made.data());
    ASSERT_TRUE(dialog);
    table::TVyxParams list;
    list.Put(S("SECBOARD"), S("CRPO"));
    list.Put(S("SECCODE"), S(c.list));
    Manager()->LoadTableAndRefresh(S("LISTORDER_SECS"), &list, true, nullptr);
    zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(100));
    dialog->SetupList(&list);
    dialog->frmSec->lcBoard->SetKeyValue(S("CRPO"));
    QStringList offered;
    table::TVyxView* secs = dialog->frmSec->lcSec->ListSource();
    for (int i = 0; secs && i < secs->Records()->Count(); ++i)
      offered << table::AsString(secs->Records()->GetItem(i), S("SECCODE"));
    offered.sort();
    EXPECT_EQ(offered, c.offered);
    // OK hands the restriction back without sending anything.
    EXPECT_TRUE(dialog->Confirm(nullptr));
    delete made.data();
  }
}

TEST_F(CcpRepoListOrder, AnEditedOrderKeepsARestrictionAddedDuringTheEdit) {
  TdlgTransCcpRepoListOrder* editing = Open({{"ORDERNO", "9000101"}});
  TdlgTransCcpRepoListOrder* other = Open();
  // The stored restrictions of the order, then one added while editing: it
  // gets the next number and stays.
  EXPECT_EQ(Gathered(editing), (QStringList{S("SIMA/[CRPO]/10000/[0]"), S("SIMCR/[CRPO]/[]/5")}));
  Add(editing, {"SIMCR", "2500", ""});
  EXPECT_EQ(editing->frmListOrder->MaxRecNum(), 3);
  EXPECT_EQ(Gathered(editing),
            (QStringList{S("SIMA/[CRPO]/10000/[0]"), S("SIMCR/[CRPO]/[]/5"), S("SIMCR/[CRPO]/2500/[0]")}));
  // Neither the other dialog nor the stored restrictions see it.
  EXPECT_TRUE(Gathered(other).isEmpty());
  Add(other, {"SIMA", "", "1"});
  EXPECT_EQ(Gathered(other), QStringList{S("SIMA/[CRPO]/[]/1")});
  EXPECT_EQ(Gathered(editing).size(), 3);
  EXPECT_EQ(StoredRestrictions(9000101), 2);
  EXPECT_EQ(StoredRestrictions(0), 0);
  // A cancelled restriction dialog adds nothing.
  Add(editing, {"SIMA", "1", ""}, forms::mrCancel);
  EXPECT_EQ(Gathered(editing).size(), 3);
  Type(editing->frmRate->edPrice, "7.5");
  Type(editing->frmRepoValue->edOrderValue, "25000");
  EXPECT_EQ(SendOne(editing).toStdString(), std::string(kHead) +
                                                "SIMA________CRPO0000000001000000000000000000"
                                                "SIMCR_______CRPO________________000000000005"
                                                "SIMCR_______CRPO0000000000250000000000000000");
}

TEST_F(CcpRepoListOrder, DeletingTheFocusedRestrictionTakesItOutOfTheOrder) {
  TdlgTransCcpRepoListOrder* dialog = Open();
  TfrmTransElemListOrder* frame = dialog->frmListOrder;
  dialog->UpdateActions();
  EXPECT_FALSE(frame->btnEdit->isEnabled());
  EXPECT_FALSE(frame->btnDelete->isEnabled());
  Add(dialog, {"SIMA", "10000", ""});
  Add(dialog, {"SIMCR", "", "5"});
  dialog->UpdateActions();
  ASSERT_TRUE(frame->Restrictions->FocusedRow());
  EXPECT_TRUE(frame->btnDelete->isEnabled());
  EXPECT_EQ(table::AsString(frame->Restrictions->FocusedRow(), S("LSECCODE")), S("SIMCR"));
  frame->btnDelete->click();
  EXPECT_EQ(Gathered(dialog), QStringList{S("SIMA/[CRPO]/10000/[0]")});
}

TEST_F(CcpRepoListOrder, ShownParametersBecomeRestrictionsOnlyWhenTheListsAgree) {
  struct Case {
    const char* name;
    std::vector<std::vector<const char*>> lists;  // LSECBOARD, LSECCODE, LORDERVALUE, LQUANTITY
    int rows;
  };
  const Case cases[] = {
      {"two of each", {{"CRPO", "CRPO"}, {"SIMA", "SIMCR"}, {"100", ""}, {"0", "3"}}, 2},
      {"one list shorter", {{"CRPO", "CRPO"}, {"SIMA", "SIMCR"}, {"100"}, {"0", "3"}}, 0},
  };
  TdlgTransCcpRepoListOrder* dialog = Open();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    table::TVyxParams params;
    const char* names[] = {"LSECBOARD", "LSECCODE", "LORDERVALUE", "LQUANTITY"};
    for (size_t n = 0; n < 4; ++n) {
      table::TVyxParam* p = params.Put(S(names[n]), rtl::Variant());
      for (const char* v : c.lists[n]) p->Items()->Add()->SetValue(*v ? rtl::Variant(S(v)) : rtl::Variant::Null());
    }
    dialog->frmListOrder->DisplayParams(&params);
    EXPECT_EQ(dialog->frmListOrder->View()->Records()->Count(), c.rows);
    // Lots 0 stand for none.
    if (c.rows) EXPECT_EQ(Gathered(dialog), (QStringList{S("SIMA/[CRPO]/100/[0]"), S("SIMCR/[CRPO]/[]/3")}));
  }
}

TEST_F(CcpRepoListOrder, TheMaximumRepoValueIsOfferedAndTheMaximumQuantityNever) {
  TdlgTransCcpRepoListOrder* dialog = Open();
  EXPECT_FALSE(dialog->CanCalculate(risk::rmMaxValue));  // no rate yet
  Type(dialog->frmRate->edPrice, "7.5");
  EXPECT_FALSE(dialog->CanCalculate(risk::rmMaxQty));
  EXPECT_TRUE(dialog->CanCalculate(risk::rmMaxValue));
  EXPECT_FALSE(dialog->CanCalculate(risk::rmCommission));
  Type(dialog->frmRepoValue->edOrderValue, "25000");
  EXPECT_TRUE(dialog->CanCalculate(risk::rmCommission));
  std::unique_ptr<risk::TRMOrder> order = dialog->CreateOrder(OrderFlag(risk::rmSingleLimit));
  ASSERT_TRUE(order);
  EXPECT_DOUBLE_EQ(order->Value, 25000);
  EXPECT_DOUBLE_EQ(order->RepoRate, 7.5);
  EXPECT_EQ(order->BuySell, QChar(u'S'));
}

}  // namespace
}  // namespace edition

namespace edition {
namespace {

// The market takes a restriction only of a security of the list, and keeps
// the restrictions of the order it takes.
TEST_F(CcpRepoListOrder, TheMarketRefusesARestrictionOutsideTheList) {
  // The order the dialog sends, without restrictions.
  std::string head = std::string(kHead).substr(std::string("CCP_REPO_LISTORDER_").size());
  std::replace(head.begin(), head.end(), '_', ' ');
  struct Case {
    const char* code;
    int result;
  };
  for (const Case& c : {Case{"SIMUSD1     ", -8}, Case{"SIMCR       ", 0}}) {
    std::string reply;
    EXPECT_EQ(kit.Sim().ExecAs("SIMTRADER01", "CCP_REPO_LISTORDER",
                               head + c.code + "CRPO                000000000003", &reply),
              c.result)
        << c.code << reply;
  }
  EXPECT_TRUE(zyntest::WaitUntil([&] { return NewRestrictions() == 1; })) << NewRestrictions();
}

// Once the dialog has sent its order, the session's refresh still brings the
// market's new restrictions: those of the dialog's order and those of an
// order sent after it from elsewhere, without reopening the table.
TEST_F(CcpRepoListOrder, RestrictionsSentAfterTheDialogsOrderStillArrive) {
  auto restrictionsOf = [&](const char* Code) {
    table::TVyxTable* refs = Table("LISTORDER_REFS");
    int count = 0;
    for (int i = 0; refs && i < refs->Records()->Count(); ++i) {
      table::TVyxRecord* row = refs->Records()->GetRecord(i);
      count += row->GetDataN(S("ORDERNO")).ToInt64() != 9000101 && table::AsString(row, S("LSECCODE")) == S(Code);
    }
    return count;
  };
  TdlgTransCcpRepoListOrder* dialog = Open();
  Type(dialog->frmRate->edPrice, "7.5");
  Type(dialog->frmRepoValue->edOrderValue, "25000");
  Add(dialog, {"SIMA", "10000", ""});
  ASSERT_FALSE(SendOne(dialog).isEmpty());
  EXPECT_EQ(fAnswers.Answers.filter(S("answered: ")).size(), 1) << fAnswers.Answers.join(u'|').toStdString();
  EXPECT_TRUE(zyntest::WaitUntil([&] { return restrictionsOf("SIMA") == 1; })) << restrictionsOf("SIMA");
  std::string head = std::string(kHead).substr(std::string("CCP_REPO_LISTORDER_").size());
  std::replace(head.begin(), head.end(), '_', ' ');
  std::string reply;
  ASSERT_EQ(kit.Sim().ExecAs("SIMTRADER01", "CCP_REPO_LISTORDER", head + "SIMCR       CRPO                000000000003",
                             &reply),
            0)
      << reply;
  EXPECT_TRUE(zyntest::WaitUntil([&] { return restrictionsOf("SIMCR") == 1; })) << restrictionsOf("SIMCR");
}

}  // namespace
}  // namespace edition

namespace edition {
namespace {

// The main window's list-order entry opens the dialog; with two restrictions
// it is as the user sees it (a picture under docs/screenshots when
// VYX_SCREENSHOTS is set).
TEST_F(CcpRepoListOrder, TheMainWindowsListOrderEntryOpensIt) {
  QAction* action = kit.Window->MainAction(S("CcpRepoListOrderFromMenu"));
  ASSERT_NE(action, nullptr);
  bool opened = false;
  ::WhenModal([&](QWidget* Widget) {
    auto* dialog = qobject_cast<TdlgTransCcpRepoListOrder*>(Widget);
    if (auto* task = qobject_cast<forms::TTaskDialog*>(Widget)) {
      ADD_FAILURE() << task->MainInstruction()->toPlainText().toStdString();
      task->done(forms::mrOk);
      return;
    }
    ASSERT_NE(dialog, nullptr) << Widget->metaObject()->className();
    opened = true;
    dialog->frmSec->lcBoard->SetKeyValue(S("CRPO"));
    dialog->frmSec->lcSec->SetKeyValue(S("SIMLST1"));
    dialog->frmTrdAcc->lcTrdAcc->SetKeyValue(S("SIMTA0000001"));
    EXPECT_TRUE(zyntest::WaitUntil([&] {
      table::TVyxTable* secs = Table("LISTORDER_SECS");
      return dialog->Date2() != 0 && secs && secs->Records()->Count() >= 2;
    }));
    Type(dialog->frmRate->edPrice, "7.5");
    Type(dialog->frmRepoValue->edOrderValue, "25000");
    Add(dialog, {"SIMA", "10000", ""});
    Add(dialog, {"SIMCR", "", "5"});
    zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(300));
    dialog->UpdateActions();
    SaveScreenshot(dialog, S("ccp_repo_list_order.png"));
    dialog->Cancel()->click();
  });
  // The edition's one market, as its start-up sets it.
  marketdata::SupportedMarketTypes = {table::mktEquities};
  // The entry's catalogue keeps it off the menus of every market; its handler
  // opens the dialog all the same.
  static_cast<TfmMain*>(kit.Window.get())->OrderExecute(action, nullptr);
  EXPECT_TRUE(opened);
}

}  // namespace
}  // namespace edition
