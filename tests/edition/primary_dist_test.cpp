// The underwriters table over small stores, and the primary-distribution
// dialogs on the simulated market through the edition's main window: what
// each kind of order sends (the call log's parameter string, whole), which
// boards and securities each offers, and the agent dialog's firm and
// security filling each other in for an administrator.
#include <gtest/gtest.h>

#include <QAction>
#include <QCoreApplication>
#include <QEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <chrono>
#include <functional>
#include <memory>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/edition_main.h"
#include "edition/edition_settings.h"
#include "edition/edition_texts.h"
#include "edition/primary_dist.h"
#include "edition_test_text.h"
#include "elements/client_code_frame.h"
#include "elements/member_frames.h"
#include "forms/forms_test_helpers.h"
#include "forms/task_dialog.h"
#include "main_window_test_kit.h"
#include "marketdata/description/security_math.h"
#include "reference_tables.h"
#include "sent_transactions.h"
#include "table/params.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/price_frames.h"
#include "transactions/quantity_frames.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/value_frames.h"
#include "transactions/yield_frames.h"
#include "rtl/variant.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"

namespace {

using edition::TUnderWritersTable;
using edition::test::S;
QString Str(const rtl::Variant& V) { return V.IsNull() ? S("<null>") : V.ToString(); }

// Two placed bonds: PD1 has an agent in SECURITIES and two underwriters (one
// of them ended), PD2 only an underwriter, SIMA neither.
class UnderwritersTest : public ::testing::Test {
protected:
  void SetUp() override {
    Secs = mdtest::AddTable(Store.get(), "SECURITIES",
                            {{"SECBOARD", table::dtAnsiString, 4}, {"SECCODE", table::dtAnsiString, 12},
                             {"AGENTID", table::dtAnsiString, 12}},
                            "SECBOARD,SECCODE");
    Pd1 = mdtest::AddRow(Secs, {{"SECBOARD", S("EDPD")}, {"SECCODE", S("PD1")}, {"AGENTID", S("MC0009")}});
    Pd2 = mdtest::AddRow(Secs, {{"SECBOARD", S("EDPD")}, {"SECCODE", S("PD2")}});
    Sima = mdtest::AddRow(Secs, {{"SECBOARD", S("EDPD")}, {"SECCODE", S("SIMA")}});
  }
  void AddUnderwriters(bool WithStatus = true) {
    if (WithStatus) {
      Agents = mdtest::AddTable(Store.get(), "UNDERWRITERS",
                                {{"SECCODE", table::dtAnsiString, 12}, {"FIRMID", table::dtAnsiString, 12},
                                 {"STATUS", table::dtAnsiString, 1}, {"ISDEFAULT", table::dtAnsiString, 1}},
                                "SECCODE,FIRMID");
      mdtest::AddRow(Agents, {{"SECCODE", S("PD1")}, {"FIRMID", S("MC0003")}, {"STATUS", S("D")}, {"ISDEFAULT", S("N")}});
      mdtest::AddRow(Agents, {{"SECCODE", S("PD1")}, {"FIRMID", S("MC0002")}, {"STATUS", S("A")}, {"ISDEFAULT", S("Y")}});
      mdtest::AddRow(Agents, {{"SECCODE", S("PD2")}, {"FIRMID", S("MC0002")}, {"STATUS", S("A")}, {"ISDEFAULT", S("N")}});
    } else {
      Agents = mdtest::AddTable(Store.get(), "UNDERWRITERS",
                                {{"SECCODE", table::dtAnsiString, 12}, {"FIRMID", table::dtAnsiString, 12}},
                                "SECCODE,FIRMID");
      mdtest::AddRow(Agents, {{"SECCODE", S("PD1")}, {"FIRMID", S("MC0003")}});
    }
  }
  void TearDown() override { TUnderWritersTable::Unload(); }

