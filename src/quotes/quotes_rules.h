// The decisions of the quotes module that depend only on values: which RFQ
// entry and accept dialog suits a board, which received RFQs a corporate firm
// may accept, which users have quotes at all, the order types a row offers
// and the confirmation texts of the mass withdrawals. The module feeds them
// from the trading session; tests feed them tables. No state, any thread.
#pragma once

#include <QString>
#include <QStringList>
#include <cstdint>

#include "foundation/rights/access_manager.h"
#include "table/error.h"

namespace table {
class TVyxParams;
}  // namespace table

namespace quotes {

// Board order-method bits the quotes module acts on.
inline constexpr uint32_t kOmRepo = 0x400;
inline constexpr uint32_t kOmCcpRepo = 0x200000;

// The instrument type of a credit (or deposit) security.
inline constexpr char16_t kCreditInstrument = u'Z';

// The role of a corporate member that keeps quotes.
inline constexpr const char* kCorporateQuotesRole = "CorporateFK";

// Quotes are allowed to a role unless the firm is a corporate member and the
// role is not the corporate quotes role.
bool QuotesAllowed(foundation::TFirmKind FirmKind, const QString& RoleName);

// The quotes role refuses the action to a user without quotes: the actions
// and windows of the quote categories (".Quote") and the two REPO RFQ
// entries; everything else is left to the deposit module's verdict.
bool QuotesRoleRefuses(const QString& Category, const QString& ActionName, bool QuotesAllowedToRole);

// A received RFQ a firm may accept: any for a firm that is not a corporate
// member; a corporate member only a buy CCP REPO RFQ that is not an open
// REPO, or a REPO RFQ of a credit security.
bool RfqAcceptAllowed(bool Corporate, uint32_t OrderMethods, const QString& BuySell, const QString& IsOpenRepo,
                      char16_t InstrumentType);

// The RFQ entry dialog class for a board, the firm kind, the RFQ instrument
// type and the direction. SetDepositNo tells that the dialog is a deposit
// withdrawal, whose DEPOSITNO comes from the RFQ's EXTREF.
QString RfqEntryDialogClass(uint32_t OrderMethods, bool Corporate, char16_t InstrumentType, const QString& BuySell,
                            bool* SetDepositNo = nullptr);

// The accept dialog class and transaction of a received RFQ; Unknown when the
// board is not known to the trading session (no order methods): the caller
// warns and opens nothing. Other boards without REPO bits raise EVyxError
// "Unsupported ordermethods in accept (0x%x)".
struct TRfqAcceptChoice {
  QString DialogClass;
  QString Transaction;
  bool Unknown = false;
};
TRfqAcceptChoice RfqAcceptChoice(uint32_t OrderMethods, bool Corporate, char16_t InstrumentType);

// Appends the quote transactions a row of a board offers: "aux:QUOTE" for a
// board the trading session does not know (no window or a sent-quotes
// window), "aux:QUOTE_REPO" for a REPO or CCP REPO board (no window or the
// sent-RFQs window). WindowCode is empty without a window.
void AddQuoteOrderTypes(QStringList& List, uint32_t OrderMethods, const QString& WindowCode);

// The text of a mass-withdrawal confirmation. Pattern is the module's text:
// its plural groups are chosen for Count, each "%s" takes the next of Names
// and each "%d" or "%%d" the count. Names are outside text (security, board
// and firm names of the trading system) and are inserted as they are: a "%"
// in them is never read as a placeholder. The result holds no placeholders.
QString ComposeConfirmation(const QString& Pattern, const QStringList& Names, int Count);

// Sets ENABLEEXTCAPABILITIES to "Y" when the parameters' BOOKBUILDINGTIME is
// not empty: an RFQ that had a book-building period is copied in extended mode.
void SetExtendedModeFromBookBuilding(table::TVyxParams* Params);

// The integer an EXTREF holds, when it holds one.
bool ExtRefInteger(const QString& ExtRef, int64_t& Value);

}  // namespace quotes
