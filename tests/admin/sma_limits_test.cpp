// The SMA limits editor on the layered simulated market: what each kind of
// user may change, the order limits' box over three rows, the batch each
// element sends, a refused set in the middle of a batch, the cleared rate
// limit, and an administrator's limits found again after a reload (a picture
// of the editor under docs/screenshots when VYX_SCREENSHOTS is set).
#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QKeySequence>
#include <QLineEdit>
#include <QListWidget>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <cstdlib>

#include "admin/grid_edit_frame.h"
#include "admin/sma_limits_dialog.h"
#include "admin/sma_limits_module.h"
#include "admin/table_mirror.h"
#include "connection/session/simulated_session.h"
#include "controls/actions/context_action.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/forms_test_helpers.h"
#include "marketdata/library/facade_calls.h"
#include "foundation/settings/engine_settings.h"
#include "rtl/scope_guard.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/transactions_test_host.h"
#include "transactions/transaction_dialog.h"
#include "transactions/transactions_test_kit.h"

namespace smatest {
namespace {

using admin::TdlgTransSMALimits;

QString S(const char* Text) { return QString::fromUtf8(Text); }

// Two sets of rows have to be kept apart here. Copy and CopyRow read the editor's working copy,
// which changes as soon as the user edits; StoreRows counts what the trading system has sent to
// the store, which changes after Apply. A test calls LogOn, then Open, and compares the two sides.
class SmaLimits : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  // The user differs from test to test, so this is a call at the start of each test instead of
  // SetUp. Administrator is what the host double reports and is not derived from User, so the two
  // arguments must agree.
  void LogOn(const char* User, bool Administrator) {
    EnsureFormsApplication();
    Start();
    ASSERT_TRUE(LogonToLayeredMarket(User)) << fReports.join(u'\n').toStdString();
    for (const char* table : {"FIRMS", "USERS"}) ASSERT_TRUE(Load(table)) << table;
    // With confirmation off, the modal scripts below meet just the boxes the tests expect.
    foundation::HBSettings()->Profile()->ConfirmTransactions = false;
    foundation::HBSettings()->Profile()->AsyncTransactions = false;
    Host.fAdministrator = Administrator;
    // Open creates the editor by its class name, so the class must be registered before that.
    TdlgTransSMALimits::Register();
  }
  void TearDown() override {
    // The variable belongs to the whole process; left set, it would refuse a transaction in a
    // later test.
    unsetenv("VYX_SIM_REFUSE_NTH");
    // The editor works with the manager and the store, so it goes before the session stops.
    // Deleting a null pointer does nothing, which covers a test that opened no editor.
    delete Dialog.data();
    Stop();
  }
  // Opening destroys the previous editor, so pointers and references into it are invalid
  // afterwards. A null User opens the editor without a USERID parameter, and it then chooses the
  // owner itself.
  TdlgTransSMALimits* Open(const char* User) {
    delete Dialog.data();
    // The factory returns the base dialog type; the cast holds because the class name asked for is
    // this class's own.
    auto* dialog = static_cast<TdlgTransSMALimits*>(transactions::CreateHBDialog(
        S(TdlgTransSMALimits::kClassName), nullptr, fManager.get(), fStore.get(), nullptr, transactions::dmEnter));
    Dialog = dialog;
    table::TVyxParams params;
    if (User) params.Put(S("USERID"), S(User));
    dialog->RestoreParams(&params);
    // The limits arrive after RestoreParams returns, and tests read the widgets at once. EXPECT is
    // used because an ASSERT cannot stand in a function that returns a value.
    EXPECT_TRUE(zyntest::WaitUntil([dialog] { return !dialog->Loading(); }));
    QApplication::processEvents();
    return dialog;
  }
  static table::TVyxTable* Copy(TdlgTransSMALimits* Dialog, admin::TLimitElem Elem) {
    return Dialog->Controls(Elem).TargetTable->Table();
  }
  // Returns the first row whose column has the value, or null when there is none. The pointer
  // leads into the working copy, so edits through the editor show up in it.
  static table::TVyxRecord* CopyRow(TdlgTransSMALimits* Dialog, admin::TLimitElem Elem, const char* Column,
                                    const char* Value) {
    table::TVyxTable* copy = Copy(Dialog, Elem);
    for (int i = 0; i < copy->Records()->Count(); ++i)
      if (table::AsString(copy->Records()->GetRecord(i), S(Column)) == S(Value)) return copy->Records()->GetRecord(i);
    return nullptr;
  }
  // The rows of a trading-system table of the owner, as the store holds them.
  int StoreRows(const char* Table, const char* Owner, const char* Column = nullptr, const char* Value = nullptr) {
    // A table that is not in the store counts as zero rows. Without Column all rows of the owner
    // count; with it, just those holding Value.
    table::TVyxTable* t = fStore->Tables()->FindTable(S(Table));
    int n = 0;
    for (int i = 0; t && i < t->Records()->Count(); ++i) {
      table::TVyxRecord* row = t->Records()->GetRecord(i);
      if (table::AsString(row, S("USERID")) != S(Owner)) continue;
      if (Column && table::AsString(row, S(Column)) != S(Value)) continue;
      ++n;
    }
    return n;
  }
  bool Reload(const char* Table) {
    bool loaded = false, success = false;
    // The callback runs while WaitUntil is waiting. success is read after the wait has ended, so
    // the result is true when the job both finished and succeeded.
    fManager->LoadTable(S(Table), nullptr, true,
                        [&](void*, marketdata::TZarelParamedJob* Job) {
                          loaded = true;
                          success = Job->Success();
                        },
                        marketdata::tltReload, 0);
    return zyntest::WaitUntil([&] { return loaded; }) && success;
  }
  // A value typed into an editor, or chosen in a lookup editor's list.
  static void Put(QWidget* Editor, const char* Value) {
    // A void function, so that ASSERT can be used for a column that has no editor.
    ASSERT_NE(Editor, nullptr) << Value;
    if (auto* lookup = dynamic_cast<controls::TCustomVyxLookupCombo*>(Editor)) {
      // The value is read back because a key missing from the list would not be taken. Trimming
      // keeps padding from mattering.
      lookup->SetKeyValue(S(Value));
      EXPECT_EQ(rtl::VarToStr(lookup->Value()).trimmed(), S(Value)) << "listed: " << Value;
    } else {
      // Editors that are not lookups are treated as line edits, number editors included.
      static_cast<QLineEdit*>(Editor)->setText(S(Value));
    }
  }
  // Edits the focused row of the element's grid through its editor.
  static void EditRow(TdlgTransSMALimits* Dialog, admin::TLimitElem Elem, table::TVyxRecord* Row, const char* Column,
                      const char* Value) {
    auto& c = Dialog->Controls(Elem);
    // The order matters: the element is selected, its row focused, the value entered, and then
    // AddClick writes the editor into the focused row. The row's position comes from the target
    // view, which the grid shows.
    Dialog->SelectElem(Elem);
    ASSERT_TRUE(c.Grid->MoveFocusTo(controls::TPoint{0, c.TargetView->IndexOf(Row)}, false, {controls::smClear}));
    Put(c.Editor->EditorFor(S(Column)), Value);
    c.Editor->AddClick();
  }

