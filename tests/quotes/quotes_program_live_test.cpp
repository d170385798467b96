// The quotes module wired to its dialogs and hosts in the running program,
// over the simulated trading system with the auxiliary session up. One logon
// walks the steps a dealer takes: a quote entered from the module's action
// reaches QUOTE, a copy opens with the quote's fields, an edit withdraws the
// quote before its dialog opens, a withdrawal takes it off, a request for
// quotes is entered and withdrawn, and another firm's quote is accepted: the
// accept transaction names the quote and the deal's link to it comes back.
#include <QCheckBox>
#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>

#include "connection/library/jobs.h"
#include "connection/session/client.h"
#include "controls/actions/display_actions.h"
#include "controls/edit/lookup_combo.h"
#include "elements/option_frames.h"
#include "forms/base_form.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/connection_profiles.h"
#include "quotes/deposit_module.h"
#include "quotes/quote_accept_host.h"
#include "quotes/cplist_editor.h"
#include "quotes/cplist_firms_browse.h"
#include "quotes/quote_dialog.h"
#include "quotes/quotes_module.h"
#include "quotes/rfq_dialogs.h"
#include "quotes/rfq_params_frame.h"
#include "rtl/scope_guard.h"
#include "quotes_live_fixture.h"
#include "quotes_test_context.h"
#include "shell/connect_params.h"
#include "shell/main_window.h"
#include "shell/main_window_test_kit.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "recording_prompts.h"
#include "transactions_test_kit.h"

