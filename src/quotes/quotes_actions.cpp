// The quotes module's handlers: the enabling rules, entering, copying and
// editing quotes and RFQs, accepting received ones, the mass withdrawals, the
// main window's requests and the signals of received quotes and RFQs.
#include <QMenu>

#include "connection/library/jobs.h"
#include "connection/session/client.h"
#include "connection/session/facade.h"
#include "controls/actions/browse_styler.h"
#include "controls/actions/display_actions.h"
#include "controls/grid/grid_canvas.h"
#include "controls/tablegrid/table_grid.h"
#include "controls/desktop/mdi_layer.h"
#include "forms/task_dialog.h"
#include "foundation/application/broadcasts.h"
#include "foundation/application/signal_manager.h"
#include "foundation/rights/access_manager.h"
#include "foundation/settings/engine_settings.h"
#include "foundation/settings/settings_manager.h"
#include "foundation/settings/user_profile.h"
#include "marketdata/description/iface.h"
#include "marketdata/description/message.h"
#include "marketdata/description/security_math.h"
#include "quotes/quotes_module.h"
#include "quotes/quotes_rules.h"
#include "rtl/format.h"
#include "shell/main_actions.h"
#include "shell/main_window.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/record.h"
#include "table/table.h"
#include "table/column.h"
#include "table/table_column_list.h"
#include "table/view.h"
#include "table_actions/context.h"
#include "transactions/engine_dialog.h"
#include "transactions/mass_execution.h"
#include "transactions/packet_kinds.h"

namespace quotes {

namespace {

QString AText(const char* Text) { return QString::fromLatin1(Text); }

// Null when the settings manager is of another kind or has no profile yet, so each caller checks
// the result.
foundation::THBProfile* CurrentProfile() {
  auto* settings = dynamic_cast<foundation::THBSettingsManager*>(foundation::SettingsManager());
  return settings ? settings->Profile() : nullptr;
}

// Held in a function's static, so it exists from the first use, whichever source file calls first.
// It stays empty until SetQuoteAcceptOwner fills it, and AcceptQuote then falls back to the module
// itself.
TAcceptOwner& QuoteAcceptOwner() {
  static TAcceptOwner owner;
  return owner;
}
TAcceptOwner& RfqAcceptOwner() {
  static TAcceptOwner owner;
  return owner;
}

// Guards the reads below: rows come from several windows whose tables need not have the same
// columns, and the row itself may be null.
bool RowHasColumn(table::TVyxRecord* Row, const char* Name) {
  return Row && Row->Table()->Columns()->Find(AText(Name));
}
// A null row or an absent column reads as an empty string, so a comparison with a code such as "O"
// simply fails and callers need no check of their own.
QString Field(table::TVyxRecord* Row, const char* Name) {
  return RowHasColumn(Row, Name) ? Row->GetDataN(AText(Name)).ToString() : QString();
}
// A null row and an absent column count as null too. A false result therefore also proves that the
// row exists, which ExecuteAction relies on.
bool FieldNull(table::TVyxRecord* Row, const char* Name) {
  return !RowHasColumn(Row, Name) || Row->GetDataN(AText(Name)).IsNull();
}
QString ParamText(table::TVyxParams* Params, const char* Name) {
  const rtl::Variant value = Params ? Params->Get(AText(Name)) : rtl::Variant();
  return value.IsEmpty() || value.IsNull() ? QString() : value.ToString();
}
table::TVyxParams* ParamsOf(const rtl::Ref<table::IVyxContext>& Context) {
  return Context ? Context->GetParams() : nullptr;
}

// Compared as numbers, since as text "10" would come before "9". The two are not subtracted,
// because the difference of 5000000000 and 1 does not fit the int result.
int CompareQuoteNo(const table::TVyxParams* Left, const table::TVyxParams* Right) {
  const int64_t left = Left->Get(AText("QUOTENO")).ToInt64();
  const int64_t right = Right->Get(AText("QUOTENO")).ToInt64();
  return left < right ? -1 : left > right ? 1 : 0;
}

// The session as the main window and the facade see it.
class TMainWindowMarket : public IQuotesMarket {
public:
  // The module is borrowed: Market() creates this object and stores it in the module, so the
  // pointer holds for as long as the object does.
  explicit TMainWindowMarket(TmdlQuotes* aModule) : fModule(aModule) {}

