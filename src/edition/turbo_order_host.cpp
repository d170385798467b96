// The one-click frame's program host: the edition's main window, its facade
// and market, the value sets and the what-if engine as the running program has them.
#include <QAction>
#include <chrono>

#include "connection/session/facade.h"
#include "edition/ccp_repo_params.h"
#include "edition/edition_main.h"
#include "edition/turbo_order.h"
#include "forms/task_dialog.h"
#include "foundation/rights/access_manager.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "marketdata/reference/accessors.h"
#include "risk/trading/order_handler.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table_column_list.h"
#include "table/table.h"
#include "transactions/confirmation.h"
#include "transactions/transaction_dialog.h"
#include "transactions/validation_manager.h"

namespace edition {

namespace {

// Answers the one-click frame's questions by forwarding each to the object that owns the answer:
// the main window, its market's securities table, the access manager or the transaction routines.
// The class has no data members, so every call looks its source up again and an answer is never
// older than the call. Where the main window or something reached through it is absent, most
// queries return a neutral value such as 0, an empty string or an unassigned variant, and the
// dialog and sending calls do nothing.
class TTurboOrderProgramHost final : public ITurboOrderHost {
public:
  uint32_t BoardOrderMethods(table::TVyxRecord* Security) override {
    TfmMain* main = TfmMain::MainFormInstance();
    return main && Security ? main->BoardOrderMethods(Security) : 0;
  }

  char16_t InstrumentType(table::TVyxRecord* Security) override {
    TfmMain* main = TfmMain::MainFormInstance();
    return main && Security ? main->GetInstrumentType(Security) : u'\0';
  }

  int MinStepDecimals(table::TVyxRecord* Security, bool Official) override {
    marketdata::TSecuritiesTable* securities = Securities();
    return securities ? securities->MinStepDecimals(Security, Official) : 0;
  }

  // The false passed on selects the ordinary step rather than the official one. Without a
  // securities table or a row the value comes back unrounded, so a caller cannot take the result
  // as proof that it lies on the step.
  double RoundToMinStep(table::TVyxRecord* Security, double Value, bool Up) override {
    marketdata::TSecuritiesTable* securities = Securities();
    if (!securities || !Security) return Value;
    return securities->RoundToMinStep(Security, Value, false,
                                      Up ? marketdata::TSecuritiesTable::roundUp : marketdata::TSecuritiesTable::roundDown);
  }

  table::TFixed LotSize(table::TVyxRecord* Security) override {
    marketdata::TSecuritiesTable* securities = Securities();
    // The fallback is 1 and not 0, so a quantity multiplied or divided by the lot size keeps its
    // value when there is no table.
    return securities ? securities->LotSize(Security) : table::FixedFromInt64(1);
  }

  QString CurrencyText(table::TVyxRecord* Security) override {
    const QString text = table::AsString(Security, QStringLiteral("CURRENCYID.TEXT"));
    // An empty lookup text falls back to the raw CURRENCYID field.
    return text.isEmpty() ? table::AsString(Security, QStringLiteral("CURRENCYID")) : text;
  }

  bool CalcRepoValue(table::TVyxRecord* Security, int64_t Lots, double& Value) override {
    return CcpRepoLotsValue(Securities(), Security, Lots, Value);
  }

  bool IsAdministrator() override {
    TfmMain* main = TfmMain::MainFormInstance();
    return main && main->IsAdministrator();
  }

  // One accessible action of the two is enough, and the loop stops at the first. An action the
  // main window does not have is skipped like a forbidden one, so false means that neither can be
  // used.
  bool MayEnterOrders() override {
    TfmMain* main = TfmMain::MainFormInstance();
    if (!main) return false;
    for (const char* name : {"OrderFromMenu", "CcpRepoOrderFromMenu"}) {
      QAction* action = main->MainAction(QString::fromLatin1(name));
      if (action && main->ActionAccessible(action)) return true;
    }
    return false;
  }

  // Asks the access manager directly, so unlike its neighbours this answer does not depend on the
  // main window existing.
  bool IsCorporate() override { return foundation::AccessManager().FirmKind() == foundation::fkCorporate; }

  QString UserFirmID() override {
    TfmMain* main = TfmMain::MainFormInstance();
    return main ? main->UserFirmID() : QString();
  }

