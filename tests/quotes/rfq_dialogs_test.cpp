// The request-for-quote dialogs: the options frame's rules on a bare host
// dialog, then the six entry dialogs and the accept host on the simulated
// market's principal session over an auxiliary store the test fills (the
// securities QUOTE_SEC offers, the counterparty lists, a deposit).
#include "quotes/rfq_dialogs.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QPointer>
#include <QLabel>
#include <QTabBar>
#include <QToolButton>
#include <cstdlib>
#include <memory>

#include "connection/session/client_factory.h"
#include "connection/session/simulated_session.h"
#include "controls/edit/lookup_combo.h"
#include "controls/edit/number_edit.h"
#include "elements/chooser_frames.h"
#include "elements/firm_frames.h"
#include "elements/option_frames.h"
#include "elements/price_limit_frames.h"
#include "elements/repo_frames.h"
#include "forms/forms_test_helpers.h"
#include "forms/toolbar_classes.h"
#include "foundation/settings/engine_settings.h"
#include "marketdata/reference_tables.h"
#include "quotes/deposit_frames.h"
#include "quotes/deposit_storage.h"
#include "quotes/rfq_accept.h"
#include "quotes/rfq_params_frame.h"
#include "table/params.h"
#include "table/table_column_list.h"
#include "table/record.h"
#include "table/table.h"
#include "table/view_storage.h"
#include "rtl/scope_guard.h"
#include "transactions/repo_leg_frame.h"
#include "transactions/security_frame.h"
#include "transactions/settle_code_frame.h"
#include "transactions/transactions_test_kit.h"
#include "transactions/value_frames.h"

namespace quotes {
namespace rfqtest {

// Stand-ins for the edition's frames, made by name as the edition's registry makes them.
class Repo2ByName : public elements::TfrmTransElemRepo2PML {
  Q_OBJECT
  Q_PROPERTY(QString BenchmarkParamName MEMBER Benchmark)
  Q_PROPERTY(bool IsOpenRepoNotBlank READ IsOpenRepoNotBlank WRITE SetIsOpenRepoNotBlank)

public:
  using TfrmTransElemRepo2PML::TfrmTransElemRepo2PML;
  // Filled through the BenchmarkParamName property, not by a direct call, so a value here shows
  // that the dialog set the frame up through its meta-object.
  QString Benchmark;
};

class CcpInfoByName : public transactions::TfrmBaseTransElem {
  Q_OBJECT
  Q_PROPERTY(QString DiscountName MEMBER DiscountName)
  Q_PROPERTY(bool DiscountEditable MEMBER DiscountEditable)

public:
  using TfrmBaseTransElem::TfrmBaseTransElem;
  // Starts with a name other than the DISCOUNT the CCP dialog is expected to set, so a property
  // that was never written shows up in the test.
  QString DiscountName = QStringLiteral("STARTDISCOUNT");
  bool DiscountEditable = true;
};

namespace {

QString S(const char* Text) { return QString::fromUtf8(Text); }

using Values = std::vector<std::pair<const char*, const char*>>;

// Every value goes in as text, numbers included. The caller owns the set and has to keep it alive
// while a dialog or host works with the raw pointer.
std::unique_ptr<table::TVyxParams> ParamsOf(const Values& V) {
  auto params = std::make_unique<table::TVyxParams>();
  for (const auto& [name, value] : V) params->Put(S(name), S(value));
  return params;
}

// "NAME=value" of every parameter, sorted; hidden ones marked "(h)".
QStringList Listed(const table::TVyxParams& Params) {
  QStringList out;
  for (int i = 0; i < Params.Count(); ++i) {
    const table::TVyxParam* p = Params.GetItem(i);
    out << p->Name() + u'=' + rtl::VarToStr(p->Value()) + (p->Visible() ? QString() : S("(h)"));
  }
  // Sorting keeps the expected lists independent of the order in which the frames add their
  // parameters.
  out.sort();
  return out;
}

// The counterparty lists with one active list, 7 "Banks".
table::TVyxTable* AddCpLists(table::TVyxStore* Store, const char* Name) {
  table::TVyxTable* lists = mdtest::AddTable(Store, Name,
                                             {{"CPLISTID", table::dtInt64},
                                              {"FIRMDENYCPLIST", table::dtBoolean},
                                              {"NAME", table::dtAnsiString, 30},
                                              {"STATUS", table::dtChar, 1},
                                              {"TYPE", table::dtChar, 1}},
                                             "CPLISTID");
  // This row has the status and type the options frame looks for. Fixtures that need lists to be
  // turned away add those rows themselves; FIRMDENYCPLIST stays unset.
  mdtest::AddRow(lists, {{"CPLISTID", 7}, {"NAME", "Banks"}, {"STATUS", "A"}, {"TYPE", "A"}});
  return lists;
}

// ---- The options frame on its own ----

class RfqParamsHost : public transactions::TdlgBaseHB {
public:
  // Parenting the frame to the dialog is all the wiring there is: RestoreParams and GatherParams
  // of the host then reach the frame as they would in a real dialog.
  explicit RfqParamsHost(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHB(Args) {
    Frame = new TfrmTransElemRfqParams(this);  // owned by the dialog
  }
  TfrmTransElemRfqParams* Frame;
};

// Used for registering, creating and unregistering alike, so the three cannot drift apart.
const QString kHostClass = S("TdlgRfqParamsHost");

// Each test gets a fresh host dialog in enter mode over its own store, with neither a connection
// manager nor an owner. Tests drive the frame either by Show and Gather or by clicking its boxes.
class RfqParamsFrame : public ::testing::Test {
protected:
  // The application object has to exist before any widget, and the class has to be registered
  // before CreateHBDialog can make it by name.
  void SetUp() override {
    EnsureFormsApplication();
    transactions::RegisterHBDialog<RfqParamsHost>(kHostClass);
    table::TVyxTable* lists = AddCpLists(fStore.get(), "aux:CPLIST");
    // Two lists that must not be offered: 8 has the right type but status D, 9 is active but of
    // type D. Only list 7 meets both conditions.
    mdtest::AddRow(lists, {{"CPLISTID", 8}, {"NAME", "Old"}, {"STATUS", "D"}, {"TYPE", "A"}});
    mdtest::AddRow(lists, {{"CPLISTID", 9}, {"NAME", "Denied"}, {"STATUS", "A"}, {"TYPE", "D"}});
    // The static cast holds because kHostClass was registered for exactly this type a few steps
    // earlier.
    Host.reset(static_cast<RfqParamsHost*>(
        transactions::CreateHBDialog(kHostClass, nullptr, nullptr, fStore.get(), nullptr, transactions::dmEnter)));
  }
  // The dialog goes first, while its class is still registered and the store it was created on
  // still exists.
  void TearDown() override {
    Host.reset();
    transactions::UnregisterTransactionDialogClass(kHostClass);
  }
  // The set dies when this returns, so the tests check only what the frame took over from it.
  void Show(const Values& V) {
    auto params = ParamsOf(V);
    Host->RestoreParams(params.get());
  }
  // Starts from an empty set, so the result holds exactly what the dialog and its frame put there.
  std::unique_ptr<table::TVyxParams> Gather() {
    auto params = std::make_unique<table::TVyxParams>();
    Host->GatherParams(params.get());
    return params;
  }

