/*
 * Tests messages posted to objects and listeners, together with their payloads, direct dispatch,
 * window handles and timers. Posting puts a message in the queue of the user interface thread,
 * whichever thread it comes from, and it is delivered when that thread runs its event loop. The
 * tests therefore post first, check that nothing has happened yet where that matters, and then
 * pump events with RunUntil. Recording receivers keep each message along with the thread that
 * handled it.
 */
#include "foundation/application/posted_messages.h"

#include "foundation/qt_app_helpers.h"
#include "vyx_test.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace foundation {

namespace {

struct Received {
  TMessage message;
  QThread* thread;
};

class RecordingListener : public rtl::RefCounted, public IPostMessageListener {
public:
  // The flag is optional and has to outlive the listener, which sets it in its destructor.
  explicit RecordingListener(bool* Destroyed = nullptr) : fDestroyed(Destroyed) {}
  ~RecordingListener() override {
    if (fDestroyed) *fDestroyed = true;
  }
  void WndProc(TMessage& Message) override { received.push_back({Message, QThread::currentThread()}); }

  std::vector<Received> received;

private:
  bool* fDestroyed;
};

// Handles 1024 itself and leaves every other event to QObject.
class BaseReceiver : public QObject {
public:
  bool event(QEvent* E) override {
    if (E->type() != TMessageEvent::EventType()) return QObject::event(E);
    TMessage& m = static_cast<TMessageEvent*>(E)->Message();
    // Recorded before the decision to handle it, so unhandled messages are counted as well.
    received.push_back({m, QThread::currentThread()});
    if (m.Msg == 1024) {
      m.Result = 1;
      return true;
    }
    return QObject::event(E);
  }
  std::vector<Received> received;
};

// A descendant's handler comes first and passes what it does not handle on.
class DerivedReceiver : public BaseReceiver {
public:
  bool event(QEvent* E) override {
    if (E->type() == TMessageEvent::EventType()) {
      TMessage& m = static_cast<TMessageEvent*>(E)->Message();
      if (m.Msg == 1025) {
        m.Result = 2;
        return true;
      }
    }
    return BaseReceiver::event(E);
  }
};

// Runs the event loop until Done() or the time is up.
template <class TDone>
bool RunUntil(TDone Done, int Milliseconds = 5000) {
  // Done is tested before any event is processed. With a condition that stays false this is a
  // plain wait that keeps events flowing, and the result false is then expected.
  QElapsedTimer clock;
  clock.start();
  while (!Done()) {
    if (clock.elapsed() > Milliseconds) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
  }
  return true;
}

class PostedMessages : public ::testing::Test {
protected:
  void SetUp() override {
    EnsureQtApplication();
    QCoreApplication::processEvents();  // nothing left over from an earlier test
  }
};

}  // namespace

TEST_F(PostedMessages, WorkerMessagesArriveInOrderOnTheUserInterfaceThread) {
  auto listener = rtl::MakeRef<RecordingListener>();
  BaseReceiver receiver;
  constexpr int kCount = 2000;
  std::thread worker([&] {
    for (int i = 0; i < kCount; ++i) {
      // Both targets share one queue, so their messages keep one order.
      if (i % 2 == 0)
        PostMessage(rtl::Ref<IPostMessageListener>(listener), 2024, static_cast<uint64_t>(i), -i);
      else
        PostMessage(&receiver, 2025, static_cast<uint64_t>(i), -i);
    }
  });
  // The worker has finished before the loop starts, so all 2000 messages are already waiting when
  // the first is delivered.
  worker.join();
  ASSERT_TRUE(RunUntil([&] { return listener->received.size() + receiver.received.size() == kCount; }));
  ASSERT_EQ(listener->received.size(), kCount / 2u);
  ASSERT_EQ(receiver.received.size(), kCount / 2u);
  for (size_t k = 0; k < listener->received.size(); ++k) {
    const Received& r = listener->received[k];
    EXPECT_EQ(r.message.Msg, 2024u);
    // Even numbers went to the listener and odd ones to the receiver: for k = 3 they hold 6 and 7.
    // A lost or swapped message would break this pattern.
    EXPECT_EQ(r.message.WParam, 2 * k);
    EXPECT_EQ(r.message.LParam, -static_cast<int64_t>(2 * k));
    EXPECT_EQ(r.message.Result, 0);
    // Posted by the worker but handled on the application's thread.
    EXPECT_EQ(r.thread, QCoreApplication::instance()->thread());
    EXPECT_EQ(receiver.received[k].message.WParam, 2 * k + 1);
    EXPECT_EQ(receiver.received[k].thread, QCoreApplication::instance()->thread());
  }
}