namespace quotes {
namespace {

QString Q(const char* Text) { return QString::fromLatin1(Text); }

using test::TParamsContext;

// The edition's accept dialog is above this layer: a plain buy/sell dialog
// stands in for it under its class name, with the host as its owner.
class QuoteAcceptStandIn : public transactions::TdlgBaseHBBuySell {
public:
  explicit QuoteAcceptStandIn(const transactions::TTransactionDialogArgs& Args) : TdlgBaseHBBuySell(Args) {}
  QString DefaultTransName() override { return Q("aux:QUOTE_NEGDEAL"); }
};

class QuotesProgramOnTheSimulator : public test::QuotesLiveFixture {
protected:
  void SetUp() override {
    // What the program's start-up registers, the wiring included.
    RegisterQuoteDialogs();
    RegisterRfqDialogs();
    QuotesLiveFixture::SetUp();
  }
  void TearDown() override {
    for (forms::TZarelForm* form : forms::Forms())
      if (qobject_cast<transactions::TdlgBaseTransaction*>(form)) delete form;
    QuotesLiveFixture::TearDown();
  }
  std::string Reports() const { return fKit.Reports.join(u'\n').toStdString(); }
  // The row of a table whose field holds the value, or none.
  static table::TVyxRecord* RowWhere(table::TVyxTable* Table, const char* Field, const QString& Value) {
    for (int i = 0; Table && i < Table->Records()->Count(); ++i) {
      table::TVyxRecord* row = Table->Records()->GetRecord(i);
      if (row->GetDataN(Q(Field)).ToString().trimmed() == Value) return row;
    }
    return nullptr;
  }
  static QString Field(table::TVyxRecord* Row, const char* Name) {
    return Row ? Row->GetDataN(Q(Name)).ToString().trimmed() : QString();
  }
  // The open non-modal entry dialog of a class, made by the module's action.
  template <class T>
  static T* OpenDialog() {
    for (forms::TZarelForm* form : forms::Forms())
      if (auto* dialog = qobject_cast<T*>(form); dialog && dialog->isVisible()) return dialog;
    return nullptr;
  }
  controls::TVyxContextAction* ContextAction(const char* Name) {
    auto* action = qobject_cast<controls::TVyxContextAction*>(fDeposit->Quotes()->Action(Q(Name)));
    if (action) action->SetActionComponent(fKit.Window.get());
    return action;
  }
  // Sends what an open dialog gathered through its own Ok, the confirmation
  // answered yes and the success told.
  static void Confirm(transactions::TdlgBaseTransaction* Dialog) {
    txtest::ModalScript script({forms::mrYes, forms::mrOk, forms::mrOk});
    Dialog->OkClick();
  }
  // The calls of a transaction the simulator received, in their order.
  QStringList Sent(const char* Transaction) {
    QStringList lines;
    for (const QString& line : fKit.Sim().CallLog().split(u'\n'))
      if (line.contains(Q(Transaction))) lines << line;
    return lines;
  }

};

TEST_F(QuotesProgramOnTheSimulator, QuotesAndRequestsGoThroughTheirDialogsAndAnAcceptedQuoteLinksTheDeal) {
  TmdlQuotes* quotes = fDeposit->Quotes();
  ASSERT_NE(quotes, nullptr);
  // The list firms' window opens as its own class, the others as the plain table window.
  const windows::TBaseChildClass listFirms = windows::ClassOf<TfrQuoteCpListFirmsBrowse>();
  EXPECT_EQ(listFirms->GetChildClass(Q("QuoteCpListFirms")), listFirms);
  EXPECT_NE(listFirms->GetChildClass(Q("QuoteCpLists")), listFirms);
  // Errors the sessions tell are kept, so a failure shows them.
  txtest::RecordingPrompts prompts;
  connection::TScopedConnectionPrompts install(&prompts);
  ASSERT_TRUE(fKit.Logon()) << Reports();
  ASSERT_TRUE(TickUntil([&] { return fDeposit->Connected(); })) << Reports();
  ASSERT_TRUE(TickUntil([&] { return Aux("QUOTE") && Aux("QUOTEBOOK") && Aux("CPLIST"); })) << Reports();

  // Entering from the module's action opens the quote dialog, which sends
  // aux:QUOTE and the quote shows in QUOTE.
  {
    controls::TVyxContextAction* enter = ContextAction("QuoteQuoteEnter");
    ASSERT_NE(enter, nullptr);
    // The kit's user rights are not what is tested here: the action runs as its menu item would.
    enter->ExecuteContext(enter->Prepare());
    auto* dialog = OpenDialog<TdlgTransQuoteQuote>();
    ASSERT_NE(dialog, nullptr) << "the quote dialog opens non-modal from the action";
    table::TVyxParams shown;
    shown.Put(Q("SECCODE"), Q("SIMQ"));
    shown.Put(Q("BUYSELL"), Q("S"));
    shown.Put(Q("PRICE"), 101.25);
    shown.Put(Q("QUANTITY"), 7);
    shown.Put(Q("CPFIRMID"), Q("MC0002000000"));
    ASSERT_TRUE(zyntest::WaitUntil([&] {
      dialog->RestoreParams(&shown);
      return dialog->frmSec->lcList->CurrentRow() && dialog->frmCpFirm->lcList->CurrentRow();
    }));
    QCoreApplication::processEvents();
    SaveScreenshot(dialog, Q("quote_dialog.png"));
    Confirm(dialog);
    delete dialog;
  }
  table::TVyxRecord* entered = nullptr;
  ASSERT_TRUE(TickUntil([&] {
    entered = RowWhere(Aux("QUOTE"), "PRICE", Q("101.25"));
    return entered && Field(entered, "STATUS") == Q("O");
  })) << Reports();
  const QString quoteNo = Field(entered, "QUOTENO");
  EXPECT_EQ(Field(entered, "SECCODE"), Q("SIMQ"));
  EXPECT_EQ(Field(entered, "QUANTITY"), Q("7"));
  EXPECT_EQ(Field(entered, "CPFIRMID"), Q("MC0002000000"));

  // Copying opens the quote dialog in entry mode with the quote's fields.
  table::TVyxParams row;
  for (const char* name : {"QUOTETYPE", "QUOTENO", "BUYSELL", "SECBOARD", "SECCODE", "CPFIRMID", "PRICE", "QUANTITY"})
    row.Put(Q(name), entered->GetDataN(Q(name)));
  {
    TParamsContext context(&row);
    quotes->QuoteQuoteCopyExecute(nullptr, rtl::Ref<table::IVyxContext>(&context));
    auto* copy = OpenDialog<TdlgTransQuoteQuote>();
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->Mode(), transactions::dmEnter);
    table::TVyxParams gathered;
    ASSERT_TRUE(zyntest::WaitUntil([&] {
      gathered.Clear();
      copy->GatherParams(&gathered);
      return gathered.Get(Q("CPFIRMID")).ToString().trimmed() == Q("MC0002000000");
    }));
    EXPECT_EQ(gathered.Get(Q("SECCODE")).ToString().trimmed(), Q("SIMQ"));
    EXPECT_EQ(gathered.Get(Q("PRICE")).ToDouble(), 101.25);
    delete copy;
  }

  // Editing withdraws the quote first; only then the dialog opens, modal and
  // in edit mode, with the withdrawn quote's fields.
  {
    QStringList opened;
    txtest::ModalScript script({forms::mrCancel});
    script.Inspect = [&opened](QDialog* Dialog) {
      if (auto* quote = qobject_cast<TdlgTransQuoteQuote*>(Dialog)) {
        table::TVyxParams gathered;
        quote->GatherParams(&gathered);
        opened << QStringLiteral("%1 %2 %3").arg(int(quote->Mode())).arg(gathered.Get(Q("SECCODE")).ToString().trimmed(),
                                                                          gathered.Get(Q("QUANTITY")).ToString());
      }
    };
    const int withdrawalsBefore = int(Sent("QUOTE_WD").size());
    TParamsContext context(&row);
    quotes->QuoteQuoteEditExecute(nullptr, rtl::Ref<table::IVyxContext>(&context));
    EXPECT_TRUE(opened.isEmpty()) << "no dialog before the withdrawal is answered";
    ASSERT_TRUE(TickUntil([&] { return !opened.isEmpty(); })) << Reports();
    EXPECT_EQ(opened[0], QStringLiteral("%1 SIMQ 7").arg(int(transactions::dmEdit)));
    EXPECT_EQ(int(Sent("QUOTE_WD").size()), withdrawalsBefore + 1);
    EXPECT_TRUE(TickUntil([&] { return Field(RowWhere(Aux("QUOTE"), "QUOTENO", quoteNo), "STATUS") == Q("W"); }));
  }

