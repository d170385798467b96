// The swap, credit and basket REPO deals' rows of the edition's transaction
// table: each deal as the market receives it, the direction and account a
// basket deal starts with, its collateral list, the market that has no
// basket deal, and the swap's calculations that wait for a typed price (a
// picture of the credit deal on "Borrow" under docs/screenshots when
// VYX_SCREENSHOTS is set).
#include <QLabel>
#include <QTabBar>
#include <string>

#include "connection/session/facade.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/cp_firm_frame.h"
#include "edition/edition_texts.h"
#include "edition/order_frames.h"
#include "edition/repo2_frames.h"
#include "edition/swap_credit_deals.h"
#include "elements/account_frames.h"
#include "elements/chooser_frames.h"
#include "elements/client_code_frame.h"
#include "elements/commission_frames.h"
#include "elements/instrument_frames.h"
#include "elements/repo_frames.h"
#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transaction_table.h"
#include "transactions/repo_leg_frame.h"
#include "transactions/transaction_frame.h"

namespace edition::txtable {
namespace {

// Each test describes its deals as TTransactionRow values and gives them to Run: what the dialog
// opens with, the steps typed into it, the text expected to be sent, and checks made on the open
// dialog (Inspect) or after it (Afterwards).
class DealTable : public TransactionTable {
protected:
  // Rows name their dialog by class name and their steps reach into its frames, so texts, frame
  // and dialog classes are registered before any row runs.
  void SetUp() override {
    InitEditionTexts();
    RegisterCpFirmFrame();
    RegisterSwapCreditDeals();
  }
  // Registrations are not part of the fixture object and would stay after it, so they are taken
  // back by name and the next SetUp starts without them.
  void TearDown() override {
    for (const char* name : {TdlgTransSwapNegdeal::kClassName, TdlgTransBktRepoNegdeal::kClassName,
                             TdlgTransCreditNegdeal::kClassName, TdlgTransRfqAcceptCredit::kClassName})
      transactions::UnregisterTransactionDialogClass(S(name));
  }