  rtl::Variant ValueSetDefault(marketdata::TValueSetType Set, const QString& Board) override {
    TfmMain* main = TfmMain::MainFormInstance();
    marketdata::TValueSets* sets = main ? main->ValueSets() : nullptr;
    const marketdata::TValueSet* set = sets ? sets->GetSet(Set) : nullptr;
    // A missing window, set collection or set all end in the same unassigned variant, so the
    // caller cannot tell them apart.
    return set ? set->GetDefault(Board) : rtl::Variant();
  }

  table::TVyxTable* BrokerRefs() override {
    TfmMain* main = TfmMain::MainFormInstance();
    table::TVyxStore* store = main ? main->MainStore() : nullptr;
    return store ? store->Tables()->FindTable(QStringLiteral("SYS_BROKERREFS")) : nullptr;
  }

  QString OrderDialogClass() override {
    TfmMain* main = TfmMain::MainFormInstance();
    return main ? main->GetOrderDialogClass() : QString();
  }

  QString NegdealDialogClass(char16_t InstrType, uint32_t OrderMethods) override {
    TfmMain* main = TfmMain::MainFormInstance();
    return main ? main->GetNegdealDialogClass(InstrType, OrderMethods) : QString();
  }

  QString CcpRepoOrderDialogClass(char16_t InstrType) override {
    TfmMain* main = TfmMain::MainFormInstance();
    return main ? main->GetCcpRepoOrderDialogClass(InstrType) : QString();
  }

  int ValidateTransaction(const QString& Name, table::TVyxParams* Params) override {
    TfmMain* main = TfmMain::MainFormInstance();
    connection::TIvraManager* facade = main ? main->IvraManager() : nullptr;
    // With no facade nothing can be validated; mrCancel differs from the 6 that lets the caller go
    // on, so the transaction stops here.
    if (!facade) return forms::mrCancel;
    return facade->ValidateTransaction(nullptr, Name, Params, transactions::tvmBatch, false);
  }

  bool ConfirmTransaction(const QString& DialogClass, const QString& Name, const table::TVyxParams* Params) override {
    const transactions::TTransactionDialogClass* dialogClass =
        DialogClass.isEmpty() ? nullptr : transactions::FindTransactionDialogClass(DialogClass);
    // The prompt is the class's action text for entry mode, a space and its own prompt. An empty
    // or unknown class name gives an empty prompt, yet the confirmation routine below is still
    // asked and still decides.
    const QString prompt =
        dialogClass ? dialogClass->ConfirmAction(transactions::dmEnter) + u' ' + dialogClass->ConfirmPrompt() : QString();
    return transactions::ConfirmTransactionOk(nullptr, prompt, Name, Params, {});
  }

  void ExecuteNoUI(const QString& Name, const table::TVyxParams* Params) override {
    if (TfmMain* main = TfmMain::MainFormInstance()) main->ExecuteNoUI(Name, Params);
  }

  void ShowOrderDialog(table::TVyxParams* Params) override {
    if (TfmMain* main = TfmMain::MainFormInstance()) main->ShowOrderDialog(Params, transactions::dmEnter);
  }

  void ShowNegdealDialog(table::TVyxParams* Params) override {
    if (TfmMain* main = TfmMain::MainFormInstance()) main->ShowNegdealDialog(Params, transactions::dmEnter);
  }

  void ShowInformation(QWidget* Owner, const QString& Text) override {
    forms::TaskMessageDlgFor(Owner, Text, forms::mtInformation, {forms::mrClose}, 0, 0, nullptr, QString());
  }

  uint32_t TickCount() override {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // The cast keeps the low 32 bits, so the count wraps to 0 after 2^32 ms, about 49.7 days.
    // Compare two counts only by unsigned subtraction: from 4294967290 to 4 it gives 10. The
    // steady clock is unaffected by changes to the system time.
    return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
  }

private:
  // Each link from main window to facade to market to table is checked before the next is
  // followed, so a gap at any point gives nullptr. Callers should not keep the pointer beyond the
  // call, as the main window may be gone by the next.
  static marketdata::TSecuritiesTable* Securities() {
    TfmMain* main = TfmMain::MainFormInstance();
    connection::TIvraManager* facade = main ? main->IvraManager() : nullptr;
    marketdata::TZarelIface* market = facade ? facade->Market() : nullptr;
    return market ? market->Securities() : nullptr;
  }
};

}  // namespace

ITurboOrderHost& TurboOrderProgramHost() {
  // Built on the first call and kept until the program ends, so the reference may be taken before
  // the main window exists and held after it closes.
  static TTurboOrderProgramHost host;
  return host;
}

}  // namespace edition