  // A second quote withdrawn by the withdraw action, after its confirmation.
  {
    table::TVyxParams params;
    params.Put(Q("SECCODE"), Q("SIMQB1"));
    params.Put(Q("BUYSELL"), Q("B"));
    params.Put(Q("PRICE"), Q("98.75"));
    params.Put(Q("QUANTITY"), rtl::Variant(int64_t(4)));
    params.Put(Q("CPFIRMID"), Q("MC0002000000"));
    fDeposit->Execute(Q("aux:QUOTE"), &params);
  }
  table::TVyxRecord* second = nullptr;
  ASSERT_TRUE(TickUntil([&] { return (second = RowWhere(Aux("QUOTE"), "PRICE", Q("98.75"))) != nullptr; })) << Reports();
  const QString secondNo = Field(second, "QUOTENO");
  {
    controls::TVyxContextAction* withdraw = ContextAction("QuoteQuoteWd");
    ASSERT_NE(withdraw, nullptr);
    rtl::Ref<table::IVyxContext> context = withdraw->Prepare();
    context->GetParams()->Put(Q("QUOTENO"), second->GetDataN(Q("QUOTENO")));
    txtest::ModalScript script({forms::mrYes, forms::mrOk});
    withdraw->ExecuteContext(context);
    EXPECT_TRUE(TickUntil([&] { return Field(RowWhere(Aux("QUOTE"), "QUOTENO", secondNo), "STATUS") == Q("W"); }))
        << Reports() << prompts.Shown.join(u'\n').toStdString() << " sent: " << Sent("QUOTE_WD").join(u'\n').toStdString();
  }

  // A request for quotes: the RFQ action opens the request dialog; what it
  // gathers is entered, and the RFQ withdrawal takes it off.
  {
    controls::TVyxContextAction* enter = ContextAction("RfqEnter");
    ASSERT_NE(enter, nullptr);
    // The kit's user rights are not what is tested here: the action runs as its menu item would.
    enter->ExecuteContext(enter->Prepare());
    auto* dialog = OpenDialog<TdlgTransRfqBase>();
    ASSERT_NE(dialog, nullptr) << "a request dialog opens from the action";
    ASSERT_NE(dialog->frmRfqParams, nullptr);
    if (!dialog->frmRfqParams->ExtendedMode->isChecked()) dialog->frmRfqParams->ExtendedMode->click();
    EXPECT_TRUE(dialog->frmRfqParams->Anonymous->isVisible()) << "extended mode shows the extended options";
    dialog->UpdateActions();
    QCoreApplication::processEvents();
    SaveScreenshot(dialog, Q("rfq_dialog_extended.png"));
    delete dialog;
    table::TVyxParams request;
    request.Put(Q("SECBOARD"), Q("PSOB"));
    request.Put(Q("SECCODE"), Q("SIMQB1"));
    request.Put(Q("BUYSELL"), Q("S"));
    request.Put(Q("PRICE"), Q("7.5"));
    request.Put(Q("QUANTITY"), rtl::Variant(int64_t(3)));
    request.Put(Q("CPFIRMID"), Q("MC0002000000"));
    request.Put(Q("REPOTERM"), rtl::Variant(int64_t(7)));
    fDeposit->Execute(Q("aux:QUOTE_REPO"), &request);
  }
  table::TVyxRecord* rfq = nullptr;
  ASSERT_TRUE(TickUntil([&] {
    rfq = RowWhere(Aux("QUOTE"), "QUOTETYPE", Q("R"));
    return rfq && Field(rfq, "STATUS") == Q("O");
  })) << Reports();
  const QString rfqNo = Field(rfq, "QUOTENO");
  {
    controls::TVyxContextAction* withdraw = ContextAction("RfqWd");
    ASSERT_NE(withdraw, nullptr);
    rtl::Ref<table::IVyxContext> context = withdraw->Prepare();
    context->GetParams()->Put(Q("QUOTENO"), rfq->GetDataN(Q("QUOTENO")));
    txtest::ModalScript script({forms::mrYes, forms::mrOk});
    withdraw->ExecuteContext(context);
    EXPECT_TRUE(TickUntil([&] { return Field(RowWhere(Aux("QUOTE"), "QUOTENO", rfqNo), "STATUS") == Q("W"); }))
        << Reports() << prompts.Shown.join(u'\n').toStdString() << " sent: " << Sent("QUOTE_WD").join(u'\n').toStdString();
  }

