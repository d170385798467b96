// The texts of the reports module in the shared message catalogue. The
// spelling of the system's own texts is kept as the translations know it.
#include "admin/reports_module.h"
#include "foundation/text/message_catalogue.h"

namespace admin {

// Supplies the built-in default for each message key as one ordered table that lasts for the rest
// of the program, so callers may keep the reference and the character pointers without copying.
// RegisterReportsTexts walks it front to back, so the position of a pair here is its registration
// order.
const std::vector<std::pair<const char*, const char*>>& ReportsTexts() {
  // Built once, on the first call. The placeholders are part of the contract with the code that
  // fills them in: their number, kind and order must survive a rewording. The two "...PktT" texts
  // take two numbers, first the selection and then the limit, so 40 selected reports against a
  // limit of 32 need 40 before 32, while the "...PktM" texts take the limit alone.
  static const std::vector<std::pair<const char*, const char*>> texts = {
      {"ConfirmReportWdAllHB", "WITHDRAW ALL REPORTS ON THE MARKET"},
      {"ConfirmCancelMarginCall", "enter report for margin call #%s cancellation"},
      {"ConfirmCancelUsTrade", "report for trade rejection"},
      {"ConfirmAcceptReport", "accept report for trade #%s"},
      {"ConfirmSimpleReport", "enter urgent report for trade #%s"},
      {"ConfirmAcceptSimpleReport", "accept urgent report for trade #%s"},
      {"ConfirmAcceptCancelReport", "accept report for margin call #%s cancellation"},
      {"ConfirmEarlySettleUsTrade", "trade early settlement report"},
      {"ConfirmOpenRepoSettleUsTrade", "open date REPO trade finalization report"},
      {"ConfirmTransferSettleUsTrade", "confirmation trade settlement report"},
      {"NoUsTradesAndReports", "\"Unsettled Trades\" and \"Reports\" tables are not completly downloaded yet"},
      {"UsTradeLimitExceed", "Maximum number of trades allowed to include in one report is %d"},
      {"EnterSpecialReport", "Enter Special Report"},
      {"EnterUrgentReport", "Enter Urgent Report"},
      {"ConfirmReport", "report"},
      {"ConfirmComplexReport", "complex report"},
      {"ConfirmReportWd", "withdraw report #%s"},
      {"ReportEditHint", "Your report is withdrawn. Press \"Restore\" to restore it"},
      {"ConfirmReportWdOwn", "withdraw all own reports"},
      {"ConfirmReportWdAll", "WITHDRAW REPORTS OF ALL USERS OF THE FIRM"},
      {"CantEditReport", "Unable to edit report."},
      {"EmptyWdReportPkt", "No active reports in the selection to withdraw"},
      {"TooManyWdReportPktM", "Not more than %d %[report;reports] can be withdrawn at once"},
      {"TooManyWdReportPktT", "You've selected %d %[report;reports]. Whould you like to withdraw first %d ones"},
      {"ConfirmWdReportPkt", "withdraw %d %[report;reports]"},
      {"EmptyReportAcceptPkt", "No active reports in the selection to accept"},
      {"MixedReportAcceptPkt", "Select reports of the same type please"},
      {"TooManyReportAcceptPktM", "Not more than %d %[report;reports] can be accepted at once"},
      {"TooManyReportAcceptPktT", "You've selected %d %[report;reports]. Whould you like to accept first %d ones"},
      {"ConfirmReportAcceptPkt", "accept %d execution %[report;reports]"},
      {"ConfirmReportCancelPkt", "accept %d cancellation %[report;reports]"},
      {"ConfirmEarlySettlePkt", "accept %d early settlement %[report;reports]"},
      {"EmptyConfirmTradePkt", "No trades in the selection to confirm/decline"},
      {"ConfirmTradeConfirmPkt", "confirm %d %[trade;trades]"},
      {"ConfirmTradeDeclinePkt", "decline %d %[trade;trades]"},
  };
  return texts;
}

// Works as a fill-in of gaps, so a second call finds the values already there and changes nothing.
// An empty value counts as unset: a text deliberately blanked beforehand gets the default back.
void RegisterReportsTexts() {
  foundation::TConsts& consts = foundation::TConsts::Instance();
  for (const auto& [key, text] : ReportsTexts()) {
    // Keys are plain ASCII, for which Latin-1 is exact; the text is read as UTF-8, so a default
    // may hold other characters if its bytes are UTF-8.
    const QString name = QString::fromLatin1(key);
    // A text a translation or an earlier module set stays.
    if (consts.GetValue(name).isEmpty()) consts.SetValue(name, QString::fromUtf8(text));
  }
}

}  // namespace admin