  mdtest::Store Store;
  table::TVyxTable* Secs = nullptr;
  table::TVyxTable* Agents = nullptr;
  table::TVyxRecord *Pd1 = nullptr, *Pd2 = nullptr, *Sima = nullptr;
};

TEST_F(UnderwritersTest, AnswersNothingBeforeLoad) {
  AddUnderwriters();
  EXPECT_FALSE(TUnderWritersTable::IsAgent(Pd1, S("MC0002"), true));
  EXPECT_TRUE(TUnderWritersTable::GetAgent(Pd1, true).IsNull());
  EXPECT_FALSE(TUnderWritersTable::HasDefaultAgent());
  EXPECT_TRUE(TUnderWritersTable::GetDefaultAgent(Pd1).IsNull());
  QStringList list{S("stale")};
  TUnderWritersTable::GetAgentList(list, true);
  EXPECT_TRUE(list.isEmpty());
}

TEST_F(UnderwritersTest, IsAgentByRowsAndAgentId) {
  AddUnderwriters();
  TUnderWritersTable::Load(Store.get(), nullptr);
  struct Case {
    table::TVyxRecord* Sec;
    const char* Firm;
    bool Include;
    bool Expect;
  };
  const Case cases[] = {
      {Pd1, "MC0002", false, true},   // an active underwriter
      {Pd1, "MC0003", false, false},  // STATUS "D": the agreement has ended
      {Pd1, "MC0003", true, false},
      {Pd1, "MC0009", false, false},  // AGENTID counts only with the flag
      {Pd1, "MC0009", true, true},
      {Pd2, "MC0002", true, true},
      {Pd2, "", true, false},  // no AGENTID is not the empty firm's
      {Sima, "MC0002", true, false},
      {nullptr, "MC0002", true, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(TUnderWritersTable::IsAgent(c.Sec, S(c.Firm), c.Include), c.Expect)
        << (c.Sec ? table::AsString(c.Sec, S("SECCODE")).toStdString() : "nil") << " " << c.Firm << " " << c.Include;
}

TEST_F(UnderwritersTest, AgentDefaultAndList) {
  AddUnderwriters();
  TUnderWritersTable::Load(Store.get(), nullptr);
  EXPECT_EQ(Str(TUnderWritersTable::GetAgent(Pd1, true)), S("MC0009"));
  // The first row of the code, whatever its status.
  EXPECT_EQ(Str(TUnderWritersTable::GetAgent(Pd1, false)), S("MC0003"));
  EXPECT_EQ(Str(TUnderWritersTable::GetAgent(Pd2, true)), S("MC0002"));
  EXPECT_EQ(Str(TUnderWritersTable::GetAgent(Sima, true)), S("<null>"));
  EXPECT_TRUE(TUnderWritersTable::HasDefaultAgent());
  EXPECT_EQ(Str(TUnderWritersTable::GetDefaultAgent(Pd1)), S("MC0002"));
  EXPECT_EQ(Str(TUnderWritersTable::GetDefaultAgent(Pd2)), S("<null>"));
  QStringList list;
  TUnderWritersTable::GetAgentList(list, false);
  EXPECT_EQ(list, (QStringList{S("MC0002"), S("MC0003")}));
  TUnderWritersTable::GetAgentList(list, true);
  EXPECT_EQ(list, (QStringList{S("MC0002"), S("MC0003"), S("MC0009")}));
}

TEST_F(UnderwritersTest, WithoutStatusEveryRowCountsAndNoDefault) {
  AddUnderwriters(false);
  TUnderWritersTable::Load(Store.get(), nullptr);
  EXPECT_TRUE(TUnderWritersTable::IsAgent(Pd1, S("MC0003"), false));
  EXPECT_FALSE(TUnderWritersTable::HasDefaultAgent());
  EXPECT_TRUE(TUnderWritersTable::GetDefaultAgent(Pd1).IsNull());
}

TEST_F(UnderwritersTest, WithoutTheTableOnlyAgentIdMakesAnAgent) {
  TUnderWritersTable::Load(Store.get(), nullptr);
  ASSERT_NE(TUnderWritersTable::Instance(), nullptr);
  EXPECT_TRUE(TUnderWritersTable::IsAgent(Pd1, S("MC0009"), true));
  EXPECT_FALSE(TUnderWritersTable::IsAgent(Pd1, S("MC0009"), false));
  EXPECT_FALSE(TUnderWritersTable::HasDefaultAgent());
  QStringList list;
  TUnderWritersTable::GetAgentList(list, true);
  EXPECT_EQ(list, QStringList{S("MC0009")});
}


// ---- The dialogs in the program ----

using edition::TdlgTransPrimaryDistA;

// A session of the edition's main window as User, with the underwriters the
// session's opening loaded.
class PrimaryDistDialogs : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    marketdata::ApplyEditionStoreSettings();
    edition::InitEditionTexts();
    edition::RegisterPrimaryDistDialogs();
    kit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
      return forms::CreateForm<edition::TfmMain>(std::move(Neighbours));
    };
    // The edition's one market, as its start-up sets it.
    kit.Markets = {table::mktEquities};
    kit.Start();
    fSettings = std::make_unique<edition::TKVSettingsManager>(false);
    fSettings->SetFolder(fFolder.path());
    edition::TKVSettingsManager* settings = fSettings.get();
    foundation::OnGetSettings = [settings] { return static_cast<foundation::TZarelSettingsManager*>(settings); };
    fSettings->TypedProfile()->ConfirmTransactions = false;
    fSettings->TypedProfile()->AsyncTransactions = false;
  }
  void TearDown() override {
    for (QPointer<TdlgTransPrimaryDistA>& dialog : fDialogs) delete dialog.data();
    fDialogs.clear();
    // A dialog the window's action opened and closed waits for the event loop
    // to free it; the test's own waits do not run that loop.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    fJunction.reset();
    // The window closes its session into the settings it ran with; the kit
    // then puts back the ones from before it.
    kit.Finish();
    // Other tests register their own dialogs under these names.
    for (const char* name : {TdlgTransPrimaryDistA::kClassName, edition::TdlgTransPrimaryDistCompetitiveA::kClassName,
                             edition::TdlgTransPrimaryDistNonCompetitiveA::kClassName,
                             edition::TdlgTransPrimaryDistAgentA::kClassName})
      transactions::UnregisterTransactionDialogClass(S(name));
  }
  void Logon(const char* User) {
    ASSERT_TRUE(kit.Logon(User)) << kit.Reports.join(u'\n').toStdString();
    for (const char* name : {"TRDACC", "FIRMS", "USERS"})
      Manager()->LoadTableAndRefresh(S(name), nullptr, true, nullptr);
    ASSERT_TRUE(zyntest::WaitUntil([&] {
      table::TVyxTable* agents = Manager()->FindVyxTable(S("UNDERWRITERS"));
      table::TVyxTable* secs = Manager()->FindVyxTable(S("SECURITIES"));
      table::TVyxTable* accounts = Manager()->FindVyxTable(S("TRDACC"));
      table::TVyxTable* users = Manager()->FindVyxTable(S("USERS"));
      return agents && agents->Records()->Count() >= 3 && secs && users && users->Records()->Count() > 0 &&
             secs->Records()->Find({S("EDPD"), S("SIMPD3")}) && accounts && accounts->Records()->Count() > 0;
    }));
    // The users and firms an administrator's member frame chooses from: the
    // junction an administrator's session made, every user counting (the
    // members here are the agents, not only the firms with a desk for an
    // administrator's orders); a trader's session makes none.
    if (elements::TUserFirmJunction* join = elements::TUserFirmJunction::Instance()) {
      join->SetUserTypeMask(0);
    } else {
      fJunction = std::make_unique<elements::TUserFirmJunction>();
      fJunction->SetStore(Manager()->MainStore());
    }
  }
  connection::TIvraManager* Manager() { return kit.Window->IvraManagerObject(); }

