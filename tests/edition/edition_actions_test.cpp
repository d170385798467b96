// The edition's action catalogue as data: every entry of the edition's tables
// and no other, in its kind, with the counts per kind over both documents
// once both are there; loaded over the shared catalogue inside the edition
// window, every handler bound by name, the changes applied in place, the
// parameters, keys and caption macros as written; the items of data modules
// resolved against real modules, left empty for stand-ins, and refused with
// the entry and item named when a real module lacks them; and the format's
// new fields refused when mistyped.
#include "forms/forms_test_helpers.h"
#include "edition/edition_actions.h"
#include "edition_test_text.h"

#include <QAction>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSet>
#include <gtest/gtest.h>
#include <map>
#include <memory>

#include "controls/actions/display_actions.h"
#include "controls/actions/multi_action.h"
#include "edition/edition_main.h"
#include "edition/edition_startup.h"
#include "foundation/application/action_lists.h"
#include "foundation/application/data_modules.h"
#include "main_window_test_kit.h"
#include "rtl/exceptions.h"
#include "table/params.h"
#include "table_actions/action_group.h"

namespace edition {
namespace {

using test::S;

// Malformed text gives a null document and so an empty object: a broken catalogue shows up in
// these tests as entries not found, not as a parse error.
QJsonObject Document(const QByteArray& Text) { return QJsonDocument::fromJson(Text).object(); }

// The edition's own entries as its tables list them, by kind.
const std::map<QString, QStringList> kOwnEntries = {
    {S("simple"),
     {
      "OrderFromMenu", "OrderFromToolbar", "OrderBuy", "OrderSell", "EditOrder", "CopyOrder", "WdOrders",
      "WdOrdersPkt", "WdOrdersCondition", "WdOrdersOwn", "WdOrdersAll", "QuoteFromMenu", "QuoteFromBook",
      "EditQuote", "CopyQuote", "ExtRepoQuoteFromMenu", "ExtRepoQuoteFromBook", "WdQuote", "WdQuotesCondition",
      "WdOwnQuotes", "WdAllQuotes", "PrimaryDist", "PrimaryDistCompetitive", "PrimaryDistNonCompetitive",
      "PrimaryDistAgent", "PrimaryDistUniversal", "CcpRepoOrderFromMenu", "CcpRepoOrderFromToolbar",
      "CcpRepoListOrderFromMenu", "CcpRepoListOrderFromToolbar", "CcpDepositOrderFromMenu", "QuoteLink",
      "WdQuotePkt"
     }},
    {S("execute"),
     {
      "AdminWdFirmOrders", "AdminWdFirmQuotes", "WdOrdersOB", "SetFirmLimitInternal", "SetUserCashLimit",
      "AdminWdFirmNegdeals", "AdminWdFirmSecTrans", "AdminWdAllSecTrans", "AdminWdFirmExtTrades",
      "AdminFirmLimitExtSec", "NegdealWdNB", "ExtTradeWdOwn", "ExtTradeWdAll", "WdQuoteQB", "FilterByBankAcc"
     }},
    {S("multi"),
     {
      "EnterGroup", "EditGroup", "WdGroup", "SecWdGroup", "WdOrdersGroup", "PositionsGroup", "OrderbookGroup",
      "SecPosGroup", "AdminWdGroup", "AdminWdFirmGroup", "AdminWdAllGroup", "NegdealGroup",
      "NegdealRejectGroup", "RepoNegdealBuyGroup", "RepoNegdealSellGroup", "SecTransferGroup", "AcceptGroup",
      "NegdealbookGroup", "NegdealWdGroup", "PermissionGroup", "UserGroup", "WdQuoteGroup", "RepoBookGroup",
      "QuoteFromBookGroup", "RmHoldDetlGroup", "RmPosnGroup", "SecTransferChpoGroup", "RmHoldGroup",
      "BankAccGroup", "BankUseGroup", "SecAccountPosGroup", "SecAccountPosAllGroup", "RiskRangesGroup",
      "MoneyTransferGroup", "NegdealUsTradesGroup", "RiskUserGroup", "FirmUserGroup", "TrdAccGroup",
      "ClientCodeGroup"
     }},
};

// Sorts the names found in the document by their kind, then compares each kind with the table
// above in three ways: as a set, by length, and by the number of kinds. An entry written under the
// wrong kind fails twice, as one name too few in its own kind and one too many in the other.
TEST(EditionCatalogueData, HoldsEveryEntryOfItsTablesInItsKindAndNoOther) {
  std::map<QString, QStringList> found;
  // Only the "actions" array is read. Entries that the document merely alters stand under
  // "changes" and do not belong in kOwnEntries.
  for (const QJsonValue& entry : Document(EditionActionCatalogue())[QLatin1String("actions")].toArray())
    found[entry[QLatin1String("kind")].toString()] << entry[QLatin1String("name")].toString();
  // Indexing found with a kind the document lacks inserts an empty list, so the set comparison
  // fails for it instead of the lookup going wrong.
  for (const auto& [kind, names] : kOwnEntries) {
    EXPECT_EQ(QSet<QString>(found[kind].begin(), found[kind].end()), QSet<QString>(names.begin(), names.end()))
        << kind.toStdString();
    // The sets above swallow duplicates, so the lengths are compared as well: 33 simple names with
    // one of them repeated would still give equal sets, but 34 against 33 here.
    EXPECT_EQ(found[kind].size(), names.size()) << kind.toStdString() << ": an entry written twice";
  }
  // Catches a kind outside the table, which the loop never looks at: a single "browse" entry in
  // this document would make four kinds against three.
  EXPECT_EQ(found.size(), kOwnEntries.size());
}

// Adds up the entries of both documents. The table above already accounts for 33 simple, 15
// execute and 39 multi entries, so the totals below leave 76 simple ones to the other document,
// and no execute or multi entry. Adding or removing an entry in either document means changing the
// totals here too.
TEST(EditionCatalogueData, CountsPerKindOverBothDocuments) {
  const QByteArray tables = EditionTableCatalogue();
  // The totals hold for the two documents together; with this one empty they would fall short, so
  // the test is skipped rather than failed.
  if (tables.isEmpty()) GTEST_SKIP() << "the table windows' document is not in this program yet";
  std::map<QString, int> counts;
  int groups = 0;
  for (const QByteArray& document : EditionCatalogues()) {
    const QJsonObject doc = Document(document);
    for (const QJsonValue& entry : doc[QLatin1String("actions")].toArray())
      ++counts[entry[QLatin1String("kind")].toString()];
    // The shared window defines the order book already: the edition's own
    // entry of that name is a change of it.
    for (const QJsonValue& entry : doc[QLatin1String("changes")].toArray())
      if (entry[QLatin1String("name")].toString() == QLatin1String("Orderbook")) ++counts[S("browse")];
    // Groups of the shared window filled anew are its, not the edition's.
    for (const QJsonValue& group : doc[QLatin1String("groups")].toArray()) {
      // A shared group that the edition refills is listed under "groups" like a new one, so it can
      // be told apart by name only. A further shared group refilled by the edition has to join
      // this condition, or the total of 38 goes up by one.
      const QString name = group[QLatin1String("name")].toString();
      if (name != QLatin1String("ctxSecs") && name != QLatin1String("ctxBoards") && name != QLatin1String("ctxFirms") &&
          name != QLatin1String("ctxTradeTime"))
        ++groups;
    }
  }
  // Includes the order book, which is counted from the "changes" array and not from "actions".
  EXPECT_EQ(counts[S("browse")], 84);
  EXPECT_EQ(counts[S("simple")], 109);
  EXPECT_EQ(counts[S("execute")], 15);
  EXPECT_EQ(counts[S("multi")], 39);
  EXPECT_EQ(groups, 38);
}

// The edition window, made as the program makes it, over the shared and the
// edition's catalogues; no session.
class EditionCatalogue : public ::testing::Test {
protected:
  // MakeWindow has to be set before Start, which leaves the finished window in the kit. The cast
  // is unchecked and relies on the lambda making a TfmMain.
  void SetUp() override {
    fKit.MakeWindow = [](shell::TMainWindowNeighbours Neighbours) -> std::unique_ptr<shell::TfmBaseMain> {
      return forms::CreateForm<TfmMain>(std::move(Neighbours));
    };
    fKit.Start();
    Window = static_cast<TfmMain*>(fKit.Window.get());
  }
  // Runs also after a failed ASSERT in the test body, so the kit is finished before the next test
  // starts its own.
  void TearDown() override { fKit.Finish(); }

