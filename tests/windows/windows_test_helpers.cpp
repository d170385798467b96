#include "windows_test_helpers.h"

#include "forms/forms_test_helpers.h"

namespace windows::testing {

// The terminal's own application object, shared with the import dialogs' tests
// of this binary: a second application object beside it would replace Qt's
// global state for the rest of the run.
void EnsureApplication() { EnsureFormsApplication(); }

}  // namespace windows::testing
