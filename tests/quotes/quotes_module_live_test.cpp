// The quotes module in the running program over the simulated trading
// system with the auxiliary session up: its tables load once both the
// session and the broadcast have come, an edit withdraws the quote before its
// dialog opens (and opens none when the withdrawal fails), a firm manager withdraws all of the
// firm's quotes after the confirmation with their count, and a quote of
// another firm raises its signal while it is active and drops it when it is
// withdrawn. One logon walks the steps: each costs seconds under the sanitizers.
#include <QCoreApplication>
#include <QTextEdit>
#include <gtest/gtest.h>

#include <memory>

#include "connection/library/jobs.h"
#include "connection/session/client.h"
#include "controls/actions/display_actions.h"
#include "forms/forms_test_helpers.h"
#include "foundation/settings/connection_profiles.h"
#include "quotes/deposit_module.h"
#include "quotes/quotes_module.h"
#include "quotes_live_fixture.h"
#include "quotes_test_context.h"
#include "shell/connect_params.h"
#include "shell/main_window_test_kit.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "shell/main_window.h"
#include "transactions/confirmation_dialog.h"
#include "transactions/mass_execution.h"
#include "recording_prompts.h"
#include "transactions_test_kit.h"
#include "windows/signals.h"

namespace quotes {
namespace {

QString L(const char* Text) { return QString::fromLatin1(Text); }

using test::TParamsContext;

class QuotesOnTheSimulator : public test::QuotesLiveFixture {
protected:
  // Rows of a table with the type and status.
  int Count(const char* Table, const char* Type, const char* Status) const {
    table::TVyxTable* table = Aux(Table);
    int count = 0;
    for (int i = 0; table && i < table->Records()->Count(); ++i) {
      table::TVyxRecord* row = table->Records()->GetRecord(i);
      if (row->GetDataN(L("QUOTETYPE")).ToString() == QLatin1String(Type) &&
          row->GetDataN(L("STATUS")).ToString() == QLatin1String(Status))
        ++count;
    }
    return count;
  }
  int ActiveSignals(const char* Action) {
    windows::TSignalManager* manager = fKit.Window->SignalManagerObject();
    auto* action = qobject_cast<controls::TVyxBrowseAction*>(fDeposit->Quotes()->Action(L(Action)));
    windows::TSignalItem* item = manager && action ? manager->FindItem(action) : nullptr;
    return item ? item->CurrentActive.Count() : -1;
  }
};

TEST_F(QuotesOnTheSimulator, EditFirstWithdrawsThenWithdrawAllAndTheSignalOfAReceivedQuote) {
  TmdlQuotes* quotes = fDeposit->Quotes();
  ASSERT_TRUE(fKit.Logon()) << fKit.Reports.join(u'\n').toStdString();
  ASSERT_TRUE(TickUntil([&] { return fDeposit->Connected(); })) << fKit.Reports.join(u'\n').toStdString();
  // The signal tables come with the connection, the trading session's broadcast having come before.
  ASSERT_TRUE(TickUntil([&] { return Aux("QUOTE") && Aux("QUOTEBOOK") && Aux("CPLIST"); }));

  // Two quotes of the user's firm.
  for (const char* price : {"99.10", "99.20"}) {
    table::TVyxParams params;
    params.Put(L("SECCODE"), rtl::Variant(L("SIMQB1")));
    params.Put(L("BUYSELL"), rtl::Variant(L("S")));
    params.Put(L("PRICE"), rtl::Variant(L(price)));
    params.Put(L("QUANTITY"), rtl::Variant(int64_t(5)));
    params.Put(L("CPFIRMID"), rtl::Variant(L("MC0002000000")));
    fDeposit->Execute(L("aux:QUOTE"), &params);
  }
  ASSERT_TRUE(TickUntil([&] { return Count("QUOTE", "B", "O") >= 2; })) << fKit.Reports.join(u'\n').toStdString();

  // Editing withdraws first: the quote dialog opens in edit mode only once
  // the withdrawal succeeded, with the withdrawn quote's parameters.
  struct TOpened {
    QString DialogClass;
    transactions::TDialogMode Mode;
    QString Price;
  };
  std::vector<TOpened> opened;
  quotes->SetShowDialog([&opened](QObject*, const QString& Class, table::TVyxParams* Params,
                                  transactions::TDialogMode Mode, const QString&, const QString&, int) {
    opened.push_back({Class, Mode, Params ? Params->Get(L("PRICE")).ToString() : QString()});
    return int(forms::mrCancel);
  });
  table::TVyxTable* own = Aux("QUOTE");
  table::TVyxRecord* first = nullptr;
  for (int i = 0; i < own->Records()->Count() && !first; ++i)
    if (own->Records()->GetRecord(i)->GetDataN(L("STATUS")).ToString() == QLatin1String("O"))
      first = own->Records()->GetRecord(i);
  ASSERT_NE(first, nullptr);
  const int64_t edited = first->GetDataN(L("QUOTENO")).ToInt64();
  const QString editedSec = first->GetDataN(L("SECCODE")).ToString();
  const QString editedPrice = first->GetDataN(L("PRICE")).ToString();
  const auto edit = [&](int64_t QuoteNo) {
    table::TVyxParams params;
    params.Put(L("QUOTETYPE"), rtl::Variant(L("B")));
    params.Put(L("QUOTENO"), rtl::Variant(QuoteNo));
    params.Put(L("SECCODE"), rtl::Variant(editedSec));
    params.Put(L("PRICE"), rtl::Variant(editedPrice));
    // What the edit action does with the row's parameters.
    TParamsContext context(&params);
    quotes->QuoteQuoteEditExecute(nullptr, rtl::Ref<table::IVyxContext>(&context));
  };
  edit(edited);
  EXPECT_TRUE(opened.empty()) << "no dialog before the withdrawal is done";
  ASSERT_TRUE(TickUntil([&] { return !opened.empty(); })) << fKit.Reports.join(u'\n').toStdString();
  EXPECT_EQ(opened[0].DialogClass, L("TdlgTransQuoteQuote"));
  EXPECT_EQ(opened[0].Mode, transactions::dmEdit);
  EXPECT_EQ(opened[0].Price, editedPrice) << "the withdrawn quote's parameters";
  EXPECT_TRUE(TickUntil([&] {
    table::TVyxRecord* row = own->Records()->Find({rtl::Variant(edited)});
    return row && row->GetDataN(L("STATUS")).ToString() != QLatin1String("O");
  })) << "the edited quote was withdrawn";
  {
    // A quote nobody has: the job's error is told and no dialog opens.
    txtest::RecordingPrompts prompts;
    connection::TScopedConnectionPrompts install(&prompts);
    edit(999999999);
    ASSERT_TRUE(TickUntil([&] { return !prompts.Shown.isEmpty(); }));
    EXPECT_TRUE(prompts.Shown.join(u'\n').contains(L("999999999"))) << prompts.Shown.join(u'\n').toStdString();
    EXPECT_EQ(opened.size(), 1u);
  }
  quotes->SetShowDialog({});

  // A firm manager's withdraw-all: always asked, with the count.
  const int active = Count("QUOTE", "B", "O");
  QStringList confirmations;
  txtest::ModalScript script({forms::mrYes, forms::mrClose});
  // The progress window closes by itself: answering it would stop the run
  // while the withdrawals are still going.
  script.Ignore = [](QDialog* Dialog) { return qobject_cast<transactions::TdlgMultipleExecute*>(Dialog) != nullptr; };
  script.Inspect = [&confirmations](QDialog* Dialog) {
    if (auto* confirmation = dynamic_cast<transactions::TdlgTransConfirmation*>(Dialog))
      confirmations << confirmation->reSubject()->toPlainText();
  };
  auto* all = qobject_cast<controls::TVyxContextAction*>(quotes->Action(L("QuoteQuoteWdAll")));
  ASSERT_NE(all, nullptr);
  all->SetActionComponent(fKit.Window.get());
  // The flow itself: the kit's user rights are not what is tested here.
  all->ExecuteContext(all->Prepare());
  ASSERT_EQ(confirmations.size(), 1) << script.Shown.size();
  EXPECT_TRUE(confirmations[0].contains(QStringLiteral("WITHDRAW QUOTES OF ALL USERS OF THE FIRM (%1)").arg(active)))
      << confirmations[0].toStdString();
  EXPECT_TRUE(TickUntil([&] { return Count("QUOTE", "B", "O") == 0; })) << fKit.Reports.join(u'\n').toStdString();

  // Another firm's quote to the user raises the received-quotes signal; its
  // withdrawal drops it. The market's own received quotes count already.
  ASSERT_TRUE(TickUntil([&] { return ActiveSignals("QuoteReceivedQuotes") >= 0; }));
  const int before = ActiveSignals("QuoteReceivedQuotes");
  fKit.Sim().Scenario(
      "aux_quote QUOTENO=777001 FIRMID=MC0002000000 SECBOARD=OCBR SECCODE=SIMQB1 BUYSELL=B PRICE=99.00 QUANTITY=3 "
      "CPFIRMID=MC0001000000");
  ASSERT_TRUE(TickUntil([&] { return ActiveSignals("QuoteReceivedQuotes") == before + 1; }))
      << ActiveSignals("QuoteReceivedQuotes");
  fKit.Sim().Scenario("aux_quote_wd QUOTENO=777001");
  EXPECT_TRUE(TickUntil([&] { return ActiveSignals("QuoteReceivedQuotes") == before; }));
}

}  // namespace
}  // namespace quotes
