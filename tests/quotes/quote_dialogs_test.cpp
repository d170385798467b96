// The quote dialog, the quote accept host and the quote packet frames: on a
// store filled from a description, the securities the dialog offers, its one
// addressee, the price label and what it accepts; the accept host's caption,
// fixed side and the accepted quote in every transaction; and, in the running
// program on the simulated market, a quote sent from the dialog and withdrawn
// again with its fields in the answer.
#include "quotes/quote_dialog.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QCoreApplication>
#include <QLabel>
#include <QLineEdit>
#include <QTabBar>

#include "connection/session/client.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "elements/option_frames.h"
#include "elements/time_frames.h"
#include "forms/forms_test_helpers.h"
#include "marketdata/reference_tables.h"
#include "quotes/cplist_editor.h"
#include "quotes/deposit_module.h"
#include "quotes/quote_accept_host.h"
#include "quotes/quote_boards.h"
#include "quotes/quote_packet_frames.h"
#include "rtl/scope_guard.h"
#include "shell/connect_params.h"
#include "shell/main_window_test_kit.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/view.h"
#include "table/view_storage.h"
#include "table/table_column_list.h"
#include "transactions/engine_dialog.h"
#include "transactions_test_kit.h"
#include "foundation/settings/connection_profiles.h"
#include "foundation/settings/engine_settings.h"

namespace quotes {
namespace {

using mdtest::AddRow;
using mdtest::AddTable;
using table::dtAnsiString;
using table::dtChar;
using table::dtInt64;

QString QT(const char* Text) { return QString::fromUtf8(Text); }

// Trims the key texts and sorts them, so an expectation does not depend on the view's own order.
// Duplicates stay in the list: a security offered once per board would show up twice.
QStringList QuoteKeys(table::TVyxView* View, const char* Field) {
  QStringList keys;
  for (int i = 0; i < View->Records()->Count(); ++i)
    keys << table::AsString(View->Records()->GetItem(i), QT(Field)).trimmed();
  keys.sort();
  return keys;
}

// The dialog works on a hand-filled store here, with no session behind it. The rows are chosen so
// that a wrongly offered security, list or firm shows up as an extra key.
class QuoteDialog : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureFormsApplication();
    RegisterQuoteDialogs();
    // SIMA stands on PSEO and again on SMST, which is no quote board, so it must be offered
    // through the first row alone. SIMC is on SMST only and must not be offered, though it has its
    // SECUNIQ row like the others.
    table::TVyxTable* secs = AddTable(fStore.get(), "SECURITIES",
                                      {{"SECBOARD", dtAnsiString, 4}, {"SECCODE", dtAnsiString, 12}}, "SECBOARD,SECCODE");
    for (const auto& [board, code] : {std::pair{"PSEO", "SIMA"}, std::pair{"SMST", "SIMA"}, std::pair{"OCBR", "SIMBOND1"},
                                      std::pair{"SMST", "SIMC"}})
      AddRow(secs, {{"SECBOARD", board}, {"SECCODE", code}});
    // Keyed by SECCODE alone, so the two SIMA rows of SECURITIES share one row here. The bond's
    // QUOTEBASIS is 'F' and the other two have a blank, which the price label test builds on.
    table::TVyxTable* unique = AddTable(
        fStore.get(), "SECUNIQ",
        {{"SECCODE", dtAnsiString, 12}, {"SHORTNAME", dtAnsiString, 30}, {"QUOTEBASIS", dtChar, 1}}, "SECCODE");
    AddRow(unique, {{"SECCODE", "SIMA"}, {"SHORTNAME", "Alpha ord"}, {"QUOTEBASIS", " "}});
    AddRow(unique, {{"SECCODE", "SIMBOND1"}, {"SHORTNAME", "Sim bond 1"}, {"QUOTEBASIS", "F"}});
    AddRow(unique, {{"SECCODE", "SIMC"}, {"SHORTNAME", "Charlie ord"}, {"QUOTEBASIS", " "}});
    table::TVyxTable* firms = AddTable(fStore.get(), "FIRMS",
                                       {{"FIRMID", dtAnsiString, 12}, {"FIRMNAME", dtAnsiString, 60}}, "FIRMID");
    AddRow(firms, {{"FIRMID", "MC0002000000"}, {"FIRMNAME", "Sim Bank"}});
    AddRow(firms, {{"FIRMID", "MC0003000000"}, {"FIRMNAME", "Sim Dealer"}});
    // Lists 6 and 7 differ from list 5 in one field each: 6 has STATUS 'D', 7 has TYPE 'D'. If the
    // dialog dropped either check, that list would appear beside 5.
    table::TVyxTable* lists = AddTable(
        fStore.get(), "aux:CPLIST",
        {{"CPLISTID", dtInt64}, {"NAME", dtAnsiString, 30}, {"TYPE", dtChar, 1}, {"STATUS", dtChar, 1}}, "CPLISTID");
    AddRow(lists, {{"CPLISTID", 5}, {"NAME", "Banks only"}, {"TYPE", "A"}, {"STATUS", "A"}});
    AddRow(lists, {{"CPLISTID", 6}, {"NAME", "Deleted"}, {"TYPE", "A"}, {"STATUS", "D"}});
    AddRow(lists, {{"CPLISTID", 7}, {"NAME", "Not the dealers"}, {"TYPE", "D"}, {"STATUS", "A"}});
  }
  // Runs before the fixture's members are destroyed, so the dialog goes while the store it was
  // created on still exists. Dialog is null when a test has deleted it itself, and deleting null
  // does nothing.
  void TearDown() override { delete Dialog; }

