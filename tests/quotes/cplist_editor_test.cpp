// The counterparty-list editor on a store filled from a description: which
// firms it offers, the changes it sends (additions before removals, none
// when only the name changed), the deny-list follow-up after a create or a
// change, and the list files written and read back in both formats.
#include "quotes/cplist_editor.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QRadioButton>
#include <QCheckBox>
#include <QTemporaryDir>

#include "connection/library/jobs.h"
#include "forms/forms_test_helpers.h"
#include "marketdata/reference_tables.h"
#include "quotes/deposit_storage.h"
#include "rtl/format_settings.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "transactions/transactions_test_kit.h"
#include "reply_job.h"

namespace quotes {
namespace {

using mdtest::AddRow;
using mdtest::AddTable;
using table::dtAnsiString;
using table::dtBoolean;
using table::dtChar;
using table::dtInt64;
using table::dtInteger;

// SetUp registers the test editor under this name, Open creates it by the same name and TearDown
// unregisters it, so all three must use this one constant.
const QString kCpListTestClass = QStringLiteral("TdlgCpListTest");

// What the editor sends is kept instead of sent: "NAME k=v,k=v" with list
// values joined by "|".
class TestCpListEditor : public TdlgTransQuoteCpList {
public:
  using TdlgTransQuoteCpList::TdlgTransQuoteCpList;
  // The confirmed transaction and the follow-up sent through ExecuteWithoutDialog land in the same
  // list, so Sent keeps the order between them.
  void SubmitTransaction(const QString& Name, table::TVyxParams* Params, bool) override { Sent << Describe(Name, Params); }
  QStringList Sent;

protected:
  // The same firm owns both lists and the QUOTE_FIRM row of the fixture. With another id the
  // editor would not find list 7 as the firm's deny list.
  QString UserFirmID() const override { return QStringLiteral("MC0001000000"); }
  void ExecuteWithoutDialog(const QString& Name, table::TVyxParams* Params) override { Sent << Describe(Name, Params); }

private:
  // Turns the parameters into one comparable line. A parameter with items is described by the
  // items in their given order, because that order is what the test of additions before removals
  // checks: two firms with operations A and D give "CPFIRMID_OPERATION=A|D".
  static QString Describe(const QString& Name, table::TVyxParams* Params) {
    QStringList fields;
    for (int i = 0; i < Params->Count(); ++i) {
      table::TVyxParam* p = Params->GetItem(i);
      // Null and empty values both become an empty text, so such a parameter still shows as
      // "NAME=" and can be told from one that was not sent.
      QString value = p->Value().IsNull() || p->Value().IsEmpty() ? QString() : p->Value().ToString();
      if (p->Items()->Count() > 0) {
        QStringList items;
        for (int k = 0; k < p->Items()->Count(); ++k) items << p->Items()->GetItem(k)->Value().ToString();
        value = items.join(u'|');
      }
      fields << p->Name() + u'=' + value;
    }
    // Sorting makes the expected texts independent of the order in which the editor puts its
    // parameters. The items within one parameter are not sorted.
    fields.sort();
    return Name + u' ' + fields.join(u',');
  }
};

// The firms live in one store, the lists and their members in another, and the storage is built
// over both. Tests act on the editor's own controls and read the result from its views or from
// Sent.
class CpListEditor : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    transactions::RegisterHBDialog<TestCpListEditor>(kCpListTestClass);
    table::TVyxTable* firms = AddTable(fHb.get(), "FIRMS",
                                       {{"FIRMID", dtAnsiString, 12}, {"FIRMNAME", dtAnsiString, 60}, {"TYPE", dtInteger}},
                                       "FIRMID");
    AddRow(firms, {{"FIRMID", "MC0001000000"}, {"FIRMNAME", "Broker"}, {"TYPE", 1}});
    AddRow(firms, {{"FIRMID", "MC0002000000"}, {"FIRMNAME", "Bank"}, {"TYPE", 1}});
    AddRow(firms, {{"FIRMID", "MC0003000000"}, {"FIRMNAME", "Dealer"}, {"TYPE", 1}});
    // The comma in the name is needed by the export test, which checks that such a name survives
    // writing and reading.
    AddRow(firms, {{"FIRMID", "MC0004000000"}, {"FIRMNAME", "Agent, North"}, {"TYPE", 1}});
    // 0x2001 also has the bit the offered firms have, so this row shows that the 0x2000 bit alone
    // is enough to hide a firm.
    AddRow(firms, {{"FIRMID", "MC0009000000"}, {"FIRMNAME", "Settlement house"}, {"TYPE", 0x2001}});
    AddRow(firms, {{"FIRMID", "MC0010000000"}, {"FIRMNAME", "Exchange"}, {"TYPE", 0x4000}});
    fLists = AddTable(fAux.get(), "CPLIST",
                      {{"CPLISTID", dtInt64}, {"NAME", dtAnsiString, 30}, {"TYPE", dtChar, 1}, {"STATUS", dtChar, 1},
                       {"FIRMID", dtAnsiString, 12}, {"FIRMDENYCPLIST", dtBoolean}},
                      "CPLISTID");
    // Type A is shown as a white list and type D is a deny list. Tests open list 5 for the
    // selection and list 7 for changes of the deny list.
    AddRow(fLists, {{"CPLISTID", 5}, {"NAME", "Banks only"}, {"TYPE", "A"}, {"STATUS", "A"}, {"FIRMID", "MC0001000000"}});
    AddRow(fLists, {{"CPLISTID", 7}, {"NAME", "Not the dealers"}, {"TYPE", "D"}, {"STATUS", "A"}, {"FIRMID", "MC0001000000"}});
    table::TVyxTable* members = AddTable(
        fAux.get(), "CPLIST_FIRM",
        {{"CPLISTID", dtInt64}, {"CPFIRMID", dtAnsiString, 12}, {"FIRMID", dtAnsiString, 12}, {"STATUS", dtChar, 1}},
        "CPLISTID,CPFIRMID");
    // List 5 has two active members, Bank and Dealer. Its third row has status D and must count as
    // not chosen, so that firm appears among the available ones.
    AddRow(members, {{"CPLISTID", 5}, {"CPFIRMID", "MC0002000000"}, {"STATUS", "A"}});
    AddRow(members, {{"CPLISTID", 5}, {"CPFIRMID", "MC0003000000"}, {"STATUS", "A"}});
    AddRow(members, {{"CPLISTID", 5}, {"CPFIRMID", "MC0004000000"}, {"STATUS", "D"}});  // removed earlier
    AddRow(members, {{"CPLISTID", 7}, {"CPFIRMID", "MC0003000000"}, {"STATUS", "A"}});
    fQuoteFirms = AddTable(fAux.get(), "QUOTE_FIRM", {{"FIRMID", dtAnsiString, 12}, {"CPLISTID", dtInt64}}, "FIRMID");
    // Makes list 7 the deny list of the user's firm. The row is kept so that a test can set its
    // CPLISTID to null and so leave the firm without one.
    fOwnFirm = AddRow(fQuoteFirms, {{"FIRMID", "MC0001000000"}, {"CPLISTID", 7}});
    // Built last, over tables that already hold their rows.
    fStorage = std::make_unique<TDepositStorage>(fAux.get(), nullptr, false, fHb.get());
  }
  void TearDown() override {
    // The editor goes first, while the storage and the stores still exist. A test that deletes it
    // earlier must set Dialog to null or open another, or this would delete it twice.
    delete Dialog;
    fStorage.reset();
    transactions::UnregisterTransactionDialogClass(kCpListTestClass);
  }

