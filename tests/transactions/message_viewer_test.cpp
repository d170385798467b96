// The message viewer: one text for a sliced message, Back and Next over
// first slices only, the receiver and time captions, and Reply and Forward
// handing the send dialog what it needs.
#include "transactions/message_viewer.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <cstdlib>
#include <QCheckBox>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>

#include "forms/forms_test_helpers.h"
#include "marketdata/library/facade_calls.h"
#include "table/params.h"
#include "table/record.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "transactions/transactions_test_host.h"
#include "transactions/transactions_test_kit.h"

namespace message_viewer_test {

using namespace transactions;

namespace {

// Notes what the viewer hands over for sending instead of opening a dialog. Only TOUSER and
// MESSAGE are looked up, in that order, and an absent parameter leaves no entry, so Sent also
// shows which of the two a click did not pass.
class Host : public IMessageViewerHost {
public:
  void SendBCMessage(const table::TVyxParams& Params) override {
    for (const char* name : {"TOUSER", "MESSAGE"})
      if (const table::TVyxParam* p = Params.Find(QLatin1String(name)))
        Sent << QLatin1String(name) + QLatin1Char('=') + p->Value().ToString();
  }
  void SetMessageViewEnabled(bool Enabled) override { ViewEnabled = Enabled; }
  foundation::ISignalManager* MessageSignals() override { return nullptr; }
  controls::TVyxBrowseAction* MessagesAction() override { return nullptr; }
  QStringList Sent;
  bool ViewEnabled = true;
};

class MessageViewer : public ::testing::Test {
protected:
  // The facade and the host are set before Instance is asked for the viewer, so the viewer does
  // not start without them.
  void SetUp() override {
    EnsureFormsApplication();
    marketdata::SetIvraFacade(&Hosting.fFacade);
    TdlgViewMessage::SetHost(&Main);
    static int stores = 0;
    Store.reset(new table::TVyxStore(QStringLiteral("MessageViewer%1").arg(++stores)));
    Messages = Store->Tables()->Add(QStringLiteral("BCMESSAGES"));
    // The order matters: Add below fills the columns by position, with URGENCY sixth and MSGTEXT
    // last.
    for (const char* c : {"FROMUSER", "TOUSER", "TOFIRM", "TOEXCHANGE", "MSGTIME", "URGENCY", "MSGTEXT"})
      Messages->Columns()->Add(QLatin1String(c), table::dtAnsiString)->SetLength(256);
    Viewer = TdlgViewMessage::Instance(nullptr);
  }
  // The viewer goes first, while the store, host and facade are still alive; they are members and
  // die only after TearDown. Objects waiting for deferred deletion are then deleted by hand, as no
  // event loop runs here, and the global pointers to the fixture's members are cleared before
  // those members go.
  void TearDown() override {
    delete Viewer.data();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    TdlgViewMessage::SetHost(nullptr);
    marketdata::SetIvraFacade(nullptr);
  }
  table::TVyxRecord* Add(std::initializer_list<const char*> Values) {
    table::TVyxRowValues row;
    for (const char* v : Values) row.push_back(v ? rtl::Variant(QString::fromUtf8(v)) : rtl::Variant::Null());
    return Messages->Insert(row);
  }

