// Texts of the deposit service read as numbers: the withdrawal term a
// deposit board's name carries ("GC deposit 2 weeks", "Депозит 1 нед."), and
// the number of the negotiated deal that blocks a withdrawal, named by the
// refusal's reply parameter or at the end of its text. Pure functions of their
// arguments; any thread.
#pragma once

#include <QString>
#include <cstdint>

namespace quotes {

// The term of a board name: the first run of digits, then (after blanks) a
// run of letters and dots as its unit, looked up without regard to case and
// without a trailing dot among the day, week, month and year words; a unit
// outside them counts days. TermName is the number and the unit as written
// ("1 нед." keeps its dot). True when Days is above 0; Days and TermName
// are left alone otherwise, as they are for a term too long to count.
bool ParseTerm(const QString& BoardName, int& Days, QString& TermName);

// The deal a refusal names: OnParam when it is a whole number, else the last
// run of digits in ErrorText (its error prefix already removed); 0 when
// neither gives one that fits.
int64_t RefusalDealNumber(const QString& OnParam, const QString& ErrorText);

}  // namespace quotes