  // The editor showing these parameters (none: a new list).
  TestCpListEditor* Open(std::initializer_list<std::pair<const char*, rtl::Variant>> Values) {
    // The cast is unchecked and relies on the class registered in SetUp. Open overwrites Dialog
    // without deleting the former editor, so a test that opens a second one deletes the first
    // itself.
    Dialog = static_cast<TestCpListEditor*>(
        transactions::CreateHBDialog(kCpListTestClass, nullptr, nullptr, fHb.get(), nullptr, transactions::dmEnter));
    table::TVyxParams params;
    for (const auto& [name, value] : Values) params.Put(QString::fromLatin1(name), value);
    Dialog->RestoreParams(&params);
    return Dialog;
  }
  // Returns the ids in the order of the view, so comparing the result checks the order as well as
  // the content.
  static QStringList ListFirms(table::TVyxView* View) {
    QStringList firms;
    for (int i = 0; i < View->Records()->Count(); ++i)
      firms << table::AsString(View->Records()->GetItem(i), QStringLiteral("FIRMID")).trimmed();
    return firms;
  }
  // Chooses the firms the search finds, as "Select All" does after a search.
  void Choose(const QString& Search) {
    // The search must be set before the click, since the click takes what it finds. It is cleared
    // afterwards so that the next look at the available firms is not narrowed. Case does not
    // matter: AGENT finds "Agent, North".
    Dialog->edAvailable->setText(Search);
    Dialog->AppendClick(true);
    Dialog->edAvailable->clear();
  }
  // The counterpart of Choose on the selected side. An empty search finds every chosen firm, so
  // Drop(QString()) empties the selection.
  void Drop(const QString& Search) {
    Dialog->edSelection->setText(Search);
    Dialog->RemoveClick(true);
    Dialog->edSelection->clear();
  }
  // Takes its own entry out of Sent again, so repeated calls within a test do not see each other's
  // result.
  QString Gathered() {
    table::TVyxParams params;
    Dialog->GatherParams(&params);
    Dialog->SubmitTransaction(Dialog->TransactionName(), &params, false);
    return Dialog->Sent.takeLast();
  }

