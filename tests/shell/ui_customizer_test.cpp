// Role customisation on a small store, interface description and set of
// actions: each kind of element, the fixed order of the kinds, the dropped
// added columns, the marked errors, Reset, and the role taken from the access
// manager (the same role twice, then another).
#include "shell/ui_customizer.h"

#include <QAction>
#include <QFile>
#include <QObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <atomic>
#include <memory>

#include "controls/actions/display_actions.h"
#include "forms/forms_test_helpers.h"
#include "foundation/rights/access_manager.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
#include "marketdata/description/enum_types.h"
#include "marketdata/description/fields.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "rtl/exceptions.h"
#include "rtl/scope_guard.h"
#include "rtl/xml_document.h"
#include "table/column.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"

namespace shell {
namespace ui_customizer_test {

// Wraps names known only at run time, such as the loop variables below, as well as literals.
// QStringLiteral accepts nothing but literals, so it could not serve both.
QString S(const char* Text) { return QString::fromUtf8(Text); }

// A store with the tables the documents below touch, an interface description
// with one enumeration, table and transaction, and the owner's actions.
class UICustomizer : public ::testing::Test {
protected:
  // gtest builds a new fixture for each test, so the tables, interface description and actions
  // made here start out unchanged each time. What the customiser and the translator hold outlives
  // the fixture, and TearDown deals with that.
  void SetUp() override {
    EnsureFormsApplication();
    // The counter is static, so store names do not repeat within a run: pre-increment makes the
    // first one UICustomizer1, the next UICustomizer2.
    static std::atomic<int> stores{0};
    fStore.reset(new table::TVyxStore(S("UICustomizer%1").arg(++stores)));
    table::TVyxTable* orders = fStore->Tables()->Add(S("ORDERS"));
    for (const char* name : {"ORDERNO", "PRICE", "YIELD", "BUYSELL.TEXT"})
      orders->Columns()->Add(S(name), table::dtDouble);
    // Gives PRICE a description to lose. Without it, the later check that a caption without a hint
    // empties the description would pass on a column that never had one.
    orders->Columns()->Find(S("PRICE"))->SetDescription(S("Order price"));
    table::TVyxTable* boards = fStore->Tables()->Add(S("BOARDS"));
    boards->Columns()->Add(S("BOARDID"), table::dtAnsiString)->SetLength(4);
    // The length of 10 is what the truncation check relies on. "REPO 1 day" fills it exactly,
    // while the longer deposit caption that replaces it must be cut.
    boards->Columns()->Add(S("BOARDNAME"), table::dtAnsiString)->SetLength(10);
    // The key on BOARDID is what makes a second GCRP row illegal. The test of a refused post
    // depends on it.
    boards->SetPrimaryKey(S("BOARDID"));
    boards->Insert({rtl::Variant(S("GCRP")), rtl::Variant(S("REPO 1 day"))});
    boards->Insert({rtl::Variant(S("GCOW")), rtl::Variant(S("REPO week"))});

    fIface = std::make_unique<marketdata::TZarelIface>(nullptr, nullptr, nullptr, QStringList());
    auto type = std::make_unique<marketdata::TZarelEnumType>();
    type->Rename(S("TCcpRepoBuySell"));
    // Identifier, caption and description, in that order. The crossed wording (B shown as "S/B")
    // is test data that later checks compare literally.
    type->AddConst(S("B"), S("S/B"), S("Sell/Buy"), -1);
    type->AddConst(S("S"), S("B/S"), S("Buy/Sell"), -1);
    // The list takes ownership and leaves the local pointer null, so tests reach the type again
    // through FindType. The transaction, its field and the table below are handed over the same
    // way.
    fIface->Types()->Add(std::move(type));
    auto transaction = std::make_unique<marketdata::TZarelMessage>(false);
    transaction->Rename(S("CCP_REPO_ORDER"));
    transaction->SetCaption(S("REPO order"));
    transaction->SetDescription(S("Enter a REPO order"));
    auto field = std::make_unique<marketdata::TZarelField>(true);
    field->Rename(S("PRICE"));
    field->SetCaption(S("Price"));
    field->SetDescription(S("Order price"));
    transaction->Input()->Add(std::move(field));
    fIface->Transactions()->Add(std::move(transaction));
    auto iTable = std::make_unique<marketdata::TZarelMessage>(true);
    iTable->Rename(S("ORDERS"));
    // This message gets a caption but neither description nor fields. A hint applied to it can
    // then be told from an old text, and a Field element naming something under it finds no match.
    iTable->SetCaption(S("Orders"));
    fIface->Tables()->Add(std::move(iTable));

    // A plain QAction has a text and a status tip but no field lists, unlike the two browse
    // actions below. It covers the case of a section giving Fields to an action that cannot take
    // them.
    fPlain = new QAction(S("Enter REPO order..."), &fOwner);  // owned by fOwner
    // The object name is what the Name attribute of an Action element is matched against; the
    // visible text plays no part in the lookup.
    fPlain->setObjectName(S("CcpRepoOrderFromMenu"));
    fPlain->setStatusTip(S("REPO order hint"));
    fOrders = new controls::TVyxBrowseAction(&fOwner);  // owned by fOwner
    fOrders->setObjectName(S("Orders"));
    fOrders->setText(S("Orders"));
    fOrders->SetFields({S("OrderNo"), S("Price")});
    // Orders starts with one hidden field and Trades with none, so a "+A,B" list can be checked
    // both ways: X becomes X,A,B, and an empty list becomes A,B.
    fOrders->SetHiddenFields({S("X")});
    fTrades = new controls::TVyxBrowseAction(&fOwner);  // owned by fOwner
    fTrades->setObjectName(S("Trades"));
    fTrades->setText(S("Trades"));

    // DocumentPath returns a reference to a setting shared by the whole process, and Document
    // overwrites it. The old value is kept so that TearDown can put it back for the tests that
    // read the shipped document.
    fPreviousPath = TUICustomizer::DocumentPath();
  }