  // Members are destroyed in reverse order: the dialog before the store it uses, and the temporary
  // settings last.
  txtest::TemporarySettings fSettings;
  mdtest::Store fStore;
  std::unique_ptr<RfqParamsHost> Host;
};

// All ten cases run on the same dialog, so each one also checks that the previous one was cleared.
// After the "30" case, for example, "40" has to bring the duration back to "10 minutes".
TEST_F(RfqParamsFrame, ShownParametersDecideExtendedModeAndTheBookBuildingTime) {
  struct Case {
    Values shown;
    // The flags are separate on purpose. A duration of "40" turns extended mode on, because an
    // option was given, yet leaves the time unticked, because no item matches it.
    bool extended, anonymous, fullAmount, timed;
    const char* duration;
  };
  // In the last case every option is named but holds its default, and that does not count as
  // extended: only a value that differs from the default, a duration or the flag itself does.
  const Case cases[] = {
      {{}, false, false, true, false, "10 minutes"},
      {{{"BOOKBUILDINGDURATION", "15"}}, true, false, true, true, "15 minutes"},
      {{{"BOOKBUILDINGDURATION", "30"}}, true, false, true, true, "30 minutes"},
      // Beyond the items, below the first, or not a number: not ticked.
      {{{"BOOKBUILDINGDURATION", "40"}}, true, false, true, false, "10 minutes"},
      {{{"BOOKBUILDINGDURATION", "4"}}, true, false, true, false, "10 minutes"},
      {{{"BOOKBUILDINGDURATION", "soon"}}, true, false, true, false, "10 minutes"},
      {{{"ANONYMOUS", "Y"}}, true, true, true, false, "10 minutes"},
      {{{"FULLAMOUNT", "N"}}, true, false, false, false, "10 minutes"},
      {{{"ENABLEEXTCAPABILITIES", "Y"}}, true, false, true, false, "10 minutes"},
      {{{"ENABLEEXTCAPABILITIES", "N"}, {"ANONYMOUS", "N"}, {"FULLAMOUNT", "Y"}}, false, false, true, false,
       "10 minutes"},
  };
  for (const Case& c : cases) {
    Show(c.shown);
    TfrmTransElemRfqParams* f = Host->Frame;
    // Labels a failure with the parameters of its case, since the loop reports the same source
    // line for each of them.
    const std::string at = Listed(*ParamsOf(c.shown)).join(u' ').toStdString();
    EXPECT_EQ(f->ExtendedMode->isChecked(), c.extended) << at;
    EXPECT_EQ(f->Anonymous->isChecked(), c.anonymous) << at;
    EXPECT_EQ(f->FullAmount->isChecked(), c.fullAmount) << at;
    EXPECT_EQ(f->BookBuildingTime->isChecked(), c.timed) << at;
    EXPECT_EQ(f->Duration->currentText(), S(c.duration)) << at;
    // The host dialog is never shown here, so isVisible would be false throughout; isVisibleTo
    // tells whether the control would appear with its dialog. The two duration controls take
    // turns: one shows in extended mode, the other outside it.
    EXPECT_EQ(f->Duration->isVisibleTo(Host.get()), c.extended) << at;
    EXPECT_EQ(f->DefaultDuration->isVisibleTo(Host.get()), !c.extended) << at;
    EXPECT_EQ(f->Anonymous->isEnabled(), c.extended) << at;
    // Seeing the duration list is not enough to change it: extended mode makes it visible, the
    // ticked time makes it editable.
    EXPECT_EQ(f->Duration->isEnabled(), c.timed) << at;
  }
}

TEST_F(RfqParamsFrame, GatheredOptionsFollowTheBoxesOnlyInExtendedMode) {
  TfrmTransElemRfqParams* f = Host->Frame;
  // An edited RFQ brought its options in; with extended mode off none is sent.
  Show({{"ANONYMOUS", "Y"}, {"BOOKBUILDINGDURATION", "20"}});
  // The ANONYMOUS and duration values just shown have turned extended mode on, so this click turns
  // it off. click() is used because it runs the handlers as a user's click does.
  f->ExtendedMode->click();
  EXPECT_EQ(Listed(*Gather()), QStringList({S("ENABLEEXTCAPABILITIES=N(h)")}));
  // Turning it on again starts from the defaults.
  f->ExtendedMode->click();
  // The earlier ANONYMOUS=Y and the 20 minutes are gone, not merely held back. The duration is
  // missing altogether, since an unticked time sends no parameter rather than an empty one.
  EXPECT_EQ(Listed(*Gather()), QStringList({S("ANONYMOUS=N"), S("ENABLEEXTCAPABILITIES=Y(h)"), S("FULLAMOUNT=Y")}));
  // Both boxes were reset by the switch above, so one click each ticks them.
  f->Anonymous->click();
  f->BookBuildingTime->click();
  ASSERT_TRUE(f->Duration->isEnabled());
  // Index 1 is the default "10 minutes" and index 3 is 20 minutes, which is sent as the bare
  // number 20.
  f->Duration->setCurrentIndex(3);
  EXPECT_EQ(Listed(*Gather()), QStringList({S("ANONYMOUS=Y"), S("BOOKBUILDINGDURATION=20"),
                                           S("ENABLEEXTCAPABILITIES=Y(h)"), S("FULLAMOUNT=Y")}));
  // Unticking the time takes the duration back to its default item.
  f->BookBuildingTime->click();
  EXPECT_FALSE(f->Duration->isEnabled());
  // Index 1 is "10 minutes", the same item the first test sees when no duration is shown.
  EXPECT_EQ(f->Duration->currentIndex(), 1);
}

// Checks the last step before sending. It works on the parameters alone, so it also covers sets
// that never passed through the options frame.
TEST_F(RfqParamsFrame, SentParametersCarryExtendedCapabilitiesWhenAnyOptionSaysSo) {
  struct Case {
    Values sent;
    const char* expect;
  };
  // An option at its default leaves the flag at N, and a duration that is present but empty counts
  // as not given.
  const Case cases[] = {
      {{}, "N"},
      {{{"ENABLEEXTCAPABILITIES", "Y"}}, "Y"},
      // A packet row or a copied RFQ with an extended option but the flag off.
      {{{"ENABLEEXTCAPABILITIES", "N"}, {"ANONYMOUS", "Y"}}, "Y"},
      {{{"ENABLEEXTCAPABILITIES", "N"}, {"FULLAMOUNT", "N"}}, "Y"},
      {{{"ENABLEEXTCAPABILITIES", "N"}, {"BOOKBUILDINGDURATION", "25"}}, "Y"},
      {{{"ANONYMOUS", "N"}, {"FULLAMOUNT", "Y"}, {"BOOKBUILDINGDURATION", ""}}, "N"},
  };
  for (const Case& c : cases) {
    auto params = ParamsOf(c.sent);
    // Called without any dialog; it rewrites the flag in place. With ENABLEEXTCAPABILITIES=N and
    // FULLAMOUNT=N, the second value is not the default, so the flag becomes Y.
    TfrmTransElemRfqParams::BeforeExecute(params.get());
    EXPECT_EQ(rtl::VarToStr(params->Get(S("ENABLEEXTCAPABILITIES"))), S(c.expect)) << Listed(*params).join(u' ').toStdString();
    // The flag has to end up hidden even when the set already carried it before the call.
    EXPECT_FALSE(params->Find(S("ENABLEEXTCAPABILITIES"))->Visible());
  }
}

TEST_F(RfqParamsFrame, TheAddresseeIsEitherAnActiveListOrAll) {
  TfrmTransElemRfqParams* f = Host->Frame;
  Show({});
  EXPECT_TRUE(f->CpAll->isChecked());
  EXPECT_TRUE(f->InputAccepted());
  // Only active lists of type A are offered.
  ASSERT_NE(f->frmCpList->lcList->ListSource(), nullptr);
  // Three lists are in the store and one remains: 8 fails on its status and 9 on its type.
  EXPECT_EQ(f->frmCpList->lcList->ListSource()->Records()->Count(), 1);
  // Unticks "All" without choosing a list, which is the one state the frame must refuse.
  f->CpAll->click();
  EXPECT_FALSE(f->InputAccepted()) << "neither a list nor all";
  // Choosing a list unticks "All" by itself, so the two can't both be in force.
  f->frmCpList->lcList->SetKeyValue(rtl::Variant(7));
  EXPECT_FALSE(f->CpAll->isChecked());
  EXPECT_TRUE(f->InputAccepted());
  EXPECT_EQ(rtl::VarToStr(Gather()->Get(S("CPLISTID"))), S("7"));
  f->CpAll->click();
  // The reverse direction: ticking "All" clears the chosen list, and CPLISTID is then left out of
  // the gathered set instead of being sent empty.
  EXPECT_EQ(f->frmCpList->lcList->CurrentRow(), nullptr);
  EXPECT_FALSE(Gather()->Find(S("CPLISTID")));
  // A shown list unticks "All".
  Show({{"CPLISTID", "7"}});
  EXPECT_FALSE(f->CpAll->isChecked());
  EXPECT_TRUE(f->InputAccepted());
}

// ---- The dialogs on the simulated market ----

class RfqDialogsLive : public ::testing::Test, protected zyntest::SimulatedSession {
protected:
  // Sets up two stores: fStore, filled by the simulated principal session, and fAux, filled by
  // hand. The logon and the table loads come first because the dialogs read boards and securities
  // from the principal side.
  void SetUp() override {
    EnsureFormsApplication();
    Start();
    ASSERT_TRUE(LogonToLayeredMarket()) << fReports.join(u'\n').toStdString();
    for (const char* table : {"BOARDS", "SECURITIES", "TRDACC"}) ASSERT_TRUE(Load(table)) << table;
    foundation::THBProfile* profile = foundation::HBSettings()->Profile();
    // With confirmation and asynchronous sending off, no dialog has to wait for an answer or a
    // later event.
    profile->ConfirmTransactions = false;
    profile->AsyncTransactions = false;
    RegisterRfqDialogs();
    table::TVyxStore* aux = fAux.get();
    fQuoteSecs = mdtest::AddTable(aux, "QUOTE_SEC",
                                  {{"SECBOARD", table::dtAnsiString, 4}, {"SECCODE", table::dtAnsiString, 12}},
                                  "SECBOARD,SECCODE");
    AddCpLists(aux, "CPLIST");
    table::TVyxTable* deposits = mdtest::AddTable(
        aux, "DEPOSIT",
        {{"DEPOSITNO", table::dtInt64}, {"SECCODE", table::dtAnsiString, 12}, {"SECCODE.TEXT", table::dtAnsiString, 30},
         {"CURRENCYID", table::dtAnsiString, 4}, {"CURRENCYID.TEXT", table::dtAnsiString, 30},
         {"FIRMID", table::dtAnsiString, 12}, {"BANKACCID", table::dtAnsiString, 12}, {"STARTDATE", table::dtDate},
         {"ENDDATE", table::dtDate}, {"INITIALVALUE", table::dtFixed}, {"INITIALPRICE", table::dtDouble},
         {"CURRENTVALUE", table::dtFixed}, {"CURRENTPRICE", table::dtDouble}, {"RETURNVALUE", table::dtFixed},
         {"DEPOSITRATETYPE", table::dtChar, 1}},
        "DEPOSITNO");
    // The deposit that the withdrawal test picks by its number. Columns not given here stay unset.
    mdtest::AddRow(deposits, {{"DEPOSITNO", 42}, {"SECCODE", "SIMGC"}, {"CURRENCYID", "SUR"}, {"DEPOSITRATETYPE", "F"}});
    fStorage = std::make_unique<TDepositStorage>(aux, fManager.get(), false);
    // The single pair on offer. The filter test counts on exactly one row of SECURITIES matching
    // it, so another pair here changes its result.
    mdtest::AddRow(fQuoteSecs, {{"SECBOARD", "EREP"}, {"SECCODE", "SIMA"}});
    fAuxClient = fManager->ClientFactory().Make(S("AUX"), S("Auxiliary connection"), foundation::wgNeutral, nullptr, 2);
    // Only raw pointers are handed over; the client and the auxiliary store stay owned by the
    // fixture and have to outlive the session that Stop ends.
    fManager->AddAuxiliaryConnect(fAuxClient.get(), aux, fManager->Principal());
  }
  // Order matters: dialogs first, because they were created on the manager and the store, then the
  // deposit storage, which was built on the manager too, and the session last.
  void TearDown() override {
    for (auto& dialog : fOpened) delete dialog.data();
    fStorage.reset();
    Stop();
  }