  TransactionsHostDouble Host;
  // Becomes null by itself when the dialog is destroyed elsewhere, so deleting through it cannot
  // free the dialog twice.
  QPointer<TdlgTransSMALimits> Dialog;
};

TEST_F(SmaLimits, AnAdministratorSeesTheOwnersLimitsWithTheirCounter) {
  LogOn("SIMADMIN01", true);
  TdlgTransSMALimits* dialog = Open("SIMSMA01");
  EXPECT_FALSE(dialog->ReadOnlyMode());
  EXPECT_EQ(rtl::VarToStr(dialog->lcFirm->Value()), S("MC0001000000")) << "the user's firm";
  EXPECT_EQ(rtl::VarToStr(dialog->lcUser->Value()), S("SIMSMA01"));
  EXPECT_TRUE(dialog->OnlySMAUsers->isVisible() || !dialog->isVisible());
  EXPECT_TRUE(dialog->RestrictionOn->isChecked());
  EXPECT_EQ(dialog->neTransRateLimit->text(), S("50"));
  auto& orders = dialog->Controls(admin::smaOrders);
  EXPECT_EQ(Copy(dialog, admin::smaOrders)->Records()->Count(), 3);
  EXPECT_TRUE(orders.OnOff->isChecked());
  // The caption ends with the number of rows, the same 3 as counted above, and the number allowed.
  EXPECT_TRUE(orders.OnOff->text().endsWith(S(" (3/500)"))) << orders.OnOff->text().toStdString();
  EXPECT_FALSE(orders.ReadOnly);
  EXPECT_FALSE(dialog->Controls(admin::smaClients).ReadOnly);
  EXPECT_EQ(dialog->ListedLimits().size(), 8);
  EXPECT_EQ(orders.Editor->EditorFor(S("USERID")), nullptr) << "the owner's columns are the dialog's own";
}

TEST_F(SmaLimits, AManagerOfTheOwnFirmEditsEveryElementButClientCodes) {
  LogOn("SIMSMAMGR01", false);
  TdlgTransSMALimits* dialog = Open("SIMSMA01");
  EXPECT_FALSE(dialog->ReadOnlyMode());
  EXPECT_FALSE(dialog->Controls(admin::smaOrders).ReadOnly);
  EXPECT_FALSE(dialog->Controls(admin::smaBoards).ReadOnly);
  // Client codes are the one element this manager finds read-only; an administrator can edit them.
  EXPECT_TRUE(dialog->Controls(admin::smaClients).ReadOnly);
  EXPECT_FALSE(dialog->lcFirm->isEnabled()) << "only an administrator picks the firm";
  EXPECT_EQ(rtl::VarToStr(dialog->lcFirm->Value()), S("MC0001000000"));
  EXPECT_EQ(rtl::VarToStr(dialog->lcUser->Value()), S("SIMSMA01"));
  EXPECT_TRUE(dialog->RestrictionOn->isEnabled());
}

TEST_F(SmaLimits, AnyOtherUserOnlyReadsTheOwnLimits) {
  LogOn("SIMTRADER01", false);
  TdlgTransSMALimits* dialog = Open("SIMSMA01");
  EXPECT_TRUE(dialog->ReadOnlyMode());
  // The loop runs to the element count, so an element added to the enumeration is covered as well.
  for (int e = admin::smaGeneral; e < admin::kLimitElemCount; ++e)
    EXPECT_TRUE(dialog->Controls(admin::TLimitElem(e)).ReadOnly) << e;
  EXPECT_EQ(rtl::VarToStr(dialog->lcUser->Value()), S("SIMTRADER01")) << "the own user, whatever was asked";
  // isHidden tells whether the widget itself was hidden, even while the dialog is not on screen.
  // isVisible would be false there for every widget.
  EXPECT_TRUE(dialog->OnlySMAUsers->isHidden());
  EXPECT_FALSE(dialog->RestrictionOn->isEnabled());
  EXPECT_FALSE(dialog->Controls(admin::smaOrders).Editor->isEnabled());
  EXPECT_FALSE(dialog->Controls(admin::smaOrders).OnOff->isEnabled());
  EXPECT_FALSE(dialog->actApply->isEnabled()) << "read-only never reaches Apply";
}

TEST_F(SmaLimits, UntickingTheOrderLimitsSwitchesOffAllThreeRowsAndTickingSwitchesThemOn) {
  LogOn("SIMADMIN01", true);
  TdlgTransSMALimits* dialog = Open("SIMSMA01");
  auto& orders = dialog->Controls(admin::smaOrders);
  ASSERT_EQ(Copy(dialog, admin::smaOrders)->Records()->Count(), 3);
  // One box stands for three records. The first click unticks it and sets the status of each row
  // to "S"; the second ticks it again and sets each to "A".
  orders.OnOff->click();
  EXPECT_TRUE(dialog->Changes().Contains(admin::smaOrders));
  // The copy must stop following the store once it is edited, or a refresh could overwrite the
  // user's changes.
  EXPECT_FALSE(orders.TargetTable->Running()) << "the copy no longer follows the trading system";
  table::TVyxTable* copy = Copy(dialog, admin::smaOrders);
  for (int i = 0; i < copy->Records()->Count(); ++i)
    EXPECT_EQ(table::AsString(copy->Records()->GetRecord(i), S("USERLIMITSTATUS")), S("S"));
  orders.OnOff->click();
  for (int i = 0; i < copy->Records()->Count(); ++i)
    EXPECT_EQ(table::AsString(copy->Records()->GetRecord(i), S("USERLIMITSTATUS")), S("A"));
  // Switching off and on again still counts as a change, so Apply stays enabled.
  EXPECT_TRUE(dialog->actApply->isEnabled());
}

TEST_F(SmaLimits, TheBatchSendsEachChangedElementAfterTheGeneralParameters) {
  LogOn("SIMADMIN01", true);
  TdlgTransSMALimits* dialog = Open("SIMSMA01");
  // The rate cleared, one order limit changed and one deleted, a board list made.
  dialog->neTransRateLimit->Clear();
  // QLineEdit emits textEdited for typing but not for a change made by the program, so the test
  // emits it to make the editor notice the new value.
  dialog->neTransRateLimit->textEdited(QString());
  EditRow(dialog, admin::smaOrders, CopyRow(dialog, admin::smaOrders, "SECCODE", "SIMB"), "MAXORDERQTY", "777");
  auto& orders = dialog->Controls(admin::smaOrders);
  // DeleteClick works on the focused row, so the focus moves from SIMB, edited just before, to
  // SIMC.
  ASSERT_TRUE(orders.Grid->MoveFocusTo(
      controls::TPoint{0, orders.TargetView->IndexOf(CopyRow(dialog, admin::smaOrders, "SECCODE", "SIMC"))}, false,
      {controls::smClear}));
  orders.Editor->DeleteClick();
  auto& boards = dialog->Controls(admin::smaBoards);
  // Ticking the box turns the access list on, and BlackList then picks its kind, which is sent as
  // SETMODE "B" below.
  boards.OnOff->click();
  boards.BlackList->click();
  dialog->SelectElem(admin::smaBoards);
  Put(boards.Editor->EditorFor(S("BOARDID")), "SMST");
  boards.Editor->AddClick();

  QStringList names;
  std::vector<std::unique_ptr<table::TVyxParams>> sets;
  // BuildBatch fills two parallel lists: names[i] is the transaction sent with sets[i]. It does
  // not send anything, so the batch can be checked by itself. The two order limits give two
  // transactions.
  dialog->BuildBatch(names, sets);
  ASSERT_EQ(names, QStringList({S("SET_U_LIMIT_PARAMS"), S("SET_U_ORDER_LIMIT"), S("SET_U_ORDER_LIMIT"),
                                S("SET_U_BOARD_ACCESS")}));
  // The parameter has to be present with the value 0. If it were left out, the trading system
  // would keep the old limit of 50.
  ASSERT_NE(sets[0]->Find(S("TRATELIMIT")), nullptr) << "a cleared rate limit is sent, so the old one goes";
  EXPECT_EQ(sets[0]->Get(S("TRATELIMIT")).ToInt64(), 0);
  EXPECT_EQ(sets[0]->Get(S("RESTRICTIONON")).ToString(), S("Y"));
  EXPECT_EQ(sets[0]->Get(S("SMALIMITSOWNERTYPE")).ToString(), S("U"));
  // The deleted row first, with "D"; then the changed one with its row's identity.
  EXPECT_EQ(sets[1]->Get(S("SECCODE")).ToString().trimmed(), S("SIMC"));
  EXPECT_EQ(sets[1]->Get(S("USERLIMITSTATUS")).ToString(), S("D"));
  EXPECT_EQ(sets[2]->Get(S("SECCODE")).ToString().trimmed(), S("SIMB"));
  EXPECT_EQ(sets[2]->Get(S("MAXORDERQTY")).ToInt64(), 777);
  EXPECT_FALSE(sets[2]->Get(S("$ROWPTR$")).ToString().isEmpty());
  // The list as one set of value lists.
  EXPECT_EQ(sets[3]->Get(S("SETMODE")).ToString(), S("B"));
  ASSERT_NE(sets[3]->Find(S("BOARDID")), nullptr);
  // An access list goes as one transaction whose BOARDID parameter has an item per board, unlike
  // the order limits with a transaction per row.
  ASSERT_EQ(sets[3]->Find(S("BOARDID"))->Items()->Count(), 1);
  EXPECT_EQ(sets[3]->Find(S("BOARDID"))->Items()->GetItem(0)->Value().ToString().trimmed(), S("SMST"));
}

TEST_F(SmaLimits, AppliedLimitsAndListsAreFoundAfterAReload) {
  LogOn("SIMADMIN01", true);
  TdlgTransSMALimits* dialog = Open("SIMSMA02");
  // As above, the signal is emitted by hand because setting the number does not count as typing.
  dialog->neTransRateLimit->SetAsInteger(25);
  dialog->neTransRateLimit->textEdited(QString());
  dialog->RestrictionOn->click();
  auto& holdings = dialog->Controls(admin::smaHoldings);
  dialog->SelectElem(admin::smaHoldings);
  // No row has been focused here, so AddClick adds a new one made of the three values. The
  // negative position must survive the round trip.
  Put(holdings.Editor->EditorFor(S("SECCODE")), "SIMA");
  Put(holdings.Editor->EditorFor(S("TRDACCID")), "SIMTA0001001");
  Put(holdings.Editor->EditorFor(S("VALPOSITION")), "-40");
  holdings.Editor->AddClick();
  auto& secs = dialog->Controls(admin::smaSecs);
  // No kind of list is chosen after ticking the box, so this also checks the default: a white
  // list, stored as "W" in the user's record.
  secs.OnOff->click();
  dialog->SelectElem(admin::smaSecs);
  Put(secs.Editor->EditorFor(S("SECCODE")), "SIMB");
  secs.Editor->AddClick();
  dialog->show();
  QApplication::processEvents();
  SaveScreenshot(dialog, S("sma_limits.png"));
  // The script has no answers prepared: applying valid limits must not show a box.
  txtest::ModalScript script;
  dialog->actApplyExecute();
  ASSERT_TRUE(zyntest::WaitUntil([dialog] { return !dialog->Executing(); }));
  EXPECT_TRUE(script.Shown.empty()) << script.Shown.front().Text.toStdString();
  EXPECT_TRUE(dialog->Changes().IsEmpty());

  // The trading system holds them, and a new editor shows them.
  ASSERT_TRUE(zyntest::WaitUntil([this] { return StoreRows("U_HOLD_LIMITS", "SIMSMA02") == 1; }));
  ASSERT_TRUE(Reload("USERS"));
  EXPECT_EQ(StoreRows("USERS", "SIMSMA02", "TRATELIMIT", "25"), 1);
  EXPECT_EQ(StoreRows("USERS", "SIMSMA02", "SECUNIQACCESSTYPE", "W"), 1);
  // Open destroys the first editor, so dialog, holdings and secs must not be used from here on.
  // What the new editor shows was read back from the store.
  TdlgTransSMALimits* again = Open("SIMSMA02");
  EXPECT_EQ(again->neTransRateLimit->text(), S("25"));
  EXPECT_TRUE(again->RestrictionOn->isChecked());
  ASSERT_EQ(Copy(again, admin::smaHoldings)->Records()->Count(), 1);
  EXPECT_EQ(table::AsInt64(Copy(again, admin::smaHoldings)->Records()->GetRecord(0), S("VALPOSITION")), -40);
  EXPECT_TRUE(again->Controls(admin::smaSecs).OnOff->isChecked());
  EXPECT_TRUE(again->Controls(admin::smaSecs).WhiteList->isChecked());
  ASSERT_EQ(Copy(again, admin::smaSecs)->Records()->Count(), 1);
  EXPECT_EQ(table::AsString(Copy(again, admin::smaSecs)->Records()->GetRecord(0), S("SECCODE")), S("SIMB"));
}

TEST_F(SmaLimits, ARefusedSetKeepsItsElementWithTheRowFocusedAfterTheEarlierOnesApplied) {
  LogOn("SIMADMIN01", true);
  TdlgTransSMALimits* dialog = Open("SIMSMA01");
  // The batch is the general parameters with rate 60, the order limits for SIMA (11) and SIMB
  // (22), and then the holding limit (-9). The refusal hits SIMB, so there is something applied
  // before it and something unsent after it.
  dialog->neTransRateLimit->SetAsInteger(60);
  dialog->neTransRateLimit->textEdited(QString());
  EditRow(dialog, admin::smaOrders, CopyRow(dialog, admin::smaOrders, "SECCODE", "SIMA"), "MAXORDERQTY", "11");
  EditRow(dialog, admin::smaOrders, CopyRow(dialog, admin::smaOrders, "SECCODE", "SIMB"), "MAXORDERQTY", "22");
  // The pointer is taken before applying and compared with the focused row afterwards, so the row
  // has to survive the reload as the same record.
  table::TVyxRecord* refused = CopyRow(dialog, admin::smaOrders, "SECCODE", "SIMB");
  EditRow(dialog, admin::smaHoldings, Copy(dialog, admin::smaHoldings)->Records()->GetRecord(0), "VALPOSITION",
          "-9");
  // The second order limit of the batch is refused.
  setenv("VYX_SIM_REFUSE_NTH", "SET_U_ORDER_LIMIT:2", 1);
  txtest::ModalScript script{forms::mrOk};
  dialog->actApplyExecute();
  ASSERT_TRUE(zyntest::WaitUntil([dialog] { return !dialog->Executing(); }));
  // The refusal is an error the user closes: the session goes on, and the
  // reload it asked for is not dropped with the session's queue.
  ASSERT_EQ(script.Shown.size(), 1u);
  EXPECT_TRUE(fReports.isEmpty()) << fReports.join(u'\n').toStdString();
  EXPECT_TRUE(fManager->Principal()->Connected());
  // The refusal is followed by a reload of the editor, and the state checked below is complete
  // once that has ended.
  ASSERT_TRUE(zyntest::WaitUntil([dialog] { return !dialog->Loading(); }));

  EXPECT_FALSE(dialog->Changes().Contains(admin::smaGeneral)) << "the general parameters were applied";
  EXPECT_TRUE(dialog->Changes().Contains(admin::smaOrders));
  EXPECT_TRUE(dialog->Changes().Contains(admin::smaHoldings)) << "the element after it stays changed";
  EXPECT_EQ(dialog->CurrentElem(), admin::smaOrders);
  auto& orders = dialog->Controls(admin::smaOrders);
  EXPECT_EQ(orders.Grid->FocusedRow(), refused) << "the refused row has the focus";
  EXPECT_EQ(table::AsInt64(refused, S("MAXORDERQTY")), 22) << "its edits are kept";
  // Changed is keyed by row ID. SIMB stays in it and would be sent again by the next Apply; SIMA
  // was accepted and has left it.
  EXPECT_EQ(orders.Changed.count(refused->RowID()), 1u);
  EXPECT_EQ(orders.Changed.count(CopyRow(dialog, admin::smaOrders, "SECCODE", "SIMA")->RowID()), 0u)
      << "the row applied before it is no longer marked";
  // Waiting for the accepted 11 shows that the refresh has come in, so the absence of 22 and -9
  // checked next is not just a matter of timing.
  ASSERT_TRUE(zyntest::WaitUntil([this] { return StoreRows("U_ORDER_LIMITS", "SIMSMA01", "MAXORDERQTY", "11") == 1; }));
  EXPECT_EQ(StoreRows("U_ORDER_LIMITS", "SIMSMA01", "MAXORDERQTY", "22"), 0);
  EXPECT_EQ(StoreRows("U_HOLD_LIMITS", "SIMSMA01", "VALPOSITION", "-9"), 0);
}

TEST_F(SmaLimits, AnsweringNoKeepsAnAccessListWithRowsOn) {
  LogOn("SIMADMIN01", true);
  TdlgTransSMALimits* dialog = Open("SIMSMA02");
  auto& boards = dialog->Controls(admin::smaBoards);
  boards.OnOff->click();
  dialog->SelectElem(admin::smaBoards);
  Put(boards.Editor->EditorFor(S("BOARDID")), "SMST");
  boards.Editor->AddClick();
  ASSERT_EQ(Copy(dialog, admin::smaBoards)->Records()->Count(), 1);
  // The list is applied first, so that the question below concerns a list the trading system
  // already holds and the editor starts without changes.
  dialog->actApplyExecute();
  ASSERT_TRUE(zyntest::WaitUntil([dialog] { return !dialog->Executing() && !dialog->Loading(); }));
  // The reload after applying fills the working copy again, so the row is awaited before the test
  // goes on.
  ASSERT_TRUE(zyntest::WaitUntil([&] { return Copy(dialog, admin::smaBoards)->Records()->Count() == 1; }));
  ASSERT_TRUE(dialog->Changes().IsEmpty());

  {
    // Each script lives in its own block, so the first is gone before the next one has to answer.
    txtest::ModalScript no{forms::mrNo};
    boards.OnOff->click();
    ASSERT_EQ(no.Shown.size(), 1u);
  }
  // The click had already unticked the box, so answering No has to tick it again.
  EXPECT_TRUE(boards.OnOff->isChecked());
  EXPECT_TRUE(dialog->Changes().IsEmpty()) << "nothing recorded";
  EXPECT_EQ(Copy(dialog, admin::smaBoards)->Records()->Count(), 1);
  {
    txtest::ModalScript yes{forms::mrYes};
    boards.OnOff->click();
  }
  EXPECT_FALSE(boards.OnOff->isChecked());
  // Yes removes the rows from the copy, and the whole list is then dropped by one transaction with
  // SETMODE "D" instead of one per row.
  EXPECT_EQ(Copy(dialog, admin::smaBoards)->Records()->Count(), 0);
  QStringList names;
  std::vector<std::unique_ptr<table::TVyxParams>> sets;
  dialog->BuildBatch(names, sets);
  ASSERT_EQ(names, QStringList{S("SET_U_BOARD_ACCESS")});
  EXPECT_EQ(sets[0]->Get(S("SETMODE")).ToString(), S("D"));
}

TEST_F(SmaLimits, CancellingUnappliedChangesAsksWhetherToSaveThem) {
  LogOn("SIMADMIN01", true);
  TdlgTransSMALimits* dialog = Open("SIMSMA01");
  // The restriction is on for this user, so the click turns it off; the store still showing "Y" at
  // the end proves that it was not sent.
  dialog->RestrictionOn->click();
  ASSERT_TRUE(dialog->Changes().Contains(admin::smaGeneral));
  {
    // Cancel stays.
    txtest::ModalScript cancel{forms::mrCancel};
    dialog->CancelClick();
    ASSERT_EQ(cancel.Shown.size(), 1u);
    // The question names the user by the display name, not by the ID SIMSMA01.
    EXPECT_EQ(cancel.Shown[0].Text, S("Save restriction changes for user \"Sim Sponsored Client\"?"));
  }
  EXPECT_TRUE(dialog->Changes().Contains(admin::smaGeneral));
  {
    // No drops the changes and closes.
    txtest::ModalScript no{forms::mrNo};
    dialog->CancelClick();
  }
  EXPECT_TRUE(dialog->Changes().IsEmpty());
  EXPECT_EQ(StoreRows("USERS", "SIMSMA01", "RESTRICTIONON", "Y"), 1) << "nothing was sent";
}

TEST_F(SmaLimits, AGroupIsAnOwnerOfItsOwnAndTheChoiceIsRemembered) {
  LogOn("SIMADMIN01", true);
  TdlgTransSMALimits* dialog = Open("SIMSMA01");
  ASSERT_TRUE(dialog->rbGroups->isEnabled());
  dialog->rbGroups->click();
  EXPECT_EQ(dialog->LimitOwner(), TdlgTransSMALimits::loGroup);
  EXPECT_TRUE(dialog->lcGroup->isEnabled());
  EXPECT_FALSE(dialog->lcUser->isEnabled());
  // Choosing a group loads its limits in place of the user's, so the test waits before reading the
  // box.
  dialog->lcGroup->SetKeyValue(S("SMAGRP1"));
  ASSERT_TRUE(zyntest::WaitUntil([dialog] { return !dialog->Loading(); }));
  EXPECT_FALSE(dialog->RestrictionOn->isChecked()) << "the group's own record";
  dialog->RestrictionOn->click();
  QStringList names;
  std::vector<std::unique_ptr<table::TVyxParams>> sets;
  dialog->BuildBatch(names, sets);
  ASSERT_EQ(names, QStringList{S("SET_U_LIMIT_PARAMS")});
  EXPECT_EQ(sets[0]->Get(S("SMALIMITSOWNERTYPE")).ToString(), S("G"));
  // The group's ID travels in the USERID parameter; the owner type "G" is what tells it from a
  // user's.
  EXPECT_EQ(sets[0]->Get(S("USERID")).ToString(), S("SMAGRP1"));
  EXPECT_EQ(sets[0]->Get(S("FIRMID")).ToString(), S("MC0001000000"));

  // The next opening without parameters starts from the last firm and user.
  {
    // The group's change is dropped, so the next editor opens with nothing pending. The remembered
    // user is the one shown before the switch to groups.
    txtest::ModalScript no{forms::mrNo};
    dialog->CancelClick();
  }
  TdlgTransSMALimits* next = Open(nullptr);
  EXPECT_EQ(rtl::VarToStr(next->lcFirm->Value()), S("MC0001000000"));
  EXPECT_EQ(rtl::VarToStr(next->lcUser->Value()), S("SIMSMA01"));
}

// Needs no session: the module and its action are checked without a logon, so this is a plain TEST
// with just the application object.
TEST(SmaLimitsModule, ItsActionOpensTheEditorForTheUserOfTheRow) {
  EnsureFormsApplication();
  admin::TmdlSMALimits module;
  module.CompleteCreation();
  EXPECT_EQ(module.objectName(), S("mdlSMALimits"));
  controls::TVyxContextAction* action = module.SMALimits();
  ASSERT_NE(action, nullptr);
  EXPECT_EQ(action->text(), S("SMA Limits..."));
  EXPECT_EQ(action->shortcut(), QKeySequence(S("Ctrl+Shift+L")));
  ASSERT_NE(action->Params()->Find(S("USERID")), nullptr);
  // The parameter is a placeholder for the USERID column of the row the action is used on. No row
  // is involved here, so it still has its raw form.
  EXPECT_EQ(action->Params()->Get(S("USERID")).ToString(), S("%USERID"));
  EXPECT_TRUE(action->OnExecute != nullptr);
  EXPECT_NE(transactions::FindTransactionDialogClass(S(TdlgTransSMALimits::kClassName)), nullptr);
  // The editor stays open beside other windows, and a second copy of it is not allowed.
  EXPECT_TRUE(transactions::IsNonModalDialog(S(TdlgTransSMALimits::kClassName)));
  EXPECT_FALSE(transactions::FindTransactionDialogClass(S(TdlgTransSMALimits::kClassName))->AllowMultipleCopies());
}

}  // namespace
}  // namespace smatest
