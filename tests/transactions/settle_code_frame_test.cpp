// The settlement-code frame over the facade logged on to the simulator: the
// exchange-wide codes while a security's codes load, then only the
// security's own, ordered by settlement date; transfer-only codes kept out
// unless the dialog allows them; a single code chosen by itself; a code
// typed when accepting a deal gathered as typed.
#include <gtest/gtest.h>

#include "connection/session/facade.h"
#include "connection/session/simulated_session.h"
#include "controls/edit/lookup_combo.h"
#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "forms/toolbar_classes.h"
#include "foundation/settings/engine_settings.h"
#include "marketdata/description/iface.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/view.h"
#include "transactions/frame_session.h"
#include "transactions/security_frame.h"
#include "transactions/settle_code_frame.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/value_sets_test_kit.h"

namespace settle_code_frame_test {

using namespace transactions;

namespace {

// Checks the settlement-code frame as the codes of a chosen security arrive. Choosing a security
// starts a request whose answer comes later, so a test opens a dialog, calls Choose, waits with
// WaitForCodes until the store has left its loading state, and then waits again until the frame's
// list shows the result. The configuration travels through this variable into the SettleDialog
// constructor, since the dialog is created by its registered class name.
std::function<void(TfrmTransElemSettleCode*)> gConfigure;

// The security and code frames come from CodeDialog, whose constructor has finished before this
// body runs, so Code already exists when the configuration is applied to it.
class SettleDialog : public txtest::CodeDialog {
public:
  explicit SettleDialog(const TTransactionDialogArgs& Args) : CodeDialog(Args, false) {
    if (gConfigure) gConfigure(Code);
  }
  QString DefaultTransName() override { return QStringLiteral("ORDER"); }
};

const QString kClass = QStringLiteral("TdlgSettleFrameTest");

class SettleCodeFrameOnSimulator : public txtest::FrameSession {
protected:
  void SetUp() override {
    StartSession({"SETTLECODES"});
    WaitForSystemTime();
    RegisterHBDialog<SettleDialog>(kClass);
  }
  void TearDown() override {
    // A configuration may hold references to a test's local variables, so it must not stay behind
    // after the test.
    gConfigure = {};
    FinishSession(kClass, Dialog);
  }

  SettleDialog* Open(std::function<void(TfrmTransElemSettleCode*)> Configure = {}, table::TVyxParams* Params = nullptr,
                     TDialogMode Mode = dmEnter, marketdata::TValueSets* Sets = nullptr) {
    // Assigned even when empty, so a dialog opened without a configuration does not inherit the
    // previous one.
    gConfigure = std::move(Configure);
    return Dialog = OpenDialog<SettleDialog>(kClass, Params, Mode, Sets);
  }
  // Chooses the security and waits until the frame has heard its codes.
  void Choose(const char* Board, const char* Sec) {
    // The board goes first, because a code such as SIMA trades on more than one. Choose returns
    // without waiting, and the codes may still be loading; callers that need them go on to
    // WaitForCodes.
    Dialog->Sec->lcBoard->SetKeyValue(QString::fromLatin1(Board));
    Dialog->Sec->lcSec->SetKeyValue(QString::fromLatin1(Sec));
  }
  bool WaitForCodes(const char* Board, const char* Sec) {
    marketdata::ISecSettleCodes* codes = fManager->Market()->SecSettleCodes().get();
    return zyntest::WaitUntil([&] {
      // Any state other than loading ends the wait, including "not defined", so this also serves
      // securities without codes. It watches the store and not the frame, whose list may follow a
      // little later.
      return codes->SettleCodesState(QString::fromLatin1(Board), QString::fromLatin1(Sec)) != marketdata::scLoading;
    });
  }
  QString Listed() const {
    // In the list's own order: the order is part of what is checked.
    return vstest::Column(Dialog->Code->lcSettleCode->ListSource(), "SETTLECODE");
  }

