// The two-tab suspension dialogs on the simulated market, logged on as the
// exchange administrator: the transaction and parameters each member sends on
// either tab, the side that follows the bank account's status, the panel that
// moves and takes the side's colour, Ctrl+Tab only where the side may change,
// the prompt built from the tab, and the older name of the users' trading
// suspension on a market that knows no other.
#include "admin/suspension_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <cstdlib>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTabBar>
#include <QTabWidget>
#include <QTextEdit>

#include "admin_market_kit.h"
#include "controls/edit/lookup_combo.h"
#include "elements/chooser_frames.h"
#include "elements/firm_account_frames.h"
#include "elements/firm_frames.h"
#include "forms/forms_test_helpers.h"
#include "table/params.h"
#include "transactions/confirmation_dialog.h"
#include "transactions/transactions_test_host.h"
#include "transactions/transactions_test_kit.h"

namespace suspension_dialogs_test {

using namespace admin;

namespace {

QString S(const char* Text) { return QString::fromLatin1(Text); }

// Every parameter as "NAME=value" in order, the values trimmed.
QString Listed(const table::TVyxParams& Params) {
  // The order of the parameters is kept, so a comparison with this text checks the order in which
  // a dialog puts them as well as their values. Trimming lets a value padded with blanks match its
  // short literal.
  QStringList out;
  for (int i = 0; i < Params.Count(); ++i)
    out << Params.GetItem(i)->Name() + u'=' + Params.GetItem(i)->Value().ToString().trimmed();
  return out.join(u',');
}

// Logs on once per test, loads the reference tables and registers the dialogs, then gives both
// sides a known colour. Tests go through Open to get a dialog and through Sent to see what it
// would send.
class SuspensionOnSimulator : public ::testing::Test, protected admintest::AdminMarketSession {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    // A fatal failure in SetUp skips the test body, but TearDown still runs, so TearDown has to
    // cope with an empty Dialog.
    ASSERT_TRUE(LogonToMarket(ZYNSRL_MARKET_FILE, "SIMADMIN01")) << fReports.join(u'\n').toStdString();
    for (const char* table : {"FIRMS", "USERS", "BOARDS", "SECURITIES", "TRDACC", "BANKACC"})
      ASSERT_TRUE(Load(table)) << table;
    // Has to come before the first Open, which asks for a dialog by the name of its class.
    RegisterSuspensionDialogs();
    Host.fSell.SetBackColor(kSell);
    Host.fBuy.SetBackColor(kBuy);
    // The set says which attributes the scheme really gives. A colour value that is set but not
    // listed here does not count, which the test of the grey panel relies on.
    Host.fSell.SetSpecified({foundation::zcvBackColor});
    Host.fBuy.SetSpecified({foundation::zcvBackColor});
  }
  void TearDown() override {
    // The dialog was built on the session's manager and store, so it goes before the session is
    // stopped.
    Dialog.reset();
    Stop();
  }

  // Creates a dialog by class name and fills it from Shown. The fixture keeps ownership, so a
  // pointer from an earlier call dangles after the next one. The cast is unchecked: Class must
  // name a dialog derived from TdlgBaseHBSuspUnsusp.
  TdlgBaseHBSuspUnsusp* Open(const char* Class, table::TVyxParams& Shown,
                             transactions::TDialogMode Mode = transactions::dmEnter) {
    // The argument is evaluated before reset drops the old pointer, so the previous dialog is
    // still alive while the new one is being created.
    Dialog.reset(static_cast<TdlgBaseHBSuspUnsusp*>(
        transactions::CreateHBDialog(S(Class), nullptr, fManager.get(), fStore.get(), nullptr, Mode)));
    Dialog->RestoreParams(&Shown);
    return Dialog.get();
  }
  // What the dialog sends: its parameters as gathered and prepared for execution.
  QString Sent(TdlgBaseHBSuspUnsusp* D) {
    // Nothing is executed here. The text shows the parameters as they stand after both steps,
    // GatherParams and then BeforeExecuteEx, so a parameter added or dropped by either one shows
    // up in the comparison.
    table::TVyxParams params;
    D->GatherParams(&params);
    QString name = D->TransactionName();
    D->BeforeExecuteEx(name, &params, transactions::dmEnter);
    return name + u':' + Listed(params);
  }