  // Gives null both for an unknown name and for an entry of another class than T, so a null check
  // on the result tests the entry's kind as well as its presence.
  template <class T = QAction>
  T* Action(const char* Name) const {
    return qobject_cast<T*>(shell::FindMainAction(*Window->Actions(), S(Name)));
  }

  mwtest::MainWindowKit fKit;
  // Borrowed from fKit, which holds the window; valid between SetUp and TearDown.
  TfmMain* Window = nullptr;
};

// Compares the handler names kept on each action with the callbacks actually set on it. The casts
// are part of the check: an action that names a format handler but is no browse action has a null
// browse pointer and fails, just as one with an empty callback does.
TEST_F(EditionCatalogue, EveryHandlerAnEntryNamesIsBound) {
  int named = 0;
  for (QAction* action : Window->Actions()->Actions()) {
    auto* contained = qobject_cast<table::TContainedAction*>(action);
    auto* context = qobject_cast<controls::TVyxContextAction*>(action);
    auto* browse = qobject_cast<controls::TVyxBrowseAction*>(action);
    const auto name = [action](THandlerEvent Event) {
      return shell::ActionHandlerName(action, shell::kHandlerEvents[Event]);
    };
    const std::string where = action->objectName().toStdString();
    // Each event named has its handler bound.
    EXPECT_TRUE(name(heExecute).isEmpty() || (context && context->OnExecute)) << where;
    EXPECT_TRUE(name(hePrepare).isEmpty() || (context && context->OnPrepare)) << where;
    EXPECT_TRUE(name(heUpdate).isEmpty() || (contained && contained->OnUpdate)) << where;
    EXPECT_TRUE(name(heFormat).isEmpty() || (browse && browse->OnFormat)) << where;
    EXPECT_TRUE(name(heGetText).isEmpty() || (browse && browse->OnGetText)) << where;
    for (THandlerEvent event : {heExecute, heUpdate, hePrepare, heFormat, heGetText}) named += !name(event).isEmpty();
  }
  // Without this the loop would pass even if no action carried a handler name at all, since each
  // expectation holds for an empty name.
  EXPECT_GT(named, 0);
  // A handler not written yet leaves its entry disabled.
  auto* order = Action<table::TContainedAction>("OrderFromToolbar");
  ASSERT_NE(order, nullptr);
  // Enabled by hand first, so that the disabled state afterwards can only come from Update.
  order->setEnabled(true);
  order->Update();
  EXPECT_FALSE(order->isEnabled());
  // The over-the-counter trade entry of the tool bar stays disabled whatever
  // its window holds.
  table::TContainedAction::TUpdateEvent update = UpdateHandler(*Window, S("ExtTradeEnterToolbarUpdate"));
  ASSERT_TRUE(update);
  table::TContainedAction entry;
  entry.setEnabled(true);
  update(&entry);
  EXPECT_FALSE(entry.isEnabled());
  // An unknown name gives an empty function rather than an exception; refusing such a name is left
  // to the loading of the catalogue.
  EXPECT_FALSE(UpdateHandler(*Window, S("NoSuchUpdate")));
}

// Looks at entries of the shared catalogue after the edition's changes: the fields take the
// edition's values, and no second object of the same name appears beside the first.
TEST_F(EditionCatalogue, ChangesTheSharedEntriesInPlace) {
  auto* boards = Action<controls::TVyxBrowseAction>("Boards");
  ASSERT_NE(boards, nullptr);
  EXPECT_EQ(boards->Order(), S("MARKETID,BOARDNAME"));
  EXPECT_EQ(boards->Fields().size(), 6);
  auto* allTrades = Action<controls::TVyxBrowseAction>("AllTrades");
  ASSERT_NE(allTrades, nullptr);
  EXPECT_EQ(allTrades->text(), S("&All Trades"));
  EXPECT_EQ(allTrades->Market(), table::mktEquities);
  EXPECT_FALSE(allTrades->Roles().Contains(controls::apTechAdmin));
  EXPECT_TRUE(allTrades->Roles().Contains(controls::apRegRorede));
  auto* accept = Action<controls::TVyxContextAction>("AcceptPacket");
  ASSERT_NE(accept, nullptr);
  // The mask joins three bits, 0x200000, 0x400 and 0x4.
  EXPECT_EQ(accept->OrderMethods(), 0x200404u);
  EXPECT_TRUE(accept->OnUpdate);
  EXPECT_EQ(Action<controls::TVyxContextAction>("AdminMsgPacket")->property("Category").toString(), S("Actions.Admin"));
  // One object per entry: the list holds each name once.
  QSet<QString> names;
  // A change carried out by adding a new action would leave two of one name in the list, and a
  // lookup by name could then return the unchanged one.
  for (QAction* action : Window->Actions()->Actions()) {
    EXPECT_FALSE(names.contains(action->objectName())) << action->objectName().toStdString();
    names << action->objectName();
  }
  // The securities' context menu is the shared group, filled anew.
  auto* secs = Window->findChild<table::TVyxActionGroup*>(S("ctxSecs"), Qt::FindDirectChildrenOnly);
  ASSERT_NE(secs, nullptr);
  // The quotes module, made with the window's plug-ins, puts its own entries
  // before the catalogue's.
  int first = 0;
  // Finds where the catalogue's part begins, as the number of entries before it is not fixed. If
  // QuoteLink is not in the group, first ends equal to the count and the assertion below fails
  // before an item is read past the end.
  while (first < secs->Items()->Count() &&
         secs->Items()->GetItem(first)->Action() != Action<table::TContainedAction>("QuoteLink"))
    ++first;
  ASSERT_GT(secs->Items()->Count(), first + 2);
  EXPECT_EQ(secs->Items()->GetItem(first + 1)->Action(), nullptr);  // a separator
  EXPECT_EQ(secs->Items()->GetItem(first + 2)->Action(), Action<table::TContainedAction>("EnterGroup"));
  // The table's entry points at the very group that was filled anew, not at a copy, so its context
  // menu shows the new items.
  EXPECT_EQ(Action<controls::TVyxBrowseAction>("Secs")->Actions(), secs);
}

TEST_F(EditionCatalogue, ParametersKeysAndCaptionsAsWritten) {
  auto* edit = Action<controls::TVyxContextAction>("EditOrder");
  ASSERT_NE(edit, nullptr);
  const table::TVyxParam* quantity = edit->Params()->Find(S("QUANTITY"));
  ASSERT_NE(quantity, nullptr);
  // Both values are kept and their order matters: the original quantity comes first, the plain
  // quantity second.
  ASSERT_EQ(quantity->Items()->Count(), 2);
  EXPECT_EQ(rtl::VarToStr(quantity->Items()->GetItem(0)->Value()), S("%ORIGINQUANTITY"));
  EXPECT_EQ(rtl::VarToStr(quantity->Items()->GetItem(1)->Value()), S("%QUANTITY"));
  EXPECT_TRUE(quantity->Options().Contains(table::poSkipNull));
  EXPECT_TRUE(quantity->Options().Contains(table::poStorable));
  const table::TVyxParam* client = edit->Params()->Find(S("CLIENTCODE"));
  EXPECT_TRUE(client->Options().Contains(table::poStoreNull));
  // The two parameters differ on purpose: QUANTITY skips a null while CLIENTCODE stores one.
  // Loading must not give both the same options.
  EXPECT_FALSE(client->Options().Contains(table::poSkipNull));
  auto* own = Action<controls::TVyxExecuteAction>("WdOrdersOB");
  ASSERT_NE(own, nullptr);
  EXPECT_FALSE(own->Params()->Find(S("CONDITION"))->Visible());
  // The text is kept with its percent signs; loading does not replace it by a user's identifier.
  EXPECT_EQ(rtl::VarToStr(own->Params()->Get(S("TRADERID"))), S("%%USERID"));
  auto* firmOrders = Action<controls::TVyxExecuteAction>("AdminWdFirmOrders");
  ASSERT_NE(firmOrders, nullptr);
  EXPECT_EQ(firmOrders->Browsers()->Count(), 2);
  EXPECT_TRUE(firmOrders->Browsers()->GetItem(0)->Options().Contains(table::aoRequireRecord));
  EXPECT_EQ(Action<controls::TVyxContextAction>("ExtRepoQuoteFromBook")->Market(), table::mktNone);
  // Two bits, 0x10000000 and 0x10000. Either is enough to show the entry, which is why the
  // availability test sees EditQuote with 0x10000000 alone.
  EXPECT_EQ(Action<controls::TVyxContextAction>("EditQuote")->OrderMethods(), 0x10010000u);

  struct Key {
    const char* action;
    const char* key;
  };
  const Key keys[] = {{"OrderFromMenu", "F2"},         {"QuoteFromMenu", "F7"},   {"ExtRepoQuoteFromMenu", "Shift+F7"},
                      {"PrimaryDistUniversal", "Alt+F2"}, {"CcpRepoOrderFromMenu", "Shift+F2"}, {"WdQuote", "Del"},
                      {"WdQuotePkt", "Del"},           {"WdOrdersGroup", "Del"}, {"SecTransferChpoGroup", "F6"},
                      {"MoneyTransferGroup", "Shift+F6"}, {"OrderbookGroup", "Return"}};
  // The portable form does not follow the language of the system, so the expected texts hold on
  // any machine. An entry may share its key with others: Del stands for three of these.
  for (const Key& k : keys)
    EXPECT_EQ(Action(k.action)->shortcut().toString(QKeySequence::PortableText), S(k.key)) << k.action;
  // shortcut() returns the first key only, so the second one of this group is checked through the
  // full list.
  EXPECT_EQ(Action("OrderbookGroup")->shortcuts().size(), 2);

  auto* multi = Action<controls::TVyxMultiAction>("WdOrdersGroup");
  EXPECT_TRUE(multi->Options().Contains(controls::maCaption));
  // EditOrder was found at the top of the test, so the two sides cannot be equal merely by both
  // being null.
  EXPECT_EQ(Action<controls::TVyxMultiAction>("EditGroup")->DefaultAction(), Action<table::TContainedAction>("EditOrder"));
  // Captions take the edition's words; the macros never reach the user.
  for (const char* name : {"CcpRepoOrderFromMenu", "ExtRepoQuoteFromMenu", "SecAccountPosGroup"})
    EXPECT_FALSE(Action(name)->text().contains(S("${"))) << name << ": " << Action(name)->text().toStdString();
  EXPECT_EQ(Action("CcpRepoOrderFromMenu")->text(), S("Enter for REPO in CCP..."));
  EXPECT_EQ(Action("SecAccountPosGroup")->text(), S("Positions by Security on Accounts"));
}

// Adds a foreign action to three multi actions by the name of the group. The count before the call
// is also the index of the new item, which shows that it is appended after the catalogue's own.
TEST_F(EditionCatalogue, TheQuotesModuleAddsItsEntriesToTheGroupsAtRunTime) {
  table::TContainedAction quote;
  quote.setObjectName(S("QuoteRfq"));
  for (const char* group : {"EnterGroup", "WdGroup", "EditGroup"}) {
    auto* multi = Action<controls::TVyxMultiAction>(group);
    const int before = multi->Items()->Count();
    EXPECT_TRUE(AddGroupItem(Window, S(group), &quote));
    EXPECT_EQ(multi->Items()->Count(), before + 1);
    EXPECT_EQ(multi->Items()->GetItem(before)->Action(), &quote);
  }
  // ctxSecs exists in the window but is an action group, not a multi action, so the call reports
  // false.
  EXPECT_FALSE(AddGroupItem(Window, S("ctxSecs"), &quote));
}

// A small document over the window's catalogue, with modules the test makes.
class ModuleItems : public EditionCatalogue {
protected:
  void Load(const char* Document) {
    TModuleSource source;
    source.Module = [this](const QString& Instance) -> QObject* {
      if (Instance == QLatin1String("mdlReports")) return &fReports;
      if (Instance == QLatin1String("mdlAdministration")) return &fStandIn;
      return nullptr;
    };
    source.IsStandIn = [this](QObject* Module) { return Module == &fStandIn; };
    fList = std::make_unique<foundation::TActionList>();
    fCatalogue.Load(*Window, {QByteArray(Document)}, true, *fList, source);
  }
  // The base class goes first, since Load needs its window. The action's object name is the part
  // after the dot in "mdlReports.Report".
  void SetUp() override {
    EditionCatalogue::SetUp();
    fReport = new table::TContainedAction(&fReports);  // owned by the module
    fReport->setObjectName(S("Report"));
  }

