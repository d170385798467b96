// Opening a window for a context on a real desktop manager, offscreen: the
// window kind chosen by the context, the class registered for its code, the
// window put on the active sheet and displayed, a context of no window kind
// ignored, and a failing window freed with its error sent to the
// application's exception hook.
#include "shell/open_window.h"

#include <QAction>
#include <QMenu>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "desktop_manager_host_double.h"
#include "controls/actions/display_actions.h"
#include "controls/desktop/caption_panel.h"
#include "controls/desktop/mdi_frame.h"
#include "controls/desktop/mdi_layer.h"
#include "forms/application.h"
#include "forms/forms_test_helpers.h"
#include "rtl/exceptions.h"
#include "shell/desktop_manager.h"
#include "table_actions/context.h"
#include "windows/base_browse.h"
#include "windows/desktop_host.h"

namespace shell {
namespace open_window_test {

using windows::TfrBaseChild;

// How the next window of the stubs fails.
enum class Failure { None, Layout, Display };
Failure gFailure = Failure::None;

// A window of any kind: keeps its context and counts how often it is displayed.
class OwWindow : public TfrBaseChild, public table::IVyxDisplay {
  Q_OBJECT
  VYX_CHILD_CLASS(OwWindow)

public:
  explicit OwWindow(QWidget* Owner = nullptr) : TfrBaseChild(Owner) {}
  QString LayoutCode() override { return fContext ? fContext->GetCode() : QString(); }
  void SetDefaultLayout() override {
    if (gFailure == Failure::Layout) throw rtl::Exception(QStringLiteral("no layout"));
  }
  void Display() override {
    if (gFailure == Failure::Display) throw rtl::Exception(QStringLiteral("no display"));
    TfrBaseChild::Display();
    ++Displays;
  }

  void AddRef() const noexcept override {}
  void Release() const noexcept override {}
  void CopyToClipboard(bool) override {}
  rtl::Ref<table::IVyxContext> GetContext() override { return fContext; }
  void SetContext(const rtl::Ref<table::IVyxContext>& Value) override { fContext = Value; }
  void CopyParams(table::TVyxParams*) override {}
  void FillParams(table::TVyxParams*) override {}
  uint32_t GetMethods() override { return 0; }

  int Displays = 0;

private:
  rtl::Ref<table::IVyxContext> fContext;
};

// A stand-in for the chart kind's own class, registered only when the
// program's is not. The table kind is the program's own table window: a
// stand-in registered under "Table" would stay the factory for the rest of
// the run, and the main window's tests that follow would open stand-ins.
class OwChartKind : public OwWindow {
  Q_OBJECT
  VYX_CHILD_CLASS(OwChartKind)

public:
  using OwWindow::OwWindow;
  static QString LayoutName() { return QStringLiteral("Chart"); }
};

// The class registered for the test's codes under each kind.
class OwTableWindow : public OwWindow {
  Q_OBJECT
  VYX_CHILD_CLASS(OwTableWindow)

public:
  using OwWindow::OwWindow;
};

class OwChartWindow : public OwWindow {
  Q_OBJECT
  VYX_CHILD_CLASS(OwChartWindow)

public:
  using OwWindow::OwWindow;
};

using OwHost = DesktopManagerHostDouble;

void EnsureKind(const char* Kind, windows::TChildFactory Stand, const char* Code, windows::TBaseChildClass Clazz) {
  const QString kind = QString::fromLatin1(Kind);
  if (TfrBaseChild::GetChildFactory(kind) == nullptr) TfrBaseChild::RegisterFactory(Stand);
  TfrBaseChild::GetChildFactory(kind)->RegisterChild(QString::fromLatin1(Code), Clazz);
}

class OpenWindow : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    EnsureKind("Table", windows::ClassOf<windows::TfrBaseBrowse>(), "OwTrades", windows::ClassOf<OwTableWindow>());
    EnsureKind("Chart", windows::ClassOf<OwChartKind>(), "OwChart", windows::ClassOf<OwChartWindow>());
    gFailure = Failure::None;
    fOldHook = forms::OnException;
    forms::OnException = [this](const std::exception& E) { Errors.push_back(E.what()); };
    host = std::make_unique<OwHost>();
    host->fForm.resize(900, 600);
    manager = std::make_unique<TMDIManager>(nullptr, host.get(), &host->fForm,
                                            table::TVyxMarketTypes{table::mktEquities});
    host->Manager = manager.get();
    manager->Snapping().SetEnabled(false);
    manager->Empty();
  }
  void TearDown() override {
    manager.reset();
    host.reset();
    forms::OnException = fOldHook;
    gFailure = Failure::None;
  }