  uint32_t BoardOrderMethods(const QString& SecBoard, const QString& SecCode) override {
    shell::TfmBaseMain* main = Main();
    connection::TIvraManager* manager = fModule->IvraManager();
    marketdata::TZarelIface* market = manager ? manager->Market() : nullptr;
    // Any missing link, from the main window to the security row, ends in 0, which means no order
    // method at all. The links are followed anew at each call, as nothing here is cached.
    if (!main || !market || !market->SecurityArithmetic()) return 0;
    table::TVyxRecord* security = main->FindSecurity(SecBoard, SecCode);
    return security ? market->SecurityArithmetic()->GetBoardOrderMethods(security, 0) : 0;
  }
  char16_t InstrumentType(table::TVyxParams* Params) override {
    shell::TfmBaseMain* main = Main();
    // Without a main window the type is the zero character.
    return main ? main->GetInstrumentType(Params) : char16_t(0);
  }
  // Searches the TRDACC table row by row for the account id and lets the deposit module judge the
  // row found. An empty id, a missing table or column and an unknown account all answer false.
  bool IsDepositAccount(const rtl::Variant& TrdAccID) override {
    TmdlDeposit* deposit = TmdlDeposit::Instance();
    table::TVyxStore* store = fModule->MainStore();
    table::TVyxTable* accounts = store ? store->Tables()->FindTable(AText("TRDACC")) : nullptr;
    if (!deposit || !accounts || TrdAccID.IsNull() || TrdAccID.IsEmpty()) return false;
    table::TVyxColumn* id = accounts->Columns()->Find(AText("TRDACCID"));
    if (!id) return false;
    for (int i = 0; i < accounts->Records()->Count(); ++i) {
      table::TVyxRecord* row = accounts->Records()->GetRecord(i);
      // The first row with this id decides; later ones are not looked at.
      if (row->GetDataC(id) == TrdAccID) return deposit->IsDepositAccount(row);
    }
    return false;
  }
  foundation::TFirmKind FirmKind() override { return foundation::AccessManager().FirmKind(); }

private:
  shell::TfmBaseMain* Main() const { return dynamic_cast<shell::TfmBaseMain*>(fModule->BaseMainForm()); }
  TmdlQuotes* fModule;
};

// Read by GetOrderPackets when the page is described, so a frame set after that call does not
// change a page already added.
transactions::TOrderPacketFrameClass& QuotePacketFrame() {
  static transactions::TOrderPacketFrameClass frame;
  return frame;
}
transactions::TOrderPacketFrameClass& RfqPacketFrame() {
  static transactions::TOrderPacketFrameClass frame;
  return frame;
}

// Gives null both for a name that is not registered and for a class of another kind.
// GetOrderPackets uses that to leave out a page whose entry dialog is not there.
const transactions::THBDialogClass* HBClass(const char* Name) {
  return dynamic_cast<const transactions::THBDialogClass*>(transactions::FindTransactionDialogClass(AText(Name)));
}

}  // namespace

void SetQuotePacketFrame(transactions::TOrderPacketFrameClass Frame) { QuotePacketFrame() = std::move(Frame); }
void SetRfqPacketFrame(transactions::TOrderPacketFrameClass Frame) { RfqPacketFrame() = std::move(Frame); }

// Setting an empty owner makes the module the owner of the accept dialog again.
void SetQuoteAcceptOwner(TAcceptOwner Owner) { QuoteAcceptOwner() = std::move(Owner); }
void SetRfqAcceptOwner(TAcceptOwner Owner) { RfqAcceptOwner() = std::move(Owner); }

void TmdlQuotes::SetMarket(std::unique_ptr<IQuotesMarket> Market) { fMarket = std::move(Market); }

// Made at the first use, unless SetMarket came earlier. Setting a null market brings the main
// window's back at the next call. The reference is good only until the next SetMarket, so it
// should not be kept.
IQuotesMarket& TmdlQuotes::Market() {
  if (!fMarket) fMarket = std::make_unique<TMainWindowMarket>(this);
  return *fMarket;
}

int TmdlQuotes::ShowDialog(QObject* Owner, const QString& DialogClass, table::TVyxParams* Params,
                           transactions::TDialogMode Mode, const QString& Confirmation, const QString& Transaction,
                           int HelpContext) {
  // When fShowDialog is set it replaces the whole showing, and the deposit module is not asked.
  if (fShowDialog) return fShowDialog(Owner, DialogClass, Params, Mode, Confirmation, Transaction, HelpContext);
  TmdlDeposit* deposit = TmdlDeposit::Instance();
  // Without the deposit module the caller gets the same answer as for a dialog the user has
  // cancelled.
  if (!deposit) return forms::mrCancel;
  return deposit->ShowDialog(Owner, DialogClass, Params, Mode, Confirmation, Transaction, HelpContext);
}

// Null when the module, its store or the table is absent; the callers treat that as finding no
// row.
table::TVyxTable* TmdlQuotes::AuxTable(const char* Name) const {
  TmdlDeposit* deposit = TmdlDeposit::Instance();
  table::TVyxStore* store = deposit ? deposit->Store() : nullptr;
  return store ? store->Tables()->FindTable(AText(Name)) : nullptr;
}

// ---- The active window ----

table::TVyxRecord* TmdlQuotes::ActiveRow() const {
  table::IVyxBrowser* browser = Host() ? Host()->ActiveBrowser() : nullptr;
  return browser ? browser->GetCurrent() : nullptr;
}

// Takes one snapshot of the active window, so that the enabling rules judge the code, the row and
// the selection of the same moment. Without a browser or a context the default value comes back,
// which carries no code.
TmdlQuotes::TActiveWindow TmdlQuotes::ActiveWindow() const {
  TActiveWindow window;
  table::IVyxBrowser* browser = Host() ? Host()->ActiveBrowser() : nullptr;
  const rtl::Ref<table::IVyxContext> context = browser ? browser->GetContext() : nullptr;
  if (!context) return window;
  window.Code = context->GetCode();
  window.Row = browser->GetCurrent();
  table::TVyxGridBookmarks* selection = browser->GetSelection();
  const int selected = selection ? selection->Count() : 0;
  const bool currentSelected = window.Row && selection && selection->Contains(window.Row);
  // Single means the current row is meant alone: nothing is selected, or only that row. Multi
  // needs two or more selected rows with the current one among them. With rows 2 and 3 selected
  // and row 5 current, neither holds, and the actions that need one of them stay disabled.
  window.Single = window.Row && (selected == 0 || (selected == 1 && currentSelected));
  window.Multi = selected > 1 && currentSelected;
  return window;
}

namespace {

// The window is one of Windows: opened by one of those actions (its code is
// theirs; "Secs" is the main window's securities window).
bool WindowIs(const TmdlQuotes::TActiveWindow& Window, std::initializer_list<const char*> Windows) {
  // A window without a code belongs to none of the actions. Codes are compared without regard to
  // case, unlike the action names in ActionEnabledFor.
  if (Window.Code.isEmpty()) return false;
  for (const char* name : Windows)
    if (Window.Code.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) return true;
  return false;
}
bool SingleIn(const TmdlQuotes::TActiveWindow& Window, std::initializer_list<const char*> Windows) {
  return Window.Single && WindowIs(Window, Windows);
}
bool MultiIn(const TmdlQuotes::TActiveWindow& Window, std::initializer_list<const char*> Windows) {
  return Window.Multi && WindowIs(Window, Windows);
}
bool Flag(table::TVyxRecord* Row, const char* Name) {
  // A missing column and a null value both read as false, and the value is converted only after
  // these tests.
  return RowHasColumn(Row, Name) && !Row->GetDataN(AText(Name)).IsNull() && Row->GetDataN(AText(Name)).ToBoolean();
}

}  // namespace

// ---- Enabling ----

void TmdlQuotes::UpdateAction(table::TContainedAction* Sender) {
  // The rules go by object name, so an action whose name ActionEnabledFor does not list is
  // disabled here. Renaming an action means changing the text there too.
  Sender->setEnabled(ActionEnabledFor(Sender->objectName(), ActiveWindow()));
}

// Answers from its arguments and the market alone, without touching an action. Each rule asks for
// a window and a number of rows, and some for a state of the row as well.
bool TmdlQuotes::ActionEnabledFor(const QString& ActionName, const TActiveWindow& Window) {
  const auto is = [&ActionName](const char* Name) { return ActionName == QLatin1String(Name); };
  table::TVyxRecord* row = Window.Row;
  // Empty when there is no row, so the rules that compare it fail by themselves.
  const QString status = Field(row, "STATUS");
  const auto quoteWindows = {"QuoteQuotes", "QuoteQuotesByInstrument", "QuoteSentQuotes", "QuoteSentQuotesByInstrument"};
  if (is("QuoteCpListFirms")) return SingleIn(Window, {"QuoteCpLists"});
  if (is("QuoteQuoteCopy")) return SingleIn(Window, {"QuoteSentQuotes", "QuoteSentQuotesByInstrument", "RfqSentRequests"});
  if (is("QuoteQuoteEdit"))
    return SingleIn(Window, {"QuoteSentQuotes", "QuoteSentQuotesByInstrument", "RfqSentRequests"}) &&
           status == QLatin1String("O");
  if (is("QuoteQuoteAccept")) return SingleIn(Window, {"QuoteReceivedQuotes", "QuoteReceivedQuotesByInstrument"});
  // Buying takes up somebody's offer to sell, so the number needed is that of the selling quote;
  // the rule for selling below mirrors it.
  if (is("QuoteOfferBuyAccept")) return SingleIn(Window, {"QuoteReceivedOffers"}) && !FieldNull(row, "QUOTENOSELL");
  if (is("QuoteOfferSellAccept")) return SingleIn(Window, {"QuoteReceivedOffers"}) && !FieldNull(row, "QUOTENOBUY");
  if (is("QuoteQuotesByInstrument")) return SingleIn(Window, {"Secs"});
  if (is("QuoteSentQuotesByInstrument") || is("QuoteReceivedQuotesByInstrument"))
    return SingleIn(Window, {"QuoteReceivedOffers", "Secs"});
  if (is("QuoteQuoteWd")) return Window.Single && WindowIs(Window, quoteWindows) && status == QLatin1String("O");
  // The status of the selected rows is not tested here: WithdrawalOf supplies the condition that
  // leaves out the rows that cannot be withdrawn.
  if (is("QuoteQuoteWdPkt")) return Window.Multi && WindowIs(Window, quoteWindows);
  // The current row serves only to name the security or the firm, so it may itself be a quote that
  // is no longer active.
  if (is("QuoteQuoteWdSec") || is("QuoteQuoteWdFirm")) return Window.Single && WindowIs(Window, quoteWindows);
  if (is("QuoteSetDenyCpList"))
    return SingleIn(Window, {"QuoteCpLists"}) && Field(row, "TYPE") == QLatin1String("D") && !Flag(row, "FIRMDENYCPLIST");
  // The counterpart of the rule above: the flag that forbids setting the list is the one required
  // for resetting it.
  if (is("QuoteResetDenyCpList")) return SingleIn(Window, {"QuoteCpLists"}) && Flag(row, "FIRMDENYCPLIST");
  if (is("RfqAccept")) return SingleIn(Window, {"RfqReceivedRequests"}) && RfqRowAcceptable(row);
  // The same two statuses that WithdrawalOf counts as active for requests; keep both places in
  // step.
  if (is("RfqWd"))
    return SingleIn(Window, {"RfqRequests", "RfqSentRequests"}) &&
           (status == QLatin1String("I") || status == QLatin1String("O"));
  if (is("RfqWdPkt")) return MultiIn(Window, {"RfqRequests", "RfqSentRequests"});
  if (is("RfqWdSec") || is("RfqWdFirm")) return SingleIn(Window, {"RfqRequests", "RfqSentRequests"});
  return false;
}

// Only a corporate firm is limited by board and instrument. For other kinds the answer comes at
// once, without looking up the security.
bool TmdlQuotes::RfqRowAcceptable(table::TVyxRecord* Row) {
  if (!Row) return false;
  const bool corporate = Market().FirmKind() == foundation::fkCorporate;
  if (!corporate) return true;
  table::TVyxParams params;
  // The instrument type is asked for with the columns this row really has; an absent one is left
  // out of the parameters and not put in as null.
  for (const char* name : {"SECBOARD", "SECCODE", "TRDACCID"})
    if (RowHasColumn(Row, name)) params.Put(AText(name), Row->GetDataN(AText(name)));
  return RfqAcceptAllowed(corporate, Market().BoardOrderMethods(Field(Row, "SECBOARD"), Field(Row, "SECCODE")),
                          Field(Row, "BUYSELL"), Field(Row, "ISOPENREPO"), Market().InstrumentType(&params));
}

// Gives the position of a colour in the list of the QuoteReceivedOffers action, or -1 for no
// special colour. A price is coloured only if the quote number of its side is present: PRICEBUY
// with a null QUOTENOBUY gives -1.
int TmdlQuotes::ReceivedOfferColorIndex(table::TVyxRecord* Row, const QString& ColumnName) const {
  if (ColumnName.compare(QLatin1String("PRICEBUY"), Qt::CaseInsensitive) == 0 && !FieldNull(Row, "QUOTENOBUY"))
    return fReceivedOffersBuy;
  if (ColumnName.compare(QLatin1String("PRICESELL"), Qt::CaseInsensitive) == 0 && !FieldNull(Row, "QUOTENOSELL"))
    return fReceivedOffersSell;
  return -1;
}

void TmdlQuotes::QuoteReceivedOffersFormat(controls::TCustomDrunGrid* Grid, controls::TDrunCanvas& Canvas,
                                           controls::TPoint Cell) {
  TmdlDeposit* deposit = TmdlDeposit::Instance();
  auto* grid = dynamic_cast<controls::TCustomVyxGrid*>(Grid);
  auto* offers = qobject_cast<controls::TVyxBrowseAction*>(Action(AText("QuoteReceivedOffers")));
  // Any missing part leaves the canvas as it was, so the cell is painted in its ordinary colours.
  if (!deposit || !deposit->Storage() || !grid || !offers) return;
  controls::TVyxGridColumn* column = grid->ColumnByCell(Cell.X);
  table::TVyxRecord* row = grid->RecordAt(Cell.Y);
  if (!column || !column->Binding() || !row) return;
  const int index = ReceivedOfferColorIndex(row, column->Binding()->Name());
  // Besides -1 this catches an index the action has no colour for: with two colours only 0 and 1
  // pass.
  if (index < 0 || index >= offers->Colors()->Count()) return;
  const foundation::TZarelCustomColors* colors = offers->Colors()->GetItem(index);
  // Background and text are independent: a setting that gives only one of them leaves the other as
  // the grid chose it.
  if (colors->HasBackColor()) Canvas.FillColor = colors->GetColor(foundation::zcvBackColor);
  if (colors->HasForeColor()) Canvas.StrokeColor = colors->GetColor(foundation::zcvForeColor);
}

// ---- Prepare handlers ----

void TmdlQuotes::QuoteCpListFirmsPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = ParamsOf(Context);
  table::TVyxParam* list = params ? params->Find(AText("CPLISTID")) : nullptr;
  // Opened without a current list: no firms rather than those of every list.
  if (list && list->Value().ToString() == QLatin1String("%CPLISTID")) list->SetValue(rtl::Variant(int32_t(-1)));
}

