// Shared support of the data-window tests: the application on the offscreen platform.
#pragma once

namespace windows::testing {

void EnsureApplication();

}  // namespace windows::testing
