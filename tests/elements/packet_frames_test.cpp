// The message and firm-limit packet pages on plain packet tables: TOALL
// derived from the addressees and kept out of files, the firm-limit flags an
// imported row lacks, the firm-limit row refused without its limit, the sort
// order a closed page leaves to the next; and the firm-limit dialog in packet
// mode and outside it on the simulated market's store without a connection.
#include "elements/packet_frames.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>

#include "controls/edit/number_edit.h"
#include "controls/tablegrid/table_grid.h"
#include "elements/firm_frames.h"
#include "elements/order_entry_kit.h"
#include "elements/time_frames.h"
#include "foundation/settings/engine_settings.h"
#include "marketdata/import/trading_system_import.h"
#include "table/column.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/packet_kinds.h"

namespace packet_frames_test {

using namespace elements;

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

struct NotedDialogs : marketdata::IImportDialogs {
  bool AskContinue(const QString&, const QString& Text, bool&) override {
    Texts.append(Text);
    return true;
  }
  void ShowError(const QString&, const QString& Text) override { Texts.append(Text); }
  void ShowInformation(const QString&, const QString&) override {}
  QStringList Texts;
};

class PacketFramesTest : public ::testing::Test {
protected:
  PacketFramesTest() : fStore(new table::TVyxStore(S("HB"))) {
    EnsureFormsApplication();
    fMessages = fStore->Tables()->Add(S("SYS_PKT_MESSAGE_SEND"));
    for (const char* name : {"USERIDTO", "FIRMIDTO", "EXCHANGE", "TOALL", "MESSAGE"})
      fMessages->Columns()->Add(S(name), table::dtAnsiString)->SetLength(name[0] == 'M' ? 200 : 12);
    fMessages->Columns()->Add(S("SYS_ENTRYSTATUS"), table::dtChar)->SetLength(1);
    fLimits = fStore->Tables()->Add(S("SYS_PKT_SET_LIMIT1"));
    for (const char* name : {"FIRMID", "CURRCODE", "TAG", "BANKACCID", "LIMIT1SET", "ALLOWBREACH"})
      fLimits->Columns()->Add(S(name), table::dtAnsiString)->SetLength(12);
    fLimits->Columns()->Add(S("LIMIT1"), table::dtInt64);
    fLimits->Columns()->Add(S("SYS_ENTRYSTATUS"), table::dtChar)->SetLength(1);
    TfrmSetLimit1Packet::ForgetSortOrder();
  }
  ~PacketFramesTest() override { TfrmSetLimit1Packet::ForgetSortOrder(); }

  template <class T>
  std::unique_ptr<T> Page(table::TVyxTable* Table) {
    auto page = std::make_unique<T>(nullptr, nullptr, S("X"), transactions::TIvraImporterClass());
    page->SetupGrid(Table);
    page->SetupColumns({});
    return page;
  }

  QString Write(const char* Bytes) {
    const QString name = fDir.filePath(S("in.txt"));
    QFile file(name);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(Bytes);
    return name;
  }

