// The widget tests' start-up, as the program's: the task-dialog prompts are
// the installed session prompts.
#include "connection/dialogs/session_prompt_dialogs.h"

namespace {

const bool kDialogPromptsInstalled = [] {
  connection::InstallSessionPrompts();
  return true;
}();

}  // namespace
