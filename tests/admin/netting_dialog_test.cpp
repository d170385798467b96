// The liquidation netting mode: the dialog's firm list and buttons, the
// status text, the values an order is sent with while the mode is on, and
// who may switch it on and how long it lasts.
#include <gtest/gtest.h>

#include <QApplication>
#include <QLabel>
#include <QPushButton>

#include "admin/netting_dialog.h"
#include "connection/logon_test_setup.h"
#include "connection/session/firm_type_mask.h"
#include "controls/edit/lookup_combo.h"
#include "elements/member_frames.h"
#include "forms/forms_test_helpers.h"
#include "foundation/rights/access_manager.h"
#include "reference_tables.h"
#include "table/params.h"
#include "table/record.h"
#include "table/view.h"

namespace nettingtest {
namespace {

using admin::TdlgLiquidationNetting;

QString S(const char* Text) { return QString::fromUtf8(Text); }

// The mode is held in static members of the dialog class, so it outlives a dialog and would carry
// over from one test to the next. SetUp and TearDown both cancel it, and each test starts with the
// mode off, ADMIN1 as the session user and the TechAdmin role.
class LiquidationNetting : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    TdlgLiquidationNetting::Cancel();
    TdlgLiquidationNetting::SessionUser(S("ADMIN1"));
    TdlgLiquidationNetting::NettingUserFirmId = S("MC0000600000");
    TdlgLiquidationNetting::NettingAccount = S("S02+00000F00");
    // The mask is a global of the connection code, so it is kept here and put back by TearDown for
    // the tests that run afterwards.
    fSavedMask = connection::DefaultCpFirmTypeMask;
    connection::DefaultCpFirmTypeMask = 0x81;
    Role("TechAdmin");
    fFirms = mdtest::AddTable(fStore.get(), "FIRMS",
                              {{"FIRMID", table::dtAnsiString, 12},
                               {"FIRMNAME", table::dtAnsiString, 30},
                               {"TYPE", table::dtInteger}},
                              "FIRMID");
    // The id is stored with spaces around it on purpose: the tests open the dialog with " F1 " and
    // expect the trimmed "F1" in the firm id, the status text and the broker reference.
    mdtest::AddRow(fFirms, {{"FIRMID", S(" F1 ")}, {"FIRMNAME", S("Firm One")}, {"TYPE", 2}});
    mdtest::AddRow(fFirms, {{"FIRMID", S("F2")}, {"FIRMNAME", S("Firm Two")}, {"TYPE", 0x80}});
    // This firm has no TYPE, and it must still be listed under a mask that leaves firms out.
    mdtest::AddRow(fFirms, {{"FIRMID", S("F3")}, {"FIRMNAME", S("Firm Three")}});
  }
  void TearDown() override {
    TdlgLiquidationNetting::Cancel();
    connection::DefaultCpFirmTypeMask = fSavedMask;
    zyntest::LoadRoles();
  }
  // Trader is set up first and any other role is laid over it as an override. The roles are loaded
  // anew each time, because a test that goes from TechAdmin back to Trader relies on the earlier
  // override being gone.
  static void Role(const char* Name) {
    zyntest::LoadRoles();
    foundation::AccessManager().SetupUserRole(0, 1, S("Trader"));
    if (QLatin1String(Name) != QLatin1String("Trader")) foundation::AccessManager().OverrideUserRole(S(Name));
  }
  // Runs Execute with Script on the dialog once it shows.
  bool Execute(const rtl::Variant& Firm, std::function<void(TdlgLiquidationNetting*)> Script) {
    ::WhenModal([Script](QWidget* Widget) {
      // Pending events are handled and the actions updated before the script runs, so that the
      // enabled and visible states it reads are those a user would see.
      QApplication::processEvents();
      auto* dialog = qobject_cast<TdlgLiquidationNetting*>(Widget);
      ASSERT_NE(dialog, nullptr);
      dialog->UpdateActions();
      Script(dialog);
    });
    // The handler has to be in place before this call, since Execute returns only once the dialog
    // is closed. The result is true when the script clicked TurnOn or TurnOff and false when it
    // clicked Close.
    return TdlgLiquidationNetting::Execute(fStore.get(), Firm);
  }
  bool TurnOnFor(const char* Firm) {
    return Execute(S(Firm), [](TdlgLiquidationNetting* Dialog) { Dialog->TurnOn->click(); });
  }
  // An order with its own value in every field the mode replaces, plus a PRICE that must come
  // through untouched.
  static std::unique_ptr<table::TVyxParams> OrderParams() {
    auto params = std::make_unique<table::TVyxParams>();
    params->Put(S("USERFIRMID"), S("MC0001000001"));
    params->Put(S("ACCOUNT"), S("SIMTA0001001"));
    params->Put(S("CLIENTCODE"), S("CLIENT1"));
    params->Put(S("BROKERREF"), S("own ref"));
    params->Put(S("PRICE"), 101.5);
    return params;
  }

