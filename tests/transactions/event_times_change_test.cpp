// The administrator's change of schedule event times on the simulated market:
// two events moved to a new time in a new order, one whose new entry the
// market refuses named in the report, events of different times refused, and
// a declined confirmation that keeps the dialog while connected.
#include "transactions/event_times_change.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QTextEdit>
#include <QTimeEdit>
#include <memory>

#include "connection/session/simulated_session.h"
#include "controls/tablegrid/table_grid.h"
#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "forms/task_dialog.h"
#include "marketdata/description/iface.h"
#include "marketdata/reference/accessors.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/event_times_dialog.h"
#include "transactions/mass_execution.h"
#include "transactions/transactions_test_host.h"
#include "transactions/transactions_test_kit.h"

namespace event_times_change_test {

using namespace transactions;
using zyntest::WaitUntil;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

class ChangeEventTimesOnSimulator : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  void SetUp() override {
    Start();
    ASSERT_TRUE(Logon("SIMADMIN01")) << fReports.join(u'\n').toStdString();
    fSettings.THBSettingsManager::Profile()->ConfirmTransactions = true;
    // Kept open and refreshed, as the trade-time window keeps it.
    fManager->LoadTableAndRefresh(S("TRADETIME"), nullptr, true, nullptr);
    ASSERT_TRUE(WaitUntil([&] { return Rows("TRADETIME") >= 6; })) << Rows("TRADETIME");
    Script.Ignore = [](QDialog* D) { return qobject_cast<TdlgMultipleExecute*>(D) != nullptr; };
  }
  void TearDown() override {
    fSim->ClearFaults();
    Stop();
  }

  table::TVyxRecord* ByRecId(int RecId) {
    table::TVyxTable* schedule = fManager->FindVyxTable(S("TRADETIME"));
    for (int i = 0; i < schedule->Records()->Count(); ++i)
      if (schedule->Records()->GetRecord(i)->GetDataN(S("RECID")).ToInt64() == RecId)
        return schedule->Records()->GetRecord(i);
    return nullptr;
  }
  // "TYPE@HHMMSS" of the live events (STATUS not "D") after RECID After, in RECID order.
  QStringList EventsAfter(int After) {
    table::TVyxTable* schedule = fManager->FindVyxTable(S("TRADETIME"));
    std::map<int64_t, QString> byId;
    for (int i = 0; i < schedule->Records()->Count(); ++i) {
      table::TVyxRecord* row = schedule->Records()->GetRecord(i);
      const int64_t id = row->GetDataN(S("RECID")).ToInt64();
      if (id <= After || row->GetDataN(S("STATUS")).ToString() == S("D")) continue;
      byId[id] = row->GetDataN(S("TYPE")).ToString() + u'@' + row->Format(S("TIME"));
    }
    QStringList out;
    for (const auto& [id, text] : byId) out << text;
    return out;
  }
  QString Status(int RecId) {
    table::TVyxRecord* row = ByRecId(RecId);
    return row ? row->GetDataN(S("STATUS")).ToString() : S("?");
  }

  // The script's timer needs the application, which the first test makes.
  struct Application {
    Application() { EnsureFormsApplication(); }
  } fApplication;
  TransactionsHostDouble Host;
  txtest::ModalScript Script;
};

// In the dialog: the second event put first, and the new time 13:30:00.
void SecondFirstAtHalfPastOne(QDialog* Dialog) {
  auto* change = qobject_cast<TdlgChangeEventTime*>(Dialog);
  if (!change) return;
  change->SelectRows({1});
  change->MoveUp()->trigger();
  change->NewTime()->setTime(QTime(13, 30, 0));
}

TEST_F(ChangeEventTimesOnSimulator, MovesTwoEventsToANewTimeInANewOrder) {
  table::TVyxRecord* first = ByRecId(3);
  table::TVyxRecord* second = ByRecId(4);
  ASSERT_TRUE(first && second);
  Script.Inspect = SecondFirstAtHalfPastOne;
  Script.Add(forms::mrOk);     // the dialog
  Script.Add(forms::mrClose);  // the report of the new entries
  EXPECT_TRUE(ChangeScheduleEventTimes(nullptr, fManager.get(), {first, second}, S("change %d time %[event;events]")));
  EXPECT_EQ(Script.Unexpected, 0);
  ASSERT_EQ(Script.Shown.size(), 2u);
  EXPECT_EQ(Script.Shown[1].Text, S("\"New time event\": Succeded"));
  ASSERT_TRUE(WaitUntil([&] { return EventsAfter(6).size() == 2 && Status(3) == S("D") && Status(4) == S("D"); }))
      << EventsAfter(6).join(u',').toStdString() << " " << Status(3).toStdString() << Status(4).toStdString();
  // Entered in the order of the dialog: type 6 first, then type 5.
  EXPECT_EQ(EventsAfter(6), (QStringList{S("6@13:30:00"), S("5@13:30:00")}));
  EXPECT_EQ(Status(5), S("N"));
}