  TransactionsHostDouble Hosting;
  txtest::TemporarySettings Settings;
  Host Main;
  table::VyxPtr<table::TVyxStore> Store;
  table::TVyxTable* Messages = nullptr;
  // Becomes null by itself if the viewer is deleted elsewhere, so the delete in TearDown cannot
  // hit a dead object.
  QPointer<TdlgViewMessage> Viewer;
};

}  // namespace

// Next from the first slice passes the two other slices and lands on the following message; Back
// returns to the first slice, not the last. At either end of the table the button for that
// direction is disabled.
TEST_F(MessageViewer, ShowsASlicedMessageAsOneTextAndStepsOverItsSlices) {
  table::TVyxRecord* before = Add({"U1", "U9", nullptr, nullptr, "09:59", nullptr, "before"});
  table::TVyxRecord* first = Add({"U2", "U9", nullptr, nullptr, "10:00", "U", "[01/03]Trading "});
  Add({"U2", "U9", nullptr, nullptr, "10:01", "U", "[02/03]halts "});
  table::TVyxRecord* third = Add({"U2", "U9", nullptr, nullptr, "10:02", "U", "[03/03]at noon"});
  table::TVyxRecord* after = Add({"U3", nullptr, nullptr, "SIMX", "10:03", nullptr, "after"});
  EXPECT_EQ(TdlgViewMessage::Instance(nullptr), Viewer.data());
  Viewer->SetCurrentRowValue(first);
  EXPECT_EQ(Viewer->Memo()->toPlainText(), QStringLiteral("Trading halts at noon"));
  EXPECT_EQ(Viewer->SenderText()->text(), QStringLiteral("U2"));
  EXPECT_EQ(Viewer->ReaderText()->text(), QStringLiteral("U9"));
  EXPECT_EQ(Viewer->TimeText()->text(), QStringLiteral("10:00"));
  // isHidden is asked because the viewer is not shown in this test; isVisible would be false for a
  // child of a window that is not on screen.
  EXPECT_FALSE(Viewer->Urgency()->isHidden());
  EXPECT_TRUE(Viewer->Reply()->isEnabled());
  EXPECT_EQ(Viewer->TimeCaption()->text(), QStringLiteral("Received:"));
  Viewer->NextClick();
  EXPECT_EQ(Viewer->CurrentRow(), after);
  EXPECT_FALSE(Viewer->Next()->isEnabled());
  Viewer->BackClick();
  EXPECT_EQ(Viewer->CurrentRow(), first);
  Viewer->BackClick();
  EXPECT_EQ(Viewer->CurrentRow(), before);
  EXPECT_FALSE(Viewer->Back()->isEnabled());
  // Shown from its last slice, the message still reads whole, timed by its first.
  Viewer->SetCurrentRowValue(third);
  EXPECT_EQ(Viewer->Memo()->toPlainText(), QStringLiteral("Trading halts at noon"));
  EXPECT_EQ(Viewer->TimeText()->text(), QStringLiteral("10:00"));
}

// Each case adds one more row and shows it. With no receiver the reader is "All", and with only an
// exchange it is that exchange's firms, such as "SIMX firms". The caption is tied to the Reply
// button: "Received:" where a reply is possible, "Sent:" otherwise.
TEST_F(MessageViewer, NoReplyToAllToSystemOrToOneselfAndTheTimeIsThenSent) {
  struct Case {
    const char* From;
    const char* ToUser;
    const char* ToExchange;
    const char* Reader;
    bool Reply;
  };
  const Case cases[] = {{"U2", "U9", nullptr, "U9", true},
                        {"System", "U9", nullptr, "U9", false},
                        {"U2", nullptr, nullptr, "All", false},
                        {"U2", nullptr, "SIMX", "SIMX firms", false}};
  for (const Case& c : cases) {
    Viewer->SetCurrentRowValue(Add({c.From, c.ToUser, nullptr, c.ToExchange, "10:00", nullptr, "hello"}));
    EXPECT_EQ(Viewer->ReaderText()->text(), QLatin1String(c.Reader)) << c.From;
    EXPECT_EQ(Viewer->Reply()->isEnabled(), c.Reply) << c.From;
    EXPECT_EQ(Viewer->TimeCaption()->text(), c.Reply ? QStringLiteral("Received:") : QStringLiteral("Sent:"));
  }
}

// Starts from the second slice to show that Forward passes the whole text, not the row's own part.
// Sent must match exactly, which also proves that the reply carried no MESSAGE and the forward no
// TOUSER.
TEST_F(MessageViewer, ReplyNamesTheSenderAndForwardTheJoinedText) {
  Add({"U2", "U9", nullptr, nullptr, "10:00", nullptr, "[01/02]long "});
  table::TVyxRecord* second = Add({"U2", "U9", nullptr, nullptr, "10:01", nullptr, "[02/02]text"});
  Viewer->SetCurrentRowValue(second);
  Viewer->ReplyClick();
  Viewer->ForwardClick();
  EXPECT_EQ(Main.Sent, (QStringList{"TOUSER=U2", "MESSAGE=long text"}));
  Viewer->WordWrap()->click();
  EXPECT_EQ(Viewer->Memo()->lineWrapMode(), QPlainTextEdit::NoWrap);
}

TEST_F(MessageViewer, Screenshot) {
  // GTEST_SKIP returns from the test, so no picture is written unless the variable is set.
  if (std::getenv("VYX_SCREENSHOTS") == nullptr) GTEST_SKIP() << "VYX_SCREENSHOTS not set";
  Add({"SIMTRADER02", "SIMTRADER01", nullptr, nullptr, "10:00:00", "U",
       "[01/02]The morning session opens at 10:00 as usual; the auction of the new bond issue starts at 11:30 "});
  Add({"SIMTRADER02", "SIMTRADER01", nullptr, nullptr, "10:00:00", "U", "[02/02]and closes at 12:00. Please check your limits."});
  Viewer->SetCurrentRowValue(Messages->DefaultView()->Records()->GetItem(0));
  Viewer->show();
  // Lets the show and layout events run before the window is grabbed.
  QApplication::processEvents();
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  // The folder is made first because saving a picture does not create one.
  QDir().mkpath(folder);
  EXPECT_TRUE(Viewer->grab().save(folder + QStringLiteral("/message_viewer.png")));
}

}  // namespace message_viewer_test
