/*
 * Holds one unlocked, borrowed pointer for the whole process, which the setter and the scope
 * object overwrite and the accessor asserts before dereferencing.
 */
#include "connection/session/session_prompts.h"

#include "rtl/exceptions.h"

namespace connection {

namespace {

IConnectionPrompts* gPrompts = nullptr;

}  // namespace

IConnectionPrompts& ConnectionPrompts() {
  VYX_ASSERT(gPrompts != nullptr, "No session prompts are installed");
  return *gPrompts;
}

bool ConnectionPromptsInstalled() { return gPrompts != nullptr; }

void SetConnectionPrompts(IConnectionPrompts* Prompts) { gPrompts = Prompts; }

TScopedConnectionPrompts::TScopedConnectionPrompts(IConnectionPrompts* Prompts) : fPrevious(gPrompts) {
  gPrompts = Prompts;
}

// Scopes must end in reverse order: if A ends before the later B, B reinstalls A's prompts.
TScopedConnectionPrompts::~TScopedConnectionPrompts() { gPrompts = fPrevious; }

}  // namespace connection
