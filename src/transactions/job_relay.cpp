/*
 * Counts each completed job and hands it to the dialog, or frees the relay after the last once the
 * dialog is gone.
 */
#include "transactions/job_relay.h"

namespace transactions::detail {

void TJobRelay::Done(QObject*, connection::TZarelJob* Job) {
  --fInFlight;
  if (fHandler) {
    fHandler(Job);
    return;
  }
  if (fInFlight <= 0) delete this;
}

void TJobRelay::DialogGone() {
  fHandler = nullptr;
  if (fInFlight <= 0) delete this;
}

}  // namespace transactions::detail
