// The deposit withdrawal dialogs on the simulated market's principal session,
// over an auxiliary store whose deposit tables the test fills: the deposit
// list, the direction tabs, the value in lots of 1000, the texts, the hints.
#include "quotes/deposit_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTabBar>

#include "connection/session/client_factory.h"
#include "connection/session/simulated_session.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/engine_settings.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "marketdata/reference_tables.h"
#include "quotes/deposit_frames.h"
#include "quotes/deposit_storage.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/view_storage.h"
#include "transactions/quantity_frames.h"
#include "transactions/security_frame.h"

namespace quotes {
namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

// The boards, securities and deals come from the simulated market, the deposits from a store
// filled by hand, and the storage joins the two. Tests open the registered dialogs over them and
// read their frames directly.
class DepositDialogsLive : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    // A failed assertion here ends SetUp and the test body is skipped, but TearDown still runs and
    // copes with dialogs and storage that were never made.
    ASSERT_TRUE(LogonToLayeredMarket()) << fReports.join(u'\n').toStdString();
    for (const char* table : {"BOARDS", "SECURITIES", "TRDACC", "NEGDEALS"}) ASSERT_TRUE(Load(table)) << table;
    // Every board chosen, as the user's board selection leaves them: the
    // boards' order methods then decide which deposit boards suit.
    table::TVyxTable* hbBoards = fStore->Tables()->FindTable(S("BOARDS"));
    for (int i = 0; i < hbBoards->Records()->Count(); ++i) {
      table::TVyxRecord* row = hbBoards->Records()->GetRecord(i);
      // A row is changed between Edit and Post, so the new status is in place before anything
      // below reads the boards.
      row->Edit();
      row->SetDataN(S("SYS_USERSTATUS"), true);
      row->Post();
    }
    // Done after the board rows have changed, so that security calculations start from the boards
    // as they are now chosen.
    fManager->Market()->SecurityArithmetic()->Reset();
    foundation::THBProfile* profile = foundation::HBSettings()->Profile();
    profile->ConfirmTransactions = false;
    profile->AsyncTransactions = false;
    RegisterDepositDialogs();
    table::TVyxStore* aux = fAux.get();
    table::TVyxTable* deposits = mdtest::AddTable(
        aux, "DEPOSIT",
        {{"DEPOSITNO", table::dtInt64}, {"SECCODE", table::dtAnsiString, 12}, {"SECCODE.TEXT", table::dtAnsiString, 30},
         {"CURRENCYID", table::dtAnsiString, 4}, {"CURRENCYID.TEXT", table::dtAnsiString, 30},
         {"FIRMID", table::dtAnsiString, 12}, {"BANKACCID", table::dtAnsiString, 12}, {"STARTDATE", table::dtDate},
         {"ENDDATE", table::dtDate}, {"INITIALVALUE", table::dtFixed}, {"INITIALPRICE", table::dtDouble},
         {"CURRENTVALUE", table::dtFixed}, {"CURRENTPRICE", table::dtDouble}, {"RETURNVALUE", table::dtFixed},
         {"DEPOSITRATETYPE", table::dtChar, 1}},
        "DEPOSITNO");
    // The one fixed-rate deposit. TFixed takes the digits and the number of decimals: 100000000
    // with 2 is 1,000,000.00.
    mdtest::AddRow(deposits, {{"DEPOSITNO", 5001}, {"SECCODE", "SIMGC"}, {"CURRENCYID", "SUR"}, {"FIRMID", "MC0001000000"},
                              {"BANKACCID", "SIMBANK101"}, {"INITIALVALUE", table::TFixed(100000000, 2)},
                              {"CURRENTVALUE", table::TFixed(100000000, 2)}, {"INITIALPRICE", 7.5},
                              {"CURRENTPRICE", 7.55}, {"DEPOSITRATETYPE", "F"}});
    // Differs from 5001 in its rate type, L instead of F, and is there to be left out of the
    // dialog's list.
    mdtest::AddRow(deposits, {{"DEPOSITNO", 5002}, {"SECCODE", "SIMGC"}, {"CURRENCYID", "SUR"}, {"DEPOSITRATETYPE", "L"}});
    table::TVyxTable* boards = mdtest::AddTable(
        aux, "DEPOSIT_BOARD",
        {{"BOARDID", table::dtAnsiString, 4}, {"BOARDNAME", table::dtAnsiString, 60}, {"ORDERMETHODS", table::dtInteger}},
        "BOARDID");
    table::TVyxTable* secs = mdtest::AddTable(
        aux, "DEPOSIT_SEC",
        {{"SECBOARD", table::dtAnsiString, 4}, {"SECBOARD.TEXT", table::dtAnsiString, 60},
         {"SECCODE", table::dtAnsiString, 12}, {"CURRENCYID", table::dtAnsiString, 4}, {"REPOTERM", table::dtInteger},
         {"REPOTERMNAME", table::dtAnsiString, 12}, {"SETTLEDATE2", table::dtDate}, {"OFFER", table::dtDouble},
         {"DECIMALS", table::dtInteger}},
        "SECBOARD,SECCODE");
    // The storage completes these rows from the principal boards as they come.
    fStorage = std::make_unique<TDepositStorage>(aux, fManager.get(), false);
    // Added after the storage is made, unlike the deposits, because it completes rows as they
    // arrive. The board rows precede the security rows that refer to them.
    for (const char* board : {"GCW1", "GCW2", "GCM1"}) mdtest::AddRow(boards, {{"BOARDID", board}, {"ORDERMETHODS", 3}});
    for (const auto& [board, name] : {std::pair{"GCW1", "GC deposit 1 week"}, std::pair{"GCW2", "GC deposit 2 weeks"},
                                      std::pair{"GCM1", "GC deposit 1 month"}})
      mdtest::AddRow(secs, {{"SECBOARD", board}, {"SECBOARD.TEXT", name}, {"SECCODE", "SIMGC"}, {"CURRENCYID", "SUR"}});
    // The auxiliary session the dialogs' transactions name, not connected.
    fAuxClient = fManager->ClientFactory().Make(S("AUX"), S("Auxiliary connection"), foundation::wgNeutral, nullptr, 2);
    // The manager is given plain pointers to the client and the store. Both are members of the
    // fixture, so they are still alive when Stop runs in TearDown.
    fManager->AddAuxiliaryConnect(fAuxClient.get(), aux, fManager->Principal());
  }
  void TearDown() override {
    // The dialogs go before the storage and the session they work on. The guarded pointers are
    // null if a dialog was not opened or is already gone, and deleting null does nothing.
    delete Order.data();
    delete Negdeal.data();
    fStorage.reset();
    Stop();
  }

  template <class D>
  D* Open(const QString& Class, transactions::TDialogMode Mode, table::TVyxParams* Params = nullptr) {
    // The cast is unchecked, so D must be the class registered under this name.
    auto* dialog = static_cast<D*>(
        transactions::CreateHBDialog(Class, nullptr, fManager.get(), fStore.get(), nullptr, Mode));
    // Without parameters the dialog still gets an empty set rather than a null pointer.
    table::TVyxParams none;
    dialog->RestoreParams(Params ? Params : &none);
    dialog->show();
    QApplication::processEvents();
    return dialog;
  }

  mdtest::Store fAux;
  std::unique_ptr<connection::TZynClient> fAuxClient;
  std::unique_ptr<TDepositStorage> fStorage;
  // Each test stores the opened dialog here, which is what lets TearDown delete it even after a
  // failed assertion.
  QPointer<TdlgTransDepositOrder> Order;
  QPointer<TdlgTransDepositNegdeal> Negdeal;
};

