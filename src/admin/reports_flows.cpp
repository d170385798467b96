// The Execute handlers of the reports module: entering, editing, withdrawing
// and accepting reports, the urgent and cancellation reports sent without a
// dialog, the settlement-report dialogs, the viewer and the packets.
#include <algorithm>

#include "admin/reports_module.h"
#include "controls/actions/display_actions.h"
#include "forms/base_form.h"
#include "forms/task_dialog.h"
#include "foundation/tables/param_refs.h"
#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"
#include "rtl/format.h"
#include "table/column.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/record.h"
#include "table/record_helpers.h"
#include "table/table.h"
#include "table/table_column_list.h"
#include "table/view_filter.h"
#include "table_actions/context.h"
#include "transactions/mass_execution.h"

namespace admin {

namespace {

using table::TVyxParams;
using table::TVyxRecord;

// Latin-1 is enough for the plain ASCII names and keys passed here; the default warning texts go
// through fromUtf8 in WarningText instead.
QString S(const char* Text) { return QString::fromLatin1(Text); }
QString T(const char* Key) { return foundation::ConstText(S(Key)); }

// The members of this access group act for every firm and are limited to
// kPacketLimit reports in one packet.
constexpr const char* kWdAllGroup = "WdAllHbOrders";
constexpr int kPacketLimit = 32;

// A number of a value: 0 for an empty, null or non-numeric one.
int64_t NumberOf(const rtl::Variant& Value) {
  // Zero doubles as "no number" throughout: RowsWithNumber finds nothing for it and CheckCpReport
  // takes it as no report.
  if (Value.IsNull() || Value.IsEmpty()) return 0;
  if (Value.IsNumeric()) return Value.ToInt64();
  bool ok = false;
  // Text is trimmed and must parse as a whole: " 42 " gives 42, while "42a" leaves ok false and
  // gives 0.
  const qint64 number = rtl::VarToStr(Value).trimmed().toLongLong(&ok);
  return ok ? number : 0;
}

// A null row, a row without a table and a column the table lacks give a default variant instead of
// an error, so callers may ask for columns that only some tables have.
rtl::Variant ValueOf(TVyxRecord* Row, const char* Name) {
  table::TVyxColumn* column = Row && Row->Table() ? Row->Table()->Columns()->Find(S(Name)) : nullptr;
  return column ? Row->GetDataC(column) : rtl::Variant();
}

QString TextOf(TVyxRecord* Row, const char* Name) { return rtl::VarToStr(ValueOf(Row, Name)); }

// Empty text gives 0, which equals no letter: comparisons with a status or type letter fail and
// the switches in ClassifyReport fall to their default.
char16_t FirstLetter(const QString& Text) { return Text.isEmpty() ? char16_t(0) : Text.at(0).unicode(); }

QString ParamText(const TVyxParams* Params, const char* Name) { return rtl::VarToStr(Params->Get(S(Name))); }

// The rows of Table whose column Name holds Number, in table order.
std::vector<TVyxRecord*> RowsWithNumber(table::TVyxTable* Table, const char* Name, int64_t Number) {
  std::vector<TVyxRecord*> rows;
  table::TVyxColumn* column = Table ? Table->Columns()->Find(S(Name)) : nullptr;
  // Number 0 stands for a missing report number. Without this test, rows that store 0 in the
  // column would all count as belonging to the same report.
  if (!column || Number == 0) return rows;
  for (int i = 0; i < Table->Records()->Count(); ++i) {
    TVyxRecord* row = Table->Records()->GetRecord(i);
    // The null test comes before the conversion, so a row with no number in the column is passed
    // over and not read as a number.
    if (!row->GetIsNullC(column) && table::AsInt64(row, column) == Number) rows.push_back(row);
  }
  return rows;
}

// Identities are kept where the rows may not last: ReportEditExecute carries them across a
// withdrawal, and ShowOnTradeList hands them to the dialog.
QStringList Identities(const std::vector<TVyxRecord*>& Rows) {
  QStringList list;
  for (TVyxRecord* row : Rows) list << UsTradeIdentity(row);
  return list;
}

// The sort is stable, so sets with equal numbers keep the order in which their rows were selected.
// A set without a usable number counts as 0 and goes before the positive ones.
void SortSets(std::vector<std::unique_ptr<TVyxParams>>& Sets, const char* Name) {
  std::stable_sort(Sets.begin(), Sets.end(), [Name](const auto& A, const auto& B) {
    return NumberOf(A->Get(S(Name))) < NumberOf(B->Get(S(Name)));
  });
}

void PutHidden(TVyxParams* Params, const QString& Name, const rtl::Variant& Value) {
  Params->Put(Name, Value)->SetVisible(false);
}

// The template is assigned first, so that the row is loaded into a set that already holds the
// template's parameters. A null template leaves just what the row gives.
std::unique_ptr<TVyxParams> SetFromRow(const TVyxParams* Template, TVyxRecord* Row) {
  auto set = std::make_unique<TVyxParams>();
  if (Template) set->Assign(Template);
  foundation::LoadParamsFromRecord(set.get(), Row, false);
  return set;
}

// A dialog that does not implement IReportTradeList is left as it is, and so is a null one, since
// the cast then gives null.
void ShowOnTradeList(QObject* Dialog, const QStringList& Trades) {
  if (auto* list = dynamic_cast<IReportTradeList*>(Dialog)) list->SetOriginalTradeList(Trades);
}

}  // namespace

// ---- Questions ----

bool TmdlReports::AskWarning(const QString& Text, const char* ButtonKey, const char* ButtonDefault) {
  // With no host nobody can answer, and that counts as a refusal: the callers then stop before
  // anything is entered.
  if (!fReportsHost) return false;
  // The first bar splits the text: "A.|B?" gives the message "A." and the details "B?". A text
  // without a bar is all message, so a translation has to keep the bar to fill the details.
  const int bar = Text.indexOf(u'|');
  const QString message = bar < 0 ? Text : Text.left(bar);
  const QString details = bar < 0 ? QString() : Text.mid(bar + 1);
  const QString button = foundation::Translator().Translate(S("Reports"), S(ButtonKey), S(ButtonDefault));
  // The custom button is the only answer that goes on.
  return fReportsHost->Ask(message, details, forms::mtWarning, {forms::mrYes, forms::mrCancel}, {button, QString()}) ==
         forms::mrYes;
}

namespace {
QString WarningText(const char* Key, const char* Default) {
  return foundation::Translator().Translate(QStringLiteral("Reports"), S(Key), QString::fromUtf8(Default));
}
}  // namespace

bool TmdlReports::CheckNotUrgentTrades(QObject*, const rtl::Variant& UrgencyFlag) {
  // Either condition is enough to go on without a question: CheckUsTradeDates() answering true, or
  // a flag that starts with Y. An empty flag gives letter 0 and so does not count as urgent.
  if (!CheckUsTradeDates() || FirstLetter(rtl::VarToStr(UrgencyFlag)) == u'Y') return true;
  return AskWarning(WarningText("NotUrgentWarning", "Not urgent trades are included in report.|Continue operation?"),
                    "ContinueBtn", "Enter Report");
}

bool TmdlReports::CheckCpReport(QObject*, const rtl::Variant& CpReportNo, int Count) {
  // A null, empty, zero or non-numeric report number means there is no counterparty report to warn
  // about, so the check passes without a question.
  if (CpReportNo.IsNull() || CpReportNo.IsEmpty() || NumberOf(CpReportNo) == 0) return true;
  const QString text = WarningText("CpReportWarning",
                                   "You have received counterparty report #%s for chosen %[trade;trades] already.|Your "
                                   "report can prevent %[trade;trades;trades] settlement. Continue operation?");
  // The plural groups are resolved first, with one count for each of the two groups in the default
  // text; Format then puts the report number in place of %s.
  return AskWarning(rtl::Format(foundation::PluralizeAll(text, {Count, Count}), CpReportNo.ToString()), "ContinueBtn",
                    "Enter Report");
}

bool TmdlReports::CheckMultiCp(QObject*, int Count) {
  const QString text = WarningText("MultiCpWarning", "Trades with %d %[counterparty;counterparties] are included in "
                                                     "report.|Enter reports for all counterparties?");
  // Count serves twice: Pluralize picks the word form by it and Format prints it, so 3 gives
  // "Trades with 3 counterparties are included in report."
  return AskWarning(rtl::Format(foundation::Pluralize(text, Count), Count), "ContinueBtn2", "Enter Reports");
}

bool TmdlReports::CheckMultiReport(QObject*, int Count) {
  const QString text = WarningText("MultiReportWarning", "In the \"ordinary report\" mode %d %[report;reports] will be "
                                                         "entered, one report per each trade.|Continue operation?");
  return AskWarning(rtl::Format(foundation::Pluralize(text, Count), Count), "ContinueBtn2", "Enter Reports");
}

// ---- Report entry ----

void TmdlReports::PrepareReport(TVyxParams* Params, controls::TVyxContextAction* Action) {
  // ReportExecute may pass a null action when none serves the active window. The parameters then
  // stay wholly as they were, FIRMID included.
  if (!Params || !Action) return;
  const bool marginCalls = Action == MarginCalls();
  // Set before the action's own parameters are copied, so a $TYPE$ among those takes the place of
  // this one.
  if (marginCalls) Params->Put(S("$TYPE$"), rtl::Variant(S("D")));
  if (marginCalls || InSet(fReportEditUpdateSet, Action->Code())) {
    const TVyxParams* own = Action->Params();
    for (int i = 0; own && i < own->Count(); ++i) {
      const table::TVyxParam* source = own->GetItem(i);
      // Put makes sure a parameter of that name exists, and Assign then takes over the source
      // parameter as a whole, not just its value.
      Params->Put(source->Name(), rtl::Variant())->Assign(source);
    }
  }
  const QString code = WindowCode();
  // The current row belongs to the active window, so its identity is passed on just for windows of
  // the update set or of the margin calls. In other windows it need not be a trade.
  if (!code.isEmpty() && (InSet(fReportEditUpdateSet, code) || IsWindowOf(MarginCalls(), code)))
    PutHidden(Params, S(kRowPtrParam), rtl::Variant(UsTradeIdentity(CurrentRow())));
  // This comes last on purpose: the copy loop above may have brought in a FIRMID from the action,
  // and a user who is not an administrator must not send one.
  if (!IsAdministrator()) Params->Delete(S("FIRMID"));
}

void TmdlReports::SetTradeFilterFromWindow() {
  table::IVyxBrowser* window = Host() ? Host()->ActiveBrowser() : nullptr;
  if (!window || !InSet(fReportEditUpdateSet, WindowCode())) {
    // Dropping the filter keeps one taken from an earlier window from limiting the trades of a
    // dialog opened from elsewhere.
    fReportTradeFilter.reset();
    return;
  }
  // The new filter is built apart and moved into fReportTradeFilter at the end, so the member does
  // not hold a half-filled set in between.
  auto filter = std::make_unique<TVyxParams>();
  TVyxParams shown;
  window->CopyParams(&shown);
  // Of the parameters the window shows, just the firm and the bank account are carried over. A
  // name the window does not have is skipped.
  for (const char* name : {"FIRMID", "BANKACCID"})
    if (const table::TVyxParam* param = shown.Find(S(name))) filter->Put(param->Name(), rtl::Variant())->Assign(param);
  rtl::Ref<table::IVyxBrowseContext> context = window->GetBrowseContext();
  table::TVyxFilter* windowFilter = context ? context->GetFilter() : nullptr;
  // The conditions of the window's own filter join in when that filter is active, and of those
  // just the enabled ones, so the dialog follows what the user currently sees filtered.
  if (windowFilter && windowFilter->Active())
    for (int i = 0; i < windowFilter->Params()->Count(); ++i) {
      const table::TVyxParam* param = windowFilter->Params()->GetItem(i);
      if (param->Enabled()) filter->Add()->Assign(param);
    }
  fReportTradeFilter = std::move(filter);
}

void TmdlReports::ReportExecute(QObject* Sender, table::IVyxContext* Context) {
  if (!fReportsHost || !Context) return;
  TVyxParams* params = Context->GetParams();
  const QString code = WindowCode();
  if (code.isEmpty()) {
    // No window is active, so there is no row, action or filter to take over. The dialog opens on
    // the context's parameters alone.
    fReportTradeFilter.reset();
  } else {
    controls::TVyxContextAction* serving = windows::FindContextAction(BaseMainForm(), code);
    // Fallback for when the main form offers no action for the window: the trades action is tried
    // before the margin calls, and the first match stays because serving is then set.
    for (controls::TVyxContextAction* own : {static_cast<controls::TVyxContextAction*>(UsTrades()),
                                             static_cast<controls::TVyxContextAction*>(MarginCalls())})
      if (!serving && IsWindowOf(own, code)) serving = own;
    PrepareReport(params, serving);
    if (Sender == ContextAction("ReportComplex")) PutHidden(params, S("$COMPLEX$"), rtl::Variant(true));
    // Reads the active window, so it has to run before the dialog is opened.
    SetTradeFilterFromWindow();
  }
  fReportsHost->OpenDialog(S("TdlgTransReport"), params, transactions::dmEnter, {});
}

// ---- Withdrawals ----

void TmdlReports::ReportWdExecute(table::IVyxContext* Context) {
  if (!fReportsHost || !Context) return;
  TVyxParams* params = Context->GetParams();
  rtl::Variant number = params->Get(S("REPORTNO"));
  // A report of early settlement keeps its number under another name. With REPORTNO empty and
  // EARLYSETTLEREPORTNO 57, the question names 57 and WD_REPORT is sent with REPORTNO 57.
  if (NumberOf(number) == 0) number = params->Get(S("EARLYSETTLEREPORTNO"));
  params->Put(S("REPORTNO"), number);
  const QString text = rtl::Format(T("ConfirmReportWd"), rtl::VarToStr(number));
  if (fReportsHost->Confirm(text, S("WD_REPORT"), params, false))
    fReportsHost->ExecuteNoUI(S("WD_REPORT"), params, {});
}

void TmdlReports::ReportWdOwnPrepare(table::IVyxContext* Context) {
  // ReportWdOwnExecute sends the context's parameters as they stand, so what limits the withdrawal
  // to the trader has to be put in here beforehand.
  if (fReportsHost && Context) fReportsHost->PrepareTraderWithdrawParams(Context->GetParams(), S("TRADERID"));
}

void TmdlReports::ReportWdOwnExecute(table::IVyxContext* Context) {
  if (!fReportsHost || !Context) return;
  if (fReportsHost->Confirm(T("ConfirmReportWdOwn"), S("WD_REPORT"), Context->GetParams(), false))
    fReportsHost->ExecuteNoUI(S("WD_REPORT"), Context->GetParams(), {});
}

void TmdlReports::ReportWdAllExecute(table::IVyxContext*) {
  if (!fReportsHost) return;
  // Withdrawing on behalf of the whole market is asked even with confirmations off.
  const bool member = fReportsHost->MemberOf(S(kWdAllGroup));
  // The set stays empty on purpose: no report number, trader or firm narrows the withdrawal.
  TVyxParams none;
  if (fReportsHost->Confirm(T(member ? "ConfirmReportWdAllHB" : "ConfirmReportWdAll"), S("WD_REPORT"), &none, member))
    fReportsHost->ExecuteNoUI(S("WD_REPORT"), &none, {});
}

std::vector<TVyxRecord*> TmdlReports::SelectedRows() const {
  std::vector<TVyxRecord*> rows;
  table::IVyxBrowser* window = Host() ? Host()->ActiveBrowser() : nullptr;
  table::TVyxGridBookmarks* marks = window ? window->GetSelection() : nullptr;
  // The loop condition tests marks, so a missing window or selection gives an empty list. A
  // bookmark that yields no row is skipped.
  for (int i = 0; marks && i < marks->Count(); ++i)
    if (TVyxRecord* row = marks->GetItem(i)) rows.push_back(row);
  return rows;
}

// Only builds the packet and neither asks nor sends; RunPacket does both. The Refusal text is how
// a builder tells RunPacket why there is nothing to send.
TmdlReports::TPacket TmdlReports::BuildWdReportPacket(const TVyxParams* Template, const std::vector<TVyxRecord*>& Rows) {
  TPacket packet;
  packet.Transaction = S("WD_REPORT");
  packet.Confirmation = S("ConfirmWdReportPkt");
  packet.LimitM = S("TooManyWdReportPktM");
  packet.LimitT = S("TooManyWdReportPktT");
  // Rows whose STATUS does not begin with O are left out silently: five selected rows, two of them
  // with another status, give three sets.
  for (TVyxRecord* row : Rows)
    if (FirstLetter(TextOf(row, "STATUS")) == u'O') packet.Sets.push_back(SetFromRow(Template, row));
  // LimitPacket cuts the tail of the queue, so the sets must be in report-number order before the
  // packet leaves this method.
  SortSets(packet.Sets, "REPORTNO");
  if (packet.Sets.empty()) packet.Refusal = S("EmptyWdReportPkt");
  // The hidden label names the set by its report number and counterparty firm, in the form "#57
  // (firm)".
  for (auto& set : packet.Sets)
    PutHidden(set.get(), transactions::TdlgMultipleExecute::kTransIdParam,
              rtl::Variant(rtl::Format("#%s (%s)", ParamText(set.get(), "REPORTNO"), ParamText(set.get(), "CPFIRMID.TEXT"))));
  return packet;
}

void TmdlReports::ReportWdPktExecute(table::IVyxContext*) {
  const std::vector<TVyxRecord*> rows = SelectedRows();
  // An empty selection ends without a message. A selection with no row of status O goes on and
  // gets the refusal text from RunPacket.
  if (rows.empty()) return;
  RunPacket(BuildWdReportPacket(ContextAction("ReportWdPkt")->Params(), rows));
}

bool TmdlReports::LimitPacket(TPacket& Packet) {
  const int count = int(Packet.Sets.size());
  // Three cases pass uncut: a packet without limit texts, such as the custodian ones, a packet of
  // at most 32 sets, and a user outside the group. The host is used without a test here because
  // RunPacket has already made it.
  if (Packet.LimitM.isEmpty() || count <= kPacketLimit || !fReportsHost->MemberOf(S(kWdAllGroup))) return true;
  const QString main = rtl::Format(foundation::Pluralize(foundation::ConstText(Packet.LimitM), kPacketLimit), kPacketLimit);
  const QString details =
      rtl::Format(foundation::Pluralize(foundation::ConstText(Packet.LimitT), count), count, kPacketLimit);
  // With 40 sets, Yes keeps the first 32 and No gives up the whole packet, as RunPacket stops on
  // false.
  if (fReportsHost->Ask(main, details, forms::mtWarning, {forms::mrYes, forms::mrNo}, {}) != forms::mrYes) return false;
  // The queue is sorted: the lowest report numbers stay.
  Packet.Sets.resize(kPacketLimit);
  return true;
}

void TmdlReports::RunPacket(TPacket Packet) {
  if (!fReportsHost) return;
  // Tested before the empty check below: a refused packet has no sets, so in the other order it
  // would end without telling the user why.
  if (!Packet.Refusal.isEmpty()) {
    fReportsHost->Ask(foundation::ConstText(Packet.Refusal), QString(), forms::mtWarning, {forms::mrClose}, {});
    return;
  }
  if (Packet.Sets.empty() || !LimitPacket(Packet)) return;
  // Counted after LimitPacket, so the confirmation names what is really sent: 32 for a packet cut
  // down from 40.
  const int count = int(Packet.Sets.size());
  const QString confirmation =
      rtl::Format(foundation::Pluralize(foundation::ConstText(Packet.Confirmation), count), count);
  if (!fReportsHost->Confirm(confirmation, Packet.Transaction, nullptr, false)) return;
  // The sets are moved to the host, which owns them from here on; Packet.Sets must not be used
  // afterwards.
  fReportsHost->ExecutePacket(Packet.Transaction, std::move(Packet.Sets));
}

// ---- Editing ----

void TmdlReports::ReportEditExecute(table::IVyxContext* Context) {
  if (!fReportsHost || !Context) return;
  TVyxParams* params = Context->GetParams();
  // Taken now because the steps below change the parameters. With no usable number the trade list
  // stays empty and the preparation is skipped, but the withdrawal is still sent.
  const int64_t reportNo = NumberOf(params->Get(S("REPORTNO")));
  table::TVyxTable* trades = MainStore() ? MainStore()->Tables()->FindTable(S("USTRADES")) : nullptr;
  // The trades are remembered by identity: the withdrawal's refresh may
  // replace or drop their rows before the job completes.
  const QStringList reportTrades = Identities(RowsWithNumber(trades, "REPORTNO", reportNo));
  if (!reportTrades.isEmpty()) {
    PrepareReport(params, UsTrades());
    table::TVyxTable* reports = MainStore()->Tables()->FindTable(S("REPORTS"));
    // The report's kind is looked up before the withdrawal, while its row is still expected in
    // REPORTS, and is cut to its first letter.
    const std::vector<TVyxRecord*> found = RowsWithNumber(reports, "REPORTNO", reportNo);
    if (!found.empty()) params->Put(S("REPORTKIND"), rtl::Variant(TextOf(found.front(), "REPORTKIND").left(1)));
  }
  // FIRMID is switched off rather than deleted, so the parameter itself stays in the set given to
  // the job.
  if (table::TVyxParam* firm = params->Find(S("FIRMID"))) firm->SetEnabled(false);
  // Editing means withdrawing the report and entering it again. The second half waits for the
  // job's result, so the closure holds its own copy of the identities; the module has to outlive
  // the job.
  fReportsHost->ExecuteNoUI(
      S("WD_REPORT"), params, [this, reportTrades](bool Succeeded, const TVyxParams* JobParams, const QString& Error) {
        // After a failed withdrawal the old report may still stand, so the error is shown and no
        // dialog opens to enter a second one.
        if (!Succeeded || !JobParams) {
          fReportsHost->ShowJobError(T("CantEditReport"), Error);
          return;
        }
        SetTradeFilterFromWindow();
        TVyxParams restored;
        // The job's parameters are const and the dialog takes a set it may change, hence the copy.
        restored.Assign(JobParams);
        fReportsHost->OpenDialog(S("TdlgTransReport"), &restored, transactions::dmEdit,
                                 [&reportTrades](QObject* Dialog) { ShowOnTradeList(Dialog, reportTrades); });
      });
}

// ---- Urgent and cancellation reports ----

void TmdlReports::SimpleReportExecute(table::IVyxContext* Context) {
  if (!fReportsHost || !Context) return;
  TVyxParams* params = Context->GetParams();
  // The questions come in order: counterparty report, urgency, final confirmation. The first
  // refusal ends the action with nothing sent.
  if (!CheckCpReport(nullptr, params->Get(S("CPREPORTNO")), 1)) return;
  if (!CheckNotUrgentTrades(nullptr, params->Get(S("URGENCYFLAG")))) return;
  const QString text = rtl::Format(T("ConfirmSimpleReport"), ParamText(params, "TRADENO"));
  // The urgent report is the plain transaction, for an administrator too.
  if (fReportsHost->Confirm(text, S("REPORT"), params, false)) fReportsHost->ExecuteNoUI(S("REPORT"), params, {});
}

void TmdlReports::CancelMarginCallExecute(table::IVyxContext* Context) {
  if (!fReportsHost || !Context) return;
  TVyxParams* params = Context->GetParams();
  const bool admin = IsAdministrator();
  const QString transaction = S(admin ? "OPR_CANCEL_USTRADE" : "CANCEL_TRADE");
  // GatherAdminParams is given the value of FIRMID, so it must run before the parameter is deleted
  // on the next line.
  if (admin) GatherAdminParams(params, params->Get(S("FIRMID")));
  params->Delete(S("FIRMID"));
  if (!CheckCpReport(nullptr, params->Get(S("CPREPORTNO")), 1)) return;
  const QString text = rtl::Format(T("ConfirmCancelMarginCall"), ParamText(params, "TRADENO"));
  if (fReportsHost->Confirm(text, transaction, params, false)) fReportsHost->ExecuteNoUI(transaction, params, {});
}

// ---- Accepting one report ----

TReportType TmdlReports::ClassifyReport(bool FromUsTrades, TVyxParams* Params, TVyxRecord*& Trade, TVyxRecord*& Report) {
  Trade = nullptr;
  Report = nullptr;
  table::TVyxStore* store = MainStore();
  table::TVyxTable* reports = store ? store->Tables()->FindTable(S("REPORTS")) : nullptr;
  table::TVyxTable* trades = store ? store->Tables()->FindTable(S("USTRADES")) : nullptr;
  const auto first = [](const std::vector<TVyxRecord*>& Rows) { return Rows.empty() ? nullptr : Rows.front(); };
  if (FromUsTrades) {
    // From the trades window the current row is the trade, and its report is sought by the
    // ordinary counterparty number first and by the early-settlement number if that finds none.
    Trade = CurrentRow();
    Report = first(RowsWithNumber(reports, "REPORTNO", NumberOf(Params->Get(S("CPREPORTNO")))));
    if (!Report) Report = first(RowsWithNumber(reports, "REPORTNO", NumberOf(Params->Get(S("EARLYSETTLECPREPORTNO")))));
  } else {
    // From a reports window the roles turn round: the current row is the report, and one number is
    // sought in both trade columns, the ordinary one first.
    Report = CurrentRow();
    const int64_t number = NumberOf(Params->Get(S("CPREPORTNO")));
    Trade = first(RowsWithNumber(trades, "CPREPORTNO", number));
    if (!Trade) Trade = first(RowsWithNumber(trades, "EARLYSETTLECPREPORTNO", number));
  }
  if (!Trade || !Report) {
    if (fReportsHost)
      fReportsHost->Ask(T("NoUsTradesAndReports"), T("RetryLater"), forms::mtError, {forms::mrCancel}, {});
    return rtInvalid;
  }
  // The report type decides first. REPORTKIND matters just for types other than C, E and O.
  switch (FirstLetter(TextOf(Report, "REPORTTYPE"))) {
  case u'C':
    // A cancellation is split by the trade's own type: D is a margin call, which is answered
    // without a dialog, and others go to the cancellation dialog.
    return FirstLetter(TextOf(Trade, "TYPE")) != u'D' ? rtCancelUsTrade : rtCancelMarginCall;
  case u'E':
    return rtEarlySettle;
  case u'O':
    return rtOpenRepo;
  default:
    break;
  }
  // A table without REPORTKIND is read as kind N, which, like an empty kind, ends in the default
  // as a report of several trades.
  const QString kind = Report->Table()->Columns()->Find(S("REPORTKIND")) ? TextOf(Report, "REPORTKIND") : S("N");
  switch (FirstLetter(kind)) {
  case u'1':
    return rtSingleTrade;
  case u'S':
    return rtSimple;
  default:
    return rtMultiTrade;
  }
}

void TmdlReports::ReportAcceptExecute(QObject* Sender, table::IVyxContext* Context) {
  if (!fReportsHost || !Context) return;
  TVyxParams* params = Context->GetParams();
  TVyxRecord* trade = nullptr;
  TVyxRecord* report = nullptr;
  // A sender other than UsTradesAccept counts as a reports window. That also covers the call from
  // ReportViewExecute, which passes its own sender on.
  TReportType type = ClassifyReport(Sender == ContextAction("UsTradesAccept"), params, trade, report);
  if (type == rtInvalid) return;
  // These two roles do not send the plain REPORT for a single trade; the changed type leads them
  // to the report entry dialog below.
  if (type == rtSingleTrade && (fReportsHost->AmI(S("ClearAdmin")) || fReportsHost->AmI(S("TechAdmin"))))
    type = rtMultiTrade;
  switch (type) {
  case rtSingleTrade:
  case rtCancelMarginCall: {
    const bool single = type == rtSingleTrade;
    if (single && !CheckNotUrgentTrades(nullptr, ValueOf(trade, "URGENCYFLAG"))) return;
    const QString transaction = S(single ? "REPORT" : "CANCEL_TRADE");
    // Both values are read before the question is shown and the parameters are cleared, so the
    // trade row is not touched once the user has been asked.
    const rtl::Variant tradeNo = ValueOf(trade, "TRADENO");
    const rtl::Variant buySell = ValueOf(trade, "BUYSELL");
    const QString text = rtl::Format(T(single ? "ConfirmAcceptReport" : "ConfirmAcceptCancelReport"), rtl::VarToStr(tradeNo));
    if (!fReportsHost->Confirm(text, transaction, params, false)) return;
    // The question is asked with the full parameters, but the transaction gets just the three put
    // in below. Anything else the row had brought is dropped.
    params->Clear();
    params->Put(S("NUMTRADES"), rtl::Variant(int32_t(1)));
    params->Put(S("TRADENO"), tradeNo);
    params->Put(S("BUYSELL"), buySell);
    fReportsHost->ExecuteNoUI(transaction, params, {});
    return;
  }
  case rtCancelUsTrade:
    // Copied from the report because the dialog is opened on the trade's row; a reports table
    // without these columns leaves the parameters alone.
    for (const char* name : {"COMPBS", "COMPVAL"})
      if (report->Table()->Columns()->Find(S(name))) params->Put(S(name), ValueOf(report, name));
    OpenSettlementDialog("TdlgTransCancelUsTrade", trade, Context, transactions::dmAccept, "CPREPORTNO");
    return;
  case rtEarlySettle:
    OpenSettlementDialog("TdlgTransEarlySettleUsTrade", trade, Context, transactions::dmAccept,
                         "EARLYSETTLECPREPORTNO");
    return;
  default:
    break;
  }
  // Several trades, urgent and open-REPO reports are answered in the report entry dialog.
  PrepareReport(params, UsTrades());
  // Put after PrepareReport, so that a CLEARINGTYPE copied from the action's parameters cannot
  // replace it.
  if (type == rtSimple) params->Put(S("CLEARINGTYPE"), rtl::Variant(S("S")));
  TVyxParams own;
  // Copied before the first dialog, which gets params itself and may change them. The user's own
  // report starts from this untouched set.
  own.Assign(params);
  if (fReportsHost->OpenDialog(S("TdlgTransReport"), params, transactions::dmAccept, {}) != forms::mrRetry) return;
  // "Create Own Report...": the same trades in a report of the user's own.
  table::TVyxTable* trades = MainStore() ? MainStore()->Tables()->FindTable(S("USTRADES")) : nullptr;
  const QStringList reportTrades =
      Identities(RowsWithNumber(trades, "CPREPORTNO", NumberOf(own.Get(S("CPREPORTNO")))));
  // The number is needed to find the trades above and is removed just then: the new report is no
  // answer to the counterparty's.
  own.Delete(S("CPREPORTNO"));
  fReportsHost->OpenDialog(S("TdlgTransReport"), &own, transactions::dmEnter,
                           [&reportTrades](QObject* Dialog) { ShowOnTradeList(Dialog, reportTrades); });
}

// ---- Accepting a packet ----

TmdlReports::TPacket TmdlReports::BuildAcceptPacket(const TVyxParams* Template, TVyxRecord* Current,
                                                    const std::vector<TVyxRecord*>& Rows) {
  TPacket packet;
  TVyxParams common;
  if (Template) common.Assign(Template);
  // The administrator's values are gathered once into common, from the current row's counterparty
  // firm, and then serve as the template for each set.
  if (IsAdministrator()) GatherAdminParams(&common, ValueOf(Current, "CPFIRMID"));
  char16_t packetType = 0;
  bool examined = false;
  bool mixed = false;
  for (TVyxRecord* row : Rows) {
    const char16_t type = FirstLetter(TextOf(row, "REPORTTYPE"));
    if (!examined) {
      packetType = type;
      examined = true;
    }
    if (FirstLetter(TextOf(row, "STATUS")) != u'O') continue;
    // One packet is sent as one transaction, and the transaction depends on the report type, so
    // differing types refuse the whole packet.
    if (type != packetType) mixed = true;
    packet.Sets.push_back(SetFromRow(&common, row));
  }
  SortSets(packet.Sets, "REPORTNO");
  if (mixed) {
    packet.Sets.clear();
    packet.Refusal = S("MixedReportAcceptPkt");
    return packet;
  }
  if (packet.Sets.empty()) {
    packet.Refusal = S("EmptyReportAcceptPkt");
    return packet;
  }
  packet.LimitM = S("TooManyReportAcceptPktM");
  packet.LimitT = S("TooManyReportAcceptPktT");
  // The trades name the counterparty's report in one of two columns. Early-settlement reports have
  // a column of their own, so the type chooses where to look.
  const char* tradesColumn = packetType == u'E' ? "EARLYSETTLECPREPORTNO" : "CPREPORTNO";
  for (auto& set : packet.Sets) {
    TVyxParams* p = set.get();
    PutHidden(p, transactions::TdlgMultipleExecute::kTransIdParam,
              rtl::Variant(rtl::Format("#%s (%s)", ParamText(p, "REPORTNO"), ParamText(p, "FIRMID.TEXT"))));
    if (packetType == u'S' && FirstLetter(ParamText(p, "REPORTKIND")) == u'S')
      p->Put(S("CLEARINGTYPE"), rtl::Variant(S("S")));
    PutHidden(p, S("NUMTRADES"), rtl::Variant::Null());
    // The received report's REPORTNO is what the trades hold as the counterparty's number, hence
    // the search for one name's value in another column.
    std::vector<TVyxRecord*> trades = RowsWithNumber(fUsTradesTable, tradesColumn, NumberOf(p->Get(S("REPORTNO"))));
    // TRADENO and BUYSELL are both filled from this one sorted list, so item i of one belongs to
    // item i of the other. Sorting between the two would break the pairs.
    std::stable_sort(trades.begin(), trades.end(), [](TVyxRecord* A, TVyxRecord* B) {
      return NumberOf(ValueOf(A, "TRADENO")) < NumberOf(ValueOf(B, "TRADENO"));
    });
    for (const char* name : {"TRADENO", "BUYSELL"}) {
      if (trades.empty()) break;
      // A single trade goes in as the plain value. Several leave the value empty and go in as
      // items: trades 12 B and 15 S give TRADENO items 12, 15 and BUYSELL items B, S.
      table::TVyxParam* param = p->Put(S(name), trades.size() == 1 ? ValueOf(trades.front(), name) : rtl::Variant());
      if (trades.size() == 1) continue;
      for (TVyxRecord* trade : trades) param->Items()->Add()->SetValue(ValueOf(trade, name));
    }
  }
  QString transaction;
  switch (packetType) {
  case u'C':
    transaction = S("CANCEL_TRADE");
    packet.Confirmation = S("ConfirmReportCancelPkt");
    break;
  case u'E':
    transaction = S("EARLY_SETTLE");
    packet.Confirmation = S("ConfirmEarlySettlePkt");
    break;
  default:
    transaction = S("REPORT");
    packet.Confirmation = S("ConfirmReportAcceptPkt");
    break;
  }
  // The confirmation text stays the same for an administrator; just the transaction name is
  // exchanged.
  packet.Transaction = IsAdministrator() ? AdminTransaction(transaction) : transaction;
  return packet;
}

QString AdminTransaction(const QString& Transaction) {
  // An administrator's cancellation report is OPR_CANCEL_USTRADE:
  // OPR_CANCEL_TRADE is another transaction, which cancels the trade itself.
  if (Transaction == QLatin1String("CANCEL_TRADE")) return S("OPR_CANCEL_USTRADE");
  if (Transaction == QLatin1String("EARLY_SETTLE")) return S("OPR_EARLY_SETTLE");
  if (Transaction == QLatin1String("REPORT")) return S("OPR_REPORT");
  // Other names just get the prefix: CONFIRM_TRADE would become OPR_CONFIRM_TRADE.
  return S("OPR_") + Transaction;
}

void TmdlReports::ReportAcceptPktExecute(table::IVyxContext*) {
  const std::vector<TVyxRecord*> rows = SelectedRows();
  // Without the trades table BuildAcceptPacket could not attach trade numbers to the reports, so
  // nothing is started.
  if (!fUsTradesTable || rows.empty()) return;
  RunPacket(BuildAcceptPacket(ContextAction("ReportAcceptPkt")->Params(), CurrentRow(), rows));
}

// ---- Custodian packets ----

TmdlReports::TPacket TmdlReports::BuildCustodianPacket(const TVyxParams* Template, bool Decline,
                                                       const std::vector<TVyxRecord*>& Rows) {
  TPacket packet;
  packet.Transaction = S("CONFIRM_TRADE");
  // Confirming and declining share the transaction, and Decline changes just the question. What
  // tells them apart for the server has to come with Template, the parameters of the action used.
  packet.Confirmation = S(Decline ? "ConfirmTradeDeclinePkt" : "ConfirmTradeConfirmPkt");
  for (TVyxRecord* row : Rows)
    if (!TextOf(row, "CUSTODIANCONFIRM").trimmed().isEmpty()) packet.Sets.push_back(SetFromRow(Template, row));
  // By trade, the selling side of a trade before its buying side.
  std::stable_sort(packet.Sets.begin(), packet.Sets.end(), [](const auto& A, const auto& B) {
    // The selection 12 B, 12 S, 11 B becomes 11 B, 12 S, 12 B.
    const int64_t a = NumberOf(A->Get(S("TRADENO"))), b = NumberOf(B->Get(S("TRADENO")));
    if (a != b) return a < b;
    const bool aBuys = FirstLetter(ParamText(A.get(), "BUYSELL")) == u'B';
    const bool bBuys = FirstLetter(ParamText(B.get(), "BUYSELL")) == u'B';
    // True just for a sale against a purchase. Two equal sides give false both ways, as the sort
    // requires, and keep their selection order.
    return !aBuys && bBuys;
  });
  if (packet.Sets.empty()) packet.Refusal = S("EmptyConfirmTradePkt");
  for (auto& set : packet.Sets)
    PutHidden(set.get(), transactions::TdlgMultipleExecute::kTransIdParam,
              rtl::Variant(rtl::Format("#%s (%s)", ParamText(set.get(), "TRADENO"), ParamText(set.get(), "BUYSELL"))));
  return packet;
}

void TmdlReports::CustodianConfirmPktExecute(QObject* Sender, table::IVyxContext*) {
  const std::vector<TVyxRecord*> rows = SelectedRows();
  // The sender supplies the template parameters, so a sender that is not a context action ends the
  // call.
  auto* action = qobject_cast<controls::TVyxContextAction*>(Sender);
  if (rows.empty() || !action) return;
  RunPacket(BuildCustodianPacket(action->Params(), action == ContextAction("CustodianDeclinePkt"), rows));
}

// ---- Settlement-report dialogs and the viewer ----

void TmdlReports::OpenSettlementDialog(const char* ClassName, TVyxRecord* Row, table::IVyxContext* Context,
                                       transactions::TDialogMode Mode, const char* CpReportColumn) {
  if (!fReportsHost || !Context) return;
  // The question is for new reports. Accepting already answers the counterparty's report, and a
  // null column name, as for the transfer dialog, skips it too.
  if (Mode != transactions::dmAccept && Row && CpReportColumn && !CheckCpReport(nullptr, ValueOf(Row, CpReportColumn), 1))
    return;
  TVyxParams* params = Context->GetParams();
  PutHidden(params, S(kRowPtrParam), rtl::Variant(UsTradeIdentity(Row)));
  fReportsHost->OpenDialog(S(ClassName), params, Mode, {});
}

void TmdlReports::CancelUsTradeExecute(table::IVyxContext* Context) {
  OpenSettlementDialog("TdlgTransCancelUsTrade", CurrentRow(), Context, transactions::dmEnter, "CPREPORTNO");
}

void TmdlReports::EarlySettleUsTradeExecute(table::IVyxContext* Context) {
  OpenSettlementDialog("TdlgTransEarlySettleUsTrade", CurrentRow(), Context, transactions::dmEnter,
                       "EARLYSETTLECPREPORTNO");
}

void TmdlReports::OpenRepoSettleUsTradeExecute(table::IVyxContext* Context) {
  if (!fReportsHost || !Context) return;
  // Without a current row the parameter is left out, yet the dialog still opens.
  if (TVyxRecord* row = CurrentRow()) PutHidden(Context->GetParams(), S(kRowPtrParam), rtl::Variant(UsTradeIdentity(row)));
  fReportsHost->OpenDialog(S("TdlgTransOpenRepoSettleUsTrade"), Context->GetParams(), transactions::dmEnter, {});
}

void TmdlReports::TransferSettleUsTradeExecute(table::IVyxContext* Context) {
  OpenSettlementDialog("TdlgTransTransferSettleUsTrade", CurrentRow(), Context, transactions::dmEnter, nullptr);
}

void TmdlReports::ReportViewExecute(QObject* Sender, table::IVyxContext* Context) {
  TVyxRecord* row = CurrentRow();
  if (!fReportsHost || !Context || !row) return;
  // Only the received-reports action counts as received; a different sender is shown as a sent
  // report.
  const bool fromSent = Sender != ContextAction("ReportViewRecv");
  const int result = fReportsHost->ShowReportViewer(fromSent, FirstLetter(TextOf(row, "STATUS")) == u'O',
                                                    FirstLetter(TextOf(row, "REPORTTYPE")), Context->GetParams());
  // The viewer itself sends nothing: its result picks the handler that goes on, Retry for editing,
  // Yes for accepting and No for withdrawing. Other results just close it.
  if (result == forms::mrRetry) {
    ReportEditExecute(Context);
  } else if (result == forms::mrYes) {
    ReportAcceptExecute(Sender, Context);
  } else if (result == forms::mrNo) {
    // ReportWdExecute sends the set as it gets it, so FIRMID has to be removed before the call.
    Context->GetParams()->Delete(S("FIRMID"));
    ReportWdExecute(Context);
  }
}

// ---- Window preparation ----

namespace {
void ShowEveryFirm(table::IVyxContext* Context, const char* FirmParam) {
  // Removing the parameter lifts the limit to one firm. The firm columns are then taken off the
  // hidden list, so that the rows of different firms can be told apart.
  Context->GetParams()->Delete(S(FirmParam));
  auto* browse = dynamic_cast<table::IVyxBrowseContext*>(Context);
  QStringList* hidden = browse ? browse->GetHiddenFields() : nullptr;
  if (!hidden) return;
  // Names are compared without regard to case, so FIRMID in the list is removed as well. The list
  // belongs to the context and is changed in place.
  for (const char* field : {"FirmID", "FirmID.Text"})
    hidden->removeIf([field](const QString& Name) { return Name.compare(S(field), Qt::CaseInsensitive) == 0; });
}
}  // namespace

void TmdlReports::SentReportsPrepare(table::IVyxContext* Context) {
  if (!Context) return;
  // Accepting and editing look up a report's trades in this table, so it is asked for along with
  // the reports window.
  if (fReportsHost && UsTrades()) fReportsHost->AddPendingTable(UsTrades()->Table());
  if (IsAdministrator()) ShowEveryFirm(Context, "FIRMID");
}

void TmdlReports::ReceivedReportsPrepare(table::IVyxContext* Context) {
  if (!Context) return;
  if (fReportsHost && UsTrades()) fReportsHost->AddPendingTable(UsTrades()->Table());
  // In received reports the user's own side is the counterparty, so CPFIRMID is the parameter to
  // lift here, not FIRMID.
  if (IsAdministrator()) ShowEveryFirm(Context, "CPFIRMID");
}

}  // namespace admin