  // The members are destroyed in reverse order: the catalogue and the list go first, and only then
  // does fReports delete the Report action they may point to.
  QObject fReports;
  QObject fStandIn;
  table::TContainedAction* fReport = nullptr;
  std::unique_ptr<foundation::TActionList> fList;
  TEditionCatalogue fCatalogue;
};

TEST_F(ModuleItems, RealModulesGiveTheirActionsAndStandInsLeaveTheItemEmpty) {
  Load(R"({"actions": [{"name": "TestEntry", "kind": "simple"}, {"name": "TestGroup", "kind": "multi",
             "items": ["mdlReports.Report", "mdlAdministration.AdminSecSusp", "TestEntry"]}],
           "groups": [{"name": "ctxTest", "items": ["mdlReports.Report", "-", "mdlAdministration.AdminSecBlock"]}]})");
  auto* multi = qobject_cast<controls::TVyxMultiAction*>(shell::FindMainAction(*fList, S("TestGroup")));
  ASSERT_NE(multi, nullptr);
  EXPECT_EQ(multi->Items()->GetItem(0)->Action(), fReport);
  // The item is left without an action but still takes its place, so TestEntry is found at index 2
  // and not at 1.
  EXPECT_EQ(multi->Items()->GetItem(1)->Action(), nullptr);
  EXPECT_EQ(multi->Items()->GetItem(2)->Action(), shell::FindMainAction(*fList, S("TestEntry")));
  auto* group = Window->findChild<table::TVyxActionGroup*>(S("ctxTest"), Qt::FindDirectChildrenOnly);
  ASSERT_NE(group, nullptr);
  EXPECT_EQ(group->Items()->GetItem(0)->Action(), fReport);
  // The items left empty are recorded with their owner, the action's before the group's. The
  // separator has no action either, yet it is not among them.
  QStringList standIns;
  for (const TModuleItem& item : fCatalogue.StandInItems()) standIns << item.Entry + u' ' + item.Item;
  EXPECT_EQ(standIns, QStringList({"action TestGroup mdlAdministration.AdminSecSusp",
                                   "group ctxTest mdlAdministration.AdminSecBlock"}));
}

