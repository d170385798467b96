/*
 * Adapts a deal dialog, opened elsewhere, into the acceptance of one request. Instance stores the
 * transaction and the borrowed parameters; DialogConstructed then sets up the frames, and
 * DialogCreated copies the request number out of the parameters and trims the direction tabs. From
 * there on the display and gather steps use that copy and not the borrowed pointer. Since one
 * object serves the program, a new call to Instance replaces the stored transaction and
 * parameters.
 */
#include "quotes/rfq_accept.h"

#include <QLabel>
#include <QTabBar>
#include <memory>

#include "controls/edit/number_edit.h"
#include "elements/repo_frames.h"
#include "foundation/text/message_catalogue.h"
#include "quotes/deposit_storage.h"
#include "quotes/rfq_dialogs.h"
#include "rtl/format.h"
#include "table/params.h"
#include "transactions/engine_dialog.h"
#include "transactions/repeat_dialogs.h"
#include "transactions/repo_leg_frame.h"

namespace quotes {

using rtl::Variant;

namespace {

const QString kAcceptedQuoteNo = QStringLiteral("ACCEPTEDQUOTENO");

template <class T>
T* NamedFrame(transactions::TdlgBaseTransaction* Dialog, const char* Name) {
  // Gives nullptr when no child has this name and type, so a dialog without the frame just skips
  // that setup.
  return Dialog->findChild<T*>(QString::fromLatin1(Name));
}

}  // namespace

QString RfqAcceptCaption() {
  const QString text = foundation::ConstText(QStringLiteral("RfqAcceptCaption"));
  return text.isEmpty() ? QStringLiteral("Accept RFQ # %s") : text;
}

TRfqAcceptDialogHandler* TRfqAcceptDialogHandler::Instance(const QString& Transaction, table::TVyxParams* Params) {
  // Lives to the end of the program, like the dialogs it may still own.
  static std::unique_ptr<TRfqAcceptDialogHandler> instance(new TRfqAcceptDialogHandler());
  instance->setObjectName(QStringLiteral("RfqAcceptDialogHandler"));
  instance->fTmpTransaction = Transaction;
  instance->fTmpParams = Params;
  return instance.get();
}

void TRfqAcceptDialogHandler::DialogConstructed(transactions::TdlgBaseTransaction* Dialog) {
  Dialog->SetTransactionName(fTmpTransaction);
  // The counterparty is the requester: shown, never changed.
  if (auto* cpFirm = NamedFrame<transactions::TfrmBaseTransaction>(Dialog, "frmCpFirm")) {
    cpFirm->SetClearDisabled(false);
    cpFirm->SetFrameEnabled(false);
    cpFirm->SetEnabled(false);
    cpFirm->SetRequireValue(transactions::rvAny);
  }
  if (auto* repo2 = NamedFrame<transactions::TfrmTransElemRepo2>(Dialog, "frmRepo2")) {
    repo2->SetIsOpenRepoNotBlank(true);
    repo2->edRate->SetPrecision(4);
    // One step changes the last of the four decimals.
    repo2->edRate->SetIncrement(0.0001);
  }
  if (auto* discount = NamedFrame<elements::TfrmTransElemDiscount>(Dialog, "frmDiscount"))
    discount->StartDiscountParamName = QStringLiteral("DISCOUNT");
  if (auto* info = NamedFrame<QWidget>(Dialog, "frmCcpRepoInfo")) {
    auto* engine = dynamic_cast<transactions::TdlgBaseHB*>(Dialog);
    TRfqEnterDialogHandler::SetupCcpRepoInfoFrame(
        info, engine && engine->HasTransactionField(QStringLiteral("DISCOUNT")));
  }
  if (auto* buySell = dynamic_cast<transactions::TdlgBaseHBBuySell*>(Dialog)) buySell->RepeatLink->setVisible(false);
}

void TRfqAcceptDialogHandler::DialogCreated(transactions::TdlgBaseTransaction* Dialog) {
  // Without parameters the number becomes an empty value, so one left by an earlier accept is not
  // reused.
  fAcceptedQuoteNo = fTmpParams ? fTmpParams->Get(QStringLiteral("RFQQUOTENO")) : Variant();
  if (Dialog->Mode() == transactions::dmEnter) {
    Dialog->SetCaption(rtl::Format(RfqAcceptCaption(), rtl::VarToStr(fAcceptedQuoteNo)));
    Dialog->SetHelpContext(kRfqAcceptHelpContext);
  }
  // The accept's parameters already name the acceptor's side, opposite to
  // the request's: only that tab stays.
  auto* buySell = dynamic_cast<transactions::TdlgBaseHBBuySell*>(Dialog);
  const QString side = fTmpParams ? rtl::VarToStr(fTmpParams->Get(QStringLiteral("BUYSELL"))) : QString();
  if (!buySell || side.isEmpty()) return;
  QTabBar* tabs = buySell->BuySellTabs;
  // Goes from the last tab down, so a removal does not shift the tabs still to be checked. For
  // side S with tabs B, S: tab 1 stays, then tab 1 is made current and tab 0 goes. The count test
  // keeps the last tab even when no code matches.
  for (int i = tabs->count(); i-- > 0;) {
    transactions::TBuySellTab* tab = buySell->GetBuySellTab(i);
    if (!tab || tab->BuySellCode() == side.at(0).unicode() || tabs->count() < 2) continue;
    tabs->setCurrentIndex(i == 0 ? 1 : 0);
    tabs->removeTab(i);
  }
}

void TRfqAcceptDialogHandler::DisplayingParams(transactions::TdlgBaseTransaction* Dialog, table::TVyxParams* Params) {
  if (!Params) return;
  if (Dialog->Repeating()) {
    // A repeated accept answers the same request: its terms stay.
    if (table::TVyxParams* current = Dialog->OriginalParams())
      for (const char* name :
           {"BUYSELL", "CPFIRMID", "PRICE", "QUANTITY", "REPOORDERVALUE", "SECBOARD", "SECCODE"}) {
        const QString field = QString::fromLatin1(name);
        // Only fields the kept parameters have are copied; others stay as the repeat supplied
        // them.
        if (current->Find(field)) Params->Put(field, current->Get(field));
      }
  }
  // A missing ISOPENREPO is not added; only a present but empty one becomes N.
  if (table::TVyxParam* open = Params->Find(QStringLiteral("ISOPENREPO")); open && !HasValue(open->Value()))
    open->SetValue(Variant(QStringLiteral("N")));
  // Renamed in place to the name that DialogConstructed gave the discount frame, so the two agree.
  if (table::TVyxParam* start = Params->Find(QStringLiteral("STARTDISCOUNT")))
    start->SetName(QStringLiteral("DISCOUNT"));
}

void TRfqAcceptDialogHandler::ParamsDisplayed(transactions::TdlgBaseTransaction* Dialog) {
  if (table::TVyxParams* kept = Dialog->OriginalParams()) kept->Put(kAcceptedQuoteNo, fAcceptedQuoteNo);
}

void TRfqAcceptDialogHandler::ParamsGathered(transactions::TdlgBaseTransaction*, table::TVyxParams* Params) {
  if (!Params) return;
  // Overwrites a gathered value of that name, so the number sent is the one read in DialogCreated.
  Params->Put(kAcceptedQuoteNo, fAcceptedQuoteNo)->SetVisible(true);
}

}  // namespace quotes
