// The completion handler of the transactions a dialog submits. The facade
// keeps no owner with a job, so a completion may arrive after the dialog is
// freed (a run stopped, or the dialog closed offline, with transactions in
// flight): the relay outlives its dialog until the last of them is back and
// drops what comes for a dialog that is gone. A job the session drops without
// completing leaves the relay behind. User-interface thread only.
#pragma once

#include <functional>

class QObject;

namespace connection {
class TZarelJob;
}

namespace transactions::detail {

class TJobRelay {
public:
  using THandler = std::function<void(connection::TZarelJob* Job)>;

  explicit TJobRelay(THandler Handler) : fHandler(std::move(Handler)) {}

  void Sent() { ++fInFlight; }
  void Unsent() { --fInFlight; }
  int InFlight() const { return fInFlight; }
  // The completion the facade calls.
  void Done(QObject* Sender, connection::TZarelJob* Job);
  // The dialog is going; the relay frees itself now or with its last completion.
  void DialogGone();

private:
  THandler fHandler;
  int fInFlight = 0;
};

}  // namespace transactions::detail