  txtest::TemporarySettings fSettings;
  // Members are destroyed in reverse order, so the stores outlive the storage that holds pointers
  // to them even without the reset in TearDown.
  mdtest::Store fHb, fAux;
  table::TVyxTable* fLists = nullptr;
  table::TVyxTable* fQuoteFirms = nullptr;
  table::TVyxRecord* fOwnFirm = nullptr;
  std::unique_ptr<TDepositStorage> fStorage;
  TestCpListEditor* Dialog = nullptr;
};

TEST_F(CpListEditor, OffersFirmsByNameWithoutTheHiddenKindsAndThoseChosen) {
  Open({{"CPLISTID", 5}, {"NAME", "Banks only"}, {"TYPE", "A"}});
  EXPECT_EQ(Dialog->windowTitle(), QStringLiteral("Edit Counterparty List"));
  // The member row with status D is missing here and its firm is among the available ones below,
  // together with the user's own firm, which is not left out.
  EXPECT_EQ(ListFirms(Dialog->SelectionView()), (QStringList{"MC0002000000", "MC0003000000"}));
  // Ordered by name; type bits 0x2000 and 0x4000 never offered.
  EXPECT_EQ(ListFirms(Dialog->AvailableView()), (QStringList{"MC0004000000", "MC0001000000"}));
  EXPECT_EQ(Dialog->edListName->text(), QStringLiteral("Banks only"));
  EXPECT_TRUE(Dialog->WhiteList->isChecked());
  // The deny-list tick can be changed only for a black list, and this one is white.
  EXPECT_FALSE(Dialog->ActiveBlackList->isEnabled());

  Dialog->show();
  // Lets the window lay itself out and paint before it is captured.
  QApplication::processEvents();
  SaveScreenshot(Dialog, QStringLiteral("cplist_editor.png"));
}

TEST_F(CpListEditor, SendsAdditionsBeforeRemovalsAndNoFirmsWhenOnlyTheNameChanged) {
  Open({{"CPLISTID", 5}, {"NAME", "Banks only"}, {"TYPE", "A"}});
  Choose(QStringLiteral("AGENT"));
  Drop(QStringLiteral("DEALER"));
  // The saved members are Bank and Dealer, the choice is now Bank and Agent. Firms and operations
  // match by position: MC0004000000 with A, MC0003000000 with D. Bank is unchanged and is not
  // sent.
  EXPECT_EQ(Gathered(), QStringLiteral("aux:CPLIST_MODIFY CPFIRMID=MC0004000000|MC0003000000,"
                                       "CPFIRMID_OPERATION=A|D,CPLISTID=5,NAME=Banks only,TYPE=A"));
  // Taking the firm back and dropping the newcomer again leaves no change.
  Choose(QStringLiteral("DEALER"));
  Drop(QStringLiteral("AGENT"));
  Dialog->edListName->setText(QStringLiteral("Banks and dealers"));
  // Both firm parameters are absent, not merely empty; an empty one would show as "CPFIRMID=".
  EXPECT_EQ(Gathered(), QStringLiteral("aux:CPLIST_MODIFY CPLISTID=5,NAME=Banks and dealers,TYPE=A"));
}

