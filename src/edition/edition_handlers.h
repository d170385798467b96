// The handlers the edition's action catalogue names, as members of TfmMain
// that the catalogue binds by name (edition_actions.h): one list per event.
// TfmMain declares every name of the lists; edition_handlers.cpp gives those
// whose work is not written yet the answer of a handler that does nothing:
// an Update leaves its action disabled, an Execute or Prepare changes
// nothing. Writing a handler means writing its body in place of the stub.
// User-interface thread only.
#pragma once

#include <QString>
#include <QStringList>

#include "controls/actions/browse_styler.h"
#include "controls/actions/context_action.h"
#include "table_actions/contained_action.h"

// Execute and Prepare handlers: (QObject* Sender, const rtl::Ref<table::IVyxContext>& Context).
#define VYX_EDITION_EXECUTE_HANDLERS(X) \
  X(AuctionPacketExecute) X(CalcPlannedOpsExecute) X(CalcRiskChangeProvisionExecute) \
  X(CalcWdAssetsMultipleCurrsExecute) X(CalcWdAssetsSingleCurrExecute) X(CcpDepositLimitsExecute) \
  X(ConfirmTradesExecute) X(CopyOrderExecute) X(CopyQuoteExecute) X(DisplayUTLExecute) X(EditOrderExecute) \
  X(EditQuoteExecute) X(ExchangePacketExecute) X(ExtRepoComplexNegdealExecute) X(ExtRepoNegdealExecute) \
  X(ExtTradeCopyExecute) X(ExtTradeEditExecute) X(ExtTradeEnterExecute) X(ExtTradeWDExecute) \
  X(FilterByBankAccExecute) X(FkOrderLimitsExecute) X(IssuerConcLimitsExecute) X(LiqNettingExecute) \
  X(MoneyTransferComplexExecute) X(MoneyTransferExecute) X(NegdealAcceptExecute) X(NegdealCopyExecute) \
  X(NegdealCpEditExecute) X(NegdealEditExecute) X(NegdealExecute) X(NegdealRejectExecute) \
  X(NegdealWdConditionExecute) X(NegdealWdExecute) X(NegdealWdOwnExecute) X(NegdealWdPktExecute) \
  X(NegdealWdSentExecute) X(NegdealbookAcceptExecute) X(NegdealbookLinkExecute) X(OrderExecute) \
  X(PriceLimitsExecute) X(PrimaryDistAgentExecute) X(PrimaryDistCompetitiveExecute) X(PrimaryDistExecute) \
  X(PrimaryDistNonCompetitiveExecute) X(PrimaryDistUniversalExecute) X(QuoteExecute) X(QuotebookLinkExecute) \
  X(RepoNegdealbookLinkExecute) X(RepoQuoteExecute) X(RepoQuotebookLinkExecute) X(RpsComplexNegdealExecute) \
  X(SecTransferChpoComplexExecute) X(SecTransferChpoExecute) X(SecTransferComplexCopyExecute) \
  X(SecTransferComplexExecute) X(SecTransferWdExecute) X(SecUniqExecute) X(TransferInfoExecute) \
  X(TrdAccInfoExecute) X(WdAllQuotesExecute) X(WdOrdersAllExecute) X(WdOrdersConditionExecute) \
  X(WdOrdersExecute) X(WdOrdersOwnExecute) X(WdOrdersPktExecute) X(WdOwnQuotesExecute) X(WdQuoteExecute) \
  X(WdQuotePktExecute) X(WdQuotesConditionExecute) X(acSecTransferExecute)

#define VYX_EDITION_PREPARE_HANDLERS(X) \
  X(AuctStatsPrepare) X(CopyOrderPrepare) X(CopyQuotePrepare) X(ExtTradeWdOwnPrepare) X(HoldingsPrepare) \
  X(NegdealAcceptPrepare) X(NegdealCopyPrepare) X(NegdealRejectPrepare) X(NegdealWdConditionPrepare) \
  X(NegdealWdNBPrepare) X(NegdealWdOwnPrepare) X(NegdealWdPrepare) X(OffersPrepare) X(OrderbookPrepare) \
  X(QuotesPrepare) X(ReceivedNegdealsPrepare) X(ReceivedQuotesPrepare) X(SaveToPacketPrepare) \
  X(SecAccIntPrepare) X(SecOrdersPrepare) X(SecTransferChpoSecPrepare) X(SecTransferComplexCopyPrepare) \
  X(SentNegdealsPrepare) X(SentQuotesPrepare) X(TradesPrepare) X(TransferOrdersPrepare) X(TransfersPrepare) \
  X(USTradesPrepare) X(WdOrdersConditionPrepare) X(WdOrdersOBPrepare) X(WdOrdersOwnPrepare) X(WdOrdersPrepare) \
  X(WdOwnQuotesPrepare) X(WdQuoteQBPrepare) X(WdQuotesConditionPrepare)

