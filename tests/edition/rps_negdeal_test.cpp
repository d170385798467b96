// The RPS negotiated-deal dialog over the simulated market: the rows of the
// edition's transaction table (NEGDEAL to a firm and to all, OPR_NEGDEAL, by
// amount, at the counterparty's price, the answers to a quote and to a
// received deal, the counterparty edit, the treasury trader), then the
// dialog's own rules on the same session: the value frames by board, the
// amount and quantity prompts, the price the yield gave, the refund rate
// and a price prompt that holds no number.
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QTabBar>

#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "edition/order_frames.h"
#include "edition/rps_negdeal.h"
#include "elements/client_code_frame.h"
#include "elements/firm_frames.h"
#include "elements/option_frames.h"
#include "edition/cp_firm_frame.h"
#include "table/params.h"
#include "table/record.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transaction_table.h"
#include "transactions/value_frames.h"
#include "transactions/yield_frames.h"

namespace edition::txtable {
namespace {

// Gives the tests below their dialog classes and two readers of the market's tables. A test fills
// a TTransactionRow with the dialog class, the opening values, the steps and the strings expected,
// and hands it to the inherited Run. The readers reload a table before they search it, and answer
// with a placeholder text or false when nothing is found, so they can be polled.
class RpsNegdealTable : public TransactionTable {
protected:
  // Rows name their dialog class as text, so the classes have to be registered before Run is given
  // a row.
  void SetUp() override { RegisterRpsNegdealDialogs(); }
  // The registration is not held by the fixture object, so both names are taken back here. A
  // dialog class added to the registration needs its own line here as well.
  void TearDown() override {
    transactions::UnregisterTransactionDialogClass(kRpsNegdealClass);
    transactions::UnregisterTransactionDialogClass(kQuoteAcceptClass);
  }