  mdtest::Store fStore;
  table::TVyxTable* fFirms = nullptr;
  uint32_t fSavedMask = 0;
};

TEST_F(LiquidationNetting, StatusMessageIsEmptyWhileOffAndNamesTheMemberWhileOn) {
  EXPECT_FALSE(TdlgLiquidationNetting::Active());
  EXPECT_EQ(TdlgLiquidationNetting::StatusMessage(), QString());
  ASSERT_TRUE(TurnOnFor(" F1 "));
  EXPECT_TRUE(TdlgLiquidationNetting::Active());
  EXPECT_EQ(TdlgLiquidationNetting::NettingFirmId(), S("F1"));
  EXPECT_EQ(TdlgLiquidationNetting::StatusMessage(), S("  [Liquidation Netting. F1 Firm One]"));
  // Switching on also sets this flag of the member frames; the test that switches the mode off
  // expects it cleared again.
  EXPECT_TRUE(elements::TfrmTransElemMember::AllowMemberRepeating);
}

TEST_F(LiquidationNetting, UpdateParamsPutsTheNettingValuesWhileOnAndNothingWhileOff) {
  auto off = OrderParams();
  TdlgLiquidationNetting::UpdateParams(off.get());
  EXPECT_EQ(off->Get(S("ACCOUNT")).ToString(), S("SIMTA0001001"));
  EXPECT_EQ(off->Get(S("BROKERREF")).ToString(), S("own ref"));

  ASSERT_TRUE(TurnOnFor(" F1 "));
  auto on = OrderParams();
  TdlgLiquidationNetting::UpdateParams(on.get());
  EXPECT_EQ(on->Get(S("USERFIRMID")).ToString(), S("MC0000600000"));
  EXPECT_EQ(on->Get(S("ACCOUNT")).ToString(), S("S02+00000F00"));
  // The client code must be present but empty, so Find checks that the parameter was not simply
  // removed.
  ASSERT_NE(on->Find(S("CLIENTCODE")), nullptr);
  EXPECT_TRUE(on->Get(S("CLIENTCODE")).IsEmpty());
  EXPECT_EQ(on->Get(S("BROKERREF")).ToString(), S("LN//F1"));
  EXPECT_EQ(on->Get(S("PRICE")).ToDouble(), 101.5);
}

TEST_F(LiquidationNetting, TheListLeavesOutCounterpartyTypesAndShowsEveryFirmUnderMaskZero) {
  struct Case {
    uint32_t Mask;
    int Listed;
  };
  // Under 0x81 the firm of type 0x80 is left out, as 0x80 & 0x81 is not zero, while type 2 shares
  // no bit with the mask and F3 has no type, which leaves 2. Mask 0 matches nothing, so all 3
  // stay.
  for (const Case& c : {Case{0x81, 2}, Case{0, 3}}) {
    connection::DefaultCpFirmTypeMask = c.Mask;
    // Starts at a count no list can have, so a script that never ran fails the comparison below.
    int listed = -1;
    EXPECT_FALSE(Execute(S("F3"), [&](TdlgLiquidationNetting* Dialog) {
      listed = Dialog->Firms()->Records()->Count();
      Dialog->Close->click();
    })) << c.Mask;
    EXPECT_EQ(listed, c.Listed) << c.Mask;
  }
}

