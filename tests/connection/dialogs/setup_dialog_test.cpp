// The options dialog over the engine's settings in a home folder of the
// test's own: which pages show, the clamps of its number edits, the profile
// list's Add, Delete and Modify, the role rules that keep a disabled option's
// setting, the caption elements moved as a block, the blending slider both
// ways, the pages modules add, and that only OK stores (the profiles into
// "config.xml" at once).
#include "connection/dialogs/setup_dialog.h"

#include "forms/forms_test_helpers.h"
#include "logon_test_helpers.h"
#include "vyx_test.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSlider>
#include <QTabWidget>
#include <QTest>
#include <gtest/gtest.h>
#include <memory>

#include "connection/dialogs/connection_frame.h"
#include "controls/desktop/snapping.h"
#include "controls/edit/number_edit.h"
#include "forms/base_form.h"
#include "foundation/rights/access_manager.h"
#include "foundation/settings/user_profile.h"
#include "rtl/command_line.h"

namespace {

using namespace connection;

// A trader, a trading administrator and a viewer, with the groups the dialog asks about.
const char kRoles[] = R"(<RolePerms><Roles><Role Id="Trader"/><Role Id="Admin"/><Role Id="Viewer"/></Roles>
  <Groups><Group Id="Traders"><Role Id="Trader"/></Group>
  <Group Id="TransactionsAllowed"><Role Id="Trader"/><Role Id="Admin"/></Group>
  <Group Id="ClassicTableMenu"><Role Id="Viewer"/></Group></Groups><Actions/></RolePerms>)";

// The dialog reaches the main window through the hooks in SetupMainWindow, and two globals hold
// the page and session to open first; SetUp resets them so that no test sees what another left.
// Three profiles with names in mixed case stand ready for the list tests. Show puts the dialog up
// without blocking, and the test closes it with done, whose argument decides between storing and
// dropping the edits.
class SetupDialogTest : public LogonTest {
protected:
  void SetUp() override {
    LogonTest::SetUp();
    SetupMainWindow() = {};
    SetupMainWindow().Snapping = [this] { return &fSnapping; };
    InitialSetupPage.clear();
    InitialIvraSession.clear();
    Globals()->Connections()->GetItem(0)->SetName(QStringLiteral("Default"));
    AddProfile(QStringLiteral("office"), {});
    AddProfile(QStringLiteral("Branch"), {});
  }
  void TearDown() override {
    // The hooks capture this fixture and locals of the test body, so they must not outlast the
    // test.
    SetupMainWindow() = {};
    LogonTest::TearDown();
  }

