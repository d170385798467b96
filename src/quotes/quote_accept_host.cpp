/*
 * Serves the accept dialog from one handler object that lasts for the whole run. Instance only
 * records which quote's parameters are in use; DialogCreated then copies the quote number out of
 * them and sets up the side, the boards and the counterparty frames. The later steps work from
 * that copied number: a repeat display merges in what the dialog holds, and displaying and
 * gathering both write the number out. Instance must therefore run before the dialog is created,
 * with parameters that stay alive until creation is over.
 */
#include "quotes/quote_accept_host.h"

#include <QCoreApplication>
#include <QTabBar>
#include <memory>

#include "foundation/text/message_catalogue.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/security_math.h"
#include "quotes/quote_boards.h"
#include "rtl/format.h"
#include "table/params.h"
#include "transactions/engine_dialog.h"
#include "transactions/repeat_dialogs.h"
#include "transactions/security_frame.h"
#include "transactions/transaction_frame.h"

namespace quotes {

namespace {

QString AcceptText(const char* Text) { return QString::fromLatin1(Text); }

// Lives from the first accept to the end of the program.
std::unique_ptr<TQuoteAcceptDialogHandler>& Single() {
  static std::unique_ptr<TQuoteAcceptDialogHandler> single;
  return single;
}

// Null Params, a missing parameter and a null or empty value all give an empty string, so callers
// need a single isEmpty test.
QString QuoteParamText(const table::TVyxParams* Params, const char* Name) {
  const table::TVyxParam* param = Params ? Params->Find(AcceptText(Name)) : nullptr;
  return param && !param->Value().IsNull() && !param->Value().IsEmpty() ? param->Value().ToString() : QString();
}

}  // namespace

TQuoteAcceptDialogHandler::TQuoteAcceptDialogHandler() { setObjectName(QStringLiteral("QuoteAcceptDialogHandler")); }

TQuoteAcceptDialogHandler::~TQuoteAcceptDialogHandler() = default;

TQuoteAcceptDialogHandler* TQuoteAcceptDialogHandler::Instance(table::TVyxParams* Params) {
  std::unique_ptr<TQuoteAcceptDialogHandler>& single = Single();
  if (!single) single.reset(new TQuoteAcceptDialogHandler());
  // Replaced at each call, by null too, while fAcceptedQuoteNo keeps its old value until the next
  // DialogCreated.
  single->fTmpParams = Params;
  return single.get();
}

void TQuoteAcceptDialogHandler::DialogCreated(transactions::TdlgBaseTransaction* Dialog) {
  // Without a parameter RFQQUOTENO the number is reset to an empty variant, so the number of an
  // earlier quote cannot reach the next transaction.
  fAcceptedQuoteNo = fTmpParams && fTmpParams->Find(AcceptText("RFQQUOTENO")) ? fTmpParams->Get(AcceptText("RFQQUOTENO")) : rtl::Variant();
  if (Dialog->Mode() == transactions::dmEnter) {
    QString format = foundation::ConstText(AcceptText("QuoteAcceptCaption"));
    // An empty catalogue text falls back to the built-in one: number 1234 then gives "Accept quote
    // # 1234", and a missing number leaves the place after # blank.
    if (format.isEmpty()) format = AcceptText("Accept quote # %s");
    const QString number =
        fAcceptedQuoteNo.IsNull() || fAcceptedQuoteNo.IsEmpty() ? QString() : fAcceptedQuoteNo.ToString();
    Dialog->SetCaption(rtl::Format(format, number));
    Dialog->SetHelpContext(kQuoteAcceptHelpContext);
  }
  // The side is the quote's opposite and cannot be switched.
  if (auto* buySell = dynamic_cast<transactions::TdlgBaseHBBuySell*>(Dialog)) {
    // Only the first character of BUYSELL is compared. Without a side every tab stays.
    const QString side = QuoteParamText(fTmpParams, "BUYSELL");
    if (!side.isEmpty()) {
      QTabBar* tabs = buySell->BuySellTabs;
      for (int i = 0; i < tabs->count(); ++i)
        if (buySell->GetBuySellTab(i) && buySell->GetBuySellTab(i)->BuySellCode() == side.at(0).unicode())
          tabs->setCurrentIndex(i);
      // Runs from the last tab down because removeTab shifts the later ones: with two tabs,
      // removing 0 first would turn tab 1 into 0 and the loop would pass it over.
      for (int i = tabs->count() - 1; i >= 0; --i)
        if (buySell->GetBuySellTab(i) && buySell->GetBuySellTab(i)->BuySellCode() != side.at(0).unicode())
          tabs->removeTab(i);
    }
  }
  if (auto* frmSec = Dialog->findChild<transactions::TfrmTransElemSec*>(AcceptText("frmSec"))) {
    FilterOutQuoteBoards(frmSec->BoardsFilter(), AcceptText("BOARDID"), table::prEQ);
    frmSec->SecurityFilter()->Put(AcceptText("SECCODE"), fTmpParams ? fTmpParams->Get(AcceptText("SECCODE")) : rtl::Variant());
    // Only a quote that names no board makes the user pick the security first and the board after
    // it.
    if (QuoteParamText(fTmpParams, "SECBOARD").isEmpty())
      frmSec->OnUpdateSelectionMode = [](QObject*, transactions::TSecBoardSelectionMode& Mode) {
        Mode = transactions::smSecThenBoard;
      };
  }
  for (const char* name : {"frmCpFirm", "frmByCpPrice"})
    if (auto* frame = Dialog->findChild<transactions::TfrmBaseTransaction*>(AcceptText(name))) {
      frame->SetClearDisabled(false);
      frame->setEnabled(false);
    }
}

void TQuoteAcceptDialogHandler::DisplayingParams(transactions::TdlgBaseTransaction* Dialog, table::TVyxParams* Params) {
  // The first display shows the quote as it came; only a repeat goes on to keep what the dialog
  // holds.
  if (!Dialog->Repeating() || !Params) return;
  table::TVyxParams current;
  Dialog->GatherParams(&current);
  for (const char* name : {"BUYSELL", "CPFIRMID", "PRICE", "QUANTITY", "SECCODE"})
    if (current.Find(AcceptText(name))) Params->Put(AcceptText(name), current.Get(AcceptText(name)));
  auto* hb = dynamic_cast<transactions::TdlgBaseHB*>(Dialog);
  marketdata::TZarelIface* market = hb ? hb->Market() : nullptr;
  marketdata::TSecurityArithmetic* math = market ? market->SecurityArithmetic() : nullptr;
  // The merged code and the incoming board may name no security together; the board is then
  // dropped and the code stays. Without a market nothing is checked.
  if (math && !math->FindSecurity(Params)) Params->Delete(AcceptText("SECBOARD"));
}

void TQuoteAcceptDialogHandler::ParamsDisplayed(transactions::TdlgBaseTransaction* Dialog) {
  if (table::TVyxParams* kept = Dialog->OriginalParams()) kept->Put(AcceptText("ACCEPTEDQUOTENO"), fAcceptedQuoteNo);
}

void TQuoteAcceptDialogHandler::ParamsGathered(transactions::TdlgBaseTransaction*, table::TVyxParams* Params) {
  // Taken from the member and not from fTmpParams, which a later Instance call may have pointed at
  // another quote.
  if (Params) Params->Put(AcceptText("ACCEPTEDQUOTENO"), fAcceptedQuoteNo);
}

}  // namespace quotes