  // The newest deal of NEGDEALS: "FIELD=value" in the order asked.
  QString NewDeal(std::initializer_list<const char*> Fields) {
    EXPECT_TRUE(Load("NEGDEALS"));
    table::TVyxTable* deals = fManager->FindVyxTable(S("NEGDEALS"));
    table::TVyxRecord* newest = nullptr;
    // The highest DEALNO wins whatever the order of the rows: of 5, 9 and 7 the deal with 9 is
    // taken. Starting from 0 means that a row without a positive number is never chosen.
    int64_t best = 0;
    for (int i = 0; deals && i < deals->Records()->Count(); ++i) {
      table::TVyxRecord* row = deals->Records()->GetRecord(i);
      if (row->GetDataN(S("DEALNO")).ToInt64() > best) best = row->GetDataN(S("DEALNO")).ToInt64(), newest = row;
    }
    if (!newest) return S("<none>");
    QStringList values;
    // Values are written as plain text, so an amount loses its trailing zeros: 250000.50 reads
    // back as 250000.5.
    for (const char* field : Fields) values << S(field) + u'=' + rtl::VarToStr(newest->GetDataN(S(field)));
    return values.join(u' ');
  }
  // The session's market as if the trading system had never described Name.
  void Undescribe(const char* Name) {
    // The message is renamed and not removed, so a lookup by the old name finds nothing while the
    // rest of the market stays as described. It needs the session's market, which is why the tests
    // call it from BeforeDialog.
    marketdata::TZarelMessage* trans = fManager->Market()->Transactions()->FindMessage(S(Name));
    ASSERT_TRUE(trans) << Name;
    trans->Rename(S(Name) + S("_UNKNOWN"));
  }
};

// The cast gives null for a dialog of another class, here and in the two helpers below.
TdlgTransBktRepoNegdeal* Basket(transactions::TdlgBaseHB* Dialog) {
  return dynamic_cast<TdlgTransBktRepoNegdeal*>(Dialog);
}
TdlgTransCreditNegdeal* Credit(transactions::TdlgBaseHB* Dialog) {
  return dynamic_cast<TdlgTransCreditNegdeal*>(Dialog);
}
TdlgTransSwapNegdeal* Swap(transactions::TdlgBaseHB* Dialog) { return dynamic_cast<TdlgTransSwapNegdeal*>(Dialog); }

// BKT_REPO_NEGDEAL field by field: ACCEPTEDORDERNO, SECBOARD, SECCODE,
// ACCOUNT, BUYSELL, CPFIRMID, REPOORDERVALUE, LSECCODE,
// CLIENTCODE, BROKERREF, MATCHREF, SETTLECODE, REPORATE, REPOTERM.
TEST_F(DealTable, BasketRepoDeals) {
  // Each step sets the control at a path, and "ok" at the end submits the deal. Both rows share
  // these steps, so their sent texts differ only in the account and the side.
  const std::vector<const char*> steps = {"frmRepoValue.edValue=1000000", "Repo1.lcCollateral=SIMBKTC2",
                                          "frmCpFirm.lcCpFirm=MC0002000000", "frmRepo2.lcTerm=7",
                                          "frmRepo2.edRate=7.25", "ok"};
  // Numbers go out zero-filled and without a decimal point. The value 1000000 becomes 100000000,
  // in hundredths; the last 14 digits are the rate 7.25 as 000000725 and then the term 7 as 00007.
  // Fields that nobody filled in, such as the accepted order number, stay blank but keep their
  // width, so one missing blank would shift everything after it.
  const TTransactionRow rows[] = {
      {.Name = "a sale with its collateral and account",
       .DialogClass = "TdlgTransBktRepoNegdeal",
       .Boards = {"SBKT"},
       .Opening = {{"SECBOARD", "SBKT"}, {"SECCODE", "SIMBKT1"}, {"BUYSELL", "S"}, {"ACCOUNT", "SIMTA0000001"},
                   {"SETTLECODE", "R1"}},
       .Steps = steps,
       .Sent = {"BKT_REPO_NEGDEAL             SBKTSIMBKT1     SIMTA0000001SMC00020000000000000100000000SIMBKTC2    "
                "                                          R1          00000072500007"},
       .Inspect =
           [](transactions::TdlgBaseHB* Dialog) {
             EXPECT_EQ(Dialog->windowTitle(), S("Enter REPO with Basket Negdeal"));
             EXPECT_EQ(Dialog->ConfirmPrompt(), S("REPO with basket negdeal"));
           },
       .Afterwards =
           [this] {
             // Reads the deal back from the trading system's own table, which shows that the text
             // was not just sent but understood field by field.
             EXPECT_EQ(NewDeal({"SECCODE", "BUYSELL", "ACCOUNT", "REPOVALUE", "LSECCODE", "REPOTERM"}),
                       S("SECCODE=SIMBKT1 BUYSELL=S ACCOUNT=SIMTA0000001 REPOVALUE=1000000 LSECCODE=SIMBKTC2 "
                         "REPOTERM=7"));
           }},
      {.Name = "no account given: the settlement depository's",
       .DialogClass = "TdlgTransBktRepoNegdeal",
       .Boards = {"SBKT"},
       .Opening = {{"SECBOARD", "SBKT"}, {"SECCODE", "SIMBKT1"}, {"BUYSELL", "B"}, {"SETTLECODE", "R1"}},
       .Steps = steps,
       .Sent = {"BKT_REPO_NEGDEAL             SBKTSIMBKT1     HFYSEGO13346BMC00020000000000000100000000SIMBKTC2    "
                "                                          R1          00000072500007"},
       .Afterwards = [this] { EXPECT_EQ(NewDeal({"BUYSELL", "ACCOUNT"}), S("BUYSELL=B ACCOUNT=HFYSEGO13346")); }},
  };
  // NewDeal takes the highest deal number, so a deal left by the first row would not be mistaken
  // for the second one's.
  for (const TTransactionRow& row : rows) Run(row);
}

// Opened without a direction, a basket deal lends money for the central bank
// and securities for everyone else.
TEST_F(DealTable, ABasketDealStartsOnTheSideOfTheFirmsKind) {
  // The side the user's firm is expected to start on: 'S' gives the basket away, 'B' takes it
  // against money.
  const std::pair<const char*, char16_t> cases[] = {{"SIMTRADER01", u'S'}, {"SIMCBANK01", u'B'}};
  for (const auto& [user, side] : cases) {
    // No BUYSELL and no ACCOUNT in the opening values, so both have to come from the dialog.
    // Without an "ok" step the row ends with nothing sent.
    TTransactionRow row{.Name = user,
                        .DialogClass = "TdlgTransBktRepoNegdeal",
                        .User = user,
                        .Boards = {"SBKT"},
                        .Opening = {{"SECBOARD", "SBKT"}, {"SECCODE", "SIMBKT1"}},
                        .After = arNothingSent};
    // The side is copied into a capture of its own, because C++17 does not let a lambda capture a
    // structured binding by its plain name.
    row.Inspect = [side = side](transactions::TdlgBaseHB* Dialog) {
      TdlgTransBktRepoNegdeal* basket = Basket(Dialog);
      EXPECT_EQ(basket->GetDirection(), side);
      EXPECT_EQ(rtl::VarToStr(basket->frmTrdAcc->lcTrdAcc->KeyValue()),
                S(TdlgTransBktRepoNegdeal::kDefaultBktRepoAccount));
    };
    Run(row);
  }
}

// The collateral is a security of the chosen board, neither a basket ("G")
// nor a list ("L"); the list drops down at least eight rows high; only the
// commission can be worked out.
TEST_F(DealTable, TheCollateralListAndTheCalculations) {
  TTransactionRow row{.Name = "collateral",
                      .DialogClass = "TdlgTransBktRepoNegdeal",
                      .Boards = {"SBKT"},
                      .Opening = {{"SECBOARD", "SBKT"}, {"SECCODE", "SIMBKT1"}, {"BUYSELL", "S"}, {"SETTLECODE", "R1"}},
                      .Steps = {"frmRepoValue.edValue=500000", "frmRepo2.lcTerm=7", "frmRepo2.edRate=7"},
                      .After = arNothingSent};
  row.Inspect = [](transactions::TdlgBaseHB* Dialog) {
    TdlgTransBktRepoNegdeal* basket = Basket(Dialog);
    table::TVyxView* list = basket->lcCollateral->ListSource();
    // ASSERT in a lambda leaves only the lambda; it keeps the loop below from using a null list.
    ASSERT_TRUE(list);
    QStringList codes;
    for (int i = 0; i < list->Records()->Count(); ++i)
      codes << rtl::VarToStr(list->Records()->GetItem(i)->GetDataN(S("SECCODE")));
    // The order is checked along with the content. SIMBKT1, the basket being dealt in, is not
    // offered as its own collateral.
    EXPECT_EQ(codes.join(u' '), S("SIMBKTC1 SIMBKTC2 SIMBKTB1"));
    EXPECT_EQ(basket->lcCollateral->DropDownCount(), TdlgTransBktRepoNegdeal::kCollateralRows);
    EXPECT_EQ(basket->CollateralParams()->Get(S("SECBOARD")).ToString(), S("SBKT"));
    EXPECT_TRUE(basket->lcCollateral->isEnabled());
    // These three are refused although value, term and rate are all filled in, so the refusal
    // comes from the kind of deal and not from a missing entry.
    EXPECT_FALSE(basket->CanCalculate(risk::rmMaxQty));
    EXPECT_FALSE(basket->CanCalculate(risk::rmMaxValue));
    EXPECT_FALSE(basket->CanCalculate(risk::rmSingleLimit));
    EXPECT_TRUE(basket->CanCalculate(risk::rmCommission));
    std::unique_ptr<risk::TRMOrder> order = basket->CreateOrder(false);
    ASSERT_TRUE(order);
    EXPECT_EQ(order->RepoFlag, risk::TCommissionManager::rfBktRepo);
    EXPECT_EQ(order->Value, 500000);
    EXPECT_EQ(order->RepoRate, 7);
    // The second leg settles the typed term after the first: 7 days for lcTerm=7.
    EXPECT_EQ(order->SettleDate2() - order->SettleDate1(), 7);
    // Comes last because it spoils the entries the order above was made from. A value of zero is
    // enough to rule out the commission too.
    basket->frmRepoValue->edValue->setText(S("0"));
    EXPECT_FALSE(basket->CanCalculate(risk::rmCommission));
  };
  Run(row);
}

TEST_F(DealTable, AMarketWithoutBasketDealsOpensNoDialog) {
  // The one answer, mrClose, is for the message that takes the dialog's place; the test checks
  // below that exactly one was shown.
  TTransactionRow row{.Name = "no BKT_REPO_NEGDEAL",
                      .DialogClass = "TdlgTransBktRepoNegdeal",
                      .Boards = {"SBKT"},
                      .Opening = {{"SECBOARD", "SBKT"}, {"SECCODE", "SIMBKT1"}},
                      .Answers = {forms::mrClose},
                      .After = arNothingSent};
  row.Inspect = [](transactions::TdlgBaseHB* Dialog) {
    // The refusal looks like a cancel to the caller, so code that opens the dialog needs no
    // special case for it.
    EXPECT_EQ(Dialog->ShowModal(), forms::mrCancel);
  };
  row.Afterwards = [this] {
    // ASSERT on the size, since the next lines read the first entry.
    ASSERT_EQ(Modal->Shown.size(), 1u);
    EXPECT_EQ(Modal->Shown[0].Text, S("Operation is not implemented"));
    EXPECT_EQ(Modal->Shown[0].Buttons, QList<int>{forms::mrClose});
    // Either outcome will do: no dialog at all, or one that never came on screen.
    EXPECT_TRUE(!Dialog || !Dialog->isVisible());
  };
  // The description has to be gone before the dialog is made, or the dialog would find its
  // transaction and open as usual.
  row.BeforeDialog = [this] { Undescribe("BKT_REPO_NEGDEAL"); };
  Run(row);
}


// CREDIT_NEGDEAL field by field: ACCEPTEDORDERNO, ACCEPTEDQUOTENO, SECBOARD,
// SECCODE, TRDACCFIRMID, ACCOUNT, BUYSELL, CPFIRMID, REPOORDERVALUE,
// CLIENTCODE, BROKERREF, MATCHREF, SETTLECODE, REPOTERM, REPORATE,
// BENCHMARK, REFUNDRATE, BLOCKSECURITIES.
TEST_F(DealTable, CreditDeals) {
  // No BUYSELL here: the side comes from the tab each row selects as its first step.
  const Values opening = {{"SECBOARD", "CRDT"}, {"SECCODE", "SIMCRED1"}, {"SETTLECODE", "R1"},
                          {"ACCOUNT", "SIMTA0000001"}};
  // The tab decides the side letter after the account: Borrow sends S and Loan sends B. Values are
  // in hundredths, so 1500000 goes out as 150000000 and 250000.50 as 25000050. Unlike the basket
  // deal, the term comes before the rate: 00007 and 000000750 for 7 days at 7.5. The firm
  // MC0001000000 before the account is neither opened with nor typed, so the dialog supplies it.
  const TTransactionRow rows[] = {
      {.Name = "borrowing sells",
       .DialogClass = "TdlgTransCreditNegdeal",
       .Boards = {"CRDT"},
       .Opening = opening,
       .Steps = {"tab:Borrow", "frmRepoValue.edValue=1500000", "frmCpFirm.lcCpFirm=MC0002000000", "frmRepo2.lcTerm=7",
                 "frmRepo2.edRate=7.5", "ok"},
       .Sent = {"CREDIT NEGDEAL                         CRDTSIMCRED1    MC0001000000SIMTA0000001SMC0002000000000"
                "0000150000000                                          R1          00007000000750             N"},
       .Inspect =
           [](transactions::TdlgBaseHB* Dialog) {
             TdlgTransCreditNegdeal* credit = Credit(Dialog);
             EXPECT_EQ(Dialog->windowTitle(), S("Enter Credit Negdeal"));
             EXPECT_EQ(Dialog->ConfirmPrompt(), S("credit negdeal"));
             // The colour follows the selected tab: Borrow is coloured as a sale, and the second
             // row finds 'B' for Loan.
             EXPECT_EQ(credit->GetDirectionColorCode(), u'S');
             EXPECT_EQ(credit->BuySellTabs->tabText(0), S("Borrow"));
             EXPECT_EQ(credit->BuySellTabs->tabText(1), S("Loan"));
           },
       .Afterwards = [this] {
         EXPECT_EQ(NewDeal({"SECCODE", "BUYSELL", "REPOVALUE", "REPOTERM"}),
                   S("SECCODE=SIMCRED1 BUYSELL=S REPOVALUE=1500000 REPOTERM=7"));
       }},
      {.Name = "lending buys",
       .DialogClass = "TdlgTransCreditNegdeal",
       .Boards = {"CRDT"},
       .Opening = opening,
       .Steps = {"tab:Loan", "frmRepoValue.edValue=250000.50", "frmCpFirm.lcCpFirm=MC0002000000", "frmRepo2.lcTerm=14",
                 "frmRepo2.edRate=6", "ok"},
       .Sent = {"CREDIT NEGDEAL                         CRDTSIMCRED1    MC0001000000SIMTA0000001BMC0002000000000"
                "0000025000050                                          R1          00014000000600             N"},
       .Inspect = [](transactions::TdlgBaseHB* Dialog) { EXPECT_EQ(Credit(Dialog)->GetDirectionColorCode(), u'B'); },
       .Afterwards = [this] { EXPECT_EQ(NewDeal({"BUYSELL", "REPOVALUE"}), S("BUYSELL=B REPOVALUE=250000.5")); }},
  };
  for (const TTransactionRow& row : rows) Run(row);
}

// The same dialog on a trading system that has no credit deals goes out as
// an external REPO deal; a request-for-quote answer keeps the name its
// handler gave.
TEST_F(DealTable, ACreditDealWithoutCreditDealsIsAnExternalRepoDeal) {
  TTransactionRow row{.Name = "no CREDIT_NEGDEAL",
                      .DialogClass = "TdlgTransCreditNegdeal",
                      .Boards = {"CRDT"},
                      .Opening = {{"SECBOARD", "CRDT"}, {"SECCODE", "SIMCRED1"}},
                      .After = arNothingSent};
  row.Inspect = [](transactions::TdlgBaseHB* Dialog) {
    EXPECT_EQ(Dialog->TransactionName(), S("EXT_REPO_NEGDEAL"));
  };
  // Only CREDIT_NEGDEAL is renamed; the external REPO deal stays described, so the dialog has
  // something to fall back on.
  row.BeforeDialog = [this] { Undescribe("CREDIT_NEGDEAL"); };
  Run(row);
  // An administrator's credit deal has a name of its own. This row has no BeforeDialog and so
  // takes no description away.
  Run({.Name = "administrator",
       .DialogClass = "TdlgTransCreditNegdeal",
       .Administrator = true,
       .Boards = {"CRDT"},
       .Opening = {{"SECBOARD", "CRDT"}, {"SECCODE", "SIMCRED1"}},
       .After = arNothingSent,
       .Inspect = [](transactions::TdlgBaseHB* Dialog) {
         EXPECT_EQ(Dialog->TransactionName(), S("OPR_CREDIT_NEGDEAL"));
       }});
}

// Only the single limit and the commission are worked out, from a typed
// rate, a term, a settlement code, an account and a positive credit value;
// the what-if order carries no securities amount.
TEST_F(DealTable, ACreditDealsCalculations) {
  // Everything the commission needs is given here, so taking one entry away later shows that it
  // was needed.
  TTransactionRow row{.Name = "calculations",
                      .DialogClass = "TdlgTransCreditNegdeal",
                      .Boards = {"CRDT"},
                      .Opening = {{"SECBOARD", "CRDT"}, {"SECCODE", "SIMCRED1"}, {"SETTLECODE", "R1"},
                                  {"ACCOUNT", "SIMTA0000001"}},
                      .Steps = {"frmRepoValue.edValue=1000000", "frmCpFirm.lcCpFirm=MC0002000000",
                                "frmRepo2.lcTerm=14", "frmRepo2.edRate=7"},
                      .After = arNothingSent};
  row.Inspect = [](transactions::TdlgBaseHB* Dialog) {
    TdlgTransCreditNegdeal* credit = Credit(Dialog);
    // Values worked out lazily wait for an action update, so one is run by hand before the picture
    // is taken.
    Dialog->UpdateActions();
    SaveScreenshot(Dialog, S("credit_negdeal_borrow.png"));
    EXPECT_FALSE(credit->CanCalculate(risk::rmMaxQty));
    EXPECT_FALSE(credit->CanCalculate(risk::rmMaxValue));
    EXPECT_TRUE(credit->CanCalculate(risk::rmCommission));
    std::unique_ptr<risk::TRMOrder> order = credit->CreateOrder(true);
    ASSERT_TRUE(order);
    EXPECT_TRUE(order->Options.Contains(risk::TRMOrder::rmoNoAmount));
    // For the risk calculation a credit deal counts as external REPO, the same kind of deal it
    // falls back to where credit deals are not described.
    EXPECT_EQ(order->RepoFlag, risk::TCommissionManager::rfExtRepo);
    EXPECT_EQ(order->SettleDate2() - order->SettleDate1(), 14);
    // No step picked a tab, so this is the side the dialog starts on, the one of the Borrow tab.
    EXPECT_EQ(order->BuySell, QChar(u'S'));
    // An empty rate is no typed rate, so the commission is refused again. The edit also marks the
    // return value as out of date, and no action update has run since to work it out.
    credit->frmRepo2->edRate->setText(QString());
    EXPECT_FALSE(credit->CanCalculate(risk::rmCommission));
    // The return value is worked out lazily, on the next action update.
    EXPECT_TRUE(credit->ReturnValuePending());
  };
  Run(row);
}

// NEGDEAL field by field as the swap deal sends it.
TEST_F(DealTable, SwapDeals) {
  // The tabs are named for both legs and the code follows the second one: "Sell/Buy" is B and
  // "Buy/Sell" is S, hence the S after SIMSWAP1 in the sent text. The price 0.0125 goes out
  // without its decimal point, as digits ending in 125, ahead of the zero-filled quantity 3.
  Run({.Name = "a swap bought back: the second tab sells",
       .DialogClass = "TdlgTransSwapNegdeal",
       .Boards = {"SMSW"},
       .Opening = {{"SECBOARD", "SMSW"}, {"SECCODE", "SIMSWAP1"}, {"SETTLECODE", "T0"}, {"ACCOUNT", "SIMTA0000001"}},
       .Steps = {"tab:Buy/Sell", "frmPrice.edPrice=0.0125", "frmQty.edQty=3", "frmCpFirm.lcCpFirm=MC0002000000", "ok"},
       .Sent = {"NEGDEAL SMSWSIMSWAP1    SSIMTA0000001MC00020000000000001250000000003          T0     "
                "                                                                         MC0001000000                "},
       .Inspect =
           [](transactions::TdlgBaseHB* Dialog) {
             TdlgTransSwapNegdeal* swap = Swap(Dialog);
             EXPECT_EQ(Dialog->windowTitle(), S("Enter SWAP Negdeal"));
             EXPECT_EQ(Dialog->ConfirmPrompt(), S("SWAP negdeal"));
             EXPECT_EQ(swap->BuySellTabs->tabText(0), S("Sell/Buy"));
             EXPECT_EQ(swap->BuySellTabs->tabText(1), S("Buy/Sell"));
             EXPECT_EQ(swap->GetBuySellTab(0)->BuySellCode(), u'B');
             // A swap's price may be below zero, so the edit has to accept a minus sign; the next
             // test types -0.0050.
             EXPECT_TRUE(swap->frmPrice->NegativeAllowed());
           },
       .Afterwards = [this] { EXPECT_EQ(NewDeal({"SECCODE", "BUYSELL"}), S("SECCODE=SIMSWAP1 BUYSELL=S")); }});
}

// A prompt in the empty price edit is no price: nothing is worked out from it.
TEST_F(DealTable, ASwapDealCalculatesOnlyFromATypedPrice) {
  // All but the price is filled in, so the price edit alone decides what can be worked out.
  TTransactionRow row{.Name = "prompted price",
                      .DialogClass = "TdlgTransSwapNegdeal",
                      .Boards = {"SMSW"},
                      .Opening = {{"SECBOARD", "SMSW"}, {"SECCODE", "SIMSWAP1"}, {"SETTLECODE", "T0"},
                                  {"ACCOUNT", "SIMTA0000001"}},
                      .Steps = {"frmQty.edQty=3"},
                      .After = arNothingSent};
  row.Inspect = [](transactions::TdlgBaseHB* Dialog) {
    TdlgTransSwapNegdeal* swap = Swap(Dialog);
    // The prompt looks like a price on screen, but the edit's own text is still empty, and that is
    // what counts. Each kind is printed on failure to tell which one was let through.
    swap->frmPrice->edPrice->SetEmptyText(S("0.0125"));
    for (risk::TRMCalculationType kind : {risk::rmMaxQty, risk::rmMaxValue, risk::rmSingleLimit, risk::rmCommission})
      EXPECT_FALSE(swap->CanCalculate(kind)) << kind;
    // The same edit with a typed price, negative on purpose: the commission can now be worked out
    // and the sign reaches the order as -0.005.
    swap->frmPrice->edPrice->setText(S("-0.0050"));
    EXPECT_TRUE(swap->CanCalculate(risk::rmCommission));
    std::unique_ptr<risk::TRMOrder> order = swap->CreateOrder(true);
    ASSERT_TRUE(order);
    EXPECT_EQ(order->Price, -0.005);
    EXPECT_EQ(order->Qty, 3);
    // A swap goes into the risk calculation as an ordinary deal, while basket and credit deals
    // each carry a REPO flag.
    EXPECT_EQ(order->RepoFlag, risk::TCommissionManager::rfNormal);
  };
  Run(row);
}

}  // namespace
}  // namespace edition::txtable