  // A dialog shown without its event loop; the test ends it with done().
  std::unique_ptr<TdlgBaseSetup> Show(bool UserOptions, const char* Role = "Trader") {
    // Chooses whose settings the dialog loads, so it comes before the form is created. Tests that
    // need values in the profile beforehand call SetUserID themselves first.
    if (UserOptions) fManager->SetUserID(QStringLiteral("TRADER1"));
    rtl::XmlDocument roles;
    roles.LoadFromText(QString::fromLatin1(kRoles));
    foundation::AccessManager().LoadFromXML(&roles);
    if (*Role) foundation::AccessManager().SetupUserRole(0, 0, QString::fromLatin1(Role));
    auto dialog = forms::CreateForm<TdlgBaseSetup>();
    dialog->SetShowUserOptions(UserOptions);
    // Takes the place of the profile editor: an empty fRename acts as Cancel, any other text
    // renames the profile and accepts it. The captions are kept to tell a new profile from an
    // edited one.
    dialog->RunProfileEditor = [this](foundation::TZarelConnection* Profile, const QString& Caption) {
      fCaptions << Caption;
      if (fRename.isEmpty()) return false;
      Profile->SetName(fRename);
      return true;
    };
    dialog->show();
    return dialog;
  }
  // Hidden pages remain in the tab widget and count towards its indexes, so visibility is asked
  // per tab. The result holds object names in tab order, not captions.
  QStringList VisiblePages(const TdlgBaseSetup& Dialog) const {
    QStringList pages;
    for (int i = 0; i < Dialog.pcSetup()->count(); ++i)
      if (Dialog.pcSetup()->isTabVisible(i)) pages << Dialog.pcSetup()->widget(i)->objectName();
    return pages;
  }
  static QStringList Items(const QComboBox* Combo) {
    QStringList items;
    for (int i = 0; i < Combo->count(); ++i) items << Combo->itemText(i);
    return items;
  }
  // A missing file gives an empty array, which the tests read as nothing stored yet.
  QByteArray ConfigFile() const {
    QFile file(Globals()->FilePath() + Globals()->FileName());
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  controls::TSnapping fSnapping;
  QString fRename;
  QStringList fCaptions;
};

// Without a user there are no caption elements to arrange, so the list holds one disabled line
// saying so.
TEST_F(SetupDialogTest, WithoutAUserOnlyTheConnectionAndToolsPagesShow) {
  const auto dialog = Show(false);
  EXPECT_EQ(VisiblePages(*dialog), (QStringList{"GeneralPage", "ToolsPage"}));
  ASSERT_EQ(dialog->vtTitleConsts()->count(), 1);
  EXPECT_EQ(dialog->vtTitleConsts()->item(0)->text(), QStringLiteral("User not registered"));
  EXPECT_FALSE(dialog->vtTitleConsts()->isEnabled());
  EXPECT_EQ(dialog->Caption(), QStringLiteral("Options"));
  dialog->done(forms::mrCancel);
}

TEST_F(SetupDialogTest, PagesWithAUserAndTheOneToOpenFirst) {
  // The page name is matched without regard to case: this opens TablesPage.
  InitialSetupPage = QStringLiteral("tablespage");
  auto dialog = Show(true);
  // No hot-key editor was given: its page has nothing to show.
  EXPECT_EQ(VisiblePages(*dialog), (QStringList{"GeneralPage", "ToolsPage", "ViewPage", "ActionsPage", "AdvancedPage",
                                                "TablesPage", "SignalsPage"}));
  EXPECT_EQ(dialog->pcSetup()->currentWidget()->objectName(), QStringLiteral("TablesPage"));
  // Only the two languages the terminal ships are offered; the global one is chosen.
  const QStringList languages = Items(dialog->cbLang());
  EXPECT_TRUE(languages.contains(QStringLiteral("English")));
  for (const QString& language : languages)
    EXPECT_TRUE(language == QLatin1String("English") || language == QLatin1String("Russian")) << language.toStdString();
  EXPECT_EQ(dialog->cbLang()->currentText().isEmpty(), Globals()->Language().isEmpty());
  const QStringList captions{"Connection", "Tools", "View", "Actions", "Adv. Options", "Tables", "Signals", "Hot Keys"};
  // The index runs over the hidden Hot Keys tab too, the eighth, so its caption and help number
  // are checked although it does not show.
  const int help[] = {0, 20330, 20340, 20350, 21050, 20360, 20370, 20380};
  for (int i = 0; i < captions.size(); ++i) {
    EXPECT_EQ(dialog->pcSetup()->tabText(i), captions[i]);
    EXPECT_EQ(dialog->pcSetup()->widget(i)->property("HelpContext").toInt(), help[i]);
  }
  dialog->pcSetup()->setCurrentIndex(2);
  // Set while the dialog is open, so finding it empty afterwards shows that closing clears it. The
  // current page, index 2, is remembered even on Cancel.
  InitialIvraSession = QStringLiteral("HB");
  dialog->done(forms::mrCancel);
  EXPECT_EQ(InitialSetupPage, QStringLiteral("ViewPage"));
  EXPECT_TRUE(InitialIvraSession.isEmpty());

  // With the shell's hot-key editor the page shows, and a modified editor is saved on OK.
  bool saved = false;
  // The shell supplies the editor widget, a test for modification and a save action. The hook has
  // to be set before the dialog is created; here the editor always reports a change, so OK must
  // call save.
  SetupMainWindow().MakeKeyMapEditor = [&saved](QWidget* Parent) {
    return TSetupKeyMapEditor{new QLabel(QStringLiteral("keys"), Parent), [] { return true; }, [&saved] { saved = true; }};
  };
  dialog = Show(true);
  EXPECT_TRUE(VisiblePages(*dialog).contains(QStringLiteral("KeyboardPage")));
  dialog->done(forms::mrOk);
  EXPECT_TRUE(saved);
}

TEST_F(SetupDialogTest, RefreshRateIsClampedWhileTypingAndOnLeaving) {
  struct Case {
    const char* typed;
    bool leave;
    double shown;
  };
  // Too small or too large a number is corrected during typing, 0.1 to 0.2 and 75 to 60, and an
  // empty edit becomes 1.0 when it is left. The last case matters beyond the loop: its 30 is the
  // value that OK stores at the end.
  const Case cases[] = {{"0.1", false, 0.2}, {"75", false, 60}, {"", true, 1.0}, {"0.1", true, 0.2}, {"30", true, 30}};
  const auto dialog = Show(true);
  // The edit can take the focus only while its page is the current one.
  dialog->pcSetup()->setCurrentWidget(dialog->Page(QStringLiteral("TablesPage")));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    controls::TZarelNumberEdit* edit = dialog->neRefresh();
    edit->setFocus();
    edit->selectAll();
    // The empty case types nothing, so the old text has to be deleted explicitly instead of being
    // replaced by the first key.
    QTest::keyClick(edit, Qt::Key_Delete);
    QTest::keyClicks(edit, QString::fromLatin1(c.typed));
    if (c.leave) dialog->neRefreshExit();
    ASSERT_TRUE(edit->Valid());
    EXPECT_DOUBLE_EQ(edit->AsFloat(), c.shown);
  }
  dialog->done(forms::mrOk);
  EXPECT_DOUBLE_EQ(foundation::HBSettings()->Profile()->RefreshInterval, 30);
}

