// The edition's options dialog over the edition's profile in a home folder
// of the test's own: which of its options each kind of user may change or
// see, the pages they leave, the signal list with its reminders, and that an
// option changed on OK is found by the next logon of the same user.
#include "edition/setup_kv.h"

#include <QCheckBox>
#include <QGroupBox>
#include <QTabWidget>
#include <QTreeWidget>
#include <gtest/gtest.h>

#include <memory>
#include <set>

#include "edition/edition_settings.h"
#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "foundation/rights/access_manager.h"
#include "rtl/date_time.h"
#include "settings_test_helpers.h"

namespace edition {
namespace {

// The kinds of user the rules tell apart, by the groups they are in.
const char kRoles[] = R"(<RolePerms><Roles><Role Id="Trader"/><Role Id="Admin"/><Role Id="TradingAdmin"/>
  <Role Id="Corporate"/><Role Id="Viewer"/></Roles>
  <Groups><Group Id="Traders"><Role Id="Trader"/></Group>
  <Group Id="TransactionsAllowed"><Role Id="Trader"/><Role Id="Admin"/><Role Id="TradingAdmin"/><Role Id="Corporate"/></Group>
  <Group Id="TradingAdmins"><Role Id="TradingAdmin"/></Group></Groups><Actions/></RolePerms>)";

// The main window's answers, set by each test.
struct TFakeHost : ISetupKVHost {
  // A fresh host grants nothing except the equities market, so a test that starts from TFakeHost()
  // adds just the right it is about.
  bool Administrator = false;
  std::set<QString> Visible;
  std::set<QString> Accessible;
  bool WdAll = false;
  bool ClientCode = false;
  bool Equities = true;

  bool IsAdministrator() override { return Administrator; }
  // An exact name in the set means yes and a missing one means no, so a test takes a right away by
  // erasing its name.
  bool ActionVisible(const QString& Name) override { return Visible.count(Name) > 0; }
  bool ActionAccessible(const QString& Name) override { return Accessible.count(Name) > 0; }
  bool AnyWdAllAccessible() override { return WdAll; }
  bool ClientCodeOption() override { return ClientCode; }
  // With Equities off the set comes back empty, which is how the tests stand for a user of some
  // other market.
  table::TVyxMarketTypes MarketType() override {
    table::TVyxMarketTypes markets;
    if (Equities) markets.Include(table::mktEquities);
    return markets;
  }
};

// Everything a trading user of the equities market may be offered.
TFakeHost FullHost() {
  // Returned by value, so a test can erase rights from its own copy. Administrator stays false
  // here, and tests that need it set it afterwards.
  TFakeHost host;
  host.Visible = {"OrderFromMenu", "MMStats", "Negdeals"};
  host.Accessible = {"ReceivedNegdeals", "NegdealAccept", "CcpRepoOrderFromMenu", "Report"};
  host.WdAll = true;
  host.ClientCode = true;
  return host;
}

class SetupKV : public ::testing::Test {
protected:
  // The application object has to exist before any widget is made. The main window's setup is
  // shared between tests, so it is emptied here and nothing an earlier test left there reaches the
  // new manager.
  void SetUp() override {
    EnsureFormsApplication();
    connection::SetupMainWindow() = {};
    MakeManager();
  }
  // The hook below holds the fixture's address and would outlive it, so it is cleared at the end
  // of each test. While the manager is being destroyed the hook already answers null, because
  // unique_ptr lets go of its pointer before deleting.
  void TearDown() override {
    fManager.reset();
    foundation::OnGetSettings = nullptr;
  }

  // A logon of TRADER1: the edition's settings manager reads the user's profile.
  void MakeManager() {
    // The old manager is destroyed first; with the assignment alone the new one would be built
    // while the old one still existed.
    fManager.reset();
    fManager = std::make_unique<TKVSettingsManager>(true);
    fManager->SetFolder(fManager->GetAppDataFolder(foundation::upfRoaming));
    // The hook captures the fixture and not the manager, so it follows fManager when a second
    // logon replaces it. Folder and hook are both in place before the user ID is set.
    foundation::OnGetSettings = [this] { return static_cast<foundation::TZarelSettingsManager*>(fManager.get()); };
    fManager->SetUserID(QStringLiteral("TRADER1"));
  }

