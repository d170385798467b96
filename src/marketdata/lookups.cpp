/*
 * Tells whether a lookup reaches into another market's description; while either side is not
 * linked yet, the answer is false.
 */
#include "marketdata/lookups.h"

#include "marketdata/message.h"

namespace marketdata {

bool TZarelLookup::ExternalLookup() const {
  return LookupMsg != nullptr && fOwner != nullptr && fOwner->Message() != nullptr &&
         LookupMsg->Market() != fOwner->Message()->Market();
}

}  // namespace marketdata