TEST_F(DepositDialogsLive, TheOnlyFixedRateDepositIsChosenAndAWithdrawalIsABuy) {
  Order = Open<TdlgTransDepositOrder>(kDepositOrderDialog, transactions::dmEnter);
  // The dialog was given no deposit number, so the choice comes from there being just one to
  // offer.
  EXPECT_EQ(Order->frmDepositNo->lcDepositNo->KeyValue().ToString(), S("5001"));
  // The floating-rate deposit is not offered.
  EXPECT_EQ(Order->frmDepositNo->lcDepositNo->ListSource()->Records()->Count(), 1);
  ASSERT_EQ(Order->BuySellTabs->count(), 1);
  EXPECT_EQ(Order->BuySellTabs->tabText(0), S("Withdraw"));
  // The tab reads "Withdraw" while the direction sent is a buy.
  EXPECT_EQ(Order->GetDirection(), u'B');
  EXPECT_EQ(Order->ConfirmPrompt(), S("order for partial deposit refund"));
  EXPECT_EQ(Order->TransactionName(), S("aux:CCP_REPO_DEPOSIT_ORDER"));
  // The deposit's terms, shortest first, the first one chosen.
  ASSERT_NE(Order->Terms(), nullptr);
  EXPECT_EQ(Order->Terms()->Records()->Count(), 3);
  // By board id GCM1 would come first, so GCW1 shows that the list follows the length of the term.
  EXPECT_EQ(Order->lcTerm->KeyValue().ToString(), S("GCW1"));
  // The term's board is the dialog's: its security is the current one.
  EXPECT_EQ(Order->CurrentBoard(), S("GCW1"));
  // No security was picked by hand: the chosen term alone has set board and security.
  EXPECT_NE(Order->CurrentSecRow(), nullptr);

  // Accepting a deal shows both sides, "Place" first.
  table::TVyxParams accept;
  // The number is put as a 64-bit integer and comes back below under another name,
  // ACCEPTEDORDERNO.
  accept.Put(S("DEALNO"), rtl::Variant(int64_t(690051)));
  accept.Put(S("BUYSELL"), S("S"));
  Negdeal = Open<TdlgTransDepositNegdeal>(kDepositNegdealDialog, transactions::dmAccept, &accept);
  EXPECT_EQ(Negdeal->BuySellTabs->tabText(0), S("Place"));
  EXPECT_EQ(Negdeal->ConfirmPrompt(), S("negdeal for partial deposit refund"));
  EXPECT_EQ(Negdeal->windowTitle(), S("Accept Negdeal # 690051 for Deposit Withdrawal"));
  table::TVyxParams gathered;
  Negdeal->GatherParams(&gathered);
  // Stops the test when the parameter is missing, since the last check calls a method on the found
  // pointer.
  ASSERT_NE(gathered.Find(S("ACCEPTEDORDERNO")), nullptr);
  EXPECT_EQ(gathered.Get(S("ACCEPTEDORDERNO")).ToString(), S("690051"));
  // The deal number goes out with the transaction but is marked as not visible; the user sees it
  // in the window title.
  EXPECT_FALSE(gathered.Find(S("ACCEPTEDORDERNO"))->Visible());
}

