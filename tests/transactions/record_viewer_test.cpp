// The record viewer base: Back and Next at the ends of its view, the caption
// with the position, one show for repeated requests, when a record counts as
// seen, and freeing itself when closed.
#include "transactions/record_viewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QPointer>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include "forms/forms_test_helpers.h"
#include "foundation/settings/user_profile.h"
#include "marketdata/library/facade_calls.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/transactions_test_host.h"
#include "transactions/transactions_test_kit.h"

namespace record_viewer_test {

using namespace transactions;

namespace {

// Notes every record that counts as seen by its ID.
class SeenViewer : public TdlgViewRecord {
public:
  // Ordering by ID makes a row's place in the view follow its ID, which the captions checked below
  // rely on: with IDs 1 to 5, row 3 reads "3/5".
  explicit SeenViewer(QStringList* Seen) : fSeen(Seen) { fOrderBy = QStringLiteral("ID"); }

protected:
  void AfterDisplay(table::TVyxRecord* Row) override {
    *fSeen << (Row ? Row->GetDataN(QStringLiteral("ID")).ToString() : QStringLiteral("none"));
  }

private:
  // Borrowed, not owned: the list has to outlive the viewer, since closing or leaving a record can
  // still append to it.
  QStringList* fSeen;
};

// Several rounds, because handling one event may post another. Objects released with deleteLater
// are not freed here, so the tests flush DeferredDelete themselves.
void ProcessEvents() {
  for (int i = 0; i < 5; ++i) QApplication::processEvents();
}

class RecordViewer : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    marketdata::SetIvraFacade(&Host.fFacade);
    static int stores = 0;
    // The running number gives each test's store a name of its own within the process.
    Store.reset(new table::TVyxStore(QStringLiteral("RecordViewer%1").arg(++stores)));
    Messages = Store->Tables()->Add(QStringLiteral("MESSAGES"));
    Messages->Columns()->Add(QStringLiteral("ID"), table::dtInteger);
    // IDs go in ascending from 1, so the row with ID n sits at index n - 1, as Row() expects.
    for (int id = 1; id <= 5; ++id) Rows.push_back(Messages->Insert({rtl::Variant(id)}));
    Viewer = forms::CreateForm<SeenViewer>(&Seen).release();
  }
  void TearDown() override {
    // A test that closed the viewer has left this pointer null, and deleting null does nothing.
    // The viewer has to go before the facade is unset and before the members it points to are
    // destroyed.
    delete Viewer.data();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    marketdata::SetIvraFacade(nullptr);
  }

  void SetModalDialogs(bool On) { Settings.Manager().GetProfile()->ModalDialogs = On; }
  // The row with that ID.
  table::TVyxRecord* Row(int Id) { return Rows.at(Id - 1); }

  TransactionsHostDouble Host;
  txtest::TemporarySettings Settings;
  table::VyxPtr<table::TVyxStore> Store;
  table::TVyxTable* Messages = nullptr;
  std::vector<table::TVyxRecord*> Rows;
  QStringList Seen;
  // Does not own the viewer; it turns null once the viewer has freed itself, which is how the
  // tests observe that.
  QPointer<SeenViewer> Viewer;
};

TEST_F(RecordViewer, BackNextAndTheCaptionAtTheEndsOfTheView) {
  struct Case {
    int Id;  // 0: no row
    const char* Caption;
    bool Back;
    bool Next;
  };
  const Case cases[] = {
      {0, "Record", false, false},
      {1, "Record - 1/5", false, true},
      {3, "Record - 3/5", true, true},
      {5, "Record - 5/5", true, false},
  };
  for (const Case& c : cases) {
    Viewer->SetCurrentRowValue(c.Id ? Row(c.Id) : nullptr);
    EXPECT_EQ(Viewer->Caption(), c.Caption) << c.Id;
    EXPECT_EQ(Viewer->Back()->isEnabled(), c.Back) << c.Id;
    EXPECT_EQ(Viewer->Next()->isEnabled(), c.Next) << c.Id;
  }
}