  // Creates the dialog through the class registry and then fills it with RestoreParams, as opening
  // it with given parameters does. The pointer in Dialog is overwritten without a delete, so a
  // test that opens several dialogs has to delete the former one first. The static_cast relies on
  // kQuoteDialogClass being registered for TdlgTransQuoteQuote, which SetUp sees to.
  TdlgTransQuoteQuote* Open(std::initializer_list<std::pair<const char*, rtl::Variant>> Values) {
    Dialog = static_cast<TdlgTransQuoteQuote*>(transactions::CreateHBDialog(
        QLatin1String(kQuoteDialogClass), nullptr, nullptr, fStore.get(), nullptr, transactions::dmEnter));
    table::TVyxParams params;
    for (const auto& [name, value] : Values) params.Put(QT(name), value);
    Dialog->RestoreParams(&params);
    return Dialog;
  }

  // Declared before the store, so it is in place when the store is built and goes away after it.
  txtest::TemporarySettings fSettings;
  mdtest::Store fStore;
  TdlgTransQuoteQuote* Dialog = nullptr;
};

TEST_F(QuoteDialog, OffersOnlySecuritiesOfTheQuoteBoardsAndActiveAddresseeLists) {
  Open({});
  EXPECT_EQ(Dialog->windowTitle(), QT("Enter Quote"));
  // SIMA is expected once although SECURITIES has two rows of it; SIMC falls out with its board
  // SMST.
  EXPECT_EQ(QuoteKeys(Dialog->frmSec->lcList->ListSource(), "SECCODE"), (QStringList{"SIMA", "SIMBOND1"}));
  EXPECT_EQ(QuoteKeys(Dialog->frmCpList->lcList->ListSource(), "CPLISTID"), QStringList{"5"});
  EXPECT_EQ(QuoteKeys(Dialog->frmCpFirm->lcList->ListSource(), "FIRMID"), (QStringList{"MC0002000000", "MC0003000000"}));
  EXPECT_TRUE(Dialog->CpAll->isChecked());
  EXPECT_EQ(QuoteBoards().size(), 14);
  EXPECT_TRUE(IsQuoteBoard(QT("OCAU")));
  EXPECT_FALSE(IsQuoteBoard(QT("SMST")));
}

TEST_F(QuoteDialog, ExactlyOneAddresseeHolds) {
  // Restoring a CPLISTID counts as choosing an addressee, so "All" has to come up unticked without
  // a click.
  Open({{"SECCODE", "SIMA"}, {"BUYSELL", "B"}, {"PRICE", 101.5}, {"QUANTITY", 5}, {"CPLISTID", 5}});
  EXPECT_FALSE(Dialog->CpAll->isChecked());
  EXPECT_TRUE(Dialog->InputAccepted());
  // A firm after the list clears the list.
  Dialog->frmCpFirm->lcList->SetKeyValue(QT("MC0002000000"));
  EXPECT_EQ(Dialog->frmCpList->lcList->CurrentRow(), nullptr);
  EXPECT_FALSE(Dialog->CpAll->isChecked());
  table::TVyxParams gathered;
  Dialog->GatherParams(&gathered);
  EXPECT_EQ(gathered.Get(QT("CPFIRMID")).ToString(), QT("MC0002000000"));
  // Find returning null means the cleared addressee is left out of the gathered parameters, not
  // sent as an empty value beside the firm.
  EXPECT_EQ(gathered.Find(QT("CPLISTID")), nullptr);
  // "All" clears both; clearing the firm by hand ticks "All" again.
  Dialog->CpAll->click();
  EXPECT_EQ(Dialog->frmCpFirm->lcList->CurrentRow(), nullptr);
  EXPECT_TRUE(Dialog->CpAll->isChecked());
  // The key is given as int64_t to match the dtInt64 type of the CPLISTID column.
  Dialog->frmCpList->lcList->SetKeyValue(rtl::Variant(int64_t(5)));
  EXPECT_FALSE(Dialog->CpAll->isChecked());
  // An empty Variant as the key takes the choice back. The firm was already cleared by the click
  // on "All", so now no addressee is left and the tick must return by itself.
  Dialog->frmCpList->lcList->SetKeyValue(rtl::Variant());
  EXPECT_TRUE(Dialog->CpAll->isChecked());
  EXPECT_TRUE(Dialog->InputAccepted());
  // Unticking "All" by itself names nobody: it comes back.
  Dialog->CpAll->click();
  EXPECT_TRUE(Dialog->CpAll->isChecked());
}