TEST_F(PostedMessages, PostingOnTheUserInterfaceThreadIsQueuedToo) {
  auto listener = rtl::MakeRef<RecordingListener>();
  PostMessage(rtl::Ref<IPostMessageListener>(listener), 1024, 1, 2);
  // Even on its own thread a post does not call the handler at once.
  EXPECT_TRUE(listener->received.empty());
  ASSERT_TRUE(RunUntil([&] { return listener->received.size() == 1; }));
}

TEST_F(PostedMessages, ListenerLivesUntilDelivery) {
  bool destroyed = false;
  {
    // The test's reference ends with this block, which leaves the one in the queue.
    rtl::Ref<IPostMessageListener> listener(new RecordingListener(&destroyed));
    PostMessage(listener, 1024, 0, 0);
  }
  EXPECT_FALSE(destroyed);  // the queued message holds the last reference
  ASSERT_TRUE(RunUntil([&] { return destroyed; }));
}

TEST_F(PostedMessages, MessageToADestroyedObjectIsDropped) {
  auto* doomed = new BaseReceiver;
  PostMessage(doomed, 1024, 1, 0);
  // The second message comes from another thread, so both ways of posting are tried against a
  // receiver that is deleted before the loop runs.
  std::thread worker([&] { PostMessage(doomed, 1024, 2, 0); });
  worker.join();
  delete doomed;

  // A later message still arrives: the queue goes on past the dropped ones.
  auto listener = rtl::MakeRef<RecordingListener>();
  PostMessage(rtl::Ref<IPostMessageListener>(listener), 1030, 3, 0);
  ASSERT_TRUE(RunUntil([&] { return listener->received.size() == 1; }));
}

// What a worker hands back with a message, like a finished job: it counts
// its own end, so a payload lost on the way shows as a missing count here and
// as a leak in the sanitizer builds.
struct CountedJob {
  CountedJob(int& Freed, int Id) : freed(Freed), id(Id) {}
  ~CountedJob() { ++freed; }
  int& freed;
  int id;
};

// Takes the job of every message it hears and keeps it.
class TakingListener : public rtl::RefCounted, public IPostMessageListener {
public:
  // A message without a payload adds an empty pointer, so the number of entries still equals the
  // number of messages.
  void WndProc(TMessage& Message) override { taken.push_back(Message.TakePayload<CountedJob>()); }
  std::vector<std::unique_ptr<CountedJob>> taken;
};

