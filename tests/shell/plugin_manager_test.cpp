// The plug-in manager over real modules built beside the tests: loading from
// "Plugins" by the known list, registration, notification from the last
// plug-in to the first, set-up, and the files it refuses to load.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLayout>
#include <QMouseEvent>
#include <QTemporaryDir>
#include <exception>

#include <gtest/gtest.h>

#include "forms/application.h"
#include "forms/forms_test_helpers.h"
#include "main_window_test_kit.h"
#include "plugins/plugin_test_log.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"
#include "shell/plugin_manager.h"
#include "shell/plugin_panel.h"

namespace plugintest {

// Runs the plug-in manager against real shared objects copied into a temporary program folder. A
// manager test installs modules through the fixture, gives a counting manager its own known list,
// calls Load and may go on to notify or set up. The outcome is read from the manager's counters,
// the reports caught through forms::OnException, and the log that the modules write through the
// symbol defined here. That log is one static list for the whole process, so the fixture empties
// it before a test. The last two tests build status bar panels instead and follow a click through
// them.
QStringList& Log() {
  static QStringList log;
  return log;
}

}  // namespace plugintest

namespace shell {
namespace {

// Counts the translator reloads and the set-up calls instead of doing them.
class TCountingPluginManager : public TPluginManager {
public:
  // The base constructor runs before fKnown is filled, and virtual calls made there do not reach
  // the overrides below. The known list can therefore take effect only in a later call such as
  // Load.
  TCountingPluginManager(const QString& Folder, QStringList Known)
      : TPluginManager(nullptr, Folder), fKnown(std::move(Known)) {}
  // Expected to be 1 after a load that brought in two modules and 0 when none was loaded: the
  // reload belongs to the load as a whole, not to a module.
  int Reloads = 0;
  int Setups = 0;
  void Setup() override { ++Setups; }

protected:
  void RegisterKnownPlugins() override {
    for (const QString& name : fKnown) AddKnownPlugin(name);
  }
  void ReloadTranslations() override { ++Reloads; }

private:
  QStringList fKnown;
};

// A program folder in a temporary folder, with "Plugins" holding copies of
// the test modules; every report of the manager is collected.
class PluginFolder : public ::testing::Test {
protected:
  void SetUp() override {
    ASSERT_TRUE(fRoot.isValid());
    plugintest::Log().clear();
    // The new handler captures this fixture, so the previous one is kept for TearDown to put back
    // before the fixture is destroyed.
    fPrevious = forms::OnException;
    forms::OnException = [this](const std::exception& E) {
      // An rtl::Exception carries its text as a QString; for other types, such as the
      // std::runtime_error of register_raises, what() is read as UTF-8.
      const auto* own = dynamic_cast<const rtl::Exception*>(&E);
      Reports << (own ? own->Message() : QString::fromUtf8(E.what()));
    };
  }
  void TearDown() override { forms::OnException = fPrevious; }

  QString Program() const { return fRoot.path(); }
  QString Plugins() const { return fRoot.filePath(QStringLiteral("Plugins")); }

  // Copies the built module Module into "Plugins" as Name, writable by its owner only.
  QString Install(const char* Module, const QString& Name) {
    QDir().mkpath(Plugins());
    const QString target = QDir(Plugins()).filePath(Name);
    // QFile::copy refuses to overwrite, so a name can be installed once in a test. Module is given
    // without its suffix, while Name is used as it stands, which allows names such as inside.bin.
    EXPECT_TRUE(QFile::copy(QStringLiteral(VYX_TEST_PLUGINS "/%1.so").arg(QLatin1String(Module)), target));
    // The copy takes over the permissions of the built file, which depend on the build's umask.
    // Setting 0644 here keeps a group-writable build from being refused on loading.
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    return target;
  }