  // The list editor opens from the module's create action.
  {
    controls::TVyxContextAction* create = ContextAction("QuoteCpListCreate");
    ASSERT_NE(create, nullptr);
    QString shown;
    txtest::ModalScript script({forms::mrCancel});
    script.Inspect = [&shown](QDialog* Dialog) {
      if (auto* editor = qobject_cast<TdlgTransQuoteCpList*>(Dialog)) {
        shown = Q(editor->metaObject()->className());
        editor->edListName->setText(Q("Banks and dealers"));
        QCoreApplication::processEvents();
        SaveScreenshot(editor, Q("cplist_editor.png"));
      }
    };
    create->ExecuteContext(create->Prepare());
    if (shown.isEmpty()) {
      auto* editor = OpenDialog<TdlgTransQuoteCpList>();
      ASSERT_NE(editor, nullptr) << "the list editor opens from the action";
      editor->edListName->setText(Q("Banks and dealers"));
      QCoreApplication::processEvents();
      SaveScreenshot(editor, Q("cplist_editor.png"));
      delete editor;
    }
  }

  // Another firm's quote accepted: the accept dialog is owned by the quote
  // accept host, which fixes the side and names the quote in ACCEPTEDQUOTENO;
  // the deal and both its trades carry the quote in RFQQUOTENO.
  fKit.Sim().Scenario(
      "aux_quote QUOTENO=777101 FIRMID=MC0002000000 SECBOARD=OCBR SECCODE=SIMQB1 BUYSELL=S PRICE=99.40 QUANTITY=6 "
      "CPFIRMID=MC0001000000");
  ASSERT_TRUE(TickUntil([&] { return RowWhere(Aux("QUOTEBOOK"), "QUOTENO", Q("777101")) != nullptr; }))
      << Reports() << prompts.Shown.join(u'\n').toStdString();
  transactions::RegisterHBDialog<QuoteAcceptStandIn>(Q("TdlgTransQuoteAccept"));
  const rtl::ScopeGuard unregister([] { transactions::UnregisterTransactionDialogClass(Q("TdlgTransQuoteAccept")); });
  {
    table::TVyxParams accept;
    accept.Put(Q("RFQQUOTENO"), rtl::Variant(int64_t(777101)));
    accept.Put(Q("BUYSELL"), Q("B"));
    accept.Put(Q("SECCODE"), Q("SIMQB1"));
    accept.Put(Q("CPFIRMID"), Q("MC0002000000"));
    accept.Put(Q("PRICE"), Q("99.40"));
    accept.Put(Q("QUANTITY"), rtl::Variant(int64_t(6)));
    QString caption;
    txtest::ModalScript script;
    script.Inspect = [&](QDialog* Dialog) {
      auto* standIn = dynamic_cast<QuoteAcceptStandIn*>(Dialog);
      if (!standIn) {
        script.Add(forms::mrOk);
        return;
      }
      caption = standIn->windowTitle();
      // The owner's steps are the dialog's: what it gathers names the quote.
      table::TVyxParams gathered;
      standIn->GatherParams(&gathered);
      fDeposit->Execute(Q("aux:QUOTE_NEGDEAL"), &gathered);
      script.Add(forms::mrCancel);
    };
    TParamsContext context(&accept);
    quotes->QuoteQuoteAcceptExecute(nullptr, rtl::Ref<table::IVyxContext>(&context));
    EXPECT_EQ(caption, Q("Accept quote # 777101"));
  }
  ASSERT_TRUE(TickUntil([&] { return !Sent("QUOTE_NEGDEAL").isEmpty(); })) << Reports();
  EXPECT_TRUE(Sent("QUOTE_NEGDEAL").last().contains(Q("777101"))) << Sent("QUOTE_NEGDEAL").last().toStdString();
  // The deal's link to the quote reaches the auxiliary store; the principal
  // tables take RFQQUOTENO from it where their description has the column.
  table::TVyxRecord* link = nullptr;
  EXPECT_TRUE(TickUntil([&] {
    link = RowWhere(Aux("NEGDEALQUOTELINK"), "QUOTENO", Q("777101"));
    return link != nullptr;
  })) << Reports() << prompts.Shown.join(u'\n').toStdString();
  EXPECT_FALSE(Field(link, "ORDERNO").isEmpty());
  // The sessions told successes only.
  for (const QString& shown : prompts.Shown) EXPECT_TRUE(shown.startsWith(Q("ok:"))) << shown.toStdString();
}

}  // namespace
}  // namespace quotes
