#ifndef KAVEL_TEST_FAKE_TIMER_HPP
#define KAVEL_TEST_FAKE_TIMER_HPP

#include <atomic>
#include <string>

#include "KavelTimer.hpp"

// A KavelTimer without a worker: the test drives its ticks. Advance ticks at once
// on the calling thread (started or not, so a test need not care); MakeDue leaves
// ticks for RefreshTicks (and so for the counting operations) to count. A tick's
// timestamp is its count times the period, so the fake's clock is exact.
class FakeTimer : public KavelTimer {
 public:
  explicit FakeTimer(std::string object_name = "FakeTimer");
  ~FakeTimer() override;

  bool Create(double seconds_per_tick) override;
  void Destroy() override;
  void Start() override { running.store(true); }
  void Stop() override { running.store(false); }
  int Close() override;
  // Counts one tick at once: a due one if there is one, else a new one.
  void WaitForTick(KavelThread* thread) override;
  void* NativeSource() override { return &native_handle; }
  void RefreshTicks(KavelThread* thread) override;
  bool Valid() override { return valid.load(); }
  void RegisterTimerInput(KavelEventHandler* handler) override;

  void Advance(int ticks = 1, KavelThread* thread = nullptr);
  void MakeDue(int ticks);
  bool Running() const { return running.load(); }
  int CloseCount() const { return close_count.load(); }

 private:
  void TickOnce(KavelThread* thread);

  int native_handle = 0;
  std::atomic<bool> valid{false};
  std::atomic<bool> running{false};
  std::atomic<int> due{0};
  std::atomic<int> worker_ticks{0};
  std::atomic<int> close_count{0};
};

#endif