TEST_F(SetupDialogTest, NoSaveCacheKeepsTheStoredSetting) {
  const rtl::ScopedCommandLine line(Argv({QStringLiteral("/nosavecache")}));
  const auto dialog = Show(true);
  // Set after Show and loaded again by LoadControls. The switch shows the box cleared and
  // disabled; since OK skips a disabled box, the stored true survives.
  foundation::HBSettings()->Profile()->CacheTables = true;
  dialog->LoadControls();
  EXPECT_FALSE(dialog->cbCacheTables()->isChecked());
  EXPECT_FALSE(dialog->cbCacheTables()->isEnabled());
  dialog->done(forms::mrOk);
  EXPECT_TRUE(foundation::HBSettings()->Profile()->CacheTables);
}

TEST_F(SetupDialogTest, ProfileListAddDeleteAndModify) {
  auto dialog = Show(false, "");
  EXPECT_EQ(Items(dialog->cbProfile()), (QStringList{"Branch", "Default", "office"}));
  EXPECT_EQ(dialog->cbProfile()->currentText(), QStringLiteral("Default"));
  EXPECT_TRUE(dialog->frmConnection()->isVisible());
  EXPECT_FALSE(dialog->frmConnection()->Editable());

  // A cancelled Add leaves the list as it was.
  dialog->ConnectionAppendClick();
  EXPECT_EQ(fCaptions, QStringList{"New Connection Profile"});
  // The dialog edits a copy of the profiles, so Add and Delete change this count and leave the
  // global list alone until OK.
  EXPECT_EQ(dialog->ConnectionsCopy()->Count(), 3);
  EXPECT_EQ(Items(dialog->cbProfile()), (QStringList{"Branch", "Default", "office"}));

  fRename = QStringLiteral("Annex");
  dialog->ConnectionAppendClick();
  EXPECT_EQ(Items(dialog->cbProfile()), (QStringList{"Annex", "Branch", "Default", "office"}));
  EXPECT_EQ(dialog->cbProfile()->currentText(), QStringLiteral("Annex"));
  EXPECT_EQ(dialog->frmConnection()->Connection()->Name(), QStringLiteral("Annex"));

  fRename = QStringLiteral("Zoo");
  // Index 1 is Branch. Renamed to Zoo it moves to the end and stays selected; the order ignores
  // case, since otherwise Zoo would stand before office.
  dialog->cbProfile()->setCurrentIndex(1);
  dialog->ConnectionModifyClick();
  EXPECT_EQ(fCaptions.last(), QStringLiteral("Edit Connection Profile"));
  EXPECT_EQ(Items(dialog->cbProfile()), (QStringList{"Annex", "Default", "office", "Zoo"}));
  EXPECT_EQ(dialog->cbProfile()->currentText(), QStringLiteral("Zoo"));

  // Deleting the last line selects the one before it.
  dialog->ConnectionDeleteClick();
  EXPECT_EQ(Items(dialog->cbProfile()), (QStringList{"Annex", "Default", "office"}));
  EXPECT_EQ(dialog->cbProfile()->currentText(), QStringLiteral("office"));
  EXPECT_EQ(dialog->ConnectionsCopy()->Count(), 3);
  // Deleting the first line selects the one that takes its place, so two deletions remove Annex
  // and then Default and leave office.
  dialog->cbProfile()->setCurrentIndex(0);
  dialog->ConnectionDeleteClick();
  dialog->ConnectionDeleteClick();
  // Called by hand because no event loop runs to refresh the actions; the last profile left cannot
  // be deleted.
  dialog->UpdateActions();
  EXPECT_EQ(Items(dialog->cbProfile()), QStringList{"office"});
  EXPECT_FALSE(dialog->ConnectionDelete()->isEnabled());

  // Cancel: nothing of it reaches the settings or the file (a new user has none yet).
  ASSERT_TRUE(ConfigFile().isEmpty());
  dialog->done(forms::mrCancel);
  EXPECT_EQ(Globals()->Connections()->Count(), 3);
  EXPECT_TRUE(ConfigFile().isEmpty());

  // OK: the profiles go into "config.xml" at once, also when there was none.
  dialog = Show(false, "");
  dialog->cbProfile()->setCurrentIndex(dialog->cbProfile()->findText(QStringLiteral("office")));
  dialog->done(forms::mrOk);
  EXPECT_TRUE(ConfigFile().contains("office"));
  const QByteArray before = ConfigFile();
  dialog = Show(false, "");
  dialog->ConnectionDeleteClick();
  dialog->done(forms::mrCancel);
  EXPECT_EQ(Globals()->Connections()->Count(), 3);
  EXPECT_EQ(ConfigFile(), before);

  // OK: the profiles go into "config.xml" at once.
  dialog = Show(false);
  fRename = QStringLiteral("Annex");
  dialog->ConnectionAppendClick();
  dialog->done(forms::mrOk);
  EXPECT_EQ(Globals()->Connections()->Count(), 4);
  EXPECT_TRUE(ConfigFile().contains("Annex")) << ConfigFile().toStdString();
}