TEST_F(ModuleItems, RefusesWhatNamesNothingAndSaysWhere) {
  struct Case {
    const char* document;
    const char* message;  // a part of the error's text
  };
  // One document for each way of failing: an item a real module does not have, an item naming no
  // entry, an unknown handler, and a format handler on a simple entry. Each message must name both
  // the entry and what it asked for.
  const Case cases[] = {
      {R"({"groups": [{"name": "ctxOne", "items": ["mdlReports.NoSuchReport"]}]})", "group ctxOne: mdlReports.NoSuchReport"},
      {R"({"actions": [{"name": "Two", "kind": "multi", "items": ["NoSuchEntry"]}]})", "action Two: NoSuchEntry"},
      {R"({"actions": [{"name": "Three", "kind": "simple", "handlers": {"execute": "NoSuchExecute"}}]})",
       "action Three: NoSuchExecute"},
      {R"({"actions": [{"name": "Four", "kind": "simple", "handlers": {"format": "PositionsFormat"}}]})",
       "action Four: PositionsFormat"},
  };
  for (const Case& c : cases) {
    try {
      Load(c.document);
      // Reached only when Load accepts the document. An exception of another type is not caught
      // here and fails the test as well.
      ADD_FAILURE() << c.document;
    } catch (const rtl::EConvertError& e) {
      EXPECT_TRUE(e.Message().contains(S(c.message))) << e.Message().toStdString();
    }
  }
}

