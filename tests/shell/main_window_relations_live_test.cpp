// The main window's firm list, value-set files and offline-folder check on
// the window itself: the completion of the lower-level firms query against
// the simulated trading system, the external value-set files read again when
// the last of their tables' loads completes, and the offline-folder check
// that an online session skips.
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include "connection/library/jobs.h"
#include "connection/session/facade.h"
#include "main_window_test_kit.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/valuesets/external_value_set.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace shell {
namespace relations_live_test {

QString S(const char* Text) { return QString::fromUtf8(Text); }
rtl::Variant V(const char* Text) { return rtl::Variant(S(Text)); }

// Opens up two protected members to the tests. The firms are returned as a copy, so a list taken
// before a reply does not change with it.
class FirmsWindow : public TfmBaseMain {
public:
  FirmsWindow(TMainWindowNeighbours Neighbours, TInterfaceBehaviour Behaviour) : TfmBaseMain(std::move(Neighbours)) {
    SetGUIBehaviour(Behaviour);
  }
  QStringList LowerLevelFirms() const { return *fLowerLevelFirms; }
  bool Reordering() const { return FirmReordering; }
};

class MainWindowFirms : public ::testing::Test {
protected:
  void Start(TInterfaceBehaviour Behaviour) {
    // Called from each test rather than from SetUp, because the switches differ by test and have
    // to be known when the window is built.
    Kit.MakeWindow = [Behaviour](TMainWindowNeighbours Neighbours) -> std::unique_ptr<TfmBaseMain> {
      return forms::CreateForm<FirmsWindow>(std::move(Neighbours), Behaviour);
    };
    Kit.Start();
    Window = static_cast<FirmsWindow*>(Kit.Window.get());
  }
  // The reply of a query, as the facade completes it: the rows of FIRMS.
  std::unique_ptr<connection::TZarelLoadTableJob> FirmsReply(bool Success) {
    // The real load comes first, so that the FIRMS table holds its rows by the time the reply is
    // handed over.
    connection::TIvraManager* facade = Window->IvraManagerObject();
    bool loaded = false;
    facade->LoadTable(S("FIRMS"), nullptr, true, [&loaded](void*, marketdata::TZarelParamedJob*) { loaded = true; },
                      marketdata::tltLoad, 0);
    EXPECT_TRUE(zyntest::WaitUntil([&] { return loaded; }));
    // This job is not sent through the facade: it is made here and given its outcome by hand,
    // which lets a test choose between success and refusal over the same rows. The caller owns it.
    auto job = std::make_unique<connection::TZarelLoadTableJob>(facade->FindTable(S("FIRMS")), nullptr,
                                                                 true, marketdata::tltInfoRequest);
    if (Success)
      job->SetResult(true, 0, QString(), QString(), QString());
    else
      job->Failed(-8, S("EZynError"), S("(5) Query refused"), S("ZynOpenTable"));
    return job;
  }
  // Builds the expected list: the user's own firm first, then the others in row order, each once.
  // With the user in B and rows A, B, C the result is B, A, C.
  QStringList FirmsOfTheTable() {
    QStringList firms{Window->IvraManagerObject()->FirmID()};
    table::TVyxTable* tbl = Window->IvraManagerObject()->FindVyxTable(S("FIRMS"));
    table::TVyxColumn* id = tbl->Columns()->Find(S("FIRMID"));
    for (int i = 0; i < tbl->Records()->Count(); ++i) {
      const QString firm = table::AsString(tbl->Records()->GetRecord(i), id);
      if (!firms.contains(firm)) firms << firm;
    }
    return firms;
  }

