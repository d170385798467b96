// The data window's properties dialog: the class routine that opens the
// window kind's dialog (and refuses a kind without one), the pages a window
// adds and their life from showing to closing, the page remembered for the
// next opening, and the bits of what changed.
#include "windows/display_setup.h"

#include "browse_test_world.h"
#include "forms/forms_test_helpers.h"
#include "rtl/exceptions.h"
#include "vyx_test.h"
#include "windows/browse_setup.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTabBar>
#include <QTest>

#include <gtest/gtest.h>

namespace windows::browse_testing {
namespace {

// A data window kind that names no properties dialog (its class name is
// its base's: it declares no meta-object of its own).
class TfrNoSetupDisplay : public TfrBaseDisplay {
public:
  void CopyToClipboard(bool) override {}
  rtl::Ref<table::IVyxContext> GetContext() override { return nullptr; }
  void SetContext(const rtl::Ref<table::IVyxContext>&) override {}
};

// A table window that adds one page of its own and tells what the dialog
// asked of it; it refuses to leave its page while Locked.
class TfrSheetBrowse : public TfrBaseBrowse {
public:
  void MakePropertySheets(forms::IZarelPropertySheets* Sheets) override {
    calls << "make";
    sheets = Sheets;
    frame = std::make_unique<QLabel>(QStringLiteral("quotes"));
    Sheets->AddSheet(QStringLiteral("Quotes"), QStringLiteral("Quotes page"), frame.get());
  }
  void InitPropertySheets() override { calls << "init"; }
  void SavePropertySheets() override { calls << "save"; }
  void DropPropertySheets() override {
    calls << "drop";
    frame.reset();
  }
  bool CanSwitchFromSheet(QWidget* Sheet) override {
    leaving = Sheet ? Sheet->objectName() : QString();
    return !locked || !Sheet->isAncestorOf(frame.get());
  }

  QStringList calls;
  forms::IZarelPropertySheets* sheets = nullptr;
  std::unique_ptr<QLabel> frame;
  bool locked = false;
  QString leaving;
};

TEST(DisplaySetup, AWindowKindWithoutDialogRaisesAndOpensNothing) {
  Application app;
  TfrNoSetupDisplay window;
  try {
    TdlgDisplaySetup::Execute(&window, QStringLiteral("Styles"));
    FAIL() << "no assertion";
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_EQ(e.Message(),
              QStringLiteral("It's time to implement setup dialog for TfrBaseDisplay (rkDisplaySetupDialog, line 167)"));
  }
  for (QWidget* top : QApplication::topLevelWidgets()) EXPECT_EQ(qobject_cast<TdlgDisplaySetup*>(top), nullptr);
}

TEST(DisplaySetup, AWindowsPageLivesFromShowingToClosingAndIsSavedOnlyWhenChanged) {
  BrowseWorld w;
  auto* window = w.Open<TfrSheetBrowse>(w.Browse("Orders", "ORDERS"));

  // Opened on the window's page; OK without a change saves nothing.
  QString active;
  ::WhenModal([&](QWidget* Dialog) {
    auto* dialog = static_cast<TdlgDisplaySetup*>(Dialog);
    active = dialog->ActivePageName();
    EXPECT_EQ(dialog->Client()->tabText(dialog->Client()->currentIndex()), QStringLiteral("Quotes page"));
    EXPECT_TRUE(dialog->Client()->currentWidget()->isAncestorOf(window->frame.get()));
    dialog->OK()->click();
  });
  TdlgDisplaySetup::Execute(window, QStringLiteral("Quotes"));
  EXPECT_EQ(active, QStringLiteral("Quotes"));
  EXPECT_EQ(window->calls, QStringList({"make", "init", "drop"}));
  EXPECT_EQ(window->frame, nullptr);

  // Without a page name the remembered page opens; a page's change is saved on OK.
  window->calls.clear();
  ::WhenModal([&](QWidget* Dialog) {
    auto* dialog = static_cast<TdlgDisplaySetup*>(Dialog);
    active = dialog->ActivePageName();
    window->sheets->SheetModified();
    EXPECT_EQ(dialog->Modified(), TdlgDisplaySetup::kModSheet);
    dialog->OK()->click();
  });
  TdlgDisplaySetup::Execute(window, QString());
  EXPECT_EQ(active, QStringLiteral("Quotes"));
  EXPECT_EQ(window->calls, QStringList({"make", "init", "save", "drop"}));

  // Cancel drops the page unsaved.
  window->calls.clear();
  ::WhenModal([&](QWidget* Dialog) {
    window->sheets->SheetModified();
    static_cast<TdlgDisplaySetup*>(Dialog)->CancelButtonControl()->click();
  });
  TdlgDisplaySetup::Execute(window, QStringLiteral("Styles"));
  EXPECT_EQ(window->calls, QStringList({"make", "init", "drop"}));
}

TEST(DisplaySetup, TheWindowDecidesWhetherItsPageMayBeLeft) {
  BrowseWorld w;
  auto* window = w.Open<TfrSheetBrowse>(w.Browse("Orders", "ORDERS"));
  window->locked = true;
  QStringList pages;
  ::WhenModal([&](QWidget* Dialog) {
    auto* dialog = static_cast<TdlgDisplaySetup*>(Dialog);
    QTabBar* bar = dialog->Client()->tabBar();
    const int styles = dialog->Client()->indexOf(dialog->StylesPage());
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(styles).center());
    pages << dialog->ActivePageName();
    window->locked = false;
    QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(styles).center());
    pages << dialog->ActivePageName();
    dialog->CancelButtonControl()->click();
  });
  TdlgDisplaySetup::Execute(window, QStringLiteral("Quotes"));
  EXPECT_EQ(pages, QStringList({"Quotes", "Styles"}));
  EXPECT_EQ(window->leaving, QStringLiteral("Quotes"));
}

TEST(DisplaySetup, ChangesCountOnlyWhileUnlockedAndTitleOptionsFollowShowTitle) {
  BrowseWorld w;
  TfrBaseBrowse* window = w.Open(w.Browse("Orders", "ORDERS"));
  std::unique_ptr<TdlgDisplaySetup> dialog = SetupClassOf<TdlgBrowseSetup>()();
  dialog->SetDisplay(window);
  dialog->show();
  EXPECT_EQ(dialog->Modified(), 0u);
  EXPECT_TRUE(dialog->TitleShow()->isChecked());

  // Unchecking "Show title" disables its three options and hides the preview's header.
  dialog->TitleShow()->click();
  EXPECT_FALSE(dialog->TitleTop()->isEnabled());
  EXPECT_FALSE(dialog->TitleLeft()->isEnabled());
  EXPECT_FALSE(dialog->TitleTiny()->isEnabled());
  EXPECT_FALSE(dialog->PreviewPane()->Header().Visible());
  EXPECT_EQ(dialog->Modified(), TdlgDisplaySetup::kModTitle);
  EXPECT_EQ(dialog->ChangeNo(), 1);

  // A reload starts counting afresh.
  dialog->Reload();
  EXPECT_EQ(dialog->Modified(), 0u);
  EXPECT_EQ(dialog->ChangeNo(), 0);
  EXPECT_TRUE(window->Frame()->Header().Visible());
  dialog->hide();
}

}  // namespace
}  // namespace windows::browse_testing
