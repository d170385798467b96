// Runs a control's handler so that its error (an unreadable file, a
// transaction that cannot be sent) is reported to the user and never leaves
// the event loop. Used by the dialogs of this layer.
#pragma once

#include <exception>

#include "forms/application.h"

namespace transactions::detail {

template <class F>
void Reported(F&& Handler) {
  try {
    Handler();
  } catch (const std::exception& e) {
    forms::HandleException(e);
  }
}

}  // namespace transactions::detail
