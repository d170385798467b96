// The edition's table windows, negotiated-deal and other simple entries and
// the context menus of its table windows, as its catalogue document holds
// them: every entry of the lists once and nothing more, in catalogue order;
// the masks, categories and handler slots the catalogue allows; each table
// window's context menu; and over the shared and the edition's other
// documents every item resolves but those of the data modules.
#include "edition/edition_actions.h"
#include "edition_test_text.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

#include "controls/actions/display_actions.h"
#include "forms/forms_test_helpers.h"
#include "foundation/application/action_lists.h"
#include "shell/main_actions.h"
#include "table/params.h"
#include "table_actions/action_group.h"

namespace edition {
namespace edition_tables_test {

using test::S;

// The lists the document transcribes, in their order.
const char* const kTableWindows[] = {
    "ClientCodes", "MarginCalls", "FirmClientCodes", "FirmPerms", "Positions", "FirmPositions", "FirmQuotes",
    "SecPos", "FirmSecPos", "FirmTrdAcc", "FirmUsers", "Indexes", "Negdeals", "Orderbook", "Orders", "Quotebook",
    "Quotes", "ReceivedNegdeals", "RepoQuotebook", "ExtTrades", "SecAccountPos", "FirmSecAccountPos", "SecOrders",
    "SecTrades", "SecUniq", "SentNegdeals", "SettleCodes", "Offers", "Trades", "TransferOrders", "Transfers",
    "TrdAcc", "Turnover", "UserCash", "UserPerms", "Users", "USTrades", "Warnings", "Negdealbook",
    "RepoNegdealbook", "SettledTrades", "NonConfirmedTrades", "Permissions", "RmHoldDetl", "FirmRmHoldDetl",
    "RmPosn", "FirmRmPosn", "DPAuctions", "AuctStats", "RmHold", "FirmRmHold", "Assets", "RmPriceRange",
    "RmIndicative", "BankAcc", "FirmBankAcc", "BankUse", "FirmBankUse", "SecAccountPosAll", "FirmSecAccountPosAll",
    "UserTrdAcc", "RiskRanges", "FirmRiskRanges", "Banks", "ListOrderRefs", "Baskets", "ProductSpreads",
    "ProductSpreadAssets", "SecAccInt", "GCPools", "GCPoolAssets", "RmFullCoveredRange", "BestNegdealBook",
    "RiskTrades", "RiskUsers", "RiskFirmUsers", "DPBondAuctions", "SecStats", "Underwriters", "SentQuotes",
    "ReceivedQuotes", "Benchmarks", "AuctStatsMoneyMarket", "PercentPeriods",
};
// Must match the document entry for entry: the first test compares the two as whole lists, so a
// swapped pair fails just as a missing name does. A new entry goes in at its place in the
// document, and the literal 76 in that test goes up with it.
const char* const kSimpleEntries[] = {
    "NegdealFromMenu", "NegdealFromToolbar", "NegdealBuy", "NegdealSell", "NegdealEdit", "NegdealCopy",
    "NegdealAccept", "NegdealCpEdit", "NegdealWd", "NegdealWdCondition", "NegdealWdOwn", "NegdealWdSent",
    "NegdealWdPkt", "NegdealReject", "NegdealRejectCondition", "NegdealRejectPkt", "NegdealWdRecv",
    "RpsComplexNegdeal", "ExtRepoNegdealFromMenu", "ExtRepoNegdealFromToolbar", "ExtRepoNegdealBuy",
    "ExtRepoNegdealSell", "ExtRepoNegdealUsTrades", "ExtRepoComplexNegdeal", "NegdealbookAccept",
    "CcpRepoNegdealFromMenu", "CcpRepoNegdealFromToolbar", "RpsComplexNegdealCP", "CcpRepoNegdealBuy",
    "CcpRepoNegdealSell", "CcpRepoNegdealComplex", "CcpRepoNegdealUsTrades", "BktRepoNegdealFromMenu",
    "BktRepoNegdealFromToolbar", "CcpRepoNegdealComplexCP", "ExtRepoComplexNegdealCP", "SwapNegdealFromMenu",
    "SwapNegdealFromToolbar", "CreditNegdealFromMenu", "CreditNegdealFromToolbar", "CcpDepositNegdealFromMenu",
    "SecTransferNoParam", "SecTransferSec", "SecTransferComplex", "SecTransferWd", "TrdAccInfo",
    "ExtTradeEnterToolbar", "ExtTradeWD", "ExtTradeCopy", "ExtTradeEdit", "ExtTradeEnter", "ConfirmTrades",
    "SecTransferChpo", "SecTransferChpoSec", "SecTransferChpoComplex", "PriceLimits", "SecTransferComplexCopy",
    "CalcPlannedOps", "CalcWdAssetsSingleCurr", "CalcWdAssetsMultipleCurrs", "MoneyTransfer", "MoneyTransferSec",
    "TransferInfo", "CalcRiskChangeProvision", "ExchangePacket", "CcpDepositLimits", "AuctionPacket",
    "NegdealbookLink", "RepoNegdealbookLink", "LiqNetting", "MoneyTransferComplex", "FkOrderLimits",
    "QuotebookLink", "RepoQuotebookLink", "IssuerConcLimits", "DisplayUTL",
};
// Compared in order with the document's 38 groups. Windows may share a menu, as Negdeals and
// SentNegdeals share ctxSentNegdeals, so there are fewer groups than table windows.
const char* const kContextGroups[] = {
    "ctxMMStats", "ctxOrderbook", "ctxOrders", "ctxQuotes", "ctxSentNegdeals", "ctxRecvNegdeals", "ctxSecPosn",
    "ctxTrades", "ctxSecAccountPos", "ctxUsers", "ctxQuotebook", "ctxFirmQuotes", "ctxRepoQuotebook",
    "ctxTransferOrders", "ctxUsTrades", "ctxMarginCalls", "ctxTransfers", "ctxPositions", "ctxUserCash",
    "ctxFirmPerms", "ctxUserPerms", "ctxTrdAcc", "ctxExtTrades", "ctxAllTrades", "ctxNonConfirmedTrades",
    "ctxIndexes", "ctxNegdealbook", "ctxRepoNegdealbook", "ctxRmHold", "ctxRmPosn", "ctxAuctions", "ctxDarkPools",
    "ctxBankAcc", "ctxBaskets", "ctxSecUniq", "ctxBestNegdealBook", "ctxRiskUsers", "ctxReceivedQuotes",
};

// The groups of the shared main window that the edition changes in place;
// the edition's table windows do not name them as their own.
const char* const kInheritedGroups[] = {"ctxSecs", "ctxBoards", "ctxFirms", "ctxTradeTime"};

// Text that is not valid JSON, or whose top level is no object, gives an empty object rather than
// an error; the first test therefore asserts that it is not empty before comparing anything.
QJsonObject Document() { return QJsonDocument::fromJson(EditionTableCatalogue()).object(); }

// Takes the array by reference so that N is deduced from it; a plain pointer would not compile.
// Order and repeats are kept.
template <size_t N>
QStringList Names(const char* const (&List)[N]) {
  QStringList names;
  for (const char* name : List) names << S(name);
  return names;
}

// Walks the actions array and keeps the names whose kind equals Kind exactly. Document order and
// repeats survive, which the comparison of whole lists relies on. Without an actions array the
// result is empty, since Qt reads a missing key as an undefined value and that as an empty array.
QStringList EntryNames(const QJsonObject& Doc, const char* Kind) {
  QStringList names;
  for (const QJsonValue& entry : Doc[QLatin1String("actions")].toArray())
    if (entry[QLatin1String("kind")].toString() == QLatin1String(Kind)) names << entry[QLatin1String("name")].toString();
  return names;
}

// Unlike EntryNames it filters nothing: a group without a name adds an empty string and so shows
// up as an extra name in the comparison.
QStringList GroupNames(const QJsonObject& Doc) {
  QStringList names;
  for (const QJsonValue& group : Doc[QLatin1String("groups")].toArray())
    names << group[QLatin1String("name")].toString();
  return names;
}

// What one list lacks of the other, for a readable failure.
QStringList Missing(const QStringList& From, const QStringList& In) {
  QStringList missing;
  // Tests membership, not counts: with a name twice in From and once in In, nothing is reported.
  // The comparison of the whole lists in the test is what catches repeats and wrong order.
  for (const QString& name : From)
    if (!In.contains(name)) missing << name;
  return missing;
}

// Compares three name lists with the document, first in both directions to name the culprits, then
// as whole lists. The fixed counts at the end tie both sides to known sizes.
TEST(EditionTables, HoldsEveryEntryOfItsListsOnceInCatalogueOrder) {
  const QJsonObject doc = Document();
  ASSERT_FALSE(doc.isEmpty()) << "the document is compiled in and readable";
  // The shared window defines the order book: the edition changes that entry
  // in place, and defines every other table window itself.
  QStringList defined = Names(kTableWindows);
  // The array has 84 names; without the order book 83 are left, the number of browse entries
  // expected below.
  defined.removeAll(S("Orderbook"));
  // A change is written as kind and name together, so a change to another entry, or one of another
  // kind to the order book, alters this list and fails.
  QStringList changed;
  for (const QJsonValue& entry : doc[QLatin1String("changes")].toArray())
    changed << entry[QLatin1String("kind")].toString() + u' ' + entry[QLatin1String("name")].toString();
  EXPECT_EQ(changed, QStringList({"browse Orderbook"}));
  struct Case {
    const char* what;
    QStringList expect;
    QStringList found;
  };
  const Case cases[] = {{"table windows", defined, EntryNames(doc, "browse")},
                        {"simple entries", Names(kSimpleEntries), EntryNames(doc, "simple")},
                        {"context groups", Names(kContextGroups), GroupNames(doc)}};
  // EXPECT rather than ASSERT in the loop lets the three lists be reported in one run.
  for (const Case& c : cases) {
    EXPECT_EQ(Missing(c.expect, c.found), QStringList()) << c.what << ": missing";
    EXPECT_EQ(Missing(c.found, c.expect), QStringList()) << c.what << ": extra";
    // When this fails on its own, the names agree and their order or number does not.
    EXPECT_EQ(c.found, c.expect) << c.what << ": in the lists' order, each once";
  }
  // Literal counts guard against an edit that drops the same name from the array and the document:
  // the comparisons above would still agree, but 82 is not 83.
  EXPECT_EQ(EntryNames(doc, "browse").size(), 83);
  EXPECT_EQ(EntryNames(doc, "simple").size(), 76);
  EXPECT_EQ(GroupNames(doc).size(), 38);
  // EntryNames sees just the kind it is asked for, so an entry of a third kind would slip past the
  // comparisons. The total of 159 leaves no room for one.
  EXPECT_EQ(doc[QLatin1String("actions")].toArray().size(), 83 + 76) << "no entry of another kind";
}

// Reads the raw JSON without building an action. The keys orderMethods, market, handlers and menu
// may be absent and are then skipped; the category is required.
TEST(EditionTables, EntriesUseOnlyTheCataloguesMasksCategoriesMarketsAndHandlerSlots) {
  // Masks are matched as text: 0x404 is accepted because it stands here itself, not because 0x4
  // and 0x400 do, and the same number written 0x0404 would fail.
  const QSet<QString> masks = {"0x3",      "0x4",      "0x8",       "0x400",      "0x404",     "0x10000",
                               "0x100000", "0x200000", "0x200400",  "0x200404",   "0x200407",  "0x2000000",
                               "0x2200404", "0x10000000", "0x10010000", "0x20000000"};
  const QSet<QString> categories = {"Actions",         "Actions.Admin",  "Actions.FirmAdmin", "Actions.Negdeals",
                                    "Actions.Orders",  "Actions.Quotes", "Actions.Transfers", "Admin.Admin",
                                    "Query",           "Tables",         "Tables.Clearing",   "Tables.MarketData",
                                    "Tables.Positions", "Tables.Risk",   "Tables.UsTrades",   "Tools"};
  // Pairs a slot with the ending its handler's name must have, case included: a handler under
  // getText has to end in GetText.
  const struct {
    const char* slot;
    const char* suffix;
  } kSlots[] = {{"execute", "Execute"}, {"update", "Update"}, {"prepare", "Prepare"}, {"format", "Format"},
               {"getText", "GetText"}};
  const QJsonObject doc = Document();
  // A copy that grows by the shared window's groups, since an entry may name one of them as its
  // menu though this document does not define it.
  QStringList groups = GroupNames(doc);
  for (const char* inherited : kInheritedGroups) groups << S(inherited);
  for (const QJsonValue& value : doc[QLatin1String("actions")].toArray()) {
    const QJsonObject entry = value.toObject();
    const QString name = entry[QLatin1String("name")].toString();
    if (entry.contains(QLatin1String("orderMethods")))
      EXPECT_TRUE(masks.contains(entry[QLatin1String("orderMethods")].toString())) << name.toStdString();
    // There is no contains check here: an entry without a category yields an empty string, which
    // is not in the set, and so fails.
    EXPECT_TRUE(categories.contains(entry[QLatin1String("category")].toString())) << name.toStdString();
    if (entry.contains(QLatin1String("market"))) {
      const QString market = entry[QLatin1String("market")].toString();
      EXPECT_TRUE(market == QLatin1String("mktEquities") || market == QLatin1String("mktNone")) << name.toStdString();
    }
    const QJsonObject handlers = entry[QLatin1String("handlers")].toObject();
    for (const QString& slot : handlers.keys()) {
      // Stays false when the slot matches no row of kSlots, which turns a misspelt slot into a
      // failure instead of silently skipping its suffix check.
      bool known = false;
      for (const auto& s : kSlots)
        if (slot == QLatin1String(s.slot)) {
          known = true;
          EXPECT_TRUE(handlers[slot].toString().endsWith(QLatin1String(s.suffix))) << name.toStdString();
        }
      EXPECT_TRUE(known) << name.toStdString() << " " << slot.toStdString();
    }
    if (entry.contains(QLatin1String("menu")))
      EXPECT_TRUE(groups.contains(entry[QLatin1String("menu")].toString())) << name.toStdString();
  }
}

TEST(EditionTables, OverTheSharedAndTheEditionsDocumentsOnlyModuleItemsWaitForTheirModules) {
  EnsureFormsApplication();
  // Passed as the owner of what the catalogues create; the menu groups become its direct children,
  // which the lookup of ctxUsTrades at the end depends on.
  QObject owner;
  foundation::TActionList list;
  QList<shell::TCatalogueItemRef> unresolved;
  // As the edition's window loads them: the shared catalogue, then the
  // edition's documents over it.
  shell::AddMainActions(&owner, list);
  // Asserted before loading, since without both documents the windows looked up below would be
  // missing and the failures would point at the wrong place.
  ASSERT_EQ(EditionCatalogues().size(), 2) << "the table windows' document is part of the program";
  ASSERT_NO_THROW(shell::LoadActionCatalogues(EditionCatalogues(), &owner, list, unresolved));
  // An item passes when it starts with mdl and contains a dot, so a plain entry name fails. An
  // empty list passes as well.
  for (const shell::TCatalogueItemRef& item : unresolved)
    EXPECT_TRUE(item.Item.startsWith(QLatin1String("mdl")) && item.Item.contains(u'.'))
        << item.Entry.toStdString() << ": " << item.Item.toStdString();
  // A sample of table windows whose menus other windows' menus share.
  const struct {
    const char* window;
    const char* table;
    const char* menu;
  } cases[] = {{"USTrades", "USTRADES", "ctxUsTrades"},       {"MarginCalls", "USTRADES", "ctxMarginCalls"},
               {"SettledTrades", "USTRADES", nullptr},          {"Negdeals", "NEGDEALS", "ctxSentNegdeals"},
               {"SentNegdeals", "NEGDEALS", "ctxSentNegdeals"}, {"ReceivedNegdeals", "NEGDEALS", "ctxRecvNegdeals"},
               {"RiskTrades", "RISK_TRADES", "ctxTrades"},      {"SecAccInt", "SECACCINT_INFO", nullptr},
               {"Baskets", "SECURITIES", "ctxBaskets"},         {"PercentPeriods", "USTRADE_POSITION_POINTS", nullptr},
               {"Orderbook", "EXT_ORDERBOOK", "ctxOrderbook"}};
  for (const auto& c : cases) {
    auto* window = qobject_cast<controls::TVyxBrowseAction*>(shell::FindMainAction(list, S(c.window)));
    // Asserted because the lines below dereference it. The cast also gives null for an action of
    // another class, so a window entry turned into a simple one fails here.
    ASSERT_NE(window, nullptr) << c.window;
    EXPECT_EQ(window->Store(), S("HB"));
    EXPECT_EQ(window->Table(), S(c.table)) << c.window;
    table::TVyxActionGroup* menu = window->Actions();
    // No menu and no expected menu both become an empty string, so SettledTrades passes without a
    // menu and would fail with the menu's name if it got one.
    EXPECT_EQ(menu ? menu->objectName() : QString(), c.menu ? S(c.menu) : QString()) << c.window;
  }
  // The order book keeps the shared entry's object and takes the edition's parameters.
  auto* book = qobject_cast<controls::TVyxBrowseAction*>(shell::FindMainAction(list, S("Orderbook")));
  ASSERT_NE(book, nullptr);
  QStringList bookParams;
  for (int i = 0; i < book->Params()->Count(); ++i)
    bookParams << book->Params()->GetItem(i)->Name() + u'=' + book->Params()->GetItem(i)->Value().ToString();
  // The whole list is compared, so a parameter left over from the shared entry, a repeat or a
  // changed order fails.
  EXPECT_EQ(bookParams, QStringList({"SECCODE=%SECCODE", "SECBOARD=%SECBOARD", "$PRICE=PRICE"}));
  EXPECT_EQ(book->OrderMethods(), 0x3u);
  // A menu's separators and options as listed: the unsettled trades' menu.
  table::TVyxActionGroup* menu = owner.findChild<table::TVyxActionGroup*>(S("ctxUsTrades"), Qt::FindDirectChildrenOnly);
  ASSERT_NE(menu, nullptr);
  // Separators count along with the actions, so adding one to this menu changes the number too.
  EXPECT_EQ(menu->Items()->Count(), 18);
}

}  // namespace edition_tables_test
}  // namespace edition