TEST_F(SetupDialogTest, DisabledTransactionOptionsKeepTheirSettings) {
  struct Case {
    const char* role;
    bool admin, adminTrades;
    bool syncEnabled, thousandsEnabled;
  };
  // Synchronous mode needs a role in TransactionsAllowed, which Viewer is not. Thousand separators
  // are open to the trader, and to the administrator only when AdminMightTrade is true, hence the
  // two Admin rows.
  const Case cases[] = {
      {"Viewer", false, false, false, false},
      {"Trader", false, false, true, true},
      {"Admin", true, false, true, false},
      {"Admin", true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.role);
    SetupMainWindow().IsAdministrator = [&c] { return c.admin; };
    SetupMainWindow().AdminMightTrade = [&c] { return c.adminTrades; };
    foundation::THBProfile* profile = nullptr;
    const auto dialog = Show(true, c.role);
    profile = foundation::HBSettings()->Profile();
    // Set to the opposite of what the boxes get below, so a written box can be told from a kept
    // setting: SyncTrans is the inverse of AsyncTransactions, and checking it stores false.
    profile->AsyncTransactions = true;
    profile->ThousandSeparators = false;
    profile->SimpleTablesMenu = false;
    dialog->LoadControls();
    EXPECT_EQ(dialog->SyncTrans()->isEnabled(), c.syncEnabled);
    EXPECT_EQ(dialog->ConfirmTrans()->isEnabled(), c.syncEnabled);
    EXPECT_EQ(dialog->ThousandSeparators()->isEnabled(), c.thousandsEnabled);
    EXPECT_EQ(dialog->MyOrderbookPerUser()->isEnabled(), QLatin1String(c.role) == QLatin1String("Trader"));
    // The classic menu is forced for its group and shown as set.
    const bool classic = QLatin1String(c.role) == QLatin1String("Viewer");
    EXPECT_EQ(dialog->ClassicMenu()->isEnabled(), !classic);
    EXPECT_EQ(dialog->ClassicMenu()->isChecked(), classic);
    // setChecked works on disabled boxes as well, so for the viewer both boxes are ticked, but OK
    // must leave the profile as it was.
    dialog->SyncTrans()->setChecked(true);
    dialog->ThousandSeparators()->setChecked(true);
    dialog->done(forms::mrOk);
    EXPECT_EQ(profile->AsyncTransactions, !c.syncEnabled);
    EXPECT_EQ(profile->ThousandSeparators, c.thousandsEnabled);
    // For the viewer the forced tick of the classic menu is display only; the stored false stays.
    EXPECT_FALSE(profile->SimpleTablesMenu);
  }
}

