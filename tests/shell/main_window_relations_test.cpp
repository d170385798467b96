// The main window's firm lists and relations on a small store of their own:
// the lower-level firms built from a query's reply, the fields of the firm
// master's details renamed where their tables have the column, and the
// modules' small helpers (checked lists, option bits, plug-in panels).
#include <QStandardItemModel>
#include <QStringList>
#include <QWidget>
#include <gtest/gtest.h>
#include <memory>

#include "controls/actions/context_action.h"
#include "controls/actions/display_actions.h"
#include "forms/forms_test_helpers.h"
#include "rtl/ref.h"
#include "shell/main_window.h"
#include "shell/plugin_panel.h"
#include "table/record.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "windows/relations.h"

namespace shell {
namespace relations_test {

// Every fixture here is made by hand, and the helpers under test are called directly, so no main
// window is created. Most tests run a table of cases that pairs an input with its expected result.
// The rename test instead works on FirmRelations, which keeps the actions, the store and the firm
// master together so that a detail can be matched with its table. The plug-in test follows a
// reference count from storing a plug-in to the destruction of its panel.
QString S(const char* Text) { return QString::fromUtf8(Text); }
rtl::Variant V(const char* Text) { return rtl::Variant(S(Text)); }

TEST(LowerLevelFirms, TheOwnFirmFirstThenEachFirmOfTheReplyOnce) {
  table::VyxPtr<table::TVyxStore> store{new table::TVyxStore(S("LowerLevelTest"))};
  table::TVyxTable* reply = store->Tables()->Add(S("FIRMS"));
  reply->Columns()->Add(S("FIRMID"), table::dtAnsiString)->SetLength(12);
  reply->Columns()->Add(S("CLEARINGFIRMID"), table::dtAnsiString)->SetLength(12);
  // The reply repeats MC0002, names the own firm MC0001 and ends with an empty id, so one table
  // covers duplicates, the own firm and blanks.
  for (const char* firm : {"MC0002", "MC0001", "MC0003", "MC0002", ""})
    reply->Insert({V(firm), V("MC0001")});
  // A table with no FIRMID column stands for a reply that cannot list firms; the own firm must
  // still come back.
  table::TVyxTable* noFirms = store->Tables()->Add(S("OTHER"));
  noFirms->Columns()->Add(S("CODE"), table::dtAnsiString)->SetLength(4);
  noFirms->Insert({V("X")});

  struct Case {
    const char* own;
    table::TVyxTable* reply;
    QStringList expect;
  };
  // With MC0001 as own firm it leads, MC0002 follows from the first row, the second row adds
  // nothing, MC0003 follows, and the repeated MC0002 and the empty id are dropped. With no own
  // firm the order of first appearance stands: MC0002, MC0001, MC0003.
  const Case cases[] = {
      {"MC0001", reply, {S("MC0001"), S("MC0002"), S("MC0003")}},
      {"", reply, {S("MC0002"), S("MC0001"), S("MC0003")}},
      {"MC0001", nullptr, {S("MC0001")}},
      {"MC0001", noFirms, {S("MC0001")}},
  };
  for (const Case& c : cases) EXPECT_EQ(LowerLevelFirmsOf(S(c.own), c.reply), c.expect) << c.own;
}

// The firm master of the main window with details as the modules add them:
// orders (FIRMID, has CLEARINGFIRMID), deals (CPFIRMID, has no
// CLEARINGFIRMID), positions (a table the store does not have) and a
// report that is not a table window.
struct FirmRelations {
  FirmRelations() {
    EnsureFormsApplication();
    for (const char* name : {"ORDERS", "NEGDEALS"}) {
      table::TVyxTable* tbl = store->Tables()->Add(S(name));
      tbl->Columns()->Add(S("FIRMID"), table::dtAnsiString)->SetLength(12);
      tbl->Columns()->Add(S("CPFIRMID"), table::dtAnsiString)->SetLength(12);
      // Of the two names just ORDERS begins with 'O', so NEGDEALS is left without the column that
      // the rename looks for.
      if (name[0] == 'O') tbl->Columns()->Add(S("CLEARINGFIRMID"), table::dtAnsiString)->SetLength(12);
    }
    master = std::make_unique<windows::TMasterPeer>(Browse("Firms", "FIRMS"), S("FIRMID"));
    master->Add(Browse("Orders", "ORDERS"), S("FIRMID"), windows::rkImplicit, {}, table::prEQ);
    master->Add(Browse("NegDeals", "NEGDEALS"), S("CPFIRMID"), windows::rkImplicit, {}, table::prEQ);
    master->Add(Browse("Positions", "POSITIONS"), S("FIRMID"), windows::rkImplicit, {}, table::prEQ);
    auto* report = new controls::TVyxSimpleAction(&actions);  // owned by actions
    report->setObjectName(S("Report"));
    master->Add(report, S("FIRMID"), windows::rkExplicit, {}, table::prEQ);
  }
  controls::TVyxBrowseAction* Browse(const char* Code, const char* Table) {
    auto* action = new controls::TVyxBrowseAction(&actions);  // owned by actions
    action->setObjectName(S(Code));
    action->SetTable(S(Table));
    return action;
  }
  // Find's result is used unchecked, so Code must be the object name of a detail added in the
  // constructor.
  QStringList FieldsOf(const char* Code) const { return master->Find(S(Code))->Fields(); }