TEST_F(DepositDialogsLive, AValueBecomesWholeLotsOfAThousandAndLotsAValue) {
  Order = Open<TdlgTransDepositOrder>(kDepositOrderDialog, transactions::dmEnter);
  TfrmTransElemDepositValue* value = Order->frmValue;
  controls::TZarelNumberEdit* qty = Order->frmQty->edQty;
  value->edValue->SetAsFixed(table::TFixed(250050, 2));
  // True converts the value to lots, false the lots to a value. Here 2500.50 holds two whole lots
  // of 1000 and the rest is dropped; rounding to the nearest would give 3.
  value->ConvertValue(true);
  EXPECT_EQ(qty->AsInteger(), 2);
  qty->SetAsInteger(3);
  value->ConvertValue(false);
  // Three lots replace the 2500.50 entered before with 3000, so the part that made no whole lot is
  // gone.
  EXPECT_EQ(value->edValue->AsFixed(), table::TFixed(3000));
  qty->Clear();
  value->ConvertValue(false);
  // Without a quantity the value becomes invalid rather than zero.
  EXPECT_FALSE(value->edValue->Valid());
  // The value goes out as VALUE.
  qty->SetAsInteger(4);
  value->ConvertValue(false);
  table::TVyxParams gathered;
  Order->GatherParams(&gathered);
  // Four lots are 4000, and the text carries two decimals even for a whole amount.
  EXPECT_EQ(gathered.Get(S("VALUE")).ToString(), S("4000.00"));
  EXPECT_EQ(gathered.Get(S("DEPOSITNO")).ToString(), S("5001"));
}

// The best offer of the chosen term comes from the deposit board's row; it is
// a price of the trading security, shown with that security's decimals (the
// deposit row's own DECIMALS, set apart here, is not the format).
TEST_F(DepositDialogsLive, TheTermsBestOfferIsShownAsAPriceOfTheTradingSecurity) {
  table::TVyxTable* secs = fAux->Tables()->FindTable(S("DEPOSIT_SEC"));
  // The key values follow the order of the table's key, board first and then security.
  table::TVyxRecord* twoWeeks = secs->Records()->Find({rtl::Variant(S("GCW2")), rtl::Variant(S("SIMGC"))});
  ASSERT_NE(twoWeeks, nullptr);
  twoWeeks->Edit();
  twoWeeks->SetDataN(S("OFFER"), 7.4);
  // Deliberately unlike the decimals of the trading security, so that the text checked at the end
  // tells which of the two is used.
  twoWeeks->SetDataN(S("DECIMALS"), 4);
  twoWeeks->Post();
  Order = Open<TdlgTransDepositOrder>(kDepositOrderDialog, transactions::dmEnter);
  // GCW2 is not the term chosen at the start, and it is the one row given an offer, so the label
  // can be right only if it follows this change.
  Order->lcTerm->SetKeyValue(rtl::Variant(S("GCW2")));
  ASSERT_NE(Order->CurrentSecRow(), nullptr);
  EXPECT_EQ(Order->CurrentBoard(), S("GCW2"));
  EXPECT_FALSE(Order->frmRate->lbOffer->isHidden());
  // Two decimals give 7.40; the deposit row's own 4 would give 7.4000.
  EXPECT_EQ(Order->frmRate->lbOffer->text(), S("7.40"));
}

}  // namespace
}  // namespace quotes
