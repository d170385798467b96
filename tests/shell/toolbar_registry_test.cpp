// The toolbar registry: registration once per bar, captions with the
// component name as fallback, and the operations that leave bars alone.
#include "shell/toolbar_registry.h"

#include <QToolBar>
#include <QWidget>
#include <gtest/gtest.h>

#include "forms/forms_test_helpers.h"
#include "rtl/exceptions.h"

namespace shell {
namespace {

TEST(ToolbarManager, RegistersOnceNamesAndLeavesBarsAlone) {
  EnsureFormsApplication();
  QWidget window;
  auto* standard = new QToolBar(&window);
  standard->setObjectName(QStringLiteral("StandardToolbar"));
  auto* other = new QToolBar(&window);
  other->setObjectName(QStringLiteral("OtherToolbar"));
  TToolbarManager manager;
  manager.Register(standard, QStringLiteral("Standard"), true, true);
  EXPECT_EQ(manager.ToolbarCaption(standard), QStringLiteral("Standard"));
  EXPECT_EQ(manager.ToolbarCaption(other), QStringLiteral("OtherToolbar"));
  EXPECT_TRUE(manager.Customizable(standard));
  try {
    manager.Register(standard, QStringLiteral("Again"), false, false);
    FAIL() << "registered twice";
  } catch (const rtl::EListError& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Duplicates not allowed"));
  }
  EXPECT_EQ(manager.ToolbarCaption(standard), QStringLiteral("Standard"));

  window.show();
  other->hide();
  rtl::XmlDocument desktop(QStringLiteral("desktop"));
  manager.Load(desktop.DocumentElement());
  manager.ResetVisible();
  manager.Customize(table::mktAnything, standard);
  manager.Save(desktop.DocumentElement());
  EXPECT_TRUE(standard->isVisible());
  EXPECT_FALSE(other->isVisible());
  EXPECT_FALSE(desktop.DocumentElement().HasChildNodes());

  // A bar hidden while the window is built comes back with its default.
  standard->hide();
  manager.ResetToDefault(table::mktAnything);
  EXPECT_TRUE(standard->isVisible());
  manager.SetVisible(standard, false);
  manager.UpdateDefaults();
  manager.SetVisible(standard, true);
  manager.ResetToDefault(table::mktAnything);
  EXPECT_FALSE(standard->isVisible());
}

}  // namespace
}  // namespace shell