  TdlgTransPrimaryDistA* Open(const char* ClassName, std::initializer_list<std::pair<const char*, const char*>> Opening) {
    auto* dialog = static_cast<TdlgTransPrimaryDistA*>(transactions::CreateHBDialog(
        S(ClassName), nullptr, Manager(), Manager()->MainStore(), nullptr, transactions::dmEnter));
    fDialogs.emplace_back(dialog);
    table::TVyxParams params;
    for (const auto& [name, value] : Opening) params.Put(S(name), S(value));
    dialog->RestoreParams(&params);
    dialog->show();
    return dialog;
  }
  static void Type(controls::TZarelNumberEdit* Edit, const char* Text) {
    Edit->setText(S(Text));
    if (Edit->OnChange) Edit->OnChange(Edit);
  }
  QString SendOne(TdlgTransPrimaryDistA* Dialog) {
    return edition::test::SendOne(Dialog, kit.Sim(), {S("AUCTION_ORDER"), S("OPR_AUCTION_ORDER")});
  }
  static QStringList Listed(controls::TCustomVyxLookupCombo* Lookup, const char* Column) {
    QStringList keys;
    table::TVyxView* view = Lookup->ListSource();
    for (int i = 0; view && i < view->Records()->Count(); ++i)
      keys << table::AsString(view->Records()->GetItem(i), S(Column));
    return keys;
  }