TEST_F(CpListEditor, ANewListNeedsANameOfAtMostThirtyCharacters) {
  Open({});
  EXPECT_EQ(Dialog->windowTitle(), QStringLiteral("Create Counterparty List"));
  // A name of blanks only counts as no name.
  Dialog->edListName->setText(QStringLiteral("   "));
  EXPECT_FALSE(Dialog->InputAccepted());
  Dialog->edListName->setText(QString(40, u'x'));
  // The edit cuts the 40 characters to the limit, 30, which is also the width of the NAME column.
  EXPECT_EQ(Dialog->edListName->text().size(), kCpListNameLength);
  // No firm has been chosen yet, so an empty list is acceptable input.
  EXPECT_TRUE(Dialog->InputAccepted());
  Choose(QStringLiteral("BANK"));
  // A create carries no CPLISTID, sends each chosen firm as an addition, and has type A because a
  // new list starts white.
  EXPECT_EQ(Gathered(), QStringLiteral("aux:CPLIST_CREATE CPFIRMID=MC0002000000,CPFIRMID_OPERATION=A,NAME=") +
                            QString(30, u'x') + QStringLiteral(",TYPE=A"));
}

TEST_F(CpListEditor, ANewListIsTheDenyListByDefaultOnlyWhileTheFirmHasNone) {
  Open({});
  EXPECT_FALSE(Dialog->ActiveBlackList->isChecked());  // list 7 is the firm's
  delete Dialog;
  mdtest::SetValue(fOwnFirm, "CPLISTID", rtl::Variant::Null());
  Open({});
  EXPECT_TRUE(Dialog->ActiveBlackList->isChecked());
  // The tick is on but locked while the list is white; choosing the black list unlocks it.
  EXPECT_FALSE(Dialog->ActiveBlackList->isEnabled());
  Dialog->BlackList->click();
  EXPECT_TRUE(Dialog->ActiveBlackList->isEnabled());
}

TEST_F(CpListEditor, TheDenyListFollowsASuccessfulCreateOrChange) {
  struct Case {
    const char* Name;
    // The list only refers to an array that lives as long as the cases initialised from it, so a
    // Case must not be copied out of this function.
    std::initializer_list<std::pair<const char*, rtl::Variant>> Shown;
    bool Black;
    bool Ticked;
    bool Success;
    const char* ReplyText;
    std::vector<std::pair<std::string, std::string>> ReplyParams;
    const char* FollowUp;  // empty: nothing follows
  };
  // After a create the number is taken from CL, 12 rather than the 11 of the text, and from the
  // text only when CL is missing or not a number. A change uses the id of the list shown. A
  // follow-up goes out only when the tick differs from the former state: A to set, D to clear. A
  // failed reply or a white list sends none.
  const Case cases[] = {
      {"create, number in CL", {}, true, true, true, "(0) Counterparty list created: CL=11;", {{"CL", "12"}},
       "aux:QUOTE_SET_DENY_CPLIST CPLISTID=12,OPERATION=A"},
      {"create, number in the text", {}, true, true, true, "(0) Counterparty list created: CL=14;", {},
       "aux:QUOTE_SET_DENY_CPLIST CPLISTID=14,OPERATION=A"},
      {"create, CL not a number", {}, true, true, true, "(0) CL=15", {{"CL", "x"}},
       "aux:QUOTE_SET_DENY_CPLIST CPLISTID=15,OPERATION=A"},
      {"create, no number anywhere", {}, true, true, true, "(0) created", {}, ""},
      {"create, failed", {}, true, true, false, "(2114) The list needs a name", {}, ""},
      {"create a white list", {}, false, true, true, "(0) CL=16;", {{"CL", "16"}}, ""},
      {"create, not ticked", {}, true, false, true, "(0) CL=17;", {{"CL", "17"}}, ""},
      {"untick the active deny list", {{"CPLISTID", 7}, {"FIRMDENYCPLIST", true}}, true, false, true, "(0) changed", {},
       "aux:QUOTE_SET_DENY_CPLIST CPLISTID=7,OPERATION=D"},
      {"keep the active deny list", {{"CPLISTID", 7}, {"FIRMDENYCPLIST", true}}, true, true, true, "(0) changed", {}, ""},
      {"tick a deny list", {{"CPLISTID", 7}, {"FIRMDENYCPLIST", false}}, true, true, true, "(0) changed", {},
       "aux:QUOTE_SET_DENY_CPLIST CPLISTID=7,OPERATION=A"},
  };
  for (const Case& c : cases) {
    Open(c.Shown);
    Dialog->edListName->setText(QStringLiteral("Rivals"));
    (c.Black ? Dialog->BlackList : Dialog->WhiteList)->click();
    // Set after the radio button, so the tick holds whatever that click did to it. setChecked also
    // works on a disabled box, which the white list case needs.
    Dialog->ActiveBlackList->setChecked(c.Ticked);
    Dialog->Sent.clear();
    qtest::ReplyJob job(c.Success, c.ReplyText, 0, c.ReplyParams);
    // The transaction itself is not submitted here, so anything in Sent after the completion is
    // the follow-up.
    Dialog->BeginTransaction();
    Dialog->TransactionCompleted(nullptr, &job);
    EXPECT_EQ(Dialog->Sent, c.FollowUp[0] ? QStringList{QString::fromLatin1(c.FollowUp)} : QStringList()) << c.Name;
    delete Dialog;
    Dialog = nullptr;
  }
}

