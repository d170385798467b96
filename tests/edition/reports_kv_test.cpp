// The edition's reports module: the main window's windows it names (and the
// assertion when one is missing), its options and signal from the edition
// profile, its registration for the program block, and an administrator's
// firm parameters.
#include "edition/reports_kv.h"

#include <gtest/gtest.h>

#include "controls/actions/display_actions.h"
#include "edition/edition_settings.h"
#include "edition/edition_startup.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/settings_manager.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"
#include "settings_test_helpers.h"
#include "table/params.h"
#include "edition_test_text.h"

namespace edition {
namespace {

using ::edition::test::S;

// No main window is created here, so each of the four readers has nothing to find and must raise
// EAssertionFailed naming the window it wanted.
TEST(ReportsKV, WithoutTheMainWindowsWindowsTheModuleStopsWithItsAssertion) {
  EnsureFormsApplication();
  TmdlReportsKV module;
  using Reader = controls::TVyxBrowseAction* (TmdlReportsKV::*)();
  const struct {
    Reader reader;
    const char* text;
  } cases[] = {{&TmdlReportsKV::UsTrades, "Where are UsTrades now?"},
               {&TmdlReportsKV::MarginCalls, "Where are MarginCalls now?"},
               {&TmdlReportsKV::Positions, "Where are Positions now?"},
               {&TmdlReportsKV::SecAccountPos, "Where are SecAccountPos now?"}};
  for (const auto& c : cases) {
    // Caught by hand because the message is compared as well as the type. ADD_FAILURE doesn't end
    // the test, so the remaining readers are still tried.
    try {
      (module.*c.reader)();
      ADD_FAILURE() << "no assertion: " << c.text;
    } catch (const rtl::EAssertionFailed& e) {
      EXPECT_TRUE(e.Message().contains(S(c.text))) << e.Message().toStdString();
    }
  }
  // Unlike the readers above, this one works without a main window and gives the module's own
  // ReceivedReports action.
  EXPECT_EQ(module.SignalReportsAction(nullptr), module.FindReportsAction(S("ReceivedReports")));
  EXPECT_EQ(module.objectName(), S("mdlReports"));
}

// The module is created before the settings exist and finds them through the global OnGetSettings
// hook, so the getters follow the profile as it changes.
TEST(ReportsKV, OptionsAndTheSignalComeFromTheEditionProfile) {
  EnsureFormsApplication();
  TmdlReportsKV module;
  settings_test::SettingsSandbox box;
  TKVSettingsManager settings(true);
  settings.SetFolder(box.Home());
  settings.SetUserID(S("USER1"));
  const auto saved = foundation::OnGetSettings;
  // Declared after settings, so it is destroyed first: the hook is put back before the object that
  // the lambda refers to goes away.
  const rtl::ScopeGuard restore([saved] { foundation::OnGetSettings = saved; });
  foundation::OnGetSettings = [&settings] { return static_cast<foundation::TZarelSettingsManager*>(&settings); };
  TKVProfile* profile = settings.TypedProfile();
  auto* signalItems = dynamic_cast<TKVSignalSettings*>(&profile->SignalSettings());
  ASSERT_NE(signalItems, nullptr);
  // Both values are tried so that a getter returning a constant fails. UrgentUsTrades is set
  // opposite to the rest, which exposes a mix-up with another option.
  for (const bool on : {false, true}) {
    profile->CheckUsTradeDates = on;
    profile->UrgentUsTrades = !on;
    profile->SeparateNegdeals = on;
    signalItems->SignalReports->Enabled = on;
    EXPECT_EQ(module.CheckUsTradeDates(), on);
    EXPECT_EQ(module.UrgentUsTrades(), !on);
    EXPECT_EQ(module.SeparateAdminReports(), on);
    EXPECT_EQ(module.SignalReportsEnabled(), on);
  }
}

// The firm passed as a variant has to arrive in the parameters under FIRMID.
TEST(ReportsKV, AnAdministratorsParametersNameTheFirm) {
  EnsureFormsApplication();
  TmdlReportsKV module;
  table::TVyxParams params;
  module.GatherAdminParams(&params, rtl::Variant(S("FIRM_A")));
  EXPECT_EQ(rtl::VarToStr(params.Get(S("FIRMID"))), S("FIRM_A"));
}

// Registration makes the class available by name, and the factory found that way builds the module
// under the given owner. The new module also becomes the one that the base class's Instance
// returns.
TEST(ReportsKV, TheStartUpMakesTheEditionsModule) {
  EnsureFormsApplication();
  RegisterReportsKV();
  TFormFactory make = FindFormClass(S("TmdlReportsKV"));
  ASSERT_TRUE(make);
  // Owns the module as its QObject parent and deletes it at the end of the test, so there is no
  // delete here.
  QObject owner;
  auto* module = dynamic_cast<TmdlReportsKV*>(make(&owner));
  ASSERT_NE(module, nullptr);
  EXPECT_EQ(module->parent(), &owner);
  EXPECT_EQ(admin::TmdlReports::Instance(), module);
  // The count covers the module's whole action list, so adding or removing an action means
  // changing this number.
  EXPECT_EQ(module->ActionList().size(), 34);
}

}  // namespace
}  // namespace edition