  mwtest::MainWindowKit kit;
  std::unique_ptr<elements::TUserFirmJunction> fJunction;
  std::vector<QPointer<TdlgTransPrimaryDistA>> fDialogs;
  QTemporaryDir fFolder;
  std::unique_ptr<edition::TKVSettingsManager> fSettings;
};

// The parameter string field by field: SECBOARD, SECCODE, TRDACCFIRMID,
// ACCOUNT, BUYSELL, MKTLIMIT, PRICE (implied decimals), YIELD, QUANTITY,
// ORDERVALUE, CLIENTCODE, BROKERREF, PRICEYIELDENTERTYPE, RMCHECKFLAGS; blanks
// shown as "_". OPR_AUCTION_ORDER begins with USERFIRMID.
struct SendCase {
  const char* name;
  const char* user;
  const char* dialog;
  std::initializer_list<std::pair<const char*, const char*>> opening;
  const char* price;
  const char* qty;
  const char* value;
  const char* sent;
};
const SendCase kSendCases[] = {
    {"competitive", "SIMTRADER01", "TdlgTransPrimaryDistCompetitiveA",
     {{"SECBOARD", "EDPD"}, {"SECCODE", "SIMPD1"}, {"BUYSELL", "B"}}, "99.50", "3", nullptr,
     "AUCTION_ORDER_EDPDSIMPD1______MC0001000000SIMTA0000001BL000009950_________0000000003________________"
     "________________________________P____________"},
    {"non-competitive: an amount, price and lots 0", "SIMTRADER01", "TdlgTransPrimaryDistNonCompetitiveA",
     {{"SECBOARD", "EDPD"}, {"SECCODE", "SIMPD1"}, {"BUYSELL", "B"}, {"PRICE", "101"}, {"QUANTITY", "4"}},
     nullptr, nullptr, "25000",
     "AUCTION_ORDER_EDPDSIMPD1______MC0001000000SIMTA0000001BM000000000_________00000000000000000002500000"
     "________________________________P____________"},
    {"universal, restored with an amount: market", "SIMTRADER01", "TdlgTransPrimaryDistA",
     {{"SECBOARD", "EDPD"}, {"SECCODE", "SIMPD1"}, {"BUYSELL", "B"}, {"ORDERVALUE", "12000"}}, nullptr, nullptr,
     nullptr,
     "AUCTION_ORDER_EDPDSIMPD1______MC0001000000SIMTA0000001BM000000000_________00000000000000000001200000"
     "________________________________P____________"},
    {"agent's sale of its own security", "SIMTRADER01", "TdlgTransPrimaryDistAgentA",
     {{"SECBOARD", "EDPD"}, {"SECCODE", "SIMPD2"}, {"BUYSELL", "S"}, {"ORDERVALUE", "500"}}, "100.00", "2",
     nullptr,
     "AUCTION_ORDER_EDPDSIMPD2______MC0001000000SIMTA0000001SL000010000_________0000000002________________"
     "________________________________P____________"},
};

class PrimaryDistSends : public PrimaryDistDialogs, public ::testing::WithParamInterface<size_t> {};

