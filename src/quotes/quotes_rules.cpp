/*
 * Answers which dialog, transaction and order types fit an RFQ or quote, working from plain values
 * passed in and keeping nothing between calls. Where a dialog is chosen, the CCP REPO bit is
 * tested before the REPO bit, so a board with both is treated as CCP. The remaining functions
 * build a confirmation text and read or set single parameters.
 */
#include "quotes/quotes_rules.h"

#include "foundation/text/message_catalogue.h"
#include "rtl/format.h"
#include "table/params.h"

namespace quotes {

namespace {
QString Latin(const char* Text) { return QString::fromLatin1(Text); }
// An empty text gives the null character, which matches none of the letters compared below, so
// callers need no length check.
QChar First(const QString& Text) { return Text.isEmpty() ? QChar() : Text.at(0); }
}  // namespace

bool QuotesAllowed(foundation::TFirmKind FirmKind, const QString& RoleName) {
  return FirmKind != foundation::fkCorporate || RoleName == QLatin1String(kCorporateQuotesRole);
}

bool QuotesRoleRefuses(const QString& Category, const QString& ActionName, bool QuotesAllowedToRole) {
  if (QuotesAllowedToRole) return false;
  return Category.endsWith(QLatin1String(".Quote")) || ActionName == QLatin1String("RfqExtRepo") ||
         ActionName == QLatin1String("RfqCcpRepo");
}

bool RfqAcceptAllowed(bool Corporate, uint32_t OrderMethods, const QString& BuySell, const QString& IsOpenRepo,
                      char16_t InstrumentType) {
  if (!Corporate) return true;
  // An empty IsOpenRepo counts as not open. A board with both bits (0x200400) that fails here, say
  // for a sell, can still pass the next test when the instrument is a credit one.
  if ((OrderMethods & kOmCcpRepo) && First(BuySell) == u'B' && First(IsOpenRepo) != u'Y') return true;
  return (OrderMethods & kOmRepo) && InstrumentType == kCreditInstrument;
}

QString RfqEntryDialogClass(uint32_t OrderMethods, bool Corporate, char16_t InstrumentType, const QString& BuySell,
                            bool* SetDepositNo) {
  if (SetDepositNo) *SetDepositNo = false;
  if (OrderMethods & kOmCcpRepo) {
    if (!Corporate && InstrumentType != kCreditInstrument) return Latin("TdlgTransRfqCcpRepo");
    // Reached by a corporate firm, or by another firm with a credit instrument; a direction other
    // than S, even an empty one, means withdrawal.
    if (First(BuySell) == u'S') return Latin("TdlgTransRfqCcpDeposit");
    if (SetDepositNo) *SetDepositNo = true;
    return Latin("TdlgTransRfqCcpDepositWd");
  }
  if (!(OrderMethods & kOmRepo)) return Latin("TdlgTransRfqRequest");
  return Latin(InstrumentType == kCreditInstrument ? "TdlgTransRfqCredit" : "TdlgTransRfqExtRepo");
}

TRfqAcceptChoice RfqAcceptChoice(uint32_t OrderMethods, bool Corporate, char16_t InstrumentType) {
  if (OrderMethods & kOmCcpRepo)
    return {Latin(Corporate ? "TdlgTransRfqAcceptCcpDeposit" : "TdlgTransRfqAcceptCcpRepo"),
            Latin("aux:QUOTE_REPO_CCP_NEGDEAL"), false};
  if (OrderMethods & kOmRepo) {
    if (InstrumentType == kCreditInstrument)
      return {Latin("TdlgTransRfqAcceptCredit"), Latin("aux:QUOTE_CREDIT_NEGDEAL"), false};
    return {Latin("TdlgTransRfqAcceptExtRepo"), Latin("aux:QUOTE_REPO_NEGDEAL"), false};
  }
  // Zero means an unknown board and falls through to the last return; a value such as 0x1 has
  // methods but neither REPO bit, so it raises.
  if (OrderMethods != 0)
    throw table::EVyxError(rtl::Format("Unsupported ordermethods in accept (0x%x)", OrderMethods));
  return {QString(), QString(), true};
}

void AddQuoteOrderTypes(QStringList& List, uint32_t OrderMethods, const QString& WindowCode) {
  const bool noWindow = WindowCode.isEmpty();
  if (OrderMethods == 0 && (noWindow || WindowCode == QLatin1String("QuoteSentQuotes") ||
                            WindowCode == QLatin1String("QuoteSentQuotesByInstrument")))
    List << Latin("aux:QUOTE");
  if ((OrderMethods & (kOmCcpRepo | kOmRepo)) && (noWindow || WindowCode == QLatin1String("RfqSentRequests")))
    List << Latin("aux:QUOTE_REPO");
}

QString ComposeConfirmation(const QString& Pattern, const QStringList& Names, int Count) {
  // The plural groups belong to the pattern: chosen before any name goes in,
  // so a name's brackets stay as they are.
  const QString pattern = foundation::Pluralize(Pattern, Count);
  QString out;
  out.reserve(pattern.size() + 32);
  int name = 0;
  for (qsizetype i = 0; i < pattern.size(); ++i) {
    const QChar c = pattern.at(i);
    if (c != u'%') {
      out += c;
      continue;
    }
    const QStringView rest = QStringView(pattern).mid(i + 1);
    // Tested before the plain percent case: otherwise "%%d" would come out as "%d" instead of the
    // count.
    if (rest.startsWith(u"%d")) {
      out += QString::number(Count);
      i += 2;
    } else if (rest.startsWith(u'd')) {
      out += QString::number(Count);
      i += 1;
    } else if (rest.startsWith(u's')) {
      // value() gives an empty string once the names run out, so a surplus %s adds nothing and
      // reads nothing out of range.
      out += Names.value(name++);
      i += 1;
    } else if (rest.startsWith(u'%')) {
      out += u'%';
      i += 1;
    } else {
      out += c;
    }
  }
  return out;
}

void SetExtendedModeFromBookBuilding(table::TVyxParams* Params) {
  if (!Params) return;
  const rtl::Variant time = Params->Get(Latin("BOOKBUILDINGTIME"));
  if (time.IsEmpty() || time.IsNull() || time.ToString().isEmpty()) return;
  Params->Put(Latin("ENABLEEXTCAPABILITIES"), rtl::Variant(Latin("Y")));
}

bool ExtRefInteger(const QString& ExtRef, int64_t& Value) {
  bool ok = false;
  const qlonglong number = ExtRef.trimmed().toLongLong(&ok);
  // Value is written only on success: " 42 " gives 42, while "42A", an empty text or a number
  // beyond 64 bits returns false and leaves it alone.
  if (ok) Value = number;
  return ok;
}

}  // namespace quotes