  // The field of the newest deal of NEGDEALS whose DEALNO is Number (any when 0).
  QString DealField(int64_t Number, const char* Field) {
    // The two placeholder texts differ, so a failure message tells a table that did not load from
    // a deal that is not in it. Neither can equal a one-letter status.
    if (!Load("NEGDEALS")) return S("<no NEGDEALS>");
    table::TVyxTable* deals = fManager->FindVyxTable(S("NEGDEALS"));
    // Walks from the last record back, so of two records with one number the later one answers.
    // Without a table the index starts at -1 and the loop does not run. Number is compared for
    // equality, 0 included.
    for (int i = deals ? deals->Records()->Count() - 1 : -1; i >= 0; --i) {
      table::TVyxRecord* row = deals->Records()->GetRecord(i);
      if (row->GetDataN(S("DEALNO")).ToInt64() == Number) return row->GetDataN(S(Field)).ToString();
    }
    return S("<no deal>");
  }
  // Whether TRADES holds a negotiated trade of the user's on the security.
  bool HasNegotiatedTrade(const char* Side) {
    // A table that fails to load, is missing or has no rows gives false, the same answer as a
    // table without a matching trade.
    if (!Load("TRADES")) return false;
    table::TVyxTable* trades = fManager->FindVyxTable(S("TRADES"));
    for (int i = 0; trades && i < trades->Records()->Count(); ++i) {
      table::TVyxRecord* row = trades->Records()->GetRecord(i);
      // A row counts when TRADETYPE is N and BUYSELL equals Side; no other column is compared.
      if (row->GetDataN(S("TRADETYPE")).ToString() == S("N") && row->GetDataN(S("BUYSELL")).ToString() == S(Side))
        return true;
    }
    return false;
  }
};

// Gives null for a dialog of another class. The inspections use the result unchecked, so it
// belongs in rows whose DialogClass is TdlgTransRpsNegdealA; the quote row works through the base
// pointer instead.
TdlgTransRpsNegdealA* Deal(transactions::TdlgBaseHB* Dialog) { return dynamic_cast<TdlgTransRpsNegdealA*>(Dialog); }

// The values of Field over what a lookup lists, sorted, joined by ",".
QString Listed(controls::TCustomVyxLookupCombo* Combo, const char* Field) {
  // A combo without a list source gives an empty string. The callers look for a code inside the
  // joined text, so a failure can print the whole list in a stable order.
  QStringList values;
  table::TVyxView* view = Combo->ListSource();
  for (int i = 0; view && i < view->Records()->Count(); ++i)
    values << view->Records()->GetItem(i)->GetDataN(S(Field)).ToString();
  values.sort();
  return values.join(u',');
}

// Shared opening of the rows that start as a purchase on SMNG. It is what the dialog is asked for,
// not what it must send: the treasury trader's row opens with this B and sends S.
const Values kSimaOnDeals{{"SECBOARD", "SMNG"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"}};

// NEGDEAL's parameter string is its fields side by side: SECBOARD, SECCODE,
// BUYSELL, ACCOUNT, CPFIRMID, PRICE (implied decimals), QUANTITY, MATCHREF,
// SETTLECODE, CLIENTCODE, BROKERREF, DEALNO, ACCEPTEDORDERNO, ACCEPTEDQUOTENO,
// TRDACCFIRMID, VALUE; OPR_NEGDEAL's begins with USERFIRMID and ends with
// CPUSERALIAS, REFUNDRATE and CCPTRADETYPE.
TEST_F(RpsNegdealTable, Deals) {
  // Adjacent literals join into one string, so each literal can stand for one field at its full
  // width. Text is padded with blanks on the right and numbers with zeros on the left: a price of
  // 100.50 becomes 000010050 and a quantity of 2 becomes 0000000002. A field left empty is blanks,
  // not zeros, and the blanks must keep their count or all later fields shift.
  const TTransactionRow rows[] = {
      {.Name = "a deal to one firm",
       .DialogClass = "TdlgTransRpsNegdealA",
       .Boards = {"SMNG"},
       .Opening = kSimaOnDeals,
       .Steps = {"frmTrdAcc.lcTrdAcc=SIMTA0000001", "frmSettleCode.lcSettleCode=T0", "frmCpFirm.lcCpFirm=MC0002000000", "frmPrice.edPrice=100.50",
                 "frmQty.edQty=2", "ok"},
       .Sent = {"NEGDEAL SMNG" "SIMA        " "B" "SIMTA0000001" "MC0002000000" "000010050" "0000000002"
                "          " "T0          " "            " "                    " "            " "            "
                "            " "MC0001000000" "                "},
       .Inspect =
           [](transactions::TdlgBaseHB* Dialog) {
             // The optional frames are checked as pointers, because a field the transaction does
             // not describe leaves its frame uncreated rather than hidden.
             TdlgTransRpsNegdealA* deal = Deal(Dialog);
             // The trader's NEGDEAL describes neither an alias nor a trade type.
             EXPECT_EQ(deal->frmCpUserAlias, nullptr);
             EXPECT_EQ(deal->frmCcpTradeType, nullptr);
             // A trader's new deal may go either way, hence two tabs. The treasury row and the
             // accepting rows below expect one.
             EXPECT_EQ(deal->BuySellTabs->count(), 2);
             // The two value frames take turns: on SMNG the deal is counted in lots and frmValue
             // shows, on SMNV it is counted in money and frmOrderValue takes its place.
             EXPECT_TRUE(deal->frmValue->isVisible());
             EXPECT_FALSE(deal->frmOrderValue->isVisible());
           }},
      {.Name = "a deal to all firms",
       .DialogClass = "TdlgTransRpsNegdealA",
       .Boards = {"SMNG"},
       .Opening = {{"SECBOARD", "SMNG"}, {"SECCODE", "SIMA"}, {"BUYSELL", "S"}},
       .Steps = {"frmTrdAcc.lcTrdAcc=SIMTA0000001", "frmSettleCode.lcSettleCode=T0", "frmCpFirm.lcCpFirm=*Всем", "frmPrice.edPrice=99.00",
                 "frmQty.edQty=1", "ok"},
       .Sent = {"NEGDEAL SMNG" "SIMA        " "S" "SIMTA0000001" "*Всем       " "000009900" "0000000001"
                "          " "T0          " "            " "                    " "            " "            "
                "            " "MC0001000000" "                "}},
      {.Name = "an administrator's deal for a firm's trader, with the alias the market describes",
       .DialogClass = "TdlgTransRpsNegdealA",
       .User = "SIMADMIN01",
       .Administrator = true,
       .Boards = {"SMNG"},
       .Opening = kSimaOnDeals,
       .Steps = {"frmMember.lcFirm=SIMX00000000", "frmMember.lcUser=SIMXDESK01", "frmTrdAccFirm.lcFirm=SIMX00000000",
                 "frmTrdAcc.lcTrdAcc=SIMTAX000001", "frmSettleCode.lcSettleCode=T0", "frmCpFirm.lcCpFirm=MC0002000000",
                 "frmCpUserAlias.edCpUserAlias=DESK2", "frmCcpTradeType.lcList=N", "frmPrice.edPrice=100.00",
                 "frmQty.edQty=3", "ok"},
       .Sent = {"OPR_NEGDEAL SIMXDESK01  " "            " "            " "SMNG" "SIMA        " "SIMX00000000"
                "SIMTAX000001" "B" "MC0002000000" "000010000" "0000000003" "          " "T0          "
                "            " "                    " "                " "DESK2       " "         " " "},
       .Inspect =
           [](transactions::TdlgBaseHB* Dialog) {
             // The same dialog class serves OPR_NEGDEAL, and here the alias frame exists. DESK2
             // goes out padded to twelve characters, while the N picked for the trade type leaves
             // the last field of the string blank.
             EXPECT_NE(Deal(Dialog)->frmCpUserAlias, nullptr);
             // Described, though only a user of the liability type may choose one.
             EXPECT_NE(Deal(Dialog)->frmCcpTradeType, nullptr);
           }},
      {.Name = "by amount on a board of deals by value",
       .DialogClass = "TdlgTransRpsNegdealA",
       .Boards = {"SMNV"},
       .Opening = {{"SECBOARD", "SMNV"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"}},
       .Steps = {"frmTrdAcc.lcTrdAcc=SIMTA0000001", "frmSettleCode.lcSettleCode=T0", "frmCpFirm.lcCpFirm=MC0002000000", "frmPrice.edPrice=100.00",
                 "frmOrderValue.edOrderValue=5000", "ok"},
       .Sent = {"NEGDEAL SMNV" "SIMA        " "B" "SIMTA0000001" "MC0002000000" "000010000" "          "
                "          " "T0          " "            " "                    " "            " "            "
                "            " "MC0001000000" "0000000000500000"},
       .Inspect =
           [](transactions::TdlgBaseHB* Dialog) {
             // On this board the typed 5000 goes as VALUE, 0000000000500000 with two implied
             // decimals, and QUANTITY goes as ten blanks.
             TdlgTransRpsNegdealA* deal = Deal(Dialog);
             EXPECT_FALSE(deal->frmValue->isVisible());
             EXPECT_TRUE(deal->frmOrderValue->isVisible());
             EXPECT_EQ(deal->frmOrderValue->OrderValue->text(), S("Amount:"));
             // The lots the amount buys at the price: 5000 / (100 x 10).
             EXPECT_EQ(deal->frmQty->edQty->EmptyText(), S("5"));
           }},
      {.Name = "at the counterparty's price, no price typed",
       .DialogClass = "TdlgTransRpsNegdealA",
       .Boards = {"SMNG"},
       .Opening = kSimaOnDeals,
       .Steps = {"frmTrdAcc.lcTrdAcc=SIMTA0000001", "frmSettleCode.lcSettleCode=T0", "frmCpFirm.lcCpFirm=MC0002000000", "frmQty.edQty=2",
                 "click:frmByCpPrice.ByCpPrice", "ok"},
       .Sent = {"NEGDEAL SMNG" "SIMA        " "B" "SIMTA0000001" "MC0002000000" "         " "0000000002"
                "          " "T0          " "            " "                    " "            " "            "
                "            " "MC0001000000" "                "}},
      {.Name = "no price and no counter-price box: nothing can be sent",
       .DialogClass = "TdlgTransRpsNegdealA",
       .Boards = {"SMNG"},
       .Opening = kSimaOnDeals,
       .Steps = {"frmTrdAcc.lcTrdAcc=SIMTA0000001", "frmSettleCode.lcSettleCode=T0", "frmCpFirm.lcCpFirm=MC0002000000", "frmQty.edQty=2"},
       .Sent = {},
       .After = arNothingSent,
       .Inspect =
           [](transactions::TdlgBaseHB* Dialog) {
             // The button's state is brought up to date by hand before it is read, so the check
             // sees the effect of the steps and not an earlier state.
             Dialog->UpdateActions();
             EXPECT_FALSE(Dialog->Ok()->isEnabled());
             // The what-if calculation needs a price just as sending does. With 100.50 typed, the
             // rules test below gets true from the same call.
             EXPECT_FALSE(Deal(Dialog)->CanCalculate(risk::rmCommission));
           }},
      {.Name = "the answer to a quote carries its number",
       .DialogClass = "TdlgTransQuoteAccept",
       .Boards = {"SMNG"},
       .Opening = {{"QUOTENO", "800001"}, {"SECBOARD", "SMNG"}, {"SECCODE", "SIMA"}, {"BUYSELL", "S"},
                   {"CPFIRMID", "MC0002000000"}, {"PRICE", "101.00"}, {"QUANTITY", "3"}},
       .Steps = {"frmTrdAcc.lcTrdAcc=SIMTA0000001", "frmSettleCode.lcSettleCode=T0", "ok"},
       .Sent = {"NEGDEAL SMNG" "SIMA        " "S" "SIMTA0000001" "MC0002000000" "000010100" "0000000003"
                "          " "T0          " "            " "                    " "            " "            "
                "000000800001" "MC0001000000" "                "},
       .Inspect =
           [](transactions::TdlgBaseHB* Dialog) {
             // The quote's number has to reach the parameters without being shown to the user, so
             // it is present but not visible. The number of an accepted order and the price entry
             // type must be absent altogether, not merely empty.
             table::TVyxParams gathered;
             Dialog->GatherParams(&gathered);
             const table::TVyxParam* quote = gathered.Find(S("ACCEPTEDQUOTENO"));
             // Stops this inspection when the parameter is missing, since the next line
             // dereferences it.
             ASSERT_TRUE(quote);
             EXPECT_FALSE(quote->Visible());
             EXPECT_FALSE(gathered.Find(S("ACCEPTEDORDERNO")));
             EXPECT_FALSE(gathered.Find(S("PRICEYIELDENTERTYPE")));
           }},
      {.Name = "a treasury trader offers sales only",
       .DialogClass = "TdlgTransRpsNegdealA",
       .User = "SIMKAZNA01",
       .Boards = {"SMNG"},
       .Opening = kSimaOnDeals,
       .Steps = {"frmTrdAcc.lcTrdAcc=SIMTA0001K01", "frmSettleCode.lcSettleCode=T0", "frmCpFirm.lcCpFirm=MC0002000000", "frmPrice.edPrice=100.00",
                 "frmQty.edQty=1", "ok"},
       .Sent = {"NEGDEAL SMNG" "SIMA        " "S" "SIMTA0001K01" "MC0002000000" "000010000" "0000000001"
                "          " "T0          " "            " "                    " "            " "            "
                "            " "MC0000100000" "                "},
       .Inspect =
           [](transactions::TdlgBaseHB* Dialog) {
             // The opening values ask for a purchase, yet the single tab is the sale and the
             // string sent carries S: for a new deal the trader's restriction wins over the
             // opening side.
             ASSERT_EQ(Deal(Dialog)->BuySellTabs->count(), 1);
             EXPECT_EQ(Deal(Dialog)->BuySellTabs->tabText(0), S("Sell"));
           }},
      {.Name = "negotiated-deal boards without internal liquidity, no swap securities",
       .DialogClass = "TdlgTransRpsNegdealA",
       .Boards = {"SMNG", "SMNV", "SMNL", "SMNW"},
       .Opening = {{"SECBOARD", "SMNW"}},
       .Steps = {},
       .Sent = {},
       .After = arNothingSent,
       .Inspect =
           [](transactions::TdlgBaseHB* Dialog) {
             TdlgTransRpsNegdealA* deal = Deal(Dialog);
             // The row names SMNL among its boards, yet the list must leave it out. The two boards
             // that must be there also show that the list was filled at all.
             const QString boards = Listed(deal->frmSec->lcBoard, "BOARDID");
             EXPECT_TRUE(boards.contains(S("SMNG"))) << boards.toStdString();
             EXPECT_TRUE(boards.contains(S("SMNV"))) << boards.toStdString();
             EXPECT_FALSE(boards.contains(S("SMNL"))) << boards.toStdString();
             // The dialog opens on SMNW here, so the security list is read for that board, where
             // SIMW must not be offered.
             EXPECT_FALSE(Listed(deal->frmSec->lcSec, "SECCODE").contains(S("SIMW")));
           }},
      {.Name = "a treasury trader accepting a received sale keeps the buy side",
       .DialogClass = "TdlgTransRpsNegdealA",
       .Mode = transactions::dmAccept,
       .User = "SIMKAZNA01",
       .Boards = {"SMNG"},
       .Opening = {{"DEALNO", "699201"}, {"SECBOARD", "SMNG"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"},
                   {"CPFIRMID", "MC0002000000"}, {"PRICE", "101.25"}, {"QUANTITY", "2"}},
       .Steps = {},
       .Sent = {},
       .After = arNothingSent,
       .Inspect =
           [](transactions::TdlgBaseHB* Dialog) {
             // In accept mode the side is fixed by the deal being answered: a received sale needs
             // a purchase. The sales-only restriction of the earlier treasury row must not turn it
             // round.
             ASSERT_EQ(Deal(Dialog)->BuySellTabs->count(), 1);
             EXPECT_EQ(Deal(Dialog)->BuySellTabs->tabText(0), S("Buy"));
           }},
  };
  // All rows run under one SetUp, so both dialog classes stay registered from the first row to the
  // last.
  for (const TTransactionRow& row : rows) Run(row);
}

// Accepting the received deal 699201 (a sale of 2 lots at 101.25 by the
// second firm) sends its number as ACCEPTEDORDERNO; at the next refresh both
// deals are matched and the trade is there.
TEST_F(RpsNegdealTable, AcceptingAReceivedDealMatchesIt) {
  // No step types a price or a quantity; both come from the opening values, 101.25 going out as
  // 000010125 and 2 as 0000000002. The received number fills ACCEPTEDORDERNO as 000000699201, and
  // the DEALNO field stays blank.
  const TTransactionRow row{
      .Name = "accepting a received deal",
      .DialogClass = "TdlgTransRpsNegdealA",
      .Mode = transactions::dmAccept,
      .Boards = {"SMNG"},
      .Opening = {{"DEALNO", "699201"}, {"SECBOARD", "SMNG"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"},
                  {"CPFIRMID", "MC0002000000"}, {"PRICE", "101.25"}, {"QUANTITY", "2"}, {"SETTLECODE", "T0"}},
      .Steps = {"frmTrdAcc.lcTrdAcc=SIMTA0000001", "frmSettleCode.lcSettleCode=T0", "ok"},
      .Sent = {"NEGDEAL SMNG" "SIMA        " "B" "SIMTA0000001" "MC0002000000" "000010125" "0000000002"
               "          " "T0          " "            " "                    " "            " "000000699201"
               "            " "MC0001000000" "                "},
      .Inspect =
          [](transactions::TdlgBaseHB* Dialog) {
            // An accepted deal keeps the direction that answers it.
            ASSERT_EQ(Deal(Dialog)->BuySellTabs->count(), 1);
            EXPECT_EQ(Deal(Dialog)->BuySellTabs->tabText(0), S("Buy"));
          },
      .Afterwards =
          [this] {
            // The match arrives with a later refresh, so the status is polled, and DealField
            // reloads NEGDEALS at each try. On a timeout the message shows the last status or
            // which lookup failed.
            EXPECT_TRUE(zyntest::WaitUntil([&] { return DealField(699201, "STATUS") == S("M"); }))
                << DealField(699201, "STATUS").toStdString();
            // Read once without waiting, which works because the deal already has status M at this
            // point.
            EXPECT_TRUE(HasNegotiatedTrade("B"));
          }};
  Run(row);
}

// A counterparty edit withdraws the received deal, then sends the new one.
TEST_F(RpsNegdealTable, CounterpartyEditWithdrawsThenSends) {
  // One press of OK must give both strings in this order. The withdrawal names 699201; the new
  // deal leaves ACCEPTEDORDERNO blank, because it answers nothing any more. The typed 101.00
  // replaces the opening 101.25, while the quantity of 2 is carried over.
  const TTransactionRow row{
      .Name = "a counterparty edit",
      .DialogClass = "TdlgTransRpsNegdealA",
      .Mode = transactions::dmCpEdit,
      .Boards = {"SMNG"},
      .Opening = {{"DEALNO", "699201"}, {"SECBOARD", "SMNG"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"},
                  {"CPFIRMID", "MC0002000000"}, {"PRICE", "101.25"}, {"QUANTITY", "2"}, {"SETTLECODE", "T0"}},
      .Steps = {"frmTrdAcc.lcTrdAcc=SIMTA0000001", "frmSettleCode.lcSettleCode=T0", "frmPrice.edPrice=101.00", "ok"},
      .Sent = {"WD_NEGDEAL " "    " "            " "    " "000000699201" " " "            " "            " "R",
               "NEGDEAL SMNG" "SIMA        " "B" "SIMTA0000001" "MC0002000000" "000010100" "0000000002"
               "          " "T0          " "            " "                    " "            " "            "
               "            " "MC0001000000" "                "}};
  Run(row);
}


// The price the hints and the what-if order use, by what the price edit
// shows. A prompt that holds no number is no price, and asking for the hints
// then raises nothing.
void CheckEffectivePrice(TdlgTransRpsNegdealA* Deal) {
  // An empty Typed means that nothing is entered and the prompt alone is shown. Price is compared
  // only when Found is true, so its 0 in the other cases is a filler.
  struct Case {
    const char* Typed;
    const char* Prompt;
    bool Found;
    double Price;
  };
  // A prompt may carry thousands separators or a leading tilde and still be a price: "1,234.50"
  // reads as 1234.5 and "~99.5" as 99.5. A word, a lone dash and an empty prompt give no price.
  const Case cases[] = {
      {"100.25", "", true, 100.25},  {"", "1,234.50", true, 1234.5}, {"", "~99.5", true, 99.5},
      {"", "n/a", false, 0},         {"", "-", false, 0},            {"", "", false, 0},
  };
  controls::TZarelNumberEdit* edit = Deal->frmPrice->edPrice;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.Typed) + "|" + c.Prompt);
    // Starts each case from an empty edit, or a number typed in one case would hide the prompt of
    // the next.
    edit->Clear();
    // Skipped for an empty text, which would convert to 0 and count as a typed price of zero.
    if (*c.Typed) edit->SetAsFloat(QString::fromUtf8(c.Typed).toDouble());
    edit->SetEmptyText(QString::fromUtf8(c.Prompt));
    table::TFixed price;
    // Declared outside the macro so that the result can be checked afterwards. If the call throws,
    // found stays false.
    bool found = false;
    EXPECT_NO_THROW(found = Deal->GetEffectivePrice(price));
    EXPECT_EQ(found, c.Found);
    if (c.Found) EXPECT_DOUBLE_EQ(price.ToDouble(), c.Price);
    // Reports the change as the price frame would, so the hints are worked out from the same text,
    // also when it holds no number.
    EXPECT_NO_THROW(Deal->FrameChanged(Deal->frmPrice, edit));
  }
  // The caller goes on with this dialog, so neither a number nor a prompt of the last case may
  // stay behind.
  edit->Clear();
  edit->SetEmptyText(QString());
}

// One dialog goes through all the checks in turn, and each block starts from the state the one
// before left. The steps end without OK, so the market must receive nothing.
TEST_F(RpsNegdealTable, RulesOfTheDialog) {
  const TTransactionRow row{
      .Name = "the dialog's own rules",
      .DialogClass = "TdlgTransRpsNegdealA",
      .Boards = {"SMNG", "SMNV"},
      .Opening = kSimaOnDeals,
      .Steps = {"frmTrdAcc.lcTrdAcc=SIMTA0000001", "frmSettleCode.lcSettleCode=T0", "frmCpFirm.lcCpFirm=MC0002000000",
                "frmPrice.edPrice=100.50", "frmQty.edQty=2"},
      .Sent = {},
      .After = arNothingSent,
      .Inspect =
          [](transactions::TdlgBaseHB* Dialog) {
            TdlgTransRpsNegdealA* deal = Deal(Dialog);
            // The amount of 2 lots of 10 at 100.50, with two decimals and thousands.
            EXPECT_EQ(deal->frmOrderValue->edOrderValue->EmptyText(), S("2,010.00"));
            // A typed quantity needs no prompt. The prompt appears when the lots are worked out
            // from an amount, as in the row on SMNV.
            EXPECT_EQ(deal->frmQty->edQty->EmptyText(), QString());
            // The what-if deal the frames calculate with.
            EXPECT_TRUE(deal->CanCalculate(risk::rmCommission));
            // The test owns the order it gets back. It must carry what the steps typed, since the
            // calculation sees this object and not the edits.
            std::unique_ptr<risk::TRMOrder> whatIf = deal->CreateOrder(OrderFlag(risk::rmCommission));
            ASSERT_TRUE(whatIf);
            EXPECT_DOUBLE_EQ(whatIf->Price, 100.5);
            EXPECT_EQ(whatIf->Qty, 2);
            EXPECT_EQ(whatIf->BuySell, QChar(u'B'));
            EXPECT_EQ(whatIf->SettleCode(), S("T0"));
            // Stays 0 although the amount prompt reads 2,010.00: on this board the deal is given
            // by quantity, and a prompt is not an entered amount.
            EXPECT_EQ(whatIf->Value, 0);
            EXPECT_EQ(whatIf->CpFirmID, S("MC0002000000"));
            CheckEffectivePrice(deal);
            // A price the yield frame worked out goes as PRICE; no entry type goes.
            deal->frmPrice->edPrice->Clear();
            // The prompt is set by hand in place of a calculation. The edit is cleared first, so
            // 101.10 can reach the parameters from the prompt alone.
            deal->frmPrice->edPrice->SetEmptyText(S("101.10"));
            deal->frmYield->edYield->SetAsFloat(7.5);
            table::TVyxParams gathered;
            deal->GatherParams(&gathered);
            EXPECT_EQ(gathered.Get(S("PRICE")).ToString(), S("101.10"));
            EXPECT_FALSE(gathered.Find(S("PRICEYIELDENTERTYPE")));
            // No number answered: neither accepted number goes.
            EXPECT_FALSE(gathered.Find(S("ACCEPTEDQUOTENO")));
            EXPECT_FALSE(gathered.Find(S("ACCEPTEDORDERNO")));
            // A refund rate of 0 is not sent; any other is.
            for (const auto& [rate, kept] : {std::pair{"0", false}, std::pair{"1.5", true}}) {
              // A fresh set for each rate, so what one pass removed or kept cannot decide the
              // next. BeforeExecute works on the set in place: the entry "0" is gone afterwards,
              // "1.5" is still there.
              table::TVyxParams params;
              params.Put(S("REFUNDRATE"), S(rate));
              deal->BeforeExecute(&params);
              EXPECT_EQ(params.Find(S("REFUNDRATE")) != nullptr, kept) << rate;
            }
            // The value frame by board: the amount on a board of deals by value, and back.
            deal->frmSec->lcBoard->SetKeyValue(S("SMNV"));
            // Lets work queued by the board change run before the visibility of the frames is
            // read.
            QApplication::processEvents();
            EXPECT_TRUE(deal->frmOrderValue->isVisible());
            EXPECT_FALSE(deal->frmValue->isVisible());
            deal->frmSec->lcBoard->SetKeyValue(S("SMNG"));
            QApplication::processEvents();
            EXPECT_FALSE(deal->frmOrderValue->isVisible());
            EXPECT_TRUE(deal->frmValue->isVisible());
          }};
  Run(row);
}

}  // namespace
}  // namespace edition::txtable
