// The report entry dialog's gathering, checks and sending: the report of
// the ticked trades or of one trade, the checks in their order, the packets
// per counterparty and per trade, and the number of the report entered.
#include <QRegularExpression>
#include <set>

#include "admin/report_entry.h"
#include "admin/report_entry_detail.h"
#include "connection/library/jobs.h"
#include "controls/tablegrid/table_grid.h"
#include "elements/order_option_frames.h"
#include "forms/task_dialog.h"
#include "rtl/exceptions.h"
#include "rtl/format.h"
#include "rtl/scope_guard.h"
#include "table/column.h"
#include "table/grid_bookmarks.h"
#include "table/params.h"
#include "table/record.h"
#include "transactions/mass_execution.h"

namespace admin {

// ---- Gathering ---------------------------------------------------------------------

void TdlgTransReport::GatherParams(table::TVyxParams* Params) {
  // With the ordinary box ticked and several trades ticked, Params stays without report
  // parameters: no single set can describe the packet, and BuildReportPacket calls GatherReport
  // once per trade instead. One ticked trade, or a restore, still gathers here.
  if (OrdinaryReportFlag->isChecked() && !Restoring() && TickedCount() > 1) return;
  GatherReport(Params, nullptr);
}

// Besides filling Params this sets the dialog's transaction name and confirmation, so the last
// call decides what TransactionName() returns. With a Row that trade alone goes in; without one,
// fCpFirmID must already hold the counterparty whose ticked trades are wanted.
void TdlgTransReport::GatherReport(table::TVyxParams* Params, table::TVyxRecord* Row) {
  // 1. The OPR_ form and USERFIRMID go together: both follow the user's
  // administrator role, so that an administrator's report always names the
  // firm it is sent for and a firm's user never sends the administrator's form.
  const bool complex = fCaller == ctMarginCalls || fComplexReport;
  const bool administrator = IsAdministrator();
  static const char* const kNames[2][2] = {{"REPORT", "OPR_REPORT"}, {"COMPLEX_REPORT", "OPR_COMPLEX_REPORT"}};
  SetTransactionName(detail::EntryText(kNames[complex ? 1 : 0][administrator ? 1 : 0]));
  // 2. The confirmation.
  const QString verb = ConfirmAction(Mode());
  SetConfirmMessage((verb.isEmpty() ? QString() : verb + u' ') +
                    detail::ReportText(fComplexReport ? "ConfirmComplexReport" : "ConfirmReport"));
  // 3.-6.
  Params->Put(detail::EntryText("CLEARINGTYPE"), detail::EntryText(UrgentTicked() ? "S" : "M"));
  if (administrator) Module()->GatherAdminParams(Params, fFirmID);
  frmRmCheck->GatherParams(Params);
  // In the extended layout the parameter stays null and hidden; step 8 replaces it with the
  // visible count in the ordinary one.
  detail::PutHiddenParam(Params, detail::EntryText("NUMTRADES"), rtl::Variant::Null());
  // 7. The trades.
  const QString tradeNo = detail::EntryText("TRADENO");
  const QString buySell = detail::EntryText("BUYSELL");
  int count = 0;
  if (Row) {
    detail::AppendValue(Params, tradeNo, Row->GetDataC(fColTradeNo));
    detail::AppendValue(Params, buySell, Row->GetDataC(fColBuySell));
    count = 1;
  } else {
    const int limit = fEnhancedMode ? kExtendedTradeLimit : kOrdinaryTradeLimit;
    for (table::TVyxRecord* row : TickedRows()) {
      // A report covers one counterparty. With trades of A, A and B ticked and fCpFirmID at A, two
      // trades go in and B's row is not counted against the limit.
      if (!detail::SameValue(row->GetDataC(fColCpFirmID), fCpFirmID)) continue;
      // The count rises before the test, so in the ordinary layout trade 99 still passes and trade
      // 100 raises, leaving Params partly filled.
      if (++count > limit) throw rtl::Exception(rtl::Format(detail::ReportText("UsTradeLimitExceed"), limit));
      // The two value lists run in parallel: the nth BUYSELL belongs to the nth TRADENO, so they
      // must be appended together.
      detail::AppendValue(Params, tradeNo, row->GetDataC(fColTradeNo));
      detail::AppendValue(Params, buySell, row->GetDataC(fColBuySell));
    }
  }
  // 8.
  if (!fEnhancedMode) Params->Put(detail::EntryText("NUMTRADES"), rtl::Variant(int32_t(count)))->SetVisible(true);
}

bool TdlgTransReport::InputAccepted() { return TdlgBaseHBRepeat::InputAccepted() && TickedCount() > 0; }

QString TdlgTransReport::ConfirmPrompt() { return detail::ReportText("ConfirmReport"); }

// ---- Validation --------------------------------------------------------------------

void TdlgTransReport::Validate(table::TVyxParams* Params, bool& Accept) {
  detail::TBusyScope busy(*this);
  // OkClick reads the modes after the base class has run, so those of an earlier attempt must be
  // gone even when the base check refuses and returns early.
  fSpecialModes = {};
  fMultipleCpList.clear();
  TdlgBaseHBRepeat::Validate(Params, Accept);
  if (!Accept) return;
  TmdlReports* module = Module();
  const std::vector<table::TVyxRecord*> ticked = TickedRows();
  const int count = int(ticked.size());
  bool result = true;

  // a. Both sides of one trade.
  {
    // Each ticked row is one side of a trade. Rows 1001 B and 1001 S share a number, so the second
    // insert fails and the report is refused. This check needs no module.
    std::set<QString> seen;
    for (table::TVyxRecord* row : ticked) {
      const QString number = rtl::VarToStr(row->GetDataC(fColTradeNo)).trimmed();
      if (seen.insert(number).second) continue;
      const QString text = detail::SectionText("DuplicateTrade",
                                               "Report can't be entered|Both sides of the trade #%s included "
                                               "into the report. You won't be able to settle this trade.");
      // The text holds title and message parted by a bar; a translation without one becomes the
      // message under an empty title.
      const qsizetype bar = text.indexOf(u'|');
      const QString title = bar < 0 ? QString() : text.left(bar);
      const QString message = rtl::Format(bar < 0 ? text : text.mid(bar + 1), number);
      IReportsHost* host = module ? module->ReportsHost() : nullptr;
      if (host)
        host->Ask(title, message, forms::mtInformation, {forms::mrClose}, {});
      else
        forms::TaskMessageDlgFor(this, title, forms::mtInformation, {forms::mrClose}, 0, forms::mrClose, nullptr,
                                 message);
      result = false;
      break;
    }
  }
  // b. A counterparty's report on a ticked trade.
  if (result && module && Mode() != transactions::dmAccept)
    for (table::TVyxRecord* row : ticked) {
      const rtl::Variant cpReport = row->GetDataC(fColCpReportNo);
      // Null, empty and zero all mean that the counterparty has no report. The first trade that
      // has one decides, and the user is asked about that one only.
      if (!detail::HasValue(cpReport) || cpReport.ToInt64() == 0) continue;
      result = module->CheckCpReport(this, cpReport, count);
      break;
    }
  // c. Trades not to be settled today.
  if (result && module && fCaller == ctUsTrades && module->CheckUsTradeDates())
    for (table::TVyxRecord* row : ticked) {
      const rtl::Variant urgency = row->GetDataC(fColUrgent);
      // An empty value yields the letter 0 and so counts as not urgent. One such trade is enough
      // for the question, which is put once.
      if (detail::FirstLetterOf(urgency) == u'Y') continue;
      result = module->CheckNotUrgentTrades(this, urgency);
      break;
    }
  // d. Several counterparties: a report for each.
  if (result && module) {
    QStringList counterparties;
    for (table::TVyxRecord* row : ticked) {
      const QString cp = rtl::VarToStr(row->GetDataC(fColCpFirmID)).trimmed();
      // Keeps the order of first appearance in the view, which becomes the sending order: A, B, A
      // gives A, B.
      if (!counterparties.contains(cp)) counterparties << cp;
    }
    if (counterparties.size() > 1) {
      result = module->CheckMultiCp(this, int(counterparties.size()));
      fMultipleCpList = counterparties;
      if (result) fSpecialModes.Include(srmMultipleCps);
    }
  }
  // e. The ordinary mode: one report per trade.
  if (result && module && OrdinaryReportFlag->isChecked() && count >= 2) {
    result = module->CheckMultiReport(this, count);
    if (result) fSpecialModes.Include(srmOrdinaryReports);
  }
  Accept = result;
  // A refusal at step e must also drop the counterparty mode agreed to at step d, or OkClick would
  // send the packet anyway. OkClick tells a packet from a refusal by the modes alone, since Accept
  // is false for both.
  if (!Accept) fSpecialModes = {};
  // The packet is OkClick's to send.
  if (!fSpecialModes.IsEmpty()) Accept = false;
}

// ---- Sending -----------------------------------------------------------------------

void TdlgTransReport::OkClick() {
  const rtl::Variant savedCp = fCpFirmID;
  {
    // The first ticked trade's counterparty stands in only while the base class gathers and
    // validates; the guard puts the old one back even when gathering raises.
    const rtl::ScopeGuard restore([this, savedCp] { fCpFirmID = savedCp; });
    const std::vector<table::TVyxRecord*> ticked = TickedRows();
    if (!ticked.empty()) fCpFirmID = ticked.front()->GetDataC(fColCpFirmID);
    TdlgBaseHBRepeat::OkClick();
  }
  if (fSpecialModes.IsEmpty()) return;
  // While this is set, TransactionCompleted skips the preview update that would otherwise follow
  // each entered report.
  fPacketRunning = true;
  const rtl::ScopeGuard done([this, savedCp] {
    fPacketRunning = false;
    fCpFirmID = savedCp;
    fSpecialModes = {};
  });
  transactions::TdlgMultipleExecute packet(this, TdlgBaseHBRepeat::Manager());
  // Must come before Execute: building the sets runs GatherReport, which sets the transaction name
  // passed there.
  for (auto& set : BuildReportPacket()) packet.TransList().push_back(std::move(set));
  if (packet.Execute(TransactionName(), true)) SetModalResult(forms::mrOk);
}

std::vector<std::unique_ptr<table::TVyxParams>> TdlgTransReport::BuildReportPacket() {
  std::vector<std::unique_ptr<table::TVyxParams>> sets;
  if (fSpecialModes.IsEmpty()) return sets;
  detail::TBusyScope busy(*this);
  const rtl::Variant savedCp = fCpFirmID;
  const rtl::ScopeGuard restore([this, savedCp] { fCpFirmID = savedCp; });
  // Tested first because both modes can be set together. Three trades with two counterparties then
  // give three reports, one per trade, which separates the counterparties as well.
  if (fSpecialModes.Contains(srmOrdinaryReports)) {
    for (table::TVyxRecord* row : TickedRows()) {
      auto set = std::make_unique<table::TVyxParams>();
      GatherReport(set.get(), row);
      detail::PutHiddenParam(set.get(), transactions::TdlgMultipleExecute::kTransIdParam,
                             rtl::Format("%s (%s)", rtl::VarToStr(row->GetDataC(fColTradeNo)).trimmed(),
                                         rtl::VarToStr(row->GetDataC(fColBuySell)).trimmed()));
      sets.push_back(std::move(set));
    }
    return sets;
  }
  for (const QString& counterparty : fMultipleCpList) {
    // GatherReport filters the ticked rows by this field, so each pass picks up the trades of one
    // counterparty.
    fCpFirmID = rtl::Variant(counterparty);
    auto set = std::make_unique<table::TVyxParams>();
    GatherParams(set.get());
    detail::PutHiddenParam(set.get(), transactions::TdlgMultipleExecute::kTransIdParam, CounterpartyText(fCpFirmID));
    sets.push_back(std::move(set));
  }
  return sets;
}

rtl::Variant TdlgTransReport::ReportNumberOf(const QString& Text) {
  // The lookahead rejects a run of digits while another digit follows anywhere, line breaks
  // included: "Trade 12, report 4567" gives 4567.
  static const QRegularExpression digits(detail::EntryText("(\\d+)(?!.*\\d)"),
                                         QRegularExpression::DotMatchesEverythingOption);
  const QRegularExpressionMatch match = digits.match(Text);
  if (!match.hasMatch()) return rtl::Variant();
  bool ok = false;
  const qint64 number = match.captured(1).toLongLong(&ok);
  // A run too long for 64 bits fails to convert and gives an empty value, as does text without
  // digits.
  return ok ? rtl::Variant(int64_t(number)) : rtl::Variant();
}

void TdlgTransReport::TransactionCompleted(QObject* Sender, connection::TZarelJob* Job) {
  if (Job && Job->Success()) {
    // A failed job leaves the number of the last entered report in place; in a packet each success
    // overwrites it.
    fReportNo = ReportNumberOf(Job->ErrorMsg());
    fReportEntered = true;
    if (fPreviews && !fPacketRunning) fPreviews->UpdatePreviews();
  }
  TdlgBaseHBRepeat::TransactionCompleted(Sender, Job);
}

}  // namespace admin
