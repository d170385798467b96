// The REPO discount and value frames against the client-side rules of a
// session on the simulated trading system: the three discounts are checked
// against the one rule "DISCOUNT" start first and the first refusal stops
// the rest, an empty REPO value checks the value its prompt suggests, and the
// REPO order parameters come back in the row marked with the frame's reference.
#include "elements/repo_frames.h"
#include "elements/live_order_kit.h"
#include "elements/order_entry_kit.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <utility>
#include <vector>

#include "connection/session/simulated_session.h"
#include "controls/edit/number_edit.h"
#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/engine_settings.h"
#include "table/fixed/fixed_text.h"
#include "table/params.h"
#include "transactions/engine_test_dialog.h"
#include "transactions/transactions_test_host.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/validation_manager.h"

namespace repo_frames_live_test {

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

// Places the three REPO frames on the BuySell part of the engine test dialog, which becomes their
// parent and deletes them. The vertical offsets keep them from covering each other.
class RepoTermsDialog : public txtest::EngineTestDialog {
public:
  explicit RepoTermsDialog(const transactions::TTransactionDialogArgs& Args) : EngineTestDialog(Args) {
    Discount = new elements::TfrmTransElemDiscount(BuySell);
    Discount->move(8, 100);
    Value = new elements::TfrmTransElemRepoValue(BuySell);
    Value->move(8, 160);
    Params = new elements::TfrmTransElemRepo2Params(BuySell);
    Params->move(8, 190);
  }
  elements::TfrmTransElemDiscount* Discount;
  elements::TfrmTransElemRepoValue* Value;
  elements::TfrmTransElemRepo2Params* Params;
};

const QString kRepoTermsDialog = S("TdlgLiveRepoTerms");

// Each test gets its own session, logged on to the layered market, with two maximum rules for SIMA
// and a dialog that already has its board and security. Warned collects what the rules object to,
// in the order they are checked.
class RepoRulesOnSimulator : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    // Registered before the session starts, so that the manager's validator is of this class; the
    // cast further down depends on it.
    transactions::RegisterValidationManager();
    Start();
    // The validation rules and REPO2PARAMS live in the market's layers.
    ASSERT_TRUE(LogonToLayeredMarket()) << fReports.join(u'\n').toStdString();
    for (const char* table : {"BOARDS", "SECURITIES"}) ASSERT_TRUE(Load(table)) << table;
    rules = dynamic_cast<transactions::TValidationManager*>(fManager->Validator());
    ASSERT_NE(rules, nullptr);
    rules->SetMarket(fManager->Market());
    // The rules as the validation table holds them once loaded.
    table::TVyxTable* stored = fStore->Tables()->FindTable(S("SYS_VALIDATION"));
    ASSERT_NE(stored, nullptr);
    // Both rules set an upper bound for SIMA on SMST: 10 for DISCOUNT and 1000 for REPOVALUE. The
    // discount rule covers all three discount fields, as they share the one parameter name.
    for (const char* parameter : {"DISCOUNT", "REPOVALUE"})
      elementstest::AddStoreRow(stored, {{"SECBOARD", S("SMST")},
                                         {"SECCODE", S("SIMA")},
                                         {"PARAMETER", S(parameter)},
                                         {"VALIDATION", S("MAX")},
                                         {"MAXIMUM", S(parameter) == S("DISCOUNT") ? 10.0 : 1000.0}});
    // Makes sure that the rules added to the table are really found. Otherwise a test that expects
    // no warning could pass without a check being made.
    ASSERT_NE(rules->FindRule(S("SMST"), S("SIMA"), S("DISCOUNT")), nullptr);
    // Notes the parameter with its value and answers No, which makes the broken rule a refusal, so
    // Validate returns false.
    rules->SetOnWarning([this](transactions::TValidationManager*, transactions::TValidationWarningInfo& Info) {
      Warned.push_back(Info.ParamName + u'=' + table::FixedToStr(Info.ParamValue));
      return int(forms::mrNo);
    });
    transactions::RegisterHBDialog<RepoTermsDialog>(kRepoTermsDialog);
    Dialog = static_cast<RepoTermsDialog*>(transactions::CreateHBDialog(
        kRepoTermsDialog, nullptr, fManager.get(), fStore.get(), nullptr, transactions::dmEnter));
    // An empty set is restored first, then the board and then the security, so the dialog starts
    // without values from an earlier order.
    table::TVyxParams none;
    Dialog->RestoreParams(&none);
    Dialog->BoardChanged(elementstest::FindRow(fStore.get(), "BOARDS", "SMST"));
    Dialog->SecurityChanged(elementstest::FindRow(fStore.get(), "SECURITIES", "SMST", "SIMA"));
  }
  void TearDown() override {
    // The dialog goes before Stop, since it was given the session's manager and store as plain
    // pointers. If SetUp stopped at a failed ASSERT the pointer is null, and deleting null does
    // nothing.
    delete Dialog.data();
    transactions::UnregisterTransactionDialogClass(kRepoTermsDialog);
    Stop();
    connection::RegisterValidationManagerClass({});
  }

  TransactionsHostDouble Host;
  transactions::TValidationManager* rules = nullptr;
  QPointer<RepoTermsDialog> Dialog;
  QStringList Warned;
};

