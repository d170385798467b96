// The start-up registrations before the main window: the value sets'
// questions answered by a task dialog, tree grids completed before their
// form's create hook, the market types of the chosen interface, and the
// telemetry hook keeping the exception handler installed before it.
#include "shell/startup.h"

#include "connection/dialogs/validata_frame.h"
#include "connection/library/validata_settings.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QPushButton>
#include <QTextEdit>
#include <QTimer>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

#include "controls/treegrid/tree_grid.h"
#include "forms/application.h"
#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "forms/task_dialog.h"
#include "foundation/text/message_catalogue.h"
#include "marketdata/description/market_types.h"
#include "rtl/exceptions.h"

namespace shell {
namespace startup_test {

TEST(ValueSetQuestion, TaskDialogWithYesAsDefaultAndDontAskAgain) {
  EnsureFormsApplication();
  struct Case {
    const char* Name;
    bool ClickNo;
    bool Tick;
    int Answer;
  };
  const Case cases[] = {
      {"default", false, false, marketdata::kValueSetYes},
      {"default, ticked", false, true, marketdata::kValueSetYes},
      {"no, ticked", true, true, marketdata::kValueSetNo},
      {"no", true, false, marketdata::kValueSetNo},
  };
  const marketdata::TValueSetQuestion ask = ValueSetQuestion(nullptr);
  for (const Case& c : cases) {
    QString instruction, text;
    bool defaultIsYes = false;
    WhenModal([&](QWidget* w) {
      auto* dialog = qobject_cast<forms::TTaskDialog*>(w);
      ASSERT_NE(dialog, nullptr);
      instruction = dialog->MainInstruction()->toPlainText();
      text = dialog->ContentText()->toPlainText();
      QPushButton* yes = dialog->DefaultButtonControl();
      defaultIsYes = yes && forms::TZarelForm::ModalResultOf(yes) == forms::mrYes;
      ASSERT_NE(dialog->CheckBox(), nullptr);
      if (c.Tick) dialog->CheckBox()->setChecked(true);
      QAbstractButton* press = yes;
      if (c.ClickNo)
        for (QPushButton* button : dialog->Buttons())
          if (forms::TZarelForm::ModalResultOf(button) == forms::mrNo) press = button;
      ASSERT_NE(press, nullptr);
      press->click();
    });
    bool dontAsk = !c.Tick;
    const int answer = ask(QStringLiteral("Load invalid client code?"), QStringLiteral("line 3: client X"), dontAsk);
    EXPECT_EQ(answer, c.Answer) << c.Name;
    EXPECT_EQ(dontAsk, c.Tick) << c.Name;
    EXPECT_TRUE(defaultIsYes) << c.Name;
    EXPECT_EQ(instruction, QStringLiteral("Load invalid client code?")) << c.Name;
    EXPECT_EQ(text, QStringLiteral("line 3: client X")) << c.Name;
  }
}

TEST(ValueSetQuestion, EmptyQuestionIsNoWithoutADialog) {
  EnsureFormsApplication();
  // A dialog would block the call: this test's own watch closes it, and
  // goes with the test, so no later dialog meets it.
  bool shown = false;
  QTimer watch;
  watch.setInterval(10);
  QObject::connect(&watch, &QTimer::timeout, [&shown] {
    if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
      shown = true;
      dialog->reject();
    }
  });
  watch.start();
  bool dontAsk = false;
  EXPECT_EQ(ValueSetQuestion(nullptr)(QString(), QStringLiteral("why"), dontAsk), marketdata::kValueSetNo);
  EXPECT_FALSE(dontAsk);
  EXPECT_FALSE(shown);
}

// A form whose create hook looks at its tree grid.
class StartupGridForm : public forms::TfmBase {
public:
  StartupGridForm() : Grid(new controls::TCustomDrunTreeGrid(this)) {}  // owned by the form
  controls::TCustomDrunTreeGrid* Grid;
  bool LoadedAtCreate = false;

protected:
  void FormCreate() override { LoadedAtCreate = Grid->IsLoaded(); }
};

class StartupGridFrame : public forms::TfrBase {
public:
  StartupGridFrame() : Grid(new controls::TCustomDrunTreeGrid(this)) {}  // owned by the frame
  controls::TCustomDrunTreeGrid* Grid;
};

// The start-up's globals, put back after each test.
class Startup : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    fSupported = marketdata::SupportedMarketTypes;
    fKnown = marketdata::KnownMarketTypes;
    fHook = forms::OnException;
    fLoadedHook = forms::OnComponentsLoaded;
    fCryptoClass = foundation::CryptoConfigClass;
    fCryptoFrameClass = connection::CryptoConfigFrameClass;
    fCryptoKinds = connection::CryptoConfigEnabledDll;
  }
  void TearDown() override {
    marketdata::SupportedMarketTypes = fSupported;
    marketdata::KnownMarketTypes = fKnown;
    forms::OnException = fHook;
    forms::OnComponentsLoaded = fLoadedHook;
    foundation::CryptoConfigClass = fCryptoClass;
    connection::CryptoConfigFrameClass = fCryptoFrameClass;
    connection::CryptoConfigEnabledDll = fCryptoKinds;
  }

private:
  table::TVyxMarketTypes fSupported, fKnown;
  forms::TExceptionEvent fHook;
  forms::TComponentsLoadedHook fLoadedHook;
  foundation::TCryptoConfigClass fCryptoClass;
  connection::TCryptoConfigFrameClass fCryptoFrameClass;
  foundation::TZynSrlDllTypes fCryptoKinds;
};

TEST_F(Startup, RegistrationsTheLayersReadLater) {
  std::vector<std::string> shown;
  forms::OnException = [&shown](const std::exception& E) { shown.push_back(E.what()); };
  marketdata::SupportedMarketTypes = {};
  marketdata::KnownMarketTypes = {};

  InstallStartup();

  // The market types are the edition's to set, from its interface name.
  EXPECT_EQ(marketdata::SupportedMarketTypes, table::TVyxMarketTypes{});
  EXPECT_EQ(marketdata::KnownMarketTypes, table::TVyxMarketTypes{});
  // The logon dialog's texts are registered.
  EXPECT_EQ(foundation::ConstText(QStringLiteral("ConfirmDeleteUser")), QStringLiteral("Delete user profile?"));
  // Every connection kind keeps the provider's crypto settings; only bridged ones show its frame.
  EXPECT_TRUE(dynamic_cast<connection::TValidataConnectConfig*>(foundation::CryptoConfigClass().get()));
  EXPECT_NE(connection::CryptoConfigFrameClass, nullptr);
  EXPECT_EQ(connection::CryptoConfigEnabledDll, connection::DllTypeBit(foundation::dllBridge));
  // The handler installed before the telemetry hook still shows the errors.
  forms::HandleException(rtl::Exception(QStringLiteral("boom")));
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0], "boom");
}

TEST_F(Startup, TreeGridsAreCompletedBeforeTheirFormsCreateHook) {
  InstallStartup();
  const auto form = forms::CreateForm<StartupGridForm>();
  EXPECT_TRUE(form->LoadedAtCreate);
  EXPECT_TRUE(form->Grid->IsLoaded());

  // A frame made on its own is completed too, and so is a grid handed over alone.
  const auto frame = forms::CreateFrame<StartupGridFrame>();
  EXPECT_TRUE(frame->Grid->IsLoaded());
  controls::TCustomDrunTreeGrid alone;
  EXPECT_FALSE(alone.IsLoaded());
  LoadTreeGrids(&alone);
  EXPECT_TRUE(alone.IsLoaded());
}

}  // namespace startup_test
}  // namespace shell