  // The order of the members matters: master is declared last and so is destroyed first, while the
  // actions and the store it was built on still exist.
  QObject actions;
  table::VyxPtr<table::TVyxStore> store{new table::TVyxStore(S("RelationsTest"))};
  std::unique_ptr<windows::TMasterPeer> master;
};

TEST(FirmRelations, OnlyDetailsWhoseTableHasTheColumnAreRenamed) {
  FirmRelations r;
  // The result counts the details changed. Orders alone qualifies, since it is linked by FIRMID
  // and its table has CLEARINGFIRMID.
  EXPECT_EQ(ReplaceFirmInDetails(r.master.get(), r.store.get(), S("FIRMID"), S("CLEARINGFIRMID"),
                                 S("CLEARINGFIRMID")),
            1);
  EXPECT_EQ(r.FieldsOf("Orders"), QStringList{S("CLEARINGFIRMID")});
  EXPECT_EQ(r.FieldsOf("NegDeals"), QStringList{S("CPFIRMID")});
  EXPECT_EQ(r.FieldsOf("Positions"), QStringList{S("FIRMID")}) << "its table is not in the store";
  EXPECT_EQ(r.FieldsOf("Report"), QStringList{S("FIRMID")}) << "not a table window";
  // Renamed already: a second call changes nothing; the way back restores it.
  EXPECT_EQ(ReplaceFirmInDetails(r.master.get(), r.store.get(), S("FIRMID"), S("CLEARINGFIRMID"),
                                 S("CLEARINGFIRMID")),
            0);
  // The old and new names swap, but the last argument stays CLEARINGFIRMID, so Orders qualifies
  // again and goes back to FIRMID.
  EXPECT_EQ(ReplaceFirmInDetails(r.master.get(), r.store.get(), S("CLEARINGFIRMID"), S("FIRMID"),
                                 S("CLEARINGFIRMID")),
            1);
  EXPECT_EQ(r.FieldsOf("Orders"), QStringList{S("FIRMID")});
  // A null master gives 0 instead of an error.
  EXPECT_EQ(ReplaceFirmInDetails(nullptr, r.store.get(), S("FIRMID"), S("X"), S("FIRMID")), 0);
}

TEST(ModuleHelpers, AnyItemCheckedLooksAtEveryRow) {
  struct Case {
    std::vector<Qt::CheckState> states;
    bool expect;
  };
  // Just Qt::Checked counts: a partially checked row gives false, as do an empty list and, below,
  // a null model.
  const Case cases[] = {
      {{}, false},
      {{Qt::Unchecked, Qt::Unchecked}, false},
      {{Qt::Unchecked, Qt::PartiallyChecked}, false},
      {{Qt::Unchecked, Qt::Unchecked, Qt::Checked}, true},
      {{Qt::Checked}, true},
  };
  for (const Case& c : cases) {
    QStandardItemModel list;
    for (Qt::CheckState state : c.states) {
      auto* item = new QStandardItem(S("report"));  // owned by the model
      item->setCheckable(true);
      item->setCheckState(state);
      list.appendRow(item);
    }
    EXPECT_EQ(TfmBaseMain::AnyItemChecked(&list), c.expect) << c.states.size();
  }
  EXPECT_FALSE(TfmBaseMain::AnyItemChecked(nullptr));
}

TEST(ModuleHelpers, SetComponentOptionBitChangesOnlyItsBit) {
  struct Case {
    uint16_t before;
    int bit;
    bool on;
    uint16_t after;
  };
  // Bits 0 to 15 are valid. Clearing bit 3 takes 0x0008 from 0xFFFF and leaves 0xFFF7; bits 16 and
  // -1 lie outside the word and leave 0x1234 as it was.
  const Case cases[] = {
      {0x0000, 0, true, 0x0001},  {0x0001, 0, true, 0x0001},   {0xFFFF, 3, false, 0xFFF7},
      {0x0000, 15, true, 0x8000}, {0x8001, 15, false, 0x0001}, {0x1234, 16, true, 0x1234},
      {0x1234, -1, false, 0x1234},
  };
  for (const Case& c : cases) {
    uint16_t options = c.before;
    TfmBaseMain::SetComponentOptionBit(options, c.bit, c.on);
    EXPECT_EQ(options, c.after) << c.before << " bit " << c.bit;
  }
}

// Logs the panel passed with each click; the inherited reference count lets the test see how many
// holders the plug-in has.
struct ClickCounter : rtl::RefCounted, IStatusPanelPlugin {
  void Click(QWidget* Panel) override { clicked << Panel; }
  QList<QWidget*> clicked;
};

TEST(PluginPanel, APanelKeepsItsPluginAndGivesItTheClick) {
  EnsureFormsApplication();
  rtl::Ref<ClickCounter> plugin(new ClickCounter);
  {
    // The inner scope ends the panel's life before the last check, which expects its reference to
    // be gone.
    QWidget panel;
    EXPECT_EQ(PanelPlugin(&panel), nullptr);
    StorePanelPlugin(&panel, plugin);
    EXPECT_EQ(PanelPlugin(&panel), plugin.get());
    // One reference is the test's own and the second is the panel's.
    EXPECT_EQ(plugin->RefCount(), 2) << "the panel holds the plug-in";
    // Storing the same plug-in again must not leave an extra reference behind, or the count would
    // not return to 1.
    StorePanelPlugin(&panel, plugin);
    EXPECT_EQ(plugin->RefCount(), 2) << "stored once";
    TfmBaseMain::PluginPanelClick(&panel);
    EXPECT_EQ(plugin->clicked, QList<QWidget*>{&panel});
    QWidget bare;
    TfmBaseMain::PluginPanelClick(&bare);
    TfmBaseMain::PluginPanelClick(nullptr);
    EXPECT_EQ(plugin->clicked.size(), 1) << "a panel without a plug-in has no click";
  }
  EXPECT_EQ(plugin->RefCount(), 1) << "released with the panel";
}

}  // namespace relations_test
}  // namespace shell
