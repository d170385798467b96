// Texts of the deposit service the terminal reads numbers from: board names
// (the withdrawal term) and refusals (the blocking deal's number, from the
// reply parameter or the end of the text). Reading must never crash, a term
// found is a positive number of days whose name starts with its number, and a
// deal number is never negative unless the reply parameter says so.
#include "quotes/deposit_terms.h"

#include <QString>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  // The first byte splits the rest into the reply parameter and the text.
  const size_t split = size > 1 ? 1 + data[0] % size : 1;
  const auto text = [&](size_t From, size_t To) {
    return QString::fromUtf8(reinterpret_cast<const char*>(data + From), static_cast<qsizetype>(To - From));
  };
  const QString on = text(1, split < size ? split : size);
  const QString rest = text(split < size ? split : size, size);

  int days = -1;
  QString name;
  if (quotes::ParseTerm(rest, days, name)) {
    if (days <= 0 || name.isEmpty() || !name[0].isDigit()) std::abort();
  } else if (days != -1 || !name.isEmpty()) {
    std::abort();  // a board name without a term leaves both alone
  }

  bool numeric = false;
  on.toLongLong(&numeric);
  if (!numeric && quotes::RefusalDealNumber(on, rest) < 0) std::abort();
  return 0;
}