  // Records every dialog for TearDown, so a test need not delete what it creates. Owner is how the
  // accept host is handed to a dialog. Nothing is restored or shown here; Open does that.
  transactions::TdlgBaseHB* Create(const QString& Class, transactions::TDialogMode Mode, QObject* Owner = nullptr) {
    transactions::TdlgBaseHB* dialog =
        transactions::CreateHBDialog(Class, Owner, fManager.get(), fStore.get(), nullptr, Mode);
    fOpened.emplace_back(dialog);
    return dialog;
  }
  // Creates the dialog, restores the parameters and only then shows it. If the class is of another
  // type the test is marked failed and null comes back, so callers assert on the result before
  // using it.
  template <class D>
  D* Open(const QString& Class, transactions::TDialogMode Mode, table::TVyxParams* Params = nullptr) {
    auto* dialog = dynamic_cast<D*>(Create(Class, Mode));
    EXPECT_NE(dialog, nullptr) << Class.toStdString();
    if (!dialog) return nullptr;
    // Without parameters an empty set is restored rather than none, so the dialog takes the same
    // path in both cases.
    table::TVyxParams none;
    dialog->RestoreParams(Params ? Params : &none);
    dialog->show();
    // Lets events posted by creating and showing the dialog run before the test looks at it.
    QApplication::processEvents();
    return dialog;
  }
  // Finds a board by comparing BOARDID row by row. The row belongs to the table; the result is
  // null when no board has this code, so callers assert on it.
  table::TVyxRecord* Board(const char* Id) {
    table::TVyxTable* boards = fStore->Tables()->FindTable(S("BOARDS"));
    for (int i = 0; i < boards->Records()->Count(); ++i)
      if (rtl::VarToStr(boards->Records()->GetRecord(i)->GetDataN(S("BOARDID"))) == S(Id)) return boards->Records()->GetRecord(i);
    return nullptr;
  }

