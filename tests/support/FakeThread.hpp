#ifndef KAVEL_TEST_FAKE_THREAD_HPP
#define KAVEL_TEST_FAKE_THREAD_HPP

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

#include "KavelThread.hpp"

// A KavelThread over std::thread. Create only records the process; Start runs it
// on a new std::thread and returns once it runs; Destroy (and the destructor) asks
// it to stop and joins it, so a test never leaks a running thread.
class FakeThread : public KavelThread {
 public:
  explicit FakeThread(std::string object_name = "FakeThread");
  ~FakeThread() override;

  bool Create(KavelThreadProcess process, void* data) override;
  void Destroy() override;
  void Start() override;
  void SignalToStop() override;
  intptr_t Join() override;
  intptr_t FinishThread() override;
  bool ShouldStop() override { return stop.load(); }
  bool Running() override { return running.load(); }
  bool Complete() override { return complete.load(); }
  bool Valid() override { return valid.load(); }

  int StartCount() const { return start_count.load(); }

 private:
  void Run();

  KavelThreadProcess process = nullptr;
  void* data = nullptr;
  std::thread native;
  std::mutex start_mutex;
  std::condition_variable started;
  std::atomic<bool> valid{false};
  std::atomic<bool> stop{false};
  std::atomic<bool> running{false};
  std::atomic<bool> complete{false};
  std::atomic<intptr_t> result{0};
  std::atomic<int> start_count{0};
};

#endif