TEST_P(PrimaryDistSends, TheOrderGoesOutWithItsOwnFieldsOnly) {
  const SendCase& c = kSendCases[GetParam()];
  SCOPED_TRACE(c.name);
  Logon(c.user);
  if (HasFatalFailure()) return;
  TdlgTransPrimaryDistA* dialog = Open(c.dialog, c.opening);
  dialog->frmTrdAcc->lcTrdAcc->SetKeyValue(S("SIMTA0000001"));
  ASSERT_EQ(dialog->CurrentSec(), S(std::get<1>(*(c.opening.begin() + 1))));
  if (c.price) Type(dialog->frmPrice->edPrice, c.price);
  if (c.qty) Type(dialog->frmQty->edQty, c.qty);
  if (c.value) Type(dialog->frmOrderValue->edOrderValue, c.value);
  EXPECT_EQ(SendOne(dialog).toStdString(), std::string(c.sent));
}

INSTANTIATE_TEST_SUITE_P(Kinds, PrimaryDistSends, ::testing::Range<size_t>(0, std::size(kSendCases)));

TEST_F(PrimaryDistDialogs, EachKindShowsItsFramesAndConfirmsUnderItsOwnKey) {
  Logon("SIMTRADER01");
  if (HasFatalFailure()) return;
  struct Case {
    const char* dialog;
    bool choice, price, value;
    int help;
    const char* prompt;
  };
  const Case cases[] = {
      {"TdlgTransPrimaryDistA", true, true, true, 0, "primary dist. order"},
      {"TdlgTransPrimaryDistCompetitiveA", false, true, false, 20900, "competitive primary dist. order"},
      {"TdlgTransPrimaryDistNonCompetitiveA", false, false, true, 20910, "non-competitive primary dist. order"},
      {"TdlgTransPrimaryDistAgentA", false, true, false, 20920, "primary dist. agent order"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog);
    TdlgTransPrimaryDistA* dialog = Open(c.dialog, {});
    EXPECT_EQ(dialog->TransactionName(), S("AUCTION_ORDER"));
    EXPECT_EQ(dialog->MktLimitType->isVisibleTo(dialog), c.choice);
    for (QWidget* frame : {static_cast<QWidget*>(dialog->frmPrice), static_cast<QWidget*>(dialog->frmYield),
                           static_cast<QWidget*>(dialog->frmQty)})
      EXPECT_EQ(frame->isVisibleTo(dialog), c.price) << frame->objectName().toStdString();
    EXPECT_EQ(dialog->frmOrderValue->isVisibleTo(dialog), c.value);
    EXPECT_EQ(dialog->HelpContext(), c.help);
    EXPECT_EQ(dialog->ConfirmPrompt(), S(c.prompt));
    // Only the placement board is offered: the others have no security in primary distribution.
    EXPECT_EQ(Listed(dialog->frmSec->lcBoard, "BOARDID"), QStringList{S("EDPD")});
  }
}

TEST_F(PrimaryDistDialogs, TheUniversalChoiceSwitchesBetweenPriceAndAmount) {
  Logon("SIMTRADER01");
  if (HasFatalFailure()) return;
  TdlgTransPrimaryDistA* dialog =
      Open("TdlgTransPrimaryDistA", {{"SECBOARD", "EDPD"}, {"SECCODE", "SIMPD1"}, {"ORDERVALUE", "12000"}});
  EXPECT_TRUE(dialog->rbMarket->isChecked());
  EXPECT_FALSE(dialog->frmPrice->edPrice->isEnabled());
  EXPECT_FALSE(dialog->frmYield->edYield->isEnabled());
  EXPECT_FALSE(dialog->frmQty->edQty->isEnabled());
  EXPECT_TRUE(dialog->frmOrderValue->edOrderValue->isEnabled());
  dialog->rbLimit->click();
  EXPECT_TRUE(dialog->frmPrice->edPrice->isEnabled());
  EXPECT_TRUE(dialog->frmQty->edQty->isEnabled());
  EXPECT_FALSE(dialog->frmOrderValue->edOrderValue->isEnabled());
  // With the amount's edit disabled the order is a limit order, and its
  // amount stays at home.
  table::TVyxParams gathered;
  dialog->GatherParams(&gathered);
  EXPECT_EQ(rtl::VarToStr(gathered.Get(S("MKTLIMIT"))), S("L"));
  ASSERT_TRUE(gathered.Find(S("MKTLIMIT")));
  EXPECT_FALSE(gathered.Find(S("MKTLIMIT"))->Visible());
  ASSERT_TRUE(gathered.Find(S("PRICEYIELDENTERTYPE")));
  EXPECT_TRUE(gathered.Find(S("PRICEYIELDENTERTYPE"))->Visible());
  dialog->BeforeExecute(&gathered);
  EXPECT_FALSE(gathered.Find(S("ORDERVALUE")));
  // Restored without an amount, the limit choice returns.
  Open("TdlgTransPrimaryDistA", {{"SECBOARD", "EDPD"}, {"SECCODE", "SIMPD1"}});
  EXPECT_TRUE(fDialogs.back()->rbLimit->isChecked());
}