// Update handlers: (QObject* Sender), Sender being the action.
#define VYX_EDITION_UPDATE_HANDLERS(X) \
  X(AcceptPacketUpdate) X(BktRepoNegdealFromToolbarUpdate) X(CcpRepoListOrderFromToolbarUpdate) \
  X(CcpRepoNegdealBuyUpdate) X(CcpRepoNegdealFromToolbarUpdate) X(CcpRepoNegdealUsTradesUpdate) \
  X(CcpRepoOrderFromToolbarUpdate) X(ConfirmTradesUpdate) X(CopyOrderUpdate) X(CopyQuoteUpdate) \
  X(EditOrderUpdate) X(EditQuoteUpdate) X(ExtRepoNegdealBuyUpdate) X(ExtRepoNegdealFromToolbarUpdate) \
  X(ExtRepoNegdealUsTradesUpdate) X(ExtRepoQuoteFromBookUpdate) X(ExtTradeCopyUpdate) \
  X(ExtTradeEnterToolbarUpdate) X(ExtTradeWDUpdate) X(FilterByBankAccUpdate) X(FirmPermsUpdate) \
  X(FirmQuotesUpdate) X(FirmRmHoldUpdate) X(FirmSecAccountPosAllUpdate) X(FirmSecAccountPosUpdate) \
  X(FirmTrdAccUpdate) X(IssuerConcLimitsUpdate) X(LiqNettingUpdate) X(ListOrderRefsUpdate) X(MoneyTransferSecUpdate) \
  X(NegdealAcceptUpdate) X(NegdealBuyUpdate) X(NegdealCopyUpdate) X(NegdealEditUpdate) \
  X(NegdealFromToolbarUpdate) X(NegdealRejectConditionUpdate) X(NegdealRejectPktUpdate) X(NegdealWdNBUpdate) \
  X(NegdealWdOwnUpdate) X(NegdealWdPktUpdate) X(NegdealWdSentUpdate) X(NegdealWdUpdate) \
  X(NegdealbookAcceptUpdate) X(NegdealbookUpdate) X(OrderBuyUpdate) X(OrderFromToolbarUpdate) \
  X(OrderbookUpdate) X(PercentPeriodsUpdate) X(PriceLimitsUpdate) X(PrimaryDistUpdate) X(QuoteFromBookUpdate) \
  X(QuotebookUpdate) X(RepoNegdealbookUpdate) X(RepoQuotebookUpdate) X(RiskFirmUsersUpdate) \
  X(SaveToPacketUpdate) X(SecAccIntUpdate) X(SecAccountPosUpdate) X(SecOrdersUpdate) X(SecTradesUpdate) \
  X(SecTransferChpoSecUpdate) X(SecTransferComplexCopyUpdate) X(SecTransferSecUpdate) X(SecTransferWdUpdate) \
  X(SettleCodesUpdate) X(TransferInfoUpdate) X(TrdAccInfoUpdate) X(UserPermsUpdate) X(WdAllQuotesUpdate) \
  X(WdOrdersAllUpdate) X(WdOrdersConditionUpdate) X(WdOrdersOBUpdate) X(WdOrdersPktUpdate) X(WdOrdersUpdate) \
  X(WdQuotePktUpdate) X(WdQuoteQBUpdate)

// Format handlers: the grid, its styles, the canvas, the cell's rectangle,
// the cell and its draw states; a stub leaves the cell as it is.
#define VYX_EDITION_FORMAT_HANDLERS(X) \
  X(AuctStatsFormat) X(ExtTradesFormat) X(IndexesFormat) X(OrdersFormat) X(PositionsFormat) X(QuotesFormat) \
  X(RmHoldFormat) X(RmPosnFormat) X(SecAccountPosFormat) X(SentNegdealsFormat) X(TradesFormat) \
  X(USTradesFormat)

// GetText handlers: the grid, the column, the row and the text; a stub
// leaves the text as it is.
#define VYX_EDITION_GETTEXT_HANDLERS(X) \
  X(SentNegdealsGetText) X(TrdAccGetText)

// The declarations TfmMain's class body expands.
#define VYX_EDITION_DECLARE_CONTEXT_HANDLER(Name) void Name(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context);
#define VYX_EDITION_DECLARE_UPDATE_HANDLER(Name) void Name(QObject* Sender);
#define VYX_EDITION_DECLARE_FORMAT_HANDLER(Name)                                                                    \
  void Name(controls::TCustomDrunGrid* Grid, controls::TZarelGridStyles* Styles, controls::TDrunCanvas& Canvas, \
            controls::TRect& Rect, controls::TPoint Cell, controls::TZarelDrawStates States);
#define VYX_EDITION_DECLARE_GETTEXT_HANDLER(Name) \
  void Name(controls::TCustomVyxGrid* Grid, controls::TVyxGridColumn* Column, table::TVyxRecord* Row, QString& Text);
#define VYX_EDITION_HANDLER_DECLARATIONS                                \
  VYX_EDITION_EXECUTE_HANDLERS(VYX_EDITION_DECLARE_CONTEXT_HANDLER)     \
  VYX_EDITION_PREPARE_HANDLERS(VYX_EDITION_DECLARE_CONTEXT_HANDLER)     \
  VYX_EDITION_UPDATE_HANDLERS(VYX_EDITION_DECLARE_UPDATE_HANDLER)       \
  VYX_EDITION_FORMAT_HANDLERS(VYX_EDITION_DECLARE_FORMAT_HANDLER)       \
  VYX_EDITION_GETTEXT_HANDLERS(VYX_EDITION_DECLARE_GETTEXT_HANDLER)

namespace edition {

class TfmMain;

// The events a catalogue entry names handlers for, as the document writes them.
enum THandlerEvent : uint8_t { heExecute, heUpdate, hePrepare, heFormat, heGetText };

// Window's handler of that name bound as the action's event wants it; an
// empty function when the window has no such handler. The Update handlers
// include the shell's VyxExecuteActionUpdate and FirmPositionsUpdate.
controls::TVyxExecuteEvent ContextHandler(TfmMain& Window, THandlerEvent Event, const QString& Name);
table::TContainedAction::TUpdateEvent UpdateHandler(TfmMain& Window, const QString& Name);
controls::TVyxFormatEvent FormatHandler(TfmMain& Window, const QString& Name);
controls::TVyxGridTextEvent GetTextHandler(TfmMain& Window, const QString& Name);

// Every handler name of the event, in the lists' order.
QStringList HandlerNames(THandlerEvent Event);

}  // namespace edition