  // The kit owns the window; the pointer below is null until Start and points into the kit
  // afterwards.
  mwtest::MainWindowKit Kit;
  FirmsWindow* Window = nullptr;
};

TEST_F(MainWindowFirms, TheLowerLevelFirmsOfAClearingFirmFilterComeFromTheReply) {
  Start({foundation::ibClearingFirmFilter});
  ASSERT_TRUE(Kit.Logon()) << Kit.Reports.join(u'\n').toStdString();
  ASSERT_FALSE(Window->IsAdministrator());
  table::TVyxParam* filter = Window->FirmFilter();
  // A foreign firm in an enabled filter makes the effect visible: a failed reply has to leave it,
  // a good one has to replace it.
  filter->SetValue(V("SOMEFIRM"));
  filter->SetEnabled(true);

  std::unique_ptr<connection::TZarelLoadTableJob> failed = FirmsReply(false);
  // The completion is called directly with the failed job, before any good reply, so the list is
  // still empty from the start.
  Window->LowerLevelFirmsLoaded(nullptr, failed.get());
  EXPECT_TRUE(Window->LowerLevelFirms().isEmpty()) << "a failed query changes nothing";
  EXPECT_EQ(filter->Value().ToString(), S("SOMEFIRM"));

  std::unique_ptr<connection::TZarelLoadTableJob> reply = FirmsReply(true);
  Window->LowerLevelFirmsLoaded(nullptr, reply.get());
  const QStringList expected = FirmsOfTheTable();
  ASSERT_GT(expected.size(), 1) << "the market has more firms than the user's";
  EXPECT_EQ(Window->LowerLevelFirms(), expected);
  // A good reply also puts the filter back to the user's own firm and switches it off. The
  // reordering flag has to be down again by the end.
  EXPECT_EQ(filter->Value().ToString(), Window->IvraManagerObject()->FirmID());
  EXPECT_FALSE(filter->Enabled());
  EXPECT_FALSE(Window->Reordering());
}

TEST_F(MainWindowFirms, WithoutTheClearingFirmFilterTheReplyIsIgnored) {
  Start({});
  ASSERT_TRUE(Kit.Logon()) << Kit.Reports.join(u'\n').toStdString();
  std::unique_ptr<connection::TZarelLoadTableJob> reply = FirmsReply(true);
  Window->LowerLevelFirmsLoaded(nullptr, reply.get());
  // The reply is a successful one with rows, so only the absent switch can keep the list empty.
  EXPECT_TRUE(Window->LowerLevelFirms().isEmpty());
}

TEST_F(MainWindowFirms, AnOnlineSessionSkipsTheOfflineFolderCheck) {
  Start({});
  ASSERT_TRUE(Kit.Logon()) << Kit.Reports.join(u'\n').toStdString();
  // Has no answers prepared; it is there to record any form that the check might open.
  txtest::ModalScript none;
  Window->OfflineFolderSettingChanged();
  // A plain pause of 50 ms, since the condition is never true. A form or a logon that was only
  // queued gets time to show itself before the checks.
  zyntest::WaitUntil([] { return false; }, std::chrono::milliseconds(50));
  EXPECT_TRUE(none.Shown.empty());
  EXPECT_EQ(Window->IvraManagerObject()->State(), marketdata::mcsConnected) << "no new logon queued";
}

// The external value sets of the window over a file each: match references
// read automatically, and a set whose automatic loading is off.
class MainWindowValueSetFiles : public ::testing::Test {
protected:
  // There is no logon here, so the store gets its tables by hand: a board that the file lines
  // refer to, and one table for each value set.
  void SetUp() override {
    Kit.Start();
    table::TVyxStore* store = Kit.Window->MainStore();
    table::TVyxTable* boards = store->Tables()->Add(S("BOARDS"));
    boards->Columns()->Add(S("BOARDID"), table::dtAnsiString)->SetLength(4);
    boards->SetPrimaryKey(S("BOARDID"));
    boards->Insert({V("TQBR")});
    for (const char* name : {"SYS_AUTOREFS", "SYS_HANDREFS"}) {
      table::TVyxTable* tbl = store->Tables()->Add(S(name));
      tbl->Columns()->Add(S("SECBOARD"), table::dtAnsiString)->SetLength(4);
      tbl->Columns()->Add(S("MATCHREF"), table::dtAnsiString)->SetLength(10);
    }
    Auto = AddSet(marketdata::vstMatchRefs, "SYS_AUTOREFS", "auto.txt", true);
    Hand = AddSet(marketdata::vstCpTrdAccs, "SYS_HANDREFS", "hand.txt", false);
  }
  marketdata::TExternalValueSet* AddSet(marketdata::TValueSetType Id, const char* Table, const char* File, bool Auto) {
    auto set = std::make_unique<marketdata::TExternalValueSet>(Id, S(Table), S(Table), S("MATCHREF"), S("MATCHREF"),
                                                                S("MATCHREF"), QString(), false);
    // Taken before the set is moved into the window's collection, which owns it from then on. The
    // fixture's pointers therefore depend on the kit's window.
    marketdata::TExternalValueSet* result = set.get();
    Kit.Window->ValueSets()->Add(std::move(set));
    // Each line is a board and a reference with a tab between them, matching the table's two
    // columns, so this file gives 2 rows.
    Write(File, "TQBR\tREF1\nTQBR\tREF2\n");
    result->SetFileName(fFolder.filePath(S(File)));
    // Auto is the parameter here and hides the member of the same name.
    result->SetAutoLoad(Auto);
    return result;
  }
  // Replaces the whole content, so a shorter text leaves no old lines behind. A failed open ends
  // only this helper, not the calling test, though it is reported as a failure.
  void Write(const char* File, const char* Text) {
    QFile file(fFolder.filePath(S(File)));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(Text);
  }
  int Rows(const char* Table) { return Kit.Window->MainStore()->Tables()->FindTable(S(Table))->Records()->Count(); }