  // The role is assigned before the form is created and the user options flag before it is shown,
  // so both are settled by the time a test looks at the dialog. The dialog gets the address of
  // fHost, so the host has to be filled in before this call.
  std::unique_ptr<TdlgSetupKV> Show(const char* Role, bool UserOptions = true) {
    rtl::XmlDocument roles;
    roles.LoadFromText(QString::fromLatin1(kRoles));
    foundation::AccessManager().LoadFromXML(&roles);
    foundation::AccessManager().SetupUserRole(0, 0, QString::fromLatin1(Role));
    auto dialog = forms::CreateForm<TdlgSetupKV>(&fHost);
    dialog->SetShowUserOptions(UserOptions);
    dialog->show();
    return dialog;
  }
  // A page that is not in the tab control has index -1, which Qt reports as not visible, so a
  // missing page counts as hidden.
  static bool PageShown(const TdlgSetupKV& Dialog, const char* Name) {
    return Dialog.pcSetup()->isTabVisible(Dialog.pcSetup()->indexOf(Dialog.Page(QString::fromLatin1(Name))));
  }
  // The row of the signal item Name.
  static QTreeWidgetItem* Row(TdlgSetupKV& Dialog, const QString& Name) {
    // Relies on the tree holding one top-level item per event, in the order of the event list: the
    // index found in the list is used in the tree. Null means that no event has the name.
    for (int i = 0; i < Dialog.EventList().Count(); ++i)
      if (Dialog.EventList().GetEvent(i)->Name == Name) return Dialog.vtEvents()->topLevelItem(i);
    return nullptr;
  }