void TmdlQuotes::QuoteQuoteCopyPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  SetExtendedModeFromBookBuilding(ParamsOf(Context));
}

// An offer row knows only the numbers of its quotes. The quote is therefore sought in QUOTEBOOK by
// QUOTENO, and the parameter template of QuoteQuoteAccept is filled from the row found, just as if
// that quote had been accepted in its own window.
void TmdlQuotes::QuoteOfferAcceptPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = ParamsOf(Context);
  table::TVyxTable* book = AuxTable("QUOTEBOOK");
  auto* accept = qobject_cast<controls::TVyxContextAction*>(Action(AText("QuoteQuoteAccept")));
  if (!params || !book || !accept) return;
  const rtl::Variant quoteNo = params->Get(AText("QUOTENO"));
  if (quoteNo.IsNull() || quoteNo.IsEmpty()) return;
  table::TVyxRecord* row = book->Records()->Find({quoteNo});
  if (!row) return;
  // Both ways of accepting a quote give the same parameters.
  table::TVyxParams made;
  // Filled in a copy, because the action's own parameters are the template for later accepts and
  // must keep their placeholders.
  made.Assign(accept->Params());
  for (int i = 0; i < made.Count(); ++i) {
    table::TVyxParam* param = made.GetItem(i);
    const QString value = param->Value().ToString();
    // Values without a leading % are constants of the template and stay as they are.
    if (!value.startsWith(u'%')) continue;
    // "%PRICE" copies the column PRICE. "%!BUYSELL" copies BUYSELL turned round, so a quote with
    // "B" gives "S"; a side that is neither "B" nor "S" is passed on unchanged.
    const bool opposite = value.startsWith(QLatin1String("%!"));
    const QString column = value.mid(opposite ? 2 : 1);
    // With no such column in the row the placeholder text stays in the parameter.
    if (!row->Table()->Columns()->Find(column)) continue;
    rtl::Variant data = row->GetDataN(column);
    if (opposite) {
      const QString side = data.ToString();
      data = rtl::Variant(side == QLatin1String("B") ? AText("S") : side == QLatin1String("S") ? AText("B") : side);
    }
    param->SetValue(data);
  }
  // The context is written only here, so each early return above leaves its parameters as they
  // came.
  params->Assign(&made);
}