  // Two opaque colours that differ, so that the panel's colour alone tells which side is shown.
  static constexpr uint32_t kSell = 0xFFFFE0E0u;
  static constexpr uint32_t kBuy = 0xFFE0E0FFu;
  // Declared before Dialog, so it is destroyed after it.
  TransactionsHostDouble Host;
  std::unique_ptr<TdlgBaseHBSuspUnsusp> Dialog;
};

// Each row opens a new dialog, sets a box if the row asks for it, goes to the tab and compares the
// transaction's name and parameters as one text.
TEST_F(SuspensionOnSimulator, EachMemberSendsItsPairOnTheTwoTabs) {
  struct Case {
    const char* dialog;
    std::vector<std::pair<const char*, const char*>> shown;
    int tab;
    // May be empty, in which case the dialog is left as it was opened.
    std::function<void(TdlgBaseHBSuspUnsusp*)> set;
    const char* sent;
  };
  // Finds the box by its object name. findChild gives null for an unknown name and the result is
  // used unchecked, so Box must exist in that row's dialog.
  const auto tick = [](const char* Box) {
    return [Box](TdlgBaseHBSuspUnsusp* D) { D->findChild<QCheckBox*>(S(Box))->setChecked(true); };
  };
  // Board and security come back as one parameter: SMST and SIMA end up in SECUNIQ=0SMSTSIMA.
  const std::vector<std::pair<const char*, const char*>> firm = {{"FIRMID", "MC0001000000"}, {"BOARDID", "SMST"},
                                                                 {"SECCODE", "SIMA"}};
  // With a user and no firm shown, TdlgFirmUserSusp sends the OPR_USER pair instead of the
  // OPR_FIRM pair.
  const std::vector<std::pair<const char*, const char*>> user = {{"USERID", "SIMTRADER01"}};
  // Most dialogs have a transaction for each side. TdlgSecBlock and TdlgTransEnableSetLimit have
  // one for both, and there a parameter tells the sides apart: STATUS is S, or N with the box
  // ticked, on tab 0 and A on tab 1; YESNO is N on tab 0 and Y on tab 1. WITHDRAW belongs to the
  // suspending side and is missing on tab 1 even when its box was ticked.
  const Case cases[] = {
      {"TdlgFirmUserSusp", firm, 0, tick("WdOrders"),
       "OPR_FIRM_SUSP:FIRMID=MC0001000000,WITHDRAW=Y,SECUNIQ=0SMSTSIMA"},
      {"TdlgFirmUserSusp", firm, 1, tick("WdOrders"), "OPR_FIRM_UNSUSP:FIRMID=MC0001000000,SECUNIQ=0SMSTSIMA"},
      {"TdlgFirmUserSusp", user, 0, {}, "OPR_USER_SUSP:USERID=SIMTRADER01,WITHDRAW=N"},
      {"TdlgFirmUserSusp", user, 1, {}, "OPR_USER_UNSUSP:USERID=SIMTRADER01"},
      // The accounts another firm's frame lists are the frame's business; the
      // pair is the dialog's.
      {"TdlgTrdAccSusp", {{"FIRMID", "MC0001000000"}}, 0, {}, "OPR_TRDACC_SUSP:FIRMID=MC0001000000,TRDACCID="},
      {"TdlgTrdAccSusp", {{"FIRMID", "MC0001000000"}}, 1, {}, "OPR_TRDACC_UNSUSP:FIRMID=MC0001000000,TRDACCID="},
      {"TdlgBoardSusp", {{"BOARDID", "SMST"}}, 0, {}, "OPR_BOARD_SUSP:BOARDID=SMST"},
      {"TdlgBoardSusp", {{"BOARDID", "SMST"}}, 1, {}, "OPR_BOARD_UNSUSP:BOARDID=SMST"},
      {"TdlgSecSusp", {{"SECCODE", "SIMA"}}, 0, {}, "OPR_SEC_SUSP:SECCODE=SIMA"},
      {"TdlgSecSusp", {{"SECCODE", "SIMA"}}, 1, {}, "OPR_SEC_UNSUSP:SECCODE=SIMA"},
      {"TdlgSecBlock", {{"SECCODE", "SIMA"}}, 0, {}, "OPR_SEC_STATUS:SECCODE=SIMA,STATUS=S"},
      {"TdlgSecBlock", {{"SECCODE", "SIMA"}}, 0, tick("BlockTrading"), "OPR_SEC_STATUS:SECCODE=SIMA,STATUS=N"},
      // The box kept from the other side does not count on this one.
      {"TdlgSecBlock", {{"SECCODE", "SIMA"}}, 1, tick("BlockTrading"), "OPR_SEC_STATUS:SECCODE=SIMA,STATUS=A"},
      {"TdlgUserTradeSusp", user, 0, tick("WdOrders"), "USER_TRADE_SUSP:USERID=SIMTRADER01,WITHDRAW=Y"},
      {"TdlgUserTradeSusp", user, 1, tick("WdOrders"), "USER_TRADE_UNSUSP:USERID=SIMTRADER01"},
      {"TdlgBankAccSusp", {{"BANKACCID", "SIMBANKADM"}, {"STATUS", "A"}}, 0, {},
       "OPR_BANKACC_SUSP:BANKACCID=SIMBANKADM"},
      {"TdlgBankAccSusp", {{"BANKACCID", "SIMBANKADM"}, {"STATUS", "S"}}, 1, {},
       "OPR_BANKACC_UNSUSP:BANKACCID=SIMBANKADM"},
      {"TdlgTransEnableSetLimit", user, 0, {}, "OPR_ENABLE_SET_LIMIT:USERID=SIMTRADER01,YESNO=N"},
      {"TdlgTransEnableSetLimit", user, 1, {}, "OPR_ENABLE_SET_LIMIT:USERID=SIMTRADER01,YESNO=Y"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.dialog) + " tab " + std::to_string(c.tab));
    table::TVyxParams shown;
    for (const auto& [name, value] : c.shown) shown.Put(S(name), S(value));
    TdlgBaseHBSuspUnsusp* d = Open(c.dialog, shown);
    // The box is set before the tab changes. In the rows for tab 1 the tick is therefore already
    // there when the side switches, and the expected text shows that it has no effect.
    if (c.set) c.set(d);
    d->SetTabIndex(c.tab);
    EXPECT_EQ(Sent(d).toStdString(), c.sent);
  }
}

