// The quote dialogs' rows of the edition's transaction table: the RPS quote
// with and without withdrawing the active ones, the external REPO quote by
// value alone with a negative start discount and without one, and the start
// discount held to a new security's step; each checked against the
// parameter string the market received and the quotes it then holds.
#include <QCheckBox>
#include <QTabBar>

#include "controls/edit/number_edit.h"
#include "edition/edition_texts.h"
#include "edition/quote_dialogs.h"
#include "elements/chooser_frames.h"
#include "elements/instrument_frames.h"
#include "elements/repo_frames.h"
#include "transaction_table.h"
#include "transactions/quantity_frames.h"
#include "transactions/validation_manager.h"
#include "connection/session/facade.h"

namespace edition::txtable {
namespace {

// Each test feeds rows to Run, which finds the dialog by the class name in the row. SetUp must
// therefore have registered both dialogs before a row runs, and TearDown takes the same two names
// out again. FirmQuotes and NewQuote then read the QUOTES table, so a row can check the market's
// resulting state as well as the string it was sent.
class QuoteDialogTable : public TransactionTable {
protected:
  void SetUp() override {
    InitEditionTexts();
    // The client rules the start discount answers to.
    transactions::RegisterValidationManager();
    RegisterQuoteDialogs();
  }
  void TearDown() override {
    // The validation manager class is registered globally, so an empty one replaces what SetUp put
    // there and later tests do not inherit these client rules.
    connection::RegisterValidationManagerClass({});
    transactions::UnregisterTransactionDialogClass(S("TdlgTransRpsQuoteA"));
    transactions::UnregisterTransactionDialogClass(S("TdlgTransExtRepoQuoteA"));
  }

