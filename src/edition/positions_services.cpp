/*
 * Holds one borrowed pointer to the installed positions module; callers replace it, test it, or
 * fetch it through an accessor that asserts it is set.
 */
#include "edition/positions_services.h"

#include "rtl/exceptions.h"

namespace edition {
namespace {

IPositionsServices* gPositions = nullptr;

}  // namespace

void SetPositionsServices(IPositionsServices* Services) { gPositions = Services; }

IPositionsServices& PositionsServices() {
  VYX_ASSERT(gPositions != nullptr, "No positions module installed");
  return *gPositions;
}

bool PositionsServicesInstalled() { return gPositions != nullptr; }

}  // namespace edition