  txtest::TemporarySettings fSettings;
  QTemporaryDir fDir;
  std::unique_ptr<table::TVyxStore> fStore;
  table::TVyxTable* fMessages;
  table::TVyxTable* fLimits;
};

TEST_F(PacketFramesTest, MessageRowsAreForEverybodyOnlyWithoutAnAddressee) {
  struct Case {
    const char* Column;
    const char* Value;
    const char* ToAll;
  };
  const Case cases[] = {
      {"", "", "Y"},          {"FIRMIDTO", "MC0001", "N"}, {"USERIDTO", "U1", "N"},
      {"EXCHANGE", "MMVB", "N"}, {"FIRMIDTO", "   ", "Y"},
  };
  auto page = Page<TfrmSendMessagePacket>(fMessages);
  for (const Case& c : cases) {
    table::TVyxParams params;
    params.Put(S("MESSAGE"), S("hello"));
    if (*c.Column) params.Put(S(c.Column), S(c.Value));
    table::VyxPtr<table::TVyxRecord> row(fMessages->NewRow(true));
    page->ParamsToRecord(&params, row.get());
    EXPECT_EQ(row->GetDataN(S("TOALL")).ToString(), S(c.ToAll)) << c.Column << "=" << c.Value;
  }
  // A file row with only a text is for everybody as well.
  NotedDialogs dialogs;
  page->LoadPacket(Write("FIRMIDTO\tMESSAGE\r\n\thi all\r\nMC0002\thi you\r\n"), transactions::pffTab, &dialogs);
  ASSERT_EQ(fMessages->Records()->Count(), 2) << dialogs.Texts.join(u'|').toStdString();
  EXPECT_EQ(fMessages->Records()->GetRecord(0)->GetDataN(S("TOALL")).ToString(), S("Y"));
  EXPECT_EQ(fMessages->Records()->GetRecord(1)->GetDataN(S("TOALL")).ToString(), S("N"));
}

TEST_F(PacketFramesTest, MessageFilesNeverCarryTheBroadcastFlag) {
  auto page = std::make_unique<TfrmSendMessagePacket>(nullptr, nullptr, S("MESSAGE_SEND"),
                                                      transactions::TIvraImporterClass());
  page->SetupGrid(fMessages);
  page->SetupColumns({S("FIRMIDTO"), S("TOALL"), S("TOALL.TEXT"), S("MESSAGE")});
  QStringList exported;
  page->GetExportColumns(exported);
  EXPECT_EQ(exported, QStringList({S("FIRMIDTO"), S("MESSAGE")}));
}

TEST_F(PacketFramesTest, ImportedLimitRowsTakeTheFlagsTheyLackAndNeedTheirLimit) {
  struct Case {
    const char* Name;
    const char* File;
    const char* Limit1Set;
    const char* AllowBreach;
    const char* Told;
  };
  const Case cases[] = {
      {"no flags", "FIRMID\tCURRCODE\tTAG\tBANKACCID\tLIMIT1\r\nMC1\tSUR\tEQTV\tB1\t500\r\n", "Y", "Y", ""},
      {"flags given",
       "FIRMID\tCURRCODE\tTAG\tBANKACCID\tLIMIT1\tLIMIT1SET\tALLOWBREACH\r\nMC1\tSUR\tEQTV\tB1\t500\tN\tN\r\n", "N",
       "N", ""},
      {"a column of another kind", "FIRMID\tCURRCODE\tTAG\tBANKACCID\tLIMIT1\tWHAT\r\nMC1\tSUR\tEQTV\tB1\t5\tx\r\n", "Y",
       "Y", ""},
      {"no limit", "FIRMID\tCURRCODE\tTAG\tBANKACCID\r\nMC1\tSUR\tEQTV\tB1\r\n", nullptr, nullptr,
       "'LIMIT1' column value missing"},
      {"blank firm", "FIRMID\tCURRCODE\tTAG\tBANKACCID\tLIMIT1\r\n \tSUR\tEQTV\tB1\t5\r\n", nullptr, nullptr,
       "'FIRMID' column value missing"},
  };
  for (const Case& c : cases) {
    fLimits->Records()->Clear();
    auto page = Page<TfrmSetLimit1Packet>(fLimits);
    NotedDialogs dialogs;
    page->LoadPacket(Write(c.File), transactions::pffTab, &dialogs);
    if (!c.Limit1Set) {
      EXPECT_EQ(fLimits->Records()->Count(), 0) << c.Name;
      EXPECT_TRUE(dialogs.Texts.join(u'|').contains(S(c.Told))) << c.Name << ": "
                                                                 << dialogs.Texts.join(u'|').toStdString();
      continue;
    }
    ASSERT_EQ(fLimits->Records()->Count(), 1) << c.Name << ": " << dialogs.Texts.join(u'|').toStdString();
    table::TVyxRecord* row = fLimits->Records()->GetRecord(0);
    EXPECT_EQ(row->GetDataN(S("LIMIT1SET")).ToString(), S(c.Limit1Set)) << c.Name;
    EXPECT_EQ(row->GetDataN(S("ALLOWBREACH")).ToString(), S(c.AllowBreach)) << c.Name;
  }
}

TEST_F(PacketFramesTest, LimitPagesSortByLimitDescendingUntilAPageIsClosedSortedOtherwise) {
  for (int limit : {10, 30, 20})
    fLimits->Insert({S("MC1"), S("SUR"), S("EQTV"), S("B1"), S("Y"), S("Y"), int64_t(limit), rtl::Variant::Null()});
  {
    auto page = Page<TfrmSetLimit1Packet>(fLimits);
    EXPECT_EQ(page->GetSortOrder(), S("LIMIT1 desc"));
    table::TVyxView* view = page->Grid()->View();
    EXPECT_EQ(view->Records()->GetItem(0)->GetDataN(S("LIMIT1")).ToInt64(), 30);
    view->SetOrderBy(S("FIRMID,LIMIT1"));
  }
  EXPECT_EQ(TfrmSetLimit1Packet::RememberedSortOrder(), S("FIRMID,LIMIT1"));
  auto next = Page<TfrmSetLimit1Packet>(fLimits);
  EXPECT_EQ(next->Grid()->View()->Records()->GetItem(0)->GetDataN(S("LIMIT1")).ToInt64(), 10);
}

class SetFirmLimitDialogTest : public ::testing::Test, protected elementstest::OrderEntryTest {
protected:
  void SetUp() override { RegisterSetFirmLimitDialog(); }
  std::unique_ptr<TdlgTransSetFirmLimitExternal> Open(transactions::TDialogMode Mode, table::TVyxParams* Shown) {
    std::unique_ptr<TdlgTransSetFirmLimitExternal> dialog(static_cast<TdlgTransSetFirmLimitExternal*>(
        transactions::CreateHBDialog(S(TdlgTransSetFirmLimitExternal::kClassName), nullptr, nullptr,
                                     Session.store.get(), nullptr, Mode)));
    dialog->RestoreParams(Shown);
    return dialog;
  }
};

TEST_F(SetFirmLimitDialogTest, ChoosesTheFirmOnlyInPacketModeAndSendsTheShownFirmOtherwise) {
  foundation::HBSettings()->Profile()->NamesInsteadOfIds = false;
  table::TVyxParams shown;
  shown.Put(S("FIRMID"), S("MC0001"));
  shown.Put(S("TAG"), S("EQTV"));
  shown.Put(S("CURRCODE"), S("SUR"));
  shown.Put(S("BANKACCID"), S("B1"));
  shown.Put(S("LIMIT1"), int64_t(700));

  auto entered = Open(transactions::dmEnter, &shown);
  EXPECT_TRUE(entered->frmFirm->isHidden());
  EXPECT_FALSE(entered->edFirm->isHidden());
  EXPECT_TRUE(entered->edFirm->isReadOnly());
  EXPECT_EQ(entered->edFirm->text(), S("MC0001"));
  EXPECT_TRUE(entered->edFirm->font().bold());
  EXPECT_TRUE(entered->Limit->ExternalLimit());
  EXPECT_EQ(entered->Limit->SetLimitName(), S("LIMIT1SET"));
  EXPECT_EQ(entered->Limit->Limit->text(), S("Internal limit:"));
  EXPECT_EQ(entered->DefaultTransName(), S("SET_LIMIT1"));
  EXPECT_EQ(entered->ConfirmPrompt(), S("change firm external limit by money"));
  EXPECT_TRUE(entered->ConfirmAction(transactions::dmEnter).isEmpty());
  // The hidden firm frame neither holds OK back nor sends a firm of its own.
  EXPECT_TRUE(entered->InputAccepted());
  table::TVyxParams gathered;
  entered->GatherParams(&gathered);
  EXPECT_EQ(gathered.Get(S("FIRMID")).ToString(), S("MC0001"));
  EXPECT_EQ(gathered.Get(S("LIMIT1")).ToString(), S("700"));
  EXPECT_EQ(gathered.Get(S("TAG")).ToString(), S("EQTV"));
  ASSERT_NE(gathered.Find(S("LIMIT1SET")), nullptr);

  auto packet = Open(transactions::dmPacket, &shown);
  EXPECT_FALSE(packet->frmFirm->isHidden());
  EXPECT_TRUE(packet->edFirm->isHidden());
  EXPECT_TRUE(packet->Firm->isHidden());
}

}  // namespace
}  // namespace packet_frames_test