TEST_F(SuspensionOnSimulator, TheBankAccountOpensOnTheSideItsStatusCallsFor) {
  for (const auto& [status, tab] : {std::pair{"A", 0}, std::pair{"S", 1}, std::pair{"", 1}}) {
    SCOPED_TRACE(status);
    table::TVyxParams shown;
    shown.Put(S("BANKACCID"), S("SIMBANKADM"));
    shown.Put(S("STATUS"), S(status));
    // No SetTabIndex follows, so the tab comes from STATUS alone: A opens tab 0, to suspend, and S
    // opens tab 1, to lift the suspension.
    TdlgBaseHBSuspUnsusp* d = Open("TdlgBankAccSusp", shown, transactions::dmEdit);
    EXPECT_EQ(d->TabIndex(), tab);
    EXPECT_EQ(static_cast<TdlgBankAccSusp*>(d)->edBankAccID->text(), S("SIMBANKADM"));
    // In dmEdit the account comes from the row shown and cannot be typed over.
    EXPECT_TRUE(static_cast<TdlgBankAccSusp*>(d)->edBankAccID->isReadOnly());
  }
}

TEST_F(SuspensionOnSimulator, CtrlTabTogglesAndRecoloursOnlyWhereTheSideMayChange) {
  struct Case {
    transactions::TDialogMode mode;
    bool toggles;
  };
  for (const Case& c : {Case{transactions::dmEnter, true}, Case{transactions::dmPacket, true},
                        Case{transactions::dmEdit, false}}) {
    SCOPED_TRACE(int(c.mode));
    table::TVyxParams shown;
    shown.Put(S("BOARDID"), S("SMST"));
    TdlgBaseHBSuspUnsusp* d = Open("TdlgBoardSusp", shown, c.mode);
    // Starting state for the checks below: first tab, selling colour, panel on the suspending tab.
    // It is fatal because the later tab numbers count from 0.
    ASSERT_EQ(d->TabIndex(), 0);
    EXPECT_EQ(d->PanelColor(), kSell);
    EXPECT_EQ(d->SuspUnsuspPanel->parentWidget(), d->SuspTab);
    // sendEvent delivers the key at once and does not take ownership, so the event can live on the
    // stack and neither focus nor an event loop is needed.
    QKeyEvent ctrlTab(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
    QCoreApplication::sendEvent(d->SuspUnsusp->tabBar(), &ctrlTab);
    EXPECT_EQ(d->TabIndex(), c.toggles ? 1 : 0);
    EXPECT_EQ(d->PanelColor(), c.toggles ? kBuy : kSell);
    // There is one panel for both tabs. Switching gives it a new parent, so code that holds the
    // panel must not assume which tab it sits on.
    EXPECT_EQ(d->SuspUnsuspPanel->parentWidget(), c.toggles ? d->UnsuspTab : d->SuspTab);
    // A click on the other tab is undone where the side is fixed.
    d->SuspUnsusp->setCurrentIndex(1 - d->TabIndex());
    // Both modes end on 0 by different ways. Where the side may change, Ctrl+Tab had led to tab 1
    // and 1 - 1 selects 0. In dmEdit the tab was still 0, 1 - 0 asks for tab 1, and the dialog
    // goes back to 0.
    EXPECT_EQ(d->TabIndex(), c.toggles ? 0 : 0);
  }
}

TEST_F(SuspensionOnSimulator, ThePanelIsGreyWhereTheSchemeGivesTheSideNoColour) {
  // The colour value kSell stays in place; just its mark as specified is taken away. This is done
  // before Open so that the new dialog already finds the scheme without it.
  Host.fSell.SetSpecified({});
  table::TVyxParams shown;
  shown.Put(S("BOARDID"), S("SMST"));
  EXPECT_EQ(Open("TdlgBoardSusp", shown)->PanelColor(), kSuspPanelDefaultColor);
}

TEST_F(SuspensionOnSimulator, ThePromptAndTheWindowCaptionFollowTheTab) {
  table::TVyxParams shown;
  shown.Put(S("SECCODE"), S("SIMA"));
  TdlgBaseHBSuspUnsusp* d = Open("TdlgSecBlock", shown);
  // The message names the object alone. The dialog puts the verb of the current tab in front, so
  // this text becomes "block security for trading" or "unblock security for trading".
  d->SetConfirmMessage(S("security for trading"));
  d->SetConfirmFlags({transactions::cfForce});
  std::vector<QString> prompts;
  {
    // One answer for each of the two Confirm calls below. The block ends the script's life before
    // the results are checked.
    txtest::ModalScript script({forms::mrNo, forms::mrNo});
    script.Inspect = [&](QDialog* Shown) {
      // Dialogs of another type are passed over, so the count of prompts covers confirmations
      // alone.
      if (auto* c = qobject_cast<transactions::TdlgTransConfirmation*>(Shown))
        prompts.push_back(c->reSubject()->toPlainText());
    };
    table::TVyxParams params;
    d->Confirm(&params);
    d->SetTabIndex(1);
    d->Confirm(&params);
  }
  // Fatal, because the next lines index both entries.
  ASSERT_EQ(prompts.size(), 2u);
  EXPECT_TRUE(prompts[0].contains(S("block security for trading"))) << prompts[0].toStdString();
  EXPECT_TRUE(prompts[1].contains(S("unblock security for trading"))) << prompts[1].toStdString();
  // The dialog is still on tab 1 from the block above, hence the verb Unblock.
  EXPECT_EQ(d->WindowMenuCaption(), d->CaptionWithCopyNumber() + S(" - Unblock ") + d->PanelText());
  // Without this, the caption check above would also hold for a panel with no text.
  EXPECT_FALSE(d->PanelText().isEmpty());
}

TEST_F(SuspensionOnSimulator, TheWithdrawBoxShowsOnTheSuspendingSideOnly) {
  table::TVyxParams shown;
  shown.Put(S("USERID"), S("SIMTRADER01"));
  auto* d = static_cast<TdlgUserTradeSusp*>(Open("TdlgUserTradeSusp", shown));
  // isVisible is false for a child of a hidden window, so the dialog has to be shown before the
  // box can be checked.
  d->show();
  EXPECT_TRUE(d->WdOrders->isVisible());
  d->SetTabIndex(1);
  EXPECT_FALSE(d->WdOrders->isVisible());
  EXPECT_TRUE(d->CloseOnSuccess());
  EXPECT_FALSE(d->SaveLastUsedParams());
}

TEST_F(SuspensionOnSimulator, Screenshots) {
  // GTEST_SKIP leaves the test body here, so an ordinary run writes no files.
  if (std::getenv("VYX_SCREENSHOTS") == nullptr) GTEST_SKIP() << "VYX_SCREENSHOTS not set";
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  QDir().mkpath(folder);
  // Set before Open, in place of the fixture's test colours, so that the pictures get these.
  Host.fSell.SetBackColor(0xFFF6DCDC);
  Host.fBuy.SetBackColor(0xFFDDF2DD);
  table::TVyxParams shown;
  shown.Put(S("FIRMID"), S("MC0001000000"));
  shown.Put(S("BOARDID"), S("SMST"));
  shown.Put(S("SECCODE"), S("SIMA"));
  TdlgBaseHBSuspUnsusp* d = Open("TdlgFirmUserSusp", shown);
  d->SetConfirmMessage(S("firm"));
  d->show();
  for (int tab : {0, 1}) {
    d->SetTabIndex(tab);
    d->UpdateActions();
    // Handles pending layout and paint events first, so that grab takes the tab just selected.
    QApplication::processEvents();
    EXPECT_TRUE(d->grab().save(folder + QStringLiteral("/admin_suspend_tab%1.png").arg(tab)));
  }
}

// A market that describes the pair by the older names only.
class UserTradeSuspOnBaseMarket : public ::testing::Test, protected admintest::AdminMarketSession {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    // The blank after each short name limits the match to the whole name, and the leading
    // "transaction " keeps the first pair from matching inside USER_TRADE_UNSUSP.
    const std::string market = MarketVariant({{"transaction USER_TRADE_SUSP ", "transaction USER_TRADE_SUSPEND "},
                                              {"transaction USER_TRADE_UNSUSP ", "transaction USER_TRADE_UNSUSPEND "}});
    ASSERT_TRUE(LogonToMarket(market, "SIMADMIN01")) << fReports.join(u'\n').toStdString();
    ASSERT_TRUE(Load("USERS"));
    RegisterSuspensionDialogs();
  }
  // There is no dialog to drop here: the test below owns its dialog locally, and it is gone before
  // TearDown runs.
  void TearDown() override { Stop(); }
  TransactionsHostDouble Host;
};

TEST_F(UserTradeSuspOnBaseMarket, AnInterfaceWithoutTheShortNameGetsTheLongOne) {
  // Makes sure the renaming took effect. If the short name were still known, the test would say
  // nothing about the fallback.
  ASSERT_EQ(fManager->FindTransaction(S("USER_TRADE_SUSP")), nullptr);
  std::unique_ptr<TdlgBaseHBSuspUnsusp> d(static_cast<TdlgBaseHBSuspUnsusp*>(transactions::CreateHBDialog(
      S("TdlgUserTradeSusp"), nullptr, fManager.get(), fStore.get(), nullptr, transactions::dmEnter)));
  table::TVyxParams shown;
  shown.Put(S("USERID"), S("SIMTRADER01"));
  d->RestoreParams(&shown);
  for (const auto& [tab, name] : {std::pair{0, "USER_TRADE_SUSPEND"}, std::pair{1, "USER_TRADE_UNSUSPEND"}}) {
    d->SetTabIndex(tab);
    table::TVyxParams params;
    // Gathers before the name is read, in the same order as Sent in the other fixture.
    d->GatherParams(&params);
    EXPECT_EQ(d->TransactionName(), S(name));
  }
}

}  // namespace
}  // namespace suspension_dialogs_test
