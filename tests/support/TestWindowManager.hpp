#ifndef KAVEL_TEST_TEST_WINDOW_MANAGER_HPP
#define KAVEL_TEST_TEST_WINDOW_MANAGER_HPP

#include <map>
#include <string>
#include <vector>

#include "KavelWindowManager.hpp"

class CountingMutex;

// A window manager whose windows are RecordingGraphicsContexts, with a counting
// recursive manager mutex and no manager thread. Whether a new window is made at
// all, and whether it opens, is up to the test.
class TestWindowManager : public KavelWindowManager {
 public:
  explicit TestWindowManager(KavelSystem* system, std::vector<std::string>* journal = nullptr);
  ~TestWindowManager() override;

  bool make_windows = true;
  bool open_windows = true;
  int focus_result = 0;
  std::vector<int> focus_requests;

  const std::map<int, KavelGraphicsContext*>& WindowMap() const { return window_map; }
  CountingMutex* ManagerMutex() const { return counting_mutex; }

 protected:
  KavelGraphicsContext* PrivateCreateWindow(std::string name, int width, int height, int flags) override;
  int PrivateGiveWindowFocus(int eid) override;

 private:
  std::vector<std::string>* journal;
  CountingMutex* counting_mutex;
};

#endif