TEST_F(QuoteDialog, PriceAndQuantityMustBeNeitherEmptyNorZero) {
  // The initializer lists may be kept in the struct because the array below is initialised as an
  // aggregate, which makes their backing arrays live as long as the array. Returning such a Case
  // from a function would leave Shown dangling.
  struct Case {
    std::initializer_list<std::pair<const char*, rtl::Variant>> Shown;
    bool Accepted;
  };
  // The first row is the accepted one, and it has neither a side nor an addressee, so those are
  // not needed for acceptance. The other rows each break it in one point: a zero or missing price,
  // a zero or missing quantity, a missing security, or one the dialog does not offer.
  const Case cases[] = {
      {{{"SECCODE", "SIMA"}, {"PRICE", 101.5}, {"QUANTITY", 5}}, true},
      {{{"SECCODE", "SIMA"}, {"PRICE", 0}, {"QUANTITY", 5}}, false},
      {{{"SECCODE", "SIMA"}, {"QUANTITY", 5}}, false},
      {{{"SECCODE", "SIMA"}, {"PRICE", 101.5}, {"QUANTITY", 0}}, false},
      {{{"SECCODE", "SIMA"}, {"PRICE", 101.5}}, false},
      {{{"PRICE", 101.5}, {"QUANTITY", 5}}, false},
      {{{"SECCODE", "SIMC"}, {"PRICE", 101.5}, {"QUANTITY", 5}}, false},  // not on a quote board
  };
  for (const Case& c : cases) {
    Open(c.Shown);
    // The pointer difference is the index of the row, which names the failing case in the output.
    EXPECT_EQ(Dialog->InputAccepted(), c.Accepted) << int(&c - cases);
    // Open does not free the former dialog, so it is deleted here; the null keeps TearDown from
    // deleting the last one a second time.
    delete Dialog;
    Dialog = nullptr;
  }
}

// The label has to follow the chosen security in both directions: SIMA, then the bond with
// QUOTEBASIS 'F', then SIMA again. The way back catches a label that is set for the bond but not
// restored.
TEST_F(QuoteDialog, ABondQuotedInPercentRelabelsThePrice) {
  Open({{"SECCODE", "SIMA"}});
  EXPECT_EQ(Dialog->frmPrice->Description->text(), QT("Price:"));
  Dialog->frmSec->lcList->SetKeyValue(QT("SIMBOND1"));
  EXPECT_EQ(Dialog->frmPrice->Description->text(), QT("Price, %:"));
  Dialog->frmSec->lcList->SetKeyValue(QT("SIMA"));
  EXPECT_EQ(Dialog->frmPrice->Description->text(), QT("Price:"));
}

