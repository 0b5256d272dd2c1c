#ifndef KAVEL_TEST_BOOKKEEPING_THREAD_HPP
#define KAVEL_TEST_BOOKKEEPING_THREAD_HPP

#include <string>

#include "KavelThread.hpp"

// A thread object without a native thread: only the bookkeeping that the lock
// functions write, for tests that lock in a thread object's name.
class BookkeepingThread : public KavelThread {
 public:
  explicit BookkeepingThread(std::string name) : KavelThread("BookkeepingThread", std::move(name)) {}
  bool Create(KavelThreadProcess, void*) override { return false; }
  void Destroy() override {}
  void Start() override {}
  void SignalToStop() override {}
  intptr_t Join() override { return 0; }
  intptr_t FinishThread() override { return 0; }
  bool ShouldStop() override { return false; }
  bool Running() override { return false; }
  bool Complete() override { return false; }
  bool Valid() override { return false; }
};

#endif