TEST_F(ChangeEventTimesOnSimulator, ARefusedNewEntryIsReportedWithItsEvent) {
  fSim->Scenario("fault entry=* trans=OPR_TIME_SET result=-8 text=\"(123) Refused by the test\"");
  QString details;
  Script.Inspect = [&](QDialog* Dialog) {
    SecondFirstAtHalfPastOne(Dialog);
    if (qobject_cast<forms::TTaskDialog*>(Dialog))
      for (const QTextEdit* memo : Dialog->findChildren<QTextEdit*>()) details += memo->toPlainText() + u'\n';
  };
  Script.Add(forms::mrOk);
  Script.Add(forms::mrClose);
  EXPECT_FALSE(ChangeScheduleEventTimes(nullptr, fManager.get(), {ByRecId(3), ByRecId(4)}, S("change %d events")));
  ASSERT_EQ(Script.Shown.size(), 2u);
  EXPECT_EQ(Script.Shown[1].Text, S("\"New time event\": Executed with errors"));
  // The first new entry (type 6, the one moved up) was refused: its event is named.
  EXPECT_TRUE(details.contains(S("6 FNDT/SMST// 13:30:00: (123) Refused by the test"))) << details.toStdString();
  ASSERT_TRUE(WaitUntil([&] { return EventsAfter(6).size() == 1; })) << EventsAfter(6).join(u',').toStdString();
  EXPECT_EQ(EventsAfter(6), QStringList{S("5@13:30:00")});
}

TEST_F(ChangeEventTimesOnSimulator, ARefusedDeletionKeepsItsEventAndEntersNoCopy) {
  fSim->Scenario("fault entry=* trans=OPR_TIME_RESET result=-8 text=\"(121) Refused by the test\"");
  Script.Inspect = SecondFirstAtHalfPastOne;
  Script.Add(forms::mrOk);     // the dialog
  Script.Add(forms::mrClose);  // the report of the deletions
  Script.Add(forms::mrClose);  // the one new entry's own reply
  EXPECT_FALSE(ChangeScheduleEventTimes(nullptr, fManager.get(), {ByRecId(3), ByRecId(4)}, S("change %d events")));
  ASSERT_EQ(Script.Shown.size(), 3u);
  EXPECT_EQ(Script.Shown[1].Text, S("\"Delete time event\": Executed with errors"));
  ASSERT_TRUE(WaitUntil([&] { return EventsAfter(6).size() == 1; })) << EventsAfter(6).join(u',').toStdString();
  // The event whose deletion failed (the first sent, RECID 3) is still there, once.
  EXPECT_EQ(Status(3), S("N"));
  EXPECT_EQ(Status(4), S("D"));
  EXPECT_EQ(EventsAfter(6), QStringList{S("6@13:30:00")});
}

TEST_F(ChangeEventTimesOnSimulator, EventsOfDifferentTimesAreRefused) {
  Script.Add(forms::mrOk);
  EXPECT_FALSE(ChangeScheduleEventTimes(nullptr, fManager.get(), {ByRecId(1), ByRecId(3)}, S("change")));
  ASSERT_EQ(Script.Shown.size(), 1u);
  EXPECT_EQ(Script.Shown[0].Text, S("All selected events must have the same time"));
}

TEST_F(ChangeEventTimesOnSimulator, DecliningWhileConnectedKeepsTheDialogWithItsOrder) {
  table::TVyxTable* schedule = fManager->FindVyxTable(S("TRADETIME"));
  std::vector<std::unique_ptr<table::TVyxParams>> sets;
  std::vector<table::TVyxParams*> list;
  for (const int id : {3, 4, 5}) {
    auto set = std::make_unique<table::TVyxParams>();
    for (const char* name : {"TIME", "TYPE", "MARKETID", "BOARDID", "RECID"})
      set->Put(S(name), ByRecId(id)->GetDataN(S(name)));
    list.push_back(set.get());
    sets.push_back(std::move(set));
  }
  TdlgChangeEventTime dialog;
  dialog.SetConfirmation(S("change %d time %[event;events]"));
  dialog.SetEvents(fManager->Principal(), list, fManager->Market()->TradeTimeTable());
  dialog.resize(760, 300);
  dialog.show();
  dialog.SelectRows({1, 2});
  dialog.MoveTop()->trigger();
  dialog.NewTime()->setTime(QTime(13, 30, 0));
  SaveScreenshot(&dialog, S("change_event_times.png"));
  Script.Add(forms::mrNo);
  dialog.OkClick();
  ASSERT_EQ(Script.Shown.size(), 1u);
  EXPECT_TRUE(dialog.isVisible());
  EXPECT_EQ(dialog.result(), 0);
  std::vector<int64_t> ids;
  for (table::TVyxRecord* row : dialog.ShownRows()) ids.push_back(row->GetDataN(S("RECID")).ToInt64());
  EXPECT_EQ(ids, (std::vector<int64_t>{4, 5, 3}));
  EXPECT_EQ(schedule->Records()->Count(), Rows("TRADETIME"));
}

}  // namespace

}  // namespace event_times_change_test