  // A browse action over a store that does not exist: its context binds late.
  std::unique_ptr<controls::TVyxBrowseAction> Browse(const char* Code) {
    auto action = std::make_unique<controls::TVyxBrowseAction>();
    action->setObjectName(QString::fromLatin1(Code));
    action->SetStore(QStringLiteral("OwNoStore"));
    action->SetOptions({table::boLateBinding});
    return action;
  }

  OwWindow* ActiveWindow() {
    controls::TMDILayer* sheet = manager->ActiveLayer();
    if (sheet->Count() != 1) return nullptr;
    return dynamic_cast<OwWindow*>(sheet->GetItem(0)->Child());
  }

  std::unique_ptr<OwHost> host;
  std::unique_ptr<TMDIManager> manager;
  std::vector<std::string> Errors;

private:
  forms::TExceptionEvent fOldHook;
};

TEST_F(OpenWindow, ContextKindChoosesTheWindowClassOnTheActiveSheetAndDisplaysIt) {
  auto browse = Browse("OwTrades");
  controls::TVyxChartAction chart;
  chart.setObjectName(QStringLiteral("OwChart"));
  struct Case {
    const char* Name;
    rtl::Ref<table::IVyxContext> Context;
    const char* Layout;
    windows::TBaseChildClass Clazz;
  };
  const Case cases[] = {
      {"browse", browse->CreateContext(), "Table", windows::ClassOf<OwTableWindow>()},
      {"chart", chart.CreateContext(), "Chart", windows::ClassOf<OwChartWindow>()},
  };
  for (const Case& c : cases) {
    manager->Empty();
    EXPECT_EQ(WindowLayoutName(c.Context.get()), QString::fromLatin1(c.Layout)) << c.Name;
    OpenWindowContext(*manager, c.Context.get());
    OwWindow* window = ActiveWindow();
    ASSERT_NE(window, nullptr) << c.Name;
    EXPECT_EQ(window->ChildClass(), c.Clazz) << c.Name;
    EXPECT_EQ(window->GetContext().get(), c.Context.get()) << c.Name;
    EXPECT_EQ(window->Displays, 1) << c.Name;
  }
  EXPECT_TRUE(Errors.empty());
}

TEST_F(OpenWindow, SameContextAgainActivatesTheOpenWindow) {
  auto browse = Browse("OwTrades");
  const rtl::Ref<table::IVyxContext> context = browse->CreateContext();
  OpenWindowContext(*manager, context.get());
  OpenWindowContext(*manager, context.get());
  OwWindow* window = ActiveWindow();
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->Displays, 1);
}

TEST_F(OpenWindow, ContextOfNoWindowKindIsIgnored) {
  controls::TVyxSimpleAction simple;
  simple.setObjectName(QStringLiteral("OwTrades"));
  const rtl::Ref<table::IVyxContext> context = simple.CreateContext();
  EXPECT_TRUE(WindowLayoutName(context.get()).isEmpty());
  OpenWindowContext(*manager, context.get());
  OpenWindowContext(*manager, nullptr);
  EXPECT_EQ(manager->ActiveLayer()->Count(), 0);
  EXPECT_TRUE(Errors.empty());
}

TEST_F(OpenWindow, FailingWindowIsFreedAndItsErrorGoesToTheExceptionHook) {
  struct Case {
    Failure When;
    const char* Message;
  };
  const Case cases[] = {{Failure::Layout, "no layout"}, {Failure::Display, "no display"}};
  auto browse = Browse("OwTrades");
  for (const Case& c : cases) {
    Errors.clear();
    gFailure = c.When;
    const rtl::Ref<table::IVyxContext> context = browse->CreateContext();
    EXPECT_NO_THROW(OpenWindowContext(*manager, context.get())) << c.Message;
    EXPECT_EQ(manager->ActiveLayer()->Count(), 0) << c.Message;
    ASSERT_EQ(Errors.size(), 1u) << c.Message;
    EXPECT_NE(Errors[0].find(c.Message), std::string::npos) << Errors[0];
  }
  // The manager kept no trace of the freed windows: the next one opens.
  gFailure = Failure::None;
  const rtl::Ref<table::IVyxContext> context = browse->CreateContext();
  OpenWindowContext(*manager, context.get());
  ASSERT_NE(ActiveWindow(), nullptr);
  EXPECT_EQ(ActiveWindow()->Displays, 1);
}

}  // namespace open_window_test
}  // namespace shell

#include "open_window_test.moc"