  void TearDown() override {
    // Reset must run while fOwner and its actions still exist, because it writes the preserved
    // texts and lists back into them. It also takes back replaced translator texts, which would
    // otherwise leak into later tests. The store and the interface description need no undoing,
    // since the next test builds its own.
    TUICustomizer::Reset(&fOwner);
    TUICustomizer::DocumentPath() = fPreviousPath;
  }

  // Writes the document and makes it the one the customiser reads.
  void Document(const char* Roles) {
    const QString path = fFolder.filePath(S("CustomizeUI.xml"));
    QFile file(path);
    // ASSERT returns from this helper alone, not from the test that called it. After a failure
    // here the test goes on with the previous path, so look at this message first and at the later
    // ones second.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    // Supplies the declaration and the root element, so callers pass just the Role sections. The
    // bytes go out unconverted under a UTF-8 declaration, so any non-ASCII text in a test must
    // already be UTF-8.
    file.write(QByteArray("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<CustomizeUI>") + Roles + "</CustomizeUI>");
    file.close();
    TUICustomizer::DocumentPath() = path;
  }

  // Goes straight to the section of the named role and bypasses the access manager, so repeated
  // calls stack sections on top of each other. The result is false when no section was applied;
  // errors other than a failing added column come out as exceptions.
  bool Apply(const char* Role) {
    return TUICustomizer::CustomizeForRole(S(Role), &fOwner, fStore.get(), fIface.get());
  }

  table::TVyxTable* Table(const char* Name) { return fStore->Tables()->FindTable(S(Name)); }
  table::TVyxColumn* Column(const char* TableName, const char* Name) {
    // The table is used without a null check, so TableName must be one that SetUp adds: ORDERS or
    // BOARDS.
    return Table(TableName)->Columns()->Find(S(Name));
  }
  QString BoardName(const char* Board) {
    table::TVyxTable* boards = Table("BOARDS");
    for (int i = 0; i < boards->Records()->Count(); ++i) {
      table::TVyxRecord* row = boards->Records()->GetRecord(i);
      if (table::AsString(row, S("BOARDID")) == S(Board)) return table::AsString(row, S("BOARDNAME"));
    }
    // A marker instead of an empty string keeps a missing row distinguishable from a row whose
    // name was blanked.
    return S("<none>");
  }