TEST_F(SetupDialogTest, CaptionElementsMoveAsABlock) {
  const auto dialog = Show(true);
  QListWidget* list = dialog->vtTitleConsts();
  const int count = list->count();
  ASSERT_GE(count, 2);
  QStringList names;
  for (int i = 0; i < count; ++i) names << list->item(i)->text();
  // The last element alone cannot go down; the first alone cannot go up.
  list->item(count - 1)->setSelected(true);
  dialog->UpdateActions();
  EXPECT_FALSE(dialog->TitleConstDown()->isEnabled());
  EXPECT_TRUE(dialog->TitleConstUp()->isEnabled());
  dialog->TitleConstUpClick();
  QStringList moved = names;
  moved.move(count - 1, count - 2);
  QStringList shown;
  for (int i = 0; i < count; ++i) shown << list->item(i)->text();
  EXPECT_EQ(shown, moved);
  // The selection travels with the element, so the next click would move the same one on.
  EXPECT_TRUE(list->item(count - 2)->isSelected());
  // Unchecking an element disables it; OK writes order and state back.
  list->item(0)->setCheckState(Qt::Unchecked);
  dialog->done(forms::mrOk);
  const foundation::TAppTitleConstants& stored = foundation::HBSettings()->Profile()->AppTitleConstants();
  EXPECT_EQ(stored.GetItem(count - 2)->Name(), names[count - 1]);
  EXPECT_FALSE(stored.GetItem(0)->Visible);
}

TEST_F(SetupDialogTest, BlendingAndSnappingValues) {
  fManager->SetUserID(QStringLiteral("TRADER1"));
  // The slider has 50 steps for 255 values, and whole division drops the remainder both ways: 7200
  // div 255 = 28 and 5610 div 50 = 112. Opening and accepting the dialog therefore turns 111 into
  // 112.
  foundation::HBSettings()->Profile()->BlendingValue = 111;
  // The upper end of this range is what pulls 500 back to 128 further down.
  fSnapping.GridSize().SetRangeX(1, 128);
  fSnapping.GridSize().SetX(8);
  fSnapping.SetSnapToGrid(false);
  const auto dialog = Show(true);
  // ((255 - 111) * 50) div 255 = 28, shown as 28 * 100 div 50.
  EXPECT_EQ(dialog->tbBlendingAmount()->value(), 28);
  EXPECT_EQ(dialog->lPercentBlending()->text(), QStringLiteral("56 %"));
  EXPECT_FALSE(dialog->BlendOrders()->isEnabled());
  EXPECT_FALSE(dialog->tbBlendingAmount()->isEnabled());
  EXPECT_FALSE(dialog->GridSizeX()->isEnabled());
  dialog->SnapToGridCb()->click();
  EXPECT_TRUE(dialog->GridSizeX()->isEnabled());
  dialog->GridSizeX()->SetAsInteger(500);
  dialog->SnapsChange(dialog->GridSizeX());
  EXPECT_DOUBLE_EQ(dialog->GridSizeX()->AsFloat(), 128);
  dialog->done(forms::mrOk);
  // ((50 - 28) * 255) div 50.
  EXPECT_EQ(foundation::HBSettings()->Profile()->BlendingValue, 112);
  EXPECT_TRUE(fSnapping.SnapToGrid());
  EXPECT_EQ(fSnapping.GridSize().X(), 128);
}

TEST(SetupDialogPortKeys, OnlyDigitsAndBackspacePass) {
  for (const QChar key : {QChar(u'0'), QChar(u'9'), QChar(u'\b'), QChar(u'a'), QChar(u'-'), QChar(u' ')}) {
    // The handler takes the key by reference and blanks a rejected one to a null character, so it
    // works on a copy while the original decides the expected result. It is static and gets a null
    // sender, so no dialog is needed.
    QChar typed = key;
    TdlgBaseSetup::ePortKeyPress(nullptr, typed);
    EXPECT_EQ(typed, key.isDigit() || key == QChar(u'\b') ? key : QChar()) << int(key.unicode());
  }
}