  QStringList Reports;

private:
  // Removed with its contents when the fixture goes, which is after the manager, a local of the
  // test body.
  QTemporaryDir fRoot;
  forms::TExceptionEvent fPrevious;
};

// FirstPlugin sits at index 0 and SecondPlugin at 1. SecondPlugin logs before it throws, so
// Notify(7) leaves Second:7, then First:7, and one plug-in; Notify(8) reaches just that one.
TEST_F(PluginFolder, NotifiesFromTheLastPluginToTheFirstAndFreesOneThatRaises) {
  const QString path = Install("test_plugin_two_plugins", QStringLiteral("two_plugins_a.so"));
  TCountingPluginManager manager(Program(), {QStringLiteral("two_plugins_a.so")});
  manager.Load();
  ASSERT_EQ(manager.ModuleCount(), 1);
  ASSERT_EQ(manager.PluginCount(), 2);
  EXPECT_EQ(manager.Reloads, 1);
  EXPECT_EQ(manager.Setups, 1);
  EXPECT_NE(manager.Plugin(0)->Module(), 0u);
  EXPECT_EQ(manager.Plugin(0)->Module(), manager.Plugin(1)->Module());
  EXPECT_EQ(QFileInfo(manager.Plugin(0)->FileName()).canonicalFilePath(), QFileInfo(path).canonicalFilePath());
  EXPECT_EQ(manager.Plugin(1)->PluginName(), QStringLiteral("SecondPlugin"));
  EXPECT_EQ(TPluginManager::RegisteringModule(), 0u);

  manager.Notify(7);
  EXPECT_EQ(plugintest::Log(), QStringList({"Second:7", "First:7"}));
  ASSERT_EQ(manager.PluginCount(), 1);
  EXPECT_EQ(manager.Plugin(0)->PluginName(), QStringLiteral("FirstPlugin"));
  manager.Notify(8);
  EXPECT_EQ(plugintest::Log().last(), QStringLiteral("First:8"));
  // A failing notification drops the plug-in without a report, unlike a failing set-up.
  EXPECT_TRUE(Reports.isEmpty()) << Reports.join(QLatin1Char('\n')).toStdString();
}

TEST_F(PluginFolder, SetupRunsTheModulesEntryPointAndAFailureDropsTheModule) {
  Install("test_plugin_two_plugins", QStringLiteral("two_plugins_b.so"));
  TCountingPluginManager manager(Program(), {QStringLiteral("two_plugins_b.so")});
  manager.Load();
  ASSERT_EQ(manager.PluginCount(), 2);

  int parameter = 42;
  // An unknown name is refused without a report and leaves the loaded module alone.
  EXPECT_FALSE(manager.PluginSetup(QStringLiteral("NoSuchPlugin"), &parameter));
  EXPECT_FALSE(manager.PluginSetup(QStringLiteral("TFirstPlugin"), &parameter));  // the first letter goes
  EXPECT_TRUE(Reports.isEmpty());
  EXPECT_TRUE(manager.PluginSetup(QStringLiteral("FirstPlugin"), &parameter));
  EXPECT_EQ(plugintest::Log(), QStringList({"Setup:42"}));

  // The set-up raises: the module goes with both its plug-ins, so nothing of
  // it is left for a later notification to call.
  EXPECT_FALSE(manager.PluginSetup(QStringLiteral("SecondPlugin"), nullptr));
  // The text was a literal inside the module, so the report needs its own copy of the characters
  // to be readable here.
  EXPECT_EQ(Reports, QStringList({"set-up without a parameter"}));
  EXPECT_EQ(manager.PluginCount(), 0);
  EXPECT_EQ(manager.ModuleCount(), 0);
  manager.Notify(1);
  EXPECT_EQ(plugintest::Log(), QStringList({"Setup:42"}));
}

// Asking for LonelyPlugin alone also removes PartnerPlugin, because what is missing belongs to the
// module they share.
TEST_F(PluginFolder, AModuleWithoutSetupLosesAllItsPluginsOnSetup) {
  Install("test_plugin_no_setup", QStringLiteral("no_setup.so"));
  TCountingPluginManager manager(Program(), {QStringLiteral("no_setup.so")});
  manager.Load();
  ASSERT_EQ(manager.PluginCount(), 2);
  EXPECT_FALSE(manager.PluginSetup(QStringLiteral("LonelyPlugin"), nullptr));
  ASSERT_EQ(Reports.size(), 1);
  EXPECT_TRUE(Reports[0].endsWith(QStringLiteral(" is not a valid plugin"))) << Reports[0].toStdString();
  EXPECT_TRUE(Reports[0].contains(QStringLiteral("no_setup.so")));
  EXPECT_EQ(manager.PluginCount(), 0);
  manager.Notify(3);
  EXPECT_TRUE(plugintest::Log().isEmpty());
}

TEST_F(PluginFolder, AFailedRegistrationFreesWhatItRegisteredAndLoadingGoesOn) {
  Install("test_plugin_register_raises", QStringLiteral("register_raises.so"));
  Install("test_plugin_two_plugins", QStringLiteral("two_plugins_c.so"));
  TCountingPluginManager manager(Program(), {QStringLiteral("register_raises.so"), QStringLiteral("two_plugins_c.so")});
  manager.Load();
  EXPECT_TRUE(plugintest::Log().contains(QStringLiteral("Registering:1")));
  // The destructor that logs this lies in the module, so the plug-in has to be freed before the
  // module is unloaded.
  EXPECT_TRUE(plugintest::Log().contains(QStringLiteral("Early freed")));
  EXPECT_EQ(Reports, QStringList({"registration fails"}));
  EXPECT_EQ(TPluginManager::RegisteringModule(), 0u);
  EXPECT_EQ(manager.ModuleCount(), 1);
  EXPECT_EQ(manager.PluginCount(), 2);
  EXPECT_EQ(manager.Setups, 1);
}

TEST_F(PluginFolder, AKnownFileWithoutRegistrationIsNotAValidPlugin) {
  const QString path = Install("test_plugin_no_register", QStringLiteral("no_register.so"));
  TCountingPluginManager manager(Program(), {QStringLiteral("no_register.so")});
  manager.Load();
  EXPECT_EQ(manager.ModuleCount(), 0);
  EXPECT_EQ(manager.Reloads, 0);
  EXPECT_EQ(Reports, QStringList({path + QStringLiteral(" is not a valid plugin")}));
}

TEST_F(PluginFolder, OnlyKnownNamesLoadInAnyLetterCase) {
  Install("test_plugin_two_plugins", QStringLiteral("Two_Plugins_D.so"));
  // The same valid module as its neighbours: just its name keeps it out.
  Install("test_plugin_two_plugins", QStringLiteral("stranger.so"));
  Install("test_plugin_two_plugins", QStringLiteral("two_plugins_e.SO"));
  TCountingPluginManager manager(Program(), {QStringLiteral("TWO_PLUGINS_D.SO"), QStringLiteral("two_plugins_e.so")});
  manager.Load();
  EXPECT_EQ(manager.ModuleCount(), 2);
  // Two copies are two files to the loader, so 2 modules with 2 plug-ins make 4.
  EXPECT_EQ(manager.PluginCount(), 4);
  EXPECT_EQ(manager.Reloads, 1);
  EXPECT_TRUE(Reports.isEmpty()) << Reports.join(QLatin1Char('\n')).toStdString();
  EXPECT_TRUE(TPluginManager::IsKnownPlugin(QStringLiteral("Two_Plugins_D.so")));
  EXPECT_FALSE(TPluginManager::IsKnownPlugin(QStringLiteral("stranger.so")));
  const QStringList known = TPluginManager::KnownPlugins();
  // Strictly ascending without regard to case, so two names that differ in case alone cannot both
  // be listed.
  for (qsizetype i = 1; i < known.size(); ++i)
    EXPECT_LT(known[i - 1].compare(known[i], Qt::CaseInsensitive), 0);
}

TEST_F(PluginFolder, WithoutAPluginsFolderNothingLoadsAndSetupStillRuns) {
  TCountingPluginManager manager(Program(), {QStringLiteral("two_plugins_a.so")});
  manager.Load();
  EXPECT_EQ(manager.ModuleCount(), 0);
  EXPECT_EQ(manager.Reloads, 0);
  EXPECT_EQ(manager.Setups, 1);
  EXPECT_TRUE(Reports.isEmpty());
}

TEST_F(PluginFolder, RefusesFilesOthersMayChangeAndLinksOutOfTheFolder) {
  const QString writable = Install("test_plugin_two_plugins", QStringLiteral("group_writable.so"));
  QFile::setPermissions(writable, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::WriteGroup);
  // A module outside the folder, reached through a link inside it.
  const QString outside = QDir(Program()).filePath(QStringLiteral("outside.so"));
  ASSERT_TRUE(QFile::copy(QStringLiteral(VYX_TEST_PLUGINS "/test_plugin_two_plugins.so"), outside));
  // Not writable by others, so the place of the file is the one reason left to refuse it.
  QFile::setPermissions(outside, QFile::ReadOwner | QFile::WriteOwner);
  const QString linkOut = QDir(Plugins()).filePath(QStringLiteral("link_out.so"));
  ASSERT_TRUE(QFile::link(outside, linkOut));
  // A link to a module inside the folder is fine.
  const QString inside = Install("test_plugin_two_plugins", QStringLiteral("inside.bin"));
  // The name inside.bin is not on the known list; the link's own name is what has to match.
  ASSERT_TRUE(QFile::link(inside, QDir(Plugins()).filePath(QStringLiteral("link_in.so"))));

  TCountingPluginManager manager(Program(), {QStringLiteral("group_writable.so"), QStringLiteral("link_out.so"),
                                             QStringLiteral("link_in.so")});
  manager.Load();
  EXPECT_EQ(manager.ModuleCount(), 1);
  ASSERT_EQ(Reports.size(), 2) << Reports.join(QLatin1Char('\n')).toStdString();
  // Sorted because the order in which the folder is read is not part of the check;
  // group_writable.so comes before link_out.so.
  Reports.sort();
  EXPECT_TRUE(Reports[0].startsWith(writable + QStringLiteral(" was not loaded: other users may change it")))
      << Reports[0].toStdString();
  EXPECT_TRUE(Reports[1].startsWith(linkOut + QStringLiteral(" was not loaded: it leads out of the folder")))
      << Reports[1].toStdString();
}

TEST(PluginStatusPanel, ShowsTheNameWithTheDescriptionAndReportsAClick) {
  EnsureFormsApplication();
  QWidget owner;
  TPluginStatusPanel panel(&owner, QStringLiteral("Chat"), QStringLiteral("Messages of the exchange"));
  EXPECT_EQ(panel.Text()->text(), QStringLiteral("Chat"));
  EXPECT_EQ(panel.Text()->toolTip(), QStringLiteral("Messages of the exchange"));
  EXPECT_EQ(panel.Text()->alignment(), Qt::AlignCenter);
  const QMargins margins = panel.layout()->contentsMargins();
  EXPECT_EQ(margins, QMargins(1, 2, 1, 2));
  int clicks = 0;
  QObject::connect(&panel, &TPluginStatusPanel::Clicked, [&](TPluginStatusPanel* Sender) {
    EXPECT_EQ(Sender, &panel);
    ++clicks;
  });
  // A release without a press before it already counts as a click. sendEvent delivers it before
  // returning, so the count can be checked at once.
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(panel.Text(), &release);
  EXPECT_EQ(clicks, 1);
}

struct StatusPanelClicks : rtl::RefCounted, IStatusPanelPlugin {
  void Click(QWidget* Panel) override { clicked << Panel; }
  QList<QWidget*> clicked;
};

TEST(PluginStatusPanel, TheMainWindowPutsItInTheStatusBarAndPassesItsClickToThePlugin) {
  mwtest::MainWindowKit kit;
  kit.Start();
  TPluginStatusPanel* panel = kit.Window->AddStatusPanel(QStringLiteral("Deposits"), QStringLiteral("Deposit service"));
  ASSERT_NE(panel, nullptr);
  EXPECT_EQ(panel->parentWidget(), kit.Window->findChild<QWidget*>(QStringLiteral("StatusToolbar")));
  rtl::Ref<StatusPanelClicks> plugin(new StatusPanelClicks);
  StorePanelPlugin(panel, plugin);
  QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  // The release goes to the rectangle here and to the text in the test above; both lead to a click
  // of the panel.
  QApplication::sendEvent(panel->Rectangle(), &release);
  EXPECT_EQ(plugin->clicked, QList<QWidget*>{panel});
}

}  // namespace
}  // namespace shell
