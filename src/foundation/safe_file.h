// The atomic write of settings files: rtl's, under the names the foundation's
// callers know.
#pragma once

#include "rtl/safe_file.h"

namespace foundation {

using rtl::ScopedSafeWriteFault;
using rtl::WriteFileSafely;

}  // namespace foundation