  QTemporaryDir fFolder;
  QString fPreviousPath;
  // Owns the three actions pointed to below. Those pointers are never deleted by hand and stay
  // valid as long as the fixture does.
  QObject fOwner;
  table::VyxPtr<table::TVyxStore> fStore;
  std::unique_ptr<marketdata::TZarelIface> fIface;
  QAction* fPlain = nullptr;
  controls::TVyxBrowseAction* fOrders = nullptr;
  controls::TVyxBrowseAction* fTrades = nullptr;
};

TEST_F(UICustomizer, TheShippedDocumentHoldsBothRolesAndItsKeysHaveEnglishTexts) {
  // Document has not been called in this test, so the path is still the program's own and the
  // shipped file is read. The same holds for the next test.
  QFile file(TUICustomizer::DocumentPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  rtl::XmlDocument document;
  document.LoadFromBytes(file.readAll());
  const rtl::XmlNode root = document.DocumentElement();
  ASSERT_EQ(root.Name(), S("CustomizeUI"));
  QStringList roles;
  for (const rtl::XmlNode& role : root.Elements(S("Role"))) roles << role.Attribute(S("Id"));
  EXPECT_EQ(roles, QStringList({S("Corporate"), S("CorporateFK")}));
  // Every "$" value resolves in English, the misspelled keys as they are.
  int keys = 0;
  // A lambda cannot name itself, so the recursion goes through a std::function captured by
  // reference. It walks the attributes of a node first and then its children, starting at the
  // root, so keys at any depth are covered.
  std::function<void(const rtl::XmlNode&)> visit = [&](const rtl::XmlNode& Node) {
    for (const QString& name : Node.AttributeNames()) {
      const QString value = Node.Attribute(name);
      if (!value.startsWith(u'$')) continue;
      ++keys;
      // mid(1) drops the "$" marker, leaving the key as the translator stores it.
      EXPECT_TRUE(foundation::Translator().Contains(S(TUICustomizer::kTextSection), value.mid(1)))
          << value.toStdString();
    }
    for (const rtl::XmlNode& child : Node.Elements()) visit(child);
  };
  visit(root);
  // Guards against an empty pass: if the walk found no "$" values, the check inside it would never
  // run and the test would still succeed.
  EXPECT_GT(keys, 200);
  // The key is spelt this way in both the document and the texts. Correcting one side alone would
  // break the lookup, so this pins the spelling together with its text.
  EXPECT_EQ(foundation::Translator().Translate(S(TUICustomizer::kTextSection), S("Column.UniveralTerm.Caption"), {}),
            S("Deposit/ REPO term"));
}

// The element list of each role in document order: kind, name and what it
// holds, against the content the document must carry.
TEST_F(UICustomizer, TheShippedDocumentListsTheElementsOfEachRoleInOrder) {
  QFile file(TUICustomizer::DocumentPath());
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  rtl::XmlDocument document;
  document.LoadFromBytes(file.readAll());
  // Turns each element into one line that can be compared as text. An ORDERS element with six
  // captioned children, twelve hidden ones and an added ISIN gives "VyxTable ORDERS captions 6
  // hidden 12 added ISIN". The counts cover direct children; a caption on the element itself is
  // not counted.
  auto outline = [&](const char* Role) {
    QStringList lines;
    const rtl::XmlNode role = document.DocumentElement().FindChild(S("Role"), S("Id"), S(Role));
    for (const rtl::XmlNode& element : role.Elements()) {
      // Const elements are identified by Section and Ident together, the other kinds by Name,
      // hence the two forms.
      QString line = element.Name() + u' ' +
                     (element.Name() == S("Const") ? element.Attribute(S("Section")) + u'/' + element.Attribute(S("Ident"))
                                                   : element.Attribute(S("Name")));
      int captions = 0, hidden = 0, rows = 0;
      QStringList added;
      for (const rtl::XmlNode& child : element.Elements()) {
        if (child.Name() == S("Row")) ++rows;
        if (child.Name() == S("AddColumn")) added << child.Attribute(S("Name"));
        // Added columns carry captions too, but they are already listed by name, so they are kept
        // out of this count.
        if (child.HasAttribute(S("Caption")) && child.Name() != S("AddColumn")) ++captions;
        if (child.HasAttribute(S("Visible")) && !child.BoolAttribute(S("Visible"), true)) ++hidden;
      }
      // Counts of zero are left out. A bare line such as "VyxTable TRADES" in the second list
      // therefore means that nothing was counted, not that the element is empty.
      if (rows) line += S(" rows %1").arg(rows);
      if (captions) line += S(" captions %1").arg(captions);
      if (hidden) line += S(" hidden %1").arg(hidden);
      if (!added.isEmpty()) line += S(" added ") + added.join(u',');
      lines << line;
    }
    return lines;
  };
  // Order and repetition matter in this list. BOARDS stands in it twice, once for its 70 rows and
  // once for a hidden column, and merging the two elements would fail the comparison.
  const QStringList corporate = {
      S("VyxTable SYS_TRANSACTIONS rows 2"),
      S("VyxTable SYS_PKT_CCP_REPO_ORDER captions 1 hidden 3"),
      S("VyxTable SYS_PKT_CCP_REPO_NEGDEAL captions 2 hidden 3"),
      S("VyxTable ENUM_BUYSELL rows 2"),
      S("VyxTable ENUM_CCPREPOBUYSELL rows 2"),
      S("VyxTable ENUM_VALPARAM rows 2"),
      S("VyxTable ENUM_TRADETYPE rows 6"),
      S("VyxTable ENUM_USTRADETYPE rows 4"),
      S("VyxTable MARKETS rows 1"),
      S("VyxTable BOARDS rows 70"),
      S("VyxTable ALL_TRADES captions 4 hidden 5 added ISIN"),
      S("VyxTable ORDERS captions 6 hidden 12 added ISIN"),
      S("VyxTable NEGDEALS captions 6 hidden 24"),
      S("VyxTable TRADES captions 5 hidden 14 added OFFERNO,ISIN"),
      S("VyxTable USTRADES captions 4 hidden 28"),
      S("VyxTable REPO_NEGDEALBOOK captions 3"),
      S("VyxTable EXT_ORDERBOOK captions 2"),
      S("VyxTable BOARDS hidden 1"),
      S("VyxTable SECUNIQ hidden 8"),
      S("VyxTable SECURITIES hidden 27"),
      S("VyxTable RM_POSN hidden 3 added VALUECREDIT_19H,VALUEDEBIT_19H,VALUESELL_19H,PLANNEDCOVERED_19H"),
      S("VyxTable POSITIONS hidden 4"),
      S("IfaceEnum TCcpRepoBuySell captions 2"),
      S("IfaceTransaction CCP_REPO_ORDER captions 2"),
      S("IfaceTransaction CCP_REPO_NEGDEAL captions 3"),
      S("Action RepoNegdealbook"),
      S("Action CcpRepoOrderFromMenu"),
      S("Action CcpRepoOrderFromToolbar"),
      S("Action CcpRepoNegdealFromMenu"),
      S("Action CcpRepoNegdealFromToolbar"),
      S("Action AllTrades"),
      S("Action Orders"),
      S("Action SentNegdeals"),
      S("Action ReceivedNegdeals"),
      S("Action Trades"),
      S("Action Positions"),
      S("Action RmPosn"),
      S("Action Transfers"),
      S("Const Consts/PktCcpRepoOrders"),
      S("Const Consts/PktCcpRepoNegdeals"),
      S("Const Consts/BuySellDepzBText"),
      S("Const Consts/BuySellDepzBHint"),
      S("Const Consts/BuySellDepzSText"),
      S("Const Consts/BuySellDepzSHint"),
      S("Const Consts/BuySellDpRpBText"),
      S("Const Consts/BuySellDpRpBHint"),
      S("Const Consts/BuySellDpRpSText"),
      S("Const Consts/BuySellDpRpSHint"),
      S("Const Consts/DepzBuyShortFormat"),
      S("Const Consts/DepzSellShortFormat"),
      S("Const Consts/DepzValueCaption"),
      S("Const Consts/DepzBuySellOrder"),
      S("Const Consts/DepzSellBuyOrder"),
      S("Const TransElemRepo2C/BadRepoTerm"),
      S("Const SetupRepoNegdealbook/RepoTerm.Caption"),
      S("Const PlannedOpsEx/cbCcpRepoOrders.Caption"),
      S("Const PlannedOpsEx/cbCcpRepoNegdeals.Caption"),
  };
  EXPECT_EQ(outline("Corporate"), corporate);
  const QStringList treasury = {
      S("VyxTable SYS_TRANSACTIONS rows 1"),
      S("VyxTable ENUM_BUYSELL rows 2"),
      S("VyxTable ENUM_CCPREPOBUYSELL rows 2"),
      S("VyxTable ENUM_TRADETYPE rows 6"),
      S("VyxTable ENUM_USTRADETYPE rows 4"),
      S("VyxTable TRADES"),
      S("IfaceEnum TCcpRepoBuySell captions 2"),
      S("IfaceTransaction CCP_REPO_ORDER"),
      S("Action CcpRepoOrderFromMenu"),
      S("Action CcpRepoOrderFromToolbar"),
      S("Action CcpRepoNegdealFromMenu"),
      S("Action CcpRepoNegdealFromToolbar"),
      S("Const Consts/PktCcpRepoOrders"),
      S("Const Consts/ConfirmCcpDepositOrder"),
      S("Const PlannedOpsEx/cbCcpRepoOrders.Caption"),
      S("Const PlannedOpsEx/cbCcpRepoNegdeals.Caption"),
      S("Const TransCcpDepositOrder/Caption"),
      S("Const TransCcpDepositOrder/BuySell.Tabs.Strings"),
      S("Const TransCcpDepositOrder/Repo1.Caption"),
      S("Const TransCcpDepositOrder/Repo2.Caption"),
      S("Const TransCcpDepositOrder/RepoTerm.Caption"),
      S("Const TransCcpDepositOrder/DepositValue.Caption"),
  };
  EXPECT_EQ(outline("CorporateFK"), treasury);
  // The four columns of positions at 19:00 fall back on the day's value.
  const rtl::XmlNode rmPosn =
      document.DocumentElement().FindChild(S("Role"), S("Id"), S("Corporate")).FindChild(S("VyxTable"), S("Name"), S("RM_POSN"));
  const rtl::XmlNode credit = rmPosn.FindChild(S("AddColumn"), S("Name"), S("VALUECREDIT_19H"));
  EXPECT_EQ(credit.Attribute(S("Expression")), S("IIF(SystemTime<'19:00:01',VALUECREDIT,VALUECREDIT_19H)"));
  EXPECT_EQ(credit.Attribute(S("Type")), S("Fixed"));
  // The fallback 0 differs from the expected 16, so a missing attribute fails instead of passing
  // by default. Precision and ZeroEmpty below use fallbacks chosen the same way.
  EXPECT_EQ(credit.IntAttribute(S("Size"), 0), 16);
  EXPECT_EQ(credit.IntAttribute(S("Precision"), 0), 2);
  EXPECT_TRUE(credit.BoolAttribute(S("ZeroEmpty"), false));
}

TEST_F(UICustomizer, NoDocumentNoRootOrNoRoleChangesNothing) {
  // Nothing is ever written under this name, so the first of the three cases is a file that does
  // not exist.
  TUICustomizer::DocumentPath() = fFolder.filePath(S("absent.xml"));
  EXPECT_FALSE(Apply("Corporate"));
  QFile file(fFolder.filePath(S("other.xml")));
  ASSERT_TRUE(file.open(QIODevice::WriteOnly));
  // The section is valid apart from the root's name. If the root were not checked, it would rename
  // Orders, and the caption check at the end would show it.
  file.write("<Other><Role Id=\"Corporate\"><Action Name=\"Orders\" Caption=\"Changed\"/></Role></Other>");
  file.close();
  TUICustomizer::DocumentPath() = file.fileName();
  EXPECT_FALSE(Apply("Corporate"));
  Document(R"xml(<Role Id="Corporate"><Action Name="Orders" Caption="Changed"/></Role>)xml");
  EXPECT_FALSE(Apply("Investor"));
  EXPECT_EQ(fOrders->text(), S("Orders"));
  // A call that applies nothing must also record nothing, or a later Reset would write back values
  // for a role that was never in force.
  EXPECT_TRUE(TUICustomizer::PreservedActions().empty());
}

TEST_F(UICustomizer, InterfaceDescriptionCaptionsEmptyTheDescriptionUnlessAHintIsGiven) {
  // Elements naming an unknown constant, type, field or transaction are mixed in with good ones.
  // They are skipped quietly: Apply still returns true and the neighbours take their texts.
  Document(R"xml(<Role Id="Corporate">
    <IfaceEnum Name="TCcpRepoBuySell">
      <Enum Id="B" Caption="$Enum.CcpDepositBuySell.Buy.Caption"/>
      <Enum Id="S" Caption="$Enum.CcpDepositBuySell.Sell.Caption" Hint="$Enum.CcpDepositBuySell.Sell.Hint"/>
      <Enum Id="Q" Caption="Nobody"/>
    </IfaceEnum>
    <IfaceEnum Name="TNoSuchType"><Enum Id="B" Caption="Nobody"/></IfaceEnum>
    <IfaceTransaction Name="CCP_REPO_ORDER" Caption="$Trans.CcpDepositOrder.Caption">
      <Field Name="PRICE" Caption="$Column.CcpDepositRate.Caption"/>
      <Field Name="NOSUCHFIELD" Caption="Nobody"/>
    </IfaceTransaction>
    <IfaceTable Name="ORDERS" Hint="Orders of the deposit market">
      <Field Name="NOSUCHFIELD" Caption="Nobody"/>
    </IfaceTable>
    <IfaceTransaction Name="NO_SUCH_ORDER" Caption="Nobody"/>
  </Role>)xml");
  ASSERT_TRUE(Apply("Corporate"));
  marketdata::TZarelEnumType* type = fIface->Types()->FindType(S("TCcpRepoBuySell"));
  EXPECT_EQ(type->Find(S("B"))->Caption(), S("Wd"));
  // SetUp gave this constant the description "Sell/Buy". A new caption without a hint clears it,
  // so the old wording cannot linger beside the new one; constant S below has a hint and keeps
  // that instead.
  EXPECT_EQ(type->Find(S("B"))->Description(), QString());
  EXPECT_EQ(type->Find(S("S"))->Caption(), S("Pl"));
  EXPECT_EQ(type->Find(S("S"))->Description(), S("Place a deposit"));
  marketdata::TZarelMessage* order = fIface->Transactions()->FindMessage(S("CCP_REPO_ORDER"));
  EXPECT_EQ(order->Caption(), S("Enter Deposit in CCP order"));
  EXPECT_EQ(order->Description(), QString());
  EXPECT_EQ(order->Input()->FindField(S("PRICE"))->Caption(), S("Rate, %"));
  EXPECT_EQ(order->Input()->FindField(S("PRICE"))->Description(), QString());
  marketdata::TZarelMessage* orders = fIface->Tables()->FindMessage(S("ORDERS"));
  // The reverse case: a hint without a caption sets the description and leaves the caption as it
  // was.
  EXPECT_EQ(orders->Caption(), S("Orders"));
  EXPECT_EQ(orders->Description(), S("Orders of the deposit market"));
}

TEST_F(UICustomizer, StoreTablesTakeCaptionsVisibilityAndRows) {
  // Good entries stand beside a missing key, an unknown column, an unknown row key and an unknown
  // table. A missing "$" key leaves the old value in place and never shows the key itself to the
  // user.
  Document(R"xml(<Role Id="Corporate">
    <VyxTable Name="ORDERS" Caption="Deposit orders">
      <Column Name="PRICE" Caption="$Column.CcpDepositRate.Caption"/>
      <Column Name="BUYSELL.TEXT" Caption="$Column.CcpDepositBuySell.Caption" Hint="$Column.CcpDepositBuySell.Hint"/>
      <Column Name="ORDERNO" Caption="$No.Such.Key"/>
      <Column Name="YIELD" Visible="False"/>
      <Column Name="NOSUCHCOLUMN" Caption="Nobody"/>
    </VyxTable>
    <VyxTable Name="BOARDS">
      <Row KeyColumn="BOARDID" KeyValue="GCRP"><Data Column="BOARDNAME" Value="$Board.CcpDeposits1d.Caption"/></Row>
      <Row KeyColumn="BOARDID" KeyValue="GCOW">
        <Data Column="BOARDNAME" Value="$No.Such.Key"/><Data Column="NOSUCHCOLUMN" Value="x"/>
      </Row>
      <Row KeyColumn="BOARDID" KeyValue="ZZZZ"><Data Column="BOARDNAME" Value="Nobody"/></Row>
    </VyxTable>
    <VyxTable Name="NO_SUCH_TABLE" Caption="Nobody"/>
  </Role>)xml");
  ASSERT_TRUE(Apply("Corporate"));
  EXPECT_EQ(Table("ORDERS")->Caption(), S("Deposit orders"));
  table::TVyxColumn* price = Column("ORDERS", "PRICE");
  EXPECT_EQ(price->DisplayLabel(), S("Rate, %"));
  EXPECT_EQ(price->Description(), QString());  // a caption without a hint leaves none
  EXPECT_EQ(Column("ORDERS", "BUYSELL.TEXT")->DisplayLabel(), S("Operation"));
  EXPECT_EQ(Column("ORDERS", "BUYSELL.TEXT")->Description(), S("Order direction"));
  // SetUp set no label, so the label kept here is the column's own name.
  EXPECT_EQ(Column("ORDERS", "ORDERNO")->DisplayLabel(), S("ORDERNO"));  // a missing key keeps the label
  EXPECT_EQ(Column("ORDERS", "YIELD")->Visibility(), table::viNothing);
  EXPECT_EQ(Column("ORDERS", "PRICE")->Visibility(), table::viRegular);
  // Cut to the column's ten characters; a missing key keeps the cell.
  EXPECT_EQ(BoardName("GCRP"), S("Deposits/R"));
  EXPECT_EQ(BoardName("GCOW"), S("REPO week"));
  // The row element for ZZZZ matched no record. Row elements change existing records and do not
  // insert new ones.
  EXPECT_EQ(Table("BOARDS")->Records()->Count(), 2);
}

TEST_F(UICustomizer, EachFailingAddedColumnIsDroppedAloneAndTheRestIsAdded) {
  // Four of the six columns must be refused, each for its own reason: an unknown type, a name
  // already taken, an expression that does not parse, and an expression that refers to the column
  // it defines. ISIN comes before them and DOUBLED after, which shows that a refusal does not stop
  // the loop.
  Document(R"xml(<Role Id="Corporate">
    <VyxTable Name="ORDERS">
      <AddColumn Name="ISIN" Type="char" Size="12" Caption="$Column.ISIN.Caption" Hint="$Column.ISIN.Description"/>
      <AddColumn Name="BADTYPE" Type="Decimal"/>
      <AddColumn Name="PRICE" Type="Double"/>
      <AddColumn Name="BADEXPR" Type="Double" Expression="PRICE +"/>
      <AddColumn Name="SELF_19H" Type="Fixed" Expression="IIF(PRICE &gt; 0, PRICE, SELF_19H)"/>
      <AddColumn Name="DOUBLED" Type="Fixed" Size="16" Precision="2" ZeroEmpty="True" Caption="Doubled" Expression="PRICE * 2"/>
    </VyxTable>
  </Role>)xml");
  ASSERT_TRUE(Apply("Corporate"));
  table::TVyxTable* orders = Table("ORDERS");
  QStringList names;
  for (int i = 0; i < orders->Columns()->Count(); ++i) names << orders->Columns()->GetItem(i)->Name();
  // Accepted columns go to the end in document order, and a refused one leaves no trace in the
  // list.
  EXPECT_EQ(names, QStringList({S("ORDERNO"), S("PRICE"), S("YIELD"), S("BUYSELL.TEXT"), S("ISIN"), S("DOUBLED")}));
  table::TVyxColumn* isin = Column("ORDERS", "ISIN");
  EXPECT_EQ(isin->DataType(), table::dtChar);
  EXPECT_EQ(isin->Length(), 12);
  EXPECT_EQ(isin->DisplayLabel(), S("ISIN"));
  EXPECT_EQ(isin->Description(), S("ISIN code"));
  EXPECT_EQ(Column("ORDERS", "PRICE")->DataType(), table::dtDouble);
  table::TVyxColumn* doubled = Column("ORDERS", "DOUBLED");
  EXPECT_EQ(doubled->Length(), 16);
  EXPECT_EQ(doubled->Decimals(), 2);
  EXPECT_TRUE(doubled->Attributes().Contains(table::caZeroEmpty));
  EXPECT_EQ(doubled->Expression(), S("PRICE * 2"));
  // The table works with what it took.
  table::TVyxRecord* row = orders->Insert({rtl::Variant(1.0), rtl::Variant(2.5)});
  // The two inserted values fill ORDERNO and PRICE, the first columns, so DOUBLED is 2.5 * 2 =
  // 5.0. Both numbers are exact in binary, which makes the plain equality check sound.
  EXPECT_EQ(table::AsDouble(row, S("DOUBLED")), 5.0);
}

TEST_F(UICustomizer, ActionsTakeCaptionsAndFieldListsAndResetGivesThemBack) {
  // A leading "+" in HiddenFields appends to the action's present list; a list without it replaces
  // the whole. The Replace section, applied second, uses the replacing form and also gives Fields
  // to the plain action.
  Document(R"xml(<Role Id="Corporate">
    <Action Name="CcpRepoOrderFromMenu" Caption="$Action.CcpDepositOrderMenu.Caption"/>
    <Action Name="Orders" Caption="Deposit orders" Hint="Orders of deposits" Fields="OrderNo,RepoRate" HiddenFields="+A,B"/>
    <Action Name="Trades" HiddenFields="+A,B"/>
    <Action Name="NoSuchAction" Caption="Nobody"/>
  </Role>
  <Role Id="Replace"><Action Name="Orders" HiddenFields="C"/><Action Name="CcpRepoOrderFromMenu" Fields="A"/></Role>)xml");
  ASSERT_TRUE(Apply("Corporate"));
  EXPECT_EQ(fPlain->text(), S("Enter for Deposit in CCP..."));
  EXPECT_EQ(fPlain->statusTip(), QString());
  EXPECT_EQ(fOrders->text(), S("Deposit orders"));
  EXPECT_EQ(fOrders->statusTip(), S("Orders of deposits"));
  EXPECT_EQ(fOrders->Fields(), QStringList({S("OrderNo"), S("RepoRate")}));
  EXPECT_EQ(fOrders->HiddenFields(), QStringList({S("X"), S("A"), S("B")}));
  EXPECT_EQ(fTrades->HiddenFields(), QStringList({S("A"), S("B")}));
  // A second section on top: the first values stay the ones preserved.
  ASSERT_TRUE(Apply("Replace"));
  // The list was X,A,B after the first section and is now just C, so nothing was appended or
  // carried over.
  EXPECT_EQ(fOrders->HiddenFields(), QStringList({S("C")}));
  // Three actions were changed over the two calls. The unknown name left no entry, and touching
  // Orders and the menu action a second time added none.
  ASSERT_EQ(TUICustomizer::PreservedActions().size(), 3u);
  EXPECT_EQ(TUICustomizer::PreservedActions()[0].Name, S("CcpRepoOrderFromMenu"));
  EXPECT_EQ(TUICustomizer::PreservedActions()[1].Name, S("Orders"));
  // Still the value from before the first section. Had the second call recorded again, this would
  // read X,A,B and Reset would restore the customised list.
  EXPECT_EQ(TUICustomizer::PreservedActions()[1].HiddenFields, S("X"));

  TUICustomizer::Reset(&fOwner);
  EXPECT_EQ(fPlain->text(), S("Enter REPO order..."));
  EXPECT_EQ(fPlain->statusTip(), S("REPO order hint"));
  EXPECT_EQ(fOrders->text(), S("Orders"));
  EXPECT_EQ(fOrders->statusTip(), QString());
  EXPECT_EQ(fOrders->Fields(), QStringList({S("OrderNo"), S("Price")}));
  EXPECT_EQ(fOrders->HiddenFields(), QStringList({S("X")}));
  // Trades had no hidden fields to begin with, so giving it back means emptying the list, not
  // skipping it.
  EXPECT_EQ(fTrades->HiddenFields(), QStringList());
  EXPECT_TRUE(TUICustomizer::PreservedActions().empty());
}

TEST_F(UICustomizer, TextsAreReplacedAndResetDeletesTheOnesThatWereAbsent) {
  foundation::TZarelTranslator& translator = foundation::Translator();
  const QString absentKey = S("UICustomizerTestAbsent");
  // Seeds a text that exists before customisation, to set against the absent key: Reset must
  // restore the first and delete the second.
  translator.Replace(S("Consts"), S("UICustomizerTestPresent"), S("Present before"));
  // The translator is shared by the process, so the seeded key has to go. The guard removes it
  // when the test body ends, also after a failed ASSERT.
  rtl::ScopeGuard tidy([&] { translator.Delete(S("Consts"), S("UICustomizerTestPresent")); });
  Document(R"xml(<Role Id="Corporate">
    <Const Section="Consts" Ident="UICustomizerTestPresent" Text="$Const.CcpDepositOrders.Caption"/>
    <Const Section="Consts" Ident="UICustomizerTestAbsent" Text="Deposit text"/>
    <Const Section="Consts" Ident="UICustomizerTestEmpty" Text="$No.Such.Key"/>
  </Role>)xml");
  ASSERT_TRUE(Apply("Corporate"));
  EXPECT_EQ(foundation::ConstText(S("UICustomizerTestPresent")), S("Deposit in CCP orders"));
  EXPECT_EQ(foundation::ConstText(absentKey), S("Deposit text"));
  // A Const whose "$" key is missing defines no text at all, and hence there are two preserved
  // entries below and not three.
  EXPECT_FALSE(translator.Contains(S("Consts"), S("UICustomizerTestEmpty")));
  ASSERT_EQ(TUICustomizer::PreservedConsts().size(), 2u);
  // Empty marks a text that did not exist before, which Reset must delete instead of restoring.
  // That entry comes first although the document names the absent key second, so do not take the
  // index for document order.
  EXPECT_TRUE(TUICustomizer::PreservedConsts()[0].Empty);
  TUICustomizer::Reset(&fOwner);
  EXPECT_EQ(foundation::ConstText(S("UICustomizerTestPresent")), S("Present before"));
  EXPECT_FALSE(translator.Contains(S("Consts"), absentKey));
  EXPECT_TRUE(TUICustomizer::PreservedConsts().empty());
}

// Actions come before texts whatever the document says: the caption reads
// its key before the Const that would define it.
TEST_F(UICustomizer, KindsApplyInTheirFixedOrderWhateverTheDocumentOrder) {
  Document(R"xml(<Role Id="Corporate">
    <Const Section="CustomizeUI.xml" Ident="UICustomizerTest.Late" Text="From the text"/>
    <Action Name="Orders" Caption="$UICustomizerTest.Late"/>
    <VyxTable Name="ORDERS"><Column Name="PRICE" Caption="$UICustomizerTest.Late"/></VyxTable>
    <IfaceEnum Name="TCcpRepoBuySell"><Enum Id="B" Caption="$UICustomizerTest.Late"/></IfaceEnum>
  </Role>)xml");
  ASSERT_TRUE(Apply("Corporate"));
  // The key was still undefined when the action, the column and the enumeration were handled, so
  // all three keep their old captions.
  EXPECT_EQ(fOrders->text(), S("Orders"));
  EXPECT_EQ(Column("ORDERS", "PRICE")->DisplayLabel(), S("PRICE"));
  EXPECT_EQ(fIface->Types()->FindType(S("TCcpRepoBuySell"))->Find(S("B"))->Caption(), S("S/B"));
  // Shows that the Const was applied in the end. Without this check, the unchanged captions above
  // could just as well mean that the key never resolves.
  EXPECT_EQ(foundation::Translator().Translate(S("CustomizeUI.xml"), S("UICustomizerTest.Late"), {}),
            S("From the text"));
}

TEST_F(UICustomizer, AnotherErrorEndsTheSectionMarkedAndKeepsWhatWasApplied) {
  // The second row takes the first one's key: the post is refused.
  Document(R"xml(<Role Id="Corporate">
    <VyxTable Name="BOARDS">
      <Row KeyColumn="BOARDID" KeyValue="GCRP"><Data Column="BOARDNAME" Value="First"/></Row>
      <Row KeyColumn="BOARDID" KeyValue="GCOW"><Data Column="BOARDID" Value="GCRP"/></Row>
    </VyxTable>
    <Action Name="Orders" Caption="Never"/>
  </Role>)xml");
  // A try block instead of EXPECT_THROW, because the message is examined too: the customiser adds
  // its marker at the end and lets the exception go on to the caller.
  try {
    Apply("Corporate");
    ADD_FAILURE() << "a refused post must raise";
  } catch (const rtl::Exception& E) {
    EXPECT_TRUE(E.Message().endsWith(S(" [CustomizeUI]"))) << E.Message().toStdString();
  }
  // Nothing is rolled back: the first row was posted before the second failed and keeps its new
  // name.
  EXPECT_EQ(BoardName("GCRP"), S("First"));
  EXPECT_EQ(fOrders->text(), S("Orders"));
}

TEST_F(UICustomizer, TheRoleComesFromTheAccessManagerAndAppliesOncePerChange) {
  // Loads a fresh set of permissions and then assigns the role, if one is given. Passing null
  // leaves the access manager without a current role, which serves both as the starting state and
  // as the clean-up.
  const auto roles = [](const char* Role) {
    rtl::XmlDocument doc;
    doc.LoadFromText(QStringLiteral("<RolePerms><Roles><Role Id=\"Corporate\"/><Role Id=\"Investor\"/></Roles>"
                                    "<Groups/><Actions/></RolePerms>"));
    foundation::AccessManager().LoadFromXML(&doc);
    if (Role) foundation::AccessManager().SetupUserRole(1, 1, S(Role));
  };
  // The access manager outlives the test, so a role left in it would be seen by later tests.
  rtl::ScopeGuard forget([&] { roles(nullptr); });
  Document(R"xml(<Role Id="Corporate"><Action Name="Trades" HiddenFields="+A"/>
    <Const Section="Consts" Ident="UICustomizerTestRole" Text="Corporate text"/></Role>
  <Role Id="Investor"><Action Name="Orders" Caption="Investor orders"/></Role>)xml");
  roles(nullptr);
  EXPECT_FALSE(TUICustomizer::Customize(&fOwner, fStore.get(), fIface.get()));  // no role yet
  roles("Corporate");
  EXPECT_TRUE(TUICustomizer::Customize(&fOwner, fStore.get(), fIface.get()));
  EXPECT_EQ(TUICustomizer::AppliedRole(), S("Corporate"));
  // The same role again is reported as no change. The "+A" list makes a repeat visible: applied
  // twice, it would append to a list that already holds A.
  EXPECT_FALSE(TUICustomizer::Customize(&fOwner, fStore.get(), fIface.get()));
  EXPECT_EQ(fTrades->HiddenFields(), QStringList({S("A")}));  // applied once
  roles("Investor");
  EXPECT_TRUE(TUICustomizer::Customize(&fOwner, fStore.get(), fIface.get()));
  // A change of role takes back the previous section before applying the new one, unlike the
  // stacking calls of CustomizeForRole. The Investor section does not mention Trades or the text,
  // so their return to the old state can come from that step alone.
  EXPECT_EQ(fTrades->HiddenFields(), QStringList());
  EXPECT_FALSE(foundation::Translator().Contains(S("Consts"), S("UICustomizerTestRole")));
  EXPECT_EQ(fOrders->text(), S("Investor orders"));
  TUICustomizer::Reset(&fOwner);
  EXPECT_EQ(TUICustomizer::AppliedRole(), QString());
  EXPECT_EQ(fOrders->text(), S("Orders"));
}

}  // namespace ui_customizer_test
}  // namespace shell
