// The jobs of one client that wait for its worker: held back while the session
// is not connected, handed to the worker by kind, counted while a caller waits
// for them (busy cursor), and announced to listeners when appended and done.
// Threading: user-interface thread only; the worker's own queue takes its lock.
// A listener that raises is skipped; the others are still told.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <vector>

#include "connection/library/job_worker.h"
#include "connection/session/client.h"

namespace marketdata {
class TZarelIface;
}

namespace connection {

class TZynJobQueue : public IZynJobQueue {
public:
  // Told of every job: when appended (before the queue decides) and when done.
  class IJobListener {
  public:
    virtual ~IJobListener() = default;
    virtual void JobAppended(TZarelJob& Job) = 0;
    virtual void JobDone(TZarelJob& Job) = 0;
  };

  // The worker borrowed for the queue's whole life: the client's worker thread,
  // or a null worker for a client composed without one.
  explicit TZynJobQueue(IZynJobWorker& aWorker);
  // Frees the waiting jobs without touching the worker.
  ~TZynJobQueue() override;

  // Tells the listeners, then decides with Mode; whether the job went to the
  // worker. A waitable transaction handed over counts in WaitableCount.
  bool Append(std::unique_ptr<TZarelJob> Job, TJobAddMode Mode = jamLast);
  // The decision by kind alone (no listeners, no count): re-queued and
  // deferred jobs come here.
  bool Decide(std::unique_ptr<TZarelJob> Job, TJobAddMode Mode);
  // Frees waiting jobs that may be cancelled, of the kind and (when its code is
  // set) of the handler, newest first; only the first one unless RevokeAll,
  // which also revokes the worker's own matching jobs. The number freed.
  int InterruptJob(TZarelJobType aJobType, const TZarelJobDoneEvent& aOnDone, bool aRevokeAll);
  void NotifyJobDone(TZarelJob& Job);
  void AppendJobListener(IJobListener* Listener);
  void RemoveJobListener(IJobListener* Listener);
  void ResetListeners();
  void SetMarket(marketdata::TZarelIface* Iface) { fMarket = Iface; }
  marketdata::TZarelIface* Market() const { return fMarket; }
  marketdata::TZarelClientState State() const { return fState; }

  int PendingCount() const;
  int WaitingCount() const { return static_cast<int>(fJobs.size()); }
  const TZarelJob* WaitingJob(int Index) const { return fJobs[static_cast<size_t>(Index)].get(); }
  bool Waiting() const { return fWaitableCount > 0; }
  int WaitableCount() const { return fWaitableCount; }
  // Negative values and the same value are ignored; the busy cursor shows
  // while the count is positive.
  void SetWaitableCount(int Value);
  // Shows (true) or restores (false) the busy cursor; the application's
  // override cursor by default.
  std::function<void(bool Busy)> ShowBusyCursor;

  // IZynJobQueue: jamDefault is the public Append, the others the decision.
  void Add(std::unique_ptr<TZarelJob> Job, TJobAddMode Mode) override;
  void ReleaseWaiting() override;
  void Clear(bool ClearThreadQueue) override;
  void JobDone(TZarelJob& Job) override { NotifyJobDone(Job); }
  void SetState(marketdata::TZarelClientState State) override;
  void DropListeners() override { ResetListeners(); }

private:
  bool CountsAsWaitable(const TZarelJob& Job) const;
  void ShowCursor(bool Busy);
  void ToWorker(std::unique_ptr<TZarelJob> Job);

  std::deque<std::unique_ptr<TZarelJob>> fJobs;
  std::vector<IJobListener*> fJobListeners;
  int fWaitableCount = 0;
  IZynJobWorker& fWorker;
  marketdata::TZarelClientState fState = marketdata::mcsDisconnected;
  marketdata::TZarelIface* fMarket = nullptr;
  bool fCursorShown = false;
};

}  // namespace connection