void TmdlQuotes::QuoteQuoteWdSecPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  // The security comes from the row current at this moment. Without a row or the column the
  // parameters stay as they are.
  table::TVyxRecord* row = ActiveRow();
  if (table::TVyxParams* params = ParamsOf(Context); params && RowHasColumn(row, "SECCODE"))
    params->Put(AText("SECCODE"), row->GetDataN(AText("SECCODE")));
}

void TmdlQuotes::QuoteQuoteWdFirmPrepare(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxRecord* row = ActiveRow();
  // Goes by the same rule as the security above, with the firm of the current row.
  if (table::TVyxParams* params = ParamsOf(Context); params && RowHasColumn(row, "FIRMID"))
    params->Put(AText("FIRMID"), row->GetDataN(AText("FIRMID")));
}

// ---- Entering, copying and editing ----

void TmdlQuotes::QuoteQuoteEnterExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  ShowDialog(this, AText("TdlgTransQuoteQuote"), ParamsOf(Context), transactions::dmEnter, Text("QuoteConfirmQuote"));
}

void TmdlQuotes::RfqEnterDialogExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
  struct TEntry {
    const char* Action;
    const char* Dialog;
    const char* Confirmation;
  };
  // Links the name of the triggering action to its dialog and its confirmation text. Two actions
  // share the deposit withdrawal dialog. A new entry action needs a line here, since a name not
  // listed opens nothing.
  static const TEntry kEntries[] = {
      {"RfqEnter", "TdlgTransRfqRequest", "RfqConfirmRequest"},
      {"RfqCcpRepo", "TdlgTransRfqCcpRepo", "RfqConfirmCcpRepo"},
      {"RfqExtRepo", "TdlgTransRfqExtRepo", "RfqConfirmExtRepo"},
      {"RfqCcpDeposit", "TdlgTransRfqCcpDeposit", "RfqConfirmCcpDeposit"},
      {"RfqCredit", "TdlgTransRfqCredit", "RfqConfirmCredit"},
      {"RfqCcpDepositWd", "TdlgTransRfqCcpDepositWd", "RfqConfirmCcpDepositWd"},
      {"RfqCcpDepositWdCtx", "TdlgTransRfqCcpDepositWd", "RfqConfirmCcpDepositWd"},
  };
  const QString name = Sender ? Sender->objectName() : QString();
  for (const TEntry& entry : kEntries)
    if (name == QLatin1String(entry.Action)) {
      ShowDialog(this, AText(entry.Dialog), ParamsOf(Context), transactions::dmEnter, Text(entry.Confirmation));
      return;
    }
}

// Chooses the dialog for entering a request and may also change Params: when the rules ask for a
// deposit number, DEPOSITNO is written into them. Call it before the dialog reads the parameters.
// Null Params give an empty class name.
QString TmdlQuotes::RfqDialogClass(table::TVyxParams* Params) {
  if (!Params) return QString();
  const uint32_t methods = Market().BoardOrderMethods(ParamText(Params, "SECBOARD"), ParamText(Params, "SECCODE"));
  const rtl::Variant account = Params->Get(AText("TRDACCID"));
  // A deposit account settles the type by itself; the main window is asked only for other
  // accounts.
  const char16_t type = Market().IsDepositAccount(account) ? kCreditInstrument : Market().InstrumentType(Params);
  bool depositNo = false;
  const QString dialog = RfqEntryDialogClass(methods, Market().FirmKind() == foundation::fkCorporate, type,
                                             ParamText(Params, "BUYSELL"), &depositNo);
  int64_t extRef = 0;
  // EXTREF is free to hold other text: DEPOSITNO is set only if it reads as a whole number and is
  // left alone otherwise.
  if (depositNo && ExtRefInteger(ParamText(Params, "EXTREF"), extRef))
    Params->Put(AText("DEPOSITNO"), rtl::Variant(extRef));
  return dialog;
}

void TmdlQuotes::QuoteQuoteCopyExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = ParamsOf(Context);
  // The first letter of the type decides: B opens the quote dialog, R one of the request dialogs.
  // An empty or other type opens nothing.
  const QString type = ParamText(params, "QUOTETYPE");
  if (type.startsWith(u'B'))
    ShowDialog(this, AText("TdlgTransQuoteQuote"), params, transactions::dmEnter, Text("QuoteConfirmQuote"));
  else if (type.startsWith(u'R'))
    ShowDialog(this, RfqDialogClass(params), params, transactions::dmEnter, Text("RfqConfirmRequest"));
}

void TmdlQuotes::QuoteQuoteEditExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  table::TVyxParams* params = ParamsOf(Context);
  TmdlDeposit* deposit = TmdlDeposit::Instance();
  // Without the deposit module the withdrawal could not be sent, so nothing is opened either.
  if (!params || !deposit) return;
  // Editing is withdrawing and entering again: the dialog opens only once the
  // quote is gone, so two live quotes never stand for one. The withdrawal
  // goes to the auxiliary session, which the main window's own sending does
  // not reach.
  deposit->Execute(AText("aux:QUOTE_WD"), params, connection::TZarelJobDoneEvent(this, &TmdlQuotes::EditJobDone));
}

// Runs when the withdrawal is finished. The dialog follows only after success and with parameters
// at hand; in the other cases the job is reported through the main window, if there is one, and
// the quote is not offered for editing.
void TmdlQuotes::EditJobDone(QObject*, connection::TZarelJob* Job) {
  auto* paramed = dynamic_cast<connection::TZarelParamedJob*>(Job);
  if (!Job || !Job->Success() || !paramed || !paramed->Params()) {
    if (shell::TfmBaseMain* main = MainWindow(); main && Job) main->ReportJobError(Job);
    return;
  }
  // The parameters are those the job carried, so the dialog shows the quote that was withdrawn
  // even if another row has become current since.
  EditWithdrawn(paramed->Params());
}

// Branches on the type as copying does, but opens the dialogs in edit mode.
void TmdlQuotes::EditWithdrawn(table::TVyxParams* Params) {
  const QString type = ParamText(Params, "QUOTETYPE");
  if (type.startsWith(u'B'))
    ShowDialog(this, AText("TdlgTransQuoteQuote"), Params, transactions::dmEdit, Text("QuoteConfirmEdit"));
  else if (type.startsWith(u'R'))
    ShowDialog(this, RfqDialogClass(Params), Params, transactions::dmEdit, Text("RfqConfirmRequest"));
}

