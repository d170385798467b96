// The quotes module's seams, closed once at start-up: the accept dialogs'
// owners, the packet kinds' page frames and the list firms' window class.
// The module and its dialogs are built apart; only this file knows both.
#include "quotes/cplist_firms_browse.h"
#include "quotes/deposit_module.h"
#include "quotes/quote_accept_host.h"
#include "quotes/quote_packet_frames.h"
#include "quotes/quotes_module.h"
#include "quotes/rfq_accept.h"

namespace quotes {

namespace {

// The page frame of a packet kind; the packet dialog owns the frame.
template <class TFrame>
transactions::TOrderPacketFrameClass PacketFrameOf() {
  return [](transactions::TdlgBaseHB* Parent, const transactions::THBDialogClass* DialogClass, const QString& TransName,
            const transactions::TIvraImporterClass& Importer) -> transactions::TfrmBaseOrderPacket* {
    return new TFrame(Parent, DialogClass, TransName, Importer);
  };
}

}  // namespace

void WireQuotesModule() {
  static const bool wired = [] {
    SetQuoteAcceptOwner(
        [](table::TVyxParams* Params, const QString&) -> QObject* { return TQuoteAcceptDialogHandler::Instance(Params); });
    SetRfqAcceptOwner([](table::TVyxParams* Params, const QString& Transaction) -> QObject* {
      return TRfqAcceptDialogHandler::Instance(Transaction, Params);
    });
    SetQuotePacketFrame(PacketFrameOf<TfrmQuoteOrderPacket>());
    SetRfqPacketFrame(PacketFrameOf<TfrmRfqOrderPacket>());
    // Every other window of the catalogue is the plain table window.
    TmdlDeposit::RegisterWindowClass(QStringLiteral("QuoteCpListFirms"), windows::ClassOf<TfrQuoteCpListFirmsBrowse>());
    return true;
  }();
  (void)wired;
}

}  // namespace quotes