  // Declared before the kit and so destroyed after it: the files exist for as long as the window
  // that reads them.
  QTemporaryDir fFolder;
  mwtest::MainWindowKit Kit;
  marketdata::TExternalValueSet* Auto = nullptr;
  marketdata::TExternalValueSet* Hand = nullptr;
};

TEST_F(MainWindowValueSetFiles, TheLastCompletedTableLoadReadsTheAutomaticFilesOnce) {
  TfmBaseMain* w = Kit.Window.get();
  txtest::ModalScript none;
  // Starts the count of pending loads afresh. Two are queued, the first completion leaves 1 and
  // the second 0, and reaching 0 is what triggers the reading.
  w->ResetExternalValueSetLoads();
  w->ExternalValueSetTableQueued();
  w->ExternalValueSetTableQueued();
  w->ExternalValueSetTableLoaded();
  EXPECT_EQ(Rows("SYS_AUTOREFS"), 0) << "one load is still pending";
  w->ExternalValueSetTableLoaded();
  EXPECT_EQ(Rows("SYS_AUTOREFS"), 2);
  EXPECT_EQ(Rows("SYS_HANDREFS"), 0) << "its automatic loading is off";
  EXPECT_EQ(w->PendingValueSetLoads(), 0);
  // A late completion with nothing pending reads nothing again.
  Write("auto.txt", "TQBR\tREF1\n");
  // The count stays at 0 and does not go negative, which would upset the next round of loads. The
  // file now has one line, so the 2 rows show that it was not read.
  w->ExternalValueSetTableLoaded();
  EXPECT_EQ(Rows("SYS_AUTOREFS"), 2);
  EXPECT_EQ(w->PendingValueSetLoads(), 0);
  // Asked directly, the file is read as it is now.
  w->ReloadExternalValueSets();
  // Reading replaces the rows instead of adding to them: 1 row, not 3.
  EXPECT_EQ(Rows("SYS_AUTOREFS"), 1);
  EXPECT_TRUE(none.Shown.empty());
}

}  // namespace relations_live_test
}  // namespace shell