void TmdlQuotes::PacketExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>&) {
  shell::TfmBaseMain* main = MainWindow();
  if (!main) return;
  // Any other sender, or none, stands for the requests' sheet.
  const bool quotes = Sender && Sender->objectName() == QLatin1String("QuoteQuotePacket");
  // Set before the trigger, so that the sheet name is in place when the OrderPacket action runs.
  shell::OrderPacketActiveSheetName = AText(quotes ? "aux:QUOTE" : "aux:QUOTE_REPO");
  if (QAction* packet = main->MainAction(AText("OrderPacket"))) packet->trigger();
}

// ---- Accepting ----

void TmdlQuotes::CheckAcceptClass(const QString& ClassName) const {
  // The cast is made on a pointer, so a class of the wrong kind gives null and ends in the
  // exception below, which names the class. Both accept methods call this before asking for an
  // owner.
  const transactions::TTransactionDialogClass& found = transactions::GetTransactionDialogClass(ClassName);
  if (!dynamic_cast<const transactions::THBDialogClass*>(&found))
    throw table::EVyxError(rtl::Format("Transaction dialog class is not supported (%s)", ClassName));
}

void TmdlQuotes::QuoteQuoteAcceptExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  AcceptQuote(ParamsOf(Context), transactions::dmEnter);
}

void TmdlQuotes::RfqAcceptExecute(QObject*, const rtl::Ref<table::IVyxContext>& Context) {
  AcceptRfq(ParamsOf(Context), transactions::dmEnter);
}

// Shared by the accept action and by the copy and edit commands of ExecuteAction, which differ
// only in Mode.
void TmdlQuotes::AcceptQuote(table::TVyxParams* Params, transactions::TDialogMode Mode) {
  const QString dialog = AText("TdlgTransQuoteAccept");
  const QString transaction = AText("aux:QUOTE_NEGDEAL");
  CheckAcceptClass(dialog);
  // The owner is the host the dialog turns to at its steps; the callback is given the parameters
  // so that it can prepare for this quote.
  QObject* owner = QuoteAcceptOwner() ? QuoteAcceptOwner()(Params, transaction) : this;
  ShowDialog(owner, dialog, Params, Mode, Text("QuoteConfirmAccept"), transaction);
}

void TmdlQuotes::AcceptRfq(table::TVyxParams* Params, transactions::TDialogMode Mode) {
  const uint32_t methods = Market().BoardOrderMethods(ParamText(Params, "SECBOARD"), ParamText(Params, "SECCODE"));
  // Board methods, firm kind and instrument type together select both the dialog class and the
  // transaction.
  const TRfqAcceptChoice choice =
      RfqAcceptChoice(methods, Market().FirmKind() == foundation::fkCorporate, Market().InstrumentType(Params));
  // With no dialog known for this security the user gets a warning, and nothing is opened.
  if (choice.Unknown) {
    forms::TaskMessageDlg(Text("RfqSecNotFoundMain"), forms::mtWarning, {forms::mrClose}, 0, forms::mrClose, nullptr,
                          Text("RfqSecNotFoundText"));
    return;
  }
  CheckAcceptClass(choice.DialogClass);
  QObject* owner = RfqAcceptOwner() ? RfqAcceptOwner()(Params, choice.Transaction) : this;
  QAction* accept = Action(AText("RfqAccept"));
  // The help topic is the one stored on the action; -1 is passed when the action does not exist.
  const int help = accept ? accept->property(kHelpProperty).toInt() : -1;
  // The transaction argument stays empty here: the chosen one went only to the owner callback
  // above.
  ShowDialog(owner, choice.DialogClass, Params, Mode, Text("RfqConfirmAccept"), QString(), help);
}

// Tells by its number whether a received quote is a plain quote or a request. An unknown number, a
// missing table and any type other than exactly "B" or "R" give qatNone, by which callers know
// that the deal is not theirs.
TmdlQuotes::TQuoteAcceptType TmdlQuotes::QuoteAcceptTypeOf(int64_t QuoteNo) const {
  TmdlDeposit* deposit = TmdlDeposit::Instance();
  table::TVyxTable* book = deposit && deposit->Storage() ? AuxTable("QUOTEBOOK") : nullptr;
  table::TVyxRecord* row = book ? book->Records()->Find({rtl::Variant(QuoteNo)}) : nullptr;
  const QString type = Field(row, "QUOTETYPE");
  if (type == QLatin1String("B")) return qatQuote;
  if (type == QLatin1String("R")) return qatRFQ;
  return qatNone;
}

// ---- Withdrawals ----

