/*
 * Sorts each job by its kind and the session state: it goes to the worker at once, waits in fJobs
 * or, for a refresh, is dropped. Append tells the listeners and then calls Decide; ReleaseWaiting
 * later hands over what waits. Transactions whose caller waits raise a count on their way to the
 * worker and NotifyJobDone lowers it; that count drives the busy cursor. SetState sets the state
 * Decide reads but does not itself release waiting jobs.
 */
#include "connection/session/job_queue.h"

#include <QCursor>
#include <QGuiApplication>
#include <algorithm>

namespace connection {

namespace {

void DefaultBusyCursor(bool Busy) {
  // The cast also yields null when no application exists, so nothing is shown then.
  if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance())) return;
  if (Busy)
    QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
  else
    QGuiApplication::restoreOverrideCursor();
}

}  // namespace

TZynJobQueue::TZynJobQueue(IZynJobWorker& aWorker) : fWorker(aWorker) {}

TZynJobQueue::~TZynJobQueue() {
  // The cursor must not stay busy after the queue is gone.
  if (fCursorShown) ShowCursor(false);
}

void TZynJobQueue::ToWorker(std::unique_ptr<TZarelJob> Job) {
  fWorker.AddJob(std::move(Job));
}

bool TZynJobQueue::Append(std::unique_ptr<TZarelJob> Job, TJobAddMode Mode) {
  for (IJobListener* listener : std::vector<IJobListener*>(fJobListeners)) {
    // One listener's failure must not keep the job from the others or the queue.
    try {
      listener->JobAppended(*Job);
    } catch (...) {
    }
  }
  // Read before Decide, which takes the job over; Job is null afterwards.
  const bool waitable = CountsAsWaitable(*Job);
  const bool toWorker = Decide(std::move(Job), Mode == jamDefault ? jamLast : Mode);
  if (toWorker && waitable) SetWaitableCount(fWaitableCount + 1);
  return toWorker;
}

bool TZynJobQueue::Decide(std::unique_ptr<TZarelJob> Job, TJobAddMode Mode) {
  const bool connected = fState == marketdata::mcsConnected;
  bool toWorker = false;
  switch (Job->JobType()) {
    case mjtConnect:
    case mjtExecute:
      // The worker cancels a transaction it cannot run (2031), so its callback still runs.
      toWorker = true;
      break;
    case mjtSelectBoards:
    case mjtExtData:
    case mjtClearJobQueue:
    case mjtCertInfo:
      toWorker = connected;
      break;
    case mjtDisconnect:
    case mjtGoOffline:
      // Behind the waiting jobs, so that these still run first.
      toWorker = connected && fJobs.empty();
      break;
    case mjtLoadTable:
    case mjtCloseTable:
    case mjtDelayedLoadTable:
      // One waiting job is enough to hold these back, so a load does not reach the worker ahead of
      // jobs already waiting.
      toWorker = connected && fMarket && fJobs.empty();
      break;
    // A dropped refresh is freed on return, so false here does not mean that it waits.
    case mjtRefresh:
      // A refresh that cannot run now is worthless later.
      if (!(connected && fMarket && fJobs.empty())) return false;
      toWorker = true;
      break;
  }
  if (toWorker) {
    ToWorker(std::move(Job));
    return true;
  }
  if (Mode == jamFirst)
    fJobs.push_front(std::move(Job));
  else
    fJobs.push_back(std::move(Job));
  return false;
}

void TZynJobQueue::Add(std::unique_ptr<TZarelJob> Job, TJobAddMode Mode) {
  if (Mode == jamDefault)
    Append(std::move(Job), jamLast);
  else
    Decide(std::move(Job), Mode);
}

// Hands over front to back without asking Decide, so state and market are not checked here and the
// waitable count stays as it is.
void TZynJobQueue::ReleaseWaiting() {
  while (!fJobs.empty()) {
    std::unique_ptr<TZarelJob> job = std::move(fJobs.front());
    fJobs.pop_front();
    ToWorker(std::move(job));
  }
}

void TZynJobQueue::Clear(bool ClearThreadQueue) {
  fJobs.clear();
  if (ClearThreadQueue) fWorker.ClearJobQueue(false);
}

int TZynJobQueue::InterruptJob(TZarelJobType aJobType, const TZarelJobDoneEvent& aOnDone, bool aRevokeAll) {
  int count = 0;
  // erase returns the element after the removed one, so the next --it lands on its predecessor: of
  // four jobs, erasing index 2 continues at index 1.
  for (auto it = fJobs.end(); it != fJobs.begin();) {
    --it;
    const TZarelJob& job = **it;
    if (!job.CanCancel() || job.JobType() != aJobType || (aOnDone && !(job.OnDone() == aOnDone))) continue;
    it = fJobs.erase(it);
    ++count;
    if (!aRevokeAll) return count;
  }
  if (aRevokeAll) count += fWorker.RevokeJob(aJobType, aOnDone ? &aOnDone : nullptr, true);
  return count;
}

// Append and NotifyJobDone both ask this, so the answer must stay the same over a job's life or
// the count drifts.
bool TZynJobQueue::CountsAsWaitable(const TZarelJob& Job) const {
  if (Job.JobType() != mjtExecute || !Job.OnDone()) return false;
  const auto* execute = dynamic_cast<const TZarelExecuteJob*>(&Job);
  return !execute || !execute->Flags().Contains(mjfNotWaitable);
}

void TZynJobQueue::NotifyJobDone(TZarelJob& Job) {
  for (IJobListener* listener : std::vector<IJobListener*>(fJobListeners)) {
    try {
      listener->JobDone(Job);
    } catch (...) {
      // As when appended: the other listeners are still told.
    }
  }
  if (CountsAsWaitable(Job)) SetWaitableCount(fWaitableCount - 1);
}

void TZynJobQueue::AppendJobListener(IJobListener* Listener) {
  if (Listener && std::find(fJobListeners.begin(), fJobListeners.end(), Listener) == fJobListeners.end())
    fJobListeners.push_back(Listener);
}

void TZynJobQueue::RemoveJobListener(IJobListener* Listener) {
  fJobListeners.erase(std::remove(fJobListeners.begin(), fJobListeners.end(), Listener), fJobListeners.end());
}

// Without a market Decide holds back table loads and drops refreshes until SetMarket gives one
// again.
void TZynJobQueue::ResetListeners() {
  fJobListeners.clear();
  fMarket = nullptr;
}

int TZynJobQueue::PendingCount() const {
  return WaitingCount() + fWorker.JobCount();
}

// Only crossings of zero touch the cursor: 0 to 1 shows it, 1 to 2 does nothing, 1 to 0 restores
// it. Qt stacks override cursors, so each show needs one restore.
void TZynJobQueue::SetWaitableCount(int Value) {
  if (Value < 0 || Value == fWaitableCount) return;
  const int old = fWaitableCount;
  fWaitableCount = Value;
  if (Value == 0 && fCursorShown) {
    fCursorShown = false;
    ShowCursor(false);
  } else if (old == 0 && !fCursorShown) {
    fCursorShown = true;
    ShowCursor(true);
  }
}

void TZynJobQueue::ShowCursor(bool Busy) {
  if (ShowBusyCursor)
    ShowBusyCursor(Busy);
  else
    DefaultBusyCursor(Busy);
}

// The count restarts at 0; a transaction reported done right after that would give -1, which
// SetWaitableCount ignores.
void TZynJobQueue::SetState(marketdata::TZarelClientState State) {
  fState = State;
  SetWaitableCount(0);
}

}  // namespace connection
