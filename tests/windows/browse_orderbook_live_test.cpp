// The order book against the simulated market: a depth set from the window
// reopens the book with DEPTH and FORCEFLAG "Y" (the library's call log
// shows it) and a second window of the same book follows; "Default" removes
// both; while disconnected nothing changes. The panels take their figures
// from the session's SECURITIES and show the book's security.
#include "windows/browse_orderbook.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDialog>
#include <QGroupBox>
#include <QRadioButton>
#include <QTextEdit>

#include "browse_test_world.h"
#include "connection/session/simulated_session.h"
#include "forms/forms_test_helpers.h"
#include "controls/edit/number_edit.h"
#include "forms/property_sheets.h"
#include "foundation/settings/user_documents.h"
#include "table/params.h"
#include "windows/sec_info.h"

namespace windows::orderbook_live_testing {
namespace {

using browse_testing::BrowseWorld;
using zyntest::WaitUntil;

// Runs order book windows against a simulated session and judges them by their parameters, their
// panels and the calls logged by the library. SetUp starts the session, logs on, loads the
// reference tables and selects the boards before a window is opened; OpenBook then opens the book
// of SIMA on SMST and waits for its view. Opens and state changes complete later than the calls
// that cause them, so tests wait for a result before reading it.
class LiveOrderbook : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  void SetUp() override {
    fWorld = std::make_unique<BrowseWorld>();
    // The resource module is global to the process, so the previous one is kept and put back in
    // TearDown for later tests.
    fPreviousResources = foundation::MainBplInstance;
    foundation::MainBplInstance = &foundation::FoundationResources();
    Start();
    // The host only borrows the manager, which the fixture goes on owning.
    fWorld->host.fIvraManager = fManager.get();
    ASSERT_TRUE(Logon()) << fReports.join(u'\n').toStdString();
    fSettings.THBSettingsManager::Profile()->UseValueSets = false;
    for (const char* name : {"MARKETS", "BOARDS", "SECURITIES"}) ASSERT_TRUE(Load(name)) << name;
    fManager->SelectBoards({S("SMST"), S("SMBD"), S("SMNG")});
    connection::TZynClient* hb = fManager->Principal();
    // The selection takes effect later, so the client is asked until it reports all three boards
    // in the order given.
    ASSERT_TRUE(WaitUntil([&] { return hb->SelectedBoards() == S("SMST,SMBD,SMNG"); }));
  }
  void TearDown() override {
    // The world and its windows go first, while the manager they use still exists.
    fWorld.reset();
    Stop();
    foundation::MainBplInstance = fPreviousResources;
  }
  static QString S(const char* Text) { return QString::fromLatin1(Text); }

  TfrBrowseOrderbook* OpenBook() {
    controls::TVyxBrowseAction* action = fWorld->Browse("Orderbook", "EXT_ORDERBOOK", "Order book");
    action->SetStore(S("HB"));
    table::TVyxParams params;
    params.Add(S("SECBOARD"), rtl::Variant(S("SMST")));
    params.Add(S("SECCODE"), rtl::Variant(S("SIMA")));
    action->SetParams(&params);
    TfrBrowseOrderbook* window = fWorld->Open<TfrBrowseOrderbook>(action);
    // A view ID of 0 means that the view is not open yet. EXPECT is used because ASSERT cannot
    // leave a function that returns a value.
    EXPECT_TRUE(WaitUntil([&] { return window->ViewID() != 0; }));
    return window;
  }
  static QString Param(TfrBrowseOrderbook* Window, const char* Name) {
    const table::TVyxParam* p = Window->Context()->GetParams()->Find(S(Name));
    // The marker keeps a missing parameter apart from one that is present but empty.
    return p ? p->Value().ToString() : S("<none>");
  }
  // The parameter strings the library was opened with for EXT_ORDERBOOK.
  QStringList BookOpens() const {
    // The log keeps earlier opens, so callers compare the number of entries or look at the last
    // one.
    QStringList opens;
    for (const QString& line : fSim->CallLog().split(u'\n'))
      if (line.contains(S("OpenTable")) && line.contains(S("EXT_ORDERBOOK"))) opens << line;
    return opens;
  }