TmdlQuotes::TWithdrawal TmdlQuotes::WithdrawalOf(const QString& ActionName, table::TVyxParams* Params,
                                                 table::TVyxTable* Quotes) {
  // Describes a withdrawal without carrying it out: the question's pattern, the names for it, the
  // flags and the condition each row must meet. A name that matches no branch leaves the condition
  // empty, and WithdrawExecute stops on that.
  const auto is = [&ActionName](const char* Name) { return ActionName == QLatin1String(Name); };
  const bool rfq = ActionName.startsWith(QLatin1String("Rfq"));
  // Open rows can be withdrawn, and for requests those with status "I" as well: a row with "I"
  // passes under RfqWdAll but not under QuoteQuoteWdAll.
  const auto active = [rfq](table::TVyxRecord* Row) {
    const QString status = Field(Row, "STATUS");
    return status == QLatin1String("O") || (rfq && status == QLatin1String("I"));
  };
  const QString kind = AText(rfq ? "R" : "B");
  // Quotes and requests lie in the same table, so the withdrawals that search all of it must also
  // test the kind.
  const auto ofKind = [active, kind](table::TVyxRecord* Row) { return Field(Row, "QUOTETYPE") == kind && active(Row); };
  // The display text of a context value: the lookup text of that column.
  const auto display = [Quotes, Params](const char* Column) {
    const rtl::Variant value = Params ? Params->Get(AText(Column)) : rtl::Variant();
    if (value.IsNull() || value.IsEmpty()) return QString();
    table::TVyxColumn* column = Quotes ? Quotes->Columns()->Find(AText(Column)) : nullptr;
    // A column without a lookup, or a lookup that finds nothing, falls back to the value itself,
    // so the question still names the security or firm by its code.
    const rtl::Variant text = column && column->IsLookupKey() ? column->LookupValue(value) : rtl::Variant();
    return text.IsNull() || text.IsEmpty() ? value.ToString() : text.ToString();
  };
  // Read out here and captured by value below, because the condition is used after this method has
  // returned.
  const rtl::Variant secCode = Params ? Params->Get(AText("SECCODE")) : rtl::Variant();
  const rtl::Variant secBoard = Params ? Params->Get(AText("SECBOARD")) : rtl::Variant();
  const rtl::Variant firm = Params ? Params->Get(AText("FIRMID")) : rtl::Variant();
  connection::TIvraManager* manager = IvraManager();
  const QString user = manager ? manager->UserID() : QString();
  const auto same = [](table::TVyxRecord* Row, const char* Column, const rtl::Variant& Value) {
    // A row whose table lacks the column does not match, which keeps it out of the withdrawal.
    return RowHasColumn(Row, Column) && Row->GetDataN(AText(Column)) == Value;
  };
  TWithdrawal w;
  if (is("QuoteQuoteWdPkt") || is("RfqWdPkt")) {
    w.Pattern = Text(rfq ? "RfqConfirmWdPkt" : "QuoteConfirmWdPkt");
    // The kind is not tested, since the user has picked these rows in a window; Selected makes
    // WithdrawExecute take them from there.
    w.Condition = active;
    w.Selected = true;
  } else if (is("QuoteQuoteWdSec")) {
    w.Pattern = Text("QuoteConfirmWdSec");
    w.Names = {display("SECCODE")};
    w.Condition = [ofKind, same, secCode](table::TVyxRecord* Row) { return ofKind(Row) && same(Row, "SECCODE", secCode); };
  } else if (is("RfqWdSec")) {
    w.Pattern = Text("RfqConfirmWdSec");
    w.Names = {display("SECCODE"), display("SECBOARD")};
    // For requests the board must agree too: the same security on another board is left standing,
    // while the quotes' branch above goes by the code alone.
    w.Condition = [ofKind, same, secCode, secBoard](table::TVyxRecord* Row) {
      return ofKind(Row) && same(Row, "SECCODE", secCode) && same(Row, "SECBOARD", secBoard);
    };
  } else if (is("QuoteQuoteWdOwn") || is("RfqWdOwn")) {
    w.Pattern = Text(rfq ? "RfqConfirmWdOwn" : "QuoteConfirmWdOwn");
    w.Condition = [ofKind, user](table::TVyxRecord* Row) { return ofKind(Row) && Field(Row, "USERID") == user; };
  } else if (is("QuoteQuoteWdFirm") || is("RfqWdFirm")) {
    w.Pattern = Text(rfq ? "RfqConfirmWdFirm" : "QuoteConfirmWdFirm");
    w.Names = {display("FIRMID")};
    w.Condition = [ofKind, same, firm](table::TVyxRecord* Row) { return ofKind(Row) && same(Row, "FIRMID", firm); };
  } else if (is("QuoteQuoteWdAll") || is("RfqWdAll")) {
    const QString group = AText("WdAllHbOrders");
    // Membership is asked only for a group that exists. Members get another question with the
    // force and confirm flags, all others the ordinary one with cfAlways.
    const bool member = foundation::AccessManager().HasGroup(group) && foundation::AccessManager().MemberOf(group);
    if (member) {
      w.Pattern = Text(rfq ? "RfqConfirmWdAllAdmin" : "QuoteConfirmWdAllAdmin");
      w.Flags.Include(transactions::cfForce);
      w.Flags.Include(transactions::cfConfirm);
    } else {
      w.Pattern = Text(rfq ? "RfqConfirmWdAll" : "QuoteConfirmWdAll");
      w.Flags.Include(transactions::cfAlways);
    }
    // Both cases cover the same rows; membership changes only the question and the flags.
    w.Condition = ofKind;
  }
  return w;
}

void TmdlQuotes::WithdrawExecute(QObject* Sender, const rtl::Ref<table::IVyxContext>& Context) {
  auto* action = qobject_cast<controls::TVyxContextAction*>(Sender);
  table::TVyxParams* params = ParamsOf(Context);
  if (!action) return;
  table::TVyxTable* quotes = AuxTable("QUOTE");
  TWithdrawal w = WithdrawalOf(action->objectName(), params, quotes);
  // An empty condition is the sign of an action that WithdrawalOf does not know.
  if (!w.Condition) return;
  table::TVyxView* view = nullptr;
  table::TVyxGridBookmarks* selection = nullptr;
  // A packet withdrawal works on the selection of the active window. The others run over the whole
  // QUOTE table, so they also reach rows that no window shows at the moment.
  if (w.Selected) {
    table::IVyxBrowser* browser = Host() ? Host()->ActiveBrowser() : nullptr;
    if (!browser) return;
    view = browser->GetDataSet();
    selection = browser->GetSelection();
  } else {
    view = quotes ? quotes->DefaultView() : nullptr;
  }
  // The names are the trading system's text: the count goes in by placeholder,
  // never by reading the text as a format.
  const QString pattern = w.Pattern;
  const QStringList names = w.Names;
  // Takes the rows that meet the condition in the order of their quote numbers and labels each by
  // its number, so 1234 appears as "#1234". The callbacks own copies of the pattern, the names and
  // the condition and hold no reference to this method's locals.
  transactions::TdlgMultipleExecute::MassExecute(
      MainWindow(), AText("aux:QUOTE_WD"), action->Params(),
      [pattern, names](int Count) { return ComposeConfirmation(pattern, names, Count); }, w.Flags, view, selection,
      [condition = w.Condition](table::TVyxRecord* Row) { return condition(Row); }, &CompareQuoteNo,
      [](table::TVyxParams* Set) { return rtl::Format("#%s", Set->Get(AText("QUOTENO")).ToString()); });
}

// ---- Session open and the default sheets ----

void TmdlQuotes::SessionOpened() {
  shell::TfmBaseMain* main = MainWindow();
  // Only a desktop the user saved can hold the legacy sheet or miss the RFQ one.
  if (main && main->LastUsedLayout()) {
    ReplaceLegacySheet();
    LoadDefaultLayoutSheet(AText("RFQ_sheet_layout"), AText("RFQ"), false);
  }
  // Switches a signal off when the window it belongs to is not open to this user. A signal not yet
  // made is passed over, so ProfileCreated has to come first for this to have an effect.
  const auto hideUnless = [this](const char* Window, foundation::TSignalItemSettings* Signal) {
    if (!Signal || ActionAccessible(Action(AText(Window)))) return;
    Signal->Visible = false;
    Signal->Enabled = false;
  };
  hideUnless("QuoteReceivedQuotes", fSignalReceivedQuote);
  hideUnless("RfqReceivedRequests", fSignalReceivedRfq);
}

void TmdlQuotes::ReplaceLegacySheet() {
  // Replaces the old sheet by the new one after asking the user. It does nothing if the legacy
  // layout is empty or no such sheet is on the desktop.
  const rtl::XmlDocument legacy = DefaultLayoutNode(AText("Legacy_sheet_layout"));
  controls::TMDILayer* sheet = nullptr;
  if (!legacy.DocumentElement() || !FindDefaultLayoutSheet(legacy.DocumentElement(), true, false, &sheet) || !sheet)
    return;
  const rtl::XmlDocument quotes = DefaultLayoutNode(AText(kQuotesLayout));
  // Decides two things: which question is asked, and whether the new sheet must still be loaded
  // after the old one is deleted. A desktop that already has it does not get a second copy.
  const bool present = quotes.DocumentElement() && FindDefaultLayoutSheet(quotes.DocumentElement(), true, false);
  // The sheet's caption is the user's: it is an argument, never the format.
  const QString question = rtl::Format(Text(present ? "QuoteDeleteLegacy" : "QuoteReplaceLegacy"), sheet->Caption());
  // Only an explicit yes goes on; closing the question leaves the desktop unchanged.
  if (forms::TaskMessageDlg(question, forms::mtWarning, {forms::mrYes, forms::mrNo}, 0, forms::mrYes, nullptr,
                            Text("QuoteLegacyLayout")) != forms::mrYes)
    return;
  DeleteDefaultLayoutSheet(AText("Legacy_sheet_layout"), QString(), true);
  if (!present) LoadDefaultLayoutSheet(AText(kQuotesLayout), QString(), false);
}