// Each document is wrong in one place, and loading has to be all or nothing: the list must stay
// empty although the last document also holds a well-formed action before its faulty change.
TEST(EditionCatalogueFormat, RefusesMistypedFieldsBeforeAddingAnything) {
  EnsureFormsApplication();  // actions are made
  const char* const documents[] = {
      R"({"actions": [{"name": "A", "kind": "simple", "market": "mktEquity"}]})",
      R"({"actions": [{"name": "A", "kind": "simple", "orderMethods": "200404"}]})",
      R"({"actions": [{"name": "A", "kind": "simple", "orderMethods": "0x20G"}]})",
      R"({"actions": [{"name": "A", "kind": "simple", "handlers": {"onExecute": "OrderExecute"}}]})",
      R"({"actions": [{"name": "A", "kind": "simple", "table": "ORDERS"}]})",
      R"({"actions": [{"name": "A", "kind": "multi", "multiOptions": ["maImage"]}]})",
      R"({"actions": [{"name": "A", "kind": "simple", "params": [{"name": "P", "options": ["poSkipNulls"]}]}]})",
      R"({"actions": [{"name": "A", "kind": "simple", "shortcut": "Shift+Foo"}]})",
      R"({"changes": [{"name": "NoSuchEntry", "caption": "x"}]})",
      R"({"actions": [{"name": "A", "kind": "simple"}], "changes": [{"name": "A", "kind": "browse"}]})",
  };
  for (const char* document : documents) {
    // A new owner and list for each document, so the count below speaks for this document alone.
    QObject owner;
    foundation::TActionList list;
    QList<shell::TCatalogueItemRef> unresolved;
    EXPECT_THROW(shell::LoadActionCatalogues({QByteArray(document)}, &owner, list, unresolved), rtl::EConvertError)
        << document;
    EXPECT_EQ(list.Count(), 0) << document;
  }
  // Both readers are given each document and their results joined, so the test demands that one of
  // them throws but not which.
  for (const char* bars : {R"({"toolbars": [{"name": "B", "dock": "left"}]})",
                           R"({"toolWindows": [{"name": "W", "dock": "bottom", "kind": "secFilter"}]})"})
    EXPECT_THROW(shell::CatalogueToolWindows(bars) + shell::CatalogueToolbars(bars), rtl::EConvertError) << bars;
}

