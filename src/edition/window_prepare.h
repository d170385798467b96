// What the edition's main window does to a table window before it opens (the
// columns of the holdings windows, the filters of corporate and treasury
// users, an administrator's auctions), the cursor the security description
// opens on, and the rules of the bank-account filter and the tool-bar menu.
// The window's handlers (window_prepare.cpp) apply these; the rules here take
// plain values so that they can be checked on their own.
// User-interface thread only.
#pragma once

#include <QString>
#include <QStringList>

namespace table {
class TVyxRecord;
}  // namespace table

namespace edition {

// Text without the first occurrence of Part, ignoring case; Text when it has none.
QString RemoveFirstPart(const QString& Text, const QString& Part);
// Text with the first occurrence of Part, ignoring case, replaced by With.
QString ReplaceFirstPart(const QString& Text, const QString& Part, const QString& With);

// The holdings windows of a table with trading accounts show no depository
// account: the firm-use flag moves before the unified pool instead. Fields
// is the window's column list, Order its sort order.
void RearrangeHoldingsColumns(QStringList& Fields, QString& Order);

// A security-description row of a security quoted in percent that is neither
// a state bond nor a bond of another kind the accrued interest does not cover.
bool AccruedInterestShown(table::TVyxRecord* SecUniqRow);
// An unsettled trade of type 'j' with interest periods.
bool HasPercentPeriods(table::TVyxRecord* UsTradeRow);

// The filter action's caption: the designed one, and while the filter is on
// the account chosen after a blank.
QString BankAccFilterCaption(const QString& Designed, bool FilterOn, const QString& LookupText);

}  // namespace edition