// ---- Packets ----

void TmdlQuotes::GetOrderPackets(transactions::TOrderPacketManager* Manager) {
  if (!Manager) return;
  // One copy action serves both pages, as copying tells quotes from requests by QUOTETYPE.
  auto* copy = qobject_cast<controls::TVyxContextAction*>(Action(AText("QuoteQuoteCopy")));
  // A kind needs its entry dialog: without it no page could send a row.
  if (ActionAccessible(Action(AText("QuoteQuoteEnter"))) && HBClass("TdlgTransQuoteQuote"))
    Manager->Add(1200, std::make_unique<transactions::TOrderPacket>(
                           Text("QuotesPktQuotes"), AText("aux:QUOTE"), AText("aux:SYS_PKT_QUOTE"),
                           HBClass("TdlgTransQuoteQuote"), transactions::TIvraImporterClass(), nullptr, copy, nullptr,
                           HBClass("TdlgStoreOrdersToPacket"), AText("SECCODE,BUYSELL,PRICE,QUANTITY,CPLISTID,CPFIRMID"),
                           QuotePacketFrame()));
  // Tested apart from the quotes' page, so a user with the right to only one of the two still gets
  // that page.
  if (ActionAccessible(Action(AText("RfqEnter"))) && HBClass("TdlgTransRfqRequest"))
    Manager->Add(1400, std::make_unique<transactions::TOrderPacket>(
                           Text("RfqPktRequest"), AText("aux:QUOTE_REPO"), AText("aux:SYS_PKT_QUOTE_REPO"),
                           HBClass("TdlgTransRfqRequest"), transactions::TIvraImporterClass(), nullptr, copy, nullptr,
                           HBClass("TdlgStoreRfqToPacket"),
                           AText("SECCODE,SECBOARD,TRDACCID,BUYSELL,PRICE,QUANTITY,QUOTEVAL,CPLISTID,CPFIRMID,"
                                 "CLIENTCODE,BROKERREF,SETTLECODE,REPOTERM,ISOPENREPO,OPENREPOEVERGREENTERM,"
                                 "BENCHMARKID,PERCENTPERIOD,ENABLEEXTCAPABILITIES,ANONYMOUS,FULLAMOUNT,"
                                 "BOOKBUILDINGDURATION,REFUNDRATE,DISCOUNT,LOWERDISCOUNT,UPPERDISCOUNT"),
                           RfqPacketFrame()));
}

// ---- Requests of the main window ----

void TmdlQuotes::ExecuteAction(foundation::TExecuteActionBroadcast* Broadcast) {
  // A request another receiver has already answered is left alone.
  if (!Broadcast || Broadcast->Handled) return;
  const QString& command = Broadcast->Command();
  // Requests with parameters concern deals and end in the return at the bottom of this block, so
  // SavePacket is looked at only when the broadcast brings no parameters.
  if (table::TVyxParams* params = Broadcast->Params()) {
    const rtl::Variant rfqNo = params->Get(AText("RFQQUOTENO"));
    const bool hasNo = !rfqNo.IsNull() && !rfqNo.IsEmpty();
    if (command == QLatin1String("NegdealCopy") || command == QLatin1String("NegdealEdit")) {
      const TQuoteAcceptType kind = hasNo ? QuoteAcceptTypeOf(rfqNo.ToInt64()) : qatNone;
      // Handled stays false, which leaves a deal that did not come from a known quote to other
      // receivers.
      if (kind == qatNone) return;
      // Set before the dialog is opened: if the accept methods throw, the request still counts as
      // taken.
      Broadcast->Handled = true;
      const transactions::TDialogMode mode =
          command == QLatin1String("NegdealCopy") ? transactions::dmEnter : transactions::dmEdit;
      if (kind == qatQuote)
        AcceptQuote(params, mode);
      else
        AcceptRfq(params, mode);
    } else if (command == QLatin1String("NegdealAccept")) {
      TmdlDeposit* deposit = TmdlDeposit::Instance();
      // Sought in QUOTE and not in QUOTEBOOK, from which the accept type above is read. The
      // parameters are only completed from the row; Handled is not set, so the request goes on.
      table::TVyxTable* own = deposit && deposit->Storage() ? AuxTable("QUOTE") : nullptr;
      table::TVyxRecord* row = own && hasNo ? own->Records()->Find({rtl::Variant(rfqNo.ToInt64())}) : nullptr;
      // Without a number or a matching row the parameters stay as they came.
      if (!row) return;
      // The account goes in under two names, both filled from TRDACCID.
      params->Put(AText("ACCOUNT"), row->GetDataN(AText("TRDACCID")));
      params->Put(AText("TRDACCID"), row->GetDataN(AText("TRDACCID")));
      params->Put(AText("CLIENTCODE"), row->GetDataN(AText("CLIENTCODE")));
      params->Put(AText("BROKERREF"), row->GetDataN(AText("BROKERREF")));
      int64_t deposit_no = 0;
      if (ExtRefInteger(Field(row, "EXTREF"), deposit_no)) params->Put(AText("DEPOSITNO"), rtl::Variant(deposit_no));
    }
    return;
  }
  // Deals made from quotes are not saved into packets.
  table::TVyxRecord* row = Broadcast->Row();
  // The null test has to come first: it also covers a missing row, which the next condition reads
  // from.
  if (command == QLatin1String("SavePacket") && !FieldNull(row, "RFQQUOTENO") &&
      QuoteAcceptTypeOf(row->GetDataN(AText("RFQQUOTENO")).ToInt64()) != qatNone)
    Broadcast->Handled = true;
}

void TmdlQuotes::ActionEnabled(foundation::TBroadcast* Broadcast) {
  // Broadcasts of other types give null here and are ignored.
  auto* enabled = dynamic_cast<foundation::TActionEnabledBroadcast*>(Broadcast);
  if (!enabled || enabled->Handled) return;
  if (enabled->Command() == QLatin1String("SavePacket")) {
    // In the windows of sent quotes and requests the question is answered at once, without setting
    // an enabled state here.
    if (WindowIs(ActiveWindow(), {"QuoteSentQuotes", "QuoteSentQuotesByInstrument", "RfqSentRequests"}))
      enabled->Handled = true;
  } else if (enabled->Command() == QLatin1String("QuoteLink")) {
    // Needs exactly one row of the securities window, and one that lies on a quote board; a row
    // without SECBOARD does not qualify.
    if (QAction* fromSecs = Action(AText("QuoteQuoteFromSecs")))
      fromSecs->setEnabled(SingleIn(ActiveWindow(), {"Secs"}) && IsQuoteBoard(Field(ActiveWindow().Row, "SECBOARD")));
  }
}

