/*
 * Compares texts through two ICU collators, one that tells case apart and one that does not. Both
 * are opened on the first comparison for ICU's default locale at that moment, so a later change of
 * the default has no effect. Both CollateText overloads end in the same ucol_strcoll call.
 */
#include "rtl/collation.h"

#include "rtl/exceptions.h"

#include <unicode/ucol.h>
#include <unicode/uloc.h>

#include <cstring>

namespace rtl {

namespace {

class Collators {
public:
  Collators() {
    const char* name = uloc_getDefault();
    // The C and POSIX locales say nothing about language: use the neutral
    // order rather than ICU's POSIX tailoring, which puts all capitals first.
    if (!name || std::strncmp(name, "en_US_POSIX", 11) == 0 || std::strcmp(name, "c") == 0) name = "";
    // At tertiary strength case only breaks ties: "Ab" still sorts before "ac".
    fCaseSensitive = Open(name, UCOL_TERTIARY);
    fNoCase = Open(name, UCOL_SECONDARY);
  }
  ~Collators() {
    ucol_close(fCaseSensitive);
    ucol_close(fNoCase);
  }
  const UCollator* Get(bool CaseSensitive) const { return CaseSensitive ? fCaseSensitive : fNoCase; }

private:
  static UCollator* Open(const char* Locale, UCollationStrength Strength) {
    UErrorCode status = U_ZERO_ERROR;
    UCollator* c = ucol_open(Locale, &status);
    if (U_FAILURE(status) || !c) {
      // ICU functions do nothing when handed a failed status, so it must be reset before the root
      // locale is tried.
      status = U_ZERO_ERROR;
      c = ucol_open("", &status);
    }
    VYX_ASSERT(c != nullptr && U_SUCCESS(status), "No collator for the root locale");
    ucol_setStrength(c, Strength);
    return c;
  }
  UCollator* fCaseSensitive = nullptr;
  UCollator* fNoCase = nullptr;
};

const Collators& TheCollators() {
  // Initialisation of a local static is thread-safe, so the first comparison may come from any
  // thread.
  static const Collators collators;
  return collators;
}

}  // namespace

int CollateText(const char16_t* A, int LenA, const char16_t* B, int LenB, bool CaseSensitive) {
  const UCollationResult r = ucol_strcoll(TheCollators().Get(CaseSensitive), reinterpret_cast<const UChar*>(A), LenA,
                                          reinterpret_cast<const UChar*>(B), LenB);
  return r == UCOL_LESS ? -1 : (r == UCOL_GREATER ? 1 : 0);
}

int CollateText(QStringView A, QStringView B, bool CaseSensitive) {
  // Lengths are passed explicitly, so a view into a longer text needs no terminating zero.
  return CollateText(reinterpret_cast<const char16_t*>(A.utf16()), int(A.size()),
                     reinterpret_cast<const char16_t*>(B.utf16()), int(B.size()), CaseSensitive);
}

}  // namespace rtl
