// The edition's confirmation: the captions of the two accounts of complex
// deals and transfers by direction and REPO kind, the direction colour of
// central-counterparty REPO, and the ordinary order left as the shared
// dialog shows it. The descriptions are small ones made here.
#include "edition/confirmation_kv.h"

#include <gtest/gtest.h>

#include <memory>

#include "edition/transfer_dialogs.h"
#include "edition_test_text.h"
#include "forms/forms_test_helpers.h"
#include "marketdata/description/enum_types.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "table/params.h"

namespace edition {
namespace {

using test::S;

// Expected prompts, spelled out here so that a changed wording fails the caption tests and the
// position prompt test alike.
constexpr const char* kWithdraw = "Account to withdraw";
constexpr const char* kAssign = "Account to assign to";

// The confirmation of one described transaction, without a session.
class Probe : public TdlgTransConfirmationKV {
public:
  // A null BuySell leaves the BUYSELL parameter out altogether instead of storing an empty one,
  // which is how the cases without a direction are made.
  void Confirm(marketdata::TZarelMessage* Transaction, const char* BuySell) {
    table::TVyxParams params;
    if (BuySell) params.Put(S("BUYSELL"), S(BuySell));
    FillParameters(Transaction->Name(), &params);
    // FillParameters receives only the name, so the description itself is put into the inherited
    // field by hand.
    fTransaction = Transaction;
  }
};

class ConfirmationKV : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    fIface = std::make_unique<marketdata::TZarelIface>(nullptr, nullptr, nullptr, QStringList());
    // The two types hold the same B and S constants and differ in name alone. They must be in the
    // interface before Transaction() names one of them for a BUYSELL field.
    for (const char* name : {"TCcpRepoBuySell", "TBuySell"}) {
      auto type = std::make_unique<marketdata::TZarelEnumType>();
      type->Rename(S(name));
      type->AddConst(S("B"), S("B"), S("Buy"), -1);
      type->AddConst(S("S"), S("S"), S("Sell"), -1);
      fIface->Types()->Add(std::move(type));
    }
  }

  // The returned message belongs to fIface and lives as long as the fixture. For a name already
  // described, BuySellEnum and Alias are ignored, so cases that share a name within one test must
  // agree on both.
  marketdata::TZarelMessage* Transaction(const char* Name, const char* BuySellEnum = "TBuySell",
                                         const char* Alias = "") {
    // A name used by several cases is described once.
    if (marketdata::TZarelMessage* known = fIface->Transactions()->FindMessage(S(Name))) return known;
    auto message = std::make_unique<marketdata::TZarelMessage>(false);
    message->Rename(S(Name));
    if (*Alias) message->SetAlias(S(Alias));
    for (const char* field : {"ACCOUNT", "CPACCOUNT", "BUYSELL", "USERFIRMID"}) {
      auto f = std::make_unique<marketdata::TZarelField>(true);
      f->Rename(S(field));
      // A caption made from the field's name shows when the confirmation left it alone: ACCOUNT
      // then reads "ACCOUNT caption".
      f->SetCaption(S(field) + S(" caption"));
      message->Input()->Add(std::move(f));
    }
    // The plain pointer is taken before the move, which leaves message null.
    marketdata::TZarelMessage* added = message.get();
    fIface->Transactions()->Add(std::move(message));
    added->Input()->FindField(S("BUYSELL"))->SetEnumeration(fIface.get(), added, S(BuySellEnum));
    return added;
  }

  std::unique_ptr<marketdata::TZarelIface> fIface;
};

// A sale in COMPLEX_NEGDEAL withdraws from ACCOUNT and assigns to CPACCOUNT; the same S in
// CCP_REPO_COMPLEX_NEGDEAL swaps the two captions. EXT_REPO_COMPLEX_NEGDEAL is not swapped: its B
// assigns to ACCOUNT, as B does in COMPLEX_CASHTRANSFER.
TEST_F(ConfirmationKV, AccountCaptionsFollowTheDirectionAndTheRepoKind) {
  struct Case {
    const char* Trans;
    const char* BuySell;  // nullptr: none given
    const char* Account;
    const char* CpAccount;
  };
  const Case cases[] = {
      {"COMPLEX_NEGDEAL", "S", kWithdraw, kAssign},
      {"CCP_REPO_COMPLEX_NEGDEAL", "S", kAssign, kWithdraw},
      {"CCP_REPO_COMPLEX_NEGDEAL", "B", kWithdraw, kAssign},
      {"EXT_REPO_COMPLEX_NEGDEAL", "B", kAssign, kWithdraw},
      // Without a direction a complex transfer reads as a withdrawal.
      {"COMPLEX_TRANSFER", nullptr, kWithdraw, kAssign},
      {"OPR_COMPLEX_TRANSFER", "S", kWithdraw, kAssign},
      {"COMPLEX_CASHTRANSFER", "B", kAssign, kWithdraw},
      // The names compare case-sensitively; any other transaction keeps its captions.
      {"ext_complex_transfer", "S", "ACCOUNT caption", "CPACCOUNT caption"},
      {"ORDER", "S", "ACCOUNT caption", "CPACCOUNT caption"},
  };
  for (const Case& c : cases) {
    marketdata::TZarelMessage* t = Transaction(c.Trans);
    // A new probe for each case, because a confirmation keeps its direction and would carry it
    // into the next one.
    Probe probe;
    probe.Confirm(t, c.BuySell);
    EXPECT_EQ(probe.FieldCaption(S("ACCOUNT"), t->Input()->FindField(S("ACCOUNT"))), S(c.Account)) << c.Trans;
    EXPECT_EQ(probe.FieldCaption(S("CPACCOUNT"), t->Input()->FindField(S("CPACCOUNT"))), S(c.CpAccount)) << c.Trans;
    // The direction's own caption stays as described, even where the account captions are
    // replaced.
    EXPECT_EQ(probe.FieldCaption(S("BUYSELL"), t->Input()->FindField(S("BUYSELL"))), S("BUYSELL caption")) << c.Trans;
  }
}

