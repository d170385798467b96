// When two parameter values count as "the same", and the canonical text of a
// Variant: the locale-independent form in which parameter values are written
// to XML and kept in settings, read back by CanonicalTextToVar.
#pragma once

#include "rtl/variant.h"

#include <QString>

namespace table {

// Same value after converting b to the kind of a (when both hold a value and
// their kinds differ). Empty equals only empty, null only null; a failed
// conversion or comparison counts as different. Never raises.
bool SafeVarSameValue(const rtl::Variant& A, const rtl::Variant& B);

// Neither empty nor null.
bool VarHasValue(const rtl::Variant& V);

// "" for empty and null; floats in the general form with "." ("0.1", "12.5");
// Booleans "1"/"0"; date-times "yyyy-mm-ddThh:nn:ss", "yyyy-mm-dd" at midnight
// and "hh:nn:ss" when the day part is 0 or less, milliseconds dropped; any
// other kind its ordinary text.
QString VarToCanonicalText(const rtl::Variant& V);

// The empty text gives null. Dates "yyyy-mm-dd" (or with "."), optionally
// followed by a blank or "T" and "hh:nn:ss", and "%today%" give date-times; a
// time alone gives a time of day; a number gives an Integer when it fits 32
// bits, else a Double. Whatever does not read back to exactly the same text
// stays text. Never raises.
rtl::Variant CanonicalTextToVar(const QString& S);

// The general floating form with precision significant digits, "." as the
// decimal separator and no thousands separator.
QString FormatCanonicalFloat(int Precision, long double X);

}  // namespace table