TEST_F(PostedMessages, APayloadNobodyTakesIsFreedWithItsMessage) {
  // Each case gets its own job and counter. The id plays no part here.
  const auto job = [](int& Freed) { return TMessagePayload(std::make_unique<CountedJob>(Freed, 7)); };
  BaseReceiver receiver;
  struct Case {
    const char* name;
    std::function<void(int& Freed)> post;
  };
  const Case cases[] = {
      {"posted by a worker to an object destroyed before delivery",
       [&](int& Freed) {
         auto* doomed = new BaseReceiver;
         std::thread worker([&] { PostMessage(doomed, 1024, 0, 0, job(Freed)); });
         worker.join();
         delete doomed;
       }},
      {"posted to no object", [&](int& Freed) { PostMessage(static_cast<QObject*>(nullptr), 1024, 0, 0, job(Freed)); }},
      {"posted to no listener",
       [&](int& Freed) { PostMessage(rtl::Ref<IPostMessageListener>(), 1024, 0, 0, job(Freed)); }},
      {"delivered to a handler that leaves it",
       [&](int& Freed) {
         PostMessage(&receiver, 1024, 0, 0, job(Freed));
       }},
      {"removed from the queue undelivered, as when the program ends",
       [&](int& Freed) {
         PostMessage(&receiver, 1024, 0, 0, job(Freed));
         // A null receiver stands for all objects. Removing an event deletes it, and the payload
         // has to go with it.
         QCoreApplication::removePostedEvents(nullptr);
       }},
  };
  for (const Case& c : cases) {
    int freed = 0;
    c.post(freed);
    // Gives a queued message time to be delivered or dropped before the count is read.
    RunUntil([] { return false; }, 30);
    // Zero would be a lost payload, two a double deletion.
    EXPECT_EQ(freed, 1) << c.name;
  }
}

TEST_F(PostedMessages, AReceiverTakesThePayloadOverAsItWasPosted) {
  int freed = 0;
  auto listener = rtl::MakeRef<TakingListener>();
  std::thread worker([&] {
    PostMessage(rtl::Ref<IPostMessageListener>(listener), 2024, 0, 0,
                TMessagePayload(std::make_unique<CountedJob>(freed, 1)));
    PostMessage(rtl::Ref<IPostMessageListener>(listener), 2031, 0, 0);
  });
  worker.join();
  ASSERT_TRUE(RunUntil([&] { return listener->taken.size() == 2; }));
  ASSERT_TRUE(listener->taken[0]);
  EXPECT_EQ(listener->taken[0]->id, 1);
  EXPECT_FALSE(listener->taken[1]) << "a message without a payload hands over nothing";
  EXPECT_EQ(freed, 0) << "the receiver owns what it took";
  listener->taken.clear();
  EXPECT_EQ(freed, 1);

  // A payload is taken as the type it was posted as, and once.
  TMessagePayload payload(std::make_unique<CountedJob>(freed, 2));
  // Asking for the wrong type raises and leaves the payload in place, so the next call can still
  // take it.
  EXPECT_THROW(payload.Take<int>(), rtl::EAssertionFailed);
  // The taken pointer is a temporary and frees the job at the end of this statement, which brings
  // the count from 1 to 2. The second attempt gets nothing and adds nothing.
  EXPECT_TRUE(payload.Take<CountedJob>());
  EXPECT_FALSE(payload.Take<CountedJob>());
  EXPECT_EQ(freed, 2);
}

TEST_F(PostedMessages, DispatchGoesToTheNearestHandler) {
  DerivedReceiver receiver;
  struct Case { uint32_t msg; int64_t result; };
  // 1025 stops at the descendant with 2, 1024 at the base with 1, and 2000 is handled by neither,
  // so its result stays 0. The base thus records two of the three.
  const Case cases[] = {{1025, 2}, {1024, 1}, {2000, 0}};
  for (const auto& c : cases) {
    TMessage m{c.msg, 0, 0, 0};
    // Dispatch is immediate: the result is there on return, without the event loop.
    EXPECT_EQ(DispatchMessage(&receiver, m), c.result) << c.msg;
    EXPECT_EQ(m.Result, c.result);
  }
  // 1025 is handled by the descendant, before the base records anything.
  ASSERT_EQ(receiver.received.size(), 2u);
  EXPECT_EQ(receiver.received[0].message.Msg, 1024u);
}