  std::unique_ptr<BrowseWorld> fWorld;
  const foundation::IResourceModule* fPreviousResources = nullptr;
};

TEST_F(LiveOrderbook, DepthReopensTheBookAndTheOtherWindowFollows) {
  TfrBrowseOrderbook* first = OpenBook();
  TfrBrowseOrderbook* second = OpenBook();
  EXPECT_EQ(first->Depth(), -1);
  // Opening the two windows has already left entries, so a reopen is recognised by growth beyond
  // this count.
  const int opensBefore = int(BookOpens().size());

  first->SetDepth(5);
  EXPECT_EQ(first->Depth(), 5);
  EXPECT_EQ(Param(first, "FORCEFLAG"), S("Y"));
  // The depth is hidden from the list of visible parameters and still counts as a query parameter.
  EXPECT_FALSE(first->Context()->GetParams()->Find(S("DEPTH"))->Visible());
  EXPECT_TRUE(first->HasQueryParams());
  EXPECT_EQ(second->Depth(), 5) << "the other window of the book follows";
  // The open reaches the library from the connection's worker.
  ASSERT_TRUE(WaitUntil([&] { return int(BookOpens().size()) > opensBefore; })) << fSim->CallLog().toStdString();
  // The string compared below is the code filled up with spaces to 12 characters, then depth 5 as
  // two digits, then the flag.
  const QStringList opens = BookOpens();
  // DEPTH I2 then FORCEFLAG C1 after the board and the code.
  EXPECT_TRUE(opens.last().contains(S("SIMA        05Y"))) << opens.last().toStdString();

  // -1 stands for the default depth: it removes both parameters instead of sending a number, so
  // the string must no longer end in the flag.
  first->SetDepth(-1);
  EXPECT_TRUE(WaitUntil([&] { return BookOpens().size() > opens.size(); }));
  EXPECT_FALSE(BookOpens().last().contains(S("Y'"))) << BookOpens().last().toStdString();
  EXPECT_EQ(Param(first, "DEPTH"), S("<none>"));
  EXPECT_EQ(Param(first, "FORCEFLAG"), S("<none>"));
  EXPECT_EQ(second->Depth(), -1);
}

TEST_F(LiveOrderbook, TwentyFiveTypedOnThePageOpensTheBookWithTwenty) {
  TfrBrowseOrderbook* window = OpenBook();
  // last() below needs at least one entry, and the first open may reach the log after the window
  // is there.
  ASSERT_TRUE(WaitUntil([&] { return !BookOpens().isEmpty(); }));
  // The window only needs somewhere to hand its pages; the test reaches the page through
  // QuotesFrame.
  struct : forms::IZarelPropertySheets {
    void AddSheet(const QString&, const QString&, QWidget*) override {}
    void SheetModified() override {}
  } sheets;
  window->MakePropertySheets(&sheets);
  window->InitPropertySheets();
  auto* page = qobject_cast<TfrSetupOrderbook*>(window->QuotesFrame());
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->Depth->isEnabled()) << "connected";
  // Choosing a depth of one's own comes before typing it. The edit turns 25 into 20, and saving
  // must come before the pages are dropped, since it reads them.
  page->Specify->click();
  page->DepthValue->setText(S("25"));
  window->SavePropertySheets();
  window->DropPropertySheets();
  EXPECT_EQ(window->Depth(), 20);
  EXPECT_TRUE(WaitUntil([&] { return BookOpens().last().contains(S("SIMA        20Y")); }))
      << BookOpens().last().toStdString();
}

TEST_F(LiveOrderbook, PanelsShowTheBooksSecurityFromTheSessionsFigures) {
  TfrBrowseOrderbook* window = OpenBook();
  // The security is found only after the window has opened, so the panels are compared once the
  // first has it.
  ASSERT_TRUE(WaitUntil([&] { return window->frmPriceInfo->Security() != nullptr; }));
  EXPECT_EQ(window->frmDepthInfo->Security(), window->frmPriceInfo->Security());
  EXPECT_TRUE(window->frmPriceInfo->Active());
  EXPECT_TRUE(window->frmDepthInfo->Active());
  window->frmPriceInfo->show();
  window->frmDepthInfo->show();
  EXPECT_TRUE(window->frmPriceInfo->WatchingSecurity());
  QStringList items;
  window->frmDepthInfo->GetInfoItems(items);
  EXPECT_EQ(items.value(0), S("Total buy/sell value"));

  // A window set in a frame is pictured together with it. The events processed after the resize
  // let the new layout settle before the picture is taken.
  QWidget* frame = window->parentWidget() ? window->parentWidget() : window;
  frame->resize(420, 320);
  QCoreApplication::processEvents();
  SaveScreenshot(frame, S("orderbook_panels.png"));
}

TEST_F(LiveOrderbook, WhileDisconnectedTheDepthStaysAndTheUserIsTold) {
  TfrBrowseOrderbook* window = OpenBook();
  fManager->Disconnect();
  // Until the disconnected state is reached, SetDepth could still find a working connection.
  ASSERT_TRUE(WaitUntil([&] { return fManager->Principal()->State() == marketdata::mcsDisconnected; }));
  QString shown;
  // Registered before SetDepth, which raises the message. It gathers the dialog's text and then
  // rejects it, so that the call can return.
  WhenModal([&](QWidget* Dialog) {
    for (QTextEdit* text : Dialog->findChildren<QTextEdit*>()) shown += text->toPlainText();
    if (auto* dialog = qobject_cast<QDialog*>(Dialog)) dialog->reject();
  });
  window->SetDepth(5);
  EXPECT_EQ(window->Depth(), -1);
  EXPECT_TRUE(shown.contains(S("Error setting quotes input parameters"))) << shown.toStdString();
}

}  // namespace
}  // namespace windows::orderbook_live_testing
