#include "transactions/packet_execution.h"

#include <algorithm>
#include <array>

#include "connection/library/jobs.h"

namespace transactions {

namespace {

constexpr std::array<int32_t, 10> kFatalDerivatives{128, 148, 186, 280, 316, 317, 403, 453, 454, 474};
constexpr std::array<int32_t, 12> kFatalOthers{128, 148, 186, 280, 316, 317, 455, 479, 526, 527, 657, 659};

}  // namespace

bool IsFatalErrorCode(int32_t Code, table::TVyxMarketTypes Markets) {
  if (Markets.Contains(table::mktFO) || Markets.Contains(table::mktCommodity))
    return std::find(kFatalDerivatives.begin(), kFatalDerivatives.end(), Code) != kFatalDerivatives.end();
  return std::find(kFatalOthers.begin(), kFatalOthers.end(), Code) != kFatalOthers.end();
}

bool IsFatalResult(const connection::TZarelJob* Job, table::TVyxMarketTypes Markets) {
  if (!Job || Job->Success()) return false;
  return IsFatalErrorCode(Job->ErrorMsgCode(), Markets);
}

bool TProgressThrottle::Pass(TClock::time_point Now) {
  if (fLast && Now - *fLast < kInterval) {
    fPending = true;
    return false;
  }
  fLast = Now;
  fPending = false;
  return true;
}

}  // namespace transactions
