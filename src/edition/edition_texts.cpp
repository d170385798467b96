/*
 * Supplies the securities edition's English message texts to the shared catalogue and makes the
 * language resource with their ${...} words known to the translator. The two halves run at
 * different times: the resource is registered by a namespace-scope initialiser as the program
 * starts, the texts only when InitEditionTexts is called. That call walks one constant table and
 * hands each key and text to the TConsts singleton, and a counter makes later calls return at
 * once. EditionTexts exposes the same table read-only, without registering anything. Placeholders
 * are handed over as written, since nothing here expands them.
 */
#include "edition/edition_texts.h"

#include <QtGlobal>
#include <array>

#include "foundation/text/message_catalogue.h"
#include "foundation/text/translator.h"

// The English variables live in a language source of their own, listed before
// the first translator is made. The resource initialiser is called by name
// from the global namespace, where rcc defines it.
static void InitEditionTextResources() { Q_INIT_RESOURCE(edition_texts); }

namespace edition {
namespace {

// The value is never read; the constant exists so that its initialiser runs, hence maybe_unused.
// C++ runs such an initialiser before main or, at the latest, before the first use of a function
// or variable of this source, so a call to InitEditionTexts always finds the resource registered.
// Code that makes a translator earlier, in the initialiser of another source, cannot count on this
// order, because the order between sources is not fixed.
[[maybe_unused]] const bool kEditionResourcesRegistered = [] {
  // Must come before AddResource: until the initialiser has run, Qt's resource system may not know
  // the paths under ":/", which happens when the resource is linked in from a static library.
  InitEditionTextResources();
  // The directory and the resource name are passed separately, and both are plain strings that the
  // compiler cannot check. Renaming the language source or moving it in the resource file means
  // changing them here too, or entries such as "${ccp_repo} order" lose the source of their
  // variable.
  foundation::TZarelResourceTranslator::AddResource(QStringLiteral(":/languages/edition"),
                                                    QStringLiteral("English_RKKV_lng"));
  // The lambda returns a value only because a variable needs one to be initialised with; that is
  // what lets two statements run at namespace scope.
  return true;
}();

// Written as the program shows them, misspellings included: translations are
// keyed to these very texts. "RepoRecordDateText" keeps its escaped line
// break, which the catalogue turns into one when the text is looked up.
constexpr std::array<TEditionText, 150> kTexts = {{
    // Buy/sell labels of the transaction kinds, text and hint per side.
    {"BuySellNormBText", u"${normal_b}"},
    {"BuySellNormSText", u"${normal_s}"},
    {"BuySellNormBHint", u"${normal_buy}"},
    {"BuySellNormSHint", u"${normal_sell}"},
    {"BuySellRepoBText", u"${ccp_repo_b}"},
    {"BuySellRepoSText", u"${ccp_repo_s}"},
    {"BuySellRepoBHint", u"${ccp_repo_buy}"},
    {"BuySellRepoSHint", u"${ccp_repo_sell}"},
    {"BuySellDepzBText", u"${normal_b}"},
    {"BuySellDepzSText", u"${normal_s}"},
    {"BuySellDepzBHint", u"${normal_buy}"},
    {"BuySellDepzSHint", u"${normal_sell}"},
    {"BuySellDpRpBText", u"${ccp_repo_b}"},
    {"BuySellDpRpSText", u"${ccp_repo_s}"},
    {"BuySellDpRpBHint", u"${ccp_repo_buy}"},
    {"BuySellDpRpSHint", u"${ccp_repo_sell}"},
    {"BuySellSwapBText", u"${normal_s}/${normal_b}"},
    {"BuySellSwapSText", u"${normal_b}/${normal_s}"},
    {"BuySellSwapBHint", u"${normal_sell}/${normal_buy}"},
    {"BuySellSwapSHint", u"${normal_buy}/${normal_sell}"},
    {"BuySellCredBText", u"Loan"},
    {"BuySellCredSText", u"Borrow"},
    {"BuySellCredBHint", u"Loan money"},
    {"BuySellCredSHint", u"Borrow money"},
    // Confirmation phrases: entries, withdrawals and rejections.
    {"ConfirmRpsQuote", u"RPS Quote"},
    {"ConfirmExtRepoQuote", u"${ext_repo} quote"},
    {"ConfirmWdQuote", u"withdraw quote #%s (legacy)"},
    {"ConfirmWdQuotePkt", u"withdraw %d %[quote;quotes] (legacy)"},
    {"ConfirmWdQuotes", u"withdraw quotes (legacy)"},
    {"ConfirmWdOwnQuotes", u"withdraw all own quotes (legacy)"},
    {"ConfirmWdAllQuotes", u"WITHDRAW QUOTES (LEGACY) OF ALL USERS OF THE FIRM"},
    {"ConfirmRpsNegdeal", u"RPS negdeal"},
    {"ConfirmRpsNegdealComplex", u"RPS complex negdeal"},
    {"ConfirmExtRepoNegdeal", u"${ext_repo} negdeal"},
    {"ConfirmExtRepoNegdealComplex", u"${ext_repo} complex negdeal"},
    {"ConfirmWdNegdeal", u"withdraw negdeal #%s"},
    {"ConfirmWdNegdeals", u"withdraw negdeals"},
    {"ConfirmWdOwnNegdeals", u"withdraw all own negdeals"},
    {"ConfirmWdSecNegdeals", u"withdraw negdeals by security"},
    {"ConfirmWdSentNegdeals", u"WITHDRAW NEGDEALS OF ALL USERS OF THE FIRM"},
    {"ConfirmWdRecvNegdeals", u"reject all received negdeals"},
    {"ConfirmWdNegdealPkt", u"withdraw %d %[negdeal;negdeals]"},
    {"ConfirmNegdealReject", u"reject negdeal #%s"},
    {"ConfirmNegdealsReject", u"reject negdeals"},
    {"ConfirmNegdealRejectPkt", u"reject %d %[negdeal;negdeals]"},
    {"ConfirmSwapNegdeal", u"SWAP negdeal"},
    {"ConfirmCreditNegdeal", u"credit negdeal"},
    {"ConfirmSecTransfer", u"transfer order"},
    {"ConfirmSecTransferComplex", u"complex transfer order"},
    {"ConfirmSecTransferChpo", u"security transfer order"},
    {"ConfirmSecTransferWd", u"withdraw transfer order #%s"},
    {"ConfirmMoneyTransfer", u"money transfer order"},
    {"ConfirmExtTrade", u"over the counter trade"},
    {"ConfirmWdExtTrade", u"withdraw over the counter trade #%s"},
    {"ConfirmCcpRepoOrder", u"${ccp_repo} order"},
    {"ConfirmCcpRepoListOrder", u"${ccp_repo} list-order"},
    {"ConfirmCcpRepoNegdeal", u"${ccp_repo} negdeal"},
    {"ConfirmCcpRepoNegdealComplex", u"${ccp_repo} complex negdeal"},
    {"ConfirmCcpDepositOrder", u"deposit in CCP order"},
    {"ConfirmCcpDepositNegdeal", u"deposit in CCP negdeal"},
    {"ConfirmBktRepoNegdeal", u"REPO with basket negdeal"},
    {"ConfirmWdAllHBOrders", u"WITHDRAW ALL ORDERS ON THE MARKET"},
    {"ConfirmWdAllHBQuotes", u"WITHDRAW ALL QUOTES (LEGACY) ON THE MARKET"},
    {"ConfirmWdAllHBNegdeals", u"WITHDRAW ALL NEGDEALS ON THE MARKET"},
    {"ConfirmPrimaryCmpt", u"competitive primary dist. order"},
    {"ConfirmPrimaryNCmpt", u"non-competitive primary dist. order"},
    {"ConfirmPrimaryAgent", u"primary dist. agent order"},
    {"ConfirmPrimary", u"primary dist. order"},
    // Order-packet captions.
    {"PktCcpRepoOrders", u"${ccp_repo} Orders"},
    {"PktQuotes", u"Quotes (legacy)"},
    {"PktNegdeals", u"Negdeals"},
    {"PktExtRepoNegdeals", u"${ext_repo} Negdeals"},
    {"PktCcpRepoNegdeals", u"${ccp_repo} Negdeals"},
    {"PktBktRepoNegdeals", u"REPO with Basket Negdeals"},
    {"PktSecTransfers", u"Security Transfers"},
    {"PktMoneyTransfers", u"Money Transfers"},
    {"PktExtTrades", u"Over the counter Trades"},
    {"PktPrimaryDist", u"Primary dist."},
    {"PktConfirmReports", u"Confirm reports"},
    {"PktCreditNegdeals", u"Credit Negdeals"},
    // Board-selection groups: names and keywords.
    {"BoardNameStocks", u"Stocks"},
    {"BoardKeywordStocks", u"stock"},
    {"BoardNameBonds", u"Bonds"},
    {"BoardKeywordBonds", u"bond"},
    {"BoardNameRps", u"Neg."},
    {"BoardNameRepo", u"REPO"},
    {"BoardKeywordFund", u"Fund"},
    {"BoardKeywordETF", u"ETF"},
    {"BoardNameFunds", u"Funds and ETF"},
    {"BoardNameRpsCcp", u"RPS in CCP"},
    {"BoardNameRepoCcp", u"REPO in CCP"},
    {"BoardNameCentralBank", u"CB"},
    {"BoardKeywordAnonymous", u"Anonymous"},
    {"BoardNameRepoM", u"REPO-M"},
    {"BoardKeywordRepoM", u"REPO-M"},
    // Messages of the handlers, validators, dialogs and renderers.
    {"AuctStatsStatusH", u"Finished"},
    {"ExtTradeEditHint", u"Over the counter trade cancelled. Click \"Restore\" to restore it"},
    {"RegisterExtTrade", u"register"},
    {"CcpDepositLimitBreached", u"The intraday limit on the amount of funds placed was exceeded on the Deposits in CCP market"},
    {"CcpDepositLimitValue", u"Residual %s %s is %s %s"},
    {"CcpDepositLimitOrders", u"order limit"},
    {"CcpDepositLimitPlanned", u"planned T+ limit"},
    {"CcpDepositValueTooLarge", u"The order value is too large"},
    {"CcpDepositValueTooLargeText", u"The value of an order may not exceed %s %s"},
    {"CcpDepositLimitUnchecked", u"The limit on the amount of funds placed on the Deposits in CCP market cannot be checked"},
    {"CcpDepositUnknownSecurity", u"Security %s %s is not found"},
    {"CcpDepositUnknownAccount", u"Trading account %s of firm %s is not found"},
    {"CcpDepositUnknownValue", u"The order value cannot be computed from its quantity"},
    {"RepoTermMismatchMain", u"Enter an order with the REPO term that differ from the standard one for the board?"},
    {"RepoTermMismatchText", u"Taking into account the suspension of trading on this security, the actual REPO term will be %s days."},
    {"BktRepoNegdealNotImpl", u"Operation is not implemented"},
    {"TooManyConfirmTradesM", u"Not more than %d %[trade;trades] can be confirmed at once"},
    {"TooManyConfirmTradesT", u"You've selected %d %[trade;trades]."},
    {"ConfirmConfirmTrades", u"confirm %d %[trade;trades]"},
    {"OprConfirmTradesError", u"All selected trades should belong to the same firm"},
    {"OneNegdealFailedMsg", u"Can't get info for negdeal #%s"},
    {"OneNegdealFailedText", u"Perhaps, you've been excluded from partner list by the negdeal owner"},
    {"PseudoSpread", u"Interproduct spread %s/%s"},
    {"ComplexTransferBadBuySell", u"Only SELL complex transfer orders allowed."},
    {"UserFirmMismatchPktLoad", u"Order entered by a user different from special firm user"},
    {"CcpRepoOrderLSecCodeNull", u"Column '%s' value can't be empty"},
    {"CcpRepoOrderLSecCodeFill", u"Column '%s' value must be empty"},
    {"AcceptPacketExcessMsg", u"Create accept packet?"},
    {"AcceptPacketExcessText", u"Counter order total quantity (%d %[lot;lots]) exceeds the number of securities on your trading account (%d %[lot;lots])."},
    {"DpAuctionStart", u"Dark pool auction (bonds) started"},
    {"DpAuctionStartHint", u"\"Dark pool auctions (bonds)\" table was automatically opened. You can switch this behavior OFF or ON in the \"Signals\" tab of the \"Options\" dialog."},
    {"MMAuctionStart", u"Money market auction started"},
    {"MMAuctionStartHint", u"\"Money market auctions\" table was automatically opened. You can switch this behavior OFF or ON in the \"Signals\" tab of the \"Options\" dialog."},
    {"NoIssuerConcLimitsInfo", u"Issuer Concentration Risks Limits for ${Bankacc} account are not available"},
    {"NoTrdAccInfo", u"Account information is not available"},
    {"InaccurateBondTitle", u"Enter an order for a bond that has inaccurate parameters?"},
    {"InaccurateBondMarks", u"Attention! This security is marked with the following flags:"},
    {"InaccurateBondBadAccrued", u"incorrect accured interest value"},
    {"InaccurateBondNoCoupon", u"no coupon value information"},
    {"InaccurateBondBadFaceValue", u"incorrect face value "},
    {"InaccurateBondCouponChange", u"coupon value has been changed"},
    {"InaccurateBondMeeting", u"general meeting of bondholders"},
    {"InaccurateBondNoFaceValue", u"no face value information"},
    {"InaccurateBondNoAccrued", u"accrued interest is not calculated"},
    {"InaccurateBondBadFixDate", u"the fixing date exceeds the coupon period end date"},
    {"FkOrderLimitBreach", u"Federal Treasury order limits breached"},
    {"FkActivationTimeBreach", u"Activation time must be in the range %s - %s."},
    {"IcebergOrderBreach", u"Iceberg-order parameters breached"},
    {"IcebergVisFactorBreach", u"The visible part must be in range %s-%s%%."},
    {"ExtRepoNegdealRateMain", u"Are you sure to enter negdeal with the rate %s%%?"},
    {"ExtRepoNegdealRateText", u"Warning! The REPO rate exceeds +/-100%"},
    {"RepoRecordDateMain", u"Are you sure to conclude the trade with this security?"},
    {"RepoRecordDateText", u"%s - is the record date for depository commission fee.\\r\\nSсheduled date of charging a commisssion: %s"},
    {"RepoDividendDateText", u"%s - is the record date for dividend paymens."},
    {"RendererAccountHint", u"Trading account: %s"},
}};

// Counts the calls of InitEditionTexts, not the texts. It is a plain int without a lock, so the
// first call has to finish before another thread may call. Being initialised with a constant, it
// is already zero before any code of the program runs, however early the first call comes.
int gInitCount = 0;

}  // namespace

// The span points straight into the constant array, which lives as long as the program, so callers
// may keep it, and the pointers in its entries, without copying. Its length is the array's
// declared size, which is written by hand: an entry too many for that size does not compile, while
// a size larger than the list would leave entries with null pointers at the end. Change the number
// together with the list.
std::span<const TEditionText> EditionTexts() { return kTexts; }

// Call this before the first text is looked up by its key, since the resource initialiser above
// registers only the language source and none of the keys. Repeated calls are allowed, so separate
// start-up paths and tests need not agree on which of them comes first.
void InitEditionTexts() {
  // The old count is tested and then raised: the first call sees 0 and goes on, the second sees 1
  // and returns. As the count rises before the loop, a first call that ends in an exception is not
  // repeated by a later one.
  if (gInitCount++ > 0) return;
  // Fetched once for the whole loop; the catalogue is a singleton shared with the rest of the
  // program, so keys have to be distinct from those registered elsewhere.
  foundation::TConsts& consts = foundation::TConsts::Instance();
  // The two halves of an entry are converted differently. Keys are plain ASCII, for which Latin-1
  // is enough. Texts are UTF-16 literals, so a character outside Latin-1 arrives in the catalogue
  // unchanged. Format marks such as "%s" and "%[trade;trades]", and variables such as
  // "${normal_b}", pass through as ordinary characters; whoever looks a text up has to supply
  // arguments in the order and number of its marks.
  for (const TEditionText& entry : kTexts) consts.SetValue(QString::fromLatin1(entry.Key), QString::fromUtf16(entry.Text));
}

}  // namespace edition