TEST_F(PostedMessages, WindowHandleForm) {
  BaseReceiver form;
  // The service that turns a handle into an object is global. With none set, posting by handle
  // must raise.
  SetWindowService(nullptr);
  try {
    PostMessage(quintptr{42}, 1024, 0, 0);
    FAIL() << "no error without a window service";
  } catch (const EUnsupportedPlatformService& e) {
    EXPECT_TRUE(e.Message().contains(u"IFMXWindowService"));
  }
  // Static, so that the lambda below can use it without a capture.
  static BaseReceiver* known = nullptr;
  known = &form;
  SetWindowService([](quintptr handle) -> QObject* { return handle == 42 ? known : nullptr; });
  try {
    PostMessage(quintptr{7}, 1024, 0, 0);
    FAIL() << "no error for an unknown handle";
  } catch (const EInvalidWindowHandle& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Form not found for Handle"));
  }
  PostMessage(quintptr{42}, 1024, 5, 6);
  // The handle is resolved while posting, but delivery still waits for the loop.
  EXPECT_TRUE(form.received.empty());
  ASSERT_TRUE(RunUntil([&] { return form.received.size() == 1; }));
  EXPECT_EQ(form.received[0].message.WParam, 5u);
  // Removed again, because the service would go on answering with a form that no longer exists.
  SetWindowService(nullptr);
}

TEST_F(PostedMessages, TimerDeliversItsIdentifierOnEveryTick) {
  BaseReceiver receiver;
  auto timer = SetTimer(&receiver, 7, 5, true);
  // Three ticks show that the timer repeats.
  ASSERT_TRUE(RunUntil([&] { return receiver.received.size() >= 3; }));
  for (const Received& r : receiver.received) {
    EXPECT_EQ(r.message.Msg, 275u);
    EXPECT_EQ(r.message.WParam, 7u);
    EXPECT_EQ(r.message.LParam, 0);
  }
  timer->SetEnabled(false);
  // Cleared after the timer is stopped, so whatever arrives in the next 40 ms, eight intervals,
  // would be a tick too many.
  receiver.received.clear();
  RunUntil([] { return false; }, 40);
  EXPECT_TRUE(receiver.received.empty());
}

TEST_F(PostedMessages, TimerCreatedDisabledWaitsUntilEnabled) {
  BaseReceiver receiver;
  auto timer = SetTimer(&receiver, 3, 5, false);
  // Long enough for eight ticks, had the timer been running.
  RunUntil([] { return false; }, 40);
  EXPECT_TRUE(receiver.received.empty());
  timer->SetEnabled(true);
  ASSERT_TRUE(RunUntil([&] { return !receiver.received.empty(); }));
  EXPECT_EQ(receiver.received[0].message.WParam, 3u);
}

TEST_F(PostedMessages, TimerPrefersItsListenerAndOutlivesItsReceiver) {
  auto listener = rtl::MakeRef<RecordingListener>();
  // The timer works with a listener alone; the receiver may be null.
  TListenTimer timer(listener, nullptr, 9);
  timer.SetInterval(5);
  timer.SetEnabled(true);
  ASSERT_TRUE(RunUntil([&] { return listener->received.size() >= 2; }));
  EXPECT_EQ(listener->received[0].message.Msg, 275u);
  EXPECT_EQ(listener->received[0].message.WParam, 9u);

  auto* receiver = new BaseReceiver;
  auto orphan = SetTimer(receiver, 1, 5, true);
  delete receiver;  // the timer goes on ticking into nothing
  // There is nothing to compare: the ticks must pass without touching the deleted receiver.
  RunUntil([] { return false; }, 30);
}

TEST(SystemMetrics, KnownIndexes) {
  struct Case { int index; int value; };
  const Case cases[] = {{2, 17}, {3, 17}, {20, 17}, {21, 17}, {32, 4}, {33, 4}, {71, 15}};
  for (const auto& c : cases) EXPECT_EQ(GetSystemMetrics(c.index), c.value) << c.index;
  try {
    // An index outside the table raises an assertion instead of answering with a default value.
    GetSystemMetrics(0);
    FAIL() << "no assertion";
  } catch (const rtl::EAssertionFailed& e) {
    EXPECT_EQ(e.Message(), QStringLiteral("Metric not implemented (rkFmxConsts, line 703)"));
  }
}

}  // namespace foundation