// Loads a single browse entry that uses the format's less common fields, then reads each back from
// the action made. No window is needed: an owner and a list are enough for loading.
TEST(EditionCatalogueFormat, ParametersOverTwoColumnsWithOptionsAliasAndRelations) {
  EnsureFormsApplication();  // actions are made
  QObject owner;
  foundation::TActionList list;
  QList<shell::TCatalogueItemRef> unresolved;
  shell::LoadActionCatalogues(
      {QByteArray(R"({"actions": [{"name": "Sent", "kind": "browse", "table": "NEGDEALS", "market": "mktEquities",
          "orderMethods": "0x200404", "imageIndex": 7, "params": [
          {"name": "FROMFIRMID;FIRMID", "value": "%%FIRMID", "hidden": true},
          {"name": "FIRMUSE", "value": "U", "disabled": true, "options": ["poCriteria"], "relation": "prNE", "hidden": true},
          {"name": "SECBOARD", "alias": "BOARDID", "values": ["%BOARDID", "%SECBOARD"]},
          {"name": "TYPE", "values": ["D", "C", "c"], "relation": "prNE"},
          {"name": "GROUPASSET", "relation": "prNN"}, {"name": "SYS_MARKETID", "relation": "prEE"},
          {"name": "TRADENO", "value": 0, "relation": "prLT"}]}]})")},
      &owner, list, unresolved);
  auto* sent = qobject_cast<controls::TVyxBrowseAction*>(shell::FindMainAction(list, S("Sent")));
  ASSERT_NE(sent, nullptr);
  EXPECT_EQ(sent->Market(), table::mktEquities);
  EXPECT_EQ(sent->OrderMethods(), 0x200404u);
  EXPECT_EQ(sent->ImageIndex(), 7);
  table::TVyxParams* p = sent->Params();
  // Two column names joined by a semicolon make one parameter, not two; counted apart there would
  // be eight.
  ASSERT_EQ(p->Count(), 7);
  // Such a parameter is found by its full joined name.
  EXPECT_EQ(p->Find(S("FROMFIRMID;FIRMID"))->Value().ToString(), S("%%FIRMID"));
  const table::TVyxParam* firmUse = p->Find(S("FIRMUSE"));
  // Disabled and hidden are separate fields of the document, and this parameter sets both.
  // FROMFIRMID;FIRMID above is hidden only.
  EXPECT_FALSE(firmUse->Enabled());
  EXPECT_FALSE(firmUse->Visible());
  EXPECT_EQ(firmUse->Relation(), table::prNE);
  EXPECT_TRUE(firmUse->Options().Contains(table::poCriteria));
  EXPECT_FALSE(firmUse->Options().Contains(table::poStorable));
  // The parameter is looked up by its name; the alias is kept beside the name and does not replace
  // it.
  EXPECT_EQ(p->Find(S("SECBOARD"))->Alias(), S("BOARDID"));
  // "C" and "c" count as two values: the list is neither folded by case nor cleared of near
  // duplicates.
  EXPECT_EQ(p->Find(S("TYPE"))->Items()->Count(), 3);
  // This parameter and SYS_MARKETID are written with a relation and no value, which the format
  // accepts.
  EXPECT_EQ(p->Find(S("GROUPASSET"))->Relation(), table::prNN);
  EXPECT_EQ(p->Find(S("SYS_MARKETID"))->Relation(), table::prEE);
  EXPECT_EQ(p->Find(S("TRADENO"))->Relation(), table::prLT);
}

}  // namespace
}  // namespace edition
