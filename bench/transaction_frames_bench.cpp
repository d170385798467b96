// The frame protocol's walk: 10,000 code-5 notifications (a frame changed)
// to 40 frames nested three deep (4 frames on the form, 3 in each, 2 in each
// of those; every frame holds an edit), in creation order and in tab order,
// against the floor: the same virtual step called over a vector of the frames
// prepared once in walk order. Target: within 3 times the floor, and no heap
// allocation per walk (allocs/walk counts every operator new of the walks).
// Measured: both orders about 2.05 times the floor, no allocation per walk
// (the order of the frames is kept between walks and made anew only when the
// dialog's widgets change).
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QLineEdit>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <vector>

#include "ratio_reporter.h"
#include "transactions/transaction_dialog.h"
#include "transactions/transaction_frame.h"

namespace {
std::atomic<int64_t> gAllocations{0};
}  // namespace

void* operator new(size_t Size) {
  gAllocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(Size ? Size : 1)) return p;
  throw std::bad_alloc();
}
void operator delete(void* P) noexcept { std::free(P); }
void operator delete(void* P, size_t) noexcept { std::free(P); }

using namespace transactions;

namespace {

constexpr int kNotifications = 10'000;

class CountingFrame : public TfrmBaseTransaction {
public:
  explicit CountingFrame(QWidget* Parent) : TfrmBaseTransaction(Parent) { new QLineEdit(this); }
  void FrameChanged(TfrmBaseTransaction*, QObject*) override { ++Calls; }
  int64_t Calls = 0;
};

class NestedDialog : public TdlgBaseTransaction {
public:
  explicit NestedDialog(const TTransactionDialogArgs& Args) : TdlgBaseTransaction(Args) {
    for (int i = 0; i < 4; ++i) {
      auto* top = Add(this);
      for (int j = 0; j < 3; ++j) {
        auto* middle = Add(top);
        for (int k = 0; k < 2; ++k) Add(middle);
      }
    }
  }
  std::vector<CountingFrame*> Frames;

private:
  CountingFrame* Add(QWidget* Parent) {
    auto* frame = new CountingFrame(Parent);
    Frames.push_back(frame);
    return frame;
  }
};

NestedDialog* MakeDialog(TdlgBaseTransaction::TIterationOrder Order) {
  static const TTransactionDialogClass* cls = RegisterTransactionDialog<NestedDialog>(QStringLiteral("TdlgNested"));
  auto* dialog = static_cast<NestedDialog*>(cls->Create(nullptr, nullptr, dmEnter));
  dialog->IterationOrder = Order;
  return dialog;
}

void Walk(benchmark::State& State, TdlgBaseTransaction::TIterationOrder Order) {
  std::unique_ptr<NestedDialog> dialog(MakeDialog(Order));
  CountingFrame* changed = dialog->Frames.front();
  int64_t allocations = 0;
  for (auto _ : State) {
    const int64_t before = gAllocations.load(std::memory_order_relaxed);
    for (int i = 0; i < kNotifications; ++i) dialog->FrameChanged(changed, nullptr);
    allocations += gAllocations.load(std::memory_order_relaxed) - before;
  }
  int64_t calls = 0;
  for (CountingFrame* f : dialog->Frames) calls += f->Calls;
  if (calls != int64_t(State.iterations()) * kNotifications * 40) State.SkipWithError("not every frame was told");
  State.counters["allocs/walk"] = double(allocations) / double(State.iterations() * kNotifications);
}

void BM_NotifyFramesCreationOrder(benchmark::State& State) { Walk(State, TdlgBaseTransaction::ioCreate); }
void BM_NotifyFramesTabOrder(benchmark::State& State) { Walk(State, TdlgBaseTransaction::ioTabOrder); }

// The floor: the same step over the frames taken once, in walk order.
void BM_NotifyFramesFloor(benchmark::State& State) {
  std::unique_ptr<NestedDialog> dialog(MakeDialog(TdlgBaseTransaction::ioCreate));
  std::vector<TfrmBaseTransaction*> prepared(dialog->Frames.begin(), dialog->Frames.end());
  TfrmBaseTransaction* changed = prepared.front();
  for (auto _ : State) {
    for (int i = 0; i < kNotifications; ++i)
      for (TfrmBaseTransaction* frame : prepared) frame->FrameChanged(changed, nullptr);
    benchmark::ClobberMemory();
  }
}

BENCHMARK(BM_NotifyFramesCreationOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotifyFramesTabOrder)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_NotifyFramesFloor)->Unit(benchmark::kMillisecond);

void PrintRatios(const bench::TimesReporter& R) {
  const double floor = R.Time("BM_NotifyFramesFloor");
  if (R.Has("BM_NotifyFramesCreationOrder"))
    std::printf("creation-order walk / floor: %.2f (target <= 3)\n", R.Time("BM_NotifyFramesCreationOrder") / floor);
  if (R.Has("BM_NotifyFramesTabOrder"))
    std::printf("tab-order walk / floor: %.2f (target <= 3)\n", R.Time("BM_NotifyFramesTabOrder") / floor);
}

}  // namespace

int main(int argc, char** argv) {
  if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
  QApplication app(argc, argv);
  return bench::RunAndReport(argc, argv, PrintRatios);
}