TEST_F(PrimaryDistDialogs, AnAgentIsOfferedOnlyTheSecuritiesItPlaces) {
  struct Case {
    const char* user;
    QStringList offered;
  };
  // The first firm is the agent of SIMPD2; the third firm's agreement for SIMPD1 has ended.
  for (const Case& c : {Case{"SIMTRADER01", {S("SIMPD2")}}, Case{"SIMTRADER03", {}}}) {
    SCOPED_TRACE(c.user);
    Logon(c.user);
    if (HasFatalFailure()) return;
    TdlgTransPrimaryDistA* dialog = Open("TdlgTransPrimaryDistAgentA", {{"SECBOARD", "EDPD"}});
    EXPECT_EQ(Listed(dialog->frmSec->lcSec, "SECCODE"), c.offered);
    delete dialog;
    fJunction.reset();
    kit.Finish();
    kit.Start();
  }
}

TEST_F(PrimaryDistDialogs, ForAnAdministratorTheAgentAndItsSecurityFillEachOther) {
  Logon("SIMADMIN01");
  if (HasFatalFailure()) return;
  auto* dialog = static_cast<edition::TdlgTransPrimaryDistAgentA*>(
      Open("TdlgTransPrimaryDistAgentA", {{"SECBOARD", "EDPD"}, {"BUYSELL", "S"}}));
  EXPECT_EQ(dialog->TransactionName(), S("OPR_AUCTION_ORDER"));
  // Every firm of an UNDERWRITERS row or an AGENTID, sorted.
  EXPECT_EQ(dialog->Agents(),
            (QStringList{S("MC0001000000"), S("MC0002000000"), S("MC0003000000"), S("SIMX00000000")}));
  const QStringList members = Listed(dialog->frmMember->lcFirm, "FIRMID");
  EXPECT_FALSE(members.isEmpty());
  for (const QString& firm : members) EXPECT_TRUE(dialog->Agents().contains(firm)) << firm.toStdString();
  // The security's agent becomes the member.
  dialog->frmSec->lcSec->SetKeyValue(S("SIMPD3"));
  EXPECT_EQ(rtl::VarToStr(dialog->frmMember->lcFirm->KeyValue()), S("MC0002000000"));
  // A member that places a single security has it chosen; one that places
  // two leaves the choice to the user.
  dialog->frmMember->lcFirm->SetKeyValue(S("MC0001000000"));
  EXPECT_EQ(dialog->CurrentSec(), S("SIMPD2"));
  EXPECT_EQ(Listed(dialog->frmSec->lcSec, "SECCODE"), QStringList{S("SIMPD2")});
  dialog->frmMember->lcFirm->SetKeyValue(S("MC0002000000"));
  EXPECT_EQ(Listed(dialog->frmSec->lcSec, "SECCODE"), (QStringList{S("SIMPD1"), S("SIMPD3")}));
  // The exchange's desk places SIMPD3 only: it is chosen, and the order goes
  // out for the desk's user.
  dialog->frmMember->lcFirm->SetKeyValue(S("SIMX00000000"));
  EXPECT_EQ(rtl::VarToStr(dialog->frmMember->lcFirm->KeyValue()), S("SIMX00000000"))
      << Listed(dialog->frmMember->lcFirm, "FIRMID").join(u' ').toStdString();
  EXPECT_EQ(dialog->CurrentSec(), S("SIMPD3"));
  dialog->frmMember->lcUser->SetKeyValue(S("SIMXDESK01"));
  dialog->frmTrdAcc->lcTrdAcc->SetKeyValue(S("SIMTAX000001"));
  Type(dialog->frmPrice->edPrice, "100");
  Type(dialog->frmQty->edQty, "1");
  EXPECT_EQ(SendOne(dialog).toStdString(),
            "OPR_AUCTION_ORDER_SIMXDESK01__EDPDSIMPD3______SIMX00000000SIMTAX000001SL000010000_________0000000001"
            "________________________________________________P____________");
}