// The accept host on a plain buy/sell dialog standing in for the edition's.
class StandInAccept : public transactions::TdlgBaseHBBuySell {
public:
  explicit StandInAccept(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHBBuySell(Args) {}
  // This is the same transaction that the quotes module passes when it opens the accept dialog of
  // a quote.
  QString DefaultTransName() override { return QT("aux:QUOTE_NEGDEAL"); }
};

TEST(QuoteAcceptHost, FixesTheSideAndNamesTheAcceptedQuoteInEveryTransaction) {
  EnsureFormsApplication();
  txtest::TemporarySettings settings;
  mdtest::Store store;
  const QString name = QT("TdlgStandInAccept");
  transactions::RegisterHBDialog<StandInAccept>(name);
  // The registry of dialog classes outlives the test, so the name is taken out again even when an
  // ASSERT returns early. The dialog is declared later and is therefore destroyed before its class
  // is unregistered.
  const rtl::ScopeGuard unregister([&name] { transactions::UnregisterTransactionDialogClass(name); });
  table::TVyxParams quote;
  quote.Put(QT("RFQQUOTENO"), rtl::Variant(int64_t(123)));
  quote.Put(QT("BUYSELL"), QT("S"));
  quote.Put(QT("SECCODE"), QT("SIMA"));
  // Asking twice with the same parameter set must give one and the same host; the second call is
  // not to build another.
  TQuoteAcceptDialogHandler* host = TQuoteAcceptDialogHandler::Instance(&quote);
  EXPECT_EQ(TQuoteAcceptDialogHandler::Instance(&quote), host);
  std::unique_ptr<transactions::TdlgBaseHB> dialog(
      transactions::CreateHBDialog(name, host, nullptr, store.get(), nullptr, transactions::dmEnter));
  auto* accept = static_cast<StandInAccept*>(dialog.get());
  EXPECT_EQ(accept->windowTitle(), QT("Accept quote # 123"));
  EXPECT_EQ(accept->HelpContext(), kQuoteAcceptHelpContext);
  // The quote's BUYSELL 'S' leaves a single tab, so the user cannot switch the side. The side is
  // taken as the parameters give it and is not turned into the opposite one.
  ASSERT_EQ(accept->BuySellTabs->count(), 1);
  EXPECT_EQ(accept->GetDirection(), u'S');
  table::TVyxParams gathered;
  accept->GatherParams(&gathered);
  // The number arrives as RFQQUOTENO and leaves under another name, ACCEPTEDQUOTENO: 123 goes in
  // and 123 has to come out.
  EXPECT_EQ(gathered.Get(QT("ACCEPTEDQUOTENO")).ToInt64(), 123);
}

TEST(QuotePacketFrames, AQuotesAddresseeAndARequestsOptionsMayStayEmpty) {
  EnsureFormsApplication();
  txtest::TemporarySettings settings;
  mdtest::Store store;
  table::TVyxTable* packet = AddTable(store.get(), "SYS_PKT_QUOTE_REPO",
                                      {{"SECBOARD", dtAnsiString, 4}, {"SECCODE", dtAnsiString, 12},
                                       {"BUYSELL", dtChar, 1}, {"CPLISTID", dtInt64}, {"CPFIRMID", dtAnsiString, 12},
                                       {"BENCHMARKID", dtAnsiString, 4}, {"ANONYMOUS", dtChar, 1}});
  TfrmRfqOrderPacket frame(nullptr, nullptr, QT("aux:QUOTE_REPO"), nullptr);
  frame.SetupGrid(packet);
  // BENCHMARKID and ANONYMOUS exist in the table but are not set up as columns. AllowNullReference
  // is asked about them below all the same, as it takes a column of the table and not one of the
  // grid.
  frame.SetupColumns({QT("SECBOARD"), QT("SECCODE"), QT("BUYSELL"), QT("CPLISTID"), QT("CPFIRMID")});
  table::TVyxTableColumnList* columns = packet->Columns();
  const auto required = frame.NotNullColumns();
  // Counting covers both directions: CPFIRMID is shown yet must be absent from the required
  // columns, while SECCODE must be there exactly once.
  EXPECT_EQ(std::count(required.begin(), required.end(), columns->Find(QT("CPFIRMID"))), 0);
  EXPECT_EQ(std::count(required.begin(), required.end(), columns->Find(QT("SECCODE"))), 1);
  for (const char* optional : {"CPLISTID", "CPFIRMID", "BENCHMARKID", "ANONYMOUS"})
    EXPECT_TRUE(frame.AllowNullReference(columns->Find(QT(optional)))) << optional;
  EXPECT_FALSE(frame.AllowNullReference(columns->Find(QT("SECCODE"))));
}

// ---- In the running program ----

class QuoteDialogsOnTheSimulator : public ::testing::Test {
protected:
  // The order matters for the run: the broadcast defaults are set before the module is created,
  // and the module is complete before the kit starts the program. TearDown goes the opposite way,
  // finishing the kit before it frees the module, and sets the broadcast defaults to empty strings
  // so that they do not reach later tests.
  void SetUp() override {
    EnsureFormsApplication();
    foundation::QuvoBroadcastManager().SetDefaultBroadcastProd(QT("HB"), QT("10.61.0.255"));
    foundation::QuvoBroadcastManager().SetDefaultBroadcastTest(QT("HB"), QT("10.61.0.255"));
    fModule = std::make_unique<TmdlDeposit>();
    fModule->CompleteCreation();
    fKit.Start();
    RegisterQuoteDialogs();
  }
  void TearDown() override {
    fKit.Finish();
    fModule.reset();
    foundation::QuvoBroadcastManager().SetDefaultBroadcastProd(QT("HB"), QString());
    foundation::QuvoBroadcastManager().SetDefaultBroadcastTest(QT("HB"), QString());
  }
  // Drives the session by hand: while Done is false, each pass stops the window's own timer, calls
  // SessionTimer once and lets the queued events run. The timer is stopped in each pass, so one
  // started again in between adds no ticks of its own. Done is checked again after the tick to
  // save a round of waiting.
  bool TickUntil(const std::function<bool()>& Done) {
    return zyntest::WaitUntil([&] {
      if (Done()) return true;
      fKit.Window->UpdateTimer->stop();
      fKit.Window->SessionTimer(++fTicks);
      QCoreApplication::processEvents();
      return Done();
    });
  }