// With a field, the CCP REPO letter is turned round, B to S and S to B, while an unknown X passes
// through. Without one, the starting direction comes back: B for CCP REPO, recognised for QUOTE_X
// by its alias alone, S for COMPLEX_NEGDEAL and a zero character for ORDER.
TEST_F(ConfirmationKV, TheDirectionOfCentralCounterpartyRepoIsTheUsersSide) {
  struct Case {
    const char* Trans;
    const char* Alias;
    const char* Enum;
    bool WithField;
    char16_t Letter;
    char16_t Expected;
  };
  const Case cases[] = {
      {"CCP_REPO_NEGDEAL", "", "TCcpRepoBuySell", true, u'B', u'S'},
      {"CCP_REPO_NEGDEAL", "", "TCcpRepoBuySell", true, u'S', u'B'},
      {"CCP_REPO_NEGDEAL", "", "TCcpRepoBuySell", true, u'X', u'X'},
      // Asked first without a field: a CCP REPO confirmation starts as a buy.
      {"CCP_REPO_NEGDEAL", "", "TCcpRepoBuySell", false, u'\0', u'B'},
      {"CCP_REPO_COMPLEX_NEGDEAL", "", "TCcpRepoBuySell", false, u'\0', u'B'},
      {"QUOTE_X", "CCP_REPO_QUOTE", "TBuySell", false, u'\0', u'B'},
      {"COMPLEX_NEGDEAL", "", "TBuySell", false, u'\0', u'S'},
      {"ORDER", "", "TBuySell", true, u'B', u'B'},
      {"ORDER", "", "TBuySell", false, u'\0', u'\0'},
  };
  for (const Case& c : cases) {
    marketdata::TZarelMessage* t = Transaction(c.Trans, c.Enum, c.Alias);
    Probe probe;
    // No direction is given, so a case without a field can only return the starting one.
    probe.Confirm(t, nullptr);
    marketdata::TZarelField* field = c.WithField ? t->Input()->FindField(S("BUYSELL")) : nullptr;
    EXPECT_EQ(int(probe.EffectiveBuySell(t, field, c.Letter)), int(c.Expected)) << c.Trans << " " << char(c.Letter);
  }
}

TEST_F(ConfirmationKV, ATraderSeesTheBareUserAndTheBuySellTextUpdatesTheDirection) {
  marketdata::TZarelMessage* t = Transaction("OPR_COMPLEX_TRANSFER");
  Probe probe;
  probe.Confirm(t, "S");
  EXPECT_EQ(probe.FieldValueText(S("USERFIRMID"), t->Input()->FindField(S("USERFIRMID")), S("SIMTRADER01")),
            S("SIMTRADER01"));
  // Called for its side effect, so the returned text is dropped: showing B replaces the S given to
  // Confirm, and the ACCOUNT caption turns from withdrawal to assignment.
  probe.FieldValueText(S("BUYSELL"), t->Input()->FindField(S("BUYSELL")), S("B"));
  EXPECT_EQ(rtl::VarToStr(probe.BS()), S("B"));
  // The direction given last names the accounts.
  EXPECT_EQ(probe.FieldCaption(S("ACCOUNT"), nullptr), S(kAssign));
}

// PositionPrompt is static, so no dialog is built. A letter other than B or S, here C, gives an
// empty prompt.
TEST(PositionPrompt, NamesTheSideOfEachLetter) {
  EnsureFormsApplication();
  EXPECT_EQ(TdlgTransSecTransferChpoA::PositionPrompt(u'B'), S(kAssign));
  EXPECT_EQ(TdlgTransSecTransferChpoA::PositionPrompt(u'S'), S(kWithdraw));
  EXPECT_EQ(TdlgTransSecTransferChpoA::PositionPrompt(u'C'), QString());
}

}  // namespace
}  // namespace edition