  // Declared ahead of the client and the storage that work on it, so it is destroyed after both.
  mdtest::Store fAux;
  table::TVyxTable* fQuoteSecs = nullptr;
  std::unique_ptr<connection::TZynClient> fAuxClient;
  std::unique_ptr<TDepositStorage> fStorage;
  // Guarded pointers: a dialog deleted earlier reads as null, and deleting null does nothing, so
  // TearDown can't delete it twice.
  std::vector<QPointer<transactions::TdlgBaseHB>> fOpened;
};

// "text:code" of every tab, in order.
QStringList Tabs(transactions::TdlgBaseHBBuySell* Dialog) {
  QStringList out;
  for (int i = 0; i < Dialog->BuySellTabs->count(); ++i)
    out << Dialog->BuySellTabs->tabText(i) + u':' + QChar(Dialog->GetBuySellTab(i)->BuySellCode());
  return out;
}

// Creates each dialog twice, for entering and for accepting, without showing it: the caption,
// filters and tabs have to be right from construction alone.
TEST_F(RfqDialogsLive, EachDialogHasItsCaptionTransactionBoardsAndSides) {
  struct Case {
    // A reference is enough, because the dialog names are constants that outlive the array.
    const QString& dialog;
    const char* caption;
    const char* transaction;
    // Order method masks a board may have. 0x200400 shows that one bit can spoil another: the REPO
    // dialog takes 0x400 but refuses it once 0x200000 is set too, while the CCP REPO dialog takes
    // 0x200400 and refuses plain 0x400.
    std::vector<int64_t> boardsTaken, boardsRefused;
    // MARKETID of the boards: value and whether it must equal it; none: "".
    const char* market;
    bool marketEqual;
    // The two lists differ only for the CCP deposit and its withdrawal: entering fixes the side,
    // while accepting offers both.
    QStringList entering, accepting;
  };
  const Case cases[] = {
      {kRfqRequestDialog, "Enter RFQ", "aux:QUOTE_REPO", {0x400, 0x200000, 0x200401}, {0x1, 0x4, 0x10000}, "", true,
       {S("Buy:B")}, {S("Buy:B")}},
      {kRfqExtRepoDialog, "Enter RFQ for REPO", "aux:QUOTE_REPO", {0x400, 0x405}, {0x200400, 0x200000, 0x1}, "CRED",
       false, {S("Buy:B")}, {S("Buy:B")}},
      {kRfqCreditDialog, "Enter RFQ for Credit", "aux:QUOTE_REPO", {0x400}, {0x200400, 0x4}, "CRED", true,
       {S("Borrow:S"), S("Loan:B")}, {S("Borrow:S"), S("Loan:B")}},
      {kRfqCcpRepoDialog, "Enter RFQ for REPO in CCP", "aux:QUOTE_REPO_CCP", {0x200000, 0x200400}, {0x400, 0x100000},
       "", true, {S("Buy/Sell:S"), S("Sell/Buy:B")}, {S("Buy/Sell:S"), S("Sell/Buy:B")}},
      {kRfqCcpDepositDialog, "Enter RFQ for Deposit in CCP", "aux:QUOTE_REPO_CCP", {0x200000}, {0x400}, "GCDP", true,
       {S("Buy/Sell:S")}, {S("Buy/Sell:S"), S("Sell/Buy:B")}},
      {kRfqCcpDepositWdDialog, "Enter RFQ for Deposit Withdrawal", "aux:QUOTE_REPO_CCP", {0x200000}, {0x400}, "GCDP",
       true, {S("Withdraw:B")}, {S("Place:S"), S("Withdraw:B")}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dialog.toStdString());
    // The common base class is enough, since everything checked below belongs to it.
    auto* dialog = dynamic_cast<TdlgTransRfqBase*>(Create(c.dialog, transactions::dmEnter));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), S(c.caption));
    EXPECT_EQ(dialog->DefaultTransName(), S(c.transaction));
    EXPECT_EQ(dialog->TransactionName(), S(c.transaction));
    for (int64_t methods : c.boardsTaken) EXPECT_TRUE(dialog->frmSec->OrderMethods().Match(methods)) << methods;
    for (int64_t methods : c.boardsRefused) EXPECT_FALSE(dialog->frmSec->OrderMethods().Match(methods)) << methods;
    table::TVyxParam* market = dialog->frmSec->BoardsFilter()->Find(S("MARKETID"));
    if (*c.market) {
      ASSERT_NE(market, nullptr);
      EXPECT_EQ(rtl::VarToStr(market->Value()), S(c.market));
      // REPO and Credit name the same market, CRED, but with opposite relations, so no board can
      // pass both dialogs' market filters.
      EXPECT_EQ(market->Relation(), c.marketEqual ? table::prEQ : table::prNE);
    } else {
      EXPECT_EQ(market, nullptr);
    }
    EXPECT_EQ(Tabs(dialog), c.entering);
    EXPECT_FALSE(dialog->frmQty->QtyButton->isVisibleTo(dialog));
    // The mode is given at creation, so the accepting tabs need a second dialog.
    auto* accepting = dynamic_cast<TdlgTransRfqBase*>(Create(c.dialog, transactions::dmAccept));
    ASSERT_NE(accepting, nullptr);
    EXPECT_EQ(Tabs(accepting), c.accepting);
  }
}

TEST_F(RfqDialogsLive, BoardsAndSecuritiesComeOnlyFromTheQuoteSecurities) {
  auto* dialog = Open<TdlgTransRfqExtRepo>(kRfqExtRepoDialog, transactions::dmEnter);
  ASSERT_NE(dialog, nullptr);
  TRfqEnterDialogHandler* handler = dialog->fHandler;
  ASSERT_NE(handler, nullptr);
  // EREP occurs in QUOTE_SEC, EFLT does not; both exist among the loaded boards.
  table::TVyxRecord* listed = Board("EREP");
  table::TVyxRecord* other = Board("EFLT");
  ASSERT_TRUE(listed && other);
  bool accept = true;
  // The flag goes in as true and the handler clears it to refuse. It has to be set again before
  // the next call, or an earlier refusal would carry over.
  handler->AcceptBoard(nullptr, listed, accept);
  EXPECT_TRUE(accept);
  accept = true;
  handler->AcceptBoard(nullptr, other, accept);
  EXPECT_FALSE(accept);
  table::TVyxTable* secs = fStore->Tables()->FindTable(S("SECURITIES"));
  int taken = 0, refused = 0;
  for (int i = 0; i < secs->Records()->Count(); ++i) {
    table::TVyxRecord* row = secs->Records()->GetRecord(i);
    bool ok = true;
    handler->AcceptSecurity(nullptr, row, ok);
    // Board and code have to match together: SIMA on another board is refused, and so is another
    // security on EREP.
    const bool expected = rtl::VarToStr(row->GetDataN(S("SECBOARD"))) == S("EREP") &&
                          rtl::VarToStr(row->GetDataN(S("SECCODE"))) == S("SIMA");
    EXPECT_EQ(ok, expected) << rtl::VarToStr(row->GetDataN(S("SECBOARD"))).toStdString() << ' '
                            << rtl::VarToStr(row->GetDataN(S("SECCODE"))).toStdString();
    (ok ? taken : refused)++;
  }
  EXPECT_EQ(taken, 1);
  // Shows that the table held rows to turn away, so the single match above comes from the filter.
  EXPECT_GT(refused, 0);
}

TEST_F(RfqDialogsLive, WhatTheDialogsSend) {
  // A plain request with extended mode off: the flag only, hidden.
  auto* request = Open<TdlgTransRfqRequest>(kRfqRequestDialog, transactions::dmEnter);
  ASSERT_NE(request, nullptr);
  // The shared frames send under names chosen by this dialog; these three are the ones a plain
  // request uses.
  EXPECT_EQ(request->frmRepoValue->ParamName(), S("QUOTEVAL"));
  EXPECT_EQ(request->frmDiscount->StartDiscountParamName, S("DISCOUNT"));
  EXPECT_EQ(request->frmRepo2->RepoRateParamName(), S("PRICE"));
  table::TVyxParams sent;
  request->GatherParams(&sent);
  // Follows the order of a real send: the frames fill the set first, then BeforeExecute settles
  // the flag from what is in it.
  request->BeforeExecute(&sent);
  EXPECT_EQ(rtl::VarToStr(sent.Get(S("ENABLEEXTCAPABILITIES"))), S("N"));
  EXPECT_FALSE(sent.Find(S("ANONYMOUS")) || sent.Find(S("FULLAMOUNT")) || sent.Find(S("BOOKBUILDINGDURATION")));
  // A copied packet row with an extended option goes with the capabilities.
  sent.Put(S("ANONYMOUS"), S("Y"));
  // Runs a second time on the same set, where the flag is already N. The added ANONYMOUS=Y has to
  // override it, so the flag can't simply be kept once present.
  request->BeforeExecute(&sent);
  EXPECT_EQ(rtl::VarToStr(sent.Get(S("ENABLEEXTCAPABILITIES"))), S("Y"));

  // The credit dialog has no discount and hides the rate limits.
  auto* credit = Open<TdlgTransRfqCredit>(kRfqCreditDialog, transactions::dmEnter);
  ASSERT_NE(credit, nullptr);
  EXPECT_EQ(credit->frmDiscount, nullptr);
  EXPECT_FALSE(credit->frmRepo2->PriceLimits->isVisibleTo(credit));

  // The CCP deposit sends its value, never a quantity.
  auto* deposit = Open<TdlgTransRfqCcpDeposit>(kRfqCcpDepositDialog, transactions::dmEnter);
  ASSERT_NE(deposit, nullptr);
  EXPECT_EQ(deposit->frmValue->RequireValue(), transactions::rvNotNullOrZero);
  table::TVyxParams depositSent;
  // Put in beforehand so that its absence afterwards proves that gathering removes a quantity, not
  // just that it adds none.
  depositSent.Put(S("QUANTITY"), rtl::Variant(5));
  deposit->GatherParams(&depositSent);
  EXPECT_FALSE(depositSent.Find(S("QUANTITY")));
  EXPECT_EQ(rtl::VarToStr(depositSent.Get(S("BUYSELL"))), S("S"));

  // A withdrawal of deposit 42: the deposit travels in EXTREF, no quantity.
  auto* withdrawal = Open<TdlgTransRfqCcpDepositWd>(kRfqCcpDepositWdDialog, transactions::dmEnter);
  ASSERT_NE(withdrawal, nullptr);
  // Stands for the user's choice in the list; Deposit() then gives the row of deposit 42, the one
  // added in SetUp.
  withdrawal->frmDepositNo->lcDepositNo->SetKeyValue(rtl::Variant(int64_t(42)));
  ASSERT_NE(withdrawal->frmDepositNo->Deposit(), nullptr);
  table::TVyxParams wdSent;
  withdrawal->GatherParams(&wdSent);
  EXPECT_EQ(rtl::VarToStr(wdSent.Get(S("EXTREF"))), S("42"));
  EXPECT_FALSE(wdSent.Find(S("QUANTITY")));
  // B is the code of the only tab a withdrawal has when entering, just as S is for the deposit
  // above.
  EXPECT_EQ(rtl::VarToStr(wdSent.Get(S("BUYSELL"))), S("B"));
  EXPECT_FALSE(withdrawal->frmSec->isVisibleTo(withdrawal));
}

TEST_F(RfqDialogsLive, SettlementCodesOfferedPerDialog) {
  table::TVyxTable* codes = mdtest::AddTable(
      fAux.get(), "CODES", {{"SETTLECODE", table::dtAnsiString, 4}, {"CLEARINGTYPE", table::dtChar, 1}}, "SETTLECODE");
  // The three rows separate two rules. Y0 alone has clearing type C; B1 shares type N with T0 but
  // is treated differently by the deposit dialog, so that dialog does not go by the clearing type
  // alone.
  table::TVyxRecord* t0 = mdtest::AddRow(codes, {{"SETTLECODE", "T0"}, {"CLEARINGTYPE", "N"}});
  table::TVyxRecord* y0 = mdtest::AddRow(codes, {{"SETTLECODE", "Y0"}, {"CLEARINGTYPE", "C"}});
  table::TVyxRecord* b1 = mdtest::AddRow(codes, {{"SETTLECODE", "B1"}, {"CLEARINGTYPE", "N"}});
  // Generic because AcceptSettleCode is called on three dialog types. Every row starts as
  // accepted, so the result lists the codes the dialog did not refuse.
  auto offered = [&](auto* Dialog) {
    QStringList out;
    for (table::TVyxRecord* row : {t0, y0, b1}) {
      bool accept = true;
      Dialog->AcceptSettleCode(nullptr, row, accept);
      if (accept) out << rtl::VarToStr(row->GetDataN(S("SETTLECODE")));
    }
    return out;
  };
  auto* deposit = Open<TdlgTransRfqCcpDeposit>(kRfqCcpDepositDialog, transactions::dmEnter);
  auto* withdrawal = Open<TdlgTransRfqCcpDepositWd>(kRfqCcpDepositWdDialog, transactions::dmEnter);
  auto* repo = Open<TdlgTransRfqCcpRepo>(kRfqCcpRepoDialog, transactions::dmEnter);
  ASSERT_TRUE(deposit && withdrawal && repo);
  // The deposit refuses T0 only, the withdrawal accepts Y0 only, and the REPO dialog starts with
  // no restriction.
  EXPECT_EQ(offered(deposit), QStringList({S("Y0"), S("B1")}));
  EXPECT_EQ(offered(withdrawal), QStringList({S("Y0")}));
  EXPECT_EQ(offered(repo), QStringList({S("T0"), S("Y0"), S("B1")}));
  // An RFQ security without its asset on the board: every code of the CCP's
  // clearing is offered, and the query of the security's codes is hidden.
  repo->SetShowAllSettleCodes(true);
  // With the switch on, the clearing type decides: T0 and B1 have N and drop out, Y0 has C and
  // stays.
  EXPECT_EQ(offered(repo), QStringList({S("Y0")}));
  EXPECT_FALSE(repo->frmSettleCode->QuerySecSettleCodes->isVisibleTo(repo));
  EXPECT_TRUE(repo->frmSettleCode->Options() & transactions::scfoShowAllIfNotDefined);
  // An ordinary security of the trading system shows its codes normally.
  table::TVyxTable* secs = fStore->Tables()->FindTable(S("SECURITIES"));
  table::TVyxRecord* ordinary = secs->Records()->GetRecord(0);
  // Changing the security works the switch out anew, so the value set by hand above does not
  // survive.
  repo->SecurityChanged(ordinary);
  EXPECT_FALSE(repo->ShowAllSettleCodes());
  // An ordinary security stands for itself, so the effective row is the chosen row.
  EXPECT_EQ(repo->EffectiveSecRow(), repo->CurrentSecRow());
  EXPECT_EQ(offered(repo), QStringList({S("T0"), S("Y0"), S("B1")}));
  ASSERT_TRUE(secs->Columns()->Find(S("SYS_EXTERNALSECURITY")) && secs->Columns()->Find(S("ASSET")));
  // An RFQ security stands for its asset on its board.
  table::TVyxRecord* standsForAlpha = mdtest::AddRow(
      secs, {{"SECBOARD", "EREP"}, {"SECCODE", "RFQSIMA"}, {"ASSET", "SIMA"}, {"SETTLECODE", "T0"}, {"SYS_EXTERNALSECURITY", "RFQ"}});
  // ASSET names SIMA and the board is EREP, where SIMA exists. That row becomes the effective one,
  // and with an asset found there is no need to offer all codes.
  repo->SecurityChanged(standsForAlpha);
  EXPECT_FALSE(repo->ShowAllSettleCodes());
  ASSERT_NE(repo->EffectiveSecRow(), nullptr);
  EXPECT_EQ(rtl::VarToStr(repo->EffectiveSecRow()->GetDataN(S("SECCODE"))), S("SIMA"));
  table::TVyxRecord* noAsset = mdtest::AddRow(
      secs, {{"SECBOARD", "EREP"}, {"SECCODE", "RFQNONE"}, {"ASSET", "NONE"}, {"SETTLECODE", "T0"}, {"SYS_EXTERNALSECURITY", "RFQ"}});
  // No security NONE exists on EREP, so the search for the asset fails and the dialog turns the
  // switch on by itself. The codes then shrink to Y0, as they did when it was set by hand.
  repo->SecurityChanged(noAsset);
  EXPECT_TRUE(repo->ShowAllSettleCodes());
  EXPECT_EQ(offered(repo), QStringList({S("Y0")}));
}

// An accept dialog of the edition's shape: the host finds its frames by name.
class AcceptStandIn : public transactions::TdlgBaseHBBuySell {
public:
  explicit AcceptStandIn(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHBBuySell(Args) {
    frmCpFirm = new elements::TfrmTransElemCpFirm(BuySell);  // owned by the tab control, as below
    // The object name is what the host searches for; a frame without it would be left as
    // constructed.
    frmCpFirm->setObjectName(S("frmCpFirm"));
    // Deliberately stricter than what the host should leave behind: the test expects rvAny
    // afterwards, which shows that the host changed it.
    frmCpFirm->SetRequireValue(transactions::rvNotNull);
    frmRepo2 = new elements::TfrmTransElemRepo2PML(BuySell);
    frmRepo2->setObjectName(S("frmRepo2"));
    frmRepo2->move(0, 40);
    frmDiscount = new elements::TfrmTransElemDiscount(BuySell);
    frmDiscount->setObjectName(S("frmDiscount"));
    frmDiscount->move(0, 160);
  }
  // Differs from the name the host is given, which starts with "aux:", so the test can tell that
  // the host's name wins.
  QString DefaultTransName() override { return S("QUOTE_REPO_NEGDEAL"); }
  elements::TfrmTransElemCpFirm* frmCpFirm;
  elements::TfrmTransElemRepo2PML* frmRepo2;
  elements::TfrmTransElemDiscount* frmDiscount;
};

TEST_F(RfqDialogsLive, TheAcceptHostAnswersTheRequestItWasHanded) {
  const QString standIn = S("TdlgTransRfqAcceptExtRepo");
  transactions::RegisterHBDialog<AcceptStandIn>(standIn);
  // An empty ISOPENREPO and a STARTDISCOUNT are there to be converted: the accept dialog expects Y
  // or N and the name DISCOUNT.
  auto request = ParamsOf({{"RFQQUOTENO", "77"}, {"BUYSELL", "S"}, {"SECBOARD", "EREP"}, {"SECCODE", "SIMA"},
                           {"ISOPENREPO", ""}, {"STARTDISCOUNT", "12"}});
  // The host gets the raw pointer, so the request has to stay alive as long as dialogs use it.
  TRfqAcceptDialogHandler* host = TRfqAcceptDialogHandler::Instance(S("aux:QUOTE_REPO_NEGDEAL"), request.get());
  // Passing the host as owner is what makes this an accept dialog; the class itself knows nothing
  // of the request.
  auto* dialog = dynamic_cast<AcceptStandIn*>(Create(standIn, transactions::dmEnter, host));
  ASSERT_NE(dialog, nullptr);
  EXPECT_EQ(dialog->TransactionName(), S("aux:QUOTE_REPO_NEGDEAL"));
  EXPECT_EQ(dialog->windowTitle(), S("Accept RFQ # 77"));
  EXPECT_EQ(dialog->HelpContext(), kRfqAcceptHelpContext);
  // BUYSELL=S in the request leaves one tab of the same side; the other side is not offered.
  EXPECT_EQ(Tabs(dialog), QStringList({S("Sell:S")}));
  EXPECT_FALSE(dialog->frmCpFirm->isEnabled());
  EXPECT_EQ(dialog->frmCpFirm->RequireValue(), transactions::rvAny);
  EXPECT_TRUE(dialog->frmRepo2->IsOpenRepoNotBlank());
  EXPECT_EQ(dialog->frmRepo2->edRate->Precision(), 4);
  EXPECT_EQ(dialog->frmDiscount->StartDiscountParamName, S("DISCOUNT"));
  EXPECT_FALSE(dialog->RepeatLink->isVisibleTo(dialog));

  // Restoring works on the request itself, not on a copy: the checks below read the changed values
  // from the very set that was passed in.
  dialog->RestoreParams(request.get());
  EXPECT_EQ(rtl::VarToStr(request->Get(S("ISOPENREPO"))), S("N"));
  EXPECT_FALSE(request->Find(S("STARTDISCOUNT")));
  EXPECT_EQ(rtl::VarToStr(request->Get(S("DISCOUNT"))), S("12"));
  table::TVyxParams sent;
  dialog->GatherParams(&sent);
  // The request's RFQQUOTENO 77 comes back under the name by which the answer refers to it.
  table::TVyxParam* accepted = sent.Find(S("ACCEPTEDQUOTENO"));
  ASSERT_NE(accepted, nullptr);
  EXPECT_EQ(rtl::VarToStr(accepted->Value()), S("77"));
  EXPECT_TRUE(accepted->Visible());

  // The next accept replaces what the host holds.
  auto next = ParamsOf({{"RFQQUOTENO", "78"}, {"BUYSELL", "B"}});
  // The result is dropped because there is one shared host: the pointer taken earlier now holds
  // quote 78 and the new transaction, as the second dialog shows.
  TRfqAcceptDialogHandler::Instance(S("aux:QUOTE_CREDIT_NEGDEAL"), next.get());
  auto* second = dynamic_cast<AcceptStandIn*>(Create(standIn, transactions::dmEnter, host));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->TransactionName(), S("aux:QUOTE_CREDIT_NEGDEAL"));
  EXPECT_EQ(Tabs(second), QStringList({S("Buy:B")}));
  EXPECT_EQ(second->windowTitle(), S("Accept RFQ # 78"));
  // Done here and not left to TearDown: the parameter sets are locals of this test and the class
  // is about to be unregistered, so no dialog should outlive either.
  for (auto& opened : fOpened) delete opened.data();
  fOpened.clear();
  transactions::UnregisterTransactionDialogClass(standIn);
}

TEST_F(RfqDialogsLive, EditionFramesAreMadeByNameAndSetUpByTheirProperties) {
  // An empty factory means the name is unknown. The dialog then keeps the frame class it would use
  // by default.
  SetFrameClassFinder([](const QString& Name) -> TFrameFactory {
    if (Name == S("TfrmTransElemRepo2PercentPeriod"))
      return [](QWidget* Parent) -> QObject* { return new Repo2ByName(Parent); };  // owned by Parent
    if (Name == S("TfrmTransElemCcpRepoInfoWide"))
      return [](QWidget* Parent) -> QObject* { return new CcpInfoByName(Parent); };  // owned by Parent
    return {};
  });
  // The finder is global, so it has to be taken back however the test ends. A failed ASSERT
  // returns early, and the guard covers that path too.
  rtl::ScopeGuard unset([] { SetFrameClassFinder({}); });
  auto* request = Open<TdlgTransRfqRequest>(kRfqRequestDialog, transactions::dmEnter);
  ASSERT_NE(request, nullptr);
  auto* repo2 = dynamic_cast<Repo2ByName*>(request->frmRepo2);
  ASSERT_NE(repo2, nullptr);
  EXPECT_EQ(repo2->Benchmark, S("BENCHMARKID"));
  EXPECT_TRUE(repo2->IsOpenRepoNotBlank());
  // "TfrmTransElemRepo2Open" is not registered: the stored class stays, and
  // the property it lacks is skipped.
  auto* extRepo = Open<TdlgTransRfqExtRepo>(kRfqExtRepoDialog, transactions::dmEnter);
  ASSERT_NE(extRepo, nullptr);
  EXPECT_EQ(dynamic_cast<Repo2ByName*>(extRepo->frmRepo2), nullptr);
  // The exact class name is compared because a cast to the base class would also succeed for a
  // derived frame.
  EXPECT_STREQ(extRepo->frmRepo2->metaObject()->className(), "elements::TfrmTransElemRepo2PML");
  auto* ccp = Open<TdlgTransRfqCcpRepo>(kRfqCcpRepoDialog, transactions::dmEnter);
  ASSERT_NE(ccp, nullptr);
  auto* info = dynamic_cast<CcpInfoByName*>(ccp->frmCcpRepoInfo);
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info->DiscountName, S("DISCOUNT"));
  // The expected value comes from the transaction's own fields, so the check holds whether or not
  // the simulated market defines DISCOUNT there.
  EXPECT_EQ(info->DiscountEditable, ccp->HasTransactionField(S("DISCOUNT")));
  // One name serves two dialogs: the CCP dialog asks for the same REPO frame class as the request
  // dialog, so the same factory makes both.
  EXPECT_EQ(dynamic_cast<Repo2ByName*>(ccp->frmRepo2), ccp->frmRepo2);
}

TEST_F(RfqDialogsLive, Screenshots) {
  // Runs on demand only, because it writes an image into the documentation folder of the source
  // tree.
  if (std::getenv("VYX_SCREENSHOTS") == nullptr) GTEST_SKIP() << "VYX_SCREENSHOTS not set";
  const QString folder = QStringLiteral(VYX_TEST_DATA "/../../docs/screenshots");
  QDir().mkpath(folder);
  // The user's board choice gives the boards their order methods.
  table::TVyxRecord* board = Board("EREP");
  ASSERT_NE(board, nullptr);
  // The field is written between Edit and Post, so the table sees the change as one finished
  // update of the row.
  board->Edit();
  board->SetDataN(S("SYS_USERSTATUS"), true);
  board->Post();
  // List 7 comes from SetUp, and the anonymous option and the 15 minutes turn extended mode on, so
  // the picture shows the frame with all its controls.
  auto shown = ParamsOf({{"SECBOARD", "EREP"}, {"SECCODE", "SIMA"}, {"CPLISTID", "7"}, {"ANONYMOUS", "Y"},
                         {"BOOKBUILDINGDURATION", "15"}});
  auto* dialog = Open<TdlgTransRfqExtRepo>(kRfqExtRepoDialog, transactions::dmEnter, shown.get());
  ASSERT_NE(dialog, nullptr);
  // Brings the enabled and visible states up to date, and the events are then processed, before
  // the window is drawn into the image.
  dialog->UpdateActions();
  QApplication::processEvents();
  EXPECT_TRUE(dialog->grab().save(folder + S("/rfq_dialog_extended.png")));
}

}  // namespace
}  // namespace rfqtest
}  // namespace quotes

#include "rfq_dialogs_test.moc"