  std::unique_ptr<TmdlDeposit> fModule;
  mwtest::MainWindowKit fKit;
  // Keeps counting over several TickUntil calls, so a tick number is not used twice within a test.
  int fTicks = 0;
};

// Three parallel lists in the order in which the jobs finish. The test starts a job only after the
// one before has been answered, so waiting for the size to reach 2 means the second job is done,
// and its results stand at index 1.
struct QuoteReplies {
  void Done(QObject*, connection::TZarelJob* Job) {
    // A job of another kind, or one that ended without a reply, still adds an entry to each list:
    // empty parameters and the job's error text. This keeps the indexes aligned.
    auto* execute = dynamic_cast<connection::TZarelExecuteJob*>(Job);
    Success << Job->Success();
    Params << (execute && execute->HasReply() ? execute->Reply()->Params() : QStringList());
    Texts << (execute && execute->HasReply() ? execute->Reply()->MsgText() : Job->ErrorMsg());
  }
  QList<bool> Success;
  QList<QStringList> Params;
  QStringList Texts;
};

// Finds the first NAME=VALUE line whose name matches in any letter case. The value is everything
// after the first equals sign, so A=b=c gives b=c. A missing name gives a marker text, which tells
// it apart from a name with an empty value.
QString QuoteParamOf(const QStringList& Params, const char* Name) {
  for (const QString& line : Params)
    if (line.section(u'=', 0, 0).compare(QLatin1String(Name), Qt::CaseInsensitive) == 0) return line.section(u'=', 1);
  return QT("<none>");
}

TEST_F(QuoteDialogsOnTheSimulator, AQuoteFromTheDialogIsEnteredAndItsWithdrawalAnswersWithItsFields) {
  foundation::THBConnection profile;
  // The overrides built for AUX are registered with the module's client before the logon, so the
  // connection made from it already has them.
  for (const shell::TClientOverrides& client : shell::BuildClientOverrides(profile, false, QString(), {"AUX"}))
    for (const shell::TConnectParamOverride& p : client.Params)
      fModule->Client()->RegisterConnectParam(p.Name, p.Value, false);
  ASSERT_TRUE(fKit.Logon());
  ASSERT_TRUE(TickUntil([&] { return fModule->Connected(); })) << fKit.Reports.join(u'\n').toStdString();
  fModule->LoadTable(QT("CPLIST"), nullptr, false, {}, marketdata::tltLoad);

  table::TVyxParams shown;
  shown.Put(QT("SECCODE"), QT("SIMQ"));
  shown.Put(QT("BUYSELL"), QT("S"));
  shown.Put(QT("PRICE"), 101.25);
  shown.Put(QT("QUANTITY"), 7);
  shown.Put(QT("CPFIRMID"), QT("MC0002000000"));
  std::unique_ptr<transactions::TdlgBaseHB> dialog(transactions::CreateHBDialog(
      QLatin1String(kQuoteDialogClass), fKit.Window.get(), fKit.Window->IvraManagerObject(), fKit.Window->MainStore(),
      nullptr, transactions::dmEnter));
  auto* quote = static_cast<TdlgTransQuoteQuote*>(dialog.get());
  // RestoreParams is repeated within the wait, because a security or firm can be selected only
  // once its row has come to the store. Restoring once and then waiting would leave the choice
  // empty if the rows came later.
  ASSERT_TRUE(zyntest::WaitUntil([&] {
    quote->RestoreParams(&shown);
    return quote->frmSec->lcList->CurrentRow() && quote->frmCpFirm->lcList->CurrentRow();
  }));
  EXPECT_FALSE(quote->CpAll->isChecked());
  EXPECT_TRUE(quote->InputAccepted());
  table::TVyxParams gathered;
  quote->GatherParams(&gathered);
  QuoteReplies replies;
  fModule->Execute(quote->DefaultTransName(), &gathered, rtl::MakeDelegate(&replies, &QuoteReplies::Done));
  ASSERT_TRUE(zyntest::WaitUntil([&] { return replies.Success.size() == 1; }));
  ASSERT_TRUE(replies.Success[0]) << replies.Texts[0].toStdString();
  const QString number = QuoteParamOf(replies.Params[0], "QUOTENO");

  // Shown only for the screenshot; the event loop has to run once so that the window is painted
  // before it is taken.
  quote->show();
  QApplication::processEvents();
  SaveScreenshot(quote, QT("quote_dialog.png"));
  quote->hide();

  table::TVyxParams withdraw;
  withdraw.Put(QT("QUOTENO"), number);
  fModule->Execute(QT("aux:QUOTE_WD"), &withdraw, rtl::MakeDelegate(&replies, &QuoteReplies::Done));
  ASSERT_TRUE(zyntest::WaitUntil([&] { return replies.Success.size() == 2; }));
  ASSERT_TRUE(replies.Success[1]) << replies.Texts[1].toStdString();
  const QStringList& fields = replies.Params[1];
  EXPECT_EQ(QuoteParamOf(fields, "QUOTENO"), number);
  // The test never sets a QUOTETYPE, so the 'B' comes from the service. It is the type for which
  // the quotes module opens the quote dialog when a withdrawn quote is edited.
  EXPECT_EQ(QuoteParamOf(fields, "QUOTETYPE"), QT("B"));
  EXPECT_EQ(QuoteParamOf(fields, "SECCODE"), QT("SIMQ"));
  EXPECT_EQ(QuoteParamOf(fields, "BUYSELL"), QT("S"));
  EXPECT_EQ(QuoteParamOf(fields, "QUANTITY"), QT("7"));
  EXPECT_EQ(QuoteParamOf(fields, "CPFIRMID"), QT("MC0002000000"));

  // The list editor's changes reach the service as its two aligned lists.
  std::unique_ptr<transactions::TdlgBaseHB> editorDialog(transactions::CreateHBDialog(
      QLatin1String(kCpListEditorClass), fKit.Window.get(), fKit.Window->IvraManagerObject(), fKit.Window->MainStore(),
      nullptr, transactions::dmEnter));
  auto* editor = static_cast<TdlgTransQuoteCpList*>(editorDialog.get());
  table::TVyxParams none;
  editor->RestoreParams(&none);
  editor->edListName->setText(QT("Banks and dealers"));
  // A firm is typed into the field of available firms and moved over by AppendClick, one at a
  // time. Both must end up in Current before the parameters are gathered.
  for (const char* firm : {"MC0002000000", "MC0003000000"}) {
    editor->edAvailable->setText(QT(firm));
    editor->AppendClick(true);
  }
  ASSERT_EQ(editor->Current().size(), 2u);
  table::TVyxParams list;
  editor->GatherParams(&list);
  fModule->Execute(editor->TransactionName(), &list, rtl::MakeDelegate(&replies, &QuoteReplies::Done));
  ASSERT_TRUE(zyntest::WaitUntil([&] { return replies.Success.size() == 3; }));
  ASSERT_TRUE(replies.Success[2]) << replies.Texts[2].toStdString();
  EXPECT_GT(ListNumberOfReply(QuoteParamOf(replies.Params[2], "CL"), replies.Texts[2]), 0);
  // The loop does not stop at the first match, so sent ends up as the last CPLIST_CREATE line of
  // the log. With no such line it stays empty and the check below fails.
  QString sent;
  for (const QString& line : fKit.Sim().CallLog().split(u'\n'))
    if (line.contains(QT("CPLIST_CREATE"))) sent = line;
  EXPECT_TRUE(sent.contains(QT("MC0002000000")) && sent.contains(QT("MC0003000000"))) << sent.toStdString();
  EXPECT_TRUE(fKit.Reports.isEmpty()) << fKit.Reports.join(u'\n').toStdString();
}

}  // namespace
}  // namespace quotes