  SettleDialog* Dialog = nullptr;
};

TEST_F(SettleCodeFrameOnSimulator, TheExchangeListServesWhileLoadingThenOnlyTheSecuritysCodes) {
  struct Case {
    bool TransfersOnly;
    const char* Listed;
    const char* Chosen;
  };
  // A0 settles transfers only; with it kept out, T0 is the one code and is
  // chosen without the user.
  for (const Case c : {Case{false, "T0", "T0"}, Case{true, "A0,T0", ""}}) {
    // The lambda refers to the loop's own case, which is sound because the dialog's constructor
    // calls it during Open.
    SettleDialog* d = Open([&](TfrmTransElemSettleCode* F) { F->SetTransfersOnly(c.TransfersOnly); });
    EXPECT_TRUE(d->Code->Options() & scfoUseSecSettleCodeSource);
    Choose("SMST", "SIMC");
    // The first dialog's request is still out: every exchange code is offered.
    // The second finds the codes the first fetched.
    if (!c.TransfersOnly) {
      EXPECT_EQ(Listed(), QStringLiteral("A0,B0,B30,K1,N5,R1,R2,T0,UPTO5,Y0,Z0,Y1,Y2"));
    }
    ASSERT_TRUE(WaitForCodes("SMST", "SIMC"));
    // The store may have its answer before the frame has switched lists, hence a second wait on
    // the list itself.
    EXPECT_TRUE(zyntest::WaitUntil([&] { return Listed() == QString::fromLatin1(c.Listed); }))
        << c.TransfersOnly << ' ' << Listed().toStdString();
    EXPECT_EQ(d->Code->lcSettleCode->ListSource()->Table()->Name(), QStringLiteral("SEC_SETTLECODE"));
    EXPECT_TRUE(d->Code->QuerySecSettleCodes->isEnabled());
    EXPECT_EQ(d->Code->lcSettleCode->KeyValue().ToString(), QString::fromLatin1(c.Chosen)) << c.TransfersOnly;
    d->show();
    table::TVyxParams gathered;
    d->Code->GatherParams(&gathered);
    EXPECT_EQ(gathered.Get(QStringLiteral("SETTLECODE")).ToString(), QString::fromLatin1(c.Chosen));
    // Input is accepted exactly when a code is chosen: T0 alone is preselected and accepted, while
    // A0,T0 leaves the choice to the user and is refused until it is made.
    EXPECT_EQ(d->Code->InputAccepted(), c.Chosen[0] != 0);
    delete d;
    Dialog = nullptr;
  }
}

TEST_F(SettleCodeFrameOnSimulator, ACodeAcceptedFromADealIsShownAndGatheredAsTyped) {
  table::TVyxParams params;
  params.Put(QStringLiteral("SECBOARD"), QStringLiteral("SMST"));
  params.Put(QStringLiteral("SECCODE"), QStringLiteral("SIMA"));
  // Z9 is not among the exchange's codes, so it can be shown only as free text, not as a row of
  // the list.
  params.Put(QStringLiteral("SETTLECODE"), QStringLiteral("Z9"));
  SettleDialog* d = Open({}, &params, dmAccept);
  EXPECT_FALSE(d->Code->isEnabled());
  EXPECT_EQ(d->Code->lcSettleCode->Style(), controls::lcsDropDown);
  EXPECT_EQ(d->Code->lcSettleCode->text(), QStringLiteral("Z9"));
  // Blanks around the code are dropped when it is gathered, so this still yields "Z9".
  d->Code->lcSettleCode->setText(QStringLiteral("  Z9 "));
  d->show();
  table::TVyxParams gathered;
  d->Code->GatherParams(&gathered);
  EXPECT_EQ(gathered.Get(QStringLiteral("SETTLECODE")).ToString(), QStringLiteral("Z9"));
  EXPECT_TRUE(d->Code->InputAccepted());
  // Nothing is left of this text once it is trimmed, so it counts as no code.
  d->Code->lcSettleCode->setText(QStringLiteral("   "));
  EXPECT_FALSE(d->Code->InputAccepted());
}

TEST_F(SettleCodeFrameOnSimulator, WhileTheCodesAreHeldTheExchangeListServesThenTheChoiceStaysIfStillListed) {
  struct Case {
    const char* Chosen;
    const char* Kept;
  };
  // SIMC's own codes are A0 and T0; R1 is an exchange code SIMC does not have.
  const Case cases[] = {{"T0", "T0"}, {"R1", ""}};
  for (const Case& c : cases) {
    // Set before the dialog opens, so the request for the security's codes is held from the start
    // and the loading state lasts as long as the test needs it.
    fSim->Scenario("fault entry=ZynOpenTable table=SEC_SETTLECODE times=every hold");
    // Transfers are allowed so that two codes remain, A0 and T0. With T0 alone the frame would
    // choose it by itself, and the loss of R1 could not be seen.
    SettleDialog* d = Open([](TfrmTransElemSettleCode* F) { F->SetTransfersOnly(true); });
    Choose("SMST", "SIMC");
    // Makes sure the request is really out and held; otherwise the exchange list below could be
    // that of a frame that has not asked yet.
    ASSERT_TRUE(zyntest::WaitUntil([&] { return fSim->HeldCalls() > 0; }));
    EXPECT_EQ(Listed(), QStringLiteral("A0,B0,B30,K1,N5,R1,R2,T0,UPTO5,Y0,Z0,Y1,Y2")) << c.Chosen;
    d->Code->lcSettleCode->SetKeyValue(QString::fromLatin1(c.Chosen));
    ASSERT_EQ(d->Code->lcSettleCode->KeyValue().ToString(), QString::fromLatin1(c.Chosen));
    // Releases the held call, so the answer arrives with a choice already made from the exchange
    // list.
    fSim->ClearFaults();
    ASSERT_TRUE(WaitForCodes("SMST", "SIMC"));
    EXPECT_TRUE(zyntest::WaitUntil([&] { return Listed() == QStringLiteral("A0,T0"); })) << Listed().toStdString();
    const rtl::Variant kept = d->Code->lcSettleCode->KeyValue();
    // T0 is among SIMC's own codes and survives the switch of lists. R1 is not, so the lookup ends
    // up blank.
    EXPECT_EQ(kept.IsNull() || kept.IsEmpty() ? QString() : kept.ToString(), QString::fromLatin1(c.Kept))
        << c.Chosen;
    delete d;
    Dialog = nullptr;
    // The next dialog asks afresh.
    fManager->Market()->SecSettleCodes()->ResetSettleCodes(
        fManager->FindVyxTable(QStringLiteral("SECURITIES"))->Records()->Find({QStringLiteral("SMST"), QStringLiteral("SIMC")}));
  }
}

TEST_F(SettleCodeFrameOnSimulator, ASecurityWithoutCodesListsNothingOnceTheAnswerArrives) {
  SettleDialog* d = Open();
  Choose("SMBD", "SIMBOND2");
  ASSERT_TRUE(WaitForCodes("SMBD", "SIMBOND2"));
  // The exchange list is withdrawn, not kept as a fallback, because this dialog does not set
  // scfoShowAllIfNotDefined.
  EXPECT_TRUE(zyntest::WaitUntil([&] { return Listed().isEmpty(); })) << Listed().toStdString();
}

TEST_F(SettleCodeFrameOnSimulator, ReloadingASecurityWithoutCodesWarnsOnce) {
  SettleDialog* d = Open();
  Choose("SMBD", "SIMBOND2");
  ASSERT_TRUE(WaitForCodes("SMBD", "SIMBOND2"));
  ASSERT_TRUE(d->Code->QuerySecSettleCodes->isEnabled());
  // The answer is queued before the click, as the message may come up at any moment after it.
  Modal.Add(forms::mrClose);
  d->Code->QuerySecSettleCodes->click();
  ASSERT_TRUE(zyntest::WaitUntil([&] { return Modal.Shown.size() == 1; }));
  EXPECT_EQ(Modal.Shown[0].Text, QStringLiteral("No settlement codes defined for security."));
  // A later arrival of the same security's codes, unasked, is no reload.
  d->Code->SettleCodesLoaded(true, nullptr);
  table::TVyxParams params;
  params.Put(QStringLiteral("SECBOARD"), QStringLiteral("SMBD"));
  params.Put(QStringLiteral("SECCODE"), QStringLiteral("SIMBOND2"));
  d->Code->SettleCodesLoaded(true, &params);
  // The condition is never met, so this simply lets 200 ms pass, giving an unwanted second message
  // time to appear. Its result is of no interest.
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(200));
  EXPECT_EQ(Modal.Shown.size(), 1u);
}

TEST_F(SettleCodeFrameOnSimulator, APassedCodeOutsideTheValueSetIsAddedOnlyWithWritableStorage) {
  foundation::HBSettings()->Profile()->UseValueSets = true;
  // Declared outside the loop because the dialogs use it through a bare pointer and must be gone
  // before it is.
  marketdata::TValueSets sets;
  sets.Add(std::make_unique<marketdata::TValueSet>(
      marketdata::vstSettleCodes, QStringLiteral("Settle code"), QStringLiteral("SETTLECODES"),
      QStringLiteral("SETTLECODE"), QStringLiteral("DESCRIPTION"), QStringLiteral("SETTLECODE,DESCRIPTION"), QString(),
      true));
  marketdata::TValueSet* codes = sets.GetSet(marketdata::vstSettleCodes);
  struct Case {
    bool ReadOnly;
    const char* Shown;
    const char* List;
  };
  // SIMA settles T0 and Y0; the user's set holds T0 only.
  const Case cases[] = {{false, "Y0", "T0,Y0"}, {true, "", "T0"}};
  for (const Case& c : cases) {
    // Reset to T0 for each case, since the first one leaves Y0 in the list.
    marketdata::TValueList only(QStringLiteral("SMST"), codes);
    only.Include(QStringLiteral("T0"));
    codes->SetList(QStringLiteral("SMST"), &only);
    sets.SetStorageReadOnly(c.ReadOnly);
    table::TVyxParams params;
    params.Put(QStringLiteral("SECBOARD"), QStringLiteral("SMST"));
    params.Put(QStringLiteral("SECCODE"), QStringLiteral("SIMA"));
    params.Put(QStringLiteral("SETTLECODE"), QStringLiteral("Y0"));
    SettleDialog* d = Open({}, &params, dmEnter, &sets);
    const rtl::Variant shown = d->Code->lcSettleCode->KeyValue();
    EXPECT_EQ(shown.IsNull() || shown.IsEmpty() ? QString() : shown.ToString(), QString::fromLatin1(c.Shown))
        << c.ReadOnly;
    // Writable storage turns T0 into T0,Y0 and the passed code is shown. Read-only storage keeps
    // T0, and Y0 is dropped from the lookup as well.
    EXPECT_EQ(vstest::Keys(codes->GetList(QStringLiteral("SMST"))), QString::fromLatin1(c.List)) << c.ReadOnly;
    delete d;
    Dialog = nullptr;
  }
}

}  // namespace
}  // namespace settle_code_frame_test