TEST_F(RepoRulesOnSimulator, DiscountsAreCheckedStartFirstAndTheFirstRefusalStops) {
  struct Case {
    const char *start, *lower, *upper;
    const char* warned;  // "" none
  };
  // With a maximum of 10, the first case breaks the rule in all three fields but warns only for
  // the start. In the second the start passes and 21 stops the check before 22. In the third only
  // the upper one is left to refuse, and in the last nothing is.
  const Case cases[] = {
      {"20", "20", "20", "DISCOUNT=20"},
      {"5", "21", "22", "DISCOUNT=21"},
      {"5", "6", "22", "DISCOUNT=22"},
      {"5", "6", "7", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << " " << c.lower << " " << c.upper);
    Warned.clear();
    elements::TfrmTransElemDiscount* discount = Dialog->Discount;
    discount->edStart->setText(S(c.start));
    discount->edLower->setText(S(c.lower));
    discount->edUpper->setText(S(c.upper));
    table::TVyxParams params;
    Dialog->GatherParams(&params);
    // An empty text in the case means that no warning is expected, so Validate must return true.
    EXPECT_EQ(discount->Validate(&params), !*c.warned);
    EXPECT_EQ(Warned, *c.warned ? QStringList{S(c.warned)} : QStringList{});
  }
}

TEST_F(RepoRulesOnSimulator, AnEmptyRepoValueChecksThePromptsNumber) {
  elements::TfrmTransElemRepoValue* value = Dialog->Value;
  value->edValue->clear();
  // The field itself is empty; only the prompt holds a number. Validate reads it without the
  // thousands separator as 1500.00, which is over the limit of 1000, so it is refused. With the
  // prompt gone as well there is no value left, and the check passes.
  value->edValue->SetEmptyText(S("1,500.00"));
  table::TVyxParams params;
  EXPECT_FALSE(value->Validate(&params));
  EXPECT_EQ(Warned, QStringList{S("REPOVALUE=1500.00")});
  Warned.clear();
  value->edValue->SetEmptyText(QString());
  EXPECT_TRUE(value->Validate(&params));  // nothing to check
  EXPECT_TRUE(Warned.isEmpty());
}

// The trading system answers the order's terms; the frame finds the row the
// client marked with its reference and shows it.
TEST_F(RepoRulesOnSimulator, TheOrderParametersComeBackForThisFrame) {
  // The REPO terms go in as fixed values of the plain part, while the board, the security and the
  // quantity are typed into its fields. No price is given.
  for (const auto& [name, value] :
       {std::pair{"SETTLECODE", rtl::Variant(S("T0"))}, std::pair{"REPOTERM", rtl::Variant(int64_t(1))},
        std::pair{"REPORATE", rtl::Variant(10.0)}, std::pair{"REPOORDERVALUE", rtl::Variant(1000.0)}})
    Dialog->Plain->Fixed.Put(S(name), value);
  Dialog->Plain->Board()->setText(S("SMST"));
  Dialog->Plain->Security()->setText(S("SIMA"));
  Dialog->Plain->Quantity()->setText(S("1"));
  elements::TfrmTransElemRepo2Params* frame = Dialog->Params;
  ASSERT_FALSE(frame->isHidden()) << "the market describes REPO2PARAMS";
  // The button is expected to be enabled after this call, and a disabled one would ignore the
  // click below.
  frame->InitiateAction();
  ASSERT_TRUE(frame->Repo2Params->isEnabled());
  QStringList shown;
  // Must exist before the click, because the parameters dialog opens modally when the answer
  // arrives, inside the wait. Inspect copies the texts at that moment, as the dialog is closed
  // again by the time the wait ends.
  txtest::ModalScript answer{forms::mrOk};
  answer.Inspect = [&shown](QDialog* D) {
    if (auto* params = qobject_cast<elements::TdlgRepo2Params*>(D))
      shown << params->lbRepoValue->text() << params->lbPrice2->text();
  };
  frame->Repo2Params->click();
  // The request goes through the simulated session and is not answered at once, so the test waits
  // until the frame no longer reports one in progress.
  ASSERT_TRUE(zyntest::WaitUntil([&] { return !frame->Requesting(); }));
  EXPECT_EQ(answer.Unexpected, 0);
  ASSERT_EQ(shown.size(), 2);
  // The value is the 1000 sent with the order. The second price was not among the inputs and comes
  // from the answer.
  EXPECT_EQ(shown[0], S("1,000.00"));
  EXPECT_EQ(shown[1], S("100.03"));
}

}  // namespace
}  // namespace repo_frames_live_test