TEST_F(RecordViewer, NavigationWalksTheViewAndFollowsInsertedRows) {
  Viewer->Display(Row(4), true);
  ProcessEvents();
  EXPECT_TRUE(Viewer->isVisible());  // shown without ModalDialogs, not modal
  EXPECT_FALSE(Viewer->isModal());
  Viewer->NextClick();
  EXPECT_EQ(Viewer->CurrentRow(), Row(5));
  EXPECT_FALSE(Viewer->Next()->isEnabled());
  Viewer->NextClick();  // nothing past the end
  EXPECT_EQ(Viewer->CurrentRow(), Row(5));
  Viewer->BackClick();
  EXPECT_EQ(Viewer->CurrentRow(), Row(4));
  EXPECT_EQ(Viewer->Caption(), "Record - 4/5");
  // A row inserted before the current one moves its position.
  Messages->Insert({rtl::Variant(0)});
  // ID 0 sorts ahead of every other row, so row 4 moves from place 4 of 5 to 5 of 6. Nothing is
  // called on the viewer in between: the caption has to follow the insertion by itself.
  EXPECT_EQ(Viewer->Caption(), "Record - 5/6");
  EXPECT_TRUE(Viewer->Next()->isEnabled());
}

TEST_F(RecordViewer, RepeatedRequestsWhilePendingShowOnce) {
  SetModalDialogs(true);
  txtest::ModalScript script{forms::mrCancel};
  Viewer->Display(Row(1), false);
  Viewer->Display(Row(2), false);
  Viewer->Display(Row(3), false);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !script.Shown.empty(); }, 3000));
  // The first show has already come; the extra wait gives a wrongly repeated one time to appear
  // before the count is checked.
  QTest::qWait(50);
  ASSERT_EQ(script.Shown.size(), 1u);
  // The last request wins: row 3 is displayed, not row 1, which was asked for first.
  EXPECT_EQ(script.Shown.front().Caption, "Record - 3/5");
  EXPECT_EQ(script.Unexpected, 0);
  // Closed, it has freed itself.
  QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
  EXPECT_TRUE(Viewer.isNull());
}

TEST_F(RecordViewer, AnInteractiveRecordIsSeenHalfASecondAfterItIsShown) {
  Viewer->Display(Row(2), true);
  ProcessEvents();
  EXPECT_TRUE(Seen.isEmpty());
  EXPECT_TRUE(Viewer->UnmarkTimer()->isActive());
  EXPECT_EQ(Viewer->UnmarkTimer()->interval(), 500);
  ASSERT_TRUE(QTest::qWaitFor([&] { return !Seen.isEmpty(); }, 2000));
  EXPECT_EQ(Seen, QStringList({"2"}));
  EXPECT_FALSE(Viewer->UnmarkTimer()->isActive());
}

TEST_F(RecordViewer, ARecordShownByItselfIsSeenWhenTheUserLeavesIt) {
  Viewer->Display(Row(2), false);
  ProcessEvents();
  // Longer than the 500 ms after which an interactive record counts as seen, so a list still empty
  // shows that no such timer marked this one.
  QTest::qWait(650);
  EXPECT_TRUE(Seen.isEmpty());
  // Leaving it marks it; from then on the user navigates.
  Viewer->NextClick();
  EXPECT_EQ(Seen, QStringList({"2"}));
  // Row 2 was marked at once by the click, while row 3, now reached by navigation, is marked only
  // after its delay.
  ASSERT_TRUE(QTest::qWaitFor([&] { return Seen.size() == 2; }, 2000));
  EXPECT_EQ(Seen, QStringList({"2", "3"}));
}

TEST_F(RecordViewer, ClosingMarksTheRecordWhileConnectedAndFreesTheViewer) {
  struct Case {
    marketdata::TZarelClientState State;
    QStringList Seen;
  };
  const Case cases[] = {{marketdata::mcsConnected, {"2"}}, {marketdata::mcsDisconnected, {}}};
  for (const Case& c : cases) {
    Seen.clear();
    // The first case ends with the viewer freed, so the second needs a new one.
    if (Viewer.isNull()) Viewer = forms::CreateForm<SeenViewer>(&Seen).release();
    Host.fFacade.Connected = c.State;
    Viewer->Display(Row(2), false);
    ProcessEvents();
    Viewer->Close()->click();
    // Checked before the deferred deletion is flushed: the mark is made during the click itself,
    // and only when connected.
    EXPECT_EQ(Seen, c.Seen) << int(c.State);
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(Viewer.isNull());
  }
}

}  // namespace

}  // namespace record_viewer_test