  // "QUOTENO:STATUS" of every quote of the firm, as the market now has them.
  QString FirmQuotes(const char* Firm) {
    // Loads the table anew so the rows show the state after the order. EXPECT is used because the
    // ASSERT macros need a function returning void; after a failed load the walk still runs, and a
    // missing table gives an empty string.
    EXPECT_TRUE(Load("QUOTES"));
    QStringList rows;
    table::TVyxTable* quotes = fManager->FindVyxTable(S("QUOTES"));
    for (int i = 0; quotes && i < quotes->Records()->Count(); ++i) {
      table::TVyxRecord* row = quotes->Records()->GetRecord(i);
      if (rtl::VarToStr(row->GetDataN(S("FIRMID"))) != S(Firm)) continue;
      rows << rtl::VarToStr(row->GetDataN(S("QUOTENO"))) + u':' + rtl::VarToStr(row->GetDataN(S("STATUS")));
    }
    // Makes the result independent of the order of records in the store. The sort is by text,
    // which matches number order here because the quote numbers compared all have six digits.
    rows.sort();
    return rows.join(u' ');
  }
  // The new quote's fields, "FIELD=value" in the order asked.
  QString NewQuote(std::initializer_list<const char*> Fields) {
    EXPECT_TRUE(Load("QUOTES"));
    table::TVyxTable* quotes = fManager->FindVyxTable(S("QUOTES"));
    table::TVyxRecord* found = quotes ? quotes->Records()->Find({S("820001")}) : nullptr;
    if (!found) return S("<none>");
    QStringList values;
    for (const char* field : Fields) values << S(field) + u'=' + rtl::VarToStr(found->GetDataN(S(field)));
    return values.join(u' ');
  }
};

// Gives null for a dialog of another class, and the rows use the result unchecked, so a row's
// DialogClass has to match the helper its Inspect calls.
TdlgTransRpsQuoteA* RpsDialog(transactions::TdlgBaseHB* Dialog) { return dynamic_cast<TdlgTransRpsQuoteA*>(Dialog); }
TdlgTransExtRepoQuoteA* ExtRepoDialog(transactions::TdlgBaseHB* Dialog) {
  return dynamic_cast<TdlgTransExtRepoQuoteA*>(Dialog);
}

// QUOTE field by field: SECBOARD, SECCODE, BUYSELL, PRICE (implied
// decimals), QUANTITY, SETTLECODE, WITHDRAWFLAG.
TEST_F(QuoteDialogTable, RpsQuotes) {
  // The adjacent literals in Sent join into one string, one literal per field after the first,
  // which also holds the transaction name and the board. Text is padded with blanks to the field's
  // width and numbers are filled with zeros: 99.50 with two implied decimals becomes 000009950,
  // and 3 lots become 000000000003.
  const TTransactionRow rows[] = {
      {.Name = "a buy quote that withdraws the active ones",
       .DialogClass = "TdlgTransRpsQuoteA",
       .Boards = {"EDQT"},
       .Opening = {{"SECBOARD", "EDQT"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"}, {"SETTLECODE", "T0"}},
       .Steps = {"frmPrice.edPrice=99.50", "frmQty.edQty=3", "click:WdActive", "ok"},
       .Sent = {"QUOTE EDQT" "SIMA        " "B" "000009950" "000000000003" "T0          " "Y"},
       .Reply = "Quote 820001 entered",
       .Inspect =
           [](transactions::TdlgBaseHB* Dialog) {
             EXPECT_EQ(Dialog->windowTitle(), S("Enter RPS Quote"));
             EXPECT_EQ(Dialog->TransactionName(), S("QUOTE"));
             EXPECT_EQ(Dialog->ConfirmPrompt(), S("RPS Quote"));
             EXPECT_TRUE(RpsDialog(Dialog)->frmSec->ShowCurrencyID());
           },
       // Only the firm's own buy quote of the security goes.
       .Afterwards = [this] { EXPECT_EQ(FirmQuotes("MC0001000000"), S("810001:W 810002:O 810003:O 820001:O")); }},
      {.Name = "a sell quote that leaves the active ones",
       .DialogClass = "TdlgTransRpsQuoteA",
       .Boards = {"EDQT"},
       .Opening = {{"SECBOARD", "EDQT"}, {"SECCODE", "SIMA"}, {"BUYSELL", "S"}, {"SETTLECODE", "T0"}},
       .Steps = {"frmPrice.edPrice=101.25", "frmQty.edQty=1", "ok"},
       .Sent = {"QUOTE EDQT" "SIMA        " "S" "000010125" "000000000001" "T0          " "N"},
       .Afterwards =
           [this] {
             // 810001 is open here although the row before withdrew it, and the new quote is
             // 820001 again: each row expects the market in its starting state, not what an
             // earlier row left.
             EXPECT_EQ(FirmQuotes("MC0001000000"), S("810001:O 810002:O 810003:O 820001:O"));
             EXPECT_EQ(NewQuote({"BUYSELL", "PRICE", "BALANCE"}), S("BUYSELL=S PRICE=101.25 BALANCE=1"));
           }},
  };
  for (const TTransactionRow& row : rows) Run(row);
}

TEST_F(QuoteDialogTable, TheWithdrawFlagShownIsTickedOnlyForY) {
  // The null entry stands for a dialog opened without WITHDRAWFLAG at all, which is a different
  // case from one opened with "N" but must leave the box clear too.
  const std::pair<const char*, bool> cases[] = {{"Y", true}, {"N", false}, {nullptr, false}};
  for (const auto& [flag, ticked] : cases) {
    TTransactionRow row{.Name = flag ? flag : "none",
                        .DialogClass = "TdlgTransRpsQuoteA",
       .Boards = {"EDQT"},
                        .After = arNothingSent,
                        .Inspect = [ticked = ticked](transactions::TdlgBaseHB* Dialog) {
                          EXPECT_EQ(RpsDialog(Dialog)->WdActive->isChecked(), ticked);
                          table::TVyxParams gathered;
                          Dialog->GatherParams(&gathered);
                          // Always sent, whatever was shown.
                          EXPECT_EQ(rtl::VarToStr(gathered.Get(S("WITHDRAWFLAG"))), S(ticked ? "Y" : "N"));
                        }};
    // Filled in after the row is built, because WITHDRAWFLAG is added only when the case has a
    // value; the null case must not pass the parameter.
    row.Opening = {{"SECBOARD", "EDQT"}, {"SECCODE", "SIMA"}};
    if (flag) row.Opening.push_back({"WITHDRAWFLAG", flag});
    Run(row);
  }
}

// EXT_REPO_QUOTE field by field: SECBOARD, SECCODE, BUYSELL, SETTLECODE,
// REPOORDERVALUE, QUANTITY, REPOTERM, REPORATE, ISOPENREPO, STARTDISCOUNT.
TEST_F(QuoteDialogTable, ExtRepoQuotes) {
  // The numeric fields do not share one format. The value 100000 goes out in 16 digits with two
  // implied decimals, 0000000010000000, while the rate keeps its point, 0000007.50. The discount
  // has implied decimals and its sign in the first place, so -1.5 is -0000150. A field left empty
  // is sent as blanks of its full width, as with the first row's quantity and the second row's
  // discount.
  const TTransactionRow rows[] = {
      {.Name = "by value alone with a negative start discount",
       .DialogClass = "TdlgTransExtRepoQuoteA",
       .Boards = {"EDXQ"},
       .Opening = {{"SECBOARD", "EDXQ"}, {"SECCODE", "SIMA"}, {"BUYSELL", "S"}, {"SETTLECODE", "T0"}},
       .Steps = {"frmRepoValue.edValue=100000", "frmRepo2.lcTerm=7", "frmRepo2.edRate=7.5", "edStart=-1.5", "ok"},
       .Sent = {"EXT_REPO_QUOTE EDXQ" "SIMA        " "S" "T0          " "0000000010000000" "            " "00007"
                "0000007.50" " " "-0000150"},
       .Inspect =
           [](transactions::TdlgBaseHB* Dialog) {
             // This row types a value and no quantity, so the quantity frame must not insist on
             // being filled.
             EXPECT_EQ(ExtRepoDialog(Dialog)->frmQty->RequireValue(), transactions::rvAny);
             EXPECT_EQ(Dialog->TransactionName(), S("EXT_REPO_QUOTE"));
           },
       .Afterwards =
           [this] {
             EXPECT_EQ(NewQuote({"SECBOARD", "BUYSELL", "ORIGINREPOVALUE", "ORIGINDISCOUNT"}),
                       S("SECBOARD=EDXQ BUYSELL=S ORIGINREPOVALUE=100000 ORIGINDISCOUNT=-1.5"));
           }},
      {.Name = "an empty start discount is not sent",
       .DialogClass = "TdlgTransExtRepoQuoteA",
       .Boards = {"EDXQ"},
       .Opening = {{"SECBOARD", "EDXQ"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"}, {"SETTLECODE", "T0"}},
       .Steps = {"frmRepoValue.edValue=2500.50", "frmQty.edQty=4", "frmRepo2.lcTerm=7", "frmRepo2.edRate=7.25", "ok"},
       .Sent = {"EXT_REPO_QUOTE EDXQ" "SIMA        " "B" "T0          " "0000000000250050" "000000000004" "00007"
                "0000007.25" " " "        "}},
  };
  for (const TTransactionRow& row : rows) Run(row);
}

// The start discount keeps to the security's step: a value off the new,
// coarser step is cleared, not rounded; one on it stays.
TEST_F(QuoteDialogTable, TheStartDiscountKeepsToTheSecuritysStep) {
  struct Case {
    const char* Typed;
    const char* ThenSecurity;
    const char* Left;
  };
  // The opening security SIMA accepts all three values. SIMB's step admits 1.5 but not 1.25, so
  // only the first case loses its text. The last case sets SIMA again and shows that a negative
  // value on the step survives.
  const Case cases[] = {{"1.25", "SIMB", ""}, {"1.5", "SIMB", "1.5"}, {"-2.25", "SIMA", "-2.25"}};
  for (const Case& c : cases) {
    TTransactionRow row{.Name = c.Typed,
                        .DialogClass = "TdlgTransExtRepoQuoteA",
       .Boards = {"EDXQ"},
                        .Opening = {{"SECBOARD", "EDXQ"}, {"SECCODE", "SIMA"}},
                        .After = arNothingSent,
                        .Inspect = [c](transactions::TdlgBaseHB* Dialog) {
                          TdlgTransExtRepoQuoteA* quote = ExtRepoDialog(Dialog);
                          quote->frmSec->lcSec->SetKeyValue(S(c.ThenSecurity));
                          // Lets queued events run before the edit is read, so that whatever the
                          // change of security has posted has taken effect.
                          QApplication::processEvents();
                          EXPECT_EQ(quote->edStart->text().trimmed(), S(c.Left)) << c.Typed;
                          table::TVyxParams gathered;
                          Dialog->GatherParams(&gathered);
                          // *c.Left is the terminating zero when the expected text is empty. A
                          // cleared discount must be missing from the gathered parameters
                          // altogether, not present with an empty value.
                          EXPECT_EQ(gathered.Find(S("STARTDISCOUNT")) != nullptr, *c.Left != 0) << c.Typed;
                        }};
    // Held in a named string so that the pointer from c_str() stays valid until Run has returned;
    // a temporary would be gone before the steps are played.
    const std::string step = std::string("edStart=") + c.Typed;
    row.Steps = {step.c_str()};
    Run(row);
  }
}

// Without the REPO-parameters frame the tab control and the dialog are
// 18 pixels lower, once however often the dialog is shown.
TEST_F(QuoteDialogTable, WithoutTheRepoParametersTheDialogIsLower) {
  TTransactionRow row{.Name = "no REPO parameters",
                      .DialogClass = "TdlgTransExtRepoQuoteA",
                      .Boards = {"EDXQ"},
                      .Opening = {{"SECBOARD", "EDXQ"}, {"SECCODE", "SIMA"}},
                      .After = arNothingSent};
  row.Inspect = [](transactions::TdlgBaseHB* Dialog) {
    TdlgTransExtRepoQuoteA* quote = ExtRepoDialog(Dialog);
    // The sizes are taken while the frame is still visible, since the expectations below are
    // differences from them.
    const int dialog = quote->height(), tabs = quote->BuySell->height(), ok = quote->Ok()->y();
    quote->frmRepo2Params->hide();
    // Two rounds, because a dialog that shrank at every show would end up lower by twice the
    // frame's height after the second one.
    for (int shown = 0; shown < 2; ++shown) {
      quote->hide();
      quote->show();
    }
    EXPECT_EQ(quote->height(), dialog - TdlgTransExtRepoQuoteA::kRepo2ParamsHeight);
    EXPECT_EQ(quote->BuySell->height(), tabs - TdlgTransExtRepoQuoteA::kRepo2ParamsHeight);
    // OK moves up by as much as the dialog loses, so its distance from the bottom edge is
    // unchanged.
    EXPECT_EQ(quote->Ok()->y(), ok - TdlgTransExtRepoQuoteA::kRepo2ParamsHeight);
  };
  Run(row);
}

// The start discount answers the client rules of DISCOUNT: a breach the
// user refuses stops the quote with the focus on the discount.
TEST_F(QuoteDialogTable, AStartDiscountOverItsRuleIsRefused) {
  struct Case {
    const char* Typed;
    bool Accepted;
  };
  // The rule added below sets a maximum of 10: 12.5 breaches it and is refused, while -2.5 is
  // under it and passes without a warning.
  const Case cases[] = {{"12.5", false}, {"-2.5", true}};
  for (const Case& c : cases) {
    const std::string step = std::string("edStart=") + c.Typed;
    TTransactionRow row{.Name = c.Typed,
                        .DialogClass = "TdlgTransExtRepoQuoteA",
                        .Boards = {"EDXQ"},
                        .Opening = {{"SECBOARD", "EDXQ"}, {"SECCODE", "SIMA"}, {"BUYSELL", "B"}, {"SETTLECODE", "T0"}},
                        .Steps = {step.c_str()},
                        .After = arNothingSent};
    row.Inspect = [this, c](transactions::TdlgBaseHB* Dialog) {
      auto* rules = dynamic_cast<transactions::TValidationManager*>(fManager->Validator());
      // Inside the lambda a failed ASSERT returns from the lambda only; Run and the remaining
      // cases still go on.
      ASSERT_NE(rules, nullptr);
      rules->SetMarket(fManager->Market());
      table::TVyxTable* stored = fStore->Tables()->FindTable(S("SYS_VALIDATION"));
      ASSERT_NE(stored, nullptr);
      // The record gets its fields first and is added to the table afterwards, so it never stands
      // there half filled.
      table::TVyxRecord* rule = stored->NewRow(true);
      for (const auto& [field, value] : std::initializer_list<std::pair<const char*, rtl::Variant>>{
               {"SECBOARD", S("EDXQ")}, {"SECCODE", S("SIMA")}, {"PARAMETER", S("DISCOUNT")},
               {"VALIDATION", S("MAX")}, {"MAXIMUM", 10.0}})
        rule->SetDataN(S(field), value);
      stored->Records()->Add(rule);
      QStringList warned;
      // Answers in the user's place: mrNo is the refusal, and the list keeps which parameters were
      // asked about.
      rules->SetOnWarning([&warned](transactions::TValidationManager*, transactions::TValidationWarningInfo& Info) {
        warned << Info.ParamName;
        return int(forms::mrNo);
      });
      table::TVyxParams gathered;
      Dialog->GatherParams(&gathered);
      // Starts as true, so a false afterwards can only come from Validate.
      bool ok = true;
      Dialog->Validate(&gathered, ok);
      EXPECT_EQ(ok, c.Accepted) << c.Typed;
      // The warning names DISCOUNT, the rule's parameter, although the dialog gathers the value as
      // STARTDISCOUNT.
      EXPECT_EQ(warned, c.Accepted ? QStringList() : QStringList{S("DISCOUNT")}) << c.Typed;
      if (!c.Accepted) EXPECT_EQ(QApplication::focusWidget(), ExtRepoDialog(Dialog)->edStart) << c.Typed;
      // The handler refers to the local list, and the manager outlives this lambda, so the handler
      // has to be taken off before the list goes out of scope.
      rules->SetOnWarning({});
    };
    Run(row);
  }
}

}  // namespace
}  // namespace edition::txtable
