// What a client's job queue asks of the worker that runs its jobs: take a job,
// revoke or clear waiting ones, and count them. The worker thread implements it;
// a client's queue borrows it for its whole life, so whoever composes the queue
// names the worker, and a queue without one does not compile.
// Threading: user-interface thread only, as the queue.
#pragma once

#include <memory>

#include "connection/library/jobs.h"

namespace connection {

class IZynJobWorker {
public:
  virtual ~IZynJobWorker() = default;
  // Takes the job; false when it was refused (and freed or reported).
  virtual bool AddJob(std::unique_ptr<TZarelJob> aJob) = 0;
  // Frees waiting jobs that may be cancelled, of the kind and, when given, of
  // that handler; only the last one unless aRevokeAll. The number freed.
  virtual int RevokeJob(TZarelJobType aJobType, const TZarelJobDoneEvent* aOnDone, bool aRevokeAll) = 0;
  // Removes every waiting job (ClearAllJobs) or every one that may be cancelled.
  virtual void ClearJobQueue(bool ClearAllJobs) = 0;
  virtual int JobCount() const = 0;
};

// A worker that runs nothing: a job handed over is freed unrun, and there is
// never a waiting job to revoke, clear or count. For a client composed without
// a worker thread, and for tests that keep the jobs themselves.
class TNullZynJobWorker : public IZynJobWorker {
public:
  bool AddJob(std::unique_ptr<TZarelJob>) override { return false; }
  int RevokeJob(TZarelJobType, const TZarelJobDoneEvent*, bool) override { return 0; }
  void ClearJobQueue(bool) override {}
  int JobCount() const override { return 0; }
};

}  // namespace connection