// ---- Signals of received quotes and RFQs ----

void TmdlQuotes::ProfileCreated() {
  // Finds or makes the two signal settings in the current profile and remembers them. It may run
  // again for the same profile, and SetupSignals calls it if one of them is still missing.
  foundation::THBProfile* profile = CurrentProfile();
  if (!profile) return;
  foundation::TSignalSettings& Signals = profile->SignalSettings();
  // Those of an earlier profile went with it.
  fSignalReceivedQuote = fSignalReceivedRfq = nullptr;
  // The profile may hold them already (made for it before): kept, not doubled.
  for (int i = 0; i < Signals.Signals.Count(); ++i) {
    // Recognised by name only; the list keeps ownership, and the members merely point into it.
    foundation::TSignalItemSettings* item = Signals.Signals.GetItem(i);
    if (item->Name == QLatin1String("SignalReceivedQuote")) fSignalReceivedQuote = item;
    if (item->Name == QLatin1String("SignalReceivedRfq")) fSignalReceivedRfq = item;
  }
  const auto make = [&Signals](const QString& Name, const QString& Caption) {
    auto* item = new foundation::TSignalItemSettings(Name, Caption, QString());  // owned by the profile's list
    // The user cannot edit what the module signals.
    item->Options &= ~foundation::SignalItemOption(foundation::sioEditable);
    Signals.Signals.Add(item);
    return item;
  };
  // Each is tested by itself, so a profile that holds only one of the two gets just the other.
  if (!fSignalReceivedQuote) fSignalReceivedQuote = make(AText("SignalReceivedQuote"), sSignalReceivedQuoteDescription);
  if (!fSignalReceivedRfq) fSignalReceivedRfq = make(AText("SignalReceivedRfq"), sSignalReceivedRfqDescription);
}

void TmdlQuotes::SetupSignals(bool AllowResignal) {
  shell::TfmBaseMain* main = MainWindow();
  // Events are kept as bits numbered by their constants, so an event with number 3 is tested with
  // the mask 8. Until this one has fired, and the module is established, the call has no effect
  // and must come again.
  if (!main || !Established() || !(fFiredEvents & (1u << foundation::irSetupSignals))) return;
  // A profile made before the module heard of it still gets the two signals.
  if (!fSignalReceivedQuote || !fSignalReceivedRfq) ProfileCreated();
  // One handler serves both signals, since QuoteBookUpdated tells quotes from requests by the row.
  // It captures this, so the module must outlive the registrations.
  const marketdata::TUpdateEvent handler = [this](marketdata::TZarelMessage*, table::TVyxRecord* Row,
                                                  marketdata::TUpdateReason, marketdata::TUpdateMoment Moment,
                                                  uint32_t) { QuoteBookUpdated(Row, Moment); };
  auto* quotes = qobject_cast<controls::TVyxBrowseAction*>(Action(AText("QuoteReceivedQuotes")));
  auto* rfqs = qobject_cast<controls::TVyxBrowseAction*>(Action(AText("RfqReceivedRequests")));
  // Each signal is registered only if both its window action and its settings exist; one missing
  // does not hold back the other.
  if (quotes && fSignalReceivedQuote)
    main->SetupSignal(quotes, fSignalReceivedQuote, nullptr, handler, AllowResignal, 17, foundation::spNone);
  if (rfqs && fSignalReceivedRfq)
    main->SetupSignal(rfqs, fSignalReceivedRfq, nullptr, handler, AllowResignal, 18, foundation::spNone);
}

void TmdlQuotes::InitializeDataHandlers() {
  // The same kind of gate as in SetupSignals, with the bit of another event.
  if (!Established() || !(fFiredEvents & (1u << foundation::irInitializeDataHandlers))) return;
  auto* quotes = qobject_cast<controls::TVyxBrowseAction*>(Action(AText("QuoteReceivedQuotes")));
  connection::TIvraManager* manager = IvraManager();
  if (!quotes || !manager || !ActionAccessible(quotes)) return;
  // The table is named by store and table joined with a colon: "aux" and "QUOTE" would give
  // "aux:QUOTE".
  marketdata::TZarelMessage* table = manager->FindTable(rtl::Format("%s:%s", quotes->Store(), quotes->Table()));
  if (!table) return;
  table->AppendObserver(rtl::Ref<marketdata::IMessageObserver>(new marketdata::TMessageObserver(
      [this](marketdata::TZarelMessage*, table::TVyxRecord* Row, marketdata::TUpdateReason,
             marketdata::TUpdateMoment Moment, uint32_t) { QuoteBookUpdated(Row, Moment); },
      [this](marketdata::TZarelMessage*, intptr_t, bool& Required) {
        // Worked out at each question and not stored, so switching a signal on or off in the
        // settings counts from the next question on. Either signal alone is enough, as both are
        // fed from this one table.
        Required = (fSignalReceivedQuote && fSignalReceivedQuote->Enabled) ||
                   (fSignalReceivedRfq && fSignalReceivedRfq->Enabled);
      })));
}

void TmdlQuotes::QuoteBookUpdated(table::TVyxRecord* Row, int Moment) {
  // Other moments of an update are passed over, so a row is judged only after a change or when it
  // comes from the cache.
  if (Moment != marketdata::umAfter && Moment != marketdata::umCache) return;
  // A signal without settings counts as switched off. With both off the row is dropped before
  // anything is looked up.
  const bool quoteOn = fSignalReceivedQuote && fSignalReceivedQuote->Enabled;
  const bool rfqOn = fSignalReceivedRfq && fSignalReceivedRfq->Enabled;
  if ((!quoteOn && !rfqOn) || !Row || !Host()) return;
  const QString type = Field(Row, "QUOTETYPE");
  // The type picks the window under which the signal is filed. Any other type has no window, and
  // the method ends at the test of the action below.
  const char* window = type == QLatin1String("B") ? "QuoteReceivedQuotes"
                       : type == QLatin1String("R") ? "RfqReceivedRequests"
                                                    : nullptr;
  auto* action = window ? qobject_cast<controls::TVyxBrowseAction*>(Action(AText(window))) : nullptr;
  foundation::ISignalManager* manager = Host()->SignalManager();
  if (!action || !manager) return;
  Host()->SignalManagerBeginUpdate();
  // An open row raises its signal; a row with any other status takes it away, so a quote that has
  // been withdrawn or filled does not go on signalling.
  if (Field(Row, "STATUS") == QLatin1String("O")) {
    foundation::THBProfile* profile = CurrentProfile();
    const bool replay = profile && profile->SignalSettings().Replay;
    // The last argument is true only for a cached row while Replay is off. A row after a live
    // change gives false whatever Replay says, and so does a cached row with Replay on.
    manager->SignalEvent(action, Row, Moment == marketdata::umCache && !replay);
  } else {
    manager->RemoveEvent(action, Row, true);
  }
}

}  // namespace quotes
