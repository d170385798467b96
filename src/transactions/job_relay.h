// The receiver of a facade's completions for a window that may be freed while
// its jobs are in flight (a lost connection lets the user close it, a stopped
// run leaves jobs out): the relay outlives the window until the last of them
// is back, and drops what comes for a window that is gone. A job the session
// drops without completing leaves the relay behind. User-interface thread only.
#pragma once

namespace transactions::detail {

template <class TWindow>
class TJobRelay {
public:
  explicit TJobRelay(TWindow* Window) : fWindow(Window) {}
  virtual ~TJobRelay() = default;
  TJobRelay(const TJobRelay&) = delete;
  TJobRelay& operator=(const TJobRelay&) = delete;

  void Sent() { ++fInFlight; }
  void Unsent() { --fInFlight; }
  int InFlight() const { return fInFlight; }

  // The window is going; the relay frees itself now or with its last completion.
  void WindowGone() {
    fWindow = nullptr;
    if (fInFlight <= 0) delete this;
  }

protected:
  // One job is back: the window to tell, or nullptr when it is gone, in
  // which case the relay may have freed itself and must not be touched.
  TWindow* Arrived() {
    --fInFlight;
    if (fWindow) return fWindow;
    if (fInFlight <= 0) delete this;
    return nullptr;
  }

private:
  TWindow* fWindow;
  int fInFlight = 0;
};

}  // namespace transactions::detail