TEST_F(SetupDialogTest, SoundHighlightAndGatewayOptions) {
  fManager->SetUserID(QStringLiteral("TRADER1"));
  foundation::THBProfile* profile = foundation::HBSettings()->Profile();
  profile->SignalSettings().SoundWav = QStringLiteral("/sounds/old.wav");
  // Milliseconds in the settings, seconds in the edit: 2000 loads as 2.0, and 1.5 is stored as
  // 1500.
  profile->ShaderSettings().SetLifeTime(2000);
  SetupMainWindow().CanGWSlowdown = [] { return true; };
  auto dialog = Show(true);
  EXPECT_EQ(dialog->SoundFileName()->text(), QStringLiteral("/sounds/old.wav"));
  EXPECT_DOUBLE_EQ(dialog->neSecsLifeTime()->AsFloat(), 2.0);
  // isHidden asks for the box's own flag; isVisible would also be false whenever its page is not
  // the current one.
  EXPECT_FALSE(dialog->CheckGWSlowdown()->isHidden());
  QString offered;
  // Stands in for the file dialog: it records the path offered as a start and returns the one
  // chosen.
  dialog->ChooseSoundFile = [&offered](const QString& Current) {
    offered = Current;
    return QStringLiteral("/sounds/new.wav");
  };
  dialog->BrowseSoundClick();
  EXPECT_EQ(offered, QStringLiteral("/sounds/old.wav"));
  EXPECT_TRUE(dialog->SoundModified());
  dialog->neSecsLifeTime()->SetAsFloat(1.5);
  dialog->CheckGWSlowdown()->setChecked(true);
  dialog->done(forms::mrOk);
  EXPECT_EQ(profile->SignalSettings().SoundWav, QStringLiteral("/sounds/new.wav"));
  EXPECT_EQ(profile->ShaderSettings().LifeTime(), 1500u);
  EXPECT_TRUE(profile->CheckGWSlowdown);

  // The standard sound is stored as none; the standard text is not offered to the file dialog.
  SetupMainWindow().CanGWSlowdown = nullptr;
  dialog = Show(true);
  EXPECT_TRUE(dialog->CheckGWSlowdown()->isHidden());
  dialog->StandardSoundClick();
  EXPECT_EQ(dialog->SoundFileName()->text(), QStringLiteral("< Standard >"));
  dialog->ChooseSoundFile = [&offered](const QString& Current) {
    offered = Current;
    return QString();
  };
  dialog->BrowseSoundClick();
  EXPECT_TRUE(offered.isEmpty());
  // Changed after the dialog was shown, while the first part of the test had left it true, so
  // writing back an earlier loaded state would turn up as true.
  profile->CheckGWSlowdown = false;
  dialog->done(forms::mrOk);
  EXPECT_TRUE(profile->SignalSettings().SoundWav.isEmpty());
  // A hidden gateway box leaves its setting alone.
  EXPECT_FALSE(profile->CheckGWSlowdown);
}

// A module's page that counts its loads and stores.
class ModulePage : public forms::TfrBase, public forms::IZarelPropertySheet {
public:
  using TfrBase::TfrBase;
  void LoadSheet() override { ++Loads; }
  void SaveSheet() override { ++Saves; }
  int Loads = 0;
  int Saves = 0;
};

TEST_F(SetupDialogTest, ModulePagesLoadAndStoreWithTheDialog) {
  fManager->SetUserID(QStringLiteral("TRADER1"));
  // Built by hand instead of through Show because a module page has to be added before the dialog
  // is shown, which is when its sheet is loaded.
  auto dialog = forms::CreateForm<TdlgBaseSetup>();
  dialog->SetShowUserOptions(true);
  auto* page = new ModulePage;
  auto* inner = new QLabel(QStringLiteral("module"), page);
  (void)inner;
  dialog->AddSheet(QStringLiteral("ModulePage"), QStringLiteral("Module"), page);
  dialog->show();
  EXPECT_TRUE(VisiblePages(*dialog).contains(QStringLiteral("ModulePage")));
  EXPECT_EQ(page->Loads, 1);
  dialog->done(forms::mrCancel);
  EXPECT_EQ(page->Saves, 0);
  // The same dialog is shown a second time after the cancelled run, so the one save counted at the
  // end comes from OK.
  dialog->show();
  dialog->done(forms::mrOk);
  EXPECT_EQ(page->Saves, 1);
}

}  // namespace