// A dialog the window ran and closed lives on until the event loop frees it,
// and the firm lookup holds its change back for a moment: what it delivers
// then must not reach the dialog, whose frames are released.
TEST_F(PrimaryDistDialogs, AClosedDialogHearsNothingOfItsFirmsDelayedChange) {
  Logon("SIMTRADER01");
  if (HasFatalFailure()) return;
  QPointer<TdlgTransPrimaryDistA> closed;
  ::WhenModal([&](QWidget* Widget) {
    auto* dialog = qobject_cast<TdlgTransPrimaryDistA*>(Widget);
    ASSERT_NE(dialog, nullptr) << Widget->metaObject()->className();
    closed = dialog;
    dialog->Cancel()->click();
  });
  QAction* action = kit.Window->MainAction(S("PrimaryDistAgent"));
  ASSERT_NE(action, nullptr);
  kit.Window->UpdateActions();
  action->trigger();
  ASSERT_TRUE(closed);
  EXPECT_FALSE(closed->isVisible());
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(400));
}

// The main window's actions open their dialogs, empty outside a securities
// window; the universal one as the user sees it (a picture under
// docs/screenshots when VYX_SCREENSHOTS is set).
TEST_F(PrimaryDistDialogs, TheMainWindowsActionsOpenTheirDialogs) {
  Logon("SIMTRADER01");
  if (HasFatalFailure()) return;
  struct Case {
    const char* action;
    const char* dialog;
  };
  const Case cases[] = {
      {"PrimaryDistUniversal", "TdlgTransPrimaryDistA"},
      {"PrimaryDistCompetitive", "TdlgTransPrimaryDistCompetitiveA"},
      {"PrimaryDistNonCompetitive", "TdlgTransPrimaryDistNonCompetitiveA"},
      {"PrimaryDistAgent", "TdlgTransPrimaryDistAgentA"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.action);
    QAction* action = kit.Window->MainAction(S(c.action));
    ASSERT_NE(action, nullptr);
    QString opened;
    ::WhenModal([&](QWidget* Widget) {
      auto* dialog = qobject_cast<TdlgTransPrimaryDistA*>(Widget);
      if (auto* task = qobject_cast<forms::TTaskDialog*>(Widget)) {
        ADD_FAILURE() << task->MainInstruction()->toPlainText().toStdString();
        task->done(forms::mrOk);
        return;
      }
      ASSERT_NE(dialog, nullptr) << Widget->metaObject()->className();
      opened = S(dialog->metaObject()->className()).section(u':', -1);
      if (dialog->Kind() == TdlgTransPrimaryDistA::pdUniversal) {
        dialog->frmSec->lcBoard->SetKeyValue(S("EDPD"));
        dialog->frmSec->lcSec->SetKeyValue(S("SIMPD1"));
        dialog->frmTrdAcc->lcTrdAcc->SetKeyValue(S("SIMTA0000001"));
        dialog->rbMarket->click();
        Type(dialog->frmOrderValue->edOrderValue, "25000");
        zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(300));
        dialog->UpdateActions();
        SaveScreenshot(dialog, S("primary_dist_order.png"));
      }
      dialog->Cancel()->click();
    });
    kit.Window->UpdateActions();
    ASSERT_TRUE(action->isEnabled());
    action->trigger();
    EXPECT_EQ(opened, S(c.dialog));
  }
}

}  // namespace