TEST_F(CpListEditor, AnExportedListReadsBackAsTheSameSelection) {
  QTemporaryDir folder;
  rtl::TFormatSettings settings = rtl::FormatSettings();
  settings.ListSeparator = u';';
  // The separator is changed only for the life of this object. The csv header expected below
  // depends on it.
  const rtl::ScopedFormatSettings semicolons(settings);
  struct Case {
    int Filter;
    const char* File;
    const char* Header;
  };
  // Filter 1 writes fields parted by the list separator, filter 2 by tabs.
  for (const Case& c : {Case{1, "list.csv", "FIRMID;FIRMNAME"}, Case{2, "list.txt", "FIRMID\tFIRMNAME"}}) {
    Open({{"CPLISTID", 5}});
    Choose(QStringLiteral("AGENT"));  // a name holding a comma
    const QStringList chosen = ListFirms(Dialog->SelectionView());
    const QString path = folder.filePath(QString::fromLatin1(c.File));
    Dialog->ExportToFile(path, c.Filter);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << c.File;
    // Splitting at the line feed leaves an empty last part after the final break: three chosen
    // firms give 1 + 3 + 1 = 5 parts. Trimming the header removes a carriage return, if there is
    // one.
    const QList<QByteArray> lines = file.readAll().split('\n');
    EXPECT_EQ(lines.front().trimmed(), QByteArray(c.Header)) << c.File;
    EXPECT_EQ(lines.size(), 1 + chosen.size() + 1) << c.File;  // the header, the firms, the last break

    Drop(QString());
    // Without an empty selection here the comparison after the import could pass on the firms left
    // from before.
    ASSERT_TRUE(ListFirms(Dialog->SelectionView()).isEmpty());
    ASSERT_TRUE(Dialog->ImportFromFile(path)) << c.File;
    EXPECT_EQ(ListFirms(Dialog->SelectionView()), chosen) << c.File;
    delete Dialog;
    Dialog = nullptr;
  }
  // No file is written for another filter, and a failed import keeps the choice.
  Open({{"CPLISTID", 5}});
  Dialog->ExportToFile(folder.filePath(QStringLiteral("none.dat")), 3);
  EXPECT_FALSE(QFile::exists(folder.filePath(QStringLiteral("none.dat"))));
  QFile bad(folder.filePath(QStringLiteral("bad.txt")));
  ASSERT_TRUE(bad.open(QIODevice::WriteOnly));
  bad.write("NOTAFIELD\tOTHER\r\nx\ty\r\n");
  // Closing writes the buffered bytes out before the import reads the file.
  bad.close();
  EXPECT_FALSE(Dialog->ImportFromFile(bad.fileName()));
  EXPECT_FALSE(Dialog->ImportFromFile(folder.filePath(QStringLiteral("missing.txt"))));
  // Neither the file with unknown columns nor the missing one has touched the two saved members.
  EXPECT_EQ(ListFirms(Dialog->SelectionView()), (QStringList{"MC0002000000", "MC0003000000"}));
}

TEST(CpListReply, TheListNumberComesFromCLThenFromTheText) {
  struct Case {
    const char* Param;
    const char* Text;
    int64_t Expect;
  };
  // Zero means that no number was found. A parameter that is not a positive number falls back to
  // the text, so "0" with "CL=14" gives 14, and the semicolon may be missing at the end of the
  // text. A negative number, no digits, or digits followed by a letter, as in "CL=7x;", give 0.
  const Case cases[] = {{"12", "CL=13;", 12}, {"", "done CL=13; more", 13}, {"0", "CL=14", 14},
                        {"-3", "CL=-3;", 0},  {"", "CL=;", 0},             {"", "no number", 0},
                        {"x", "CL=7x;", 0}};
  for (const auto& c : cases)
    EXPECT_EQ(ListNumberOfReply(QString::fromLatin1(c.Param), QString::fromLatin1(c.Text)), c.Expect)
        << c.Param << " " << c.Text;
}

}  // namespace
}  // namespace quotes