TEST_F(LiquidationNetting, TurnOnNeedsAFirmAndTheDialogShowsTheModeItIsIn) {
  // This flag and those further down start at the opposite of what is expected, so that they fail
  // if the script does not set them.
  bool enabledWithoutFirm = true;
  EXPECT_FALSE(Execute(rtl::Variant(), [&](TdlgLiquidationNetting* Dialog) {
    enabledWithoutFirm = Dialog->TurnOn->isEnabled();
    Dialog->Close->click();
  }));
  EXPECT_FALSE(enabledWithoutFirm);

  ASSERT_TRUE(TurnOnFor("F3"));
  bool listEnabled = true, turnOnShown = true, turnOffShown = false;
  QString shownFirm;
  // The dialog is opened for F2 while the mode is on for F3: it must show F3, the firm in force,
  // and not the one passed in.
  EXPECT_FALSE(Execute(S("F2"), [&](TdlgLiquidationNetting* Dialog) {
    listEnabled = Dialog->lcFirms->isEnabled();
    turnOnShown = Dialog->TurnOn->isVisible();
    turnOffShown = Dialog->TurnOff->isVisible();
    shownFirm = rtl::VarToStr(Dialog->lcFirms->Value());
    Dialog->Close->click();
  }));
  EXPECT_FALSE(listEnabled);
  EXPECT_FALSE(turnOnShown);
  EXPECT_TRUE(turnOffShown);
  EXPECT_EQ(shownFirm, S("F3"));
  // Close changed nothing.
  EXPECT_EQ(TdlgLiquidationNetting::NettingFirmId(), S("F3"));

  // Switching off returns true as well, so the result tells that the mode was changed, not that it
  // is on.
  EXPECT_TRUE(Execute(S("F2"), [](TdlgLiquidationNetting* Dialog) { Dialog->TurnOff->click(); }));
  EXPECT_FALSE(TdlgLiquidationNetting::Active());
  EXPECT_EQ(TdlgLiquidationNetting::StatusMessage(), QString());
  EXPECT_FALSE(elements::TfrmTransElemMember::AllowMemberRepeating);
}

TEST_F(LiquidationNetting, ATraderCannotSwitchTheModeOnNorSendUnderTheNettingFirm) {
  Role("Trader");
  bool dialogShown = false;
  ::WhenModal([&](QWidget* Widget) {
    dialogShown = qobject_cast<TdlgLiquidationNetting*>(Widget) != nullptr;
    // No dialog is expected here, but if one did show it would be rejected at once instead of
    // blocking the test.
    static_cast<QDialog*>(Widget)->reject();
  });
  EXPECT_FALSE(TdlgLiquidationNetting::Execute(fStore.get(), S("F3")));
  EXPECT_FALSE(dialogShown);
  EXPECT_FALSE(TdlgLiquidationNetting::Active());

  // Switched on by an administrator, the mode still sends nothing for a
  // trader's orders.
  Role("TechAdmin");
  ASSERT_TRUE(TurnOnFor("F3"));
  Role("Trader");
  auto params = OrderParams();
  TdlgLiquidationNetting::UpdateParams(params.get());
  EXPECT_EQ(params->Get(S("USERFIRMID")).ToString(), S("MC0001000001"));
  EXPECT_EQ(params->Get(S("ACCOUNT")).ToString(), S("SIMTA0001001"));
  EXPECT_EQ(params->Get(S("CLIENTCODE")).ToString(), S("CLIENT1"));
}

TEST_F(LiquidationNetting, TheModeEndsWhenAnotherUserLogsOn) {
  ASSERT_TRUE(TurnOnFor("F3"));
  // A further logon of the same user keeps the mode; only the different name below ends it.
  TdlgLiquidationNetting::SessionUser(S("ADMIN1"));
  EXPECT_TRUE(TdlgLiquidationNetting::Active());
  TdlgLiquidationNetting::SessionUser(S("ADMIN2"));
  EXPECT_FALSE(TdlgLiquidationNetting::Active());
  auto params = OrderParams();
  TdlgLiquidationNetting::UpdateParams(params.get());
  // The role is still TechAdmin, so the order keeps its own reference because the mode has ended,
  // not for want of rights.
  EXPECT_EQ(params->Get(S("BROKERREF")).ToString(), S("own ref"));
}

}  // namespace
}  // namespace nettingtest
