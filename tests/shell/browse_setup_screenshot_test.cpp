// The table window's properties dialog in the running program: opened from
// the securities window of a main window logged on to the simulated trading
// system, on each of its pages (pictures under docs/screenshots when
// VYX_SCREENSHOTS is set), and a colour applied there reaching the window.
#include <QAction>
#include <QApplication>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

#include "controls/desktop/caption_panel.h"
#include "controls/styles/style_scheme_frame.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/color_box_frame.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/user_documents.h"
#include "foundation/style/color_schemes.h"
#include "main_window_test_kit.h"
#include "rtl/scope_guard.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "windows/base_browse.h"
#include "windows/browse_setup.h"

namespace mwtest {
namespace {

TEST(BrowseSetupInTheProgram, TheSecuritiesWindowsPropertiesOnEachPage) {
  const foundation::IResourceModule* previousResources = foundation::MainBplInstance;
  foundation::MainBplInstance = &foundation::FoundationResources();
  // Declared before the kit and so destroyed after it, which keeps the resources in place while
  // the window is torn down, even when an assertion returns early.
  rtl::ScopeGuard restoreResources([previousResources] { foundation::MainBplInstance = previousResources; });
  MainWindowKit kit;
  kit.Start();
  ASSERT_TRUE(kit.Logon());
  shell::TfmBaseMain* w = kit.Window.get();
  windows::TfrBaseBrowse* browse = kit.OpenTableWindow("Secs");
  ASSERT_NE(browse, nullptr);
  table::TVyxTable* securities = w->MainStore()->Tables()->FindTable(QStringLiteral("SECURITIES"));
  ASSERT_NE(securities, nullptr);
  // Records arrive while events are processed, so the test waits for at least five.
  ASSERT_TRUE(zyntest::WaitUntil([&] { return securities->Records()->Count() >= 5; }));

  constexpr foundation::TAlphaColor kBack = 0xFFF4F0E0;
  QStringList pages;
  QString preview;
  ::WhenModal([&](QWidget* Dialog) {
    // Runs while StylesSetupClick is blocked in the dialog, so it has to be registered before that
    // call. The cast is unchecked and relies on this being the dialog that opens.
    auto* dialog = static_cast<windows::TdlgBrowseSetup*>(Dialog);
    // Copied out now, as the checks run after the dialog has closed.
    preview = dialog->PreviewPane()->Caption();
    for (int i = 0; i < dialog->Client()->count(); ++i) {
      if (!dialog->Client()->isTabVisible(i)) continue;
      QWidget* page = dialog->Client()->widget(i);
      dialog->Client()->setCurrentWidget(page);
      // Brings the actions up to date and handles pending events before the picture is taken.
      dialog->UpdateActions();
      QApplication::processEvents();
      pages << page->objectName();
      SaveScreenshot(dialog, QStringLiteral("browse_setup_%1.png").arg(page->objectName().toLower()));
    }
    dialog->Client()->setCurrentWidget(dialog->StylesPage());
    // An item is picked first, so that the colour set next applies to it.
    dialog->StyleFrame()->SetItemIndex(0);
    dialog->StyleFrame()->clColor()->SetSelected(kBack);
    // Ends the modal loop; without it the call below would not return.
    dialog->OK()->click();
  });
  browse->StylesSetupClick();
  EXPECT_EQ(preview, QStringLiteral("5 - Demo Table"));
  EXPECT_TRUE(pages.contains(QStringLiteral("Styles")));
  EXPECT_TRUE(pages.contains(QStringLiteral("Fields")));
  auto* styler = dynamic_cast<foundation::TZarelCustomStyler*>(browse->Context()->GetStyler());
  ASSERT_NE(styler, nullptr);
  // Reads the colour from the window's own styler, which proves that OK carried it out of the
  // dialog.
  EXPECT_EQ(styler->Styles()->Color(), kBack);
}

}  // namespace
}  // namespace mwtest