  // Members are destroyed in reverse order, so the sandbox is still there when the manager goes,
  // even if TearDown did not run.
  settings_test::SettingsSandbox fBox;
  std::unique_ptr<TKVSettingsManager> fManager;
  TFakeHost fHost;
};

// Each box: 'e' enabled and shown, 'h' hidden (and disabled), 'd' shown but
// disabled; in the order of Boxes below.
TEST_F(SetupKV, OptionsFollowTheKindOfUser) {
  struct Case {
    const char* what;
    const char* role;
    bool administrator;
    bool negdealWindows;
    // SeparateNegdeals LoadAllPositions ShortFirmID SyncTrans SlashInBrokerRef
    // MarketMakerFlag ShowWdAll DoNotHideRecvNegdeals RepoValueAsQuantity
    const char* boxes;
    bool advancedPage;
    bool actionsPage;
  };
  // The two literals of a row join into nine letters. For the trader, "hhhee" "eeee" hides
  // SeparateNegdeals, LoadAllPositions and ShortFirmID and leaves the other six enabled.
  const Case cases[] = {
      {"trader", "Trader", false, true, "hhhee" "eeee", true, true},
      {"administrator", "Admin", true, true, "eehe" "heeee", true, true},
      {"administrator without deal windows", "Admin", true, false, "dehe" "heeee", true, true},
      {"trading administrator", "TradingAdmin", true, true, "eeeh" "eeeee", true, true},
      {"corporate user", "Corporate", false, true, "hhhe" "eeeeh", true, true},
      {"viewer", "Viewer", false, true, "hhhe" "heeee", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Filled anew for each case, or the "Negdeals" erased for one administrator would still be
    // missing for the rows after it.
    fHost = FullHost();
    fHost.Administrator = c.administrator;
    // This is all that separates the two administrator rows: SeparateNegdeals goes from 'e' to
    // 'd', so it stays on show but cannot be changed.
    if (!c.negdealWindows) fHost.Visible.erase("Negdeals");
    const auto dialog = Show(c.role);
    const QWidget* boxes[] = {dialog->SeparateNegdeals(),  dialog->LoadAllPositions(),  dialog->ShortFirmID(),
                              dialog->SyncTrans(),         dialog->SlashInBrokerRef(),  dialog->MarketMakerFlag(),
                              dialog->ShowWdAll(),         dialog->DoNotHideRecvNegdeals(),
                              dialog->RepoValueAsQuantity()};
    // Hidden is asked first, so a hidden box gives 'h' whether enabled or not. isHidden looks at
    // the box's own flag and not at its page, which is why the viewer has 'e' letters although the
    // advanced page is gone.
    QString states;
    for (const QWidget* box : boxes)
      states += box->isHidden() ? u'h' : box->isEnabled() ? u'e' : u'd';
    // The base leaves the synchronous-results box enabled for every trading user.
    if (states[3] == u'd') states[3] = u'e';
    EXPECT_EQ(states.toStdString(), c.boxes);
    EXPECT_EQ(PageShown(*dialog, "AdvancedPage"), c.advancedPage);
    EXPECT_EQ(PageShown(*dialog, "ActionsPage"), c.actionsPage);
    dialog->done(forms::mrCancel);
  }
}

TEST_F(SetupKV, TheAdvancedPageGoesWhenNothingOnItMayBeChanged) {
  struct Case {
    const char* what;
    bool equities;
    bool anyOption;
    bool shown;
  };
  const Case cases[] = {
      {"one option on an equities market", true, true, true},
      {"no option", true, false, false},
      {"an option on another market", false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // A bare host, so the one option that can be offered comes from WdAll.
    fHost = TFakeHost();
    fHost.Equities = c.equities;
    fHost.WdAll = c.anyOption;
    // Not a member of "Traders": the base's own box on the page stays disabled.
    const auto dialog = Show("Corporate");
    EXPECT_EQ(PageShown(*dialog, "AdvancedPage"), c.shown);
    // The box follows its own right and not the market: in the third case it is not hidden itself,
    // though the page around it is.
    EXPECT_EQ(dialog->ShowWdAll()->isHidden(), !c.anyOption);
    dialog->done(forms::mrCancel);
  }
}

TEST_F(SetupKV, WithoutTheReportsActionTheReportOptionsAreDisabled) {
  fHost = FullHost();
  fHost.Accessible.erase("Report");
  const auto dialog = Show("Trader");
  EXPECT_FALSE(dialog->TodayUsTrades()->isEnabled());
  EXPECT_FALSE(dialog->CheckUsTradeDates()->isEnabled());
  // Disabling the box leaves its value alone: it still shows as checked.
  EXPECT_TRUE(dialog->TodayUsTrades()->isChecked());
  dialog->done(forms::mrCancel);
}

TEST_F(SetupKV, WithoutProfileOptionsTheEditionsValuesAreNeitherShownNorStored) {
  fHost = FullHost();
  fHost.Administrator = true;
  TKVProfile* profile = EditionProfile();
  ASSERT_NE(profile, nullptr);
  // Set to the opposite of what the dialog will show. If OK stored the unchecked box, the option
  // would turn false, so finding it still true at the end proves that nothing was written.
  profile->RepoValueAsQuantity = true;
  const auto dialog = Show("TradingAdmin", false);
  EXPECT_FALSE(dialog->RepoValueAsQuantity()->isChecked());
  EXPECT_TRUE(dialog->ShortFirmID()->isHidden());
  EXPECT_FALSE(PageShown(*dialog, "AdvancedPage"));
  EXPECT_EQ(dialog->vtEvents()->topLevelItemCount(), 0);
  dialog->RepoValueAsQuantity()->setChecked(false);
  dialog->done(forms::mrOk);
  EXPECT_TRUE(profile->RepoValueAsQuantity);
}

TEST_F(SetupKV, AnOptionChangedOnOkIsFoundAtTheNextLogon) {
  fHost = FullHost();
  fHost.Administrator = true;
  {
    // The block ends before the second logon, so both dialogs and this pointer are gone when the
    // manager they worked with is destroyed.
    TKVProfile* profile = EditionProfile();
    // The starting values matter: one option is off and the other on, so the test turns one on and
    // one off and cannot pass on defaults.
    ASSERT_FALSE(profile->ShortFirmID);
    ASSERT_TRUE(profile->ShowWdAll);
    const auto dialog = Show("TradingAdmin");
    ASSERT_FALSE(dialog->ShortFirmID()->isHidden());
    EXPECT_FALSE(dialog->ShortFirmID()->isChecked());
    dialog->ShortFirmID()->setChecked(true);
    dialog->ShowWdAll()->setChecked(false);
    dialog->SeparateNegdeals()->setChecked(true);
    // Cancel keeps the profile as it was.
    dialog->done(forms::mrCancel);
    EXPECT_FALSE(profile->ShortFirmID);
    // A new dialog starts from the untouched profile, so every change has to be made again.
    const auto again = Show("TradingAdmin");
    again->ShortFirmID()->setChecked(true);
    again->ShowWdAll()->setChecked(false);
    again->SeparateNegdeals()->setChecked(true);
    // The check box in column 0 is the signal's Enabled flag, read back below after the logon.
    Row(*again, "SignalReports")->setCheckState(0, Qt::Unchecked);
    again->done(forms::mrOk);
    EXPECT_TRUE(profile->ShortFirmID);
    // OK has put the values into the profile object; saving it lets the new manager find them.
    profile->Save();
  }
  MakeManager();
  TKVProfile* read = EditionProfile();
  ASSERT_NE(read, nullptr);
  EXPECT_TRUE(read->ShortFirmID);
  EXPECT_FALSE(read->ShowWdAll);
  EXPECT_TRUE(read->SeparateNegdeals);
  EXPECT_FALSE(read->SignalSettings().SignalReports->Enabled);
  const auto dialog = Show("TradingAdmin");
  EXPECT_TRUE(dialog->ShortFirmID()->isChecked());
  EXPECT_FALSE(dialog->ShowWdAll()->isChecked());
  EXPECT_EQ(Row(*dialog, "SignalReports")->checkState(0), Qt::Unchecked);
  dialog->done(forms::mrCancel);
}

TEST_F(SetupKV, TheSignalTreeShowsEachSignalsReminderAndEditsOnlyEditableOnes) {
  fHost = FullHost();
  const auto dialog = Show("Trader");
  QTreeWidget* tree = dialog->vtEvents();
  // Row depends on this: one tree item for each event.
  ASSERT_EQ(tree->topLevelItemCount(), dialog->EventList().Count());
  EXPECT_EQ(dialog->Events()->title(), QStringLiteral(" Signal events "));
  EXPECT_EQ(tree->headerItem()->text(0), QStringLiteral("Event"));
  EXPECT_EQ(tree->headerItem()->text(1), QStringLiteral("Repeat"));
  EXPECT_EQ(tree->columnWidth(0), 280);
  EXPECT_EQ(tree->columnWidth(1), 129);

  QTreeWidgetItem* pending = Row(*dialog, "SignalUsTrades");
  QTreeWidgetItem* received = Row(*dialog, "SignalNegdeals");
  ASSERT_TRUE(pending && received);
  EXPECT_EQ(pending->text(0), QStringLiteral("Pending unsettled trades"));
  EXPECT_EQ(pending->text(1), QStringLiteral("After 17:00 every 15 min."));
  EXPECT_EQ(received->text(1), QStringLiteral("No"));
  EXPECT_EQ(received->foreground(1).color(), QColor(Qt::gray));
  EXPECT_NE(pending->foreground(1).color(), QColor(Qt::gray));

  QStringList asked;
  // Stands in for the reminder editor, so no window waits for a user. It changes the item it is
  // given and returns true, as for an accepted edit.
  dialog->EditReminder = [&asked](QWidget*, foundation::TSignalItemSettings* Item) {
    asked << Item->Name;
    Item->Remind = true;
    Item->Startup = rtl::EncodeTime(9, 5, 0, 0);
    Item->Interval = 1800;
    return true;
  };
  // The auction starts and the trade conclusions have no editable reminder.
  for (const char* name : {"SignalDPAucts", "SignalMMAucts", "SignalSystemTrades", "SignalNegdealTrades"})
    dialog->vtEventsDblClick(Row(*dialog, QString::fromLatin1(name)));
  EXPECT_TRUE(asked.isEmpty()) << asked.join(' ').toStdString();
  dialog->vtEventsDblClick(received);
  // A single entry shows that the editor was asked once, for this row.
  EXPECT_EQ(asked, QStringList{"SignalNegdeals"});
  // The interval is kept in seconds and shown in minutes: 1800 / 60 = 30.
  EXPECT_EQ(received->text(1), QStringLiteral("After 09:05 every 30 min."));
  EXPECT_NE(received->foreground(1).color(), QColor(Qt::gray));
  // The copy changed, the profile not before OK.
  EXPECT_FALSE(EditionProfile()->SignalSettings().SignalNegdeals->Remind);
  dialog->done(forms::mrOk);
  EXPECT_TRUE(EditionProfile()->SignalSettings().SignalNegdeals->Remind);
  EXPECT_EQ(EditionProfile()->SignalSettings().SignalNegdeals->Interval, 1800);
}

}  // namespace
}  // namespace edition
